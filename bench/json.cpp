// JsonParse and JsonStringify against RapidJSON's SAX reader and writer, and simdjson as the
// far anchor of document parsing.
// Parsing, like with like: our side reads from a memory stream into a handler that counts the
// events it gets as String names and Variant values; RapidJSON's Reader reads from a string
// stream into a handler that counts its events the same way (keys are names, not events),
// with kParseFullPrecisionFlag, since our reader rounds every number exactly. simdjson (DOM
// parser kept from round to round, exact numbers as well) parses into its tape and the
// benchmark then visits every element, so that every value is produced as on the other sides.
// Small messages, as a session sends them: a rotating set of 4,096 distinct messages of one
// shape (different values, some different keys and ids), generated from a fixed seed; each
// round parses the next one. RapidJSON keeps one Reader from parse to parse, as our side keeps
// its per-thread buffers. "Repeated" parses tests/data/json/message.json again and again,
// where every string is a hit in the reader's caches.
// Writing: both sides write the same input, the events of a document recorded before (our side
// from the String names and Variant values, RapidJSON's Writer from the same texts as UTF-8),
// each into a buffer kept from round to round. Our format puts ": " behind every name and
// writes doubles with up to 50 digits, so our output is larger (canada: about 2.5x); the byte
// rate of both sides is that of the input document, so that it compares time for the same
// input; "output" is each side's own output in bytes.
// "allocs" counts the heap allocations of one round on every row (allocation_count.h: malloc,
// calloc and realloc of the thread, operator new included; not in sanitizer builds). Neither
// side has a pool of its own here: the JSON code and the strings it makes take every block
// from malloc, and RapidJSON's Reader and Writer take theirs through CrtAllocator.
//
// How each side is built: our reader and writer (libquorixtext) and RapidJSON (header-only,
// compiled into this file) come from one build with the same compiler and flags: the README's
// g++ Release build, and a clang Release build (CC=clang CXX=clang++, same options) for the
// other figure; the worse of the two is the one that counts. simdjson is Debian's
// libsimdjson-dev, linked as Debian built it; it picks its fastest kernel for the CPU at run
// time, so it is at its best in either build.
// JsonParse rows hand names and values to an IJsonHandler as string objects (String, Variant);
// JsonParseEvents rows hand them as 8-bit spans (IJsonEvents), as RapidJSON's Reader does: the
// path that the protocol's messages, the JSON archive and the web service read through.
//
// Where it stands. 2026-12-18, pinned to one core, medians of five with random interleaving,
// CPU time, load 13-16 from other builds on the other cores; ours against the peer, higher is
// better, g++ / clang:
//   distinct messages, JsonParseEvents vs the reused Reader   1.12x / 1.48x  (545 vs 608 ns, g++)
//   distinct messages, JsonParse                              0.62x / 0.92x  (0.17 allocations
//                                                             a message, 2.03 before)
//   writer twitter / canada / citm                            0.99 / 1.20 / 0.77-0.85 (g++),
//                                                             1.47 / 1.26 / 1.05 (clang)
//   SAX parse twitter / citm, JsonParseEvents                 1.39 / 1.19 (g++), 1.79 / 1.20
//   SAX parse twitter / citm, JsonParse                       0.79 / 0.94 (g++), 1.07 / 0.96
//   against simdjson, twitter / canada / citm, JsonParseEvents 0.43 / 0.59 / 0.46 (g++),
//                                                             0.47 / 0.58 / 0.50 (clang);
//                                                             JsonParse 0.25 / 0.53 / 0.37
// The writer's twitter row was 0.61x: a text in another script went through the eight-unit
// check once per unit; a run of such units is now converted in one loop.
//
// What keeps the rest from 1.0x (perf record, g++ Release), and the design that would reach it:
//   JsonParse, messages: readValue 19 %, the name cache's look-up (nameString) 15 %, readKey
//     14 %, the string value's path 10 %, readObject 9 %, the string scan 6 %. Every name costs
//     a hash look-up (again at the end of each object), mostly in mispredicted tag compares, and
//     every event a String and a Variant through a virtual call. Handlers that need no string
//     objects take IJsonEvents (the row above it). For IJsonHandler: the name at the same place
//     of the object before tried first (a compare of the bytes, no hash), and the name of an
//     open object kept for its end event.
//   simdjson: readValue 20-25 %, the blank runs between tokens (skipBlanksAndComments) 20-23 %,
//     readKey 12-19 %, readObject and readArray 10 %, memmove 6-9 % (the text copied through the
//     stream in blocks of 4 KiB). Our reader takes the text byte by byte with a call per run of
//     blanks; simdjson marks every quote, bracket, colon and comma of 64 bytes at once in one
//     SIMD pass and then walks those marks over the caller's memory. The design: the same
//     structural index per input block, and a memory stream read in place instead of copied.
//   Writer, citm: the replay of its events through virtual IJsonHandler calls 23 % (RapidJSON's
//     calls are inlined into its replay), writeJsonInteger 21 %, intValue 8 %, beginObject and
//     beginArray 13 %. citm is mostly small integers in short objects, where the cost per event
//     (virtual call, Variant kind, the look-up of the name's UTF-8 text) outweighs the bytes.
//     The design: typed value calls on IJsonUtf8Writer (integer, double, text span) for callers
//     that hold 8-bit names, so that an event is one call without a Variant.
#include "allocation_count.h"
#include "bench_support.h"

#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#ifdef TESSALY_HAVE_SIMDJSON
#include <simdjson.h>
#endif

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Quorix;
using namespace Bench;

namespace {

struct RapidCounter : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, RapidCounter> {
    bool Default() { return ++count, true; }
    bool String(const char*, rapidjson::SizeType, bool) { return ++count, true; }
    bool Key(const char*, rapidjson::SizeType, bool) { return true; }
    bool StartObject() { return ++count, true; }
    bool EndObject(rapidjson::SizeType) { return ++count, true; }
    bool StartArray() { return ++count, true; }
    bool EndArray(rapidjson::SizeType) { return ++count, true; }
    int64 count = 0;
};

// Counts the events of JsonParseEvents the way RapidCounter counts RapidJSON's: names and texts
// come as 8-bit spans, so no string object is made for them.
class CountingEvents final : public IJsonEvents {
public:
    void beginObject(const char*, size_t) override { ++count; }
    void endObject() override { ++count; }
    void beginArray(const char*, size_t) override { ++count; }
    void endArray() override { ++count; }
    void stringValue(const char*, size_t, const char*, size_t) override { ++count; }
    void intValue(const char*, size_t, int64) override { ++count; }
    void floatValue(const char*, size_t, double) override { ++count; }
    void nullValue(const char*, size_t) override { ++count; }
    void boolValue(const char*, size_t, bool) override { ++count; }
    void reportError(int64, const char*) override {}
    int64 count = 0;
};

template <class Writer>
void replayRapid(const std::vector<std::unique_ptr<UTF8Event>>& events, Writer& writer) {
    for (const auto& e : events) {
        if (e->kind == UTF8Event::kBeginObject || e->kind == UTF8Event::kBeginArray ||
            e->kind == UTF8Event::kValue) {
            if (!e->utf8Name.empty())
                writer.Key(e->utf8Name.data(), rapidjson::SizeType(e->utf8Name.size()));
        }
        switch (e->kind) {
            case UTF8Event::kBeginObject:
                writer.StartObject();
                break;
            case UTF8Event::kEndObject:
                writer.EndObject();
                break;
            case UTF8Event::kBeginArray:
                writer.StartArray();
                break;
            case UTF8Event::kEndArray:
                writer.EndArray();
                break;
            case UTF8Event::kValue:
                switch (e->value.getKind()) {
                    case Variant::kInt:
                        if (e->value.isBoolValue())
                            writer.Bool(e->value.intValue() != 0);
                        else
                            writer.Int64(e->value.intValue());
                        break;
                    case Variant::kFloat:
                        writer.Double(e->value.floatValue());
                        break;
                    case Variant::kString:
                        writer.String(e->utf8Text.data(), rapidjson::SizeType(e->utf8Text.size()));
                        break;
                    default:
                        writer.Null();
                        break;
                }
                break;
        }
    }
}

struct Document {
    std::string text;
    std::unique_ptr<EventRecorder<UTF8Event>> recorder;  // made only for the writing benchmarks
};

Document& document(int index, bool withEvents = false) {
    static Document documents[3];
    Document& d = documents[index];
    if (d.text.empty())
        d.text = readDocument(kDocuments[index]);
    if (withEvents && !d.recorder) {
        d.recorder = std::make_unique<EventRecorder<UTF8Event>>();
        parseJsonText(d.text, *d.recorder);
    }
    return d;
}

void BM_JsonParse_Quorix(benchmark::State& state) {
    Document& d = document(int(state.range(0)));
    state.SetLabel(kDocuments[state.range(0)]);
    measureParse(state, JsonParse, d.text.data(), d.text.size(), allocations, BENCH_COUNT_ALLOCATIONS);
}

void BM_JsonParseEvents_Quorix(benchmark::State& state) {
    Document& d = document(int(state.range(0)));
    state.SetLabel(kDocuments[state.range(0)]);
    MemoryStream stream;
    stream.write(d.text.data(), int32(d.text.size()));
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        stream.seek(0, IStream::kSeekSet);
        CountingEvents events;
        if (JsonParseEvents(&stream, &events) != kResultOk)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(events.count);
    }
    reportAllocations(state, BENCH_COUNT_ALLOCATIONS, before, allocations.load());
    state.SetBytesProcessed(int64(state.iterations()) * int64(d.text.size()));
}

// Parses with kParseFullPrecisionFlag from the text; reader is kept by the caller or made anew.
bool parseRapid(rapidjson::Reader& reader, const std::string& text, RapidCounter& handler) {
    rapidjson::StringStream stream(text.c_str());
    return !reader.Parse<rapidjson::kParseFullPrecisionFlag>(stream, handler).IsError();
}

void BM_JsonParse_RapidJSON(benchmark::State& state) {
    Document& d = document(int(state.range(0)));
    state.SetLabel(kDocuments[state.range(0)]);
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        RapidCounter handler;
        rapidjson::Reader reader;
        if (!parseRapid(reader, d.text, handler))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(handler.count);
    }
    reportAllocations(state, BENCH_COUNT_ALLOCATIONS, before, allocations.load());
    state.SetBytesProcessed(int64(state.iterations()) * int64(d.text.size()));
}

#ifdef TESSALY_HAVE_SIMDJSON
// Counts the elements of a parsed document as the other handlers count their events.
int64 countSimd(simdjson::dom::element e) {
    switch (e.type()) {
        case simdjson::dom::element_type::ARRAY: {
            int64 n = 2;
            for (simdjson::dom::element child : simdjson::dom::array(e))
                n += countSimd(child);
            return n;
        }
        case simdjson::dom::element_type::OBJECT: {
            int64 n = 2;
            for (simdjson::dom::key_value_pair member : simdjson::dom::object(e))
                n += countSimd(member.value);
            return n;
        }
        default:
            return 1;
    }
}

void BM_JsonParse_simdjson(benchmark::State& state) {
    Document& d = document(int(state.range(0)));
    state.SetLabel(kDocuments[state.range(0)]);
    simdjson::padded_string text(d.text);
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(text).get(root) != simdjson::SUCCESS) {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(countSimd(root));
    }
    state.SetBytesProcessed(int64(state.iterations()) * int64(d.text.size()));
}
#endif

// ---------------------------------------------------------------------------------------
// Small messages

const std::string& message() {
    static const std::string text = readDocument("message.json");
    return text;
}

constexpr size_t kDistinctMessages = 4096;

// Messages of the shape of message.json: ids, targets, argument keys, values, sessions and
// tags vary from message to message, as in a session with many parameters.
const std::vector<std::string>& distinctMessages() {
    static const std::vector<std::string> messages = [] {
        static const char* const ids[] = {"ParamChanged", "ParamEdit", "BeginEdit", "EndEdit",
                                          "MeterLevel",   "Select",    "Touch",     "Release"};
        static const char* const params[] = {
            "volume", "pan",   "mute", "solo", "send1",     "send2",      "send3",         "width",
            "delay",  "phase", "gain", "trim", "eqLowGain", "eqHighGain", "compThreshold", "gateRange"};
        static const char* const valueKeys[] = {"value", "normalized", "plain", "target"};
        static const char* const tags[] = {"fader", "touch", "knob", "button", "meter", "automation"};
        std::mt19937_64 random(0x5EED);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::vector<std::string> out;
        out.reserve(kDistinctMessages);
        char session[37];
        char text[1024];
        for (size_t i = 0; i < kDistinctMessages; ++i) {
            const double value = unit(random);
            const uint64 s = random();
            std::snprintf(session, sizeof(session), "%08x-%04x-4%03x-a%03x-%012llx", unsigned(s >> 32),
                          unsigned(s >> 16) & 0xFFFF, unsigned(s >> 4) & 0xFFF, unsigned(s) & 0xFFF,
                          static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
            std::snprintf(text, sizeof(text),
                          "{\"id\":\"%s\",\"target\":\"mixer/channels/ch%u/%s\",\"sequence\":%u,"
                          "\"args\":{\"%s\":%.7g,\"string\":\"%.1f dB\",\"flags\":%u,\"edit\":%s,"
                          "\"time\":%.3f},\"sender\":{\"name\":\"Tessaly Remote\",\"version\":\"1.4.%u\","
                          "\"session\":\"%s\"},\"reply\":null,\"tags\":[\"%s\",\"%s\"]}",
                          ids[random() % 8], unsigned(random() % 128), params[random() % 16],
                          unsigned(48213 + i * 7), valueKeys[random() % 4], value, 20.0 * value - 18.0,
                          unsigned(random() % 16), random() % 2 ? "true" : "false",
                          1765724400.0 + double(i) * 0.008 + unit(random) * 0.004, unsigned(random() % 4),
                          session, tags[random() % 6], tags[random() % 6]);
            out.emplace_back(text);
        }
        return out;
    }();
    return messages;
}

void BM_JsonMessage_Quorix_Distinct(benchmark::State& state) {
    const auto& messages = distinctMessages();
    std::vector<std::unique_ptr<MemoryStream>> streams;
    for (const std::string& m : messages)
        streams.push_back(std::make_unique<MemoryStream>(m.data(), int32(m.size())));
    size_t next = 0;
    int64 bytes = 0;
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        MemoryStream& stream = *streams[next];
        stream.seek(0, IStream::kSeekSet);
        CountingHandler handler;
        if (JsonParse(&stream, &handler) != kResultOk)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(handler.count);
        bytes += stream.getSize();
        next = (next + 1) % kDistinctMessages;
    }
    reportAllocations(state, BENCH_COUNT_ALLOCATIONS, before, allocations.load());
    state.SetBytesProcessed(bytes);
}

void BM_JsonMessage_QuorixEvents_Distinct(benchmark::State& state) {
    const auto& messages = distinctMessages();
    std::vector<std::unique_ptr<MemoryStream>> streams;
    for (const std::string& m : messages)
        streams.push_back(std::make_unique<MemoryStream>(m.data(), int32(m.size())));
    size_t next = 0;
    int64 bytes = 0;
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        MemoryStream& stream = *streams[next];
        stream.seek(0, IStream::kSeekSet);
        CountingEvents events;
        if (JsonParseEvents(&stream, &events) != kResultOk)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(events.count);
        bytes += stream.getSize();
        next = (next + 1) % kDistinctMessages;
    }
    reportAllocations(state, BENCH_COUNT_ALLOCATIONS, before, allocations.load());
    state.SetBytesProcessed(bytes);
}

void BM_JsonMessage_RapidJSON_Distinct(benchmark::State& state) {
    const auto& messages = distinctMessages();
    rapidjson::Reader reader;
    size_t next = 0;
    int64 bytes = 0;
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        RapidCounter handler;
        if (!parseRapid(reader, messages[next], handler))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(handler.count);
        bytes += int64(messages[next].size());
        next = (next + 1) % kDistinctMessages;
    }
    reportAllocations(state, BENCH_COUNT_ALLOCATIONS, before, allocations.load());
    state.SetBytesProcessed(bytes);
}

void BM_JsonMessage_Quorix_Repeated(benchmark::State& state) {
    const std::string& text = message();
    measureParse(state, JsonParse, text.data(), text.size(), allocations, BENCH_COUNT_ALLOCATIONS);
}

void BM_JsonMessage_RapidJSON_Repeated(benchmark::State& state) {
    const std::string& text = message();
    rapidjson::Reader reader;
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        RapidCounter handler;
        if (!parseRapid(reader, text, handler))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(handler.count);
    }
    reportAllocations(state, BENCH_COUNT_ALLOCATIONS, before, allocations.load());
    state.SetBytesProcessed(int64(state.iterations()) * int64(text.size()));
}

// ---------------------------------------------------------------------------------------
// Writing: the byte rate of both sides is that of the input document; "output" is each
// side's own output in bytes.

void BM_JsonStringify_Quorix(benchmark::State& state) {
    Document& d = document(int(state.range(0)), true);
    state.SetLabel(kDocuments[state.range(0)]);
    MemoryStream once;
    IJsonHandler* writer = JsonStringify(&once, JsonFlags::kCompact);
    d.recorder->replay(*writer);
    writer->release();
    const auto output = size_t(once.getSize());
    measureWrite(state, JsonStringify, JsonFlags::kCompact, *d.recorder, output + output / 2, d.text.size(),
                 allocations, BENCH_COUNT_ALLOCATIONS);
    state.counters["output"] = double(output);
}

void BM_JsonStringify_RapidJSON(benchmark::State& state) {
    Document& d = document(int(state.range(0)), true);
    state.SetLabel(kDocuments[state.range(0)]);
    rapidjson::StringBuffer buffer;
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        buffer.Clear();
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        replayRapid(d.recorder->events, writer);
        benchmark::DoNotOptimize(buffer.GetSize());
    }
    reportAllocations(state, BENCH_COUNT_ALLOCATIONS, before, allocations.load());
    state.SetBytesProcessed(int64(state.iterations()) * int64(d.text.size()));
    state.counters["output"] = double(buffer.GetSize());
}

}  // namespace

BENCHMARK(BM_JsonParse_Quorix)->DenseRange(0, 2);
BENCHMARK(BM_JsonParseEvents_Quorix)->DenseRange(0, 2);
BENCHMARK(BM_JsonParse_RapidJSON)->DenseRange(0, 2);
#ifdef TESSALY_HAVE_SIMDJSON
BENCHMARK(BM_JsonParse_simdjson)->DenseRange(0, 2);
#endif
BENCHMARK(BM_JsonMessage_Quorix_Distinct);
BENCHMARK(BM_JsonMessage_QuorixEvents_Distinct);
BENCHMARK(BM_JsonMessage_RapidJSON_Distinct);
BENCHMARK(BM_JsonMessage_Quorix_Repeated);
BENCHMARK(BM_JsonMessage_RapidJSON_Repeated);
BENCHMARK(BM_JsonStringify_Quorix)->DenseRange(0, 2);
BENCHMARK(BM_JsonStringify_RapidJSON)->DenseRange(0, 2);
