// A "Synchronize"-sized tree of 64 channels with 40 parameters each, as one JSON round trip:
//   Attributes   the tree as nested Attributes (channels and parameters as queues) is written
//                to compact JSON through JsonStringify's event writer, and the text is read
//                back through JsonParse into a new tree of Attributes (names read as outside
//                data, as the protocol reads them).
//   JsonArchive  the same round through the program's JSON archive: the tree saved as compact
//                JSON and loaded into a new list (no type ids, no classes allowed).
//   nlohmann     the same JSON text is parsed into nlohmann::json's DOM and dumped again.
//   RapidJSON    the same JSON text is parsed into a rapidjson::Document (default flags) and
//                written again with rapidjson::Writer.
// Each side does one parse and one write of the same document per round. "allocs" counts the
// heap allocations (malloc, calloc, realloc) of one round; it is not available in sanitizer
// builds. Framework objects of up to 512 bytes reuse blocks of the free lists that
// Object::operator new keeps, so they show only when those lists grow; RapidJSON's
// MemoryPoolAllocator likewise takes its chunks from the heap. The Write and Read rows split
// the Attributes round into its halves.
//
// The Drain rows take 200,000 integers from the front of a queue, as an object that reads a
// long array of a document does: through the list's unqueueAttribute, and popped from a
// std::deque<Variant>. Filling the queues is not timed. Each value of an attribute queue is an
// Attribute object of its own, which the take releases.
#include "attributes_json.h"
#include "quorix/storage/jsonarchive.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <string>

using namespace Quorix;

#include "allocation_count.h"

namespace {

constexpr int kChannels = 64;
constexpr int kParameters = 40;

Variant heldString(const std::string& text) {
    String string = String::fromASCII(text.c_str());
    Variant value(string);
    value.share();
    return value;
}

// One parameter: name, value, min, max, flags and a few strings.
Attributes* makeParameter(int channel, int index) {
    auto* parameter = new Attributes;
    parameter->setAttribute("name", heldString("param" + std::to_string(index)), 0);
    parameter->setFloat("value", (channel * kParameters + index) / 2560.0);
    parameter->setFloat("min", index % 2 ? -144.0 : 0.0);
    parameter->setFloat("max", index % 2 ? 12.0 : 1.0);
    parameter->setInt("flags", 0x140 | (index & 7));
    parameter->setInt("tag", 100 + index);
    parameter->setAttribute("unit", heldString(index % 2 ? "gain.db" : "percent"), 0);
    parameter->setAttribute("title", heldString("Parameter " + std::to_string(index)), 0);
    parameter->setAttribute("text", heldString(std::to_string(index * 3) + ".0 dB"), 0);
    return parameter;
}

Attributes* makeTree() {
    auto* root = new Attributes;
    root->setAttribute("id", heldString("Synchronize"), 0);
    for (int c = 0; c < kChannels; c++) {
        auto* channel = new Attributes;
        channel->setAttribute("name", heldString("Channel " + std::to_string(c + 1)), 0);
        channel->setInt("index", c);
        channel->setBool("selected", c == 0);
        for (int p = 0; p < kParameters; p++)
            channel->queueObject("params", makeParameter(c, p), IAttributeList::kTakeOver);
        root->queueObject("channels", channel, IAttributeList::kTakeOver);
    }
    return root;
}

// The tree as compact JSON text.
std::string jsonOf(const Attributes& tree) {
    MemoryStream stream;
    Quorix::Test::writeAttributesJson(tree, stream);
    const auto* bytes = static_cast<const char*>(stream.getMemoryAddress());
    return std::string(bytes, size_t(stream.getSize()));
}

struct Fixture {
    Fixture() : tree(makeTree()), text(jsonOf(*tree)) {}
    ~Fixture() { tree->release(); }
    Attributes* tree;
    std::string text;
};

const Fixture& fixture() {
    static Fixture instance;
    return instance;
}

// Runs round over and over and reports the allocations of one round.
template <class Round>
void measure(benchmark::State& state, Round round) {
    round();  // warm-up: buffers and tables reach their working size
    uint64_t before = allocations.load();
    uint64_t rounds = 0;
    for (auto _ : state) {
        round();
        rounds++;
    }
    if (BENCH_COUNT_ALLOCATIONS && rounds)
        state.counters["allocs"] = double(allocations.load() - before) / double(rounds);
    state.SetBytesProcessed(int64_t(rounds) * int64_t(fixture().text.size()));
}

// An empty stream for the next text.
void restart(MemoryStream& stream) {
    stream.seek(0, IStream::kSeekSet);
    stream.setSize(0);
}

void BM_Attributes_RoundTrip(benchmark::State& state) {
    const Fixture& f = fixture();
    MemoryStream stream;
    measure(state, [&] {
        restart(stream);
        Quorix::Test::writeAttributesJson(*f.tree, stream);
        stream.seek(0, IStream::kSeekSet);
        Attributes* back = Quorix::Test::readAttributesJson(stream);
        benchmark::DoNotOptimize(back);
        back->release();
    });
}

void BM_Attributes_Write(benchmark::State& state) {
    const Fixture& f = fixture();
    MemoryStream stream;
    measure(state, [&] {
        restart(stream);
        Quorix::Test::writeAttributesJson(*f.tree, stream);
        benchmark::DoNotOptimize(stream.getSize());
    });
}

void BM_Attributes_Read(benchmark::State& state) {
    const Fixture& f = fixture();
    MemoryStream stream;
    stream.write(f.text.data(), int32(f.text.size()));
    measure(state, [&] {
        stream.seek(0, IStream::kSeekSet);
        Attributes* back = Quorix::Test::readAttributesJson(stream);
        benchmark::DoNotOptimize(back);
        back->release();
    });
}

// The reader's events alone, into a handler that only counts them: the floor of the Read row.
void BM_JsonParse_EventsOnly(benchmark::State& state) {
    struct Counter : Quorix::Test::AttributesJsonReader {
        bool beginObject(const String&) override { return ++count, true; }
        bool endObject(const String&) override { return ++count, true; }
        bool beginArray(const String&) override { return ++count, true; }
        bool endArray(const String&) override { return ++count, true; }
        bool setValue(const String&, const Variant&) override { return ++count, true; }
        int64 count = 0;
    };
    const Fixture& f = fixture();
    MemoryStream stream;
    stream.write(f.text.data(), int32(f.text.size()));
    measure(state, [&] {
        stream.seek(0, IStream::kSeekSet);
        Counter counter;
        JsonParse(&stream, &counter);
        benchmark::DoNotOptimize(counter.count);
    });
}

void BM_JsonArchive_RoundTrip(benchmark::State& state) {
    const Fixture& f = fixture();
    MemoryStream stream;
    measure(state, [&] {
        restart(stream);
        JsonArchive writer(&stream);
        writer.flags = Archive::kCompact;
        bool saved = writer.save(CString(), *f.tree);
        stream.seek(0, IStream::kSeekSet);
        Attributes back;
        JsonArchive reader(&stream);
        bool loaded = reader.load(CString(), back, AllowedClasses());
        benchmark::DoNotOptimize(saved && loaded);
    });
}

void BM_Nlohmann_RoundTrip(benchmark::State& state) {
    const Fixture& f = fixture();
    measure(state, [&] {
        nlohmann::json document = nlohmann::json::parse(f.text);
        std::string out = document.dump();
        benchmark::DoNotOptimize(out.data());
    });
}

void BM_RapidJSON_RoundTrip(benchmark::State& state) {
    const Fixture& f = fixture();
    measure(state, [&] {
        rapidjson::Document document;
        document.Parse(f.text.c_str(), f.text.size());
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        document.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetString());
    });
}

constexpr int64 kQueuedValues = 200000;

void BM_AttributeQueue_Drain(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Attributes list;
        for (int64 i = 0; i < kQueuedValues; i++)
            list.queueAttribute("values", Variant(i), 0);
        state.ResumeTiming();
        Variant value;
        int64 sum = 0;
        while (list.unqueueAttribute("values", value))
            sum += value.intValue();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueuedValues);
}

void BM_StdDeque_Drain(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::deque<Variant> queue;
        for (int64 i = 0; i < kQueuedValues; i++)
            queue.push_back(Variant(i));
        state.ResumeTiming();
        int64 sum = 0;
        while (!queue.empty()) {
            sum += queue.front().intValue();
            queue.pop_front();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueuedValues);
}

}  // namespace

BENCHMARK(BM_Attributes_RoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Attributes_Write)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Attributes_Read)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JsonParse_EventsOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JsonArchive_RoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Nlohmann_RoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RapidJSON_RoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AttributeQueue_Drain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdDeque_Drain)->Unit(benchmark::kMillisecond);
