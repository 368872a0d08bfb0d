// The four exported entry points of nembranet.
#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "manager.h"
#include "services.h"

namespace Nembra {

namespace {

std::atomic<ReportFunction> reportFunction{nullptr};

// Carries no transfers: the protocol answers file requests itself, without file data.
class FileTransferManager final : public IFileTransferManager {
public:
    int32 handlePacket(PacketSource*, const PacketHeader* packet) override {
        return packet ? kResultOk : kInvalidArgument;
    }
    void cancelTransfers(uint32, int32) override {}
};

}  // namespace

void reportLine(const char* text) {
    if (ReportFunction function = reportFunction.load(std::memory_order_acquire))
        function(text);
}

NetworkManager& getProcessNetworkManager() {
    // Made on first use and kept for the life of the process: its I/O thread must not end
    // while static objects are destroyed.
    static NetworkManager* manager = new NetworkManager;
    return *manager;
}

void resetProcessServices() {
    reportFunction.store(nullptr, std::memory_order_release);
    getProcessNetworkManager().reset();
}

}  // namespace Nembra

extern "C" {

NEMBRA_API Nembra::INetworkManager* NembraGetNetworkManager() {
    return &Nembra::getProcessNetworkManager();
}

NEMBRA_API Nembra::IFileTransferManager* NembraGetFileTransferManager() {
    static Nembra::FileTransferManager manager;
    return &manager;
}

NEMBRA_API void NembraSetReportFunction(Nembra::ReportFunction function) {
    Nembra::reportFunction.store(function, std::memory_order_release);
}

NEMBRA_API void NembraReportMessage(Nembra::int32, const char* format, ...) {
    if (!format || !Nembra::reportFunction.load(std::memory_order_acquire))
        return;
    char line[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    Nembra::reportLine(line);
}

}  // extern "C"
