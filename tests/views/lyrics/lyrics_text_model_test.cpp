// The lyrics model as a text model: the lyrics of the display window as one text with an item
// per event, its colours (past, current, future, edit, loop dimming), the ruler bands under it
// in edit mode, and a press that locates; measured by the recording port.
#include "lyrics_fixture.h"

#include <gtest/gtest.h>

#include "quorix/params/objectparams.h"

using namespace LyricsTest;

namespace {

// Four different values, so a colour read back from the layout tells which of the style's colours
// was applied. If two were equal, a word drawn in the wrong state could still pass.
const Color kTextPast(1, 1, 1);
const Color kTextCurrent(2, 2, 2);
const Color kTextFuture(3, 3, 3);
const Color kTextEdit(4, 4, 4);

// Prepares the model but builds no layout. The tests set edit mode, the highlight range, the loop
// or the ruler first and then call layout(), since text and colours depend on them.
struct TextModelFixture : LyricsFixture {
    explicit TextModelFixture(const std::vector<Syllable>& song) {
        if (!song.empty())
            source->addRegion(song);
        model->style.pastColor = kTextPast;
        model->style.currentColor = kTextCurrent;
        model->style.futureColor = kTextFuture;
        model->style.editColor = kTextEdit;
        // The songs in these tests begin at 1 s, the position set here.
        model->setPosition(seconds(1));
    }
    // Takes over the reference that the model returns; null comes through as null, which the case
    // without regions relies on. At 6 units a character the default width holds 50 characters, so
    // the longest text here, 12 characters, does not wrap.
    AutoPtr<ITextLayout> layout(int32 width = 300) { return adopt(model->createTextLayout(width, 400)); }
    std::string text(ITextLayout& layout) {
        String out;
        layout.getText(out);
        return Quorix::Test::toUTF8(out);
    }
    // Start and length of each item, read from the model and not from the layout. They count
    // characters of the text, not bytes.
    std::vector<std::pair<int32, int32>> items() const {
        std::vector<std::pair<int32, int32>> out;
        for (const auto& item : model->getTextItems())
            out.emplace_back(item->textStart, item->textLength);
        return out;
    }
    // Sets the range that counts as current. A layout that already exists is coloured again
    // through updateTextLayout, as the colour test does.
    void highlight(double from, double to) {
        model->setHighlightRange({seconds(from), seconds(to)});
    }
};

}  // namespace

// Builds the text once per case and checks it in three places: in the layout, in the model's own
// getText and in the items that map events to characters.
TEST(LyricsTextModel, TheEventsAsOneTextWithAnItemPerEvent) {
    struct Case {
        const char* name;
        std::vector<Syllable> song;
        bool edit;
        const char* text;
        std::vector<std::pair<int32, int32>> items;
    };
    // Line breaks belong to no item: in "onetwo\nthree" the break is character 6, so the third
    // item starts at 7. The hyphen and the melisma underscores do belong to their event: "Hel -"
    // is 5 characters, "Hel-" is 4 while editing, and "la__" is 4. A break on the first event is
    // dropped, and a CJK character of three bytes counts as one.
    const Case cases[] = {
        {"a new line", {{1, "one"}, {2, "two"}, {3, "three", kLine}}, false, "onetwo\nthree", {{0, 3}, {3, 3}, {7, 5}}},
        {"a new paragraph", {{1, "a"}, {2, "b", kPara}}, false, "a\n\nb", {{0, 1}, {3, 1}}},
        {"the first event's new line", {{1, "a", kLine}, {2, "b"}}, false, "ab", {{0, 1}, {1, 1}}},
        {"a word that goes on", {{1, "Hel", kCont}, {2, "lo"}}, false, "Hel -lo", {{0, 5}, {5, 2}}},
        {"a word that goes on, editing", {{1, "Hel", kCont}, {2, "lo"}}, true, "Hel-lo", {{0, 4}, {4, 2}}},
        {"melismas, editing", {{1, "la", 0, 2}, {2, "da"}}, true, "la__da", {{0, 4}, {4, 2}}},
        {"melismas", {{1, "la", 0, 2}, {2, "da"}}, false, "lada", {{0, 2}, {2, 2}}},
        {"CJK", {{1, "\xE6\xAD\x8C"}, {2, "\xE3\x81\x86", kLine}}, false, "\xE6\xAD\x8C\n\xE3\x81\x86", {{0, 1}, {2, 1}}},
    };
    for (const Case& c : cases) {
        TextModelFixture f(c.song);
        f.setup->setEditMode(c.edit);
        AutoPtr<ITextLayout> layout = f.layout();
        // Stops here on null, because the next check dereferences the layout.
        ASSERT_NE(layout, nullptr) << c.name;
        EXPECT_EQ(f.text(*layout), c.text) << c.name;
        String modelText;
        f.model->getText(modelText);
        EXPECT_EQ(Quorix::Test::toUTF8(modelText), c.text) << c.name;
        EXPECT_EQ(f.items(), c.items) << c.name;
    }
    // No regions: no layout, nothing changed.
    TextModelFixture empty({});
    EXPECT_EQ(empty.layout(), nullptr);
    EXPECT_TRUE(empty.items().empty());
}

TEST(LyricsTextModel, ColoursPastCurrentFutureEditAndTheLoop) {
    // Three letters a word and no breaks between them, so word i starts at character 3 * i.
    const std::vector<Syllable> song = {{1, "one"}, {2, "two"}, {3, "six"}, {4, "ten"}};
    struct Case {
        const char* name;
        bool edit;
        double from, to;        // the current range
        bool loop;
        double loopFrom, loopTo;
        std::vector<Color> colors;  // of each word's first character
    };
    // The dimmed colours keep their RGB and differ only in alpha. Current needs no dimmed form
    // here, as the current word lies inside the loop.
    const Color dimPast = withAlpha(kTextPast, 0x59);
    const Color dimFuture = withAlpha(kTextFuture, 0x59);
    // Range and loop both exclude their end: with 2 to 3 current, the word at 3 is still future,
    // and with a loop from 2 to 4 the word at 4 is dimmed. The empty range at 2.5 leaves no word
    // current, so "two" is already past. Edit mode overrides range and loop alike.
    const Case cases[] = {
        {"the second word current", false, 2, 3, false, 0, 0, {kTextPast, kTextCurrent, kTextFuture, kTextFuture}},
        {"between words", false, 2.5, 2.5, false, 0, 0, {kTextPast, kTextPast, kTextFuture, kTextFuture}},
        {"the loop from the second to the fourth word", false, 2, 3, true, 2, 4, {dimPast, kTextCurrent, kTextFuture, dimFuture}},
        {"editing", true, 2, 3, true, 2, 4, {kTextEdit, kTextEdit, kTextEdit, kTextEdit}},
    };
    for (const Case& c : cases) {
        TextModelFixture f(song);
        f.setup->setEditMode(c.edit);
        f.highlight(c.from, c.to);
        f.source->loop = c.loop;
        f.source->loopStart = f.seconds(c.loopFrom);
        f.source->loopEnd = f.seconds(c.loopTo);
        AutoPtr<ITextLayout> layout = f.layout();
        ASSERT_NE(layout, nullptr);
        std::vector<Color> colors;
        for (int32 i = 0; i < 4; i++)
            colors.push_back(layout->getColorAt(i * 3));
        EXPECT_EQ(colors, c.colors) << c.name;
        // A new range colours the same layout again.
        f.highlight(3, 4);
        // The range is now 3 to 4 and "six" starts at 3, so character 6 turns from future to
        // current without a new layout. In the loop case it is inside the loop and stays undimmed.
        f.model->updateTextLayout(layout.get());
        EXPECT_EQ(layout->getColorAt(6), c.edit ? kTextEdit : kTextCurrent) << c.name;
    }
}

TEST(LyricsTextModel, RulerBandsUnderEachLineWhileEditing) {
    struct Case {
        const char* name;
        bool edit;
        bool ruler;
        bool painted;
        int32 bands;
    };
    // The paragraph break before "six" leaves an empty line, and that line gets a band too: three
    // words, four bands. The ruler needs both edit mode and its parameter.
    const Case cases[] = {
        {"editing with the ruler", true, true, true, 4},
        {"editing without the ruler", true, false, false, 0},
        {"not editing", false, true, false, 0},
    };
    for (const Case& c : cases) {
        TextModelFixture f({{1, "one"}, {2, "two", kLine}, {3, "six", kPara}});
        f.setup->setEditMode(c.edit);
        f.setup->getParam(LyricsDisplaySetup::kShowRuler)->setValue(Variant(c.ruler ? 1 : 0), false);
        AutoPtr<ITextLayout> layout = f.layout();
        ASSERT_NE(layout, nullptr);
        auto port = adopt(CreateRecordingPort(1));
        EXPECT_EQ(f.model->drawDecorations(layout.get(), *port, Point(5, 0)), c.painted) << c.name;
        int32 bands = 0;
        // Counts only fills in the ruler's own colour, so other fills on the port do not matter.
        // The comparison adds 0 or 1 for each call.
        for (int32 i = 0; i < port->countCalls(); i++)
            bands += port->getCall(i)->kind == GraphicsCall::kFillRect && port->getCall(i)->color == f.model->style.rulerFill;
        EXPECT_EQ(bands, c.bands) << c.name << ": one, two, the blank line and six";
    }
}

TEST(LyricsTextModel, APressOnAWordLocatesThere) {
    struct Case {
        const char* name;
        bool edit;
        bool clickLocates;
        MouseEvent press;
        bool key;  // a key instead of the press
        bool handled;
        // The times, in seconds, at which the source was told to locate; empty means that no
        // locate was asked for.
        std::vector<double> located;
    };
    // Font size 10: each character is 6 wide; "onetwo" on the first line.
    const Case cases[] = {
        {"a press on two", false, true, MouseEvent(MouseEvent::kMouseDown, Point(3 * 6 + 2, 3)), false, true, {2.0}},
        {"a press on one", false, true, MouseEvent(MouseEvent::kMouseDown, Point(2, 3)), false, true, {1.0}},
        {"a release", false, true, MouseEvent(MouseEvent::kMouseUp, Point(20, 3)), false, false, {}},
        {"a key", false, true, MouseEvent(), true, false, {}},
        {"editing", true, true, MouseEvent(MouseEvent::kMouseDown, Point(20, 3)), false, false, {}},
        {"clicks do not locate", false, false, MouseEvent(MouseEvent::kMouseDown, Point(20, 3)), false, false, {}},
    };
    // x 20 falls in character 3, the "t" of "two", and x 2 in character 0. The release, the edit
    // case and the case with clicks off use the same x 20 that locates to 2 s in the first case,
    // so only the changed condition can explain why nothing happens.
    for (const Case& c : cases) {
        TextModelFixture f({{1, "one"}, {2, "two"}});
        f.setup->setEditMode(c.edit);
        f.model->clickLocates = c.clickLocates;
        AutoPtr<ITextLayout> layout = f.layout();
        ASSERT_NE(layout, nullptr);
        const KeyEvent key(KeyEvent::kKeyDown, 'a', 'a');
        const bool handled = c.key ? f.model->onTextLayoutEvent(layout.get(), key) : f.model->onTextLayoutEvent(layout.get(), c.press);
        EXPECT_EQ(handled, c.handled) << c.name;
        EXPECT_EQ(f.source->located, c.located) << c.name;
        // The flag has to be off once the event has been dealt with, whether or not it located.
        EXPECT_FALSE(f.model->locating);
    }
}

// A text view's parameter finds the model's text-model interface.
TEST(LyricsTextModel, ATextModelProviderTakesTheModel) {
    TextModelFixture f({{1, "one"}});
    auto provider = adopt(new TextModelProvider(CString("lyrics")));
    // The model is passed as a plain IUnknown, so the provider has to find the text-model
    // interface on it by itself; null from getTextModel would mean that it did not.
    provider->setValue(Variant(static_cast<IUnknown*>(f.model->asUnknown())), false);
    ASSERT_NE(provider->getTextModel(), nullptr);
    AutoPtr<ITextLayout> layout = adopt(provider->getTextModel()->createTextLayout(300, 100));
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(f.text(*layout), "one");
}
