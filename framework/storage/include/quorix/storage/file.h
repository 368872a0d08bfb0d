// File: one file or folder of the file system, for scripts and program code.
#pragma once

#include "quorix/object/url.h"

namespace Quorix {

class File : public Object {
public:
    DECLARE_CLASS(File, Object)

    File() = default;
    explicit File(const IUrl& location) : url(location) {}
    File(const File& other) = default;

    const Url& getUrl() const { return url; }
    void setUrl(const IUrl& location) { url.assign(location); }

    bool exists() const;
    // A file through the file system's removeFile, a folder through its removeFolder.
    bool remove(int32 flags);
    // Renames the entry within its folder; newName must be one plain name (no "/", "\",
    // not "." or ".."). On success the location's last segment becomes newName.
    bool rename(const String& newName);
    // Moves or copies the entry to the destination; a destination with a "." or ".."
    // segment is refused. After a move the location is the destination.
    bool moveTo(const IUrl& destination);
    bool copyTo(const IUrl& destination) const;

    // Script face: property "path" (a new Url object; setting it takes a Url object and
    // empties the location for anything else); methods "exists", "remove" (up to two
    // numbers), "rename" (new name), "moveTo" and "copyTo" (a destination Url), each
    // answering the integer 1 or 0.
    bool getProperty(Variant& value, const CString& name) override;
    bool setProperty(const CString& name, const Variant& value) override;
    bool invokeMethod(Variant& result, const IMessage& message) override;

protected:
    Url url;
};

}  // namespace Quorix
