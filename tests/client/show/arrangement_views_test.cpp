// The arrangement's time line and overviews: "timeFormat" switching the ruler and the snapper,
// the format and the time line's zoom kept in the user settings from one run to the next (a
// damaged zoom falls back to the default), the overviews made by name, filled from the
// arrangement's lists and sending what a tap on a section asks for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "memory_network.h"
#include "quorix/client/clientroot.h"
#include "quorix/object/attributequeue.h"
#include "quorix/object/classregistry.h"
#include "quorix/storage/settings.h"
#include "quorix/system/system.h"
#include "tessaly/show/arrangementcomponent.h"
#include "tessaly/show/arrangementoverview.h"
#include "tessaly/views/timeline/timeruler.h"
#include "test_text.h"

namespace ArrangementViewTests {

using namespace Tessaly;
using Quorix::Test::MemoryNetwork;
using Quorix::Test::toUTF8;

// strncpy adds no NUL when the name fills all of its kNameSize - 1 characters, so the last byte of
// item.name has to be zero already when the item is made.
DAWDataItem record(uint32 kind, double start, double end, const char* name, uint32 color = 0) {
    DAWDataItem item;
    item.kind = kind;
    item.start = start;
    item.end = end;
    item.color = color;
    std::strncpy(item.name, name, DAWDataItem::kNameSize - 1);
    return item;
}

// Goes straight to the model's updateList, past the payload reader. The append flag is false, so
// each call replaces the whole list of that kind and leaves the lists of other kinds as they were.
void setList(DAWDataModel& data, uint32 kind, std::initializer_list<DAWDataItem> items) {
    DAWDataList list;
    list.kind = kind;
    for (const DAWDataItem& item : items)
        list.items.add(item);
    data.updateList(list, false);
}

class ArrangementViewsTest : public ::testing::Test {
protected:
    // Declared first and so destroyed last: members go in reverse order, and the network outlives
    // the root and the arrangement that may send through it.
    MemoryNetwork net;
    AutoPtr<ClientRootComponent> root = adopt(new ClientRootComponent);
    // Not owned. The root takes the component over in SetUp, so this pointer is good for as long
    // as the root keeps that child.
    RemoteComponent* transport = nullptr;
    AutoPtr<ArrangementComponent> arrangement;

    void SetUp() override {
        // The reset comes before the arrangement is made, because the arrangement reads its zoom
        // and parameters from the user settings while it starts up. Left-over settings would
        // change the defaults the tests compare with.
        Settings::resetUserSettings();
        auto component = adopt(new RemoteComponent(String::fromASCII("transport")));
        component->getParameters().addString("primaryTime", 10);
        // Taken before the move below, which leaves component empty.
        transport = component.get();
        ASSERT_TRUE(root->addChild(std::move(component)));
        arrangement = makeArrangement();
    }
    void TearDown() override {
        // Delivers the signals still queued while the arrangement is alive to receive them. The
        // order below matters too: terminate() writes the zoom and the parameters to the user
        // settings, so the last reset has to follow it or the next test would start with this
        // one's values.
        GetSignalHandler()->flush();
        arrangement->terminate();
        arrangement = nullptr;
        Settings::resetUserSettings();
    }
    // Can be called again on the same transport, which is how the tests play a restart. The result
    // of initialize is checked with EXPECT, since ASSERT needs a function that returns void.
    // Whoever takes the component has to call terminate() before letting it go.
    AutoPtr<ArrangementComponent> makeArrangement() {
        auto made = adopt(new ArrangementComponent(transport));
        EXPECT_EQ(made->initialize(nullptr), kResultOk);
        return made;
    }
    Attributes& section() {
        return *Settings::getUserSettings().getAttributes(String::fromASCII(ArrangementComponent::kSettingsSection));
    }
    // The one time packet a locate sent: its first entry's fields, empty when nothing went.
    std::vector<uint16> sentFields() {
        // Two packets, or one of another size, give the empty vector as well. It never equals an
        // expected list of four fields, so a locate sent twice fails the test just like one not
        // sent.
        if (net.sent.size() != 1u || net.sent.back().size() != sizeof(TimePacket))
            return {};
        TimePacket p{};
        // Copied out instead of cast, as a byte buffer promises no alignment for a TimePacket.
        std::memcpy(&p, net.sent.back().data(), sizeof p);
        return std::vector<uint16>(p.entries[0].fields, p.entries[0].fields + 4);
    }
};

TEST_F(ArrangementViewsTest, TimeFormatSwitchesTheRulerAndTheSnapper) {
    IParameter* format = arrangement->findParameter("timeFormat");
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->getTag(), ArrangementComponent::kTimeFormatTag);
    EXPECT_TRUE(format->isFlag(ParamFlags::kStorable));
    struct Case {
        int32 value;
        TimeFormat shown;
    };
    // The order 1, 0, 1 makes the second and third steps real changes, whatever format the
    // arrangement started with. All three readers are asked after each step, so one that follows
    // in one direction only is found.
    for (const Case& c : {Case{1, TimeFormats::kMusical}, Case{0, TimeFormats::kSeconds}, Case{1, TimeFormats::kMusical}}) {
        format->setValue(Variant(c.value), true);
        EXPECT_EQ(arrangement->getTimeLine().getRuler().getFormat(), c.shown) << c.value;
        EXPECT_EQ(arrangement->getSnapper().getTimeFormat(), c.shown) << c.value;
        EXPECT_EQ(arrangement->getTimeFormat(), c.shown) << c.value;
    }
}

TEST_F(ArrangementViewsTest, FormatAndZoomComeBackAfterARestart) {
    // Shows that the 0.05 set below differs from the starting value; otherwise finding it again
    // after the restart would prove nothing.
    EXPECT_DOUBLE_EQ(arrangement->getTimeLine().getZoom(), ArrangementComponent::kDefaultZoom);
    arrangement->findParameter("timeFormat")->setValue(Variant(int32(1)), true);
    arrangement->getTimeLine().setZoom(0.05);
    // The settings are written here, not when the zoom is set. The checks that follow look at the
    // stored form before a second arrangement exists that could write it too.
    arrangement->terminate();
    EXPECT_DOUBLE_EQ(section().getFloat(CString(ArrangementComponent::kZoomSetting)), 0.05);
    // The parameters are kept as a nested attributes object beside the zoom. The time format comes
    // back from there.
    ASSERT_NE(nativeCast<PersistentAttributes>(section().getObject(CString("params"))), nullptr);

    // The assignment lets go of the first arrangement, already terminated. From here TearDown
    // deals with the second one only.
    arrangement = makeArrangement();
    EXPECT_DOUBLE_EQ(arrangement->getTimeLine().getZoom(), 0.05);
    EXPECT_EQ(arrangement->getTimeFormat(), TimeFormats::kMusical);
    EXPECT_EQ(arrangement->getTimeLine().getRuler().getFormat(), TimeFormats::kMusical);
    EXPECT_EQ(arrangement->getSnapper().getTimeFormat(), TimeFormats::kMusical);
}

TEST_F(ArrangementViewsTest, AStoredZoomIsReadWhenItIsAPositiveNumber) {
    const String text = String::fromASCII("0.5");
    struct Case {
        const char* name;
        Variant stored;
        double zoom;
    };
    // The text "0.5" would be a usable zoom if it were converted, so getting the default shows
    // that only numbers count. The last two values need a check of their own: each comparison with
    // NaN is false, so a test for "zoom <= 0" lets it pass, and infinity is greater than zero.
    const Case cases[] = {
        {"float", Variant(0.04), 0.04},
        {"integer", Variant(int64(1)), 1.0},
        {"text", Variant(text), ArrangementComponent::kDefaultZoom},
        {"zero", Variant(0.0), ArrangementComponent::kDefaultZoom},
        {"negative", Variant(-3.0), ArrangementComponent::kDefaultZoom},
        {"not a number", Variant(std::numeric_limits<double>::quiet_NaN()), ArrangementComponent::kDefaultZoom},
        {"infinite", Variant(std::numeric_limits<double>::infinity()), ArrangementComponent::kDefaultZoom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be stored before makeArrangement, which reads it. The terminate() at the end of a
        // round writes that arrangement's zoom to the same setting, and the next round overwrites
        // it here.
        section().setAttribute(CString(ArrangementComponent::kZoomSetting), c.stored);
        AutoPtr<ArrangementComponent> again = makeArrangement();
        EXPECT_DOUBLE_EQ(again->getTimeLine().getZoom(), c.zoom);
        again->terminate();
    }
}

TEST_F(ArrangementViewsTest, OverviewsAreMadeByName) {
    struct Case {
        const char* name;
        bool made;
    };
    // The match is exact: another case of the letters, an empty name and a name the arrangement
    // has no view for give null, not some default view.
    for (const Case& c : {Case{"TimeLineOverview", true}, Case{"ShowTimeLineOverview", true},
                          Case{"timelineoverview", false}, Case{"", false}, Case{"LyricsDisplay", false}}) {
        // adopt takes over the reference createView hands out and also accepts the null of the
        // refused names, so no case leaks a view.
        AutoPtr<IView> view = adopt(arrangement->createView(CString(c.name), Variant(), Rect(0, 0, 400, 40)));
        EXPECT_EQ(view != nullptr, c.made) << c.name;
    }
}

// By name the class registry makes a plain control for either overview (the real ones are the
// arrangement's); the show's overview is the arranger overview with another drawing.
TEST_F(ArrangementViewsTest, TheOverviewRecordsMakePlainControlsByName) {
    struct Case {
        const char* name;
        const char* parent;
    };
    // The two cases form one chain: DAWShowTimeLineOverview derives from DAWTimeLineOverview, and
    // that from ArrangerOverview.
    for (const Case& c : {Case{"DAWTimeLineOverview", "ArrangerOverview"},
                          Case{"DAWShowTimeLineOverview", "DAWTimeLineOverview"}}) {
        SCOPED_TRACE(c.name);
        MetaClass* record = ClassRegistry::instance().findClass(c.name);
        ASSERT_NE(record, nullptr);
        ASSERT_NE(record->getParent(), nullptr);
        EXPECT_STREQ(record->getParent()->getName(), c.parent);
        auto made = adopt(record->createObject());
        auto* control = dynamic_cast<UserControl*>(made.get());
        ASSERT_NE(control, nullptr);
        // Compares the exact class, which a derived control would fail although the cast above
        // accepts it. The real overviews take an arrangement in their constructor, and the
        // registry has none to give.
        EXPECT_EQ(control->getClass(), &UserControl::metaClass) << "a plain control";
        AutoPtr<IView> view = control->takeView();
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->getSize().isEmpty());
    }
    // Gives the song an end at 20 seconds before the overview is made, so the view starts with a
    // song to lay out.
    setList(arrangement->getDataModel(), DAWDataKind::kMarkers, {record(DAWDataKind::kSongEnd, 20, 20, "")});
    // takeView hands the view over to showView, and no other owner is kept here. The raw pointer
    // may be used only while showView lives. The tests below make their overviews in the same way.
    auto* show = new DAWShowTimeLineOverview(*arrangement, Rect(0, 0, 400, 80));
    AutoPtr<IView> showView = show->takeView();
    EXPECT_GT(show->getContentRect().getWidth(), 0);
    // The class record and the C++ type each have their own notion of inheritance; this line and
    // the next check that the two agree.
    EXPECT_TRUE(show->canCast(&DAWTimeLineOverview::metaClass));
    EXPECT_NE(dynamic_cast<DAWTimeLineOverview*>(show), nullptr);
    // The whole view is the arranger row: no ruler, loop bar or markers below it.
    Rect row;
    Rect time;
    show->getAreas(row, time);
    EXPECT_EQ(row, Rect(0, 0, show->getContentRect().getWidth(), 80));
    EXPECT_TRUE(time.isEmpty());
}

// An overview made with a time line of its own fits the song to its width without touching the
// arrangement's zoom (which the song strip shows and the settings keep), also after the lists
// changed; without the data it draws on the arrangement's time line.
TEST_F(ArrangementViewsTest, AnOverviewWithATimeLineOfItsOwnLeavesTheArrangementsZoom) {
    for (const char* name : {ArrangementComponent::kTimeLineOverview, ArrangementComponent::kShowTimeLineOverview}) {
        SCOPED_TRACE(name);
        // Read before a view is made, so that any change an overview causes shows in the
        // comparison below.
        const double zoom = arrangement->getTimeLine().getZoom();
        // The empty Variant asks for nothing special, and the view then works on the arrangement's
        // own time line object.
        AutoPtr<IView> shared = adopt(arrangement->createView(CString(name), Variant(), Rect(0, 0, 400, 40)));
        ArrangerOverview* onShared = ArrangerOverview::fromView(shared.get());
        ASSERT_NE(onShared, nullptr);
        EXPECT_EQ(onShared->getTimeLine(), &arrangement->getTimeLine());

        // The creation data decides: with kOwnTimeLine as an int32 the overview gets a separate
        // time line under the same view name.
        AutoPtr<IView> own = adopt(arrangement->createView(
            CString(name), Variant(int32(ArrangementComponent::kOwnTimeLine)), Rect(0, 0, 400, 40)));
        ArrangerOverview* overview = ArrangerOverview::fromView(own.get());
        ASSERT_NE(overview, nullptr);
        ASSERT_NE(overview->getTimeLine(), nullptr);
        EXPECT_NE(overview->getTimeLine(), &arrangement->getTimeLine());
        // Only the time line is separate. The time context is shared, so a time converts to other
        // formats alike in the overview and in the arrangement.
        EXPECT_EQ(overview->getTimeLine()->getContext(), &arrangement->getTimeContext());
        overview->setFittedRange(0.0, 20.0);
        // The zoom is in seconds per pixel: 20 seconds over a width of 400 give 0.05.
        EXPECT_DOUBLE_EQ(overview->getTimeLine()->getZoom(), 20.0 / 400);
        EXPECT_DOUBLE_EQ(arrangement->getTimeLine().getZoom(), zoom);

        // The song end is the end of the range fitted above, so 20.0 / 400 stays the right zoom
        // after the lists changed. The flush delivers queued signals first, so that the checks see
        // the view after it reacted.
        setList(arrangement->getDataModel(), DAWDataKind::kMarkers, {record(DAWDataKind::kSongEnd, 20, 20, "")});
        GetSignalHandler()->flush();
        EXPECT_NE(overview->getTimeLine(), &arrangement->getTimeLine()) << "kept when the lists change";
        EXPECT_DOUBLE_EQ(overview->getTimeLine()->getZoom(), 20.0 / 400);
    }
    EXPECT_EQ(ArrangerOverview::fromView(nullptr), nullptr);
}

TEST_F(ArrangementViewsTest, TheOverviewsShowTheArrangementsLists) {
    DAWDataModel& data = arrangement->getDataModel();
    // The lists are filled before the overviews are made, so the first checks cover what an
    // overview reads on creation; the updates at the end of the test cover what it follows later.
    // The ranges differ from list to list, so a view that reads the wrong one is noticed.
    setList(data, DAWDataKind::kArranger,
            {record(DAWDataKind::kArranger, 0, 2, "Intro", 0x00302010), record(DAWDataKind::kArranger, 2, 4, "Verse")});
    setList(data, DAWDataKind::kMarkers,
            {record(DAWDataKind::kSongStart, 0, 0, ""), record(DAWDataKind::kMarkers, 1, 1, "Cue"),
             record(DAWDataKind::kSongEnd, 6, 6, "")});
    setList(data, DAWDataKind::kSections, {record(DAWDataKind::kSections, 0, 3, "A"), record(DAWDataKind::kSections, 3, 6, "B")});
    setList(data, DAWDataKind::kChords, {record(DAWDataKind::kChords, 0, 1, "Am")});

    auto* song = new DAWTimeLineOverview(*arrangement, Rect(0, 0, 400, 40));
    AutoPtr<IView> songView = song->takeView();
    auto* show = new DAWShowTimeLineOverview(*arrangement, Rect(0, 0, 400, 40));
    AutoPtr<IView> showView = show->takeView();

    // Turns blocks into one string each, with the six decimals of std::to_string, so that a whole
    // list is compared at once and a failure prints readable text.
    const auto names = [](const std::vector<OverviewBlock>& blocks) {
        std::vector<std::string> out;
        for (const OverviewBlock& block : blocks)
            out.push_back(toUTF8(block.name) + " " + std::to_string(block.start) + "-" + std::to_string(block.end));
        return out;
    };
    // A reference, not a copy: the checks after the time packets and the new list read the updated
    // state through it.
    const ArrangerOverviewModel& songModel = song->getModel();
    EXPECT_EQ(names(songModel.sections), (std::vector<std::string>{"Intro 0.000000-2.000000", "Verse 2.000000-4.000000"}));
    // The lowest byte of the record's color is the first component: 0x00302010 becomes 0x10, 0x20,
    // 0x30.
    EXPECT_EQ(songModel.sections[0].color, Color(0x10, 0x20, 0x30));
    ASSERT_EQ(songModel.markers.size(), 3u);
    EXPECT_EQ(toUTF8(songModel.markers[1].name), "Cue");
    EXPECT_EQ(songModel.markers[2].kind, DAWDataKind::kSongEnd);
    EXPECT_TRUE(songModel.chords.empty());
    // The end comes from the song end marker at 6, not from the last section, which stops at 4.
    EXPECT_DOUBLE_EQ(songModel.endSeconds, 6.0);
    // No packet has arrived yet, so the position is at the start, inside "Intro" from 0 to 2.
    EXPECT_EQ(songModel.currentSection, 0);
    EXPECT_EQ(songModel.timeLine.get(), &arrangement->getTimeLine());
    EXPECT_EQ(songModel.snapper.get(), &arrangement->getSnapper());

    // The show's overview takes the sections and chords where the song's takes the arranger and
    // markers. Its markers stay empty although the arrangement holds three.
    const ArrangerOverviewModel& showModel = show->getModel();
    EXPECT_EQ(names(showModel.sections), (std::vector<std::string>{"A 0.000000-3.000000", "B 3.000000-6.000000"}));
    EXPECT_EQ(names(showModel.chords), (std::vector<std::string>{"Am 0.000000-1.000000"}));
    EXPECT_TRUE(showModel.markers.empty());

    // The host's position moves: the position and the current sections follow.
    TimePacket p{};
    p.header = makePacketHeader(PacketCode::kCT);
    p.count = 1;
    p.entries[0].format = TimeFormats::kSeconds;
    p.entries[0].sign = 1;
    // Field 2 holds the seconds. At 3 the song is in "Verse", from 2 to 4, and the show exactly at
    // the start of "B", which shows that a section's start belongs to it.
    p.entries[0].fields[2] = 3;
    arrangement->getTimeModel().onTimeUpdate(p);
    EXPECT_DOUBLE_EQ(songModel.position.getSeconds(), 3.0);
    EXPECT_EQ(songModel.currentSection, 1);
    EXPECT_EQ(showModel.currentSection, 1);
    p.entries[0].fields[2] = 9;
    arrangement->getTimeModel().onTimeUpdate(p);
    EXPECT_EQ(songModel.currentSection, -1) << "past the last section";

    // A new list is followed at once.
    setList(data, DAWDataKind::kArranger, {record(DAWDataKind::kArranger, 0, 10, "Whole")});
    EXPECT_EQ(names(songModel.sections), (std::vector<std::string>{"Whole 0.000000-10.000000"}));
    // No packet came in between: the position is still the 9 seconds of the last one, which lies
    // in 0 to 10. The new list alone moves the index from -1 back to 0.
    EXPECT_EQ(songModel.currentSection, 0);
}

// A tap on a section of the song asks the host for that section's start; on the show's strip
// it locates to the section's start too.
TEST_F(ArrangementViewsTest, ATapOnASectionLocatesToItsStart) {
    DAWDataModel& data = arrangement->getDataModel();
    // The second sections start at 1.5 here and at 2.25 in the sections list. The fractions bring
    // the milliseconds field into play, and the two different starts tell which list a tap was
    // answered from.
    setList(data, DAWDataKind::kArranger,
            {record(DAWDataKind::kArranger, 0, 1.5, "Intro"), record(DAWDataKind::kArranger, 1.5, 3, "Verse")});
    setList(data, DAWDataKind::kSections,
            {record(DAWDataKind::kSections, 0, 2.25, "A"), record(DAWDataKind::kSections, 2.25, 3, "B")});
    setList(data, DAWDataKind::kMarkers, {record(DAWDataKind::kSongEnd, 3, 3, "")});
    auto* song = new DAWTimeLineOverview(*arrangement, Rect(0, 0, 400, 40));
    AutoPtr<IView> songView = song->takeView();
    auto* show = new DAWShowTimeLineOverview(*arrangement, Rect(0, 0, 400, 40));
    AutoPtr<IView> showView = show->takeView();

    struct Case {
        const char* name;
        ArrangerOverview* view;
        int32 section;
        bool twice;
        std::vector<uint16> fields;  // hours, minutes, seconds, milliseconds
    };
    // 1.5 seconds are expected as 1 second and 500 milliseconds. The second case wants four zeros,
    // not an empty vector, so a double tap that sends nothing does not pass for a locate to the
    // start.
    const Case cases[] = {
        {"song, second section", song, 1, false, {0, 0, 1, 500}},
        {"song, first section, twice", song, 0, true, {0, 0, 0, 0}},
        {"show, second section", show, 1, false, {0, 0, 2, 250}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first point of the view on that section.
        Point where(-1, 0);
        // Searches by asking the view instead of fixing coordinates, so the test does not depend
        // on the layout. Both loops end as soon as where.x is set; if no point hits the section it
        // stays -1 and the ASSERT below stops the test.
        for (int32 x = 0; x < 400 && where.x < 0; x++)
            for (int32 y = 0; y < 40 && where.x < 0; y++)
                if (c.view->sectionAt(Point(x, y)) == c.section)
                    where = Point(x, y);
        ASSERT_GE(where.x, 0);
        // sentFields accepts exactly one packet, so the one from the previous case has to go
        // first.
        net.sent.clear();
        c.view->tapAt(where, c.twice);
        EXPECT_EQ(sentFields(), c.fields);
    }
}

// A scroll gesture on either overview scrubs: the host hears it begin, the locates on the way
// as scrub locates, and its end; afterwards a locate is a plain one again.
TEST_F(ArrangementViewsTest, AScrollGestureScrubsTheSong) {
    setList(arrangement->getDataModel(), DAWDataKind::kMarkers, {record(DAWDataKind::kSongEnd, 20, 20, "")});
    auto* song = new DAWTimeLineOverview(*arrangement, Rect(0, 0, 400, 40));
    AutoPtr<IView> songView = song->takeView();
    auto* show = new DAWShowTimeLineOverview(*arrangement, Rect(0, 0, 400, 40));
    AutoPtr<IView> showView = show->takeView();
    // Lists each sent time packet as its kind and its number of entries, such as "FCUp/1". Sent
    // bytes of another size are passed over. A kind of 0 is the plain locate; any other is a
    // four-character code with its first character in the highest byte.
    const auto kinds = [this] {
        std::vector<std::string> out;
        for (const auto& bytes : net.sent) {
            TimePacket p{};
            if (bytes.size() != sizeof p)
                continue;
            std::memcpy(&p, bytes.data(), sizeof p);
            std::string kind = p.kind == 0 ? "position" : std::string{char(p.kind >> 24), char(p.kind >> 16), char(p.kind >> 8), char(p.kind)};
            out.push_back(kind + "/" + std::to_string(p.count));
        }
        return out;
    };
    for (TimeLineOverviewBase* view : {static_cast<TimeLineOverviewBase*>(song), static_cast<TimeLineOverviewBase*>(show)}) {
        net.sent.clear();
        view->beginScroll();
        EXPECT_TRUE(arrangement->getTimeModel().isScrubbing());
        view->scrollBy(-50);
        view->endScroll();
        EXPECT_FALSE(arrangement->getTimeModel().isScrubbing());
        // The order counts: the begin and end packets carry no entry, and the two locates between
        // them carry one position each.
        EXPECT_EQ(kinds(), (std::vector<std::string>{"FCBe/0", "FCUp/1", "FCUp/1", "FCEn/0"}));
        net.sent.clear();
        // Sent after the gesture ended, so the kind has to be 0 again. A scrub state left behind
        // would show here as another kind.
        view->tap(Point(300, 30));
        EXPECT_EQ(kinds(), (std::vector<std::string>{"position/1"}));
    }
}

// What a view reads through the arrangement's adapter: the set-list entry around a time, the
// position as the host reports it, and a locate sent to the host.
TEST_F(ArrangementViewsTest, TheAdapterFindsTheSetListEntryAroundATime) {
    ArrangementTransport& adapter = arrangement->getTransportAdapter();
    MediaTimeContext* context = &arrangement->getTimeContext();
    EXPECT_EQ(adapter.getTimeContext(), context);
    // The first argument is the time asked for in seconds; the other two set the context and
    // format the answer is wanted in. Both ends start at -7, a number no entry has, so a range
    // left untouched is told from one that was filled in.
    const auto rangeAt = [&](double seconds, MediaTimeContext* outContext, TimeFormat outFormat) {
        MediaTimeRange out{MediaTime(outContext, outFormat, -7.0), MediaTime(outContext, outFormat, -7.0)};
        adapter.getSectionRangeAt(out, MediaTime(context, TimeFormats::kSeconds, seconds));
        return std::vector<double>{out.start.getTime(), out.end.getTime()};
    };
    // No set list: the time zone around the time.
    EXPECT_EQ(rangeAt(5.0, context, TimeFormats::kSeconds), (std::vector<double>{0.0, kMediaTimeEnd}));

    setList(arrangement->getDataModel(), DAWDataKind::kSetList,
            {record(DAWDataKind::kSetList, 0, 10, "One"), record(DAWDataKind::kSetList, 10, 25, "Two")});
    struct Case {
        const char* name;
        double seconds;
        MediaTimeContext* context;
        TimeFormat format;
        std::vector<double> range;
    };
    // An entry includes its start but not its end, so 10.0 belongs to "Two". A time before the
    // start gives the first entry, one after the last gives an empty range at 0. At 12.0 the range
    // 10 to 25 is converted to samples by the context; without a context nothing can convert it,
    // and the -7 stays.
    const Case cases[] = {
        {"in the first", 5.0, context, TimeFormats::kSeconds, {0.0, 10.0}},
        {"at the end of the first", 10.0, context, TimeFormats::kSeconds, {10.0, 25.0}},
        {"before the start", -3.0, context, TimeFormats::kSeconds, {0.0, 10.0}},
        {"after the last", 30.0, context, TimeFormats::kSeconds, {0.0, 0.0}},
        {"into samples", 12.0, context, TimeFormats::kSamples,
         {context->convert(10.0, TimeFormats::kSeconds, TimeFormats::kSamples),
          context->convert(25.0, TimeFormats::kSeconds, TimeFormats::kSamples)}},
        {"samples without a context keep their number", 12.0, nullptr, TimeFormats::kSamples, {-7.0, -7.0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rangeAt(c.seconds, c.context, c.format), c.range) << c.name;
}

class AdapterSignalLog : public Object {
public:
    std::vector<std::string> heard;
    void notify(ISubject*, const IMessage& message) override {
        std::string text = message.getID().str();
        // Signals without arguments are logged by their id alone; asking them for argument 0 would
        // read past their list.
        if (message.getArgCount() > 0)
            text += " " + std::to_string(message.getArg(0).asDouble());
        heard.push_back(text);
    }
};

TEST_F(ArrangementViewsTest, TheAdapterFollowsThePositionAndLocates) {
    ArrangementTransport& adapter = arrangement->getTransportAdapter();
    auto log = adopt(new AdapterSignalLog);
    adapter.addObserver(log->asObserver());
    TimePacket p{};
    p.header = makePacketHeader(PacketCode::kCT);
    p.count = 1;
    p.entries[0].format = TimeFormats::kSeconds;
    p.entries[0].sign = 1;
    p.entries[0].fields[2] = 7;
    p.entries[0].fields[3] = 250;
    // 7 seconds and 250 milliseconds make 7.25. The expected log holds one line, so a second
    // signal for the same packet would fail.
    arrangement->getTimeModel().onTimeUpdate(p);
    // Done before the locate and before log goes out of scope at the end of the test, so the
    // adapter is not left with an observer that is gone.
    adapter.removeObserver(log->asObserver());
    EXPECT_EQ(log->heard, std::vector<std::string>{"transportTimeChanged 7.250000"});
    EXPECT_DOUBLE_EQ(adapter.getCursorTime().getSeconds(), 7.25);
    EXPECT_FALSE(adapter.isLoopEnabled());

    net.sent.clear();
    adapter.locate(MediaTime(&arrangement->getTimeContext(), TimeFormats::kSeconds, 61.5));
    // 61.5 seconds are carried over into 1 minute, 1 second and 500 milliseconds.
    EXPECT_EQ(sentFields(), (std::vector<uint16>{0, 1, 1, 500}));

    // Detached (its arrangement gone), it neither follows nor sends.
    AutoPtr<ArrangementTransport> kept = share(&adapter);
    // kept holds a reference of its own, so the adapter outlives its arrangement; the name adapter
    // stays usable only through that. terminate() is what detaches it.
    arrangement->terminate();
    arrangement = makeArrangement();
    kept->locate(MediaTime(nullptr, TimeFormats::kSeconds, 1.0));
    // The one packet is still that of the locate to 61.5. The list was not cleared since, so any
    // packet from the detached adapter would make it two.
    EXPECT_EQ(net.sent.size(), 1u);
    MediaTimeRange out;
    kept->getSectionRangeAt(out, MediaTime(nullptr, TimeFormats::kSeconds, 1.0));
    EXPECT_EQ(out.start.getTime(), 0.0);
}

}  // namespace ArrangementViewTests
