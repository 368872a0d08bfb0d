// Snapshots of a cairo port: the copy keeps the pixels of the moment, answers them as an image
// of the logical size, and paints like any image, at any scale.
#include "quorix/gui/cairoport.h"

#include <gtest/gtest.h>

#include <vector>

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
        // Only the left half is filled. Columns 5 to 9 stay transparent, so the snapshot has alpha
        // to carry along.
        source->fillRect({0, 0, 5, 4}, kBlue);
        auto snapshot = AutoPtr<IImage>::adopt(CreateCairoSnapshot(source.get()));
        ASSERT_TRUE(snapshot);
        source->fillRect({0, 0, 10, 4}, kYellow);  // later drawing does not reach the copy
        // The size is logical at both scales: at scale 2 the port holds 20 by 8 device pixels, yet
        // the snapshot still answers 10 by 4.
        EXPECT_EQ(snapshot->getWidth(), 10);
        EXPECT_EQ(snapshot->getHeight(), 4);
        const Color* pixels = snapshot->getPixels();
        ASSERT_NE(pixels, nullptr);
        // The pixel array is logical too, with 10 entries to a row. Index 0 is the blue left end
        // of the top row and index 9 its right end, transparent although the source is yellow by
        // now.
        EXPECT_EQ(pixels[0], kBlue);
        EXPECT_EQ(pixels[9].getAlpha(), 0);

        auto target = AutoPtr<IImagePort>::adopt(CreateCairoImagePort(20, 4, c.scale));
        target->drawImage(snapshot.get(), {0, 0, 10, 4}, {0, 0, 20, 4});  // stretched twice as wide
        const int32 s = int32(c.scale);
        // Stretching moves the edge of the blue from 5 to 10. The points 7 and 13 both keep 3
        // pixels away from it, where filtering could blend the two sides; s turns them into device
        // pixels.
        EXPECT_EQ(target->getPixel(7 * s, 2 * s), kBlue);
        EXPECT_EQ(target->getPixel(13 * s, 2 * s).getAlpha(), 0);
    }
}

TEST(CairoSnapshotTest, SetPixelWritesThroughToThePaintedImage) {
    // Nothing is drawn on the source, so the yellow found in the target can only have come from
    // setPixel.
    auto source = AutoPtr<IImagePort>::adopt(CreateCairoImagePort(4, 4, 1));
    auto snapshot = AutoPtr<IImage>::adopt(CreateCairoSnapshot(source.get()));
    ASSERT_TRUE(snapshot);
    EXPECT_TRUE(snapshot->setPixel(1, 1, kYellow));
    // Column 4 is just past the last one, 3, so the write is refused.
    EXPECT_FALSE(snapshot->setPixel(4, 0, kYellow));
    // Pixels are stored row by row: (1, 1) in a width of 4 is index 1 * 4 + 1 = 5.
    EXPECT_EQ(snapshot->getPixels()[5], kYellow);
    auto target = AutoPtr<IImagePort>::adopt(CreateCairoImagePort(4, 4, 1));
    target->drawImage(snapshot.get(), {0, 0, 4, 4}, {0, 0, 4, 4});
    EXPECT_EQ(target->getPixel(1, 1), kYellow);
}

TEST(CairoSnapshotTest, AnOpaqueSnapshotStaysOpaque) {
    auto source = AutoPtr<IImagePort>::adopt(CreateCairoImagePort(4, 4, 1));
    // The fill leaves no transparent pixel, and that is what makes the snapshot an opaque one.
    source->fillRect({0, 0, 4, 4}, kBlue);
    auto snapshot = AutoPtr<IImage>::adopt(CreateCairoSnapshot(source.get()));
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->getPixels()[15], kBlue);
    // A colour with alpha is refused outright and not flattened, so the snapshot keeps its promise
    // of being opaque. An opaque colour at the same place is accepted.
    EXPECT_FALSE(snapshot->setPixel(0, 0, Color(0, 0, 0, 128)));
    EXPECT_TRUE(snapshot->setPixel(0, 0, kYellow));
    auto target = AutoPtr<IImagePort>::adopt(CreateCairoImagePort(4, 4, 1));
    target->drawImage(snapshot.get(), {0, 0, 4, 4}, {0, 0, 4, 4});
    EXPECT_EQ(target->getPixel(0, 0), kYellow);
    EXPECT_EQ(target->getPixel(3, 3), kBlue);
}

// An opaque snapshot is copied by the port itself when the copy maps whole pixels to whole
// pixels; the same pixels painted from a snapshot with alpha (which cairo composites) are the
// reference. The snapshot with alpha holds one more, transparent column that no copy reads.
struct CopyCase {
    const char* name;
    float scale;
    // Applied before the clips, so the clips and the destination are all given in translated
    // coordinates.
    Point translation;
    std::vector<Rect> clips;  // nested
    Rect source;
    Rect destination;
    bool restoredFirst;  // a scaled and clipped state saved and restored before the copy
};

AutoPtr<IImage> makeTestPicture(float scale, bool withAlpha) {
    // The picture with alpha is 9 wide, but only 8 columns are painted below. The ninth stays
    // transparent, which is enough to make the snapshot non-opaque while the shared part is
    // identical.
    auto port = AutoPtr<IImagePort>::adopt(CreateCairoImagePort(withAlpha ? 9 : 8, 6, scale));
    // Each logical pixel gets a colour of its own, so a copy that is off by one row or column
    // shows. The values stay in range: red reaches 210, green 200, and blue goes down to 125.
    for (int32 y = 0; y < 6; y++)
        for (int32 x = 0; x < 8; x++)
            port->fillRect({x, y, x + 1, y + 1}, Color(uint8(30 * x), uint8(40 * y), uint8(200 - 10 * x - y)));
    return AutoPtr<IImage>::adopt(CreateCairoSnapshot(port.get()));
}

void paintCopy(IImagePort& port, IImage* picture, const CopyCase& c) {
    port.fillRect({0, 0, 20, 12}, kYellow);
    if (c.restoredFirst) {
        port.saveState();
        // This state would turn the copy into a scaled one at half a pixel, clipped to a single
        // cell. After the restore none of it may be left when the picture is drawn.
        port.addTransform({2, 0, 0, 2, 0.5f, 0});
        port.addClip({0, 0, 1, 1});
        port.restoreState();
    }
    port.saveState();
    port.addTransform(Transform::translation(float(c.translation.x), float(c.translation.y)));
    // Each clip narrows the ones before it. In "nested clips" they meet in (2, 1) to (6, 8), which
    // the translation by (1, 1) puts at (3, 2) to (7, 9) on the port.
    for (const Rect& clip : c.clips)
        port.addClip(clip);
    port.drawImage(picture, c.source, c.destination);
    port.restoreState();
    // This is the port's last logical pixel. A translation or clip left over from the copy would
    // move the blue away or cut it off.
    port.fillRect({19, 11, 20, 12}, kBlue);  // after the copy: the state is back whole
}

TEST(CairoSnapshotTest, AnOpaqueCopyGivesTheSamePixelsAsCairo) {
    // Several cases need the copied area cut down. With the translation (-3, 8), columns 3 to 7
    // and rows 0 to 3 of the picture remain on the port; "clip shut" leaves nothing to copy;
    // "source below the picture" asks for rows 3 to 8 where only 3 to 5 exist.
    const CopyCase cases[] = {
        {"whole picture", 1, {0, 0}, {}, {0, 0, 8, 6}, {2, 3, 10, 9}, false},
        {"part at an offset", 1, {3, 1}, {}, {2, 1, 6, 5}, {0, 0, 4, 4}, false},
        {"nested clips", 1, {1, 1}, {{0, 0, 6, 8}, {2, 1, 12, 12}}, {0, 0, 8, 6}, {0, 0, 8, 6}, false},
        {"clip shut", 1, {0, 0}, {{0, 0, 4, 4}, {5, 5, 8, 8}}, {0, 0, 8, 6}, {0, 0, 8, 6}, false},
        {"partly off the surface", 1, {-3, 8}, {}, {0, 0, 8, 6}, {0, 0, 8, 6}, false},
        {"after a scaled state was restored", 1, {2, 2}, {{0, 0, 5, 5}}, {1, 1, 7, 5}, {0, 0, 6, 4}, true},
        {"source below the picture", 1, {0, 0}, {}, {0, 3, 8, 9}, {1, 1, 9, 7}, false},
        {"scale 2", 2, {1, 2}, {{1, 0, 7, 9}}, {1, 0, 8, 5}, {0, 0, 7, 5}, false},
        {"scale 2 off the surface", 2, {15, -2}, {}, {0, 0, 8, 6}, {0, 0, 8, 6}, false},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Pictures and ports share one scale, so a logical pixel has the same number of device
        // pixels on both sides and no resampling is needed.
        AutoPtr<IImage> opaque = makeTestPicture(c.scale, false);
        AutoPtr<IImage> withAlpha = makeTestPicture(c.scale, true);
        ASSERT_TRUE(opaque && withAlpha);
        auto port = AutoPtr<IImagePort>::adopt(CreateCairoImagePort(20, 12, c.scale));
        auto reference = AutoPtr<IImagePort>::adopt(CreateCairoImagePort(20, 12, c.scale));
        paintCopy(*port, opaque.get(), c);
        paintCopy(*reference, withAlpha.get(), c);
        int32 differing = 0;
        // The condition also counts: each differing pixel raises the total, but only the first
        // three are reported by place, so a copy gone wrong does not flood the log.
        for (int32 y = 0; y < port->getPixelHeight(); y++)
            for (int32 x = 0; x < port->getPixelWidth(); x++)
                if (port->getPixel(x, y) != reference->getPixel(x, y) && differing++ < 3)
                    ADD_FAILURE() << "device pixel " << x << ", " << y;
        EXPECT_EQ(differing, 0);
    }
}

TEST(CairoSnapshotTest, OnlyCairoPortsCanBeCopied) {
    // Having no port to copy is answered with a null snapshot.
    EXPECT_EQ(CreateCairoSnapshot(nullptr), nullptr);
}

}  // namespace
}  // namespace Quorix
