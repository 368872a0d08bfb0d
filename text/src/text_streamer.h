// The text streamer object and its character converters (internal).
#pragma once

#include "quorix/textstreamer.h"

namespace Quorix {

// Turns bytes of one text encoding into code points and back.
class CharacterConverter {
public:
    virtual ~CharacterConverter() = default;
    // Bytes used, 0 when the bytes end inside a character, -1 when they are invalid.
    virtual int32 decode(int32& codePoint, const uint8* bytes, int32 length) = 0;
    // Bytes of an invalid or cut-off sequence at the start of bytes to skip as one
    // character (at least 1).
    virtual int32 invalidLength(const uint8* bytes, int32 length);
    // Bytes written, 0 when room is too small, -1 when the code point cannot be encoded.
    virtual int32 encode(uint32 codePoint, uint8* out, int32 room) = 0;
};

// The converter for encoding ('ASCI' for ids without a converter of their own); null
// when memory is short.
CharacterConverter* createCharacterConverter(uint32 encoding);

class TextStreamer final : public Unknown, public ITextStreamer {
public:
    static constexpr int32 kPendingSize = 512;
    static constexpr int32 kReadBufferSize = 16384;

    TextStreamer(IStream* stream, uint32 encoding, int32 lineFormat, int32 flags);
    ~TextStreamer() override;

    QUORIX_UNKNOWN_FORWARD(Unknown)

    uint32 getEncoding() override { return encoding; }
    int32 getLineFormat() override { return lineFormat; }
    bool isEndOfStream() override { return endOfStream; }
    bool readChar(uchar& c) override;
    bool readLine(String& line) override;
    bool writeChar(uchar c) override;
    bool writeString(const String& text, bool newline) override;
    bool writeNewline() override;

    // Writes the pending characters to the stream now (a waiting high surrogate as U+FFFD).
    // False when the stream refused any output of this streamer.
    bool flush();
    // Writes the pending characters, then size bytes unchanged to the stream (behind the
    // byte-order mark when nothing was written yet). False when any output was refused.
    bool writeRaw(const void* bytes, int32 size);
    bool hasWriteFailed() const { return writeFailed; }
    IStream* getStream() const { return stream.get(); }

private:
    uint32 encoding;
    int32 lineFormat;
    bool writeByteOrderMark;
    bool lineWriteThrough;
    AutoPtr<IStream> stream;

    // Reading.
    CharacterConverter* decoder = nullptr;
    uint8* input = nullptr;  // kReadBufferSize bytes
    int32 inputStart = 0;
    int32 inputEnd = 0;
    bool sourceExhausted = false;
    bool readingStarted = false;
    uchar lookahead = 0;
    uchar lowSurrogate = 0;  // second half of a pair, handed out after lookahead
    bool endOfStream = false;

    // Writing.
    CharacterConverter* encoder = nullptr;
    int32 pending[kPendingSize];
    int32 pendingCount = 0;
    uchar highSurrogate = 0;  // written by writeChar, waiting for its low surrogate
    bool writeFailed = false;

    bool startReading();
    bool fillInput();
    bool nextCodePoint(int32& codePoint);
    bool nextUnit(uchar& unit);
    // Moves the next unit into lookahead; at the end of the input sets endOfStream.
    void advance();

    bool startWriting();
    bool putUnit(uchar unit, bool& unpaired);
    bool settleHighSurrogate();
    bool writeCodePoint(int32 codePoint);
    bool writePending();
    bool writeBytes(const uint8* bytes, int32 size);
};

}  // namespace Quorix
