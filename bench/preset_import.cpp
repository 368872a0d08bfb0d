// Import of 1,000 preset files from a folder (made at run time under a temporary folder and
// removed at exit) into the user's preset folder, against copying the same files.
//
// TraderImport: the preset trader's import of the folder: every file opened once, read as a
//   preset, copied into its class folder, opened again as a preset and announced to the preset
//   manager (indexing off, as in the program), then the summary alert (to the alert service).
// FilesystemCopy: std::filesystem::copy_file of every file of the folder into one folder.
// Both start each iteration with an empty destination; items count the files.
//
// Figures (g++ Release, build-gcc, pinned with taskset to one core, medians of repetitions;
// the machine shared with other builds, so wall time follows the load and CPU time is the
// figure to compare):
//   before (load 15.2 / 19.3 / 17.8): TraderImport 150 ms wall, 147 ms CPU; FilesystemCopy
//     32.9 ms wall, 29.0 ms CPU: 0.20x of the copy (CPU). The profile: the meta information
//     56 % (opening the zip file by path 19 %, reading "metainfo.xml" 33 %, a third of that the
//     XML name caches making 768 empty strings per document), the copy through
//     std::filesystem 26 %, stat calls for existence and folders 8 %.
//   after (load 24.1 / 20.7 / 18.4): TraderImport 286 ms wall, 104 ms CPU; FilesystemCopy
//     70.8 ms wall, 33.2 ms CPU: 0.32x of the copy (CPU). Each file is opened once: its bytes
//     read once for the package, the same open file copied by copy_file_range into a file made
//     exclusively; the class folder made once per import; the name caches fill their slots
//     on first use. What is left: reading "metainfo.xml" through the XML archive 36 % (expat
//     made and seeded per document, the archive's object layer), creating the new file 16 %
//     (as for the plain copy), the zip directory from memory 8 %.
//   then (load 10.8-14.0, cores 1 and 6, four runs of 5 repetitions): TraderImport 92-104 ms CPU;
//     FilesystemCopy 30-32 ms CPU: 0.31-0.32x. The copy is now safe against a kill (an unnamed
//     file linked under its name once complete; a hidden name and a rename measured the same,
//     94-104 ms). The profile of the import alone: the copy 39 % (creating the unnamed file 17 %,
//     linking it 17 %), libzip opening the package from memory 13 % (half of it mktime re-reading
//     the time zone for each entry), reading "metainfo.xml" 11 %, opening and reading the source
//     11 %. What would meet the aim: the zip directory read from the bytes without libzip, and
//     one XML parser reused across the import straight into PackageInfo (about 20 % together),
//     and the class folder opened once so that each copy is made and linked relative to it.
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
