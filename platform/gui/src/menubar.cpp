// The menu bar builder: menus read from a registered menu resource, extended by the
// application and translated.
#include "quorix/gui/menubar.h"
#include "quorix/autoptr.h"
#include "quorix/memorystream.h"
#include "quorix/system/service.h"
#include "quorix/xml.h"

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
    std::mutex lock;
    std::map<std::string, std::string> texts;
};

MenuResources& menuResources() {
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
    bool getItem(MenuBarItem& out, int32 index) override {
        if (index < 0 || index >= countItems())
            return false;
        out = items[size_t(index)];
        return true;
    }
    bool addItem(const MenuBarItem& item) override {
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

bool isMenuElement(const String& name, const char* ascii) {
    return name == String::fromASCII(ascii);
}

// Reads the resource's elements into menus.
class MenuReader : public Unknown, public IXmlContentHandler {
public:
    MenuReader(ITranslationTable* table, IXmlParser& parser) : table(table), parser(parser) {}

    QUORIX_UNKNOWN_FORWARD(Unknown)

    std::vector<AutoPtr<MenuBarMenu>> menus;
    String problem;  // set when the structure is refused

    int32 startElement(const String& name, IStringDictionary* attributes) override {
        depth++;
        if (depth == 1) {
            if (!isMenuElement(name, "MenuBar"))
                return refuse("the root element is not MenuBar");
            inBar = true;
            return 0;
        }
        if (isMenuElement(name, "Menu")) {
            if (depth != 2)
                return refuse("a Menu stands outside MenuBar");
            if (int32(menus.size()) >= IMenuBarBuilder::kMaxMenus) {
                current = nullptr;  // dropped with its items
                skipping = true;
                return 0;
            }
            const String menuName = attribute(attributes, "name");
            String title = attribute(attributes, "title");
            if (title.isEmpty())
                title = menuName;
            auto menu = adopt(new (std::nothrow) MenuBarMenu(MutableCString(menuName, Encoding::kUTF8), translate(title)));
            if (!menu)
                return refuse("out of memory");
            current = menu.get();
            menus.push_back(std::move(menu));
            return 0;
        }
        const bool item = isMenuElement(name, "MenuItem");
        if (item || isMenuElement(name, "MenuSeparator")) {
            if (depth != 3 || (!current && !skipping))
                return refuse(item ? "a MenuItem stands outside a Menu" : "a MenuSeparator stands outside a Menu");
            if (!current)
                return 0;
            MenuBarItem entry;
            if (item) {
                entry.title = translate(attribute(attributes, "title"));
                entry.category = MutableCString(attribute(attributes, "category"), Encoding::kUTF8);
                entry.name = MutableCString(attribute(attributes, "name"), Encoding::kUTF8);
            } else {
                entry.separator = true;
            }
            current->addItem(entry);
        }
        return 0;  // anything else is ignored
    }

    int32 endElement(const String& name) override {
        if (depth == 2 && isMenuElement(name, "Menu")) {
            current = nullptr;
            skipping = false;
        }
        depth--;
        return 0;
    }

    int32 characterData(const uchar*, int32) override { return 0; }
    int32 processingInstruction(const String&, const String&) override { return 0; }
    int32 startNamespace(const String&, const String&) override { return 0; }
    int32 endNamespace(const String&) override { return 0; }

    bool sawBar() const { return inBar; }

private:
    ITranslationTable* table;
    IXmlParser& parser;
    MenuBarMenu* current = nullptr;
    bool skipping = false;
    bool inBar = false;
    int32 depth = 0;

    static String attribute(IStringDictionary* attributes, const char* key) {
        if (!attributes)
            return String();
        const String wanted = String::fromASCII(key);
        for (int32 i = 0; i < attributes->count(); i++)
            if (attributes->keyAt(i) == wanted)
                return attributes->valueAt(i);
        return String();
    }

    String translate(const String& text) {
        if (!table || text.isEmpty())
            return text;
        String result;
        table->getString(result, CString(IMenuBarBuilder::kTranslationScope), text);
        return result;
    }

    int32 refuse(const char* why) {
        problem = String::fromASCII(why);
        parser.setErrorMessage(problem);
        return 1;
    }
};

tresult MenuReader::queryInterface(const UID& iid, void** object) {
    return Unknown::queryInterface(iid, object);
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
                text = entry->second;
                found = true;
            }
        }
        if (!found) {
            menus.clear();
            error = Error();
            error.code = Error::kCannotOpen;
            error.message = String::fromASCII("No menu resource is registered under this name.");
            error.file = String::fromUTF8(resourceName.text());
            return kResultFailed;
        }
        auto stream = adopt(new (std::nothrow) MemoryStream(text.data(), int32(text.size())));
        if (!stream)
            return kOutOfMemory;
        const tresult result = buildFromStream(stream.get(), menuExtension, table);
        if (error.failed())
            error.file = String::fromUTF8(resourceName.text());
        return result;
    }

    tresult buildFromStream(IStream* stream, IUnknown* menuExtension, ITranslationTable* table) override {
        menus.clear();
        error = Error();
        if (!stream) {
            error.code = Error::kCannotOpen;
            error.message = String::fromASCII("There is no menu resource to read.");
            return kInvalidArgument;
        }
        auto parser = adopt(CreateXmlParser(false));
        if (!parser)
            return kOutOfMemory;
        MenuReader reader(table, *parser);
        parser->setHandler(&reader);
        const int32 failed = parser->parse(stream);
        if (failed != 0 || !reader.sawBar()) {
            error.code = Error::kMalformed;
            error.message = reader.problem.isEmpty() ? parser->getErrorMessage() : reader.problem;
            if (error.message.isEmpty())
                error.message = String::fromASCII("The menu resource holds no MenuBar.");
            error.line = parser->getLineNumber();
            error.offset = parser->getBytePosition();
            return kResultFailed;
        }
        menus = std::move(reader.menus);
        if (auto extension = queryInterfacePtr<IMenuExtension>(menuExtension))
            for (const AutoPtr<MenuBarMenu>& menu : menus)
                extension->extendMenu(*menu, menu->getName());
        return kResultOk;
    }

    const Error& getError() override { return error; }
    int32 countMenus() override { return int32(menus.size()); }
    IMenuBarMenu* getMenu(int32 index) override {
        return index >= 0 && index < countMenus() ? menus[size_t(index)].get() : nullptr;
    }

private:
    std::vector<AutoPtr<MenuBarMenu>> menus;
    Error error;
};

tresult MenuBarBuilder::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IMenuBarBuilder)
    return Unknown::queryInterface(iid, object);
}

class MenuBarBuilderFactory : public System::StaticService<IObjectFactory> {
public:
    tresult createInstance(const UID& classID, const UID& iid, void** object) override {
        if (classID != kMenuBarBuilderClass)
            return kClassNotRegistered;
        auto builder = adopt(new (std::nothrow) MenuBarBuilder);
        if (!builder)
            return kOutOfMemory;
        return builder->queryInterface(iid, object);
    }
};

[[maybe_unused]] const bool menuBarBuilderRegistered = [] {
    static auto* factory = new MenuBarBuilderFactory;  // lives as long as the process
    GetPlugInManager()->registerFactory(factory);
    return true;
}();

}  // namespace
}  // namespace Quorix::Gui

bool RegisterMenuResource(const char* name, const void* data, Quorix::int32 size) {
    if (!name || !*name)
        return false;
    Quorix::Gui::MenuResources& resources = Quorix::Gui::menuResources();
    std::lock_guard<std::mutex> guard(resources.lock);
    if (!data || size < 1) {
        resources.texts.erase(name);
        return true;
    }
    try {
        resources.texts[name].assign(static_cast<const char*>(data), size_t(size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}
