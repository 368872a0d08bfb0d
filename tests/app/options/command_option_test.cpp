// The keyboard mapping pages (schemes, the command editor page with import and export) and the
// key-command listing written as HTML or RTF.
#include "options_test_support.h"
#include "tessaly/options/commandoption.h"
#include "tessaly/options/guiservices.h"
#include "quorix/component/runtimeenvironment.h"
#include "quorix/memorystream.h"
#include "quorix/params/listparam.h"
#include "quorix/params/parammenu.h"
#include "quorix/system/process.h"
#include "native_url.h"
#include "temporary_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace Tessaly::Test {
namespace {

using Quorix::Test::nativeUrl;
using Quorix::Test::TemporaryFolder;

// Drives the keyboard mapping pages the way a user would and checks the key mapping table, the
// settings and the files that result. A choice in the scheme list marks a page modified, and apply
// then loads the mapping and stores its title; the editor page asks first and works on its own
// copy until apply. The fixture replaces the file dialog, the process launcher and the
// application-support folder, and puts the shared table back to the built-in mapping around each
// test. The last group writes the listing from a fixture mapping and compares it with stored
// documents or looks for parts of it.
const std::string kCommandOptionData = std::string(TESSALY_DATA_DIR) + "/commandoptions";

// Reads in binary so that comparisons see the exact bytes. A file that cannot be opened gives an
// empty string, which is why callers check for that before they trust a comparison.
std::string readListingFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream is closed at the end of the statement, so the text is on disk when the
// function returns. Existing content is replaced.
void writeListingFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string mappingText(const String& text) {
    return MutableCString(text, Encoding::kUTF8).text();
}

String mappingName(const char* text) {
    return String::fromASCII(text);
}

// The file dialog of the GUI library: answers with the file the test chose, or cancels.
class FileDialog : public Unknown, public IObjectFactory, public IFileSelector {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    tresult createInstance(const UID& classID, const UID& iid, void** object) override {
        // For other classes the answer is that they are not registered, so this factory stands in
        // for the file selector alone.
        if (classID != kFileSelectorClass)
            return kClassNotRegistered;
        // Factory and dialog are the same object. What the page sets on the dialog therefore stays
        // readable in the test, and it adds up over several uses.
        return queryInterface(iid, object);
    }
    void addFilter(const FileType& type) override { filters.push_back(mappingText(type.extension)); }
    void setFileName(const String& name) override { fileName = mappingText(name); }
    void setFolder(const IUrl&) override {}
    bool run(int32 mode, const String& title, IUnknown*, int32) override {
        // Recorded before the answer, so a cancelled dialog counts too, and an empty list proves
        // that no dialog was run.
        modes.push_back(mode);
        EXPECT_TRUE(title.isEmpty());
        return !chosen.empty();
    }
    IUrl* getPath(int32) override {
        // Kept in a member because the caller gets a pointer to it. The next call overwrites it.
        path = nativeUrl(chosen);
        return &path;
    }

    std::string chosen;  // empty: the user cancels
    std::vector<std::string> filters;
    std::string fileName;
    std::vector<int32> modes;
    Url path;
};

tresult FileDialog::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IObjectFactory)
    QUORIX_QUERY_INTERFACE(iid, object, IFileSelector)
    return Unknown::queryInterface(iid, object);
}

// Records what would be started instead of starting it.
class LaunchRecorder : public Unknown, public IProcessLauncher {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)
    tresult launch(const char* file, const char* const* arguments, bool) override {
        // The program comes first and the argument list follows as passed, including its own first
        // entry. Starting xdg-open is therefore recorded as "xdg-open", "xdg-open" and the file.
        std::vector<std::string> call{file};
        // The argument list ends with a null pointer and may itself be null.
        for (const char* const* argument = arguments; argument && *argument; argument++)
            call.push_back(*argument);
        calls.push_back(call);
        // Reports success, so the caller goes on as if the program had started.
        return kResultOk;
    }
    std::vector<std::vector<std::string>> calls;
};

tresult LaunchRecorder::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IProcessLauncher)
    return Unknown::queryInterface(iid, object);
}

// Gives each test the built-in mapping, an application-support folder of its own and a launcher
// that only records. The destructor undoes this, since the table, the environment and the launcher
// setting outlive a single test.
class CommandOptionTest : public OptionsTest {
protected:
    CommandOptionTest() {
        GetKeyMappingTable()->load(Url(mappingName("resource:///commands.xml"), IUrl::kFile), 1, nullptr);
        // The user mapping goes to the test's folder.
        if (const char* previous = std::getenv("TESSALY_APPS_DIR"))
            previousApps = previous;
        ::setenv("TESSALY_APPS_DIR", (folder.path + "/apps").c_str(), 1);
        // The launcher is a member of the fixture, so the destructor has to withdraw this pointer
        // before the member goes away.
        SetProcessLauncher(&launcher);
    }
    ~CommandOptionTest() override {
        SetProcessLauncher(nullptr);
        if (dialogRegistered)
            GetPlugInManager()->unregisterFactory(dialog->unknown());
        if (previousApps.empty())
            ::unsetenv("TESSALY_APPS_DIR");
        else
            ::setenv("TESSALY_APPS_DIR", previousApps.c_str(), 1);
        // Tests leave other mappings in the shared table; loading the built-in one again keeps
        // them from reaching later tests.
        GetKeyMappingTable()->load(Url(mappingName("resource:///commands.xml"), IUrl::kFile), 1, nullptr);
    }

    // Can be called again to change the answer, as the factory is registered once. A failed
    // assertion leaves only this helper, with the flag still false, so the destructor does not
    // unregister a factory that was never registered.
    void registerDialog(const std::string& chosen) {
        dialog->chosen = chosen;
        if (!dialogRegistered)
            ASSERT_EQ(GetPlugInManager()->registerFactory(dialog->unknown()), kResultOk);
        dialogRegistered = true;
    }

    // Empty while the built-in mapping is loaded, which is how the tests recognise it.
    static std::string currentScheme() {
        String name;
        GetKeyMappingTable()->getCurrentSchemeName(name, 0);
        return mappingText(name);
    }

    // A missing section reads as "(none)", to keep it apart from a section whose scheme is empty.
    static std::string storedScheme() {
        Attributes* section = Settings::getUserSettings().getAttributes(mappingName("Commands"));
        return section ? mappingText(section->getString("scheme")) : std::string("(none)");
    }

    // Collects the texts of the shown alerts of type 3 in order and skips the others. The list is
    // not cleared between steps, so the expected numbers grow over a test.
    static std::vector<std::string> questions() {
        std::vector<std::string> asked;
        for (int32 i = 0; i < GetAlertService()->countShown(); i++) {
            String text;
            int32 type = 0;
            GetAlertService()->getShown(text, type, i);
            if (type == 3)
                asked.push_back(mappingText(text));
        }
        return asked;
    }

    // The entry the list shows, which can differ from getAppliedScheme() until the page is
    // applied.
    static int64 schemeValue(CommandOption& option) {
        Variant value;
        option.getSchemeList().getValue(value);
        return value.asLargeInt();
    }

    // Declared first and so destroyed last, after the launcher and the dialog.
    TemporaryFolder folder{"command-options"};
    std::string previousApps;
    LaunchRecorder launcher;
    AutoPtr<FileDialog> dialog = adopt(new FileDialog);
    bool dialogRegistered = false;
};

// Must match the page's question to the letter, because the tests compare whole texts.
MutableCString revertQuestion(const char* scheme) {
    MutableCString text("Do you want to revert the keyboard mapping scheme to \"");
    text.append(scheme);
    text.append("\"?");
    return text;
}

//------------------------------------------------------------------------------------------
// Pages
//------------------------------------------------------------------------------------------

TEST_F(CommandOptionTest, PagesHaveTheirNamesTitlesFormsAndClassRecords) {
    auto base = adopt(new CommandOption);
    auto schemes = adopt(new CommandSchemeOption);
    auto editor = adopt(new CommandEditorOption);
    const struct {
        UserOption* option;
        const char* name;
        const char* title;
        const char* form;
        const MetaClass* record;
        const MetaClass* parent;
        const char* className;
    } cases[] = {
        {base.get(), "", "", "", &CommandOption::metaClass, &UserOption::metaClass, "CommandOption"},
        {schemes.get(), "CommandSchemeOption", "General", "Quorix/CommandSchemeOption",
         &CommandSchemeOption::metaClass, &CommandOption::metaClass, "CommandSchemeOption"},
        {editor.get(), "CommandEditorOption", "General\nKeyboard Shortcuts", "Quorix/CommandEditorOption",
         &CommandEditorOption::metaClass, &CommandOption::metaClass, "CommandEditorOption"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mappingText(c.option->getName()), c.name);
        EXPECT_EQ(mappingText(c.option->getTitle()), c.title) << c.name;
        // The form name's text can be null. EXPECT_STREQ treats null and "" as different, so null
        // is turned into "" first.
        EXPECT_STREQ(c.option->getFormName().text() ? c.option->getFormName().text() : "", c.form);
        EXPECT_EQ(c.record->getParent(), c.parent) << c.className;
        EXPECT_STREQ(c.record->getName(), c.className);
        // The class record hands over a new object with a reference of its own, which is released
        // here.
        Object* made = c.record->createObject();
        EXPECT_NE(made, nullptr) << c.className;
        if (made)
            made->release();
    }
}

TEST_F(CommandOptionTest, SchemeListHoldsTheBuiltInMappingThenTheListedSchemes) {
    auto option = adopt(new CommandOption);
    ListParam& list = option->getSchemeList();
    EXPECT_EQ(list.getTag(), CommandOption::kSchemeTag);
    // The casts and lookups below rely on two entries. Their positions, 0 and 1, are also the
    // numbers that setValue, selectScheme and getAppliedScheme work with.
    ASSERT_EQ(list.countEntries(), 2);
    auto* first = dynamic_cast<UrlWithTitle*>(list.getEntry(0));
    auto* second = dynamic_cast<UrlWithTitle*>(list.getEntry(1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    String location;
    first->getUrl(location, false);
    EXPECT_EQ(mappingText(location), "resource:///commands.xml");
    EXPECT_EQ(first->getTitle(), getKeyCommandApplicationTitle());
    EXPECT_FALSE(first->getTitle().isEmpty());
    second->getUrl(location, false);
    EXPECT_EQ(mappingText(location), "resource:///keymappings/alternative.keymapping");
    EXPECT_EQ(mappingText(second->getTitle()), "Alternative");
    Variant max;
    list.getMax(max);
    EXPECT_EQ(max.asLargeInt(), 1);
    IParameter* language = option->getParameters().getParameterByTag(CommandOption::kLanguageTag);
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(language->getName(), CString("language"));
}

TEST_F(CommandOptionTest, SchemeChoiceMarksThePageModifiedOnlyWhenItDiffersFromTheApplied) {
    auto option = adopt(new CommandSchemeOption);
    Recorder recorder;
    option->addObserver(recorder.asObserver());
    option->opened();
    EXPECT_FALSE(option->asUserOption()->needsApply());
    const struct {
        int64 chosen;
        // Entry 0 is the applied one throughout, so choosing 1 modifies the page and going back to
        // 0 clears that again without apply.
        bool modified;
    } steps[] = {{1, true}, {1, true}, {0, false}, {1, true}, {0, false}};
    size_t signals = 0;
    for (const auto& step : steps) {
        option->getSchemeList().setValue(Variant(step.chosen), true);
        EXPECT_EQ(option->asUserOption()->needsApply(), step.modified) << step.chosen;
        if (recorder.withId("changed").size() > signals)
            signals = recorder.withId("changed").size();
    }
    // The steps flip the modified state four times, and choosing 1 a second time does not. The
    // test asks for at least three messages, so the exact number is left open.
    EXPECT_GE(signals, 3u);
    EXPECT_EQ(currentScheme(), "");  // nothing loaded before apply
    // Needed here because the recorder is declared after the option and is destroyed before it.
    option->removeObserver(recorder.asObserver());
}

TEST_F(CommandOptionTest, ApplyLoadsTheSchemeAndStoresItsTitleOnce) {
    auto option = adopt(new CommandSchemeOption);
    option->opened();
    option->getSchemeList().setValue(Variant(int64(1)), true);
    EXPECT_TRUE(option->asUserOption()->apply());
    EXPECT_EQ(option->getAppliedScheme(), 1);
    EXPECT_FALSE(option->asUserOption()->needsApply());
    EXPECT_EQ(currentScheme(), "Alternative");
    EXPECT_EQ(storedScheme(), "Alternative");

    // Applying the applied scheme again neither reloads the table nor rewrites the setting.
    ASSERT_TRUE(GetKeyMappingTable()->load(nativeUrl(kCommandOptionData + "/listing.keymapping"), 1, nullptr));
    // The table now holds a different mapping and the setting a marker. A reload would bring back
    // "Alternative" and a rewrite would replace "Marker", so both would be noticed below.
    Settings::getUserSettings().getAttributes(mappingName("Commands"))->setString("scheme", mappingName("Marker"));
    EXPECT_TRUE(option->asUserOption()->apply());
    option->selectScheme(1);
    EXPECT_EQ(currentScheme(), "Studio & Stage");
    EXPECT_EQ(storedScheme(), "Marker");

    // Entries that do not exist are left alone.
    option->selectScheme(7);
    // With two entries the valid numbers are 0 and 1, so 7 and -1 lie outside on either side.
    option->selectScheme(-1);
    EXPECT_EQ(option->getAppliedScheme(), 1);

    // Back to the first entry: the built-in mapping, stored under the application title.
    option->getSchemeList().setValue(Variant(int64(0)), true);
    option->asUserOption()->apply();
    EXPECT_EQ(currentScheme(), "");
    // The built-in mapping has no scheme name of its own in the table, yet the setting gets the
    // application title and not an empty string.
    EXPECT_EQ(storedScheme(), mappingText(getKeyCommandApplicationTitle()));
}

TEST_F(CommandOptionTest, StoredSchemeIsAppliedWhenThePageIsMadeAndWrittenToTheSettingsFile) {
    const struct {
        const char* stored;
        int32 applied;
        const char* current;
    } cases[] = {
        {"Alternative", 1, "Alternative"},
        {"alternative", 0, ""},  // the title compares exactly
        {"Missing", 0, ""},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        // An earlier case may have loaded "Alternative", which would hide a page that fails to
        // fall back to the built-in mapping.
        GetKeyMappingTable()->load(Url(mappingName("resource:///commands.xml"), IUrl::kFile), 1, nullptr);
        Settings::getUserSettings().getAttributes(mappingName("Commands"))->setString("scheme", String::fromUTF8(c.stored));
        // Making the page is enough to apply the stored scheme; neither opened nor apply is
        // called. A title that is not in the list leaves entry 0 applied.
        auto option = adopt(new CommandSchemeOption);
        EXPECT_EQ(option->getAppliedScheme(), c.applied) << c.stored;
        EXPECT_EQ(schemeValue(*option), c.applied) << c.stored;
        EXPECT_EQ(currentScheme(), c.current) << c.stored;
    }

    // With no stored title the new page starts at entry 0, so choosing entry 1 is a real change
    // for apply to store.
    Settings::getUserSettings().getAttributes(mappingName("Commands"))->setString("scheme", String());
    auto option = adopt(new CommandSchemeOption);
    option->getSchemeList().setValue(Variant(int64(1)), true);
    option->asUserOption()->apply();
    const std::string file = folder.path + "/user.settings";
    ASSERT_TRUE(Settings::getUserSettings().saveTo(nativeUrl(file)));
    const std::string written = readListingFile(file);
    EXPECT_NE(written.find("\"Commands\""), std::string::npos) << written;
    EXPECT_NE(written.find("scheme=\"Alternative\""), std::string::npos) << written;
}

TEST_F(CommandOptionTest, EditorPageAsksAboutEveryChoiceOfAScheme) {
    auto option = adopt(new CommandEditorOption);
    EXPECT_TRUE(option->getSchemeList().isFlag(ParamFlags::kSignalAlways));
    // The editor exists only between opened and closed, so asking for it earlier gives null.
    EXPECT_EQ(option->getObject("CommandEditor", ICommandEditorView::iid), nullptr);
    option->opened();
    ASSERT_NE(option->getCommandEditor(), nullptr);
    EXPECT_NE(option->getObject("CommandEditor", ICommandEditorView::iid), nullptr);

    // Declined twice for the same entry: asked twice, the list goes back to the current scheme.
    GetAlertService()->queueAnswer(IAlertService::kNo);
    // Answers are queued before the choice because the question is asked, and answered, inside
    // setValue.
    GetAlertService()->queueAnswer(IAlertService::kNo);
    option->getSchemeList().setValue(Variant(int64(1)), true);
    option->getSchemeList().setValue(Variant(int64(1)), true);
    EXPECT_EQ(questions(), (std::vector<std::string>{revertQuestion("Alternative").text(), revertQuestion("Alternative").text()}));
    EXPECT_EQ(schemeValue(*option), 0);
    EXPECT_FALSE(option->asUserOption()->needsApply());

    // Accepted: the editor holds the scheme's mapping, the page is modified, the table is not
    // changed before apply.
    GetAlertService()->queueAnswer(IAlertService::kYes);
    // The question is asked again although the same entry was declined before. This time the list
    // keeps the choice.
    option->getSchemeList().setValue(Variant(int64(1)), true);
    EXPECT_TRUE(option->asUserOption()->needsApply());
    EXPECT_EQ(currentScheme(), "");
    EXPECT_TRUE(option->asUserOption()->apply());
    EXPECT_EQ(currentScheme(), "Alternative");
    EXPECT_FALSE(option->asUserOption()->needsApply());

    // The user mapping went to the application-support folder and is read by a new page.
    Url user;
    getUserKeyMappingLocation(user);
    String userPath;
    user.getUrl(userPath, false);
    // The path comes from TESSALY_APPS_DIR, which the fixture points into its own folder.
    EXPECT_EQ(mappingText(userPath), "file://" + folder.path + "/apps/user.keymapping");
    EXPECT_TRUE(std::filesystem::exists(folder.path + "/apps/user.keymapping"));
    option->syncSchemeParameter();
    EXPECT_EQ(schemeValue(*option), 1);

    // Puts the table back to the built-in mapping, so that "Alternative" below can only come from
    // the new page reading the user file.
    GetKeyMappingTable()->load(Url(mappingName("resource:///commands.xml"), IUrl::kFile), 1, nullptr);
    auto again = adopt(new CommandEditorOption);
    EXPECT_EQ(currentScheme(), "Alternative");

    option->closed();
    EXPECT_EQ(option->getCommandEditor(), nullptr);
    EXPECT_EQ(option->getObject("CommandEditor", ICommandEditorView::iid), nullptr);
    EXPECT_FALSE(option->importScheme(user, mappingName("Closed")));
    // Two declined choices and one accepted. The import after closed returns false before it would
    // ask.
    EXPECT_EQ(questions().size(), 3u);  // no question without an editor
}

TEST_F(CommandOptionTest, LanguageFollowsTheInputLanguageAndEditsMarkTheEditorPage) {
    GetLocaleManager()->setLocale("de_DE");
    auto option = adopt(new CommandEditorOption);
    IParameter* language = option->getParameters().getParameterByTag(CommandOption::kLanguageTag);
    ASSERT_NE(language, nullptr);
    String text;
    language->toString(text);
    EXPECT_EQ(mappingText(text), "de");
    GetLocaleManager()->setLocale("fr_FR");
    // Tells the page that the language has changed. The flush after it delivers the message, and
    // only then is the parameter expected to show "fr".
    SignalSource(CString("Quorix.Locales")).signal(Message("InputLanguageChanged"));
    GetSignalHandler()->flush();
    language->toString(text);
    EXPECT_EQ(mappingText(text), "fr");
    GetLocaleManager()->setLocale(nullptr);

    Recorder recorder;
    option->addObserver(recorder.asObserver());
    option->opened();
    EXPECT_FALSE(option->asUserOption()->needsApply());
    auto view = queryInterfacePtr<ICommandEditorView>(option->getCommandEditor());
    ASSERT_NE(view.get(), nullptr);
    // Assigns the key in the editor's mapping. That alone marks the page modified and sends one
    // "changed"; the table is looked at after apply.
    EXPECT_TRUE(view->assignKey("Application", "Options", KeyEvent(KeyEvent::kKeyDown, 'O', 0, kCommand | kShift)));
    EXPECT_TRUE(option->asUserOption()->needsApply());
    EXPECT_EQ(recorder.withId("changed").size(), 1u);
    EXPECT_TRUE(option->asUserOption()->apply());
    KeyEvent key;
    IKeyCommandCategories* current = GetKeyMappingTable()->getCurrentMapping();
    ASSERT_GT(current->countCategories(), 0);
    // Relies on "Options" in "Application" being the first command of the first category in the
    // built-in mapping, and on the assigned key being its first key.
    current->getCategory(0)->getCommand(0)->getKey(0)->getKeyEvent(key);
    EXPECT_EQ(key.virtualKey, uint32('O'));
    EXPECT_EQ(key.modifiers, uint32(kCommand | kShift));
    option->removeObserver(recorder.asObserver());
    option->closed();
}

TEST_F(CommandOptionTest, EditorPageMenuOffersImportAndExport) {
    auto option = adopt(new CommandEditorOption);
    auto menu = createService<IMenu>(MenuClassID::kMenu);
    ASSERT_NE(menu.get(), nullptr);
    option->extendSchemeMenu(menu.get());
    ASSERT_EQ(menu->countItems(), 4);
    const struct {
        int32 flags;
        const char* title;
        // The command name can differ from the title: "Export as Text..." runs "Export Text", the
        // name that interpretCommand expects.
        const char* name;
    } items[] = {
        {MenuItem::kSeparator, "", ""},
        {0, "Import...", "Import"},
        {0, "Export...", "Export"},
        {0, "Export as Text...", "Export Text"},
    };
    for (int32 i = 0; i < 4; i++) {
        MenuItem item;
        ASSERT_TRUE(menu->getItem(item, i));
        EXPECT_EQ(item.flags, items[i].flags) << i;
        EXPECT_EQ(mappingText(item.title), items[i].title) << i;
        // The first item is the separator, which carries no command to compare.
        if (i > 0) {
            EXPECT_EQ(item.category, CString("Commands"));
            EXPECT_EQ(item.name, CString(items[i].name));
        }
    }
    // The drop-down menu of the scheme list: the schemes, then the page's items, whose
    // commands reach the page.
    auto paramMenu = createService<IParamMenu>(MenuClassID::kParamMenu);
    ASSERT_NE(paramMenu.get(), nullptr);
    paramMenu->setParameter(&option->getSchemeList());
    IMenu* dropDown = paramMenu->getMenu(0);
    ASSERT_NE(dropDown, nullptr);
    // Two schemes and the four items added by the page. "Export as Text..." is therefore at 2 + 3
    // = 5.
    ASSERT_EQ(dropDown->countItems(), 6);
    MenuItem exportText;
    ASSERT_TRUE(dropDown->getItem(exportText, 5));
    EXPECT_EQ(mappingText(exportText.title), "Export as Text...");
    option->opened();
    const std::string file = folder.path + "/menu.html";
    registerDialog(file);
    // Shows that the command of a menu item reaches the page: the file is there only if the export
    // really ran.
    EXPECT_TRUE(dropDown->invokeItem(5));
    EXPECT_TRUE(std::filesystem::exists(file));
    option->closed();

    auto schemes = adopt(new CommandSchemeOption);
    auto plain = createService<IMenu>(MenuClassID::kMenu);
    schemes->extendSchemeMenu(plain.get());
    // The scheme page adds nothing, so import and export belong to the editor page alone.
    EXPECT_EQ(plain->countItems(), 0);
}

TEST_F(CommandOptionTest, ImportAsksAboutTheFileNameInCapitalisedWords) {
    auto option = adopt(new CommandEditorOption);
    option->opened();
    // No file dialog: the command is handled and nothing happens.
    EXPECT_TRUE(option->interpretCommand(CommandMsg("Commands", "Import")));
    EXPECT_TRUE(questions().empty());

    // The question is expected to drop the extension and capitalise each word: "my lower
    // words.ext" becomes "My Lower Words". The name inside the file, "Studio & Stage", is not
    // used.
    const std::string file = folder.path + "/my lower words.ext";
    std::filesystem::copy_file(kCommandOptionData + "/listing.keymapping", file);
    registerDialog(file);
    EXPECT_TRUE(option->interpretCommand(CommandMsg("Commands", "Import", nullptr, CommandMsg::kCheckOnly)));
    // Asking whether the command is available must not open the dialog.
    EXPECT_TRUE(dialog->modes.empty());
    GetAlertService()->queueAnswer(IAlertService::kYes);
    EXPECT_TRUE(option->interpretCommand(CommandMsg("Commands", "Import")));
    EXPECT_EQ(dialog->modes, std::vector<int32>{IFileSelector::kOpenFile});
    EXPECT_EQ(dialog->filters, std::vector<std::string>{"keymapping"});
    EXPECT_EQ(questions(), std::vector<std::string>{revertQuestion("My Lower Words").text()});
    EXPECT_TRUE(option->asUserOption()->needsApply());
    auto categories = adopt(option->getCommandEditor()->getCategories());
    // The three categories come from the imported file, which shows that the editor took over its
    // content before apply.
    EXPECT_EQ(categories->countCategories(), 3);

    // Cancelled: nothing is asked.
    dialog->chosen.clear();
    EXPECT_TRUE(option->interpretCommand(CommandMsg("Commands", "Import")));
    // Still the one question from the first import.
    EXPECT_EQ(questions().size(), 1u);
    EXPECT_FALSE(option->interpretCommand(CommandMsg("Commands", "Unknown")));
}

TEST_F(CommandOptionTest, ExportWritesTheEditedMappingUnderTheApplicationTitle) {
    auto option = adopt(new CommandEditorOption);
    option->opened();
    const std::string file = folder.path + "/exported.keymapping";
    registerDialog(file);
    EXPECT_TRUE(option->interpretCommand(CommandMsg("Commands", "Export")));
    EXPECT_EQ(dialog->modes, std::vector<int32>{IFileSelector::kSaveFile});
    EXPECT_EQ(dialog->fileName, mappingText(getKeyCommandApplicationTitle()));
    ASSERT_TRUE(std::filesystem::exists(file));
    // Loading the file again proves that the export is a complete mapping and not merely a file
    // that exists.
    EXPECT_TRUE(GetKeyMappingTable()->load(nativeUrl(file), 0, nullptr));
}

TEST_F(CommandOptionTest, ExportAsTextWritesTheListingAndOpensItWithoutAShell) {
    auto option = adopt(new CommandEditorOption);
    option->opened();
    const std::string file = folder.path + "/keys.html";
    registerDialog(file);
    EXPECT_TRUE(option->interpretCommand(CommandMsg("Commands", "Export Text")));
    EXPECT_EQ(dialog->filters, std::vector<std::string>{"html"});
    EXPECT_EQ(dialog->fileName, mappingText(getKeyCommandListingTitle()));
    EXPECT_NE(readListingFile(file).find("<h2>Application</h2>"), std::string::npos);
    // The path is an argument of its own, so spaces or special characters in it need no quoting.
    // The second "xdg-open" is the program's name as its own first argument.
    EXPECT_EQ(launcher.calls, (std::vector<std::vector<std::string>>{{"xdg-open", "xdg-open", file}}));

    // A type that is no listing type: nothing written, nothing opened.
    dialog->chosen = folder.path + "/keys.txt";
    EXPECT_TRUE(option->interpretCommand(CommandMsg("Commands", "Export Text")));
    EXPECT_FALSE(std::filesystem::exists(dialog->chosen));
    // The command counts as handled even though the type is refused, so the unchanged number of
    // launches is what shows that nothing was opened.
    EXPECT_EQ(launcher.calls.size(), 1u);
}

//------------------------------------------------------------------------------------------
// Listing
//------------------------------------------------------------------------------------------

AutoPtr<IKeyCommandCategories> listingFixture() {
    const std::string document = readListingFile(kCommandOptionData + "/listing.keymapping");
    // An expectation and not an assertion, because the fatal form cannot be used in a function
    // that returns a value. Callers check the result for null instead.
    EXPECT_FALSE(document.empty());
    MemoryStream stream(document.data(), int32(document.size()));
    String scheme;
    return adopt(ReadKeyMapping(&stream, scheme, nullptr));
}

TEST_F(CommandOptionTest, ListingIsWrittenAsTheGoldenDocuments) {
    AutoPtr<IKeyCommandCategories> mapping = listingFixture();
    ASSERT_NE(mapping.get(), nullptr);
    for (const char* name : {"listing.html", "listing.rtf"}) {
        const std::string file = folder.path + "/" + name;
        KeyCommandListing listing;
        Error error;
        // The ampersand in the title has to be escaped in HTML, so the stored document covers that
        // as well.
        ASSERT_TRUE(writeMarkupDocument(nativeUrl(file), mappingName("Key Commands & More"),
                                        Variant(static_cast<IUnknown*>(mapping.get())), listing, &error))
            << name << mappingText(error.message);
        const std::string golden = kCommandOptionData + "/" + name;
        if (std::getenv("TESSALY_UPDATE_GOLDEN"))
            writeListingFile(golden, readListingFile(file));
        // Read after the optional update. With TESSALY_UPDATE_GOLDEN set, the stored document has
        // just been replaced by the new output, so the comparison below cannot fail on a
        // difference and the changed files have to be looked at by hand.
        const std::string expected = readListingFile(golden);
        // A missing stored document reads as empty and is reported here.
        ASSERT_FALSE(expected.empty()) << golden;
        EXPECT_EQ(readListingFile(file), expected) << name;
    }
}

TEST_F(CommandOptionTest, ListingOfACategoryWithoutCommandsHasItsHeadingAndAnEmptyTable) {
    AutoPtr<IKeyCommandCategories> mapping = listingFixture();
    ASSERT_NE(mapping.get(), nullptr);
    const std::string file = folder.path + "/empty.html";
    ASSERT_TRUE(exportKeyCommandListing(nativeUrl(file), mapping.get()));
    const std::string written = readListingFile(file);
    const size_t heading = written.find("<h2>Nothing Here</h2>");
    ASSERT_NE(heading, std::string::npos) << written;
    const size_t next = written.find("<h2>", heading + 1);
    // Cuts out the text from this heading up to the next one. If there is no next heading, next is
    // npos and the length reaches beyond the end, so substr takes the rest.
    const std::string section = written.substr(heading, next - heading);
    EXPECT_NE(section.find("<table"), std::string::npos) << section;
    EXPECT_EQ(section.find("<tr"), std::string::npos) << section;
    EXPECT_NE(written.find(mappingText(getKeyCommandListingTitle())), std::string::npos);

    // Without categories the document holds the title alone.
    ASSERT_TRUE(exportKeyCommandListing(nativeUrl(file), nullptr));
    EXPECT_EQ(readListingFile(file).find("<h2>"), std::string::npos);
    EXPECT_NE(readListingFile(file).find("<h1>"), std::string::npos);
}

TEST_F(CommandOptionTest, ListingGoesOnlyToHtmlOrRtfAndNeverHarmsAnotherFile) {
    AutoPtr<IKeyCommandCategories> mapping = listingFixture();
    const struct {
        const char* name;
        bool written;
    } cases[] = {
        {"keys.html", true}, {"KEYS.HTML", true}, {"keys.rtf", true}, {"keys.Rtf", true},
        {"keys.txt", false}, {"keys", false},     {"keys.htm.bak", false},
    };
    for (const auto& c : cases) {
        const std::string file = folder.path + "/" + c.name;
        // Existing content shows whether a refused export leaves the file alone or empties it
        // first.
        writeListingFile(file, "precious");
        Error error;
        EXPECT_EQ(exportKeyCommandListing(nativeUrl(file), mapping.get(), &error), c.written) << c.name;
        EXPECT_EQ(error.failed(), !c.written) << c.name;
        if (c.written)
            EXPECT_NE(readListingFile(file), "precious") << c.name;
        else
            EXPECT_EQ(readListingFile(file), "precious") << c.name;
        std::filesystem::remove(file);
        // A second run without the file in place. The export is the left operand, so it runs for
        // each case; a refused type must return false and, as checked next, must not create the
        // file.
        EXPECT_FALSE(exportKeyCommandListing(nativeUrl(file), mapping.get()) && !c.written) << c.name;
        EXPECT_EQ(std::filesystem::exists(file), c.written) << c.name;
        // No partly written file may stay behind, whether the export succeeded or was refused.
        EXPECT_FALSE(std::filesystem::exists(file + ".part")) << c.name;
    }
    // A folder that does not exist: false, nothing made.
    Error error;
    EXPECT_FALSE(exportKeyCommandListing(nativeUrl(folder.path + "/none/keys.html"), mapping.get(), &error));
    // The type is allowed here, so the error is about opening the file and not about its
    // extension.
    EXPECT_EQ(error.code, Error::kCannotOpen);
}

TEST_F(CommandOptionTest, ListingTitleIsTheApplicationTitleAndKeyboardShortcuts) {
    // The export dialog also suggests this title as the file name, so a change here shows up there
    // too.
    EXPECT_EQ(mappingText(getKeyCommandListingTitle()), mappingText(getKeyCommandApplicationTitle()) + " Keyboard Shortcuts");
}

}  // namespace
}  // namespace Tessaly::Test
