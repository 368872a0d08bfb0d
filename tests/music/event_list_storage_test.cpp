// Event lists in documents: every archive format, lists stored as objects of their classes or as
// attribute sets, and stored values that must not become events.
#include "test_stream.h"
#include "test_text.h"

#include "quorix/music/lyrics.h"
#include "quorix/object/attributequeue.h"
#include "quorix/object/storage.h"
#include "quorix/storage/binaryarchive.h"
#include "quorix/storage/jsonarchive.h"
#include "quorix/storage/xmlarchive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

// One way to write and read a document. The name becomes the suffix of the test's name, so it has
// to be unique and made of letters and digits. The flags are set on the archive after make() has
// built it, and writer and reader must get the same ones.
struct EventArchive {
    const char* name;
    std::function<std::unique_ptr<Archive>(IStream*)> make;
    int32 flags;
};

// The same class stands here twice for JSON: with kTypeIds the events go out as objects of their
// classes, with 0 as attribute sets. A new format needs just a row here to run through the whole
// fixture.
const EventArchive kEventArchives[] = {
    {"Xml", [](IStream* s) { return std::make_unique<XmlArchive>(s); }, 0},
    {"Binary", [](IStream* s) { return std::make_unique<BinaryArchive>(s); }, 0},
    {"JsonClasses", [](IStream* s) { return std::make_unique<JsonArchive>(s); }, Archive::kTypeIds},
    {"JsonSets", [](IStream* s) { return std::make_unique<JsonArchive>(s); }, 0},
    {"UBJsonSets", [](IStream* s) { return std::make_unique<UBJsonArchive>(s); }, Archive::kDoublePrecision},
};

// Builds an event that the caller owns. Once a list has accepted it, the caller must detach it,
// because the list then holds that reference. An id of -1 means that none is assigned yet, and the
// list gives one when the event is added.
AutoPtr<LyricsEvent> storedLyric(double start, const char* text, int32 id, uint32 flags, int32 melismas, int32 verse) {
    auto event = AutoPtr<LyricsEvent>::adopt(new LyricsEvent);
    event->setStartTime(start);
    event->setText(String::fromUTF8(text));
    event->setID(id);
    event->setFlags(flags);
    event->setMelismaCount(melismas);
    event->setVerse(verse);
    return event;
}

// "start:id:text:flags:melismas:verse" of every event.
std::string describe(const TimeEventList& list) {
    std::string out;
    // The walk follows the list's own order, so comparing two descriptions checks the order of the
    // events as well as their fields.
    for (auto* event = list.getFirstEvent(); event; event = TimeEventList::nextEvent(event)) {
        // Null for an event that is no lyric; such an event is described by its start and id
        // alone.
        auto* lyric = dynamic_cast<LyricsEvent*>(event);
        if (!out.empty())
            out += " ";
        // The start is cut to four characters: 1.5 prints as "1.500000" and becomes "1.50", while
        // -1.25 becomes "-1.2". Starts that differ further back look equal here.
        out += std::to_string(event->getStartTime()).substr(0, 4) + ":" + std::to_string(event->getID());
        if (lyric)
            out += ":" + toUTF8(lyric->getText()) + ":" + std::to_string(lyric->getFlags()) + ":" +
                   std::to_string(lyric->getMelismaCount()) + ":" + std::to_string(lyric->getVerse());
    }
    return out;
}

// Saves and loads through the archive of the current parameter. Each direction makes an archive of
// its own, so nothing but the stream's bytes can carry state from the save to the load.
class EventListArchiveTest : public ::testing::TestWithParam<EventArchive> {
protected:
    bool save(const TimeEventList& list, MemoryStream& stream) {
        auto writer = GetParam().make(&stream);
        writer->flags = GetParam().flags;
        return writer->saveObject("Lyrics", list);
    }
    bool load(MemoryStream& stream, TimeEventList& list) {
        // After a save the stream stands at its end, so a reader would find nothing without going
        // back to the start.
        stream.seek(0, IStream::kSeekSet);
        auto reader = GetParam().make(&stream);
        reader->flags = GetParam().flags;
        // Formats that write class names need the stored event class among the allowed ones.
        return reader->loadObject("Lyrics", list, AllowedClasses(TimeEventList::getStoredEventClass()));
    }
};

TEST_P(EventListArchiveTest, ListsComeBackWithTheirEventsAndIds) {
    LyricsEventList list;
    // Picked by n % 3, so the four events get no flag, two flags together, one flag and again
    // none.
    const uint32 marks[] = {0, LyricsEvent::kNewLine | LyricsEvent::kWordContinues, LyricsEvent::kNewParagraph};
    int32 n = 0;
    // Two equal starts check that ties keep their order through a round trip, and the negative
    // start, added last, that events are stored in list order and not in the order of adding.
    for (double start : {0.0, 2.5, 2.5, -1.25}) {
        // The literal is split before "e" because a hex escape takes every hex digit that follows,
        // and \x9Fe would be one escape too large for a char. The third event brings id 9 of its
        // own; the others leave theirs to the list.
        auto event = storedLyric(start, n == 1 ? "Gr\xC3\xBC\xC3\x9F" "e" : "la", n == 2 ? 9 : -1, marks[n % 3], n, n % 2);
        ASSERT_TRUE(list.addEvent(event.get()));
        // The list took over the reference with addEvent, so the local pointer has to give it up
        // or the event would be released twice.
        static_cast<void>(event.detach());
        n++;
    }
    MemoryStream stream;
    ASSERT_TRUE(save(list, stream));
    LyricsEventList loaded;
    ASSERT_TRUE(load(stream, loaded));
    EXPECT_EQ(describe(loaded), describe(list));
    // Id 9 came with the third event and the list gave the fourth the next one, 10. The loaded
    // list has to count on from there, so that a new event gets 11 and not an id already in use.
    EXPECT_EQ(loaded.getLastID(), 10) << "the highest id loaded";
    auto next = storedLyric(5, "x", -1, 0, 0, 0);
    ASSERT_TRUE(loaded.addEvent(next.get()));
    // Reads the id and hands the reference over to the list in one step.
    EXPECT_EQ(next.detach()->getID(), 11);

    // An empty list loads empty, also over events held before.
    LyricsEventList empty;
    MemoryStream emptyStream;
    ASSERT_TRUE(save(empty, emptyStream));
    // The target still holds five events at this point, so the load has to clear them even though
    // the document brings none.
    ASSERT_TRUE(load(emptyStream, loaded));
    EXPECT_TRUE(loaded.isEmpty());
    EXPECT_EQ(loaded.getLastID(), -1);
}

// Names each run after its archive, so a failure tells the format instead of an index.
INSTANTIATE_TEST_SUITE_P(Formats, EventListArchiveTest, ::testing::ValuesIn(kEventArchives),
                         [](const auto& info) { return std::string(info.param.name); });

// An event whose state cannot be stored.
class UnsavableEvent : public TimeEvent {
public:
    using TimeEvent::save;
    // Stands in for any event that fails while its list is being saved. The using declaration
    // above keeps the other save overloads of the base visible, which this override would
    // otherwise hide.
    bool save(const Storage&) const override { return false; }
};

// Covers both stored forms, since a list that reported success after losing an event would lose
// data without a sign.
TEST(EventListStorageTest, ASaveThatLosesAnEventFails) {
    for (bool sets : {false, true}) {
        SCOPED_TRACE(sets ? "attribute sets" : "objects");
        TimeEventList list;
        for (int i = 0; i < 3; i++) {
            // The failing event is the middle one of three. The first has been dealt with by then,
            // which shows that a failure also drops what was gathered before it.
            AutoPtr<TimeEvent> event = i == 1 ? AutoPtr<TimeEvent>::adopt(new UnsavableEvent)
                                              : AutoPtr<TimeEvent>::adopt(new TimeEvent);
            event->setStartTime(i);
            ASSERT_TRUE(list.addEvent(event.get()));
            static_cast<void>(event.detach());
        }
        MemoryStream stream;
        JsonArchive archive(&stream);
        // The list learns from the archive's flags which form to store, which is why the archive
        // is passed along in the Storage below.
        archive.flags = sets ? 0 : Archive::kTypeIds;
        Attributes attributes;
        EXPECT_FALSE(list.save(Storage(&attributes, &archive)));
        EXPECT_FALSE(attributes.lookup("events")) << "nothing of the events is stored";
        EXPECT_FALSE(attributes.lookup(""));
    }
    // A start that is no number is never written.
    TimeEventList list;
    auto event = AutoPtr<TimeEvent>::adopt(new TimeEvent);
    // Setting an infinite start and adding the event both succeed in memory; it is the save that
    // refuses it.
    event->setStartTime(std::numeric_limits<double>::infinity());
    ASSERT_TRUE(list.addEvent(event.get()));
    static_cast<void>(event.detach());
    Attributes attributes;
    EXPECT_FALSE(list.save(Storage(&attributes)));
}

// Attribute sets as a JSON document without class names holds them.
TEST(EventListStorageTest, StoredSetsThatAreNoEventsAreLeftOut) {
    // Each row gives the array of events and the describe() text expected after the load. An entry
    // without a start begins at 0, and one without an "iid" gets the next free id: in the first
    // row "a" gets 1 while "b" keeps its 4.
    struct Case {
        const char* what;
        const char* events;  // the JSON array
        // A refused entry uses up no id: with the start "soon" dropped, "b" becomes number 1. In
        // the row of wrong kinds the number 7 is read as the text "7", "many" as no melismas, and
        // the true newLine shows as flag 2048. The id 1e300 is held at 2147483647, the largest
        // int32.
        const char* expected;
    } cases[] = {
        {"plain", R"([{"text":"a"},{"start":1.5,"text":"b","iid":4}])", "0.00:1:a:0:0:0 1.50:4:b:0:0:0"},
        {"a start that is text", R"([{"start":"soon","text":"a"},{"start":2,"text":"b"}])", "2.00:1:b:0:0:0"},
        {"entries that are no sets", R"([1,"x",[2],{"text":"c"}])", "0.00:1:c:0:0:0"},
        {"numbers of the wrong kind", R"([{"text":7,"melismaCount":"many","newLine":true}])", "0.00:1:7:2048:0:0"},
        {"a huge id", R"([{"iid":1e300,"text":"x"}])", "0.00:2147483647:x:0:0:0"},
        {"negative melismas and verse read as none", R"([{"text":"a","melismaCount":-2,"verse":-5}])",
         "0.00:1:a:0:0:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string json = std::string(R"({"events":)") + c.events + "}";
        TestStream stream(json);
        JsonArchive archive(&stream);
        LyricsEventList list;
        // No class is allowed, since the sets name none. The load succeeds although entries are
        // left out: a bad entry costs that entry, not the document.
        ASSERT_TRUE(archive.loadObject("Lyrics", list, AllowedClasses())) << toUTF8(archive.getError().message);
        EXPECT_EQ(describe(list), c.expected);
    }
}

// A stored melisma count is bounded: the syllable text spells every extender out, so a count
// near 2^31 from a document would make gigabytes of "_".
TEST(EventListStorageTest, StoredMelismaCountsAreBounded) {
    constexpr int32 kMax = LyricsEvent::kMaxMelismaCount;
    // The table below spells 999, 1000 and 1001 out as text around the limit. If the constant
    // changed, those rows would no longer test its edge, so the test stops here.
    ASSERT_EQ(kMax, 1000);
    const struct {
        const char* stored;
        int32 expected;
    } cases[] = {
        {"3", 3}, {"999", 999}, {"1000", kMax}, {"1001", kMax}, {"2147483647", kMax}, {"1e300", kMax}, {"-1", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // The stored value goes in without quotes, so that 1e300 reaches the loader as a JSON
        // number far beyond int32 and not as text.
        const std::string json = std::string(R"({"events":[{"text":"o","melismaCount":)") + c.stored + "}]}";
        TestStream stream(json);
        JsonArchive archive(&stream);
        LyricsEventList list;
        ASSERT_TRUE(archive.loadObject("Lyrics", list, AllowedClasses())) << toUTF8(archive.getError().message);
        auto* event = static_cast<LyricsEvent*>(list.getFirstEvent());
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->getMelismaCount(), c.expected);
        String syllable;
        event->getSyllableText(syllable);
        // The text is one letter followed by one "_" for each melisma: a stored 3 gives "o___"
        // with length 4, a stored 1001 is held at 1000 and gives length 1001, and -1 leaves the
        // "o" alone.
        EXPECT_EQ(syllable.length(), 1 + c.expected);
    }
}

// Stored starts that are no finite number refuse their event; the list keeps the others.
TEST(EventListStorageTest, StartsThatAreNoNumbersRefuseTheEvent) {
    // Number parsers commonly accept "nan" and "inf", and 1e999 is beyond the range of a double,
    // so a load has to check that the result is finite and not just that the text was parsed.
    for (const char* bad : {"nan", "inf", "-inf", "1e999", "soon"}) {
        SCOPED_TRACE(bad);
        Attributes attributes;
        attributes.setString("start", String::fromASCII(bad));
        LyricsEvent event;
        EXPECT_FALSE(event.load(Storage(&attributes)));
    }
    Attributes attributes;
    // The same rule for a value that is stored as a number and goes through no text parser.
    attributes.setFloat("start", std::numeric_limits<double>::quiet_NaN());
    TimeEvent plain;
    EXPECT_FALSE(plain.load(Storage(&attributes)));
    attributes.setFloat("start", 3.25);
    // The event that has just refused a load can still be loaded with a good value.
    EXPECT_TRUE(plain.load(Storage(&attributes)));
    EXPECT_EQ(plain.getStartTime(), 3.25);
    // A negative zero loads as the zero that a save leaves out (found by fuzzing).
    attributes.setFloat("start", -0.0);
    EXPECT_TRUE(plain.load(Storage(&attributes)));
    // The sign bit is asked directly because -0.0 == 0.0 is true and a comparison would not notice
    // the sign.
    EXPECT_FALSE(std::signbit(plain.getStartTime()));

    // In an XML document.
    LyricsEventList list;
    for (double start : {1.0, 2.0}) {
        auto event = storedLyric(start, "w", -1, 0, 0, 0);
        ASSERT_TRUE(list.addEvent(event.get()));
        static_cast<void>(event.detach());
    }
    MemoryStream stream;
    XmlArchive writer(&stream);
    ASSERT_TRUE(writer.saveObject("Lyrics", list));
    std::string xml = bytesOf(stream);
    // Finds the first quoted value that begins with 2. This relies on the start of the second
    // event standing before any other such value in the document.
    const auto at = xml.find("\"2");
    ASSERT_NE(at, std::string::npos) << xml;
    // Replaces just the digit after the quote, which makes the start begin with "nan" and leaves
    // the rest of the document well formed.
    xml.replace(at + 1, 1, "nan");
    TestStream bad(xml);
    XmlArchive reader(&bad);
    LyricsEventList loaded;
    // The load as a whole still succeeds; the refused event is missing from the result.
    ASSERT_TRUE(reader.loadObject("Lyrics", loaded, AllowedClasses(TimeEventList::getStoredEventClass())));
    EXPECT_EQ(describe(loaded), "1.00:1:w:0:0:0");
}

TEST(EventListStorageTest, ADefaultLyricStoresItsTextOnly) {
    LyricsEvent event;
    Attributes attributes;
    ASSERT_TRUE(event.save(Storage(&attributes)));
    // Fields at their defaults are left out, but the text is written even when it is empty.
    EXPECT_EQ(attributes.countAttributes(), 1);
    EXPECT_TRUE(attributes.lookup("text"));
    // Every field starts with another value than its default. A load must therefore reset what the
    // attributes do not mention, or the old id, flags, melismas, verse and start would stay
    // behind.
    auto loaded = storedLyric(4, "old", 3, LyricsEvent::kNewLine, 2, 1);
    ASSERT_TRUE(loaded->load(Storage(&attributes)));
    EXPECT_EQ(loaded->getID(), -1);
    EXPECT_EQ(loaded->getMelismaCount(), 0);
    EXPECT_EQ(loaded->getVerse(), 0);
    EXPECT_EQ(loaded->getFlags(), 0u);
    EXPECT_EQ(loaded->getStartTime(), 0.0);
}

}  // namespace

namespace {

// In the nameless queue (XML and binary archives) values that are no events are passed over,
// wherever they stand.
TEST(EventListStorageTest, QueuedValuesThatAreNoEventsArePassedOver) {
    Attributes attributes;
    auto first = adopt(new LyricsEvent);
    first->setStartTime(2);
    auto second = adopt(new LyricsEvent);
    // Starts before the first event although it is queued after it, so the loaded list has to
    // order the events by start and not by their place in the queue.
    second->setStartTime(1);
    attributes.queueAttribute("", Variant(int64(7)));
    // With kShare the queue takes a reference of its own and the test keeps its own, so both
    // events can still be used after the load.
    attributes.queueObject("", first.get(), IAttributeList::kShare);
    attributes.queueAttribute("", Variant("text"));
    // The temporary pointer lets go of the set at the end of this statement; the queue's shared
    // reference keeps it alive.
    attributes.queueObject("", adopt(new Attributes).get(), IAttributeList::kShare);
    attributes.queueObject("", second.get(), IAttributeList::kShare);
    LyricsEventList list;
    ASSERT_TRUE(list.load(Storage(&attributes)));
    ASSERT_EQ(list.count(), 2);
    // The pointers are compared: the list takes the queued objects themselves and makes no copies.
    EXPECT_EQ(list.getFirstEvent(), second.get());
    EXPECT_EQ(list.getLastEvent(), first.get());
    // The list holds references of its own.
    list.removeAll();
    // The event outlives its removal through the test's reference, and it no longer points back to
    // the list.
    EXPECT_EQ(first->getList(), nullptr);
}

}  // namespace
