// The song data lists that a DAW host sends in 'OB' packets: any bytes are read without harm.
// What is accepted is exactly its records: written again little-endian it reads back the same,
// and a little-endian payload is written back byte for byte. Applied to the song's lists, a
// refused payload changes nothing and an accepted one replaces or extends its kind's list.
#include "fuzz_support.h"

#include <cstring>

#include "tessaly/daw/songdata.h"

using namespace Tessaly;
using namespace Quorix::Fuzz;

namespace {

// Start and end are compared by their bits, so a NaN that came back intact counts as equal, while
// 0.0 and -0.0 count as different; == on the doubles would get both cases wrong.
bool sameRecords(const std::vector<SongRecord>& a, const std::vector<SongRecord>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].kind != b[i].kind || a[i].flags != b[i].flags || a[i].value != b[i].value ||
            std::memcmp(&a[i].start, &b[i].start, sizeof(double)) != 0 ||
            std::memcmp(&a[i].end, &b[i].end, sizeof(double)) != 0 || a[i].text != b[i].text)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    SongDataList list;
    SongDataError error;
    const bool read = readSongDataList(list, data, size, error);
    FUZZ_CHECK(read == (error.code == SongDataError::kNone), "a reason exactly when refused: " + escaped(bytes));
    FUZZ_CHECK(read || error.offset <= size, "the refusal lies inside the payload: " + escaped(bytes));
    if (read) {
        FUZZ_CHECK(list.records.size() <= SongData::kMaxRecords, "no more records than a list may hold");
        const std::vector<unsigned char> written = writeSongDataList(list);
        // The first two bytes 1, 0 mark a little-endian payload, the order writeSongDataList uses.
        // A payload in the other order can't match byte for byte, so only the read-back below
        // covers it.
        if (size >= 2 && data[0] == 1 && data[1] == 0)
            FUZZ_CHECK(std::string(written.begin(), written.end()) == bytes,
                       "a little-endian list is written back as it was: " + escaped(bytes));
        SongDataList again;
        SongDataError againError;
        FUZZ_CHECK(readSongDataList(again, written.data(), written.size(), againError), "the written list reads");
        FUZZ_CHECK(again.kind == list.kind && again.word == list.word && sameRecords(again.records, list.records),
                   "the written list reads back the same: " + escaped(bytes));
    }

    // A refused payload runs through here as well, since it must leave the song unchanged. Each
    // event gets a new song, so the first pass can't affect the second.
    for (uint32 event : {SongDataEvent::kWholeList, SongDataEvent::kAppend}) {
        auto song = AutoPtr<SongData>::adopt(new SongData);
        SongDataList first;
        first.kind = SongDataKind::kMarkers;
        // These two markers are the 2 in the sums below, and the text gives markerText something
        // to lose.
        first.records.resize(2);
        first.records[1].text = "#2";
        const std::vector<unsigned char> firstBytes = writeSongDataList(first);
        SongDataError applied;
        FUZZ_CHECK(song->apply(SongDataEvent::kWholeList, firstBytes.data(), firstBytes.size(), applied),
                   "a marker list applies");
        const std::string before = song->markerText();
        const bool accepted = song->apply(event, data, size, applied);
        // Only appended markers meet records already in the song; any other kind starts empty
        // here. After a refused read the state of list has no weight, because read is false in the
        // check below.
        const bool extendsMarkers = event == SongDataEvent::kAppend && list.kind == SongDataKind::kMarkers;
        const bool fits = !extendsMarkers || list.records.size() + 2 <= SongData::kMaxRecords;
        FUZZ_CHECK(accepted == (read && fits), "applied exactly what reads and fits: " + escaped(bytes));
        // A kind the song doesn't keep is still accepted, but it has no records to count, so only
        // the untouched markers are checked.
        if (!accepted || !SongData::isKept(list.kind)) {
            FUZZ_CHECK(song->markerText() == before, "a refused or foreign list leaves the markers");
            continue;
        }
        const std::vector<SongRecord>& records = song->getRecords(list.kind);
        // Three markers give 5 records when appended and 3 when they replace the list.
        const size_t expected = list.records.size() + (extendsMarkers ? 2 : 0);
        FUZZ_CHECK(records.size() == expected, "the list's records: " + escaped(bytes));
    }
    return 0;
}
