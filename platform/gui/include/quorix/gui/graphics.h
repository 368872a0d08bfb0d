// Drawing: integer geometry, pens, fonts, gradients and the graphics port through which views
// paint. Two ports implement IGraphicsPort: the recording port of this library (a list of the
// calls it received, for tests) and the cairo port of quorixguicairo (image surfaces, PNG).
//
// Coordinates are logical pixels; the content scale factor maps them to device pixels. A
// rectangle's right and bottom are exclusive.
#pragma once

#include "quorix/gui/gui.h"

namespace Quorix {

struct Point {
    int32 x = 0;
    int32 y = 0;

    constexpr Point() = default;
    constexpr Point(int32 x, int32 y) : x(x), y(y) {}

    constexpr bool operator==(const Point& other) const { return x == other.x && y == other.y; }
    constexpr bool operator!=(const Point& other) const { return !(*this == other); }
};

struct Rect {
    int32 left = 0;
    int32 top = 0;
    int32 right = 0;
    int32 bottom = 0;

    constexpr Rect() = default;
    constexpr Rect(int32 left, int32 top, int32 right, int32 bottom)
        : left(left), top(top), right(right), bottom(bottom) {}

    constexpr int32 getWidth() const { return right - left; }
    constexpr int32 getHeight() const { return bottom - top; }
    constexpr Point getLeftTop() const { return {left, top}; }
    // No area (a width or height of 0 or less).
    constexpr bool isEmpty() const { return right <= left || bottom <= top; }
    constexpr bool pointInside(const Point& p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    constexpr Rect& offset(int32 dx, int32 dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        return *this;
    }
    // The common area; an empty rectangle (all 0) when there is none.
    constexpr Rect intersected(const Rect& other) const {
        Rect r{left > other.left ? left : other.left, top > other.top ? top : other.top,
               right < other.right ? right : other.right, bottom < other.bottom ? bottom : other.bottom};
        return r.isEmpty() ? Rect() : r;
    }
    // The smallest rectangle holding both; an empty one adds nothing.
    constexpr Rect united(const Rect& other) const {
        if (other.isEmpty())
            return *this;
        if (isEmpty())
            return other;
        return {left < other.left ? left : other.left, top < other.top ? top : other.top,
                right > other.right ? right : other.right, bottom > other.bottom ? bottom : other.bottom};
    }

    constexpr bool operator==(const Rect& other) const {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }
    constexpr bool operator!=(const Rect& other) const { return !(*this == other); }
};

// An affine transform: x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct Transform {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static constexpr Transform translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
    constexpr bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
    constexpr bool isTranslation() const { return a == 1 && b == 0 && c == 0 && d == 1; }
    // This transform after other (other is applied first).
    constexpr Transform operator*(const Transform& o) const {
        return {a * o.a + c * o.b,         b * o.a + d * o.b,         a * o.c + c * o.d,
                b * o.c + d * o.d,         a * o.tx + c * o.ty + tx,  b * o.tx + d * o.ty + ty};
    }
    constexpr bool operator==(const Transform& o) const {
        return a == o.a && b == o.b && c == o.c && d == o.d && tx == o.tx && ty == o.ty;
    }
};

struct Pen {
    Color color;
    float width = 1.0f;

    constexpr bool operator==(const Pen& other) const { return color == other.color && width == other.width; }
};

// A font by face name and size in logical pixels.
struct Font {
    enum Style : uint32 { kNormal = 0, kBold = 1, kItalic = 2 };

    // The face every port draws with: DejaVu Sans (fonts-dejavu-core).
    static constexpr const char* kDefaultFace = "DejaVu Sans";
    static constexpr float kDefaultSize = 12.0f;

    Font() = default;
    Font(const String& face, float size, uint32 style = kNormal) : face(face), size(size), style(style) {}

    String face;  // empty: kDefaultFace
    float size = kDefaultSize;
    uint32 style = kNormal;
    // The face's own name of its style ("Condensed Bold"); empty: the one the style bits pick.
    String styleName;
    // Settings of the graphics helper that the ports do not read yet; copied with the font.
    int32 mode = 0;
    float spacing = 0;
    float factor = 1.0f;

    bool operator==(const Font& other) const {
        return face.compare(other.face) == 0 && size == other.size && style == other.style &&
               styleName.compare(other.styleName) == 0 && mode == other.mode && spacing == other.spacing &&
               factor == other.factor;
    }
};

// Where a text sits in its rectangle.
enum TextAlignment : int32 {
    kAlignLeft = 0,
    kAlignHCenter = 1,
    kAlignRight = 2,
    kAlignTop = 0,
    kAlignVCenter = 4,
    kAlignBottom = 8,
    kAlignCenter = kAlignHCenter | kAlignVCenter,
};

// A linear gradient of up to four stops from start to end.
struct LinearGradient {
    static constexpr int32 kMaxStops = 4;
    struct Stop {
        float position = 0;  // 0 at start, 1 at end
        Color color;
        constexpr bool operator==(const Stop& other) const {
            return position == other.position && color == other.color;
        }
    };

    Point start;
    Point end;
    Stop stops[kMaxStops];
    int32 count = 0;

    // False (nothing added) when four stops are there already or position is outside [0, 1].
    bool addStop(float position, const Color& color) {
        if (count >= kMaxStops || !(position >= 0.0f && position <= 1.0f))
            return false;
        stops[count++] = {position, color};
        return true;
    }
    bool operator==(const LinearGradient& other) const {
        if (start != other.start || end != other.end || count != other.count)
            return false;
        for (int32 i = 0; i < count; i++)
            if (!(stops[i] == other.stops[i]))
                return false;
        return true;
    }
};

// What a view paints through. Save and restore nest; a transform added applies to every
// later call until the state that was current before it is restored.
struct IGraphicsPort : IUnknown {
    QUORIX_DECLARE_IID(0x5E0C4C9A, 0x3B7F, 0x4E1D, 0x9B, 0x42, 0x6A, 0x21, 0xD8, 0x0F, 0x73, 0xC4)

    virtual void saveState() = 0;
    // False when no saved state is left (nothing changes).
    virtual bool restoreState() = 0;
    virtual void addTransform(const Transform& transform) = 0;
    // Drawing is limited to the rectangle (with the current transform) until the state is
    // restored; clips nest.
    virtual void addClip(const Rect& rect) = 0;

    virtual void fillRect(const Rect& rect, const Color& color) = 0;
    // The outline inside the rectangle's edge.
    virtual void drawRect(const Rect& rect, const Pen& pen) = 0;
    virtual void drawLine(const Point& from, const Point& to, const Pen& pen) = 0;
    // Corner radii rx, ry (0 makes square corners).
    virtual void fillRoundRect(const Rect& rect, int32 rx, int32 ry, const Color& color) = 0;
    virtual void drawRoundRect(const Rect& rect, int32 rx, int32 ry, const Pen& pen) = 0;
    virtual void fillGradient(const Rect& rect, const LinearGradient& gradient) = 0;
    // The text in one line inside rect, placed by alignment (TextAlignment bits).
    virtual void drawString(const Rect& rect, const String& text, const Font& font, const Color& color,
                            int32 alignment) = 0;
    // The width and height of the text in one line.
    virtual Point measureString(const String& text, const Font& font) = 0;
    // The source rectangle of image stretched into destination. A null image draws nothing.
    virtual void drawImage(IImage* image, const Rect& source, const Rect& destination) = 0;

    // Device pixels per logical pixel.
    virtual float getContentScaleFactor() = 0;

protected:
    ~IGraphicsPort() = default;
};

// One call that the recording port received. The geometry is the caller's (before the
// transform); origin is the translation in force at the call (a transform that is not a pure
// translation is recorded, and origin then keeps the translation part).
struct GraphicsCall {
    enum Kind : int32 {
        kSaveState,
        kRestoreState,
        kAddTransform,
        kAddClip,
        kFillRect,
        kDrawRect,
        kDrawLine,
        kFillRoundRect,
        kDrawRoundRect,
        kFillGradient,
        kDrawString,
        kDrawImage,
    };

    Kind kind = kSaveState;
    Rect rect;          // every kind with a rectangle; drawImage: the destination
    Rect source;        // drawImage
    Point from, to;     // drawLine
    Point origin;       // the translation in force, rounded to whole pixels
    Color color;        // fills, strings (pens: pen.color)
    Pen pen;            // drawRect, drawLine, drawRoundRect
    int32 rx = 0;       // round rectangles
    int32 ry = 0;
    int32 alignment = 0;
    String text;        // drawString
    Font font;          // drawString
    LinearGradient gradient;
    Transform transform;  // addTransform
    Point imageSize;      // drawImage: the image's width and height
};

// The recording port: draws nothing, keeps every call in order. Its text metric is fixed so
// that layouts come out the same everywhere: with s = the font size rounded to whole pixels,
// every UTF-16 unit of a text advances (3·s + 2) / 5 pixels (0.6 s, integer division) and a
// line is (6·s + 2) / 5 pixels high (1.2 s).
struct IRecordingPort : IGraphicsPort {
    QUORIX_DECLARE_IID(0xA3F7D16E, 0x1C25, 0x4B8A, 0x8E, 0x3D, 0x55, 0x90, 0xC2, 0x7B, 0x14, 0x6F)

    virtual int32 countCalls() = 0;
    // Null outside 0 .. countCalls() - 1. Valid until the next call of the port.
    virtual const GraphicsCall* getCall(int32 index) = 0;
    virtual void clearCalls() = 0;

protected:
    ~IRecordingPort() = default;
};

// The fixed metric of the recording port.
constexpr int32 recordingCharacterWidth(float fontSize) {
    int32 s = int32(fontSize + 0.5f);
    return (3 * s + 2) / 5;
}
constexpr int32 recordingLineHeight(float fontSize) {
    int32 s = int32(fontSize + 0.5f);
    return (6 * s + 2) / 5;
}

}  // namespace Quorix

extern "C" {

// A new recording port (one reference) with that content scale factor (1 for 0 or less).
QUORIX_GUI_API Quorix::IRecordingPort* CreateRecordingPort(float contentScaleFactor);

}  // extern "C"
