/*
 * Paints a pitch scale as a piano keyboard or as a column or row of drum pads, and finds the pitch
 * under a point. A style is loaded first into colours, images and switches; a draw then works out
 * the key rectangles from the scale's pixel positions, picks a colour or image frame by each key's
 * state, and adds markers and names on top. The keyboard's white keys reach under the black ones,
 * so painting goes from white to black and hit testing from black to white. Keyboard rectangles
 * for hit testing are kept until the scale's geometry stamp or the bounds change.
 */
#include "tessaly/views/scale/pitchscalepainter.h"

#include "tessaly/views/control/guiconstants.h"
#include "tessaly/views/scale/scalestyle.h"

#include <algorithm>
#include <cmath>

namespace Tessaly {

DEFINE_CLASS_ABSTRACT(PitchScalePainter, Object)
DEFINE_CLASS(KeyboardScalePainter, PitchScalePainter)
DEFINE_CLASS(DrumScalePainter, PitchScalePainter)

namespace {

constexpr int32 kPitches = PitchScale::kPitchCount;

int32 pitchClass(int32 pitch) {
    return ((pitch % 12) + 12) % 12;
}

bool meets(const Rect& a, const Rect& b) {
    return !a.intersected(b).isEmpty();
}

// Negative amounts grow the rectangle; drawColors uses that to widen thin line boxes before
// testing them against the update.
Rect inset(const Rect& r, int32 dx, int32 dy) {
    return {r.left + dx, r.top + dy, r.right - dx, r.bottom - dy};
}

Color withAlpha(const Color& c, uint8 alpha) {
    return Color(c.getRed(), c.getGreen(), c.getBlue(), alpha);
}

// Colours of pitch information: red, green, blue, alpha bytes from the highest.
Color infoColor(uint32 rgba) {
    // 0xFF800040 gives red 255, green 128, blue 0 and alpha 64.
    return Color(uint8(rgba >> 24), uint8(rgba >> 16), uint8(rgba >> 8), uint8(rgba));
}

const CString& frameName(int32 state) {
    // Static because the function returns references, which have to stay valid after the call.
    static const CString disabled("disabled");
    static const CString selected("selected");
    switch (state) {
        case PitchScalePainter::kHover:
            return FrameNames::kMouseOver;
        case PitchScalePainter::kPressed:
            return FrameNames::kPressed;
        case PitchScalePainter::kDisabled:
            return disabled;
        case PitchScalePainter::kSelected:
            return selected;
        default:
            return FrameNames::kNormal;
    }
}

// Pixels per pitch, at least 1.
int32 pitchSpan(PitchScale* scale) {
    // A zoom factor of 0.04 gives 25 pixels; one of 3 gives 0.33, which rounds to 0 and is raised
    // to 1.
    return std::max(1, roundHalfAway(1.0 / scale->getZoomFactor()));
}

// The part of the lower black key's width that the white key covers.
double lowerShareFactor(int32 pitch) {
    // C and F get 0 because the key below them is white, and so do black pitches.
    switch (pitchClass(pitch)) {
        case 2:
            return 0.31;
        case 4:
            return 0.68;
        case 7:
            return 0.28;
        case 9:
            return 0.5;
        case 11:
            return 0.73;
        default:
            return 0;
    }
}

int32 shareBelow(int32 pitch, int32 span) {
    return roundHalfAway(span * lowerShareFactor(pitch));
}

int32 shareAbove(int32 pitch, int32 span) {
    switch (pitchClass(pitch)) {
        case 0:
        case 2:
        case 5:
        case 7:
        case 9:
            // The black key's width is split between its two white neighbours, so this is what the
            // next white key leaves over. With a span of 20, D covers round(20 * 0.31) = 6 pixels
            // of C# and C the other 14; they meet without gap or overlap. E and B have no black
            // key above and get 0.
            return span - shareBelow(pitch + 2, span);  // the next white key
        default:
            return 0;
    }
}

// A key of the keyboard from the pixel positions of the pitches (pixel(q)) and the span.
template <typename PixelOf>
Rect keyRect(const PixelOf& pixel, int32 p, int32 span, const Rect& bounds, bool vertical) {
    const auto spanBetween = [&](int32 a, int32 b) {
        // Distances are measured between actual pixel positions, which can differ by a pixel from
        // the rounded span. When two pitches fall on the same pixel the distance would be 0, and
        // the span stands in.
        const int32 d = std::abs(pixel(a) - pixel(b));
        return d != 0 ? d : span;
    };
    Rect out;
    const bool black = PitchScalePainter::isBlackPitch(p);
    if (vertical) {
        // Higher pitches lie further up, so a key runs from its own position down to that of the
        // pitch below. Pitch 0 has none below, and its lower edge comes from the span instead.
        out = {bounds.left, pixel(p), bounds.right, pixel(p - 1)};
        if (p == 0)
            out.bottom = pixel(0) + span;
        if (black) {
            // Black keys take 65 percent of the depth, from the left or top edge: 65 pixels of
            // 100. White keys show in the rest.
            out.right = bounds.left + int32(0.65 * bounds.getWidth());
        } else {
            // The white key grows over its share of the black key on either side. The black key
            // below spans the positions of p - 1 and p - 2, the one above those of p and p + 1,
            // hence the different pairs; the horizontal branch mirrors them.
            out.bottom += shareBelow(p, spanBetween(p - 1, p - 2));
            out.top -= shareAbove(p, spanBetween(p, p + 1));
        }
    } else {
        out = {pixel(p), bounds.top, pixel(p + 1), bounds.bottom};
        // The last pitch has no following pitch to end at, so its right edge is built from the
        // span.
        if (p + 1 >= kPitches)
            out.right = pixel(p) + span;
        if (black) {
            out.bottom = bounds.top + int32(0.65 * bounds.getHeight());
        } else {
            out.left -= shareBelow(p, spanBetween(p, p - 1));
            out.right += shareAbove(p, spanBetween(p + 1, p + 2));
        }
    }
    return out;
}

void setFrame(IImage* image, const CString& name) {
    // An image without frames is left as it is and looks the same in each state.
    if (auto frames = queryBorrowed<IImageFrames>(image))
        frames->setCurrentFrame(name);
}

void drawWholeImage(IGraphicsPort& port, IImage* image, const Rect& destination) {
    port.drawImage(image, Rect(0, 0, image->getWidth(), image->getHeight()), destination);
}

int32 luma(const Color& c) {
    // The weights add up to 1000, so white gives 255 and black 0, in whole numbers.
    return (299 * c.getRed() + 587 * c.getGreen() + 114 * c.getBlue()) / 1000;
}

// Brightness apart below which a name cannot be read on its key.
constexpr int32 kReadableContrast = 80;

}  // namespace

//------------------------------------------------------------------------------------------
// PitchScalePainter
//------------------------------------------------------------------------------------------

PitchScalePainter::PitchScalePainter() : font(getDefaultFont()) {
    // Without a style the black-key variants still have to exist, so they are derived from the
    // default colours.
    deriveBlackColors(nullptr);
}

bool PitchScalePainter::isBlackPitch(int32 pitch) {
    const int32 c = pitchClass(pitch);
    return c == 1 || c == 3 || c == 6 || c == 8 || c == 10;
}

bool PitchScalePainter::isVertical(PitchScale* scale) {
    return scale->getOrientation() != Scale::kHorizontal;
}

Color PitchScalePainter::addBrightness(const Color& color, float amount) {
    // An amount of 0.3 adds 76.5 to each channel and cuts the fraction: 100 becomes 176, while 200
    // stops at 255. Alpha stays as it is.
    auto add = [amount](uint8 c) { return uint8(std::clamp(int32(c + amount * 255.0f), 0, 255)); };
    return Color(add(color.getRed()), add(color.getGreen()), add(color.getBlue()), color.getAlpha());
}

void PitchScalePainter::deriveBlackColors(IVisualStyle* style) {
    // A style that sets just the plain state colours gets matching lighter ones for black keys;
    // explicit entries in the style then replace these.
    hiliteBlack = addBrightness(hilite, 0.3f);
    selectBlack = addBrightness(select, 0.3f);
    pressedBlack = addBrightness(pressed, 0.1f);
    if (!style)
        return;
    hiliteBlack = style->getColor(CString("hiliteblack"), hiliteBlack);
    selectBlack = style->getColor(CString("selectblack"), selectBlack);
    pressedBlack = style->getColor(CString("pressedblack"), pressedBlack);
}

void PitchScalePainter::updateStyle(IVisualStyle* style) {
    if (!style)
        return;
    // Most settings pass their present value as the fallback, so a style that lacks an entry
    // leaves it unchanged.
    font = style->getFont(StyleKeys::kTextFont, getDefaultFont());
    minFontSize = style->getMetric(CString("minfontsize"), minFontSize);
    struct Entry {
        const char* key;
        Color* color;
    } const colors[] = {{"whitekey", &whiteKey},       {"blackkey", &blackKey},     {"border", &border},
                        {"hilite", &hilite},           {"hiliteblack", &hiliteBlack}, {"select", &select},
                        {"selectblack", &selectBlack}, {"pressed", &pressed},       {"pressedblack", &pressedBlack},
                        {"disabled", &disabled},       {"scalemark", &scaleMark},   {"keyswitch", &keySwitch},
                        {"assigned", &assigned},       {"textcolor", &textColor}};
    for (const Entry& e : colors)
        *e.color = style->getColor(CString(e.key), *e.color);
    // The images have no such fallback: whatever the style answers replaces the former ones.
    whiteKeyImage = share(style->getImage(CString("whitekey")));
    blackKeyImage = share(style->getImage(CString("blackkey")));
    pitchInfoMarkers = style->getMetric(CString("pitchinfomarkers"), pitchInfoMarkers ? 1.0f : 0.0f) != 0;
    allWhiteKeyNames = style->getMetric(CString("allwhitekeynames"), allWhiteKeyNames ? 1.0f : 0.0f) != 0;
    keySwitchColors = style->getMetric(CString("keyswitchcolors"), keySwitchColors ? 1.0f : 0.0f) != 0;
    textOffset = int32(style->getMetric(CString("textoffset"), float(textOffset)));
    // This has to follow the colour loop, because the black-key colours are derived from the
    // hilite, select and pressed colours just read.
    deriveBlackColors(style);
}

int32 PitchScalePainter::getKeyState(PitchScale* scale, int32 pitch) const {
    // The order is the precedence: a key outside a snapped musical scale shows as disabled even
    // while it is down, and a pressed key hides its selection, which in turn hides the hover. Just
    // the key state 1 counts as pressed.
    if (scale->isRestricted() && !scale->isPlayable(pitch))
        return kDisabled;
    if (scale->getKeyState(pitch) == 1)
        return kPressed;
    if (scale->getSelectionMode() != PitchScale::kNoSelection && pitch == scale->getSelectedKey())
        return kSelected;
    if (pitch == scale->getHoverKey())
        return kHover;
    return kNormal;
}

Color PitchScalePainter::getStateColor(int32 state, bool blackKeyTable) const {
    switch (state) {
        case kHover:
            return blackKeyTable ? hiliteBlack : hilite;
        case kPressed:
            return blackKeyTable ? pressedBlack : pressed;
        case kDisabled:
            return disabled;
        case kSelected:
            return blackKeyTable ? selectBlack : select;
        default:
            return blackKeyTable ? blackKey : whiteKey;
    }
}

Color PitchScalePainter::readableOn(const Color& fill) const {
    // The text colour is kept when it differs enough in brightness. Otherwise the key colour
    // further from the fill is used: with text 30 on fill 60 the gap is 30, so white keys at 255
    // (gap 195) win over black keys at 20 (gap 40).
    if (std::abs(luma(textColor) - luma(fill)) >= kReadableContrast)
        return textColor;
    const Color& lighter = luma(whiteKey) >= luma(blackKey) ? whiteKey : blackKey;
    const Color& darker = &lighter == &whiteKey ? blackKey : whiteKey;
    return std::abs(luma(lighter) - luma(fill)) >= std::abs(luma(darker) - luma(fill)) ? lighter : darker;
}

Font PitchScalePainter::prepareFont(PitchScale* scale) const {
    Font f = font;
    const int32 span = pitchSpan(scale);
    // The font shrinks to fit the key and does not grow. At size 14 and a span of 12 it becomes
    // 12, or the minimum size if that is larger; at size 40 and a span of 35 it becomes 30.
    if (span < int32(f.size))
        f.size = span > 30 ? 30.0f : std::max(float(span), minFontSize);
    return f;
}

void PitchScalePainter::drawScaleMark(IGraphicsPort& port, PitchScale* scale, int32 pitch, const Rect& key,
                                      bool vertical) const {
    // Marks appear just while the musical scale snaps, on the keys it allows; without a
    // restriction each key would carry one.
    if (!scale->isRestricted() || !scale->isPlayable(pitch))
        return;
    const Rect strip = vertical ? Rect(key.right - 4, key.top + 1, key.right - 1, key.bottom - 2)
                                : Rect(key.left + 1, key.bottom - 4, key.right - 1, key.bottom - 1);
    port.fillRect(strip, scaleMark);
}

bool PitchScalePainter::drawPitchInfoMarker(IGraphicsPort& port, PitchScale* scale, int32 pitch, const Rect& key,
                                            bool vertical) const {
    const PitchInfo* entry = scale->getPitchInfo(pitch);
    if (!entry)
        return false;
    const bool keySwitchFlag = (entry->flags & PitchInfo::kKeySwitch) != 0;
    const bool assignedFlag = (entry->flags & PitchInfo::kAssigned) != 0;
    const bool activeFlag = (entry->flags & PitchInfo::kActive) != 0;
    // The active flag alone draws nothing: an entry needs to be a key switch or assigned to get
    // past here.
    if (!keySwitchFlag && !assignedFlag)
        return false;
    const Rect strip = vertical ? Rect(key.left, key.top, key.left + 4, key.bottom)
                                : Rect(key.left, key.top, key.right, key.top + 4);
    // An alpha of 0x4C, 76 of 255, tints the key at about 30 percent, so the key's own state stays
    // visible beneath.
    if (keySwitchColors && keySwitchFlag && entry->color != 0)
        port.fillRect(key, withAlpha(infoColor(entry->color), 0x4C));
    if (pitchInfoMarkers)
        port.fillRect(strip, keySwitchFlag ? keySwitch : assigned);
    if (activeFlag) {
        const Rect tip = vertical ? Rect(key.right - 6, key.top, key.right, key.bottom)
                                  : Rect(key.left, key.bottom - 6, key.right, key.bottom);
        port.fillRect(tip, keySwitch);
    }
    // The answer tells whether the key is a key switch, not whether something was drawn: an
    // assigned key gets its strip and still answers false, which lets drawImages add the scale
    // mark.
    return keySwitchFlag;
}

void PitchScalePainter::drawKeyText(PitchScale* scale, int32 pitch, const String& text, IGraphicsPort& port,
                                    const Rect& key, const Font& nameFont, const Color& color) const {
    const Point size = port.measureString(text, nameFont);
    const int32 tw = size.x;
    const int32 th = size.y;
    // Half transparent and in the key's own state colour, the box dims whatever lies behind a name
    // too large for its key.
    const Color box = withAlpha(getStateColor(getKeyState(scale, pitch), false), 0x7F);
    if (isVertical(scale)) {
        const int32 keyHeight = key.getHeight();
        const int32 x = key.right - tw - textOffset;
        // Centres the text on the key: with bottom 100, key height 20 and text height 12, 100 - 16
        // + 0.5 is cut to 84, and the text runs from 84 to 96 within 80 .. 100.
        const int32 y = int32(key.bottom - (th + keyHeight) * 0.5 + 0.5);
        if (th > keyHeight - 2)
            port.fillRect({x + 2, y + 2, x + tw - 2, y + th - 2}, box);
        port.drawString({x, y, x + tw, y + th}, text, nameFont, color, kAlignRight);
        return;
    }
    const int32 keyWidth = key.getWidth();
    // A line taller than the key is wide starts before the key's edge, to stick out on both sides:
    // width 8 and text height 14 give (8 - 14 + 1) * 0.5 = -2.5, cut to -2. Otherwise the text
    // rectangle covers the key's width.
    const int32 c = th > keyWidth ? int32(((keyWidth - th) + 1) * 0.5) : 0;
    const int32 across = std::max(keyWidth, th);
    port.saveState();
    // A quarter turn against the clock around the key's bottom: the text reads upwards.
    port.addTransform({0, -1, 1, 0, float(key.left), float(key.bottom - textOffset)});
    if (tw > keyWidth - 2)
        port.fillRect({2, c + 2, tw - 2, c + across - 2}, box);
    // Centred across the key as well, not along its left edge.
    port.drawString({0, c, tw, c + across}, text, nameFont, color, kAlignCenter);
    port.restoreState();
}

//------------------------------------------------------------------------------------------
// KeyboardScalePainter
//------------------------------------------------------------------------------------------

void KeyboardScalePainter::updateStyle(IVisualStyle* style) {
    PitchScalePainter::updateStyle(style);
    if (!style)
        return;
    shadowImage = share(style->getImage(CString("shadow")));
    forcePressedColor = style->getMetric(CString("forcepressedcolor"), forcePressedColor ? 1.0f : 0.0f) != 0;
    forceSelectedColor = style->getMetric(CString("forceselectedcolor"), forceSelectedColor ? 1.0f : 0.0f) != 0;
    unassignedOverlay = style->getColor(CString("unassignedoverlaycolor"), unassignedOverlay);
    // These two entries can just switch off; a style without them leaves the present setting
    // alone.
    if (style->getMetric(CString("notext"), 0) == 1.0f)
        showText = false;
    if (style->getMetric(CString("nomarker"), 0) == 1.0f)
        showMarker = false;
}

Rect& KeyboardScalePainter::getKeyRect(Rect& out, int32 p, PitchScale* scale, const Rect& bounds) {
    // The same keyRect serves the single key and the full set, so both give identical edges.
    out = keyRect([scale](int32 q) { return scale->pitchToPixel(q); }, p, pitchSpan(scale), bounds, isVertical(scale));
    return out;
}

void KeyboardScalePainter::getKeyRects(Rect* keys, PitchScale* scale, const Rect& bounds) const {
    // Every pixel position the keys need (pitches -2 .. 129), each asked of the scale once.
    int32 pixels[kPitches + 4];
    // Index 0 holds pitch -2. The two extra pitches at each end are needed because keyRect
    // measures the black keys beside a white one, up to p - 2 and p + 2.
    for (int32 q = -2; q <= kPitches + 1; q++)
        pixels[q + 2] = scale->pitchToPixel(q);
    const auto pixel = [&pixels](int32 q) { return pixels[q + 2]; };
    const int32 span = pitchSpan(scale);
    const bool vertical = isVertical(scale);
    for (int32 p = kPitches - 1; p >= 0; p--)
        keys[p] = keyRect(pixel, p, span, bounds, vertical);
}

const Rect* KeyboardScalePainter::keptKeyRects(PitchScale* scale, const Rect& bounds) {
    static_assert(sizeof(kept.keys) / sizeof(kept.keys[0]) == kPitches);
    // Stamps are unique among scales, so a new scale that happens to get a former one's address is
    // still told apart. The pointer returned belongs to the painter, and its contents are
    // overwritten at the next change of geometry or bounds.
    if (kept.scale != scale || kept.stamp != scale->getStamp() || !(kept.bounds == bounds)) {
        getKeyRects(kept.keys, scale, bounds);
        kept.scale = scale;
        kept.stamp = scale->getStamp();
        kept.bounds = bounds;
    }
    return kept.keys;
}

int32 KeyboardScalePainter::pitchAtPoint(PitchScale* scale, const Rect& bounds, const Point& point) {
    if (!scale)
        return 0;
    const Rect* keys = keptKeyRects(scale, bounds);
    // Black keys are tried first because they lie over the white ones, whose rectangles reach
    // beneath them. A point outside the keys falls back to the scale's own pixel mapping.
    for (int32 pass = 0; pass < 2; pass++)
        for (int32 p = kPitches - 1; p >= 0; p--)
            if (isBlackPitch(p) == (pass == 0) && keys[p].pointInside(point))
                return p;
    return scale->pixelToPitch(isVertical(scale) ? point.y : point.x);
}

void KeyboardScalePainter::drawUnassignedOverlay(IGraphicsPort& port, PitchScale* scale, int32 pitch,
                                                 const Rect& key) const {
    // An overlay with alpha 0 is off. Without a list no key counts as unassigned; with one, a
    // pitch that has no entry does.
    if (unassignedOverlay.getAlpha() == 0 || !scale->getPitchInfoList())
        return;
    const PitchInfo* entry = scale->getPitchInfo(pitch);
    if (!entry || !(entry->flags & PitchInfo::kAssigned))
        port.fillRect(inset(key, 1, 1), unassignedOverlay);
}

void KeyboardScalePainter::drawColors(PitchScale* scale, const Rect& bounds, IGraphicsPort& port,
                                      const Rect& updateRect, const Rect* keys, bool vertical) {
    // Normal white keys are done with this one fill, so the first loop paints just those in
    // another state and the markers. It has to finish before the black keys start, since white
    // rectangles extend beneath them and would paint over them.
    port.fillRect(updateRect, whiteKey);
    for (int32 p = kPitches - 1; p >= 0; p--) {
        if (isBlackPitch(p) || !meets(keys[p], updateRect))
            continue;
        const int32 state = getKeyState(scale, p);
        if (state != kNormal)
            port.fillRect(keys[p], getStateColor(state, false));
        drawPitchInfoMarker(port, scale, p, keys[p], vertical);
    }
    const Pen pen{border, 1.0f};
    for (int32 p = kPitches - 1; p >= 0; p--) {
        const Rect& key = keys[p];
        if (!isBlackPitch(p)) {
            const int32 c = pitchClass(p);
            if (c != 4 && c != 11)
                continue;
            // The line between two white keys without a black key between them.
            const Rect box = vertical ? Rect(updateRect.left, key.top, updateRect.right, key.top + 1)
                                      : Rect(key.right, key.top, key.right + 1, key.bottom);
            // The box is one pixel thick, so it is grown by one on each side to catch a line that
            // lies right on the edge of the update.
            if (!meets(inset(box, -1, -1), updateRect))
                continue;
            if (vertical)
                port.drawLine({updateRect.left, key.top}, {updateRect.right, key.top}, pen);
            else
                port.drawLine({key.right, key.top}, {key.right, key.bottom}, pen);
            continue;
        }
        if (meets(key, updateRect)) {
            const int32 state = getKeyState(scale, p);
            port.fillRect(key, getStateColor(state, true));
            if (state != kPressed && state != kDisabled) {
                const Rect tip = vertical ? Rect(key.right - 5, key.top + 1, key.right - 1, key.bottom - 1)
                                          : Rect(key.left + 1, key.bottom - 5, key.right - 1, key.bottom - 1);
                port.fillRect(tip, border);
            }
            port.drawRect(key, pen);
            drawPitchInfoMarker(port, scale, p, key, vertical);
        }
        // The line between the two white keys behind the black key, from its tip on (only
        // where it meets the update: the clip would drop the rest).
        if (vertical) {
            // This repeats the split of keyRect, so the line falls where the two white rectangles
            // meet. For C# with a height of 20, D covers 6 pixels and the line lies 6 below the
            // key's top.
            const int32 y = key.top + shareBelow(p + 1, key.getHeight());
            if (meets(inset(Rect(key.right, y, bounds.right, y + 1), -1, -1), updateRect))
                port.drawLine({key.right, y}, {bounds.right, y}, pen);
        } else {
            const int32 x = key.right - shareBelow(p + 1, key.getWidth());
            if (meets(inset(Rect(x, key.bottom, x + 1, bounds.bottom), -1, -1), updateRect))
                port.drawLine({x, key.bottom}, {x, bounds.bottom}, pen);
        }
    }
}

void KeyboardScalePainter::drawImages(PitchScale* scale, IGraphicsPort& port, const Rect& updateRect,
                                      const Rect* keys, bool vertical) {
    // White images first, black ones over them. The caller makes sure that both images exist.
    for (int32 pass = 0; pass < 2; pass++) {
        const bool black = pass == 1;
        IImage* image = black ? blackKeyImage.get() : whiteKeyImage.get();
        for (int32 p = kPitches - 1; p >= 0; p--) {
            if (isBlackPitch(p) != black || !meets(keys[p], updateRect))
                continue;
            const int32 state = getKeyState(scale, p);
            // One image serves many keys, so its frame is set anew before each is drawn; otherwise
            // a key would show the state of the one before it.
            setFrame(image, frameName(state));
            drawWholeImage(port, image, keys[p]);
            if (forcePressedColor && state == kPressed)
                port.fillRect(inset(keys[p], 1, 1), pressed);
            else if (forceSelectedColor && state == kSelected)
                port.fillRect(inset(keys[p], 1, 1), select);
            drawUnassignedOverlay(port, scale, p, keys[p]);
            // A key switch shows its own marker in place of the scale mark. With showMarker off,
            // neither is drawn.
            if (showMarker && !drawPitchInfoMarker(port, scale, p, keys[p], vertical))
                drawScaleMark(port, scale, p, keys[p], vertical);
        }
    }
}

void KeyboardScalePainter::draw(PitchScale* scale, const Rect& bounds, IGraphicsPort& port, const Rect& updateRect) {
    port.saveState();
    port.addClip(updateRect);
    if (!scale) {
        port.fillRect(updateRect, whiteKey);
        // The saved state has to be given back on this early way out too, or the clip would stay
        // on the port.
        port.restoreState();
        return;
    }
    const Font nameFont = prepareFont(scale);
    const bool vertical = isVertical(scale);
    Rect keys[kPitches];
    getKeyRects(keys, scale, bounds);

    // Images are used as a pair: if either is missing, both kinds of key are drawn in colours.
    if (!whiteKeyImage || !blackKeyImage)
        drawColors(scale, bounds, port, updateRect, keys, vertical);
    else
        drawImages(scale, port, updateRect, keys, vertical);

    // Names come after the keys, since a large name may reach onto its neighbours and would be
    // covered by keys painted later.
    if (showText) {
        String text;
        for (int32 p = kPitches - 1; p >= 0; p--) {
            const bool named = allWhiteKeyNames ? !isBlackPitch(p) : pitchClass(p) == 0;
            if (!named || !meets(keys[p], updateRect))
                continue;
            scale->getNoteName(text, p);
            if (!text.isEmpty())
                drawKeyText(scale, p, text, port, keys[p], nameFont, textColor);
        }
    }
    // A border of value 0 means no frame. The shadow follows last and so lies over keys, names and
    // frame.
    if (border.argb != 0)
        port.drawRect(bounds, Pen{border, 1.0f});
    if (shadowImage)
        drawWholeImage(port, shadowImage.get(), bounds);
    port.restoreState();
}

//------------------------------------------------------------------------------------------
// DrumScalePainter
//------------------------------------------------------------------------------------------

void DrumScalePainter::updateStyle(IVisualStyle* style) {
    // The base goes first so that the colours it reads become the fallback: a style without a
    // drums entry gives the pads its keyboard colour.
    PitchScalePainter::updateStyle(style);
    if (!style)
        return;
    struct Entry {
        const char* key;
        Color* color;
    } const colors[] = {{"drums.whitekey", &whiteKey}, {"drums.blackkey", &blackKey}, {"drums.border", &border},
                        {"drums.hilite", &hilite},     {"drums.pressed", &pressed},   {"drums.disabled", &disabled},
                        {"drums.textcolor", &textColor}};
    for (const Entry& e : colors)
        *e.color = style->getColor(CString(e.key), *e.color);
}

Rect& DrumScalePainter::getKeyRect(Rect& out, int32 p, PitchScale* scale, const Rect& bounds) {
    const int32 span = pitchSpan(scale);
    if (isVertical(scale)) {
        // Pads use the full depth and share nothing with their neighbours, so a pad is just the
        // stretch between two pitch positions.
        out = {bounds.left, scale->pitchToPixel(p), bounds.right, scale->pitchToPixel(p - 1)};
        if (p == 0)
            out.bottom = scale->pitchToPixel(0) + span;
    } else {
        out = {scale->pitchToPixel(p), bounds.top, scale->pitchToPixel(p + 1), bounds.bottom};
        if (p == 0)
            out.right = scale->pitchToPixel(0) + span;
    }
    return out;
}

int32 DrumScalePainter::pitchAtPoint(PitchScale* scale, const Rect&, const Point& point) {
    if (!scale)
        return 0;
    // Pads do not overlap, so the position along the scale decides alone and the bounds are not
    // needed.
    return scale->pixelToPitch(isVertical(scale) ? point.y : point.x);
}

void DrumScalePainter::draw(PitchScale* scale, const Rect& bounds, IGraphicsPort& port, const Rect& updateRect) {
    port.fillRect(updateRect, whiteKey);
    if (scale) {
        const Font nameFont = prepareFont(scale);
        const bool vertical = isVertical(scale);
        Rect pads[kPitches];
        Color fills[kPitches];
        for (int32 p = kPitches - 1; p >= 0; p--)
            getKeyRect(pads[p], p, scale, bounds);
        const Pen pen{border, 1.0f};
        for (int32 p = kPitches - 1; p >= 0; p--) {
            if (!meets(pads[p], updateRect))
                continue;
            const int32 state = getKeyState(scale, p);
            // Pads use the white table for state colours, on black pitches too; just a normal
            // black pitch gets the black key colour. The fill is remembered for the names below,
            // which choose their colour by it.
            fills[p] = state == kNormal && isBlackPitch(p) ? blackKey : getStateColor(state, false);
            // A normal white pad needs no fill, as the background already has its colour.
            if (state != kNormal || isBlackPitch(p))
                port.fillRect(pads[p], fills[p]);
            // Two white pads in a row (E and F, B and C) would run into one another.
            const int32 c = pitchClass(p);
            if (c == 4 || c == 11) {
                const Rect& pad = pads[p];
                if (vertical)
                    port.drawLine({pad.left, pad.top}, {pad.right, pad.top}, pen);
                else
                    port.drawLine({pad.right, pad.top}, {pad.right, pad.bottom}, pen);
            }
            drawPitchInfoMarker(port, scale, p, pads[p], vertical);
        }
        String text;
        for (int32 p = kPitches - 1; p >= 0; p--) {
            // This has to be the same test as in the loop above: fills was set just for pads that
            // passed it.
            if (!meets(pads[p], updateRect))
                continue;
            // A name from the list shows on any pad; the note name steps in on the Cs alone, which
            // keeps the other unnamed pads blank.
            scale->getPitchName(text, p, pitchClass(p) == 0, true);
            if (!text.isEmpty())
                drawKeyText(scale, p, text, port, inset(pads[p], 2, 0), nameFont, readableOn(fills[p]));
        }
    }
    port.drawRect(bounds, Pen{border, 1.0f});
}

}  // namespace Tessaly
