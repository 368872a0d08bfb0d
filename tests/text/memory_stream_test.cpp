// Buffer, MemoryStream, MemoryBlock and the byte-order Streamer.
#include "quorix/memorystream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace Quorix;

namespace {

// Copies from the start of the storage, whatever the position, and leaves the position alone. A
// stream without memory has a null address, which std::string must not be given, so that case
// yields an empty string.
std::string contentOf(MemoryStream& stream) {
    const auto* bytes = static_cast<const char*>(stream.getMemoryAddress());
    return bytes ? std::string(bytes, size_t(stream.getSize())) : std::string();
}

// A stream holding "0123456789" with its position at the end.
struct TenBytes : MemoryStream {
    // Reads start at the position, so a test that wants these bytes back has to seek first.
    TenBytes() { write("0123456789", 10); }
};

TEST(MemoryStream, NewStreamIsEmpty) {
    MemoryStream stream;
    char buffer[4];
    EXPECT_EQ(stream.getPosition(), 0);
    EXPECT_EQ(stream.getSize(), 0);
    // Reading with nothing stored is an ordinary end of data: the result is 0, not the -1 of a
    // failure.
    EXPECT_EQ(stream.read(buffer, 4), 0);
    EXPECT_EQ(stream.getMemoryAddress(), nullptr);
    EXPECT_EQ(stream.getCapacity(), 0u);
    EXPECT_TRUE(stream.isSeekable());
}

// Storage grows only when a write ends beyond the capacity. The new capacity is the larger of two
// sizes: the end rounded down to whole blocks of 8192 plus one block, and the old capacity plus
// half, rounded up to whole blocks. For {20000, 5000} the first write gives 24576. The end at
// 25000 then asks for 32768 by the first rule and 40960 by the second, so 40960 wins. With 30000
// as the second write the end is 50000, and the first rule wins with 57344.
TEST(MemoryStream, GrowsInWholeBlocksAboveTheEnd) {
    struct Case {
        std::vector<int32> writes;
        uint32 capacity;
    } cases[] = {
        {{10}, 8192},
        {{8191}, 8192},
        {{8192}, 16384},      // an end on a block boundary gets one more block
        {{8000, 192}, 8192},  // filling the block exactly needs no growth
        {{8000, 193}, 16384},
        {{8000, 100, 50}, 8192},
        {{20000}, 24576},
        {{0}, 0},
        {{20000, 5000}, 40960},   // half as large again: 36864, rounded up to whole blocks
        {{20000, 30000}, 57344},  // one block above the end is more than that
    };
    for (const Case& c : cases) {
        MemoryStream stream;
        int32 total = 0;
        for (int32 n : c.writes) {
            // Even for a length of 0 the string's data pointer is not null, so the {0} case tests
            // an empty write and not a null source.
            const std::string bytes(size_t(n), 'x');
            EXPECT_EQ(stream.write(bytes.data(), n), n);
            total += n;
        }
        SCOPED_TRACE(total);
        EXPECT_EQ(stream.getCapacity(), c.capacity);
        EXPECT_EQ(stream.getSize(), total);
        EXPECT_EQ(stream.getPosition(), total);
    }
}

// The 20,000,000 bytes fill about 2442 blocks. Adding one block at a time would move the data that
// many times, while growing by half each time needs roughly 20 steps.
TEST(MemoryStream, ManySmallWritesGrowTheBlockAFewTimes) {
    MemoryStream stream;
    const std::string piece(100, 'x');
    int growths = 0;
    uint32 capacity = 0;
    for (int i = 0; i < 200000; i++) {
        ASSERT_EQ(stream.write(piece.data(), 100), 100);
        // A growth shows only as a changed capacity, so the first allocation, from 0 to 8192, is
        // counted too.
        if (stream.getCapacity() != capacity) {
            capacity = stream.getCapacity();
            growths++;
        }
    }
    EXPECT_EQ(stream.getSize(), 20000000);
    EXPECT_LE(growths, 40) << "not a copy per block of 8192 bytes";
    // Growth by half starts from a capacity the data has just outgrown, so the result stays near
    // one and a half times the data at most.
    EXPECT_LE(capacity, 30000000u);
}

// Each case starts at position 10 of 10 bytes, and the target is clamped to 0..10. The wide
// offsets guard the 64-bit arithmetic: cut to 32 bits, 0x100000005 would become 5 and -0x100000000
// would become 0, which from the end gives 10 instead of 0. INT64_MAX from the current position
// must not overflow in the addition.
TEST(MemoryStream, SeeksStayInsideTheData) {
    struct Case {
        int64 offset;
        int32 mode;
        int64 position;
    } cases[] = {
        {5, IStream::kSeekSet, 5},
        {-3, IStream::kSeekEnd, 7},
        {100, IStream::kSeekSet, 10},
        {-100, IStream::kSeekCur, 0},
        {-1, IStream::kSeekSet, 0},
        {2, IStream::kSeekEnd, 10},
        {-4, IStream::kSeekCur, 6},
        {3, 7, 10},                              // unknown mode: unchanged
        {0x100000005LL, IStream::kSeekSet, 10},  // no wrap-around to 5
        {-0x100000000LL, IStream::kSeekEnd, 0},
        {INT64_MAX, IStream::kSeekCur, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        // A fresh stream for each case, because the seeks relative to the current position count
        // on starting at 10.
        TenBytes stream;
        EXPECT_EQ(stream.seek(c.offset, c.mode), c.position);
        EXPECT_EQ(stream.getPosition(), c.position);
    }
}

TEST(MemoryStream, ReadsStopAtTheEndOfTheData) {
    TenBytes stream;
    char buffer[100] = {};
    stream.seek(5, IStream::kSeekSet);
    EXPECT_EQ(stream.read(buffer, 100), 5);
    EXPECT_EQ(std::string(buffer, 5), "56789");
    // At the end a further read gives 0 and leaves the position there.
    EXPECT_EQ(stream.read(buffer, 100), 0);
    stream.seek(2, IStream::kSeekSet);
    EXPECT_EQ(stream.read(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "234");
    EXPECT_EQ(stream.getPosition(), 5);
    // A negative count comes back unchanged as the result, and the position stays at 5.
    EXPECT_EQ(stream.read(buffer, -1), -1);
    EXPECT_EQ(stream.read(buffer, 0), 0);
    EXPECT_EQ(stream.getPosition(), 5);
}

TEST(MemoryStream, WritingInsideOverwritesAndExtendsOnlyPastTheEnd) {
    TenBytes stream;
    stream.seek(4, IStream::kSeekSet);
    EXPECT_EQ(stream.write("ab", 2), 2);
    EXPECT_EQ(contentOf(stream), "0123ab6789");
    EXPECT_EQ(stream.getSize(), 10);
    stream.seek(8, IStream::kSeekSet);
    // From position 8 the first two bytes replace "89" and only the third lies past the end, so
    // the size goes from 10 to 11.
    EXPECT_EQ(stream.write("XYZ", 3), 3);
    EXPECT_EQ(contentOf(stream), "0123ab67XYZ");
    // None of these three calls changes the data. A count of zero or less is returned as it is,
    // while a null source with a positive count gives -1.
    EXPECT_EQ(stream.write("", 0), 0);
    EXPECT_EQ(stream.write("q", -2), -2);
    EXPECT_EQ(stream.write(nullptr, 4), -1);
    EXPECT_EQ(contentOf(stream), "0123ab67XYZ");
}

TEST(MemoryStream, SetSizeMovesTheEndWithinTheCapacity) {
    TenBytes stream;
    // Cutting the size below the position pulls the position back with it, from 10 to 4.
    EXPECT_TRUE(stream.setSize(4));
    EXPECT_EQ(stream.getPosition(), 4);
    EXPECT_EQ(contentOf(stream), "0123");
    // Raising the size moves only the end, and the position stays at 4. The limit is the 8192
    // bytes the first write allocated: unlike write, setSize does not grow the storage, so 8193
    // fails and the size is kept.
    EXPECT_TRUE(stream.setSize(8192));
    EXPECT_EQ(stream.getSize(), 8192);
    EXPECT_EQ(stream.getPosition(), 4);
    EXPECT_FALSE(stream.setSize(8193));
    EXPECT_FALSE(stream.setSize(-1));
    EXPECT_EQ(stream.getSize(), 8192);
}

TEST(MemoryStream, AllocateEmptiesTheStreamWithTheExactCapacity) {
    TenBytes stream;
    EXPECT_TRUE(stream.allocate(100));
    EXPECT_EQ(stream.getCapacity(), 100u);
    EXPECT_EQ(stream.getSize(), 0);
    EXPECT_EQ(stream.getPosition(), 0);
    // The size becomes 100 but the position stays 0, so the next write fills the block from its
    // start and ends exactly at the capacity.
    EXPECT_TRUE(stream.setSize(100));
    EXPECT_EQ(stream.write(std::string(100, 'y').data(), 100), 100);
    EXPECT_EQ(stream.getCapacity(), 100u);  // fits
    // The end at 101 passes the exact capacity, and from here the usual block rule applies again:
    // half more would be 150, which rounds up to one block of 8192.
    EXPECT_EQ(stream.write("z", 1), 1);
    EXPECT_EQ(stream.getCapacity(), 8192u);
    EXPECT_TRUE(stream.allocate(0));
    EXPECT_EQ(stream.getMemoryAddress(), nullptr);
    EXPECT_EQ(stream.getCapacity(), 0u);
}

TEST(MemoryStream, DetachBufferHandsOverExactlyTheWrittenBytes) {
    TenBytes stream;
    void* address = stream.getMemoryAddress();
    Buffer out;
    stream.detachBuffer(out);
    // The same address shows that the memory itself changes hands without a copy. The size is the
    // 10 bytes written, not the capacity of 8192.
    EXPECT_EQ(out.data, address);
    EXPECT_EQ(out.size, 10u);
    EXPECT_TRUE(out.ownsMemory);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data), 10), "0123456789");

    // The stream is empty and refuses to grow.
    EXPECT_EQ(stream.getSize(), 0);
    EXPECT_EQ(stream.getPosition(), 0);
    EXPECT_EQ(stream.getMemoryAddress(), nullptr);
    EXPECT_EQ(stream.write("a", 1), -1);
    // After the handover a request for memory fails, while allocate(0) and an empty write still
    // succeed because they need none.
    EXPECT_FALSE(stream.allocate(16));
    EXPECT_TRUE(stream.allocate(0));
    EXPECT_EQ(stream.write("", 0), 0);
}

TEST(MemoryStream, ReadsBorrowedBytesInPlaceAndRefusesWrites) {
    const char bytes[] = "0123456789";
    {
        // The stream covers the ten digits and leaves out the terminating zero of the array.
        MemoryStream stream(bytes, 10);
        EXPECT_EQ(stream.getMemoryAddress(), static_cast<const void*>(bytes));
        EXPECT_EQ(stream.getSize(), 10);
        char buffer[16] = {};
        EXPECT_EQ(stream.read(buffer, 4), 4);
        EXPECT_EQ(std::string(buffer, 4), "0123");
        EXPECT_EQ(stream.seek(8, IStream::kSeekSet), 8);
        EXPECT_EQ(stream.read(buffer, 16), 2);
        EXPECT_EQ(std::string(buffer, 2), "89");

        // Writes inside and beyond the bytes are refused; the bytes stay as they were.
        EXPECT_EQ(stream.seek(0, IStream::kSeekSet), 0);
        // This write would fit inside the existing bytes, so the refusal comes from the memory
        // being borrowed and not from a lack of room.
        EXPECT_EQ(stream.write("ab", 2), -1);
        EXPECT_EQ(stream.seek(0, IStream::kSeekEnd), 10);
        EXPECT_EQ(stream.write("ab", 2), -1);
        EXPECT_FALSE(stream.allocate(16));
        EXPECT_EQ(std::string(bytes), "0123456789");
    }
    EXPECT_EQ(std::string(bytes), "0123456789");  // not freed (checked by the sanitizer)

    // A size of zero or less gives an empty stream even though the address is valid.
    for (int32 size : {0, -5}) {
        MemoryStream empty(bytes, size);
        char c;
        EXPECT_EQ(empty.getSize(), 0);
        EXPECT_EQ(empty.read(&c, 1), 0);
    }
    // With a null address the given size is ignored, so nothing can be read through the null
    // pointer.
    MemoryStream none(nullptr, 10);
    EXPECT_EQ(none.getSize(), 0);
    EXPECT_EQ(none.getMemoryAddress(), nullptr);
}

TEST(MemoryStream, AnswersItsInterfacesWithOnePointer) {
    // Created on the heap because the last release destroys it.
    auto* stream = new MemoryStream;
    void* asStream = nullptr;
    void* asMemory = nullptr;
    void* asUnknown = nullptr;
    ASSERT_EQ(stream->queryInterface(IStream::iid, &asStream), kResultOk);
    ASSERT_EQ(stream->queryInterface(IMemoryStream::iid, &asMemory), kResultOk);
    ASSERT_EQ(stream->queryInterface(IUnknown::iid, &asUnknown), kResultOk);
    EXPECT_EQ(asStream, asMemory);
    EXPECT_EQ(asUnknown, static_cast<void*>(stream->unknown()));
    // Preset to a non-null value, so the check below proves that a failed query clears the
    // pointer.
    void* other = &asStream;
    EXPECT_EQ(stream->queryInterface(IMemory::iid, &other), kNoInterface);
    EXPECT_EQ(other, nullptr);
    // One reference from creation, three from the successful queries and this one make 5. The
    // failed query added none.
    EXPECT_EQ(stream->retain(), 5u);
    // Releasing through an interface pointer lowers the same count that the object itself uses.
    for (uint32 expected : {4u, 3u, 2u, 1u})
        EXPECT_EQ(static_cast<IMemoryStream*>(asMemory)->release(), expected);
    EXPECT_EQ(stream->release(), 0u);
}

TEST(Buffer, ResizeOwnedAndBorrowedBlocks) {
    Buffer owned;
    EXPECT_TRUE(owned.resize(5));
    std::memcpy(owned.data, "abcde", 5);
    EXPECT_TRUE(owned.resize(3));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(owned.data), 3), "abc");
    EXPECT_EQ(owned.size, 3u);
    owned.alignment = 16;
    // With the alignment of 16 added, the sum passes 2^32 and would wrap to 7, a tiny block for a
    // huge size. The refused call leaves the old block in place.
    EXPECT_FALSE(owned.resize(UINT32_MAX - 8));  // size plus alignment does not fit
    EXPECT_EQ(owned.size, 3u);
    EXPECT_TRUE(owned.resize(0));
    EXPECT_EQ(owned.data, nullptr);
    EXPECT_EQ(owned.size, 0u);

    uint8 external[8] = {};
    Buffer borrowed;
    borrowed.data = external;
    borrowed.size = 8;
    borrowed.ownsMemory = false;
    // Borrowed memory cannot be reallocated, so growing fails and keeps the pointer. Resizing to 0
    // only lets go of it, which matters here because the array is on the stack.
    EXPECT_FALSE(borrowed.resize(16));
    EXPECT_EQ(borrowed.data, external);
    EXPECT_TRUE(borrowed.resize(0));
    EXPECT_EQ(borrowed.data, nullptr);
}

TEST(MemoryBlock, TakesOverAStreamsBytesAndAlignsItsAddress) {
    auto* block = new MemoryBlock;
    EXPECT_EQ(block->getAddress(), nullptr);
    EXPECT_EQ(block->getSize(), 0u);
    {
        // The inner scope destroys the stream before the checks, so the bytes read below must
        // belong to the block alone.
        TenBytes stream;
        stream.detachBuffer(block->buffer);
    }
    EXPECT_EQ(block->getSize(), 10u);
    EXPECT_EQ(std::string(static_cast<char*>(block->getAddress()), 10), "0123456789");

    void* memory = nullptr;
    ASSERT_EQ(block->queryInterface(IMemory::iid, &memory), kResultOk);
    EXPECT_EQ(static_cast<IMemory*>(memory)->getSize(), 10u);
    // Gives back the reference the query added, so that the release below is the last one.
    static_cast<IMemory*>(memory)->release();
    EXPECT_EQ(block->release(), 0u);  // frees the bytes (checked by the leak sanitizer)
}

TEST(MemoryBlock, AlignedAddress) {
    MemoryBlock block;
    auto* raw = static_cast<uint8*>(std::malloc(64));
    // The 16 addresses from raw + 1 to raw + 16 hold exactly one multiple of 16, which gives the
    // bounds below. Moving the start that far still leaves the 32 bytes inside the 64 allocated.
    block.buffer.data = raw + 1;  // an odd address
    block.buffer.size = 32;
    block.buffer.alignment = 16;
    // The block must not free this pointer, since it is not the start of the allocation. The test
    // frees raw itself.
    block.buffer.ownsMemory = false;
    auto address = reinterpret_cast<uintptr_t>(block.getAddress());
    EXPECT_EQ(address % 16, 0u);
    EXPECT_GT(address, reinterpret_cast<uintptr_t>(raw + 1));
    EXPECT_LE(address, reinterpret_cast<uintptr_t>(raw + 16));
    // An alignment of 0 means that the address is returned as it is.
    block.buffer.alignment = 0;
    EXPECT_EQ(block.getAddress(), raw + 1);
    std::free(raw);
}

// A swap of 1 puts the most significant byte first. A swap of 0 leaves the order of the machine,
// which the expected bytes take to be little-endian. 1.0 is 0x3FF0000000000000, so its bytes start
// with 3F F0 when swapped and end with F0 3F when not.
TEST(Streamer, WritesDoublesInEitherByteOrder) {
    struct Case {
        double value;
        int32 byteSwap;
        std::vector<uint8> bytes;
    } cases[] = {
        {1.0, 1, {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
        {1.0, 0, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {-2.5, 1, {0xC0, 0x04, 0, 0, 0, 0, 0, 0}},
        {0.1, 1, {0x3F, 0xB9, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9A}},
        {0.1, 0, {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        MemoryStream stream;
        Streamer streamer(&stream, c.byteSwap);
        EXPECT_TRUE(streamer.writeDouble(c.value));
        ASSERT_EQ(stream.getSize(), 8);
        EXPECT_EQ(std::memcmp(stream.getMemoryAddress(), c.bytes.data(), 8), 0);

        stream.seek(0, IStream::kSeekSet);
        uint8 back[8] = {};
        // read hands back the stored bytes without swapping them, so they are compared with the
        // same sequence.
        EXPECT_EQ(streamer.read(back, 8), 8);
        EXPECT_EQ(std::memcmp(back, c.bytes.data(), 8), 0);
    }
}

TEST(Streamer, AShortWriteIsReported) {
    MemoryStream stream;
    Buffer out;
    stream.detachBuffer(out);  // the stream can no longer grow
    Streamer streamer(&stream, 0);
    // The stream answers the write with -1 instead of 8 bytes, and writeDouble turns that into
    // false.
    EXPECT_FALSE(streamer.writeDouble(1.0));
    Streamer nowhere(nullptr);
    EXPECT_FALSE(nowhere.writeDouble(1.0));
    EXPECT_EQ(nowhere.read(out.data, 1), -1);
}

}  // namespace
