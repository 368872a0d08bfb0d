// Files, modules and the system: the file system of native and resource Urls, the built-in file types,
// display texts, images of loaded modules, locations and local time.
#include "filestreams.h"
#include "filetransfer.h"
#include "filevolumes.h"
#include "resources.h"
#include "service.h"

#include "quorix/system/openedfile.h"

#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <cstdio>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <optional>
#include <vector>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace Quorix::System {

std::string toUTF8(const String& text) {
    // The std::string is built from a C string, so the result ends at the first zero byte of the
    // converted text.
    MutableCString converted(text, Encoding::kUTF8);
    return std::string(converted.text());
}

namespace {

// The native path of a Url, or "" when the Url is not a native one.
std::string nativePath(const IUrl& url) {
    std::string path;
    getPosixPath(url, path);
    return path;
}

// lstat does not follow links, so a link whose target is gone still counts as an existing entry.
// The empty path that nativePath gives for other Urls never exists.
bool exists(const std::string& path) {
    struct stat info;
    return !path.empty() && ::lstat(path.c_str(), &info) == 0;
}

// One plain name: not empty, not "." or "..", without "/" (and without "\", which the
// Windows forms of a Url read as a separator).
bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

// The transfer progress that the caller's progress object answers, or null.
IFileTransferProgress* transferProgressOf(IUnknown* progress) {
    if (!progress)
        return nullptr;
    void* found = nullptr;
    // A progress object without this interface is no error: the transfer functions are then given
    // null, as when the caller passed no object.
    if (progress->queryInterface(IFileTransferProgress::iid, &found) != kResultOk || !found)
        return nullptr;
    auto* transfer = static_cast<IFileTransferProgress*>(found);
    transfer->release();  // the caller holds the object for the whole call
    return transfer;
}

// A descriptor of a file being copied, closed when it goes.
struct CopiedFileDescriptor {
    explicit CopiedFileDescriptor(int descriptor) : descriptor(descriptor) {}
    // Two owners would close the same number twice, and by the second time another thread may have
    // been given that number for a file of its own.
    CopiedFileDescriptor(const CopiedFileDescriptor&) = delete;
    CopiedFileDescriptor& operator=(const CopiedFileDescriptor&) = delete;
    ~CopiedFileDescriptor() {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    // Closes it now; false when closing reports an error (a write that failed late).
    bool close() {
        // The member is cleared before closing, so that the destructor does not close the number
        // again, whatever close reports.
        const int closing = descriptor;
        descriptor = -1;
        return ::close(closing) == 0;
    }
    int descriptor;
};

// The bytes of in from its start written to out, by the kernel where the file systems allow
// it; size is what in held when it was opened (a file that got shorter is copied as it is now).
// The file position of in is left as it was.
bool copyFileContents(int in, int out, off_t size) {
    bool kernelCopy = true;
    // The loop is bounded by size, so a size of 0 copies nothing and succeeds. done is the offset
    // in the source and grows by what each step really copied, which may be less than was asked
    // for.
    for (off_t done = 0; done < size;) {
        ssize_t step;
        if (kernelCopy) {
            // The offset goes in by pointer, which leaves the position of in alone. For out the
            // pointer is null, so its own position advances, just as it does with the plain writes
            // below.
            off_t from = done;
            step = ::copy_file_range(in, &from, out, nullptr, size_t(size - done), 0);
            // Only a refusal before the first byte switches to reading and writing, for the rest
            // of the copy. Once the kernel has copied something, the same error numbers count as a
            // failure.
            if (step < 0 && done == 0 &&
                (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                kernelCopy = false;
                continue;
            }
        } else {
            char buffer[65536];
            step = ::pread(in, buffer, sizeof buffer, done);
            // A write may take fewer bytes than offered: of 65536 bytes read, 40000 may go first
            // and the other 25536 in the next round. After a failed read or at the end of the file
            // the loop does not run, and the checks below decide.
            for (ssize_t written = 0; step > 0 && written < step;) {
                const ssize_t part = ::write(out, buffer + written, size_t(step - written));
                if (part <= 0)
                    return false;
                written += part;
            }
        }
        if (step < 0 && errno == EINTR)
            continue;
        // Zero means that the source ended before size, which counts as a complete copy; a
        // negative step is an error described by errno.
        if (step <= 0)
            return step == 0;
        done += step;
    }
    return true;
}

// The open file in copied into an unnamed file of the folder, which is given the name to (never
// over an existing entry) once complete: the name never holds a part of the file, and a copy cut
// off leaves nothing behind. False with error 0 when the folder's file system has no unnamed
// files (or /proc is not there to name one): the caller copies another way.
bool copyDescriptorUnnamed(int in, off_t size, mode_t permissions, const std::string& folder, const std::string& to,
                           int& error) {
    // The file has no name until linkat gives it one, so closing it on an early return also
    // discards it. Mode 0600 keeps other users out until the final permissions are set, after the
    // content is written.
    CopiedFileDescriptor out(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (out.descriptor < 0) {
        // These three errors say that unnamed files are not supported (EISDIR comes from kernels
        // that do not know O_TMPFILE). They become 0, which tells OpenedFile::copyTo to go on with
        // a hidden name.
        error = errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? 0 : errno;
        return false;
    }
    if (!copyFileContents(in, out.descriptor, size) || ::fchmod(out.descriptor, permissions & 07777) != 0) {
        // A write that takes no bytes fails the copy without setting errno. EIO then stands in,
        // because 0 would be read as "try another way".
        error = errno ? errno : EIO;
        return false;
    }
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", out.descriptor);
    // With AT_SYMLINK_FOLLOW the /proc link leads to the open file itself, which gets the name.
    // linkat never replaces: when the name is taken it fails with EEXIST.
    if (::linkat(AT_FDCWD, self, AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        // ENOENT has two causes, a missing target folder or a missing /proc. Only the second one
        // is worth another attempt, so the access check tells them apart.
        error = errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0 ? 0 : errno;
        return false;
    }
    if (!out.close()) {  // a write that failed late: the named file goes again
        error = errno;
        ::unlink(to.c_str());
        return false;
    }
    error = 0;
    return true;
}

// The open file in copied into a new file at to with the permissions, never over an existing
// entry; the new file goes again when the copy fails, error holding errno.
bool copyDescriptorTo(int in, off_t size, mode_t permissions, const std::string& to, int& error) {
    // O_EXCL makes an existing entry an error, even a link that points nowhere. The return below
    // must not unlink anything, since the entry at that name is then somebody else's.
    CopiedFileDescriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.descriptor < 0) {
        error = errno;
        return false;
    }
    // The permissions as the source has them, whatever the umask would take from them.
    bool copied = copyFileContents(in, out.descriptor, size) && ::fchmod(out.descriptor, permissions & 07777) == 0;
    error = copied ? 0 : errno;
    // The close runs in either case, but its error counts only when the copy had worked until
    // then, so that the first failure is the one reported.
    if (!out.close() && copied) {
        error = errno;
        copied = false;
    }
    if (!copied)
        ::unlink(to.c_str());
    return copied;
}

// The date is in UTC. The milliseconds must be set after the conversion, which sets them to 0; the
// nanoseconds are cut, not rounded: 987654321 gives 987.
DateTime dateOf(const statx_timestamp& stamp) {
    DateTime date;
    GetSystem()->convertToDateTime(date, int64(stamp.tv_sec));
    date.millisecond = int32(stamp.tv_nsec / 1000000);
    return date;
}

// A link to a folder is not a folder here, so removeFolder refuses it and a recursive removal does
// not start through a link.
bool isFolderPath(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Adding, renaming or removing an entry needs the right to write the folder and also the right to
// search it.
bool writableFolder(const std::string& path) {
    return ::access(path.c_str(), W_OK | X_OK) == 0;
}

// "/etc/hosts" gives "/etc", "/etc" gives "/", and a name without a slash gives ".", the current
// folder. The root itself gives "/" again.
std::string folderPathOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Routes each call by the kind of location: Urls of a registered protocol go to the file system of
// their handler, resource Urls to the program's resources, others are used as native paths.
// replaceFile, moveFile, copyFile, getFileInfo and the volume and protection queries do not ask
// the handlers and work on native paths alone.
class FileSystem : public StaticService<IFileSystem>, public IProtocolRegistry {
public:
    tresult queryInterface(const UID& iid, void** object) override {
        if (iid == IProtocolRegistry::iid) {
            *object = static_cast<IProtocolRegistry*>(this);
            return kResultOk;
        }
        return StaticService<IFileSystem>::queryInterface(iid, object);
    }
    // References are not counted: GetFileSystem makes the one object and never deletes it.
    uint32 retain() override { return 1; }
    uint32 release() override { return 1; }

    tresult registerProtocol(IProtocolHandler* handler) override {
        if (!handler)
            return kInvalidArgument;
        const String protocol = handler->getProtocol();
        // "file" and "resource" are served by this class itself, so no handler can take them over;
        // protocolFileSystem leaves out the same names.
        if (protocol.isEmpty() || protocol.isIdentical(String::fromASCII("file")) || protocol.isIdentical(String::fromASCII("resource")))
            return kResultFalse;
        std::lock_guard<std::mutex> guard(protocolLock);
        // Only the same handler is refused. Another handler for a known protocol is accepted and
        // answers from then on; once it is unregistered, the earlier one answers again.
        for (const auto& known : protocols)
            if (known.get() == handler)
                return kResultFalse;
        protocols.push_back(share(handler));
        return kResultOk;
    }

    tresult unregisterProtocol(IProtocolHandler* handler) override {
        // Locals are destroyed in reverse order, so declaring this before the guard is what puts
        // the release after the unlock. The handler's destructor may then use the registry.
        AutoPtr<IProtocolHandler> dropped;  // released outside the lock
        std::lock_guard<std::mutex> guard(protocolLock);
        for (auto position = protocols.begin(); position != protocols.end(); ++position)
            if (position->get() == handler) {
                dropped = std::move(*position);
                protocols.erase(position);
                return kResultOk;
            }
        return kResultFalse;
    }

    bool fileExists(const IUrl& url) override {
        // The outer test asks whether a registered protocol owns the Url, the inner one whether
        // its handler gave a file system. Without one the answer is false, and the Url is not
        // tried as a native path. The methods below follow the same pattern.
        if (auto other = protocolFileSystem(url))
            return other->get() && (*other)->fileExists(url);
        return isResourceUrl(url) ? resourceExists(url) : exists(nativePath(url));
    }
    bool isCaseSensitive() override { return caseSensitive.load(std::memory_order_relaxed); }
    void setCaseSensitive(bool value) override { caseSensitive.store(value, std::memory_order_relaxed); }

    bool removeFile(const IUrl& url, int32 flags) override {
        if (auto other = protocolFileSystem(url))
            return other->get() && (*other)->removeFile(url, flags);
        std::string path = nativePath(url);
        if (path.empty())
            return failFile(kNotFound, path);
        if (flags & kToTrash)
            return moveEntryToTrash(path);
        clearFileError();
        // unlink removes a link and not its target, and it refuses folders, which go through
        // removeFolder.
        return ::unlink(path.c_str()) == 0 || failFile(fileErrorOfErrno(errno), path);
    }

    bool removeFolder(const IUrl& url, int32 flags) override {
        if (auto other = protocolFileSystem(url))
            return other->get() && (*other)->removeFolder(url, flags);
        std::string path = nativePath(url);
        // A path that is missing and a path that is no folder are reported alike, as not found.
        if (path.empty() || !isFolderPath(path))
            return failFile(kNotFound, path);
        if (flags & kToTrash)
            return moveEntryToTrash(path);
        // The trash flag is looked at first, so with both flags the folder is moved to the trash.
        // With neither, rmdir removes it only when it is empty.
        if (flags & kRecursive)
            return removeEntryTree(path);
        clearFileError();
        return ::rmdir(path.c_str()) == 0 || failFile(fileErrorOfErrno(errno), path);
    }

    bool renameFile(const IUrl& url, const String& newName, int32 flags) override {
        if (auto other = protocolFileSystem(url))
            return other->get() && (*other)->renameFile(url, newName, flags);
        std::string path = nativePath(url);
        std::string name = toUTF8(newName);
        // The new name must be a single component; with a slash or ".." in it the rename would
        // move the file to another folder.
        if (path.empty() || !isPlainName(name))
            return false;
        size_t slash = path.find_last_of('/');
        // The folder part keeps its slash: "/home/a.txt" and "b.txt" give "/home/" + "b.txt".
        std::string target = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + name;
        int error = 0;
        clearFileError();
        // When the new name is already taken, the failure concerns the target; any other error is
        // reported for the file to be renamed.
        return renameWithoutReplacing(path, target, error) ||
               failFile(fileErrorOfErrno(error), error == EEXIST ? target : path);
    }

    IStream* openStream(const IUrl& url, int32 mode, int32 flags) override {
        if (auto other = protocolFileSystem(url))
            return other->get() ? (*other)->openStream(url, mode, flags) : nullptr;
        if (isResourceUrl(url))
            return openResource(url, mode);
        return openFile(nativePath(url), mode, flags);
    }
    bool createFolder(const IUrl& url) override {
        if (auto other = protocolFileSystem(url))
            return other->get() && (*other)->createFolder(url);
        return makeFolders(nativePath(url));
    }
    bool replaceFile(const IUrl& target, const IUrl& replacement, int32) override {
        return replaceEntry(nativePath(replacement), nativePath(target));
    }
    IFileIterator* newIterator(const IUrl& folder, int32 mode) override {
        if (auto other = protocolFileSystem(folder))
            return other->get() ? (*other)->newIterator(folder, mode) : nullptr;
        return listFolder(folder, nativePath(folder), mode);
    }

    bool moveFile(const IUrl& destination, const IUrl& source, int32, IUnknown* progress) override {
        return moveEntry(nativePath(source), nativePath(destination), transferProgressOf(progress));
    }

    bool copyFile(const IUrl& destination, const IUrl& source, int32, IUnknown* progress) override {
        return copyEntryAside(nativePath(source), nativePath(destination), transferProgressOf(progress));
    }

    bool getFileInfo(FileInfo& info, const IUrl& url) override {
        std::string path = nativePath(url);
        struct statx status;
        // AT_SYMLINK_NOFOLLOW describes a link itself, in line with exists and isFolderPath. info
        // is written only on success.
        if (path.empty() || ::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW,
                                    STATX_TYPE | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_CTIME | STATX_BTIME,
                                    &status) != 0)
            return false;
        FileInfo made;
        bool folder = S_ISDIR(status.stx_mode);
        made.flags = folder ? FileInfo::kFolder : 0;
        // A folder has no size of its own to show; -1 sets it apart from an empty file, which has
        // 0.
        made.fileSize = folder ? -1 : int64(status.stx_size);
        // Not every file system records a creation time. stx_mask tells whether it was filled in;
        // otherwise the time of the last status change takes its place.
        made.created = dateOf((status.stx_mask & STATX_BTIME) ? status.stx_btime : status.stx_ctime);
        made.modified = dateOf(status.stx_mtime);
        made.accessed = dateOf(status.stx_atime);
        info = made;
        return true;
    }

    bool getVolumeInfo(VolumeInfo& info, const IUrl& url) override {
        std::string path = nativePath(url);
        return !path.empty() && describeVolume(info, path);
    }

    IFileIterator* newVolumeIterator() override { return listVolumes(); }

    bool isLocalFile(const IUrl& url) override {
        std::string path = nativePath(url);
        return !path.empty() && exists(path);
    }

    // Judges by the folders alone: the permission bits of a file itself are not looked at. For a
    // missing entry the answer tells whether it could be created in its folder. A Url without a
    // native path counts as protected.
    bool isWriteProtected(const IUrl& url) override {
        std::string path = nativePath(url);
        if (path.empty())
            return true;
        std::string folder = folderPathOf(path);
        if (!exists(path))
            return !writableFolder(folder);
        // Renaming or removing needs the folder; a folder's own contents need the folder itself.
        if (path != "/" && !writableFolder(folder))
            return true;
        return isFolderPath(path) && !writableFolder(path);
    }

    int32 getLastError() override { return lastFileError(); }

    String& getErrorText(String& text, int32 code) override {
        text = fileErrorText(code);
        return text;
    }

private:
    std::atomic<bool> caseSensitive{true};
    std::mutex protocolLock;
    std::vector<AutoPtr<IProtocolHandler>> protocols;

    // For a location of a registered protocol: the file system of its host (null inside when
    // the handler has none); nothing for any other location.
    std::optional<AutoPtr<IFileSystem>> protocolFileSystem(const IUrl& url) {
        const String& protocol = url.getProtocol();
        if (protocol.isEmpty() || protocol.isIdentical(String::fromASCII("file")) || protocol.isIdentical(String::fromASCII("resource")))
            return std::nullopt;
        // The copy keeps the handler alive after the lock is given up. getFileSystem is called
        // outside the lock, so a handler may register or unregister protocols from there without a
        // deadlock.
        AutoPtr<IProtocolHandler> handler;
        {
            std::lock_guard<std::mutex> guard(protocolLock);
            for (const auto& known : protocols)  // the latest registration answers
                if (known->getProtocol().isIdentical(protocol))
                    handler = known;
        }
        if (!handler)
            return std::nullopt;
        // adopt takes over the reference that the handler returns, so it is released when the
        // caller's optional goes out of scope.
        return AutoPtr<IFileSystem>::adopt(handler->getFileSystem(url.getHostName()));
    }
};

struct BuiltInType {
    const char* description;
    const char* extension;
    const char* mimeType;
};

// Types 1, 2 and 12 are the plain-text, XML and JSON types that the framework asks for
// by number.
constexpr BuiltInType kBuiltInTypes[IFileTypeRegistry::kNumBuiltInTypes] = {
    {"Folder", "", ""},
    {"Text File", "txt", "text/plain"},
    {"XML File", "xml", "text/xml"},
    {"HTML File", "html", "text/html"},
    {"All Files", "*", ""},
    {"ZIP Archive", "zip", "application/zip"},
    {"PNG Image", "png", "image/png"},
    {"JPEG Image", "jpg", "image/jpeg"},
    {"PDF Document", "pdf", "application/pdf"},
    {"Log File", "log", "text/plain"},
    {"Configuration File", "ini", "text/plain"},
    {"CSV File", "csv", "text/csv"},
    {"JSON File", "json", "application/json"},
};

// The lambda runs once, on the first call, and the language makes that safe between threads. The
// array does not move afterwards, so pointers into it can be handed out.
const FileType* builtInTypes() {
    static const std::array<FileType, IFileTypeRegistry::kNumBuiltInTypes> types = [] {
        std::array<FileType, IFileTypeRegistry::kNumBuiltInTypes> made;
        for (int32 i = 0; i < IFileTypeRegistry::kNumBuiltInTypes; i++)
            made[size_t(i)] =
                FileType(kBuiltInTypes[i].description, kBuiltInTypes[i].extension, kBuiltInTypes[i].mimeType);
        return made;
    }();
    return types.data();
}

// Folds only A to Z: "TXT" equals "txt", while other bytes, such as those of non-ASCII letters in
// UTF-8, must match exactly.
bool equalsIgnoringAsciiCase(const std::string& a, const char* b) {
    size_t length = std::strlen(b);
    if (a.size() != length)
        return false;
    for (size_t i = 0; i < length; i++) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Looks among the built-in types first and then among the registered ones. Types are added or
// changed in place but never removed, which keeps the pointers handed out to callers valid.
class FileTypeRegistry : public StaticService<IFileTypeRegistry> {
public:
    const FileType* getBuiltInFileType(int32 number) override {
        return number >= 0 && number < kNumBuiltInTypes ? &builtInTypes()[number] : nullptr;
    }

    const FileType* findFileTypeByExtension(const String& extension) override {
        std::string text = toUTF8(extension);
        if (text.empty())
            return nullptr;
        // The built-in table is constant and needs no lock. Types without an extension, such as
        // the folder type, are passed over.
        for (int32 i = 0; i < kNumBuiltInTypes; i++)
            if (kBuiltInTypes[i].extension[0] != 0 &&
                equalsIgnoringAsciiCase(text, kBuiltInTypes[i].extension))
                return &builtInTypes()[i];
        std::lock_guard<std::mutex> guard(lock);
        return findRegistered(extension);
    }

    bool registerFileType(const FileType& type) override {
        if (type.extension.isEmpty() || findFileTypeByExtension(type.extension))
            return false;
        std::lock_guard<std::mutex> guard(lock);
        // Asked again because findFileTypeByExtension gave up the lock when it returned: another
        // thread may have registered the same extension in between.
        if (findRegistered(type.extension))
            return false;
        registered.push_back(type);
        return true;
    }

    bool updateFileType(const FileType& type) override {
        std::lock_guard<std::mutex> guard(lock);
        // Finds registered types only, so an update for a built-in extension answers false and
        // changes nothing.
        FileType* known = findRegistered(type.extension);
        if (!known)
            return false;
        known->description = type.description;
        known->mimeType = type.mimeType;
        return true;
    }

    const FileType* findFileType(const IUrl& url) override {
        // A folder called "photos.zip" is not an archive, so the extension of a folder is not
        // looked at.
        if (url.getType() == IUrl::kFolder)
            return nullptr;
        String extension;
        return url.getExtension(extension) ? findFileTypeByExtension(extension) : nullptr;
    }

private:
    std::mutex lock;
    std::deque<FileType> registered;  // a deque keeps the types where they are

    // The caller must hold the lock, also while it uses the result to change the type. The
    // comparison ignores case.
    FileType* findRegistered(const String& extension) {
        if (extension.isEmpty())
            return nullptr;
        for (FileType& type : registered)
            if (type.extension.compare(extension, StringFlags::kIgnoreCase) == 0)
                return &type;
        return nullptr;
    }
};

class FileManager : public StaticService<IFileManager> {
public:
    void getDisplayString(String& text, const IUrl& url, int32) override {
        // Locations that are no native path are shown as Url text; native ones are shown as POSIX
        // paths.
        if (!url.isNativePath()) {
            url.getUrl(text, false);
            return;
        }
        std::string path = url.getPath().isEmpty() ? std::string("/") : toPosixPathText(url);
        if (!url.getHostName().isEmpty()) {
            // A host is written in front in network form: host "server" with "share/a.txt" gives
            // "//server/share/a.txt". The slash is added only when the path does not bring its
            // own.
            std::string network = "//";
            network += toUTF8(url.getHostName());
            if (path[0] != '/')
                network += '/';
            path = network + path;
        }
        text = String::fromUTF8(path.c_str());
    }
};

class ExecutableImage : public StaticService<IExecutableImage> {
public:
    explicit ExecutableImage(std::string path) : path(std::move(path)) {}
    bool getPath(IUrl& url) override {
        if (path.empty())
            return false;
        url.fromPosixPath(path.c_str(), IUrl::kFile);
        return true;
    }
    const std::string& getPathText() const { return path; }

private:
    std::string path;
};

// readlink writes no terminating zero, so the string is built from the returned length. The result
// is empty when the link cannot be read, and getPath of the image then answers false.
std::string mainImagePath() {
    char buffer[4096];
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return std::string();
    return std::string(buffer, static_cast<size_t>(length));
}

// The file of the loaded object that contains address; "" for the main program.
struct ModuleSearch {
    uintptr_t address = 0;
    bool found = false;
    bool isMain = false;
    std::string path;
};

// Called by dl_iterate_phdr for one loaded object after another; a result other than 0 ends the
// walk, so the search stops at the first match.
int findModule(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<ModuleSearch*>(data);
    for (int i = 0; i < info->dlpi_phnum; i++) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD)
            continue;
        // Segment addresses are relative to where the object was loaded. The end is exclusive: a
        // segment at 0x1000 with 0x200 bytes holds 0x11ff but not 0x1200.
        uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        if (search->address >= start && search->address < start + segment.p_memsz) {
            search->found = true;
            // The dynamic loader lists the main program with an empty name; its file comes from
            // mainImagePath instead.
            search->isMain = info->dlpi_name == nullptr || info->dlpi_name[0] == 0;
            if (!search->isMain)
                search->path = info->dlpi_name;
            return 1;
        }
    }
    return 0;
}

class ExecutableLoader : public StaticService<IExecutableLoader> {
public:
    IExecutableImage* getMainImage() override {
        std::lock_guard<std::mutex> guard(lock);
        return mainImageLocked();
    }

    IExecutableImage* getImage(ModuleRef module) override {
        // Must stay ahead of the guard below: getMainImage takes the same lock, and the mutex is
        // not recursive.
        if (!module)
            return getMainImage();
        ModuleSearch search;
        // The module reference serves only as an address to look for. Any address inside a loaded
        // segment of the module finds it.
        search.address = reinterpret_cast<uintptr_t>(module);
        dl_iterate_phdr(findModule, &search);
        if (!search.found)
            return nullptr;
        std::lock_guard<std::mutex> guard(lock);
        if (search.isMain)
            return mainImageLocked();
        char resolved[PATH_MAX];
        // One file may be loaded through a link or a relative name; the resolved path makes these
        // share one image. When resolving fails, the loader's own name is the key.
        if (::realpath(search.path.c_str(), resolved))
            search.path = resolved;
        auto found = images.find(search.path);
        if (found == images.end())
            found = images.emplace(search.path, new ExecutableImage(search.path)).first;
        return found->second;
    }

private:
    std::mutex lock;
    ExecutableImage* mainImage = nullptr;
    std::map<std::string, ExecutableImage*> images;  // kept for the whole run

    // The caller must hold the lock. The path is read at the first request and kept for later
    // ones.
    ExecutableImage* mainImageLocked() {
        if (!mainImage)
            mainImage = new ExecutableImage(mainImagePath());
        return mainImage;
    }
};

const char* const kDefaultApplicationFolder = "Tessaly Remote";

// $override when set; else $xdgVariable when it holds an absolute path (relative values
// are to be ignored), else $HOME/homeFallback; then the application's folder below it.
std::string baseFolder(const char* override, const char* xdgVariable, const char* homeFallback,
                       const std::string& applicationFolder) {
    // An override is the complete folder: the application's name is not added to it. Otherwise,
    // for an application "Demo", XDG_CONFIG_HOME=/cfg gives "/cfg/Demo", while the relative value
    // cfg is passed over and HOME=/home/user gives "/home/user/.config/Demo".
    const char* overridden = std::getenv(override);
    if (overridden && overridden[0])
        return overridden;
    std::string base;
    const char* xdg = std::getenv(xdgVariable);
    if (xdg && xdg[0] == '/')
        base = xdg;
    else {
        const char* home = std::getenv("HOME");
        // The empty result makes getLocation answer false instead of building a path from the
        // root.
        if (!home || !home[0])
            return std::string();
        base = std::string(home) + "/" + homeFallback;
    }
    return base + "/" + applicationFolder;
}

// $TESSALY_DEPLOYMENT_DIR when set; else the first absolute folder of $XDG_DATA_DIRS (default
// /usr/local/share) with the application's folder below it.
std::string deploymentFolder(const std::string& applicationFolder) {
    const char* overridden = std::getenv("TESSALY_DEPLOYMENT_DIR");
    if (overridden && overridden[0])
        return overridden;
    std::string base = "/usr/local/share";
    if (const char* dirs = std::getenv("XDG_DATA_DIRS")) {
        std::string list = dirs;
        // Takes the entries between colons in turn. For "share:/opt/share:/usr/share" the first
        // entry (0 to 5) is relative and skipped, the second (6 to 16) starts with a slash and
        // becomes the base. Empty entries are skipped too, and without an absolute one the default
        // stays.
        for (size_t start = 0; start <= list.size();) {
            size_t end = list.find(':', start);
            if (end == std::string::npos)
                end = list.size();
            if (end > start && list[start] == '/') {
                base = list.substr(start, end - start);
                break;
            }
            start = end + 1;
        }
    }
    return base + "/" + applicationFolder;
}

class SystemService : public StaticService<ISystem> {
public:
    bool getLocation(IUrl& url, uint32 location) override {
        std::string folder;
        const std::string application = getApplicationFolder();
        if (location == kSettingsLocation)
            folder = baseFolder("TESSALY_SETTINGS_DIR", "XDG_CONFIG_HOME", ".config", application);
        else if (location == kAppsLocation || location == kSharedAppsLocation)
            folder = baseFolder("TESSALY_APPS_DIR", "XDG_DATA_HOME", ".local/share", application);
        else if (location == kContentLocation) {
            // A folder given through setLocation goes before the environment variables and the
            // default below the home folder.
            folder = getContentFolder();
            if (folder.empty())
                folder = baseFolder("TESSALY_CONTENT_DIR", "XDG_DOCUMENTS_DIR", "Documents", application);
        } else if (location == kDeploymentLocation)
            folder = deploymentFolder(application);
        else
            return false;
        // Trailing slashes go, so "/data//" becomes "/data"; the size test keeps the root "/" from
        // becoming empty.
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        if (folder.empty())
            return false;
        // Missing folders are readable by the owner only, as the base directory rules ask. The
        // content folder is the user's: it is made by what stores content there, not here.
        if (location != kContentLocation && location != kDeploymentLocation && !makeFolders(folder, 0700))
            return false;
        url.fromPosixPath(folder.c_str(), IUrl::kFolder);
        return true;
    }

    void setApplicationNames(const String& newCompany, const String& newTitle, int32) override {
        // The title itself is kept as given for getApplicationNames; only this copy is changed
        // into a valid file name. When nothing is left of it, the default folder name is used, so
        // that locations always end in a folder of the application.
        String folder = newTitle;
        GetFileUtilities()->makeValidFileName(folder);
        std::lock_guard<std::mutex> guard(lock);
        company = newCompany;
        title = newTitle;
        applicationFolder = folder.isEmpty() ? std::string(kDefaultApplicationFolder) : toUTF8(folder);
    }

    void getApplicationNames(String& outCompany, String& outTitle) override {
        std::lock_guard<std::mutex> guard(lock);
        outCompany = company;
        outTitle = title;
    }

    bool setLocation(const IUrl& url, uint32 location) override {
        // Only the content location can be moved; the others follow the environment alone.
        if (location != kContentLocation)
            return false;
        std::string path;
        // An empty Url is the way back to the default: it stores an empty path, which getLocation
        // reads as not set. Any other Url must be a folder with an absolute native path.
        if (!url.isEmpty()) {
            path = nativePath(url);
            if (url.getType() != IUrl::kFolder || path.empty() || path[0] != '/')
                return false;
        }
        std::lock_guard<std::mutex> guard(lock);
        contentFolder = path;
        return true;
    }

    void getLocalTime(DateTime& time) override {
        using namespace std::chrono;
        // The clock is read once, so that the seconds and the milliseconds belong to the same
        // instant.
        auto now = system_clock::now();
        std::time_t seconds = system_clock::to_time_t(now);
        auto milliseconds = duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
        std::tm local{};
        localtime_r(&seconds, &local);
        // tm counts years from 1900 and months from 0, hence the offsets here and in the two
        // conversions below.
        time.year = local.tm_year + 1900;
        time.month = local.tm_mon + 1;
        time.day = local.tm_mday;
        time.hour = local.tm_hour;
        time.minute = local.tm_min;
        time.second = local.tm_sec;
        time.millisecond = static_cast<int32>(milliseconds < 0 ? milliseconds + 1000 : milliseconds);
    }

    void convertToDateTime(DateTime& out, int64 time) override {
        // gmtime_r takes any time_t whose year fits tm's int (it fails beyond).
        const std::time_t seconds = static_cast<std::time_t>(time);
        std::tm utc{};
        // On failure the caller's value stays as it was. The first test catches a time_t narrower
        // than 64 bits, the last one a year that would overflow when 1900 is added. For example,
        // 86400 gives 2 January 1970, 00:00:00.
        if (int64(seconds) != time || !gmtime_r(&seconds, &utc) || utc.tm_year > INT32_MAX - 1900)
            return;
        out = DateTime(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, 0);
    }

    int64 convertFromDateTime(const DateTime& time) override {
        // Fields that would not fit tm's int after the offsets are held at its ends.
        auto field = [](int64 value) { return int(value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : value); };
        std::tm utc{};
        // The subtraction is done in 64 bits, since the lowest int32 years and months would
        // overflow in 32.
        utc.tm_year = field(int64(time.year) - 1900);
        utc.tm_mon = field(int64(time.month) - 1);
        utc.tm_mday = time.day;
        utc.tm_hour = time.hour;
        utc.tm_min = time.minute;
        utc.tm_sec = time.second;
        // timegm reads the fields as UTC and carries those out of range: month 13 of 2023 becomes
        // tm_mon 12 and counts as January 2024. The milliseconds of the date are dropped.
        return int64(timegm(&utc));
    }

private:
    std::mutex lock;
    String company;
    String title;
    std::string applicationFolder = kDefaultApplicationFolder;
    std::string contentFolder;  // set by setLocation; empty: the default

    std::string getApplicationFolder() {
        std::lock_guard<std::mutex> guard(lock);
        return applicationFolder;
    }
    std::string getContentFolder() {
        std::lock_guard<std::mutex> guard(lock);
        return contentFolder;
    }
};

// Gives the concrete class for use inside this module; GetExecutableLoader hands out the same
// object through its interface.
ExecutableLoader& loader() {
    static ExecutableLoader* theLoader = new ExecutableLoader;
    return *theLoader;
}

}  // namespace
}  // namespace Quorix::System

using namespace Quorix;

IFileSystem* GetFileSystem() {
    // Made on the first call and never deleted, like the other services below, so it can still be
    // used while static objects are destroyed.
    static System::FileSystem* service = new System::FileSystem;
    return service;
}

IFileTypeRegistry* GetFileTypeRegistry() {
    static System::FileTypeRegistry* service = new System::FileTypeRegistry;
    return service;
}

IFileManager* GetFileManager() {
    static System::FileManager* service = new System::FileManager;
    return service;
}

IExecutableLoader* GetExecutableLoader() {
    return &System::loader();
}

tresult GetModuleIdentifier(String& text, ModuleRef module) {
    // The cast holds because the loader creates no other class of image than this one.
    auto* image = static_cast<System::ExecutableImage*>(System::loader().getImage(module));
    if (!image || image->getPathText().empty())
        return kResultFailed;
    // "/usr/lib/libfoo.so.1" is cut to "libfoo.so.1" and then, at the first ".so", to "libfoo". A
    // name without ".so" loses what follows its last dot: "tool.bin" gives "tool".
    std::string file = image->getPathText();
    size_t slash = file.find_last_of('/');
    if (slash != std::string::npos)
        file.erase(0, slash + 1);
    size_t dot = file.find_last_of('.');
    // "libfoo.so.1" and "foo.so" both give their stem; a leading dot is part of the name.
    size_t so = file.find(".so");
    if (so != std::string::npos && so > 0)
        file.erase(so);
    else if (dot != std::string::npos && dot > 0)
        file.erase(dot);
    text = String::fromUTF8(file.c_str());
    return kResultOk;
}

ISystem* GetSystem() {
    static System::SystemService* service = new System::SystemService;
    return service;
}

namespace Quorix {

namespace {

// Compares code units exactly, with case. A text without characters may have a null pointer and
// matches no prefix.
bool hasPrefix(const String& text, const char16_t* prefix) {
    const uchar* units = text.text();
    if (!units)
        return false;
    for (int32 i = 0; prefix[i] != 0; i++)
        if (units[i] != prefix[i])
            return false;
    return true;
}

bool hasSuffix(const String& text, const char16_t* suffix) {
    const int32 n = text.length();
    int32 m = 0;
    while (suffix[m] != 0)
        m++;
    // This test must come first: for a shorter text the start computed below would lie before its
    // beginning. For "image/svg+xml" and "+xml" it is 13 - 4 = 9, the position of the plus sign.
    if (n < m)
        return false;
    const uchar* units = text.text() + (n - m);
    for (int32 i = 0; i < m; i++)
        if (units[i] != suffix[i])
            return false;
    return true;
}

}  // namespace

bool FileType::isTextFormat() const {
    if (hasPrefix(mimeType, u"text/") || hasSuffix(mimeType, u"+xml") || hasSuffix(mimeType, u"+json"))
        return true;
    // "application/json" has neither the prefix nor one of the suffixes, so JSON is recognised by
    // its extension; a type such as "application/geo+json" has already matched above.
    const FileType* json = GetFileTypeRegistry()->getBuiltInFileType(IFileTypeRegistry::kJsonType);
    return json && extension.compare(json->extension, StringFlags::kIgnoreCase) == 0;
}

}  // namespace Quorix

//------------------------------------------------------------------------------------------
// OpenedFile
//------------------------------------------------------------------------------------------

namespace Quorix {

OpenedFile::OpenedFile(const std::string& path) {
    if (path.empty())
        return;
    const int opened = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (opened < 0)
        return;
    // The checks use the open descriptor and not the path, so they describe the very file that is
    // read later, even if the path is renamed or replaced meanwhile. Folders, devices and pipes
    // are refused, and the object then stays without a file.
    struct stat info;
    if (::fstat(opened, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(opened);
        return;
    }
    descriptor = opened;
    size = int64(info.st_size);
    permissions = uint32(info.st_mode & 07777);
}

OpenedFile::~OpenedFile() {
    if (descriptor >= 0)
        ::close(descriptor);
}

bool OpenedFile::readAll(std::vector<char>& bytes) const {
    bytes.clear();
    if (descriptor < 0)
        return false;
    // The size is that of the moment of opening: what was appended to the file since is not read.
    bytes.resize(size_t(size));
    for (size_t done = 0; done < bytes.size();) {
        // pread takes an explicit offset and leaves the file position alone, so the method can be
        // repeated and starts at the beginning each time.
        const ssize_t step = ::pread(descriptor, bytes.data() + done, bytes.size() - done, off_t(done));
        if (step < 0 && errno == EINTR)
            continue;
        if (step < 0)
            return false;
        if (step == 0) {
            bytes.resize(done);  // the file got shorter
            break;
        }
        done += size_t(step);
    }
    return true;
}

bool OpenedFile::copyTo(const std::string& path, int& error) const {
    if (descriptor < 0 || path.empty()) {
        error = EBADF;
        return false;
    }
    const size_t slash = path.find_last_of('/');
    // "/dir/a.txt" gives "/dir", "/a.txt" gives "/" and "a.txt" gives ".". The unnamed file must
    // be made in the target's folder, because a link cannot cross file systems.
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
    // Goes on only when the attempt failed with error 0, which means that unnamed files are not
    // available here. Success and real errors both end the method, told apart by the error.
    if (System::copyDescriptorUnnamed(descriptor, off_t(size), mode_t(permissions), folder, path, error) || error != 0)
        return error == 0;
    // Without unnamed files: written under a hidden name beside the target and renamed without
    // replacing once complete, so the target never holds a part of the file.
    static std::atomic<uint32> counter{0};
    std::string aside;
    // At most eight names are tried, and only EEXIST leads to another. The process id keeps
    // programs apart, the counter keeps the threads and calls of this one apart.
    for (int attempt = 0;; attempt++) {  // a name a killed copy left is passed over
        char name[64];
        std::snprintf(name, sizeof name, "/.~copy-%d-%u.part", int(::getpid()), unsigned(counter.fetch_add(1)));
        // For the root the folder part is left empty, as the name already begins with a slash.
        aside = (folder == "/" ? std::string() : folder) + name;
        if (System::copyDescriptorTo(descriptor, off_t(size), mode_t(permissions), aside, error))
            break;
        if (error != EEXIST || attempt == 7)
            return false;
    }
    // When the target exists or the rename fails otherwise, the finished copy under the hidden
    // name is removed, and error keeps the reason that the rename gave.
    if (System::renameWithoutReplacing(aside, path, error))
        return true;
    ::unlink(aside.c_str());
    return false;
}

}  // namespace Quorix
