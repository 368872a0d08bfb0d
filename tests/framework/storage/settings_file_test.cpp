// Settings files: where they live, the safe write and what happens to a file that cannot be read.
#include "scoped_variable.h"
#include "storage_test_support.h"
#include "quorix/autoptr.h"
#include "test_text.h"

#include "quorix/object/message.h"
#include "quorix/object/objectarray.h"
#include "quorix/object/startup.h"
#include "quorix/storage/settings.h"

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using Quorix::Test::text;

using namespace Quorix;
using namespace Quorix::Test;

namespace {

namespace fs = std::filesystem;

// The user settings start as first use makes them, their location in the folder of the test,
// and end deaf to auto-saves, so that no later test writes them elsewhere.
class SettingsFileTest : public TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        apps = std::make_unique<ScopedVariable>("TESSALY_APPS_DIR", (folder / "apps").string());
        settings = std::make_unique<ScopedVariable>("TESSALY_SETTINGS_DIR", (folder / "config").string());
        Settings::resetUserSettings();
    }
    void TearDown() override {
        Settings::resetUserSettings();
        Settings::getUserSettings().disconnectSignal();
        apps.reset();
        settings.reset();
        TempFolder::TearDown();
    }

    static std::string pathOf(const IUrl& url) {
        std::string path;
        getPosixPath(url, path);
        return path;
    }
    // The path of a Url's text (an error's file); empty for the empty text.
    static std::string pathOf(const String& urlText) {
        if (urlText.isEmpty())
            return std::string();
        Url url;
        url.setUrl(urlText, IUrl::kFile);
        return pathOf(url);
    }
    std::vector<std::string> namesIn(const fs::path& where) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(where))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static Settings* filled(const char* name, int64 value) {
        auto* result = new Settings(text(name));
        result->getAttributes(text("Options"))->setInt("value", value);
        return result;
    }

    std::unique_ptr<ScopedVariable> apps;
    std::unique_ptr<ScopedVariable> settings;
};

// Counts the calls of the savers' operations and keeps one value through them.
class ValueSaver : public Unknown, public ISettingsSaver {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)
    void restore(Settings& from) override {
        restores++;
        value = from.getAttributes(text("Saver"))->getInt("value");
    }
    void store(Settings& into) override {
        stores++;
        into.getAttributes(text("Saver"))->setInt("value", value);
    }
    int64 value = 0;
    int restores = 0;
    int stores = 0;
};

tresult ValueSaver::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ISettingsSaver)
    return Unknown::queryInterface(iid, object);
}

TEST_F(SettingsFileTest, WhereTheFileLives) {
    struct Case {
        const char* name;
        const char* outer;
        const char* inner;
        uint32 flags;
        std::string expected;
    } const cases[] = {
        {"Tessaly Remote", "", "", 0, "apps/Tessaly Remote.settings"},
        {"", "", "", 0, "apps/UserSettings.settings"},
        {"a/b:c", "", "", 0, "apps/a_b_c.settings"},
        {"...", "", "", 0, "apps/UserSettings.settings"},
        {"Shared", "", "", Settings::kSharedLocation, "apps/Shared.settings"},
        {"Presets", "Tessaly", "Remote", 0, "config/Tessaly/Remote/Presets.settings"},
        {"Presets", "", "Remote", 0, "config/Remote/Presets.settings"},
        {"Presets", "Tessaly", "", 0, "config/Tessaly/Presets.settings"},
    };
    for (const Case& c : cases) {
        XmlSettings settings(text(c.name));
        settings.setFolders(text(c.outer), text(c.inner));
        settings.setFlags(settings.getFlags() | c.flags);
        const Url& location = settings.getLocation();
        EXPECT_EQ(pathOf(location), (folder / c.expected).string()) << c.name;
        EXPECT_EQ(location.getType(), IUrl::kFile);
        EXPECT_EQ(&settings.getLocation(), &location) << "built once";
    }
}

TEST_F(SettingsFileTest, FlushAndRestoreThroughTheFile) {
    auto* saver = new ValueSaver;
    saver->retain();
    {
        XmlSettings settings(text("App"));
        // No file yet: restore succeeds without telling the savers.
        settings.addSaver(saver);
        EXPECT_EQ(saver->restores, 1);
        EXPECT_TRUE(settings.restore());
        EXPECT_EQ(saver->restores, 1);
        saver->value = 42;
        settings.getAttributes(text("Window"))->setString("title", text("Grüße"));
        ASSERT_TRUE(settings.flush());
        EXPECT_EQ(saver->stores, 1);
        EXPECT_EQ(namesIn(folder / "apps"), std::vector<std::string>{"App.settings"});
        std::string file = readBytes(folder / "apps" / "App.settings");
        EXPECT_NE(file.find("<Settings xmlns:x="), std::string::npos) << file;
        EXPECT_NE(file.find("<Section path=\"Saver\">"), std::string::npos) << file;
    }
    auto* second = new ValueSaver;
    XmlSettings settings(text("App"));
    settings.addSaver(second);
    Error error;
    error.code = Error::kMalformed;
    EXPECT_TRUE(settings.restore(&error));
    EXPECT_FALSE(error.failed());
    EXPECT_EQ(second->restores, 2) << "once when added, once after the file was read";
    EXPECT_EQ(second->value, 42);
    EXPECT_EQ(toUTF8(settings.getAttributes(text("Window"))->getString("title")), "Grüße");
    saver->release();
}

// The write goes through "tempfile" in the same folder: when anything fails, the old file stays
// as it was, no temporary file is left, and the error tells why and names the file concerned.
TEST_F(SettingsFileTest, FailedWritesKeepTheOldFileAndTellWhy) {
    auto target = folder / "apps" / "App.settings";
    fs::create_directories(target.parent_path());
    auto old = adopt(filled("App", 1));
    Error error;
    error.code = Error::kMalformed;
    ASSERT_TRUE(old->saveTo(nativeUrl(target), &error));
    EXPECT_FALSE(error.failed()) << "a write that succeeds clears the error";
    std::string before = readBytes(target);
    ASSERT_FALSE(before.empty());
    auto current = adopt(filled("App", 2));
    writeBytes(folder / "plain", "not a folder");

    struct Case {
        const char* what;
        std::function<void()> prepare;
        fs::path target;
        Error::Code reason;
        std::string file;  // the file the error names
    } const cases[] = {
        {"no path", [] {}, fs::path(), Error::kNoFolder, ""},
        {"a folder below a file", [] {}, folder / "plain" / "App.settings", Error::kNoFolder,
         (folder / "plain").string()},
        {"a folder of the system", [] {}, "/proc/self/App.settings", Error::kCannotOpen,
         "/proc/self/tempfile"},
        // The temporary file is a folder.
        {"no temporary file", [&] { fs::create_directories(folder / "apps" / "tempfile" / "x"); }, target,
         Error::kCannotOpen, (folder / "apps" / "tempfile").string()},
        // Every write of the temporary file fails (the device is full).
        {"a full device", [&] { fs::create_symlink("/dev/full", folder / "apps" / "tempfile"); }, target,
         Error::kCannotWrite, (folder / "apps" / "tempfile").string()},
        // The temporary file takes the settings but cannot be synchronized (a device without).
        {"no synchronization", [&] { fs::create_symlink("/dev/null", folder / "apps" / "tempfile"); }, target,
         Error::kCannotSynchronize, (folder / "apps" / "tempfile").string()},
        // A folder of the target's name cannot be replaced by a file.
        {"a folder in the way",
         [&] { fs::create_directories(folder / "apps" / "Blocked.settings" / "inside"); },
         folder / "apps" / "Blocked.settings", Error::kCannotReplace,
         (folder / "apps" / "Blocked.settings").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        Url url = c.target.empty() ? Url() : nativeUrl(c.target);
        Error why;
        EXPECT_FALSE(current->saveTo(url, &why));
        EXPECT_EQ(why.code, c.reason);
        EXPECT_FALSE(why.message.isEmpty());
        EXPECT_EQ(pathOf(why.file), c.file);
        EXPECT_EQ(readBytes(target), before);
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "apps" / "tempfile")) &&
                     !fs::is_directory(folder / "apps" / "tempfile"))
            << "no temporary file is left";
        fs::remove_all(folder / "apps" / "tempfile");
    }
    EXPECT_TRUE(fs::is_directory(folder / "apps" / "Blocked.settings" / "inside"));
    EXPECT_EQ(readBytes(folder / "plain"), "not a folder");
    EXPECT_FALSE(fs::exists("/proc/self/tempfile"));

    // A temporary file left by a crash is no obstacle; the write then replaces the old file.
    writeBytes(folder / "apps" / "tempfile", "half written");
    ASSERT_TRUE(current->saveTo(nativeUrl(target)));
    EXPECT_EQ(namesIn(folder / "apps"), (std::vector<std::string>{"App.settings", "Blocked.settings"}));
    Settings reloaded(text("App"));
    ASSERT_TRUE(reloaded.loadFrom(nativeUrl(target)));
    EXPECT_EQ(reloaded.getAttributes(text("Options"))->getInt("value"), 2);
}

// flush writes as saveTo does and tells why it could not.
TEST_F(SettingsFileTest, FlushTellsWhyItCouldNotWrite) {
    XmlSettings settings(text("App"));
    fs::create_directories(folder / "apps" / "App.settings" / "inside");
    Error error;
    EXPECT_FALSE(settings.flush(&error));
    EXPECT_EQ(error.code, Error::kCannotReplace);
    EXPECT_EQ(pathOf(error.file), (folder / "apps" / "App.settings").string());
    fs::remove_all(folder / "apps" / "App.settings");
    EXPECT_TRUE(settings.flush(&error));
    EXPECT_FALSE(error.failed());
}

// A file that cannot be read, or that another version wrote, is kept beside as "<name>.bak"
// before the next flush writes the current state over it; restore tells why.
TEST_F(SettingsFileTest, UnreadableFileIsKeptAsBackup) {
    struct Case {
        const char* what;
        std::string content;
        Error::Code reason;
    } const cases[] = {
        {"broken", "<?xml version=\"1.0\"?><Settings name=\"App\" version=\"1\"><Section", Error::kMalformed},
        {"other version", "<?xml version=\"1.0\"?><Settings name=\"App\" version=\"7\"/>",
         Error::kRefusedObject},
        {"other name", "<?xml version=\"1.0\"?><Settings name=\"Else\" version=\"1\"/>",
         Error::kRefusedObject},
        {"not XML", std::string("\x00\x01\x02 binary", 10), Error::kMalformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder / "apps");
        fs::create_directories(folder / "apps");
        writeBytes(folder / "apps" / "App.settings.bak", "an older backup");
        writeBytes(folder / "apps" / "App.settings", c.content);
        auto* saver = new ValueSaver;
        saver->value = 5;
        XmlSettings settings(text("App"));
        settings.getAttributes(text("Defaults"));
        settings.addSaver(saver);
        Error error;
        EXPECT_FALSE(settings.restore(&error));
        EXPECT_EQ(error.code, c.reason);
        EXPECT_FALSE(error.message.isEmpty());
        EXPECT_EQ(pathOf(error.file), pathOf(settings.getLocation())) << "the file that was not read";
        EXPECT_EQ(saver->value, 0) << "restored once when added, not after the failed read";
        EXPECT_EQ(saver->restores, 1);
        EXPECT_NE(settings.findSection(text("Defaults")), nullptr);
        EXPECT_EQ(readBytes(folder / "apps" / "App.settings.bak"), c.content);
        ASSERT_TRUE(settings.flush());
        EXPECT_EQ(readBytes(folder / "apps" / "App.settings.bak"), c.content);
        Settings check(text("App"));
        EXPECT_TRUE(check.loadFrom(settings.getLocation()));
    }
}

TEST_F(SettingsFileTest, BackupMessageHandsOutTheLocation) {
    XmlSettings settings(text("App"));
    settings.connectSignal();
    ObjectArray* files = new ObjectArray;
    files->setOwnsObjects(true);
    SignalSource source("Quorix.Settings");
    source.signal(Message("BackupSettings", Variant(files->asUnknown())));
    EXPECT_EQ(files->count(), 0) << "without kBackup";
    settings.setFlag(Settings::kBackup, true);
    source.signal(Message("BackupSettings", Variant(files->asUnknown())));
    ASSERT_EQ(files->count(), 1);
    auto* location = dynamic_cast<Url*>(files->at(0));
    ASSERT_NE(location, nullptr);
    EXPECT_TRUE(location->isEqualUrl(settings.getLocation(), true));
    source.signal(Message("BackupSettings", Variant(int64(3))));  // no container: nothing
    EXPECT_EQ(files->count(), 1);
    files->release();
}

// The process's user settings: one set, named and restored at start-up, written by auto-saves.
TEST_F(SettingsFileTest, UserSettingsAreOneAutoSavingSet) {
    XmlSettings& user = Settings::getUserSettings();
    EXPECT_EQ(&user, &Settings::getUserSettings());
    EXPECT_TRUE(user.getName().isEmpty());
    EXPECT_TRUE(user.getFlags() & Settings::kAutoSave);
    // As the application does at start-up: name, restore; then an auto-save writes the file.
    user.setName(text("UserSettingsTest"));
    EXPECT_TRUE(user.restore());
    user.getAttributes(text("Options"))->setInt("autoSaved", 1);
    Settings::signalAutoSave();
    Settings check(text("UserSettingsTest"));
    ASSERT_TRUE(check.loadFrom(nativeUrl(folder / "apps" / "UserSettingsTest.settings")));
    EXPECT_EQ(check.getAttributes(text("Options"))->getInt("autoSaved"), 1);
}

// Made once the framework has started, the user settings go when it shuts down; the next use
// makes them anew. Run in a process of its own, where they are made here.
TEST(UserSettingsShutDownTest, UserSettingsAreMadeAnewAfterShutDown) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (!runInitializers())
                std::exit(2);
            Settings::getUserSettings().setName(text("Before"));
            terminate();  // releases them
            XmlSettings& user = Settings::getUserSettings();
            bool fresh = user.getName().isEmpty() && (user.getFlags() & Settings::kAutoSave) &&
                         &user == &Settings::getUserSettings();
            Settings::getUserSettings().disconnectSignal();
            std::exit(fresh ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SettingsFileTypeTest, TypeOfSettingsFiles) {
    const FileType& type = Settings::getFileType();
    EXPECT_EQ(toUTF8(type.description), "User Settings");
    EXPECT_EQ(toUTF8(type.extension), "settings");
    EXPECT_EQ(toUTF8(type.mimeType), "text/xml");
}

}  // namespace
