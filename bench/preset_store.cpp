// The preset index in the data store and preset files, each against the plain library calls in
// the same run (the store files and preset folders are made under a temporary folder).
//
// IndexThroughDataStore: 100,000 preset descriptors (title, category, class id, vendor, creator,
//   generator, sub-folder, url, a 64-byte description) inserted through DataStore::insert with a
//   non-forced flush after each (a transaction every 200), then a forced flush, into a new
//   "DataStore.db"; counters: items, and the growth of the peak resident size (MiB) over the
//   first run.
// IndexPlainSqlite: the same rows through one prepared INSERT statement of SQLite (values bound,
//   the statement reset after each) in one transaction, into a new file with the same columns.
// SearchPadWarm: the preset search 'pad*warm' in one category over the 100,000 descriptors
//   (the store of IndexThroughDataStore, made once); counts the urls found.
// PresetFilesWriteRead: 1,000 presets stored through PresetFile (meta information stamped,
//   "data.bin" of 256 bytes and "metainfo.xml" in a compressed package written aside and put in
//   place) and restored again (meta information and data read).
// PlainLibzipWriteRead: the same two members (the same bytes) written with zip_open /
//   zip_source_buffer / zip_file_add / zip_close and read back with zip_fopen / zip_fread.
//
// Figures (g++ Release, build-gcc; pinned with taskset -c 5 on a shared 8-core machine; wall / CPU
// per run of 100,000; load from uptime):
//   before (store read through a 2 MiB page cache, checkpoint every 1,000 logged pages), load 6-24:
//     IndexThroughDataStore 2394-3843 / 1588-1758 ms, IndexPlainSqlite 1565-2033 / 1441-1550 ms
//     (0.52-0.70x plain by wall, 0.86-0.91x by CPU); SearchPadWarm 33-47 / 33-39 ms.
//   after (memory-mapped reads, checkpoint every 4,096 logged pages), load 6-11:
//     IndexThroughDataStore 2226-2838 / 1539-1678 ms, IndexPlainSqlite 1584-1721 / 1454-1525 ms
//     (0.59-0.72x by wall, 0.91-0.94x by CPU); SearchPadWarm 20.7-22.2 ms (wall = CPU);
//     peakGrowthMiB 5.7 -> 13.6 (the mapped file's pages count as resident).
// What is left (perf): indexing waits on the checkpoints' fdatasync (62 a run, 10-15 ms each under strace -w); each
// commit of 200 logs ~90 pages, 80 of them classID index leaves (80 classes interleaved), which
// plain SQLite's one transaction writes once. The search spends most of its time in
// sqlite3BtreeTableMoveto: each of the 25,000 "Synth" index entries seeks its row, and the rows
// lie on every page of the table.
#include "quorix/presets/presetfile.h"
#include "quorix/presets/presetmetainfo.h"
#include "quorix/presets/store/presetindex.h"
#include "quorix/storage/storableobject.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace Quorix;

namespace {

constexpr int kDescriptors = 100000;
constexpr int kPresets = 1000;

std::filesystem::path& benchFolder() {
    static std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorixpresets-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        static struct Remover {
            std::filesystem::path path;
            ~Remover() {
                std::error_code ignored;
                std::filesystem::remove_all(path, ignored);
            }
        } remover{pattern};
        return std::filesystem::path(pattern);
    }();
    return folder;
}

Url fileUrl(const std::filesystem::path& path) {
    Url url;
    url.fromPosixPath(path.string().c_str(), IUrl::kFile);
    return url;
}

long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Row {
    std::string title, category, classID, vendor, creator, generator, subFolder, url;
};

Row rowAt(int i) {
    static const char* const words[] = {"pad", "warm", "lead", "bass", "soft", "bright", "keys", "strings"};
    Row row;
    row.title = std::string(words[i % 8]) + " " + words[(i / 8) % 8] + " " + std::to_string(i);
    row.category = i % 4 == 0 ? "Synth" : "Effect";
    row.classID = "{12345678-9ABC-DEF0-0102-0304050607" + std::to_string(10 + i % 80) + "}";
    row.vendor = "Acme";
    row.creator = "Studio";
    row.generator = "Tessaly Remote/1.0";
    row.subFolder = std::string(words[(i / 3) % 8]) + "/" + words[(i / 5) % 8];
    row.url = "file:///presets/Acme/Synth/" + row.subFolder + "/" + row.title + ".preset";
    return row;
}

String text(const std::string& value) {
    return String::fromUTF8(value.c_str());
}

void fillStore(DataStore& store) {
    PresetIndex::registerClasses(store);
    const char description[64] = {};
    for (int i = 0; i < kDescriptors; ++i) {
        const Row row = rowAt(i);
        auto descriptor = adopt(new PresetDescriptor);
        descriptor->title = text(row.title);
        descriptor->category = text(row.category);
        descriptor->classID = text(row.classID);
        descriptor->vendor = text(row.vendor);
        descriptor->creator = text(row.creator);
        descriptor->generator = text(row.generator);
        descriptor->subFolder = text(row.subFolder);
        descriptor->url = Url(text(row.url));
        descriptor->asPresetInfo()->getData()->write(description, sizeof description);
        store.insert(descriptor.get());
        store.flush(false);
    }
    store.flush(true);
}

void IndexThroughDataStore(benchmark::State& state) {
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto path = benchFolder() / ("index-" + std::to_string(run++) + ".db");
        const long before = peakKiB();
        state.ResumeTiming();
        {
            auto store = adopt(new DataStore(fileUrl(path)));
            fillStore(*store);
        }
        state.PauseTiming();
        if (run == 1)
            state.counters["peakGrowthMiB"] = double(peakKiB() - before) / 1024.0;
        std::filesystem::remove(path);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDescriptors);
}
BENCHMARK(IndexThroughDataStore)->Unit(benchmark::kMillisecond)->Iterations(3);

void IndexPlainSqlite(benchmark::State& state) {
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto path = benchFolder() / ("plain-" + std::to_string(run++) + ".db");
        state.ResumeTiming();
        sqlite3* db = nullptr;
        sqlite3_open(path.string().c_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db,
                     "CREATE TABLE PresetDescriptor (id INTEGER PRIMARY KEY, url TEXT, title TEXT, useCount INTEGER,"
                     " lastUsed INTEGER, modified INTEGER, category TEXT, classID TEXT, vendor TEXT, creator TEXT,"
                     " generator TEXT, subFolder TEXT, data BLOB);"
                     "CREATE INDEX d_url ON PresetDescriptor(url); CREATE INDEX d_category ON PresetDescriptor(category);"
                     "CREATE INDEX d_class ON PresetDescriptor(classID);",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO PresetDescriptor (url, title, useCount, lastUsed, modified, category, classID,"
                           " vendor, creator, generator, subFolder, data) VALUES (?,?,0,0,0,?,?,?,?,?,?,?)",
                           -1, &insert, nullptr);
        const char description[64] = {};
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < kDescriptors; ++i) {
            const Row row = rowAt(i);
            const std::string* texts[] = {&row.url,     &row.title,     &row.category, &row.classID,
                                          &row.vendor,  &row.creator,   &row.generator, &row.subFolder};
            for (int c = 0; c < 8; ++c)
                sqlite3_bind_text(insert, c + 1, texts[c]->c_str(), int(texts[c]->size()), SQLITE_TRANSIENT);
            sqlite3_bind_blob(insert, 9, description, sizeof description, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_finalize(insert);
        sqlite3_close(db);
        state.PauseTiming();
        std::filesystem::remove(path);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDescriptors);
}
BENCHMARK(IndexPlainSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

void SearchPadWarm(benchmark::State& state) {
    static AutoPtr<DataStore> store = [] {
        auto made = adopt(new DataStore(fileUrl(benchFolder() / "search.db")));
        fillStore(*made);
        return made;
    }();
    int64_t found = 0;
    for (auto _ : state) {
        found = 0;
        PresetSearcher searcher(*store, String::fromASCII("pad*warm"), String::fromASCII("Synth"));
        searcher.find([&](const Url&) { ++found; });
    }
    state.counters["found"] = double(found);
}
BENCHMARK(SearchPadWarm)->Unit(benchmark::kMillisecond);

class Blob : public Unknown, public IStorable {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IStorable)
        return Unknown::queryInterface(iid, object);
    }
    bool getFormat(FileType&) const override { return false; }
    bool save(IStream& stream) const override { return stream.write(bytes.data(), int32(bytes.size())) == int32(bytes.size()); }
    bool load(IStream& stream) override {
        char buffer[512];
        read = 0;
        int32 got;
        while ((got = stream.read(buffer, sizeof buffer)) > 0)
            read += got;
        return true;
    }
    std::string bytes = std::string(256, 'b');
    int64_t read = 0;
};

void PresetFilesWriteRead(benchmark::State& state) {
    const auto folder = benchFolder() / "presets";
    std::filesystem::create_directories(folder);
    auto blob = adopt(new Blob);
    for (auto _ : state) {
        for (int i = 0; i < kPresets; ++i) {
            auto meta = adopt(new PackageInfo);
            meta->setString(PresetMetaInfo::kDocumentTitle, text("Preset " + std::to_string(i)));
            meta->setString(PresetMetaInfo::kClassName, String::fromASCII("Synth"));
            auto preset = adopt(new PresetFile(fileUrl(folder / ("Preset " + std::to_string(i) + ".preset")), meta.get()));
            preset->store(static_cast<IStorable*>(blob.get()));
        }
        for (int i = 0; i < kPresets; ++i) {
            auto preset = adopt(new PresetFile(fileUrl(folder / ("Preset " + std::to_string(i) + ".preset")), nullptr));
            preset->getMetaInfo();
            preset->restore(static_cast<IStorable*>(blob.get()));
            if (blob->read != 256)
                state.SkipWithError("a preset did not read back");
        }
    }
    state.SetItemsProcessed(state.iterations() * kPresets);
}
BENCHMARK(PresetFilesWriteRead)->Unit(benchmark::kMillisecond);

void PlainLibzipWriteRead(benchmark::State& state) {
    const auto folder = benchFolder() / "zips";
    std::filesystem::create_directories(folder);
    // The members as the preset code writes them.
    std::string metainfo;
    {
        const auto sample = benchFolder() / "sample.preset";
        auto meta = adopt(new PackageInfo);
        meta->setString(PresetMetaInfo::kDocumentTitle, String::fromASCII("Preset 0"));
        auto preset = adopt(new PresetFile(fileUrl(sample), meta.get()));
        auto blob = adopt(new Blob);
        preset->store(static_cast<IStorable*>(blob.get()));
        int error = 0;
        zip_t* archive = zip_open(sample.string().c_str(), ZIP_RDONLY, &error);
        zip_file_t* member = archive ? zip_fopen(archive, "metainfo.xml", 0) : nullptr;
        char buffer[4096];
        zip_int64_t got;
        while (member && (got = zip_fread(member, buffer, sizeof buffer)) > 0)
            metainfo.append(buffer, size_t(got));
        if (member)
            zip_fclose(member);
        if (archive)
            zip_close(archive);
    }
    const std::string data(256, 'b');
    for (auto _ : state) {
        for (int i = 0; i < kPresets; ++i) {
            const std::string path = (folder / ("Preset " + std::to_string(i) + ".zip")).string();
            int error = 0;
            zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
            zip_source_t* first = zip_source_buffer(archive, data.data(), data.size(), 0);
            zip_file_add(archive, "data.bin", first, ZIP_FL_ENC_UTF_8);
            zip_source_t* second = zip_source_buffer(archive, metainfo.data(), metainfo.size(), 0);
            zip_file_add(archive, "metainfo.xml", second, ZIP_FL_ENC_UTF_8);
            zip_close(archive);
        }
        for (int i = 0; i < kPresets; ++i) {
            const std::string path = (folder / ("Preset " + std::to_string(i) + ".zip")).string();
            int error = 0;
            zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
            int64_t read = 0;
            for (const char* name : {"metainfo.xml", "data.bin"}) {
                zip_file_t* member = zip_fopen(archive, name, 0);
                char buffer[4096];
                zip_int64_t got;
                while (member && (got = zip_fread(member, buffer, sizeof buffer)) > 0)
                    read += got;
                if (member)
                    zip_fclose(member);
            }
            zip_close(archive);
            if (read != int64_t(metainfo.size() + data.size()))
                state.SkipWithError("a zip did not read back");
        }
    }
    state.SetItemsProcessed(state.iterations() * kPresets);
}
BENCHMARK(PlainLibzipWriteRead)->Unit(benchmark::kMillisecond);

}  // namespace
