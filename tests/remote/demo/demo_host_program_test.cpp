// tessaly-demo-host as a real process on the loopback network: it says that the demo host is
// published and ends with 0 on SIGTERM, SIGINT, a typed "quit" or the end of its input, also on
// a SIGTERM that arrives while it starts; its typed commands.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sched.h>
#include <string>
#include <vector>

#include "early_signal.h"
#include "nembra_test_support.h"
#include "program_process.h"

namespace {

using Quorix::Test::ProgramProcess;

struct StopCase {
    const char* name;
    std::vector<std::string> arguments;
    int signal;          // sent when not 0
    const char* typed;   // typed when set
    bool endInput;
};

void PrintTo(const StopCase& c, std::ostream* out) {
    *out << c.name;
}

class DemoHostProgramTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(DemoHostProgramTest, PublishesThenEndsCleanly) {
    const StopCase& c = GetParam();
    const Nembra::Test::TestSpace space = Nembra::Test::makeTestSpace();
    ProgramProcess host(TESSALY_DEMO_HOST, c.arguments,
                        {{"NEMBRA_DISCOVERY_PORT", std::to_string(space.port)}, {"NEMBRA_NAMESPACE", space.name}},
                        true);
    ASSERT_TRUE(host.started());
    // The host builds the whole model first: slow on a loaded machine under the sanitizers.
    ASSERT_TRUE(host.waitFor("Demo host published\n", std::chrono::seconds(180))) << host.log;
    if (c.signal)
        host.signal(c.signal);
    if (c.typed) {
        ASSERT_TRUE(host.type(c.typed));
    }
    if (c.endInput)
        host.endInput();
    EXPECT_EQ(host.wait(), 0) << host.log;
}

INSTANTIATE_TEST_SUITE_P(
    Stops, DemoHostProgramTest,
    ::testing::Values(StopCase{"Sigterm", {}, SIGTERM, nullptr, false},
                      StopCase{"Sigint", {}, SIGINT, nullptr, false},
                      StopCase{"TypedQuit", {"--stdin"}, 0, "help\nquit\n", false},
                      StopCase{"EndOfInput", {"--stdin"}, 0, nullptr, true}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// Typed lines are read as the console reads them: a line past the limit is dropped whole,
// with one error, and is no command.
TEST(DemoHostProgramInputTest, AnOverlongLineIsDroppedWithOneError) {
    const Nembra::Test::TestSpace space = Nembra::Test::makeTestSpace();
    ProgramProcess host(TESSALY_DEMO_HOST, {"--stdin"},
                        {{"NEMBRA_DISCOVERY_PORT", std::to_string(space.port)}, {"NEMBRA_NAMESPACE", space.name}},
                        true);
    ASSERT_TRUE(host.started());
    ASSERT_TRUE(host.waitFor("Demo host published\n", std::chrono::seconds(180))) << host.log;
    ASSERT_TRUE(host.type(std::string(6000, 'x') + "quit\n"));
    ASSERT_TRUE(host.waitFor("error: input line longer than 4096 bytes: ignored\n", std::chrono::seconds(60))) << host.log;
    ASSERT_TRUE(host.type("quit\n"));
    EXPECT_EQ(host.wait(), 0) << host.log;
    const std::string error = "error: input line longer";
    EXPECT_EQ(host.log.find(error), host.log.rfind(error)) << host.log;
}

// Each typed command line and what the host answers on its standard error, in one run.
TEST(DemoHostProgramInputTest, TypedCommandsAreAnsweredOrRefusedWithTheirReason) {
    struct Typed {
        const char* line;
        const char* answer;
    };
    const char* const kList = "Commands: quit, progress <seconds>, dialog\n";
    const char* const kSeconds = "error: progress takes whole seconds from 1 to 3600\n";
    const Typed typed[] = {
        {"help", kList},
        {"progressive", kList},
        {"progress", kSeconds},
        {"progress 0", kSeconds},
        {"progress 3601", kSeconds},
        {"progress -2", kSeconds},
        {"progress 2x", kSeconds},
        {"progress 99999999999999999999999", kSeconds},
        {"dialog", nullptr},
        {"dialog", "error: a dialog is open\n"},
        {"progress 3600", nullptr},
    };
    const Nembra::Test::TestSpace space = Nembra::Test::makeTestSpace();
    ProgramProcess host(TESSALY_DEMO_HOST, {"--stdin"},
                        {{"NEMBRA_DISCOVERY_PORT", std::to_string(space.port)}, {"NEMBRA_NAMESPACE", space.name}},
                        true);
    ASSERT_TRUE(host.started());
    ASSERT_TRUE(host.waitFor("Demo host published\n", std::chrono::seconds(180))) << host.log;
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.line);
        const size_t mark = host.log.size();
        // A line without an answer is followed by one with a known answer, which comes after it.
        ASSERT_TRUE(host.type(std::string(t.line) + "\nhelp\n"));
        const std::string expected = std::string(t.answer ? t.answer : "") + kList;
        ASSERT_TRUE(host.waitFor(expected, std::chrono::seconds(60), mark)) << host.log.substr(mark);
        EXPECT_EQ(host.log.substr(mark), expected);
    }
    ASSERT_TRUE(host.type("quit\n"));
    EXPECT_EQ(host.wait(), 0) << host.log;
}

TEST(DemoHostProgramArgumentsTest, AnUnknownArgumentIsRefused) {
    ProgramProcess host(TESSALY_DEMO_HOST, {"--bogus"}, {}, false);
    ASSERT_TRUE(host.started());
    EXPECT_EQ(host.wait(), 1);
    host.waitFor("usage", std::chrono::seconds(5));
    EXPECT_NE(host.log.find("usage"), std::string::npos) << host.log;
}

ProgramProcess::Variables networkOfItsOwn(const Nembra::Test::TestSpace& space) {
    return {{"NEMBRA_DISCOVERY_PORT", std::to_string(space.port)}, {"NEMBRA_NAMESPACE", space.name}};
}

// SIGTERM while its libraries are still being initialised waits for the event loop.
TEST(DemoHostProgramEarlySignalTest, SigtermWhileItsLibrariesStartEndsItCleanly) {
    const Nembra::Test::TestSpace space = Nembra::Test::makeTestSpace();
    ProgramProcess::Variables variables = networkOfItsOwn(space);
    for (const auto& variable : Quorix::Test::earlySigtermVariables())
        variables.push_back(variable);
    ProgramProcess host(TESSALY_DEMO_HOST, {}, variables, true);
    ASSERT_TRUE(host.started());
    EXPECT_EQ(host.wait(), 0) << host.log;
}

// SIGTERM the moment the starting host has blocked it, a dozen times, four hosts at once: each
// ends with 0.
TEST(DemoHostProgramEarlySignalTest, SigtermRightAfterTheStartEndsItCleanlyEveryTime) {
    constexpr int kBatches = 3, kBatchSize = 4;
    for (int batch = 0; batch < kBatches; batch++) {
        std::vector<std::unique_ptr<ProgramProcess>> hosts;
        for (int i = 0; i < kBatchSize; i++) {
            const Nembra::Test::TestSpace space = Nembra::Test::makeTestSpace();
            hosts.push_back(std::make_unique<ProgramProcess>(TESSALY_DEMO_HOST, std::vector<std::string>{},
                                                             networkOfItsOwn(space), true));
            ASSERT_TRUE(hosts.back()->started());
        }
        std::vector<bool> signalled(kBatchSize, false);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int left = kBatchSize; left > 0 && std::chrono::steady_clock::now() < end;) {
            for (int i = 0; i < kBatchSize; i++)
                if (!signalled[size_t(i)] && Quorix::Test::blocksSigterm(hosts[size_t(i)]->getPid())) {
                    hosts[size_t(i)]->signal(SIGTERM);
                    signalled[size_t(i)] = true;
                    left--;
                }
            sched_yield();
        }
        for (int i = 0; i < kBatchSize; i++) {
            SCOPED_TRACE("batch " + std::to_string(batch) + ", host " + std::to_string(i));
            EXPECT_TRUE(signalled[size_t(i)]) << "it never blocked SIGTERM";
            EXPECT_EQ(hosts[size_t(i)]->wait(), 0) << hosts[size_t(i)]->log;
        }
    }
}

}  // namespace
