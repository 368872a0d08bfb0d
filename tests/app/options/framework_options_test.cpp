// The framework's option pages and the start-up hook "MainOption": the values kept in the user
// settings file across runs, the content folder, the auto-save and knob/slider pages, and the
// DPI and graphics pages with and without their GUI services.
#include "options_test_support.h"
#include "tessaly/options/frameworkoptions.h"
#include "tessaly/options/guiservices.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/message.h"
#include "quorix/object/signals.h"
#include "quorix/params/listparam.h"

#include "scoped_variable.h"
#include "temporary_folder.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace Tessaly::Test {
namespace {

namespace fs = std::filesystem;

// The conversion buffer is a temporary, so the result is returned as a std::string that owns its
// own copy of the characters.
std::string utf8(const String& text) {
    return MutableCString(text, Encoding::kUTF8).text();
}

// Gives the parameter's value as its own formatting writes it, such as "0:30" or "150%", so that a
// test can check what the user reads as well as the raw number.
std::string shown(IParameter* parameter) {
    String text;
    parameter->toString(text);
    return utf8(text);
}

// The location is marked as a folder, which matters to the content folder tests: a location made
// with kFile is turned down there even though it exists on disk.
Url folderUrl(const std::string& path) {
    Url url;
    url.fromPosixPath(path.c_str(), IUrl::kFolder);
    return url;
}

// The DPI and graphics services of a GUI library that has them, made through the plug-in
// manager while the test registers them.
class FakeServices : public Unknown, public IObjectFactory, public IDpiService, public IGraphicsService {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    tresult createInstance(const UID& classID, const UID& iid, void** object) override {
        // Both class IDs are answered by this one object, and no new one is made. A page that asks
        // the plug-in manager for a service therefore works on the same fields that the test sets
        // and reads through the fixture's services member.
        if (classID != kDpiServiceClass && classID != kGraphicsServiceClass)
            return kClassNotRegistered;
        return queryInterface(iid, object);
    }

    // Whether the program runs DPI aware and what is chosen for the next start are two separate
    // fields. Writing the setting leaves dpiAware alone, so a test can make the two differ and see
    // when the page asks for a restart.
    bool isDpiAware() override { return dpiAware; }
    void setDpiAwarenessEnabled(bool state) override { dpiSetting = state; }
    bool isDpiAwarenessEnabled() override { return dpiSetting; }

    bool isHardwareAccelerationSupported() override { return supported; }
    bool isHardwareAccelerationEnabled() override { return accelerated; }
    void setHardwareAccelerationEnabled(bool state) override { accelerated = state; }

    bool dpiAware = false;
    bool dpiSetting = false;
    bool supported = true;
    bool accelerated = true;
};

// One object stands for the factory and both services, so all three interfaces have to be answered
// here. createInstance relies on this as well: it passes the requested interface straight on to
// this method.
tresult FakeServices::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IObjectFactory)
    QUORIX_QUERY_INTERFACE(iid, object, IDpiService)
    QUORIX_QUERY_INTERFACE(iid, object, IGraphicsService)
    return Unknown::queryInterface(iid, object);
}

// Folders of its own for the settings file and the content; the restart requests recorded.
class FrameworkOptionsTest : public OptionsTest {
protected:
    // The base class constructor has run before the members below point the environment variables
    // at the temporary folder, but this body runs after them. The reset therefore has to be here
    // for the settings to pick up the new paths.
    FrameworkOptionsTest() {
        Settings::resetUserSettings();  // its file in the folder of this test
        restartSink.enable(true);
    }
    // The body runs before the members are destroyed, so the sink is switched off while its
    // recorder is still there, and the factory is taken out of the plug-in manager while the
    // services object is still held.
    ~FrameworkOptionsTest() override {
        restartSink.enable(false);
        if (servicesRegistered)
            GetPlugInManager()->unregisterFactory(services->unknown());
    }

    void registerServices() {
        // A failed assertion leaves only this helper, not the calling test. The flag then stays
        // false, and the destructor does not unregister a factory that was never registered.
        ASSERT_EQ(GetPlugInManager()->registerFactory(services->unknown()), kResultOk);
        servicesRegistered = true;
    }
    std::string settingsFile() const { return root.path + "/apps/UserSettings.settings"; }
    // With no file to open the result is an empty string, so a search in it simply finds nothing
    // and the failure message prints empty text.
    std::string readSettings() const {
        std::ifstream file(settingsFile());
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // The next run: the user settings read back from their file, the hook run again.
    void nextRun() {
        // Everything held in memory is dropped first: the registry, the framework configuration
        // and the chosen content folder. Whatever is there afterwards can only have come from the
        // file. The settings are restored before the hook runs, because the hook takes its values
        // from them.
        Registry::resetInstance();
        ResetFrameworkConfiguration();
        GetSystem()->setLocation(Url(), ISystem::kContentLocation);
        Settings::resetUserSettings();
        ASSERT_TRUE(Settings::getUserSettings().restore()) << readSettings();
        ASSERT_TRUE(registerFrameworkSettings());
    }
    // Returns an empty string if the system has no content location. After the location was reset
    // to an empty Url, this is the folder named by TESSALY_CONTENT_DIR.
    std::string contentFolder() {
        Url url;
        std::string path;
        if (GetSystem()->getLocation(url, ISystem::kContentLocation))
            getPosixPath(url, path);
        return path;
    }

    // The order of these members matters. The root folder comes first because the three variables
    // build their paths from it, and the recorder comes before the sink that is given its
    // observer. Destruction runs the other way round, so the sink goes before the recorder and the
    // folder goes after the variables.
    Quorix::Test::TemporaryFolder root{"tessaly-framework-options"};
    Quorix::Test::ScopedVariable apps{"TESSALY_APPS_DIR", root.path + "/apps"};
    Quorix::Test::ScopedVariable settings{"TESSALY_SETTINGS_DIR", root.path + "/settings"};
    Quorix::Test::ScopedVariable content{"TESSALY_CONTENT_DIR", root.path + "/content"};
    Recorder application;
    SignalSink restartSink{"Quorix.Application", application.asObserver()};
    AutoPtr<FakeServices> services = adopt(new FakeServices);
    bool servicesRegistered = false;
};

//------------------------------------------------------------------------------------------
// The start-up hook and the settings file
//------------------------------------------------------------------------------------------

TEST_F(FrameworkOptionsTest, TheHookIsMainOptionOfPriorityOneHundred) {
    ClassRegistry& registry = ClassRegistry::instance();
    const InitializerEntry* found = nullptr;
    // The hook may be still waiting or already run, so both lists are searched. The match is on
    // the function's address, which leaves the name and the priority to be checked as results.
    for (auto* list : {&registry.initializers, &registry.doneInitializers})
        for (auto* node = list->getHead(); node && !found; node = node->next)
            if (node->item.function == &registerFrameworkSettings)
                found = &node->item;
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->name, "MainOption");
    EXPECT_EQ(found->priority, 100);
}

TEST_F(FrameworkOptionsTest, ChosenValuesAndTheContentFolderAreKeptInTheSettingsFile) {
    ASSERT_TRUE(registerFrameworkSettings());
    // The folder must really exist on disk, since a stored location is only taken back in the next
    // run if it names an existing folder.
    fs::create_directories(root.path + "/chosen");
    Registry::instance().setValue("Application.AutoSaver", "enabled", Variant(int64(1)));
    Registry::instance().setValue("Application.AutoSaver", "period", Variant(int64(120)));
    GetFrameworkConfiguration()->setValue("GUI.Controls.Knob", "mode", Variant(int64(0)));
    GetFrameworkConfiguration()->setValue("GUI.Controls.Slider", "mode", Variant(int64(1)));
    ASSERT_TRUE(GetSystem()->setLocation(folderUrl(root.path + "/chosen"), ISystem::kContentLocation));
    // Nothing is read from memory after this point. The flush brings the values into the file, and
    // the two paths looked for below show that both the configuration part and the content part
    // were written.
    ASSERT_TRUE(Settings::getUserSettings().flush());
    const std::string written = readSettings();
    EXPECT_NE(written.find("path=\"Configuration\""), std::string::npos) << written;
    EXPECT_NE(written.find("path=\"Content\""), std::string::npos) << written;

    nextRun();
    // The auto-save values live in the registry and the control modes in the framework
    // configuration, so each row names its store. The table is filled after nextRun(), which
    // resets both stores, so its pointers belong to the run being checked.
    const struct {
        IConfiguration* configuration;
        const char* section;
        const char* key;
        int64 value;
    } kept[] = {{Registry::instance().asConfiguration(), "Application.AutoSaver", "enabled", 1},
                {Registry::instance().asConfiguration(), "Application.AutoSaver", "period", 120},
                {GetFrameworkConfiguration(), "GUI.Controls.Knob", "mode", 0},
                {GetFrameworkConfiguration(), "GUI.Controls.Slider", "mode", 1}};
    for (const auto& entry : kept) {
        Variant value;
        ASSERT_TRUE(entry.configuration->getValue(value, entry.section, entry.key)) << entry.section << "." << entry.key;
        EXPECT_EQ(value.asLargeInt(), entry.value) << entry.section << "." << entry.key;
    }
    EXPECT_EQ(contentFolder(), root.path + "/chosen");
}

// A mode stored beyond its list (an earlier run's 2) comes back as the page's list shows it, so
// that the page opens without a change to apply.
TEST_F(FrameworkOptionsTest, AStoredModeBeyondItsListIsTakenAsTheListBoundsIt) {
    // The slider list has two entries, 0 and 1, so 2 comes back as 1, -3 as 0, and 1 stays. The
    // knob list has the single entry 0, so 4 comes back as 0.
    const struct {
        const char* section;
        int64 stored;
        int64 restored;
    } cases[] = {{"GUI.Controls.Slider", 2, 1}, {"GUI.Controls.Slider", -3, 0}, {"GUI.Controls.Slider", 1, 1},
                 {"GUI.Controls.Knob", 4, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " " + std::to_string(c.stored));
        // Each case starts from an empty configuration and fresh settings, so that a mode restored
        // for the case before cannot pass for the result of this one.
        ResetFrameworkConfiguration();
        Settings::resetUserSettings();
        ASSERT_TRUE(registerFrameworkSettings());
        // The value is written straight to the configuration, past the page's list parameter that
        // would bound it. This is how a number outside the list gets into the file.
        GetFrameworkConfiguration()->setValue(c.section, "mode", Variant(c.stored));
        ASSERT_TRUE(Settings::getUserSettings().flush());
        nextRun();
        Variant value;
        ASSERT_TRUE(GetFrameworkConfiguration()->getValue(value, c.section, "mode"));
        EXPECT_EQ(value.asLargeInt(), c.restored);
        // The page compares its bounded list value with the configuration. As the restored mode is
        // already bounded the two agree, whereas a mode of 2 set after the hook has run would
        // count as a change.
        auto page = adopt(new UserInterfaceOption);
        page->opened();
        EXPECT_FALSE(page->needsApply());
    }
}

TEST_F(FrameworkOptionsTest, OnlyAStoredFolderThatExistsBecomesTheContentFolder) {
    fs::create_directories(root.path + "/there");
    // The stream is a temporary, so the file is closed and complete at the end of this statement,
    // before a case refers to it.
    std::ofstream(root.path + "/file.txt") << "x";
    Url file;
    file.fromPosixPath((root.path + "/file.txt").c_str(), IUrl::kFile);
    const struct {
        const char* what;
        AutoPtr<Object> stored;  // null: nothing stored
        std::string expected;
    } cases[] = {{"nothing stored", nullptr, root.path + "/content"},
                 {"a folder that is gone", adopt<Object>(new Url(folderUrl(root.path + "/gone"))), root.path + "/content"},
                 {"a file", adopt<Object>(new Url(file)), root.path + "/content"},
                 {"not a location", adopt<Object>(new Message("location")), root.path + "/content"},
                 {"a folder", adopt<Object>(new Url(folderUrl(root.path + "/there"))), root.path + "/there"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes back the folder that an earlier case may have set. Without this, a stored value
        // that is wrongly accepted or ignored could be hidden by what was left over.
        GetSystem()->setLocation(Url(), ISystem::kContentLocation);
        Settings::resetUserSettings();
        Attributes* section = Settings::getUserSettings().getAttributes(String::fromASCII("Content"));
        if (c.stored)
            section->setObject("location", c.stored.get(), Attributes::kShare);
        // The saver is used directly on settings held in memory, without the hook or a file, so
        // only its own choice between the stored object and the default folder is tested.
        auto saver = adopt(new ContentLocationSaver);
        saver->restore(Settings::getUserSettings());
        EXPECT_EQ(contentFolder(), c.expected);
    }
}

TEST_F(FrameworkOptionsTest, WithNothingStoredTheValuesStayAsTheProgramSetThem) {
    // The program's choice is made before the hook runs. With nothing stored the hook must leave
    // it at kSliderModeJump.
    setDefaultSliderMode();
    ASSERT_TRUE(registerFrameworkSettings());
    Variant value;
    ASSERT_TRUE(GetFrameworkConfiguration()->getValue(value, "GUI.Controls.Slider", "mode"));
    EXPECT_EQ(value.asLargeInt(), kSliderModeJump);
    // The hook does not write a default period into the registry either. The 30 seconds that the
    // auto-save page shows in this state come from the page's parameter.
    EXPECT_FALSE(Registry::instance().getValue(value, "Application.AutoSaver", "period"));
    EXPECT_EQ(contentFolder(), root.path + "/content");
}

//------------------------------------------------------------------------------------------
// The pages
//------------------------------------------------------------------------------------------

TEST_F(FrameworkOptionsTest, PagesAreMadeByClassNameWithTheirNamesTitlesAndForms) {
    const struct {
        const char* className;
        const char* name;
        const char* title;
        const char* form;
    } pages[] = {{"ContentLocationOption", "ContentLocationOption", "Locations\nUser Data", "Quorix/ContentLocationOption"},
                 {"AutoSaveOption", "AutoSaveOption", "Locations\nUser Data", "Quorix/AutoSaveOption"},
                 {"UserInterfaceOption", "UserInterfaceOption", "General", "Quorix/UserInterfaceOption"},
                 {"DpiAwarenessOption", "", "General", "Quorix/DpiAwarenessOption"},
                 {"GraphicsEngineOption", "", "General", "Quorix/GraphicsEngineOption"}};
    addFrameworkPages();
    UserOptionList& list = UserOptionManager::instance().getMainList();
    // The count has to be asserted before the loop, because the loop uses the list's index for the
    // table of expected pages too. The order of the rows is thus part of what is checked.
    ASSERT_EQ(list.countOptions(), int32(std::size(pages)));
    for (int32 i = 0; i < list.countOptions(); i++) {
        const auto& expected = pages[i];
        SCOPED_TRACE(expected.className);
        auto* page = nativeCast<UserOption>(list.getOption(i));
        ASSERT_NE(page, nullptr);
        EXPECT_STREQ(page->getClass()->getName(), expected.className);
        EXPECT_EQ(utf8(page->getName()), expected.name);
        EXPECT_EQ(utf8(page->getTitle()), expected.title);
        EXPECT_STREQ(page->getFormName().text(), expected.form);
    }
    // The nameless pages cannot be found by a name.
    EXPECT_EQ(UserOptionManager::instance().findOption(String::fromASCII("DpiAwarenessOption")), nullptr);
    EXPECT_EQ(UserOptionManager::instance().findOption(String::fromASCII("GraphicsEngineOption")), nullptr);
}

TEST_F(FrameworkOptionsTest, TheAutoSavePeriodIsBoundedAndTakenWhenThePageIsApplied) {
    auto page = adopt(new AutoSaveOption);
    IParameter* period = page->getParameters().findParameter("Application.AutoSaver.period");
    IParameter* enabled = page->getParameters().findParameter("Application.AutoSaver.enabled");
    ASSERT_TRUE(period && enabled);
    page->opened();
    EXPECT_EQ(shown(period), "0:30") << "30 seconds with nothing stored";
    EXPECT_FALSE(page->needsApply());
    // The period is held between 30 seconds and one hour: 10 and 29 are raised to 30, 600 and 3600
    // stay, and 7200 is cut to 3600. The bound is applied when the value is set, so it can be read
    // back at once without applying the page.
    const struct {
        int64 set;
        int64 kept;
    } bounds[] = {{10, 30}, {29, 30}, {600, 600}, {3600, 3600}, {7200, 3600}};
    for (const auto& c : bounds) {
        period->setValue(Variant(c.set), true);
        Variant value;
        period->getValue(value);
        EXPECT_EQ(value.asLargeInt(), c.kept) << c.set;
    }
    // The text is read as minutes and seconds: 2:30 is 2 * 60 + 30 = 150, the number found in the
    // registry after apply().
    period->fromString(String::fromASCII("2:30"), true);
    enabled->setValue(Variant(int64(1)), true);
    Variant stored;
    EXPECT_FALSE(Registry::instance().getValue(stored, "Application.AutoSaver", "period")) << "not before it is applied";
    ASSERT_TRUE(page->needsApply());
    EXPECT_TRUE(page->apply());
    ASSERT_TRUE(Registry::instance().getValue(stored, "Application.AutoSaver", "period"));
    EXPECT_EQ(stored.asLargeInt(), 150);
    ASSERT_TRUE(Registry::instance().getValue(stored, "Application.AutoSaver", "enabled"));
    EXPECT_EQ(stored.asLargeInt(), 1);
}

TEST_F(FrameworkOptionsTest, KnobAndSliderModesAreListsOfTheFrameworkConfiguration) {
    auto page = adopt(new UserInterfaceOption);
    auto* knob = nativeCast<ListParam>(page->getParameters().findParameter("GUI.Controls.Knob.mode"));
    auto* slider = nativeCast<ListParam>(page->getParameters().findParameter("GUI.Controls.Slider.mode"));
    ASSERT_TRUE(knob && slider);
    EXPECT_EQ(knob->countEntries(), 1);
    EXPECT_EQ(shown(knob), "Linear");
    ASSERT_EQ(slider->countEntries(), 2);
    // Values count the list entries from zero, so 1 is the second of the two, "Jump".
    slider->setValue(Variant(int64(1)), false);
    EXPECT_EQ(shown(slider), "Jump");

    // A stored mode beyond the list is bounded into it and counts as a change to apply.
    GetFrameworkConfiguration()->setValue("GUI.Controls.Slider", "mode", Variant(int64(2)));
    page->opened();
    EXPECT_EQ(shown(slider), "Jump");
    EXPECT_TRUE(page->needsApply());
    page->apply();
    Variant value;
    ASSERT_TRUE(GetFrameworkConfiguration()->getValue(value, "GUI.Controls.Slider", "mode"));
    EXPECT_EQ(value.asLargeInt(), 1);
    EXPECT_FALSE(page->needsApply());
}

TEST_F(FrameworkOptionsTest, ChoosingAContentFolderTakesEffectAndWritesTheSettingsAtOnce) {
    ASSERT_TRUE(registerFrameworkSettings());
    auto page = adopt(new ContentLocationOption);
    PathSelector& selector = page->getPathSelector();
    EXPECT_EQ(utf8(selector.getName()), "ContentPath");
    EXPECT_EQ(selector.getParentNode(), page->asObjectNode());
    EXPECT_EQ(shown(selector.getParameters().findParameter("pathString")), root.path + "/content");
    // Neither the hook nor the page writes the file by itself. Its presence further down is
    // therefore the work of insertData(), as the test never calls flush().
    EXPECT_FALSE(fs::exists(settingsFile()));

    fs::create_directories(root.path + "/chosen");
    // The folder is handed over the way dropped data arrives, as a Url inside a list of objects,
    // so the selector has to accept it and pass the choice on to the page.
    auto dropped = adopt(new UnknownList);
    auto folder = adopt(new Url(folderUrl(root.path + "/chosen")));
    dropped->add(folder->asUnknown(), true);
    ASSERT_TRUE(selector.insertData(dropped->asUnknownList()));
    EXPECT_EQ(contentFolder(), root.path + "/chosen");
    ASSERT_TRUE(fs::exists(settingsFile())) << "written before the dialog closes";
    EXPECT_NE(readSettings().find("/chosen"), std::string::npos) << readSettings();
}

//------------------------------------------------------------------------------------------
// DPI and graphics
//------------------------------------------------------------------------------------------

// Reports a scale through the object it returns, as a window does.
class ScaledWindow : public Unknown, public IDpiScaleSource, public IDpiScaleInfo {
public:
    explicit ScaledWindow(float scale) : scale(scale) {}
    QUORIX_UNKNOWN_FORWARD(Unknown)
    IDpiScaleInfo* getScaleInfo() override { return this; }
    float getScaleFactor() override { return scale; }
    float scale;
};

// Only the scale source is answered here. The scale info is not available by query and has to be
// fetched through getScaleInfo().
tresult ScaledWindow::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IDpiScaleSource)
    return Unknown::queryInterface(iid, object);
}

TEST_F(FrameworkOptionsTest, ScalingShowsTheWindowScaleAsAWholePercentage) {
    auto page = adopt(new DpiAwarenessOption);
    IParameter* scaling = page->getParameters().findParameter("scaling");
    ASSERT_NE(scaling, nullptr);
    EXPECT_EQ(shown(scaling), "100%");
    // The factor is shown times 100 without a fraction, and the fraction is not cut off: 0.125
    // gives 12.5 and shows 13%, and 1.005 gives about 100.5 and shows 101%, where cutting would
    // show 12% and 100%.
    const struct {
        float scale;
        const char* text;
    } cases[] = {{1.5f, "150%"}, {1.25f, "125%"}, {1.005f, "101%"}, {0.125f, "13%"}, {1.0f, "100%"}};
    for (const auto& c : cases) {
        auto window = adopt(new ScaledWindow(c.scale));
        Variant result;
        EXPECT_TRUE(page->invokeMethod(result, Message("dpiChanged", Variant(window->unknown()))));
        EXPECT_EQ(shown(scaling), c.text) << c.scale;
    }
    Variant result;
    EXPECT_TRUE(page->invokeMethod(result, Message("dpiChanged", Variant(int64(2)))));
    EXPECT_EQ(shown(scaling), "100%") << "not a window: scale 1";
}

TEST_F(FrameworkOptionsTest, WithoutTheirServicesTheDpiToggleIsOffAndTheGraphicsToggleOnAndFixed) {
    // The services are not registered in this test, so both pages are built without one. Their
    // fallbacks differ: the DPI toggle starts at 0, the graphics toggle at 1.
    auto dpi = adopt(new DpiAwarenessOption);
    IParameter* dpiToggle = dpi->getParameters().getParameterByTag(DpiAwarenessOption::kEnabledTag);
    Variant value;
    dpiToggle->getValue(value);
    EXPECT_EQ(value.asLargeInt(), 0);
    ASSERT_TRUE(dpi->getProperty(value, "isDpiAware"));
    EXPECT_EQ(value.asLargeInt(), 0);
    dpiToggle->setValue(Variant(int64(1)), true);
    EXPECT_TRUE(application.withId("RequestRestart").empty()) << "without the service nothing changes";

    auto graphics = adopt(new GraphicsEngineOption);
    IParameter* graphicsToggle = graphics->getParameters().getParameterByTag(GraphicsEngineOption::kEnabledTag);
    graphicsToggle->getValue(value);
    EXPECT_EQ(value.asLargeInt(), 1);
    EXPECT_FALSE(graphicsToggle->isEnabled());
    // Being disabled does not stop a value set by code. The parameter still changes and tells the
    // page, which sends the restart request even with no service to store the choice in.
    graphicsToggle->setValue(Variant(int64(0)), true);
    const auto requests = application.withId("RequestRestart");
    ASSERT_EQ(requests.size(), 1u) << "a change to off is still announced";
    EXPECT_NE(utf8(requests[0].arguments[0].asString()).find("slow down"), std::string::npos);
}

TEST_F(FrameworkOptionsTest, TheDpiToggleAsksForARestartOnlyWhenItDiffersFromHowTheProgramRuns) {
    registerServices();
    // The service's state is set before the page is made, since the toggle takes its starting
    // value from it.
    services->dpiAware = true;
    services->dpiSetting = true;
    auto page = adopt(new DpiAwarenessOption);
    IParameter* toggle = page->getParameters().getParameterByTag(DpiAwarenessOption::kEnabledTag);
    Variant value;
    toggle->getValue(value);
    EXPECT_EQ(value.asLargeInt(), 1);
    ASSERT_TRUE(page->getProperty(value, "isDpiAware"));
    EXPECT_EQ(value.asLargeInt(), 1);

    // Off differs from dpiAware, which is true, so the choice is stored and a restart is
    // requested. The text is compared with $APPNAME still in it, because the request carries the
    // placeholder unreplaced.
    toggle->setValue(Variant(int64(0)), true);
    EXPECT_FALSE(services->dpiSetting);
    auto requests = application.withId("RequestRestart");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(utf8(requests[0].arguments[0].asString()),
              "High DPI Mode will be changed next time you start $APPNAME.\n\n"
              "Please note that the user interface of $APPNAME will appear blurry on high resolution screens. "
              "Use this option only for downwards compatibility with older third-party plug-ins.");
    toggle->setValue(Variant(int64(1)), true);  // back to how it runs
    EXPECT_TRUE(services->dpiSetting);
    // The count is still the one request from before: on matches how the program runs, so the
    // setting is stored again without another request.
    EXPECT_EQ(application.withId("RequestRestart").size(), 1u);

    // The same page now meets a program that runs without DPI awareness, so on is the choice that
    // needs a restart. This works because the page asks the service when the toggle changes and
    // does not keep the earlier answer.
    services->dpiAware = false;
    application.messages.clear();
    // The toggle is still on from the step before. It is put to 0 without a notification, so that
    // the next line is a real change from 0 to 1 and the only one that leads to a request.
    toggle->setValue(Variant(int64(0)), false);
    toggle->setValue(Variant(int64(1)), true);
    requests = application.withId("RequestRestart");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(utf8(requests[0].arguments[0].asString()),
              "High DPI Mode will be changed next time you start $APPNAME.\n\n"
              "Please note that third-party plug-ins will appear smaller if they do not support scaling.");
}

TEST_F(FrameworkOptionsTest, TheGraphicsToggleFollowsTheServiceAndWarnsWhenTurnedOff) {
    registerServices();
    // The third row is the special one: without support the toggle shows 0 and is fixed, although
    // the service reports acceleration as enabled. That differs from having no service at all,
    // where the fixed toggle shows 1.
    const struct {
        bool supported;
        bool accelerated;
        int64 shownValue;
        bool editable;
    } starts[] = {{true, true, 1, true}, {true, false, 0, true}, {false, true, 0, false}};
    for (const auto& c : starts) {
        services->supported = c.supported;
        services->accelerated = c.accelerated;
        // A page is made anew for each row, after the service's answers were set, because the
        // toggle's value and whether it can be edited are settled while the page is built.
        auto page = adopt(new GraphicsEngineOption);
        IParameter* toggle = page->getParameters().getParameterByTag(GraphicsEngineOption::kEnabledTag);
        Variant value;
        toggle->getValue(value);
        EXPECT_EQ(value.asLargeInt(), c.shownValue);
        EXPECT_EQ(toggle->isEnabled(), c.editable);
    }
    services->supported = true;
    services->accelerated = true;
    auto page = adopt(new GraphicsEngineOption);
    IParameter* toggle = page->getParameters().getParameterByTag(GraphicsEngineOption::kEnabledTag);
    toggle->setValue(Variant(int64(0)), true);
    EXPECT_FALSE(services->accelerated);
    // Going back to the starting state still asks for a restart, unlike the DPI toggle, so two
    // requests are expected. Only the one for turning off carries the warning; the other has the
    // first sentence alone.
    toggle->setValue(Variant(int64(1)), true);
    EXPECT_TRUE(services->accelerated);
    const auto requests = application.withId("RequestRestart");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(utf8(requests[0].arguments[0].asString()),
              "Graphics settings will be applied next time you start $APPNAME.\n\n"
              "Turning off hardware acceleration will slow down the user interface of $APPNAME and is not "
              "recommended for regular use. Use this option only for downwards compatibility with older "
              "third-party plug-ins.");
    EXPECT_EQ(utf8(requests[1].arguments[0].asString()), "Graphics settings will be applied next time you start $APPNAME.");
}

TEST_F(FrameworkOptionsTest, ServicesAreMadeThroughThePlugInManager) {
    EXPECT_EQ(createColorSchemes().get(), GetColorSchemes()) << "the GUI library's own";
    EXPECT_EQ(createFolderSelector(), nullptr);
    // Both services are asked for before the factory is registered, to show that a missing class
    // gives a null pointer that callers have to expect.
    EXPECT_EQ(createDpiService(), nullptr);
    EXPECT_EQ(createGraphicsService(), nullptr);
    registerServices();
    // FakeServices has several base classes, so its interfaces lie at different addresses within
    // the object. The cast picks the one that the service pointer refers to, and equality then
    // proves that it is the registered object itself.
    EXPECT_EQ(createDpiService().get(), static_cast<IDpiService*>(services.get()));
    EXPECT_EQ(createGraphicsService().get(), static_cast<IGraphicsService*>(services.get()));
}

}  // namespace
}  // namespace Tessaly::Test
