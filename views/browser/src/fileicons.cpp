// File icons from the theme.
#include "quorix/browser/fileicons.h"

#include "quorix/component/component.h"

#include <string>

namespace Quorix {

FileIcons::FileIcons(ITheme* theme) : theme(share(theme)) {
    ISystem* system = GetSystem();
    system->getLocation(documentsFolder, fourCC("Docs"));
    system->getLocation(desktopFolder, fourCC("Desk"));
    system->getLocation(musicFolder, fourCC("Msic"));
    updateContentFolder();
    folderNormal = lookup("FolderIcon:normal");
    folderOpen = lookup("FolderIcon:open");
    unknownFile = lookup("FileIcon:unknown");
    desktop = lookup("FolderIcon:Desktop");
    documents = lookup("FolderIcon:UserDocuments");
    music = lookup("FolderIcon:UserMusic");
    content = lookup("FolderIcon:UserContent");
}

FileIcons::~FileIcons() = default;

FileIcons* FileIcons::instance() {
    static FileIcons* service = nullptr;
    if (!service)
        if (auto theme = queryInterfacePtr<ITheme>(Component().getTheme()))
            service = new FileIcons(theme.get());  // kept until the end of the process
    return service;
}

tresult FileIcons::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IFileIcons)
    return Unknown::queryInterface(iid, object);
}

AutoPtr<IImage> FileIcons::lookup(const char* name) {
    return theme ? share(theme->getImage(CString(name))) : nullptr;
}

void FileIcons::updateContentFolder() {
    contentFolder = Url();
    GetSystem()->getLocation(contentFolder, ISystem::kContentLocation);
}

CString FileIcons::volumeIconName(int32 volumeType) {
    switch (volumeType) {
    case kPackageList:
        return CString("VolumeIcon:PackageList");
    case kVolumeList:
        return CString("VolumeIcon:List");
    case kUnknownVolume:
    case kLocalVolume:
        return CString("VolumeIcon:Local");
    case kRemoteVolume:
        return CString("VolumeIcon:Remote");
    case kOpticalVolume:
        return CString("VolumeIcon:Optical");
    case kRemovableVolume:
        return CString("VolumeIcon:Removable");
    case kPackageVolume:
        return CString("VolumeIcon:Package");
    default:
        return CString("VolumeIcon:");
    }
}

IImage* FileIcons::getFileIcon(const String& fileName, int32 flags) {
    std::string name = MutableCString(fileName, Encoding::kUTF8).text();
    FileType type;
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        type.extension = String::fromUTF8(name.substr(dot + 1).c_str());
    return getFileTypeIcon(type, flags);
}

IImage* FileIcons::getFileTypeIcon(const FileType& type, int32) {
    if (!type.extension.isEmpty()) {
        std::string name = "FileIcon:";
        for (char c : std::string(MutableCString(type.extension, Encoding::kUTF8).text()))
            name += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        if (AutoPtr<IImage> found = lookup(name.c_str()))
            return found.detach();
    }
    if (!type.mimeType.isEmpty()) {
        std::string mime = MutableCString(type.mimeType, Encoding::kUTF8).text();
        std::string name = "FileIcon:" + mime.substr(0, mime.find('/'));
        if (AutoPtr<IImage> found = lookup(name.c_str()))
            return found.detach();
    }
    return AutoPtr<IImage>(unknownFile).detach();
}

IImage* FileIcons::getIcon(const IUrl& location, int32 flags) {
    if (location.isNativePath() && location.getPath().isEmpty())
        return getVolumeIcon(kVolumeList, flags);
    if (location.getType() != IUrl::kFolder)
        return getFileTypeIcon(location.getFileType(), flags);
    if (location.isNativePath()) {
        for (const FolderIcon& entry : folderIcons)
            if (entry.folder.isEqualUrl(location, false))
                return AutoPtr<IImage>(entry.icon).detach();
        const std::pair<const Url*, IImage*> specials[] = {
            {&desktopFolder, desktop.get()}, {&documentsFolder, documents.get()},
            {&musicFolder, music.get()}, {&contentFolder, content.get()}};
        for (const auto& [folder, image] : specials)
            if (image && !folder->isEmpty() && folder->isEqualUrl(location, false))
                return share(image).detach();
    }
    if (flags & kNoDefault)
        return nullptr;
    return AutoPtr<IImage>((flags & kOpen) ? folderOpen : folderNormal).detach();
}

IImage* FileIcons::getVolumeIcon(int32 volumeType, int32 flags) {
    if (AutoPtr<IImage> found = lookup(volumeIconName(volumeType).text()))
        return found.detach();
    return AutoPtr<IImage>((flags & kOpen) ? folderOpen : folderNormal).detach();
}

void FileIcons::setFolderIcon(const IUrl& folder, IImage* icon) {
    for (auto entry = folderIcons.begin(); entry != folderIcons.end(); ++entry)
        if (entry->folder.isEqualUrl(folder, false)) {
            if (icon)
                entry->icon = share(icon);
            else
                folderIcons.erase(entry);
            return;
        }
    if (icon)
        folderIcons.push_back({Url(folder), share(icon)});
}

IImage* FileIcons::getDefaultFolderIcon(bool open) {
    return open ? folderOpen.get() : folderNormal.get();
}

}  // namespace Quorix
