// UBJSON reader: any bytes are read without harm; a document that reads is written again
// with full-precision doubles and reads back to the same events. Without that flag every
// double comes back as the nearest single.
#include "fuzz_support.h"

using namespace Quorix;
using namespace Quorix::Fuzz;

namespace {

std::vector<JsonEvent> readBack(const std::string& bytes, const std::string& document) {
    JsonRecorder recorder;
    TestStream stream(bytes);
    FUZZ_CHECK(UBJsonParse(&stream, &recorder) == kResultOk,
               "written UBJSON: " + escaped(bytes) + "\ndocument: " + escaped(document));
    return recorder.events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string document(reinterpret_cast<const char*>(data), size);
    JsonRecorder first;
    {
        TestStream stream(document);
        if (UBJsonParse(&stream, &first) != kResultOk)
            return 0;
    }

    checkSameEvents(first.events,
                    readBack(writeEvents(UBJsonWrite, UBJsonFlags::kDoublePrecision, first), document),
                    "UBJSON with doubles", document);

    std::vector<JsonEvent> singles = first.events;
    for (JsonEvent& e : singles)
        if (e.kind == JsonEvent::kValue && e.type == Variant::kFloat)
            e.number = double(float(e.number));
    checkSameEvents(singles, readBack(writeEvents(UBJsonWrite, 0, first), document), "UBJSON with singles",
                    document);
    return 0;
}
