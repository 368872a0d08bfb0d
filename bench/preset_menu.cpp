// The menu of a preset parameter for a class with 5,000 presets (written at run time under a
// temporary folder, announced to a preset manager with indexing on, removed at exit), in 50
// sub-folders.
//
// MenuFlat / MenuTree: the parameter's menu built through the tree menu builder, as a flat list
//   and as a tree of sub-folders.
// Rebuild: the parameter's entries made anew: the class's presets from the index, sorted by
//   name, "No Preset" first.
// Items count the presets.
#include "quorix/presets/presetfile.h"
#include "quorix/presets/presetfileregistry.h"
#include "quorix/presets/presetmetainfo.h"
#include "quorix/presets/store/datastore.h"
#include "quorix/presets/store/presetmanager.h"
#include "quorix/presets/ui/presetparam.h"
#include "quorix/storage/packageinfo.h"
#include "quorix/storage/storableobject.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace Quorix;

namespace {

namespace fs = std::filesystem;

// Shared out by i % kFolders, 5000 presets over 50 folders put exactly 100 in each.
constexpr int kPresets = 5000;
constexpr int kFolders = 50;

// The smallest payload a preset can carry here: one byte, so that writing 5,000 files stays cheap.
// The benchmarks work on entries and menus, and load accepts a stream without reading it.
class Bytes : public Unknown, public IStorable {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IStorable)
        return Unknown::queryInterface(iid, object);
    }
    bool getFormat(FileType&) const override { return false; }
    bool save(IStream& stream) const override { return stream.write("x", 1) == 1; }
    bool load(IStream&) override { return true; }
};

// The state shared by the three benchmarks. The manager is built on the store and the registry, so
// it is declared after them: members are released in reverse order, which lets go of the manager
// first.
struct MenuBench {
    fs::path root;
    AutoPtr<DataStore> store;
    AutoPtr<PresetFileRegistry> registry = adopt(new PresetFileRegistry);
    AutoPtr<PresetManager> manager;
    AutoPtr<PackageInfo> classMeta = adopt(new PackageInfo);
    AutoPtr<PresetParam> param = adopt(new PresetParam(CString("preset")));

    MenuBench() {
        std::string pattern = (fs::temp_directory_path() / "quorixpresetmenu-XXXXXX").string();
        // mkdtemp writes the final name over the X's in place, so it needs the string's own
        // writable buffer; root is taken from it only afterwards.
        if (!mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
        Url location;
        location.fromPosixPath((root / "DataStore.db").c_str(), IUrl::kFile);
        store = adopt(new DataStore(location));
        auto* handler = new DefaultPresetHandler;
        Url user;
        user.fromPosixPath(((root / "user").string() + "/").c_str(), IUrl::kFolder);
        handler->setUserLocation(user);
        registry->addHandler(handler, true);
        manager = adopt(new PresetManager(*store, *registry));
        // Must come before the loop below, whose presetCreated calls are what announce the presets
        // to the index.
        manager->setIndexingEnabled(true);
        classMeta->setString(PresetMetaInfo::kClassID, String::fromASCII("{12345678-9ABC-DEF0-0102-030405060708}"));
        classMeta->setString(PresetMetaInfo::kClassName, String::fromASCII("Synth"));
        classMeta->setString(PresetMetaInfo::kClassVendor, String::fromASCII("Acme"));
        auto bytes = adopt(new Bytes);
        for (int i = 0; i < kPresets; ++i) {
            char folder[32], name[32];
            std::snprintf(folder, sizeof folder, "Folder %02d", i % kFolders);
            // 7919 shares no factor with 5000, so each number from 0 to 4999 comes up exactly
            // once, out of order: i = 0, 1, 2 give 0000, 2919, 0838. Names stay unique and the
            // sort by name has real work. The largest product, 4999 * 7919, is about 39.6 million
            // and fits an int.
            std::snprintf(name, sizeof name, "Preset %04d", (i * 7919) % kPresets);
            const fs::path directory = root / "user" / "Acme" / "Synth" / folder;
            fs::create_directories(directory);
            Url url;
            url.fromPosixPath((directory / (std::string(name) + ".preset")).c_str(), IUrl::kFile);
            auto info = adopt(new PackageInfo);
            // Each preset gets its own copy of the class's attributes, so the title and sub-folder
            // set next never reach classMeta, which later selects the class for the parameter.
            info->copyFrom(*classMeta);
            info->setString(PresetMetaInfo::kDocumentTitle, String::fromASCII(name));
            info->setString(PresetMetaInfo::kPresetSubFolder, String::fromASCII(folder));
            auto preset = adopt(new PresetFile(url, info.get()));
            if (!preset->store(static_cast<IStorable*>(bytes.get())))
                std::abort();
            // Announced only once the file has been stored.
            manager->presetCreated(url, preset.get());
        }
        param->setPresetManager(manager.get());
        param->setMetaInfo(classMeta->asAttributeList());
        // 5,000 presets plus the "No Preset" entry make 5,001. Any other count means the set is
        // incomplete and the figures would be meaningless.
        if (param->countEntries() != kPresets + 1)
            std::abort();
    }
    ~MenuBench() {
        // Lets go of the parameter while the manager and the registry are still whole, ahead of
        // terminate and the removal of the files.
        param = nullptr;
        registry->terminate();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // A copy would remove the same folder a second time in its destructor.
    MenuBench(const MenuBench&) = delete;
    MenuBench& operator=(const MenuBench&) = delete;
};

MenuBench& menuBench() {
    // Built on the first call and kept until exit, so the files are written once per process.
    // Callers fetch it before their timing loop, which keeps the setup out of the figures.
    static MenuBench bench;
    return bench;
}

void buildMenu(benchmark::State& state, bool tree) {
    MenuBench& bench = menuBench();
    // The parameter is shared, so each run sets the mode itself instead of inheriting the one left
    // by the run before.
    bench.param->shouldShowFolders(tree);
    auto builder = adopt(new TreeMenuBuilder(*bench.param));
    for (auto _ : state) {
        // A fresh menu each round keeps entries from piling up; its creation and release are part
        // of the time measured.
        auto menu = adopt(new TreeMenu);
        bench.param->buildMenu(menu->asUnknown(), builder->asUnknown());
        benchmark::DoNotOptimize(menu->items.size());
    }
    state.SetItemsProcessed(state.iterations() * kPresets);
}

void MenuFlat(benchmark::State& state) {
    buildMenu(state, false);
}
BENCHMARK(MenuFlat)->Unit(benchmark::kMillisecond);

void MenuTree(benchmark::State& state) {
    buildMenu(state, true);
}
BENCHMARK(MenuTree)->Unit(benchmark::kMillisecond);

void Rebuild(benchmark::State& state) {
    MenuBench& bench = menuBench();
    for (auto _ : state)
        bench.param->rebuild();
    // Counts kPresets, leaving out the "No Preset" entry, as the menu rows do, so the rates
    // compare directly.
    state.SetItemsProcessed(state.iterations() * kPresets);
}
BENCHMARK(Rebuild)->Unit(benchmark::kMillisecond);

}  // namespace
