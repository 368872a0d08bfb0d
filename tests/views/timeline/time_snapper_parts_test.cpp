// The snapper's faces around snapping: the snap-base menu with the providers' commands, the
// translated texts, the quantize provider's changes, "Toggle Snap" with its state argument,
// the command table and the configuration defaults that the start-up hooks set.
#include "tessaly/views/timeline/timeline.h"
#include "tessaly/views/timeline/timesnapper.h"

#include "quorix/object/attributes.h"
#include "quorix/object/message.h"
#include "quorix/object/module.h"
#include "quorix/object/startup.h"
#include "quorix/params/parammenu.h"
#include "quorix/storage/configuration.h"
#include "quorix/translation.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Tessaly;
using namespace Quorix::Test;

namespace {

// An observer that keeps the ID of each message in order of arrival and drops its sender and
// arguments. Tests clear the list between steps to tell which step sent what.
class SnapperSignalLog : public Object {
public:
    std::vector<std::string> ids;
    void notify(ISubject*, const IMessage& message) override { ids.push_back(message.getID().str()); }
};

// A menu item reduced to what the tests compare, so that a whole menu can be checked against a
// literal list. The defaulted comparison covers all three fields.
struct MenuLine {
    std::string title;
    std::string command;  // category/name
    int32 flags;
    bool operator==(const MenuLine&) const = default;
};

std::vector<MenuLine> menuLines(IMenu& menu) {
    std::vector<MenuLine> lines;
    for (int32 i = 0; i < menu.countItems(); i++) {
        MenuItem item;
        menu.getItem(item, i);
        lines.push_back({toUTF8(item.title), std::string(item.category.str()) + "/" + item.name.str(), item.flags});
    }
    return lines;
}

// Makes a parameter menu for the snapper's base. A failed creation is only noted here, because
// gtest's ASSERT macros need a function returning void; each caller therefore asserts the pointer
// before using it. Callers keep the returned object while they use the menus it hands out.
AutoPtr<IParamMenu> snapBaseMenu(TimeSnapper& snapper) {
    auto paramMenu = createPlugInInstance<IParamMenu>(MenuClassID::kParamMenu);
    EXPECT_TRUE(paramMenu);
    if (paramMenu)
        paramMenu->setParameter(snapper.getParameters().findParameter(CString("snapBase")));
    return paramMenu;
}

// The application's translation table for one test, restored after it.
class TranslatedSnapper : public ::testing::Test {
protected:
    // The current table is remembered before the test's own is installed. The entries are filed
    // under the scope "TimeSnapper" by their English text.
    void SetUp() override {
        saved = getApplicationTranslationTable();
        table = CreateTranslationTable();
        for (auto [english, german] : {std::pair{"Adaptive", "Adaptiv"}, std::pair{"Bar", "Takt"},
                                       std::pair{"Quantize", "Quantisierung"}, std::pair{"Frames", "Bilder"},
                                       std::pair{"Snap To Grid", "Am Raster"}, std::pair{"Relative Grid", "Relatives Raster"}})
            table->addString(CString("TimeSnapper"), CString(english), String::fromUTF8(german));
        // The same English word in another scope with another translation: if the scope were
        // ignored, the Bar entry could come out as "Balken" instead of "Takt".
        table->addString(CString("Other"), CString("Bar"), String::fromASCII("Balken"));
        setApplicationTranslationTable(table);
    }
    void TearDown() override {
        // The old table goes back first, so the application no longer refers to the test's table
        // when that is released. The old one was only borrowed and is not released here.
        setApplicationTranslationTable(saved);
        table->release();
    }

    ITranslationTable* saved = nullptr;
    ITranslationTable* table = nullptr;
};

}  // namespace

TEST(TimeSnapperMenu, TheBasesThenEachProvidersCommandCheckedWhileOn) {
    TimeSnapper snapper;
    auto paramMenu = snapBaseMenu(snapper);
    ASSERT_TRUE(paramMenu);
    IMenu* menu = paramMenu->getMenu(0);
    ASSERT_NE(menu, nullptr);
    // A new snapper is on the adaptive base with the grid provider on and the relative one off.
    // The bases have their index as command name; the providers' entries are Edit commands, whose
    // name may differ from the title, as with "Relative Grid" and "Snap Relative Grid".
    const std::vector<MenuLine> expected = {
        {"Adaptive", "ParamMenu/0", MenuItem::kChecked},
        {"Bar", "ParamMenu/1", 0},
        {"Quantize", "ParamMenu/2", 0},
        {"Frames", "ParamMenu/3", 0},
        {"", "/", MenuItem::kSeparator},
        {"Snap To Grid", "Edit/Snap To Grid", MenuItem::kChecked},
        {"Relative Grid", "Edit/Snap Relative Grid", 0},
    };
    EXPECT_EQ(menuLines(*menu), expected);

    // The items reach the snapper: the relative grid and what it needs go on, and the next
    // menu shows both checked.
    snapper.findProvider(CString("gridSnapper"))->enabled = false;
    // The menu is fetched anew after each change, since the check marks show the state at the time
    // of fetching.
    menu = paramMenu->getMenu(0);
    // Still four bases, a separator and two commands: fetching again does not add the providers'
    // entries a second time. It is an ASSERT because items 5 and 6 are read by index below.
    ASSERT_EQ(menu->countItems(), 7);
    EXPECT_EQ(menuLines(*menu)[5].flags, 0);
    // The item is found by category and command name, which do not depend on the title. The grid
    // provider was switched off above, so its coming on shows that the relative command switches
    // on what it needs.
    EXPECT_TRUE(menu->invokeItem(menu->findItem(CString("Edit"), CString("Snap Relative Grid"))));
    EXPECT_TRUE(snapper.findProvider(CString("gridSnapper"))->enabled);
    EXPECT_TRUE(snapper.findProvider(CString("relativeSnapper"))->enabled);
    menu = paramMenu->getMenu(0);
    EXPECT_EQ(menuLines(*menu)[5].flags, MenuItem::kChecked);
    EXPECT_EQ(menuLines(*menu)[6].flags, MenuItem::kChecked);
    // Choosing a base still goes to the parameter.
    EXPECT_TRUE(menu->invokeItem(1));
    EXPECT_EQ(snapper.getSnapBase(), TimeSnapper::kBar);

    // A menu of anything else is not extended.
    auto foreign = createPlugInInstance<IMenu>(MenuClassID::kMenu);
    ASSERT_TRUE(foreign);
    SnapperSignalLog other;
    // The request to extend a menu is sent by hand from an object that has nothing to do with the
    // snapper's parameters, and the menu must stay empty.
    snapper.notify(other.asSubject(), Message(CString("extendMenu"), Variant(static_cast<IUnknown*>(foreign.get()))));
    EXPECT_EQ(foreign->countItems(), 0);
    // The same parameter menu now shows another parameter of the same snapper. The commands belong
    // to the base's menu alone, so looking for one gives -1.
    paramMenu->setParameter(snapper.getParameters().findParameter(CString("snapEnabled")));
    IMenu* switchMenu = paramMenu->getMenu(0);
    ASSERT_NE(switchMenu, nullptr);
    EXPECT_EQ(switchMenu->findItem(CString("Edit"), CString("Snap To Grid")), -1);
}

TEST_F(TranslatedSnapper, MenuEntriesAndTitlesInTheUsersLanguage) {
    TimeSnapper snapper;
    auto paramMenu = snapBaseMenu(snapper);
    ASSERT_TRUE(paramMenu);
    IMenu* menu = paramMenu->getMenu(0);
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> titles;
    for (const MenuLine& line : menuLines(*menu))
        titles.push_back(line.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Adaptiv", "Takt", "Quantisierung", "Bilder", "", "Am Raster",
                                                "Relatives Raster"}));
    // The commands keep their names.
    EXPECT_EQ(snapper.findProvider(CString("relativeSnapper"))->commandName, CString("Snap Relative Grid"));
}

TEST(TimeSnapperQuantize, AChangedGridAppliesOnlyOnTheQuantizeBase) {
    auto log = adopt(new SnapperSignalLog);
    // The provider and the log are made outside the block so that they outlive the snapper, which
    // the last step needs.
    auto provider = adopt(new QuantizeProvider);
    {
        TimeSnapper snapper;
        snapper.addObserver(log.get());
        snapper.setQuantizeProvider(provider.get());
        // Compared by object identity, since two interface pointers to one object need not be
        // equal.
        EXPECT_TRUE(isSameObject(snapper.getObject(CString("Quantize"), IUnknown::iid), provider->asUnknown()));

        snapper.setSnapBase(TimeSnapper::kBar);
        // The temporary pointer lets go of the grid at the end of this statement, so the grid
        // lives on only through the reference the provider holds.
        provider->setQuantizeGrid(adopt(new QuantizeGrid(0, 0.5, 0.f)).get());
        EXPECT_TRUE(log->ids.empty()) << "not on the Bar base";
        EXPECT_EQ(snapper.getQuantizeGrid(), provider->getQuantizeGrid());

        snapper.setSnapBase(TimeSnapper::kQuantize);
        provider->setQuantizeGrid(adopt(new QuantizeGrid(0, 0.25, 0.f)).get());
        // The list was not cleared since the start, so this one entry also shows that changing the
        // base sent the log nothing.
        EXPECT_EQ(log->ids, std::vector<std::string>{"applyQuantize"});

        // By the value of the change: 0 and values that are no numbers change nothing.
        const std::pair<Variant, bool> changes[] = {
            {Variant(int64(0)), false}, {Variant(0.7), false}, {Variant("1"), false}, {Variant(), false},
            {Variant(int64(2)), true},  {Variant(-1.5), true},
        };
        for (const auto& [value, applies] : changes) {
            log->ids.clear();
            provider->signal(Message(CString("quantizeChanged"), value));
            EXPECT_EQ(log->ids.size(), applies ? 1u : 0u) << value.asDouble();
        }

        // Another provider: the old one is no longer heard.
        auto next = adopt(new QuantizeProvider);
        // The base is still Quantize, so the silence that follows comes from the change of
        // provider and not from the base.
        snapper.setQuantizeProvider(next.get());
        log->ids.clear();
        provider->setQuantizeGrid(nullptr);
        EXPECT_TRUE(log->ids.empty());
        // The first provider goes back in so that the snapper is destroyed while attached to it;
        // the change made after the block then has to cope with that snapper being gone.
        snapper.setQuantizeProvider(provider.get());
        snapper.removeObserver(log.get());
    }
    // The snapper has gone: the provider's next change reaches nobody.
    provider->setQuantizeGrid(adopt(new QuantizeGrid).get());
    EXPECT_TRUE(log->ids.empty());
}

TEST(TimeSnapperCommands, ToggleSnapTakesItsStateArgument) {
    // The state is read as an integer: 1.9 becomes 1 and switches on, 0.7 becomes 0 and switches
    // off. Text is read as a number here, so "1" is on, while "on" is no number and counts as 0.
    const std::pair<Variant, bool> cases[] = {
        {Variant(int64(1)), true}, {Variant(int64(0)), false}, {Variant(int64(-3)), true}, {Variant(1.9), true},
        {Variant(0.7), false},     {Variant("1"), true},       {Variant("0"), false},      {Variant("on"), false},
    };
    // Each value is tried from both states, because a command that merely toggled would still give
    // the expected result from one of them.
    for (bool before : {false, true}) {
        for (const auto& [state, expected] : cases) {
            TimeSnapper snapper;
            snapper.setSnapEnabled(before);
            auto arguments = adopt(new Attributes);
            arguments->setAttribute(CString("State"), state);
            EXPECT_TRUE(snapper.interpretCommand(CommandMsg(CString("Edit"), CString("Toggle Snap"), arguments->asUnknown())));
            EXPECT_EQ(snapper.isSnapEnabled(), expected) << state.asDouble() << " from " << before;
        }
    }
    // Without the argument it toggles; asked only, it answers and changes nothing.
    TimeSnapper snapper;
    // An argument object that lacks "State" is treated like no argument: the new snapper is off
    // and goes on.
    auto empty = adopt(new Attributes);
    EXPECT_TRUE(snapper.interpretCommand(CommandMsg(CString("Edit"), CString("Toggle Snap"), empty->asUnknown())));
    EXPECT_TRUE(snapper.isSnapEnabled());
    EXPECT_TRUE(snapper.interpretCommand(CommandMsg(CString("Edit"), CString("Toggle Snap"), nullptr, CommandMsg::kCheckOnly)));
    EXPECT_TRUE(snapper.isSnapEnabled());
    // Another category does not reach the providers.
    EXPECT_FALSE(snapper.interpretCommand(CommandMsg(CString("View"), CString("Toggle Snap"))));
    EXPECT_TRUE(snapper.isSnapEnabled());

    std::vector<std::string> rows;
    // The table ends at a row without a category. The argument may be null and is then left out,
    // so the first row below is the command "Toggle Snap" with the argument "State", not a longer
    // command name.
    for (const TimeSnapper::CommandRecord* r = TimeSnapper::commands; r->category; ++r)
        rows.push_back(std::string(r->category) + "/" + r->name + (r->argument ? std::string(" ") + r->argument : ""));
    EXPECT_EQ(rows, (std::vector<std::string>{"Edit/Toggle Snap State", "Edit/Snap To Grid", "Edit/Snap Relative Grid"}));
}

TEST(TimeEditConfiguration, StartUpSetsTheDefaults) {
    // The defaults are there only after the start-up hooks have run, so this comes before any
    // value is read.
    ASSERT_TRUE(runInitializers());
    const std::tuple<const char*, const char*, int32> values[] = {
        {"TimeEdit.TimeLine", "autoscrollAlways", 0},
        {"TimeEdit.Snapper", "autoSnapDistance", 25},
        {"TimeEdit.Snapper", "magneticDistance", 25},
        {"TimeEdit.Snapper", "gridDominance", 10},
    };
    for (auto [section, key, expected] : values) {
        Variant value;
        ASSERT_TRUE(Registry::instance().getValue(value, CString(section), CString(key))) << key;
        EXPECT_EQ(value.asInt(), expected) << key;
    }
    // A value that is set already stays.
    Registry::instance().setValue(CString("TimeEdit.Snapper"), CString("gridDominance"), Variant(int32(4)));
    // Registering again must leave the 4 alone. It differs from the default of 10, so an overwrite
    // would show.
    TimeSnapper::registerConfiguration();
    Variant value;
    ASSERT_TRUE(Registry::instance().getValue(value, CString("TimeEdit.Snapper"), CString("gridDominance")));
    EXPECT_EQ(value.asInt(), 4);
    // The registry is shared by the whole process, so the default is put back for tests that run
    // later.
    Registry::instance().setValue(CString("TimeEdit.Snapper"), CString("gridDominance"), Variant(int32(10)));
}
