// The DocBook writer and its renderer.
#include "markup_renderer.h"
#include "xml_parser.h"
#include "xml_writer.h"

#include <new>

namespace Quorix {

namespace {

String ascii(const char* text) {
    return String::fromASCII(text);
}

const char* const kRootName = "book";
const char* const kPublicId = "-//OASIS//DTD DocBook XML V4.2//EN";
const char* const kSystemId = "http://www.oasis-open.org/docbook/xml/4.2/docbookx.dtd";

class DocBookRenderer final : public MarkupRenderer {
public:
    using MarkupRenderer::MarkupRenderer;

protected:
    tresult renderNode(String& out, const MarkupNode& node) override;
};

tresult DocBookRenderer::renderNode(String& out, const MarkupNode& node) {
    switch (node.type) {
        case MarkupNodeType::kText:
            out.append(content(node));
            break;
        case MarkupNodeType::kLineBreak:
            out.append(lineEnd());
            break;
        case MarkupNodeType::kHeading: {
            // One digit: levels below 1 count as 1, levels above 9 as 9.
            int32 level = node.value.asInt();
            level = level < 1 ? 1 : level > 9 ? 9 : level;
            out.appendASCII("<bridgehead renderas=\"sect").appendIntValue(level).appendASCII("\">");
            out.append(content(node)).appendASCII("</bridgehead>").append(lineEnd());
            break;
        }
        case MarkupNodeType::kStyledText: {
            int32 style = node.value.asInt();
            int32 open = 0;
            const struct {
                int32 bit;
                const char* role;
            } roles[] = {{MarkupStyle::kBold, "bold"},
                         {MarkupStyle::kItalic, "italic"},
                         {MarkupStyle::kUnderline, "underline"}};
            for (const auto& role : roles) {
                if (style & role.bit) {
                    out.appendASCII("<emphasis role=\"").appendASCII(role.role).appendASCII("\">");
                    open++;
                }
            }
            out.append(content(node));
            for (; open > 0; open--)
                out.appendASCII("</emphasis>");
            break;
        }
        case MarkupNodeType::kAnchor:
            out.appendASCII("<anchor id=\"").append(escapedValue(node)).appendASCII("\"/>").append(lineEnd());
            break;
        case MarkupNodeType::kAnchorLink:
            out.appendASCII("<link linkend=\"").append(escapedValue(node)).appendASCII("\">");
            out.append(content(node)).appendASCII("</link>");
            break;
        case MarkupNodeType::kLink:
            if (isAllowedLinkTarget(node.value.asString())) {
                out.appendASCII("<ulink url=\"").append(escapedValue(node)).appendASCII("\">");
                out.append(content(node)).appendASCII("</ulink>");
            } else {
                out.append(content(node));
            }
            break;
        case MarkupNodeType::kParagraph:
            out.appendASCII("<para>").append(lineEnd()).append(content(node));
            out.appendASCII("</para>").append(lineEnd());
            break;
        case MarkupNodeType::kListItem:
            out.appendASCII("<listitem>").append(content(node)).appendASCII("</listitem>").append(lineEnd());
            break;
        case MarkupNodeType::kListStart:
            out.appendASCII(node.value.asInt() == 0 ? "<orderedlist>" : "<itemizedlist>").append(lineEnd());
            break;
        case MarkupNodeType::kListEnd:
            out.appendASCII(node.value.asInt() == 0 ? "</orderedlist>" : "</itemizedlist>").append(lineEnd());
            break;
        case MarkupNodeType::kTable: {
            tresult result = kResultOk;
            IMarkupTable* table = tableOf(node, result);
            if (!table)
                return result;
            int32 rowCount = 0;
            int32 columnCount = 0;
            table->getSize(rowCount, columnCount);
            out.appendASCII("<table>").append(lineEnd());
            if (!table->getCaption().isEmpty())
                out.appendASCII("<title>")
                    .append(table->getCaption())
                    .appendASCII("</title>")
                    .append(lineEnd());
            out.appendASCII("<tgroup cols=\"")
                .appendIntValue(columnCount)
                .appendASCII("\">")
                .append(lineEnd());
            out.appendASCII("<tbody>").append(lineEnd());
            String rowStart = ascii("<row>").append(lineEnd());
            String rowEnd = ascii("</row>").append(lineEnd());
            String cellEnd = ascii("</entry>").append(lineEnd());
            appendRows(out, *table, rowStart, ascii("<entry>"), cellEnd, rowEnd);
            out.appendASCII("</tbody>").append(lineEnd()).appendASCII("</tgroup>").append(lineEnd());
            out.appendASCII("</table>").append(lineEnd());
            table->release();
            break;
        }
        case MarkupNodeType::kTitle:
            out.appendASCII("<title>").append(content(node)).appendASCII("</title>").append(lineEnd());
            break;
        case MarkupNodeType::kProgramListing:
            out.appendASCII("<programlisting>").append(lineEnd()).append(content(node));
            out.appendASCII("</programlisting>").append(lineEnd());
            break;
        default:
            return kInvalidArgument;
    }
    return kResultOk;
}

class DocBookWriter final : public XmlWriterImpl<IDocBookWriter> {
public:
    DocBookWriter() : XmlWriterImpl<IDocBookWriter>(XmlEscaper::instance()) {}
    ~DocBookWriter() override { safeRelease(renderer); }

    using XmlWriterImpl<IDocBookWriter>::endElement;
    using XmlWriterImpl<IDocBookWriter>::startElement;

    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IDocBookWriter)
        return XmlWriterImpl<IDocBookWriter>::queryInterface(iid, object);
    }

    tresult beginDocument(IStream* target, uint32 encoding) override;
    IMarkupRenderer* getRenderer() override;
    tresult startElement(const char* name, const MarkupNode& content) override;
    tresult endElement(const char* name) override {
        if (!name)
            return kInvalidArgument;
        return ElementOutput::endElement(state(), ascii(name));
    }
    tresult beginReferenceEntry(const String& title) override;
    tresult endReferenceEntry() override;

private:
    IMarkupRenderer* renderer = nullptr;
};

tresult DocBookWriter::beginDocument(IStream* target, uint32 encoding) {
    tresult result = XmlOutput::beginDocument(state(), target, encoding);
    if (result != kResultOk)
        return result;
    String entities = ascii(buildEntityDeclarations(lineFormat).c_str());
    return ElementOutput::writeDocType(state(), ascii(kRootName), ascii(kPublicId), ascii(kSystemId),
                                       entities);
}

IMarkupRenderer* DocBookWriter::getRenderer() {
    if (!renderer)
        renderer = new (std::nothrow) DocBookRenderer(escaper, lineFormat);
    if (renderer)
        renderer->retain();
    return renderer;
}

tresult DocBookWriter::startElement(const char* name, const MarkupNode& content) {
    if (!name)
        return kInvalidArgument;
    tresult result = ElementOutput::startElement(state(), escaper, ascii(name), nullptr);
    if (result != kResultOk || content.text.isEmpty())
        return result;
    IMarkupRenderer* contentRenderer = getRenderer();
    if (!contentRenderer)
        return kOutOfMemory;
    String fragment;
    tresult rendered = contentRenderer->render(fragment, content);
    contentRenderer->release();
    result = writeToDocument(fragment, false);
    // Content of a type the renderer does not know is reported, not dropped silently.
    return result == kResultOk ? rendered : result;
}

tresult DocBookWriter::beginReferenceEntry(const String& title) {
    tresult result = ElementOutput::startElement(state(), escaper, ascii("refentry"), nullptr);
    if (result == kUnexpected)
        return result;
    ElementOutput::startElement(state(), escaper, ascii("refmeta"), nullptr);
    ElementOutput::writeElement(state(), escaper, ascii("refentrytitle"), nullptr, title);
    ElementOutput::endElement(state(), ascii("refmeta"));
    return ElementOutput::startElement(state(), escaper, ascii("refsect1"), nullptr);
}

tresult DocBookWriter::endReferenceEntry() {
    ElementOutput::endElement(state(), ascii("refsect1"));
    return ElementOutput::endElement(state(), ascii("refentry"));
}

}  // namespace

ITextWriter* createDocBookTextWriter() {
    auto* writer = new (std::nothrow) DocBookWriter();
    return writer ? static_cast<IDocBookWriter*>(writer) : nullptr;
}

}  // namespace Quorix
