// tessaly-remote against a host of this test that floods it: once the program subscribes, the
// host sends it song data ('OB', whole marker lists of 70,000 records) as fast as the program
// takes them. Typed lines are still answered, and "quit" ends the program soon, with 0.
#include "nembra_test_support.h"
#include "program_process.h"
#include "song_data_payload.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace flooding_host_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace Nembra;
using Quorix::Test::ProgramProcess;

constexpr auto kStartLimit = 180s;
constexpr auto kStepLimit = 60s;
// What "quit" may take while the host floods: the program itself ends well within 1 s; the
// margin is for a loaded machine and the sanitizers.
constexpr auto kQuitLimit = 10s;
constexpr uint32 kOB = packetCode('O', 'B');
constexpr uint32 kMJ = packetCode('M', 'J');

using Tessaly::Test::bigEndianCode;

// The process's device network, announced in the test's space: the environment decides it when
// it is first made, so every run of the test uses the space of the first.
const Nembra::Test::TestSpace& floodSpace() {
    static const Nembra::Test::TestSpace space = [] {
        Nembra::Test::TestSpace made = Nembra::Test::makeTestSpace();
        ::setenv("NEMBRA_DISCOVERY_PORT", std::to_string(made.port).c_str(), 1);
        ::setenv("NEMBRA_NAMESPACE", made.name.c_str(), 1);
        return made;
    }();
    return space;
}

class FloodingHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        floodSpace();
        network = NembraGetNetworkManager();
        ASSERT_NE(network, nullptr);
        ASSERT_EQ(network->start(0, 0, 0), kResultOk);
        const ServiceRecord record = Nembra::Test::makeServiceRecord("Tessaly/9.9.9.9 (Flood)", "DAW");
        ASSERT_EQ(network->publish(&serverId, &received, &record, kPublishAnnounce), kResultOk);
        fs::create_directories(folder.path + "/run");
        fs::create_directories(folder.path + "/apps");
    }
    void TearDown() override {
        stopFlood();
        network->unpublish(&received);
        network->stop();
    }

    std::unique_ptr<ProgramProcess> startProgram() {
        const Nembra::Test::TestSpace& space = floodSpace();
        ProgramProcess::Variables variables = {{"NEMBRA_DISCOVERY_PORT", std::to_string(space.port)},
                                               {"NEMBRA_NAMESPACE", space.name},
                                               {"HOME", folder.path + "/home"},
                                               {"XDG_CONFIG_HOME", folder.path + "/config"},
                                               {"XDG_DATA_HOME", folder.path + "/data"},
                                               {"XDG_RUNTIME_DIR", folder.path + "/run"},
                                               {"TESSALY_APPS_DIR", folder.path + "/apps"}};
        auto program = std::make_unique<ProgramProcess>(TESSALY_PROGRAM, std::vector<std::string>{}, variables, true, true);
        EXPECT_TRUE(program->started());
        return program;
    }

    // The host's loop on a thread of its own: it announces, takes the program's packets and,
    // once the program has spoken, sends it marker lists until its send queue is full, again
    // and again.
    void startFlood() {
        flooder = std::thread([this] {
            const std::vector<uint8> payload = Tessaly::Test::markerListPayload(70000);
            std::vector<uint8> record = Nembra::Test::makeRecord(kOB, serverId, 0);
            const uint64 address = uint64(uintptr_t(payload.data()));
            const uint32 length = uint32(payload.size());
            const uint32 event = bigEndianCode("EvDL");
            std::memcpy(record.data() + kPayloadAddressOffset, &address, 8);
            std::memcpy(record.data() + kPayloadLengthOffset, &length, 4);
            std::memcpy(record.data() + 32, &event, 4);
            while (!stopping.load()) {
                pollfd ready{network->getPollDescriptor(), POLLIN, 0};
                ::poll(&ready, 1, 5);  // the host's loop: its network, or the next round of sending
                network->poll();
                if (received.packets.empty())
                    continue;
                const uint32 client = received.packets.front().header.sender;
                std::memcpy(record.data() + 12, &client, 4);
                while (network->sendPacket(Nembra::Test::asHeader(record), 0) == kResultOk)
                    sent.fetch_add(1);
                if (received.packets.size() > 1024)
                    received.packets.resize(1);
            }
        });
    }
    // The host's loop again, but it answers the program with a description of 18,341 strips in
    // one 16 MiB message, and again each time the program speaks after it.
    void startTreeFlood() {
        flooder = std::thread([this] {
            const std::vector<uint8> payload = Tessaly::Test::treeDescriptionPayload(18341);
            std::vector<uint8> record = Nembra::Test::makeRecord(kMJ, serverId, 0);
            const uint64 address = uint64(uintptr_t(payload.data()));
            const uint32 length = uint32(payload.size());
            std::memcpy(record.data() + kPayloadAddressOffset, &address, 8);
            std::memcpy(record.data() + kPayloadLengthOffset, &length, 4);
            size_t answered = 0;
            while (!stopping.load()) {
                pollfd ready{network->getPollDescriptor(), POLLIN, 0};
                ::poll(&ready, 1, 5);
                network->poll();
                if (received.packets.size() == answered)
                    continue;
                answered = received.packets.size();
                const uint32 client = received.packets.front().header.sender;
                std::memcpy(record.data() + 12, &client, 4);
                if (network->sendPacket(Nembra::Test::asHeader(record), 0) == kResultOk)
                    sent.fetch_add(1);
            }
        });
    }
    void stopFlood() {
        stopping.store(true);
        if (flooder.joinable())
            flooder.join();
    }

    INetworkManager* network = nullptr;
    Nembra::Test::PacketLog received;
    uint32 serverId = 0;
    std::thread flooder;
    std::atomic<bool> stopping{false};
    std::atomic<uint64> sent{0};
    Quorix::Test::TemporaryFolder folder{"tessaly-flooding-host"};
};

TEST_F(FloodingHostTest, TypedLinesAreAnsweredAndQuitEndsTheProgramSoon) {
    startFlood();
    auto program = startProgram();
    ASSERT_TRUE(program->waitFor("host 1: Tessaly", kStartLimit)) << program->log;
    size_t mark = program->log.size();
    ASSERT_TRUE(program->type("open 1\n"));
    // The flood is under way: the program has subscribed and taken lists.
    const auto floodBy = std::chrono::steady_clock::now() + kStepLimit;
    while (sent.load() < 8 && std::chrono::steady_clock::now() < floodBy)
        program->waitFor("\n", 100ms, program->log.size());
    ASSERT_GE(sent.load(), 8u) << program->log.substr(mark);

    mark = program->log.size();
    ASSERT_TRUE(program->type("help\n"));
    EXPECT_TRUE(program->waitFor("quit", kStepLimit, mark)) << "a typed line is answered while the host floods";

    const auto quitAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(program->type("quit\n"));
    const int status = program->waitUpTo(std::chrono::duration_cast<std::chrono::milliseconds>(kQuitLimit));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - quitAt);
    if (status < 0) {
        program->signal(SIGKILL);
        program->wait();
    }
    EXPECT_EQ(status, 0) << "quit took longer than " << kQuitLimit.count() << " s\n" << program->log;
    RecordProperty("quit_ms", std::to_string(took.count()));
    std::printf("quit ended the program after %lld ms, %llu lists sent\n", static_cast<long long>(took.count()),
                static_cast<unsigned long long>(sent.load()));
}

// A host that describes more than the client reads in one long message: the program does not
// read the text, answers typed lines while it arrives, and leaves the host, saying why.
TEST_F(FloodingHostTest, AHostsOverlongDescriptionIsRefusedWithTheReasonWhileTypedLinesAreAnswered) {
    startTreeFlood();
    auto program = startProgram();
    ASSERT_TRUE(program->waitFor("host 1: Tessaly", kStartLimit)) << program->log;
    size_t mark = program->log.size();
    ASSERT_TRUE(program->type("open 1\n"));
    // Typed lines while the description is sent and arrives, until the program leaves the host.
    const std::string reason = "the host described more than this program reads";
    const auto leftBy = std::chrono::steady_clock::now() + kStepLimit;
    long long slowestMs = 0;
    while (program->log.find(reason, mark) == std::string::npos && std::chrono::steady_clock::now() < leftBy) {
        const size_t before = program->log.size();
        const auto typedAt = std::chrono::steady_clock::now();
        ASSERT_TRUE(program->type("help\n"));
        ASSERT_TRUE(program->waitFor("quit", kStepLimit, before)) << "a typed line is answered while the host sends";
        slowestMs = std::max<long long>(
            slowestMs,
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - typedAt).count());
    }
    EXPECT_GE(sent.load(), 1u);
    EXPECT_NE(program->log.find(reason, mark), std::string::npos) << program->log.substr(mark);
    RecordProperty("slowest_answer_ms", std::to_string(slowestMs));
    std::printf("the slowest typed line was answered after %lld ms\n", slowestMs);

    ASSERT_TRUE(program->type("quit\n"));
    const int status = program->waitUpTo(std::chrono::duration_cast<std::chrono::milliseconds>(kQuitLimit));
    if (status < 0) {
        program->signal(SIGKILL);
        program->wait();
    }
    EXPECT_EQ(status, 0) << program->log.substr(mark);
}

}  // namespace flooding_host_test
