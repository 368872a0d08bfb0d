// Drag sprites: the lines, their order and layout, the drawing, and the builder.
#include "tessaly/views/control/dragsprite.h"
#include "tessaly/views/control/guiconstants.h"

#include <algorithm>
#include <climits>

namespace Tessaly {

using namespace Quorix;

namespace {

// Collects text lines with optional icons into a list, lays them out and paints them for a drag
// sprite. The builder makes the drawable on first use from the view's theme style and adds bold
// lines to it; an item is measured as it is added. prepare() has to run before the first drawing,
// because it sets the item positions and the overall size that draw() relies on. When the text of
// a shown sprite changes later, that item is measured again, the layout is rerun and the sprite is
// resized or redrawn.
const CString kSpriteStyleName("Standard.Sprite");
const CString kSpriteMargin("margin");
const CString kSpriteSpacing("spacing");
const CString kSpriteBorderColor("bordercolor");
const CString kSpriteBorderWidth("border");
constexpr int32 kSpriteTextAlignment = 1;
constexpr int32 kMergeWindow = 3;  // items looked at for the icon merge

// A line without icon whose font is bold heads the others.
bool isHeading(const SpriteItem& item) {
    // An icon rules a bold line out: mergeIcon() then counts it among the others.
    return (item.font.style & Font::kBold) != 0 && !item.icon;
}

}  // namespace

//------------------------------------------------------------------------------------------
// SpriteItem
//------------------------------------------------------------------------------------------

tresult SpriteItem::queryInterface(const UID& iid, void** object) {
    return Unknown::queryInterface(iid, object);
}

// Zero stands for "no icon"; measure() and draw() test for it before they reserve room.
int32 SpriteItem::getIconSize() const {
    if (!icon)
        return 0;
    return (flags & kLargeIcon) ? kLargeIconSize : kSmallIconSize;
}

void SpriteItem::measure() {
    MeasureText(rect, text, font, nullptr);
    if (int32 size = getIconSize()) {
        // draw() shifts the text by this same size plus gap, so the two places must change
        // together.
        rect.right += size + kIconGap;
        rect.bottom = std::max(rect.bottom, size);
    }
}

//------------------------------------------------------------------------------------------
// StandardSpriteDrawable
//------------------------------------------------------------------------------------------

DEFINE_CLASS_ABSTRACT(StandardSpriteDrawable, Object)

StandardSpriteDrawable::StandardSpriteDrawable(IThemePainter* imagePainter) : imagePainter(imagePainter) {}

tresult StandardSpriteDrawable::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IDrawable)
    return Object::queryInterface(iid, object);
}

SpriteItem* StandardSpriteDrawable::getItem(int32 index) const {
    if (index < 0 || index >= countItems())
        return nullptr;
    return items[size_t(index)].get();
}

// Keeps items sorted by ascending order, with equal orders in the sequence they were added.
void StandardSpriteDrawable::addItem(IImage* icon, const String& text, int32 order, const Font& font,
                                     const ColorValue& color) {
    auto item = adopt(new SpriteItem);
    item->icon = share(icon);
    item->text = text;
    item->font = font;
    item->color = color;
    // Needs icon, text and font in place, as all three decide the size.
    item->measure();
    item->order = order;
    // With orders 0, 5, 5 present, a new 2 goes before the first 5, while another 5 takes the
    // other branch and is appended without a search.
    if (order < maxOrder) {
        auto at = std::find_if(items.begin(), items.end(),
                               [order](const AutoPtr<SpriteItem>& other) { return other->order > order; });
        items.insert(at, std::move(item));
    } else {
        maxOrder = order;
        items.push_back(std::move(item));
    }
}

bool StandardSpriteDrawable::prepare() {
    if (items.empty())
        return false;
    mergeIcon();
    layout();
    return true;
}

// Moves a single icon out of its line into a large one placed in front. The counts allow at most
// one heading and one other line, so a bold title plus one line with an icon merges, while two
// lines that both have icons stay as they are. The icon has to belong to the line that is not a
// heading.
void StandardSpriteDrawable::mergeIcon() {
    if (items.size() > size_t(kMergeWindow))
        return;
    int32 headings = 0;
    int32 others = 0;
    IImage* lastIcon = nullptr;
    for (const AutoPtr<SpriteItem>& item : items) {
        if (isHeading(*item)) {
            headings++;
        } else {
            others++;
            lastIcon = item->icon.get();
        }
    }
    if (headings >= 2 || others >= 2 || !lastIcon)
        return;
    auto leading = adopt(new SpriteItem);
    leading->icon = share(lastIcon);  // before the items let go of it
    for (AutoPtr<SpriteItem>& item : items)
        item->icon = nullptr;
    leading->order = kLeadingOrder;
    leading->flags = SpriteItem::kLargeIcon;
    // kLargeIcon must be set before measuring, since getIconSize() reads it; kNextBeside does not
    // affect the size and matters to layout().
    leading->measure();
    leading->flags |= SpriteItem::kNextBeside;
    items.insert(items.begin(), std::move(leading));
}

// Places the items from (0, 0), without the margin, which draw() adds to the origin.
void StandardSpriteDrawable::layout() {
    width = 0;
    height = 0;
    int32 x = 0;
    int32 y = 0;
    for (const AutoPtr<SpriteItem>& item : items) {
        Rect& r = item->rect;
        // Shifts by the distance from the present position, so a rerun over items already placed
        // moves them correctly.
        r.offset(x - r.left, y - r.top);
        width = std::max(width, r.right);
        height = std::max(height, r.bottom);
        // After an item with kNextBeside, x moves on and y stays. With spacing 4, a leading icon
        // 36 wide puts the next line at x 40, y 0; if that line is 20 high, the one after it
        // starts at x 40, y 24.
        if (item->flags & SpriteItem::kNextBeside)
            x = r.right + spacing;
        else
            y = r.bottom + spacing;
    }
    if (width != 0 || height != 0) {
        width += 2 * margin;
        height += 2 * margin;
    }
}

void StandardSpriteDrawable::draw(const DrawArgs& args) {
    IGraphicsPort& port = args.port;
    const Rect& target = args.target;
    // The plain fill and the border cover the whole target; a background image replaces both.
    if (!background) {
        port.fillRect(target, backColor.resolve());
        if (borderPen.width > 0)
            port.drawRect(target, Pen{borderPen.color, borderPen.width});
    } else {
        // Stretched over the laid-out area at the target's corner.
        port.drawImage(background.get(), {0, 0, background->getWidth(), background->getHeight()},
                       {target.left, target.top, target.left + width, target.top + height});
    }
    const int32 originX = target.left + margin;
    const int32 originY = target.top + margin;
    for (const AutoPtr<SpriteItem>& item : items) {
        Rect r = item->rect;
        r.offset(originX, originY);
        // The text is moved past the icon even when there is no painter to draw it, so the
        // measured layout still holds.
        if (int32 size = item->getIconSize()) {
            if (imagePainter)
                imagePainter->drawImage(port, item->icon.get(), {r.left, r.top, r.left + size, r.top + size}, 1.0f, 0);
            r.left += size + SpriteItem::kIconGap;
        }
        port.drawString(r, item->text, item->font, item->color.resolve(), kSpriteTextAlignment);
    }
}

//------------------------------------------------------------------------------------------
// SpriteBuilder
//------------------------------------------------------------------------------------------

SpriteBuilder::SpriteBuilder(IView* view) : view(view) {}

// The drawable is not copied: the copy makes its own on demand but carries on with the line count
// reached so far.
SpriteBuilder::SpriteBuilder(const SpriteBuilder& other)
    : font(other.font),
      textColor(other.textColor),
      suspended(other.suspended),
      lineCount(other.lineCount),
      view(other.view) {}

// Makes the drawable once and returns the same one afterwards. The builder keeps the reference, so
// callers get a borrowed pointer, or null without a view.
StandardSpriteDrawable* SpriteBuilder::createDrawable() {
    if (drawable)
        return drawable.get();
    if (!view)
        return nullptr;
    ITheme* theme = ViewAccessor(view).getTheme();
    IVisualStyle* style = theme ? theme->getStyle(kSpriteStyleName) : nullptr;
    auto made = adopt(new StandardSpriteDrawable(GetThemePainter(theme)));
    if (!made)
        return nullptr;
    font = style ? style->getFont(StyleKeys::kTextFont, Font()) : Font();
    getTextColor(style, textColor);
    getBackColor(style, made->backColor);
    if (style) {
        made->background = share(style->getImage(StyleKeys::kBackground));
        // The present values go in as fallbacks; the casts cut off any fraction, so a margin of
        // 2.7 becomes 2.
        made->margin = int32(style->getMetric(kSpriteMargin, float(made->margin)));
        made->spacing = int32(style->getMetric(kSpriteSpacing, float(made->spacing)));
        made->borderPen.color = style->getColor(kSpriteBorderColor, made->borderPen.color);
        made->borderPen.width = style->getMetric(kSpriteBorderWidth, made->borderPen.width);
    }
    drawable = std::move(made);
    return drawable.get();
}

void SpriteBuilder::addText(const String& text, int32 order) {
    // Lines up to kMaxLines show their text, the next one shows "..." at the order it was given,
    // and later ones add nothing. The count rises even if no drawable could be made.
    if (lineCount <= kMaxLines) {
        if (StandardSpriteDrawable* target = createDrawable()) {  // the style's font and colour first
            Font bold = font;
            bold.style |= Font::kBold;
            target->addItem(nullptr, lineCount < kMaxLines ? text : String::fromASCII("..."), order, bold, textColor);
        }
    }
    // Stops at the top value, because signed overflow is undefined.
    if (lineCount < INT_MAX)
        lineCount++;
}

// index counts the text lines as added to the list, without the leading icon that mergeIcon() may
// have put in front.
void SpriteBuilder::replaceText(ISprite* sprite, int32 index, const String& text) {
    if (!sprite || index < 0)
        return;
    auto* shown = nativeCast<StandardSpriteDrawable>(sprite->getDrawable());
    if (!shown)
        return;
    // With one leading icon, first becomes 1 and index 0 addresses item 1.
    int32 first = 0;
    while (first < shown->countItems() && shown->getItem(first)->order <= StandardSpriteDrawable::kLeadingOrder)
        first++;
    if (index >= shown->countItems() - first)
        return;
    SpriteItem* item = shown->getItem(first + index);
    if (item->text.isIdentical(text))
        return;
    item->text = text;
    item->measure();
    shown->layout();
    const Rect old = sprite->getSize();
    const Rect now{old.left, old.top, old.left + shown->width, old.top + shown->height};
    // An unchanged size still needs a redraw, as the text differs; otherwise the sprite gets the
    // new size with its top left corner kept.
    if (now == old)
        sprite->redraw();
    else
        sprite->setSize(now);
}

}  // namespace Tessaly
