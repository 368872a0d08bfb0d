// Helpers of the fuzz targets: a failed check that libFuzzer reports as a crash, and a
// recorder of JSON events that compares documents event by event.
#pragma once

#include "test_stream.h"
#include "test_text.h"

#include "quorix/quorixtext.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace Quorix::Fuzz {

using Test::TestStream;
using Test::toUTF8;

// A property that must hold for every input: its failure aborts, so libFuzzer keeps the input.
[[noreturn]] inline void fail(const char* file, int line, const char* condition, const std::string& detail) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n%s\n", file, line, condition, detail.c_str());
    // abort() need not flush open streams, so the report is pushed out before the process ends.
    std::fflush(stderr);
    std::abort();
}

// The do/while makes the check one statement, so it can stand before an else without braces. The
// condition is evaluated exactly once, so calls such as a parse may sit inside it. The detail is
// evaluated only on failure, so a costly text there is free while the check holds.
#define FUZZ_CHECK(condition, detail)                                       \
    do {                                                                    \
        if (!(condition))                                                   \
            ::Quorix::Fuzz::fail(__FILE__, __LINE__, #condition, (detail)); \
    } while (0)

// The units of a String (empty for the empty text).
inline std::u16string unitsOf(const String& s) {
    // The length is passed on, so zero units inside the text are kept. The null test comes first
    // because a std::u16string may not be built from a null pointer.
    return s.text() ? std::u16string(s.text(), size_t(s.length())) : std::u16string();
}

// A printable form of bytes for failure reports.
inline std::string escaped(const std::string& bytes, size_t limit = 400) {
    std::string out;
    // The limit counts input bytes, not printed characters: 400 unprintable bytes give 1600
    // characters.
    for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
        // Where char is signed, a byte such as 0xC3 would widen to a negative number and print as
        // FFFFFFC3, cut off by the small buffer.
        const auto c = uint8(bytes[i]);
        // The backslash is escaped too, as \x5C, so a backslash in the output always starts an
        // escape.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += char(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    if (bytes.size() > limit)
        out += "...";
    return out;
}

// One event of a JSON or UBJSON document as IJsonHandler receives it.
struct JsonEvent {
    // describe() uses these values as indices into its table of brackets, so both must keep the
    // same order.
    enum Kind { kBeginObject, kEndObject, kBeginArray, kEndArray, kValue };
    Kind kind = kValue;
    std::u16string name;
    uint16 type = 0;  // the Variant's type word without its ownership bit
    int64 integer = 0;
    double number = 0.0;
    std::u16string text;

    bool operator==(const JsonEvent& other) const {
        // The whole type word counts, not just its kind: an integer 1 and a 1 flagged kBool are
        // different events.
        if (kind != other.kind || name != other.name || type != other.type)
            return false;
        if (kind != kValue)
            return true;
        switch (type & Variant::kKindMask) {
            case Variant::kInt:
                return integer == other.integer;
            case Variant::kFloat:
                // Comparing the bytes tells -0.0 from 0.0, which == would not. The second test
                // accepts two NaNs whose bits differ.
                return std::memcmp(&number, &other.number, sizeof number) == 0 ||
                       (std::isnan(number) && std::isnan(other.number));
            case Variant::kString:
                return text == other.text;
            // The remaining kinds carry no compared payload, so a leftover number is ignored. An
            // infinity retyped to kEmpty therefore equals a null that was read.
            default:
                return true;
        }
    }
    bool operator!=(const JsonEvent& other) const { return !(*this == other); }

    std::string describe() const {
        static const char* const kinds[] = {"{", "}", "[", "]", ""};
        std::string out = kinds[kind] + escaped(toUTF8(name.c_str(), int32(name.size())));
        if (kind != kValue)
            return out;
        char value[64];
        switch (type & Variant::kKindMask) {
            case Variant::kInt:
                std::snprintf(value, sizeof value, "=%s%lld",
                              (type & Variant::kBool) ? "b:" : "i:", static_cast<long long>(integer));
                return out + value;
            case Variant::kFloat:
                // Seventeen significant digits tell any two different finite doubles apart, so a
                // mismatch in the last bit shows in the report.
                std::snprintf(value, sizeof value, "=f:%.17g", number);
                return out + value;
            case Variant::kString:
                return out + "=s:" + escaped(toUTF8(text.c_str(), int32(text.size())));
            default:
                std::snprintf(value, sizeof value, "=?%u", unsigned(type));
                return out + value;
        }
    }
};

// Keeps every event it receives; replays them on another handler.
class JsonRecorder : public IJsonHandler {
public:
    tresult queryInterface(const UID& iid, void** object) override {
        if (iid == IJsonHandler::iid || iid == IUnknown::iid) {
            *object = static_cast<IJsonHandler*>(this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    // The count is fixed and release() deletes nothing: the recorder belongs to the scope that
    // declares it and must outlive every use through the interface.
    uint32 retain() override { return 1; }
    uint32 release() override { return 1; }

    bool beginObject(const String& name) override { return add(JsonEvent::kBeginObject, unitsOf(name)); }
    bool endObject(const String& name) override { return add(JsonEvent::kEndObject, unitsOf(name)); }
    bool beginArray(const String& name) override { return add(JsonEvent::kBeginArray, unitsOf(name)); }
    bool endArray(const String& name) override { return add(JsonEvent::kEndArray, unitsOf(name)); }
    bool setValue(const char* name, const Variant& value) override {
        return setValue(String::fromUTF8(name), value);
    }
    bool setValue(const String& name, const Variant& value) override {
        // The event is appended first and then filled in place; the reference from back() holds
        // only until the next append.
        add(JsonEvent::kValue, unitsOf(name));
        JsonEvent& e = events.back();
        // Whether a value owns its string says nothing about the document, so that bit must not
        // make two events differ.
        e.type = value.getType() & ~Variant::kShared;
        e.integer = value.intValue();
        e.number = value.floatValue();
        // A null string leaves the text empty and so compares equal to an empty string of the same
        // type.
        if (value.isString() && value.stringValue()) {
            value.stringValue()->retain();
            e.text = unitsOf(String(value.stringValue()));
        }
        return true;
    }

    // The handler's results are ignored, so a refused event does not stop the ones after it.
    void replay(IJsonHandler& handler) const {
        for (const JsonEvent& e : events) {
            const String name = String::fromUnits(e.name.c_str(), int32(e.name.size()));
            switch (e.kind) {
                case JsonEvent::kBeginObject:
                    handler.beginObject(name);
                    break;
                case JsonEvent::kEndObject:
                    handler.endObject(name);
                    break;
                case JsonEvent::kBeginArray:
                    handler.beginArray(name);
                    break;
                case JsonEvent::kEndArray:
                    handler.endArray(name);
                    break;
                case JsonEvent::kValue: {
                    Variant value;
                    switch (e.type & Variant::kKindMask) {
                        case Variant::kInt:
                            value.setInt(e.integer);
                            // Puts back the recorded type word, including flags such as kBool that
                            // the number alone does not carry.
                            value.setType(e.type);
                            break;
                        case Variant::kFloat:
                            value = e.number;
                            break;
                        case Variant::kString: {
                            const String text = String::fromUnits(e.text.c_str(), int32(e.text.size()));
                            value = text;
                            // The local text ends with this block, before setValue() is called
                            // below, so the value needs its own hold on the string.
                            value.share();
                            break;
                        }
                        default:
                            // Any other kind is replayed as a default Variant.
                            break;
                    }
                    handler.setValue(name, value);
                    break;
                }
            }
        }
    }

    // Nothing clears the list, so each document needs a fresh recorder; a second parse would
    // append to the first one's events.
    std::vector<JsonEvent> events;

private:
    bool add(JsonEvent::Kind kind, std::u16string name) {
        JsonEvent e;
        e.kind = kind;
        e.name = std::move(name);
        events.push_back(std::move(e));
        return true;
    }
};

// The bytes that a writer made by createWriter gives for the recorded events, after its release.
inline std::string writeEvents(IJsonHandler* (*createWriter)(IStream*, int), int flags, const JsonRecorder& events) {
    TestStream stream;
    // The flags belong to the chosen writer: JsonFlags for JsonStringify, UBJsonFlags for
    // UBJsonWrite.
    IJsonHandler* writer = createWriter(&stream, flags);
    FUZZ_CHECK(writer != nullptr, "no writer");
    events.replay(*writer);
    // The stream is a local here, so the writer has to let go of it before the function returns.
    writer->release();
    return stream.content();
}

// Fails with both event lists when they differ.
inline void checkSameEvents(const std::vector<JsonEvent>& expected, const std::vector<JsonEvent>& actual,
                            const char* what, const std::string& document) {
    if (expected == actual)
        return;
    std::string detail = std::string(what) + "\ndocument: " + escaped(document) + "\n";
    // Finds the first index where the lists part. With three events expected and two equal ones
    // received, it stops at 2, and the report shows the third event against "<end>".
    size_t i = 0;
    while (i < expected.size() && i < actual.size() && expected[i] == actual[i])
        ++i;
    detail += "first difference at event " + std::to_string(i) + ": expected ";
    detail += i < expected.size() ? expected[i].describe() : std::string("<end>");
    detail += ", got ";
    detail += i < actual.size() ? actual[i].describe() : std::string("<end>");
    // The reported file and line are those of this helper, so the text in "what" is what
    // identifies the failed comparison.
    fail(__FILE__, __LINE__, "same events", detail);
}

}  // namespace Quorix::Fuzz
