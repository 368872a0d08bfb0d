// The readers' events as 8-bit text (JsonParseEvents, UBJsonParseEvents): names and texts with
// their lengths (an escaped NUL ends them), booleans as integers, and the first fault reported.
#include "quorix/json.h"
#include "quorix/memorystream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quorix;

namespace {

// Every event as one text: "{name", "}", "[name", "]", "name=s:<text>", "name=i:<n>",
// "name=f:<n>", "name=null", "error".
class EventLog final : public IJsonEvents {
public:
    // Kept in the order of the calls, so one vector comparison checks order, names and values
    // together.
    std::vector<std::string> events;

    // The text is built from pointer and length, so a wrong length from the reader shows up in the
    // event. The root and array elements have an empty name, which leaves a bare "{" here or
    // "=i:1" for a value.
    void beginObject(const char* name, size_t length) override { events.push_back("{" + std::string(name, length)); }
    void endObject() override { events.push_back("}"); }
    void beginArray(const char* name, size_t length) override { events.push_back("[" + std::string(name, length)); }
    void endArray() override { events.push_back("]"); }
    void stringValue(const char* name, size_t nameLength, const char* text, size_t length) override {
        events.push_back(std::string(name, nameLength) + "=s:" + std::string(text, length));
    }
    // Booleans arrive here too: true under "d" is logged as "d=i:1".
    void intValue(const char* name, size_t nameLength, int64 value) override {
        events.push_back(std::string(name, nameLength) + "=i:" + std::to_string(value));
    }
    // std::to_string prints six decimals, so 2.5 is logged as "2.500000".
    void floatValue(const char* name, size_t nameLength, double value) override {
        events.push_back(std::string(name, nameLength) + "=f:" + std::to_string(value));
    }
    void nullValue(const char* name, size_t nameLength) override {
        events.push_back(std::string(name, nameLength) + "=null");
    }
    // Position and message are dropped, so the expected events don't depend on their wording.
    void reportError(int64, const char*) override { events.push_back("error"); }
};

TEST(JsonEvents, EventsCarryNamesAndTextsWithTheirLengths) {
    const struct {
        const char* name;
        bool binary;
        std::string text;
        bool ok;
        std::vector<std::string> events;
    } cases[] = {
        {"members of every kind", false, R"({"a":1,"b":2.5,"c":"x\u00e9","d":true,"e":null,"f":[1,{}]})", true,
         {"{", "a=i:1", "b=f:2.500000", "c=s:x\xC3\xA9", "d=i:1", "e=null", "[f", "=i:1", "{", "}", "]", "}"}},
        {"an escaped NUL ends a name and a text", false, R"({"a\u0000b":"x\u0000y"})", true, {"{", "a=s:x", "}"}},
        {"a root array", false, R"([false,"t"])", true, {"[", "=i:0", "=s:t", "]"}},
        {"a fault", false, R"({"a":1,})", false, {"{", "a=i:1", "error"}},
        {"UBJSON", true, std::string("{i\x01" "aTi\x01" "bSi\x02" "hi}", 15), true, {"{", "a=i:1", "b=s:hi", "}"}},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, as the loop goes on after a failed EXPECT.
        SCOPED_TRACE(c.name);
        MemoryStream stream(c.text.data(), int32(c.text.size()));
        EventLog log;
        const tresult result = c.binary ? UBJsonParseEvents(&stream, &log) : JsonParseEvents(&stream, &log);
        EXPECT_EQ(result == kResultOk, c.ok);
        std::vector<std::string> events = log.events;
        // Only the run of errors at the end shrinks to one: "{", "a=i:1", "error", "error" loses
        // its last entry. An error followed by another event stays and fails the comparison, as
        // does any error in a row expected to succeed.
        if (!c.ok && !events.empty() && events.back() == "error")  // a reader may report more than once
            while (events.size() > 1 && events[events.size() - 2] == "error")
                events.pop_back();
        EXPECT_EQ(events, c.events);
    }
}

}  // namespace
