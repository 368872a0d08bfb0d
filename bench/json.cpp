// JsonParse and JsonStringify against RapidJSON's SAX reader and writer on the same documents.
// Parsing: our side reads from a memory stream into a handler that counts the events it gets
// as String names and Variant values; RapidJSON's Reader reads from a string stream into a
// handler that counts its events, with kParseFullPrecisionFlag, since our reader rounds every
// number exactly. The small message (tests/data/json/message.json, about 300 bytes, shaped like
// a protocol message) is parsed over and over on both sides, RapidJSON with one Reader kept
// from parse to parse. Writing: both sides write the events of a document recorded before.
#include "bench_support.h"

#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <memory>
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
    measureParse(state, JsonParse, d.text.data(), d.text.size());
}

void BM_JsonParse_RapidJSON(benchmark::State& state) {
    Document& d = document(int(state.range(0)));
    state.SetLabel(kDocuments[state.range(0)]);
    for (auto _ : state) {
        rapidjson::StringStream stream(d.text.c_str());
        RapidCounter handler;
        rapidjson::Reader reader;
        if (reader.Parse<rapidjson::kParseFullPrecisionFlag>(stream, handler).IsError())
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(handler.count);
    }
    state.SetBytesProcessed(int64(state.iterations()) * int64(d.text.size()));
}

const std::string& message() {
    static const std::string text = readDocument("message.json");
    return text;
}

void BM_JsonMessage_Quorix(benchmark::State& state) {
    const std::string& text = message();
    measureParse(state, JsonParse, text.data(), text.size());
}

void BM_JsonMessage_RapidJSON(benchmark::State& state) {
    const std::string& text = message();
    rapidjson::Reader reader;
    for (auto _ : state) {
        rapidjson::StringStream stream(text.c_str());
        RapidCounter handler;
        if (reader.Parse<rapidjson::kParseFullPrecisionFlag>(stream, handler).IsError())
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(handler.count);
    }
    state.SetBytesProcessed(int64(state.iterations()) * int64(text.size()));
}

void BM_JsonStringify_Quorix(benchmark::State& state) {
    Document& d = document(int(state.range(0)), true);
    state.SetLabel(kDocuments[state.range(0)]);
    measureWrite(state, JsonStringify, JsonFlags::kCompact, *d.recorder, d.text.size() * 8, d.text.size());
}

void BM_JsonStringify_RapidJSON(benchmark::State& state) {
    Document& d = document(int(state.range(0)), true);
    state.SetLabel(kDocuments[state.range(0)]);
    rapidjson::StringBuffer buffer;
    for (auto _ : state) {
        buffer.Clear();
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        replayRapid(d.recorder->events, writer);
        benchmark::DoNotOptimize(buffer.GetSize());
    }
    state.SetBytesProcessed(int64(state.iterations()) * int64(d.text.size()));
}

}  // namespace

BENCHMARK(BM_JsonParse_Quorix)->DenseRange(0, 2);
BENCHMARK(BM_JsonParse_RapidJSON)->DenseRange(0, 2);
BENCHMARK(BM_JsonMessage_Quorix);
BENCHMARK(BM_JsonMessage_RapidJSON);
BENCHMARK(BM_JsonStringify_Quorix)->DenseRange(0, 2);
BENCHMARK(BM_JsonStringify_RapidJSON)->DenseRange(0, 2);
