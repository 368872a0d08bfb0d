// Parameters of media times: MediaTimeParam holds one MediaTime of a context (its value is the
// time in seconds, its text the time in its own format); MediaTimeLengthParam holds a length
// measured from another MediaTimeParam's time; MediaTimeFormatParam and MediaFrameTypeParam
// choose a time format and a frame rate. The two time parameters also offer their time in
// display segments (ITimeFields) to segmented time controls.
//
//     auto position = adopt(new MediaTimeParam("primaryMediaTime", context));
//     position->setFormat(TimeFormats::kMusical);
//     position->setValue(Variant(2.0), false);   // 2 s: 4 quarter notes at 120 per minute
//     position->toString(text);                  // "0002.01.01.00"
#pragma once

#include "quorix/music/mediatime.h"
#include "quorix/params/listparam.h"

namespace Quorix {

class MediaTimeContext;

// The time of a parameter in display segments: hours, minutes, seconds, milliseconds; the
// sample count; bars, beats, sixteenths, ticks; hours, minutes, seconds, frames (and tenths).
struct ITimeFields : IUnknown {
    QUORIX_DECLARE_IID(0x5D0B8E3C, 0x7E41, 0x4C2A, 0x9A, 0x63, 0x1F, 0x24, 0xB7, 0xC0, 0x5E, 0x91)

    static constexpr int32 kMaxFields = 5;

    virtual int32 getFieldCount() = 0;
    // The fields of the displayed time (with the displayed offset, 100-hour wrap and bars
    // counted from the time zone's start); answers the count.
    virtual int32 getFields(int32 fields[kMaxFields]) = 0;
    // The time from fields and a sign; answers the number of fields used.
    virtual int32 setFields(const int32 fields[kMaxFields], int32 sign) = 0;
    // The characters after fields 1 to 4 (0 where there is none); answers 1 or 4.
    virtual int32 getSeparators(uint32 separators[4]) = 0;
    virtual int32 getFieldWidths(int32 widths[kMaxFields]) = 0;
    virtual int32 getFieldRanges(int32 minima[kMaxFields], int32 maxima[kMaxFields]) = 0;
    // -1 when the displayed time is below zero, else 1.
    virtual int32 getSign() = 0;
    virtual TimeFormat getFormat() = 0;

protected:
    ~ITimeFields() = default;
};

class MediaTimeParam : public Parameter, public ITimeFields {
public:
    DECLARE_CLASS(MediaTimeParam, Parameter)

    // Units of increment and decrement.
    enum StepUnit : int32 { kStepBars = 0, kStepSeconds = 1, kStepFrames = 2 };
    // Bits of flags.
    enum Flags : uint32 {
        kNoDisplayOffset = 1,  // no displayed offsets, 100-hour wrap or zone bar numbering
        kShowFrameTenths = 2   // the frames format has a fifth field, tenths of a frame
    };

    // Format seconds, time 0; the context (may be null) is held and observed.
    explicit MediaTimeParam(const CString& name = CString(), MediaTimeContext* context = nullptr);
    // Shares the context and observes it too.
    MediaTimeParam(const MediaTimeParam& other);
    MediaTimeParam& operator=(const MediaTimeParam&) = delete;
    ~MediaTimeParam() override;

    const MediaTime& getTime() const { return time; }
    MediaTimeContext* getContext() const { return time.getContext(); }
    // Observes the new context instead of the old one; the time keeps its format and number.
    void setContext(MediaTimeContext* context);
    // The value in this parameter's format (through value's context); a new time is announced
    // and, with update, told to the controller.
    void setTime(const MediaTime& value, bool update);
    // The held time converted into the format (0 without a context); announced.
    void setFormat(TimeFormat format);

    int32 stepUnit = kStepBars;
    double maxSeconds = 1.0;
    uint32 timeFlags = 0;  // Flags

    // IUnknown: ITimeFields, then those of Parameter.
    QUORIX_UNKNOWN_FORWARD(Object)

    // IObserver: "changed" from the context is announced as a change of the parameter.
    void notify(ISubject* subject, const IMessage& message) override;

    // IParameter: the value is the time in seconds (range 0 .. maxSeconds).
    int32 getType() const override { return ParamType::kMediaTime; }
    void getValue(Variant& value) const override;
    void setValue(const Variant& value, bool update) override;
    void getMax(Variant& value) const override { value = maxSeconds; }
    void setMax(const Variant& value) override;
    void boundValue(Variant& out, const Variant& in) const override;
    void increment() override;
    void decrement() override;
    void printValue(String& out, const Variant& value) const override;
    void toString(String& out) const override;
    ParamTextResult fromString(const String& text, bool update) override;

    // ITimeFields
    int32 getFieldCount() override;
    int32 getFields(int32 fields[kMaxFields]) override;
    int32 setFields(const int32 fields[kMaxFields], int32 sign) override;
    int32 getSeparators(uint32 separators[4]) override;
    int32 getFieldWidths(int32 widths[kMaxFields]) override;
    int32 getFieldRanges(int32 minima[kMaxFields], int32 maxima[kMaxFields]) override;
    int32 getSign() override;
    TimeFormat getFormat() override { return time.getFormat(); }

protected:
    MediaTime time;

    // The text of a time in this parameter's format (out unchanged without a context).
    virtual void printTime(String& out, const MediaTime& value) const;
    // The displayed offset of the held time in its format; 0 when none shows.
    double getDisplayedOffset() const;
    // Stores a new value and announces it (nothing when it equals the held time).
    void store(double value, bool update);
    // The held time as the display shows it: plus the offset (and wrapped, with wrap).
    MediaTime getDisplayedTime(bool wrap) const;
};

// A length from the time of a start parameter (held and observed). Lengths show no offsets;
// in the musical format they print and read as whole bars, beats, sixteenths and ticks from
// the start time.
class MediaTimeLengthParam : public MediaTimeParam {
public:
    DECLARE_CLASS(MediaTimeLengthParam, MediaTimeParam)

    // On the start's context; with a null start there is no context and nothing changes.
    explicit MediaTimeLengthParam(const CString& name, MediaTimeParam* start);
    MediaTimeLengthParam(const MediaTimeLengthParam& other);
    ~MediaTimeLengthParam() override;

    MediaTimeParam* getStart() const { return start.get(); }
    int32 musicalStyle = 0;  // TimeTextStyle of musical texts

    void notify(ISubject* subject, const IMessage& message) override;
    ParamTextResult fromString(const String& text, bool update) override;
    int32 getFields(int32 fields[kMaxFields]) override;
    int32 setFields(const int32 fields[kMaxFields], int32 sign) override;
    int32 getFieldRanges(int32 minima[kMaxFields], int32 maxima[kMaxFields]) override;

protected:
    void printTime(String& out, const MediaTime& value) const override;

private:
    AutoPtr<MediaTimeParam> start;

    MediaTime getStartTime() const;
};

// The time format choice: entries 0 to 3, "Seconds", "Samples", "Bars", "Frames" (translated,
// scope "MediaTime"). Its menu is a "TreeMenu" and goes to the controller's IObserver as
// "extendMenu".
class MediaTimeFormatParam : public ListParam, public IMenuParameter, public IMenuPresentation {
public:
    DECLARE_CLASS(MediaTimeFormatParam, ListParam)

    explicit MediaTimeFormatParam(const CString& name = CString());
    MediaTimeFormatParam(const MediaTimeFormatParam& other)
        : ListParam(other), IMenuParameter(), IMenuPresentation() {}

    QUORIX_UNKNOWN_FORWARD(Object)

    // IMenuParameter
    void extendMenu(IUnknown* menu) override;

    // IMenuPresentation: "TreeMenu"; the menu is built and chosen from as any other.
    CString getMenuType() override;
    bool buildMenu(IUnknown*, IUnknown*) override { return false; }
    bool onMenuItemChosen(IUnknown*, int32) override { return false; }
};

// The frame rate choice: 15 entries, the frame types with their titles ("23.976 fps" ..
// "60 fps") and two separators.
class MediaFrameTypeParam : public ListParam {
public:
    DECLARE_CLASS(MediaFrameTypeParam, ListParam)

    explicit MediaFrameTypeParam(const CString& name = CString());
    MediaFrameTypeParam(const MediaFrameTypeParam& other) = default;

    // The frame type of the selected entry; -1 for a separator.
    FrameType getSelectedFrameType() const;
};

}  // namespace Quorix
