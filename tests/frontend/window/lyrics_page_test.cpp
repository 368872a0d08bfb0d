// The lyrics page over a DAW client of the demo host on the in-memory network: the host's song
// shown with its line being sung in the accent colour, a tap on a word that locates the host
// there and the page following the host's position, the font size buttons and the size kept in
// the user settings, edit mode with its rulers, typed and input method text in edit mode, the
// pinch and Ctrl+wheel sizes, and the ways back to the mixer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "demo_client_fixture.h"
#include "placed_calls.h"
#include "quorix/object/attributes.h"
#include "quorix/object/message.h"
#include "quorix/storage/settings.h"
#include "tessaly/views/lyrics/lyricssetup.h"
#include "tessaly/window/pageviews.h"

#include "pageforms.h"

namespace lyrics_page_test {

using namespace Tessaly;
using Quorix::Test::PlacedCall;

// Every page in these tests is laid out in this rectangle. Taps take their positions from
// findControl() or from drawn words, so a layout change inside it needs no new coordinates here.
constexpr Rect kLyricsPage{0, 0, 1024, 640};
constexpr uint16 kLyricsEscape = 27;

// Pairs the demo client of the base fixture with one page that shows it. As a member of the
// derived class, content is destroyed before the base's client, whose raw pointer it is given in
// open().
class LyricsPageTest : public Tessaly::Test::DemoClientFixture {
protected:
    // Counts how often the page asked to be closed. The "mixer" button and Escape both end up
    // here, so a test can tell a real request from a page that merely disappeared.
    int32 closes = 0;
    // Initialized through makeActions(), which runs while content is still being built. That
    // function may therefore only capture this and must not use content itself; the captured code
    // runs later, on a tap or key.
    PageContent content{kLyricsPage, makeActions()};

    PageActions makeActions() {
        PageActions actions;
        // The page only asks to be closed; hiding it is left to this handler, which passes a null
        // client. The tests that expect isLyricsShown() to be false after "mixer" or Escape depend
        // on this call.
        actions.closeLyrics = [this] {
            closes++;
            content.showLyricsPage(nullptr);
        };
        return actions;
    }

    // The host page goes up first so that there is a mixer to return to when the lyrics close.
    // settle() has to come before followLyrics(): the page takes the sung line from the host's
    // position, which travels over the in-memory network. Tests call this again for every case,
    // after closing the page.
    void open() {
        content.showHostPage(readHostPage(*client, nullptr), client.get());
        content.showLyricsPage(client.get());
        settle();
        content.followLyrics();
    }

    // The words drawn inside the lyrics area.
    std::vector<PlacedCall> words() {
        // Looked up on each call, as the area belongs to the layout of the moment. A word counts
        // by its top left corner alone, so one that starts inside and runs past the right edge is
        // still included.
        const Rect area = content.findControl("lyrics");
        std::vector<PlacedCall> out;
        for (const PlacedCall& call : Quorix::Test::drawPlaced(content))
            if (call.kind == GraphicsCall::kDrawString && area.pointInside(call.rect.getLeftTop()))
                out.push_back(call);
        return out;
    }

    // The words in the accent colour: the line being sung.
    std::string sung() {
        // Joins the accent-coloured words in drawing order with single spaces, so "The" and
        // "lights" give "The lights". The result is empty when no word has the accent colour.
        std::string line;
        for (const PlacedCall& call : words())
            if (call.color == content.getTheme().accent)
                line += (line.empty() ? "" : " ") + call.text;
        return line;
    }
};

TEST_F(LyricsPageTest, ShowsTheHostsSongWithTheLineSung) {
    open();
    ASSERT_TRUE(content.isLyricsShown());
    // Compares the whole list, order included: a control added, renamed or moved in the page's
    // order has to be changed here too.
    EXPECT_EQ(content.getControlNames(), (std::vector<std::string>{"title", "mixer", "edit", "smaller", "larger", "lyrics"}));
    const std::vector<PlacedCall> drawn = words();
    ASSERT_FALSE(drawn.empty());
    // Nothing has moved the host yet, so the song's opening line is the one marked.
    EXPECT_EQ(sung(), "The lights come up in an empty room");
    // Lines to come in the text colour.
    EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [&](const PlacedCall& c) {
        return c.text == "metronome" && c.color == content.getTheme().text;
    }));
}

TEST_F(LyricsPageTest, ATapOnAWordLocatesTheHostAndThePageFollows) {
    open();
    const std::vector<PlacedCall> drawn = words();
    // Finds the first drawn "tape", a word of a later line than the one sung at the start, so that
    // the tap has to move the position.
    auto tape = std::find_if(drawn.begin(), drawn.end(), [](const PlacedCall& c) { return c.text == "tape"; });
    // Must stop the test here, because the iterator is dereferenced on the next line.
    ASSERT_NE(tape, drawn.end());
    // Four pixels in from the corner, so the press lands within the word and not on its border.
    const Point at(tape->rect.left + 4, tape->rect.top + 4);
    EXPECT_TRUE(content.handleMouse(MouseEvent(MouseEvent::kMouseDown, at)));
    content.handleMouse(MouseEvent(MouseEvent::kMouseUp, at));
    // The tap goes to the host and the new position comes back through the network; only then can
    // followLyrics() mark the new line. Without both calls the opening line would still be the
    // sung one.
    settle();
    content.followLyrics();
    EXPECT_EQ(sung(), "The tape rolls on like a river");
    // Checks the client's own cursor as well, so a page that only recoloured its words would not
    // pass.
    EXPECT_GT(client->getArrangement()->getTimeModel().getCursor().getSeconds(), 0.0);
}

TEST_F(LyricsPageTest, FontSizeButtonsAndTheWayBack) {
    open();
    // Draws the page to a fresh recording port and reads the font size of the word "lights" from
    // the raw calls. If the word is drawn more than once the last one counts; if it is not drawn
    // the result is 0.
    auto sizeOfWords = [this] {
        auto port = adopt(CreateRecordingPort(1));
        content.draw(*port, true);
        float size = 0;
        for (int32 i = 0; i < port->countCalls(); i++)
            if (port->getCall(i)->kind == GraphicsCall::kDrawString && port->getCall(i)->text == String::fromASCII("lights"))
                size = port->getCall(i)->font.size;
        return size;
    };
    const float before = sizeOfWords();
    // A size of 0 means the word was not found. The next comparison would then hold trivially,
    // since 0 times 1.25 is still 0.
    EXPECT_GT(before, 0.0f);
    auto tap = [this](const char* name) {
        const Rect r = content.findControl(name);
        const Point at(r.left + 4, r.top + 4);
        content.handleMouse(MouseEvent(MouseEvent::kMouseDown, at));
        content.handleMouse(MouseEvent(MouseEvent::kMouseUp, at));
    };
    tap("larger");
    // The button's step is a quarter, rounded to a whole size: 45 would become 56, not 56.25.
    // Ctrl+wheel below is not rounded.
    EXPECT_FLOAT_EQ(sizeOfWords(), std::round(before * 1.25f));
    // Two taps, since the first only takes back the enlargement and need not land below the
    // starting size.
    tap("smaller");
    tap("smaller");
    EXPECT_LT(sizeOfWords(), before);
    // Ctrl+wheel over the lyrics: one notch up is a quarter larger.
    const float small = sizeOfWords();
    const Rect area = content.findControl("lyrics");
    // Wheel amounts count downwards, so -1 is one notch up.
    EXPECT_TRUE(content.handleWheel(MouseWheelEvent(Point(area.left + 10, area.top + 10), 0, -1, KeyState::kCommand)));
    EXPECT_FLOAT_EQ(sizeOfWords(), small * 1.25f);

    tap("mixer");
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(content.isLyricsShown());
    // findControl() gives an empty Rect for a control that is not there. "keyboard" belongs to the
    // host page that open() put up first, so finding it shows that page is back.
    EXPECT_NE(content.findControl("keyboard"), Rect());
    // Escape goes back as well.
    content.showLyricsPage(client.get());
    ASSERT_TRUE(content.isLyricsShown());
    EXPECT_TRUE(content.handleKey(KeyEvent(KeyEvent::kKeyDown, kLyricsEscape, kLyricsEscape)));
    // The count goes from 1 to 2: Escape takes the same closeLyrics path as the button.
    EXPECT_EQ(closes, 2);
    EXPECT_FALSE(content.isLyricsShown());
}

// "Edit" shows the ruler band above each line with its bar numbers; Escape leaves edit mode
// before it leaves the page.
TEST_F(LyricsPageTest, EditModeShowsTheRulersAndEscapeLeavesItFirst) {
    open();
    const Rect edit = content.findControl("edit");
    ASSERT_NE(edit, Rect());
    // Counts the ruler bands by their exact fill colour. If the page draws them in another colour,
    // this value has to follow, or the checks for 0 would hold without proving anything.
    auto bands = [this] {
        int32 count = 0;
        for (const PlacedCall& call : Quorix::Test::drawPlaced(content))
            if (call.kind == GraphicsCall::kFillRect && call.color == Color(0x7F, 0x7F, 0x7F, 0x14))
                count++;
        return count;
    };
    EXPECT_EQ(bands(), 0);
    content.handleMouse(MouseEvent(MouseEvent::kMouseDown, Point(edit.left + 4, edit.top + 4)));
    content.handleMouse(MouseEvent(MouseEvent::kMouseUp, Point(edit.left + 4, edit.top + 4)));
    // One band is drawn for each line, so more than three shows that the rulers are not limited to
    // the sung line.
    EXPECT_GT(bands(), 3);
    const std::vector<PlacedCall> drawn = words();
    EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [](const PlacedCall& c) { return c.text == "2"; }))
        << "the second bar's number";
    EXPECT_TRUE(std::none_of(drawn.begin(), drawn.end(),
                             [this](const PlacedCall& c) { return c.color == content.getTheme().accent; }))
        << "no word marked as sung while editing";

    // The first Escape is used up by leaving edit mode: closes stays 0 and the bands are gone.
    // Only the second one reaches closeLyrics.
    EXPECT_TRUE(content.handleKey(KeyEvent(KeyEvent::kKeyDown, kLyricsEscape, kLyricsEscape)));
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(content.isLyricsShown());
    EXPECT_EQ(bands(), 0);
    EXPECT_TRUE(content.handleKey(KeyEvent(KeyEvent::kKeyDown, kLyricsEscape, kLyricsEscape)));
    EXPECT_EQ(closes, 1);
}

// The words' colours and fonts are the skin's lyrics style for the scheme, dark and light: a
// change of that style shows on the page (and the text font keeps the user's size).
TEST_F(LyricsPageTest, TheWordsLookIsTheSkinsLyricsStyleForTheScheme) {
    for (const bool dark : {true, false}) {
        const char* name = dark ? "LyricsDisplay.Dark" : "LyricsDisplay.Light";
        ASSERT_NE(pageSkin(), nullptr);
        IVisualStyle* style = pageSkin()->getStyle(name);
        ASSERT_NE(style, nullptr) << name;
        // The skin is the process's: its style is put back whatever happens.
        struct Restore {
            IVisualStyle* style;
            // The initializers below fill these members by position. The three colours share a
            // type, so swapping two of them would still compile and would put the wrong colours
            // back.
            Color current, future, edit;
            Font textFont, editFont;
            // Runs at the end of each round, so the dark style is restored before the light one is
            // changed.
            ~Restore() {
                style->setColor("textcolor.current", current);
                style->setColor("textcolor.future", future);
                style->setColor("textcolor.edit", edit);
                style->setFont("textfont", textFont);
                style->setFont("editfont", editFont);
            }
        } restore{style,
                  style->getColor("textcolor.current", Color()),
                  style->getColor("textcolor.future", Color()),
                  style->getColor("textcolor.edit", Color()),
                  style->getFont("textfont", Font()),
                  style->getFont("editfont", Font())};
        // Three colours that differ from each other, so a word's colour tells which of the style's
        // entries it was drawn with.
        const Color current(1, 2, 3), future(4, 5, 6), edit(7, 8, 9);
        style->setColor("textcolor.current", current);
        style->setColor("textcolor.future", future);
        style->setColor("textcolor.edit", edit);
        // Size 99 must never show: outside edit mode only the face comes from the style, and the
        // size is the user's. The edit font's 21 on the next line is expected to show as it is.
        style->setFont("textfont", Font(String::fromASCII("DejaVu Serif"), 99));
        style->setFont("editfont", Font(String::fromASCII("DejaVu Sans Mono"), 21));
        // The theme selects which of the two styles applies, so it is set before the page is
        // opened and drawn.
        content.setTheme(PageTheme::make(dark));
        open();
        struct Word {
            std::string text;
            Color color;
            Font font;
        };
        // Like words(), but keeps each word's font. The raw calls hold rectangles relative to
        // their origin, so the origin is added before comparing with the lyrics area.
        auto drawnWords = [this] {
            auto port = adopt(CreateRecordingPort(1));
            content.draw(*port, true);
            const Rect area = content.findControl("lyrics");
            std::vector<Word> out;
            for (int32 i = 0; i < port->countCalls(); i++) {
                const GraphicsCall& call = *port->getCall(i);
                if (call.kind == GraphicsCall::kDrawString && area.pointInside(Point(call.origin.x + call.rect.left, call.origin.y + call.rect.top)))
                    out.push_back({MutableCString(call.text, Encoding::kUTF8).text(), call.color, call.font});
            }
            return out;
        };
        std::string sungLine;
        bool futureSeen = false;
        for (const Word& word : drawnWords()) {
            if (word.color == current)
                sungLine += (sungLine.empty() ? "" : " ") + word.text;
            // Stays true once "metronome" has been seen in the future colour, whatever words
            // follow.
            futureSeen = futureSeen || (word.text == "metronome" && word.color == future);
            EXPECT_EQ(MutableCString(word.font.face, Encoding::kUTF8).text(), std::string("DejaVu Serif")) << name;
            EXPECT_EQ(word.font.size, content.getLyricsSetup()->getDisplayFontSize()) << name;
        }
        EXPECT_EQ(sungLine, "The lights come up in an empty room") << name;
        EXPECT_TRUE(futureSeen) << name;

        // Edit mode: the edit font whole, size included, in the edit colour.
        content.getLyricsSetup()->getParam(LyricsDisplaySetup::kEditMode)->setValue(Variant(1), true);
        // Counted so that the checks in the loop cannot pass merely because "lights" was never
        // drawn.
        int32 lights = 0;
        for (const Word& word : drawnWords()) {
            if (word.text != "lights")
                continue;
            lights++;
            EXPECT_EQ(word.color, edit) << name;
            EXPECT_EQ(MutableCString(word.font.face, Encoding::kUTF8).text(), std::string("DejaVu Sans Mono")) << name;
            EXPECT_EQ(word.font.size, 21.0f) << name;
        }
        EXPECT_GT(lights, 0) << name;
        content.getLyricsSetup()->getParam(LyricsDisplaySetup::kEditMode)->setValue(Variant(0), true);
    }
}

// The font size comes from the user settings, bounded to the setup's range, and a change goes
// back into them for the next page.
TEST_F(LyricsPageTest, TheFontSizeIsKeptInTheUserSettings) {
    // These are the process's live settings: what is written here is what the next opened page
    // reads, in later tests too.
    Attributes* section = Settings::getUserSettings().getAttributes(String::fromASCII("Lyrics.Display"));
    ASSERT_NE(section, nullptr);
    const struct {
        double stored;
        float shown;
    } cases[] = {{24, 24}, {500, 60}, {-3, 10}, {std::nan(""), 36}};
    // 24 is in range and shown as it is, 500 is cut to 60 and -3 raised to 10. NaN compares false
    // with both bounds, so a plain clamp would let it through; it has to give the default of 36.
    for (const auto& c : cases) {
        // Written before open(), because the page takes its size from the settings when it is
        // shown.
        section->setFloat("displayFontSize", c.stored);
        open();
        auto port = adopt(CreateRecordingPort(1));
        content.draw(*port, true);
        float drawn = 0;
        for (int32 i = 0; i < port->countCalls(); i++)
            if (port->getCall(i)->text == String::fromASCII("lights"))
                drawn = port->getCall(i)->font.size;
        EXPECT_FLOAT_EQ(drawn, c.shown) << c.stored;
        content.showLyricsPage(nullptr);
    }
    section->setFloat("displayFontSize", 20);
    open();
    const Rect larger = content.findControl("larger");
    content.handleMouse(MouseEvent(MouseEvent::kMouseDown, Point(larger.left + 4, larger.top + 4)));
    content.handleMouse(MouseEvent(MouseEvent::kMouseUp, Point(larger.left + 4, larger.top + 4)));
    // One tap on "larger" from 20 gives 20 * 1.25 = 25, read from the settings and not from the
    // page.
    EXPECT_DOUBLE_EQ(section->getFloat("displayFontSize"), 25.0);
    section->setFloat("displayFontSize", 36);  // as a first start has it
}

// The texts that the settings' input channel handed on ("textInput").
class TypedTextLog : public Object {
public:
    std::vector<std::string> texts;
    // Adds one entry for each "textInput" message, so the log shows how often text was handed on
    // as well as what. An empty text would be logged too; the empty commit's expected empty list
    // therefore requires that no message is sent at all.
    void notify(ISubject*, const IMessage& message) override {
        if (isMessageID(message, "textInput") && message.getArgCount() > 0)
            texts.push_back(MutableCString(message.getArg(0).asString(), Encoding::kUTF8).text());
    }
};

// Typed and input method text in edit mode goes to the display through the settings' input
// channel once per commit, which stays empty; the text being composed is drawn at the caret and
// handed on only when it is committed; leaving edit mode drops it; outside edit mode no text
// is taken.
TEST_F(LyricsPageTest, TypedAndInputMethodTextInEditMode) {
    // kEscape here is a kind of step; the key code sent for it is kLyricsEscape.
    enum Kind { kType, kCompose, kEscape, kEditButton };
    struct Step {
        Kind kind;
        const char* text;
    };
    struct Case {
        const char* name;
        bool edit;
        std::vector<Step> steps;
        // What the last step alone returned; the results of earlier steps are overwritten.
        bool lastTaken;
        std::vector<std::string> handedOn;
        const char* composing;  // drawn at the caret after the steps; null: nothing composed shown
    };
    // In "composing then its commit", the first step hands on nothing and only shows its text at
    // the caret. The second hands on the committed text as a single entry, and the composed text
    // is no longer drawn.
    const Case cases[] = {
        {"a typed letter", true, {{kType, "a"}}, true, {"a"}, nullptr},
        {"two commits", true, {{kType, "la"}, {kType, " la"}}, true, {"la", " la"}, nullptr},
        {"input method commit", true, {{kType, "\xE6\xAD\x8C\xE3\x81\x86"}}, true, {"\xE6\xAD\x8C\xE3\x81\x86"}, nullptr},
        {"composing", true, {{kCompose, "\xE3\x81\x8B"}}, true, {}, "\xE3\x81\x8B"},
        {"composing then its commit", true, {{kCompose, "\xE3\x81\x8B"}, {kType, "\xE6\xAD\x8C"}}, true, {"\xE6\xAD\x8C"}, nullptr},
        {"composing cleared", true, {{kCompose, "\xE3\x81\x8B"}, {kCompose, ""}}, true, {}, nullptr},
        {"composing, then Escape", true, {{kCompose, "\xE3\x81\x8B"}, {kEscape, nullptr}}, true, {}, nullptr},
        {"composing, then Done", true, {{kCompose, "\xE3\x81\x8B"}, {kEditButton, nullptr}}, true, {}, nullptr},
        {"an empty commit", true, {{kType, ""}}, true, {}, nullptr},
        {"typing outside edit mode", false, {{kType, "a"}}, false, {}, nullptr},
        {"composing outside edit mode", false, {{kCompose, "\xE3\x81\x8B"}}, false, {}, nullptr},
    };
    for (const Case& c : cases) {
        open();
        // Read once and used again for the tap that leaves edit mode, so the button has to keep
        // its place in both modes.
        const Rect edit = content.findControl("edit");
        auto tapEdit = [&] {
            content.handleMouse(MouseEvent(MouseEvent::kMouseDown, Point(edit.left + 4, edit.top + 4)));
            content.handleMouse(MouseEvent(MouseEvent::kMouseUp, Point(edit.left + 4, edit.top + 4)));
        };
        if (c.edit)
            tapEdit();
        LyricsDisplaySetup* setup = content.getLyricsSetup();
        ASSERT_NE(setup, nullptr);
        // Stops before any step if the page is in the wrong mode, as every expectation below
        // depends on it.
        ASSERT_EQ(setup->isEditMode(), c.edit) << c.name;
        auto log = adopt(new TypedTextLog);
        setup->addObserver(log->asObserver());
        bool taken = false;
        for (const Step& step : c.steps) {
            switch (step.kind) {
            case kType:
                taken = content.handleText(step.text);
                break;
            case kCompose:
                taken = content.handlePreedit(step.text);
                break;
            case kEscape:
                taken = content.handleKey(KeyEvent(KeyEvent::kKeyDown, kLyricsEscape, kLyricsEscape));
                break;
            case kEditButton:
                tapEdit();
                // A tap through tapEdit() reports no result, so this value is set only to agree
                // with the case's lastTaken.
                taken = true;
                break;
            }
        }
        // The log is released at the end of the round while the setup belongs to the page, so it
        // must be detached first.
        setup->removeObserver(log->asObserver());
        EXPECT_EQ(taken, c.lastTaken) << c.name;
        EXPECT_EQ(log->texts, c.handedOn) << c.name;
        Variant channel;
        setup->getParam(LyricsDisplaySetup::kInputMethodContent)->getValue(channel);
        EXPECT_EQ(channel.asString().length(), 0) << c.name << ": the input channel keeps nothing";
        const std::vector<PlacedCall> drawn = words();
        for (const char* composed : {"\xE3\x81\x8B"}) {
            const bool shown = std::any_of(drawn.begin(), drawn.end(), [&](const PlacedCall& call) { return call.text == composed; });
            // The null check comes first because a std::string must not be built from a null
            // pointer. Cases with no composing text expect the string not to be drawn.
            EXPECT_EQ(shown, c.composing != nullptr && std::string(c.composing) == composed) << c.name;
        }
        // Holds for the Escape case too: the key ends edit mode but must not close the page.
        EXPECT_TRUE(content.isLyricsShown()) << c.name;
        content.showLyricsPage(nullptr);
    }
}

// Ctrl+wheel outside edit mode and a pinch over the lyrics set the font size, bounded to
// 10 .. 60, and the size is kept in the user settings; a cancelled pinch puts the size back.
TEST_F(LyricsPageTest, PinchAndCtrlWheelSetTheFontSize) {
    Attributes* section = Settings::getUserSettings().getAttributes(String::fromASCII("Lyrics.Display"));
    ASSERT_NE(section, nullptr);
    enum Kind { kWheel, kCtrlWheel, kPinchBegin, kPinch, kPinchEnd, kPinchCancel, kPinchBeginOutside, kEdit };
    struct Step {
        Kind kind;
        double amount;  // wheel lines downwards, pinch scale since its begin
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        float size;
    };
    // All sizes start from 20. Two notches up give 20 * 1.25 * 1.25 = 31.25; five would give about
    // 61 and stop at 60. Three down go 15, 11.25, then about 8.4, raised to 10. Within one pinch
    // the scales are not multiplied together: 1.2 then 1.5 gives 30, not 36. A second pinch starts
    // from the size the first left, so 30 * 1.5 = 45.
    const Case cases[] = {
        {"Ctrl+wheel one notch up", {{kCtrlWheel, -1}}, 25},
        {"Ctrl+wheel one notch down", {{kCtrlWheel, 1}}, 15},
        {"Ctrl+wheel two notches up", {{kCtrlWheel, -1}, {kCtrlWheel, -1}}, 31.25f},
        {"Ctrl+wheel up to the largest size", {{kCtrlWheel, -1}, {kCtrlWheel, -1}, {kCtrlWheel, -1}, {kCtrlWheel, -1}, {kCtrlWheel, -1}}, 60},
        {"Ctrl+wheel down to the smallest size", {{kCtrlWheel, 1}, {kCtrlWheel, 1}, {kCtrlWheel, 1}}, 10},
        {"the wheel alone scrolls", {{kWheel, -1}}, 20},
        {"Ctrl+wheel while editing scrolls", {{kEdit, 0}, {kCtrlWheel, -1}}, 20},
        {"a pinch", {{kPinchBegin, 1}, {kPinch, 1.2}, {kPinch, 1.5}, {kPinchEnd, 1.5}}, 30},
        {"a pinch in", {{kPinchBegin, 1}, {kPinch, 0.75}, {kPinchEnd, 0.75}}, 15},
        {"a pinch past the largest size", {{kPinchBegin, 1}, {kPinch, 4}, {kPinchEnd, 4}}, 60},
        {"a pinch past the smallest size", {{kPinchBegin, 1}, {kPinch, 0.1}, {kPinchEnd, 0.1}}, 10},
        {"a cancelled pinch", {{kPinchBegin, 1}, {kPinch, 2}, {kPinchCancel, 2}}, 20},
        {"a pinch that begins outside the lyrics", {{kPinchBeginOutside, 1}, {kPinch, 2}, {kPinchEnd, 2}}, 20},
        {"two pinches", {{kPinchBegin, 1}, {kPinch, 1.5}, {kPinchEnd, 1.5}, {kPinchBegin, 1}, {kPinch, 1.5}, {kPinchEnd, 1.5}}, 45},
    };
    for (const Case& c : cases) {
        section->setFloat("displayFontSize", 20);
        open();
        const Rect area = content.findControl("lyrics");
        const Point inside(area.left + 10, area.top + 10);
        const Rect edit = content.findControl("edit");
        for (const Step& step : c.steps) {
            switch (step.kind) {
            case kWheel:
            case kCtrlWheel:
                // Both wheel kinds share this call and differ only in the modifier, which decides
                // between scrolling and sizing.
                content.handleWheel(MouseWheelEvent(inside, 0, float(step.amount), step.kind == kCtrlWheel ? uint32(KeyState::kCommand) : 0u));
                break;
            case kPinchBegin:
                EXPECT_TRUE(content.handleGesture(GestureEvent(GestureEvent::kZoom, GestureEvent::kBegin, inside, step.amount))) << c.name;
                break;
            case kPinchBeginOutside:
                // Begins on the "edit" button and must be refused. The later steps of this case
                // are sent inside the lyrics and still may not change the size: where the pinch
                // began decides.
                EXPECT_FALSE(content.handleGesture(GestureEvent(GestureEvent::kZoom, GestureEvent::kBegin, Point(edit.left + 4, edit.top + 4), step.amount))) << c.name;
                break;
            case kPinch:
                // The result is not checked, since this step also serves the refused pinch.
                content.handleGesture(GestureEvent(GestureEvent::kZoom, GestureEvent::kChanged, inside, step.amount));
                break;
            case kPinchEnd:
                content.handleGesture(GestureEvent(GestureEvent::kZoom, GestureEvent::kEnd, inside, step.amount));
                break;
            case kPinchCancel:
                // A cancelled gesture arrives as kFailed with its last scale, here 2; the size
                // must return to 20 and not stay at 40.
                content.handleGesture(GestureEvent(GestureEvent::kZoom, GestureEvent::kFailed, inside, step.amount));
                break;
            case kEdit:
                content.handleMouse(MouseEvent(MouseEvent::kMouseDown, Point(edit.left + 4, edit.top + 4)));
                content.handleMouse(MouseEvent(MouseEvent::kMouseUp, Point(edit.left + 4, edit.top + 4)));
                break;
            }
        }
        ASSERT_NE(content.getLyricsSetup(), nullptr);
        EXPECT_FLOAT_EQ(content.getLyricsSetup()->getDisplayFontSize(), c.size) << c.name;
        // The setting is stored as a double and narrowed to compare with the float size. For the
        // cancelled pinch this also shows that 40 was not left in the settings.
        EXPECT_FLOAT_EQ(float(section->getFloat("displayFontSize")), c.size) << c.name << ": kept in the settings";
        content.showLyricsPage(nullptr);
    }
    section->setFloat("displayFontSize", 36);  // as a first start has it
}

}  // namespace lyrics_page_test
