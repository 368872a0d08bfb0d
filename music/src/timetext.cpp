// Time texts: the context's format and parse, and the musical position texts.
#include "quorix/music/mediatimecontext.h"
#include "quorix/music/timefields.h"

#include "musicnumbers.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace Quorix {

namespace {

// A short text built in place: time texts are at most a few dozen characters.
class TextBuffer {
public:
    bool isEmpty() const { return length == 0; }
    const char* text() const { return buffer; }
    void append(const char* text) { appendf("%s", text); }
    void appendf(const char* format, auto... values) {
        // snprintf returns the length the whole text would have had, which can be more than
        // fitted. length is therefore held at 127 at most, so at least one byte is left for the
        // terminator and later appends to a full buffer add nothing.
        const int written = std::snprintf(buffer + length, sizeof buffer - size_t(length), format, values...);
        if (written > 0)
            length = std::min(length + written, int(sizeof buffer) - 1);
    }

private:
    char buffer[128] = {};
    int length = 0;
};

void appendf(TextBuffer& text, const char* format, auto... values) {
    text.appendf(format, values...);
}

void appendPosition(const MusicalPosition& p, TextBuffer& text, int32 style) {
    // The compact style leaves out trailing fields at their first value: bar 5 alone gives 5, beat
    // 2 of it 5.2, but a remainder of 3 at its start needs all four fields, 5.1.1.03. parse fills
    // missing fields with the same values, so the short text reads back.
    if (style == TimeTextStyle::kCompact) {
        if (p.beat == 1 && p.sixteenth == 1 && p.remainder == 0)
            appendf(text, "%d", p.bar);
        else if (p.sixteenth == 1 && p.remainder == 0)
            appendf(text, "%d.%d", p.bar, p.beat);
        else if (p.remainder == 0)
            appendf(text, "%d.%d.%d", p.bar, p.beat, p.sixteenth);
        else
            appendf(text, "%d.%d.%d.%02d", p.bar, p.beat, p.sixteenth, p.remainder);
    } else {
        appendf(text, style == TimeTextStyle::kPlain ? "%d.%02d.%02d.%02d" : "%04d.%02d.%02d.%02d", p.bar, p.beat,
                p.sixteenth, p.remainder);
    }
}

// The white space of the C locale, spelled out so that the result does not depend on the locale
// set.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void appendSeconds(TextBuffer& text, const ClockFields& clock, int32 style) {
    if (style == TimeTextStyle::kCompact) {
        // The largest part that is not zero comes first without padding and the ones after it with
        // two digits: 75 seconds give 1:15. At zero nothing is written, and format decides what an
        // empty text becomes.
        if (clock.hours > 0)
            appendf(text, "%d:%02d:%02d", clock.hours, clock.minutes, clock.seconds);
        else if (clock.minutes > 0)
            appendf(text, "%d:%02d", clock.minutes, clock.seconds);
        else if (clock.seconds > 0)
            appendf(text, "%d", clock.seconds);
        if (clock.milliseconds > 0) {
            // Below one second no part has been written yet, so the fraction gets a leading zero.
            if (text.isEmpty())
                text.append("0");
            // Trailing zeros of the fraction go, leading ones stay: 500 milliseconds give .5, 50
            // give .05 and 5 give .005.
            if (clock.milliseconds % 100 == 0)
                appendf(text, ".%d", clock.milliseconds / 100);
            else if (clock.milliseconds % 10 == 0)
                appendf(text, ".%02d", clock.milliseconds / 10);
            else
                appendf(text, ".%03d", clock.milliseconds);
        }
        return;
    }
    appendf(text, style == TimeTextStyle::kPlain ? "%d:%02d:%02d.%03d" : "%02d:%02d:%02d.%03d", clock.hours,
            clock.minutes, clock.seconds, clock.milliseconds);
}

void appendFrames(TextBuffer& text, const int32 fields[kMaxTimeFields], bool dropFrame, int32 style) {
    const char separator = dropFrame ? ';' : ':';
    if (style != TimeTextStyle::kCompact) {
        appendf(text, "%02d:%02d:%02d%c%02d", fields[0], fields[1], fields[2], separator, fields[3]);
        return;
    }
    // Leading zero fields are skipped, but the fields after the first one shown keep two digits:
    // 0, 1, 5, 12 gives 01:05:12. With only frames the text starts with the separator, as in :12,
    // and with all fields zero it is empty.
    int32 first = 0;
    while (first < 3 && fields[first] == 0)
        first++;
    for (int32 i = first; i < 3; i++)
        appendf(text, i < 2 ? "%02d:" : "%02d", fields[i]);
    if (fields[3] != 0)
        appendf(text, "%c%02d", separator, fields[3]);
}

}  // namespace

//------------------------------------------------------------------------------------------
// TimeTextScanner
//------------------------------------------------------------------------------------------

bool TimeTextScanner::readNumber(int64& out, int32 width) {
    // White space before the number does not count against width. It stays consumed even when no
    // number follows, so the position reported for an error is behind it.
    while (isSpace(*at))
        at++;
    const char* p = at;
    // A width of 0 or less means no limit. The sign uses up one place: with width 2, 123 reads as
    // 12 and leaves the 3, and -45 reads as -4.
    int32 left = width > 0 ? width : INT32_MAX;
    bool negative = false;
    if ((*p == '-' || *p == '+') && left > 0) {
        negative = *p == '-';
        p++;
        left--;
    }
    if (left == 0 || *p < '0' || *p > '9')
        return false;
    int64 value = 0;
    // Digits are still consumed after the value has saturated, so the scanner ends up behind the
    // whole number and not inside it.
    for (; left > 0 && *p >= '0' && *p <= '9'; p++, left--) {
        const int digit = *p - '0';
        // Saturates instead of overflowing.
        value = value > (INT64_MAX - digit) / 10 ? INT64_MAX : value * 10 + digit;
    }
    // A saturated magnitude with a minus sign becomes the lowest value instead of one above it.
    out = negative ? (value == INT64_MAX ? INT64_MIN : -value) : value;
    at = p;
    return true;
}

bool TimeTextScanner::readLiteral(char c) {
    // On a mismatch nothing is consumed, so the caller can stop here or try another character.
    if (*at != c)
        return false;
    at++;
    return true;
}

//------------------------------------------------------------------------------------------
// Musical position texts
//------------------------------------------------------------------------------------------

void appendMusicalPositionText(const MusicalPosition& p, MutableCString& text, int32 style) {
    TextBuffer buffer;
    appendPosition(p, buffer, style);
    // Adds to what text already holds; it is not cleared first.
    text.append(buffer.text());
}

bool scanMusicalPositionText(MusicalPosition& position, const CString& text) {
    // Fields are read from the left up to the first one missing. Those not read keep the values
    // the caller put in position, so it must be filled beforehand. One number is enough for
    // success, and text behind the last field read is ignored.
    TimeTextScanner scanner(text.text());
    int32* const fields[] = {&position.bar, &position.beat, &position.sixteenth, &position.remainder};
    // The bar may have any number of digits, the other fields two characters at most.
    const int32 widths[] = {0, 2, 2, 2};
    int32 read = 0;
    for (int32 i = 0; i < 4; i++) {
        int64 value = 0;
        if ((i > 0 && !scanner.readLiteral('.')) || !scanner.readNumber(value, widths[i]))
            break;
        *fields[i] = value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int32(value);
        read++;
    }
    return read > 0;
}

//------------------------------------------------------------------------------------------
// MediaTimeContext::format, parse
//------------------------------------------------------------------------------------------

void MediaTimeContext::format(String& text, const MediaTime& time, int32 style) const {
    // text is replaced at the end, in place when it holds its own string object.
    const TimeFormat format = time.getFormat();
    // Without a context the time is not wrapped, and musical times give an empty text.
    const MediaTimeContext* context = time.getContext();

    // Hours wrap at 100 (not for musical times): then a wrapped copy is shown.
    MediaTime wrapped;
    // A pointer, so that the copy is made only for a time that does wrap.
    const MediaTime* shown = &time;
    if (context && format != TimeFormats::kMusical) {
        const double seconds = time.getSeconds();
        // With a window of 100 hours, 360005 seconds are shown as 5. The remainder is taken in
        // seconds and converted back, so one rule serves all formats. Negative times are not
        // wrapped.
        if (seconds >= kTimeZoneWindow) {
            wrapped = time;
            wrapped.setTime(context->convert(std::fmod(seconds, kTimeZoneWindow), TimeFormats::kSeconds, format));
            shown = &wrapped;
        }
    }
    const MediaTime& copy = *shown;

    TextBuffer buffer;
    switch (format) {
        case TimeFormats::kSeconds: {
            ClockFields clock;
            MusicNumbers::splitMilliseconds(clock, copy.getTime());
            appendSeconds(buffer, clock, style);
            break;
        }
        case TimeFormats::kSamples: {
            int64 samples = MusicNumbers::roundToInt64(copy.getTime());
            // Only the magnitude is written here, as the sign is added for all formats at the end.
            // The lowest value has no positive counterpart in 64 bits and becomes the highest.
            samples = samples < 0 ? (samples == INT64_MIN ? INT64_MAX : -samples) : samples;
            appendf(buffer, style == TimeTextStyle::kCompact ? "%" PRId64 : "%010" PRId64, samples);
            break;
        }
        case TimeFormats::kMusical: {
            if (!context)
                break;
            MusicalPosition position;
            // The sum below is formed in double, so that adding the offset to a very large bar
            // cannot overflow before it is cut to 32 bits.
            context->getMusicalPosition(position, copy);
            // Bars count from 1 at the start of the time's zone, plus the displayed offset.
            position.bar = truncateToInt32(double(position.bar) + 1.0 - time.getTimeZoneStartBar() +
                                                 context->getDisplayedBarOffset(time));
            appendPosition(position, buffer, style);
            break;
        }
        case TimeFormats::kFrames: {
            int32 fields[kMaxTimeFields] = {};
            // Fewer than four fields leave the buffer, and so the text, empty.
            if (splitMediaTime(TimeFieldOptions{}, copy, fields) >= 4)
                appendFrames(buffer, fields, isDropFrameType(context->getFrameType()), style);
            break;
        }
        default:
            break;
    }
    // The sign goes in front of the finished text, which needs a second buffer because the first
    // can only be added to: -5 samples become -5 in the compact style and -0000000005 otherwise.
    if (copy.getTime() < 0.0) {
        TextBuffer negative;
        negative.appendf("-%s", buffer.text());
        text.assignASCII(negative.text());
    } else {
        text.assignASCII(buffer.text());
    }

    // In the compact style zero seconds and zero frames come out empty. With an offset displayed
    // in this format a 0 is shown instead.
    if (style == TimeTextStyle::kCompact && text.isEmpty() && copy.getTime() == 0.0 && context &&
        context->hasDisplayedOffset(format))
        text = String::fromASCII("0");
}

bool MediaTimeContext::parse(MediaTime& time, const String& text, TimeTextError* error) const {
    // Takes the error when the caller does not want it, so the code below can write it without
    // asking.
    TimeTextError ignored;
    TimeTextError& why = error ? *error : ignored;
    why = TimeTextError();
    if (text.isEmpty()) {
        why.code = TimeTextError::kEmptyText;
        return false;
    }
    // The scanner walks through this string's characters, so the string has to live as long as the
    // scanner.
    const MutableCString ascii(text, Encoding::kASCII);
    TimeTextScanner scanner(ascii.text());
    const MediaTimeContext* context = time.getContext();
    auto fail = [&](TimeTextError::Code code) {
        why.code = code;
        // The place where the scanner stopped.
        why.position = scanner.getPosition();
        return false;
    };

    // Up to count fields with the widths, separated by the separators; the number read.
    auto readFields = [&](int64* fields, const int32* widths, const char* separators, int32 count) {
        int32 read = 0;
        for (int32 i = 0; i < count; i++) {
            // A separator is consumed even when no number follows it, so 1: counts as one field.
            // Fields not read keep their initial values, which is why each caller fills them
            // first.
            if ((i > 0 && !scanner.readLiteral(separators[i - 1])) || !scanner.readNumber(fields[i], widths[i]))
                break;
            read++;
        }
        return read;
    };
    // Out-of-range values are held at the nearest limit, as a plain cast would wrap them.
    auto to32 = [](int64 value) { return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int32(value); };

    switch (time.getFormat()) {
        case TimeFormats::kSeconds: {
            int64 f[4] = {};
            const int32 widths[] = {2, 2, 2, 3};
            if (readFields(f, widths, "::.", 4) == 0)
                return fail(TimeTextError::kNoNumber);
            // The fields count from hours down, and missing ones are 0: 01:02:03.250 gives 3600 +
            // 120 + 3 + 0.25 = 3723.25.
            time.setTime(double(f[0]) * 3600.0 + double(f[1]) * 60.0 + double(f[2]) + double(f[3]) * 0.001);
            return true;
        }
        case TimeFormats::kSamples: {
            int64 samples = 0;
            // Ten characters, a sign included: a longer number is cut after the tenth and the rest
            // is ignored.
            const int32 width = 10;
            if (readFields(&samples, &width, "", 1) != 1)
                return fail(TimeTextError::kNoNumber);
            time.setTime(double(samples));
            return true;
        }
        case TimeFormats::kMusical: {
            if (!context)
                return fail(TimeTextError::kNoContext);
            // Bars, beats and sixteenths count from 1, so a text of just 3 means the very start of
            // bar 3.
            int64 f[4] = {1, 1, 1, 0};
            const int32 widths[] = {0, 2, 2, 2};
            if (readFields(f, widths, "...", 4) == 0)
                return fail(TimeTextError::kNoNumber);
            const MusicalPosition position{to32(f[0]), to32(f[1]), to32(f[2]), to32(f[3]), 1};
            time.setTime(context->quartersFromPosition(position));
            return true;
        }
        case TimeFormats::kFrames: {
            if (!context)
                return fail(TimeTextError::kNoContext);
            int64 f[4] = {};
            const int32 widths[] = {2, 2, 2, 2};
            // The separator before the frames follows the context's frame type, as in
            // appendFrames. With the other one reading ends after three fields and the frames stay
            // 0.
            const int32 read = readFields(f, widths, isDropFrameType(context->getFrameType()) ? "::;" : ":::", 4);
            const int32 fields[kMaxTimeFields] = {to32(f[0]), to32(f[1]), to32(f[2]), to32(f[3]), 0};
            joinMediaTime(TimeFieldOptions{}, time, fields, 1);
            return read > 0 || fail(TimeTextError::kNoNumber);
        }
        default:
            return fail(TimeTextError::kUnknownFormat);
    }
}

}  // namespace Quorix
