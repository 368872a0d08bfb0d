// The DAW client connected to a host tree built from the built-in model on the in-memory
// network: the host hides all but a few channels, and its meter blocks, time packets and data
// lists reach the visible channels, the transport and the song data without anything going
// back to the host. Packets whose counts do not fit their records change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../../framework/params/params_test_support.h"
#include "host_records.h"
#include "memory_network.h"
#include "quorix/model/componentbuilder.h"
#include "quorix/object/startup.h"
#include "quorix/server/serverroot.h"
#include "tessaly/daw/dawclient.h"
#include "tessaly/daw/dawmixer.h"
#include "tessaly/daw/dawtransport.h"
#include "quorix/music/mediatimeparams.h"
#include "quorix/object/identifiers.h"
#include "quorix/protocol/messagenames.h"
#include "quorix/protocol/messages.h"
#include "test_text.h"

using Quorix::Test::toUTF8;

using namespace Tessaly;
using Quorix::Test::MemoryNetwork;
using Tessaly::Test::meterPacket;
using Tessaly::Test::timeEntry;

namespace {

Component* child(const Component& parent, const char* path) {
    return dynamic_cast<Component*>(parent.lookupChild(String::fromASCII(path)));
}

// Built by appending (g++ 12 reports a false -Wrestrict for a literal plus a string).
std::string numbered(const char* prefix, int number) {
    std::string name(prefix);
    name += std::to_string(number);
    return name;
}

std::string groupPath(const char* group) {
    std::string path("mixer/");
    path += group;
    return path;
}

// The host shows these channels of its groups (1-based), the others are hidden.
struct ShownGroup {
    const char* name;
    std::vector<int> channels;
};

const ShownGroup kShown[] = {
    {"input", {}},
    {"channel", {1, 2, 3, 5, 8, 13}},
    {"sub", {2}},
    {"main", {1}},
    {"listen", {1}},
};

class DAWSessionTest : public ::testing::Test {
protected:
    MemoryNetwork net;
    AutoPtr<ServerRootComponent> host = adopt(new ServerRootComponent);
    AutoPtr<DAWClientComponent> client;

    void SetUp() override {
        ASSERT_TRUE(runInitializers());
        UniversalComponentBuilder& builder = getComponentModelBuilder();
        builder.setUseClassFactory(false);
        ASSERT_TRUE(builder.buildFromTemplate(*host, "Morvane", &ServerComponent::metaClass));
        builder.setUseClassFactory(true);
        GetSignalHandler()->flush();  // the event loop after the build
        for (const ShownGroup& group : kShown) {
            Component* component = child(*host, groupPath(group.name).c_str());
            ASSERT_NE(component, nullptr) << group.name;
            for (int32 i = 0; i < component->countChildren(); i++) {
                auto* channel = dynamic_cast<ServerComponent*>(nativeObjectCast(component->getChildAt(i)));
                ASSERT_NE(channel, nullptr);
                const bool shown =
                    std::find(group.channels.begin(), group.channels.end(), i + 1) != group.channels.end();
                channel->setHidden(!shown);
            }
        }
        ASSERT_EQ(host->initialize(nullptr), kResultOk);
        ASSERT_EQ(host->publish(nullptr, 0), kResultOk);

        client = adopt(new DAWClientComponent);
        GetSignalHandler()->flush();
        ASSERT_EQ(client->initialize(nullptr), kResultOk);
        client->subscribe(host->getServerId(), 0);
        net.deliverAll();
    }
    void TearDown() override {
        client->unsubscribe(true);
        net.deliverAll();
        client->terminate();
        host->terminate();
        GetSignalHandler()->flush();
        client = nullptr;
        host = nullptr;
        GetSignalHandler()->flush();
        terminate();
    }

    DAWChannel* channel(const char* group, int number) {
        std::string path = groupPath(group);
        path += numbered("/ch", number);
        return dynamic_cast<DAWChannel*>(child(*client, path.c_str()));
    }
    float level(const char* group, int number) {
        DAWChannel* found = channel(group, number);
        IParameter* parameter = found ? found->findParameter("level1") : nullptr;
        return parameter ? parameter->getNormalized() : -1.f;
    }
    std::string transportText(const char* name) {
        IParameter* parameter = child(*client, "transport")->findParameter(name);
        String value;
        parameter->toString(value);
        return toUTF8(value);
    }
    // Sends from the host to its clients and delivers; answers the packets the client sent.
    size_t fromHost(PacketHeader* packet) {
        const size_t before = net.sent.size();
        EXPECT_TRUE(host->sendToAll(packet, 0).succeeded());
        net.deliverAll();
        return net.sent.size() - before - 1;
    }
    std::string markers() {
        Variant value;
        EXPECT_TRUE(client->getProperty(value, "markers"));
        return toUTF8(value.asString());
    }
};

TEST_F(DAWSessionTest, TheHostsVisibleChannelsAreThoseItDescribed) {
    EXPECT_EQ(client->getSyncState(), kSyncCompleted);
    for (const ShownGroup& group : kShown) {
        SCOPED_TRACE(group.name);
        Component* component = child(*client, groupPath(group.name).c_str());
        ASSERT_NE(component, nullptr);
        for (int32 i = 0; i < component->countChildren(); i++) {
            const bool shown = std::find(group.channels.begin(), group.channels.end(), i + 1) != group.channels.end();
            EXPECT_EQ(channel(group.name, i + 1)->isVisible(), shown) << i + 1;
        }
    }
    // A later description decides anew.
    dynamic_cast<ServerComponent*>(child(*host, "mixer/channel/ch4"))->setHidden(false);
    dynamic_cast<ServerComponent*>(child(*host, "mixer/channel/ch1"))->setHidden(true);
    host->synchronizeAll();
    net.deliverAll();
    EXPECT_TRUE(channel("channel", 4)->isVisible());
    EXPECT_FALSE(channel("channel", 1)->isVisible());
    EXPECT_TRUE(channel("channel", 2)->isVisible());
}

TEST_F(DAWSessionTest, MeterValuesGoToTheVisibleChannelsOfTheirGroup) {
    MeterPacket packet = meterPacket(PacketCode::kBM, 10, {{1, 0, 7}, {2, 7, 1}, {3, 8, 1}, {9, 9, 1}});
    const uint8 values[] = {255, 204, 153, 102, 51, 0, 17, 85, 170, 255};
    std::copy(std::begin(values), std::end(values), packet.values);
    EXPECT_EQ(fromHost(&packet.header), 0u);  // nothing goes back

    // "channel": ch1, ch2, ch3, ch5, ch8, ch13 take the values in order; the seventh value has
    // no visible channel left.
    const std::pair<int, float> channels[] = {{1, 1.f}, {2, 0.8f}, {3, 0.6f}, {4, 0.f}, {5, 0.4f}, {8, 0.2f}, {13, 0.f}};
    for (auto [number, expected] : channels)
        EXPECT_FLOAT_EQ(level("channel", number), expected) << number;
    EXPECT_FLOAT_EQ(level("sub", 1), 0.f);  // hidden: the value went to sub/ch2
    EXPECT_FLOAT_EQ(level("sub", 2), 85.f / 255.f);
    EXPECT_FLOAT_EQ(level("main", 1), 170.f / 255.f);
    EXPECT_FLOAT_EQ(level("listen", 1), 0.f);  // group type 9 is none of the mixer's

    // 16-bit values.
    MeterPacket wide = meterPacket(PacketCode::kSM, 2, {{4, 0, 1}, {1, 1, 1}});
    const uint8 words[] = {0xFF, 0x7F, 0x00, 0x00};
    std::copy(std::begin(words), std::end(words), wide.values);
    fromHost(&wide.header);
    EXPECT_FLOAT_EQ(level("listen", 1), 32767.f / 65535.f);
    EXPECT_FLOAT_EQ(level("channel", 1), 0.f);
}

TEST_F(DAWSessionTest, MeterBlocksThatDoNotFitTheirRecordOrShowOtherKindsChangeNothing) {
    struct Case {
        const char* name;
        MeterPacket packet;
    };
    MeterPacket tooManyGroups = meterPacket(PacketCode::kBM, 16, {{1, 0, 6}});
    tooManyGroups.groupCount = 200;
    MeterPacket reduction = meterPacket(PacketCode::kBM, 6, {{1, 0, 6}});
    reduction.kind = MeterKind::kReduction;
    const Case cases[] = {
        {"value count beyond the record", meterPacket(PacketCode::kSM, 600, {{1, 0, 6}})},
        {"a later group beyond the values", meterPacket(PacketCode::kBM, 6, {{1, 0, 6}, {3, 5, 2}})},
        {"group count beyond the table", tooManyGroups},
        {"reduction meters", reduction},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        std::fill(std::begin(c.packet.values), std::end(c.packet.values), uint8(255));
        fromHost(&c.packet.header);
        EXPECT_FLOAT_EQ(level("channel", 1), 0.f);
        EXPECT_FLOAT_EQ(level("main", 1), 0.f);
    }
}

TEST_F(DAWSessionTest, TimePacketsShowTheSongPositionInTheTransport) {
    ControlPacket packet{};
    packet.header = makePacketHeader(PacketCode::kCT);
    packet.count = 2;
    packet.entries[0] = timeEntry(0, 1, 0, 2, 5, 250);
    packet.entries[1] = timeEntry(2, 1, 3, 2, 1, 0);
    EXPECT_EQ(fromHost(&packet.header), 0u);
    EXPECT_EQ(transportText("primaryTime"), "0:02:05.250");
    EXPECT_EQ(transportText("secondaryTime"), "3.2.1.0");

    // Another kind, and more entries than the record holds, leave the position alone.
    ControlPacket other = packet;
    other.kind = fourCC("FCUp");
    other.entries[0] = timeEntry(0, 1, 1, 0, 0, 0);
    fromHost(&other.header);
    ControlPacket tooMany = packet;
    tooMany.count = 9;
    tooMany.entries[0] = timeEntry(0, 1, 1, 0, 0, 0);
    fromHost(&tooMany.header);
    EXPECT_EQ(transportText("primaryTime"), "0:02:05.250");
    EXPECT_EQ(transportText("secondaryTime"), "3.2.1.0");
}

// The song position of the time packets also holds the transport's two media times, each from
// the entry of its format and with every field kept in its range.
TEST_F(DAWSessionTest, TimePacketsMoveTheMediaTimes) {
    DAWTransport* transport = client->getTransport();
    ASSERT_NE(transport, nullptr);
    MediaTimeParam* primary = transport->getPrimaryMediaTime();
    MediaTimeParam* secondary = transport->getSecondaryMediaTime();
    ASSERT_NE(primary, nullptr);
    ASSERT_NE(secondary, nullptr);
    EXPECT_EQ(primary->getContext(), &client->getTimeContext());
    EXPECT_EQ(primary->getTime().getFormat(), TimeFormats::kSeconds);
    EXPECT_EQ(secondary->getTime().getFormat(), TimeFormats::kMusical);
    EXPECT_EQ(transport->findParameter("start")->getTag(), 0) << "the model's tags stay the model's";

    ControlPacket packet{};
    packet.header = makePacketHeader(PacketCode::kCT);
    packet.count = 2;
    packet.entries[0] = timeEntry(0, 1, 0, 2, 5, 250);
    packet.entries[1] = timeEntry(2, 1, 3, 2, 1, 0);
    fromHost(&packet.header);
    EXPECT_DOUBLE_EQ(primary->getTime().getTime(), 125.25);
    EXPECT_DOUBLE_EQ(secondary->getTime().getTime(), 9.0);
    EXPECT_EQ(transportText("primaryMediaTime"), "00:02:05.250");
    EXPECT_EQ(transportText("secondaryMediaTime"), "0003.02.01.00");

    // Fields beyond their ranges are kept to them; one entry moves both.
    packet.count = 1;
    packet.entries[0] = timeEntry(2, 1, 65535, 65535, 65535, 65535);
    EXPECT_EQ(fromHost(&packet.header), 0u) << "nothing goes back";
    EXPECT_EQ(transportText("secondaryMediaTime"), "65535.04.04.99");
    EXPECT_DOUBLE_EQ(primary->getTime().getTime(), secondary->getTime().getSeconds());
}

// "UpdateTimeContext" reads the host's time context: the media times print with its tempo and
// signatures, and their observers hear of it, also from a message without attributes.
TEST_F(DAWSessionTest, TheHostsTimeContext) {
    MediaTimeParam* secondary = client->getTransport()->getSecondaryMediaTime();
    ControlPacket packet{};
    packet.header = makePacketHeader(PacketCode::kCT);
    packet.count = 1;
    packet.entries[0] = timeEntry(0, 1, 0, 0, 6, 0);
    fromHost(&packet.header);
    EXPECT_EQ(transportText("secondaryMediaTime"), "0004.01.01.00") << "120 per minute in 4/4";

    for (uint32 code : {PacketCode::kMJ, PacketCode::kBU}) {
        SCOPED_TRACE(code);
        MessageAttributes message(MessageName::kUpdateTimeContext);
        message.setFloat("sampleRate", 48000.0);
        auto tempo = adopt(new Attributes);
        tempo->setFloat("ppq", 0.0);
        tempo->setFloat("tempo", 1.0);  // 60 per minute
        message.queueObject("tempoMap", tempo.detach(), IAttributeList::kTakeOver);
        auto signature = adopt(new Attributes);
        signature->setFloat("ppq", 0.0);
        signature->setInt("num", 3);
        signature->setInt("denom", 4);
        message.queueObject("timeSignatureMap", signature.detach(), IAttributeList::kTakeOver);
        // A signature no host may send changes nothing.
        auto broken = adopt(new Attributes);
        broken->setFloat("ppq", 3.0);
        broken->setInt("num", 3);
        broken->setInt("denom", 1000);
        message.queueObject("timeSignatureMap", broken.detach(), IAttributeList::kTakeOver);

        client->getTimeContext().importTimeContext(*adopt(new Attributes).get());  // back to the defaults
        Quorix::Test::Watch watch(secondary);
        EncodedMessage encoded;
        ASSERT_TRUE(encodeMessagePacket(encoded, message, code).isEncoded());
        fromHost(encoded.getHeader());
        EXPECT_EQ(client->getTimeContext().getSampleRate(), 48000.0);
        EXPECT_EQ(client->getTimeContext().getTimeSignatureMap().countSegments(), 1);
        EXPECT_EQ(watch.flushed(), Quorix::Test::Log{"changed"});
        // The held time was set in quarter notes: 6 s at 120 per minute, 12 quarters. In 3/4
        // that is bar 5; its seconds are now 12 at 60 per minute.
        EXPECT_EQ(transportText("secondaryMediaTime"), "0005.01.01.00");
        EXPECT_EQ(transportText("primaryMediaTime"), "00:00:06.000");
    }

    Quorix::Test::Watch watch(secondary);
    MessageAttributes bare(MessageName::kUpdateTimeContext);
    EncodedMessage encoded;
    ASSERT_TRUE(encodeMessagePacket(encoded, bare, PacketCode::kMJ).isEncoded());
    fromHost(encoded.getHeader());
    EXPECT_EQ(watch.flushed(), Quorix::Test::Log{"changed"});
    EXPECT_EQ(client->getTimeContext().getSampleRate(), 44100.0) << "read again: the defaults";
    client->notify(nullptr, Message(MessageName::kUpdateTimeContext));
    EXPECT_EQ(watch.flushed(), (Quorix::Test::Log{"changed", "changed"})) << "no attributes: only the signal";
}

// A data-list packet with its payload.
size_t sendList(ServerRootComponent& host, MemoryNetwork& net, uint32 event, const std::vector<unsigned char>& payload) {
    DataPacket packet{};
    packet.header = makePacketHeader(PacketCode::kOB);
    packet.data = uint64(uintptr_t(payload.data()));
    packet.length = uint32(payload.size());
    packet.event = event;
    const size_t before = net.sent.size();
    EXPECT_TRUE(host.sendToAll(&packet.header, 0).succeeded());
    net.deliverAll();
    return net.sent.size() - before - 1;
}

SongDataList markerList(std::initializer_list<std::pair<double, const char*>> marks) {
    SongDataList list;
    list.kind = SongDataKind::kMarkers;
    for (auto [start, name] : marks) {
        SongRecord record;
        record.kind = SongDataKind::kMarkers;
        record.start = record.end = start;
        record.text = name;
        list.records.push_back(record);
    }
    return list;
}

TEST_F(DAWSessionTest, DataListsFillTheSongData) {
    SongDataList marks = markerList({{0, "Start"}, {120, "#2"}, {240, "#3"}});
    marks.records.front().kind = SongDataKind::kSongStart;
    EXPECT_EQ(sendList(*host, net, SongDataEvent::kWholeList, writeSongDataList(marks)), 0u);
    EXPECT_EQ(markers(), "0\tStart\n120\t#2\n240\t#3");

    SongDataList sections;
    sections.kind = SongDataKind::kArranger;
    sections.records = markerList({{0, "Intro"}, {60, "Verse"}}).records;
    sendList(*host, net, SongDataEvent::kWholeList, writeSongDataList(sections));
    EXPECT_EQ(client->getSongData().getRecords(SongDataKind::kArranger).size(), 2u);

    sendList(*host, net, SongDataEvent::kAppend, writeSongDataList(markerList({{300.25, "End"}})));
    EXPECT_EQ(markers(), "0\tStart\n120\t#2\n240\t#3\n300.25\tEnd");

    // A list that is not exactly its records changes nothing.
    std::vector<unsigned char> cut = writeSongDataList(markerList({{1, "one"}}));
    cut.pop_back();
    sendList(*host, net, SongDataEvent::kWholeList, cut);
    EXPECT_EQ(client->getLastSongDataError().code, SongDataError::kShortRecord);
    std::vector<unsigned char> counted = writeSongDataList(markerList({{1, "one"}}));
    counted[10] = 0xFF;
    counted[11] = 0xFF;
    sendList(*host, net, SongDataEvent::kWholeList, counted);
    EXPECT_EQ(markers(), "0\tStart\n120\t#2\n240\t#3\n300.25\tEnd");
}

TEST_F(DAWSessionTest, PacketsFromAnotherPeerAreNotApplied) {
    // Only the subscribed host's packets count: the same meter block from a stranger is dropped.
    Quorix::Test::MemoryNetwork& bus = net;
    struct Stranger : Nembra::IPacketHandler {
        Nembra::int32 onPacket(Nembra::PacketSource*, const PacketHeader*) override { return 0; }
    } stranger;
    uint32 strangerId = 0;
    bus.registerPacketHandler(&strangerId, &stranger);
    MeterPacket packet = meterPacket(PacketCode::kBM, 1, {{1, 0, 1}});
    packet.values[0] = 255;
    packet.header.sender = strangerId;
    packet.header.receiver = client->getClientId();
    ASSERT_EQ(bus.sendPacket(&packet.header, 0), kResultOk);
    net.deliverAll();
    EXPECT_FLOAT_EQ(level("channel", 1), 0.f);
    bus.unregisterPacketHandler(&stranger);
}

}  // namespace
