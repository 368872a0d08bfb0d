// The browser's search over a tree of 100,000 files (100 folders of 1,000 files, made at run
// time under a temporary folder and removed at exit), for the term "kick" (1 name in 100).
//
// WalkerSearch: the file walk searcher over the whole tree, each match reported as a location
//   to a sink that keeps it; items count the entries walked.
// FindName: find ROOT -name '*kick*' over the same tree in the same run, its output read to the
//   end; items count the entries walked.
// FirstResultShown: a search component with the walker's provider and a result list: the time
//   from the search's start (the terms handed over, no typing delay) until the first result
//   stands in the list, the search then canceled.
// Every side reads the folders from the disk cache.
#include "quorix/browser/searchcomponent.h"
#include "quorix/system/process.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

using namespace Quorix;

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 1000;
constexpr int kEntries = kFolders + kFolders * kFilesPerFolder;
constexpr int kMatches = kFolders * kFilesPerFolder / 100;

class SearchTree {
public:
    SearchTree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorixbrowsersearch-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
        for (int f = 0; f < kFolders; f++) {
            const std::filesystem::path folder = root / ("Bank " + std::to_string(f));
            std::filesystem::create_directory(folder);
            for (int i = 0; i < kFilesPerFolder; i++) {
                char name[64];
                std::snprintf(name, sizeof name, i % 100 == 0 ? "kick-%04d.wav" : "take-%04d.wav", i);
                std::ofstream(folder / name);
            }
        }
        url.fromPosixPath(root.c_str(), IUrl::kFolder);
    }
    ~SearchTree() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    SearchTree(const SearchTree&) = delete;
    SearchTree& operator=(const SearchTree&) = delete;

    std::filesystem::path root;
    Url url;
};

SearchTree& tree() {
    static SearchTree instance;
    return instance;
}

class KeepingSink : public Unknown, public ISearchResultSink {
public:
    std::vector<AutoPtr<IUnknown>> results;
    void addResult(IUnknown* result) override { results.push_back(share(result)); }
    void addResults(const std::vector<AutoPtr<IUnknown>>& more) override {
        results.insert(results.end(), more.begin(), more.end());
    }
    void setPaginationNeeded(bool) override {}
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, ISearchResultSink)
        return Unknown::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
};

void WalkerSearch(benchmark::State& state) {
    auto description = SearchDescription::create(tree().url, String::fromASCII("kick"), WildcardPattern::kIgnoreHyphens);
    for (auto _ : state) {
        auto sink = adopt(new KeepingSink);
        FileWalkSearcher searcher(*description);
        if (searcher.find(*sink, nullptr) != kResultOk || sink->results.size() != size_t(kMatches))
            state.SkipWithError("the walker did not find every match");
        benchmark::DoNotOptimize(sink->results.data());
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(WalkerSearch)->Unit(benchmark::kMillisecond);

void FindName(benchmark::State& state) {
    const std::string command = "find '" + tree().root.string() + "' -name '*kick*'";
    for (auto _ : state) {
        FILE* output = ::popen(command.c_str(), "r");
        if (!output) {
            state.SkipWithError("find could not be started");
            break;
        }
        int lines = 0;
        char buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, output)) > 0;)
            for (size_t i = 0; i < n; i++)
                lines += buffer[i] == '\n';
        ::pclose(output);
        if (lines != kMatches)
            state.SkipWithError("find did not list every match");
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(FindName)->Unit(benchmark::kMillisecond);

// Wakes the pump whenever the search thread posts.
struct BenchPump {
    std::mutex mutex;
    std::condition_variable changed;
    uint64_t wakeups = 0;
    static void wake(void* data) {
        auto* pump = static_cast<BenchPump*>(data);
        {
            std::lock_guard<std::mutex> lock(pump->mutex);
            pump->wakeups++;
        }
        pump->changed.notify_all();
    }
    template <class Done>
    bool until(Done done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            uint64_t seen;
            {
                std::lock_guard<std::mutex> lock(mutex);
                seen = wakeups;
            }
            GetSignalHandler()->flush();
            if (done())
                return true;
            std::unique_lock<std::mutex> lock(mutex);
            if (!changed.wait_until(lock, end, [&] { return wakeups != seen; }))
                return done();
        }
    }
};

void FirstResultShown(benchmark::State& state) {
    BenchPump pump;
    SetSignalHandlerWakeUp(&BenchPump::wake, &pump);
    auto provider = adopt(new FolderSearchProvider);
    provider->setStartPoint(tree().url);
    for (auto _ : state) {
        auto component = adopt(new SearchComponent);
        component->delayFirst = 0;
        auto list = adopt(new SearchResultList);
        component->setResultList(list.get());
        component->setSearchProvider(provider.get());
        const auto start = std::chrono::steady_clock::now();
        component->setSearchTerms(String::fromASCII("kick"));
        if (!pump.until([&] { return !list->getItems().isEmpty(); }))
            state.SkipWithError("no result within a minute");
        const auto shown = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
        component->cancelSearch();
        pump.until([&] { return component->getState() == SearchComponent::kIdle; });
        component->terminate();
    }
    SetSignalHandlerWakeUp(nullptr, nullptr);
}
BENCHMARK(FirstResultShown)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
