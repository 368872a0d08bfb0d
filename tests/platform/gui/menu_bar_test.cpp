// The menu bar builder: made through the plug-in manager, it reads a registered menu resource,
// translates its titles and lets the menu extension add to each menu.
#include "quorix/gui/menubar.h"
#include "quorix/autoptr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Quorix;

namespace menu_bar_test {

// The fixture registers this text as menubar.xml. The tests lean on its irregular parts: the Help
// menu has no title, and its About item carries an attribute named unknown.
const char* const kMenuBar = R"(<?xml version="1.0" encoding="UTF-8"?>
<MenuBar>
  <Menu name="File" title="File">
    <MenuItem title="Options" category="Application" name="Options"/>
    <Separator/>
    <MenuItem title="Quit" category="File" name="Quit"/>
  </Menu>
  <Menu name="Help">
    <MenuItem title="About" category="Help" name="About" unknown="x"/>
  </Menu>
</MenuBar>)";

// Adds one item to every menu and records the names it was asked for.
class Extension : public Unknown, public IMenuExtension {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)
    void extendMenu(IMenuBarMenu& menu, const CString& name) override {
        // Recorded before the item is added, so the list holds one entry per call, in call order.
        asked.emplace_back(name.text());
        MenuBarItem item;
        item.title = String::fromASCII("Extra");
        item.category = "Extra";
        // The menu's own name becomes the item's name, so the item added to the File menu reads
        // "Extra|Extra/File" in itemText.
        item.name = name;
        menu.addItem(item);
    }
    std::vector<std::string> asked;
};

// build() gets this object only as its unknown, so the builder depends on this answer for
// IMenuExtension to reach extendMenu.
tresult Extension::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IMenuExtension)
    return Unknown::queryInterface(iid, object);
}

// Gives an empty pointer when the manager cannot create the class; the first test asserts on that.
AutoPtr<IMenuBarBuilder> createBuilder() {
    void* object = nullptr;
    if (GetPlugInManager()->createInstance(kMenuBarBuilderClass, IMenuBarBuilder::iid, &object) != kResultOk)
        return {};
    // The cast holds because the object was requested by IMenuBarBuilder::iid, so the void pointer
    // is that interface.
    return adopt(static_cast<IMenuBarBuilder*>(object));
}

std::string itemText(IMenuBarMenu& menu, int32 index) {
    MenuBarItem item;
    if (!menu.getItem(item, index))
        return "<none>";
    if (item.separator)
        return "-";
    // The temporary MutableCString lives until the whole expression ends, and the concatenation
    // copies its text, so the returned string does not point into it.
    return MutableCString(item.title, Encoding::kUTF8).text() + std::string("|") + item.category.text() + "/" +
           item.name.text();
}

class MenuBarTest : public ::testing::Test {
protected:
    // The builder member is initialised before this body runs, so it exists before the resource
    // does; the name is looked up only when build() is called.
    MenuBarTest() { RegisterMenuResource("menubar.xml", kMenuBar, int32(std::strlen(kMenuBar))); }
    // A null text of length 0 removes the name again, so the registration does not reach into the
    // next test.
    ~MenuBarTest() override { RegisterMenuResource("menubar.xml", nullptr, 0); }

    AutoPtr<IMenuBarBuilder> builder = createBuilder();
};

TEST_F(MenuBarTest, BuildsTheMenusTranslatedAndExtendedInOrder) {
    ASSERT_NE(builder, nullptr);
    AutoPtr<ITranslationTable> table = adopt(CreateTranslationTable());
    // Quit and Help are translated in the builder's own scope. File is known only under "Other",
    // and Options has no entry, so it keeps its title.
    table->addString(CString(IMenuBarBuilder::kTranslationScope), CString("Quit"), String::fromASCII("Beenden"));
    table->addString(CString(IMenuBarBuilder::kTranslationScope), CString("Help"), String::fromASCII("Hilfe"));
    table->addString(CString("Other"), CString("File"), String::fromASCII("Datei"));
    auto extension = adopt(new Extension);

    ASSERT_EQ(builder->build("menubar.xml", extension->unknown(), table.get()), kResultOk);
    EXPECT_FALSE(builder->getError().failed());
    ASSERT_EQ(builder->countMenus(), 2);
    IMenuBarMenu* file = builder->getMenu(0);
    IMenuBarMenu* help = builder->getMenu(1);
    ASSERT_TRUE(file && help);
    EXPECT_EQ(builder->getMenu(2), nullptr);
    EXPECT_EQ(file->getName(), CString("File"));
    EXPECT_EQ(file->getTitle(), String::fromASCII("Datei")) << "the first translation when the scope has none";
    EXPECT_EQ(help->getTitle(), String::fromASCII("Hilfe")) << "the name stands for a missing title";
    // The separator takes an index of its own, and the extension's item comes after the three
    // entries of the resource.
    const std::vector<std::string> fileItems = {"Options|Application/Options", "-", "Beenden|File/Quit",
                                                "Extra|Extra/File"};
    // This has to stop the test on a mismatch, because the loop below uses the menu's count to
    // index fileItems.
    ASSERT_EQ(file->countItems(), int32(fileItems.size()));
    for (int32 i = 0; i < file->countItems(); i++)
        EXPECT_EQ(itemText(*file, i), fileItems[size_t(i)]) << i;
    // The two are About and the extension's Extra; the unknown attribute on About neither fails
    // the build nor adds an entry.
    ASSERT_EQ(help->countItems(), 2) << "unknown elements are left out";
    EXPECT_EQ(itemText(*help, 0), "About|Help/About");
    EXPECT_EQ(extension->asked, (std::vector<std::string>{"File", "Help"}));
}

TEST_F(MenuBarTest, AMissingResourceFailsWithItsName) {
    // A successful build first gives the builder two menus, so the count of 0 further down shows
    // that the failed build cleared them.
    ASSERT_EQ(builder->build("menubar.xml", nullptr, nullptr), kResultOk);
    ASSERT_EQ(builder->build("missing.xml", nullptr, nullptr), kResultFailed);
    EXPECT_EQ(builder->getError().code, Error::kCannotOpen);
    EXPECT_EQ(builder->getError().file, String::fromASCII("missing.xml"));
    EXPECT_EQ(builder->countMenus(), 0) << "the menus of the last build go";
}

TEST_F(MenuBarTest, RefusedDocumentsLeaveNoMenus) {
    // kWrongRoot is expected for well-formed text whose root is not MenuBar; broken structure, an
    // entry in the wrong place and text without an element are kMalformed.
    const struct {
        const char* text;
        const char* why;
        Error::Code code;
    } cases[] = {
        {"<MenuBar><Menu name=\"A\">", "not well-formed", Error::kMalformed},
        {"<Menus><Menu name=\"A\"/></Menus>", "another root", Error::kWrongRoot},
        {"<Skin/>", "a skin", Error::kWrongRoot},
        {"<MenuBar><MenuItem title=\"A\" category=\"C\" name=\"n\"/></MenuBar>", "an item outside a menu",
         Error::kMalformed},
        {"<MenuBar><Group><MenuItem title=\"A\"/></Group></MenuBar>", "an item in an unknown element",
         Error::kMalformed},
        {"<MenuBar><Menu name=\"A\"><Menu name=\"B\"/></Menu></MenuBar>", "a menu within a menu", Error::kMalformed},
        {"<MenuBar><Menu name=\"A\"><MenuItem title=\"A\"/></Menu></MenuBar>", "an item without its command",
         Error::kMalformed},
        {"<MenuBar><Menu name=\"A\"><Decoration/></Menu></MenuBar>", "an unknown entry", Error::kMalformed},
        {" ", "no element", Error::kMalformed},
    };
    // One builder serves all the cases, so each error code must come from the latest build and not
    // linger from the row before.
    for (const auto& c : cases) {
        RegisterMenuResource("broken.xml", c.text, int32(std::strlen(c.text)));
        EXPECT_EQ(builder->build("broken.xml", nullptr, nullptr), kResultFailed) << c.why;
        EXPECT_EQ(builder->getError().code, c.code) << c.why;
        EXPECT_FALSE(builder->getError().message.isEmpty()) << c.why;
        EXPECT_EQ(builder->countMenus(), 0) << c.why;
    }
    // With the name removed the code changes to kCannotOpen, where the last row, still registered,
    // gave kMalformed.
    RegisterMenuResource("broken.xml", nullptr, 0);
    EXPECT_EQ(builder->build("broken.xml", nullptr, nullptr), kResultFailed) << "removed";
    EXPECT_EQ(builder->getError().code, Error::kCannotOpen);
}

TEST_F(MenuBarTest, MenusAndItemsBeyondTheLimitsAreDropped) {
    std::string text = "<MenuBar>";
    // Two menus too many here, and "Long" after them makes three; the build still succeeds.
    for (int32 i = 0; i < IMenuBarBuilder::kMaxMenus + 2; i++)
        text += "<Menu name=\"M" + std::to_string(i) + "\"><MenuItem title=\"x\" category=\"C\" name=\"n\"/></Menu>";
    text += "<Menu name=\"Long\">";
    text += "</Menu></MenuBar>";
    RegisterMenuResource("many.xml", text.data(), int32(text.size()));
    ASSERT_EQ(builder->build("many.xml", nullptr, nullptr), kResultOk);
    EXPECT_EQ(builder->countMenus(), IMenuBarBuilder::kMaxMenus);
    // The last menu kept is the one numbered kMaxMenus - 1, so the surplus is cut from the end and
    // the first ones stay.
    EXPECT_EQ(builder->getMenu(IMenuBarBuilder::kMaxMenus - 1)->getName(),
              CString(("M" + std::to_string(IMenuBarBuilder::kMaxMenus - 1)).c_str()));

    std::string items = "<MenuBar><Menu name=\"Long\">";
    // One separator more than the limit: separators count towards kMaxItems just as items do.
    for (int32 i = 0; i < IMenuBarMenu::kMaxItems + 1; i++)
        items += "<Separator/>";
    items += "</Menu></MenuBar>";
    // Registering under a name already in use replaces its text, so the next build reads the
    // separators.
    RegisterMenuResource("many.xml", items.data(), int32(items.size()));
    ASSERT_EQ(builder->build("many.xml", nullptr, nullptr), kResultOk);
    EXPECT_EQ(builder->getMenu(0)->countItems(), IMenuBarMenu::kMaxItems);
    // The fixture removes only menubar.xml, so the test takes back its own name.
    RegisterMenuResource("many.xml", nullptr, 0);
}

}  // namespace menu_bar_test
