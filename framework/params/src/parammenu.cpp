// Menu, ParamMenu and their publication to the plug-in manager.
#include "quorix/params/parammenu.h"

#include <mutex>
#include <string>
#include <vector>

#include "quorix/object/attributequeue.h"
#include "quorix/object/attributes.h"
#include "quorix/params/listparam.h"

namespace Quorix {

namespace {

// Builds menus of titled commands, stores them as attributes and creates them through a factory by
// class id. For a parameter, ParamMenu makes a new Menu on each request, fills it with the values
// of a list parameter, installs a ParamMenuHandler and then lets the parameter or its controller
// add items. Invoking an item sends its category and name as a command; the select category
// carries a list index in the name, and other categories go on to the controller. setParameter
// must come before getMenu, which returns null while there is no parameter.
constexpr const char* kItems = "items";
constexpr const char* kTitle = "title";
constexpr const char* kCategory = "category";
constexpr const char* kName = "name";
constexpr const char* kFlags = "flags";
// The flag bits that Menu::read accepts from stored data; other bits are masked off there.
constexpr int32 kKnownFlags = MenuItem::kChecked | MenuItem::kDisabled | MenuItem::kSeparator;

class Menu : public Object, public IMenu {
public:
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IMenu)
        return Object::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Object)

    int32 countItems() override { return int32(items.size()); }

    bool getItem(MenuItem& out, int32 index) override {
        if (index < 0 || index >= countItems())
            return false;
        out = items[size_t(index)];
        return true;
    }

    bool addItem(const MenuItem& item) override {
        // A full menu refuses the new item and keeps those it has.
        if (countItems() >= kMaxItems)
            return false;
        items.push_back(item);
        return true;
    }

    void removeAll() override { items.clear(); }

    bool setItemIcon(int32 index, IImage* icon) override {
        if (index < 0 || index >= countItems())
            return false;
        items[size_t(index)].icon = share(icon);
        return true;
    }

    // Category and name must both match. With duplicates the lowest index wins, and -1 means that
    // there is no such item.
    int32 findItem(const CString& category, const CString& name) override {
        for (size_t i = 0; i < items.size(); i++)
            if (items[i].category == category && items[i].name == name)
                return int32(i);
        return -1;
    }

    // Works on a copy of the item, so its category and name stay valid even if the command clears
    // or refills this menu. Separators and disabled items are refused here, before the handler is
    // asked.
    bool invokeItem(int32 index) override {
        MenuItem item;
        if (!handler || !getItem(item, index) || (item.flags & (MenuItem::kSeparator | MenuItem::kDisabled)))
            return false;
        AutoPtr<ICommandHandler> target = handler;  // the handler may replace itself
        return target->interpretCommand(CommandMsg(item.category, item.name, asUnknown()));
    }

    void setHandler(ICommandHandler* newHandler) override { handler = share(newHandler); }
    ICommandHandler* getHandler() override { return handler.get(); }

    // Stores one Attributes object per item, in menu order, inside a queue under "items". Icons
    // and the handler are not stored. An empty menu still writes its empty queue.
    void write(IAttributeList& out) override {
        auto queue = adopt(new AttributeQueue);
        for (const MenuItem& item : items) {
            auto entry = adopt(new Attributes);
            entry->setString(kTitle, item.title);
            entry->setCString(kCategory, item.category, Encoding::kASCII);
            entry->setCString(kName, item.name, Encoding::kASCII);
            // Zero flags are left out; read starts from 0, so an absent entry gives the same
            // result.
            if (item.flags != 0)
                entry->setInt(kFlags, item.flags);
            queue->addValue(Variant(entry->asUnknown()), IAttributeList::kShare);
        }
        out.setAttribute(kItems, Variant(queue->asUnknown()), IAttributeList::kShare);
    }

    // Replaces the present items, which are gone even when false is returned. A missing "items"
    // attribute counts as an empty menu and succeeds; one that is not an AttributeQueue fails.
    bool read(IAttributeList& in) override {
        items.clear();
        Variant value;
        if (!in.getAttribute(value, kItems))
            return true;
        auto* queue = value.isObject() ? nativeCast<AttributeQueue>(value.objectValue()) : nullptr;
        if (!queue)
            return false;
        // The menu size is tested here because the items are pushed directly, without addItem.
        // Entries that are not Attributes are skipped and close up: from A, a number and B, the
        // menu gets A at 0 and B at 1.
        for (int32 i = 0; i < queue->count() && countItems() < kMaxItems; i++) {
            const Variant& entryValue = queue->valueAt(i);
            auto* entry = entryValue.isObject() ? nativeCast<Attributes>(entryValue.objectValue()) : nullptr;
            if (!entry)
                continue;
            MenuItem item;
            entry->getString(kTitle, item.title);
            item.category = entry->getCString(kCategory, Encoding::kASCII);
            item.name = entry->getCString(kName, Encoding::kASCII);
            int32 flags = 0;
            entry->getInt(kFlags, flags);
            item.flags = flags & kKnownFlags;
            items.push_back(item);
        }
        return true;
    }

private:
    std::vector<MenuItem> items;
    AutoPtr<ICommandHandler> handler;
};

// Carries out the items of a parameter's menu: an entry of the list is selected (with update,
// so that the parameter's controller hears of it); any other command goes to the controller's
// command handler.
class ParamMenuHandler : public Object, public ICommandHandler {
public:
    explicit ParamMenuHandler(IParameter* parameter) : parameter(share(parameter)) {}

    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, ICommandHandler)
        return Object::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Object)

    bool checkCommandCategory(const CommandMsg&) override { return true; }

    bool interpretCommand(const CommandMsg& command) override {
        if (command.category == CString(IParamMenu::kSelectCategory)) {
            int32 index = 0;
            if (!readIndex(command.name, index) || !isSelectable(index))
                return false;
            // A check-only command gets the same answer as a real one but leaves the parameter as
            // it is.
            if (!command.isCheckOnly())
                parameter->setValue(Variant(index), true);
            return true;
        }
        // A controller without ICommandHandler makes the command fail.
        auto commands = queryInterfacePtr<ICommandHandler>(parameter->getController());
        return commands && commands->interpretCommand(command);
    }

private:
    // The menu holds this handler and the handler holds the parameter, so a menu that outlives its
    // ParamMenu can still carry out its items.
    AutoPtr<IParameter> parameter;

    // Decimal digits only, no sign, no leading blanks.
    static bool readIndex(const CString& text, int32& index) {
        const char* p = text.text();
        if (!p || !*p)
            return false;
        int64 value = 0;
        for (; *p; p++) {
            if (*p < '0' || *p > '9')
                return false;
            value = value * 10 + (*p - '0');
            // Testing after each digit stops a long run of digits well before value could
            // overflow, and keeps the cast to int32 below exact. Leading zeros are accepted: "007"
            // gives 7.
            if (value >= IMenu::kMaxItems)
                return false;
        }
        index = int32(value);
        return true;
    }

    // Asks for the parameter's state at the time of the command, since it may have been locked or
    // its list shortened after the menu was built. There is no test for a negative index because
    // readIndex cannot produce one.
    bool isSelectable(int32 index) const {
        if (parameter->getType() != ParamType::kList || !parameter->isEnabled() ||
            parameter->isFlag(ParamFlags::kReadOnly))
            return false;
        Variant max;
        parameter->getMax(max);
        return index <= max.asLargeInt();
    }
};

class ParamMenu : public Object, public IParamMenu {
public:
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IParamMenu)
        return Object::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Object)

    void setParameter(IParameter* newParameter) override {
        parameter = share(newParameter);
        // The old menu's entries and handler belong to the previous parameter.
        menu = nullptr;
    }

    // Only index 0 exists. The returned pointer is borrowed: this object keeps the menu until the
    // next getMenu or setParameter replaces or drops it, so a caller that needs it longer must
    // take a reference.
    IMenu* getMenu(int32 index) override {
        if (!parameter || index != 0)
            return nullptr;
        menu = adopt(new Menu);
        // List entries go in before the controller's items, so entry i stands at menu index i when
        // extend is called. The handler is also in place by then.
        addEntries();
        menu->setHandler(adopt(new ParamMenuHandler(parameter.get())).get());
        extend();
        return menu.get();
    }

private:
    AutoPtr<IParameter> parameter;
    AutoPtr<Menu> menu;

    void addEntries() {
        if (parameter->getType() != ParamType::kList)
            return;
        Variant max, value;
        parameter->getMax(max);
        parameter->getValue(value);
        const int64 last = max.asLargeInt();
        const int64 selected = value.asLargeInt();
        const bool locked = !parameter->isEnabled() || parameter->isFlag(ParamFlags::kReadOnly);
        // The maximum is itself a valid index: a maximum of 2 gives the three entries 0, 1 and 2.
        for (int64 i = 0; i <= last && i < IMenu::kMaxItems; i++) {
            MenuItem item;
            parameter->printValue(item.title, Variant(int32(i)));
            item.category = CString(IParamMenu::kSelectCategory);
            // The name is the index in decimal, which ParamMenuHandler::readIndex turns back into
            // a number: 12 becomes "12" and then 12 again.
            item.name = MutableCString(std::to_string(i).c_str());
            // A separator still uses up its index, so later entries keep their list positions. For
            // the titles "A", "-" and "B", the name of B is "2".
            if (item.title == String::fromASCII("-"))
                item.flags = MenuItem::kSeparator;
            else
                item.flags = (i == selected ? MenuItem::kChecked : 0) | (locked ? MenuItem::kDisabled : 0);
            menu->addItem(item);
        }
    }

    // The controller adds its items: a menu parameter through extendMenu, any other parameter
    // by the same message.
    void extend() {
        // A parameter that extends the menu itself ends the work here, so its controller is not
        // sent the message as well.
        if (auto extender = queryInterfacePtr<IMenuParameter>(parameter.get())) {
            extender->extendMenu(menu->asUnknown());
            return;
        }
        auto subject = queryInterfacePtr<ISubject>(parameter.get());
        if (auto observer = queryInterfacePtr<IObserver>(parameter->getController()))
            observer->notify(subject.get(), Message(ParamSignals::kExtendMenu, Variant(menu->asUnknown())));
    }
};

// Makes the two classes by class id.
class MenuFactory : public Unknown, public IObjectFactory {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    tresult createInstance(const UID& classID, const UID& iid, void** object) override {
        // Holds the creation reference until the return. The caller's reference comes from
        // queryInterface; if that fails, the new object is released here.
        AutoPtr<Object> instance;
        if (classID == MenuClassID::kMenu)
            instance = adopt<Object>(new Menu);
        else if (classID == MenuClassID::kParamMenu)
            instance = adopt<Object>(new ParamMenu);
        else
            return kClassNotRegistered;
        return instance->queryInterface(iid, object);
    }
};

tresult MenuFactory::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IObjectFactory)
    return Unknown::queryInterface(iid, object);
}

// Registers the classes during static initialization. The comma expression drops the void result
// and gives the constant its value.
[[maybe_unused]] const bool menuClassesRegistered = (registerMenuClasses(), true);

}  // namespace

// May be called again, also from several threads: the factory is registered once, and a caller
// that arrives during the registration waits for it to finish.
void registerMenuClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto factory = adopt(new MenuFactory);
        GetPlugInManager()->registerFactory(factory->unknown());
    });
}

}  // namespace Quorix
