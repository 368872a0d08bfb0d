// Reads arbitrary bytes as a .trashinfo file of the trash. A file that is read gives an absolute
// path without NUL bytes or "." and ".." segments and a date in range; a refused one changes
// neither output.
#include "quorix/system/system.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = "untouched";
    Quorix::DateTime deleted(1, 2, 3);
    const bool read = ParseTrashInfo(reinterpret_cast<const char*>(data), Quorix::uint32(size), path, deleted);
    if (!read) {
        if (path != "untouched" || !(deleted == Quorix::DateTime(1, 2, 3)))
            std::abort();
        return 0;
    }
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos ||
        path.find("/../") != std::string::npos || path.find("/./") != std::string::npos)
        std::abort();
    if (path.size() >= 3 && path.compare(path.size() - 3, 3, "/..") == 0)
        std::abort();
    if (deleted.month < 1 || deleted.month > 12 || deleted.day < 1 || deleted.day > 31 || deleted.hour > 23 ||
        deleted.minute > 59)
        std::abort();
    return 0;
}
