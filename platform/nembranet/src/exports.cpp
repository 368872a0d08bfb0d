// The exported entry points of nembranet.
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "manager.h"
#include "services.h"

namespace Nembra {

namespace {

// The report function: at most one of the two is set.
std::mutex reportLock;
ReportFunction reportFunction = nullptr;
LeveledReportFunction leveledReportFunction = nullptr;

void setReportFunctions(ReportFunction plain, LeveledReportFunction leveled) {
    std::lock_guard guard(reportLock);
    reportFunction = plain;
    leveledReportFunction = leveled;
}

bool hasReportFunction() {
    std::lock_guard guard(reportLock);
    return reportFunction || leveledReportFunction;
}

// Carries no transfers: the protocol answers file requests itself, without file data.
class FileTransferManager final : public IFileTransferManager {
public:
    int32 handlePacket(PacketSource*, const PacketHeader* packet) override {
        return packet ? kResultOk : kInvalidArgument;
    }
    void cancelTransfers(uint32, int32) override {}
};

}  // namespace

void reportLine(int32 level, const char* text) {
    ReportFunction plain;
    LeveledReportFunction leveled;
    {
        std::lock_guard guard(reportLock);
        plain = reportFunction;
        leveled = leveledReportFunction;
    }
    if (leveled)
        leveled(level == kReportInformation ? kReportInformation : kReportWarning, text);
    else if (plain)
        plain(text);
}

NetworkManager& getProcessNetworkManager() {
    // Made on first use and kept for the life of the process: its I/O thread must not end
    // while static objects are destroyed.
    static NetworkManager* manager = new NetworkManager;
    return *manager;
}

void resetProcessServices() {
    setReportFunctions(nullptr, nullptr);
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
    Nembra::setReportFunctions(function, nullptr);
}

NEMBRA_API void NembraSetLeveledReportFunction(Nembra::LeveledReportFunction function) {
    Nembra::setReportFunctions(nullptr, function);
}

NEMBRA_API void NembraReportMessage(Nembra::int32 level, const char* format, ...) {
    if (!format || !Nembra::hasReportFunction())
        return;
    char line[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    Nembra::reportLine(level, line);
}

}  // extern "C"
