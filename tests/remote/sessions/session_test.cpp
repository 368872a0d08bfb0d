// Both ends of the remote protocol in two programs on loopback: the session host (a
// ServerRootComponent over 64 channels of 40 parameters, announced to other programs) and this
// test program as the client, a ClientRootComponent over the same tree built in code.
//
// The client is owned here as the application's control panel owns it: it opens the host of
// its name whenever discovery announces one (a restarted host comes back under a new id),
// and a lost connection (error 1003) counts as a lost subscription. Everything else is the
// client root's own behaviour. The discovery port and namespace are this run's own; waits
// poll the network with deadlines.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "host_process.h"
#include "nembra_test_support.h"
#include "session_tree.h"
#include "test_text.h"
#include "quorix/client/clientroot.h"
#include "quorix/object/attributequeue.h"
#include "quorix/params/curvedvalue.h"
#include "quorix/params/listparam.h"
#include "quorix/protocol/paramcodec.h"
#include "quorix/server/componentserver.h"
#include "quorix/system/threads.h"

using namespace Quorix;
using namespace std::chrono_literals;
using Nembra::Test::TestSpace;
using Quorix::Test::HostProcess;
using Clock = std::chrono::steady_clock;

namespace {

TestSpace space;

class SpaceEnvironment : public ::testing::Environment {
public:
    void SetUp() override { space = Nembra::Test::useOwnTestSpace(); }
};
::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new SpaceEnvironment);

// The client root and its owner's reactions to the network's events; notes what happens.
class SessionClient : public ClientRootComponent,
                      public Nembra::IServerListener,
                      public Nembra::INetworkErrorListener {
public:
    std::string hostName;  // the host to open whenever one of that name is announced
    std::vector<std::string> events;
    struct Echo {
        std::string path;
        double value;
    };
    std::vector<Echo> echoes;  // the value packets of the server applied to float parameters
    AutoPtr<MessageAttributes> stats, description;
    uint16 serverPort = 0;
    Clock::time_point available;  // when the host was last announced

    int64 getLastKeepAlive() const { return lastKeepAlive; }
    // The index of the first event of that name at or after from, or -1.
    int find(const std::string& event, size_t from = 0) const {
        for (size_t i = from; i < events.size(); i++)
            if (events[i] == event)
                return int(i);
        return -1;
    }

    void applySynchronize(const MessageAttributes* message) override {
        events.push_back("synchronize");
        ClientRootComponent::applySynchronize(message);
    }
    void onSubscriptionReply(const MessageAttributes& message) override {
        events.push_back("reply");
        ClientRootComponent::onSubscriptionReply(message);
    }
    void onSubscriptionLost(const MessageAttributes& message) override {
        events.push_back("lost");
        ClientRootComponent::onSubscriptionLost(message);
    }
    void onParamTransfer(const String& path, IParameter* parameter, bool outgoing) override {
        if (!outgoing && parameter->getType() == ParamType::kFloat)
            echoes.push_back({Quorix::Test::toUTF8(path), parameter->getNormalized()});
    }
    void notify(ISubject* subject, const IMessage& message) override {
        const MessageAttributes* attributes = castToMessageAttributes(message);
        if (attributes && isMessageID(message, "SessionStats"))
            stats = adopt(new MessageAttributes(*attributes));
        else if (attributes && isMessageID(message, "SessionDescription"))
            description = adopt(new MessageAttributes(*attributes));
        else
            ClientRootComponent::notify(subject, message);
    }

    // IServerListener
    void serverAvailable(uint32 id, const Nembra::ServiceRecord& record) override {
        if (!record.name || hostName != record.name || id == getServerId())
            return;
        events.push_back("available");
        available = Clock::now();
        if (getServerId() != 0)
            unsubscribe(false);
        Nembra::ServerInfo info{};
        info.size = sizeof info;
        services.network->getServerInfo(info, id);
        serverPort = info.port;
        subscribe(id, 0);
    }
    void serverUnavailable(uint32 id) override {
        if (id == getServerId())
            events.push_back("unavailable");
    }
    void serverChanged(uint32) override {}
    // INetworkErrorListener
    void errorReported(const Nembra::NetworkErrorRecord& record) override {
        if (getServerId() == 0 || record.port != serverPort)
            return;
        events.push_back("error " + std::to_string(record.code));
        if (record.code == Nembra::kErrorConnectionLost)
            onSubscriptionLost(MessageAttributes());
    }
};

class SessionTest : public ::testing::Test {
protected:
    Nembra::INetworkManager* network = NembraGetNetworkManager();
    AutoPtr<SessionClient> client;
    std::unique_ptr<HostProcess> host;
    bool keepAlive = true;

    void SetUp() override {
        static int counter = 0;
        ASSERT_EQ(network->start(0, 0, 1), Nembra::kResultOk);
        client = adopt(new SessionClient);
        Quorix::Test::buildSessionTree<RemoteComponent>(*client);
        ASSERT_EQ(client->initialize(nullptr), kResultOk);
        client->hostName = "SessionHost/" + std::to_string(++counter);
        network->addServerListener(client.get());
        network->addErrorListener(client.get());
        ASSERT_EQ(network->startDiscovery(0), Nembra::kResultOk);
    }
    // Leaves nothing of the case behind: the host, the subscription, the manager's queue.
    void TearDown() override {
        host.reset();
        client->unsubscribe(true);
        network->removeServerListener(client.get());
        network->removeErrorListener(client.get());
        network->stopDiscovery();
        client->terminate();
        client.reset();
        network->stop();
        network->poll();
    }

    // The event loop: polls the network, ticks the client while keepAlive holds and flushes the
    // signal handler, until done() or the time is up; answers done().
    bool until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
        return Nembra::Test::pollUntil(
            {network},
            [&] {
                if (keepAlive)
                    client->onIdle(GetSystemTicks());
                GetSignalHandler()->flush();
                return done();
            },
            timeout);
    }
    void startHost(int seed) {
        host = std::make_unique<HostProcess>(
            TESSALY_SESSION_HOST, std::vector<std::string>{client->hostName, std::to_string(seed)});
        ASSERT_TRUE(host->waitReady(20s)) << "the host did not start";
    }
    // Starts the host and waits until the client is subscribed and synchronised.
    void connect(int seed) {
        ASSERT_NO_FATAL_FAILURE(startHost(seed));
        ASSERT_TRUE(until([&] { return client->find("reply") >= 0; }, 20s)) << "no subscription";
    }
    // Asks the host for a message of that name and waits for its answer (null when none came).
    MessageAttributes* ask(const char* name, AutoPtr<MessageAttributes>& answer) {
        answer = nullptr;
        client->sendMessage(MessageAttributes(name), PacketCode::kMJ);
        until([&] { return answer != nullptr; }, 20s);
        return answer.get();
    }
    int64 stat(const char* key) {
        Variant value;
        return client->stats && client->stats->getAttribute(value, key) ? value.asLargeInt() : -1;
    }
    // Whether every public parameter of the mirror holds what the host's description says:
    // values (numbers within a float's precision), enabled states and list entries.
    static ::testing::AssertionResult mirrors(UniversalComponent& mirror, const Attributes& description) {
        Attributes* channels = description.getAttributes("children");
        if (!channels || channels->countAttributes() != Quorix::Test::kSessionChannels)
            return ::testing::AssertionFailure() << "the description lacks the channels";
        int compared = 0;
        for (int32 c = 0; c < channels->countAttributes(); c++) {
            AttributeEntry* channel = channels->getAttributeAt(c);
            auto* channelDescription = nativeCast<Attributes>(channel->getValue().objectValue());
            Attributes* values = channelDescription ? channelDescription->getAttributes("values") : nullptr;
            if (!values)
                return ::testing::AssertionFailure() << channel->getName().text() << " has no values";
            Attributes* states = channelDescription->getAttributes("states");
            Attributes* strings = channelDescription->getAttributes("strings");
            for (int32 i = 0; i < values->countAttributes(); i++) {
                AttributeEntry* entry = values->getAttributeAt(i);
                const std::string path =
                    std::string(channel->getName().text()) + "/" + entry->getName().text();
                IParameter* parameter = mirror.findParameterByPath(String::fromASCII(path.c_str()));
                if (!parameter)
                    return ::testing::AssertionFailure() << path << " is missing";
                const Variant& value = entry->getValue();
                if (parameter->getType() == ParamType::kColor) {
                    if (int64(exportColor(parameter)) != value.asLargeInt())
                        return ::testing::AssertionFailure() << path << ": another colour";
                } else if (value.isString()) {
                    if (exportText(parameter) != Quorix::Test::toUTF8(value.asString()))
                        return ::testing::AssertionFailure()
                               << path << ": \"" << exportText(parameter) << "\"";
                } else {
                    const double mine =
                        ParamAccessor(parameter).normalizedToCurved(parameter->getNormalized());
                    if (std::abs(mine - value.asDouble()) > 1e-6)
                        return ::testing::AssertionFailure()
                               << path << ": " << mine << " for " << value.asDouble();
                }
                Variant state;
                const bool disabled =
                    states && states->getAttribute(state, entry->getName()) && state.asLargeInt() == 1;
                if (parameter->isEnabled() == disabled)
                    return ::testing::AssertionFailure()
                           << path << (disabled ? " is enabled" : " is disabled");
                Variant listed;
                if (strings && strings->getAttribute(listed, entry->getName())) {
                    auto* entries = nativeCast<AttributeQueue>(listed.objectValue());
                    auto* list = dynamic_cast<ListParam*>(parameter);
                    if (!entries || !list || list->countEntries() != entries->count())
                        return ::testing::AssertionFailure() << path << ": other list entries";
                }
                compared++;
            }
        }
        if (compared != Quorix::Test::kSessionChannels * Quorix::Test::kSessionParameters)
            return ::testing::AssertionFailure() << compared << " parameters compared";
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult mirrorsHost() {
        if (!ask("SessionDescription", client->description))
            return ::testing::AssertionFailure() << "the host sent no description";
        return mirrors(*client, *client->description);
    }
};

TEST_F(SessionTest, TheClientFindsSubscribesAndMirrorsTheHost) {
    ASSERT_NO_FATAL_FAILURE(connect(1));
    EXPECT_EQ(client->events, (std::vector<std::string>{"available", "synchronize", "reply"}));
    Nembra::ServerInfo info{};
    info.size = sizeof info;
    ASSERT_EQ(network->getServerInfo(info, client->getServerId()), Nembra::kResultOk);
    EXPECT_EQ(info.context, Nembra::kContextThisMachine);
    EXPECT_STREQ(info.hostAddress, "127.0.0.1");

    EXPECT_TRUE(mirrorsHost());
    // The comparison sees a difference: a fresh tree does not mirror the host.
    auto fresh = adopt(new RemoteComponent);
    Quorix::Test::buildSessionTree<RemoteComponent>(*fresh);
    EXPECT_FALSE(mirrors(*fresh, *client->description));
    ASSERT_TRUE(ask("SessionStats", client->stats));
    EXPECT_EQ(stat("clients"), 1);
    EXPECT_EQ(stat("subscribes"), 1);
}

TEST_F(SessionTest, EveryEditIsAppliedOnceAndEchoedOnce) {
    constexpr int kEdits = 10000;
    ASSERT_NO_FATAL_FAILURE(connect(1));
    std::vector<SessionClient::Echo> sent;
    for (int i = 0; i < kEdits; i++) {
        const Quorix::Test::SessionEdit edit = Quorix::Test::sessionEdit(i);
        const std::string path = Quorix::Test::sessionParamPath(edit.channel, edit.parameter);
        IParameter* parameter = client->findParameterByPath(String::fromASCII(path.c_str()));
        ASSERT_TRUE(parameter) << path;
        parameter->setNormalized(edit.value, true);
        sent.push_back({path, edit.value});
        if (i % 500 == 499)
            network->poll();  // echoes come in while the edits go on
    }
    ASSERT_TRUE(until([&] { return client->echoes.size() >= size_t(kEdits); }, 60s))
        << client->echoes.size() << " echoes";
    // The answer comes behind every echo the host sent before it: none more arrived.
    ASSERT_TRUE(ask("SessionStats", client->stats));
    EXPECT_EQ(stat("applied"), kEdits);
    EXPECT_EQ(stat("changes"), kEdits);
    ASSERT_EQ(client->echoes.size(), size_t(kEdits));
    for (int i = 0; i < kEdits; i++) {
        ASSERT_EQ(client->echoes[i].path, sent[i].path) << "echo " << i;
        ASSERT_NEAR(client->echoes[i].value, sent[i].value, 1e-6) << "echo " << i;
    }
    EXPECT_TRUE(mirrorsHost());
}

TEST_F(SessionTest, ARestartedHostIsFoundAndSubscribedAgain) {
    ASSERT_NO_FATAL_FAILURE(connect(1));
    const uint32 before = client->getServerId();
    const size_t from = client->events.size();
    host->kill(SIGKILL);
    // The connection's loss counts as a lost subscription; the host's announcements end.
    ASSERT_TRUE(until([&] { return client->find("error 1003", from) >= 0; }, 10s));
    EXPECT_GT(client->find("lost", from), client->find("error 1003", from));
    ASSERT_TRUE(until([&] { return client->find("unavailable", from) >= 0; }, 10s));

    // The host comes back with other values: the client subscribes by itself and mirrors them.
    const size_t restarted = client->events.size();
    ASSERT_NO_FATAL_FAILURE(startHost(2));
    ASSERT_TRUE(until([&] { return client->find("reply", restarted) >= 0; }, 20s));
    EXPECT_NE(client->getServerId(), before);
    const int available = client->find("available", restarted);
    EXPECT_GE(available, 0);
    EXPECT_LT(available, client->find("synchronize", restarted));
    EXPECT_LT(client->find("synchronize", restarted), client->find("reply", restarted));
    EXPECT_TRUE(mirrorsHost());
}

TEST_F(SessionTest, ASilentClientIsRemovedAfterTheTimeOutAndToldSo) {
    ASSERT_NO_FATAL_FAILURE(connect(1));
    ASSERT_TRUE(ask("SessionStats", client->stats));
    const int64 subscribes = stat("subscribes");
    // Keep-alives flow for a while; the client stays.
    const size_t from = client->events.size();
    until([] { return false; }, 2000ms);
    ASSERT_EQ(client->find("lost", from), -1);

    // The client stops acknowledging but goes on listening.
    keepAlive = false;
    const int64 silent = client->getLastKeepAlive();
    ASSERT_TRUE(until([&] { return client->find("lost", from) >= 0; }, 20s)) << "never told";
    const int64 told = GetSystemTicks();
    EXPECT_GE(told - silent, ComponentServer::kDefaultClientTimeout - 5) << "removed before its time-out";
    EXPECT_LE(told - silent, ComponentServer::kDefaultClientTimeout + ComponentServer::kSweepInterval + 2500)
        << "removed late";

    // Told, the client subscribes again by itself and is synchronised anew.
    keepAlive = true;
    const int lost = client->find("lost", from);
    ASSERT_TRUE(until([&] { return client->find("reply", size_t(lost)) >= 0; }, 20s));
    EXPECT_LT(client->find("synchronize", size_t(lost)), client->find("reply", size_t(lost)));
    ASSERT_TRUE(ask("SessionStats", client->stats));
    EXPECT_EQ(stat("timedOut"), 1);
    EXPECT_EQ(stat("subscribes"), subscribes + 1);
    EXPECT_EQ(stat("clients"), 1);
    EXPECT_TRUE(mirrorsHost());
}

}  // namespace
