// The client end alone, driven by a bare server peer on the in-memory network: subscription,
// keep-alive, the recent-change table and the echo guard, who may send to the client, values,
// ranges, lists, palettes and menus from the server, descriptions both ways, messages not read
// whole and the replacement of components whose class differs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "deflated.h"
#include "message_bytes.h"
#include "parameter_values.h"
#include "memory_network.h"
#include "protocol_peer.h"
#include "remote_tree.h"
#include "quorix/client/clientroot.h"
#include "quorix/client/remotemethods.h"
#include "quorix/object/attributequeue.h"
#include "quorix/object/message.h"
#include "quorix/params/objectparams.h"
#include "quorix/params/paramcurve.h"
#include "quorix/params/parammenu.h"
#include "quorix/protocol/paramcodec.h"

using Quorix::Test::intValue;

using namespace Quorix;
using Quorix::Test::MemoryNetwork;
using Quorix::Test::ProtocolPeer;
using Quorix::Test::RemoteTree;

namespace {

// A client component class registered under a class id of its own.
class TestChannel : public RemoteComponent {
public:
    DECLARE_CLASS(TestChannel, RemoteComponent)
    using RemoteComponent::RemoteComponent;
};

DEFINE_CLASS(TestChannel, RemoteComponent)

constexpr UID kTestChannelID{0x1A2B3C4D, 0x1111, 0x2222, 0x33, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66};
// Runs during static initialization, so the class id is in place before the first test starts.
// Objects of one source file are initialized in the order they are defined, so this stays below
// DEFINE_CLASS. AMutableComponentIsMadeAnewForAnotherClass names the same id as text,
// "{1A2B3C4D-1111-2222-3333-444455556666}"; change both together.
const bool testChannelID = [] {
    TestChannel::metaClass.classID = kTestChannelID;
    return true;
}();

// A client root that records its callbacks instead of acting on them, so a test can tell a message
// that was acted on from one that was dropped. The records only grow; a test that loops over cases
// clears or resets the ones it compares.
class TestClientRoot : public ClientRootComponent {
public:
    std::vector<std::string> transfers;  // "<path> out|in"
    std::vector<std::string> replaced;
    int replies = 0;
    int refused = 0;
    // The last menu received, kept past the callback so that a test can invoke its items. While it
    // is set, root, menu and handler hold each other in a ring, which TearDown opens by clearing
    // it.
    AutoPtr<IMenu> menu;

    void onParamTransfer(const String& path, IParameter*, bool outgoing) override {
        transfers.push_back(std::string(MutableCString(path, Encoding::kASCII).text()) + (outgoing ? " out" : " in"));
    }
    void onComponentReplaced(const String& path, const UID&) override {
        replaced.push_back(MutableCString(path, Encoding::kASCII).text());
    }
    void onSubscriptionReply(const MessageAttributes&) override { replies++; }
    void onRefusedServer() override { refused++; }
    void onMenuReceived(IParameter*, IMenu* received) override { menu = share(received); }
};

// One client root with a component tree, already subscribed to a bare peer that plays the server.
// The order of the members matters: net is constructed before the peer and the root and destroyed
// after them. Time is net.now and moves only when a test moves it, so limits can be checked to the
// millisecond.
class ClientTest : public ::testing::Test {
protected:
    MemoryNetwork net;
    ProtocolPeer server;
    AutoPtr<TestClientRoot> root = adopt(new TestClientRoot);
    RemoteTree tree = Quorix::Test::buildRemoteTree<RemoteComponent>(*root);

    // When a test body begins, the server has received one packet, the "Subscribe", and
    // net.subscriptions has one entry. Tests that count packets or subscriptions start from there.
    void SetUp() override {
        ASSERT_EQ(root->initialize(nullptr), kResultOk);
        root->subscribe(server.id, 0);
        net.deliverAll();
    }
    void TearDown() override {
        root->menu = nullptr;  // its handler holds the root
        // Leaves without the message, so nothing is queued for a peer that is about to go. This
        // comes before terminate, while the root is still whole.
        root->unsubscribe(false);
        root->terminate();
    }

    uint32 client() const { return root->getClientId(); }
    // Sends and delivers in one step, so a check can follow directly. Delivery also carries what
    // the client sends in answer: ALostSubscriptionSubscribesAgain finds the new "Subscribe" at
    // the server without another deliverAll.
    void fromServer(PacketHeader* packet) {
        server.send(packet, client());
        net.deliverAll();
    }
    // Without a code the message goes as kMZ, the compressed form. Tests that depend on the form
    // name the code themselves.
    void fromServer(const MessageAttributes& message, uint32 code = PacketCode::kMZ) {
        server.sendMessage(message, code, client());
        net.deliverAll();
    }
    // The value is normalized: 0.5 puts the volume at 50. Flags of 0 say something too, as a
    // packet without kParamPacketDisabled enables the parameter again.
    void sendValue(const char* path, float value, uint16 flags = 0) {
        ValuePacket packet;
        buildValuePacket(packet, path, flags, value);
        fromServer(&packet.param.header);
    }
    // The records the client sent to the server.
    std::vector<const ProtocolPeer::Received*> sent(uint32 code) { return server.ofCode(code); }
    // A local edit as a control makes it: begin, a change with update, end.
    void edit(IParameter* parameter, const Variant& value) {
        // The order matters to the echo guard: its waiting time runs from endEdit, and a value
        // arriving before that meets an open edit, which is guarded more strictly.
        parameter->beginEdit();
        parameter->setValue(value, true);
        parameter->endEdit();
    }
};

//------------------------------------------------------------------------------------------
// Connection
//------------------------------------------------------------------------------------------

TEST_F(ClientTest, SubscribeAnnouncesTheClientInPlainJson) {
    // Nothing is sent here first; this is the packet from SetUp.
    ASSERT_EQ(server.received.size(), 1u);
    EXPECT_EQ(server.received[0].header().code, PacketCode::kMJ);
    auto subscribe = adopt(server.received[0].message());
    EXPECT_EQ(subscribe->getMessageID(), CString("Subscribe"));
    // The client announces the code it sends its messages in, not the code of this packet, which
    // is kMJ. 23117 is 0x5A4D: low byte 'M', high byte 'Z'.
    EXPECT_EQ(subscribe->getInt(MessageKey::kClientEncoding), 23117);
    // On a local connection the attribute is left out altogether, not sent as 0.
    EXPECT_FALSE(subscribe->lookup(MessageKey::kClientWANConnection));
    EXPECT_EQ(subscribe->countAttributes(), 8);  // "id" and the seven texts and numbers

    // Subscribing again without leaving first is allowed and sends a second "Subscribe", which is
    // why the last packet is read below.
    root->subscribe(server.id, ComponentClient::kWanConnection);
    net.deliverAll();
    auto wide = adopt(server.received.back().message());
    EXPECT_EQ(wide->getInt(MessageKey::kClientWANConnection), 1);
    // One entry from SetUp and one from the call above.
    ASSERT_EQ(net.subscriptions.size(), 2u);
    EXPECT_TRUE(net.subscriptions[1].subscribe);
}

TEST_F(ClientTest, TheClientIsAnnouncedByTheDevicesModelAndIdentifier) {
    const std::string data = std::string(TESSALY_DATA_DIR) + "/system/";
    // The files are in force only while the new root is constructed. The "Subscribe" goes out
    // after they are reset and still reports the test data, so the root reads the device
    // information in its constructor. The fixture's root was made earlier and cannot be used for
    // this.
    SetDeviceInfoFiles((data + "machine-id").c_str(), (data + "product_name").c_str());
    auto other = adopt(new ClientRootComponent);
    SetDeviceInfoFiles(nullptr, nullptr);
    other->subscribe(server.id, 0);
    net.deliverAll();
    auto subscribe = adopt(server.received.back().message());
    EXPECT_EQ(subscribe->getCString(MessageKey::kClientType, Encoding::kUTF8), CString("Studio Box 3000"));
    // The machine's id itself never leaves it: the host gets the first 32 digits of the
    // application's keyed digest of it.
    const CString identifier = subscribe->getCString(MessageKey::kClientIdentifier, Encoding::kASCII);
    EXPECT_EQ(identifier, CString("e14324c8fe1fd6ba3bd248c82374562e"));
    EXPECT_EQ(std::string(identifier.text()).find("4f1c2a9e"), std::string::npos);
    // The description is the computer's name.
    char host[256] = {};
    // POSIX does not promise a terminated name when it is cut to fit. The array starts zeroed and
    // its last byte is never offered to the call, so the text ends in any case.
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    EXPECT_EQ(subscribe->getCString(MessageKey::kClientDescription, Encoding::kUTF8), CString(host));
    // TearDown looks after the fixture's root only, so this one leaves its server here.
    other->unsubscribe(false);
}

TEST_F(ClientTest, KeepAlivesGoEvery1500ms) {
    struct Case {
        int64 gap;
        size_t keepAlives;
    };
    for (const Case& c : {Case{1499, 1}, Case{1500, 2}}) {
        SCOPED_TRACE(c.gap);
        const size_t before = sent(PacketCode::kAK).size();
        // Ten seconds are more than the interval, so the first onIdle sends a keep-alive whatever
        // happened before. The gap then decides about the second: after 1499 ms there is still
        // one, after exactly 1500 ms there are two.
        net.now += 10000;
        root->onIdle(net.now);
        net.now += c.gap;
        root->onIdle(net.now);
        net.deliverAll();
        EXPECT_EQ(sent(PacketCode::kAK).size() - before, c.keepAlives);
    }
}

// Fault: the table held 64 parameters, so releasing more at once (128 faders of a bank) left the
// first of them open to the host's echoes of their older values.
TEST_F(ClientTest, TheRecentChangeTableKeepsEveryParameterForOneSecond) {
    // The addresses of these numbers stand in for parameters. That works because the table only
    // compares the pointers and never follows them. The vector has its full size from the start,
    // so no address changes during the test.
    std::vector<int> keys(130);
    auto key = [&](int i) { return reinterpret_cast<IParameter*>(&keys[size_t(i)]); };
    for (int i = 0; i < 64; i++)
        root->recordChange(key(i));
    // Recording a key that is already in the table must neither push another one out nor add a
    // second entry; key 0, the oldest, is checked right after.
    root->recordChange(key(10));  // already there: moves to the end
    EXPECT_TRUE(root->isRecentlyChanged(key(0)));
    for (int i = 64; i < 128; i++)
        root->recordChange(key(i));
    // All 128 keys were recorded at the same time, so at 999 ms each of them must still count as
    // recent.
    net.now += 999;
    for (int i = 0; i < 128; i++)
        EXPECT_TRUE(root->isRecentlyChanged(key(i))) << i;
    // The window is open at its end: at exactly 1000 ms a change is no longer recent.
    net.now += 1;
    EXPECT_FALSE(root->isRecentlyChanged(key(0)));
    root->recordChange(key(128));  // the ones a second old go
    // With the clock back at the time of the first records, key 0 would be 0 ms old and recent
    // again if its entry were still there. Key 128 was recorded a second later than this, and a
    // record ahead of the clock still counts as recent.
    net.now -= 1000;
    EXPECT_FALSE(root->isRecentlyChanged(key(0))) << "dropped, not only out of time";
    EXPECT_TRUE(root->isRecentlyChanged(key(128)));
    // Forgetting works at once, whatever the age of the entry.
    root->forgetChange(key(128));
    EXPECT_FALSE(root->isRecentlyChanged(key(128)));
}

// Fault: a host running behind echoed a drag's values more than a second after the release,
// and each late echo moved the fader back. The wait now lasts while echoes are due and keep
// coming, and never longer than kEchoWaitTime.
TEST_F(ClientTest, AReleasedEditWaitsForTheEchoesOfItsValues) {
    struct Case {
        const char* name;
        // How many values the drag sent, and so how many echoes are due.
        int sent;
        std::vector<int64> echoes;  // ms after the release
        int64 at;                   // ms after the release
        bool recent;
    };
    const int64 second = ComponentClient::kRecentChangeTime;
    // The wait ends after a second if no echoes are due, otherwise when the host has been quiet
    // for a second or the cap is reached. With three values sent and echoes at 900 and 1500, one
    // is still due: at 2400 the last echo is 900 ms old and the wait goes on, at 2500 it is 1000
    // ms old and the wait ends. With 1000 values sent, echoes stay due throughout, so only
    // kEchoWaitTime ends that wait.
    const std::vector<Case> cases = {
        {"within the second", 3, {}, second - 1, true},
        {"every echo came", 3, {100, 200, 300}, second, false},
        {"echoes due and coming", 3, {900, 1500}, 2400, true},
        {"echoes due, host quiet a second", 3, {900, 1500}, 2500, false},
        {"nothing was sent", 0, {}, second, false},
        {"echoes keep coming to the cap", 1000, {900, 1800, 2700, 3600, 4500}, 4999, true},
        {"the cap", 1000, {900, 1800, 2700, 3600, 4500}, ComponentClient::kEchoWaitTime, false},
    };
    // One key for each case, so the counts of one case cannot reach the next.
    std::vector<int> keys(cases.size());
    for (size_t i = 0; i < cases.size(); i++) {
        const Case& c = cases[i];
        auto* key = reinterpret_cast<IParameter*>(&keys[i]);
        const int64 start = net.now;
        // beginChange opens the count, countSent adds to it and recordChange marks the release.
        // Only the release makes the key recent; during the drag the open edit itself keeps values
        // away.
        root->beginChange(key);
        EXPECT_TRUE(root->isRecentlyChanged(key) == false) << c.name << ": not before the release";
        for (int n = 0; n < c.sent; n++)
            root->countSent(key);
        root->recordChange(key);
        const int64 released = net.now;
        // Each time is set from the release, not added to the one before, so the echoes of a case
        // must be listed in rising order.
        for (int64 echo : c.echoes) {
            net.now = released + echo;
            root->countEcho(key);
        }
        net.now = released + c.at;
        EXPECT_EQ(root->isRecentlyChanged(key), c.recent) << c.name;
        root->forgetChange(key);
        // The clock is set from the start of the case, so each case begins ten seconds after the
        // one before, however far its echoes moved the time.
        net.now = start + 10000;
    }
}

TEST_F(ClientTest, AGrabWithinTheWaitKeepsTheEarlierDragsCounts) {
    int dummy = 0;
    auto* key = reinterpret_cast<IParameter*>(&dummy);
    root->beginChange(key);
    // Four values in the first drag and one in the second make five echoes due.
    for (int n = 0; n < 4; n++)
        root->countSent(key);
    root->recordChange(key);
    // Within the second after the first release, so the entry is still alive when the parameter is
    // grabbed again.
    net.now += 500;
    root->beginChange(key);  // grabbed again: the first drag's echoes are still due
    root->countSent(key);
    root->recordChange(key);
    // 900 ms after the second release four echoes arrive. Had the second grab started the count
    // anew, with one value sent, these would already have covered it.
    net.now += 900;
    for (int n = 0; n < 4; n++)
        root->countEcho(key);
    // Now 1200 ms after the second release, so the plain one-second window is over. The key stays
    // recent only because one echo is due and the last one came 300 ms ago.
    net.now += 300;
    EXPECT_TRUE(root->isRecentlyChanged(key)) << "four of five came back";
    // The fifth echo ends the wait at once; no further quiet second is needed.
    root->countEcho(key);
    EXPECT_FALSE(root->isRecentlyChanged(key)) << "all five came back";
}

TEST_F(ClientTest, PacketsFromAnotherSenderThanTheServerAreDropped) {
    // A second peer on the same network with an id of its own. Its packets are well formed and
    // addressed to the client, so only the sender's id can be the reason to drop them.
    ProtocolPeer stranger;
    ValuePacket packet;
    buildValuePacket(packet, "mixer/ch1/volume", 0, 1.f);
    stranger.send(&packet.param.header, client());
    MessageAttributes sync(MessageName::kSynchronize);
    // Made with new and handed over with kTakeOver, so the message owns it and nothing here
    // releases it. The tests below build their nested attributes the same way.
    auto* values = new Attributes;
    values->setFloat("tempo", 1.0);
    sync.setObject("values", values, IAttributeList::kTakeOver);
    stranger.sendMessage(sync, PacketCode::kMJ, client());
    net.deliverAll();
    EXPECT_EQ(intValue(tree.volume), 0);
    EXPECT_DOUBLE_EQ(tree.tempo->getNormalized(), 0.0);
    // Codes the client does not handle go to the network as they are.
    PacketHeader keepAlive{PacketCode::kAK, 16, server.id, client()};
    // Server and client are named correctly in this header, so the result comes from the code
    // alone and not from the check of the sender.
    EXPECT_EQ(root->onPacket(nullptr, &keepAlive), Nembra::kResultFalse);
}

TEST_F(ClientTest, ALostSubscriptionSubscribesAgain) {
    const size_t before = server.messageNames().size();
    fromServer(MessageAttributes(MessageName::kSubscriptionLost), PacketCode::kMJ);
    // Exactly one more message: the client subscribes again by itself, once.
    EXPECT_EQ(server.messageNames().size(), before + 1);
    EXPECT_EQ(server.messageNames().back(), "Subscribe");
    fromServer(MessageAttributes(MessageName::kSubscriptionReply), PacketCode::kMJ);
    EXPECT_EQ(root->replies, 1);

    root->unsubscribe(true);
    net.deliverAll();
    EXPECT_EQ(server.messageNames().back(), "Unsubscribe");
    EXPECT_EQ(root->getServerId(), 0u);
    // Called directly because a client that has left has no server whose packets it would accept.
    // With the server id at 0 there is nobody to subscribe to, so "Unsubscribe" stays the last
    // message.
    root->onSubscriptionLost(MessageAttributes(MessageName::kSubscriptionLost));
    net.deliverAll();
    EXPECT_EQ(server.messageNames().back(), "Unsubscribe");
}

// A server's message is read up to the client's limits on entries and on the length of its
// text (plain or inflated): one beyond is dropped whole, before the client acts on any of it,
// and the client tells why it stops following that server, once; subscribing again starts
// without the reason.
TEST_F(ClientTest, AServersMessageBeyondTheClientsLimitsIsDroppedWithTheReason) {
    // A value of this length alone uses up the whole limit, and the names and marks around it put
    // the message beyond. The case that must pass stays 4096 below to leave room for them.
    const int32 longText = int32(ComponentClient::kServerLimits.maxSize);
    const struct {
        const char* what;
        int32 entries;
        int32 textLength;  // of one more value
        uint32 code;
        // Subscribing clears the reason, so the next refusal is told anew. "beyond again" leaves
        // this off on purpose: its message is dropped as well, but refused stays at 1 because the
        // reason has been told already.
        bool subscribeFirst;
        int replies;
        int refused;  // since the last subscription
    } cases[] = {
        {"well within", ComponentClient::kServerLimits.maxEntries / 2, 0, PacketCode::kMZ, false, 1, 0},
        {"a long text within", 0, longText - 4096, PacketCode::kMJ, false, 1, 0},
        {"beyond", ComponentClient::kServerLimits.maxEntries + 1, 0, PacketCode::kMZ, false, 0, 1},
        {"beyond again", ComponentClient::kServerLimits.maxEntries + 1, 0, PacketCode::kMZ, false, 0, 1},
        {"a text too long", 0, longText, PacketCode::kMJ, true, 0, 1},
        {"a text too long once inflated", 0, longText, PacketCode::kMZ, true, 0, 1},
        {"a text too long in binary", 0, longText, PacketCode::kBU, true, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Replies are counted for each message, while refused is reset only with a new
        // subscription; the table's expected numbers rely on that difference.
        root->replies = 0;
        if (c.subscribeFirst) {
            root->refused = 0;
            root->subscribe(server.id, 0);
            net.deliverAll();
        }
        MessageAttributes reply(MessageName::kSubscriptionReply);
        // Queuing under one name builds a single list, so the number of entries grows while the
        // message has only one more attribute.
        for (int32 i = 0; i < c.entries; i++)
            reply.queueAttribute("values", Variant(int32(i)));
        if (c.textLength > 0)
            reply.setCString("label", std::string(size_t(c.textLength), 'l').c_str(), Encoding::kASCII);
        fromServer(reply, c.code);
        EXPECT_EQ(root->replies, c.replies);
        EXPECT_EQ(root->refused, c.refused);
        // The reason lasts as long as the refusal: it is still there after "beyond again",
        // although the client told nothing new.
        EXPECT_EQ(root->getRefusal().empty(), c.refused == 0) << root->getRefusal();
    }
    // The last message was refused for the length of its text, yet the reason names the limit on
    // entries too.
    EXPECT_NE(root->getRefusal().find("262144 entries"), std::string::npos) << root->getRefusal();
    root->subscribe(server.id, 0);
    EXPECT_EQ(root->getRefusal(), "");
}

// "Subscribe" always travels as plain JSON and names the client in a fixed order; only a
// wide-area connection adds "clientWANConnection". The network's bookkeeping learns the flags
// and whether the connection was subscribed before.
TEST_F(ClientTest, SubscribeWritesItsAttributesByTheConnectionFlags) {
    struct Case {
        // The flags are kept and passed on whole, but only the bit of kWanConnection changes the
        // message. 0x0FFF sets twelve other bits and adds no attribute; 0xFFFFFFFF includes the
        // bit and does.
        uint32 flags;
        uint32 messageCode;
        bool wan;
    };
    const Case cases[] = {{0, PacketCode::kMZ, false},
                          {ComponentClient::kWanConnection, PacketCode::kMZ, true},
                          {0x0FFF, PacketCode::kBU, false},
                          {0xFFFFFFFF, PacketCode::kBZ, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // Sets the code of the client's later messages and what "clientEncoding" announces. The
        // "Subscribe" itself must stay kMJ, also when a binary code such as kBU is set.
        root->setMessageCode(c.messageCode);
        const size_t before = net.subscriptions.size();
        root->subscribe(server.id, c.flags);
        net.deliverAll();
        const ProtocolPeer::Received& packet = server.received.back();
        EXPECT_EQ(packet.header().code, PacketCode::kMJ);
        EXPECT_EQ(packet.header().sender, client());
        EXPECT_EQ(packet.header().receiver, server.id);
        auto subscribe = adopt(packet.message());
        std::vector<std::string> names;
        // The names are collected in the order of the message and compared as a list, so a changed
        // order fails as well as a changed set. "id" is skipped, so its place is not tested.
        for (int32 i = 0; i < subscribe->countAttributes(); i++) {
            MutableCString name;
            subscribe->getAttributeName(name, i);
            if (std::string(name.text()) != MessageKey::kId)
                names.push_back(name.text());
        }
        std::vector<std::string> expected = {"clientName",        "clientInternalName", "clientType",
                                             "clientDescription", "clientIdentifier",   "clientOptions",
                                             "clientEncoding"};
        if (c.wan)
            expected.push_back("clientWANConnection");
        EXPECT_EQ(names, expected);
        EXPECT_EQ(subscribe->getInt(MessageKey::kClientEncoding), int64(c.messageCode));
        if (c.wan) {
            EXPECT_EQ(subscribe->getInt(MessageKey::kClientWANConnection), 1);
        }
        EXPECT_EQ(root->getConnectionFlags(), c.flags);
        ASSERT_EQ(net.subscriptions.size(), before + 1);
        const MemoryNetwork::Subscription& told = net.subscriptions.back();
        EXPECT_EQ(told.client, client());
        EXPECT_EQ(told.server, server.id);
        EXPECT_EQ(told.flags, c.flags);
        EXPECT_TRUE(told.subscribe);
        EXPECT_TRUE(told.wasSubscribed);  // the fixture subscribed first
    }
}

// Leaving with the message tells the server and the bookkeeping; leaving without it only
// forgets the server, so the next subscription counts as one that was never ended. Both end
// the client's file transfers and cancel its waiting calls.
TEST_F(ClientTest, UnsubscribeWithAndWithoutTheMessage) {
    // The round with the message comes first. Both rounds subscribe anew at their top, so neither
    // depends on how the other left the client.
    for (bool send : {true, false}) {
        SCOPED_TRACE(send);
        root->subscribe(server.id, ComponentClient::kWanConnection);
        net.deliverAll();
        // Registers a call that waits for an answer from this server. The test keeps its own
        // reference, so the state can still be read after the manager has cancelled it.
        AutoPtr<RemoteMethodCall> call = RemoteMethodManager::instance().addCall(client(), server.id);
        ASSERT_TRUE(call);
        const size_t packets = server.received.size();
        const size_t told = net.subscriptions.size();
        // The round before left its entry here, and the check below expects exactly one.
        net.cancelledTransfers.clear();

        root->unsubscribe(send);
        net.deliverAll();
        EXPECT_EQ(root->getServerId(), 0u);
        EXPECT_EQ(root->getConnectionFlags(), 0u);
        EXPECT_EQ(net.cancelledTransfers, std::vector<uint32>{client()});
        EXPECT_EQ(call->getState(), IAsyncOperation::kCanceled);
        if (send) {
            ASSERT_EQ(server.received.size(), packets + 1);
            EXPECT_EQ(server.received.back().header().code, PacketCode::kMJ);
            EXPECT_EQ(server.received.back().messageName(), "Unsubscribe");
            ASSERT_EQ(net.subscriptions.size(), told + 1);
            EXPECT_FALSE(net.subscriptions.back().subscribe);
            EXPECT_TRUE(net.subscriptions.back().wasSubscribed);
        } else {
            EXPECT_EQ(server.received.size(), packets);
            EXPECT_EQ(net.subscriptions.size(), told);
        }
        // The bookkeeping hears of the subscription at the call itself, so no delivery is needed
        // before the check. After a leave with the message it was not subscribed before; after a
        // silent one it still counts as subscribed, hence !send. The packet stays queued until the
        // next round delivers it, before that round takes its counts.
        root->subscribe(server.id, 0);
        EXPECT_EQ(net.subscriptions.back().wasSubscribed, !send);
    }
}

// A lost subscription cancels the calls that wait on the connection or its server and
// subscribes again at once, to the same server with the same flags; without a server nothing
// happens.
TEST_F(ClientTest, ALostSubscriptionCancelsWaitingCallsAndKeepsTheFlags) {
    root->subscribe(server.id, ComponentClient::kWanConnection);
    net.deliverAll();
    RemoteMethodManager& calls = RemoteMethodManager::instance();
    AutoPtr<RemoteMethodCall> own = calls.addCall(client(), server.id);
    // Both ids differ from the connection's, so neither the client nor the server matches and the
    // call must go on waiting.
    AutoPtr<RemoteMethodCall> elsewhere = calls.addCall(client() + 1000, server.id + 1000);
    const size_t told = net.subscriptions.size();

    // One delivery covers the whole exchange: the client gets the message, cancels its own call
    // and sends the new "Subscribe", which reaches the server.
    fromServer(MessageAttributes(MessageName::kSubscriptionLost), PacketCode::kMJ);
    EXPECT_EQ(own->getState(), IAsyncOperation::kCanceled);
    EXPECT_EQ(elsewhere->getState(), IAsyncOperation::kStarted);
    auto again = adopt(server.received.back().message());
    EXPECT_EQ(again->getMessageID(), CString("Subscribe"));
    EXPECT_EQ(again->getInt(MessageKey::kClientWANConnection), 1);
    EXPECT_EQ(root->getServerId(), server.id);
    EXPECT_EQ(root->getConnectionFlags(), ComponentClient::kWanConnection);
    ASSERT_EQ(net.subscriptions.size(), told + 1);
    EXPECT_EQ(net.subscriptions.back().flags, ComponentClient::kWanConnection);
    // The manager is shared by all tests of the process. Left waiting, this call would show up in
    // the countPending check of the next test.
    calls.cancelCalls(client() + 1000, server.id + 1000);
}

// Answers to waiting calls come through the connection from its server only.
TEST_F(ClientTest, MethodResponsesFromTheServerCompleteWaitingCalls) {
    RemoteMethodManager& calls = RemoteMethodManager::instance();
    AutoPtr<RemoteMethodCall> call = calls.addCall(client(), server.id);
    ASSERT_TRUE(call);
    MessageAttributes answer(MessageName::kMethodResponse);
    // The call id ties the answer to its call. The stranger sends the very same answer, so only
    // the sender decides whether it counts.
    answer.setInt(MessageKey::kCallId, call->callId);
    answer.setInt(MessageKey::kResult, 42);
    ProtocolPeer stranger;
    stranger.sendMessage(answer, PacketCode::kMJ, client());
    net.deliverAll();
    EXPECT_EQ(call->getState(), IAsyncOperation::kStarted);

    // The dropped answer has not used up the call; the server's own can still complete it.
    fromServer(answer, PacketCode::kMJ);
    EXPECT_EQ(call->getState(), IAsyncOperation::kCompleted);
    Variant result;
    call->getResult(result);
    EXPECT_EQ(result.asLargeInt(), 42);
    // A completed call leaves the manager's list, although the test still holds the object.
    EXPECT_EQ(calls.countPending(), 0);
}

//------------------------------------------------------------------------------------------
// Local changes
//------------------------------------------------------------------------------------------

TEST_F(ClientTest, LocalChangesOfPublicParametersTravelWithoutFlags) {
    tree.volume->setValue(Variant(int32(40)), true);
    tree.label->fromString(String::fromASCII("Keys"), true);
    // The parameter is private, so its change raises neither a packet nor an entry in transfers.
    tree.secret->setValue(Variant(0.5), true);
    // A change made while the root is suspended is lost to the server for good: 41 is not sent
    // later either.
    root->setSuspended(true);
    tree.volume->setValue(Variant(int32(41)), true);
    root->setSuspended(false);
    // Disabling sends nothing by itself. Together with the suspended change this leaves two value
    // packets, for 40 and for 42.
    tree.volume->enable(false);
    tree.volume->setValue(Variant(int32(42)), true);
    net.deliverAll();

    auto values = sent(PacketCode::kVP);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_STREQ(values[0]->as<ValuePacket>().param.path, "mixer/ch1/volume");
    // Values travel normalized: 40 becomes 0.4.
    EXPECT_FLOAT_EQ(values[0]->as<ValuePacket>().value, 0.4f);
    EXPECT_EQ(values[1]->as<ValuePacket>().param.flags, 0);  // the client never sends its state
    ASSERT_EQ(sent(PacketCode::kSP).size(), 1u);
    EXPECT_STREQ(sent(PacketCode::kSP)[0]->as<StringPacket>().text, "Keys");
    EXPECT_EQ(root->transfers, (std::vector<std::string>{"mixer/ch1/volume out", "mixer/ch1/label out",
                                                         "mixer/ch1/volume out"}));
}

TEST_F(ClientTest, EditsTravelOnlyWhenAsked) {
    // A complete edit with sending of edits left at its default: the value may travel, but no
    // begin or end packet does.
    edit(tree.volume, Variant(int32(10)));
    net.deliverAll();
    EXPECT_TRUE(sent(PacketCode::kEP).empty());
    root->setSendEditPackets(true);
    tree.volume->beginEdit();
    // The flag marks the parameter as being edited for as long as the edit is open.
    EXPECT_TRUE(tree.volume->isFlag(ParamFlags::kRemoteEditing));
    tree.volume->endEdit();
    net.deliverAll();
    auto edits = sent(PacketCode::kEP);
    ASSERT_EQ(edits.size(), 2u);
    // Begin and end share one kind of packet; the flag is set for the begin and clear for the end.
    EXPECT_EQ(edits[0]->as<ParamPacket>().flags, kParamPacketEditBegins);
    EXPECT_EQ(edits[1]->as<ParamPacket>().flags, 0);
}

TEST_F(ClientTest, AColourEventSendsTheCurrentColour) {
    auto colorParam = adopt(queryInterfaceOf<IColorParam>(tree.color));
    // Set without update, so this change sends nothing and the one packet counted below comes from
    // the event.
    colorParam->setColor(Color(0xFF00FF00u), false);
    ParamEvent event;
    event.type = ParamEvent::kSendValue;
    // A value unlike the parameter's colour. The packet must hold 0xFF00FF00, which shows that the
    // client reads the parameter and ignores what the event carries.
    event.value = int32(0x12345678);
    static_cast<RemoteComponent*>(tree.ch1)->onParamEvent(tree.color, event);
    net.deliverAll();
    ASSERT_EQ(sent(PacketCode::kCP).size(), 1u);
    EXPECT_EQ(sent(PacketCode::kCP)[0]->as<ColorPacket>().color, 0xFF00FF00u);
}

//------------------------------------------------------------------------------------------
// Values from the server
//------------------------------------------------------------------------------------------

// The echo guard: what a value packet does right after a local edit.
TEST_F(ClientTest, ValuesAfterALocalEditFollowTheEchoGuard) {
    struct Case {
        const char* name;
        // A pointer to member, because the tree belongs to the fixture while the table is plain
        // data; it is resolved with tree.*c.parameter in the loop.
        IParameter* RemoteTree::*parameter;
        const char* path;
        uint16 flags;
        int64 afterEdit;  // ms after the edit ended; -1: the edit is still open
        bool applied;
    };
    // The guard holds for parameters that are dragged, integers and floats, for one second.
    // Toggles and lists take a value right after the edit. The transmit mark gets a value through
    // the guard, but not through an edit that is still open.
    const Case cases[] = {
        {"integer 500 ms after", &RemoteTree::volume, "mixer/ch1/volume", 0, 500, false},
        {"integer 1000 ms after", &RemoteTree::volume, "mixer/ch1/volume", 0, 1000, true},
        {"integer with the transmit mark", &RemoteTree::volume, "mixer/ch1/volume", kParamPacketTransmitMark, 500, true},
        {"float 999 ms after", &RemoteTree::gain, "mixer/ch1/gain", 0, 999, false},
        {"toggle right after", &RemoteTree::muted, "mixer/ch1/muted", 0, 0, true},
        {"list right after", &RemoteTree::mode, "mixer/ch1/mode", 0, 0, true},
        {"integer while edited", &RemoteTree::volume, "mixer/ch1/volume", kParamPacketTransmitMark, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IParameter* parameter = tree.*c.parameter;
        parameter->beginEdit();
        // The local edit ends at 0 and the server sends 1, so reading 1 afterwards can only mean
        // that the packet was applied.
        parameter->setNormalized(0.f, true);
        if (c.afterEdit >= 0)
            parameter->endEdit();
        // The -1 of an open edit must not turn the clock back, so it counts as 0 here.
        net.now += std::max<int64>(c.afterEdit, 0);
        sendValue(c.path, 1.f, c.flags);
        EXPECT_EQ(parameter->getNormalized() == 1.f, c.applied);
        if (c.afterEdit < 0)
            parameter->endEdit();
        // Lets the guard of this case run out; the volume is used by several of them.
        net.now += 5000;
    }
}

TEST_F(ClientTest, TheTransmitMarkClearsTheGuardForTheNextValue) {
    edit(tree.volume, Variant(int32(10)));
    net.now += 100;
    // The marked value is applied 100 ms after the edit and takes the guard away with it. The
    // unmarked 0.25 that follows at the same time would otherwise be dropped; instead the volume
    // ends at 25.
    sendValue("mixer/ch1/volume", 0.5f, kParamPacketTransmitMark);
    sendValue("mixer/ch1/volume", 0.25f);
    EXPECT_EQ(intValue(tree.volume), 25);
}

TEST_F(ClientTest, AppliedValuesSetTheStateAndSendNothingBack) {
    // net.sent holds the packets of both sides, so an echo from the client would show as a sixth
    // one below.
    const size_t before = net.sent.size();
    sendValue("mixer/ch1/volume", 0.5f, kParamPacketDisabled);
    EXPECT_EQ(intValue(tree.volume), 50);
    EXPECT_FALSE(tree.volume->isEnabled());
    // No flag this time: the new value also lifts the disabled state that the first packet set.
    sendValue("mixer/ch1/volume", 0.75f);
    EXPECT_TRUE(tree.volume->isEnabled());
    StringPacket text;
    buildStringPacket(text, "mixer/ch1/label", 0, "Pad");
    fromServer(&text.param.header);
    ColorPacket color;
    buildColorPacket(color, "mixer/ch1/color", 0, 0x80112233u);
    fromServer(&color.param.header);
    sendValue("secret", 1.f);  // private: dropped
    EXPECT_EQ(exportColor(tree.color), 0x80112233u);
    EXPECT_EQ(exportText(tree.label), "Pad");
    EXPECT_DOUBLE_EQ(tree.secret->getNormalized(), 0.0);
    EXPECT_EQ(net.sent.size(), before + 5);  // the server's five packets, nothing from the client
    // The private parameter came last but left no entry, so the colour is still the latest
    // transfer.
    EXPECT_EQ(root->transfers.back(), "mixer/ch1/color in");
}

TEST_F(ClientTest, RangeAndListPackets) {
    RangePacket range;
    buildRangePacket(range, "mixer/ch1/gain", 0, 0.5f, -10.f, 10.f, 0.f, 0.f, "log", "percent");
    fromServer(&range.param.header);
    Variant max;
    tree.gain->getMax(max);
    EXPECT_DOUBLE_EQ(max.asDouble(), 10.0);
    EXPECT_TRUE(tree.gain->getCurve());
    // A new range replaces the curve and the formatter of the one before along with its limits.
    buildRangePacket(range, "mixer/ch1/gain", 0, 0.5f, 0.f, 1.f, 0.f, 0.f, "", "");
    fromServer(&range.param.header);
    EXPECT_FALSE(tree.gain->getCurve());
    EXPECT_FALSE(tree.gain->getFormatter());
    // A range with a number that is not finite is refused whole.
    buildRangePacket(range, "mixer/ch1/gain", 0, 0.5f, 0.f, NAN, 0.f, 0.f, "", "");
    fromServer(&range.param.header);
    // The maximum is still the 1 of the packet before, not the refused number.
    tree.gain->getMax(max);
    EXPECT_DOUBLE_EQ(max.asDouble(), 1.0);

    ListPacket list;
    buildListPacket(list, "mixer/ch1/mode", 0, 1.f, {"A", "", "B"});
    fromServer(&list.param.header);
    auto* mode = dynamic_cast<ListParam*>(tree.mode);
    ASSERT_EQ(mode->countEntries(), 2);
    // The packet's normalized value of 1 selects the last entry, index 1 of two.
    EXPECT_EQ(intValue(tree.mode), 1);
}

TEST_F(ClientTest, APaletteTakesTheColoursItIsSent) {
    tree.color->setFlag(ParamFlags::kMutable, true);
    auto palette = adopt(CreateColorPalette());
    // Five colours to begin with, so that ending with two shows the sent list replacing the old
    // one rather than adding to it or overwriting its start.
    for (uint32 i = 0; i < 5; i++)
        palette->addColor(Color(0xFF000000u | i));
    // The test keeps its own reference and looks at this same object afterwards: the client
    // changes the palette in place and does not put a new one on the parameter.
    adopt(queryInterfaceOf<IPaletteProvider>(tree.color))->setPalette(palette.get());
    MessageAttributes update(MessageName::kUpdatePalette);
    update.setCString(MessageKey::kParam, "mixer/ch1/color", Encoding::kASCII);
    auto* colors = new AttributeQueue;
    // Opaque colours are above the range of a signed 32-bit number, so they go as int64.
    colors->addValue(Variant(int64(0xFFAA0000u)), 0);
    colors->addValue(Variant(int64(0xFF00AA00u)), 0);
    update.setObject(MessageKey::kColors, colors, IAttributeList::kTakeOver);
    fromServer(update);
    ASSERT_EQ(palette->countColors(), 2);
    Color second;
    palette->getColorAt(second, 1);
    EXPECT_EQ(second.argb, 0xFF00AA00u);
}

TEST_F(ClientTest, AMenuFromTheServerSendsTheUsersChoiceBack) {
    MessageAttributes menu(MessageName::kUpdateMenu);
    menu.setCString(MessageKey::kParamName, "mixer/ch1/label", Encoding::kASCII);
    fromServer(menu);
    ASSERT_TRUE(root->menu);
    // The message has no "items", and there is still a menu with a handler to send commands
    // through.
    ICommandHandler* handler = root->menu->getHandler();
    ASSERT_TRUE(handler);
    // A check only asks whether the command is possible. It succeeds, but the last message at the
    // server is still the "Subscribe".
    EXPECT_TRUE(handler->interpretCommand(CommandMsg("Edit", "Clear", nullptr, CommandMsg::kCheckOnly)));
    net.deliverAll();
    EXPECT_EQ(server.messageNames().back(), "Subscribe");
    handler->interpretCommand(CommandMsg("Edit", "Clear"));
    net.deliverAll();
    auto invoke = adopt(server.received.back().message());
    EXPECT_EQ(invoke->getMessageID(), CString("InvokeMenu"));
    EXPECT_EQ(invoke->getCString(MessageKey::kCommandName, Encoding::kASCII), CString("Clear"));
    // The choice goes back with the name of the parameter the menu was sent for; the menu's
    // handler has to remember it.
    EXPECT_EQ(invoke->getCString(MessageKey::kParamName, Encoding::kASCII), CString("mixer/ch1/label"));
}

TEST_F(ClientTest, AMenuIsReadFromTheMessageAndAMalformedOneIsDropped) {
    MessageAttributes menu(MessageName::kUpdateMenu);
    menu.setCString(MessageKey::kParamName, "mixer/ch1/label", Encoding::kASCII);
    auto* items = new AttributeQueue;
    for (const char* name : {"Lead", "Bass"}) {
        auto* item = new Attributes;
        item->setCString("title", name, Encoding::kASCII);
        item->setCString("category", "Label", Encoding::kASCII);
        item->setCString("name", name, Encoding::kASCII);
        // The queue takes over the item's reference, so the item is not released here.
        items->addValue(Variant(item->asUnknown()), IAttributeList::kTakeOver);
    }
    menu.setObject("items", items, IAttributeList::kTakeOver);
    fromServer(menu);
    ASSERT_TRUE(root->menu);
    ASSERT_EQ(root->menu->countItems(), 2);
    // Items are found by category and name, not by title, and those two are what "InvokeMenu"
    // takes back to the server.
    ASSERT_TRUE(root->menu->invokeItem(root->menu->findItem(CString("Label"), CString("Bass"))));
    net.deliverAll();
    auto invoke = adopt(server.received.back().message());
    EXPECT_EQ(invoke->getMessageID(), CString("InvokeMenu"));
    EXPECT_EQ(invoke->getCString(MessageKey::kCommandCategory, Encoding::kASCII), CString("Label"));
    EXPECT_EQ(invoke->getCString(MessageKey::kCommandName, Encoding::kASCII), CString("Bass"));

    // "items" that is no list of items gives no menu at all.
    root->menu = nullptr;
    MessageAttributes broken(MessageName::kUpdateMenu);
    broken.setCString(MessageKey::kParamName, "mixer/ch1/label", Encoding::kASCII);
    // A number where a list belongs. The stored menu was cleared before, so a menu found after
    // this would have to come from this message.
    broken.setInt("items", 3);
    fromServer(broken);
    EXPECT_FALSE(root->menu);
}

//------------------------------------------------------------------------------------------
// Descriptions
//------------------------------------------------------------------------------------------

// "Synchronize" of the tree: values below "children" of mixer and ch1.
struct Description {
    // The message owns the whole nest. channel and values are plain pointers into it, usable for
    // as long as the message lives, and a test may still fill them after the nest has been put
    // together.
    AutoPtr<MessageAttributes> message = adopt(new MessageAttributes(MessageName::kSynchronize));
    Attributes* channel = new Attributes;
    Attributes* values = new Attributes;

    // Put together from the inside out, each level handed over to the next. The path from the top
    // is children, mixer, children, ch1, values.
    Description() {
        channel->setObject("values", values, IAttributeList::kTakeOver);
        auto* channels = new Attributes;
        channels->setObject("ch1", channel, IAttributeList::kTakeOver);
        auto* mixer = new Attributes;
        mixer->setObject("children", channels, IAttributeList::kTakeOver);
        auto* children = new Attributes;
        children->setObject("mixer", mixer, IAttributeList::kTakeOver);
        message->setObject("children", children, IAttributeList::kTakeOver);
    }
    // Adds a named set beside "values" in ch1, such as "states" or "ranges", and returns it for
    // filling; the channel owns it.
    Attributes* list(const char* name) {
        auto* made = new Attributes;
        channel->setObject(name, made, IAttributeList::kTakeOver);
        return made;
    }
};

TEST_F(ClientTest, ADescriptionSetsValuesAndStatesOfTheListedParametersOnly) {
    // Differs from the default state, so a description that reset the parameters it does not list
    // would be noticed.
    tree.volume2->enable(false);
    Description description;
    description.values->setFloat("volume", 0.5);
    description.values->setFloat("gain", 0.25);
    description.values->setCString("label", "Bass", Encoding::kASCII);
    description.values->setInt("color", int64(0xFF123456u));
    // A state of 1 disables. The volume has a value but no state, and stays enabled.
    description.list("states")->setInt("gain", 1);
    fromServer(*description.message);
    EXPECT_EQ(intValue(tree.volume), 50);
    EXPECT_TRUE(tree.volume->isEnabled());
    EXPECT_FALSE(tree.gain->isEnabled());
    EXPECT_EQ(exportText(tree.label), "Bass");
    EXPECT_EQ(exportColor(tree.color), 0xFF123456u);
    EXPECT_FALSE(tree.volume2->isEnabled());  // not listed: kept as it was
    // Values taken from the server must not go back to it as local changes.
    EXPECT_TRUE(sent(PacketCode::kVP).empty());
}

// A message whose text is cut, corrupt or over the size cap is dropped as a whole: the part
// read before the fault (values of a "Synchronize", a "SubscriptionReply" without its
// "forbidden") is not acted on, and the next whole message of the same code is.
TEST_F(ClientTest, MessagesNotReadWholeAreDroppedAndTheConnectionGoesOn) {
    Description description;
    description.values->setFloat("volume", 0.5);
    description.values->setCString("label", "a label that the cut ends in the middle", Encoding::kASCII);
    MessageAttributes forbidden(MessageName::kSubscriptionReply);
    forbidden.setInt(MessageKey::kForbidden, 1);
    forbidden.setCString("reason", "the host takes no more remotes", Encoding::kASCII);
    // applied tells whether the client acted on the message, and reset takes that effect back so
    // that the next round starts untouched.
    struct Sent {
        const char* name;
        const MessageAttributes* message;
        std::function<bool()> applied;
        std::function<void()> reset;
    };
    const Sent messages[] = {
        {"Synchronize", description.message.get(), [&] { return intValue(tree.volume) != 0; },
         [&] { tree.volume->setValue(Variant(int64(0)), false); }},
        {"SubscriptionReply", &forbidden, [&] { return root->replies != 0; }, [&] { root->replies = 0; }},
    };
    enum Fault { kCut, kCorrupt, kOverCap };
    const char* const faultNames[] = {"cut", "corrupt", "over the cap"};
    // The four codes cover JSON and binary, each plain and compressed.
    for (uint32 code : {PacketCode::kMJ, PacketCode::kBU, PacketCode::kMZ, PacketCode::kBZ}) {
        const bool compressed = isCompressedMessageCode(code);
        // The plain text, compressed by the peer where the code asks for it.
        auto carried = [&](const std::string& text) { return compressed ? Quorix::Test::deflated(text) : text; };
        for (const Sent& sent : messages) {
            // The message is always encoded plain first, so a fault can be placed in the text
            // itself; carried compresses the result where the code asks for it.
            EncodedMessage encoded;
            encodeMessagePacket(encoded, *sent.message,
                                isBinaryMessageCode(code) ? PacketCode::kBU : PacketCode::kMJ);
            const std::string whole = Quorix::Test::bytesOf(encoded);
            for (Fault fault : {kCut, kCorrupt, kOverCap}) {
                SCOPED_TRACE(std::string(sent.name) + " " + char(code) + char(code >> 8) + " " + faultNames[fault]);
                std::string bytes;
                switch (fault) {
                    case kCut:
                        // For a compressed code the stream is whole and only the text inside it is
                        // cut, so the inflater alone cannot notice the fault.
                        bytes = carried(whole.substr(0, whole.size() - 20));
                        break;
                    case kCorrupt:
                        // No text can go on with this byte; compressed, the stream itself is
                        // damaged.
                        bytes = carried(whole.substr(0, whole.size() - 1) + "\xFF");
                        if (compressed)
                            bytes[bytes.size() / 2] ^= 0x5A;
                        break;
                    case kOverCap:
                        // Blanks compress to almost nothing, so the compressed packet stays small
                        // and the cap has to be applied to the inflated text.
                        bytes = carried(whole + std::string(kMaxMessageSize, ' '));
                        break;
                }
                MessagePacket packet = Quorix::Test::packetOver(code, bytes);
                MessageAttributes decoded;
                // Makes sure that the fault really prevents decoding. Otherwise the checks on the
                // client below could pass for some other reason.
                ASSERT_FALSE(decoded.decodePacket(packet));
                const size_t subscribes = server.messageNames().size();
                fromServer(&packet.header);
                EXPECT_FALSE(sent.applied());
                // Dropping a message makes the client neither leave nor subscribe again.
                EXPECT_EQ(server.messageNames().size(), subscribes);

                // The same message whole, under the same code, must take effect. This shows that
                // the drop left the connection working, and that applied is able to return true at
                // all.
                const std::string wholeBytes = carried(whole);
                MessagePacket next = Quorix::Test::packetOver(code, wholeBytes);
                fromServer(&next.header);
                EXPECT_TRUE(sent.applied());
                sent.reset();
            }
        }
    }
}

TEST_F(ClientTest, NumbersThatAreNotFiniteAreRefusedAndHugeOnesSaturate) {
    Description description;
    description.values->setFloat("volume", NAN);
    // Far beyond the range of a float, but finite: the gain is clipped to its upper end and the
    // colour to 0xFFFFFFFF.
    description.values->setFloat("gain", 1e300);
    description.values->setFloat("color", 1e300);
    // Would disable the volume, but its value above is refused, and its state goes unused with it.
    description.list("states")->setInt("volume", 1);
    Attributes* ranges = description.list("ranges");
    auto* range = new Attributes;
    range->setFloat("min", 0.0);
    // One bound that is not finite makes the range invalid as a whole, so the gain keeps its
    // maximum of 1.
    range->setFloat("max", INFINITY);
    ranges->setObject("gain", range, IAttributeList::kTakeOver);
    // Applied directly: JSON has no text for NaN.
    root->applySynchronize(description.message.get());
    EXPECT_EQ(intValue(tree.volume), 0);
    EXPECT_TRUE(tree.volume->isEnabled());
    EXPECT_DOUBLE_EQ(tree.gain->getNormalized(), 1.0);
    Variant max;
    tree.gain->getMax(max);
    EXPECT_DOUBLE_EQ(max.asDouble(), 1.0);
    EXPECT_EQ(exportColor(tree.color), 0xFFFFFFFFu);
}

TEST_F(ClientTest, MutableParametersTakeRangesAndEntriesInlineOrShared) {
    Description description;
    description.values->setFloat("mode", 0.0);
    description.values->setFloat("gain", 0.5);
    auto* range = new Attributes;
    range->setFloat("min", 0.0);
    range->setFloat("max", 4.0);
    range->setCString("curve", "log", Encoding::kASCII);
    description.list("ranges")->setObject("gain", range, IAttributeList::kTakeOver);
    // A number instead of a list is an index into the "strings" shared at the top of the message,
    // here the second list.
    description.list("strings")->setInt("mode", 1);
    auto* shared = new Attributes;
    auto* lists = new AttributeQueue;
    // The two lists differ only in their third entry, "W" in the first and "Z" in the second.
    // Reading "Z" below shows that the index counts from 0.
    for (int n = 0; n < 2; n++) {
        auto* entries = new AttributeQueue;
        for (const char* text : {"X", "Y", n == 1 ? "Z" : "W", "V"})
            entries->addValue(Variant(String::fromASCII(text)).share(), 0);
        lists->addValue(Variant(entries->asUnknown()), IAttributeList::kTakeOver);
    }
    shared->setObject("strings", lists, IAttributeList::kTakeOver);
    description.message->setObject("shared", shared, IAttributeList::kTakeOver);
    fromServer(*description.message);

    auto* mode = dynamic_cast<ListParam*>(tree.mode);
    ASSERT_EQ(mode->countEntries(), 4);
    String third;
    mode->printValue(third, Variant(int32(2)));
    EXPECT_EQ(third, String::fromASCII("Z"));
    Variant max;
    tree.gain->getMax(max);
    EXPECT_DOUBLE_EQ(max.asDouble(), 4.0);
    auto* curve = nativeCast<InterpolatorCurve>(tree.gain->getCurve());
    ASSERT_TRUE(curve);
    EXPECT_FLOAT_EQ(curve->getInterpolator()->getScale(), 0.f);  // no "mid": 0
}

TEST_F(ClientTest, AMutableComponentIsMadeAnewForAnotherClass) {
    // For a registered id the client creates that class, here TestChannel. For an unknown one it
    // creates a plain RemoteComponent, which still reports the id it was sent; otherwise each
    // further description would look like another change of class.
    struct Case {
        const char* classId;
        bool registered;
    };
    for (const Case& c : {Case{"{1A2B3C4D-1111-2222-3333-444455556666}", true},
                          Case{"{99999999-1111-2222-3333-444455556666}", false}}) {
        SCOPED_TRACE(c.classId);
        auto* channel = new RemoteComponent(String::fromASCII("ch3"));
        // Only a mutable component may be replaced; AComponentThatIsNotMutableKeepsItsClass shows
        // the other side.
        channel->setMutable(true);
        tree.mixer->addChild(adopt(channel));
        Description description;
        auto* ch3 = new Attributes;
        ch3->setCString("classId", c.classId, Encoding::kASCII);
        // Walks down the nest that Description has already built and puts ch3 beside ch1.
        description.message->getAttributes("children")
            ->getAttributes("mixer")
            ->getAttributes("children")
            ->setObject("ch3", ch3, IAttributeList::kTakeOver);
        root->replaced.clear();
        fromServer(*description.message);

        // Looked up by name, since the replacement takes the place and the name of the old
        // component.
        auto* now = dynamic_cast<RemoteComponent*>(tree.mixer->findChildComponent(String::fromASCII("ch3")));
        ASSERT_TRUE(now);
        EXPECT_NE(now, channel);
        EXPECT_EQ(dynamic_cast<TestChannel*>(now) != nullptr, c.registered);
        UID expected;
        expected.scan(c.classId);
        EXPECT_EQ(now->getClassID(), expected);
        // The replacement has to take over the mutable state and the link to the root, or it could
        // neither be replaced later nor reach the server.
        EXPECT_TRUE(now->isMutable());
        EXPECT_EQ(now->getClientRoot(), root.get());
        EXPECT_EQ(root->replaced, (std::vector<std::string>{"mixer/ch3"}));
        // The same class again keeps the component.
        fromServer(*description.message);
        EXPECT_EQ(tree.mixer->findChildComponent(String::fromASCII("ch3")), now);
        // Once removed, the component is no longer looked after by the tree, so the test
        // terminates and releases it. The next case then adds a new ch3 under the same name.
        tree.mixer->removeChild(now);
        now->terminate();
        now->release();
    }
}

TEST_F(ClientTest, AComponentThatIsNotMutableKeepsItsClass) {
    Description description;
    // The id is registered and differs from the class of ch1, so only the component's not being
    // mutable keeps it in place.
    description.channel->setCString("classId", "{1A2B3C4D-1111-2222-3333-444455556666}", Encoding::kASCII);
    fromServer(*description.message);
    EXPECT_EQ(tree.mixer->findChildComponent(String::fromASCII("ch1")), tree.ch1);
    EXPECT_TRUE(root->replaced.empty());
}

TEST_F(ClientTest, TheClientDescriptionNestsChildrenAndHoldsPublicValuesOnly) {
    // Set without update: the description is written from the current values, not from changes
    // that were sent.
    tree.volume->setValue(Variant(int32(30)), false);
    Attributes out;
    ASSERT_TRUE(ClientRootComponent::writeValues(out, root.get()));
    EXPECT_TRUE(out.getAttributes("values")->lookup("tempo"));
    EXPECT_FALSE(out.getAttributes("values")->lookup("secret"));
    Attributes* ch1 = out.getAttributes("children")->getAttributes("mixer")->getAttributes("children")->getAttributes("ch1");
    ASSERT_TRUE(ch1);
    // Compared with 0.3f because the value is held as a float before it is widened; the double 0.3
    // would be too far off for this check.
    EXPECT_DOUBLE_EQ(ch1->getAttributes("values")->getFloat("volume"), 0.3f);
    // A tree whose public parameters all lie under grandchildren has no "values" at the top.
    Attributes mixerOnly;
    ASSERT_TRUE(ClientRootComponent::writeValues(mixerOnly, static_cast<RemoteComponent*>(tree.mixer)));
    EXPECT_FALSE(mixerOnly.lookup("values"));
    EXPECT_TRUE(mixerOnly.getAttributes("children")->getAttributes("ch1"));

    root->sendSynchronize();
    net.deliverAll();
    // Unlike "Subscribe", a description travels in the client's message code, which is kMZ unless
    // setMessageCode changes it.
    EXPECT_EQ(server.received.back().header().code, PacketCode::kMZ);
    EXPECT_EQ(server.received.back().messageName(), "Synchronize");
}

}  // namespace
