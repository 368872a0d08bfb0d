// Editing the option pages outside the dialog: finding pages and parameters, setting values from
// text, and one run of the dialog with its opened pages, Apply and Close.
#include "options_test_support.h"
#include "temporary_folder.h"
#include "tessaly/options/optionediting.h"
#include "tessaly/options/pathselector.h"
#include "quorix/params/listparam.h"

#include <filesystem>
#include <fstream>

namespace Tessaly::Test {
namespace {

// One parameter of each kind: its values in a section of the registry, a text and a
// path selector's.
class FixturePage : public UserOption {
public:
    // The section keeps the stored values of two pages apart, as both use the same keys. The
    // default title has two lines, which the tab and heading tests rely on.
    explicit FixturePage(const char* name = "FixturePage", const char* title = "General\nFixture",
                         const char* section = "Fixture")
        : UserOption(String::fromASCII(name), String::fromASCII(title)) {
        addElement(new ConfigurationElement(section, "enabled", new Parameter("enabled")));
        auto* mode = new ListParam("mode");
        // Entries are added in order, so "Slow", "Medium" and "Fast" get the values 0, 1 and 2
        // that the tests find in the registry.
        for (const char* entry : {"Slow", "Medium", "Fast"})
            mode->appendString(String::fromASCII(entry), -1);
        addElement(new ConfigurationElement(section, "mode", mode));
        addElement(new ConfigurationElement(section, "count", new IntParam(0, 10, "count")));
        // Added without a configuration element, so this text has no key in the section.
        parameters.addString("label", 7);
        auto* fixed = new IntParam(0, 4, "fixed");
        // A disabled parameter is what the editing code reports as fixed and refuses to change.
        fixed->enable(false);
        addElement(new ConfigurationElement(section, "fixed", fixed));
        // The child's name becomes the first part of its parameters' paths, as in
        // "Folder/pathString".
        addChild(adopt(new PathSelector(String::fromASCII("Folder"))));
        opens = 0;
    }
    // Counted together with closed(), so the tests can check that each opening is matched by a
    // closing and that a page is not opened twice.
    void opened() override {
        opens++;
        UserOption::opened();
    }
    void closed() override { closes++; }

    int opens = 0;
    int closes = 0;
};

// Fills the main option list with a page, a component that is no page, and a second page. The list
// is process-wide; the base class shuts it down after each test.
class OptionEditingTest : public OptionsTest {
protected:
    OptionEditingTest() {
        UserOptionList& list = UserOptionManager::instance().getMainList();
        // The list gets a reference of its own, so the page lives on in the list while the fixture
        // keeps using its pointer.
        list.addChild(share(page.get()));
        list.addChild(adopt(new Component(String::fromASCII("NotAPage"))));  // a gap in the list
        list.addChild(share(second.get()));
    }
    // Reads the registry directly, past the page's parameters, to see what was really stored. -1
    // means that nothing is stored; the fixture's own values start at 0, so the two cannot be
    // confused.
    int64 stored(const char* key) {
        Variant value;
        return Registry::instance().getValue(value, "Fixture", key) ? value.asLargeInt() : -1;
    }

    AutoPtr<FixturePage> page = adopt(new FixturePage);
    AutoPtr<FixturePage> second = adopt(new FixturePage("SecondPage", "General\nSecond", "Second"));
    Quorix::Test::TemporaryFolder root{"tessaly-option-editing"};
};

TEST_F(OptionEditingTest, PagesAreFoundByNumberOrNameAndGapsAreNoPages) {
    // Numbers start at 1 and count the gap: the second page is 3, and 2 finds nothing although a
    // component stands there. The long number does not fit into 32 bits and must not wrap round to
    // a valid one.
    const struct {
        const char* wanted;
        int32 number;  // 0: none
        OptionEditError::Code code;
    } cases[] = {{"1", 1, OptionEditError::kNone},        {"FixturePage", 1, OptionEditError::kNone},
                 {"3", 3, OptionEditError::kNone},        {"2", 0, OptionEditError::kNoPage},
                 {"0", 0, OptionEditError::kNoPage},      {"4", 0, OptionEditError::kNoPage},
                 {"NotAPage", 0, OptionEditError::kNoPage}, {"99999999999", 0, OptionEditError::kNoPage},
                 {"", 0, OptionEditError::kNoPage}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wanted);
        OptionEditError error;
        int32 number = 0;
        UserOption* found = OptionEditing::findPage(c.wanted, number, &error);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(found != nullptr, c.number != 0);
        // The number is only checked for a page that was found. Otherwise the message must repeat
        // the wanted text unchanged, even when it is empty.
        if (found)
            EXPECT_EQ(number, c.number);
        else
            EXPECT_EQ(error.message, std::string("no option page ") + c.wanted);
    }
}

TEST_F(OptionEditingTest, WithoutPagesTheListSaysSo) {
    UserOptionManager::instance().getMainList().removeAllChildren();
    OptionEditError error;
    int32 number = 0;
    EXPECT_EQ(OptionEditing::findPage("1", number, &error), nullptr);
    // An empty list has a code of its own, so a caller can tell it from a wrong page number.
    EXPECT_EQ(error.code, OptionEditError::kNoPages);
    EXPECT_EQ(error.message, "no option pages");
}

TEST_F(OptionEditingTest, ParametersOfThePageAndItsChildrenWithTheirKinds) {
    // The page's own parameters come first, in the order they were added, followed by those of its
    // child components with the child's name in front.
    const std::vector<OptionParameter> parameters = OptionEditing::collectParameters(*page);
    const struct {
        const char* path;
        OptionKind kind;
        bool fixed;
    } expected[] = {{"enabled", OptionKind::kToggle, false},
                    {"mode", OptionKind::kChoice, false},
                    {"count", OptionKind::kRange, false},
                    {"label", OptionKind::kText, false},
                    {"fixed", OptionKind::kRange, true},
                    {"Folder/pathString", OptionKind::kText, false},
                    {"Folder/selectPath", OptionKind::kChooseFolder, false}};
    // Must hold before the loop, which uses the same index for both arrays.
    ASSERT_EQ(parameters.size(), std::size(expected));
    for (size_t i = 0; i < parameters.size(); i++) {
        SCOPED_TRACE(expected[i].path);
        EXPECT_EQ(parameters[i].path, expected[i].path);
        EXPECT_EQ(parameters[i].kind, expected[i].kind);
        EXPECT_EQ(parameters[i].fixed, expected[i].fixed);
        // A listed path must lead back to the very same parameter object, not just to one with an
        // equal name.
        EXPECT_EQ(OptionEditing::findParameter(*page, expected[i].path).parameter, parameters[i].parameter);
    }
    // First a known child without such a parameter, then an unknown child whose last part, "mode",
    // does exist on the page itself.
    EXPECT_EQ(OptionEditing::findParameter(*page, "Folder/missing").parameter, nullptr);
    EXPECT_EQ(OptionEditing::findParameter(*page, "Nowhere/mode").parameter, nullptr);
    EXPECT_EQ(OptionEditing::choices(*parameters[1].parameter), (std::vector<std::string>{"Slow", "Medium", "Fast"}));
    EXPECT_EQ(OptionEditing::shownValue(*parameters[1].parameter), "Slow [Slow, Medium, Fast]");
    EXPECT_EQ(OptionEditing::shownValue(*parameters[4].parameter), "0 (fixed)");
}

TEST_F(OptionEditingTest, TabsShowTheTitlesSecondLineOrTheFirst) {
    // Only the second line counts, so a third is ignored. An empty second line falls back to the
    // first: "General\n" gives "General".
    const struct {
        const char* title;
        const char* tab;
    } cases[] = {{"General\nAppearance", "Appearance"},
                 {"General", "General"},
                 {"Locations\nUser Data\nMore", "User Data"},
                 {"General\n", "General"},
                 {"", "Untitled"}};
    for (const auto& c : cases) {
        auto titled = adopt(new FixturePage("Untitled", c.title));
        EXPECT_EQ(OptionEditing::tabTitle(*titled), c.tab) << c.title;
    }
    // The line break of the title is shown as " / ", which keeps the heading on one line.
    EXPECT_EQ(OptionEditing::pageHeading(1, *page), "page 1: FixturePage (General / Fixture)");
}

TEST_F(OptionEditingTest, AChangeFromTextIsAppliedOrRefusedWithItsReason) {
    // The rows run in order on one page, so a refused row must still show what the row before it
    // stored: "maybe" leaves the 0 from "false", and "0.5" the 1 from "YES". Toggles accept any of
    // these spellings in upper or lower case, but a choice must match exactly, so "fast" is
    // refused. A choice may also be given by its index, where 3 is one past the last. A number
    // above the range is limited, 70 to 10, and not refused.
    const struct {
        const char* path;
        const char* value;
        OptionEditError::Code code;
        const char* message;
        const char* key;  // the stored value afterwards
        int64 stored;
    } cases[] = {
        {"enabled", "on", OptionEditError::kNone, "", "enabled", 1},
        {"enabled", "false", OptionEditError::kNone, "", "enabled", 0},
        {"enabled", "maybe", OptionEditError::kBadValue,
         "cannot read \"maybe\" as on or off (on/off, yes/no, true/false or 1/0) for enabled", "enabled", 0},
        {"enabled", "YES", OptionEditError::kNone, "", "enabled", 1},
        {"enabled", "0.5", OptionEditError::kBadValue,
         "cannot read \"0.5\" as on or off (on/off, yes/no, true/false or 1/0) for enabled", "enabled", 1},
        {"enabled", "No", OptionEditError::kNone, "", "enabled", 0},
        {"mode", "Fast", OptionEditError::kNone, "", "mode", 2},
        {"mode", "1", OptionEditError::kNone, "", "mode", 1},
        {"mode", "3", OptionEditError::kBadValue, "no choice 3 for mode (Medium [Slow, Medium, Fast])", "mode", 1},
        {"mode", "fast", OptionEditError::kBadValue, "no choice fast for mode (Medium [Slow, Medium, Fast])", "mode", 1},
        {"count", "7", OptionEditError::kNone, "", "count", 7},
        {"count", "70", OptionEditError::kNone, "", "count", 10},
        {"count", "many", OptionEditError::kBadValue, "count takes a number", "count", 10},
        {"fixed", "2", OptionEditError::kFixed, "fixed cannot be changed", "fixed", -1},
        {"volume", "2", OptionEditError::kNoParameter, "no parameter volume", "volume", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.value);
        const OptionEditError error = OptionEditing::change(*page, c.path, c.value);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, c.message);
        EXPECT_EQ(stored(c.key), c.stored);
    }
    // The count covers refused changes as well as applied ones.
    EXPECT_EQ(page->closes, page->opens) << "every opened page is closed";
}

TEST_F(OptionEditingTest, AFolderIsDroppedOnThePathSelector) {
    namespace fs = std::filesystem;
    fs::create_directories(root.path + "/chosen");
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // loop uses it.
    std::ofstream(root.path + "/file.txt") << "x";
    // Four ways to be wrong: a relative name of a folder that does exist under the root, a path
    // that does not exist, a path to a file, and no text at all.
    for (const std::string& wrong : {std::string("chosen"), root.path + "/missing", root.path + "/file.txt", std::string()}) {
        const OptionEditError error = OptionEditing::change(*page, "Folder/pathString", wrong);
        EXPECT_EQ(error.code, OptionEditError::kBadValue) << wrong;
        EXPECT_EQ(error.message, wrong + " is no folder (an absolute path of a folder that exists)");
    }
    // The same folder that was refused as "chosen" is taken with its absolute path.
    EXPECT_FALSE(OptionEditing::change(*page, "Folder/pathString", root.path + "/chosen").failed());
    auto* selector = dynamic_cast<PathSelector*>(page->findChildComponent(String::fromASCII("Folder")));
    ASSERT_NE(selector, nullptr);
    std::string chosen;
    getPosixPath(selector->getSelectedPath(), chosen);
    EXPECT_EQ(chosen, root.path + "/chosen");

    // The folder given next is valid, so the refusal can only come from the disabled selector. It
    // has its own code, kNotTaken, to set it apart from a bad value.
    selector->setEnabled(false);
    const OptionEditError refused = OptionEditing::change(*page, "Folder/pathString", root.path);
    EXPECT_EQ(refused.code, OptionEditError::kNotTaken);
    EXPECT_EQ(refused.message, "Folder/pathString takes no folder now");
}

TEST_F(OptionEditingTest, TheDialogOpensPagesWhenShownAppliesAndClosesThemAll) {
    // A remembered name that matches no page must not leave the dialog empty; it starts on the
    // first page instead.
    UserOptionManager::instance().getMainList().setLastSelected(String::fromASCII("Nowhere"));
    {
        // The inner block ends the session's life before the counts are read again, so its
        // destructor runs after close() and must not close the pages a second time.
        OptionDialogSession dialog;
        ASSERT_EQ(dialog.countPages(), 2);  // the gap is left out
        EXPECT_EQ(dialog.getSelected(), 0);
        // Only the page being shown is opened; the second one waits until it is selected.
        EXPECT_EQ(page->opens, 1);
        EXPECT_EQ(second->opens, 0);
        EXPECT_FALSE(dialog.canApply());

        // Same order as collectParameters(): 0 is "enabled", 1 "mode", 2 "count" and 4 "fixed".
        const std::vector<OptionParameter> shown = dialog.getParameters();
        dialog.setToggle(shown[0], true);
        EXPECT_TRUE(dialog.canApply());
        dialog.stepChoice(shown[1], -1);  // wraps to the last entry
        EXPECT_EQ(OptionEditing::valueText(*shown[1].parameter), "Fast");
        // Steps on from the last entry, which wraps round to the first.
        dialog.stepChoice(shown[1], 1);
        EXPECT_EQ(OptionEditing::valueText(*shown[1].parameter), "Slow");
        dialog.stepRange(shown[2], 1);
        dialog.stepRange(shown[2], 1);
        EXPECT_EQ(OptionEditing::valueText(*shown[2].parameter), "2");
        dialog.stepRange(shown[2], -5);  // stops at the minimum
        EXPECT_EQ(OptionEditing::valueText(*shown[2].parameter), "0");
        // Leaves the count at 1, the value expected in the registry after Apply.
        dialog.stepRange(shown[2], 1);
        dialog.stepRange(shown[4], 1);  // fixed: unchanged
        dialog.setToggle(shown[2], true);  // not a toggle: unchanged
        EXPECT_EQ(OptionEditing::valueText(*shown[4].parameter), "0");
        EXPECT_EQ(stored("enabled"), -1) << "nothing is stored before Apply";

        dialog.select(1);
        EXPECT_EQ(second->opens, 1);
        // Coming back to a page keeps its unsaved changes: the values set before the switch are
        // the ones Apply stores below.
        dialog.select(0);
        EXPECT_EQ(page->opens, 1) << "a page is opened once per run";
        dialog.apply();
        EXPECT_FALSE(dialog.canApply());
        EXPECT_EQ(stored("enabled"), 1);
        EXPECT_EQ(stored("count"), 1);

        dialog.select(1);
        // Fetched again because the earlier list belongs to the first page. The change is left
        // without Apply, so that close() has something pending and canApply() must still be false
        // afterwards.
        dialog.setToggle(dialog.getParameters()[0], false);
        dialog.setToggle(dialog.getParameters()[0], true);
        dialog.close();
        EXPECT_FALSE(dialog.isOpen());
        EXPECT_FALSE(dialog.canApply());
        EXPECT_EQ(page->closes, 1);
        EXPECT_EQ(second->closes, 1);
    }
    EXPECT_EQ(page->closes, 1) << "closed once";
    // The session remembers its page by name, so the choice still holds if the positions in the
    // list change.
    EXPECT_EQ(OptionEditing::utf8(UserOptionManager::instance().getMainList().getLastSelected()), "SecondPage");

    // The next run starts on the page selected last.
    UserOptionManager::instance().getMainList().setLastSelected(String::fromASCII("SecondPage"));
    OptionDialogSession again;
    // Session positions start at 0 and skip the gap, so the page that findPage() knows as number 3
    // is 1 here.
    EXPECT_EQ(again.getSelected(), 1);
}

TEST_F(OptionEditingTest, WithoutPagesTheDialogHasNothingSelected) {
    UserOptionManager::instance().getMainList().removeAllChildren();
    OptionDialogSession dialog;
    EXPECT_EQ(dialog.countPages(), 0);
    EXPECT_EQ(dialog.getSelected(), -1);
    EXPECT_TRUE(dialog.getParameters().empty());
    // Selecting a position that does not exist changes nothing.
    dialog.select(0);
    EXPECT_EQ(dialog.getSelected(), -1);
    EXPECT_FALSE(dialog.canApply());
}

}  // namespace
}  // namespace Tessaly::Test
