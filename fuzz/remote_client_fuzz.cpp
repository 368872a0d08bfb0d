// The client end's packet and message handling: a ClientRootComponent over a small session tree
// (one channel mutable, so that a description may replace it) subscribed, on the in-memory
// network with its manual clock, to a server peer, receives records and messages from that
// server and from a stranger. Each step's first byte picks the sender (bit 0: the stranger) and
// the kind (the rest): a record of any code, message text, a message built from names the
// client knows (descriptions included), a parameter record, a tick of the clock, a local edit,
// the network's delivery.
//
// Checked: no crash; no method of the tree is called (a client runs none for a peer); a
// packet from the stranger changes no parameter and makes the client send nothing; the client
// sends only to its server, as itself; every position stays within 0 .. 1; the mirror's
// description written after the run reads back the same in every message code and, applied
// to a fresh mirror, gives the same values.
#include "memory_network.h"
#include "protocol_peer.h"
#include "remote_fuzz.h"
#include "session_tree.h"
#include "quorix/client/clientroot.h"

using namespace Quorix;
using namespace Quorix::Fuzz;

namespace {

constexpr int kChannels = 2;
constexpr int kParameters = 16;

// A component no peer may call anything on.
class GuardedComponent : public RemoteComponent {
public:
    using RemoteComponent::RemoteComponent;
    bool invokeMethod(Variant& result, const IMessage& message) override {
        FUZZ_CHECK(false, std::string("a peer called ") + message.getID().text());
        return RemoteComponent::invokeMethod(result, message);
    }
};

const char* const kNames[] = {
    MessageName::kSynchronize,      MessageName::kSynchronizePart, MessageName::kUpdateMenu,
    MessageName::kUpdatePalette,    MessageName::kMethodResponse,  MessageName::kSubscriptionReply,
    MessageName::kSubscriptionLost, MessageName::kInvokeMethod,    "Unknown"};
const char* const kUrls[] = {"", "guard", "ch1", "ch2", "ch3"};
const char* const kClassIds[] = {"", "{00000000-0000-0000-0000-000000000000}",
                                 "{5E5E5E5E-0001-0002-0304-05060708090A}", "not a class"};

// A description of the channels with values, states, ranges and list entries from the input.
Attributes* makeDescription(ByteReader& in) {
    auto* children = new Attributes;
    for (int i = in.u8() % 6; i > 0; i--) {
        const std::string channel = "ch" + std::to_string(1 + in.u8() % (kChannels + 1));
        Attributes* description = children->getAttributes(channel.c_str());
        if (!description) {
            description = new Attributes;
            children->setObject(channel.c_str(), description, IAttributeList::kTakeOver);
            description->setString(DescriptionKey::kClassId, String::fromASCII(in.pick(kClassIds)));
            for (const char* key : {DescriptionKey::kValues, DescriptionKey::kStates, DescriptionKey::kRanges,
                                    DescriptionKey::kStrings})
                description->setObject(key, new Attributes, IAttributeList::kTakeOver);
        }
        const std::string parameter = "p" + std::to_string(in.u8() % (kParameters + 1));
        switch (in.u8() % 4) {
            case 0:
                setValue(in, *description->getAttributes(DescriptionKey::kValues), parameter.c_str());
                break;
            case 1:
                setValue(in, *description->getAttributes(DescriptionKey::kStates), parameter.c_str());
                break;
            case 2: {
                auto* range = new Attributes;
                for (const char* key : {"min", "max", "def", "mid", "curve", "units"})
                    if (in.u8() & 1)
                        setValue(in, *range, key);
                description->getAttributes(DescriptionKey::kRanges)
                    ->setObject(parameter.c_str(), range, IAttributeList::kTakeOver);
                break;
            }
            default: {
                auto* entries = new AttributeQueue;
                for (int e = in.u8() % 10; e > 0; e--)
                    entries->addValue(Variant(String::fromUTF8(in.bytes(in.u8() % 16).c_str())).share(), 0);
                description->getAttributes(DescriptionKey::kStrings)
                    ->setObject(parameter.c_str(), entries, IAttributeList::kTakeOver);
                break;
            }
        }
    }
    return children;
}

void buildMessage(ByteReader& in, MessageAttributes& message, const std::vector<std::string>& paths) {
    message.setString(MessageKey::kUrl, String::fromASCII(in.pick(kUrls)));
    const char* name = message.getMessageID().text();
    const uint8 which = in.u8();
    const String path = String::fromASCII(which < paths.size() ? paths[which].c_str() : "ch1/p99");
    if (std::strcmp(name, MessageName::kSynchronize) == 0 ||
        std::strcmp(name, MessageName::kSynchronizePart) == 0) {
        message.setObject(DescriptionKey::kChildren, makeDescription(in), IAttributeList::kTakeOver);
        message.setString(MessageKey::kPart, String::fromASCII(in.pick(kUrls)));
    } else if (std::strcmp(name, MessageName::kUpdateMenu) == 0) {
        message.setString(MessageKey::kParamName, path);
        // The menu's items: lists of texts and flags, now and then something else.
        auto items = adopt(new AttributeQueue);
        for (int i = in.u8() % 6; i > 0; i--) {
            if (in.u8() & 1) {
                items->addValue(Variant(String::fromUTF8(in.bytes(in.u8() % 8).c_str())).share(), 0);
                continue;
            }
            auto* item = new Attributes;
            for (const char* key : {"title", "category", "name", "flags"})
                if (in.u8() & 1)
                    setValue(in, *item, key);
            items->addValue(Variant(item->asUnknown()), IAttributeList::kTakeOver);
        }
        if (in.u8() & 1)
            message.setObject("items", items.get(), IAttributeList::kShare);
    } else if (std::strcmp(name, MessageName::kUpdatePalette) == 0) {
        message.setString(MessageKey::kParam, path);
        auto* colors = new AttributeQueue;
        for (int i = in.u8() % 12; i > 0; i--)
            colors->addValue(in.u8() & 1 ? Variant(int64(int32(in.u32()))) : Variant(double(in.f32())), 0);
        message.setObject(MessageKey::kColors, colors, IAttributeList::kTakeOver);
    } else if (std::strcmp(name, MessageName::kMethodResponse) == 0) {
        message.setInt(MessageKey::kCallId, int32(in.u32() % 4));
        setValue(in, message, MessageKey::kResult);
    } else if (std::strcmp(name, MessageName::kInvokeMethod) == 0) {
        message.setString(MessageKey::kMethod, String::fromASCII("forbidden"));
    }
    for (int i = in.u8() % 3; i > 0; i--)
        setValue(in, message, in.bytes(in.u8() % 12).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8* data, std::size_t size) {
    Test::MemoryNetwork net;
    Test::ProtocolPeer server(true), stranger(true);
    auto root = adopt(new ClientRootComponent);
    Test::buildSessionTree<RemoteComponent>(*root, kChannels, kParameters);
    if (auto* channel = dynamic_cast<UniversalComponent*>(root->findChildNode(String::fromASCII("ch2"))))
        channel->setMutable(true);
    root->addChild(adopt(new GuardedComponent(String::fromASCII("guard"))));
    root->initialize(nullptr);
    root->setSendEditPackets(true);
    root->subscribe(server.id, 0);
    const uint32 self = root->getClientId();

    std::vector<std::string> paths;
    for (int c = 0; c < kChannels; c++)
        for (int p = 0; p < kParameters; p++)
            paths.push_back(Test::sessionParamPath(c, p));

    ByteReader in(data, size);
    while (!in.done()) {
        const uint8 step = in.u8();
        const uint32 sender = step & 1 ? stranger.id : server.id;
        const bool fromStranger = sender == stranger.id;
        const std::string before = fromStranger ? stateOf(*root) : std::string();
        const std::size_t sentBefore = net.sent.size();
        bool received = true;
        switch ((step >> 1) % 7) {
            case 0: {
                Delivery record = rawRecord(in, sender, self);
                root->onPacket(nullptr, record.header());
                break;
            }
            case 1: {
                Delivery record = textMessage(in, sender, self);
                root->onPacket(nullptr, record.header());
                break;
            }
            case 2: {
                MessageAttributes message(in.pick(kNames));
                buildMessage(in, message, paths);
                Delivery record = encodedMessage(in, message, sender, self);
                root->onPacket(nullptr, record.header());
                break;
            }
            case 3: {
                Delivery record = paramRecord(in, paths, sender, self);
                root->onPacket(nullptr, record.header());
                break;
            }
            case 4:
                received = false;
                net.now += int64(in.u8()) * 40;
                root->onIdle(net.now);
                break;
            case 5: {
                received = false;
                const uint8 which = in.u8();
                IParameter* parameter =
                    root->findParameterByPath(String::fromASCII(paths[which % paths.size()].c_str()));
                if (!parameter)
                    break;
                switch (in.u8() % 3) {
                    case 0:
                        parameter->setNormalized(double(in.u16()) / 65535.0, true);
                        break;
                    case 1:
                        parameter->beginEdit();
                        break;
                    default:
                        parameter->endEdit();
                        break;
                }
                break;
            }
            default:
                received = false;
                net.deliverAll();
                break;
        }
        if (received && fromStranger) {
            FUZZ_CHECK(stateOf(*root) == before, "a packet from a stranger changed the mirror");
            FUZZ_CHECK(net.sent.size() == sentBefore, "a packet from a stranger made the client send");
        }
        for (std::size_t i = sentBefore; i < net.sent.size(); i++) {
            const auto* header = reinterpret_cast<const PacketHeader*>(net.sent[i].data());
            FUZZ_CHECK(header->sender == self, "the client sent as another");
            FUZZ_CHECK(header->receiver == server.id, "the client sent to another than its server");
        }
        FUZZ_CHECK(positionsInRange(*root), "a position left 0 .. 1");
        GetSignalHandler()->flush();  // the event loop between two packets
    }

    // The mirror's own description reads back; a fresh mirror takes its texts from it (its
    // numbers depend on the lists and ranges, which the client's description leaves out).
    MessageAttributes description(MessageName::kSynchronize);
    ClientRootComponent::writeValues(description, root.get());
    checkDescriptionReadsBack(description);
    auto fresh = adopt(new ClientRootComponent);
    Test::buildSessionTree<RemoteComponent>(*fresh, kChannels, kParameters);
    fresh->initialize(nullptr);
    ClientRootComponent::readDescription(fresh.get(), fresh.get(), description, nullptr);
    MessageAttributes again(MessageName::kSynchronize);
    ClientRootComponent::writeValues(again, fresh.get());
    std::string where;
    FUZZ_CHECK(sameDescription(description, again, 1e300, where, true),
               "a fresh mirror took another text at " + where);
    FUZZ_CHECK(positionsInRange(*fresh), "a position of the fresh mirror left 0 .. 1");

    fresh->terminate();
    root->unsubscribe(false);
    root->terminate();
    GetSignalHandler()->flush();
    return 0;
}
