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

// Paints with cairo at the scale asked for; the bitmap is a snapshot that the cairo port draws
// without converting its pixels.
class CairoBitmapMaker : public IMeterBitmapMaker {
public:
    AutoPtr<IGraphicsPort> beginBitmap(int32 width, int32 height, int32, float scale) override {
        return AutoPtr<IGraphicsPort>(adopt(CreateCairoImagePort(width, height, scale)));
    }
    AutoPtr<IImage> endBitmap(IGraphicsPort& port, int32, int32) override {
        auto imagePort = queryInterfacePtr<IImagePort>(&port);
        return imagePort ? adopt(CreateCairoSnapshot(imagePort.get())) : AutoPtr<IImage>();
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
