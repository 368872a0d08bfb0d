// The text streamer: UTF-16 characters and lines over a byte stream.
#include "text_streamer.h"

#include "quorix/quorixtext.h"

#include <new>

namespace Quorix {

namespace {

// Decodes a byte stream into UTF-16 units and lines, and encodes units back into bytes. Reading
// runs from the buffer that fillInput tops up through nextCodePoint and nextUnit into a one-unit
// lookahead, which readChar and readLine consume. Writing runs from putUnit, which joins
// surrogates, into a queue of code points that writePending encodes and writeBytes hands to the
// stream. Both directions start at their first use and share encoding and lineFormat, so a
// byte-order mark or line ending met while reading also steers writing that starts later.
constexpr uchar kCR = 0x0D;
constexpr uchar kLF = 0x0A;
constexpr int32 kReplacement = 0xFFFD;

bool isHighSurrogateCode(uint32 unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogateCode(uint32 unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}
// For 0xD83D and 0xDE00: 0x3D * 0x400 + 0x200 + 0x10000 = 0x1F600.
int32 joinSurrogates(uint32 high, uint32 low) {
    return int32((high - 0xD800) * 0x400 + (low - 0xDC00) + 0x10000);
}

// The character after which a line is written through at once; -1 for none.
int32 lineTrigger(int32 lineFormat) {
    switch (lineFormat) {
        // CR LF triggers on its second character, so the CR alone does not force a write.
        case LineFormat::kCRLF:
        case LineFormat::kLF:
            return kLF;
        case LineFormat::kCR:
            return kCR;
        default:
            return -1;
    }
}

}  // namespace

TextStreamer::TextStreamer(IStream* stream, uint32 encoding, int32 lineFormat, int32 flags)
    : encoding(encoding),
      lineFormat(lineFormat),
      writeByteOrderMark((flags & TextStreamerFlags::kNoByteOrderMark) == 0),
      lineWriteThrough((flags & TextStreamerFlags::kLineWriteThrough) != 0),
      stream(share(stream)) {}

TextStreamer::~TextStreamer() {
    // An encoder exists only once writing has started, so a streamer used just for reading writes
    // nothing here. The flush must come before the deletes, as it encodes the queue.
    if (encoder)
        flush();
    delete decoder;
    delete encoder;
    delete[] input;
}

tresult TextStreamer::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ITextStreamer)
    return Unknown::queryInterface(iid, object);
}

// Reading

bool TextStreamer::startReading() {
    if (readingStarted)
        return decoder != nullptr;
    // Set before the steps that can fail: a failed start is not tried again, and later calls
    // answer by whether the decoder was made.
    readingStarted = true;
    if (!stream)
        return false;
    input = new (std::nothrow) uint8[kReadBufferSize];
    if (!input)
        return false;

    // Up to three bytes decide about a byte-order mark; the others are decoded first.
    int32 got = 0;
    // The stream may hand out fewer bytes than asked for, so this repeats until three are there or
    // a read gives none.
    while (got < 3) {
        int32 n = stream->read(input + got, 3 - got);
        if (n <= 0) {
            sourceExhausted = true;
            break;
        }
        got += n;
    }
    int32 mark = 0;
    if (got >= 2) {
        if (input[0] == 0xFE && input[1] == 0xFF) {
            encoding = Encoding::kUTF16BE;
            mark = 2;
        } else if (input[0] == 0xFF && input[1] == 0xFE) {
            encoding = Encoding::kUTF16LE;
            mark = 2;
        } else if (got == 3 && input[0] == 0xEF && input[1] == 0xBB && input[2] == 0xBF) {
            encoding = Encoding::kUTF8;
            mark = 3;
        }
    }
    // Without a mark the encoding given at construction holds; 0 means UTF-8.
    if (encoding == 0)
        encoding = Encoding::kUTF8;
    decoder = createCharacterConverter(encoding);
    if (!decoder)
        return false;
    // Bytes read behind the mark stay in the buffer as text: after FE FF 00, the 00 is the first
    // byte to decode.
    inputStart = mark;
    inputEnd = got;

    // Fills the lookahead, so that endOfStream is already right when readChar tests it, even for
    // an empty text.
    advance();
    return true;
}

bool TextStreamer::fillInput() {
    if (sourceExhausted)
        return false;
    int32 waiting = inputEnd - inputStart;
    // Moves the undecoded rest to the front to make room behind it. The ranges may overlap;
    // copying upwards works because no target lies behind its source.
    for (int32 i = 0; i < waiting; i++)
        input[i] = input[inputStart + i];
    inputStart = 0;
    inputEnd = waiting;
    int32 n = stream->read(input + inputEnd, kReadBufferSize - inputEnd);
    if (n <= 0) {
        sourceExhausted = true;
        return false;
    }
    // A count larger than the room is cut down, which keeps inputEnd within the buffer.
    inputEnd += n > kReadBufferSize - inputEnd ? kReadBufferSize - inputEnd : n;
    return true;
}

// The next code point of the input; U+FFFD stands for an invalid or cut-off sequence, an
// unpaired surrogate or a value above U+10FFFF, and decoding goes on behind it.
bool TextStreamer::nextCodePoint(int32& codePoint) {
    for (;;) {
        int32 available = inputEnd - inputStart;
        if (available > 0) {
            const uint8* bytes = input + inputStart;
            int32 used = decoder->decode(codePoint, bytes, available);
            if (used > 0) {
                inputStart += used;
                if (codePoint < 0 || (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF)
                    codePoint = kReplacement;
                return true;
            }
            // An answer of 0 asks for more bytes; once the source is exhausted, such a cut-off
            // sequence is replaced like an invalid one.
            if (used < 0 || sourceExhausted) {
                int32 skip = decoder->invalidLength(bytes, available);
                // An invalid sequence that may go on behind the bytes at hand is measured
                // once more of them are there: the text must not depend on how the stream
                // hands out its bytes.
                if (used < 0 && skip >= available && !sourceExhausted) {
                    fillInput();
                    continue;
                }
                // Skips at least one byte, so decoding moves on, and at most those at hand, so
                // inputStart does not pass inputEnd.
                inputStart += skip < 1 ? 1 : skip > available ? available : skip;
                codePoint = kReplacement;
                return true;
            }
        } else if (sourceExhausted) {
            return false;
        }
        fillInput();
    }
}

bool TextStreamer::nextUnit(uchar& unit) {
    // The second half of a pair from the previous call goes out first; 0 can mark "none" because
    // no low surrogate is 0.
    if (lowSurrogate) {
        unit = lowSurrogate;
        lowSurrogate = 0;
        return true;
    }
    int32 codePoint;
    if (!nextCodePoint(codePoint))
        return false;
    if (codePoint > 0xFFFF) {
        // 0x1F600 leaves 0xF600: its upper bits 0x3D give 0xD83D, its lower ten bits 0x200 give
        // 0xDE00.
        codePoint -= 0x10000;
        unit = uchar(0xD800 + (codePoint >> 10));
        lowSurrogate = uchar(0xDC00 + (codePoint & 0x3FF));
    } else {
        unit = uchar(codePoint);
    }
    return true;
}

void TextStreamer::advance() {
    uchar unit;
    if (nextUnit(unit))
        lookahead = unit;
    else
        endOfStream = true;
}

bool TextStreamer::readChar(uchar& c) {
    if (!startReading() || endOfStream)
        return false;
    // The unit is taken before advance replaces it, and the answer is true even if advance meets
    // the end, so the last unit is not lost.
    c = lookahead;
    advance();
    return true;
}

bool TextStreamer::readLine(String& line) {
    line.empty();
    uchar c;
    // False only when no unit is left: "a" LF gives one line, not a second empty one.
    if (!readChar(c))
        return false;
    uchar chunk[kPendingSize];
    int32 count = 0;
    for (;;) {
        if (c == kCR) {
            // The lookahead tells CR LF from a lone CR without consuming the first unit of the
            // next line.
            if (!endOfStream && lookahead == kLF) {
                readChar(c);
                lineFormat = LineFormat::kCRLF;
            } else {
                lineFormat = LineFormat::kCR;
            }
            break;
        }
        if (c == kLF) {
            lineFormat = LineFormat::kLF;
            break;
        }
        // A string ends at its first 0 unit: leave such units out rather than lose the rest.
        if (c != 0) {
            chunk[count++] = c;
            if (count == kPendingSize) {
                line.append(chunk, count);
                count = 0;
            }
        }
        // A last line without an ending is still returned, and lineFormat stays as it was.
        if (!readChar(c))
            break;
    }
    if (count > 0)
        line.append(chunk, count);
    return true;
}

// Writing

bool TextStreamer::startWriting() {
    if (!stream || writeFailed)
        return false;
    // The encoder doubles as the sign that writing has started, so the mark is written once.
    if (encoder)
        return true;
    encoder = createCharacterConverter(encoding);
    if (!encoder)
        return false;
    if (writeByteOrderMark) {
        static const uint8 kUtf8Mark[] = {0xEF, 0xBB, 0xBF};
        static const uint8 kUtf16BEMark[] = {0xFE, 0xFF};
        static const uint8 kUtf16LEMark[] = {0xFF, 0xFE};
        if (encoding == Encoding::kUTF8)
            writeBytes(kUtf8Mark, 3);
        else if (encoding == Encoding::kUTF16BE)
            writeBytes(kUtf16BEMark, 2);
        else if (encoding == Encoding::kUTF16LE)
            writeBytes(kUtf16LEMark, 2);
    }
    return !writeFailed;
}

// Repeats until the stream has taken all bytes, as it may accept only part per call. A failure
// sets writeFailed, which makes later writes answer false.
bool TextStreamer::writeBytes(const uint8* bytes, int32 size) {
    while (size > 0) {
        int32 n = stream->write(bytes, size);
        if (n <= 0) {
            writeFailed = true;
            return false;
        }
        if (n > size)
            n = size;
        bytes += n;
        size -= n;
    }
    return true;
}

bool TextStreamer::writePending() {
    uint8 bytes[kPendingSize * 4 + 16];
    int32 size = 0;
    bool ok = !writeFailed;
    for (int32 i = 0; i < pendingCount && ok; i++) {
        // Empties the byte buffer while fewer than 16 bytes are free, so each character is encoded
        // with at least that much room.
        if (int32(sizeof bytes) - size < 16) {
            ok = writeBytes(bytes, size);
            size = 0;
        }
        int32 room = int32(sizeof bytes) - size;
        int32 n = encoder->encode(uint32(pending[i]), bytes + size, room);
        // A character the encoder refuses becomes U+FFFD; if that is refused too, nothing is
        // written for it.
        if (n < 0)
            n = encoder->encode(kReplacement, bytes + size, room);
        if (n > 0)
            size += n;
    }
    // The queue is emptied even after a failure, so writeCodePoint finds room for its next entry.
    pendingCount = 0;
    if (ok && size > 0)
        ok = writeBytes(bytes, size);
    return ok;
}

bool TextStreamer::writeCodePoint(int32 codePoint) {
    if (!startWriting())
        return false;
    pending[pendingCount++] = codePoint;
    if ((lineWriteThrough && codePoint == lineTrigger(lineFormat)) || pendingCount == kPendingSize)
        return writePending();
    return true;
}

bool TextStreamer::settleHighSurrogate() {
    if (!highSurrogate)
        return true;
    highSurrogate = 0;
    return writeCodePoint(kReplacement);
}

// Joins surrogate pairs; sets unpaired when a high surrogate had no low surrogate behind it.
bool TextStreamer::putUnit(uchar unit, bool& unpaired) {
    // The high surrogate is kept across calls, so a pair may arrive in two writeChar calls.
    // Without a low one behind it, it becomes U+FFFD and the current unit is then handled by
    // itself: 0xD83D, 0x41 gives U+FFFD, "A".
    if (highSurrogate) {
        uchar high = highSurrogate;
        highSurrogate = 0;
        if (isLowSurrogateCode(unit))
            return writeCodePoint(joinSurrogates(high, unit));
        unpaired = true;
        if (!writeCodePoint(kReplacement))
            return false;
    }
    if (isHighSurrogateCode(unit)) {
        // Starting here reports a missing stream or earlier failure at once, though nothing is
        // queued yet.
        if (!startWriting())
            return false;
        highSurrogate = unit;
        return true;
    }
    return writeCodePoint(unit);
}

bool TextStreamer::writeChar(uchar c) {
    bool unpaired = false;
    return putUnit(c, unpaired);
}

bool TextStreamer::writeString(const String& text, bool newline) {
    const uchar* chars = text.text();
    int32 length = text.length();
    bool answer = true;
    for (int32 i = 0; i < length; i++) {
        bool unpaired = false;
        if (!putUnit(chars[i], unpaired))
            return false;
        // An unpaired surrogate makes the answer false but the rest is still written, so false
        // does not always mean that the stream failed.
        if (unpaired)
            answer = false;
    }
    // A high surrogate at the end of the text does not wait for the next call.
    if (highSurrogate) {
        if (!settleHighSurrogate())
            return false;
        answer = false;
    }
    if (newline && !writeNewline())
        return false;
    return answer;
}

bool TextStreamer::writeNewline() {
    if (!settleHighSurrogate())
        return false;
    switch (lineFormat) {
        case LineFormat::kCRLF:
            return writeCodePoint(kCR) && writeCodePoint(kLF);
        case LineFormat::kCR:
            return writeCodePoint(kCR);
        case LineFormat::kLF:
            return writeCodePoint(kLF);
        default:
            return !writeFailed;
    }
}

bool TextStreamer::flush() {
    if (!encoder)
        return !writeFailed;
    // Must precede the test of pendingCount, since the replacement joins the queue.
    settleHighSurrogate();
    if (pendingCount > 0)
        writePending();
    return !writeFailed;
}

bool TextStreamer::writeRaw(const void* bytes, int32 size) {
    // The order puts the byte-order mark first, then the queued text, then the raw bytes.
    if (!startWriting() || !flush())
        return false;
    return size <= 0 || writeBytes(static_cast<const uint8*>(bytes), size);
}

}  // namespace Quorix

using namespace Quorix;

ITextStreamer* CreateTextStreamer(IStream* stream, uint32 encoding, int lineFormat, int flags) {
    auto* streamer = new (std::nothrow) TextStreamer(stream, encoding, lineFormat, flags);
    return streamer ? static_cast<ITextStreamer*>(streamer) : nullptr;
}
