// The HTML writer and its renderer.
#include "markup_renderer.h"
#include "xml_writer.h"

#include "quorix/containers.h"
#include "quorix/dictionary.h"

#include <new>

namespace Quorix {

namespace {

// Writes HTML documents through the shared element output functions and supplies a renderer that
// turns markup nodes into HTML tags. beginDocument opens the output, writes the DOCTYPE and
// records the character set as a meta entry; writeHead then writes the title, the collected meta
// entries and the style sheet. Meta entries and style must therefore be set before writeHead to
// appear in that head. Both stay in the writer and are used again for its next document.
String htmlAscii(const char* text) {
    return String::fromASCII(text);
}

const MarkupFormat::Enclosure kHtmlEnclosures[] = {
    {MarkupNodeType::kParagraph, "<p>", "</p>", true, true},
    {MarkupNodeType::kListItem, "<li>", "</li>", false, true},
};
// The "#" belongs to the start tag, so a link to the anchor "intro" becomes href="#intro".
const MarkupFormat::Reference kHtmlReferences[] = {
    {MarkupNodeType::kAnchor, "<a name=\"", "\">", nullptr, true},  // no end tag
    {MarkupNodeType::kAnchorLink, "<a href=\"#", "\">", "</a>", true},
    {MarkupNodeType::kLink, "<a href=\"", "\">", "</a>", true},
};
const MarkupFormat::Fixed kHtmlFixed[] = {
    {MarkupNodeType::kLineBreak, "<br>"},
    {MarkupNodeType::kRule, "<hr>"},
};
// The start and end tag take the same number from the node's value: 2 gives "<h2>" and "</h2>".
void htmlHeading(const MarkupRenderer& renderer, String& out, const MarkupNode& node) {
    int32 level = node.value.asInt();
    out.appendASCII("<h").appendIntValue(level).appendASCII(">").append(renderer.content(node));
    out.appendASCII("</h").appendIntValue(level).appendASCII(">").append(renderer.lineEnd());
}

void htmlTable(const MarkupRenderer& renderer, String& out, IMarkupTable& table) {
    const String& lineEnd = renderer.lineEnd();
    out.appendASCII("<table>").append(lineEnd);
    if (!table.getCaption().isEmpty())
        out.appendASCII("<caption>").append(table.getCaption()).appendASCII("</caption>").append(lineEnd);
    MarkupRenderer::appendRows(out, table, htmlAscii("<tr>").append(lineEnd), htmlAscii("<td>"),
                               htmlAscii("</td>").append(lineEnd), htmlAscii("</tr>").append(lineEnd));
    out.appendASCII("</table>").append(lineEnd);
}

const MarkupFormat kHtmlFormat = {
    kHtmlEnclosures,
    kHtmlReferences,
    kHtmlFixed,
    {"<b>", "<i>", "<u>"},
    {"</b>", "</i>", "</u>"},
    {"<ol>", "<ul>"},
    {"</ol>", "</ul>"},
    htmlHeading,
    htmlTable,
};

class HtmlWriter final : public ElementWriterImpl<IHtmlWriter> {
public:
    HtmlWriter() : ElementWriterImpl<IHtmlWriter>(XmlEscaper::instance()) {}

    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IHtmlWriter)
        return ElementWriterImpl<IHtmlWriter>::queryInterface(iid, object);
    }

    tresult beginDocument(IStream* target, uint32 encoding) override;
    // Every call makes a new renderer, which belongs to the caller; null when memory is short.
    IMarkupRenderer* getRenderer() override {
        return new (std::nothrow) MarkupRenderer(kHtmlFormat, escaper, lineFormat);
    }
    // Entries are written in the order they were added, and adding a name twice gives two meta
    // tags.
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
    // An index stays valid because entries are only appended; -1 means that no document has been
    // begun far enough to add it.
    int32 contentTypeEntry = -1;  // the entry that declares the document's character set

    tresult writeMeta(const MetaEntry& entry);
};

tresult HtmlWriter::beginDocument(IStream* target, uint32 encoding) {
    // The default must be filled in before the name lookup, so that the declared character set
    // matches the encoding passed to openDocument.
    if (encoding == 0)
        encoding = Encoding::kUTF16LE;
    const char* charset = getXmlEncodingName(encoding);
    // An encoding without a name is turned down before the stream is touched.
    if (!charset)
        return kInvalidArgument;
    tresult result = openDocument(target, encoding);
    if (result != kResultOk)
        return result;
    result = ElementOutput::writeDocType(
        state(), htmlAscii("html"), htmlAscii("-//W3C//DTD HTML 4.01 Transitional//EN"), String(), String());
    if (result != kResultOk)
        return result;
    // One entry names the character set of the current document: a later document with
    // another encoding must not be declared in the earlier one's.
    String contentType = htmlAscii("text/html; charset=");
    contentType.appendASCII(charset);
    // If two entries were added before the first document, the character set gets index 2. A
    // second document then rewrites the content of entry 2 instead of adding a second declaration.
    if (contentTypeEntry >= 0) {
        metaEntries[contentTypeEntry].content = contentType;
        return kResultOk;
    }
    // On failure the index stays -1, so the next beginDocument tries to add the entry again. The
    // document is already open and its DOCTYPE written at this point.
    if (!metaEntries.add(MetaEntry{htmlAscii("content-type"), contentType, true}))
        return kOutOfMemory;
    contentTypeEntry = metaEntries.count() - 1;
    return kResultOk;
}

// A start tag without end tag.
tresult HtmlWriter::writeMeta(const MetaEntry& entry) {
    auto attributes = adopt(CreateStringDictionary());
    if (!attributes)
        return kOutOfMemory;
    attributes->append(htmlAscii(entry.httpEquiv ? "http-equiv" : "name"), entry.name);
    attributes->append(htmlAscii("content"), entry.content);
    // startElement counts the element as open, but a meta tag is never ended. Without putting the
    // depth back, each entry would push the following lines one tab further in and getDepth would
    // be too high.
    int32 openElements = depth;
    tresult result = ElementOutput::startElement(state(), escaper, htmlAscii("meta"), attributes.get());
    depth = openElements;
    return result;
}

tresult HtmlWriter::writeHead(const String& title) {
    tresult result = ElementOutput::startElement(state(), escaper, htmlAscii("head"), nullptr);
    // Only a missing document ends the method early. A refused output is sticky, so the closing
    // endElement reports it.
    if (result == kUnexpected)
        return result;

    // Taken after the head element was started, so the title line is indented one level below it.
    String line = indentation();
    String encoded;
    // The title is text and needs escaping, whereas the style sheet below goes out unchanged: HTML
    // does not resolve references inside a style element, so an escaped ">" in a selector would
    // break the rule.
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
    return ElementOutput::endElement(state(), htmlAscii("head"));
}

}  // namespace

ITextWriter* createHtmlTextWriter() {
    auto* writer = new (std::nothrow) HtmlWriter();
    return writer ? static_cast<IHtmlWriter*>(writer) : nullptr;
}

}  // namespace Quorix
