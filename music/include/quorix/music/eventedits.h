// Undoable edits of the events of a time event list, executed through an action journal:
// replacing an event's whole data record, moving it in time, changing its vertical value,
// inserting, deleting and resizing it, and converting the times of a whole list between time
// formats. Each keeps two states and
// swaps them, so that execute, undo and redo run the same swap (insert and delete run each
// other's operation). Every run widens the list's pending changed range; a resize also has the
// list report it. Quick moves and resizes of one event merge into one undo step.
//
// The classes are made by name empty (no list, no event): a run without both answers false
// and changes nothing. An action given a protection object holds the lock it hands out while it
// changes the list (not for a change of the vertical value, which leaves the list as it is).
#pragma once

#include "quorix/actions/action.h"
#include "quorix/music/mediatime.h"
#include "quorix/music/timeevent.h"

#include <vector>

namespace Quorix {

// A lock of the data that edits change, entered before a change and left after it.
struct IEditLock : IUnknown {
    QUORIX_DECLARE_IID(0x3C0E7A51, 0x64D2, 0x4B8F, 0x9A, 0x17, 0x52, 0xE8, 0x0B, 0x4D, 0x91, 0x6C)

    // The mode in which edits of events hold the lock.
    static constexpr int32 kEditMode = 2;

    virtual void enter(int32 mode) = 0;
    virtual void leave(int32 mode) = 0;

protected:
    ~IEditLock() = default;
};

// What hands out the lock of some data: a protection object, and a protected action itself.
struct IEditLockProvider : IUnknown {
    QUORIX_DECLARE_IID(0x8B21F4C6, 0x1E3A, 0x4C57, 0xB6, 0x02, 0x7D, 0x95, 0xC3, 0x28, 0xE0, 0x4A)

    // The lock (borrowed; it lives as long as its provider); null: none.
    virtual IEditLock* getLock() = 0;

protected:
    ~IEditLockProvider() = default;
};

// An action that may be given a protection object; its edits hold the protection's lock.
class ProtectedAction : public Action, public IEditLockProvider {
public:
    DECLARE_CLASS_ABSTRACT(ProtectedAction, Action)

    ProtectedAction() = default;
    explicit ProtectedAction(const String& description) : Action(description) {}
    // A copy shares the protection object.
    ProtectedAction(const ProtectedAction& other) : Action(other), protection(other.protection) {}

    // IUnknown: IEditLockProvider, then the interfaces of Action.
    QUORIX_UNKNOWN_FORWARD(Action)

    // The protection object (shared); null: none, and no lock.
    void setProtection(IEditLockProvider* object) { protection = share(object); }
    IEditLockProvider* getProtection() const { return protection.get(); }

    // The lock the protection object hands out; null without one.
    IEditLock* getLock() override { return protection ? protection->getLock() : nullptr; }

protected:
    // Holds the action's lock (when there is one) in the edit mode for its lifetime.
    class LockGuard {
    public:
        explicit LockGuard(ProtectedAction& action) : lock(action.getLock()) {
            if (lock)
                lock->enter(IEditLock::kEditMode);
        }
        ~LockGuard() {
            if (lock)
                lock->leave(IEditLock::kEditMode);
        }
        LockGuard(const LockGuard&) = delete;
        LockGuard& operator=(const LockGuard&) = delete;

    private:
        IEditLock* lock;
    };

private:
    AutoPtr<IEditLockProvider> protection;
};

class TimeEventAction : public ProtectedAction {
public:
    DECLARE_CLASS_ABSTRACT(TimeEventAction, ProtectedAction)

    TimeEventAction() = default;
    TimeEventAction(TimeEventList* list, TimeEvent* event, const String& description = String());
    TimeEventAction(const TimeEventAction& other) : ProtectedAction(other), list(other.list), event(other.event) {}

    TimeEventList* getList() const { return list.get(); }
    TimeEvent* getEvent() const { return event.get(); }

protected:
    AutoPtr<TimeEventList> list;
    AutoPtr<TimeEvent> event;

    bool ready() const { return list && event; }
    // Widens the list's changed range by the event's extent.
    void widenByEvent() const;
    // After the event's start went from oldStart to its start now: earlier, it goes before the
    // events at its new start; later, after them.
    void reposition(double oldStart) const;
};

// Replaces the event's whole data record (its getData / setData) and swaps back on undo. The
// record before the edit is read from the event when the action is made; the new record is
// copied over it as far as both it and the event's record reach (its size field tells how many
// bytes it holds); the fields beyond a shorter new record keep the event's values.
class ModifyEventAction : public TimeEventAction {
public:
    DECLARE_CLASS(ModifyEventAction, TimeEventAction)

    ModifyEventAction() = default;
    ModifyEventAction(TimeEventList* list, TimeEvent* event, const TimeEventData& newRecord, const String& description = String());
    ModifyEventAction(const ModifyEventAction& other) = default;

    // False when both records are the same. A record with another start puts the event in its
    // place in the list again (after the events at its new start).
    bool doExecute() override;

private:
    // 8-byte words, so that the record's numbers are aligned.
    struct Record {
        std::vector<uint64> words;
        uint32 size = 0;
        TimeEventData* data() { return reinterpret_cast<TimeEventData*>(words.data()); }
        void resize(uint32 bytes);
    };
    Record before;
    Record after;
    int32 current = 0;  // 0: the after-record comes next, 1: the before-record
};

class MoveEventAction : public TimeEventAction {
public:
    DECLARE_CLASS(MoveEventAction, TimeEventAction)

    MoveEventAction() = default;
    MoveEventAction(TimeEventList* list, TimeEvent* event, double newStart, const String& description = String())
        : TimeEventAction(list, event, description), otherStart(newStart) {}
    MoveEventAction(const MoveEventAction& other) = default;

    bool doExecute() override;
    // A later move of the same event joins this one: that move runs, this one keeps the start
    // from before the first.
    bool merge(Action* newer) override;
    bool canMerge() const override { return true; }

private:
    double otherStart = 0.0;
};

class VerticalEventAction : public TimeEventAction {
public:
    DECLARE_CLASS(VerticalEventAction, TimeEventAction)

    VerticalEventAction() = default;
    VerticalEventAction(TimeEventList* list, TimeEvent* event, int32 newVertical, const String& description = String());
    VerticalEventAction(const VerticalEventAction& other) = default;

    bool doExecute() override;
    bool merge(Action*) override { return false; }
    bool canMerge() const override { return false; }

private:
    int32 nextVertical = 0;
    int32 otherVertical = 0;
};

class InsertEventAction : public TimeEventAction {
public:
    DECLARE_CLASS(InsertEventAction, TimeEventAction)
    using TimeEventAction::TimeEventAction;
    InsertEventAction() = default;
    InsertEventAction(const InsertEventAction& other) = default;

    bool doExecute() override;
    bool doUndo() override;
    bool canMerge() const override { return false; }
};

class DeleteEventAction : public TimeEventAction {
public:
    DECLARE_CLASS(DeleteEventAction, TimeEventAction)
    using TimeEventAction::TimeEventAction;
    DeleteEventAction() = default;
    DeleteEventAction(const DeleteEventAction& other) = default;

    bool doExecute() override;
    bool doUndo() override;
    bool canMerge() const override { return false; }
};

class ResizeEventAction : public TimeEventAction {
public:
    DECLARE_CLASS(ResizeEventAction, TimeEventAction)

    ResizeEventAction() = default;
    // The event goes to [start, end); undone it returns to its extent now.
    ResizeEventAction(TimeEventList* list, TimeEvent* event, double start, double end, const String& description = String());
    ResizeEventAction(const ResizeEventAction& other) = default;

    bool doExecute() override;
    bool merge(Action* newer) override;
    bool canMerge() const override { return true; }

    double getUneditedStart() const { return pairs[1].start; }
    double getEditedStart() const { return pairs[0].start; }

private:
    struct Extent {
        double start = 0.0;
        double end = 0.0;
        bool operator==(const Extent&) const = default;
    };
    Extent pairs[2];
    int32 nextPair = 0;
};

class ConvertEventTimesAction : public TimeEventAction {
public:
    DECLARE_CLASS(ConvertEventTimesAction, TimeEventAction)

    ConvertEventTimesAction() = default;
    // Times relative to origin, from one format into the other; the event is not needed.
    ConvertEventTimesAction(TimeEventList* list, const MediaTime& origin, TimeFormat from, TimeFormat to,
                            const String& description = String());
    ConvertEventTimesAction(const ConvertEventTimesAction& other) = default;

    bool doExecute() override;
    bool canMerge() const override { return false; }

    // The events' times, relative to origin, from one format into the other; their order stays.
    static void convertTimes(TimeEventList& list, const MediaTime& origin, TimeFormat from, TimeFormat to);

private:
    MediaTime origin;
    TimeFormat fromFormat = TimeFormats::kSeconds;
    TimeFormat toFormat = TimeFormats::kSeconds;
};

// Records of further edits that documents and scripts may name: "MoveEventDirectAction" (under
// MoveEventAction), "ModifyRegionAction" (under MultiAction) and "TimeEventTransaction" (under
// Action). They are registered by name but make no object and have no behaviour here.
namespace EventEditRecords {
extern MetaClass moveEventDirectAction;
extern MetaClass modifyRegionAction;
extern MetaClass timeEventTransaction;
}  // namespace EventEditRecords

// The list's changed range and its report, and the event's vertical value, as the edits use them.
namespace EventEditHooks {
void widenChangedRange(TimeEventList& list, double from, double to);
void signalChanged(TimeEventList& list);
int32 getVertical(const TimeEvent& event);
void setVertical(TimeEvent& event, int32 value);
}  // namespace EventEditHooks

}  // namespace Quorix
