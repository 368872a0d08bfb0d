#include "tessaly/views/meter/meterbitmaps.h"

namespace Tessaly {

namespace {

// Paints through a recording port into a blank image of the size asked for.
struct RecordingBitmapMaker final : IMeterBitmapMaker {
    AutoPtr<IGraphicsPort> beginBitmap(int32, int32, int32, float scale) override {
        return AutoPtr<IGraphicsPort>(adopt(CreateRecordingPort(scale)));
    }
    AutoPtr<IImage> endBitmap(IGraphicsPort&, int32 width, int32 height) override {
        return adopt(CreateImage(width, height));
    }
};

RecordingBitmapMaker recordingMaker;
IMeterBitmapMaker* currentMaker = nullptr;

}  // namespace

IMeterBitmapMaker* setMeterBitmapMaker(IMeterBitmapMaker* maker) {
    IMeterBitmapMaker* previous = currentMaker;
    currentMaker = maker;
    return previous;
}

IMeterBitmapMaker& getMeterBitmapMaker() {
    return currentMaker ? *currentMaker : recordingMaker;
}

}  // namespace Tessaly
