// The headless context menu: the entries as they were added.
#include "quorix/gui/contextmenu.h"
#include "quorix/autoptr.h"

#include <new>
#include <vector>

namespace Quorix::Gui {
namespace {

// Keeps commands, separators and submenus in one list in the order of adding, so an index from
// getItem() counts all three kinds. Handlers, submenus and the context object are kept alive by
// the menu's own references.
class ContextMenu : public Unknown, public IContextMenu, public IContextSubMenus {
public:
    explicit ContextMenu(IUnknown* contextObject) : contextObject(AutoPtr<IUnknown>::share(contextObject)) {}

    QUORIX_UNKNOWN_FORWARD(Unknown)

    IUnknown* getContextObject() override { return contextObject.get(); }

    bool addCommandItem(const String& title, const CString& category, const CString& name,
                        IUnknown* handler) override {
        // Separators and submenus count towards the limit too. A full menu refuses the entry and
        // stays as it was.
        if (int32(entries.size()) >= kMaxItems)
            return false;
        entries.push_back(Entry{title, category, name, AutoPtr<IUnknown>::share(handler), {}});
        return true;
    }

    int32 countItems() override { return int32(entries.size()); }

    bool getItem(ContextMenuItem& out, int32 index) override {
        // An index out of range returns false and leaves out untouched.
        if (index < 0 || index >= countItems())
            return false;
        const Entry& entry = entries[size_t(index)];
        out.title = entry.title;
        out.category = entry.category;
        out.name = entry.name;
        out.handler = entry.handler.get();
        out.subMenu = entry.subMenu.get();
        return true;
    }

    // A separator has no kind of its own: it is an entry with empty title, category and name and
    // no handler, and it can fail on a full menu like a command.
    bool addSeparator() override { return addCommandItem(String(), CString(), CString(), nullptr); }
    void setContextID(const CString& id) override { contextID = id; }
    CString getContextID() override { return contextID; }

    // The new menu shares this one's context object but is not part of this menu yet; it appears
    // once it is passed to addSubMenu().
    IContextMenu* createSubMenu() override { return new (std::nothrow) ContextMenu(contextObject.get()); }
    bool addSubMenu(const String& title, IContextMenu* subMenu) override {
        if (!subMenu || int32(entries.size()) >= kMaxItems)
            return false;
        // The entry carries a title and the submenu, with category, name and handler left empty.
        // The menu takes its own reference, so the caller still has to release its own.
        entries.push_back(Entry{title, {}, {}, {}, AutoPtr<IContextMenu>::share(subMenu)});
        return true;
    }

private:
    struct Entry {
        String title;
        MutableCString category;
        MutableCString name;
        AutoPtr<IUnknown> handler;
        AutoPtr<IContextMenu> subMenu;
    };
    AutoPtr<IUnknown> contextObject;
    std::vector<Entry> entries;
    MutableCString contextID;
};

tresult ContextMenu::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IContextMenu)
    QUORIX_QUERY_INTERFACE(iid, object, IContextSubMenus)
    return Unknown::queryInterface(iid, object);
}

}  // namespace
}  // namespace Quorix::Gui

// The caller owns the new menu; null if the allocation fails.
Quorix::IContextMenu* CreateContextMenu(Quorix::IUnknown* contextObject) {
    return new (std::nothrow) Quorix::Gui::ContextMenu(contextObject);
}
