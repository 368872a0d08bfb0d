/*
 * Edits of event lists that can be undone and repeated. The modify, move, vertical, resize and
 * convert actions keep the other state and exchange it with the event's on each run, so running
 * one again takes it back; insert and delete have an undo of their own. An action holds references
 * to its list and event, which keeps a removed event alive until it is put back. Changes of start
 * time must be followed by a new placement in the list, and this happens under the action's lock.
 * The changed range is widened from the event's current times, so edits that move an event widen
 * it both before and after.
 */
#include "quorix/music/eventedits.h"

#include "quorix/music/mediatimecontext.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Quorix {

DEFINE_CLASS_ABSTRACT(ProtectedAction, Action)
DEFINE_CLASS_ABSTRACT(TimeEventAction, ProtectedAction)
DEFINE_CLASS(ModifyEventAction, TimeEventAction)
DEFINE_CLASS(MoveEventAction, TimeEventAction)
DEFINE_CLASS(VerticalEventAction, TimeEventAction)
DEFINE_CLASS(InsertEventAction, TimeEventAction)
DEFINE_CLASS(DeleteEventAction, TimeEventAction)
DEFINE_CLASS(ResizeEventAction, TimeEventAction)
DEFINE_CLASS(ConvertEventTimesAction, TimeEventAction)

MetaClass EventEditRecords::moveEventDirectAction(&MoveEventAction::metaClass, "MoveEventDirectAction");
MetaClass EventEditRecords::modifyRegionAction(&MultiAction::metaClass, "ModifyRegionAction");
MetaClass EventEditRecords::timeEventTransaction(&Action::metaClass, "TimeEventTransaction");

//------------------------------------------------------------------------------------------
// Hooks
//------------------------------------------------------------------------------------------

void EventEditHooks::widenChangedRange(TimeEventList& list, double from, double to) {
    list.widenChangedRange(from, to);
}

void EventEditHooks::signalChanged(TimeEventList& list) {
    list.signalChanged();
}

int32 EventEditHooks::getVertical(const TimeEvent& event) {
    return event.getVertical();
}

void EventEditHooks::setVertical(TimeEvent& event, int32 value) {
    event.setVertical(value);
}

//------------------------------------------------------------------------------------------
// ProtectedAction, TimeEventAction
//------------------------------------------------------------------------------------------

tresult ProtectedAction::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IEditLockProvider)
    return Action::queryInterface(iid, object);
}

// The event may be null: ConvertEventTimesAction works on the whole list and passes none.
TimeEventAction::TimeEventAction(TimeEventList* list, TimeEvent* event, const String& description)
    : ProtectedAction(description), list(share(list)), event(share(event)) {}

// The range is at least 1e-8 wide, so an event without length still marks a place: start and end
// at 4 give 4 to 4.00000001. The event must not be null.
void TimeEventAction::widenByEvent() const {
    const double start = event->getStartTime();
    EventEditHooks::widenChangedRange(*list, start, std::max(event->getEndTime(), start + 1e-8));
}

// Expects the event to carry its new start already while still standing at its old place. oldStart
// gives the direction: an event moved later goes behind those at the same start, one moved earlier
// goes before them. With A and B at 1 and C at 2, moving C to 1 gives C, A, B.
void TimeEventAction::reposition(double oldStart) const {
    TimeEvent* moved = event.get();
    // An event outside this list has no place to correct.
    if (moved->getList() != list.get())
        return;
    const double start = moved->getStartTime();
    list->remove(moved);  // the list's reference comes to us
    if (start > oldStart) {
        list->addEvent(moved);  // after the events at its new start
        return;
    }
    // Before the events at its new start: they step out and come back after it, in their order.
    std::vector<TimeEvent*> same;
    for (TimeEvent* e = list->findPreviousBefore(start) ? TimeEventList::nextEvent(list->findPreviousBefore(start))
                                                        : list->getFirstEvent();
         e && !(e->getStartTime() > start); e = TimeEventList::nextEvent(e))
        if (!(e->getStartTime() < start))
            same.push_back(e);
    // Taken out only after the search, because nextEvent follows the links of events that are
    // still in the list.
    for (TimeEvent* e : same)
        list->remove(e);
    list->addEvent(moved);
    for (TimeEvent* e : same)
        list->addEvent(e);
}

//------------------------------------------------------------------------------------------
// Modify
//------------------------------------------------------------------------------------------

void ModifyEventAction::Record::resize(uint32 bytes) {
    // Storage is counted in 8-byte words, rounded up, while size keeps the exact bytes: 20 bytes
    // take 3 words. The record's own size field is set only when a header fits.
    words.assign((bytes + 7) / 8, 0);
    size = bytes;
    if (bytes >= sizeof(TimeEventData))
        data()->size = bytes;
}

ModifyEventAction::ModifyEventAction(TimeEventList* list, TimeEvent* event, const TimeEventData& newRecord,
                                     const String& description)
    : TimeEventAction(list, event, description) {
    if (!event)
        return;
    const uint32 size = event->getDataSize();
    before.resize(size);
    after.resize(size);
    // Two empty records mark an event that gave no data; doExecute refuses them.
    if (size < sizeof(TimeEventData) || !event->getData(before.data())) {
        before.resize(0);
        after.resize(0);
        return;
    }
    after.words = before.words;  // the fields beyond a shorter new record stay as they are
    // Copies as much as both records hold, but at least the header: for an event record of 48
    // bytes and a new one of 32, the last 16 bytes keep the event's values.
    std::memcpy(after.words.data(), &newRecord, std::min(size, std::max<uint32>(newRecord.size, sizeof(TimeEventData))));
    // The copy brought along the size of the new record. The full size is restored, or setData
    // would skip the fields beyond the shorter one.
    after.data()->size = size;
}

// Nothing is done for records that are equal byte by byte, so an edit without effect answers
// false.
bool ModifyEventAction::doExecute() {
    if (!ready() || before.size != after.size || before.size == 0 ||
        std::memcmp(before.words.data(), after.words.data(), before.size) == 0)
        return false;
    widenByEvent();
    bool taken = false;
    {
        LockGuard guard(*this);
        Record& record = current == 0 ? after : before;
        // Switched on each run, so the records are applied in turn: after, before, after.
        current = current == 0 ? 1 : 0;
        const double oldStart = event->getStartTime();
        taken = event->setData(record.data());
        // A new start can break the list's order, so the event leaves and enters again. An event
        // that is not in this list is only changed.
        if (event->getStartTime() != oldStart && event->getList() == list.get()) {
            list->remove(event.get());
            auto held = AutoPtr<TimeEvent>::adopt(event.get());  // the list's reference
            // When the list accepts the event, the reference goes back to it; when it refuses,
            // held gives the reference up, and the action still has its own.
            if (list->addEvent(held.get()))
                static_cast<void>(held.detach());
        }
    }
    widenByEvent();
    return taken;
}

//------------------------------------------------------------------------------------------
// Move
//------------------------------------------------------------------------------------------

bool MoveEventAction::doExecute() {
    if (!ready() || event->getStartTime() == otherStart)
        return false;
    // Covers the old place; the second call covers the new one.
    widenByEvent();
    {
        LockGuard guard(*this);
        // Start and otherStart change places: an event at 2 with otherStart 5 goes to 5 and leaves
        // 2 behind for the next run. The list is out of order until reposition is done, so both
        // happen under one lock.
        const double oldStart = event->getStartTime();
        event->setStartTime(otherStart);
        otherStart = oldStart;
        reposition(oldStart);
    }
    widenByEvent();
    return true;
}

bool MoveEventAction::merge(Action* newer) {
    auto* move = dynamic_cast<MoveEventAction*>(newer);
    if (!move || !ready() || move->event != event)
        return false;
    // The newer move runs here, so it must not have run before, or it would go back. This action
    // keeps its own otherStart: after moves from 2 to 5 and from 5 to 7 it still holds 2, and one
    // undo returns there.
    move->execute();
    return true;
}

//------------------------------------------------------------------------------------------
// Vertical
//------------------------------------------------------------------------------------------

VerticalEventAction::VerticalEventAction(TimeEventList* list, TimeEvent* event, int32 newVertical, const String& description)
    : TimeEventAction(list, event, description),
      nextVertical(newVertical),
      otherVertical(event ? EventEditHooks::getVertical(*event) : 0) {}

// The vertical has no part in the order by start time, so the event keeps its place in the list.
// Swapping the two values prepares the opposite run.
bool VerticalEventAction::doExecute() {
    if (!ready() || nextVertical == otherVertical)
        return false;
    EventEditHooks::setVertical(*event, nextVertical);
    std::swap(nextVertical, otherVertical);
    widenByEvent();
    return true;
}

//------------------------------------------------------------------------------------------
// Insert, delete
//------------------------------------------------------------------------------------------

namespace {

bool insertInto(TimeEventList& list, TimeEvent& event) {
    // An event can be in one list at a time.
    if (event.getList())
        return false;
    // A reference made for the list. If the list refuses the event, forList releases it on return.
    AutoPtr<TimeEvent> forList = share(&event);
    if (!list.addEvent(forList.get()))
        return false;
    static_cast<void>(forList.detach());  // the list holds this reference now
    return true;
}

// The caller needs a reference of its own, because the one released here may otherwise be the
// last.
bool removeFrom(TimeEventList& list, TimeEvent& event) {
    if (event.getList() != &list || !list.remove(&event))
        return false;
    event.release();  // the list's reference
    return true;
}

}  // namespace

bool InsertEventAction::doExecute() {
    if (!ready())
        return false;
    // The guard lives as long as the if statement, so the lock is released before the range is
    // widened.
    if (LockGuard guard(*this); !insertInto(*list, *event))
        return false;
    widenByEvent();
    return true;
}

bool InsertEventAction::doUndo() {
    if (!ready())
        return false;
    if (LockGuard guard(*this); !removeFrom(*list, *event))
        return false;
    // The event is out of the list but still has its times, which is all that widening needs.
    widenByEvent();
    return true;
}

// The mirror of InsertEventAction: both use the same two helpers with execute and undo exchanged.
bool DeleteEventAction::doExecute() {
    if (!ready())
        return false;
    if (LockGuard guard(*this); !removeFrom(*list, *event))
        return false;
    widenByEvent();
    return true;
}

bool DeleteEventAction::doUndo() {
    if (!ready())
        return false;
    if (LockGuard guard(*this); !insertInto(*list, *event))
        return false;
    widenByEvent();
    return true;
}

//------------------------------------------------------------------------------------------
// Resize
//------------------------------------------------------------------------------------------

ResizeEventAction::ResizeEventAction(TimeEventList* list, TimeEvent* event, double start, double end, const String& description)
    : TimeEventAction(list, event, description) {
    // The first pair is the wanted range, the second the one at construction. nextPair tells which
    // of them the next run applies.
    pairs[0] = {start, end};
    if (event)
        pairs[1] = {event->getStartTime(), event->getEndTime()};
}

bool ResizeEventAction::doExecute() {
    if (!ready() || pairs[0] == pairs[1])
        return false;
    widenByEvent();
    const double oldStart = event->getStartTime();
    event->setStartTime(pairs[nextPair].start);
    event->setEndTime(pairs[nextPair].end);
    nextPair = nextPair == 0 ? 1 : 0;
    // A changed end alone does not affect the order.
    if (event->getStartTime() != oldStart) {
        LockGuard guard(*this);
        reposition(oldStart);
    }
    widenByEvent();
    EventEditHooks::signalChanged(*list);
    return true;
}

bool ResizeEventAction::merge(Action* newer) {
    auto* resize = dynamic_cast<ResizeEventAction*>(newer);
    if (!resize || !ready() || resize->event != event)
        return false;
    resize->execute();
    // Takes over the newer target but keeps the first range for undo: after 0 to 4, 0 to 6 and 0
    // to 8, the pairs are 0 to 8 and 0 to 4.
    pairs[0] = resize->pairs[0];
    return true;
}

//------------------------------------------------------------------------------------------
// Convert
//------------------------------------------------------------------------------------------

ConvertEventTimesAction::ConvertEventTimesAction(TimeEventList* list, const MediaTime& origin, TimeFormat from, TimeFormat to,
                                                 const String& description)
    : TimeEventAction(list, nullptr, description), origin(origin), fromFormat(from), toFormat(to) {}

bool ConvertEventTimesAction::doExecute() {
    // Only the list is tested, since this action has no event.
    if (!list || fromFormat == toFormat)
        return false;
    {
        LockGuard guard(*this);
        convertTimes(*list, origin, fromFormat, toFormat);
    }
    // With the formats exchanged, the next run converts the times back.
    std::swap(fromFormat, toFormat);
    return true;
}

// Event times are relative to the origin, but a conversion needs positions on the whole axis. With
// a steady 120 beats per minute and an origin at 2 seconds, an event at 1 second lies at 3
// seconds, which is 6 quarters; less the origin's 4 quarters it is stored as 2.
void ConvertEventTimesAction::convertTimes(TimeEventList& list, const MediaTime& origin, TimeFormat from, TimeFormat to) {
    const double originFrom = origin.getAs(from);
    const double originTo = origin.getAs(to);
    const MediaTimeContext* context = origin.getContext();
    for (TimeEvent* e = list.getFirstEvent(); e; e = TimeEventList::nextEvent(e)) {
        // Both times are read before either is written, so setting the start cannot influence the
        // end.
        const double start = originFrom + e->getStartTime();
        const double end = originFrom + e->getEndTime();
        if (from == to) {
            e->setStartTime(start - originTo);
            e->setEndTime(end - originTo);
        } else if (context) {
            e->setStartTime(context->convert(start, from, to) - originTo);
            e->setEndTime(context->convert(end, from, to) - originTo);
        } else {
            // Without a context a converted position counts as 0, which leaves only the origin's
            // part.
            e->setStartTime(-originTo);
            e->setEndTime(-originTo);
        }
    }
}

}  // namespace Quorix
