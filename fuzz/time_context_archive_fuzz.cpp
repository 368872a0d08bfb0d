// Stored time contexts from arbitrary bytes: byte 0 chooses the archive (XML, JSON or UBJSON
// with type ids); the rest is read as a document holding a MediaTimeContext with its maps,
// with the classes a time context may create. Whatever the document holds, the loaded context
// is sound (see time_fuzz.h), and it saves and loads again to the same times, signatures and
// bars.
#include "time_fuzz.h"

#include "quorix/storage/jsonarchive.h"
#include "quorix/storage/xmlarchive.h"

#include <memory>
#include <vector>

using namespace Quorix;
using namespace Quorix::Fuzz;

namespace {

std::unique_ptr<Archive> makeArchive(uint8 choice, IStream* stream) {
    std::unique_ptr<Archive> archive;
    switch (choice % 3) {
        case 0:
            archive = std::make_unique<XmlArchive>(stream);
            break;
        case 1:
            archive = std::make_unique<JsonArchive>(stream);
            archive->flags = Archive::kTypeIds;
            break;
        default:
            archive = std::make_unique<UBJsonArchive>(stream);
            archive->flags = Archive::kTypeIds | Archive::kDoublePrecision;
            break;
    }
    return archive;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    TestStream stream(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    auto context = adopt(new MediaTimeContext);
    auto reader = makeArchive(data[0], &stream);
    reader->loadObject("TimeContext", *context, MediaTimeContext::getAllowedClasses());
    checkTimeContext(*context);

    MemoryStream saved;
    auto writer = makeArchive(data[0], &saved);
    FUZZ_CHECK(writer->saveObject("TimeContext", *context), "a loaded context saves");
    saved.seek(0, IStream::kSeekSet);
    auto again = adopt(new MediaTimeContext);
    auto rereader = makeArchive(data[0], &saved);
    FUZZ_CHECK(rereader->loadObject("TimeContext", *again, MediaTimeContext::getAllowedClasses()),
               "a saved context loads");
    checkTimeContext(*again);
    // The same times, signatures and bars at every node and segment start (a segment that a
    // stored position leaves without length merges into the next one when read again).
    std::vector<double> starts;
    for (int32 i = 0; i < context->getTempoMap().countNodes(); i++)
        starts.push_back(context->getTempoMap().getNode(i).start);
    for (int32 i = 0; i < context->getTimeSignatureMap().countSegments(); i++)
        starts.push_back(context->getTimeSignatureMap().getSegment(i).start);
    for (double start : starts)
        for (double at : {start, start + 0.5}) {
            FUZZ_CHECK(again->quartersToSeconds(at) == context->quartersToSeconds(at),
                       "seconds at " + std::to_string(at) + " again");
            const TimeSignature expected = context->getTimeSignature(at);
            const TimeSignature read = again->getTimeSignature(at);
            FUZZ_CHECK(read.numerator == expected.numerator && read.denominator == expected.denominator,
                       "signature at " + std::to_string(at) + " again");
            FUZZ_CHECK(again->getBarStart(at) == context->getBarStart(at), "bar start again");
        }
    FUZZ_CHECK(again->getTimeZoneMap().countZones() == context->getTimeZoneMap().countZones(), "zones again");
    return 0;
}
