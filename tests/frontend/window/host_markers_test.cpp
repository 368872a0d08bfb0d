// The markers of the demo host's song as the host page reads them for the window's marker list
// and the console's rows: their starts in the format the transport shows the position in.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "demo_client_fixture.h"
#include "quorix/music/mediatimecontext.h"
#include "quorix/music/mediatimeparams.h"
#include "quorix/music/tempomap.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"
#include "quorix/protocol/packets.h"
#include "tessaly/daw/hostpackets.h"
#include "tessaly/daw/dawtransport.h"
#include "tessaly/pages/pagemodels.h"

namespace host_markers_test {

using namespace Tessaly;

class HostMarkersTest : public Tessaly::Test::DemoClientFixture {};

TEST_F(HostMarkersTest, MarkerStartsShowInTheTransportsPositionFormat) {
    struct Case {
        TimeFormat format;
        std::vector<std::string> starts;  // "Start", "#2", "#3", "End" at 0, 120, 240 and 300 s
    } cases[] = {
        {TimeFormats::kSeconds, {"00:00:00.000", "00:02:00.000", "00:04:00.000", "00:05:00.000"}},
        {TimeFormats::kMusical, {"0001.01.01.00", "0061.01.01.00", "0121.01.01.00", "0151.01.01.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.starts[1]);
        client->getTransport()->getPrimaryMediaTime()->setFormat(c.format);
        const HostPageModel page = readHostPage(*client, nullptr);
        std::vector<std::string> starts, texts;
        for (const MarkerRow& marker : page.markers) {
            starts.push_back(marker.start);
            texts.push_back(marker.text);
        }
        EXPECT_EQ(starts, c.starts);
        EXPECT_EQ(texts, (std::vector<std::string>{"Start", "#2", "#3", "End"}));
        // The same text as the position's at that time.
        String shown;
        client->getTransport()->getPrimaryMediaTime()->printValue(shown, Variant(120.0));
        EXPECT_EQ(utf8Text(shown), starts[1]);
    }
}

// The page reads the markers into rows once for each change: the reads in between (one at every
// pass of the loop) answer the same rows and read none; another tempo, another format and another
// list read them again.
TEST_F(HostMarkersTest, MarkersAreReadIntoRowsOncePerChange) {
    MediaTimeParam* primary = client->getTransport()->getPrimaryMediaTime();
    primary->setFormat(TimeFormats::kMusical);
    HostPageModel last = readHostPage(*client, nullptr);
    ASSERT_EQ(last.markers.size(), 4u);
    MediaTimeContext& context = client->getTimeContext();
    std::vector<unsigned char> payload;  // the list sent last, kept while the packet is delivered
    const auto sendMarkers = [&](std::vector<std::pair<double, const char*>> marks) {
        DAWDataList list;
        list.kind = DAWDataKind::kMarkers;
        for (const auto& [start, name] : marks) {
            DAWDataItem record;
            record.kind = DAWDataKind::kMarkers;
            record.start = record.end = start;
            std::strncpy(record.name, name, DAWDataItem::kNameSize - 1);
            list.items.add(record);
        }
        payload = writeDAWDataList(list);
        DataPacket packet{};
        packet.header = makePacketHeader(PacketCode::kOB);
        packet.data = uint64(uintptr_t(payload.data()));
        packet.length = uint32(payload.size());
        packet.event = DAWDataEvent::kWholeList;
        EXPECT_TRUE(demo->sendToAll(&packet.header, 0).succeeded());
        settle();
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        int64 rowsRead;
        std::vector<std::string> starts;
    };
    const Step steps[] = {
        {"nothing", [] {}, 0, {"0001.01.01.00", "0061.01.01.00", "0121.01.01.00", "0151.01.01.00"}},
        {"the position", [&] { primary->setValue(Variant(10.0), false); }, 0,
         {"0001.01.01.00", "0061.01.01.00", "0121.01.01.00", "0151.01.01.00"}},
        {"the tempo",
         [&] {
             {
                 TempoMap::EditScope edit(context.getTempoMap());
                 context.getTempoMap().setTempo(0.0, 0.25);  // twice as fast
             }
             context.signal(Message(Signals::kChanged));
         },
         4, {"0001.01.01.00", "0121.01.01.00", "0241.01.01.00", "0301.01.01.00"}},
        {"the format", [&] { primary->setFormat(TimeFormats::kSeconds); }, 4,
         {"00:00:00.000", "00:02:00.000", "00:04:00.000", "00:05:00.000"}},
        {"the list", [&] { sendMarkers({{0, "Start"}, {60, "Verse"}}); }, 2, {"00:00:00.000", "00:01:00.000"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const int64 before = countMarkerRowsRead();
        const HostPageModel first = readHostPage(*client, nullptr);
        for (int i = 0; i < 3; i++)
            EXPECT_TRUE(readHostPage(*client, nullptr).markers.isSame(first.markers)) << "read again";
        EXPECT_EQ(countMarkerRowsRead() - before, step.rowsRead);
        EXPECT_EQ(first.markers.isSame(last.markers), step.rowsRead == 0);
        std::vector<std::string> starts;
        for (const MarkerRow& marker : first.markers)
            starts.push_back(marker.start);
        EXPECT_EQ(starts, step.starts);
        last = first;
    }
}

}  // namespace host_markers_test
