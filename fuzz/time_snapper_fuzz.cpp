// The snapper and the ruler's walk with fuzzed times, formats and maps. Bytes 0-1: snap base,
// mode, flags and the ruler's format; bytes 2-9: the time (the bits of a double); 10-17: the
// zoom (the bits of a double); 18: the time's format; then records of 4 bytes, each a tempo
// (quarters from the last change, quarters per minute) or a signature change (bars from the
// last change, numerator, denominator). A snap that answers false leaves the time as it was;
// one that answers true leaves a number; a walk over 2,000 pixels visits its bars left to
// right and ends.
#include "fuzz_support.h"
#include "tessaly/views/timeline/timeline.h"
#include "tessaly/views/timeline/timeruler.h"
#include "tessaly/views/timeline/timesnapper.h"

#include "quorix/music/mediatimecontext.h"

#include <cmath>
#include <cstring>
#include <vector>

using namespace Quorix;
using namespace Tessaly;

namespace {

double doubleAt(const uint8_t* bytes) {
    double value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 19)
        return 0;
    auto context = adopt(new MediaTimeContext);
    {
        std::vector<TempoMap::TempoChange> tempos;
        std::vector<TimeSignatureMap::SignatureChange> signatures;
        double tempoAt = 0;
        double signatureAt = 0;
        for (size_t at = 19; at + 4 <= size && tempos.size() + signatures.size() < 200; at += 4) {
            if (data[at] & 1) {
                tempoAt += data[at + 1];
                tempos.push_back({tempoAt, 60.0 / (double(data[at + 2]) + 1.0)});
            } else {
                signatureAt += double(data[at + 1]) * 4.0;
                signatures.push_back({signatureAt, data[at + 2] % 20, 1 << (data[at + 3] % 7)});
            }
        }
        TempoMap::EditScope edit(context->getTempoMap());
        context->getTempoMap().setTempos(tempos);
        TimeSignatureMap& map = context->getTimeSignatureMap();
        map.beginEdit();
        map.setTimeSignatures(signatures);
        map.endEdit();
    }
    const int32 base = data[0] % 6;
    const int32 mode = (data[0] >> 3) % 5;
    const int32 flags = (data[1] & 1 ? TimeSnapper::kSnapAlways : 0) | (data[1] & 2 ? TimeSnapper::kInvertEnable : 0) |
                        (data[1] & 4 ? TimeSnapper::kGridOnly : 0);
    const TimeFormat rulerFormat = (data[1] >> 3) % 5;
    const double time = doubleAt(data + 2);
    const double zoom = doubleAt(data + 10);
    const TimeFormat timeFormat = data[18] % 5;

    auto timeLine = adopt(new TimeLine(context.get(), 3600.0, 0.01));
    timeLine->setPixelWidth(1000);
    timeLine->setZoom(zoom);
    FUZZ_CHECK(timeLine->getZoom() > 0 && std::isfinite(timeLine->getZoom()), "zoom");
    TimeSnapper snapper;
    snapper.setSnapEnabled(data[1] & 8);
    snapper.setSnapBase(base);
    if (data[1] & 16)
        snapper.setQuantizeGrid(adopt(new QuantizeGrid(data[1] >> 6, 0.25 * ((data[0] >> 6) + 1), 0.f)).get());

    MediaTime t(context.get(), timeFormat, time);
    const bool snapped = snapper.snap(t, timeLine.get(), mode, flags);
    if (!snapped)
        FUZZ_CHECK(t.getTime() == time || (std::isnan(time) && std::isnan(t.getTime())), "false leaves the time");
    else
        FUZZ_CHECK(!std::isnan(t.getTime()), "snapped to a number");
    MediaTime bar(context.get(), timeFormat, time);
    TimeSnapper::snapToBar(bar, mode);

    TimeRuler& ruler = timeLine->getRuler();
    ruler.setFormat(rulerFormat);
    const int32 left = std::isfinite(time) ? timeLine->timeToPixel(MediaTime(context.get(), TimeFormats::kSeconds, time)) : 0;
    if (left > INT32_MAX - 2000)
        return 0;
    if (rulerFormat == TimeFormats::kMusical) {
        int32 last = INT32_MIN;
        int32 count = 0;
        for (RulerBeatWalk walk(ruler, left); walk.pixel < left + 2000; walk.next()) {
            FUZZ_CHECK(walk.pixel >= last, "bars left to right");
            last = walk.pixel;
            FUZZ_CHECK(++count < 100000, "the walk ends");
        }
    } else {
        int32 count = 0;
        ruler.forEachTick(left, left + 2000, [&](int64, int32, bool) { FUZZ_CHECK(++count < 100000, "ticks end"); });
    }
    return 0;
}
