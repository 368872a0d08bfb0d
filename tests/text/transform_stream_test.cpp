// The transform stream: reading and writing through data transformers, chained flushing,
// sticky write errors and the output limit against expanding input.
#include "quorix/memorystream.h"
#include "quorix/transform.h"
#include "test_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quorix;

namespace {

// The bytes written so far, under the name the checks below use.
std::string contentOf(MemoryStream& stream) {
    return Test::bytesOf(stream);
}

// A memory stream that reads back from the start.
struct Source : MemoryStream {
    explicit Source(const std::string& bytes) {
        write(bytes.data(), int32(bytes.size()));
        // Writing leaves the position at the end, where a read would find nothing.
        seek(0, kSeekSet);
    }
};

// A target that accepts only the first `room` bytes; then writes fall short (or answer -1).
class RefusingStream : public MemoryStream {
public:
    RefusingStream(int32 room, bool answerError) : room(room), answerError(answerError) {}
    // With room for 10, a write of 6 leaves 4. A following write of 8 then either stores 4 and
    // answers 4, or stores nothing and answers -1.
    int32 write(const void* data, int32 count) override {
        if (count <= room) {
            room -= count;
            return MemoryStream::write(data, count);
        }
        // The room is left as it is, so a smaller write could still succeed later. A transform
        // stream that goes on failing after this does so from its own remembered error, not
        // because the target refuses again.
        if (answerError)
            return -1;
        const int32 accepted = MemoryStream::write(data, room);
        room = 0;
        return accepted;
    }

private:
    int32 room;
    bool answerError;
};

// Counts the bytes written to it without keeping them.
class CountingStream : public MemoryStream {
public:
    // Answers the full count, as a target that takes everything would, so large outputs can be
    // measured without holding them in memory.
    int32 write(const void*, int32 count) override {
        if (count > 0)
            written += count;
        return count;
    }
    int64 written = 0;
};

// The transformer is released at once: the stream holds its own reference.
IStream* makeStream(IStream* stream, const UID& classId, int mode, bool writeMode, float level = -2.f) {
    IDataTransformer* transformer = CreateDataTransformer(classId, mode);
    // The default of -2 means that the transformer keeps its own level. A level may be passed only
    // for a transformer that offers ICompressionLevel, and it is set before the stream is created
    // because creation begins the transformer.
    if (level > -2.f) {
        auto* compression = queryInterfaceOf<ICompressionLevel>(transformer);
        compression->setCompressionLevel(level);
        compression->release();
    }
    IStream* result = CreateTransformStream(stream, transformer, writeMode);
    transformer->release();
    return result;
}

// Returns a borrowed pointer that is valid while the caller's reference to stream lasts and must
// not be released. A reading stream does not offer this interface.
ITransformStream* flushable(IStream* stream) {
    auto* result = queryInterfaceOf<ITransformStream>(stream);
    if (result)
        result->release();  // the caller keeps its reference to stream
    return result;
}

// Reads pieces of the given size until read answers 0. A negative answer fails the expectation,
// and the bytes read up to then are still returned.
std::string readAll(IStream* stream, int32 piece) {
    std::string out;
    std::vector<char> buffer(static_cast<size_t>(piece));
    for (;;) {
        const int32 n = stream->read(buffer.data(), piece);
        if (n <= 0) {
            EXPECT_EQ(n, 0);
            return out;
        }
        out.append(buffer.data(), size_t(n));
    }
}

// Builds numbered records that look alike and so compress well, then cuts the text to exactly the
// size asked for, even in the middle of a record. The same size gives the same text.
std::string sampleText(size_t size) {
    std::string text;
    for (uint32 i = 0; text.size() < size; i++)
        text += "{\"id\":" + std::to_string(i) + ",\"path\":\"mixer/ch" + std::to_string(i % 23) +
                "/pan\",\"value\":" + std::to_string((i * 7919) % 1000) + "}\n";
    text.resize(size);
    return text;
}

// Bytes that do not compress.
std::string noise(size_t size) {
    std::string bytes(size, '\0');
    uint32 state = 12345;
    for (char& b : bytes) {
        // The unsigned multiplication wraps on purpose. The top byte is used because the low bits
        // of such a generator repeat after short periods.
        state = state * 1103515245u + 12345u;
        b = char(state >> 24);
    }
    return bytes;
}

std::string compress(const std::string& plain, float level = 0.5f) {
    MemoryStream packed;
    IStream* stream = makeStream(&packed, ClassID::ZlibCompression, 1, true, level);
    EXPECT_EQ(stream->write(plain.data(), int32(plain.size())), int32(plain.size()));
    // The compressed data is complete only after this release, which flushes the stream. It also
    // has to come before packed goes out of scope.
    stream->release();
    return contentOf(packed);
}

// Base64 turns three bytes into four characters. Of "fooba" the group "foo" goes out at once as
// "Zm9v", and "ba" is held until the release pads it to "YmE=".
TEST(TransformStream, ReleasingAWritingStreamFlushesTheLastGroup) {
    MemoryStream target;
    IStream* stream = makeStream(&target, ClassID::Base64Encoding, 1, true);
    EXPECT_EQ(stream->write("fooba", 5), 5);
    EXPECT_EQ(stream->getPosition(), 5);   // bytes taken in, not bytes written out
    EXPECT_EQ(contentOf(target), "Zm9v");  // the partial group waits
    stream->release();
    EXPECT_EQ(contentOf(target), "Zm9vYmE=");
}

TEST(TransformStream, FlushWritesEverythingOnceAndTheStreamGoesOn) {
    MemoryStream target;
    IStream* stream = makeStream(&target, ClassID::Base32Encoding, 1, true);
    ITransformStream* transform = flushable(stream);
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(stream->write("f", 1), 1);
    EXPECT_EQ(transform->flush(), kResultOk);
    EXPECT_EQ(contentOf(target), "MY======");
    // Nothing new was written since the last flush, so no second padded group may appear.
    EXPECT_EQ(transform->flush(), kResultOk);
    EXPECT_EQ(contentOf(target), "MY======");
    // The flush closed the group with padding, so these bytes start a new one: "fo" gives
    // "MZXQ====" and is not joined to the earlier "f".
    EXPECT_EQ(stream->write("fo", 2), 2);
    stream->release();
    EXPECT_EQ(contentOf(target), "MY======MZXQ====");
}

TEST(TransformStream, ModesAnswerTheirInterfacesAndRefuseTheOtherDirection) {
    MemoryStream memory;
    IStream* writer = makeStream(&memory, ClassID::Base16Encoding, 1, true);
    Source source("666F");
    IStream* reader = makeStream(&source, ClassID::Base16Encoding, 0, false);
    ASSERT_NE(writer, nullptr);
    ASSERT_NE(reader, nullptr);

    void* out = nullptr;
    ASSERT_EQ(writer->queryInterface(ITransformStream::iid, &out), kResultOk);
    EXPECT_EQ(out, static_cast<void*>(writer));  // one pointer for both interfaces
    static_cast<IUnknown*>(out)->release();
    // At this point out still holds the writer, so the null check that follows shows that the
    // refused query cleared it.
    EXPECT_EQ(reader->queryInterface(ITransformStream::iid, &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(reader->queryInterface(IStream::iid, &out), kResultOk);
    EXPECT_EQ(out, static_cast<void*>(reader));
    static_cast<IUnknown*>(out)->release();

    char buffer[8];
    EXPECT_EQ(writer->read(buffer, 8), -1);
    EXPECT_EQ(reader->write("x", 1), -1);
    for (IStream* s : {writer, reader}) {
        EXPECT_FALSE(s->isSeekable());
        EXPECT_EQ(s->seek(0, IStream::kSeekSet), -1);
    }
    // The four characters "666F" decode to the two bytes "fo". The position below counts decoded
    // bytes handed to the caller, not characters taken from the source.
    EXPECT_EQ(reader->read(buffer, 8), 2);
    EXPECT_EQ(reader->getPosition(), 2);
    writer->release();
    reader->release();
}

TEST(TransformStream, CreationNeedsATransformerAndASourceForReading) {
    // Made with new and ended by its last release, so that the counts checked below cover its
    // whole life.
    auto* memory = new MemoryStream;
    IDataTransformer* transformer = CreateDataTransformer(ClassID::Base64Encoding, 1);
    EXPECT_EQ(CreateTransformStream(memory, nullptr, true), nullptr);
    EXPECT_EQ(CreateTransformStream(nullptr, transformer, false), nullptr);
    // A writing stream may be created without a target, which setStream can supply later; a
    // reading stream has nothing to start from without its source.
    IStream* stream = CreateTransformStream(nullptr, transformer, true);
    ASSERT_NE(stream, nullptr);
    stream->release();

    // A transformer whose begin fails is not attached, and nothing is kept of it.
    IDataTransformer* broken = CreateDataTransformer(ClassID::ZlibCompression, 1);
    auto* settings = queryInterfaceOf<IZlibSettings>(broken);
    // Below the window sizes of 8 to 15 bits that zlib accepts, so begin fails.
    settings->setWindowBits(3);
    settings->release();
    EXPECT_EQ(CreateTransformStream(memory, broken, true), nullptr);
    // A retain answers the new count: the test's own reference plus this one. A reference left
    // behind by the failed creation would make it 3. The extra release that follows undoes this
    // retain, and memory is checked in the same way.
    EXPECT_EQ(broken->retain(), 2u);
    broken->release();
    EXPECT_EQ(memory->retain(), 2u);
    memory->release();
    broken->release();
    transformer->release();
    EXPECT_EQ(memory->release(), 0u);
}

TEST(TransformStream, ReadingDecodesAndEncodesInAnyPieceSize) {
    const std::string plain = sampleText(5000);
    MemoryStream encoded;
    IStream* writer = makeStream(&encoded, ClassID::Base64Encoding, 1, true);
    writer->write(plain.data(), int32(plain.size()));
    writer->release();

    // Pieces of 1, 2 and 7 bytes do not line up with the groups of 3 bytes and 4 characters, so
    // the stream has to carry rest bytes from one read to the next. With 100000 the whole result
    // fits into one piece.
    for (int32 piece : {1, 2, 3, 7, 4096, 100000}) {
        SCOPED_TRACE(piece);
        // Decoding.
        Source text(contentOf(encoded));
        IStream* reader = makeStream(&text, ClassID::Base64Encoding, 0, false);
        // Compared as a bool so that a failure does not print two long strings.
        EXPECT_TRUE(readAll(reader, piece) == plain);
        EXPECT_EQ(reader->getPosition(), int64(plain.size()));
        reader->release();

        // Encoding, including the padded last group once the source is used up.
        Source bytes(plain);
        // 5000 bytes are 1666 full groups and two bytes more, so the encoded text ends with a
        // group that has one padding character.
        reader = makeStream(&bytes, ClassID::Base64Encoding, 1, false);
        EXPECT_TRUE(readAll(reader, piece) == contentOf(encoded));
        reader->release();
    }
}

TEST(TransformStream, ReadingGoesOnPastAPaddingOnlyGroup) {
    for (int32 piece : {1, 2, 100}) {
        SCOPED_TRACE(piece);
        // The middle group decodes to no bytes at all. A read that gets nothing from it must go on
        // to "REVG", since an answer of 0 would tell the caller that the data has ended.
        Source text("QUJD====REVG");
        IStream* reader = makeStream(&text, ClassID::Base64Encoding, 0, false);
        EXPECT_EQ(readAll(reader, piece), "ABCDEF");
        reader->release();
    }
}

TEST(TransformStream, ReadingOverAnEmptySourceAnswersZero) {
    Source empty("");
    // Both directions share the empty source. The encoder may not invent a padded group when there
    // was no input, and the second read shows that the end stays the end.
    for (int mode : {0, 1}) {
        IStream* reader = makeStream(&empty, ClassID::Base64Encoding, mode, false);
        char buffer[16];
        EXPECT_EQ(reader->read(buffer, sizeof buffer), 0);
        EXPECT_EQ(reader->read(buffer, sizeof buffer), 0);
        reader->release();
    }
}

TEST(TransformStream, ReadingCompressesAndDecompressesWholeStreams) {
    // Noise keeps the compressor from taking all input at once when it is read in small
    // pieces, so its input buffer fills up.
    const std::string plain = noise(150000) + sampleText(50000);
    for (int32 piece : {512, 16384}) {
        SCOPED_TRACE(piece);
        Source bytes(plain);
        IStream* packer = makeStream(&bytes, ClassID::ZlibCompression, 1, false);
        const std::string packed = readAll(packer, piece);
        // The packed text is already complete, because reading up to the answer 0 also draws out
        // what the compressor held back.
        packer->release();

        Source packedSource(packed);
        IStream* unpacker = makeStream(&packedSource, ClassID::ZlibCompression, 0, false);
        const std::string unpacked = readAll(unpacker, piece);
        // The sizes are compared first since a wrong length says more in a failure message than
        // the bool below.
        EXPECT_EQ(unpacked.size(), plain.size());
        EXPECT_TRUE(unpacked == plain);
        unpacker->release();
    }
}

TEST(TransformStream, ReadingCorruptOrTruncatedCompressedDataFails) {
    const std::string packed = compress(sampleText(20000));
    // One stream that stops halfway, one with a valid zlib header followed by bytes that are not
    // deflate data, and one of pure noise.
    const std::string cases[] = {packed.substr(0, packed.size() / 2), "\x78\x5E garbage", noise(1000)};
    for (const std::string& bytes : cases) {
        Source source(bytes);
        IStream* reader = makeStream(&source, ClassID::ZlibCompression, 0, false);
        std::vector<char> buffer(100000);
        int32 n = 0;
        // Data that decodes before the fault may still be delivered. What counts is that the loop
        // ends with -1, because 0 would pass a truncated stream off as a complete one.
        while ((n = reader->read(buffer.data(), int32(buffer.size()))) > 0) {
        }
        EXPECT_EQ(n, -1);
        reader->release();
    }
}

TEST(TransformStream, ChainedWritingStreamsFlushInOrder) {
    const std::string plain = sampleText(30000);
    MemoryStream packed;
    IStream* compressor = makeStream(&packed, ClassID::ZlibCompression, 1, true, 0.5f);
    // The text passes through base64 first and zlib second on its way to packed, so reading has to
    // undo zlib first.
    IStream* encoder = makeStream(compressor, ClassID::Base64Encoding, 1, true);
    EXPECT_EQ(encoder->write(plain.data(), int32(plain.size())), int32(plain.size()));
    // Releasing the outer stream flushes it into the inner one and then flushes that.
    encoder->release();
    const std::string complete = contentOf(packed);
    compressor->release();
    // Nothing was left to flush when the inner stream was released, so its release must not add
    // bytes to a finished zlib stream.
    EXPECT_EQ(contentOf(packed), complete);

    // Read back through a chain of reading streams: zlib, then base64.
    Source source(complete);
    IStream* unpacker = makeStream(&source, ClassID::ZlibCompression, 0, false);
    IStream* decoder = makeStream(unpacker, ClassID::Base64Encoding, 0, false);
    EXPECT_TRUE(readAll(decoder, 1000) == plain);
    decoder->release();
    unpacker->release();
}

TEST(TransformStream, ReusedWritingStreamMakesIndependentMessages) {
    // One compressor and one decompressor per thread: set the target, write, flush, reset
    // the transformer and take the target away again.
    IDataTransformer* packer = CreateDataTransformer(ClassID::ZlibCompression, 1);
    auto* level = queryInterfaceOf<ICompressionLevel>(packer);
    level->setCompressionLevel(0.5f);
    level->release();
    IDataTransformer* unpacker = CreateDataTransformer(ClassID::ZlibCompression, 0);
    // Both streams are in writing mode and start without a target; each message brings its own.
    IStream* packing = CreateTransformStream(nullptr, packer, true);
    IStream* unpacking = CreateTransformStream(nullptr, unpacker, true);

    for (const std::string& message : {sampleText(2000), std::string("{}"), sampleText(70000)}) {
        MemoryStream packed;
        flushable(packing)->setStream(&packed);
        EXPECT_EQ(packing->write(message.data(), int32(message.size())), int32(message.size()));
        EXPECT_EQ(flushable(packing)->flush(), kResultOk);
        // Comes after flush, which has to finish the current zlib stream first. The reset then
        // lets the next message begin with a header of its own, as the two byte checks below
        // confirm.
        packer->reset();
        // The target is a local of the loop body, so the stream has to let go of it before the
        // round ends.
        flushable(packing)->setStream(nullptr);
        const std::string bytes = contentOf(packed);
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(uint8(bytes[0]), 0x78);
        EXPECT_EQ(uint8(bytes[1]), 0x5E);

        // The unpacker follows the same steps, and because it is reset between messages it can
        // read each one without the data of the earlier ones.
        MemoryStream unpacked;
        flushable(unpacking)->setStream(&unpacked);
        EXPECT_EQ(unpacking->write(bytes.data(), int32(bytes.size())), int32(bytes.size()));
        EXPECT_EQ(flushable(unpacking)->flush(), kResultOk);
        unpacker->reset();
        flushable(unpacking)->setStream(nullptr);
        EXPECT_TRUE(contentOf(unpacked) == message);
    }
    packing->release();
    unpacking->release();
    packer->release();
    unpacker->release();
}

// Sticky write errors.

TEST(TransformStream, ATargetThatRefusesBytesFailsWriteAndFlushFromThenOn) {
    for (bool answerError : {false, true}) {
        SCOPED_TRACE(answerError);
        RefusingStream full(10, answerError);
        IStream* stream = makeStream(&full, ClassID::Base16Encoding, 1, true);
        ITransformStream* transform = flushable(stream);
        EXPECT_EQ(stream->write("abc", 3), 3);    // 6 characters fit
        EXPECT_EQ(stream->write("defg", 4), -1);  // 8 more do not
        // This needs 2 characters. The target that answers errors still has room for 4, so here
        // the failure comes from the error the stream remembers.
        EXPECT_EQ(stream->write("h", 1), -1);
        EXPECT_EQ(transform->flush(), kResultFailed);
        EXPECT_EQ(stream->write("i", 1), -1);

        // A new target starts afresh.
        MemoryStream next;
        // Setting a target clears the remembered error; the transformer needs no reset for this,
        // as the clean "6A" for "j" shows.
        EXPECT_EQ(transform->setStream(&next), kResultOk);
        EXPECT_EQ(stream->write("j", 1), 1);
        EXPECT_EQ(transform->flush(), kResultOk);
        EXPECT_EQ(contentOf(next), "6A");
        stream->release();
    }
}

TEST(TransformStream, ARefusedFlushIsReported) {
    RefusingStream full(4, false);
    IStream* stream = makeStream(&full, ClassID::Base64Encoding, 1, true);
    EXPECT_EQ(stream->write("abcd", 4), 4);  // "YWJj" fits, "ZA==" waits for the flush
    EXPECT_EQ(flushable(stream)->flush(), kResultFailed);
    // The failure is reported again, although the waiting group was already handed over once.
    EXPECT_EQ(flushable(stream)->flush(), kResultFailed);
    stream->release();
    EXPECT_EQ(contentOf(full), "YWJj");
}

TEST(TransformStream, OutputWithoutATargetIsAnError) {
    IStream* stream = makeStream(nullptr, ClassID::Base16Encoding, 1, true);
    // Base16 gives two characters for each byte at once, so the absent target is noticed in write.
    // Base64 would hold a single byte until the flush.
    EXPECT_EQ(stream->write("a", 1), -1);
    stream->release();
}

TEST(TransformStream, WritingCorruptCompressedDataFails) {
    const std::string packed = compress(sampleText(20000));
    struct Case {
        // A zlib stream ends with a four-byte checksum. Cutting 10 bytes removes it along with the
        // end of the data, while changing one bit of the last byte leaves the data intact and
        // breaks the checksum alone.
        const char* name;
        std::string bytes;
    } cases[] = {
        {"truncated", packed.substr(0, packed.size() - 10)},
        {"bad checksum", packed.substr(0, packed.size() - 1) + char(packed.back() ^ 0x40)},
        {"noise", noise(3000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingStream sink;
        IStream* stream = makeStream(&sink, ClassID::ZlibCompression, 0, true);
        const int32 written = stream->write(c.bytes.data(), int32(c.bytes.size()));
        const tresult flushed = flushable(stream)->flush();
        // Where the fault shows depends on the input. A truncated stream looks fine during write,
        // as more bytes could follow, and only flush can tell that the end is absent.
        EXPECT_TRUE(written == -1 || flushed == kResultFailed) << written;
        EXPECT_EQ(flushable(stream)->flush(), kResultFailed);
        stream->release();
    }
}

// The output limit of the decompressor.

TEST(TransformStream, OutputLimitStopsAZlibBomb) {
    // 64 MiB of zeros compress to about 64 KB.
    MemoryStream bomb;
    IStream* packer = makeStream(&bomb, ClassID::ZlibCompression, 1, true);
    const std::vector<char> zeros(1 << 20, 0);
    // Written in 64 pieces of 1 MiB so that the test does not need the whole input in memory.
    for (int i = 0; i < 64; i++)
        ASSERT_EQ(packer->write(zeros.data(), int32(zeros.size())), int32(zeros.size()));
    packer->release();
    ASSERT_LT(bomb.getSize(), 100000);
    const std::string packed = contentOf(bomb);
    // 1 MiB, a 64th of what the packed data expands to.
    constexpr int64 kLimit = 1 << 20;

    // Makes a decompressing stream with the limit set, for either direction. The transformer is
    // released here as in makeStream, and the caller owns the result.
    auto limited = [&](IStream* stream, bool writeMode) {
        IDataTransformer* unpacker = CreateDataTransformer(ClassID::ZlibCompression, 0);
        auto* settings = queryInterfaceOf<IZlibSettings>(unpacker);
        EXPECT_EQ(settings->setOutputLimit(kLimit), kResultOk);
        settings->release();
        IStream* result = CreateTransformStream(stream, unpacker, writeMode);
        unpacker->release();
        return result;
    };

    // Writing mode: the write fails, at most the limit reaches the target.
    CountingStream sink;
    IStream* writer = limited(&sink, true);
    // The packed input is handed over in one call, so the limit has to act inside the write while
    // the output is growing.
    EXPECT_EQ(writer->write(packed.data(), int32(packed.size())), -1);
    EXPECT_EQ(flushable(writer)->flush(), kResultFailed);
    writer->release();
    EXPECT_LE(sink.written, kLimit);
    // The lower bound shows that output was passed on until near the limit, and that the write did
    // not fail for some other reason at the start.
    EXPECT_GT(sink.written, kLimit / 2);

    // Reading mode: read answers -1 once the limit is passed.
    Source source(packed);
    IStream* reader = limited(&source, false);
    std::vector<char> buffer(256 * 1024);
    int64 total = 0;
    int32 n = 0;
    // Several reads succeed before the limit is met, since the buffer holds a quarter of it.
    while ((n = reader->read(buffer.data(), int32(buffer.size()))) > 0)
        total += n;
    EXPECT_EQ(n, -1);
    EXPECT_LE(total, kLimit);
    reader->release();

    // Without a limit the whole 64 MiB come out.
    CountingStream all;
    // The same packed bytes now pass, so the failures above came from the limit and not from the
    // data.
    writer = makeStream(&all, ClassID::ZlibCompression, 0, true);
    EXPECT_EQ(writer->write(packed.data(), int32(packed.size())), int32(packed.size()));
    EXPECT_EQ(flushable(writer)->flush(), kResultOk);
    writer->release();
    EXPECT_EQ(all.written, 64 << 20);
}

TEST(TransformStream, OutputLimitIsInclusiveAndHoldsPerMessage) {
    const std::string message = sampleText(100000);
    const std::string packed = compress(message);
    IDataTransformer* unpacker = CreateDataTransformer(ClassID::ZlibCompression, 0);
    // This reference is kept through the whole loop because the limit changes between messages
    // while the stream keeps its transformer.
    auto* settings = queryInterfaceOf<IZlibSettings>(unpacker);
    IStream* stream = CreateTransformStream(nullptr, unpacker, true);

    // The message has 100000 bytes, so a limit of exactly that lets it through and one less does
    // not. The third row repeats the first after a failure, to show that neither the error nor the
    // counted output carries over. A limit of 0 means no limit.
    struct Case {
        int64 limit;
        bool fits;
    } cases[] = {{100000, true}, {99999, false}, {100000, true}, {16384, false}, {0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        settings->setOutputLimit(c.limit);
        MemoryStream out;
        flushable(stream)->setStream(&out);
        const int32 written = stream->write(packed.data(), int32(packed.size()));
        const tresult flushed = flushable(stream)->flush();
        if (c.fits) {
            EXPECT_EQ(written, int32(packed.size()));
            EXPECT_EQ(flushed, kResultOk);
            EXPECT_TRUE(contentOf(out) == message);
        } else {
            EXPECT_EQ(written, -1);
            EXPECT_EQ(flushed, kResultFailed);
            // Part of the message may have reached the target before the failure, but no more than
            // the limit.
            EXPECT_LE(out.getSize(), c.limit);
        }
        // Both steps are needed between messages: reset returns the transformer to its start, and
        // setStream detaches the local target before it is destroyed.
        unpacker->reset();
        flushable(stream)->setStream(nullptr);
    }
    stream->release();
    settings->release();
    unpacker->release();
}

}  // namespace
