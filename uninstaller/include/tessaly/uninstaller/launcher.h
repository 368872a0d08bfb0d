// The uninstaller launcher: starts the uninstaller program that lies beside it, by its absolute
// path (no search path, no shell), and ends at once.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace Tessaly::Uninstaller {

// The file name of the uninstaller beside the launcher.
inline constexpr const char* kUninstallerName = "Uninstall.exe";
// The room for a path, terminator included.
inline constexpr size_t kPathRoom = 4096;

// Starts the program at an absolute path with the given argument vector; 0 or an errno value.
using Spawn = std::function<int(const std::string& path)>;

// The uninstaller's path for the launcher at ownPath: the folder up to and including its last
// "/", then the uninstaller's name. Empty, with the reason in message, when ownPath is not
// absolute or the result does not fit in room bytes (terminator included).
std::string siblingPath(const std::string& ownPath, size_t room, std::string& message);

// The launcher's own path from /proc/self/exe; empty, with the reason in message, when it
// cannot be read or does not fit in room bytes (a cut path could name another folder).
std::string ownExecutablePath(size_t room, std::string& message);

// posix_spawn of path with argv {path} and the launcher's environment.
int spawnProgram(const std::string& path);

// The whole run: 0 when the uninstaller was started; else 1 with the reason in message.
int launch(const std::string& ownPath, size_t room, const Spawn& spawn, std::string& message);

}  // namespace Tessaly::Uninstaller
