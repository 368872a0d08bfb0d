// Copies aside and renamed when complete, moves that delete the source only after a complete
// copy, removals that never follow links, and the freedesktop.org trash.
#include "filetransfer.h"

#include "filestreams.h"
#include "quorix/system/errorhandler.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

namespace Quorix::System {

namespace {

// Each thread has its own value. The four entry operations below reset it on entry and failFile
// sets it, so a result must be read on the same thread before that thread starts another
// operation.
thread_local int32 threadFileError = IFileSystem::kNoError;

// A descriptor closed with its holder.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
    // Two holders of one number would close it twice, and by the second close the number may
    // belong to another open file.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd; }
    bool valid() const { return fd >= 0; }
    // Hands the number to the caller, who must close it; the destructor then sees -1 and does
    // nothing. copyAt uses this to see the result of close.
    int take() {
        int taken = fd;
        fd = -1;
        return taken;
    }

private:
    int fd;
};

// "/a/b" gives "/a", "/a" gives "/", and a bare "b" gives ".", so the result can always be opened
// as a folder name. Paths are expected without a slash at the end, since nameOf would then give an
// empty name.
std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name that no one else picks: hidden, in the target's folder. The process id keeps the
// children of one process apart (they start with the same generator state).
std::string temporaryName() {
    // One generator for each thread, seeded on first use, so no lock is needed.
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    // The longest name fits: 7 characters of prefix, up to 11 for the process id, a dash, 16 hex
    // digits, 5 for ".part" and the terminator make 41.
    char text[48];
    std::snprintf(text, sizeof text, ".~copy-%d-%016llx.part", int(::getpid()),
                  static_cast<unsigned long long>(generator()));
    return text;
}

// The bytes of the regular files below (and of) the entry, links not followed.
int64 treeSize(int folderFd, const char* name) {
    struct stat info;
    // An entry that cannot be examined counts as 0. The sum only feeds the progress total; the
    // copy meets the same entry later and reports its error.
    if (::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    if (S_ISREG(info.st_mode))
        return int64(info.st_size);
    if (!S_ISDIR(info.st_mode))
        return 0;
    // O_NOFOLLOW covers an entry that became a link after fstatat: the open fails and the walk
    // stays inside the tree.
    int fd = ::openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return 0;
    DIR* folder = ::fdopendir(fd);
    // fdopendir owns the descriptor only when it succeeds, so a failure closes it by hand and a
    // success leaves it to closedir.
    if (!folder) {
        ::close(fd);
        return 0;
    }
    int64 total = 0;
    while (dirent* entry = ::readdir(folder)) {
        std::string child = entry->d_name;
        if (child != "." && child != "..")
            total += treeSize(::dirfd(folder), child.c_str());
    }
    ::closedir(folder);
    return total;
}

// Removes the named entry of the folder, a folder with everything in it; links are removed.
bool removeAt(int folderFd, const char* name, int& error) {
    struct stat info;
    // The entry itself is examined, so a link to a folder is not S_ISDIR and goes to the plain
    // unlinkat below, with its target untouched.
    if (::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        error = errno;
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        if (::unlinkat(folderFd, name, 0) == 0)
            return true;
        error = errno;
        return false;
    }
    int fd = ::openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    DIR* folder = ::fdopendir(fd);
    if (!folder) {
        error = errno;
        ::close(fd);
        return false;
    }
    // The names are gathered before anything is removed, because readdir gives no firm promise
    // about entries that change while the folder is being read.
    std::vector<std::string> children;
    while (dirent* entry = ::readdir(folder)) {
        std::string child = entry->d_name;
        if (child != "." && child != "..")
            children.push_back(std::move(child));
    }
    // removeAt stands left of && so that it runs for each child even after a failure. What can be
    // removed goes, and error ends up with the errno of the last failing child.
    bool ok = true;
    for (const std::string& child : children)
        ok = removeAt(::dirfd(folder), child.c_str(), error) && ok;
    ::closedir(folder);
    // Trying to remove the folder now would fail with ENOTEMPTY and hide the child's real reason.
    if (!ok)
        return false;
    if (::unlinkat(folderFd, name, AT_REMOVEDIR) == 0)
        return true;
    error = errno;
    return false;
}

// What one copy has done and must do, for the progress.
struct CopyRun {
    IFileTransferProgress* progress = nullptr;
    // Bytes copied over the whole tree, not for the current file alone.
    int64 done = 0;
    // Measured by treeSize before the copy starts, so it can differ from the final done when files
    // change meanwhile.
    int64 total = 0;
    int error = 0;        // errno of the failure
    bool atTarget = false;  // the failure came from writing the copy
    // A cancel has no errno, so error stays 0 and copyEntryAside tests this flag before it looks
    // at error.
    bool canceled = false;

    // Counts one piece and asks the progress whether to go on. Without a progress object the
    // answer is always to go on.
    bool advance(int64 bytes) {
        done += bytes;
        if (progress && !progress->onTransferProgress(done, total)) {
            canceled = true;
            return false;
        }
        return true;
    }
};

// Copies from the current positions of both descriptors until the source gives 0 bytes. A false
// result leaves its reason in run: either canceled, or error with atTarget.
bool copyBytes(int source, int target, CopyRun& run) {
    constexpr size_t kPiece = 32u << 20;  // large pieces copy fastest; Cancel waits for one
    bool kernelCopy = true;
    std::vector<char> buffer;
    for (;;) {
        ssize_t n;
        if (kernelCopy) {
            // Null offsets make the kernel use and advance both file positions, so the next round
            // continues where this one ended, also after a short copy.
            n = ::copy_file_range(source, nullptr, target, nullptr, kPiece, 0);
            if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) &&
                run.done == 0) {
                kernelCopy = false;
                continue;
            }
        } else {
            // The buffer is allocated on the first round that needs it and reused for the rest of
            // the file.
            if (buffer.empty())
                buffer.resize(1u << 20);
            n = ::read(source, buffer.data(), buffer.size());
            if (n > 0) {
                // write may take fewer bytes than offered. The inner loop sends the rest before
                // the next read overwrites the buffer.
                size_t written = 0;
                while (written < size_t(n)) {
                    ssize_t w = ::write(target, buffer.data() + written, size_t(n) - written);
                    if (w < 0 && errno == EINTR)
                        continue;
                    if (w <= 0) {
                        // A write of 0 bytes sets no errno, so it is recorded as a full volume
                        // instead of a stale value.
                        run.error = w < 0 ? errno : ENOSPC;
                        run.atTarget = true;
                        return false;
                    }
                    written += size_t(w);
                }
            }
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            run.error = errno;
            // The failing call may have touched both files. These three codes can only concern
            // writing, so they are put down to the target; others count against the source.
            run.atTarget = errno == ENOSPC || errno == EDQUOT || errno == EROFS;
            return false;
        }
        if (n == 0)
            return true;
        if (!run.advance(n))
            return false;
    }
}

// Copies the named entry of sourceFolder to the new name in targetFolder (which the copy owns).
bool copyAt(int sourceFolder, const char* sourceName, int targetFolder, const char* targetName, CopyRun& run) {
    struct stat info;
    if (::fstatat(sourceFolder, sourceName, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        run.error = errno;
        return false;
    }
    if (S_ISLNK(info.st_mode)) {
        std::vector<char> link(size_t(info.st_size > 0 ? info.st_size : 255) + 1);
        // readlinkat adds no terminator, so the string is built from exactly n bytes.
        ssize_t n = ::readlinkat(sourceFolder, sourceName, link.data(), link.size() - 1);
        if (n < 0 || ::symlinkat(std::string(link.data(), size_t(n)).c_str(), targetFolder, targetName) != 0) {
            run.error = errno;
            // With n of 0 or more the link was read, so it was symlinkat that failed.
            run.atTarget = n >= 0;
            return false;
        }
        return true;
    }
    if (S_ISREG(info.st_mode)) {
        Descriptor source(::openat(sourceFolder, sourceName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!source.valid()) {
            run.error = errno;
            return false;
        }
        // O_EXCL refuses a name that is already there instead of writing into it. Mode 0600 keeps
        // other users out of the unfinished copy; the source's mode follows once the bytes are
        // there.
        Descriptor target(
            ::openat(targetFolder, targetName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!target.valid()) {
            run.error = errno;
            run.atTarget = true;
            return false;
        }
        ::posix_fadvise(source.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
        if (!copyBytes(source.get(), target.get(), run))
            return false;
        // The mask drops the set-user-ID, set-group-ID and sticky bits of a file: 04755 becomes
        // 0755.
        if (::fchmod(target.get(), info.st_mode & 0777) != 0) {
            run.error = errno;
            return false;
        }
        // Some file systems report a failed write only at close. The number is taken from the
        // holder so that the result can be checked and the destructor does not close it again.
        int descriptor = target.take();
        if (::close(descriptor) != 0) {
            run.error = errno;
            return false;
        }
        return true;
    }
    if (!S_ISDIR(info.st_mode))
        return true;  // sockets, pipes and devices are not copied
    Descriptor source(::openat(sourceFolder, sourceName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // The new folder starts as 0700 so that children can be created in it even when the source
    // folder is read-only.
    if (!source.valid() || ::mkdirat(targetFolder, targetName, 0700) != 0) {
        run.error = errno;
        // mkdirat runs only when the source opened, so a valid source means that the target
        // failed.
        run.atTarget = source.valid();
        return false;
    }
    Descriptor target(::openat(targetFolder, targetName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!target.valid()) {
        run.error = errno;
        return false;
    }
    // closedir closes the descriptor it was given. The duplicate goes that way, while source stays
    // open for the openat calls on the children.
    DIR* folder = ::fdopendir(::dup(source.get()));
    if (!folder) {
        run.error = errno;
        return false;
    }
    // The names are read and the folder stream closed before the recursion, so each level keeps
    // two descriptors open rather than three.
    std::vector<std::string> children;
    while (dirent* entry = ::readdir(folder)) {
        std::string child = entry->d_name;
        if (child != "." && child != "..")
            children.push_back(std::move(child));
    }
    ::closedir(folder);
    // The first failure ends the copy. The part already made stays under the temporary name until
    // copyEntryAside removes it.
    for (const std::string& child : children)
        if (!copyAt(source.get(), child.c_str(), target.get(), child.c_str(), run))
            return false;
    // This must come after the children: a mode such as 0555 set earlier would stop them from
    // being created.
    if (::fchmod(target.get(), info.st_mode & 07777) != 0) {
        run.error = errno;
        return false;
    }
    return true;
}

// Both paths are resolved first, so links and ".." cannot hide that one lies in the other. A
// folder counts as inside itself, and a path that cannot be resolved gives false.
bool isInside(const std::string& inner, const std::string& outer) {
    char* innerReal = ::realpath(inner.c_str(), nullptr);
    char* outerReal = ::realpath(outer.c_str(), nullptr);
    bool inside = false;
    if (innerReal && outerReal) {
        std::string a = innerReal, b = outerReal;
        // The character after the prefix must be a slash: "/home/ab" begins with "/home/a" but is
        // not inside it. The root is tested apart because its own slash is already part of the
        // prefix.
        inside = a == b || (a.size() > b.size() && a.compare(0, b.size(), b) == 0 && (b == "/" || a[b.size()] == '/'));
    }
    std::free(innerReal);
    std::free(outerReal);
    return inside;
}

// lstat looks at the entry itself, so a link whose target is gone still counts as existing.
bool entryExists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// Works on bytes, so a UTF-8 character becomes one escape for each of its bytes; slashes stay. "a
// b" gives "a%20b": the blank is 0x20, with high half 2 and low half 0. ParseTrashInfo reads this
// form back.
std::string percentEncode(const std::string& path) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
            c == '_' || c == '.' || c == '~')
            out += char(c);
        else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// Cuts a name to at most limit bytes without splitting a UTF-8 sequence.
std::string cutName(const std::string& name, size_t limit) {
    if (name.size() <= limit)
        return name;
    // name[end] is the first byte to be dropped. If it is a continuation byte, the cut would split
    // a character, so end moves back to its lead byte. With limit 200 and a three-byte character
    // at 199 to 201, end becomes 199.
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        end--;
    return name.substr(0, end);
}

// Repeats after short and interrupted writes until the whole text is out.
bool writeText(int fd, const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += size_t(n);
    }
    return true;
}

}  // namespace

int32 lastFileError() {
    return threadFileError;
}

void clearFileError() {
    threadFileError = IFileSystem::kNoError;
}

// Several errno values share one code, and those not listed, such as EIO, become kFailed. EINVAL
// has no case here because its meaning depends on the call; moveEntry gives it one.
int32 fileErrorOfErrno(int error) {
    switch (error) {
    case 0:
        return IFileSystem::kNoError;
    case EACCES:
    case EPERM:
    case EROFS:
        return IFileSystem::kAccessDenied;
    case ENOENT:
    case ENOTDIR:
        return IFileSystem::kNotFound;
    case EEXIST:
    case ENOTEMPTY:
        return IFileSystem::kExists;
    case ENOSPC:
    case EDQUOT:
        return IFileSystem::kNoSpace;
    case ENAMETOOLONG:
        return IFileSystem::kInvalidName;
    case EXDEV:
        return IFileSystem::kOtherVolume;
    default:
        return IFileSystem::kFailed;
    }
}

String fileErrorText(int32 code) {
    const char* text;
    switch (code) {
    case IFileSystem::kNoError:
        text = "";
        break;
    case IFileSystem::kNotFound:
        text = "The file or folder does not exist";
        break;
    case IFileSystem::kExists:
        text = "A file or folder with this name already exists";
        break;
    case IFileSystem::kNoSpace:
        text = "There is not enough space on the volume";
        break;
    case IFileSystem::kAccessDenied:
        text = "Access denied";
        break;
    case IFileSystem::kOtherVolume:
        text = "The trash is on another volume";
        break;
    case IFileSystem::kCanceled:
        text = "Canceled";
        break;
    case IFileSystem::kInvalidName:
        text = "The name is not valid";
        break;
    default:
        text = "The operation failed";
        break;
    }
    return String::fromUTF8(text);
}

// The result is always false, so that a failing operation can set the code, report it and return
// in one statement.
bool failFile(int32 code, const std::string& path) {
    threadFileError = code;
    // A cancel only sets the code; nothing goes to the error handler.
    if (code != IFileSystem::kCanceled) {
        std::string message = toUTF8(fileErrorText(code));
        if (!path.empty())
            message += " (" + path + ")";
        GetErrorHandler()->reportError(String::fromUTF8(message.c_str()));
    }
    return false;
}

bool renameWithoutReplacing(const std::string& from, const std::string& to, int& error) {
    // The flag makes the test for an existing target and the rename one step in the kernel, so no
    // other process can get in between.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    error = errno;
    // Only these two values can mean that the flag is not supported. EINVAL also comes from moving
    // a folder into itself; the plain rename at the end then fails with EINVAL again, which
    // moveEntry reports as an invalid name.
    if (error != EINVAL && error != ENOSYS)
        return false;
    // A file system without the flag: a hard link never replaces; folders are tested first.
    if (::link(from.c_str(), to.c_str()) == 0) {
        if (::unlink(from.c_str()) == 0)
            return true;
        // The old name could not be removed, so the new one is taken back and the entry is left
        // with its old name only.
        error = errno;
        ::unlink(to.c_str());
        return false;
    }
    if (errno == EEXIST) {
        error = EEXIST;
        return false;
    }
    // Reached when a hard link cannot be made, as for folders. Plain rename would replace a file
    // or an empty folder, hence the test before it.
    if (entryExists(to)) {
        error = EEXIST;
        return false;
    }
    if (::rename(from.c_str(), to.c_str()) == 0)
        return true;
    error = errno;
    return false;
}

bool copyEntryAside(const std::string& from, const std::string& to, IFileTransferProgress* progress) {
    clearFileError();
    if (from.empty() || to.empty())
        return failFile(IFileSystem::kNotFound, from);
    struct stat info;
    if (::lstat(from.c_str(), &info) != 0)
        return failFile(fileErrorOfErrno(errno), from);
    // Refuses early, before any byte is copied. The rename at the end tests again, since to may
    // appear during a long copy.
    if (entryExists(to))
        return failFile(IFileSystem::kExists, to);
    const std::string folder = folderOf(to);
    // A folder copied into itself would keep finding its own copy. The test uses the parent of to
    // because to does not exist yet and could not be resolved: copying "/a" to "/a/b/c" is refused
    // as "/a/b" lies in "/a".
    if (S_ISDIR(info.st_mode) && isInside(folder, from))
        return failFile(IFileSystem::kInvalidName, to);  // a folder into itself
    // The copy works relative to these two open folders, so renaming a folder above them does not
    // lead it elsewhere.
    Descriptor sourceFolder(::open(folderOf(from).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    Descriptor targetFolder(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!sourceFolder.valid())
        return failFile(fileErrorOfErrno(errno), from);
    if (!targetFolder.valid())
        return failFile(fileErrorOfErrno(errno), folder);
    CopyRun run;
    run.progress = progress;
    run.total = treeSize(sourceFolder.get(), nameOf(from).c_str());
    // The first call, with 0 bytes done, lets the caller cancel before anything is created.
    if (progress && !progress->onTransferProgress(0, run.total))
        return failFile(IFileSystem::kCanceled, to);
    std::string aside = temporaryName();
    bool ok = copyAt(sourceFolder.get(), nameOf(from).c_str(), targetFolder.get(), aside.c_str(), run);
    // At most eight further names are tried, and only while no byte has been counted, so the
    // progress never runs backwards.
    for (int attempt = 0; !ok && run.error == EEXIST && run.done == 0 && attempt < 8; attempt++) {
        // The hidden name was taken (what a killed copy left): another one.
        run.error = 0;
        aside = temporaryName();
        ok = copyAt(sourceFolder.get(), nameOf(from).c_str(), targetFolder.get(), aside.c_str(), run);
    }
    int error = 0;
    // Both names lie in one folder, so this rename needs no second copy, and to appears only as a
    // complete entry.
    if (ok && ::renameat2(targetFolder.get(), aside.c_str(), targetFolder.get(), nameOf(to).c_str(),
                          RENAME_NOREPLACE) != 0) {
        ok = false;
        run.error = errno;
        run.atTarget = true;
        if (run.error == EINVAL || run.error == ENOSYS) {
            // The fallback works on paths, not on descriptors, so the temporary name gets its
            // folder back.
            std::string asidePath = folder + "/" + aside;
            ok = renameWithoutReplacing(asidePath, to, error);
            run.error = error;
        }
    }
    if (ok)
        return true;
    // A failure of the clean-up is dropped so that run.error still tells why the copy failed.
    int ignored = 0;
    removeAt(targetFolder.get(), aside.c_str(), ignored);
    if (run.canceled)
        return failFile(IFileSystem::kCanceled, to);
    // The message names the side that failed: to for an existing or unwritable target, otherwise
    // from.
    return failFile(fileErrorOfErrno(run.error), run.error == EEXIST || run.atTarget ? to : from);
}

bool moveEntry(const std::string& from, const std::string& to, IFileTransferProgress* progress) {
    clearFileError();
    if (from.empty() || to.empty())
        return failFile(IFileSystem::kNotFound, from);
    int error = 0;
    if (renameWithoutReplacing(from, to, error)) {
        // A rename has no bytes to count, so it reports 1 of 1. The answer is ignored because the
        // move has already happened.
        if (progress)
            progress->onTransferProgress(1, 1);
        return true;
    }
    // Only EXDEV, two different volumes, goes on to the copy; other failures end here with the
    // source untouched.
    if (error != EXDEV)
        return failFile(error == EINVAL ? IFileSystem::kInvalidName : fileErrorOfErrno(error),
                        error == EEXIST ? to : from);
    if (!copyEntryAside(from, to, progress))
        return false;
    // The copy reaches the device before the source goes.
    Descriptor target(::open(to.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    // syncfs flushes the whole file system that holds the copy, so one call covers a folder with
    // all its files. A symbolic link cannot be opened with O_NOFOLLOW, and then sync flushes
    // everything.
    if (target.valid())
        ::syncfs(target.get());
    else
        ::sync();
    if (!removeEntryTree(from))
        return false;  // both are there: nothing is lost, the failure names the source
    return true;
}

bool removeEntryTree(const std::string& path) {
    clearFileError();
    if (path.empty())
        return failFile(IFileSystem::kNotFound, path);
    Descriptor folder(::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return failFile(fileErrorOfErrno(errno), path);
    int error = 0;
    // A failure can leave the tree partly removed, since removeAt goes on with the other children.
    if (!removeAt(folder.get(), nameOf(path).c_str(), error))
        return failFile(fileErrorOfErrno(error), path);
    return true;
}

std::string trashFolder() {
    // Only an absolute value counts; a relative one would depend on the current folder, so $HOME
    // is asked instead.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return std::string(data) + "/Trash";
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/')
        return std::string();
    return std::string(home) + "/.local/share/Trash";
}

bool moveEntryToTrash(const std::string& path) {
    clearFileError();
    struct stat info;
    if (path.empty() || ::lstat(path.c_str(), &info) != 0)
        return failFile(path.empty() ? IFileSystem::kNotFound : fileErrorOfErrno(errno), path);
    const std::string trash = trashFolder();
    // Mode 0700 keeps the trash private to the user. A trash folder that cannot be found or made
    // gives the same code as one on another volume.
    if (trash.empty() || !makeFolders(trash + "/files", 0700) || !makeFolders(trash + "/info", 0700))
        return failFile(IFileSystem::kOtherVolume, path);
    struct stat trashInfo;
    // The entry is later moved with a rename, which works only within one device. Comparing the
    // devices first avoids writing an info file for a move that must fail.
    if (::stat((trash + "/files").c_str(), &trashInfo) != 0 || trashInfo.st_dev != info.st_dev)
        return failFile(IFileSystem::kOtherVolume, path);
    std::string absolute = path;
    // Only the parent is resolved. Resolving the whole path would follow an entry that is itself a
    // link and record its target.
    if (absolute[0] != '/') {
        char* real = ::realpath(folderOf(path).c_str(), nullptr);
        if (!real)
            return failFile(fileErrorOfErrno(errno), path);
        absolute = std::string(real) + "/" + nameOf(path);
        std::free(real);
    }
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Local time without a zone, 19 characters for a four-digit year, which is the length
    // ParseTrashInfo asks for.
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    const std::string content =
        "[Trash Info]\nPath=" + percentEncode(absolute) + "\nDeletionDate=" + date + "\n";
    // 200 bytes leave room for the longest number and the suffix: with ".9999" and ".trashinfo"
    // the name has 215 bytes, below the usual limit of 255.
    const std::string base = cutName(nameOf(path), 200);
    for (int number = 1; number < 10000; number++) {
        // The first try keeps the plain name; then come "a.txt.2", "a.txt.3" and so on up to 9999.
        std::string name = number == 1 ? base : base + "." + std::to_string(number);
        std::string infoPath = trash + "/info/" + name + ".trashinfo";
        // Creating the info file with O_EXCL claims the name: two processes with entries of the
        // same name cannot both get it.
        Descriptor infoFile(::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!infoFile.valid()) {
            if (errno == EEXIST)
                continue;
            return failFile(fileErrorOfErrno(errno), path);
        }
        // The original path must be on the device before the entry leaves its place, or a crash
        // could leave an entry in the trash that nobody can restore.
        if (!writeText(infoFile.get(), content) || ::fsync(infoFile.get()) != 0) {
            // Saved first, because unlink may change errno.
            int failure = errno;
            ::unlink(infoPath.c_str());
            return failFile(fileErrorOfErrno(failure), path);
        }
        // files/ can hold a name that has no info file. The rename then gives EEXIST, the info
        // file is withdrawn and the next number is tried.
        int error = 0;
        if (renameWithoutReplacing(path, trash + "/files/" + name, error))
            return true;
        ::unlink(infoPath.c_str());
        if (error != EEXIST)
            return failFile(fileErrorOfErrno(error), path);
    }
    return failFile(IFileSystem::kExists, path);
}

}  // namespace Quorix::System
