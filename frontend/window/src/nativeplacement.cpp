// The window's place through X11 (see nativeplacement.h). Built on its own, outside the
// library's unity source: Xlib's macros would reach the other sources.
#include "nativeplacement.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(GDK_WINDOWING_X11) && defined(TESSALY_HAVE_X11)
#include <gdk/x11/gdkx.h>
// After Xlib's own header, which it needs.
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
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
    GdkDisplay* gdkDisplay = nullptr;
    GdkSurface* gdkSurface = nullptr;  // GTK's surface of the window (compared, not held)
    Display* display = nullptr;
    ::Window id = 0;
    GC gc = nullptr;
    int depth = 0;
    bool direct = false;  // the window's pixels are the image's (32 bits, red, green, blue from the top)
    // Memory shared with a local X server: the changed pixels are put there and the server reads
    // them, instead of being written through the connection.
    bool shareable = false;
    XShmSegmentInfo shared{};
    size_t sharedSize = 0;
    bool attached = false;

    ~Target() {
        detach();
        if (gc)
            XFreeGC(display, gc);
    }
    void detach() {
        if (attached) {
            XShmDetach(display, &shared);
            XSync(display, False);
        }
        if (shared.shmaddr)
            shmdt(shared.shmaddr);
        shared = {};
        sharedSize = 0;
        attached = false;
    }
    // Shared memory of at least size bytes, attached to the server; false when there is none.
    bool share(size_t size) {
        if (attached && sharedSize >= size)
            return true;
        detach();
        if (!shareable)
            return false;
        shared.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (shared.shmid < 0) {
            shareable = false;
            return false;
        }
        void* memory = shmat(shared.shmid, nullptr, 0);
        if (memory == reinterpret_cast<void*>(-1)) {
            shmctl(shared.shmid, IPC_RMID, nullptr);
            shared = {};
            shareable = false;
            return false;
        }
        shared.shmaddr = static_cast<char*>(memory);
        shared.readOnly = True;
        // A server elsewhere refuses the segment: the error is taken here, not by GDK.
        gdk_x11_display_error_trap_push(gdkDisplay);
        const bool asked = XShmAttach(display, &shared);
        XSync(display, False);
        attached = gdk_x11_display_error_trap_pop(gdkDisplay) == 0 && asked;
        shmctl(shared.shmid, IPC_RMID, nullptr);  // goes once both sides let it go
        if (!attached) {
            detach();
            shareable = false;
            return false;
        }
        sharedSize = size;
        return true;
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
    if (!image || cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32 || !cairo_image_surface_get_data(image))
        return false;
    GtkNative* native = gtk_widget_get_native(widget);
    GdkSurface* gdkSurface = native ? gtk_native_get_surface(native) : nullptr;
    if (!gdkSurface)
        return false;
    ::Window id = 0;
    Display* display = x11Display(GTK_WIDGET(native), id);
    if (target && (target->gdkSurface != gdkSurface || target->display != display || target->id != id))
        target = nullptr;
    if (!target) {
        if (!display || !canCopy(widget))
            return false;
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
        made->gdkDisplay = gtk_widget_get_display(widget);
        made->gdkSurface = gdkSurface;
        made->shareable = XShmQueryExtension(display);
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
    const size_t size = size_t(pixels.bytes_per_line) * size_t(pixels.height);
    if (target->share(size)) {
        // The memory holds the image's pixels at their own places, each written with the image's
        // latest: a put that the server reads late shows newer pixels, which the put after the
        // write shows again. So the copy need not wait for the server.
        const char* from = pixels.data;
        pixels.data = target->shared.shmaddr;
        pixels.obdata = reinterpret_cast<char*>(&target->shared);  // the segment the server reads
        for (int i = 0; i < count; i++) {
            const int x = std::clamp(rects[i].x * scale, 0, pixels.width);
            const int y = std::clamp(rects[i].y * scale, 0, pixels.height);
            const int width = std::clamp((rects[i].x + rects[i].width) * scale, 0, pixels.width) - x;
            const int height = std::clamp((rects[i].y + rects[i].height) * scale, 0, pixels.height) - y;
            if (width < 1 || height < 1)
                continue;
            for (int row = y; row < y + height; row++) {
                const size_t at = size_t(row) * size_t(pixels.bytes_per_line) + size_t(x) * 4;
                std::memcpy(pixels.data + at, from + at, size_t(width) * 4);
            }
            XShmPutImage(display, id, target->gc, &pixels, x, y, left + x, top + y, unsigned(width), unsigned(height),
                         False);
        }
        XFlush(display);
        return true;
    }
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
