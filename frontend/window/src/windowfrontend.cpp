// The GTK 4 glue: the window, the drawing area, its events, and the event loop inside GLib's.
#include "tessaly/window/windowfrontend.h"

#include <gtk/gtk.h>

#include <climits>
#include <cmath>
#include <cstdlib>

#include "quorix/gui/cairoport.h"
#include "quorix/gui/colorschemes.h"
#include "quorix/gui/eventloop.h"

namespace Quorix {

namespace {

// The source's record: GLib's header, then the descriptor's tag and the loop to end.
struct LoopSource {
    GSource source;
    gpointer tag;
    GMainLoop* mainLoop;
};

gboolean prepareLoop(GSource*, gint* timeout) {
    IEventLoop* loop = GetEventLoop();
    const int64 wait = loop->isQuitRequested() ? 0 : loop->getWaitTime();
    *timeout = wait < 0 ? -1 : int(std::min<int64>(wait, INT_MAX));
    return wait == 0;
}

gboolean checkLoop(GSource* source) {
    auto* loopSource = reinterpret_cast<LoopSource*>(source);
    const GIOCondition ready = g_source_query_unix_fd(source, loopSource->tag);
    return (ready & (G_IO_IN | G_IO_ERR | G_IO_HUP)) != 0 || GetEventLoop()->getWaitTime() == 0 ||
           GetEventLoop()->isQuitRequested();
}

gboolean dispatchLoop(GSource* source, GSourceFunc, gpointer) {
    IEventLoop* loop = GetEventLoop();
    loop->runPass(0);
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
        loopSource->tag = g_source_add_unix_fd(source, GetEventLoop()->getDescriptor(), G_IO_IN);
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

struct WindowFrontEnd::Gtk {
    GtkWidget* window = nullptr;  // owned by GTK's list of toplevels until destroyed
    GtkWidget* area = nullptr;    // the window's child
    Point dragStart;
    Point pointer;
    int32 scale = 1;

    ~Gtk() {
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
    actions.openHost = [this](int32 row) { console->interpretLine("open " + std::to_string(row + 1)); };
    actions.openDemo = [this] { console->interpretLine("demo"); };
    actions.rescan = [this] { console->interpretLine("rescan"); };
    actions.back = [this] { console->interpretLine("close"); };
    return actions;
}

bool WindowFrontEnd::readDark() const {
    IColorScheme* scheme = GetColorSchemes()->getScheme("Main", false);
    return !scheme || scheme->getLevel("luminanceLevel") < 0.5f;
}

bool WindowFrontEnd::isOpen() const {
    return gtk && gtk->window;
}

bool WindowFrontEnd::open() {
    if (isOpen())
        return true;
    if (!gtk_init_check())
        return false;
    gtk = std::make_unique<Gtk>();
    gtk->window = gtk_window_new();
    gtk_window_set_title(GTK_WINDOW(gtk->window), "Tessaly Remote");
    gtk_window_set_default_size(GTK_WINDOW(gtk->window), kDefaultWidth, kDefaultHeight);
    gtk->area = gtk_drawing_area_new();
    gtk_widget_set_focusable(gtk->area, TRUE);
    gtk_window_set_child(GTK_WINDOW(gtk->window), gtk->area);

    gtk_drawing_area_set_draw_func(
        GTK_DRAWING_AREA(gtk->area),
        +[](GtkDrawingArea* area, cairo_t* cr, int width, int height, gpointer data) {
            auto* self = static_cast<WindowFrontEnd*>(data);
            PageContent& page = self->content;
            page.setSize(width, height);
            self->gtk->scale = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(area)));
            auto port = adopt(CreateCairoImagePort(width, height, float(self->gtk->scale)));
            if (!port)
                return;
            page.draw(*port, true);
            if (cairo_surface_t* surface = GetCairoPortSurface(port.get())) {
                cairo_set_source_surface(cr, surface, 0, 0);
                cairo_paint(cr);
            }
        },
        this, nullptr);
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

    GtkEventController* motion = gtk_event_controller_motion_new();
    g_signal_connect(motion, "motion", G_CALLBACK(+[](GtkEventControllerMotion*, double x, double y, gpointer data) {
                         static_cast<WindowFrontEnd*>(data)->gtk->pointer = pointOf(x, y);
                     }),
                     this);
    gtk_widget_add_controller(gtk->area, motion);

    GtkEventController* scroll = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_BOTH_AXES);
    g_signal_connect(scroll, "scroll", G_CALLBACK(+[](GtkEventControllerScroll*, double dx, double dy, gpointer data) {
                         auto* self = static_cast<WindowFrontEnd*>(data);
                         const bool taken = self->content.handleWheel(
                             MouseWheelEvent(self->gtk->pointer, float(dx), float(dy)));
                         self->refresh();
                         return gboolean(taken);
                     }),
                     this);
    gtk_widget_add_controller(gtk->area, scroll);

    GtkEventController* keys = gtk_event_controller_key_new();
    g_signal_connect(keys, "key-pressed",
                     G_CALLBACK(+[](GtkEventControllerKey*, guint keyval, guint, GdkModifierType state, gpointer data) {
                         auto* self = static_cast<WindowFrontEnd*>(data);
                         const gunichar character = gdk_keyval_to_unicode(keyval);
                         KeyEvent event(KeyEvent::kKeyDown, keyval, uint16(character <= 0xFFFF ? character : 0),
                                        modifiersOf(state));
                         const bool taken = self->content.handleKey(event);
                         self->refresh();
                         return gboolean(taken);
                     }),
                     this);
    gtk_widget_add_controller(gtk->area, keys);

    // Closing the last window ends the program, as "quit" does; the window goes with it.
    g_signal_connect(gtk->window, "close-request", G_CALLBACK(+[](GtkWindow*, gpointer data) {
                         static_cast<WindowFrontEnd*>(data)->console->requestQuit();
                         return gboolean(TRUE);
                     }),
                     this);

    loopSource = std::make_unique<EventLoopSource>();

    GetEventLoop()->setActivationHandler(this);
    refresh();
    gtk_window_present(GTK_WINDOW(gtk->window));
    gtk_widget_grab_focus(gtk->area);
    timer.setWaitsForWork(true);  // the values change only with the loop's work
    timer.start(kRefreshPeriod);
    return true;
}

int32 WindowFrontEnd::run() {
    return loopSource ? loopSource->run() : GetEventLoop()->runEventLoop();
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

void WindowFrontEnd::close() {
    if (isOpen())
        GetEventLoop()->setActivationHandler(nullptr);
    timer.stop();
    gtk = nullptr;
    loopSource = nullptr;
}

void WindowFrontEnd::refresh() {
    content.setTheme(PageTheme::make(readDark()));
    if (Component* panel = console->getShownPanel())
        content.showHostPage(readHostPage(*panel, console->getHostList()), panel);
    else
        content.showStartPage(readStartPage(console->getHostList(), console->getLostReason()));
    if (gtk && gtk->area && content.needsRedraw())
        gtk_widget_queue_draw(gtk->area);
}

tresult WindowFrontEnd::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IActivationHandler)
    return Object::queryInterface(iid, object);
}

tresult WindowFrontEnd::RefreshTimer::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IIdleTask)
    return owner.queryInterface(iid, object);
}

}  // namespace Quorix
