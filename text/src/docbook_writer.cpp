// The DocBook writer and its renderer.
#include "markup_renderer.h"
#include "xml_parser.h"
#include "xml_writer.h"

#include <new>

namespace Quorix {

namespace {

// Writes DocBook documents by joining the shared XML output functions with a markup renderer
// driven by the tables below. beginDocument opens the document and writes its DOCTYPE, after which
// elements can be started and ended. An element started with a markup node gets that node rendered
// to a text fragment first, which is then written behind the start tag. The renderer is created
// once per writer and shared with callers. Reference entries are a fixed frame of nested elements
// that a begin and an end call must open and close as a pair.
String ascii(const char* text) {
    return String::fromASCII(text);
}

const char* const kRootName = "book";
const char* const kPublicId = "-//OASIS//DTD DocBook XML V4.2//EN";
const char* const kSystemId = "http://www.oasis-open.org/docbook/xml/4.2/docbookx.dtd";

const MarkupFormat::Enclosure kDocBookEnclosures[] = {
    {MarkupNodeType::kParagraph, "<para>", "</para>", true, true},
    {MarkupNodeType::kListItem, "<listitem>", "</listitem>", false, true},
    {MarkupNodeType::kTitle, "<title>", "</title>", false, true},
    {MarkupNodeType::kProgramListing, "<programlisting>", "</programlisting>", true, true},
};
// The anchor is an empty element closed by its own "/>", so it has no end tag, while both links
// enclose their content.
const MarkupFormat::Reference kDocBookReferences[] = {
    {MarkupNodeType::kAnchor, "<anchor id=\"", "\"/>", nullptr, true},
    {MarkupNodeType::kAnchorLink, "<link linkend=\"", "\">", "</link>", false},
    {MarkupNodeType::kLink, "<ulink url=\"", "\">", "</ulink>", false},
};
const MarkupFormat::Fixed kDocBookFixed[] = {
    {MarkupNodeType::kLineBreak, ""},
};
// One digit: levels below 1 count as 1, levels above 9 as 9.
void docBookHeading(const MarkupRenderer& renderer, String& out, const MarkupNode& node) {
    int32 level = node.value.asInt();
    level = level < 1 ? 1 : level > 9 ? 9 : level;
    out.appendASCII("<bridgehead renderas=\"sect").appendIntValue(level).appendASCII("\">");
    out.append(renderer.content(node)).appendASCII("</bridgehead>").append(renderer.lineEnd());
}

void docBookTable(const MarkupRenderer& renderer, String& out, IMarkupTable& table) {
    const String& lineEnd = renderer.lineEnd();
    int32 rowCount = 0;
    int32 columnCount = 0;
    // Fills both counts; the column count is needed before the rows because it goes into the
    // tgroup start tag.
    table.getSize(rowCount, columnCount);
    out.appendASCII("<table>").append(lineEnd);
    if (!table.getCaption().isEmpty())
        out.appendASCII("<title>").append(table.getCaption()).appendASCII("</title>").append(lineEnd);
    out.appendASCII("<tgroup cols=\"").appendIntValue(columnCount).appendASCII("\">").append(lineEnd);
    out.appendASCII("<tbody>").append(lineEnd);
    MarkupRenderer::appendRows(out, table, ascii("<row>").append(lineEnd), ascii("<entry>"),
                               ascii("</entry>").append(lineEnd), ascii("</row>").append(lineEnd));
    out.appendASCII("</tbody>").append(lineEnd).appendASCII("</tgroup>").append(lineEnd);
    out.appendASCII("</table>").append(lineEnd);
}

// The entries are matched by position: bold, italic and underline in the start tags must line up
// with the end tags, and the ordered list comes before the itemized one in both list pairs.
const MarkupFormat kDocBookFormat = {
    kDocBookEnclosures,
    kDocBookReferences,
    kDocBookFixed,
    {"<emphasis role=\"bold\">", "<emphasis role=\"italic\">", "<emphasis role=\"underline\">"},
    {"</emphasis>", "</emphasis>", "</emphasis>"},
    {"<orderedlist>", "<itemizedlist>"},
    {"</orderedlist>", "</itemizedlist>"},
    docBookHeading,
    docBookTable,
};

class DocBookWriter final : public XmlWriterImpl<IDocBookWriter> {
public:
    DocBookWriter() : XmlWriterImpl<IDocBookWriter>(XmlEscaper::instance()) {}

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
    AutoPtr<IMarkupRenderer> renderer;  // made on first use
};

tresult DocBookWriter::beginDocument(IStream* target, uint32 encoding) {
    tresult result = XmlOutput::beginDocument(state(), target, encoding);
    if (result != kResultOk)
        return result;
    // The entity declarations go into the DOCTYPE's internal subset, so the document itself
    // defines the entities it may use. The DOCTYPE names "book" as root, but that element is not
    // opened here; the caller has to start it.
    String entities = ascii(buildEntityDeclarations(lineFormat).c_str());
    return ElementOutput::writeDocType(state(), ascii(kRootName), ascii(kPublicId), ascii(kSystemId),
                                       entities);
}

IMarkupRenderer* DocBookWriter::getRenderer() {
    if (!renderer)
        renderer = adopt(new (std::nothrow) MarkupRenderer(kDocBookFormat, escaper, lineFormat));
    // The caller receives a reference of its own, which startElement gives back through adopt,
    // while the writer keeps its own for later calls.
    return share(renderer.get()).detach();
}

tresult DocBookWriter::startElement(const char* name, const MarkupNode& content) {
    if (!name)
        return kInvalidArgument;
    tresult result = ElementOutput::startElement(state(), escaper, ascii(name), nullptr);
    // The start tag is out by now, so the element is open even when the rendering below fails, and
    // the caller still has to end it.
    if (result != kResultOk || content.text.isEmpty())
        return result;
    auto contentRenderer = adopt(getRenderer());
    if (!contentRenderer)
        return kOutOfMemory;
    String fragment;
    tresult rendered = contentRenderer->render(fragment, content);
    // The fragment is written even when rendering reported a problem, and a write error takes
    // precedence over the rendering result.
    result = writeToDocument(fragment, false);
    // Content of a type the renderer does not know is reported, not dropped silently.
    return result == kResultOk ? rendered : result;
}

tresult DocBookWriter::beginReferenceEntry(const String& title) {
    tresult result = ElementOutput::startElement(state(), escaper, ascii("refentry"), nullptr);
    // Without a document nothing more is tried. A refused output is sticky, so the results ignored
    // below still show up in the last call.
    if (result == kUnexpected)
        return result;
    ElementOutput::startElement(state(), escaper, ascii("refmeta"), nullptr);
    ElementOutput::writeElement(state(), escaper, ascii("refentrytitle"), nullptr, title);
    ElementOutput::endElement(state(), ascii("refmeta"));
    // Leaves two elements open, refentry and refsect1, since refmeta is already closed. The depth
    // is therefore two higher than before the call.
    return ElementOutput::startElement(state(), escaper, ascii("refsect1"), nullptr);
}

// Closes in the reverse order of opening, so elements the caller started inside the entry must be
// ended before this call.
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
