// Formatted content for the HTML, RTF and DocBook writers: nodes, renderers and tables, and
// the writers' own interfaces.
#pragma once

#include "quorix/variant.h"
#include "quorix/xml.h"

namespace Quorix {

// Node types of MarkupNode; each renderer supports its own subset.
namespace MarkupNodeType {
constexpr int32 kText = 0;        // the content
constexpr int32 kLineBreak = 1;   //
constexpr int32 kHeading = 2;     // value: int32 level
constexpr int32 kStyledText = 3;  // value: int32 MarkupStyle bits
constexpr int32 kAnchor = 4;      // value: String name
constexpr int32 kAnchorLink = 5;  // value: String anchor name
constexpr int32 kLink = 6;        // value: String address
constexpr int32 kParagraph = 7;   //
constexpr int32 kListItem = 8;    //
constexpr int32 kListStart = 9;   // value: int32 kind, 0 ordered, else bulleted
constexpr int32 kListEnd = 10;    // value: int32 kind as for kListStart
constexpr int32 kTable = 11;      // value: IMarkupTable (empty: nothing is rendered)
constexpr int32 kRule = 12;       //
constexpr int32 kTitle = 1001;    //
constexpr int32 kProgramListing = 1002;
}  // namespace MarkupNodeType

// Style bits of MarkupNodeType::kStyledText.
namespace MarkupStyle {
constexpr int32 kBold = 1;
constexpr int32 kItalic = 2;
constexpr int32 kUnderline = 4;
}  // namespace MarkupStyle

// One piece of a caller's formatted text. Its content is text, escaped by the renderer's
// escaper when escape is set, or used unchanged (already markup of the target format).
struct MarkupNode {
    int32 type = MarkupNodeType::kText;
    String text;
    bool escape = true;
    // By type: an integer, a String, or an IMarkupTable; a string or table that the value
    // does not share must outlive the node.
    Variant value;
};

struct IMarkupTable;

// Turns nodes into text fragments of one markup language, to be written with
// IMarkupWriter::writeText. Names and addresses are escaped; a link address that does not
// start with "http:", "https:", "mailto:" or "#" (letters in either case) gives the link's
// content without the link.
struct IMarkupRenderer : IUnknown {
    QUORIX_DECLARE_IID(0xAC9B00B4, 0x866C, 0x4001, 0x8C, 0xB8, 0x74, 0xC2, 0x39, 0xD8, 0x26, 0xA7)

    // A new empty table with one reference for the caller (it keeps a reference to the
    // renderer); null when memory is short.
    virtual IMarkupTable* createTable() = 0;
    // out receives the fragment for node: kResultOk, or kInvalidArgument for a node type
    // the renderer does not support (out is then empty).
    virtual tresult render(String& out, const MarkupNode& node) = 0;

protected:
    ~IMarkupRenderer() = default;
};

// A cell holds a rendered fragment.
struct IMarkupTableCell : IUnknown {
    QUORIX_DECLARE_IID(0x82DB20BB, 0x3D39, 0x4B82, 0x91, 0xD3, 0x7F, 0x1D, 0x0F, 0xBE, 0x95, 0xDC)

    // The text becomes the table's renderer's fragment for node (nothing on the empty cell).
    virtual void setText(const MarkupNode& node) = 0;
    virtual const String& getText() = 0;

protected:
    ~IMarkupTableCell() = default;
};

struct IMarkupTableRow : IUnknown {
    QUORIX_DECLARE_IID(0x70EF9EED, 0x0B02, 0x4943, 0x93, 0x7E, 0x9E, 0x0C, 0xA5, 0x5F, 0xA1, 0x6E)

    // The cell (no reference added); an index outside the row gives a shared empty cell.
    virtual IMarkupTableCell* getCell(int32 index) = 0;

protected:
    ~IMarkupTableRow() = default;
};

struct IMarkupTable : IUnknown {
    QUORIX_DECLARE_IID(0xB9D7D6AB, 0x7A70, 0x48B4, 0x8E, 0x47, 0xFD, 0x9F, 0x12, 0x71, 0x46, 0x94)

    // Discards all rows and makes rows rows of columns empty cells.
    virtual tresult setSize(int32 rows, int32 columns) = 0;
    // The row count and the cell count of the first row (0 without rows).
    virtual void getSize(int32& rows, int32& columns) = 0;
    // The caption becomes the node's content (its type is not looked at).
    virtual void setCaption(const MarkupNode& node) = 0;
    virtual const String& getCaption() = 0;
    // The row (no reference added); an index outside the table gives a shared empty row.
    virtual IMarkupTableRow* getRow(int32 index) = 0;

protected:
    ~IMarkupTable() = default;
};

// The HTML 4.01 Transitional writer (CreateTextWriter with ClassID::HtmlWriter). Encodings as
// for the XML writer; the document begins with the document type and declares its character
// set in a content-type meta entry of the head.
struct IHtmlWriter : IElementWriter {
    QUORIX_DECLARE_IID(0x42DD4092, 0xAC3B, 0x4FF5, 0x9C, 0x8B, 0x20, 0x5C, 0x6E, 0xBC, 0xF4, 0x18)

    // A new renderer with one reference, using the writer's current line format.
    virtual IMarkupRenderer* getRenderer() = 0;
    // Appends a meta entry of the head ("http-equiv" or "name", and "content").
    virtual tresult addMeta(const String& name, const String& content, bool httpEquiv) = 0;
    // The style sheet of the head, written unescaped.
    virtual tresult setStyle(const String& css) = 0;
    // The head element: the escaped title, the meta entries and the style sheet.
    virtual tresult writeHead(const String& title) = 0;

protected:
    ~IHtmlWriter() = default;
};

// The RTF writer (CreateTextWriter with ClassID::RtfWriter): 8-bit ASCII output in the code
// page 1252 frame; escaping turns every UTF-16 unit above U+007F into "\uN?" and puts a
// backslash before "\", "{" and "}".
struct IRtfWriter : IMarkupWriter {
    QUORIX_DECLARE_IID(0x202944D4, 0xE3AF, 0x4172, 0xAC, 0x22, 0x9F, 0x5E, 0xD9, 0x57, 0x9C, 0xB0)

    // A new renderer with one reference, using the writer's current line format.
    virtual IMarkupRenderer* getRenderer() = 0;

protected:
    ~IRtfWriter() = default;
};

// The DocBook XML V4.2 writer (CreateTextWriter with ClassID::DocBookWriter): an XML document
// whose document type names the DocBook DTD and declares the parser's built-in entities.
struct IDocBookWriter : IXmlWriter {
    QUORIX_DECLARE_IID(0xEE838AEA, 0x062B, 0x4FF4, 0x89, 0xC6, 0xAB, 0xC5, 0x08, 0x32, 0xA2, 0x5B)

    using IXmlWriter::endElement;
    using IXmlWriter::startElement;

    // The writer's renderer with a reference for the caller: made on the first call with
    // the line format of that moment, and kept.
    virtual IMarkupRenderer* getRenderer() = 0;
    // A start tag without attributes, then the rendered content unless its text is empty.
    virtual tresult startElement(const char* name, const MarkupNode& content) = 0;
    virtual tresult endElement(const char* name) = 0;
    // refentry, refmeta with refentrytitle, and an open refsect1.
    virtual tresult beginReferenceEntry(const String& title) = 0;
    // Closes refsect1 and refentry.
    virtual tresult endReferenceEntry() = 0;

protected:
    ~IDocBookWriter() = default;
};

}  // namespace Quorix
