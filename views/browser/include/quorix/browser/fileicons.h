// File icons: which theme image shows a file, a file type, a folder or a volume. Files by their
// extension ("FileIcon:wav"), else by the first part of their MIME type ("FileIcon:audio"),
// else "FileIcon:unknown"; volumes by kind ("VolumeIcon:Local"), else the folder image; the
// user's desktop, documents, music and content folders by their own images, and single
// folders by an icon set for them.
#pragma once

#include "quorix/gui/gui.h"
#include "quorix/object/container.h"
#include "quorix/object/url.h"

#include <vector>

namespace Quorix {

struct IFileIcons : IUnknown {
    QUORIX_DECLARE_IID(0xEC0A58C0, 0x12DF, 0x433F, 0xAE, 0x26, 0x43, 0x80, 0x4C, 0x64, 0xFE, 0x33)

    enum Flags : int32 {
        kOpen = 1,      // a folder shown open
        kNoDefault = 2  // null where only the plain folder image would be left
    };
    enum VolumeType : int32 {
        kPackageList = -2,
        kVolumeList = -1,
        kUnknownVolume = 0,
        kLocalVolume = 1,
        kRemoteVolume = 2,
        kOpticalVolume = 3,
        kRemovableVolume = 4,
        kPackageVolume = 5
    };

    // Each answers one reference, or null.
    virtual IImage* getFileIcon(const String& fileName, int32 flags) = 0;
    virtual IImage* getFileTypeIcon(const FileType& type, int32 flags) = 0;
    virtual IImage* getIcon(const IUrl& location, int32 flags) = 0;
    virtual IImage* getVolumeIcon(int32 volumeType, int32 flags) = 0;
    // A null icon removes the folder's own icon.
    virtual void setFolderIcon(const IUrl& folder, IImage* icon) = 0;
    // No reference for the caller.
    virtual IImage* getDefaultFolderIcon(bool open) = 0;
    // A new image (one reference): the folder image with small pictures of the images among
    // the objects drawn over its lower half, overlapping in a centred row. size below 1 keeps
    // the folder image's size, else the folder image is fitted into size × size. Null for a
    // null folder image or one without pixels.
    virtual IImage* createFolderPreview(IImage* folderImage, Container* images, int32 size) = 0;

protected:
    ~IFileIcons() = default;
};

class FileIcons : public Unknown, public IFileIcons {
public:
    // The images come from theme (retained); the special folders from the system service.
    explicit FileIcons(ITheme* theme);
    ~FileIcons() override;

    // The service of the application's theme, made on first use (kept until the end of the
    // process); null before the theme is loaded.
    static FileIcons* instance();

    // The theme image name of a volume kind ("VolumeIcon:Local"; the bare prefix for others).
    static CString volumeIconName(int32 volumeType);

    QUORIX_UNKNOWN_FORWARD(Unknown)

    IImage* getFileIcon(const String& fileName, int32 flags) override;
    IImage* getFileTypeIcon(const FileType& type, int32 flags) override;
    IImage* getIcon(const IUrl& location, int32 flags) override;
    IImage* getVolumeIcon(int32 volumeType, int32 flags) override;
    void setFolderIcon(const IUrl& folder, IImage* icon) override;
    IImage* getDefaultFolderIcon(bool open) override;
    IImage* createFolderPreview(IImage* folderImage, Container* images, int32 size) override;

    // Reads the content folder again (the system's "ContentLocationChanged").
    void updateContentFolder();

private:
    struct FolderIcon {
        Url folder;
        AutoPtr<IImage> icon;
    };
    AutoPtr<ITheme> theme;
    std::vector<FolderIcon> folderIcons;
    Url desktopFolder, documentsFolder, musicFolder, contentFolder;
    AutoPtr<IImage> folderNormal, folderOpen, unknownFile, desktop, documents, music, content;

    AutoPtr<IImage> lookup(const char* name);
};

}  // namespace Quorix
