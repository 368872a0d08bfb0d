// The element operations shared by the XML, HTML and DocBook writers, and the XML writer
// (internal).
//
// A writer with element operations derives from ElementWriterImpl<I>, where I is its own
// interface and extends IElementWriter.
#pragma once

#include "markup_writer.h"
#include "quorix/xml.h"

namespace Quorix {

// The name of an encoding in an XML declaration ("US-ASCII", "ISO-8859-1", "UTF-8",
// "UTF-16"); null for an encoding without one.
const char* getXmlEncodingName(uint32 encoding);

// Whether name is an XML name (XML 1.0, fifth edition; surrogate pairs as one character).
bool isXmlName(const String& name);

// The element operations on a writer's document state. Names that are not XML names, and
// attribute lists with such a key or with a key twice, answer kInvalidArgument before
// anything is written.
namespace ElementOutput {
tresult writeDocType(TextWriterState& writer, const String& name, const String& publicId,
                     const String& systemId, const String& internalSubset);
tresult startElement(TextWriterState& writer, const MarkupEscaper& escaper, const String& name,
                     IStringDictionary* attributes);
tresult endElement(TextWriterState& writer, const String& name);
tresult writeElement(TextWriterState& writer, const MarkupEscaper& escaper, const String& name,
                     IStringDictionary* attributes, const String& text);
tresult writeTextLine(TextWriterState& writer, const MarkupEscaper& escaper, const String& text);
tresult writeComment(TextWriterState& writer, const MarkupEscaper& escaper, const String& text);
}  // namespace ElementOutput

template <class Interface>
class ElementWriterImpl : public MarkupWriterImpl<Interface> {
public:
    explicit ElementWriterImpl(const MarkupEscaper& escaper) : MarkupWriterImpl<Interface>(escaper) {}

    // An interface may add overloads of its own (the DocBook writer's).
    using Interface::endElement;
    using Interface::startElement;

    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IElementWriter)
        return MarkupWriterImpl<Interface>::queryInterface(iid, object);
    }

    tresult writeDocType(const String& name, const String& publicId, const String& systemId,
                         const String& internalSubset) override {
        return ElementOutput::writeDocType(state(), name, publicId, systemId, internalSubset);
    }
    void setIndentation(bool enabled) override { this->indentationOff = !enabled; }
    tresult startElement(const String& name, IStringDictionary* attributes) override {
        return ElementOutput::startElement(state(), this->escaper, name, attributes);
    }
    tresult endElement(const String& name) override { return ElementOutput::endElement(state(), name); }
    tresult writeElement(const String& name, IStringDictionary* attributes, const String& text) override {
        return ElementOutput::writeElement(state(), this->escaper, name, attributes, text);
    }
    tresult writeElement(const String& name, const String& text) override {
        return ElementOutput::writeElement(state(), this->escaper, name, nullptr, text);
    }
    tresult writeTextLine(const String& text) override {
        return ElementOutput::writeTextLine(state(), this->escaper, text);
    }
    tresult writeComment(const String& text) override {
        return ElementOutput::writeComment(state(), this->escaper, text);
    }
    int32 getDepth() override { return this->depth; }

protected:
    TextWriterState& state() { return *this; }
};

// The operations of IXmlWriter on a writer's document state.
namespace XmlOutput {
// Encoding 0 means 'U16L'; an encoding without a name in a declaration answers
// kInvalidArgument before anything is written.
tresult beginDocument(TextWriterState& writer, IStream* target, uint32 encoding);
tresult writeCDATA(TextWriterState& writer, IStream* content, uint32 encoding);
}  // namespace XmlOutput

// A writer with the XML declaration and CDATA sections; Interface extends IXmlWriter.
template <class Interface>
class XmlWriterImpl : public ElementWriterImpl<Interface> {
public:
    explicit XmlWriterImpl(const MarkupEscaper& escaper) : ElementWriterImpl<Interface>(escaper) {}

    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IXmlWriter)
        return ElementWriterImpl<Interface>::queryInterface(iid, object);
    }

    tresult beginDocument(IStream* target, uint32 encoding) override {
        return XmlOutput::beginDocument(this->state(), target, encoding);
    }
    tresult writeCDATA(IStream* content, uint32 encoding) override {
        return XmlOutput::writeCDATA(this->state(), content, encoding);
    }
};

// A new XML writer for CreateTextWriter (ClassID::XmlWriter); null when memory is short.
ITextWriter* createXmlTextWriter();

}  // namespace Quorix
