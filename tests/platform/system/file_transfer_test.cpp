// The file system on a real temporary folder (and /dev/shm as a second volume): copies made
// aside and renamed when complete, moves across volumes, removals that never follow links,
// the trash, volumes, file information and access-denied errors.
#include "file_tree.h"
#include "native_url.h"
#include "scoped_variable.h"
#include "temporary_folder.h"

#include "quorix/system/errorhandler.h"
#include "quorix/system/system.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace Quorix;
using Quorix::Test::namesInFolder;
using Quorix::Test::nativeUrl;
using Quorix::Test::readTestFile;
using Quorix::Test::ScopedVariable;
using Quorix::Test::TemporaryFolder;
using Quorix::Test::writeTestFile;
namespace fs = std::filesystem;

namespace {

// A transfer progress that calls a function for every report; not counted.
class TransferProgress : public IFileTransferProgress {
public:
    explicit TransferProgress(std::function<bool(int64, int64)> onReport) : onReport(std::move(onReport)) {}
    tresult queryInterface(const UID& iid, void** object) override {
        if (iid == IFileTransferProgress::iid || iid == IUnknown::iid) {
            *object = static_cast<IFileTransferProgress*>(this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    // The tests keep these objects on the stack, so the counts are constant and release deletes
    // nothing; the object has to outlive the transfer it is passed to.
    uint32 retain() override { return 1; }
    uint32 release() override { return 1; }
    // True lets the transfer go on, false cancels it, which the cancel tests below rely on.
    bool onTransferProgress(int64 done, int64 total) override { return onReport(done, total); }

    std::function<bool(int64, int64)> onReport;
};

std::string lastReportedError() {
    String text;
    GetErrorHandler()->getErrorMessage(text);
    MutableCString utf8(text, Encoding::kUTF8);
    return utf8.text();
}


// Gives each test two folders on different volumes, root and other, so a path in one and a path in
// the other force a transfer that a plain rename cannot do.
class FileTransferTest : public ::testing::Test {
protected:
    // An empty path means the temporary folder could not be made. Stopping here matters, since
    // root / "take.wav" would otherwise be a relative path and the tests would write into the
    // working folder. The error handler is process-wide, so errors of earlier tests are cleared
    // too.
    void SetUp() override {
        ASSERT_FALSE(folder.path.empty());
        ASSERT_FALSE(other.path.empty());
        root = folder.path;
        GetErrorHandler()->clear();
    }
    TemporaryFolder folder{"quorix-files"};
    TemporaryFolder other{"quorix-test", "/dev/shm"};  // on the second volume
    fs::path root;
    IFileSystem& files = *GetFileSystem();
};

// In copyFile and moveFile the target comes first and the source second.
TEST_F(FileTransferTest, CopiesNeverOverwriteAndLeaveNothingAside) {
    writeTestFile(root / "take.wav", "new");
    writeTestFile(root / "old.wav", "old");
    // Onto an existing file: refused, the old content stays, nothing else appears.
    EXPECT_FALSE(files.copyFile(nativeUrl(root / "old.wav"), nativeUrl(root / "take.wav"), 0, nullptr));
    EXPECT_EQ(files.getLastError(), IFileSystem::kExists);
    EXPECT_EQ(readTestFile(root / "old.wav"), "old");
    EXPECT_EQ(namesInFolder(root), (std::set<std::string>{"take.wav", "old.wav"}));

    // A file and a folder with a link inside: the link is copied as a link, never followed.
    fs::create_directories(root / "song" / "audio");
    writeTestFile(root / "song" / "audio" / "a.wav", std::string(100000, 'a'));
    writeTestFile(other.path + "/outside.txt", "outside");
    fs::create_symlink(other.path + "/outside.txt", root / "song" / "link");
    std::vector<std::pair<int64, int64>> reports;
    TransferProgress progress([&](int64 done, int64 total) {
        reports.push_back({done, total});
        return true;
    });
    ASSERT_TRUE(files.copyFile(nativeUrl(other.path + "/song", IUrl::kFolder), nativeUrl(root / "song", IUrl::kFolder),
                               0, &progress));
    EXPECT_EQ(readTestFile(other.path + "/song/audio/a.wav"), std::string(100000, 'a'));
    EXPECT_TRUE(fs::is_symlink(other.path + "/song/link"));
    EXPECT_EQ(fs::read_symlink(other.path + "/song/link"), fs::path(other.path + "/outside.txt"));
    ASSERT_FALSE(reports.empty());
    // The last report has done equal to total, and the total is the 100000 bytes of a.wav alone;
    // the link adds nothing to it.
    EXPECT_EQ(reports.back(), (std::pair<int64, int64>{100000, 100000}));
    EXPECT_EQ(namesInFolder(other.path), (std::set<std::string>{"outside.txt", "song"}));

    // A folder into itself: refused, nothing made.
    EXPECT_FALSE(files.copyFile(nativeUrl(root / "song" / "audio" / "song", IUrl::kFolder),
                                nativeUrl(root / "song", IUrl::kFolder), 0, nullptr));
    // The target lies inside its own source here, where a copy could keep finding what it had just
    // made.
    EXPECT_EQ(namesInFolder(root / "song" / "audio"), (std::set<std::string>{"a.wav"}));
}

TEST_F(FileTransferTest, ACanceledCopyRemovesWhatItMade) {
    struct Case {
        const char* what;
        bool folder;
    };
    for (const Case& c : {Case{"file", false}, Case{"folder", true}}) {
        SCOPED_TRACE(c.what);
        fs::path source = root / (std::string("source-") + c.what);
        if (c.folder) {
            fs::create_directories(source / "inner");
            writeTestFile(source / "first.bin", std::string(3000, 'x'));
            writeTestFile(source / "inner" / "second.bin", std::string(20u << 20, 'y'));
        } else
            writeTestFile(source, std::string(20u << 20, 'z'));
        int calls = 0;
        // Says yes to the first report and no to the second: calls becomes 1 and 1 < 2 is true,
        // then 2 and 2 < 2 is false. The copy is thus under way when it stops.
        TransferProgress cancelLater([&](int64, int64) { return ++calls < 2; });
        fs::path target = other.path + std::string("/target-") + c.what;
        EXPECT_FALSE(files.copyFile(nativeUrl(target, c.folder ? IUrl::kFolder : IUrl::kFile),
                                    nativeUrl(source, c.folder ? IUrl::kFolder : IUrl::kFile), 0, &cancelLater));
        EXPECT_EQ(files.getLastError(), IFileSystem::kCanceled);
        // Neither the target nor a part of it under another name may remain.
        EXPECT_TRUE(namesInFolder(other.path).empty());
        EXPECT_TRUE(fs::exists(source));
    }
}

TEST_F(FileTransferTest, MovesAcrossVolumesRemoveTheSourceOnlyAfterACompleteCopy) {
    fs::create_directories(root / "kit");
    writeTestFile(root / "kit" / "kick.wav", "kick");
    writeTestFile(root / "snare.wav", "snare");
    // Within one volume: renamed.
    ASSERT_TRUE(files.moveFile(nativeUrl(root / "snare2.wav"), nativeUrl(root / "snare.wav"), 0, nullptr));
    EXPECT_EQ(readTestFile(root / "snare2.wav"), "snare");
    // Across volumes: copied, then the source goes.
    ASSERT_TRUE(files.moveFile(nativeUrl(other.path + "/kit", IUrl::kFolder), nativeUrl(root / "kit", IUrl::kFolder), 0,
                               nullptr));
    EXPECT_FALSE(fs::exists(root / "kit"));
    EXPECT_EQ(readTestFile(other.path + "/kit/kick.wav"), "kick");
    // Onto an existing entry (both volumes): refused, both stay.
    writeTestFile(other.path + "/snare2.wav", "other");
    EXPECT_FALSE(files.moveFile(nativeUrl(other.path + "/snare2.wav"), nativeUrl(root / "snare2.wav"), 0, nullptr));
    EXPECT_EQ(files.getLastError(), IFileSystem::kExists);
    writeTestFile(root / "kick.wav", "here");
    // The same refusal within one volume, where a bare rename() would silently replace the target.
    EXPECT_FALSE(files.moveFile(nativeUrl(root / "kick.wav"), nativeUrl(root / "snare2.wav"), 0, nullptr));
    EXPECT_EQ(readTestFile(root / "snare2.wav"), "snare");
    EXPECT_EQ(readTestFile(root / "kick.wav"), "here");
    EXPECT_EQ(readTestFile(other.path + "/snare2.wav"), "other");
    // A canceled move across volumes leaves the source and no target.
    TransferProgress cancel([](int64, int64) { return false; });
    // Cancels on the very first report. The source is only 5 bytes long, so even a tiny file has
    // to report before the move is complete.
    EXPECT_FALSE(files.moveFile(nativeUrl(other.path + "/moved.wav"), nativeUrl(root / "snare2.wav"), 0, &cancel));
    EXPECT_EQ(readTestFile(root / "snare2.wav"), "snare");
    EXPECT_FALSE(fs::exists(other.path + "/moved.wav"));
}

TEST_F(FileTransferTest, RecursiveRemovalNeverFollowsLinks) {
    fs::create_directories(root / "keep");
    writeTestFile(root / "keep" / "precious.txt", "precious");
    fs::create_directories(root / "gone" / "deeper");
    writeTestFile(root / "gone" / "deeper" / "file.txt", "x");
    // The links sit at two depths, so the top folder and a nested one are both checked for links
    // that would lead the removal into keep.
    fs::create_directory_symlink(root / "keep", root / "gone" / "deeper" / "link");
    fs::create_directory_symlink(root / "keep", root / "gone" / "link");
    EXPECT_FALSE(files.removeFolder(nativeUrl(root / "gone", IUrl::kFolder), 0));  // not empty
    ASSERT_TRUE(files.removeFolder(nativeUrl(root / "gone", IUrl::kFolder), IFileSystem::kRecursive));
    EXPECT_FALSE(fs::exists(root / "gone"));
    EXPECT_EQ(readTestFile(root / "keep" / "precious.txt"), "precious");
    // A link to a folder is no folder to remove.
    fs::create_directory_symlink(root / "keep", root / "alias");
    // Here the link itself is the argument. Following it would empty keep, so the call has to fail
    // even with kRecursive.
    EXPECT_FALSE(files.removeFolder(nativeUrl(root / "alias", IUrl::kFolder), IFileSystem::kRecursive));
    EXPECT_EQ(readTestFile(root / "keep" / "precious.txt"), "precious");
}

TEST_F(FileTransferTest, TheTrashKeepsTheOriginalPathAndRefusesAnotherVolume) {
    // Points the trash at a folder inside root for the length of this test, so the user's own
    // trash is left alone and the trash shares a volume with the files put there.
    ScopedVariable data("XDG_DATA_HOME", (root / "data").string());
    fs::create_directories(root / "songs");
    writeTestFile(root / "songs" / "take 1.wav", "one");
    ASSERT_TRUE(files.removeFile(nativeUrl(root / "songs" / "take 1.wav"), IFileSystem::kToTrash));
    // The same path is removed a second time, so its name in the trash is taken and the second
    // file gets ".2" added, for its content and its info file alike.
    writeTestFile(root / "songs" / "take 1.wav", "two");
    ASSERT_TRUE(files.removeFile(nativeUrl(root / "songs" / "take 1.wav"), IFileSystem::kToTrash));
    fs::path trash = root / "data" / "Trash";
    EXPECT_EQ(readTestFile(trash / "files" / "take 1.wav"), "one");
    EXPECT_EQ(readTestFile(trash / "files" / "take 1.wav.2"), "two");
    for (const char* name : {"take 1.wav.trashinfo", "take 1.wav.2.trashinfo"}) {
        std::string info = readTestFile(trash / "info" / name);
        std::string path;
        DateTime deleted;
        ASSERT_TRUE(ParseTrashInfo(info.data(), uint32(info.size()), path, deleted)) << info;
        // The parsed path has its space back, while the raw text checked below still holds it as
        // %20; both trash entries name the same original path.
        EXPECT_EQ(path, (root / "songs" / "take 1.wav").string());
        EXPECT_GT(deleted.year, 2000);
        EXPECT_NE(info.find("take%201.wav"), std::string::npos);
    }
    EXPECT_EQ((fs::status(trash / "info").permissions() & fs::perms::all), fs::perms::owner_all);
    // A folder goes whole.
    fs::create_directories(root / "songs" / "old");
    ASSERT_TRUE(files.removeFolder(nativeUrl(root / "songs" / "old", IUrl::kFolder), IFileSystem::kToTrash));
    EXPECT_TRUE(fs::is_directory(trash / "files" / "old"));
    // Another volume: refused with its reason, the file stays, no info is left.
    writeTestFile(other.path + "/far.wav", "far");
    EXPECT_FALSE(files.removeFile(nativeUrl(other.path + "/far.wav"), IFileSystem::kToTrash));
    EXPECT_EQ(files.getLastError(), IFileSystem::kOtherVolume);
    EXPECT_EQ(readTestFile(other.path + "/far.wav"), "far");
    EXPECT_EQ(namesInFolder(trash / "info").count("far.wav.trashinfo"), 0u);
}

TEST(TrashInfoTest, ReadsOnlyWellFormedFiles) {
    struct Case {
        const char* text;
        bool ok;
        const char* path;
    };
    // The first two rows are accepted forms: percent escapes, a comment line, either line end and
    // either order of keys. The others break one thing each: the header, a missing date, a
    // relative path, a step up with "..", an escaped zero byte, a cut escape, month 13, a date in
    // words, and no text at all.
    const Case cases[] = {
        {"[Trash Info]\nPath=/home/a/take%201.wav\nDeletionDate=2024-05-06T07:08:09\n", true, "/home/a/take 1.wav"},
        {"# note\n[Trash Info]\r\nDeletionDate=2024-05-06T07:08:09\r\nPath=/x\r\n", true, "/x"},
        {"[Other]\nPath=/x\nDeletionDate=2024-05-06T07:08:09\n", false, ""},
        {"[Trash Info]\nPath=/x\n", false, ""},
        {"[Trash Info]\nPath=relative\nDeletionDate=2024-05-06T07:08:09\n", false, ""},
        {"[Trash Info]\nPath=/a/../etc/passwd\nDeletionDate=2024-05-06T07:08:09\n", false, ""},
        {"[Trash Info]\nPath=/a%00b\nDeletionDate=2024-05-06T07:08:09\n", false, ""},
        {"[Trash Info]\nPath=/a%2\nDeletionDate=2024-05-06T07:08:09\n", false, ""},
        {"[Trash Info]\nPath=/a\nDeletionDate=2024-13-06T07:08:09\n", false, ""},
        {"[Trash Info]\nPath=/a\nDeletionDate=yesterday\n", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Set beforehand so that a refused text can be seen to leave the caller's path as it was.
        std::string path = "untouched";
        DateTime deleted;
        EXPECT_EQ(ParseTrashInfo(c.text, uint32(std::strlen(c.text)), path, deleted), c.ok);
        EXPECT_EQ(path, c.ok ? c.path : "untouched");
    }
}

TEST(MountInfoTest, ReadsLinesWithOptionalFieldsAndEscapes) {
    struct Case {
        const char* line;
        bool ok;
        const char* point;
        const char* type;
        const char* source;
        bool readOnly;
    };
    // The fields before the lone "-" vary in number: the first row has one optional field, the
    // second two, the third none, so the file system type has to be found by the separator and not
    // by counting. \040 is octal for 32, the space in "My Disk". The refused rows lack the
    // separator, the colon in the device number, an absolute mount point, or everything.
    const Case cases[] = {
        {"22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw", true, "/", "ext4", "/dev/sda1", false},
        {"40 22 8:17 / /media/My\\040Disk ro,nosuid shared:5 master:2 - vfat /dev/sdb1 ro", true, "/media/My Disk",
         "vfat", "/dev/sdb1", true},
        {"41 22 0:5 / /proc rw - proc proc rw", true, "/proc", "proc", "proc", false},
        {"41 22 0:5 / /proc rw proc proc rw", false, "", "", "", false},
        {"41 22 05 / /proc rw - proc proc rw", false, "", "", "", false},
        {"41 22 0:5 / relative rw - ext4 /dev/x rw", false, "", "", "", false},
        {"", false, "", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        MountEntry entry;
        ASSERT_EQ(ParseMountInfoLine(c.line, uint32(std::strlen(c.line)), entry), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(entry.mountPoint, c.point);
        EXPECT_EQ(entry.fileSystem, c.type);
        EXPECT_EQ(entry.source, c.source);
        EXPECT_EQ(entry.readOnly, c.readOnly);
    }
    for (const char* type : {"proc", "sysfs", "cgroup2", "devpts"})
        EXPECT_TRUE(IsPseudoFileSystem(type)) << type;
    // tmpfs has no disk behind it but holds users' files, so it does not count as pseudo;
    // /dev/shm, the second volume of these tests, is one.
    for (const char* type : {"ext4", "tmpfs", "vfat", "nfs4"})
        EXPECT_FALSE(IsPseudoFileSystem(type)) << type;
}

TEST_F(FileTransferTest, VolumesAndFileInformation) {
    VolumeInfo here, shared;
    ASSERT_TRUE(files.getVolumeInfo(here, nativeUrl(root, IUrl::kFolder)));
    // Nothing exists at this path yet, so the volume has to be found from the leading part of it
    // that does exist.
    ASSERT_TRUE(files.getVolumeInfo(shared, nativeUrl(other.path + "/not-yet/made.wav")));
    EXPECT_EQ(shared.typeName, String::fromUTF8("tmpfs"));
    EXPECT_EQ(shared.type, VolumeInfo::kLocal);
    EXPECT_FALSE(here.isSameVolume(shared));
    VolumeInfo again;
    ASSERT_TRUE(files.getVolumeInfo(again, nativeUrl(root / "x")));
    EXPECT_TRUE(here.isSameVolume(again));
    EXPECT_GT(here.totalSize, 0);
    // The used share is a fraction, not an integer division that gives 0.
    VolumeInfo half;
    half.totalSize = 3;
    half.freeSize = 1;
    EXPECT_DOUBLE_EQ(half.usedShare(), 2. / 3.);

    std::set<std::string> points;
    AutoPtr<IFileIterator> volumes = adopt(files.newVolumeIterator());
    ASSERT_TRUE(volumes);
    Url point;
    while (volumes->next(point)) {
        EXPECT_EQ(point.getType(), IUrl::kFolder);
        // The root folder's Url has an empty path, so it is written as "/" here to be found in the
        // set below.
        points.insert(point.getPath().isEmpty() ? std::string("/") : toPosixPathText(point));
    }
    EXPECT_EQ(points.count("/"), 1u);
    EXPECT_EQ(points.count("/proc"), 0u);
    EXPECT_EQ(points.count("/sys"), 0u);

    writeTestFile(root / "take.wav", "12345");
    FileInfo info;
    ASSERT_TRUE(files.getFileInfo(info, nativeUrl(root / "take.wav")));
    EXPECT_EQ(info.flags, 0);
    EXPECT_EQ(info.fileSize, 5);
    EXPECT_GT(info.modified.year, 2000);
    ASSERT_TRUE(files.getFileInfo(info, nativeUrl(root, IUrl::kFolder)));
    EXPECT_EQ(info.flags, FileInfo::kFolder);
    FileInfo untouched;
    // A marker value: on failure the caller's FileInfo must keep what it held.
    untouched.fileSize = 77;
    EXPECT_FALSE(files.getFileInfo(untouched, nativeUrl(root / "missing")));
    EXPECT_EQ(untouched.fileSize, 77);
    EXPECT_TRUE(files.isLocalFile(nativeUrl(root / "take.wav")));
    EXPECT_FALSE(files.isLocalFile(nativeUrl(root / "missing")));
}

// Runs the check in a child with its own mount namespace, in which folder is a read-only tmpfs;
// the child's exit code 0 means the check passed, else it is the number of the failed step.
int inReadOnlyFolder(const std::string& folder, const std::function<int()>& check) {
    // The work is done in a child so that the mounts vanish with it and the test process keeps its
    // own view of the file system. The child leaves through _exit in every branch, which skips the
    // exit handlers and static destructors inherited from the test program.
    pid_t child = ::fork();
    if (child == 0) {
        // Where / is a shared mount, mounts made here would otherwise be passed on to the parent;
        // MS_REC with MS_PRIVATE cuts that for / and all mounts below it. Both calls need mount
        // privileges, and 100 tells that one of them failed.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(100);
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") != 0)
            ::_exit(101);
        // The files have to be made while the mount is still writable; the remount below then
        // locks them. A read-only mount refuses writes even from a privileged process, which file
        // permissions would not.
        int made = ::open((folder + "/locked.wav").c_str(), O_WRONLY | O_CREAT, 0644);
        if (made < 0 || ::write(made, "locked", 6) != 6 || ::close(made) != 0 || ::mkdir((folder + "/sub").c_str(), 0755) != 0)
            ::_exit(102);
        if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            ::_exit(103);
        ::_exit(check());
    }
    int status = 0;
    // 200 covers a failed fork, a failed wait and a child ended by a signal. It lies apart from
    // the 1 to 10 of the check below and the 100 to 103 of the setup, so the number alone tells
    // the failed step.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return 200;
    return WEXITSTATUS(status);
}

TEST_F(FileTransferTest, WriteProtectionIsAccessDeniedWithThePath) {
    fs::create_directories(root / "ro");
    writeTestFile(root / "source.wav", "source");
    std::string readOnly = (root / "ro").string();
    // The lambda runs in the child, where a failed EXPECT would be lost to the parent's test
    // result, so each step returns its own number.
    int result = inReadOnlyFolder(readOnly, [&]() {
        IFileSystem& fileSystem = *GetFileSystem();
        GetErrorHandler()->clear();
        if (!fileSystem.isWriteProtected(nativeUrl(readOnly + "/locked.wav")))
            return 1;
        if (!fileSystem.isWriteProtected(nativeUrl(readOnly + "/sub", IUrl::kFolder)))
            return 2;
        // new.wav does not exist; for such a path the answer has to come from the place where it
        // would be made.
        if (!fileSystem.isWriteProtected(nativeUrl(readOnly + "/new.wav")))
            return 3;
        // The source is outside the locked folder, so only the target can be what is denied.
        if (fileSystem.copyFile(nativeUrl(readOnly + "/copy.wav"), nativeUrl(root / "source.wav"), 0, nullptr))
            return 4;
        if (fileSystem.getLastError() != IFileSystem::kAccessDenied)
            return 5;
        // The message names the path that was refused: the target, not the source, and under its
        // real name, not one used aside.
        if (lastReportedError() != "Access denied (" + readOnly + "/copy.wav)")
            return 6;
        if (fileSystem.removeFile(nativeUrl(readOnly + "/locked.wav"), 0) ||
            fileSystem.getLastError() != IFileSystem::kAccessDenied)
            return 7;
        if (lastReportedError() != "Access denied (" + readOnly + "/locked.wav)")
            return 8;
        String text;
        if (fileSystem.getErrorText(text, IFileSystem::kAccessDenied) != String::fromUTF8("Access denied"))
            return 9;
        if (fileSystem.isWriteProtected(nativeUrl(root / "source.wav")))
            return 10;
        return 0;
    });
    EXPECT_EQ(result, 0);
}

TEST_F(FileTransferTest, AKilledCopyOrMoveLeavesNoPartialFileUnderTheRealName) {
    fs::path source = root / "large.bin";
    {
        // The inner block closes the stream, so all 64 MiB are written out before the fork.
        std::ofstream out(source, std::ios::binary);
        std::string piece(1u << 20, 'q');
        for (int i = 0; i < 64; i++)
            out << piece;
    }
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move across volumes" : "copy");
        const std::string target = other.path + "/large.bin";
        // The child sends one byte through this pipe once data has been copied, so the kill lands
        // in the middle of a transfer without any guess at timing.
        int started[2];
        ASSERT_EQ(::pipe(started), 0);
        pid_t child = ::fork();
        if (child == 0) {
            ::close(started[0]);
            // A report with done at 0 passes; the first with done above 0 signals the parent and
            // stays in pause(), so the transfer cannot finish before the kill.
            TransferProgress hold([&](int64 done, int64) {
                if (done > 0) {
                    // Tells the parent the transfer is under way, then waits to be killed.
                    if (::write(started[1], "x", 1) != 1)
                        ::_exit(2);
                    ::pause();
                }
                return true;
            });
            if (move)
                GetFileSystem()->moveFile(nativeUrl(target), nativeUrl(source), 0, &hold);
            else
                GetFileSystem()->copyFile(nativeUrl(target), nativeUrl(source), 0, &hold);
            ::_exit(1);
        }
        ASSERT_GT(child, 0);
        ::close(started[1]);
        char byte = 0;
        // Waits for the child's byte. The parent has closed its own write end, so if the child
        // ends early the read returns 0 and the test fails instead of hanging.
        ASSERT_EQ(::read(started[0], &byte, 1), 1);
        ::close(started[0]);
        // SIGKILL cannot be caught, so the child has no chance to clean up; what is left is what
        // the transfer had made so far.
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_FALSE(fs::exists(target));
        // The source still has all its 64 MiB, which in the move case shows that it is not removed
        // before the copy is complete.
        EXPECT_EQ(fs::file_size(source), uintmax_t(64u << 20));
        // What the killed transfer wrote is hidden aside, never under the real name.
        for (const std::string& name : namesInFolder(other.path))
            EXPECT_EQ(name[0], '.') << name;
    }
}

}  // namespace
