// Chord symbols: any text reads without harm into a chord (or the unset chord when it does not
// begin with a note), and the system's own spelling is stable: once printed from a chord that
// was read from the system's own text, a symbol reads back into the same chord and prints the
// same text again.
#include "fuzz_support.h"

#include "quorix/music/chord.h"

using namespace Quorix;
using namespace Quorix::Fuzz;

namespace {

std::string describe(const ChordValue& value) {
    return "type " + std::to_string(value.type) + " root " + std::to_string(value.root) + " bass " +
           std::to_string(value.bass) + " tones " + writeIntervalText(value.intervals).text();
}

bool same(const ChordValue& a, const ChordValue& b) {
    return a.type == b.type && a.root == b.root && a.bass == b.bass && a.intervals == b.intervals;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const String text = String::fromUTF8(bytes.c_str(), int32(bytes.size()));
    ChordFormatter formatter;

    ChordValue first;
    FUZZ_CHECK(formatter.scan(first, text), "a scan always succeeds");
    FUZZ_CHECK(first.type >= ChordType::kNone && first.type < ChordType::kCount, "type " + describe(first));
    FUZZ_CHECK(first.root >= SpelledNote::kLowest && first.root <= SpelledNote::kHighest, "root " + describe(first));
    FUZZ_CHECK(first.bass >= SpelledNote::kLowest && first.bass <= SpelledNote::kHighest, "bass " + describe(first));

    // The first print may leave out tones that no symbol carries (both sevenths, two
    // elevenths): the chord read back from it is the one the symbol stands for, and from
    // there on printing and reading agree.
    String printed;
    FUZZ_CHECK(formatter.print(printed, first), "a print always succeeds");
    ChordValue second;
    formatter.scan(second, printed);
    String spelled;
    formatter.print(spelled, second);
    ChordValue third;
    formatter.scan(third, spelled);
    String again;
    formatter.print(again, third);
    FUZZ_CHECK(unitsOf(again) == unitsOf(spelled), escaped(bytes) + " prints " + toUTF8(printed) + ", then " +
                                                       toUTF8(spelled) + ", read back " + describe(third) +
                                                       " prints " + toUTF8(again));
    ChordValue fourth;
    formatter.scan(fourth, again);
    FUZZ_CHECK(same(third, fourth), toUTF8(spelled) + " reads " + describe(third) + ", then " + describe(fourth));
    return 0;
}
