// JSON reader: any bytes are read without harm; a document that reads is written again, in
// the indented and in the compact layout, and reads back to the same events. The same events
// also survive UBJSON with full-precision doubles.
#include "fuzz_support.h"

using namespace Quorix;
using namespace Quorix::Fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string document(reinterpret_cast<const char*>(data), size);
    JsonRecorder first;
    {
        TestStream stream(document);
        if (JsonParse(&stream, &first) != kResultOk)
            return 0;
    }

    // Infinities (from numbers beyond the range of a double) have no JSON text: null.
    std::vector<JsonEvent> expected = first.events;
    for (JsonEvent& e : expected)
        if (e.kind == JsonEvent::kValue && e.type == Variant::kFloat && !std::isfinite(e.number))
            e.type = Variant::kEmpty;

    for (int flags : {0, JsonFlags::kCompact}) {
        const std::string text = writeEvents(JsonStringify, flags, first);
        JsonRecorder second;
        TestStream stream(text);
        FUZZ_CHECK(JsonParse(&stream, &second) == kResultOk, "written text: " + escaped(text));
        checkSameEvents(expected, second.events, flags ? "compact JSON" : "indented JSON", document);
    }

    const std::string binary = writeEvents(UBJsonWrite, UBJsonFlags::kDoublePrecision, first);
    JsonRecorder third;
    TestStream stream(binary);
    FUZZ_CHECK(UBJsonParse(&stream, &third) == kResultOk, "written UBJSON: " + escaped(binary));
    checkSameEvents(first.events, third.events, "UBJSON", document);
    return 0;
}
