// Document writers: the plain text writer and the interfaces shared by the markup writers.
#pragma once

#include "quorix/istream.h"
#include "quorix/strings.h"

namespace Quorix {

// Class ids of CreateTextWriter; each is also the interface id of that writer's own interface.
namespace ClassID {
constexpr UID PlainTextWriter{0xD7E06D6B, 0x9C01, 0x426B, 0xB8, 0x7D, 0x28, 0x75, 0xB4, 0xFD, 0xCC, 0xC1};
constexpr UID XmlWriter{0x233F3A82, 0x6682, 0x4D4F, 0xA8, 0xEF, 0x3B, 0x33, 0x38, 0x94, 0x13, 0x84};
constexpr UID HtmlWriter{0x42DD4092, 0xAC3B, 0x4FF5, 0x9C, 0x8B, 0x20, 0x5C, 0x6E, 0xBC, 0xF4, 0x18};
constexpr UID RtfWriter{0x202944D4, 0xE3AF, 0x4172, 0xAC, 0x22, 0x9F, 0x5E, 0xD9, 0x57, 0x9C, 0xB0};
constexpr UID DocBookWriter{0xEE838AEA, 0x062B, 0x4FF4, 0x89, 0xC6, 0xAB, 0xC5, 0x08, 0x32, 0xA2, 0x5B};
}  // namespace ClassID

// Writes documents line by line into a byte stream through a text streamer. A writer
// alternates between no document and an open document and may write several documents
// one after another. Results: 0 success; 1 (kResultFalse) when the stream refused output,
// and from then on for every write of that document (the error is sticky);
// kUnexpected when a document is needed but none is open, or one is already open.
struct ITextWriter : IUnknown {
    QUORIX_DECLARE_IID(0xD7E06D6B, 0x9C01, 0x426B, 0xB8, 0x7D, 0x28, 0x75, 0xB4, 0xFD, 0xCC, 0xC1)

    // One of Quorix::LineFormat (CR LF when the writer is made); used by the next document.
    virtual void setLineFormat(int32 lineFormat) = 0;
    // Opens a document over stream in encoding (a byte-order mark follows for 'UTF8', 'U16L'
    // and 'U16B'; encoding 0 writes one byte per character, "?" above U+007F).
    virtual tresult beginDocument(IStream* stream, uint32 encoding) = 0;
    // Writes everything pending and closes the document: 0, or 1 when output was refused.
    virtual tresult endDocument() = 0;
    // The text and a line end (markup writers escape and indent the text first).
    virtual tresult writeLine(const String& text) = 0;

protected:
    ~ITextWriter() = default;
};

// The writer operations shared by the XML, HTML, RTF and DocBook writers.
struct IMarkupWriter : ITextWriter {
    QUORIX_DECLARE_IID(0x9AE4E410, 0x2FF0, 0x4C31, 0xB5, 0x12, 0x65, 0x81, 0x3C, 0x7E, 0x52, 0xD4)

    // The text unchanged (no escaping, no indentation), with a line end when asked.
    virtual tresult writeText(const String& text, bool newline) = 0;
    // out receives the escaped form of text in 8-bit ASCII (characters outside ASCII as
    // numeric references).
    virtual tresult encodeAscii(MutableCString& out, const String& text) = 0;
    // out receives the escaped form of text.
    virtual tresult encode(String& out, const String& text) = 0;
    // out receives text with its references replaced by their characters.
    virtual tresult decode(String& out, const String& text) = 0;

protected:
    ~IMarkupWriter() = default;
};

}  // namespace Quorix

extern "C" {

// A new writer of the class classId (ClassID::PlainTextWriter, ...) with one reference for
// the caller; null for a class id that names no writer, or when memory is short.
QUORIX_TEXT_API Quorix::ITextWriter* CreateTextWriter(const Quorix::UID& classId);

}  // extern "C"
