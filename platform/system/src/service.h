// Internal helpers of quorixsystem.
#pragma once

#include "quorix/system/service.h"
#include "quorix/system/system.h"

#include <atomic>
#include <string>

namespace Quorix::System {

// Clean-up of the services when the library is detached.
void shutdownSignalHandler();
void shutdownAtoms();
void shutdownObjectTable();
void shutdownPlugInManager();
void shutdownLoggers();

// Runs the wake-up hook of quorix/system/process.h (from any thread).
void wakeEventLoop();

// UTF-8 text of a String.
std::string toUTF8(const String& text);

}  // namespace Quorix::System
