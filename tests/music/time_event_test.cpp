/*
 * Exercises a list that keeps timed music events sorted by start time, along with its lyrics
 * variant, which also hands out ids. Small helpers build an event inside an owning pointer, pass
 * the raw pointer to the list and detach the owner once the add has succeeded, so exactly one side
 * holds the reference at the end. After a refused add the owner keeps the event and frees it. Most
 * tests compare the list with small tables of expected results, while the neighbour searches are
 * compared with a plain walk over the same list. The rest covers copies, change signals and access
 * through the data interfaces.
 */
#include "quorix/music/lyrics.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace Quorix;

namespace {

// The tag plays no part in sorting; tests use it to tell apart events that share a start.
AutoPtr<TimeEvent> eventAt(double start, uint32 tag = 0) {
    auto event = AutoPtr<TimeEvent>::adopt(new TimeEvent);
    event->setStartTime(start);
    event->setTag(tag);
    return event;
}

// Adds an event to the list, which takes it over.
bool addTo(TimeEventList& list, double start, uint32 tag = 0) {
    auto event = eventAt(start, tag);
    // On refusal the owning pointer still holds the event and releases it on return, so the caller
    // has nothing to clean up.
    if (!list.addEvent(event.get()))
        return false;
    // Giving up the pointer without releasing it leaves the list as sole holder; otherwise the
    // same reference would be released twice.
    static_cast<void>(event.detach());
    return true;
}

// "start/tag" of every event in list order.
std::string order(const TimeEventList& list) {
    std::string text;
    for (auto* event = list.getFirstEvent(); event; event = TimeEventList::nextEvent(event)) {
        if (!text.empty())
            text += " ";
        // The cast drops fractions, so a start of 2.5 would print as 2. Use this only with whole
        // starts.
        text += std::to_string(int(event->getStartTime())) + "/" + std::to_string(event->getTag());
    }
    return text;
}

TEST(TimeEventListTest, KeepsEventsInStartOrder) {
    // Tags number the events by arrival, so the expected text shows both the sorting and how ties
    // resolve. For {4, 1, 3, 1, 2} the starts sort to 1, 1, 2, 3, 4 and carry the tags 1, 3, 4, 2,
    // 0.
    struct Case {
        std::vector<double> starts;  // the tag of each event is its position here
        const char* expected;
    } cases[] = {
        {{1, 3, 2}, "1/0 2/2 3/1"},
        {{1, 2, 3, 2}, "1/0 2/1 2/3 3/2"},  // equal starts keep their order of arrival
        {{5, 6, 0}, "0/2 5/0 6/1"},         // an earlier event becomes the head
        {{2, 2, 2}, "2/0 2/1 2/2"},
        {{4, 1, 3, 1, 2}, "1/1 1/3 2/4 3/2 4/0"},
    };
    for (const Case& c : cases) {
        TimeEventList list;
        for (size_t i = 0; i < c.starts.size(); i++)
            ASSERT_TRUE(addTo(list, c.starts[i], uint32(i)));
        EXPECT_EQ(order(list), c.expected);
        EXPECT_EQ(list.count(), int32(c.starts.size()));
    }
}

TEST(TimeEventListTest, AnEventBelongsToOneListOnly) {
    TimeEventList first;
    TimeEventList second;
    auto event = eventAt(1.0);
    ASSERT_TRUE(first.addEvent(event.get()));
    // The raw pointer stays valid because the first list now holds the event until the end of the
    // test.
    TimeEvent* shared = event.detach();
    EXPECT_FALSE(second.addEvent(shared));
    EXPECT_FALSE(first.addEvent(shared)) << "not twice into the same list";
    EXPECT_FALSE(second.addEvent(nullptr));
    EXPECT_EQ(first.count(), 1);
    EXPECT_TRUE(second.isEmpty());
    // Only events go in.
    auto other = AutoPtr<Linkable>::adopt(new Linkable);
    EXPECT_FALSE(second.add(other.get()));
}

// Both searches are strict: an event exactly at the given time is neither before nor after it.
// Where nothing qualifies, including in an empty list, the result is null.
TEST(TimeEventListTest, FindsNeighbours) {
    TimeEventList list;
    EXPECT_EQ(list.findPreviousBefore(2.5), nullptr);
    EXPECT_EQ(list.findFirstAfter(2.0), nullptr);
    const double starts[] = {1, 2, 2, 3};
    for (uint32 i = 0; i < 4; i++)
        addTo(list, starts[i], i);
    ASSERT_NE(list.findPreviousBefore(2.5), nullptr);
    EXPECT_EQ(list.findPreviousBefore(2.5)->getTag(), 2u) << "the last event at 2 in list order";
    // Both events at 2 are skipped, which leaves the one at 3 with tag 3.
    EXPECT_EQ(list.findFirstAfter(2.0)->getTag(), 3u);
    EXPECT_EQ(list.findPreviousBefore(1.0), nullptr);
    EXPECT_EQ(list.findFirstAfter(3.0), nullptr);
}

TEST(TimeEventListTest, CopiesAreNotSelected) {
    auto event = eventAt(2.0, 9);
    // The second bit is there to show that cloning clears only the selection and keeps other
    // flags.
    event->setFlags(TimeEvent::kSelected | 0x400);
    auto copy = AutoPtr<TimeEvent>::adopt(static_cast<TimeEvent*>(event->clone()));
    EXPECT_EQ(copy->getFlags(), 0x400u);
    EXPECT_EQ(copy->getTag(), 9u);
    EXPECT_EQ(copy->getStartTime(), 2.0);
    // Equality holds even though the copy has lost the selected bit.
    EXPECT_TRUE(copy->equals(*event));
    EXPECT_EQ(copy->compare(*eventAt(3.0)), -1);
}

// An id of -1 means none yet; a lyrics list replaces it when the event is added.
AutoPtr<LyricsEvent> lyricAt(double start, int32 id = -1) {
    auto event = AutoPtr<LyricsEvent>::adopt(new LyricsEvent);
    event->setStartTime(start);
    event->setID(id);
    return event;
}

TEST(TimeEventListTest, IdsAreHandedOutFromOne) {
    LyricsEventList list;
    std::vector<int32> ids;
    for (int32 given : {-1, -1, -1, 7, -1}) {
        // Starts grow with each add, so list order equals order of arrival and the ids read from
        // the copy below can be compared directly.
        auto event = lyricAt(double(ids.size()), given);
        ASSERT_TRUE(list.addEvent(event.get()));
        ids.push_back(event.detach()->getID());
    }
    EXPECT_EQ(ids, (std::vector<int32>{1, 2, 3, 7, 8}));

    // A copy keeps the ids (and clones the events).
    LyricsEventList copy(list);
    std::vector<int32> copied;
    for (auto* event = copy.getFirstEvent(); event; event = TimeEventList::nextEvent(event))
        copied.push_back(event->getID());
    EXPECT_EQ(copied, ids);
    // Different first objects show that the events were cloned, not shared. The ids survive here
    // although a lyric cloned on its own comes out with -1.
    EXPECT_NE(copy.getFirst(), list.getFirst());
    EXPECT_EQ(copy.getLastID(), list.getLastID());

    // Only lyrics go into a lyrics list.
    auto plain = eventAt(1.0);
    EXPECT_FALSE(list.addEvent(plain.get()));
}

// An id an event brings along raises the count, so that no id handed out later collides with
// it; ids below the count stay as given. A copy goes on from the source's count.
TEST(TimeEventListTest, GivenIdsRaiseTheCount) {
    struct Case {
        const char* name;
        std::vector<int32> given;  // -1: none
        std::vector<int32> ids;
    };
    // In "a run ahead" the first event gets 1, the given 3 raises the count to 3, 2 stays as it
    // is, 4 raises the count again, and the last two get 5 and 6. In "behind the count" the given
    // 1 is accepted although it is already taken, so ids are not checked for duplicates.
    const Case cases[] = {
        {"one ahead", {-1, -1, -1, 7, -1, -1}, {1, 2, 3, 7, 8, 9}},
        {"a run ahead", {-1, 3, 2, 4, -1, -1}, {1, 3, 2, 4, 5, 6}},
        {"first of all", {1, -1, -1}, {1, 2, 3}},
        {"behind the count", {-1, -1, 1, -1}, {1, 2, 1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LyricsEventList list;
        std::vector<int32> ids;
        for (int32 given : c.given) {
            auto event = lyricAt(double(ids.size()), given);
            ASSERT_TRUE(list.addEvent(event.get()));
            ids.push_back(event.detach()->getID());
        }
        EXPECT_EQ(ids, c.ids);
    }

    LyricsEventList list;
    for (int32 given : {-1, 5}) {
        auto event = lyricAt(0, given);
        ASSERT_TRUE(list.addEvent(event.get()));
        static_cast<void>(event.detach());  // the list holds it
    }
    // The source has handed out 1 and then seen 5, so the copy's next id is 6.
    LyricsEventList copy(list);
    auto event = lyricAt(1, -1);
    ASSERT_TRUE(copy.addEvent(event.get()));
    EXPECT_EQ(event.detach()->getID(), 6);

    // No id is handed out past the largest.
    LyricsEventList full;
    // The largest id is accepted when given, but the next one would overflow, so an event without
    // an id is then refused and left unchanged with -1.
    auto last = lyricAt(0, INT32_MAX);
    ASSERT_TRUE(full.addEvent(last.get()));
    static_cast<void>(last.detach());
    auto more = lyricAt(1, -1);
    EXPECT_FALSE(full.addEvent(more.get()));
    EXPECT_EQ(more->getID(), -1);
    EXPECT_EQ(full.count(), 1);
}

TEST(LyricsEventTest, DisplayAndSyllableTexts) {
    // A continuing word wins over melismas: "o" with 3 of them gives "o-", and only a finished
    // word gets one underscore for each, "o___". The display text ignores melismas, and a negative
    // count adds nothing.
    struct Case {
        const char* text;
        bool wordContinues;
        int32 melismas;
        const char* display;
        const char* syllable;
    } cases[] = {
        {"la", true, 0, "la -", "la-"},
        {"o", false, 3, "o", "o___"},
        {"o", true, 3, "o -", "o-"},
        {"end", false, -2, "end", "end"},
        {"", false, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LyricsEvent event;
        event.setText(String::fromUTF8(c.text));
        event.setFlag(LyricsEvent::kWordContinues, c.wordContinues);
        event.setMelismaCount(c.melismas);
        // The same string serves both getters, so each must replace the old content and not append
        // to it. The "stale" text below checks this for the interface call.
        String out;
        event.getDisplayText(out);
        EXPECT_TRUE(out == String::fromUTF8(c.display));
        event.getSyllableText(out);
        EXPECT_TRUE(out == String::fromUTF8(c.syllable));
        // The same through the text interface, found from the event's data interface.
        auto text = queryInterfacePtr<ILyricsText>(static_cast<ITimeEventData*>(&event));
        ASSERT_NE(text, nullptr);
        String viaInterface = String::fromASCII("stale");
        text->getSyllableText(viaInterface);
        EXPECT_TRUE(viaInterface == String::fromUTF8(c.syllable));
    }
    NoteGroupEvent other;
    // Another kind of event does not offer the lyrics interface, and the query answers with null.
    EXPECT_EQ(queryInterfacePtr<ILyricsText>(static_cast<ITimeEventData*>(&other)), nullptr);
    // A copy has no id.
    auto event = lyricAt(1.0, 5);
    event->setText(String::fromASCII("word"));
    event->setVerse(2);
    auto copy = AutoPtr<LyricsEvent>::adopt(static_cast<LyricsEvent*>(event->clone()));
    EXPECT_EQ(copy->getID(), -1);
    EXPECT_TRUE(copy->getText() == event->getText());
    EXPECT_EQ(copy->getVerse(), 2);
}

}  // namespace

namespace {

// The neighbours the list finds, against a walk over every event, while events join in every
// order (in time order, earlier than all, between equal starts) and leave during a walk.
TEST(TimeEventListTest, FindsAgreeWithAWalkWhateverTheOrderOfAdds) {
    // Keeps overwriting the result up to the end, so among equal starts the last in list order
    // wins, as the list's own search must do.
    auto walkBefore = [](const TimeEventList& list, double t) {
        TimeEvent* found = nullptr;
        for (auto* e = list.getFirstEvent(); e; e = TimeEventList::nextEvent(e))
            if (e->getStartTime() < t)
                found = e;
        return found;
    };
    auto walkAfter = [](const TimeEventList& list, double t) {
        for (auto* e = list.getFirstEvent(); e; e = TimeEventList::nextEvent(e))
            if (e->getStartTime() > t)
                return e;
        // The cast gives both return statements the same type; a bare nullptr would break the
        // lambda's type deduction.
        return static_cast<TimeEvent*>(nullptr);
    };
    // A failed assertion in here leaves only the lambda, so the calling test carries on after it.
    auto check = [&](const TimeEventList& list) {
        double previous = -1e9;
        for (auto* e = list.getFirstEvent(); e; e = TimeEventList::nextEvent(e)) {
            ASSERT_LE(previous, e->getStartTime());
            previous = e->getStartTime();
        }
        // Starts lie between 0 and 20 in steps of a half, so these times hit each of them exactly
        // and also reach past both ends.
        for (double t = -1.5; t < 42; t += 0.5) {
            ASSERT_EQ(list.findPreviousBefore(t), walkBefore(list, t)) << t;
            ASSERT_EQ(list.findFirstAfter(t), walkAfter(list, t)) << t;
        }
    };
    struct Case {
        const char* what;
        // 17 visits all 40 values in mixed order, 20 yields only the starts 0 and 10, and 39 steps
        // down by a half after the first event: 0, 19.5, 19 and so on. With 120 events each
        // pattern repeats, so equal starts occur in all cases.
        uint32 multiplier;  // start of event i: (i * multiplier) % 40, halved
    } cases[] = {{"in time order", 1}, {"scattered", 17}, {"many equal starts", 20}, {"descending", 39}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TimeEventList list;
        for (uint32 i = 0; i < 120; i++) {
            ASSERT_TRUE(addTo(list, double((i * c.multiplier) % 40) / 2.0, i));
            // Searching between adds would expose a result that was remembered too long, since
            // later events can land in front of it.
            if (i % 7 == 0)
                check(list);  // finds between adds
        }
        check(list);
        // Equal starts keep their order of arrival.
        for (auto* e = list.getFirstEvent(); e && e->getNext(); e = TimeEventList::nextEvent(e)) {
            auto* n = TimeEventList::nextEvent(e);
            if (n->getStartTime() == e->getStartTime()) {
                EXPECT_LT(e->getTag(), n->getTag());
            }
        }
        // Every third event leaves during a walk; the finds follow.
        auto iterator = adopt(list.newIterator());
        int32 i = 0;
        while (!iterator->done()) {
            // The event is fetched before it is removed, so the iterator must be able to go on
            // after the event it just returned has left the list.
            Object* event = iterator->next();
            if (i++ % 3 == 0) {
                ASSERT_TRUE(list.remove(event));
                event->release();  // the list's reference came back
            }
        }
        // Positions 0, 3, 6 up to 117 leave, which is 40 of the 120.
        EXPECT_EQ(list.count(), 80);
        check(list);
        // Adding after the removals checks that insertion still finds the right place in the
        // thinned list. The values run up to 40, so one event starts at 20, later than all earlier
        // ones.
        for (uint32 k = 0; k < 30; k++)
            ASSERT_TRUE(addTo(list, double((k * 13) % 41) / 2.0, 1000 + k));
        check(list);
    }
}

TEST(TimeEventListTest, SignalsChangesOnlyWhilePending) {
    struct Counter : Object {
        int changed = 0;
        double from = 0, to = 0;
        void notify(ISubject* subject, const IMessage& message) override {
            // Other messages are ignored, so the counter reflects change signals alone.
            if (message.getID() == CString("changed")) {
                changed++;
                auto* list = nativeCast<TimeEventList>(subject);
                from = list->getChangedStart();
                to = list->getChangedEnd();
            }
        }
    };
    LyricsEventList list;
    auto counter = AutoPtr<Counter>::adopt(new Counter);
    list.addObserver(counter.get());
    // No range has been widened yet, so there is nothing to report and observers stay undisturbed.
    list.signalChanged();
    EXPECT_EQ(counter->changed, 0);
    list.widenChangedRange(4, 6);
    // The pending range becomes the union of both calls: 4 to 6 and 2 to 5 give 2 to 6.
    list.widenChangedRange(2, 5);
    list.signalChanged();
    EXPECT_EQ(counter->changed, 1);
    EXPECT_EQ(counter->from, 2);
    EXPECT_EQ(counter->to, 6);
    EXPECT_EQ(list.getChangeCount(), 1u);
    // The earlier signal used up the pending change, so this one is silent.
    list.signalChanged();
    EXPECT_EQ(counter->changed, 1);
    LyricsEventList copy(list);
    EXPECT_EQ(copy.getChangeCount(), 1u) << "a copy goes on from the source's count";
    // Locals are destroyed in reverse order, so the counter's pointer goes before the list;
    // detaching first keeps the list from being left with an observer that is gone.
    list.removeObserver(counter.get());
}

}  // namespace

namespace {

// Events as plain records: the common part read and written through the data interface, a
// record too small for it refused, and the list's iterator over the records.
TEST(TimeEventDataTest, EventsReadAndWriteTheirRecords) {
    LyricsEventList list;
    // Added latest first, so the iterator has to deliver them sorted by start.
    for (double start : {2.0, 1.0}) {
        auto event = lyricAt(start);
        // Deriving the tag from the start, 20 and 10 here, lets the loop below confirm that both
        // values in a record belong to the same event.
        event->setTag(uint32(start * 10));
        event->setFlags(uint32(LyricsEvent::kNewLine) | uint32(TimeEvent::kSelected));
        ASSERT_TRUE(list.addEvent(event.get()));
        static_cast<void>(event.detach());
    }
    auto iterator = adopt(list.createEventIterator());
    ASSERT_NE(iterator, nullptr);
    std::vector<double> starts;
    while (ITimeEventData* data = iterator->nextEvent()) {
        EXPECT_EQ(data->getType(), fourCC("Lyrc"));
        EXPECT_TRUE(data->isType(fourCC("Lyrc")));
        EXPECT_TRUE(data->isType(0));
        EXPECT_EQ(data->getDataSize(), 24u);
        TimeEventData record;
        // The caller must fill in the size before the call; it tells the event how much room the
        // record has.
        record.size = sizeof record;
        ASSERT_TRUE(data->getData(&record));
        EXPECT_EQ(record.type, fourCC("Lyrc"));
        EXPECT_EQ(record.tag, uint32(record.start * 10));
        EXPECT_EQ(record.flags, uint32(LyricsEvent::kNewLine) | uint32(TimeEvent::kSelected));
        starts.push_back(record.start);
    }
    EXPECT_EQ(starts, (std::vector<double>{1.0, 2.0}));

    TimeEvent event;
    TimeEventData record;
    record.size = 20;  // smaller than the common part
    record.start = 5.0;
    EXPECT_FALSE(event.getData(&record));
    EXPECT_FALSE(event.setData(&record));
    // The refused write left the event untouched: the record's 5.0 did not get through.
    EXPECT_EQ(event.getStartTime(), 0.0);
    record.size = sizeof record;
    // The size is right this time, so only the start can cause the refusal. NaN compares false
    // with every number and could not be placed in start order.
    record.start = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(event.setData(&record)) << "a start that is no number";
    record.start = 5.0;
    record.tag = 3;
    record.flags = TimeEvent::kSelected;
    record.type = 99;  // not read
    ASSERT_TRUE(event.setData(&record));
    EXPECT_EQ(event.getStartTime(), 5.0);
    EXPECT_EQ(event.getTag(), 3u);
    // Writing a record does carry the selected flag over, unlike cloning.
    EXPECT_TRUE(event.isFlag(TimeEvent::kSelected));
    EXPECT_EQ(event.getType(), 0u);

    // Through the interfaces, as code that knows no event class reaches them.
    ITimeEventList* lists = nullptr;
    ASSERT_EQ(list.queryInterface(ITimeEventList::iid, reinterpret_cast<void**>(&lists)), kResultOk);
    // Takes over the reference the query handed out, so it is released before the list on the
    // stack is destroyed.
    auto owned = adopt(lists);
    auto again = adopt(owned->createEventIterator());
    EXPECT_NE(again->nextEvent(), nullptr);
}

}  // namespace
