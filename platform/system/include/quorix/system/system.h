// Services of the system library quorixsystem. The getters hand out process-wide
// services that the library keeps (no reference for the caller); Create... functions
// answer one reference for the caller.
//
// Locations travel as IUrl objects (quorix/system/location.h); the file services read
// and write native paths of "file" Urls in their POSIX form.
#pragma once

#include "quorix/system/datetime.h"
#include "quorix/istream.h"
#include "quorix/system/location.h"
#include "quorix/system/logging.h"
#include "quorix/system/changemark.h"
#include "quorix/system/messaging.h"

#include <atomic>
#include <vector>

namespace Quorix {

struct IStringDictionary;

// A module of the process: null, or an address inside the module (the program stores
// its own in the framework's module reference). Null and the program's own reference
// name the main program.
using ModuleRef = void*;

//------------------------------------------------------------------------------------------
// Signal handler
//------------------------------------------------------------------------------------------

// Observers, immediate and deferred signals and posted messages. Delivery runs on one
// thread (the GUI thread): deferred signals, change notices and posted messages queue
// until the event loop calls flush(). The bookkeeping is guarded, so that other threads
// may post, defer, cancel and drop observers (an object's last release may happen there).
// The first thread that calls flush() is the delivering thread: its change notices skip the
// lock and the clock (their time is the latest the handler read), and a flush on any other
// thread leaves them to it.
//
// Time is counted in milliseconds by the handler's clock: a monotonic system clock, or a
// manual clock that setTime/advanceTime switch to (used by tests, so that nothing sleeps).
// Asked of a subject through queryInterface by the signal handler, so that the plain forms below
// reach a subject's change mark too: such a subject answers the address of its
// std::atomic<uint32> mark (no reference is added).
struct ISubjectChangeMark {
    QUORIX_DECLARE_IID(0xCE18E401, 0x1ECC, 0x4432, 0x86, 0xFA, 0x58, 0x0E, 0x8A, 0xAE, 0xE5, 0x63)
};

struct ISignalHandler : IUnknown {
    QUORIX_DECLARE_IID(0x07165DB9, 0x8809, 0x47C6, 0x84, 0xCC, 0x51, 0x1B, 0x9F, 0xB9, 0x2F, 0x68)

    // Between the two calls the observer's notify runs for every message of the subject.
    // Adding the same pair twice registers it twice; removal takes one registration.
    virtual void addObserver(ISubject* subject, IObserver* observer) = 0;
    virtual void removeObserver(ISubject* subject, IObserver* observer) = 0;
    // Forgets every observer of the subject (done for an Object when it is destroyed, after
    // its own class has said goodbye to its observers).
    virtual void removeObservers(ISubject* subject) = 0;
    // Notifies every observer of the subject before returning. Observers removed during
    // the delivery are not called any more; observers added during it wait for the next.
    virtual void signal(ISubject* subject, const IMessage& message) = 0;
    // Takes over one reference of message; delivers it to the subject's observers from the
    // event loop, then releases it.
    virtual void deferSignal(ISubject* subject, IMessage* message) = 0;
    // Queues a "changed" notice for the subject; a notice still pending for the same
    // subject makes this one redundant.
    virtual void deferChanged(ISubject* subject) = 0;
    // Nothing pending for the subject (deferred signals, change notices) is delivered.
    virtual void cancelSignals(ISubject* subject) = 0;
    // The same two for a subject that carries its change mark (0 at first, written only by the
    // handler, alive as long as the subject): on the delivering thread a pending notice is then
    // found by a bit test, and a new one queued with a push. A subject uses one form or the
    // other throughout its life.
    virtual void deferChangedMarked(ISubject* subject, std::atomic<uint32>& mark) = 0;
    virtual void cancelSignalsMarked(ISubject* subject, std::atomic<uint32>& mark) = 0;
    // The last release of a counted subject with a mark asks first: true when the handler takes
    // over that last reference (a notice of the subject waits or is being told, or a deferred
    // signal of it is being told), to release it on the delivering thread once nothing of the
    // subject is being told, so that no observer meets a freed subject; false when the caller
    // destroys the object now (its entries in the shared queue are cancelled already; on the
    // delivering thread, outside the subject's own notice, a waiting notice goes with it).
    virtual bool takeLastReference(IUnknown* object, std::atomic<uint32>& mark) = 0;
    // Nothing posted to the observer is delivered.
    virtual void cancelMessages(IObserver* observer) = 0;
    // Takes over one reference of message; notifies observer (with a null subject) once
    // delay milliseconds have passed, then releases the message.
    virtual void postMessage(IObserver* observer, IMessage* message, int32 delay) = 0;

    // Event loop: delivers every entry that was pending when the call began and is due,
    // in order of due time, then of queueing. Answers the number delivered.
    virtual int32 flush() = 0;
    // The due time of the earliest pending entry; false when nothing is pending.
    virtual bool getNextDueTime(int64& time) = 0;
    virtual int32 countPending() = 0;
    virtual int32 countObservers(ISubject* subject) = 0;

    // The clock.
    virtual int64 getTime() = 0;
    virtual void setTime(int64 milliseconds) = 0;      // switches to the manual clock
    virtual void advanceTime(int64 milliseconds) = 0;  // the same, from the current time
    virtual void useSystemClock() = 0;

protected:
    ~ISignalHandler() = default;
};

//------------------------------------------------------------------------------------------
// Atoms and objects by name
//------------------------------------------------------------------------------------------

// A named subject; also answers ISubject.
struct IAtom : IUnknown {
    QUORIX_DECLARE_IID(0x45C898B5, 0x7F4A, 0x440A, 0x8C, 0x9A, 0xE5, 0x08, 0x57, 0x1A, 0x8E, 0xC8)
    virtual const char* getName() = 0;

protected:
    ~IAtom() = default;
};

struct IAtomTable : IUnknown {
    QUORIX_DECLARE_IID(0x28E9679E, 0xF694, 0x4058, 0x98, 0x1B, 0x1F, 0x6C, 0xF1, 0xC4, 0x16, 0xFC)
    // The atom of the name with one reference for the caller, made on first lookup; one
    // name always gives the same atom. Null for a null name.
    virtual IAtom* lookup(const char* name) = 0;

protected:
    ~IAtomTable() = default;
};

struct IObjectTable : IUnknown {
    QUORIX_DECLARE_IID(0x5223047E, 0x1C8D, 0x40BD, 0x8B, 0xB4, 0xCD, 0xB3, 0x9D, 0xBE, 0xA9, 0xC0)
    // The table holds a reference to each registered object. A name that is taken
    // already answers kResultFalse and changes nothing.
    virtual tresult registerObject(IUnknown* object, const char* name) = 0;
    virtual tresult unregisterObject(const char* name) = 0;
    // A borrowed pointer or null.
    virtual IUnknown* getObjectByName(const char* name) = 0;
    // The object registered under the Url's host name, or, when the path is not empty,
    // under host "/" path; only for the protocols "object" and "" (empty). A borrowed
    // pointer or null.
    virtual IUnknown* getObjectByUrl(const IUrl& url) = 0;

protected:
    ~IObjectTable() = default;
};

//------------------------------------------------------------------------------------------
// Locale
//------------------------------------------------------------------------------------------

// Localised texts for values. The printers replace the text.
struct ITextFormat : IUnknown {
    QUORIX_DECLARE_IID(0x5027730C, 0xDF40, 0x426E, 0xBA, 0x6B, 0x01, 0x8A, 0x75, 0xBD, 0x5D, 0x18)

    virtual void printDate(String& text, const DatePart& date, bool longForm) = 0;
    virtual void printTime(String& text, const TimePart& time, int32 flags) = 0;
    // "m:ss" or "h:mm:ss"; withFraction adds ".mmm".
    virtual void printDuration(String& text, double seconds, bool withFraction) = 0;
    // Units of 1024 bytes ("KB", "MB", "GB", "TB"), or of 1000 with siUnits set.
    virtual void printByteSize(String& text, double bytes, int32 siUnits) = 0;
    virtual void printTransferRate(String& text, double bytesPerSecond, int32 siUnits) = 0;
    // Reads "[[h:]m:]s[.fff]"; 0 when seconds was set, else 1 and seconds untouched. The
    // two options are accepted for the callers' sake and change nothing here.
    virtual int32 scanDuration(double& seconds, const String& text, int32 option1, int32 option2) = 0;

protected:
    ~ITextFormat() = default;
};

struct ILocaleManager : IUnknown {
    QUORIX_DECLARE_IID(0x7CAF6391, 0x4458, 0x4C14, 0xB0, 0x87, 0x01, 0xE3, 0x1C, 0x8E, 0xF1, 0x23)
    virtual ITextFormat* getTextFormat() = 0;  // kept by the manager
    // The ICU locale of the texts ("en_US"); null or "" selects the process default.
    virtual void setLocale(const char* locale) = 0;
    // The language of the current locale as its ASCII code ("en", "de"); empty when the
    // locale names none.
    virtual void getLanguage(String& code) = 0;

protected:
    ~ILocaleManager() = default;
};

//------------------------------------------------------------------------------------------
// Files
//------------------------------------------------------------------------------------------

// The file system of native ("file") Urls without a host, and of the program's built-in
// resources ("resource" Urls, whose host is empty or the program's module identifier; see
// RegisterResource): those can only be tested and opened for reading, as memory streams
// without IFileStream. Every other Url is refused (false). Nothing is overwritten: a rename,
// move or copy onto an existing entry fails.
// The entries of a folder, one after the other.
struct IFileIterator : IUnknown {
    QUORIX_DECLARE_IID(0x4B7E2D15, 0x9C36, 0x4A80, 0x8E, 0x1F, 0x27, 0xD9, 0x5A, 0x60, 0xB3, 0x4C)

    // url becomes the next entry (the folder's Url with the entry's name, a file or a folder);
    // false, with url untouched, after the last.
    virtual bool next(IUrl& url) = 0;

protected:
    ~IFileIterator() = default;
};

// What the file system knows of a file or folder. The dates are UTC.
struct FileInfo {
    static constexpr int32 kFolder = 2;
    int32 flags = 0;       // kFolder
    int64 fileSize = 0;    // bytes of a file; -1 for a folder
    DateTime created;      // the status change time where the system keeps no birth time
    DateTime modified;
    DateTime accessed;
};

// The volume (mounted file system) that holds a location.
struct VolumeInfo {
    enum Type : int32 { kUnknown = 0, kLocal = 1, kRemote = 2, kOptical = 3, kRemovable = 4, kPackage = 5 };
    int32 type = kUnknown;
    String typeName;    // the file system's type ("ext4", "tmpfs")
    String label;       // the label of its device, else empty
    String identifier;  // the device number "major:minor"
    int64 totalSize = 0;
    int64 freeSize = 0;  // available to the user
    // One volume: type, label, identifier and size equal.
    bool isSameVolume(const VolumeInfo& other) const {
        return type == other.type && label == other.label && identifier == other.identifier &&
               totalSize == other.totalSize;
    }
    // The used share from 0 to 1, computed in floating point (0 for an empty volume).
    double usedShare() const {
        return totalSize > 0 ? double(totalSize - freeSize) / double(totalSize) : 0.;
    }
};

// Progress of one copy or move: told after every piece, with the bytes done of the bytes to do;
// answering false cancels the transfer (what was made of it goes again).
struct IFileTransferProgress : IUnknown {
    QUORIX_DECLARE_IID(0x61D3C2B8, 0x4E07, 0x4C8E, 0x9B, 0x25, 0x3A, 0xF4, 0x70, 0x1D, 0xE2, 0x59)
    virtual bool onTransferProgress(int64 done, int64 total) = 0;

protected:
    ~IFileTransferProgress() = default;
};

struct IFileSystem : IUnknown {
    QUORIX_DECLARE_IID(0x3E510860, 0x30AD, 0x4F70, 0xA9, 0x33, 0x6B, 0x0C, 0x1D, 0xC4, 0x13, 0x28)

    // kRecursive: a folder goes with everything in it (symbolic links inside are removed, never
    // followed). kToTrash: the entry goes into the user's trash (the freedesktop.org layout below
    // $XDG_DATA_HOME/Trash); the trash refuses an entry on another volume (kOtherVolume).
    enum RemoveFlags : int32 { kRecursive = 1, kToTrash = 0x100 };

    // The reasons of a failed operation, as getLastError tells them on the failing thread.
    enum FileError : int32 {
        kNoError = 0,
        kFailed = 1,        // any other reason
        kNotFound = 2,
        kExists = 3,        // the target is taken: nothing is ever replaced
        kNoSpace = 4,
        kAccessDenied = 5,  // no permission, or a read-only file system
        kOtherVolume = 6,   // the trash is on another volume
        kCanceled = 7,
        kInvalidName = 8
    };

    virtual bool fileExists(const IUrl& url) = 0;  // a file or a folder
    // True here (Linux); tests switch it off to check the rules for file systems that
    // ignore case.
    virtual bool isCaseSensitive() = 0;
    virtual void setCaseSensitive(bool caseSensitive) = 0;
    virtual bool removeFile(const IUrl& url, int32 flags) = 0;
    // With kRecursive the folder goes with everything in it; else it must be empty.
    virtual bool removeFolder(const IUrl& url, int32 flags) = 0;
    // Renames the entry within its folder; newName is one plain name (no "/", not "." or
    // "..", not empty).
    virtual bool renameFile(const IUrl& url, const String& newName, int32 flags) = 0;
    // Moves or copies a file or a whole folder to the destination path (also across file
    // systems); progress may be null.
    virtual bool moveFile(const IUrl& destination, const IUrl& source, int32 flags, IUnknown* progress) = 0;
    virtual bool copyFile(const IUrl& destination, const IUrl& source, int32 flags, IUnknown* progress) = 0;

    enum OpenFlags : int32 {
        kOwnerOnly = 1  // a created file is readable and writable by its owner only, also when
                        // it existed before
    };
    // The file opened in one of the FileMode modes (quorix/system/filestream.h): an existing
    // file for reading, or a file created or emptied for writing. The stream (one reference)
    // also answers IFileStream; releasing it closes the file. Null when the file cannot be
    // opened (a folder cannot).
    virtual IStream* openStream(const IUrl& url, int32 mode, int32 flags) = 0;
    // Makes the folder and every missing folder above it; true when it exists afterwards.
    virtual bool createFolder(const IUrl& url) = 0;
    // Gives replacement the place of target in one step: an existing target is replaced, and
    // at no moment is there neither; the change of the folder reaches the storage device
    // before the answer. Both must lie in one folder (or one file system).
    virtual bool replaceFile(const IUrl& target, const IUrl& replacement, int32 flags) = 0;

    enum IteratorMode : int32 { kFiles = 1, kFolders = 2, kFilesAndFolders = 3 };
    // The entries of the folder ("." and ".." left out) in no set order, one reference; null
    // when the folder cannot be read.
    virtual IFileIterator* newIterator(const IUrl& folder, int32 mode) = 0;

    // False (info untouched) when nothing is there. A symbolic link is described itself.
    virtual bool getFileInfo(FileInfo& info, const IUrl& url) = 0;
    // The volume of the location (or of its nearest existing folder above).
    virtual bool getVolumeInfo(VolumeInfo& info, const IUrl& url) = 0;
    // The mount points of the volumes a user works with, as folder Urls (pseudo file systems
    // such as proc, sysfs or cgroup left out), one reference; null when they cannot be read.
    virtual IFileIterator* newVolumeIterator() = 0;
    // An existing item of a native Url.
    virtual bool isLocalFile(const IUrl& url) = 0;
    // The item (or, when it does not exist, its folder) cannot be changed by this process: no
    // write permission on it or its folder, or a read-only file system.
    virtual bool isWriteProtected(const IUrl& url) = 0;
    // The reason of the last failed operation of this thread (FileError), kNoError after a
    // success. Failures are also reported to the error handler with the reason and the path.
    virtual int32 getLastError() = 0;
    // The text of a FileError ("Access denied" for kAccessDenied).
    virtual String& getErrorText(String& text, int32 code) = 0;

protected:
    ~IFileSystem() = default;
};

// The locations of one protocol other than "file" and "resource": the file system answers
// IProtocolRegistry, and a location of a registered protocol goes to the file system that the
// protocol's handler gives for the location's host (moves, copies and replacements of such
// locations are refused).
struct IProtocolHandler : IUnknown {
    QUORIX_DECLARE_IID(0x80AC520B, 0x6C9B, 0x4DEE, 0xAB, 0xD5, 0x37, 0x31, 0x25, 0x83, 0x3A, 0xE0)
    virtual const String& getProtocol() = 0;
    // The file system of the host's locations with one reference; null when there is none.
    virtual IFileSystem* getFileSystem(const String& hostName) = 0;

protected:
    ~IProtocolHandler() = default;
};

struct IProtocolRegistry : IUnknown {
    QUORIX_DECLARE_IID(0x1A4A8EE1, 0xB464, 0x468F, 0x98, 0xCD, 0xCC, 0x30, 0x48, 0x8B, 0x18, 0xBA)
    // The registry keeps a reference; the latest registration of a protocol answers for it
    // until it is unregistered. kResultFalse, nothing changed, when the protocol is "file",
    // "resource" or empty, or the handler is registered already.
    virtual tresult registerProtocol(IProtocolHandler* handler) = 0;
    // kResultFalse when the handler is not registered.
    virtual tresult unregisterProtocol(IProtocolHandler* handler) = 0;

protected:
    ~IProtocolRegistry() = default;
};

struct IFileTypeRegistry : IUnknown {
    QUORIX_DECLARE_IID(0x1ECF47BC, 0x551D, 0x4F11, 0x82, 0xEE, 0x33, 0xF9, 0x48, 0x86, 0x1F, 0x11)
    enum BuiltInType {
        kFolderType = 0,
        kTextType = 1,
        kXmlType = 2,
        kHtmlType = 3,
        kAnyFileType = 4,
        kZipType = 5,
        kPngType = 6,
        kJpegType = 7,
        kPdfType = 8,
        kLogType = 9,
        kIniType = 10,
        kCsvType = 11,
        kJsonType = 12,
        kNumBuiltInTypes = 13
    };
    // Always a valid type for 0 .. kNumBuiltInTypes - 1, else null. The types live as
    // long as the process.
    virtual const FileType* getBuiltInFileType(int32 number) = 0;
    // The built-in type with that extension (compared ignoring case), or null.
    virtual const FileType* findFileTypeByExtension(const String& extension) = 0;
    // The type of the location by its extension; null for a folder and for an unknown
    // extension.
    virtual const FileType* findFileType(const IUrl& url) = 0;
    // Makes the type known by its extension (the lookups above find it after the built-in
    // types); false, nothing changed, for a type without extension or one whose extension is
    // known already. Registered types live as long as the process.
    virtual bool registerFileType(const FileType& type) = 0;
    // The registered type of the same extension takes the type's description and MIME type;
    // false when no registered type has that extension.
    virtual bool updateFileType(const FileType& type) = 0;

protected:
    ~IFileTypeRegistry() = default;
};

struct IFileUtilities : IUnknown {
    QUORIX_DECLARE_IID(0x2CC74ECD, 0x803B, 0x4C92, 0xA2, 0x7D, 0xBB, 0x8F, 0xA9, 0x96, 0x3C, 0x8B)

    // Renames url in place so that its name is free in its folder: "name.ext" becomes
    // "name (2).ext", "name (3).ext", ... (a folder's whole name takes the number). A free
    // name stays unless forceSuffix is set. Nothing changes when no free name is found.
    virtual void makeUnique(IFileSystem& fileSystem, IUrl& url, bool forceSuffix) = 0;
    // Makes name, in place, usable as the name of one file on every system the framework runs
    // on: control characters and \ / : * ? " < > | become "_", blanks at both ends and dots
    // at the end go ("." and ".." become empty), and at most 255 characters stay.
    virtual void makeValidFileName(String& name) = 0;
    // Copies count bytes (all up to the end for a negative count) from source to destination;
    // false when a read or a write fails, or the source ends before count bytes. progress may
    // be null.
    virtual bool copyStream(IStream* destination, IStream* source, IUnknown* progress, int64 count) = 0;
    // Copies the file or folder as IFileSystem::copyFile does; the answer (one reference, for
    // the caller to release) is a token of the finished copy, null when the copy failed.
    virtual IUnknown* copy(const IUrl& source, const IUrl& destination) = 0;

protected:
    ~IFileUtilities() = default;
};

// One line of /proc/self/mountinfo.
struct MountEntry {
    std::string mountPoint;  // unescaped ("\040" is a blank)
    std::string fileSystem;  // "ext4"
    std::string source;      // "/dev/sda1"
    std::string device;      // "8:1"
    bool readOnly = false;   // the mount's own options hold "ro"
};

struct IFileManager : IUnknown {
    QUORIX_DECLARE_IID(0xC34E371F, 0xC618, 0x4007, 0x82, 0x13, 0x60, 0xC6, 0x0F, 0xAA, 0x2A, 0x54)

    // The text that shows the location to the user: the POSIX path of a native Url, else
    // the text form without parameters. No flag changes the form here.
    virtual void getDisplayString(String& text, const IUrl& url, int32 flags) = 0;

protected:
    ~IFileManager() = default;
};

//------------------------------------------------------------------------------------------
// Modules and the system
//------------------------------------------------------------------------------------------

struct IExecutableImage : IUnknown {
    QUORIX_DECLARE_IID(0x9FCA39C4, 0x5E0E, 0x42D1, 0xB4, 0xBB, 0x5B, 0xED, 0x0D, 0x37, 0x5A, 0x0E)
    // The image file as a native Url; false (url untouched) when it is not known.
    virtual bool getPath(IUrl& url) = 0;

protected:
    ~IExecutableImage() = default;
};

struct IExecutableLoader : IUnknown {
    QUORIX_DECLARE_IID(0x996DC963, 0xA46F, 0x458B, 0xA2, 0x86, 0x7C, 0xD4, 0xD7, 0xC1, 0xE9, 0xCB)
    virtual IExecutableImage* getMainImage() = 0;  // kept by the loader
    // The image of the module (the main image for null); kept by the loader; null when
    // the address lies in no loaded module.
    virtual IExecutableImage* getImage(ModuleRef module) = 0;

protected:
    ~IExecutableLoader() = default;
};

struct ISystem : IUnknown {
    QUORIX_DECLARE_IID(0x977F90B6, 0xF8B6, 0x4301, 0xBF, 0x99, 0xBD, 0x16, 0x21, 0xD2, 0x05, 0xE5)

    // Location codes.
    static constexpr uint32 kSettingsLocation = fourCC("Sett");    // the user's settings
    static constexpr uint32 kAppsLocation = fourCC("Apps");        // the application's own files
    static constexpr uint32 kSharedAppsLocation = fourCC("xAps");  // the same, shared
    static constexpr uint32 kContentLocation = fourCC("Cont");     // the user's content
    static constexpr uint32 kDeploymentLocation = fourCC("Depl");  // the files shipped with the program

    // The folder as a native folder Url (made when missing, except 'Cont'); false (url
    // untouched) for an unknown code or when the folder cannot be made. 'Sett' is
    // $TESSALY_SETTINGS_DIR when set, else $XDG_CONFIG_HOME/<application> (default
    // ~/.config); 'Apps' and 'xAps' are $TESSALY_APPS_DIR when set, else
    // $XDG_DATA_HOME/<application> (default ~/.local/share); 'Cont' is the folder given to
    // setLocation, else $TESSALY_CONTENT_DIR when set, else $XDG_DOCUMENTS_DIR/<application>
    // (default ~/Documents), whether it exists or not. 'Depl' is $TESSALY_DEPLOYMENT_DIR when
    // set, else the first absolute folder of $XDG_DATA_DIRS (default /usr/local/share) with
    // <application>; it is only read, never made. <application> is the title given to
    // setApplicationNames, "Tessaly Remote" until then.
    virtual bool getLocation(IUrl& url, uint32 location) = 0;
    virtual void getLocalTime(DateTime& time) = 0;

    // The application's company and title. The title, made a valid file name, names the
    // application's folders (see getLocation); an empty title brings back "Tessaly Remote".
    // No flags are defined (0).
    virtual void setApplicationNames(const String& company, const String& title, int32 flags) = 0;
    virtual void getApplicationNames(String& company, String& title) = 0;
    // Makes url the location of the code from now on; only 'Cont' can be set, and an empty
    // url brings its default back. False, and nothing changes, for another code or for a url
    // that is not a native folder with an absolute path.
    virtual bool setLocation(const IUrl& url, uint32 location) = 0;

    // Time stamps: seconds since 1970-01-01 00:00:00 UTC, as the UTC date and time (the
    // milliseconds 0) and back. A stamp whose year has no int32 leaves out as it was; a date
    // out of range (a month 13) counts on (the first of the next year).
    virtual void convertToDateTime(DateTime& out, int64 time) = 0;
    virtual int64 convertFromDateTime(const DateTime& time) = 0;

protected:
    ~ISystem() = default;
};

// A lock object; lock blocks until this thread owns it.
struct ISyncPrimitive : IUnknown {
    QUORIX_DECLARE_IID(0x75B7D15F, 0x8F40, 0x41CB, 0xA5, 0xF6, 0xF3, 0xA9, 0x67, 0x7E, 0x4A, 0xF2)
    virtual void lock() = 0;
    virtual void unlock() = 0;

protected:
    ~ISyncPrimitive() = default;
};

// Logger and console: report hands a record to every reporter added (in the order they
// were added); the console without reporters writes the record as one line to the
// standard error output ("[Warning] (module) message"). Any thread may report; reporters
// are called one record at a time.
struct ILogger : IUnknown {
    QUORIX_DECLARE_IID(0x0140B5B6, 0x3158, 0x48F8, 0x89, 0xB4, 0x2B, 0xD8, 0xAD, 0xDF, 0x37, 0x84)

    virtual void report(const LogRecord& record) = 0;
    // The logger holds a reference to each reporter until it is removed.
    virtual void addReporter(ILogReporter* reporter) = 0;
    virtual void removeReporter(ILogReporter* reporter) = 0;
    virtual int32 countReporters() = 0;

protected:
    ~ILogger() = default;
};

//------------------------------------------------------------------------------------------
// Plug-in manager
//------------------------------------------------------------------------------------------

// The leading part of a class factory: creation by class id.
struct IObjectFactory : IUnknown {
    QUORIX_DECLARE_IID(0xC489642F, 0xED26, 0x490F, 0xB6, 0x0A, 0x67, 0x88, 0x64, 0x58, 0xB0, 0xC1)
    // kClassNotRegistered for a class the factory does not make.
    virtual tresult createInstance(const UID& classID, const UID& iid, void** object) = 0;

protected:
    ~IObjectFactory() = default;
};

// A class as the plug-in manager describes it.
struct PlugInClassDescription {
    UID classID;
    String name;
    String category;     // the plug-in manager lists the class under it ("ControlPanel")
    String subCategory;  // levels separated by "/"
    String vendor;       // the vendor of the module that provides the class
    // The class attributes (an attribute list of the object framework), or null.
    AutoPtr<IUnknown> attributes;
};

// Optional interface of a factory: describes the classes it makes.
struct IClassDescriber : IUnknown {
    QUORIX_DECLARE_IID(0x4CD31D64, 0x86C1, 0x48CB, 0x85, 0xDF, 0x01, 0x9E, 0xF9, 0xEA, 0x46, 0x58)
    // True, with the description filled in, for a class the factory makes.
    virtual bool describeClass(PlugInClassDescription& description, const UID& classID) = 0;
    // The classes the factory makes, by index; a describer that cannot list them has none.
    virtual int32 countClasses() { return 0; }
    virtual bool describeClassAt(PlugInClassDescription& description, int32 index) {
        (void)description;
        (void)index;
        return false;
    }

protected:
    ~IClassDescriber() = default;
};

// Optional interface of an instance that keeps the class it was made as: the plug-in manager
// tells it right after a factory made it, and asks it for the class description.
struct IPlugInInstance : IUnknown {
    QUORIX_DECLARE_IID(0x82C894D7, 0x8DCE, 0x416F, 0x95, 0xE7, 0xD0, 0xB1, 0x3C, 0xD7, 0x73, 0xEA)
    virtual void setPlugInClassID(const UID& classID) = 0;
    virtual const UID& getPlugInClassID() = 0;  // null (all zero) until set

protected:
    ~IPlugInInstance() = default;
};

struct IPlugInManager : IUnknown {
    QUORIX_DECLARE_IID(0x2DF1E57F, 0x8776, 0x4A5A, 0x8F, 0x7A, 0xDF, 0xC8, 0x91, 0x07, 0xC3, 0xC5)
    // The manager keeps a reference to the factory (queried for IObjectFactory);
    // kNoInterface when it is none, kResultFalse when it is registered already.
    virtual tresult registerFactory(IUnknown* factory) = 0;
    virtual tresult unregisterFactory(IUnknown* factory) = 0;
    // Asks the factories in registration order; kClassNotRegistered when none makes the
    // class (object is then untouched). A new instance that answers IPlugInInstance learns the
    // class id.
    virtual tresult createInstance(const UID& classID, const UID& iid, void** object) = 0;
    // Gives back an instance that createInstance made (its reference is released).
    virtual void releaseInstance(IUnknown* object) = 0;
    // The class of an instance made by class id: the id it keeps (IPlugInInstance) with the
    // name that the first registered factory describing that class gives (IClassDescriber).
    // False, with description untouched, for an object that keeps no class id, or a class
    // that no factory describes.
    virtual bool getClassDescription(PlugInClassDescription& description, IUnknown* object) = 0;
    // The class of that id as the first registered factory that describes it gives it; false,
    // with description untouched, when none does.
    virtual bool describeClass(PlugInClassDescription& description, const UID& classID) = 0;
    // Appends the classes of the category (exact comparison) that the factories list, in
    // registration order of the factories and their order within each.
    virtual void collectClasses(std::vector<PlugInClassDescription>& list, const String& category) = 0;

protected:
    ~IPlugInManager() = default;
};

}  // namespace Quorix

extern "C" {

QUORIX_SYSTEM_API Quorix::ISignalHandler* GetSignalHandler();
QUORIX_SYSTEM_API Quorix::IAtomTable* GetAtomTable();
QUORIX_SYSTEM_API Quorix::IObjectTable* GetObjectTable();
QUORIX_SYSTEM_API Quorix::ILocaleManager* GetLocaleManager();
QUORIX_SYSTEM_API Quorix::IFileSystem* GetFileSystem();
QUORIX_SYSTEM_API Quorix::IFileTypeRegistry* GetFileTypeRegistry();
QUORIX_SYSTEM_API Quorix::IFileUtilities* GetFileUtilities();
QUORIX_SYSTEM_API Quorix::IFileManager* GetFileManager();
// Reads one line of /proc/self/mountinfo (without its line feed); false for a malformed line.
QUORIX_SYSTEM_API bool ParseMountInfoLine(const char* line, Quorix::uint32 length, Quorix::MountEntry& entry);
// Reads a .trashinfo file of the trash: the original path (percent-decoded, absolute) and the
// deletion date; false when the group, the path or the date is missing or malformed.
QUORIX_SYSTEM_API bool ParseTrashInfo(const char* text, Quorix::uint32 length, std::string& path,
                                      Quorix::DateTime& deleted);
// Whether a pseudo file system type ("proc", "sysfs", "cgroup2", ...) that volume lists hide.
QUORIX_SYSTEM_API bool IsPseudoFileSystem(const char* type);
// The identifier of the module: the file name of its image without the extension.
QUORIX_SYSTEM_API Quorix::tresult GetModuleIdentifier(Quorix::String& text, Quorix::ModuleRef module);
QUORIX_SYSTEM_API Quorix::IExecutableLoader* GetExecutableLoader();
QUORIX_SYSTEM_API Quorix::ISystem* GetSystem();
// A lock with one reference; every kind id gives a plain (non-recursive) mutex.
QUORIX_SYSTEM_API Quorix::ISyncPrimitive* CreateSyncPrimitive(const Quorix::UID& kind);
// A random (version 4) id, never all zero.
QUORIX_SYSTEM_API Quorix::tresult CreateUID(Quorix::UID& uid);
// 32-bit hash of the bytes (MurmurHash3); equal bytes and seed give equal values.
QUORIX_SYSTEM_API Quorix::uint32 Hash(const void* data, Quorix::uint32 length, Quorix::uint32 seed);
// The system's warning report: the text (its line feeds at the end left out) as a warning
// record to the logger's reporters, or to the console (one line on the standard error output)
// while the logger has none.
QUORIX_SYSTEM_API void DebugReportWarning(Quorix::ModuleRef module, const char* text);
QUORIX_SYSTEM_API Quorix::ILogger* GetLogger();
QUORIX_SYSTEM_API Quorix::ILogger* GetConsole();
QUORIX_SYSTEM_API Quorix::IPlugInManager* GetPlugInManager();
// Sets "DeviceModel" (the machine's product name, else "Linux" and its architecture) and
// "DeviceIdentifier" (64 hex digits that stay the same for the machine and reveal nothing of
// it) and, when it has one, "DeviceName" (the computer's name) in info; other entries stay. kResultFailed (info unchanged) when no identifier can be made.
QUORIX_SYSTEM_API Quorix::tresult GetDeviceInfo(Quorix::IStringDictionary& info);
// For tests: the files that the machine id and the model are read from; null or empty
// restores the system's own.
QUORIX_SYSTEM_API void SetDeviceInfoFiles(const char* machineIdPath, const char* modelPath);
// Makes size bytes at data the built-in resource at path (UTF-8, "/" between plain names, no
// "." or ".." segment), read in place by the file system: data must stay valid as long as the
// process. A path registered again takes the new block; a null data (and size 0) removes
// the resource. kInvalidArgument for a malformed path, a null data with a size, or a size
// above 2^31 - 1.
QUORIX_SYSTEM_API Quorix::tresult RegisterResource(const char* path, const void* data, Quorix::uint32 size);
// For tests: resources are read from the files below this folder instead of the registered
// blocks; null or empty restores the registered blocks.
QUORIX_SYSTEM_API void SetResourceFolder(const char* path);

}  // extern "C"
