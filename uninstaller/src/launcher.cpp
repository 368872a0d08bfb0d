// Finding and starting the uninstaller beside the launcher.
#include "tessaly/uninstaller/launcher.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace Tessaly::Uninstaller {

std::string siblingPath(const std::string& ownPath, size_t room, std::string& message) {
    if (ownPath.empty() || ownPath[0] != '/') {
        message = "the launcher's path \"" + ownPath + "\" is not absolute";
        return std::string();
    }
    // The leading "/" checked above guarantees that rfind finds one: "/opt/app/run" keeps its
    // first 9 characters and gives "/opt/app/Uninstall.exe".
    const std::string path = ownPath.substr(0, ownPath.rfind('/') + 1) + kUninstallerName;
    // The added 1 is the terminator: with a room of 4096 the longest path has 4095 bytes.
    if (path.size() + 1 > room) {
        message = "the uninstaller's path is longer than " + std::to_string(room - 1) + " bytes";
        return std::string();
    }
    return path;
}

std::string ownExecutablePath(size_t room, std::string& message) {
    std::string buffer(room, '\0');
    // readlink writes no terminator and returns the number of bytes, so the length must come from
    // its result.
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) {
        message = std::string("the launcher's own path cannot be read: ") + std::strerror(errno);
        return std::string();
    }
    // readlink fills the whole buffer when the path is longer: never take a cut path.
    if (size_t(length) >= room) {
        message = "the launcher's own path is longer than " + std::to_string(room - 1) + " bytes";
        return std::string();
    }
    // Drops the zero bytes left behind the path.
    buffer.resize(size_t(length));
    return buffer;
}

int spawnProgram(const std::string& path) {
    pid_t child = 0;
    // posix_spawn wants non-const pointers but does not change the strings. The null pointer ends
    // the vector.
    char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
    // posix_spawn returns the error number itself, which is what launch expects from a Spawn.
    return ::posix_spawn(&child, path.c_str(), nullptr, nullptr, argv, environ);
}

int launch(const std::string& ownPath, size_t room, const Spawn& spawn, std::string& message) {
    if (ownPath.empty()) {
        // A reason already left by ownExecutablePath is kept.
        if (message.empty())
            message = "the launcher's own path is unknown";
        return 1;
    }
    const std::string path = siblingPath(ownPath, room, message);
    if (path.empty())
        return 1;
    if (const int error = spawn(path)) {
        message = std::string("\"") + path + "\" cannot be started: " + std::strerror(error);
        return 1;
    }
    return 0;
}

}  // namespace Tessaly::Uninstaller
