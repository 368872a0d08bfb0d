// The system's byte stream interface.
#pragma once

#include "quorix/base.h"

namespace Quorix {

struct IStream : IUnknown {
    QUORIX_DECLARE_IID(0x7FCAB9B0, 0xE595, 0x4A01, 0x9E, 0xF1, 0xA7, 0x3F, 0x22, 0xBA, 0x89, 0xBD)

    enum SeekMode { kSeekSet = 0, kSeekCur = 1, kSeekEnd = 2 };

    // Bytes delivered; 0 or less when nothing more comes (-1 for an error).
    virtual int32 read(void* buffer, int32 size) = 0;
    // Bytes accepted (-1 for an error).
    virtual int32 write(const void* data, int32 size) = 0;
    virtual int64 getPosition() = 0;
    virtual bool isSeekable() = 0;
    // The new position, or -1 when the stream cannot seek.
    virtual int64 seek(int64 position, int32 mode) = 0;

protected:
    ~IStream() = default;
};

}  // namespace Quorix
