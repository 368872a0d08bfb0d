// The system library's application folders: named after the title the application gives it,
// and the user content folder ('Cont'), which the content option moves.
#include "quorix/object/url.h"
#include "quorix/system/system.h"

#include "scoped_variable.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace system_names_test {

using namespace Quorix;
namespace fs = std::filesystem;

// Turns a Url into POSIX text so that it can be compared with paths built from root.path.
std::string pathOf(const IUrl& url) {
    std::string path;
    getPosixPath(url, path);
    return path;
}

// A home of its own, no overrides; the names and the content folder put back afterwards.
class SystemNamesTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the variables below already point into the
    // temporary folder. The destructor's body likewise runs before they are restored.
    SystemNamesTest() { GetSystem()->setApplicationNames(String(), String(), 0); }
    ~SystemNamesTest() override {
        GetSystem()->setApplicationNames(String(), String(), 0);
        GetSystem()->setLocation(Url(), ISystem::kContentLocation);
    }
    // A failed lookup gives "(none)", which cannot be mistaken for one of the expected paths.
    std::string location(uint32 code) {
        Url url;
        return GetSystem()->getLocation(url, code) ? pathOf(url) : std::string("(none)");
    }

    // Declared first because the variables below read root.path in their initialisers; it is also
    // destroyed last, after they are restored.
    Quorix::Test::TemporaryFolder root{"tessaly-system-names"};
    Quorix::Test::ScopedVariable home{"HOME", root.path};
    Quorix::Test::ScopedVariable config{"XDG_CONFIG_HOME", root.path + "/config"};
    Quorix::Test::ScopedVariable data{"XDG_DATA_HOME", root.path + "/data"};
    Quorix::Test::ScopedVariable documents{"XDG_DOCUMENTS_DIR", ""};
    Quorix::Test::ScopedVariable settingsOverride{"TESSALY_SETTINGS_DIR", ""};
    Quorix::Test::ScopedVariable appsOverride{"TESSALY_APPS_DIR", ""};
    Quorix::Test::ScopedVariable contentOverride{"TESSALY_CONTENT_DIR", ""};
};

TEST_F(SystemNamesTest, TheFoldersCarryTheTitleGivenToTheSystem) {
    const struct {
        const char* title;
        // Expected last part of the path. For "../up/and:away" each slash and the colon become
        // underscores while the dots stay, giving ".._up_and_away".
        const char* folder;
    } cases[] = {{nullptr, "Tessaly Remote"},  // no title given
                 {"Tessaly Remote", "Tessaly Remote"},
                 {"Other App", "Other App"},
                 {"../up/and:away", ".._up_and_away"},  // one plain name, never a path
                 {"", "Tessaly Remote"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title ? c.title : "(not given)");
        // A null title skips the call and tests the names as the constructor left them. That case
        // has to come first, since a title set by one case stays set for the next.
        if (c.title)
            GetSystem()->setApplicationNames(String::fromASCII("Veltrona"), String::fromASCII(c.title), 0);
        EXPECT_EQ(location(ISystem::kSettingsLocation), root.path + "/config/" + c.folder);
        EXPECT_EQ(location(ISystem::kAppsLocation), root.path + "/data/" + c.folder);
        EXPECT_EQ(location(ISystem::kContentLocation), root.path + "/Documents/" + c.folder);
        // The test does not make this folder itself; it has to exist once the settings location
        // has been asked for.
        EXPECT_TRUE(fs::is_directory(root.path + "/config/" + c.folder));
        EXPECT_FALSE(fs::exists(root.path + "/Documents")) << "the content folder is not made by asking for it";
    }
    String company;
    String title;
    GetSystem()->setApplicationNames(String::fromASCII("Veltrona"), String::fromASCII("Tessaly Remote"), 0);
    GetSystem()->getApplicationNames(company, title);
    EXPECT_EQ(company, String::fromASCII("Veltrona"));
    EXPECT_EQ(title, String::fromASCII("Tessaly Remote"));
}

TEST_F(SystemNamesTest, OnlyTheContentFolderMovesAndOnlyToAFolder) {
    // Replaces the fixture's value for this test only and is restored when the body ends.
    Quorix::Test::ScopedVariable overridden{"TESSALY_CONTENT_DIR", root.path + "/content"};
    EXPECT_EQ(location(ISystem::kContentLocation), root.path + "/content");

    Url folder;
    // The last argument decides whether the Url counts as a folder or a file; the test creates
    // neither on disk.
    folder.fromPosixPath((root.path + "/chosen").c_str(), IUrl::kFolder);
    Url file;
    file.fromPosixPath((root.path + "/chosen.txt").c_str(), IUrl::kFile);
    Url relative;
    // Set without root.path, so the Url is a folder but not an absolute one.
    relative.setPath(String::fromASCII("chosen"), IUrl::kFolder);
    EXPECT_FALSE(GetSystem()->setLocation(folder, ISystem::kSettingsLocation));
    EXPECT_FALSE(GetSystem()->setLocation(file, ISystem::kContentLocation));
    EXPECT_FALSE(GetSystem()->setLocation(relative, ISystem::kContentLocation));
    // The three refused calls must leave the content folder where it was.
    EXPECT_EQ(location(ISystem::kContentLocation), root.path + "/content");

    // A location set by call wins over TESSALY_CONTENT_DIR, which is still set here.
    EXPECT_TRUE(GetSystem()->setLocation(folder, ISystem::kContentLocation));
    EXPECT_EQ(location(ISystem::kContentLocation), root.path + "/chosen");
    EXPECT_EQ(location(ISystem::kSettingsLocation), root.path + "/config/Tessaly Remote");
    // An empty Url drops the chosen folder. The variable then applies again, so the result is
    // "/content" below the root and not the folder under Documents.
    EXPECT_TRUE(GetSystem()->setLocation(Url(), ISystem::kContentLocation)) << "the default again";
    EXPECT_EQ(location(ISystem::kContentLocation), root.path + "/content");
}

}  // namespace system_names_test
