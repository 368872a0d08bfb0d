// tessaly-remote with its window on an X server of the test's own (Xvfb), and tessaly-demo-host
// beside it on the test's own device network: the host's row is tapped, channel 1's fader is
// dragged and its mute tapped with the X server's own input (xdotool), and the values are read
// back with "get" on the standard input; the "Inputs" tab shows the inputs and a tap on a
// strip's label inspects its channel; a screenshot (xwd) shows the moved fader (written as
// window_fader.png into the test's temporary folder, which goes with the test). A second start of the program brings the
// window forward instead of warning. The start page's "Options" opens the options dialog: a
// page's tab, its switch and "Apply" are tapped and the console shows the applied value. The demo
// host taken through the window as a musician would: a tap on a fader's cap changes nothing, the
// keyboard page shows its keys and Escape goes back to the mixer, the typed luminance turns the
// window light and dark again, and a host that stops answering brings the connection banner.
// The window closed while a host of the test floods the program with song data ends it soon, and
// under such a flood the options dialog that a tap opens and closes is drawn.
// The lyrics page marks the demo song's line being sung and follows it while the host plays.
// After the demo played and stopped, the screen holds the pixels of the page drawn afresh.
//
// Skipped, with the reason, only where no X server can be started.
#include "nembra_test_support.h"
#include "program_process.h"
#include "song_data_payload.h"
#include "temporary_folder.h"
#include "x_close_request.h"
#include "x_server.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <algorithm>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "quorix/params/curvedvalue.h"
#include "tessaly/window/optionsdialog.h"
#include "tessaly/window/pageviews.h"

namespace window_program_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Quorix::Test::ProgramProcess;
using Quorix::Test::XServer;
using Quorix::Test::findProgram;
using Quorix::Color;
using Quorix::OptionsSheetLayout;
using Quorix::PageLayout;
using Quorix::PageTheme;
using Quorix::Point;
using Quorix::Rect;

// Building the whole model takes seconds under the sanitizers on a loaded machine.
constexpr auto kStartLimit = 180s;
constexpr auto kStepLimit = 60s;
// A host that stops answering is found out by the keep-alive time-outs (seconds), which a loaded
// machine stretches.
constexpr auto kLossLimit = 90s;

// A tool run to its end: its exit status (-1 when it did not end in time or could not start)
// and its standard output.
struct ToolResult {
    int status = -1;
    std::string output;
};

ToolResult runTool(const std::vector<std::string>& arguments, const ProgramProcess::Variables& variables,
                   std::chrono::milliseconds limit = kStepLimit) {
    ToolResult result;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    Quorix::Test::SpawnVectors vectors(arguments[0], rest, variables);
    pid_t pid = -1;
    if (posix_spawn(&pid, arguments[0].c_str(), &actions, nullptr, vectors.argv(), vectors.envp()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    const auto end = std::chrono::steady_clock::now() + limit;
    bool timedOut = false;
    while (pid > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd fd{ends[0], POLLIN, 0};
        if (::poll(&fd, 1, int(left.count())) <= 0)
            continue;
        char buffer[65536];
        const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        result.output.append(buffer, size_t(got));
    }
    ::close(ends[0]);
    if (pid > 0) {
        if (timedOut)
            ::kill(pid, SIGKILL);
        int status = 0;
        if (::waitpid(pid, &status, 0) == pid && !timedOut && WIFEXITED(status))
            result.status = WEXITSTATUS(status);
    }
    return result;
}

// The screen as xwd writes it (ZPixmap, 32 bits a pixel).
struct Screenshot {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB

    Color at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return Color(0u);
        const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
        return Color(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p));
    }
    bool writePNG(const std::string& path) const {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                reinterpret_cast<uint32_t*>(data + y * stride)[x] = pixels[size_t(y) * size_t(width) + size_t(x)];
        cairo_surface_mark_dirty(surface);
        const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(surface);
        return written;
    }
};

std::optional<Screenshot> readXwd(const std::string& bytes) {
    auto word = [&](size_t index) -> uint32_t {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data()) + index * 4;
        return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
    };
    if (bytes.size() < 100)
        return std::nullopt;
    const uint32_t headerSize = word(0), format = word(2), width = word(4), height = word(5), byteOrder = word(7),
                   bitsPerPixel = word(11), bytesPerLine = word(12), colors = word(19);
    // Xvfb's 24-bit screens come as three or four bytes a pixel.
    const uint32_t bytesPerPixel = bitsPerPixel / 8;
    if (format != 2 || (bytesPerPixel != 3 && bytesPerPixel != 4) || width == 0 || height == 0 || width > 8192 ||
        height > 8192)
        return std::nullopt;
    const size_t start = size_t(headerSize) + size_t(colors) * 12;
    if (bytes.size() < start + size_t(bytesPerLine) * height || bytesPerLine < width * bytesPerPixel)
        return std::nullopt;
    Screenshot shot;
    shot.width = int(width);
    shot.height = int(height);
    shot.pixels.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++) {
            const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + start + y * bytesPerLine +
                            x * bytesPerPixel;
            const unsigned char* last = p + bytesPerPixel - 1;
            // Blue first (least significant byte first), or red first after a pad byte.
            const uint32_t value = byteOrder == 0 ? (uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16))
                                                  : (uint32_t(last[0]) | (uint32_t(last[-1]) << 8) |
                                                     (uint32_t(last[-2]) << 16));
            shot.pixels[size_t(y) * width + x] = value & 0xFFFFFF;
        }
    return shot;
}

bool sameColor(const Color& a, const Color& b) {
    return a.getRed() == b.getRed() && a.getGreen() == b.getGreen() && a.getBlue() == b.getBlue();
}

// Where the page lies on the screen: its top left corner is the first pixel of the title bar's
// colour, its width that of the bar's first row, its height down the left margin.
struct PagePlace {
    Point origin;
    Rect page;  // the page's own rectangle
    PageTheme theme;
};

std::optional<PagePlace> findPage(const Screenshot& shot) {
    for (bool dark : {true, false}) {
        const PageTheme theme = PageTheme::make(dark);
        for (int y = 0; y < shot.height; y++)
            for (int x = 0; x < shot.width; x++) {
                if (!sameColor(shot.at(x, y), theme.bar))
                    continue;
                int right = x;
                while (sameColor(shot.at(right, y), theme.bar))
                    right++;
                int bottom = y;
                while (sameColor(shot.at(x + 2, bottom), theme.bar) || sameColor(shot.at(x + 2, bottom), theme.background))
                    bottom++;
                if (right - x < 400 || bottom - y < 300)
                    continue;
                return PagePlace{{x, y}, {0, 0, right - x, bottom - y}, theme};
            }
    }
    return std::nullopt;
}

// The parts of the demo host's page: its song has lyrics and an arrangement, its document is a
// show. The places of its controls come from the layout the page itself uses, with these parts.
Quorix::HostPageParts demoHostParts() {
    Quorix::HostPageParts parts;
    parts.lyrics = true;
    parts.songStrip = true;
    parts.show = true;
    return parts;
}

class WindowProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"/run", "/apps", "/home", "/config", "/data"})
            fs::create_directories(folder_.path + folder);
        PageLayout::useHostParts(demoHostParts());
    }
    void TearDown() override { PageLayout::useHostParts(Quorix::HostPageParts()); }

    ProgramProcess::Variables network() const {
        return {{"NEMBRA_DISCOVERY_PORT", std::to_string(space.port)}, {"NEMBRA_NAMESPACE", space.name}};
    }
    ProgramProcess::Variables display(const std::string& name) const {
        // X11 and GTK's cairo renderer: the same pixels as the gallery, no GL under Xvfb.
        return {{"DISPLAY", name},
                {"WAYLAND_DISPLAY", ""},
                {"GDK_BACKEND", "x11"},
                {"GSK_RENDERER", "cairo"},
                {"GTK_A11Y", "none"},
                {"NO_AT_BRIDGE", "1"},
                {"LSAN_OPTIONS", "suppressions=" + std::string(TESSALY_DATA_DIR) + "/window/gtk_leaks.supp"}};
    }

    std::optional<Screenshot> screenshot(const std::string& xwd, const std::string& displayName) {
        const ToolResult shot = runTool({xwd, "-root", "-silent", "-display", displayName}, {});
        if (shot.status != 0)
            return std::nullopt;
        return readXwd(shot.output);
    }

    // Screenshots until the condition holds or the time is up.
    template <class Condition>
    std::optional<Screenshot> waitForScreen(const std::string& xwd, const std::string& displayName, Condition holds,
                                            std::chrono::milliseconds limit = kStepLimit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        std::optional<Screenshot> shot;
        do {
            shot = screenshot(xwd, displayName);
            if (shot && holds(*shot))
                return shot;
        } while (std::chrono::steady_clock::now() < end);
        return std::nullopt;
    }

    static bool typeAndWait(ProgramProcess& program, const std::string& line, const std::string& text,
                            std::string* rest = nullptr) {
        const size_t mark = program.log.size();
        if (!program.type(line + "\n") || !program.waitFor(text, kStepLimit, mark))
            return false;
        if (rest) {
            const size_t at = program.log.find(text, mark) + text.size();
            *rest = program.log.substr(at, program.log.find('\n', at) - at);
        }
        return true;
    }

    // The X server's events reach the program on their own way: "get" until the value is
    // another one than before, or the time is up.
    static std::string readUntilChanged(ProgramProcess& program, const std::string& path, const std::string& before) {
        const auto end = std::chrono::steady_clock::now() + kStepLimit;
        std::string value = before;
        while (value == before && std::chrono::steady_clock::now() < end)
            if (!typeAndWait(program, "get " + path, path + " = ", &value))
                break;
        return value;
    }

    // Starts an X server of the test's own and finds the tools that drive it; false, with the
    // test skipped (no X server here) or failed (a tool missing), when there is none.
    bool startDisplay(const std::string& screen = "1280x800x24") {
        const std::string xvfb = findProgram("Xvfb");
        std::string problem = "Xvfb is not installed (package xvfb)";
        if (!xvfb.empty()) {
            server = std::make_unique<XServer>(xvfb, problem, screen);
            if (server->display.empty())
                server.reset();
        }
        if (!server) {
            [&] { GTEST_SKIP() << "no X server can be started here: " << problem; }();
            return false;
        }
        xdotool = findProgram("xdotool");
        xwd = findProgram("xwd");
        EXPECT_FALSE(xdotool.empty()) << "xdotool is not installed (package xdotool)";
        EXPECT_FALSE(xwd.empty()) << "xwd is not installed (package x11-apps)";
        return !xdotool.empty() && !xwd.empty();
    }

    // The program's environment: the test's device network and display; its settings, data and
    // documents in the test's folder.
    ProgramProcess::Variables programVariables() const {
        ProgramProcess::Variables variables = network();
        for (const auto& variable : display(server->display))
            variables.push_back(variable);
        variables.push_back({"HOME", folder_.path + "/home"});
        variables.push_back({"XDG_CONFIG_HOME", folder_.path + "/config"});
        variables.push_back({"XDG_DATA_HOME", folder_.path + "/data"});
        variables.push_back({"XDG_RUNTIME_DIR", folder_.path + "/run"});
        variables.push_back({"TESSALY_APPS_DIR", folder_.path + "/apps"});
        return variables;
    }

    // The id of the program's window on the X server; empty when there is none.
    std::string findWindow() const {
        const ToolResult found =
            runTool({xdotool, "search", "--name", "^Tessaly Remote$"}, {{"DISPLAY", server->display}});
        return found.status == 0 ? found.output.substr(0, found.output.find('\n')) : std::string();
    }

    int xdo(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), xdotool);
        return runTool(arguments, {{"DISPLAY", server->display}}).status;
    }

    // Waits for the start page with the first host's row on the screen, and finds the page.
    bool waitForHostRow(std::optional<PagePlace>& place) {
        return waitForScreen(
                   xwd, server->display,
                   [&](const Screenshot& shot) {
                       place = findPage(shot);
                       if (!place)
                           return false;
                       const Rect row = PageLayout::hostRow(place->page, 0);
                       return sameColor(shot.at(place->origin.x + row.left + 4, place->origin.y + row.top + 32),
                                        place->theme.row);
                   },
                   kStartLimit)
            .has_value();
    }

    // The start of most tests: an X server of the test's own, the demo host published on the
    // test's network, the program started with its window, and the host's row on its start page
    // (demoPlace). False when the test is skipped (no X server) or failed, with the reason.
    bool startWithDemoHost() {
        if (!startDisplay())
            return false;
        demoHost = std::make_unique<ProgramProcess>(TESSALY_DEMO_HOST, std::vector<std::string>{}, network(), false);
        if (!demoHost->started() || !demoHost->waitFor("Demo host published\n", kStartLimit)) {
            ADD_FAILURE() << "the demo host is not published\n" << demoHost->log;
            return false;
        }
        demoProgram = std::make_unique<ProgramProcess>(TESSALY_PROGRAM, std::vector<std::string>{}, programVariables(),
                                                       true, true);
        if (!demoProgram->started() || !demoProgram->waitFor("host 1: Tessaly | 3.0.0.0 (Demo Mode)", kStartLimit)) {
            ADD_FAILURE() << "the program does not list the demo host\n" << demoProgram->log;
            return false;
        }
        if (!waitForHostRow(demoPlace)) {
            ADD_FAILURE() << "the window does not show the host's row\n" << demoProgram->log;
            return false;
        }
        return true;
    }

    Nembra::Test::TestSpace space = Nembra::Test::makeTestSpace();
    Quorix::Test::TemporaryFolder folder_{"tessaly-window-program"};
    std::unique_ptr<XServer> server;
    std::string xdotool, xwd;
    // What startWithDemoHost started (the program goes before the host), and the page's place.
    std::unique_ptr<ProgramProcess> demoHost, demoProgram;
    std::optional<PagePlace> demoPlace;
};

TEST_F(WindowProgramTest, OpensTheHostFromItsRowDragsAFaderAndTapsMute) {
    if (!startWithDemoHost())
        return;
    ProgramProcess& program = *demoProgram;
    std::optional<PagePlace>& place = demoPlace;
    auto screen = [&](const Point& p) {
        return std::vector<std::string>{std::to_string(place->origin.x + p.x), std::to_string(place->origin.y + p.y)};
    };
    auto centre = [](const Rect& r) { return Point{r.left + r.getWidth() / 2, r.top + r.getHeight() / 2}; };
    auto click = [&](const Point& p) {
        const auto at = screen(p);
        return xdo({"mousemove", "--sync", at[0], at[1], "click", "1"});
    };

    // Tap the row: the host opens, and its page comes on the screen.
    const size_t mark = program.log.size();
    ASSERT_EQ(click(centre(PageLayout::hostRow(place->page, 0))), 0);
    ASSERT_TRUE(program.waitFor("== host Tessaly 3.0.0.0 (Demo Mode)", kStepLimit, mark)) << program.log;
    ASSERT_TRUE(program.waitFor("channel/ch1: ", kStepLimit, mark)) << program.log;
    const Rect back = PageLayout::backButton(place->page);
    ASSERT_TRUE(waitForScreen(xwd, server->display, [&](const Screenshot& shot) {
        return sameColor(shot.at(place->origin.x + back.left + 3, place->origin.y + back.top + 20), place->theme.button);
    })) << "the window does not show the host";

    std::string volumeBefore, muteBefore;
    ASSERT_TRUE(typeAndWait(program, "get mixer/channel/ch1/volume", "mixer/channel/ch1/volume = ", &volumeBefore));
    ASSERT_TRUE(typeAndWait(program, "get mixer/channel/ch1/mute", "mixer/channel/ch1/mute = ", &muteBefore));

    // Drag channel 1's fader by its cap a quarter of its travel down (a press grabs the cap
    // where it stands: the program's slider mode is Touch).
    const Rect strip = PageLayout::strip(place->page, 0);
    const Rect fader = PageLayout::fader(strip);
    const int32_t x = fader.left + fader.getWidth() / 2;
    const int32_t travel = fader.getHeight() - PageLayout::kKnobHeight;
    std::optional<Screenshot> before = screenshot(xwd, server->display);
    ASSERT_TRUE(before);
    int32_t capTop = -1;
    for (int32_t y = fader.top; y < fader.bottom && capTop < 0; y++)
        if (sameColor(before->at(place->origin.x + fader.left + 4, place->origin.y + y), place->theme.knob))
            capTop = y - fader.top;
    ASSERT_GE(capTop, 0) << "no fader cap on the screen";
    const int32_t from = fader.top + capTop + PageLayout::kKnobHeight / 2;
    const int32_t to = from + std::min(travel / 4, travel - capTop);
    const auto start = screen({x, from}), middle = screen({x, (from + to) / 2}), end = screen({x, to});
    ASSERT_EQ(xdo({"mousemove", "--sync", start[0], start[1], "mousedown", "1", "mousemove", "--sync", middle[0],
                   middle[1], "mousemove", "--sync", end[0], end[1], "mouseup", "1"}),
              0);
    const std::string volumeAfter = readUntilChanged(program, "mixer/channel/ch1/volume", volumeBefore);
    EXPECT_NE(volumeAfter, volumeBefore) << program.log;

    // Tap mute.
    ASSERT_EQ(click(centre(PageLayout::muteButton(strip))), 0);
    const std::string muteAfter = readUntilChanged(program, "mixer/channel/ch1/mute", muteBefore);
    EXPECT_NE(muteAfter, muteBefore) << program.log;

    // The knob stands where the drag left it, and the mute button is lit.
    const Rect knob{0, capTop + (to - from), fader.getWidth(), capTop + (to - from) + PageLayout::kKnobHeight};
    const Rect mute = PageLayout::muteButton(strip);
    auto moved = waitForScreen(xwd, server->display, [&](const Screenshot& shot) {
        return sameColor(shot.at(place->origin.x + fader.left + 4, place->origin.y + fader.top + knob.top + 4),
                         place->theme.knob) &&
               sameColor(shot.at(place->origin.x + mute.left + 3, place->origin.y + mute.top + 20), place->theme.muteOn);
    });
    std::optional<Screenshot> last = moved ? moved : screenshot(xwd, server->display);
    const std::string shotFile = folder_.path + "/window_fader.png";
    if (last) {
        EXPECT_TRUE(last->writePNG(shotFile));
    }
    EXPECT_TRUE(moved) << "the screenshot " << shotFile << " does not show the knob at " << knob.top;

    // Tap "Inputs": the mixer shows its inputs and their tab is lit; a tap on the first strip's
    // label has the inspector inspect that input.
    const Rect inputs = PageLayout::mixerTab(place->page, 1);
    const size_t inputsMark = program.log.size();
    ASSERT_EQ(click(centre(inputs)), 0);
    EXPECT_TRUE(program.waitFor("mixer: inputs", kStepLimit, inputsMark)) << program.log;
    EXPECT_TRUE(program.waitFor("input/ch1: ", kStepLimit, inputsMark)) << program.log;
    EXPECT_TRUE(waitForScreen(xwd, server->display, [&](const Screenshot& shot) {
        return sameColor(shot.at(place->origin.x + inputs.left + 3, place->origin.y + inputs.top + 20),
                         place->theme.buttonActive);
    })) << "the Inputs tab is not lit";
    const size_t focusMark = program.log.size();
    ASSERT_EQ(click(centre(PageLayout::stripLabel(strip))), 0);
    EXPECT_TRUE(program.waitFor("inspector: In 1", kStepLimit, focusMark)) << program.log;

    // A second start brings this window to the front and ends at once, without the warning.
    ProgramProcess second(TESSALY_PROGRAM, {}, programVariables(), false);
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.wait(), 0);
    second.waitFor("\n", 1s);  // what it wrote, up to its end
    EXPECT_EQ(second.log.find("already running"), std::string::npos) << second.log;

    ASSERT_TRUE(program.type("quit\n"));
    EXPECT_EQ(program.wait(), 0) << program.log;
}

// The host works on something long: its page is shaded under the progress dialog (Back
// included) until the host is done, then the page takes presses again.
TEST_F(WindowProgramTest, TheHostsProgressDialogShowsWhileTheHostWorks) {
    if (!startDisplay())
        return;
    ProgramProcess host(TESSALY_DEMO_HOST, {"--stdin"}, network(), true);  // its commands start the work
    ASSERT_TRUE(host.started());
    ASSERT_TRUE(host.waitFor("Demo host published\n", kStartLimit)) << host.log;
    ProgramProcess program(TESSALY_PROGRAM, {}, programVariables(), true, true);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitFor("host 1: Tessaly | 3.0.0.0 (Demo Mode)", kStartLimit)) << program.log;
    std::optional<PagePlace> place;
    ASSERT_TRUE(waitForHostRow(place)) << "the window does not show the host's row\n" << program.log;
    const Rect row = PageLayout::hostRow(place->page, 0);
    const auto rowAt = std::vector<std::string>{std::to_string(place->origin.x + row.left + row.getWidth() / 2),
                                                std::to_string(place->origin.y + row.top + row.getHeight() / 2)};
    const size_t mark = program.log.size();
    ASSERT_EQ(xdo({"mousemove", "--sync", rowAt[0], rowAt[1], "click", "1"}), 0);
    ASSERT_TRUE(program.waitFor("== host Tessaly 3.0.0.0 (Demo Mode)", kStepLimit, mark)) << program.log;
    const Rect back = PageLayout::backButton(place->page);
    const auto backLit = [&](const Screenshot& shot) {
        return sameColor(shot.at(place->origin.x + back.left + 3, place->origin.y + back.top + 20), place->theme.button);
    };
    ASSERT_TRUE(waitForScreen(xwd, server->display, backLit)) << "the window does not show the host";

    // The dialog's panel: centred, inside its margin above the title (128 high: the title, the
    // text and one bar of the skin's form with its margins and spacing).
    const int32_t width = std::min(place->page.getWidth() - 32, 440);
    const Point inPanel{place->origin.x + place->page.getWidth() / 2,
                        place->origin.y + (place->page.getHeight() - 128) / 2 + 10};
    const size_t busyMark = program.log.size();
    ASSERT_TRUE(host.type("progress 3\n"));
    ASSERT_TRUE(program.waitFor("progress: busy", kStepLimit, busyMark)) << program.log;
    auto shown = waitForScreen(xwd, server->display, [&](const Screenshot& shot) {
        return !backLit(shot) && sameColor(shot.at(inPanel.x, inPanel.y), place->theme.row);
    });
    const std::string shotFile = folder_.path + "/window_progress.png";
    std::optional<Screenshot> last = shown ? shown : screenshot(xwd, server->display);
    if (last) {
        EXPECT_TRUE(last->writePNG(shotFile));
    }
    EXPECT_TRUE(shown) << "the screenshot " << shotFile << " shows no progress dialog " << width << " wide";
    EXPECT_TRUE(waitForScreen(xwd, server->display, backLit, 3s + kStepLimit)) << "the dialog stays after the host's end";

    ASSERT_TRUE(program.type("quit\n"));
    EXPECT_EQ(program.wait(), 0) << program.log;
}

TEST_F(WindowProgramTest, TheOptionsDialogChangesAndAppliesAnOption) {
    if (!startDisplay())
        return;

    const ProgramProcess::Variables variables = programVariables();
    ProgramProcess program(TESSALY_PROGRAM, {}, variables, true, true);
    ASSERT_TRUE(program.started());

    // The auto-save page's place among the pages, and how many there are (the error ends the list).
    size_t mark = program.log.size();
    ASSERT_TRUE(program.type("options\noptions 999\n"));
    ASSERT_TRUE(program.waitFor("error: no option page 999", kStartLimit, mark)) << program.log;
    const std::string listing = program.log.substr(mark);
    int32_t pages = 0, autoSave = -1;
    for (size_t at = listing.find("page "); at != std::string::npos; at = listing.find("\npage ", at + 1)) {
        if (listing.compare(listing.find(": ", at) + 2, 15, "AutoSaveOption ") == 0)
            autoSave = pages;
        pages++;
    }
    ASSERT_GE(autoSave, 0) << listing;

    std::optional<PagePlace> place;
    ASSERT_TRUE(waitForScreen(xwd, server->display, [&](const Screenshot& shot) { return (place = findPage(shot)).has_value(); },
                              kStartLimit))
        << "the window does not show the start page\n"
        << program.log;
    auto click = [&](const Rect& r) {
        const std::string x = std::to_string(place->origin.x + r.left + r.getWidth() / 2);
        const std::string y = std::to_string(place->origin.y + r.top + r.getHeight() / 2);
        return xdo({"mousemove", "--sync", x, y, "click", "1"});
    };
    // The face at the left end of a part, inside its round corners.
    auto faceIs = [&](const Rect& r, const Color& color) {
        return [&, r, color](const Screenshot& shot) {
            return sameColor(shot.at(place->origin.x + r.left + 6, place->origin.y + r.top + r.getHeight() / 2), color);
        };
    };
    const Rect sheet = place->page;
    const Rect tab = OptionsSheetLayout::tab(sheet, autoSave, pages);
    const Rect toggle = OptionsSheetLayout::toggleSwitch(OptionsSheetLayout::row(sheet, 0));
    const Rect apply = OptionsSheetLayout::applyButton(sheet);

    ASSERT_EQ(click(PageLayout::optionsButton(place->page)), 0);
    ASSERT_TRUE(waitForScreen(xwd, server->display, faceIs(OptionsSheetLayout::tab(sheet, 0, pages), place->theme.buttonActive)))
        << "the options dialog does not show its first page";
    ASSERT_EQ(click(tab), 0);
    ASSERT_TRUE(waitForScreen(xwd, server->display, faceIs(tab, place->theme.buttonActive))) << "the tab is not lit";
    ASSERT_EQ(click(toggle), 0);
    ASSERT_TRUE(waitForScreen(xwd, server->display, faceIs(toggle, place->theme.buttonActive))) << "the switch is not on";
    const std::optional<Screenshot> switched = screenshot(xwd, server->display);
    ASSERT_TRUE(switched);
    EXPECT_TRUE(faceIs(apply, place->theme.buttonActive)(*switched)) << "Apply is enabled";
    ASSERT_EQ(click(apply), 0);
    ASSERT_TRUE(waitForScreen(xwd, server->display, faceIs(apply, place->theme.button))) << "Apply stays enabled";

    mark = program.log.size();
    ASSERT_TRUE(program.type("options AutoSaveOption\n"));
    EXPECT_TRUE(program.waitFor("  Application.AutoSaver.enabled = 1", kStepLimit, mark)) << program.log;

    // Close: the start page's "Options" again where the dialog's bar was.
    ASSERT_EQ(click(OptionsSheetLayout::closeButton(sheet)), 0);
    EXPECT_TRUE(waitForScreen(xwd, server->display, faceIs(PageLayout::optionsButton(place->page), place->theme.button)))
        << "the dialog does not close";

    ASSERT_TRUE(program.type("quit\n"));
    EXPECT_EQ(program.wait(), 0) << program.log;
}

TEST_F(WindowProgramTest, TheDemoThroughFaderTapKeyboardLuminanceAndHostLoss) {
    if (!startWithDemoHost())
        return;
    ProgramProcess& host = *demoHost;
    ProgramProcess& program = *demoProgram;
    std::optional<PagePlace>& place = demoPlace;
    auto clickAt = [&](const Point& p) {
        return xdo({"mousemove", "--sync", std::to_string(place->origin.x + p.x), std::to_string(place->origin.y + p.y),
                    "click", "1"});
    };
    auto centre = [](const Rect& r) { return Point{r.left + r.getWidth() / 2, r.top + r.getHeight() / 2}; };
    // The face of a button at its left end, inside its round corners.
    auto faceIs = [&](const Rect& r, const Color& color) {
        return [&, r, color](const Screenshot& shot) {
            return sameColor(shot.at(place->origin.x + r.left + 6, place->origin.y + r.top + r.getHeight() / 2), color);
        };
    };

    size_t mark = program.log.size();
    ASSERT_EQ(clickAt(centre(PageLayout::hostRow(place->page, 0))), 0);
    ASSERT_TRUE(program.waitFor("== host Tessaly 3.0.0.0 (Demo Mode)", kStepLimit, mark)) << program.log;
    ASSERT_TRUE(program.waitFor("channel/ch1: ", kStepLimit, mark)) << program.log;
    const Rect strip = PageLayout::strip(place->page, 0);
    const Rect mute = PageLayout::muteButton(strip);
    ASSERT_TRUE(waitForScreen(xwd, server->display, faceIs(mute, place->theme.button))) << "the window does not show the host";

    // A tap on the fader's cap without a move changes nothing: the mute tapped after it has
    // changed, so the tap has been handled when the volume is read.
    std::string volumeBefore, muteBefore;
    ASSERT_TRUE(typeAndWait(program, "get mixer/channel/ch1/volume", "mixer/channel/ch1/volume = ", &volumeBefore));
    ASSERT_TRUE(typeAndWait(program, "get mixer/channel/ch1/mute", "mixer/channel/ch1/mute = ", &muteBefore));
    const Rect fader = PageLayout::fader(strip);
    std::optional<Screenshot> shot = screenshot(xwd, server->display);
    ASSERT_TRUE(shot);
    int32_t capTop = -1;
    for (int32_t y = fader.top; y < fader.bottom && capTop < 0; y++)
        if (sameColor(shot->at(place->origin.x + fader.left + 4, place->origin.y + y), place->theme.knob))
            capTop = y;
    ASSERT_GE(capTop, 0) << "no fader cap on the screen";
    ASSERT_EQ(clickAt({fader.left + fader.getWidth() / 2, capTop + PageLayout::kKnobHeight / 2}), 0);
    ASSERT_EQ(clickAt(centre(mute)), 0);
    EXPECT_NE(readUntilChanged(program, "mixer/channel/ch1/mute", muteBefore), muteBefore) << program.log;
    std::string volumeAfter;
    ASSERT_TRUE(typeAndWait(program, "get mixer/channel/ch1/volume", "mixer/channel/ch1/volume = ", &volumeAfter));
    EXPECT_EQ(volumeAfter, volumeBefore) << "a tap on the cap moved the fader";

    // The keyboard page shows white and black keys; Escape goes back to the mixer, not to the
    // start page.
    ASSERT_EQ(clickAt(centre(PageLayout::keyboardButton(place->page))), 0);
    const Rect keys = PageLayout::keyboard(place->page);
    auto showsKeys = [&](const Screenshot& screen) {
        bool white = false, black = false;
        for (int32_t x = keys.left; x < keys.right; x++) {
            const Color c = screen.at(place->origin.x + x, place->origin.y + keys.top + keys.getHeight() / 4);
            white = white || (c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200);
            black = black || (c.getRed() < 110 && c.getGreen() < 110 && c.getBlue() < 110);
        }
        return white && black;
    };
    std::optional<Screenshot> keyboard = waitForScreen(xwd, server->display, showsKeys);
    if (!keyboard)
        keyboard = screenshot(xwd, server->display);
    if (keyboard) {
        EXPECT_TRUE(keyboard->writePNG(folder_.path + "/window_keyboard.png"));
    }
    ASSERT_TRUE(keyboard && showsKeys(*keyboard)) << "the keyboard page shows no keys";
    mark = program.log.size();
    ASSERT_EQ(xdo({"key", "Escape"}), 0);
    ASSERT_TRUE(waitForScreen(xwd, server->display, faceIs(PageLayout::soloButton(strip), place->theme.button)))
        << "Escape does not go back to the mixer";
    ASSERT_TRUE(typeAndWait(program, "get mixer/channel/ch1/mute", "mixer/channel/ch1/mute = "));
    EXPECT_EQ(program.log.find("== start page ==", mark), std::string::npos) << "Escape closed the session";

    // The show page: the demo's first patch of its first player lit; a tap on the second
    // chooses it on the host; "Mixer" goes back.
    ASSERT_EQ(clickAt(centre(PageLayout::showButton(place->page))), 0);
    const Rect patch1 = PageLayout::showPatchCell(place->page, 0, 3);  // the demo's three patches
    const Rect patch2 = PageLayout::showPatchCell(place->page, 1, 3);
    std::optional<Screenshot> showPage = waitForScreen(xwd, server->display, faceIs(patch1, place->theme.accent));
    if (!showPage)
        showPage = screenshot(xwd, server->display);
    if (showPage) {
        EXPECT_TRUE(showPage->writePNG(folder_.path + "/window_show.png"));
    }
    ASSERT_TRUE(showPage && faceIs(patch1, place->theme.accent)(*showPage)) << "the show page shows no chosen patch";
    std::string patchBefore;
    ASSERT_TRUE(typeAndWait(program, "get show/players/player1/patchList", "show/players/player1/patchList = ",
                            &patchBefore));
    ASSERT_EQ(clickAt(centre(patch2)), 0);
    EXPECT_TRUE(waitForScreen(xwd, server->display, faceIs(patch2, place->theme.accent))) << "the patch tapped is not lit";
    EXPECT_NE(readUntilChanged(program, "show/players/player1/patchList", patchBefore), patchBefore) << program.log;
    ASSERT_EQ(clickAt(centre(PageLayout::showPagePart(place->page, "mixer"))), 0);
    ASSERT_TRUE(waitForScreen(xwd, server->display, faceIs(PageLayout::soloButton(strip), place->theme.button)))
        << "Mixer does not go back from the show page";

    // The typed luminance turns the window light, then dark again.
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        ASSERT_TRUE(typeAndWait(program, std::string("luminance ") + (dark ? "dark" : "light"), "luminance: "));
        EXPECT_TRUE(waitForScreen(xwd, server->display, [&](const Screenshot& screen) {
            const std::optional<PagePlace> now = findPage(screen);
            return now && now->theme.dark == dark;
        })) << "the window does not follow the luminance";
    }

    // A host that stops answering: the banner comes over the position while the client tries
    // again, and once it gives up the start page says why at the top. A host stopped outright
    // is given up when its server time-out passes, so either may be what the screen shows
    // first; the notice at the top must come within the limit.
    host.signal(SIGSTOP);
    const Rect banner = PageLayout::connectionBanner(place->page);
    const Rect lostLine = PageLayout::lostLine(place->page);
    std::optional<Screenshot> lost = waitForScreen(
        xwd, server->display,
        [&](const Screenshot& shot) {
            return faceIs(lostLine, place->theme.error)(shot) ||
                   (faceIs(PageLayout::soloButton(strip), place->theme.button)(shot) &&
                    faceIs(banner, place->theme.error)(shot));
        },
        kLossLimit);
    host.signal(SIGCONT);
    EXPECT_TRUE(lost) << "neither the connection banner nor the lost host's notice\n" << program.log;

    ASSERT_TRUE(program.type("quit\n"));
    EXPECT_EQ(program.wait(), 0) << program.log;
    host.signal(SIGTERM);
    EXPECT_EQ(host.wait(), 0) << host.log;
}

// The process's device network in a space of its own, made once: the environment decides it
// when the network is first made, so every run of the test uses the space of the first.
const Nembra::Test::TestSpace& floodSpace() {
    static const Nembra::Test::TestSpace space = Nembra::Test::useOwnTestSpace();
    return space;
}

// A host of this process that, once the program speaks, sends it whole marker lists ('OB') of
// 70,000 records as fast as its send queue takes them.
class FloodingHost {
public:
    bool start() {
        floodSpace();
        network = NembraGetNetworkManager();
        if (!network || network->start(0, 0, 0) != Nembra::kResultOk)
            return false;
        const Nembra::ServiceRecord record = Nembra::Test::makeServiceRecord("Tessaly/9.9.9.9 (Flood)", "DAW");
        if (network->publish(&serverId, &received, &record, Nembra::kPublishAnnounce) != Nembra::kResultOk)
            return false;
        flooder = std::thread([this] { run(); });
        return true;
    }
    ~FloodingHost() {
        stopping.store(true);
        if (flooder.joinable())
            flooder.join();
        if (network) {
            network->unpublish(&received);
            network->stop();
        }
    }
    std::atomic<uint64_t> sent{0};

private:
    void run() {
        const std::vector<Nembra::uint8> payload = Tessaly::Test::markerListPayload(70000);
        std::vector<Nembra::uint8> record = Nembra::Test::makeRecord(Nembra::packetCode('O', 'B'), serverId, 0);
        const uint64_t address = uint64_t(uintptr_t(payload.data()));
        const uint32_t length = uint32_t(payload.size());
        const uint32_t event = Tessaly::Test::bigEndianCode("EvDL");
        std::memcpy(record.data() + Nembra::kPayloadAddressOffset, &address, 8);
        std::memcpy(record.data() + Nembra::kPayloadLengthOffset, &length, 4);
        std::memcpy(record.data() + 32, &event, 4);
        while (!stopping.load()) {
            pollfd ready{network->getPollDescriptor(), POLLIN, 0};
            ::poll(&ready, 1, 5);  // the host's loop: its network, or the next round of sending
            network->poll();
            if (received.packets.empty())
                continue;
            const uint32_t client = received.packets.front().header.sender;
            std::memcpy(record.data() + 12, &client, 4);
            while (network->sendPacket(Nembra::Test::asHeader(record), 0) == Nembra::kResultOk)
                sent.fetch_add(1);
            if (received.packets.size() > 1024)
                received.packets.resize(1);
        }
    }

    Nembra::INetworkManager* network = nullptr;
    Nembra::Test::PacketLog received;
    Nembra::uint32 serverId = 0;
    std::thread flooder;
    std::atomic<bool> stopping{false};
};

TEST_F(WindowProgramTest, ClosingTheWindowWhileTheHostFloodsEndsTheProgramSoon) {
    if (!startDisplay())
        return;
    space = floodSpace();
    FloodingHost host;
    ASSERT_TRUE(host.start());

    ProgramProcess program(TESSALY_PROGRAM, {}, programVariables(), true, true);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitFor("host 1: Tessaly | 9.9.9.9 (Flood)", kStartLimit)) << program.log;
    std::optional<PagePlace> place;
    ASSERT_TRUE(waitForHostRow(place)) << "the window does not show the host's row\n" << program.log;
    const size_t mark = program.log.size();
    ASSERT_TRUE(program.type("open 1\n"));
    const auto floodBy = std::chrono::steady_clock::now() + kStepLimit;
    while (host.sent.load() < 8 && std::chrono::steady_clock::now() < floodBy)
        program.waitFor("\n", 100ms, program.log.size());
    ASSERT_GE(host.sent.load(), 8u) << program.log.substr(mark);

    const ToolResult found = runTool({xdotool, "search", "--name", "^Tessaly Remote$"}, {{"DISPLAY", server->display}});
    ASSERT_EQ(found.status, 0) << "no window named Tessaly Remote";
    const auto closeAt = std::chrono::steady_clock::now();
    size_t at = 0;
    int requested = 0;
    while (at < found.output.size()) {
        const size_t lineEnd = std::min(found.output.find('\n', at), found.output.size());
        const std::string id = found.output.substr(at, lineEnd - at);
        at = lineEnd + 1;
        if (!id.empty())
            requested += window_program_test::requestWindowClose(server->display, std::stoul(id)) ? 1 : 0;
    }
    ASSERT_GT(requested, 0);
    // The program ends well within 1 s; the margin is for a loaded machine and the sanitizers.
    const int status = program.waitUpTo(10s);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - closeAt);
    if (status < 0) {
        program.signal(SIGKILL);
        program.wait();
    }
    EXPECT_EQ(status, 0) << "closing the window did not end the program\n" << program.log.substr(mark);
    RecordProperty("close_ms", std::to_string(took.count()));
    std::printf("closing the window ended the program after %lld ms, %llu lists sent\n",
                static_cast<long long>(took.count()), static_cast<unsigned long long>(host.sent.load()));
}

// While the host floods the program with marker lists faster than it takes them, the window
// still draws what a tap changed: "Options" opens the options dialog, its close button closes it.
TEST_F(WindowProgramTest, TheWindowDrawsWhatATapChangedWhileTheHostFloods) {
    if (!startDisplay())
        return;
    space = floodSpace();
    FloodingHost host;
    ASSERT_TRUE(host.start());

    ProgramProcess program(TESSALY_PROGRAM, {}, programVariables(), true, true);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitFor("host 1: Tessaly | 9.9.9.9 (Flood)", kStartLimit)) << program.log;
    // The options dialog's pages, for the places of its tabs (the error ends the list).
    size_t mark = program.log.size();
    ASSERT_TRUE(program.type("options\noptions 999\n"));
    ASSERT_TRUE(program.waitFor("error: no option page 999", kStepLimit, mark)) << program.log;
    const std::string listing = program.log.substr(mark);
    int32_t pages = 0;
    for (size_t at = listing.find("page "); at != std::string::npos; at = listing.find("\npage ", at + 1))
        pages++;
    ASSERT_GT(pages, 0) << listing;
    std::optional<PagePlace> place;
    ASSERT_TRUE(waitForHostRow(place)) << "the window does not show the host's row\n" << program.log;

    auto click = [&](const Rect& r) {
        const std::string x = std::to_string(place->origin.x + r.left + r.getWidth() / 2);
        const std::string y = std::to_string(place->origin.y + r.top + r.getHeight() / 2);
        return xdo({"mousemove", "--sync", x, y, "click", "1"});
    };
    auto faceIs = [&](const Rect& r, const Color& color) {
        return [&, r, color](const Screenshot& shot) {
            return sameColor(shot.at(place->origin.x + r.left + 6, place->origin.y + r.top + r.getHeight() / 2), color);
        };
    };
    const Rect sheet = place->page;
    // The milliseconds from a tap on "Options" until the dialog is drawn, and from a tap on its
    // close button until it is gone; -1 when it is not drawn.
    auto openAndClose = [&](long long& openMs, long long& closeMs) {
        openMs = closeMs = -1;
        auto tapped = std::chrono::steady_clock::now();
        if (click(PageLayout::optionsButton(place->page)) != 0 ||
            !waitForScreen(xwd, server->display,
                           faceIs(OptionsSheetLayout::tab(sheet, 0, pages), place->theme.buttonActive)))
            return;
        openMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tapped).count();
        tapped = std::chrono::steady_clock::now();
        if (click(OptionsSheetLayout::closeButton(sheet)) != 0 ||
            !waitForScreen(xwd, server->display, faceIs(PageLayout::optionsButton(place->page), place->theme.button)))
            return;
        closeMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tapped).count();
    };
    long long quietOpen = 0, quietClose = 0;
    openAndClose(quietOpen, quietClose);
    ASSERT_GE(quietClose, 0) << "the options dialog does not open and close without a flood";

    mark = program.log.size();
    ASSERT_TRUE(program.type("open 1\n"));
    const auto floodBy = std::chrono::steady_clock::now() + kStepLimit;
    while (host.sent.load() < 8 && std::chrono::steady_clock::now() < floodBy)
        program.waitFor("\n", 100ms, program.log.size());
    ASSERT_GE(host.sent.load(), 8u) << program.log.substr(mark);

    long long openMs = 0, closeMs = 0;
    openAndClose(openMs, closeMs);
    EXPECT_GE(openMs, 0) << "the options dialog is not drawn while the host floods the program";
    EXPECT_GE(closeMs, 0) << "the closed dialog is not drawn away while the host floods the program";
    RecordProperty("flood_open_ms", std::to_string(openMs));
    std::printf("the options dialog drawn after %lld ms and gone after %lld ms; without a flood %lld and %lld ms\n",
                openMs, closeMs, quietOpen, quietClose);
    ASSERT_TRUE(program.type("quit\n"));
    EXPECT_EQ(program.waitUpTo(kStepLimit), 0) << program.log.substr(mark);
}

// The demo host's song strip on the host page: a tap right of the middle locates there (50
// pixels a second at the default zoom), a drag to the left moves the song on and settles on the
// nearest bar (2 seconds at 120 per minute), and the wheel up zooms in (a tap then locates by
// 0.013 seconds a pixel, from the position's whole pixel).
TEST_F(WindowProgramTest, TheSongStripScrollsZoomsAndLocatesTheDemoHost) {
    if (!startWithDemoHost())
        return;
    ProgramProcess& program = *demoProgram;
    std::optional<PagePlace>& place = demoPlace;
    auto at = [&](const Point& p) {
        return std::vector<std::string>{std::to_string(place->origin.x + p.x), std::to_string(place->origin.y + p.y)};
    };
    auto centre = [](const Rect& r) { return Point{r.left + r.getWidth() / 2, r.top + r.getHeight() / 2}; };
    size_t mark = program.log.size();
    const auto row = at(centre(PageLayout::hostRow(place->page, 0)));
    ASSERT_EQ(xdo({"mousemove", "--sync", row[0], row[1], "click", "1"}), 0);
    ASSERT_TRUE(program.waitFor("lyrics: The lights", kStepLimit, mark)) << program.log;

    // The strip on the screen: the song position's line in its middle.
    const Rect strip = PageLayout::songStrip(place->page, demoHostParts());
    ASSERT_FALSE(strip.isEmpty());
    const Point middle = centre(strip);
    ASSERT_TRUE(waitForScreen(xwd, server->display, [&](const Screenshot& shot) {
        return sameColor(shot.at(place->origin.x + middle.x, place->origin.y + middle.y), place->theme.soloOn) ||
               sameColor(shot.at(place->origin.x + middle.x - 1, place->origin.y + middle.y), place->theme.soloOn);
    })) << "the window does not show the song strip";

    auto tap = [&](int32_t x) {
        const auto p = at({middle.x + x, middle.y});
        return xdo({"mousemove", "--sync", p[0], p[1], "click", "1"});
    };
    // Waits for the console's position line of the host's answer.
    auto located = [&](const char* seconds) {
        return program.waitFor(std::string("position: 00:00:") + seconds, kStepLimit, mark);
    };

    mark = program.log.size();
    ASSERT_EQ(tap(100), 0);
    EXPECT_TRUE(located("02.000")) << "a tap does not locate\n" << program.log;

    mark = program.log.size();
    std::vector<std::string> drag{"mousemove", "--sync", at(middle)[0], at(middle)[1], "mousedown", "1"};
    for (int32_t x : {-20, -60, -100, -130}) {
        const auto p = at({middle.x + x, middle.y});
        drag.insert(drag.end(), {"mousemove", "--sync", p[0], p[1]});
    }
    drag.insert(drag.end(), {"mouseup", "1"});
    ASSERT_EQ(xdo(drag), 0);
    EXPECT_TRUE(located("04.000")) << "a drag does not settle on the bar\n" << program.log;

    const auto over = at(middle);
    ASSERT_EQ(xdo({"mousemove", "--sync", over[0], over[1], "click", "4"}), 0);
    mark = program.log.size();
    ASSERT_EQ(tap(100), 0);
    // 4 s lie at pixel 308 (307.7 rounded), the tap at 408: 5.304 s.
    EXPECT_TRUE(located("05.304")) << "the wheel does not zoom in\n" << program.log;

    ASSERT_TRUE(program.type("quit\n"));
    EXPECT_EQ(program.wait(), 0) << program.log;
}

// The demo host's song on the lyrics page: the line being sung in the accent colour; while the
// host plays, the marked line moves on down the page with the song.
TEST_F(WindowProgramTest, TheLyricsPageFollowsTheDemoHostsSong) {
    if (!startWithDemoHost())
        return;
    ProgramProcess& host = *demoHost;
    ProgramProcess& program = *demoProgram;
    std::optional<PagePlace>& place = demoPlace;
    auto clickAt = [&](const Point& p) {
        return xdo({"mousemove", "--sync", std::to_string(place->origin.x + p.x), std::to_string(place->origin.y + p.y),
                    "click", "1"});
    };
    auto centre = [](const Rect& r) { return Point{r.left + r.getWidth() / 2, r.top + r.getHeight() / 2}; };
    const size_t mark = program.log.size();
    ASSERT_EQ(clickAt(centre(PageLayout::hostRow(place->page, 0))), 0);
    ASSERT_TRUE(program.waitFor("lyrics: The lights", kStepLimit, mark)) << "the host's lyrics do not come\n" << program.log;
    const Rect button = PageLayout::lyricsButton(place->page);
    ASSERT_FALSE(button.isEmpty());
    ASSERT_TRUE(waitForScreen(xwd, server->display, [&](const Screenshot& shot) {
        return sameColor(shot.at(place->origin.x + button.left + 6, place->origin.y + button.top + button.getHeight() / 2),
                         place->theme.button);
    })) << "the window does not show the host";
    ASSERT_EQ(clickAt(centre(button)), 0);

    // The topmost row of the lyrics with a pixel in the accent colour: the line being sung.
    const Rect area = PageLayout::lyricsArea(place->page);
    auto sungRow = [&](const Screenshot& shot) {
        for (int32_t y = area.top; y < area.bottom; y++)
            for (int32_t x = area.left; x < area.right; x++)
                if (sameColor(shot.at(place->origin.x + x, place->origin.y + y), place->theme.accent))
                    return y;
        return -1;
    };
    int32_t first = -1;
    std::optional<Screenshot> shown = waitForScreen(xwd, server->display, [&](const Screenshot& shot) {
        first = sungRow(shot);
        return first >= 0;
    });
    if (shown)
        EXPECT_TRUE(shown->writePNG(folder_.path + "/window_lyrics.png"));
    ASSERT_GE(first, 0) << "no line is marked as sung\n" << program.log;

    ASSERT_TRUE(typeAndWait(program, "play", "transport: playing"));
    int32_t later = -1;
    EXPECT_TRUE(waitForScreen(xwd, server->display, [&](const Screenshot& shot) {
        later = sungRow(shot);
        return later > first;
    })) << "the marked line does not follow the song (row " << first << ", then " << later << ")\n" << program.log;
    ASSERT_TRUE(typeAndWait(program, "stop", "transport: stopped"));

    // Ctrl with one notch of the wheel up over the lyrics: a quarter larger than the first
    // start's 36, kept in the settings.
    ASSERT_EQ(xdo({"mousemove", "--sync", std::to_string(place->origin.x + area.left + 40),
                   std::to_string(place->origin.y + area.top + 40), "keydown", "ctrl", "click", "4", "keyup", "ctrl"}),
              0);

    // Escape goes back to the mixer.
    const Rect mute = PageLayout::muteButton(PageLayout::strip(place->page, 0));
    ASSERT_EQ(xdo({"key", "Escape"}), 0);
    EXPECT_TRUE(waitForScreen(xwd, server->display, [&](const Screenshot& shot) {
        return sameColor(shot.at(place->origin.x + mute.left + 6, place->origin.y + mute.top + mute.getHeight() / 2),
                         place->theme.button);
    })) << "Escape does not go back to the mixer";

    ASSERT_TRUE(program.type("quit\n"));
    EXPECT_EQ(program.wait(), 0) << program.log;
    host.signal(SIGTERM);
    EXPECT_EQ(host.wait(), 0) << host.log;

    std::ifstream file(folder_.path + "/apps/Tessaly Remote.settings");
    const std::string settings((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t size = settings.find("displayFontSize=\"");
    ASSERT_NE(size, std::string::npos) << settings;
    EXPECT_DOUBLE_EQ(std::strtod(settings.c_str() + size + 17, nullptr), 45.0) << settings.substr(size, 30);
}

// The host page at every window size from a phone held upright to a studio screen: after each
// change of the window's size the page fills the window and its bar and transport, and the
// strips of a window held sideways, are where the layout puts them at that size.
TEST_F(WindowProgramTest, TheHostPageIsLaidOutAnewAtEveryWindowSize) {
    if (!startDisplay("2560x1440x24"))
        return;
    ProgramProcess program(TESSALY_PROGRAM, {}, programVariables(), true, true);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(waitForScreen(xwd, server->display, [&](const Screenshot& shot) { return findPage(shot).has_value(); },
                              kStartLimit))
        << "the window does not show the start page\n"
        << program.log;
    const std::string window = findWindow();
    ASSERT_FALSE(window.empty()) << "no window named \"Tessaly Remote\"";
    size_t mark = program.log.size();
    ASSERT_TRUE(program.type("demo\n"));
    ASSERT_TRUE(program.waitFor("channel/ch1: ", kStepLimit, mark)) << program.log;

    const struct {
        int32_t width, height;
    } sizes[] = {{480, 800}, {800, 600}, {1024, 640}, {1280, 800}, {1920, 1080}, {2560, 1440}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        ASSERT_EQ(xdo({"windowsize", window, std::to_string(size.width), std::to_string(size.height)}), 0);
        std::optional<PagePlace> place;
        const Rect page{0, 0, size.width, size.height};
        // The face of a button above its title, inside its round corners.
        auto faceIs = [&](const Screenshot& shot, const Rect& r, const Color& color) {
            return !r.isEmpty() &&
                   sameColor(shot.at(place->origin.x + r.left + r.getWidth() / 2, place->origin.y + r.top + 4), color);
        };
        const bool sideways = size.width > size.height;
        const std::optional<Screenshot> shot = waitForScreen(xwd, server->display, [&](const Screenshot& screen) {
            place = findPage(screen);
            if (!place || place->page != page)
                return false;
            bool placed = faceIs(screen, PageLayout::backButton(page), place->theme.button);
            for (int32_t i = 0; i < 3; i++)
                placed = placed && faceIs(screen, PageLayout::transportButton(page, i), place->theme.button);
            if (sideways)
                placed = placed && faceIs(screen, PageLayout::muteButton(PageLayout::strip(page, 0)), place->theme.button);
            return placed;
        });
        EXPECT_TRUE(shot) << "the page is not laid out at the window's size"
                          << (place ? " (the page found is " + std::to_string(place->page.getWidth()) + "x" +
                                          std::to_string(place->page.getHeight()) + ")"
                                    : std::string(" (no page found)"));
    }
    ASSERT_TRUE(program.type("quit\n"));
    EXPECT_EQ(program.wait(), 0) << program.log;
}

// The window's size and place are kept across a restart; a window larger than the screen and
// off it comes back inside.
TEST_F(WindowProgramTest, TheWindowComesBackAtItsSizeAndPlaceAfterARestart) {
    if (!startDisplay())
        return;
    const ProgramProcess::Variables variables = programVariables();
    const struct {
        const char* what;
        int32_t width, height, left, top;  // as the window is left
        Rect expected;                     // the page on the screen after the restart
    } steps[] = {
        {"inside the screen", 800, 600, 200, 100, {200, 100, 1000, 700}},
        {"larger than the screen and off it", 3000, 2000, 2000, 1500, {0, 0, 1280, 800}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        {
            ProgramProcess program(TESSALY_PROGRAM, {}, variables, true, true);
            ASSERT_TRUE(program.started());
            ASSERT_TRUE(waitForScreen(xwd, server->display, [&](const Screenshot& shot) { return findPage(shot).has_value(); },
                                      kStartLimit))
                << program.log;
            const std::string window = findWindow();
            ASSERT_FALSE(window.empty());
            ASSERT_EQ(xdo({"windowsize", window, std::to_string(step.width), std::to_string(step.height)}), 0);
            ASSERT_EQ(xdo({"windowmove", window, std::to_string(step.left), std::to_string(step.top)}), 0);
            // The program has the new geometry once the X server tells it so: the page shows
            // at its new place and size (or, off the screen, the server reports it).
            const std::string geometry = "Position: " + std::to_string(step.left) + "," + std::to_string(step.top);
            const auto end = std::chrono::steady_clock::now() + kStepLimit;
            bool moved = false;
            while (!moved && std::chrono::steady_clock::now() < end)
                moved = runTool({xdotool, "getwindowgeometry", window}, {{"DISPLAY", server->display}}).output.find(geometry) !=
                        std::string::npos;
            ASSERT_TRUE(moved);
            const Rect left{step.left, step.top, step.left + step.width, step.top + step.height};
            if (left.intersected({0, 0, 1280, 800}) == left)
                ASSERT_TRUE(waitForScreen(xwd, server->display, [&](const Screenshot& shot) {
                    const std::optional<PagePlace> place = findPage(shot);
                    return place && place->origin == Point{step.left, step.top} &&
                           place->page == Rect(0, 0, step.width, step.height);
                }));
            ASSERT_TRUE(program.type("quit\n"));
            ASSERT_EQ(program.wait(), 0) << program.log;
        }
        ProgramProcess program(TESSALY_PROGRAM, {}, variables, true, true);
        ASSERT_TRUE(program.started());
        std::optional<PagePlace> place;
        EXPECT_TRUE(waitForScreen(xwd, server->display, [&](const Screenshot& shot) {
            place = findPage(shot);
            if (!place)
                return false;
            Rect shown = place->page;
            shown.offset(place->origin.x, place->origin.y);
            return shown == step.expected;
        }, kStartLimit))
            << (place ? "the page is at " + std::to_string(place->origin.x) + "," + std::to_string(place->origin.y) +
                            " " + std::to_string(place->page.getWidth()) + "x" + std::to_string(place->page.getHeight())
                      : std::string("no page"));
        ASSERT_TRUE(program.type("quit\n"));
        EXPECT_EQ(program.wait(), 0) << program.log;
    }
}

// The window keeps its page drawn and hands GTK only the pixels that a frame changed. After the
// demo host played (meters, position and song strip changing at every frame) and stopped, the
// screen shows the very pixels of the same page drawn afresh (the window resized away and back).
TEST_F(WindowProgramTest, AfterPlayingTheScreenShowsWhatAFreshDrawShows) {
    if (!startDisplay())
        return;
    ProgramProcess program(TESSALY_PROGRAM, {}, programVariables(), true, true);
    ASSERT_TRUE(program.started());
    std::optional<PagePlace> place;
    ASSERT_TRUE(waitForScreen(xwd, server->display,
                              [&](const Screenshot& shot) { return (place = findPage(shot)).has_value(); },
                              kStartLimit))
        << "the window does not show the start page\n"
        << program.log;
    const Rect page = place->page;
    const std::string window = findWindow();
    ASSERT_FALSE(window.empty()) << "no window named \"Tessaly Remote\"";
    size_t mark = program.log.size();
    ASSERT_TRUE(program.type("demo\n"));
    ASSERT_TRUE(program.waitFor("channel/ch1: ", kStepLimit, mark)) << program.log;
    mark = program.log.size();
    ASSERT_TRUE(program.type("play\n"));
    ASSERT_TRUE(program.waitFor("position: 00:00:02", kStepLimit, mark)) << program.log;
    ASSERT_TRUE(program.type("stop\n"));

    // The page as it stays once the meters fell: the same pixels for longer than a channel's
    // peak mark is held, since a mark takes the fallen level only when its hold is over (a
    // shorter quiet spell can end with the marks still up).
    const auto quiet = std::chrono::milliseconds(Quorix::adopt(new Quorix::MeterAnimator)->peakHold) + 1s;
    auto settled = [&](const Rect& expected) {
        std::optional<Screenshot> last;
        auto since = std::chrono::steady_clock::now();
        return waitForScreen(xwd, server->display, [&](const Screenshot& shot) {
            const auto now = std::chrono::steady_clock::now();
            const std::optional<PagePlace> found = findPage(shot);
            if (!found || found->page != expected || !last || last->pixels != shot.pixels) {
                last = shot;
                since = now;
                return false;
            }
            return now - since >= quiet;
        });
    };
    const std::optional<Screenshot> played = settled(page);
    ASSERT_TRUE(played) << "the page does not settle after the host stopped\n" << program.log;

    ASSERT_EQ(xdo({"windowsize", window, std::to_string(page.getWidth() - 24), std::to_string(page.getHeight() - 40)}),
              0);
    ASSERT_TRUE(settled({0, 0, page.getWidth() - 24, page.getHeight() - 40})) << "the window was not made smaller";
    ASSERT_EQ(xdo({"windowsize", window, std::to_string(page.getWidth()), std::to_string(page.getHeight())}), 0);
    const std::optional<Screenshot> fresh = settled(page);
    ASSERT_TRUE(fresh) << "the window did not come back to its size";

    int32_t differing = 0;
    Rect where;
    for (int32_t y = 0; y < page.getHeight(); y++)
        for (int32_t x = 0; x < page.getWidth(); x++)
            if (!sameColor(played->at(place->origin.x + x, place->origin.y + y),
                           fresh->at(place->origin.x + x, place->origin.y + y))) {
                differing++;
                where = where.united({x, y, x + 1, y + 1});
            }
    EXPECT_EQ(differing, 0) << "pixels left stale in " << where.left << "," << where.top << " - " << where.right
                            << "," << where.bottom << " (window_played.png, window_fresh.png)";
    if (differing > 0) {
        played->writePNG(folder_.path + "/window_played.png");
        fresh->writePNG(folder_.path + "/window_fresh.png");
    }
    ASSERT_TRUE(program.type("quit\n"));
    EXPECT_EQ(program.wait(), 0) << program.log;
}

// The show page and the markers move the song of a real demo host: a tap on a section of the
// show's strip asks for it at its time, a double tap goes there at once; the console's "marker N"
// answers when the host reports the song at the marker, and its rows show the section that
// follows the song.
TEST_F(WindowProgramTest, TheShowPageAndTheMarkersMoveTheDemoHostsSong) {
    if (!startWithDemoHost())
        return;
    ProgramProcess& program = *demoProgram;
    std::optional<PagePlace>& place = demoPlace;
    auto at = [&](const Point& p) {
        return std::vector<std::string>{std::to_string(place->origin.x + p.x), std::to_string(place->origin.y + p.y)};
    };
    auto centre = [](const Rect& r) { return Point{r.left + r.getWidth() / 2, r.top + r.getHeight() / 2}; };
    size_t mark = program.log.size();
    const auto row = at(centre(PageLayout::hostRow(place->page, 0)));
    ASSERT_EQ(xdo({"mousemove", "--sync", row[0], row[1], "click", "1"}), 0);
    ASSERT_TRUE(program.waitFor("== host Tessaly 3.0.0.0 (Demo Mode)", kStepLimit, mark)) << program.log;
    ASSERT_TRUE(program.waitFor("lyrics: The lights", kStepLimit, mark)) << program.log;

    // The markers: the answer comes with the host's report of the song there.
    mark = program.log.size();
    ASSERT_TRUE(program.type("marker 3\n"));
    ASSERT_TRUE(program.waitFor("recalled #2", kStepLimit, mark)) << program.log;
    EXPECT_TRUE(program.waitFor("position: 00:02:00.000", kStepLimit, mark)) << program.log;
    EXPECT_TRUE(program.waitFor("marker 2: 00:02:00.000 #2", kStepLimit)) << program.log;

    // A tap on a marker row of the window recalls it: the host's song goes there.
    const Rect markers = PageLayout::markerList(place->page);
    ASSERT_FALSE(markers.isEmpty());
    const int32_t thirdRow = markers.top + PageLayout::kListHeaderHeight + 2 * PageLayout::kMarkerRowHeight +
                             PageLayout::kMarkerRowHeight / 2;
    const auto marker3 = at({markers.left + markers.getWidth() / 2, thirdRow});
    mark = program.log.size();
    ASSERT_EQ(xdo({"mousemove", "--sync", marker3[0], marker3[1], "click", "1"}), 0);
    EXPECT_TRUE(program.waitFor("position: 00:04:00.000", kStepLimit, mark)) << "a tap on a marker does not recall it\n"
                                                                             << program.log;

    // The show page: the current item's sections across the show's strip (0 to 100 s).
    const auto showButton = at(centre(PageLayout::showButton(place->page)));
    ASSERT_EQ(xdo({"mousemove", "--sync", showButton[0], showButton[1], "click", "1"}), 0);
    const Rect patch1 = PageLayout::showPatchCell(place->page, 0, 3);
    ASSERT_TRUE(waitForScreen(xwd, server->display, [&](const Screenshot& shot) {
        return sameColor(shot.at(place->origin.x + patch1.left + 6, place->origin.y + patch1.top + patch1.getHeight() / 2),
                         place->theme.accent);
    })) << "the window does not show the show page";
    ASSERT_TRUE(typeAndWait(program, "item 1", "item 1 asked of the host"));
    std::string current;
    ASSERT_TRUE(typeAndWait(program, "get show/transport/currentItemIndex", "show/transport/currentItemIndex = ", &current));
    const Rect strip = PageLayout::showPagePart(place->page, "show overview");
    ASSERT_FALSE(strip.isEmpty());
    const Rect inner(strip.left + 4, strip.top + 4, strip.right - 4, strip.bottom - 4);
    // The middle of the section from..to seconds, in the strip's upper band.
    auto sectionAt = [&](double from, double to) {
        const int32_t x = inner.left + int32_t((from + to) / 2 / 100.0 * inner.getWidth());
        return at({x, inner.top + inner.getHeight() / 4});
    };

    std::string target;
    ASSERT_TRUE(typeAndWait(program, "get show/transport/targetSectionIndex", "show/transport/targetSectionIndex = ", &target));
    const auto chorus = sectionAt(50, 80);
    ASSERT_EQ(xdo({"mousemove", "--sync", chorus[0], chorus[1], "click", "1"}), 0);
    EXPECT_EQ(readUntilChanged(program, "show/transport/targetSectionIndex", target), "2")
        << "a tap does not ask for the section at its time\n" << program.log;

    std::string section;
    ASSERT_TRUE(typeAndWait(program, "get show/transport/currentSectionIndex", "show/transport/currentSectionIndex = ", &section));
    const auto outro = sectionAt(80, 100);
    mark = program.log.size();
    ASSERT_EQ(xdo({"mousemove", "--sync", outro[0], outro[1], "click", "--repeat", "2", "--delay", "60", "1"}), 0);
    EXPECT_EQ(readUntilChanged(program, "show/transport/currentSectionIndex", section), "3")
        << "a double tap does not go to the section at once\n" << program.log;
    EXPECT_TRUE(program.waitFor("position: 00:01:20.000", kStepLimit, mark)) << program.log;

    // The console's "section N now" moves the song as well.
    mark = program.log.size();
    ASSERT_TRUE(typeAndWait(program, "section 2 now", "section 2 now asked of the host"));
    EXPECT_TRUE(program.waitFor("position: 00:00:20.000", kStepLimit, mark)) << program.log;

    ASSERT_TRUE(program.type("quit\n"));
    EXPECT_EQ(program.wait(), 0) << program.log;
}

// A host of this process that, once the program speaks, describes a tree of four strips, sends
// one whole marker list of 32,768 records and then, at rest, an empty meter block every 0.1 s.
class MarkerListHost {
public:
    bool start() {
        floodSpace();
        network = NembraGetNetworkManager();
        if (!network || network->start(0, 0, 0) != Nembra::kResultOk)
            return false;
        const Nembra::ServiceRecord record = Nembra::Test::makeServiceRecord("Tessaly/9.9.9.9 (Markers)", "DAW");
        if (network->publish(&serverId, &received, &record, Nembra::kPublishAnnounce) != Nembra::kResultOk)
            return false;
        sender = std::thread([this] { run(); });
        return true;
    }
    ~MarkerListHost() {
        stopping.store(true);
        if (sender.joinable())
            sender.join();
        if (network) {
            network->unpublish(&received);
            network->stop();
        }
    }

private:
    void run() {
        const std::vector<Nembra::uint8> tree = Tessaly::Test::treeDescriptionPayload(4);
        const std::vector<Nembra::uint8> markers = Tessaly::Test::markerListPayload(32768);
        std::vector<Nembra::uint8> describing = Nembra::Test::makeRecord(Nembra::packetCode('M', 'J'), serverId, 0);
        std::vector<Nembra::uint8> list = Nembra::Test::makeRecord(Nembra::packetCode('O', 'B'), serverId, 0);
        std::vector<Nembra::uint8> meters = Nembra::Test::makeRecord(Nembra::packetCode('B', 'M'), serverId, 0);
        const auto payload = [](std::vector<Nembra::uint8>& record, const std::vector<Nembra::uint8>& bytes) {
            const uint64_t address = uint64_t(uintptr_t(bytes.data()));
            const uint32_t length = uint32_t(bytes.size());
            std::memcpy(record.data() + Nembra::kPayloadAddressOffset, &address, 8);
            std::memcpy(record.data() + Nembra::kPayloadLengthOffset, &length, 4);
        };
        payload(describing, tree);
        payload(list, markers);
        const uint32_t event = Tessaly::Test::bigEndianCode("EvDL");
        std::memcpy(list.data() + 32, &event, 4);
        int turn = 0;
        auto next = std::chrono::steady_clock::now();
        while (!stopping.load()) {
            pollfd ready{network->getPollDescriptor(), POLLIN, 0};
            ::poll(&ready, 1, 10);
            network->poll();
            if (received.packets.empty() || std::chrono::steady_clock::now() < next)
                continue;
            std::vector<Nembra::uint8>& record = turn == 0 ? describing : turn == 1 ? list : meters;
            std::memcpy(record.data() + 12, &received.packets.front().header.sender, 4);
            if (network->sendPacket(Nembra::Test::asHeader(record), 0) == Nembra::kResultOk && turn < 2)
                turn++;
            next = std::chrono::steady_clock::now() + (turn < 2 ? 0ms : 100ms);
            if (received.packets.size() > 1024)
                received.packets.resize(1);
        }
    }

    Nembra::INetworkManager* network = nullptr;
    Nembra::Test::PacketLog received;
    Nembra::uint32 serverId = 0;
    std::thread sender;
    std::atomic<bool> stopping{false};
};

// A long marker list keeps the window busy only while it comes: afterwards, with the host at
// rest, typed lines are answered and "quit" ends the program at once, not after page reads of
// every marker.
TEST_F(WindowProgramTest, AfterALongMarkerListTypedLinesAndQuitAreAnsweredSoon) {
    if (!startDisplay())
        return;
    space = floodSpace();
    MarkerListHost host;
    ASSERT_TRUE(host.start());

    ProgramProcess program(TESSALY_PROGRAM, {}, programVariables(), true, true);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitFor("host 1: Tessaly | 9.9.9.9 (Markers)", kStartLimit)) << program.log;
    std::optional<PagePlace> place;
    ASSERT_TRUE(waitForHostRow(place)) << "the window does not show the host's row\n" << program.log;
    size_t mark = program.log.size();
    ASSERT_TRUE(program.type("open 1\n"));
    ASSERT_TRUE(program.waitFor("marker 32768: ", kStepLimit, mark)) << program.log.substr(mark, 4000);

    // Well within 1 s each; the margin is for a loaded machine and the sanitizers.
    constexpr auto kAnswerLimit = 10s;
    for (int i = 0; i < 3; i++) {
        mark = program.log.size();
        const auto typed = std::chrono::steady_clock::now();
        ASSERT_TRUE(program.type("get transport/tempo\n"));
        EXPECT_TRUE(program.waitFor("transport/tempo = ", kAnswerLimit, mark)) << program.log.substr(mark);
        std::printf("a typed line was answered after %lld ms\n",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - typed)
                                               .count()));
    }
    const auto quitAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(program.type("quit\n"));
    const int status = program.waitUpTo(kAnswerLimit);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - quitAt);
    if (status < 0) {
        program.signal(SIGKILL);
        program.wait();
    }
    EXPECT_EQ(status, 0) << "quit did not end the program in time";
    std::printf("quit ended the program after %lld ms\n", static_cast<long long>(took.count()));
}

}  // namespace window_program_test
