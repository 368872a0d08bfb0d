// The windowed front-end on GTK 4: the program's main window, titled "Tessaly Remote", holding
// one canvas into which the page views paint through the cairo port. The page stays drawn in an
// image between frames: a frame draws what changed and hands GTK the image as tiles; a tile
// that changed in part gets patches of the changed parts over its pixels, so that GTK composes
// again only where the page changed (a meter's bar, not the tiles around it). The changed parts
// are the pixels that differ after the frame's drawing, not the whole invalid area: a meter
// whose bar moved a little, or a ruler whose ticks moved while its strip stayed, hands GTK only
// those pixels to draw and copy to the screen (pixelchanges.h). GTK's pointer,
// touch, scroll and key events become the page's events; GTK sees the controls only through
// their words: tooltips and accessible children of the canvas (GtkAccessibleViews).
//
// What the window shows follows the console front-end, which stays the control panels' window
// manager and the reader of the typed commands: the start page while it shows no host, else
// the host it shows. The window's buttons act as the commands do ("open N", "demo", "rescan",
// "close", "mixer VIEW" for a tab, "focus N" for a strip's label and the inspector's steps). The host's dialog shows as an alert over its page with the host's buttons
// (HostDialogAlert), taken away when the host ends it or its page goes. Light or dark follows
// the luminance and inversion of the colour scheme "Main" (dark unless inverted); the content scale follows the monitor's scale
// factor. The start page's "Options" opens the options dialog as a sheet over the page
// (OptionsSheet) on a run of the dialog that the program's factory makes; while the window is
// open, the GUI library's folder and file dialogs are GTK's file choosers. Another start of the
// program brings the window to the front instead of a second one.
//
// The GUI library's event loop runs inside GLib's main loop on the same thread: a GSource
// watches the loop's descriptor and answers the loop's wait time from its prepare, so that
// timed work (idle timers, posted messages) runs on time without the descriptor becoming
// readable, and runs one pass of the loop whenever it has work.
//
// The window follows changes, not a clock of its own: a pass in which the loop did work
// (messages delivered, typed input taken; the device network's wake-up alone is none, what a
// batch of packets changed comes as messages) makes the page's values stale, and views
// that invalidated themselves (a meter told by its model that a packet moved it) ask for a
// frame. Once the batch is handed over whole (no message of it is due any more), the page is
// read once and one frame is asked for when something shows differently, at most one every
// kRefreshPeriod. Without work and without invalid views nothing is read and no frame is drawn.
// While it follows changes, the console's rows are drawn from the pages it reads
// (ConsoleFrontEnd::setPageReadElsewhere): one read of the host page per batch for both.
//
//     if (WindowFrontEnd::hasDisplay()) {
//         auto window = adopt(new WindowFrontEnd(*console));
//         window->setOptionsDialog(&makeOptionsDialogModel);
//         if (window->open())
//             result = window->run();    // until the loop is asked to quit
//         window->close();
//     }
#pragma once

#include <memory>

#include "quorix/gui/alert.h"
#include "quorix/gui/eventloop.h"
#include "quorix/gui/gui.h"
#include "tessaly/console/consolefrontend.h"
#include "tessaly/window/commandbarview.h"
#include "tessaly/window/hostdialogalert.h"
#include "tessaly/window/progressdialog.h"
#include "tessaly/window/optionsdialog.h"
#include "tessaly/window/pageviews.h"

namespace Quorix {

// The GUI library's event loop inside GLib's default main context, on this thread: the loop's
// descriptor is watched, and the wait time the loop answers is GLib's time-out, so that timed
// work runs on time too. Made after the event loop's startup; detached when destroyed.
class EventLoopSource {
public:
    // Passes run one after another while the loop has work due at once and no descriptor of
    // its waits, before GTK's events are looked at again.
    static constexpr int32 kPassesPerDispatch = 8;
    // The source's priority in GLib's loop: that of its idle work (G_PRIORITY_DEFAULT_IDLE),
    // behind GTK's events and its redrawing.
    static constexpr int32 kPriority = 200;

    EventLoopSource();
    ~EventLoopSource();
    EventLoopSource(const EventLoopSource&) = delete;
    EventLoopSource& operator=(const EventLoopSource&) = delete;

    // Runs GLib's main loop (GTK's events and the event loop's passes) until the event loop is
    // asked to quit; answers the result it was given.
    int32 run();

private:
    struct Parts;
    std::unique_ptr<Parts> parts;
};

// Alerts are shown over the page (IAlertHost): while one waits for its answer, the window, the
// host connections and the program's timers go on.
class WindowFrontEnd : public Object, public IActivationHandler, public IAlertHost, public IAlertLook {
public:
    // ms: the pages follow the host at most this often (its meters come 20 times a second); the
    // user's own touches are shown at once.
    static constexpr int64 kRefreshPeriod = 33;
    // Passes in a row that wait for the rest of a batch before the page is read anyway.
    static constexpr int32 kMaxDeferrals = 4;
    static constexpr int32 kDefaultWidth = 1024;
    static constexpr int32 kDefaultHeight = 640;

    explicit WindowFrontEnd(ConsoleFrontEnd& console);
    ~WindowFrontEnd() override;

    // A display to open windows on: WAYLAND_DISPLAY or DISPLAY is set.
    static bool hasDisplay();
    // Opens the main window; false when GTK cannot reach the display.
    bool open();
    // Runs GLib's main loop with the GUI library's event loop inside it until the latter is
    // asked to quit; answers the result it was given.
    int32 run();
    // Closes the window (nothing when it is not open).
    void close();
    bool isOpen() const;

    // Another start of the program: the window comes to the front (while it is open, it
    // listens for them through the event loop).
    void onActivationRequest() override;
    // IAlertHost: the page's root while the window is open; runModal runs GLib's main loop (the
    // event loop's passes with it) until the operation ends, the window closes or the program
    // is asked to quit.
    IView* getAlertParent() override;
    bool runModal(IAsyncOperation& operation) override;
    // IAlertLook: alerts in the page's colours, sized by the skin (HostDialogAlert::lookOf).
    void getAlertLook(AlertLook& look) override;
    // Reads the shown page's values again and draws the window when they changed.
    void refresh();
    // The idle pass's step while the window is open (the loop runs it on every pass): reads the
    // page when the loop's work made it stale, asks for a frame when views are invalid, once the
    // batch is handed over and at most once every kRefreshPeriod (the next due time is answered
    // to the loop otherwise).
    void onIdle();
    // Registers onIdle with the loop's idle tasks, or takes it away (open and close do; without
    // a display the page follows the loop's work all the same).
    void followChanges(bool state);
    // The clock time at which a capped refresh is due, or IIdleTask::kNoIdleTime.
    int64 getRefreshDueTime() const { return refreshDue; }
    // Draws the page's invalid parts into port as a frame of the window does.
    void drawFrame(IGraphicsPort& port);
    // Reads of the host page or the start page, and frames asked for, so far.
    int32 countPageReads() const { return pageReads; }
    int32 countFrames() const { return frames; }
    PageContent& getContent() { return content; }
    CommandBarSheet& getCommandBar() { return commandBar; }
    OptionsSheet& getOptions() { return options; }
    // What makes a run of the options dialog for the start page's "Options" (without it, "Options"
    // answers that there are no option pages).
    void setOptionsDialog(OptionsDialogFactory factory) { options.setModelFactory(std::move(factory)); }

    QUORIX_UNKNOWN_FORWARD(Object)

private:
    // Registered with the idle tasks while the window is open.
    class RefreshTask : public IIdleTask {
    public:
        explicit RefreshTask(WindowFrontEnd& owner) : owner(owner) {}
        void onIdle() override { owner.onIdle(); }
        int64 getNextIdleTime() override { return owner.refreshDue; }
        tresult queryInterface(const UID& iid, void** object) override;
        uint32 retain() override { return owner.retain(); }
        uint32 release() override { return owner.release(); }

    private:
        WindowFrontEnd& owner;
    };
    struct Gtk;  // the GTK objects, kept out of this header
    class Choosers;  // the GTK file and folder choosers, registered while the window is open

    AutoPtr<ConsoleFrontEnd> console;
    PageMeterBitmaps meterBitmaps;  // before the page, whose meters paint with it
    PageContent content;
    CommandBarSheet commandBar;  // over the page, beneath the host's dialog
    OptionsSheet options;  // over the start page
    HostDialogAlert dialogAlert;
    HostProgress hostProgress;  // the host's long operation
    RefreshTask refreshTask{*this};
    bool following = false;     // refreshTask is registered
    bool stale = true;          // the loop did work since the last read
    bool framePending = false;  // a frame was asked of GTK and not drawn yet
    uint64 workSeen = 0;        // the loop's work count at the last look
    bool hostSilent = false;    // the shown host's silence at the last look (isHostSilent)
    int32 deferrals = 0;        // passes that waited for the rest of a batch
    int64 lastRefresh = 0;      // clock time of the last refresh the passes made
    bool refreshed = false;     // lastRefresh holds one
    int64 refreshDue = IIdleTask::kNoIdleTime;
    int32 pageReads = 0;
    int32 frames = 0;
    std::unique_ptr<Gtk> gtk;
    std::unique_ptr<EventLoopSource> loopSource;
    std::unique_ptr<Choosers> choosers;
    // Why the host shown last was lost, for the start page.
    LostHostNotice lostNotice;
    std::vector<HostRow> shownHosts;  // the start page's hosts as last shown
    std::string shownHostName;  // the server's name of the host shown last
    std::string consoleReason;  // the console's reason taken last

    PageActions makeActions();
    // A shown host whose connection was given up is closed, and its reason kept; so is the
    // reason of a host that went away. True when it closed the host.
    bool followHostLoss(Component* panel);
    // Asks GTK for a frame when views are invalid and none is asked for yet.
    void requestFrame();
    // A move (or the release) of the press that began at the drag's start, by dx, dy.
    void dragEvent(uint32 type, double dx, double dy);
    // A pinch of the GtkGestureZoom gesture in the state of GestureEvent.
    void pinchEvent(void* gesture, uint32 state);
    bool readDark() const;
    // Keeps the open window's size and place in the user settings for the next start.
    void storePlacement();
};

}  // namespace Quorix
