// tessaly-uninstaller: starts the uninstaller beside it and ends; a start that fails is told on
// the standard error and ends with 1.
#include "tessaly/uninstaller/launcher.h"

#include <cstdio>

int main() {
    using namespace Tessaly::Uninstaller;
    std::string message;
    const std::string own = ownExecutablePath(kPathRoom, message);
    const int status = launch(own, kPathRoom, &spawnProgram, message);
    if (status != 0)
        std::fprintf(stderr, "tessaly-uninstaller: %s\n", message.c_str());
    return status;
}
