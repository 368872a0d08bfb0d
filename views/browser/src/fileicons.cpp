// File icons from the theme.
#include "quorix/browser/fileicons.h"

#include "quorix/component/component.h"
#include "quorix/gui/graphics.h"

#include <algorithm>
#include <string>

namespace Quorix {

// Finds icons for files, folders and volumes by building image names and looking them up in the
// theme. The constructor loads the fixed folder images and the special locations once, and getIcon
// then chooses between volume list, file type, assigned folder icon, special folder and default.
// Most getters return a reference that the caller must release, while getDefaultFolderIcon returns
// a borrowed pointer. createFolderPreview works apart from the theme and composes a picture from a
// folder image and thumbnails.
FileIcons::FileIcons(ITheme* theme) : theme(share(theme)) {
    ISystem* system = GetSystem();
    system->getLocation(documentsFolder, fourCC("Docs"));
    system->getLocation(desktopFolder, fourCC("Desk"));
    system->getLocation(musicFolder, fourCC("Msic"));
    // The content location has its own method so that it can be read again later; the other
    // folders keep the values read here.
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

// Without a theme the result is null and nothing is stored, so the next call tries again.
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
    // The theme's image is shared, so the caller gets a reference of its own; a name the theme
    // doesn't know may give null.
    return theme ? share(theme->getImage(CString(name))) : nullptr;
}

// Clears the old location first, so it can't linger if the system reports none. An empty
// contentFolder is skipped in getIcon.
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
        // Other types get a name without a suffix; if the theme has no such image, getVolumeIcon
        // falls back to a folder icon.
        return CString("VolumeIcon:");
    }
}

IImage* FileIcons::getFileIcon(const String& fileName, int32 flags) {
    std::string name = MutableCString(fileName, Encoding::kUTF8).text();
    FileType type;
    // The part after the last dot counts: "mix.tar.gz" gives "gz". A name without a dot, or with
    // one at its end, has no extension and ends at the unknown-file icon.
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        type.extension = String::fromUTF8(name.substr(dot + 1).c_str());
    return getFileTypeIcon(type, flags);
}

IImage* FileIcons::getFileTypeIcon(const FileType& type, int32) {
    if (!type.extension.isEmpty()) {
        std::string name = "FileIcon:";
        // Lowers ASCII letters only, so "WAV" looks up "FileIcon:wav"; the bytes of other UTF-8
        // characters pass unchanged.
        for (char c : std::string(MutableCString(type.extension, Encoding::kUTF8).text()))
            name += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        if (AutoPtr<IImage> found = lookup(name.c_str()))
            return found.detach();
    }
    if (!type.mimeType.isEmpty()) {
        std::string mime = MutableCString(type.mimeType, Encoding::kUTF8).text();
        // Only the main type is used: "audio/mpeg" looks up "FileIcon:audio". This comes after the
        // extension, which is more specific.
        std::string name = "FileIcon:" + mime.substr(0, mime.find('/'));
        if (AutoPtr<IImage> found = lookup(name.c_str()))
            return found.detach();
    }
    // The temporary AutoPtr adds a reference and detach passes it to the caller, so the member
    // keeps its own.
    return AutoPtr<IImage>(unknownFile).detach();
}

IImage* FileIcons::getIcon(const IUrl& location, int32 flags) {
    // A native location with an empty path is the computer itself and shows the volume list. It
    // has to be tested before the folder cases.
    if (location.isNativePath() && location.getPath().isEmpty())
        return getVolumeIcon(kVolumeList, flags);
    if (location.getType() != IUrl::kFolder)
        return getFileTypeIcon(location.getFileType(), flags);
    if (location.isNativePath()) {
        // Icons set through setFolderIcon come first and so override the special folders.
        for (const FolderIcon& entry : folderIcons)
            if (entry.folder.isEqualUrl(location, false))
                return AutoPtr<IImage>(entry.icon).detach();
        const std::pair<const Url*, IImage*> specials[] = {
            {&desktopFolder, desktop.get()}, {&documentsFolder, documents.get()},
            {&musicFolder, music.get()}, {&contentFolder, content.get()}};
        // The first match wins, so if two special locations are the same folder, the earlier entry
        // decides. Entries without an image or location are passed over.
        for (const auto& [folder, image] : specials)
            if (image && !folder->isEmpty() && folder->isEqualUrl(location, false))
                return share(image).detach();
    }
    // With kNoDefault the caller learns that the folder has no icon of its own.
    if (flags & kNoDefault)
        return nullptr;
    return AutoPtr<IImage>((flags & kOpen) ? folderOpen : folderNormal).detach();
}

IImage* FileIcons::getVolumeIcon(int32 volumeType, int32 flags) {
    if (AutoPtr<IImage> found = lookup(volumeIconName(volumeType).text()))
        return found.detach();
    return AutoPtr<IImage>((flags & kOpen) ? folderOpen : folderNormal).detach();
}

// Keeps at most one entry for a folder: an icon replaces the existing one, null removes it, and
// null for an unknown folder does nothing.
void FileIcons::setFolderIcon(const IUrl& folder, IImage* icon) {
    for (auto entry = folderIcons.begin(); entry != folderIcons.end(); ++entry)
        if (entry->folder.isEqualUrl(folder, false)) {
            if (icon)
                entry->icon = share(icon);
            else
                folderIcons.erase(entry);
            // Leaving at once is needed, since erase has made the iterator invalid.
            return;
        }
    if (icon)
        folderIcons.push_back({Url(folder), share(icon)});
}

// Unlike the other getters this adds no reference, so the caller must not release the result.
IImage* FileIcons::getDefaultFolderIcon(bool open) {
    return open ? folderOpen.get() : folderNormal.get();
}

namespace {

// The whole source image scaled into the rectangle of target (nearest pixel), laid over what
// is there by its alpha; parts outside target are left out.
void drawScaledImage(IImage& target, IImage& source, const Rect& rect) {
    const Color* from = source.getPixels();
    const int32 sourceWidth = source.getWidth();
    const int32 sourceHeight = source.getHeight();
    const int32 width = rect.getWidth();
    const int32 height = rect.getHeight();
    const Color* to = target.getPixels();
    // Besides missing pixels this keeps out empty rectangles, whose size is a divisor below.
    if (!from || !to || sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 || height <= 0)
        return;
    const int32 targetWidth = target.getWidth();
    const int32 targetHeight = target.getHeight();
    // The loops are clipped to the target, while the source position is still counted from the
    // rectangle's own corner. A picture that sticks out is cut, not squeezed.
    for (int32 y = std::max(rect.top, 0); y < std::min(rect.top + height, targetHeight); y++)
        for (int32 x = std::max(rect.left, 0); x < std::min(rect.left + width, targetWidth); x++) {
            // The row is divided down to a whole number before it is multiplied by the source
            // width. With a 32-pixel source height drawn 16 high, offset 5 reads row 10. The
            // 64-bit operands keep the products from overflowing.
            const uint32 over = from[int64(y - rect.top) * sourceHeight / height * sourceWidth +
                                     int64(x - rect.left) * sourceWidth / width]
                                    .argb;
            const uint32 under = to[int64(y) * targetWidth + x].argb;
            const uint32 alpha = over >> 24;
            // What is below shows through by the share the upper pixel leaves free. With upper
            // alpha 128 over an opaque pixel, below is 127 and outAlpha 255; channels 200 and 100
            // then give (200 * 128 + 100 * 127) / 255 = 150.
            const uint32 below = (under >> 24) * (255 - alpha) / 255;
            const uint32 outAlpha = alpha + below;
            // Both pixels are fully transparent; skipping them also avoids a division by zero.
            if (outAlpha == 0)
                continue;
            uint32 result = outAlpha << 24;
            for (int32 shift : {16, 8, 0}) {
                const uint32 channel = (((over >> shift) & 0xFF) * alpha + ((under >> shift) & 0xFF) * below) / outAlpha;
                result |= std::min<uint32>(channel, 255) << shift;
            }
            target.setPixel(x, y, Color(result));
        }
}

}  // namespace

// The caller owns the returned image. Null comes back when the folder image has no pixels or the
// new image can't be made.
IImage* FileIcons::createFolderPreview(IImage* folderImage, Container* images, int32 size) {
    if (!folderImage || !folderImage->getPixels())
        return nullptr;
    // The picture: the folder image as it is, or fitted and centred into size × size.
    AutoPtr<IImage> preview;
    if (size < 1) {
        preview = adopt(CreateImage(folderImage->getWidth(), folderImage->getHeight()));
        if (preview)
            drawScaledImage(*preview, *folderImage, {0, 0, folderImage->getWidth(), folderImage->getHeight()});
    } else {
        preview = adopt(CreateImage(size, size));
        const int32 w = folderImage->getWidth() > 0 ? folderImage->getWidth() : size;
        const int32 h = folderImage->getHeight() > 0 ? folderImage->getHeight() : size;
        int32 drawnWidth = size;
        // Fits the width first and, if the height then is too large, the height. At size 64, a 200
        // × 100 image is drawn 64 × 32 with top 16, and a 100 × 200 image 32 × 64 with left 16.
        int32 drawnHeight = int32(int64(h) * size / w);
        if (drawnHeight > size) {
            drawnHeight = size;
            drawnWidth = int32(int64(w) * size / h);
        }
        const int32 left = size / 2 - drawnWidth / 2;
        const int32 top = size / 2 - drawnHeight / 2;
        if (preview)
            drawScaledImage(*preview, *folderImage, {left, top, left + drawnWidth, top + drawnHeight});
    }
    if (!preview || !preview->getPixels())
        return nullptr;

    // The pictures of the content: a row of overlapping thumbnails in the lower half.
    std::vector<AutoPtr<IImage>> thumbnails;
    if (images)
        for (int32 i = 0; i < images->count(); i++)
            if (Object* object = images->at(i))
                if (auto image = queryInterfacePtr<IImage>(object->asObject()))
                    thumbnails.push_back(image);
    const int32 width = preview->getWidth();
    const int32 height = preview->getHeight();
    const int32 thumbnail = width / 2;
    // Each thumbnail is half the width and starts a third of itself after the one before. Below a
    // width of 6 the step is 0, so the test that follows also guards the division.
    const int32 step = thumbnail / 3;
    if (step > 0 && !thumbnails.empty()) {
        // Takes only as many as fit with a margin of 4. At width 64, thumbnail is 32 and step 10,
        // so at most (64 - 4 - 32) / 10 + 1 = 3 are drawn; left is 5 and the last one ends at 57.
        const int32 count = std::min(int32(thumbnails.size()), (width - 4 - thumbnail) / step + 1);
        Rect rect;
        rect.left = (width - ((count - 1) * thumbnail) / 3 - thumbnail) / 2;
        rect.top = height - height / 2;
        rect.right = rect.left + thumbnail;
        rect.bottom = rect.top + height / 2;
        for (int32 i = 0; i < count; i++) {
            // Drawn from left to right, so each thumbnail partly covers the one before. The image
            // is stretched to the rectangle without regard to its proportions.
            drawScaledImage(*preview, *thumbnails[size_t(i)], rect);
            rect.left += step;
            rect.right += step;
        }
    }
    return preview.detach();
}

}  // namespace Quorix
