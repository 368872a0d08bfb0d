// The action journal as timelines on a hand-driven clock: recording, merge windows, the undo
// stack limit, undo and redo, groups, immediate execution, nesting and the signals.
#include "actions_test_support.h"

#include "quorix/actions/actionexecuter.h"
#include "quorix/storage/configuration.h"
#include "quorix/system/system.h"

#include <algorithm>
#include <cstring>

namespace Quorix::Test {
namespace {

// Runs an ActionJournal on a clock that moves only when a test advances it, so merge windows and
// change times are the same on each run. Tests hand MoveAction objects, which set an int through a
// pointer, to execute(), undo() or a group, then compare the value, the stack counts, the log, the
// trace of what ran and the signals kept by a SignalRecorder. The undo stack limit outlives a
// journal, so setup and teardown both take it back to no limit. The lifetime tests at the end use
// a fixture without a ready recorder, because their observers change or release the journal in the
// middle of a signal.
class JournalTest : public ::testing::Test {
protected:
    // Declared before the journal, which keeps a pointer to it, so the clock is destroyed after
    // the journal.
    ManualClock clock;
    AutoPtr<ActionJournal> journal = adopt(new ActionJournal);
    SignalRecorder* recorder = nullptr;
    AutoPtr<SignalRecorder> recorderHolder;
    Trace trace;
    int x = 0;

    void SetUp() override {
        setUndoStackLimit(-1);
        journal->setClock(&clock);
        recorderHolder = adopt(new SignalRecorder(journal.get()));
        recorder = recorderHolder.get();
    }
    void TearDown() override {
        // The recorder observes the journal, so it goes first, while the journal still exists.
        recorderHolder.reset();
        setUndoStackLimit(-1);
    }

    // The new action is meant to be given straight to execute(); the tests never delete one. Every
    // action made here writes the same x and the same trace.
    MoveAction* move(int value, const char* name = "", const char* description = "Move") {
        return new MoveAction(&x, value, name, &trace, description);
    }
    // Executes a move of x to value after waiting for gap milliseconds.
    bool moveAfter(int64 gap, int value, const char* description = "Move") {
        // The clock moves before the action runs, so gap is the time since the previous step and
        // decides whether the move can merge.
        clock.advance(gap);
        return journal->execute(move(value, "", description));
    }
    // Cuts the line after its first blank, so an entry compares as "exec Move: MoveAction"
    // whatever the time was. A line without a blank comes back whole.
    std::string logLine(int32 index) const {
        std::string line = journal->getLog().getLine(index).text();
        auto blank = line.find(' ');  // after the time of day
        return blank == std::string::npos ? line : line.substr(blank + 1);
    }
};

TEST_F(JournalTest, RecordsStampsAndAnnouncesAnExecutedAction) {
    EXPECT_TRUE(journal->execute(move(5)));
    EXPECT_EQ(x, 5);
    ASSERT_EQ(journal->countUndo(), 1);
    EXPECT_TRUE(journal->canUndo());
    EXPECT_FALSE(journal->canRedo());
    // Two different readings of the clock: the action is stamped with local time, while the
    // journal keeps its last change in ticks.
    EXPECT_EQ(journal->peekUndo()->getTime(), clock.localTime);
    EXPECT_EQ(journal->getLastChangeTime(), clock.ticks);
    EXPECT_EQ(recorder->lines, (Trace{"executed Move"}));
    EXPECT_EQ(logLine(0), "exec Move: MoveAction");
}

TEST_F(JournalTest, ActionThatDidNothingIsDroppedAndLogged) {
    // x is already 0, so a move to 0 changes nothing. execute() then returns false, and neither an
    // undo entry nor a signal follows.
    EXPECT_FALSE(journal->execute(move(0)));
    EXPECT_EQ(journal->countUndo(), 0);
    EXPECT_TRUE(recorder->lines.empty());
    EXPECT_EQ(logLine(0), "ignr Move: MoveAction");
    EXPECT_FALSE(journal->execute(nullptr));
}

TEST_F(JournalTest, MergeWindowIsFiveHundredMilliseconds) {
    struct Case {
        int64 gap;
        int32 entries;
    };
    // The window includes its end: a gap of 500 still merges, 501 makes a second entry.
    const Case cases[] = {{0, 1}, {300, 1}, {500, 1}, {501, 2}, {600, 2}};
    for (const Case& c : cases) {
        // Each case needs a new journal, or the first move could merge with an entry left by the
        // case before. The clock is shared and just runs on.
        auto fresh = adopt(new ActionJournal);
        fresh->setClock(&clock);
        x = 0;
        fresh->execute(move(1));
        clock.advance(c.gap);
        fresh->execute(move(2));
        EXPECT_EQ(fresh->countUndo(), c.entries) << c.gap;
        EXPECT_EQ(x, 2) << c.gap;
        EXPECT_EQ(fresh->getLastChangeTime(), clock.ticks) << c.gap;
        fresh->undo();
        // A merged entry keeps the older start value, so one undo goes from 2 back to 0. With two
        // entries the undo takes back only the second move and leaves 1.
        EXPECT_EQ(x, c.entries == 1 ? 0 : 1) << c.gap;
    }
}

TEST_F(JournalTest, DraggingLeavesOneStepUntilAPause) {
    moveAfter(0, 1);
    moveAfter(300, 2);  // merged: the older move now goes from 0 to 2
    EXPECT_EQ(journal->countUndo(), 1);
    // A merge adds no entry but still counts as a change, so the change time moves on with it.
    EXPECT_EQ(journal->getLastChangeTime(), clock.ticks);
    moveAfter(600, 3);  // recorded on its own
    EXPECT_EQ(journal->countUndo(), 2);
    EXPECT_EQ(recorder->lines, (Trace{"executed Move", "merged Move", "executed Move"}));
    EXPECT_EQ(logLine(1), "mrge Move: MoveAction");

    journal->undo();
    EXPECT_EQ(x, 2);
    journal->undo();
    EXPECT_EQ(x, 0);
    // The merged action never ran by itself.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "do "), 2);
}

TEST_F(JournalTest, TopThatRefusesToMergeKeepsTheNextActionApart) {
    auto* refusing = move(1);
    // The flag sits on the older action. The next move comes after 100 ms, well inside the window,
    // and is still recorded apart.
    refusing->setFlag(Action::kNoMerge, true);
    journal->execute(refusing);
    moveAfter(100, 2);
    EXPECT_EQ(journal->countUndo(), 2);
    // The newer one agrees: the next quick move joins it.
    moveAfter(100, 3);
    EXPECT_EQ(journal->countUndo(), 2);
}

TEST_F(JournalTest, ExecuteSoonAfterUndoMergesIntoTheNewTop) {
    moveAfter(0, 1);
    moveAfter(1000, 2);
    clock.advance(1000);
    journal->undo();
    EXPECT_EQ(x, 1);
    // The top entry is now the move to 1, recorded 2200 ms ago, yet this move merges with it. The
    // window runs from the journal's last change, and that is the undo 200 ms earlier.
    moveAfter(200, 4);
    EXPECT_EQ(journal->countUndo(), 1);
    EXPECT_EQ(x, 4);
    // Merging is no new record: the redo stack stays.
    EXPECT_EQ(journal->countRedo(), 1);
    // The merged entry goes from 0 to 4, so a single undo takes x back to 0.
    journal->undo();
    EXPECT_EQ(x, 0);
}

TEST_F(JournalTest, UndoStackLimit) {
    // Four moves are recorded per case; kept is the stack size afterwards and reduced the number
    // of "undoReduced" signals. With limit 2 the third and the fourth move each push one entry
    // out, which gives 2 kept and 2 reduced.
    struct Case {
        int32 limit;
        int32 kept;
        int32 reduced;
    };
    // 0 keeps the action just recorded; other negative values are no limit.
    const Case cases[] = {{-1, 4, 0}, {-7, 4, 0}, {0, 1, 3}, {1, 1, 3}, {2, 2, 2}, {4, 4, 0}, {10, 4, 0}};
    for (const Case& c : cases) {
        setUndoStackLimit(c.limit);
        auto fresh = adopt(new ActionJournal);
        fresh->setClock(&clock);
        // Declared after the journal, so at the end of each round it is destroyed before the
        // journal it observes.
        SignalRecorder watcher(fresh.get());
        // x carries over between cases. What is left after the undo loop is 0, 2 or 3 and never 1,
        // so the first move still changes something and is recorded.
        for (int value = 1; value <= 4; value++) {
            // A full second lies outside the merge window, so the four moves stay four entries.
            clock.advance(1000);
            EXPECT_TRUE(fresh->execute(new MoveAction(&x, value, "", nullptr, std::to_string(value).c_str())));
        }
        EXPECT_EQ(fresh->countUndo(), c.kept) << c.limit;
        EXPECT_EQ(toUTF8(fresh->peekUndo()->getDescription()), "4") << c.limit;
        // Each line is the signal name followed by the action's description, so only the start of
        // the line is compared.
        EXPECT_EQ(std::count_if(watcher.lines.begin(), watcher.lines.end(),
                                [](const std::string& line) { return line.rfind("undoReduced", 0) == 0; }),
                  c.reduced)
            << c.limit;
        int32 undone = 0;
        // undo() returns false on an empty stack, which ends the loop. The count shows that each
        // kept entry can really be undone.
        while (fresh->undo())
            undone++;
        EXPECT_EQ(undone, c.kept) << c.limit;
    }
}

TEST_F(JournalTest, LimitRemovesTheOldestBeforeAnnouncingTheNewest) {
    setUndoStackLimit(2);
    moveAfter(1000, 1, "First");
    moveAfter(1000, 2, "Second");
    moveAfter(1000, 3, "Third");
    EXPECT_EQ(recorder->lines,
              (Trace{"executed First", "executed Second", "undoReduced First", "executed Third"}));
    // The index counts down from the newest entry: 0 is "Third", 1 is "Second", and "First" is
    // gone.
    EXPECT_EQ(toUTF8(journal->peekUndo(1)->getDescription()), "Second");
}

// The limit is the configuration value, however it got there: a loaded configuration file sets
// it in the registry.
TEST_F(JournalTest, LimitFollowsTheConfiguration) {
    // Writes the registry directly instead of calling setUndoStackLimit(), to show that both reach
    // the same value.
    Registry::instance().setValue("Quorix.Actions", "undoStackLimit", Variant(1));
    EXPECT_EQ(getUndoStackLimit(), 1);
    moveAfter(1000, 1, "First");
    moveAfter(1000, 2, "Second");
    EXPECT_EQ(journal->countUndo(), 1);
    Registry::instance().setValue("Quorix.Actions", "undoStackLimit", Variant(-1));
    EXPECT_EQ(getUndoStackLimit(), -1);
    // Lifting the limit brings nothing back. "First" was dropped when "Second" was recorded, so
    // the stack now holds "Second" and "Third".
    moveAfter(1000, 3, "Third");
    EXPECT_EQ(journal->countUndo(), 2);
}

TEST_F(JournalTest, UndoAndRedoSignalInOrder) {
    moveAfter(0, 1);
    std::vector<int> seen;
    // Notes x at the moment of each signal. It is set after the first move, so seen gets no entry
    // for "executed" and ends up one shorter than the recorder's lines.
    recorder->onSignal = [&](const IMessage&) { seen.push_back(x); };
    EXPECT_TRUE(journal->undo());
    EXPECT_FALSE(journal->undo());
    EXPECT_TRUE(journal->canRedo());
    EXPECT_TRUE(journal->redo());
    EXPECT_FALSE(journal->redo());
    // The second undo and the second redo found empty stacks; they returned false and sent no
    // signal.
    EXPECT_EQ(recorder->lines, (Trace{"executed Move", "undone Move", "willRedo Move", "redone Move"}));
    // "willRedo" comes before the redo runs.
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(logLine(1), "undo Move: MoveAction");
    EXPECT_EQ(logLine(2), "redo Move: MoveAction");
    EXPECT_EQ(journal->countUndo(), 1);
}

TEST_F(JournalTest, NewRecordClearsTheRedoStack) {
    moveAfter(0, 1);
    moveAfter(1000, 2);
    journal->undo();
    journal->undo();
    EXPECT_EQ(journal->countRedo(), 2);
    // Both moves are undone, so there is no top entry to merge with. This move becomes a new
    // record, and that empties the redo stack.
    moveAfter(1000, 7);
    EXPECT_EQ(journal->countRedo(), 0);
    EXPECT_FALSE(journal->redo());
}

TEST_F(JournalTest, RedoIgnoresTheLimit) {
    moveAfter(1000, 1);
    moveAfter(1000, 2);
    journal->undo();
    // Set while one action waits on each stack. The redo then brings the undo stack to 2, over the
    // limit, because trimming belongs to recording.
    setUndoStackLimit(1);
    journal->redo();
    EXPECT_EQ(journal->countUndo(), 2);
}

TEST_F(JournalTest, GroupOfTwoIsOneStepWithTheGroupsDescription) {
    int y = 0;
    journal->beginMultiple(String::fromASCII("Edit"), String());
    // Inside an open group true means the action was accepted, not that it ran; x changes only at
    // endMultiple().
    EXPECT_TRUE(journal->execute(move(1, "A")));
    EXPECT_TRUE(journal->execute(new MoveAction(&y, 1, "B", &trace)));
    // Nothing ran yet: the group runs when it closes.
    EXPECT_EQ(x + y, 0);
    EXPECT_TRUE(journal->endMultiple(false));
    EXPECT_EQ(x + y, 2);
    ASSERT_EQ(journal->countUndo(), 1);
    EXPECT_EQ(journal->peekUndo()->countSubActions(), 2);
    EXPECT_EQ(recorder->lines, (Trace{"executed Edit"}));
    // The log names the group's class and then that of its actions; the two moves share a class,
    // which is listed once.
    EXPECT_EQ(logLine(0), "exec Edit: MultiAction, MoveAction");
    journal->undo();
    EXPECT_EQ(x + y, 0);
    // Actions of a group run in the order they were added and are undone in reverse.
    EXPECT_EQ(trace, (Trace{"do A", "do B", "undo B", "undo A"}));
}

TEST_F(JournalTest, GroupOfOneRecordsThatActionUnderTheGroupsTexts) {
    journal->beginMultiple(String::fromASCII("Edit"), String::fromASCII("x"));
    journal->execute(move(1));
    EXPECT_TRUE(journal->endMultiple(false));
    Action* recorded = journal->peekUndo();
    ASSERT_NE(recorded, nullptr);
    // A group with a single action is not wrapped in a MultiAction. The move itself is recorded
    // and takes over the group's description and detail.
    EXPECT_TRUE(recorded->isClass(&MoveAction::metaClass));
    EXPECT_EQ(toUTF8(recorded->getDescription()), "Edit");
    EXPECT_EQ(toUTF8(recorded->getDetail()), "x");
    EXPECT_FALSE(recorded->hasFlag(Action::kNoMerge));
}

TEST_F(JournalTest, GroupWithoutDescriptionTakesOneFromItsActions) {
    journal->beginMultiple(String(), String());
    journal->execute(move(1, "", ""));
    journal->execute(move(2, "", "Nudge"));
    journal->endMultiple(false);
    // The group has no text of its own and the first move's description is empty, so the second
    // move supplies it.
    EXPECT_EQ(toUTF8(journal->peekUndo()->getDescription()), "Nudge");
}

TEST_F(JournalTest, EmptyAndMissingGroups) {
    // No group is open, so there is nothing to close and the call returns false. Closing an open
    // but empty group below returns true, yet records and announces nothing.
    EXPECT_FALSE(journal->endMultiple(false));
    journal->beginMultiple(String::fromASCII("Edit"), String());
    EXPECT_EQ(journal->countOpenGroups(), 1);
    EXPECT_TRUE(journal->endMultiple(false));
    EXPECT_EQ(journal->countOpenGroups(), 0);
    EXPECT_EQ(journal->countUndo(), 0);
    EXPECT_TRUE(recorder->lines.empty());
}

TEST_F(JournalTest, NestedGroupsCloseIntoTheOuterOne) {
    int y = 0;
    journal->beginMultiple(String::fromASCII("Outer"), String());
    journal->execute(move(1));
    journal->beginMultiple(String::fromASCII("Inner"), String());
    journal->execute(new MoveAction(&y, 1, "", nullptr));
    journal->execute(new MoveAction(&y, 2, "", nullptr));
    // Closing the inner group succeeds but only hands it to the outer one; the undo stack stays
    // empty until the outer group closes.
    EXPECT_TRUE(journal->endMultiple(false));
    EXPECT_EQ(journal->countUndo(), 0);
    EXPECT_TRUE(journal->endMultiple(false));
    ASSERT_EQ(journal->countUndo(), 1);
    Action* outer = journal->peekUndo();
    EXPECT_EQ(toUTF8(outer->getDescription()), "Outer");
    ASSERT_EQ(outer->countSubActions(), 2);
    // Sub-action 0 is the move of x, and 1 is the whole inner group with its two moves of y.
    EXPECT_EQ(toUTF8(outer->getSubAction(1)->getDescription()), "Inner");
    EXPECT_EQ(y, 2);
    journal->undo();
    EXPECT_EQ(x + y, 0);
}

TEST_F(JournalTest, CancelUndoesWhatRanImmediatelyInReverse) {
    int y = 0;
    journal->beginMultiple(String::fromASCII("Edit"), String());
    // The second argument runs the action at once instead of when the group closes.
    EXPECT_TRUE(journal->execute(move(1, "A"), true));
    EXPECT_TRUE(journal->execute(new MoveAction(&y, 1, "B", &trace), true));
    journal->execute(move(5, "C"));  // not run yet: dropped
    EXPECT_EQ(x + y, 2);
    // Cancelling undoes A and B, newest first. C has no entry in the trace at all, because it was
    // still waiting to run.
    EXPECT_TRUE(journal->endMultiple(true));
    EXPECT_EQ(x + y, 0);
    EXPECT_EQ(trace, (Trace{"do A", "do B", "undo B", "undo A"}));
    EXPECT_EQ(journal->countUndo(), 0);
    EXPECT_TRUE(recorder->lines.empty());
}

TEST_F(JournalTest, ImmediateActionsOfAGroupRunOnce) {
    journal->beginMultiple(String::fromASCII("Edit"), String());
    journal->execute(move(1, "A"), true);
    journal->execute(move(2, "B"), true);
    // The second argument closes the group without running its actions again: the trace keeps one
    // "do" for A and one for B.
    EXPECT_TRUE(journal->endMultiple(false, true));
    EXPECT_EQ(trace, (Trace{"do A", "do B"}));
    EXPECT_EQ(journal->countUndo(), 1);
    journal->undo();
    EXPECT_EQ(x, 0);
}

TEST_F(JournalTest, ImmediateActionThatDidNothingIsDropped) {
    journal->beginMultiple(String::fromASCII("Edit"), String());
    EXPECT_FALSE(journal->execute(move(0), true));
    // The dropped move left the group empty, so closing it succeeds and records nothing.
    EXPECT_TRUE(journal->endMultiple(false));
    EXPECT_EQ(journal->countUndo(), 0);
}

TEST_F(JournalTest, DisabledJournalRunsButKeepsNothing) {
    journal->setEnabled(false);
    journal->beginMultiple(String::fromASCII("Edit"), String());  // not used while disabled
    // Runs at once although beginMultiple() was called, since a disabled journal does not collect
    // into a group. The result still tells whether something changed: the same move a second time
    // returns false.
    EXPECT_TRUE(journal->execute(move(1)));
    EXPECT_EQ(x, 1);
    EXPECT_FALSE(journal->execute(move(1)));
    EXPECT_EQ(journal->countUndo(), 0);
    EXPECT_TRUE(recorder->lines.empty());
}

TEST_F(JournalTest, ActionExecutedInsideAnotherBecomesItsSubAction) {
    int y = 0;
    auto* outer = move(1, "outer");
    // The hook runs while the outer action executes. The nested execute() finds the journal busy,
    // runs the inner action right away and attaches it to the outer one, so a single undo takes
    // back both.
    outer->onExecute = [&] {
        EXPECT_TRUE(journal->isBusy());
        EXPECT_TRUE(journal->execute(new MoveAction(&y, 1, "inner", &trace)));
    };
    EXPECT_TRUE(journal->execute(outer));
    EXPECT_FALSE(journal->isBusy());
    ASSERT_EQ(journal->countUndo(), 1);
    EXPECT_EQ(journal->peekUndo()->countSubActions(), 1);
    EXPECT_EQ(trace, (Trace{"do outer", "do inner"}));
    EXPECT_EQ(recorder->lines, (Trace{"executed Move"}));
    journal->undo();
    EXPECT_EQ(x + y, 0);
}

TEST_F(JournalTest, ActionExecutedDuringUndoRunsButIsNotRecorded) {
    int y = 0;
    moveAfter(0, 1);
    auto* first = static_cast<MoveAction*>(journal->peekUndo());
    // Set after the action was first executed, so it fires during the undo below.
    first->onExecute = [&] {
        EXPECT_TRUE(journal->isBusy());
        // A nested undo is refused while the journal is busy.
        EXPECT_FALSE(journal->undo());
        EXPECT_TRUE(journal->execute(new MoveAction(&y, 3, "", nullptr)));
    };
    EXPECT_TRUE(journal->undo());
    // The nested move ran but left no entry, so y keeps its 3 and only the undone move waits for
    // redo.
    EXPECT_EQ(y, 3);
    EXPECT_EQ(journal->countUndo(), 0);
    EXPECT_EQ(journal->countRedo(), 1);
}

TEST_F(JournalTest, CloneCopiesStacksWithALogOfItsOwn) {
    moveAfter(0, 1);
    moveAfter(1000, 2);
    journal->undo();
    auto copy = adopt(static_cast<ActionJournal*>(journal->clone()));
    EXPECT_EQ(copy->countUndo(), 1);
    EXPECT_EQ(copy->countRedo(), 1);
    // The stacks are copied with their actions, not shared. That is why the copy can still redo
    // after the original journal is gone.
    EXPECT_NE(copy->peekUndo(), journal->peekUndo());
    EXPECT_EQ(copy->getLastChangeTime(), journal->getLastChangeTime());
    EXPECT_NE(&copy->getLog(), &journal->getLog());
    EXPECT_EQ(copy->getLog().countLines(), 0);
    recorderHolder.reset();
    journal.reset();  // the copy's actions are its own
    EXPECT_TRUE(copy->redo());
}

TEST_F(JournalTest, LogKeepsThirtyLines) {
    // The moves are a second apart, so each of the 40 writes a log line of its own and the oldest
    // ten drop out.
    for (int value = 1; value <= 40; value++)
        moveAfter(1000, value);
    EXPECT_EQ(journal->getLog().countLines(), 30);
    EXPECT_EQ(std::strcmp(journal->getLog().getTitle().text(), "Actions:"), 0);
}

TEST_F(JournalTest, AnsweredThroughItsInterface) {
    AutoPtr<IActionJournal> face;
    // receive() gives queryInterface() the place to store the pointer, and the AutoPtr then
    // releases that reference.
    ASSERT_EQ(journal->queryInterface(IActionJournal::iid, reinterpret_cast<void**>(face.receive())), kResultOk);
    moveAfter(0, 1);
    EXPECT_TRUE(face->canUndo());
    EXPECT_EQ(face->getLastChangeTime(), clock.ticks);
    EXPECT_TRUE(face->undo());
    EXPECT_FALSE(face->isBusy());
}

//------------------------------------------------------------------------------------------
// Action handlers
//------------------------------------------------------------------------------------------

// An action that asks for the handlers.
class HandledAction : public MoveAction {
public:
    using MoveAction::MoveAction;
    // MoveAction itself does not ask for handlers, which is what sets this class apart from the
    // plain moves below.
    bool acceptsHandlers() const override { return true; }
};

// Answers every offered action with a move of its own slot.
class FollowUpHandler : public Object, public IActionHandler {
public:
    // Each follow-up raises it by one when run and lowers it again when undone. The actions point
    // at this member, so the handler has to outlive any later undo or redo of them.
    int slot = 0;
    int offered = 0;
    bool enabled = true;

    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IActionHandler)
        return Object::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Object)
    bool isHandlerEnabled() override { return enabled; }
    Action* createFollowUp(Action&) override {
        offered++;
        // The target always differs from the current value, so a follow-up never counts as an
        // action that did nothing.
        return new MoveAction(&slot, slot + 1, "", nullptr);
    }
};

TEST_F(JournalTest, HandlersAddFollowUpsToActionsThatAskForThem) {
    auto handler = adopt(new FollowUpHandler);
    addActionHandler(handler.get());
    EXPECT_TRUE(journal->execute(new HandledAction(&x, 1, "", nullptr)));
    EXPECT_TRUE(journal->execute(move(2)));  // does not ask
    handler->enabled = false;
    clock.advance(1000);
    EXPECT_TRUE(journal->execute(new HandledAction(&x, 3, "", nullptr)));
    // The registration is not tied to this journal, so it is taken back here, before the test lets
    // go of the handler.
    removeActionHandler(handler.get());

    // Offered once: the plain move did not ask, and the disabled handler was passed over for the
    // last action.
    EXPECT_EQ(handler->offered, 1);
    EXPECT_EQ(handler->slot, 1);
    EXPECT_TRUE(journal->peekUndo(2)->hasFlag(Action::kHandled));
    EXPECT_EQ(journal->peekUndo(2)->countSubActions(), 1);
    EXPECT_FALSE(journal->peekUndo(1)->hasFlag(Action::kHandled));
    while (journal->undo()) {
    }
    // The follow-up was recorded as a sub-action, so undoing its owner also takes slot back to 0.
    EXPECT_EQ(handler->slot, 0);
}

//------------------------------------------------------------------------------------------
// Observers and owners that go away while the journal works
//------------------------------------------------------------------------------------------

// The limit is process-wide: each case starts and ends without one.
class JournalLifetimeTest : public ::testing::Test {
protected:
    ManualClock clock;
    AutoPtr<ActionJournal> journal = adopt(new ActionJournal);
    int x = 0, y = 0;

    void SetUp() override {
        setUndoStackLimit(-1);
        journal->setClock(&clock);
    }
    void TearDown() override { setUndoStackLimit(-1); }

    // Records a move a second after the last one.
    bool record(int* slot, int value, const char* description = "Move") {
        // A second is longer than the merge window, so each call makes an entry of its own.
        clock.advance(1000);
        return journal->execute(new MoveAction(slot, value, "", nullptr, description));
    }
    static bool is(const IMessage& message, const char* id) { return std::strcmp(message.getID().text(), id) == 0; }
};

TEST_F(JournalLifetimeTest, ObserverMayReleaseTheJournalWhileItAnnounces) {
    for (const char* signal : {"executed", "undone", "redone", "merged"}) {
        // The provider holds the journal and owned is a bare pointer without a reference, so
        // resetting the provider inside the callback ends the journal while it is still
        // announcing.
        auto provider = adopt(new OpenEndActionHandler);
        ActionJournal* owned = provider->getActionJournal();
        owned->setClock(&clock);
        auto recorder = adopt(new SignalRecorder(owned));
        recorder->onSignal = [&](const IMessage& message) {
            if (is(message, signal)) {
                // The observer has to come off while the journal exists, and subject must not
                // point to it afterwards.
                recorder->subject->removeObserver(recorder->asObserver());
                recorder->subject = nullptr;
                provider.reset();  // the journal's last reference
            }
        };
        // The steps are execute, a second execute 100 ms later that can merge, undo and redo. The
        // loop checks provider first, so owned is not used once the journal is gone. x is not
        // reset between signals: after "executed" it is 1, so the next round's first move does
        // nothing and its second makes the entry to undo.
        for (int step = 0; provider && step < 4; step++) {
            clock.advance(step == 1 ? 100 : 1000);
            if (step < 2)
                owned->execute(new MoveAction(&x, step + 1, "", nullptr));
            else if (step == 2)
                owned->undo();
            else
                owned->redo();
        }
        EXPECT_FALSE(provider) << signal;
    }
}

TEST_F(JournalLifetimeTest, AnnouncedActionStaysAliveForEveryObserver) {
    // The first observer undoes the new action and records another one, which empties the redo
    // stack and so lets the announced action go; the second observer still reads it.
    auto first = adopt(new SignalRecorder(journal.get()));
    auto second = adopt(new SignalRecorder(journal.get()));
    bool once = true;
    first->onSignal = [&](const IMessage& message) {
        if (once && is(message, "executed")) {
            // Cleared before anything else, because record() sends "executed" again and would
            // re-enter this branch without end.
            once = false;
            journal->undo();
            record(&y, 1, "Other");
        }
    };
    EXPECT_TRUE(record(&x, 1, "First"));
    // The second observer hears the nested signals first, and the outer "executed First" reaches
    // it last, when that action is already off both stacks.
    EXPECT_EQ(second->lines, (Trace{"undone First", "executed Other", "executed First"}));
    EXPECT_EQ(journal->countUndo(), 1);
    EXPECT_EQ(journal->countRedo(), 0);
}

TEST_F(JournalLifetimeTest, EditsMadeByObserversOfAnAnnouncementAreRunAndRecorded) {
    for (const char* signal : {"executed", "merged"}) {
        auto fresh = adopt(new ActionJournal);
        fresh->setClock(&clock);
        auto recorder = adopt(new SignalRecorder(fresh.get()));
        bool once = true;
        recorder->onSignal = [&](const IMessage& message) {
            if (once && is(message, signal)) {
                once = false;
                // Moves past the merge window, so the follow-up cannot merge with the action being
                // announced.
                clock.advance(1000);
                EXPECT_TRUE(fresh->execute(new MoveAction(&y, 5, "", nullptr, "Follow")));
            }
        };
        fresh->execute(new MoveAction(&x, 1, "", nullptr));
        clock.advance(100);
        fresh->execute(new MoveAction(&x, 2, "", nullptr));
        EXPECT_EQ(y, 5) << signal;
        // Undoing everything also returns y to 0, so in the second round the move to 5 changes
        // something again and execute() returns true.
        while (fresh->undo()) {
        }
        EXPECT_EQ(x + y, 0) << signal;
    }
}

TEST_F(JournalLifetimeTest, ObserverOfTheLimitMayUndoTheActionJustRecorded) {
    setUndoStackLimit(1);
    // Recorded before the recorder is attached, so its "executed" is missing from the expected
    // lines.
    record(&x, 1, "First");
    auto recorder = adopt(new SignalRecorder(journal.get()));
    recorder->onSignal = [&](const IMessage& message) {
        if (is(message, "undoReduced"))
            journal->undo();  // the new action goes to the redo stack, which recording then empties
    };
    record(&x, 2, "Second");
    EXPECT_EQ(recorder->lines, (Trace{"undoReduced First", "undone Second", "executed Second"}));
    // "Second" was undone from 2 to 1. "First" had already been dropped by the limit, so its
    // change stays and nothing is left to undo.
    EXPECT_EQ(x, 1);
    EXPECT_EQ(journal->countUndo() + journal->countRedo(), 0);
}

}  // namespace
}  // namespace Quorix::Test
