// The menu bar builder: menus read from a registered menu resource or the current theme's menu
// bar document (both read by the skin reader), extended by the application and translated.
#include "quorix/gui/menubar.h"
#include "quorix/autoptr.h"
#include "quorix/memorystream.h"
#include "quorix/system/service.h"
#include "guiclassfactory.h"

#include "skindocument.h"

#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace Quorix::Gui {
namespace {

// The registered menu resources by name; used on the GUI thread, guarded for the loaders that
// register from elsewhere.
struct MenuResources {
    // Held for each access to texts, by build() while it looks up and by RegisterMenuResource()
    // while it changes them.
    std::mutex lock;
    std::map<std::string, std::string> texts;
};

MenuResources& menuResources() {
    // Made at the first call, so a static initialiser in another source file can register a menu
    // before this one's own have run.
    static auto* resources = new MenuResources;  // lives as long as the process
    return *resources;
}

class MenuBarMenu : public Unknown, public IMenuBarMenu {
public:
    MenuBarMenu(const CString& name, const String& title) : name(name), title(title) {}

    QUORIX_UNKNOWN_FORWARD(Unknown)

    CString getName() override { return name; }
    const String& getTitle() override { return title; }
    int32 countItems() override { return int32(items.size()); }
    // Hands out a copy of the item; for an index out of range it leaves out untouched.
    bool getItem(MenuBarItem& out, int32 index) override {
        if (index < 0 || index >= countItems())
            return false;
        out = items[size_t(index)];
        return true;
    }
    bool addItem(const MenuBarItem& item) override {
        // A full menu refuses the item, which buildFromElement() takes as the sign to go on to the
        // next menu.
        if (countItems() >= kMaxItems)
            return false;
        items.push_back(item);
        return true;
    }

private:
    MutableCString name;
    String title;
    std::vector<MenuBarItem> items;
};

tresult MenuBarMenu::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IMenuBarMenu)
    return Unknown::queryInterface(iid, object);
}

// A title through the table's menu scope.
String translateMenuTitle(ITranslationTable* table, const std::string& text) {
    const String title = String::fromUTF8(text.c_str());
    // Without a table, or with nothing to translate, the title is used as it was written.
    if (!table || title.isEmpty())
        return title;
    String result;
    table->getString(result, CString(IMenuBarBuilder::kTranslationScope), title);
    return result;
}

class MenuBarBuilder : public Unknown, public IMenuBarBuilder {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    tresult build(const CString& resourceName, IUnknown* menuExtension, ITranslationTable* table) override {
        std::string text;
        bool found = false;
        {
            MenuResources& resources = menuResources();
            std::lock_guard<std::mutex> guard(resources.lock);
            auto entry = resources.texts.find(resourceName.text());
            if (entry != resources.texts.end()) {
                // Copied while the lock is held and parsed after it is released, since another
                // thread may replace or erase the entry in the meantime. It also keeps the lock
                // from being held while the extension runs.
                text = entry->second;
                found = true;
            }
        }
        // A registered resource goes before the theme: if it is found but cannot be read, the call
        // fails and the theme's document is not tried.
        if (found) {
            auto stream = adopt(new (std::nothrow) MemoryStream(text.data(), int32(text.size())));
            if (!stream)
                return kOutOfMemory;
            const tresult result = buildFromStream(stream.get(), menuExtension, table);
            // buildFromStream() sees only a stream, so the name for the error report is filled in
            // here.
            if (error.failed())
                error.file = String::fromUTF8(resourceName.text());
            return result;
        }
        // The menu bar document beside the current theme's skin.
        menus.clear();
        error = Error();
        if (ISkinElement* bar = findThemeMenuBar(resourceName, &error))
            return buildFromElement(*bar, menuExtension, table);
        // A failure reported by the search, such as one from reading the document, is kept; the
        // general message is only for when it reported none.
        if (!error.failed()) {
            error.code = Error::kCannotOpen;
            error.message = String::fromASCII("No menu resource is registered under this name.");
        }
        if (error.file.isEmpty())
            error.file = String::fromUTF8(resourceName.text());
        return kResultFailed;
    }

    tresult buildFromStream(IStream* stream, IUnknown* menuExtension, ITranslationTable* table) override {
        // Drops this builder's references to the menus of the last build, so a pointer from
        // getMenu() should not be used across builds without a reference of one's own.
        menus.clear();
        error = Error();
        if (!stream) {
            error.code = Error::kCannotOpen;
            error.message = String::fromASCII("There is no menu resource to read.");
            return kInvalidArgument;
        }
        AutoPtr<SkinElement> root;
        if (readSkinDocument(root, stream, String(), &error) != kResultOk)
            return kResultFailed;
        if (root->tag != "MenuBar") {
            // Clears whatever the reader may have left, so the report holds only the wrong root
            // and its line.
            error = Error();
            error.code = Error::kWrongRoot;
            error.message = String::fromASCII("The document is not a menu bar.");
            error.line = root->line;
            return kResultFailed;
        }
        return buildFromElement(*root, menuExtension, table);
    }

    const Error& getError() override { return error; }
    int32 countMenus() override { return int32(menus.size()); }
    // The pointer is not counted for the caller; the builder keeps the menu until the next build.
    IMenuBarMenu* getMenu(int32 index) override {
        return index >= 0 && index < countMenus() ? menus[size_t(index)].get() : nullptr;
    }

private:
    std::vector<AutoPtr<MenuBarMenu>> menus;
    Error error;

    // The menus of a checked menu bar document: items and separators, titles translated; then
    // the extension extends each menu.
    tresult buildFromElement(ISkinElement& bar, IUnknown* menuExtension, ITranslationTable* table) {
        // The limit counts the menus made, not the children seen: elements other than "Menu" are
        // skipped and take up no place.
        for (int32 i = 0; i < bar.countChildren() && int32(menus.size()) < kMaxMenus; i++) {
            ISkinElement* entry = bar.getChild(i);
            if (!entry || entry->getClassName() != CString("Menu"))
                continue;
            const std::string name = entry->getAttribute("name").text();
            const std::string title = entry->getAttribute("title").text();
            // A menu without a title shows its name, which is translated in the same way: name
            // "Edit" and no title look up "Edit".
            auto menu = adopt(new (std::nothrow) MenuBarMenu(MutableCString(name.c_str()),
                                                             translateMenuTitle(table, title.empty() ? name : title)));
            if (!menu)
                return kOutOfMemory;
            for (int32 k = 0; k < entry->countChildren(); k++) {
                ISkinElement* child = entry->getChild(k);
                MenuBarItem item;
                // Anything that is not a separator is read as an item, whatever its element is
                // called.
                if (child->getClassName() == CString("Separator")) {
                    item.separator = true;
                } else {
                    item.title = translateMenuTitle(table, child->getAttribute("title").text());
                    item.category = child->getAttribute("category");
                    item.name = child->getAttribute("name");
                }
                if (!menu->addItem(item))
                    break;
            }
            menus.push_back(std::move(menu));
        }
        // Runs after all menus are complete, so what the extension adds with addItem() comes after
        // the document's own items and counts towards the same limit. If the object does not offer
        // the interface, the menus stay as read.
        if (auto extension = queryInterfacePtr<IMenuExtension>(menuExtension))
            for (const AutoPtr<MenuBarMenu>& menu : menus)
                extension->extendMenu(*menu, menu->getName());
        return kResultOk;
    }
};

tresult MenuBarBuilder::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IMenuBarBuilder)
    return Unknown::queryInterface(iid, object);
}

// The registration is done by this constant's initialiser when the program or library is loaded;
// nothing reads the value, hence the attribute.
[[maybe_unused]] const bool menuBarBuilderRegistered = registerNewInstanceClass<MenuBarBuilder>(kMenuBarBuilderClass);

}  // namespace
}  // namespace Quorix::Gui

// Adds, replaces or removes a menu text under a name, from any thread. A menu bar that is already
// built does not change; the next build() sees the new text.
bool RegisterMenuResource(const char* name, const void* data, Quorix::int32 size) {
    if (!name || !*name)
        return false;
    Quorix::Gui::MenuResources& resources = Quorix::Gui::menuResources();
    std::lock_guard<std::mutex> guard(resources.lock);
    // No data means removal, which succeeds even if the name was not registered. build() then
    // turns to the theme's document for this name.
    if (!data || size < 1) {
        resources.texts.erase(name);
        return true;
    }
    try {
        // Copies exactly size bytes, so the data needs no ending zero and the caller may release
        // it after the call.
        resources.texts[name].assign(static_cast<const char*>(data), size_t(size));
    } catch (const std::bad_alloc&) {
        // Running out of memory becomes a plain false, so this exception does not reach the
        // caller.
        return false;
    }
    return true;
}
