// Drag sprites: the picture that follows the pointer while objects are dragged, a list of
// lines (an optional icon and a text each) on a background styled by the theme's
// "Standard.Sprite" style. StandardSpriteDrawable holds, lays out and paints the lines; a
// SpriteBuilder (one per drag handler) makes the drawable from the view's theme and adds
// lines to it; the GUI library's sprite shows the drawable over the view.
#pragma once

#include "tessaly/views/control/viewaccessor.h"

#include "quorix/gui/sprite.h"
#include "quorix/gui/themepainter.h"

#include <vector>

namespace Tessaly {

// One line of a sprite.
class SpriteItem : public Quorix::Unknown {
public:
    enum Flags : Quorix::uint32 {
        kNextBeside = 1,  // the next item goes to the right of this one instead of below it
        kLargeIcon = 2,   // the icon is 32 pixels square instead of 16
    };
    static constexpr Quorix::int32 kSmallIconSize = 16;
    static constexpr Quorix::int32 kLargeIconSize = 32;
    static constexpr Quorix::int32 kIconGap = 2;  // between the icon and the text

    QUORIX_UNKNOWN_FORWARD(Unknown)

    // 0 without an icon.
    Quorix::int32 getIconSize() const;
    // rect = {0, 0, w, h}: the text's extent, widened by the icon and the gap, at least as high
    // as the icon.
    void measure();

    Quorix::Rect rect;
    Quorix::int32 order = 0;
    Quorix::String text;
    Quorix::Font font;
    ColorValue color;
    Quorix::AutoPtr<Quorix::IImage> icon;
    Quorix::uint32 flags = 0;
};

class StandardSpriteDrawable : public Quorix::Object, public Quorix::IDrawable {
public:
    DECLARE_CLASS_ABSTRACT(StandardSpriteDrawable, Object)

    struct BorderPen {
        Quorix::int32 kind = 0;
        Quorix::Color color;
        float width = 0;
    };
    // The order of the leading item that takes over a lone line's icon; items at or below it
    // are not counted by SpriteBuilder::replaceText.
    static constexpr Quorix::int32 kLeadingOrder = -100;
    static constexpr float kOpacity = 0.8f;

    // imagePainter paints the icons; it must outlive the drawable (a theme's painter does).
    explicit StandardSpriteDrawable(Quorix::IThemePainter* imagePainter);

    Quorix::tresult queryInterface(const Quorix::UID& iid, void** object) override;
    Quorix::uint32 retain() override { return Object::retain(); }
    Quorix::uint32 release() override { return Object::release(); }

    // A measured line (icon shared). An order below the largest appended so far goes after
    // every item of an equal or smaller order; any other order is appended.
    void addItem(Quorix::IImage* icon, const Quorix::String& text, Quorix::int32 order,
                 const Quorix::Font& font, const ColorValue& color);
    // False without items; otherwise merges a lone line's icon into a leading item and lays out.
    bool prepare();
    // Places the items and sets width and height (0 without items, margins included otherwise).
    void layout();

    Quorix::int32 countItems() const { return Quorix::int32(items.size()); }
    SpriteItem* getItem(Quorix::int32 index) const;  // no reference; null outside the range

    // IDrawable
    void draw(const Quorix::DrawArgs& args) override;
    float getOpacity() override { return kOpacity; }
    void tick() override {}

    ColorValue backColor;
    BorderPen borderPen;
    Quorix::AutoPtr<Quorix::IImage> background;
    Quorix::int32 margin = 3;
    Quorix::int32 spacing = 2;
    Quorix::int32 width = 0;
    Quorix::int32 height = 0;
    Quorix::int32 maxOrder = -1;

private:
    std::vector<Quorix::AutoPtr<SpriteItem>> items;
    Quorix::IThemePainter* imagePainter;  // not counted

    void mergeIcon();
};

// Makes a drag handler's sprite drawable and adds lines to it.
class SpriteBuilder {
public:
    static constexpr Quorix::int32 kMaxLines = 100;  // then one line "...", then nothing

    explicit SpriteBuilder(IView* view);
    // The settings and the line count; no drawable.
    SpriteBuilder(const SpriteBuilder& other);
    SpriteBuilder& operator=(const SpriteBuilder&) = delete;

    // The drawable, made from the view theme's "Standard.Sprite" style on first use (a view
    // without a theme gives the defaults); null without a view. The builder holds it.
    StandardSpriteDrawable* createDrawable();
    StandardSpriteDrawable* getDrawable() const { return drawable.get(); }
    // Hands the drawable over; the builder forgets it.
    Quorix::AutoPtr<StandardSpriteDrawable> takeDrawable() { return std::move(drawable); }

    // A bold line without icon in textColor. Every call counts; only the first kMaxLines add
    // their text, the next one adds "...".
    void addText(const Quorix::String& text, Quorix::int32 order);
    // The text of the index-th line of the sprite's StandardSpriteDrawable (counted after the
    // leading icon item); a changed text is measured and laid out, and the sprite is redrawn
    // or resized. The same text changes nothing.
    void replaceText(Quorix::ISprite* sprite, Quorix::int32 index, const Quorix::String& text);

    IView* getView() const { return view; }

    Quorix::Font font;
    ColorValue textColor;
    Quorix::int32 suspended = 0;  // while non-zero the drag handler makes no sprite
    Quorix::int32 lineCount = 0;

private:
    IView* view;  // not counted
    Quorix::AutoPtr<StandardSpriteDrawable> drawable;
};

}  // namespace Tessaly
