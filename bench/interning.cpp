// Interning of 8-bit constants: lookups of known names and inserts of new names, beside
// a std::unordered_set<std::string> under a std::mutex doing the same work.
#include "quorix/quorixtext.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

// Starts both sides on heap memory that has been touched once: on virtual machines the first
// touch of a fresh page costs far more than the interning itself and would swamp the figures.
const bool heapWarmed = [] {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    std::vector<void*> blocks;
    for (int i = 0; i < 40000; i++) {
        void* block = std::malloc(1000);
        std::memset(block, 1, 1000);
        blocks.push_back(block);
    }
    for (void* block : blocks)
        std::free(block);
    return true;
}();

constexpr int kKnownNames = 2000;
constexpr int kInserts = 5000;  // new names per run: tables of some thousand names, as at start-up

// Names shaped like the system's attribute and parameter names.
std::vector<std::string> makeNames(const char* tag, int count) {
    std::vector<std::string> names;
    names.reserve(size_t(count));
    for (int i = 0; i < count; i++) {
        char name[80];
        std::snprintf(name, sizeof name, "Tessaly.%s.Channel%05d.Volume", tag, i);
        names.push_back(name);
    }
    return names;
}

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

// The reference: one mutex, one set, find by view (no allocation) before inserting.
class ReferenceTable {
public:
    const char* intern(const char* text) {
        std::lock_guard<std::mutex> guard(mutex);
        std::string_view view(text);
        auto it = set.find(view);
        if (it == set.end())
            it = set.emplace(view).first;
        return it->c_str();
    }

private:
    std::mutex mutex;
    std::unordered_set<std::string, TextHash, std::equal_to<>> set;
};

const std::vector<std::string>& knownNames() {
    static const std::vector<std::string> names = [] {
        auto n = makeNames("Known", kKnownNames);
        for (const auto& name : n)
            GetConstantCString(name.c_str());
        return n;
    }();
    return names;
}

ReferenceTable& knownReference() {
    static ReferenceTable table;
    static const bool filled = [] {
        for (const auto& name : knownNames())
            table.intern(name.c_str());
        return true;
    }();
    (void)filled;
    return table;
}

void BM_ConstantCStringLookup(benchmark::State& state) {
    const auto& names = knownNames();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetConstantCString(names[i].c_str()).text());
        i = i + 1 == names.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_ConstantCStringLookup);

void BM_ReferenceLookup(benchmark::State& state) {
    const auto& names = knownNames();
    ReferenceTable& table = knownReference();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.intern(names[i].c_str()));
        i = i + 1 == names.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_ReferenceLookup);

// Each run takes a fresh batch of names that nobody has asked for yet.
int insertRun = 0;

void BM_ConstantCStringInsert(benchmark::State& state) {
    auto names = makeNames(("NewC" + std::to_string(insertRun++)).c_str(), kInserts);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(GetConstantCString(names[i++].c_str()).text());
}
BENCHMARK(BM_ConstantCStringInsert)->Iterations(kInserts);

void BM_ReferenceInsert(benchmark::State& state) {
    auto names = makeNames(("NewR" + std::to_string(insertRun++)).c_str(), kInserts);
    ReferenceTable& table = knownReference();
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(table.intern(names[i++].c_str()));
}
BENCHMARK(BM_ReferenceInsert)->Iterations(kInserts);

}  // namespace
