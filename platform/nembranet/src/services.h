// The library's process-wide services: the report line and the network manager that
// NembraGetNetworkManager hands out.
#pragma once

#include "nembra/nembranet.h"

namespace Nembra {

class NetworkManager;

// Hands a line of that level (ReportLevel) to the report function, if any.
void reportLine(int32 level, const char* text);

NetworkManager& getProcessNetworkManager();

// Back to the state of a new process, for tests: no report function, and the network manager
// reset (NetworkManager::reset).
void resetProcessServices();

}  // namespace Nembra
