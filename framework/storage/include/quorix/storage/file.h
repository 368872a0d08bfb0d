// File: one file or folder of the file system, for scripts and program code.
#pragma once

#include "quorix/object/url.h"
#include "quorix/storage/filesearch.h"

namespace Quorix {

struct IStorable;

class File : public Object {
public:
    DECLARE_CLASS(File, Object)

    File() = default;
    explicit File(const IUrl& location) : url(location) {}
    File(const File& other) = default;

    const Url& getUrl() const { return url; }
    void setUrl(const IUrl& location) { url.assign(location); }

    bool exists() const;
    // A file: creates it empty (an existing one is emptied); a folder: creates it and every
    // missing folder above it.
    bool create();
    // A file through the file system's removeFile, a folder through its removeFolder.
    bool remove(int32 flags);
    // Renames the entry within its folder; newName must be one plain name (no "/", "\",
    // not "." or ".."). On success the location's last segment becomes newName.
    bool rename(const String& newName);
    // Moves or copies the entry to the destination; a destination with a "." or ".."
    // segment is refused. After a move the location is the destination.
    bool moveTo(const IUrl& destination);
    bool copyTo(const IUrl& destination) const;
    // remove, rename, moveTo and copyTo also refuse a location of this File with a "." or
    // ".." segment (PathCheck, quorix/storage/pathcheck.h).

    // The entries of folder, files and folders in the order of the listing, whose name
    // with extension matches pattern (a FileSearcher with options 0: case ignored, a plain
    // pattern anywhere in the name). Empty when the folder cannot be listed.
    static AutoPtr<UrlIterator> findFiles(const IUrl& folder, const String& pattern);
    // Copies of the locations of urls (every element that offers IUrl) that filter accepts,
    // in their order.
    static AutoPtr<UrlIterator> filterUrls(Iterator& urls, IUrlFilter& filter);
    // No file in the folder or in any folder below it; a folder that cannot be listed
    // counts as empty.
    static bool isFolderEmpty(const IUrl& folder);
    // Lets object load itself from the file; false when it cannot be opened or the load
    // fails.
    static bool loadFromFile(const IUrl& url, IStorable& object);
    // Sends the message (with a new Url object equal to url as its argument) through the
    // named signal "Quorix.FileSystem": "FileCreated", "FileRemoved", "ReleaseFile".
    static void signalFileSystem(const CString& message, const IUrl& url);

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
