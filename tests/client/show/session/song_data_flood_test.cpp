// A hostile host floods the show client with song data on the in-memory network, on the
// manual clock: a set list with sections, a million lyrics records, lyrics of 65,536 lines. The
// client keeps its limits of records, components, lyrics events and lines, holds bounded memory
// however often the flood comes, and notes each cut in the log once per kind.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "daw_host_session.h"
#include "heap_bytes.h"
#include "log_capture.h"
#include "quorix/gui/appservices.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/startup.h"
#include "quorix/protocol/packets.h"
#include "song_data_payload.h"
#include "tessaly/show/arrangementcomponent.h"
#include "tessaly/show/lyricsregionlist.h"
#include "tessaly/show/showdocument.h"

namespace SongDataFloodTests {

using namespace Tessaly;
using Tessaly::Test::SongDataRecord;

constexpr char kShowTemplate[] = "{B90855F4-9F05-46EB-A647-49EC9A8161C7}";
constexpr char kLongName[] = "123456789 123456789 123456789 123456789 123456789 123456789 123";

// One packet of the flood: a payload and its data event ('EvDL' or 'EvD+').
struct FloodPacket {
    std::vector<std::uint8_t> payload;
    uint32 event = DAWDataEvent::kWholeList;
};

std::vector<SongDataRecord> floodRecords(const char* kind, int count, double start, double end, double step,
                                         uint32 info, const char* name) {
    std::vector<SongDataRecord> out;
    out.reserve(std::size_t(count));
    for (int i = 0; i < count; i++)
        out.push_back({kind, start + i * step, end + i * step, info, name});
    return out;
}

// What the client holds after a flood.
struct Held {
    int32 setListRecords = 0;
    int32 sectionRecords = 0;
    int32 lyricsRecords = 0;
    int32 items = 0;     // set-list components
    int32 sections = 0;  // section components of the current item
    int32 events = 0;    // lyrics events
    int32 lines = 0;
    bool operator==(const Held&) const = default;
};

void PrintTo(const Held& h, std::ostream* out) {
    *out << "{setList " << h.setListRecords << ", sections " << h.sectionRecords << ", lyrics "
         << h.lyricsRecords << ", items " << h.items << ", section components " << h.sections << ", events "
         << h.events << ", lines " << h.lines << "}";
}

class SongDataFloodTest : public ::testing::Test, protected Tessaly::Test::DAWHostSession<> {
protected:
    void SetUp() override {
        GetSignalHandler()->setTime(1000);
        ASSERT_STREQ(buildHost(), nullptr);
        ASSERT_TRUE(buildHostShow());
        ASSERT_STREQ(connect(), nullptr);
        ASSERT_NE(show(), nullptr);
        hostSets("show/transport/currentItemIndex", Variant(int32(0)));
    }
    void TearDown() override {
        close();
        terminate();
        GetSignalHandler()->useSystemClock();
    }

    // The host's document becomes a show: its "show" takes the show template.
    bool buildHostShow() {
        auto* hostShow = dynamic_cast<ServerComponent*>(host->findChildComponent(String::fromASCII("show")));
        if (!hostShow)
            return false;
        UniversalComponentBuilder& builder = getComponentModelBuilder();
        builder.setUseClassFactory(false);
        const bool built = builder.buildFromTemplate(*hostShow, kShowTemplate, &ServerComponent::metaClass);
        builder.setUseClassFactory(true);
        UID id;
        id.scan(kShowTemplate);
        hostShow->setClassID(id);
        return built;
    }
    DAWShowComponent* show() const {
        return dynamic_cast<DAWShowComponent*>(client->findChildComponent(String::fromASCII("show")));
    }
    void hostSets(const char* path, Variant value) {
        IParameter* parameter = host->findParameterByPath(String::fromASCII(path));
        ASSERT_NE(parameter, nullptr) << path;
        parameter->setValue(value, true);
        net.deliverAll();
        GetSignalHandler()->flush();
    }
    // Sends the packet to the client; delivered with the next deliverAll.
    void send(const FloodPacket& packet) {
        DataPacket record{};
        record.header = makePacketHeader(PacketCode::kOB);
        record.data = uint64(uintptr_t(packet.payload.data()));
        record.length = uint32(packet.payload.size());
        record.event = packet.event;
        EXPECT_TRUE(host->sendToAll(&record.header, 0).succeeded());
    }
    // The host sends the packets rounds times, one every 200 ms of the manual clock; all of a
    // round reach the client before its event loop runs (as a burst read in one pass does).
    void flood(const std::vector<FloodPacket>& packets, int rounds) {
        for (int round = 0; round < rounds; round++) {
            for (const FloodPacket& packet : packets) {
                send(packet);
                net.advance(200);
                GetSignalHandler()->advanceTime(200);
            }
            net.deliverAll();
            GetSignalHandler()->flush();
            net.sent.clear();  // the bus's copies, not the client's
            net.batchEnds.clear();
        }
    }
    Held held() const {
        const DAWDataModel& model = client->getDataModel();
        ArrangementTransport& lyrics = client->getArrangement()->getTransportAdapter();
        DAWSetListComponent* setList = show()->getSetList();
        return {model.getSetList().getCount(),
                model.getSections().getCount(),
                model.getLyrics().getCount(),
                setList->countItems(),
                setList->getSectionList().countChildren(),
                lyrics.getLyricsSource() ? lyrics.getLyricsSource()->getLyrics().count() : 0,
                int32(lyrics.getLines().size())};
    }
};

struct FloodCase {
    const char* name;
    std::function<std::vector<FloodPacket>()> packets;
    Held held;
    std::vector<std::string> notes;  // each logged once, in this order
};

void PrintTo(const FloodCase& c, std::ostream* out) {
    *out << c.name;
}

const FloodCase kFloods[] = {
    {"set-list",
     [] {
         // 30,000 items over the whole show, 30,000 sections of a minute.
         return std::vector<FloodPacket>{
             {Tessaly::Test::songDataPayload("SetL", floodRecords("SetL", 30000, 0, 1.8e6, 0, 0, kLongName))},
             {Tessaly::Test::songDataPayload("Sect", floodRecords("Sect", 30000, 0, 60, 60, 0, kLongName))}};
     },
     {DAWDataModel::kMaxSetListItems, DAWDataModel::kMaxSections, 0, DAWDataModel::kMaxSetListItems,
      DAWSectionList::kMaxSectionsPerItem, 0, 0},
     {"the set list is cut to 2048 items", "the sections are cut to 8192 items",
      "the sections of a set-list item are cut to 512 items"}},
    {"lyrics-records",
     [] {
         // A million records: a whole list and an append of 500,000 each.
         return std::vector<FloodPacket>{
             {Tessaly::Test::songDataPayload("Lyrc", floodRecords("Lyrc", 500000, 0, 0, 0.25, 0, "la"))},
             {Tessaly::Test::songDataPayload("Lyrc",
                                             floodRecords("Lyrc", 500000, 125000, 125000, 0.25, 0, "la")),
              DAWDataEvent::kAppend}};
     },
     {0, 0, DataItemVector::kMaxRecords, 0, 0, kMaxLyricsEvents, 1},
     {"the lyrics records are cut to 65536 items", "the lyrics are cut to 32768 syllables"}},
    {"lyrics-lines",
     [] {
         // 65,536 lines of 63 bytes.
         return std::vector<FloodPacket>{{Tessaly::Test::songDataPayload(
             "Lyrc", floodRecords("Lyrc", 65536, 0, 0, 2, LyricsInfo::kNewLine, kLongName))}};
     },
     {0, 0, 65536, 0, 0, kMaxLyricsLines, kMaxLyricsLines},
     {"the lyrics are cut to 8192 lines"}},
};

class SongDataFloodKindTest : public SongDataFloodTest, public ::testing::WithParamInterface<FloodCase> {};

// The flood comes three times; the memory the client holds after it stays far below what the
// records would cost made whole (a set-list item's components cost about 3 KiB, a lyrics event
// with its line some hundred bytes).
TEST_P(SongDataFloodKindTest, AFloodIsCutToTheLimitsAndNotedOnce) {
    const FloodCase& c = GetParam();
    Quorix::Test::LogRecordCapture log;
    const std::size_t before = Quorix::Test::heldHeapBytes();
    {
        const std::vector<FloodPacket> packets = c.packets();
        flood(packets, 3);
    }
    const std::size_t after = Quorix::Test::heldHeapBytes();
    EXPECT_EQ(held(), c.held);
    EXPECT_LT(after > before ? after - before : 0, std::size_t(20) << 20) << "bytes held after the flood";

    std::vector<std::string> notes;
    for (const std::string& line : log.lines)
        if (line.find("cut to") != std::string::npos)
            notes.push_back(line);
    std::vector<std::string> expected;
    for (const std::string& note : c.notes)
        expected.push_back("1:The host sent more song data than the client keeps: " + note);
    EXPECT_EQ(notes, expected);
}

INSTANTIATE_TEST_SUITE_P(Floods, SongDataFloodKindTest, ::testing::ValuesIn(kFloods),
                         [](const ::testing::TestParamInfo<FloodCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == '-')
                                     ch = '_';
                             return name;
                         });

}  // namespace SongDataFloodTests
