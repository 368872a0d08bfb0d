/*
 * Chooses the network manager, the file transfer manager and the clock that callers work with.
 * Overrides sit in process-wide atomics, and each manager without one falls back to the
 * platform's.
 */
#include "quorix/protocol/network.h"

#include <atomic>

#include "quorix/system/threads.h"

namespace Quorix {

namespace {

std::atomic<Nembra::INetworkManager*> networkOverride{nullptr};
std::atomic<Nembra::IFileTransferManager*> fileTransferOverride{nullptr};
std::atomic<int64_t (*)(void*)> ticksOverride{nullptr};
std::atomic<void*> ticksContextOverride{nullptr};

}  // namespace

NetworkServices getNetworkServices() {
    NetworkServices services;
    services.network = networkOverride.load();
    services.fileTransfer = fileTransferOverride.load();
    services.ticks = ticksOverride.load();
    services.ticksContext = ticksContextOverride.load();
    if (!services.network)
        services.network = NembraGetNetworkManager();
    if (!services.fileTransfer)
        services.fileTransfer = NembraGetFileTransferManager();
    return services;
}

void setNetworkServices(const NetworkServices* services) {
    networkOverride = services ? services->network : nullptr;
    fileTransferOverride = services ? services->fileTransfer : nullptr;
    // Stored before the function, while getNetworkServices loads the function first: a reader that
    // sees a newly installed clock also finds its context.
    ticksContextOverride = services ? services->ticksContext : nullptr;
    ticksOverride = services ? services->ticks : nullptr;
}

// Without a tick function the system ticks are used.
int64_t NetworkServices::now() const {
    return ticks ? ticks(ticksContext) : GetSystemTicks();
}

}  // namespace Quorix
