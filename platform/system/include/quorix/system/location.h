// The file type value and the location interface shared by the system library and the
// object framework: Url implements IUrl, and the file services take and fill IUrl objects.
#pragma once

#include "quorix/dictionary.h"

#include <string>

// Marks the exported entry points of quorixsystem (built with hidden visibility).
#define QUORIX_SYSTEM_API __attribute__((visibility("default")))

namespace Quorix {

// Names a kind of file: a description ("User Settings"), a file name extension without the
// dot ("settings"; compared without regard to case) and a MIME type ("text/xml", may be
// empty). Copies share the strings; an empty field is the empty String.
class FileType {
public:
    FileType() = default;
    // Each non-null text is taken as ASCII up to its terminating zero; null leaves the
    // field empty. The form in which static file type tables are declared.
    FileType(const char* description, const char* extension, const char* mimeType) {
        this->description.appendASCII(description);
        this->extension.appendASCII(extension);
        this->mimeType.appendASCII(mimeType);
    }

    void clear() {
        description.empty();
        extension.empty();
        mimeType.empty();
    }
    bool isEmpty() const { return description.isEmpty() && extension.isEmpty() && mimeType.isEmpty(); }
    // The same format: extensions equal ignoring case.
    bool isSameFormat(const FileType& other) const {
        return extension.compare(other.extension, StringFlags::kIgnoreCase) == 0;
    }
    // A MIME type that begins with "text/" or ends with "+xml" or "+json", or the extension
    // of the file type registry's built-in type 12.
    QUORIX_SYSTEM_API bool isTextFormat() const;

    String description;
    String extension;
    String mimeType;
};

// A location: protocol, host, path with "/" separators and query parameters, with a path
// type and a cached file type. The text form is protocol "://" host "/" path ["?" query].
struct IUrl : IUnknown {
    QUORIX_DECLARE_IID(0xBFCA729D, 0x5097, 0x4B38, 0x9F, 0x15, 0x52, 0x13, 0xF9, 0x79, 0x00, 0xC4)

    // Path types; the operations that take one apply the type rule: kDetect makes a path
    // that ends with "/" (or is empty) a folder, kKeep leaves the type, and all four drop
    // the trailing "/" of a path other than "/" itself. Any other value changes nothing.
    enum PathType : int32 { kKeep = -1, kDetect = 0, kFile = 1, kFolder = 2 };

    // A copy with one reference, also stored into *out when out is not null; null when
    // memory runs out.
    virtual IUrl* clone(IUrl** out) const = 0;
    virtual void assign(const IUrl& other) = 0;
    virtual bool isEqualUrl(const IUrl& other, bool withParameters) const = 0;
    // Protocol, host and path all empty.
    virtual bool isEmpty() const = 0;
    virtual int32 getType() const = 0;
    virtual void getUrl(String& out, bool withParameters) const = 0;
    virtual void setUrl(const String& text, int32 type) = 0;
    virtual const String& getProtocol() const = 0;
    virtual void setProtocol(const String& protocol) = 0;
    virtual const String& getHostName() const = 0;
    virtual void setHostName(const String& hostName) = 0;
    virtual const String& getPath() const = 0;
    virtual void setPath(const String& path, int32 type) = 0;
    virtual void getParentPath(String& out) const = 0;
    virtual void getName(String& out, bool withExtension) const = 0;
    virtual void setName(const String& name, int32 type) = 0;
    // The text after the last "." of the name, in lower case; false when there is none.
    virtual bool getExtension(String& out) const = 0;
    virtual void setExtension(const String& extension, bool replace) = 0;
    // The cached file type, filled from the file type registry on first use.
    virtual const FileType& getFileType() const = 0;
    virtual void setFileType(const FileType& fileType, bool replace) = 0;
    virtual bool isRootPath() const = 0;
    // The protocol is "file".
    virtual bool isNativePath() const = 0;
    // The Windows form ("\" separators, "\\host\" in front of a network path), cut to
    // size - 1 characters; the answer tells whether the path is not empty.
    virtual bool toNativePath(uchar* buffer, int32 size) const = 0;
    virtual bool fromNativePath(const uchar* text, int32 type) = 0;
    // The path as UTF-8 with a leading "/" unless the Url is relative, cut to fit size
    // bytes; the answer tells whether the path is not empty.
    virtual bool toPosixPath(char* buffer, int32 size) const = 0;
    virtual bool fromPosixPath(const char* text, int32 type) = 0;
    virtual void toDisplayString(String& out, int32 flags) const = 0;
    virtual bool fromDisplayString(const String& text, int32 type) = 0;
    virtual bool isAbsolute() const = 0;
    virtual bool isRelative() const = 0;
    virtual bool makeAbsolute(const IUrl& base) = 0;
    virtual bool makeRelative(const IUrl& base) = 0;
    virtual bool ascend() = 0;
    virtual bool descend(const String& name, int32 type) = 0;
    virtual void normalize(int32 flags) = 0;
    virtual void getParameters(String& out) const = 0;
    // The query parameters, made empty on first use; the list belongs to the Url.
    virtual IStringDictionary& getParameterList() const = 0;
    virtual void setParameters(const String& query) = 0;

protected:
    ~IUrl() = default;
};

// The text that toPosixPath writes, with room for every character.
inline std::string toPosixPathText(const IUrl& url) {
    // At most three bytes per UTF-16 unit, a leading "/" and the terminator.
    std::string out(size_t(url.getPath().length()) * 3 + 2, '\0');
    url.toPosixPath(out.data(), int32(out.size()));
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

// The POSIX path of a native Url ("file" protocol, no host) as UTF-8. False, with out
// empty, for any other Url and for an empty path.
inline bool getPosixPath(const IUrl& url, std::string& out) {
    out.clear();
    if (!url.isNativePath() || !url.getHostName().isEmpty() || url.getPath().isEmpty())
        return false;
    out = toPosixPathText(url);
    return !out.empty();
}

}  // namespace Quorix
