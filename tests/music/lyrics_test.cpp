/*
 * Checks that plain text becomes a chain of lyrics events, one per line with text, four quarter
 * notes apart, with flags that tell a new line from a new paragraph. Texts in memory go through
 * createLyricsFromText and files through loadLyricsTextFile with a file Url; the reader is also
 * driven by hand, line by line. The resulting collection is flattened into plain Lyric values, so
 * a test compares a whole song at once. A null result is the expected answer for a text without
 * lines or a file that does not qualify. Events and collections arrive as raw pointers that the
 * caller owns, so the tests adopt them.
 */
#include "quorix/music/lyrics.h"

#include "quorix/object/url.h"
#include "temporary_folder.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Quorix;

namespace {

struct Lyric {
    std::string text;
    double start;
    uint32 flags;  // kNewLine, kNewParagraph

    bool operator==(const Lyric& other) const = default;
};

// GoogleTest finds PrintTo by argument lookup, so it has to stay in the namespace of Lyric. The
// std::dec at the end is needed because std::hex would stick to the stream for later integers.
void PrintTo(const Lyric& lyric, std::ostream* out) {
    *out << "{\"" << lyric.text << "\", " << lyric.start << ", 0x" << std::hex << lyric.flags << std::dec << "}";
}

constexpr uint32 kLine = LyricsEvent::kNewLine;
constexpr uint32 kParagraph = LyricsEvent::kNewParagraph;

// A null collection gives an empty list, the same as one without events, so a test that cares
// about null checks the pointer itself.
std::vector<Lyric> lyricsOf(const LyricsEventCollection* collection) {
    std::vector<Lyric> lyrics;
    if (!collection)
        return lyrics;
    for (auto* event = collection->getFirstEvent(); event; event = LyricsEventCollection::nextEvent(event))
        lyrics.push_back({Quorix::Test::toUTF8(event->getText()), event->getStartTime(), event->getFlags()});
    return lyrics;
}

// The length is passed along so that a text with a zero byte inside is handed over whole.
std::vector<Lyric> lyricsOfText(const std::string& utf8) {
    auto collection =
        AutoPtr<LyricsEventCollection>::adopt(createLyricsFromText(String::fromUTF8(utf8.data(), int32(utf8.size()))));
    return lyricsOf(collection.get());
}

Url fileUrl(const std::filesystem::path& path) {
    Url url;
    url.fromPosixPath(path.c_str(), IUrl::kFile);
    return url;
}

// Time moves on with lines that have text, not with line breaks: in a, b, blank, c the last starts
// at 8 and not at 12. CR, LF and the pair CR LF count as one break, and two or more breaks between
// lines give kParagraph instead of kLine.
TEST(LyricsTextTest, OneEventPerLineFourQuartersApart) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<Lyric> expected;
    } cases[] = {
        {"lines and a paragraph", "a\r\nb\r\n\r\nc\r\n", {{"a", 0, 0}, {"b", 4, kLine}, {"c", 8, kParagraph}}},
        {"line feeds alone", "a\nb\n\n\nc\n", {{"a", 0, 0}, {"b", 4, kLine}, {"c", 8, kParagraph}}},
        {"carriage returns alone", "a\rb\r\rc", {{"a", 0, 0}, {"b", 4, kLine}, {"c", 8, kParagraph}}},
        {"blank lines make a paragraph", "a\r\n \t \r\n\tb\r\n", {{"a", 0, 0}, {"b", 4, kParagraph}}},
        {"blanks at the start of later lines go, those at the end stay",
         "  one \r\n  two\t\r\n",
         {{"  one ", 0, 0}, {"two\t", 4, kLine}}},
        {"hyphens and underscores are text", "la-\r\no_\r\n", {{"la-", 0, 0}, {"o_", 4, kLine}}},
        // Line breaks before the first line mark nothing on it but stay seen for the next one.
        {"empty lines before the first line make the second a paragraph",
         "\r\n\r\nfirst\r\nsecond\r\n\r\nthird",
         {{"first", 0, 0}, {"second", 4, kParagraph}, {"third", 8, kParagraph}}},
        {"one line feed before the first line", "\nfirst\nsecond\nthird",
         {{"first", 0, 0}, {"second", 4, kLine}, {"third", 8, kLine}}},
        {"an empty line of blanks before the first line", "\n \t\nfirst\nsecond",
         {{"first", 0, 0}, {"second", 4, kParagraph}}},
        {"no line end at the end", "only", {{"only", 0, 0}}},
        {"typographic apostrophes", "don\u2019t stop\r\n", {{"don\u2019t stop", 0, 0}}},
        {"a zero ends the text", std::string("a\r\nb\0c\r\nd", 9), {{"a", 0, 0}, {"b", 4, kLine}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lyricsOfText(c.text), c.expected);
    }
}

TEST(LyricsTextTest, TextsWithoutLinesGiveNothing) {
    for (const char* text : {"", "\r\n", "\r\n\r\n\r\n", "\n\n", "\r"}) {
        // PrintToString escapes the line breaks, which would be invisible in a failure message.
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        EXPECT_EQ(createLyricsFromText(String::fromUTF8(text)), nullptr);
    }
}

// The reader takes the start time from its caller, so the spacing of four quarters comes from
// whoever drives it. Once it has returned null, a further call returns null too.
TEST(LyricsTextTest, ReaderEndsAndStaysAtTheEnd) {
    LyricsTextReader reader(String::fromASCII("x\r\n"));
    auto first = AutoPtr<LyricsEvent>::adopt(reader.readNext(2.5));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getStartTime(), 2.5);
    EXPECT_EQ(first->getID(), -1);
    EXPECT_EQ(reader.readNext(6.5), nullptr);
    EXPECT_EQ(reader.readNext(10.5), nullptr);
}

TEST(LyricsFileTest, LoadsTheLyricsOfATextFile) {
    const std::filesystem::path path = std::filesystem::path(TESSALY_DATA_DIR) / "music" / "lyrics.txt";
    // Checked first, so that missing test data reports itself and does not look like a failed
    // load.
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    auto collection = AutoPtr<LyricsEventCollection>::adopt(loadLyricsTextFile(fileUrl(path)));
    ASSERT_NE(collection, nullptr);
    EXPECT_EQ(collection->getTimeFormat(), TimeFormats::kMusical);
    const std::vector<Lyric> expected = {
        {"Morning light on the harbour", 0, 0},
        {"we don\u2019t sail tonight", 4, kLine},
        {"(Hold the line)", 8, kParagraph},
        {"It\u2019s late ", 12, kLine},
        {"Last\u2014verse", 16, kParagraph},
    };
    EXPECT_EQ(lyricsOf(collection.get()), expected);
    for (auto* event = collection->getFirstEvent(); event; event = LyricsEventCollection::nextEvent(event)) {
        EXPECT_EQ(event->getID(), -1);
        EXPECT_EQ(event->getEndTime(), event->getStartTime());
    }
    // The apostrophe is one character.
    EXPECT_EQ(collection->getFirstEvent()->getNext() ? LyricsEventCollection::nextEvent(collection->getFirstEvent())
                                                           ->getText()
                                                           .length()
                                                     : 0,
              21);

    // A copy clones the events.
    auto copy = AutoPtr<LyricsEventCollection>::adopt(static_cast<LyricsEventCollection*>(collection->clone()));
    EXPECT_EQ(lyricsOf(copy.get()), expected);
    EXPECT_NE(copy->getFirstEvent(), collection->getFirstEvent());
}

TEST(LyricsFileTest, FilesThatGiveNoLyrics) {
    Quorix::Test::TemporaryFolder folder("quorix-lyrics");
    // With an empty path, base / name would be relative and the files would land in the working
    // directory.
    ASSERT_FALSE(folder.path.empty());
    const std::filesystem::path base(folder.path);
    // The stream is a temporary that dies at the end of its statement, so the file is closed and
    // complete before its path is returned. Binary mode keeps CR LF as given.
    auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(base / name, std::ios::binary) << bytes;
        return base / name;
    };
    // The last two files hold a usable line, so it is the name that rules them out. The folder
    // dir.txt has the right extension and must fail because it is a folder.
    struct Case {
        const char* what;
        std::filesystem::path path;
    } cases[] = {
        {"an empty file", write("empty.txt", "")},
        {"only empty lines", write("blank.txt", "\r\n\r\n")},
        {"a missing file", base / "missing.txt"},
        {"a folder", base},
        {"a folder named like a text file", (std::filesystem::create_directory(base / "dir.txt"), base / "dir.txt")},
        {"not a text file", write("lyrics.xml", "words\r\n")},
        {"no extension", write("lyrics", "words\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loadLyricsTextFile(fileUrl(c.path)), nullptr);
    }
    // The extension is compared without case; a byte-order mark is read over.
    auto upper = AutoPtr<LyricsEventCollection>::adopt(
        loadLyricsTextFile(fileUrl(write("UPPER.TXT", "\xEF\xBB\xBFone\ntwo"))));
    EXPECT_EQ(lyricsOf(upper.get()), (std::vector<Lyric>{{"one", 0, 0}, {"two", 4, kLine}}));
}

}  // namespace
