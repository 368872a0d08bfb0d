// The song overviews under a host's song data: the arranger overview and the show strip of a
// view whose width comes from the first two bytes, painted on the recording port with sections,
// chords and markers whose times are doubles of the input (any bits: far out, turned round,
// not numbers), the song position, the song's end and a fitted range from the input, in
// seconds, samples or bars on the ruler (third byte).
//
// Checked: no crash and no undefined behaviour (the overflow of a rectangle's width made from
// host times among them); every rectangle painted is at most three views wide; a paint draws
// no more ruler lines than a few per pixel of the view.
#include "fuzz_support.h"

#include <cstring>
#include <string>
#include <vector>

#include "quorix/gui/graphics.h"
#include "tessaly/views/timeline/arrangeroverview.h"
#include "tessaly/views/timeline/timeruler.h"

using namespace Tessaly;
using namespace Quorix;

namespace {

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    double number() {
        double value = 0.0;
        if (at + sizeof value <= size)
            std::memcpy(&value, data + at, sizeof value);
        at += sizeof value;
        return value;
    }
    uint8_t byte() { return at < size ? data[at++] : (at++, 0); }
    bool done() const { return at >= size; }
};

void paintOverview(bool show, Input input) {
    const int32 width = 44 + (input.byte() | (input.byte() << 8)) % 2600;
    const uint8_t format = input.byte();
    auto context = adopt(new MediaTimeContext);
    ArrangerOverviewModel model;
    model.timeLine = adopt(new TimeLine(context.get(), 300.0, 0.01));
    model.snapper = adopt(new TimeSnapper);
    model.timeLine->getRuler().setFormat(format % 3 == 0 ? TimeFormats::kSeconds
                                         : format % 3 == 1 ? TimeFormats::kSamples
                                                           : TimeFormats::kMusical);
    model.position = MediaTime(context.get(), TimeFormats::kSeconds, input.number());
    model.endSeconds = input.number();
    const double fitStart = input.number();
    const double fitEnd = input.number();
    for (int32 i = 0; i < 64 && !input.done(); i++) {
        const uint8_t kind = input.byte();
        const double start = input.number();
        const double end = input.number();
        const OverviewBlock block{start, end, Color(kind, 90, 200), String::fromASCII("Block"), uint32(kind) << 20};
        if (kind % 3 == 0)
            model.sections.push_back(block);
        else if (kind % 3 == 1)
            model.chords.push_back(block);
        else
            model.markers.push_back({start, kind & 4 ? fourCC("Mark") : kind & 8 ? fourCC("MEnd") : fourCC("MSta"),
                                     String::fromASCII("Cue")});
    }
    model.currentSection = model.sections.empty() ? -1 : 0;
    ArrangerOverview* overview = show ? new ShowOverview(Rect(0, 0, width, 80), model)
                                      : new ArrangerOverview(Rect(0, 0, width, 80), model);
    AutoPtr<IView> view = overview->takeView();
    if (format & 0x80)
        overview->setFittedRange(fitStart, fitEnd);
    auto style = adopt(CreateVisualStyle(CString("OverviewStyle")));
    style->setMetric(CString("marker.text"), 1.f);
    style->setMetric(CString("framewidth"), 1.f);
    overview->applyStyle(style.get());
    auto port = adopt(CreateRecordingPort(1));
    overview->paint(*port, Rect(0, 0, width, 80));
    int32 lines = 0;
    for (int32 i = 0; i < port->countCalls(); i++) {
        const GraphicsCall& call = *port->getCall(i);
        if (call.kind == GraphicsCall::kDrawLine) {
            lines++;
            continue;
        }
        const int64 callWidth = int64(call.rect.right) - call.rect.left;
        FUZZ_CHECK(callWidth <= 3 * int64(width) + 200, "a rectangle of " + std::to_string(callWidth) + " pixels");
    }
    // Ticks keep pixels apart; bars add the signature changes of the view (none here).
    FUZZ_CHECK(lines <= 2 * width + 8, std::to_string(lines) + " ruler lines");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    paintOverview(false, Input{data, size});
    paintOverview(true, Input{data, size});
    return 0;
}
