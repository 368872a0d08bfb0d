// The program's option commands on the console: "options" shows the option pages with their
// stored values and changes them as the options dialog does (applied, then the settings saved);
// "language" chooses the language of the next start.
#include "tessaly/app/optioncommands.h"
#include "tessaly/console/consolefrontend.h"
#include "tessaly/options/localeoption.h"
#include "tessaly/options/colorschemeoption.h"
#include "tessaly/options/frameworkoptions.h"
#include "tessaly/options/optionelements.h"
#include "quorix/gui/appservices.h"
#include "quorix/gui/colorschemes.h"
#include "quorix/gui/configuration.h"
#include "quorix/storage/configuration.h"
#include "quorix/storage/settings.h"
#include "quorix/system/languages.h"

#include "scoped_variable.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Quorix;
using namespace Tessaly;

namespace options_command_test {

namespace fs = std::filesystem;

// Drives the option and language commands through a console front end and checks both the printed
// replies and the values that end up stored. The option pages, registry, framework configuration
// and colour schemes are reached through global accessors, so the fixture resets them before and
// after each test. Members are built before the constructor body and destroyed after the
// destructor body, which keeps the temporary folder and the three variables in place during both
// resets. Tests that need pages call addPages() first, then send lines through typed() and look at
// the stores with registryValue() and frameworkValue().
class OptionsCommandTest : public ::testing::Test {
protected:
    OptionsCommandTest() {
        resetServices();
        Settings::resetUserSettings();  // its file in the folder of this test
        addOptionCommands(*frontEnd);
    }
    ~OptionsCommandTest() override {
        // The main option list belongs to a global manager, so pages added by one test would
        // otherwise still be there when another expects an empty list.
        UserOptionManager::shutdown();
        ConfigurationComponent::releaseInstance();
        // Released by hand because the file it was given is closed on the next line, while members
        // are destroyed only after this body.
        frontEnd = nullptr;
        std::fclose(output);
        resetServices();
        Settings::resetUserSettings();
    }
    static void resetServices() {
        Registry::resetInstance();
        ResetColorSchemes();
        ResetFrameworkConfiguration();
        // An empty Url takes back a content folder that a test has chosen.
        GetSystem()->setLocation(Url(), ISystem::kContentLocation);
    }

    // The pages of the program's main list: the colour scheme and the framework's.
    void addPages() {
        // The order fixes the page numbers used in the tests: the colour scheme is page 1 and the
        // framework's pages follow as 2 to 6.
        UserOptionList& list = UserOptionManager::instance().getMainList();
        list.addChild(adopt(MainColorSchemeOption::create("Main")));
        addFrameworkPages();
    }
    // The lines the console printed for the typed line.
    std::vector<std::string> typed(const std::string& line) {
        // The front end writes to the same stream, so the position before the command is where its
        // reply will begin.
        const long start = std::ftell(output);
        frontEnd->interpretLine(line);
        std::fflush(output);
        // A stream that was just written must be flushed or repositioned before it is read. The
        // loop then reads to the end, so the next command appends after this reply.
        std::fseek(output, start, SEEK_SET);
        std::vector<std::string> lines;
        char buffer[1024];
        // A line of more than 1023 characters would come back as several entries, which matters
        // for the long help line.
        while (std::fgets(buffer, sizeof buffer, output)) {
            std::string text(buffer);
            if (!text.empty() && text.back() == '\n')
                text.pop_back();
            lines.push_back(text);
        }
        return lines;
    }
    // Returns -1 when nothing is stored under the key. The tests store no negative numbers, so -1
    // can stand for a missing value.
    int64 registryValue(const char* section, const char* key) {
        Variant value;
        return Registry::instance().getValue(value, section, key) ? value.asLargeInt() : -1;
    }
    // Same convention as registryValue(), but for the framework configuration, where the
    // GUI.Controls modes are kept. The auto save values are in the registry.
    int64 frameworkValue(const char* section, const char* key) {
        Variant value;
        return GetFrameworkConfiguration()->getValue(value, section, key) ? value.asLargeInt() : -1;
    }
    std::string settingsFile() const { return root.path + "/apps/UserSettings.settings"; }

    Quorix::Test::TemporaryFolder root{"tessaly-options-command"};
    Quorix::Test::ScopedVariable apps{"TESSALY_APPS_DIR", root.path + "/apps"};
    Quorix::Test::ScopedVariable settings{"TESSALY_SETTINGS_DIR", root.path + "/settings"};
    Quorix::Test::ScopedVariable content{"TESSALY_CONTENT_DIR", root.path + "/content"};
    FILE* output = std::tmpfile();
    AutoPtr<ConsoleFrontEnd> frontEnd = adopt(new ConsoleFrontEnd(output, false));
};

// Compares whole lines, so the two leading spaces of a parameter line count.
bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(OptionsCommandTest, WithoutPagesThereIsNothingToShow) {
    EXPECT_EQ(typed("options"), (std::vector<std::string>{"error: no option pages"}));
}

TEST_F(OptionsCommandTest, ListsEveryPageWithItsStoredValues) {
    addPages();
    // Stored before the listing is asked for, so the slider line has to show entry 1, Jump, and
    // not the first entry, Touch.
    GetFrameworkConfiguration()->setValue("GUI.Controls.Slider", "mode", Variant(int64(1)));
    const std::vector<std::string> lines = typed("options");
    // Looks each line up separately, so neither the order nor additional lines are checked here.
    // Pages 5 and 6 print only their group, without a name, and are therefore addressed by number
    // elsewhere.
    for (const char* line : {"page 1: ColorSchemeOptionMain (General / Appearance)",
                             "  combinedLuminance = -50%",
                             "page 2: ContentLocationOption (Locations / User Data)",
                             "page 3: AutoSaveOption (Locations / User Data)",
                             "  Application.AutoSaver.enabled = 0",
                             "  Application.AutoSaver.period = 0:30",
                             "page 4: UserInterfaceOption (General)",
                             "  GUI.Controls.Knob.mode = Linear [Linear]",
                             "  GUI.Controls.Slider.mode = Jump [Touch, Jump]",
                             "page 5: (General)",
                             "  scaling = 100%",
                             "page 6: (General)",
                             "  hwAccelerationEnabled = 1 (fixed)"})
        EXPECT_TRUE(has(lines, line)) << line;
    // Kept out of the list above because the path depends on the temporary folder of this run.
    EXPECT_TRUE(has(lines, "  ContentPath/pathString = " + root.path + "/content"));

    // A page can be given by number or by name with the same result. The full comparison after it
    // also shows that no other page is printed.
    const std::vector<std::string> one = typed("options 4");
    EXPECT_EQ(one, typed("options UserInterfaceOption"));
    EXPECT_EQ(one, (std::vector<std::string>{"page 4: UserInterfaceOption (General)",
                                             "  GUI.Controls.Knob.mode = Linear [Linear]",
                                             "  GUI.Controls.Slider.mode = Jump [Touch, Jump]"}));
}

TEST_F(OptionsCommandTest, AChangeIsAppliedAndTheSettingsAreSaved) {
    addPages();
    // The flag framework selects the store to read back. A period is kept in seconds, so 2:00
    // becomes 2 * 60 = 120, and 9000 is limited to 3600, which is shown as 1:00:00. A choice is
    // kept as its index and can be typed as text or index: Jump stores 1, and 0 stores Touch.
    struct Case {
        const char* line;
        const char* reply;
        const char* section;
        const char* key;
        bool framework;
        int64 value;
    } const cases[] = {
        {"options AutoSaveOption Application.AutoSaver.period 2:00", "Application.AutoSaver.period = 2:00",
         "Application.AutoSaver", "period", false, 120},
        {"options 3 Application.AutoSaver.period 9000", "Application.AutoSaver.period = 1:00:00", "Application.AutoSaver",
         "period", false, 3600},
        {"options 3 Application.AutoSaver.enabled on", "Application.AutoSaver.enabled = 1", "Application.AutoSaver",
         "enabled", false, 1},
        {"options 4 GUI.Controls.Slider.mode Jump", "GUI.Controls.Slider.mode = Jump [Touch, Jump]",
         "GUI.Controls.Slider", "mode", true, 1},
        {"options 4 GUI.Controls.Slider.mode 0", "GUI.Controls.Slider.mode = Touch [Touch, Jump]", "GUI.Controls.Slider",
         "mode", true, 0},
    };
    // The cases share one fixture and build on each other: the slider is set to 1 first, so the 0
    // of the last case is a real change and not a missing value, which would read as -1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(typed(c.line), (std::vector<std::string>{c.reply}));
        EXPECT_EQ(c.framework ? frameworkValue(c.section, c.key) : registryValue(c.section, c.key), c.value);
    }
    // Checked once after the loop, so it shows that a save happened, not that each change caused
    // one.
    EXPECT_TRUE(fs::exists(settingsFile())) << "the settings were asked to save";

    // The percentage is typed without its sign, and 100 arrives in the scheme as the level 1.0.
    // Reading the scheme itself shows that the change was applied, not just echoed.
    EXPECT_EQ(typed("options ColorSchemeOptionMain combinedLuminance 100"),
              (std::vector<std::string>{"combinedLuminance = 100%"}));
    EXPECT_FLOAT_EQ(GetColorSchemes()->getScheme("Main", false)->getLevel("colorInversion"), 1.f);
}

TEST_F(OptionsCommandTest, TheContentFolderIsGivenAsAFolderThatExists) {
    addPages();
    fs::create_directories(root.path + "/chosen");
    // The temporary stream is closed at the end of this statement, so the file is on disk before
    // the commands run.
    std::ofstream(root.path + "/file.txt") << "x";
    const std::string chosen = root.path + "/chosen";
    // One value for each reason to refuse: a relative name, even though a folder called chosen
    // exists under the root, a path that does not exist, and a path that is a file.
    for (const std::string& wrong : {std::string("chosen"), root.path + "/missing", root.path + "/file.txt"})
        EXPECT_EQ(typed("options ContentLocationOption ContentPath/pathString " + wrong),
                  (std::vector<std::string>{"error: " + wrong + " is no folder (an absolute path of a folder that exists)"}));
    EXPECT_EQ(typed("options 2 ContentPath/pathString " + chosen),
              (std::vector<std::string>{"ContentPath/pathString = " + chosen}));
    Url location;
    // Without a location the path comparison below would mean nothing, so the test ends here.
    ASSERT_TRUE(GetSystem()->getLocation(location, ISystem::kContentLocation));
    std::string path;
    getPosixPath(location, path);
    EXPECT_EQ(path, chosen);
    EXPECT_TRUE(fs::exists(settingsFile()));
}

TEST_F(OptionsCommandTest, MistakesAreToldAndChangeNothing) {
    addPages();
    // A page with a parameter but no value gets the usage text. The refused choices quote the
    // current value, Touch, and 7 fails because the two entries have the indexes 0 and 1. A period
    // without a colon, such as soon, is answered differently from 1:xx, where a part after the
    // colon cannot be read.
    const struct {
        const char* line;
        const char* reply;
    } cases[] = {
        {"options 9", "error: no option page 9 (try \"options\")"},
        {"options Nowhere", "error: no option page Nowhere (try \"options\")"},
        {"options 4 GUI.Controls.Slider.mode", "error: usage: options [PAGE [PARAM VALUE]]"},
        {"options 4 volume 3", "error: no parameter volume on page 4"},
        {"options 4 GUI.Controls.Slider.mode Fast",
         "error: no choice Fast for GUI.Controls.Slider.mode (Touch [Touch, Jump])"},
        {"options 4 GUI.Controls.Slider.mode 7", "error: no choice 7 for GUI.Controls.Slider.mode (Touch [Touch, Jump])"},
        {"options 3 Application.AutoSaver.enabled maybe",
         "error: cannot read \"maybe\" as on or off (on/off, yes/no, true/false or 1/0) for "
         "Application.AutoSaver.enabled"},
        {"options 3 Application.AutoSaver.period soon", "error: Application.AutoSaver.period takes a number"},
        {"options 3 Application.AutoSaver.period 1:xx", "error: cannot read \"1:xx\" as a whole number"},
        {"options 6 hwAccelerationEnabled 0", "error: hwAccelerationEnabled cannot be changed"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(typed(c.line), (std::vector<std::string>{c.reply})) << c.line;
    // A value of -1 means that the key was never written, so the refused lines did not even store
    // a default. The missing settings file shows that no save was asked for either.
    EXPECT_EQ(registryValue("Application.AutoSaver", "period"), -1);
    EXPECT_EQ(registryValue("Application.AutoSaver", "enabled"), -1);
    EXPECT_EQ(frameworkValue("GUI.Controls.Slider", "mode"), -1);
    EXPECT_FALSE(fs::exists(settingsFile()));
}

TEST_F(OptionsCommandTest, OptionSetsOneValueAsOptionsDoes) {
    addPages();
    // The order matters: the first three lines succeed, and the later refusal of Fast quotes Jump
    // because the second line has set it. Unlike options, this command needs all three arguments,
    // so a missing value or no argument at all gives its own usage text.
    const struct {
        const char* line;
        const char* reply;
    } cases[] = {
        {"option AutoSaveOption Application.AutoSaver.period 2:00", "Application.AutoSaver.period = 2:00"},
        {"option 4 GUI.Controls.Slider.mode Jump", "GUI.Controls.Slider.mode = Jump [Touch, Jump]"},
        {"option 3 Application.AutoSaver.enabled true", "Application.AutoSaver.enabled = 1"},
        {"option", "error: usage: option PAGE NAME VALUE"},
        {"option 4 GUI.Controls.Slider.mode", "error: usage: option PAGE NAME VALUE"},
        {"option 9 GUI.Controls.Slider.mode 1", "error: no option page 9 (try \"options\")"},
        {"option Nowhere a b", "error: no option page Nowhere (try \"options\")"},
        {"option 4 volume 3", "error: no parameter volume on page 4"},
        {"option 4 GUI.Controls.Slider.mode Fast",
         "error: no choice Fast for GUI.Controls.Slider.mode (Jump [Touch, Jump])"},
        {"option 6 hwAccelerationEnabled 0", "error: hwAccelerationEnabled cannot be changed"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(typed(c.line), (std::vector<std::string>{c.reply})) << c.line;
    // Read after the refused lines, so these also show that the failures left the three accepted
    // values alone.
    EXPECT_EQ(registryValue("Application.AutoSaver", "period"), 120);
    EXPECT_EQ(registryValue("Application.AutoSaver", "enabled"), 1);
    EXPECT_EQ(frameworkValue("GUI.Controls.Slider", "mode"), 1);
}

TEST_F(OptionsCommandTest, OptionWithoutPagesSaysSo) {
    // The arguments are complete, so the reply is about the empty list and not about usage.
    EXPECT_EQ(typed("option 1 a b"), (std::vector<std::string>{"error: no option pages"}));
}

TEST_F(OptionsCommandTest, TheLanguageIsChosenByItsCode) {
    // The main list is still empty here, so there is no language option to change. A missing code
    // is reported as usage even in that state.
    EXPECT_EQ(typed("language de"), (std::vector<std::string>{"error: the application has no language option"}));
    EXPECT_EQ(typed("language"), (std::vector<std::string>{"error: usage: language CODE"}));
    GetLanguageManager()->setLanguage("en");
    // The pack is registered before the option collects the packs, so that de is among its
    // entries.
    GetLanguageManager()->addLanguagePack("de", String::fromASCII("German"), "/packs/German.langpack");
    auto option = adopt(new LocaleOption);
    option->addLanguagePacks();
    // The test keeps its own hold on the option, so the list is handed share() here, where
    // addPages() uses adopt() for pages it gives away.
    UserOptionManager::instance().getMainList().addChild(share(option.get()));
    EXPECT_EQ(typed("language de"), (std::vector<std::string>{"language: de"}));
    EXPECT_EQ(typed("language xx"), (std::vector<std::string>{"error: no language \"xx\" (available: en, de)"}));
    MutableCString code;
    // Asked after the refused xx, so it also shows that an unknown code leaves the earlier choice
    // of de in place.
    GetLanguageManager()->getLanguage(code);
    EXPECT_EQ(std::string(code.text()), "de");
    // The fixture does not reset the language manager or the alert service, so a test that uses
    // them has to do it before it ends.
    ResetLanguageManager();
    GetAlertService()->reset();  // the restart notice
}

// A list whose entries are objects (the languages) shows each entry's text, and takes an entry
// by that text.
TEST_F(OptionsCommandTest, AListOfObjectsShowsTheirTextsAndTakesOneByItsText) {
    GetLanguageManager()->setLanguage("en");
    GetLanguageManager()->addLanguagePack("de", String::fromASCII("German"), "/packs/German.langpack");
    auto option = adopt(new LocaleOption);
    option->addLanguagePacks();
    UserOptionManager::instance().getMainList().addChild(share(option.get()));
    // LocaleOption is the only page added in this test, hence page 1. The extra parentheses around
    // the expected vector are needed because the macro would otherwise split its arguments at the
    // comma between the braces.
    EXPECT_EQ(typed("options LocaleOption"),
              (std::vector<std::string>{"page 1: LocaleOption (General)", "  language = English [English, German]"}));
    EXPECT_EQ(typed("options LocaleOption language German"),
              (std::vector<std::string>{"language = German [English, German]"}));
    // Goes through the complete listing after the change, so that no entry is printed as a bare
    // object in place of its text.
    for (const std::string& line : typed("options"))
        EXPECT_EQ(line.find("OBJECT"), std::string::npos) << line;
    ResetLanguageManager();
    GetAlertService()->reset();  // the restart notice
}

TEST_F(OptionsCommandTest, HelpNamesTheAddedCommandsBeforeHelpAndQuit) {
    // The adjacent literals join into one string, so the reply must be a single line that matches
    // exactly. Adding, renaming or moving a command in the front end therefore means changing this
    // text too.
    EXPECT_EQ(typed("help"), (std::vector<std::string>{
                                 "commands: open N, demo, rescan, get PATH, set PATH VALUE, play, stop, "
                                 "answer N, mixer [inputs|channels|outputs], focus N, note PITCH [VELOCITY], pad N, close, "
                                 "luminance dark|light|sync, commands, command CATEGORY NAME, marker [N], lyrics, show, setlist, item N, section N [now], player N, macro N VALUE, arranger, patch PLAYER N, "
                                 "files [PATH], cd [PATH], find TERMS, info NAME, mkdir NAME, rename OLD NEW, "
                                 "copy A... DEST, move A... DEST, delete A..., "
                                 "language CODE, "
                                 "options [PAGE [PARAM VALUE]], option PAGE NAME VALUE, help, quit"}));
}

}  // namespace options_command_test
