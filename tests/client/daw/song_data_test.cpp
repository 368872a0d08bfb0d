// The song's data lists as the host sends them: read in either byte order, refused whole when a
// count or a length does not fit the bytes, replaced ('EvDL') or extended ('EvD+'), and the
// marker list as the transport's text.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tessaly/daw/songdata.h"

using namespace Tessaly;

namespace {

using Bytes = std::vector<unsigned char>;

// Only kind, times and text must be given; value and flags default to 0, so a test names them only
// where it needs them to be nonzero.
SongRecord record(uint32 kind, double start, double end, const char* text, uint32 value = 0, uint32 flags = 0) {
    SongRecord r;
    r.kind = kind;
    r.flags = flags;
    r.value = value;
    r.start = start;
    r.end = end;
    r.text = text;
    return r;
}

// The list's kind is kMarkers, but its records carry three different kinds, so a reader must keep
// each record's own. Written out, the records take 34, 31, 31 and 32 bytes after the 14-byte
// header: 28 bytes of numbers, the text and its terminator. The offsets expected in the refusal
// cases rest on these texts, so changing one here moves them.
SongDataList markers() {
    SongDataList list;
    list.kind = SongDataKind::kMarkers;
    list.records = {record(SongDataKind::kSongStart, 0, 0, "Start"), record(SongDataKind::kMarkers, 120, 120, "#2"),
                    record(SongDataKind::kMarkers, 240.5, 240.5, "#3"), record(SongDataKind::kSongEnd, 300, 300, "End")};
    return list;
}

// Unlike the markers, these records have nonzero values with the top bit set, and one has flags,
// so a field that is dropped or swapped wrongly shows up in the comparison.
SongDataList arranger() {
    SongDataList list;
    list.kind = SongDataKind::kArranger;
    list.records = {record(SongDataKind::kArranger, 0, 60, "Intro", 0xFF8A6B32),
                    record(SongDataKind::kArranger, 60, 180, "Verse", 0xFF88816C, 2)};
    return list;
}

// The same list as a big-endian writer puts it: numbers swapped, codes and texts as they are.
Bytes bigEndian(const SongDataList& list) {
    Bytes out;
    // Shifting from the highest byte down gives big-endian output whatever the machine's own order
    // is: put(1, 2) appends 00 01.
    auto put = [&](uint64 value, int size) {
        for (int i = size - 1; i >= 0; i--)
            out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    };
    // The leading 1 is what tells the reader the order: it arrives as 00 01 here and as 01 00 from
    // a little-endian writer.
    put(1, 2);
    put(list.kind, 4);
    put(list.word, 4);
    put(list.records.size(), 4);
    for (const SongRecord& r : list.records) {
        put(r.kind, 4);
        put(r.flags, 4);
        put(r.value, 4);
        // A double can't be shifted, so its bit pattern is taken as an integer and sent through
        // the same byte loop.
        put(std::bit_cast<uint64>(r.start), 8);
        put(std::bit_cast<uint64>(r.end), 8);
        // The text goes out uncut, unlike in writeSongDataList, so lists given to this helper need
        // texts of at most 63 bytes for the reader to find the terminator.
        out.insert(out.end(), r.text.begin(), r.text.end());
        out.push_back(0);
    }
    return out;
}

// The sizes are asserted before the loop, because indexing the written records is only valid when
// both lists are equally long. Times are compared exactly, since the payload carries their bits
// without rounding.
void expectSameList(const SongDataList& read, const SongDataList& written) {
    EXPECT_EQ(read.kind, written.kind);
    EXPECT_EQ(read.word, written.word);
    ASSERT_EQ(read.records.size(), written.records.size());
    for (std::size_t i = 0; i < read.records.size(); i++) {
        SCOPED_TRACE(i);
        const SongRecord& a = read.records[i];
        const SongRecord& b = written.records[i];
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.flags, b.flags);
        EXPECT_EQ(a.value, b.value);
        EXPECT_EQ(a.start, b.start);
        EXPECT_EQ(a.end, b.end);
        EXPECT_EQ(a.text, b.text);
    }
}

TEST(SongDataListTest, ReadsWhatAHostWritesInEitherByteOrder) {
    SongDataList lyrics;
    lyrics.kind = SongDataKind::kLyrics;
    lyrics.word = 7;
    // The first text holds a three-byte character, the second is empty and leaves nothing but its
    // terminator behind the numbers.
    lyrics.records = {record(SongDataKind::kLyrics, 0, 4, "Don\xE2\x80\x99t", 0, 2), record(SongDataKind::kLyrics, 4, 8, "")};
    SongDataList empty;
    empty.kind = SongDataKind::kMarkers;
    for (const SongDataList& list : {markers(), arranger(), lyrics, empty}) {
        SCOPED_TRACE(list.records.size());
        // Each list is read twice, from the writer's own bytes and from the swapped ones, and both
        // must give the same result.
        for (const Bytes& bytes : {writeSongDataList(list), bigEndian(list)}) {
            SongDataList read;
            SongDataError error;
            ASSERT_TRUE(readSongDataList(read, bytes.data(), bytes.size(), error)) << error.code << " @" << error.offset;
            expectSameList(read, list);
        }
    }
}

// The text is 62 + 2 = 64 bytes long. A plain cut at 63 would keep the first byte of the last
// character alone, so the writer has to drop both bytes and 62 remain.
TEST(SongDataListTest, TextsAreWrittenCutAtAWholeCharacter) {
    SongDataList list;
    list.kind = SongDataKind::kLyrics;
    std::string longText(62, 'a');
    longText += "\xC3\xA9";  // a two-byte character across the 63-byte limit
    list.records = {record(SongDataKind::kLyrics, 0, 1, longText.c_str())};
    const Bytes bytes = writeSongDataList(list);
    SongDataList read;
    SongDataError error;
    ASSERT_TRUE(readSongDataList(read, bytes.data(), bytes.size(), error));
    EXPECT_EQ(read.records[0].text, std::string(62, 'a'));
}

// Offsets in the written marker list: header 14 bytes, first record's times at 26, its text
// "Start" at 42.
TEST(SongDataListTest, RefusesAPayloadThatIsNotExactlyItsRecords) {
    const Bytes good = writeSongDataList(markers());
    struct Case {
        const char* name;
        Bytes bytes;
        SongDataError::Code code;
        std::size_t offset;
    };
    // Overwrites bytes in a copy of the good payload and keeps its length, so a case differs from
    // it only at the given offset. The values have to fit between that offset and the end.
    auto edited = [&](std::size_t at, std::initializer_list<unsigned char> values) {
        Bytes bytes = good;
        std::copy(values.begin(), values.end(), bytes.begin() + long(at));
        return bytes;
    };
    auto cut = [&](std::size_t size) { return Bytes(good.begin(), good.begin() + long(size)); };
    Bytes trailing = good;
    trailing.push_back(0);
    // Built by hand, because the writer cuts texts at 63 bytes and can't produce this payload. The
    // empty list supplies the 14-byte header.
    Bytes unterminated = writeSongDataList(SongDataList{SongDataKind::kMarkers, 0, {}});
    unterminated[10] = 1;  // one record
    // The kind is followed by zeros for flags, value and both times, so the numbers pass and only
    // the text can be refused.
    const unsigned char fixed[28] = {'M', 'a', 'r', 'k'};
    unterminated.insert(unterminated.end(), fixed, fixed + 28);
    // The text fills offsets 42 to 105 and the zero lands at 106, one byte past the 64 in which a
    // terminator has to appear.
    unterminated.insert(unterminated.end(), 64, 'x');
    unterminated.push_back(0);
    Bytes nan = good;
    const uint64 nanBits = std::bit_cast<uint64>(std::numeric_limits<double>::quiet_NaN());
    for (int i = 0; i < 8; i++)
        nan[34 + i] = static_cast<unsigned char>(nanBits >> (8 * i));  // the first record's end
    // A short record is reported where its failing part starts: 14 when the first record's numbers
    // are cut, size - 4 when "End" loses its terminator, and the payload's end when a further
    // record is counted but absent. 65535 is still an allowed count and runs out of bytes, while
    // 0xFFFFFFFF is refused at the count field itself. With one record fewer counted, the 32 bytes
    // of the last one are left over.
    const Case cases[] = {
        {"nothing", {}, SongDataError::kShortHeader, 0},
        {"header cut", cut(13), SongDataError::kShortHeader, 0},
        {"byte-order mark 2", edited(0, {2, 0}), SongDataError::kByteOrder, 0},
        {"count one more", edited(10, {5}), SongDataError::kShortRecord, good.size()},
        {"count far beyond the bytes", edited(10, {0xFF, 0xFF, 0x00, 0x00}), SongDataError::kShortRecord, good.size()},
        {"count beyond the limit", edited(10, {0xFF, 0xFF, 0xFF, 0xFF}), SongDataError::kTooManyRecords, 10},
        {"count one less", edited(10, {3}), SongDataError::kTrailingBytes, good.size() - 32},
        {"a byte behind", trailing, SongDataError::kTrailingBytes, good.size()},
        {"cut inside a record's numbers", cut(30), SongDataError::kShortRecord, 14},
        {"cut inside a text", cut(good.size() - 2), SongDataError::kShortRecord, good.size() - 4},
        {"terminator cut off", cut(good.size() - 1), SongDataError::kShortRecord, good.size() - 4},
        {"text of 64 bytes without its end", unterminated, SongDataError::kUnterminatedText, 42},
        {"time not a number", nan, SongDataError::kNotFinite, 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SongDataList read;
        // A mark that differs from the payloads' kind, so a reader that fills its output before it
        // has checked everything is caught.
        read.kind = 1;
        SongDataError error;
        EXPECT_FALSE(readSongDataList(read, c.bytes.data(), c.bytes.size(), error));
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.offset, c.offset);
        EXPECT_EQ(read.kind, 1u);  // untouched
    }
    SongDataList read;
    SongDataError error;
    // A length of 100 would be enough for a header, so the refusal has to come from the null
    // pointer.
    EXPECT_FALSE(readSongDataList(read, nullptr, 100, error));  // no bytes at all
    EXPECT_EQ(error.code, SongDataError::kShortHeader);
}

class SongDataTest : public ::testing::Test {
protected:
    SongData data;
    SongDataError error;

    // Goes through the real writer, so the tests drive SongData with bytes as a host would send
    // them. The reason for a refusal stays in error for the caller to check.
    bool apply(uint32 event, const SongDataList& list) {
        const Bytes bytes = writeSongDataList(list);
        return data.apply(event, bytes.data(), bytes.size(), error);
    }
};

TEST_F(SongDataTest, AWholeListReplacesItsKindAndAnAppendExtendsIt) {
    ASSERT_TRUE(apply(SongDataEvent::kWholeList, markers()));
    ASSERT_TRUE(apply(SongDataEvent::kWholeList, arranger()));
    EXPECT_EQ(data.getRecords(SongDataKind::kMarkers).size(), 4u);
    EXPECT_EQ(data.getRecords(SongDataKind::kArranger).size(), 2u);
    EXPECT_TRUE(data.getRecords(SongDataKind::kLyrics).empty());

    SongDataList more;
    more.kind = SongDataKind::kMarkers;
    more.records = {record(SongDataKind::kMarkers, 400, 400, "#4")};
    ASSERT_TRUE(apply(SongDataEvent::kAppend, more));
    ASSERT_EQ(data.getRecords(SongDataKind::kMarkers).size(), 5u);
    EXPECT_EQ(data.getRecords(SongDataKind::kMarkers).back().text, "#4");
    // The marker list goes from five records to one: a whole list drops the appended record along
    // with the original four.
    ASSERT_TRUE(apply(SongDataEvent::kWholeList, more));
    EXPECT_EQ(data.getRecords(SongDataKind::kMarkers).size(), 1u);
    EXPECT_EQ(data.getRecords(SongDataKind::kArranger).size(), 2u);  // other lists stay

    // Lists of other kinds are read and not kept; other events are refused.
    SongDataList tempo;
    tempo.kind = fourCC("Tmpo");
    tempo.records = {record(fourCC("Tmpo"), 0, 0, "120")};
    EXPECT_TRUE(apply(SongDataEvent::kWholeList, tempo));
    EXPECT_TRUE(data.getRecords(fourCC("Tmpo")).empty());
    EXPECT_FALSE(apply(fourCC("EvDX"), markers()));
    EXPECT_EQ(error.code, SongDataError::kUnknownEvent);
    EXPECT_EQ(data.getRecords(SongDataKind::kMarkers).size(), 1u);
}

TEST_F(SongDataTest, ARefusedPayloadChangesNothing) {
    ASSERT_TRUE(apply(SongDataEvent::kWholeList, markers()));
    Bytes bytes = writeSongDataList(arranger());
    // Only the terminator of the second text is missing, so the first section is still complete.
    // Storing records while reading would leave that one behind.
    bytes.pop_back();
    for (uint32 event : {SongDataEvent::kWholeList, SongDataEvent::kAppend}) {
        SongDataList list = markers();
        Bytes broken = writeSongDataList(list);
        broken.resize(broken.size() - 1);
        EXPECT_FALSE(data.apply(event, broken.data(), broken.size(), error));
        EXPECT_FALSE(data.apply(event, bytes.data(), bytes.size(), error));
    }
    EXPECT_EQ(data.getRecords(SongDataKind::kMarkers).size(), 4u);
    EXPECT_TRUE(data.getRecords(SongDataKind::kArranger).empty());
}

TEST_F(SongDataTest, AppendsStopAtTheLimitOfAList) {
    SongDataList chunk;
    chunk.kind = SongDataKind::kLyrics;
    // Four chunks have to add up to exactly kMaxRecords, so the limit must stay divisible by 4.
    chunk.records.assign(SongData::kMaxRecords / 4, record(SongDataKind::kLyrics, 0, 1, "la"));
    for (int i = 0; i < 4; i++)
        ASSERT_TRUE(apply(SongDataEvent::kAppend, chunk)) << i;
    chunk.records.resize(1);
    // The list is exactly full, so a single record more is refused and the stored ones stay.
    EXPECT_FALSE(apply(SongDataEvent::kAppend, chunk));
    EXPECT_EQ(error.code, SongDataError::kTooManyRecords);
    EXPECT_EQ(data.getRecords(SongDataKind::kLyrics).size(), SongData::kMaxRecords);
    // A whole list starts the count again.
    EXPECT_TRUE(apply(SongDataEvent::kWholeList, chunk));
    EXPECT_EQ(data.getRecords(SongDataKind::kLyrics).size(), 1u);
}

TEST_F(SongDataTest, MarkerTextHasOneLinePerMarkerRecord) {
    EXPECT_EQ(data.markerText(), "");
    ASSERT_TRUE(apply(SongDataEvent::kWholeList, markers()));
    // Time and text are separated by a tab and lines by a newline, with none after the last. Song
    // start and end get lines too, and whole times show no decimals.
    EXPECT_EQ(data.markerText(), "0\tStart\n120\t#2\n240.5\t#3\n300\tEnd");
    ASSERT_TRUE(apply(SongDataEvent::kWholeList, arranger()));  // not markers
    EXPECT_EQ(data.markerText(), "0\tStart\n120\t#2\n240.5\t#3\n300\tEnd");
}

}  // namespace
