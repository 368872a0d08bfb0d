// Undoable edits of events through an action journal: moves (merged when quick), vertical
// changes, inserts, deletes, resizes and the conversion of a list's times, with undo and redo,
// and actions made by name without a list or an event.
#include "quorix/actions/actionjournal.h"
#include "quorix/music/envelope.h"
#include "quorix/music/eventedits.h"
#include "quorix/music/mediatimecontext.h"
#include "quorix/object/classregistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Quorix;

namespace {

// Time stands still here unless a test adds to ticks. Whether two edits merge thus depends on the
// steps written in the test and not on how fast the machine runs.
class EditClock : public IActionClock {
public:
    int64 ticks = 100000;
    int64 getTicks() override { return ticks; }
    void getLocalTime(DateTime&) override {}
};

// Points at the given starts, each with its index as value.
class EventEditTest : public ::testing::Test {
protected:
    // The size is read before push_back grows the vector, so the values come out as 0, 1, 2 and 3.
    // A point's value therefore names its index, and order() reads as a list of indices. Two
    // points share the start 2.0 so that the tests can see how an edit orders events at equal
    // starts.
    EventEditTest() {
        journal->setClock(&clock);
        for (double start : {1.0, 2.0, 2.0, 3.0})
            points.push_back(list->addPoint(start, double(points.size())));
    }
    // Detaches the clock while both objects still exist. The check for null serves the tests that
    // drop the journal before they end.
    ~EventEditTest() override {
        if (journal)
            journal->setClock(nullptr);
    }

    // The values of the points in list order, and their starts.
    std::vector<double> order() const {
        std::vector<double> values;
        for (const EnvelopePoint* p = list->firstPoint(); p; p = Envelope::nextPoint(p))
            values.push_back(p->value);
        return values;
    }
    std::vector<double> starts() const {
        std::vector<double> values;
        for (const EnvelopePoint* p = list->firstPoint(); p; p = Envelope::nextPoint(p))
            values.push_back(p->getStartTime());
        return values;
    }

    // Members are destroyed in reverse order, so the list goes before the journal and the clock
    // goes last. Tests whose journal must let go of its events earlier set the journal to null
    // themselves.
    EditClock clock;
    AutoPtr<ActionJournal> journal = adopt(new ActionJournal);
    AutoPtr<Envelope> list = adopt(new Envelope);
    // Plain pointers that own nothing. They keep their numbering however the list is reordered, so
    // points[1] is the same event before and after an edit, but each is valid only while the list
    // or an action holds the event.
    std::vector<EnvelopePoint*> points;
};

TEST_F(EventEditTest, MoveGoesBeforeOrAfterEventsAtItsNewStart) {
    // Earlier, onto the start of others: before them.
    ASSERT_TRUE(journal->execute(new MoveEventAction(list.get(), points[3], 2.0)));
    EXPECT_EQ(order(), (std::vector<double>{0, 3, 1, 2}));
    ASSERT_TRUE(journal->undo());
    EXPECT_EQ(order(), (std::vector<double>{0, 1, 2, 3}));
    // The order alone would not show that the old start came back too.
    EXPECT_EQ(points[3]->getStartTime(), 3.0);
    // Later, onto the start of others: after them.
    clock.ticks += 1000;
    ASSERT_TRUE(journal->execute(new MoveEventAction(list.get(), points[0], 2.0)));
    EXPECT_EQ(order(), (std::vector<double>{1, 2, 0, 3}));
    ASSERT_TRUE(journal->undo());
    // Redo has to find the same place again, behind both points at 2.0, and not just the same
    // start.
    ASSERT_TRUE(journal->redo());
    EXPECT_EQ(order(), (std::vector<double>{1, 2, 0, 3}));
    // To its own start: nothing to do.
    MoveEventAction still(list.get(), points[1], 2.0);
    // Run directly instead of through the journal, since this action lives on the stack and only
    // its refusal matters: points[1] already starts at 2.0.
    EXPECT_FALSE(still.doExecute());
}

TEST_F(EventEditTest, QuickMovesMergeIntoOneUndo) {
    // Three moves of one event, 100 ticks apart, take it from 1.0 to 1.5, 2.5 and 4.0. The merged
    // step has to keep the start from before the first move and the target of the last one.
    ASSERT_TRUE(journal->execute(new MoveEventAction(list.get(), points[0], 1.5)));
    clock.ticks += 100;
    ASSERT_TRUE(journal->execute(new MoveEventAction(list.get(), points[0], 2.5)));
    clock.ticks += 100;
    ASSERT_TRUE(journal->execute(new MoveEventAction(list.get(), points[0], 4.0)));
    EXPECT_EQ(journal->countUndo(), 1);
    EXPECT_EQ(starts(), (std::vector<double>{2.0, 2.0, 3.0, 4.0}));
    ASSERT_TRUE(journal->undo());
    EXPECT_EQ(points[0]->getStartTime(), 1.0) << "back to the very first start";
    EXPECT_EQ(order(), (std::vector<double>{0, 1, 2, 3}));
    // A move of another event, or one after the merge window, is a step of its own.
    ASSERT_TRUE(journal->redo());
    // 100 ticks would be quick enough to merge, so it is the different event that makes the next
    // move a step of its own.
    clock.ticks += 100;
    ASSERT_TRUE(journal->execute(new MoveEventAction(list.get(), points[1], 0.5)));
    // Now the event is the same as in the step before, and the 600 ticks alone keep the two moves
    // apart.
    clock.ticks += 600;
    ASSERT_TRUE(journal->execute(new MoveEventAction(list.get(), points[1], 0.25)));
    // One step for the merged moves of points[0] and one for each of the two moves of points[1].
    EXPECT_EQ(journal->countUndo(), 3);
}

TEST_F(EventEditTest, InsertAndDelete) {
    // The test holds its own reference, so the point can still be examined after the undo has
    // taken it out of the list.
    auto added = adopt(new EnvelopePoint(2.0, 9.0));
    ASSERT_TRUE(journal->execute(new InsertEventAction(list.get(), added.get())));
    EXPECT_EQ(order(), (std::vector<double>{0, 1, 2, 9, 3})) << "after the events at its start";
    ASSERT_TRUE(journal->undo());
    EXPECT_EQ(list->count(), 4);
    // Undoing an insert must also clear the event's link to its list, not only remove it from the
    // sequence.
    EXPECT_EQ(added->getList(), nullptr);

    clock.ticks += 1000;
    ASSERT_TRUE(journal->execute(new DeleteEventAction(list.get(), points[1])));
    EXPECT_EQ(order(), (std::vector<double>{0, 2, 3}));
    ASSERT_TRUE(journal->undo());
    // Undo puts the event back by its start and does not remember its old neighbours. Points 1 and
    // 2 both start at 2.0, so they have changed places compared with the order before the delete.
    EXPECT_EQ(order(), (std::vector<double>{0, 2, 1, 3})) << "back after the event at the same start";
    ASSERT_TRUE(journal->redo());
    EXPECT_EQ(list->count(), 3);
    // The deleted event lives on in the journal; the list is done with it.
    journal = nullptr;
}

TEST_F(EventEditTest, VerticalAndResize) {
    // The target is the vertical value the point already has, so the action finds nothing to
    // change and refuses.
    VerticalEventAction same(list.get(), points[2], EventEditHooks::getVertical(*points[2]));
    EXPECT_FALSE(same.doExecute());
    // A vertical value of 5000 arrives in the point as 0.5. Undo has to restore the former 2.0
    // exactly.
    ASSERT_TRUE(journal->execute(new VerticalEventAction(list.get(), points[2], 5000)));
    EXPECT_EQ(points[2]->value, 0.5);
    ASSERT_TRUE(journal->undo());
    EXPECT_EQ(points[2]->value, 2.0);

    // A resize that changes only the end keeps the place and reports the change.
    struct Counter : Object {
        int changes = 0;
        // The comparison adds 1 for a "changed" message and 0 for other messages, so unrelated
        // notifications do not disturb the count.
        void notify(ISubject*, const IMessage& message) override { changes += message.getID() == CString("changed"); }
    };
    auto counter = adopt(new Counter);
    list->addObserver(counter.get());
    auto ramp = adopt(new EnvelopeRamp);
    ramp->setStartTime(2.0);
    ramp->setEndTime(3.0);
    clock.ticks += 1000;
    ASSERT_TRUE(journal->execute(new InsertEventAction(list.get(), ramp.get())));
    clock.ticks += 1000;
    // The start stays at 2.0 and only the end moves, from 3.0 to 6.0.
    ASSERT_TRUE(journal->execute(new ResizeEventAction(list.get(), ramp.get(), 2.0, 6.0)));
    EXPECT_EQ(ramp->getEndTime(), 6.0);
    // The insert before it left its range pending without a message, so the single message counted
    // here is the one the resize sends.
    EXPECT_EQ(counter->changes, 1);
    // Quick resizes merge; one undo brings the first extent back.
    clock.ticks += 100;
    // This resize changes the start as well, so the ramp must also move to the front of the list,
    // ahead of the point at 1.0.
    ASSERT_TRUE(journal->execute(new ResizeEventAction(list.get(), ramp.get(), 0.5, 6.0)));
    EXPECT_EQ(ramp->getStartTime(), 0.5);
    EXPECT_EQ(list->getFirstEvent(), ramp.get());
    // The merged step returns to 2.0 and 3.0, the extent before the first resize, and not to the
    // 2.0 and 6.0 in between.
    ASSERT_TRUE(journal->undo());
    EXPECT_EQ(ramp->getStartTime(), 2.0);
    EXPECT_EQ(ramp->getEndTime(), 3.0);
    // The observer is taken off while both it and the list are still alive.
    list->removeObserver(counter.get());
}

// Counts the "changed" messages of the list it observes.
struct ChangeCounter : Object {
    int changes = 0;
    void notify(ISubject*, const IMessage& message) override { changes += message.getID() == CString("changed"); }
};

// Each edit of one event leaves its extent before and after pending in the list, for execute and
// undo alike, until the list reports it once; a resize reports it itself.
TEST_F(EventEditTest, EditsKeepTheirChangedRangeUntilReported) {
    struct Case {
        const char* name;
        // Builds the action only when its turn comes, because earlier cases have already changed
        // the events it reads.
        std::function<Action*(Envelope&, const std::vector<EnvelopePoint*>&)> make;
        // The range expected to be pending, from the earliest start touched to the latest end. It
        // is not read for an edit that reports itself, which is why the resize gives zeros.
        double from, to;
        bool reportsItself;
    };
    // The insert case captures this ramp by reference, so it has to outlive the loop.
    auto ramp = adopt(new EnvelopeRamp);
    ramp->setStartTime(5.0);
    ramp->setEndTime(6.0);
    // A point counts as 1e-8 long. Moving points[0] from 1.0 to 2.5 therefore leaves 1.0 to 2.5 +
    // 1e-8 pending, which covers the old place and the new one. The ramp has a real length and
    // gives 5.0 to 6.0.
    const Case cases[] = {
        {"Move", [](Envelope& l, const auto& p) { return new MoveEventAction(&l, p[0], 2.5); }, 1.0, 2.5 + 1e-8, false},
        {"Vertical", [](Envelope& l, const auto& p) { return new VerticalEventAction(&l, p[2], 1234); }, 2.0, 2.0 + 1e-8, false},
        {"Insert", [&](Envelope& l, const auto&) { return new InsertEventAction(&l, ramp.get()); }, 5.0, 6.0, false},
        {"Delete", [](Envelope& l, const auto& p) { return new DeleteEventAction(&l, p[3]); }, 3.0, 3.0 + 1e-8, false},
        {"Resize", [](Envelope& l, const auto& p) { return new ResizeEventAction(&l, p[1], 0.5, 0.5); }, 0.0, 0.0, true},
    };
    auto counter = adopt(new ChangeCounter);
    list->addObserver(counter.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A range left over from the previous case would widen this one and spoil the comparison.
        ASSERT_FALSE(list->hasPendingChanges());
        clock.ticks += 1000;
        ASSERT_TRUE(journal->execute(c.make(*list, points)));
        // The first pass checks the execute and the second the undo. Both must give the same
        // range, as the two extents only change roles.
        for (int run = 0; run < 2; run++) {
            if (c.reportsItself) {
                EXPECT_FALSE(list->hasPendingChanges());
                EXPECT_EQ(counter->changes, 1);
            } else {
                ASSERT_TRUE(list->hasPendingChanges());
                EXPECT_EQ(list->getChangedStart(), c.from);
                EXPECT_DOUBLE_EQ(list->getChangedEnd(), c.to);
                EXPECT_EQ(counter->changes, 0);
                // Reporting sends one message for the whole range and clears it. The second call
                // below shows that nothing is sent twice.
                list->signalChanged();
                EXPECT_EQ(counter->changes, 1);
            }
            list->signalChanged();
            EXPECT_EQ(counter->changes, 1) << "nothing more pending";
            counter->changes = 0;
            if (run == 0)
                ASSERT_TRUE(journal->undo());
        }
        // Each case ends with its edit in place, so the next one works on the changed list. The
        // redo leaves a range pending too, which is reported and its message dropped before going
        // on.
        ASSERT_TRUE(journal->redo());
        list->signalChanged();
        counter->changes = 0;
    }
    list->removeObserver(counter.get());
    journal = nullptr;  // done with the events before the list goes
}

// A whole record replaced: the fields and the place in the list, back and forth.
TEST_F(EventEditTest, ModifyReplacesTheWholeRecord) {
    auto counter = adopt(new ChangeCounter);
    // Laid out as a point's record: the common header, followed directly by the value.
    struct {
        TimeEventData header;
        double value;
    } record{};
    // The size has to be set before getData, as it tells how much room the record offers.
    record.header.size = sizeof record;
    ASSERT_TRUE(points[0]->getData(&record.header));
    record.header.start = 2.0;  // onto the others at 2: after them
    record.header.tag = 4;
    record.value = 0.5;
    ASSERT_TRUE(journal->execute(new ModifyEventAction(list.get(), points[0], record.header)));
    // points[0] now shows up as 0.5, because its value was replaced along with its start and tag.
    EXPECT_EQ(order(), (std::vector<double>{1, 2, 0.5, 3}));
    EXPECT_EQ(points[0]->getTag(), 4u);
    // The pending range joins the old start 1.0 with the end of the point at its new start 2.0.
    EXPECT_EQ(list->getChangedStart(), 1.0);
    EXPECT_DOUBLE_EQ(list->getChangedEnd(), 2.0 + 1e-8);
    ASSERT_TRUE(journal->undo());
    EXPECT_EQ(order(), (std::vector<double>{0, 1, 2, 3}));
    EXPECT_EQ(points[0]->getTag(), 0u);
    ASSERT_TRUE(journal->redo());
    EXPECT_EQ(starts(), (std::vector<double>{2.0, 2.0, 2.0, 3.0}));

    // The same record again: nothing to do.
    ASSERT_TRUE(points[3]->getData(&record.header));
    // The record was just read from points[3] and not altered, so there is no difference to apply.
    ModifyEventAction same(list.get(), points[3], record.header);
    EXPECT_FALSE(same.doExecute());

    // A record shorter than the event's changes only its common part; a ramp's record fills a
    // point only as far as the point's record reaches.
    TimeEventData common;
    // The size covers the header alone, so the edit must leave the point's value at 3.0 while it
    // sets the tag to 9.
    common.size = sizeof common;
    common.start = 3.0;
    common.tag = 9;
    clock.ticks += 1000;
    ASSERT_TRUE(journal->execute(new ModifyEventAction(list.get(), points[3], common)));
    EXPECT_EQ(points[3]->value, 3.0);
    EXPECT_EQ(points[3]->getTag(), 9u);
    // Serves only as a source of data and is not put into a list.
    EnvelopeRamp ramp;
    ramp.value = 0.25;
    ramp.length = 2.0;
    struct {
        TimeEventData header;
        double value, length, endValue;
    } rampRecord{};
    rampRecord.header.size = sizeof rampRecord;
    ASSERT_TRUE(ramp.getData(&rampRecord.header));
    // Set to the point's own start so that the record changes its contents and not its place.
    rampRecord.header.start = 3.0;
    clock.ticks += 1000;
    ASSERT_TRUE(journal->execute(new ModifyEventAction(list.get(), points[3], rampRecord.header)));
    EXPECT_EQ(points[3]->value, 0.25);
    // The ramp's header carries the tag 0, and a full header replaces the 9 set before.
    EXPECT_EQ(points[3]->getTag(), 0u);
    journal = nullptr;
}

TEST_F(EventEditTest, ConvertTimesRelativeToAnOrigin) {
    auto context = adopt(new MediaTimeContext);  // 120 quarter notes per minute
    auto seconds = adopt(new Envelope);
    seconds->addPoint(2.0, 0.0);  // 2 s after the origin
    // Times in the list count from this origin. At 120 quarter notes per minute a quarter lasts
    // 0.5 s, so position 8 lies at 4 s. The event at 2 s after it falls on 6 s, which is position
    // 12, and 12 - 8 gives the 4.0 expected below.
    const MediaTime origin(context.get(), TimeFormats::kMusical, 8.0);
    ASSERT_TRUE(journal->execute(new ConvertEventTimesAction(seconds.get(), origin, TimeFormats::kSeconds, TimeFormats::kMusical)));
    EXPECT_DOUBLE_EQ(seconds->getFirstEvent()->getStartTime(), 4.0);
    ASSERT_TRUE(journal->undo());
    EXPECT_DOUBLE_EQ(seconds->getFirstEvent()->getStartTime(), 2.0);
    // Source and target format are equal, so the conversion has nothing to do and refuses.
    ConvertEventTimesAction same(seconds.get(), origin, TimeFormats::kMusical, TimeFormats::kMusical);
    EXPECT_FALSE(same.doExecute());
}

// A protection object whose lock notes each enter and leave with the list's order at that time.
class RecordingLock : public Object, public IEditLock, public IEditLockProvider {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Object)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IEditLock)
        QUORIX_QUERY_INTERFACE(iid, object, IEditLockProvider)
        return Object::queryInterface(iid, object);
    }
    // The snapshot is taken inside the call itself, so comparing the enter step with the leave
    // step tells whether the list changed between them.
    void enter(int32 mode) override { steps.push_back({"enter", mode, snapshot()}); }
    void leave(int32 mode) override { steps.push_back({"leave", mode, snapshot()}); }
    // The object is its own lock, which lets the test compare one pointer for both roles.
    IEditLock* getLock() override { return this; }

    struct Step {
        std::string what;
        int32 mode;
        std::vector<double> starts;
    };
    std::vector<Step> steps;
    // Must be set before the first enter or leave, since calling an empty std::function throws.
    std::function<std::vector<double>()> snapshot;
};

// Edits that change the list hold the protection's lock in the edit mode while they change it;
// a change of the vertical value and a resize that keeps the start take no lock.
TEST_F(EventEditTest, EditsHoldTheProtectionsLockWhileTheyChangeTheList) {
    auto lock = adopt(new RecordingLock);
    // Appends the values to the starts, so that a step would also differ if events with equal
    // starts traded places.
    lock->snapshot = [this] {
        std::vector<double> values = starts();
        for (const EnvelopePoint* p = list->firstPoint(); p; p = Envelope::nextPoint(p))
            values.push_back(p->value);
        return values;
    };
    auto added = adopt(new EnvelopePoint(2.5, 9.0));
    TimeEventData record;
    record.size = sizeof record;
    record.start = 0.5;
    const MediaTime origin(nullptr, TimeFormats::kSeconds, 1.0);
    const struct {
        const char* name;
        // Called just before the case runs. The last resize depends on this: it asks points[1] for
        // its current start, which earlier cases have moved and converted, and so really keeps it.
        std::function<TimeEventAction*()> make;
        bool locks;
    } cases[] = {
        {"move", [&] { return new MoveEventAction(list.get(), points[0], 2.5); }, true},
        {"insert", [&] { return new InsertEventAction(list.get(), added.get()); }, true},
        {"delete", [&] { return new DeleteEventAction(list.get(), points[2]); }, true},
        {"modify", [&] { return new ModifyEventAction(list.get(), points[3], record); }, true},
        {"resize with a new start", [&] { return new ResizeEventAction(list.get(), points[1], 0.25, 5.0); }, true},
        {"convert", [&] { return new ConvertEventTimesAction(list.get(), origin, TimeFormats::kSeconds, TimeFormats::kMusical); }, true},
        {"vertical", [&] { return new VerticalEventAction(list.get(), points[1], 7000); }, false},
        {"resize of the end", [&] { return new ResizeEventAction(list.get(), points[1], points[1]->getStartTime(), 9.0); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TimeEventAction* action = c.make();
        // Has to come before the first execute, as that run is already expected to take the lock.
        action->setProtection(lock.get());
        EXPECT_EQ(lock.get(), static_cast<IEditLock*>(action->getLock()));
        auto provider = queryInterfacePtr<IEditLockProvider>(static_cast<IObject*>(action));
        EXPECT_EQ(provider.get(), static_cast<IEditLockProvider*>(action));
        // The copy is only examined and not executed, and the test releases it itself.
        auto copy = adopt(static_cast<TimeEventAction*>(action->clone()));
        EXPECT_EQ(lock.get(), static_cast<IEditLock*>(copy->getLock())) << "a copy shares the protection";
        // Runs the same action as execute, undo and redo, because each of them changes the list
        // and needs the lock. The raw pointer is passed on only in the first run; afterwards the
        // journal works with it.
        for (int run = 0; run < 3; run++) {
            lock->steps.clear();
            const bool done = run == 0 ? journal->execute(action) : run == 1 ? journal->undo() : journal->redo();
            ASSERT_TRUE(done);
            if (!c.locks) {
                EXPECT_TRUE(lock->steps.empty());
                continue;
            }
            // Exactly one enter and one leave: the lock is neither taken twice in one run nor left
            // held.
            ASSERT_EQ(lock->steps.size(), 2u);
            EXPECT_EQ(lock->steps[0].what, "enter");
            EXPECT_EQ(lock->steps[1].what, "leave");
            EXPECT_EQ(lock->steps[0].mode, IEditLock::kEditMode);
            EXPECT_EQ(lock->steps[1].mode, IEditLock::kEditMode);
            EXPECT_NE(lock->steps[0].starts, lock->steps[1].starts) << "the change happens inside the lock";
        }
        clock.ticks += 1000;  // no merge with the next case
    }
    // Without a protection the action has no lock to offer and must still run, leaving the
    // recorder untouched.
    TimeEventAction* unprotected = new MoveEventAction(list.get(), points[0], 0.125);
    EXPECT_EQ(nullptr, unprotected->getLock());
    lock->steps.clear();
    ASSERT_TRUE(journal->execute(unprotected));
    EXPECT_TRUE(lock->steps.empty());
    journal = nullptr;  // done with the events before the list goes
}

// Every edit's class record: its name, its parent, and whether the registry makes one by name.
TEST(EventEditRecordsTest, RecordsAreRegisteredByName) {
    const struct {
        const char* name;
        const char* parent;
        bool creatable;
    } rows[] = {
        {"ProtectedAction", "Action", false},
        {"TimeEventAction", "ProtectedAction", false},
        {"ModifyEventAction", "TimeEventAction", true},
        {"MoveEventAction", "TimeEventAction", true},
        {"VerticalEventAction", "TimeEventAction", true},
        {"InsertEventAction", "TimeEventAction", true},
        {"DeleteEventAction", "TimeEventAction", true},
        {"ResizeEventAction", "TimeEventAction", true},
        {"ConvertEventTimesAction", "TimeEventAction", true},
        {"MoveEventDirectAction", "MoveEventAction", false},
        {"ModifyRegionAction", "MultiAction", false},
        {"TimeEventTransaction", "Action", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MetaClass* record = ClassRegistry::instance().findClass(row.name);
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->getName(), row.name);
        // None of these classes has a persistent name, so the plain name is the one to look them
        // up by.
        EXPECT_EQ(record->getPersistentName(), nullptr);
        ASSERT_NE(record->getParent(), nullptr);
        EXPECT_STREQ(record->getParent()->getName(), row.parent);
        EXPECT_TRUE(isSubclassOf(record, &Action::metaClass));
        // Being abstract in the registry is a matter of the record and not of the parent:
        // MoveEventDirectAction cannot be made by name although its parent MoveEventAction can.
        EXPECT_EQ(record->isAbstract(), !row.creatable);
        if (!row.creatable)
            EXPECT_EQ(record->createObject(), nullptr);
    }
    // Compares addresses: the records offered by EventEditRecords must be the very objects the
    // registry finds, not equal copies.
    EXPECT_EQ(&EventEditRecords::moveEventDirectAction, ClassRegistry::instance().findClass("MoveEventDirectAction"));
    EXPECT_EQ(&EventEditRecords::modifyRegionAction, ClassRegistry::instance().findClass("ModifyRegionAction"));
    EXPECT_EQ(&EventEditRecords::timeEventTransaction, ClassRegistry::instance().findClass("TimeEventTransaction"));
}

TEST_F(EventEditTest, ActionsMadeByNameDoNothing) {
    for (const char* name : {"ModifyEventAction", "MoveEventAction", "VerticalEventAction", "InsertEventAction", "DeleteEventAction",
                             "ResizeEventAction", "ConvertEventTimesAction"}) {
        SCOPED_TRACE(name);
        MetaClass* record = ClassRegistry::instance().findClass(name);
        ASSERT_NE(record, nullptr);
        auto object = adopt(record->createObject());
        auto* action = dynamic_cast<Action*>(object.get());
        ASSERT_NE(action, nullptr);
        // Having neither list nor event, the action must refuse all three calls instead of using a
        // null pointer.
        EXPECT_FALSE(action->doExecute());
        EXPECT_FALSE(action->doUndo());
        EXPECT_FALSE(action->doRedo());
        // Merged with itself, the action has the same missing event on both sides. That must not
        // count as two edits of one event.
        EXPECT_FALSE(action->merge(action));
    }
    EXPECT_EQ(order(), (std::vector<double>{0, 1, 2, 3}));
}

}  // namespace
