// tessaly-remote and tessaly-demo-host as two real programs on this machine's device network (a
// discovery port and namespace of the test's own): the program lists the host, opens it, sends a
// volume that the host keeps, sees the meters and the position move while the host plays, shows
// the host's loss and its reason when it is killed while open and lists and opens it again once
// it is back (how soon it shows the loss is measured by bench_two_programs, not here); fast sets, 5 ms apart, never show an older value on the sender, and a
// host frozen while open brings back the start page with the reason. Against a host driven by
// typed commands: the position moves in bars and beats while playing, and the host's dialog
// and progress show and end.
#include "nembra_test_support.h"
#include "program_process.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Quorix::Test::ProgramProcess;

namespace {

// Building the whole model takes seconds under the sanitizers on a loaded machine.
constexpr auto kStartLimit = 180s;
constexpr auto kStepLimit = 60s;
// A listing asked for again when the one asked for did not show what a step waits for.
constexpr auto kRetryLimit = 5s;
// A lost host is reported after the device network's 3 s of silence or the client's keep-alive
// time-out; a loaded machine stretches both, so the wait leaves a wide margin over them.
constexpr auto kLossLimit = 90s;
const char* const kHostRow = "Tessaly | 3.0.0.0 (Demo Mode)";

class TwoProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(folder.path + "/run");
        fs::create_directories(folder.path + "/apps");
    }

    ProgramProcess::Variables network() const {
        return {{"NEMBRA_DISCOVERY_PORT", std::to_string(space.port)}, {"NEMBRA_NAMESPACE", space.name}};
    }

    // withCommands: started with --stdin, so that the test types the host's commands.
    std::unique_ptr<ProgramProcess> startHost(bool withCommands = false) {
        const std::vector<std::string> arguments =
            withCommands ? std::vector<std::string>{"--stdin"} : std::vector<std::string>{};
        auto host = std::make_unique<ProgramProcess>(TESSALY_DEMO_HOST, arguments, network(), withCommands);
        EXPECT_TRUE(host->started());
        EXPECT_TRUE(host->waitFor("Demo host published\n", kStartLimit)) << host->log;
        return host;
    }

    std::unique_ptr<ProgramProcess> startProgram() {
        ProgramProcess::Variables variables = network();
        // The program's settings, data and documents stay in the test's folder.
        variables.push_back({"HOME", folder.path + "/home"});
        variables.push_back({"XDG_CONFIG_HOME", folder.path + "/config"});
        variables.push_back({"XDG_DATA_HOME", folder.path + "/data"});
        variables.push_back({"XDG_RUNTIME_DIR", folder.path + "/run"});
        variables.push_back({"TESSALY_APPS_DIR", folder.path + "/apps"});
        auto program = std::make_unique<ProgramProcess>(TESSALY_PROGRAM, std::vector<std::string>{}, variables, true, true);
        EXPECT_TRUE(program->started());
        return program;
    }

    // Types a line and waits for text in what the program writes after it.
    static bool typeAndWait(ProgramProcess& program, const std::string& line, const std::string& text,
                            std::chrono::milliseconds limit = kStepLimit) {
        const size_t mark = program.log.size();
        return program.type(line + "\n") && program.waitFor(text, limit, mark);
    }

    // The bars and beats of the next "position" row written from `from` on whose bars and beats
    // differ from `after` (any row when after is empty); from moves past that row. Empty when
    // none came before the deadline.
    static std::string nextBarsAndBeats(ProgramProcess& program, size_t& from, const std::string& after,
                                        std::chrono::steady_clock::time_point deadline) {
        // "position: <time> | <bars>.<beats>.<sixteenths>..." up to the line's end.
        static const std::regex row("position: [^|\n]*\\| *(-?[0-9]+\\.[0-9]+)\\.[^\n]*\n");
        for (;;) {
            std::smatch match;
            const std::string text = program.log.substr(std::min(from, program.log.size()));
            if (std::regex_search(text, match, row)) {
                from += size_t(match.position(0) + match.length(0));
                if (match[1].str() != after)
                    return match[1].str();
                continue;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // Waits for more of the program's output, then looks again.
            if (left.count() <= 0 || !program.waitFor("\n", left, program.log.size()))
                return std::string();
        }
    }

    // bars.beats as a pair of numbers, to tell which comes later.
    static std::pair<int, int> barsBeats(const std::string& text) {
        const size_t dot = text.find('.');
        return {std::stoi(text.substr(0, dot)), std::stoi(text.substr(dot + 1))};
    }

    Nembra::Test::TestSpace space = Nembra::Test::makeTestSpace();
    Quorix::Test::TemporaryFolder folder{"tessaly-two-programs"};
};

TEST_F(TwoProgramTest, FindsOpensFollowsLosesAndFindsTheHostAgain) {
    auto host = startHost();
    ASSERT_FALSE(HasFailure());
    auto program = startProgram();
    ASSERT_TRUE(program->waitFor("host 1: " + std::string(kHostRow), kStartLimit)) << program->log;

    // Opened: the host's tree.
    ASSERT_TRUE(typeAndWait(*program, "open 1", "title: Demo Mode")) << program->log;
    ASSERT_TRUE(program->waitFor("channel/ch16: Ch 16 |", kStepLimit)) << program->log;

    // A note played into the host comes back as the host's last note.
    ASSERT_TRUE(typeAndWait(*program, "note 60", "last note: C 3, velocity 102")) << program->log;

    // A volume sent to the host comes back from it in a new subscription.
    ASSERT_TRUE(typeAndWait(*program, "set mixer/channel/ch3/volume -6", "mixer/channel/ch3/volume = -6"))
        << program->log;
    ASSERT_TRUE(typeAndWait(*program, "close", "== start page ==")) << program->log;
    ASSERT_TRUE(typeAndWait(*program, "open 1", "channel/ch3: Ch 3 | vol -6")) << program->log;

    // Playing: the position and the meters move.
    size_t mark = program->log.size();
    ASSERT_TRUE(typeAndWait(*program, "play", "transport: playing")) << program->log;
    ASSERT_TRUE(program->waitFor("position: 00:00:0", kStepLimit, mark)) << program->log;
    ASSERT_TRUE(program->waitFor("[#", kStepLimit, mark)) << program->log;
    ASSERT_TRUE(typeAndWait(*program, "stop", "transport: stopped")) << program->log;

    // Killed while its window is open: the start page shows the loss and its reason.
    mark = program->log.size();
    host->signal(SIGKILL);
    host->wait();
    ASSERT_TRUE(program->waitFor("hosts: none found", kLossLimit, mark)) << program->log;
    ASSERT_TRUE(program->waitFor("== start page ==", kStepLimit, mark)) << program->log;
    ASSERT_TRUE(program->waitFor("network error: lost host Tessaly 3.0.0.0 (Demo Mode)", kStepLimit, mark))
        << program->log;

    // Back: listed and opened again by the same program.
    host = startHost();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(program->waitFor("host 1: " + std::string(kHostRow), kStepLimit, mark)) << program->log;
    ASSERT_TRUE(typeAndWait(*program, "open 1", "title: Demo Mode")) << program->log;

    program->endInput();
    EXPECT_EQ(program->wait(), 0) << program->log;
    host->signal(SIGTERM);
    EXPECT_EQ(host->wait(), 0) << host->log;
}

// 100 sets in quick succession: the host echoes each, and the sender holds back the echoes of the sets
// before its last, as it does for a fader, so no value it shows goes backwards.
TEST_F(TwoProgramTest, FastSetsNeverGoBackOnTheSenderAndAFrozenHostIsReported) {
    auto host = startHost();
    ASSERT_FALSE(HasFailure());
    auto program = startProgram();
    ASSERT_TRUE(program->waitFor("host 1: " + std::string(kHostRow), kStartLimit)) << program->log;
    ASSERT_TRUE(typeAndWait(*program, "open 1", "title: Demo Mode")) << program->log;
    ASSERT_TRUE(program->waitFor("tempo: ", kStepLimit)) << program->log;

    const size_t mark = program->log.size();
    // Each set follows the sender's answer to the one before, while the host's echoes of the
    // earlier sets are still on their way.
    for (int i = 0; i < 100; i++) {
        const std::string tempo = std::to_string(100 + i);
        ASSERT_TRUE(program->type("set transport/tempo " + tempo + "\n"));
        ASSERT_TRUE(program->waitFor("transport/tempo = " + tempo + ".00", kStepLimit, mark)) << program->log;
    }
    ASSERT_TRUE(program->waitFor("tempo: 199.00 ", kStepLimit, mark)) << program->log;
    ASSERT_TRUE(program->waitFor("transport/tempo = 199.00", kStepLimit, mark)) << program->log;

    // Every tempo the sender showed or answered, in order.
    const std::string shown = program->log.substr(mark);
    const std::regex value("(?:tempo: |transport/tempo = )([0-9.]+)");
    std::vector<double> values;
    for (auto it = std::sregex_iterator(shown.begin(), shown.end(), value); it != std::sregex_iterator(); ++it)
        values.push_back(std::stod((*it)[1].str()));
    ASSERT_GE(values.size(), 100u);
    for (size_t i = 1; i < values.size(); i++)
        EXPECT_GE(values[i], values[i - 1]) << "value " << i << " of " << values.size() << "\n" << shown;

    // Frozen while open: the start page comes back with the reason; thawed, the host is back.
    const size_t frozen = program->log.size();
    host->signal(SIGSTOP);
    ASSERT_TRUE(program->waitFor("network error: lost host Tessaly 3.0.0.0 (Demo Mode)", kLossLimit, frozen))
        << program->log;
    host->signal(SIGCONT);
    ASSERT_TRUE(program->waitFor("host 1: " + std::string(kHostRow), kStepLimit, frozen)) << program->log;

    program->endInput();
    EXPECT_EQ(program->wait(), 0) << program->log;
    host->signal(SIGTERM);
    EXPECT_EQ(host->wait(), 0) << host->log;
}

// Playing, the console's position row moves on in bars and beats, as the host's time context
// counts them.
TEST_F(TwoProgramTest, ThePositionMovesInBarsAndBeatsWhileTheHostPlays) {
    auto host = startHost();
    ASSERT_FALSE(HasFailure());
    auto program = startProgram();
    ASSERT_TRUE(program->waitFor("host 1: " + std::string(kHostRow), kStartLimit)) << program->log;
    ASSERT_TRUE(typeAndWait(*program, "open 1", "title: Demo Mode")) << program->log;

    size_t from = program->log.size();
    ASSERT_TRUE(typeAndWait(*program, "play", "transport: playing")) << program->log;
    const auto deadline = std::chrono::steady_clock::now() + kStepLimit;
    const std::string first = nextBarsAndBeats(*program, from, "", deadline);
    ASSERT_FALSE(first.empty()) << program->log;
    const std::string second = nextBarsAndBeats(*program, from, first, deadline);
    ASSERT_FALSE(second.empty()) << program->log;
    EXPECT_GT(barsBeats(second), barsBeats(first)) << first << " then " << second;
    ASSERT_TRUE(typeAndWait(*program, "stop", "transport: stopped")) << program->log;

    program->endInput();
    EXPECT_EQ(program->wait(), 0) << program->log;
    host->signal(SIGTERM);
    EXPECT_EQ(host->wait(), 0) << host->log;
}

// The host's lyrics reach the program as the host streams them (a whole list, then records
// appended): the line sung shows as a row that moves on while the host plays, "lyrics" lists the
// lines with their times, and a new tempo brings the lines again at their new times.
TEST_F(TwoProgramTest, TheLyricsFollowTheHostsListsAndTheSongPosition) {
    auto host = startHost();
    ASSERT_FALSE(HasFailure());
    auto program = startProgram();
    ASSERT_TRUE(program->waitFor("host 1: " + std::string(kHostRow), kStartLimit)) << program->log;
    ASSERT_TRUE(typeAndWait(*program, "open 1", "lyrics: The lights come up in an empty room")) << program->log;
    const size_t listed = program->log.size();
    ASSERT_TRUE(typeAndWait(*program, "lyrics", "  0:02.00 A metronome counts the hour\n")) << program->log;
    // The last line came in the last records appended.
    ASSERT_TRUE(program->waitFor("  2:54.00 Start again tomorrow\n", kStepLimit, listed)) << program->log;

    ASSERT_TRUE(typeAndWait(*program, "play", "lyrics: A metronome counts the hour")) << program->log;
    ASSERT_TRUE(typeAndWait(*program, "stop", "transport: stopped")) << program->log;

    ASSERT_TRUE(program->type("set transport/tempo 60\n"));
    // The host sends the lines again after the tempo; until they are in, "lyrics" lists the
    // lines as they were, and a listing made while they arrive ends before the last line. Asked
    // again until one listing holds the moved lines up to the last.
    const auto deadline = std::chrono::steady_clock::now() + kStepLimit;
    bool moved = false;
    while (!moved && std::chrono::steady_clock::now() < deadline) {
        const size_t mark = program->log.size();
        ASSERT_TRUE(program->type("lyrics\n"));
        program->waitFor("  5:48.00 Start again tomorrow\n", kRetryLimit, mark);
        moved = program->log.find("  0:04.00 A metronome counts the hour\n", mark) != std::string::npos &&
                program->log.find("  5:48.00 Start again tomorrow\n", mark) != std::string::npos;
    }
    EXPECT_TRUE(moved) << "4 quarter notes at 60 per minute\n" << program->log;

    program->endInput();
    EXPECT_EQ(program->wait(), 0) << program->log;
    host->signal(SIGTERM);
    EXPECT_EQ(host->wait(), 0) << host->log;
}

// The host's dialog shows with its buttons and is answered from the console; its progress shows
// and ends. Needs the console's "dialog", "buttons" and "progress" rows and its "answer" command.
TEST_F(TwoProgramTest, TheHostsDialogIsAnsweredAndItsProgressShowsAndEnds) {
    auto host = startHost(true);
    ASSERT_FALSE(HasFailure());
    auto program = startProgram();
    ASSERT_TRUE(program->waitFor("host 1: " + std::string(kHostRow), kStartLimit)) << program->log;
    ASSERT_TRUE(typeAndWait(*program, "open 1", "title: Demo Mode")) << program->log;

    size_t mark = program->log.size();
    ASSERT_TRUE(host->type("dialog\n"));
    ASSERT_TRUE(program->waitFor("dialog: Demo Mode: Keep the demo song?", kStepLimit, mark)) << program->log;
    ASSERT_TRUE(program->waitFor("buttons: 1 OK  2 Cancel", kStepLimit, mark)) << program->log;
    const size_t hostMark = host->log.size();
    ASSERT_TRUE(program->type("answer 1\n"));
    ASSERT_TRUE(host->waitFor("dialog answered: 0\n", kStepLimit, hostMark)) << host->log;

    mark = program->log.size();
    ASSERT_TRUE(host->type("progress 2\n"));
    ASSERT_TRUE(program->waitFor("progress: busy", kStepLimit, mark)) << program->log;
    ASSERT_TRUE(program->waitFor("progress: -", kStepLimit, mark)) << program->log;

    program->endInput();
    EXPECT_EQ(program->wait(), 0) << program->log;
    ASSERT_TRUE(host->type("quit\n"));
    EXPECT_EQ(host->wait(), 0) << host->log;
}

// The demo host's show from the console: item 2 and section 3 are asked of the host, and the
// console shows where the host reports it went.
TEST_F(TwoProgramTest, TheConsoleSelectsAnItemAndASectionOfTheHostsShow) {
    auto host = startHost();
    ASSERT_FALSE(HasFailure());
    auto program = startProgram();
    ASSERT_TRUE(program->waitFor("host 1: " + std::string(kHostRow), kStartLimit)) << program->log;
    ASSERT_TRUE(typeAndWait(*program, "open 1", "title: Demo Mode")) << program->log;
    ASSERT_TRUE(program->waitFor("show: item 1: Opening Song | 0:00-1:40", kStepLimit)) << program->log;

    size_t mark = program->log.size();
    ASSERT_TRUE(typeAndWait(*program, "item 2", "item 2 asked of the host")) << program->log;
    ASSERT_TRUE(program->waitFor("show: item 2: Ballad | 1:40-3:20", kStepLimit, mark)) << program->log;
    mark = program->log.size();
    ASSERT_TRUE(typeAndWait(*program, "section 3 now", "section 3 now asked of the host")) << program->log;
    ASSERT_TRUE(program->waitFor("section: 3 Bridge", kStepLimit, mark)) << program->log;
    ASSERT_TRUE(typeAndWait(*program, "setlist", "* item 2: Ballad | 1:40-3:20")) << program->log;
    ASSERT_TRUE(typeAndWait(*program, "item 9", "error: no item 9 (the set list has items 1 to 3)")) << program->log;

    program->endInput();
    EXPECT_EQ(program->wait(), 0) << program->log;
    host->signal(SIGTERM);
    EXPECT_EQ(host->wait(), 0) << host->log;
}

}  // namespace
