// The renderer base and the tables of the markup writers.
#include "markup_renderer.h"

#include "quorix/containers.h"

#include <new>

namespace Quorix {

namespace {

// Turns markup nodes into text by the entries of a format, and supplies the table object whose
// cells hold such text. MarkupRenderer::render tries renderCommon first and then the format's
// heading or table function; node text goes through content, which escapes it when the node asks
// for it. A table keeps its renderer and owns its rows, which own their cells. A cell renders its
// node at the moment it is set, so appendRows later only joins finished text. An index out of
// range leads to a shared empty row or cell, so callers can chain getRow and getCell without a
// null check.
class MarkupTable;

// Cells and rows belong to their table and count with it; the shared empty row and cell
// belong to nobody and are never freed.
class MarkupTableCell final : public IMarkupTableCell {
public:
    explicit MarkupTableCell(MarkupTable* table) : table(table) {}

    tresult queryInterface(const UID& iid, void** object) override;
    uint32 retain() override;
    uint32 release() override;

    void setText(const MarkupNode& node) override;
    const String& getText() override { return text; }

private:
    // Null only in the shared empty cell; each member that uses it tests for that first.
    MarkupTable* table;
    String text;
};

class MarkupTableRow final : public IMarkupTableRow {
public:
    explicit MarkupTableRow(MarkupTable* table) : table(table) {}
    ~MarkupTableRow() {
        for (MarkupTableCell* cell : cells)
            delete cell;
    }
    // The destructor deletes the cells, so a copied row would delete them a second time.
    MarkupTableRow(const MarkupTableRow&) = delete;
    MarkupTableRow& operator=(const MarkupTableRow&) = delete;

    tresult queryInterface(const UID& iid, void** object) override;
    uint32 retain() override;
    uint32 release() override;

    IMarkupTableCell* getCell(int32 index) override;

    // Appends count empty cells; false when memory is short.
    bool addCells(int32 count) {
        if (!cells.resize(count))
            return false;
        for (int32 i = 0; i < count; i++) {
            // A cell that could not be added is not yet owned by the row and is deleted here;
            // those added before it go with the row's destructor.
            auto* cell = new (std::nothrow) MarkupTableCell(table);
            if (!cell || !cells.add(cell)) {
                delete cell;
                return false;
            }
        }
        return true;
    }
    int32 cellCount() const { return cells.count(); }

private:
    MarkupTable* table;
    Vector<MarkupTableCell*> cells{5};
};

class MarkupTable final : public Unknown, public IMarkupTable {
public:
    explicit MarkupTable(MarkupRenderer* renderer) : renderer(share(renderer)) {}
    ~MarkupTable() override { removeRows(); }

    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IMarkupTable)
        return Unknown::queryInterface(iid, object);
    }

    // Builds the grid anew: the old rows and their texts are deleted first, so row and cell
    // pointers obtained earlier end with this call. A row count of 0 or less leaves an empty table
    // and succeeds; a negative column count gives rows without cells, so (3, -1) makes three rows
    // of no columns. When memory runs short the table is left empty, never half built.
    tresult setSize(int32 rowCount, int32 columnCount) override {
        removeRows();
        if (rowCount <= 0)
            return kResultOk;
        if (columnCount < 0)
            columnCount = 0;
        if (!rows.resize(rowCount))
            return kOutOfMemory;
        for (int32 i = 0; i < rowCount; i++) {
            auto* row = new (std::nothrow) MarkupTableRow(this);
            if (!row)
                return failSize();
            // Added before its cells are made, so that failSize also deletes a row whose addCells
            // fails.
            rows.add(row);  // the room is there
            if (!row->addCells(columnCount))
                return failSize();
        }
        return kResultOk;
    }
    void getSize(int32& rowCount, int32& columnCount) override {
        rowCount = rows.count();
        // The first row speaks for all, since setSize gives each row the same number of cells.
        // Without rows the column count is 0, even after setSize(0, 5).
        columnCount = rows.isEmpty() ? 0 : rows[0]->cellCount();
    }
    // Kept as finished text, already escaped if the node asked for it; whoever writes the caption
    // must not escape it again.
    void setCaption(const MarkupNode& node) override { caption = renderer->content(node); }
    const String& getCaption() override { return caption; }
    IMarkupTableRow* getRow(int32 index) override;

    MarkupRenderer& getRenderer() { return *renderer; }

private:
    AutoPtr<MarkupRenderer> renderer;
    Vector<MarkupTableRow*> rows{5};  // deleted with the table
    String caption;

    void removeRows() {
        for (MarkupTableRow* row : rows)
            delete row;
        rows.removeAll();
    }
    tresult failSize() {
        removeRows();
        return kOutOfMemory;
    }
};

MarkupTableRow& emptyRow() {
    // Without a table and without cells: its getCell answers the shared empty cell for any index,
    // so getRow(-1)->getCell(2)->getText() still works.
    static MarkupTableRow row(nullptr);
    return row;
}

MarkupTableCell& emptyCell() {
    static MarkupTableCell cell(nullptr);
    return cell;
}

// queryInterface of a row or cell: its own interface and IUnknown.
template <class Interface>
tresult queryPart(Interface* part, const UID& iid, void** object) {
    if (iid == Interface::iid || iid == IUnknown::iid) {
        *object = part;
        // The reference handed out is counted on the table, because retain of a row or cell
        // forwards there.
        part->retain();
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

tresult MarkupTableCell::queryInterface(const UID& iid, void** object) {
    return queryPart<IMarkupTableCell>(this, iid, object);
}
uint32 MarkupTableCell::retain() {
    return table ? table->retain() : 1;
}
uint32 MarkupTableCell::release() {
    return table ? table->release() : 1;
}

void MarkupTableCell::setText(const MarkupNode& node) {
    // Without a table this does nothing, which keeps the shared cell empty for everyone who
    // reaches it. A node that cannot be rendered leaves the cell's text empty, as render clears
    // its output on failure.
    if (table)
        table->getRenderer().render(text, node);
}

tresult MarkupTableRow::queryInterface(const UID& iid, void** object) {
    return queryPart<IMarkupTableRow>(this, iid, object);
}
uint32 MarkupTableRow::retain() {
    return table ? table->retain() : 1;
}
uint32 MarkupTableRow::release() {
    return table ? table->release() : 1;
}

IMarkupTableCell* MarkupTableRow::getCell(int32 index) {
    if (index < 0 || index >= cells.count())
        return &emptyCell();
    return cells[index];
}

IMarkupTableRow* MarkupTable::getRow(int32 index) {
    if (index < 0 || index >= rows.count())
        return &emptyRow();
    return rows[index];
}

// Only the letters of chars are folded to lower case, so prefix must be given in lower case. For
// "HTTP:" against "http:" each capital is folded before it is compared; "htt" fails at i = 3,
// where the length ends.
bool startsWithIgnoringCase(const uchar* chars, int32 length, const char* prefix) {
    int32 i = 0;
    for (; prefix[i] != 0; i++) {
        if (i >= length)
            return false;
        uchar c = chars[i];
        if (c >= 'A' && c <= 'Z')
            c = uchar(c - 'A' + 'a');
        if (c != uchar(prefix[i]))
            return false;
    }
    return true;
}

// Links are written only to addresses that start with "http:", "https:", "mailto:" or "#",
// letters in either case; anything else (other schemes, relative or blank-led addresses)
// could run script or lead out of the document unnoticed.
bool isAllowedLinkTarget(const String& address) {
    const uchar* chars = address.text();
    int32 length = address.length();
    if (!chars)
        return false;
    return chars[0] == '#' || startsWithIgnoringCase(chars, length, "http:") ||
           startsWithIgnoringCase(chars, length, "https:") ||
           startsWithIgnoringCase(chars, length, "mailto:");
}

}  // namespace

IMarkupTable* MarkupRenderer::createTable() {
    return new (std::nothrow) MarkupTable(this);
}

tresult MarkupRenderer::render(String& out, const MarkupNode& node) {
    // Built apart from out, which is replaced rather than appended to and is left empty on any
    // error.
    String fragment;
    tresult result = kResultOk;
    // The format's lists come first, so a heading or table type entered there never reaches the
    // functions below. A type the format provides nothing for ends as kInvalidArgument.
    if (renderCommon(fragment, node))
        result = kResultOk;
    else if (node.type == MarkupNodeType::kHeading && format.heading)
        format.heading(*this, fragment, node);
    else if (node.type == MarkupNodeType::kTable && format.table)
        result = renderTable(fragment, node);
    else
        result = kInvalidArgument;
    if (result != kResultOk)
        fragment.empty();
    out = fragment;
    return result;
}

// The nodes of the format's lists; false for any other node.
bool MarkupRenderer::renderCommon(String& out, const MarkupNode& node) {
    if (node.type == MarkupNodeType::kText) {
        out.append(content(node));
        return true;
    }
    // A format whose first opening text is null has no inline styles of its own; the node then
    // falls through to the lists below.
    if (node.type == MarkupNodeType::kStyledText && format.styleOpen[0]) {
        const int32 bits[] = {MarkupStyle::kBold, MarkupStyle::kItalic, MarkupStyle::kUnderline};
        int32 style = node.value.asInt();
        for (int32 i = 0; i < 3; i++)
            if (style & bits[i])
                out.appendASCII(format.styleOpen[i]);
        out.append(content(node));
        // Closed in reverse order so that the marks nest: bold with underline opens 0 then 2 and
        // closes 2 then 0.
        for (int32 i = 2; i >= 0; i--)
            if (style & bits[i])
                out.appendASCII(format.styleClose[i]);
        return true;
    }
    if ((node.type == MarkupNodeType::kListStart || node.type == MarkupNodeType::kListEnd) &&
        format.listStart[0]) {
        const char* const* texts =
            node.type == MarkupNodeType::kListStart ? format.listStart : format.listEnd;
        // The value picks the kind of list: 0 takes the first text, anything else the second.
        // Start and end nodes need the same value for their marks to match.
        out.appendASCII(texts[node.value.asInt() == 0 ? 0 : 1]).append(lineEnd());
        return true;
    }
    for (const MarkupFormat::Enclosure& enclosure : format.enclosures) {
        if (enclosure.type != node.type)
            continue;
        out.appendASCII(enclosure.open);
        if (enclosure.lineEndAfterOpen)
            out.append(lineEnd());
        out.append(content(node)).appendASCII(enclosure.close);
        if (enclosure.lineEndAfterClose)
            out.append(lineEnd());
        return true;
    }
    for (const MarkupFormat::Reference& reference : format.references) {
        if (reference.type != node.type)
            continue;
        String target = node.value.asString();
        // A link with a refused address keeps its content as plain text, and still gets the line
        // end below if the entry asks for one.
        if (node.type == MarkupNodeType::kLink && !isAllowedLinkTarget(target)) {
            out.append(content(node));
        } else {
            String encoded;
            // The target is escaped whatever node.escape says; that flag governs only the node's
            // text.
            escaper.encode(encoded, target);
            out.appendASCII(reference.before).append(encoded).appendASCII(reference.after);
            // Without a closing text the entry stands alone, and the node's content is not
            // written.
            if (reference.close)
                out.append(content(node)).appendASCII(reference.close);
        }
        if (reference.lineEnd)
            out.append(lineEnd());
        return true;
    }
    for (const MarkupFormat::Fixed& fixed : format.fixed) {
        if (fixed.type == node.type) {
            out.appendASCII(fixed.text).append(lineEnd());
            return true;
        }
    }
    return false;
}

String MarkupRenderer::content(const MarkupNode& node) const {
    if (!node.escape)
        return node.text;
    String encoded;
    escaper.encode(encoded, node.text);
    return encoded;
}

// A table node without a table renders as nothing; one with any other value is an error.
tresult MarkupRenderer::renderTable(String& out, const MarkupNode& node) {
    if (node.value.isEmpty() || (node.value.isObject() && !node.value.objectValue()))
        return kResultOk;
    // A value that is not an object is passed on as null and ends in kInvalidArgument, unlike the
    // empty value accepted above.
    auto table = queryInterfacePtr<IMarkupTable>(node.value.isObject() ? node.value.objectValue() : nullptr);
    if (!table)
        return kInvalidArgument;
    format.table(*this, out, *table);
    return kResultOk;
}

void MarkupRenderer::appendRows(String& out, IMarkupTable& table, const String& rowStart,
                                const String& cellStart, const String& cellEnd, const String& rowEnd) {
    int32 rowCount = 0;
    int32 columnCount = 0;
    table.getSize(rowCount, columnCount);
    for (int32 r = 0; r < rowCount; r++) {
        IMarkupTableRow* row = table.getRow(r);
        out.append(rowStart);
        for (int32 c = 0; c < columnCount; c++) {
            out.append(cellStart);
            // Cell text goes out as it is, since setText has already rendered it; escaping here
            // would do it twice. The four surrounding texts are also appended unchanged, so they
            // must be ready markup.
            out.append(row->getCell(c)->getText());
            out.append(cellEnd);
        }
        out.append(rowEnd);
    }
}

}  // namespace Quorix
