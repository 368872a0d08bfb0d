// JsonParse and JsonStringify against RapidJSON's SAX reader and writer on the same documents.
#include "quorix/memorystream.h"
#include "quorix/quorixtext.h"

#include <benchmark/benchmark.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Quorix;

namespace {

std::string readDocument(const char* name) {
    std::ifstream file(std::string(TESSALY_DATA_DIR) + "/json/" + name, std::ios::binary);
    std::ostringstream out;
    out << file.rdbuf();
    return out.str();
}

const char* const kDocuments[] = {"twitter.json", "canada.json", "citm_catalog.json"};

// Counts events and does nothing else.
class CountingHandler : public IJsonHandler {
public:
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

// One recorded event, kept both as the values of the system and as plain text for RapidJSON.
struct Event {
    enum Kind { kBeginObject, kEndObject, kBeginArray, kEndArray, kValue } kind;
    String name;
    std::string utf8Name;
    String text;
    std::string utf8Text;
    Variant value;
};

class EventRecorder : public IJsonHandler {
public:
    tresult queryInterface(const UID&, void** object) override {
        *object = nullptr;
        return kNoInterface;
    }
    uint32 retain() override { return 1; }
    uint32 release() override { return 1; }
    bool beginObject(const String& name) override { return add(Event::kBeginObject, name); }
    bool endObject(const String& name) override { return add(Event::kEndObject, name); }
    bool beginArray(const String& name) override { return add(Event::kBeginArray, name); }
    bool endArray(const String& name) override { return add(Event::kEndArray, name); }
    bool setValue(const char* name, const Variant& value) override {
        return setValue(String::fromUTF8(name), value);
    }
    bool setValue(const String& name, const Variant& value) override {
        add(Event::kValue, name);
        Event& e = *events.back();
        if (value.isString()) {
            value.stringValue()->retain();
            e.text = String(value.stringValue());
            e.utf8Text = utf8(e.text);
            e.value = e.text;
        } else {
            e.value = value;
        }
        return true;
    }
    std::vector<std::unique_ptr<Event>> events;

private:
    static std::string utf8(const String& s) {
        MutableCString text(s, Encoding::kUTF8);
        return text.text();
    }
    bool add(Event::Kind kind, const String& name) {
        auto e = std::make_unique<Event>();
        e->kind = kind;
        e->name = name;
        e->utf8Name = utf8(name);
        events.push_back(std::move(e));
        return true;
    }
};

void replay(const std::vector<std::unique_ptr<Event>>& events, IJsonHandler& handler) {
    for (const auto& e : events) {
        switch (e->kind) {
            case Event::kBeginObject:
                handler.beginObject(e->name);
                break;
            case Event::kEndObject:
                handler.endObject(e->name);
                break;
            case Event::kBeginArray:
                handler.beginArray(e->name);
                break;
            case Event::kEndArray:
                handler.endArray(e->name);
                break;
            case Event::kValue:
                handler.setValue(e->name, e->value);
                break;
        }
    }
}

template <class Writer>
void replayRapid(const std::vector<std::unique_ptr<Event>>& events, Writer& writer) {
    for (const auto& e : events) {
        if (e->kind == Event::kBeginObject || e->kind == Event::kBeginArray || e->kind == Event::kValue) {
            if (!e->utf8Name.empty())
                writer.Key(e->utf8Name.data(), rapidjson::SizeType(e->utf8Name.size()));
        }
        switch (e->kind) {
            case Event::kBeginObject:
                writer.StartObject();
                break;
            case Event::kEndObject:
                writer.EndObject();
                break;
            case Event::kBeginArray:
                writer.StartArray();
                break;
            case Event::kEndArray:
                writer.EndArray();
                break;
            case Event::kValue:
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
    std::unique_ptr<EventRecorder> recorder;  // made only for the writing benchmarks
};

Document& document(int index, bool withEvents = false) {
    static Document documents[3];
    Document& d = documents[index];
    if (d.text.empty())
        d.text = readDocument(kDocuments[index]);
    if (withEvents && !d.recorder) {
        d.recorder = std::make_unique<EventRecorder>();
        MemoryStream stream;
        stream.write(d.text.data(), int32(d.text.size()));
        stream.seek(0, IStream::kSeekSet);
        JsonParse(&stream, d.recorder.get());
    }
    return d;
}

void BM_JsonParse_Quorix(benchmark::State& state) {
    Document& d = document(int(state.range(0)));
    state.SetLabel(kDocuments[state.range(0)]);
    MemoryStream stream;
    stream.write(d.text.data(), int32(d.text.size()));
    for (auto _ : state) {
        stream.seek(0, IStream::kSeekSet);
        CountingHandler handler;
        if (JsonParse(&stream, &handler) != kResultOk)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(handler.count);
    }
    state.SetBytesProcessed(int64(state.iterations()) * int64(d.text.size()));
}

void BM_JsonParse_RapidJSON(benchmark::State& state) {
    Document& d = document(int(state.range(0)));
    state.SetLabel(kDocuments[state.range(0)]);
    for (auto _ : state) {
        rapidjson::StringStream stream(d.text.c_str());
        RapidCounter handler;
        rapidjson::Reader reader;
        if (reader.Parse(stream, handler).IsError())
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(handler.count);
    }
    state.SetBytesProcessed(int64(state.iterations()) * int64(d.text.size()));
}

void BM_JsonStringify_Quorix(benchmark::State& state) {
    Document& d = document(int(state.range(0)), true);
    state.SetLabel(kDocuments[state.range(0)]);
    MemoryStream stream;
    stream.allocate(uint32(d.text.size() * 8));
    for (auto _ : state) {
        stream.seek(0, IStream::kSeekSet);
        stream.setSize(0);
        IJsonHandler* writer = JsonStringify(&stream, JsonFlags::kCompact);
        replay(d.recorder->events, *writer);
        writer->release();
        benchmark::DoNotOptimize(stream.getSize());
    }
    state.SetBytesProcessed(int64(state.iterations()) * int64(d.text.size()));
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
BENCHMARK(BM_JsonStringify_Quorix)->DenseRange(0, 2);
BENCHMARK(BM_JsonStringify_RapidJSON)->DenseRange(0, 2);
