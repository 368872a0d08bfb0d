// Text streamer reading in the encoding that the first byte chooses (the rest is the text):
// any bytes are read without harm, in large pieces and in small ones alike; lines are the
// characters split at their line ends; characters that were read are written in the same
// encoding and read back unchanged (in the code pages that cannot hold every character, from
// the second round on).
#include "fuzz_support.h"

#include "quorix/textstreamer.h"

using namespace Quorix;
using namespace Quorix::Fuzz;

namespace {

constexpr uint32 kEncodings[] = {Encoding::kUTF8,
                                 Encoding::kUTF16LE,
                                 Encoding::kUTF16BE,
                                 Encoding::kASCII,
                                 Encoding::kLatin1,
                                 Encoding::kANSI,
                                 Encoding::kCP437,
                                 Encoding::kMacRoman,
                                 Encoding::kShiftJIS,
                                 Encoding::kSystem,
                                 0,
                                 fourCC("none")};

ITextStreamer* makeStreamer(IStream* stream, uint32 encoding, int32 flags = 0) {
    ITextStreamer* streamer = CreateTextStreamer(stream, encoding, LineFormat::kLF, flags);
    FUZZ_CHECK(streamer != nullptr, "no streamer");
    return streamer;
}

// Every character of bytes, and the encoding that reading settled on.
std::u16string readChars(const std::string& bytes, uint32 encoding, int32 readChunk, uint32& used) {
    TestStream stream(bytes);
    stream.readChunk = readChunk;
    ITextStreamer* streamer = makeStreamer(&stream, encoding);
    std::u16string chars;
    uchar c = 0;
    while (streamer->readChar(c)) {
        chars += char16_t(c);
        FUZZ_CHECK(chars.size() <= bytes.size(), "more characters than bytes");
    }
    FUZZ_CHECK(streamer->isEndOfStream() || bytes.empty(), "reading stopped before the end");
    used = streamer->getEncoding();
    streamer->release();
    return chars;
}

void checkLines(const std::string& bytes, uint32 encoding, const std::u16string& chars) {
    // The lines as the characters give them: CR LF, CR and LF end a line; U+0000 is left out.
    std::vector<std::pair<std::u16string, int32>> expected;  // text and line format (0: none)
    std::u16string line;
    for (size_t i = 0; i < chars.size(); i++) {
        const char16_t c = chars[i];
        if (c == u'\r' || c == u'\n') {
            int32 format = c == u'\n' ? LineFormat::kLF : LineFormat::kCR;
            if (c == u'\r' && i + 1 < chars.size() && chars[i + 1] == u'\n') {
                format = LineFormat::kCRLF;
                i++;
            }
            expected.emplace_back(line, format);
            line.clear();
        } else if (c != 0) {
            line += c;
        }
    }
    if (!chars.empty() && chars.back() != u'\r' && chars.back() != u'\n')
        expected.emplace_back(line, 0);

    TestStream stream(bytes);
    ITextStreamer* streamer = makeStreamer(&stream, encoding);
    String text;
    size_t index = 0;
    while (streamer->readLine(text)) {
        FUZZ_CHECK(index < expected.size(), "more lines than line ends");
        FUZZ_CHECK(unitsOf(text) == expected[index].first,
                   "line " + std::to_string(index) + ": " + escaped(toUTF8(text)));
        if (expected[index].second != 0)
            FUZZ_CHECK(streamer->getLineFormat() == expected[index].second,
                       "line format " + std::to_string(streamer->getLineFormat()) + " after line " +
                           std::to_string(index));
        index++;
    }
    FUZZ_CHECK(index == expected.size(),
               std::to_string(index) + " lines, expected " + std::to_string(expected.size()));
    streamer->release();
}

// The characters written in the encoding (with its byte-order mark where it has one).
std::string writeChars(const std::u16string& chars, uint32 encoding, int32 flags) {
    TestStream stream;
    ITextStreamer* streamer = makeStreamer(&stream, encoding, flags);
    for (char16_t c : chars)
        FUZZ_CHECK(streamer->writeChar(c), "writeChar failed");
    streamer->release();
    return stream.content();
}

bool startsWithMark(const std::string& bytes) {
    return bytes.rfind("\xFE\xFF", 0) == 0 || bytes.rfind("\xFF\xFE", 0) == 0 ||
           bytes.rfind("\xEF\xBB\xBF", 0) == 0;
}

// Characters read in one encoding, written in it and read again.
std::u16string rewritten(const std::u16string& chars, uint32 encoding, int32 flags, bool& comparable) {
    const std::string bytes = writeChars(chars, encoding, flags);
    const bool unicode =
        encoding == Encoding::kUTF8 || encoding == Encoding::kUTF16LE || encoding == Encoding::kUTF16BE;
    // A code page text that starts like a byte-order mark reads as another encoding.
    comparable = unicode || !startsWithMark(bytes);
    uint32 used = 0;
    return readChars(bytes, encoding, 1 << 30, used);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint32 encoding = kEncodings[data[0] % std::size(kEncodings)];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const int32 flags = data[0] & 0x80 ? TextStreamerFlags::kLineWriteThrough : 0;

    uint32 used = 0;
    const std::u16string chars = readChars(bytes, encoding, 1 << 30, used);
    uint32 usedInPieces = 0;
    FUZZ_CHECK(readChars(bytes, encoding, int32(1 + size % 5), usedInPieces) == chars && usedInPieces == used,
               "reading in pieces differs");
    checkLines(bytes, encoding, chars);

    bool comparable = false;
    const std::u16string once = rewritten(chars, used, flags, comparable);
    if (!comparable)
        return 0;
    const bool lossless = used == Encoding::kUTF8 || used == Encoding::kUTF16LE ||
                          used == Encoding::kUTF16BE || used == Encoding::kLatin1;
    if (lossless) {
        FUZZ_CHECK(once == chars, "characters written and read back differ");
    } else {
        const std::u16string twice = rewritten(once, used, flags, comparable);
        FUZZ_CHECK(!comparable || twice == once,
                   "characters written and read back differ in the second round");
    }
    return 0;
}
