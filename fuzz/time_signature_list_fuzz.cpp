// A host's list of time signatures from arbitrary bytes, as the import applies it at once
// (TimeSignatureMap::setTimeSignatures) against one setTimeSignature after another: the two
// maps are the same, field by field. Byte 0: bit 0 starts from a map with changes of its own
// and bit 1 anchors one of them. Then records of 10 bytes: 8 for the position (by their low
// two bits: the bits of a double as they are, eighths of a quarter note, hundredths, or whole
// 4/4 bars), one for the numerator (0 to 99), one for the denominator (a power of two up to
// 64, or the byte itself). At most 400 records.
#include "fuzz_support.h"
#include "quorix/music/timesignaturemap.h"

#include <cstring>
#include <string>
#include <vector>

using namespace Quorix;

namespace {

constexpr std::size_t kRecordSize = 10;
constexpr std::size_t kMaxRecords = 400;

double positionOf(const uint8_t* bytes) {
    uint64_t raw = 0;
    std::memcpy(&raw, bytes, sizeof raw);
    switch (raw & 3) {
        case 0: {
            double value;
            std::memcpy(&value, &raw, sizeof value);
            return value;
        }
        case 1:
            return double((raw >> 2) % 800000) / 8.0;
        case 2:
            return double((raw >> 2) % 10000000) * 0.01;
        default:
            return double((raw >> 2) % 25000) * 4.0;
    }
}

void startMap(TimeSignatureMap& map, uint8_t options) {
    map.beginEdit();
    map.reset();
    if (options & 1) {
        map.setTimeSignature(8.0, 3, 4);
        map.setTimeSignature(20.0, 5, 8);
        map.setTimeSignature(100.0, 7, 4);
        if (options & 2)
            map.setAnchor(2, true);
        map.update();
    }
    map.endEdit();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    std::vector<TimeSignatureMap::SignatureChange> changes;
    for (std::size_t at = 1; at + kRecordSize <= size && changes.size() < kMaxRecords; at += kRecordSize) {
        const uint8_t denominator = data[at + 9];
        changes.push_back({positionOf(data + at), int32(data[at + 8] % 100),
                           denominator & 0x80 ? int32(denominator) : int32(1) << (denominator % 7)});
    }

    TimeSignatureMap expected;
    startMap(expected, data[0]);
    expected.beginEdit();
    for (const auto& change : changes)
        expected.setTimeSignature(change.position, change.numerator, change.denominator);
    expected.endEdit();

    TimeSignatureMap actual;
    startMap(actual, data[0]);
    actual.beginEdit();
    actual.setTimeSignatures(changes);
    actual.endEdit();

    FUZZ_CHECK(actual.countSegments() == expected.countSegments(), "the same number of segments");
    for (int32 i = 0; i < expected.countSegments(); i++) {
        const TimeSignatureMapSegment& a = actual.getSegment(i);
        const TimeSignatureMapSegment& e = expected.getSegment(i);
        const std::string where = "segment " + std::to_string(i);
        FUZZ_CHECK(std::memcmp(&a.start, &e.start, sizeof a.start) == 0, where + ": start");
        FUZZ_CHECK(std::memcmp(&a.end, &e.end, sizeof a.end) == 0, where + ": end");
        FUZZ_CHECK(a.barLength == e.barLength, where + ": bar length");
        FUZZ_CHECK(a.startBar == e.startBar && a.endBar == e.endBar, where + ": bars");
        FUZZ_CHECK(a.numerator == e.numerator && a.denominator == e.denominator, where + ": signature");
        FUZZ_CHECK(a.anchor == e.anchor, where + ": anchor");
    }
    return 0;
}
