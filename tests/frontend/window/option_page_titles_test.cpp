// The program's own option pages as the options sheet names them: each page's tab and rows take
// the titles of the page's form in the skin, through the translations of the option pages, so
// that no two tabs read alike and no row shows a parameter's name.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "quorix/gui/colorschemes.h"
#include "quorix/object/module.h"
#include "quorix/storage/configuration.h"
#include "quorix/storage/settings.h"
#include "quorix/translation.h"
#include "scoped_variable.h"
#include "temporary_folder.h"
#include "tessaly/app/optionsdialogmodel.h"
#include "tessaly/options/frameworkoptions.h"
#include "tessaly/options/optionelements.h"

namespace option_page_titles_test {

using namespace Quorix;
using namespace Tessaly;

// Builds the option pages anew for each test on settings and content folders of its own. The
// members are set up before the constructor's body runs, so both folder variables are in place
// when the pages are added.
class OptionPageTitlesTest : public ::testing::Test {
protected:
    OptionPageTitlesTest() {
        reset();
        String error;
        // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
        // used in a constructor.
        EXPECT_TRUE(addApplicationOptions(GetColorSchemes(), error)) << OptionEditing::utf8(error);
        addFrameworkPages();
    }
    ~OptionPageTitlesTest() override {
        // Comes before the members are destroyed, so the application no longer uses the test's
        // table when translations lets go of it.
        setApplicationTranslationTable(savedTable);
        UserOptionManager::shutdown();
        ConfigurationComponent::releaseInstance();
        reset();
    }
    // Runs before the pages are added and after they are gone, so that no settings or registry
    // values pass from one test to another.
    static void reset() {
        Settings::resetUserSettings();
        Registry::resetInstance();
    }

    // The tabs, and the rows' titles of each page.
    struct Shown {
        // tabs[i] and rows[i] belong to the same page.
        std::vector<std::string> tabs;
        std::vector<std::vector<std::string>> rows;
    };
    // Runs through the pages of a new model and closes it. Without a model the result is empty,
    // which the callers catch by checking the number of tabs before they use an index.
    static Shown shown() {
        Shown seen;
        std::unique_ptr<OptionsDialogModel> model = makeOptionsDialogModel();
        if (!model)
            return seen;
        for (int32 i = 0; i < model->countPages(); i++) {
            seen.tabs.push_back(model->getTabTitle(i));
            // getRows() gives the rows of the selected page, so each page is selected before its
            // rows are read.
            model->select(i);
            std::vector<std::string> titles;
            for (const OptionsDialogRow& row : model->getRows())
                titles.push_back(row.title);
            seen.rows.push_back(titles);
        }
        model->close();
        return seen;
    }

    // Declared before the two variables because their values are made from root.path.
    Quorix::Test::TemporaryFolder root{"tessaly-option-titles"};
    Quorix::Test::ScopedVariable settings{"TESSALY_SETTINGS_DIR", root.path + "/settings"};
    Quorix::Test::ScopedVariable content{"TESSALY_CONTENT_DIR", root.path + "/content"};
    // Taken when the fixture is built, before a test installs its own table, so the destructor can
    // put it back.
    ITranslationTable* savedTable = getApplicationTranslationTable();
    AutoPtr<ITranslationTable> translations = adopt(CreateTranslationTable());
};

TEST_F(OptionPageTitlesTest, EveryPageHasItsOwnTabAndItsRowsTheFormsTitles) {
    const struct {
        const char* tab;
        std::vector<std::string> rows;
    } pages[] = {
        {"Colors",
         {"Hue", "Light Mode", "Follow the main colors", "Saturation", "Luminance", "Contrast",
          "Brightness"}},
        {"Language", {"Language"}},
        {"Keyboard Scheme", {"Keyboard language", "Scheme"}},
        {"Keyboard Shortcuts", {"Keyboard language", "Start from"}},
        {"Content Location", {"Location", "Choose another location"}},
        {"Auto Save", {"Save automatically", "Save every"}},
        {"User Interface", {"Knob mode", "Slider mode"}},
        {"Display Scaling", {"Scale with the display", "Scale"}},
        {"Graphics", {"Hardware acceleration"}},
    };
    const Shown seen = shown();
    // Must hold before the loop, which uses the same index for both lists.
    ASSERT_EQ(seen.tabs.size(), std::size(pages));
    for (size_t i = 0; i < std::size(pages); i++) {
        SCOPED_TRACE(pages[i].tab);
        EXPECT_EQ(seen.tabs[i], pages[i].tab);
        EXPECT_EQ(seen.rows[i], pages[i].rows);
    }
    // A set keeps equal titles once, so two equal tabs would make it smaller than the list.
    EXPECT_EQ(std::set<std::string>(seen.tabs.begin(), seen.tabs.end()).size(), seen.tabs.size())
        << "two tabs alike";
}

// The titles go through the option pages' translations; a title without one stays English.
TEST_F(OptionPageTitlesTest, TabsAndRowsAreTranslated) {
    ITranslationTable* table = translations.get();
    const struct {
        const char* english;
        const char* translated;
    } texts[] = {
        {"User Interface", "Bedienung"}, {"Slider mode", "Schieberegler"}, {"Save every", "Sichern alle"}};
    // An entry is found by the scope "UserOption" together with the English title.
    for (const auto& text : texts)
        table->addString(CString("UserOption"), CString(text.english), String::fromUTF8(text.translated));
    // Installed before shown() makes the model, so the titles are read with the table in place.
    setApplicationTranslationTable(table);

    const Shown seen = shown();
    ASSERT_EQ(seen.tabs.size(), 9u);
    // Index 6 is "User Interface" in the page order of the test above. Its tab and "Slider mode"
    // have entries, while "Knob mode" has none and stays as it is.
    EXPECT_EQ(seen.tabs[6], "Bedienung");
    EXPECT_EQ(seen.rows[6], (std::vector<std::string>{"Knob mode", "Schieberegler"}));
    // The reverse case at index 5: the tab has no entry, but its row "Save every" has one, so tab
    // and rows are looked up separately.
    EXPECT_EQ(seen.tabs[5], "Auto Save");
    EXPECT_EQ(seen.rows[5], (std::vector<std::string>{"Save automatically", "Sichern alle"}));
}

}  // namespace option_page_titles_test
