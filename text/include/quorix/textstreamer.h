// Text streamer: UTF-16 characters and lines over a byte stream in a chosen text encoding.
#pragma once

#include "quorix/istream.h"
#include "quorix/strings.h"

namespace Quorix {

// Flags of CreateTextStreamer.
namespace TextStreamerFlags {
constexpr int32 kNoByteOrderMark = 1;   // write no byte-order mark
constexpr int32 kLineWriteThrough = 2;  // every line end reaches the stream at once
}  // namespace TextStreamerFlags

// Reading decodes the stream's bytes; a byte-order mark at the start (UTF-8, UTF-16 LE/BE)
// decides the encoding, else the encoding given at creation ('UTF8' when that is 0).
// Invalid byte sequences, unpaired surrogates and code points above U+10FFFF are read as
// U+FFFD and reading goes on behind them. Characters above U+FFFF are handed out as their
// surrogate pair, high unit first.
//
// Writing collects up to 512 characters before it encodes them; characters that the
// encoding cannot hold become U+FFFD ('ASCI', 'Lat1' and the code pages write "?").
// Write errors are sticky: once the stream accepted fewer bytes than it was given, every
// further write answers false and nothing more is written.
struct ITextStreamer : IUnknown {
    QUORIX_DECLARE_IID(0x30B1BA60, 0x08AB, 0x47D8, 0xAB, 0x93, 0x88, 0x85, 0x3F, 0x35, 0x8F, 0x90)

    virtual uint32 getEncoding() = 0;
    // The line format of creation, or the style of the line end that readLine met last.
    virtual int32 getLineFormat() = 0;
    virtual bool isEndOfStream() = 0;
    virtual bool readChar(uchar& c) = 0;
    // The next line without its line end (CR LF, CR or LF); false when nothing is left.
    virtual bool readLine(String& line) = 0;
    // A high surrogate waits for the low surrogate of the next call.
    virtual bool writeChar(uchar c) = 0;
    // A surrogate that has no partner is written as U+FFFD; a high surrogate without its
    // low surrogate makes the answer false.
    virtual bool writeString(const String& text, bool newline) = 0;
    virtual bool writeNewline() = 0;

protected:
    ~ITextStreamer() = default;
};

}  // namespace Quorix

extern "C" {

// A new streamer over stream (retained; may be null, and reading and writing then fail),
// with one reference for the caller; null only when memory is short. encoding is a
// four-character id ('UTF8', 'U16L', 'U16B', 'ASCI', 'Lat1', the code pages 'ANSI',
// 'C437', 'MacR', 'SJIS', 'Syst'; any other id acts as 'ASCI'), or 0 to decide on reading.
// lineFormat is one of Quorix::LineFormat; flags are Quorix::TextStreamerFlags.
QUORIX_TEXT_API Quorix::ITextStreamer* CreateTextStreamer(Quorix::IStream* stream, Quorix::uint32 encoding,
                                                          int lineFormat, int flags);

}  // extern "C"
