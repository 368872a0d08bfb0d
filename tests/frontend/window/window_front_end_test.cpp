// The window's glue without a display: GLib's main loop runs the program's event loop, timed
// work included (a delayed message, an idle timer: neither makes the loop's descriptor
// readable), and ends with the result the loop was given; the window's page follows the console
// (the start page while it shows no host) and its theme the luminance of the colour scheme; the
// page is read and drawn when the loop's work or invalid views ask for it, once per batch and at
// most once a refresh period, on the manual clock.
#include <gtest/gtest.h>

#include <glib.h>

#include "quorix/gui/colorschemes.h"
#include "quorix/gui/graphics.h"
#include "quorix/gui/idletimer.h"
#include "tessaly/window/windowfrontend.h"
#include "scoped_variable.h"
#include "temporary_folder.h"
#include "test_message.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace window_front_end_test {

using namespace Quorix;

// Ends the event loop with the result it is told.
class Ender : public Unknown, public IObserver {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)
    void notify(ISubject*, const IMessage& message) override {
        GetEventLoop()->quitEventLoop(message.getID() == CString("end") ? 7 : -1);
    }
};

tresult Ender::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IObserver)
    return Unknown::queryInterface(iid, object);
}

// Ends the event loop at its third firing.
struct ThirdTime : Unknown, IdleTimer {
    int32 fired = 0;
    uint32 retain() override { return Unknown::retain(); }
    uint32 release() override { return Unknown::release(); }
    tresult queryInterface(const UID& iid, void** object) override { return Unknown::queryInterface(iid, object); }
    void onTimer() override {
        if (++fired == 3)
            GetEventLoop()->quitEventLoop(3);
    }
};

class EventLoopSourceTest : public ::testing::Test {
protected:
    Ender ender;
    guint guard = 0;

    void SetUp() override {
        // GLib waits in real milliseconds: the signal handler's clock is the system's here.
        GetSignalHandler()->useSystemClock();
        ASSERT_TRUE(GetEventLoop()->startup(nullptr, nullptr));
        // A loop that does not run what is due ends after 30 s, with another result.
        guard = g_timeout_add_seconds(30, +[](gpointer) {
            GetEventLoop()->quitEventLoop(-2);
            return gboolean(G_SOURCE_REMOVE);
        }, nullptr);
    }
    void TearDown() override {
        g_source_remove(guard);
        GetSignalHandler()->cancelMessages(&ender);
        GetEventLoop()->terminate();
    }
};

TEST_F(EventLoopSourceTest, RunsADelayedMessageOnTime) {
    GetSignalHandler()->postMessage(&ender, new Quorix::Test::TestMessage("end"), 20);
    EventLoopSource source;
    EXPECT_EQ(source.run(), 7);
    EXPECT_FALSE(GetEventLoop()->isQuitRequested()) << "the quit is taken";
}

TEST_F(EventLoopSourceTest, RunsAnIdleTimerOnItsSchedule) {
    ThirdTime timer;
    timer.start(5);
    EventLoopSource source;
    EXPECT_EQ(source.run(), 3);
    EXPECT_EQ(timer.fired, 3);
    timer.stop();
}

TEST_F(EventLoopSourceTest, AQuitAskedBeforeTheRunEndsItAtOnce) {
    GetEventLoop()->quitEventLoop(5);
    EventLoopSource source;
    EXPECT_EQ(source.run(), 5);
}

// An idle task that counts how often the loop asks for its due time, which lies far ahead.
struct DueTimeCounter : Unknown, IIdleTask {
    int32 asked = 0;
    void onIdle() override {}
    int64 getNextIdleTime() override {
        asked++;
        return GetSignalHandler()->getTime() + 60000;
    }
    uint32 retain() override { return Unknown::retain(); }
    uint32 release() override { return Unknown::release(); }
    tresult queryInterface(const UID& iid, void** object) override { return Unknown::queryInterface(iid, object); }
};

TEST_F(EventLoopSourceTest, AnIterationOfGLibsLoopAsksForTheDueTimesOnce) {
    DueTimeCounter counter;
    ASSERT_TRUE(GetGUI()->addIdleTask(&counter));
    EventLoopSource source;
    counter.asked = 0;
    // Nothing ready and nothing due: one look (prepare, poll, check) without waiting.
    g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(counter.asked, 1);
    GetGUI()->removeIdleTask(&counter);
}

// Messages that bring the next one at once (a batch of packets handed over) are run by one
// iteration of GLib's loop, up to kPassesPerDispatch passes: then GTK's events come first.
TEST_F(EventLoopSourceTest, WorkDueAtOnceRunsInOneIterationOfGLibsLoop) {
    struct Chain : Unknown, IObserver {
        int32 delivered = 0;
        int32 length = 0;
        void notify(ISubject*, const IMessage&) override {
            if (++delivered < length)
                GetSignalHandler()->postMessage(this, new Quorix::Test::TestMessage("next"), 0);
        }
        uint32 retain() override { return Unknown::retain(); }
        uint32 release() override { return Unknown::release(); }
        tresult queryInterface(const UID& iid, void** object) override { return Unknown::queryInterface(iid, object); }
    };
    const int32 lengths[] = {5, EventLoopSource::kPassesPerDispatch, 3 * EventLoopSource::kPassesPerDispatch};
    for (int32 length : lengths) {
        SCOPED_TRACE(length);
        Chain chain;
        chain.length = length;
        EventLoopSource source;
        GetSignalHandler()->postMessage(&chain, new Quorix::Test::TestMessage("first"), 0);
        g_main_context_iteration(nullptr, FALSE);
        EXPECT_EQ(chain.delivered, std::min(length, EventLoopSource::kPassesPerDispatch));
        while (chain.delivered < length && g_main_context_iteration(nullptr, FALSE)) {
        }
        EXPECT_EQ(chain.delivered, length);
        GetSignalHandler()->cancelMessages(&chain);
    }
}

// More of a host's data waiting on the loop's descriptor ends the dispatch after its pass, even
// with messages due at once: GLib's next iteration looks at GTK's events first.
TEST_F(EventLoopSourceTest, DataWaitingOnTheDescriptorEndsTheDispatchAfterAPass) {
    struct Chain : Unknown, IObserver {
        int32 delivered = 0;
        void notify(ISubject*, const IMessage&) override {
            delivered++;
            GetSignalHandler()->postMessage(this, new Quorix::Test::TestMessage("next"), 0);
        }
        uint32 retain() override { return Unknown::retain(); }
        uint32 release() override { return Unknown::release(); }
        tresult queryInterface(const UID& iid, void** object) override { return Unknown::queryInterface(iid, object); }
    } chain;
    // The network's poll descriptor while its queue holds more: readable until it is taken.
    struct Waiting : Unknown, IDescriptorHandler {
        void onReadable(int32) override {}
        uint32 retain() override { return Unknown::retain(); }
        uint32 release() override { return Unknown::release(); }
        tresult queryInterface(const UID& iid, void** object) override { return Unknown::queryInterface(iid, object); }
    } waiting;
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], "x", 1), 1);
    ASSERT_TRUE(GetEventLoop()->addWakeDescriptor(ends[0], &waiting));
    EventLoopSource source;
    GetSignalHandler()->postMessage(&chain, new Quorix::Test::TestMessage("first"), 0);
    g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(chain.delivered, 1);
    g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(chain.delivered, 2);

    char byte;
    ASSERT_EQ(::read(ends[0], &byte, 1), 1);  // taken: the chain runs on in one dispatch again
    g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(chain.delivered, 2 + EventLoopSource::kPassesPerDispatch);
    GetSignalHandler()->cancelMessages(&chain);
    GetEventLoop()->removeDescriptor(ends[0]);
    ::close(ends[0]);
    ::close(ends[1]);
}

// A host that keeps the loop busy (its data due at every pass) waits while GTK has events and
// drawing to do: a tap is taken and the frame it asks for drawn before another pass.
TEST_F(EventLoopSourceTest, GtksEventsAndDrawingComeBeforeHostDataThatKeepsTheLoopBusy) {
    struct HostData : Unknown, IIdleTask {
        int32 passes = 0;
        void onIdle() override { passes++; }
        int64 getNextIdleTime() override { return GetSignalHandler()->getTime(); }  // more at once
        uint32 retain() override { return Unknown::retain(); }
        uint32 release() override { return Unknown::release(); }
        tresult queryInterface(const UID& iid, void** object) override { return Unknown::queryInterface(iid, object); }
    } host;
    struct Window {
        int32 taps = 0, frames = 0;
        int32 passesAtFrame = -1;
        HostData* host = nullptr;
    } window;
    window.host = &host;
    ASSERT_TRUE(GetGUI()->addIdleTask(&host));
    EventLoopSource source;
    ASSERT_TRUE(g_main_context_iteration(nullptr, FALSE));
    ASSERT_GT(host.passes, 0) << "the host's data is served while the window has nothing to do";
    const int32 before = host.passes;
    // A tap as GDK's event source brings it (G_PRIORITY_DEFAULT); it asks for a frame, which
    // GDK's frame clock draws at its redraw priority (G_PRIORITY_HIGH_IDLE + 20).
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        +[](gpointer data) {
            auto* tapped = static_cast<Window*>(data);
            tapped->taps++;
            g_idle_add_full(
                G_PRIORITY_HIGH_IDLE + 20,
                +[](gpointer drawn) {
                    auto* drawing = static_cast<Window*>(drawn);
                    drawing->frames++;
                    drawing->passesAtFrame = drawing->host->passes;
                    return gboolean(G_SOURCE_REMOVE);
                },
                tapped, nullptr);
            return gboolean(G_SOURCE_REMOVE);
        },
        &window, nullptr);
    for (int32 i = 0; i < 4 && window.frames == 0; i++)
        g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(window.taps, 1);
    ASSERT_EQ(window.frames, 1) << "the frame waits for the host's data";
    EXPECT_EQ(window.passesAtFrame, before) << "the tap and its frame came before another pass";
    for (int32 i = 0; i < 4; i++)
        g_main_context_iteration(nullptr, FALSE);
    EXPECT_GT(host.passes, before) << "the host's data is served again once the window is done";
    GetGUI()->removeIdleTask(&host);
}

TEST(WindowFrontEndTest, ShowsTheStartPageAndFollowsTheLuminance) {
    auto console = adopt(new ConsoleFrontEnd(nullptr, false));
    auto window = adopt(new WindowFrontEnd(*console));
    EXPECT_FALSE(window->isOpen());
    IColorScheme* scheme = GetColorSchemes()->getScheme("Main", true);
    ASSERT_NE(scheme, nullptr);
    // Luminance and inversion as the options set them: the dark appearance at any luminance
    // until the scheme is inverted (the options' "dark" is luminance 0.5 without inversion).
    const struct {
        float luminance, inversion;
        bool dark;
    } cases[] = {{0.5f, 0.f, true}, {1.f, 1.f, false}, {0.2f, 0.f, true}, {0.9f, 0.f, true},
                 {0.f, 1.f, false}, {0.5f, 1.f, false}, {0.5f, 0.f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.luminance << " " << c.inversion);
        scheme->setLevel("luminanceLevel", c.luminance, -1);
        scheme->setLevel("colorInversion", c.inversion, -1);
        window->refresh();
        EXPECT_EQ(window->getContent().getTheme().dark, c.dark);
        // What is drawn: the page's ground in the theme's colour.
        auto port = adopt(CreateRecordingPort(1));
        window->getContent().draw(*port, true);
        ASSERT_GT(port->countCalls(), 0);
        bool ground = false;
        for (int32 i = 0; i < port->countCalls() && !ground; i++)
            ground = port->getCall(i)->kind == GraphicsCall::kFillRect &&
                     port->getCall(i)->color == PageTheme::make(c.dark).background;
        EXPECT_TRUE(ground);
    }
    EXPECT_FALSE(window->getContent().isHostPageShown());
    EXPECT_NE(window->getContent().findControl("host list"), Rect()) << "the list shows that there is none";
    ResetColorSchemes();
}

// Counts the requests of other starts.
class Activations : public Unknown, public IActivationHandler {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)
    void onActivationRequest() override { count++; }
    int32 count = 0;
};

tresult Activations::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IActivationHandler)
    return Unknown::queryInterface(iid, object);
}

class ActivationTest : public ::testing::Test {
protected:
    Quorix::Test::TemporaryFolder runtime{"window-activation"};
    Quorix::Test::ScopedVariable runtimeVariable{"XDG_RUNTIME_DIR", runtime.path};
    IEventLoop* loop = GetEventLoop();
    Activations activations;

    void SetUp() override { ASSERT_TRUE(loop->startup(nullptr, nullptr)); }
    void TearDown() override {
        loop->setActivationHandler(nullptr);
        loop->terminate();
    }
    std::string socketPath() const {
        for (const auto& entry : std::filesystem::directory_iterator(runtime.path))
            if (entry.path().extension() == ".activate")
                return entry.path().string();
        return std::string();
    }
};

TEST_F(ActivationTest, ASecondStartReachesTheRunningProgramOnce) {
    EXPECT_FALSE(loop->handleSecondInstance(true)) << "nobody listens: the second start warns";
    ASSERT_TRUE(loop->setActivationHandler(&activations));
    EXPECT_EQ(std::filesystem::path(socketPath()).filename(), "frontend_window_tests.activate");
    EXPECT_FALSE(loop->handleSecondInstance(false));
    EXPECT_TRUE(loop->handleSecondInstance(true));
    EXPECT_TRUE(loop->handleSecondInstance(true));
    loop->runPass(0);
    EXPECT_EQ(activations.count, 2);

    // Anything else that reaches the socket is dropped.
    const int descriptor = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socketPath();
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    for (const char* text : {"activat", "activate!", "ACTIVATE", ""})
        ::sendto(descriptor, text, std::strlen(text), 0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::close(descriptor);
    loop->runPass(0);
    EXPECT_EQ(activations.count, 2);

    // No more listening: the socket goes, and a second start warns again.
    EXPECT_TRUE(loop->setActivationHandler(nullptr));
    EXPECT_EQ(socketPath(), std::string());
    EXPECT_FALSE(loop->handleSecondInstance(true));
}

TEST_F(ActivationTest, ASocketLeftBehindIsTakenOverAndNoRuntimeFolderMeansNoListening) {
    ASSERT_TRUE(loop->setActivationHandler(&activations));
    const std::string path = socketPath();
    loop->terminate();  // removes it
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_TRUE(loop->startup(nullptr, nullptr));
    { std::ofstream stale(path); }  // left by a program that did not end cleanly
    ASSERT_TRUE(loop->setActivationHandler(&activations));
    EXPECT_TRUE(loop->handleSecondInstance(true));
    loop->runPass(0);
    EXPECT_EQ(activations.count, 1);
    loop->setActivationHandler(nullptr);

    Quorix::Test::ScopedVariable none("XDG_RUNTIME_DIR", "relative/folder");
    EXPECT_FALSE(loop->setActivationHandler(&activations));
    EXPECT_FALSE(loop->handleSecondInstance(true));
}

// Counts the messages it is sent and runs onMessage for each.
class Receiver : public Unknown, public IObserver {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)
    void notify(ISubject*, const IMessage&) override {
        received++;
        if (onMessage)
            onMessage();
    }
    int32 received = 0;
    std::function<void()> onMessage;
};

tresult Receiver::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IObserver)
    return Unknown::queryInterface(iid, object);
}

// The window not opened follows the loop's passes; a frame asked for is drawn into a recording
// port as GTK's frame would draw it.
class WindowRefreshTest : public ::testing::Test {
protected:
    ISignalHandler* events = GetSignalHandler();
    IEventLoop* loop = GetEventLoop();
    AutoPtr<ConsoleFrontEnd> console = adopt(new ConsoleFrontEnd(nullptr, false));
    AutoPtr<WindowFrontEnd> window = adopt(new WindowFrontEnd(*console));
    Receiver receiver;

    void SetUp() override {
        events->setTime(1000);
        ASSERT_TRUE(loop->startup(nullptr, nullptr));
        window->followChanges(true);
        pass();
        draw();
        events->advanceTime(WindowFrontEnd::kRefreshPeriod);
    }
    void TearDown() override {
        window->followChanges(false);
        events->cancelMessages(&receiver);
        loop->terminate();
        events->useSystemClock();
    }
    void pass() { loop->runPass(0); }
    void draw() {
        auto port = adopt(CreateRecordingPort(1));
        window->drawFrame(*port);
    }
    void post(const char* id) { events->postMessage(&receiver, new Quorix::Test::TestMessage(id), 0); }
    // What a meter's view does when its model tells it of new levels.
    void invalidateMeter(int32 index) { window->getContent().getRoot().invalidate({10 * index, 100, 10 * index + 8, 300}); }
};

TEST_F(WindowRefreshTest, WithoutWorkOrInvalidViewsNothingIsReadOrDrawn) {
    const int32 reads = window->countPageReads();
    const int32 frames = window->countFrames();
    EXPECT_EQ(reads, 1) << "the first pass reads the page";
    EXPECT_EQ(frames, 1) << "and shows it";
    for (int32 i = 0; i < 30; i++) {
        events->advanceTime(10);
        pass();
    }
    EXPECT_EQ(window->countPageReads(), reads);
    EXPECT_EQ(window->countFrames(), frames);
    EXPECT_EQ(window->getRefreshDueTime(), IIdleTask::kNoIdleTime) << "the window wakes the loop for nothing";
    EXPECT_EQ(loop->getWaitTime(), -1);
}

TEST_F(WindowRefreshTest, ABatchIsReadOnceHandedOverWholeAndDrawnInOneFrame) {
    const int32 reads = window->countPageReads();
    const int32 frames = window->countFrames();
    // Packets of one batch: each moves a meter, and its delivery brings the next one at once.
    std::vector<int32> readsWhileArriving;
    receiver.onMessage = [&] {
        readsWhileArriving.push_back(window->countPageReads());
        invalidateMeter(receiver.received);
        if (receiver.received < 4)
            post("packet");
    };
    post("packet");
    // The loop has not handed the batch over yet: the page waits for it.
    window->onIdle();
    EXPECT_EQ(window->countPageReads(), reads);
    for (int32 i = 0; i < 6; i++)
        pass();
    EXPECT_EQ(receiver.received, 4);
    for (int32 seen : readsWhileArriving)
        EXPECT_EQ(seen, reads) << "no read in the middle of the batch";
    EXPECT_EQ(window->countPageReads(), reads + 1);
    EXPECT_EQ(window->countFrames(), frames + 1);
    EXPECT_TRUE(window->getContent().needsRedraw()) << "the meters' areas wait for the frame";
    draw();
    EXPECT_FALSE(window->getContent().needsRedraw());

    // Nothing more arrives: no read, no frame.
    for (int32 i = 0; i < 10; i++) {
        events->advanceTime(WindowFrontEnd::kRefreshPeriod);
        pass();
    }
    EXPECT_EQ(window->countPageReads(), reads + 1);
    EXPECT_EQ(window->countFrames(), frames + 1);
}

// The device network wakes the loop for every batch of packets, also for one that changes
// nothing (meters at the levels shown): the page is read for what the batch's messages tell.
TEST_F(WindowRefreshTest, AWakeUpOfTheNetworkAloneReadsNoPage) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    struct Drain : Unknown, IDescriptorHandler {
        int32 wakes = 0;
        void onReadable(int32 descriptor) override {
            char buffer[16];
            [[maybe_unused]] ssize_t got = ::read(descriptor, buffer, sizeof buffer);
            wakes++;
        }
        uint32 retain() override { return Unknown::retain(); }
        uint32 release() override { return Unknown::release(); }
        tresult queryInterface(const UID& iid, void** object) override { return Unknown::queryInterface(iid, object); }
    } network;
    ASSERT_TRUE(loop->addWakeDescriptor(ends[0], &network));
    const int32 reads = window->countPageReads();
    const int32 frames = window->countFrames();
    for (int32 i = 0; i < 5; i++) {
        ASSERT_EQ(::write(ends[1], "x", 1), 1);
        events->advanceTime(50);
        loop->runPass(-1);
        pass();
    }
    EXPECT_EQ(network.wakes, 5);
    EXPECT_EQ(window->countPageReads(), reads);
    EXPECT_EQ(window->countFrames(), frames);

    // A batch that moved something comes with its messages.
    ASSERT_EQ(::write(ends[1], "x", 1), 1);
    events->advanceTime(50);
    loop->runPass(-1);
    post("changed");
    pass();
    EXPECT_EQ(window->countPageReads(), reads + 1);
    loop->removeDescriptor(ends[0]);
    ::close(ends[0]);
    ::close(ends[1]);
}

TEST_F(WindowRefreshTest, MetersMovedWithoutWorkAreDrawnWithoutAPageRead) {
    const int32 reads = window->countPageReads();
    const int32 frames = window->countFrames();
    invalidateMeter(1);
    invalidateMeter(2);
    window->onIdle();
    EXPECT_EQ(window->countFrames(), frames + 1);
    EXPECT_EQ(window->countPageReads(), reads);
    draw();
    window->onIdle();
    EXPECT_EQ(window->countFrames(), frames + 1);
}

TEST_F(WindowRefreshTest, BatchesCloserThanTheRefreshPeriodWaitForItsEnd) {
    post("first");
    pass();
    const int32 reads = window->countPageReads();
    const int64 first = events->getTime();
    draw();
    // The next batch 10 ms later: read when the period has passed, and the loop wakes for it.
    events->advanceTime(10);
    post("second");
    invalidateMeter(3);
    pass();
    EXPECT_EQ(window->countPageReads(), reads);
    EXPECT_EQ(window->getRefreshDueTime(), first + WindowFrontEnd::kRefreshPeriod);
    EXPECT_EQ(loop->getWaitTime(), WindowFrontEnd::kRefreshPeriod - 10);
    events->advanceTime(WindowFrontEnd::kRefreshPeriod - 11);
    pass();
    EXPECT_EQ(window->countPageReads(), reads);
    events->advanceTime(1);
    const int32 frames = window->countFrames();
    pass();
    EXPECT_EQ(window->countPageReads(), reads + 1);
    EXPECT_EQ(window->countFrames(), frames + 1);
    EXPECT_EQ(window->getRefreshDueTime(), IIdleTask::kNoIdleTime);
}

}  // namespace window_front_end_test
