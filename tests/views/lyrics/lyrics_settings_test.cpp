// The lyrics display settings: parameters, bounds, signals, the input channel, the grid and the
// edit mode command; and the model: positions, layouts, the current range and caret indices.
#include "lyrics_fixture.h"

#include <gtest/gtest.h>

#include "quorix/object/attributes.h"
#include "quorix/object/message.h"
#include "quorix/params/listparam.h"

using namespace LyricsTest;

namespace {

// Checks the display settings and the model that uses them, mostly by watching the messages they
// send. MessageLog collects these, and ObservedSetup ties one to a fresh setup for as long as it
// lives. The settings tests write a parameter or run a command and then compare the log and the
// getters. The model tests move the position and look at the text, the count of layouts and the
// caret; text appears only once the model has had a position and then a width.
class MessageLog : public Object {
public:
    std::vector<std::string> ids;
    // Runs in step with ids: entry i belongs to message i.
    std::vector<std::string> texts;
    void notify(ISubject*, const IMessage& message) override {
        ids.push_back(message.getID().str());
        // A message without arguments still adds an entry, or the two lists would drift apart.
        texts.push_back(message.getArgCount() > 0 ? Quorix::Test::toUTF8(message.getArg(0).asString()) : std::string());
    }
};

// A text Variant that holds its own reference (a plain one only points at its string).
Variant sharedText(const char* text) {
    const String string = String::fromASCII(text);
    Variant value(string);
    // Has to happen before the return, where the local string goes away; the table of
    // SignalsPerParameter reads the value long after that.
    value.share();
    return value;
}

// The log is attached after the setup is built, so it hears nothing from construction. The
// destructor detaches it while both are still alive; the log, declared last, is released first.
struct ObservedSetup {
    AutoPtr<LyricsDisplaySetup> setup = adopt(new LyricsDisplaySetup(String::fromASCII("LyricsDisplaySetup")));
    AutoPtr<MessageLog> log = adopt(new MessageLog);
    ObservedSetup() { setup->addObserver(log->asObserver()); }
    ~ObservedSetup() { setup->removeObserver(log->asObserver()); }
    IParameter* param(const char* name) { return setup->getParameters().findParameter(CString(name)); }
};

}  // namespace

TEST(LyricsDisplaySetup, ParametersTagsStorageAndStartValues) {
    ObservedSetup s;
    struct Row {
        const char* name;
        int32 tag;
        bool storable;
        double value;
    };
    const Row rows[] = {
        {"editMode", 102, false, 0},     {"showRuler", 105, true, 1},       {"showInputField", 106, true, 0},
        {"displayCentered", 100, true, 0}, {"quartersAhead", 104, true, 0.0}, {"displayFontSize", 101, true, 15},
        {"gridlist", 103, true, 3},
    };
    for (const Row& row : rows) {
        IParameter* p = s.param(row.name);
        // An ASSERT, because the lines below use the pointer.
        ASSERT_NE(p, nullptr) << row.name;
        EXPECT_EQ(p->getTag(), row.tag) << row.name;
        EXPECT_EQ(p->isFlag(ParamFlags::kStorable), row.storable) << row.name;
        Variant v;
        p->getValue(v);
        EXPECT_DOUBLE_EQ(v.asDouble(), row.value) << row.name;
    }
    // Stands apart from the table because its value is text and the rows compare numbers.
    ASSERT_NE(s.param("inputMethodContent"), nullptr);
    EXPECT_FALSE(s.param("inputMethodContent")->isFlag(ParamFlags::kStorable));
    // Shows that looking parameters up and reading them sends nothing.
    EXPECT_TRUE(s.log->ids.empty());
    EXPECT_DOUBLE_EQ(s.setup->getGridPeriod(), 1.0);  // "1/4"
}

// Sizes are held between 10 and 60: 70 becomes 60 and 5 becomes 10, while 18.75 keeps its
// fraction. The start size is 15 and each row ends on another value, so each is a real change, and
// a bounded one still signals just once.
TEST(LyricsDisplaySetup, FontSizeIsBoundedAndSignalsTheStyle) {
    const std::pair<float, float> cases[] = {{30, 30}, {70, 60}, {5, 10}, {60, 60}, {10, 10}, {18.75f, 18.75f}};
    for (const auto& [asked, kept] : cases) {
        ObservedSetup s;
        s.setup->setDisplayFontSize(asked);
        EXPECT_FLOAT_EQ(s.setup->getDisplayFontSize(), kept) << asked;
        EXPECT_EQ(s.log->ids, std::vector<std::string>{"displayStyleChanged"}) << asked;
    }
}

// The values differ from the start values, such as grid entry 4 against 3, so an empty list of
// signals means a change that is silent and not a write that changed nothing.
TEST(LyricsDisplaySetup, SignalsPerParameter) {
    struct Case {
        const char* name;
        Variant value;
        std::vector<std::string> signals;
    };
    const Case cases[] = {
        {"displayCentered", Variant(1), {"displayStyleChanged"}},
        {"showRuler", Variant(0), {"displayStyleChanged"}},
        {"editMode", Variant(1), {"displayStyleChanged"}},
        {"gridlist", Variant(int32(4)), {"rhythmicGridChanged"}},
        {"quartersAhead", Variant(1.0), {}},
        {"showInputField", Variant(0), {}},
        {"inputMethodContent", sharedText("la la"), {"textInput"}},
    };
    for (const Case& c : cases) {
        ObservedSetup s;
        // This parameter starts at 0, so writing 0 would change nothing. It is first raised to 1.
        if (std::string(c.name) == "showInputField")
            s.param(c.name)->setValue(Variant(1), false);
        s.param(c.name)->setValue(c.value, true);
        EXPECT_EQ(s.log->ids, c.signals) << c.name;
    }
    // The input channel hands its text on once and is empty again.
    ObservedSetup s;
    s.param("inputMethodContent")->setValue(Variant(String::fromASCII("wor")), true);
    EXPECT_EQ(s.log->texts, std::vector<std::string>{"wor"});
    Variant left;
    s.param("inputMethodContent")->getValue(left);
    EXPECT_EQ(left.asString().length(), 0);
    // setEditMode sends nothing.
    s.setup->setEditMode(true);
    EXPECT_TRUE(s.setup->isEditMode());
    // Still the one textInput message from above, so switching edit mode in code added none.
    EXPECT_EQ(s.log->ids.size(), 1u);
}

// From entry 2 on the period halves at each step, from 2 quarters to 0.125. Note events and bars
// both report 1.0, so the period alone cannot tell them from the 1/4 grid; look at the mode first.
TEST(LyricsDisplaySetup, GridModesAndPeriods) {
    const struct {
        int32 entry;
        int32 mode;
        double period;
    } cases[] = {{0, LyricsDisplaySetup::kNoteEvents, 1.0}, {1, LyricsDisplaySetup::kBars, 1.0},
                 {2, LyricsDisplaySetup::kDivision, 2.0},   {3, LyricsDisplaySetup::kDivision, 1.0},
                 {4, LyricsDisplaySetup::kDivision, 0.5},   {5, LyricsDisplaySetup::kDivision, 0.25},
                 {6, LyricsDisplaySetup::kDivision, 0.125}};
    for (const auto& c : cases) {
        ObservedSetup s;
        s.param("gridlist")->setValue(Variant(c.entry), true);
        EXPECT_EQ(s.setup->getGridMode(), c.mode) << c.entry;
        EXPECT_DOUBLE_EQ(s.setup->getGridPeriod(), c.period) << c.entry;
    }
}

// With a State argument the command sets the mode, whatever it was before: a number or its text,
// where anything but 0 means on, -2 included. Without the argument it flips the mode.
TEST(LyricsDisplaySetup, ToggleEditModeCommand) {
    const std::pair<Variant, bool> withState[] = {
        {Variant(int64(1)), true}, {Variant(int64(0)), false}, {Variant("1"), true}, {Variant("0"), false},
        {Variant(int64(-2)), true},
    };
    // Both starting modes are tried, since a command that merely flipped would pass half of the
    // rows.
    for (bool before : {false, true}) {
        for (const auto& [state, expected] : withState) {
            ObservedSetup s;
            s.setup->setEditMode(before);
            auto arguments = adopt(new Attributes);
            arguments->setAttribute(CString("State"), state);
            EXPECT_TRUE(s.setup->interpretCommand(
                CommandMsg(CString("Lyrics"), CString("Toggle Edit Mode"), arguments->asUnknown())));
            EXPECT_EQ(s.setup->isEditMode(), expected);
            EXPECT_TRUE(s.log->ids.empty());  // no relayout through the command
        }
    }
    ObservedSetup s;
    EXPECT_TRUE(s.setup->interpretCommand(CommandMsg(CString("Lyrics"), CString("Toggle Edit Mode"))));
    EXPECT_TRUE(s.setup->isEditMode());
    // The last argument, 1, turns the command into a question: the answer is true and the mode
    // stays as it is.
    EXPECT_TRUE(s.setup->interpretCommand(CommandMsg(CString("Lyrics"), CString("Toggle Edit Mode"), nullptr, 1)));
    EXPECT_TRUE(s.setup->isEditMode());  // asked only
    // An unknown name in the right category is refused, while the category check below ignores the
    // name.
    EXPECT_FALSE(s.setup->interpretCommand(CommandMsg(CString("Lyrics"), CString("Other"))));
    EXPECT_TRUE(s.setup->checkCommandCategory(CommandMsg(CString("Lyrics"), CString(""))));
    EXPECT_FALSE(s.setup->checkCommandCategory(CommandMsg(CString("Edit"), CString(""))));
}

//------------------------------------------------------------------------------------------

TEST(LyricsDisplayModel, FirstPositionLaysOutOnceTheWidthComes) {
    LyricsFixture f;
    f.source->addRegion({{1, "one"}, {2, "two"}});
    auto log = adopt(new MessageLog);
    f.model->addObserver(log->asObserver());
    // This width is not kept: after the position arrives the layout is still empty until
    // layoutText is called again.
    f.model->layoutText(300);  // no position yet: nothing
    EXPECT_TRUE(log->ids.empty());
    f.model->setPosition(f.seconds(1.5));
    EXPECT_EQ(log->ids, std::vector<std::string>{"changed"});
    EXPECT_TRUE(f.model->layout.getLines().empty());  // no width yet
    // The source has no sections here, so the window is the time zone's range, which is open at
    // its end.
    EXPECT_DOUBLE_EQ(f.model->displayWindow.end.getSeconds(), kMediaTimeEnd);
    f.model->layoutText(300);
    EXPECT_EQ(lineTexts(f.model->layout, false), std::vector<std::string>{"one|two"});
    // The log is declared after the fixture and goes away first, so it has to be detached here.
    f.model->removeObserver(log->asObserver());
}

TEST(LyricsDisplayModel, TheSameTimeInAnyFormatLaysOutOnce) {
    LyricsFixture f;
    f.source->addRegion({{1, "one"}});
    f.model->setPosition(f.seconds(2));
    f.model->layoutText(300);
    // Later checks compare with this number, so they do not depend on how many layouts the setup
    // steps took.
    const int32 layouts = f.model->countLayouts();
    f.model->setPosition(f.seconds(2));
    f.model->setPosition(MediaTime(f.source->context.get(), TimeFormats::kMusical, 4.0));  // 2 s at 120 bpm
    EXPECT_EQ(f.model->countLayouts(), layouts);
    f.model->setPosition(MediaTime(nullptr, TimeFormats::kSeconds, 7.0));  // no context: ignored
    EXPECT_EQ(f.model->countLayouts(), layouts);
    EXPECT_DOUBLE_EQ(f.model->position.getSeconds(), 2.0);
}

// At 1 s the first section, 0 to 20, is the window and the event at 30 s is left out; at 25 s it
// is 20 to 40 and only "two" remains.
TEST(LyricsDisplayModel, ATimeOutsideTheWindowRelaysOutAndResetsTheCaret) {
    LyricsFixture f;
    f.source->addRegion({{1, "one"}, {30, "two"}});
    f.source->sections = {{0, 20}, {20, 40}};
    f.model->setPosition(f.seconds(1));
    f.model->layoutText(300);
    EXPECT_EQ(lineTexts(f.model->layout, false), std::vector<std::string>{"one"});
    // Caret and anchor are moved off their reset values, 0 and -1, so that the reset can be seen.
    f.model->caret = 2;
    f.model->selectionAnchor = 1;
    f.model->setPosition(f.seconds(25));
    EXPECT_EQ(lineTexts(f.model->layout, false), std::vector<std::string>{"two"});
    EXPECT_DOUBLE_EQ(f.model->position.getSeconds(), 25.0);
    EXPECT_EQ(f.model->caret, 0);
    EXPECT_EQ(f.model->selectionAnchor, -1);
}

// A time inside the window keeps the laid-out text unless the text model's text, or else the
// laid-out text, holds an event of another window.
TEST(LyricsDisplayModel, ATimeInsideTheWindowChecksTheTextModelsTextFirst) {
    struct Case {
        const char* name;
        double textModelAt;  // where the text model's text was made; < 0: never
        bool relayout;
    };
    const Case cases[] = {
        {"the text model holds another window's text", 1, true},
        {"the text model holds this window's text", 25, false},
        {"no text model text", -1, false},
    };
    for (const Case& c : cases) {
        LyricsFixture f;
        f.source->addRegion({{1, "one"}, {30, "two"}});
        f.source->sections = {{0, 20}, {20, 40}};
        f.model->setPosition(f.seconds(1));
        f.model->layoutText(300);
        // The returned layout is dropped at once. The call matters for what it leaves in the
        // model: text made at 1 s, from the window that ends at 20.
        if (c.textModelAt == 1)
            AutoPtr<ITextLayout> text = adopt(f.model->createTextLayout(300, 400));
        // Moves to the window from 20 to 40 and lays out "two". The step under test is the later
        // one, from 25 to 26, which stays inside that window.
        f.model->setPosition(f.seconds(25));
        if (c.textModelAt == 25)
            AutoPtr<ITextLayout> text = adopt(f.model->createTextLayout(300, 400));
        ASSERT_EQ(lineTexts(f.model->layout, false), std::vector<std::string>{"two"}) << c.name;
        f.model->caret = 2;
        const int32 layouts = f.model->countLayouts();
        f.model->setPosition(f.seconds(26));
        // The text is "two" with or without a new layout, so only this count and the caret tell
        // the two outcomes apart.
        EXPECT_EQ(f.model->countLayouts() - layouts, c.relayout ? 1 : 0) << c.name;
        EXPECT_EQ(f.model->caret, c.relayout ? 0 : 2) << c.name;
        EXPECT_DOUBLE_EQ(f.model->position.getSeconds(), 26.0) << c.name;
        EXPECT_EQ(lineTexts(f.model->layout, false), std::vector<std::string>{"two"}) << c.name;
    }
}

// Ranges are compared as times and not by format: 2 quarters are 1 s, so the third call changes
// nothing and the first three send one message together.
TEST(LyricsDisplayModel, HighlightRangeSignalsOnlyChanges) {
    LyricsFixture f;
    auto log = adopt(new MessageLog);
    f.model->addObserver(log->asObserver());
    MediaTimeRange range{f.seconds(1), f.seconds(2)};
    f.model->setHighlightRange(range);
    f.model->setHighlightRange(range);
    f.model->setHighlightRange({MediaTime(f.source->context.get(), TimeFormats::kMusical, 2.0), f.seconds(2)});
    EXPECT_EQ(log->ids, std::vector<std::string>{"requestLayoutUpdate"});
    f.model->setHighlightRange({f.seconds(2), f.seconds(3)});
    EXPECT_EQ(log->ids.size(), 2u);
    f.model->removeObserver(log->asObserver());
}

// The first line takes indices 0 to 7 and the break one more, so the second starts at 8. There x
// 12 is the end of "ab", 8 + 2 = 10, and the joint to "cd" adds nothing, which makes the end 12. A
// point below the last line also gives 12.
TEST(LyricsDisplayModel, CaretIndexAtCountsTheLinesAbove) {
    LyricsFixture f;
    f.source->addRegion({{1, "one"}, {2, "two"}, {3, "ab", kLine | kCont}, {4, "cd"}});
    f.model->setPosition(f.seconds(1));
    f.model->layoutText(300);
    const std::pair<Point, int32> cases[] = {
        {{0, 2}, 0}, {{7, 2}, 1}, {{100, 2}, 7}, {{0, 20}, 8}, {{12, 20}, 10}, {{100, 20}, 12}, {{0, 200}, 12},
    };
    for (const auto& [p, index] : cases)
        EXPECT_EQ(f.model->caretIndexAt(p), index) << p.x << "," << p.y;
}
