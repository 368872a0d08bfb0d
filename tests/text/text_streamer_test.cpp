// The text streamer, through CreateTextStreamer: encodings and byte-order marks, lines,
// invalid input, surrogates and refused output.
#include "quorix/memorystream.h"
#include "quorix/quorixtext.h"
#include "quorix/autoptr.h"
#include "test_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

using namespace Quorix;
using Quorix::Test::TestStream;

namespace {

using Bytes = std::string;
using Units = std::u16string;

// Holds one reference of a streamer.
class Streamer : public AutoPtr<ITextStreamer> {
public:
    // CreateTextStreamer returns a reference that belongs to the caller. adopt() takes it over
    // without adding another, so reset() or the end of this object releases the streamer, and with
    // it whatever text it still has to write.
    Streamer(IStream* stream, uint32 encoding, int lineFormat = LineFormat::kCRLF, int flags = 0)
        : AutoPtr(adopt(CreateTextStreamer(stream, encoding, lineFormat, flags))) {}
};

Units readAll(ITextStreamer* streamer) {
    Units text;
    uchar c;
    while (streamer->readChar(c))
        text += c;
    return text;
}

String toString(const Units& units) {
    return String::fromUnits(units.data(), int32(units.size()));
}

// The length is passed along, so a zero unit inside the text would show up in a comparison. The
// branch is needed because an empty String answers null from text().
Units toUnits(const String& text) {
    return text.text() ? Units(text.text(), size_t(text.length())) : Units();
}

std::string hex(const Bytes& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The bytes are read as unsigned char: with a signed char, 0xE9 would be negative and the
    // shifted value would index in front of the table. As it is, 0xE9 gives digits[14] and
    // digits[9], "E9".
    for (unsigned char b : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string hexUnits(const Units& units) {
    std::string out;
    for (char16_t u : units) {
        // Eight bytes are enough: a separating space, four digits, since a UTF-16 unit is at most
        // FFFF, and the terminator.
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "%s%04X", out.empty() ? "" : " ", unsigned(u));
        out += buffer;
    }
    return out;
}

// Reading

struct StreamerReadCase {
    const char* name;
    Bytes bytes;
    uint32 encoding;  // at creation
    Units text;
    uint32 encodingAfter;  // getEncoding once reading started
};

// A byte-order mark wins over the encoding given at creation, and encoding 0 without a mark reads
// as UTF-8. Rows containing zero bytes give their size, because a plain literal would end at the
// first zero. Some literals are split so that a following letter is not taken into the hex escape.
const StreamerReadCase kReadCases[] = {
    {"UTF-8 with mark",
     Bytes("\xEF\xBB\xBF"
           "a\xC3\xA9",
           6),
     0, u"a\u00E9", Encoding::kUTF8},
    {"UTF-8 mark overrides",
     Bytes("\xEF\xBB\xBF"
           "a",
           4),
     Encoding::kLatin1, u"a", Encoding::kUTF8},
    {"UTF-8 without mark, encoding 0", "AB", 0, u"AB", Encoding::kUTF8},
    {"UTF-8 four bytes", "\xF0\x9F\x98\x80", Encoding::kUTF8, u"\U0001F600", Encoding::kUTF8},
    {"one byte", "A", 0, u"A", Encoding::kUTF8},
    {"empty", "", 0, u"", Encoding::kUTF8},
    {"UTF-16LE mark, made for UTF-8",
     Bytes("\xFF\xFE"
           "a\0\xE9\0",
           6),
     Encoding::kUTF8, u"a\u00E9", Encoding::kUTF16LE},
    {"UTF-16BE mark", Bytes("\xFE\xFF\0a\x20\xAC", 6), 0, u"a\u20AC", Encoding::kUTF16BE},
    {"UTF-16LE without mark", Bytes("a\0\x3D\xD8\x00\xDE", 6), Encoding::kUTF16LE, u"a\U0001F600",
     Encoding::kUTF16LE},
    {"UTF-16BE without mark", Bytes("\0a\xD8\x3D\xDE\x00", 6), Encoding::kUTF16BE, u"a\U0001F600",
     Encoding::kUTF16BE},
    {"Latin-1", "a\xE9\xFF", Encoding::kLatin1, u"a\u00E9\u00FF", Encoding::kLatin1},
    {"ASCII hands out bytes", "a\xE9", Encoding::kASCII, u"a\u00E9", Encoding::kASCII},
    {"unknown id acts as ASCII", "a\xE9", fourCC("XXXX"), u"a\u00E9", fourCC("XXXX")},
    {"windows-1252", "\x80\xE9", Encoding::kANSI, u"\u20AC\u00E9", Encoding::kANSI},
    {"system code page", "\x80", Encoding::kSystem, u"\u20AC", Encoding::kSystem},
    {"Shift JIS", "a\x82\xA0", Encoding::kShiftJIS, u"a\u3042", Encoding::kShiftJIS},
};

TEST(TextStreamerRead, EncodingsAndMarks) {
    for (const StreamerReadCase& test : kReadCases) {
        // The large chunk lets the stream deliver everything at once. With one byte per read,
        // marks, multi-byte characters and surrogate pairs are split between reads, so the
        // streamer has to keep the part it already has.
        for (int32 chunk : {1 << 30, 1}) {
            SCOPED_TRACE(std::string(test.name) + (chunk == 1 ? ", one byte per read" : ""));
            TestStream stream(test.bytes);
            stream.readChunk = chunk;
            Streamer streamer(&stream, test.encoding);
            EXPECT_EQ(hexUnits(readAll(streamer.get())), hexUnits(test.text));
            // Asked only after reading, because the mark that may change the encoding is found in
            // the stream's first bytes and not at creation.
            EXPECT_EQ(streamer->getEncoding(), test.encodingAfter);
            EXPECT_TRUE(streamer->isEndOfStream());
        }
    }
}

// Invalid input is read as U+FFFD and reading goes on behind it.
const StreamerReadCase kInvalidCases[] = {
    {"byte that never starts a character",
     "a\xFF"
     "b",
     Encoding::kUTF8, u"a\uFFFDb", 0},
    {"lead byte without continuation",
     "a\xC3"
     "Ab",
     Encoding::kUTF8, u"a\uFFFDAb", 0},
    {"cut-off three-byte sequence",
     "\xE2\x82"
     "A",
     Encoding::kUTF8, u"\uFFFDA", 0},
    {"overlong form",
     "\xE0\x80\x80"
     "A",
     Encoding::kUTF8, u"\uFFFDA", 0},
    {"encoded surrogate",
     "\xED\xA0\x80"
     "A",
     Encoding::kUTF8, u"\uFFFDA", 0},
    {"above U+10FFFF",
     "\xF4\x90\x80\x80"
     "A",
     Encoding::kUTF8, u"\uFFFDA", 0},
    {"five-byte form",
     "\xF8\x88\x80\x80\x80"
     "A",
     Encoding::kUTF8, u"\uFFFDA", 0},
    {"lead byte that never starts a character",
     "\xC0\x80"
     "A\xC1\xBF"
     "B",
     Encoding::kUTF8, u"\uFFFDA\uFFFDB", 0},
    {"stray continuation bytes", "\x80\x80", Encoding::kUTF8, u"\uFFFD\uFFFD", 0},
    {"cut off at the end", "A\xE2\x82", Encoding::kUTF8, u"A\uFFFD", 0},
    {"UTF-16 high surrogate before a letter",
     Bytes("\x3D\xD8"
           "A\0",
           4),
     Encoding::kUTF16LE, u"\uFFFDA", 0},
    {"UTF-16 lone low surrogate",
     Bytes("\x00\xDC"
           "A\0",
           4),
     Encoding::kUTF16LE, u"\uFFFDA", 0},
    {"UTF-16 high surrogate at the end", Bytes("A\0\x3D\xD8", 4), Encoding::kUTF16LE, u"A\uFFFD", 0},
    {"UTF-16 odd byte at the end", Bytes("\0A\0", 3), Encoding::kUTF16BE, u"A\uFFFD", 0},
};

// Only the text is compared here; the rows leave encodingAfter at 0 and it is not looked at. What
// counts is how far the streamer skips: a whole overlong form gives one U+FFFD, while a lead byte
// followed by "A" must not swallow the "A".
TEST(TextStreamerRead, InvalidSequencesBecomeReplacementCharacters) {
    for (const StreamerReadCase& test : kInvalidCases) {
        for (int32 chunk : {1 << 30, 1}) {
            SCOPED_TRACE(std::string(test.name) + (chunk == 1 ? ", one byte per read" : ""));
            TestStream stream(test.bytes);
            stream.readChunk = chunk;
            Streamer streamer(&stream, test.encoding);
            EXPECT_EQ(hexUnits(readAll(streamer.get())), hexUnits(test.text));
        }
    }
}

TEST(TextStreamerRead, TextBehindAnInvalidSequenceIsNotLost) {
    // Far more than one read buffer of text behind a broken byte at the start.
    Bytes tail(40000, 'x');
    TestStream stream("\xC0" + tail);
    Streamer streamer(&stream, Encoding::kUTF8);
    Units text = readAll(streamer.get());
    // One replacement character plus 40000 letters. Giving up at the bad byte, or dropping the
    // rest of a buffer, would make the text shorter than 40001 units.
    ASSERT_EQ(text.size(), tail.size() + 1);
    EXPECT_EQ(text[0], u'\uFFFD');
    EXPECT_EQ(text.find_first_not_of(u'x', 1), Units::npos);
}

TEST(TextStreamerRead, LinesAndTheirFormats) {
    TestStream stream("a\r\nb\rc\nd");
    // Created without a line format, so what getLineFormat() answers below comes from the line
    // ends that were read.
    Streamer streamer(&stream, Encoding::kUTF8, LineFormat::kNone);
    const struct {
        Units line;
        int32 format;
    } expected[] = {
        {u"a", LineFormat::kCRLF}, {u"b", LineFormat::kCR}, {u"c", LineFormat::kLF}, {u"d", LineFormat::kLF}};
    for (const auto& line : expected) {
        // The String has content beforehand, to show that readLine() replaces the text and does
        // not append to it.
        String text = String::fromASCII("stale");
        ASSERT_TRUE(streamer->readLine(text));
        EXPECT_EQ(toUnits(text), line.line);
        // The last line, "d", ends with the stream and has no line end of its own, so the format
        // stays at kLF from the line before. For "b" a lone CR counts as the end, and the "c" read
        // behind it must not get lost.
        EXPECT_EQ(streamer->getLineFormat(), line.format);
    }
    String text;
    EXPECT_FALSE(streamer->readLine(text));
    EXPECT_TRUE(text.isEmpty());
}

TEST(TextStreamerRead, EmptyLinesLongLinesAndZeroUnits) {
    Units longLine(1300, u'\u00E9');  // spans several chunks of collected units
    Bytes longBytes;
    for (size_t i = 0; i < longLine.size(); i++)
        longBytes += "\xC3\xA9";
    // CR LF followed by LF makes two empty lines, not three. The zero between "a" and "b" is left
    // out of the line, giving "ab". The CR at the very end closes "z" without opening another,
    // empty line.
    TestStream stream("\r\n\n" + longBytes + "\r" + Bytes("a\0b\n", 4) + "z\r");
    Streamer streamer(&stream, Encoding::kUTF8);
    const Units expected[] = {u"", u"", longLine, u"ab", u"z"};
    for (const Units& line : expected) {
        String text;
        ASSERT_TRUE(streamer->readLine(text));
        EXPECT_EQ(toUnits(text), line);
    }
    EXPECT_EQ(streamer->getLineFormat(), LineFormat::kCR);
    String text;
    EXPECT_FALSE(streamer->readLine(text));
}

TEST(TextStreamerRead, LineEndStyleCarriesOverToWriting) {
    TestStream stream("a\rb");
    // The streamer is created for LF, but the CR met while reading replaces that, so
    // writeNewline() writes "\r". The second readLine() takes the stream to its end, which is
    // where the new line end then lands.
    Streamer streamer(&stream, Encoding::kUTF8, LineFormat::kLF, TextStreamerFlags::kNoByteOrderMark);
    String line;
    ASSERT_TRUE(streamer->readLine(line));
    ASSERT_TRUE(streamer->readLine(line));
    EXPECT_TRUE(streamer->writeNewline());
    streamer.reset();
    EXPECT_EQ(stream.content(), "a\rb\r");
}

// Writing

struct WriteCase {
    const char* name;
    uint32 encoding;
    int flags;
    Bytes bytes;
};

// "x", U+00E9, U+20AC and U+1F600.
const WriteCase kWriteCases[] = {
    {"UTF-8", Encoding::kUTF8, 0,
     "\xEF\xBB\xBF"
     "x\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
    {"UTF-8 without mark", Encoding::kUTF8, TextStreamerFlags::kNoByteOrderMark,
     "x\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
    {"UTF-16LE", Encoding::kUTF16LE, 0,
     Bytes("\xFF\xFE"
           "x\0\xE9\0\xAC\x20\x3D\xD8\x00\xDE",
           12)},
    {"UTF-16LE without mark", Encoding::kUTF16LE, TextStreamerFlags::kNoByteOrderMark,
     Bytes("x\0\xE9\0\xAC\x20\x3D\xD8\x00\xDE", 10)},
    {"UTF-16BE", Encoding::kUTF16BE, 0, Bytes("\xFE\xFF\0x\0\xE9\x20\xAC\xD8\x3D\xDE\x00", 12)},
    {"UTF-16BE without mark", Encoding::kUTF16BE, TextStreamerFlags::kNoByteOrderMark,
     Bytes("\0x\0\xE9\x20\xAC\xD8\x3D\xDE\x00", 10)},
    {"ASCII", Encoding::kASCII, 0, "x???"},
    {"Latin-1", Encoding::kLatin1, 0, "x\xE9??"},
    {"encoding 0", 0, 0, "x???"},
    {"windows-1252", Encoding::kANSI, 0, "x\xE9\x80?"},
};

TEST(TextStreamerWrite, EncodingsAndMarks) {
    for (const WriteCase& test : kWriteCases) {
        SCOPED_TRACE(test.name);
        TestStream stream;
        Streamer streamer(&stream, test.encoding, LineFormat::kCRLF, test.flags);
        EXPECT_TRUE(streamer->writeChar(u'x'));
        EXPECT_TRUE(streamer->writeString(toString(u"\u00E9\u20AC\U0001F600"), false));
        // Releasing the streamer writes out what it has collected, so the content may be compared
        // only after this.
        streamer.reset();
        EXPECT_EQ(hex(stream.content()), hex(test.bytes));
    }
}

TEST(TextStreamerWrite, UnicodeRoundTrip) {
    const Units text = u"Gr\u00FC\u00DFe \u20AC \u65E5\u672C \U0001F600\U00010348 end";
    for (uint32 encoding : {Encoding::kUTF8, Encoding::kUTF16LE, Encoding::kUTF16BE}) {
        for (int flags : {0, TextStreamerFlags::kNoByteOrderMark}) {
            SCOPED_TRACE(testing::Message() << std::hex << encoding << " flags " << flags);
            TestStream stream;
            Streamer writer(&stream, encoding, LineFormat::kLF, flags);
            EXPECT_TRUE(writer->writeString(toString(text), true));
            // The writer has to be gone before the stream is rewound: its collected bytes are
            // written on release and would otherwise arrive after the seek, or not be there to
            // read.
            writer.reset();
            stream.seek(0, IStream::kSeekSet);
            // The encoding is given to the reader because half of the runs have no mark to tell
            // it. When there is one, it must not turn up as a character in the line.
            Streamer reader(&stream, encoding);
            String line;
            ASSERT_TRUE(reader->readLine(line));
            EXPECT_EQ(toUnits(line), text);
            EXPECT_EQ(reader->getEncoding(), encoding);
        }
    }
}

TEST(TextStreamerWrite, LineEnds) {
    const struct {
        int32 format;
        Bytes bytes;
    } cases[] = {{LineFormat::kNone, "ab"},
                 {LineFormat::kCRLF, "a\r\nb\r\n"},
                 {LineFormat::kCR, "a\rb\r"},
                 {LineFormat::kLF, "a\nb\n"}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.format);
        TestStream stream;
        Streamer streamer(&stream, Encoding::kUTF8, test.format, TextStreamerFlags::kNoByteOrderMark);
        EXPECT_TRUE(streamer->writeString(String::fromASCII("a"), true));
        EXPECT_TRUE(streamer->writeChar(u'b'));
        // With kNone a line end is a success that writes nothing, so both line ends vanish and
        // "ab" remains.
        EXPECT_TRUE(streamer->writeNewline());
        streamer.reset();
        EXPECT_EQ(stream.content(), test.bytes);
    }
}

TEST(TextStreamerWrite, UnpairedSurrogatesBecomeReplacementCharacters) {
    const struct {
        const char* name;
        Units text;
        bool answer;
        Bytes bytes;
    } cases[] = {
        {"pair", u"a\U0001F600", true, "a\xF0\x9F\x98\x80"},
        {"high surrogate before a letter", Units(u"a") + char16_t(0xD83D) + u"b", false,
         "a\xEF\xBF\xBD"
         "b"},
        {"high surrogate at the end", Units(u"ab") + char16_t(0xD83D), false, "ab\xEF\xBF\xBD"},
        {"lone low surrogate", Units(u"a") + char16_t(0xDE00) + u"b", true,
         "a\xEF\xBF\xBD"
         "b"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        TestStream stream;
        Streamer streamer(&stream, Encoding::kUTF8, LineFormat::kLF, TextStreamerFlags::kNoByteOrderMark);
        // A high surrogate without its partner makes the call answer false, a lone low one does
        // not; in both cases U+FFFD is written and the text around it is kept.
        EXPECT_EQ(streamer->writeString(toString(test.text), false), test.answer);
        streamer.reset();
        EXPECT_EQ(hex(stream.content()), hex(test.bytes));
    }
}

TEST(TextStreamerWrite, SurrogatePairAcrossWriteCharCalls) {
    // A high surrogate waits for the next unit, so a pair may be split over two calls. D800 before
    // "x" and DBFF at the end find no partner and become FFFD, the last one only when the streamer
    // is released. Unlike in writeString(), each call still answers true.
    TestStream stream;
    Streamer streamer(&stream, Encoding::kUTF16BE, LineFormat::kLF, TextStreamerFlags::kNoByteOrderMark);
    // Characters handed out by readChar one unit at a time can be written the same way.
    for (char16_t unit : Units(u"\U0001F600") + char16_t(0xD800) + u"x" + char16_t(0xDBFF))
        EXPECT_TRUE(streamer->writeChar(unit));
    streamer.reset();
    EXPECT_EQ(hex(stream.content()), hex(Bytes("\xD8\x3D\xDE\x00\xFF\xFD\0x\xFF\xFD", 10)));
}

TEST(TextStreamerWrite, WriteThroughAtLineEnds) {
    TestStream stream;
    Streamer streamer(&stream, Encoding::kUTF8, LineFormat::kLF,
                      TextStreamerFlags::kNoByteOrderMark | TextStreamerFlags::kLineWriteThrough);
    EXPECT_TRUE(streamer->writeString(String::fromASCII("one"), true));
    EXPECT_EQ(stream.content(), "one\n");
    // Without a line end the text stays in the streamer even with kLineWriteThrough, so the stream
    // does not change. A "\n" given to writeChar() counts as a line end and sends both out.
    EXPECT_TRUE(streamer->writeString(String::fromASCII("two"), false));
    EXPECT_EQ(stream.content(), "one\n");
    EXPECT_TRUE(streamer->writeChar(u'\n'));
    EXPECT_EQ(stream.content(), "one\ntwo\n");
    EXPECT_TRUE(streamer->writeString(String::fromASCII("tail"), false));
    streamer.reset();
    EXPECT_EQ(stream.content(), "one\ntwo\ntail");
}

TEST(TextStreamerWrite, CharactersAreCollectedBeforeTheyAreWritten) {
    TestStream stream;
    Streamer streamer(&stream, Encoding::kUTF8, LineFormat::kLF, TextStreamerFlags::kNoByteOrderMark);
    EXPECT_TRUE(streamer->writeString(String::fromASCII("line"), true));
    EXPECT_EQ(stream.content(), "");
    for (int i = 0; i < 600; i++)
        ASSERT_TRUE(streamer->writeChar(u'x'));
    // "line\n" and 600 letters are 605 bytes. The first 512 have gone out as a block, and the
    // other 93 wait until the release.
    EXPECT_EQ(stream.content().size(), 512u);
    streamer.reset();
    EXPECT_EQ(stream.content(), "line\n" + Bytes(600, 'x'));
}

TEST(TextStreamerWrite, StreamTakingFewBytesPerWriteGetsEverything) {
    TestStream stream;
    // The stream accepts only part of what it is offered. The streamer has to go on with the
    // remaining bytes until all 13 (mark, text and CR LF) are out.
    stream.writeChunk = 3;
    Streamer streamer(&stream, Encoding::kUTF8);
    EXPECT_TRUE(streamer->writeString(String::fromASCII("abcdefgh"), true));
    streamer.reset();
    EXPECT_EQ(stream.content(),
              "\xEF\xBB\xBF"
              "abcdefgh\r\n");
}

TEST(TextStreamerWrite, RefusedOutputFailsEveryLaterWrite) {
    TestStream stream;
    stream.room = 10;
    Streamer streamer(&stream, Encoding::kUTF8, LineFormat::kLF,
                      TextStreamerFlags::kNoByteOrderMark | TextStreamerFlags::kLineWriteThrough);
    // 17 bytes are due and the stream has room for 10. The line end forces the write at once, so
    // the refusal already shows in this call's answer.
    EXPECT_FALSE(streamer->writeString(String::fromASCII("0123456789abcdef"), true));
    EXPECT_EQ(stream.content(), "0123456789");
    stream.room = 1000;  // the stream would take bytes again, but the output already has a gap
    EXPECT_FALSE(streamer->writeChar(u'x'));
    EXPECT_FALSE(streamer->writeString(String::fromASCII("more"), true));
    EXPECT_FALSE(streamer->writeNewline());
    // The release must not write either: anything sent now would appear behind the gap.
    streamer.reset();
    EXPECT_EQ(stream.content(), "0123456789");
}

TEST(TextStreamerWrite, RefusedByteOrderMark) {
    TestStream stream;
    stream.room = 0;
    Streamer streamer(&stream, Encoding::kUTF8);
    // The mark goes in front of the first character, so its refusal already makes this call fail,
    // although a single character would otherwise just be collected. The newline after it fails as
    // well.
    EXPECT_FALSE(streamer->writeChar(u'x'));
    EXPECT_FALSE(streamer->writeNewline());
}

TEST(TextStreamer, WithoutStream) {
    Streamer streamer(nullptr, Encoding::kUTF8, LineFormat::kNone);
    // A null stream still gives a working object. Reading and writing answer false, so callers
    // need no check of their own before using it.
    ASSERT_NE(streamer.get(), nullptr);
    uchar c = 0;
    String line;
    EXPECT_FALSE(streamer->readChar(c));
    EXPECT_FALSE(streamer->readLine(line));
    EXPECT_FALSE(streamer->writeChar(u'x'));
    EXPECT_FALSE(streamer->writeString(String::fromASCII("x"), false));
    EXPECT_TRUE(streamer->writeNewline());  // line format 0 writes nothing
}

TEST(TextStreamer, Interfaces) {
    TestStream stream;
    Streamer streamer(&stream, Encoding::kUTF8);
    void* out = nullptr;
    ASSERT_EQ(streamer->queryInterface(ITextStreamer::iid, &out), kResultOk);
    EXPECT_EQ(out, streamer.get());
    // A successful queryInterface() adds a reference for the caller. It has to be given back, or
    // the streamer would outlive the reset() below and the stream's count would not drop to 1.
    static_cast<ITextStreamer*>(out)->release();
    ASSERT_EQ(streamer->queryInterface(IUnknown::iid, &out), kResultOk);
    static_cast<IUnknown*>(out)->release();
    // out is set to something other than null first, to show that a refused query clears it and
    // does not just leave it alone.
    out = &stream;
    EXPECT_EQ(streamer->queryInterface(IStream::iid, &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
    // The stream is held while the streamer lives.
    EXPECT_EQ(stream.getRetainCount(), 2u);
    streamer.reset();
    EXPECT_EQ(stream.getRetainCount(), 1u);
}

}  // namespace
