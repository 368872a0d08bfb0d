// The neutral item model, its view order and the shared cell helpers.
#include "tessaly/views/list/itemmodel.h"
#include "tessaly/views/control/boxedgui.h"
#include "tessaly/views/control/guiconstants.h"
#include "tessaly/views/control/usercontrol.h"
#include "tessaly/views/control/viewaccessor.h"

#include "quorix/gui/themepainter.h"
#include "quorix/quorixtext.h"

#include <algorithm>

namespace Tessaly {

using namespace Quorix;

// Supplies the default behaviour of an item model, the ordering of its attached views and the
// static helpers that draw cells, track swipes and open popup menus. View messages reach notify,
// which looks the sender up among the attached views and rotates it to the front or the end, so
// the list order tells which view was active last. The drawing helpers are stateless: each takes
// port, rectangle and style from the DrawInfo and draws nothing without a port or a rectangle. A
// swipe runs through a handler that the view tracks and that asks the view for the items to pass
// to the callback.
DEFINE_CLASS(ItemModel, Object)
DEFINE_CLASS_RECORD(ItemModel::BoxedEditInfo, Object, nullptr, +[]() -> Object* { return new Object; }, false)
DEFINE_CLASS_CLONE(ItemModel::BoxedEditInfo)

namespace {

// A drawing without a view asks for the painter of a null theme.
IThemePainter& painterOf(IView* view) {
    return *GetThemePainter(view ? ViewAccessor(view).getTheme() : nullptr);
}

// The port's alignment of an item alignment: horizontally as given, vertically centred.
int32 toTextAlignment(int32 alignment) {
    // Left is tested first, so a value with both bits set counts as left.
    int32 horizontal = (alignment & kItemAlignLeft) ? kAlignLeft : (alignment & kItemAlignRight) ? kAlignRight : kAlignHCenter;
    return horizontal | kAlignVCenter;
}

// Clamps before narrowing, because a plain cast would wrap: 256 would become 0 instead of 255.
uint8 clampColor(int32 value) {
    return uint8(std::clamp(value, 0, 255));
}

// Hands every item between the press and the pointer to its callback.
class ItemSwipeHandler : public UserControl::MouseHandler, public IItemRectVisitor {
public:
    ItemSwipeHandler(IItemView* itemView, AutoPtr<ItemCallback> callback)
        : MouseHandler(nullptr, 0), itemView(itemView), callback(std::move(callback)) {}

    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IItemRectVisitor)
        return MouseHandler::queryInterface(iid, object);
    }
    // Both bases declare the counting methods; forwarding them to MouseHandler gives the object a
    // single count, whichever interface a reference is taken through.
    uint32 retain() override { return MouseHandler::retain(); }
    uint32 release() override { return MouseHandler::release(); }

    bool visitItem(const ItemIndex& index) override {
        if (callback)
            callback->apply(index);
        return true;
    }

protected:
    // Each move visits the whole span from the press again, not just the newly reached part. The
    // callback therefore gets the same item repeatedly and must give the same result each time, so
    // setting a state works where toggling it would flicker. Items the pointer has moved back from
    // are not undone here. A press at (10, 20) with the pointer at (10, 45) gives the rectangle
    // 10, 20, 11, 46; without the added 1 its width would be zero.
    bool onMove(int32 /*moveFlags*/) override {
        if (!itemView)
            return true;
        // The pixels spanned by the press and the pointer, both ends included.
        Rect spanned(std::min(first.where.x, current.where.x), std::min(first.where.y, current.where.y),
                     std::max(first.where.x, current.where.x) + 1, std::max(first.where.y, current.where.y) + 1);
        itemView->visitItemsInRect(spanned, *this);
        return true;
    }

private:
    IItemView* itemView;  // not counted: the view tracks the press that holds the handler
    AutoPtr<ItemCallback> callback;
};

}  // namespace

tresult ItemModel::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IItemModel)
    return Object::queryInterface(iid, object);
}

// Duplicates are not filtered: a view attached twice is listed twice and has to be detached twice,
// since detachView erases one entry per call.
void ItemModel::attachView(IItemView* view) {
    views.push_back(view);
}

void ItemModel::detachView(IItemView* view) {
    auto found = std::find(views.begin(), views.end(), view);
    if (found != views.end())
        views.erase(found);
}

const CString& ItemModel::getItemKind(const ItemIndex&) {
    // Static because the caller receives a reference, which must outlive the call.
    static const CString empty;
    return empty;
}

IUnknown* ItemModel::getItemObject(const ItemIndex& index) {
    IUnknown* object = nullptr;
    if (index.kind == ItemIndex::kObject)
        object = index.object;
    else if (index.kind == ItemIndex::kReference && index.object)
        if (auto reference = queryBorrowed<IItemReference>(index.object))
            object = reference->getItem();
    // The caller owns this reference and has to release it.
    if (object)
        object->retain();
    return object;
}

// Compares interface pointers, so a view is found only under the pointer that was given to
// attachView. The result carries no reference.
IItemView* ItemModel::findListedView(ISubject* subject) const {
    auto itemView = queryBorrowed<IItemView>(subject);
    if (!itemView || std::find(views.begin(), views.end(), itemView.get()) == views.end())
        return nullptr;
    return itemView.get();
}

// The other views keep their relative order: moving C in A B C D gives C A B D.
void ItemModel::moveViewToFront(IItemView* view) {
    auto found = std::find(views.begin(), views.end(), view);
    if (found != views.end())
        std::rotate(views.begin(), found, found + 1);
}

// The mirror of moveViewToFront: moving B in A B C D gives A C D B.
void ItemModel::moveViewToEnd(IItemView* view) {
    auto found = std::find(views.begin(), views.end(), view);
    if (found != views.end())
        std::rotate(found, found + 1, views.end());
}

void ItemModel::notify(ISubject* subject, const IMessage& message) {
    if (isMessageID(message, Signals::kViewAttached) || isMessageID(message, Signals::kViewFocused)) {
        if (IItemView* view = findListedView(subject))
            moveViewToFront(view);
    } else if (isMessageID(message, Signals::kViewRemoved)) {
        // The view only loses its rank here; it stays listed until it calls detachView.
        if (IItemView* view = findListedView(subject))
            moveViewToEnd(view);
    }
}

bool ItemModel::invokeMethod(Variant& result, const IMessage& message) {
    if (!isMessageID(message, "doPopup"))
        return false;
    auto menu = queryInterfacePtr<IPopupMenu>(message.getArg(0).objectValue());
    auto* boxed = message.getArgCount() > 1 ? nativeCast<BoxedEditInfo>(message.getArg(1).objectValue()) : nullptr;
    if (menu && boxed)
        showPopupMenu(menu.get(), boxed->info);
    // True says that the method name is known, not that a menu opened: the answer of showPopupMenu
    // is dropped.
    result = true;
    return true;
}

void ItemModel::drawIcon(const DrawInfo& info, IImage* icon, bool enabled) {
    if (!icon || !info.port || !info.rect)
        return;
    // A disabled icon is drawn at 40 percent opacity; without a style the image style is 0.
    int32 imageStyle = info.style ? info.style->imageStyle : 0;
    painterOf(info.view).drawImage(*info.port, icon, *info.rect, enabled ? 1.0f : 0.4f, imageStyle);
}

void ItemModel::drawIconFramed(const DrawInfo& info, IImage* icon, bool selected) {
    if (!icon || !info.port || !info.rect)
        return;
    if (auto frames = queryBorrowed<IImageFrames>(icon)) {
        int32 frame = frames->getFrameIndex(selected ? FrameNames::kPressed : FrameNames::kNormal);
        if (selected && frame < 0)
            frame = frames->getFrameIndex(FrameNames::kNormalOn);
        // The current frame is state of the icon object itself, so it is set before every draw.
        // Otherwise an icon shared by several cells would show the frame that the cell before it
        // left behind.
        frames->setCurrentFrame(frame);
    }
    int32 imageStyle = info.style ? info.style->imageStyle : 0;
    painterOf(info.view).drawImage(*info.port, icon, *info.rect, 1.0f, imageStyle);
}

void ItemModel::drawCheckBox(const DrawInfo& info, bool checked, bool enabled, const int32& alignment) {
    if (!info.port || !info.rect)
        return;
    IThemePainter& painter = painterOf(info.view);
    const Rect& cell = *info.rect;
    int32 side = painter.getThemeMetric(IThemePainter::kCheckBoxSize);
    // Width and side are halved separately in integers: a cell from 0 to 41 with a side of 13
    // gives 20 - 6 = 14, so the box spans 14 to 27.
    int32 left;
    if (alignment & kItemAlignLeft)
        left = cell.left;
    else if (alignment & kItemAlignRight)
        left = cell.right - side;
    else
        left = cell.left + (cell.getWidth() / 2 - side / 2);
    int32 top = cell.top + (cell.getHeight() / 2 - side / 2);
    painter.drawPart(*info.port, checked ? IThemePainter::kCheckBoxChecked : IThemePainter::kCheckBoxUnchecked,
                     enabled ? IThemePainter::kStateNormal : IThemePainter::kStateDisabled,
                     Rect(left, top, left + side, top + side));
}

void ItemModel::getTextColor(Color& out, const DrawInfo& info, bool enabled) {
    out = info.style && info.style->textColor ? *info.style->textColor : Color();
    if (enabled)
        return;
    // A selected item only has its alpha replaced by 0x7F; the style's background colour is not
    // mixed in.
    if (info.isSelected()) {
        out = Color(out.getRed(), out.getGreen(), out.getBlue(), 0x7F);
        return;
    }
    Color back = info.style && info.style->backColor ? *info.style->backColor : Color();
    // Roughly half text and half background: text 200 on background 100 gives 100 + 50 = 150.
    // White on white gives 128 + 127 = 255, so equal extremes stay as they are.
    auto mix = [](int32 text, int32 background) { return clampColor(text * 128 / 255 + background / 2); };
    out = Color(mix(out.getRed(), back.getRed()), mix(out.getGreen(), back.getGreen()),
                mix(out.getBlue(), back.getBlue()), clampColor(out.getAlpha() * 128 / 255 + 127));
}

void ItemModel::drawItemText(const DrawInfo& info, const String& text, bool enabled, uint32 fontStyle,
                             const int32* alignment) {
    if (!info.port || !info.rect)
        return;
    Font styleFont = info.style && info.style->font ? *info.style->font : Font();
    Font font = styleFont;
    font.style |= fontStyle;
    Color color;
    getTextColor(color, info, enabled);
    // TruncateText shortens the string in place, so it works on a copy.
    String shown = text;
    TruncateText(shown, info.rect->getWidth(), styleFont, kTruncateEnd, info.port);
    info.port->drawString(*info.rect, shown, font, color, toTextAlignment(alignment ? *alignment : kItemAlignCenter));
}

void ItemModel::drawTitleAndSubtitle(const DrawInfo& info, const String& title, const String& subtitle,
                                     bool enabled) {
    if (!info.port || !info.rect)
        return;
    const Rect& cell = *info.rect;
    Font styleFont = info.style && info.style->font ? *info.style->font : Font();
    Rect extent;
    MeasureText(extent, String::fromASCII("A"), styleFont, info.port);
    // The height of one sample letter plus 4 pixels serves both lines, so the spacing does not
    // depend on the texts.
    int32 lineHeight = extent.getHeight() + 4;
    // Centres a block of two lines even when one text is empty, so titles line up across rows with
    // and without a subtitle. With a line height of 16, a cell of height 40 at top 0 gives 20 - 16
    // = 4: the title takes 4 to 20, the subtitle 20 to 36.
    int32 top = cell.top + (cell.getHeight() / 2 - 2 * lineHeight / 2);
    Color color;
    getTextColor(color, info, enabled);
    auto drawLine = [&](const String& text, int32 lineTop, bool bold) {
        if (text.isEmpty())
            return;
        Font font = styleFont;
        // The subtitle loses bold even when the style's font has it, which keeps the two lines
        // distinct.
        font.style = bold ? (font.style | Font::kBold) : (font.style & ~uint32(Font::kBold));
        String shown = text;
        TruncateText(shown, cell.getWidth(), font, kTruncateEnd, info.port);
        info.port->drawString(Rect(cell.left, lineTop, cell.right, lineTop + lineHeight), shown, font, color,
                              toTextAlignment(kItemAlignLeft));
    };
    drawLine(title, top, true);
    drawLine(subtitle, top + lineHeight, false);
}

bool ItemModel::startItemSwipe(IUnknown* view, const MouseEvent& event, AutoPtr<ItemCallback> callback) {
    auto itemView = queryInterfacePtr<IItemView>(view);
    if (!itemView)
        return false;
    auto handler = adopt(new ItemSwipeHandler(itemView.get(), std::move(callback)));
    itemView->beginMouseTracking(handler.get(), event);
    // Feeds the press itself to the handler, so the pressed item is handled without waiting for
    // the pointer to move.
    handler->trigger(event, 0);
    return true;
}

bool ItemModel::showPopupMenu(IPopupMenu* menu, const EditInfo& info) {
    if (!menu)
        return false;
    void* made = nullptr;
    if (GetPlugInManager()->createInstance(kPopupSelectorClass, IPopupSelector::iid, &made) != kResultOk || !made)
        return false;
    // Takes over the reference that createInstance handed out, so the selector is released on
    // return.
    auto selector = adopt(static_cast<IPopupSelector*>(made));
    selector->setTheme(info.view ? ViewAccessor(info.view).getTheme() : nullptr);
    selector->setBehavior(0);
    PopupPlacement placement;
    // Without a rectangle the placement keeps its default coordinates.
    if (info.rect) {
        placement.x = info.rect->left;
        placement.y = info.rect->bottom;
    }
    placement.view = info.view;
    selector->popup(menu, placement, kTreeMenu);
    return true;
}

bool ItemModel::BoxedEditInfo::getProperty(Variant& value, const CString& name) {
    if (name == CString("view")) {
        value = static_cast<IUnknown*>(info.view);
        return true;
    }
    if (name == CString("rect")) {
        // An edit without a rectangle still yields a box, holding a default Rect.
        auto boxed = adopt(new Boxed::Rect(info.rect ? *info.rect : Rect()));
        value.setObject(boxed->asUnknown());
        return true;
    }
    if (name == CString("editEvent")) {
        if (const MouseEvent* mouse = info.getMouseEvent()) {
            auto boxed = adopt(new Boxed::MouseEvent(*mouse));
            value.setObject(boxed->asUnknown());
        }
        return true;
    }
    return false;
}

bool ItemModel::BoxedEditInfo::setProperty(const CString&, const Variant&) {
    return false;
}

}  // namespace Tessaly
