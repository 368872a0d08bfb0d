// The HTML, RTF and DocBook writers through CreateTextWriter: their renderers per node type,
// tables, link targets, escaping, document frames, and a sample document per writer compared
// with its expected text in tests/data/text/markup/.
#include "quorix/memorystream.h"
#include "quorix/quorixtext.h"
#include "quorix/autoptr.h"
#include "test_stream.h"
#include "test_xml.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using Quorix::Test::text;
using Quorix::Test::textValue;

using namespace Quorix;
using Quorix::Test::bytesOf;
using Quorix::Test::toUTF8;

namespace {

// The writer of classId through its own interface W; null when it cannot be made.
template <class W>
W* createWriter(const UID& classId) {
    // CreateTextWriter hands over one reference and the interface query adds another. The first is
    // dropped once the query is done, so the caller ends up with exactly one reference to release
    // or adopt.
    ITextWriter* writer = CreateTextWriter(classId);
    if (!writer)
        return nullptr;
    W* result = queryInterfaceOf<W>(writer);
    // Released whether or not W was answered: with a result the writer lives on through it, and
    // without one nothing is left holding the writer.
    writer->release();
    return result;
}

// A new reference to the renderer of a writer of any of the three kinds.
IMarkupRenderer* rendererOf(ITextWriter& writer) {
    // The renderer is asked for through each kind's own interface, so the three are tried in turn.
    // The reference that each successful query adds is released again at once, and only the
    // renderer's own reference goes to the caller. It stays null for a writer of no known kind.
    IMarkupRenderer* renderer = nullptr;
    if (auto* html = queryInterfaceOf<IHtmlWriter>(&writer)) {
        renderer = html->getRenderer();
        html->release();
    } else if (auto* rtf = queryInterfaceOf<IRtfWriter>(&writer)) {
        renderer = rtf->getRenderer();
        rtf->release();
    } else if (auto* docBook = queryInterfaceOf<IDocBookWriter>(&writer)) {
        renderer = docBook->getRenderer();
        docBook->release();
    }
    return renderer;
}

// A renderer of the writer classId made while the writer's line format is lineFormat.
IMarkupRenderer* createRenderer(const UID& classId, int32 lineFormat = LineFormat::kLF) {
    ITextWriter* writer = CreateTextWriter(classId);
    if (!writer)
        return nullptr;
    // Must come before the renderer is requested, because a renderer keeps the line format of its
    // making. Setting it afterwards would leave the writer's default line ends in everything
    // rendered.
    writer->setLineFormat(lineFormat);
    IMarkupRenderer* renderer = rendererOf(*writer);
    writer->release();  // the renderer outlives its writer
    return renderer;
}

// Builds a node in one expression for the tables below. What value means depends on type: a level
// for headings, style bits for styled text, a target for links, the table object for tables. With
// escape false the text counts as finished markup and is written unchanged.
MarkupNode node(int32 type, const char* text = "", Variant value = Variant(), bool escape = true) {
    MarkupNode n;
    n.type = type;
    // Needs the qualified name, because the parameter called text hides the function of that name
    // here.
    n.text = Quorix::Test::text(text);
    n.value = value;
    n.escape = escape;
    return n;
}

// Renders one node and returns the output as UTF-8. The output string starts as "stale", so a
// renderer that fails or writes nothing must still clear it: cases that expect "" would otherwise
// see the old content.
std::string rendered(IMarkupRenderer& renderer, const MarkupNode& n, tresult* result = nullptr) {
    String out = text("stale");
    tresult r = renderer.render(out, n);
    if (result)
        *result = r;
    return toUTF8(out);
}

// The expected text of a sample document; a missing file fails the test.
std::string readFixture(const char* name) {
    std::string path = std::string(TESSALY_DATA_DIR) + "/text/markup/" + name;
    // Binary mode keeps the file's line ends as they are, since the samples are compared byte for
    // byte.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // only recorded. The empty string returned next also makes the caller's comparison fail.
        ADD_FAILURE() << "missing fixture " << path;
        return std::string();
    }
    std::ostringstream out;
    out << file.rdbuf();
    return out.str();
}

// One row of a renderer test: the node to render, then the expected text and result. The two
// defaulted members come last so that most rows can leave them out. A row with escape false must
// therefore spell out kResultOk before it.
struct NodeCase {
    int32 type;
    const char* text;
    Variant value;
    const char* expected;
    tresult result = kResultOk;
    bool escape = true;
};

// Runs all cases through a single renderer, so state carried over from one node to the next, for
// example after a refused type, would show up in a later case. The renderer is made with LF line
// ends, which is why the expected texts end in "\n".
void checkNodes(const UID& classId, const std::vector<NodeCase>& cases) {
    auto renderer = adopt(createRenderer(classId));
    ASSERT_NE(renderer.get(), nullptr);
    for (const NodeCase& c : cases) {
        // Names the failing row, since each case fails at the same source line.
        SCOPED_TRACE(testing::Message()
                     << "type " << c.type << " text " << c.text << " value " << toUTF8(c.value.asString()));
        tresult result = kResultOk;
        EXPECT_EQ(rendered(*renderer.get(), node(c.type, c.text, c.value, c.escape), &result), c.expected);
        EXPECT_EQ(result, c.result);
    }
}

// Link targets that every renderer refuses to write as a link.
const char* const kRefusedTargets[] = {
    "javascript:alert(1)",     "JavaScript:alert(1)", " http://example.com", "java\tscript:x", "vbscript:x",
    "data:text/html,<b>x</b>", "page.html",           "//example.com/",      "http",           "",
    "\xE2\x80\x8Bhttp://x",
};

// Each writer answers its own interface and those it extends, and no other writer's.
TEST(MarkupWriters, Interfaces) {
    // Lists per writer both sides of the interface hierarchy. The HTML writer is an element writer
    // but not an XML writer, the DocBook writer is both, and the RTF writer is neither of the two.
    const struct {
        const UID& classId;
        std::vector<UID> answered;
        std::vector<UID> refused;
    } cases[] = {
        {ClassID::HtmlWriter,
         {IHtmlWriter::iid, IElementWriter::iid, IMarkupWriter::iid, ITextWriter::iid, IUnknown::iid},
         {IXmlWriter::iid, IRtfWriter::iid, IDocBookWriter::iid}},
        {ClassID::RtfWriter,
         {IRtfWriter::iid, IMarkupWriter::iid, ITextWriter::iid, IUnknown::iid},
         {IElementWriter::iid, IHtmlWriter::iid}},
        {ClassID::DocBookWriter,
         {IDocBookWriter::iid, IXmlWriter::iid, IElementWriter::iid, IMarkupWriter::iid, ITextWriter::iid},
         {IHtmlWriter::iid, IRtfWriter::iid}},
    };
    for (const auto& c : cases) {
        auto writer = adopt(CreateTextWriter(c.classId));
        ASSERT_NE(writer.get(), nullptr);
        for (const UID& iid : c.answered) {
            void* out = nullptr;
            ASSERT_EQ(writer->queryInterface(iid, &out), kResultOk);
            // Each successful query adds a reference, which has to be given back or the writer
            // would never be freed.
            static_cast<IUnknown*>(out)->release();
        }
        for (const UID& iid : c.refused) {
            // Starts as a valid pointer on purpose: a refused query must set it to null, and a
            // null start could not show that.
            void* out = writer.get();
            EXPECT_EQ(writer->queryInterface(iid, &out), kNoInterface);
            EXPECT_EQ(out, nullptr);
        }
    }
}

// The HTML and RTF writers make a new renderer on every request, the DocBook writer keeps
// its first; a renderer keeps the line format of its making.
TEST(MarkupWriters, RenderersKeepTheirLineFormat) {
    const struct {
        const UID& classId;
        bool kept;
        const char* lineBreak;  // without line end
    } cases[] = {
        {ClassID::HtmlWriter, false, "<br>"},
        {ClassID::RtfWriter, false, "\\line"},
        {ClassID::DocBookWriter, true, ""},
    };
    for (const auto& c : cases) {
        auto writer = adopt(CreateTextWriter(c.classId));
        ASSERT_NE(writer.get(), nullptr);
        // The format is changed between the two requests, so each renderer's line break tells
        // which setting was in force when it was made.
        writer->setLineFormat(LineFormat::kCRLF);
        auto first = adopt(rendererOf(*writer.get()));
        writer->setLineFormat(LineFormat::kCR);
        auto second = adopt(rendererOf(*writer.get()));
        ASSERT_NE(first.get(), nullptr);
        ASSERT_NE(second.get(), nullptr);
        // Both renderers are still held at this point, so two separate objects cannot share an
        // address, and equal pointers really mean the same renderer.
        EXPECT_EQ(first.get() == second.get(), c.kept);
        EXPECT_EQ(rendered(*first.get(), node(MarkupNodeType::kLineBreak)),
                  std::string(c.lineBreak) + "\r\n");
        // For HTML the second renderer gives "<br>\r". For DocBook it is the first one again and
        // still ends lines with "\r\n", although the writer has been set to CR since.
        EXPECT_EQ(rendered(*second.get(), node(MarkupNodeType::kLineBreak)),
                  std::string(c.lineBreak) + (c.kept ? "\r\n" : "\r"));
    }
}

// Expected HTML per node type. Content is escaped unless the node says otherwise, attribute values
// also have their quotes escaped, and a type the renderer does not support gives an empty text and
// kInvalidArgument.
TEST(HtmlRenderer, NodeTypes) {
    // Styles are bits: 1 is bold, 2 italic, 4 underline, so 5 gives b around u and 7 nests b, i
    // and u. List value 0 means an ordered list, while 2 and -1 both give an unordered one. A
    // table node with an empty or null value renders nothing and still succeeds, but a string
    // there is an error. Link schemes are matched without regard to case and written as given.
    std::vector<NodeCase> cases = {
        {MarkupNodeType::kText, "a<b & \"c\"", {}, "a&lt;b &amp; &quot;c&quot;"},
        {MarkupNodeType::kText, "a<b>", {}, "a<b>", kResultOk, false},
        {MarkupNodeType::kLineBreak, "", {}, "<br>\n"},
        {MarkupNodeType::kHeading, "Title & more", Variant(3), "<h3>Title &amp; more</h3>\n"},
        {MarkupNodeType::kStyledText, "x", Variant(5), "<b><u>x</u></b>"},
        {MarkupNodeType::kStyledText, "x", Variant(7), "<b><i><u>x</u></i></b>"},
        {MarkupNodeType::kStyledText, "x", Variant(0), "x"},
        {MarkupNodeType::kAnchor, "", textValue("top \"1\"<"), "<a name=\"top &quot;1&quot;&lt;\">\n"},
        {MarkupNodeType::kAnchorLink, "Up", textValue("top\">x"), "<a href=\"#top&quot;&gt;x\">Up</a>\n"},
        {MarkupNodeType::kLink, "Site", textValue("https://example.com/?a=1&b=\"2\""),
         "<a href=\"https://example.com/?a=1&amp;b=&quot;2&quot;\">Site</a>\n"},
        {MarkupNodeType::kLink, "Web", textValue("HTTP://example.com"),
         "<a href=\"HTTP://example.com\">Web</a>\n"},
        {MarkupNodeType::kLink, "Mail", textValue("MailTo:a@b.c"), "<a href=\"MailTo:a@b.c\">Mail</a>\n"},
        {MarkupNodeType::kLink, "Part", textValue("#part"), "<a href=\"#part\">Part</a>\n"},
        {MarkupNodeType::kParagraph, "Para", {}, "<p>\nPara</p>\n"},
        {MarkupNodeType::kListItem, "Item", {}, "<li>Item</li>\n"},
        {MarkupNodeType::kListStart, "", Variant(0), "<ol>\n"},
        {MarkupNodeType::kListStart, "", Variant(2), "<ul>\n"},
        {MarkupNodeType::kListEnd, "", Variant(0), "</ol>\n"},
        {MarkupNodeType::kListEnd, "", Variant(-1), "</ul>\n"},
        {MarkupNodeType::kTable, "", {}, ""},
        {MarkupNodeType::kTable, "", Variant(static_cast<IUnknown*>(nullptr)), ""},
        {MarkupNodeType::kTable, "", textValue("no table"), "", kInvalidArgument},
        {MarkupNodeType::kRule, "", {}, "<hr>\n"},
        {MarkupNodeType::kTitle, "T", {}, "", kInvalidArgument},
        {MarkupNodeType::kProgramListing, "P", {}, "", kInvalidArgument},
        {13, "x", {}, "", kInvalidArgument},
        {-1, "x", {}, "", kInvalidArgument},
    };
    // A refused target leaves the content, still escaped, in place of the link.
    for (const char* target : kRefusedTargets)
        cases.push_back({MarkupNodeType::kLink, "Run <me>", textValue(target), "Run &lt;me&gt;\n"});
    checkNodes(ClassID::HtmlWriter, cases);
}

// In RTF the backslash and both braces are escaped, and characters beyond ASCII become a decimal
// escape followed by "?" as a fallback. The space after a control word such as "\b " ends that
// word, so following text cannot run into it. Styles are closed in reverse order of opening.
TEST(RtfRenderer, NodeTypes) {
    std::vector<NodeCase> cases = {
        {MarkupNodeType::kText, "a{b}\\c", {}, "a\\{b\\}\\\\c"},
        {MarkupNodeType::kText, "\xC3\xA9", {}, "\\u233?"},
        {MarkupNodeType::kText, "{\\b x}", {}, "{\\b x}", kResultOk, false},
        {MarkupNodeType::kLineBreak, "", {}, "\\line\n"},
        {MarkupNodeType::kHeading, "Head", Variant(2), "\\par\\b Head\\b0\\par\n"},
        {MarkupNodeType::kStyledText, "x", Variant(7), "\\b \\i \\ul x\\ulnone \\i0 \\b0 "},
        {MarkupNodeType::kStyledText, "x", Variant(2), "\\i x\\i0 "},
        {MarkupNodeType::kTable, "", {}, ""},
    };
    // The value "#a" is a link target that the HTML renderer accepts, so these refusals come from
    // the node type and not from its target.
    for (int32 type : {4, 5, 6, 7, 8, 9, 10, 12, 1001, 1002})
        cases.push_back({type, "x", textValue("#a"), "", kInvalidArgument});
    checkNodes(ClassID::RtfWriter, cases);
}

// Heading levels are limited to 1 to 9: 0 and -4 give sect1, 12 gives sect9. Links stay inline
// with no line end after them, unlike in HTML. Titles and program listings are supported only
// here, while a rule is refused.
TEST(DocBookRenderer, NodeTypes) {
    std::vector<NodeCase> cases = {
        {MarkupNodeType::kText, "a<b", {}, "a&lt;b"},
        {MarkupNodeType::kText, "<b/>", {}, "<b/>", kResultOk, false},
        {MarkupNodeType::kLineBreak, "", {}, "\n"},
        {MarkupNodeType::kHeading, "H", Variant(0), "<bridgehead renderas=\"sect1\">H</bridgehead>\n"},
        {MarkupNodeType::kHeading, "H", Variant(3), "<bridgehead renderas=\"sect3\">H</bridgehead>\n"},
        {MarkupNodeType::kHeading, "H", Variant(-4), "<bridgehead renderas=\"sect1\">H</bridgehead>\n"},
        {MarkupNodeType::kHeading, "H", Variant(12), "<bridgehead renderas=\"sect9\">H</bridgehead>\n"},
        {MarkupNodeType::kStyledText, "x", Variant(7),
         "<emphasis role=\"bold\"><emphasis role=\"italic\"><emphasis role=\"underline\">x"
         "</emphasis></emphasis></emphasis>"},
        {MarkupNodeType::kStyledText, "x", Variant(4), "<emphasis role=\"underline\">x</emphasis>"},
        {MarkupNodeType::kAnchor, "", textValue("id\"1"), "<anchor id=\"id&quot;1\"/>\n"},
        {MarkupNodeType::kAnchorLink, "See", textValue("a&b"), "<link linkend=\"a&amp;b\">See</link>"},
        {MarkupNodeType::kLink, "Site", textValue("http://x/?a&b"),
         "<ulink url=\"http://x/?a&amp;b\">Site</ulink>"},
        {MarkupNodeType::kLink, "Mail", textValue("mailto:a@b.c"),
         "<ulink url=\"mailto:a@b.c\">Mail</ulink>"},
        {MarkupNodeType::kParagraph, "P", {}, "<para>\nP</para>\n"},
        {MarkupNodeType::kListItem, "I", {}, "<listitem>I</listitem>\n"},
        {MarkupNodeType::kListStart, "", Variant(0), "<orderedlist>\n"},
        {MarkupNodeType::kListStart, "", Variant(1), "<itemizedlist>\n"},
        {MarkupNodeType::kListEnd, "", Variant(0), "</orderedlist>\n"},
        {MarkupNodeType::kListEnd, "", Variant(1), "</itemizedlist>\n"},
        {MarkupNodeType::kTable, "", {}, ""},
        {MarkupNodeType::kTitle, "T&", {}, "<title>T&amp;</title>\n"},
        {MarkupNodeType::kProgramListing,
         "if (a < b)",
         {},
         "<programlisting>\nif (a &lt; b)</programlisting>\n"},
        {MarkupNodeType::kRule, "", {}, "", kInvalidArgument},
        {1003, "", {}, "", kInvalidArgument},
    };
    // As in HTML the escaped content takes the place of the link, but with no line end, because
    // DocBook links have none either.
    for (const char* target : kRefusedTargets)
        cases.push_back({MarkupNodeType::kLink, "Run <me>", textValue(target), "Run &lt;me&gt;"});
    checkNodes(ClassID::DocBookWriter, cases);
}

// A table of two rows: "a<1" and a bold "b", then "c" and an empty cell; caption "Q&A".
IMarkupTable* sampleTable(IMarkupRenderer& renderer) {
    // The table arrives with one reference, which passes to the caller; null is passed on when the
    // renderer makes no table.
    IMarkupTable* table = renderer.createTable();
    if (!table)
        return nullptr;
    // The size has to be set before any cell is filled: rows outside the table are a shared empty
    // row whose cells ignore setText, so the texts would be lost without an error.
    table->setSize(2, 2);
    table->setCaption(node(MarkupNodeType::kText, "Q&A"));
    table->getRow(0)->getCell(0)->setText(node(MarkupNodeType::kText, "a<1"));
    table->getRow(0)->getCell(1)->setText(node(MarkupNodeType::kStyledText, "b", Variant(1)));
    // The last cell is left unset, so the expected texts also cover how an empty cell is written.
    table->getRow(1)->getCell(0)->setText(node(MarkupNodeType::kText, "c"));
    return table;
}

// The same table through all three renderers. RTF has no place for the caption and leaves it out.
// It writes the row definition before and after the cells of each row, with one cellx per column,
// and keeps "a<1" as it is because "<" has no meaning there.
TEST(MarkupRenderers, Tables) {
    const struct {
        const UID& classId;
        const char* expected;
    } cases[] = {
        {ClassID::HtmlWriter,
         "<table>\n<caption>Q&amp;A</caption>\n"
         "<tr>\n<td>a&lt;1</td>\n<td><b>b</b></td>\n</tr>\n"
         "<tr>\n<td>c</td>\n<td></td>\n</tr>\n"
         "</table>\n"},
        {ClassID::RtfWriter,
         "\\trowd\\trautofit1\n\\intbl\n\\cellx1000\n\\cellx1001\n{a<1\\cell \\b b\\b0 \\cell }\n"
         "{\\trowd\\trautofit1\n\\intbl\n\\cellx1000\n\\cellx1001\n\\row }\n"
         "\\trowd\\trautofit1\n\\intbl\n\\cellx1000\n\\cellx1001\n{c\\cell \\cell }\n"
         "{\\trowd\\trautofit1\n\\intbl\n\\cellx1000\n\\cellx1001\n\\row }\n"},
        {ClassID::DocBookWriter,
         "<table>\n<title>Q&amp;A</title>\n<tgroup cols=\"2\">\n<tbody>\n"
         "<row>\n<entry>a&lt;1</entry>\n<entry><emphasis role=\"bold\">b</emphasis></entry>\n</row>\n"
         "<row>\n<entry>c</entry>\n<entry></entry>\n</row>\n"
         "</tbody>\n</tgroup>\n</table>\n"},
    };
    for (const auto& c : cases) {
        auto renderer = adopt(createRenderer(c.classId));
        ASSERT_NE(renderer.get(), nullptr);
        auto table = adopt(sampleTable(*renderer.get()));
        ASSERT_NE(table.get(), nullptr);
        // Starts as a failure, so the check below passes only if rendering reported success
        // itself.
        tresult result = kResultFailed;
        EXPECT_EQ(rendered(*renderer.get(), node(MarkupNodeType::kTable, "", Variant(table.get())), &result),
                  c.expected);
        EXPECT_EQ(result, kResultOk);
    }
}

TEST(MarkupRenderers, TableShapeAndSharedEmptyParts) {
    auto renderer = adopt(createRenderer(ClassID::HtmlWriter));
    ASSERT_NE(renderer.get(), nullptr);
    auto table = adopt(renderer->createTable());
    ASSERT_NE(table.get(), nullptr);

    // Starts at -1 so that the zeros checked below must have been written by getSize.
    int32 rows = -1, columns = -1;
    table->getSize(rows, columns);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(columns, 0);
    // Negative counts are taken as 0, and a table without rows has no columns either: 0 by 4
    // becomes 0 by 0, and -1 by 2 does too. The reverse does not hold, as 3 by 0 keeps its three
    // rows.
    const struct {
        int32 rows, columns, expectedRows, expectedColumns;
    } sizes[] = {{3, 0, 3, 0}, {0, 4, 0, 0}, {2, 3, 2, 3}, {-1, 2, 0, 0}, {1, -5, 1, 0}};
    for (const auto& s : sizes) {
        // Out-of-range sizes are corrected silently, so the result is kResultOk even for negative
        // counts.
        EXPECT_EQ(table->setSize(s.rows, s.columns), kResultOk);
        table->getSize(rows, columns);
        EXPECT_EQ(rows, s.expectedRows) << s.rows << "x" << s.columns;
        EXPECT_EQ(columns, s.expectedColumns) << s.rows << "x" << s.columns;
    }

    // Rows and cells outside the table are one shared empty row and cell, which ignore
    // setText.
    table->setSize(2, 2);
    IMarkupTableRow* emptyRow = table->getRow(5);
    ASSERT_NE(emptyRow, nullptr);
    EXPECT_EQ(table->getRow(-1), emptyRow);
    // The row at index 1 is the last one inside the table, so it has to differ from the shared
    // row.
    EXPECT_NE(table->getRow(1), emptyRow);
    auto other = adopt(renderer->createTable());
    // This table was never given a size, so its row 0 is already outside. The same pointer shows
    // that the empty row is shared between tables and not kept per table.
    EXPECT_EQ(other->getRow(0), emptyRow);
    IMarkupTableCell* emptyCell = emptyRow->getCell(0);
    // Column 2 lies just behind the last cell of a real row and leads to the same empty cell as
    // the empty row does.
    EXPECT_EQ(table->getRow(0)->getCell(2), emptyCell);
    emptyCell->setText(node(MarkupNodeType::kText, "lost"));
    EXPECT_TRUE(emptyCell->getText().isEmpty());
    EXPECT_EQ(emptyRow->retain(), 1u);  // never counted, never freed
    EXPECT_EQ(emptyCell->release(), 1u);

    // setSize discards the texts; an unsupported node leaves an empty cell.
    IMarkupTableCell* cell = table->getRow(0)->getCell(0);
    cell->setText(node(MarkupNodeType::kText, "x"));
    EXPECT_EQ(toUTF8(cell->getText()), "x");
    // The HTML renderer refuses titles. The cell held "x" before, so the empty text shows that a
    // failed render replaces the old content and does not keep it.
    cell->setText(node(MarkupNodeType::kTitle, "t"));
    EXPECT_TRUE(cell->getText().isEmpty());
    cell->setText(node(MarkupNodeType::kText, "x"));
    // The size is the same as before and the texts are still dropped. The cell is fetched again
    // for the check, so the test does not depend on the earlier pointer staying valid.
    table->setSize(2, 2);
    EXPECT_TRUE(table->getRow(0)->getCell(0)->getText().isEmpty());

    // A caption is the node's content; markup given as such stays.
    table->setCaption(node(MarkupNodeType::kHeading, "<i>raw</i>", Variant(1), false));
    EXPECT_EQ(toUTF8(table->getCaption()), "<i>raw</i>");

    // Rows and cells answer their own interface and count with their table.
    void* out = nullptr;
    IMarkupTableRow* row = table->getRow(0);
    ASSERT_EQ(row->queryInterface(IMarkupTableRow::iid, &out), kResultOk);
    EXPECT_EQ(out, row);
    // Gives back the reference that the query added. The pointers from getRow and getCell
    // themselves are not released, since the table owns those parts.
    row->release();
    EXPECT_EQ(row->queryInterface(IMarkupTable::iid, &out), kNoInterface);
    // The pointer still held the row from the query before, so null here shows that a refused
    // query clears it.
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(row->getCell(1)->queryInterface(IUnknown::iid, &out), kResultOk);
    static_cast<IUnknown*>(out)->release();
}

// A table keeps its renderer, and a cell may hold a whole rendered table.
TEST(MarkupRenderers, TablesKeepTheirRendererAndNest) {
    // Held as a plain pointer because its reference is given up by hand halfway through the test.
    IMarkupRenderer* renderer = createRenderer(ClassID::HtmlWriter);
    ASSERT_NE(renderer, nullptr);
    auto inner = adopt(renderer->createTable());
    auto outer = adopt(renderer->createTable());
    // From here on only the tables keep the renderer alive. Filling cells below renders through
    // it, so a table that did not hold its own reference would use a freed object.
    renderer->release();  // the tables hold it now
    inner->setSize(1, 1);
    inner->getRow(0)->getCell(0)->setText(node(MarkupNodeType::kText, "in"));
    outer->setSize(1, 1);
    // The inner table must be filled first, because setText renders it at this moment and the cell
    // stores the resulting text. Without a caption set, no caption element is written.
    outer->getRow(0)->getCell(0)->setText(node(MarkupNodeType::kTable, "", Variant(inner.get())));
    EXPECT_EQ(toUTF8(outer->getRow(0)->getCell(0)->getText()),
              "<table>\n<tr>\n<td>in</td>\n</tr>\n</table>\n");
}

// Gives each test a fresh writer and an empty stream for its output.
class HtmlWriterTest : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can use the writer
    // without checking it.
    void SetUp() override { ASSERT_NE(writer.get(), nullptr); }

    // Ends the document before reading the stream, so that the complete output is compared.
    std::string finish() {
        EXPECT_EQ(writer->endDocument(), kResultOk);
        return bytesOf(stream);
    }

    AutoPtr<IHtmlWriter> writer = adopt(createWriter<IHtmlWriter>(ClassID::HtmlWriter));
    MemoryStream stream;
};

// Holds no line end, since that depends on the writer's line format: the tests add "\n" or nothing
// behind it.
const char* const kHtmlDocType = "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">";

// Switching indentation off removes only the tabs; line ends follow the line format. The UTF-8
// document opens with a byte-order mark, and the head can be written without an html element
// around it.
TEST_F(HtmlWriterTest, HeadWithIndentationOff) {
    writer->setIndentation(false);
    writer->setLineFormat(LineFormat::kLF);
    ASSERT_EQ(writer->beginDocument(&stream, Encoding::kUTF8), kResultOk);
    EXPECT_EQ(writer->writeHead(text("A & B")), kResultOk);
    EXPECT_EQ(finish(),
              std::string("\xEF\xBB\xBF") + kHtmlDocType +
                  "\n<head>\n<title>A &amp; B</title>\n"
                  "<meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\">\n</head>\n");
}

// Meta entries and the style may be set before the document begins, as they are kept until
// writeHead writes them. The writer's own content-type entry comes after the added ones. Style
// text is not escaped, so the ">" in it stays, while meta values are.
TEST_F(HtmlWriterTest, HeadWithMetaEntriesAndStyle) {
    writer->setLineFormat(LineFormat::kLF);
    EXPECT_EQ(writer->addMeta(text("author"), text("A \"B\" <c>"), false), kResultOk);
    EXPECT_EQ(writer->setStyle(text("p > b { color: red; }")), kResultOk);
    ASSERT_EQ(writer->beginDocument(&stream, Encoding::kASCII), kResultOk);
    EXPECT_EQ(writer->startElement(text("html"), nullptr), kResultOk);
    // ASCII cannot hold the accented letter, so each one comes out as "?" and the title reads
    // "?t?".
    EXPECT_EQ(writer->writeHead(text("\xC3\xA9t\xC3\xA9")), kResultOk);
    // writeHead closes the head element again, which leaves html as the only open one.
    EXPECT_EQ(writer->getDepth(), 1);
    EXPECT_EQ(writer->endElement(text("html")), kResultOk);
    EXPECT_EQ(finish(), std::string(kHtmlDocType) +
                            "\n<html>\n\t<head>\n\t\t<title>?t?</title>\n"
                            "\t\t<meta name=\"author\" content=\"A &quot;B&quot; &lt;c&gt;\">\n"
                            "\t\t<meta http-equiv=\"content-type\" content=\"text/html; charset=US-ASCII\">\n"
                            "\t\t<style>p > b { color: red; }</style>\n\t</head>\n</html>\n");
}

TEST_F(HtmlWriterTest, EncodingsAndDocumentStates) {
    // Encoding 0 is UTF-16 little endian with a byte-order mark.
    writer->setIndentation(false);
    writer->setLineFormat(LineFormat::kNone);
    ASSERT_EQ(writer->beginDocument(&stream, 0), kResultOk);
    // A second begin is refused and must not disturb the open document, whose full output is
    // compared below.
    EXPECT_EQ(writer->beginDocument(&stream, 0), kUnexpected);
    writer->writeHead(String());
    std::string expected = std::string(kHtmlDocType) +
                           "<head><title></title><meta http-equiv=\"content-type\" "
                           "content=\"text/html; charset=UTF-16\"></head>";
    std::string utf16 = "\xFF\xFE";
    // Every expected character is ASCII, so its little-endian UTF-16 unit is the character's byte
    // followed by a zero byte.
    for (char c : expected)
        utf16 += std::string{c, '\0'};
    EXPECT_EQ(finish(), utf16);

    // An encoding without a name writes nothing.
    MemoryStream refused;
    EXPECT_EQ(writer->beginDocument(&refused, Encoding::kShiftJIS), kInvalidArgument);
    // The refused begin left no document open, so writing the head is out of order here.
    EXPECT_EQ(writer->writeHead(text("x")), kUnexpected);
    EXPECT_EQ(refused.getSize(), 0);
}

// Every document declares its own character set once, also when the writer wrote a document
// in another encoding before.
TEST_F(HtmlWriterTest, SecondDocumentDeclaresOnlyItsOwnCharacterSet) {
    writer->setIndentation(false);
    writer->setLineFormat(LineFormat::kLF);
    ASSERT_EQ(writer->beginDocument(&stream, Encoding::kUTF8), kResultOk);
    writer->writeHead(text("one"));
    // Must end the first document, as a writer refuses to begin another while one is open. The
    // indentation and line format set above remain in force for the second.
    finish();
    MemoryStream second;
    ASSERT_EQ(writer->beginDocument(&second, Encoding::kLatin1), kResultOk);
    writer->writeHead(text("two"));
    EXPECT_EQ(writer->endDocument(), kResultOk);
    // Compares the whole output, so a leftover UTF-8 entry would fail the test. Latin-1 is
    // declared as ISO-8859-1 and gets no byte-order mark.
    EXPECT_EQ(bytesOf(second),
              std::string(kHtmlDocType) +
                  "\n<head>\n<title>two</title>\n"
                  "<meta http-equiv=\"content-type\" content=\"text/html; charset=ISO-8859-1\">\n"
                  "</head>\n");
}

// Checks the RTF escaping of encode and its 8-bit variant encodeAscii, which must agree. Only the
// backslash, the braces and characters from U+0080 up are changed; tabs and line feeds pass
// through.
TEST(RtfWriter, Escaping) {
    auto writer = adopt(createWriter<IRtfWriter>(ClassID::RtfWriter));
    ASSERT_NE(writer.get(), nullptr);
    // The numbers are unsigned decimal UTF-16 units: U+20AC is 8364, and U+FFFD stays 65533
    // without turning negative. For U+1F600, subtracting 0x10000 leaves 0xF600; its upper ten bits
    // give 0xD83D, which is 55357, and its lower ten give 0xDE00, which is 56832.
    const struct {
        std::u16string text;
        const char* expected;
    } cases[] = {
        {u"plain text, 1 < 2", "plain text, 1 < 2"},
        {u"\\{}", "\\\\\\{\\}"},
        {u"\u00E9", "\\u233?"},
        {u"\u20AC", "\\u8364?"},
        {u"\uFFFD", "\\u65533?"},
        {u"\u0080\u00FF", "\\u128?\\u255?"},
        // A character beyond U+FFFF: one escape per unit of its surrogate pair.
        {u"a\U0001F600b", "a\\u55357?\\u56832?b"},
        {u"tab\tand\nline", "tab\tand\nline"},
    };
    for (const auto& c : cases) {
        // The length counts UTF-16 units, so "a", the surrogate pair and "b" make four.
        String text = String::fromUnits(c.text.data(), int32(c.text.size()));
        String encoded;
        EXPECT_EQ(writer->encode(encoded, text), kResultOk);
        EXPECT_EQ(toUTF8(encoded), c.expected);
        MutableCString ascii;
        EXPECT_EQ(writer->encodeAscii(ascii, text), kResultOk);
        EXPECT_STREQ(ascii.text(), c.expected);
        String decoded;
        EXPECT_EQ(writer->decode(decoded, encoded), kResultOk);
        EXPECT_EQ(toUTF8(decoded), c.expected);  // decoding changes nothing
    }
}

TEST(RtfWriter, Documents) {
    auto writer = adopt(createWriter<IRtfWriter>(ClassID::RtfWriter));
    ASSERT_NE(writer.get(), nullptr);
    auto renderer = adopt(writer->getRenderer());
    ASSERT_NE(renderer.get(), nullptr);

    // Header line, the rendered text with its braces escaped, the closing brace.
    MemoryStream stream;
    // No line format has been set yet, so the header line ends with the writer's default CRLF.
    ASSERT_EQ(writer->beginDocument(&stream, Encoding::kUTF8), kResultOk);
    EXPECT_EQ(writer->beginDocument(&stream, Encoding::kUTF8), kUnexpected);
    // writeText does not escape, which is right here because the renderer has already done so; a
    // second pass would double the backslashes. The flag asks for a line end after the text, and
    // false leaves the closing brace directly behind it.
    EXPECT_EQ(writer->writeText(text(rendered(*renderer.get(), node(MarkupNodeType::kText, "a{b}")).c_str()),
                                false),
              kResultOk);
    EXPECT_EQ(writer->endDocument(), kResultOk);
    EXPECT_EQ(bytesOf(stream), "{\\rtf1\\ansi\\ansicpg1252\r\na\\{b\\}}");

    // Whatever the encoding, the document is 8-bit ASCII: unescaped characters beyond
    // U+007F come out as "?"; writeLine escapes.
    MemoryStream ascii;
    writer->setLineFormat(LineFormat::kLF);
    // UTF-16 is accepted but has no effect on the output: there is no byte-order mark and each
    // character takes one byte. The header line now ends in "\n", since the line format was
    // changed between the documents.
    ASSERT_EQ(writer->beginDocument(&ascii, Encoding::kUTF16LE), kResultOk);
    EXPECT_EQ(writer->writeText(text("\xC3\xA9"), true), kResultOk);
    EXPECT_EQ(writer->writeLine(text("\xC3\xA9{")), kResultOk);
    EXPECT_EQ(writer->endDocument(), kResultOk);
    EXPECT_EQ(bytesOf(ascii), "{\\rtf1\\ansi\\ansicpg1252\n?\n\\u233?\\{\n}");

    // Ending a document that is already closed succeeds and does nothing more, whereas writing a
    // line without an open document is refused.
    EXPECT_EQ(writer->endDocument(), kResultOk);
    EXPECT_EQ(writer->writeLine(text("x")), kUnexpected);
}

class DocBookWriterTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_NE(writer.get(), nullptr); }

    // The output behind the document type.
    std::string body() {
        // The document has to be ended first, so that the stream holds all of the output.
        EXPECT_EQ(writer->endDocument(), kResultOk);
        std::string all = bytesOf(stream);
        // The document type closes with "]>" behind its entity list. The first match is cut off
        // together with the line ends after it; without a match the whole output is returned, so a
        // failing comparison shows everything.
        size_t end = all.find("]>");
        return end == std::string::npos ? all : all.substr(all.find_first_not_of("\r\n", end + 2));
    }

    AutoPtr<IDocBookWriter> writer = adopt(createWriter<IDocBookWriter>(ClassID::DocBookWriter));
    MemoryStream stream;
};

// An empty document still gets its XML declaration and document type. The writer's default CRLF
// line ends apply, the UTF-8 mark comes first, and the entities are expected in exactly this
// order.
TEST_F(DocBookWriterTest, DocumentTypeDeclaresTheBuiltInEntities) {
    ASSERT_EQ(writer->beginDocument(&stream, Encoding::kUTF8), kResultOk);
    EXPECT_EQ(writer->endDocument(), kResultOk);
    std::string expected =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<!DOCTYPE book PUBLIC \"-//OASIS//DTD DocBook XML V4.2//EN\"\r\n"
        "  \"http://www.oasis-open.org/docbook/xml/4.2/docbookx.dtd\" [\r\n"
        "<!ENTITY tab \"&#9;\">\r\n<!ENTITY nl \"&#10;\">\r\n<!ENTITY cr \"&#13;\">\r\n"
        "<!ENTITY nbsp \"&#160;\">\r\n<!ENTITY copy \"&#169;\">\r\n<!ENTITY reg \"&#174;\">\r\n"
        "<!ENTITY euro \"&#8364;\">\r\n<!ENTITY trade \"&#8482;\">\r\n<!ENTITY heart \"&#10084;\">\r\n"
        "]>\r\n";
    EXPECT_EQ(bytesOf(stream), expected);

    // An encoding without a name in the declaration writes nothing.
    MemoryStream refused;
    // The check comes before the first write, which is why the stream is still empty after the
    // refusal.
    EXPECT_EQ(writer->beginDocument(&refused, Encoding::kANSI), kInvalidArgument);
    EXPECT_EQ(refused.getSize(), 0);
}

TEST_F(DocBookWriterTest, ReferenceEntriesAndRenderedElements) {
    writer->setLineFormat(LineFormat::kLF);
    ASSERT_EQ(writer->beginDocument(&stream, Encoding::kASCII), kResultOk);
    EXPECT_EQ(writer->startElement(text("book"), nullptr), kResultOk);
    // Opens refentry, writes a complete refmeta with the escaped title, and leaves refsect1 open
    // for the content. With book around them, three elements are open.
    EXPECT_EQ(writer->beginReferenceEntry(text("A & B")), kResultOk);
    EXPECT_EQ(writer->getDepth(), 3);
    // Empty text adds nothing, so the start and end tags stand on lines of their own with no
    // content between them.
    EXPECT_EQ(writer->startElement("section", node(MarkupNodeType::kText, "")), kResultOk);
    EXPECT_EQ(writer->endElement("section"), kResultOk);
    // The content goes through the renderer and is written as a finished fragment, so it brings
    // its own line ends and starts without the indentation of the tags around it.
    EXPECT_EQ(writer->startElement("section", node(MarkupNodeType::kParagraph, "x < y")), kResultOk);
    EXPECT_EQ(writer->endElement("section"), kResultOk);
    // Content of a type the renderer does not know is reported behind the start tag.
    EXPECT_EQ(writer->startElement("section", node(MarkupNodeType::kRule, "-")), kInvalidArgument);
    // The element was opened in spite of the reported error, so it still has to be closed, or the
    // nesting below would be wrong.
    EXPECT_EQ(writer->endElement("section"), kResultOk);
    // The typed null selects the overload that takes a character pointer and a node. Nothing is
    // opened for a null name, so no end tag follows.
    EXPECT_EQ(writer->startElement(static_cast<const char*>(nullptr), node(MarkupNodeType::kText)),
              kInvalidArgument);
    // Closes both elements left open by beginReferenceEntry, refsect1 and refentry, which leaves
    // only book.
    EXPECT_EQ(writer->endReferenceEntry(), kResultOk);
    EXPECT_EQ(writer->endElement(text("book")), kResultOk);
    EXPECT_EQ(body(),
              "<book>\n"
              "\t<refentry>\n"
              "\t\t<refmeta>\n"
              "\t\t\t<refentrytitle>A &amp; B</refentrytitle>\n"
              "\t\t</refmeta>\n"
              "\t\t<refsect1>\n"
              "\t\t\t<section>\n"
              "\t\t\t</section>\n"
              "\t\t\t<section>\n"
              "<para>\nx &lt; y</para>\n"
              "\t\t\t</section>\n"
              "\t\t\t<section>\n"
              "\t\t\t</section>\n"
              "\t\t</refsect1>\n"
              "\t</refentry>\n"
              "</book>\n");
}

// Texts of the sample documents: markup characters, quotes, characters beyond Latin-1 and
// beyond U+FFFF.
const char* const kTitle = "Notes & <tests>";
const char* const kHeading = "Tessaly & friends";
const char* const kSpecial =
    "Prices < 5 \xE2\x82\xAC \xE2\x80\x94 \"quoted\" \xC2\xA9 \xC3\xBCn\xC3\xAF \xF0\x9F\x98\x80";
// The quotes matter because this name is written into attribute values, where they have to be
// escaped.
const char* const kAnchorName = "top \"1\"";
const char* const kSafeLink = "https://example.com/search?q=a&lang=en";
// A target that the renderers refuse. The samples search their output for its scheme to make sure
// that no part of it got through.
const char* const kUnsafeLink = "javascript:alert('x')";
const char* const kImage = "images/logo 1.png";

// The content of a paragraph that links to the anchor and to two addresses.
String linkParagraph(IMarkupRenderer& renderer) {
    // Joins fragments that are already rendered, so the result is markup: whoever puts it into a
    // node must pass escape as false, or its tags would show up as text.
    std::string text = rendered(renderer, node(MarkupNodeType::kText, "See "));
    text += rendered(renderer, node(MarkupNodeType::kLink, "Example <site>", textValue(kSafeLink)));
    text += rendered(renderer, node(MarkupNodeType::kText, ", "));
    // The target is refused, so only the words "do not run" are left in the paragraph.
    text += rendered(renderer, node(MarkupNodeType::kLink, "do not run", textValue(kUnsafeLink)));
    text += rendered(renderer, node(MarkupNodeType::kText, " and "));
    text += rendered(renderer, node(MarkupNodeType::kAnchorLink, "back to top", textValue(kAnchorName)));
    // The local string hides the function called text, hence the qualified name.
    return Quorix::Test::text(text.c_str());
}

// Builds a captioned table of three rows and two columns whose texts need escaping or lie outside
// ASCII. The row with index 0 is the header and is written in bold, style bit 1; the others are
// plain text. The caller owns the returned reference.
IMarkupTable* priceTable(IMarkupRenderer& renderer) {
    IMarkupTable* table = renderer.createTable();
    if (!table)
        return nullptr;
    // Comes before the loop, because cells outside the current size ignore the text given to them.
    table->setSize(3, 2);
    table->setCaption(node(MarkupNodeType::kText, "Prices & sizes"));
    const char* const cells[3][2] = {
        {"Item", "Price"}, {"Tea <green>", "3 \xE2\x82\xAC"}, {"Caf\xC3\xA9", "2,50"}};
    for (int32 r = 0; r < 3; r++)
        for (int32 c = 0; c < 2; c++)
            table->getRow(r)->getCell(c)->setText(
                node(r == 0 ? MarkupNodeType::kStyledText : MarkupNodeType::kText, cells[r][c], Variant(1)));
    return table;
}

// A writer of W with an open UTF-8 document (LF line ends), its renderer and a price table.
template <class W>
struct SampleDocument {
    // Each step needs the one before it: the document is begun on the new writer, the renderer
    // comes from that writer, and the table from that renderer. A step that fails leaves null or
    // false behind, and later ones check for it, so construction gets through and ready() tells
    // the outcome.
    explicit SampleDocument(const UID& classId)
        : writer(adopt(createWriter<W>(classId))),
          open(begin()),
          renderer(adopt(writer ? writer->getRenderer() : nullptr)),
          table(adopt(renderer ? priceTable(*renderer) : nullptr)) {}
    // The table exists only if the writer and the renderer do, so these two conditions cover every
    // member.
    bool ready() const { return open && table.get(); }

    // The order of the members matters, as they are initialized in the order declared here. The
    // initializer of open calls begin(), which uses writer and stream, so both must stand before
    // it, and renderer must follow it to get the LF line ends.
    AutoPtr<W> writer;
    MemoryStream stream;
    bool open = false;
    AutoPtr<IMarkupRenderer> renderer;
    AutoPtr<IMarkupTable> table;

private:
    bool begin() {
        if (!writer.get())
            return false;
        // Set before the document begins and before the renderer is made, so the frame and the
        // rendered fragments use the same line ends.
        writer->setLineFormat(LineFormat::kLF);
        return writer->beginDocument(&stream, Encoding::kUTF8) == kResultOk;
    }
};

// Renders each node and writes its fragment.
template <size_t N>
void writeRendered(IMarkupWriter& writer, IMarkupRenderer& renderer, const MarkupNode (&nodes)[N]) {
    // Every node must render successfully, so the sample lists may hold only types that their
    // renderer supports.
    for (const MarkupNode& n : nodes) {
        String fragment;
        EXPECT_EQ(renderer.render(fragment, n), kResultOk) << n.type;
        // The fragment is written as it is, without further escaping or an added line end, since
        // the renderer has supplied both where they are needed.
        EXPECT_EQ(writer.writeText(fragment, false), kResultOk);
    }
}

AutoPtr<IStringDictionary> attributes(std::initializer_list<std::pair<const char*, const char*>> entries) {
    // The dictionary comes with one reference, which the returned AutoPtr takes over.
    IStringDictionary* d = CreateStringDictionary();
    for (const auto& [key, value] : entries)
        d->append(text(key), text(value));
    return adopt(d);
}

// The tags of an HTML text nest properly: every element is closed in order, except those
// that HTML writes without end tag (br, hr, meta, and anchors that only name a place);
// attribute values are quoted, and text holds no bare "<", ">" or "&".
testing::AssertionResult balancedHtml(const std::string& html) {
    // Names of the elements opened so far, innermost last. An end tag must match the last one, and
    // the list must be empty at the end.
    std::vector<std::string> open;
    // Accepts an "&" only as the start of an entity: at least one lower-case letter, digit or "#"
    // up to the next ";". "&amp;" passes, but "a & b;" fails because of the space. Upper-case
    // letters are not accepted, and any ">" fails at once.
    auto checkText = [](const std::string& text) {
        for (size_t i = text.find_first_of("&>"); i != std::string::npos;
             i = text.find_first_of("&>", i + 1)) {
            if (text[i] == '>')
                return false;
            size_t end = text.find(';', i);
            if (end == std::string::npos || end == i + 1 ||
                text.find_first_not_of("#abcdefghijklmnopqrstuvwxyz0123456789", i + 1) != end)
                return false;
        }
        return true;
    };
    size_t position = 0;
    while (position < html.size()) {
        size_t start = html.find('<', position);
        // The text between two tags, cut off at the next "<", which is why checkText has no need
        // to look for that character.
        std::string text =
            html.substr(position, start == std::string::npos ? std::string::npos : start - position);
        // Style content is exempt, since the writer does not escape it and a rule like "p > b" is
        // valid there.
        if (!(open.size() > 0 && open.back() == "style") && !checkText(text))
            return testing::AssertionFailure() << "bare markup character in text: " << text;
        if (start == std::string::npos)
            break;
        // Takes the first ">" as the end of the tag. One left bare in an attribute value cuts the
        // tag short, so the value lacks its closing quote and is reported below.
        size_t end = html.find('>', start);
        if (end == std::string::npos)
            return testing::AssertionFailure() << "unterminated tag at " << start;
        std::string tag = html.substr(start + 1, end - start - 1);
        position = end + 1;
        if (tag.rfind("!DOCTYPE", 0) == 0)
            continue;
        if (tag[0] == '/') {
            // Compared exactly, so the end tag must have the same case as the start tag and no
            // spaces.
            std::string name = tag.substr(1);
            if (open.empty() || open.back() != name)
                return testing::AssertionFailure()
                       << "</" << name << "> closes " << (open.empty() ? "nothing" : open.back());
            open.pop_back();
            continue;
        }
        // The slash is removed so that it does not end up in the element name or get read as an
        // attribute.
        bool selfClosing = tag.back() == '/';
        if (selfClosing)
            tag.pop_back();
        std::istringstream parts(tag);
        std::string name;
        parts >> name;
        // Attributes: key="value" with no quote or "<" inside the value.
        std::string rest = tag.substr(name.size());
        // These two flags tell an anchor that names a place, which has no end tag, from a link,
        // which needs one.
        bool hasName = false, hasHref = false;
        for (size_t i = 0; i < rest.size();) {
            if (rest[i] == ' ' || rest[i] == '\t' || rest[i] == '\n') {
                i++;
                continue;
            }
            // Reads one attribute per round. For src="x" the key ends at the equals sign and the
            // value at the next quote; if either is missing, close is npos and the tag fails.
            size_t equals = rest.find("=\"", i);
            size_t close = equals == std::string::npos ? equals : rest.find('"', equals + 2);
            if (close == std::string::npos)
                return testing::AssertionFailure() << "unquoted attribute in <" << tag << ">";
            std::string key = rest.substr(i, equals - i);
            std::string value = rest.substr(equals + 2, close - equals - 2);
            if (value.find('<') != std::string::npos || !checkText(value))
                return testing::AssertionFailure() << "bare markup character in <" << tag << ">";
            hasName |= key == "name";
            hasHref |= key == "href";
            // Continues behind the closing quote, where only white space or another attribute may
            // follow.
            i = close + 1;
        }
        // img is not among these, so an image must be written with a closing slash or an end tag
        // to pass.
        bool empty = name == "br" || name == "hr" || name == "meta" || (name == "a" && hasName && !hasHref);
        if (!selfClosing && !empty)
            open.push_back(name);
    }
    if (!open.empty())
        return testing::AssertionFailure() << "<" << open.back() << "> is not closed";
    return testing::AssertionSuccess();
}

TEST(SampleDocuments, Html) {
    SampleDocument<IHtmlWriter> sample(ClassID::HtmlWriter);
    ASSERT_TRUE(sample.ready());
    auto& writer = sample.writer;
    // The document is already open here, but the style and the meta entry are in time as long as
    // they come before writeHead, which writes them out.
    writer->setStyle(text("body { font-family: sans-serif; }"));
    writer->addMeta(text("generator"), text("Tessaly \"Remote\""), false);
    writer->startElement(text("html"), nullptr);
    EXPECT_EQ(writer->writeHead(text(kTitle)), kResultOk);
    writer->startElement(text("body"), nullptr);

    auto& renderer = sample.renderer;
    auto& table = sample.table;
    // One node for each kind of content in the sample. The link paragraph is passed with escape
    // false because it is already rendered. node() turns the temporary UTF-8 text into a String
    // within the same expression, so the pointer to it is not used later.
    const MarkupNode nodes[] = {
        node(MarkupNodeType::kAnchor, "", textValue(kAnchorName)),
        node(MarkupNodeType::kHeading, kHeading, Variant(1)),
        node(MarkupNodeType::kParagraph, kSpecial),
        node(MarkupNodeType::kStyledText, "Important", Variant(MarkupStyle::kBold | MarkupStyle::kItalic)),
        node(MarkupNodeType::kLineBreak),
        node(MarkupNodeType::kParagraph, toUTF8(linkParagraph(*renderer.get())).c_str(), Variant(), false),
        node(MarkupNodeType::kListStart, "", Variant(1)),
        node(MarkupNodeType::kListItem, "First"),
        node(MarkupNodeType::kListItem, "Second & last"),
        node(MarkupNodeType::kListEnd, "", Variant(1)),
        node(MarkupNodeType::kTable, "", Variant(table.get())),
        node(MarkupNodeType::kRule),
    };
    writeRendered(*writer.get(), *renderer.get(), nodes);
    auto image = attributes({{"src", kImage}, {"alt", "Logo \"Tessaly\""}});
    // The image has no node type of its own, so it is written as an element with attributes and
    // empty content; its alt text holds quotes that need escaping.
    EXPECT_EQ(writer->writeElement(text("img"), image.get(), String()), kResultOk);
    writer->endElement(text("body"));
    writer->endElement(text("html"));
    ASSERT_EQ(writer->endDocument(), kResultOk);

    std::string html = bytesOf(sample.stream);
    EXPECT_EQ(html, readFixture("sample.html"));
    // Checks the structure independently of the expected file, so a mistake that was carried over
    // into that file is still found.
    EXPECT_TRUE(balancedHtml(html));
    EXPECT_EQ(html.find("javascript"), std::string::npos);
}

// Collects the text of a parsed document and the names of its elements.
class TextCollector : public Test::XmlHandler {
public:
    int32 startElement(const String& name, IStringDictionary*) override {
        elements.push_back(toUTF8(name));
        return 0;
    }
    // Text may arrive in several pieces, so it is appended. The text of all elements ends up in
    // one string, in document order, with references already resolved by the parser.
    int32 characterData(const uchar* chars, int32 length) override {
        text += toUTF8(chars, length);
        return 0;
    }
    std::vector<std::string> elements;
    std::string text;
};

TEST(SampleDocuments, DocBook) {
    SampleDocument<IDocBookWriter> sample(ClassID::DocBookWriter);
    ASSERT_TRUE(sample.ready());
    auto& writer = sample.writer;
    writer->startElement(text("book"), nullptr);
    // Here the writer renders the content itself, right behind the start tag; the caller only has
    // to close the element.
    EXPECT_EQ(writer->startElement("title", node(MarkupNodeType::kText, kTitle)), kResultOk);
    writer->endElement("title");
    EXPECT_EQ(writer->beginReferenceEntry(text(kHeading)), kResultOk);

    auto& renderer = sample.renderer;
    auto& table = sample.table;
    // The bold and italic text is rendered first and then wrapped in a paragraph with escape
    // false, since a node holds only text and cannot contain another node. The listing holds "<"
    // and "&&", which must be escaped, and a line break with indentation that belongs to its
    // content.
    const MarkupNode nodes[] = {
        node(MarkupNodeType::kAnchor, "", textValue(kAnchorName)),
        node(MarkupNodeType::kHeading, kHeading, Variant(2)),
        node(MarkupNodeType::kParagraph, kSpecial),
        node(MarkupNodeType::kParagraph,
             rendered(*renderer.get(), node(MarkupNodeType::kStyledText, "Important", Variant(3))).c_str(),
             Variant(), false),
        node(MarkupNodeType::kParagraph, toUTF8(linkParagraph(*renderer.get())).c_str(), Variant(), false),
        node(MarkupNodeType::kListStart, "", Variant(0)),
        node(MarkupNodeType::kListItem, "First"),
        node(MarkupNodeType::kListItem, "Second & last"),
        node(MarkupNodeType::kListEnd, "", Variant(0)),
        node(MarkupNodeType::kTable, "", Variant(table.get())),
        node(MarkupNodeType::kProgramListing, "if (a < b && c > d)\n    run();\n"),
    };
    writeRendered(*writer.get(), *renderer.get(), nodes);
    // An image in DocBook sits inside two wrapping elements, which are closed in reverse order
    // around the empty imagedata element.
    writer->startElement(text("mediaobject"), nullptr);
    writer->startElement(text("imageobject"), nullptr);
    auto image = attributes({{"fileref", kImage}});
    writer->writeElement(text("imagedata"), image.get(), String());
    writer->endElement(text("imageobject"));
    writer->endElement(text("mediaobject"));
    EXPECT_EQ(writer->endReferenceEntry(), kResultOk);
    writer->endElement(text("book"));
    ASSERT_EQ(writer->endDocument(), kResultOk);

    std::string xml = bytesOf(sample.stream);
    EXPECT_EQ(xml, readFixture("sample.docbook.xml"));

    // Well-formed: the project's parser reads it back with its texts intact.
    auto parser = adopt(CreateXmlParser(false));
    TextCollector collector;
    parser->setHandler(&collector);
    MemoryStream input;
    input.write(xml.data(), int32(xml.size()));
    // Writing leaves the position at the end of the stream, so it is moved back to the start for
    // the parser to read.
    input.seek(0, IStream::kSeekSet);
    EXPECT_EQ(parser->parse(&input), 0) << toUTF8(parser->getErrorMessage());
    // The searches use the unescaped originals, so they succeed only if every escape is turned
    // back into its character, including the one beyond U+FFFF.
    EXPECT_NE(collector.text.find(kSpecial), std::string::npos);
    EXPECT_NE(collector.text.find(kTitle), std::string::npos);
    EXPECT_NE(collector.text.find("Tea <green>"), std::string::npos);
    EXPECT_EQ(xml.find("javascript"), std::string::npos);
    // Elements that show the less simple nodes arrived: the web link, the link to the anchor, the
    // price table and the image.
    const std::vector<std::string> expectedElements = {"ulink", "link", "table", "imagedata"};
    for (const std::string& name : expectedElements)
        EXPECT_NE(std::find(collector.elements.begin(), collector.elements.end(), name),
                  collector.elements.end())
            << name;
}

// Braces of an RTF text pair up; escaped braces and backslashes do not count.
testing::AssertionResult balancedRtf(const std::string& rtf) {
    // Counts the groups that are open; it may never fall below zero and has to end at zero.
    int depth = 0;
    for (size_t i = 0; i < rtf.size(); i++) {
        unsigned char c = static_cast<unsigned char>(rtf[i]);
        // An RTF document must be pure ASCII, as all other characters are written as escapes.
        if (c >= 0x80)
            return testing::AssertionFailure() << "byte above ASCII at " << i;
        // Skips the character after a backslash. In "{a\}}" the escaped brace is passed over and
        // the last one closes the group. For a control word this skips just its first letter,
        // which is never a brace.
        if (c == '\\')
            i++;
        else if (c == '{')
            depth++;
        else if (c == '}' && --depth < 0)
            return testing::AssertionFailure() << "unopened brace at " << i;
    }
    if (depth != 0)
        return testing::AssertionFailure() << depth << " braces left open";
    return testing::AssertionSuccess();
}

TEST(SampleDocuments, Rtf) {
    SampleDocument<IRtfWriter> sample(ClassID::RtfWriter);
    ASSERT_TRUE(sample.ready());
    auto& writer = sample.writer;
    // Unlike writeText, writeLine escapes its text, so the title can be passed as it is.
    EXPECT_EQ(writer->writeLine(text(kTitle)), kResultOk);

    auto& renderer = sample.renderer;
    auto& table = sample.table;
    // Links and pictures have no node of their own in RTF: the caller hands them in as fields.
    std::string link =
        "{\\field{\\*\\fldinst HYPERLINK \"" + std::string(kSafeLink) + "\"}{\\fldrslt Example \\{site\\}}}";
    // Passed on with escape false, like the link above, because the braces and backslashes are
    // part of the field. Any literal brace in such a text has to be escaped by hand, as in the
    // link's visible text.
    std::string picture = "{\\field{\\*\\fldinst INCLUDEPICTURE \"" + std::string(kImage) + "\"}}";
    // The styled text holds braces and a backslash, so escaping is tested inside the style control
    // words too. The table's caption does not reach the output, as the RTF renderer writes none.
    const MarkupNode nodes[] = {
        node(MarkupNodeType::kHeading, kHeading, Variant(1)),
        node(MarkupNodeType::kText, kSpecial),
        node(MarkupNodeType::kLineBreak),
        node(MarkupNodeType::kStyledText, "Important {braces} \\ backslash", Variant(7)),
        node(MarkupNodeType::kLineBreak),
        node(MarkupNodeType::kText, link.c_str(), Variant(), false),
        node(MarkupNodeType::kLineBreak),
        node(MarkupNodeType::kTable, "", Variant(table.get())),
        node(MarkupNodeType::kText, picture.c_str(), Variant(), false),
    };
    writeRendered(*writer.get(), *renderer.get(), nodes);
    ASSERT_EQ(writer->endDocument(), kResultOk);

    std::string rtf = bytesOf(sample.stream);
    EXPECT_EQ(rtf, readFixture("sample.rtf"));
    // An unescaped brace or a raw byte above ASCII fails here, whatever the expected file
    // contains.
    EXPECT_TRUE(balancedRtf(rtf));
}

}  // namespace
