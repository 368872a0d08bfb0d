// CreateXmlParser: events, built-in entities, error messages, incremental input, abort,
// undefined entities and external entities that must never be fetched.
#include "quorix/memorystream.h"
#include "quorix/quorixtext.h"
#include "test_xml.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace Quorix;
using Quorix::Test::toUTF8;

namespace {

// Records the events as one line of text: "<name a=v>", "</name>", "[text]" (adjacent runs
// joined), "?target data?", "+ns prefix=uri", "-ns prefix".
class Recorder : public Test::XmlHandler {
public:
    // Pending text is written out before the tag so that the log keeps document order. The start
    // and end names are also kept as String objects, so a test can compare them after parsing.
    int32 startElement(const String& name, IStringDictionary* attributes) override {
        flushText();
        log += Test::startTagText(name, attributes);
        startNames.push_back(name);
        return answer();
    }
    int32 endElement(const String& name) override {
        flushText();
        log += "</" + toUTF8(name) + ">";
        endNames.push_back(name);
        return answer();
    }
    // One stretch of text may arrive in several calls, so it is only collected here and logged by
    // the next event of another sort. The length is passed along because the characters are a run,
    // not a terminated string.
    int32 characterData(const uchar* chars, int32 length) override {
        text += toUTF8(chars, length);
        runs++;
        return answer();
    }
    int32 processingInstruction(const String& target, const String& data) override {
        flushText();
        log += "?" + toUTF8(target) + " " + toUTF8(data) + "?";
        return answer();
    }
    int32 startNamespace(const String& prefix, const String& uri) override {
        flushText();
        log += "+ns " + toUTF8(prefix) + "=" + toUTF8(uri) + " ";
        return answer();
    }
    int32 endNamespace(const String& prefix) override {
        flushText();
        log += " -ns " + toUTF8(prefix);
        return answer();
    }

    // Text at the very end has no later event to write it out, for instance after an abort, so it
    // is added here. A second call adds nothing, because flushing empties the pending text.
    std::string events() {
        flushText();
        return log;
    }

    int32 abortAfter = -1;  // events to let through before answering non-zero
    int32 eventCount = 0;
    int32 runs = 0;
    std::vector<String> startNames;
    std::vector<String> endNames;

private:
    std::string log;
    std::string text;

    void flushText() {
        if (!text.empty())
            log += "[" + text + "]";
        text.clear();
    }
    // Each callback ends here, so every call counts as one event. With abortAfter at 2 the first
    // two events answer 0 and the third answers 1. The default of -1 lets everything through.
    int32 answer() {
        eventCount++;
        return abortAfter >= 0 && eventCount > abortAfter ? 1 : 0;
    }
};

// A stream over fixed bytes that hands out at most chunk bytes per read; -1 = fails at once.
class ByteSource : public Unknown, public IStream {
public:
    // The default chunk is larger than any document used here, so each read is then bounded only
    // by what the caller asks for and by what is left.
    ByteSource(std::string data, int32 chunkSize = 1 << 30) : bytes(std::move(data)), chunk(chunkSize) {}
    QUORIX_UNKNOWN_FORWARD(Unknown)

    int32 read(void* buffer, int32 size) override {
        reads++;
        // A negative chunk makes even the first read fail, before the position moves.
        if (chunk < 0)
            return -1;
        int32 n = int32(bytes.size()) - position;
        // The smallest of the remaining bytes, the requested size and the chunk wins. Once all
        // bytes are delivered this is 0, which tells the parser that the input has ended.
        n = std::min(n, std::min(size, chunk));
        std::memcpy(buffer, bytes.data() + position, size_t(n));
        position += n;
        return n;
    }
    int32 write(const void*, int32) override { return -1; }
    int64 getPosition() override { return position; }
    // Position changes are refused, so these tests also show that the parser needs nothing but
    // forward reads.
    bool isSeekable() override { return false; }
    int64 seek(int64, int32) override { return -1; }

    int32 reads = 0;

private:
    std::string bytes;
    int32 chunk;
    int32 position = 0;
};

// The stream interface is answered here, and other ids go on to the base class, which keeps the
// reference count.
tresult ByteSource::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IStream)
    return Unknown::queryInterface(iid, object);
}

struct ParseResult {
    int32 result;
    std::string events;
    std::string message;
};

// Runs one document through a fresh parser, since a parser reads only one. The parser is released
// while the recorder and the source still exist, and the result contains copies, so it stays valid
// afterwards.
ParseResult parseText(const std::string& document, bool namespaces = false, int32 chunk = 1 << 30) {
    IXmlParser* parser = CreateXmlParser(namespaces);
    EXPECT_NE(parser, nullptr);
    Recorder recorder;
    parser->setHandler(&recorder);
    ByteSource source(document, chunk);
    // Values in braces are evaluated from left to right, so parse has finished before the events
    // and the message are fetched. With the members in another order they would be read too early.
    ParseResult r{parser->parse(&source), recorder.events(), toUTF8(parser->getErrorMessage())};
    parser->release();
    return r;
}

std::string readingError(int line, int column, const char* text) {
    return "An XML reading error occurred in line " + std::to_string(line) + ", column " +
           std::to_string(column) + ": " + text;
}

// Both texts end at their first zero byte, so UTF-16 documents cannot be listed this way and go to
// parseText as std::string.
struct EventCase {
    const char* document;
    const char* events;
};

void expectEvents(const std::vector<EventCase>& cases, bool namespaces = false) {
    for (const EventCase& c : cases) {
        ParseResult r = parseText(c.document, namespaces);
        EXPECT_EQ(r.result, 0) << c.document << "\n" << r.message;
        EXPECT_EQ(r.events, c.events) << c.document;
        EXPECT_EQ(r.message, "") << c.document;
    }
}

TEST(XmlParser, ReportsElementsAttributesTextAndProcessingInstructions) {
    // The XML declaration and comments give no event, and text on both sides of a comment or CDATA
    // section joins into one run. Without namespace processing xmlns:a is an ordinary attribute
    // and the prefix stays in the name. An attribute default from the internal subset arrives like
    // a written one.
    expectEvents({
        {"<a/>", "<a></a>"},
        {"<?xml version=\"1.0\"?>\r\n<root>text</root>", "<root>[text]</root>"},
        {"<a x=\"1\" y='two'><b z=\"&lt;&amp;&gt;&quot;&apos;\"/></a>", "<a x=1 y=two><b z=<&>\"'></b></a>"},
        // attribute values are normalised: white space characters become spaces
        {"<a x=\"1\t2\n3\"/>", "<a x=1 2 3></a>"},
        {"<a>1<!-- comment -->2<![CDATA[<&>]]>3</a>", "<a>[12<&>3]</a>"},
        {"<a>&#65;&#x42;&#x1F600;</a>", "<a>[AB\xF0\x9F\x98\x80]</a>"},
        {"<?pi before?><a><?target some data?></a><?pi after?>",
         "?pi before?<a>?target some data?</a>?pi after?"},
        {"<a:b xmlns:a=\"u\"><a:c/></a:b>", "<a:b xmlns:a=u><a:c></a:c></a:b>"},
        {"<!DOCTYPE a [<!ENTITY me \"Tessaly\"><!ATTLIST a d CDATA \"dflt\">]><a>&me;</a>",
         "<a d=dflt>[Tessaly]</a>"},
        {"<a>\xC3\xA9\xE2\x82\xAC</a>", "<a>[\xC3\xA9\xE2\x82\xAC]</a>"},
    });
}

TEST(XmlParser, NamespaceProcessingQualifiesNamesAndReportsDeclarations) {
    // A qualified name is the URI, a colon and the local name, so x:item with x bound to u becomes
    // u:item. Declarations leave the attribute list and are reported before the start tag; they
    // end after the end tag in reverse order, p before the default one. The attribute named plain
    // stays unqualified, since a default namespace does not apply to attributes.
    expectEvents(
        {
            {"<x:item xmlns:x=\"u\"/>", "+ns x=u <u:item></u:item> -ns x"},
            {"<r xmlns=\"d\" xmlns:p=\"q\" p:att=\"1\" plain=\"2\"><p:c/></r>",
             "+ns =d +ns p=q <d:r q:att=1 plain=2><q:c></q:c></d:r> -ns p -ns "},
            {"<r>no namespace</r>", "<r>[no namespace]</r>"},
        },
        true);
}

TEST(XmlParser, EndElementReceivesTheNameOfItsStartElement) {
    for (bool namespaces : {false, true}) {
        IXmlParser* parser = CreateXmlParser(namespaces);
        Recorder recorder;
        parser->setHandler(&recorder);
        ByteSource source("<a xmlns:n=\"urn:n\"><n:b><c/></n:b><d/></a>");
        ASSERT_EQ(parser->parse(&source), 0);
        ASSERT_EQ(recorder.startNames.size(), 4u);
        ASSERT_EQ(recorder.endNames.size(), 4u);
        // The starts are a, b, c, d with indexes 0 to 3, and the ends come as c, b, d, a. A parser
        // that reused the most recent name would fail at b, whose end follows that of its child.
        const int order[] = {2, 1, 3, 0};  // end events in document order map to these starts
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(toUTF8(recorder.endNames[size_t(i)]), toUTF8(recorder.startNames[size_t(order[i])]));
        // The URI urn:n contains a colon itself, so the qualified name cannot be split at its
        // first colon.
        EXPECT_EQ(toUTF8(recorder.startNames[1]), namespaces ? "urn:n:b" : "n:b");
        parser->release();
    }
}

TEST(XmlParser, BuiltInEntitiesNeedNoDeclaration) {
    // The names must work in content and in attribute values, and a document's own declarations
    // must add to the built-in ones instead of replacing them: the last row uses &x; and &nbsp;
    // together.
    expectEvents({
        {"<a>&tab;&nl;&cr;&nbsp;&copy;&reg;&euro;&trade;&heart;</a>",
         "<a>[\t\n\r\xC2\xA0\xC2\xA9\xC2\xAE\xE2\x82\xAC\xE2\x84\xA2\xE2\x9D\xA4]</a>"},
        {"<a v=\"1&nbsp;&euro;\"/>", "<a v=1\xC2\xA0\xE2\x82\xAC></a>"},
        // also with a document type declaration of its own
        {"<!DOCTYPE a><a>&euro;</a>", "<a>[\xE2\x82\xAC]</a>"},
        {"<!DOCTYPE a [<!ENTITY x \"y\">]><a>&x;&nbsp;</a>", "<a>[y\xC2\xA0]</a>"},
    });
}

TEST(XmlParser, ComposesTheReadingErrorMessage) {
    struct Case {
        const char* document;
        std::string message;
    };
    // The position is where the offending token was noticed. In the mismatched case the second
    // line has two spaces, then <b> in columns 2 to 4 and </ in 5 and 6, so column 7 is the wrong
    // name. For a repeated attribute it is the second x, in column 9. A document that simply stops
    // is reported at its end.
    const Case cases[] = {
        {"", readingError(1, 0, "no element found")},
        {"   \r\n", readingError(2, 0, "no element found")},
        {"<a>", readingError(1, 3, "no element found")},
        {"<a>\n  <b></a>", readingError(2, 7, "mismatched tag")},
        {"<a><</a>", readingError(1, 4, "not well-formed (invalid token)")},
        {"<a x=\"1\" x=\"2\"/>", readingError(1, 9, "duplicate attribute")},
        {"<a/><b/>", readingError(1, 4, "junk after document element")},
        {"<a>&#0;</a>", readingError(1, 3, "reference to invalid character number")},
    };
    for (const Case& c : cases) {
        ParseResult r = parseText(c.document);
        EXPECT_EQ(r.result, 1) << c.document;
        EXPECT_EQ(r.message, c.message) << c.document;
    }
}

TEST(XmlParser, UndefinedEntityInContentIsAnError) {
    // With the built-in declarations read as external DTD, expat would skip the reference
    // silently; the parser reports it.
    const EventCase cases[] = {
        {"<a>x&bogus;y</a>", "<a>[x]"},
        {"<!DOCTYPE a><a>\n &undeclared;</a>", "<a>[\n ]"},
        {"<!DOCTYPE a [<!ENTITY x \"y\">]><a>&x;&z;</a>", "<a>[y]"},
    };
    // Matched with the documents by index. The position is that of the ampersand: in the third
    // document the subset and the start tag take 33 characters and &x; another three, which gives
    // column 36.
    const std::string messages[] = {
        readingError(1, 4, "undefined entity"),
        readingError(2, 1, "undefined entity"),
        readingError(1, 36, "undefined entity"),
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        ParseResult r = parseText(cases[i].document);
        EXPECT_EQ(r.result, 1) << cases[i].document;
        EXPECT_EQ(r.events, cases[i].events) << cases[i].document;
        EXPECT_EQ(r.message, messages[i]) << cases[i].document;
    }
}

TEST(XmlParser, UndefinedEntityInAttributeValueIsDroppedByExpat) {
    // expat gives no callback for a skipped reference inside an attribute value: the value
    // arrives without it and the document counts as read.
    ParseResult r = parseText("<a v=\"x&bogus;y\"/>");
    // Result 0 therefore does not prove that all references were defined. The same reference in
    // content fails the parse.
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.events, "<a v=xy></a>");
}

TEST(XmlParser, UndefinedParameterEntityIsAnError) {
    ParseResult r = parseText("<!DOCTYPE a [ %missing; ]><a/>");
    EXPECT_EQ(r.result, 1);
    // Only the kind of error is checked here, not its position.
    EXPECT_NE(r.message.find("undefined entity"), std::string::npos) << r.message;
}

TEST(XmlParser, ExternalEntitiesAreNeverFetched) {
    // This must be a writable array ending in six X characters, because mkstemp replaces them in
    // place with the name it creates.
    char path[] = "/tmp/xml_parser_testXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string dtd = "<!ENTITY secret \"LEAKED\">\n";
    // The file has to exist with its entity in it. If it were missing, the absence of LEAKED below
    // would prove nothing.
    ASSERT_EQ(write(fd, dtd.data(), dtd.size()), ssize_t(dtd.size()));
    close(fd);
    const std::string uri = std::string("file://") + path;

    // The DTD named by the document is not read: its entity stays undefined, the built-in
    // ones are available.
    ParseResult r = parseText("<!DOCTYPE a SYSTEM \"" + uri + "\"><a>&euro;</a>");
    EXPECT_EQ(r.result, 0) << r.message;
    EXPECT_EQ(r.events, "<a>[\xE2\x82\xAC]</a>");
    // Here the system identifier is the bare path instead of a file URI. The entity is declared
    // only in that file, so the undefined entity error shows that the file was not read.
    r = parseText("<!DOCTYPE a SYSTEM \"" + std::string(path) + "\"><a>&secret;</a>");
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.events, "<a>");
    EXPECT_NE(r.message.find("undefined entity"), std::string::npos);

    // An external general entity is answered with the built-in declarations, which are no
    // content: an error, and nothing of the file arrives.
    r = parseText("<!DOCTYPE a [<!ENTITY ext SYSTEM \"" + uri + "\">]><a>&ext;</a>");
    EXPECT_EQ(r.result, 1);
    // Both outputs are searched, since file content could also escape through an error message.
    EXPECT_EQ(r.events.find("LEAKED"), std::string::npos);
    EXPECT_EQ(r.message.find("LEAKED"), std::string::npos);

    // An external parameter entity likewise.
    r = parseText("<!DOCTYPE a [<!ENTITY % ext SYSTEM \"" + uri + "\"> %ext;]><a>&secret;</a>");
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.events.find("LEAKED"), std::string::npos);
    // The file may go only after the last parse, because every case above depends on its being
    // there to read.
    std::remove(path);
}

TEST(XmlParser, EntityExpansionIsLimited) {
    std::string document = "<!DOCTYPE a [<!ENTITY e0 \"xxxxxxxxxx\">";
    // Each entity consists of ten references to the one before it. e0 has 10 characters, e1 has
    // 100, and e9 would expand to 10^10 characters from a document of less than a thousand bytes.
    for (int i = 1; i < 10; i++) {
        std::string previous = "&e" + std::to_string(i - 1) + ";";
        document += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; k++)
            document += previous;
        document += "\">";
    }
    document += "]><a>&e9;</a>";
    ParseResult r = parseText(document);
    EXPECT_EQ(r.result, 1);
    // The message is expat's own for its limit on growth. The parse must stop there instead of
    // producing the whole text.
    EXPECT_NE(r.message.find("amplification"), std::string::npos) << r.message;
}

TEST(XmlParser, ReadsInputInPiecesAndAcrossReadBoundaries) {
    // A document well beyond one piece, delivered whole, in odd-sized reads and byte by byte.
    std::string document = "<list>";
    std::string expected = "<list>";
    for (int i = 0; i < 1200; i++) {
        std::string n = std::to_string(i);
        document += "<item n=\"" + n + "\">v&euro;" + n + "</item>";
        expected += "<item n=" + n + ">[v\xE2\x82\xAC" + n + "]</item>";
    }
    document += "</list>";
    expected += "</list>";
    // The document has about 37,000 bytes. This check keeps it above three pieces of 8192 if
    // someone shortens the loop.
    ASSERT_GT(document.size(), 3u * 8192u);
    // Reads of 8191 bytes keep shifting against a piece of 8192, and reads of one byte split every
    // tag, attribute and &euro; reference. The events must not depend on where the cuts fall.
    for (int32 chunk : {1 << 30, 8191, 1000, 1}) {
        ParseResult r = parseText(document, false, chunk);
        EXPECT_EQ(r.result, 0) << "chunk " << chunk << ": " << r.message;
        EXPECT_EQ(r.events, expected) << "chunk " << chunk;
    }
}

TEST(XmlParser, DetectsTheEncodingFromByteOrderMarkOrDeclaration) {
    std::string utf16le("\xFF\xFE", 2);
    // Each byte becomes one UTF-16 unit with a zero high byte after it, so \xE9 turns into U+00E9.
    // The other byte order below puts the zero first.
    for (char c : std::string("<a>\xE9</a>")) {
        utf16le += c;
        utf16le += '\0';
    }
    std::string utf16be("\xFE\xFF", 2);
    for (char c : std::string("<a>x</a>")) {
        utf16be += '\0';
        utf16be += c;
    }
    expectEvents({
        {"\xEF\xBB\xBF<a>\xC3\xA9</a>", "<a>[\xC3\xA9]</a>"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>", "<a>[\xC3\xA9]</a>"},
    });
    // The document contains zero bytes, so it is passed as a std::string, which carries its
    // length.
    ParseResult r = parseText(utf16le);
    EXPECT_EQ(r.result, 0) << r.message;
    EXPECT_EQ(r.events, "<a>[\xC3\xA9]</a>");
    r = parseText(utf16be);
    EXPECT_EQ(r.result, 0) << r.message;
    EXPECT_EQ(r.events, "<a>[x]</a>");
}

TEST(XmlParser, HandlerAnswerAbortsWithoutMessage) {
    IXmlParser* parser = CreateXmlParser(false);
    Recorder recorder;
    recorder.abortAfter = 2;  // <a>, <b>, then the text answers non-zero
    parser->setHandler(&recorder);
    // The text is the third event and answers non-zero. The mismatched </a> further on would give
    // an error message if it were reached, so the empty message shows that parsing stopped before
    // it.
    ByteSource source("<a><b>text</b><c/><d>broken</a>");
    EXPECT_EQ(parser->parse(&source), 1);
    EXPECT_EQ(recorder.events(), "<a><b>[text]");
    EXPECT_EQ(recorder.eventCount, 3);
    EXPECT_TRUE(parser->getErrorMessage().isEmpty());
    parser->release();
}

// Stores its own message and aborts at the first element.
class Refuser : public Recorder {
public:
    // A plain pointer without a reference; the test sets it before parsing and releases the parser
    // itself.
    IXmlParser* parser = nullptr;
    int32 startElement(const String& name, IStringDictionary* attributes) override {
        Recorder::startElement(name, attributes);
        parser->setErrorMessage(String::fromASCII("element refused"));
        parser->abort();
        // The answer is 0, so the stop comes from abort alone and not from the return value.
        return 0;
    }
};

TEST(XmlParser, AbortFromTheHandlerStopsEventsAndKeepsItsMessage) {
    IXmlParser* parser = CreateXmlParser(false);
    Refuser refuser;
    refuser.parser = parser;
    parser->setHandler(&refuser);
    ByteSource source("<a><b/>text</a>");
    EXPECT_EQ(parser->parse(&source), 1);
    // Not even the end of the element that caused the abort is reported.
    EXPECT_EQ(refuser.events(), "<a>");
    EXPECT_EQ(toUTF8(parser->getErrorMessage()), "element refused");
    parser->release();
}

// Keeps its own message on an error that expat finds later.
class MessageSetter : public Recorder {
public:
    // Has to be set before parse, because startElement uses it without a check.
    IXmlParser* parser = nullptr;
    int32 startElement(const String& name, IStringDictionary* attributes) override {
        parser->setErrorMessage(String::fromASCII("own message"));
        return Recorder::startElement(name, attributes);
    }
};

TEST(XmlParser, QuietAndHandlerMessagesReplaceTheComposedMessage) {
    IXmlParser* parser = CreateXmlParser(false);
    parser->setQuiet(true);
    ByteSource broken("<a>");
    EXPECT_EQ(parser->parse(&broken), 1);
    // Quiet only suppresses the text. The result still tells that the document was refused.
    EXPECT_TRUE(parser->getErrorMessage().isEmpty());
    parser->release();

    parser = CreateXmlParser(false);
    MessageSetter setter;
    setter.parser = parser;
    parser->setHandler(&setter);
    // The handler stores its message at <a>, before the mismatched tag is found. The later error
    // must fail the parse without overwriting that message.
    ByteSource mismatched("<a></b>");
    EXPECT_EQ(parser->parse(&mismatched), 1);
    EXPECT_EQ(toUTF8(parser->getErrorMessage()), "own message");
    parser->release();
}

TEST(XmlParser, ReadsOneDocumentOnly) {
    IXmlParser* parser = CreateXmlParser(false);
    Recorder recorder;
    parser->setHandler(&recorder);
    ByteSource first("<a/>");
    EXPECT_EQ(parser->parse(&first), 0);
    ByteSource second("<b/>");
    // The second document is well-formed, so the failure comes from the parser being finished. A
    // new parser is needed for each document, and the handler sees nothing of the second one.
    EXPECT_EQ(parser->parse(&second), 1);
    EXPECT_NE(toUTF8(parser->getErrorMessage()).find(": parsing finished"), std::string::npos)
        << toUTF8(parser->getErrorMessage());
    EXPECT_EQ(recorder.events(), "<a></a>");
    parser->release();
}

TEST(XmlParser, FailingOrMissingStreamIsAnEmptyDocument) {
    IXmlParser* parser = CreateXmlParser(false);
    // The first read answers -1. The parser treats that like the end of input, so no separate
    // message for a stream failure exists; the caller sees the same error as for an empty text or
    // a null stream.
    ByteSource failing("<a/>", -1);
    EXPECT_EQ(parser->parse(&failing), 1);
    EXPECT_EQ(toUTF8(parser->getErrorMessage()), readingError(1, 0, "no element found"));
    parser->release();

    parser = CreateXmlParser(false);
    EXPECT_EQ(parser->parse(nullptr), 1);
    EXPECT_EQ(toUTF8(parser->getErrorMessage()), readingError(1, 0, "no element found"));
    parser->release();
}

TEST(XmlParser, WithoutHandlerChecksTheDocumentOnly) {
    IXmlParser* parser = CreateXmlParser(false);
    MemoryStream good;
    // 20 is the exact length of this text without its terminating zero.
    good.write("<a><b>&euro;</b></a>", 20);
    // Writing leaves the position at the end, so without this step the parser would find an empty
    // document.
    good.seek(0, IStream::kSeekSet);
    EXPECT_EQ(parser->parse(&good), 0);
    parser->release();

    parser = CreateXmlParser(false);
    ByteSource bad("<a>&nothing;</a>");
    // Entities are checked even when nobody receives the events.
    EXPECT_EQ(parser->parse(&bad), 1);
    EXPECT_EQ(toUTF8(parser->getErrorMessage()), readingError(1, 3, "undefined entity"));
    parser->release();
}

// Keeps copies of every name and value it receives.
class Keeper : public Recorder {
public:
    std::vector<String> kept;
    int32 startElement(const String& name, IStringDictionary* attributes) override {
        // Stores String objects and not converted text, because a conversion made here would hide
        // a later change to the shared object.
        kept.push_back(name);
        for (int32 i = 0; i < attributes->count(); i++) {
            kept.push_back(attributes->keyAt(i));
            kept.push_back(attributes->valueAt(i));
        }
        return 0;
    }
};

TEST(XmlParser, NamesAndValuesKeptByTheHandlerStayUnchanged) {
    // The parser reuses its strings from element to element; copies that a handler keeps
    // must not change with them.
    IXmlParser* parser = CreateXmlParser(false);
    Keeper keeper;
    parser->setHandler(&keeper);
    ByteSource source(
        "<r a=\"first value\" b=\"\"><e a=\"2\" b=\"longer second value\"/><e a=\"\" b=\"3\"/></r>");
    // The values go from long to short and from short to long, with empty ones in between, so a
    // buffer reused in place would spoil an earlier copy.
    ASSERT_EQ(parser->parse(&source), 0);
    // The parser is gone before the copies are read, so they must also outlive it.
    parser->release();
    std::string all;
    for (const String& s : keeper.kept)
        all += toUTF8(s) + "|";
    // Two bars in a row stand for an empty value, such as that of b in the first element.
    EXPECT_EQ(all, "r|a|first value|b||e|a|2|b|longer second value|e|a||b|3|");
}

// Records line numbers and byte positions of the start tags.
class PositionRecorder : public Recorder {
public:
    IXmlParser* parser = nullptr;
    std::vector<std::pair<int32, int64>> positions;
    int32 startElement(const String& name, IStringDictionary* attributes) override {
        // The position belongs to the event being delivered, so it has to be asked for during the
        // callback and not after parsing.
        positions.emplace_back(parser->getLineNumber(), parser->getBytePosition());
        return Recorder::startElement(name, attributes);
    }
};

TEST(XmlParser, ReportsLineAndBytePositionOfTheCurrentEvent) {
    IXmlParser* parser = CreateXmlParser(false);
    // Before any input there is no event: the byte position is -1 while the line is already 1.
    EXPECT_EQ(parser->getBytePosition(), -1);
    EXPECT_EQ(parser->getLineNumber(), 1);
    PositionRecorder recorder;
    recorder.parser = parser;
    parser->setHandler(&recorder);
    ByteSource source("<a>\n  <b/>\r\n<c/></a>");
    ASSERT_EQ(parser->parse(&source), 0);
    const std::vector<std::pair<int32, int64>> expected = {{1, 0}, {2, 6}, {3, 12}};
    EXPECT_EQ(recorder.positions, expected);
    parser->release();
}

TEST(XmlParser, ManyAttributesOfOneElementKeepTheirNames) {
    // More attribute names than the parser's name cache has slots: names that meet a slot
    // taken by the same element must not replace each other.
    std::string document = "<r";
    std::string expected = "<r";
    for (int i = 0; i < 600; i++) {
        // The multiplier spreads the numbers while keeping all 600 names distinct, as an element
        // must not repeat an attribute.
        const std::string name = "attribute" + std::to_string(i * 7919);
        document += " " + name + "=\"v" + std::to_string(i) + "\"";
        expected += " " + name + "=v" + std::to_string(i);
    }
    // The small element afterwards shows that names still resolve correctly once the large one has
    // filled the cache.
    document += "><e x=\"1\"/></r>";
    expected += "><e x=1></e></r>";
    ParseResult r = parseText(document);
    EXPECT_EQ(r.result, 0) << r.message;
    EXPECT_EQ(r.events, expected);
}

// Changes the attribute dictionary of the first element in every way it allows, and records
// what each element's dictionary holds.
class DictionaryChanger : public Recorder {
public:
    int32 startElement(const String& name, IStringDictionary* attributes) override {
        // The log is empty only for the first element, so the changes are made once and later
        // elements show whether any of them carried over.
        if (log.empty()) {
            EXPECT_TRUE(attributes->isCaseSensitive());
            EXPECT_EQ(toUTF8(attributes->lookup(String::fromASCII("b"))), "2");
            EXPECT_TRUE(attributes->lookup(String::fromASCII("B")).isEmpty());
            // An index past the end or below zero gives an empty string and no failure.
            EXPECT_TRUE(attributes->keyAt(5).isEmpty());
            EXPECT_TRUE(attributes->valueAt(-1).isEmpty());
            // set replaces the value of the existing key in its place, append adds at the end and
            // remove drops b, which leaves a and c in that order.
            EXPECT_EQ(attributes->set(String::fromASCII("a"), String::fromASCII("changed")), kResultOk);
            EXPECT_EQ(attributes->append(String::fromASCII("c"), String::fromASCII("3")), kResultOk);
            attributes->remove(String::fromASCII("b"));
            attributes->setCaseSensitive(false);
            EXPECT_EQ(toUTF8(attributes->lookup(String::fromASCII("C"))), "3");
            // The copy must contain the changed state, not the attributes as parsed. It is a
            // separate object and is released here.
            IStringDictionary* copy = CreateStringDictionary();
            EXPECT_EQ(copy->copyFrom(*attributes), kResultOk);
            EXPECT_EQ(Test::startTagText(name, copy), "<r a=changed c=3>");
            copy->release();
        } else {
            EXPECT_TRUE(attributes->isCaseSensitive()) << "every element gets a case-sensitive dictionary";
            // The second element has an attribute b, so finding B there would mean that the switch
            // to case-insensitive lookup had survived from the first.
            EXPECT_TRUE(attributes->lookup(String::fromASCII("B")).isEmpty());
        }
        // Runs after the changes, so the first entry shows the altered attributes.
        log += Test::startTagText(name, attributes);
        // The 8-bit form of the view.
        ICStringDictionary* converted = CreateCStringDictionary();
        EXPECT_EQ(attributes->convertInto(*converted, Encoding::kUTF8), kResultOk);
        EXPECT_EQ(converted->count(), attributes->count());
        converted->release();
        return 0;
    }
    // Separate from the private log of the base class, which still receives the end tags. That is
    // why the expected text has start tags only.
    std::string log;
};

TEST(XmlParser, HandlerMayChangeTheAttributeDictionary) {
    IXmlParser* parser = CreateXmlParser(false);
    DictionaryChanger changer;
    parser->setHandler(&changer);
    ByteSource source("<r a=\"1\" b=\"2\"><e b=\"x\" a=\"y\"/><f/></r>");
    ASSERT_EQ(parser->parse(&source), 0);
    parser->release();
    EXPECT_EQ(changer.log, "<r a=changed c=3><e b=x a=y><f>");
}

TEST(XmlParser, AnswersItsInterfaces) {
    IXmlParser* parser = CreateXmlParser(false);
    void* out = nullptr;
    EXPECT_EQ(parser->queryInterface(IXmlParser::iid, &out), kResultOk);
    EXPECT_EQ(out, parser);
    // The query raised the count from 1 to 2, so 1 remains. The refused query below takes no
    // reference, and the last release therefore reaches 0.
    EXPECT_EQ(parser->release(), 1u);
    EXPECT_EQ(parser->queryInterface(IStream::iid, &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(parser->release(), 0u);
}

}  // namespace
