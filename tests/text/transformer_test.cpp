// Data transformers (base16, base32, base64, zlib) and CRC-32, through the exported factories.
#include "quorix/memorystream.h"
#include "quorix/transform.h"
#include "test_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Quorix;

namespace {

// Matches none of the classes the factory knows, so CreateDataTransformer must answer nullptr for
// it even with a valid mode.
constexpr UID kUnknownClass{0x12345678, 0x1234, 0x1234, 1, 2, 3, 4, 5, 6, 7, 8};

// The output is kept even when the run fails, because the error tests compare what came out before
// the failing answer.
struct RunResult {
    std::string output;
    tresult result = kResultOk;
};

// Drives a transformer directly: feeds input in pieces of inPiece bytes with outPiece bytes
// of room per call; once the input is used up (or a call makes no progress), calls with
// final set until nothing more comes. Stops at the first
// answer other than kResultOk.
RunResult drive(IDataTransformer* transformer, const std::string& input, int32 inPiece = 1 << 20,
                int32 outPiece = 64) {
    RunResult run;
    // One buffer serves every call. Its content is copied out right after each transform, so the
    // next call may overwrite it.
    std::vector<uint8> room(static_cast<size_t>(outPiece));
    TransformData data;
    size_t offset = 0;
    for (bool final = false;;) {
        // Empty input sets final on the very first call, so drive(transformer, "") only draws out
        // what the transformer still holds. Two later tests rely on that.
        if (offset == input.size())
            final = true;
        data.input = reinterpret_cast<const uint8*>(input.data()) + offset;
        // The last piece may be shorter than inPiece, and once the input is used up the size is 0
        // while final calls go on.
        data.inputSize = int32(std::min<size_t>(input.size() - offset, size_t(inPiece)));
        data.output = room.data();
        data.outputSize = outPiece;
        data.final = final;
        int32 consumed = 0;
        int32 produced = 0;
        run.result = transformer->transform(data, consumed, produced);
        // Appended before the result is looked at, so bytes delivered by the failing call itself
        // are not lost.
        run.output.append(reinterpret_cast<const char*>(room.data()), size_t(produced));
        // Only the consumed bytes are passed over. Whatever the transformer left untouched is
        // offered again at the start of the next piece.
        offset += size_t(consumed);
        if (run.result != kResultOk)
            return run;
        // A call that neither takes nor gives anything means the transformer is stuck without
        // final or finished with it. The first such call therefore switches final on, and one made
        // with final ends the run. Without this test the loop would spin forever on a finished
        // transformer.
        if (consumed == 0 && produced == 0) {
            if (final)
                return run;
            final = true;
        }
    }
}

// Owns the one reference the factory hands out and keeps begin and end paired around a test. It
// must not be copied: both copies would end and release the same object. Tests that have to change
// settings before the first begin cannot use it, as the constructor already calls begin.
struct Transformer {
    Transformer(const UID& classId, int mode) : object(CreateDataTransformer(classId, mode)) {
        if (object)
            object->begin(16384, 16384);
    }
    ~Transformer() {
        if (object) {
            object->end();
            object->release();
        }
    }
    IDataTransformer* operator->() const { return object; }
    IDataTransformer* object;
};

// Pushes input through a writing-mode transform stream into memory and releases it.
std::string throughWritingStream(const UID& classId, int mode, const std::string& input) {
    // Declared before the stream because the stream writes into it until it is released.
    MemoryStream target;
    IDataTransformer* transformer = CreateDataTransformer(classId, mode);
    IStream* stream = CreateTransformStream(&target, transformer, true);
    // The stream goes on using the transformer after this, so it has to hold a reference of its
    // own. Dropping the local one leaves the stream to decide the transformer's lifetime.
    transformer->release();
    EXPECT_EQ(stream->write(input.data(), int32(input.size())), int32(input.size()));
    // The release has to come before the bytes are read: it finishes the run with final set. For
    // "f" in base64, write alone yields nothing, since one byte is not a full block of three, and
    // "Zg==" arrives only here.
    stream->release();
    return Test::bytesOf(target);
}

struct Rfc4648Case {
    const char* plain;
    const char* base16;
    const char* base32;
    const char* base64;
};

// RFC 4648, section 10.
const Rfc4648Case kRfc4648[] = {
    {"", "", "", ""},
    {"f", "66", "MY======", "Zg=="},
    {"fo", "666F", "MZXQ====", "Zm8="},
    {"foo", "666F6F", "MZXW6===", "Zm9v"},
    {"foob", "666F6F62", "MZXW6YQ=", "Zm9vYg=="},
    {"fooba", "666F6F6261", "MZXW6YTB", "Zm9vYmE="},
    {"foobar", "666F6F626172", "MZXW6YTBOI======", "Zm9vYmFy"},
};

// Couples a class with the column of the vector table that holds its text. The pointer to member
// picks the column: for the row "foob" and base32, c.*alphabet.text is "MZXW6YQ=".
struct Alphabet {
    const char* name;
    UID classId;
    const char* Rfc4648Case::*text;
};

const Alphabet kAlphabets[] = {
    {"base16", ClassID::Base16Encoding, &Rfc4648Case::base16},
    {"base32", ClassID::Base32Encoding, &Rfc4648Case::base32},
    {"base64", ClassID::Base64Encoding, &Rfc4648Case::base64},
};

// Plain lengths 0 to 6 reach each possible remainder of the block sizes: 3 bytes for base64, 5 for
// base32 and 1 for base16. So each form of padding occurs, as does the case with no padding at
// all.
TEST(BaseNTransformer, EncodesAndDecodesTheRfc4648Vectors) {
    for (const Alphabet& alphabet : kAlphabets) {
        for (const Rfc4648Case& c : kRfc4648) {
            SCOPED_TRACE(std::string(alphabet.name) + " \"" + c.plain + "\"");
            const char* text = c.*alphabet.text;
            EXPECT_EQ(throughWritingStream(alphabet.classId, 1, c.plain), text);
            EXPECT_EQ(throughWritingStream(alphabet.classId, 0, text), c.plain);

            // Directly, with one byte of input and of room per call.
            Transformer encoder(alphabet.classId, 1);
            // With room for one character per call, the encoder must carry the rest of a finished
            // group from call to call. "f" takes one input byte but needs four producing calls for
            // "Zg==".
            EXPECT_EQ(drive(encoder.object, c.plain, 1, 1).output, text);
            Transformer decoder(alphabet.classId, 0);
            RunResult decoded = drive(decoder.object, text, 1, 1);
            EXPECT_EQ(decoded.result, kResultOk);
            EXPECT_EQ(decoded.output, c.plain);
        }
    }
}

// 256 bytes are 85 blocks of 3 plus 1 byte, and 51 blocks of 5 plus 1 byte, so the base64 and
// base32 texts also end in a padded group. The string holds a NUL as its first byte, which
// survives because its size is passed along instead of being measured.
TEST(BaseNTransformer, EncodesAllByteValues) {
    std::string all;
    for (int i = 0; i < 256; i++)
        all += char(i);
    for (const Alphabet& alphabet : kAlphabets) {
        SCOPED_TRACE(alphabet.name);
        const std::string text = throughWritingStream(alphabet.classId, 1, all);
        EXPECT_EQ(throughWritingStream(alphabet.classId, 0, text), all);
    }
    // The 24 bits of FB FF BF split into 111110 111111 111110 111111, that is 62, 63, 62, 63,
    // which are the two characters of the alphabet that are neither letters nor digits.
    EXPECT_EQ(throughWritingStream(ClassID::Base64Encoding, 1, "\xFB\xFF\xBF"), "+/+/");
    // The explicit length is needed because the literal starts with a NUL and would otherwise read
    // as empty.
    EXPECT_EQ(throughWritingStream(ClassID::Base16Encoding, 1, std::string("\x00\xAB\xFF", 3)), "00ABFF");
}

TEST(BaseNTransformer, DecodingIsCaseInsensitiveOnlyForBase16AndBase32) {
    EXPECT_EQ(throughWritingStream(ClassID::Base16Encoding, 0, "666f6F"), "foo");
    EXPECT_EQ(throughWritingStream(ClassID::Base32Encoding, 0, "mzxw6ytboi======"), "foobar");
    // z, M, 9 and V stand for 51, 12, 61 and 21, which join to CC CF 55. Were the case folded, the
    // text would read like "Zm9v" and give "foo".
    EXPECT_EQ(throughWritingStream(ClassID::Base64Encoding, 0, "zM9V"), "\xCC\xCF\x55");
}

// The skipped characters may stand anywhere, even inside a group or between two padding
// characters, and do not count towards the group's length. A text made up of nothing else decodes
// to nothing without an error.
TEST(BaseNTransformer, DecodingSkipsLineEndsTabsAndBlanks) {
    struct Case {
        UID classId;
        const char* text;
        const char* plain;
    } cases[] = {
        {ClassID::Base64Encoding, "Zm9v\r\nYmFy\r\n", "foobar"},
        {ClassID::Base64Encoding, " Zm 9v\tYm\nE= ", "fooba"},
        {ClassID::Base64Encoding, "Zm9vYg=\n=", "foob"},
        {ClassID::Base32Encoding, "MZXW6\nYTBOI\n======\n", "foobar"},
        {ClassID::Base16Encoding, "66 6F\t6F\r\n", "foo"},
        {ClassID::Base64Encoding, "\r\n \t", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(throughWritingStream(c.classId, 0, c.text), c.plain);
        Transformer decoder(c.classId, 0);
        // Pieces of three characters do not line up with groups of 2, 4 or 8, so the decoder has
        // to remember a half-read group between calls.
        RunResult run = drive(decoder.object, c.text, 3, 2);
        EXPECT_EQ(run.result, kResultOk);
        EXPECT_EQ(run.output, c.plain);
    }
}

// Groups completed before the bad spot are still delivered, while the broken group gives nothing,
// not even the bytes that could be worked out already. "Zg=A" thus yields an empty output although
// "Zg" alone settles the letter f. In base32 the five characters "MZXW6" do not fill a group of
// eight, so nothing comes out either.
TEST(BaseNTransformer, ForeignCharactersAndIncompleteGroupsAreErrors) {
    struct Case {
        UID classId;
        // A std::string, because one text has a NUL inside: its length of 7 counts four letters,
        // the NUL and two more letters.
        std::string text;
        const char* before;  // what comes out before the error
    } cases[] = {
        {ClassID::Base64Encoding, "Zm9v*YmFy", "foo"},
        {ClassID::Base64Encoding, "Zm9v-_", "foo"},  // base64url letters
        {ClassID::Base64Encoding, std::string("Zm9v\0Ym", 7), "foo"},
        {ClassID::Base64Encoding, "Zm9vY", "foo"},    // one character left over
        {ClassID::Base64Encoding, "Zm9vYmE", "foo"},  // unpadded final group
        {ClassID::Base64Encoding, "Zg=A", ""},        // letter after the padding
        {ClassID::Base64Encoding, "Zm9v\x80", "foo"},
        {ClassID::Base32Encoding, "MZXW6", ""},
        {ClassID::Base32Encoding, "MZXW6===1", "foo"},  // '1' is not in the alphabet
        {ClassID::Base16Encoding, "666", "f"},
        {ClassID::Base16Encoding, "6G", ""},
        {ClassID::Base16Encoding, "66\v6F", "f"},  // vertical tab is not skipped
    };
    for (const Case& c : cases) {
        const std::string& text = c.text;
        SCOPED_TRACE(text);
        Transformer decoder(c.classId, 0);
        // With one byte of room, "foo" takes three calls to leave the decoder. The error must wait
        // until those bytes are out, or the output would fall short of c.before.
        RunResult run = drive(decoder.object, text, 2, 1);
        EXPECT_EQ(run.result, kResultFailed);
        EXPECT_EQ(run.output, c.before);

        // A writing-mode stream reports it from write or from flush.
        MemoryStream target;
        IDataTransformer* transformer = CreateDataTransformer(c.classId, 0);
        IStream* stream = CreateTransformStream(&target, transformer, true);
        transformer->release();
        // This is a second reference to the same stream, which is why both flushable and stream
        // are released below.
        auto* flushable = queryInterfaceOf<ITransformStream>(stream);
        ASSERT_NE(flushable, nullptr);
        const int32 written = stream->write(text.data(), int32(text.size()));
        const tresult flushed = flushable->flush();
        // Where the error shows depends on the text. A foreign character can be noticed while
        // writing, but a group that is merely too short, as in "Zm9vY", is known to be wrong only
        // when flush announces the end. The test accepts either place.
        EXPECT_TRUE(written == -1 || flushed == kResultFailed) << written << " " << flushed;
        // The failure sticks: flushing again must not turn it into success.
        EXPECT_EQ(flushable->flush(), kResultFailed);
        flushable->release();
        stream->release();

        // A reading-mode stream answers -1.
        MemoryStream source;
        source.write(text.data(), int32(text.size()));
        // Writing left the position at the end, so without the seek the decoder would see an empty
        // source.
        source.seek(0, IStream::kSeekSet);
        transformer = CreateDataTransformer(c.classId, 0);
        stream = CreateTransformStream(&source, transformer, false);
        transformer->release();
        char buffer[64];
        // The buffer could hold the whole output, yet the answer is -1 and not the 3 bytes of
        // "foo" that precede some of the errors.
        EXPECT_EQ(stream->read(buffer, sizeof buffer), -1);
        stream->release();
    }
}

// Padding closes a group, not the text. "Zg==" gives "f", the decoder starts afresh and "Zm8="
// gives "fo", together "ffo". A group of nothing but padding counts as empty.
TEST(BaseNTransformer, PaddingOnlyGroupsAndPaddedGroupsInTheMiddle) {
    EXPECT_EQ(throughWritingStream(ClassID::Base64Encoding, 0, "===="), "");
    EXPECT_EQ(throughWritingStream(ClassID::Base64Encoding, 0, "Zg==Zm8="), "ffo");
}

TEST(BaseNTransformer, EncoderKeepsThePartialBlockUntilFinal) {
    Transformer encoder(ClassID::Base64Encoding, 1);
    uint8 out[16];
    TransformData data;
    data.input = reinterpret_cast<const uint8*>("fooba");
    data.inputSize = 5;
    data.output = out;
    data.outputSize = sizeof out;
    int32 consumed = 0, produced = 0;
    ASSERT_EQ(encoder->transform(data, consumed, produced), kResultOk);
    // Of five bytes only the one full block of three is taken. The other two stay with the caller,
    // who has to offer them again.
    EXPECT_EQ(consumed, 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size_t(produced)), "Zm9v");

    // transform reports progress through consumed alone, so the caller moves the input pointer and
    // size itself.
    data.input += consumed;
    data.inputSize -= consumed;
    consumed = produced = 0;
    ASSERT_EQ(encoder->transform(data, consumed, produced), kResultOk);
    EXPECT_EQ(consumed, 2);
    EXPECT_EQ(produced, 0);  // the last two bytes wait for more

    data.inputSize = 0;
    // Only final tells the encoder that no third byte will come. The held "ba" then turns into
    // "YmE=" although this call brings no input.
    data.final = true;
    consumed = produced = 0;
    ASSERT_EQ(encoder->transform(data, consumed, produced), kResultOk);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size_t(produced)), "YmE=");

    consumed = produced = 0;
    ASSERT_EQ(encoder->transform(data, consumed, produced), kResultOk);
    EXPECT_EQ(produced, 0);  // final on an empty block writes nothing
}

TEST(BaseNTransformer, EncoderNeverWritesBeyondTheRoomGiven) {
    Transformer encoder(ClassID::Base32Encoding, 1);
    // The array is one byte longer than the room announced below. The fourth 0xEE is a guard that
    // shows whether the encoder wrote past outputSize.
    uint8 out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    TransformData data;
    data.input = reinterpret_cast<const uint8*>("fooba");
    data.inputSize = 5;
    data.output = out;
    data.outputSize = 3;
    int32 consumed = 0, produced = 0;
    ASSERT_EQ(encoder->transform(data, consumed, produced), kResultOk);
    // Five bytes are a full base32 block and make eight characters. The block is consumed at once
    // although only three characters fit; the other five wait inside the encoder.
    EXPECT_EQ(consumed, 5);
    EXPECT_EQ(produced, 3);
    EXPECT_EQ(out[3], 0xEE);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "MZX");
    // Empty input with final draws out the waiting characters: "MZX" and "W6YTB" make up
    // "MZXW6YTB".
    EXPECT_EQ(drive(encoder.object, "").output, "W6YTB");
}

TEST(BaseNTransformer, AnswersItsInterfacesAndBufferSizes) {
    Transformer t(ClassID::Base64Encoding, 1);
    void* out = nullptr;
    EXPECT_EQ(t->queryInterface(IDataTransformer::iid, &out), kResultOk);
    EXPECT_EQ(out, t.object);
    // Gives back the reference that queryInterface added; the Transformer still holds its own.
    t->release();
    EXPECT_EQ(t->queryInterface(IZlibSettings::iid, &out), kNoInterface);
    // A refusal also clears the pointer, which still held the address from the successful query.
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(t->queryInterface(IUnknown::iid, &out), kResultOk);
    ASSERT_NE(out, nullptr);
    static_cast<IUnknown*>(out)->release();

    // The sizes go in as a proposal and come back as the transformer wants them. Base64 leaves
    // both as they are, while zlib raises the input size, as a later test shows.
    int32 in = 16384, outSize = 16384;
    EXPECT_EQ(t->getBufferSizes(in, outSize), kResultOk);
    EXPECT_EQ(in, 16384);
    EXPECT_EQ(outSize, 16384);
}

// Mode 1 encodes or compresses and 0 does the reverse. Other values are refused with nullptr for
// known classes too, so callers must test the pointer.
TEST(DataTransformerFactory, RefusesUnknownClassesAndModes) {
    EXPECT_EQ(CreateDataTransformer(kUnknownClass, 1), nullptr);
    EXPECT_EQ(CreateDataTransformer(ClassID::Base64Encoding, 2), nullptr);
    EXPECT_EQ(CreateDataTransformer(ClassID::ZlibCompression, -1), nullptr);
}

// zlib

std::string zlibRun(IDataTransformer* transformer, const std::string& input) {
    // Neither piece size divides the other, so input and output run out at different calls and the
    // transformer has to stop and resume at either end.
    RunResult run = drive(transformer, input, 1000, 700);
    EXPECT_EQ(run.result, kResultOk);
    return run.output;
}

// Gives the same text on each run: repetitive enough to compress well, but with numbers that keep
// changing. The last record is cut wherever the requested size falls.
std::string sampleText(size_t size) {
    std::string text;
    for (uint32 i = 0; text.size() < size; i++)
        text += "{\"path\":\"mixer/channel" + std::to_string(i % 37) +
                "/volume\",\"value\":" + std::to_string((i * 7919) % 1000) + "},";
    text.resize(size);
    return text;
}

// The header's second byte carries the level class in its top two bits: 0xDA holds 3, 0x5E holds 1
// and 0x01 holds 0. The rest makes the two header bytes a multiple of 31, for instance 0x78DA =
// 30938 = 31 * 998. Levels outside 0 to 1 are clamped, so 2 acts like 1 and -1 like 0.
TEST(ZlibTransformer, RoundTripsAtSeveralLevels) {
    const std::string plain = sampleText(100000);
    struct Case {
        float level;
        uint8 header2;  // second header byte
    } cases[] = {{1.f, 0xDA}, {0.5f, 0x5E}, {0.f, 0x01}, {2.f, 0xDA}, {-1.f, 0x01}, {0.1f, 0x01}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // Handled by hand instead of through Transformer, whose constructor would call begin
        // before the level is set.
        IDataTransformer* compressor = CreateDataTransformer(ClassID::ZlibCompression, 1);
        auto* level = static_cast<ICompressionLevel*>(nullptr);
        ASSERT_EQ(compressor->queryInterface(ICompressionLevel::iid, reinterpret_cast<void**>(&level)),
                  kResultOk);
        EXPECT_EQ(level->setCompressionLevel(c.level), kResultOk);
        level->release();
        ASSERT_EQ(compressor->begin(32768, 16384), kResultOk);
        const std::string packed = zlibRun(compressor, plain);
        compressor->end();
        compressor->release();
        // Two header bytes and four checksum bytes are the least a zlib stream can have. The
        // assertion also guards the indexing that follows.
        ASSERT_GE(packed.size(), 6u);
        EXPECT_EQ(uint8(packed[0]), 0x78);
        EXPECT_EQ(uint8(packed[1]), c.header2);
        // Header 0x01 also covers level 0, which stores the text without shrinking it, so no size
        // is demanded there.
        if (c.header2 != 0x01) {
            EXPECT_LT(packed.size(), plain.size() / 4);
        }

        Transformer decompressor(ClassID::ZlibCompression, 0);
        EXPECT_TRUE(zlibRun(decompressor.object, packed) == plain);
    }
}

TEST(ZlibTransformer, ResetStartsANewStreamWithAHeader) {
    Transformer compressor(ClassID::ZlibCompression, 1);
    const std::string first = zlibRun(compressor.object, "first message");
    // The first run ended with final, so the compressor needs a reset before it can take another
    // message. Equal output shows that nothing of the first message is left in its state.
    EXPECT_EQ(compressor->reset(), kResultOk);
    const std::string second = zlibRun(compressor.object, "first message");
    EXPECT_EQ(first, second);
    EXPECT_EQ(uint8(first[0]), 0x78);
    EXPECT_EQ(uint8(first[1]), 0xDA);
    // The run ends with the Adler-32 of the text.
    const std::string tail = first.substr(first.size() - 4);
    // The checksum is stored high byte first. Its low half, 0x052E = 1326, is 1 plus the sum of
    // the 13 character codes, 1325.
    EXPECT_EQ(tail, std::string("\x24\x59\x05\x2E", 4));

    Transformer decompressor(ClassID::ZlibCompression, 0);
    EXPECT_EQ(zlibRun(decompressor.object, first), "first message");
    EXPECT_EQ(decompressor->reset(), kResultOk);
    EXPECT_EQ(zlibRun(decompressor.object, second), "first message");
}

TEST(ZlibTransformer, CorruptDataIsReported) {
    Transformer compressor(ClassID::ZlibCompression, 1);
    std::string packed = zlibRun(compressor.object, sampleText(5000));
    // 0x7800 is 30720, which leaves 30 when divided by 31, so the header check fails. The second
    // case flips one bit in the last byte of the Adler-32, so the data unpacks and only the final
    // comparison can fail.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"bad header", std::string("\x78\x00", 2) + packed.substr(2)},
        {"bad checksum", packed.substr(0, packed.size() - 1) + char(packed.back() ^ 1)},
        {"garbage", std::string(100, '\x55')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transformer decompressor(ClassID::ZlibCompression, 0);
        // Broken zlib data answers kResultFalse, unlike the base decoders and the output limit,
        // which answer kResultFailed.
        EXPECT_EQ(drive(decompressor.object, c.bytes, 1000, 700).result, kResultFalse);
    }
}

TEST(ZlibTransformer, SettingsAndInterfaces) {
    Transformer compressor(ClassID::ZlibCompression, 1);
    Transformer decompressor(ClassID::ZlibCompression, 0);
    void* out = nullptr;
    for (IDataTransformer* t : {compressor.object, decompressor.object}) {
        ASSERT_EQ(t->queryInterface(IZlibSettings::iid, &out), kResultOk);
        auto* settings = static_cast<IZlibSettings*>(out);
        EXPECT_EQ(settings->getWindowBits(), 15);
        EXPECT_EQ(settings->setWindowBits(9), kResultOk);
        // The new value was accepted but the getter still gives the one in force. It waits for the
        // next begin, which the following test makes.
        EXPECT_EQ(settings->getWindowBits(), 15);
        settings->release();
        int32 in = 16384, outSize = 16384;
        t->getBufferSizes(in, outSize);
        // The proposed 16384 is raised to 32768 for input, while the output size stays. Both
        // directions do the same.
        EXPECT_EQ(in, 32768);
        EXPECT_EQ(outSize, 16384);
    }
    EXPECT_EQ(compressor->queryInterface(ICompressionLevel::iid, &out), kResultOk);
    static_cast<ICompressionLevel*>(out)->release();
    // Only the compressing side has a level to set, so the interface a caller can get depends on
    // the mode.
    EXPECT_EQ(decompressor->queryInterface(ICompressionLevel::iid, &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
}

TEST(ZlibTransformer, WindowBitsApplyAtTheNextBegin) {
    Transformer compressor(ClassID::ZlibCompression, 1);
    IZlibSettings* settings = nullptr;
    compressor->queryInterface(IZlibSettings::iid, reinterpret_cast<void**>(&settings));
    settings->setWindowBits(-15);  // raw deflate: no header
    // The constructor has already begun once. This second begin is what brings the raw format into
    // force.
    EXPECT_EQ(compressor->begin(0, 0), kResultOk);
    const std::string raw = zlibRun(compressor.object, "abc");
    EXPECT_NE(uint8(raw[0]), 0x78);
    // The setter does not judge the value. A bad one comes to light as kResultFalse from begin, so
    // that result has to be checked.
    settings->setWindowBits(99);
    EXPECT_EQ(compressor->begin(0, 0), kResultFalse);
    settings->release();
}

TEST(ZlibTransformer, OutputLimitStopsARunThatExpandsBeyondIt) {
    Transformer compressor(ClassID::ZlibCompression, 1);
    const std::string plain(300000, 'x');
    const std::string packed = zlibRun(compressor.object, plain);

    // 0 means no limit. A limit equal to the unpacked size still fits, so the boundary lies
    // between 300000 and 299999.
    struct Case {
        int64 limit;
        bool fits;
    } cases[] = {{0, true}, {300000, true}, {299999, false}, {1000, false}, {1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        Transformer decompressor(ClassID::ZlibCompression, 0);
        IZlibSettings* settings = nullptr;
        decompressor->queryInterface(IZlibSettings::iid, reinterpret_cast<void**>(&settings));
        // Set after the constructor's begin and still effective for this run, unlike the window
        // bits.
        settings->setOutputLimit(c.limit);
        settings->release();
        RunResult run = drive(decompressor.object, packed, 100, 4096);
        if (c.fits) {
            EXPECT_EQ(run.result, kResultOk);
            EXPECT_TRUE(run.output == plain) << run.output.size();
        } else {
            EXPECT_EQ(run.result, kResultFailed);
            // Part of the output may have been delivered before the failure, but not a byte beyond
            // the limit.
            EXPECT_LE(int64(run.output.size()), c.limit);
            // The run stays failed until reset; then the limit holds for the next run.
            EXPECT_EQ(drive(decompressor.object, "").result, kResultFailed);
            // reset lifts the failure but keeps the limit, so the same data fails once more.
            decompressor->reset();
            EXPECT_EQ(drive(decompressor.object, packed, 100, 4096).result, kResultFailed);
        }
    }
}

// CRC-32

TEST(Crc32, KnownValues) {
    struct Case {
        const char* text;
        uint32 crc;
    } cases[] = {
        {"", 0},
        {"a", 0xE8B7BE43},
        {"123456789", 0xCBF43926},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Crc32(c.text, uint32(std::strlen(c.text)), 0), c.crc);
    }
    const uint8 zeros[32] = {};
    // A checksum register that started at 0 would stay 0 over zero bytes. The nonzero value shows
    // that the bytes count even though the previous value passed in is 0.
    EXPECT_EQ(Crc32(zeros, sizeof zeros, 0), 0x190A55ADu);
}

TEST(Crc32, ContinuesFromAPreviousValue) {
    const char* text = "123456789";
    uint32 crc = 0;
    // Cuts the nine characters into pieces of 2, 2, 2, 2 and 1 and passes each result on as the
    // start of the next. The sum must equal the one taken in a single call.
    for (int i = 0; i < 9; i += 2)
        crc = Crc32(text + i, uint32(std::min(2, 9 - i)), crc);
    EXPECT_EQ(crc, 0xCBF43926u);
    // With length 0 the previous value comes back unchanged and the pointer may be null.
    EXPECT_EQ(Crc32(nullptr, 0, 0xCBF43926u), 0xCBF43926u);
    EXPECT_EQ(Crc32(text, 0, 0x1234u), 0x1234u);
}

}  // namespace
