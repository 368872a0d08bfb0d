// The system library's services that take and fill Urls.
#include "native_url.h"
#include "scoped_variable.h"
#include "temporary_folder.h"
#include "url_test_support.h"

#include "quorix/system/openedfile.h"
#include "quorix/system/system.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <algorithm>
#include <vector>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

namespace fs = std::filesystem;

// Fixture that gives each test its own temporary folder and resolves relative names against it, so
// tests can create and remove entries without meeting each other's files.
class ScratchFolder : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running. With an empty path, the relative
    // names would otherwise resolve against the working directory.
    void SetUp() override { ASSERT_FALSE(scratch.path.empty()); }
    Url url(const std::string& relative, int32 type = IUrl::kFile) const {
        return nativeUrl(folder / relative, type);
    }
    // The stream is a temporary, so the content is written and closed when the statement ends. An
    // existing file is truncated, and parent folders have to exist already.
    void touch(const std::string& relative, const char* content = "x") const {
        std::ofstream(folder / relative) << content;
    }
    // Follows links, so a dangling link counts as not present.
    bool present(const std::string& relative) const { return fs::exists(folder / relative); }

    // Must stay declared before folder, which is initialised from its path; members are built in
    // the order of declaration.
    TemporaryFolder scratch{"quorixurl"};
    fs::path folder = scratch.path;
};

//------------------------------------------------------------------------------------------
// File system
//------------------------------------------------------------------------------------------

using FileSystemTest = ScratchFolder;

TEST_F(FileSystemTest, ExistenceOfNativeUrlsOnly) {
    touch("Case.txt");
    touch("what?.txt");
    IFileSystem* files = GetFileSystem();
    EXPECT_TRUE(files->isCaseSensitive());
    EXPECT_TRUE(files->fileExists(url("Case.txt")));
    // An empty relative name gives the scratch folder itself.
    EXPECT_TRUE(files->fileExists(url("", IUrl::kFolder)));
    EXPECT_FALSE(files->fileExists(url("case.txt")));
    EXPECT_FALSE(files->fileExists(url("missing")));
    EXPECT_TRUE(files->fileExists(url("what?.txt")));
    // Saved as text and read back, a name with "?" still names the file.
    String text;
    // In the text of a Url a bare "?" would start the parameters, so the name has to be written in
    // encoded form to survive being parsed again.
    url("what?.txt").getUrl(text, true);
    EXPECT_TRUE(files->fileExists(Url(text, IUrl::kFile)));

    // The path is that of a file which exists, so only the protocol can cause the refusal. The
    // next case does the same with a host name, and the last has no location at all.
    Url package(u8("package"), String(), url("Case.txt").getPath());
    EXPECT_FALSE(files->fileExists(package));
    Url withHost = url("Case.txt");
    withHost.setHostName(u8("server"));
    EXPECT_FALSE(files->fileExists(withHost));
    EXPECT_FALSE(files->fileExists(Url()));
}

TEST_F(FileSystemTest, RemoveRenameMoveAndCopyNeverOverwrite) {
    IFileSystem* files = GetFileSystem();
    touch("a.txt", "first");
    touch("b.txt", "second");
    fs::create_directories(folder / "dir/sub");
    touch("dir/sub/x.txt");

    EXPECT_FALSE(files->renameFile(url("a.txt"), u8("b.txt"), 0)) << "b.txt exists";
    // The new name must be a single plain name. A path upwards, a path into a folder, ".." and an
    // empty name are all refused, so a rename cannot move an entry elsewhere. The file a.txt has
    // to survive these tries for the successful rename below.
    EXPECT_FALSE(files->renameFile(url("a.txt"), u8("../a.txt"), 0));
    EXPECT_FALSE(files->renameFile(url("a.txt"), u8("dir/a.txt"), 0));
    EXPECT_FALSE(files->renameFile(url("a.txt"), u8(".."), 0));
    EXPECT_FALSE(files->renameFile(url("a.txt"), String(), 0));
    EXPECT_TRUE(files->renameFile(url("a.txt"), u8("c.txt"), 0));
    EXPECT_FALSE(present("a.txt"));
    EXPECT_TRUE(present("c.txt"));

    // The target comes first and the source second, for moveFile and copyFile alike. Here b.txt
    // exists as the target, so c.txt stays where it is and can be moved into dir by the next call.
    EXPECT_FALSE(files->moveFile(url("b.txt"), url("c.txt"), 0, nullptr));
    EXPECT_TRUE(files->moveFile(url("dir/c.txt"), url("c.txt"), 0, nullptr));
    EXPECT_TRUE(present("dir/c.txt"));
    EXPECT_FALSE(files->copyFile(url("b.txt"), url("dir/c.txt"), 0, nullptr));
    // Copying a folder takes its whole content along: sub/x.txt, and c.txt, which was moved into
    // dir just before.
    EXPECT_TRUE(files->copyFile(url("copy", IUrl::kFolder), url("dir", IUrl::kFolder), 0, nullptr));
    EXPECT_TRUE(present("copy/sub/x.txt"));
    EXPECT_TRUE(present("copy/c.txt"));
    EXPECT_FALSE(files->copyFile(url("more"), url("missing"), 0, nullptr));

    EXPECT_FALSE(files->removeFolder(url("dir", IUrl::kFolder), 0)) << "not empty";
    // The recursive flag does not widen what counts as a folder; a file is refused with it too.
    EXPECT_FALSE(files->removeFolder(url("b.txt"), IFileSystem::kRecursive)) << "no folder";
    EXPECT_TRUE(files->removeFolder(url("dir", IUrl::kFolder), IFileSystem::kRecursive));
    EXPECT_FALSE(present("dir"));
    // The counterpart to removeFolder: removeFile refuses a folder, and a second call for a file
    // already gone reports false.
    EXPECT_FALSE(files->removeFile(url("copy", IUrl::kFolder), 0));
    EXPECT_TRUE(files->removeFile(url("b.txt"), 0));
    EXPECT_FALSE(files->removeFile(url("b.txt"), 0));
    // Removing dir with its content did not touch the copy made from it.
    EXPECT_TRUE(present("copy/sub/x.txt"));
}

TEST_F(FileSystemTest, CopiedFileKeepsBytesAndPermissionsAndLinksStayLinks) {
    IFileSystem* files = GetFileSystem();
    touch("data.bin", "0123456789");
    // The mode is set explicitly because the one a new file gets depends on the process's umask.
    // The copy must show 0640 whatever that umask is.
    ASSERT_EQ(::chmod((folder / "data.bin").c_str(), 0640), 0);
    ASSERT_TRUE(files->copyFile(url("copy.bin"), url("data.bin"), 0, nullptr));
    std::ifstream copied(folder / "copy.bin");
    // The empty braces stand for the end-of-stream iterator, so the whole file is read.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "0123456789");
    struct stat info;
    ASSERT_EQ(::stat((folder / "copy.bin").c_str(), &info), 0);
    // The mask drops the file type bits from st_mode and keeps the permission, set-id and sticky
    // bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    // A link is copied as the link; a dangling link is an existing entry, never written through.
    fs::create_symlink("data.bin", folder / "link");
    ASSERT_TRUE(files->copyFile(url("link copy"), url("link"), 0, nullptr));
    EXPECT_TRUE(fs::is_symlink(folder / "link copy"));
    fs::create_symlink("nowhere", folder / "dangling");
    // A check that follows links would take this target for absent, and writing through it would
    // create "nowhere". Both the refusal and the missing file are therefore tested.
    EXPECT_FALSE(files->copyFile(url("dangling"), url("data.bin"), 0, nullptr));
    EXPECT_FALSE(present("nowhere"));
}

TEST_F(FileSystemTest, OpenedFileIsReadAndCopiedAsTheFileItWas) {
    touch("preset", "first");
    fs::permissions(folder / "preset", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Opened before the rename on purpose: everything read from this object later must come from
    // the file that was behind the name at this moment.
    OpenedFile file((folder / "preset").string());
    ASSERT_TRUE(file.isOpen());
    EXPECT_EQ(file.getSize(), 5);
    // The name goes to another file: the open one is still read and copied.
    fs::rename(folder / "preset", folder / "moved");
    // The old name now leads to a different file of 11 bytes, so a second lookup by path would
    // show up as wrong content.
    touch("preset", "second file");
    std::vector<char> bytes;
    ASSERT_TRUE(file.readAll(bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "first");
    int error = 0;
    // The copy is made after readAll has gone through the file and still holds all of "first", so
    // copyTo does not depend on where reading stopped.
    ASSERT_TRUE(file.copyTo((folder / "copy").string(), error));
    std::ifstream copied(folder / "copy");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "first");

    // Never over an existing entry, which keeps what it held.
    EXPECT_FALSE(file.copyTo((folder / "preset").string(), error));
    EXPECT_EQ(error, EEXIST);
    std::ifstream kept(folder / "preset");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "second file");
    EXPECT_FALSE(file.copyTo((folder / "missing/copy").string(), error));
    EXPECT_EQ(error, ENOENT);
    // The copy has the source's permissions, and no copy leaves anything beside its target.
    EXPECT_EQ(fs::status(folder / "copy").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::vector<std::string> names;
    // The iterator gives entries in no fixed order, so the names are sorted before comparing.
    // Three names only: neither the refused copies nor the successful one left a temporary file
    // behind.
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"copy", "moved", "preset"}));

    // A folder exists and yet does not count as open; the same goes for a missing file and for an
    // empty path.
    EXPECT_FALSE(OpenedFile(folder.string()).isOpen()) << "a folder";
    EXPECT_FALSE(OpenedFile((folder / "missing").string()).isOpen());
    EXPECT_FALSE(OpenedFile(std::string()).isOpen());
}

TEST_F(FileSystemTest, MakeUniqueFindsAFreeName) {
    touch("a.txt");
    touch("a (2).txt");
    fs::create_directories(folder / "dir.v1");
    struct Case {
        const char* name;
        int32 type;
        bool force;
        const char* result;
    };
    // For a.txt the number 2 is taken, so the result is a (3).txt. A name that already ends in a
    // number counts on from it, not giving a (2) (2).txt. For a folder the number follows the
    // whole name, as .v1 is no extension there, and the leading dot of .hidden does not start one
    // either.
    const Case cases[] = {
        {"free.txt", IUrl::kFile, false, "free.txt"},   {"free.txt", IUrl::kFile, true, "free (2).txt"},
        {"a.txt", IUrl::kFile, false, "a (3).txt"},     {"a (2).txt", IUrl::kFile, false, "a (3).txt"},
        {"dir.v1", IUrl::kFolder, false, "dir.v1 (2)"}, {".hidden", IUrl::kFile, true, ".hidden (2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Url location = url(c.name, c.type);
        // Only the Url changes and no file is created: two cases in a row arrive at a (3).txt,
        // which the first would otherwise have taken.
        location.makeUnique(c.force);
        String name;
        location.getName(name, true);
        EXPECT_EQ(u8(name), c.result);
        EXPECT_EQ(location.getType(), c.type);
    }
}

//------------------------------------------------------------------------------------------
// File types, display texts, objects by Url
//------------------------------------------------------------------------------------------

TEST(FileTypeRegistryTest, BuiltInTypesAndLookups) {
    IFileTypeRegistry* registry = GetFileTypeRegistry();
    // The built-in types have fixed positions, so inserting one before these would shift the
    // indexes expected here.
    EXPECT_EQ(u8(registry->getBuiltInFileType(1)->extension), "txt");
    EXPECT_EQ(u8(registry->getBuiltInFileType(2)->extension), "xml");
    EXPECT_EQ(u8(registry->getBuiltInFileType(12)->extension), "json");
    EXPECT_EQ(registry->getBuiltInFileType(-1), nullptr);
    EXPECT_EQ(registry->getBuiltInFileType(IFileTypeRegistry::kNumBuiltInTypes), nullptr);
    // No position from 0 up to the count may be null; the two lookups above cover the indexes just
    // outside that range.
    for (int32 i = 0; i < IFileTypeRegistry::kNumBuiltInTypes; i++)
        EXPECT_NE(registry->getBuiltInFileType(i), nullptr) << i;
    // Lookups return the registry's own entry, so pointers are compared. Case is ignored, but the
    // extension must match in full: "tx" finds nothing.
    EXPECT_EQ(registry->findFileTypeByExtension(u8("TXT")), registry->getBuiltInFileType(1));
    EXPECT_EQ(registry->findFileTypeByExtension(u8("tx")), nullptr);
    EXPECT_EQ(registry->findFileTypeByExtension(String()), nullptr);
    EXPECT_EQ(registry->findFileType(Url(u8("p://h/a.Json"))), registry->getBuiltInFileType(12));
    // The closing slash makes this a folder, and a folder has no file type even when its name ends
    // in .json.
    EXPECT_EQ(registry->findFileType(Url(u8("p://h/a.json/"))), nullptr);
    EXPECT_EQ(registry->findFileType(Url(u8("p://h/a"))), nullptr);
}

TEST(FileManagerTest, DisplayTexts) {
    struct Case {
        const char* url;
        const char* display;
    };
    // File locations are shown as paths with escapes decoded, so %3F appears as "?", and a host is
    // put in front after two slashes. Other protocols keep their Url form: the package loses its
    // parameters, and %20 in the http location stays encoded.
    const Case cases[] = {
        {"file:///home/me/a.txt", "/home/me/a.txt"},
        {"file:///home/me/what%3F.txt", "/home/me/what?.txt"},
        {"file:///", "/"},
        {"file:///./x", "./x"},
        {"file://server/share/x", "//server/share/x"},
        {"package://pack/a/b?x=1", "package://pack/a/b"},
        {"http://h/a%20b", "http://h/a%20b"},
    };
    for (const Case& c : cases) {
        String text;
        Url(u8(c.url)).toDisplayString(text, 0);
        EXPECT_EQ(u8(text), c.display) << c.url;
    }
}

TEST(ObjectTableTest, ObjectsByUrl) {
    auto* app = new Object;
    auto* mixer = new Object;
    IObjectTable* table = GetObjectTable();
    // An object is registered under a host name, or under a host name and path joined by a slash,
    // and is found by the same two fields of a Url.
    ASSERT_EQ(table->registerObject(app->asUnknown(), "com.tessaly.test"), kResultOk);
    ASSERT_EQ(table->registerObject(mixer->asUnknown(), "com.tessaly.test/mixer"), kResultOk);
    EXPECT_EQ(table->getObjectByUrl(Url(u8("object://com.tessaly.test"))), app->asUnknown());
    // An empty protocol is accepted like "object", while "file" with the same host finds nothing.
    EXPECT_EQ(table->getObjectByUrl(Url(u8("://com.tessaly.test"))), app->asUnknown());
    EXPECT_EQ(table->getObjectByUrl(Url(u8("object://com.tessaly.test/mixer"))), mixer->asUnknown());
    EXPECT_EQ(table->getObjectByUrl(Url(u8("file://com.tessaly.test"))), nullptr);
    // The path must match a registered name; an unknown one does not fall back to the object
    // registered for the host alone.
    EXPECT_EQ(table->getObjectByUrl(Url(u8("object://com.tessaly.test/other"))), nullptr);
    EXPECT_EQ(table->getObjectByUrl(Url(u8("object://other"))), nullptr);
    // The table is reached through a global function and outlives this test, so the names are
    // taken out before the objects are released.
    table->unregisterObject("com.tessaly.test");
    table->unregisterObject("com.tessaly.test/mixer");
    app->release();
    mixer->release();
}

//------------------------------------------------------------------------------------------
// Locations and images
//------------------------------------------------------------------------------------------

using LocationTest = ScratchFolder;

TEST_F(LocationTest, FoldersFollowTheOverridesAndTheBaseDirectories) {
    ScopedVariable home("HOME", (folder / "home").string());
    // An empty override counts as none, and so does an empty XDG_DATA_HOME. The relative
    // XDG_CONFIG_HOME is ignored as well, which leads to .config below the home folder.
    ScopedVariable apps("TESSALY_APPS_DIR", "");
    ScopedVariable settings("TESSALY_SETTINGS_DIR", "");
    ScopedVariable data("XDG_DATA_HOME", "");
    ScopedVariable config("XDG_CONFIG_HOME", "relative/ignored");
    struct Case {
        uint32 code;
        std::string expected;
    };
    const Case defaults[] = {
        {ISystem::kAppsLocation, (folder / "home/.local/share/Tessaly Remote").string()},
        {ISystem::kSharedAppsLocation, (folder / "home/.local/share/Tessaly Remote").string()},
        {ISystem::kSettingsLocation, (folder / "home/.config/Tessaly Remote").string()},
    };
    // The home folder was never created by this test, so finding a directory afterwards shows that
    // getLocation makes it together with its missing parents. The mode 0700 keeps it to its owner.
    for (const Case& c : defaults) {
        Url location;
        ASSERT_TRUE(GetSystem()->getLocation(location, c.code));
        EXPECT_EQ(location.getType(), IUrl::kFolder);
        EXPECT_TRUE(location.isNativePath());
        std::string path;
        ASSERT_TRUE(getPosixPath(location, path));
        EXPECT_EQ(path, c.expected);
        struct stat info;
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }

    // Covers the same variable as an object further up. Locals are destroyed in reverse order, so
    // this one ends before the earlier one does.
    ScopedVariable xdgData("XDG_DATA_HOME", (folder / "data").string());
    ScopedVariable xdgConfig("XDG_CONFIG_HOME", (folder / "config").string());
    Url location;
    ASSERT_TRUE(GetSystem()->getLocation(location, ISystem::kAppsLocation));
    // The path in a Url has no leading slash, so the first character of the native path is cut
    // off: /tmp/x is compared as tmp/x.
    EXPECT_EQ(u8(location.getPath()), (folder / "data/Tessaly Remote").string().substr(1));
    ASSERT_TRUE(GetSystem()->getLocation(location, ISystem::kSettingsLocation));
    EXPECT_EQ(u8(location.getPath()), (folder / "config/Tessaly Remote").string().substr(1));

    // The application's own override wins over the XDG folder that is still set. It is taken as it
    // stands, without the application's folder name added, and the closing slash of "apps/" is
    // dropped.
    ScopedVariable appsOverride("TESSALY_APPS_DIR", (folder / "apps/").string());
    ScopedVariable settingsOverride("TESSALY_SETTINGS_DIR", (folder / "sett").string());
    ASSERT_TRUE(GetSystem()->getLocation(location, ISystem::kAppsLocation));
    EXPECT_EQ(u8(location.getPath()), (folder / "apps").string().substr(1));
    ASSERT_TRUE(GetSystem()->getLocation(location, ISystem::kSettingsLocation));
    EXPECT_EQ(u8(location.getPath()), (folder / "sett").string().substr(1));

    Url untouched(u8("p://keep/this"));
    // An unknown code is refused, and the Url passed in keeps its former content.
    EXPECT_FALSE(GetSystem()->getLocation(untouched, fourCC("Docs")));
    EXPECT_EQ(textForm(untouched), "p://keep/this");
}

// The deployment folder is read, never made: the override, else the first absolute folder of
// $XDG_DATA_DIRS, else /usr/local/share, each with the application's folder.
TEST_F(LocationTest, TheDeploymentFolderFollowsItsOverrideAndTheDataFolders) {
    struct Case {
        const char* override;
        const char* dataDirs;  // null: unset
        std::string expected;
    };
    // Unset and empty data folders both lead to the default. In the list, the relative entry is
    // skipped and the first absolute one taken. The last case sets both variables to show that the
    // override comes first.
    const Case cases[] = {
        {"", nullptr, "/usr/local/share/Tessaly Remote"},
        {"", "relative:/opt/share:/usr/share", "/opt/share/Tessaly Remote"},
        {"", "", "/usr/local/share/Tessaly Remote"},
        {"shipped", "/opt/share", (folder / "shipped").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ScopedVariable deployment("TESSALY_DEPLOYMENT_DIR", c.override[0] ? (folder / c.override).string() : "");
        // A null pointer cannot be turned into the string needed here, so the unset case first
        // sets an empty value and then removes the variable.
        ScopedVariable dataDirs("XDG_DATA_DIRS", c.dataDirs ? c.dataDirs : "");
        if (!c.dataDirs)
            ::unsetenv("XDG_DATA_DIRS");
        Url location;
        ASSERT_TRUE(GetSystem()->getLocation(location, ISystem::kDeploymentLocation));
        EXPECT_EQ(location.getType(), IUrl::kFolder);
        std::string path;
        ASSERT_TRUE(getPosixPath(location, path));
        EXPECT_EQ(path, c.expected);
    }
    // Unlike the settings and application folders, this one is only named: the last case returned
    // the path, yet nothing was created there.
    EXPECT_FALSE(fs::exists(folder / "shipped")) << "the deployment folder is not made";
}

// A registered file type is found by its extension after the built-in ones, once per extension,
// and takes a new description through an update.
TEST(FileTypeRegistryTest, RegisteredTypesAreFoundByTheirExtension) {
    IFileTypeRegistry* registry = GetFileTypeRegistry();
    const FileType own("Own Things", "ownthing", "application/x.own-thing");
    // The registry keeps the type after the test, so when the tests are repeated in one process
    // the registration is refused. The lookup then stands in for it.
    EXPECT_TRUE(registry->registerFileType(own) || registry->findFileTypeByExtension(u8("ownthing")));
    EXPECT_FALSE(registry->registerFileType(own)) << "known already";
    // The extension decides, ignoring case: "TXT" collides with the built-in txt although the
    // description is new.
    EXPECT_FALSE(registry->registerFileType(FileType("Text again", "TXT", "text/plain"))) << "a built-in extension";
    EXPECT_FALSE(registry->registerFileType(FileType("No extension", "", "x/y")));
    const FileType* found = registry->findFileTypeByExtension(u8("OWNTHING"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(u8(found->mimeType), "application/x.own-thing");
    // The entry to change is found by its extension, and the new description shows in the next
    // lookup. An extension that was not registered is refused and is not added by the attempt.
    EXPECT_TRUE(registry->updateFileType(FileType("Eigene Dinge", "ownthing", "application/x.own-thing")));
    EXPECT_EQ(u8(registry->findFileType(Url(u8("file:///a/b.ownthing")))->description), "Eigene Dinge");
    EXPECT_FALSE(registry->updateFileType(FileType("Unknown", "neverregistered", "")));
    EXPECT_EQ(registry->findFileTypeByExtension(u8("neverregistered")), nullptr);
}

// A protocol's locations go to the file system its handler gives for their host; the latest
// registration answers, and what is refused for such locations stays refused.
class HostFolders : public Unknown, public IProtocolHandler, public IFileSystem {
public:
    // Inside the parentheses the name means the parameter, which hides the member of the same
    // name.
    explicit HostFolders(const char* protocol) : protocol(u8(protocol)) {}
    // One reference count, the one in Unknown, serves both interfaces.
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IProtocolHandler)
        QUORIX_QUERY_INTERFACE(iid, object, IFileSystem)
        return Unknown::queryInterface(iid, object);
    }
    const String& getProtocol() override { return protocol; }
    // Only the host "known" has a file system. The returned pointer carries its own reference,
    // which the caller has to release.
    IFileSystem* getFileSystem(const String& hostName) override {
        if (hostName != u8("known"))
            return nullptr;
        retain();
        return this;
    }
    // Looks at the path alone, since the host was already decided in getFileSystem.
    bool fileExists(const IUrl& url) override { return url.getPath() == u8("there"); }
    bool isCaseSensitive() override { return true; }
    void setCaseSensitive(bool) override {}
    // Returns true and counts the call, so a test can tell which of several handlers was reached.
    bool removeFile(const IUrl&, int32) override { return ++removed > 0; }
    bool removeFolder(const IUrl&, int32) override { return false; }
    bool renameFile(const IUrl&, const String&, int32) override { return false; }
    // Moving, copying and replacing report success here. A false from the global file system
    // therefore cannot come from this handler.
    bool moveFile(const IUrl&, const IUrl&, int32, IUnknown*) override { return true; }
    bool copyFile(const IUrl&, const IUrl&, int32, IUnknown*) override { return true; }
    IStream* openStream(const IUrl&, int32, int32) override { return nullptr; }
    bool createFolder(const IUrl&) override { return false; }
    bool replaceFile(const IUrl&, const IUrl&, int32) override { return true; }
    IFileIterator* newIterator(const IUrl&, int32) override { return nullptr; }
    bool getFileInfo(FileInfo&, const IUrl&) override { return false; }
    bool getVolumeInfo(VolumeInfo&, const IUrl&) override { return false; }
    IFileIterator* newVolumeIterator() override { return nullptr; }
    bool isLocalFile(const IUrl&) override { return false; }
    bool isWriteProtected(const IUrl&) override { return false; }
    int32 getLastError() override { return kNoError; }
    String& getErrorText(String& text, int32) override { return text; }

    String protocol;
    int removed = 0;
};

TEST(ProtocolRegistryTest, LocationsOfARegisteredProtocolReachItsFileSystem) {
    // The registry is another interface of the global file system object, so registrations take
    // effect on the calls made through GetFileSystem below.
    auto registry = queryInterfacePtr<IProtocolRegistry>(GetFileSystem());
    ASSERT_NE(registry, nullptr);
    auto first = adopt(new HostFolders("things"));
    auto second = adopt(new HostFolders("things"));
    auto native = adopt(new HostFolders("file"));
    // The protocol "file" is already served natively and cannot be taken over.
    EXPECT_EQ(registry->registerProtocol(native.get()), kResultFalse);
    EXPECT_EQ(registry->registerProtocol(first.get()), kResultOk);
    // The same handler is refused a second time, while another handler for the same protocol is
    // accepted further down.
    EXPECT_EQ(registry->registerProtocol(first.get()), kResultFalse);
    const Url there(u8("things://known/there"));
    EXPECT_TRUE(GetFileSystem()->fileExists(there));
    EXPECT_FALSE(GetFileSystem()->fileExists(Url(u8("things://known/elsewhere"))));
    EXPECT_FALSE(GetFileSystem()->fileExists(Url(u8("things://stranger/there")))) << "no file system for the host";
    EXPECT_TRUE(GetFileSystem()->removeFile(there, 0));
    EXPECT_EQ(first->removed, 1);
    // Both locations belong to the handler and its moveFile would return true, so the refusal is
    // made before the handler is asked.
    EXPECT_FALSE(GetFileSystem()->moveFile(Url(u8("things://known/a")), there, 0, nullptr));

    EXPECT_EQ(registry->registerProtocol(second.get()), kResultOk);
    GetFileSystem()->removeFile(there, 0);
    EXPECT_EQ(second->removed, 1) << "the latest registration answers";
    // Taking out the latest handler brings the earlier one back: the next removal raises its count
    // from 1 to 2, and the second stays at 1.
    EXPECT_EQ(registry->unregisterProtocol(second.get()), kResultOk);
    GetFileSystem()->removeFile(there, 0);
    EXPECT_EQ(first->removed, 2);
    EXPECT_EQ(registry->unregisterProtocol(first.get()), kResultOk);
    // A handler that is no longer registered cannot be taken out again. With the last one gone,
    // the location that existed before is no longer found.
    EXPECT_EQ(registry->unregisterProtocol(first.get()), kResultFalse);
    EXPECT_FALSE(GetFileSystem()->fileExists(there));
}

TEST(ExecutableImageTest, ImagePathsAreNativeUrls) {
    char buffer[4096];
    // The link text comes without a terminating zero, so the string is built from the returned
    // length. A failure gives -1 and stops the test in the next line.
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    ASSERT_GT(length, 0);
    std::string self(buffer, size_t(length));

    Url image;
    ASSERT_TRUE(GetExecutableLoader()->getMainImage()->getPath(image));
    EXPECT_EQ(image.getType(), IUrl::kFile);
    std::string path;
    ASSERT_TRUE(getPosixPath(image, path));
    EXPECT_EQ(path, self);
    String name;
    image.getName(name, false);
    // Without the extension the name equals that of the test program, so renaming the build target
    // means changing this text.
    EXPECT_EQ(u8(name), "framework_object_tests");

    // The loader finds an image from an address inside it. The address of a function from the
    // system library serves here, which must lead to that library and not to the test program.
    IExecutableImage* library = GetExecutableLoader()->getImage(reinterpret_cast<void*>(&GetSignalHandler));
    ASSERT_NE(library, nullptr);
    ASSERT_TRUE(library->getPath(image));
    image.getName(name, true);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // It lets a version number follow the .so.
    EXPECT_EQ(u8(name).rfind("libquorixsystem.so", 0), 0u);
}

}  // namespace
