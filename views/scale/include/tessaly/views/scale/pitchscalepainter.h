// The painters of the on-screen keyboard: colours, images, font and flags from the view's
// visual style, the display state of every key, and the geometry that drawing and hit testing
// share. KeyboardScalePainter draws a piano with realistically placed black keys (in colours or
// from key images), DrumScalePainter a column of equal pads named by the pitch information.
// Every call computes the 128 key rectangles anew from the scale's zoom and offset.
#pragma once

#include "quorix/gui/view.h"

#include "tessaly/views/scale/pitchscale.h"

namespace Tessaly {

// An image with named frames (the states of a key): drawing the image draws its current frame.
// A key image without this interface is drawn whole for every state.
struct IImageFrames : IUnknown {
    QUORIX_DECLARE_IID(0x3E6B2A51, 0x8D04, 0x4C7F, 0x9A, 0x13, 0x5C, 0x2E, 0x71, 0xB8, 0x46, 0xD9)

    // An unknown name leaves the image as the image decides.
    virtual void setCurrentFrame(const CString& name) = 0;

protected:
    ~IImageFrames() = default;
};

class PitchScalePainter : public Object {
public:
    DECLARE_CLASS_ABSTRACT(PitchScalePainter, Object)

    enum KeyState : int32 { kNormal = 0, kHover = 1, kPressed = 2, kDisabled = 3, kSelected = 4 };

    PitchScalePainter();
    PitchScalePainter(const PitchScalePainter& other) = default;

    virtual void updateStyle(IVisualStyle* style);
    // Always 0..127.
    virtual int32 pitchAtPoint(PitchScale* scale, const Rect& bounds, const Point& point) = 0;
    virtual void draw(PitchScale* scale, const Rect& bounds, IGraphicsPort& port, const Rect& updateRect) = 0;
    virtual Rect& getKeyRect(Rect& out, int32 pitch, PitchScale* scale, const Rect& bounds) = 0;

    int32 getKeyState(PitchScale* scale, int32 pitch) const;
    Color getStateColor(int32 state, bool blackKey) const;
    // hiliteBlack, selectBlack and pressedBlack brightened from their white-key colours; then
    // the style's own colours for them, when it has them.
    void deriveBlackColors(IVisualStyle* style);
    // The name font for the zoom: shrunk to the pitch span (at least minFontSize, at most 30)
    // when the span is smaller than the font.
    Font prepareFont(PitchScale* scale) const;

    static bool isBlackPitch(int32 pitch);
    static Color addBrightness(const Color& color, float amount);
    static bool isVertical(PitchScale* scale);

    Color whiteKey{255, 255, 255};
    Color blackKey{72, 72, 72};
    Color border{24, 24, 24};
    Color hilite{191, 191, 191};
    Color hiliteBlack{255, 255, 255};
    Color select{175, 175, 175};
    Color selectBlack{251, 251, 251};
    Color pressed{127, 127, 127};
    Color pressedBlack{152, 152, 152};
    Color disabled{200, 200, 200};
    Color scaleMark{0, 0, 0};
    Color keySwitch{206, 73, 93};
    Color assigned{0, 255, 0};
    Color textColor{0, 0, 0};
    Font font;
    AutoPtr<IImage> whiteKeyImage;
    AutoPtr<IImage> blackKeyImage;
    float minFontSize = 8.0f;
    bool pitchInfoMarkers = true;
    bool allWhiteKeyNames = false;
    bool keySwitchColors = false;
    int32 textOffset = 1;

protected:
    void drawScaleMark(IGraphicsPort& port, PitchScale* scale, int32 pitch, const Rect& key, bool vertical) const;
    // True for a key switch.
    bool drawPitchInfoMarker(IGraphicsPort& port, PitchScale* scale, int32 pitch, const Rect& key, bool vertical) const;
    void drawKeyText(PitchScale* scale, int32 pitch, const String& text, IGraphicsPort& port, const Rect& key,
                     const Font& nameFont, const Color& color) const;
    // textColor, or the key colour (white or black) that stands out more on a fill that
    // textColor cannot be read on.
    Color readableOn(const Color& fill) const;
};

class KeyboardScalePainter : public PitchScalePainter {
public:
    DECLARE_CLASS(KeyboardScalePainter, PitchScalePainter)

    KeyboardScalePainter() = default;
    KeyboardScalePainter(const KeyboardScalePainter& other) = default;

    void updateStyle(IVisualStyle* style) override;
    int32 pitchAtPoint(PitchScale* scale, const Rect& bounds, const Point& point) override;
    void draw(PitchScale* scale, const Rect& bounds, IGraphicsPort& port, const Rect& updateRect) override;
    Rect& getKeyRect(Rect& out, int32 pitch, PitchScale* scale, const Rect& bounds) override;

    bool showText = true;
    bool showMarker = true;
    bool forcePressedColor = false;
    bool forceSelectedColor = false;
    Color unassignedOverlay{0, 0, 0, 0};
    AutoPtr<IImage> shadowImage;

private:
    // All 128 keys at once, as getKeyRect gives them.
    void getKeyRects(Rect* keys, PitchScale* scale, const Rect& bounds) const;
    // The same, kept until the scale's geometry or the bounds change.
    const Rect* keptKeyRects(PitchScale* scale, const Rect& bounds);
    struct KeptKeys {
        const PitchScale* scale = nullptr;
        uint64 stamp = 0;
        Rect bounds;
        Rect keys[128];
    };
    KeptKeys kept;
    void drawColors(PitchScale* scale, const Rect& bounds, IGraphicsPort& port, const Rect& updateRect,
                    const Rect* keys, bool vertical);
    void drawImages(PitchScale* scale, IGraphicsPort& port, const Rect& updateRect, const Rect* keys, bool vertical);
    void drawUnassignedOverlay(IGraphicsPort& port, PitchScale* scale, int32 pitch, const Rect& key) const;
};

class DrumScalePainter : public PitchScalePainter {
public:
    DECLARE_CLASS(DrumScalePainter, PitchScalePainter)

    DrumScalePainter() = default;
    DrumScalePainter(const DrumScalePainter& other) = default;

    void updateStyle(IVisualStyle* style) override;
    int32 pitchAtPoint(PitchScale* scale, const Rect& bounds, const Point& point) override;
    void draw(PitchScale* scale, const Rect& bounds, IGraphicsPort& port, const Rect& updateRect) override;
    Rect& getKeyRect(Rect& out, int32 pitch, PitchScale* scale, const Rect& bounds) override;
};

}  // namespace Tessaly
