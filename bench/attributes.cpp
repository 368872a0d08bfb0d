// A "Synchronize"-sized tree of 64 channels with 40 parameters each, as one JSON round trip.
// Eight trees of the same shape whose values (parameter values, their texts, channel names)
// differ are made up front; round n works on tree n mod 8 and its JSON text, so no side meets
// the same numbers and value strings twice in a row, as a session sending changing trees does.
//   Attributes   the program's path for protocol messages: the tree (nested Attributes lists,
//                channels and parameters as queues) is written to compact JSON through
//                JsonAttributeWriter and JsonStringify (names of ASCII as 8-bit events, string
//                values converted from their UTF-16 units), and the text is read back through
//                JsonParseEvents and JsonAttributeReader into a new tree (names and texts
//                taken as 8-bit spans; names read as outside data).
//   JsonArchive  the same round through the JSON archive (no type ids, no classes allowed).
//   nlohmann     the tree's JSON text is parsed into nlohmann::json's DOM and dumped again.
//   RapidJSON    the tree's JSON text is parsed into a rapidjson::Document with full precision
//                (kParseFullPrecisionFlag: our reader rounds every number exactly) and written
//                again with rapidjson::Writer.
// Each side does one parse and one write of the same document per round, from and into its own
// tree form. A list's entries are name/value pairs built in place: the first twelve in the
// list object itself, the next fifteen in one block of the object heap; each nested list and
// each queue is an object of its own, a queue keeps its values bare (16 bytes each) in one
// array, and a string value is a string object. The reader cuts the objects of the document it
// reads (lists, queues, queue arrays of up to 512 values, and the value texts it does not
// remember) one after the other from 64 KiB chunks of an arena of its own
// (ObjectHeap::Arena); a chunk goes back when its last object dies, whoever holds it then. It
// takes the parser's 8-bit events, finds a name by its bytes (the name at the same place of the
// list before first, with its bit in the list's name bits), appends a value that is no object
// with that name as it is, and gives a text it remembers the string made for it then (the
// changing value texts still cost a string each, in the arena). A document takes at most 32
// texts into the remembered ones (a string of the heap each), and a remembered text that was
// asked for since it came is spared once when another would take its place. "allocs" counts every
// allocation of one round with thread-local counters (allocation_count.h), not in sanitizer
// builds: the heap's (malloc, calloc, realloc), the blocks that framework objects and lists
// take from the free lists behind Object::operator new (which reach the heap only when those
// lists grow), and each chunk an arena takes, as one allocation whether it is new or one that
// went back before (its objects are no allocations of their own). "mallocs" is the heap's
// share alone.
// RapidJSON's MemoryPoolAllocator carves its values out of chunks of the heap: its count is
// that of its chunks, as its values are no allocations of their own (the same rule as ours).
//
// Rows. RoundTrip writes a tree made long before (cold in the cache) and reads the text back;
// ParseThenWrite runs our side in RapidJSON's order (the text read into a new tree, which is
// written again while it is hot). Write and Read split the round into its halves; ReadNoFree is
// Read with the free of the new tree taken out of the timing (the difference of the two is what
// the free walk costs), and RapidJSON_ParseOnly is RapidJSON's half that matches Read. EventsOnly
// is the parse alone into a handler that counts the events (JsonParse: names and texts as string
// objects; JsonParseEvents: as 8-bit spans, the floor of the Read row).
//
// Where it stood before the queues grew in the arena and the remembered texts were limited per
// document (354 allocations a round then). Release, clang, pinned to one core, medians of nine
// with random interleaving, load 1. In the host's fast phase (three runs): round trip 1.93-1.95 ms against RapidJSON
// 1.58-1.60 ms (0.81-0.82x), ParseThenWrite 1.86 ms (0.85-0.86x), Read 1.32-1.33 ms against
// RapidJSON's parse 0.81 ms; a later sitting on another fast core gave 1.98 ms against 1.56 ms
// (0.79x) and ParseThenWrite 1.90 ms (0.82x). In its slow phase (three runs): round trip 3.00-3.15
// ms against 2.23-2.28 ms (0.73-0.75x), ParseThenWrite 2.96-3.04 ms (0.75-0.76x), Read 2.05-2.08 ms
// against 1.21-1.23 ms. The free walk (Read against ReadNoFree) takes about 150 us in the fast
// phase and 180-310 us in the slow one. 354 allocations per round (298 of the heap) against
// RapidJSON's 44. Where a binary's code lies moves a side by up to 5-8 %: RapidJSON's own round
// trip took 1.45-1.50 ms in one build of this file and 1.58-1.60 ms in another, the same sitting,
// so a ratio holds to about 0.04. The phases belong to the virtual CPUs, not to the host as a
// whole: at one moment RapidJSON's round trip took 1.55-1.58 ms on some of the eight and 2.0-2.4 ms
// on others (neighbours' load on the cores behind them), and which ones are slow changes within
// minutes. Pin to a core that is fast at the time, and alternate builds on it.
//
// Figures of 2026-12-18 in the README's build (g++ Release) and a clang Release build, each with
// RapidJSON compiled in the same build, pinned to one core, medians of five with random
// interleaving, CPU time, load 11-13, two cores: round trip 2.94-3.07 ms against RapidJSON
// 2.15-2.21 ms (0.72-0.73x) with g++, 3.10 ms against 2.24-2.26 ms (0.72-0.73x) with clang;
// ParseThenWrite 2.85-3.16 ms with g++, 2.94-3.02 ms with clang. 88 allocations a round (31 of
// the heap) against RapidJSON's 44: the aim of fewer than 100 is met. Before, 354 (298 of the
// heap): a breakpoint on the heap's entry points gave per round about 230 remembered texts
// taken in (the changing "-12.3 dB" texts, seen twice within a round, pushed each other and the
// steady names and units out of the table, a heap string each) and 64 queue arrays grown past
// 32 values on the heap (each channel's 40 parameters).
// On a core in its fast phase the same day (load 15-18), the g++ builds before and after these
// two changes alternating on it: round trip 2.15-2.16 ms against RapidJSON 1.41-1.43 ms (0.65-
// 0.67x) before, 2.05-2.08 ms against 1.43-1.44 ms (0.69-0.70x) after; Read 1.40-1.43 ms before,
// 1.33-1.37 ms after. Then clang: 1.92 ms against 1.57 ms (0.82x), ParseThenWrite 1.88 ms; g++:
// 1.98 ms against 1.40 ms (0.71x), ParseThenWrite 1.84 ms. RapidJSON is 11 % faster with g++
// than with clang, ours about the same: the g++ build is the worse ratio.
// Not met: the ratio (aim 1.0x). perf (g++, round trip, self time): the reader's readValue
// 9.1 %, JsonAttributeReader::storeValue 7.4 %, JsonAttributeReader::stringValue 7.2 % (the
// table look-up and its misses), readKey 4.5 %, JsonAttributeWriter::writeValue 4.0 %,
// JsonAttributeReader::memberName 3.9 %, memmove 3.9 % (the text through the stream),
// the string's release 3.3 % and retain 3.0 % (a reference per string value taken and given),
// JsonTextWriter's write 2.8 %, stringValue 2.8 %, floatValue 2.6 %, formatJsonDouble 2.4 %,
// CString's constructor 2.1 %, JsonAttributeReader::push 2.1 %, and the free walk of the new
// tree (AttributeEntries::removeAll 1.8 %, destroyChunks 1.3 %, ObjectHeap::free 1.2 %). What
// is left lies spread over the object per list and entry, the string per text and the walk that
// frees them: the document of bare values described at the end of the next paragraph is what
// would meet the aim.
// Where the time went before (cachegrind, per round: the difference of 24 and 8 rounds, divided
// by 16).
//   Round trip   ours 27.4 million instructions and 124k first-level data misses; RapidJSON
//                26.0 million and 63k.
//   Write        ours 9.5 million and 44k; RapidJSON's writer 10.7 million and 44k.
//   Read         ours 18.0 million and 80k (56k of them reads); RapidJSON's parse into its
//                Document 15.3 million and 19k (7k reads: the text).
// So the difference lies in the read half, and there mostly in reads that miss. They fall on the
// table of remembered texts (13k: one look-up per string value), the free walk over the new tree
// (entries 11.7k, the strings they let go 4.8k, the ends of the lists 3.3k; about 150 us in the
// fast phase), the JSON text copied through the stream (6.3k) and the remembered string objects
// whose references the new entries take (5.5k). RapidJSON's document has no object per node,
// keeps texts of up to 13 bytes inside the value and lets its pool go without a walk.
// Changes tried, each alternating with the build without it in one sitting:
//   - entries 8 bytes larger (40 instead of 32): no change. Smaller entries would not pay either.
//   - the reference counts of strings taken and given back without atomic operations: no change.
//   - remembered texts held by the entries without a reference of their own: no change.
//   - the table of remembered texts at a quarter of its size: no change.
//   - every value text a string of its own in the arena (no table): 160 us slower per round;
//     what costs is a string object per text, not the look-up.
//   - the reader's usual member (the name met at that place of the list before) appended in one
//     step instead of through the general path, and CString and Variant copied inline instead of
//     through calls: 1-3 % off the Read row, less than code placement moves it.
// The next step is the representation itself: a document read as plain data in its arena (nodes
// of names and values, texts as 8-bit bytes in place, no object per list or text), with an
// Attributes list or a string object made only for the node a caller asks for, and the free of
// such a document one release of its arena.
//
// The Drain rows take 200,000 integers from the front of a queue, as an object that reads a
// long array of a document does: through the list's unqueueAttribute, and popped from a
// std::deque<Variant>. Filling the queues is not timed; "allocs" there is per value over the
// fill and the drain. A queue keeps its values bare in one array and a take moves the oldest
// value's 16 bytes out and steps its front on: 2.2 ms against the deque's 0.19-0.20 ms (before,
// with an Attribute object made and destroyed per value, 4.9-5.0 ms). What is left per take is
// the way to the queue: the list looks the name up, asks the value for its native object and
// checks its class, each time; the deque only moves 16 bytes. For bulk data taken one value at a
// time, find the queue once and read it through valueAt.
#include "quorix/autoptr.h"
#include "quorix/memorystream.h"
#include "quorix/object/attributequeue.h"
#include "quorix/quorixtext.h"
#include "quorix/storage/jsonarchive.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <malloc.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

using namespace Quorix;

#define BENCH_COUNT_OBJECT_BLOCKS 1
#include "allocation_count.h"

namespace {

constexpr int kChannels = 64;
constexpr int kParameters = 40;
constexpr int kTrees = 8;

Variant heldString(const std::string& text) {
    String string = String::fromASCII(text.c_str());
    Variant value(string);
    value.share();
    return value;
}

// A normalised parameter value of tree, as a fader's 1/65536 steps give it.
double valueOf(int tree, int channel, int index) {
    unsigned mix = unsigned(tree * 7919 + channel * kParameters + index) * 2654435761u;
    return double(mix >> 16) / 65536.0;
}

// One parameter: name, value, min, max, flags and a few strings.
AutoPtr<Attributes> makeParameter(int tree, int channel, int index) {
    auto parameter = adopt(new Attributes);
    double value = valueOf(tree, channel, index);
    char text[32];
    std::snprintf(text, sizeof text, "%.1f dB", value * 156.0 - 144.0);
    parameter->setAttribute("name", heldString("param" + std::to_string(index)), 0);
    parameter->setFloat("value", value);
    parameter->setFloat("min", index % 2 ? -144.0 : 0.0);
    parameter->setFloat("max", index % 2 ? 12.0 : 1.0);
    parameter->setInt("flags", 0x140 | (index & 7));
    parameter->setInt("tag", 100 + index);
    parameter->setAttribute("unit", heldString(index % 2 ? "gain.db" : "percent"), 0);
    parameter->setAttribute("title", heldString("Parameter " + std::to_string(index)), 0);
    parameter->setAttribute("text", heldString(text), 0);
    return parameter;
}

AutoPtr<Attributes> makeTree(int tree) {
    auto root = adopt(new Attributes);
    root->setAttribute("id", heldString("Synchronize"), 0);
    for (int c = 0; c < kChannels; c++) {
        auto channel = adopt(new Attributes);
        channel->setAttribute("name", heldString("Channel " + std::to_string(c + 1 + tree * kChannels)), 0);
        channel->setInt("index", c);
        channel->setBool("selected", c == tree);
        for (int p = 0; p < kParameters; p++)
            channel->queueObject("params", makeParameter(tree, c, p).detach(), IAttributeList::kTakeOver);
        root->queueObject("channels", channel.detach(), IAttributeList::kTakeOver);
    }
    return root;
}

// The program's side: the tree to compact JSON, and JSON text into a new tree.
bool writeTree(const Attributes& tree, IStream& stream) {
    auto writer = adopt(JsonStringify(&stream, JsonFlags::kCompact));
    return writer && JsonAttributeWriter(nullptr, writer.get()).writeDocument(tree);
}

AutoPtr<Attributes> readTree(IStream& stream) {
    auto tree = adopt(new Attributes);
    auto reader = adopt(new JsonAttributeReader(tree.get(), false));
    if (JsonParseEvents(&stream, reader->asJsonEvents()) != kResultOk || reader->hasFailed())
        return nullptr;
    return tree;
}

// An empty stream for the next text.
void restart(MemoryStream& stream) {
    stream.seek(0, IStream::kSeekSet);
    stream.setSize(0);
}

// A stream holding text, at its start.
void load(MemoryStream& stream, const std::string& text) {
    restart(stream);
    stream.write(text.data(), int32(text.size()));
    stream.seek(0, IStream::kSeekSet);
}

struct Fixture {
    Fixture() {
        // Fixed heap thresholds: with glibc's moving ones a side's large buffers (the output
        // text, RapidJSON's pool chunks) are mapped and unmapped each round or not, depending
        // on what ran before, and the page faults of that swing the figures of either side.
        mallopt(M_MMAP_THRESHOLD, 64 << 20);
        mallopt(M_TRIM_THRESHOLD, 128 << 20);
        MemoryStream stream;
        for (int t = 0; t < kTrees; t++) {
            trees.push_back(makeTree(t));
            restart(stream);
            writeTree(*trees.back(), stream);
            texts.emplace_back(static_cast<const char*>(stream.getMemoryAddress()), size_t(stream.getSize()));
        }
    }
    std::vector<AutoPtr<Attributes>> trees;
    std::vector<std::string> texts;
};

const Fixture& fixture() {
    static const Fixture* instance = new Fixture;  // kept to the end of the process
    return *instance;
}

// Runs round(n) for n = 0, 1, 2 ... and reports the allocations of one round.
template <class Round>
void measure(benchmark::State& state, Round round) {
    const Fixture& f = fixture();
    for (int t = 0; t < kTrees; t++)
        round(t);  // warm-up: buffers and tables reach their working size
    uint64_t before = allocations.load();
    uint64_t mallocsBefore = mallocs.load();
    uint64_t rounds = 0;
    int64_t bytes = 0;
    for (auto _ : state) {
        int tree = int(rounds % kTrees);
        round(tree);
        bytes += int64_t(f.texts[size_t(tree)].size());
        rounds++;
    }
    if (BENCH_COUNT_ALLOCATIONS && rounds) {
        state.counters["allocs"] = double(allocations.load() - before) / double(rounds);
        state.counters["mallocs"] = double(mallocs.load() - mallocsBefore) / double(rounds);
    }
    state.SetBytesProcessed(bytes);
}

void BM_Attributes_RoundTrip(benchmark::State& state) {
    const Fixture& f = fixture();
    MemoryStream stream;
    measure(state, [&](int tree) {
        restart(stream);
        writeTree(*f.trees[size_t(tree)], stream);
        stream.seek(0, IStream::kSeekSet);
        AutoPtr<Attributes> back = readTree(stream);
        benchmark::DoNotOptimize(back.get());
    });
}

void BM_Attributes_ParseThenWrite(benchmark::State& state) {
    const Fixture& f = fixture();
    std::vector<MemoryStream> streams(kTrees);
    for (int t = 0; t < kTrees; t++)
        load(streams[size_t(t)], f.texts[size_t(t)]);
    MemoryStream out;
    measure(state, [&](int tree) {
        MemoryStream& stream = streams[size_t(tree)];
        stream.seek(0, IStream::kSeekSet);
        AutoPtr<Attributes> back = readTree(stream);
        restart(out);
        writeTree(*back, out);
        benchmark::DoNotOptimize(out.getSize());
    });
}

void BM_Attributes_Write(benchmark::State& state) {
    const Fixture& f = fixture();
    MemoryStream stream;
    measure(state, [&](int tree) {
        restart(stream);
        writeTree(*f.trees[size_t(tree)], stream);
        benchmark::DoNotOptimize(stream.getSize());
    });
}

void BM_Attributes_Read(benchmark::State& state) {
    const Fixture& f = fixture();
    std::vector<MemoryStream> streams(kTrees);
    for (int t = 0; t < kTrees; t++)
        load(streams[size_t(t)], f.texts[size_t(t)]);
    measure(state, [&](int tree) {
        MemoryStream& stream = streams[size_t(tree)];
        stream.seek(0, IStream::kSeekSet);
        AutoPtr<Attributes> back = readTree(stream);
        benchmark::DoNotOptimize(back.get());
    });
}

// The Read row without the free of the tree it made (taken out of the timing): what the free
// walk costs is the difference of the two.
void BM_Attributes_ReadNoFree(benchmark::State& state) {
    const Fixture& f = fixture();
    std::vector<MemoryStream> streams(kTrees);
    for (int t = 0; t < kTrees; t++)
        load(streams[size_t(t)], f.texts[size_t(t)]);
    int tree = 0;
    int64_t bytes = 0;
    for (auto _ : state) {
        MemoryStream& stream = streams[size_t(tree)];
        bytes += int64_t(f.texts[size_t(tree)].size());
        tree = (tree + 1) % kTrees;
        stream.seek(0, IStream::kSeekSet);
        AutoPtr<Attributes> back = readTree(stream);
        benchmark::DoNotOptimize(back.get());
        state.PauseTiming();
        back = nullptr;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(bytes);
}

// The reader's events alone, into a handler that only counts them: the floor of the Read row.
void BM_JsonParse_EventsOnly(benchmark::State& state) {
    struct Counter : IJsonHandler {
        tresult queryInterface(const UID&, void** object) override {
            *object = nullptr;
            return kNoInterface;
        }
        uint32 retain() override { return 1; }
        uint32 release() override { return 1; }
        bool beginObject(const String&) override { return ++count, true; }
        bool endObject(const String&) override { return ++count, true; }
        bool beginArray(const String&) override { return ++count, true; }
        bool endArray(const String&) override { return ++count, true; }
        bool setValue(const char*, const Variant&) override { return ++count, true; }
        bool setValue(const String&, const Variant&) override { return ++count, true; }
        int64 count = 0;
    };
    const Fixture& f = fixture();
    std::vector<MemoryStream> streams(kTrees);
    for (int t = 0; t < kTrees; t++)
        load(streams[size_t(t)], f.texts[size_t(t)]);
    measure(state, [&](int tree) {
        MemoryStream& stream = streams[size_t(tree)];
        stream.seek(0, IStream::kSeekSet);
        Counter counter;
        JsonParse(&stream, &counter);
        benchmark::DoNotOptimize(counter.count);
    });
}

// The same parse into an IJsonEvents that only counts: names and texts as 8-bit spans, no
// string objects made.
void BM_JsonParseEvents_EventsOnly(benchmark::State& state) {
    struct Counter : IJsonEvents {
        void beginObject(const char*, size_t) override { ++count; }
        void endObject() override { ++count; }
        void beginArray(const char*, size_t) override { ++count; }
        void endArray() override { ++count; }
        void stringValue(const char*, size_t, const char*, size_t) override { ++count; }
        void intValue(const char*, size_t, int64) override { ++count; }
        void floatValue(const char*, size_t, double) override { ++count; }
        void nullValue(const char*, size_t) override { ++count; }
        void reportError(int64, const char*) override {}
        int64 count = 0;
    };
    const Fixture& f = fixture();
    std::vector<MemoryStream> streams(kTrees);
    for (int t = 0; t < kTrees; t++)
        load(streams[size_t(t)], f.texts[size_t(t)]);
    measure(state, [&](int tree) {
        MemoryStream& stream = streams[size_t(tree)];
        stream.seek(0, IStream::kSeekSet);
        Counter counter;
        JsonParseEvents(&stream, &counter);
        benchmark::DoNotOptimize(counter.count);
    });
}

void BM_JsonArchive_RoundTrip(benchmark::State& state) {
    const Fixture& f = fixture();
    MemoryStream stream;
    measure(state, [&](int tree) {
        restart(stream);
        JsonArchive writer(&stream);
        writer.flags = Archive::kCompact;
        bool saved = writer.save(CString(), *f.trees[size_t(tree)]);
        stream.seek(0, IStream::kSeekSet);
        Attributes back;
        JsonArchive reader(&stream);
        bool loaded = reader.load(CString(), back, AllowedClasses());
        benchmark::DoNotOptimize(saved && loaded);
    });
}

void BM_Nlohmann_RoundTrip(benchmark::State& state) {
    const Fixture& f = fixture();
    measure(state, [&](int tree) {
        nlohmann::json document = nlohmann::json::parse(f.texts[size_t(tree)]);
        std::string out = document.dump();
        benchmark::DoNotOptimize(out.data());
    });
}

void BM_RapidJSON_RoundTrip(benchmark::State& state) {
    const Fixture& f = fixture();
    measure(state, [&](int tree) {
        const std::string& text = f.texts[size_t(tree)];
        rapidjson::Document document;
        document.Parse<rapidjson::kParseFullPrecisionFlag>(text.c_str(), text.size());
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        document.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetString());
    });
}

// RapidJSON's half of the Read row: the text parsed into a Document, which then goes.
void BM_RapidJSON_ParseOnly(benchmark::State& state) {
    const Fixture& f = fixture();
    measure(state, [&](int tree) {
        const std::string& text = f.texts[size_t(tree)];
        rapidjson::Document document;
        document.Parse<rapidjson::kParseFullPrecisionFlag>(text.c_str(), text.size());
        benchmark::DoNotOptimize(document.IsObject());
    });
}

constexpr int64 kQueuedValues = 200000;

// Allocations (all, and the heap's) per queued value over the fill and the drain.
void reportQueueAllocations(benchmark::State& state, uint64_t before, uint64_t mallocsBefore) {
    double values = double(state.iterations()) * double(kQueuedValues);
    if (BENCH_COUNT_ALLOCATIONS && values > 0) {
        state.counters["allocs"] = double(allocations.load() - before) / values;
        state.counters["mallocs"] = double(mallocs.load() - mallocsBefore) / values;
    }
}

void BM_AttributeQueue_Drain(benchmark::State& state) {
    uint64_t before = allocations.load();
    uint64_t mallocsBefore = mallocs.load();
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
    reportQueueAllocations(state, before, mallocsBefore);
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueuedValues);
}

void BM_StdDeque_Drain(benchmark::State& state) {
    uint64_t before = allocations.load();
    uint64_t mallocsBefore = mallocs.load();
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
    reportQueueAllocations(state, before, mallocsBefore);
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueuedValues);
}

}  // namespace

BENCHMARK(BM_Attributes_RoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Attributes_ParseThenWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Attributes_Write)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Attributes_Read)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Attributes_ReadNoFree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JsonParse_EventsOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JsonParseEvents_EventsOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JsonArchive_RoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Nlohmann_RoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RapidJSON_RoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RapidJSON_ParseOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AttributeQueue_Drain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdDeque_Drain)->Unit(benchmark::kMillisecond);
