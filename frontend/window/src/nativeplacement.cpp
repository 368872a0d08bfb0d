// The window's place through X11 (see nativeplacement.h). Built on its own, outside the
// library's unity source: Xlib's macros would reach the other sources.
#include "nativeplacement.h"

#include <algorithm>
#include <cmath>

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

struct NativeWindowCopy::Target {
    Display* display = nullptr;
    ::Window id = 0;
    GC gc = nullptr;
    int depth = 0;
    bool direct = false;  // the window's pixels are the image's (32 bits, red, green, blue from the top)
    ~Target() {
        if (gc)
            XFreeGC(display, gc);
    }
};

NativeWindowCopy::NativeWindowCopy() = default;
NativeWindowCopy::~NativeWindowCopy() = default;

bool NativeWindowCopy::canCopy(GtkWidget* widget) {
    GtkNative* native = gtk_widget_get_native(widget);
    ::Window id = 0;
    return native && x11Display(GTK_WIDGET(native), id) && id &&
           GSK_IS_CAIRO_RENDERER(gtk_native_get_renderer(native));
}

bool NativeWindowCopy::copy(GtkWidget* widget, cairo_surface_t* image, const cairo_rectangle_int_t* rects, int count) {
    if (!canCopy(widget) || !image || cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32 ||
        !cairo_image_surface_get_data(image))
        return false;
    GtkNative* native = gtk_widget_get_native(widget);
    GdkSurface* gdkSurface = gtk_native_get_surface(native);
    ::Window id = 0;
    Display* display = x11Display(GTK_WIDGET(native), id);
    if (!target || target->display != display || target->id != id) {
        // The window's visual, asked once for the window.
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, id, &attributes))
            return false;
        auto made = std::make_unique<Target>();
        made->display = display;
        made->id = id;
        made->depth = attributes.depth;
        made->direct = (attributes.depth == 24 || attributes.depth == 32) && attributes.visual &&
                       attributes.visual->red_mask == 0xff0000 && attributes.visual->green_mask == 0xff00 &&
                       attributes.visual->blue_mask == 0xff;
        made->gc = XCreateGC(display, id, 0, nullptr);
        target = std::move(made);
    }
    if (!target->direct || !target->gc)
        return false;
    // Where the widget lies on the window, in logical pixels.
    graphene_point_t origin;
    const graphene_point_t zero = GRAPHENE_POINT_INIT(0.f, 0.f);
    if (!gtk_widget_compute_point(widget, GTK_WIDGET(native), &zero, &origin))
        return false;
    double dx = 0, dy = 0;
    gtk_native_get_surface_transform(native, &dx, &dy);
    const int scale = std::max(1, gdk_surface_get_scale_factor(gdkSurface));
    const int left = int(std::lround((origin.x + dx) * scale));
    const int top = int(std::lround((origin.y + dy) * scale));

    // The image's own memory, premultiplied ARGB in 32-bit words: the window's pixel format
    // (an opaque page's alpha is full).
    XImage pixels{};
    pixels.width = cairo_image_surface_get_width(image);
    pixels.height = cairo_image_surface_get_height(image);
    pixels.format = ZPixmap;
    pixels.data = reinterpret_cast<char*>(cairo_image_surface_get_data(image));
    pixels.byte_order = LSBFirst;
    pixels.bitmap_unit = 32;
    pixels.bitmap_bit_order = LSBFirst;
    pixels.bitmap_pad = 32;
    pixels.depth = target->depth;
    pixels.bytes_per_line = cairo_image_surface_get_stride(image);
    pixels.bits_per_pixel = 32;
    pixels.red_mask = 0xff0000;
    pixels.green_mask = 0xff00;
    pixels.blue_mask = 0xff;
    if (!XInitImage(&pixels))
        return false;
    cairo_surface_flush(image);
    for (int i = 0; i < count; i++) {
        // Device pixels, inside the image.
        const int x = std::clamp(rects[i].x * scale, 0, pixels.width);
        const int y = std::clamp(rects[i].y * scale, 0, pixels.height);
        const int width = std::clamp((rects[i].x + rects[i].width) * scale, 0, pixels.width) - x;
        const int height = std::clamp((rects[i].y + rects[i].height) * scale, 0, pixels.height) - y;
        if (width > 0 && height > 0)
            XPutImage(display, id, target->gc, &pixels, x, y, left + x, top + y, unsigned(width), unsigned(height));
    }
    XFlush(display);
    return true;
}

#else

struct NativeWindowCopy::Target {};

NativeWindowCopy::NativeWindowCopy() = default;
NativeWindowCopy::~NativeWindowCopy() = default;

bool NativeWindowCopy::canCopy(GtkWidget*) {
    return false;
}

bool NativeWindowCopy::copy(GtkWidget*, cairo_surface_t*, const cairo_rectangle_int_t*, int) {
    return false;
}

bool nativeWindowPosition(GtkWidget*, int&, int&) {
    return false;
}

void moveNativeWindow(GtkWidget*, int, int) {}

#endif

}  // namespace Quorix
