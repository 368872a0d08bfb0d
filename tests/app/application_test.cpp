// The application base class: identity, commands, quit and restart requests, start-up and
// shut-down.
#include "tessaly/app/application.h"
#include "tessaly/app/commandregistry.h"
#include "tessaly/app/specifics.h"
#include "tessaly/app/morvaneapp.h"
#include "quorix/object/message.h"
#include "quorix/object/module.h"
#include "quorix/object/url.h"

#include "app_test_support.h"

#include <fstream>
#include <iterator>
#include "quorix/storage/asyncoperation.h"
#include "quorix/storage/configuration.h"
#include "quorix/storage/filefilter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace Tessaly;

namespace application_test {

// A child that may refuse to terminate and records commands of a category of its own.
class Child : public Component {
public:
    Child() : Component(String::fromASCII("Child")) {}
    // Read at the moment of the question, so a test can change agrees after the child has been
    // added.
    bool canTerminate() override { return agrees; }
    // Claims every category, so a command that the application does not handle itself can reach
    // interpretCommand below whatever its name.
    bool checkCommandCategory(const CommandMsg&) override { return true; }
    // Keeps the command as "category/name" and reports it handled. The check-only flag is not
    // looked at, so a mere check would be recorded too.
    bool interpretCommand(const CommandMsg& message) override {
        received.push_back(std::string(message.category.text()) + "/" + message.name.text());
        return true;
    }
    bool agrees = true;
    std::vector<std::string> received;
};

class ApplicationTest : public ::testing::Test {
protected:
    Tessaly::Test::ShellEnvironment environment;
    AutoPtr<Application> application = adopt(new Application("testapp", String::fromASCII("Veltrona"),
                                                             String::fromASCII("Test App"), "com.example.test",
                                                             String::fromASCII("1.7.0.92811")));

    // Runs while the members still exist. The release happens only if the root still held the
    // application; a test may have taken it out and cleared the pointer before.
    void TearDown() override {
        if (RuntimeEnvironment::instance().removeChild(application.get()))
            application->release();  // the root's reference
    }

    // With checkOnly the command carries kCheckOnly, which asks whether it is available without
    // carrying it out.
    bool command(const char* category, const char* name, bool checkOnly = false) {
        return application->interpretCommand(CommandMsg(category, name, nullptr, checkOnly ? CommandMsg::kCheckOnly : 0));
    }
    // Calls notify directly, with no subject and no signal in between. A count of 0 is valid and
    // stands for a request without reason or options.
    void requestRestart(const Variant* arguments, int32 count) {
        Message message("RequestRestart", arguments, count);
        application->notify(nullptr, message);
    }
};

// All of this holds straight after construction, before prepare or startup has run. The
// constructor also puts the application under the root, and the root's own reference is the one
// TearDown releases.
TEST_F(ApplicationTest, PublishesItsIdentityAndChildren) {
    EXPECT_EQ(Application::getApplication(), application.get());
    EXPECT_STREQ(application->getApplicationName(), "testapp");
    EXPECT_STREQ(application->getApplicationID(), "com.example.test");
    EXPECT_EQ(application->getApplicationTitle(), String::fromASCII("Test App"));
    EXPECT_EQ(application->getParentNode(), &RuntimeEnvironment::instance());
    EXPECT_NE(application->findChildComponent(String::fromASCII("ApplicationSpecifics")), nullptr);
    EXPECT_NE(application->findChildComponent(String::fromASCII("DebugMenu")), nullptr);
    EXPECT_NE(GetObjectTable()->getObjectByName("testapp"), nullptr);
    String title;
    GetAlertService()->getTitle(title);
    EXPECT_EQ(title, String::fromASCII("Test App"));
}

TEST_F(ApplicationTest, ConfigurationPropertyIsTheRegistry) {
    Variant value;
    ASSERT_TRUE(application->getProperty(value, "Configuration"));
    // Compares object identity: the property hands out the one Registry instance, not a copy of
    // it.
    EXPECT_EQ(value.objectValue(), Registry::instance().asUnknown());
    ASSERT_TRUE(application->getProperty(value, "numChildren"));  // other names as a component
    EXPECT_EQ(value.asLargeInt(), application->countChildren());
    // A name that merely begins like a known property is not accepted.
    EXPECT_FALSE(application->getProperty(value, "Configurations"));
}

TEST_F(ApplicationTest, TextVariablesGiveMajorAndMinorVersionAndLeaveOutAnEmptyCompany) {
    auto table = adopt(CreateTranslationTable());
    application->getTextVariables(*table);
    String text;
    table->getString(text, CString(), String::fromASCII("$APPNAME $APPVERSION $APPCOMPANY $COPYYEAR"));
    // The version "1.7.0.92811" is cut after its second part, giving 1.7.
    EXPECT_EQ(text, String::fromASCII("Test App 1.7 Veltrona 2023"));

    RuntimeEnvironment::instance().setCompany(String());
    // A fresh table is needed because the first one already holds the company. With no entry for
    // it, the placeholder stays in the text as it was written, instead of turning into an empty
    // string.
    auto bare = adopt(CreateTranslationTable());
    application->getTextVariables(*bare);
    bare->getString(text, CString(), String::fromASCII("$APPCOMPANY"));
    EXPECT_EQ(text, String::fromASCII("$APPCOMPANY"));
}

// The check must answer true and leave both the application's quitting state and the event loop's
// quit request untouched; the real command then sets both.
TEST_F(ApplicationTest, QuitCommandOnlyAnswersWhenChecked) {
    EXPECT_TRUE(command("File", "Quit", true));
    EXPECT_FALSE(application->isQuitting());
    EXPECT_FALSE(GetEventLoop()->isQuitRequested());
    EXPECT_TRUE(command("File", "Quit"));
    EXPECT_TRUE(application->isQuitting());
    EXPECT_TRUE(GetEventLoop()->isQuitRequested());
}

TEST_F(ApplicationTest, AChildThatRefusesToTerminateCancelsQuitAndRestart) {
    auto child = adopt(new Child);
    child->agrees = false;
    // The child goes under the root and not under the application, so the question must travel
    // through the whole tree. share gives the root a reference of its own, which is released at
    // the end of the test.
    RuntimeEnvironment::instance().addChild(share(child.get()));
    // Set beforehand to show that a refused quit also withdraws the pending restart. Left
    // standing, it would turn some later ordinary quit into a restart.
    RuntimeEnvironment::instance().setRestartRequested(true);
    EXPECT_FALSE(application->requestQuit());
    EXPECT_FALSE(application->isQuitting());
    EXPECT_FALSE(RuntimeEnvironment::instance().isRestartRequested());
    EXPECT_FALSE(GetEventLoop()->isQuitRequested());
    // A child left under the root would go on refusing and block the quit requests of later tests.
    if (RuntimeEnvironment::instance().removeChild(child.get()))
        child->release();
}

TEST_F(ApplicationTest, WebsiteWithoutAddressIsNotAvailableAndStartsNothing) {
    // The check and the real command agree: without an address both answer false.
    EXPECT_FALSE(command("Help", "Website", true));
    EXPECT_FALSE(command("Help", "Website"));
    EXPECT_TRUE(environment.launcher.launches.empty());
}

TEST_F(ApplicationTest, WebsiteGoesToTheDesktopAsOneArgumentWithoutAShell) {
    // A shell would split this address at the space and the semicolon and run the part in
    // brackets. Two arguments in the launch, the program and the address, show that it stayed in
    // one piece.
    application->setWebsite(String::fromASCII("https://example.com/a b;$(reboot)"));
    EXPECT_TRUE(command("Help", "Website", true));
    EXPECT_TRUE(environment.launcher.launches.empty()) << "checking opens nothing";
    EXPECT_TRUE(command("Help", "Website"));
    ASSERT_EQ(environment.launcher.launches.size(), 1u);
    EXPECT_EQ(environment.launcher.launches[0].file, "xdg-open");
    // The program is given as a bare name, so the launcher has to look it up in the search path.
    EXPECT_TRUE(environment.launcher.launches[0].searchPath);
    ASSERT_EQ(environment.launcher.launches[0].arguments.size(), 2u);
    // Only the start is compared, which leaves open how the space and the characters after it are
    // encoded.
    EXPECT_EQ(environment.launcher.launches[0].arguments[1].rfind("https://example.com/a", 0), 0u);
}

TEST_F(ApplicationTest, SettingsFolderOpensAsItsPath) {
    EXPECT_TRUE(command("Help", "Open Settings Folder"));
    ASSERT_EQ(environment.launcher.launches.size(), 1u);
    // The folder is passed as a plain path without a URL scheme. It is the temporary folder
    // because ShellEnvironment points TESSALY_SETTINGS_DIR there.
    EXPECT_EQ(environment.launcher.launches[0].arguments,
              (std::vector<std::string>{"xdg-open", environment.apps.path}));
}

TEST_F(ApplicationTest, KeyboardShortcutsWithoutOptionPages) {
    // "Keyboard Shortcuts" exists in two categories. The one under "Application" is accepted here
    // but launches nothing and shows no alert; the one under "Help" below does the visible work.
    EXPECT_TRUE(command("Application", "Keyboard Shortcuts", true));
    EXPECT_TRUE(command("Application", "Keyboard Shortcuts"));
    EXPECT_TRUE(environment.launcher.launches.empty());
    EXPECT_EQ(GetAlertService()->countShown(), 0);

    // The help command writes the key-command listing into the content folder and opens it.
    EXPECT_TRUE(command("Help", "Keyboard Shortcuts", true));
    EXPECT_TRUE(environment.launcher.launches.empty()) << "checking writes and opens nothing";
    EXPECT_TRUE(command("Help", "Keyboard Shortcuts"));
    ASSERT_EQ(environment.launcher.launches.size(), 1u);
    ASSERT_EQ(environment.launcher.launches[0].arguments.size(), 2u);
    const std::string written = environment.launcher.launches[0].arguments[1];
    // A search from position 0 that must answer 0 is a test for "starts with": the file has to lie
    // inside the content folder that the environment variable names.
    EXPECT_EQ(written.rfind(environment.apps.path + "/content/", 0), 0u) << written;
    EXPECT_EQ(written.substr(written.size() - 5), ".html") << written;
    // The recording launcher starts nothing, so the listing is read back from the path it was
    // handed.
    std::ifstream file(written);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Keyboard Shortcuts</h1>"), std::string::npos) << text;
}

// The key-command listing holds every registered command, those without keys too: the
// application's and the channel inspector's "Channel" "Previous" and "Next".
TEST_F(ApplicationTest, TheKeyCommandListingShowsTheRegisteredCommands) {
    // Startup, which would register the commands, is not run in this test, so they are registered
    // by hand before the listing is written.
    CommandRegistry::registerAll();
    ASSERT_TRUE(command("Help", "Keyboard Shortcuts"));
    ASSERT_EQ(environment.launcher.launches.size(), 1u);
    ASSERT_EQ(environment.launcher.launches[0].arguments.size(), 2u);
    std::ifstream file(environment.launcher.launches[0].arguments[1]);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t channel = text.find("<h2>Channel</h2>");
    ASSERT_NE(channel, std::string::npos) << text;
    // Searching from the "Channel" heading onwards keeps a "Previous" or "Next" of an earlier
    // section from being taken for this one.
    const size_t previous = text.find(">Previous<", channel);
    const size_t next = text.find(">Next<", channel);
    EXPECT_NE(previous, std::string::npos) << text;
    // Needed for the comparison below: a missing "Next" gives npos, the largest size_t, and would
    // pass as coming after "Previous".
    EXPECT_NE(next, std::string::npos) << text;
    EXPECT_LT(previous, next) << "in the table's order";
    for (const char* heading : {"<h2>File</h2>", "<h2>Help</h2>", "<h2>Application</h2>", "<h2>Navigation</h2>"})
        EXPECT_NE(text.find(heading), std::string::npos) << heading;
}

TEST_F(ApplicationTest, HelpCommandsShowTheirTopics) {
    EXPECT_TRUE(command("Help", "Contents"));
    MutableCString topic;
    GetHelpManager()->getLastTopic(topic);
    EXPECT_STREQ(topic.text(), "Contents");
    EXPECT_TRUE(command("Help", "Context Help"));
    GetHelpManager()->getLastTopic(topic);
    // Context help without a context is shown with an empty topic. It still counts as shown, so
    // the total below is 2.
    EXPECT_STREQ(topic.text(), "");
    EXPECT_EQ(GetHelpManager()->countShown(), 2);
}

TEST_F(ApplicationTest, CommandsTheTableDoesNotHandleGoToTheChildren) {
    auto child = adopt(new Child);
    application->addChild(share(child.get()));
    // Three ways lead to the child: a known category with an unknown name, a command whose own
    // handler answers false, and a category that the application does not know at all.
    EXPECT_TRUE(command("Help", "Unknown"));
    EXPECT_TRUE(command("Navigation", "Back")) << "the table's handler answers false";
    EXPECT_TRUE(command("Transport", "Start"));
    EXPECT_EQ(child->received, (std::vector<std::string>{"Help/Unknown", "Navigation/Back", "Transport/Start"}));
    // The application accepts this category because its child claims it.
    EXPECT_TRUE(application->checkCommandCategory(CommandMsg("Transport", "Start")));
}

TEST_F(ApplicationTest, RestartRequests) {
    // The first argument is the reason put above the question, the second, when 1, skips the
    // question. Both may be missing, as in "asked, no", where the text is the bare question.
    struct Case {
        const char* what;
        std::vector<Variant> arguments;
        std::vector<int32> answers;  // queued answers to the question
        bool asked;
        bool restarts;
        const char* question;
    } cases[] = {
        {"without asking", {Variant("Language changed"), Variant(int64(1))}, {}, false, true, ""},
        {"asked, yes", {Variant("Language changed"), Variant(int64(0))}, {IAlertService::kYes}, true, true,
         "Language changed\n\nDo you want to restart Test App now?"},
        {"asked, no", {}, {IAlertService::kNo}, true, false, "Do you want to restart Test App now?"},
        {"asked without a terminal", {Variant("Why")}, {}, true, false, "Why\n\nDo you want to restart Test App now?"},
    };
    application->prepare();  // the translations fill in $APPNAME
    for (const Case& c : cases) {
        // The first case ends with quit and restart requested, so each round starts by clearing
        // both. Stopping and starting the event loop is what drops its quit request.
        RuntimeEnvironment::instance().setQuitting(false);
        RuntimeEnvironment::instance().setRestartRequested(false);
        GetEventLoop()->terminate();
        GetEventLoop()->startup(nullptr, nullptr);
        GetAlertService()->reset();
        // The answers must be queued before the request, since the alert service takes them from
        // there instead of asking somebody.
        for (int32 answer : c.answers)
            GetAlertService()->queueAnswer(answer);
        if (c.answers.empty() && c.asked && ::isatty(0))
            continue;  // would ask on the terminal
        requestRestart(c.arguments.data(), int32(c.arguments.size()));
        if (c.asked) {
            EXPECT_FALSE(RuntimeEnvironment::instance().isRestartRequested()) << c.what << ": the answer comes later";
            GetSignalHandler()->flush();  // the event loop delivers it
        }
        EXPECT_EQ(RuntimeEnvironment::instance().isRestartRequested(), c.restarts) << c.what;
        EXPECT_EQ(GetEventLoop()->isQuitRequested(), c.restarts) << c.what;
        // shownAlerts puts the alert's type before its text, so comparing the whole list checks
        // the type, 3, the wording and that there was exactly one alert.
        if (c.asked)
            EXPECT_EQ(Tessaly::Test::shownAlerts(), (std::vector<std::string>{std::string("3:") + c.question})) << c.what;
        else
            EXPECT_EQ(GetAlertService()->countShown(), 0) << c.what;
    }
}

// An application whose restart question is answered by the test through an operation of its
// own, or that has no question to ask.
class QuestionedApplication : public Application {
public:
    QuestionedApplication()
        : Application("testapp", String(), String::fromASCII("Test App"), "com.example.test",
                      String::fromASCII("1.7")) {}
    // The question is recorded even when operation is null, so the tests can count the attempts.
    // The caller gets a reference of its own and the test keeps one for giving the answer later.
    AutoPtr<IAsyncOperation> askQuestion(const String& question) override {
        questions.push_back(question);
        return share(operation.get());
    }
    AutoPtr<AsyncOperation> operation;  // null: no question can be asked
    std::vector<String> questions;
};

TEST_F(ApplicationTest, OnlyAYesToTheRestartQuestionRestarts) {
    // The fixture's application gives up both references, the root's and the test's, before the
    // second application is created. TearDown then finds a null pointer and nothing to release.
    RuntimeEnvironment::instance().removeChild(application.get());
    application->release();  // the root's reference
    application = nullptr;
    auto questioned = adopt(new QuestionedApplication);
    questioned->prepare();  // the translations fill in $APPNAME
    // The final state counts before the result: a failed question does not restart even with kYes
    // in it, and a completed one without a result does not either. The result 0.7 counts as yes,
    // although cutting it to a whole number would give 0.
    struct Case {
        const char* what;
        bool available;
        int32 state;  // the question's final state
        Variant result;
        bool restarts;
    } const cases[] = {
        {"no question can be asked", false, IAsyncOperation::kFailed, Variant(), false},
        {"yes", true, IAsyncOperation::kCompleted, Variant(int64(IAlertService::kYes)), true},
        {"no", true, IAsyncOperation::kCompleted, Variant(int64(IAlertService::kNo)), false},
        {"yes as a fraction", true, IAsyncOperation::kCompleted, Variant(0.7), true},
        {"no answer", true, IAsyncOperation::kCompleted, Variant(), false},
        {"failed", true, IAsyncOperation::kFailed, Variant(int64(IAlertService::kYes)), false},
        {"cancelled", true, IAsyncOperation::kCanceled, Variant(), false},
    };
    for (const Case& c : cases) {
        RuntimeEnvironment::instance().setQuitting(false);
        RuntimeEnvironment::instance().setRestartRequested(false);
        GetEventLoop()->terminate();
        GetEventLoop()->startup(nullptr, nullptr);
        // Every available case gets a new operation, because the previous one has already reached
        // its final state.
        questioned->operation = c.available ? adopt(new AsyncOperation) : nullptr;
        if (questioned->operation)
            questioned->operation->setState(IAsyncOperation::kStarted);
        const Variant arguments[] = {Variant("Why")};
        Message message("RequestRestart", arguments, 1);
        questioned->notify(nullptr, message);
        // When no question can be asked there is nothing to wait for, and the condition is false
        // anyway; that case is judged by the checks further down.
        EXPECT_FALSE(RuntimeEnvironment::instance().isRestartRequested() && c.available) << c.what << ": not yet";
        if (questioned->operation) {
            // The result goes in before the state. The change of state announces the answer, and
            // whoever hears it reads the result at that moment.
            questioned->operation->setResult(c.result);
            questioned->operation->setState(c.state);
        }
        EXPECT_EQ(RuntimeEnvironment::instance().isRestartRequested(), c.restarts) << c.what;
        EXPECT_EQ(GetEventLoop()->isQuitRequested(), c.restarts) << c.what;
    }
    // One question for each case, the one without an operation included.
    ASSERT_EQ(questioned->questions.size(), std::size(cases));
    EXPECT_EQ(MutableCString(questioned->questions[0], Encoding::kUTF8).text(),
              std::string("Why\n\nDo you want to restart Test App now?"));
    questioned->operation = nullptr;
    // TearDown looks after application only, so this second one has to be taken out of the root
    // here.
    if (RuntimeEnvironment::instance().removeChild(questioned.get()))
        questioned->release();  // the root's reference
}

TEST_F(ApplicationTest, TellsTheSystemItsNamesAndTheFileFiltersItsIdentity) {
    String company;
    String title;
    GetSystem()->getApplicationNames(company, title);
    EXPECT_EQ(company, String::fromASCII("Veltrona"));
    EXPECT_EQ(title, String::fromASCII("Test App"));
    EXPECT_EQ(FileFilter::getVariables().lookup(String::fromASCII("Application.identity")), String::fromASCII("testapp"));

    // A rule keyed on the identity: hidden for this application, shown for another.
    const std::string data = std::string(TESSALY_DATA_DIR) + "/app/filefilter";
    Url folder;
    folder.fromPosixPath(data.c_str(), IUrl::kFolder);
    Url hidden(folder);
    hidden.descend(String::fromASCII("Sax.svg"), IUrl::kFile);
    Url other(folder);
    other.descend(String::fromASCII("Piano.svg"), IUrl::kFile);
    EXPECT_FALSE(FileFilter(folder).matches(hidden));
    EXPECT_TRUE(FileFilter(folder).matches(other));
    // Creating a second application replaces the identity that the file filters see. The same
    // folder and file, hidden a moment ago, now match.
    auto another = adopt(new Application("otherapp", String(), String::fromASCII("Other"), "com.example.other",
                                         String::fromASCII("1.0")));
    EXPECT_TRUE(FileFilter(folder).matches(hidden)) << "the rule excludes it for testapp only";
    if (RuntimeEnvironment::instance().removeChild(another.get()))
        another->release();  // the root's reference
    // ShellEnvironment does not put these names back, so without this call the last application's
    // names would stay for later tests.
    GetSystem()->setApplicationNames(String(), String(), 0);
}

TEST_F(ApplicationTest, StartupLogsTheWelcomeAndRegistersTheCommandsShutdownWritesTheSettings) {
    application->prepare();
    EXPECT_TRUE(application->startup());
    // A lower bound and not an exact number, so adding commands does not break the test.
    EXPECT_GE(GetCommandDescriptions()->countCommands(), 10);
    EXPECT_TRUE(application->shutdown());
    // The file is named after the application's title and not after its short name "testapp".
    EXPECT_TRUE(std::filesystem::exists(environment.settingsFile("Test App")));
}

TEST_F(ApplicationTest, UIInitializedIsSignalledOnTheApplicationSignal) {
    struct Listener : Object {
        void notify(ISubject*, const IMessage& message) override { heard.push_back(message.getID().text()); }
        std::vector<std::string> heard;
    };
    auto listener = adopt(new Listener);
    SignalSink sink("Quorix.Application", listener->asObserver());
    sink.enable(true);
    // Called directly, so the signal is shown to come from this method and needs no startup.
    application->onUIInitialized();
    sink.enable(false);
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"UIInitialized"}));
}

// The line is made by a static function from the two texts passed in, so no application or
// environment is set up.
TEST(VersionLineTest, NamesThePlatformItRunsOnAndTheBuildDate) {
    const String line = MorvaneApp::makeVersionLine(String::fromASCII("1.7.0.92811"), "Mar 20 2023");
    const std::string text = MutableCString(line, Encoding::kUTF8).text();
    // The text right after "Linux " is left open, since it depends on the machine.
    EXPECT_EQ(text.rfind("Tessaly Remote 1.7.0.92811 Linux ", 0), 0u) << text;
    EXPECT_NE(text.find(" (Built on Mar 20 2023)"), std::string::npos) << text;
    EXPECT_EQ(text.find("Win"), std::string::npos);
}

}  // namespace application_test

namespace application_test {

TEST_F(ApplicationTest, TheMenuBarIsBuiltFromTheMenuResource) {
    const std::string text = "<MenuBar><Menu name=\"Help\"><MenuItem title=\"About\" category=\"Help\" "
                             "name=\"About\"/></Menu></MenuBar>";
    ASSERT_TRUE(RegisterMenuResource("menubar.xml", text.data(), int32(text.size())));
    // createMenuBar hands over a reference that the caller owns, hence adopt without share.
    AutoPtr<IUnknown> menuBar = adopt(application->createMenuBar());
    // Taken back as soon as the bar is built: the second half of the test needs the resource gone,
    // and later tests must not find it either.
    RegisterMenuResource("menubar.xml", nullptr, 0);
    auto builder = queryInterfacePtr<IMenuBarBuilder>(menuBar.get());
    ASSERT_NE(builder, nullptr);
    EXPECT_FALSE(builder->getError().failed());
    ASSERT_EQ(builder->countMenus(), 1);
    EXPECT_EQ(builder->getMenu(0)->countItems(), 1) << "the application's extension adds nothing";
    EXPECT_NE(queryInterfacePtr<IMenuExtension>(application->asUnknown()), nullptr);

    // Without a registered resource the menu bar is the theme's, or none with the reason.
    menuBar = adopt(application->createMenuBar());
    builder = queryInterfacePtr<IMenuBarBuilder>(menuBar.get());
    ASSERT_NE(builder, nullptr) << "the builder is answered without a resource too";
    // Holds on both kinds of machine: with a theme that supplies menus there is no error, and
    // without one there are no menus and the error gives the reason. Menus together with an error,
    // or neither, would fail.
    EXPECT_EQ(builder->getError().failed(), builder->countMenus() == 0);
}

}  // namespace application_test
