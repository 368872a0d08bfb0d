/*
 * Converts a media time into the whole numbers that a time display shows, and back: clock time,
 * samples, bars and beats, or frames. Joining first limits each field to the range that holds for
 * the format and the time signature in force, while splitting fills the fields from the time
 * itself. The musical and frame formats need the time's context, and without one the field count
 * is 0. Drop-frame types pass through a pair of conversions between the real frame count and the
 * printed label.
 */
#include "quorix/music/timefields.h"

#include "musicnumbers.h"
#include "quorix/music/mediatimecontext.h"

#include <algorithm>
#include <climits>

namespace Quorix {

namespace {

// The first of ten minutes holds 1800 frames and each of the other nine 1798: 1800 + 9 * 1798 =
// 17982, which is 18 fewer than the labels.
constexpr int64 kDropBlockFrames = 17982;   // ten minutes of frames
constexpr int64 kDropBlockLabels = 18000;   // ten minutes of labels
constexpr int64 kDropMinuteLabels = 1800;
constexpr int64 kDropMinuteFrames = 1798;   // a minute that skips two labels

// Drop-frame labels apply to the 30 fps drop types; the 59.94 and 60 drop types only print
// their separator.
bool dropsLabels(FrameType type) {
    return type == 3 || type == 5;
}

}  // namespace

int64 toDropFrameLabel(int64 frames) {
    // Negative counts mirror positive ones. INT64_MIN has no positive counterpart and comes back
    // unchanged.
    if (frames < 0)
        return frames == INT64_MIN ? INT64_MIN : -toDropFrameLabel(-frames);
    const int64 inBlock = frames % kDropBlockFrames;
    int64 label = frames + 18 * (frames / kDropBlockFrames);
    // Frame 1799 keeps label 1799, and frame 1800 becomes 1802 because (1800 - 2) / 1798 is 1. The
    // next skip comes at frame 3598, which becomes 3602.
    if (inBlock >= kDropMinuteLabels)
        label += 2 * ((inBlock - 2) / kDropMinuteFrames);
    return label;
}

int64 fromDropFrameLabel(int64 label) {
    if (label < 0)
        return label == INT64_MIN ? INT64_MIN : -fromDropFrameLabel(-label);
    const int64 inBlock = label % kDropBlockLabels;
    int64 frames = label / kDropBlockLabels * kDropBlockFrames;
    if (inBlock < kDropMinuteLabels)
        return frames + inBlock;
    // Minutes count from the second of the block, the first that skips labels.
    const int64 minute = (inBlock - kDropMinuteLabels) / kDropMinuteLabels;
    const int64 inMinute = (inBlock - kDropMinuteLabels) % kDropMinuteLabels;
    // The skipped labels 1800 and 1801 lead to the same frame as 1802, which is 1800; label 1803
    // gives 1801.
    return frames + kDropMinuteLabels + minute * kDropMinuteFrames + (inMinute > 2 ? inMinute - 2 : 0);
}

int32 getTimeFieldRanges(const TimeFieldOptions& options, const MediaTime& time, int32 minimum[kMaxTimeFields],
                         int32 maximum[kMaxTimeFields]) {
    const MediaTimeContext* context = time.getContext();
    switch (time.getFormat()) {
    case TimeFormats::kSeconds: {
        const int32 low[] = {0, 0, 0, 0}, high[] = {23, 59, 59, 999};
        std::copy(low, low + 4, minimum);
        std::copy(high, high + 4, maximum);
        return 4;
    }
    case TimeFormats::kSamples:
        minimum[0] = 0;
        maximum[0] = INT32_MAX;
        return 1;
    case TimeFormats::kMusical: {
        if (!context)
            return 0;
        const TimeSignature signature = context->getTimeSignature(time.getMusical());
        // Sixteenths in a beat: 4 for quarters, 2 for eighths. A denominator of 32 gives 0, which
        // is raised to 1 below so that the range is not empty.
        const int32 sixteenths = signature.denominator > 0 ? 16 / signature.denominator : 0;
        const int32 low[] = {1, 1, 1, 0};
        const int32 high[] = {INT32_MAX, signature.numerator > 1 ? signature.numerator : 1,
                              sixteenths > 1 ? sixteenths : 1, 99};
        std::copy(low, low + 4, minimum);
        std::copy(high, high + 4, maximum);
        return 4;
    }
    case TimeFormats::kFrames: {
        if (!context)
            return 0;
        const int32 low[] = {0, 0, 0, 0, 0};
        const int32 high[] = {23, 59, 59, getWholeFrameRate(context->getFrameType()) - 1, 9};
        const int32 count = options.showTenths ? 5 : 4;
        std::copy(low, low + count, minimum);
        std::copy(high, high + count, maximum);
        return count;
    }
    default:
        return 0;
    }
}

int32 splitMediaTime(const TimeFieldOptions& options, const MediaTime& time, int32 fields[kMaxTimeFields]) {
    const MediaTimeContext* context = time.getContext();
    const double value = time.getTime();
    switch (time.getFormat()) {
    case TimeFormats::kSeconds: {
        ClockFields clock;
        MusicNumbers::splitMilliseconds(clock, value);
        fields[0] = clock.hours;
        fields[1] = clock.minutes;
        fields[2] = clock.seconds;
        fields[3] = clock.milliseconds;
        return 4;
    }
    case TimeFormats::kSamples:
        fields[0] = MusicNumbers::roundToInt32(value);
        return 1;
    case TimeFormats::kMusical: {
        if (!context)
            return 0;
        MusicalPosition position;
        context->getMusicalPosition(position, time);
        fields[0] = position.bar;
        fields[1] = position.beat;
        fields[2] = position.sixteenth;
        fields[3] = position.remainder;
        return 4;
    }
    case TimeFormats::kFrames: {
        if (!context)
            return 0;
        const int64 rate = getWholeFrameRate(context->getFrameType());
        // The fields carry no sign, so -10 and 10 frames split alike.
        const double magnitude = std::fabs(value);
        int64 frames = 0;
        if (options.showTenths) {
            // Rounded as a whole, so that tenths that round up to ten carry into the frames.
            const int64 tenths = MusicNumbers::roundToInt64(magnitude * 10.0);
            // 9.96 frames round to 100 tenths, which show as frame 10 and tenth 0.
            frames = tenths / 10;
            fields[4] = int32(tenths % 10);
        } else {
            // The small addition makes up for rounding errors: 24.999999 shows as frame 25, not
            // 24.
            frames = truncateToInt64(magnitude + 0.00001);
        }
        // Only the time of day shows: whole days go first (in drop-frame counting a day is 144
        // blocks of ten minutes).
        if (dropsLabels(context->getFrameType()))
            frames = toDropFrameLabel(frames % (144 * kDropBlockFrames));
        else
            frames %= rate * 86400;
        // A day of drop-frame labels is 144 * 18000 = 2592000, the same as 30 * 86400, so labels
        // split like plain frames. At 30 a second, label 1802 is one minute, no seconds and frame
        // 2.
        const int64 seconds = frames / rate;
        fields[0] = int32(seconds / 3600 % 24);
        fields[1] = int32(seconds / 60 % 60);
        fields[2] = int32(seconds % 60);
        fields[3] = int32(frames % rate);
        return options.showTenths ? 5 : 4;
    }
    default:
        return 1;
    }
}

int32 joinMediaTime(const TimeFieldOptions& options, MediaTime& time, const int32 fields[kMaxTimeFields],
                    int32 sign) {
    const MediaTimeContext* context = time.getContext();
    int32 minimum[kMaxTimeFields] = {};
    int32 maximum[kMaxTimeFields] = {};
    const int32 count = getTimeFieldRanges(options, time, minimum, maximum);
    // No ranges means nothing to join, and the time is left unchanged.
    if (count == 0)
        return time.getFormat() > TimeFormats::kFrames ? 1 : 0;
    int32 f[kMaxTimeFields] = {};
    // A field out of range is limited, not carried over: 75 seconds become 59, not a minute and
    // 15.
    for (int32 i = 0; i < count; i++)
        f[i] = fields[i] < minimum[i] ? minimum[i] : fields[i] > maximum[i] ? maximum[i] : fields[i];
    const int32 direction = sign < 0 ? -1 : 1;
    switch (time.getFormat()) {
    case TimeFormats::kSeconds:
        // One minute, 2 seconds and 500 milliseconds make 62500 milliseconds, which is 62.5
        // seconds.
        time.setTime((((f[0] * 60.0 + f[1]) * 60.0 + f[2]) * 1000.0 + f[3]) * 0.001 * direction);
        return 4;
    case TimeFormats::kSamples:
        time.setTime(double(f[0]) * direction);
        return 1;
    case TimeFormats::kMusical:
        // The context cannot be null here or for frames: without one the count above was 0.
        context->fromMusicalPosition(time, MusicalPosition{f[0], f[1], f[2], f[3], direction});
        return 4;
    default: {  // frames
        const int64 rate = getWholeFrameRate(context->getFrameType());
        int64 frames = ((int64(f[0]) * 60 + f[1]) * 60 + f[2]) * rate + f[3];
        if (dropsLabels(context->getFrameType()))
            frames = fromDropFrameLabel(frames);
        // The tenths are added after the label conversion, which works on whole frames.
        time.setTime((double(frames) + (options.showTenths ? f[4] * 0.1 : 0.0)) * direction);
        return count;
    }
    }
}

}  // namespace Quorix
