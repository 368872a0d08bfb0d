// A "quantize" file from arbitrary bytes. A file that is refused leaves the grid as it was and
// tells why; one that is taken holds settings the grid's checks accept, and its grid
// quantizes, snaps and steps times of the song to finite times, saves and reads back the same.
#include "fuzz_support.h"
#include "tessaly/views/timeline/quantizegrid.h"

#include "quorix/memorystream.h"
#include "quorix/music/mediatimecontext.h"

#include <cmath>
#include <string>

using namespace Quorix;
using namespace Tessaly;

namespace {

std::string saved(const QuantizeGrid& grid) {
    auto stream = adopt(new MemoryStream);
    FUZZ_CHECK(grid.writeFile(*stream), "a taken grid saves");
    return std::string(static_cast<const char*>(stream->getMemoryAddress()), size_t(stream->getSize()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuantizeGrid grid(QuantizeGrid::kTriplet, 0.5, 0.f);
    const std::string before = saved(grid);
    Error error;
    if (!grid.readFile(data, int64(size), &error)) {
        FUZZ_CHECK(error.failed() && !error.message.isEmpty(), "a refused file tells why");
        FUZZ_CHECK(saved(grid) == before, "a refused file changes nothing");
        return 0;
    }
    FUZZ_CHECK(grid.check(), "a taken file holds checked settings");
    FUZZ_CHECK(grid.countPoints() <= QuantizeGrid::kMaxPatternPoints, "point count");

    // Points in order: a snapped time snaps to itself.
    bool ascending = true;
    for (int32 i = 1; i < grid.countPoints(); i++)
        ascending = ascending && grid.getPoint(i - 1)->time <= grid.getPoint(i)->time;

    auto context = adopt(new MediaTimeContext);
    // The song's bars by the file's length: 4/4, 6/4, 3/4, 7/8 or 5/4.
    constexpr int32 kSongSignatures[][2] = {{4, 4}, {6, 4}, {3, 4}, {7, 8}, {5, 4}};
    const int32* signature = kSongSignatures[size % 5];
    TimeSignatureMap& map = context->getTimeSignatureMap();
    map.beginEdit();
    map.setTimeSignature(0, signature[0], signature[1]);
    map.endEdit();
    const MediaTime reference(context.get(), TimeFormats::kMusical, 0.0);
    for (double q : {0.0, 0.37, 3.999, 17.25, 1234.5, -2.9}) {
        MediaTime t(context.get(), TimeFormats::kMusical, q);
        grid.quantize(reference, t, grid.getStrength(), grid.getRange(), 0);
        FUZZ_CHECK(!std::isnan(t.getTime()), "quantized");
        MediaTime s(context.get(), TimeFormats::kSeconds, q);
        grid.snapTime(s, 1);
        FUZZ_CHECK(!std::isnan(s.getTime()), "snapped");
        for (int32 direction : {-1, 0, 1}) {
            MediaTime once(context.get(), TimeFormats::kMusical, q);
            grid.snapTime(once, direction);
            MediaTime twice(once);
            grid.snapTime(twice, direction);
            FUZZ_CHECK(!ascending || std::fabs(twice.getTime() - once.getTime()) <= 1e-6,
                       "a snapped time stays: " + std::to_string(q) + " direction " + std::to_string(direction) +
                           " snaps to " + std::to_string(once.getTime()) + ", then to " + std::to_string(twice.getTime()));
        }
        MediaTime n(context.get(), TimeFormats::kMusical, q);
        grid.nextTime(n, q < 10);
        FUZZ_CHECK(!std::isnan(n.getTime()), "next");
        MediaTime length(context.get(), TimeFormats::kMusical, 0.3);
        const float v = grid.quantizeEvent(reference, n, length, 0.5f);
        FUZZ_CHECK(!std::isnan(v), "velocity");
    }
    String text;
    grid.toString(text);

    const std::string file = saved(grid);
    QuantizeGrid back;
    back.removePoints();
    FUZZ_CHECK(back.readFile(file.data(), int64(file.size())), "a saved grid reads back");
    FUZZ_CHECK(saved(back) == file, "and saves the same");
    return 0;
}
