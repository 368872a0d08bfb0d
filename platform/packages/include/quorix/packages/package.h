// Packages: containers of member files that are either a folder or a zip file, opened through
// the package handler, and the "package://" locations of the packages mounted there.
//
// Member names are paths below the package root with "/" between the folders. Every name that
// enters a package (opening a member, queueing a write, every name stored in a zip file) is
// normalised by normalizeMemberName: "\" counts as "/", empty and "." segments go and ".."
// takes back the segment before it. A name that is absolute ("/a", "\a", "C:a") or climbs out
// of the package ("..", "a/../../b") is refused, and a zip file that holds such a name does not
// open. A folder package refuses as well a member that its symbolic links lead outside it.
//
//     PackageError error;
//     AutoPtr<IPackage> package;
//     if (!GetPackageHandler()->openPackage(location, FileMode::kRead, package.receive(), &error))
//         ... error.code, error.message, error.member ...
//     auto stream = adopt(package->openStream(String::fromASCII("metainfo.xml"), FileMode::kRead, 0));
#pragma once

#include "quorix/istream.h"
#include "quorix/strings.h"
#include "quorix/system/filestream.h"
#include "quorix/system/location.h"

#include <string>
#include <string_view>

namespace Quorix {

// Why a package could not be opened or written.
struct PackageError {
    enum Code : int32 {
        kNone = 0,
        kCannotOpen,       // no such file or folder, or it cannot be read or created
        kMalformed,        // not a zip file, or one that libzip cannot read: the message says why
        kUnsafeMember,     // a member name that is absolute or climbs out of the package
        kDuplicateMember,  // two members of a zip file whose names normalise to the same
        kCannotWrite       // a queued member failed, or the zip file could not be written
    };

    Code code = kNone;
    String message;      // for a person
    std::string member;  // the member name concerned, as stored (UTF-8); empty when none
    int64 index = -1;    // the member's index in the zip file; -1 when not known

    bool failed() const { return code != kNone; }
};

// The normalised form of a member name (UTF-8) in out; false, with out empty, when the name is
// empty, absolute, climbs out of the package or holds a zero byte.
bool normalizeMemberName(std::string_view name, std::string& out);
bool normalizeMemberName(const String& name, std::string& out);

// A write of one member that a package runs later, when it is written.
struct IPackageTask : IUnknown {
    QUORIX_DECLARE_IID(0x6A0F3C52, 0x1D7E, 0x4B49, 0x9B, 0x21, 0x3C, 0x84, 0x5E, 0x07, 0xD2, 0x6B)

    // Writes the member's bytes to stream; kResultOk on success. progress may be null.
    virtual tresult run(IStream& stream, IUnknown* progress) = 0;

protected:
    ~IPackageTask() = default;
};

// An open package: the file system of its members. One thread uses it at a time.
struct IPackage : IUnknown {
    QUORIX_DECLARE_IID(0x0B5E93D1, 0x7A24, 0x4C6F, 0x8E, 0x90, 0x15, 0xAF, 0x62, 0x3B, 0xC8, 0x47)

    // The location the package was opened from (a folder Url for a folder package).
    virtual void getLocation(IUrl& url) = 0;
    virtual bool isFolder() = 0;
    // The member opened in a FileMode mode; one reference, null when the name is refused or the
    // member cannot be opened. A zip package opens its members for reading only (its members
    // are written through IPackageWriter); a folder package creates the folders above a member
    // it writes.
    virtual IStream* openStream(const String& path, int32 mode, int32 flags) = 0;
    // A member file or folder of that name exists.
    virtual bool fileExists(const String& path) = 0;
    // The member files (folders left out) by their normalised names: a zip file's in the order
    // stored, a folder's sorted by name, as they were when the package was opened or written.
    virtual int32 countMembers() = 0;
    virtual bool getMemberName(int32 index, String& name) = 0;

protected:
    ~IPackage() = default;
};

// The deferred writer of a zip package: members queued with addTask are written, all together,
// by writePackage. A package opened for reading only refuses tasks.
struct IPackageWriter : IUnknown {
    QUORIX_DECLARE_IID(0xE3C0A7B4, 0x52F1, 0x4D8A, 0xA4, 0x6D, 0x90, 0x1B, 0x7E, 0x3F, 0x25, 0xC9)

    enum TaskFlags : int32 {
        kStore = 1  // the member is stored without compression
    };

    virtual void getLocation(IUrl& url) = 0;
    // Queues the write of the member (the task is retained until it has run); false when the
    // name is refused or the package is read-only. A later task for the same member replaces
    // an earlier one.
    virtual bool addTask(const String& path, IPackageTask* task, int32 flags) = 0;
    virtual int32 countTasks() = 0;
    // Runs the queued tasks and writes the zip file with their members added to (or replacing)
    // those it had: libzip writes a temporary file that then replaces the package, so a failed
    // write leaves the old file as it was. The tasks are dropped either way. Streams opened
    // before keep reading the members as they were.
    virtual bool writePackage(PackageError* error) = 0;

protected:
    ~IPackageWriter() = default;
};

// Opens packages and keeps the mount table. Mount names are compared exactly.
struct IPackageHandler : IUnknown {
    QUORIX_DECLARE_IID(0x58D2E61F, 0x0C97, 0x4E33, 0xB8, 0x5A, 0xD4, 0x29, 0x63, 0x1E, 0x7F, 0x04)

    // A native Url of a folder (its type is kFolder, or it names an existing folder) opens as a
    // folder package, any other as a zip file. mode FileMode::kRead opens an existing package;
    // FileMode::kCreate makes a folder (keeping what is in it) or starts a new, empty zip file
    // that replaces the old one when it is written.
    virtual bool openPackage(const IUrl& location, int32 mode, IPackage** package, PackageError* error) = 0;
    // A zip file read from memory (the bytes are copied), for reading only; its location is
    // empty.
    virtual bool openMemoryPackage(const void* data, int32 size, IPackage** package, PackageError* error) = 0;

    // The package becomes reachable as "package://<name>/<member>" (retained until it is
    // unmounted). False when the name is empty, holds "/" or is mounted already.
    virtual bool mountPackage(const String& name, IPackage* package) = 0;
    virtual bool unmountPackage(const String& name) = 0;
    // The package mounted under the name, one reference; null when none is.
    virtual IPackage* getMountedPackage(const String& name) = 0;
    // The names of the mounted packages, in the order of their names.
    virtual int32 countMountedPackages() = 0;
    virtual bool getMountedPackageName(int32 index, String& name) = 0;
    // For a "package" Url: the mounted package named by its host and the member named by its
    // path; null (false) when no package is mounted under the name.
    virtual IStream* openStream(const IUrl& url, int32 mode, int32 flags) = 0;
    virtual bool fileExists(const IUrl& url) = 0;

protected:
    ~IPackageHandler() = default;
};

// The process's package handler; it lives as long as the process.
IPackageHandler* GetPackageHandler();

// Extracts every member of the package into the folder at the native path target, which must
// not exist: the members are written into a hidden folder beside it that is renamed to target
// once all are complete, so target holds all members or does not exist. Only files and folders
// are made (never links), each created exclusively below the extraction folder without
// following a link; member names went through normalizeMemberName when the package was
// opened, and are checked again. More than sizeCap bytes in all stop the extraction
// (kCannotWrite). The answer is the number of files extracted (0 for a package without
// members), -1 on a failure, which leaves nothing behind.
int32 extractPackage(IPackage& package, const std::string& target, int64 sizeCap, PackageError* error);

}  // namespace Quorix
