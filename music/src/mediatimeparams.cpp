/*
 * Holds a time or a length as a parameter that can be read and edited as a number of seconds, as
 * text or as separate fields, in the format the time currently has. New values from these routes
 * and from stepping end in store, which drops unchanged and non-finite ones and reports the rest.
 * Text and fields show the time with the context's display offset added, and reading them back
 * takes it off again. The parameters observe their context, and a length also its start, because a
 * change there alters what the same number means. Two list parameters offer the time formats and
 * frame types.
 */
#include "quorix/music/mediatimeparams.h"

#include "musicnumbers.h"
#include "quorix/music/mediatimecontext.h"
#include "quorix/music/timefields.h"
#include "quorix/object/boxed.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/localized.h"
#include "quorix/object/message.h"

#include <algorithm>
#include <cmath>

namespace Quorix {

DEFINE_CLASS(MediaTimeParam, Parameter)
// Not made by name: a length needs its start parameter.
DEFINE_CLASS_RECORD(MediaTimeLengthParam, MediaTimeParam, nullptr, nullptr, false)
DEFINE_CLASS_CLONE(MediaTimeLengthParam)
DEFINE_CLASS(MediaTimeFormatParam, ListParam)
DEFINE_CLASS(MediaFrameTypeParam, ListParam)

namespace {

BEGIN_TRANSLATION_SCOPE("MediaTime")
LOCALIZED_TEXT(kSecondsText, "Seconds")
LOCALIZED_TEXT(kSamplesText, "Samples")
LOCALIZED_TEXT(kBarsText, "Bars")
LOCALIZED_TEXT(kFramesText, "Frames")
END_TRANSLATION_SCOPE

bool isChanged(const IMessage& message) {
    return message.getID() == Signals::kChanged;
}

// A number of a Variant: a double or an integer; anything else 0.
double numberOf(const Variant& value) {
    return value.isFloat() ? value.floatValue() : value.isInt() ? double(value.intValue()) : 0.0;
}

}  // namespace

//------------------------------------------------------------------------------------------
// MediaTimeParam
//------------------------------------------------------------------------------------------

MediaTimeParam::MediaTimeParam(const CString& name, MediaTimeContext* context)
    : Parameter(name), time(context, TimeFormats::kSeconds, 0.0) {
    // Each registration with a context needs its counterpart: setContext removes it when the
    // context is exchanged, the destructor at the end.
    if (context)
        context->addObserver(asObserver());
}

MediaTimeParam::MediaTimeParam(const MediaTimeParam& other)
    : Parameter(other), ITimeFields(), stepUnit(other.stepUnit), maxSeconds(other.maxSeconds),
      timeFlags(other.timeFlags), time(other.time) {
    // Copying the time brings the context along but not the registration, so the copy has to
    // register itself.
    if (MediaTimeContext* context = time.getContext())
        context->addObserver(asObserver());
}

MediaTimeParam::~MediaTimeParam() {
    if (MediaTimeContext* context = time.getContext())
        context->removeObserver(asObserver());
}

void MediaTimeParam::setContext(MediaTimeContext* context) {
    if (context == time.getContext())
        return;
    // The old context must be left before time.setContext, after which it can no longer be reached
    // from here and would keep a stale observer.
    if (MediaTimeContext* old = time.getContext())
        old->removeObserver(asObserver());
    time.setContext(context);
    if (context)
        context->addObserver(asObserver());
}

tresult MediaTimeParam::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ITimeFields)
    return Parameter::queryInterface(iid, object);
}

void MediaTimeParam::notify(ISubject* subject, const IMessage& message) {
    MediaTimeContext* context = time.getContext();
    // The held number stays as it is, but a changed tempo or offset gives it another text or
    // another value in seconds, so dependants are told. Messages from other subjects are ignored.
    if (context && isChanged(message) && isSameObject(subject, context->asUnknown()))
        deferChanged();
}

void MediaTimeParam::store(double value, bool update) {
    // The value must already be in the time's own format. Refusing an equal value prevents
    // needless change messages, and with them endless echoes between parameters that set each
    // other.
    if (value == time.getTime() || !std::isfinite(value))
        return;
    // The value is in place before changed goes out, so observers that read back get the new one.
    time.setTime(value);
    changed(update);
}

void MediaTimeParam::setTime(const MediaTime& value, bool update) {
    store(value.getAs(time.getFormat()), update);
}

void MediaTimeParam::setFormat(TimeFormat format) {
    if (format == time.getFormat())
        return;
    // The conversion has to come while the old format is still set. At 48000 samples per second, 2
    // seconds first become the number 96000 and then the format becomes samples; in the other
    // order, 2 would be read as samples.
    time.setTime(time.getAs(format));
    time.setFormat(format);
    deferChanged();
}

// The Variant side of the parameter is in seconds whatever the display format; setValue expects
// the same.
void MediaTimeParam::getValue(Variant& value) const {
    value = time.getSeconds();
}

void MediaTimeParam::setValue(const Variant& value, bool update) {
    const double seconds = numberOf(value);
    // Seconds can be stored without a context. In another format the context has to convert, and
    // without one the call changes nothing.
    if (time.getFormat() == TimeFormats::kSeconds)
        store(seconds, update);
    else if (MediaTimeContext* context = time.getContext())
        store(context->convert(seconds, TimeFormats::kSeconds, time.getFormat()), update);
}

void MediaTimeParam::setMax(const Variant& value) {
    maxSeconds = numberOf(value);
}

void MediaTimeParam::boundValue(Variant& out, const Variant& in) const {
    out = numberOf(in);
}

void MediaTimeParam::increment() {
    MediaTimeContext* context = time.getContext();
    if (!context)
        return;
    // The step unit is independent of the time's format, since setTime converts the result.
    switch (stepUnit) {
        case kStepBars: {
            // Less than half a quarter note before a bar line counts as the next bar.
            const double bar = context->getBarStart(time.getMusical() + 0.5);
            const TimeSignature signature = context->getTimeSignature(bar);
            // The half quarter added here keeps a sum that rounds to just below the bar line from
            // falling back into the current bar. In 4/4, time 3.6 counts as bar start 4, and
            // getBarStart(4 + 4 + 0.5) gives 8; time 3.25 counts as bar start 0 and gives 4.
            const double next = context->getBarStart(bar + signature.numerator * 4.0 / signature.denominator + 0.5);
            setTime(MediaTime(context, TimeFormats::kMusical, next), true);
            break;
        }
        case kStepSeconds:
            setTime(MediaTime(context, TimeFormats::kSeconds, time.getSeconds() + 1.0), true);
            break;
        case kStepFrames:
            setTime(MediaTime(context, TimeFormats::kFrames, time.getFrames() + 1.0), true);
            break;
        default:
            break;
    }
}

void MediaTimeParam::decrement() {
    MediaTimeContext* context = time.getContext();
    if (!context)
        return;
    switch (stepUnit) {
        case kStepBars: {
            // Back by the length of the bar that holds the time.
            const double bar = context->getBarStart(time.getMusical());
            const TimeSignature signature = context->getTimeSignature(bar);
            // In 4/4, time 9 lies in the bar from 8, and the step leads to 4, not to 8. The second
            // getBarStart settles on a bar line where the bar before has another length, and the
            // result stops at 0.
            const double previous =
                std::max(0.0, context->getBarStart(bar - signature.numerator * 4.0 / signature.denominator));
            setTime(MediaTime(context, TimeFormats::kMusical, previous), true);
            break;
        }
        case kStepSeconds:
            // Stops at zero, so half a second steps back to 0 and not to -0.5.
            setTime(MediaTime(context, TimeFormats::kSeconds, std::max(0.0, time.getSeconds() - 1.0)), true);
            break;
        case kStepFrames:
            setTime(MediaTime(context, TimeFormats::kFrames, time.getFrames() - 1.0), true);
            break;
        default:
            break;
    }
}

double MediaTimeParam::getDisplayedOffset() const {
    const MediaTimeContext* context = time.getContext();
    const TimeFormat format = time.getFormat();
    // This test covers the parameter's flag, the configuration and an offset of zero; the
    // getDisplayed methods used below also check the zone of the held time.
    if ((timeFlags & kNoDisplayOffset) || !context || !context->hasDisplayedOffset(format))
        return 0.0;
    if (format == TimeFormats::kSeconds)
        return context->getDisplayedTimeOffset(time);
    // The context keeps this offset in seconds, while the result must be in the time's format to
    // be added to it.
    if (format == TimeFormats::kFrames)
        return context->convert(context->getDisplayedFrameOffset(time), TimeFormats::kSeconds, format);
    // The musical offset is a number of bars, whose length in quarters depends on the signature.
    // It is added where a position is split into bars, so adding something here would count it
    // twice.
    return 0.0;
}

MediaTime MediaTimeParam::getDisplayedTime(bool wrap) const {
    MediaTime copy(time);
    // Musical times are not wrapped, as their bars are counted from the zone's start in getFields
    // instead.
    if (wrap && !(timeFlags & kNoDisplayOffset) && copy.getFormat() != TimeFormats::kMusical) {
        const double seconds =
            copy.getFormat() == TimeFormats::kSeconds ? copy.getTime() : copy.getSeconds();
        // Only the part within the current window is shown. With a window of a hundred hours, 101
        // hours appear as 1 hour, and setFields adds the hundred again. Times below the window,
        // negative ones included, stay as they are.
        if (seconds >= kTimeZoneWindow) {
            const double wrapped = std::fmod(seconds, kTimeZoneWindow);
            copy.setTime(copy.getFormat() == TimeFormats::kSeconds
                             ? wrapped
                             : copy.getContext()->convert(wrapped, TimeFormats::kSeconds, copy.getFormat()));
        }
    }
    // The offset comes last and is determined from the held time, not from the wrapped copy, which
    // may seem to lie in the first zone when the real time does not.
    copy.setTime(copy.getTime() + getDisplayedOffset());
    return copy;
}

void MediaTimeParam::printTime(String& out, const MediaTime& value) const {
    const MediaTimeContext* context = value.getContext();
    if (!context)
        return;
    MediaTime shown(value);
    // The offset is in the format of the held time, so the value passed in must have that format
    // too. Its zone is also that of the held time.
    shown.setTime(shown.getTime() + getDisplayedOffset());
    context->format(out, shown, TimeTextStyle::kPadded);
}

void MediaTimeParam::printValue(String& out, const Variant& value) const {
    // Starting from the held time gives the copy the format that printTime relies on.
    MediaTime copy(time);
    copy.assign(MediaTime(time.getContext(), TimeFormats::kSeconds, numberOf(value)));
    printTime(out, copy);
}

void MediaTimeParam::toString(String& out) const {
    printTime(out, time);
}

ParamTextResult MediaTimeParam::fromString(const String& text, bool update) {
    const MediaTimeContext* context = time.getContext();
    if (!context)
        return ParamTextResult::refused(ParamTextResult::kNoTarget, text, "a time");
    // Parsing into a copy leaves the held time alone when the text cannot be read.
    MediaTime copy(time);
    if (!context->parse(copy, text))
        return ParamTextResult::refused(ParamTextResult::kUnreadable, text, "a time");
    // Undoes the offset that printTime adds: with a time offset of 3600 seconds, a typed 1:00:10
    // is stored as 10 seconds. The offset is that of the zone of the held time.
    copy.setTime(copy.getTime() - getDisplayedOffset());
    setTime(copy, update);
    return ParamTextResult::done();
}

//------------------------------------------------------------------------------------------
// MediaTimeParam: ITimeFields
//------------------------------------------------------------------------------------------

int32 MediaTimeParam::getFieldCount() {
    switch (time.getFormat()) {
        case TimeFormats::kSeconds:
        case TimeFormats::kMusical:
            return 4;
        case TimeFormats::kFrames:
            // Frame times have a fifth field for tenths only when the flag asks for it;
            // getFieldWidths depends on this count.
            return (timeFlags & kShowFrameTenths) ? 5 : 4;
        default:
            return 1;
    }
}

int32 MediaTimeParam::getFields(int32 fields[kMaxFields]) {
    const MediaTime shown = getDisplayedTime(true);
    const int32 count = splitMediaTime(TimeFieldOptions{(timeFlags & kShowFrameTenths) != 0}, shown, fields);
    MediaTimeContext* context = time.getContext();
    // The zone's start bar counts from 1: in a zone that starts at bar 5, bar 10 appears as 10 - 4
    // = 6 and bar 5 as 1. setFields makes the reverse calculation.
    if (time.getFormat() == TimeFormats::kMusical && !(timeFlags & kNoDisplayOffset) && context && count > 0) {
        // Bars from the start of the time's zone.
        const double bar = double(fields[0]) - (time.getTimeZoneStartBar() - 1.0) + context->getDisplayedBarOffset(time);
        fields[0] = truncateToInt32(bar);
    }
    return count;
}

int32 MediaTimeParam::setFields(const int32 input[kMaxFields], int32 sign) {
    MediaTimeContext* context = time.getContext();
    const TimeFormat format = time.getFormat();
    const TimeFieldOptions options{(timeFlags & kShowFrameTenths) != 0};
    int32 fields[kMaxFields] = {};
    // Reads kMaxFields entries whatever the format, so the caller must pass a full array even when
    // fewer fields are used.
    std::copy(input, input + kMaxFields, fields);
    MediaTime copy(time);

    if (format == TimeFormats::kMusical) {
        if (!context)
            return 0;
        // Entered bars count from the zone's start, so 1 means the zone's first bar. Carrying
        // needs the signature of the bar entered, which is looked up at that bar's first beat.
        const int32 zoneBar = time.getTimeZoneStartBar();
        MediaTime barStart(context, TimeFormats::kMusical, 0.0);
        context->fromMusicalPosition(
            barStart, MusicalPosition{truncateToInt32(double(fields[0]) - 1.0 + zoneBar), 1, 1, 0, 1});
        const TimeSignature signature = context->getTimeSignature(barStart.getTime());
        // Fields above their limits carry into the field before; beats and sixteenths count
        // from 1, ticks from 0.
        int64 f[4] = {fields[0], fields[1], fields[2], fields[3]};
        // The carries run from the smallest field up, since one may push the next over its limit.
        // In 4/4, 1.4.4 with 150 becomes 1.4.5 with 50, then 1.5.1, then 2.1.1 with 50. The int64
        // copies leave room for the sums.
        if (f[3] > 99) {
            f[2] += f[3] / 100;
            f[3] %= 100;
        }
        // For denominators above 16 the quotient is 0; the minimum of 1 prevents a division by
        // zero below.
        const int64 sixteenths = std::max(16 / signature.denominator, 1);
        // Because the count starts from 1, one is taken off before dividing and put back after:
        // sixteenth 8 with 4 to the beat carries 1 and leaves 4, where a plain remainder would
        // give 0.
        if (f[2] > sixteenths) {
            f[1] += (f[2] - 1) / sixteenths;
            f[2] = (f[2] - 1) % sixteenths + 1;
        }
        const int64 beats = std::max(signature.numerator, 1);
        if (f[1] > beats) {
            f[0] += (f[1] - 1) / beats;
            f[1] = (f[1] - 1) % beats + 1;
        }
        // The limit of 9999 applies to the bar as entered, after the carries and before it is
        // turned into a bar of the whole time line. The displayed offset comes off afterwards.
        f[0] = std::min<int64>(f[0], 9999) - 1 + zoneBar;
        if (!(timeFlags & kNoDisplayOffset))
            f[0] -= context->getDisplayedBarOffset(time);
        for (int32 i = 0; i < 4; i++)
            fields[i] = truncateToInt32(double(f[i]));
    }

    const int32 used = joinMediaTime(options, copy, fields, sign);

    if (!(timeFlags & kNoDisplayOffset)) {
        // From here on the copy is brought back from what is shown to a real time: first the
        // offset, then the window, then the zone limits, which are real times themselves.
        copy.setTime(copy.getTime() - getDisplayedOffset());
        const double heldSeconds = format == TimeFormats::kSeconds ? time.getTime() : time.getSeconds();
        if (format != TimeFormats::kMusical && heldSeconds >= kTimeZoneWindow) {
            // Back into the hundred hours of the held time.
            copy.setMax(MediaTime(context, format, 0.0));
            // The fields show only the rest within the window, so the whole windows of the held
            // time are added back. With a hundred hours, a held 101 hours and an entered 2 hours
            // give 102 hours.
            const double hundreds = std::floor(heldSeconds / kTimeZoneWindow) * kTimeZoneWindow;
            copy.setTime(copy.getTime() + (format == TimeFormats::kSeconds
                                               ? hundreds
                                               : context ? context->convert(hundreds, TimeFormats::kSeconds, format) : 0.0));
        }
        if (context) {
            // Within the zone of the held time.
            MediaTimeRange range;
            MediaTimeRange::fromTimeZoneAt(range, time);
            // An entry in the fields cannot move the time out of the zone it was in; it stops at
            // the zone's nearer end. The limits are converted because the copy keeps its number in
            // the parameter's format.
            if (copy < range.start)
                copy.setTime(range.start.getAs(format));
            if (copy > range.end)
                copy.setTime(range.end.getAs(format));
        }
    }
    // The carried and limited value is stored, which may differ from the fields passed in. The
    // count returned is that of joinMediaTime, whether or not the stored time changed.
    store(copy.getTime(), true);
    return used;
}

int32 MediaTimeParam::getSeparators(uint32 separators[4]) {
    // Cleared first, so slots that are not set below, such as the one after the last field of a
    // time in seconds, read as no separator.
    std::fill(separators, separators + 4, 0u);
    switch (time.getFormat()) {
        case TimeFormats::kSeconds:
            separators[0] = ':';
            separators[1] = ':';
            separators[2] = '.';
            return 4;
        case TimeFormats::kMusical:
            separators[0] = separators[1] = separators[2] = '.';
            return 4;
        case TimeFormats::kFrames: {
            separators[0] = separators[1] = separators[2] = ':';
            const FrameType type = time.getContext() ? time.getContext()->getFrameType() : kDefaultFrameType;
            // Types 3 and 5 are the entries 30 dfps and 29.97 dfps in MediaFrameTypeParam; they
            // put a semicolon after the fourth field.
            separators[3] = type == 3 || type == 5 ? ';' : '.';
            return 4;
        }
        default:
            return 1;
    }
}

int32 MediaTimeParam::getFieldWidths(int32 widths[kMaxFields]) {
    switch (time.getFormat()) {
        case TimeFormats::kSeconds: {
            const int32 w[] = {2, 2, 2, 3};
            std::copy(w, w + 4, widths);
            return 4;
        }
        case TimeFormats::kSamples:
            widths[0] = 9;
            return 1;
        case TimeFormats::kMusical: {
            const int32 w[] = {5, 2, 2, 2};
            std::copy(w, w + 4, widths);
            return 4;
        }
        case TimeFormats::kFrames: {
            const int32 w[] = {2, 2, 2, 2, 1};
            // The tenths have the last width in the table, so copying only as many entries as
            // there are fields leaves them out when they are not shown.
            const int32 count = getFieldCount();
            std::copy(w, w + count, widths);
            return count;
        }
        default:
            return 0;
    }
}

int32 MediaTimeParam::getFieldRanges(int32 minima[kMaxFields], int32 maxima[kMaxFields]) {
    return getTimeFieldRanges(TimeFieldOptions{(timeFlags & kShowFrameTenths) != 0}, time, minima, maxima);
}

int32 MediaTimeParam::getSign() {
    // Taken from the displayed time without wrapping: 10 seconds with a displayed offset of -60
    // show as -50, and the sign is negative although the held time is not.
    return getDisplayedTime(false).getTime() < 0.0 ? -1 : 1;
}

//------------------------------------------------------------------------------------------
// MediaTimeLengthParam
//------------------------------------------------------------------------------------------

MediaTimeLengthParam::MediaTimeLengthParam(const CString& name, MediaTimeParam* start)
    : MediaTimeParam(name, start ? start->getContext() : nullptr), start(share(start)) {
    // How a length divides into bars and beats depends on the signature where it begins, so the
    // start parameter is observed too.
    if (start)
        start->addObserver(asObserver());
    // A length is a distance and not a place on the time line, so display offsets must not be
    // added to it. The copy constructor gets the flag through the base class.
    timeFlags |= kNoDisplayOffset;
}

MediaTimeLengthParam::MediaTimeLengthParam(const MediaTimeLengthParam& other)
    : MediaTimeParam(other), musicalStyle(other.musicalStyle), start(other.start) {
    // As with the context, the copied pointer brings no registration with it.
    if (start)
        start->addObserver(asObserver());
}

MediaTimeLengthParam::~MediaTimeLengthParam() {
    if (start)
        start->removeObserver(asObserver());
}

// Without a start parameter, a default MediaTime serves as the point to measure from.
MediaTime MediaTimeLengthParam::getStartTime() const {
    return start ? start->getTime() : MediaTime();
}

void MediaTimeLengthParam::notify(ISubject* subject, const IMessage& message) {
    // A moved start can put the same length under another signature, so it counts as a change of
    // this parameter. Everything else goes to the base class, which handles the context.
    if (start && isChanged(message) && isSameObject(subject, start->asUnknown()))
        deferChanged();
    else
        MediaTimeParam::notify(subject, message);
}

void MediaTimeLengthParam::printTime(String& out, const MediaTime& value) const {
    const MediaTimeContext* context = value.getContext();
    // Only musical lengths need the start; the base class prints other formats, and the flag set
    // in the constructor keeps its offset at 0.
    if (value.getFormat() != TimeFormats::kMusical || !context) {
        MediaTimeParam::printTime(out, value);
        return;
    }
    MusicalPosition length;
    context->getMusicalLength(length, value, getStartTime());
    MutableCString text;
    appendMusicalPositionText(length, text, musicalStyle);
    // Cleared only once the text is ready, since the output may hold earlier content.
    out.empty();
    out.appendASCII(text.text());
}

ParamTextResult MediaTimeLengthParam::fromString(const String& text, bool update) {
    if (time.getFormat() != TimeFormats::kMusical)
        return MediaTimeParam::fromString(text, update);
    MediaTimeContext* context = time.getContext();
    if (!context)
        return ParamTextResult::refused(ParamTextResult::kNoTarget, text, "a musical length");
    MusicalPosition length;
    // Empty text is refused before the scan, and a failed scan returns before the held time is
    // touched.
    if (text.isEmpty() || !scanMusicalPositionText(length, MutableCString(text, Encoding::kASCII)))
        return ParamTextResult::refused(ParamTextResult::kUnreadable, text, "a musical length");
    MediaTime value(time);
    // Uses the same starting point as printTime, so a printed length reads back under the
    // signature it was printed with.
    context->fromMusicalLength(value, getStartTime(), length);
    setTime(value, update);
    return ParamTextResult::done();
}

int32 MediaTimeLengthParam::getFields(int32 fields[kMaxFields]) {
    MediaTimeContext* context = time.getContext();
    if (time.getFormat() != TimeFormats::kMusical)
        return MediaTimeParam::getFields(fields);
    if (!context)
        return 0;
    MusicalPosition length;
    // The fields hold counts from 0 and the magnitude only; a negative length shows through
    // getSign.
    context->getMusicalLength(length, time, getStartTime());
    fields[0] = length.bar;
    fields[1] = length.beat;
    fields[2] = length.sixteenth;
    fields[3] = length.remainder;
    return 4;
}

int32 MediaTimeLengthParam::setFields(const int32 fields[kMaxFields], int32 sign) {
    MediaTimeContext* context = time.getContext();
    if (time.getFormat() != TimeFormats::kMusical)
        return MediaTimeParam::setFields(fields, sign);
    if (!context)
        return 0;
    MediaTime value(time);
    // No carrying is needed here, because fromMusicalLength adds up the fields whatever their
    // size: 5 beats in 4/4 make 5 quarters, which getFields then reads as 1 bar and 1 beat.
    context->fromMusicalLength(value, getStartTime(), MusicalPosition{fields[0], fields[1], fields[2], fields[3], 1});
    setTime(value, true);
    return 4;
}

int32 MediaTimeLengthParam::getFieldRanges(int32 minima[kMaxFields], int32 maxima[kMaxFields]) {
    if (time.getFormat() != TimeFormats::kMusical)
        return MediaTimeParam::getFieldRanges(minima, maxima);
    MediaTimeContext* context = time.getContext();
    const TimeSignature signature = context ? context->getTimeSignature(getStartTime().getMusical()) : TimeSignature();
    // Length fields count from 0, so the highest beat and sixteenth are one below the number in
    // the bar or beat: 3 and 3 in 4/4.
    std::fill(minima, minima + 4, 0);
    maxima[0] = 9998;
    maxima[1] = signature.numerator - 1;
    maxima[2] = 16 / signature.denominator - 1;
    maxima[3] = 98;
    return 4;
}

//------------------------------------------------------------------------------------------
// MediaTimeFormatParam, MediaFrameTypeParam
//------------------------------------------------------------------------------------------

MediaTimeFormatParam::MediaTimeFormatParam(const CString& name) : ListParam(name) {
    // The loop index is stored as the entry's value, so the titles must stay in the order of the
    // TimeFormat numbers.
    LocalizedString* const titles[] = {&kSecondsText, &kSamplesText, &kBarsText, &kFramesText};
    for (int32 format = 0; format < 4; format++)
        appendTitledValue(Variant(format), titles[format]->getText(), -1);
}

tresult MediaTimeFormatParam::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IMenuParameter)
    QUORIX_QUERY_INTERFACE(iid, object, IMenuPresentation)
    return ListParam::queryInterface(iid, object);
}

CString MediaTimeFormatParam::getMenuType() {
    return CString("TreeMenu");
}

void MediaTimeFormatParam::extendMenu(IUnknown* menu) {
    // Hands the menu to the controller, which may add to it while handling the message. A
    // controller without IObserver is passed over.
    if (auto observer = queryInterfacePtr<IObserver>(controller))
        observer->notify(asSubject(), Message(ParamSignals::kExtendMenu, Variant(menu)));
}

MediaFrameTypeParam::MediaFrameTypeParam(const CString& name) : ListParam(name) {
    struct Entry {
        const char* title;
        FrameType type;  // -1: a separator
    };
    // The rows are in menu order and carry the frame type as their value, so a position in the
    // list is not a frame type: 25 fps stands at index 3 and has type 1. Separators take up an
    // index as well.
    static const Entry kEntries[] = {
        {"23.976 fps", 7}, {"24 fps", 0},      {"24.975 fps", 8},     {"25 fps", 1},
        {"-", -1},         {"29.97 dfps", 5},  {"29.97 fps", 4},      {"30 dfps", 3},
        {"30 fps", 2},     {"-", -1},          {"50 fps", 9},         {"59.94 dfps", 10},
        {"59.94 fps", 11}, {"60 dfps", 12},    {"60 fps", 13},
    };
    for (const Entry& entry : kEntries) {
        // A separator is added as plain text without a frame type, which getSelectedFrameType
        // relies on to tell it from a real entry.
        if (entry.type < 0)
            appendString(String::fromASCII(entry.title), -1);
        else
            appendTitledValue(Variant(entry.type), String::fromASCII(entry.title), -1);
    }
}

FrameType MediaFrameTypeParam::getSelectedFrameType() const {
    // Reads the value stored with the entry and not its index. With no selection, or with an entry
    // that holds no boxed Variant, the cast gives null and the result is -1, which callers must
    // not use as a type.
    const auto* entry = dynamic_cast<const Boxed::Variant*>(getSelectedObject());
    return entry ? FrameType(entry->getValue().asInt()) : -1;
}

}  // namespace Quorix
