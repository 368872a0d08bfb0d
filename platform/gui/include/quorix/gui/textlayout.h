// A text laid out in lines for a width: the lines break at line ends ("\n") and, where the
// width is used up, at the space before a word (the space then ends the line, so each line is
// followed by exactly one character that is not in it). A word wider than the width stays
// whole. Each character has a colour; the layout maps points to character indices and ranges
// of characters to rectangles, and draws itself in runs of one colour.
//
//     AutoPtr<ITextLayout> layout = adopt(CreateTextLayout(port, text, 300, 400, font, 1.3f, kTextLayoutLeft));
//     layout->setColor(0, 5, red);
//     layout->draw(port, Point(10, 0));
#pragma once

#include "quorix/gui/graphics.h"

namespace Quorix {

// Alignment words of a text layout.
enum TextLayoutAlignment : int32 {
    kTextLayoutCentered = 0x10,  // each line centred in the width
    kTextLayoutLeft = 0x11,
};

struct ITextLayout : IUnknown {
    QUORIX_DECLARE_IID(0x2B0F7C1E, 0x5D43, 0x4E8A, 0x9C, 0x61, 0x7A, 0x0B, 0x3E, 0x52, 0xD4, 0x18)

    virtual void getText(String& out) = 0;
    virtual int32 getTextLength() = 0;
    // The line that holds a character index (a line's end included): its first character and
    // its length. False outside 0 .. text length.
    virtual bool getLineRange(int32& start, int32& length, int32 index) = 0;
    // The bounds of a range of characters: the union over the lines it touches; empty when the
    // range holds no character of a line.
    virtual Rect getBounds(int32 start, int32 length) = 0;
    // The character index between characters nearest to a point (lines above the first count
    // as the first, below the last as the last).
    virtual int32 hitTest(const Point& point) = 0;
    // Colours a range (clipped to the text).
    virtual void setColor(int32 start, int32 length, const Color& color) = 0;
    virtual Color getColorAt(int32 index) = 0;  // transparent black outside the text
    virtual const Font& getFont() = 0;
    // The lines at origin, each run of one colour as one string.
    virtual void draw(IGraphicsPort& port, const Point& origin) = 0;

protected:
    ~ITextLayout() = default;
};

}  // namespace Quorix

extern "C" {

// A layout of text measured through measurer (which it keeps) in lines of at most width pixels
// (0 or less: no wrapping), each lineSpacing × the font's line height high; every character
// black. Null without a measurer. The caller owns the layout.
QUORIX_GUI_API Quorix::ITextLayout* CreateTextLayout(Quorix::IGraphicsPort* measurer, const Quorix::String& text,
                                                     Quorix::int32 width, Quorix::int32 height,
                                                     const Quorix::Font& font, float lineSpacing,
                                                     Quorix::int32 alignment);

}  // extern "C"
