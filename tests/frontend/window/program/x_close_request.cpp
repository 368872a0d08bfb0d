// The close request that a window manager sends when its close button is tapped, sent to a
// window of an X server. Compiled alone: the X headers define names (None, Status, ...) that
// the other sources use.
#include "x_close_request.h"

#include <X11/Xlib.h>

namespace window_program_test {

bool requestWindowClose(const std::string& displayName, unsigned long window) {
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    XCloseDisplay(display);  // sends what is queued
    return sent;
}

}  // namespace window_program_test
