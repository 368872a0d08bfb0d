// What a theme draws for the item views: its integer metrics, images (with an opacity and
// named frames) and standard parts such as check boxes; and the text helpers that measure and
// shorten a line of text. A theme answers IThemePainter when it draws these itself; otherwise
// the library's plain painter draws them (GetThemePainter).
#pragma once

#include "quorix/gui/graphics.h"

namespace Quorix {

// An image with named frames (states such as "normal" and "pressed"), one of them current.
struct IImageFrames : IUnknown {
    QUORIX_DECLARE_IID(0x6A0F2C3D, 0x58E1, 0x4B97, 0xA3, 0x4C, 0x12, 0x7B, 0xD9, 0x60, 0x8E, 0x25)

    virtual int32 countFrames() = 0;
    // The index of the frame of that name, -1 when the image has none.
    virtual int32 getFrameIndex(const CString& name) = 0;
    virtual int32 getCurrentFrame() = 0;
    // False (nothing changes) outside 0 .. countFrames() - 1.
    virtual bool setCurrentFrame(int32 index) = 0;

protected:
    ~IImageFrames() = default;
};

struct IThemePainter : IUnknown {
    QUORIX_DECLARE_IID(0x0D4E7B92, 0xC615, 0x4F38, 0x91, 0xA7, 0x5E, 0x03, 0xB8, 0x2C, 0x46, 0xF1)

    // Numbered metrics of the theme.
    enum Metric : int32 { kCheckBoxSize = 5 };
    // Standard parts and their states.
    enum Part : int32 { kCheckBoxUnchecked = 2, kCheckBoxChecked = 3 };
    enum PartState : int32 { kStateNormal = 0, kStateDisabled = 3 };

    // 0 for a metric that the theme does not know.
    virtual int32 getThemeMetric(int32 metric) = 0;
    // The image's current frame stretched into rect with that opacity (0 to 1); imageStyle is
    // the item style's word. A null image draws nothing.
    virtual void drawImage(IGraphicsPort& port, IImage* image, const Rect& rect, float opacity, int32 imageStyle) = 0;
    // A standard part in that state filling rect; unknown parts draw nothing.
    virtual void drawPart(IGraphicsPort& port, int32 part, int32 state, const Rect& rect) = 0;

protected:
    ~IThemePainter() = default;
};

// Where a text too long for its width loses characters (TruncateText).
enum TextTruncation : int32 {
    kTruncateNone = 0,
    kTruncateStart = 1,
    kTruncateMiddle = 2,
    kTruncateEnd = 3,
};

}  // namespace Quorix

extern "C" {

// The theme's painter when the theme answers IThemePainter, else the library's plain painter
// (theme may be null). No reference for the caller. The plain painter knows the check box
// size (12), draws images at full opacity as they are and with their alpha scaled otherwise,
// and draws a check box as a filled square with a one-pixel frame and, checked, a mark.
QUORIX_GUI_API Quorix::IThemePainter* GetThemePainter(Quorix::IUnknown* theme);

// The extent {0, 0, width, height} of the text in one line: measured by port when given, else
// by the recording port's fixed metric.
QUORIX_GUI_API void MeasureText(Quorix::Rect& extent, const Quorix::String& text, const Quorix::Font& font,
                                Quorix::IGraphicsPort* port);
// Shortens text to width pixels (measured as MeasureText does): mode kTruncateEnd keeps the
// start and appends "...", kTruncateStart keeps the end, kTruncateMiddle both ends; the dots
// alone when nothing else fits, the empty text when not even they fit. A text that fits, and
// mode kTruncateNone, stay as they are.
QUORIX_GUI_API void TruncateText(Quorix::String& text, Quorix::int32 width, const Quorix::Font& font,
                                 Quorix::int32 mode, Quorix::IGraphicsPort* port);

}  // extern "C"
