// Location kinds and volume titles.
#include "quorix/browser/volumeinfo.h"

#include "quorix/object/localized.h"

namespace Quorix {

namespace {

LocalizedString kUnknownVolume("FileInfo", "Unknown");
LocalizedString kLocalVolume("FileInfo", "Local");
LocalizedString kRemoteVolume("FileInfo", "Remote");
LocalizedString kOpticalVolume("FileInfo", "CD/DVD Drive");
LocalizedString kRemovableVolume("FileInfo", "Removable Drive");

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
    if (url.getType() == IUrl::kFile)
        return kFileUrl;
    const String& path = url.getPath();
    if (isProtocol(url, "file")) {
        if (path.isEmpty())
            return kComputerUrl;
        const int32 n = path.length();
        const uchar* units = path.text();
        if ((n == 1 && units[0] == '/') || (n == 2 && units[1] == ':') || (n == 3 && units[1] == ':' && units[2] == '/'))
            return kVolumeUrl;
        return kOtherUrl;
    }
    if (isProtocol(url, "package") && path.isEmpty())
        return url.getHostName().isEmpty() ? kPackageListUrl : kPackageVolumeUrl;
    return kOtherUrl;
}

bool isSameVolume(const IUrl& a, const IUrl& b) {
    VolumeInfo first, second;
    GetFileSystem()->getVolumeInfo(first, a);
    GetFileSystem()->getVolumeInfo(second, b);
    return first.isSameVolume(second);
}

String& getVolumeTitle(String& out, const IUrl& url, const VolumeInfo& info) {
    out = info.label.isEmpty() ? translatedKind(info.type).getText() : info.label;
    const String point = mountPointText(url);
    if (!point.isEmpty())
        out.append(String::fromASCII(" (")).append(point).append(String::fromASCII(")"));
    return out;
}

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
    return GetFileSystem()->getFileInfo(info, url) && (info.flags & FileInfo::kFolder) != 0;
}

}  // namespace Quorix
