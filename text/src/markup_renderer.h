// The renderer base and the tables of the HTML, RTF and DocBook writers (internal).
#pragma once

#include "markup_writer.h"
#include "quorix/markup.h"

namespace Quorix {

// A renderer keeps the escaper and the line end of the writer that made it. A format derives
// from it and appends the fragment of each node type it supports in renderNode.
class MarkupRenderer : public Unknown, public IMarkupRenderer {
public:
    MarkupRenderer(const MarkupEscaper& escaper, int32 lineFormat)
        : escaper(escaper), lineFormat(lineFormat) {}

    uint32 retain() override { return Unknown::retain(); }
    uint32 release() override { return Unknown::release(); }
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IMarkupRenderer)
        return Unknown::queryInterface(iid, object);
    }

    IMarkupTable* createTable() override;
    tresult render(String& out, const MarkupNode& node) override;

    // The node's text, escaped when the node asks for it.
    String content(const MarkupNode& node) const;

protected:
    // Appends the fragment of node to out: kResultOk, or kInvalidArgument for a node type
    // that the format does not support.
    virtual tresult renderNode(String& out, const MarkupNode& node) = 0;

    // CR LF for line format 1, CR for 2, else LF.
    const String& lineEnd() const { return getLineEndString(lineFormat); }
    // The node's value as a name or address, escaped for an attribute value.
    String escapedValue(const MarkupNode& node) const;
    // Whether a link to address may be written: it starts with "http:", "https:", "mailto:"
    // or "#", letters in either case.
    static bool isAllowedLinkTarget(const String& address);
    // The table of a table node with a reference for the caller; null when the node holds
    // none (kResultOk) or something else (kInvalidArgument in result).
    static IMarkupTable* tableOf(const MarkupNode& node, tresult& result);
    // For each row: rowStart, then cellStart, the cell text and cellEnd for each column of
    // the first row, then rowEnd.
    static void appendRows(String& out, IMarkupTable& table, const String& rowStart, const String& cellStart,
                           const String& cellEnd, const String& rowEnd);

    const MarkupEscaper& escaper;
    int32 lineFormat;
};

// New writers for CreateTextWriter (ClassID::HtmlWriter, RtfWriter, DocBookWriter); null
// when memory is short.
ITextWriter* createHtmlTextWriter();
ITextWriter* createRtfTextWriter();
ITextWriter* createDocBookTextWriter();

}  // namespace Quorix
