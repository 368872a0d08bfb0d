// Checks shared by the fuzz targets of the time context: what every context that took outside
// numbers must still be.
#pragma once

#include "fuzz_support.h"

#include "quorix/music/mediatimecontext.h"
#include "quorix/music/timefields.h"

#include <cmath>
#include <string>

namespace Quorix::Fuzz {

// Sample rate, frame type, the tempo and signature maps in their limits, lookups that end and
// conversions, positions and texts of ordinary times that are numbers.
inline void checkTimeContext(MediaTimeContext& context) {
    // The comparison with 0 also fails for NaN, so only an infinite rate is left for isfinite to
    // catch.
    FUZZ_CHECK(context.getSampleRate() > 0.0 && std::isfinite(context.getSampleRate()), "sample rate");
    FUZZ_CHECK(context.getNominalSampleRate() > 0.0 && std::isfinite(context.getNominalSampleRate()),
               "nominal sample rate");
    FUZZ_CHECK(context.getFrameType() >= 0 && context.getFrameType() < kFrameTypeCount, "frame type");
    FUZZ_CHECK(std::isfinite(context.getTimeOffset()) && std::isfinite(context.getFrameOffset()), "offsets");

    const TempoMap& tempo = context.getTempoMap();
    // At least one node must exist, since a tempo lookup needs one to start from; the upper bound
    // keeps outside input from growing the map without end.
    FUZZ_CHECK(tempo.countNodes() >= 1 && tempo.countNodes() <= MediaTimeContext::kMaxMapEntries, "tempo node count");
    for (int32 i = 0; i < tempo.countNodes(); i++) {
        const TempoNode& node = tempo.getNode(i);
        // startTempo is in seconds per quarter note, so the fastest tempo is the smallest number:
        // 400 per minute is 0.15, 10 per minute is 6.
        FUZZ_CHECK(node.startTempo >= TempoMap::kFastestTempo && node.startTempo <= TempoMap::kSlowestTempo,
                   "tempo " + std::to_string(node.startTempo));
        FUZZ_CHECK(node.start >= 0.0 && node.start < kMediaTimeEnd, "tempo node start");
        // Nodes may share a start, but none may lie before its predecessor. The test of i comes
        // first so that node -1 is not asked for.
        FUZZ_CHECK(i == 0 || tempo.getNode(i - 1).start <= node.start, "tempo nodes in order");
    }
    const TimeSignatureMap& signatures = context.getTimeSignatureMap();
    FUZZ_CHECK(signatures.countSegments() >= 1, "signature segments");
    for (int32 i = 0; i < signatures.countSegments(); i++) {
        const TimeSignatureMapSegment& segment = signatures.getSegment(i);
        FUZZ_CHECK(TimeSignatureMap::isValidSignature(segment.numerator, segment.denominator),
                   std::to_string(segment.numerator) + "/" + std::to_string(segment.denominator));
        FUZZ_CHECK(segment.barLength > 0.0 && std::isfinite(segment.barLength), "bar length");
        // Only NaN is refused here: an infinite end passes, unlike an infinite bar length.
        FUZZ_CHECK(!std::isnan(segment.end), "segment end");
    }

    // The times include one before zero and one of about 116 days, to reach both outer sides of
    // the maps.
    for (double seconds : {-1.0, 0.0, 0.5, 90.0, 3600.0, 1e7}) {
        const double quarters = context.convert(seconds, TimeFormats::kSeconds, TimeFormats::kMusical);
        FUZZ_CHECK(std::isfinite(quarters), "quarters of " + std::to_string(seconds) + " s");
        FUZZ_CHECK(std::isfinite(context.convert(quarters, TimeFormats::kMusical, TimeFormats::kSeconds)),
                   "seconds of " + std::to_string(quarters) + " quarters");
        // Each format gets the same moment, converted from seconds anew, so an error in one format
        // does not carry into the next.
        for (TimeFormat format = 0; format < 4; format++) {
            const MediaTime time(&context, format, context.convert(seconds, TimeFormats::kSeconds, format));
            MusicalPosition position;
            context.getMusicalPosition(position, time);
            // Beats and sixteenths count from 1, the remainder from 0 to 99; the bar number is not
            // checked.
            FUZZ_CHECK(position.beat >= 1 && position.sixteenth >= 1 && position.remainder >= 0 &&
                           position.remainder <= 99,
                       "musical position");
            // The text and the fields are not compared with anything; the calls only have to end
            // and keep within the kMaxTimeFields entries.
            String text;
            context.format(text, time, TimeTextStyle::kPadded);
            int32 fields[kMaxTimeFields] = {};
            splitMediaTime(TimeFieldOptions{true}, time, fields);
        }
        FUZZ_CHECK(std::isfinite(context.getBarStart(quarters)), "bar start");
    }
}

}  // namespace Quorix::Fuzz
