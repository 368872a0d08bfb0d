// Bytes in memory: a growable byte block, the in-memory stream, a counted block that hands
// finished bytes to other code, and a streamer for fixed-size values in either byte order.
// Compiled into every user of the library.
#pragma once

#include "quorix/istream.h"

namespace Quorix {

// A byte block that may or may not own its memory.
class Buffer {
public:
    Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer();

    // Owned block: 0 frees it; else the block is reallocated to newSize + alignment bytes
    // (content kept up to the smaller size); false and nothing changed when that fails.
    // Borrowed block: only 0 is possible (forgets the block).
    bool resize(uint32 newSize);

    uint8* data = nullptr;
    uint32 size = 0;       // usable bytes of the block
    uint32 alignment = 0;  // extra bytes reserved behind the block for alignment; 0: none
    bool ownsMemory = true;
};

// The memory of an in-memory stream.
struct IMemoryStream : IStream {
    QUORIX_DECLARE_IID(0x4BFCD923, 0xCD79, 0x47FF, 0x8F, 0xB4, 0xFE, 0x02, 0x45, 0x0B, 0x38, 0x18)

    virtual void* getMemoryAddress() = 0;  // the block (not aligned), null when there is none
    virtual int32 getSize() = 0;           // bytes written (the end of the data)
    // Sets the end of the data within the capacity (the position follows when beyond it).
    virtual bool setSize(int32 newLength) = 0;
    // Makes the capacity exactly capacity bytes and empties the stream.
    virtual bool allocate(uint32 capacity) = 0;

protected:
    ~IMemoryStream() = default;
};

// In-memory stream: writes grow the block in whole steps of 8192 bytes, to one step above
// the end and by half its size at least; reads and seeks stay inside the bytes written.
// Often embedded or made on the stack (its count stays at 1).
//
// A stream made over borrowed bytes reads them in place: it neither copies nor frees them
// (they must outlive the stream) and refuses every write.
class MemoryStream : public Unknown, public IMemoryStream {
public:
    static constexpr uint32 kBlockSize = 8192;

    MemoryStream() = default;
    // Reads size bytes at data in place; a null data or a size below 1 gives an empty stream.
    MemoryStream(const void* data, int32 size);
    ~MemoryStream() override = default;
    QUORIX_UNKNOWN_FORWARD(Unknown)

    // IStream
    int32 read(void* buffer, int32 count) override;
    int32 write(const void* data, int32 count) override;
    int64 getPosition() override { return position; }
    bool isSeekable() override { return true; }
    int64 seek(int64 offset, int32 mode) override;

    // IMemoryStream
    void* getMemoryAddress() override { return buffer.data; }
    int32 getSize() override { return length; }
    bool setSize(int32 newLength) override;
    bool allocate(uint32 capacity) override;

    uint32 getCapacity() const { return buffer.size; }
    // Moves the block out (out sees exactly the bytes written); the stream is left empty
    // and owns no memory, so it refuses to grow afterwards.
    void detachBuffer(Buffer& out);

private:
    Buffer buffer;
    uint32 blockSize = kBlockSize;
    int32 position = 0;
    int32 length = 0;
    bool readOnly = false;
};

// A finished block of memory.
struct IMemory : IUnknown {
    QUORIX_DECLARE_IID(0xE01A2165, 0x2790, 0x4106, 0xB3, 0x5D, 0x21, 0xE0, 0x12, 0x52, 0x0A, 0x0B)

    // The block, moved up to a multiple of its alignment when it has one; null when empty.
    virtual void* getAddress() = 0;
    virtual uint32 getSize() = 0;

protected:
    ~IMemory() = default;
};

// Counted holder of a byte block; its producer fills buffer (e.g. by detachBuffer).
class MemoryBlock : public Unknown, public IMemory {
public:
    MemoryBlock() = default;
    QUORIX_UNKNOWN_FORWARD(Unknown)

    void* getAddress() override;
    uint32 getSize() override { return buffer.size; }

    Buffer buffer;
};

// Reads and writes fixed-size values through a stream (no reference held: the stream must
// outlive the streamer). With byteSwap set, every value goes with its bytes reversed.
class Streamer {
public:
    explicit Streamer(IStream* s, int32 swap = 0) : byteSwap(swap), stream(s) {}
    virtual ~Streamer() = default;

    virtual int32 read(void* buffer, int32 count);
    virtual int32 write(const void* data, int32 count);
    // Whether all 8 bytes were written.
    bool writeDouble(double value);

    int32 byteSwap;
    IStream* stream;
};

}  // namespace Quorix
