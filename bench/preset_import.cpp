// Import of 1,000 preset files from a folder (made at run time under a temporary folder and
// removed at exit) into the user's preset folder, against copying the same files.
//
// TraderImport: the preset trader's import of the folder: every file opened as a preset by the
//   preset handlers, copied into its class folder, opened again and announced to the preset
//   manager (indexing off, as in the program), then the summary alert (to the alert service).
// FilesystemCopy: std::filesystem::copy_file of every file of the folder into one folder.
// Both start each iteration with an empty destination; items count the files.
#include "quorix/gui/appservices.h"
#include "quorix/presets/presetfile.h"
#include "quorix/presets/presetfileregistry.h"
#include "quorix/presets/presetmetainfo.h"
#include "quorix/presets/store/datastore.h"
#include "quorix/presets/store/presetmanager.h"
#include "quorix/presets/ui/presetcomponent.h"
#include "quorix/presets/ui/presettrader.h"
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

constexpr int kFiles = 1000;

class Blob : public Unknown, public IStorable {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IStorable)
        return Unknown::queryInterface(iid, object);
    }
    bool getFormat(FileType&) const override { return false; }
    bool save(IStream& stream) const override { return stream.write("0123456789abcdef", 16) == 16; }
    bool load(IStream&) override { return true; }
};

struct ImportBench {
    fs::path root;
    AutoPtr<DataStore> store;
    AutoPtr<PresetFileRegistry> registry = adopt(new PresetFileRegistry);
    AutoPtr<PresetManager> manager;
    AutoPtr<PresetComponent> component = adopt(new PresetComponent);

    ImportBench() {
        std::string pattern = (fs::temp_directory_path() / "quorixpresetimport-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
        fs::create_directories(root / "in");
        Url location;
        location.fromPosixPath((root / "DataStore.db").c_str(), IUrl::kFile);
        store = adopt(new DataStore(location));
        auto* handler = new DefaultPresetHandler;
        Url user;
        user.fromPosixPath(((root / "user").string() + "/").c_str(), IUrl::kFolder);
        handler->setUserLocation(user);
        registry->addHandler(handler, true);
        manager = adopt(new PresetManager(*store, *registry));
        component->setPresetSystem({manager.get(), registry.get()});
        auto blob = adopt(new Blob);
        for (int i = 0; i < kFiles; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "Preset %04d.preset", i);
            Url url;
            url.fromPosixPath((root / "in" / name).c_str(), IUrl::kFile);
            auto info = adopt(new PackageInfo);
            info->setString(PresetMetaInfo::kClassID, String::fromASCII("{12345678-9ABC-DEF0-0102-030405060708}"));
            info->setString(PresetMetaInfo::kClassName, String::fromASCII("Synth"));
            info->setString(PresetMetaInfo::kClassVendor, String::fromASCII("Acme"));
            info->setString(PresetMetaInfo::kDocumentTitle, String::fromASCII(name));
            auto preset = adopt(new PresetFile(url, info.get()));
            if (!preset->store(static_cast<IStorable*>(blob.get())))
                std::abort();
        }
    }
    ~ImportBench() {
        component->terminate();
        registry->terminate();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    ImportBench(const ImportBench&) = delete;
    ImportBench& operator=(const ImportBench&) = delete;
};

ImportBench& importBench() {
    static ImportBench bench;
    return bench;
}

void TraderImport(benchmark::State& state) {
    ImportBench& bench = importBench();
    Url folder;
    folder.fromPosixPath(((bench.root / "in").string() + "/").c_str(), IUrl::kFolder);
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ignored;
        fs::remove_all(bench.root / "user", ignored);
        GetAlertService()->reset();
        state.ResumeTiming();
        benchmark::DoNotOptimize(bench.component->getTrader().importPresets({folder}, nullptr));
    }
    if (!fs::exists(bench.root / "user" / "Acme" / "Synth" / "Preset 0999.preset"))
        state.SkipWithError("the import copied nothing");
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(TraderImport)->Unit(benchmark::kMillisecond);

void FilesystemCopy(benchmark::State& state) {
    ImportBench& bench = importBench();
    const fs::path destination = bench.root / "copied";
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ignored;
        fs::remove_all(destination, ignored);
        fs::create_directories(destination);
        state.ResumeTiming();
        for (const auto& entry : fs::directory_iterator(bench.root / "in"))
            fs::copy_file(entry.path(), destination / entry.path().filename());
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(FilesystemCopy)->Unit(benchmark::kMillisecond);

}  // namespace
