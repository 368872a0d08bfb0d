// The device network services the protocol's ends use: nembranet's managers, or others
// put in their place (tests use an in-memory network).
#pragma once

#include "nembra/nembranet.h"

namespace Quorix {

struct NetworkServices {
    Nembra::INetworkManager* network = nullptr;
    Nembra::IFileTransferManager* fileTransfer = nullptr;
};

// nembranet's process-wide managers unless others were set.
NetworkServices getNetworkServices();
// Puts other managers in place of nembranet's; null restores nembranet's. Ends take the
// managers at construction, so this is set before they are made.
void setNetworkServices(const NetworkServices* services);

}  // namespace Quorix
