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

DAWDataItem record(uint32 kind, double start, double end, const char* name, uint32 color = 0) {
    DAWDataItem item;
    item.kind = kind;
    item.start = start;
    item.end = end;
    item.color = color;
    std::strncpy(item.name, name, DAWDataItem::kNameSize - 1);
    return item;
}

void setList(DAWDataModel& data, uint32 kind, std::initializer_list<DAWDataItem> items) {
    DAWDataList list;
    list.kind = kind;
    for (const DAWDataItem& item : items)
        list.items.add(item);
    data.updateList(list, false);
}

class ArrangementViewsTest : public ::testing::Test {
protected:
    MemoryNetwork net;
    AutoPtr<ClientRootComponent> root = adopt(new ClientRootComponent);
    RemoteComponent* transport = nullptr;
    AutoPtr<ArrangementComponent> arrangement;

    void SetUp() override {
        Settings::resetUserSettings();
        auto component = adopt(new RemoteComponent(String::fromASCII("transport")));
        component->getParameters().addString("primaryTime", 10);
        transport = component.get();
        ASSERT_TRUE(root->addChild(std::move(component)));
        arrangement = makeArrangement();
    }
    void TearDown() override {
        GetSignalHandler()->flush();
        arrangement->terminate();
        arrangement = nullptr;
        Settings::resetUserSettings();
    }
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
        if (net.sent.size() != 1u || net.sent.back().size() != sizeof(TimePacket))
            return {};
        TimePacket p{};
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
    for (const Case& c : {Case{1, TimeFormats::kMusical}, Case{0, TimeFormats::kSeconds}, Case{1, TimeFormats::kMusical}}) {
        format->setValue(Variant(c.value), true);
        EXPECT_EQ(arrangement->getTimeLine().getRuler().getFormat(), c.shown) << c.value;
        EXPECT_EQ(arrangement->getSnapper().getTimeFormat(), c.shown) << c.value;
        EXPECT_EQ(arrangement->getTimeFormat(), c.shown) << c.value;
    }
}

TEST_F(ArrangementViewsTest, FormatAndZoomComeBackAfterARestart) {
    EXPECT_DOUBLE_EQ(arrangement->getTimeLine().getZoom(), ArrangementComponent::kDefaultZoom);
    arrangement->findParameter("timeFormat")->setValue(Variant(int32(1)), true);
    arrangement->getTimeLine().setZoom(0.05);
    arrangement->terminate();
    EXPECT_DOUBLE_EQ(section().getFloat(CString(ArrangementComponent::kZoomSetting)), 0.05);
    ASSERT_NE(nativeCast<PersistentAttributes>(section().getObject(CString("params"))), nullptr);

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
    for (const Case& c : {Case{"TimeLineOverview", true}, Case{"ShowTimeLineOverview", true},
                          Case{"timelineoverview", false}, Case{"", false}, Case{"LyricsDisplay", false}}) {
        AutoPtr<IView> view = adopt(arrangement->createView(CString(c.name), Variant(), Rect(0, 0, 400, 40)));
        EXPECT_EQ(view != nullptr, c.made) << c.name;
    }
}

TEST_F(ArrangementViewsTest, TheOverviewsShowTheArrangementsLists) {
    DAWDataModel& data = arrangement->getDataModel();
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

    const auto names = [](const std::vector<OverviewBlock>& blocks) {
        std::vector<std::string> out;
        for (const OverviewBlock& block : blocks)
            out.push_back(toUTF8(block.name) + " " + std::to_string(block.start) + "-" + std::to_string(block.end));
        return out;
    };
    const ArrangerOverviewModel& songModel = song->getModel();
    EXPECT_EQ(names(songModel.sections), (std::vector<std::string>{"Intro 0.000000-2.000000", "Verse 2.000000-4.000000"}));
    EXPECT_EQ(songModel.sections[0].color, Color(0x10, 0x20, 0x30));
    ASSERT_EQ(songModel.markers.size(), 3u);
    EXPECT_EQ(toUTF8(songModel.markers[1].name), "Cue");
    EXPECT_EQ(songModel.markers[2].kind, DAWDataKind::kSongEnd);
    EXPECT_TRUE(songModel.chords.empty());
    EXPECT_DOUBLE_EQ(songModel.endSeconds, 6.0);
    EXPECT_EQ(songModel.currentSection, 0);
    EXPECT_EQ(songModel.timeLine.get(), &arrangement->getTimeLine());
    EXPECT_EQ(songModel.snapper.get(), &arrangement->getSnapper());

    const ArrangerOverviewModel& showModel = show->getModel();
    EXPECT_EQ(names(showModel.sections), (std::vector<std::string>{"A 0.000000-3.000000", "B 3.000000-6.000000"}));
    EXPECT_EQ(names(showModel.chords), (std::vector<std::string>{"Am 0.000000-1.000000"}));
    EXPECT_TRUE(showModel.markers.empty());

    // A new list is followed at once.
    setList(data, DAWDataKind::kArranger, {record(DAWDataKind::kArranger, 0, 5, "Whole")});
    EXPECT_EQ(names(songModel.sections), (std::vector<std::string>{"Whole 0.000000-5.000000"}));
}

// A tap on a section of the song asks the host for that section's start; on the show's strip
// it locates to the section's start too.
TEST_F(ArrangementViewsTest, ATapOnASectionLocatesToItsStart) {
    DAWDataModel& data = arrangement->getDataModel();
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
    const Case cases[] = {
        {"song, second section", song, 1, false, {0, 0, 1, 500}},
        {"song, first section, twice", song, 0, true, {0, 0, 0, 0}},
        {"show, second section", show, 1, false, {0, 0, 2, 250}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first point of the view on that section.
        Point where(-1, 0);
        for (int32 x = 0; x < 400 && where.x < 0; x++)
            for (int32 y = 0; y < 40 && where.x < 0; y++)
                if (c.view->sectionAt(Point(x, y)) == c.section)
                    where = Point(x, y);
        ASSERT_GE(where.x, 0);
        net.sent.clear();
        c.view->tapAt(where, c.twice);
        EXPECT_EQ(sentFields(), c.fields);
    }
}

}  // namespace ArrangementViewTests
