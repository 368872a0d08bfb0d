// The HTML writer and its renderer.
#include "markup_renderer.h"
#include "xml_writer.h"

#include "quorix/containers.h"
#include "quorix/quorixtext.h"

#include <new>

namespace Quorix {

namespace {

String ascii(const char* text) {
    return String::fromASCII(text);
}

class HtmlRenderer final : public MarkupRenderer {
public:
    using MarkupRenderer::MarkupRenderer;

protected:
    tresult renderNode(String& out, const MarkupNode& node) override;
};

tresult HtmlRenderer::renderNode(String& out, const MarkupNode& node) {
    switch (node.type) {
        case MarkupNodeType::kText:
            out.append(content(node));
            break;
        case MarkupNodeType::kLineBreak:
            out.appendASCII("<br>").append(lineEnd());
            break;
        case MarkupNodeType::kHeading: {
            int32 level = node.value.asInt();
            out.appendASCII("<h").appendIntValue(level).appendASCII(">").append(content(node));
            out.appendASCII("</h").appendIntValue(level).appendASCII(">").append(lineEnd());
            break;
        }
        case MarkupNodeType::kStyledText: {
            int32 style = node.value.asInt();
            if (style & MarkupStyle::kBold)
                out.appendASCII("<b>");
            if (style & MarkupStyle::kItalic)
                out.appendASCII("<i>");
            if (style & MarkupStyle::kUnderline)
                out.appendASCII("<u>");
            out.append(content(node));
            if (style & MarkupStyle::kUnderline)
                out.appendASCII("</u>");
            if (style & MarkupStyle::kItalic)
                out.appendASCII("</i>");
            if (style & MarkupStyle::kBold)
                out.appendASCII("</b>");
            break;
        }
        case MarkupNodeType::kAnchor:
            out.appendASCII("<a name=\"").append(escapedValue(node)).appendASCII("\">").append(lineEnd());
            break;
        case MarkupNodeType::kAnchorLink:
            out.appendASCII("<a href=\"#")
                .append(escapedValue(node))
                .appendASCII("\">")
                .append(content(node));
            out.appendASCII("</a>").append(lineEnd());
            break;
        case MarkupNodeType::kLink:
            if (isAllowedLinkTarget(node.value.asString())) {
                out.appendASCII("<a href=\"")
                    .append(escapedValue(node))
                    .appendASCII("\">")
                    .append(content(node));
                out.appendASCII("</a>").append(lineEnd());
            } else {
                out.append(content(node)).append(lineEnd());
            }
            break;
        case MarkupNodeType::kParagraph:
            out.appendASCII("<p>").append(lineEnd()).append(content(node));
            out.appendASCII("</p>").append(lineEnd());
            break;
        case MarkupNodeType::kListItem:
            out.appendASCII("<li>").append(content(node)).appendASCII("</li>").append(lineEnd());
            break;
        case MarkupNodeType::kListStart:
            out.appendASCII(node.value.asInt() == 0 ? "<ol>" : "<ul>").append(lineEnd());
            break;
        case MarkupNodeType::kListEnd:
            out.appendASCII(node.value.asInt() == 0 ? "</ol>" : "</ul>").append(lineEnd());
            break;
        case MarkupNodeType::kTable: {
            tresult result = kResultOk;
            IMarkupTable* table = tableOf(node, result);
            if (!table)
                return result;
            out.appendASCII("<table>").append(lineEnd());
            if (!table->getCaption().isEmpty())
                out.appendASCII("<caption>")
                    .append(table->getCaption())
                    .appendASCII("</caption>")
                    .append(lineEnd());
            String rowStart = ascii("<tr>").append(lineEnd());
            String rowEnd = ascii("</tr>").append(lineEnd());
            String cellEnd = ascii("</td>").append(lineEnd());
            appendRows(out, *table, rowStart, ascii("<td>"), cellEnd, rowEnd);
            out.appendASCII("</table>").append(lineEnd());
            table->release();
            break;
        }
        case MarkupNodeType::kRule:
            out.appendASCII("<hr>").append(lineEnd());
            break;
        default:
            return kInvalidArgument;
    }
    return kResultOk;
}

class HtmlWriter final : public ElementWriterImpl<IHtmlWriter> {
public:
    HtmlWriter() : ElementWriterImpl<IHtmlWriter>(XmlEscaper::instance()) {}

    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IHtmlWriter)
        return ElementWriterImpl<IHtmlWriter>::queryInterface(iid, object);
    }

    tresult beginDocument(IStream* target, uint32 encoding) override;
    IMarkupRenderer* getRenderer() override { return new (std::nothrow) HtmlRenderer(escaper, lineFormat); }
    tresult addMeta(const String& name, const String& content, bool httpEquiv) override {
        return metaEntries.add(MetaEntry{name, content, httpEquiv}) ? kResultOk : kOutOfMemory;
    }
    tresult setStyle(const String& css) override {
        style = css;
        return kResultOk;
    }
    tresult writeHead(const String& title) override;

private:
    struct MetaEntry {
        String name;
        String content;
        bool httpEquiv = false;
    };
    Vector<MetaEntry> metaEntries{5};
    String style;
    int32 contentTypeEntry = -1;  // the entry that declares the document's character set

    tresult writeMeta(const MetaEntry& entry);
};

tresult HtmlWriter::beginDocument(IStream* target, uint32 encoding) {
    if (encoding == 0)
        encoding = Encoding::kUTF16LE;
    const char* charset = getXmlEncodingName(encoding);
    if (!charset)
        return kInvalidArgument;
    tresult result = openDocument(target, encoding);
    if (result != kResultOk)
        return result;
    result = ElementOutput::writeDocType(state(), ascii("html"),
                                         ascii("-//W3C//DTD HTML 4.01 Transitional//EN"), String(), String());
    if (result != kResultOk)
        return result;
    // One entry names the character set of the current document: a later document with
    // another encoding must not be declared in the earlier one's.
    String contentType = ascii("text/html; charset=");
    contentType.appendASCII(charset);
    if (contentTypeEntry >= 0) {
        metaEntries[contentTypeEntry].content = contentType;
        return kResultOk;
    }
    if (!metaEntries.add(MetaEntry{ascii("content-type"), contentType, true}))
        return kOutOfMemory;
    contentTypeEntry = metaEntries.count() - 1;
    return kResultOk;
}

// A start tag without end tag.
tresult HtmlWriter::writeMeta(const MetaEntry& entry) {
    IStringDictionary* attributes = CreateStringDictionary();
    if (!attributes)
        return kOutOfMemory;
    attributes->append(ascii(entry.httpEquiv ? "http-equiv" : "name"), entry.name);
    attributes->append(ascii("content"), entry.content);
    int32 openElements = depth;
    tresult result = ElementOutput::startElement(state(), escaper, ascii("meta"), attributes);
    depth = openElements;
    attributes->release();
    return result;
}

tresult HtmlWriter::writeHead(const String& title) {
    tresult result = ElementOutput::startElement(state(), escaper, ascii("head"), nullptr);
    if (result == kUnexpected)
        return result;

    String line = indentation();
    String encoded;
    escaper.encode(encoded, title);
    line.appendASCII("<title>").append(encoded).appendASCII("</title>");
    writeToDocument(line, true);

    for (const MetaEntry& entry : metaEntries)
        writeMeta(entry);

    if (!style.isEmpty()) {
        line = indentation();
        line.appendASCII("<style>").append(style).appendASCII("</style>");
        writeToDocument(line, true);
    }
    return ElementOutput::endElement(state(), ascii("head"));
}

}  // namespace

ITextWriter* createHtmlTextWriter() {
    auto* writer = new (std::nothrow) HtmlWriter();
    return writer ? static_cast<IHtmlWriter*>(writer) : nullptr;
}

}  // namespace Quorix
