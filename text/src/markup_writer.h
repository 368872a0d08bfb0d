// The markup writer base and the markup escapers (internal).
#pragma once

#include "text_writer.h"

namespace Quorix {

// Escaping rules of a markup language; out always receives the whole result.
class MarkupEscaper {
public:
    virtual ~MarkupEscaper() = default;
    virtual void encode(String& out, const String& text) const = 0;
    virtual void encodeAscii(MutableCString& out, const String& text) const = 0;
    virtual void decode(String& out, const String& text) const = 0;
};

// The escaper of the XML, HTML and DocBook writers.
//   encode: " & ' < > become the references quot amp apos lt gt; tab, line feed and
//     carriage return #9 #10 #13; U+00A0 U+00A9 U+00AE U+20AC U+2122 U+2764 nbsp copy reg
//     euro trade heart; U+0000 and the other units below U+0020 are dropped.
//   encodeAscii: the same, and everything above U+007E as a numeric reference "&#n;" (a
//     surrogate pair as one reference to its code point, a lone surrogate as U+FFFD).
//   decode: "&name;" of the first and third table, and decimal "&#n;" for n from 1 to
//     U+10FFFF other than surrogates; anything else stays as it is.
class XmlEscaper final : public MarkupEscaper {
public:
    void encode(String& out, const String& text) const override;
    void encodeAscii(MutableCString& out, const String& text) const override;
    void decode(String& out, const String& text) const override;

    // The shared instance (the escaper has no state).
    static const XmlEscaper& instance();
};

// The IMarkupWriter part of a markup writer; Interface extends IMarkupWriter.
template <class Interface>
class MarkupWriterImpl : public TextWriterImpl<Interface> {
public:
    explicit MarkupWriterImpl(const MarkupEscaper& escaper) : escaper(escaper) {}

    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IMarkupWriter)
        return TextWriterImpl<Interface>::queryInterface(iid, object);
    }

    // The escaped text behind the indentation, with a line end.
    tresult writeLine(const String& text) override { return writeEscapedLine(*this, escaper, text); }
    tresult writeText(const String& text, bool newline) override {
        return this->writeToDocument(text, newline);
    }
    tresult encodeAscii(MutableCString& out, const String& text) override {
        escaper.encodeAscii(out, text);
        return kResultOk;
    }
    tresult encode(String& out, const String& text) override {
        escaper.encode(out, text);
        return kResultOk;
    }
    tresult decode(String& out, const String& text) override {
        escaper.decode(out, text);
        return kResultOk;
    }

protected:
    const MarkupEscaper& escaper;
};

// The indentation (when depth > 0) and the escaped text, with a line end.
tresult writeEscapedLine(TextWriterState& writer, const MarkupEscaper& escaper, const String& text);

}  // namespace Quorix
