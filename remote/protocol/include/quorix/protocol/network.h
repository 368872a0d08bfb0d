// The device network services the protocol's ends use: nembranet's managers and the system's
// tick count, or others put in their place (tests use an in-memory network with a clock of
// their own).
#pragma once

#include "nembra/nembranet.h"

namespace Quorix {

struct NetworkServices {
    Nembra::INetworkManager* network = nullptr;
    Nembra::IFileTransferManager* fileTransfer = nullptr;
    // Milliseconds; null: the system's tick count.
    int64_t (*ticks)(void* context) = nullptr;
    void* ticksContext = nullptr;

    // The time now: ticks, else the system's tick count.
    int64_t now() const;
};

// nembranet's process-wide managers and the system's tick count unless others were set.
NetworkServices getNetworkServices();
// Puts other managers in place of nembranet's; null restores nembranet's. Ends take the
// managers at construction, so this is set before they are made.
void setNetworkServices(const NetworkServices* services);

}  // namespace Quorix
