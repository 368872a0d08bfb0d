// The main application's start-up and shut-down with the headless services, the luminance
// choice following a host, the tutorial, "Navigation"/"Back", the stored options and language
// across a restart, and the scans of language packs, plug-ins and the licence.
#include "tessaly/app/morvaneapp.h"
#include "tessaly/app/services.h"
#include "tessaly/options/languagepacks.h"
#include "tessaly/options/localeoption.h"
#include "tessaly/options/frameworkoptions.h"
#include "tessaly/options/optionelements.h"
#include "tessaly/webservice/webservice.h"
#include "quorix/demo/dawdemo.h"
#include "quorix/discovery/dawhostlist.h"
#include "quorix/gui/colorschemes.h"
#include "quorix/gui/configuration.h"
#include "quorix/gui/gui.h"
#include "quorix/object/module.h"
#include "quorix/object/message.h"
#include "quorix/params/listparam.h"
#include "quorix/storage/configuration.h"
#include "quorix/system/languages.h"
#include "tessaly/window/pageviews.h"
#include "tessaly/window/windowfrontend.h"

#include "discovery_network.h"
#include "log_capture.h"
#include "app_test_support.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

using Quorix::Test::toUTF8;

using namespace Tessaly;

namespace morvane_app_test {

const std::string kData = std::string(TESSALY_DATA_DIR) + "/app";

Url folder(const std::string& path) {
    Url location;
    location.fromPosixPath(path.c_str(), IUrl::kFolder);
    return location;
}

// The in-memory network, noting how it was started.
class Network : public Quorix::Test::DiscoveryNetwork {
public:
    std::vector<std::array<int32, 3>> startCalls;
    // Notes the three arguments and reports success without calling the base class, so a test can
    // check exactly how the application started the network.
    Nembra::tresult start(int32 options, int32 port, int32 reserved) override {
        startCalls.push_back({options, port, reserved});
        return Nembra::kResultOk;
    }
};

// The host's client as the host list hands it over: "options" with the host's colours (tags
// 2, 3, 4) and a "mixer" that notes the macro-control tag it is given.
class Mixer : public Component {
public:
    Mixer() : Component(String::fromASCII("mixer")) {}
    // Keeps the one property the tests look at and passes every other path on to the component, so
    // the mixer otherwise behaves like a normal one.
    bool setProperty(const CString& path, const Variant& value) override {
        if (path == CString("macroControlTag")) {
            macroControlTag = value.asInt();
            return true;
        }
        return Component::setProperty(path, value);
    }
    // Starts at 8, so a 9 read later shows that the application set it, and an 8 that it left the
    // mixer alone.
    int32 macroControlTag = 8;
};

class HostPanel : public ControlPanel {
public:
    // Builds the part of a host's tree that the application looks into. The children belong to the
    // panel, so the plain pointers kept here are valid only as long as the panel lives.
    HostPanel() {
        auto* options = new Component(String::fromASCII("options"));
        luminance = options->getParameters().addFloat(0., 1., "hostAppLuminance", 2);
        // The tests set normalized values, which run from 0 to 1 whatever the range: 0.5 means 0
        // for this saturation and 180 for the hue.
        saturation = options->getParameters().addFloat(-1., 1., "hostAppSaturation", 3);
        hue = options->getParameters().addInteger(0, 360, "hostAppHue", 4);
        addChild(adopt(options));
        mixer = new Mixer;
        addChild(adopt(mixer));
    }
    IParameter* luminance;
    IParameter* saturation;
    IParameter* hue;
    Mixer* mixer;
};

// A host item whose window is open with that client.
class HostItem : public DAWNetworkItem {
public:
    HostItem(ServerDescription* description, HostPanel* client) : DAWNetworkItem(description) {
        // Puts the client in place directly, as if the window had been opened, and holds a
        // reference of its own to it.
        panel = share<IControlPanel>(client);
    }
    ~HostItem() override { panel = nullptr; }
};

class MorvaneAppTest : public ::testing::Test {
protected:
    MorvaneAppTest() {
        resetServices();
        application = makeApplication();
    }
    // Also cleans up after tests that end without shutdown(): the option pages go first, then the
    // host list is stopped and taken out of the root, and only then is the application dropped.
    // The configuration and the services follow last, since the objects before them may still use
    // them.
    ~MorvaneAppTest() override {
        UserOptionManager::shutdown();
        RuntimeEnvironment& root = RuntimeEnvironment::instance();
        if (DAWNetworkManager* hosts = DAWNetworkManager::getInstance()) {
            hosts->stopDiscovery();
            if (root.removeChild(hosts))
                hosts->release();
        }
        dropApplication();
        ConfigurationComponent::releaseInstance();
        resetServices();
    }
    static void resetServices() { Tessaly::Test::resetOptionServices(); }
    AutoPtr<MorvaneApp> makeApplication() {
        auto made = adopt(new MorvaneApp);
        // Start-up and shut-down report to the same list, so a test that compares one of them
        // clears the list before it.
        made->setStepListener([this](const char* step) { steps.push_back(step); });
        return made;
    }
    // Two references have to go: the root's, released only if the application really was its
    // child, and the fixture's own. Calling this again with no application does nothing.
    void dropApplication() {
        if (application && RuntimeEnvironment::instance().removeChild(application.get()))
            application->release();  // the root's reference
        application = nullptr;
    }
    // The program's next run: the settings read back from their file by a new application.
    void restart() {
        // The order matters: shutdown() writes the settings, then everything held in memory is
        // thrown away, and only then is a new application made. What a test finds afterwards must
        // therefore have come from the settings file.
        ASSERT_TRUE(application->shutdown());
        dropApplication();
        UserOptionManager::shutdown();
        ConfigurationComponent::releaseInstance();
        resetServices();
        Settings::resetUserSettings();
        application = makeApplication();
        // Has to run before startup() here, so that the stored values are there when the steps
        // need them.
        application->prepare();
        steps.clear();
        ASSERT_TRUE(application->startup());
    }
    // The option is created by a step of the start-up, so this is of use only between startup()
    // and shutdown(); callers check for null before they rely on it.
    IParameter* colorParameter(const char* name) {
        auto* option = nativeCast<UserOption>(
            UserOptionManager::instance().findOption(String::fromASCII("ColorSchemeOptionMain")));
        return option ? option->getParameters().findParameter(name) : nullptr;
    }
    // Chooses a German pack at path in the language page, answering the restart question.
    void chooseGerman(const std::string& path, int32 answer) {
        ASSERT_TRUE(GetLanguageManager()->addLanguagePack("de", String::fromASCII("German"), path.c_str()));
        auto* locale =
            nativeCast<LocaleOption>(UserOptionManager::instance().findOption(String::fromASCII("LocaleOption")));
        ASSERT_NE(locale, nullptr);
        // The page has its own list of languages, so it must be refreshed after a pack is added to
        // the manager.
        locale->addLanguagePacks();
        // Queued before the choice is made, because making the choice is what raises the question.
        GetAlertService()->queueAnswer(answer);
        ListParam& list = locale->getLanguageList();
        // The pack just added is the last entry of the list, and indices start at 0: with two
        // entries it is number 1.
        list.setValue(Variant(int64(list.countEntries() - 1)), true);
        GetSignalHandler()->flush();  // the answer to the restart question
    }
    IParameter* luminanceChoice() { return application->getParameters().findParameter("luminanceOption"); }

    Tessaly::Test::ShellEnvironment environment;
    // Both variables name folders that do not exist, so the start-up scans find nothing, whatever
    // is installed on the machine that runs the tests.
    Quorix::Test::ScopedVariable plugIns{"TESSALY_PLUGINS_DIR", kData + "/missing-plugins"};
    Quorix::Test::ScopedVariable languages{"TESSALY_LANGUAGES_DIR", kData + "/missing-languages"};
    Network network;
    std::vector<std::string> steps;
    AutoPtr<MorvaneApp> application;
};

TEST_F(MorvaneAppTest, StartupRunsItsStepsInOrderAndShutdownUndoesThem) {
    ASSERT_TRUE(application->startup());
    // The expected order also shows what depends on what: the network is up before the host list
    // that uses it, and the list is there before the demo host and the host aliases.
    const std::vector<std::string> started = {
        "application",     "theme",           "web service v1", "web service v2",       "network",
        "host list",       "demo host",       "host aliases",   "colour scheme option", "luminance option",
        "languages",       "locale option",   "framework options", "workspace",         "plug-ins",
        "services",        "run mode"};
    EXPECT_EQ(steps, started);

    // What the steps left behind.
    EXPECT_NE(application->getTheme(), nullptr);
    ASSERT_EQ(network.startCalls.size(), 1u);
    EXPECT_EQ(network.startCalls[0], (std::array<int32, 3>{0, 0, 1}));
    // Holds an extra reference, so the list can still be asked whether it is running after
    // shutdown() has taken it away from the application.
    AutoPtr<DAWNetworkManager> hosts = share(application->getHostList());
    ASSERT_NE(hosts, nullptr);
    EXPECT_EQ(hosts.get(), DAWNetworkManager::getInstance());
    EXPECT_EQ(hosts->getDAWClassId(), MorvaneApp::kDAWClientClassId);
    EXPECT_TRUE(hosts->isRunning());
    EXPECT_NE(application->getDemoHost(), nullptr);
    EXPECT_EQ(network.starts, 1);
    EXPECT_EQ(RuntimeEnvironment::instance().findChildComponent(String::fromASCII("DAWNetworkManager")), hosts.get());
    for (const char* alias : {"hostLuminanceAlias", "hostSaturationAlias", "hostHueAlias", "luminanceOption"})
        EXPECT_NE(application->getParameters().findParameter(alias), nullptr) << alias;
    auto* locale = nativeCast<LocaleOption>(UserOptionManager::instance().findOption(String::fromASCII("LocaleOption")));
    ASSERT_NE(locale, nullptr);
    EXPECT_TRUE(locale->getRestartOnChange());
    EXPECT_NE(colorParameter("combinedLuminance"), nullptr);
    // The framework's pages follow the application's own, for the console's "options".
    UserOptionList& pages = UserOptionManager::instance().getMainList();
    // Stops here if the count differs, because the loop below indexes the nine names by page
    // number. Seven pages have a name and the last two have none.
    ASSERT_EQ(pages.countOptions(), 9);
    const char* const names[] = {"ColorSchemeOptionMain", "LocaleOption", "CommandSchemeOption", "CommandEditorOption",
                                 "ContentLocationOption", "AutoSaveOption", "UserInterfaceOption", "", ""};
    for (int32 i = 0; i < pages.countOptions(); i++)
        EXPECT_EQ(toUTF8(pages.getOption(i)->getName()), names[i]) << i;
    EXPECT_EQ(toUTF8(WebAPIV1Server::instance().getServiceAddress().getProtocol()), "https");
    EXPECT_TRUE(Server::instance().hasServiceAddress());
    EXPECT_TRUE(GetWindowManager()->isWorkspaceOpen());
    EXPECT_TRUE(ServiceManager::instance().isStarted());
    EXPECT_EQ(GetGUI()->getMode(), 1);
    EXPECT_EQ(GetEventLoop()->getMode(), 1) << "one mode for the library";

    // From here on only the steps of the shut-down are collected.
    steps.clear();
    ASSERT_TRUE(application->shutdown());
    // Not a plain reversal of the start: the demo host and the aliases go before the host list,
    // and the services, the run mode and the application come after it.
    const std::vector<std::string> stopped = {"demo host", "host aliases", "host list", "services", "run mode",
                                              "application"};
    EXPECT_EQ(steps, stopped);
    EXPECT_FALSE(hosts->isRunning());
    EXPECT_EQ(application->getHostList(), nullptr);
    EXPECT_EQ(application->getDemoHost(), nullptr);
    EXPECT_EQ(RuntimeEnvironment::instance().findChildComponent(String::fromASCII("DAWNetworkManager")), nullptr)
        << "the list made at the start goes at the end";
    EXPECT_EQ(application->getParameters().findParameter("hostLuminanceAlias"), nullptr);
    EXPECT_FALSE(ServiceManager::instance().isStarted());
    EXPECT_EQ(GetGUI()->getMode(), 0);
    EXPECT_FALSE(UserOptionManager::exists());
}

// The start page with nothing to do: the application's idle tasks (the host list's poll, the
// demo host's tick) ask the event loop for no wake-up, until the demo host plays.
TEST_F(MorvaneAppTest, AnIdleStartPageAsksTheLoopForNoWakeUp) {
    ASSERT_TRUE(application->startup());
    // Delivering signals can give the idle tasks something to do and the other way round, so a few
    // rounds are needed before the page is really at rest.
    for (int pass = 0; pass < 3; pass++) {  // what the start-up set going
        GetSignalHandler()->flush();
        GetGUI()->runIdleTasks();
    }
    // Makes sure the tasks exist; without them the next check would pass for the wrong reason.
    EXPECT_GE(GetGUI()->countIdleTasks(), 2);
    EXPECT_EQ(GetGUI()->getNextIdleTime(), IIdleTask::kNoIdleTime);

    DAWDemoComponent* demo = application->getDemoHost();
    ASSERT_NE(demo, nullptr);
    EXPECT_FALSE(demo->hasTree()) << "the demo's tree waits for its first client";
    // The transport parameters belong to the demo's tree, so "transport/start" can be found only
    // after the tree is built.
    demo->ensureTree();  // as the first subscription does
    IParameter* start = demo->findParameterByPath(String::fromASCII("transport/start"));
    ASSERT_NE(start, nullptr);
    start->setValue(Variant(int64(1)), true);
    // Once the demo plays, its timer is the earliest thing the loop has to wake up for, so the two
    // times must be equal.
    EXPECT_EQ(GetGUI()->getNextIdleTime(), demo->getIdleTimer().getDueTime()) << "the demo host's tick";
    // Stops the demo's playing before the application is shut down.
    demo->findParameterByPath(String::fromASCII("transport/stop"))->setValue(Variant(int64(1)), true);
    ASSERT_TRUE(application->shutdown());
}

// Dark, light and following the host, with hosts of each version level.
TEST_F(MorvaneAppTest, DAWSyncFollowsHostsOfLevelTwoAndUpAndLevelThreeTakesTheMacroTag) {
    ASSERT_TRUE(application->startup());
    DAWNetworkManager* hosts = application->getHostList();
    IParameter* luminance = colorParameter("combinedLuminance");
    IParameter* saturation = colorParameter("saturationLevel");
    IParameter* hue = colorParameter("hueLevel");
    ASSERT_TRUE(luminance && saturation && hue);
    EXPECT_FLOAT_EQ(luminance->getNormalized(), 0.25f) << "a fresh profile is dark";

    // The first number of the version decides the level: 3.5.0 is too old to be followed, 4.5.0 is
    // followed but its mixer keeps tag 8, and 6.5.0 is followed and given tag 9.
    const struct {
        const char* version;  // null: no host
        bool follows;
        int32 macroControlTag;
    } cases[] = {{nullptr, false, 8}, {"3.5.0 Linux", false, 8}, {"4.5.0 Linux", true, 8}, {"6.5.0 Linux", true, 9}};
    // Chosen once, before any host is there. Each row then only opens and closes a window, so the
    // application has to react to that alone.
    luminanceChoice()->setValue(Variant(int64(LuminanceModes::kDawSync)), true);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.version ? row.version : "no host");
        auto client = adopt(new HostPanel);
        // The three values 0.9, 0.2 and 0.5 all differ from the defaults 0.25, 0.5 and 0, so a
        // colour that was not taken over is noticed.
        client->luminance->setNormalized(0.9f, false);
        client->saturation->setNormalized(0.2f, false);
        client->hue->setNormalized(0.5f, false);
        AutoPtr<HostItem> item;
        if (row.version) {
            auto description = adopt(new ServerDescription);
            description->name = String::fromASCII("Tessaly");
            description->version = String::fromASCII(row.version);
            description->category = String::fromASCII("DAW");
            item = adopt(new HostItem(description.get(), client.get()));
        }
        // In the first row the item is null. The application must take that as no host and stay
        // with the defaults.
        hosts->onItemWindowOpened(item.get());
        if (row.follows) {
            // The host's colours are taken over while the window opens, with no flush needed; only
            // later changes travel through the signal handler.
            EXPECT_FLOAT_EQ(luminance->getNormalized(), 0.9f);
            EXPECT_FLOAT_EQ(saturation->getNormalized(), 0.2f);
            EXPECT_FLOAT_EQ(hue->getNormalized(), 0.5f);
            // Passing true announces the change, and the flush delivers it, so this checks the
            // lasting link to the host and not just the first copy.
            client->luminance->setNormalized(0.6f, true);  // the host changes its colours
            GetSignalHandler()->flush();
            EXPECT_FLOAT_EQ(luminance->getNormalized(), 0.6f);
        } else {
            Variant value;
            luminance->getDefault(value);
            EXPECT_FLOAT_EQ(luminance->getNormalized(), 0.25f);
            EXPECT_FLOAT_EQ(saturation->getNormalized(), 0.5f);
            EXPECT_FLOAT_EQ(hue->getNormalized(), 0.f);
        }
        EXPECT_EQ(client->mixer->macroControlTag, row.macroControlTag);
        // Closing the window must cut the link again, so each row starts from the defaults and not
        // from the previous host's colours.
        hosts->onItemWindowClosed(item.get());
        EXPECT_FLOAT_EQ(luminance->getNormalized(), 0.25f) << "no host: the defaults";
    }
    luminanceChoice()->setValue(Variant(int64(LuminanceModes::kLight)), true);
    EXPECT_FLOAT_EQ(luminance->getNormalized(), 1.f);
}

TEST_F(MorvaneAppTest, TheLuminanceChoiceAndTheLanguageAreKeptAcrossARestart) {
    application->prepare();
    ASSERT_TRUE(application->startup());
    luminanceChoice()->setValue(Variant(int64(LuminanceModes::kLight)), true);
    // The answer "no" keeps the new language but asks for no restart, so the test can carry out
    // the restart itself.
    chooseGerman(kData + "/languages/German.langpack", IAlertService::kNo);
    EXPECT_EQ(Tessaly::Test::shownAlerts().size(), 1u) << "the restart question";
    EXPECT_FALSE(RuntimeEnvironment::instance().isRestartRequested());

    restart();
    Variant mode;
    // Light is not the default of a fresh profile, so reading it here proves that the choice was
    // stored.
    luminanceChoice()->getValue(mode);
    EXPECT_EQ(mode.asInt(), LuminanceModes::kLight);
    EXPECT_FLOAT_EQ(colorParameter("combinedLuminance")->getNormalized(), 1.f);
    MutableCString code;
    GetLanguageManager()->getLanguage(code);
    EXPECT_STREQ(code.text(), "de");
    ILanguagePack* pack = GetLanguageManager()->getActivePack();
    ASSERT_NE(pack, nullptr);
    // The language folder of this fixture does not exist, so no scan can have found the pack
    // again. Its path must have been stored along with the language code.
    EXPECT_EQ(std::string(pack->getPath().text()), kData + "/languages/German.langpack");
    String welcome;
    getApplicationTranslationTable()->getString(welcome, CString("Application"), CString("Welcome to %(1)!"));
    EXPECT_EQ(toUTF8(welcome), "Willkommen bei %(1)!") << "the pack's catalogue is loaded";
}

// The window's page in the colours of the luminance choice, typed as the console's command or
// set as the colour scheme's inversion, and again so after a restart that reads the choice back.
TEST_F(MorvaneAppTest, TheWindowFollowsTheLuminanceChoiceAcrossARestart) {
    application->prepare();
    ASSERT_TRUE(application->startup());
    FILE* output = std::tmpfile();
    ASSERT_NE(output, nullptr);
    // The console writes to a temporary file. The window refers to this console, and as it is
    // declared later it is destroyed first.
    auto console = adopt(new ConsoleFrontEnd(output, false));
    auto window = adopt(new WindowFrontEnd(*console));
    // Captures by reference because restart() replaces the application: each call hands the
    // current one to the console before it refreshes the window.
    auto shownDark = [&] {
        console->setApplicationController(application->asUnknown());
        window->refresh();
        const bool dark = window->getContent().getTheme().dark;
        // What is drawn: the page's ground in that theme's colour.
        auto port = adopt(CreateRecordingPort(1));
        window->getContent().draw(*port, true);
        bool ground = false;
        // Stops at the first filled rectangle in the background colour of the reported theme. A
        // window that reports a new theme but still draws the old colours fails here.
        for (int32 i = 0; i < port->countCalls() && !ground; i++)
            ground = port->getCall(i)->kind == GraphicsCall::kFillRect &&
                     port->getCall(i)->color == PageTheme::make(dark).background;
        EXPECT_TRUE(ground) << "the ground of the " << (dark ? "dark" : "light") << " theme";
        return dark;
    };
    EXPECT_TRUE(shownDark()) << "a fresh profile is dark";

    struct Step {
        const char* typed;  // null: a restart
        bool dark;
    };
    // Each restart follows a different choice. The one after "luminance light" is the telling one,
    // since a program that stored nothing would come back dark.
    const Step steps[] = {{"luminance light", false}, {nullptr, false}, {"luminance dark", true}, {nullptr, true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.typed ? step.typed : "restart");
        if (step.typed) {
            console->interpretLine(step.typed);
        } else {
            // A new run: the scheme starts at its defaults, the choice comes from the settings.
            ResetColorSchemes();
            restart();
        }
        EXPECT_EQ(shownDark(), step.dark);
    }

    // The colour scheme option's inversion alone turns the window light, and back; the last
    // one set is the choice the next run starts with.
    IParameter* inversion = colorParameter("colorInversion");
    ASSERT_NE(inversion, nullptr);
    // Switched on, off and on again, so the last state is light and differs from a fresh profile
    // when the restart below reads it back.
    inversion->setValue(Variant(int64(1)), true);
    EXPECT_FALSE(shownDark());
    inversion->setValue(Variant(int64(0)), true);
    EXPECT_TRUE(shownDark());
    inversion->setValue(Variant(int64(1)), true);
    ResetColorSchemes();
    restart();
    EXPECT_FALSE(shownDark()) << "the inversion kept";
    Variant mode;
    luminanceChoice()->getValue(mode);
    // The inversion is a parameter of another option page, yet setting it must also change the
    // luminance choice, because that is what the settings keep.
    EXPECT_EQ(mode.asInt(), LuminanceModes::kLight);
    // Takes the application away from the console while both are still alive; the fixture drops
    // the application only after this test is over.
    console->setApplicationController(nullptr);
    std::fclose(output);
}

TEST_F(MorvaneAppTest, SwitchingTheLanguageAsksForARestart) {
    ASSERT_TRUE(application->startup());
    // The path leads to no pack. The question is raised by the change of language alone, before
    // anything is loaded.
    chooseGerman("/nowhere", IAlertService::kYes);
    const std::vector<std::string> shown = Tessaly::Test::shownAlerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].substr(0, 2), "3:") << shown[0];
    EXPECT_NE(shown[0].find("restart"), std::string::npos) << shown[0];
    // The counterpart to the answer "no" in the restart test: "yes" sets the flag that the
    // program's entry reads when it ends.
    EXPECT_TRUE(RuntimeEnvironment::instance().isRestartRequested());
}

// The slider mode set up before the start is the one the options page shows and the one the
// window's faders follow; opening the page changes nothing.
TEST_F(MorvaneAppTest, TheSliderModeInEffectIsTheOneTheOptionsShowFromTheStart) {
    // Clears values left by earlier tests, so the slider mode found below is the one that
    // globalSetup() puts in place.
    ResetFrameworkConfiguration();
    MorvaneApp::globalSetup();
    RuntimeEnvironment& root = RuntimeEnvironment::instance();
    Application* made = Application::getApplication();  // the set-up's own, kept by the root
    ASSERT_NE(made, application.get());
    // The set-up made a second application. It is taken out of the root again and released, so
    // that the fixture's own is the one that starts.
    if (root.removeChild(made))
        made->release();
    application->prepare();
    ASSERT_TRUE(application->startup());
    auto page = adopt(new UserInterfaceOption);
    page->opened();
    // Opening reads the values in effect into the page. If page and configuration disagreed from
    // the start, this would already report a change to apply.
    EXPECT_FALSE(page->needsApply()) << "nothing changed";
    IParameter* slider = page->getParameters().findParameter("GUI.Controls.Slider.mode");
    ASSERT_NE(slider, nullptr);
    String shown;
    slider->toString(shown);
    EXPECT_EQ(toUTF8(shown), "Jump");
    // The same mode seen from the other side: the text shown on the page and the value the faders
    // read must agree.
    EXPECT_EQ(readSliderMode(), SliderMode::kJump);
}

TEST_F(MorvaneAppTest, TheTutorialOpensOnTheFirstStartOnly) {
    application->prepare();
    ASSERT_TRUE(application->startup());
    IWindowManager* windows = GetWindowManager();
    // Collects log lines from here on, so only what opening the tutorial itself reports is
    // searched.
    auto logged = adopt(new Quorix::Test::LogRecordCapture);
    application->onUIInitialized();
    for (const std::string& line : logged->lines)
        EXPECT_EQ(line.find("tutorial"), std::string::npos) << line << ": the program has no tutorial to show";
    EXPECT_TRUE(windows->isWindowOpen("Tutorial"));
    // Closed by hand, so if it stays shut after the next call, that is due to the remembered first
    // start and not to a window that is already open.
    windows->closeWindow("Tutorial");
    application->onUIInitialized();
    EXPECT_FALSE(windows->isWindowOpen("Tutorial")) << "shown once already";

    restart();
    application->onUIInitialized();
    EXPECT_FALSE(windows->isWindowOpen("Tutorial")) << "and kept in the settings";
}

TEST_F(MorvaneAppTest, NavigationBackClosesAnOpenTutorial) {
    // A check-only command asks whether the command would be taken: it gives the same answer as
    // the real one but leaves the window open. With no tutorial open, "Back" is refused, so
    // another handler can take it.
    const struct {
        bool tutorialOpen;
        int32 flags;
        bool consumed;
        bool openAfter;
    } cases[] = {{true, 0, true, false}, {true, CommandMsg::kCheckOnly, true, true}, {false, 0, false, false},
                 {false, CommandMsg::kCheckOnly, false, false}};
    IWindowManager* windows = GetWindowManager();
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << "open " << row.tutorialOpen << " flags " << row.flags);
        // Needed between the rows: the check-only row leaves the tutorial open, and the row after
        // it expects none.
        windows->closeAll();
        if (row.tutorialOpen)
            windows->openWindow("Tutorial", true);
        EXPECT_EQ(application->interpretCommand(CommandMsg("Navigation", "Back", nullptr, row.flags)), row.consumed);
        EXPECT_EQ(windows->isWindowOpen("Tutorial"), row.openAfter);
    }
}

//------------------------------------------------------------------------------------------
// Scans
//------------------------------------------------------------------------------------------

TEST_F(MorvaneAppTest, LanguagePacksAreFoldersAndZipFilesHoldingACatalogue) {
    EXPECT_TRUE(application->scanLanguages(folder(kData + "/languages")));
    ILanguageManager* manager = GetLanguageManager();
    std::vector<std::string> listed;
    for (int32 i = 0; i < manager->countLanguagePacks(); i++)
        listed.push_back(manager->getLanguagePack(i)->getLanguage().text());
    // Italian holds no catalogue, Klingon is no known language.
    EXPECT_EQ(listed, (std::vector<std::string>{"fr", "de"}));

    for (int32 i = 0; i < manager->countLanguagePacks(); i++) {
        // A fresh table for each pack, so the text of one language cannot pass for that of the
        // next.
        auto table = adopt(CreateTranslationTable());
        ASSERT_TRUE(LanguagePacks::loadCatalogue(*manager->getLanguagePack(i), "morvane", *table)) << listed[size_t(i)];
        String welcome;
        table->getString(welcome, CString("Application"), CString("Welcome to %(1)!"));
        // Compares with the English key itself, so the check works for every language without
        // knowing its translation.
        EXPECT_NE(toUTF8(welcome), "Welcome to %(1)!") << listed[size_t(i)];
    }
}

TEST_F(MorvaneAppTest, ScansOfFoldersThatDoNotExistFindNothing) {
    // The empty location means the default folders, which do not exist here.
    for (const Url& location : {Url(), folder(kData + "/nothing-here")}) {
        EXPECT_FALSE(application->scanLanguages(location));
        EXPECT_FALSE(application->scanPlugIns(location));
        // Checked in both rounds, so neither the default folder nor the given one may leave an
        // entry behind when its scan reports failure.
        EXPECT_EQ(application->countPlugIns(), 0);
    }
    EXPECT_FALSE(application->loadLicenseText(folder(kData + "/nothing-here")));
    EXPECT_EQ(GetLanguageManager()->countLanguagePacks(), 0);
}

TEST_F(MorvaneAppTest, PlugInsAreTheModulesOfTheFolder) {
    EXPECT_TRUE(application->scanPlugIns(folder(kData + "/plugins")));
    std::vector<std::string> names;
    for (int32 i = 0; i < application->countPlugIns(); i++) {
        String name;
        application->getPlugIn(i)->getName(name, true);
        names.push_back(toUTF8(name));
    }
    // The order in which a folder lists its files is not fixed, so the names are sorted before
    // they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"alpha.so", "beta.so"}));

    // Replaces the fixture's missing folder with the real one, so an empty location now leads to
    // the modules.
    Quorix::Test::ScopedVariable defaultFolder{"TESSALY_PLUGINS_DIR", kData + "/plugins"};
    EXPECT_TRUE(application->scanPlugIns(Url())) << "the plug-in folder";
    EXPECT_FALSE(application->scanFrameworkPlugIns()) << "without its filter resource";
}

TEST_F(MorvaneAppTest, TheLicenceIsTheFirstTextFileOfItsFolder) {
    ASSERT_TRUE(application->loadLicenseText(folder(kData + "/license")));
    IParameter* licence = application->getParameters().findParameter("licenseText");
    ASSERT_NE(licence, nullptr);
    String value;
    licence->toString(value);
    // The carriage returns stay in the text: the file is shown as it is, without changing its line
    // ends.
    EXPECT_EQ(toUTF8(value), "Tessaly Remote licence\r\nLine two\r\n");

    // Names the folder above "license", since an empty location makes the application append that
    // name itself.
    Quorix::Test::ScopedVariable deployed{"TESSALY_DEPLOY_DIR", kData};
    EXPECT_TRUE(application->loadLicenseText(Url())) << "\"license\" in the deployment folder";
}

}  // namespace morvane_app_test
