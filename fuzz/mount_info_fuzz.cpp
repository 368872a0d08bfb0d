// Reads arbitrary bytes as one line of /proc/self/mountinfo. A line that is read gives an
// absolute mount point and a device "major:minor"; a refused one leaves the entry as it was.
#include "quorix/system/system.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Quorix::MountEntry entry;
    entry.mountPoint = "untouched";
    const bool read = ParseMountInfoLine(reinterpret_cast<const char*>(data), Quorix::uint32(size), entry);
    if (!read) {
        if (entry.mountPoint != "untouched" || !entry.fileSystem.empty())
            std::abort();
        return 0;
    }
    if (entry.mountPoint.empty() || entry.mountPoint[0] != '/' || entry.device.find(':') == std::string::npos)
        std::abort();
    IsPseudoFileSystem(entry.fileSystem.c_str());
    return 0;
}
