// What the browsers share about locations and volumes: the kind of a location, whether two lie
// on one volume, and the title of a volume.
#pragma once

#include "quorix/object/url.h"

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

}  // namespace Quorix
