// UBJsonParse and UBJsonWrite against nlohmann::json on the benchmark documents, converted to
// UBJSON with 8-byte doubles.
// Parsing, like with like: our reader sends its events as String names and Variant values to a
// handler that counts them; nlohmann::json::sax_parse with input_format_t::ubjson sends its
// events to a SAX handler that counts them the same way (keys are names, not events).
// Labelled "Tree": nlohmann's from_ubjson, which builds a json tree, does more work than our
// event reader; it is kept for users who would build a tree either way.
// Writing, the same input on both sides: the document's events, recorded before, go through our
// writer; nlohmann's to_ubjson writes its tree of the same document into a new byte vector. The
// byte rate of both sides is that of the document's UBJSON form (8-byte doubles on both sides).
// "allocs" counts the heap allocations of one round on every row (allocation_count.h: malloc,
// calloc and realloc of the thread, operator new included; not in sanitizer builds). No side
// has a pool of its own: the UBJSON code and its strings take every block from malloc.
#include "allocation_count.h"
#include "bench_support.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <vector>

using namespace Quorix;
using namespace Bench;

namespace {

struct Document {
    std::vector<uint8_t> ubjson;  // written by UBJsonWrite with 8-byte doubles
    EventRecorder<Event> recorder;
    nlohmann::json tree;
};

Document& document(int index) {
    static Document documents[3];
    Document& d = documents[index];
    if (d.ubjson.empty()) {
        parseJsonText(readDocument(kDocuments[index]), d.recorder);
        MemoryStream out;
        IJsonHandler* writer = UBJsonWrite(&out, UBJsonFlags::kDoublePrecision);
        d.recorder.replay(*writer);
        writer->release();
        auto* bytes = static_cast<const uint8_t*>(out.getMemoryAddress());
        d.ubjson.assign(bytes, bytes + out.getSize());
        d.tree = nlohmann::json::from_ubjson(d.ubjson);
    }
    return d;
}

void BM_UBJsonParse_Quorix(benchmark::State& state) {
    Document& d = document(int(state.range(0)));
    state.SetLabel(kDocuments[state.range(0)]);
    measureParse(state, UBJsonParse, d.ubjson.data(), d.ubjson.size(), allocations, BENCH_COUNT_ALLOCATIONS);
}

// Counts the events of nlohmann's SAX parser as CountingHandler counts ours.
struct SaxCounter : nlohmann::json::json_sax_t {
    bool null() override { return ++count, true; }
    bool boolean(bool) override { return ++count, true; }
    bool number_integer(number_integer_t) override { return ++count, true; }
    bool number_unsigned(number_unsigned_t) override { return ++count, true; }
    bool number_float(number_float_t, const string_t&) override { return ++count, true; }
    bool string(string_t&) override { return ++count, true; }
    bool binary(binary_t&) override { return ++count, true; }
    bool start_object(std::size_t) override { return ++count, true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return ++count, true; }
    bool start_array(std::size_t) override { return ++count, true; }
    bool end_array() override { return ++count, true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) override {
        return false;
    }
    int64 count = 0;
};

void BM_UBJsonParse_nlohmannSAX(benchmark::State& state) {
    Document& d = document(int(state.range(0)));
    state.SetLabel(kDocuments[state.range(0)]);
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        SaxCounter handler;
        if (!nlohmann::json::sax_parse(d.ubjson, &handler, nlohmann::json::input_format_t::ubjson))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(handler.count);
    }
    reportAllocations(state, BENCH_COUNT_ALLOCATIONS, before, allocations.load());
    state.SetBytesProcessed(int64(state.iterations()) * int64(d.ubjson.size()));
}

void BM_UBJsonParse_nlohmannTree(benchmark::State& state) {
    Document& d = document(int(state.range(0)));
    state.SetLabel(kDocuments[state.range(0)]);
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        nlohmann::json tree = nlohmann::json::from_ubjson(d.ubjson);
        benchmark::DoNotOptimize(tree.size());
    }
    reportAllocations(state, BENCH_COUNT_ALLOCATIONS, before, allocations.load());
    state.SetBytesProcessed(int64(state.iterations()) * int64(d.ubjson.size()));
}

void BM_UBJsonWrite_Quorix(benchmark::State& state) {
    Document& d = document(int(state.range(0)));
    state.SetLabel(kDocuments[state.range(0)]);
    measureWrite(state, UBJsonWrite, UBJsonFlags::kDoublePrecision, d.recorder, d.ubjson.size() * 2,
                 d.ubjson.size(), allocations, BENCH_COUNT_ALLOCATIONS);
}

void BM_UBJsonWrite_nlohmann(benchmark::State& state) {
    Document& d = document(int(state.range(0)));
    state.SetLabel(kDocuments[state.range(0)]);
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        std::vector<uint8_t> out = nlohmann::json::to_ubjson(d.tree);
        benchmark::DoNotOptimize(out.size());
    }
    reportAllocations(state, BENCH_COUNT_ALLOCATIONS, before, allocations.load());
    state.SetBytesProcessed(int64(state.iterations()) * int64(d.ubjson.size()));
}

}  // namespace

BENCHMARK(BM_UBJsonParse_Quorix)->DenseRange(0, 2);
BENCHMARK(BM_UBJsonParse_nlohmannSAX)->DenseRange(0, 2);
BENCHMARK(BM_UBJsonParse_nlohmannTree)->DenseRange(0, 2);
BENCHMARK(BM_UBJsonWrite_Quorix)->DenseRange(0, 2);
BENCHMARK(BM_UBJsonWrite_nlohmann)->DenseRange(0, 2);
