// The demo host's packet handling: a DAWDemoComponent on the in-memory network with its manual
// clock receives time records ('CT'), value records for its transport, selection and other
// parameters, and messages, from a subscribed client and from a sender that never subscribed.
// Each step's first byte picks the sender (bit 0: the stranger) and the kind (the rest): a
// time record (mostly a position move, with any entry count and entries), a value record, a
// record of any code, a message built from names the server knows, message text, a tick of
// the clock, the network's delivery. The demo host is built once for the process (its tree is
// the whole built-in model); every input begins with it stopped at 0 and ends with both peers
// unsubscribed.
//
// Every input also begins with the demo dialog open, so that answers ("ConfirmDialog" with any
// "dialogResult") reach it. Music input records ('IM') come with a kind that is mostly one of
// the four a client sends, any pitch byte and value, now and then another declared size.
//
// Checked: no crash and no read outside a record; a time record of a sender that was not
// subscribed does not move the position, and its message does not end the dialog; the
// position stays a finite number; a music input record of a sender that was not subscribed
// counts nothing, and one that counts is of a known kind with a pitch up to 127 and a value of
// 0 to 1; the tempo of the time context stays a positive finite
// number; the transport's "stop" is 0 while it plays; the client list holds only the two
// senders.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "memory_network.h"
#include "protocol_peer.h"
#include "remote_fuzz.h"
#include "quorix/demo/dawdemo.h"
#include "quorix/music/mediatimecontext.h"
#include "quorix/object/startup.h"

using namespace Quorix;
using namespace Quorix::Fuzz;

namespace {

const char* const kPaths[] = {"transport/start",     "transport/stop",         "transport/record",
                              "transport/returnToZero", "transport/tempo",     "mixer/channel/ch1/selected",
                              "mixer/channel/ch3/selected", "mixer/channel/ch40/selected", "mixer/main/ch1/volume",
                              "mixer/channel/ch2/volume", "document/title",     "options/colorizeChannels",
                              "transport/timeSignatureNum", "transport/timeSignatureDenom"};
const char* const kNames[] = {MessageName::kSubscribe,   MessageName::kUnsubscribe,   MessageName::kSynchronize,
                              MessageName::kInvokeMethod, MessageName::kInvokeCommand, MessageName::kUpdateMenu,
                              MessageName::kConfirmDialog, "Unknown"};
const char* const kUrls[] = {"", "transport", "mixer/channel/ch1", "mixer/channel/ch99", "/"};

Delivery timeRecord(ByteReader& in, uint32 sender, uint32 receiver) {
    Delivery record(PacketCode::kCT, sender, receiver, in.bytes(in.u8() % 80));
    auto* packet = reinterpret_cast<ControlPacket*>(record.bytes.data());
    const uint8 options = in.u8();
    if (options & 1)
        packet->kind = DemoCodes::kMovePosition;
    if (options & 2)
        packet->entries[0].format = uint8(TimeFormats::kSeconds);
    if (options & 4)
        packet->header.size = in.u8();  // the buffer keeps the record's size
    return record;
}

constexpr uint32 kMusicInputKinds[] = {MusicInputKind::kNoteOn, MusicInputKind::kNoteOff, MusicInputKind::kPitchBend,
                                       MusicInputKind::kModulation};

Delivery musicInputRecord(ByteReader& in, uint32 sender, uint32 receiver) {
    Delivery record(PacketCode::kIM, sender, receiver, in.bytes(in.u8() % 16));
    auto* packet = reinterpret_cast<MusicInputPacket*>(record.bytes.data());
    const uint8 options = in.u8();
    if (options & 1)
        packet->tag = in.pick(kMusicInputKinds);
    if (options & 2)
        packet->pitch = in.u8();
    if (options & 4)
        packet->value = float(in.u8()) / 200.f;
    if (options & 8)
        packet->header.size = in.u8();  // the buffer keeps the record's size
    return record;
}

struct Host {
    Test::MemoryNetwork net;
    AutoPtr<DAWDemoComponent> demo;
    IParameter* stop = nullptr;

    Host() {
        net.now = 100000;
        if (!runInitializers())
            return;
        demo = adopt(new DAWDemoComponent);
        demo->initialize(nullptr);
        GetSignalHandler()->flush();
        stop = demo->findParameterByPath(String::fromASCII("transport/stop"));
    }
};

void sendMessage(Test::ProtocolPeer& peer, const char* name, uint32 server) {
    MessageAttributes message(name);
    peer.sendMessage(message, PacketCode::kMJ, server);
}

void moveToStart(Test::ProtocolPeer& peer, uint32 server) {
    ControlPacket packet{};
    packet.header = makePacketHeader(PacketCode::kCT);
    packet.kind = DemoCodes::kMovePosition;
    packet.count = 1;
    packet.entries[0].sign = 1;
    peer.send(&packet.header, server);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8* data, std::size_t size) {
    static Host* host = new Host;  // kept to the end of the process
    if (!host->demo || !host->stop)
        return 0;
    Test::MemoryNetwork& net = host->net;
    DAWDemoComponent* demo = host->demo.get();
    IParameter* stop = host->stop;
    const uint32 server = demo->getServerId();
    const std::vector<std::string> paths(std::begin(kPaths), std::end(kPaths));

    Test::ProtocolPeer client, stranger;
    sendMessage(client, MessageName::kSubscribe, server);
    net.deliverAll();
    if (demo->isPlaying())
        stop->setValue(Variant(int64(1)), true);
    moveToStart(client, server);
    net.deliverAll();
    FUZZ_CHECK(!demo->isPlaying() && demo->getPosition().getTime() == 0.0, "the demo did not return to its start");
    if (!demo->isDialogOpen())
        demo->beginDialog();

    ByteReader in(data, size);
    while (!in.done()) {
        const uint8 step = in.u8();
        const uint32 sender = step & 1 ? stranger.id : client.id;
        const bool wasSubscribed = demo->isSubscribed(sender);
        const double positionBefore = demo->getPosition().getTime();
        const bool dialogBefore = demo->isDialogOpen();
        bool timeRecordSent = false;
        bool messageSent = false;
        const int32 notesBefore = demo->getMusicInputCount();
        MusicInputPacket musicInput{};
        switch ((step >> 1) % 8) {  // 7: a music input record
            case 0:
            case 1: {
                Delivery record = timeRecord(in, sender, server);
                demo->onPacket(nullptr, record.header());
                timeRecordSent = true;
                break;
            }
            case 2: {
                Delivery record = paramRecord(in, paths, sender, server);
                demo->onPacket(nullptr, record.header());
                break;
            }
            case 3: {
                Delivery record = rawRecord(in, sender, in.u8() & 1 ? server : in.u32());
                demo->onPacket(nullptr, record.header());
                break;
            }
            case 4: {
                MessageAttributes message(in.pick(kNames));
                message.setString(MessageKey::kUrl, String::fromASCII(in.pick(kUrls)));
                for (int i = in.u8() % 3; i > 0; i--)
                    setValue(in, message, in.bytes(in.u8() % 12).c_str());
                if (in.u8() & 1)
                    setValue(in, message, "dialogResult");
                Delivery record = encodedMessage(in, message, sender, server);
                demo->onPacket(nullptr, record.header());
                messageSent = true;
                break;
            }
            case 5:
                net.now += int64(in.u8()) * 10;
                demo->onIdle(net.now);
                break;
            case 7: {
                Delivery record = musicInputRecord(in, sender, server);
                std::memcpy(&musicInput, record.bytes.data(), sizeof musicInput);
                demo->onPacket(nullptr, record.header());
                break;
            }
            default:
                net.deliverAll();
                break;
        }
        if (timeRecordSent && !wasSubscribed)
            FUZZ_CHECK(demo->getPosition().getTime() == positionBefore,
                       "a sender that was not subscribed moved the position");
        if (messageSent && !wasSubscribed && dialogBefore)
            FUZZ_CHECK(demo->isDialogOpen(), "a sender that was not subscribed ended the dialog");
        if (demo->getMusicInputCount() != notesBefore) {
            FUZZ_CHECK(wasSubscribed, "a sender that was not subscribed played a note");
            FUZZ_CHECK(demo->getMusicInputCount() == notesBefore + 1, "one record counted more than once");
            FUZZ_CHECK(musicInput.pitch <= 127 && musicInput.value >= 0.f && musicInput.value <= 1.f,
                       "a music input record out of range counted");
            FUZZ_CHECK(std::find(std::begin(kMusicInputKinds), std::end(kMusicInputKinds), musicInput.tag) !=
                           std::end(kMusicInputKinds),
                       "a music input record of no known kind counted");
        }
        FUZZ_CHECK(std::isfinite(demo->getPosition().getTime()), "the position is not a number");
        const double tempo = demo->getPosition().getContext()->getTempo(0.0);
        FUZZ_CHECK(std::isfinite(tempo) && tempo > 0.0, "the tempo is not a positive number");
        Variant stopped;
        stop->getValue(stopped);
        if (demo->isPlaying())
            FUZZ_CHECK(stopped.parseLargeInt() == 0, "playing while the transport says stopped");
        FUZZ_CHECK(demo->countClients() <= 2, "a client that never subscribed is listed");
        for (int32 i = 0; i < demo->countClients(); i++) {
            const uint32 id = demo->getClientAt(i)->clientId;
            FUZZ_CHECK(id == client.id || id == stranger.id, "a client of another id is listed");
        }
        GetSignalHandler()->flush();
    }
    sendMessage(client, MessageName::kUnsubscribe, server);
    sendMessage(stranger, MessageName::kUnsubscribe, server);
    net.deliverAll();
    net.sent.clear();
    GetSignalHandler()->flush();
    FUZZ_CHECK(demo->countClients() == 0, "a peer stayed subscribed after it left");
    return 0;
}
