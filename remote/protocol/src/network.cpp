#include "quorix/protocol/network.h"

#include <atomic>

namespace Quorix {

namespace {

std::atomic<Nembra::INetworkManager*> networkOverride{nullptr};
std::atomic<Nembra::IFileTransferManager*> fileTransferOverride{nullptr};

}  // namespace

NetworkServices getNetworkServices() {
    NetworkServices services;
    services.network = networkOverride.load();
    services.fileTransfer = fileTransferOverride.load();
    if (!services.network)
        services.network = NembraGetNetworkManager();
    if (!services.fileTransfer)
        services.fileTransfer = NembraGetFileTransferManager();
    return services;
}

void setNetworkServices(const NetworkServices* services) {
    networkOverride = services ? services->network : nullptr;
    fileTransferOverride = services ? services->fileTransfer : nullptr;
}

}  // namespace Quorix
