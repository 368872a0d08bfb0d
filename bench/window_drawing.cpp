// The window's host page drawn with cairo, and the windowed program as a process.
//
// Drawing: the built-in demo host's page at 1280x800 logical pixels, content scale 1 and 2 (the
// argument), the transport playing and the meters at levels spread over their range. At that size the
// page shows 8 of the demo's 16 channel strips (the rest are on the next channel page), the
// transport, the position, the tempo and the markers. A strip's meter is a level meter view
// (stereo: two bars) with its dB scale, whose bitmaps are painted with cairo once.
//   Frame/Views          PageContent::draw of the whole page into one cairo image port (aim:
//                        under 2 ms at scale 1).
//   Frame/ViewsNewPort   a new port (a new image surface) and the whole page drawn into it: what
//                        a frame costs a window that keeps no image between frames (the window
//                        keeps its port and draws only what changed, as Meters/Views does).
//   Frame/DirectCairo    the peer: the same filled rectangles, round rectangles, lines and text
//                        runs (the page's own calls, recorded once) drawn straight with cairo
//                        and pango into an image surface of the same size and scale, one
//                        PangoLayout reused: the floor any view layer pays.
//   Meters/Views         a meter-only update: the page shown with the other of two sets of
//                        levels (the meter models read them; the meters that changed are
//                        invalidated), then PageContent::draw (the page's background under each
//                        piece and every view that overlaps it; aim: under 0.3 ms at scale 1).
//   Meters/DirectCairo   the peer: the calls that update made, recorded once, drawn straight
//                        (image copies from surfaces of the same sizes).
//   Meters/MeterFills    the simplest meter there is: per meter a back fill and one level fill
//                        drawn straight with cairo (the plain bar that the level meter views
//                        replaced), at the same levels.
// Counters: fills (rectangles and round rectangles), lines, text runs and image copies per
// frame or update.
// Figures with the pages drawn by the control layer (Release, g++, scale 1, 3 repetitions, on a
// machine loaded by other builds, load 8-12 on 8 cores): Frame/Views 0.69 ms (DirectCairo
// 0.81 ms), Meters/Views 93 us (DirectCairo 128 us).
//
// Reading: what the window does at each refresh before it draws.
//   Page/Read               readHostPage of the demo host's tree (playing, 16 channels).
//   Page/ReadHeldParameters the peer: the same texts and levels read from the parameters,
//                           found once beforehand (no lookups by name or path).
//
// Process: tessaly-remote with its built-in demo host opened and playing ("demo" and "play" on
// its standard input), measured over 10 s once the console shows the meters moving: its share
// of one core (utime + stime from /proc) and its peak RSS (VmHWM; aims: under 5 % and under
// 150 MiB).
//   Program/Window       on an X server of the run's own (Xvfb, 1280x800x24), GTK's cairo
//                        renderer without GL (the program's own choice), the window at its
//                        default size.
//   Program/Console      the peer: the same program with --console over the same 10 s.
// Figures (Release, clang; alternated in one run, 3 rounds), on a quiet machine (load 0.2) and
// at a load of 23-25 on 8 cores:
//                                                                                   quiet        loaded
//   Program/Window, the page's changes drawn by GTK frames (tiles and patches): 5.24-5.62 %  7.49-9.19 %
//   Program/Window, the changes put straight onto the X11 window (shared memory): 3.14-3.34 %  5.34-6.76 %
//   Program/Console:                                                              1.81 %       3.05-3.90 %
// Under load the window's share grows more than the console's: its X server competes for the cores.
// The console alone (g++ Release, the README's build), the same way (demo, play, then utime +
// stime from /proc over 10 or 20 s, its output a pipe), pinned to one core, the build before
// and after the console's redraw read only the show's current rows, run in turn (load 11-15):
//   before: 2.30 2.30 (10 s) 2.30 2.60 2.05 2.20 2.05 (20 s), median 2.25 %
//   after:  2.10 2.00 (10 s) 2.65 2.10 1.85 2.10 2.10 (20 s), median 2.10 %
//   with MediaTime's own-format reads inline as well (20 s, load 13): before 2.05 1.95 %, after
//   1.70 1.55 %; the load moves a round by a few tenths, so the aim is met in some rounds only.
// The clock ticks are 10 ms, so one round reads to 0.05-0.1 points. perf of the console (cpu-clock,
// dwarf call graphs), share of its samples, before -> after: the redraw 35.6 -> 33.2 % (the host
// page's read 14.6 -> 17.3 %, of it the parameters' texts 7.3 %; the show's read 10.5 -> 3.6 %),
// the client tree's idle pass 29.1 -> 26.0 % (UniversalComponent::onIdle over the tree 15.9 ->
// 12.8 %, the channel group's meter ticks 9.4 %), the demo host's idle tick 12.9 -> 14.6 %, the
// wait 15 -> 18 %. The aim (at most 2 % with a load beside it) needs the redraw to read only the
// parameters whose change it was told of (the page's texts kept, each parameter's notice
// marking its row) and the tree's tick to visit only the channels whose meters move.
// The window plays the demo at 20 refreshes a second (one read of the page and one copy each,
// no GTK frame while it plays); what is left over the console is drawing the page into the
// port with its pixel keep and compare (~20 % of the window's samples), the page read's view
// updates (showHostPage) and the X server's event traffic.
#include "program_process.h"
#include "temporary_folder.h"
#include "x_server.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "cairo_replay.h"
#include "quorix/demo/dawdemo.h"
#include "quorix/gui/cairoport.h"
#include "quorix/object/startup.h"
#include "tessaly/window/pageviews.h"

using namespace Quorix;
using namespace std::chrono_literals;

// Fontconfig keeps its caches until the process ends: not counted as leaks in sanitized builds.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

constexpr int32 kWidth = 1280;
constexpr int32 kHeight = 800;

//------------------------------------------------------------------------------------------
// Drawing
//------------------------------------------------------------------------------------------

// The demo host's page as it reads when playing: levels spread over the meters' range.
HostPageModel playingDemoPage() {
    auto demo = adopt(new DAWDemoComponent);
    HostPageModel model = readHostPage(*demo, nullptr);
    GetSignalHandler()->flush();
    model.playing = true;
    for (size_t i = 0; i < model.channels.size(); i++) {
        model.channels[i].level = 0.2f + 0.05f * float(i % 14);
        model.channels[i].level2 = 0.15f + 0.05f * float(i % 15);
    }
    return model;
}

// The levels of the next meter tick: every level a little higher.
HostPageModel nextTick(HostPageModel model) {
    for (ChannelStrip& channel : model.channels) {
        channel.level += 0.03f;
        channel.level2 += 0.03f;
    }
    return model;
}

// The page's content, made once for all drawing benchmarks.
struct Page {
    PageMeterBitmaps bitmaps;  // the meters paint with cairo
    std::unique_ptr<PageContent> content;
    HostPageModel ticks[2];    // two sets of levels, shown in turn
    std::vector<Rect> meters;  // in root coordinates
    bool ready = false;
};

Page& page() {
    static Page made;
    static const bool tried = [] {
        Page& p = made;
        if (!runInitializers())
            return true;
        p.content = std::make_unique<PageContent>(Rect{0, 0, kWidth, kHeight}, PageActions());
        p.ticks[0] = playingDemoPage();
        p.ticks[1] = nextTick(p.ticks[0]);
        p.content->showHostPage(p.ticks[0], nullptr);
        for (const std::string& name : p.content->getControlNames())
            if (name.rfind("meter ", 0) == 0)
                p.meters.push_back(p.content->findControl(name));
        p.ready = !p.meters.empty();
        return true;
    }();
    (void)tried;
    return made;
}

// One meter tick: the page shown with the other set of levels.
void showNextTick(Page& p) {
    static int tick = 0;
    tick = 1 - tick;
    p.content->showHostPage(p.ticks[tick], nullptr);
}

// The calls one drawing made, recorded on the recording port.
struct Recorded {
    std::vector<GraphicsCall> calls;
    int fills = 0, lines = 0, texts = 0, images = 0;
};

// Per meter a back fill and a level fill at the first level of its channel.
Recorded meterFills() {
    Recorded r;
    const HostPageModel& model = page().ticks[0];
    for (size_t i = 0; i < page().meters.size() && i < model.channels.size(); i++) {
        const Rect& meter = page().meters[i];
        GraphicsCall back;
        back.kind = GraphicsCall::kFillRect;
        back.rect = meter;
        back.color = Color(0x15, 0x17, 0x1A);
        GraphicsCall level = back;
        const int32 height = int32(float(meter.getHeight()) * model.channels[i].level);
        level.rect.top = meter.bottom - height;
        level.color = Color(0x3C, 0xC8, 0x5A);
        r.calls.push_back(back);
        r.calls.push_back(level);
        r.fills += 2;
    }
    return r;
}

Recorded record(bool metersOnly) {
    Page& p = page();
    auto port = adopt(CreateRecordingPort(1));
    if (metersOnly) {
        p.content->draw(*port, true);  // nothing left invalid
        port->clearCalls();
        showNextTick(p);
        p.content->draw(*port);
    } else {
        p.content->draw(*port, true);
    }
    Recorded r;
    for (int32 i = 0; i < port->countCalls(); i++) {
        const GraphicsCall& call = *port->getCall(i);
        switch (call.kind) {
            case GraphicsCall::kFillRect:
            case GraphicsCall::kFillRoundRect:
                r.fills++;
                break;
            case GraphicsCall::kDrawLine:
                r.lines++;
                break;
            case GraphicsCall::kDrawString:
                r.texts++;
                break;
            case GraphicsCall::kDrawImage:
                r.images++;
                break;
            default:
                continue;  // state, clips and transforms: the peer places by the origin
        }
        r.calls.push_back(call);
    }
    return r;
}

void countCalls(benchmark::State& state, const Recorded& r) {
    state.counters["fills"] = r.fills;
    state.counters["lines"] = r.lines;
    state.counters["text_runs"] = r.texts;
    state.counters["images"] = r.images;
}

void Frame_Views(benchmark::State& state) {
    Page& p = page();
    if (!p.ready) {
        state.SkipWithError("the demo host's page was not made");
        return;
    }
    auto port = adopt(CreateCairoImagePort(kWidth, kHeight, float(state.range(0))));
    for (auto _ : state) {
        p.content->draw(*port, true);
        benchmark::DoNotOptimize(GetCairoPortSurface(port.get()));  // flushed
    }
    countCalls(state, record(false));
}

void Frame_ViewsNewPort(benchmark::State& state) {
    Page& p = page();
    if (!p.ready) {
        state.SkipWithError("the demo host's page was not made");
        return;
    }
    for (auto _ : state) {
        auto port = adopt(CreateCairoImagePort(kWidth, kHeight, float(state.range(0))));
        p.content->draw(*port, true);
        benchmark::DoNotOptimize(GetCairoPortSurface(port.get()));
    }
    countCalls(state, record(false));
}

void Meters_Views(benchmark::State& state) {
    Page& p = page();
    if (!p.ready) {
        state.SkipWithError("the demo host's page was not made");
        return;
    }
    auto port = adopt(CreateCairoImagePort(kWidth, kHeight, float(state.range(0))));
    p.content->draw(*port, true);
    for (auto _ : state) {
        showNextTick(p);
        p.content->draw(*port);
        benchmark::DoNotOptimize(GetCairoPortSurface(port.get()));
    }
    countCalls(state, record(true));
}

void direct(benchmark::State& state, const Recorded& recorded) {
    if (!page().ready) {
        state.SkipWithError("the demo host's page was not made");
        return;
    }
    Bench::DirectCairo peer(kWidth, kHeight, float(state.range(0)), Bench::DirectCairo::Placement::kByOrigin);
    if (Bench::timeReplay(state, peer, recorded.calls))
        countCalls(state, recorded);
}

void Frame_DirectCairo(benchmark::State& state) {
    direct(state, page().ready ? record(false) : Recorded());
}
void Meters_DirectCairo(benchmark::State& state) {
    direct(state, page().ready ? record(true) : Recorded());
}
void Meters_MeterFills(benchmark::State& state) {
    direct(state, page().ready ? meterFills() : Recorded());
}

BENCHMARK(Frame_Views)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(Frame_ViewsNewPort)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(Frame_DirectCairo)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(Meters_Views)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(Meters_DirectCairo)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(Meters_MeterFills)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

//------------------------------------------------------------------------------------------
// Reading the page
//------------------------------------------------------------------------------------------

// The demo host's tree, playing, made once.
UniversalComponent* playingDemo() {
    static AutoPtr<DAWDemoComponent> demo;
    if (!demo && runInitializers()) {
        demo = adopt(new DAWDemoComponent);
        if (IParameter* start = findPageParameter(*demo, "transport/start"))
            start->setValue(Variant(int32(1)), true);
        GetSignalHandler()->flush();
    }
    return demo.get();
}

void Page_Read(benchmark::State& state) {
    UniversalComponent* demo = playingDemo();
    if (!demo) {
        state.SkipWithError("the demo host was not made");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(readHostPage(*demo, nullptr));
}

// The floor: the texts and levels a strip shows read from its parameters, found once.
void Page_ReadHeldParameters(benchmark::State& state) {
    UniversalComponent* demo = playingDemo();
    if (!demo) {
        state.SkipWithError("the demo host was not made");
        return;
    }
    std::vector<IParameter*> texts, levels;
    for (const ChannelStrip& strip : readHostPage(*demo, nullptr).channels) {
        for (const char* name : {"label", "volume", "pan"})
            texts.push_back(findPageParameter(*demo, strip.path() + "/" + name));
        for (const char* name : {"level1", "level2", "volume", "pan", "stereo", "mute", "solo"})
            levels.push_back(findPageParameter(*demo, strip.path() + "/" + name));
    }
    for (const char* name : {"tempo", "primaryMediaTime", "secondaryMediaTime"})
        texts.push_back(findPageParameter(*demo, std::string("transport/") + name));
    for (auto _ : state) {
        std::vector<std::string> read;
        float sum = 0;
        for (IParameter* parameter : texts)
            read.push_back(parameterText(parameter));
        for (IParameter* parameter : levels)
            sum += parameter ? parameter->getNormalized() : 0.f;
        benchmark::DoNotOptimize(read);
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(Page_Read)->Unit(benchmark::kMicrosecond);
BENCHMARK(Page_ReadHeldParameters)->Unit(benchmark::kMicrosecond);

//------------------------------------------------------------------------------------------
// The program as a process
//------------------------------------------------------------------------------------------

using Quorix::Test::ProgramProcess;
using Quorix::Test::XServer;
using Quorix::Test::findProgram;

// The peak resident set of a running process in KiB (VmHWM), 0 when it cannot be read.
long peakResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// Opens the built-in demo host (listed a moment after the start) and plays it; false when it
// did not.
bool openAndPlay(ProgramProcess& program) {
    bool opened = false;
    for (int attempt = 0; attempt < 50 && !opened; attempt++) {
        const size_t mark = program.log.size();
        program.type("demo\n");
        opened = program.waitFor("title: Demo Mode", 200ms, mark);
    }
    const size_t mark = program.log.size();
    return opened && program.type("play\n") && program.waitFor("[#", 10s, mark);
}

void runProgram(benchmark::State& state, bool windowed) {
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    double share = 0;
    long peakKiB = 0;
    for (auto _ : state) {
        std::unique_ptr<XServer> server;
        Quorix::Test::TemporaryFolder folder("tessaly-bench-window");
        ProgramProcess::Variables variables = {{"XDG_RUNTIME_DIR", folder.path},
                                               {"TESSALY_APPS_DIR", folder.path},
                                               {"HOME", folder.path},
                                               {"XDG_CONFIG_HOME", folder.path},
                                               {"XDG_DATA_HOME", folder.path},
                                               {"NEMBRA_DISCOVERY_PORT", std::to_string(20000 + int(::getpid()) % 40000)},
                                               {"NEMBRA_NAMESPACE", "bench-window-" + std::to_string(::getpid())}};
        std::vector<std::string> arguments;
        if (windowed) {
            std::string problem;
            server = std::make_unique<XServer>(findProgram("Xvfb"), problem);
            if (server->display.empty()) {
                state.SkipWithError(("no X server could be started (package xvfb): " + problem).c_str());
                return;
            }
            // X11; the renderer is the program's choice.
            for (auto variable : ProgramProcess::Variables{{"DISPLAY", server->display},
                                                           {"WAYLAND_DISPLAY", ""},
                                                           {"GDK_BACKEND", "x11"},
                                                           {"GTK_A11Y", "none"},
                                                           {"NO_AT_BRIDGE", "1"}})
                variables.push_back(variable);
        } else {
            arguments.push_back("--console");
        }
        ProgramProcess program(TESSALY_PROGRAM, arguments, variables, true, true);
        if (!program.waitFor("== start page ==", 60s) || !openAndPlay(program)) {
            state.SkipWithError("the demo host did not open and play");
            return;
        }
        if (program.log.find("No window can be opened") != std::string::npos) {
            state.SkipWithError("the program opened no window");
            return;
        }
        // Its output is read meanwhile, so that the pipe never holds it up.
        const long before = program.cpuTicks();
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < 10s)
            program.waitFor("\x01", 500ms, program.log.size());
        const long after = program.cpuTicks();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peakKiB = std::max(peakKiB, peakResidentKiB(program.getPid()));
        share = double(after - before) / double(ticksPerSecond) / seconds;
        state.SetIterationTime(seconds);
        program.log.clear();
        program.type("quit\n");
        program.endInput();
        if (program.wait() != 0) {
            state.SkipWithError("the program did not end cleanly");
            return;
        }
    }
    state.counters["cpu_share_percent"] = share * 100.0;
    state.counters["peak_rss_MiB"] = double(peakKiB) / 1024.0;
}

void Program_Window(benchmark::State& state) {
    runProgram(state, true);
}
void Program_Console(benchmark::State& state) {
    runProgram(state, false);
}

BENCHMARK(Program_Window)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();
BENCHMARK(Program_Console)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

}  // namespace
