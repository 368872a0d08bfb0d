// Location kinds and volume titles.
#include "quorix/browser/volumeinfo.h"

#include "quorix/gui/gui.h"
#include "quorix/object/localized.h"

namespace Quorix {

namespace {

// Sorts URLs into kinds, makes display titles for volumes and wraps an image as a storable object.
// A volume title is the label or, failing that, the name of the volume's type, followed by the
// mount point for "file" URLs. It comes in two forms that share these steps: one translated for
// display, one with fixed English words. The image object looks up its file type once, when
// constructed, and that type later decides whether it can be loaded and saved.
LocalizedString kUnknownVolume("FileInfo", "Unknown");
LocalizedString kLocalVolume("FileInfo", "Local");
LocalizedString kRemoteVolume("FileInfo", "Remote");
LocalizedString kOpticalVolume("FileInfo", "CD/DVD Drive");
LocalizedString kRemovableVolume("FileInfo", "Removable Drive");

// The untranslated counterpart of translatedKind. The two switches must stay in step, or the two
// titles of one volume would name different kinds; packages count as local in both.
const char* englishKind(int32 type) {
    switch (type) {
    case VolumeInfo::kLocal:
    case VolumeInfo::kPackage:
        return "Local";
    case VolumeInfo::kRemote:
        return "Remote";
    case VolumeInfo::kOptical:
        return "CD/DVD Drive";
    case VolumeInfo::kRemovable:
        return "Removable Drive";
    default:
        return "Unknown";
    }
}

LocalizedString& translatedKind(int32 type) {
    switch (type) {
    case VolumeInfo::kLocal:
    case VolumeInfo::kPackage:
        return kLocalVolume;
    case VolumeInfo::kRemote:
        return kRemoteVolume;
    case VolumeInfo::kOptical:
        return kOpticalVolume;
    case VolumeInfo::kRemovable:
        return kRemovableVolume;
    default:
        return kUnknownVolume;
    }
}

bool isProtocol(const IUrl& url, const char* protocol) {
    return url.getProtocol() == String::fromASCII(protocol);
}

// The mount point shown after a native volume's title: a drive letter means nothing here, so
// the path is shown ("/" for the root).
String mountPointText(const IUrl& url) {
    if (!isProtocol(url, "file"))
        return String();
    return String::fromUTF8(url.getPath().isEmpty() ? "/" : toPosixPathText(url).c_str());
}

}  // namespace

UrlKind getUrlKind(const IUrl& url) {
    // The file type is tested first, so a URL typed as a file is never taken for a volume or the
    // computer, whatever its path.
    if (url.getType() == IUrl::kFile)
        return kFileUrl;
    const String& path = url.getPath();
    if (isProtocol(url, "file")) {
        if (path.isEmpty())
            return kComputerUrl;
        const int32 n = path.length();
        const uchar* units = path.text();
        // Accepts "/", "C:" and "C:/" as volume roots; "C:/a" has four units and falls through.
        // Each length is tested before the units are read, which keeps the indexes within the
        // path.
        if ((n == 1 && units[0] == '/') || (n == 2 && units[1] == ':') || (n == 3 && units[1] == ':' && units[2] == '/'))
            return kVolumeUrl;
        return kOtherUrl;
    }
    // For packages the host name tells the list from a single package: both have an empty path,
    // and only the single one has a host.
    if (isProtocol(url, "package") && path.isEmpty())
        return url.getHostName().isEmpty() ? kPackageListUrl : kPackageVolumeUrl;
    return kOtherUrl;
}

bool isSameVolume(const IUrl& a, const IUrl& b) {
    // Compares what the file system reports for the two locations, not the URLs, so different
    // paths can belong to one volume.
    VolumeInfo first, second;
    GetFileSystem()->getVolumeInfo(first, a);
    GetFileSystem()->getVolumeInfo(second, b);
    return first.isSameVolume(second);
}

String& getVolumeTitle(String& out, const IUrl& url, const VolumeInfo& info) {
    // An unlabelled local volume at the root reads "Local (/)" when untranslated. URLs other than
    // "file" have no mount point and get no brackets.
    out = info.label.isEmpty() ? translatedKind(info.type).getText() : info.label;
    const String point = mountPointText(url);
    if (!point.isEmpty())
        out.append(String::fromASCII(" (")).append(point).append(String::fromASCII(")"));
    return out;
}

// Same layout as getVolumeTitle, but the type name does not change with the user's language.
// VolumeNode relies on this for a name used in paths.
void getVolumeTitleCString(MutableCString& out, const IUrl& url, const VolumeInfo& info) {
    String title = info.label.isEmpty() ? String::fromASCII(englishKind(info.type)) : info.label;
    const String point = mountPointText(url);
    if (!point.isEmpty())
        title.append(String::fromASCII(" (")).append(point).append(String::fromASCII(")"));
    out = MutableCString(title, Encoding::kUTF8);
}

bool isPackageFolder(const IUrl& url) {
    if (!isProtocol(url, "package"))
        return false;
    FileInfo info;
    // The flags are read only after getFileInfo has succeeded.
    return GetFileSystem()->getFileInfo(info, url) && (info.flags & FileInfo::kFolder) != 0;
}

const CString kPngImageMimeType("image/png");
const CString kIconSetImageMimeType("application/x.quorix-iconset");

DEFINE_CLASS(ImageFile, StorableObject)

ImageFile::ImageFile(const CString& mimeType, IImage* image) : image(share(image)) {
    IFileTypeRegistry* registry = GetFileTypeRegistry();
    const String wanted = String::fromASCII(mimeType.text());
    // The first built-in type with this MIME type is copied. With no registry or no match fileType
    // stays empty, which isPng treats as PNG.
    for (int32 i = 0; registry && i < IFileTypeRegistry::kNumBuiltInTypes; i++)
        if (const FileType* type = registry->getBuiltInFileType(i); type && type->mimeType == wanted) {
            fileType = *type;
            break;
        }
}

ImageFile::ImageFile(const ImageFile& other) : StorableObject(other), image(other.image), fileType(other.fileType) {}

bool ImageFile::isPng() const {
    // An empty type leaves the choice to the graphics helper, whose one format is PNG.
    return fileType.isEmpty() || fileType.mimeType == String::fromASCII(kPngImageMimeType.text());
}

// The format is filled in either way; the result tells whether there is an image to go with it.
bool ImageFile::getFormat(FileType& format) const {
    format = fileType;
    return image != nullptr;
}

bool ImageFile::save(IStream& stream) const {
    if (!image || !isPng())
        return false;
    return EncodePNGImage(image.get(), &stream, nullptr);
}

bool ImageFile::load(IStream& stream) {
    // The old image is replaced even when decoding fails or the type is not PNG, so after false
    // the object holds no image.
    image = isPng() ? adopt(GetGraphicsHelper()->decodeImage(&stream, nullptr)) : nullptr;
    return image != nullptr;
}

tresult ImageFile::queryInterface(const UID& iid, void** object) {
    // Asking for IImage hands out the wrapped image itself, not this object; without an image the
    // base class answers.
    if (image && iid == IImage::iid)
        return image->queryInterface(iid, object);
    return StorableObject::queryInterface(iid, object);
}

}  // namespace Quorix
