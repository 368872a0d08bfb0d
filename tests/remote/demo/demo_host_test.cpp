// The built-in demo host on the in-memory network with its manual clock: the demo song as a
// subscribing client sees it, what a client receives on subscription and in which order, the
// transport, the tick with its meter and time packets, position moves from clients, exclusive
// selection and how the host publishes itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "parameter_values.h"
#include "host_records.h"
#include "memory_network.h"
#include "protocol_peer.h"
#include "quorix/client/clientroot.h"
#include "quorix/client/remotecomponent.h"
#include "quorix/demo/dawdemo.h"
#include "quorix/model/componentbuilder.h"
#include "quorix/object/startup.h"
#include "quorix/params/curvedvalue.h"
#include "quorix/protocol/paramcodec.h"
#include "quorix/server/servercomponent.h"

using Quorix::Test::textOf;
using Quorix::Test::toUTF8;

using namespace Quorix;
using Quorix::Test::MemoryNetwork;
using Quorix::Test::ProtocolPeer;
using Tessaly::Test::timeEntry;

namespace {

// It is not zero, so a song position taken from the clock itself and not from the time passed
// since the start would show as 100 seconds in the tests that expect 0.
constexpr int64 kStartTime = 100000;  // ms on the manual clock when the demo is made

// The value comes back as a 64-bit number. For a list parameter that is the index of the entry, so
// a time signature denominator of 4 reads as 1. Colours are cast to uint32 by the callers, so a
// colour with its top bit set compares equal whether it was held signed or unsigned.
int64 intOf(IParameter* parameter) {
    Variant value;
    parameter->getValue(value);
    return value.parseLargeInt();
}

// A network that also keeps the flags of each publication and of each packet sent, and can
// refuse publications.
class RecordingNetwork : public MemoryNetwork {
public:
    // The three publication lists grow together in publish(), so the same index in each belongs to
    // the same publication. A refused publication leaves no entry in them.
    std::vector<int32> publishFlags;
    std::vector<std::string> publishedNames, publishedCategories;
    // Kept in the order of sending over the whole life of the network, the packets of the
    // subscription included. A test that compares the list exactly clears it first.
    std::vector<std::pair<uint32, int32>> sendFlags;  // code, flag
    // While it is set, publish() fails before it records anything or reaches the in-memory
    // network, so the caller gets no server id from there.
    bool refusePublish = false;

    tresult publish(uint32* id, Nembra::IPacketHandler* server, const Nembra::ServiceRecord* record,
                    int32 flags) override {
        if (refusePublish)
            return Nembra::kResultFailed;
        publishFlags.push_back(flags);
        // A missing record or a missing string is kept as an empty string, because a std::string
        // must not be built from a null pointer.
        publishedNames.push_back(record && record->name ? record->name : "");
        publishedCategories.push_back(record && record->category ? record->category : "");
        return MemoryNetwork::publish(id, server, record, flags);
    }
    tresult sendPacket(const Nembra::PacketHeader* packet, int32 flags) override {
        // Recorded before it is passed on, so the entry is there whatever result the in-memory
        // network returns.
        sendFlags.emplace_back(packet->code, flags);
        return MemoryNetwork::sendPacket(packet, flags);
    }
};

// A song data list read back from an 'OB' payload.
struct DataList {
    // The payload starts with 14 bytes: the byte order mark (2), the kind (4), word (4) and the
    // record count (4). The count is not kept, since the size of records stands for it.
    uint16 byteOrder = 0;
    uint32 kind = 0, word = 0;
    std::vector<DemoDataRecord> records;
};

// The first byte becomes the highest, so the bytes of "Lyrc" give 0x4C797263 on a machine of
// either byte order. Four bytes must be readable at the address: callers check that first. The
// casts come before the shifts because a byte of 0x80 or more, promoted to int, would be shifted
// into the sign bit.
uint32 readCode(const unsigned char* at) {
    return (uint32(at[0]) << 24) | (uint32(at[1]) << 16) | (uint32(at[2]) << 8) | uint32(at[3]);
}

template <class T>
T readNumber(const std::vector<unsigned char>& bytes, std::size_t& at) {
    // Past the end of the bytes the result is zero, but the offset still moves on, so a payload
    // that is too short shows in the final offset check of readDataList. The copy by memcpy is
    // needed because the numbers are not aligned: the first double of a list lies at offset 14 +
    // 12 = 26.
    T value{};
    if (at + sizeof value <= bytes.size())
        std::memcpy(&value, bytes.data() + at, sizeof value);
    at += sizeof value;
    return value;
}

// Walks the payload with one running offset. A record has 28 fixed bytes (kind, flags and value of
// 4 each, start and end of 8 each) and then its text with a closing zero byte. With the text "one"
// the first record takes 28 + 3 + 1 = 32 bytes, from offset 14 to 46. Numbers are read in the
// order of this machine; the kind is read as characters.
DataList readDataList(const std::vector<unsigned char>& bytes) {
    DataList list;
    std::size_t at = 0;
    list.byteOrder = readNumber<uint16>(bytes, at);
    list.kind = at + 4 <= bytes.size() ? readCode(bytes.data() + at) : 0;
    at += 4;
    list.word = readNumber<uint32>(bytes, at);
    const uint32 count = readNumber<uint32>(bytes, at);
    // The count comes from the payload, so the loop also stops when fewer than 28 bytes are left.
    // That keeps readCode inside the buffer.
    for (uint32 i = 0; i < count && at + 28 <= bytes.size(); i++) {
        DemoDataRecord record;
        record.kind = readCode(bytes.data() + at);
        at += 4;
        record.flags = readNumber<uint32>(bytes, at);
        record.value = readNumber<uint32>(bytes, at);
        record.start = readNumber<double>(bytes, at);
        record.end = readNumber<double>(bytes, at);
        const auto* text = reinterpret_cast<const char*>(bytes.data() + at);
        // The search for the closing zero ends with the payload. Without one the length is all
        // that is left, and the step of length + 1 puts the offset one past the end, which the
        // check below reports.
        const std::size_t length = strnlen(text, bytes.size() - at);
        record.text.assign(text, length);
        at += length + 1;
        list.records.push_back(record);
    }
    EXPECT_EQ(at, bytes.size()) << "the payload holds exactly the records";
    return list;
}

// The lines of the lyrics resource as it is in the source tree.
std::vector<std::string> lyricsLines() {
    // Opened as binary so that the CR LF pairs reach the split unchanged on platforms that
    // translate line ends.
    std::ifstream file(std::string(TESSALY_RESOURCE_DIR) + "/demolyrics.txt", std::ios::binary);
    EXPECT_TRUE(file.good()) << "demolyrics.txt is missing";
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    std::size_t from = 0, end;
    // Empty lines stay in the result as empty strings, because the caller needs them to find the
    // paragraphs: "a", CR LF, CR LF, "b", CR LF gives "a", "" and "b". Text after the last CR LF
    // is not returned, but it fails the check after the loop.
    while ((end = text.find("\r\n", from)) != std::string::npos) {
        lines.push_back(text.substr(from, end - from));
        from = end + 2;
    }
    EXPECT_EQ(from, text.size()) << "every line ends with CR LF";
    return lines;
}

namespace TimePacketKindsOfTest {
constexpr uint32 kScrollBegin = DemoCodes::fourCC('F', 'C', 'B', 'e');
}

// Runs one demo host against an in-memory network. Nothing happens by itself here: packets move in
// deliverAll(), time moves in advance(), and the song moves when tick() calls the demo. The
// helpers deliver what they cause before they return, so a test can look at a peer's packets
// straight after a call.
class DemoHostTest : public ::testing::Test {
protected:
    // Declared before the demo, so it is made first and destroyed last. The demo publishes on it
    // and withdraws from it.
    RecordingNetwork net;
    AutoPtr<DAWDemoComponent> demo;

    void SetUp() override {
        ASSERT_TRUE(runInitializers());  // the fader curves of the model's parameters
        // The clock is set before the demo is made, so whatever the demo reads from it during
        // initialize() is already the start time.
        net.now = kStartTime;
        demo = adopt(new DAWDemoComponent);
        ASSERT_EQ(demo->initialize(nullptr), kResultOk);
        ASSERT_NE(demo->getServerId(), 0u);
        // Emptying the queue here keeps changes posted during the set-up from being delivered in
        // the middle of a test.
        GetSignalHandler()->flush();  // what building the tree posted
    }
    void TearDown() override {
        // The pointer is null when SetUp failed before it made the demo, since gtest runs TearDown
        // even then. Some tests have already terminated the demo themselves, so this can be the
        // second call on the same object.
        if (demo)
            demo->terminate();
        // Posted changes go first: a tree released with them queued cancels them one by one.
        GetSignalHandler()->flush();
        demo = nullptr;
        // This is a free function, not the demo's method of the same name. It comes last, after
        // the demo has been released.
        terminate();
    }

    uint32 server() const { return demo->getServerId(); }

    // Joins as a client would, with a message packet to the demo's server id, and returns when the
    // in-memory network has delivered the answers, so the peer already holds the description, the
    // lists and the reply. A local client's message lacks the wide-area key altogether: it is not
    // sent as 0.
    void subscribe(ProtocolPeer& peer, bool wan = false) {
        MessageAttributes message(MessageName::kSubscribe);
        message.setCString(MessageKey::kClientName, "Demo test", Encoding::kASCII);
        if (wan)
            message.setInt(MessageKey::kClientWANConnection, 1);
        peer.sendMessage(message, PacketCode::kMJ, server());
        net.deliverAll();
    }
    void unsubscribe(ProtocolPeer& peer) {
        MessageAttributes message(MessageName::kUnsubscribe);
        peer.sendMessage(message, PacketCode::kMJ, server());
        net.deliverAll();
    }
    // The clock moves on by step, then the demo ticks.
    void tick(int64 step = DAWDemoComponent::kTickPeriod) {
        // The clock must move before the call, since the demo is handed the new time. onIdle() is
        // called directly and not through the timer, so a tick also runs while the timer asks for
        // no wake-up.
        net.advance(step);
        demo->onIdle(net.now);
        net.deliverAll();
    }
    // A path that leads nowhere, or to a node that is no Component, records a failure and gives
    // null. The test runs on after that, so a caller that may meet a missing node has to check the
    // result.
    Component* component(const char* path) {
        auto* found = dynamic_cast<Component*>(demo->findNodeByPath(String::fromASCII(path)));
        EXPECT_NE(found, nullptr) << path;
        return found;
    }
    IParameter* parameter(const char* path, const char* name) {
        Component* owner = component(path);
        IParameter* found = owner ? owner->findParameter(name) : nullptr;
        EXPECT_NE(found, nullptr) << path << " " << name;
        return found;
    }
    // A change as a client's parameter packet makes it: with notification.
    void set(const char* path, const char* name, int64 value) {
        // The notification is what makes the demo act. Tests that only want to place a value call
        // setValue with false, which leaves the demo's own state as it was.
        parameter(path, name)->setValue(Variant(value), true);
        net.deliverAll();
    }
    // The count is passed apart from the entries, so a test can claim more entries than the record
    // holds. At most kMaxTimeEntries are copied, and slots without an entry stay zero from the
    // initialisation of the packet.
    void sendPositionMove(ProtocolPeer& peer, uint32 kind, const std::vector<TimeEntry>& entries, uint8 count) {
        ControlPacket packet{};
        packet.header = makePacketHeader(PacketCode::kCT);
        packet.kind = kind;
        packet.count = count;
        for (std::size_t i = 0; i < entries.size() && i < kMaxTimeEntries; i++)
            packet.entries[i] = entries[i];
        peer.send(&packet.header, server());
        net.deliverAll();
    }
};

// The list is built for the packets received up to this call, so a test asks again after each step
// that may send more.
std::vector<const ProtocolPeer::Received*> timePackets(const ProtocolPeer& peer) {
    return peer.ofCode(PacketCode::kCT);
}

// The seconds fields of a time packet as one number.
double secondsOf(const ControlPacket& packet) {
    // Expects the seconds in the first entry, as hours, minutes, seconds and milliseconds. The
    // fields 0, 1, 30, 250 with sign 1 give 60 + 30 + 0.25 = 90.25. The fields are unsigned, so
    // the sign is multiplied in.
    const TimeEntry& seconds = packet.entries[0];
    return seconds.sign * (seconds.fields[0] * 3600.0 + seconds.fields[1] * 60.0 + seconds.fields[2] +
                           seconds.fields[3] * 0.001);
}

//------------------------------------------------------------------------------------------
// The demo song
//------------------------------------------------------------------------------------------

// The names of the children that a description lists below path (empty: none).
std::vector<std::string> describedChildren(Attributes* description, const std::vector<const char*>& path) {
    // Each step goes down two levels, first to the children and then to the one with the name. For
    // "mixer", "channel" it passes the root's children, mixer, mixer's children and channel, and
    // then lists the names below channel. A step that finds nothing leaves a null pointer that the
    // later steps carry along, so a wrong path gives the same empty list as a node without
    // children.
    Attributes* at = description;
    for (const char* name : path) {
        Attributes* children = at ? at->getAttributes(DescriptionKey::kChildren) : nullptr;
        at = children ? children->getAttributes(name) : nullptr;
    }
    std::vector<std::string> names;
    Attributes* children = at ? at->getAttributes(DescriptionKey::kChildren) : nullptr;
    for (int32 i = 0; children && i < children->countAttributes(); i++)
        names.push_back(children->getAttributeAt(i)->getName().text());
    return names;
}

// Numbers start at 1, as in the paths of the mixer: a count of 2 gives "ch1" and "ch2".
std::vector<std::string> channelNames(int count) {
    std::vector<std::string> names;
    for (int n = 1; n <= count; n++)
        names.push_back("ch" + std::to_string(n));
    return names;
}

// Two clients subscribe to the same demo. One is a full client tree, whose parameters are compared
// with the host's. The other is a bare peer that keeps the raw packets, from which the description
// is decoded to see which nodes are named at all. Both are needed, since a client tree that looks
// right does not show that hidden channels were left out.
TEST_F(DemoHostTest, ASubscribingClientSeesTheDemoSongWithOnlyTheTracksInputsAndBuses) {
    auto remote = adopt(new ClientRootComponent);
    UniversalComponentBuilder& builder = getComponentModelBuilder();
    // The client's components have to exist before it subscribes: the values that arrive are
    // looked up in this tree by path.
    ASSERT_TRUE(builder.buildFromTemplate(*remote, "Morvane", &RemoteComponent::metaClass));
    ASSERT_EQ(remote->initialize(nullptr), kResultOk);
    ProtocolPeer peer;  // sees the bytes the client sees
    subscribe(peer);
    remote->subscribe(server(), 0);
    net.deliverAll();

    auto mirrored = [&](const char* path, const char* name) {
        // Reads the client's copy of a parameter as text. The comparisons with textOf() of the
        // host's parameter then hold whatever way the text is written. A missing one records a
        // failure with its path and gives an empty string.
        auto* owner = dynamic_cast<Component*>(remote->lookupChild(String::fromASCII(path)));
        IParameter* found = owner ? owner->findParameter(name) : nullptr;
        EXPECT_NE(found, nullptr) << path << " " << name;
        return found ? textOf(found) : std::string();
    };
    EXPECT_EQ(mirrored("document", "title"), "Demo Mode");
    EXPECT_EQ(mirrored("document", "type"), "show");
    EXPECT_EQ(mirrored("transport", "tempo"), textOf(parameter("transport", "tempo")));
    EXPECT_EQ(intOf(parameter("transport", "tempo")), 120);
    EXPECT_EQ(textOf(parameter("transport", "timeSignatureNum")), "4");
    EXPECT_EQ(intOf(parameter("transport", "timeSignatureDenom")), 1) << "the list's second entry, 4";
    EXPECT_EQ(intOf(parameter("transport", "stop")), 1);
    EXPECT_EQ(mirrored("transport", "stop"), textOf(parameter("transport", "stop")));

    const uint32 colors[] = {0xFF88816C, 0xFF8A7930, 0xFFA3913B, 0xFFCAB248, 0xFF2F5213, 0xFF4B831F,
                             0xFFA48169, 0xFFBC9071, 0xFF768F71, 0xFF809829, 0xFF848F04, 0xFF817A04,
                             0xFF02591C, 0xFF048E2D, 0xFFA29E69, 0xFFBBB672};
    for (int n = 1; n <= 16; n++) {
        const std::string path = "mixer/channel/ch" + std::to_string(n);
        SCOPED_TRACE(path);
        EXPECT_EQ(mirrored(path.c_str(), "label"), "Ch " + std::to_string(n));
        EXPECT_EQ(mirrored(path.c_str(), "type"), "AudioTrack");
        EXPECT_EQ(mirrored(path.c_str(), "number"), std::to_string(n));
        // The number is checked on the host and the text on the client against the host, so
        // together the two lines tie the client's colour to the table.
        EXPECT_EQ(uint32(intOf(parameter(path.c_str(), "color"))), colors[n - 1]);
        EXPECT_EQ(mirrored(path.c_str(), "color"), textOf(parameter(path.c_str(), "color")));
        IParameter* volume = parameter(path.c_str(), "volume");
        Variant value, byDefault;
        volume->getValue(value);
        volume->getDefault(byDefault);
        // Compared with the parameter's own default, so this holds for whatever level the model
        // gives as default.
        EXPECT_EQ(value, byDefault);
        EXPECT_EQ(mirrored(path.c_str(), "volume"), textOf(volume));
    }
    EXPECT_EQ(mirrored("mixer/main/ch1", "label"), "Main");
    const struct {
        const char* path;
        const char* label;
        const char* type;
        const char* number;
        uint32 color;
    } others[] = {{"mixer/input/ch1", "In 1", "AudioInput", "1", 0xFF6C8188},
                  {"mixer/input/ch2", "In 2", "AudioInput", "2", 0xFF30798A},
                  {"mixer/sub/ch1", "Bus 1", "AudioOutput", "1", 0xFF3B5BA3},
                  {"mixer/sub/ch2", "Bus 2", "AudioOutput", "2", 0xFF6948CA}};
    for (const auto& other : others) {
        SCOPED_TRACE(other.path);
        EXPECT_EQ(mirrored(other.path, "label"), other.label);
        EXPECT_EQ(mirrored(other.path, "type"), other.type);
        EXPECT_EQ(mirrored(other.path, "number"), other.number);
        EXPECT_EQ(uint32(intOf(parameter(other.path, "color"))), other.color);
        EXPECT_EQ(mirrored(other.path, "volume"), textOf(parameter(other.path, "volume")));
    }
    for (const char* group : {"mixer/input", "mixer/sub"}) {
        EXPECT_EQ(intOf(parameter(group, "count")), 2) << group;
        EXPECT_EQ(mirrored(group, "count"), "2") << group;
    }

    // What the description shows: 16 tracks, 2 inputs, 2 buses and the main bus, with no parts
    // but the folders of their devices; the listen bus keeps its channel.
    auto deviceFolders = [](const std::string& channel) {
        std::vector<std::string> folders;
        for (const DemoDevice& device : DAWDemoComponent::getDevices()) {
            const std::string folder = device.folder;
            // Searching backwards from position 0 tests whether the folder begins with the
            // channel's path. The slash at its end matters: without it "ch1" would also match the
            // folders of "ch10" to "ch16".
            if (folder.rfind(channel + "/", 0) != 0)
                continue;
            const std::string name = folder.substr(channel.size() + 1);
            if (std::find(folders.begin(), folders.end(), name) == folders.end())
                folders.push_back(name);
        }
        return folders;
    };
    const auto messages = peer.ofCode(PacketCode::kMZ);
    ASSERT_FALSE(messages.empty());
    auto description = adopt(messages.front()->message());
    // The checks below read this message as the tree, so the test stops here if the first message
    // is another one.
    ASSERT_EQ(std::string(description->getMessageID().text()), MessageName::kSynchronize);
    EXPECT_EQ(describedChildren(description.get(), {"mixer", "channel"}), channelNames(16));
    EXPECT_EQ(describedChildren(description.get(), {"mixer", "main"}), channelNames(1));
    EXPECT_EQ(describedChildren(description.get(), {"mixer", "input"}), channelNames(2));
    EXPECT_EQ(describedChildren(description.get(), {"mixer", "sub"}), channelNames(2));
    for (const char* group : {"input", "sub"})
        for (const char* channel : {"ch1", "ch2"})
            EXPECT_EQ(describedChildren(description.get(), {"mixer", group, channel}),
                      deviceFolders(std::string("mixer/") + group + "/" + channel))
                << group << channel;
    EXPECT_FALSE(describedChildren(description.get(), {"mixer", "listen"}).empty());
    for (const std::string& name : channelNames(16))
        EXPECT_EQ(describedChildren(description.get(), {"mixer", "channel", name.c_str()}),
                  deviceFolders("mixer/channel/" + name))
            << name;
    EXPECT_EQ(describedChildren(description.get(), {"mixer", "main", "ch1"}), deviceFolders("mixer/main/ch1"));
    // An empty list would also come from a missing channel; the list of all sixteen names checked
    // above shows that ch4 itself is described.
    EXPECT_TRUE(describedChildren(description.get(), {"mixer", "channel", "ch4"}).empty()) << "no devices, no parts";
    EXPECT_EQ(describedChildren(description.get(), {"mixer", "channel", "ch1", "inserts"}),
              (std::vector<std::string>{"slot1", "slot2"}))
        << "only the used slots";
    // The other half of the check: the host's tree holds more than the sixteen channels that the
    // description names.
    EXPECT_GT(component("mixer/channel")->countChildren(), 16) << "the model has more channels, hidden";

    // The client leaves while the demo is still running, and the delivery lets the host receive
    // that before the client's tree is taken down.
    remote->unsubscribe(false);
    net.deliverAll();
    remote->terminate();
    GetSignalHandler()->flush();
}

//------------------------------------------------------------------------------------------
// Subscription
//------------------------------------------------------------------------------------------

// Before the reply, in this order: the tree, the time context, the advised commands, the
// song's start, markers, arranger and lyrics; the same while playing.
TEST_F(DemoHostTest, SubscriptionSendsTheTreeTheStartAndTheSongListsBeforeTheReply) {
    // The second round finds the transport running and 61 seconds gone on the clock. No tick has
    // run since then, and the same packets are expected as in the first round, with the time
    // packet still at the start of the song.
    for (bool playing : {false, true}) {
        SCOPED_TRACE(playing ? "playing" : "stopped");
        if (playing) {
            set("transport", "start", 1);
            net.advance(61000);  // a minute in
        }
        ProtocolPeer peer;
        subscribe(peer);
        std::vector<uint32> codes;
        for (const auto& received : peer.received)
            codes.push_back(received.header().code);
        // Three messages come first, then one time packet, eight data lists, and the reply in the
        // other message coding. The names checked below cover the messages at both ends, so the
        // last name belongs to the last packet.
        EXPECT_EQ(codes, (std::vector<uint32>{PacketCode::kMZ, PacketCode::kMZ, PacketCode::kMZ, PacketCode::kCT,
                                              PacketCode::kOB, PacketCode::kOB, PacketCode::kOB, PacketCode::kOB,
                                              PacketCode::kOB, PacketCode::kOB, PacketCode::kOB, PacketCode::kOB,
                                              PacketCode::kMJ}));
        EXPECT_EQ(peer.messageNames(),
                  (std::vector<std::string>{MessageName::kSynchronize, MessageName::kUpdateTimeContext,
                                            MessageName::kAdviseCommands, MessageName::kSubscriptionReply}));

        const auto times = timePackets(peer);
        ASSERT_EQ(times.size(), 1u);
        const ControlPacket& start = times[0]->as<ControlPacket>();
        EXPECT_EQ(start.kind, 0u);
        // The first entry is the time in seconds (format 0) and the second the musical time
        // (format 2). Musical fields count from 1, so the start of the song is 1 1 1 0 there and
        // all zero in the seconds.
        EXPECT_EQ(start.count, 2);
        EXPECT_EQ(start.entries[0].format, 0);
        EXPECT_EQ(start.entries[0].sign, 1);
        EXPECT_EQ(std::vector<uint16>(start.entries[0].fields, start.entries[0].fields + 4),
                  (std::vector<uint16>{0, 0, 0, 0}));
        EXPECT_EQ(start.entries[1].format, 2);
        EXPECT_EQ(std::vector<uint16>(start.entries[1].fields, start.entries[1].fields + 4),
                  (std::vector<uint16>{1, 1, 1, 0}));

        const auto lists = peer.ofCode(PacketCode::kOB);
        // Five lists for the song and three for the lyrics: 88 lines at no more than 32 records a
        // packet do not fit into two packets, which hold 64.
        ASSERT_EQ(lists.size(), 8u);
        // Markers, arranger, sections, set list, chords and the first lyrics as whole lists, the
        // other lyrics appended.
        const uint32 events[] = {DemoCodes::kWholeList, DemoCodes::kWholeList, DemoCodes::kWholeList,
                                 DemoCodes::kWholeList, DemoCodes::kWholeList, DemoCodes::kWholeList,
                                 DemoCodes::kAppend, DemoCodes::kAppend};
        for (std::size_t i = 0; i < lists.size(); i++)
            EXPECT_EQ(lists[i]->as<DataPacket>().event, events[i]) << i;
        const DataList markers = readDataList(lists[0]->payload);
        // Read in this machine's byte order, 1 means that the list was written in the same order.
        // Written the other way round it would read as 256.
        EXPECT_EQ(markers.byteOrder, 1);
        EXPECT_EQ(markers.kind, DemoCodes::kMarkers);
        EXPECT_EQ(markers.word, 0u);
        ASSERT_EQ(markers.records.size(), 4u);
        // The two ends of the song have kinds of their own, while the markers between them carry
        // the kind of the list. Start and end are equal in all four, as a marker has no length.
        const uint32 markerKinds[] = {DemoCodes::kSongStart, DemoCodes::kMarkers, DemoCodes::kMarkers,
                                      DemoCodes::kSongEnd};
        const double markerTimes[] = {0, 120, 240, 300};
        const char* markerTexts[] = {"Start", "#2", "#3", "End"};
        for (std::size_t i = 0; i < 4; i++) {
            EXPECT_EQ(markers.records[i].kind, markerKinds[i]);
            EXPECT_EQ(markers.records[i].start, markerTimes[i]);
            EXPECT_EQ(markers.records[i].end, markerTimes[i]);
            EXPECT_EQ(markers.records[i].text, markerTexts[i]);
            // The two numbers joined by "or" are zero just when both are zero.
            EXPECT_EQ(markers.records[i].flags | markers.records[i].value, 0u);
        }
        const DataList arranger = readDataList(lists[1]->payload);
        EXPECT_EQ(arranger.kind, DemoCodes::kArranger);
        ASSERT_EQ(arranger.records.size(), 4u);
        EXPECT_EQ(arranger.records[0].value, 0xFF8A6B32u);
        EXPECT_EQ(arranger.records[2].text, "Chorus");
        EXPECT_EQ(arranger.records[2].start, 180);
        EXPECT_EQ(arranger.records[2].end, 220);
        EXPECT_EQ(arranger.records[3].value, 0xFF2F5213u);

        // The show's sections, then its set list: three songs, each over its sections.
        const DataList sections = readDataList(lists[2]->payload);
        EXPECT_EQ(sections.kind, DemoCodes::kSections);
        ASSERT_EQ(sections.records.size(), 12u);
        EXPECT_EQ(sections.records[6].text, "Bridge");
        EXPECT_EQ(sections.records[6].flags, 4u << 20);  // skipped
        // The mode lies from bit 20 and the number of rounds from bit 24, so mode 3 played twice
        // is 0x300000 + 0x2000000 = 0x2300000. The skipped section above has mode 4 and no number
        // of rounds.
        EXPECT_EQ(sections.records[7].flags, (3u << 20) | (2u << 24));  // loop and continue, twice
        const DataList setList = readDataList(lists[3]->payload);
        EXPECT_EQ(setList.kind, DemoCodes::kSetList);
        ASSERT_EQ(setList.records.size(), 3u);
        EXPECT_EQ(setList.records[1].text, "Ballad");
        EXPECT_EQ(setList.records[1].start, 100);
        EXPECT_EQ(setList.records[1].end, 200);

        // The chords: two bars each over the whole song, C Am F G over and over.
        const DataList chords = readDataList(lists[4]->payload);
        EXPECT_EQ(chords.kind, DemoCodes::kChords);
        // At 120 quarter notes per minute two bars of four take 8 x 0.5 = 4 seconds, and the song
        // of 300 seconds holds 300 / 4 = 75 of them.
        ASSERT_EQ(chords.records.size(), 75u);
        const char* progression[] = {"C", "Am", "F", "G"};
        for (std::size_t i = 0; i < chords.records.size(); i++) {
            EXPECT_EQ(chords.records[i].kind, DemoCodes::kChords);
            EXPECT_EQ(chords.records[i].text, progression[i % 4]) << i;
            EXPECT_EQ(chords.records[i].start, 4.0 * double(i));
            EXPECT_EQ(chords.records[i].end, 4.0 * double(i + 1));
            EXPECT_NE(chords.records[i].value, 0u) << "a colour";
        }

        // One record per line of the lyrics, 4 quarter notes (2 seconds at 120 per minute)
        // apart; a line after an empty line opens a paragraph. At most 32 records a packet.
        DataList lyrics;
        // The lists at 0 to 4 are markers, arranger, sections, set list and chords. The lyrics
        // start at 5, and their parts are joined in the order in which they came.
        for (std::size_t i = 5; i < lists.size(); i++) {
            const DataList part = readDataList(lists[i]->payload);
            EXPECT_EQ(part.kind, DemoCodes::kLyrics);
            EXPECT_LE(part.records.size(), DAWDemoComponent::kLyricsPacketRecords);
            lyrics.records.insert(lyrics.records.end(), part.records.begin(), part.records.end());
        }
        // Builds the expected records from the text file and not from the host's code. An empty
        // line gives no record and takes no time, it only changes the flag of the next line: from
        // "a", "", "b" come "a" at 0 seconds with no flag and "b" at 2 seconds as a new paragraph.
        std::vector<DemoDataRecord> expected;
        bool afterEmpty = false;
        for (const std::string& line : lyricsLines()) {
            if (line.empty()) {
                afterEmpty = true;
                continue;
            }
            DemoDataRecord record;
            // The first record has no flag even when empty lines come before it, since there is
            // nothing for it to be set apart from.
            record.flags = expected.empty() ? 0 : afterEmpty ? DemoCodes::kLyricsNewParagraph : DemoCodes::kLyricsNewLine;
            record.start = record.end = 2.0 * double(expected.size());
            record.text = line;
            expected.push_back(record);
            afterEmpty = false;
        }
        // Stops when the text file no longer has 88 lines that are not empty, before the loop
        // below indexes both lists together.
        ASSERT_EQ(expected.size(), 88u);
        ASSERT_EQ(lyrics.records.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); i++) {
            SCOPED_TRACE(expected[i].text);
            EXPECT_EQ(lyrics.records[i].kind, DemoCodes::kLyrics);
            EXPECT_EQ(lyrics.records[i].flags, expected[i].flags);
            EXPECT_EQ(lyrics.records[i].start, expected[i].start);
            EXPECT_EQ(lyrics.records[i].end, expected[i].end);
            EXPECT_EQ(lyrics.records[i].text, expected[i].text);
        }
        // The peer lives for one round, so it signs off before it goes and the next round starts
        // without it.
        unsubscribe(peer);
    }
}

// The lyrics are in seconds: a new tempo sends them again to every client, streamed as before.
TEST_F(DemoHostTest, ANewTempoSendsTheLyricsAgainInItsSeconds) {
    ProtocolPeer peer;
    subscribe(peer);
    // Drops the packets of the subscription, so what is counted below was sent because of the
    // tempo.
    peer.received.clear();
    set("transport", "tempo", 60);
    const auto lists = peer.ofCode(PacketCode::kOB);
    // Just the three packets of the lyrics: the markers, sections and chords are not sent again.
    ASSERT_EQ(lists.size(), 3u);
    std::vector<double> starts;
    for (std::size_t i = 0; i < lists.size(); i++) {
        EXPECT_EQ(lists[i]->as<DataPacket>().event, i == 0 ? DemoCodes::kWholeList : DemoCodes::kAppend);
        for (const auto& record : readDataList(lists[i]->payload).records)
            starts.push_back(record.start);
    }
    // At 60 per minute a quarter note lasts one second, so a line starts 4 seconds after the one
    // before it. The tenth line moves from 18 to 36 seconds. These products are exact in a double,
    // so they are compared without a tolerance.
    ASSERT_EQ(starts.size(), 88u);
    for (std::size_t i = 0; i < starts.size(); i++)
        EXPECT_EQ(starts[i], 4.0 * double(i)) << "4 quarter notes at 60 per minute";
    unsubscribe(peer);
}

// Texts are cut at 63 bytes, at a whole UTF-8 character.
TEST(DemoDataListTest, WritesTheRecordsInOrderWithTextsCutAtAWholeCharacter) {
    // The three bytes after the 62 letters are one character. A plain cut at 63 would keep its
    // first byte and leave broken UTF-8, so the whole character goes and 62 bytes remain.
    const std::string longText = std::string(62, 'a') + "\xE2\x80\x99" + "tail";
    const std::vector<unsigned char> bytes =
        writeDemoDataList(DemoCodes::kLyrics, {{DemoCodes::kLyrics, 2, 7, 0.5, 1.5, "one"},
                                               {DemoCodes::kLyrics, 4, 0, 4, 4, longText},
                                               {DemoCodes::kLyrics, 0, 0, 8, 8, ""}});
    // The header alone has 14 bytes, so the direct look at bytes 2 to 5 below stays inside the
    // buffer.
    ASSERT_GE(bytes.size(), 14u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 2), 4), "Lyrc");
    const DataList list = readDataList(bytes);
    ASSERT_EQ(list.records.size(), 3u);
    EXPECT_EQ(list.records[0].flags, 2u);
    EXPECT_EQ(list.records[0].value, 7u);
    EXPECT_EQ(list.records[0].start, 0.5);
    EXPECT_EQ(list.records[0].end, 1.5);
    EXPECT_EQ(list.records[0].text, "one");
    EXPECT_EQ(list.records[1].text, std::string(62, 'a'));
    EXPECT_EQ(list.records[2].text, "");
}

//------------------------------------------------------------------------------------------
// Transport
//------------------------------------------------------------------------------------------

struct TransportCase {
    const char* name;
    bool playingBefore;
    const char* preset;  // a value the host holds before the change (set without notification)
    int64 presetValue;
    const char* changed;
    int64 value;
    bool playingAfter;
    // What the three parameters hold after the change. Several cases set a parameter to 0 and
    // still expect the buttons to show what the transport is really doing.
    int64 start, stop, record;
};

void PrintTo(const TransportCase& c, std::ostream* out) {
    *out << c.name;
}

// Adds the table of cases to the fixture, so each case gets a demo of its own, stopped at the
// start of the song.
class DemoTransportTest : public DemoHostTest, public ::testing::WithParamInterface<TransportCase> {};

// The order matters: the transport is brought into its state with notification, the preset is laid
// over it silently, and the assertion then makes sure that the preset itself moved nothing before
// the change under test is made.
TEST_P(DemoTransportTest, ActsOnTheValueThatIsSet) {
    const TransportCase& c = GetParam();
    if (c.playingBefore)
        set("transport", "start", 1);
    // The preset makes the next set() a real change of value. For "StartZeroWhileStopped" start
    // silently becomes 1 while the demo stands still, and is then set to 0: the demo must stay
    // stopped and show start 0 and stop 1.
    if (c.preset)
        parameter("transport", c.preset)->setValue(Variant(c.presetValue), false);
    ASSERT_EQ(demo->isPlaying(), c.playingBefore);
    set("transport", c.changed, c.value);
    EXPECT_EQ(demo->isPlaying(), c.playingAfter);
    EXPECT_EQ(intOf(parameter("transport", "start")), c.start);
    EXPECT_EQ(intOf(parameter("transport", "stop")), c.stop);
    EXPECT_EQ(intOf(parameter("transport", "record")), c.record);
}

// "StopWhilePlaying" also presets record to 1, to show that a stop clears it.
// "RecordPlaysAndStaysSet" is the opposite: record starts the transport, sets start as well and
// stays at 1.
INSTANTIATE_TEST_SUITE_P(
    Changes, DemoTransportTest,
    ::testing::Values(TransportCase{"StartPlays", false, nullptr, 0, "start", 1, true, 1, 0, 0},
                      TransportCase{"RecordPlaysAndStaysSet", false, nullptr, 0, "record", 1, true, 1, 0, 1},
                      TransportCase{"StopWhilePlaying", true, "record", 1, "stop", 1, false, 0, 1, 0},
                      // A value of 0 is no request to act.
                      TransportCase{"StartZeroWhileStopped", false, "start", 1, "start", 0, false, 0, 1, 0},
                      TransportCase{"RecordZeroWhileStopped", false, "record", 1, "record", 0, false, 0, 1, 0},
                      TransportCase{"StopZeroWhilePlaying", true, "stop", 1, "stop", 0, true, 1, 0, 0}),
    [](const ::testing::TestParamInfo<TransportCase>& info) { return std::string(info.param.name); });

TEST_F(DemoHostTest, PlayingSendsGrowingSecondsAndMovingMetersAndStoppingLetsThemFall) {
    ProtocolPeer peer;
    subscribe(peer);
    tick();
    ASSERT_EQ(peer.ofCode(PacketCode::kBM).size(), 1u);
    // The reference points into a packet that the peer keeps, so it is used up before the peer's
    // packets are cleared below.
    const MeterPacket& idle = peer.ofCode(PacketCode::kBM).back()->as<MeterPacket>();
    EXPECT_EQ(idle.kind, 0u);
    // The tracks ("channel"), then the inputs ("input"), the buses ("sub"), the main and the
    // listen bus.
    EXPECT_EQ(idle.count, 22);
    EXPECT_EQ(idle.groupCount, 5);
    // The fields are the group's type, the index of its first value and the number of its values.
    // The groups follow each other without a gap: 16 tracks from 0, inputs from 16, buses from 18,
    // main at 20 and listen at 21, which makes 22.
    const MeterGroup groups[] = {{1, 0, 16}, {0, 16, 2}, {2, 18, 2}, {3, 20, 1}, {4, 21, 1}};
    for (int g = 0; g < 5; g++) {
        SCOPED_TRACE(g);
        EXPECT_EQ(idle.groups[g].type, groups[g].type);
        EXPECT_EQ(idle.groups[g].first, groups[g].first);
        EXPECT_EQ(idle.groups[g].count, groups[g].count);
    }
    EXPECT_EQ(timePackets(peer).size(), 1u) << "no position while stopped";

    set("transport", "start", 1);
    // Cleared after the start, so that the time packet at index i belongs to tick i + 1.
    peer.received.clear();
    std::vector<std::vector<uint8>> levels;
    for (int i = 0; i < 40; i++) {
        tick();
        const MeterPacket& meters = peer.ofCode(PacketCode::kBM).back()->as<MeterPacket>();
        levels.emplace_back(meters.values, meters.values + 22);
        // Unused places in the packet are sent as zero, up to its full size.
        EXPECT_TRUE(std::all_of(meters.values + 22, meters.values + kMaxMeterValues, [](uint8 v) { return v == 0; }));
    }
    const auto times = timePackets(peer);
    // One time packet for each tick. They carry whole milliseconds, so the tolerance below is a
    // little more than one of them.
    ASSERT_EQ(times.size(), 40u);
    for (std::size_t i = 0; i < times.size(); i++)
        EXPECT_NEAR(secondsOf(times[i]->as<ControlPacket>()), 0.05 * double(i + 1), 0.0011) << i;
    // Index 29 is the thirtieth tick, 30 x 0.05 = 1.5 seconds. Three quarter notes have passed,
    // and as beats count from 1 the position is the fourth beat of the first bar.
    const ControlPacket& later = times[29]->as<ControlPacket>();  // 1.5 s: 3 quarter notes at 120 bpm
    EXPECT_EQ(later.entries[1].format, 2);
    EXPECT_EQ(std::vector<uint16>(later.entries[1].fields, later.entries[1].fields + 4),
              (std::vector<uint16>{1, 4, 1, 0}));
    int varied = 0;
    for (int meter = 0; meter < 22; meter++) {
        std::set<uint8> seen;
        for (const auto& values : levels)
            seen.insert(values[std::size_t(meter)]);
        // More than two different values are asked for, since a meter that jumped once and then
        // stood still would already show two.
        varied += seen.size() > 2;
    }
    EXPECT_EQ(varied, 22) << "every meter (tracks, inputs, buses, main, listen) moves while playing";

    set("transport", "stop", 1);
    // Begins with the last levels seen while playing and is replaced after each tick, so a meter
    // that rose again between two ticks would fail, not just one that ends too high.
    std::vector<uint8> before = levels.back();
    for (int i = 0; i < 30; i++) {
        tick();
        const MeterPacket& meters = peer.ofCode(PacketCode::kBM).back()->as<MeterPacket>();
        for (std::size_t meter = 0; meter < 22; meter++)
            EXPECT_LE(meters.values[meter], before[meter]) << "meter " << meter + 1 << " tick " << i;
        before.assign(meters.values, meters.values + 22);
    }
    EXPECT_EQ(before, std::vector<uint8>(22, 0)) << "1.5 s after the stop every meter is down";
    EXPECT_EQ(timePackets(peer).size(), 40u) << "no position after the stop";
}

// Meters and time change nothing that a description holds: while the song plays, clients that
// subscribe one shortly after the other get the description coded once, and a change of the
// tree codes it anew.
TEST_F(DemoHostTest, WhilePlayingClientsThatSubscribeSoonAfterEachOtherShareOneDescription) {
    set("transport", "start", 1);
    tick();
    // Gives the bytes of the description as they came over the network. The code is checked first
    // because other packets hold no message name to read. A peer without a description gives an
    // empty result, which the tests rule out before they compare, as two empty ones would be
    // equal.
    auto description = [](const ProtocolPeer& peer) {
        for (const ProtocolPeer::Received& r : peer.received)
            if (isMessageCode(r.header().code) && r.messageName() == "Synchronize")
                return r.payload;
        return std::vector<unsigned char>();
    };
    ProtocolPeer first, second, third;
    subscribe(first);
    // Taken after the first subscription, so the comparison below covers the ticks alone.
    const uint64 changes = demo->getTreeChanges();
    for (int i = 0; i < 5; i++)
        tick();
    EXPECT_EQ(demo->getTreeChanges(), changes) << "the ticks changed the tree";
    subscribe(second);
    ASSERT_FALSE(description(first).empty());
    EXPECT_EQ(description(second), description(first));

    set("transport", "tempo", 96);
    subscribe(third);
    ASSERT_FALSE(description(third).empty());
    // The tempo is a value in the description, so a third client that still got the earlier bytes
    // would start with the old tempo.
    EXPECT_NE(description(third), description(first));
}

// Whatever channels the host shows its clients, each has a meter: the packet's entry of every
// mixer group covers exactly the group's shown channels, each with its own value.
TEST_F(DemoHostTest, TheMeterPacketCoversEveryShownChannelIncludingTheMainBus) {
    ProtocolPeer peer;
    subscribe(peer);
    tick();
    ASSERT_FALSE(peer.ofCode(PacketCode::kBM).empty());
    const MeterPacket& packet = peer.ofCode(PacketCode::kBM).back()->as<MeterPacket>();
    const char* const groupNames[] = {"input", "channel", "sub", "main", "listen"};
    std::set<int> used;
    // The type of a group in the packet is its index in the list of names above, so input is 0,
    // channel 1 and listen 4.
    for (uint16 type = 0; type < 5; type++) {
        SCOPED_TRACE(groupNames[type]);
        Component* group = component((std::string("mixer/") + groupNames[type]).c_str());
        int shown = 0;
        // Counts what the model itself shows, so the expectation follows a change of the demo song
        // without an edit here. Hidden channels are left out, as they are in the description.
        for (int32 i = 0; group && i < group->countChildren(); i++)
            if (auto* channel = dynamic_cast<ServerComponent*>(nativeObjectCast(group->getChildAt(i))))
                shown += !channel->isHidden();
        const MeterGroup* entry = nullptr;
        for (int g = 0; g < packet.groupCount; g++)
            if (packet.groups[g].type == type)
                entry = &packet.groups[g];
        // A group that shows no channel must have no entry at all, not one with a count of zero.
        if (shown == 0) {
            EXPECT_EQ(entry, nullptr);
            continue;
        }
        ASSERT_NE(entry, nullptr) << shown << " shown channels without meters";
        EXPECT_EQ(entry->count, shown);
        for (int v = entry->first; v < entry->first + entry->count; v++) {
            EXPECT_LT(v, packet.count);
            // A value that two groups claim is already in the set, and the insertion says so.
            EXPECT_TRUE(used.insert(v).second) << "value " << v << " metered twice";
        }
    }
    // The values found are all different and all below the packet's count. If there are also as
    // many of them as the count says, the groups cover the values without a gap.
    EXPECT_EQ(int(used.size()), int(packet.count));
}

TEST_F(DemoHostTest, ReturnToZeroSendsTheStartAtOnceAndPlaysOnFromThere) {
    ProtocolPeer peer;
    subscribe(peer);
    set("transport", "start", 1);
    // Twenty ticks of 50 ms bring the position to one second.
    for (int i = 0; i < 20; i++)
        tick();
    EXPECT_NEAR(secondsOf(timePackets(peer).back()->as<ControlPacket>()), 1.0, 0.0011);
    const std::size_t sent = timePackets(peer).size();
    set("transport", "returnToZero", 1);
    // No tick lies between the change and this check, so the packet came from the change of the
    // parameter itself.
    ASSERT_EQ(timePackets(peer).size(), sent + 1) << "sent without waiting for the tick";
    EXPECT_EQ(secondsOf(timePackets(peer).back()->as<ControlPacket>()), 0.0);
    // The parameter goes back to 0 by itself, so that setting it to 1 once more is again a change.
    EXPECT_EQ(intOf(parameter("transport", "returnToZero")), 0);
    EXPECT_TRUE(demo->isPlaying());
    tick();
    EXPECT_NEAR(secondsOf(timePackets(peer).back()->as<ControlPacket>()), 0.05, 0.0011);
}

TEST_F(DemoHostTest, WithoutClientsNothingIsSentAndThePositionCatchesUpOnTheNextClient) {
    set("transport", "start", 1);
    // Counted after the start, so whatever the change of the transport sent is not blamed on the
    // ticks.
    const std::size_t before = net.sent.size();
    for (int i = 0; i < 10; i++)
        tick();
    EXPECT_EQ(net.sent.size(), before);
    EXPECT_EQ(demo->getPosition().getTime(), 0.0) << "the stored position waits for a client";

    ProtocolPeer peer;
    subscribe(peer);
    tick();
    // Ten ticks without a client and one with it make 11 x 0.05 = 0.55 seconds. The position is
    // worked out from the time that has passed, not from the ticks that were served, so nothing is
    // lost while no one listens.
    EXPECT_NEAR(demo->getPosition().getSeconds(), 0.55, 1e-9);
    EXPECT_NEAR(secondsOf(timePackets(peer).back()->as<ControlPacket>()), 0.55, 0.0011);
}

// Time packets go with the send flag set to clients on the local network, without it to a
// client on a wide-area connection; meter packets never set it.
TEST_F(DemoHostTest, TimeUpdatesAskForTheFastPathOnlyForLocalClients) {
    ProtocolPeer local, far;
    subscribe(local);
    subscribe(far, true);
    set("transport", "start", 1);
    // Clears the flags of both subscriptions and of the start, since the list is compared as a
    // whole.
    net.sendFlags.clear();
    tick();
    // One tick sends the meters to both clients first and then the time to both, in the order in
    // which they subscribed. The last two entries differ in the flag alone: 1 for the local
    // client, 0 for the distant one.
    std::vector<std::pair<uint32, int32>> expected = {
        {PacketCode::kBM, 0}, {PacketCode::kBM, 0}, {PacketCode::kCT, 1}, {PacketCode::kCT, 0}};
    EXPECT_EQ(net.sendFlags, expected);
}

//------------------------------------------------------------------------------------------
// Position moves from clients
//------------------------------------------------------------------------------------------

TEST_F(DemoHostTest, APositionMoveInSecondsMovesThePositionAndOthersOnlyAskForAnUpdate) {
    ProtocolPeer peer;
    subscribe(peer);
    const std::size_t start = timePackets(peer).size();

    // An entry is given as format, sign and four fields, here 0 hours, 1 minute, 30 seconds and
    // 250 milliseconds, which is 90.25 seconds.
    sendPositionMove(peer, DemoCodes::kMovePosition, {timeEntry(0, 1, 0, 1, 30, 250)}, 1);
    EXPECT_DOUBLE_EQ(demo->getPosition().getSeconds(), 90.25);
    ASSERT_EQ(timePackets(peer).size(), start + 1);
    EXPECT_NEAR(secondsOf(timePackets(peer).back()->as<ControlPacket>()), 90.25, 1e-9);

    // Musical time only: the position stays, an update is still sent.
    sendPositionMove(peer, DemoCodes::kMovePosition, {timeEntry(2, 1, 5, 1, 1, 0)}, 1);
    EXPECT_DOUBLE_EQ(demo->getPosition().getSeconds(), 90.25);
    ASSERT_EQ(timePackets(peer).size(), start + 2);

    // A client's plain locate (kind 0) moves it too; other kinds change nothing.
    sendPositionMove(peer, DemoCodes::kLocate, {timeEntry(0, 1, 0, 0, 5, 0)}, 1);
    EXPECT_DOUBLE_EQ(demo->getPosition().getSeconds(), 5.0);
    ASSERT_EQ(timePackets(peer).size(), start + 3);
    // A kind that the demo does not act on neither moves the position nor causes an update, unlike
    // the musical move above, which is still answered.
    sendPositionMove(peer, TimePacketKindsOfTest::kScrollBegin, {timeEntry(0, 1, 0, 0, 7, 0)}, 1);
    EXPECT_DOUBLE_EQ(demo->getPosition().getSeconds(), 5.0);
    EXPECT_EQ(timePackets(peer).size(), start + 3);

    // While playing it plays on from the new position.
    set("transport", "start", 1);
    // The seconds stand in the second entry here, behind a musical one. The demo has to look
    // through the entries and not just at the first.
    sendPositionMove(peer, DemoCodes::kMovePosition, {timeEntry(2, 1, 1, 1, 1, 0), timeEntry(0, 1, 0, 0, 10, 0)}, 2);
    EXPECT_DOUBLE_EQ(demo->getPosition().getSeconds(), 10.0);
    tick();
    EXPECT_NEAR(secondsOf(timePackets(peer).back()->as<ControlPacket>()), 10.05, 0.0011);
}

// A count beyond the record's four entries reads no further than the record; only the
// entries it holds move the position.
TEST_F(DemoHostTest, AnEntryCountBeyondTheRecordIsClampedToItsEntries) {
    ProtocolPeer peer;
    subscribe(peer);
    // The entry in seconds sits in the last of the four places, so a clamp that cut off too much
    // would miss it. The count also serves as its milliseconds: 5 gives 0.005 seconds and 255
    // gives 0.255, so a position left from the round before cannot pass.
    for (uint8 count : {uint8(5), uint8(64), uint8(255)}) {
        SCOPED_TRACE(int(count));
        sendPositionMove(peer, DemoCodes::kMovePosition,
                         {timeEntry(2, 1, 1, 1, 1, 0), timeEntry(2, 1, 2, 1, 1, 0), timeEntry(2, 1, 3, 1, 1, 0), timeEntry(0, 1, 0, 0, 0, count)},
                         count);
        EXPECT_DOUBLE_EQ(demo->getPosition().getSeconds(), double(count) / 1000.0);
    }
}

// A demo whose song position is held in samples.
class SampleClockDemo : public DAWDemoComponent {
public:
    // The base has already set up its position when this runs. It is replaced by one at zero in
    // samples that keeps the same context, so getTime() then counts in samples.
    SampleClockDemo() { position = MediaTime(position.getContext(), TimeFormats::kSamples, 0.0); }
};

// Fault: a position move in samples kept only the low 32 bits of the count.
TEST_F(DemoHostTest, APositionMoveInSamplesKeepsItsSixtyFourBits) {
    // Ends the fixture's demo before another takes its place. The new one is stored in the same
    // member, so server() and TearDown work on it.
    demo->terminate();
    demo = adopt(new SampleClockDemo);
    ASSERT_EQ(demo->initialize(nullptr), kResultOk);
    ProtocolPeer peer;
    subscribe(peer);
    struct Case {
        // The first count is 4410000000, more than 32 bits can hold: its low 32 bits alone would
        // be 115032704. The second, 2 to the power of 40, has nothing but zeros in its low 32
        // bits.
        int64 samples;
        // The direction comes from this field and the count gives the size alone: -88200 with sign
        // -1 is expected as -88200, not as +88200. The smallest 64-bit number with sign 1 gives
        // plus 2 to the power of 63, which no int64 can hold, so its size cannot be taken by
        // negating it as one.
        int8 sign;
        double expected;
    } cases[] = {
        {int64(44100) * 100000, 1, 4410000000.0},
        {int64(1) << 40, -1, -1099511627776.0},
        {-88200, -1, -88200.0},
        {INT64_MIN, 1, 9223372036854775808.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samples);
        TimeEntry entry = timeEntry(1, c.sign, 0, 0, 0, 0);
        entry.samples = c.samples;
        sendPositionMove(peer, DemoCodes::kMovePosition, {entry}, 1);
        EXPECT_EQ(demo->getPosition().getTime(), c.expected);
    }
}

TEST_F(DemoHostTest, PositionMovesOfUnsubscribedPeersAreIgnored) {
    // The stranger knows the server id but never subscribes. The member is there to show that no
    // update goes out either.
    ProtocolPeer member, stranger;
    subscribe(member);
    const std::size_t before = timePackets(member).size();
    sendPositionMove(stranger, DemoCodes::kMovePosition, {timeEntry(0, 1, 0, 2, 0, 0)}, 1);
    EXPECT_EQ(demo->getPosition().getTime(), 0.0);
    EXPECT_EQ(timePackets(member).size(), before);
}

//------------------------------------------------------------------------------------------
// Selection and meters
//------------------------------------------------------------------------------------------

TEST_F(DemoHostTest, SelectingAChannelDeselectsEveryOtherChannelOfItsGroupHiddenOnesToo) {
    Component* group = component("mixer/channel");
    ASSERT_NE(group, nullptr);
    std::vector<IParameter*> selected;
    for (int32 i = 0; i < group->countChildren(); i++)
        if (auto* channel = dynamic_cast<Component*>(group->getChildAt(i))) {
            selected.push_back(channel->findParameter("selected"));
            ASSERT_NE(selected.back(), nullptr);
            // Placed silently, so that the rule under test does not already act during the
            // preparation. The third channel starts at 0, which makes the later set to 1 a change;
            // all the others start selected and have to be cleared.
            selected.back()->setValue(Variant(int64(i == 2 ? 0 : 1)), false);
        }
    // More than the sixteen shown channels, so the hidden ones are part of the check.
    ASSERT_GT(selected.size(), 16u);
    IParameter* mainSelected = parameter("mixer/main/ch1", "selected");
    mainSelected->setValue(Variant(int64(1)), false);

    set("mixer/channel/ch3", "selected", 1);
    for (std::size_t i = 0; i < selected.size(); i++)
        EXPECT_EQ(intOf(selected[i]), i == 2 ? 1 : 0) << "channel " << i + 1;
    EXPECT_EQ(intOf(mainSelected), 1) << "other groups keep their selection";
}

// The byte is the level times 255 with the fraction cut off, not rounded: 0.999 gives 254.745 and
// so 254, and 0.5 gives 127.5 and so 127. The two cases around 1/255 lie just on either side of
// the step from 0 to 1.
struct MeterByteCase {
    double curved;
    int expected;
};

void PrintTo(const MeterByteCase& c, std::ostream* out) {
    *out << c.curved << " -> " << c.expected;
}

class DemoMeterByteTest : public DemoHostTest, public ::testing::WithParamInterface<MeterByteCase> {};

TEST_P(DemoMeterByteTest, TheCurvedLevelBecomesOneByte) {
    ProtocolPeer peer;
    subscribe(peer);
    IParameter* level = parameter("mixer/channel/ch7", "level1");
    // Set without notification on a stopped demo. The next tick is expected to send this very
    // level, before the fall of the meters has taken anything from it.
    ParamAccessor(level).setCurvedValue(GetParam().curved, false);
    tick();
    const MeterPacket& meters = peer.ofCode(PacketCode::kBM).back()->as<MeterPacket>();
    // The tracks come first in the packet, starting at value 0, so channel 7 is value 6.
    EXPECT_EQ(int(meters.values[6]), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Levels, DemoMeterByteTest,
                         ::testing::Values(MeterByteCase{1.0, 255}, MeterByteCase{0.999, 254},
                                           MeterByteCase{0.5, 127}, MeterByteCase{1.0 / 255.0 + 1e-6, 1},
                                           MeterByteCase{1.0 / 255.0 - 1e-4, 0}, MeterByteCase{0.0, 0}));

//------------------------------------------------------------------------------------------
// The tick and the event loop
//------------------------------------------------------------------------------------------

// Without clients, stopped and with its meters down, the tick has nothing to do: its timer asks
// the loop for no wake-up. A client, the transport or falling meters bring the due times back.
TEST_F(DemoHostTest, TheTickWakesTheLoopOnlyWhileItHasWork) {
    IdleTimer& timer = demo->getIdleTimer();
    // Asks the timer as the event loop would. The special time means that there is nothing to wait
    // for.
    auto wakes = [&] { return timer.getNextIdleTime() != IIdleTask::kNoIdleTime; };
    EXPECT_FALSE(wakes()) << "just published";

    set("transport", "start", 1);
    EXPECT_TRUE(wakes()) << "playing, even without clients";
    EXPECT_EQ(timer.getNextIdleTime(), timer.getDueTime());
    // No client is there and nothing is sent, but the levels still rise in these ticks, which is
    // why the stop below leaves work to do.
    for (int i = 0; i < 10; i++)
        tick();
    set("transport", "stop", 1);
    EXPECT_TRUE(wakes()) << "the meters are still up";
    int ticks = 0;
    // The limit of 100 ticks ends the test with a failure, not a hang, if the meters never come
    // down.
    while (wakes() && ticks < 100) {
        tick();
        ticks++;
    }
    EXPECT_FALSE(wakes()) << "every meter has come down";
    // More than one tick shows that the meters fell step by step and were not simply cut to zero.
    EXPECT_GT(ticks, 1);

    ProtocolPeer peer;
    subscribe(peer);
    EXPECT_TRUE(wakes()) << "a client gets its meters every tick";
    unsubscribe(peer);
    EXPECT_FALSE(wakes());
}

// A demo host that builds its tree for its first client: published and silent without one,
// then the same song as one built at once, its parameters sent on as they change.
TEST_F(DemoHostTest, ADemoHostBuiltForItsFirstClientServesTheSameSong) {
    demo->terminate();
    GetSignalHandler()->flush();
    demo = adopt(new DAWDemoComponent(DAWDemoComponent::TreeBuild::kOnFirstClient));
    // A demo of this kind publishes in initialize() without building its components, so until a
    // client comes there is no node to find and no parameter to read.
    ASSERT_EQ(demo->initialize(nullptr), kResultOk);
    EXPECT_FALSE(demo->hasTree());
    EXPECT_EQ(demo->findNodeByPath(String::fromASCII("transport")), nullptr);
    EXPECT_NE(demo->getServerId(), 0u) << "published without its tree";
    EXPECT_EQ(demo->getIdleTimer().getNextIdleTime(), IIdleTask::kNoIdleTime);
    tick();
    EXPECT_FALSE(demo->hasTree()) << "the tick leaves it alone";

    auto remote = adopt(new ClientRootComponent);
    ASSERT_TRUE(getComponentModelBuilder().buildFromTemplate(*remote, "Morvane", &RemoteComponent::metaClass));
    ASSERT_EQ(remote->initialize(nullptr), kResultOk);
    remote->subscribe(server(), 0);
    // The tree is built while this delivery handles the subscription, and the client still gets
    // the whole song from it.
    net.deliverAll();
    ASSERT_TRUE(demo->hasTree());
    auto mirrored = [&](const char* path, const char* name) {
        auto* owner = dynamic_cast<Component*>(remote->lookupChild(String::fromASCII(path)));
        IParameter* found = owner ? owner->findParameter(name) : nullptr;
        // A missing parameter gives a text that no comparison below expects, so the failure names
        // itself.
        return found ? textOf(found) : std::string("(none)");
    };
    EXPECT_EQ(mirrored("document", "title"), "Demo Mode");
    EXPECT_EQ(mirrored("mixer/channel/ch3", "label"), "Ch 3");
    EXPECT_EQ(mirrored("transport", "tempo"), textOf(parameter("transport", "tempo")));

    set("transport", "tempo", 96);  // the new components observe their parameters
    EXPECT_EQ(mirrored("transport", "tempo"), textOf(parameter("transport", "tempo")));
    // The line above would also pass if both sides had kept the old tempo, so the new number is
    // looked for in the text.
    EXPECT_NE(mirrored("transport", "tempo").find("96"), std::string::npos) << mirrored("transport", "tempo");

    remote->terminate();
    net.deliverAll();
    demo->ensureTree();  // the second time: nothing
    EXPECT_NE(demo->findNodeByPath(String::fromASCII("transport")), nullptr);
}

//------------------------------------------------------------------------------------------
// Publication
//------------------------------------------------------------------------------------------

TEST_F(DemoHostTest, PublishesForThisProgramOnlyAndWithdrawsOnTerminate) {
    // The one publication is that of SetUp, with the flags that the demo uses when none are set.
    ASSERT_EQ(net.publishFlags.size(), 1u);
    EXPECT_EQ(net.publishFlags[0], Nembra::kPublishThisProgram);
    EXPECT_EQ(net.publishedNames[0], "Tessaly/3.0.0.0 (Demo Mode)");
    EXPECT_EQ(net.publishedCategories[0], "DAW");
    EXPECT_TRUE(demo->getIdleTimer().isRegistered());
    EXPECT_EQ(demo->getIdleTimer().getPeriod(), 50);

    // Terminating takes back the server id and the timer, so neither packets nor ticks reach the
    // demo afterwards. TearDown calls it once more.
    demo->terminate();
    EXPECT_EQ(demo->getServerId(), 0u);
    EXPECT_FALSE(demo->getIdleTimer().isRegistered());
}

TEST_F(DemoHostTest, AnnouncesWhenAskedAndStaysSilentWhenThePublicationFails) {
    demo->terminate();
    auto announced = adopt(new DAWDemoComponent);
    // Must come before initialize(), which is where the demo publishes itself.
    announced->setPublishFlags(Nembra::kPublishAnnounce);
    ASSERT_EQ(announced->initialize(nullptr), kResultOk);
    // The last entry is looked at because the list still begins with the publication made in
    // SetUp.
    EXPECT_EQ(net.publishFlags.back(), Nembra::kPublishAnnounce);
    announced->terminate();

    net.refusePublish = true;
    auto refused = adopt(new DAWDemoComponent);
    // A refused publication is not passed on as an error. The demo is left without a server id and
    // without a registered timer, so it stays idle, and terminate() is still called on it as
    // usual.
    EXPECT_EQ(refused->initialize(nullptr), kResultOk) << "the program starts without it";
    EXPECT_EQ(refused->getServerId(), 0u);
    EXPECT_FALSE(refused->getIdleTimer().isRegistered()) << "no tick";
    refused->terminate();
    GetSignalHandler()->flush();
}

}  // namespace
