// The host's arrangement: one component "Arrangement" holding the time model on the host's
// transport and the data model, taking the "Arranger" commands; a copy shares the time model
// and keeps lists of its own.
#include <gtest/gtest.h>

#include <cstring>

#include "quorix/client/remotecomponent.h"
#include "quorix/music/mediatimecontext.h"
#include "quorix/object/message.h"
#include "quorix/system/system.h"
#include "tessaly/show/arrangementcomponent.h"
#include "test_text.h"

using namespace Tessaly;
using Quorix::Test::toUTF8;

namespace {

// The name is copied up to kNameSize - 1 characters; for short ones such as "Am", strncpy fills
// the rest of that range with zeros.
DAWDataList oneChord(const char* name) {
    DAWDataList list;
    list.kind = DAWDataKind::kChords;
    DAWDataItem chord;
    std::strncpy(chord.name, name, DAWDataItem::kNameSize - 1);
    list.items.add(chord);
    return list;
}

TEST(ArrangementComponentTest, HoldsTheModelsOfItsTransport) {
    auto transport = adopt(new RemoteComponent(String::fromASCII("transport")));
    IParameter* primaryTime = transport->getParameters().addString("primaryTime", 10);
    auto arrangement = adopt(new ArrangementComponent(transport.get()));
    EXPECT_EQ(toUTF8(arrangement->getName()), "Arrangement");
    EXPECT_EQ(arrangement->getTimeModel().getTransport(), transport.get());
    // Compares addresses: the component hands out the time model's own context, not a second one.
    EXPECT_EQ(&arrangement->getTimeContext(), arrangement->getTimeModel().getContext());
    EXPECT_EQ(arrangement->getDataModel().getChords().getCount(), 0);

    // Zeroed first, so every field not set below is 0, including the sign, and the text still
    // comes out without a minus.
    ControlPacket packet{};
    packet.header = makePacketHeader(PacketCode::kCT);
    packet.count = 1;
    packet.entries[0].format = TimeFormats::kSeconds;
    // Field 2 holds the seconds, after hours and minutes, which is why 7 reads as 00:00:07.000.
    packet.entries[0].fields[2] = 7;
    arrangement->getTimeModel().onTimeUpdate(packet);
    String text;
    primaryTime->toString(text);
    EXPECT_EQ(toUTF8(text), "00:00:07.000");
    // Parameter changes are announced from the event loop, so they are delivered here while the
    // transport and the arrangement still exist.
    GetSignalHandler()->flush();
}

// The time line covers five minutes, 1024 pixels at first; initialize sets the kept zoom.
TEST(ArrangementComponentTest, TheTimeLineCoversFiveMinutes) {
    auto transport = adopt(new RemoteComponent(String::fromASCII("transport")));
    auto arrangement = adopt(new ArrangementComponent(transport.get()));
    const TimeLine& timeLine = arrangement->getTimeLine();
    EXPECT_EQ(timeLine.getStart().getTime(), 0.0);
    EXPECT_EQ(timeLine.getEnd().getTime(), 300.0);
    EXPECT_EQ(timeLine.getEnd().getFormat(), TimeFormats::kSeconds);
    // Zoom is seconds per pixel: 300 / 1024, about 0.293.
    EXPECT_DOUBLE_EQ(timeLine.getZoom(), 300.0 / 1024.0);
    EXPECT_EQ(timeLine.getContext(), &arrangement->getTimeContext());
}

TEST(ArrangementComponentTest, TakesTheArrangerCommands) {
    auto arrangement = adopt(new ArrangementComponent(nullptr));
    struct Case {
        const char* category;
        bool taken;
    };
    // The command name is the same in all cases, so the answer can depend on the category alone.
    for (const Case& c : {Case{"Arranger", true}, Case{"Marker", false}, Case{"Transport", false}}) {
        SCOPED_TRACE(c.category);
        const CommandMsg command(CString(c.category), CString("Locate Arranger Section 1"));
        EXPECT_EQ(arrangement->checkCommandCategory(command), c.taken);
    }
}

// A section is located by its number from 1; a number outside the arranger's sections is refused.
TEST(ArrangementComponentTest, LocatesASectionByItsNumberFromOne) {
    auto arrangement = adopt(new ArrangementComponent(nullptr));
    DAWDataList sections;
    sections.kind = DAWDataKind::kArranger;
    // Two adjoining sections, 0 to 30 and 30 to 60, which become numbers 1 and 2.
    for (const double start : {0.0, 30.0}) {
        DAWDataItem section;
        section.start = start;
        section.end = start + 30.0;
        sections.items.add(section);
    }
    // The false means replace; with true the items are added to those already there, as the copy
    // test below does.
    arrangement->getDataModel().updateList(sections, false);
    ASSERT_EQ(arrangement->getDataModel().getArranger().getCount(), 2);
    // 0 and 3 lie directly outside the two sections and catch an index that is off by one. There
    // is no transport here, so the result says only whether the section exists.
    const struct {
        int64 number;
        bool located;
    } cases[] = {{-1, false}, {0, false}, {1, true}, {2, true}, {3, false}};
    for (const auto& c : cases)
        EXPECT_EQ(arrangement->locateSection(c.number), c.located) << c.number;
}

TEST(ArrangementComponentTest, ACopySharesTheTimeAndCopiesTheLists) {
    auto arrangement = adopt(new ArrangementComponent(nullptr));
    // The chord is stored before cloning, so the copy has something to take over.
    arrangement->getDataModel().updateList(oneChord("Am"), false);
    auto copy = adopt(static_cast<ArrangementComponent*>(arrangement->clone()));
    EXPECT_EQ(&copy->getTimeModel(), &arrangement->getTimeModel());
    EXPECT_NE(&copy->getDataModel(), &arrangement->getDataModel());
    ASSERT_EQ(copy->getDataModel().getChords().getCount(), 1);
    // Appending to the original after the clone shows that the lists are separate: the original
    // grows to two chords and the copy keeps one.
    arrangement->getDataModel().updateList(oneChord("G"), true);
    EXPECT_EQ(copy->getDataModel().getChords().getCount(), 1);
    EXPECT_EQ(arrangement->getDataModel().getChords().getCount(), 2);
}

}  // namespace
