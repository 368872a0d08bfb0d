// XML: the parser (expat behind an event interface) and the element and XML writers.
#pragma once

#include "quorix/dictionary.h"
#include "quorix/istream.h"
#include "quorix/textwriter.h"

namespace Quorix {

// Receives the events of the XML parser. A non-zero answer makes the parser abort: no
// further events, and parse answers 1.
struct IXmlContentHandler : IUnknown {
    // attributes: in document order, values with references resolved; valid only during
    // the call. Names in a namespace arrive as namespace URI, ":" and local name.
    virtual int32 startElement(const String& name, IStringDictionary* attributes) = 0;
    // The name that startElement received for this element.
    virtual int32 endElement(const String& name) = 0;
    // A run of text (not terminated); CDATA sections arrive as ordinary text.
    virtual int32 characterData(const uchar* text, int32 length) = 0;
    virtual int32 processingInstruction(const String& target, const String& data) = 0;
    // Only with namespace processing; the default namespace has an empty prefix.
    virtual int32 startNamespace(const String& prefix, const String& uri) = 0;
    virtual int32 endNamespace(const String& prefix) = 0;

protected:
    ~IXmlContentHandler() = default;
};

// Reads one XML document from a byte stream. Every document may use the entities tab, nl,
// cr, nbsp, copy, reg, euro, trade and heart without declaring them; external entities
// are never fetched.
struct IXmlParser : IUnknown {
    QUORIX_DECLARE_IID(0xE66FF5B1, 0x99C8, 0x49C2, 0x89, 0x14, 0x6E, 0x79, 0x1E, 0xA5, 0xAE, 0x3C)

    // No reference is taken: the handler must outlive parsing.
    virtual void setHandler(IXmlContentHandler* handler) = 0;
    // 0 when the whole document was read without error; 1 on a reading error or after
    // abort. A parser reads one document: a second parse fails with "parsing finished".
    virtual int32 parse(IStream* stream) = 0;
    // Stops delivering events; the running parse answers 1.
    virtual void abort() = 0;
    // The current line, counted from 1.
    virtual int32 getLineNumber() = 0;
    // Byte offset of the current event, -1 when there is none.
    virtual int64 getBytePosition() = 0;
    // "An XML reading error occurred in line <n>, column <n>: <text>" after a reading error.
    virtual const String& getErrorMessage() = 0;
    // A handler's own message; parse keeps it instead of composing one.
    virtual void setErrorMessage(const String& message) = 0;
    // With quiet set, parse composes no error message.
    virtual void setQuiet(bool quiet) = 0;

protected:
    ~IXmlParser() = default;
};

// Element operations shared by the XML, HTML and DocBook writers. Results: 0 success,
// 1 when output was refused (sticky for the rest of the document), kUnexpected without a
// document, kInvalidArgument for a name that is not an XML name.
struct IElementWriter : IMarkupWriter {
    QUORIX_DECLARE_IID(0xF3640AC2, 0x2323, 0x42A8, 0xA8, 0x34, 0xEB, 0xB0, 0x36, 0xFB, 0xBF, 0x38)

    // "<!DOCTYPE name PUBLIC "p"\n  "s" [\nsubset]>", parts left out when empty.
    virtual tresult writeDocType(const String& name, const String& publicId, const String& systemId,
                                 const String& internalSubset) = 0;
    // Indentation (one tab per open element) is on when the writer is made.
    virtual void setIndentation(bool enabled) = 0;
    // A start tag on a line of its own; attributes may be null.
    virtual tresult startElement(const String& name, IStringDictionary* attributes) = 0;
    virtual tresult endElement(const String& name) = 0;
    // A whole element with its escaped text on one line ("<name/>" for an empty text).
    virtual tresult writeElement(const String& name, IStringDictionary* attributes, const String& text) = 0;
    virtual tresult writeElement(const String& name, const String& text) = 0;
    // The escaped text, indented, on a line of its own.
    virtual tresult writeTextLine(const String& text) = 0;
    // "<!-- text -->"; a "--" in the text is written as "- -".
    virtual tresult writeComment(const String& text) = 0;
    // Elements opened with startElement and not yet closed.
    virtual int32 getDepth() = 0;

protected:
    ~IElementWriter() = default;
};

// The XML writer: the document starts with a byte-order mark ('UTF8', 'U16L' and 'U16B')
// and the XML declaration. Encodings: 'ASCI', 'Lat1', 'UTF8', 'U16L', 'U16B'; 0 is 'U16L'.
struct IXmlWriter : IElementWriter {
    QUORIX_DECLARE_IID(0x233F3A82, 0x6682, 0x4D4F, 0xA8, 0xEF, 0x3B, 0x33, 0x38, 0x94, 0x13, 0x84)

    // A CDATA section with the content stream's bytes. encoding 0: the content is read from
    // its start as UTF-16 units and converted; otherwise it must be the document's encoding
    // (else kInvalidArgument) and content must be an IMemoryStream (else kNotImplemented),
    // whose bytes are copied unchanged. A "]]>" in the content is split across two sections.
    virtual tresult writeCDATA(IStream* content, uint32 encoding) = 0;

protected:
    ~IXmlWriter() = default;
};

}  // namespace Quorix

extern "C" {

// A new parser with one reference for the caller, null when memory is short. With
// namespaces set, names in a namespace arrive as URI ":" local name and the namespace
// events are delivered.
QUORIX_TEXT_API Quorix::IXmlParser* CreateXmlParser(bool namespaces);
// A new XML writer with one reference for the caller, null when memory is short.
QUORIX_TEXT_API Quorix::IXmlWriter* CreateXmlWriter();

}  // extern "C"
