// A "Synchronize" read straight from the packet's text against the route through the decoded
// message, on two copies of a small tree (ch2 mutable, so that a description may replace it).
// The first byte picks the message code and the caps, the rest is the message text (deflated
// for 'MZ' and 'BZ').
//
// Checked: no crash; both routes handle, drop or refuse the message alike and leave the same
// values, states, ranges, list entries and component classes.
#include "memory_network.h"
#include "remote_fuzz.h"
#include "remote_tree.h"
#include "tree_snapshot.h"
#include "quorix/client/clientroot.h"

using namespace Quorix;
using namespace Quorix::Fuzz;

namespace {

enum Outcome { kHandled, kDropped, kRefused };

Outcome treeRoute(ClientRootComponent& root, const MessagePacket& packet, const MessageLimits& limits) {
    MessageAttributes message;
    bool beyondLimits = false;
    if (!message.decodePacket(packet, MessageAttributes::noClasses(), limits, &beyondLimits))
        return beyondLimits ? kRefused : kDropped;
    root.handleMessage(message);
    return kHandled;
}

Outcome textRoute(ClientRootComponent& root, const MessagePacket& packet, const MessageLimits& limits) {
    switch (root.applySynchronizePacket(packet, limits).code) {
        case SynchronizeResult::kApplied:
            return kHandled;
        case SynchronizeResult::kDropped:
            return kDropped;
        case SynchronizeResult::kRefused:
            return kRefused;
        case SynchronizeResult::kOtherMessage:
            break;
    }
    return treeRoute(root, packet, limits);
}

AutoPtr<ClientRootComponent> makeTree() {
    auto root = adopt(new ClientRootComponent);
    Test::buildRemoteTree<RemoteComponent>(*root);
    if (auto* ch2 = dynamic_cast<RemoteComponent*>(root->findNodeByPath(String::fromASCII("mixer/ch2"))))
        ch2->setMutable(true);
    root->initialize(nullptr);
    return root;
}

constexpr uint32 kCodes[] = {PacketCode::kMJ, PacketCode::kBU, PacketCode::kMZ, PacketCode::kBZ};
constexpr MessageLimits kLimits[] = {ComponentClient::kServerLimits, {4096, 64}, {1u << 20, 16}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8* data, std::size_t size) {
    if (size == 0)
        return 0;
    Test::MemoryNetwork net;
    const uint32 code = kCodes[data[0] % 4];
    const MessageLimits& limits = kLimits[(data[0] >> 2) % 3];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string bytes = isCompressedMessageCode(code) ? Test::deflated(text) : text;
    const MessagePacket packet{PacketHeader{code, 32, 7, 9}, uint64(uintptr_t(bytes.data())), uint32(bytes.size()), 0};

    AutoPtr<ClientRootComponent> tree = makeTree();
    AutoPtr<ClientRootComponent> direct = makeTree();
    const Outcome byTree = treeRoute(*tree, packet, limits);
    const Outcome byText = textRoute(*direct, packet, limits);
    FUZZ_CHECK(byTree == byText, "outcome " + std::to_string(byTree) + " by the tree, " + std::to_string(byText) +
                                     " by the text");
    GetSignalHandler()->flush();
    const std::vector<std::string> treeLines = Test::snapshotOf(*tree);
    const std::vector<std::string> textLines = Test::snapshotOf(*direct);
    for (std::size_t i = 0; i < treeLines.size() && i < textLines.size(); i++)
        FUZZ_CHECK(treeLines[i] == textLines[i], treeLines[i] + " by the tree, " + textLines[i] + " by the text");
    FUZZ_CHECK(treeLines.size() == textLines.size(), "trees of different shapes");
    tree->terminate();
    direct->terminate();
    return 0;
}
