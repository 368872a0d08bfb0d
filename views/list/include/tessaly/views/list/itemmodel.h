// The base of every item model: neutral answers to the item views, the list of views that show
// the model, and the helpers that models and item classes share to draw a cell (icon, check
// box, one or two lines of text), to mark items by a swipe of the pointer and to show a popup
// menu under a cell.
//
// The model holds no reference on its views: a view attaches and detaches itself. The first
// view in the list is the one that signalled "viewAttached" or "viewFocused" last.
#pragma once

#include "quorix/gui/itemview.h"
#include "quorix/gui/popupselector.h"
#include "quorix/object/object.h"

#include <vector>

namespace Tessaly {

using Quorix::DrawInfo;
using Quorix::EditInfo;
using Quorix::ItemIndex;

// Alignment of the drawing helpers and of the list models' columns: bit 0 left, bit 1 right,
// neither centred; vertically always centred.
enum ItemAlignment : Quorix::int32 { kItemAlignCenter = 0, kItemAlignLeft = 1, kItemAlignRight = 2 };

// A counted operation applied to items (a swipe hands it every item it passes).
class ItemCallback : public Quorix::Unknown {
public:
    virtual void apply(const ItemIndex& index) = 0;
};

class ItemModel : public Quorix::Object, public Quorix::IItemModel {
public:
    DECLARE_CLASS(ItemModel, Object)

    ItemModel() = default;
    // The copy starts without views: views attach and detach themselves, and one that never
    // attached to the copy would never leave its list.
    ItemModel(const ItemModel& other) : Object(other) {}

    // The views that show the model, in order (not counted).
    const std::vector<Quorix::IItemView*>& getViews() const { return views; }
    Quorix::IItemView* getFirstView() const { return views.empty() ? nullptr : views.front(); }

    // IUnknown: IItemModel, then the interfaces of Object.
    Quorix::tresult queryInterface(const Quorix::UID& iid, void** object) override;
    Quorix::uint32 retain() override { return Object::retain(); }
    Quorix::uint32 release() override { return Object::release(); }

    // IItemModel: neutral answers.
    void attachView(Quorix::IItemView* view) override;
    void detachView(Quorix::IItemView* view) override;
    Quorix::int32 countItems() override { return 0; }
    bool getRootItem(ItemIndex& /*out*/) override { return false; }
    bool isItemFolder(const ItemIndex&) override { return false; }
    bool canExpandItem(const ItemIndex&) override { return false; }
    bool canAutoExpandItem(const ItemIndex&) override { return false; }
    bool canSelectItem(const ItemIndex&) override { return true; }
    bool getSubItems(Quorix::IUnknown*, const ItemIndex&) override { return false; }
    Quorix::IUnknown* getParentItem(const ItemIndex&) override { return nullptr; }
    bool getItemTitle(Quorix::String& /*title*/, const ItemIndex&) override { return false; }
    bool getItemTooltip(Quorix::String&, const ItemIndex&, Quorix::int32) override { return false; }
    Quorix::IImage* getItemIcon(const ItemIndex&) override { return nullptr; }
    Quorix::IUnknown* getItemSecondImage(const ItemIndex&) override { return nullptr; }
    bool getCellValue(Quorix::Variant&, const ItemIndex&, Quorix::int32) override { return false; }
    bool isItemEnabled(const ItemIndex&) override { return true; }
    bool onItemFocused(const ItemIndex&) override { return false; }
    bool openItem(const ItemIndex&) override { return false; }
    bool canRemoveItem(const ItemIndex&) override { return false; }
    bool removeItem(const ItemIndex&) override { return false; }
    bool canInsertData(const ItemIndex&, Quorix::IUnknown*) override { return false; }
    bool insertData(const ItemIndex&, Quorix::IUnknown*) override { return false; }
    bool editCell(const ItemIndex&, Quorix::int32, const EditInfo&) override { return false; }
    bool drawCell(const ItemIndex&, Quorix::int32, const DrawInfo&) override { return false; }
    bool drawIconOverlay(const ItemIndex&, const DrawInfo&) override { return false; }
    const Quorix::CString& getItemKind(const ItemIndex&) override;  // the empty text
    bool measureCell(Quorix::Rect&, const ItemIndex&, Quorix::int32, const Quorix::ItemStyle&) override {
        return false;
    }
    bool getItemBackground(Quorix::Color&, const ItemIndex&) override { return false; }
    bool getColumnHeaders(Quorix::IColumnHeaderList&) override { return false; }
    bool getSortColumn(Quorix::MutableCString&, bool&) override { return false; }
    // Kind 1: the index's object; kind 2: the object its reference answers; one reference
    // each. Null otherwise.
    Quorix::IUnknown* getItemObject(const ItemIndex& index) override;
    bool canDragItem(const ItemIndex&) override { return false; }
    bool interpretCommand(const Quorix::CommandMsg&, const ItemIndex&, Quorix::IItemSelection&) override {
        return false;
    }

    // IObserver: "viewAttached" and "viewFocused" move the signalling view to the front,
    // "viewRemoved" to the end (a view that is not listed stays unlisted).
    void notify(Quorix::ISubject* subject, const Quorix::IMessage& message) override;

    // "doPopup"(menu, boxed edit info): shows the menu when both are given; always true. Other
    // names: false.
    bool invokeMethod(Quorix::Variant& result, const Quorix::IMessage& message) override;

    // Drawing helpers.
    static void drawIcon(const DrawInfo& info, Quorix::IImage* icon, bool enabled);
    // The frame "pressed" (else "normalOn") when selected, "normal" otherwise.
    static void drawIconFramed(const DrawInfo& info, Quorix::IImage* icon, bool selected);
    static void drawCheckBox(const DrawInfo& info, bool checked, bool enabled, const Quorix::int32& alignment);
    // The style's text colour; dimmed for a disabled item (half transparent when selected,
    // else mixed with the background).
    static void getTextColor(Quorix::Color& out, const DrawInfo& info, bool enabled);
    // One line shortened at the end to the cell width; alignment null: centred.
    static void drawItemText(const DrawInfo& info, const Quorix::String& text, bool enabled,
                             Quorix::uint32 fontStyle, const Quorix::int32* alignment);
    // Two lines centred in the cell: the title in bold, the subtitle below it.
    static void drawTitleAndSubtitle(const DrawInfo& info, const Quorix::String& title,
                                     const Quorix::String& subtitle, bool enabled);

    // Follows the press on the view's items: every item between the press and the pointer is
    // handed to callback, the pressed one at once. False (callback dropped) when the view is no
    // item view.
    static bool startItemSwipe(Quorix::IUnknown* view, const Quorix::MouseEvent& event,
                               Quorix::AutoPtr<ItemCallback> callback);
    // The menu at the cell's lower left corner through a popup selector; false when none can
    // be made or menu is null.
    static bool showPopupMenu(Quorix::IPopupMenu* menu, const EditInfo& info);

    class BoxedEditInfo;

protected:
    std::vector<Quorix::IItemView*> views;  // not counted

    // The item view of a view's message that is listed, or null.
    Quorix::IItemView* findListedView(Quorix::ISubject* subject) const;
    void moveViewToFront(Quorix::IItemView* view);
    void moveViewToEnd(Quorix::IItemView* view);
};

// An edit handed to scripts. The pointers it copies are valid during that call only.
class ItemModel::BoxedEditInfo : public Quorix::Object {
public:
    DECLARE_CLASS(BoxedEditInfo, Object)

    explicit BoxedEditInfo(const EditInfo& info = EditInfo()) : info(info) {}

    EditInfo info;

    // "view" (no reference), "rect" (a new Boxed::Rect), "editEvent" (a new Boxed::MouseEvent
    // of a mouse event; known, the value untouched, for any other event). Read only.
    bool getProperty(Quorix::Variant& value, const Quorix::CString& name) override;
    bool setProperty(const Quorix::CString& name, const Quorix::Variant& value) override;
};

}  // namespace Tessaly
