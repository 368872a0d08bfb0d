// Stored event lists from arbitrary bytes: byte 0 chooses the archive (XML, binary, JSON with
// type ids, JSON and UBJSON as attribute sets); the rest is read as a document holding a lyrics
// list, with the classes an event list may create. Whatever the document holds, the list is
// ordered by start, every start is a finite number, every melisma count is bounded, the count
// of ids covers every id loaded, a region over the list walks its events in order, and the list
// saves and loads again to the same events. The same document read as an envelope holds points
// only, in start order, and saves and loads again to the same points.
#include "fuzz_support.h"
#include "test_stream.h"

#include <cmath>
#include <memory>
#include <string>

#include "quorix/music/envelope.h"
#include "quorix/music/eventregion.h"
#include "quorix/music/lyrics.h"
#include "quorix/storage/binaryarchive.h"
#include "quorix/storage/jsonarchive.h"
#include "quorix/storage/xmlarchive.h"

using namespace Quorix;
using namespace Quorix::Fuzz;
using namespace Quorix::Test;

namespace {

std::unique_ptr<Archive> makeEventArchive(uint8 choice, IStream* stream) {
    std::unique_ptr<Archive> archive;
    switch (choice % 5) {
        case 0: archive = std::make_unique<XmlArchive>(stream); break;
        case 1: archive = std::make_unique<BinaryArchive>(stream); break;
        case 2:
            archive = std::make_unique<JsonArchive>(stream);
            archive->flags = Archive::kTypeIds;
            break;
        case 3: archive = std::make_unique<JsonArchive>(stream); break;
        default:
            archive = std::make_unique<UBJsonArchive>(stream);
            archive->flags = Archive::kDoublePrecision;
            break;
    }
    return archive;
}

// "start id text flags melismas verse" of every event, to compare two lists.
std::string describeEvents(const TimeEventList& list) {
    std::string out;
    for (auto* event = list.getFirstEvent(); event; event = TimeEventList::nextEvent(event)) {
        char numbers[96];
        std::snprintf(numbers, sizeof numbers, "%.17g %d %u ", event->getStartTime(), event->getID(), event->getFlags());
        out += numbers;
        if (auto* lyric = dynamic_cast<LyricsEvent*>(event))
            out += std::string(MutableCString(lyric->getText(), Encoding::kUTF8).text()) + " " +
                   std::to_string(lyric->getMelismaCount()) + " " + std::to_string(lyric->getVerse());
        out += "\n";
    }
    return out;
}

void checkEvents(const LyricsEventList& list) {
    double previous = -INFINITY;
    int32 highest = -1;
    for (auto* event = list.getFirstEvent(); event; event = TimeEventList::nextEvent(event)) {
        FUZZ_CHECK(std::isfinite(event->getStartTime()), "every start is a finite number");
        FUZZ_CHECK(!(event->getStartTime() < previous), "the events are ordered by start");
        auto* lyric = dynamic_cast<LyricsEvent*>(event);
        FUZZ_CHECK(lyric, "a lyrics list holds lyrics only");
        FUZZ_CHECK(lyric->getMelismaCount() >= 0 && lyric->getMelismaCount() <= LyricsEvent::kMaxMelismaCount,
                   "a loaded melisma count lies within its bound");
        previous = event->getStartTime();
        highest = std::max(highest, event->getID());
        FUZZ_CHECK(list.findPreviousBefore(event->getStartTime()) == nullptr ||
                       list.findPreviousBefore(event->getStartTime())->getStartTime() < event->getStartTime(),
                   "the event before a start starts before it");
    }
    FUZZ_CHECK(list.getLastID() == highest, "the count of ids is the highest id loaded");
}

// "start value" of every point, or a mark where an event is no point.
std::string describePoints(const Envelope& envelope) {
    std::string out;
    double previous = -INFINITY;
    for (auto* event = envelope.getFirstEvent(); event; event = TimeEventList::nextEvent(event)) {
        auto* point = dynamic_cast<EnvelopePoint*>(event);
        FUZZ_CHECK(point, "an envelope holds points only");
        FUZZ_CHECK(!(event->getStartTime() < previous), "the points are ordered by start");
        previous = event->getStartTime();
        char numbers[64];
        std::snprintf(numbers, sizeof numbers, "%.17g %.17g\n", event->getStartTime(), point->value);
        out += numbers;
    }
    return out;
}

void checkEnvelope(uint8 choice, const std::string& document) {
    TestStream stream(document);
    auto envelope = adopt(new Envelope);
    makeEventArchive(choice, &stream)->loadObject("Lyrics", *envelope, AllowedClasses(&EnvelopePoint::metaClass));
    const std::string points = describePoints(*envelope);
    MemoryStream saved;
    FUZZ_CHECK(makeEventArchive(choice, &saved)->saveObject("Lyrics", *envelope), "a loaded envelope saves");
    saved.seek(0, IStream::kSeekSet);
    auto again = adopt(new Envelope);
    FUZZ_CHECK(makeEventArchive(choice, &saved)->loadObject("Lyrics", *again, AllowedClasses(&EnvelopePoint::metaClass)),
               "a saved envelope loads");
    FUZZ_CHECK(describePoints(*again) == points && again->stepCount == envelope->stepCount &&
                   again->envelopeFlags == envelope->envelopeFlags,
               "a saved envelope loads to the same points and header");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    TestStream stream(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    auto list = adopt(new LyricsEventList);
    auto reader = makeEventArchive(data[0], &stream);
    reader->loadObject("Lyrics", *list, AllowedClasses(TimeEventList::getStoredEventClass()));
    checkEvents(*list);

    // A region over the list walks its events in order.
    TimeEventRegion region(nullptr, list.get());
    int32 walked = 0;
    for (auto* event = EventRegion::getTimeEventList(region)->getFirstEvent(); event; event = TimeEventList::nextEvent(event))
        walked++;
    FUZZ_CHECK(walked == list->count(), "the region holds the list");

    MemoryStream saved;
    auto writer = makeEventArchive(data[0], &saved);
    FUZZ_CHECK(writer->saveObject("Lyrics", *list), "a loaded list saves");
    saved.seek(0, IStream::kSeekSet);
    auto again = adopt(new LyricsEventList);
    auto rereader = makeEventArchive(data[0], &saved);
    FUZZ_CHECK(rereader->loadObject("Lyrics", *again, AllowedClasses(TimeEventList::getStoredEventClass())),
               "a saved list loads");
    checkEvents(*again);
    FUZZ_CHECK(describeEvents(*again) == describeEvents(*list), "a saved list loads to the same events");

    checkEnvelope(data[0], std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    return 0;
}
