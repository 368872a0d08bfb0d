// File search over a tree of 10,000 files (100 folders of 100 files, made at run time under a
// temporary folder and removed at exit), for the pattern "*.txt" (a quarter of the names).
//
// SearcherWalk: walks the tree with the system file system's folder listings (files and
//   folders, one listing a folder), tests each entry's name with one FileSearcher ("*"
//   wildcard, case ignored: a regular expression of the text library) and descends into the
//   folders; counts the matches.
// FindFilesTree: File::findFiles in the root and in each folder that a folder listing of the
//   root names (the root is listed twice); every call compiles its wildcard anew and hands
//   out a list of the matching Urls; counts the matches.
// FilesystemFnmatch: std::filesystem::recursive_directory_iterator over the same tree, each
//   entry's file name tested with fnmatch("*.txt", FNM_CASEFOLD); counts the matches.
// Every side reads the folders from the disk cache; items count the entries listed.
#include "quorix/storage/file.h"
#include "quorix/storage/filesearch.h"
#include "quorix/system/system.h"

#include <benchmark/benchmark.h>
#include <fnmatch.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace Quorix;

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;
constexpr int kExpectedMatches = kFolders * kFilesPerFolder / 4;
const char* const kPattern = "*.txt";

class Tree {
public:
    Tree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorixsearch-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
        const char* const extensions[] = {".txt", ".wav", ".preset", ".TXT.bak"};
        for (int f = 0; f < kFolders; f++) {
            const std::filesystem::path folder = root / ("Folder " + std::to_string(f));
            std::filesystem::create_directory(folder);
            for (int i = 0; i < kFilesPerFolder; i++) {
                char name[64];
                std::snprintf(name, sizeof name, "take-%03d%s", i, extensions[i % 4]);
                std::ofstream(folder / name) << "x";
            }
        }
        url.fromPosixPath(root.c_str(), IUrl::kFolder);
    }
    ~Tree() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    std::filesystem::path root;
    Url url;
};

const Tree& tree() {
    static const Tree made;
    return made;
}

void walk(IFileSystem& files, const IUrl& folder, const FileSearcher& searcher, int64& matches, int64& listed) {
    auto listing = adopt(files.newIterator(folder, IFileSystem::kFilesAndFolders));
    if (!listing)
        return;
    Url entry;
    String name;
    while (listing->next(entry)) {
        listed++;
        entry.getName(name, true);
        if (searcher.matches(name))
            matches++;
        if (entry.getType() == IUrl::kFolder)
            walk(files, entry, searcher, matches, listed);
    }
}

void report(benchmark::State& state, int64 matches, int64 listed) {
    if (matches != kExpectedMatches)
        state.SkipWithError("wrong number of matches");
    state.SetItemsProcessed(state.iterations() * listed);
}

void SearcherWalk(benchmark::State& state) {
    const Tree& made = tree();
    IFileSystem& files = *GetFileSystem();
    int64 matches = 0;
    int64 listed = 0;
    for (auto _ : state) {
        matches = listed = 0;
        const FileSearcher searcher(made.url, String::fromASCII(kPattern), 0);
        walk(files, made.url, searcher, matches, listed);
        benchmark::DoNotOptimize(matches);
    }
    report(state, matches, listed);
}

void FindFilesTree(benchmark::State& state) {
    const Tree& made = tree();
    IFileSystem& files = *GetFileSystem();
    const String pattern = String::fromASCII(kPattern);
    int64 matches = 0;
    int64 listed = 0;
    for (auto _ : state) {
        matches = listed = 0;
        matches += File::findFiles(made.url, pattern)->count();
        auto folders = adopt(files.newIterator(made.url, IFileSystem::kFolders));
        Url folder;
        while (folders && folders->next(folder)) {
            listed += 1 + kFilesPerFolder;
            matches += File::findFiles(folder, pattern)->count();
        }
        benchmark::DoNotOptimize(matches);
    }
    report(state, matches, listed);
}

void FilesystemFnmatch(benchmark::State& state) {
    const Tree& made = tree();
    int64 matches = 0;
    int64 listed = 0;
    for (auto _ : state) {
        matches = listed = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(made.root)) {
            listed++;
            if (fnmatch(kPattern, entry.path().filename().c_str(), FNM_CASEFOLD) == 0)
                matches++;
        }
        benchmark::DoNotOptimize(matches);
    }
    report(state, matches, listed);
}

}  // namespace

BENCHMARK(SearcherWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(FindFilesTree)->Unit(benchmark::kMillisecond);
BENCHMARK(FilesystemFnmatch)->Unit(benchmark::kMillisecond);
