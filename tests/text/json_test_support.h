// Helpers of the JSON and UBJSON tests: an IJsonHandler that records events as text, a runner
// of reading cases, the output of a writer, and a test stream that counts its writes.
#pragma once

#include "uncounted.h"
#include "test_stream.h"
#include "test_text.h"

#include "quorix/memorystream.h"
#include "quorix/quorixtext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace JsonTest {

using namespace Quorix;
using Test::TestStream;
using Test::toUTF8;

// Shortest text that reads back as the same double ("-0" for negative zero).
inline std::string doubleText(double value) {
    char text[64];
    auto result = std::to_chars(text, text + sizeof(text), value);
    return std::string(text, result.ptr);
}

// i:<integer>, b:<0|1>, f:<double>, s:<text>, null, or ?<type word> for anything else.
inline std::string describe(const Variant& value) {
    switch (value.getKind()) {
        case Variant::kInt:
            return (value.isBoolValue() ? "b:" : "i:") + std::to_string(value.intValue());
        case Variant::kFloat:
            return "f:" + doubleText(value.floatValue());
        case Variant::kString:
            return "s:" + toUTF8(value.stringValue());
        case Variant::kEmpty:
            return "null";
        default:
            return "?" + std::to_string(value.getType());
    }
}

// Records every event as one text: "{name", "}name", "[name", "]name", "name=<value>".
class Recorder : public Quorix::Test::Uncounted<IJsonHandler, true> {
public:
    bool beginObject(const String& name) override { return add("{" + toUTF8(name)); }
    bool endObject(const String& name) override { return add("}" + toUTF8(name)); }
    bool beginArray(const String& name) override { return add("[" + toUTF8(name)); }
    bool endArray(const String& name) override { return add("]" + toUTF8(name)); }
    bool setValue(const char* name, const Variant& value) override {
        return add(std::string(name) + "=" + describe(value));
    }
    bool setValue(const String& name, const Variant& value) override {
        return add(toUTF8(name) + "=" + describe(value));
    }

    // The events joined by single spaces.
    std::string joined() const {
        std::string out;
        for (const auto& e : events) {
            if (!out.empty())
                out += ' ';
            out += e;
        }
        return out;
    }

    std::vector<std::string> events;
    bool answer = true;  // what every operation answers

private:
    bool add(std::string event) {
        events.push_back(std::move(event));
        return answer;
    }
};

inline tresult parseJson(const std::string& text, Recorder& recorder) {
    TestStream stream(text);
    return JsonParse(&stream, &recorder);
}

inline tresult parseUBJson(const std::string& bytes, Recorder& recorder) {
    TestStream stream(bytes);
    return UBJsonParse(&stream, &recorder);
}

using Parse = tresult (*)(IStream* stream, IJsonHandler* handler);

// An input, whether reading it succeeds, and the events it gives.
struct ReadCase {
    std::string input;
    bool ok;
    std::string events;
};

// Reads every input with parse and compares the result and the events.
inline void runReadCases(Parse parse, const std::vector<ReadCase>& cases) {
    for (const auto& c : cases) {
        TestStream stream(c.input);
        Recorder recorder;
        EXPECT_EQ(parse(&stream, &recorder), c.ok ? kResultOk : kResultFailed)
            << "input: " << ::testing::PrintToString(c.input);
        EXPECT_EQ(recorder.joined(), c.events) << "input: " << ::testing::PrintToString(c.input);
    }
}

using Write = IJsonHandler* (*)(IStream* stream, int flags);
using Events = std::function<void(IJsonHandler&)>;

// The output that the events sent by send give, after the writer is released.
inline std::string written(Write make, int flags, const Events& send) {
    TestStream stream;
    IJsonHandler* writer = make(&stream, flags);
    EXPECT_NE(writer, nullptr);
    if (!writer)
        return std::string();
    send(*writer);
    writer->release();
    EXPECT_EQ(stream.getRetainCount(), 1u);
    return stream.content();
}

// The output of one value as the only element of an array, without the array's brackets.
inline std::string writtenElement(Write make, int flags, const Variant& value) {
    std::string out = written(make, flags, [&](IJsonHandler& w) {
        w.beginArray(String());
        w.setValue("", value);
        w.endArray(String());
    });
    return out.size() >= 2 ? out.substr(1, out.size() - 2) : out;
}

// A test stream that counts the writes handed to it.
class CountingStream : public TestStream {
public:
    int32 write(const void* data, int32 size) override {
        ++writes;
        return TestStream::write(data, size);
    }
    int32 writes = 0;
};

// One of the JSON documents of the test data folder; a missing file fails the test.
inline std::string readDataFile(const char* name) {
    const std::string path = std::string(TESSALY_DATA_DIR) + "/json/" + name;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        ADD_FAILURE() << "missing test data file " << path;
        return std::string();
    }
    std::ostringstream out;
    out << file.rdbuf();
    return out.str();
}

inline std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values)
        out += char(uint8(v));
    return out;
}

}  // namespace JsonTest
