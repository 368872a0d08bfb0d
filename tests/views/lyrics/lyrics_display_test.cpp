// The lyrics display following a song (current event search, its range, scrolling, repaints
// only at grid steps and word changes), its painting on the recording port (past, current and
// future colours, loop dimming, edit mode, update rectangle culling) and its input (clicks that
// locate, edit mode presses, keys, commands, caret blink, wheel and pinch zoom).
#include "lyrics_fixture.h"

#include <gtest/gtest.h>

#include <tuple>

#include "quorix/gui/mousetracking.h"
#include "quorix/params/objectparams.h"
#include "quorix/system/system.h"

using namespace LyricsTest;

namespace {

// Four colours that differ from one another, so the colour of a drawn word alone tells which state
// it was painted in.
const Color kPast(1, 1, 1);
const Color kCurrent(2, 2, 2);
const Color kFuture(3, 3, 3);
const Color kEdit(4, 4, 4);

// Stands in for the model and records the two calls that the input tests look at. Neither override
// calls the base class, so a double click or typed text is logged but leaves the caret, the
// selection and the lyrics as they were.
class PressLog : public LyricsDisplayModelBase {
public:
    using LyricsDisplayModelBase::LyricsDisplayModelBase;
    // One entry per selectAt call, holding its wholeLine flag, so both the number and the order of
    // the calls can be compared.
    std::vector<bool> selects;
    std::vector<std::string> inserted;
    void selectAt(const Point&, bool wholeLine) override { selects.push_back(wholeLine); }
    void insertText(const String& text) override { inserted.push_back(Quorix::Test::toUTF8(text)); }
};

// Builds a display over a test source, setup and model, attached and ready to play. Members are
// destroyed in reverse order of declaration, so the display goes before the model, and the model
// before the setup and the source whose raw pointers it was given. Keep that order when adding
// members.
struct DisplayFixture {
    AutoPtr<TestSource> source = adopt(new TestSource);
    AutoPtr<LyricsDisplaySetup> setup = adopt(new LyricsDisplaySetup(String::fromASCII("LyricsDisplaySetup")));
    AutoPtr<PressLog> model;
    LyricsDisplay::Handle display;
    AutoPtr<IRecordingPort> port = adopt(CreateRecordingPort(1));

    // The times in the song are seconds. The region spans from and to; with an empty song no
    // region is added at all, which is the case of a source without lyrics.
    explicit DisplayFixture(const std::vector<Syllable>& song, double from = 0.0, double to = kMediaTimeEnd,
                            bool inputField = false) {
        // Puts the signal handler on a set time, so that blinking, scrolling and click counting
        // move only when a test calls advance(). The destructor must undo this, since the handler
        // is shared by the tests.
        GetSignalHandler()->setTime(1000000);
        if (!song.empty())
            source->addRegion(song, from, to);
        // With size 10 the tests can work in whole pixels: lines are 15 high outside edit mode, 10
        // × 1.5.
        setup->setDisplayFontSize(10);
        model = adopt(new PressLog(source.get(), setup.get()));
        // Has to be set before the display is created: the input field test expects the child to
        // be there as soon as the fixture is built.
        model->hasInputField = inputField;
        model->style.editFont.size = 10;
        // Written straight into the model's style. The view has no visual style here, so these
        // colours are still in place after attached(), and the painting tests depend on them.
        model->style.pastColor = kPast;
        model->style.currentColor = kCurrent;
        model->style.futureColor = kFuture;
        model->style.editColor = kEdit;
        display = LyricsDisplay::create(model.get(), Rect(0, 0, 300, 400));
        // The view is 400 high but only 90 of it count as visible. Scroll targets, paging and the
        // area reported by a pinch are worked out from the 90.
        display->setVisibleHeight(90);
        display->attached();
        // Delivers what creation and attaching have queued, so a test starts from a settled
        // display and later counts don't include that work.
        GetSignalHandler()->flush();
    }
    // Detaches first and flushes after, while the model, setup and source still exist. The system
    // clock comes back last, so the next test does not inherit the set time.
    ~DisplayFixture() {
        display->removed();
        GetSignalHandler()->flush();
        GetSignalHandler()->useSystemClock();
    }
    MediaTime seconds(double s) const { return MediaTime(source->context.get(), TimeFormats::kSeconds, s); }
    // Moves the song the way a transport would: the source's position is set before the display is
    // told, so both agree while the update runs, and the flush delivers the signals queued by it
    // before the test looks at the result.
    void play(double s) {
        source->position = seconds(s);
        display->onTransportTimeChanged(seconds(s));
        GetSignalHandler()->flush();
    }
    std::string current() const {
        // The cast gives null both for no current event and for an event of another type; either
        // one reads as "-" in the expectations.
        auto* e = dynamic_cast<LyricsEvent*>(display->getCurrentEvent());
        return e ? Quorix::Test::toUTF8(e->getText()) : std::string("-");
    }
    // The words drawn, each with its colour.
    std::vector<std::pair<std::string, uint32>> words(const Rect& update = Rect(0, 0, 300, 400)) {
        // Only the calls of this one draw are kept. They stay on the port after the return, so a
        // test can go on to look at the fills of the same painting.
        port->clearCalls();
        display->draw(*port, update);
        std::vector<std::pair<std::string, uint32>> out;
        for (int32 i = 0; i < port->countCalls(); i++) {
            const GraphicsCall& c = *port->getCall(i);
            if (c.kind == GraphicsCall::kDrawString)
                out.push_back({Quorix::Test::toUTF8(c.text), c.color.argb});
        }
        return out;
    }
    // Moves the clock in one jump and ticks once. Animations therefore have to follow the time
    // that has passed, not the number of ticks: a single tick after a long jump must land on the
    // final state.
    void advance(int64 ms) {
        GetSignalHandler()->advanceTime(ms);
        display->tick();
    }
};

// Words start one second apart, and "three" opens a second line: "one two" above "three four
// five". A quarter lasts 0.5 s, so each word begins on an even quarter.
const std::vector<Syllable> kSong = {{1, "one"}, {2, "two"}, {3, "three", kLine}, {4, "four"}, {5, "five"}};

}  // namespace

// A word's range runs from its start to the next word's start, with the end excluded: 2.0 gives
// "two", not "one". Where no word is current the range is empty and sits at the position asked
// for, as in 0.95 to 0.95. The last word has no successor; its range ends at 10.
TEST(LyricsDisplay, CurrentEventAndItsRange) {
    struct Case {
        double position;
        const char* current;
        double start, end;
    };
    // The pair 4.85 and 4.95 shows that a word stops being found shortly before the next one
    // starts, although the range reported for "four" at 4.85 still reaches to 5.
    const Case cases[] = {
        {1.0, "one", 1, 2}, {1.5, "one", 1, 2}, {0.95, "-", 0.95, 0.95}, {2.0, "two", 2, 3},
        {4.85, "four", 4, 5}, {4.95, "-", 4.95, 4.95}, {5.0, "five", 5, 10}, {9.99, "five", 5, 10}, {10.0, "-", 10, 10}, {0.0, "-", 0, 0},
    };
    for (const Case& c : cases) {
        // A new display for each case, so the search starts without a current event left over from
        // the position before.
        DisplayFixture f(kSong);
        f.display->updateCurrentEvent(f.seconds(c.position), false);
        EXPECT_EQ(f.current(), c.current) << c.position;
        EXPECT_DOUBLE_EQ(f.display->getCurrentRange().start.getSeconds(), c.start) << c.position;
        EXPECT_DOUBLE_EQ(f.display->getCurrentRange().end.getSeconds(), c.end) << c.position;
        // The display must pass the range on to the model as well, so the two are checked against
        // the same number.
        EXPECT_DOUBLE_EQ(f.model->highlightRange.start.getSeconds(), c.start) << c.position;
    }
}

TEST(LyricsDisplay, NoLyricsShowAnEmptyPageAndFarPositionsEndCleanly) {
    DisplayFixture empty({});
    empty.play(3);
    EXPECT_EQ(empty.current(), "-");
    EXPECT_TRUE(empty.words().empty());
    // An empty page has no height at all; the half page of free space below the last line comes
    // only with lyrics.
    EXPECT_EQ(empty.display->getContentHeight(), 0);

    DisplayFixture f(kSong);
    // Far past the end, beyond what a sample or tick count could hold, and before the start. Each
    // must simply find no word.
    for (double far : {1e9, 1e150, -5.0}) {
        f.play(far);
        EXPECT_EQ(f.current(), "-") << far;
    }
    // Coming back from those positions must find the word again, so nothing from the failed
    // searches may stick.
    f.play(2.5);
    EXPECT_EQ(f.current(), "two");
}

TEST(LyricsDisplay, SearchesOnlyAtWordChangesAndRepaintsOnlyAtGridSteps) {
    DisplayFixture f(kSong);
    f.play(1.0);
    // Counts are compared as differences, because the fixture and the first play may already have
    // searched and painted.
    const int32 searches = f.display->countSearches();
    const int32 redraws = f.display->countRedraws();
    // 60 updates a second from 1 s to just before 3 s: words change at 2 s; the quarter grid
    // (0.5 s) steps at 1.5, 2.0 and 2.5 s.
    for (int32 i = 1; i < 120; i++)
        f.play(1.0 + i / 60.0);
    // The last step is 119, at 1 + 119/60 = 2.98 s, still inside "two". One search in 119 updates
    // means the display relies on the range it has until the position leaves it.
    EXPECT_EQ(f.current(), "two");
    EXPECT_EQ(f.display->countSearches() - searches, 1);
    // Each grid step repaints once; the word change repaints once it is scrolled into place.
    EXPECT_EQ(f.display->countRedraws() - redraws, 4);

    // A finer grid repaints more often: every sixteenth (0.125 s).
    f.setup->getParam(LyricsDisplaySetup::kGridList)->setValue(Variant(int32(5)), false);
    // The 60 updates begin at 3.0 s, itself a new step after 2.98 s. Steps at 3.0, 3.125 and so on
    // to 3.875 make 8, and the change to "three" adds one repaint.
    const int32 before = f.display->countRedraws();
    for (int32 i = 0; i < 60; i++)
        f.play(3.0 + i / 60.0);
    EXPECT_EQ(f.display->countRedraws() - before, 8 + 1);
}

TEST(LyricsDisplay, LookAheadRunsQuartersAheadOutsideEditMode) {
    DisplayFixture f(kSong);
    f.model->lookAhead = true;
    f.setup->getParam(LyricsDisplaySetup::kQuartersAhead)->setValue(Variant(1.0), false);
    // 1.5 s plus 0.5 s is 2.0 s, exactly the start of "two", so the look ahead also has to treat a
    // word's start as belonging to it.
    f.play(1.5);  // + one quarter (0.5 s)
    EXPECT_EQ(f.current(), "two");
    f.setup->setEditMode(true);
    // Moves the current event away first, so that playing 1.5 s again has to look the word up and
    // can't pass with a result kept from before.
    f.display->updateCurrentEvent(f.seconds(0), false);
    f.play(1.5);
    EXPECT_EQ(f.current(), "one");
}

TEST(LyricsDisplay, TheCurrentLineScrollsToAThirdOfTheVisibleHeight) {
    std::vector<Syllable> song;
    static const char* names[] = {"l0", "l1", "l2", "l3", "l4", "l5", "l6", "l7", "l8", "l9", "l10", "l11"};
    for (int32 i = 0; i < 12; i++)
        song.push_back({double(i + 1), names[i], kLine});
    DisplayFixture f(song);
    // The first event starts a new line: an empty first line, then one line per event, and
    // half the visible height below them.
    EXPECT_EQ(f.display->getContentHeight(), 13 * 15 + 45);
    f.play(9.0);  // l8 on line 9 (words 135 to 147): a third of the 78 pixels free above it
    EXPECT_EQ(f.current(), "l8");
    // The word is 12 high, which leaves 90 - 12 = 78 pixels, a third of them being 26: 135 - 26 =
    // 109. The page could scroll to 240 - 90 = 150, so its end does not limit the target here.
    EXPECT_FLOAT_EQ(f.display->getScrollTarget(), 109.0f);
    EXPECT_LT(f.display->getScrollTop(), 109.0f);  // on its way
    // At 100 ms the scroll is under way, and after 250 ms in total it has to stand exactly on the
    // target, not just near it.
    f.advance(100);
    EXPECT_GT(f.display->getScrollTop(), 0.0f);
    f.advance(150);
    EXPECT_FLOAT_EQ(f.display->getScrollTop(), 109.0f);
}

TEST(LyricsDisplay, PastCurrentAndFutureColours) {
    struct Case {
        const char* name;
        double position;
        std::vector<std::pair<std::string, uint32>> words;
    };
    // In "before all" and "after all" no word is current, yet the words must still be painted by
    // their side of the position. 20 s lies beyond the end of the last word's range at 10 s.
    const Case cases[] = {
        {"middle", 2.5, {{"one", kPast.argb}, {"two", kCurrent.argb}, {"three", kFuture.argb}, {"four", kFuture.argb}, {"five", kFuture.argb}}},
        {"first", 1.0, {{"one", kCurrent.argb}, {"two", kFuture.argb}, {"three", kFuture.argb}, {"four", kFuture.argb}, {"five", kFuture.argb}}},
        {"before all", 0.5, {{"one", kFuture.argb}, {"two", kFuture.argb}, {"three", kFuture.argb}, {"four", kFuture.argb}, {"five", kFuture.argb}}},
        {"after all", 20, {{"one", kPast.argb}, {"two", kPast.argb}, {"three", kPast.argb}, {"four", kPast.argb}, {"five", kPast.argb}}},
    };
    for (const Case& c : cases) {
        DisplayFixture f(kSong);
        f.play(c.position);
        EXPECT_EQ(f.words(), c.words) << c.name;
    }
}

TEST(LyricsDisplay, LoopDimsWordsOutsideIt) {
    // Quarter 7.5, 8 and 16 are 3.75, 4 and 8 seconds; the loop runs from quarter 8 to 16.
    DisplayFixture f({{3.75, "a"}, {4, "b"}, {8, "c"}});
    f.source->loop = true;
    // The loop is given in quarters while the words are in seconds, so the comparison has to
    // convert. The start belongs to the loop and the end does not: "b" at exactly quarter 8 keeps
    // its full colour, "c" at exactly 16 is dimmed.
    f.source->loopStart = MediaTime(f.source->context.get(), TimeFormats::kMusical, 8);
    f.source->loopEnd = MediaTime(f.source->context.get(), TimeFormats::kMusical, 16);
    f.play(4.5);
    const auto words = f.words();
    // Stops the test here if the count is wrong, since the lines below index the words directly.
    ASSERT_EQ(words.size(), 3u);
    // Dimming changes only the alpha. The past or future colour underneath stays, so a dimmed word
    // still shows which side of the position it is on.
    EXPECT_EQ(words[0].second, withAlpha(kPast, 0x59).argb);
    EXPECT_EQ(words[1].second, kCurrent.argb);
    EXPECT_EQ(words[2].second, withAlpha(kFuture, 0x59).argb);

    // Edit mode dims nothing and paints every word in the edit colour, each line with its band.
    f.setup->setEditMode(true);
    // Edit mode changes the line heights and adds the rulers, so the layout is brought up to date
    // before painting.
    f.display->updateLayout();
    const auto edited = f.words();
    int32 editedWords = 0;
    for (const auto& [text, colour] : edited)
        if (text == "a" || text == "b" || text == "c") {  // the others are the rulers' bar numbers
            EXPECT_EQ(colour, kEdit.argb) << text;
            editedWords++;
        }
    EXPECT_EQ(editedWords, 3);
    // Reads the calls left on the port by the last words(). Another draw or clearCalls() before
    // this loop would change the count.
    int32 bands = 0;
    for (int32 i = 0; i < f.port->countCalls(); i++)
        if (f.port->getCall(i)->kind == GraphicsCall::kFillRect && f.port->getCall(i)->color == f.model->style.rulerFill)
            bands++;
    EXPECT_EQ(bands, int32(f.model->layout.getLines().size()));
}

TEST(LyricsDisplay, AnUpdateRectanglePaintsOnlyTheLinesNearIt) {
    std::vector<Syllable> song;
    static const char* names[] = {"w0", "w1", "w2", "w3", "w4", "w5", "w6", "w7", "w8", "w9"};
    for (int32 i = 0; i < 10; i++)
        song.push_back({double(i + 1), names[i], kLine});
    DisplayFixture f(song);
    f.play(1);
    std::vector<std::string> drawn;
    // Word n is on line n + 1, so w3 covers 60 to 75. One line height more on both sides gives 45
    // to 90. w1 ends at 45 and w5 begins at 90, and touching the edge is enough to be painted; w0
    // ends at 30 and is left out.
    for (const auto& [text, colour] : f.words(Rect(0, 60, 300, 75)))
        drawn.push_back(text);
    // Lines are 15 high, the first one empty: w3 is the one updated; the lines that come within
    // one line height of it are painted too.
    EXPECT_EQ(drawn, (std::vector<std::string>{"w1", "w2", "w3", "w4", "w5"}));
}

TEST(LyricsDisplay, AClickLocatesAtTheWordOutsideEditMode) {
    // With the flag off the same press must leave the source alone, so the empty list is as much a
    // part of the test as the 2.0.
    for (bool clickLocates : {true, false}) {
        DisplayFixture f(kSong);
        f.model->clickLocates = clickLocates;
        f.play(1);
        f.display->mousePress(MouseEvent(MouseEvent::kMouseDown, Point(10 + 30, 5)));  // "two"
        // The song goes to the start of the word, not to a time in proportion to where inside the
        // word the press landed.
        EXPECT_EQ(f.source->located, clickLocates ? std::vector<double>{2.0} : std::vector<double>{});
        // The model's locating flag has to be down again once the press is done, whether or not it
        // located.
        EXPECT_FALSE(f.model->locating);
    }
}

TEST(LyricsDisplay, EditModePressesPlaceTheCaretAndCountClicks) {
    DisplayFixture f(kSong);
    f.setup->setEditMode(true);
    f.display->updateLayout();
    // In edit mode the lines are 43 high and the words sit 25 below their tops.
    f.display->mousePress(MouseEvent(MouseEvent::kMouseDown, Point(10 + 7, 30)));
    // A single press sets caret and anchor to the same place, ready for a drag. If the release
    // finds them still equal, the anchor goes back to -1, which means no selection.
    EXPECT_EQ(f.model->caret, 1);
    EXPECT_EQ(f.model->selectionAnchor, 1);
    f.display->mouseRelease(MouseEvent(MouseEvent::kMouseUp, Point(10 + 7, 30)));
    EXPECT_EQ(f.model->selectionAnchor, -1);  // the ends met
    f.advance(100);
    // The second press within the click time asks for the word (false), the third for the whole
    // line (true). PressLog only notes the calls, so the caret stays where the first press put it.
    f.display->mousePress(MouseEvent(MouseEvent::kMouseDown, Point(10 + 7, 30)));
    f.advance(100);
    f.display->mousePress(MouseEvent(MouseEvent::kMouseDown, Point(10 + 7, 30)));
    EXPECT_EQ(f.model->selects, (std::vector<bool>{false, true}));
    // After 300 ms and at another place the count starts over: no third entry in selects, and the
    // press places the caret again.
    f.advance(300);
    f.display->mousePress(MouseEvent(MouseEvent::kMouseDown, Point(10 + 30, 30)));
    EXPECT_EQ(f.model->selects.size(), 2u);
    EXPECT_EQ(f.model->caret, 5);
    // Shift extends from the old caret.
    f.advance(300);
    // The release drops the anchor but keeps the caret at 5. The Shift press then has to take its
    // anchor from that caret, giving a selection from 5 back to 0.
    f.display->mouseRelease(MouseEvent(MouseEvent::kMouseUp, Point(10 + 30, 30)));
    f.display->mousePress(MouseEvent(MouseEvent::kMouseDown, Point(10 + 0, 30), KeyState::kShift));
    EXPECT_EQ(f.model->selectionAnchor, 5);
    EXPECT_EQ(f.model->caret, 0);
}

TEST(LyricsDisplay, KeysInAndOutOfEditMode) {
    struct Case {
        bool edit;
        KeyEvent key;
        bool handled;
        bool editAfter;
    };
    // A letter is taken only in edit mode. The key that leaves edit mode works only without a
    // modifier: with Control it is not handled and edit mode stays on. Keys that are not handled
    // must return false so that others can have them.
    const Case cases[] = {
        {false, KeyEvent(KeyEvent::kKeyDown, 'a', 'a'), false, false},
        {false, KeyEvent(KeyEvent::kKeyDown, 0x25, 0), true, false},
        {false, KeyEvent(KeyEvent::kKeyDown, 'a', 'a', KeyState::kCommand), false, false},
        {true, KeyEvent(KeyEvent::kKeyDown, 'a', 'a'), true, true},
        {true, KeyEvent(KeyEvent::kKeyDown, LyricsDisplay::kKeyLeaveEdit, 0), true, false},
        {true, KeyEvent(KeyEvent::kKeyDown, LyricsDisplay::kKeyLeaveEdit, 0, KeyState::kControl), false, true},
    };
    for (const Case& c : cases) {
        DisplayFixture f(kSong);
        f.setup->setEditMode(c.edit);
        EXPECT_EQ(f.display->keyDown(c.key), c.handled) << c.key.virtualKey << " " << c.edit;
        EXPECT_EQ(f.setup->isEditMode(), c.editAfter) << c.key.virtualKey << " " << c.edit;
    }
}

TEST(LyricsDisplay, PagingKeysScrollByTheVisibleHeight) {
    std::vector<Syllable> song;
    static const char* names[] = {"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9", "p10", "p11", "p12", "p13", "p14", "p15"};
    // 16 words on lines of their own under an empty first line make 17 × 15 + 45 = 300 pixels,
    // enough for a full page of 90 to be scrolled.
    for (int32 i = 0; i < 16; i++)
        song.push_back({double(i + 1), names[i], kLine});
    DisplayFixture f(song);
    f.display->scrollTo(0, false);
    f.display->keyDown(KeyEvent(KeyEvent::kKeyDown, LyricsDisplay::kKeyPageDown, 0));
    f.advance(250);
    EXPECT_FLOAT_EQ(f.display->getScrollTop(), 90.0f);
    f.display->keyDown(KeyEvent(KeyEvent::kKeyDown, LyricsDisplay::kKeyPageUp, 0));
    // Pressed before time has moved, so the second page counts from the first one's target.
    // Without a bound the two would lead from 90 to -90.
    f.display->keyDown(KeyEvent(KeyEvent::kKeyDown, LyricsDisplay::kKeyPageUp, 0));
    f.advance(250);
    EXPECT_FLOAT_EQ(f.display->getScrollTop(), 0.0f);  // bounded at the top
}

TEST(LyricsDisplay, CaretStaysAfterAKeyThenBlinks) {
    DisplayFixture f(kSong);
    f.setup->setEditMode(true);
    f.display->updateLayout();
    f.display->mousePress(MouseEvent(MouseEvent::kMouseDown, Point(10, 30)));
    f.display->keyDown(KeyEvent(KeyEvent::kKeyDown, 'a', 'a'));
    // Times are steps, not totals: 400, 550, 1050 and 1550 ms after the key. The caret shows for
    // the first 500 ms and then changes about every 500 ms, so a key press always starts with a
    // visible caret.
    const std::pair<int64, bool> steps[] = {{400, true}, {150, false}, {500, true}, {500, false}};
    for (const auto& [ms, visible] : steps) {
        f.advance(ms);
        EXPECT_EQ(f.display->isCaretVisible(), visible) << ms;
    }
    // A new song position stops the blink.
    f.play(2);
    EXPECT_FALSE(f.display->isCaretBlinking());
}

TEST(LyricsDisplay, EditCommands) {
    DisplayFixture f(kSong);
    auto& component = f.display->getComponent();
    const char* names[] = {"Copy", "Paste", "Cut", "Select All"};
    for (const char* name : names) {
        // Outside edit mode the check says the command is not available, while running it returns
        // true and does nothing. The two answers differ on purpose in this table; a change to one
        // should not be copied to the other.
        EXPECT_FALSE(component.interpretCommand(CommandMsg(CString("Edit"), CString(name), nullptr, CommandMsg::kCheckOnly)))
            << name;
        EXPECT_TRUE(component.interpretCommand(CommandMsg(CString("Edit"), CString(name)))) << name;
    }
    EXPECT_EQ(f.model->selectionAnchor, -1);  // nothing outside edit mode
    f.setup->setEditMode(true);
    f.display->updateLayout();
    EXPECT_TRUE(component.interpretCommand(CommandMsg(CString("Edit"), CString("Select All"), nullptr, CommandMsg::kCheckOnly)));
    EXPECT_TRUE(component.interpretCommand(CommandMsg(CString("Edit"), CString("Select All"))));
    // Select All puts the anchor at the start and the caret at the end of the text, so typing goes
    // on from the end.
    EXPECT_EQ(f.model->selectionAnchor, 0);
    EXPECT_EQ(f.model->caret, f.model->layout.getCharCount());
    // A command the display does not know is refused even in edit mode, so it can be offered
    // elsewhere.
    EXPECT_FALSE(component.interpretCommand(CommandMsg(CString("Edit"), CString("Undo"))));

    // Typed text reaches the model through the setup's input channel.
    f.setup->getParam(LyricsDisplaySetup::kInputMethodContent)->setValue(Variant(String::fromUTF8("歌")), true);
    // Clearing the channel is a change of the same parameter, but it must not insert anything:
    // only one entry is expected.
    f.setup->getParam(LyricsDisplaySetup::kInputMethodContent)->setValue(Variant(String()), true);
    EXPECT_EQ(f.model->inserted, std::vector<std::string>{"歌"});
}

TEST(LyricsDisplay, WheelAndPinchZoomTheFont) {
    struct Case {
        float size;
        float deltaY;
        bool precise;
        uint32 keys;
        bool handled;
        float after;
    };
    // A notch changes the size by a quarter of it: 15 × 1.25 = 18.75 up, 15 × 0.75 = 11.25 down. A
    // precise delta counts 0.5 percent per unit: 10 units give 15 × 1.05 = 15.75. Results are held
    // between 10 and 60, so 58 × 1.25 = 72.5 becomes 60 and 11 × 0.75 = 8.25 becomes 10. Without
    // the command key the wheel is not handled and the size stays.
    const Case cases[] = {
        {15, -1, false, KeyState::kCommand, true, 18.75f}, {15, 1, false, KeyState::kCommand, true, 11.25f},
        {15, -10, true, KeyState::kCommand, true, 15.75f}, {15, -1, false, 0, false, 15},
        {58, -1, false, KeyState::kCommand, true, 60},     {11, 1, false, KeyState::kCommand, true, 10},
    };
    for (const Case& c : cases) {
        DisplayFixture f(kSong);
        f.setup->setDisplayFontSize(c.size);
        EXPECT_EQ(f.display->wheel(MouseWheelEvent(Point(), 0, c.deltaY, c.keys), c.precise), c.handled);
        EXPECT_FLOAT_EQ(f.setup->getDisplayFontSize(), c.after) << c.deltaY;
        EXPECT_FLOAT_EQ(f.model->style.textFont.size, c.after);  // laid out again at once
    }
    DisplayFixture f(kSong);
    f.setup->setDisplayFontSize(20);
    f.display->onZoom(LyricsDisplay::kZoomBegin, 1);
    EXPECT_TRUE(f.display->isLiveZoom());
    // The factor applies to the size at the start of the pinch: 20 × 1.5 = 30. Cancelling puts
    // that starting size back, whatever factor comes with it.
    f.display->onZoom(LyricsDisplay::kZoomChange, 1.5);
    EXPECT_FLOAT_EQ(f.setup->getDisplayFontSize(), 30);
    f.display->onZoom(LyricsDisplay::kZoomCancel, 1);
    EXPECT_FLOAT_EQ(f.setup->getDisplayFontSize(), 20);
    EXPECT_FALSE(f.display->isLiveZoom());
}

// Inside a view tree the display is a user control: its view hands it presses (followed by its
// mouse handler), the wheel, pinches, keys and updates, and offers its command component.
TEST(LyricsDisplay, DrivenThroughItsViewAsAUserControl) {
    enum Kind { kPress, kCtrlWheel, kPinch, kPinchFailed, kLeaveEdit, kUpdate };
    struct Case {
        const char* name;
        Kind kind;
        double amount;
        std::vector<double> located;
        float size;
        bool drawn;
    };
    // Each case lists the complete outcome, so it also shows what an event must not do: a pinch
    // must not locate, and a press must not change the size.
    const Case cases[] = {
        {"a press on a word locates there", kPress, 0, {2.0}, 10, false},
        {"Ctrl+wheel one notch up", kCtrlWheel, -1, {}, 12.5f, false},
        {"a pinch", kPinch, 2, {}, 20, false},
        {"a failed pinch", kPinchFailed, 2, {}, 10, false},
        {"the key that leaves edit mode", kLeaveEdit, 0, {}, 10, false},
        {"an update", kUpdate, 0, {}, 10, true},
    };
    for (const Case& c : cases) {
        DisplayFixture f(kSong);
        f.play(1);
        IView* view = f.display.getView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(f.display->getObject(), f.display->getComponent().asUnknown());
        switch (c.kind) {
        case kPress: {
            // The tracker plays the part of the window: it hands the press to the view and follows
            // with the mouse handler. Both see the same click, yet the song may be located only
            // once.
            MouseTracker tracker(view);
            MouseEvent press(MouseEvent::kMouseDown, Point(10 + 30, 5));
            EXPECT_TRUE(tracker.press(press));
            MouseEvent release(MouseEvent::kMouseUp, Point(10 + 30, 5));
            tracker.release(release);
            break;
        }
        case kCtrlWheel: {
            MouseWheelEvent wheel(Point(5, 5), 0, float(c.amount), KeyState::kCommand);
            EXPECT_TRUE(view->sendEvent(wheel));
            break;
        }
        case kPinch:
        case kPinchFailed: {
            // The handler has to ask for the zoom gesture, otherwise the pinch events sent below
            // would not be requested in a real view tree.
            AutoPtr<ITouchHandler> touches = adopt(f.display->createTouchHandler(TouchEvent()));
            int32 type = 0, priority = 0;
            ASSERT_TRUE(touches->getRequiredGesture(0, type, priority));
            EXPECT_EQ(type, int32(GestureEvent::kZoom));
            EXPECT_EQ(priority, 1);
            for (uint32 state : {uint32(GestureEvent::kBegin), uint32(GestureEvent::kChanged),
                                 uint32(c.kind == kPinch ? GestureEvent::kEnd : GestureEvent::kFailed)}) {
                // The change and the end both carry 2. Since the factor is relative to the
                // beginning, 10 becomes 20 and not 40. The failed pinch goes back to 10.
                GestureEvent gesture(GestureEvent::kZoom, state, Point(5, 5), state == GestureEvent::kBegin ? 1.0 : c.amount);
                EXPECT_TRUE(view->sendEvent(gesture));
            }
            EXPECT_FALSE(f.display->isLiveZoom());
            break;
        }
        case kLeaveEdit: {
            f.setup->setEditMode(true);
            KeyEvent key(KeyEvent::kKeyDown, LyricsDisplay::kKeyLeaveEdit, 0);
            EXPECT_TRUE(view->sendEvent(key));
            EXPECT_FALSE(f.setup->isEditMode());
            break;
        }
        case kUpdate: {
            // Drops earlier drawing, so that a string found below was painted by this update.
            f.port->clearCalls();
            const Rect all(0, 0, 300, 400);
            UpdateEvent update(f.port.get(), &all);
            view->sendEvent(update);
            break;
        }
        }
        EXPECT_EQ(f.source->located, c.located) << c.name;
        EXPECT_FLOAT_EQ(f.setup->getDisplayFontSize(), c.size) << c.name;
        bool words = false;
        for (int32 i = 0; i < f.port->countCalls(); i++)
            words = words || f.port->getCall(i)->kind == GraphicsCall::kDrawString;
        EXPECT_EQ(words, c.drawn) << c.name;
    }
}

// The look comes from the view's visual style, its own or its nearest parent's: read at attach,
// and again (laid out anew) when the display gets another style. The text font keeps the
// setup's size.
TEST(LyricsDisplay, TheViewsVisualStyleGivesTheLook) {
    enum Where { kOwnAtAttach, kParentsAtAttach, kGivenWhileAttached };
    const std::pair<const char*, Where> cases[] = {
        {"the view's own style", kOwnAtAttach},
        {"the parent's style", kParentsAtAttach},
        {"a style given while attached", kGivenWhileAttached},
    };
    for (const auto& [name, where] : cases) {
        DisplayFixture f(kSong);
        // Played before the display is detached in the first two cases, so they also check that
        // "two" is still the current word after attaching again.
        f.play(2.5);
        auto style = adopt(CreateVisualStyle(CString("Lyrics")));
        style->setColor(CString("textcolor.past"), Color(10, 0, 0));
        style->setColor(CString("textcolor.current"), Color(20, 0, 0));
        style->setColor(CString("textcolor.future"), Color(30, 0, 0));
        // The style asks for size 30 while the setup says 10. The face is taken from the style and
        // the size is not, and the line distance follows the smaller one: 10 × 2.0 = 20.
        style->setFont(CString("textfont"), Font(String::fromASCII("DejaVu Serif"), 30));
        style->setMetric(CString("lineheight"), 2.0f);
        AutoPtr<IView> parent = adopt(CreateView(Rect(0, 0, 300, 400)));
        switch (where) {
        case kOwnAtAttach:
            // Taken off and attached again around the change, so the style is found by the reading
            // at attach and not by a notification.
            f.display->removed();
            f.display.getView()->setVisualStyle(style.get());
            f.display->attached();
            break;
        case kParentsAtAttach:
            f.display->removed();
            parent->setVisualStyle(style.get());
            // Adding the view to the parent is what attaches the display here; attached() is not
            // called by hand.
            ASSERT_TRUE(parent->addChild(f.display.getView())) << name;
            ASSERT_TRUE(f.display->isAttached()) << name;
            break;
        case kGivenWhileAttached:
            // No detaching: the display has to take over the new look and lay out its lines again
            // by itself, or the tops below would still be 15 apart.
            f.display->setVisualStyle(style.get());
            break;
        }
        f.port->clearCalls();
        f.display->draw(*f.port, Rect(0, 0, 300, 400));
        std::vector<std::tuple<std::string, uint32, int32>> drawn;
        for (int32 i = 0; i < f.port->countCalls(); i++) {
            const GraphicsCall& c = *f.port->getCall(i);
            if (c.kind != GraphicsCall::kDrawString)
                continue;
            drawn.emplace_back(Quorix::Test::toUTF8(c.text), c.color.argb, c.rect.top);
            EXPECT_EQ(Quorix::Test::toUTF8(c.font.face), "DejaVu Serif") << name;
            EXPECT_EQ(c.font.size, 10.0f) << name;
        }
        // Lines 10 × 2.0 apart.
        const std::vector<std::tuple<std::string, uint32, int32>> expected{
            {"one", Color(10, 0, 0).argb, 0},    {"two", Color(20, 0, 0).argb, 0},   {"three", Color(30, 0, 0).argb, 20},
            {"four", Color(30, 0, 0).argb, 20}, {"five", Color(30, 0, 0).argb, 20},
        };
        EXPECT_EQ(drawn, expected) << name;
        // The parent is declared after the fixture and so is destroyed first. The view is taken
        // out before that, because the fixture's destructor still uses the display.
        if (where == kParentsAtAttach)
            parent->removeChild(f.display.getView());
    }
}

// The display's view can take the keyboard focus and takes it at attach, and again when the
// setup's look changes in edit mode; outside edit mode a change leaves the focus where it is.
TEST(LyricsDisplay, TakesTheKeyboardFocusAtAttachAndWhenEditingBegins) {
    struct Case {
        const char* name;
        int32 tag;
        double value;
        bool edit;  // before the change
        bool takes;
    };
    // What counts is the mode after the change: switching edit mode on takes the focus, switching
    // it off does not. The grid is not part of the look, so changing it leaves the focus alone
    // even while editing.
    const Case cases[] = {
        {"edit mode switched on", LyricsDisplaySetup::kEditMode, 1, false, true},
        {"the font size, editing", LyricsDisplaySetup::kDisplayFontSize, 20, true, true},
        {"the font size, not editing", LyricsDisplaySetup::kDisplayFontSize, 20, false, false},
        {"edit mode switched off", LyricsDisplaySetup::kEditMode, 0, true, false},
        {"the grid, editing", LyricsDisplaySetup::kGridList, 5, true, false},
    };
    for (const Case& c : cases) {
        DisplayFixture f(kSong);
        IView* view = f.display.getView();
        Variant focusable;
        ASSERT_TRUE(view->getAttribute(focusable, kViewFocusable));
        EXPECT_EQ(focusable.asLargeInt(), 1);
        EXPECT_EQ(GetKeyboardFocus(), view) << c.name;
        AutoPtr<IView> other = adopt(CreateView(Rect(0, 0, 10, 10)));
        // A plain view must be made focusable first, or the assertion on SetKeyboardFocus below
        // could not hold.
        other->setAttribute(kViewFocusable, Variant(1));
        // Done before the focus goes to the other view, so that a focus taken by this preparation
        // does not count as the result.
        f.setup->setEditMode(c.edit);
        ASSERT_TRUE(SetKeyboardFocus(other.get()));
        f.setup->getParam(c.tag)->setValue(Variant(c.value), true);
        GetSignalHandler()->flush();
        EXPECT_EQ(GetKeyboardFocus(), c.takes ? view : other.get()) << c.name;
        // The keyboard focus is shared between the cases and tests. It is cleared while both views
        // still exist, so it never points to a view from a finished case.
        SetKeyboardFocus(nullptr);
    }
}

namespace {

// A controller that keeps what it is told of live size changes.
class LiveSizeLog : public Object, public ILiveSizeController {
public:
    std::vector<std::pair<bool, Rect>> calls;  // no area: Rect(-1, -1, -1, -1)
    void onLiveSize(bool active, const Rect* area) override {
        // A null area is kept as a rectangle that no real area equals, which lets both kinds of
        // call sit in one list.
        calls.emplace_back(active, area ? *area : Rect(-1, -1, -1, -1));
    }
    // Answers for the controller interface itself and leaves the other ones to Object. Without
    // this the display could not find the controller behind the object set on the view.
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, ILiveSizeController)
        return Object::queryInterface(iid, object);
    }
    // Both base classes bring in retain and release. One override each sends them to the single
    // count kept by Object.
    uint32 retain() override { return Object::retain(); }
    uint32 release() override { return Object::release(); }
};

}  // namespace

// A pinch tells the view's controller: the visible part of the display when it begins, nothing
// when it ends or fails; a pinch without a controller still zooms.
TEST(LyricsDisplay, APinchTellsTheViewsController) {
    const Rect kNone(-1, -1, -1, -1);
    struct Case {
        const char* name;
        bool controller;
        LyricsDisplay::ZoomPhase last;
        std::vector<std::pair<bool, Rect>> calls;
        float size;
    };
    // The area is 90 high, the visible height, and not the view's 400. The closing call carries no
    // area, whether the pinch ended or failed.
    const Case cases[] = {
        {"a pinch", true, LyricsDisplay::kZoomEnd, {{true, Rect(0, 0, 300, 90)}, {false, kNone}}, 20},
        {"a failed pinch", true, LyricsDisplay::kZoomCancel, {{true, Rect(0, 0, 300, 90)}, {false, kNone}}, 10},
        {"no controller", false, LyricsDisplay::kZoomEnd, {}, 20},
    };
    for (const Case& c : cases) {
        DisplayFixture f(kSong);
        auto log = adopt(new LiveSizeLog);
        if (c.controller)
            f.display.getView()->setAttribute(kViewController, Variant().setObject(log->asUnknown()));
        EXPECT_TRUE(f.display->onZoom(LyricsDisplay::kZoomBegin, 1.0));
        EXPECT_TRUE(f.display->isLiveZoom()) << c.name;
        // A second begin must neither call the controller again nor take a new starting size.
        f.display->onZoom(LyricsDisplay::kZoomBegin, 1.0);  // already live: told once
        f.display->onZoom(LyricsDisplay::kZoomChange, 2.0);
        // The end repeats the factor 2 and the size is still 10 × 2 = 20.
        f.display->onZoom(c.last, 2.0);
        EXPECT_FALSE(f.display->isLiveZoom()) << c.name;
        EXPECT_EQ(log->calls, c.calls) << c.name;
        EXPECT_FLOAT_EQ(f.setup->getDisplayFontSize(), c.size) << c.name;
    }
}

// Entering the view sets its cursor: the text cursor in edit mode, the default one otherwise;
// leaving sets the default one.
TEST(LyricsDisplay, EnteringAndLeavingSetTheViewsCursor) {
    struct Case {
        const char* name;
        bool edit;
        uint32 type;
        int32 cursor;
    };
    const Case cases[] = {
        {"entering, editing", true, MouseEvent::kMouseEnter, LyricsDisplay::kCursorText},
        {"entering, not editing", false, MouseEvent::kMouseEnter, LyricsDisplay::kCursorDefault},
        {"leaving, editing", true, MouseEvent::kMouseLeave, LyricsDisplay::kCursorDefault},
    };
    for (const Case& c : cases) {
        DisplayFixture f(kSong);
        IView* view = f.display.getView();
        // A value that is neither of the two cursors, so a default cursor found later must have
        // been set by the event and can't be left over.
        view->setCursor(-1);
        f.setup->setEditMode(c.edit);
        MouseEvent event(c.type, Point(5, 5));
        EXPECT_TRUE(view->sendEvent(event)) << c.name;
        EXPECT_EQ(view->getCursor(), c.cursor) << c.name;
    }
    // The key that leaves edit mode gives the default cursor back.
    DisplayFixture f(kSong);
    f.setup->setEditMode(true);
    MouseEvent enter(MouseEvent::kMouseEnter, Point(5, 5));
    // Entering sets the text cursor first. The mouse does not move afterwards, so the key itself
    // has to change the cursor.
    f.display.getView()->sendEvent(enter);
    KeyEvent leave(KeyEvent::kKeyDown, LyricsDisplay::kKeyLeaveEdit, 0);
    EXPECT_TRUE(f.display.getView()->sendEvent(leave));
    EXPECT_EQ(f.display.getView()->getCursor(), LyricsDisplay::kCursorDefault);
}

// A model with an input field: the display holds one child as large as itself, bound to the
// model's text; it is made anew when edit mode changes, kept on other changes of the setup;
// the words are drawn in the field's colour. Without the flag there is no child.
TEST(LyricsDisplay, AnInputFieldChildFollowsTheEditMode) {
    DisplayFixture plain(kSong);
    EXPECT_EQ(plain.display.getView()->countChildren(), 0);
    EXPECT_EQ(plain.display->getInputField(), nullptr);

    DisplayFixture f(kSong, 0.0, kMediaTimeEnd, true);
    IView* view = f.display.getView();
    // The assertions end only this lambda, not the test. A failed check is reported with its name
    // and the test goes on with the next step.
    auto check = [&](const char* name) {
        ASSERT_EQ(view->countChildren(), 1) << name;
        IView* field = f.display->getInputField();
        ASSERT_EQ(view->getChild(0), field) << name;
        EXPECT_EQ(field->getSize(), Rect(0, 0, 300, 400)) << name;
        Variant value;
        ASSERT_TRUE(field->getAttribute(value, kViewStyle)) << name;
        EXPECT_EQ(value.asLargeInt(), StyleFlags(8, 0x20001).toInt64()) << name;
        ASSERT_TRUE(field->getAttribute(value, kViewAttach)) << name;
        EXPECT_EQ(value.asLargeInt(), 15) << name;
        // Follows the chain from the field to its parameter and on to the text model. It has to
        // end at this very model, so that what is typed in the field reaches the lyrics.
        AutoPtr<IParameterBinding> binding = queryInterfacePtr<IParameterBinding>(field);
        ASSERT_NE(binding, nullptr) << name;
        AutoPtr<ITextModelProvider> provider = queryInterfacePtr<ITextModelProvider>(binding->getParameter());
        ASSERT_NE(provider, nullptr) << name;
        // The cast picks the interface part of the model, whose address may differ from that of
        // the whole object.
        EXPECT_EQ(provider->getTextModel(), static_cast<ITextModel*>(f.model.get())) << name;
    };
    check("at construction");
    IView* first = f.display->getInputField();
    // The checks follow without a flush, so the child has to be right as soon as the parameter is
    // set.
    f.setup->getParam(LyricsDisplaySetup::kDisplayFontSize)->setValue(Variant(12), true);
    check("another font size");
    EXPECT_EQ(f.display->getInputField(), first) << "the same kind: kept";
    // An extra reference keeps the old field alive after it is replaced. Its address can't be used
    // again for the new one, which makes the comparison below meaningful, and its parent can still
    // be asked for.
    AutoPtr<IView> keep = share(first);
    f.setup->getParam(LyricsDisplaySetup::kEditMode)->setValue(Variant(1), true);
    check("edit mode");
    EXPECT_NE(f.display->getInputField(), first) << "an edit box in place of the text box";
    // The old field must be taken out of the view, not just forgotten; otherwise two fields would
    // lie on top of each other.
    EXPECT_EQ(keep->getParent(), nullptr);

    // At 2.5 s there are past, current and future words, so the single colour expected below shows
    // that the field's colour replaces all three.
    f.play(2.5);
    const auto drawn = f.words();
    EXPECT_FALSE(drawn.empty());
    for (const auto& [text, color] : drawn)
        EXPECT_EQ(color, 0x64006464u) << text;
}
