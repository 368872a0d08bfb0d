// Pitch list documents: any bytes load without harm (or are refused), and a loaded list holds
// at most 128 entries, none empty and none a key switch, pitches 0..127 and only valid notation
// codes; saved and loaded again it gives the same title and entries (the flags in their stored
// form), and from then on the same list.
#include "fuzz_support.h"

#include "quorix/memorystream.h"
#include "quorix/music/pitchnames.h"

using namespace Quorix;
using namespace Quorix::Fuzz;

namespace {

bool sameEntry(const PitchInfo& a, const PitchInfo& b) {
    return a.pitch == b.pitch && a.name == b.name && a.color == b.color && a.flags == b.flags &&
           a.scorePitch == b.scorePitch && a.notehead == b.notehead && a.technique == b.technique;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TestStream stream(bytes);
    auto list = adopt(new PitchInfoList);
    if (!list->load(static_cast<IStream&>(stream)))
        return 0;
    FUZZ_CHECK(list->countEntries() <= PitchInfoList::kMaxEntries, "at most 128 entries: " + escaped(bytes));
    for (int32 i = 0; i < list->countEntries(); i++) {
        const PitchInfo& entry = *list->getEntry(i);
        FUZZ_CHECK(entry.pitch >= 0 && entry.pitch <= 127, "pitch " + std::to_string(entry.pitch) + ": " + escaped(bytes));
        FUZZ_CHECK(!entry.isEmpty() && !(entry.flags & PitchInfo::kKeySwitch), "stored entries only: " + escaped(bytes));
        FUZZ_CHECK(entry.notehead == 0 || isNoteheadCode(entry.notehead), "notehead: " + escaped(bytes));
        FUZZ_CHECK(entry.technique == 0 || isNotationCode(entry.technique), "technique: " + escaped(bytes));
    }
    // The first save writes the flags in their stored form (active only with a key switch, one
    // of one-shot and sustainable, one of hide and show); from there on a list saves and loads
    // as it is.
    auto resaved = [&](PitchInfoList& source) {
        MemoryStream saved;
        FUZZ_CHECK(source.save(static_cast<IStream&>(saved)), "a loaded list saves: " + escaped(bytes));
        saved.seek(0, IStream::kSeekSet);
        auto loaded = adopt(new PitchInfoList);
        FUZZ_CHECK(loaded->load(static_cast<IStream&>(saved)), "a saved list loads: " + escaped(bytes));
        return loaded;
    };
    auto once = resaved(*list);
    auto twice = resaved(*once);
    FUZZ_CHECK(twice->getTitle() == list->getTitle() && once->getTitle() == list->getTitle(), "the title: " + escaped(bytes));
    FUZZ_CHECK(once->countEntries() == list->countEntries() && twice->countEntries() == list->countEntries(),
               "the entries: " + escaped(bytes));
    for (int32 i = 0; i < list->countEntries(); i++) {
        const PitchInfo& original = *list->getEntry(i);
        const PitchInfo& first = *once->getEntry(i);
        FUZZ_CHECK(first.pitch == original.pitch && first.name == original.name && first.color == original.color &&
                       first.scorePitch == original.scorePitch && first.notehead == original.notehead &&
                       first.technique == original.technique,
                   "entry " + std::to_string(i) + " saved: " + escaped(bytes));
        FUZZ_CHECK(sameEntry(*twice->getEntry(i), first), "entry " + std::to_string(i) + " saved again: " + escaped(bytes));
    }
    return 0;
}
