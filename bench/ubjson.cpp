// UBJsonParse and UBJsonWrite against nlohmann::json's from_ubjson and to_ubjson on the
// benchmark documents, converted to UBJSON with 8-byte doubles.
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
    measureParse(state, UBJsonParse, d.ubjson.data(), d.ubjson.size());
}

void BM_UBJsonParse_nlohmann(benchmark::State& state) {
    Document& d = document(int(state.range(0)));
    state.SetLabel(kDocuments[state.range(0)]);
    for (auto _ : state) {
        nlohmann::json tree = nlohmann::json::from_ubjson(d.ubjson);
        benchmark::DoNotOptimize(tree.size());
    }
    state.SetBytesProcessed(int64(state.iterations()) * int64(d.ubjson.size()));
}

void BM_UBJsonWrite_Quorix(benchmark::State& state) {
    Document& d = document(int(state.range(0)));
    state.SetLabel(kDocuments[state.range(0)]);
    measureWrite(state, UBJsonWrite, UBJsonFlags::kDoublePrecision, d.recorder, d.ubjson.size() * 2,
                 d.ubjson.size());
}

void BM_UBJsonWrite_nlohmann(benchmark::State& state) {
    Document& d = document(int(state.range(0)));
    state.SetLabel(kDocuments[state.range(0)]);
    for (auto _ : state) {
        std::vector<uint8_t> out = nlohmann::json::to_ubjson(d.tree);
        benchmark::DoNotOptimize(out.size());
    }
    state.SetBytesProcessed(int64(state.iterations()) * int64(d.ubjson.size()));
}

}  // namespace

BENCHMARK(BM_UBJsonParse_Quorix)->DenseRange(0, 2);
BENCHMARK(BM_UBJsonParse_nlohmann)->DenseRange(0, 2);
BENCHMARK(BM_UBJsonWrite_Quorix)->DenseRange(0, 2);
BENCHMARK(BM_UBJsonWrite_nlohmann)->DenseRange(0, 2);
