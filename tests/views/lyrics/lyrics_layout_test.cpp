// The lyrics text layout on the recording port's metric: words and joints, empty pieces,
// line and paragraph breaks with their fillers, CJK, melismas, centring, breaks at widths, the
// character counts, and the index, hit and location lookups.
#include "lyrics_fixture.h"

#include <gtest/gtest.h>

using namespace LyricsTest;

namespace {

// Feeds short songs to the lyrics layout and compares the lines, left edges and character counts
// that come out with fixed values that follow from the 6 pixel characters. Regions have to be in
// the source before layOut, which passes them with the style and a time window straight to the
// layout's update, without the model's setPosition and layoutText. lineTexts and blockLefts turn
// the result into strings that a table row can hold. The later tests ask a finished layout which
// character, block or rectangle belongs to an index, a point or an event.
struct LayoutCase {
    const char* name;
    std::vector<Syllable> syllables;
    int32 width;
    bool edit;
    bool centered;
    std::vector<std::string> lines;
    std::vector<std::string> lefts;  // per line, the blocks' left edges
    int32 charCount;
};

// Gives one string per line, such as "0 24" for "one two": the first word is 18 wide and the space
// adds 6. A filler is a block too, so its line gives "0".
std::vector<std::string> blockLefts(const LyricsTextLayout& layout) {
    std::vector<std::string> lefts;
    for (const auto& line : layout.getLines()) {
        std::string text;
        for (const auto& block : line->blocks) {
            if (!text.empty())
                text += " ";
            // %g drops trailing zeros, so 24.0 prints as "24" and matches the table; %f would
            // print "24.000000".
            char number[32];
            std::snprintf(number, sizeof number, "%g", double(block->rect.left));
            text += number;
        }
        lefts.push_back(text);
    }
    return lefts;
}

// Runs one layout pass over the regions the source holds now. A second call on the same fixture
// replaces the first result, and a width of -1 stands for a width that is not known yet.
void layOut(LyricsFixture& f, int32 width, bool edit) {
    f.setup->setEditMode(edit);
    MediaTimeRange window;
    // The window comes from the time zone at 0 s and not from the source's sections, so sections
    // have no effect on these tests.
    MediaTimeRange::fromTimeZoneAt(window, f.seconds(0));
    f.model->layout.update(f.model->getMeasurer(), width, f.source->getRegions(), f.model->style, window, edit,
                           f.setup->isShowRuler());
}

}  // namespace

TEST(LyricsTextLayout, WordsJointsBreaksAndCounts) {
    // Font size 10: 6 pixels a character, a space 6; margins 10 on both sides unless centred.
    const LayoutCase cases[] = {
        {"joint", {{0, "Hel", kCont}, {1, "lo"}}, 400, false, false, {"Hel|lo"}, {"0 19"}, 5},
        {"two words", {{0, "one"}, {1, "two"}}, 400, false, false, {"one|two"}, {"0 24"}, 7},
        {"words of one event", {{0, "one two"}}, 400, false, false, {"one|two"}, {"0 24"}, 7},
        {"two blanks give an empty piece", {{0, "a  b"}}, 400, false, false, {"a||b"}, {"0 12 18"}, 4},
        {"empty text", {{0, ""}}, 400, false, false, {""}, {"0"}, 0},
        {"first event on a new line", {{0, "one", kLine}, {1, "two"}}, 400, false, false, {"~", "one|two"}, {"0", "0 24"}, 8},
        {"paragraph", {{0, "one"}, {1, "two", kPara}}, 400, false, false, {"one", "~", "two"}, {"0", "0", "0"}, 8},
        {"new line", {{0, "one"}, {1, "two", kLine}}, 400, false, false, {"one", "two"}, {"0", "0"}, 7},
        {"CJK joins CJK", {{0, "日本"}, {1, "語"}}, 400, false, false, {"日本|語"}, {"0 12"}, 4},
        {"CJK after Latin keeps the space", {{0, "la"}, {1, "語"}}, 400, false, false, {"la|語"}, {"0 18"}, 4},
        {"melismas in edit mode", {{0, "oh", 0, 3}}, 400, true, false, {"oh___"}, {"0"}, 5},
        {"melismas outside edit mode", {{0, "oh", 0, 3}}, 400, false, false, {"oh"}, {"0"}, 2},
        {"melismas of a continuing word", {{0, "a", kCont, 2}, {1, "men"}}, 400, true, false, {"a|men"}, {"0 7"}, 4},
        {"fits exactly", {{0, "one"}, {1, "two"}, {2, "three"}}, 62, false, false, {"one|two", "three"}, {"0 24", "0"}, 13},
        {"one pixel short", {{0, "one"}, {1, "two"}, {2, "three"}}, 61, false, false, {"one", "two", "three"}, {"0", "0", "0"}, 13},
        {"too wide for an empty line", {{0, "supercalifragilistic"}}, 30, false, false, {"supercalifragilistic"}, {"0"}, 20},
        // A word left alone at the end of a wrapped line takes words from the line before.
        {"a lone last word takes words", {{0, "and wait for the song to flower"}}, 200, false, false,
         {"and|wait|for|the", "song|to|flower"}, {"0 24 54 78", "0 30 48"}, 31},
        {"words move while the wider line gets narrower", {{0, "aaaaaaaaaaaaaaaaaaaa b c d"}}, 170, false, false,
         {"aaaaaaaaaaaaaaaaaaaa", "b|c|d"}, {"0", "0 12 24"}, 26},
        {"a word that would not fit stays", {{0, "a b c dddddd"}}, 60, false, false, {"a|b|c", "dddddd"},
         {"0 12 24", "0"}, 12},
        {"a forced break is no wrap", {{0, "one two three"}, {1, "four", kLine}}, 400, false, false,
         {"one|two|three", "four"}, {"0 24 48", "0"}, 18},
        {"centred lines balance too", {{0, "and wait for the song to flower"}}, 180, false, true,
         {"and|wait|for|the", "song|to|flower"}, {"42 66 96 120", "48 78 96"}, 31},
        {"centred", {{0, "one"}, {1, "two"}}, 100, false, true, {"one|two"}, {"29 53"}, 7},
        {"centring is off in edit mode", {{0, "one"}, {1, "two"}}, 100, true, true, {"one|two"}, {"0 24"}, 7},
    };
    for (const LayoutCase& c : cases) {
        // Each row needs its own fixture: addRegion appends, so a shared source would still hold
        // the songs of earlier rows.
        LyricsFixture f;
        f.source->addRegion(c.syllables);
        // Must come before layOut, which hands the style to update.
        f.model->style.displayCentered = c.centered;
        layOut(f, c.width, c.edit);
        EXPECT_EQ(lineTexts(f.model->layout, c.edit), c.lines) << c.name;
        EXPECT_EQ(blockLefts(f.model->layout), c.lefts) << c.name;
        // A space and a line break count one character each and a joint none: "Hel" and "lo" give
        // 5, "one" and "two" give 7, and a paragraph between them gives 3 + 1 + 1 + 3 = 8.
        EXPECT_EQ(f.model->layout.getCharCount(), c.charCount) << c.name;
    }
}

// The paragraph puts a filler line between "one" and "two", so three events make four lines and
// the bounds end at 4 × 15 = 60.
TEST(LyricsTextLayout, LinesStackByLineHeightAndBoundsFollowTheLastLine) {
    LyricsFixture f;
    f.source->addRegion({{0, "one"}, {1, "two", kPara}, {2, "three", kLine}});
    layOut(f, 300, false);
    const auto& lines = f.model->layout.getLines();
    ASSERT_EQ(lines.size(), 4u);
    for (std::size_t i = 0; i < lines.size(); i++) {
        EXPECT_FLOAT_EQ(lines[i]->rect.top, 15.0f * float(i));  // size 10 × 1.5
        EXPECT_FLOAT_EQ(lines[i]->rect.bottom, 15.0f * float(i + 1));
    }
    EXPECT_EQ(lines[1]->blocks.front()->textStart, LyricsTextLayout::Block::kParagraphFiller);
    EXPECT_EQ(f.model->layout.getBounds(), Rect(0, 0, 300, 60));
    EXPECT_FLOAT_EQ(lines[0]->blocks.front()->rect.bottom, 12.0f);

    // In edit mode the words sit below the ruler band: (12 × 1.5 + 25) high lines.
    layOut(f, 300, true);
    // Stops the test before front() is called on an empty list.
    ASSERT_FALSE(f.model->layout.getLines().empty());
    const auto& block = *f.model->layout.getLines().front()->blocks.front();
    EXPECT_FLOAT_EQ(block.rect.top, 25.0f);
    EXPECT_FLOAT_EQ(f.model->layout.getLines().front()->rect.bottom, 43.0f);
}

// With no region added, getRegions returns null, and the layout must come out empty with a count
// of 0.
TEST(LyricsTextLayout, NothingWithoutRegionsOrBeforeAWidth) {
    LyricsFixture f;
    layOut(f, -1, false);
    EXPECT_EQ(f.model->layout.getWidth(), -1);
    layOut(f, 300, false);
    EXPECT_TRUE(f.model->layout.getLines().empty());
    EXPECT_EQ(f.model->layout.getCharCount(), 0);

    // An event outside its region is not laid out.
    LyricsFixture g;
    // The region ends at 4 s, so the event at 5 s falls outside although the time window reaches
    // further.
    g.source->addRegion({{1, "in"}, {5, "out"}}, 0.0, 4.0);
    layOut(g, 300, false);
    EXPECT_EQ(lineTexts(g.model->layout, false), std::vector<std::string>{"in"});
}

// "one" covers 0 to 18 and "two" 24 to 42. The gap splits at its middle, 21: 20.9 still gives 3,
// the end of "one", and 22 gives 4, the start of "two". Points beyond either end give 0 or 7.
TEST(LyricsTextLayout, IndexAtXPicksTheNearestCharacterAndSplitsGaps) {
    LyricsFixture f;
    f.source->addRegion({{0, "one"}, {1, "two"}});
    layOut(f, 300, true);  // the index lookups count the edit form
    const auto& line = *f.model->layout.getLines().front();
    const std::pair<float, int32> cases[] = {
        {-5, 0}, {0, 0}, {7, 1}, {17, 3}, {19, 3}, {20.9f, 3}, {22, 4}, {25, 4}, {28, 5}, {100, 7},
    };
    for (const auto& [x, index] : cases)
        EXPECT_EQ(line.indexAtX(f.model->getMeasurer(), x, f.model->style), index) << x;
}

// Index 3 is both the end of "Hel" and the start of "lo", and the later block gets it. The line
// break takes one index, so "you" starts at 6 and its end, 9, is the last index found.
TEST(LyricsTextLayout, LocateIndexGivesTheEndOfAJointToTheNextBlock) {
    LyricsFixture f;
    f.source->addRegion({{0, "Hel", kCont}, {1, "lo"}, {2, "you", kLine}});
    layOut(f, 300, true);
    struct Case {
        int32 index;
        bool found;
        const char* block;
        int32 offset;
    };
    const Case cases[] = {
        {0, true, "Hel", 0}, {2, true, "Hel", 2}, {3, true, "lo", 0}, {5, true, "lo", 2},
        {6, true, "you", 0}, {9, true, "you", 3}, {10, false, "", 0},  {-1, false, "", 0},
    };
    for (const Case& c : cases) {
        LyricsTextLayout::Location at;
        // Has to be an ASSERT: on a wrong answer the checks below would read a block that was not
        // set.
        ASSERT_EQ(f.model->layout.locateIndex(c.index, at), c.found) << c.index;
        if (c.found)
            EXPECT_EQ(Quorix::Test::toUTF8(at.block->getText(true)), c.block) << c.index;
        if (c.found)
            EXPECT_EQ(at.offset, c.offset) << c.index;
    }
}

// The point (20, 5) lies in the gap between 18 and 24 and gives "two". Right of the last word, or
// below the second line's end at 30, there is no hit.
TEST(LyricsTextLayout, HitTestFindsTheFirstWordRightOfThePointInItsLine) {
    LyricsFixture f;
    f.source->addRegion({{0, "one"}, {1, "two"}, {2, "six", kLine}});
    layOut(f, 300, false);
    const struct {
        Point p;
        const char* word;
    } cases[] = {{{0, 0}, "one"}, {{20, 5}, "two"}, {{5, 16}, "six"}, {{100, 5}, nullptr}, {{0, 31}, nullptr}};
    for (const auto& c : cases) {
        const LyricsTextLayout::Hit hit = f.model->layout.hitTest(c.p);
        if (!c.word) {
            EXPECT_EQ(hit.block, nullptr) << c.p.x << "," << c.p.y;
            continue;
        }
        ASSERT_NE(hit.block, nullptr) << c.p.x << "," << c.p.y;
        EXPECT_EQ(Quorix::Test::toUTF8(hit.block->getText(false)), c.word);
    }
    LyricsRect rect;
    // "six" is the last event, on the second line: top 15, and 15 + 12 = 27 for the bottom.
    EXPECT_TRUE(f.model->layout.findEventRect(rect, f.source->regions[0]->getEvents().getLastEvent()));
    EXPECT_EQ(rect, (LyricsRect{0, 15, 18, 27}));
}
