// Menus of parameters. IMenu is a flat list of command items that a control shows; the chosen
// item's command goes to the menu's handler. A menu writes its items into an attribute list and
// reads them back, so that it can travel in a message. IParamMenu builds the menu of one
// parameter: a list parameter's entries (choosing one selects it), then whatever the
// parameter's controller adds when it hears "extendMenu" (a MenuParam through its extendMenu,
// any other parameter the same way); the controller's items go to its command handler.
//
// Both classes are published to the plug-in manager from a static initialiser
// (registerMenuClasses); users create them through it:
//
//     auto paramMenu = createPlugInInstance<IParamMenu>(MenuClassID::kParamMenu);
//     paramMenu->setParameter(parameter);
//     if (IMenu* menu = paramMenu->getMenu(0)) menu->write(reply);
#pragma once

#include "quorix/object/message.h"
#include "quorix/params/parameter.h"
#include "quorix/gui/gui.h"
#include "quorix/system/system.h"

namespace Quorix {

struct IAttributeList;

namespace MenuClassID {
constexpr UID kMenu{0xB2AF5314, 0xD86D, 0x4BBE, 0x92, 0x90, 0x71, 0x22, 0x88, 0x79, 0x09, 0x05};
constexpr UID kParamMenu{0xB56D5931, 0x2225, 0x42BF, 0x8C, 0x93, 0xE7, 0x61, 0x8E, 0xF1, 0x71, 0x35};
}  // namespace MenuClassID

// One item of a menu.
struct MenuItem {
    enum Flags : int32 { kChecked = 1, kDisabled = 2, kSeparator = 4 };

    String title;
    MutableCString category;  // the command the item stands for
    MutableCString name;
    int32 flags = 0;
    // Shown beside the title (shared). An image does not travel in an attribute list: write
    // leaves it out and read gives items without one.
    AutoPtr<IImage> icon;
};

struct IMenu : IUnknown {
    QUORIX_DECLARE_IID(0x3549F3A9, 0xD5D8, 0x49EA, 0xAD, 0xB6, 0xD9, 0x0A, 0x07, 0xEF, 0x17, 0x8D)

    // A menu holds at most this many items; further ones are dropped.
    static constexpr int32 kMaxItems = 1024;

    virtual int32 countItems() = 0;
    // False and out unchanged outside 0 .. countItems() - 1.
    virtual bool getItem(MenuItem& out, int32 index) = 0;
    virtual bool addItem(const MenuItem& item) = 0;  // false when the menu is full
    // The item shares the icon (null removes it); false outside the items.
    virtual bool setItemIcon(int32 index, IImage* icon) = 0;
    virtual void removeAll() = 0;
    // The first item of that command (compared byte by byte), or -1.
    virtual int32 findItem(const CString& category, const CString& name) = 0;
    // Hands the item's command (the menu as invoker) to the handler and answers its result;
    // false without handler, outside the items, for a separator or a disabled item.
    virtual bool invokeItem(int32 index) = 0;
    // The menu holds a reference to the handler; null removes it.
    virtual void setHandler(ICommandHandler* handler) = 0;
    virtual ICommandHandler* getHandler() = 0;  // no reference added
    // "items": a queue of one attribute list per item ("title", "category", "name" and, when
    // not 0, "flags").
    virtual void write(IAttributeList& out) = 0;
    // Replaces the items with those of a list as write makes it. Entries that are no attribute
    // list are skipped; unknown flag bits are dropped; no "items" gives an empty menu. False
    // (menu emptied) when "items" is there but holds no queue.
    virtual bool read(IAttributeList& in) = 0;

protected:
    ~IMenu() = default;
};

struct IParamMenu : IUnknown {
    QUORIX_DECLARE_IID(0x8E75CC94, 0x8A53, 0x4FF3, 0x87, 0xCE, 0x79, 0xAB, 0x5F, 0x9C, 0xD3, 0xF1)

    // The command category of the items that select a list entry; the name is the entry's
    // index in decimal digits.
    static constexpr const char* kSelectCategory = "ParamMenu";

    // Held with a reference; null lets the parameter go.
    virtual void setParameter(IParameter* parameter) = 0;
    // The menu of the parameter, built anew on each call (only index 0 exists); kept by the
    // parameter menu (no reference added). Null without parameter or for another index.
    // The items of a disabled or read-only parameter's entries are disabled.
    virtual IMenu* getMenu(int32 index) = 0;

protected:
    ~IParamMenu() = default;
};

// A new instance of the class through the plug-in manager, asked for T; null when no factory
// makes it.
template <class T>
AutoPtr<T> createPlugInInstance(const UID& classID) {
    void* object = nullptr;
    if (::GetPlugInManager()->createInstance(classID, T::iid, &object) != kResultOk || !object)
        return {};
    return adopt(static_cast<T*>(object));
}

// Publishes Menu and ParamMenu to the plug-in manager (once; the static initialiser of this
// library calls it).
void registerMenuClasses();

}  // namespace Quorix
