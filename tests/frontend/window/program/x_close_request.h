// A window manager's close request (WM_DELETE_WINDOW) to a window of an X server.
#pragma once

#include <string>

namespace window_program_test {

// False when the display cannot be opened or the request not sent.
bool requestWindowClose(const std::string& displayName, unsigned long window);

}  // namespace window_program_test
