// Url: a location (a file or folder on disk, a file inside a package, a resource built
// into the application, a web address, an object of the running program), mostly used as
// a value. PackageUrl and ResourceUrl only add constructors; UrlWithTitle carries a display
// title.
//
// Text form: protocol "://" host "/" path, a "/" more for a folder, then "?" and the query
// parameters. In the path of every protocol but the web ones ("http", "https"), "?" is
// written as "%3F" and "%" as "%25", and read back; a path without them prints unchanged.
// Web paths are written and read as they are (their callers escape them).
#pragma once

#include "quorix/containers.h"
#include "quorix/object/object.h"
#include "quorix/system/location.h"

namespace Quorix {

class Url : public Object, public IUrl {
public:
    DECLARE_CLASS(Url, Object)

    Url();
    explicit Url(const String& url, int32 type = kDetect);
    // Stores the four values as they come (no parsing, no type rule).
    Url(const String& protocol, const String& hostName, const String& path, int32 type = kFile);
    Url(const Url& other);
    explicit Url(const IUrl& other);
    Url& operator=(const Url& other);

    // The process-wide empty Url.
    static const Url& emptyUrl();

    // IUnknown: IUrl, then what Object answers.
    QUORIX_UNKNOWN_FORWARD(Object)

    // IUrl
    IUrl* clone(IUrl** out) const override;
    void assign(const IUrl& other) override;
    bool isEqualUrl(const IUrl& other, bool withParameters) const override;
    bool isEmpty() const override;
    int32 getType() const override { return type; }
    void getUrl(String& out, bool withParameters) const override;
    void setUrl(const String& text, int32 type) override;
    const String& getProtocol() const override { return protocol; }
    void setProtocol(const String& value) override { protocol = value; }
    const String& getHostName() const override { return hostName; }
    void setHostName(const String& value) override { hostName = value; }
    const String& getPath() const override { return path; }
    void setPath(const String& path, int32 type) override;
    void getParentPath(String& out) const override;
    void getName(String& out, bool withExtension) const override;
    void setName(const String& name, int32 type) override;
    bool getExtension(String& out) const override;
    void setExtension(const String& extension, bool replace) override;
    const FileType& getFileType() const override;
    void setFileType(const FileType& fileType, bool replace) override;
    bool isRootPath() const override;
    bool isNativePath() const override;
    bool toNativePath(uchar* buffer, int32 size) const override;
    bool fromNativePath(const uchar* text, int32 type) override;
    bool toPosixPath(char* buffer, int32 size) const override;
    bool fromPosixPath(const char* text, int32 type) override;
    void toDisplayString(String& out, int32 flags) const override;
    bool fromDisplayString(const String& text, int32 type) override;
    bool isAbsolute() const override { return !isRelative(); }
    bool isRelative() const override;
    bool makeAbsolute(const IUrl& base) override;
    bool makeRelative(const IUrl& base) override;
    bool ascend() override;
    // Appends name as it is (it may hold several segments; "." and ".." are not read).
    // For names from outside use descendChecked.
    bool descend(const String& name, int32 type) override;
    // Bit 0: resolves every "." and ".." segment (".." above the root is dropped); the
    // parameters go. Other bits are not looked at.
    void normalize(int32 flags) override;
    void getParameters(String& out) const override;
    IStringDictionary& getParameterList() const override;
    void setParameters(const String& query) override;

    // Name comparisons ignore case only for a "file" Url on a file system that does.
    bool isCaseSensitive() const;
    // Whether the child lies inside this folder: both paths are resolved fully (every "."
    // and ".." segment; a folder or a child that climbs above its root is nowhere, so such a
    // folder contains nothing and such a child lies in no folder) and compared
    // segment by segment, so "/a" contains "/a/b" but neither "/ab" nor "/a/../b". A Url
    // does not contain itself; one with an empty host and path contains every Url of its
    // protocol.
    bool contains(const IUrl& childUrl) const;
    // Renames this Url through the system's file utilities so that its name is free in its
    // folder.
    Url& makeUnique(bool forceSuffix = false);
    // descend for a name that came from outside: false, and nothing changes, unless the
    // name is one plain name (see isPlainName).
    bool descendChecked(const String& name, int32 type);
    // One plain name: not empty, not "." or "..", without "/" or "\".
    static bool isPlainName(const String& name);
    // path without its trailing "/"s ("a//" gives "a", "/" the empty String).
    static String removeTrailingSlashes(const String& path);

    // Object: equal to another Url (parameters included). Stored as the integer "type" and
    // the string "url" (the text form with parameters); an absent type, or one that is neither
    // kFile nor kFolder, reads as kDetect.
    bool equals(const Object& other) const override;
    bool load(const Storage& storage) override;
    using Object::save;
    bool save(const Storage& storage) const override;

    // Script face: properties "name", "url", "extension", "protocol", "hostname"; methods
    // "ascend", "descend", "makeUnique", "toDisplayString", "fromDisplayString", "contains",
    // "getName".
    bool getProperty(Variant& value, const CString& name) override;
    bool invokeMethod(Variant& result, const IMessage& message) override;

    IUrl* asUrl() { return this; }

protected:
    int32 type = kFile;
    String protocol;
    String hostName;
    String path;
    mutable FileType fileType;
    mutable AutoPtr<IStringDictionary> parameters;  // made on demand

    // The type rule for the path.
    void applyType(int32 newType);
    // Whether "?" and "%" are escaped in the path of the text form.
    bool escapesPath() const;
    void setProtocolText(const uchar* units, int32 count);
};

// A file inside a package: protocol "package", host the package id.
class PackageUrl : public Url {
public:
    PackageUrl(const String& packageId, const String& path, int32 type = kFile);
};

// A resource built into the application: protocol "resource", host the identifier of the
// program's own module.
class ResourceUrl : public Url {
public:
    explicit ResourceUrl(const String& path);
};

// A Url with a display title (not part of equality or the script face). Lists sort them by
// their text: the title, else the display string of the location.
class UrlWithTitle : public Url {
public:
    DECLARE_CLASS(UrlWithTitle, Url)

    UrlWithTitle() = default;
    UrlWithTitle(const IUrl& url, const String& title);
    UrlWithTitle(const UrlWithTitle& other) = default;
    ~UrlWithTitle() override = default;

    const String& getTitle() const { return title; }
    void setTitle(const String& value) { title = value; }

    int32 compare(const Object& other) const override;
    bool toString(String& text, int32 flags = 0) const override;
    // Stored as "title" (also when empty) before the Url's "type" and "url"; a stored
    // location without "title" keeps the title.
    bool load(const Storage& storage) override;
    using Url::save;
    bool save(const Storage& storage) const override;

protected:
    String title;
};

// Tells whether a location passes (the file listings take one).
struct IUrlFilter : IUnknown {
    QUORIX_DECLARE_IID(0xE87EEFD2, 0xE062, 0x4CE5, 0x98, 0x83, 0xC1, 0xA2, 0x6E, 0xEA, 0xE4, 0x3D)
    virtual bool accept(const IUrl& url) = 0;

protected:
    ~IUrlFilter() = default;
};

// Collects file types (a preset handler fills it with the types it offers).
struct IFileTypeFilter : IUnknown {
    QUORIX_DECLARE_IID(0xBAE218AC, 0xEFE3, 0x4E57, 0xAA, 0x3E, 0x30, 0xE8, 0x02, 0x8B, 0xC0, 0xC0)
    virtual void addFileType(const FileType& fileType) = 0;
    virtual int32 countFileTypes() = 0;
    // A shared empty FileType outside 0 .. count - 1.
    virtual const FileType& getFileTypeAt(int32 index) = 0;
    // Some element has the same extension, ignoring case.
    virtual bool containsFileType(const FileType& fileType) = 0;

protected:
    ~IFileTypeFilter() = default;
};

// A collector of file types that accepts the files of those types and, with acceptFolders,
// every folder.
class FileTypeFilter : public Unknown, public IUrlFilter, public IFileTypeFilter {
public:
    explicit FileTypeFilter(bool acceptFolders = true) : acceptFolders(acceptFolders) {}

    QUORIX_UNKNOWN_FORWARD(Unknown)

    // IUrlFilter: a file passes when its file type (which may come from the file type
    // registry) is one of the collected ones; a folder when acceptFolders is set.
    bool accept(const IUrl& url) override;

    // IFileTypeFilter
    void addFileType(const FileType& fileType) override;
    int32 countFileTypes() override { return fileTypes.count(); }
    const FileType& getFileTypeAt(int32 index) override;
    bool containsFileType(const FileType& fileType) override;

    bool acceptFolders;

protected:
    Vector<FileType> fileTypes{5};
};

}  // namespace Quorix
