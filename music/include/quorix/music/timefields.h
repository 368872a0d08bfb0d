// Display fields of times, by format:
//   seconds  hours, minutes, seconds, milliseconds
//   samples  the sample count
//   musical  bar, beat, sixteenth, hundredths (of the context's musical position)
//   frames   hours, minutes, seconds, frames, and with showTenths the tenth of a frame
// Splitting shows the magnitude (the caller keeps the sign); joining clamps every field into
// its range first and applies the sign.
#pragma once

#include "quorix/music/mediatime.h"
#include "quorix/strings.h"

namespace Quorix {

constexpr int32 kMaxTimeFields = 5;

// Writes the time's fields; answers their count: 4 for seconds, musical and frames (5 with
// tenths), 1 for samples and for any other format (nothing written then). A musical or frame
// time without a context writes nothing and answers 0.
int32 splitMediaTime(const TimeFieldOptions& options, const MediaTime& time, int32 fields[kMaxTimeFields]);

// Sets the time's value from fields in its own format (the time keeps its context and format);
// a negative sign makes the time negative, any other leaves it positive. Answers the number of
// fields used: 4 for seconds and musical, 1 for samples, 4 or 5 for frames, 1 for any other
// format (time unchanged). A musical or frame time without a context is left unchanged
// (answer 0).
int32 joinMediaTime(const TimeFieldOptions& options, MediaTime& time, const int32 fields[kMaxTimeFields],
                    int32 sign);

// Minimum and maximum of each field; answers the field count (0 for an unknown format, and
// for a musical or frame time without a context). The musical maxima follow the time
// signature at the time.
int32 getTimeFieldRanges(const TimeFieldOptions& options, const MediaTime& time, int32 minimum[kMaxTimeFields],
                         int32 maximum[kMaxTimeFields]);

// The drop-frame label number (30 labels a second, two skipped at the start of every minute
// but every tenth) of a frame count, and the frame count of a label. A label that is skipped
// joins to the frame of the next label shown.
int64 toDropFrameLabel(int64 frames);
int64 fromDropFrameLabel(int64 label);

// The position's text in a TimeTextStyle (the sign is not printed): Compact leaves out the
// trailing fields that carry nothing ("5", "5.2", "5.2.3", "5.2.3.07"), Plain prints
// "%d.%02d.%02d.%02d", any other style "%04d.%02d.%02d.%02d".
void appendMusicalPositionText(const MusicalPosition& position, MutableCString& text, int32 style);
// Reads "%d.%02d.%02d.%02d" into bar, beat, sixteenth and remainder; fields not read keep their
// values. True when at least one field was read.
bool scanMusicalPositionText(MusicalPosition& position, const CString& text);

// Reads numbers as the C library's scanf reads "%Nd" fields between literal characters, but
// without its undefined behaviour: a number too large for 64 bits saturates. A field skips
// white space, then reads at most width characters (a sign included; 0: no limit). Reading
// stops at the first character that does not match.
class TimeTextScanner {
public:
    explicit TimeTextScanner(const char* text) : begin(text ? text : ""), at(begin) {}

    bool readNumber(int64& out, int32 width);
    bool readLiteral(char c);
    // Characters read so far (white space before a number that did not read included).
    int32 getPosition() const { return int32(at - begin); }

private:
    const char* begin;
    const char* at;
};

}  // namespace Quorix
