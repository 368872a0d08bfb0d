// The host end alone, driven by bare peers on the in-memory network: subscriptions, the
// time-out sweep, encodings, parameter packets, edits held by clients, steps, identity and the
// gate on what unsubscribed senders may do, method calls, menus, descriptions and file requests.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "parameter_values.h"
#include "memory_network.h"
#include "message_bytes.h"
#include "protocol_peer.h"
#include "remote_tree.h"
#include "test_text.h"
#include "quorix/object/message.h"
#include "quorix/params/curvedvalue.h"
#include "quorix/params/objectparams.h"
#include "quorix/params/paramcurve.h"
#include "quorix/protocol/paramcodec.h"
#include "quorix/server/serverroot.h"

using Quorix::Test::intValue;

using namespace Quorix;
using Quorix::Test::MemoryNetwork;
using Quorix::Test::ProtocolPeer;
using Quorix::Test::RemoteTree;

namespace {

// A server component that counts the edits of its parameters, records the commands it is given
// and answers the script method "ping" with 42.
class CountingComponent : public ServerComponent {
public:
    // Ticking is switched on for each instance, because ticks and onTick are both fed from onIdle.
    explicit CountingComponent(const String& name = String()) : ServerComponent(name) { setTicking(true); }
    int begins = 0, ends = 0;
    std::vector<std::string> commands;
    int pings = 0;
    std::vector<int64> ticks;

    // Runs inside the tick, so that a test can change parameters while the server is ticking. It
    // is empty unless a test sets it, hence the check in onIdle: calling an empty std::function
    // throws.
    std::function<void()> onTick;

    void onIdle(int64 now) override {
        ticks.push_back(now);
        if (onTick)
            onTick();
        ServerComponent::onIdle(now);
    }
    // Picks the counter by the flag and increments it; the conditional yields the member itself,
    // not a copy. The balance of begins and ends is what the edit tests measure.
    void paramEdit(IParameter*, bool begin) override { (begin ? begins : ends)++; }
    // Claims each command as handled and notes it as "category/name", so an empty list means that
    // the server stopped the command before it got here.
    bool interpretCommand(const CommandMsg& command) override {
        commands.push_back(std::string(command.category.text()) + "/" + command.name.text());
        return true;
    }
    // Handles "ping", "echo" and "5" itself and leaves other names to the base class. That is how
    // a method can be on the allow list and still fail because nobody implements it.
    bool invokeMethod(Variant& result, const IMessage& message) override {
        const std::string method = message.getID().text();
        if (method == "ping") {
            pings++;
            result = int32(42);
            return true;
        }
        if (method == "echo" || method == "5") {
            // Answers its arguments joined by ",".
            calls.push_back(method);
            std::string joined;
            for (int32 i = 0; i < message.getArgCount(); i++) {
                String text;
                message.getArg(i).toString(text);
                // The comma goes before each argument but the first, so an argument that was
                // claimed but not sent still shows as an empty place: four arguments with two
                // given make "10,11,,".
                joined += (i ? "," : "") + std::string(MutableCString(text, Encoding::kASCII).text());
            }
            const String text = String::fromASCII(joined.c_str());
            result = text;
            // The string is a local of this block. Sharing makes the result hold on to it, since
            // the caller reads the result after this function has returned.
            result.share();
            return true;
        }
        return ServerComponent::invokeMethod(result, message);
    }
    // Names of the "echo" and "5" calls in order of arrival; "ping" is counted in pings instead.
    std::vector<std::string> calls;
};

// The root under test, with its overridable hooks turned into switches and counters. The menu
// hooks agree to any parameter they are asked about, so a menu request that leaves no trace was
// stopped by the server's own checks before it reached them.
class TestRoot : public ServerRootComponent {
public:
    bool refuse = false;
    int afterPackets = 0, clientsChanged = 0;
    std::vector<std::string> menuCommands;

    // Asked while a "Subscribe" is handled; false leads to a "forbidden" reply and no client
    // record.
    bool acceptClient(ClientRecord&) override { return !refuse; }
    void afterPacket() override { afterPackets++; }
    void onClientsChanged() override { clientsChanged++; }
    // Puts one attribute into the reply and returns true, which makes the server send the reply to
    // the client that asked.
    bool writeParamMenu(IParameter*, MessageAttributes& reply) override {
        reply.setInt("items", 2);
        return true;
    }
    bool invokeParamMenu(IParameter*, const CString& category, const CString& name) override {
        menuCommands.push_back(std::string(category.text()) + "/" + name.text());
        return true;
    }
};

// Gives each test an initialized and published root over an in-memory network, with the small tree
// of mixer, channels and parameters below it. Packets wait in the network until deliverAll; the
// sending helpers call it themselves, so the server's reaction and its answers are complete when a
// helper returns. Tests that use peer.sendMessage or peer.send directly have to call it on their
// own.
class ServerTest : public ::testing::Test {
protected:
    // The order of these members counts: the tree is built on the root and ch1 is taken from the
    // tree, and members are initialized in the order of declaration. Destruction runs backwards,
    // so the network outlives the root.
    MemoryNetwork net;
    AutoPtr<TestRoot> root = adopt(new TestRoot);
    RemoteTree tree = Quorix::Test::buildRemoteTree<CountingComponent>(*root);
    // The cast holds because the tree is built with CountingComponent as its component type.
    CountingComponent* ch1 = static_cast<CountingComponent*>(tree.ch1);

    void SetUp() override {
        ASSERT_EQ(root->initialize(nullptr), kResultOk);
        ASSERT_EQ(root->publish(nullptr, 0), kResultOk);
    }
    void TearDown() override {
        // A test may have ended the root already and set it to null, as the idle timer test does.
        if (root)
            root->terminate();
        // The signal handler is shared by the process. A clock set by hand would otherwise carry
        // over into the next test.
        GetSignalHandler()->useSystemClock();
    }

    uint32 server() const { return root->getServerId(); }

    // An encoding of 0 leaves the key out of the message, which is how a client without a
    // preference looks to the server. The message itself goes as plain JSON whatever encoding is
    // asked for.
    void subscribe(ProtocolPeer& peer, int64 encoding = 0, const char* name = "Remote") {
        MessageAttributes message(MessageName::kSubscribe);
        message.setCString(MessageKey::kClientName, name, Encoding::kASCII);
        if (encoding != 0)
            message.setInt(MessageKey::kClientEncoding, encoding);
        peer.sendMessage(message, PacketCode::kMJ, server());
        net.deliverAll();
    }
    // The position is normalized: 0.5 sets volume, which runs from 0 to 100, to 50.
    void sendValue(ProtocolPeer& peer, const char* path, float position) {
        ValuePacket packet;
        buildValuePacket(packet, path, 0, position);
        peer.send(&packet.param.header, server());
        net.deliverAll();
    }
    // Opens the parameter for editing or closes it again. An edit belongs to the client that
    // opened it and ends with that client's subscription.
    void sendEdit(ProtocolPeer& peer, const char* path, bool begins) {
        ParamPacket packet;
        buildEditPacket(packet, path, begins);
        peer.send(&packet.header, server());
        net.deliverAll();
    }
    void sendSteps(ProtocolPeer& peer, const char* path, int16 steps) {
        // Zeroed first, so that no field goes out unset. The step count is a signed 16-bit number,
        // so one packet can ask for anything from -32768 to 32767 steps.
        IncrementPacket packet{};
        initParamPacket(packet.param, PacketCode::kIP, path);
        packet.steps = steps;
        peer.send(&packet.param.header, server());
        net.deliverAll();
    }
    // Category and name are fixed, so a component that is reached notes "Transport/Start"; only
    // the path varies.
    void sendCommand(ProtocolPeer& peer, const char* url) {
        MessageAttributes message(MessageName::kInvokeCommand);
        message.setCString(MessageKey::kUrl, url, Encoding::kASCII);
        message.setCString(MessageKey::kCommandCategory, "Transport", Encoding::kASCII);
        message.setCString(MessageKey::kCommandName, "Start", Encoding::kASCII);
        peer.sendMessage(message, PacketCode::kMJ, server());
        net.deliverAll();
    }
    // The sweep at a time: the clock moves there, then the root ticks.
    void tickAt(int64 time) {
        net.now = time;
        root->onIdle(time);
        net.deliverAll();
    }
};

//------------------------------------------------------------------------------------------
// Subscription
//------------------------------------------------------------------------------------------

TEST_F(ServerTest, SubscribeSynchronizesBeforeTheReplyAndKeepsTheTexts) {
    ProtocolPeer peer;
    const std::string longName(80, 'n');
    // The name has 80 characters and the record keeps the first 63, so a long name is shortened
    // rather than refused.
    subscribe(peer, PacketCode::kBU, longName.c_str());

    ASSERT_EQ(root->countClients(), 1);
    ClientRecord* client = root->getClientAt(0);
    EXPECT_EQ(client->clientId, peer.id);
    EXPECT_EQ(client->clientName, std::string(63, 'n'));
    EXPECT_EQ(client->encoding, PacketCode::kBU);
    EXPECT_TRUE(client->local);
    // The order is part of the protocol: the client has the whole tree before the reply tells it
    // that the subscription stands.
    EXPECT_EQ(peer.messageNames(), (std::vector<std::string>{"Synchronize", "SubscriptionReply"}));
    // "Synchronize" in the client's encoding, the reply always as plain JSON.
    EXPECT_EQ(peer.received[0].header().code, PacketCode::kBU);
    EXPECT_EQ(peer.received[1].header().code, PacketCode::kMJ);
    auto reply = adopt(peer.received[1].message());
    EXPECT_FALSE(reply->lookup(MessageKey::kForbidden));
    // One call for the one subscription, although two messages were sent.
    EXPECT_EQ(root->clientsChanged, 1);
}

TEST_F(ServerTest, ARefusingOverrideAnswersForbiddenAndKeepsNoRecord) {
    root->refuse = true;
    ProtocolPeer peer;
    subscribe(peer);
    EXPECT_EQ(root->countClients(), 0);
    // The reply is the only message: a refused client gets no "Synchronize" and so learns nothing
    // about the tree.
    ASSERT_EQ(peer.messageNames(), (std::vector<std::string>{"SubscriptionReply"}));
    auto reply = adopt(peer.received[0].message());
    EXPECT_EQ(reply->getInt(MessageKey::kForbidden), 1);
}

TEST_F(ServerTest, AnEncodingOutOfRangeSaturatesAndFallsBackToTheServerCode) {
    ProtocolPeer peer;
    MessageAttributes message(MessageName::kSubscribe);
    // Sent as a float, since no integer attribute could hold 1e300. It is read saturated, as
    // 0xFFFFFFFF, and the record keeps that number. Only the choice of the code to send with falls
    // back, to kMZ.
    message.setFloat(MessageKey::kClientEncoding, 1e300);
    peer.sendMessage(message, PacketCode::kMJ, server());
    net.deliverAll();
    ASSERT_EQ(root->countClients(), 1);
    EXPECT_EQ(root->getClientAt(0)->encoding, 0xFFFFFFFFu);
    EXPECT_EQ(peer.received[0].header().code, PacketCode::kMZ);
}

TEST_F(ServerTest, UnsubscribeRemovesTheClientAndStopsTheSweeps) {
    ProtocolPeer peer;
    subscribe(peer);
    // A subscribed client makes the tick run a sweep, which gives the time of the last sweep a
    // value other than 0 for the check below.
    tickAt(2000);
    EXPECT_EQ(root->getLastSweep(), 2000);
    MessageAttributes leave(MessageName::kUnsubscribe);
    peer.sendMessage(leave, PacketCode::kMJ, server());
    net.deliverAll();
    EXPECT_EQ(root->countClients(), 0);
    // With the last client gone the sweep time returns to 0, the state in which no sweeps run.
    EXPECT_EQ(root->getLastSweep(), 0);
    // Leaving also cancels what the network was still transferring to this peer, once.
    EXPECT_EQ(net.cancelledTransfers, (std::vector<uint32>{peer.id}));
}

// A storm of "Subscribe" from one id describes the tree to it at most once an interval, also
// across "Unsubscribe": what comes sooner is answered once, in order (description, then
// reply), when the interval has passed. A new client is described and answered at once
// meanwhile, and waiting ids are served one a tick, the longest waiting first.
TEST_F(ServerTest, AStormOfSubscribeIsDescribedOnceAnIntervalAndANewClientGoesFirst) {
    const int64 interval = ComponentServer::kSubscribeInterval;
    ProtocolPeer stormer, other, newcomer;
    auto names = [](const ProtocolPeer& peer) { return peer.messageNames(); };
    const std::vector<std::string> answered{"Synchronize", "SubscriptionReply"};
    net.now = 1000;
    subscribe(stormer);
    subscribe(other);
    EXPECT_EQ(names(stormer), answered);
    EXPECT_EQ(names(other), answered);
    // Both lists are emptied here, so from now on an empty list means that nothing further was
    // sent.
    stormer.received.clear();
    other.received.clear();

    // From 500 ms after the first description until just before the interval ends, both peers ask
    // again every 500 ms. The steps at 3000 and 3500 are reached only while kSubscribeInterval is
    // longer than 2500 ms; with a shorter one those checks would silently not run.
    for (int64 t = 1500; t < 1000 + interval; t += 500) {
        tickAt(t);
        subscribe(stormer);
        subscribe(other);
        // Leaving and returning must not buy a new description: the time of the last one has to
        // outlive the client's record.
        if (t == 3000) {
            MessageAttributes leave(MessageName::kUnsubscribe);
            other.sendMessage(leave, PacketCode::kMJ, server());
            net.deliverAll();
            subscribe(other);
        }
        if (t == 3500) {
            subscribe(newcomer);
            EXPECT_EQ(names(newcomer), answered) << "a new client is served at once";
        }
    }
    // One millisecond short of the interval: the requests are still held back, yet both peers
    // count as clients together with the newcomer.
    tickAt(1000 + interval - 1);
    EXPECT_TRUE(stormer.received.empty());
    EXPECT_TRUE(other.received.empty());
    EXPECT_EQ(root->countClients(), 3);

    // Both waited as long: the first of the list is served, the other one a tick later.
    tickAt(1000 + interval);
    EXPECT_EQ(names(stormer), answered);
    EXPECT_TRUE(other.received.empty());
    // The 50 ms stand for the next tick; each tick serves one waiting client.
    tickAt(1000 + interval + 50);
    EXPECT_EQ(names(other), answered);
    // A much later tick sends nothing more: the repeated requests of each peer were folded into
    // one answer.
    tickAt(1000 + interval + 2000);
    EXPECT_EQ(names(stormer), answered);
    EXPECT_EQ(names(other), answered);
    EXPECT_EQ(names(newcomer), answered);

    // Once the interval has passed, a "Subscribe" is answered at once again.
    net.now = 1000 + 2 * interval;
    // The stormer's last description went out at 1000 + interval, so a full interval has passed
    // again. Its list was not cleared in between, hence two pairs in the expected names.
    subscribe(stormer);
    EXPECT_EQ(names(stormer), (std::vector<std::string>{"Synchronize", "SubscriptionReply", "Synchronize",
                                                        "SubscriptionReply"}));
}

//------------------------------------------------------------------------------------------
// Time-outs
//------------------------------------------------------------------------------------------

TEST_F(ServerTest, SweepsRunEvery1500msAndAGapExtendsEveryClient) {
    ProtocolPeer peer;
    subscribe(peer);                   // lastSeen 0
    tickAt(5999);                      // first sweep: 5999 ms of silence is not enough
    EXPECT_EQ(root->countClients(), 1);
    tickAt(7498);                      // 1499 ms later: no sweep
    EXPECT_EQ(root->getLastSweep(), 5999);
    // By silence alone, 17498 ms against a limit of 6000, the client would be dropped here. Since
    // the server itself has not swept for so long, lastSeen moves to now instead.
    tickAt(17498);                     // a gap of 10 s: every client extended to now
    EXPECT_EQ(root->countClients(), 1);
    EXPECT_EQ(root->getClientAt(0)->lastSeen, 17498);
    // These three sweeps follow 1500 ms apart and see 1500, 3000 and 4500 ms of silence, counted
    // from the extension and not from the subscription.
    tickAt(18998);
    tickAt(20498);
    tickAt(21998);
    EXPECT_EQ(root->countClients(), 1);  // 4500 ms since the extension
    tickAt(23498);                       // 6000 ms since the extension
    EXPECT_EQ(root->countClients(), 0);
    EXPECT_EQ(root->getLastSweep(), 0);
    EXPECT_EQ(peer.messageNames().back(), "SubscriptionLost");
}

// The root's idle timer drives the sweep and the tree's tick from the GUI's idle passes, at the
// server's time; it stops with the root.
TEST_F(ServerTest, TheIdleTimerSweepsAndTicksTheTree) {
    ProtocolPeer peer;
    subscribe(peer);  // lastSeen 0
    // Set before the timer starts, so that its period of 50 ms counts from 0.
    GetSignalHandler()->setTime(0);
    root->getIdleTimer().start(50);
    EXPECT_EQ(GetGUI()->countIdleTasks(), 1);
    // Two clocks have to move together: the signal handler's decides whether the timer is due, the
    // network's is the time the server ticks with.
    auto passAt = [&](int64 time) {
        GetSignalHandler()->setTime(time);
        net.now = time;
        GetGUI()->runIdleTasks();
        net.deliverAll();
    };
    passAt(49);  // not due
    EXPECT_TRUE(ch1->ticks.empty());
    passAt(5999);
    // One tick, though far more than one period of 50 ms has passed: missed periods are not made
    // up for.
    EXPECT_EQ(ch1->ticks, (std::vector<int64>{5999}));
    EXPECT_EQ(root->countClients(), 1);
    // 1500 ms after the last sweep, so a new one runs. The client has been silent since 0, which
    // is 7499 ms and over the limit of 6000.
    passAt(7499);
    EXPECT_EQ(root->countClients(), 0);
    EXPECT_EQ(peer.messageNames().back(), "SubscriptionLost");
    // The tree ticked once in this pass as well, with the same time the sweep used.
    EXPECT_EQ(ch1->ticks, (std::vector<int64>{5999, 7499}));

    root->getIdleTimer().stop();
    passAt(9000);
    EXPECT_EQ(ch1->ticks.size(), 2u);
    // Started again so that the root is destroyed while its timer is running.
    root->getIdleTimer().start(50);
    root->terminate();
    root = nullptr;  // the destructor unregisters the running timer
    // A task left behind would make the next idle pass call into a destroyed object. Neither ch1
    // nor tree may be used from here on.
    EXPECT_EQ(GetGUI()->countIdleTasks(), 0);
    GetSignalHandler()->useSystemClock();
}

TEST_F(ServerTest, KeepAlivesKeepAClientCommandsDoNot) {
    ProtocolPeer alive, busy;
    subscribe(alive);
    subscribe(busy);
    for (int64 t = 1500; t <= 12000; t += 1500) {
        // The clock moves before the packets go out, so that the keep-alive is received at this
        // round's time; the sweep in tickAt follows after that.
        net.now = t;
        PacketHeader keepAlive = makePacketHeader(PacketCode::kAK);
        alive.send(&keepAlive, server());
        // The command arrives each round but does not refresh lastSeen, so this peer's silence
        // grows from 0 until a sweep finds it at the limit. Commands sent after that come from a
        // peer without a subscription.
        sendCommand(busy, "mixer");
        tickAt(t);
    }
    ASSERT_EQ(root->countClients(), 1);
    EXPECT_EQ(root->getClientAt(0)->clientId, alive.id);
    EXPECT_EQ(busy.messageNames().back(), "SubscriptionLost");
}

// A client whose send queue in the network is full is dropped at the next sweep and told
// "SubscriptionLost", as a silent one is; the others go on.
TEST_F(ServerTest, AClientTooFarBehindIsDroppedAndToldTheSubscriptionIsLost) {
    ProtocolPeer stuck, reading;
    subscribe(stuck);
    subscribe(reading);
    // From here on the network refuses packets for this peer, as it would for a client that does
    // not read its data.
    net.fullQueues.insert(stuck.id);
    root->synchronizeAll();
    net.fullQueues.clear();  // the network dropped what waited: the last word gets through
    // The failed send alone does not remove the client: the list must not change while a packet is
    // going out to everyone, so the removal waits for the sweep.
    EXPECT_EQ(root->countClients(), 2);
    // Only 1500 ms have passed since both subscribed, so the time-out cannot be what removes the
    // stuck client.
    tickAt(1500);
    ASSERT_EQ(root->countClients(), 1);
    EXPECT_EQ(root->getClientAt(0)->clientId, reading.id);
    EXPECT_EQ(stuck.messageNames().back(), "SubscriptionLost");
    EXPECT_NE(reading.messageNames().back(), "SubscriptionLost");
    EXPECT_EQ(net.cancelledTransfers, std::vector<uint32>{stuck.id});
}

//------------------------------------------------------------------------------------------
// Encodings
//------------------------------------------------------------------------------------------

TEST_F(ServerTest, ABroadcastCodesOncePerGroup) {
    ProtocolPeer ubjson, json, none;
    subscribe(ubjson, PacketCode::kBU);
    subscribe(json, PacketCode::kMJ);
    subscribe(none);
    // The network's log holds one entry per packet and receiver; the difference shows how many
    // copies the broadcast made.
    const size_t before = net.sent.size();
    root->synchronizeAll();
    net.deliverAll();
    ASSERT_EQ(net.sent.size(), before + 3);
    // Three clients fall into two groups: the one that asked for kBU gets kBZ, while the kMJ
    // client and the one without a preference share kMZ.
    EXPECT_EQ(ubjson.received.back().header().code, PacketCode::kBZ);
    EXPECT_EQ(json.received.back().header().code, PacketCode::kMZ);
    EXPECT_EQ(none.received.back().header().code, PacketCode::kMZ);
    // One coding per group: the two 'MZ' packets carry the same bytes.
    EXPECT_EQ(json.received.back().payload, none.received.back().payload);
    // A message for one client keeps its own code.
    root->synchronizeClient(*root->findClient(ubjson.id));
    net.deliverAll();
    EXPECT_EQ(ubjson.received.back().header().code, PacketCode::kBU);
}

// What the description a subscriber got last shows: whether it lists the root's "secret"
// and the position of mixer/ch1/volume (0 .. 1).
struct Described {
    bool secret = false;
    // -1 lies outside the range of positions, so a description without the volume cannot be
    // mistaken for one that shows it at 0.
    double volume = -1;
};

Described described(const ProtocolPeer& peer) {
    Described shown;
    // Goes through the whole list without stopping, so each later "Synchronize" overwrites what an
    // earlier one showed and the last one counts.
    for (const ProtocolPeer::Received& r : peer.received) {
        // The code is tested first, because only message packets have a name to read; parameter
        // packets are in the same list.
        if (!isMessageCode(r.header().code) || r.messageName() != "Synchronize")
            continue;
        auto message = adopt(r.message());
        Attributes* values = message->getAttributes("values");
        shown.secret = values && values->lookup("secret");
        Attributes* children = message->getAttributes("children");
        // Any level may be missing from a description. A null passes down the chain and ends as -1
        // for the volume.
        Attributes* mixer = children ? children->getAttributes("mixer") : nullptr;
        Attributes* channels = mixer ? mixer->getAttributes("children") : nullptr;
        Attributes* channel = channels ? channels->getAttributes("ch1") : nullptr;
        Attributes* channelValues = channel ? channel->getAttributes("values") : nullptr;
        shown.volume = channelValues ? channelValues->getFloat("volume") : -1;
    }
    return shown;
}

// A new client's description is made and coded once while the tree does not change, and made
// anew once it changes. A flag made public tells nobody: a client that subscribes after it
// gets the description made before unless something that counts changed as well.
TEST_F(ServerTest, ADescriptionIsMadeAgainOnlyOnceTheTreeChanged) {
    // Each row makes one change between two subscriptions and says whether the second client must
    // get a newly made description. The reuse time ends exactly at kDescriptionReuse: one
    // millisecond less still reuses the old description.
    const struct {
        const char* what;
        std::function<void()> change;
        int64 encoding;  // of the second client
        bool anew;
    } cases[] = {
        {"nothing that counts changed", [] {}, 0, false},
        {"a private parameter changed", [this] { tree.secret->setValue(Variant(0.5), true); }, 0, false},
        {"a public value changed", [this] { tree.volume->setValue(Variant(int32(42)), true); }, 0, true},
        {"a parameter was disabled", [this] { tree.muted->enable(false); }, 0, true},
        {"a curve was set", [this] { tree.gain->setCurve(adopt(ParamCurve::createCurve("log")).get()); }, 0, true},
        {"a range changed",
         [this] {
             // rangeChanged belongs to Parameter and is not part of the interface the tree holds,
             // hence the cast.
             if (auto* gain = dynamic_cast<Parameter*>(tree.gain))
                 gain->rangeChanged();
         },
         0, true},
        {"a child was added", [this] { root->addChild(adopt(new ServerComponent(String::fromASCII("added")))); }, 0,
         true},
        {"a child was removed",
         [this] {
             tree.mixer->removeChild(tree.ch2);
             auto removed = adopt(tree.ch2);  // the list's reference, handed back
             removed->terminate();
         },
         0, true},
        {"a component was hidden", [this] { static_cast<ServerComponent*>(tree.ch2)->setHidden(true); }, 0, true},
        {"the host said the tree changed", [this] { root->noteTreeChanged(); }, 0, true},
        {"every client was synchronised", [this] { root->synchronizeAll(); }, 0, true},
        {"the reuse time passed", [this] { net.advance(ServerRootComponent::kDescriptionReuse); }, 0, true},
        {"just within the reuse time", [this] { net.advance(ServerRootComponent::kDescriptionReuse - 1); }, 0,
         false},
        {"another encoding", [] {}, PacketCode::kBU, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture is rebuilt by hand for each row, so that no description made in an earlier
        // row can be reused. The lambdas reach root and tree through this, so when they run they
        // work on the new ones.
        TearDown();
        root = adopt(new TestRoot);
        tree = Quorix::Test::buildRemoteTree<CountingComponent>(*root);
        ch1 = static_cast<CountingComponent*>(tree.ch1);
        SetUp();
        // Set before the first client subscribes, so its description shows 10 of 100, that is 0.1.
        tree.volume->setValue(Variant(int32(10)), false);

        ProtocolPeer first, second;
        subscribe(first);
        ASSERT_FALSE(described(first).secret);
        ASSERT_NEAR(described(first).volume, 0.1, 1e-6);
        c.change();
        // The flag works as a marker: the server does not notice it, but a description made from
        // now on lists "secret". Its presence in the second client's description therefore tells a
        // fresh one from a reused one.
        tree.secret->setFlag(ParamFlags::kPublic, true);  // counts for nothing
        subscribe(second, c.encoding);
        ASSERT_EQ(root->countClients(), 2);
        const Described shown = described(second);
        EXPECT_EQ(shown.secret, c.anew);
        // Checked against the live parameter in each row: a reused description must still be right
        // about the values. After the change to 42 the new one shows 0.42.
        EXPECT_NEAR(shown.volume, double(intValue(tree.volume)) / 100, 1e-6);
        if (!c.anew) {
            // A reused description is sent as the same bytes, not merely with the same content.
            EXPECT_EQ(second.received.front().payload, first.received.front().payload);
        }
        // Once the tree changes, the next client is described anew.
        root->noteTreeChanged();
        // In the rows that reuse the description, this shows that "secret" was missing only
        // because nothing had been made anew.
        ProtocolPeer third;
        subscribe(third, c.encoding);
        EXPECT_TRUE(described(third).secret);
    }
}

// What one tick of the idle timer sends goes out in one send batch; a client's own
// description and reply outside a tick are sent at once.
TEST_F(ServerTest, ATicksPacketsGoOutInOneBatch) {
    ProtocolPeer a, b;
    subscribe(a);
    subscribe(b);
    // Two subscriptions have sent four packets by now, none of them within a batch.
    EXPECT_TRUE(net.batchEnds.empty());
    // Two changes within one tick: both are sent, the second does not replace the first. With two
    // clients that makes four packets.
    ch1->onTick = [&] {
        for (float value : {0.25f, 0.75f})
            tree.volume->setNormalized(value, false);
    };
    GetSignalHandler()->setTime(0);
    root->getIdleTimer().start(50);
    const std::size_t before = net.sent.size();
    GetSignalHandler()->setTime(100);
    net.now = 100;
    GetGUI()->runIdleTasks();
    root->getIdleTimer().stop();
    ASSERT_EQ(net.sent.size(), before + 4);  // two values to each client
    // Each entry is the length of the sent log when a batch was closed. A single entry at before +
    // 4 means one batch that closed after the last of the four packets.
    EXPECT_EQ(net.batchEnds, (std::vector<std::size_t>{before + 4}));
    // A batch left open would hold back whatever is sent later.
    EXPECT_EQ(net.openSendBatches, 0);
    net.deliverAll();
    for (ProtocolPeer* peer : {&a, &b})
        EXPECT_EQ(peer->ofCode(PacketCode::kVP).size(), 2u);
    GetSignalHandler()->useSystemClock();
}

//------------------------------------------------------------------------------------------
// Parameter packets
//------------------------------------------------------------------------------------------

TEST_F(ServerTest, AValueIsAppliedAndSentBackToEveryClient) {
    ProtocolPeer a, b;
    subscribe(a);
    subscribe(b);
    sendValue(a, "mixer/ch1/volume", 0.5f);
    EXPECT_EQ(intValue(tree.volume), 50);
    // The sender gets its own change back too, once. That way it learns the value the host really
    // took.
    for (ProtocolPeer* peer : {&a, &b}) {
        auto values = peer->ofCode(PacketCode::kVP);
        ASSERT_EQ(values.size(), 1u);
        EXPECT_STREQ(values[0]->as<ValuePacket>().param.path, "mixer/ch1/volume");
        EXPECT_FLOAT_EQ(values[0]->as<ValuePacket>().value, 0.5f);
    }
}

// A packet for every client tells which clients it did not reach and what the network answered,
// also when a later client was reached.
TEST_F(ServerTest, SendingToAllTellsWhichClientsFailedAndWhy) {
    ProtocolPeer first, gone, last;
    // Noted early, because the report is compared by id after the peer has left the network.
    const uint32 goneId = gone.id;
    subscribe(first);
    subscribe(gone);
    subscribe(last);
    ValuePacket packet;
    buildValuePacket(packet, "mixer/ch1/volume", 0, 0.25f);

    SendReport report = root->sendToAll(&packet.param.header, 0);
    EXPECT_TRUE(report.succeeded());
    EXPECT_FALSE(report.getError().failed());

    net.unregisterPacketHandler(&gone);  // still subscribed, no longer reachable
    report = root->sendToAll(&packet.param.header, 0);
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0].clientId, goneId);
    // kResultFalse is S_FALSE, which COM's own success test accepts. The report must count it as a
    // failure all the same, since the packet did not arrive.
    EXPECT_EQ(report.failures[0].result, kResultFalse);
    const Error error = report.getError();
    EXPECT_EQ(error.code, Error::kNotSent);
    EXPECT_EQ(Quorix::Test::toUTF8(error.message),
              "The packet did not reach client " + std::to_string(goneId) + " (S_FALSE (0x00000001))");
    net.deliverAll();
    // Two packets each: the client after the unreachable one was still served in the second round.
    EXPECT_EQ(first.ofCode(PacketCode::kVP).size(), 2u);
    EXPECT_EQ(last.ofCode(PacketCode::kVP).size(), 2u);
}

TEST_F(ServerTest, PacketsThatMayNotChangeAParameterAreDropped) {
    ProtocolPeer peer, stranger;
    subscribe(peer);
    // Both start at 10 while the packets ask for position 1, which would be 100, so a packet that
    // gets through cannot go unnoticed.
    tree.volume->setValue(Variant(int32(10)), false);
    tree.locked->setValue(Variant(int32(10)), false);
    sendValue(stranger, "mixer/ch1/volume", 1.f);   // not subscribed
    sendValue(peer, "mixer/ch1/locked", 1.f);        // readonly
    sendValue(peer, "secret", 1.f);                  // private
    sendValue(peer, "mixer/ch1/nothing", 1.f);       // no such parameter
    sendValue(peer, "../mixer/ch1/volume", 1.f);     // a path never climbs
    EXPECT_EQ(intValue(tree.volume), 10);
    EXPECT_EQ(intValue(tree.locked), 10);
    EXPECT_DOUBLE_EQ(tree.secret->getNormalized(), 0.0);
}

TEST_F(ServerTest, APacketForAnotherReceiverIsDropped) {
    ProtocolPeer peer;
    subscribe(peer);
    ValuePacket packet;
    buildValuePacket(packet, "mixer/ch1/volume", 0, 1.f);
    // The packet is handed to onPacket directly, past the network, so sender and receiver are
    // filled in by hand.
    packet.param.header.sender = peer.id;
    packet.param.header.receiver = server() + 100;
    EXPECT_EQ(root->onPacket(nullptr, &packet.param.header), Nembra::kResultFalse);
    EXPECT_EQ(intValue(tree.volume), 0);
    // The same packet with the right receiver is applied, so the receiver was the only reason for
    // dropping it before.
    packet.param.header.receiver = server();
    root->onPacket(nullptr, &packet.param.header);
    EXPECT_EQ(intValue(tree.volume), 100);
}

TEST_F(ServerTest, ChangesWithoutClientsOrOfPrivateParametersSendNothing) {
    // Changes a value while nobody is subscribed; the new client gets it with its description and
    // not as a packet of its own.
    tree.volume->setValue(Variant(int32(30)), true);
    ProtocolPeer peer;
    subscribe(peer);
    // Counted after the subscription, whose own messages would otherwise hide whether the private
    // change sent anything.
    const size_t before = peer.received.size();
    tree.secret->setValue(Variant(0.5), true);
    net.deliverAll();
    EXPECT_EQ(peer.received.size(), before);
}

TEST_F(ServerTest, ADisabledParameterTakesOnlyTheEndOfAnEdit) {
    ProtocolPeer peer;
    subscribe(peer);
    sendEdit(peer, "mixer/ch1/volume", true);
    // Disabled between the begin and the end of the edit. The value in between is dropped, but the
    // end has to get through, or the component would wait for it and kRemoteEditing would stay
    // set.
    tree.volume->enable(false);
    sendValue(peer, "mixer/ch1/volume", 1.f);
    EXPECT_EQ(intValue(tree.volume), 0);
    sendEdit(peer, "mixer/ch1/volume", false);
    EXPECT_EQ(ch1->begins, 1);
    EXPECT_EQ(ch1->ends, 1);
    EXPECT_FALSE(tree.volume->isFlag(ParamFlags::kRemoteEditing));
}

TEST_F(ServerTest, EditsOpenOnceAndCloseOnlyWhenOpen) {
    ProtocolPeer peer;
    subscribe(peer);
    // An end without a begin is ignored: the component must never see more ends than begins.
    sendEdit(peer, "mixer/ch1/volume", false);
    EXPECT_EQ(ch1->ends, 0);
    sendEdit(peer, "mixer/ch1/volume", true);
    // A second begin from the same client does not nest, so the first end closes the edit and the
    // second one finds nothing to close.
    sendEdit(peer, "mixer/ch1/volume", true);
    EXPECT_EQ(ch1->begins, 1);
    EXPECT_TRUE(tree.volume->isFlag(ParamFlags::kRemoteEditing));
    sendEdit(peer, "mixer/ch1/volume", false);
    sendEdit(peer, "mixer/ch1/volume", false);
    EXPECT_EQ(ch1->ends, 1);
    EXPECT_EQ(root->countOpenEdits(), 0);
}

// A client that goes away while it edits leaves no edit open behind it.
TEST_F(ServerTest, TheEditsOfAClientThatLeavesAreEnded) {
    // Both ways out of a subscription are tried on the same tree, one after the other, so each
    // round has to leave no client and no open edit behind.
    struct Case {
        const char* name;
        bool timesOut;
    };
    for (const Case& c : {Case{"unsubscribes", false}, Case{"times out", true}}) {
        SCOPED_TRACE(c.name);
        ProtocolPeer editor, other;
        subscribe(editor);
        subscribe(other);
        sendEdit(editor, "mixer/ch1/volume", true);
        sendEdit(other, "mixer/ch1/label", true);
        // Counted after both edits were opened and compared as differences, since ch1 keeps its
        // counters from the first round.
        const int begins = ch1->begins, ends = ch1->ends;
        if (c.timesOut) {
            const int64 start = net.now;
            // Only the other client sends keep-alives. The editor's silence grows by 1500 ms a
            // round and passes the limit of 6000 before the loop ends at 7500.
            for (int64 t = start + 1500; t <= start + 7500; t += 1500) {
                PacketHeader keepAlive = makePacketHeader(PacketCode::kAK);
                net.now = t;
                other.send(&keepAlive, server());
                tickAt(t);
            }
        } else {
            MessageAttributes leave(MessageName::kUnsubscribe);
            editor.sendMessage(leave, PacketCode::kMJ, server());
            net.deliverAll();
        }
        EXPECT_FALSE(root->isSubscribed(editor.id));
        EXPECT_EQ(ch1->begins, begins);
        // One more end and no more begins: the server closes the lost client's edit itself,
        // exactly once.
        EXPECT_EQ(ch1->ends, ends + 1);
        EXPECT_FALSE(tree.volume->isFlag(ParamFlags::kRemoteEditing));
        EXPECT_TRUE(tree.label->isFlag(ParamFlags::kRemoteEditing));  // the other client's edit stays
        sendEdit(other, "mixer/ch1/label", false);
        // The other client leaves as well, so the next round begins without subscribers.
        MessageAttributes leave(MessageName::kUnsubscribe);
        other.sendMessage(leave, PacketCode::kMJ, server());
        net.deliverAll();
        EXPECT_EQ(root->countOpenEdits(), 0);
    }
}

TEST_F(ServerTest, StepsStopWhereTheValueStopsChanging) {
    // A host parameter that steps through setValue at its ends too and announces every value.
    class SteppingParam : public IntParam {
    public:
        // kSignalAlways makes setValue announce a value even when it has not changed. Without a
        // stop at the end of the range, each remaining step would send another packet.
        SteppingParam() : IntParam(0, 100, "steps") { setFlag(ParamFlags::kSignalAlways | ParamFlags::kPublic, true); }
        void increment() override { setValue(Variant(getIntValue() + 1), true); }
        void decrement() override { setValue(Variant(getIntValue() - 1), true); }
    };
    IParameter* stepping = ch1->getParameters().add(adopt((new SteppingParam)->asParameter()), 107);
    stepping->setFlag(ParamFlags::kObservedByController, true);

    struct Case {
        const char* path;
        int32 start;
        int16 steps;
        int64 expected;
        size_t broadcasts;
    };
    // From 5, 32767 steps up change volume 95 times and then stop. Nine steps down change it five
    // times, and a step up from 100 changes nothing, so nothing is sent. The stepping parameter
    // always sends one packet more, for the step that finds the value unchanged.
    const Case cases[] = {
        {"mixer/ch1/volume", 5, -3, 2, 3},
        {"mixer/ch1/volume", 5, -9, 0, 5},
        {"mixer/ch1/volume", 5, 32767, 100, 95},
        {"mixer/ch1/volume", 100, 1, 100, 0},
        // One packet of 32767 steps: 95 changes and the step that found the end, not 32767.
        {"mixer/ch1/steps", 5, 32767, 100, 96},
        {"mixer/ch1/steps", 5, -32768, 0, 6},
    };
    ProtocolPeer peer;
    subscribe(peer);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.steps));
        IParameter* parameter = root->findParameterByPath(String::fromASCII(c.path));
        // The start value is set without an announcement, and the count is taken after that, so
        // only the packets made by the steps are compared.
        parameter->setValue(Variant(c.start), false);
        net.deliverAll();
        const size_t before = peer.ofCode(PacketCode::kVP).size();
        sendSteps(peer, c.path, c.steps);
        EXPECT_EQ(intValue(parameter), c.expected);
        EXPECT_EQ(peer.ofCode(PacketCode::kVP).size() - before, c.broadcasts);
    }
}

TEST_F(ServerTest, TheParameterPacketsOfEachKind) {
    ProtocolPeer peer;
    subscribe(peer);
    StringPacket text;
    // The text travels as UTF-8: the two bytes after "Bass " are one character and must come back
    // as one.
    buildStringPacket(text, "mixer/ch1/label", 0, "Bass \xC3\xA9");
    peer.send(&text.param.header, server());
    ColorPacket color;
    buildColorPacket(color, "mixer/ch1/color", 0, 0x80FF0000u);
    peer.send(&color.param.header, server());
    net.deliverAll();
    String label;
    tree.label->toString(label);
    EXPECT_EQ(label, String::fromUTF8("Bass \xC3\xA9"));
    EXPECT_EQ(exportColor(tree.color), 0x80FF0000u);
    // As with a value, the string and the colour are sent back to the client that set them, once
    // each.
    ASSERT_EQ(peer.ofCode(PacketCode::kSP).size(), 1u);
    ASSERT_EQ(peer.ofCode(PacketCode::kCP).size(), 1u);
    EXPECT_EQ(peer.ofCode(PacketCode::kCP)[0]->as<ColorPacket>().color, 0x80FF0000u);
    // 'MP' on a plain server component changes nothing.
    MenuPacket menu{};
    // The rest of the packet was zeroed, so the copied text ends in a zero byte.
    initParamPacket(menu.param, PacketCode::kMP, "mixer/ch1/label");
    std::strcpy(menu.text, "x");
    peer.send(&menu.param.header, server());
    net.deliverAll();
    tree.label->toString(label);
    EXPECT_EQ(label, String::fromUTF8("Bass \xC3\xA9"));
}

TEST_F(ServerTest, RangeChangesTravelAsRangeListAndPalettePackets) {
    ProtocolPeer binary;
    subscribe(binary, PacketCode::kBU);
    tree.gain->setMax(Variant(2.0));
    // rangeChanged is what announces the new maximum to the clients; it is called on the concrete
    // class because the interface does not offer it.
    static_cast<Parameter*>(tree.gain)->rangeChanged();
    auto* mode = dynamic_cast<ListParam*>(tree.mode);
    mode->appendString(String::fromASCII("Mute"), -1);
    static_cast<Parameter*>(tree.mode)->rangeChanged();
    auto palette = adopt(CreateColorPalette());
    palette->addColor(Color(0xFF112233u));
    auto provider = adopt(queryInterfaceOf<IPaletteProvider>(tree.color));
    tree.color->setFlag(ParamFlags::kMutable, true);
    provider->setPalette(palette.get());
    net.deliverAll();

    auto ranges = binary.ofCode(PacketCode::kRP);
    ASSERT_FALSE(ranges.empty());
    // The last packet of the kind is looked at, since more than one may have been sent on the way.
    EXPECT_STREQ(ranges.back()->as<RangePacket>().param.path, "mixer/ch1/gain");
    EXPECT_FLOAT_EQ(ranges.back()->as<RangePacket>().maximum, 2.f);
    auto lists = binary.ofCode(PacketCode::kLP);
    ASSERT_FALSE(lists.empty());
    // The packet carries the whole list again, not just the added entry, so a client replaces its
    // list.
    EXPECT_EQ(splitListText(lists.back()->as<ListPacket>()),
              (std::vector<std::string>{"Off", "On", "Solo", "Mute"}));
    // The palette goes in the server's own code, whatever the client asked for.
    auto palettes = binary.ofCode(PacketCode::kMZ);
    ASSERT_EQ(palettes.size(), 1u);
    EXPECT_EQ(palettes[0]->messageName(), "UpdatePalette");
}

//------------------------------------------------------------------------------------------
// Messages: the gate, commands, methods, menus, descriptions
//------------------------------------------------------------------------------------------

TEST_F(ServerTest, OnlySubscribedClientsReachTheTree) {
    // The stranger tries a command, both menu messages and a method call before anyone subscribes;
    // none may have an effect.
    ProtocolPeer stranger, peer;
    sendCommand(stranger, "mixer/ch1");
    MessageAttributes menu(MessageName::kUpdateMenu);
    menu.setCString(MessageKey::kParamName, "mixer/ch1/label", Encoding::kASCII);
    stranger.sendMessage(menu, PacketCode::kMJ, server());
    MessageAttributes invoke(MessageName::kInvokeMenu);
    invoke.setCString(MessageKey::kParamName, "mixer/ch1/label", Encoding::kASCII);
    stranger.sendMessage(invoke, PacketCode::kMJ, server());
    MessageAttributes call(MessageName::kInvokeMethod);
    call.setCString(MessageKey::kUrl, "mixer/ch1", Encoding::kASCII);
    call.setCString(MessageKey::kMethod, "ping", Encoding::kASCII);
    call.setInt(MessageKey::kCallId, 7);
    // Allowed before the stranger's call goes out, so the missing subscription is the only thing
    // that can stop it.
    ch1->allowRemoteMethod("ping");
    stranger.sendMessage(call, PacketCode::kMJ, server());
    net.deliverAll();
    EXPECT_TRUE(ch1->commands.empty());
    EXPECT_TRUE(root->menuCommands.empty());
    EXPECT_EQ(ch1->pings, 0);
    // There is no answer at all, not even the "failed" that a subscriber would get for a refused
    // method.
    EXPECT_TRUE(stranger.received.empty());

    subscribe(peer);
    sendCommand(peer, "mixer/ch1");
    // The same command from a subscriber arrives, so neither the path nor the message was the
    // reason for dropping the first one.
    EXPECT_EQ(ch1->commands, (std::vector<std::string>{"Transport/Start"}));
}

// A peer that has not subscribed is read only up to the size of a "Subscribe": a longer
// message of it, in any code and however small compressed, is dropped undecoded; one of that
// size subscribes it. A subscribed client's messages are read within the client limits:
// beyond their size or their number of values, they are dropped.
TEST_F(ServerTest, APeerThatHasNotSubscribedIsReadOnlyUpToTheSizeOfASubscribe) {
    // The padding brings the message to a chosen size without changing what it asks for. It is
    // made from a temporary string, so the attribute has to share it to keep it.
    auto subscribeOf = [](const char* name, uint32 padding) {
        auto message = adopt(new MessageAttributes(MessageName::kSubscribe));
        message->setCString(MessageKey::kClientName, name, Encoding::kASCII);
        message->setAttribute("padding", Variant(String::fromASCII(std::string(padding, 'x').c_str())).share());
        return message;
    };
    ProtocolPeer stranger;
    for (uint32 code : {PacketCode::kMJ, PacketCode::kBU, PacketCode::kMZ, PacketCode::kBZ}) {
        SCOPED_TRACE(code);
        // The padding alone is as long as the limit, so the message is over it in each code. A run
        // of equal letters compresses to very little, so the limit has to count the unpacked size.
        stranger.sendMessage(*subscribeOf("Big", ComponentServer::kSubscribeLimits.maxSize), code, server());
        net.deliverAll();
        EXPECT_EQ(root->countClients(), 0);
        EXPECT_TRUE(stranger.received.empty());
    }
    // The 100 bytes left have to take the id, the client name and the keys. A longer message frame
    // here would turn this into another refused one.
    stranger.sendMessage(*subscribeOf("Small", ComponentServer::kSubscribeLimits.maxSize - 100), PacketCode::kMZ,
                         server());
    net.deliverAll();
    ASSERT_EQ(root->countClients(), 1);
    EXPECT_EQ(root->getClientAt(0)->clientName, "Small");

    ProtocolPeer peer;
    subscribe(peer);
    sendCommand(peer, "mixer/ch1");
    const MessageLimits limits = ComponentServer::kClientLimits;
    // Builds a command that can be made large in two separate ways, by bytes through the padding
    // or by the number of values in a queue. The name tells afterwards which of them arrived.
    auto commandOf = [](const char* name, uint32 padding, int32 values) {
        auto command = adopt(new MessageAttributes(MessageName::kInvokeCommand));
        command->setCString(MessageKey::kUrl, "mixer/ch1", Encoding::kASCII);
        command->setCString(MessageKey::kCommandCategory, "Transport", Encoding::kASCII);
        command->setCString(MessageKey::kCommandName, name, Encoding::kASCII);
        command->setAttribute("padding", Variant(String::fromASCII(std::string(padding, 'x').c_str())).share());
        auto queue = adopt(new AttributeQueue);
        for (int32 i = 0; i < values; i++)
            queue->addValue(Variant(int64(0)), 0);
        // kShare gives the command a reference of its own; the local one is released when the
        // lambda returns.
        command->setAttribute("values", Variant(static_cast<IUnknown*>(queue->asObject())), IAttributeList::kShare);
        return command;
    };
    // id, url, category, name, padding, the queue: six entries besides the values.
    peer.sendMessage(*commandOf("Stop", limits.maxSize - 1000, 0), PacketCode::kMZ, server());
    // Over the size limit with the padding alone, while "Stop" before it stays 1000 bytes below.
    peer.sendMessage(*commandOf("Record", limits.maxSize, 0), PacketCode::kMZ, server());
    // Six entries plus maxEntries - 6 values reach the limit exactly, which is still accepted.
    // "Rewind" has one value more and is dropped.
    peer.sendMessage(*commandOf("Loop", 10, limits.maxEntries - 6), PacketCode::kBZ, server());
    peer.sendMessage(*commandOf("Rewind", 10, limits.maxEntries - 5), PacketCode::kBZ, server());
    net.deliverAll();
    EXPECT_EQ(ch1->commands, (std::vector<std::string>{"Transport/Start", "Transport/Stop", "Transport/Loop"}));
}

TEST_F(ServerTest, MethodsRunOnlyFromTheAllowList) {
    ProtocolPeer peer;
    subscribe(peer);
    // Sends one call and returns the newest message the peer has. That is the answer only because
    // each call here carries an id; without one nothing would come back.
    auto call = [&](const char* method, int64 callId) {
        MessageAttributes message(MessageName::kInvokeMethod);
        message.setCString(MessageKey::kUrl, "mixer/ch1", Encoding::kASCII);
        message.setCString(MessageKey::kMethod, method, Encoding::kASCII);
        message.setInt(MessageKey::kCallId, callId);
        peer.sendMessage(message, PacketCode::kMJ, server());
        net.deliverAll();
        return adopt(peer.received.back().message());
    };
    {
        auto refused = call("ping", 7);
        EXPECT_EQ(refused->getMessageID(), CString("MethodResponse"));
        // The refusal is told to the caller, and the method itself never runs.
        EXPECT_EQ(refused->getInt(MessageKey::kFailed), 1);
        EXPECT_EQ(ch1->pings, 0);
    }
    ch1->allowRemoteMethod("ping");
    {
        auto answered = call("ping", 8);
        EXPECT_EQ(answered->getInt(MessageKey::kCallId), 8);
        EXPECT_EQ(answered->getInt(MessageKey::kResult), 42);
        EXPECT_FALSE(answered->lookup(MessageKey::kFailed));
        EXPECT_EQ(ch1->pings, 1);
    }
    {
        // A method of the framework is no more callable than any other that is not listed.
        auto framework = call("interpretCommand", 9);
        // interpretCommand exists in the component, but a call goes by the allow list and not by
        // what the class can do.
        EXPECT_EQ(framework->getInt(MessageKey::kFailed), 1);
    }
}

// The arguments a method receives: at most eight, whatever "argc" claims; a method named by a
// number is called by its decimal text. An "argc" near 2^31 must not make the server look up
// billions of attributes.
TEST_F(ServerTest, AMethodTakesAtMostEightArgumentsWhateverArgcClaims) {
    ProtocolPeer peer;
    subscribe(peer);
    ch1->allowRemoteMethod("echo");
    ch1->allowRemoteMethod("5");
    struct Case {
        const char* name;
        bool numericMethod;
        bool hasArgc;
        int64 argc;
        int given;  // arg0 .. arg<given - 1>, holding 10, 11, ...
        const char* received;
    };
    // "argc" is read as a 64-bit number and bounded before it becomes a count. Cut to 32 bits,
    // 2^31 would turn negative and 2^40 into 0, yet both must give eight arguments. With four
    // claimed and two given, two empty ones follow; without "argc", or with a negative one, there
    // are none even if arg0 is there.
    const Case cases[] = {
        {"ten given, ten claimed", false, true, 10, 10, "10,11,12,13,14,15,16,17"},
        {"three", false, true, 3, 10, "10,11,12"},
        {"claimed beyond the given", false, true, 4, 2, "10,11,,"},
        {"none claimed", false, true, 0, 3, ""},
        {"argc missing", false, false, 0, 3, ""},
        {"negative", false, true, -5, 3, ""},
        {"2^31", false, true, int64(1) << 31, 9, "10,11,12,13,14,15,16,17"},
        {"2^40", false, true, int64(1) << 40, 1, "10,,,,,,,"},
        {"method as the integer 5", true, true, 2, 2, "10,11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ch1->calls.clear();
        MessageAttributes message(MessageName::kInvokeMethod);
        message.setCString(MessageKey::kUrl, "mixer/ch1", Encoding::kASCII);
        if (c.numericMethod)
            message.setInt(MessageKey::kMethod, 5);
        else
            message.setCString(MessageKey::kMethod, "echo", Encoding::kASCII);
        if (c.hasArgc)
            message.setInt(MessageKey::kArgc, c.argc);
        for (int i = 0; i < c.given; i++)
            message.setInt(("arg" + std::to_string(i)).c_str(), 10 + i);
        message.setInt(MessageKey::kCallId, 7);
        peer.sendMessage(message, PacketCode::kMJ, server());
        net.deliverAll();
        // Whatever "argc" says, the method runs exactly once.
        ASSERT_EQ(ch1->calls, (std::vector<std::string>{c.numericMethod ? "5" : "echo"}));
        auto answer = adopt(peer.received.back().message());
        EXPECT_EQ(answer->getCString(MessageKey::kResult, Encoding::kASCII), CString(c.received));
    }
}

// The answer echoes the request's id kept to 32 bits, goes back to the requester only, from the
// server, and carries either "result" or "failed"; a request without "callid" gets none.
TEST_F(ServerTest, MethodResponsesEchoTheCallIdAndTellSuccessFromFailure) {
    ProtocolPeer peer, other;
    subscribe(peer);
    subscribe(other);
    ch1->allowRemoteMethod("ping");
    ch1->allowRemoteMethod("missing");  // allowed, but the component has no such method
    struct Case {
        const char* method;
        bool hasCallId;
        int64 callId;
        int64 answeredId;
        bool failed;
    };
    // The id is kept as a signed 32-bit number: 2^32 + 9 comes back as 9 and 0xFFFFFFFF as -1. A
    // client has to compare ids in that form.
    const Case cases[] = {
        {"ping", true, 7, 7, false},
        {"unknown", true, 7, 7, true},
        {"missing", true, 8, 8, true},
        {"ping", true, (int64(1) << 32) + 9, 9, false},
        {"ping", true, 0xFFFFFFFFll, -1, false},
        {"ping", false, 0, 0, false},
        {"unknown", false, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.callId));
        const size_t before = peer.received.size();
        const int pings = ch1->pings;
        MessageAttributes message(MessageName::kInvokeMethod);
        message.setCString(MessageKey::kUrl, "mixer/ch1", Encoding::kASCII);
        message.setCString(MessageKey::kMethod, c.method, Encoding::kASCII);
        if (c.hasCallId)
            message.setInt(MessageKey::kCallId, c.callId);
        peer.sendMessage(message, PacketCode::kMJ, server());
        net.deliverAll();
        // A request without an id still runs its method; only the answer is left out.
        EXPECT_EQ(ch1->pings, pings + (c.failed ? 0 : 1));
        for (const std::string& name : other.messageNames())
            EXPECT_NE(name, "MethodResponse");
        if (!c.hasCallId) {
            EXPECT_EQ(peer.received.size(), before);
            continue;
        }
        // One answer for one request, failed or not, so a caller waiting for its id does not wait
        // in vain.
        ASSERT_EQ(peer.received.size(), before + 1);
        const ProtocolPeer::Received& packet = peer.received.back();
        EXPECT_EQ(packet.header().code, PacketCode::kMJ);
        EXPECT_EQ(packet.header().sender, server());
        EXPECT_EQ(packet.header().receiver, peer.id);
        auto answer = adopt(packet.message());
        EXPECT_EQ(answer->getMessageID(), CString("MethodResponse"));
        // The answer names no object; the caller matches it by the id alone.
        EXPECT_FALSE(answer->lookup(MessageKey::kUrl));
        EXPECT_EQ(answer->getInt(MessageKey::kCallId), c.answeredId);
        // Exactly one of the two keys is there, so a client can test either of them.
        EXPECT_EQ(answer->lookup(MessageKey::kFailed) != nullptr, c.failed);
        EXPECT_EQ(answer->lookup(MessageKey::kResult) != nullptr, !c.failed);
        if (c.failed) {
            EXPECT_EQ(answer->getInt(MessageKey::kFailed), 1);
        } else {
            EXPECT_EQ(answer->getInt(MessageKey::kResult), 42);
        }
    }
}

TEST_F(ServerTest, MenusAnswerOnlyTheRequester) {
    ProtocolPeer asker, other;
    subscribe(asker);
    subscribe(other);
    const size_t otherBefore = other.received.size();
    MessageAttributes request(MessageName::kUpdateMenu);
    request.setCString(MessageKey::kParamName, "mixer/ch1/label", Encoding::kASCII);
    asker.sendMessage(request, PacketCode::kMJ, server());
    // Invoking an entry gets no reply, which is why the "UpdateMenu" answer is still the last
    // message below.
    MessageAttributes invoke(MessageName::kInvokeMenu);
    invoke.setCString(MessageKey::kParamName, "mixer/ch1/label", Encoding::kASCII);
    invoke.setCString(MessageKey::kCommandCategory, "Edit", Encoding::kASCII);
    invoke.setCString(MessageKey::kCommandName, "Clear", Encoding::kASCII);
    asker.sendMessage(invoke, PacketCode::kMJ, server());
    net.deliverAll();
    EXPECT_EQ(asker.messageNames().back(), "UpdateMenu");
    EXPECT_EQ(other.received.size(), otherBefore);
    // Category and name reach the root's hook as they were sent.
    EXPECT_EQ(root->menuCommands, (std::vector<std::string>{"Edit/Clear"}));
}

TEST_F(ServerTest, MenusOfPrivateParametersAndCommandsForReadonlyOnesAreDropped) {
    ProtocolPeer peer;
    subscribe(peer);
    const size_t before = peer.received.size();
    // A read-only parameter still shows its menu; a private one stays unseen.
    for (const char* name : {MessageName::kInvokeMenu, MessageName::kUpdateMenu})
        for (const char* path : {"secret", "mixer/ch1/locked"}) {
            // Two messages for two parameters make four requests. Only the "UpdateMenu" for the
            // read-only parameter is answered, so one more message is expected.
            MessageAttributes message(name);
            message.setCString(MessageKey::kParamName, path, Encoding::kASCII);
            message.setCString(MessageKey::kCommandCategory, "Edit", Encoding::kASCII);
            message.setCString(MessageKey::kCommandName, "Clear", Encoding::kASCII);
            peer.sendMessage(message, PacketCode::kMJ, server());
            net.deliverAll();
        }
    EXPECT_TRUE(root->menuCommands.empty());
    ASSERT_EQ(peer.received.size(), before + 1);
    auto reply = adopt(peer.received.back().message());
    EXPECT_EQ(reply->getCString(MessageKey::kParamName, Encoding::kASCII), CString("mixer/ch1/locked"));
}

TEST_F(ServerTest, TheDescriptionLeavesOutPrivateAndHiddenPartsAndListsStates) {
    auto* hidden = new ServerComponent(String::fromASCII("hidden"));
    hidden->setHidden(true);
    // The parameter itself is public, so only the hidden component can be the reason for leaving
    // it out.
    Quorix::Test::makePublic(hidden->getParameters().addInteger(0, 1, "shown", 100));
    root->addChild(adopt(hidden));
    tree.gain->enable(false);
    tree.gain->setCurve(adopt(ParamCurve::createCurve("log")).get());

    MessageAttributes message(MessageName::kSynchronize);
    // Writes the description straight into a message, so no client is needed to look at it.
    root->makeSynchronize(message);
    Attributes* values = message.getAttributes("values");
    ASSERT_TRUE(values);
    EXPECT_TRUE(values->lookup("tempo"));
    EXPECT_FALSE(values->lookup("secret"));
    Attributes* children = message.getAttributes("children");
    ASSERT_TRUE(children);
    EXPECT_FALSE(children->lookup("hidden"));
    Attributes* channel = children->getAttributes("mixer")->getAttributes("children")->getAttributes("ch1");
    ASSERT_TRUE(channel);
    // Only states that differ from the normal one are listed: gain is disabled and has an entry,
    // while the enabled volume has none.
    EXPECT_EQ(channel->getAttributes("states")->getInt("gain"), 1);
    EXPECT_FALSE(channel->getAttributes("states")->lookup("volume"));
    Attributes* range = channel->getAttributes("ranges")->getAttributes("gain");
    ASSERT_TRUE(range);
    EXPECT_EQ(range->getCString("curve", Encoding::kASCII), CString("log"));
    EXPECT_TRUE(range->lookup("mid"));
    // A list parameter's entries have a section of their own, beside ranges and states.
    EXPECT_TRUE(channel->getAttributes("strings")->lookup("mode"));
}

// A child's description that is no object (a number, a text) is skipped, never read as one.
TEST_F(ServerTest, ASynchronizeWithAChildThatIsNoObjectIsSkipped) {
    ProtocolPeer peer;
    subscribe(peer);
    MessageAttributes message(MessageName::kSynchronize);
    auto* children = new Attributes;
    // An integer of the size of an address: code that took the value for an object pointer without
    // asking its type would follow it.
    children->setInt("mixer", 0x7FFF00001234);
    children->setCString("transport", "x", Encoding::kASCII);
    // kTakeOver passes on the reference that new created, so there is nothing to release here.
    message.setObject("children", children, IAttributeList::kTakeOver);
    peer.sendMessage(message, PacketCode::kMJ, server());
    net.deliverAll();
    // The client stays subscribed: the odd entries are skipped and do not end the connection.
    EXPECT_EQ(root->countClients(), 1);
    EXPECT_EQ(intValue(tree.volume), 0);
}

TEST_F(ServerTest, AClientsSynchronizeIsAppliedOnlyFromASubscriber) {
    ProtocolPeer peer, stranger;
    subscribe(peer);
    // Builds children, mixer, children, ch1, values from the inside out. Each level takes over the
    // one below, so the adopted message frees the whole chain.
    auto makeValues = [](double volume, double locked) {
        auto* message = new MessageAttributes(MessageName::kSynchronize);
        auto* channel = new Attributes;
        auto* values = new Attributes;
        values->setFloat("volume", volume);
        values->setFloat("locked", locked);
        values->setCString("label", "Lead", Encoding::kASCII);
        channel->setObject("values", values, IAttributeList::kTakeOver);
        auto* ch = new Attributes;
        ch->setObject("ch1", channel, IAttributeList::kTakeOver);
        auto* mixer = new Attributes;
        mixer->setObject("children", ch, IAttributeList::kTakeOver);
        auto* children = new Attributes;
        children->setObject("mixer", mixer, IAttributeList::kTakeOver);
        message->setObject("children", children, IAttributeList::kTakeOver);
        return adopt(message);
    };
    stranger.sendMessage(*makeValues(0.25, 0.25), PacketCode::kMJ, server());
    net.deliverAll();
    EXPECT_EQ(intValue(tree.volume), 0);

    // Moves the clock so that the arrival shows in lastSeen: a client's "Synchronize" counts as a
    // sign of life, which a command does not.
    net.now = 500;
    peer.sendMessage(*makeValues(0.25, 0.25), PacketCode::kMZ, server());
    net.deliverAll();
    // Position 0.25 of 0 to 100 is 25. The read-only parameter in the same message is skipped
    // without holding up the others.
    EXPECT_EQ(intValue(tree.volume), 25);
    EXPECT_EQ(intValue(tree.locked), 0);  // readonly
    String label;
    tree.label->toString(label);
    EXPECT_EQ(label, String::fromASCII("Lead"));
    EXPECT_EQ(root->findClient(peer.id)->lastSeen, 500);

    // Numbers that are not finite are refused.
    peer.sendMessage(*makeValues(std::nan(""), 0.0), PacketCode::kMJ, server());
    peer.sendMessage(*makeValues(INFINITY, 0.0), PacketCode::kBU, server());
    net.deliverAll();
    // The value set before stays; NaN and infinity do not count as 0 or as the end of the range.
    EXPECT_EQ(intValue(tree.volume), 25);
    // A huge number saturates at the end of the range.
    peer.sendMessage(*makeValues(1e300, 0.0), PacketCode::kMJ, server());
    net.deliverAll();
    EXPECT_EQ(intValue(tree.volume), 100);
}

TEST_F(ServerTest, ASubscribersMessageNotReadWholeIsDropped) {
    ProtocolPeer peer;
    subscribe(peer);
    MessageAttributes message(MessageName::kSynchronize);
    auto* values = new Attributes;
    // The volume is written before the label, so a reader that applied values as they came would
    // have set it before reaching the damage.
    values->setFloat("volume", 0.25);
    values->setCString("label", "a label that the cut ends in the middle", Encoding::kASCII);
    auto* channel = new Attributes;
    channel->setObject("values", values, IAttributeList::kTakeOver);
    auto* ch = new Attributes;
    ch->setObject("ch1", channel, IAttributeList::kTakeOver);
    auto* mixer = new Attributes;
    mixer->setObject("children", ch, IAttributeList::kTakeOver);
    auto* children = new Attributes;
    children->setObject("mixer", mixer, IAttributeList::kTakeOver);
    message.setObject("children", children, IAttributeList::kTakeOver);
    for (uint32 code : {PacketCode::kMJ, PacketCode::kBU}) {
        SCOPED_TRACE(code);
        EncodedMessage encoded;
        encodeMessagePacket(encoded, message, code);
        const std::string whole = Quorix::Test::bytesOf(encoded);
        // Two kinds of damage: the last 20 bytes cut off, and the last byte replaced so that the
        // end is wrong while the length is right. Either way the message is refused as a whole.
        for (const std::string& bytes : {whole.substr(0, whole.size() - 20), whole.substr(0, whole.size() - 1) + "\xFF"}) {
            MessagePacket packet = Quorix::Test::packetOver(code, bytes);
            peer.send(&packet.header, server());
            net.deliverAll();
            EXPECT_EQ(intValue(tree.volume), 0);
        }
        // The undamaged bytes are applied, so the damage was the only reason for the refusals
        // before.
        MessagePacket packet = Quorix::Test::packetOver(code, whole);
        peer.send(&packet.header, server());
        net.deliverAll();
        EXPECT_EQ(intValue(tree.volume), 25);
        // Back to 0 for the next code, whose first checks expect the volume untouched.
        tree.volume->setValue(Variant(int64(0)), false);
    }
}

TEST_F(ServerTest, FileRequestsAreAnsweredByWhetherTheSenderIsSubscribed) {
    ProtocolPeer peer;
    FilePacket request{};
    request.header = makePacketHeader(PacketCode::kRF);
    request.request = 77;
    // Sent once before and once after subscribing. Unlike messages from a stranger, a file request
    // is answered in both cases, and the status tells the difference.
    peer.send(&request.header, server());
    net.deliverAll();
    subscribe(peer);
    peer.send(&request.header, server());
    net.deliverAll();
    auto answers = peer.ofCode(PacketCode::kDF);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0]->as<FilePacket>().status, kFileAnswerUnknownClient);
    EXPECT_EQ(answers[1]->as<FilePacket>().status, kFileAnswerSubscribed);
    // The request number comes back unchanged, so the client can match the answer to its request.
    EXPECT_EQ(answers[1]->as<FilePacket>().request, 77u);
}

TEST_F(ServerTest, UnknownCodesGoToTheNetworkAndStillEndWithAfterPacket) {
    // Addressed to the server itself, so it is not dropped for its receiver; only the code is
    // unknown.
    PacketHeader unknown{packetCode('X', 'X'), 16, 5, server()};
    const int before = root->afterPackets;
    EXPECT_EQ(root->onPacket(nullptr, &unknown), Nembra::kResultFalse);
    // afterPacket runs once on this path too, so work done there does not depend on the server
    // knowing the code.
    EXPECT_EQ(root->afterPackets, before + 1);
}

}  // namespace
