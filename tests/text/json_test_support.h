// Helpers of the JSON and UBJSON tests: an IJsonHandler that records events as text, and a
// test stream that counts its writes.
#pragma once

#include "test_stream.h"

#include "quorix/memorystream.h"
#include "quorix/quorixtext.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace JsonTest {

using namespace Quorix;
using Test::TestStream;

inline std::string toUTF8(const uchar* units, int32 length) {
    std::string out;
    for (int32 i = 0; i < length; ++i) {
        uint32 c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

inline std::string toUTF8(const String& s) {
    return s.text() ? toUTF8(s.text(), s.length()) : std::string();
}

inline std::string toUTF8(IString* s) {
    if (!s)
        return std::string();
    String held(s);
    s->retain();
    return toUTF8(held);
}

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
class Recorder : public IJsonHandler {
public:
    tresult queryInterface(const UID& iid, void** object) override {
        if (iid == IJsonHandler::iid || iid == IUnknown::iid) {
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32 retain() override { return 1; }
    uint32 release() override { return 1; }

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

// A test stream that counts the writes handed to it.
class CountingStream : public TestStream {
public:
    int32 write(const void* data, int32 size) override {
        ++writes;
        return TestStream::write(data, size);
    }
    int32 writes = 0;
};

// One of the benchmark documents, or an empty text when the data folder is missing.
inline std::string readDataFile(const char* name) {
#ifdef TESSALY_DATA_DIR
    std::ifstream file(std::string(TESSALY_DATA_DIR) + "/json/" + name, std::ios::binary);
    if (!file)
        return std::string();
    std::ostringstream out;
    out << file.rdbuf();
    return out.str();
#else
    (void)name;
    return std::string();
#endif
}

inline std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values)
        out += char(uint8(v));
    return out;
}

}  // namespace JsonTest
