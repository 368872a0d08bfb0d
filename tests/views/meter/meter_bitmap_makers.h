// Bitmap makers for the level meter tests and benchmarks: one that keeps a record of every
// bitmap built (size, format, scale and the calls that painted it), and one that paints real
// pixels through the cairo port.
#pragma once

#include "quorix/gui/cairoport.h"
#include "tessaly/views/meter/meterbitmaps.h"

#include <vector>

namespace Tessaly::Test {

struct BuiltBitmap {
    int32 width = 0;
    int32 height = 0;
    int32 format = 0;
    float scale = 0;
    std::vector<GraphicsCall> calls;
};

class CapturingBitmapMaker : public IMeterBitmapMaker {
public:
    std::vector<BuiltBitmap> built;

    AutoPtr<IGraphicsPort> beginBitmap(int32 width, int32 height, int32 format, float scale) override {
        built.push_back({width, height, format, scale, {}});
        return AutoPtr<IGraphicsPort>(adopt(CreateRecordingPort(scale)));
    }
    AutoPtr<IImage> endBitmap(IGraphicsPort& port, int32 width, int32 height) override {
        auto recording = queryInterfacePtr<IRecordingPort>(&port);
        if (recording && !built.empty())
            for (int32 i = 0; i < recording->countCalls(); i++)
                built.back().calls.push_back(*recording->getCall(i));
        return adopt(CreateImage(width, height));
    }
};

// Paints at one device pixel per logical pixel.
class CairoBitmapMaker : public IMeterBitmapMaker {
public:
    AutoPtr<IGraphicsPort> beginBitmap(int32 width, int32 height, int32, float) override {
        return AutoPtr<IGraphicsPort>(adopt(CreateCairoImagePort(width, height, 1)));
    }
    AutoPtr<IImage> endBitmap(IGraphicsPort& port, int32 width, int32 height) override {
        auto imagePort = queryInterfacePtr<IImagePort>(&port);
        if (!imagePort)
            return {};
        AutoPtr<IImage> image = adopt(CreateImage(width, height));
        for (int32 y = 0; y < height; y++)
            for (int32 x = 0; x < width; x++)
                image->setPixel(x, y, imagePort->getPixel(x, y));
        return image;
    }
};

// Installs a maker for the life of the object.
class ScopedBitmapMaker {
public:
    explicit ScopedBitmapMaker(IMeterBitmapMaker& maker) : previous(setMeterBitmapMaker(&maker)) {}
    ~ScopedBitmapMaker() { setMeterBitmapMaker(previous); }
    ScopedBitmapMaker(const ScopedBitmapMaker&) = delete;
    ScopedBitmapMaker& operator=(const ScopedBitmapMaker&) = delete;

private:
    IMeterBitmapMaker* previous;
};

}  // namespace Tessaly::Test
