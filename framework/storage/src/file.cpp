// File: existence, removal, renaming, moving and copying through the system's file system.
#include "quorix/storage/file.h"
#include "quorix/autoptr.h"
#include "quorix/system/system.h"

namespace Quorix {

namespace {

const PropertyDefinition kFileProperties[] = {
    {"path", 0, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};

const MethodDefinition kFileMethods[] = {
    {"exists", nullptr, nullptr},   {"remove", "bool, bool", nullptr}, {"rename", "newName", nullptr},
    {"moveTo", "dstPath", nullptr}, {"copyTo", "dstPath", nullptr},    {nullptr, nullptr, nullptr},
};

Object* createFile() {
    return new File;
}

// A destination that names its place without "." or ".." segments.
bool isPlainDestination(const IUrl& destination) {
    const String& path = destination.getPath();
    const uchar* units = path.text();
    if (!units)
        return true;
    int32 start = 0;
    for (int32 i = 0;; i++) {
        if (units[i] != u'/' && units[i] != 0)
            continue;
        const int32 length = i - start;
        if ((length == 1 && units[start] == u'.') ||
            (length == 2 && units[start] == u'.' && units[start + 1] == u'.'))
            return false;
        if (units[i] == 0)
            return true;
        start = i + 1;
    }
}

bool isNonZeroNumber(const Variant& value) {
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

bool File::remove(int32 flags) {
    IFileSystem* files = GetFileSystem();
    return url.getType() == IUrl::kFolder ? files->removeFolder(url, flags) : files->removeFile(url, flags);
}

bool File::rename(const String& newName) {
    if (!Url::isPlainName(newName) || !GetFileSystem()->renameFile(url, newName, 0))
        return false;
    url.setName(newName, IUrl::kKeep);
    return true;
}

bool File::moveTo(const IUrl& destination) {
    if (!isPlainDestination(destination) || !GetFileSystem()->moveFile(destination, url, 0, nullptr))
        return false;
    url.assign(destination);
    return true;
}

bool File::copyTo(const IUrl& destination) const {
    return isPlainDestination(destination) && GetFileSystem()->copyFile(destination, url, 0, nullptr);
}

bool File::getProperty(Variant& value, const CString& name) {
    if (name != CString("path"))
        return Object::getProperty(value, name);
    auto copy = adopt(new Url(url));
    value.setObject(copy ? copy->asUnknown() : nullptr);
    return true;
}

bool File::setProperty(const CString& name, const Variant& value) {
    if (name != CString("path"))
        return Object::setProperty(name, value);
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
        if (auto destination = urlArgument(message.getArg(0)))
            done = method == CString("moveTo") ? moveTo(*destination) : copyTo(*destination);
    } else {
        return Object::invokeMethod(result, message);
    }
    result = int32(done ? 1 : 0);
    return true;
}

}  // namespace Quorix
