// The plain text writer and the markup escaping, through CreateTextWriter.
#include "quorix/memorystream.h"
#include "quorix/quorixtext.h"
#include "quorix/autoptr.h"
#include "test_stream.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using Quorix::Test::text;

using namespace Quorix;
using Quorix::Test::TestStream;

namespace {

using Bytes = std::string;

// Checks a text writer from the outside: which interfaces a class id gives, which bytes reach the
// stream, and what the calls answer with and without an open document. A writer test makes a
// writer, opens a document on a TestStream with beginDocument, writes lines and closes it with
// endDocument; the bytes are compared after that, since short lines wait inside the writer. The
// escaping tests go through a fixture instead, which holds one IMarkupWriter per test and turns
// its results into standard strings. They are skipped when no such writer can be made.
constexpr UID kUnknownClass{0x12345678, 0x1234, 0x1234, 1, 2, 3, 4, 5, 6, 7, 8};

TEST(CreateTextWriter, ClassIds) {
    EXPECT_EQ(CreateTextWriter(kUnknownClass), nullptr);
    auto writer = adopt(CreateTextWriter(ClassID::PlainTextWriter));
    ASSERT_NE(writer.get(), nullptr);

    void* out = nullptr;
    ASSERT_EQ(writer->queryInterface(ITextWriter::iid, &out), kResultOk);
    EXPECT_EQ(out, writer.get());
    // A successful query hands out a reference of its own, which has to be released apart from the
    // one that adopt took over.
    static_cast<ITextWriter*>(out)->release();
    ASSERT_EQ(writer->queryInterface(IUnknown::iid, &out), kResultOk);
    static_cast<IUnknown*>(out)->release();
    // Filled with a valid pointer first, so that the null check below proves that a failed query
    // clears it.
    out = writer.get();
    EXPECT_EQ(writer->queryInterface(IMarkupWriter::iid, &out), kNoInterface);  // not a markup writer
    EXPECT_EQ(out, nullptr);
}

TEST(PlainTextWriter, Documents) {
    const struct {
        const char* name;
        int32 lineFormat;  // -1: never set
        uint32 encoding;
        // A std::string with an explicit length keeps the zero bytes of UTF-16. The 16 bytes are 2
        // for the byte order mark, 8 for four characters, and 2 each for the line end, the
        // accented letter and the last line end. The marks stand in literals of their own because
        // a hex escape would swallow a following "a" as another digit.
        Bytes bytes;
    } cases[] = {
        {"default line end, UTF-8", -1, Encoding::kUTF8,
         "\xEF\xBB\xBF"
         "a<b&\r\n\xC3\xA9\r\n"},
        {"LF, UTF-16LE", LineFormat::kLF, Encoding::kUTF16LE,
         Bytes("\xFF\xFE"
               "a\0<\0b\0&\0\n\0\xE9\0\n\0",
               16)},
        {"CR, Latin-1", LineFormat::kCR, Encoding::kLatin1, "a<b&\r\xE9\r"},
        {"encoding 0", LineFormat::kNone, 0, "a<b&?"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto writer = adopt(CreateTextWriter(ClassID::PlainTextWriter));
        // Set before beginDocument, because a document keeps the line format that was in force
        // when it began.
        if (test.lineFormat >= 0)
            writer->setLineFormat(test.lineFormat);
        TestStream stream;
        EXPECT_EQ(writer->beginDocument(&stream, test.encoding), kResultOk);
        EXPECT_EQ(writer->writeLine(String::fromASCII("a<b&")), kResultOk);
        // This letter tells the encodings apart: C3 A9 in UTF-8, E9 00 in UTF-16LE, E9 in Latin-1
        // and a question mark for encoding 0.
        EXPECT_EQ(writer->writeLine(text("\xC3\xA9")), kResultOk);
        EXPECT_EQ(writer->endDocument(), kResultOk);
        EXPECT_EQ(stream.content(), test.bytes);
    }
}

TEST(PlainTextWriter, DocumentStates) {
    auto writer = adopt(CreateTextWriter(ClassID::PlainTextWriter));
    TestStream first, second, third;
    EXPECT_EQ(writer->writeLine(String::fromASCII("x")), kUnexpected);
    // Ending without an open document is no error, unlike writing a line without one.
    EXPECT_EQ(writer->endDocument(), kResultOk);

    EXPECT_EQ(writer->beginDocument(&first, Encoding::kASCII), kResultOk);
    // The refused call must leave the first document open and the second stream untouched; the
    // content checks below show both.
    EXPECT_EQ(writer->beginDocument(&second, Encoding::kASCII), kUnexpected);
    writer->setLineFormat(LineFormat::kLF);  // for the next document
    EXPECT_EQ(writer->writeLine(String::fromASCII("one")), kResultOk);
    EXPECT_EQ(writer->endDocument(), kResultOk);
    EXPECT_EQ(first.content(), "one\r\n");
    EXPECT_EQ(second.content(), "");
    // Back to the test's own reference: the writer lets go of the stream when the document ends.
    EXPECT_EQ(first.getRetainCount(), 1u);

    EXPECT_EQ(writer->beginDocument(&second, Encoding::kASCII), kResultOk);
    EXPECT_EQ(writer->writeLine(String::fromASCII("two")), kResultOk);
    EXPECT_EQ(writer->endDocument(), kResultOk);
    EXPECT_EQ(second.content(), "two\n");

    // Releasing the writer completes an open document.
    EXPECT_EQ(writer->beginDocument(&third, Encoding::kASCII), kResultOk);
    EXPECT_EQ(writer->writeLine(String::fromASCII("three")), kResultOk);
    EXPECT_EQ(third.content(), "");
    // This has to happen while the stream still exists. Locals are destroyed in reverse order, so
    // at the end of the scope third would go before the writer.
    writer.reset();
    EXPECT_EQ(third.content(), "three\n");
    EXPECT_EQ(third.getRetainCount(), 1u);
}

TEST(PlainTextWriter, RefusedOutputIsReportedUntilTheDocumentEnds) {
    auto writer = adopt(CreateTextWriter(ClassID::PlainTextWriter));

    // Refused while writing: characters go out 512 at a time.
    TestStream full;
    full.room = 100;
    ASSERT_EQ(writer->beginDocument(&full, Encoding::kASCII), kResultOk);
    // The 600 characters exceed one block of 512, so the stream is already asked during this call
    // and takes 100 bytes of them.
    EXPECT_EQ(writer->writeLine(String::fromASCII(std::string(600, 'x').c_str())), kResultFalse);
    EXPECT_EQ(writer->writeLine(String::fromASCII("more")), kResultFalse);
    EXPECT_EQ(writer->endDocument(), kResultFalse);
    EXPECT_EQ(full.content(), std::string(100, 'x'));

    // Refused only when the document is closed.
    TestStream small;
    small.room = 3;
    ASSERT_EQ(writer->beginDocument(&small, Encoding::kASCII), kResultOk);
    // Eight bytes with the line end stay below one block, so the line is accepted and the lack of
    // room shows up in endDocument.
    EXPECT_EQ(writer->writeLine(String::fromASCII("abcdef")), kResultOk);
    EXPECT_EQ(writer->endDocument(), kResultFalse);

    // The next document starts without the error.
    TestStream good;
    ASSERT_EQ(writer->beginDocument(&good, Encoding::kASCII), kResultOk);
    EXPECT_EQ(writer->writeLine(String::fromASCII("ok")), kResultOk);
    EXPECT_EQ(writer->endDocument(), kResultOk);
    EXPECT_EQ(good.content(), "ok\r\n");
}

// Escaping belongs to the markup writers; the tests run once one of them can be made.
class MarkupEscaping : public testing::Test {
protected:
    void SetUp() override {
        auto writer = adopt(CreateTextWriter(ClassID::XmlWriter));
        void* out = nullptr;
        // When the test is skipped here its body does not run, but TearDown still does, and so it
        // checks markup for null.
        if (!writer.get() || writer->queryInterface(IMarkupWriter::iid, &out) != kResultOk)
            GTEST_SKIP() << "no markup writer";
        // The reference from the query is kept in markup. It keeps the object alive when the local
        // writer gives up its own on return.
        markup = static_cast<IMarkupWriter*>(out);
    }
    void TearDown() override {
        if (markup)
            markup->release();
    }

    std::string encoded(const std::u16string& text) {
        // The old content shows that encode replaces the string, which matters most for the empty
        // input, where nothing would overwrite it.
        String out = String::fromASCII("stale");
        EXPECT_EQ(markup->encode(out, String::fromUnits(text.data(), int32(text.size()))), kResultOk);
        return MutableCString(out, Encoding::kUTF8).text();
    }
    std::string encodedAscii(const std::u16string& text) {
        MutableCString out("stale");
        EXPECT_EQ(markup->encodeAscii(out, String::fromUnits(text.data(), int32(text.size()))), kResultOk);
        return out.text();
    }
    std::u16string decoded(const char* text) {
        String out = String::fromASCII("stale");
        EXPECT_EQ(markup->decode(out, Quorix::Test::text(text)), kResultOk);
        // An empty String may answer a null text pointer, from which a std::u16string must not be
        // built.
        return out.text() ? std::u16string(out.text(), size_t(out.length())) : std::u16string();
    }

    IMarkupWriter* markup = nullptr;
};

TEST_F(MarkupEscaping, Encode) {
    // The rows go from the five markup characters to tab and line ends as decimal references, then
    // to other control characters and the noncharacters FFFE and FFFF, which are dropped.
    // Characters with a name get it, and the rest pass unchanged, surrogate pairs included.
    const struct {
        std::u16string text;
        const char* expected;  // UTF-8
    } cases[] = {
        {u"<a href=\"x\">&'</a>", "&lt;a href=&quot;x&quot;&gt;&amp;&apos;&lt;/a&gt;"},
        {u"\t\n\r", "&#9;&#10;&#13;"},
        {u"a\u0001b\u001Fc", "abc"},
        {u"a\uFFFEb\uFFFFc", "abc"},
        {u"\u00A0\u00A9\u00AE\u20AC\u2122\u2764", "&nbsp;&copy;&reg;&euro;&trade;&heart;"},
        {u"\u00E9\U0001F600", "\xC3\xA9\xF0\x9F\x98\x80"},
        {u"", ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.expected);
        EXPECT_EQ(encoded(test.text), test.expected);
    }
}

TEST_F(MarkupEscaping, EncodeAscii) {
    // Here what lies outside printable ASCII and has no name becomes a decimal reference. A
    // surrogate pair gives one number for the whole character, 1F600 hex being 128512, and a lone
    // surrogate becomes 65533, the replacement character. That one is appended as a char16_t since
    // a literal cannot name a surrogate with an escape.
    const struct {
        std::u16string text;
        const char* expected;
    } cases[] = {
        {u"a<\u00E9>~\u007F", "a&lt;&#233;&gt;~&#127;"},
        {u"\t\u00A0\u20AC", "&#9;&nbsp;&euro;"},
        {u"a\u0001b", "ab"},
        {u"a\uFFFEb\uFFFF", "ab"},
        {u"\U0001F600", "&#128512;"},
        {std::u16string(u"x") + char16_t(0xD800) + u"y", "x&#65533;y"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.expected);
        EXPECT_EQ(encodedAscii(test.text), test.expected);
    }
}

TEST_F(MarkupEscaping, Decode) {
    // A reference that cannot be resolved stays in the text as it was, hexadecimal ones included.
    // Digits are read up to the first other character, so "&#65abc;" gives "A". Zero, negative
    // numbers, 55296 (the first surrogate) and 1114112 (one past the last code point) are not
    // accepted. In "&&lt;" the first ampersand stays and the second still starts a reference.
    const struct {
        const char* text;
        std::u16string expected;
    } cases[] = {
        {"&lt;&#65;&euro;", u"<A\u20AC"},
        {"&quot;&amp;&apos;&gt;&nbsp;&copy;&reg;&trade;&heart;", u"\"&'>\u00A0\u00A9\u00AE\u2122\u2764"},
        {"&tab;&nl;&cr;&#9;&#10;&#13;", u"\t\n\r\t\n\r"},
        {"&unknown; &#x41; &#; a&", u"&unknown; &#x41; &#; a&"},
        {"& lt; &lt", u"& lt; &lt"},
        {"&#65abc;&#+66;", u"AB"},
        {"&#128512;", u"\U0001F600"},
        {"&#0;x&#-1;&#55296;&#1114112;&#99999999999;", u"&#0;x&#-1;&#55296;&#1114112;&#99999999999;"},
        {"&&lt;", u"&<"},
        {"&\xC3\xA9;", u"&\u00E9;"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(decoded(test.text), test.expected);
    }
}

}  // namespace
