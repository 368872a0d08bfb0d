/*
 * Follows messages from subjects to observers through one shared signal handler: signal() delivers
 * at once, while deferred and posted messages wait until flush() finds them due. Recorder and
 * Target write what reaches them into a log, and the handler's counts show which registrations and
 * pending messages remain. The fixture replaces the clock by a fixed time that the tests advance
 * by hand, so due times are exact. The pointers, slots and sinks under test register themselves as
 * observers and have to let go when their subject dies. Because the handler outlives each test, a
 * test must leave no observer or pending message behind.
 */
#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"
#include "quorix/object/signals.h"
#include "quorix/quorixtext.h"
#include "quorix/system/system.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Quorix;

namespace {

using Log = std::vector<std::string>;

// Gives an empty text when the first argument is not a string. Recorder calls this for messages
// sent without arguments too, so getArg(0) has to answer something that is no string for those.
std::string argumentText(const IMessage& message) {
    const Variant& arg = message.getArg(0);
    if (arg.isString()) {
        MutableCString text(arg.asString(), Encoding::kASCII);
        return text.text();
    }
    return std::string();
}

// Writes "name:id" (and ":argument" for a string argument) of every message it is told.
class Recorder : public Object {
public:
    Recorder(Log& log, const char* name) : log(log), name(name) {}
    void notify(ISubject* subject, const IMessage& message) override {
        // A propertyChanged message with the argument "gainLevel" told to the recorder "observer"
        // becomes "observer:propertyChanged:gainLevel"; without a string argument the entry ends
        // after the id.
        std::string entry = name + ":" + message.getID().text();
        std::string arg = argumentText(message);
        if (!arg.empty())
            entry += ":" + arg;
        log.push_back(entry);
        // Kept only to be compared. The pointer is not retained, and it is null for posted
        // messages.
        subjects.push_back(subject);
    }
    Log& log;
    std::string name;
    std::vector<ISubject*> subjects;
};

// Sends "destroyed" to its observers while it is destroyed.
class Watched : public Object {
public:
    // Sent from this destructor because the Object base is still whole here: observers can answer
    // the message by unregistering from the subject.
    ~Watched() override { signal(Message(Signals::kDestroyed)); }
};

// An object that does not answer ISubject.
class Mute : public Object {
public:
    // A refusal also clears the out pointer, so a caller that looks only at the pointer sees null.
    // Other interfaces are still answered by Object.
    tresult queryInterface(const UID& iid, void** object) override {
        if (iid == ISubject::iid || iid == IUnknown::iid) {
            *object = nullptr;
            return kNoInterface;
        }
        return Object::queryInterface(iid, object);
    }
};

// A message that reports when it goes.
class TrackedMessage : public Message {
public:
    TrackedMessage(const char* id, Log& released) : Message(CString(id)), released(released) {}
    // The id belongs to the Message base, which is destroyed after this body, so it can still be
    // read here.
    ~TrackedMessage() override { released.push_back(getID().text()); }
    Log& released;
};

// The target of member slots.
class Target {
public:
    explicit Target(Log& log) : log(log) {}
    void onAll(const IMessage& message) { log.push_back(std::string("all:") + message.getID().text()); }
    void onFiltered(const IMessage& message) {
        log.push_back(std::string("filtered:") + message.getID().text());
    }
    Log& log;
};

class SignalsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler is shared by all tests. The assertion stops a test from starting with
        // messages that an earlier one left pending, which would spoil its counts and its log.
        handler = GetSignalHandler();
        handler->setTime(1000);
        ASSERT_EQ(handler->countPending(), 0);
    }
    // Gives the handler its real clock back, or later users would stay at the time the test
    // stopped at.
    void TearDown() override { handler->useSystemClock(); }

    // Counts registrations at the handler and not in the object, so it shows whether an observer
    // really unregistered.
    int32 observersOf(Object& object) { return handler->countObservers(object.asSubject()); }

    // The subject of a named signal (the atom table keeps it; the reference is given back).
    ISubject* namedSubject(const char* name) {
        IAtom* atom = GetAtomTable()->lookup(name);
        ISubject* subject = queryInterfaceOf<ISubject>(atom);
        subject->release();
        atom->release();
        // The caller gets a borrowed pointer and must not release it. It stays usable after both
        // references are given back because the atom table still holds the atom.
        return subject;
    }

    ISignalHandler* handler = nullptr;
};

//------------------------------------------------------------------------------------------
// Delivery through the signal handler
//------------------------------------------------------------------------------------------

TEST_F(SignalsTest, ObserverRemovedInsideANotificationIsNotCalledAfterwards) {
    Log log;
    Object subject;
    Recorder victim(log, "victim");

    class Remover : public Object {
    public:
        Remover(Object& subject, IObserver* victim) : subject(subject), victim(victim) {}
        void notify(ISubject*, const IMessage&) override {
            calls++;
            subject.removeObserver(victim);
        }
        Object& subject;
        IObserver* victim;
        int calls = 0;
    } remover(subject, victim.asObserver());

    // The order matters: observers are told in the order they were added, so the remover runs
    // while the victim's turn is still to come. Added the other way round, the victim would log
    // "first" before it was removed.
    subject.addObserver(remover.asObserver());
    subject.addObserver(victim.asObserver());
    subject.signal(Message(CString("first")));
    // On this second message the remover asks to remove an observer that is already gone, which
    // has to pass without effect.
    subject.signal(Message(CString("second")));
    EXPECT_EQ(remover.calls, 2);
    EXPECT_TRUE(log.empty()) << "the victim was removed before its turn came";
    subject.removeObserver(remover.asObserver());
    EXPECT_EQ(observersOf(subject), 0);
}

TEST_F(SignalsTest, ObserverDestroyedInsideANotificationIsNotCalled) {
    Log log;
    Object subject;
    Target target(log);
    SignalSlotList slots;

    // The first slot's handler destroys a subject pointer and the other slots of the list
    // that observe the subject, all registered after it.
    auto* pointer = new SubjectPointer;
    class Destroyer {
    public:
        // Takes the pointer variable by reference, so that setting it to null after the delete is
        // seen by the test as well.
        Destroyer(SignalSlotList& slots, Object& subject, SubjectPointer*& pointer)
            : slots(slots), subject(subject), pointer(pointer) {}
        void onMessage(const IMessage&) {
            calls++;
            delete pointer;
            pointer = nullptr;
            // This destroys the slot whose handler is running, so the delivery must not use the
            // slot once the handler returns. The Destroyer itself is a local of the test and
            // survives.
            slots.disconnect(subject.asSubject());  // this slot included
        }
        SignalSlotList& slots;
        Object& subject;
        SubjectPointer*& pointer;
        int calls = 0;
    } destroyer(slots, subject, pointer);

    // Registered first, so it runs before the pointer and the second slot. Those are the two other
    // observers in the count of 3, and both are gone when their turn would come.
    slots.connect(subject.asSubject(), &destroyer, &Destroyer::onMessage);
    pointer->assign(&subject);
    slots.connect(subject.asSubject(), &target, &Target::onAll);
    ASSERT_EQ(observersOf(subject), 3);

    subject.signal(Message(CString("go")));
    EXPECT_EQ(destroyer.calls, 1);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(slots.isEmpty());
    EXPECT_EQ(observersOf(subject), 0);
    // Signalling a subject whose observers all went during the previous delivery must find nobody,
    // so the call count stays at 1.
    subject.signal(Message(CString("again")));
    EXPECT_EQ(destroyer.calls, 1);
}

TEST_F(SignalsTest, DeferredAndPostedMessagesArriveInOrderAtTheirTimeOnThePump) {
    Log log;
    Object subject;
    Recorder observer(log, "observer");
    Recorder addressee(log, "addressee");
    subject.addObserver(observer.asObserver());

    // From here on seven messages are handed over at time 1000, mixed on purpose: two go to
    // different receivers with delay 0, others wait 20 or 50. Messages due at the same time must
    // keep the order in which they were handed over.
    subject.deferSignal(adopt(new Message(CString("deferred1"))));
    postMessage(addressee.asObserver(), adopt(new Message(CString("posted+50"))), 50);
    postMessage(addressee.asObserver(), adopt(new Message(CString("posted+0"))), 0);
    subject.deferChanged();
    postMessage(addressee.asObserver(), adopt(new Message(CString("posted+20"))), 20);
    {
        // The argument's string is the sender's temporary; the message keeps it.
        String property = String::fromASCII("gain");
        property.appendASCII("Level");
        subject.deferSignal(adopt(new Message(Signals::kPropertyChanged, Variant(property))));
    }
    subject.deferChanged();  // a notice still pending makes this one redundant

    EXPECT_TRUE(log.empty()) << "nothing arrives before the pump runs";
    // Six and not seven, because the second deferChanged is merged into the first, which keeps its
    // earlier place in the queue.
    EXPECT_EQ(handler->countPending(), 6);
    int64 due = 0;
    ASSERT_TRUE(handler->getNextDueTime(due));
    // The earliest due time is the present one, as messages with no delay are due at the time they
    // are handed over.
    EXPECT_EQ(due, 1000);

    // One flush delivers all that is due by 1000: the three deferred messages and "posted+0". The
    // two with a delay stay in the queue.
    EXPECT_EQ(handler->flush(), 4);
    EXPECT_EQ(log, (Log{"observer:deferred1", "addressee:posted+0", "observer:changed",
                        "observer:propertyChanged:gainLevel"}));
    EXPECT_EQ(observer.subjects, (std::vector<ISubject*>(3, subject.asSubject())));
    EXPECT_EQ(addressee.subjects, (std::vector<ISubject*>{nullptr}))
        << "posted messages come without a subject";

    log.clear();
    // The clock stands at 1019 and "posted+20" is due at 1020, so nothing may arrive yet.
    handler->advanceTime(19);
    EXPECT_EQ(handler->flush(), 0);
    EXPECT_TRUE(log.empty());
    // At exactly 1020 the message is due: the limit is included.
    handler->advanceTime(1);
    EXPECT_EQ(handler->flush(), 1);
    EXPECT_EQ(log, (Log{"addressee:posted+20"}));
    ASSERT_TRUE(handler->getNextDueTime(due));
    EXPECT_EQ(due, 1050);
    // Now at 1120, well past 1050. A message whose time was missed is still delivered, by the next
    // flush.
    handler->advanceTime(100);
    EXPECT_EQ(handler->flush(), 1);
    EXPECT_EQ(log, (Log{"addressee:posted+20", "addressee:posted+50"}));
    EXPECT_EQ(handler->countPending(), 0);
    // With an empty queue there is no next time to report, and the call says so by returning
    // false.
    EXPECT_FALSE(handler->getNextDueTime(due));
    subject.removeObserver(observer.asObserver());
}

// The references a message was given and gave back, kept beyond its life.
struct MessageReferences {
    // Counts only the references added later. The creator's own comes with construction and
    // without a retain call, so a message retained twice is balanced after three releases.
    int retains = 0;
    int releases = 0;
    bool destroyed = false;
    // Every reference taken was given back, the first (the creator's) included.
    bool balanced() const { return destroyed && releases == retains + 1; }
};

// Reports to a struct outside itself, because the test asks after the message is gone. That struct
// must therefore outlive the message.
class CountedMessage : public Message {
public:
    CountedMessage(const char* id, MessageReferences& counts) : Message(CString(id)), counts(counts) {}
    ~CountedMessage() override { counts.destroyed = true; }
    uint32 retain() override {
        counts.retains++;
        return Message::retain();
    }
    uint32 release() override {
        // Counted before the base call, which may destroy this object; afterwards the member could
        // no longer be used.
        counts.releases++;
        return Message::release();
    }

private:
    MessageReferences& counts;
};

// Deferring and posting take the caller's reference: the handler holds the only one until the
// message is delivered or dropped, and then gives it back.
TEST_F(SignalsTest, DeferredAndPostedMessagesTakeTheCallersReference) {
    Log log;
    Recorder observer(log, "observer");
    struct Case {
        const char* sink;
        // One signature for both ways of handing over, so the loop can run the same checks on
        // each; the lambdas ignore the receiver they do not need.
        std::function<void(Object& subject, IObserver* observer, AutoPtr<IMessage>&& message)> hand;
    } const cases[] = {
        {"deferSignal",
         [](Object& subject, IObserver*, AutoPtr<IMessage>&& message) {
             subject.deferSignal(std::move(message));
         }},
        {"postMessage",
         [](Object&, IObserver* observer, AutoPtr<IMessage>&& message) {
             postMessage(observer, std::move(message), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sink);
        log.clear();
        MessageReferences delivered, dropped;
        {
            Object subject;
            subject.addObserver(observer.asObserver());
            auto message = adopt(new CountedMessage("delivered", delivered));
            // The plain pointer is taken before the move empties the AutoPtr. It is valid only
            // until the flush, which destroys the message.
            CountedMessage* pending = message.get();
            c.hand(subject, observer.asObserver(), std::move(message));
            EXPECT_EQ(message, nullptr) << "the caller keeps no reference";
            EXPECT_EQ(pending->getRetainCount(), 1u) << "the handler holds the one";
            EXPECT_EQ(handler->flush(), 1);
            // Both ways give the same entry, since the observer is registered with the subject and
            // is also the addressee of the posted message.
            EXPECT_EQ(log, (Log{"observer:delivered"}));
            EXPECT_TRUE(delivered.balanced());

            // Dropped with the subject and the observer of its own that it is posted to.
            auto going = adopt(new Object);
            going->addObserver(observer.asObserver());
            c.hand(*going, going->asObserver(), adopt(new CountedMessage("dropped", dropped)));
            EXPECT_FALSE(dropped.destroyed);
            // Releases the only reference to the object. Its end drops the message waiting for it,
            // although no flush ran, and the message gives its reference back.
            going.reset();
            EXPECT_TRUE(dropped.balanced());
            subject.removeObserver(observer.asObserver());
        }
        EXPECT_EQ(handler->countPending(), 0);
    }
    // Refused outright: nobody to deliver to.
    MessageReferences refused;
    // Without an observer the message is not queued, yet its reference was handed over, so it has
    // to be released within the call.
    postMessage(nullptr, adopt(new CountedMessage("refused", refused)), 0);
    EXPECT_TRUE(refused.balanced());
    EXPECT_EQ(handler->countPending(), 0);
}

TEST_F(SignalsTest, CancelDropsWhatIsPendingAndReleasesItsMessages) {
    Log log, released;
    Object first, second;
    Recorder observer(log, "observer");
    Recorder x(log, "x"), y(log, "y");
    first.addObserver(observer.asObserver());
    second.addObserver(observer.asObserver());

    // Pending work for two subjects and two addressees is interleaved, so that a cancel has to
    // pick its own messages out of the middle of the queue.
    first.deferSignal(adopt(new TrackedMessage("first1", released)));
    second.deferSignal(adopt(new TrackedMessage("second1", released)));
    first.deferChanged();
    postMessage(x.asObserver(), adopt(new TrackedMessage("x-now", released)), 0);
    postMessage(y.asObserver(), adopt(new TrackedMessage("y-later", released)), 10);
    postMessage(x.asObserver(), adopt(new TrackedMessage("x-later", released)), 10);
    first.deferSignal(adopt(new TrackedMessage("first2", released)));
    ASSERT_EQ(handler->countPending(), 7);

    // Drops three of the seven messages. The deferred change notice is one of them but does not
    // appear in the log, as it is not a TrackedMessage.
    handler->cancelSignals(first.asSubject());
    EXPECT_EQ(released, (Log{"first1", "first2"})) << "dropped messages are released at once";
    // Takes both messages to x, the one due now and the later one. Of the four that were left, two
    // remain: "second1" and "y-later".
    handler->cancelMessages(x.asObserver());
    EXPECT_EQ(released, (Log{"first1", "first2", "x-now", "x-later"}));
    EXPECT_EQ(handler->countPending(), 2);

    // Makes "y-later" due at 1010, so a single flush delivers both survivors, the earlier due time
    // first.
    handler->advanceTime(10);
    EXPECT_EQ(handler->flush(), 2);
    EXPECT_EQ(log, (Log{"observer:second1", "y:y-later"}));
    EXPECT_EQ(released.size(), 6u) << "delivered messages are released after delivery";
    first.removeObserver(observer.asObserver());
    second.removeObserver(observer.asObserver());
}

//------------------------------------------------------------------------------------------
// SubjectPointer and SignalSlot on a destroyed subject
//------------------------------------------------------------------------------------------

TEST_F(SignalsTest, DestroyedSubjectSendsDestroyedAndIsForgotten) {
    Log log;
    auto* watched = new Watched;
    ISubject* subject = watched->asSubject();
    SubjectPointer pointer(watched);
    SubjectPointer copy(pointer);
    Target target(log);
    SignalSlotList slots;
    SignalSlot* all = slots.connect(subject, &target, &Target::onAll);
    SignalSlot* filtered = slots.connect(subject, &target, &Target::onFiltered, CString("AutoSaveSettings"));
    // Both pointers and both slots observe on their own: a copied SubjectPointer registers itself
    // and does not share the registration of its source.
    ASSERT_EQ(handler->countObservers(subject), 4);
    EXPECT_EQ(copy.get(), watched);

    watched->signal(Message(CString("AutoSaveSettings")));
    // "AutoSave" is only the beginning of the filter's id, so this shows that a filter compares
    // the whole id.
    watched->signal(Message(CString("AutoSave")));
    EXPECT_EQ(log, (Log{"all:AutoSaveSettings", "filtered:AutoSaveSettings", "all:AutoSave"}));
    log.clear();

    // This is the last reference, since none of the four observers holds one. The destructor runs
    // here and sends "destroyed".
    watched->release();
    EXPECT_EQ(pointer.get(), nullptr);
    EXPECT_EQ(pointer.getSubject(), nullptr);
    EXPECT_FALSE(copy);
    for (SignalSlot* slot : {all, filtered}) {
        EXPECT_EQ(slot->getSubject(), nullptr);
        EXPECT_FALSE(slot->isRegistered());
    }
    EXPECT_EQ(log, (Log{"all:destroyed"})) << "the filtered slot forgets its subject without handling it";
    // The pointer dangles from here on and serves only as a key to look up; it must not be
    // followed.
    EXPECT_EQ(handler->countObservers(subject), 0) << "nobody observes the dead subject any more";

    // None of them touches the dead object again.
    slots.disconnect(subject);
    // Both slots stay in the list after their subject died. They only have no subject, so
    // disconnecting by the old address finds none of them.
    EXPECT_EQ(slots.count(), 2) << "forgotten subjects no longer match";
    // Clearing a pointer that has already forgotten its subject must not try to unregister from it
    // again.
    pointer.assign(nullptr);
}

TEST_F(SignalsTest, SubjectPointerFollowsAssignments) {
    Object first, second;
    Mute mute;
    SubjectPointer pointer(&first);
    EXPECT_EQ(pointer.get(), &first);
    EXPECT_EQ(pointer.getSubject(), first.asSubject());
    EXPECT_EQ(first.getRetainCount(), 1u) << "not counted";

    struct Step {
        const char* name;
        Object* assigned;
        Object* expected;
        int32 firstObservers;
        int32 secondObservers;
    };
    // The steps build on each other: each starts with what the one before it assigned. The two
    // counts show that the old subject is left when a new one is taken, and that assigning the
    // same object again does not register twice. An object without ISubject cannot be observed, so
    // it leaves the pointer null.
    const Step steps[] = {
        {"same object again", &first, &first, 1, 0},
        {"another object", &second, &second, 0, 1},
        {"an object without ISubject", &mute, nullptr, 0, 0},
        {"back to the first", &first, &first, 1, 0},
        {"null", nullptr, nullptr, 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        pointer.assign(s.assigned);
        EXPECT_EQ(pointer.get(), s.expected);
        EXPECT_EQ(observersOf(first), s.firstObservers);
        EXPECT_EQ(observersOf(second), s.secondObservers);
    }

    pointer = &second;
    {
        SubjectPointer copy(pointer);
        SubjectPointer assigned;
        assigned = copy;
        EXPECT_EQ(copy.get(), &second);
        EXPECT_EQ(assigned.get(), &second);
        // The original, the copy and the assigned pointer are each registered, which makes 3. When
        // the block ends, the last two unregister and 1 remains.
        EXPECT_EQ(observersOf(second), 3);
        // Messages other than "destroyed", and "destroyed" from another subject, change nothing.
        copy.notify(second.asSubject(), Message(CString("changed")));
        // Called directly, as the pointer is not registered with first. It has to compare the
        // sender with its own subject before it forgets anything.
        copy.notify(first.asSubject(), Message(Signals::kDestroyed));
        EXPECT_EQ(copy.get(), &second);
    }
    EXPECT_EQ(observersOf(second), 1);
    pointer.assign(nullptr);
    EXPECT_EQ(observersOf(second), 0);
}

//------------------------------------------------------------------------------------------
// SignalSlotList
//------------------------------------------------------------------------------------------

TEST_F(SignalsTest, SlotListDisconnectsBySubject) {
    Log log;
    Object s, t;
    Target target(log);
    {
        SignalSlotList slots;
        // Without a subject no slot is created, so the result has to be checked before it is used.
        EXPECT_EQ(slots.connect(nullptr, &target, &Target::onAll), nullptr);
        EXPECT_TRUE(slots.isEmpty());
        for (int i = 0; i < 3; i++)
            slots.connect(s.asSubject(), &target, &Target::onAll);
        SignalSlot* onT = slots.connect(t.asSubject(), &target, &Target::onFiltered, CString("x"));
        ASSERT_EQ(slots.count(), 4);
        EXPECT_EQ(observersOf(s), 3);

        // A null subject matches no slot. It is not a way to disconnect all of them.
        slots.disconnect(nullptr);
        EXPECT_EQ(slots.count(), 4);
        slots.disconnect(s.asSubject());
        EXPECT_EQ(slots.count(), 1);
        // The remaining slot is the same object as before, so a pointer returned by connect stays
        // valid while other slots are removed.
        EXPECT_EQ(slots.getFirst(), onT);
        EXPECT_EQ(observersOf(s), 0);
        EXPECT_EQ(observersOf(t), 1);

        // Three messages but one entry: s has no observer left, "x" on t passes the filter and "y"
        // does not.
        s.signal(Message(CString("x")));
        t.signal(Message(CString("x")));
        t.signal(Message(CString("y")));
        EXPECT_EQ(log, (Log{"filtered:x"}));

        // Called without the handler in between. The result tells whether the filter let the
        // message through to the target.
        EXPECT_TRUE(onT->dispatch(t.asSubject(), Message(CString("x"))));
        EXPECT_FALSE(onT->dispatch(t.asSubject(), Message(CString("y")))) << "kept out by the filter";

        SignalSlot* again = slots.connect(s.asSubject(), &target, &Target::onAll);
        // Removing a single slot has to unregister it as well; the returned pointer is not to be
        // used afterwards.
        slots.remove(again);
        EXPECT_EQ(slots.count(), 1);
        EXPECT_EQ(observersOf(s), 0);
        // Leaves one slot on each subject, so the destructor at the end of this block has
        // registrations to undo.
        slots.connect(s.asSubject(), &target, &Target::onAll);
    }
    EXPECT_EQ(observersOf(s), 0) << "the list's destructor destroys its slots";
    EXPECT_EQ(observersOf(t), 0);
}

TEST_F(SignalsTest, ObserverPartsAreNotCounted) {
    Log log;
    Object owner;
    Target target(log);
    SignalSlotList slots;
    SignalSlot* slot = slots.connect(owner.asSubject(), &target, &Target::onAll);
    SubjectPointer pointer(&owner);
    ActivationSignalSink sink(CString("Quorix.Test.Parts"), nullptr, &owner);

    void* out = nullptr;
    EXPECT_EQ(slot->queryInterface(IObserver::iid, &out), kResultOk);
    // Both interfaces lead to the same address, so the slot has one identity whichever of the two
    // it is asked for.
    EXPECT_EQ(out, static_cast<IObserver*>(slot));
    EXPECT_EQ(slot->queryInterface(IUnknown::iid, &out), kResultOk);
    EXPECT_EQ(out, static_cast<IObserver*>(slot));
    EXPECT_EQ(slot->queryInterface(ISubject::iid, &out), kNoInterface);
    // The variable held the slot's address from the query before, so null here shows that a
    // refusal clears it.
    EXPECT_EQ(out, nullptr);

    IObserver* parts[] = {slot, &pointer, &sink};
    for (IObserver* part : parts) {
        // Both calls answer a constant 1. A release can never destroy such a part: its lifetime
        // belongs to the list or to the scope that holds it.
        EXPECT_EQ(part->retain(), 1u);
        EXPECT_EQ(part->release(), 1u);
    }
    for (IObserver* part : {static_cast<IObserver*>(&pointer), static_cast<IObserver*>(&sink)}) {
        // Filled with a value other than null first, so that the check below proves the refused
        // query wrote to it.
        out = part;
        EXPECT_EQ(part->queryInterface(IObserver::iid, &out), kNoInterface);
        EXPECT_EQ(out, nullptr);
    }
    // Each part is taken off the owner by its own means, so the count of 0 is reached while
    // pointer and sink still exist and not through their destructors.
    slots.removeAll();
    pointer.assign(nullptr);
    sink.setOwner(nullptr);
    EXPECT_EQ(observersOf(owner), 0);
}

//------------------------------------------------------------------------------------------
// Named signals
//------------------------------------------------------------------------------------------

TEST_F(SignalsTest, SinkAndSourceMeetThroughTheNamedSignal) {
    const char* name = "Quorix.Test.Named";
    ISubject* named = namedSubject(name);
    Log log;
    Recorder recorder(log, "sink");
    {
        SignalSink sink{CString(name), recorder.asObserver()};
        // The braces matter: with round brackets this line would declare a function named source
        // that takes a CString.
        SignalSource source{CString(name)};
        EXPECT_FALSE(sink.isEnabled());
        // Disabling a sink that was not enabled must change nothing.
        sink.enable(false);
        EXPECT_EQ(handler->countObservers(named), 0);
        sink.enable(true);
        sink.enable(true);
        EXPECT_TRUE(sink.isEnabled());
        EXPECT_EQ(handler->countObservers(named), 1) << "enabled twice, registered once";

        // retain() returns the new count, so one less is the count before the call; the release
        // that follows restores it. The source already exists here but has not been asked for its
        // subject yet.
        uint32 countBefore = named->retain() - 1;
        named->release();
        // Asked twice on purpose: the first call fetches the subject and keeps a reference, and
        // the second has to reuse it, or the count below would have grown by 2.
        EXPECT_EQ(source.getSubject(), named);
        EXPECT_EQ(source.getSubject(), named);
        EXPECT_EQ(named->retain() - 1, countBefore + 1) << "the source keeps one reference";
        named->release();

        source.signal(Message(CString("AutoSaveSettings")));
        EXPECT_EQ(log, (Log{"sink:AutoSaveSettings"}));
        EXPECT_EQ(recorder.subjects, (std::vector<ISubject*>{named}));

        sink.enable(false);
        EXPECT_EQ(handler->countObservers(named), 0);
        source.signal(Message(CString("AutoSaveSettings")));
        EXPECT_EQ(log.size(), 1u);

        // The free functions reach the same subject.
        addSignalObserver(CString(name), recorder.asObserver());
        source.signal(Message(CString("direct")));
        removeSignalObserver(CString(name), recorder.asObserver());
        // The same message again after the removal, so the single "direct" entry shows that both
        // adding and removing took effect.
        source.signal(Message(CString("direct")));
        EXPECT_EQ(log, (Log{"sink:AutoSaveSettings", "sink:direct"}));

        // Enabled once more, so that the destructor has a registration to undo.
        sink.enable(true);
    }
    EXPECT_EQ(handler->countObservers(named), 0) << "the sink's destructor disables it";
}

TEST_F(SignalsTest, ActivationSinkFollowsItsOwner) {
    const char* name = "Quorix.Test.Activation";
    ISubject* named = namedSubject(name);
    Log log;
    Recorder recorder(log, "sink");
    Object owner, stranger;
    {
        ActivationSignalSink sink(CString(name), recorder.asObserver(), &owner);
        EXPECT_EQ(sink.getOwner(), &owner);
        // The sink observes its owner from construction on, while the named signal gets an
        // observer only after activation.
        EXPECT_EQ(observersOf(owner), 1);

        struct Step {
            const char* name;
            Object* from;
            // Only a reference, so the ids named in the table must outlive it; this is why the id
            // "changed" is a variable declared before the steps.
            const CString& id;
            bool enabled;
        };
        const CString other("changed");
        // The steps build on each other. The sink has to check both sender and id: a stranger can
        // neither enable nor disable it, and an activation repeated by the owner leaves one
        // registration, not two.
        const Step steps[] = {
            {"activate from a stranger", &stranger, Signals::kActivate, false},
            {"another id from the owner", &owner, other, false},
            {"activate from the owner", &owner, Signals::kActivate, true},
            {"activate again", &owner, Signals::kActivate, true},
            {"deactivate from a stranger", &stranger, Signals::kDeactivate, true},
            {"deactivate from the owner", &owner, Signals::kDeactivate, false},
            {"activate once more", &owner, Signals::kActivate, true},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(s.name);
            if (s.from == &owner)
                owner.signal(Message(s.id));
            else
                sink.notify(stranger.asSubject(), Message(s.id));  // as if it observed the stranger
            EXPECT_EQ(sink.getSink().isEnabled(), s.enabled);
            EXPECT_EQ(handler->countObservers(named), s.enabled ? 1 : 0);
        }
    }
    EXPECT_EQ(observersOf(owner), 0) << "the destructor stops observing the owner";
    EXPECT_EQ(handler->countObservers(named), 0) << "and disables the sink";
}

TEST_F(SignalsTest, ActivationSinkForgetsAnOwnerThatGoesFirst) {
    const char* name = "Quorix.Test.ActivationOwnerGone";
    ISubject* named = namedSubject(name);
    Log log;
    Recorder recorder(log, "sink");
    auto* owner = new Watched;
    // Fetched while the owner is alive. After its release the address is only a key for counting
    // observers.
    ISubject* ownerSubject = owner->asSubject();
    {
        ActivationSignalSink sink(CString(name), recorder.asObserver(), owner);
        owner->signal(Message(Signals::kActivate));
        ASSERT_TRUE(sink.getSink().isEnabled());
        // Destroys the owner, whose destructor sends "destroyed". The sink answers by clearing its
        // owner, or its own destructor would later unregister from a dead object.
        owner->release();
        EXPECT_EQ(sink.getOwner(), nullptr);
        EXPECT_EQ(handler->countObservers(ownerSubject), 0);
        // Losing the owner is not a deactivation: the sink stays registered with the named signal
        // until it is destroyed itself, which the count after the block confirms.
        EXPECT_TRUE(sink.getSink().isEnabled()) << "the sink keeps its state";
    }  // must not touch the dead owner
    EXPECT_EQ(handler->countObservers(named), 0);
}

}  // namespace
