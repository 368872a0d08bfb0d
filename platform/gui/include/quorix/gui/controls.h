// The drawn controls: button, toggle, fader, pan, knob, list row, tab, text field and meter.
// Each reads the state the caller gives it (ControlState) and draws itself through a graphics
// port from its visual style alone: every colour, font, radius and size comes from the style,
// so a skin changes the look and the dark and light styles of a skin give the two schemes.
//
//     Button play(FindControlStyle(theme, kButtonStyle, dark));
//     play.state.text = String::fromASCII("Play");
//     play.state.checked = playing;
//     play.draw(port, rect);
//     if (play.hitTest(rect, where)) ...             // at least 44 x 44 around rect
//
// The entries a control reads from its style (a missing entry draws as transparent, or 0):
//
//   every control  Metric "touchsize"     the side its touch area has at least (never below
//                                         kMinTouchSize)
//   Button, Tab    Color  "face", "face.pressed", "face.checked", "face.disabled",
//                         "text", "text.pressed", "text.checked", "text.disabled", "text.detail"
//                         (the second line on a plain face), "text.onlight" and "text.ondark"
//                         (on a tint: whichever stands out more), "accent"
//                  Metric "radius", "padding", "align" (of the texts: 0 centred, 1 left, 2 right),
//                         "indicator" (tab: the height of the bar under a checked tab, in
//                         "accent")
//                  Font   "textfont", "detailfont" (a second line under the text)
//   Toggle         Color  "track", "track.on", "track.disabled", "cap"
//                  Metric "trackheight" (0: the whole height), "inset" (of the thumb)
//   Fader, Pan     Color  "track", "track.on" (from the zero end, from the middle for a pan,
//                         to the cap), "cap", "cap.pressed", "mark" (the line across the cap),
//                         "middle" (a pan's line at its middle), "cap.disabled", "text.value"
//                  Metric "trackwidth", "radius" (track), "capradius", "capwidth" (across the
//                         travel; 0: all of it), "caplength" (along it), "markwidth",
//                         "padding" (of the lines from the cap's and the band's edges),
//                         "bandheight" (pan: the height of the track band over the value
//                         text; 0: all)
//                  Font   "valuefont" (the pan's value text)
//   Knob           Color  "track", "cap", "cap.disabled", "mark", "text"
//                  Metric "trackwidth" (the ring), "markwidth", "sweep" (degrees from the
//                         lowest to the highest value), "labelheight" (the label's line
//                         under the knob; 0: none)
//                  Font   "textfont"
//   ListRow        Color  "face", "face.pressed", "face.checked", "text", "text.checked",
//                         "text.detail", "separator"
//                  Metric "padding", "radius", "separatorwidth"
//                  Font   "textfont", "detailfont" (the detail, right aligned)
//   TextField      Color  "face", "face.disabled", "border", "border.focused", "text",
//                         "text.disabled", "text.placeholder", "caret", "selection"
//                  Metric "radius", "padding", "borderwidth", "caretwidth"
//                  Font   "textfont"
//   Meter          Color  "track", "level", "level.warn", "level.clip", "peak"
//                  Metric "radius", "warn", "clip" (the values from which the level takes the
//                         warning and the clip colour), "peakwidth"
//
// A vertical fader or meter is one taller than wide; value 0 lies at its bottom (a horizontal
// one: its left).
#pragma once

#include <typeindex>
#include <vector>

#include "quorix/autoptr.h"
#include "quorix/gui/graphics.h"
#include "quorix/gui/view.h"

namespace Quorix {

// The least side of a control's touch area in logical pixels, whatever its style says.
constexpr int32 kMinTouchSize = 44;

// The skin's styles of the controls: the name with ".Dark" or ".Light" after it names the
// style of the scheme ("Control.Button.Dark").
inline constexpr const char* kButtonStyle = "Control.Button";
inline constexpr const char* kSmallButtonStyle = "Control.SmallButton";  // view modes, steps
inline constexpr const char* kMuteButtonStyle = "Control.MuteButton";
inline constexpr const char* kSoloButtonStyle = "Control.SoloButton";
inline constexpr const char* kRecordButtonStyle = "Control.RecordButton";
inline constexpr const char* kPadStyle = "Control.Pad";  // a number over a detail
inline constexpr const char* kToggleStyle = "Control.Toggle";
inline constexpr const char* kFaderStyle = "Control.Fader";
inline constexpr const char* kSendFaderStyle = "Control.SendFader";
inline constexpr const char* kPanStyle = "Control.Pan";
inline constexpr const char* kKnobStyle = "Control.Knob";
inline constexpr const char* kListRowStyle = "Control.ListRow";
inline constexpr const char* kTabStyle = "Control.Tab";
inline constexpr const char* kTextFieldStyle = "Control.TextField";
inline constexpr const char* kMeterStyle = "Control.Meter";
// Buttons that take no touches: texts and faces of the pages.
inline constexpr const char* kHeadingStyle = "Control.Heading";  // a page's or a sheet's title
inline constexpr const char* kCaptionStyle = "Control.Caption";  // a small dim text
inline constexpr const char* kPanelStyle = "Control.Panel";      // the face under a group
inline constexpr const char* kBannerStyle = "Control.Banner";    // a message that asks to be read

inline constexpr const char* kControlStyles[] = {
    kButtonStyle, kSmallButtonStyle, kMuteButtonStyle, kSoloButtonStyle, kRecordButtonStyle,
    kPadStyle,    kToggleStyle,      kFaderStyle,      kSendFaderStyle,  kPanStyle,
    kKnobStyle,   kListRowStyle,     kTabStyle,        kTextFieldStyle,  kMeterStyle,
    kHeadingStyle, kCaptionStyle,    kPanelStyle,      kBannerStyle,
};

// What a control shows. Texts are UTF-16 as the port draws them.
struct ControlState {
    bool enabled = true;
    bool pressed = false;
    bool checked = false;  // a toggle on, a tab or row selected, a button lit
    bool focused = false;  // a text field being edited: its caret and selection show
    float value = 0;       // 0 .. 1: fader, pan, knob, meter level
    float peak = -1;       // a meter's held peak in 0 .. 1; below 0: none
    String text;           // label, title, a field's text, a pan's value text
    String detail;         // a second line, a row's detail, a field's placeholder
    Color tint{0};         // a face of the caller's (a channel's, a command's); no alpha: the style's
    AutoPtr<IImage> image; // a button's icon in place of its text
    int32 caret = 0;       // a text field's caret and selection, in UTF-16 units
    int32 selectionStart = 0;
    int32 selectionEnd = 0;
};

class QUORIX_GUI_API Control {
public:
    // The control shares the style (null draws nothing).
    explicit Control(IVisualStyle* style);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    IVisualStyle* getStyle() const { return style.get(); }
    void setStyle(IVisualStyle* newStyle) { style = share(newStyle); }

    // Draws the control filling rect (the port's coordinates).
    virtual void draw(IGraphicsPort& port, const Rect& rect) const = 0;
    // The area that takes the control's touches: rect grown evenly on the sides where it is
    // shorter than the touch size (at least kMinTouchSize).
    virtual Rect hitArea(const Rect& rect) const;
    bool hitTest(const Rect& rect, const Point& point) const { return hitArea(rect).pointInside(point); }
    // The side a touch area has at least: the style's "touchsize", never below kMinTouchSize.
    int32 getTouchSize() const;

    ControlState state;

    // The text cut to width as FitControlText cuts it, kept for the next draw: a control draws
    // the same texts frame after frame, and measuring them is most of the cost of its drawing.
    // The control keeps the last kFittedTexts of them (for a kind of port and its scale).
    static constexpr size_t kFittedTexts = 8;
    String fitText(IGraphicsPort& port, const String& text, const Font& font, int32 width) const;

protected:
    Color color(const char* name) const;
    int32 metric(const char* name) const;  // rounded to whole pixels
    float metricValue(const char* name) const;
    Font font(const char* name) const;

private:
    struct FittedText {
        std::type_index port;
        float scale;
        Font font;
        int32 width;
        String text;
        String fitted;
    };
    AutoPtr<IVisualStyle> style;
    mutable std::vector<FittedText> fittedTexts;
    mutable size_t nextFittedText = 0;  // the entry a new text takes once all are in use
};

// A face with a label (or icon), and a second line under it when state.detail is set. A text
// that takes no touches (a heading, a caption, a banner) and a bare face (a panel) are buttons
// in their styles too.
class QUORIX_GUI_API Button : public Control {
public:
    using Control::Control;
    void draw(IGraphicsPort& port, const Rect& rect) const override;

protected:
    Color faceColor() const;
    Color textColor(const Color& face) const;
    void drawLabel(IGraphicsPort& port, const Rect& rect, const Color& face) const;
};

// A tab of a row of tabs: a button with a bar under it while it is the tab shown (checked).
class QUORIX_GUI_API Tab : public Button {
public:
    using Button::Button;
    void draw(IGraphicsPort& port, const Rect& rect) const override;
};

// A switch: a rounded track lit while checked, its thumb at the end of its state.
class QUORIX_GUI_API Toggle : public Control {
public:
    using Control::Control;
    void draw(IGraphicsPort& port, const Rect& rect) const override;
    // The track and the thumb as draw places them.
    Rect trackRect(const Rect& rect) const;
    Rect thumbRect(const Rect& rect) const;
};

// A slider of state.value along a track: vertical when taller than wide.
class QUORIX_GUI_API Fader : public Control {
public:
    using Control::Control;
    void draw(IGraphicsPort& port, const Rect& rect) const override;

    bool isVertical(const Rect& rect) const;
    // The band the track and the cap lie in (rect, or a pan's band over its text).
    virtual Rect travelBand(const Rect& rect) const { return rect; }
    // The track (centred across the band, between the cap's half lengths at the ends).
    Rect trackRect(const Rect& rect) const;
    // The cap at state.value.
    Rect capRect(const Rect& rect) const;
    // The cap's touch area: the cap grown to the touch size, centred on it.
    Rect capHitArea(const Rect& rect) const;
    // The value whose cap centre is nearest to point, 0 .. 1; origin() when the band has no
    // travel.
    float valueAt(const Rect& rect, const Point& point) const;
    // Where the lit stretch of the track starts: 0 (a pan: its middle, 0.5).
    virtual float origin() const { return 0.0f; }

protected:
    // The pixels the cap's start moves over from value 0 to 1.
    int32 travel(const Rect& rect) const;
    void drawTrack(IGraphicsPort& port, const Rect& rect) const;
    void drawLitAndCap(IGraphicsPort& port, const Rect& rect) const;
};

// A horizontal fader around a middle (0.5) with state.text (the value) written under it.
class QUORIX_GUI_API Pan : public Fader {
public:
    using Fader::Fader;
    void draw(IGraphicsPort& port, const Rect& rect) const override;
    Rect travelBand(const Rect& rect) const override;
    float origin() const override { return 0.5f; }
    Rect valueTextRect(const Rect& rect) const;
};

// A round knob: a ring, a pointer at the value's angle (value 0 at half the sweep left of up,
// 1 at half the sweep right of it) and state.text as a label under it.
class QUORIX_GUI_API Knob : public Control {
public:
    using Control::Control;
    void draw(IGraphicsPort& port, const Rect& rect) const override;
    // The knob's circle (a square), centred in the area over the label.
    Rect knobRect(const Rect& rect) const;
    // The value whose pointer points at point (angles beyond the sweep give the nearer end);
    // the knob's centre gives 0.5.
    float valueAt(const Rect& rect, const Point& point) const;
    // Where the pointer's tip is drawn at value.
    Point pointerTip(const Rect& rect, float value) const;
};

// A row of a list: its face (checked: selected), state.text at the left, state.detail at the
// right and a separator line along its bottom.
class QUORIX_GUI_API ListRow : public Control {
public:
    using Control::Control;
    void draw(IGraphicsPort& port, const Rect& rect) const override;
    // One more cell of the row's text in rect (the text's colour of the row's state), cut to it.
    void drawCell(IGraphicsPort& port, const Rect& rect, const String& text, int32 alignment, bool detail) const;
};

// One line of text: a framed face, the text (state.detail in its place while it is empty and
// not focused), and while focused the selection and the caret. A text longer than the field
// moves left as far as keeps the caret inside.
class QUORIX_GUI_API TextField : public Control {
public:
    using Control::Control;
    void draw(IGraphicsPort& port, const Rect& rect) const override;
    // The rectangle of the text inside the frame and padding.
    Rect textRect(const Rect& rect) const;
    // The caret's left edge as draw places it.
    int32 caretX(IGraphicsPort& port, const Rect& rect) const;
    // The caret offset (UTF-16 units) between characters nearest to x.
    int32 offsetAt(IGraphicsPort& port, const Rect& rect, int32 x) const;

private:
    int32 scrollOffset(IGraphicsPort& port, const Rect& rect) const;
};

// A level bar: state.value filled from the bottom (left) in the level colour, then the warning
// and the clip colours above their values; state.peak as a line.
class QUORIX_GUI_API Meter : public Control {
public:
    using Control::Control;
    void draw(IGraphicsPort& port, const Rect& rect) const override;
    // The stretch of the bar from value from to value to.
    Rect levelRect(const Rect& rect, float from, float to) const;
};

// The truncation the controls use: the text cut to width with "…" at its end when it does not
// fit (measured by port); the ellipsis alone when nothing more fits.
QUORIX_GUI_API String FitControlText(IGraphicsPort& port, const String& text, const Font& font, int32 width);

}  // namespace Quorix

extern "C" {

// The style of the scheme for that control ("Control.Button" gives "Control.Button.Dark" when
// dark), or null when the theme (may be null) has none. No reference.
QUORIX_GUI_API Quorix::IVisualStyle* FindControlStyle(Quorix::ITheme* theme, const char* control, bool dark);

}  // extern "C"
