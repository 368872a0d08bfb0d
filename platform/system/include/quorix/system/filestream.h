// The file streams of the system library: what IFileSystem::openStream answers besides IStream.
#pragma once

#include "quorix/istream.h"

namespace Quorix {

// The modes of IFileSystem::openStream.
namespace FileMode {
constexpr int32 kWrite = 1;        // the bit of every writing mode
constexpr int32 kRead = 6;         // an existing file, for reading
constexpr int32 kCreate = 19;      // created, or emptied when it exists, for writing
constexpr int32 kCreateText = 23;  // the same for a text file (no difference here)
}  // namespace FileMode

struct IFileStream : IUnknown {
    QUORIX_DECLARE_IID(0x8D1C6A27, 0x3F9B, 0x4E55, 0xA1, 0x0E, 0x5B, 0x72, 0xC4, 0x9D, 0x36, 0xE8)

    // Hands everything written so far to the storage device (fsync); false when it fails or an
    // earlier write failed. A file that must survive a crash is synchronized before it replaces
    // another.
    virtual bool synchronize() = 0;

protected:
    ~IFileStream() = default;
};

}  // namespace Quorix
