// The renderer base and the tables of the HTML, RTF and DocBook writers (internal).
#pragma once

#include "markup_writer.h"
#include "quorix/markup.h"

#include <span>

namespace Quorix {

class MarkupRenderer;

// The fragments of a markup language (LE: the renderer's line end). A node type that none of
// the lists and functions covers is not supported.
struct MarkupFormat {
    // open, [LE,] the content, close[, LE]
    struct Enclosure {
        int32 type;
        const char* open;
        const char* close;
        bool lineEndAfterOpen;
        bool lineEndAfterClose;
    };
    // before, the escaped name or address, after, then the content and close unless close is
    // null[, LE]. A link (MarkupNodeType::kLink) to a refused address gives only the content[, LE].
    struct Reference {
        int32 type;
        const char* before;
        const char* after;
        const char* close;
        bool lineEnd;
    };
    // A node without content: the text and LE.
    struct Fixed {
        int32 type;
        const char* text;
    };

    std::span<const Enclosure> enclosures;
    std::span<const Reference> references;
    std::span<const Fixed> fixed;
    // Opened in the order bold, italic, underline around the content and closed in reverse;
    // null: no styled text.
    const char* styleOpen[3];
    const char* styleClose[3];
    // The start and the end of an ordered and a bulleted list (each with LE); null: no lists.
    const char* listStart[2];
    const char* listEnd[2];
    // Appends a heading node, and a table; null where the language has none.
    void (*heading)(const MarkupRenderer& renderer, String& out, const MarkupNode& node);
    void (*table)(const MarkupRenderer& renderer, String& out, IMarkupTable& table);
};

// A renderer keeps the format, the escaper and the line end of the writer that made it.
class MarkupRenderer final : public Unknown, public IMarkupRenderer {
public:
    MarkupRenderer(const MarkupFormat& format, const MarkupEscaper& escaper, int32 lineFormat)
        : format(format), escaper(escaper), lineFormat(lineFormat) {}

    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IMarkupRenderer)
        return Unknown::queryInterface(iid, object);
    }

    IMarkupTable* createTable() override;
    tresult render(String& out, const MarkupNode& node) override;

    // The node's text, escaped when the node asks for it.
    String content(const MarkupNode& node) const;
    // CR LF for line format 1, CR for 2, else LF.
    const String& lineEnd() const { return getLineEndString(lineFormat); }
    // For each row: rowStart, then cellStart, the cell text and cellEnd for each column of
    // the first row, then rowEnd.
    static void appendRows(String& out, IMarkupTable& table, const String& rowStart, const String& cellStart,
                           const String& cellEnd, const String& rowEnd);

private:
    const MarkupFormat& format;
    const MarkupEscaper& escaper;
    int32 lineFormat;

    bool renderCommon(String& out, const MarkupNode& node);
    tresult renderTable(String& out, const MarkupNode& node);
};

// New writers for CreateTextWriter (ClassID::HtmlWriter, RtfWriter, DocBookWriter); null
// when memory is short.
ITextWriter* createHtmlTextWriter();
ITextWriter* createRtfTextWriter();
ITextWriter* createDocBookTextWriter();

}  // namespace Quorix
