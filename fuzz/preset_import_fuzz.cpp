// A file dropped on a preset component or chosen for import: the bytes are only ever opened as a
// preset package by the preset handlers; whatever they hold, a copy lands only inside the user's
// preset folder, and the import's summary names the file or counts it.
#include "fuzz_support.h"

#include "quorix/gui/appservices.h"
#include "quorix/presets/presetfile.h"
#include "quorix/presets/presetfileregistry.h"
#include "quorix/presets/store/datastore.h"
#include "quorix/presets/store/presetmanager.h"
#include "quorix/presets/ui/presetcomponent.h"
#include "quorix/presets/ui/presettrader.h"

#include <filesystem>
#include <fstream>

using namespace Quorix;

namespace {

namespace fs = std::filesystem;

struct ImportSystem {
    std::string folder;
    AutoPtr<DataStore> store;
    AutoPtr<PresetFileRegistry> registry = adopt(new PresetFileRegistry);
    AutoPtr<PresetManager> manager;
    AutoPtr<PresetComponent> component = adopt(new PresetComponent);

    ImportSystem() {
        char pattern[] = "/tmp/tessaly-fuzz-import-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        folder = made ? made : "/tmp";
        Url location;
        location.fromPosixPath((folder + "/DataStore.db").c_str(), IUrl::kFile);
        store = adopt(new DataStore(location));
        auto* handler = new DefaultPresetHandler;
        Url user;
        user.fromPosixPath((folder + "/user/").c_str(), IUrl::kFolder);
        handler->setUserLocation(user);
        registry->addHandler(handler, true);
        manager = adopt(new PresetManager(*store, *registry));
        component->setPresetSystem({manager.get(), registry.get()});
    }
};

ImportSystem& importSystem() {
    static ImportSystem system;
    return system;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ImportSystem& system = importSystem();
    GetAlertService()->reset();
    fs::remove_all(system.folder + "/user");
    fs::remove_all(system.folder + "/in");
    fs::create_directories(system.folder + "/in");
    const std::string dropped = system.folder + "/in/dropped.preset";
    std::ofstream(dropped, std::ios::binary) << std::string(reinterpret_cast<const char*>(data), size);
    Url url;
    url.fromPosixPath(dropped.c_str(), IUrl::kFile);
    FUZZ_CHECK(system.component->getTrader().importPresets({url}, nullptr), "no handler");

    // Nothing but copies inside the user's folder; the dropped file stays as it was.
    for (const auto& entry : fs::recursive_directory_iterator(system.folder)) {
        const std::string path = entry.path().string();
        FUZZ_CHECK(path.rfind(system.folder + "/user/", 0) == 0 || path.rfind(system.folder + "/in", 0) == 0 ||
                       path.rfind(system.folder + "/DataStore.db", 0) == 0 || path == system.folder + "/user",
                   path);
    }
    FUZZ_CHECK(fs::file_size(dropped) == size, "the dropped file changed");
    FUZZ_CHECK(GetAlertService()->countShown() == 1, "one summary");
    GetAlertService()->reset();
    return 0;
}
