// Menus and parameter menus: creation through the plug-in manager, the items' way into an
// attribute list and back (also from lists that are not well formed), invocation, and the menu
// that a parameter menu builds (list entries, the controller's extension) and what choosing
// an item does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "params_test_support.h"
#include "quorix/object/attributequeue.h"
#include "quorix/object/attributes.h"
#include "quorix/params/listparam.h"
#include "quorix/params/parameters.h"
#include "quorix/params/parammenu.h"

using namespace Quorix;
using Quorix::Test::Log;
using Quorix::Test::RecordingController;

namespace {

// The title is read as UTF-8, so a test may pass text beyond ASCII, while category and name go in
// as they are. Flags left out mean 0, a plain item that can be chosen.
MenuItem makeItem(const char* title, const char* category, const char* name, int32 flags = 0) {
    MenuItem item;
    item.title = String::fromUTF8(title);
    item.category = category;
    item.name = name;
    item.flags = flags;
    return item;
}

// "title|category/name|flags" of every item.
Log describe(IMenu& menu) {
    Log items;
    MenuItem item;
    // There is no count here: getItem returning false for the first index past the end is what
    // stops the loop.
    for (int32 i = 0; menu.getItem(item, i); i++)
        items.push_back(Test::text(item.title) + "|" + item.category.text() + "/" + item.name.text() + "|" +
                        std::to_string(item.flags));
    return items;
}

// The menu is made by class id, so the tests work with it through IMenu alone. The AutoPtr holds
// the reference.
AutoPtr<IMenu> newMenu() {
    return createPlugInInstance<IMenu>(MenuClassID::kMenu);
}

// Records the commands it is given; answers them with result.
class CommandRecorder : public Object, public ICommandHandler {
public:
    // One entry per command, as "category/name", with " check" added when the command only asks
    // whether it could be carried out.
    Log commands;
    // Runs parallel to commands. The pointers are stored without a reference, so compare them only
    // while the menu that sent the command is alive.
    std::vector<IUnknown*> invokers;
    bool result = true;

    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, ICommandHandler)
        return Object::queryInterface(iid, object);
    }
    // Retain and release go to Object, so the handler interface shares the one reference count of
    // the object.
    QUORIX_RETAIN_RELEASE_FORWARD(Object)

    bool checkCommandCategory(const CommandMsg&) override { return true; }
    bool interpretCommand(const CommandMsg& command) override {
        commands.push_back(std::string(command.category.text()) + "/" + command.name.text() +
                           (command.isCheckOnly() ? " check" : ""));
        invokers.push_back(command.invoker);
        return result;
    }
};

// A controller that adds "Clear" to every menu it is asked to extend and carries out the
// commands of its items.
class MenuController : public RecordingController, public ICommandHandler {
public:
    // Entries are "category/name" without a mark for check-only commands, unlike those of
    // CommandRecorder.
    Log commands;

    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, ICommandHandler)
        return RecordingController::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Object)

    void notify(ISubject* subject, const IMessage& message) override {
        // The base class records the notification first, so subjects is filled even when the
        // message carries no menu.
        RecordingController::notify(subject, message);
        // Only a message whose first argument answers to IMenu is extended. Other notifications,
        // such as those of a parameter without a menu argument, end with the recording.
        if (auto menu = queryInterfacePtr<IMenu>(message.getArg(0).objectValue()))
            menu->addItem(makeItem("Clear", "Edit", "Clear"));
    }
    bool checkCommandCategory(const CommandMsg&) override { return true; }
    bool interpretCommand(const CommandMsg& command) override {
        commands.push_back(std::string(command.category.text()) + "/" + command.name.text());
        return true;
    }
};

TEST(MenuClassesTest, BothClassesComeFromThePlugInManagerByTheirIds) {
    EXPECT_TRUE(createPlugInInstance<IMenu>(MenuClassID::kMenu));
    EXPECT_TRUE(createPlugInInstance<IParamMenu>(MenuClassID::kParamMenu));
    // The other class's interface, or an unknown class, gives nothing.
    EXPECT_FALSE(createPlugInInstance<IParamMenu>(MenuClassID::kMenu));
    EXPECT_FALSE(createPlugInInstance<IMenu>(MenuClassID::kParamMenu));
    const UID unknown{0x12345678, 0x1234, 0x1234, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(createPlugInInstance<IMenu>(unknown));
    registerMenuClasses();  // once only: a second call registers nothing twice
    EXPECT_TRUE(createPlugInInstance<IMenu>(MenuClassID::kMenu));
}

TEST(MenuTest, ItemsComeBackFromTheirAttributeList) {
    auto menu = newMenu();
    // The literal is split before the "e" because a hex escape takes in every hex digit that
    // follows: "\x9Fe" would be read as one number.
    menu->addItem(makeItem("Gr\xC3\xBC\xC3\x9F" "e", "Edit", "Greet", MenuItem::kChecked));
    menu->addItem(makeItem("-", "", "", MenuItem::kSeparator));
    // Two flags together: disabled (2) and checked (1) must come back as 3.
    menu->addItem(makeItem("Off", "ParamMenu", "0", MenuItem::kDisabled | MenuItem::kChecked));
    menu->addItem(makeItem("", "Transport", "Stop"));
    Attributes list;
    menu->write(list);

    auto copy = newMenu();
    // This item must be gone afterwards, which shows that read replaces the items and does not
    // append to them.
    copy->addItem(makeItem("stale", "Old", "Item"));
    ASSERT_TRUE(copy->read(list));
    EXPECT_EQ(describe(*copy), describe(*menu));
    // The comparison with literal text is needed too, since two menus that had both lost the same
    // detail would still equal each other.
    EXPECT_EQ(describe(*copy), (Log{"Gr\xC3\xBC\xC3\x9F" "e|Edit/Greet|1", "-|/|4", "Off|ParamMenu/0|3", "|Transport/Stop|0"}));
}

TEST(MenuTest, ReadingTakesWhatIsWellFormedAndRefusesANonList) {
    // Builds one well-formed item. The Variant carries the fresh object's first reference, so each
    // caller has to pass it on with kTakeOver, or nobody would release it.
    auto itemList = [](const char* title, int64 flags) {
        auto* item = new Attributes;
        item->setCString("title", title, Encoding::kASCII);
        item->setCString("category", "C", Encoding::kASCII);
        item->setCString("name", "N", Encoding::kASCII);
        item->setInt("flags", flags);
        return Variant(item->asUnknown());
    };
    struct Case {
        const char* what;
        std::function<void(Attributes&)> fill;
        bool read;
        Log items;
    };
    // A list without "items" reads as an empty menu and succeeds, but "items" that is present and
    // no queue makes read fail. Entries inside a queue are judged one by one, so a bad one does
    // not spoil the rest.
    const Case cases[] = {
        {"no items", [](Attributes&) {}, true, {}},
        {"items no queue", [](Attributes& list) { list.setInt("items", 3); }, false, {}},
        {"items a plain list", [](Attributes& list) { list.setObject("items", new Attributes, IAttributeList::kTakeOver); },
         false, {}},
        {"entries that are no lists are skipped",
         [&](Attributes& list) {
             auto* queue = new AttributeQueue;
             queue->addValue(Variant(int32(5)), 0);
             queue->addValue(Variant(String::fromASCII("text")), 0);
             queue->addValue(itemList("Kept", 0), IAttributeList::kTakeOver);
             list.setObject("items", queue, IAttributeList::kTakeOver);
         },
         true, {"Kept|C/N|0"}},
        {"unknown flag bits are dropped",
         [&](Attributes& list) {
             auto* queue = new AttributeQueue;
             // Only the three low bits are kept. 0x7FFFFFF9 ends in binary 001 there, which leaves
             // 1, and -1 has every bit set, which leaves 7.
             queue->addValue(itemList("Flags", 0x7FFFFFF9), IAttributeList::kTakeOver);
             queue->addValue(itemList("Negative", -1), IAttributeList::kTakeOver);
             list.setObject("items", queue, IAttributeList::kTakeOver);
         },
         true, {"Flags|C/N|1", "Negative|C/N|7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Attributes list;
        c.fill(list);
        auto menu = newMenu();
        // The stale item shows that read empties the menu even when it fails: both refused cases
        // expect no items at all.
        menu->addItem(makeItem("stale", "Old", "Item"));
        EXPECT_EQ(menu->read(list), c.read);
        EXPECT_EQ(describe(*menu), c.items);
    }
}

TEST(MenuTest, AMenuHoldsAtMostItsLimit) {
    auto menu = newMenu();
    auto* queue = new AttributeQueue;
    // Runs ten rounds past the limit. The same loop fills a menu directly, where the surplus items
    // must be refused, and a queue, which takes them all for the read below.
    for (int32 i = 0; i < IMenu::kMaxItems + 10; i++) {
        ASSERT_EQ(menu->addItem(makeItem("x", "C", "N")), i < IMenu::kMaxItems);
        auto* item = new Attributes;
        item->setCString("name", std::to_string(i).c_str(), Encoding::kASCII);
        queue->addValue(Variant(item->asUnknown()), IAttributeList::kTakeOver);
    }
    Attributes list;
    list.setObject("items", queue, IAttributeList::kTakeOver);
    auto copy = newMenu();
    // Too many entries are no reason to fail: read succeeds, keeps the first kMaxItems and leaves
    // out the other ten.
    ASSERT_TRUE(copy->read(list));
    EXPECT_EQ(copy->countItems(), IMenu::kMaxItems);
}

TEST(MenuTest, InvokingHandsTheItemsCommandToTheHandler) {
    auto menu = newMenu();
    menu->addItem(makeItem("Start", "Transport", "Start"));
    menu->addItem(makeItem("-", "Transport", "Line", MenuItem::kSeparator));
    menu->addItem(makeItem("Stop", "Transport", "Stop", MenuItem::kDisabled));
    EXPECT_FALSE(menu->invokeItem(0));  // no handler yet

    auto handler = adopt(new CommandRecorder);
    menu->setHandler(handler.get());
    // CommandRecorder has two bases, so the cast picks the ICommandHandler part, the pointer that
    // setHandler was given.
    EXPECT_EQ(menu->getHandler(), static_cast<ICommandHandler*>(handler.get()));
    // -1 and 3 lie outside the three items, 1 is a separator and 2 is disabled. None of them may
    // reach the handler, which the empty log below confirms.
    for (int32 index : {-1, 1, 2, 3})
        EXPECT_FALSE(menu->invokeItem(index)) << index;
    EXPECT_TRUE(handler->commands.empty());

    EXPECT_EQ(menu->findItem(CString("Transport"), CString("Start")), 0);
    // The lookup is case-sensitive and answers -1 when nothing matches.
    EXPECT_EQ(menu->findItem(CString("Transport"), CString("start")), -1);
    EXPECT_TRUE(menu->invokeItem(0));
    // From here the handler refuses. The command is still sent, so the log below holds it twice,
    // but invokeItem passes the refusal on.
    handler->result = false;
    EXPECT_FALSE(menu->invokeItem(0));  // the handler's answer
    EXPECT_EQ(handler->commands, (Log{"Transport/Start", "Transport/Start"}));
    // The invoker arrives as IUnknown and the menu is held as IMenu. Such pointers to one object
    // can differ, so identity is compared and not the address.
    EXPECT_TRUE(isSameObject(handler->invokers[0], menu.get()));

    menu->setHandler(nullptr);
    EXPECT_FALSE(menu->invokeItem(0));
}

//------------------------------------------------------------------------------------------
// Parameter menus
//------------------------------------------------------------------------------------------

class ParamMenuTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the fixture lets go of the menu first, then of
    // the list, and of the controller last.
    AutoPtr<MenuController> controller = adopt(new MenuController);
    AutoPtr<ListParam> list = adopt(new ListParam("mode"));
    AutoPtr<IParamMenu> paramMenu = createPlugInInstance<IParamMenu>(MenuClassID::kParamMenu);

    void SetUp() override {
        for (const char* entry : {"Off", "On", "-", "Solo"})
            list->appendString(String::fromASCII(entry), -1);
        // The selection is made before the list is connected, so the controller hears nothing of
        // it. Index 1, "On", is the value that later tests expect to find unchanged.
        list->setValue(Variant(int32(1)), false);
        list->connect(controller->asController(), 1);
        ASSERT_TRUE(paramMenu);
    }
    // The parameter has to be set first, because getMenu(0) gives nothing without one. The
    // returned pointer is borrowed: callers do not release it.
    IMenu* menuOf(IParameter* parameter) {
        paramMenu->setParameter(parameter);
        return paramMenu->getMenu(0);
    }
    int64 value() {
        Variant v;
        list->getValue(v);
        return v.asLargeInt();
    }
};

TEST_F(ParamMenuTest, AListsEntriesSelectTheirIndexAndTheControllerAddsItsItems) {
    IMenu* menu = menuOf(list.get());
    ASSERT_TRUE(menu);
    // Each entry's command name is its index, and a separator uses one up: "-" is 2, so "Solo" is
    // 3. "On" carries the check mark (1) because the value is 1, and the controller's item comes
    // last.
    EXPECT_EQ(describe(*menu), (Log{"Off|ParamMenu/0|0", "On|ParamMenu/1|1", "-|ParamMenu/2|4", "Solo|ParamMenu/3|0",
                                    "Clear|Edit/Clear|0"}));

    // Asking for the menu has already notified the controller, so the log is cleared to leave only
    // what the choice causes.
    controller->log.clear();
    ASSERT_TRUE(menu->invokeItem(3));
    EXPECT_EQ(value(), 3);
    EXPECT_EQ(controller->log, (Log{"changed mode"}));  // set with update
    // An item that the controller added goes back to the controller as a command and leaves the
    // value alone, as the last check shows.
    ASSERT_TRUE(menu->invokeItem(4));
    EXPECT_EQ(controller->commands, (Log{"Edit/Clear"}));
    EXPECT_FALSE(menu->invokeItem(2));  // the separator
    EXPECT_EQ(value(), 3);
}

TEST_F(ParamMenuTest, ACommandOnlySelectsAnEntryThatExists) {
    IMenu* menu = menuOf(list.get());
    ASSERT_TRUE(menu);
    ICommandHandler* handler = menu->getHandler();
    ASSERT_TRUE(handler);
    // "4" is one past the last index and the long number does not fit 64 bits. "1x" and " 1" would
    // select the current value if read loosely, so for them only the returned false tells that
    // they were refused.
    for (const char* name : {"4", "-1", "", "1x", " 1", "99999999999999999999"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(handler->interpretCommand(CommandMsg(IParamMenu::kSelectCategory, name)));
        EXPECT_EQ(value(), 1);
    }
    EXPECT_TRUE(handler->interpretCommand(CommandMsg(IParamMenu::kSelectCategory, "0", nullptr, CommandMsg::kCheckOnly)));
    EXPECT_EQ(value(), 1);  // only asked
    EXPECT_TRUE(handler->interpretCommand(CommandMsg(IParamMenu::kSelectCategory, "0")));
    EXPECT_EQ(value(), 0);
}

TEST_F(ParamMenuTest, ALockedParametersEntriesAreDisabledAndCannotBeChosen) {
    struct Case {
        const char* what;
        bool readOnly, enabled;
    };
    // Either condition alone must lock the entries. Each pass sets both, so the second one also
    // takes back the read-only flag of the first.
    for (const Case& c : {Case{"read-only", true, true}, Case{"disabled", false, false}}) {
        SCOPED_TRACE(c.what);
        list->setFlag(ParamFlags::kReadOnly, c.readOnly);
        list->enable(c.enabled);
        IMenu* menu = menuOf(list.get());
        ASSERT_TRUE(menu);
        MenuItem item;
        ASSERT_TRUE(menu->getItem(item, 0));
        // Item 0 is not the selected one, so the disabled flag stands alone. Item 1 would have the
        // check mark as well.
        EXPECT_EQ(item.flags, MenuItem::kDisabled);
        EXPECT_FALSE(menu->invokeItem(0));
        // The command is also sent past the menu item, since the handler must refuse by itself and
        // not rely on the item being disabled.
        EXPECT_FALSE(menu->getHandler()->interpretCommand(CommandMsg(IParamMenu::kSelectCategory, "0")));
        EXPECT_EQ(value(), 1);
    }
}

TEST_F(ParamMenuTest, OtherParametersGetTheirControllersItemsOnly) {
    auto label = adopt(new StringParam("label"));
    label->connect(controller->asController(), 2);
    IMenu* menu = menuOf(label.get());
    ASSERT_TRUE(menu);
    // A string parameter has no entries to offer, so the controller's item is all there is.
    EXPECT_EQ(describe(*menu), (Log{"Clear|Edit/Clear|0"}));
    ASSERT_EQ(controller->subjects.size(), 1u);
    EXPECT_TRUE(isSameObject(controller->subjects[0], label->asUnknown()));
    // No select command reaches a parameter that is no list.
    EXPECT_FALSE(menu->getHandler()->interpretCommand(CommandMsg(IParamMenu::kSelectCategory, "0")));

    // A menu parameter extends its menu through its own interface.
    auto menuParam = adopt(new MenuParam("presets"));
    // The new parameter's value is 0, so its first and only entry appears checked below.
    menuParam->appendString(String::fromASCII("Init"), -1);
    menuParam->connect(controller->asController(), 3);
    menu = menuOf(menuParam.get());
    ASSERT_TRUE(menu);
    EXPECT_EQ(describe(*menu), (Log{"Init|ParamMenu/0|1", "Clear|Edit/Clear|0"}));

    // Without parameter, or for another index, there is no menu.
    EXPECT_FALSE(paramMenu->getMenu(1));
    // Taking the parameter away also takes the menu away, although index 0 gave one just before.
    paramMenu->setParameter(nullptr);
    EXPECT_FALSE(paramMenu->getMenu(0));
}

}  // namespace
