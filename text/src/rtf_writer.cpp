// The RTF writer, its escaper and its renderer.
#include "markup_renderer.h"

#include <new>
#include <string>

namespace Quorix {

namespace {

String ascii(const char* text) {
    return String::fromASCII(text);
}

// Every unit above U+007F becomes "\u", its unsigned value and "?" (the character that
// readers without Unicode show), so a character beyond U+FFFF gives one escape per unit of
// its surrogate pair; "\", "{" and "}" get a backslash; everything else stays.
class RtfEscaper final : public MarkupEscaper {
public:
    void encode(String& out, const String& text) const override {
        std::u16string escaped = escape(text);
        String result;
        result.append(escaped.data(), int32(escaped.size()));
        out = result;
    }
    // The escaped text holds ASCII only (a U+0000 ends the 8-bit text).
    void encodeAscii(MutableCString& out, const String& text) const override {
        std::u16string escaped = escape(text);
        out = std::string(escaped.begin(), escaped.end()).c_str();
    }
    void decode(String& out, const String& text) const override { out = text; }

    static const RtfEscaper& instance() {
        static const RtfEscaper escaper;
        return escaper;
    }

private:
    static std::u16string escape(const String& text) {
        const uchar* chars = text.text();
        int32 length = text.length();
        std::u16string result;
        result.reserve(size_t(length));
        for (int32 i = 0; i < length; i++) {
            uchar unit = chars[i];
            if (unit > 0x7F) {
                result += u"\\u";
                for (char digit : std::to_string(unsigned(unit)))
                    result += uchar(digit);
                result += u'?';
            } else {
                if (unit == '\\' || unit == '{' || unit == '}')
                    result += u'\\';
                result += unit;
            }
        }
        return result;
    }
};

class RtfRenderer final : public MarkupRenderer {
public:
    using MarkupRenderer::MarkupRenderer;

protected:
    tresult renderNode(String& out, const MarkupNode& node) override;

private:
    void appendTable(String& out, IMarkupTable& table);
};

tresult RtfRenderer::renderNode(String& out, const MarkupNode& node) {
    switch (node.type) {
        case MarkupNodeType::kText:
            out.append(content(node));
            break;
        case MarkupNodeType::kLineBreak:
            out.appendASCII("\\line").append(lineEnd());
            break;
        case MarkupNodeType::kHeading:
            out.appendASCII("\\par\\b ").append(content(node)).appendASCII("\\b0\\par").append(lineEnd());
            break;
        case MarkupNodeType::kStyledText: {
            int32 style = node.value.asInt();
            if (style & MarkupStyle::kBold)
                out.appendASCII("\\b ");
            if (style & MarkupStyle::kItalic)
                out.appendASCII("\\i ");
            if (style & MarkupStyle::kUnderline)
                out.appendASCII("\\ul ");
            out.append(content(node));
            if (style & MarkupStyle::kUnderline)
                out.appendASCII("\\ulnone ");
            if (style & MarkupStyle::kItalic)
                out.appendASCII("\\i0 ");
            if (style & MarkupStyle::kBold)
                out.appendASCII("\\b0 ");
            break;
        }
        case MarkupNodeType::kTable: {
            tresult result = kResultOk;
            IMarkupTable* table = tableOf(node, result);
            if (!table)
                return result;
            appendTable(out, *table);
            table->release();
            break;
        }
        default:
            return kInvalidArgument;
    }
    return kResultOk;
}

// Each row is written in a group after its row definition, and the definition is repeated
// in the group that ends the row; the caption has no place in RTF.
void RtfRenderer::appendTable(String& out, IMarkupTable& table) {
    int32 rowCount = 0;
    int32 columnCount = 0;
    table.getSize(rowCount, columnCount);
    String definition = ascii("\\trowd\\trautofit1");
    definition.append(lineEnd()).appendASCII("\\intbl").append(lineEnd());
    for (int32 c = 0; c < columnCount; c++)
        definition.appendASCII("\\cellx").appendIntValue(1000 + c).append(lineEnd());

    String rowStart = definition;
    rowStart.appendASCII("{");
    String rowEnd = ascii("}");
    rowEnd.append(lineEnd()).appendASCII("{").append(definition).appendASCII("\\row }").append(lineEnd());
    appendRows(out, table, rowStart, String(), ascii("\\cell "), rowEnd);
}

class RtfWriter final : public MarkupWriterImpl<IRtfWriter> {
public:
    RtfWriter() : MarkupWriterImpl<IRtfWriter>(RtfEscaper::instance()) {}

    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IRtfWriter)
        return MarkupWriterImpl<IRtfWriter>::queryInterface(iid, object);
    }

    // The document is 8-bit ASCII whatever the encoding asked for; the escaper makes every
    // other character an escape.
    tresult beginDocument(IStream* target, uint32 /*encoding*/) override {
        tresult result = openDocument(target, Encoding::kASCII);
        if (result != kResultOk)
            return result;
        return writeToDocument(ascii("{\\rtf1\\ansi\\ansicpg1252"), true);
    }
    tresult endDocument() override {
        if (isOpen())
            writeToDocument(ascii("}"), false);
        return closeDocument();
    }
    IMarkupRenderer* getRenderer() override { return new (std::nothrow) RtfRenderer(escaper, lineFormat); }
};

}  // namespace

ITextWriter* createRtfTextWriter() {
    auto* writer = new (std::nothrow) RtfWriter();
    return writer ? static_cast<IRtfWriter*>(writer) : nullptr;
}

}  // namespace Quorix
