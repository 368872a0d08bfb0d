// File operations on /tmp (made at run time under a temporary folder, removed at exit).
//
// CopyLargeFile: one 1 GiB file copied by the file system (made aside, renamed when complete)
//   with a transfer progress told after every piece; CpLargeFile: the same file copied by
//   cp(1) in the same run. Bytes per second for both.
// CancelLargeCopy: a copy of the same file canceled by a second thread 150 ms after it starts;
//   "cancel_ms" is the time from the cancel to the copy's return (partial copy removed).
// CopySmallFiles: 10,000 files of 100 bytes (100 folders of 100) copied as one batch (one
//   copy task per folder, behind a progress that shows nothing); CpSmallFiles: cp -r of the
//   same tree.
// ListNodes: a folder of 10,000 files listed as file nodes by its folder node (hidden entries
//   left out, sorted by title); ReaddirWalk: readdir(3) over the same folder,
//   each name copied into a std::string. Items count the entries.
#include "quorix/browser/batchoperation.h"
#include "quorix/browser/browsernode.h"
#include "quorix/browser/filenode.h"
#include "quorix/browser/fileoperation.h"
#include "quorix/object/objectarray.h"
#include "quorix/system/system.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

// Times the framework's file copies, batch copies and folder listing against cp and readdir on the
// same data. One shared Workspace builds its test trees on first request, so setup stays ahead of
// the timed loops and later benchmarks reuse what earlier ones made. The framework copies report
// to CountingProgress or QuietDialog, while the cp runs go through runProgram in a child process.
// Each copy benchmark deletes its own target before the next pass, but the sources stay until the
// exit handler removes the whole workspace.
extern char** environ;

using namespace Quorix;
namespace fs = std::filesystem;

namespace {

constexpr int64 kLargeSize = int64(1) << 30;

class Workspace {
public:
    // mkdtemp replaces the X's in place, so the string must be writable and holds the real folder
    // name afterwards. Without a folder nothing here can run, hence the abort.
    Workspace() {
        std::string pattern = "/tmp/quorix-fileops-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
    }
    // The error_code overload reports a failed removal in a value that is dropped, where the other
    // overload would throw out of a destructor.
    ~Workspace() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // The destructor deletes the folder tree, so a copy going out of scope would take the files
    // away from the original.
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    const fs::path& largeFile() {
        if (!fs::exists(root / "large.bin")) {
            std::ofstream out(root / "large.bin", std::ios::binary);
            std::string piece(1 << 20, '\0');
            // 131 is odd, so the low bytes run through all 256 values before repeating: i = 0, 1,
            // 2 give 7, 138 and 13 (269 - 256).
            for (size_t i = 0; i < piece.size(); i++)
                piece[i] = char(i * 131 + 7);
            // Writes 1,024 pieces of 1 MiB to reach 1 GiB. The stream closes at the end of this
            // block, so the data is flushed before a caller gets the path.
            for (int64 done = 0; done < kLargeSize; done += int64(piece.size()))
                out.write(piece.data(), std::streamsize(piece.size()));
        }
        large = root / "large.bin";
        return large;
    }

    const fs::path& smallTree() {
        small = root / "small";
        if (!fs::exists(small)) {
            const std::string content(100, 'x');
            for (int f = 0; f < 100; f++) {
                fs::path folder = small / ("folder " + std::to_string(f));
                fs::create_directories(folder);
                for (int i = 0; i < 100; i++)
                    std::ofstream(folder / ("take " + std::to_string(i) + ".wav")) << content;
            }
        }
        return small;
    }

    // The count of 10,000 is repeated in ListNodes and ReaddirWalk, which report an error on any
    // other number, so change them together.
    const fs::path& flatFolder() {
        flat = root / "flat";
        if (!fs::exists(flat)) {
            fs::create_directories(flat);
            for (int i = 0; i < 10000; i++)
                std::ofstream(flat / ("take " + std::to_string(i) + ".wav")) << "x";
        }
        return flat;
    }

    fs::path root, large, small, flat;
};

Workspace& workspace() {
    // A plain pointer has no destructor run at exit, so the deletion in the handler is the only
    // one.
    static Workspace* made = new Workspace;  // removed by the exit handler below
    return *made;
}

// Initialized before main, which registers the handler ahead of any benchmark. If no benchmark
// asked for the workspace, the handler's own call makes the folder and deletes it at once.
const int registeredCleanup = std::atexit([] { delete &workspace(); });

// The default type suits plain files; callers that pass a folder have to say kFolder.
Url urlOf(const fs::path& path, int32 type = IUrl::kFile) {
    Url url;
    url.fromPosixPath(path.c_str(), type);
    return url;
}

bool runProgram(std::vector<std::string> arguments) {
    // The pointers lead into the strings of the by-value parameter, which must stay unchanged
    // until the spawn. The list has to end in a null pointer.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    // Only a normal exit with code 0 counts as success; a child ended by a signal gives false,
    // like one that could not be started.
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class CountingProgress : public IFileTransferProgress {
public:
    tresult queryInterface(const UID& iid, void** object) override {
        if (iid == IFileTransferProgress::iid || iid == IUnknown::iid) {
            *object = static_cast<IFileTransferProgress*>(this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    // The count is fixed because the object lives on the benchmark's stack: releasing it must
    // never delete it.
    uint32 retain() override { return 1; }
    uint32 release() override { return 1; }
    bool onTransferProgress(int64 done, int64 total) override {
        // An empty transfer counts as complete, which avoids dividing by zero; 256 MiB of 1 GiB
        // gives 0.25.
        fraction = total > 0 ? double(done) / double(total) : 1.;
        reports++;
        // Returning false asks the copy to stop. The flag is atomic because CancelLargeCopy sets
        // it from another thread.
        return !cancel.load(std::memory_order_acquire);
    }
    double fraction = 0.;
    int64 reports = 0;
    std::atomic<bool> cancel{false};
};

// A progress dialog that shows nothing.
class QuietDialog : public Unknown, public IProgressNotify {
public:
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IProgressNotify)
        return Unknown::queryInterface(iid, object);
    }
    // Unlike CountingProgress, this one is made on the heap and adopted, so it uses the real
    // reference count of Unknown.
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    void setTitle(const String&) override {}
    void setCancelEnabled(bool) override {}
    void beginProgress() override {}
    void endProgress() override {}
    IProgressNotify* createSubProgress() override { return nullptr; }
    void setProgressText(const String&) override {}
    void updateProgress(const State&) override {}
    bool isCanceled() override { return false; }
};

void CopyLargeFile(benchmark::State& state) {
    const fs::path source = workspace().largeFile();
    const fs::path target = workspace().root / "copy.bin";
    for (auto _ : state) {
        CountingProgress progress;
        // The destination comes first and the source second, the reverse of cp's order.
        if (!GetFileSystem()->copyFile(urlOf(target), urlOf(source), 0, &progress))
            state.SkipWithError("copy failed");
        // Deleting 1 GiB is kept out of the time, and the next pass again creates its target from
        // nothing.
        state.PauseTiming();
        fs::remove(target);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kLargeSize);
}
BENCHMARK(CopyLargeFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void CpLargeFile(benchmark::State& state) {
    const fs::path source = workspace().largeFile();
    const fs::path target = workspace().root / "cp.bin";
    for (auto _ : state) {
        if (!runProgram({"cp", source.string(), target.string()}))
            state.SkipWithError("cp failed");
        state.PauseTiming();
        fs::remove(target);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kLargeSize);
}
// Wall-clock time is needed here: cp works in a child process, whose CPU time would not show up in
// this process's own.
BENCHMARK(CpLargeFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void CancelLargeCopy(benchmark::State& state) {
    const fs::path source = workspace().largeFile();
    const fs::path target = workspace().root / "canceled.bin";
    double worst = 0.;
    for (auto _ : state) {
        CountingProgress progress;
        std::chrono::steady_clock::time_point canceledAt;
        std::thread canceler([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the user's press, mid-copy
            canceledAt = std::chrono::steady_clock::now();
            progress.cancel.store(true, std::memory_order_release);
        });
        // Runs on this thread while the other one sleeps. A copy that finishes within the 150 ms
        // returns true and is reported as an error below.
        const bool copied = GetFileSystem()->copyFile(urlOf(target), urlOf(source), 0, &progress);
        // Taken before the join, so that waiting for the thread does not count as cancel time.
        const auto returned = std::chrono::steady_clock::now();
        // The join also makes canceledAt safe to read here, and it must come before progress goes
        // out of scope.
        canceler.join();
        if (copied || fs::exists(target))
            state.SkipWithError("the copy was not canceled");
        // Keeps the slowest pass, not the average: delays of 2, 5 and 3 ms report 5. The
        // benchmark's own time also contains the 150 ms wait, so the counter is the figure to
        // read.
        worst = std::max(worst, std::chrono::duration<double, std::milli>(returned - canceledAt).count());
    }
    state.counters["cancel_ms"] = worst;
}
BENCHMARK(CancelLargeCopy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void CopySmallFiles(benchmark::State& state) {
    const fs::path source = workspace().smallTree();
    const fs::path target = workspace().root / "batch";
    for (auto _ : state) {
        state.PauseTiming();
        // Only the parent folder is made ahead; the 100 destination folders inside it do not exist
        // when the batch starts.
        fs::create_directories(target);
        auto batch = adopt(new BatchOperation);
        auto dialog = adopt(new QuietDialog);
        batch->setProgressDialog(dialog.get());
        for (int f = 0; f < 100; f++) {
            auto task = adopt(new FileCopyTask);
            task->source = urlOf(source / ("folder " + std::to_string(f)), IUrl::kFolder);
            task->destination = urlOf(target / ("folder " + std::to_string(f)), IUrl::kFolder);
            batch->addTask(task.get());
        }
        state.ResumeTiming();
        if (!batch->run(String::fromASCII("Copying files")))
            state.SkipWithError("batch failed");
        state.PauseTiming();
        fs::remove_all(target);
        state.ResumeTiming();
    }
    // Counts the 100 x 100 files, not the folders, and matches CpSmallFiles so that the two rates
    // compare.
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(CopySmallFiles)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void CpSmallFiles(benchmark::State& state) {
    const fs::path source = workspace().smallTree();
    const fs::path target = workspace().root / "cp-r";
    for (auto _ : state) {
        if (!runProgram({"cp", "-r", source.string(), target.string()}))
            state.SkipWithError("cp -r failed");
        state.PauseTiming();
        // The target must be gone before the next pass: given an existing folder, cp -r would copy
        // the tree into a subfolder of it.
        fs::remove_all(target);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(CpSmallFiles)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void ListNodes(benchmark::State& state) {
    const Url folder = urlOf(workspace().flatFolder(), IUrl::kFolder);
    for (auto _ : state) {
        // A new node for each pass, so nothing an earlier node has already listed can shorten the
        // work.
        auto node = adopt(new DirectoryNode(&folder));
        ObjectArray children(16384);
        // The array owns the nodes, so freeing all 10,000 of them at the end of the pass falls
        // inside the measured time.
        children.setOwnsObjects(true);
        node->getSubNodes(children, 3);
        if (children.count() != 10000)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(children);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(ListNodes)->Unit(benchmark::kMillisecond)->UseRealTime();

void ReaddirWalk(benchmark::State& state) {
    const std::string folder = workspace().flatFolder().string();
    for (auto _ : state) {
        std::vector<std::string> names;
        DIR* listing = ::opendir(folder.c_str());
        // A folder that cannot be opened skips the loop and ends in the count error. The dot test
        // drops "." and ".." along with hidden files, and names are copied because the next
        // readdir may overwrite the entry.
        while (dirent* entry = listing ? ::readdir(listing) : nullptr)
            if (entry->d_name[0] != '.')
                names.emplace_back(entry->d_name);
        if (listing)
            ::closedir(listing);
        if (names.size() != 10000)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(names);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(ReaddirWalk)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
