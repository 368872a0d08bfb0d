// UBJsonParse and UBJsonWrite against nlohmann::json's from_ubjson and to_ubjson on the
// benchmark documents, converted to UBJSON with 8-byte doubles.
#include "quorix/memorystream.h"
#include "quorix/quorixtext.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Quorix;

namespace {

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

// Keeps the events of a document to send them again.
class EventRecorder : public IJsonHandler {
public:
    enum Kind { kBeginObject, kEndObject, kBeginArray, kEndArray, kValue };
    struct Event {
        Kind kind;
        String name;
        String text;
        Variant value;
    };

    tresult queryInterface(const UID&, void** object) override {
        *object = nullptr;
        return kNoInterface;
    }
    uint32 retain() override { return 1; }
    uint32 release() override { return 1; }
    bool beginObject(const String& name) override { return add(kBeginObject, name); }
    bool endObject(const String& name) override { return add(kEndObject, name); }
    bool beginArray(const String& name) override { return add(kBeginArray, name); }
    bool endArray(const String& name) override { return add(kEndArray, name); }
    bool setValue(const char* name, const Variant& value) override {
        return setValue(String::fromUTF8(name), value);
    }
    bool setValue(const String& name, const Variant& value) override {
        add(kValue, name);
        Event& e = *events.back();
        if (value.isString()) {
            value.stringValue()->retain();
            e.text = String(value.stringValue());
            e.value = e.text;
        } else {
            e.value = value;
        }
        return true;
    }

    void replay(IJsonHandler& handler) const {
        for (const auto& e : events) {
            switch (e->kind) {
                case kBeginObject:
                    handler.beginObject(e->name);
                    break;
                case kEndObject:
                    handler.endObject(e->name);
                    break;
                case kBeginArray:
                    handler.beginArray(e->name);
                    break;
                case kEndArray:
                    handler.endArray(e->name);
                    break;
                case kValue:
                    handler.setValue(e->name, e->value);
                    break;
            }
        }
    }

    std::vector<std::unique_ptr<Event>> events;

private:
    bool add(Kind kind, const String& name) {
        events.push_back(std::make_unique<Event>(Event{kind, name, String(), Variant()}));
        return true;
    }
};

struct Document {
    std::vector<uint8_t> ubjson;  // written by UBJsonWrite with 8-byte doubles
    EventRecorder recorder;
    nlohmann::json tree;
};

Document& document(int index) {
    static Document documents[3];
    Document& d = documents[index];
    if (d.ubjson.empty()) {
        std::ifstream file(std::string(TESSALY_DATA_DIR) + "/json/" + kDocuments[index], std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        std::string json = text.str();
        MemoryStream in;
        in.write(json.data(), int32(json.size()));
        in.seek(0, IStream::kSeekSet);
        JsonParse(&in, &d.recorder);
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
    MemoryStream stream;
    stream.write(d.ubjson.data(), int32(d.ubjson.size()));
    for (auto _ : state) {
        stream.seek(0, IStream::kSeekSet);
        CountingHandler handler;
        if (UBJsonParse(&stream, &handler) != kResultOk)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(handler.count);
    }
    state.SetBytesProcessed(int64(state.iterations()) * int64(d.ubjson.size()));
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
    MemoryStream stream;
    stream.allocate(uint32(d.ubjson.size() * 2));
    for (auto _ : state) {
        stream.seek(0, IStream::kSeekSet);
        stream.setSize(0);
        IJsonHandler* writer = UBJsonWrite(&stream, UBJsonFlags::kDoublePrecision);
        d.recorder.replay(*writer);
        writer->release();
        benchmark::DoNotOptimize(stream.getSize());
    }
    state.SetBytesProcessed(int64(state.iterations()) * int64(d.ubjson.size()));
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
