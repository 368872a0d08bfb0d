// The window's place on the screen, where the display system lets a program read and set it
// (X11); Wayland keeps it to itself. And the page's changed pixels copied straight onto an X11
// window, without a frame of GTK's.
#pragma once

#include <gtk/gtk.h>

#include <memory>

namespace Quorix {

// Where the shown window's top left corner is on the screen; false where the display does not tell.
bool nativeWindowPosition(GtkWidget* window, int& left, int& top);
// Puts the shown window at that place where the display lets the program do so.
void moveNativeWindow(GtkWidget* window, int left, int top);

// Copies rectangles of an image onto the part of an X11 window that a widget covers: what GTK's
// cairo renderer would put there in a frame of its own, at the cost of the copy alone.
//
//     NativeWindowCopy copy;
//     if (copy.copy(widget, image, rects, count))  // rects: the widget's logical pixels
//         ... on the screen ...
class NativeWindowCopy {
public:
    NativeWindowCopy();
    ~NativeWindowCopy();
    NativeWindowCopy(const NativeWindowCopy&) = delete;
    NativeWindowCopy& operator=(const NativeWindowCopy&) = delete;

    // Whether the widget's window can be drawn on this way: an X11 window that GTK draws with
    // its cairo renderer (which keeps no pixels of its own between frames).
    static bool canCopy(GtkWidget* widget);
    // Copies the rectangles (logical pixels of the widget) of image (the widget's pixels, at the
    // window's scale) to the screen; false when the window is not one that canCopy accepts.
    bool copy(GtkWidget* widget, cairo_surface_t* image, const cairo_rectangle_int_t* rects, int count);

private:
    struct Target;
    std::unique_ptr<Target> target;  // the window's surface as last used
};

}  // namespace Quorix
