// The server end's packet and message handling: a ServerRootComponent over a small session
// tree receives, on the in-memory network with its manual clock, records and messages from a
// subscribed client and from a sender that never subscribed. Each step's first byte picks the
// sender (bit 0: the stranger) and the kind (the rest): a record of any code, message text, a
// message built from names the server knows, a parameter record, a tick of the clock, the
// network's delivery, a keep-alive.
//
// Checked: no crash; no method outside the allow-list runs, and none gets more than eight
// arguments whatever "argc" claims; a packet from a sender that was not subscribed when it
// arrived changes no parameter and opens no edit; the client list holds only the two senders;
// every position stays within 0 .. 1; the tree's description written after the run reads back
// the same in every message code, and written straight from the tree gives the same bytes.
#include <cstring>

#include "memory_network.h"
#include "protocol_peer.h"
#include "remote_fuzz.h"
#include "session_tree.h"
#include "quorix/server/serverroot.h"

using namespace Quorix;
using namespace Quorix::Fuzz;

namespace {

constexpr int kChannels = 2;
constexpr int kParameters = 16;

// A component with one method peers may call and one they never may.
class GuardedComponent : public ServerComponent {
public:
    using ServerComponent::ServerComponent;
    int allowedCalls = 0;
    bool invokeMethod(Variant& result, const IMessage& message) override {
        FUZZ_CHECK(std::strcmp(message.getID().text(), "forbidden") != 0,
                   "a method outside the allow-list ran");
        FUZZ_CHECK(message.getArgCount() <= kMaxMethodArguments,
                   "a method got more arguments than it can take");
        if (std::strcmp(message.getID().text(), "allowed") == 0) {
            allowedCalls++;
            result = int64(allowedCalls);
            return true;
        }
        return ServerComponent::invokeMethod(result, message);
    }
};

class Root : public ServerRootComponent {
public:
    int64 changes = 0;
    bool paramChanged(IParameter* parameter) override {
        changes++;
        return ServerRootComponent::paramChanged(parameter);
    }
};

const char* const kNames[] = {
    MessageName::kSubscribe,    MessageName::kUnsubscribe,    MessageName::kSynchronize,
    MessageName::kInvokeMethod, MessageName::kInvokeCommand,  MessageName::kUpdateMenu,
    MessageName::kInvokeMenu,   MessageName::kMethodResponse, "Unknown"};
const char* const kUrls[] = {"", "guard", "ch1", "ch2", "ch3", "ch1/..", "/"};
const char* const kMethods[] = {"allowed", "forbidden", "toString", ""};

// A message of a known name with attributes from the input.
void buildMessage(ByteReader& in, MessageAttributes& message, const std::vector<std::string>& paths) {
    message.setString(MessageKey::kUrl, String::fromASCII(in.pick(kUrls)));
    const char* name = message.getMessageID().text();
    if (std::strcmp(name, MessageName::kSubscribe) == 0) {
        message.setInt(MessageKey::kClientEncoding, in.pick(kMessageCodes));
        message.setString(MessageKey::kClientName, String::fromUTF8(in.bytes(in.u8() % 100).c_str()));
        if (in.u8() & 1)
            message.setInt(MessageKey::kClientWANConnection, 1);
    } else if (std::strcmp(name, MessageName::kSynchronize) == 0) {
        auto children = adopt(new Attributes);
        for (int i = in.u8() % 6; i > 0; i--) {
            const std::string channel = "ch" + std::to_string(1 + in.u8() % (kChannels + 1));
            Attributes* description = children->getAttributes(channel.c_str());
            if (!description) {
                description = new Attributes;
                description->setObject(DescriptionKey::kValues, new Attributes, IAttributeList::kTakeOver);
                children->setObject(channel.c_str(), description, IAttributeList::kTakeOver);
            }
            const std::string parameter = "p" + std::to_string(in.u8() % (kParameters + 1));
            setValue(in, *description->getAttributes(DescriptionKey::kValues), parameter.c_str());
        }
        message.setObject(DescriptionKey::kChildren, children.get(), IAttributeList::kShare);
        if (in.u8() & 1)
            setValue(in, message, DescriptionKey::kValues);
    } else if (std::strcmp(name, MessageName::kInvokeMethod) == 0) {
        message.setString(MessageKey::kMethod, String::fromASCII(in.pick(kMethods)));
        const int argc = in.u8() % 12;
        message.setInt(MessageKey::kArgc, argc - 2);
        for (int i = 0; i < argc && i < kMaxMethodArguments; i++)
            setValue(in, message, kMethodArgumentKeys[i]);
        const uint8 options = in.u8();
        if (options & 2)  // a claim far beyond what any method takes
            message.setInt(MessageKey::kArgc, (int64(1) << 31) + argc);
        if (options & 1)
            message.setInt(MessageKey::kCallId, int32(in.u32()));
    } else if (std::strcmp(name, MessageName::kUpdateMenu) == 0 ||
               std::strcmp(name, MessageName::kInvokeMenu) == 0) {
        const uint8 which = in.u8();
        message.setString(MessageKey::kParamName,
                          String::fromASCII(which < paths.size() ? paths[which].c_str() : "ch1/p99"));
        message.setCString(MessageKey::kCommandCategory, "Menu", Encoding::kASCII);
        message.setCString(MessageKey::kCommandName, in.bytes(in.u8() % 20).c_str(), Encoding::kASCII);
    } else if (std::strcmp(name, MessageName::kInvokeCommand) == 0) {
        message.setCString(MessageKey::kCommandCategory, in.bytes(in.u8() % 20).c_str(), Encoding::kASCII);
        message.setCString(MessageKey::kCommandName, in.bytes(in.u8() % 20).c_str(), Encoding::kASCII);
    }
    for (int i = in.u8() % 3; i > 0; i--)
        setValue(in, message, in.bytes(in.u8() % 12).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8* data, std::size_t size) {
    Test::MemoryNetwork net;
    auto root = adopt(new Root);
    Test::buildSessionTree<ServerComponent>(*root, kChannels, kParameters);
    Test::setSessionValues(*root, 1, kChannels, kParameters);
    auto guard = adopt(new GuardedComponent(String::fromASCII("guard")));
    guard->allowRemoteMethod("allowed");
    root->addChild(std::move(guard));
    root->initialize(nullptr);
    root->publish(nullptr, 0);
    const uint32 server = root->getServerId();

    std::vector<std::string> paths;
    for (int c = 0; c < kChannels; c++)
        for (int p = 0; p < kParameters; p++)
            paths.push_back(Test::sessionParamPath(c, p));

    // The subscribed client and the stranger (ids the network knows, so answers are delivered).
    Test::ProtocolPeer client, stranger;
    {
        MessageAttributes subscribe(MessageName::kSubscribe);
        client.sendMessage(subscribe, PacketCode::kMJ, server);
        net.deliverAll();
    }

    ByteReader in(data, size);
    while (!in.done()) {
        const uint8 step = in.u8();
        const uint32 sender = step & 1 ? stranger.id : client.id;
        const bool wasSubscribed = root->isSubscribed(sender);
        const int64 changesBefore = root->changes;
        const int32 editsBefore = root->countOpenEdits();
        switch ((step >> 1) % 7) {
            case 0: {
                Delivery record = rawRecord(in, sender, in.u8() & 1 ? server : in.u32());
                root->onPacket(nullptr, record.header());
                break;
            }
            case 1: {
                Delivery record = textMessage(in, sender, server);
                root->onPacket(nullptr, record.header());
                break;
            }
            case 2: {
                MessageAttributes message(in.pick(kNames));
                buildMessage(in, message, paths);
                Delivery record = encodedMessage(in, message, sender, server);
                root->onPacket(nullptr, record.header());
                break;
            }
            case 3: {
                Delivery record = paramRecord(in, paths, sender, server);
                root->onPacket(nullptr, record.header());
                break;
            }
            case 4:
                net.now += int64(in.u8()) * 40;
                root->onIdle(net.now);
                break;
            case 5:
                net.deliverAll();
                break;
            default: {
                Delivery record(PacketCode::kAK, sender, server);
                root->onPacket(nullptr, record.header());
                break;
            }
        }
        if (!wasSubscribed) {
            FUZZ_CHECK(root->changes == changesBefore,
                       "a sender that was not subscribed changed a parameter");
            FUZZ_CHECK(root->countOpenEdits() <= editsBefore,
                       "a sender that was not subscribed opened an edit");
        }
        FUZZ_CHECK(root->countClients() <= 2, "a client that never subscribed is listed");
        for (int32 i = 0; i < root->countClients(); i++) {
            const uint32 id = root->getClientAt(i)->clientId;
            FUZZ_CHECK(id == client.id || id == stranger.id, "a client of another id is listed");
        }
        FUZZ_CHECK(positionsInRange(*root), "a position left 0 .. 1");
        GetSignalHandler()->flush();  // the event loop between two packets
    }
    net.deliverAll();

    MessageAttributes description(MessageName::kSynchronize);
    root->makeSynchronize(description);
    checkDescriptionReadsBack(description);
    for (uint32 code : kMessageCodes) {
        EncodedMessage fromLists, direct;
        encodeMessagePacket(fromLists, description, code);
        root->encodeSynchronize(direct, code);
        FUZZ_CHECK(direct.packet.length == fromLists.packet.length &&
                       std::memcmp(reinterpret_cast<const void*>(uintptr_t(direct.packet.data)),
                                   reinterpret_cast<const void*>(uintptr_t(fromLists.packet.data)),
                                   direct.packet.length) == 0,
                   "the description written straight from the tree differs from its lists' bytes");
    }

    root->unpublish();
    root->terminate();
    GetSignalHandler()->flush();
    return 0;
}
