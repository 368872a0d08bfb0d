// Memory presets from the settings file "Presets" (arbitrary bytes as its content): the store
// reads or is kept aside and left empty, every category found opens its presets by name, and the
// presets restore into an object or fail.
#include "fuzz_support.h"

#include "quorix/presets/memorypreset.h"
#include "quorix/storage/settings.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace Quorix;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Settings in a folder of the run, never the user's.
    static std::string folder = [] {
        char pattern[] = "/tmp/tessaly-fuzz-mempresets-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    ::setenv("TESSALY_APPS_DIR", folder.c_str(), 1);
    ::setenv("TESSALY_SETTINGS_DIR", folder.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size > (1 << 18))
        return 0;
    XmlSettings probe(String::fromASCII("Presets"));
    const Url& file = probe.getLocation();
    char path[4096];
    if (file.isEmpty() || !file.toPosixPath(path, sizeof path))
        return 0;
    if (FILE* out = std::fopen(path, "wb")) {
        std::fwrite(bytes, 1, size, out);
        std::fclose(out);
    }
    auto handler = adopt(new MemoryPresetHandler);
    for (const char* name : {"Synth", "Drums", "(Unknown Category)", ""}) {
        PresetCategory* category = handler->findCategory(String::fromASCII(name), false);
        if (!category)
            continue;
        for (const auto& preset : category->presets) {
            FUZZ_CHECK(preset != nullptr, "a null preset in a category");
            const Url url(String::fromASCII("preset"), String::fromASCII(name), preset->getName());
            AutoPtr<IPreset>::adopt(handler->openPreset(url, nullptr));
            auto target = adopt(new Attributes);
            preset->restore(target->asUnknown());
            preset->getMetaInfo();
        }
    }
    std::remove(path);
    std::remove((std::string(path) + ".bak").c_str());
    return 0;
}
