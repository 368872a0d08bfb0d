// Helpers of the JSON and UBJSON benchmarks: the documents, a handler that only counts events,
// a recorder that keeps the events of a document to send them again, and the measured loops
// of the system's readers and writers.
#pragma once

#include "quorix/memorystream.h"
#include "quorix/quorixtext.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Bench {

using namespace Quorix;

inline const char* const kDocuments[] = {"twitter.json", "canada.json", "citm_catalog.json"};

// One of the benchmark documents in the data folder.
// A missing file stops the benchmark program.
inline std::string readDocument(const char* name) {
    const std::string path = std::string(TESSALY_DATA_DIR) + "/json/" + name;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "missing benchmark data file %s\n", path.c_str());
        std::exit(1);
    }
    std::ostringstream out;
    out << file.rdbuf();
    return out.str();
}

// A handler on the stack: answers no interface and counts no references.
class StackJsonHandler : public IJsonHandler {
public:
    tresult queryInterface(const UID&, void** object) override {
        *object = nullptr;
        return kNoInterface;
    }
    uint32 retain() override { return 1; }
    uint32 release() override { return 1; }
};

// Counts events and does nothing else.
class CountingHandler : public StackJsonHandler {
public:
    bool beginObject(const String&) override { return ++count, true; }
    bool endObject(const String&) override { return ++count, true; }
    bool beginArray(const String&) override { return ++count, true; }
    bool endArray(const String&) override { return ++count, true; }
    bool setValue(const char*, const Variant&) override { return ++count, true; }
    bool setValue(const String&, const Variant&) override { return ++count, true; }
    int64 count = 0;
};

// The kinds of recorded events.
struct EventKinds {
    enum Kind { kBeginObject, kEndObject, kBeginArray, kEndArray, kValue };
};

// One recorded event as the values of the system.
struct Event : EventKinds {
    Kind kind;
    String name;
    String text;
    Variant value;
};

// One recorded event, kept both as the values of the system and as UTF-8 text for the
// libraries compared with.
struct UTF8Event : EventKinds {
    Kind kind;
    String name;
    std::string utf8Name;
    String text;
    std::string utf8Text;
    Variant value;
};

inline std::string utf8Of(const String& s) {
    MutableCString text(s, Encoding::kUTF8);
    return text.text();
}
inline void keepUTF8Name(Event&) {}
inline void keepUTF8Name(UTF8Event& e) {
    e.utf8Name = utf8Of(e.name);
}
inline void keepUTF8Text(Event&) {}
inline void keepUTF8Text(UTF8Event& e) {
    e.utf8Text = utf8Of(e.text);
}

// Keeps the events of a document, as Event or UTF8Event, to send them again.
template <class Kept>
class EventRecorder final : public StackJsonHandler {
public:
    bool beginObject(const String& name) override { return add(Kept::kBeginObject, name); }
    bool endObject(const String& name) override { return add(Kept::kEndObject, name); }
    bool beginArray(const String& name) override { return add(Kept::kBeginArray, name); }
    bool endArray(const String& name) override { return add(Kept::kEndArray, name); }
    bool setValue(const char* name, const Variant& value) override {
        return setValue(String::fromUTF8(name), value);
    }
    bool setValue(const String& name, const Variant& value) override {
        add(Kept::kValue, name);
        Kept& e = *events.back();
        if (value.isString()) {
            value.stringValue()->retain();
            e.text = String(value.stringValue());
            keepUTF8Text(e);
            e.value = e.text;
        } else {
            e.value = value;
        }
        return true;
    }

    void replay(IJsonHandler& handler) const {
        for (const auto& e : events) {
            switch (e->kind) {
                case Kept::kBeginObject:
                    handler.beginObject(e->name);
                    break;
                case Kept::kEndObject:
                    handler.endObject(e->name);
                    break;
                case Kept::kBeginArray:
                    handler.beginArray(e->name);
                    break;
                case Kept::kEndArray:
                    handler.endArray(e->name);
                    break;
                case Kept::kValue:
                    handler.setValue(e->name, e->value);
                    break;
            }
        }
    }

    std::vector<std::unique_ptr<Kept>> events;

private:
    bool add(typename Kept::Kind kind, const String& name) {
        auto e = std::make_unique<Kept>();
        e->kind = kind;
        e->name = name;
        keepUTF8Name(*e);
        events.push_back(std::move(e));
        return true;
    }
};

// Sends the events of the JSON text to handler.
inline tresult parseJsonText(const std::string& text, IJsonHandler& handler) {
    MemoryStream stream;
    stream.write(text.data(), int32(text.size()));
    stream.seek(0, IStream::kSeekSet);
    return JsonParse(&stream, &handler);
}

using Parse = tresult (*)(IStream* stream, IJsonHandler* handler);
using Write = IJsonHandler* (*)(IStream* stream, int flags);

// Sets "allocs", the heap allocations of one round, from a count of the calling thread's
// allocations taken before and after the rounds (allocation_count.h); not when counting is off.
inline void reportAllocations(benchmark::State& state, bool counting, uint64_t before, uint64_t after) {
    if (counting && state.iterations() > 0)
        state.counters["allocs"] = double(after - before) / double(state.iterations());
}

// Reads the size bytes at data with parse, over and over, into a handler that counts. Counter
// answers load() with the allocations of the calling thread so far.
template <class Counter>
void measureParse(benchmark::State& state, Parse parse, const void* data, size_t size,
                  const Counter& allocations, bool counting) {
    MemoryStream stream;
    stream.write(data, int32(size));
    uint64_t before = allocations.load();
    for (auto _ : state) {
        stream.seek(0, IStream::kSeekSet);
        CountingHandler handler;
        if (parse(&stream, &handler) != kResultOk)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(handler.count);
    }
    reportAllocations(state, counting, before, allocations.load());
    state.SetBytesProcessed(int64(state.iterations()) * int64(size));
}

// Writes the events of recorder with a writer made by make, over and over, into a stream with
// room for capacity bytes; counts size bytes a round (the same for every side of a comparison).
template <class Recorder, class Counter>
void measureWrite(benchmark::State& state, Write make, int flags, const Recorder& recorder, size_t capacity,
                  size_t size, const Counter& allocations, bool counting) {
    MemoryStream stream;
    stream.allocate(uint32(capacity));
    uint64_t before = allocations.load();
    for (auto _ : state) {
        stream.seek(0, IStream::kSeekSet);
        stream.setSize(0);
        IJsonHandler* writer = make(&stream, flags);
        recorder.replay(*writer);
        writer->release();
        benchmark::DoNotOptimize(stream.getSize());
    }
    reportAllocations(state, counting, before, allocations.load());
    state.SetBytesProcessed(int64(state.iterations()) * int64(size));
}

}  // namespace Bench
