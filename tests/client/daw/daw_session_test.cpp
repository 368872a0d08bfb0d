// The DAW client connected to a host tree built from the built-in model on the in-memory
// network: the host hides all but a few channels, and its meter blocks, time packets and data
// lists reach the visible channels, the transport and the song data without anything going
// back to the host. Counts from the host are read only as far as the records hold values;
// packets from any other end, or to any other end, change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../../framework/params/params_test_support.h"
#include "daw_host_session.h"
#include "host_records.h"
#include "log_capture.h"
#include "memory_network.h"
#include "quorix/discovery/serverdescription.h"
#include "quorix/object/startup.h"
#include "quorix/server/serverroot.h"
#include "tessaly/daw/dawclient.h"
#include "tessaly/daw/mixer/dawmixer.h"
#include "tessaly/daw/dawtransport.h"
#include "quorix/music/mediatimecontext.h"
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

class DAWSessionTest : public ::testing::Test, protected Tessaly::Test::DAWHostSession<> {
protected:
    void SetUp() override {
        ASSERT_STREQ(buildHost(), nullptr);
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
        ASSERT_STREQ(connect(), nullptr);
    }
    void TearDown() override {
        close();
        terminate();
    }

    DAWChannel* channel(const char* group, int number) {
        std::string path = groupPath(group);
        path += numbered("/ch", number);
        return dynamic_cast<DAWChannel*>(child(*client, path.c_str()));
    }
    // Meter 0 of the channel's meter model as the packet's position: -144 .. +10 dB as 0 .. 1.
    float level(const char* group, int number, int32 meter = 0) {
        DAWChannel* found = channel(group, number);
        IParameter* parameter = found ? found->getMeterModel().getParameter(0, meter) : nullptr;
        if (!parameter)
            return -1.f;
        Variant db;
        parameter->getValue(db);
        return float((db.asDouble() + 144.0) / 154.0);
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

// Meter blocks come many times a second, also while nothing moves: one that holds the levels
// the meters show already tells no meter view (the window draws no frame for it), one that
// moves a meter tells its view once.
TEST_F(DAWSessionTest, AMeterBlockWithTheLevelsShownTellsNoView) {
    struct Listener : IMeterModelListener {
        int32 told = 0;
        void meterModelChanged(int32 reason) override {
            if (reason == kValuesChanged)
                told++;
        }
    } listener;
    MeterDisplayModel& model = channel("channel", 1)->getMeterModel();
    model.addListener(&listener);
    const struct {
        uint8 value;
        int32 told;  // so far
    } blocks[] = {
        {200, 1},
        {200, 1},
        {200, 1},
        {90, 2},
        {90, 2},
        {0, 3},
        {0, 3},
    };
    for (const auto& block : blocks) {
        MeterPacket packet = meterPacket(PacketCode::kBM, 1, {{1, 0, 1}});
        packet.values[0] = block.value;
        fromHost(&packet.header);
        GetSignalHandler()->flush();
        EXPECT_FLOAT_EQ(level("channel", 1), block.value / 255.f);
        EXPECT_EQ(listener.told, block.told) << int(block.value);
    }
    model.removeListener(&listener);
}

// The connection ends (the device network's error 1003, as the host list hands it on): the
// client counts it lost at once and its meters fall to silence; the host's next description
// ends the loss. A refused connection (1004) after a loss gives up.
TEST_F(DAWSessionTest, ALostConnectionSilencesTheMetersAtOnceUntilTheHostDescribesItselfAgain) {
    auto loud = [&] {
        MeterPacket packet = meterPacket(PacketCode::kBM, 2, {{1, 0, 1}, {3, 1, 1}});
        packet.values[0] = 255;
        packet.values[1] = 200;
        fromHost(&packet.header);
        ASSERT_FLOAT_EQ(level("channel", 1), 1.f);
        ASSERT_GT(level("main", 1), 0.5f);
    };
    loud();
    EXPECT_FALSE(client->isConnectionLost());

    client->onNetworkError(Nembra::kErrorConnectionLost);
    EXPECT_TRUE(client->isConnectionLost());
    EXPECT_FALSE(client->hasGivenUp());
    EXPECT_EQ(client->getSyncState(), kSyncPending);
    EXPECT_EQ(client->getLostCount(), 1);
    EXPECT_FLOAT_EQ(level("channel", 1), 0.f);
    EXPECT_FLOAT_EQ(level("main", 1), 0.f);

    // The host answers the new subscription (it describes itself to one client at most once an
    // interval): connected again.
    net.deliverAll();
    EXPECT_TRUE(client->isConnectionLost());
    net.now += ComponentServer::kSubscribeInterval;
    host->onIdle(net.now);
    net.deliverAll();
    EXPECT_FALSE(client->isConnectionLost());
    EXPECT_EQ(client->getSyncState(), kSyncCompleted);
    loud();

    // Lost again, and the host refuses the connection: given up.
    client->onNetworkError(Nembra::kErrorConnectionLost);
    client->onNetworkError(Nembra::kErrorConnectionRefused);
    EXPECT_TRUE(client->isConnectionLost());
    EXPECT_TRUE(client->hasGivenUp());
    EXPECT_EQ(client->getSyncState(), kSyncFailed);
    EXPECT_FLOAT_EQ(level("channel", 1), 0.f);
}

// Time packets go to the arrangement's time model: the transport's texts show entries 0 and 1,
// the loop packets move the loop range, other kinds change nothing.
TEST_F(DAWSessionTest, TimePacketsShowTheSongPositionInTheTransport) {
    ArrangementTimeModel& model = client->getArrangement()->getTimeModel();
    ASSERT_EQ(model.getTransport(), child(*client, "transport"));
    ControlPacket packet{};
    packet.header = makePacketHeader(PacketCode::kCT);
    packet.count = 2;
    packet.entries[0] = timeEntry(0, 1, 0, 2, 5, 250);
    packet.entries[1] = timeEntry(2, 1, 3, 2, 1, 0);
    EXPECT_EQ(fromHost(&packet.header), 0u);
    EXPECT_EQ(transportText("primaryTime"), "00:02:05.250");
    EXPECT_EQ(transportText("secondaryTime"), "00003.02.01.00");
    EXPECT_DOUBLE_EQ(model.getCursor().getTime(), 125.25);

    ControlPacket loopEnd = packet;
    loopEnd.kind = fourCC("LpEn");
    loopEnd.entries[0] = timeEntry(0, 1, 0, 0, 8, 0);
    EXPECT_EQ(fromHost(&loopEnd.header), 0u);
    EXPECT_DOUBLE_EQ(model.getLoopEnd().getTime(), 8.0);

    // Another kind leaves the position alone; of more entries than the record holds only its
    // four are read.
    ControlPacket other = packet;
    other.kind = fourCC("FCUp");
    other.entries[0] = timeEntry(0, 1, 1, 0, 0, 0);
    fromHost(&other.header);
    EXPECT_EQ(transportText("primaryTime"), "00:02:05.250");
    EXPECT_EQ(transportText("secondaryTime"), "00003.02.01.00");
    EXPECT_DOUBLE_EQ(model.getLoopEnd().getTime(), 8.0);
    ControlPacket tooMany = packet;
    tooMany.count = 255;
    tooMany.entries[0] = timeEntry(2, 1, 1, 1, 1, 0);
    tooMany.entries[1] = timeEntry(0, 1, 1, 0, 0, 0);
    fromHost(&tooMany.header);
    EXPECT_EQ(transportText("primaryTime"), "00001.01.01.00");
    EXPECT_EQ(transportText("secondaryTime"), "01:00:00.000");
    EXPECT_DOUBLE_EQ(model.getCursor().getTime(), 3600.0);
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

    // Fields beyond their ranges are kept to them; one entry moves both, whichever it is.
    packet.count = 1;
    packet.entries[0] = timeEntry(2, 1, 65535, 65535, 65535, 65535);
    EXPECT_EQ(fromHost(&packet.header), 0u) << "nothing goes back";
    EXPECT_EQ(transportText("secondaryMediaTime"), "65535.04.04.99");
    EXPECT_DOUBLE_EQ(primary->getTime().getTime(), secondary->getTime().getSeconds());
    packet.entries[0] = timeEntry(0, 1, 0, 0, 6, 0);
    fromHost(&packet.header);
    EXPECT_DOUBLE_EQ(primary->getTime().getTime(), 6.0);
    EXPECT_EQ(transportText("secondaryMediaTime"), "0004.01.01.00");
    TimeEntry samples = timeEntry(1, -1, 0, 0, 0, 0);
    samples.samples = -88200;  // two seconds at 44100 per second
    packet.entries[0] = samples;
    fromHost(&packet.header);
    EXPECT_DOUBLE_EQ(primary->getTime().getTime(), -2.0);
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

DAWDataList markerList(std::initializer_list<std::pair<double, const char*>> marks,
                       uint32 kind = DAWDataKind::kMarkers) {
    DAWDataList list;
    list.kind = kind;
    for (auto [start, name] : marks) {
        DAWDataItem record;
        record.kind = kind;
        record.start = record.end = start;
        std::strncpy(record.name, name, DAWDataItem::kNameSize - 1);
        list.items.add(record);
    }
    return list;
}

TEST_F(DAWSessionTest, DataListsFillTheSongData) {
    const DAWDataModel& model = client->getDataModel();
    ASSERT_EQ(&model, &client->getArrangement()->getDataModel());
    DAWDataList marks = markerList({{0, "Start"}}, DAWDataKind::kSongStart);  // the song's start marker
    marks.kind = DAWDataKind::kMarkers;
    for (const auto& [time, name] : {std::pair<double, const char*>{120, "#2"}, {240, "#3"}})
        marks.items.add(markerList({{time, name}}).items.at(0));
    EXPECT_EQ(sendList(*host, net, DAWDataEvent::kWholeList, writeDAWDataList(marks)), 0u);
    EXPECT_EQ(markers(), "0\tStart\n120\t#2\n240\t#3");

    sendList(*host, net, DAWDataEvent::kWholeList,
             writeDAWDataList(markerList({{0, "Intro"}, {60, "Verse"}}, DAWDataKind::kArranger)));
    EXPECT_EQ(model.getArranger().getCount(), 2);
    EXPECT_EQ(markers(), "0\tStart\n120\t#2\n240\t#3") << "not markers";

    sendList(*host, net, DAWDataEvent::kAppend, writeDAWDataList(markerList({{300.25, "End"}})));
    EXPECT_EQ(markers(), "0\tStart\n120\t#2\n240\t#3\n300.25\tEnd");

    // A refused list, a list of a kind not kept and another data event change nothing.
    std::vector<unsigned char> cut = writeDAWDataList(markerList({{1, "one"}}));
    cut.pop_back();
    sendList(*host, net, DAWDataEvent::kWholeList, cut);
    EXPECT_EQ(client->getLastDataError().code, Error::kTruncated);
    std::vector<unsigned char> counted = writeDAWDataList(markerList({{1, "one"}}));
    counted[10] = 0xFF;
    counted[11] = 0xFF;
    sendList(*host, net, DAWDataEvent::kWholeList, counted);
    EXPECT_EQ(client->getLastDataError().code, Error::kTruncated);
    sendList(*host, net, DAWDataEvent::kWholeList, writeDAWDataList(markerList({{1, "one"}}, fourCC("Tmpo"))));
    EXPECT_EQ(client->getLastDataError().code, Error::kNone);
    sendList(*host, net, fourCC("EvDX"), writeDAWDataList(markerList({{1, "one"}})));
    EXPECT_EQ(markers(), "0\tStart\n120\t#2\n240\t#3\n300.25\tEnd");
    EXPECT_EQ(model.getArranger().getCount(), 2);
}

// "markers" is read at every refresh of a page: its text is built when the markers change, and
// reads in between answer the text built then.
TEST_F(DAWSessionTest, MarkersTextIsBuiltOncePerChangeOfTheMarkers) {
    EXPECT_EQ(markers(), "");
    const int64 first = client->getMarkersTextBuilds();
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(markers(), "");
    EXPECT_EQ(client->getMarkersTextBuilds(), first) << "reads without a change";

    struct Step {
        uint32 event;
        DAWDataList list;
        const char* expected;
        int64 builds;  // texts built for the step
    };
    const Step steps[] = {
        {DAWDataEvent::kWholeList, markerList({{0, "A"}, {60, "B"}}), "0\tA\n60\tB", 1},
        {DAWDataEvent::kAppend, markerList({{90, "C"}}), "0\tA\n60\tB\n90\tC", 1},
        {DAWDataEvent::kWholeList, markerList({{5, "Verse"}}, DAWDataKind::kArranger), "0\tA\n60\tB\n90\tC", 0},
        {DAWDataEvent::kWholeList, markerList({{1, "one"}}), "1\tone", 1},
        {DAWDataEvent::kWholeList, markerList({}), "", 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.expected);
        const int64 before = client->getMarkersTextBuilds();
        sendList(*host, net, step.event, writeDAWDataList(step.list));
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(markers(), step.expected);
        EXPECT_EQ(client->getMarkersTextBuilds() - before, step.builds);
    }
}

// The log's note of song data cut to a limit names the server the client was connected to.
TEST_F(DAWSessionTest, TheNoteOfCutSongDataNamesTheServer) {
    auto server = adopt(new ServerDescription);
    server->serverId = int32(host->getServerId());
    server->name = String::fromASCII("Tessaly");
    server->hostName = String::fromASCII("studio");
    ASSERT_EQ(client->connect(server.get()), kResultOk);
    net.deliverAll();
    DAWDataList list;
    list.kind = DAWDataKind::kSetList;
    for (int32 i = 0; i <= DAWDataModel::kMaxSetListItems; i++)
        list.items.add(markerList({{double(i), "song"}}, DAWDataKind::kSetList).items.at(0));
    Quorix::Test::LogRecordCapture log;
    sendList(*host, net, DAWDataEvent::kWholeList, writeDAWDataList(list));
    EXPECT_EQ(client->getDataModel().getSetList().getCount(), DAWDataModel::kMaxSetListItems);
    EXPECT_EQ(log.lines,
              std::vector<std::string>{"1:Tessaly on studio sent more song data than the client keeps: "
                                       "the set list is cut to 2048 items"});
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

// Counts come from the host: a block is read as far as it holds values, and a value position
// past them reads 0, whatever the record's bytes there.
TEST_F(DAWSessionTest, MeterBlocksAreReadAsFarAsTheyHoldValues) {
    struct Case {
        const char* name;
        MeterPacket packet;
        float channel1;
        float main1;
    };
    MeterPacket manyEntries = meterPacket(PacketCode::kBM, 16, {{1, 0, 6}});
    manyEntries.groupCount = 200;
    const Case cases[] = {
        {"16-bit count beyond the record", meterPacket(PacketCode::kSM, 600, {{1, 0, 6}, {3, 511, 1}}), 1.f, 1.f},
        {"16-bit value past the record", meterPacket(PacketCode::kSM, 600, {{3, 512, 1}}), 0.f, 0.f},
        {"entry count beyond the table", manyEntries, 1.f, 0.f},
        {"a later entry inside the values", meterPacket(PacketCode::kBM, 6, {{1, 0, 6}, {3, 5, 2}}), 1.f, 1.f},
        {"an entry past the decoded values", meterPacket(PacketCode::kBM, 6, {{1, 6, 1}, {3, 1000, 1}}), 0.f, 0.f},
        {"the farthest first value", meterPacket(PacketCode::kBM, 1024, {{3, 0xFFFF, 2}}), 0.f, 0.f},
        {"no values", meterPacket(PacketCode::kBM, 0, {{1, 0, 6}, {3, 0, 1}}), 0.f, 0.f},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        MeterPacket zero = meterPacket(PacketCode::kBM, 1024, {{1, 0, 6}, {3, 0, 1}});
        fromHost(&zero.header);
        ASSERT_EQ(level("channel", 1), 0.f);
        std::fill(std::begin(c.packet.values), std::end(c.packet.values), uint8(255));
        EXPECT_EQ(fromHost(&c.packet.header), 0u);
        EXPECT_FLOAT_EQ(level("channel", 1), c.channel1);
        EXPECT_FLOAT_EQ(level("main", 1), c.main1);
    }
}

// A stereo channel takes two values of its entry, a mono channel one; a channel is fed only
// when all of its values lie inside the entry.
TEST_F(DAWSessionTest, StereoChannelsTakeTwoValuesOfTheirEntry) {
    for (const char* path : {"mixer/channel/ch1", "mixer/channel/ch3"})
        child(*host, path)->findParameter("stereo")->setValue(Variant(int64(1)), false);
    host->synchronizeAll();
    net.deliverAll();
    ASSERT_TRUE(channel("channel", 1)->isStereo());
    ASSERT_FALSE(channel("channel", 2)->isStereo());

    struct Case {
        const char* name;
        MeterGroup entry;
        // level1 and level2 of ch1, level1 of ch2, level1 and level2 of ch3
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"stereo, mono, stereo", {1, 0, 5}, {0.8f, 0.6f, 0.4f, 0.2f, 0.1f}},
        {"stereo, mono", {1, 0, 3}, {0.8f, 0.6f, 0.4f, 0.f, 0.f}},
        {"a stereo channel at the end of an odd entry", {1, 0, 4}, {0.8f, 0.6f, 0.4f, 0.f, 0.f}},
        {"one value for a stereo channel", {1, 0, 1}, {0.f, 0.f, 0.f, 0.f, 0.f}},
        {"an entry of no values", {1, 0, 0}, {0.f, 0.f, 0.f, 0.f, 0.f}},
        {"from a later value", {1, 2, 3}, {0.4f, 0.2f, 0.1f, 0.f, 0.f}},
    };
    const uint8 values[] = {204, 153, 102, 51, 25, 255, 255};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeterPacket zero = meterPacket(PacketCode::kBM, 1024, {{1, 0, 10}});
        fromHost(&zero.header);
        MeterPacket packet = meterPacket(PacketCode::kBM, 7, {c.entry});
        std::copy(std::begin(values), std::end(values), packet.values);
        fromHost(&packet.header);
        const std::vector<float> got = {level("channel", 1, 0), level("channel", 1, 1), level("channel", 2, 0),
                                        level("channel", 3, 0), level("channel", 3, 1)};
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); i++)
            EXPECT_NEAR(got[i], c.expected[i], 0.002f) << i;
        EXPECT_EQ(level("channel", 2, 1), 0.f) << "a mono channel's second meter stays";
    }
}

// A meter block reads each channel's width from a flat copy of the stereo flags: the copy
// follows "stereo" on every route by which it changes, and the channels the host shows.
TEST_F(DAWSessionTest, MeterBlocksFollowEachChannelsStereoAsItChanges) {
    auto clientStereo = [&](int number) { return channel("channel", number)->getParameters().getParameterByTag(DAWChannel::kStereoTag); };
    auto fromHostStereo = [&](const char* path, int64 value) {
        child(*host, path)->findParameter("stereo")->setValue(Variant(value), false);
        host->synchronizeAll();
        net.deliverAll();
    };
    struct Case {
        const char* name;
        std::function<void()> change;
        // level1 and level2 of ch1, level1 and level2 of ch2 after the values 0.8, 0.6, 0.4
        // (-1: a mono channel's second meter, which keeps what it had)
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"all mono at first", [] {}, {0.8f, -1, 0.6f, -1}},
        {"the host makes ch1 stereo", [&] { fromHostStereo("mixer/channel/ch1", 1); }, {0.8f, 0.6f, 0.4f, -1}},
        {"a local change without notice", [&] { clientStereo(1)->setValue(Variant(int64(0)), false); }, {0.8f, -1, 0.6f, -1}},
        {"a local change with notice", [&] { clientStereo(2)->setValue(Variant(int64(1)), true); }, {0.8f, -1, 0.6f, 0.4f}},
        {"a normalized change", [&] { clientStereo(1)->setNormalized(1.f, false); }, {0.8f, 0.6f, 0.f, 0.f}},
        {"the host makes ch1 mono again", [&] { fromHostStereo("mixer/channel/ch1", 0); }, {0.8f, -1, 0.6f, 0.4f}},
        {"the host hides ch1",
         [&] {
             dynamic_cast<ServerComponent*>(child(*host, "mixer/channel/ch1"))->setHidden(true);
             host->synchronizeAll();
             net.deliverAll();
         },
         {-1, -1, 0.8f, -1}},
    };
    const uint8 values[] = {204, 153, 102};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        MeterPacket zero = meterPacket(PacketCode::kBM, 1024, {{1, 0, 10}});
        fromHost(&zero.header);
        MeterPacket packet = meterPacket(PacketCode::kBM, 3, {{1, 0, 3}});
        std::copy(std::begin(values), std::end(values), packet.values);
        fromHost(&packet.header);
        const std::vector<float> got = {level("channel", 1, 0), level("channel", 1, 1), level("channel", 2, 0),
                                        level("channel", 2, 1)};
        for (size_t i = 0; i < got.size(); i++)
            if (c.expected[i] >= 0)
                EXPECT_NEAR(got[i], c.expected[i], 0.002f) << i;
        for (int number : {1, 2})
            EXPECT_EQ(channel("channel", number)->getMeterModel().getMeterCount(),
                      channel("channel", number)->isStereo() ? 2 : 1);
    }
}

TEST_F(DAWSessionTest, GainReductionIsShownInDecibels) {
    MeterPacket packet = meterPacket(PacketCode::kBM, 3, {{1, 0, 3}});
    packet.kind = MeterKind::kReduction;
    const uint8 values[] = {0, 255, 51};
    std::copy(std::begin(values), std::end(values), packet.values);
    fromHost(&packet.header);
    auto reduction = [&](int number) {
        Variant value;
        channel("channel", number)->findParameter("reduction")->getValue(value);
        return value.asDouble();
    };
    EXPECT_DOUBLE_EQ(reduction(1), 0.0);
    EXPECT_DOUBLE_EQ(reduction(2), -144.0);
    EXPECT_NEAR(reduction(3), -144.0 * 0.2, 1e-4);
    EXPECT_EQ(level("channel", 2), 0.f) << "levels stay";
}

// The values in dB as the channels' meter models hold them: the ends of the level and the
// gain-reduction scales, and an entry that feeds a stereo and then a mono channel. Every case
// first moves the meters away from the value it checks.
TEST_F(DAWSessionTest, MeterModelsHoldTheValuesInDecibels) {
    child(*host, "mixer/channel/ch1")->findParameter("stereo")->setValue(Variant(int64(1)), false);
    host->synchronizeAll();
    net.deliverAll();
    ASSERT_EQ(channel("channel", 1)->getMeterModel().getMeterCount(), 2);
    ASSERT_EQ(channel("channel", 2)->getMeterModel().getMeterCount(), 1);

    auto levelDb = [&](int number, int32 meter) {
        Variant db;
        channel("channel", number)->getMeterModel().getParameter(0, meter)->getValue(db);
        return db.asDouble();
    };
    auto reductionDb = [&](int number) {
        Variant db;
        channel("channel", number)->getMeterModel().getSingleValueParam()->getValue(db);
        return db.asDouble();
    };
    struct Case {
        const char* name;
        uint32 code;
        uint32 kind;
        MeterGroup entry;
        std::vector<uint8> bytes;   // the packet's value bytes
        std::function<double()> got;
        double expected;
    };
    const Case cases[] = {
        {"byte 255 is +10 dB", PacketCode::kBM, MeterKind::kLevels, {1, 0, 3}, {255, 0, 0}, [&] { return levelDb(1, 0); }, 10.0},
        {"byte 0 is -144 dB", PacketCode::kBM, MeterKind::kLevels, {1, 0, 3}, {0, 0, 0}, [&] { return levelDb(1, 0); }, -144.0},
        {"word 65535 is +10 dB", PacketCode::kSM, MeterKind::kLevels, {1, 0, 3}, {0, 0, 0xFF, 0xFF}, [&] { return levelDb(1, 1); }, 10.0},
        {"stereo then mono: meter 1 of the first", PacketCode::kBM, MeterKind::kLevels, {1, 0, 3}, {0, 51, 102}, [&] { return levelDb(1, 1); }, 0.2 * 154.0 - 144.0},
        {"stereo then mono: meter 0 of the second", PacketCode::kBM, MeterKind::kLevels, {1, 0, 3}, {0, 51, 102}, [&] { return levelDb(2, 0); }, 0.4 * 154.0 - 144.0},
        {"a reduction of 0 is 0 dB", PacketCode::kBM, MeterKind::kReduction, {1, 0, 2}, {0, 0}, [&] { return reductionDb(1); }, 0.0},
        {"a full reduction is -144 dB", PacketCode::kBM, MeterKind::kReduction, {1, 0, 2}, {255, 255}, [&] { return reductionDb(2); }, -144.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeterPacket away = meterPacket(c.code, 8, {{1, 0, 8}});
        away.kind = c.kind;
        std::fill(std::begin(away.values), std::begin(away.values) + 16, uint8(128));
        fromHost(&away.header);
        ASSERT_NE(c.got(), c.expected);
        MeterPacket packet = meterPacket(c.code, uint16(c.code == PacketCode::kSM ? c.bytes.size() / 2 : c.bytes.size()), {c.entry});
        packet.kind = c.kind;
        std::copy(c.bytes.begin(), c.bytes.end(), packet.values);
        fromHost(&packet.header);
        EXPECT_NEAR(c.got(), c.expected, 1e-4);  // values are floats
    }
}

// A view of a channel's meters hears of new values once per block that changed them (in the
// event loop's pass after it), and not at all when the values stay.
TEST_F(DAWSessionTest, MeterViewsHearOncePerBlockAndChannel) {
    struct Listener : IMeterModelListener {
        int changes = 0;
        void meterModelChanged(int32 reason) override { changes += reason == kValuesChanged; }
    };
    child(*host, "mixer/channel/ch1")->findParameter("stereo")->setValue(Variant(int64(1)), false);
    host->synchronizeAll();
    net.deliverAll();
    Listener first, second;
    channel("channel", 1)->getMeterModel().addListener(&first);
    channel("channel", 2)->getMeterModel().addListener(&second);

    struct Case {
        const char* name;
        std::vector<MeterGroup> entries;
        std::vector<uint8> bytes;
        int first;   // notices of ch1 (stereo) and ch2 (mono)
        int second;
    };
    const Case cases[] = {
        {"both meters of a stereo channel change", {{1, 0, 3}}, {10, 20, 30}, 1, 1},
        {"the same values again", {{1, 0, 3}}, {10, 20, 30}, 0, 0},
        {"only meter 1 changes", {{1, 0, 3}}, {10, 21, 30}, 1, 0},
        {"two entries feed the channels", {{1, 0, 3}, {1, 3, 3}}, {40, 50, 60, 70, 80, 90}, 1, 1},
        {"an entry too short for the stereo channel", {{1, 0, 1}}, {1}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        first.changes = second.changes = 0;
        MeterPacket packet = meterPacket(PacketCode::kBM, uint16(c.bytes.size()), {});
        packet.groupCount = uint8(c.entries.size());
        std::copy(c.entries.begin(), c.entries.end(), packet.groups);
        std::copy(c.bytes.begin(), c.bytes.end(), packet.values);
        fromHost(&packet.header);
        GetSignalHandler()->flush();
        EXPECT_EQ(first.changes, c.first);
        EXPECT_EQ(second.changes, c.second);
    }
    channel("channel", 1)->getMeterModel().removeListener(&first);
    channel("channel", 2)->getMeterModel().removeListener(&second);
}

// A block writes the levels into the flat arrays that "level1", "level2" and "reduction" read:
// the parameters answer the block's values at once, kept inside their bounds, and their
// observers hear one "changed" per parameter that changed, in the pass after the block,
// however many blocks came before it. A channel shown again after a new description keeps
// its values.
TEST_F(DAWSessionTest, MeterBlocksWriteTheLevelsTheParametersAnswerAndTellThemOnce) {
    child(*host, "mixer/channel/ch1")->findParameter("stereo")->setValue(Variant(int64(1)), false);
    host->synchronizeAll();
    net.deliverAll();
    GetSignalHandler()->flush();
    DAWChannel* stereo = channel("channel", 1);
    DAWChannel* mono = channel("channel", 2);
    ASSERT_TRUE(stereo && mono);
    IParameter* watched[] = {stereo->findParameter("level1"), stereo->findParameter("level2"),
                             mono->findParameter("level1"), mono->findParameter("reduction")};
    struct Counter : Object {
        std::vector<ISubject*> heard;
        void notify(ISubject* subject, const IMessage& message) override {
            if (isMessageID(message, Signals::kChanged))
                heard.push_back(subject);
        }
    };
    Counter counter;
    for (IParameter* parameter : watched) {
        ASSERT_NE(parameter, nullptr);
        queryInterfacePtr<ISubject>(parameter)->addObserver(counter.asObserver());
    }
    auto value = [](IParameter* parameter) {
        Variant v;
        parameter->getValue(v);
        return v.asDouble();
    };
    auto heard = [&](int index) {
        ISubject* subject = queryInterfacePtr<ISubject>(watched[index]).get();
        return int(std::count(counter.heard.begin(), counter.heard.end(), subject));
    };
    auto send = [&](uint32 kind, std::vector<uint8> bytes) {
        MeterPacket packet = meterPacket(PacketCode::kBM, uint16(bytes.size()), {{1, 0, uint16(bytes.size())}});
        packet.kind = kind;
        std::copy(bytes.begin(), bytes.end(), packet.values);
        fromHost(&packet.header);
    };
    const double step = 154.0 / 255.0;
    struct Case {
        const char* name;
        std::vector<std::pair<uint32, std::vector<uint8>>> blocks;  // before the pass
        double values[4];  // level1, level2 of ch1; level1, reduction of ch2
        int heard[4];
    };
    const Case cases[] = {
        {"one block", {{MeterKind::kLevels, {255, 51, 1}}}, {10.0, 51 * step - 144.0, step - 144.0, 0.0}, {1, 1, 1, 0}},
        {"the same block", {{MeterKind::kLevels, {255, 51, 1}}}, {10.0, 51 * step - 144.0, step - 144.0, 0.0}, {0, 0, 0, 0}},
        {"three blocks before a pass",
         {{MeterKind::kLevels, {1, 2, 3}}, {MeterKind::kLevels, {4, 5, 6}}, {MeterKind::kLevels, {7, 5, 6}}},
         {7 * step - 144.0, 5 * step - 144.0, 6 * step - 144.0, 0.0}, {1, 1, 1, 0}},
        {"a reduction block", {{MeterKind::kReduction, {0, 255}}}, {7 * step - 144.0, 5 * step - 144.0, 6 * step - 144.0, -144.0}, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        counter.heard.clear();
        for (const auto& [kind, bytes] : c.blocks)
            send(kind, bytes);
        for (int i = 0; i < 4; i++)
            EXPECT_NEAR(value(watched[i]), c.values[i], 1e-4) << i;
        EXPECT_TRUE(counter.heard.empty());  // told in the pass, not by the block
        GetSignalHandler()->flush();
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(heard(i), c.heard[i]) << i;
    }

    // The bounds hold in the arrays too: a narrower range keeps the block's values inside it.
    watched[0]->setMin(Variant(-20.0));
    watched[0]->setMax(Variant(-10.0));
    send(MeterKind::kLevels, {255, 0, 0});
    EXPECT_DOUBLE_EQ(value(watched[0]), -10.0);
    send(MeterKind::kLevels, {0, 0, 0});
    EXPECT_DOUBLE_EQ(value(watched[0]), -20.0);
    // A value set on the parameter is what the next block compares with.
    watched[2]->setValue(Variant(-30.0), false);
    EXPECT_DOUBLE_EQ(value(watched[2]), -30.0);
    GetSignalHandler()->flush();
    counter.heard.clear();
    send(MeterKind::kLevels, {0, 0, 0});
    GetSignalHandler()->flush();
    EXPECT_DOUBLE_EQ(value(watched[2]), -144.0);
    EXPECT_EQ(heard(2), 1);

    // A new description rebuilds the arrays; the channels keep what they show.
    host->synchronizeAll();
    net.deliverAll();
    GetSignalHandler()->flush();
    EXPECT_DOUBLE_EQ(value(watched[2]), -144.0);
    send(MeterKind::kLevels, {255, 255, 255});
    EXPECT_DOUBLE_EQ(value(watched[2]), 10.0);
    for (IParameter* parameter : watched)
        queryInterfacePtr<ISubject>(parameter)->removeObserver(counter.asObserver());
}

TEST_F(DAWSessionTest, ActivityValuesGoToTheActivityParametersUpToTheirCount) {
    Component* activity = child(*client, "activity");
    ASSERT_NE(activity, nullptr);
    ASSERT_EQ(activity->countParameters(), 6);
    auto values = [&] {
        std::vector<float> out;
        for (int32 i = 0; i < activity->countParameters(); i++)
            out.push_back(activity->getParameterAt(i)->getNormalized());
        return out;
    };
    // The values come first; entries are not used. Eight values set the six parameters.
    MeterPacket packet = meterPacket(PacketCode::kBM, 8, {{1, 0, 6}});
    packet.kind = MeterKind::kActivity;
    const uint8 eight[] = {51, 255, 102, 255, 255, 255, 255, 255};
    std::copy(std::begin(eight), std::end(eight), packet.values);
    fromHost(&packet.header);
    std::vector<float> got = values();
    EXPECT_NEAR(got[0], 0.2f, 1e-6);
    EXPECT_NEAR(got[2], 0.4f, 1e-6);
    EXPECT_EQ(got[5], 1.f);
    EXPECT_EQ(level("channel", 1), 0.f);

    // Three values set three parameters; the record's later bytes are not values.
    MeterPacket zero = meterPacket(PacketCode::kBM, 8, {});
    zero.kind = MeterKind::kActivity;
    fromHost(&zero.header);
    packet.count = 3;
    fromHost(&packet.header);
    got = values();
    EXPECT_EQ(got[1], 1.f);
    EXPECT_EQ(got[3], 0.f);
    EXPECT_EQ(got[5], 0.f);

    // A tree without "activity" ignores them.
    activity->terminate();
    ASSERT_TRUE(client->removeChild(activity));
    auto removed = adopt(activity);
    host->synchronizeAll();
    net.deliverAll();
    packet.count = 8;
    EXPECT_EQ(fromHost(&packet.header), 0u);
    EXPECT_EQ(removed->getParameterAt(3)->getNormalized(), 0.f) << "the removed component is not fed";
}

// Every packet kind the client reads is taken only from the subscribed host and only when
// addressed to this client, and only in its record's size.
TEST_F(DAWSessionTest, PacketsAreTakenOnlyFromTheHostForThisClient) {
    struct Kind {
        const char* name;
        std::function<std::vector<unsigned char>()> record;  // the record, payload behind it
        std::function<bool()> applied;
    };
    auto bytesOf = [](const auto& record) {
        const auto* p = reinterpret_cast<const unsigned char*>(&record);
        return std::vector<unsigned char>(p, p + sizeof record);
    };
    const Kind kinds[] = {
        {"'BM'",
         [&] {
             MeterPacket packet = meterPacket(PacketCode::kBM, 1, {{1, 0, 1}});
             packet.values[0] = 255;
             return bytesOf(packet);
         },
         [&] { return level("channel", 1) == 1.f; }},
        {"'SM'",
         [&] {
             MeterPacket packet = meterPacket(PacketCode::kSM, 1, {{3, 0, 1}});
             packet.values[0] = packet.values[1] = 255;
             return bytesOf(packet);
         },
         [&] { return level("main", 1) == 1.f; }},
        {"'CT'",
         [&] {
             ControlPacket packet{};
             packet.header = makePacketHeader(PacketCode::kCT);
             packet.count = 1;
             packet.entries[0] = timeEntry(0, 1, 0, 2, 5, 250);
             return bytesOf(packet);
         },
         [&] { return transportText("primaryTime") == "00:02:05.250"; }},
        {"'OB'",
         [&] {
             DataPacket packet{};
             packet.header = makePacketHeader(PacketCode::kOB);
             packet.event = DAWDataEvent::kWholeList;
             const std::vector<unsigned char> payload = writeDAWDataList(markerList({{4, "four"}}));
             packet.length = uint32(payload.size());
             std::vector<unsigned char> record = bytesOf(packet);
             record.insert(record.end(), payload.begin(), payload.end());
             return record;
         },
         [&] { return markers() == "4\tfour"; }},
    };
    struct Variation {
        const char* name;
        bool fromHost;
        bool toClient;
        int32 sizeChange;
    };
    const Variation variations[] = {
        {"from a stranger", false, true, 0},
        {"to another end", true, false, 0},
        {"a short record", true, true, -4},
        {"a longer record", true, true, 4},
        {"valid", true, true, 0},  // last: the others must have left the state alone
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        for (const Variation& variation : variations) {
            SCOPED_TRACE(variation.name);
            std::vector<unsigned char> record = kind.record();
            auto* header = reinterpret_cast<PacketHeader*>(record.data());
            const uint32 size = header->size;
            header->sender = variation.fromHost ? host->getServerId() : host->getServerId() + 1000;
            header->receiver = variation.toClient ? client->getClientId() : client->getClientId() + 1000;
            header->size = uint32(int32(size) + variation.sizeChange);
            if (Nembra::carriesPayload(header->code)) {
                const uint64 behind = uint64(uintptr_t(record.data() + size));
                std::memcpy(record.data() + Nembra::kPayloadAddressOffset, &behind, 8);
            }
            client->onPacket(nullptr, header);
            EXPECT_EQ(kind.applied(), variation.sizeChange == 0 && variation.fromHost && variation.toClient);
        }
    }
}

// The address field of a data packet is never followed: only the bytes that the network
// received behind the record are read.
TEST_F(DAWSessionTest, DataPacketsAreReadOnlyFromBehindTheirRecord) {
    const std::vector<unsigned char> payload = writeDAWDataList(markerList({{4, "four"}}));
    auto deliver = [&](auto&& change) {
        DataPacket packet{};
        packet.header = makePacketHeader(PacketCode::kOB);
        packet.header.sender = host->getServerId();
        packet.header.receiver = client->getClientId();
        packet.event = DAWDataEvent::kWholeList;
        packet.length = uint32(payload.size());
        std::vector<unsigned char> record(sizeof packet + payload.size());
        packet.data = uint64(uintptr_t(record.data() + sizeof packet));
        change(packet);
        std::memcpy(record.data(), &packet, sizeof packet);
        std::memcpy(record.data() + sizeof packet, payload.data(), payload.size());
        client->onPacket(nullptr, reinterpret_cast<const PacketHeader*>(record.data()));
    };
    struct Case {
        const char* name;
        std::function<void(DataPacket&)> change;
    };
    const std::vector<unsigned char> elsewhere = payload;
    const Case refused[] = {
        {"an address elsewhere", [&](DataPacket& p) { p.data = uint64(uintptr_t(elsewhere.data())); }},
        {"no address", [&](DataPacket& p) { p.data = 0; }},
        {"an address into the record", [&](DataPacket& p) { p.data -= 8; }},
        {"a length beyond what the network carries", [&](DataPacket& p) { p.length = Nembra::kMaxPacketBytes; }},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        deliver(c.change);
        EXPECT_EQ(markers(), "");
        EXPECT_EQ(client->getLastDataError().code, Error::kMalformed);
    }
    deliver([](DataPacket&) {});
    EXPECT_EQ(markers(), "4\tfour");
}

// Between initialize and terminate the media times follow the host's time texts, whoever
// writes them; a song position packet then gives them its exact times.
TEST_F(DAWSessionTest, TheMediaTimesFollowTheHostsTimeTexts) {
    DAWTransport* transport = client->getTransport();
    MediaTimeParam* primary = transport->getPrimaryMediaTime();
    MediaTimeParam* secondary = transport->getSecondaryMediaTime();
    struct Case {
        const char* name;
        const char* text;
        double primarySeconds;
        double secondarySeconds;
    };
    const Case cases[] = {
        {"primaryTime", "0:01:02.500", 62.5, 0.0},
        {"secondaryTime", "5.1.1.0", 62.5, 8.0},  // 120 per minute in 4/4
        {"primaryTime", "1:00:00.000", 3600.0, 8.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        transport->findParameter(c.name)->fromString(String::fromASCII(c.text), false);
        GetSignalHandler()->flush();
        EXPECT_NEAR(primary->getTime().getSeconds(), c.primarySeconds, 1e-9);
        EXPECT_NEAR(secondary->getTime().getSeconds(), c.secondarySeconds, 1e-9);
    }
    // Other parameters' changes leave them.
    transport->findParameter("tempo")->setValue(Variant(90.0), false);
    transport->findParameter("start")->setValue(Variant(int64(1)), false);
    GetSignalHandler()->flush();
    EXPECT_NEAR(primary->getTime().getSeconds(), 3600.0, 1e-9);
    EXPECT_NEAR(secondary->getTime().getSeconds(), 8.0, 1e-9);

    // A packet's fields beyond their ranges are kept to them, whatever its texts read as.
    ControlPacket packet{};
    packet.header = makePacketHeader(PacketCode::kCT);
    packet.count = 2;
    packet.entries[0] = timeEntry(0, 1, 0, 2, 5, 250);
    packet.entries[1] = timeEntry(2, 1, 65535, 65535, 65535, 65535);
    fromHost(&packet.header);
    GetSignalHandler()->flush();
    EXPECT_EQ(transportText("secondaryTime"), "65535.65535.65535.65535");
    EXPECT_EQ(transportText("secondaryMediaTime"), "65535.04.04.99");
    EXPECT_DOUBLE_EQ(primary->getTime().getTime(), 125.25);

    // The context can change under them: each keeps its format.
    auto other = adopt(new MediaTimeContext);
    transport->setTimeContext(other.get());
    EXPECT_EQ(primary->getContext(), other.get());
    EXPECT_EQ(primary->getTime().getFormat(), TimeFormats::kSeconds);
    EXPECT_EQ(secondary->getTime().getFormat(), TimeFormats::kMusical);
    transport->setTimeContext(&client->getTimeContext());
}

TEST_F(DAWSessionTest, TheTimeTextsAreFollowedOnlyWhileTheTransportIsInitialized) {
    auto idle = adopt(new DAWClientComponent);  // built, not initialized
    GetSignalHandler()->flush();
    DAWTransport* transport = idle->getTransport();
    ASSERT_NE(transport, nullptr);
    transport->findParameter("primaryTime")->fromString(String::fromASCII("0:00:09.000"), false);
    GetSignalHandler()->flush();
    EXPECT_EQ(transport->getPrimaryMediaTime()->getTime().getTime(), 0.0);

    ASSERT_EQ(idle->initialize(nullptr), kResultOk);
    transport->findParameter("primaryTime")->fromString(String::fromASCII("0:00:10.000"), false);
    GetSignalHandler()->flush();
    EXPECT_EQ(transport->getPrimaryMediaTime()->getTime().getTime(), 10.0);

    idle->terminate();
    transport->findParameter("primaryTime")->fromString(String::fromASCII("0:00:11.000"), false);
    GetSignalHandler()->flush();
    EXPECT_EQ(transport->getPrimaryMediaTime()->getTime().getTime(), 10.0);
    idle = nullptr;
    GetSignalHandler()->flush();
}

}  // namespace
