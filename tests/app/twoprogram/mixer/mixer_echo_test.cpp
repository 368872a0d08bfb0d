// Two DAW clients in this program and the mixer test host (64 tracks) as a second program, on
// this machine's device network with a discovery port and namespace of this run's own. One
// client drags the volume and the pan of all 64 tracks up at 60 frames a second for 10 s (each
// parameter one edit from the first frame to the last, as a fader held by the user); the host
// sends every value to both clients. The sender never shows a value older than the one it
// set (the host's echoes are held back), the other client follows the host's order, and both
// end with the same values.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "host_process.h"
#include "nembra_test_support.h"
#include "quorix/object/startup.h"
#include "quorix/params/curvedvalue.h"
#include "quorix/system/messaging.h"
#include "tessaly/daw/dawclient.h"

using namespace Quorix;
using namespace Nembra::Test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace mixer_echo_test {

constexpr int32 kTracks = 64;
constexpr int32 kFrames = 600;  // 10 s at 60 frames a second
constexpr auto kFramePeriod = std::chrono::microseconds(1000000 / 60);
constexpr int64 kIdlePeriod = 50;  // ms between the clients' idle ticks, as the program's timer
// Starting a sanitized program that builds the whole model takes seconds on a loaded machine.
constexpr auto kStartLimit = 180s;
constexpr auto kStepLimit = 60s;
const char* const kHostName = "MixerTest/1.0";
// Values apart by less are the same: a value goes to the host as a curved float and back.
constexpr double kSameValue = 1e-6;

TestSpace space;

// Sets this run's discovery port and namespace before the network manager is first made.
class SpaceEnvironment : public ::testing::Environment {
public:
    void SetUp() override { space = useOwnTestSpace(); }
};
::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new SpaceEnvironment);

// A DAW client that watches the value packets the host sends it for the parameters it is told
// of: how many came, how many would have moved a parameter and did not (held back), how many
// moved it (applied) and how many of those moved it below the value before (backward). Its
// own sets count as steps too: set() records them.
class WatchingClient : public Tessaly::DAWClientComponent {
public:
    struct Watched {
        IParameter* parameter = nullptr;
        double last = -1;        // the value shown after the last step (-1: none yet)
        float lastPacket = -1;  // the last value the host sent for it
    };
    std::map<std::string, Watched> watched;  // by the packet path
    int64 valuePackets = 0, heldBack = 0, applied = 0, backward = 0;

    void watch(IParameter* parameter) {
        watched[ClientRootComponent::getPacketPath(parameter).text()] = {parameter, -1, -1};
    }
    Watched& of(IParameter* parameter) { return watched[ClientRootComponent::getPacketPath(parameter).text()]; }
    // A step of the user's drag.
    void set(IParameter* parameter, double value) {
        parameter->setNormalized(float(value), true);
        step(of(parameter));
    }

    void onParamPacket(const ParamPacket& packet) override {
        const auto found = packet.header.code == PacketCode::kVP
                               ? watched.find(std::string(packet.path, strnlen(packet.path, kPacketPathSize)))
                               : watched.end();
        if (found == watched.end()) {
            DAWClientComponent::onParamPacket(packet);
            return;
        }
        Watched& entry = found->second;
        const float value = reinterpret_cast<const ValuePacket&>(packet).value;
        const double shown = entry.parameter->getNormalized();
        const double shownCurved = ParamAccessor(entry.parameter).normalizedToCurved(shown);
        valuePackets++;
        entry.lastPacket = value;
        DAWClientComponent::onParamPacket(packet);
        if (std::fabs(entry.parameter->getNormalized() - shown) > kSameValue) {
            applied++;
            step(entry);
        } else if (std::fabs(double(value) - shownCurved) > kSameValue) {
            heldBack++;
        }
    }

private:
    void step(Watched& entry) {
        const double now = entry.parameter->getNormalized();
        if (now < entry.last - kSameValue)
            backward++;
        entry.last = now;
    }
};

class MixerEchoTest : public ::testing::Test {
protected:
    Nembra::INetworkManager* network = NembraGetNetworkManager();
    ServerLog servers;
    AutoPtr<WatchingClient> sender, follower;
    int64 nextIdle = 0;

    void SetUp() override {
        ASSERT_TRUE(runInitializers());
        ASSERT_EQ(network->start(0, 0, 1), Nembra::kResultOk);
        servers.manager = network;
        network->addServerListener(&servers);
        ASSERT_EQ(network->startDiscovery(0), Nembra::kResultOk);
    }
    void TearDown() override {
        for (AutoPtr<WatchingClient>* client : {&sender, &follower})
            if (*client) {
                (*client)->unsubscribe(true);
                (*client)->terminate();
            }
        GetSignalHandler()->flush();
        sender = nullptr;
        follower = nullptr;
        network->removeServerListener(&servers);
        network->stopDiscovery();
        network->stop();
        network->poll();
        GetSignalHandler()->flush();
        terminate();
    }

    // The network's packets, the deferred messages and the clients' idle ticks.
    void pump() {
        network->poll();
        GetSignalHandler()->flush();
        const int64 now = GetSignalHandler()->getTime();
        if (now >= nextIdle) {
            nextIdle = now + kIdlePeriod;
            for (WatchingClient* client : {sender.get(), follower.get()})
                if (client)
                    client->onIdle();
        }
    }
    // Pumps until done answers true or the time is up; answers done().
    bool until(const std::function<bool()>& done, Clock::time_point deadline) {
        for (;;) {
            pump();
            if (done())
                return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return false;
            pollfd fd{network->getPollDescriptor(), POLLIN, 0};
            ::poll(&fd, 1, int(std::min<int64_t>(left.count(), 5)));
        }
    }

    static IParameter* trackParameter(WatchingClient& client, int32 track, const char* name) {
        const std::string path = "mixer/channel/ch" + std::to_string(track + 1) + "/" + name;
        return client.findParameterByPath(String::fromASCII(path.c_str()));
    }
    static std::string textOf(IParameter* parameter) {
        String text;
        parameter->toString(text);
        return MutableCString(text, Encoding::kUTF8).text();
    }

    AutoPtr<WatchingClient> connectClient(uint32 server) {
        auto client = adopt(new WatchingClient);
        GetSignalHandler()->flush();
        EXPECT_EQ(client->initialize(nullptr), kResultOk);
        client->subscribe(server, 0);
        // Subscribed and synchronised: the last track's label has come.
        IParameter* label = trackParameter(*client, kTracks - 1, "label");
        EXPECT_NE(label, nullptr);
        EXPECT_TRUE(until([&] { return label && textOf(label) == "Track 64"; }, Clock::now() + kStepLimit));
        return client;
    }
};

// The value of a track's volume (pan: its pan) at a frame from 0 to kFrames: each track starts
// a little higher than the one before and every frame moves it up.
double dragValue(int32 track, int32 frame, bool pan) {
    const double start = (pan ? 0.1 : 0.05) + 0.001 * track;
    return start + (0.8 * frame) / kFrames;
}

TEST_F(MixerEchoTest, AVolumeDraggedOnOneClientIsSeenOnTheOtherAndNeverBouncedOnTheSender) {
    Quorix::Test::HostProcess host(TESSALY_MIXER_TEST_HOST, {kHostName});
    ASSERT_TRUE(host.waitReady(std::chrono::duration_cast<std::chrono::milliseconds>(kStartLimit)));
    ASSERT_TRUE(until([&] { return servers.find(kHostName) != 0; }, Clock::now() + kStepLimit));
    const uint32 server = servers.find(kHostName);
    sender = connectClient(server);
    follower = connectClient(server);
    ASSERT_FALSE(HasFailure());

    std::vector<IParameter*> dragged;  // the sender's, volume then pan of each track
    for (int32 track = 0; track < kTracks; track++)
        for (const char* name : {"volume", "pan"}) {
            IParameter* parameter = trackParameter(*sender, track, name);
            IParameter* mirrored = trackParameter(*follower, track, name);
            ASSERT_NE(parameter, nullptr) << track << name;
            ASSERT_NE(mirrored, nullptr) << track << name;
            sender->watch(parameter);
            follower->watch(mirrored);
            dragged.push_back(parameter);
        }

    // The drag: every parameter one edit, one step a frame; the frames follow the clock.
    int64 sent = 0;
    const auto start = Clock::now();
    for (IParameter* parameter : dragged)
        parameter->beginEdit();
    for (int32 frame = 1; frame <= kFrames; frame++) {
        until([] { return false; }, start + frame * kFramePeriod);
        for (size_t i = 0; i < dragged.size(); i++) {
            sender->set(dragged[i], dragValue(int32(i / 2), frame, i % 2 == 1));
            sent++;
        }
    }
    for (IParameter* parameter : dragged)
        parameter->endEdit();
    const auto dragged_ = Clock::now();

    // The end: the follower shows the sender's values, and the host's last value of each has
    // reached the sender too.
    auto settled = [&] {
        for (IParameter* parameter : dragged) {
            const WatchingClient::Watched& mine = sender->of(parameter);
            const WatchingClient::Watched& theirs =
                follower->watched[ClientRootComponent::getPacketPath(parameter).text()];
            if (std::fabs(theirs.parameter->getNormalized() - parameter->getNormalized()) > kSameValue ||
                mine.lastPacket != theirs.lastPacket)
                return false;
        }
        return true;
    };
    const bool same = until(settled, Clock::now() + kStepLimit);
    const auto ended = Clock::now();

    for (size_t i = 0; i < dragged.size(); i++) {
        IParameter* parameter = dragged[i];
        IParameter* mirrored = follower->watched[ClientRootComponent::getPacketPath(parameter).text()].parameter;
        const double expected = dragValue(int32(i / 2), kFrames, i % 2 == 1);
        EXPECT_NEAR(parameter->getNormalized(), expected, 1e-6) << "the sender keeps its last value, " << i;
        EXPECT_EQ(textOf(mirrored), textOf(parameter)) << i;
        EXPECT_NEAR(mirrored->getNormalized(), parameter->getNormalized(), 1e-6) << i;
    }
    EXPECT_TRUE(same) << "the follower did not come to the sender's values";
    EXPECT_EQ(sent, int64(kFrames) * kTracks * 2);
    EXPECT_EQ(sender->backward, 0) << "values that went back on the sender";
    EXPECT_EQ(sender->applied, 0) << "host values that moved the sender's parameters";
    EXPECT_GT(sender->valuePackets, 0) << "the host echoes to the sender";
    EXPECT_GT(follower->applied, 0);
    EXPECT_EQ(follower->backward, 0) << "the follower shows the host's values in order";

    const auto ms = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    std::cout << "values sent " << sent << ", echoes to the sender " << sender->valuePackets << " (held back "
              << sender->heldBack << ", applied " << sender->applied << "), backward steps " << sender->backward
              << "; follower received " << follower->valuePackets << ", applied " << follower->applied
              << "; drag " << ms(dragged_ - start) << " ms, settled " << ms(ended - dragged_) << " ms later\n";
    RecordProperty("values_sent", std::to_string(sent));
    RecordProperty("echoes_held_back", std::to_string(sender->heldBack));
    RecordProperty("backward_steps", std::to_string(sender->backward));
    RecordProperty("drag_ms", std::to_string(ms(dragged_ - start)));
}

}  // namespace mixer_echo_test
