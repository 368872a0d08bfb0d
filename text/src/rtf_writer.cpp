// The RTF writer, its escaper and its renderer.
#include "markup_renderer.h"

#include <new>
#include <string>

namespace Quorix {

namespace {

String rtfAscii(const char* text) {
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

const MarkupFormat::Enclosure kRtfEnclosures[] = {
    {MarkupNodeType::kHeading, "\\par\\b ", "\\b0\\par", false, true},
};
const MarkupFormat::Fixed kRtfFixed[] = {
    {MarkupNodeType::kLineBreak, "\\line"},
};
// Each row is written in a group after its row definition, and the definition is repeated
// in the group that ends the row; the caption has no place in RTF.
void rtfTable(const MarkupRenderer& renderer, String& out, IMarkupTable& table) {
    const String& lineEnd = renderer.lineEnd();
    int32 rowCount = 0;
    int32 columnCount = 0;
    table.getSize(rowCount, columnCount);
    String definition = rtfAscii("\\trowd\\trautofit1");
    definition.append(lineEnd).appendASCII("\\intbl").append(lineEnd);
    for (int32 c = 0; c < columnCount; c++)
        definition.appendASCII("\\cellx").appendIntValue(1000 + c).append(lineEnd);

    String rowStart = definition;
    rowStart.appendASCII("{");
    String rowEnd = rtfAscii("}");
    rowEnd.append(lineEnd).appendASCII("{").append(definition).appendASCII("\\row }").append(lineEnd);
    MarkupRenderer::appendRows(out, table, rowStart, String(), rtfAscii("\\cell "), rowEnd);
}

const MarkupFormat kRtfFormat = {
    kRtfEnclosures, {},       kRtfFixed, {"\\b ", "\\i ", "\\ul "}, {"\\b0 ", "\\i0 ", "\\ulnone "}, {}, {},
    nullptr,        rtfTable,
};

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
        return writeToDocument(rtfAscii("{\\rtf1\\ansi\\ansicpg1252"), true);
    }
    tresult endDocument() override {
        if (isOpen())
            writeToDocument(rtfAscii("}"), false);
        return closeDocument();
    }
    IMarkupRenderer* getRenderer() override {
        return new (std::nothrow) MarkupRenderer(kRtfFormat, escaper, lineFormat);
    }
};

}  // namespace

ITextWriter* createRtfTextWriter() {
    auto* writer = new (std::nothrow) RtfWriter();
    return writer ? static_cast<IRtfWriter*>(writer) : nullptr;
}

}  // namespace Quorix
