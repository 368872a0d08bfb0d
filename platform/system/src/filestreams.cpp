// File streams over POSIX file descriptors, folder creation and the replacing rename.
#include "filestreams.h"

#include "quorix/system/filestream.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace Quorix::System {
namespace {

// Owns the descriptor from construction on and closes it in the destructor. The destructor has no
// way to report a failure, so a writer who must know that the bytes arrived calls synchronize()
// before letting go of the stream.
class FileStream : public Unknown, public IStream, public IFileStream {
public:
    explicit FileStream(int descriptor) : descriptor(descriptor) {}
    ~FileStream() override { ::close(descriptor); }

    QUORIX_UNKNOWN_FORWARD(Unknown)

    int32 read(void* buffer, int32 size) override {
        // A null buffer or a size of zero or less gives 0, the same answer as the end of the file.
        if (!buffer || size <= 0)
            return 0;
        for (;;) {
            // One successful call is enough, so the result may be smaller than size before the end
            // is reached. Only a read interrupted by a signal is repeated.
            ssize_t n = ::read(descriptor, buffer, size_t(size));
            if (n >= 0)
                return int32(n);
            if (errno != EINTR)
                return -1;
        }
    }

    // Everything unless the file refuses; the bytes written, or -1 when not even the first went.
    int32 write(const void* data, int32 size) override {
        if (!data || size <= 0)
            return 0;
        const auto* bytes = static_cast<const char*>(data);
        int32 done = 0;
        // The kernel may take less than it was offered: with size 10 and a first call that takes
        // 4, the next one offers the remaining 6 from bytes + 4.
        while (done < size) {
            ssize_t n = ::write(descriptor, bytes + done, size_t(size - done));
            if (n < 0 && errno == EINTR)
                continue;
            // A result of 0 counts as a refusal too, otherwise the loop could spin without
            // progress. The flag stays set for the life of the stream, so synchronize() still
            // reports a short write that the caller overlooked.
            if (n <= 0) {
                failed = true;
                return done > 0 ? done : -1;
            }
            done += int32(n);
        }
        return done;
    }

    int64 getPosition() override {
        off_t position = ::lseek(descriptor, 0, SEEK_CUR);
        // A descriptor without a position, such as a pipe, reports 0 here; isSeekable() tells it
        // apart from a real start.
        return position < 0 ? 0 : int64(position);
    }

    bool isSeekable() override { return ::lseek(descriptor, 0, SEEK_CUR) >= 0; }

    int64 seek(int64 position, int32 mode) override {
        // Any mode other than kSeekCur and kSeekEnd counts from the start.
        int whence = mode == kSeekCur ? SEEK_CUR : mode == kSeekEnd ? SEEK_END : SEEK_SET;
        off_t result = ::lseek(descriptor, off_t(position), whence);
        return result < 0 ? -1 : int64(result);
    }

    bool synchronize() override {
        if (failed)
            return false;
        int result;
        do
            result = ::fsync(descriptor);
        while (result != 0 && errno == EINTR);
        return result == 0;
    }

private:
    int descriptor;
    bool failed = false;
};

tresult FileStream::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IStream)
    QUORIX_QUERY_INTERFACE(iid, object, IFileStream)
    return Unknown::queryInterface(iid, object);
}

// The permissions matter only when flags contain O_CREAT, and the process umask still reduces
// them. O_CLOEXEC keeps the descriptor from leaking into programs started through exec.
int openDescriptor(const std::string& path, int flags, mode_t permissions = 0666) {
    int descriptor;
    do
        descriptor = ::open(path.c_str(), flags | O_CLOEXEC, permissions);
    while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

class FileIterator : public Unknown, public IFileIterator {
public:
    FileIterator(DIR* folder, AutoPtr<IUrl> url, std::string path, int32 mode)
        : folder(folder), url(std::move(url)), path(std::move(path)), mode(mode) {}
    ~FileIterator() override { ::closedir(folder); }

    QUORIX_UNKNOWN_FORWARD(Unknown)

    bool next(IUrl& out) override {
        // readdir returns null at the end and on an error alike, so false from next() covers both.
        while (dirent* entry = ::readdir(folder)) {
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                continue;
            bool isFolder = entry->d_type == DT_DIR;
            // Some file systems don't report a type, and a link says nothing about its target.
            // stat follows the link, so a link to a folder is listed as a folder.
            if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
                struct stat info;
                std::string entryPath = path + "/" + name;
                if (::stat(entryPath.c_str(), &info) != 0)
                    continue;  // a broken link or an entry that went meanwhile
                isFolder = S_ISDIR(info.st_mode);
            }
            // Whatever is not a folder, sockets and devices included, passes as a file.
            if (!(mode & (isFolder ? IFileSystem::kFolders : IFileSystem::kFiles)))
                continue;
            out.assign(*url);
            out.descend(String::fromUTF8(name), isFolder ? IUrl::kFolder : IUrl::kFile);
            return true;
        }
        return false;
    }

private:
    DIR* folder;
    AutoPtr<IUrl> url;
    std::string path;
    int32 mode;
};

tresult FileIterator::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IFileIterator)
    return Unknown::queryInterface(iid, object);
}

// The folder part of a path ("." for a plain name).
std::string parentOf(const std::string& path) {
    // "/a/b" gives "/a", "/a" gives "/", and "a/b/" gives "a/b" because only the last slash
    // counts.
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// Writing takes precedence when mode asks for more, and the stream is then write-only. An existing
// file is emptied by the open itself, before the checks below can fail.
IStream* openFile(const std::string& path, int32 mode, int32 flags) {
    if (path.empty())
        return nullptr;
    bool writing = (mode & FileMode::kWrite) != 0;
    bool ownerOnly = writing && (flags & IFileSystem::kOwnerOnly) != 0;
    int descriptor =
        openDescriptor(path, writing ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY, ownerOnly ? 0600 : 0666);
    if (descriptor < 0)
        return nullptr;
    // Opening a folder read-only succeeds on POSIX, so it has to be turned away afterwards. Asking
    // the descriptor rather than the path examines exactly what was opened.
    struct stat info;
    // A file that existed before keeps its mode through open: narrowed for kOwnerOnly.
    if (::fstat(descriptor, &info) != 0 || S_ISDIR(info.st_mode) ||
        (ownerOnly && ::fchmod(descriptor, 0600) != 0)) {
        ::close(descriptor);
        return nullptr;
    }
    // The descriptor passes to the stream only once that exists; until then each failing exit
    // closes it here.
    auto* stream = new (std::nothrow) FileStream(descriptor);
    if (!stream) {
        ::close(descriptor);
        return nullptr;
    }
    return static_cast<IStream*>(stream);
}

IFileIterator* listFolder(const IUrl& folder, const std::string& path, int32 mode) {
    if (path.empty())
        return nullptr;
    DIR* handle = ::opendir(path.c_str());
    if (!handle)
        return nullptr;
    // The iterator keeps its own copy of the folder's URL, as next() builds every result from it.
    // If the copy or the allocation fails, the handle still belongs to this function.
    auto url = adopt(folder.clone(nullptr));
    auto* iterator = url ? new (std::nothrow) FileIterator(handle, std::move(url), path, mode) : nullptr;
    if (!iterator) {
        ::closedir(handle);
        return nullptr;
    }
    return iterator;
}

// Creates missing parents first, each with the same permissions. For "a/b/" the parent is "a/b",
// so the recursion makes the folder and the outer mkdir then meets EEXIST, which counts as
// success. Parents already made stay behind when a later step fails.
bool makeFolders(const std::string& path, unsigned permissions) {
    if (path.empty())
        return false;
    struct stat info;
    if (::stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    std::string parent = parentOf(path);
    if (parent != path && parent != "." && parent != "/" && !makeFolders(parent, permissions))
        return false;
    // Another process may create the entry between the stat above and this call. The second stat
    // makes sure that it is a folder and not a file.
    if (::mkdir(path.c_str(), mode_t(permissions)) == 0 || errno == EEXIST)
        return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    return false;
}

// False doesn't prove that nothing changed: the rename may be done already when opening or syncing
// the folder fails. The file's own contents are not flushed here, so they need synchronize()
// beforehand.
bool replaceEntry(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty() || ::rename(from.c_str(), to.c_str()) != 0)
        return false;
    // The new name lives in the folder's entries: they reach the device with the folder.
    int folder = openDescriptor(parentOf(to), O_RDONLY | O_DIRECTORY);
    if (folder < 0)
        return false;
    int result;
    do
        result = ::fsync(folder);
    while (result != 0 && errno == EINTR);
    ::close(folder);
    return result == 0;
}

}  // namespace Quorix::System
