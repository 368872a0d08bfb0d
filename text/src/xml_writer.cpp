// The element operations of the markup writers and the XML writer.
#include "xml_writer.h"

#include "quorix/memorystream.h"
#include "quorix/quorixtext.h"

#include <cstring>
#include <new>

namespace Quorix {

namespace {

bool isNameStartChar(uint32 c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ':' || c == '_' ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(uint32 c) {
    return isNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Characters allowed in a public id.
bool isPublicIdChar(uchar c) {
    return c == 0x20 || c == 0x0D || c == 0x0A || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c >= '0' && c <= '9') || (c < 0x80 && std::strchr("-'()+,./:=?;!*#@$_%", char(c)) != nullptr);
}

bool contains(const String& text, uchar unit) {
    const uchar* chars = text.text();
    for (int32 i = 0, length = text.length(); i < length; i++)
        if (chars[i] == unit)
            return true;
    return false;
}

String xmlAscii(const char* text) {
    return String::fromASCII(text);
}

// Element names and attribute keys must be names; an attribute may stand only once.
tresult checkNames(const String& name, IStringDictionary* attributes) {
    if (!isXmlName(name))
        return kInvalidArgument;
    if (!attributes)
        return kResultOk;
    int32 count = attributes->count();
    for (int32 i = 0; i < count; i++) {
        const String& key = attributes->keyAt(i);
        if (!isXmlName(key))
            return kInvalidArgument;
        for (int32 j = 0; j < i; j++)
            if (attributes->keyAt(j) == key)
                return kInvalidArgument;
    }
    return kResultOk;
}

// The line of an opening tag up to its attributes: the indentation, "<" and the name.
String tagStart(const TextWriterState& writer, const String& name) {
    String line = writer.indentation();
    line.appendASCII("<");
    line.append(name);
    return line;
}

// Writes what is on the line so far (without line end), then the attributes. After each
// attribute but the last, the line wraps when the indentation, the current line and the
// name plus 1 come to 100 characters or more; the next line starts under the first attribute.
tresult writeAttributes(TextWriterState& writer, const MarkupEscaper& escaper, const String& line,
                        const String& name, IStringDictionary* attributes) {
    tresult result = writer.writeToDocument(line, false);
    if (result != kResultOk)
        return result;
    String indentation = writer.indentation();
    String output;
    String encoded;
    int32 count = attributes->count();
    for (int32 i = 0; i < count; i++) {
        output.appendASCII(" ");
        output.append(attributes->keyAt(i));
        output.appendASCII("=\"");
        escaper.encode(encoded, attributes->valueAt(i));
        output.append(encoded);
        output.appendASCII("\"");
        if (i + 1 < count && indentation.length() + output.length() + name.length() + 1 >= 100) {
            result = writer.writeToDocument(output, true);
            if (result != kResultOk)
                return result;
            output = indentation;
            for (int32 n = name.length() + 1; n > 0; n--)
                output.appendASCII(" ");
        }
    }
    return writer.writeToDocument(output, false);
}

// Checks the names and begins an opening tag: line receives what is still to be written of
// it, the indentation, "<" and the name, or nothing when the attributes were written behind them.
tresult openTag(TextWriterState& writer, const MarkupEscaper& escaper, const String& name,
                IStringDictionary* attributes, String& line) {
    if (!writer.isOpen())
        return kUnexpected;
    tresult result = checkNames(name, attributes);
    if (result != kResultOk)
        return result;
    line = tagStart(writer, name);
    if (!attributes)
        return kResultOk;
    result = writeAttributes(writer, escaper, line, name, attributes);
    line.empty();
    return result;
}

// Appends the closing tag "</name>".
void appendEndTag(String& line, const String& name) {
    line.appendASCII("</");
    line.append(name);
    line.appendASCII(">");
}

// The comment text with a space between any two hyphens in a row, so that "--" never
// appears inside the comment.
String separateHyphens(const String& text) {
    const uchar* chars = text.text();
    int32 length = text.length();
    String result;
    int32 start = 0;
    for (int32 i = 1; i < length; i++) {
        if (chars[i] == '-' && chars[i - 1] == '-') {
            result.append(chars + start, i - start);
            result.appendASCII(" ");
            start = i;
        }
    }
    if (start == 0)
        return text;
    result.append(chars + start, length - start);
    return result;
}

// Ends the current CDATA section inside a "]]>" of the content and opens the next one, so
// that the content goes through unchanged as two sections.
const char* const kCDataSplit = "]]><![CDATA[";

}  // namespace

const char* getXmlEncodingName(uint32 encoding) {
    switch (encoding) {
        case Encoding::kASCII:
            return "US-ASCII";
        case Encoding::kLatin1:
            return "ISO-8859-1";
        case Encoding::kUTF8:
            return "UTF-8";
        case Encoding::kUTF16LE:
        case Encoding::kUTF16BE:
            return "UTF-16";
        default:
            return nullptr;
    }
}

bool isXmlName(const String& name) {
    const uchar* chars = name.text();
    int32 length = name.length();
    if (length == 0)
        return false;
    for (int32 i = 0; i < length; i++) {
        uint32 c = chars[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= length || chars[i + 1] < 0xDC00 || chars[i + 1] > 0xDFFF)
                return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32(chars[++i]) - 0xDC00);
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
        if (i == 0 ? !isNameStartChar(c) : !isNameChar(c))
            return false;
    }
    return true;
}

namespace ElementOutput {

tresult writeDocType(TextWriterState& writer, const String& name, const String& publicId,
                     const String& systemId, const String& internalSubset) {
    if (!writer.isOpen())
        return kUnexpected;
    if (!isXmlName(name))
        return kInvalidArgument;
    const uchar* publicChars = publicId.text();
    for (int32 i = 0, length = publicId.length(); i < length; i++)
        if (!isPublicIdChar(publicChars[i]))
            return kInvalidArgument;
    // A system id may hold one kind of quote; it is then enclosed in the other.
    bool apostrophes = contains(systemId, '"');
    if (apostrophes && contains(systemId, '\''))
        return kInvalidArgument;

    const String& lineEnd = getLineEndString(writer.getStreamer()->getLineFormat());
    String text = xmlAscii("<!DOCTYPE ");
    text.append(name);
    text.appendASCII(" ");
    if (!publicId.isEmpty()) {
        text.appendASCII("PUBLIC \"");
        text.append(publicId);
        text.appendASCII("\"");
        if (!systemId.isEmpty()) {
            text.append(lineEnd);
            text.appendASCII("  ");
        }
    }
    if (!systemId.isEmpty()) {
        if (publicId.isEmpty())
            text.appendASCII("SYSTEM ");
        text.appendASCII(apostrophes ? "'" : "\"");
        text.append(systemId);
        text.appendASCII(apostrophes ? "'" : "\"");
    }
    if (!internalSubset.isEmpty()) {
        text.appendASCII(" [");
        text.append(lineEnd);
        text.append(internalSubset);
        text.appendASCII("]");
    }
    text.appendASCII(">");
    return writer.writeToDocument(text, true);
}

tresult startElement(TextWriterState& writer, const MarkupEscaper& escaper, const String& name,
                     IStringDictionary* attributes) {
    String line;
    tresult result = openTag(writer, escaper, name, attributes, line);
    if (result != kResultOk)
        return result;
    line.appendASCII(">");
    writer.depth++;
    return writer.writeToDocument(line, true);
}

tresult endElement(TextWriterState& writer, const String& name) {
    if (!writer.isOpen())
        return kUnexpected;
    if (!isXmlName(name))
        return kInvalidArgument;
    if (writer.depth > 0)
        writer.depth--;
    String line = writer.indentation();
    appendEndTag(line, name);
    return writer.writeToDocument(line, true);
}

tresult writeElement(TextWriterState& writer, const MarkupEscaper& escaper, const String& name,
                     IStringDictionary* attributes, const String& text) {
    String line;
    tresult result = openTag(writer, escaper, name, attributes, line);
    if (result != kResultOk)
        return result;
    if (text.isEmpty()) {
        line.appendASCII("/>");
    } else {
        String encoded;
        escaper.encode(encoded, text);
        line.appendASCII(">");
        line.append(encoded);
        appendEndTag(line, name);
    }
    return writer.writeToDocument(line, true);
}

tresult writeTextLine(TextWriterState& writer, const MarkupEscaper& escaper, const String& text) {
    if (!writer.isOpen())
        return kUnexpected;
    String encoded;
    escaper.encode(encoded, text);
    String line = writer.indentation();
    line.append(encoded);
    return writer.writeToDocument(line, true);
}

tresult writeComment(TextWriterState& writer, const MarkupEscaper& escaper, const String& text) {
    if (!writer.isOpen())
        return kUnexpected;
    String encoded;
    escaper.encode(encoded, text);
    // The text is followed by " -->", so a text that ends with "-" cannot close the comment
    // early or run into "--->".
    String line = writer.indentation();
    line.appendASCII("<!-- ");
    line.append(separateHyphens(encoded));
    line.appendASCII(" -->");
    return writer.writeToDocument(line, true);
}

}  // namespace ElementOutput

namespace {

// The content from its start as UTF-16 units, converted by the streamer.
tresult writeCDataUnits(TextWriterState& writer, IStream* content) {
    TextStreamer* streamer = writer.getStreamer();
    content->seek(0, IStream::kSeekSet);
    uint8 bytes[4096];
    int32 filled = 0;
    int32 brackets = 0;  // "]" just written in a row
    for (;;) {
        int32 count = content->read(bytes + filled, int32(sizeof bytes) - filled);
        if (count <= 0)
            break;
        filled += count;
        int32 used = filled & ~1;
        for (int32 i = 0; i < used; i += 2) {
            uchar unit;
            std::memcpy(&unit, bytes + i, 2);
            if (unit == '>' && brackets >= 2) {
                for (const char* c = kCDataSplit; *c; c++)
                    if (!streamer->writeChar(uchar(*c)))
                        return kResultFalse;
            }
            brackets = unit == ']' ? brackets + 1 : 0;
            if (!streamer->writeChar(unit))
                return kResultFalse;
        }
        std::memmove(bytes, bytes + used, size_t(filled - used));
        filled -= used;
    }
    return streamer->hasWriteFailed() ? kResultFalse : kResultOk;
}

// The content's bytes unchanged; they are in the document's encoding.
tresult writeCDataBytes(TextWriterState& writer, IMemoryStream* content) {
    uint32 encoding = writer.getStreamer()->getEncoding();
    const auto* bytes = static_cast<const uint8*>(content->getMemoryAddress());
    int32 size = content->getSize();
    if (!bytes || size <= 0)
        return writer.writeRawToDocument(nullptr, 0);

    // "]]>" in the encoding's code units.
    int32 unitSize = encoding == Encoding::kUTF16LE || encoding == Encoding::kUTF16BE ? 2 : 1;
    uint8 pattern[6];
    for (int32 k = 0; k < 3; k++) {
        uint8 c = uint8("]]>"[k]);
        if (unitSize == 1) {
            pattern[k] = c;
        } else {
            pattern[2 * k] = encoding == Encoding::kUTF16LE ? c : 0;
            pattern[2 * k + 1] = encoding == Encoding::kUTF16LE ? 0 : c;
        }
    }
    int32 patternSize = 3 * unitSize;

    int32 start = 0;
    for (int32 i = 0; i + patternSize <= size; i += unitSize) {
        if (std::memcmp(bytes + i, pattern, size_t(patternSize)) != 0)
            continue;
        // Up to and including "]]", then the split; the ">" begins the next section.
        int32 end = i + 2 * unitSize;
        tresult result = writer.writeRawToDocument(bytes + start, end - start);
        if (result == kResultOk)
            result = writer.writeToDocument(xmlAscii(kCDataSplit), false);
        if (result != kResultOk)
            return result;
        start = end;
    }
    return writer.writeRawToDocument(bytes + start, size - start);
}

class XmlWriter final : public XmlWriterImpl<IXmlWriter> {
public:
    XmlWriter() : XmlWriterImpl<IXmlWriter>(XmlEscaper::instance()) {}
};

}  // namespace

namespace XmlOutput {

tresult beginDocument(TextWriterState& writer, IStream* target, uint32 encoding) {
    if (encoding == 0)
        encoding = Encoding::kUTF16LE;
    const char* encodingName = getXmlEncodingName(encoding);
    if (!encodingName)
        return kInvalidArgument;
    tresult result = writer.openDocument(target, encoding);
    if (result != kResultOk)
        return result;
    String declaration = xmlAscii("<?xml version=\"1.0\" encoding=\"");
    declaration.appendASCII(encodingName);
    declaration.appendASCII("\"?>");
    return writer.writeToDocument(declaration, true);
}

tresult writeCDATA(TextWriterState& writer, IStream* content, uint32 encoding) {
    if (!writer.isOpen())
        return kUnexpected;
    if (!content)
        return kInvalidArgument;
    // The arguments are checked before anything is written, so that a refused call leaves
    // no open section behind.
    AutoPtr<IMemoryStream> memory;
    if (encoding != 0) {
        if (encoding != writer.getStreamer()->getEncoding())
            return kInvalidArgument;
        memory = queryInterfacePtr<IMemoryStream>(content);
        if (!memory)
            return kNotImplemented;
    }
    tresult result = writer.writeToDocument(xmlAscii("<![CDATA["), false);
    if (result == kResultOk)
        result = memory ? writeCDataBytes(writer, memory.get()) : writeCDataUnits(writer, content);
    if (result != kResultOk)
        return result;
    return writer.writeToDocument(xmlAscii("]]>"), true);
}

}  // namespace XmlOutput

ITextWriter* createXmlTextWriter() {
    auto* writer = new (std::nothrow) XmlWriter();
    return writer ? static_cast<IXmlWriter*>(writer) : nullptr;
}

}  // namespace Quorix

using namespace Quorix;

IXmlWriter* CreateXmlWriter() {
    return static_cast<IXmlWriter*>(createXmlTextWriter());
}
