// The application and the option pages: pages found through "UserOption.", the options
// dialog opened by the commands, and the main application's pages and luminance choice.
#include "tessaly/app/morvaneapp.h"
#include "tessaly/options/colorschemeoption.h"
#include "tessaly/options/localeoption.h"
#include "tessaly/options/optionelements.h"
#include "quorix/gui/alert.h"
#include "quorix/gui/colorschemes.h"
#include "quorix/gui/useroptions.h"
#include "quorix/object/message.h"
#include "quorix/storage/configuration.h"
#include "quorix/system/languages.h"

#include "app_test_support.h"
#include "memory_network.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Tessaly;

namespace application_options_test {

// Where the options dialog shows: records each run's shown list and page, then cancels it.
class DialogHost : public Unknown, public IAlertHost {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    struct Run {
        std::string list;
        std::string page;
    };

    IView* getAlertParent() override { return root.get(); }
    // Takes the place of a modal loop: it reads the dialog's state through the control, presses
    // Cancel and returns at once, so a test does not wait for input. An operation without an
    // options dialog attached is answered with false and leaves no run behind.
    bool runModal(IAsyncOperation& operation) override {
        auto control = queryInterfacePtr<IUserOptionDialogControl>(operation.getAttachedObject());
        if (!control)
            return false;
        Run run;
        // Either the list or the page may be null. The run is stored all the same, with the
        // missing name left empty, so the size of runs counts dialogs and not pages.
        if (IUserOptionList* list = control->getShownList()) {
            run.list = MutableCString(list->getName(), Encoding::kUTF8).text();
            if (IUserOption* option = list->getOption(control->getShownPage()))
                run.page = MutableCString(option->getName(), Encoding::kUTF8).text();
        }
        runs.push_back(run);
        control->pressButton(IUserOptionDialogControl::kCancel);
        return true;
    }

    std::vector<Run> runs;

private:
    AutoPtr<IView> root = adopt(CreateView(Rect(0, 0, 800, 600)));
};

tresult DialogHost::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IAlertHost)
    return Unknown::queryInterface(iid, object);
}

// Hears the user settings being asked to save.
class SaveListener : public Object {
public:
    // Messages with other names on the same signal are ignored, so saves counts just the requests
    // to save.
    void notify(ISubject*, const IMessage& message) override {
        if (isMessageID(message, "AutoSaveSettings"))
            saves++;
    }
    int saves = 0;
};

// The option services put back around each test, and the application taken out of "root".
template <class App>
class OptionsEnvironment : public ::testing::Test {
protected:
    OptionsEnvironment() { resetServices(); }
    // This body runs before the members go. They are then destroyed in reverse order, application
    // before environment, so the shell services outlive the application.
    ~OptionsEnvironment() override {
        UserOptionManager::shutdown();
        // The extra release is tied to removeChild's answer: an application that has already left
        // the root must not be released a second time.
        if (RuntimeEnvironment::instance().removeChild(application.get()))
            application->release();  // the root's reference
        ConfigurationComponent::releaseInstance();
        resetServices();
    }
    static void resetServices() { Tessaly::Test::resetOptionServices(); }

    // Declared first, so its folders and environment variables are in place before a derived
    // fixture creates the application.
    Tessaly::Test::ShellEnvironment environment;
    AutoPtr<App> application;
};

class ApplicationOptionsTest : public OptionsEnvironment<Application> {
protected:
    ApplicationOptionsTest() {
        application = adopt(new Application("testapp", String::fromASCII("Veltrona"), String::fromASCII("Test App"),
                                            "com.example.test", String::fromASCII("1.7.0.92811")));
        // Members are initialised before the constructor body, so dialog already exists here.
        SetAlertHost(dialog.get());
    }
    // Uninstalls the host while dialog is still alive; the member is destroyed right after this
    // body, and the base class shuts the option manager down after that.
    ~ApplicationOptionsTest() override { SetAlertHost(nullptr); }

    void addPage(const char* name) {
        UserOptionManager::instance().getMainList().addChild(adopt(new UserOption(String::fromASCII(name))));
    }
    bool command(const char* category, const char* name) {
        return application->interpretCommand(CommandMsg(category, name));
    }

    AutoPtr<DialogHost> dialog = adopt(new DialogHost);
};

// The part after the prefix must match a page's name exactly, case included, and an empty rest
// finds nothing. When no page matches, the whole path is tried as a child's name, which is why a
// child literally called "UserOption.Missing" is added.
TEST_F(ApplicationOptionsTest, UserOptionPathsFindThePagesAndOtherNamesTheChildren) {
    addPage("LocaleOption");
    application->addChild(adopt(new Component(String::fromASCII("UserOption.Missing"))));
    struct Case {
        const char* path;
        const char* found;  // the node's name, or null
    } const cases[] = {{"UserOption.LocaleOption", "LocaleOption"},
                       {"UserOption.Missing", "UserOption.Missing"},  // no such page: the child of that name
                       {"UserOption.localeoption", nullptr},
                       {"UserOption.", nullptr},
                       {"LocaleOption", nullptr}};
    for (const Case& c : cases) {
        IObjectNode* node = application->findChild(String::fromASCII(c.path));
        if (!c.found) {
            EXPECT_EQ(node, nullptr) << c.path;
            continue;
        }
        ASSERT_NE(node, nullptr) << c.path;
        EXPECT_EQ(node->getName(), String::fromASCII(c.found)) << c.path;
    }
    IObjectNode* page = application->findChild(String::fromASCII("UserOption.LocaleOption"));
    EXPECT_NE(nativeCast<UserOption>(page), nullptr);
}

TEST_F(ApplicationOptionsTest, TheOptionsCommandOpensTheDialogOnlyWithPagesAndAsksTheSettingsToSave) {
    auto listener = adopt(new SaveListener);
    SignalSink sink("Quorix.Settings", listener->asObserver());
    sink.enable(true);
    // The command counts as handled even with nothing to show, so its true alone does not tell
    // whether a dialog opened; runs does.
    EXPECT_TRUE(command("Application", "Options"));
    EXPECT_TRUE(dialog->runs.empty());  // no page: no dialog
    EXPECT_EQ(listener->saves, 0);

    addPage("First");
    addPage("Second");
    EXPECT_TRUE(command("Application", "Options"));
    ASSERT_EQ(dialog->runs.size(), 1u);
    EXPECT_EQ(dialog->runs[0].list, "UserOptions");
    EXPECT_EQ(dialog->runs[0].page, "First");
    // The host cancelled the dialog, yet one save was requested: the request does not depend on
    // the changes being accepted.
    EXPECT_EQ(listener->saves, 1);

    EXPECT_TRUE(application->runOptionsDialog("Second"));
    ASSERT_EQ(dialog->runs.size(), 2u);
    EXPECT_EQ(dialog->runs[1].page, "Second");
    // An unknown page name is refused before a dialog opens, so the number of runs stays at 2.
    EXPECT_FALSE(application->runOptionsDialog("Nowhere"));
    EXPECT_EQ(dialog->runs.size(), 2u);
    sink.enable(false);
}

TEST_F(ApplicationOptionsTest, AForeignListIsShownAfterTheManagersLists) {
    auto foreign = adopt(new UserOptionList(String::fromASCII("Foreign")));
    foreign->addChild(adopt(new UserOption(String::fromASCII("Page"))));
    IUserOption* page = foreign->getOption(0);
    // The foreign list is passed in for this call and was not added to the manager, yet the dialog
    // starts on its page.
    UserOptionManager::instance().runDialog(foreign.get(), page);
    ASSERT_EQ(dialog->runs.size(), 1u);
    EXPECT_EQ(dialog->runs[0].list, "Foreign");
    EXPECT_EQ(dialog->runs[0].page, "Page");
}

// Without a "CommandSchemeOption" page the application answers the command itself. Once the page
// exists it answers false, which leaves the command open to another handler.
TEST_F(ApplicationOptionsTest, KeyboardShortcutsAreLeftToACommandSchemePage) {
    EXPECT_TRUE(command("Application", "Keyboard Shortcuts"));
    addPage("CommandSchemeOption");
    EXPECT_FALSE(command("Application", "Keyboard Shortcuts"));
}

class MorvaneAppOptionsTest : public OptionsEnvironment<MorvaneApp> {
protected:
    MorvaneAppOptionsTest() { application = adopt(new MorvaneApp); }

    // As a member it is constructed before the constructor body creates the MorvaneApp, so the
    // network is in place by then.
    Quorix::Test::MemoryNetwork network;  // the host list's
};

TEST_F(MorvaneAppOptionsTest, StartupAddsTheColourAndLanguagePagesAndTheLuminanceChoice) {
    ASSERT_TRUE(application->startup());
    UserOptionManager& manager = UserOptionManager::instance();
    IUserOption* colors = manager.findOption(String::fromASCII("ColorSchemeOptionMain"));
    auto* language = nativeCast<LocaleOption>(manager.findOption(String::fromASCII("LocaleOption")));
    ASSERT_NE(colors, nullptr);
    ASSERT_NE(language, nullptr);
    EXPECT_TRUE(language->getRestartOnChange());
    EXPECT_NE(application->findChild(String::fromASCII("UserOption.LocaleOption")), nullptr);

    IParameter* choice = application->getParameters().findParameter("luminanceOption");
    ASSERT_NE(choice, nullptr);
    IColorScheme* scheme = GetColorSchemes()->getScheme("Main", false);
    ASSERT_NE(scheme, nullptr);
    EXPECT_FLOAT_EQ(scheme->getLevel("colorInversion"), 0.f);  // a fresh profile is dark
    // Setting the parameter is enough to change the scheme. The same scheme pointer is read before
    // and after, with colorInversion going from 0 to 1, so the scheme is altered in place and not
    // replaced.
    choice->setValue(Variant(int64(LuminanceModes::kLight)), true);
    EXPECT_FLOAT_EQ(scheme->getLevel("colorInversion"), 1.f);
    EXPECT_FLOAT_EQ(scheme->getLevel("luminanceLevel"), 1.f);

    // Shutdown takes back what startup added. The fixture's destructor calls
    // UserOptionManager::shutdown again afterwards, so that call has to accept a manager that is
    // already gone.
    EXPECT_TRUE(application->shutdown());
    EXPECT_FALSE(UserOptionManager::exists());
    EXPECT_EQ(application->getParameters().findParameter("luminanceOption"), nullptr);
}

}  // namespace application_options_test
