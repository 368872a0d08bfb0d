/*
 * Opens packages as zip files, as folders and from memory through the shared package handler, and
 * checks which names, bytes and errors come back. Small helpers turn streams and names into plain
 * strings, so that most checks are simple comparisons. Writing to a zip goes through a queue:
 * tasks are added first and run when the package is written, while a folder package writes
 * straight through its streams. Names that climb out, absolute names and links that lead outside
 * are tried against both kinds. The mounting test changes state in the handler, so it unmounts
 * what it mounted.
 */
#include "native_url.h"
#include "quorix/packages/package.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace Quorix {
namespace {

using Test::nativeUrl;

namespace fs = std::filesystem;

const fs::path kData = fs::path(TESSALY_DATA_DIR) / "packages";

// Reads from the current position until a read gives zero or less. An error therefore ends the
// text like the end of the stream does, and shows up as a shorter string in the comparison.
std::string readAll(IStream* stream) {
    std::string bytes;
    char buffer[97];  // an odd size, so reads end inside the deflated blocks
    for (int32 n; (n = stream->read(buffer, int32(sizeof(buffer)))) > 0;)
        bytes.append(buffer, size_t(n));
    return bytes;
}

// A file that cannot be opened fails the test here and gives an empty string.
std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string memberText(IPackage& package, const char* name) {
    auto stream = adopt(package.openStream(String::fromUTF8(name), FileMode::kRead, 0));
    return stream ? readAll(stream.get()) : std::string("<none>");
}

// Names are kept in index order, so the comparisons below check the order of the members too.
std::vector<std::string> memberNames(IPackage& package) {
    std::vector<std::string> names;
    int32 count = package.countMembers();
    for (int32 i = 0; i < count; i++) {
        String name;
        EXPECT_TRUE(package.getMemberName(i, name));
        names.push_back(MutableCString(name, Encoding::kUTF8).text());
    }
    return names;
}

// A failure prints the handler's own message and gives back a null pointer. Callers still have to
// assert on the result before they use it.
AutoPtr<IPackage> openPackage(const Url& location, int32 mode = FileMode::kRead) {
    AutoPtr<IPackage> package;
    PackageError error;
    EXPECT_TRUE(GetPackageHandler()->openPackage(location, mode, package.receive(), &error))
        << MutableCString(error.message, Encoding::kUTF8).text();
    return package;
}

// Writes the given bytes, or fails.
class BytesTask : public Unknown, public IPackageTask {
public:
    explicit BytesTask(std::string bytes, bool fails = false) : bytes(std::move(bytes)), fails(fails) {}
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IPackageTask)
        return Unknown::queryInterface(iid, object);
    }
    // A short write counts as a failure, so a member cut off halfway cannot pass as written.
    tresult run(IStream& stream, IUnknown*) override {
        if (fails)
            return kResultFailed;
        return stream.write(bytes.data(), int32(bytes.size())) == int32(bytes.size()) ? kResultOk : kResultFailed;
    }

private:
    std::string bytes;
    bool fails;
};

// The callers pass the pointer of a temporary that lets go at the end of the statement, while the
// task runs only in a later writePackage. The queue must therefore hold a reference of its own.
AutoPtr<IPackageTask> bytesTask(const char* bytes, bool fails = false) {
    return adopt<IPackageTask>(new BytesTask(bytes, fails));
}

//------------------------------------------------------------------------------------------
// Member names
//------------------------------------------------------------------------------------------

TEST(PackageMemberNameTest, NormalisesNamesInsideThePackage) {
    // Backslashes become slashes, empty and "." parts drop out, and ".." takes back the part
    // before it: "a/b/../../c" goes down two, back two, and leaves "c". Only a part that is
    // exactly ".." steps back, so "..a" and "b.." stay as they are.
    struct Case {
        std::string name;
        const char* normalised;
    } cases[] = {
        {"a.txt", "a.txt"},
        {"presets/a.txt", "presets/a.txt"},
        {"./presets//a.txt", "presets/a.txt"},
        {"presets/a.txt/", "presets/a.txt"},
        {"presets\\a.txt", "presets/a.txt"},
        {"presets/../a.txt", "a.txt"},
        {"a/b/../../c", "c"},
        {"..a/b..", "..a/b.."},
        {"ab:c", "ab:c"},  // a colon past the first character is part of a name
    };
    for (const auto& test : cases) {
        // The old content shows that the result replaces the string and is not appended to it.
        std::string out = "stale";
        EXPECT_TRUE(normalizeMemberName(test.name, out)) << test.name;
        EXPECT_EQ(out, test.normalised) << test.name;
    }
}

TEST(PackageMemberNameTest, RefusesAbsoluteAndClimbingNames) {
    // "presets/../../escaped" goes down one part and back two, so it climbs out. "a/..", "." and
    // "./" climb nowhere but leave no name at all. The name with a null byte needs its length of
    // 3, as it would otherwise end after "a" and be a valid name.
    const std::string cases[] = {
        "",  "/etc/passwd", "\\etc\\passwd", "C:escaped", "c:/escaped", "..", "../escaped", "..\\escaped",
        "presets/../../escaped", "a/..", ".", "./", std::string("a\0b", 3),
        // A drive after "./" or a step back: the normalised name would be refused later.
        "./C:escaped", "x/../c:escaped",
    };
    for (const auto& name : cases) {
        std::string out = "stale";
        EXPECT_FALSE(normalizeMemberName(name, out)) << name;
        // A refusal clears the string, so a caller cannot go on with a stale or half-built name.
        EXPECT_TRUE(out.empty()) << name;
    }
}

TEST(PackageMemberNameTest, ReadsUtf16Names) {
    std::string out;
    // The overload for String gives back UTF-8: the two-byte and the three-byte character must
    // survive the conversion while the "./" between them drops out.
    ASSERT_TRUE(normalizeMemberName(String::fromUTF8("Pr\xC3\xA9sets/./\xE2\x82\xAC.txt"), out));
    EXPECT_EQ(out, "Pr\xC3\xA9sets/\xE2\x82\xAC.txt");
    EXPECT_FALSE(normalizeMemberName(String::fromASCII("../x"), out));
}

//------------------------------------------------------------------------------------------
// Zip packages
//------------------------------------------------------------------------------------------

TEST(ZipPackageTest, ListsAndReadsMembers) {
    auto package = openPackage(nativeUrl(kData / "members.zip"));
    ASSERT_TRUE(package);
    EXPECT_FALSE(package->isFolder());
    // The order is that of the archive, not of the alphabet, and the folder "presets" is not
    // counted as a member.
    EXPECT_EQ(memberNames(*package), (std::vector<std::string>{"readme.txt", "presets/a.txt", "presets/b.txt"}));

    EXPECT_EQ(memberText(*package, "readme.txt"), "Hello from a zip package.\n");
    EXPECT_EQ(memberText(*package, "presets/a.txt"), "first preset\n");
    std::string second;
    // 200 times 14 characters make 2800 bytes, far more than the 97-byte buffer of readAll, so the
    // member is inflated over many reads.
    for (int i = 0; i < 200; i++)
        second += "second preset ";
    EXPECT_EQ(memberText(*package, "presets/b.txt"), second);  // deflated
    // Names are normalised before the lookup, so another spelling of "presets/b.txt" finds the
    // same member.
    EXPECT_EQ(memberText(*package, "./presets\\b.txt"), second);
    EXPECT_EQ(memberText(*package, "missing.txt"), "<none>");
    EXPECT_EQ(memberText(*package, "../members.zip"), "<none>");
    EXPECT_EQ(memberText(*package, "/readme.txt"), "<none>");
    EXPECT_EQ(memberText(*package, "presets"), "<none>");

    EXPECT_TRUE(package->fileExists(String::fromASCII("presets")));
    EXPECT_TRUE(package->fileExists(String::fromASCII("presets/../readme.txt")));
    EXPECT_FALSE(package->fileExists(String::fromASCII("../members.zip")));
    EXPECT_FALSE(package->fileExists(String::fromASCII("missing.txt")));

    // Members are written through the deferred writer only.
    EXPECT_EQ(package->openStream(String::fromASCII("new.txt"), FileMode::kCreate, 0), nullptr);
}

TEST(ZipPackageTest, AMemberIsOpenedByTheNameItIsListedUnder) {
    // The stored name is no valid UTF-8 ("\xC1\xA2" is an overlong form), though libzip takes it
    // for UTF-8.
    auto package = openPackage(nativeUrl(kData / "overlong-name.zip"));
    ASSERT_TRUE(package);
    ASSERT_EQ(package->countMembers(), 1);
    String name;
    // The name is taken from the package and not spelled out here. What matters is the round trip:
    // whatever name the list gives must lead back to the member when it is passed in again.
    ASSERT_TRUE(package->getMemberName(0, name));
    EXPECT_TRUE(package->fileExists(name));
    auto stream = adopt(package->openStream(name, FileMode::kRead, 0));
    ASSERT_TRUE(stream);
    EXPECT_EQ(readAll(stream.get()), "odd name\n");
}

TEST(ZipPackageTest, SeeksInADeflatedMember) {
    auto package = openPackage(nativeUrl(kData / "members.zip"));
    ASSERT_TRUE(package);
    auto stream = adopt(package->openStream(String::fromASCII("presets/b.txt"), FileMode::kRead, 0));
    ASSERT_TRUE(stream);
    char buffer[20] = {};
    ASSERT_EQ(stream->read(buffer, 20), 20);
    EXPECT_EQ(stream->seek(3, IStream::kSeekSet), 3);  // backwards: starts the member again
    ASSERT_EQ(stream->read(buffer, 11), 11);
    // The text repeats "second preset ", so from offset 3 the next 11 characters are "ond preset
    // ".
    EXPECT_EQ(std::string(buffer, 11), "ond preset ");
    // The member has 2800 bytes, so four before the end is 2796. The read of 20 that follows gets
    // just the 4 that are left.
    EXPECT_EQ(stream->seek(-4, IStream::kSeekEnd), 2796);
    ASSERT_EQ(stream->read(buffer, 20), 4);
    EXPECT_EQ(std::string(buffer, 4), "set ");
    // A position before the start is refused with -1, and so is writing to a member opened for
    // reading.
    EXPECT_EQ(stream->seek(-1, IStream::kSeekSet), -1);
    EXPECT_EQ(stream->write("x", 1), -1);
}

TEST(ZipPackageTest, RefusesUnsafeOrBrokenFiles) {
    // The member is reported as it is stored in the archive, not normalised, and the index is its
    // place there. When the file as a whole is at fault the name is empty and the index is -1. In
    // duplicate.zip the two names clash only after normalising: "./a.txt" is the same member as
    // "a.txt".
    struct Case {
        const char* file;
        PackageError::Code code;
        const char* member;
        int64 index;
    } cases[] = {
        {"climbing.zip", PackageError::kUnsafeMember, "../escaped.txt", 1},
        {"absolute.zip", PackageError::kUnsafeMember, "/tmp/escaped.txt", 1},
        {"climbing-inside.zip", PackageError::kUnsafeMember, "presets/../../escaped.txt", 0},
        {"backslash.zip", PackageError::kUnsafeMember, "..\\escaped.txt", 0},
        {"drive.zip", PackageError::kUnsafeMember, "C:/escaped.txt", 0},
        {"duplicate.zip", PackageError::kDuplicateMember, "./a.txt", 1},
        {"notazip.zip", PackageError::kMalformed, "", -1},
        {"missing.zip", PackageError::kCannotOpen, "", -1},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.file);
        if (std::string(test.file) != "missing.zip") {
            // Makes an absent data file fail with its own message, and not as a wrong error code
            // further down.
            ASSERT_TRUE(fs::exists(kData / test.file));
        }
        AutoPtr<IPackage> package;
        PackageError error;
        EXPECT_FALSE(GetPackageHandler()->openPackage(nativeUrl(kData / test.file), FileMode::kRead,
                                                      package.receive(), &error));
        EXPECT_FALSE(package);
        EXPECT_EQ(error.code, test.code);
        EXPECT_EQ(error.member, test.member);
        EXPECT_EQ(error.index, test.index);
        EXPECT_FALSE(error.message.isEmpty());

        // The same bytes from memory.
        if (test.code != PackageError::kCannotOpen) {
            // Both ways of opening must come to the same verdict. The missing file is left out
            // since it has no bytes to hand over.
            std::string bytes = fileBytes(kData / test.file);
            PackageError memoryError;
            EXPECT_FALSE(GetPackageHandler()->openMemoryPackage(bytes.data(), int32(bytes.size()),
                                                                package.receive(), &memoryError));
            EXPECT_EQ(memoryError.code, test.code);
            EXPECT_EQ(memoryError.member, test.member);
        }
    }
}

TEST(ZipPackageTest, OpensFromMemory) {
    std::string bytes = fileBytes(kData / "members.zip");
    AutoPtr<IPackage> package;
    PackageError error;
    ASSERT_TRUE(GetPackageHandler()->openMemoryPackage(bytes.data(), int32(bytes.size()), package.receive(), &error));
    // The buffer is overwritten in place at the same size, so a package that still pointed into it
    // would read zero bytes and fail the next check.
    bytes.assign(bytes.size(), '\0');  // the package keeps a copy
    EXPECT_EQ(memberText(*package, "presets/a.txt"), "first preset\n");
    EXPECT_EQ(package->countMembers(), 3);

    // A package from memory does offer the writer interface, but it has no file to write to.
    // Adding a task and writing are both refused, so having the interface does not mean that
    // writing works.
    auto writer = queryInterfacePtr<IPackageWriter>(package.get());
    ASSERT_TRUE(writer);
    EXPECT_FALSE(writer->addTask(String::fromASCII("new.txt"), bytesTask("new").get(), 0));
    EXPECT_FALSE(writer->writePackage(&error));
    EXPECT_EQ(error.code, PackageError::kCannotWrite);

    // No bytes at all count as a malformed package, not as one that cannot be opened.
    EXPECT_FALSE(GetPackageHandler()->openMemoryPackage(nullptr, 0, package.receive(), &error));
    EXPECT_EQ(error.code, PackageError::kMalformed);
}

TEST(ZipPackageTest, WritesQueuedMembersWhenThePackageIsWritten) {
    Quorix::Test::TemporaryFolder folder;
    fs::path file = fs::path(folder.path) / "new.zip";
    auto package = openPackage(nativeUrl(file), FileMode::kCreate);
    ASSERT_TRUE(package);
    auto writer = queryInterfacePtr<IPackageWriter>(package.get());
    ASSERT_TRUE(writer);

    // The queue is keyed by the normalised name: "./presets/a.txt" replaces the task for
    // "presets/a.txt", so "first" wins over "old". With stored.txt that makes two tasks, as the
    // two refused names are not queued.
    EXPECT_TRUE(writer->addTask(String::fromASCII("presets/a.txt"), bytesTask("old").get(), 0));
    EXPECT_TRUE(writer->addTask(String::fromASCII("./presets/a.txt"), bytesTask("first").get(), 0));
    EXPECT_TRUE(writer->addTask(String::fromASCII("stored.txt"), bytesTask("kept as it is").get(), IPackageWriter::kStore));
    EXPECT_FALSE(writer->addTask(String::fromASCII("../escaped.txt"), bytesTask("no").get(), 0));
    EXPECT_FALSE(writer->addTask(String::fromASCII("/tmp/escaped.txt"), bytesTask("no").get(), 0));
    EXPECT_EQ(writer->countTasks(), 2);
    EXPECT_FALSE(fs::exists(file));  // nothing is written before the package is

    PackageError error;
    ASSERT_TRUE(writer->writePackage(&error)) << MutableCString(error.message, Encoding::kUTF8).text();
    // Writing empties the queue, so the next write does not run these tasks again.
    EXPECT_EQ(writer->countTasks(), 0);
    // The package that wrote the file lists and reads the new members without being opened again.
    EXPECT_EQ(memberNames(*package), (std::vector<std::string>{"presets/a.txt", "stored.txt"}));
    EXPECT_EQ(memberText(*package, "presets/a.txt"), "first");
    EXPECT_FALSE(fs::exists(fs::path(folder.path) / "escaped.txt"));

    // A second write adds to and replaces the members written before; a stream opened before
    // goes on reading the old member.
    auto before = adopt(package->openStream(String::fromASCII("presets/a.txt"), FileMode::kRead, 0));
    EXPECT_TRUE(writer->addTask(String::fromASCII("presets/a.txt"), bytesTask("replaced").get(), 0));
    EXPECT_TRUE(writer->addTask(String::fromASCII("presets/b.txt"), bytesTask("second").get(), 0));
    ASSERT_TRUE(writer->writePackage(&error));
    EXPECT_EQ(readAll(before.get()), "first");

    auto reopened = openPackage(nativeUrl(file));
    ASSERT_TRUE(reopened);
    // A replaced member keeps its place and a new one goes to the end. stored.txt had no task in
    // the second write and is carried over unchanged.
    EXPECT_EQ(memberNames(*reopened), (std::vector<std::string>{"presets/a.txt", "stored.txt", "presets/b.txt"}));
    EXPECT_EQ(memberText(*reopened, "presets/a.txt"), "replaced");
    EXPECT_EQ(memberText(*reopened, "stored.txt"), "kept as it is");
    EXPECT_EQ(memberText(*reopened, "presets/b.txt"), "second");

    // Opened for reading, it takes no tasks.
    auto readOnly = queryInterfacePtr<IPackageWriter>(reopened.get());
    // The writer interface is there in read mode too; it is addTask that refuses.
    EXPECT_FALSE(readOnly->addTask(String::fromASCII("c.txt"), bytesTask("c").get(), 0));
}

TEST(ZipPackageTest, AFailedTaskLeavesTheFileAsItWas) {
    Quorix::Test::TemporaryFolder folder;
    fs::path file = fs::path(folder.path) / "kept.zip";
    auto package = openPackage(nativeUrl(file), FileMode::kCreate);
    ASSERT_TRUE(package);
    auto writer = queryInterfacePtr<IPackageWriter>(package.get());
    ASSERT_TRUE(writer->addTask(String::fromASCII("a.txt"), bytesTask("a").get(), 0));
    // The error argument is optional and may be null.
    ASSERT_TRUE(writer->writePackage(nullptr));
    std::string written = fileBytes(file);

    // A task that would succeed is queued ahead of the failing one, so a write that applied its
    // tasks one by one would show up as a changed a.txt.
    ASSERT_TRUE(writer->addTask(String::fromASCII("a.txt"), bytesTask("changed").get(), 0));
    ASSERT_TRUE(writer->addTask(String::fromASCII("presets/b.txt"), bytesTask("", true).get(), 0));
    PackageError error;
    EXPECT_FALSE(writer->writePackage(&error));
    EXPECT_EQ(error.code, PackageError::kCannotWrite);
    // The error names the member whose task failed.
    EXPECT_EQ(error.member, "presets/b.txt");
    // A failed write drops the whole queue, the good task included. To try again, a caller has to
    // add its tasks anew.
    EXPECT_EQ(writer->countTasks(), 0);
    // The file is compared byte for byte, which also rules out a rewrite with the same members.
    // The open package must stay usable as well and read the old text.
    EXPECT_EQ(fileBytes(file), written);
    EXPECT_EQ(memberText(*package, "a.txt"), "a");
}

//------------------------------------------------------------------------------------------
// Folder packages
//------------------------------------------------------------------------------------------

TEST(FolderPackageTest, ListsAndReadsMembers) {
    // A folder Url, and a path that names an existing folder, both open as folders.
    for (auto location : {nativeUrl(kData / "folder", IUrl::kFolder), nativeUrl(kData / "folder", IUrl::kFile)}) {
        auto package = openPackage(location);
        ASSERT_TRUE(package);
        EXPECT_TRUE(package->isFolder());
        // Directory iteration has no order of its own, so this expects the package to list its
        // members by name.
        EXPECT_EQ(memberNames(*package), (std::vector<std::string>{"presets/a.txt", "readme.txt"}));
        EXPECT_EQ(memberText(*package, "readme.txt"), "Hello from a folder package.\n");
        EXPECT_EQ(memberText(*package, "presets\\a.txt"), "first preset\n");
        EXPECT_EQ(memberText(*package, "presets/../readme.txt"), "Hello from a folder package.\n");
        // Files beside the folder are outside the package.
        EXPECT_TRUE(fs::exists(kData / "members.zip"));
        EXPECT_EQ(memberText(*package, "../members.zip"), "<none>");
        EXPECT_EQ(memberText(*package, (kData / "members.zip").c_str()), "<none>");
        EXPECT_FALSE(package->fileExists(String::fromASCII("../members.zip")));
        EXPECT_TRUE(package->fileExists(String::fromASCII("presets")));
    }
}

TEST(FolderPackageTest, WritesMembersAndTheirFolders) {
    Quorix::Test::TemporaryFolder folder;
    fs::path root = fs::path(folder.path) / "package";
    auto package = openPackage(nativeUrl(root, IUrl::kFolder), FileMode::kCreate);
    ASSERT_TRUE(package);
    {
        // Opening for creation also makes the missing folders "presets" and "user". The block ends
        // the stream's life, so the bytes have reached the file before it is read back below.
        auto stream = adopt(package->openStream(String::fromASCII("presets/user/a.txt"), FileMode::kCreate, 0));
        ASSERT_TRUE(stream);
        EXPECT_EQ(stream->write("abc", 3), 3);
    }
    EXPECT_EQ(fileBytes(root / "presets/user/a.txt"), "abc");
    EXPECT_EQ(package->openStream(String::fromASCII("../escaped.txt"), FileMode::kCreate, 0), nullptr);
    EXPECT_FALSE(fs::exists(fs::path(folder.path) / "escaped.txt"));
    // The list includes a member created after the package was opened.
    EXPECT_EQ(memberNames(*package), (std::vector<std::string>{"presets/user/a.txt"}));
    // A folder package has no deferred writer.
    EXPECT_FALSE(queryInterfacePtr<IPackageWriter>(package.get()));
}

TEST(FolderPackageTest, LinksDoNotLeadOutOfThePackage) {
    Quorix::Test::TemporaryFolder folder;
    fs::path root = fs::path(folder.path) / "package";
    fs::path outside = fs::path(folder.path) / "outside";
    fs::create_directories(root);
    fs::create_directories(outside);
    std::ofstream(outside / "secret.txt") << "secret";
    std::ofstream(root / "inside.txt") << "inside";
    // Three links: a folder outside, a file outside, and a file inside the package. The first two
    // must be refused, the third may be followed.
    fs::create_directory_symlink(outside, root / "link");
    fs::create_symlink(outside / "secret.txt", root / "secret.txt");
    fs::create_symlink(root / "inside.txt", root / "alias.txt");

    auto package = openPackage(nativeUrl(root, IUrl::kFolder));
    ASSERT_TRUE(package);
    // The name itself is harmless, with no ".." and no leading slash, so checking names is not
    // enough. The refusal has to come from where the link leads on disk.
    EXPECT_EQ(memberText(*package, "link/secret.txt"), "<none>");
    EXPECT_EQ(memberText(*package, "secret.txt"), "<none>");
    EXPECT_FALSE(package->fileExists(String::fromASCII("link/secret.txt")));
    EXPECT_EQ(package->openStream(String::fromASCII("link/new.txt"), FileMode::kCreate, 0), nullptr);
    EXPECT_FALSE(fs::exists(outside / "new.txt"));
    EXPECT_EQ(memberText(*package, "alias.txt"), "inside");  // a link that stays inside is followed
    // Links are left out of the list, even alias.txt, which was read just above. A member can
    // therefore be opened without being listed.
    EXPECT_EQ(memberNames(*package), (std::vector<std::string>{"inside.txt"}));
}

TEST(PackageHandlerTest, RefusesWhatItCannotOpen) {
    // In turn: a scheme the handler does not open, an empty Url, a folder that is not there, and
    // an existing zip file asked for with kWrite.
    struct Case {
        Url location;
        int32 mode;
        PackageError::Code code;
    } cases[] = {
        {Url(String::fromASCII("http://example/a.zip")), FileMode::kRead, PackageError::kCannotOpen},
        {Url(), FileMode::kRead, PackageError::kCannotOpen},
        {nativeUrl(kData / "missing", IUrl::kFolder), FileMode::kRead, PackageError::kCannotOpen},
        {nativeUrl(kData / "members.zip"), FileMode::kWrite, PackageError::kCannotOpen},
    };
    for (const auto& test : cases) {
        AutoPtr<IPackage> package;
        PackageError error;
        EXPECT_FALSE(GetPackageHandler()->openPackage(test.location, test.mode, package.receive(), &error));
        EXPECT_EQ(error.code, test.code);
        EXPECT_FALSE(package);
    }
    // A refused open for reading must not create the folder it was asked for.
    EXPECT_FALSE(fs::exists(kData / "missing"));
}

//------------------------------------------------------------------------------------------
// Mounting
//------------------------------------------------------------------------------------------

TEST(PackageHandlerTest, MountedPackagesAreReachedByTheirName) {
    IPackageHandler* handler = GetPackageHandler();
    auto zip = openPackage(nativeUrl(kData / "members.zip"));
    auto folder = openPackage(nativeUrl(kData / "folder", IUrl::kFolder));
    ASSERT_TRUE(zip && folder);
    // The two names differ only in case and must be kept apart, both when mounting and when a Url
    // is looked up.
    String zipName = String::fromASCII("skin");
    String folderName = String::fromASCII("Skin");
    ASSERT_TRUE(handler->mountPackage(zipName, zip.get()));
    ASSERT_TRUE(handler->mountPackage(folderName, folder.get()));
    // Refused in turn: a name already taken, a name with a slash, which would read as name and
    // path in a Url, an empty name, and a null package.
    EXPECT_FALSE(handler->mountPackage(zipName, folder.get()));
    EXPECT_FALSE(handler->mountPackage(String::fromASCII("a/b"), folder.get()));
    EXPECT_FALSE(handler->mountPackage(String(), folder.get()));
    EXPECT_FALSE(handler->mountPackage(String::fromASCII("none"), nullptr));

    struct Case {
        const char* url;
        const char* content;
    } cases[] = {
        {"package://skin/readme.txt", "Hello from a zip package.\n"},
        {"package://skin/presets/a.txt", "first preset\n"},
        {"package://Skin/readme.txt", "Hello from a folder package.\n"},
        {"package://skin/../members.zip", "<none>"},
        {"package://other/readme.txt", "<none>"},
        {"file://skin/readme.txt", "<none>"},
    };
    for (const auto& test : cases) {
        Url url(String::fromASCII(test.url));
        auto stream = adopt(handler->openStream(url, FileMode::kRead, 0));
        EXPECT_EQ(stream ? readAll(stream.get()) : std::string("<none>"), test.content) << test.url;
        // fileExists and openStream must agree for each of these files.
        EXPECT_EQ(handler->fileExists(url), stream != nullptr) << test.url;
    }

    // The mounted names, in the order of their names (only those of this test are mounted).
    std::vector<std::string> names;
    String name;
    for (int32 i = 0; i < handler->countMountedPackages(); i++)
        if (handler->getMountedPackageName(i, name))
            names.push_back(MutableCString(name, Encoding::kUTF8).text());
    // Capitals sort before small letters, so "Skin" comes first although it was mounted second.
    EXPECT_EQ(names, (std::vector<std::string>{"Skin", "skin"}));
    EXPECT_FALSE(handler->getMountedPackageName(-1, name));
    EXPECT_FALSE(handler->getMountedPackageName(handler->countMountedPackages(), name));

    // The caller gets a reference to let go of, hence adopt, and it is the same object that was
    // mounted, not a copy.
    auto mounted = adopt(handler->getMountedPackage(zipName));
    EXPECT_EQ(mounted.get(), zip.get());
    EXPECT_TRUE(handler->unmountPackage(zipName));
    // Unmounting a second time reports false, and the name no longer leads to the package or its
    // files.
    EXPECT_FALSE(handler->unmountPackage(zipName));
    EXPECT_FALSE(handler->getMountedPackage(zipName));
    EXPECT_FALSE(handler->fileExists(Url(String::fromASCII("package://skin/readme.txt"))));
    // The handler outlives this test, so the second package is taken off too and no mounted name
    // is left behind.
    EXPECT_TRUE(handler->unmountPackage(folderName));
}

}  // namespace
}  // namespace Quorix
