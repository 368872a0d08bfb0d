// The window's place through X11 (see nativeplacement.h). Built on its own, outside the
// library's unity source: Xlib's macros would reach the other sources.
#include "nativeplacement.h"

#if defined(GDK_WINDOWING_X11) && defined(TESSALY_HAVE_X11)
#include <gdk/x11/gdkx.h>
#endif

namespace Quorix {

#if defined(GDK_WINDOWING_X11) && defined(TESSALY_HAVE_X11)

namespace {

Display* x11Display(GtkWidget* window, ::Window& id) {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    GdkDisplay* display = gtk_widget_get_display(window);
    if (!surface || !GDK_IS_X11_DISPLAY(display) || !GDK_IS_X11_SURFACE(surface))
        return nullptr;
    id = gdk_x11_surface_get_xid(surface);
    return gdk_x11_display_get_xdisplay(display);
}

}  // namespace

bool nativeWindowPosition(GtkWidget* window, int& left, int& top) {
    ::Window id = 0;
    Display* display = x11Display(window, id);
    if (!display)
        return false;
    ::Window child = 0;
    int x = 0, y = 0;
    if (!XTranslateCoordinates(display, id, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return false;
    left = x;
    top = y;
    return true;
}

void moveNativeWindow(GtkWidget* window, int left, int top) {
    ::Window id = 0;
    if (Display* display = x11Display(window, id)) {
        XMoveWindow(display, id, left, top);
        XFlush(display);
    }
}

#else

bool nativeWindowPosition(GtkWidget*, int&, int&) {
    return false;
}

void moveNativeWindow(GtkWidget*, int, int) {}

#endif

}  // namespace Quorix
