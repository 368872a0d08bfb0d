// The GTK 4 glue: the window, its canvas, its events, and the event loop inside GLib's.
#include "tessaly/window/windowfrontend.h"

#include <gtk/gtk.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "tessaly/window/contentscale.h"
#include "tessaly/window/gtkaccessible.h"
#include "tessaly/window/gtkclipboard.h"
#include "tessaly/window/windowplacement.h"
#include "quorix/storage/settings.h"
#include "quorix/discovery/dawhostlist.h"
#include "quorix/gui/cairoport.h"
#include "quorix/gui/colorschemes.h"
#include "quorix/gui/eventloop.h"
#include "gtkchoosers.h"
#include "tessaly/daw/dawclient.h"
#include "tessaly/window/storepresetsheet.h"
#include "nativeplacement.h"
#include "pixelchanges.h"
#include "tilepatches.h"
#include "wheelevents.h"

// The window's canvas: a widget whose snapshot the front-end makes (a plain GtkWidget draws
// nothing of its own).
struct TessalyCanvas {
    GtkWidget parent;
    void (*snapshot)(void* data, GtkSnapshot* snapshot, int width, int height);
    void* data;
};
struct TessalyCanvasClass {
    GtkWidgetClass parent;
};

G_DEFINE_TYPE(TessalyCanvas, tessaly_canvas, GTK_TYPE_WIDGET)

static void tessaly_canvas_snapshot(GtkWidget* widget, GtkSnapshot* snapshot) {
    auto* canvas = reinterpret_cast<TessalyCanvas*>(widget);
    if (canvas->snapshot)
        canvas->snapshot(canvas->data, snapshot, gtk_widget_get_width(widget), gtk_widget_get_height(widget));
}

static void tessaly_canvas_class_init(TessalyCanvasClass* type) {
    GTK_WIDGET_CLASS(type)->snapshot = tessaly_canvas_snapshot;
}

static void tessaly_canvas_init(TessalyCanvas* canvas) {
    canvas->snapshot = nullptr;
    canvas->data = nullptr;
}

namespace Quorix {

namespace {

// The source's record: GLib's header, then the descriptor's tag, the loop to end and the
// clock time at which the loop's next timed work falls due.
struct LoopSource {
    GSource source;
    gpointer tag;
    GMainLoop* mainLoop;
    int64 dueTime;  // the signal handler's clock; -1: nothing timed
};

// The loop's due time is asked for once per iteration of GLib's loop: between the prepare and
// the check nothing of the loop runs, and work posted from another thread makes the descriptor
// readable.
gboolean prepareLoop(GSource* source, gint* timeout) {
    IEventLoop* loop = GetEventLoop();
    const int64 wait = loop->isQuitRequested() ? 0 : loop->getWaitTime();
    reinterpret_cast<LoopSource*>(source)->dueTime = wait < 0 ? -1 : GetSignalHandler()->getTime() + wait;
    *timeout = wait < 0 ? -1 : int(std::min<int64>(wait, INT_MAX));
    return wait == 0;
}

gboolean checkLoop(GSource* source) {
    auto* loopSource = reinterpret_cast<LoopSource*>(source);
    const GIOCondition ready = g_source_query_unix_fd(source, loopSource->tag);
    return (ready & (G_IO_IN | G_IO_ERR | G_IO_HUP)) != 0 ||
           (loopSource->dueTime >= 0 && GetSignalHandler()->getTime() >= loopSource->dueTime) ||
           GetEventLoop()->isQuitRequested();
}

gboolean dispatchLoop(GSource* source, GSourceFunc, gpointer) {
    IEventLoop* loop = GetEventLoop();
    // What a pass leaves due at once (the next messages of a batch of packets) runs in the same
    // dispatch: GLib's poll and GTK's look at its events come once for the batch, at least every
    // kPassesPerDispatch passes. What waits on a descriptor (input, the next slice of a host's
    // data) waits for GLib's next iteration, which takes GTK's events and drawing first.
    for (int32 pass = 0; pass < EventLoopSource::kPassesPerDispatch; pass++) {
        loop->runPass(0);
        if (loop->isQuitRequested() || loop->getWaitTime() != 0 || loop->hasReadyDescriptors())
            break;
    }
    if (loop->isQuitRequested())
        g_main_loop_quit(reinterpret_cast<LoopSource*>(source)->mainLoop);
    return G_SOURCE_CONTINUE;
}

GSourceFuncs loopSourceFunctions = {prepareLoop, checkLoop, dispatchLoop, nullptr, nullptr, nullptr};

Point pointOf(double x, double y) {
    return {int32(std::floor(x)), int32(std::floor(y))};
}

uint32 modifiersOf(GdkModifierType state) {
    uint32 keys = 0;
    if (state & GDK_SHIFT_MASK)
        keys |= kShift;
    if (state & GDK_CONTROL_MASK)
        keys |= kCommand;
    if (state & GDK_ALT_MASK)
        keys |= kOption;
    return keys;
}

}  // namespace

//------------------------------------------------------------------------------------------
// EventLoopSource
//------------------------------------------------------------------------------------------

struct EventLoopSource::Parts {
    GMainLoop* mainLoop = g_main_loop_new(nullptr, FALSE);
    GSource* source = g_source_new(&loopSourceFunctions, sizeof(LoopSource));

    Parts() {
        auto* loopSource = reinterpret_cast<LoopSource*>(source);
        loopSource->mainLoop = mainLoop;
        loopSource->dueTime = -1;
        loopSource->tag = g_source_add_unix_fd(source, GetEventLoop()->getDescriptor(), G_IO_IN);
        // GTK's events and its drawing come first: a host that keeps the loop busy (a flood of
        // data) is served in the iterations that have nothing of the window's to do.
        g_source_set_priority(source, kPriority);
        // An alert's modal loop runs inside a pass: the loop's passes go on within it.
        g_source_set_can_recurse(source, TRUE);
        g_source_attach(source, nullptr);
    }
    ~Parts() {
        g_source_destroy(source);
        g_source_unref(source);
        g_main_loop_unref(mainLoop);
    }
};

EventLoopSource::EventLoopSource() : parts(std::make_unique<Parts>()) {}

EventLoopSource::~EventLoopSource() = default;

int32 EventLoopSource::run() {
    if (!GetEventLoop()->isQuitRequested())
        g_main_loop_run(parts->mainLoop);
    // The loop was asked to quit: its own run ends at once with the result it was given.
    return GetEventLoop()->runEventLoop();
}

//------------------------------------------------------------------------------------------
// WindowFrontEnd
//------------------------------------------------------------------------------------------

class WindowFrontEnd::Choosers : public GtkChoosers {
public:
    using GtkChoosers::GtkChoosers;
};

struct WindowFrontEnd::Gtk {
    struct Release {
        void operator()(GskRenderNode* node) const { gsk_render_node_unref(node); }
        void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
        void operator()(cairo_t* context) const { cairo_destroy(context); }
    };
    using Node = std::unique_ptr<GskRenderNode, Release>;
    // Tiles of the page, in logical pixels, each a render node of its own: a tile whose pixels
    // did not change is handed to GTK as the same node, which GTK knows needs no drawing.
    static constexpr int32 kTile = 128;
    // A tile that changed in part keeps its pixels and gets patches (tilepatches.h).
    struct Patch {
        Rect rect;  // logical pixels of the page
        Node node;  // its pixels; none until taken
    };
    struct Tile {
        Node pixels;                 // the whole tile, taken at some frame
        std::vector<Patch> patches;  // newer pixels of parts of it
        Node shown;                  // what GTK is given: pixels, or a container of pixels and patches
    };

    GtkWidget* window = nullptr;  // owned by GTK's list of toplevels until destroyed
    GtkWidget* area = nullptr;    // the window's child, a canvas
    Point dragStart;
    Point pointer;
    int32 scale = 1;
    AutoPtr<IImagePort> port;  // the page as last drawn
    int32 portWidth = 0, portHeight = 0;
    std::vector<Tile> tiles;  // row by row
    // Room kept between frames: the changed parts per tile, a tile's plan, its kept patches'
    // rectangles, its new patches and the nodes GTK is given for it.
    std::vector<std::vector<Rect>> changed;
    std::vector<Rect> invalid;  // the page's invalid rectangles, trimmed to what the drawing changed
    PixelChanges pixelChanges;
    TilePatches plan;
    std::vector<Rect> keptRects;
    std::vector<Patch> newPatches;
    std::vector<GskRenderNode*> nodes;
    // On an X11 window drawn by GTK's cairo renderer the page's changes are copied straight onto
    // the window (no frame of GTK's while the host plays), and GTK is given one node that shows
    // the port's pixels as they are whenever GTK draws it (a new size, an exposed window).
    bool copied = false;
    NativeWindowCopy screenCopy;
    Node live;
    std::vector<cairo_rectangle_int_t> copyRects;
    AutoPtr<GtkClipboardBackend> clipboard;  // the program's clipboard while the window is open
    std::unique_ptr<GtkAccessibleViews> accessible;  // the canvas's tooltips and accessible views

    void snapshot(PageContent& page, GtkSnapshot* snapshot, int width, int height);
    // Draws what is invalid into the port and copies the changed pixels onto the window; false
    // when the window is not drawn this way or the port is not the window's size and scale now.
    bool drawCopied(PageContent& page);
    // Draws the page into the port (whole when fresh) and the invalid rectangles, trimmed to the
    // pixels that changed, into invalid.
    void drawPort(PageContent& page, bool fresh);
    // A node of the whole port that GTK draws from the port's pixels as they are then.
    Node livePixels(int width, int height);
    // A node with the port's current pixels of rect (logical); none when nothing of it is there.
    Node copyPixels(const Rect& rect);
    // The changed parts of a tile as patches over its pixels; the pixels go (to be taken whole)
    // when the patches would be too many or too large.
    void patchTile(Tile& tile, const Rect& bounds, const std::vector<Rect>& parts);

    ~Gtk() {
        accessible = nullptr;
        if (window)
            gtk_window_destroy(GTK_WINDOW(window));
    }
};

WindowFrontEnd::WindowFrontEnd(ConsoleFrontEnd& console)
    : console(share(&console)),
      content({0, 0, kDefaultWidth, kDefaultHeight}, makeActions()) {}

WindowFrontEnd::~WindowFrontEnd() {
    close();
}

bool WindowFrontEnd::hasDisplay() {
    for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY"})
        if (const char* value = std::getenv(name); value && *value)
            return true;
    return false;
}

PageActions WindowFrontEnd::makeActions() {
    // The buttons are the typed commands: the same checks, the same replies.
    PageActions actions;
    actions.openHost = [this](int32 row) {
        lostNotice.clear();
        // The row of the list shown names its host by the number the host keeps.
        const int32 number = row >= 0 && size_t(row) < shownHosts.size() ? shownHosts[size_t(row)].number : row + 1;
        console->interpretLine("open " + std::to_string(number));
    };
    actions.openDemo = [this] {
        lostNotice.clear();
        console->interpretLine("demo");
    };
    actions.rescan = [this] { console->interpretLine("rescan"); };
    actions.openOptions = [this] {
        if (!options.open(content.getRoot(), content.getPageRect(), content.getTheme()))
            console->error("no option pages");
        refresh();
    };
    actions.back = [this] { console->interpretLine("close"); };
    // A marker row recalls the marker as its item of the marker menu does.
    actions.recallMarker = [this](int32 index) {
        Component* panel = console->getShownPanel();
        if (!panel)
            return;
        auto* client = dynamic_cast<Tessaly::DAWClientComponent*>(panel);
        if (!client || !client->recallMarker(index))
            console->error("marker " + std::to_string(index + 1) + " cannot be recalled");
        refresh();
    };
    actions.bindingFailed = [this](const std::string& message) { console->error(message); };
    actions.chooseMixerView = [this](int32 view) {
        if (view >= 0 && view < kMixerViewCount)
            console->interpretLine(std::string("mixer ") + kMixerViews[view].word);
    };
    // "focus N" names the channel by its row: the row it has now, or none when it went.
    actions.focusChannel = [this](const std::string& path) {
        Component* panel = console->getShownPanel();
        if (!panel)
            return;
        const HostPageModel page = readHostPage(*panel, console->getHostList());
        for (size_t i = 0; i < page.channels.size(); i++)
            if (page.channels[i].hasPath(path)) {
                console->interpretLine("focus " + std::to_string(i + 1));
                return;
            }
    };
    // The mixer's sections, slots and icons act on the shown panel; a refusal goes to the
    // console's error line.
    auto onPanel = [this](std::function<MixerError(Component&)> act) {
        Component* panel = console->getShownPanel();
        if (!panel)
            return;
        const MixerError error = act(*panel);
        if (error.failed())
            console->error(error.message);
        refresh();
    };
    actions.chooseViewMode = [onPanel](int32 mode) {
        onPanel([mode](Component& panel) { return chooseViewMode(panel, mode); });
    };
    actions.focusSlot = [onPanel](const std::string& path) {
        onPanel([path](Component& panel) { return focusSlot(panel, path); });
    };
    actions.toggleSlot = [onPanel](const std::string& path) {
        onPanel([path](Component& panel) { return toggleSlot(panel, path); });
    };
    actions.removeSlot = [onPanel](const std::string& path) {
        onPanel([path](Component& panel) { return removeSlot(panel, path); });
    };
    actions.closeSlotInspector = [onPanel] { onPanel([](Component& panel) { return closeSlotInspector(panel); }); };
    actions.openIconChooser = [this] {
        Component* panel = console->getShownPanel();
        if (!panel)
            return;
        const std::string channel = content.getHostModel().inspectedPath;
        const IconChooserModel chooser = readIconChooser(*panel, channel);
        if (!chooser.available)
            console->error("the channel " + channel + " has no icon chooser");
        content.showIconChooser(chooser);
    };
    actions.chooseIconCategory = [this, onPanel](int32 row) {
        const std::string channel = content.getHostModel().inspectedPath;
        onPanel([channel, row](Component& panel) { return chooseIconCategory(panel, channel, row); });
    };
    actions.pickIcon = [this, onPanel](int32 row) {
        const std::string channel = content.getHostModel().inspectedPath;
        onPanel([channel, row](Component& panel) { return pickIcon(panel, channel, row); });
        if (row >= 0)
            content.showIconChooser(IconChooserModel());  // picked: the chooser closes
    };
    actions.closeIconChooser = [this] { content.showIconChooser(IconChooserModel()); };
    // The command bar of the shown host as a sheet below the title bar.
    actions.showCommands = [this] {
        if (commandBar.isOpen()) {  // the button closes the open sheet
            commandBar.close();
            refresh();
            return;
        }
        const Rect page = content.getPageRect();
        commandBar.setChangeHandler([this] { refresh(); });
        commandBar.open(console->getShownPanel(), content.getRoot(),
                        PageLayout::commandSheet(page), content.getTheme());
        refresh();
    };
    // The keyboard page plays through the shown panel's music input.
    auto onInput = [this](std::function<NoteError(Component&)> act) {
        Component* panel = console->getShownPanel();
        if (!panel)
            return;
        if (const NoteError error = act(*panel); error.failed())
            console->error(error.message);
        refresh();
    };
    actions.openKeyboard = [this] {
        Component* panel = console->getShownPanel();
        if (!panel)
            return;
        const KeyboardPageModel keyboard = readKeyboardPage(*panel);
        if (!keyboard.available)
            console->error("the host has no music input");
        content.showKeyboardPage(keyboard);
    };
    actions.closeKeyboard = [this] { content.showKeyboardPage(KeyboardPageModel()); };
    // The lyrics page follows the shown panel's song.
    actions.openLyrics = [this] {
        Component* panel = console->getShownPanel();
        content.showLyricsPage(panel);
        if (panel && !content.isLyricsShown())
            console->error("the host has no song to follow");
        refresh();
    };
    actions.closeLyrics = [this] {
        content.showLyricsPage(nullptr);
        refresh();
    };
    // The show page reads the shown panel's show itself.
    actions.openShow = [this] {
        if (console->getShownPanel())
            content.openShowPage();
    };
    actions.closeShow = [this] { content.closeShowPage(); };
    actions.setPad = [onInput](int32 pad, bool pressed) {
        onInput([pad, pressed](Component& panel) { return setPad(panel, pad, pressed); });
    };
    actions.setVelocity = [onInput](float value) {
        onInput([value](Component& panel) { return setVelocity(panel, value); });
    };
    actions.moveWheel = [onInput](Wheel wheel, WheelPhase phase, float value) {
        onInput([wheel, phase, value](Component& panel) { return moveWheel(panel, wheel, phase, value); });
    };
    return actions;
}

namespace {

constexpr char kWindowSection[] = "Window";

Attributes* windowSettings() {
    return Settings::getUserSettings().getAttributes(String::fromASCII(kWindowSection));
}

// The areas of the display's monitors, first to last.
std::vector<Rect> monitorAreas(GdkDisplay* display) {
    std::vector<Rect> areas;
    GListModel* monitors = gdk_display_get_monitors(display);
    const guint count = monitors ? g_list_model_get_n_items(monitors) : 0;
    for (guint i = 0; i < count; i++) {
        auto* monitor = static_cast<GdkMonitor*>(g_list_model_get_item(monitors, i));
        GdkRectangle geometry{};
        gdk_monitor_get_geometry(monitor, &geometry);
        g_object_unref(monitor);
        areas.push_back({geometry.x, geometry.y, geometry.x + geometry.width, geometry.y + geometry.height});
    }
    return areas;
}

}  // namespace

bool WindowFrontEnd::readDark() const {
    // Luminance and inversion run from dark to light as one value: its lower half, the scheme
    // not inverted at any luminance, is the dark appearance; inverted it is the light one.
    IColorScheme* scheme = GetColorSchemes()->getScheme("Main", false);
    return !scheme || scheme->getLevel("colorInversion") <= 0.f;
}

bool WindowFrontEnd::isOpen() const {
    return gtk && gtk->window;
}

bool WindowFrontEnd::open() {
    if (isOpen())
        return true;
    // Everything the window shows is drawn with cairo: GTK's cairo renderer composes the page's
    // tiles, and then GL is not set up. The user's environment may choose another renderer.
    const char* renderer = std::getenv("GSK_RENDERER");
    if (!renderer || std::strcmp(renderer, "cairo") == 0) {
        ::setenv("GSK_RENDERER", "cairo", 0);
        ::setenv("GDK_DEBUG", "gl-disable", 0);
    }
    if (!gtk_init_check())
        return false;
    gtk = std::make_unique<Gtk>();
    gtk->window = gtk_window_new();
    gtk_window_set_title(GTK_WINDOW(gtk->window), "Tessaly Remote");
    // The size and place of the last run, brought inside the screen.
    WindowPlacement placement{kDefaultWidth, kDefaultHeight};
    if (Attributes* stored = windowSettings())
        WindowPlacement::read(*stored, placement);
    placement = placement.fittedTo(placement.chooseScreen(monitorAreas(gtk_widget_get_display(gtk->window))));
    gtk_window_set_default_size(GTK_WINDOW(gtk->window), placement.width, placement.height);
    gtk->area = GTK_WIDGET(g_object_new(tessaly_canvas_get_type(), "accessible-role", GTK_ACCESSIBLE_ROLE_GROUP, nullptr));
    auto* canvas = reinterpret_cast<TessalyCanvas*>(gtk->area);
    canvas->data = this;
    canvas->snapshot = +[](void* data, GtkSnapshot* snapshot, int width, int height) {
        auto* self = static_cast<WindowFrontEnd*>(data);
        self->framePending = false;
        self->gtk->snapshot(self->content, snapshot, width, height);
        self->gtk->accessible->pageDrawn();
    };
    gtk_widget_set_focusable(gtk->area, TRUE);
    gtk_widget_set_hexpand(gtk->area, TRUE);
    gtk_widget_set_vexpand(gtk->area, TRUE);
    gtk_window_set_child(GTK_WINDOW(gtk->window), gtk->area);
    gtk->accessible = std::make_unique<GtkAccessibleViews>(gtk->area, content);
    // The monitor's scale: drawn anew at the new device scale.
    g_signal_connect(gtk->area, "notify::scale-factor",
                     G_CALLBACK(+[](GtkWidget* area, GParamSpec*, gpointer) { gtk_widget_queue_draw(area); }), nullptr);

    // Pointer and touch: a press, its moves and its release.
    GtkGesture* drag = gtk_gesture_drag_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(drag), GDK_BUTTON_PRIMARY);
    g_signal_connect(drag, "drag-begin", G_CALLBACK(+[](GtkGestureDrag*, double x, double y, gpointer data) {
                         auto* self = static_cast<WindowFrontEnd*>(data);
                         self->gtk->dragStart = pointOf(x, y);
                         self->content.handleMouse(MouseEvent(MouseEvent::kMouseDown, self->gtk->dragStart, kLeftButton));
                         self->refresh();
                     }),
                     this);
    g_signal_connect(drag, "drag-update", G_CALLBACK(+[](GtkGestureDrag*, double dx, double dy, gpointer data) {
                         static_cast<WindowFrontEnd*>(data)->dragEvent(MouseEvent::kMouseMove, dx, dy);
                     }),
                     this);
    g_signal_connect(drag, "drag-end", G_CALLBACK(+[](GtkGestureDrag*, double dx, double dy, gpointer data) {
                         static_cast<WindowFrontEnd*>(data)->dragEvent(MouseEvent::kMouseUp, dx, dy);
                     }),
                     this);
    gtk_widget_add_controller(gtk->area, GTK_EVENT_CONTROLLER(drag));

    // The secondary button opens the command bar's context menus.
    GtkGesture* secondary = gtk_gesture_click_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(secondary), GDK_BUTTON_SECONDARY);
    g_signal_connect(secondary, "pressed", G_CALLBACK(+[](GtkGestureClick*, int, double x, double y, gpointer data) {
                         auto* self = static_cast<WindowFrontEnd*>(data);
                         if (!self->commandBar.isOpen())
                             return;
                         self->content.handleMouse(MouseEvent(MouseEvent::kMouseDown, pointOf(x, y), kRightButton));
                         self->content.handleMouse(MouseEvent(MouseEvent::kMouseUp, pointOf(x, y)));
                         self->refresh();
                     }),
                     this);
    gtk_widget_add_controller(gtk->area, GTK_EVENT_CONTROLLER(secondary));

    GtkEventController* motion = gtk_event_controller_motion_new();
    g_signal_connect(motion, "motion", G_CALLBACK(+[](GtkEventControllerMotion*, double x, double y, gpointer data) {
                         static_cast<WindowFrontEnd*>(data)->gtk->pointer = pointOf(x, y);
                     }),
                     this);
    gtk_widget_add_controller(gtk->area, motion);

    GtkEventController* scroll = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_BOTH_AXES);
    g_signal_connect(scroll, "scroll", G_CALLBACK(+[](GtkEventControllerScroll* controller, double dx, double dy, gpointer data) {
                         auto* self = static_cast<WindowFrontEnd*>(data);
                         const GdkModifierType state = gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(controller));
                         const bool continuous = gtk_event_controller_scroll_get_unit(controller) == GDK_SCROLL_UNIT_SURFACE;
                         MouseWheelEvent wheel;
                         if (!makeWheelEvent(wheel, self->gtk->pointer, dx, dy, modifiersOf(state), continuous))
                             return gboolean(false);
                         const bool taken = self->commandBar.handleWheel(wheel) || self->options.handleWheel(wheel) ||
                                             self->content.handleWheel(wheel);
                         self->refresh();
                         return gboolean(taken);
                     }),
                     this);
    gtk_widget_add_controller(gtk->area, scroll);

    // The second press of a double tap: the host page's song strip zooms back.
    GtkGesture* twice = gtk_gesture_click_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(twice), GDK_BUTTON_PRIMARY);
    g_signal_connect(twice, "pressed", G_CALLBACK(+[](GtkGestureClick*, int presses, double x, double y, gpointer data) {
                         auto* self = static_cast<WindowFrontEnd*>(data);
                         if (presses == 2 && self->content.handleDoubleTap(pointOf(x, y)))
                             self->refresh();
                     }),
                     this);
    gtk_widget_add_controller(gtk->area, GTK_EVENT_CONTROLLER(twice));

    GtkEventController* keys = gtk_event_controller_key_new();
    g_signal_connect(keys, "key-pressed",
                     G_CALLBACK(+[](GtkEventControllerKey*, guint keyval, guint, GdkModifierType state, gpointer data) {
                         auto* self = static_cast<WindowFrontEnd*>(data);
                         const gunichar character = gdk_keyval_to_unicode(keyval);
                         KeyEvent event(KeyEvent::kKeyDown, keyval, uint16(character <= 0xFFFF ? character : 0),
                                        modifiersOf(state));
                         const bool taken = self->commandBar.isOnTop() ? self->commandBar.handleKey(event)
                                                                         : self->content.handleKey(event);
                         self->refresh();
                         return gboolean(taken);
                     }),
                     this);
    gtk_widget_add_controller(gtk->area, keys);

    // The input method: the text being composed, and the text it commits. Committed text that
    // no page takes goes on as the keys that typed it.
    GtkIMContext* im = gtk_im_multicontext_new();
    gtk_im_context_set_client_widget(im, gtk->area);
    gtk_event_controller_key_set_im_context(GTK_EVENT_CONTROLLER_KEY(keys), im);
    g_signal_connect(im, "commit", G_CALLBACK(+[](GtkIMContext*, const char* text, gpointer data) {
                         auto* self = static_cast<WindowFrontEnd*>(data);
                         if (!text || !g_utf8_validate(text, -1, nullptr))
                             return;
                         if (!self->content.handleText(text))
                             for (const char* p = text; *p; p = g_utf8_next_char(p)) {
                                 const gunichar c = g_utf8_get_char(p);
                                 self->content.handleKey(KeyEvent(KeyEvent::kKeyDown, gdk_unicode_to_keyval(c),
                                                                  uint16(c <= 0xFFFF ? c : 0)));
                             }
                         self->refresh();
                     }),
                     this);
    g_signal_connect(im, "preedit-changed", G_CALLBACK(+[](GtkIMContext* context, gpointer data) {
                         auto* self = static_cast<WindowFrontEnd*>(data);
                         char* text = nullptr;
                         gtk_im_context_get_preedit_string(context, &text, nullptr, nullptr);
                         self->content.handlePreedit(text && g_utf8_validate(text, -1, nullptr) ? text : "");
                         g_free(text);
                         self->refresh();
                     }),
                     this);
    g_object_unref(im);  // the key controller holds it

    // A pinch: its scale since it began, at the middle of the touches (the host page's song strip
    // and the lyrics page zoom).
    GtkGesture* pinch = gtk_gesture_zoom_new();
    g_signal_connect(pinch, "begin", G_CALLBACK(+[](GtkGesture* gesture, GdkEventSequence*, gpointer data) {
                         static_cast<WindowFrontEnd*>(data)->pinchEvent(gesture, GestureEvent::kBegin);
                     }),
                     this);
    g_signal_connect(pinch, "scale-changed", G_CALLBACK(+[](GtkGestureZoom* gesture, double, gpointer data) {
                         static_cast<WindowFrontEnd*>(data)->pinchEvent(gesture, GestureEvent::kChanged);
                     }),
                     this);
    g_signal_connect(pinch, "end", G_CALLBACK(+[](GtkGesture* gesture, GdkEventSequence*, gpointer data) {
                         static_cast<WindowFrontEnd*>(data)->pinchEvent(gesture, GestureEvent::kEnd);
                     }),
                     this);
    g_signal_connect(pinch, "cancel", G_CALLBACK(+[](GtkGesture* gesture, GdkEventSequence*, gpointer data) {
                         static_cast<WindowFrontEnd*>(data)->pinchEvent(gesture, GestureEvent::kFailed);
                     }),
                     this);
    gtk_widget_add_controller(gtk->area, GTK_EVENT_CONTROLLER(pinch));

    // Closing the last window ends the program, as "quit" does; the window goes with it.
    g_signal_connect(gtk->window, "close-request", G_CALLBACK(+[](GtkWindow*, gpointer data) {
                         static_cast<WindowFrontEnd*>(data)->console->requestQuit();
                         return gboolean(TRUE);
                     }),
                     this);

    loopSource = std::make_unique<EventLoopSource>();
    choosers = std::make_unique<Choosers>([this]() -> GtkWindow* { return isOpen() ? GTK_WINDOW(gtk->window) : nullptr; });

    gtk->clipboard = adopt(new GtkClipboardBackend(gtk_widget_get_display(gtk->window)));
    GetClipboard()->setBackend(gtk->clipboard.get());
    GetEventLoop()->setActivationHandler(this);
    SetAlertHost(this);
    StorePresetSheet::install();
    refresh();
    gtk_window_present(GTK_WINDOW(gtk->window));
    if (placement.placed)
        moveNativeWindow(gtk->window, placement.left, placement.top);
    gtk_widget_grab_focus(gtk->area);
    followChanges(true);
    return true;
}

void WindowFrontEnd::Gtk::snapshot(PageContent& page, GtkSnapshot* snapshot, int width, int height) {
    if (width < 1 || height < 1)
        return;
    page.setSize(width, height);
    // The page is kept drawn between frames: only what changed is drawn again, unless the size or
    // the scale asks for a new image.
    const int32 newScale = std::max(1, gtk_widget_get_scale_factor(area));
    const bool fresh = !port || portWidth != width || portHeight != height || scale != newScale;
    const int32 columns = (width + kTile - 1) / kTile;
    const int32 rows = (height + kTile - 1) / kTile;
    if (fresh) {
        scale = newScale;
        // The meters' bitmaps follow the monitor's scale.
        setPageContentScale(page.getRoot(), float(scale));
        port = adopt(CreateCairoImagePort(width, height, float(scale)));
        portWidth = width;
        portHeight = height;
        tiles.clear();
        tiles.resize(size_t(columns) * size_t(rows));
        live = nullptr;
        copied = port && NativeWindowCopy::canCopy(area);
    }
    if (!port)
        return;
    if (copied) {
        if (fresh)
            drawPort(page, true);
        else if (!drawCopied(page))
            copied = false;  // not on the screen: GTK is given the tiles, taken whole, below
        if (copied && !live)
            live = livePixels(width, height);
        if (copied && live) {
            gtk_snapshot_append_node(snapshot, live.get());
            return;
        }
        copied = false;
    }
    drawPort(page, fresh);
    // The parts of each tile that changed.
    changed.resize(tiles.size());
    for (std::vector<Rect>& parts : changed)
        parts.clear();
    for (const Rect& rect : invalid) {
        for (int32 row = std::max(0, rect.top / kTile); row < std::min(rows, (rect.bottom + kTile - 1) / kTile); row++)
            for (int32 column = std::max(0, rect.left / kTile);
                 column < std::min(columns, (rect.right + kTile - 1) / kTile); column++) {
                const Rect tile{column * kTile, row * kTile, (column + 1) * kTile, (row + 1) * kTile};
                const Rect part = rect.intersected(tile);
                if (!part.isEmpty())
                    changed[size_t(row * columns + column)].push_back(part);
            }
    }
    for (int32 row = 0; row < rows; row++)
        for (int32 column = 0; column < columns; column++) {
            const Rect bounds{column * kTile, row * kTile, std::min(width, (column + 1) * kTile),
                              std::min(height, (row + 1) * kTile)};
            Tile& tile = tiles[size_t(row * columns + column)];
            if (tile.pixels && !changed[size_t(row * columns + column)].empty())
                patchTile(tile, bounds, changed[size_t(row * columns + column)]);
            if (!tile.pixels) {
                tile.pixels = copyPixels(bounds);
                tile.patches.clear();
                tile.shown.reset(tile.pixels ? gsk_render_node_ref(tile.pixels.get()) : nullptr);
            }
            if (tile.shown)
                gtk_snapshot_append_node(snapshot, tile.shown.get());
        }
}

void WindowFrontEnd::Gtk::drawPort(PageContent& page, bool fresh) {
    // The invalid area is drawn; of it, only the pixels that the drawing changed are shown again
    // (a fresh image is taken whole).
    IView& root = page.getRoot();
    invalid.clear();
    for (int32 i = 0; i < root.countInvalidRects(); i++)
        invalid.push_back(root.getInvalidRect(i));
    cairo_surface_t* surface = fresh ? nullptr : GetCairoPortSurface(port.get());
    PixelImage image;
    if (surface && cairo_image_surface_get_data(surface)) {
        cairo_surface_flush(surface);
        image = {cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface),
                 cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface), scale};
        pixelChanges.keep(image, invalid);
    }
    page.draw(*port, fresh);
    if (image.data) {
        cairo_surface_flush(surface);
        pixelChanges.trim(image, invalid);
    }
}

bool WindowFrontEnd::Gtk::drawCopied(PageContent& page) {
    if (!copied || !port || !live || gtk_widget_get_width(area) != portWidth ||
        gtk_widget_get_height(area) != portHeight || std::max(1, gtk_widget_get_scale_factor(area)) != scale)
        return false;
    drawPort(page, false);
    copyRects.clear();
    for (const Rect& rect : invalid)
        copyRects.push_back({rect.left, rect.top, rect.getWidth(), rect.getHeight()});
    if (copyRects.empty())
        return true;
    if (screenCopy.copy(area, GetCairoPortSurface(port.get()), copyRects.data(), int(copyRects.size())))
        return true;
    // Not copied: the window is drawn by GTK from now on, its tiles taken whole.
    copied = false;
    live = nullptr;
    return false;
}

namespace {

// The live node's pattern: the port's pixels (an image over the port's memory, holding the port)
// handed to cairo whenever GTK draws the node. Each copy of the pattern holds the image.
cairo_surface_t* acquireLivePixels(cairo_pattern_t*, void* image, cairo_surface_t*, const cairo_rectangle_int_t*) {
    return cairo_surface_reference(static_cast<cairo_surface_t*>(image));
}
void releaseLivePixels(cairo_pattern_t*, void*, cairo_surface_t* surface) {
    cairo_surface_destroy(surface);
}
cairo_status_t copyLivePixels(cairo_pattern_t*, void* image, const cairo_pattern_t*) {
    cairo_surface_reference(static_cast<cairo_surface_t*>(image));
    return CAIRO_STATUS_SUCCESS;
}
void finishLivePixels(cairo_pattern_t*, void* image) {
    cairo_surface_destroy(static_cast<cairo_surface_t*>(image));
}

}  // namespace

WindowFrontEnd::Gtk::Node WindowFrontEnd::Gtk::livePixels(int width, int height) {
    cairo_surface_t* surface = GetCairoPortSurface(port.get());
    if (!surface || !cairo_image_surface_get_data(surface) || width < 1 || height < 1)
        return nullptr;
    // The port's pixels without its device scale: the pattern's matrix maps logical pixels to them.
    std::unique_ptr<cairo_surface_t, Release> image(cairo_image_surface_create_for_data(
        cairo_image_surface_get_data(surface), cairo_image_surface_get_format(surface),
        cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface),
        cairo_image_surface_get_stride(surface)));
    static cairo_user_data_key_t portKey;
    if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    if (cairo_surface_set_user_data(image.get(), &portKey, cairo_surface_reference(surface), [](void* port) {
            cairo_surface_destroy(static_cast<cairo_surface_t*>(port));
        }) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);  // the reference the image did not take
        return nullptr;
    }
    cairo_pattern_t* pattern = cairo_pattern_create_raster_source(image.get(), CAIRO_CONTENT_COLOR_ALPHA,
                                                                  cairo_image_surface_get_width(surface),
                                                                  cairo_image_surface_get_height(surface));
    if (cairo_pattern_status(pattern) != CAIRO_STATUS_SUCCESS) {
        cairo_pattern_destroy(pattern);
        return nullptr;
    }
    image.release();  // the pattern's now: its finish lets it go
    cairo_raster_source_pattern_set_acquire(pattern, acquireLivePixels, releaseLivePixels);
    cairo_raster_source_pattern_set_copy(pattern, copyLivePixels);
    cairo_raster_source_pattern_set_finish(pattern, finishLivePixels);
    cairo_matrix_t matrix;
    cairo_matrix_init_scale(&matrix, scale, scale);
    cairo_pattern_set_matrix(pattern, &matrix);
    const graphene_rect_t bounds = GRAPHENE_RECT_INIT(0.f, 0.f, float(width), float(height));
    Node node(gsk_cairo_node_new(&bounds));
    std::unique_ptr<cairo_t, Release> context(gsk_cairo_node_get_draw_context(node.get()));
    cairo_set_source(context.get(), pattern);
    cairo_pattern_destroy(pattern);
    cairo_rectangle(context.get(), 0, 0, width, height);
    cairo_fill(context.get());
    if (cairo_status(context.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    return node;
}

void WindowFrontEnd::Gtk::patchTile(Tile& tile, const Rect& bounds, const std::vector<Rect>& parts) {
    keptRects.clear();
    for (const Patch& patch : tile.patches)
        keptRects.push_back(patch.rect);
    planTilePatches(bounds, keptRects, parts, plan);
    if (plan.whole) {
        tile.pixels = nullptr;  // taken whole
        return;
    }
    newPatches.clear();
    nodes.assign(1, tile.pixels.get());
    for (size_t i = 0; i < plan.rects.size(); i++) {
        Patch patch{plan.rects[i], plan.fresh[i] ? copyPixels(plan.rects[i])
                                                 : std::move(tile.patches[size_t(plan.keptIndex[i])].node)};
        if (!patch.node) {
            tile.pixels = nullptr;  // no copy of the change: taken whole
            newPatches.clear();
            return;
        }
        nodes.push_back(patch.node.get());
        newPatches.push_back(std::move(patch));
    }
    // The tile takes the new patches; its old ones (moved from, or covered) go.
    std::swap(tile.patches, newPatches);
    newPatches.clear();
    tile.shown.reset(gsk_container_node_new(nodes.data(), guint(nodes.size())));
}

WindowFrontEnd::Gtk::Node WindowFrontEnd::Gtk::copyPixels(const Rect& rect) {
    cairo_surface_t* surface = GetCairoPortSurface(port.get());
    if (!surface || rect.isEmpty())
        return nullptr;
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    const int32 stride = cairo_image_surface_get_stride(surface);
    const int32 pixelWidth = cairo_image_surface_get_width(surface);
    const int32 pixelHeight = cairo_image_surface_get_height(surface);
    // The rectangle's device pixels, copied: the node keeps them as they are now.
    const int32 left = std::min(pixelWidth, rect.left * scale);
    const int32 top = std::min(pixelHeight, rect.top * scale);
    const int32 copyWidth = std::min(pixelWidth, rect.right * scale) - left;
    const int32 copyHeight = std::min(pixelHeight, rect.bottom * scale) - top;
    if (!pixels || copyWidth < 1 || copyHeight < 1)
        return nullptr;
    // Every byte is written below: the buffer needs no clearing first.
    const int32 copyStride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, copyWidth);
    std::unique_ptr<unsigned char, decltype(&std::free)> buffer(
        static_cast<unsigned char*>(std::malloc(size_t(copyStride) * size_t(copyHeight))), &std::free);
    if (!buffer)
        return nullptr;
    for (int32 y = 0; y < copyHeight; y++)
        std::memcpy(buffer.get() + size_t(y) * size_t(copyStride),
                    pixels + size_t(top + y) * size_t(stride) + size_t(left) * 4, size_t(copyWidth) * 4);
    std::unique_ptr<cairo_surface_t, Release> image(
        cairo_image_surface_create_for_data(buffer.get(), CAIRO_FORMAT_ARGB32, copyWidth, copyHeight, copyStride));
    static cairo_user_data_key_t bufferKey;
    if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(image.get(), &bufferKey, buffer.get(), &std::free) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    buffer.release();  // the surface's now
    cairo_surface_set_device_scale(image.get(), scale, scale);
    const graphene_rect_t bounds = GRAPHENE_RECT_INIT(float(rect.left), float(rect.top), float(rect.getWidth()),
                                                       float(rect.getHeight()));
    Node node(gsk_cairo_node_new(&bounds));
    std::unique_ptr<cairo_t, Release> context(gsk_cairo_node_get_draw_context(node.get()));
    cairo_set_source_surface(context.get(), image.get(), rect.left, rect.top);
    cairo_paint(context.get());
    return node;
}

int32 WindowFrontEnd::run() {
    return loopSource ? loopSource->run() : GetEventLoop()->runEventLoop();
}

void WindowFrontEnd::pinchEvent(void* gesture, uint32 state) {
    double x = 0, y = 0;
    gtk_gesture_get_bounding_box_center(GTK_GESTURE(gesture), &x, &y);
    const double scale = gtk_gesture_zoom_get_scale_delta(GTK_GESTURE_ZOOM(gesture));
    if (state == GestureEvent::kBegin || state == GestureEvent::kChanged)
        content.handlePinch(pointOf(x, y), state == GestureEvent::kBegin ? 1.0 : scale, state == GestureEvent::kBegin);
    content.handleGesture(GestureEvent(GestureEvent::kZoom, state, pointOf(x, y), scale));
    refresh();
}

void WindowFrontEnd::dragEvent(uint32 type, double dx, double dy) {
    const Point where = pointOf(gtk->dragStart.x + dx, gtk->dragStart.y + dy);
    content.handleMouse(MouseEvent(type, where, type == MouseEvent::kMouseUp ? 0u : uint32(kLeftButton)));
    refresh();
}

void WindowFrontEnd::onActivationRequest() {
    if (isOpen())
        gtk_window_present(GTK_WINDOW(gtk->window));
}

IView* WindowFrontEnd::getAlertParent() {
    return isOpen() ? &content.getRoot() : nullptr;
}

bool WindowFrontEnd::runModal(IAsyncOperation& operation) {
    if (!isOpen() || !loopSource)
        return false;
    AutoPtr<IAsyncOperation> held = share(&operation);
    refresh();
    while (held->getState() == IAsyncOperation::kStarted && isOpen() && !GetEventLoop()->isQuitRequested())
        g_main_context_iteration(nullptr, TRUE);
    return true;
}

void WindowFrontEnd::close() {
    options.close();
    choosers = nullptr;
    dialogAlert.takeAway();
    hostProgress.takeAway();
    if (isOpen()) {
        storePlacement();
        GetEventLoop()->setActivationHandler(nullptr);
        if (GetAlertHost() == this)
            SetAlertHost(nullptr);
        StorePresetSheet::uninstall();
        GetClipboard()->setBackend(nullptr);
    }
    followChanges(false);
    framePending = false;
    gtk = nullptr;
    loopSource = nullptr;
}

void WindowFrontEnd::storePlacement() {
    WindowPlacement placement;
    gtk_window_get_default_size(GTK_WINDOW(gtk->window), &placement.width, &placement.height);
    if (placement.width <= 0 || placement.height <= 0) {
        placement.width = gtk_widget_get_width(gtk->window);
        placement.height = gtk_widget_get_height(gtk->window);
    }
    if (placement.width <= 0 || placement.height <= 0)
        return;
    placement.placed = nativeWindowPosition(gtk->window, placement.left, placement.top);
    if (Attributes* stored = windowSettings())
        placement.store(*stored);
}

bool WindowFrontEnd::followHostLoss(Component* panel) {
    if (auto* control = dynamic_cast<ControlPanel*>(panel)) {
        if (ServerDescription* description = control->getDescription())
            shownHostName = utf8Text(description->name);
        if (control->hasGivenUp()) {
            const std::string host = shownHostName.empty() ? std::string("the host") : shownHostName;
            std::string reason = control->getRefusal().empty()
                                     ? "lost " + host + ": the connection could not be made again"
                                     : "left " + host + ": " + control->getRefusal();
            if (DAWNetworkManager* list = console->getHostList();
                list && list->hasErrors() && control->getRefusal().empty())
                reason += " (" + utf8Text(list->getErrorMessage()) + ")";
            console->interpretLine("close");
            lostNotice.hostLost(shownHostName, reason);
            return true;
        }
    }
    const std::string& reason = console->getLostReason();
    if (!reason.empty() && reason != consoleReason)
        lostNotice.hostLost(shownHostName, reason);
    consoleReason = reason;
    return false;
}

void WindowFrontEnd::followChanges(bool state) {
    if (state == following)
        return;
    following = state;
    console->setPageReadElsewhere(state);  // the console's rows show the pages read here
    if (state) {
        stale = true;  // the first pass reads the page
        refreshed = false;
        refreshDue = IIdleTask::kNoIdleTime;
        GetGUI()->addIdleTask(&refreshTask);
    } else {
        GetGUI()->removeIdleTask(&refreshTask);
        refreshDue = IIdleTask::kNoIdleTime;
    }
}

void WindowFrontEnd::onIdle() {
    // Any work of the loop may have changed what the page shows; nothing else does.
    const uint64 work = GetEventLoop()->getWorkCount();
    if (work != workSeen) {
        workSeen = work;
        stale = true;
    }
    // A host's silence begins without any work of the loop.
    Component* panel = console->getShownPanel();
    const bool silent = panel && isHostSilent(*panel);
    if (silent != hostSilent) {
        hostSilent = silent;
        stale = true;
    }
    if (!stale && !content.needsRedraw()) {
        refreshDue = IIdleTask::kNoIdleTime;
        return;
    }
    ISignalHandler* handler = GetSignalHandler();
    const int64 now = handler->getTime();
    // A batch whose messages are still due is shown whole with the next pass, which comes at
    // once; a stream of such messages does not hold the page back for long.
    int64 due = 0;
    if (handler->getNextDueTime(due) && due <= now && deferrals < kMaxDeferrals) {
        deferrals++;
        return;
    }
    deferrals = 0;
    if (refreshed && now < lastRefresh + kRefreshPeriod && now >= lastRefresh) {
        refreshDue = lastRefresh + kRefreshPeriod;
        return;
    }
    refreshDue = IIdleTask::kNoIdleTime;
    lastRefresh = now;
    refreshed = true;
    if (stale)
        refresh();
    else
        requestFrame();
}

void WindowFrontEnd::requestFrame() {
    if (!content.needsRedraw() || framePending)
        return;
    frames++;
    if (gtk && gtk->area) {
        if (gtk->drawCopied(content)) {
            gtk->accessible->pageDrawn();
            return;
        }
        framePending = true;
        gtk_widget_queue_draw(gtk->area);
    }
}

void WindowFrontEnd::drawFrame(IGraphicsPort& port) {
    framePending = false;
    content.draw(port, false);
}

void WindowFrontEnd::refresh() {
    stale = false;
    pageReads++;
    content.setTheme(PageTheme::make(readDark()));
    Component* shown = console->getShownPanel();
    if (followHostLoss(shown))
        shown = console->getShownPanel();
    if (Component* panel = shown) {
        const HostPageModel model = readHostPage(*panel, console->getHostList());
        console->pageRead(panel, &model);
        content.showHostPage(model, panel);
        // An open icon chooser follows the inspected channel and its icon.
        if (content.isIconChooserShown())
            content.showIconChooser(model.inspectedPath.empty() ? IconChooserModel()
                                                                : readIconChooser(*panel, model.inspectedPath));
        options.close();  // a host opened: the start page and its sheet go
        commandBar.follow(panel);
        commandBar.setTheme(content.getTheme());
        if (content.isKeyboardShown())
            content.showKeyboardPage(readKeyboardPage(*panel));
        content.followLyrics();
        content.followPerformanceMode();
        if (content.isShowPageShown())
            content.refreshShowPage();
        dialogAlert.follow(model.dialog, panel);
        hostProgress.follow(model);
    } else {
        commandBar.follow(nullptr);
        dialogAlert.takeAway();
        hostProgress.takeAway();
        // The reason of a lost host stands at the top, not in the error line.
        StartPageModel start = readStartPage(console->getHostList(), std::string());
        console->pageRead(nullptr, nullptr);
        lostNotice.follow(start);
        start.lostReason = lostNotice.getReason();
        shownHosts = start.hosts;
        content.showStartPage(start);
        options.setTheme(content.getTheme());
        options.follow(content.getPageRect());
    }
    requestFrame();
}

void WindowFrontEnd::getAlertLook(AlertLook& look) {
    look = HostDialogAlert::lookOf(content.getTheme());
}

tresult WindowFrontEnd::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IActivationHandler)
    QUORIX_QUERY_INTERFACE(iid, object, IAlertHost)
    QUORIX_QUERY_INTERFACE(iid, object, IAlertLook)
    return Object::queryInterface(iid, object);
}

tresult WindowFrontEnd::RefreshTask::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IIdleTask)
    return owner.queryInterface(iid, object);
}

}  // namespace Quorix
