// The "PluginPresentation" settings file as the presentation reads it at start: any bytes load or
// are kept beside as the ".bak" file, unchanged, and the next save writes a file that loads again.
#include "fuzz_support.h"

#include "quorix/presets/pluginfo/pluginpresentation.h"

#include <filesystem>
#include <fstream>

using namespace Quorix;

namespace {

std::string presentationFolder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/tessaly-fuzz-presentation-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

std::string readAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::setenv("TESSALY_APPS_DIR", presentationFolder().c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = presentationFolder() + "/PluginPresentation.settings";
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::filesystem::remove(file + ".bak");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << input;
    {
        auto presentation = adopt(new PluginPresentation);
        if (!presentation->wasLoaded())
            FUZZ_CHECK(readAll(file + ".bak") == input, "the unreadable file was not kept whole");
        String path;
        presentation->getSortPath(path, UID(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11));
        presentation->getFavoriteFolders(String::fromASCII("Instrument"));
        presentation->save();
    }  // saved as it goes
    auto again = adopt(new PluginPresentation);
    FUZZ_CHECK(again->wasLoaded(), "a file the presentation wrote does not load: " + readAll(file));
    return 0;
}
