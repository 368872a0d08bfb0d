// What the browsers share about locations and volumes: the kind of a location, whether two lie
// on one volume, the title of a volume; and the image file that panes load icons through.
#pragma once

#include "quorix/gui/gui.h"
#include "quorix/object/url.h"
#include "quorix/storage/storableobject.h"

namespace Quorix {

enum UrlKind : int32 {
    kComputerUrl = 0,        // "file" with an empty path: the list of volumes
    kPackageListUrl = 1,     // "package" without host and path
    kVolumeUrl = 2,          // "file" with a root path ("/", "C:", "C:/")
    kPackageVolumeUrl = 3,   // "package" with a host and an empty path
    kFileUrl = 4,            // any location of type file
    kOtherUrl = 5            // a folder, or another protocol
};

UrlKind getUrlKind(const IUrl& url);

// Type, label, identifier and total size equal (free space and type name are not compared).
bool isSameVolume(const IUrl& a, const IUrl& b);

// The label, else the translated kind ("Local", "Remote", "CD/DVD Drive", "Removable Drive",
// "Unknown"); for a volume of a "file" location its mount point follows in brackets
// ("Local (/)", "Data (/media/Data)").
String& getVolumeTitle(String& out, const IUrl& url, const VolumeInfo& info);
// The same with the English kind names, as 8-bit text.
void getVolumeTitleCString(MutableCString& out, const IUrl& url, const VolumeInfo& info);

// A folder inside a mounted package (a "package" location).
bool isPackageFolder(const IUrl& url);

// The MIME types of image files.
extern const CString kPngImageMimeType;      // "image/png"
extern const CString kIconSetImageMimeType;  // "application/x.quorix-iconset"

// One image with the file type it is read and written in (the package pane loads a package's
// icons through it). It stands in for its image: asked for IImage it answers with the image it
// holds. The graphics helper reads and writes PNG only; another type is neither written nor read.
class ImageFile : public StorableObject {
public:
    DECLARE_CLASS(ImageFile, StorableObject)

    // The file type is the registry's built-in type of that MIME type; empty when it knows none.
    explicit ImageFile(const CString& mimeType = kPngImageMimeType, IImage* image = nullptr);
    ImageFile(const ImageFile& other);

    IImage* getImage() const { return image.get(); }
    void setImage(IImage* value) { image = share(value); }
    const FileType& getFileType() const { return fileType; }

    // IStorable: the file type (true when an image is held); the image in that type.
    bool getFormat(FileType& format) const override;
    bool save(IStream& stream) const override;
    // The image read replaces the held one, also when none could be read.
    bool load(IStream& stream) override;

    tresult queryInterface(const UID& iid, void** object) override;

private:
    AutoPtr<IImage> image;
    FileType fileType;

    bool isPng() const;
};

}  // namespace Quorix
