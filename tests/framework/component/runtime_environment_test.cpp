/*
 * Exercises the one root component of the process: its identity record, object URLs, host look-up,
 * generator text, the start and stop of the tree below it, and the choice of a theme. The tests
 * share that instance, so the fixture clears title, version, company and application id after each
 * one, and a test that adds children, observers or table entries takes them off again itself.
 * Small helpers record life-cycle calls and messages in the order they come, and another answers
 * as a host application. Text that is made once per process is checked in child processes instead.
 */
#include "quorix/component/runtimeenvironment.h"
#include "quorix/gui/gui.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/startup.h"
#include "quorix/object/trigger.h"
#include "native_url.h"
#include "temporary_folder.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using Quorix::Test::text;
using Quorix::Test::toUTF8;

using namespace Quorix;

namespace {

// A child that records its life cycle.
class Child : public Component {
public:
    Child(const char* name, std::vector<std::string>& events) : Component(text(name)), events(events) {}
    // The entry is written before the base class runs, so a parent's entry comes ahead of those of
    // its children.
    tresult initialize(IUnknown* newContext) override {
        events.push_back("init " + toUTF8(getName()) + (newContext ? " with context" : ""));
        return Component::initialize(newContext);
    }
    tresult terminate() override {
        events.push_back("term " + toUTF8(getName()));
        return Component::terminate();
    }
    // Refers to the test's own vector, shared by the parent and its child. The vector has to
    // outlive the components, because terminate still writes to it.
    std::vector<std::string>& events;
};

// Records the messages of the subjects it watches.
class Listener : public Object {
public:
    // The id is copied into a std::string, so nothing refers to the message once the call has
    // returned.
    void notify(ISubject*, const IMessage& message) override { ids.push_back(message.getID().text()); }
    std::vector<std::string> ids;
};

// A host description registered under "hostapp".
class HostApp : public Unknown, public IHostApplication {
public:
    // The macro also declares queryInterface, which is why it can be defined outside the class
    // below.
    QUORIX_UNKNOWN_FORWARD(Unknown)
    void getInfo(HostAppInfo& info) override {
        info.applicationId = text("com.example.host");
        info.title = text("Host");
    }
};

// IHostApplication is tried first and any other id goes to Unknown. Without this answer the object
// could be registered under "hostapp" and still not count as a host.
tresult HostApp::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IHostApplication)
    return Unknown::queryInterface(iid, object);
}

// Puts the identity back as the runtime environment had it when the test began.
class RuntimeTest : public ::testing::Test {
protected:
    RuntimeEnvironment& root = RuntimeEnvironment::instance();
    // Empty values matter to the other tests: getInfo and getGenerator put the component name
    // "root" where no title is set, and one test expects the title to be empty.
    void TearDown() override {
        root.setTitle(String());
        root.setVersion(String());
        root.setCompany(String());
        root.setApplicationId(CString());
    }
};

TEST_F(RuntimeTest, RootAndItsRecord) {
    EXPECT_EQ(toUTF8(root.getName()), "root");
    EXPECT_EQ(&RuntimeEnvironment::instance(), &root);
    EXPECT_TRUE(root.getTitle().isEmpty());
    EXPECT_FALSE(root.isQuitting());
    EXPECT_FALSE(root.isRestartRequested());
    EXPECT_EQ(root.getClass(), &RuntimeEnvironment::metaClass);
    EXPECT_EQ(RuntimeEnvironment::metaClass.getParent(), &Component::metaClass);
    // The class has its type record but is neither registered by name nor able to create objects,
    // so no second root can be made that way.
    EXPECT_EQ(ClassRegistry::instance().findClass("RuntimeEnvironment"), nullptr);
    EXPECT_EQ(RuntimeEnvironment::metaClass.createObject(), nullptr);
    // queryInterfaceOf hands over a reference of its own, hence the release after each comparison.
    IHostApplication* host = queryInterfaceOf<IHostApplication>(root.asUnknown());
    EXPECT_EQ(host, root.asHostApplication());
    host->release();
    IComponent* component = queryInterfaceOf<IComponent>(root.asUnknown());
    EXPECT_EQ(component, root.asComponent());
    component->release();
}

TEST_F(RuntimeTest, InfoAndObjectUrls) {
    HostAppInfo info;
    root.getInfo(info);
    EXPECT_EQ(toUTF8(info.title), "root");

    root.setApplicationId("com.tessaly.remote");
    root.setTitle(text("Remote"));
    root.setVersion(text("1.2.3"));
    root.setCompany(text("Tessaly"));
    root.getInfo(info);
    EXPECT_EQ(toUTF8(info.applicationId), "com.tessaly.remote");
    EXPECT_EQ(toUTF8(info.title), "Remote");
    EXPECT_EQ(toUTF8(info.version), "1.2.3");
    EXPECT_EQ(toUTF8(info.company), "Tessaly");

    // Starts as a folder on a file URL, so that the test sees protocol, host and path replaced
    // while the type survives. The kept type is what puts the slash at the end of the printed URL.
    Url url(text("file:///x/"));
    EXPECT_EQ(&root.makeObjectUrl(url, text("mixer/ch1")), &url);
    EXPECT_EQ(toUTF8(url.getProtocol()), "object");
    EXPECT_EQ(toUTF8(url.getHostName()), "com.tessaly.remote");
    EXPECT_EQ(toUTF8(url.getPath()), "mixer/ch1");
    EXPECT_EQ(url.getType(), IUrl::kFolder) << "the path type stays";
    String printed;
    url.getUrl(printed, false);
    EXPECT_EQ(toUTF8(printed), "object://com.tessaly.remote/mixer/ch1/");
}

TEST_F(RuntimeTest, HostApplicationComesFromTheObjectTable) {
    HostAppInfo info;
    info.title = text("untouched");
    // Nothing is registered under "hostapp" yet. The title set beforehand would show it if the
    // failing call wrote to the record.
    EXPECT_FALSE(RuntimeEnvironment::getHostAppInfo(info));
    EXPECT_EQ(toUTF8(info.title), "untouched");

    auto* host = new HostApp;
    ASSERT_EQ(GetObjectTable()->registerObject(host->unknown(), "hostapp"), kResultOk);
    EXPECT_TRUE(RuntimeEnvironment::getHostAppInfo(info));
    EXPECT_EQ(toUTF8(info.title), "Host");
    EXPECT_EQ(toUTF8(info.applicationId), "com.example.host");
    // The table entry goes before the test's reference does, so the name cannot be left leading to
    // a destroyed object.
    GetObjectTable()->unregisterObject("hostapp");
    host->release();

    // Here the name is found, but the object does not answer to IHostApplication, so the look-up
    // has to fail all the same.
    auto* plain = new Object;
    GetObjectTable()->registerObject(plain->asUnknown(), "hostapp");
    EXPECT_FALSE(RuntimeEnvironment::getHostAppInfo(info));
    GetObjectTable()->unregisterObject("hostapp");
    plain->release();
}

// The generator is made once per process: each case runs in a fresh process.
TEST_F(RuntimeTest, GeneratorIsTitleSlashVersion) {
    // In this style each death test runs the test program anew instead of only forking, so the
    // child has no generator text from earlier calls.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code carries the verdict, since expectations failing in the child would not reach
    // this process. Changing the title to "Other" after the first call must leave the text at
    // "Remote/1.2.3".
    EXPECT_EXIT(
        {
            root.setTitle(text("Remote"));
            root.setVersion(text("1.2.3"));
            const bool made = toUTF8(root.getGenerator()) == "Remote/1.2.3";
            root.setTitle(text("Other"));
            std::exit(made && toUTF8(root.getGenerator()) == "Remote/1.2.3" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // With no title set, the component name fills the first half.
    EXPECT_EXIT(
        {
            root.setVersion(text("1.2.3"));
            std::exit(toUTF8(root.getGenerator()) == "root/1.2.3" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(RuntimeTest, RuntimeHookInitialisesAndDropsTheTree) {
    std::vector<std::string> events;
    auto* application = new Child("app", events);
    application->addChild(adopt(new Child("mixer", events)));
    ASSERT_TRUE(root.addChild(adopt(application)));
    Listener listener;
    root.addObserver(listener.asObserver());

    // The start-up hook initialises the root with itself as the context and the children receive a
    // context in turn, so the tree must be complete before this line.
    ASSERT_TRUE(runInitializers());
    EXPECT_EQ(events, (std::vector<std::string>{"init app with context", "init mixer with context"}));
    EXPECT_EQ(root.getContext(), root.asComponent()) << "the root is its own context";

    // Cleared so that the next comparison sees the terminate entries alone.
    events.clear();
    // Ends the components from the top down and then empties the root, so no Child stays behind
    // with a reference to the local vector.
    terminate();
    EXPECT_EQ(events, (std::vector<std::string>{"term app", "term mixer"}));
    EXPECT_EQ(listener.ids, (std::vector<std::string>{"destroyed"}));
    EXPECT_EQ(root.countChildren(), 0);
    // The root outlives this test and the listener does not, so it must be taken off before it
    // goes out of scope.
    root.removeObserver(listener.asObserver());
}

TEST_F(RuntimeTest, ThemeIsFoundBesideTheExecutableOrBuiltIn) {
    namespace fs = std::filesystem;
    IThemeManager* themes = GetThemeManager();
    EXPECT_EQ(toUTF8(themes->getThemeFileType().extension), "skin");
    root.setApplicationId("com.tessaly.test");
    // Asks a fresh component for the current theme and returns its location, or an empty text if
    // there is no theme or it is not an ITheme.
    auto location = [] {
        auto* theme = static_cast<ITheme*>(nullptr);
        IUnknown* current = Component().getTheme();
        if (current)
            theme = queryInterfaceOf<ITheme>(current);
        String where;
        if (theme) {
            theme->getLocation(where);
            theme->release();
        }
        return toUTF8(where);
    };

    // Nothing given and nothing beside the executable: the built-in default.
    ASSERT_TRUE(root.loadTheme(Url()));
    EXPECT_EQ(location(), "resource://framework_component_tests/default.skin");

    // A location that exists wins.
    Quorix::Test::TemporaryFolder made{"quorixtheme"};
    ASSERT_FALSE(made.path.empty());
    const std::string& scratch = made.path;
    // The content is no real theme: that the file exists is enough for its location to be chosen.
    std::ofstream(scratch + "/custom.skin") << "x";
    Url custom = Quorix::Test::nativeUrl(scratch + "/custom.skin");
    ASSERT_TRUE(root.loadTheme(custom));
    EXPECT_EQ(location(), "file://" + scratch + "/custom.skin");

    // A missing location falls back to the folder beside the executable. (The executable has
    // no extension: the file named with the theme extension would be that same path.)
    char self[4096];
    // readlink writes no closing 0, so the returned length is what bounds the path built from the
    // buffer.
    ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    fs::path executable(std::string(self, size_t(length)));
    fs::path folder = executable.parent_path() / "framework_component_tests.skin";
    Url missing = Quorix::Test::nativeUrl(scratch + "/missing.skin");
    fs::create_directory(folder);
    ASSERT_TRUE(root.loadTheme(missing));
    EXPECT_EQ(location(), "file://" + folder.string() + "/");
    // With the folder gone, the same request falls through to the last choice. The order is the
    // given location, the folder beside the executable, then the built-in resource.
    fs::remove(folder);
    ASSERT_TRUE(root.loadTheme(missing));
    EXPECT_EQ(location(), "resource://framework_component_tests/default.skin");
}

}  // namespace
