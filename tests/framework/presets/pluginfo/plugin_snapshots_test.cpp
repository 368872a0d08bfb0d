// Plug-in snapshots in a temporary content folder: the sizes of the scaled pictures, their files
// and the vendor folder's "snapshots.json", pictures replaced and removed, and tiny pictures.
#include "scoped_variable.h"
#include "temporary_folder.h"

#include "quorix/object/url.h"
#include "quorix/presets/pluginfo/pluginpresentation.h"
#include "quorix/presets/pluginfo/pluginsnapshots.h"

#include "test_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

namespace fs = std::filesystem;

// Stores pictures of one colour through PlugInSnapshots into a temporary content folder, then
// loads the files from disk and compares them with what the store itself hands out. The fixture's
// catalogue gives classes 1 and 2 their names and one vendor, so they share a folder and its
// index; other numbers are unknown to it. The size arithmetic is tested apart, without files. One
// test changes a file behind the store's back to see what it remembers.
UID snapshotClass(uint32 n) {
    return UID(0xAB000000u + n, 0x1111, 0x2222, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0x00);
}

std::string idText(const UID& cid) {
    String text;
    cid.toString(text);
    return toUTF8(text);
}

// One colour throughout, so a scaled copy has that same colour and its first pixel can be compared
// exactly.
AutoPtr<IImage> solidImage(int32 width, int32 height, Color color) {
    auto image = adopt(CreateImage(width, height));
    for (int32 y = 0; y < height; ++y)
        for (int32 x = 0; x < width; ++x)
            image->setPixel(x, y, color);
    return image;
}

// Reads the file directly, past the store, so the check covers what is on disk and not a picture
// kept in memory.
AutoPtr<IImage> loadPicture(const std::string& path) {
    Url url;
    url.fromPosixPath(path.c_str(), IUrl::kFile);
    return adopt(GetGraphicsHelper()->loadImage(url, nullptr));
}

std::string readText(const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

class PlugInSnapshotsTest : public ::testing::Test {
protected:
    TemporaryFolder folder{"plugin-snapshots"};
    ScopedVariable content{"TESSALY_CONTENT_DIR", folder.path};

    void SetUp() override {
        PlugInClassCatalog catalog;
        // Captures nothing, so it depends on no fixture member. The name "Glass Pad." and the
        // vendor "Sound Works..." end in dots, which the file and folder names must lose.
        catalog.findClass = [](PlugInClassInfo& out, const UID& cid) {
            if (cid == snapshotClass(1) || cid == snapshotClass(2)) {
                out.classID = cid;
                out.name = text(cid == snapshotClass(1) ? "Glass Pad." : "Bass");
                out.category = text("Instrument");
                out.vendor = text("Sound Works...");
                return true;
            }
            return false;
        };
        PlugInClassCatalog::set(std::move(catalog));
    }
    // The catalogue is shared by the whole process, so it is emptied for the tests that follow.
    void TearDown() override { PlugInClassCatalog::set({}); }

    std::string vendorFolder() const { return folder.path + "/Snapshots/Sound Works"; }
};

TEST(PlugInSnapshotSizes, QuarterMadeEvenThenHalf) {
    struct Case {
        int32 width, height;
        int32 width2x, height2x, width1x, height1x;
    };
    // For 1004: a quarter is 251, raised to the even 252, and half of that is 126. For 602: a
    // quarter is 150 without its fraction, already even, and half is 75. An even first size makes
    // the second exactly half. 8 x 4 gives quarters 2 and 1, and the 1 becomes 2.
    const Case cases[] = {
        {1000, 600, 250, 150, 125, 75},
        {1004, 602, 252, 150, 126, 75},
        {8, 4, 2, 2, 1, 1},
        // Pictures smaller than the divisor: at least one pixel, never an empty bitmap.
        {3, 1, 2, 2, 1, 1},
        {1, 1, 2, 2, 1, 1},
    };
    for (const Case& c : cases) {
        const PlugInSnapshots::Sizes sizes = PlugInSnapshots::scaledSizes(c.width, c.height);
        EXPECT_EQ(sizes.width2x, c.width2x) << c.width << "x" << c.height;
        EXPECT_EQ(sizes.height2x, c.height2x) << c.width << "x" << c.height;
        EXPECT_EQ(sizes.width, c.width1x) << c.width << "x" << c.height;
        EXPECT_EQ(sizes.height, c.height1x) << c.width << "x" << c.height;
    }
}

TEST_F(PlugInSnapshotsTest, StoresThreePicturesAndTheIndex) {
    auto snapshots = adopt(new PlugInSnapshots);
    auto picture = solidImage(1004, 602, Color(0x20, 0x80, 0xC0));
    ASSERT_TRUE(snapshots->setSnapshot(snapshotClass(1), picture.get()));

    // The vendor folder loses its trailing dots; names are made valid file names.
    auto original = loadPicture(vendorFolder() + "/Glass Pad.original.png");
    auto doubled = loadPicture(vendorFolder() + "/Glass Pad@2x.png");
    auto plain = loadPicture(vendorFolder() + "/Glass Pad.png");
    ASSERT_TRUE(original && doubled && plain);
    EXPECT_EQ(original->getWidth(), 1004);
    EXPECT_EQ(doubled->getWidth(), 252);
    EXPECT_EQ(doubled->getHeight(), 150);
    EXPECT_EQ(plain->getWidth(), 126);
    EXPECT_EQ(plain->getHeight(), 75);
    EXPECT_EQ(plain->getPixels()[0], Color(0x20, 0x80, 0xC0));

    IImage* shown = snapshots->getSnapshot(snapshotClass(1));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->getWidth(), 126);
    EXPECT_TRUE(snapshots->isUserSnapshot(snapshotClass(1)));
    String description;
    EXPECT_TRUE(snapshots->getDescription(description, snapshotClass(1)));
    EXPECT_FALSE(snapshots->getFlag(snapshotClass(1)));

    // A second class of the vendor shares the folder and its index.
    ASSERT_TRUE(snapshots->setSnapshot(snapshotClass(2), solidImage(40, 40, Color(1, 2, 3)).get()));
    const std::string index = readText(vendorFolder() + "/snapshots.json");
    EXPECT_NE(index.find("\"snapshots\""), std::string::npos);
    // Still listed after the second class was stored, so a store adds to the index and does not
    // start it afresh.
    EXPECT_NE(index.find(idText(snapshotClass(1))), std::string::npos) << index;
    EXPECT_NE(index.find(idText(snapshotClass(2))), std::string::npos) << index;
    EXPECT_NE(index.find("\"default\": \"Bass.png\""), std::string::npos) << index;
    // No description was given, so none is written, though getDescription answered true above.
    EXPECT_EQ(index.find("description"), std::string::npos);
}

TEST_F(PlugInSnapshotsTest, ASecondPictureReplacesTheFirstAndNullRemovesIt) {
    auto snapshots = adopt(new PlugInSnapshots);
    ASSERT_TRUE(snapshots->setSnapshot(snapshotClass(2), solidImage(400, 400, Color(0xFF, 0, 0)).get()));
    // Makes the store load the first picture, so a copy kept past the next setSnapshot would show
    // up below.
    ASSERT_TRUE(snapshots->getSnapshot(snapshotClass(2)));
    ASSERT_TRUE(snapshots->setSnapshot(snapshotClass(2), solidImage(800, 400, Color(0, 0xFF, 0)).get()));
    IImage* shown = snapshots->getSnapshot(snapshotClass(2));
    ASSERT_TRUE(shown);
    // 800 gives 200 and then 100; the first picture would have answered 50.
    EXPECT_EQ(shown->getWidth(), 100);
    EXPECT_EQ(shown->getPixels()[0], Color(0, 0xFF, 0));

    ASSERT_TRUE(snapshots->setSnapshot(snapshotClass(2), nullptr));
    EXPECT_FALSE(snapshots->getSnapshot(snapshotClass(2)));
    EXPECT_FALSE(fs::exists(vendorFolder() + "/Bass.png"));
    EXPECT_FALSE(fs::exists(vendorFolder() + "/Bass.original.png"));
    EXPECT_EQ(readText(vendorFolder() + "/snapshots.json").find(idText(snapshotClass(2))), std::string::npos);

    // A vendor folder the store does not know: the files go, the answer is false.
    EXPECT_FALSE(snapshots->setSnapshot(snapshotClass(7), nullptr));
}

TEST_F(PlugInSnapshotsTest, UnknownClassesGoToTheUnknownVendorByTheirId) {
    auto snapshots = adopt(new PlugInSnapshots);
    // A quarter of 2 x 1 is zero both ways; the least sizes 2 and then 1 apply.
    ASSERT_TRUE(snapshots->setSnapshot(snapshotClass(9), solidImage(2, 1, Color(9, 9, 9)).get()));
    // Without a catalogue entry there is no name or vendor, so the id becomes the file name.
    const std::string base = folder.path + "/Snapshots/(Unknown Vendor)/" + idText(snapshotClass(9));
    auto plain = loadPicture(base + ".png");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->getWidth(), 1);
    EXPECT_EQ(plain->getHeight(), 1);
    EXPECT_TRUE(fs::exists(base + "@2x.png"));
}

TEST_F(PlugInSnapshotsTest, APictureThatCannotBeLoadedIsNotTriedAgain) {
    auto snapshots = adopt(new PlugInSnapshots);
    ASSERT_TRUE(snapshots->setSnapshot(snapshotClass(2), solidImage(16, 16, Color(5, 5, 5)).get()));
    // Overwritten before the first getSnapshot, so the first attempt to load meets the bad file.
    std::ofstream(vendorFolder() + "/Bass.png", std::ios::trunc) << "not a picture";
    EXPECT_FALSE(snapshots->getSnapshot(snapshotClass(2)));
    // A good file now is still not read until the next store.
    fs::copy_file(vendorFolder() + "/Bass@2x.png", vendorFolder() + "/Bass.png", fs::copy_options::overwrite_existing);
    EXPECT_FALSE(snapshots->getSnapshot(snapshotClass(2)));
}

TEST_F(PlugInSnapshotsTest, AnUnwritableFolderAnswersFalseAndChangesNothing) {
    fs::create_directories(folder.path + "/Snapshots");
    // A plain file under the vendor's name keeps the folder from being made, an obstacle that does
    // not depend on user rights.
    std::ofstream(vendorFolder()) << "a file where the folder belongs";
    auto snapshots = adopt(new PlugInSnapshots);
    EXPECT_FALSE(snapshots->setSnapshot(snapshotClass(1), solidImage(8, 8, Color(1, 1, 1)).get()));
    EXPECT_FALSE(snapshots->getSnapshot(snapshotClass(1)));
}

}  // namespace
