// Extraction of a package into a new folder: all members or nothing, never outside the folder.
#include "packageimpl.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <vector>

namespace Quorix {

namespace {

// Removes the entry below the folder descriptor, links removed and never followed.
void removeExtracted(int folder, const char* name) {
    struct stat info;
    if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (S_ISDIR(info.st_mode)) {
        int fd = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            if (DIR* listing = ::fdopendir(fd)) {
                // The names are gathered before anything is removed, because readdir need not give
                // a consistent listing of a folder that changes under it.
                std::vector<std::string> children;
                while (dirent* entry = ::readdir(listing)) {
                    std::string child = entry->d_name;
                    if (child != "." && child != "..")
                        children.push_back(child);
                }
                for (const std::string& child : children)
                    removeExtracted(::dirfd(listing), child.c_str());
                ::closedir(listing);
            } else
                ::close(fd);
        }
        ::unlinkat(folder, name, AT_REMOVEDIR);
    } else
        ::unlinkat(folder, name, 0);
}

// Opens (making it when missing) the folder segment below parent without following links.
int openFolderBelow(int parent, const std::string& name) {
    // An existing folder is fine: "a/b" has already made "a" when "a/c" arrives. If the name
    // belongs to a file or a link instead, the openat below fails.
    if (::mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST)
        return -1;
    return ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Goes down from root one descriptor at a time: for "a/b/c.txt" it opens "a", then "b" below it,
// and creates "c.txt" there. total keeps counting across the members of one extraction, so cap
// limits their sum.
bool writeMember(int root, const std::string& member, IStream& stream, int64& total, int64 cap, bool& overCap) {
    std::vector<std::string> segments;
    size_t start = 0;
    while (start <= member.size()) {
        size_t end = member.find('/', start);
        if (end == std::string::npos)
            end = member.size();
        segments.push_back(member.substr(start, end - start));
        start = end + 1;
    }
    for (const std::string& segment : segments)
        if (segment.empty() || segment == "." || segment == "..")
            return false;
    // The loop closes each folder once it has opened the next, so it starts from a duplicate and
    // leaves root open for the following members.
    int folder = ::dup(root);
    for (size_t i = 0; i + 1 < segments.size() && folder >= 0; i++) {
        int next = openFolderBelow(folder, segments[i]);
        ::close(folder);
        folder = next;
    }
    if (folder < 0)
        return false;
    // O_EXCL makes a second member with the same path fail instead of overwriting the first.
    int file = ::openat(folder, segments.back().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    ::close(folder);
    if (file < 0)
        return false;
    bool ok = true;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        int32 n = stream.read(buffer.data(), int32(buffer.size()));
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        total += n;
        // The check comes before the write, so the block that passes the cap never reaches the
        // disk. A total equal to the cap is allowed: with a cap of 100000, blocks of 65536 and
        // 34464 bytes pass, and one byte more stops the extraction.
        if (total > cap) {
            overCap = true;
            ok = false;
            break;
        }
        size_t written = 0;
        // write() may take fewer bytes than it was given, so the loop goes on from where it
        // stopped. An interrupted call is simply repeated.
        while (ok && written < size_t(n)) {
            ssize_t w = ::write(file, buffer.data() + written, size_t(n) - written);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                ok = false;
            else
                written += size_t(w);
        }
        if (!ok)
            break;
    }
    // close() stands first so that it runs even after a failure, and an error it reports fails the
    // member as well.
    return ::close(file) == 0 && ok;
}

}  // namespace

int32 extractPackage(IPackage& package, const std::string& target, int64 sizeCap, PackageError* error) {
    if (target.empty() || target.back() == '/')
        { failPackage(error, PackageError::kCannotWrite, "The target folder is not valid"); return -1; }
    struct stat info;
    // lstat also finds a link that points nowhere, which counts as an existing target.
    if (::lstat(target.c_str(), &info) == 0)
        { failPackage(error, PackageError::kCannotWrite, "The target folder exists already"); return -1; }
    const size_t slash = target.find_last_of('/');
    // "/srv/out" splits into "/srv" and "out", "/out" into "/" and "out", and a bare "out" lies in
    // ".".
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        { failPackage(error, PackageError::kCannotWrite, "The target's folder cannot be opened"); return -1; }
    char aside[40];
    std::mt19937_64 generator{std::random_device{}()};
    // The name takes 10 characters, 16 hex digits and the closing zero, 27 of the 40 bytes.
    std::snprintf(aside, sizeof aside, ".~extract-%016llx", static_cast<unsigned long long>(generator()));
    if (::mkdirat(parentFd, aside, 0755) != 0) {
        ::close(parentFd);
        { failPackage(error, PackageError::kCannotWrite, "The folder cannot be made"); return -1; }
    }
    int root = ::openat(parentFd, aside, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int64 total = 0;
    int32 count = 0;
    bool overCap = false;
    bool ok = root >= 0;
    std::string failedMember;
    // countMembers has to run before getMemberName, since a folder package fills its list of names
    // there.
    for (int32 index = 0; ok && index < package.countMembers(); index++) {
        String memberName;
        std::string member;
        if (!package.getMemberName(index, memberName) || !normalizeMemberName(memberName, member)) {
            ok = false;
            break;
        }
        AutoPtr<IStream> stream = adopt(package.openStream(memberName, FileMode::kRead, 0));
        ok = stream && writeMember(root, member, *stream, total, sizeCap, overCap);
        if (!ok)
            failedMember = member;
        else
            count++;
    }
    if (root >= 0)
        ::close(root);
    // A target that has appeared since the lstat above makes the rename fail; a plain rename could
    // replace an empty folder.
    if (ok && ::renameat2(parentFd, aside, parentFd, name.c_str(), RENAME_NOREPLACE) != 0)
        ok = false;
    // The removal works relative to parentFd, so it has to come before that is closed. After a
    // successful rename nothing is left under the hidden name.
    if (!ok)
        removeExtracted(parentFd, aside);
    ::close(parentFd);
    if (!ok) {
        failPackage(error, PackageError::kCannotWrite,
                    overCap ? "The package is larger than the extraction allows" : "A member could not be extracted",
                    failedMember);
        return -1;
    }
    return count;
}

}  // namespace Quorix
