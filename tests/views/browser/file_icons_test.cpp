// File icons by name from a theme that records what is looked up.
#include "native_url.h"
#include "scoped_variable.h"

#include "quorix/browser/fileicons.h"
#include "quorix/browser/volumeinfo.h"
#include "quorix/object/objectarray.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace Quorix;
using Quorix::Test::nativeUrl;
using Quorix::Test::ScopedVariable;

namespace {

// Checks which picture the icon service picks for files, folders and volumes, and how it paints a
// folder preview. The lookup tests use a fake theme whose images carry nothing but a name, so an
// expectation compares the name that came back instead of pixels. The preview test works the other
// way round: it fills real images with flat colours and samples single pixels of the result.
// Images returned by the icon service are owned by the caller, so they are adopted at once.
class NamedImage : public Unknown, public IImage {
public:
    explicit NamedImage(std::string name) : name(std::move(name)) {}
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IImage)
        return Unknown::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    int32 getWidth() override { return 16; }
    int32 getHeight() override { return 16; }
    const Color* getPixels() override { return nullptr; }
    bool setPixel(int32, int32, const Color&) override { return false; }
    std::string name;
};

// A theme with images of the given names.
class IconTheme : public Unknown, public ITheme {
public:
    // Each image carries the key it is stored under, so the name read back from a result is the
    // theme key that was looked up.
    explicit IconTheme(const std::vector<std::string>& names) {
        for (const std::string& name : names)
            images[name] = adopt(new NamedImage(name));
    }
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, ITheme)
        return Unknown::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    void getLocation(String&) override {}
    const char* getApplicationId() override { return ""; }
    IView* createView(const CString&, IUnknown*) override { return nullptr; }
    // The map keeps the reference and the caller gets a borrowed pointer. Null for an unlisted
    // name is what makes the icon lookup go on to its next fallback.
    IImage* getImage(const CString& name) override {
        auto found = images.find(name.text());
        return found == images.end() ? nullptr : static_cast<IImage*>(found->second.get());
    }
    IVisualStyle* getStyle(const CString&) override { return nullptr; }
    std::map<std::string, AutoPtr<NamedImage>> images;
};

// Takes over the caller's reference, so pass only results that are owned. A null image gives
// "null", and so does one that is not a NamedImage.
std::string nameOf(IImage* image) {
    auto owned = adopt(image);
    auto* named = dynamic_cast<NamedImage*>(owned.get());
    return named ? named->name : "null";
}

TEST(FileIconsTest, FilesByExtensionThenMimeTypeThenUnknown) {
    auto theme = adopt(new IconTheme({"FileIcon:wav", "FileIcon:audio", "FileIcon:text", "FileIcon:unknown",
                                      "FolderIcon:normal", "FolderIcon:open", "VolumeIcon:Local"}));
    // The theme has no entry for "aif", "md" or "xyz", so those lookups have to leave the
    // extension step.
    auto icons = adopt(new FileIcons(theme.get()));
    // The upper-case extension still finds the lower-case key.
    EXPECT_EQ(nameOf(icons->getFileIcon(String::fromASCII("Song.WAV"), 0)), "FileIcon:wav");
    EXPECT_EQ(nameOf(icons->getFileIcon(String::fromASCII("README"), 0)), "FileIcon:unknown");
    // No "FileIcon:aif" exists, so the part of the MIME type before the slash decides:
    // "audio/x-aiff" gives "audio".
    EXPECT_EQ(nameOf(icons->getFileTypeIcon(FileType("Wave", "aif", "audio/x-aiff"), 0)), "FileIcon:audio");
    // A MIME type without a slash is used whole.
    EXPECT_EQ(nameOf(icons->getFileTypeIcon(FileType("Text", "md", "text"), 0)), "FileIcon:text");
    EXPECT_EQ(nameOf(icons->getFileTypeIcon(FileType("Other", "xyz", "model/x"), 0)), "FileIcon:unknown");

    EXPECT_EQ(nameOf(icons->getVolumeIcon(0, 0)), "VolumeIcon:Local");
    // Type 9 has no name of its own, so its key is the bare prefix, which the theme lacks. The
    // folder image stands in, and the flag 1 selects the open one.
    EXPECT_EQ(nameOf(icons->getVolumeIcon(9, 1)), "FolderIcon:open");
    EXPECT_EQ(std::string(FileIcons::volumeIconName(9).text()), "VolumeIcon:");
    EXPECT_EQ(std::string(FileIcons::volumeIconName(3).text()), "VolumeIcon:Optical");

    const Url folder = nativeUrl("/tmp/songs", IUrl::kFolder);
    EXPECT_EQ(nameOf(icons->getIcon(folder, 0)), "FolderIcon:normal");
    EXPECT_EQ(nameOf(icons->getIcon(folder, IFileIcons::kOpen)), "FolderIcon:open");
    // With kNoDefault the generic folder image is withheld, so null means that the folder has no
    // icon of its own.
    EXPECT_EQ(nameOf(icons->getIcon(folder, IFileIcons::kNoDefault)), "null");
    EXPECT_EQ(nameOf(icons->getIcon(nativeUrl("/tmp/songs/take.wav"), 0)), "FileIcon:wav");
    // A folder's own icon wins, and goes again with null.
    auto custom = adopt(new NamedImage("custom"));
    icons->setFolderIcon(folder, custom.get());
    // Asking with kNoDefault rules out the generic image, so the answer can only be the icon set
    // above.
    EXPECT_EQ(nameOf(icons->getIcon(folder, IFileIcons::kNoDefault)), "custom");
    icons->setFolderIcon(folder, nullptr);
    EXPECT_EQ(nameOf(icons->getIcon(folder, IFileIcons::kNoDefault)), "null");
}

TEST(FileIconsTest, TheContentFolderHasItsOwnImage) {
    // Set before the location is asked for, since the content folder is taken from this variable.
    ScopedVariable content("TESSALY_CONTENT_DIR", "/tmp/quorix-icons-content");
    auto theme = adopt(new IconTheme({"FolderIcon:UserContent", "FolderIcon:normal"}));
    auto icons = adopt(new FileIcons(theme.get()));
    Url location;
    ASSERT_TRUE(GetSystem()->getLocation(location, ISystem::kContentLocation));
    EXPECT_EQ(nameOf(icons->getIcon(location, 0)), "FolderIcon:UserContent");
    // Another folder gets the ordinary image, so the special one depends on the location and not
    // on being a folder.
    EXPECT_EQ(nameOf(icons->getIcon(nativeUrl("/tmp", IUrl::kFolder), 0)), "FolderIcon:normal");
    EXPECT_EQ(nameOf(icons->getFileIcon(String::fromASCII("a.wav"), 0)), "null");  // no unknown-file image
}

}  // namespace

namespace {

AutoPtr<IImage> filledImage(int32 width, int32 height, uint32 argb) {
    AutoPtr<IImage> image = adopt(CreateImage(width, height));
    for (int32 y = 0; y < height; y++)
        for (int32 x = 0; x < width; x++)
            image->setPixel(x, y, Color(argb));
    return image;
}

// Pixels lie row by row: in an image 64 wide, (5, 20) is index 20 * 64 + 5 = 1285. Nothing checks
// the range, and the image must have pixel memory, which a NamedImage lacks.
uint32 pixelAt(IImage& image, int32 x, int32 y) {
    return image.getPixels()[y * image.getWidth() + x].argb;
}

TEST(FileIconsTest, AFolderPreviewDrawsTheContentInARowOverTheLowerHalf) {
    auto icons = adopt(new FileIcons(adopt(new IconTheme({})).get()));
    // All four are opaque, so an alpha of 0 in a preview can only mean that nothing was drawn
    // there.
    constexpr uint32 red = 0xFFFF0000u, green = 0xFF00FF00u, blue = 0xFF0000FFu, white = 0xFFFFFFFFu;
    AutoPtr<IImage> folder = filledImage(64, 32, red);
    ObjectArray contents;
    // The array owns the objects created with new below; the arrays built for each case merely
    // borrow them.
    contents.setOwnsObjects(true);
    for (uint32 colour : {green, blue, white, 0xFF808080u})
        contents.add(new ImageFile(kPngImageMimeType, filledImage(10, 10, colour).get()));
    contents.add(new Url(nativeUrl("/tmp/take.wav")));  // no image: passed over

    struct Case {
        int32 images;  // the first ones of the contents
        // Below 1 the preview keeps the size of the folder image, here 64 × 32.
        int32 size;
        int32 x, y;
        // 0 stands for transparent, whatever the colour bits are.
        uint32 expected;
    } cases[] = {
        // 64 × 64: the folder fitted into rows 16 .. 47; thumbnails 32 wide, 10 apart, rows 32 .. 63.
        {2, 64, 5, 5, 0u},       // above the folder: transparent
        {2, 64, 5, 20, red},     // the folder
        {2, 64, 12, 40, green},  // the first thumbnail starts at 11
        {2, 64, 30, 40, blue},   // the second (from 21) lies over the first
        {2, 64, 52, 60, blue},   // ... and over nothing below the folder
        {2, 64, 55, 40, red},    // right of the row
        {2, 64, 10, 40, red},    // left of the row
        // Four images: at most three fit (from 5, 15 and 25); the fourth is never drawn.
        {4, 64, 5, 40, green},
        {4, 64, 20, 40, blue},
        {4, 64, 50, 40, white},
        {4, 64, 60, 40, red},
        // The folder image's own size: thumbnails in rows 16 .. 31.
        {1, 0, 20, 10, red},
        {1, 0, 20, 20, green},
        {0, 0, 20, 20, red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.images << " images, size " << c.size << " at " << c.x << "," << c.y);
        ObjectArray shown;
        for (int32 i = 0; i < c.images; i++)
            shown.add(contents.at(i));
        // Index 4 is the Url, which has no image. It joins the four-image cases to show that such
        // an entry does not disturb the row.
        if (c.images == 4)
            shown.add(contents.at(4));
        AutoPtr<IImage> preview = adopt(icons->createFolderPreview(folder.get(), &shown, c.size));
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->getWidth(), c.size < 1 ? 64 : c.size);
        EXPECT_EQ(preview->getHeight(), c.size < 1 ? 32 : c.size);
        const uint32 pixel = pixelAt(*preview, c.x, c.y);
        // For a transparent pixel only the alpha byte is compared; otherwise the whole colour must
        // match.
        EXPECT_EQ(c.expected == 0 ? pixel >> 24 : pixel, c.expected) << std::hex << pixel;
    }
    // Without a folder image there is no preview, even with contents to show.
    EXPECT_EQ(icons->createFolderPreview(nullptr, &contents, 64), nullptr);
    // A folder image taller than wide is fitted by its height and centred.
    AutoPtr<IImage> tall = filledImage(16, 32, red);
    // 16 × 32 doubles to 32 × 64, and (64 - 32) / 2 = 16 leaves columns 16 to 47 for the folder.
    // The samples sit on both sides of each edge. Null contents simply draw no thumbnails.
    AutoPtr<IImage> fitted = adopt(icons->createFolderPreview(tall.get(), nullptr, 64));
    ASSERT_NE(fitted, nullptr);
    EXPECT_EQ(pixelAt(*fitted, 16, 10), red);
    EXPECT_EQ(pixelAt(*fitted, 47, 60), red);
    EXPECT_EQ(pixelAt(*fitted, 15, 10) >> 24, 0u);
    EXPECT_EQ(pixelAt(*fitted, 48, 10) >> 24, 0u);
}

}  // namespace
