// Snapshots of a cairo port: the copy keeps the pixels of the moment, answers them as an image
// of the logical size, and paints like any image, at any scale.
#include "quorix/gui/cairoport.h"

#include <gtest/gtest.h>

namespace Quorix {
namespace {

const Color kBlue(0, 0, 255);
const Color kYellow(255, 255, 0);

struct SnapshotCase {
    const char* name;
    float scale;
};

TEST(CairoSnapshotTest, ASnapshotPaintsWhatThePortHeldWhenItWasTaken) {
    const SnapshotCase cases[] = {{"scale 1", 1.0f}, {"scale 2", 2.0f}};
    for (const SnapshotCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = AutoPtr<IImagePort>::adopt(CreateCairoImagePort(10, 4, c.scale));
        ASSERT_TRUE(source);
        source->fillRect({0, 0, 5, 4}, kBlue);
        auto snapshot = AutoPtr<IImage>::adopt(CreateCairoSnapshot(source.get()));
        ASSERT_TRUE(snapshot);
        source->fillRect({0, 0, 10, 4}, kYellow);  // later drawing does not reach the copy
        EXPECT_EQ(snapshot->getWidth(), 10);
        EXPECT_EQ(snapshot->getHeight(), 4);
        const Color* pixels = snapshot->getPixels();
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(pixels[0], kBlue);
        EXPECT_EQ(pixels[9].getAlpha(), 0);

        auto target = AutoPtr<IImagePort>::adopt(CreateCairoImagePort(20, 4, c.scale));
        target->drawImage(snapshot.get(), {0, 0, 10, 4}, {0, 0, 20, 4});  // stretched twice as wide
        const int32 s = int32(c.scale);
        EXPECT_EQ(target->getPixel(7 * s, 2 * s), kBlue);
        EXPECT_EQ(target->getPixel(13 * s, 2 * s).getAlpha(), 0);
    }
}

TEST(CairoSnapshotTest, SetPixelWritesThroughToThePaintedImage) {
    auto source = AutoPtr<IImagePort>::adopt(CreateCairoImagePort(4, 4, 1));
    auto snapshot = AutoPtr<IImage>::adopt(CreateCairoSnapshot(source.get()));
    ASSERT_TRUE(snapshot);
    EXPECT_TRUE(snapshot->setPixel(1, 1, kYellow));
    EXPECT_FALSE(snapshot->setPixel(4, 0, kYellow));
    EXPECT_EQ(snapshot->getPixels()[5], kYellow);
    auto target = AutoPtr<IImagePort>::adopt(CreateCairoImagePort(4, 4, 1));
    target->drawImage(snapshot.get(), {0, 0, 4, 4}, {0, 0, 4, 4});
    EXPECT_EQ(target->getPixel(1, 1), kYellow);
}

TEST(CairoSnapshotTest, AnOpaqueSnapshotStaysOpaque) {
    auto source = AutoPtr<IImagePort>::adopt(CreateCairoImagePort(4, 4, 1));
    source->fillRect({0, 0, 4, 4}, kBlue);
    auto snapshot = AutoPtr<IImage>::adopt(CreateCairoSnapshot(source.get()));
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->getPixels()[15], kBlue);
    EXPECT_FALSE(snapshot->setPixel(0, 0, Color(0, 0, 0, 128)));
    EXPECT_TRUE(snapshot->setPixel(0, 0, kYellow));
    auto target = AutoPtr<IImagePort>::adopt(CreateCairoImagePort(4, 4, 1));
    target->drawImage(snapshot.get(), {0, 0, 4, 4}, {0, 0, 4, 4});
    EXPECT_EQ(target->getPixel(0, 0), kYellow);
    EXPECT_EQ(target->getPixel(3, 3), kBlue);
}

TEST(CairoSnapshotTest, OnlyCairoPortsCanBeCopied) {
    EXPECT_EQ(CreateCairoSnapshot(nullptr), nullptr);
}

}  // namespace
}  // namespace Quorix
