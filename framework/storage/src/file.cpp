// File: existence, removal, renaming, moving and copying through the system's file system.
#include "quorix/storage/file.h"
#include "quorix/autoptr.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"
#include "quorix/object/signals.h"
#include "quorix/storage/pathcheck.h"
#include "quorix/storage/storableobject.h"
#include "quorix/system/filestream.h"
#include "quorix/system/system.h"

namespace Quorix {

namespace {

// Represents one file or folder by its Url and passes each operation on it to the system's file
// system. Removing, renaming, moving and copying first check the paths for "." and ".." segments,
// and a rename or move changes the held Url only after the file system has succeeded. Scripts
// reach the same operations through invokeMethod and the Url through the "path" property. The
// static functions list, filter and inspect folders, load an object from a file and announce
// changes in the file system.
const PropertyDefinition kFileProperties[] = {
    {"path", 0, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};

// invokeMethod compares these names as text, so a method added here also needs a branch there;
// without one the call goes to Object::invokeMethod.
const MethodDefinition kFileMethods[] = {
    {"exists", nullptr, nullptr},   {"remove", "bool, bool", nullptr}, {"rename", "newName", nullptr},
    {"moveTo", "dstPath", nullptr}, {"copyTo", "dstPath", nullptr},    {nullptr, nullptr, nullptr},
};

Object* createFile() {
    return new File;
}

// A location that names its place without "." or ".." segments.
bool isPlainLocation(const IUrl& location) {
    return PathCheck::hasNoDotSegments(location.getPath());
}

bool isNonZeroNumber(const Variant& value) {
    // Anything but a number counts as false here, a string such as "1" included.
    return (value.isInt() || value.isFloat()) && value.asDouble() != 0;
}

// The Url of an object argument, with one reference, or null.
AutoPtr<IUrl> urlArgument(const Variant& value) {
    return adopt(value.isObject() ? queryInterfaceOf<IUrl>(value.objectValue()) : nullptr);
}

}  // namespace

// Static record: not in the class registry.
constinit MetaClass File::metaClass(MetaClass::kStaticData, &Object::metaClass, "File", createFile,
                                    kFileMethods, kFileProperties);
DEFINE_CLASS_GETTERS(File)
DEFINE_CLASS_CLONE(File)

bool File::exists() const {
    return GetFileSystem()->fileExists(url);
}

bool File::create() {
    if (url.getType() == IUrl::kFolder)
        return GetFileSystem()->createFolder(url);
    // Opening in create mode makes the file. The stream is only compared with null and is released
    // at the end of the statement.
    return adopt(GetFileSystem()->openStream(url, FileMode::kCreate, 0)) != nullptr;
}

bool File::remove(int32 flags) {
    if (!isPlainLocation(url))
        return false;
    IFileSystem* files = GetFileSystem();
    return url.getType() == IUrl::kFolder ? files->removeFolder(url, flags) : files->removeFile(url, flags);
}

bool File::rename(const String& newName) {
    // The checks come first, so a refused name never reaches the file system. On failure url still
    // names the existing file.
    if (!isPlainLocation(url) || !PathCheck::isPlainName(newName) || !GetFileSystem()->renameFile(url, newName, 0))
        return false;
    url.setName(newName, IUrl::kKeep);
    return true;
}

bool File::moveTo(const IUrl& destination) {
    // moveFile and copyFile take the destination first and the source second.
    if (!isPlainLocation(url) || !isPlainLocation(destination) ||
        !GetFileSystem()->moveFile(destination, url, 0, nullptr))
        return false;
    url.assign(destination);
    return true;
}

bool File::copyTo(const IUrl& destination) const {
    // Unlike moveTo, this leaves url on the source.
    return isPlainLocation(url) && isPlainLocation(destination) &&
           GetFileSystem()->copyFile(destination, url, 0, nullptr);
}

bool File::getProperty(Variant& value, const CString& name) {
    if (name != CString("path"))
        return Object::getProperty(value, name);
    // The caller gets a copy, so changing it does not move this object to another place.
    auto copy = adopt(new Url(url));
    value.setObject(copy ? copy->asUnknown() : nullptr);
    return true;
}

bool File::setProperty(const CString& name, const Variant& value) {
    if (name != CString("path"))
        return Object::setProperty(name, value);
    // Any value that offers no IUrl, a plain string included, resets the location to the empty
    // Url, and the property still counts as set.
    if (auto location = urlArgument(value))
        url.assign(*location);
    else
        url.assign(Url::emptyUrl());
    return true;
}

bool File::invokeMethod(Variant& result, const IMessage& message) {
    const CString& method = message.getID();
    bool done = false;
    if (method == CString("exists")) {
        done = exists();
    } else if (method == CString("remove")) {
        const int32 count = message.getArgCount();
        int32 flags = 0;
        // Missing arguments count as true. On a folder, remove() sets both flags, remove(0) only
        // kRecursive and remove(1, 0) only 2; on a file kRecursive is not set at all.
        if (count == 0 || isNonZeroNumber(message.getArg(0)))
            flags |= 2;
        if (url.getType() == IUrl::kFolder && (count < 2 || isNonZeroNumber(message.getArg(1))))
            flags |= IFileSystem::kRecursive;
        done = remove(flags);
    } else if (method == CString("rename")) {
        String newName;
        message.getArg(0).toString(newName);
        done = rename(newName);
    } else if (method == CString("moveTo") || method == CString("copyTo")) {
        // An argument that is no Url leaves done false, so the script gets 0.
        if (auto destination = urlArgument(message.getArg(0)))
            done = method == CString("moveTo") ? moveTo(*destination) : copyTo(*destination);
    } else {
        return Object::invokeMethod(result, message);
    }
    // The script sees success as 1 or 0; returning true says only that the method was known.
    result = int32(done ? 1 : 0);
    return true;
}

AutoPtr<UrlIterator> File::findFiles(const IUrl& folder, const String& pattern) {
    auto result = adopt(new UrlIterator);
    auto listing = adopt(GetFileSystem()->newIterator(folder, IFileSystem::kFilesAndFolders));
    // A folder that cannot be listed gives an empty result, not null.
    if (!listing)
        return result;
    const FileSearcher searcher(folder, pattern, 0);
    // A matching entry goes into the list as it is; the next one is read into a new Url.
    auto entry = adopt(new Url);
    String name;
    while (entry && listing->next(*entry)) {
        entry->getName(name, true);
        if (searcher.matches(name)) {
            result->add(std::move(entry));
            // The move has left entry null, so a new Url is needed before the next read. If none
            // can be made, the loop ends with the matches found so far.
            entry = adopt(new Url);
        }
    }
    return result;
}

AutoPtr<UrlIterator> File::filterUrls(Iterator& urls, IUrlFilter& filter) {
    auto result = adopt(new UrlIterator);
    // This uses up the iterator. Elements without an IUrl are passed over and never reach the
    // filter.
    while (Object* element = urls.next())
        if (auto url = adopt(queryInterfaceOf<IUrl>(element->asUnknown())); url && filter.accept(*url))
            result->add(*url);
    return result;
}

// Folders that contain nothing but empty folders count as empty too. Files are looked for first,
// so one file at this level settles the answer without going into the subfolders.
bool File::isFolderEmpty(const IUrl& folder) {
    IFileSystem* files = GetFileSystem();
    Url entry;
    if (auto listing = adopt(files->newIterator(folder, IFileSystem::kFiles)); listing && listing->next(entry))
        return false;
    auto folders = adopt(files->newIterator(folder, IFileSystem::kFolders));
    while (folders && folders->next(entry))
        if (!isFolderEmpty(entry))
            return false;
    return true;
}

bool File::loadFromFile(const IUrl& url, IStorable& object) {
    auto stream = adopt(GetFileSystem()->openStream(url, FileMode::kRead, 0));
    // The stream stays open until load returns and is then released, whatever the result.
    return stream && object.load(*stream);
}

void File::signalFileSystem(const CString& message, const IUrl& url) {
    SignalSource source(Signals::kFileSystem);
    // Without a subject to signal through, neither the Url copy nor the message is made.
    if (!source.getSubject())
        return;
    // The message carries its own Url, so a receiver that changes it does not touch the caller's.
    auto copy = adopt(new Url(url));
    Variant argument;
    argument.setObject(copy ? copy->asUnknown() : nullptr);
    source.signal(Message(message, argument));
}

}  // namespace Quorix
