// The system's byte stream interface and the flushable transform stream.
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

// A stream that runs its bytes through a data transformer (see quorix/transform.h).
// Answered by writing-mode transform streams; ask any stream for it to flush it.
//
// Errors are sticky: once the target refused bytes (wrote fewer than it was given) or the
// transformer failed, every further write answers -1 and flush answers kResultFailed,
// until setStream hands the stream a new target.
struct ITransformStream : IStream {
    QUORIX_DECLARE_IID(0xD3272BCD, 0x7637, 0x41BD, 0x8C, 0x54, 0xB6, 0xBD, 0x34, 0x57, 0xF8, 0xF5)

    // Replaces the target (retains the new one, releases the old one; null is allowed).
    // Nothing is flushed; a failure recorded for the previous target is cleared.
    virtual tresult setStream(IStream* target) = 0;
    // Pushes everything that the transformer still holds to the target: kResultOk, or
    // kResultFailed when the target refused bytes or the transformer failed.
    virtual tresult flush() = 0;

protected:
    ~ITransformStream() = default;
};

}  // namespace Quorix
