// The drawn controls: each draws from its visual style's entries (quorix/gui/controls.h).
#include "quorix/gui/controls.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <typeinfo>

namespace Quorix {
namespace {

// Rounds to the nearest pixel with halves going away from zero: 2.5 gives 3 and -2.5 gives -3. The
// cast cuts towards zero, so the half has to carry the value's sign.
int32 controlPixel(float value) {
    return int32(value >= 0 ? value + 0.5f : value - 0.5f);
}

float controlClamp(float value) {
    return value >= 0.0f ? (value <= 1.0f ? value : 1.0f) : 0.0f;  // NaN gives 0
}

// Zero alpha counts as no colour: callers use this to leave out a fill or a line, and to tell that
// no tint was set.
bool controlVisible(const Color& color) {
    return color.getAlpha() != 0;
}

// rect grown evenly on each side that is shorter than side.
Rect controlGrown(const Rect& rect, int32 side) {
    Rect out = rect;
    // The odd pixel goes to the right or bottom so the result is exact: 21 wide grown to 44 has 23
    // extra, 11 on the left and 12 on the right. A side that is long enough stays as it is.
    if (const int32 extra = side - rect.getWidth(); extra > 0) {
        out.left -= extra / 2;
        out.right += extra - extra / 2;
    }
    if (const int32 extra = side - rect.getHeight(); extra > 0) {
        out.top -= extra / 2;
        out.bottom += extra - extra / 2;
    }
    return out;
}

// The relative luminance of a colour (sRGB).
double controlLuminance(const Color& color) {
    auto channel = [](uint32 value) {
        const double c = double(value) / 255.0;
        // Undoes the sRGB curve, which is a straight line near black and a power above it, since
        // luminance has to be summed from linear light.
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.getRed()) + 0.7152 * channel(color.getGreen()) + 0.0722 * channel(color.getBlue());
}

// Contrast ratio, from 1 for equal luminance to 21 for black on white: 1.05 / 0.05. The lighter
// colour goes on top, so the order of the arguments does not matter.
double controlContrast(const Color& a, const Color& b) {
    const double la = controlLuminance(a), lb = controlLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The first count UTF-16 units of text, not ending inside a surrogate pair.
String controlPrefix(const String& text, int32 count) {
    count = std::clamp(count, 0, text.length());
    // A high surrogate as the last unit would lose its partner, so the cut moves back by one. A
    // prefix of 1 of a single emoji is therefore empty.
    if (count > 0 && count < text.length() && text.at(count - 1) >= 0xD800 && text.at(count - 1) <= 0xDBFF)
        count--;
    return text.subString(0, count);
}

const uchar kControlEllipsis = 0x2026;

}  // namespace

// Returns the text unchanged if it fits, else its longest start with an ellipsis, found by binary
// search because each measurement is costly. If not even the ellipsis fits, it is returned alone,
// so the result can be wider than asked.
String FitControlText(IGraphicsPort& port, const String& text, const Font& font, int32 width) {
    if (text.isEmpty() || port.measureString(text, font).x <= width)
        return text;
    // The longest start that fits with the ellipsis after it (the width grows with the length).
    auto cut = [&](int32 count) { return controlPrefix(text, count).append(&kControlEllipsis, 1); };
    // low is a length taken to fit, high the longest still possible. The full length is left out,
    // as it was just measured as too wide.
    int32 low = 0, high = text.length() - 1;
    while (low < high) {
        // Rounded up so that low = middle makes progress; rounded down, low 3 and high 4 would
        // repeat forever. With 10 units of which 6 fit, middle goes 5, 7, 6 and low ends at 6.
        const int32 middle = (low + high + 1) / 2;
        if (port.measureString(cut(middle), font).x <= width)
            low = middle;
        else
            high = middle - 1;
    }
    return cut(low);
}

//------------------------------------------------------------------------------------------
// Control
//------------------------------------------------------------------------------------------

Control::Control(IVisualStyle* style) : style(share(style)) {}

Control::~Control() = default;

// Without a style the lookups answer with Color(0u), 0 and a default font, so a control can be
// drawn with no style at all.
Color Control::color(const char* name) const {
    return style ? style->getColor(CString(name), Color(0u)) : Color(0u);
}

// The unrounded value, for fractions and angles such as "warn" and "sweep"; metric() rounds it for
// lengths in pixels.
float Control::metricValue(const char* name) const {
    return style ? style->getMetric(CString(name), 0.0f) : 0.0f;
}

int32 Control::metric(const char* name) const {
    return controlPixel(metricValue(name));
}

Font Control::font(const char* name) const {
    return style ? style->getFont(CString(name), Font()) : Font();
}

// Remembers recent results, because controls ask for the same text at each draw and FitControlText
// measures repeatedly. An entry counts when everything the fit depends on is equal: width, kind of
// port, scale, font and text.
String Control::fitText(IGraphicsPort& port, const String& text, const Font& textFont, int32 width) const {
    // The port's dynamic type, not its identity: two ports of one type and scale share entries,
    // while different types may measure the same text differently.
    const std::type_index kind(typeid(port));
    const float scale = port.getContentScaleFactor();
    for (const FittedText& entry : fittedTexts)
        if (entry.width == width && entry.port == kind && entry.scale == scale && entry.font == textFont &&
            entry.text.compare(text) == 0)
            return entry.fitted;
    FittedText made{kind, scale, textFont, width, text, FitControlText(port, text, textFont, width)};
    if (fittedTexts.size() < kFittedTexts) {
        fittedTexts.push_back(made);
    } else {
        // Once full, the slots are overwritten in turn, so the list stays at kFittedTexts entries
        // however many texts pass through.
        fittedTexts[nextFittedText] = made;
        nextFittedText = (nextFittedText + 1) % kFittedTexts;
    }
    return made.fitted;
}

// The style can raise the touch size above kMinTouchSize but not lower it.
int32 Control::getTouchSize() const {
    return std::max(kMinTouchSize, metric("touchsize"));
}

Rect Control::hitArea(const Rect& rect) const {
    return controlGrown(rect, getTouchSize());
}

//------------------------------------------------------------------------------------------
// Button and Tab
//------------------------------------------------------------------------------------------

Color Button::faceColor() const {
    // The order is the rule: disabled beats pressed, pressed beats the caller's tint, and the tint
    // beats checked. A tinted button therefore still shows a press, but its face does not show
    // that it is checked.
    if (!state.enabled)
        return color("face.disabled");
    if (state.pressed)
        return color("face.pressed");
    if (controlVisible(state.tint))
        return state.tint;
    return color(state.checked ? "face.checked" : "face");
}

// Must follow the order of faceColor(), or the text would be chosen for a face that is not drawn.
// The tint is passed over while pressed because the face then is "face.pressed".
Color Button::textColor(const Color& face) const {
    if (!state.enabled)
        return color("text.disabled");
    if (controlVisible(state.tint) && !state.pressed) {
        // On the caller's face: the text for light faces or the one for dark faces, whichever
        // stands out more.
        const Color onLight = color("text.onlight"), onDark = color("text.ondark");
        // On a white face, black text scores 21 and white text 1, so black is taken. A tie goes to
        // the text for light faces.
        return controlContrast(onLight, face) >= controlContrast(onDark, face) ? onLight : onDark;
    }
    if (state.pressed)
        return color("text.pressed");
    return color(state.checked ? "text.checked" : "text");
}

// An image takes the place of both texts. Without one, the text has the whole height, or the upper
// half if there is a detail to go below it.
void Button::drawLabel(IGraphicsPort& port, const Rect& rect, const Color& face) const {
    const int32 padding = metric("padding");
    const Rect inner{rect.left + padding, rect.top, rect.right - padding, rect.bottom};
    if (inner.isEmpty())
        return;
    const Color ink = textColor(face);
    if (IImage* image = state.image.get(); image && image->getWidth() > 0 && image->getHeight() > 0) {
        // Centred at its own size, smaller when the place is smaller.
        const int32 side = std::min({inner.getWidth(), rect.getHeight() - 2 * padding,
                                     std::max(image->getWidth(), image->getHeight())});
        if (side <= 0)
            return;
        const int32 left = rect.left + (rect.getWidth() - side) / 2;
        const int32 top = rect.top + (rect.getHeight() - side) / 2;
        port.drawImage(image, {0, 0, image->getWidth(), image->getHeight()}, {left, top, left + side, top + side});
        return;
    }
    const Font textFont = font("textfont");
    const int32 align = metric("align");
    // 1 is left and 2 is right; anything else, including a style without the entry, centres.
    const int32 alignment = (align == 1 ? kAlignLeft : align == 2 ? kAlignRight : kAlignHCenter) | kAlignVCenter;
    if (state.detail.isEmpty()) {
        if (!state.text.isEmpty())
            port.drawString(inner, fitText(port, state.text, textFont, inner.getWidth()), textFont, ink, alignment);
        return;
    }
    const int32 middle = rect.top + rect.getHeight() / 2;
    port.drawString({inner.left, rect.top, inner.right, middle},
                    fitText(port, state.text, textFont, inner.getWidth()), textFont, ink, alignment);
    const Font detailFont = font("detailfont");
    // "text.detail" is meant for the plain face. On a checked, pressed, tinted or disabled face
    // the detail takes the ink already picked for that face.
    const bool lit = state.checked || state.pressed || controlVisible(state.tint) || !state.enabled;
    port.drawString({inner.left, middle, inner.right, rect.bottom},
                    fitText(port, state.detail, detailFont, inner.getWidth()), detailFont,
                    lit ? ink : color("text.detail"), alignment);
}

void Button::draw(IGraphicsPort& port, const Rect& rect) const {
    if (rect.isEmpty())
        return;
    // Worked out once and handed on, because the text colour on a tint depends on the face behind
    // it.
    const Color face = faceColor();
    const int32 radius = metric("radius");
    if (controlVisible(face))
        port.fillRoundRect(rect, radius, radius, face);
    drawLabel(port, rect, face);
}

void Tab::draw(IGraphicsPort& port, const Rect& rect) const {
    Button::draw(port, rect);
    // Limited to the tab's height, so a large metric cannot push the strip above the tab. It is
    // drawn after the button and so lies over its face.
    const int32 indicator = std::min(metric("indicator"), rect.getHeight());
    if (state.checked && indicator > 0 && !rect.isEmpty())
        port.fillRect({rect.left, rect.bottom - indicator, rect.right, rect.bottom}, color("accent"));
}

//------------------------------------------------------------------------------------------
// Toggle
//------------------------------------------------------------------------------------------

Rect Toggle::trackRect(const Rect& rect) const {
    int32 height = metric("trackheight");
    // A missing height, or one larger than the control, means the full height.
    if (height <= 0 || height > rect.getHeight())
        height = rect.getHeight();
    const int32 top = rect.top + (rect.getHeight() - height) / 2;
    return {rect.left, top, rect.right, top + height};
}

Rect Toggle::thumbRect(const Rect& rect) const {
    const Rect track = trackRect(rect);
    const int32 inset = metric("inset");
    // A square with the inset kept on all sides. In a track of 50 by 30 with inset 3 the side is
    // 24, and the thumb's left edge goes from 3 when off to 23 when on.
    const int32 side = std::min(track.getHeight() - 2 * inset, track.getWidth() - 2 * inset);
    // The insets leave no room; the empty rectangle makes draw() leave the thumb out.
    if (side <= 0)
        return Rect();
    const int32 left = state.checked ? track.right - inset - side : track.left + inset;
    const int32 top = track.top + (track.getHeight() - side) / 2;
    return {left, top, left + side, top + side};
}

void Toggle::draw(IGraphicsPort& port, const Rect& rect) const {
    if (rect.isEmpty())
        return;
    const Rect track = trackRect(rect);
    const int32 radius = track.getHeight() / 2;
    // Off looks the same whether enabled or not; the disabled colour shows on a checked toggle.
    const Color face = !state.checked ? color("track") : state.enabled ? color("track.on") : color("track.disabled");
    port.fillRoundRect(track, radius, radius, face);
    const Rect thumb = thumbRect(rect);
    if (!thumb.isEmpty())
        port.fillRoundRect(thumb, thumb.getWidth() / 2, thumb.getWidth() / 2, color("cap"));
}

//------------------------------------------------------------------------------------------
// Fader and Pan
//------------------------------------------------------------------------------------------

namespace {

// Lengths along a fader's travel and across it.
struct ControlAxis {
    // Lets the fader code be written once for both directions: positions are worked out along and
    // across the travel, and make() turns them back into a rectangle.
    bool vertical;
    int32 along(const Rect& r) const { return vertical ? r.getHeight() : r.getWidth(); }
    int32 across(const Rect& r) const { return vertical ? r.getWidth() : r.getHeight(); }
    int32 start(const Rect& r) const { return vertical ? r.top : r.left; }
    int32 acrossStart(const Rect& r) const { return vertical ? r.left : r.top; }
    // The rectangle from a to b along and from c to d across.
    Rect make(int32 a, int32 b, int32 c, int32 d) const { return vertical ? Rect(c, a, d, b) : Rect(a, c, b, d); }
};

}  // namespace

// Judged from the band, not the whole rectangle: a pan of 60 by 80 with a band 24 high is
// horizontal. A square band counts as horizontal too.
bool Fader::isVertical(const Rect& rect) const {
    const Rect band = travelBand(rect);
    return band.getHeight() > band.getWidth();
}

// How far the cap can move: the band's length less the cap's, so 200 with a cap of 30 gives 170.
// It is 0 when the cap fills the band.
int32 Fader::travel(const Rect& rect) const {
    const Rect band = travelBand(rect);
    const ControlAxis axis{isVertical(rect)};
    return std::max(0, axis.along(band) - std::max(0, metric("caplength")));
}

Rect Fader::trackRect(const Rect& rect) const {
    const Rect band = travelBand(rect);
    const ControlAxis axis{isVertical(rect)};
    const int32 across = axis.across(band);
    const int32 width = std::clamp(metric("trackwidth"), 0, across);
    // The track is shortened by half a cap at each end, so its ends lie under the cap's centre at
    // 0 and 1: 15 to 185 for a band of 200 and a cap of 30. The max keeps the end from falling
    // before the start.
    const int32 half = std::max(0, metric("caplength")) / 2;
    const int32 a = axis.start(band) + half, b = axis.start(band) + std::max(half, axis.along(band) - half);
    const int32 c = axis.acrossStart(band) + (across - width) / 2;
    return axis.make(a, b, c, c + width);
}

Rect Fader::capRect(const Rect& rect) const {
    const Rect band = travelBand(rect);
    const ControlAxis axis{isVertical(rect)};
    const int32 across = axis.across(band);
    const int32 capWidth = metric("capwidth");
    // Without a width in the style the cap spans the band.
    const int32 width = capWidth > 0 ? std::min(capWidth, across) : across;
    const int32 length = std::min(std::max(0, metric("caplength")), axis.along(band));
    // Value 1 at the top of a vertical fader.
    const float position = axis.vertical ? 1.0f - controlClamp(state.value) : controlClamp(state.value);
    // In a vertical band of 200 with a cap of 30, value 0.75 gives position 0.25, and 0.25 * 170 =
    // 42.5 rounds to 43, so the cap covers 43 to 73.
    const int32 a = axis.start(band) + controlPixel(position * float(travel(rect)));
    const int32 c = axis.acrossStart(band) + (across - width) / 2;
    return axis.make(a, a + length, c, c + width);
}

Rect Fader::capHitArea(const Rect& rect) const {
    return controlGrown(capRect(rect), getTouchSize());
}

// The inverse of capRect(), measured at the cap's centre: hence the half cap taken off. In a
// vertical band of 200 starting at 0 with a cap of 30, y 58 gives 43 / 170, flipped to about
// 0.747. Points beyond the ends clamp to 0 or 1.
float Fader::valueAt(const Rect& rect, const Point& point) const {
    const int32 span = travel(rect);
    // With no room to move, a point says nothing about the value, and the division below would be
    // by zero.
    if (span <= 0)
        return origin();
    const Rect band = travelBand(rect);
    const ControlAxis axis{isVertical(rect)};
    const int32 half = std::max(0, metric("caplength")) / 2;
    const float along = float((axis.vertical ? point.y : point.x) - axis.start(band) - half) / float(span);
    return controlClamp(axis.vertical ? 1.0f - along : along);
}

void Fader::drawTrack(IGraphicsPort& port, const Rect& rect) const {
    const Rect track = trackRect(rect);
    const int32 radius = metric("radius");
    if (!track.isEmpty())
        port.fillRoundRect(track, radius, radius, color("track"));
}

// Separate from drawTrack() so that Pan can put its middle mark between the two. Within it the cap
// goes over the lit stretch, and the mark over the cap.
void Fader::drawLitAndCap(IGraphicsPort& port, const Rect& rect) const {
    const Rect track = trackRect(rect);
    const int32 radius = metric("radius");
    const Rect cap = capRect(rect);
    const ControlAxis axis{isVertical(rect)};
    // The lit stretch from the origin's cap centre to the value's.
    if (state.enabled && !track.isEmpty()) {
        const Color on = color("track.on");
        // Turned round for a vertical fader just as capRect() does it; the two must agree, or the
        // stretch would not start where the cap rests at the origin.
        const float from = axis.vertical ? 1.0f - origin() : origin();
        const int32 half = std::max(0, metric("caplength")) / 2;
        const int32 a = axis.start(travelBand(rect)) + half + controlPixel(from * float(travel(rect)));
        const int32 b = axis.vertical ? cap.top + half : cap.left + half;
        // The value may lie on either side of the origin, so the ends are sorted. In a horizontal
        // band of 200 with a cap of 30 and origin 0.5, value 0.25 lights 58 to 100. At the origin
        // itself the stretch is empty and not drawn.
        const Rect lit = axis.make(std::min(a, b), std::max(a, b), axis.acrossStart(track),
                                   axis.acrossStart(track) + axis.across(track));
        if (controlVisible(on) && !lit.isEmpty())
            port.fillRoundRect(lit, radius, radius, on);
    }
    if (cap.isEmpty())
        return;
    const int32 capRadius = metric("capradius");
    const Color face = !state.enabled ? color("cap.disabled") : state.pressed ? color("cap.pressed") : color("cap");
    port.fillRoundRect(cap, capRadius, capRadius, face);
    // The line across the cap's middle.
    const Color mark = color("mark");
    const int32 markWidth = metric("markwidth");
    if (controlVisible(mark) && markWidth > 0) {
        // The padding shortens the line at both of its ends, keeping it off the cap's edges.
        const int32 inset = metric("padding");
        if (axis.vertical) {
            const int32 y = cap.top + cap.getHeight() / 2;
            port.drawLine({cap.left + inset, y}, {cap.right - inset, y}, {mark, float(markWidth)});
        } else {
            const int32 x = cap.left + cap.getWidth() / 2;
            port.drawLine({x, cap.top + inset}, {x, cap.bottom - inset}, {mark, float(markWidth)});
        }
    }
}

void Fader::draw(IGraphicsPort& port, const Rect& rect) const {
    if (rect.isEmpty())
        return;
    drawTrack(port, rect);
    drawLitAndCap(port, rect);
}

Rect Pan::travelBand(const Rect& rect) const {
    const int32 height = metric("bandheight");
    // The band then takes the whole rectangle, which leaves valueTextRect() empty, and the value
    // text is not drawn.
    if (height <= 0 || height >= rect.getHeight())
        return rect;
    return {rect.left, rect.top, rect.right, rect.top + height};
}

Rect Pan::valueTextRect(const Rect& rect) const {
    const Rect band = travelBand(rect);
    return {rect.left, band.bottom, rect.right, std::max(band.bottom, rect.bottom)};
}

void Pan::draw(IGraphicsPort& port, const Rect& rect) const {
    if (rect.isEmpty())
        return;
    const Rect band = travelBand(rect);
    drawTrack(port, rect);
    // The middle's mark under the lit stretch and the cap.
    const Color middle = color("middle");
    const int32 markWidth = metric("markwidth");
    if (controlVisible(middle) && markWidth > 0) {
        const int32 padding = metric("padding");
        const int32 x = band.left + band.getWidth() / 2;
        port.drawLine({x, band.top + padding}, {x, band.bottom - padding}, {middle, float(markWidth)});
    }
    drawLitAndCap(port, rect);
    const Rect text = valueTextRect(rect);
    if (!text.isEmpty() && !state.text.isEmpty()) {
        const Font valueFont = font("valuefont");
        port.drawString(text, fitText(port, state.text, valueFont, text.getWidth()), valueFont,
                        color("text.value"), kAlignCenter);
    }
}

//------------------------------------------------------------------------------------------
// Knob
//------------------------------------------------------------------------------------------

Rect Knob::knobRect(const Rect& rect) const {
    Rect area = rect;
    // The label's height is taken off whether or not there is text, so the knob does not change
    // size with it. In 60 by 80 with a label of 16, the side is 60 and the top 2.
    const int32 label = metric("labelheight");
    if (label > 0)
        area.bottom = std::max(area.top, area.bottom - label);
    const int32 side = std::max(0, std::min(area.getWidth(), area.getHeight()));
    const int32 left = area.left + (area.getWidth() - side) / 2;
    const int32 top = area.top + (area.getHeight() - side) / 2;
    return {left, top, left + side, top + side};
}

// Value 0.5 points straight up and the sweep is split evenly around it: a sweep of 270 runs from
// -135 to 135 degrees. Sine gives x and the negated cosine y, because y grows downwards. The tip
// stops short of the ring.
Point Knob::pointerTip(const Rect& rect, float value) const {
    const Rect knob = knobRect(rect);
    const int32 radius = std::max(0, knob.getWidth() / 2 - metric("trackwidth"));
    const double angle = double(controlClamp(value) - 0.5f) * double(metricValue("sweep")) * std::numbers::pi / 180.0;
    const int32 cx = knob.left + knob.getWidth() / 2, cy = knob.top + knob.getHeight() / 2;
    return {cx + controlPixel(float(std::sin(angle) * radius)), cy - controlPixel(float(std::cos(angle) * radius))};
}

// The inverse of pointerTip(), using the direction from the centre and not the distance. With a
// sweep of 270, a point straight to the right is 90 degrees, and 90 / 270 + 0.5 gives about 0.833.
float Knob::valueAt(const Rect& rect, const Point& point) const {
    const Rect knob = knobRect(rect);
    const float sweep = metricValue("sweep");
    const int32 dx = point.x - (knob.left + knob.getWidth() / 2), dy = point.y - (knob.top + knob.getHeight() / 2);
    // The centre itself has no direction, and a sweep of 0 would divide by zero. Written as a
    // negated comparison so that a NaN sweep ends here too.
    if ((dx == 0 && dy == 0) || !(sweep > 0.0f))
        return 0.5f;
    const double degrees = std::atan2(double(dx), double(-dy)) * 180.0 / std::numbers::pi;  // 0 up, clockwise
    // In the gap at the bottom the value clamps to the nearer end, so a point moving across
    // straight down jumps between 1 and 0.
    return controlClamp(float(degrees / double(sweep)) + 0.5f);
}

void Knob::draw(IGraphicsPort& port, const Rect& rect) const {
    const Rect knob = knobRect(rect);
    if (!knob.isEmpty()) {
        const int32 radius = knob.getWidth() / 2;
        // The ring is what remains visible of this disc once the smaller inner one is drawn over
        // it. A disabled knob gets no pointer.
        port.fillRoundRect(knob, radius, radius, color("track"));
        const int32 ring = std::clamp(metric("trackwidth"), 0, radius);
        const Rect inner{knob.left + ring, knob.top + ring, knob.right - ring, knob.bottom - ring};
        if (!inner.isEmpty())
            port.fillRoundRect(inner, radius - ring, radius - ring, color(state.enabled ? "cap" : "cap.disabled"));
        const Point centre{knob.left + radius, knob.top + radius};
        if (const int32 width = metric("markwidth"); width > 0 && state.enabled)
            port.drawLine(centre, pointerTip(rect, state.value), {color("mark"), float(width)});
    }
    const int32 label = metric("labelheight");
    if (label > 0 && !state.text.isEmpty()) {
        const Rect text{rect.left, std::max(rect.top, rect.bottom - label), rect.right, rect.bottom};
        const Font textFont = font("textfont");
        port.drawString(text, fitText(port, state.text, textFont, text.getWidth()), textFont, color("text"),
                        kAlignCenter);
    }
}

//------------------------------------------------------------------------------------------
// ListRow
//------------------------------------------------------------------------------------------

void ListRow::drawCell(IGraphicsPort& port, const Rect& rect, const String& text, int32 alignment, bool detail) const {
    if (rect.isEmpty() || text.isEmpty())
        return;
    const Font cellFont = font(detail ? "detailfont" : "textfont");
    // Checked sets one ink for title and detail alike, so both stay matched to the checked face.
    const Color ink = state.checked ? color("text.checked") : color(detail ? "text.detail" : "text");
    port.drawString(rect, fitText(port, text, cellFont, rect.getWidth()), cellFont, ink,
                    (alignment & (kAlignHCenter | kAlignRight)) | kAlignVCenter);
}

void ListRow::draw(IGraphicsPort& port, const Rect& rect) const {
    if (rect.isEmpty())
        return;
    const int32 radius = metric("radius");
    // Pressed wins over checked, as it does on a button.
    const Color face = color(state.pressed ? "face.pressed" : state.checked ? "face.checked" : "face");
    if (controlVisible(face))
        port.fillRoundRect(rect, radius, radius, face);
    if (const int32 line = std::min(metric("separatorwidth"), rect.getHeight()); line > 0)
        port.fillRect({rect.left, rect.bottom - line, rect.right, rect.bottom}, color("separator"));
    const int32 padding = metric("padding");
    const Rect inner{rect.left + padding, rect.top, rect.right - padding, rect.bottom};
    if (inner.isEmpty())
        return;
    // The detail takes at most half the row, the title the rest.
    int32 detailWidth = 0;
    // In an inner width of 200, a detail measuring 130 is held to 100; drawCell() then shortens it
    // to fit.
    if (!state.detail.isEmpty())
        detailWidth = std::min(port.measureString(state.detail, font("detailfont")).x, inner.getWidth() / 2);
    // The padding also serves as the gap between the two. With 200 inside, a detail of 100 and
    // padding 8, the title gets 92; if nothing is left, the max below makes an empty cell that
    // drawCell() skips.
    const int32 titleRight = detailWidth > 0 ? inner.right - detailWidth - padding : inner.right;
    drawCell(port, {inner.left, inner.top, std::max(inner.left, titleRight), inner.bottom}, state.text, kAlignLeft, false);
    if (detailWidth > 0)
        drawCell(port, {inner.right - detailWidth, inner.top, inner.right, inner.bottom}, state.detail, kAlignRight, true);
}

//------------------------------------------------------------------------------------------
// TextField
//------------------------------------------------------------------------------------------

Rect TextField::textRect(const Rect& rect) const {
    // The max below keeps the right edge from passing the left in a narrow field; the rectangle is
    // then empty and draw() stops after the frame.
    const int32 inset = metric("padding") + std::max(0, metric("borderwidth"));
    return {rect.left + inset, rect.top, std::max(rect.left + inset, rect.right - inset), rect.bottom};
}

// Worked out anew from the caret at each call, with no scroll position stored; drawing, caretX()
// and offsetAt() share it and so agree. In an inner width of 100, a caret at 130 and 2 wide gives
// 32, which puts it against the right edge.
int32 TextField::scrollOffset(IGraphicsPort& port, const Rect& rect) const {
    if (!state.focused)
        return 0;
    const Font textFont = font("textfont");
    const int32 caret = port.measureString(controlPrefix(state.text, state.caret), textFont).x;
    return std::max(0, caret + std::max(0, metric("caretwidth")) - textRect(rect).getWidth());
}

int32 TextField::caretX(IGraphicsPort& port, const Rect& rect) const {
    const int32 caret = port.measureString(controlPrefix(state.text, state.caret), font("textfont")).x;
    return textRect(rect).left - scrollOffset(port, rect) + caret;
}

// Measures the text up to each position and takes the nearest. With positions at 0, 8 and 15, a
// point 5 in gives 1. A tie stays with the earlier position, and points outside the text give its
// start or end.
int32 TextField::offsetAt(IGraphicsPort& port, const Rect& rect, int32 x) const {
    const Font textFont = font("textfont");
    const int32 origin = textRect(rect).left - scrollOffset(port, rect);
    int32 best = 0, bestDistance = std::abs(x - origin);
    for (int32 i = 1; i <= state.text.length(); i++) {
        if (i < state.text.length() && state.text.at(i) >= 0xDC00 && state.text.at(i) <= 0xDFFF)
            continue;  // inside a surrogate pair
        const int32 distance = std::abs(x - origin - port.measureString(state.text.subString(0, i), textFont).x);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

void TextField::draw(IGraphicsPort& port, const Rect& rect) const {
    if (rect.isEmpty())
        return;
    const int32 radius = metric("radius");
    port.fillRoundRect(rect, radius, radius, color(state.enabled ? "face" : "face.disabled"));
    if (const int32 border = metric("borderwidth"); border > 0)
        port.drawRoundRect(rect, radius, radius, {color(state.focused ? "border.focused" : "border"), float(border)});
    const Rect inner = textRect(rect);
    if (inner.isEmpty())
        return;
    const Font textFont = font("textfont");
    if (!state.focused) {
        const bool placeholder = state.text.isEmpty();
        // The detail serves as the placeholder while the text is empty. Unfocused text is
        // shortened with an ellipsis; focused text is scrolled instead.
        const String& shown = placeholder ? state.detail : state.text;
        if (!shown.isEmpty())
            port.drawString(inner, fitText(port, shown, textFont, inner.getWidth()), textFont,
                            color(!state.enabled ? "text.disabled" : placeholder ? "text.placeholder" : "text"),
                            kAlignLeft | kAlignVCenter);
        return;
    }
    // Editing: the line moved left as far as keeps the caret inside, cut at the inner edges.
    const int32 left = inner.left - scrollOffset(port, rect);
    const Point extent = port.measureString(state.text, textFont);
    const int32 lineHeight = std::min(extent.y, rect.getHeight());
    const int32 top = rect.top + (rect.getHeight() - lineHeight) / 2;
    // Paired with restoreState() at the end; a return added in between would leave the clip on the
    // port for whatever is drawn next.
    port.saveState();
    port.addClip(inner);
    const int32 length = state.text.length();
    // The selection may be given backwards and may reach past the text: 7 and 3 become 3 to 7.
    // Equal ends mean that nothing is selected.
    const int32 start = std::clamp(std::min(state.selectionStart, state.selectionEnd), 0, length);
    const int32 end = std::clamp(std::max(state.selectionStart, state.selectionEnd), 0, length);
    if (start < end) {
        const int32 from = port.measureString(controlPrefix(state.text, start), textFont).x;
        const int32 to = port.measureString(controlPrefix(state.text, end), textFont).x;
        port.fillRect({left + from, top, left + to, top + lineHeight}, color("selection"));
    }
    // Drawn whole, in a rectangle widened to the line's full extent, because the selection and
    // caret positions were measured on the unshortened text. The clip cuts off what sticks out.
    if (!state.text.isEmpty())
        port.drawString({left, rect.top, std::max(inner.right, left + extent.x), rect.bottom}, state.text, textFont,
                        color("text"), kAlignLeft | kAlignVCenter);
    if (const int32 width = metric("caretwidth"); width > 0) {
        const int32 x = caretX(port, rect);
        port.fillRect({x, top, x + width, top + lineHeight}, color("caret"));
    }
    port.restoreState();
}

//------------------------------------------------------------------------------------------
// Meter
//------------------------------------------------------------------------------------------

Rect Meter::levelRect(const Rect& rect, float from, float to) const {
    // Turns a range of levels into pixels, upwards in a tall meter and to the right in a wide one.
    // Both ends are rounded from the same base, so zones that share a limit meet without a gap or
    // overlap.
    from = controlClamp(from);
    to = controlClamp(to);
    if (rect.getHeight() > rect.getWidth()) {
        const int32 height = rect.getHeight();
        return {rect.left, rect.bottom - controlPixel(to * float(height)), rect.right,
                rect.bottom - controlPixel(from * float(height))};
    }
    const int32 width = rect.getWidth();
    return {rect.left + controlPixel(from * float(width)), rect.top, rect.left + controlPixel(to * float(width)),
            rect.bottom};
}

void Meter::draw(IGraphicsPort& port, const Rect& rect) const {
    if (rect.isEmpty())
        return;
    const int32 radius = metric("radius");
    port.fillRoundRect(rect, radius, radius, color("track"));
    // A zone without its value in the style starts at the top: the level colour goes on.
    const float warn = metricValue("warn") > 0.0f ? controlClamp(metricValue("warn")) : 1.0f;
    // Held at or above warn, so the zones cannot run backwards.
    const float clip = metricValue("clip") > 0.0f ? std::max(warn, controlClamp(metricValue("clip"))) : 1.0f;
    const float level = controlClamp(state.value);
    const struct {
        float from, to;
        const char* color;
    } zones[] = {{0.0f, std::min(level, warn), "level"},
                 {warn, std::min(level, clip), "level.warn"},
                 {clip, level, "level.clip"}};
    // With warn 0.7, clip 0.95 and level 0.9, the first zone is 0 to 0.7 and the second 0.7 to
    // 0.9; the third would end before it starts and is skipped.
    for (const auto& zone : zones)
        if (zone.to > zone.from)
            if (const Rect part = levelRect(rect, zone.from, zone.to); !part.isEmpty())
                port.fillRect(part, color(zone.color));
    const int32 width = metric("peakwidth");
    // A negative peak means that there is no marker to draw.
    if (state.peak >= 0.0f && width > 0) {
        const Rect at = levelRect(rect, 0.0f, state.peak);
        if (rect.getHeight() > rect.getWidth()) {
            // The marker hangs down from the peak's height, but near 0 it is lifted to keep its
            // full width: with the bottom at 200 and a width of 2, peak 0 puts its top at 198. The
            // wide meter below mirrors this.
            const int32 top = std::min(at.top, rect.bottom - width);
            port.fillRect({rect.left, std::max(rect.top, top), rect.right, std::min(rect.bottom, top + width)},
                          color("peak"));
        } else {
            const int32 right = std::max(at.right, rect.left + width);
            port.fillRect({std::max(rect.left, right - width), rect.top, std::min(rect.right, right), rect.bottom},
                          color("peak"));
        }
    }
}

}  // namespace Quorix

// Looks the style up as the control's name plus its variant, so "Fader" in dark asks the theme for
// "Fader.Dark". A null theme or name gives null.
Quorix::IVisualStyle* FindControlStyle(Quorix::ITheme* theme, const char* control, bool dark) {
    if (!theme || !control)
        return nullptr;
    std::string name(control);
    name += dark ? ".Dark" : ".Light";
    return theme->getStyle(Quorix::CString(name.c_str()));
}
