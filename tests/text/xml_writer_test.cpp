// CreateXmlWriter: declaration, document type, elements, attributes and their wrapping,
// comments, CDATA sections, refused names, refused output, and a round trip through the parser.
#include "quorix/memorystream.h"
#include "quorix/quorixtext.h"
#include "quorix/autoptr.h"
#include "test_stream.h"
#include "test_xml.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using Quorix::Test::text;
using Quorix::Test::toUTF8;

using namespace Quorix;
using Quorix::Test::bytesOf;

namespace {

// Pairs each character with a zero byte, so it is right for ASCII input only. "<" becomes 3C 00 in
// little-endian order and 00 3C in big-endian order. No byte-order mark is added; callers that
// expect one put it in front.
std::string utf16(const std::string& ascii, bool littleEndian) {
    std::string out;
    for (char c : ascii) {
        out += littleEndian ? c : '\0';
        out += littleEndian ? '\0' : c;
    }
    return out;
}

// Entries are appended in the order given and a repeated key is passed on unchanged, which the
// tests for attribute order and for duplicate attributes depend on. The returned pointer takes
// over the new dictionary, so callers keep it in a variable while the writer uses it.
AutoPtr<IStringDictionary> dictionary(std::initializer_list<std::pair<const char*, const char*>> entries) {
    IStringDictionary* d = CreateStringDictionary();
    for (const auto& [key, value] : entries)
        d->append(text(key), text(value));
    return adopt(d);
}

// Byte-order mark plus declaration without the line end, because that depends on the line format.
// Users of the constant append it themselves.
const char* const kUtf8Declaration = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// A writer with an open UTF-8 document in a memory stream; body() is the output behind the
// declaration line.
class XmlWriterTest : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can use the writer
    // without checking it for null.
    void SetUp() override { ASSERT_NE(writer.get(), nullptr); }

    // The line format is set before the document starts, so it is in force from the first line.
    // The assertion leaves this helper only, not the calling test, which goes on after a failure.
    void begin(int32 lineFormat = LineFormat::kLF) {
        writer->setLineFormat(lineFormat);
        ASSERT_EQ(writer->beginDocument(&stream, Encoding::kUTF8), kResultOk);
    }
    // Ends the document before reading the stream, because characters can still be waiting in the
    // writer until then.
    std::string finish() {
        EXPECT_EQ(writer->endDocument(), kResultOk);
        return bytesOf(stream);
    }
    // The first '>' closes the declaration and the line ends behind it are skipped, so
    // "...?>\n<a>" gives "<a>". Empty lines at the start of the content would be skipped too. The
    // search is bytewise and so fits UTF-8 and ASCII, but not UTF-16. A document with nothing
    // behind the declaration gives an empty string.
    std::string body() {
        std::string all = finish();
        size_t end = all.find('>');
        end = all.find_first_not_of("\r\n", end + 1);
        return end == std::string::npos ? std::string() : all.substr(end);
    }

    AutoPtr<IXmlWriter> writer = adopt(CreateXmlWriter());
    MemoryStream stream;
};

TEST_F(XmlWriterTest, DeclarationNamesTheEncodingBehindItsByteOrderMark) {
    struct Case {
        uint32 encoding;
        std::string expected;
    };
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"%\"?>\r\n";
    // Works on a copy of the template, so the '%' is still there for the next encoding name.
    auto with = [&](const char* name) {
        std::string d = declaration;
        return d.replace(d.find('%'), 1, name);
    };
    // Encoding 0 must give the same bytes as kUTF16LE. Both UTF-16 orders carry the same name and
    // differ in the mark and the byte order, while ASCII and Latin-1 have no mark. No line format
    // is set, so the expected "\r\n" also fixes the default.
    const Case cases[] = {
        {0, "\xFF\xFE" + utf16(with("UTF-16"), true)},
        {Encoding::kUTF16LE, "\xFF\xFE" + utf16(with("UTF-16"), true)},
        {Encoding::kUTF16BE, "\xFE\xFF" + utf16(with("UTF-16"), false)},
        {Encoding::kUTF8, "\xEF\xBB\xBF" + with("UTF-8")},
        {Encoding::kASCII, with("US-ASCII")},
        {Encoding::kLatin1, with("ISO-8859-1")},
    };
    for (const Case& c : cases) {
        auto w = adopt(CreateXmlWriter());
        MemoryStream out;
        EXPECT_EQ(w->beginDocument(&out, c.encoding), kResultOk);
        EXPECT_EQ(w->endDocument(), kResultOk);
        EXPECT_EQ(bytesOf(out), c.expected) << std::hex << c.encoding;
    }
}

TEST_F(XmlWriterTest, EncodingWithoutNameIsRefusedWithoutOutput) {
    // The same writer goes through all four refusals. startElement must answer kUnexpected each
    // time, which shows that a refused beginDocument has not left a half-open document behind.
    for (uint32 encoding : {Encoding::kANSI, Encoding::kSystem, Encoding::kShiftJIS, fourCC("XXXX")}) {
        EXPECT_EQ(writer->beginDocument(&stream, encoding), kInvalidArgument);
        EXPECT_EQ(writer->startElement(text("a"), nullptr), kUnexpected);
    }
    // Not even a byte-order mark may have gone out before the encoding was refused.
    EXPECT_EQ(stream.getSize(), 0);
    // The writer is still usable.
    EXPECT_EQ(writer->beginDocument(&stream, Encoding::kASCII), kResultOk);
    // A second beginDocument is refused while one is open. The output checked next still has the
    // single US-ASCII declaration, so the refusal did not disturb the open document.
    EXPECT_EQ(writer->beginDocument(&stream, Encoding::kUTF8), kUnexpected);
    EXPECT_EQ(finish(), "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>\r\n");
}

TEST_F(XmlWriterTest, ElementsTextAndIndentation) {
    begin(LineFormat::kCRLF);
    // An empty dictionary here and a null one for "c" must both give a plain tag with no trailing
    // space.
    auto empty = dictionary({});
    EXPECT_EQ(writer->startElement(text("a"), empty.get()), kResultOk);
    EXPECT_EQ(writer->getDepth(), 1);
    EXPECT_EQ(writer->writeElement(text("b"), text("x & y")), kResultOk);
    EXPECT_EQ(writer->startElement(text("c"), nullptr), kResultOk);
    // An empty value collapses the element to "<d/>" instead of writing a start and an end tag.
    EXPECT_EQ(writer->writeElement(text("d"), String()), kResultOk);
    // Written at depth 2, hence two tabs in the expected text. writeTextLine and writeLine must
    // both indent, escape and end the line.
    EXPECT_EQ(writer->writeTextLine(text("<line>")), kResultOk);
    EXPECT_EQ(writer->writeLine(text("'quoted'")), kResultOk);
    EXPECT_EQ(writer->writeComment(text("note")), kResultOk);
    EXPECT_EQ(writer->endElement(text("c")), kResultOk);
    EXPECT_EQ(writer->endElement(text("a")), kResultOk);
    EXPECT_EQ(writer->getDepth(), 0);
    EXPECT_EQ(body(),
              "<a>\r\n"
              "\t<b>x &amp; y</b>\r\n"
              "\t<c>\r\n"
              "\t\t<d/>\r\n"
              "\t\t&lt;line&gt;\r\n"
              "\t\t&apos;quoted&apos;\r\n"
              "\t\t<!-- note -->\r\n"
              "\t</c>\r\n"
              "</a>\r\n");
}

TEST_F(XmlWriterTest, LineFormatsAndIndentationSwitch) {
    struct Case {
        int32 lineFormat;
        bool indentation;
        const char* expected;
    };
    // Line ends and tabs are switched separately: with LF and no indentation the line breaks stay
    // and just the tab goes. With kNone and no indentation the whole element is one run.
    const Case cases[] = {
        {LineFormat::kLF, true, "<a>\n\t<b>t</b>\n</a>\n"},
        {LineFormat::kCR, true, "<a>\r\t<b>t</b>\r</a>\r"},
        {LineFormat::kLF, false, "<a>\n<b>t</b>\n</a>\n"},
        {LineFormat::kNone, false, "<a><b>t</b></a>"},
    };
    for (const Case& c : cases) {
        auto w = adopt(CreateXmlWriter());
        MemoryStream out;
        w->setLineFormat(c.lineFormat);
        w->setIndentation(c.indentation);
        ASSERT_EQ(w->beginDocument(&out, Encoding::kASCII), kResultOk);
        // Printed when a case fails. The comparison does not use it but finds the end of the
        // declaration by its text.
        size_t declarationEnd = size_t(out.getSize());
        w->startElement(text("a"), nullptr);
        w->writeElement(text("b"), text("t"));
        w->endElement(text("a"));
        EXPECT_EQ(w->endDocument(), kResultOk);
        std::string all = bytesOf(out);
        std::string declaration = "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>";
        ASSERT_EQ(all.compare(0, declaration.size(), declaration), 0);
        // Skips whatever line end follows the declaration, so the cases compare the elements
        // alone.
        size_t start = all.find_first_not_of("\r\n", declaration.size());
        EXPECT_EQ(all.substr(start), c.expected)
            << c.lineFormat << " " << c.indentation << " " << declarationEnd;
    }
}

TEST_F(XmlWriterTest, AttributesAreEscapedAndKeptInOrder) {
    begin();
    // The keys are not in alphabetical order, so a sorting writer would fail. Tab, line feed and
    // carriage return must become numeric references, because a parser turns the raw characters in
    // an attribute into spaces. The no-break space and the euro sign come out as named references,
    // although UTF-8 could hold them, while the accented letter stays as it is.
    auto attributes =
        dictionary({{"z", "<\"&'>"}, {"a", "tab\tnl\ncr\r"}, {"m", "\xC2\xA0\xE2\x82\xAC\xC3\xA9"}});
    // The same attributes go through three paths: an empty element, an element with text and a
    // separate start tag. All three must produce identical attribute text.
    EXPECT_EQ(writer->writeElement(text("e"), attributes.get(), String()), kResultOk);
    EXPECT_EQ(writer->writeElement(text("f"), attributes.get(), text("text")), kResultOk);
    EXPECT_EQ(writer->startElement(text("g"), attributes.get()), kResultOk);
    EXPECT_EQ(writer->endElement(text("g")), kResultOk);
    const std::string attributeText =
        " z=\"&lt;&quot;&amp;&apos;&gt;\" a=\"tab&#9;nl&#10;cr&#13;\" m=\"&nbsp;&euro;\xC3\xA9\"";
    EXPECT_EQ(body(), "<e" + attributeText + "/>\n<f" + attributeText + ">text</f>\n<g" + attributeText +
                          ">\n</g>\n");
}

TEST_F(XmlWriterTest, LongAttributeListsWrapUnderTheFirstAttribute) {
    // Each attribute adds 26 characters; after an attribute the line wraps when the
    // indentation, the line so far and the name plus 1 reach 100.
    auto attributes = [](int count) {
        IStringDictionary* d = CreateStringDictionary();
        for (int i = 0; i < count; i++)
            d->append(text(("k" + std::to_string(i)).c_str()), text(std::string(20, char('a' + i)).c_str()));
        return adopt(d);
    };
    auto attribute = [](int i) {
        return " k" + std::to_string(i) + "=\"" + std::string(20, char('a' + i)) + "\"";
    };
    // Joins the attributes from start up to but not including end. Each one brings its own leading
    // space, so after a wrap the 8 spaces of padding plus that space put the name exactly below
    // the first one.
    auto run = [&](int start, int end) {
        std::string s;
        for (int i = start; i < end; i++)
            s += attribute(i);
        return s;
    };
    const std::string pad(8, ' ');  // under the first attribute of "<element"

    begin();
    // After three attributes the line has 8 + 3 * 26 = 86 characters, and the name plus 1 does not
    // bring it to 100. After four it has 112, so a following attribute starts a new line. Nine
    // attributes therefore split into 4, 4 and 1.
    auto four = attributes(4);  // 104 characters of attributes: the last one never wraps
    auto five = attributes(5);
    auto nine = attributes(9);
    writer->writeElement(text("element"), four.get(), String());
    writer->writeElement(text("element"), five.get(), String());
    writer->writeElement(text("element"), nine.get(), String());
    writer->startElement(text("outer"), nullptr);
    // Inside another element the continuation line repeats the tab in front of the padding, so the
    // alignment holds at depth 1 as well.
    writer->startElement(text("element"), five.get());
    writer->endElement(text("element"));
    writer->endElement(text("outer"));
    EXPECT_EQ(body(), "<element" + run(0, 4) + "/>\n" +                               //
                          "<element" + run(0, 4) + "\n" + pad + run(4, 5) + "/>\n" +  //
                          "<element" + run(0, 4) + "\n" + pad + run(4, 8) + "\n" + pad + run(8, 9) + "/>\n" +
                          "<outer>\n" +                                                  //
                          "\t<element" + run(0, 4) + "\n\t" + pad + run(4, 5) + ">\n" +  //
                          "\t</element>\n" + "</outer>\n");
}

TEST_F(XmlWriterTest, DocumentTypeDeclaration) {
    struct Case {
        const char* publicId;
        const char* systemId;
        const char* subset;
        const char* expected;
    };
    // With neither id the space behind the name remains, giving "book >" or, with a subset, two
    // spaces before the bracket. The line break before the system id appears only when there is a
    // public id too. An apostrophe in the system id needs no change of quotes.
    const Case cases[] = {
        {"", "", "", "<!DOCTYPE book >"},
        {"-//OASIS//DTD DocBook XML V4.2//EN", "http://www.oasis-open.org/docbook/xml/4.2/docbookx.dtd", "",
         "<!DOCTYPE book PUBLIC \"-//OASIS//DTD DocBook XML V4.2//EN\"\r\n"
         "  \"http://www.oasis-open.org/docbook/xml/4.2/docbookx.dtd\">"},
        {"-//X//EN", "", "", "<!DOCTYPE book PUBLIC \"-//X//EN\">"},
        {"", "book.dtd", "", "<!DOCTYPE book SYSTEM \"book.dtd\">"},
        {"", "", "<!ENTITY a \"b\">", "<!DOCTYPE book  [\r\n<!ENTITY a \"b\">]>"},
        {"", "it's.dtd", "<!ENTITY a \"b\">", "<!DOCTYPE book SYSTEM \"it's.dtd\" [\r\n<!ENTITY a \"b\">]>"},
        // a system id with double quotes goes in apostrophes
        {"", "a\"b.dtd", "", "<!DOCTYPE book SYSTEM 'a\"b.dtd'>"},
    };
    for (const Case& c : cases) {
        auto w = adopt(CreateXmlWriter());
        MemoryStream out;
        ASSERT_EQ(w->beginDocument(&out, Encoding::kASCII), kResultOk);
        w->startElement(text("indented"), nullptr);  // the declaration is never indented
        // A lower bound for where the declaration may start, since characters still waiting in the
        // writer are not counted in the stream size.
        size_t before = size_t(out.getSize());
        EXPECT_EQ(w->writeDocType(text("book"), text(c.publicId), text(c.systemId), text(c.subset)),
                  kResultOk);
        EXPECT_EQ(w->endDocument(), kResultOk);
        std::string all = bytesOf(out);
        size_t start = all.find("<!DOCTYPE");
        ASSERT_NE(start, std::string::npos);
        EXPECT_GE(start, before);
        EXPECT_EQ(all.substr(start), std::string(c.expected) + "\r\n");
    }
}

TEST_F(XmlWriterTest, RefusesNamesThatAreNotXmlNames) {
    begin();
    writer->startElement(text("root"), nullptr);
    // Covers the empty name, characters that may occur in a name but not start it, characters that
    // are markup, and two invisible ones: the no-break space U+00A0 and the zero-width space
    // U+200B.
    const char* const badNames[] = {"",     "1a",  "-a",  ".a",  "a b", "a<b",      "a>",
                                    "a\"b", "a'b", "a&b", "a=b", "a/b", "\xC2\xA0", "x\xE2\x80\x8B"};
    for (const char* name : badNames) {
        SCOPED_TRACE(name);
        // These attributes are valid, so a refusal can only come from the element name. In badKey
        // the bad name stands second, so the whole list has to be checked before the tag is
        // started.
        auto attributes = dictionary({{"ok", "1"}});
        auto badKey = dictionary({{"ok", "1"}, {name, "2"}});
        EXPECT_EQ(writer->startElement(text(name), nullptr), kInvalidArgument);
        EXPECT_EQ(writer->startElement(text(name), attributes.get()), kInvalidArgument);
        EXPECT_EQ(writer->startElement(text("ok"), badKey.get()), kInvalidArgument);
        EXPECT_EQ(writer->writeElement(text(name), text("t")), kInvalidArgument);
        EXPECT_EQ(writer->writeElement(text("ok"), badKey.get(), text("t")), kInvalidArgument);
        EXPECT_EQ(writer->endElement(text(name)), kInvalidArgument);
        EXPECT_EQ(writer->writeDocType(text(name), String(), String(), String()), kInvalidArgument);
    }
    // A lone surrogate is no name character either.
    const uchar lone[] = {u'a', 0xD800, u'b'};
    EXPECT_EQ(writer->writeElement(String::fromUnits(lone, 3), String()), kInvalidArgument);
    // The same attribute twice would make the element ill-formed.
    auto twice = dictionary({{"a", "1"}, {"b", "2"}, {"a", "3"}});
    EXPECT_EQ(writer->writeElement(text("e"), twice.get(), String()), kInvalidArgument);
    // Ids that do not fit into their quotes.
    EXPECT_EQ(writer->writeDocType(text("d"), text("-//\"//EN"), String(), String()), kInvalidArgument);
    EXPECT_EQ(writer->writeDocType(text("d"), String(), text("a\"b'c"), String()), kInvalidArgument);
    // Just the root element counts. The refused start tags have not raised the depth and the
    // refused end tags have not lowered it.
    EXPECT_EQ(writer->getDepth(), 1);

    // Every kind of name character is accepted.
    const uchar astral[] = {0xD800, 0xDC00, u'1'};  // U+10000 starts a name
    EXPECT_EQ(writer->writeElement(String::fromUnits(astral, 3), String()), kResultOk);
    // Colon, underscore, hyphen, full stop and an accented letter must pass in attribute names.
    // The element name below ends in U+00B7, which XML allows inside a name but not at its start.
    auto good = dictionary({{"xml:lang", "en"}, {"_a-b.c", "1"}, {"\xC3\xA9t\xC3\xA9", "2"}});
    EXPECT_EQ(writer->writeElement(text("ns:Name_1-2.\xC2\xB7"), good.get(), String()), kResultOk);
    writer->endElement(text("root"));
    // The literal is split before "1/>" because a hex escape takes in all hex digits that follow,
    // so "\x801" would be read as one escape. The comparison also proves that none of the refused
    // calls left partial output.
    EXPECT_EQ(body(),
              "<root>\n"
              "\t<\xF0\x90\x80\x80"
              "1/>\n"
              "\t<ns:Name_1-2.\xC2\xB7 xml:lang=\"en\" _a-b.c=\"1\" \xC3\xA9t\xC3\xA9=\"2\"/>\n"
              "</root>\n");
}

TEST_F(XmlWriterTest, CommentsNeverContainTwoHyphensInARow) {
    begin();
    // A space goes between neighbouring hyphens, so "---" becomes "- - -". A hyphen at the end
    // needs nothing more, since the writer's own space already separates it from the closing
    // marker. Empty text leaves the two spaces of the frame.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"plain", "<!-- plain -->"}, {"a--b", "<!-- a- -b -->"},
        {"---", "<!-- - - - -->"},   {"ends with-", "<!-- ends with- -->"},
        {"-->", "<!-- - -&gt; -->"}, {"<&>", "<!-- &lt;&amp;&gt; -->"},
        {"", "<!--  -->"},
    };
    std::string expected;
    for (const auto& c : cases) {
        EXPECT_EQ(writer->writeComment(text(c.text)), kResultOk);
        expected += std::string(c.expected) + "\n";
    }
    EXPECT_EQ(body(), expected);
}

// A UTF-16 content stream in memory, positioned at its end as a writer leaves it.
void fillUnits(MemoryStream& content, const std::u16string& text) {
    // The length is in bytes, hence twice the number of units. The units go in as they lie in
    // memory, without a byte-order mark.
    content.write(text.data(), int32(text.size() * 2));
}

TEST_F(XmlWriterTest, CDataFromUnitsSplitsTheEndMarker) {
    // A CDATA section cannot contain "]]>", so the writer closes it after "]]" and opens another
    // that starts with ">". "x]]>y" becomes a section with "x]]" and one with ">y". An extra
    // bracket in front stays in the first section, and "] ]>]>" has no complete marker and is left
    // whole.
    const struct {
        std::u16string content;
        const char* expected;
    } cases[] = {
        {u"", "<![CDATA[]]>"},
        {u"a<b&c>\u00E9", "<![CDATA[a<b&c>\xC3\xA9]]>"},
        {u"x]]>y", "<![CDATA[x]]]]><![CDATA[>y]]>"},
        {u"]]]>]]>", "<![CDATA[]]]]]><![CDATA[>]]]]><![CDATA[>]]>"},
        {u"] ]>]>", "<![CDATA[] ]>]>]]>"},
    };
    begin();
    std::string expected;
    for (const auto& c : cases) {
        MemoryStream content;
        fillUnits(content, c.content);
        // Encoding 0 means that the content is UTF-16 units to be converted to the document
        // encoding: U+00E9 arrives as C3 A9. The content stream stands at its end, so the writer
        // has to read it from the beginning itself.
        EXPECT_EQ(writer->writeCDATA(&content, 0), kResultOk);
        expected += std::string(c.expected) + "\n";
    }
    // The marker across the reads of the content (4096 bytes each).
    MemoryStream content;
    // 2047 units fill 4094 bytes, so the first bracket takes the last two bytes of the first read
    // and "]>" begins the second. A search that starts anew with each read would miss the marker.
    // The total of 5050 units, 10100 bytes, needs a third read.
    fillUnits(content, std::u16string(2047, u'x') + u"]]>" + std::u16string(3000, u'y'));
    EXPECT_EQ(writer->writeCDATA(&content, 0), kResultOk);
    expected += "<![CDATA[" + std::string(2047, 'x') + "]]]]><![CDATA[>" + std::string(3000, 'y') + "]]>\n";
    EXPECT_EQ(body(), expected);
}

TEST_F(XmlWriterTest, CDataFromBytesInTheDocumentEncoding) {
    struct Case {
        uint32 encoding;
        std::string content;
        std::string expected;  // behind the declaration line
    };
    auto le = [](const char* ascii) { return utf16(ascii, true); };
    auto be = [](const char* ascii) { return utf16(ascii, false); };
    // Here the content is already in the document encoding and is copied as bytes, apart from the
    // splits at the end marker. For UTF-16 the search must go by whole units: in the last case the
    // bytes 5D 5D 5D 3E are the units U+5D5D and U+3E5D, so the "]]>" seen at byte 1 is no marker
    // and must not be split.
    const Case cases[] = {
        {Encoding::kUTF8, "a\xC3\xA9<", "<p><![CDATA[a\xC3\xA9<]]>\r\n"},
        {Encoding::kUTF8, "x]]>y]]>", "<p><![CDATA[x]]]]><![CDATA[>y]]]]><![CDATA[>]]>\r\n"},
        {Encoding::kUTF8, "", "<p><![CDATA[]]>\r\n"},
        {Encoding::kLatin1, "\xE9]]>", "<p><![CDATA[\xE9]]]]><![CDATA[>]]>\r\n"},
        {Encoding::kUTF16LE, le("x]]>y"), le("<p><![CDATA[x]]]]><![CDATA[>y]]>\r\n")},
        {Encoding::kUTF16BE, be("]]>"), be("<p><![CDATA[]]]]><![CDATA[>]]>\r\n")},
        // bytes of "]]>" that are not whole UTF-16 units "]", "]", ">"
        {Encoding::kUTF16LE, std::string("\x5D\x5D\x5D\x3E", 4),
         le("<p><![CDATA[") + std::string("\x5D\x5D\x5D\x3E", 4) + le("]]>\r\n")},
    };
    for (const Case& c : cases) {
        auto w = adopt(CreateXmlWriter());
        MemoryStream out;
        ASSERT_EQ(w->beginDocument(&out, c.encoding), kResultOk);
        // Characters still waiting in the writer go out before the raw bytes.
        w->writeText(text("<p>"), false);
        MemoryStream content;
        content.write(c.content.data(), int32(c.content.size()));
        EXPECT_EQ(w->writeCDATA(&content, c.encoding), kResultOk);
        EXPECT_EQ(w->endDocument(), kResultOk);
        // The byte-order mark is added outside the widening helper, which would turn it into four
        // bytes. The last branch stands for UTF-16BE, so a case with a further encoding needs a
        // branch of its own.
        std::string header;
        if (c.encoding == Encoding::kUTF8)
            header = std::string(kUtf8Declaration) + "\r\n";
        else if (c.encoding == Encoding::kLatin1)
            header = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n";
        else if (c.encoding == Encoding::kUTF16LE)
            header = "\xFF\xFE" + le("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n");
        else
            header = "\xFE\xFF" + be("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n");
        EXPECT_EQ(bytesOf(out), header + c.expected) << std::hex << c.encoding;
    }
}

// A stream that is not a memory stream.
class PlainStream : public Unknown, public IStream {
public:
    // Declares queryInterface, which is defined below the class.
    QUORIX_UNKNOWN_FORWARD(Unknown)
    int32 read(void* buffer, int32 size) override { return memory.read(buffer, size); }
    int32 write(const void* data, int32 size) override { return memory.write(data, size); }
    int64 getPosition() override { return memory.getPosition(); }
    bool isSeekable() override { return true; }
    int64 seek(int64 position, int32 mode) override { return memory.seek(position, mode); }
    // Public, so that a test can fill it directly without going through the stream interface.
    MemoryStream memory;
};

// Answers IStream and otherwise leaves the question to Unknown, so the object cannot be taken for
// a memory stream.
tresult PlainStream::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IStream)
    return Unknown::queryInterface(iid, object);
}

TEST_F(XmlWriterTest, CDataArgumentsAreCheckedBeforeAnythingIsWritten) {
    MemoryStream content;
    content.write("abc", 3);
    // No document is open yet, and that is reported before the content is looked at.
    EXPECT_EQ(writer->writeCDATA(&content, 0), kUnexpected);
    begin();
    // Raw bytes must be in the encoding of the document, which is UTF-8 here.
    EXPECT_EQ(writer->writeCDATA(&content, Encoding::kUTF16LE), kInvalidArgument);
    EXPECT_EQ(writer->writeCDATA(nullptr, 0), kInvalidArgument);
    PlainStream plain;
    fillUnits(plain.memory, u"pq");
    // Copying raw bytes is supported for memory streams only. The refusal must leave the stream
    // usable, since the next call reads the same content as units.
    EXPECT_EQ(writer->writeCDATA(&plain, Encoding::kUTF8), kNotImplemented);
    // As units, any stream will do.
    EXPECT_EQ(writer->writeCDATA(&plain, 0), kResultOk);
    // Of all these calls only the last one may have left a trace in the output.
    EXPECT_EQ(body(), "<![CDATA[pq]]>\n");
}

TEST_F(XmlWriterTest, ElementOperationsNeedADocument) {
    // The arguments are all valid, so the missing document is the one possible reason for a
    // refusal.
    auto attributes = dictionary({{"a", "1"}});
    EXPECT_EQ(writer->writeDocType(text("a"), String(), String(), String()), kUnexpected);
    EXPECT_EQ(writer->startElement(text("a"), attributes.get()), kUnexpected);
    EXPECT_EQ(writer->endElement(text("a")), kUnexpected);
    EXPECT_EQ(writer->writeElement(text("a"), attributes.get(), text("t")), kUnexpected);
    EXPECT_EQ(writer->writeElement(text("a"), text("t")), kUnexpected);
    EXPECT_EQ(writer->writeTextLine(text("t")), kUnexpected);
    EXPECT_EQ(writer->writeComment(text("t")), kUnexpected);
    EXPECT_EQ(writer->writeLine(text("t")), kUnexpected);
    EXPECT_EQ(writer->writeText(text("t"), true), kUnexpected);
    EXPECT_EQ(writer->getDepth(), 0);
    EXPECT_EQ(stream.getSize(), 0);
}

TEST_F(XmlWriterTest, DepthCountsOpenElementsAcrossDocuments) {
    begin();
    writer->startElement(text("a"), nullptr);
    writer->startElement(text("b"), nullptr);
    EXPECT_EQ(writer->getDepth(), 2);
    writer->endElement(text("b"));
    EXPECT_EQ(writer->endDocument(), kResultOk);
    // An element left open carries its indentation into the next document.
    MemoryStream second;
    // The line format is not set again: the expected "\n" shows that LF carries over from the
    // first document along with the depth.
    ASSERT_EQ(writer->beginDocument(&second, Encoding::kASCII), kResultOk);
    EXPECT_EQ(writer->getDepth(), 1);
    writer->writeElement(text("c"), String());
    writer->endElement(text("a"));
    // An end tag without an open element leaves the depth at 0.
    writer->endElement(text("z"));
    EXPECT_EQ(writer->getDepth(), 0);
    writer->writeElement(text("d"), String());
    EXPECT_EQ(writer->endDocument(), kResultOk);
    std::string all = bytesOf(second);
    // "c" is indented by the element left open in the first document, and closing "a" brings the
    // depth back to 0. "</z>" is written although no such element is open, so the writer does not
    // match end tags with start tags.
    EXPECT_EQ(all.substr(all.find_first_not_of("\n", all.find("?>") + 2)), "\t<c/>\n</a>\n</z>\n<d/>\n");
}

// Accepts a fixed number of bytes, then refuses everything.
class FullDisk : public Unknown, public IStream {
public:
    explicit FullDisk(int32 room) : room(room) {}
    QUORIX_UNKNOWN_FORWARD(Unknown)
    int32 read(void*, int32) override { return -1; }
    // Takes as much as fits and reports that number: with 10 bytes of room a write of 15 returns
    // 10 and the next returns -1. The writer therefore has to notice a short write as well as an
    // error.
    int32 write(const void* data, int32 size) override {
        int32 n = std::min(size, room);
        if (n <= 0)
            return -1;
        written.append(static_cast<const char*>(data), size_t(n));
        room -= n;
        return n;
    }
    // The position is the number of bytes accepted. The stream cannot seek, so the writer has to
    // work strictly forwards.
    int64 getPosition() override { return int64(written.size()); }
    bool isSeekable() override { return false; }
    int64 seek(int64, int32) override { return -1; }

    std::string written;

private:
    // Bytes still free. It falls by what is appended to written, so the two together always equal
    // the room given at construction.
    int32 room;
};

tresult FullDisk::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IStream)
    return Unknown::queryInterface(iid, object);
}

TEST_F(XmlWriterTest, RefusedOutputIsReportedByEveryLaterOperation) {
    using Step = std::function<tresult(IXmlWriter&)>;
    auto attributes = dictionary({{"k", "v"}});
    MemoryStream cdata;
    cdata.write("raw bytes", 9);
    // The steps capture the attributes and the CDATA stream by reference, so both are declared
    // before the list and outlive it. Together they cover element, comment, text, raw byte and end
    // tag output.
    const std::vector<Step> steps = {
        [&](IXmlWriter& w) { return w.startElement(text("a"), attributes.get()); },
        [&](IXmlWriter& w) { return w.writeElement(text("b"), text("text")); },
        [&](IXmlWriter& w) { return w.writeComment(text("c")); },
        [&](IXmlWriter& w) { return w.writeTextLine(text("t")); },
        [&](IXmlWriter& w) { return w.writeLine(text("l")); },
        [&](IXmlWriter& w) { return w.writeText(text("x"), true); },
        [&](IXmlWriter& w) { return w.writeCDATA(&cdata, Encoding::kUTF8); },
        [&](IXmlWriter& w) { return w.endElement(text("a")); },
    };
    // With room 0 the byte-order mark fails. With 10 the three bytes of the mark fit but the
    // declaration does not. The larger rooms run out during the rounds: one round writes over 60
    // bytes, so 100 rounds ask for more than 6000.
    for (int32 room : {0, 10, 700, 5000}) {
        SCOPED_TRACE(room);
        FullDisk disk(room);
        auto w = adopt(CreateXmlWriter());
        // The byte-order mark goes out at once: without room the declaration fails already.
        tresult begun = w->beginDocument(&disk, Encoding::kUTF8);
        EXPECT_EQ(begun, room == 0 ? kResultFalse : kResultOk);
        bool failed = begun == kResultFalse;
        for (int round = 0; round < 100; round++) {
            for (const Step& step : steps) {
                // Before the first failure both results are allowed, because characters wait in
                // the writer and a full disk may show up some calls later. Once one step has
                // failed, all later ones must fail too.
                tresult result = step(*w.get());
                if (failed)
                    EXPECT_EQ(result, kResultFalse);
                else
                    EXPECT_TRUE(result == kResultOk || result == kResultFalse);
                failed = failed || result == kResultFalse;
            }
        }
        EXPECT_TRUE(failed);
        // endDocument reports the failure as well, so a caller who checks just this last result
        // still learns that the output is incomplete.
        EXPECT_EQ(w->endDocument(), kResultFalse);
        EXPECT_LE(disk.written.size(), size_t(room));
        // The next document starts afresh.
        MemoryStream good;
        // Neither the recorded failure nor characters left from the broken document may carry over
        // when the same writer gets a new stream.
        ASSERT_EQ(w->beginDocument(&good, Encoding::kUTF8), kResultOk);
        EXPECT_EQ(w->writeElement(text("ok"), String()), kResultOk);
        EXPECT_EQ(w->endDocument(), kResultOk);
    }
}

TEST(XmlWriter, IsMadeByBothFactoriesAndAnswersItsInterfaces) {
    auto fromClassId = adopt(CreateTextWriter(ClassID::XmlWriter));
    auto direct = adopt(CreateXmlWriter());
    for (IUnknown* writer :
         {static_cast<IUnknown*>(fromClassId.get()), static_cast<IUnknown*>(direct.get())}) {
        ASSERT_NE(writer, nullptr);
        // A successful query hands out a reference of its own, which has to be released. The check
        // for null is needed because the expectations above it do not end the test.
        for (const UID& iid : {IXmlWriter::iid, IElementWriter::iid, IMarkupWriter::iid, ITextWriter::iid}) {
            void* out = nullptr;
            EXPECT_EQ(writer->queryInterface(iid, &out), kResultOk);
            EXPECT_NE(out, nullptr);
            if (out)
                static_cast<IUnknown*>(out)->release();
        }
        // A refused interface must return the error and also leave the pointer null.
        void* out = nullptr;
        EXPECT_EQ(writer->queryInterface(IXmlParser::iid, &out), kNoInterface);
        EXPECT_EQ(out, nullptr);
    }
}

// ---- Round trip ------------------------------------------------------------------------

class EventLog : public Quorix::Test::XmlHandler {
public:
    // Text in front of the tag is logged first, so the log keeps document order.
    int32 startElement(const String& name, IStringDictionary* attributes) override {
        flush();
        log += Quorix::Test::startTagText(name, attributes, "[", "]");
        return 0;
    }
    int32 endElement(const String& name) override {
        flush();
        log += "</" + toUTF8(name) + ">";
        return 0;
    }
    int32 characterData(const uchar* chars, int32 length) override {
        text.append(chars, size_t(length));
        return 0;
    }

    // Flushes once more to include text that no further tag has followed.
    std::string events() {
        flush();
        return log;
    }

private:
    std::string log;
    std::u16string text;
    // A run that also has other characters is logged whole, with its line ends and tabs. Spaces do
    // not count as layout here, so a run of spaces is logged. The buffer is emptied even when the
    // run is dropped, otherwise layout would be joined to the next text.
    void flush() {
        // Only the text that is not layout: runs that are not all line ends and tabs.
        if (text.find_first_not_of(u"\r\n\t") != std::u16string::npos)
            log += "{" + toUTF8(String::fromUnits(text.data(), int32(text.size()))) + "}";
        text.clear();
    }
};

TEST(XmlWriter, DocumentsReadBackThroughTheParser) {
    // ASCII and Latin-1 cannot hold all characters of the test string, so these have to travel as
    // references and still read back as the same text.
    for (uint32 encoding :
         {Encoding::kUTF8, Encoding::kUTF16LE, Encoding::kUTF16BE, Encoding::kASCII, Encoding::kLatin1}) {
        SCOPED_TRACE(encoding);
        // All five characters with special meaning in markup, a tab, a line feed, and characters
        // beyond ASCII, of which the heart U+2764 at the end is one.
        const char* tricky = "a<b>&c\"d'e\tf\ng \xC2\xA0\xC2\xA9\xC2\xAE\xE2\x82\xAC\xE2\x84\xA2\xE2\x9D\xA4";
        auto w = adopt(CreateXmlWriter());
        MemoryStream out;
        ASSERT_EQ(w->beginDocument(&out, encoding), kResultOk);
        ASSERT_EQ(w->writeDocType(text("root"), String(), String(), String()), kResultOk);
        // Written unchanged, this text would close the comment at its start and leave the rest as
        // stray text ahead of the root element.
        ASSERT_EQ(w->writeComment(text("--> not the end -- of it-")), kResultOk);
        auto attributes = dictionary({{"plain", "1"}, {"tricky", tricky}});
        ASSERT_EQ(w->startElement(text("root"), attributes.get()), kResultOk);
        ASSERT_EQ(w->writeElement(text("text"), text(tricky)), kResultOk);
        ASSERT_EQ(w->writeElement(text("empty"), attributes.get(), String()), kResultOk);
        MemoryStream content;
        // The marker splits this into two sections, which must read back as one text. "&amp;" must
        // stay five characters, as references are not resolved in CDATA.
        fillUnits(content, u"<x>]]>&amp;</x>");
        ASSERT_EQ(w->writeCDATA(&content, 0), kResultOk);
        ASSERT_EQ(w->writeTextLine(text("line & more")), kResultOk);
        ASSERT_EQ(w->endElement(text("root")), kResultOk);
        ASSERT_EQ(w->endDocument(), kResultOk);

        auto parser = adopt(CreateXmlParser(false));
        EventLog log;
        parser->setHandler(&log);
        // Writing has left the stream at its end, and the parser reads from the current position.
        out.seek(0, IStream::kSeekSet);
        ASSERT_EQ(parser->parse(&out), 0) << toUTF8(parser->getErrorMessage()) << "\n" << bytesOf(out);
        // The tab, line feed and carriage return references survive attribute normalisation.
        const std::string value = std::string(tricky);
        // The document type and the comment leave no trace in the log. The line ends read back as
        // "\n" although the writer used its default CRLF, because XML parsers normalise them.
        // There is no tab before "<x>", as CDATA sections are not indented, while the text line
        // after it has one.
        EXPECT_EQ(log.events(), "<root plain=[1] tricky=[" + value + "]><text>{" + value +
                                    "}</text><empty plain=[1] tricky=[" + value +
                                    "]></empty>{\n<x>]]>&amp;</x>\n\tline & more\n}</root>");
    }
}

}  // namespace
