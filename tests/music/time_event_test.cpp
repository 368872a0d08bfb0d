#include "quorix/music/lyrics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quorix;

namespace {

AutoPtr<TimeEvent> eventAt(double start, uint32 tag = 0) {
    auto event = AutoPtr<TimeEvent>::adopt(new TimeEvent);
    event->setStartTime(start);
    event->setTag(tag);
    return event;
}

// Adds an event to the list, which takes it over.
bool addTo(TimeEventList& list, double start, uint32 tag = 0) {
    auto event = eventAt(start, tag);
    if (!list.addEvent(event.get()))
        return false;
    static_cast<void>(event.detach());
    return true;
}

// "start/tag" of every event in list order.
std::string order(const TimeEventList& list) {
    std::string text;
    for (auto* event = list.getFirstEvent(); event; event = TimeEventList::nextEvent(event)) {
        if (!text.empty())
            text += " ";
        text += std::to_string(int(event->getStartTime())) + "/" + std::to_string(event->getTag());
    }
    return text;
}

TEST(TimeEventListTest, KeepsEventsInStartOrder) {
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

TEST(TimeEventListTest, FindsNeighbours) {
    TimeEventList list;
    EXPECT_EQ(list.findPreviousBefore(2.5), nullptr);
    EXPECT_EQ(list.findFirstAfter(2.0), nullptr);
    const double starts[] = {1, 2, 2, 3};
    for (uint32 i = 0; i < 4; i++)
        addTo(list, starts[i], i);
    ASSERT_NE(list.findPreviousBefore(2.5), nullptr);
    EXPECT_EQ(list.findPreviousBefore(2.5)->getTag(), 2u) << "the last event at 2 in list order";
    EXPECT_EQ(list.findFirstAfter(2.0)->getTag(), 3u);
    EXPECT_EQ(list.findPreviousBefore(1.0), nullptr);
    EXPECT_EQ(list.findFirstAfter(3.0), nullptr);
}

TEST(TimeEventListTest, CopiesAreNotSelected) {
    auto event = eventAt(2.0, 9);
    event->setFlags(TimeEvent::kSelected | 0x400);
    auto copy = AutoPtr<TimeEvent>::adopt(static_cast<TimeEvent*>(event->clone()));
    EXPECT_EQ(copy->getFlags(), 0x400u);
    EXPECT_EQ(copy->getTag(), 9u);
    EXPECT_EQ(copy->getStartTime(), 2.0);
    EXPECT_TRUE(copy->equals(*event));
    EXPECT_EQ(copy->compare(*eventAt(3.0)), -1);
}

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
        auto event = lyricAt(double(ids.size()), given);
        ASSERT_TRUE(list.addEvent(event.get()));
        ids.push_back(event.detach()->getID());
    }
    EXPECT_EQ(ids, (std::vector<int32>{1, 2, 3, 7, 4}));

    // A copy keeps the ids (and clones the events).
    LyricsEventList copy(list);
    std::vector<int32> copied;
    for (auto* event = copy.getFirstEvent(); event; event = TimeEventList::nextEvent(event))
        copied.push_back(event->getID());
    EXPECT_EQ(copied, ids);
    EXPECT_NE(copy.getFirst(), list.getFirst());
    EXPECT_EQ(copy.getLastID(), list.getLastID());

    // Only lyrics go into a lyrics list.
    auto plain = eventAt(1.0);
    EXPECT_FALSE(list.addEvent(plain.get()));
}

// An id an event brings along is never handed out again, also by a copy of the list; ids below
// the count stay as given.
TEST(TimeEventListTest, HandedOutIdsPassOverTheIdsEventsBrought) {
    struct Case {
        const char* name;
        std::vector<int32> given;  // -1: none
        std::vector<int32> ids;
    };
    const Case cases[] = {
        {"one ahead", {-1, -1, -1, 7, -1, -1, -1, -1, -1}, {1, 2, 3, 7, 4, 5, 6, 8, 9}},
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
    LyricsEventList copy(list);
    std::vector<int32> next;
    for (int i = 0; i < 5; i++) {
        auto event = lyricAt(1, -1);
        ASSERT_TRUE(copy.addEvent(event.get()));
        next.push_back(event.detach()->getID());
    }
    EXPECT_EQ(next, (std::vector<int32>{2, 3, 4, 6, 7}));
}

TEST(LyricsEventTest, DisplayAndSyllableTexts) {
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
        String out;
        event.getDisplayText(out);
        EXPECT_TRUE(out == String::fromUTF8(c.display));
        event.getSyllableText(out);
        EXPECT_TRUE(out == String::fromUTF8(c.syllable));
    }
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
