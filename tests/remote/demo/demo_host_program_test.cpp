// tessaly-demo-host as a real process on the loopback network: it says that the demo host is
// published and ends with 0 on SIGTERM, SIGINT, a typed "quit" or the end of its input.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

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

TEST(DemoHostProgramArgumentsTest, AnUnknownArgumentIsRefused) {
    ProgramProcess host(TESSALY_DEMO_HOST, {"--bogus"}, {}, false);
    ASSERT_TRUE(host.started());
    EXPECT_EQ(host.wait(), 1);
    host.waitFor("usage", std::chrono::seconds(5));
    EXPECT_NE(host.log.find("usage"), std::string::npos) << host.log;
}

}  // namespace
