// Regions over event lists, items of one event, the walk over the lyrics of many regions, and
// the item collections with their converters.
#include "music_time.h"

#include "quorix/music/lyrics.h"
#include "quorix/music/scripttimes.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/message.h"
#include "quorix/object/objectlist.h"
#include "quorix/object/startup.h"
#include "quorix/storage/objectconverter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

using namespace TimeFormats;

// Regions at their seconds, 120 quarter notes per minute (0.5 s a quarter).
struct RegionFixture {
    AutoPtr<MediaTimeContext> context = newTimeContext();
    // At this one tempo a time in seconds doubles to give quarter notes, so 2 s is quarter 4. The
    // expected values below rest on that.
    RegionFixture() { setTempos(*context, {{0.0, 0.5}}); }

    // The start is given in seconds whatever eventFormat is; that format applies to the events
    // inside. The offset is the event time that falls on the region's start. Without a list the
    // region brings its own.
    AutoPtr<TimeEventRegion> region(double startSeconds, TimeFormat eventFormat, double offset = 0.0,
                                    TimeEventList* events = nullptr) {
        auto region = adopt(new TimeEventRegion(context.get(), events));
        region->getStart().setTime(startSeconds);
        // An end far beyond the times used here, so that it cuts no event off unless a test sets
        // its own.
        region->getEnd().setTime(1.7976931348623156e200);
        region->setTimeFormat(eventFormat);
        region->setOffset(offset);
        return region;
    }
};

TEST(EventRegionTest, StartsConvertBetweenAbsoluteAndEventTimes) {
    RegionFixture f;
    auto region = f.region(2.0, kMusical);
    // The -1 marks a time not yet written, so a getter that left it alone would be noticed.
    MediaTime seconds(nullptr, kSeconds, -1.0);
    EXPECT_EQ(region->getStartTime(seconds).getTime(), 2.0) << "same format: no context asked";
    MediaTime quarters(nullptr, kMusical, -1.0);
    // The time passed in has no context, so the region converts through its own: 2 s at 0.5 s a
    // quarter is 4. Just the time value is written; the format says what the caller wants and is
    // left as it is.
    EXPECT_EQ(region->getStartTime(quarters).getTime(), 4.0) << "through the start's context";
    EXPECT_EQ(quarters.getContext(), nullptr);
    EXPECT_EQ(quarters.getFormat(), kMusical);

    // Without a context a time of another format reads 0.
    auto bare = adopt(new TimeEventRegion);
    bare->getStart().setTime(3.0);
    // The start of 3 s cannot be turned into quarter notes here. It reads 0 rather than passing 3
    // off as a musical time, and the -1 or 4 from before is overwritten.
    EXPECT_EQ(bare->getStartTime(quarters).getTime(), 0.0);
    EXPECT_EQ(bare->getStartTime(seconds).getTime(), 3.0);
    EXPECT_NE(EventRegion::getTimeEventList(*bare), nullptr) << "a new region has a list";

    // Event time is the offset plus the distance from the region's start, in the event format. For
    // {2.0, kMusical, 1.5} the start gives 1.5, and 2.5 s, a quarter later, gives 2.5. For {10.0,
    // kSeconds, -3.0} half a second later gives -2.5.
    struct Case {
        double start;
        TimeFormat format;
        double offset;
    } cases[] = {{2.0, kMusical, 0.0}, {2.0, kMusical, 1.5}, {10.0, kSeconds, -3.0}, {0.0, kSeconds, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start + c.offset);
        auto r = f.region(c.start, c.format, c.offset);
        const MediaTime start(f.context.get(), kSeconds, c.start);
        EXPECT_DOUBLE_EQ(r->toEventTime(start), c.offset);
        MediaTime out(f.context.get(), kSeconds, 0.0);
        // The way back: the event time equal to the offset must lead to the region's start again.
        EXPECT_DOUBLE_EQ(r->fromEventTime(out, c.offset).getTime(), c.start);
        // A quarter note later.
        EXPECT_DOUBLE_EQ(r->toEventTime(MediaTime(f.context.get(), kSeconds, c.start + 0.5)),
                         c.offset + (c.format == kMusical ? 1.0 : 0.5));
    }
}

TEST(EventRegionTest, ItemsStandForOneEventOfARegion) {
    RegionFixture f;
    auto region = f.region(10.0, kSeconds);
    auto event = adopt(new LyricsEvent);
    event->setStartTime(4.0);
    EventItem item(region.get(), event.get());
    MediaTime out(f.context.get(), kSeconds, 0.0);
    // The event's 4 s count from the region's start at 10 s. A lyric has no length, so the end is
    // the same.
    EXPECT_EQ(item.getStartTime(out).getTime(), 14.0);
    EXPECT_EQ(item.getEndTime(out).getTime(), 14.0);
    EXPECT_EQ(item.getRegion(), region.get());
    EXPECT_EQ(item.getTimeFormat(), kSeconds);
    EXPECT_EQ(item.getEventList(), nullptr);

    EventItem other(f.region(3.0, kMusical).get(), event.get());
    // Equality goes by the event object alone; region, format and position play no part.
    EXPECT_TRUE(item.equals(other)) << "the same event in another region";
    auto second = adopt(new LyricsEvent);
    second->setStartTime(4.0);
    // Another object with the same start is a different item, so the comparison is by identity and
    // not by content.
    EXPECT_FALSE(item.equals(EventItem(region.get(), second.get())));

    EventItem empty;
    // out still holds 14 from above, so an item without an event has to write the 0.
    EXPECT_EQ(empty.getStartTime(out).getTime(), 0.0);
    EXPECT_EQ(empty.getRegion(), nullptr);
    EXPECT_EQ(empty.getTimeContext(), nullptr);

    Variant value;
    EXPECT_TRUE(item.getProperty(value, "start"));
    // The item passes the name on to its event. The answer is the start within the region, 4, and
    // not the 14 that getStartTime gives.
    EXPECT_EQ(value.asDouble(), 4.0) << "the event's own property";
    EXPECT_TRUE(item.getProperty(value, "offset"));
    EXPECT_FALSE(item.setProperty("offset", Variant(1.0)));
}

// The box a script property answers, or null.
AutoPtr<BoxedMediaTime> boxProperty(Object& object, const char* name) {
    Variant value;
    if (!object.getProperty(value, CString(name)) || !value.isObject())
        return nullptr;
    // Takes a reference of its own, because the Variant that carries the box goes away when this
    // function returns.
    return share(nativeCast<BoxedMediaTime>(value.objectValue()));
}

// Regions and items answer their times to scripts as media time boxes in their own context and
// format, and write them into boxes a script hands them.
TEST(EventRegionTest, ScriptsReadTimesAsMediaTimeBoxes) {
    RegionFixture f;
    auto region = f.region(2.0, kMusical);
    // With the region from 2 s to 6 s, its musical times are 4 and 12 and its length is 8.
    region->getEnd().setTime(6.0);
    auto event = adopt(new LyricsEvent);
    event->setStartTime(4.0);
    auto seconds = f.region(10.0, kSeconds);
    auto item = adopt(new EventItem(seconds.get(), event.get()));
    const struct {
        const char* name;
        Object* object;
        const char* property;
        TimeFormat format;
        double time;
    } cases[] = {
        {"region start", region.get(), "startTime", kMusical, 4.0},
        {"region end", region.get(), "endTime", kMusical, 12.0},
        {"region length", region.get(), "lengthTime", kMusical, 8.0},
        {"item start", item.get(), "startTime", kSeconds, 14.0},
        {"item end", item.get(), "endTime", kSeconds, 14.0},
        {"item length", item.get(), "lengthTime", kSeconds, 0.0},
    };
    // Each box carries the context and format of the region behind it, so a script can convert it
    // further without asking the region. The properties cannot be set.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto box = boxProperty(*c.object, c.property);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->time.getContext(), f.context.get());
        EXPECT_EQ(box->time.getFormat(), c.format);
        EXPECT_DOUBLE_EQ(box->time.getTime(), c.time);
        EXPECT_FALSE(c.object->setProperty(CString(c.property), Variant(1.0)));
    }

    // Here the box decides the format: the same region start is written as 2 into a box of seconds
    // and as 4 into one of quarter notes.
    const struct {
        const char* method;
        TimeFormat boxFormat;
        double written;
    } methods[] = {
        {"getStartTime", kSeconds, 2.0},
        {"getStartTime", kMusical, 4.0},
        {"getEndTime", kSeconds, 6.0},
        {"getEndTime", kMusical, 12.0},
    };
    for (const auto& m : methods) {
        SCOPED_TRACE(std::string(m.method) + " " + std::to_string(m.boxFormat));
        // The box has no context. The conversion uses the region's, and the box must not be given
        // one by the call.
        auto box = adopt(new BoxedMediaTime(MediaTime(nullptr, m.boxFormat, -1.0)));
        Variant result;
        EXPECT_TRUE(region->invokeMethod(result, Message(CString(m.method), Variant(box->asUnknown()))));
        EXPECT_DOUBLE_EQ(box->time.getTime(), m.written);
        EXPECT_EQ(box->time.getFormat(), m.boxFormat);
        EXPECT_EQ(box->time.getContext(), nullptr);
        // A missing argument or one of another class: nothing written, still a success.
        EXPECT_TRUE(region->invokeMethod(result, Message(CString(m.method))));
        EXPECT_TRUE(region->invokeMethod(result, Message(CString(m.method), Variant(event->asUnknown()))));
        // The lyric passed in place of a box must not have its start changed.
        EXPECT_DOUBLE_EQ(event->getStartTime(), 4.0);
    }
    Variant result;
    // A name that the region does not know is reported as a failure, unlike a known method with a
    // bad argument.
    EXPECT_FALSE(region->invokeMethod(result, Message(CString("getLength"))));

    const struct {
        const char* record;
        std::vector<std::string> names;
    } records[] = {
        {"EventRegion", {"getStartTime", "getEndTime"}},
        {"EventItem", {"clone"}},
    };
    for (const auto& r : records) {
        SCOPED_TRACE(r.record);
        MetaClass* record = ClassRegistry::instance().findClass(r.record);
        ASSERT_NE(record, nullptr);
        std::vector<std::string> names;
        // The table may be null, and it ends with an entry without a name.
        for (const MethodDefinition* m = record->getMethodNames(); m && m->name; m++)
            names.push_back(m->name);
        // The order counts too, since the names are compared as sequences.
        EXPECT_EQ(names, r.names);
    }
}

// An item answers IEventItem with its event and region behind it; its clone holds a clone of
// the event and no region.
TEST(EventRegionTest, ItemsAnswerTheirInterfaceAndCloneTheirEvent) {
    RegionFixture f;
    auto region = f.region(10.0, kSeconds);
    auto event = adopt(new LyricsEvent);
    event->setStartTime(4.0);
    event->setText(String::fromASCII("la"));
    auto item = adopt(new EventItem(region.get(), event.get()));
    auto face = queryInterfacePtr<IEventItem>(item->asUnknown());
    ASSERT_NE(face, nullptr);
    // The casts turn both sides into pointers of the same interface. With several bases, the
    // address of an interface can differ from that of the object.
    EXPECT_EQ(face->getEventData(), static_cast<ITimeEventData*>(event.get()));
    EXPECT_EQ(face->getRegionInterface(), static_cast<IEventRegion*>(region.get()));
    MediaTime out(nullptr, kSeconds, 0.0);
    EXPECT_EQ(face->getStartTime(out).getTime(), 14.0);
    EXPECT_EQ(face->getTimeFormat(), kSeconds);
    EXPECT_EQ(face->getEventList(), nullptr);

    Variant result;
    ASSERT_TRUE(item->invokeMethod(result, Message(CString("clone"))));
    // The copy is borrowed from result, which stays in scope until the end of the test.
    auto* copy = result.isObject() ? nativeCast<EventItem>(result.objectValue()) : nullptr;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getRegion(), nullptr);
    auto* copied = dynamic_cast<LyricsEvent*>(copy->getEvent());
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, event.get());
    EXPECT_EQ(copied->getStartTime(), 4.0);
    EXPECT_EQ(toUTF8(copied->getText()), "la");
    // Start and text are alike, but equality asks for the same event object, and the clone has its
    // own.
    EXPECT_FALSE(copy->equals(*item)) << "another event object";
    EXPECT_EQ(queryInterfacePtr<IEventItem>(copy->asUnknown())->getRegionInterface(), nullptr);

    auto empty = adopt(new EventItem);
    Variant nothing;
    ASSERT_TRUE(empty->invokeMethod(nothing, Message(CString("clone"))));
    // The call succeeds without an event to clone. Both a Variant without an object and one with a
    // null object count as nothing here.
    EXPECT_FALSE(nothing.isObject() && nothing.objectValue() != nullptr);
    EXPECT_EQ(queryInterfacePtr<IEventItem>(empty->asUnknown())->getEventData(), nullptr);
}

// A source of regions (and of whatever else a source may hand out).
class RegionSource : public Object, public IEventRegionSource {
public:
    // The class has two bases with IUnknown methods. The macro has to declare queryInterface,
    // which is defined below the class.
    QUORIX_UNKNOWN_FORWARD(Object)
    RegionSource() { objects.setOwnsObjects(true); }
    // The list owns what it holds, so it is given a new reference. The caller keeps its own, and
    // even an object from a temporary pointer stays alive in the source.
    void add(Object* object) { objects.add(share(object).detach()); }
    // True as soon as anything is held, also an object that is no region. Whoever walks the source
    // has to check each object.
    bool hasRegions() override { return !objects.isEmpty(); }
    Iterator* newRegionIterator() override { return objects.newIterator(); }
    void addRegionObserver(IEventRegionObserver* observer) override { observers.add(observer); }
    void removeRegionObserver(IEventRegionObserver* observer) override { observers.remove(observer); }
    void notifyObservers(IUnknown* subject, int32 what, const Variant& argument) override {
        observers.notify(subject, what, argument);
    }

private:
    ObjectList objects;
    EventRegionObservers observers;
};

tresult RegionSource::queryInterface(const UID& iid, void** object) {
    // The macro answers the one interface added here; everything else is left to Object.
    QUORIX_QUERY_INTERFACE(iid, object, IEventRegionSource)
    return Object::queryInterface(iid, object);
}

// Builds a list from pairs of start and verse. Each text is the prefix and the place of the pair
// in the argument, so "v3" names the fourth pair wherever the list sorts it.
AutoPtr<LyricsEventList> lyricsAt(std::initializer_list<std::pair<double, int32>> startsAndVerses, const char* prefix) {
    auto list = adopt(new LyricsEventList);
    int n = 0;
    for (const auto& [start, verse] : startsAndVerses) {
        auto event = adopt(new LyricsEvent);
        event->setStartTime(start);
        event->setVerse(verse);
        event->setText(String::fromASCII((std::string(prefix) + std::to_string(n++)).c_str()));
        list->addEvent(event.detach());
    }
    return list;
}

std::string textOf(TimeEvent* event) {
    // Gives "?" for a null event or one that is no lyric, so a wrong event fails the comparison
    // instead of crashing the test.
    auto* lyric = dynamic_cast<LyricsEvent*>(event);
    return lyric ? toUTF8(lyric->getText()) : "?";
}

// The regions are added out of order, mixed with things that give no lyrics, and must come out by
// start: a at 1 s, c at 3 s, e at 5 s.
TEST(RegionEventIteratorTest, WalksRegionsByTheirStarts) {
    RegionFixture f;
    auto source = adopt(new RegionSource);
    source->add(f.region(5.0, kSeconds, 0, lyricsAt({{0, 0}}, "e").get()).get());
    source->add(adopt(new LyricsEvent).get());  // no region: passed over
    source->add(f.region(1.0, kSeconds, 0, lyricsAt({{0, 0}, {1, 0}}, "a").get()).get());
    source->add(f.region(3.0, kSeconds, 0, lyricsAt({}, "x").get()).get());  // empty: passed over
    source->add(f.region(3.0, kSeconds, 0, lyricsAt({{0, 0}}, "c").get()).get());
    source->add(f.region(2.0, kSeconds).get());  // a list that holds no lyrics
    const MediaTimeRange range{MediaTime(f.context.get(), kSeconds, 0.0), MediaTime(f.context.get(), kSeconds, 100.0)};
    RegionEventIterator iterator(source.get(), range);
    // Of the six objects added, the lyric is no region and does not count. The empty region and
    // the one without lyrics do count; they are passed over later, during the walk.
    EXPECT_EQ(iterator.countRegions(), 5);

    // The iterator holds its regions: the source may go.
    source = nullptr;
    std::vector<std::string> walked;
    std::vector<bool> firsts;
    bool newRegion = false;
    while (TimeEvent* event = iterator.nextEvent(newRegion)) {
        walked.push_back(textOf(event));
        firsts.push_back(newRegion);
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"a0", "a1", "c0", "e0"}));
    // The flag is true for the first event delivered from a region: a0, c0 and e0. The regions
    // passed over in between leave no trace in it.
    EXPECT_EQ(firsts, (std::vector<bool>{true, false, true, true}));
    // Asking again after the end is allowed and still gives null.
    EXPECT_EQ(iterator.nextEvent(newRegion), nullptr);
}

TEST(RegionEventIteratorTest, ReturnsTheVerseInsideTheRange) {
    RegionFixture f;
    auto source = adopt(new RegionSource);
    // Event times in quarter notes from a region at 10 s: quarter q lies at 10 + q / 2 s.
    source->add(f.region(10.0, kMusical, 0, lyricsAt({{0, 0}, {2, 1}, {4, 1}, {6, 0}, {8, 1}, {10, 1}}, "v").get()).get());
    // The start of a range is included and its end is not. From 11.01 to 15 s verse 1 therefore
    // gives v2 at 12 s and v4 at 14 s: v1 at 11 s is too early, v3 belongs to verse 0, and v5 lies
    // on the end.
    struct Case {
        int32 verse;
        double from, to;  // seconds
        std::vector<std::string> expected;
    } cases[] = {
        {0, 0, 100, {"v0", "v3"}},
        {1, 0, 100, {"v1", "v2", "v4", "v5"}},
        {1, 11, 14, {"v1", "v2"}},  // v1 at the start: in; v4 at the end: out
        {1, 11.01, 15, {"v2", "v4"}},
        {2, 0, 100, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.verse) + " " + std::to_string(c.from) + ".." + std::to_string(c.to));
        // The range in quarter notes through the context.
        const MediaTimeRange range{MediaTime(f.context.get(), kSeconds, c.from),
                                   MediaTime(f.context.get(), kMusical, c.to * 2.0)};
        // A new iterator for each row, since a walk uses its iterator up. The verse is set before
        // the first step.
        RegionEventIterator iterator(source.get(), range);
        iterator.setVerse(c.verse);
        std::vector<std::string> found;
        bool newRegion = false;
        while (TimeEvent* event = iterator.nextInVerse(newRegion))
            found.push_back(textOf(event));
        EXPECT_EQ(found, c.expected);
    }
}

TEST(EventCollectionTest, CollectionsAndTheirStarts) {
    EventCollection collection;
    EXPECT_EQ(collection.getTimeFormat(), kMusical);
    // The 7 must be overwritten: an empty collection starts at 0.
    MediaTime out(nullptr, kSeconds, 7.0);
    EXPECT_EQ(collection.getStartTime(out).getTime(), 0.0);

    auto lyrics = adopt(createLyricsFromText(String::fromASCII("a\nb\n")));
    ASSERT_NE(lyrics, nullptr);
    RegionFixture f;
    MediaTime seconds(f.context.get(), kSeconds, 0.0);
    EXPECT_EQ(lyrics->getStartTime(seconds).getTime(), 0.0);
    auto later = adopt(new LyricsEventCollection);
    auto event = adopt(new LyricsEvent);
    event->setStartTime(8.0);
    ASSERT_TRUE(later->addEvent(event.detach()));
    EXPECT_EQ(later->getStartTime(seconds).getTime(), 4.0) << "8 quarter notes at 0.5 s";
    // The events are in quarter notes and the caller asks for seconds. Without a context there is
    // no tempo to convert by, so the answer is 0 and not 8.
    MediaTime bare(nullptr, kSeconds, 1.0);
    EXPECT_EQ(later->getStartTime(bare).getTime(), 0.0) << "another format without a context";
}

TEST(EventCollectionTest, ConvertersTurnCollectionsIntoBundlesAndBack) {
    // The converters have to be registered before the first question to the ObjectConverter.
    ASSERT_TRUE(runInitializers());
    EXPECT_TRUE(EventCollection::metaClass.classID == EventCollection::kClassID);
    ObjectConverter& converter = ObjectConverter::instance();

    auto lyrics = adopt(createLyricsFromText(String::fromASCII("word\n")));
    ASSERT_NE(lyrics, nullptr);
    ASSERT_TRUE(converter.canConvert(lyrics->asUnknown(), MultiItemCollection::kClassID));
    auto* converted = converter.convert(lyrics->asUnknown(), MultiItemCollection::kClassID);
    // The result of convert comes with a reference for the caller, which is adopted here. The
    // results further down are released by hand for the same reason.
    auto bundle = adopt(nativeCast<MultiItemCollection>(converted));
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->countItems(), 1);
    // The bundle holds the collection itself and no copy, and finds it by its exact class as well
    // as by a base class.
    EXPECT_EQ(bundle->findItem(LyricsEventCollection::kClassID), lyrics.get());
    EXPECT_EQ(bundle->findItem(EventCollection::kClassID), lyrics.get()) << "by a base class too";

    // A bundle into the collection it holds.
    auto plain = adopt(new EventCollection);
    auto both = adopt(new MultiItemCollection);
    // The bundle takes over the reference it is given, so a new one is made and detached while the
    // test keeps its own.
    both->addItem(share(plain.get()).detach());
    both->addItem(share(lyrics.get()).detach());
    // Both held collections fit, since the lyrics are an EventCollection too. The order of adding
    // decides, and plain was added first.
    auto* first = converter.convert(both->asUnknown(), EventCollection::kClassID);
    EXPECT_EQ(nativeObjectCast(first), plain.get()) << "the first held collection";
    if (first)
        first->release();
    // The more specific class skips plain, which is no lyrics collection, and finds the second
    // item.
    auto* lyric = converter.convert(both->asUnknown(), LyricsEventCollection::kClassID);
    EXPECT_EQ(nativeObjectCast(lyric), lyrics.get());
    if (lyric)
        lyric->release();
    // The reverse is refused: a plain collection cannot become one of lyrics.
    EXPECT_FALSE(converter.canConvert(plain->asUnknown(), LyricsEventCollection::kClassID));
    IUnknown* self = converter.convert(both->asUnknown(), MultiItemCollection::kClassID);
    // The conversion hands back the same object with another reference, so it must be released
    // like a new one.
    EXPECT_TRUE(isSameObject(self, both->asUnknown())) << "a bundle is one already";
    if (self)
        self->release();

    // A copy holds clones.
    auto copy = adopt(static_cast<MultiItemCollection*>(both->clone()));
    ASSERT_EQ(copy->countItems(), 2);
    // The lookup by the base class finds the first item again; in the copy it must be another
    // object than the original's.
    EXPECT_NE(copy->findItem(EventCollection::kClassID), plain.get());
}

}  // namespace
