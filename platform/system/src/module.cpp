// Module entry, locks, ids, hashing, warnings, logger and console.
#include "service.h"

#include <sys/random.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace Quorix::System {
namespace {

// Implements the library's entry points for a mutex object, random ids, a 32-bit hash and logging.
// A warning goes from DebugReportWarning to logger(), which hands the record to its registered
// reporters; only when it has none does the record go to console(), which writes to stderr if it
// has no reporters either. Both are Logger objects made at first use and left allocated, so a
// detach empties their reporter lists and does not delete them.
class SyncPrimitive : public Unknown, public ISyncPrimitive {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    void lock() override { mutex.lock(); }
    void unlock() override { mutex.unlock(); }

private:
    // Not recursive: a thread must not lock again while it holds the mutex, and only the locking
    // thread may unlock it.
    std::mutex mutex;
};

tresult SyncPrimitive::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ISyncPrimitive)
    return Unknown::queryInterface(iid, object);
}

class Logger : public StaticService<ILogger> {
public:
    explicit Logger(bool console) : console(console) {}

    void report(const LogRecord& record) override {
        // Held through writeLine as well, so that lines of one logger do not mix.
        // reportToReporters locks again on the same thread, which needs the recursive mutex.
        std::lock_guard<std::recursive_mutex> guard(lock);
        if (!reportToReporters(record) && console)
            writeLine(record);
    }

    // False, with nothing done, when there is no reporter.
    bool reportToReporters(const LogRecord& record) {
        std::lock_guard<std::recursive_mutex> guard(lock);
        if (reporters.empty())
            return false;
        // Reporters added or removed by a reporter take effect with the next record.
        std::vector<AutoPtr<ILogReporter>> current = reporters;
        // The lock stays held while reporters run: a reporter may call this logger again on the
        // same thread, while other threads wait. The copy's references keep a reporter alive that
        // removes itself here.
        for (ILogReporter* reporter : current)
            reporter->reportEvent(record);
        return true;
    }

    void addReporter(ILogReporter* reporter) override {
        if (!reporter)
            return;
        std::lock_guard<std::recursive_mutex> guard(lock);
        // There is no check for duplicates: a reporter added twice gets each record twice and
        // needs two removals.
        reporters.push_back(share(reporter));
    }

    void removeReporter(ILogReporter* reporter) override {
        std::lock_guard<std::recursive_mutex> guard(lock);
        for (auto it = reporters.begin(); it != reporters.end(); ++it)
            if (it->get() == reporter) {
                AutoPtr<ILogReporter> removed = std::move(*it);  // released once the list is whole
                reporters.erase(it);
                return;
            }
    }

    int32 countReporters() override {
        std::lock_guard<std::recursive_mutex> guard(lock);
        return int32(reporters.size());
    }

    void shutdown() {
        std::vector<AutoPtr<ILogReporter>> released;  // released outside the lock
        {
            std::lock_guard<std::recursive_mutex> guard(lock);
            released.swap(reporters);
        }
    }

private:
    bool console;
    std::recursive_mutex lock;
    std::vector<AutoPtr<ILogReporter>> reporters;

    static void writeLine(const LogRecord& record) {
        static const char* const tags[] = {"[Info]", "[Warning]", "[Error]"};
        // A type outside 0 to 2 gets no tag. Type 1 with module "net" and message "slow" gives
        // "[Warning] (net) slow".
        std::string line = record.type >= 0 && record.type <= 2 ? tags[record.type] : "";
        line += ' ';
        if (!record.module.isEmpty()) {
            line += '(';
            line += toUTF8(record.module);
            line += ") ";
        }
        line += toUTF8(record.message);
        line += '\n';
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    }
};

// Fills the buffer with bytes from the kernel's random source.
void fillRandom(void* buffer, size_t size) {
    auto* bytes = static_cast<uint8*>(buffer);
    size_t done = 0;
    // getrandom may deliver fewer bytes than asked, so each turn continues at done. An error, an
    // interrupted call included, ends the loop and leaves the rest to the fallback below.
    while (done < size) {
        ssize_t n = ::getrandom(bytes + done, size - done, 0);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    if (done < size) {  // no getrandom: the library's own non-deterministic source
        std::random_device device;
        for (; done < size; done++)
            bytes[done] = static_cast<uint8>(device());
    }
}

// r must lie between 1 and 31, since a shift by 32 is undefined. For example, 0x80000001 rotated
// by 1 gives 3.
inline uint32 rotateLeft(uint32 x, int r) {
    return (x << r) | (x >> (32 - r));
}

}  // namespace
}  // namespace Quorix::System

using namespace Quorix;

// Attach (1) needs nothing; detach (2) drops what the services still hold: pending
// deliveries, observers, atoms, named objects, plug-in factories and log reporters.
extern "C" QUORIX_SYSTEM_API bool QuorixModuleMain(void* moduleHandle, int reason) {
    (void)moduleHandle;
    // The loggers go last, so warnings raised while the other services clean up still reach the
    // reporters.
    if (reason == 2) {
        System::shutdownSignalHandler();
        System::shutdownPlugInManager();
        System::shutdownObjectTable();
        System::shutdownAtoms();
        System::shutdownLoggers();
    }
    return true;
}

ISyncPrimitive* CreateSyncPrimitive(const UID& kind) {
    (void)kind;
    // Null when memory runs out; kind has no influence on the result.
    return new (std::nothrow) System::SyncPrimitive;
}

tresult CreateUID(UID& uid) {
    uint8 bytes[16];
    System::fillRandom(bytes, sizeof bytes);
    // Six of the 128 bits are fixed here and the rest stay random: 0xAB in byte 6 becomes 0x4B,
    // and 0xFF in byte 8 becomes 0xBF.
    bytes[6] = static_cast<uint8>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<uint8>((bytes[8] & 0x3F) | 0x80);  // variant 1
    // Assembled by shifts, high byte first, so the version digit leads data3 on any host: bytes
    // 0x4B and 0x12 give 0x4B12.
    uid.data1 = (uint32(bytes[0]) << 24) | (uint32(bytes[1]) << 16) | (uint32(bytes[2]) << 8) | bytes[3];
    uid.data2 = static_cast<uint16>((bytes[4] << 8) | bytes[5]);
    uid.data3 = static_cast<uint16>((bytes[6] << 8) | bytes[7]);
    std::memcpy(uid.data4, bytes + 8, 8);
    return kResultOk;
}

// MurmurHash3, x86 32-bit variant.
uint32 Hash(const void* data, uint32 length, uint32 seed) {
    const auto* bytes = static_cast<const uint8*>(data);
    const uint32 c1 = 0xCC9E2D51u, c2 = 0x1B873593u;
    uint32 h = seed;
    if (!bytes)
        length = 0;
    uint32 blocks = length / 4;
    for (uint32 i = 0; i < blocks; i++) {
        uint32 k;
        // Copied because data may be unaligned. The word has the host's byte order, so hosts of
        // different byte order get different hashes.
        std::memcpy(&k, bytes + i * 4, 4);
        k *= c1;
        k = System::rotateLeft(k, 15);
        k *= c2;
        h ^= k;
        h = System::rotateLeft(h, 13);
        h = h * 5 + 0xE6546B64u;
    }
    const uint8* tail = bytes + blocks * 4;
    uint32 k = 0;
    // The cases fall through to collect the last one to three bytes: length 7 is one block plus
    // tail[2], tail[1] and tail[0].
    switch (length & 3) {
        case 3:
            k ^= uint32(tail[2]) << 16;
            [[fallthrough]];
        case 2:
            k ^= uint32(tail[1]) << 8;
            [[fallthrough]];
        case 1:
            k ^= tail[0];
            k *= c1;
            k = System::rotateLeft(k, 15);
            k *= c2;
            h ^= k;
    }
    // A tail of zero bytes leaves h unchanged, so without the length a single zero byte would hash
    // like empty input.
    h ^= length;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

namespace Quorix::System {
namespace {

Logger& logger() {
    static Logger* theLogger = new Logger(false);
    return *theLogger;
}

Logger& console() {
    static Logger* theConsole = new Logger(true);
    return *theConsole;
}

}  // namespace

void shutdownLoggers() {
    logger().shutdown();
    console().shutdown();
}

}  // namespace Quorix::System

void DebugReportWarning(ModuleRef module, const char* text) {
    (void)module;
    size_t length = text ? std::strlen(text) : 0;
    // writeLine ends the line itself, so "late\n\n" is reported as "late". A null text becomes an
    // empty warning.
    while (length > 0 && text[length - 1] == '\n')
        length--;
    const LogRecord record(String::fromUTF8(text ? text : "", int32(length)), LogRecord::kWarning);
    // One line: through the reporters (the program's console, a log file), else the console.
    if (!System::logger().reportToReporters(record))
        System::console().report(record);
}

// Without reporters this logger drops a record passed to report; the fallback to stderr belongs to
// DebugReportWarning.
ILogger* GetLogger() {
    return &System::logger();
}

ILogger* GetConsole() {
    return &System::console();
}
