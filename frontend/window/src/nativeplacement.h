// The window's place on the screen, where the display system lets a program read and set it
// (X11); Wayland keeps it to itself.
#pragma once

#include <gtk/gtk.h>

namespace Quorix {

// Where the shown window's top left corner is on the screen; false where the display does not tell.
bool nativeWindowPosition(GtkWidget* window, int& left, int& top);
// Puts the shown window at that place where the display lets the program do so.
void moveNativeWindow(GtkWidget* window, int left, int top);

}  // namespace Quorix
