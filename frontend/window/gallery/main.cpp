// tessaly-gallery: renders pages of the window to PNG files, with no display.
//
//   tessaly-gallery PAGE FILE [--size WIDTHxHEIGHT] [--scale FACTOR] [--light|--dark]
//
// PAGE is "start", "host", "keyboard", "commands", "lyrics", "show", "options", "alert" or "progress" (see gallery.h);
// the size defaults to 1024x640, the scale to 1 and
// the theme to dark. Exits with 0 when the file was written, else 1 with the reason on the
// standard error output, and 2 for arguments that do not read.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "quorix/object/startup.h"
#include "tessaly/window/gallery.h"

using namespace Quorix;

// Fontconfig keeps its caches until the process ends: not counted as leaks in sanitized builds.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

int usage(const char* problem) {
    std::fprintf(stderr, "tessaly-gallery: %s\nusage: tessaly-gallery start|host|keyboard|commands|lyrics|show|options|alert|progress FILE [--size WIDTHxHEIGHT] "
                         "[--scale FACTOR] [--light|--dark]\n", problem);
    return 2;
}

bool readSize(const char* text, GalleryOptions& options) {
    char* end = nullptr;
    const long width = std::strtol(text, &end, 10);
    if (end == text || *end != 'x')
        return false;
    const char* rest = end + 1;
    const long height = std::strtol(rest, &end, 10);
    if (end == rest || *end != 0 || width < 1 || height < 1 || width > 16384 || height > 16384)
        return false;
    options.width = int32(width);
    options.height = int32(height);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return usage("a page and a file are needed");
    GalleryOptions options;
    options.page = argv[1];
    const std::string path = argv[2];
    for (int i = 3; i < argc; i++) {
        const std::string argument = argv[i];
        if (argument == "--light") {
            options.dark = false;
        } else if (argument == "--dark") {
            options.dark = true;
        } else if (argument == "--size" && i + 1 < argc) {
            if (!readSize(argv[++i], options))
                return usage("a size reads WIDTHxHEIGHT, each from 1 to 16384");
        } else if (argument == "--scale" && i + 1 < argc) {
            char* end = nullptr;
            const char* text = argv[++i];
            options.scale = std::strtof(text, &end);
            if (end == text || *end != 0 || !(options.scale >= 0.25f && options.scale <= 8.f))
                return usage("a scale is a number from 0.25 to 8");
        } else {
            return usage(("unknown argument \"" + argument + "\"").c_str());
        }
    }
    if (!runInitializers()) {
        std::fprintf(stderr, "tessaly-gallery: the framework did not start\n");
        return 1;
    }
    Error error;
    const bool written = renderGalleryPage(options, path, &error);
    terminate();
    if (!written) {
        std::fprintf(stderr, "tessaly-gallery: %s\n", MutableCString(error.message, Encoding::kUTF8).text());
        return 1;
    }
    return 0;
}
