// The DAW client's packets from a host: meter blocks ('BM', 'SM'), data lists ('OB') and song
// positions ('CT') into a DAW client root subscribed, on the in-memory network, to a host
// tree built from the built-in model (a few channels shown, one of them stereo). Each step's
// first byte picks the sender (bit 0: a stranger), the receiver (bit 1: another end), a
// declared size other than the record's (bit 2) and the code (the rest); the record's fields
// and an 'OB' payload come from the input, the payload behind the record as the network puts
// it.
//
// Checked: no crash; a packet from a stranger, to another end or of a size other than its
// code's changes nothing; the client sends nothing back; meter levels stay within 0 .. 1, gain
// reductions within -144 .. 0 dB, activity values within 0 .. 1; no song data list grows past
// its limit.
#include "daw_host_session.h"
#include "protocol_peer.h"
#include "remote_fuzz.h"
#include "quorix/object/startup.h"
#include "quorix/server/serverroot.h"
#include "tessaly/daw/dawclient.h"
#include "tessaly/daw/mixer/dawmixer.h"

using namespace Quorix;
using namespace Quorix::Fuzz;
using namespace Tessaly;

namespace {

const uint32 kDAWCodes[] = {PacketCode::kBM, PacketCode::kSM, PacketCode::kCT, PacketCode::kOB};
const uint32 kListKinds[] = {DAWDataKind::kMarkers, DAWDataKind::kArranger, DAWDataKind::kChords,
                             DAWDataKind::kLyrics,  DAWDataKind::kSetList,  DAWDataKind::kSections};

Component* lookup(Component& root, const char* path) {
    return dynamic_cast<Component*>(root.lookupChild(String::fromASCII(path)));
}

double valueOf(IParameter* parameter) {
    Variant value;
    parameter->getValue(value);
    return value.asDouble();
}

// The host with its tree and the client subscribed to it, made once: building the model's
// tree for every input would drown the packets.
struct Session : Tessaly::Test::DAWHostSession<> {
    Quorix::Test::ProtocolPeer stranger;
    std::vector<DAWChannel*> channels;  // of the client's tree, which holds them
    Component* activity = nullptr;
    Component* transport = nullptr;

    Session() {
        const char* failed = buildHost();
        FUZZ_CHECK(!failed, failed);
        const char* const shown[] = {"mixer/channel/ch1", "mixer/channel/ch2", "mixer/channel/ch3",
                                     "mixer/main/ch1", "mixer/input/ch1"};
        for (const char* group : {"mixer/input", "mixer/channel", "mixer/sub", "mixer/main", "mixer/listen"})
            if (Component* component = lookup(*host, group))
                for (int32 i = 0; i < component->countChildren(); i++)
                    if (auto* channel = dynamic_cast<ServerComponent*>(nativeObjectCast(component->getChildAt(i))))
                        channel->setHidden(true);
        for (const char* path : shown)
            dynamic_cast<ServerComponent*>(lookup(*host, path))->setHidden(false);
        lookup(*host, "mixer/channel/ch2")->findParameter("stereo")->setValue(Variant(int64(1)), false);
        failed = connect();
        FUZZ_CHECK(!failed, failed);
        for (const char* path : shown)
            channels.push_back(dynamic_cast<DAWChannel*>(lookup(*client, path)));
        for (DAWChannel* channel : channels)
            FUZZ_CHECK(channel && channel->isVisible(), "the shown channels are visible");
        activity = lookup(*client, "activity");
        transport = lookup(*client, "transport");
    }

    // What the packets may change.
    std::string state() const {
        std::string out;
        for (DAWChannel* channel : channels)
            for (const char* name : {"level1", "level2", "reduction"})
                out += std::to_string(valueOf(channel->findParameter(name))) + ' ';
        for (int32 i = 0; i < activity->countParameters(); i++)
            out += std::to_string(valueOf(activity->getParameterAt(i))) + ' ';
        for (const char* name : {"primaryTime", "secondaryTime", "primaryMediaTime", "secondaryMediaTime"}) {
            String text;
            transport->findParameter(name)->toString(text);
            out += toUTF8(text) + ' ';
        }
        for (uint32 kind : kListKinds)
            out += std::to_string(client->getDataModel().getList(kind)->getCount()) + ' ';
        Variant markers;
        client->getProperty(markers, "markers");
        return out + toUTF8(markers.asString());
    }

    void checkRanges() const {
        for (DAWChannel* channel : channels) {
            const MeterDisplayModel& meter = channel->getMeterModel();
            for (const char* name : {"level1", "level2"}) {
                const double level = valueOf(channel->findParameter(name));
                FUZZ_CHECK(level >= meter.getMinValue() && level <= meter.getMaxValue(),
                           "a level in dB inside the meter's range: " + std::to_string(level));
            }
            const double reduction = valueOf(channel->findParameter("reduction"));
            FUZZ_CHECK(reduction >= -144.0 && reduction <= 0.0, "a reduction in dB: " + std::to_string(reduction));
        }
        for (int32 i = 0; i < activity->countParameters(); i++) {
            const float value = activity->getParameterAt(i)->getNormalized();
            FUZZ_CHECK(value >= 0.f && value <= 1.f, "an activity value: " + std::to_string(value));
        }
        for (uint32 kind : kListKinds)
            FUZZ_CHECK(client->getDataModel().getList(kind)->getCount() <= DAWDataModel::getMaxRecords(kind),
                       "a list's limit");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8* data, std::size_t size) {
    static Session* session = new Session;  // lives as long as the process
    DAWClientComponent& client = *session->client;
    const uint32 host = session->host->getServerId();
    const uint32 self = client.getClientId();

    ByteReader in(data, size);
    while (!in.done()) {
        const uint8 step = in.u8();
        const bool fromStranger = step & 1;
        const bool toOther = step & 2;
        const bool resized = step & 4;
        const uint32 code = kDAWCodes[(step >> 3) % std::size(kDAWCodes)];
        Delivery record(code, fromStranger ? session->stranger.id : host, toOther ? self + 1000 : self,
                        in.bytes(in.u16() % (getPacketSize(code) + 1)));
        if (code == PacketCode::kOB)
            record.setPayload(in.bytes(in.u16() % 4096));
        if (resized)
            record.header()->size = in.u16();
        const bool foreign = fromStranger || toOther || record.header()->size != getPacketSize(code);

        GetSignalHandler()->flush();  // the event loop's pass: the views and the transport's texts
        const std::string before = session->state();
        const std::size_t sentBefore = session->net.sent.size();
        client.onPacket(nullptr, record.header());
        FUZZ_CHECK(session->net.sent.size() == sentBefore, "nothing goes back to the host");
        if (foreign)
            FUZZ_CHECK(session->state() == before, "a foreign or misfit packet changes nothing");
        session->checkRanges();
    }
    return 0;
}
