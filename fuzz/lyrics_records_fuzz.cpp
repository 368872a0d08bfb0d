// The host's lyrics records from arbitrary bytes: the payload of a data packet, read as the DAW
// client reads it, applied to an arrangement's data model as lyrics ('Lyrc', whatever kind the
// payload names), whole and then appended again. Every update gives a source of one region whose
// lyrics are ordered by start with finite starts, at most kMaxLyricsEvents events,
// kMaxLyricsLines lines, kMaxLyricBytes bytes a lyric and kMaxLyricsTextBytes in all; the walk
// over the source returns every event in order, also after the source was replaced.
#include "fuzz_support.h"

#include <cmath>

#include "quorix/system/system.h"
#include "tessaly/show/arrangementcomponent.h"
#include "tessaly/show/lyricsregionlist.h"

using namespace Tessaly;
using namespace Quorix::Fuzz;

namespace {

void checkSource(DAWLyricsregionList* source) {
    FUZZ_CHECK(source && source->hasRegions(), "every update gives a source with its region");
    const LyricsEventList& lyrics = source->getLyrics();
    FUZZ_CHECK(lyrics.count() <= kMaxLyricsEvents, "no more lyrics than a list may hold");
    FUZZ_CHECK(makeLyricsLines(lyrics).size() <= std::size_t(kMaxLyricsLines), "no more lines than lyrics may hold");
    double previous = -INFINITY;
    std::size_t bytes = 0;
    for (auto* event = lyrics.getFirstEvent(); event; event = TimeEventList::nextEvent(event)) {
        FUZZ_CHECK(std::isfinite(event->getStartTime()) && !(event->getStartTime() < previous),
                   "finite starts in order");
        previous = event->getStartTime();
        const String& text = static_cast<LyricsEvent*>(event)->getText();
        FUZZ_CHECK(std::size_t(text.length()) <= kMaxLyricBytes, "a lyric holds no more than its bytes");
        bytes += std::size_t(text.length());
    }
    FUZZ_CHECK(bytes <= kMaxLyricsTextBytes, "the lyrics hold no more text than they may");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DAWDataList list;
    if (!readDAWDataList(list, data, size))
        return 0;
    list.kind = DAWDataKind::kLyrics;
    auto arrangement = adopt(new ArrangementComponent(nullptr));
    ArrangementTransport& adapter = arrangement->getTransportAdapter();
    arrangement->getDataModel().updateList(list, false);
    auto first = share(adapter.getLyricsSource());
    checkSource(first.get());
    const MediaTimeRange range{MediaTime(nullptr, TimeFormats::kSeconds, -INFINITY),
                               MediaTime(nullptr, TimeFormats::kSeconds, INFINITY)};
    RegionEventIterator walk(first.get(), range);
    arrangement->getDataModel().updateList(list, true);
    checkSource(adapter.getLyricsSource());
    FUZZ_CHECK(adapter.getLines().size() <= std::size_t(adapter.getLyricsSource()->getLyrics().count()),
               "no more lines than lyrics");
    const int32 count = first->getLyrics().count();
    first = nullptr;  // the walk holds what it walks
    int32 walked = 0;
    bool newRegion = false;
    while (walk.nextEvent(newRegion))
        walked++;
    FUZZ_CHECK(walked == count, "the walk returns every event of its source");
    GetSignalHandler()->flush();
    return 0;
}
