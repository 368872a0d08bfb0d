// The X server of every case of the test program that sets GTK up in its own process, started
// on first use: GTK keeps the display it was set up with until the process ends, and leaves the
// process when that display's server goes. Empty display with the reason when none can be
// started.
#pragma once

#include <string>

#include "x_server.h"

namespace Quorix::Test {

inline const XServer& sharedXServer(std::string& problem) {
    static std::string startProblem;
    static const std::string xvfb = findProgram("Xvfb");
    static XServer server(xvfb, startProblem);
    problem = xvfb.empty() ? "Xvfb is not installed (package xvfb)" : startProblem;
    return server;
}

}  // namespace Quorix::Test
