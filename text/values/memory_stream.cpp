// Buffer, MemoryStream and MemoryBlock.
#include "quorix/memorystream.h"

#include <cstdlib>
#include <cstring>

namespace Quorix {

// Blocks live on the C heap, the same heap as core_malloc and core_free.
Buffer::~Buffer() {
    // Borrowed memory stays with its owner.
    if (ownsMemory)
        std::free(data);
}

// The bytes that fit the new size survive, and a failure leaves the old block and size in place.
// Borrowed memory can be dropped with size 0 but not resized.
bool Buffer::resize(uint32 newSize) {
    if (newSize == 0) {
        if (ownsMemory)
            std::free(data);
        data = nullptr;
        size = 0;
        return true;
    }
    if (!ownsMemory)
        return false;
    // The extra alignment bytes leave getAddress room to round up; the sum is in 64 bits so that
    // it cannot wrap.
    const uint64 bytes = uint64(newSize) + alignment;
    if (bytes > UINT32_MAX)
        return false;
    void* block = std::realloc(data, size_t(bytes));
    if (!block)
        return false;
    data = static_cast<uint8*>(block);
    size = newSize;
    return true;
}

tresult MemoryStream::queryInterface(const UID& iid, void** object) {
    if (iid == IStream::iid || iid == IMemoryStream::iid) {
        *object = static_cast<IMemoryStream*>(this);
        retain();
        return kResultOk;
    }
    return Unknown::queryInterface(iid, object);
}

// Reads the caller's memory in place, so that memory must outlive the stream. Casting const away
// is harmless to write, which refuses while readOnly is set.
MemoryStream::MemoryStream(const void* data, int32 size) : blockSize(0), readOnly(true) {
    buffer.ownsMemory = false;
    if (data && size > 0) {
        buffer.data = static_cast<uint8*>(const_cast<void*>(data));
        buffer.size = uint32(size);
        length = size;
    }
}

int32 MemoryStream::write(const void* source, int32 count) {
    if (readOnly || (count > 0 && !source))
        return -1;
    // A write that does not fit fails as a whole, before a byte is copied; with blockSize 0 the
    // stream cannot grow.
    if (int64(count) > int64(buffer.size) - position) {
        if (blockSize == 0)
            return -1;
        const uint64 end = uint64(position) + uint64(count);
        // Rounds up to the next block, and an exact multiple gets one more: with blocks of 100, an
        // end of 250 gives 300 and an end of 300 gives 400.
        uint64 capacity = end - end % blockSize + blockSize;
        // The data must stay addressable by the stream's 32-bit position and length.
        const uint64 limit = uint64(INT32_MAX) + 1;
        if (capacity > limit)
            return -1;
        // A grown block is half as large again at least, so that a stream written in many
        // pieces is copied a bounded number of times.
        const uint64 grown = uint64(buffer.size) + buffer.size / 2;
        if (capacity < grown)
            capacity = grown % blockSize ? grown - grown % blockSize + blockSize : grown;
        if (capacity > limit)
            capacity = limit;
        if (!buffer.resize(uint32(capacity)))
            return -1;
    }
    if (count > 0) {
        std::memcpy(buffer.data + position, source, size_t(count));
        position += count;
    }
    if (position > length)
        length = position;
    return count;
}

int32 MemoryStream::read(void* target, int32 count) {
    // Near the end the count shrinks to what is left; at the end the answer is 0.
    const int32 n = count < length - position ? count : length - position;
    if (n < 1)
        return n;
    if (!target)
        return -1;
    std::memcpy(target, buffer.data + position, size_t(n));
    position += n;
    return n;
}

int64 MemoryStream::seek(int64 offset, int32 mode) {
    // In 64 bits, so that a far offset ends at a bound instead of wrapping around.
    int64 newPosition = position;
    switch (mode) {
        case kSeekSet:
            newPosition = offset;
            break;
        case kSeekCur:
            // Only the upper side needs a guard, since position is not negative.
            newPosition = offset > INT64_MAX - position ? INT64_MAX : position + offset;
            break;
        case kSeekEnd:
            newPosition = offset > INT64_MAX - length ? INT64_MAX : length + offset;
            break;
        default:
            break;
    }
    if (newPosition < 0)
        newPosition = 0;
    // With a length of 10, an offset of 5 from the end gives 15 and lands on 10.
    if (newPosition > length)
        newPosition = length;
    position = int32(newPosition);
    return position;
}

// Moves the end only within memory already held; growing is left to write and allocate.
bool MemoryStream::setSize(int32 newLength) {
    if (newLength < 0 || uint32(newLength) > buffer.size)
        return false;
    length = newLength;
    if (position > newLength)
        position = newLength;
    return true;
}

bool MemoryStream::allocate(uint32 capacity) {
    if (!buffer.resize(capacity))
        return false;
    position = 0;
    length = 0;
    return true;
}

void MemoryStream::detachBuffer(Buffer& out) {
    if (out.ownsMemory)
        std::free(out.data);
    out.data = buffer.data;
    out.size = buffer.size;
    out.alignment = buffer.alignment;
    out.ownsMemory = buffer.ownsMemory;
    // The receiver's size covers the data, not the spare capacity; the block itself is not shrunk.
    if (uint32(length) < out.size)
        out.size = uint32(length);
    // Ownership went to out with the flag, so letting go here keeps the block from being freed
    // twice.
    buffer.data = nullptr;
    buffer.size = 0;
    buffer.ownsMemory = false;
    position = 0;
    length = 0;
}

tresult MemoryBlock::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IMemory)
    return Unknown::queryInterface(iid, object);
}

void* MemoryBlock::getAddress() {
    if (!buffer.data)
        return nullptr;
    if (buffer.alignment == 0)
        return buffer.data;
    // Rounds up with a mask, which needs a power of two: with alignment 16, 0x1008 becomes 0x1010.
    const uintptr_t alignment = buffer.alignment;
    return reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(buffer.data) + alignment - 1) &
                                   ~(alignment - 1));
}

}  // namespace Quorix
