// Sprites: a drawable shown in a floating rectangle over a view, such as the picture that
// follows the pointer during a drag. A sprite is made through the plug-in manager
// (kSpriteClass, ISprite::iid), given a drawable and opened over a view. While it is shown,
// every drawing of that view's tree paints the drawable last, over the tree, through the
// same graphics port.
#pragma once

#include "quorix/gui/view.h"

namespace Quorix {

// Where a drawable paints: the port and the rectangle (port coordinates) it fills.
struct DrawArgs {
    IGraphicsPort& port;
    Rect target;
};

// Something that paints itself into a rectangle.
struct IDrawable : IUnknown {
    QUORIX_DECLARE_IID(0xE999120B, 0xCA98, 0x4F48, 0xAB, 0x2F, 0x76, 0xA9, 0xCC, 0x64, 0x04, 0xBA)

    virtual void draw(const DrawArgs& args) = 0;
    // The opacity (0 to 1) the drawable asks to be shown with.
    virtual float getOpacity() = 0;
    // Called before every showing; a drawable that changes over time moves on here.
    virtual void tick() = 0;

protected:
    ~IDrawable() = default;
};

struct ISprite : IUnknown {
    QUORIX_DECLARE_IID(0x07ABEFC8, 0x48AD, 0x401D, 0x88, 0x9C, 0xC2, 0xEF, 0x1A, 0x11, 0x8B, 0xE7)

    // The drawable the sprite shows (shared; null: nothing).
    virtual void setDrawable(IDrawable* drawable) = 0;
    virtual IDrawable* getDrawable() = 0;  // no reference

    // Places the sprite over view (kept while open) at rect, in the view's coordinates; the
    // sprite stays hidden until show. False for a null view, an empty rectangle, or a sprite
    // that is open already.
    virtual bool open(IView* view, const Rect& rect, int32 flags) = 0;
    // Hides the sprite and lets go of the view.
    virtual void close() = 0;
    virtual bool isOpen() = 0;
    virtual int32 getFlags() = 0;

    // The rectangle in the view's coordinates.
    virtual Rect getSize() = 0;
    virtual void setSize(const Rect& rect) = 0;
    // Moves the left-top corner to position (the view's coordinates), keeping the size.
    virtual void move(const Point& position) = 0;
    // Nothing happens while the sprite is not open.
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool isVisible() = 0;
    // Marks the sprite's area to be drawn again.
    virtual void redraw() = 0;

protected:
    ~ISprite() = default;
};

constexpr UID kSpriteClass{0x7DA79F66, 0x4676, 0x460E, 0xB1, 0x66, 0x2C, 0xDE, 0xF8, 0x74, 0xBD, 0xF4};

}  // namespace Quorix
