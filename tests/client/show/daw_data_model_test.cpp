// The host's time-line lists: payloads read into lists (refused whole when malformed), lists
// replaced and extended in the model with their signals, the song's start and end from the
// markers, and the lyrics handed to the listener.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "log_capture.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/message.h"
#include "tessaly/show/dawdatamodel.h"

using namespace Tessaly;

namespace {

// Each record ends one second after its start, so its times are finite and in order without being
// spelled out. The color keeps its default, and a test that needs one sets it afterwards.
DAWDataItem item(uint32 kind, double start, const char* name = "", uint32 info = 0) {
    DAWDataItem out;
    out.kind = kind;
    out.start = start;
    out.end = start + 1.;
    out.info = info;
    std::strncpy(out.name, name, DAWDataItem::kNameSize - 1);
    return out;
}

DAWDataList makeList(uint32 kind, std::initializer_list<DAWDataItem> items) {
    DAWDataList list;
    list.kind = kind;
    for (const DAWDataItem& i : items)
        list.items.add(i);
    return list;
}

// Goes through the real writer, so the bytes have the format's exact layout. The tests then change
// single bytes of it or join two payloads.
std::vector<unsigned char> payload(uint32 kind, std::initializer_list<DAWDataItem> items) {
    return writeDAWDataList(makeList(kind, items));
}

// The ids of the signals a subject sent, in order.
class SignalLog : public Object {
public:
    std::vector<std::string> ids;
    void notify(ISubject*, const IMessage& message) override { ids.emplace_back(message.getID().str()); }
};

// Keeps only the names of the latest call. After an append it therefore shows whether the listener
// got the whole list or just the new records.
class LyricsKeeper : public DAWLyricsListener {
public:
    int32 calls = 0;
    std::vector<std::string> names;
    void lyricsChanged(const DataItemVector& lyrics) override {
        calls++;
        names.clear();
        for (const DAWDataItem& i : lyrics)
            names.emplace_back(i.name);
    }
};

class DAWDataModelTest : public ::testing::Test {
protected:
    AutoPtr<DAWDataModel> model = adopt(new DAWDataModel);
    AutoPtr<SignalLog> log = adopt(new SignalLog);

    // The log hears the model from the start, so a test that prepares data first clears log->ids
    // before the step it checks.
    void SetUp() override { model->addObserver(log->asObserver()); }
    void TearDown() override { model->removeObserver(log->asObserver()); }

    // Reads the payload and applies it as the client does; false when it was refused.
    bool apply(const std::vector<unsigned char>& bytes, bool append) {
        // True tells only that the bytes were readable. A list of a kind the model does not keep
        // also gives true, and the model then ignores it.
        DAWDataList list;
        if (!readDAWDataList(list, bytes.data(), bytes.size()))
            return false;
        model->updateList(list, append);
        return true;
    }
};

TEST(DataItemVectorTest, ResizeRoundsToTheStepAndCutsTheCount) {
    DataItemVector v;
    for (int32 i = 0; i < 7; i++)
        ASSERT_TRUE(v.add(item(fourCC("Mark"), i)));
    // The capacity grows in steps of 5, so seven records need 10 slots.
    EXPECT_EQ(v.getCapacity(), 10);
    ASSERT_TRUE(v.resize(3));  // rounded to 5: the count is cut to it
    EXPECT_EQ(v.getCapacity(), 5);
    EXPECT_EQ(v.getCount(), 5);
    // The cut takes records from the end: those with the starts 0 to 4 remain.
    EXPECT_EQ(v.at(4).start, 4.);
    ASSERT_TRUE(v.resize(0));
    EXPECT_EQ(v.getCapacity(), 0);
    EXPECT_EQ(v.getCount(), 0);
    // A size above the limit is refused by the return value.
    EXPECT_FALSE(v.resize(DataItemVector::kMaxRecords + 1));
}

TEST(DataItemVectorTest, NewSlotsAreZero) {
    DataItemVector v;
    ASSERT_TRUE(v.add(item(fourCC("Mark"), 1., "a")));
    ASSERT_TRUE(v.resize(12));
    // 12 is rounded up to 15. The count stays 1, because resizing makes room but adds no records.
    EXPECT_EQ(v.getCapacity(), 15);
    EXPECT_EQ(v.getCount(), 1);
    ASSERT_TRUE(v.add(DAWDataItem{}));
    EXPECT_EQ(v.at(1).kind, 0u);
    EXPECT_EQ(v.at(1).name[0], 0);
}

TEST(DataItemVectorTest, AppendsStopAtTheRecordLimit) {
    DataItemVector v;
    for (int32 i = 0; i < DataItemVector::kMaxRecords; i++)
        ASSERT_TRUE(v.add(DAWDataItem{}));
    // A full list refuses the record and stays as it is: no older record is pushed out.
    EXPECT_FALSE(v.add(DAWDataItem{}));
    EXPECT_EQ(v.getCount(), DataItemVector::kMaxRecords);
}

// Lists as a host writes them come back field by field: every list kind the model keeps, a
// name with a character of several bytes, an empty name and an empty list.
TEST(DAWDataPayloadTest, RoundTripKeepsEveryField) {
    // Made apart from the table because the helper has no parameter for the color. The value set
    // next uses all four bytes, the highest included, so one lost on the way would show.
    DAWDataItem colored = item(fourCC("Arng"), 60., "Verse", 2);
    colored.color = 0xFF88816Cu;
    struct Case {
        const char* name;
        DAWDataList list;
    };
    // Not const, as the header of the first list is set below. The lyrics case also holds a record
    // with an empty name, which is written as just its NUL.
    Case cases[] = {
        {"set list", makeList(fourCC("SetL"), {item(fourCC("Item"), 2.5, "Intro", 0x03200000u)})},
        {"markers", makeList(fourCC("Mark"), {item(fourCC("MSta"), 0., "Start"), item(fourCC("Mark"), 240.5, "#3"),
                                              item(fourCC("MEnd"), 300., "End")})},
        {"arranger", makeList(fourCC("Arng"), {item(fourCC("Arng"), 0., "Intro"), colored})},
        {"lyrics", makeList(fourCC("Lyrc"), {item(fourCC("Lyrc"), 0., "Don\xE2\x80\x99t", 2), item(fourCC("Lyrc"), 4.)})},
        {"empty list", makeList(fourCC("Sect"), {})},
    };
    // A header other than zero in one case; with zeros everywhere, a header dropped by the writer
    // or the reader would go unnoticed.
    cases[0].list.header = 0xCAFE;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned char> bytes = writeDAWDataList(c.list);
        EXPECT_EQ(bytes[0], 1);  // the version, little-endian
        EXPECT_EQ(bytes[1], 0);
        DAWDataList read;
        Error error;
        ASSERT_TRUE(readDAWDataList(read, bytes.data(), bytes.size(), &error)) << error.offset;
        EXPECT_EQ(read.kind, c.list.kind);
        EXPECT_EQ(read.header, c.list.header);
        // Has to stop the test on a mismatch, since the loop reads both lists by the same index.
        ASSERT_EQ(read.items.getCount(), c.list.items.getCount());
        for (int32 i = 0; i < read.items.getCount(); i++) {
            const DAWDataItem& r = read.items.at(i);
            const DAWDataItem& w = c.list.items.at(i);
            EXPECT_EQ(r.kind, w.kind);
            EXPECT_EQ(r.info, w.info);
            EXPECT_EQ(r.color, w.color);
            EXPECT_EQ(r.start, w.start);
            EXPECT_EQ(r.end, w.end);
            EXPECT_EQ(r.getName(), w.getName());
        }
    }
    const std::vector<unsigned char> setList = writeDAWDataList(cases[0].list);
    // The kind follows the two version bytes with its characters in reading order, while the
    // numbers are little-endian.
    EXPECT_EQ(std::vector<unsigned char>(setList.begin() + 2, setList.begin() + 6),
              (std::vector<unsigned char>{'S', 'e', 't', 'L'}));
    DAWDataList read;
    ASSERT_TRUE(readDAWDataList(read, setList.data(), setList.size()));
    // Both values are packed into the record's info: the digits 3 and 2 of 0x03200000 come back as
    // the repeat count 3 and the playback mode 2.
    EXPECT_EQ(read.items.at(0).getPlaybackMode(), 2);
    EXPECT_EQ(read.items.at(0).getRepeatCount(), 3);
}

TEST(DAWDataPayloadTest, NamesAreWrittenCutAtAWholeCharacter) {
    std::string longName(62, 'a');
    longName += "\xC3\xA9";  // a two-byte character across the 63-byte limit
    DAWDataItem record = item(fourCC("Lyrc"), 0.);
    // Fills the array to its last byte, which item() cannot do, as it stops one short. The writer
    // therefore has to find the end of the name by the array's size and not by a NUL.
    std::memcpy(record.name, longName.data(), longName.size());  // 64 bytes, no NUL
    DAWDataList list = makeList(fourCC("Lyrc"), {record});
    const std::vector<unsigned char> bytes = writeDAWDataList(list);
    DAWDataList read;
    ASSERT_TRUE(readDAWDataList(read, bytes.data(), bytes.size()));
    // 62 and not 63: a cut at the limit would leave the first byte of the two-byte character
    // behind, so the writer drops the character whole.
    EXPECT_EQ(read.items.at(0).getName(), std::string(62, 'a'));
}

// Payloads edited after writing: what the reader makes of them, and where a refusal stopped.
struct PayloadCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*edit)(std::vector<unsigned char>& bytes);
    bool accepted;
    // The number of records in the list afterwards. It is 0 for each refusal, also when the first
    // record was still good: a refused list is handed back empty.
    int32 records;
    Error::Code code;
    // It is -1 without an error. A name that lacks its NUL is reported at its own start, 42. A bad
    // end time, at 34, is reported at 26, where the pair of times begins.
    int64 offset;
};

// The count sits behind 2 bytes of version, 4 of kind and 4 of header, so at byte 10. The cast to
// unsigned gives -3 the bytes of 0xFFFFFFFD, and the shifts write them lowest first.
void setCount(std::vector<unsigned char>& bytes, int32 count) {
    const uint32 value = uint32(count);
    for (int32 i = 0; i < 4; i++)
        bytes[10 + std::size_t(i)] = static_cast<unsigned char>(value >> (8 * i));
}

// The end time follows the 14 header bytes, 12 bytes of a record's kind, info and color and the 8
// of its start: 14 + 12 + 8 = 34. It touches the first record only.
void setEnd(std::vector<unsigned char>& bytes, double end) {
    const uint64 bits = std::bit_cast<uint64>(end);
    for (int32 i = 0; i < 8; i++)
        bytes[34 + std::size_t(i)] = static_cast<unsigned char>(bits >> (8 * i));
}

// One record "Mark" at 1.0 named "ab": 14 bytes of header, 28 of fields (the times at 26), 3
// of name (at 42); 45 in all.
const PayloadCase kPayloadCases[] = {
    {"as written", [](std::vector<unsigned char>&) {}, true, 1, Error::kNone, -1},
    {"version 2", [](std::vector<unsigned char>& b) { b[0] = 2; }, false, 0, Error::kMalformed, 0},
    {"version 1 big-endian", [](std::vector<unsigned char>& b) { b[0] = 0; b[1] = 1; }, false, 0, Error::kMalformed,
     0},
    {"version only", [](std::vector<unsigned char>& b) { b.resize(2); }, false, 0, Error::kTruncated, 2},
    {"header cut", [](std::vector<unsigned char>& b) { b.resize(13); }, false, 0, Error::kTruncated, 2},
    {"nothing", [](std::vector<unsigned char>& b) { b.clear(); }, false, 0, Error::kTruncated, 0},
    {"count 0", [](std::vector<unsigned char>& b) { setCount(b, 0); }, true, 0, Error::kNone, -1},
    {"negative count", [](std::vector<unsigned char>& b) { setCount(b, -3); }, true, 0, Error::kNone, -1},
    {"count all ones", [](std::vector<unsigned char>& b) { setCount(b, -1); }, true, 0, Error::kNone, -1},
    // A count the bytes cannot hold is refused at the count, before a record is read.
    {"count one more", [](std::vector<unsigned char>& b) { setCount(b, 2); }, false, 0, Error::kTruncated, 10},
    {"count beyond the bytes", [](std::vector<unsigned char>& b) { setCount(b, 0x7FFFFFFF); }, false, 0,
     Error::kTruncated, 10},
    {"kind cut short", [](std::vector<unsigned char>& b) { setCount(b, 2); b.insert(b.end(), {'M', 'a'}); }, false,
     0, Error::kTruncated, 10},
    {"cut inside the numbers", [](std::vector<unsigned char>& b) { b.resize(30); }, false, 0, Error::kTruncated, 10},
    {"ends inside the name", [](std::vector<unsigned char>& b) { b.pop_back(); }, false, 0, Error::kTruncated, 42},
    {"record cut before its name",
     [](std::vector<unsigned char>& b) { setCount(b, 2); b.insert(b.end(), {'M', 'E', 'n', 'd', 7}); }, false, 0,
     Error::kTruncated, 10},
    {"record cut before its name, bytes enough for the count",
     [](std::vector<unsigned char>& b) {
         // Shows that the check of the count is not enough alone. A record takes at least 29
         // bytes, 28 of fields and a NUL, so two need 58, and exactly 72 - 14 = 58 follow the
         // header. The first record uses 31 of them, and the second runs out at the end of the
         // bytes, 45 + 27 = 72.
         setCount(b, 2);
         b.insert(b.end(), {'M', 'E', 'n', 'd', 7});
         b.insert(b.end(), 22, 0);  // 27 bytes of the second record's 28 fields: no name
     },
     false, 0, Error::kTruncated, 72},
    {"time not a number", [](std::vector<unsigned char>& b) { setEnd(b, std::numeric_limits<double>::quiet_NaN()); },
     false, 0, Error::kMalformed, 26},
    {"time infinite", [](std::vector<unsigned char>& b) { setEnd(b, -std::numeric_limits<double>::infinity()); },
     false, 0, Error::kMalformed, 26},
    {"trailing bytes are not read", [](std::vector<unsigned char>& b) { b.insert(b.end(), {1, 2, 3}); }, true, 1,
     Error::kNone, -1},
};

class DAWDataPayloadCases : public ::testing::TestWithParam<PayloadCase> {};

TEST_P(DAWDataPayloadCases, ReadsOrRefusesWhole) {
    const PayloadCase& c = GetParam();
    // The edits count on this very record: another name or a second record would move the offsets
    // in the table.
    std::vector<unsigned char> bytes = payload(fourCC("Mark"), {item(fourCC("Mark"), 1., "ab")});
    c.edit(bytes);
    DAWDataList list;
    Error error;
    EXPECT_EQ(readDAWDataList(list, bytes.data(), bytes.size(), &error), c.accepted);
    EXPECT_EQ(list.items.getCount(), c.records);
    EXPECT_EQ(error.code, c.code);
    EXPECT_EQ(error.offset, c.offset);
}

TEST(DAWDataPayloadTest, NoBytesAtAllAreRefused) {
    DAWDataList list;
    // Set to something other than 0 to show that the reader clears the caller's list even when it
    // refuses. Old contents are never left to be taken for the result.
    list.kind = 1;
    Error error;
    // The null pointer counts, not the length of 100 given with it: the call reports truncated
    // data without reading any.
    EXPECT_FALSE(readDAWDataList(list, nullptr, 100, &error));
    EXPECT_EQ(error.code, Error::kTruncated);
    EXPECT_EQ(list.kind, 0u);
}

// Test names may hold only letters, digits and underscores, so all other characters of a case's
// name are dropped: "version 2" becomes "version2". The names in the table have to stay different
// after that, since the framework needs each one to be unique.
INSTANTIATE_TEST_SUITE_P(Payloads, DAWDataPayloadCases, ::testing::ValuesIn(kPayloadCases),
                         [](const auto& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; p++)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return name;
                         });

TEST(DAWDataPayloadTest, NameOf63BytesIsTakenAnd64WithoutNulRefused) {
    std::vector<unsigned char> bytes = payload(fourCC("Mark"), {});
    // The payload is written without records; the count is then raised to 1 and the record added
    // by hand, because the writer itself would never leave out a name's NUL.
    setCount(bytes, 1);
    bytes.insert(bytes.end(), {'M', 'a', 'r', 'k'});
    // Zeros for the info, the color and the two times, 4 + 4 + 8 + 8 bytes. With the kind they
    // make the 28 bytes before the name.
    bytes.insert(bytes.end(), 24, 0);
    bytes.insert(bytes.end(), 63, 'x');
    std::vector<unsigned char> unterminated = bytes;
    bytes.push_back(0);
    DAWDataList list;
    ASSERT_TRUE(readDAWDataList(list, bytes.data(), bytes.size()));
    EXPECT_EQ(std::string(list.items.at(0).name), std::string(63, 'x'));

    unterminated.push_back('x');  // 64 bytes, no NUL
    unterminated.push_back(0);    // the NUL comes too late
    Error error;
    EXPECT_FALSE(readDAWDataList(list, unterminated.data(), unterminated.size(), &error));
    // Malformed and not truncated: the bytes are all there, but the NUL has to be within the first
    // 64 of the name. The offset is the name's start, 42.
    EXPECT_EQ(error.code, Error::kMalformed);
    EXPECT_EQ(error.offset, 14 + 28);
}

TEST(DAWDataPayloadTest, RecordsBeyondTheLimitAreSkippedAndReadingGoesOn) {
    DAWDataList big;
    big.kind = fourCC("Lyrc");
    for (int32 i = 0; i < DataItemVector::kMaxRecords; i++)
        big.items.add(item(fourCC("Word"), i));
    std::vector<unsigned char> bytes = writeDAWDataList(big);
    // Announces one record more than a list can hold. The bytes for it have to follow, or the
    // reader would refuse the count before it reads a record.
    setCount(bytes, DataItemVector::kMaxRecords + 1);
    const std::vector<unsigned char> extra = payload(fourCC("Lyrc"), {item(fourCC("Word"), -1.)});
    // Leaves out the 14 header bytes of the second payload, so that only its record is joined on.
    bytes.insert(bytes.end(), extra.begin() + 14, extra.end());
    DAWDataList list;
    ASSERT_TRUE(readDAWDataList(list, bytes.data(), bytes.size()));
    EXPECT_EQ(list.items.getCount(), DataItemVector::kMaxRecords);
    // The last record kept is the last of the full list. The extra one starts at -1, so it would
    // be seen at once had it taken that place.
    EXPECT_EQ(list.items.at(DataItemVector::kMaxRecords - 1).start, double(DataItemVector::kMaxRecords - 1));
}

TEST_F(DAWDataModelTest, EmptySectionsListEmptiesTheListAndSignals) {
    ASSERT_TRUE(apply(payload(fourCC("Sect"), {item(fourCC("Sect"), 0.), item(fourCC("Sect"), 4.)}), false));
    ASSERT_EQ(model->getSections().getCount(), 2);
    // Forgets the signals of the list that was only put there to be emptied.
    log->ids.clear();
    ASSERT_TRUE(apply(payload(fourCC("Sect"), {}), false));
    EXPECT_EQ(model->getSections().getCount(), 0);
    // The general signal goes out before the one for the list, and an empty list sends both as any
    // other does.
    EXPECT_EQ(log->ids, (std::vector<std::string>{"changed", "sectionsChanged"}));
}

TEST_F(DAWDataModelTest, AppendGrowsTheCapacityAndKeepsPayloadOrder) {
    ASSERT_TRUE(apply(payload(fourCC("SetL"), {item(1, 0., "a"), item(1, 1., "b"), item(1, 2., "c"),
                                               item(1, 3., "d")}),
                      false));
    // Four records round up to 5 slots, so the three appended next do not fit and the list has to
    // grow, to 10. That is the step at which records could be lost or change their order.
    ASSERT_EQ(model->getSetList().getCapacity(), 5);
    log->ids.clear();
    ASSERT_TRUE(apply(payload(fourCC("SetL"), {item(1, 4., "e"), item(1, 5., "f"), item(1, 6., "g")}), true));
    const DataItemVector& list = model->getSetList();
    EXPECT_EQ(list.getCapacity(), 10);
    ASSERT_EQ(list.getCount(), 7);
    std::string names;
    for (const DAWDataItem& i : list)
        names += i.name;
    // One string checks all names and their order, across the border between the old records and
    // the appended ones.
    EXPECT_EQ(names, "abcdefg");
    EXPECT_EQ(log->ids, (std::vector<std::string>{"changed", "setListChanged"}));
}

struct SongTimesCase {
    const char* name;
    std::vector<DAWDataItem> markers;
    double start;
    double end;
};

TEST_F(DAWDataModelTest, SongStartAndEndFromTheLastMarkerOfTheirKind) {
    // The position in the list decides, not the time: of ends at 90 and then 30, the 30 is taken.
    // Nor are the two compared with each other, so a start of 70 with an end of 50 is kept as
    // sent.
    const SongTimesCase cases[] = {
        {"no start or end", {item(fourCC("Mark"), 3.)}, 0., 0.},
        {"both", {item(fourCC("MSta"), 1.), item(fourCC("Mark"), 3.), item(fourCC("MEnd"), 60.)}, 1., 60.},
        {"two ends, the later counts", {item(fourCC("MEnd"), 90.), item(fourCC("MEnd"), 30.)}, 0., 30.},
        {"out of order", {item(fourCC("MEnd"), 50.), item(fourCC("MSta"), 70.)}, 70., 50.},
        {"empty list", {}, 0., 0.},
    };
    // A previous list's times never survive the next one.
    ASSERT_TRUE(apply(payload(fourCC("Mark"), {item(fourCC("MSta"), 9.), item(fourCC("MEnd"), 99.)}), false));
    for (const SongTimesCase& c : cases) {
        SCOPED_TRACE(c.name);
        DAWDataList list;
        list.kind = fourCC("Mark");
        for (const DAWDataItem& i : c.markers)
            list.items.add(i);
        log->ids.clear();
        model->updateList(list, false);
        EXPECT_EQ(model->getSongStart(), c.start);
        EXPECT_EQ(model->getSongEnd(), c.end);
        // Both signals are sent in each case, also for the empty list and when the song has
        // neither a start nor an end.
        EXPECT_EQ(log->ids, (std::vector<std::string>{"changed", "markerTrackChanged"}));
    }
}

TEST_F(DAWDataModelTest, AppendsStopAtTheLimitOfAListAndAWholeListStartsAgain) {
    DAWDataList chunk;
    chunk.kind = fourCC("Lyrc");
    // A quarter of the limit, 16384 records, so four appends fill the list exactly and the fifth
    // meets a full one.
    for (int32 i = 0; i < DataItemVector::kMaxRecords / 4; i++)
        chunk.items.add(item(fourCC("Lyrc"), i, "la"));
    for (int32 i = 0; i < 5; i++)
        model->updateList(chunk, true);  // the fifth finds no room
    EXPECT_EQ(model->getLyrics().getCount(), DataItemVector::kMaxRecords);
    // Each chunk starts again at 0, so the last record starts at 16383, the end of the fourth
    // chunk.
    EXPECT_EQ(model->getLyrics().at(DataItemVector::kMaxRecords - 1).start, double(DataItemVector::kMaxRecords / 4 - 1));
    ASSERT_TRUE(apply(payload(fourCC("Lyrc"), {item(1, 0., "one")}), false));
    EXPECT_EQ(model->getLyrics().getCount(), 1);
    ASSERT_TRUE(apply(payload(fourCC("Lyrc"), {item(1, 1., "two")}), true));
    // The short list above took the place of the full one, which gives the append its room back.
    EXPECT_EQ(model->getLyrics().getCount(), 2);
}

// A host that fills every list to its limit holds kMaxRecordsInAll records in all: whole
// lists and appends beyond are cut, and a list sent again smaller makes room.
TEST_F(DAWDataModelTest, TheListsTogetherHoldABoundedNumberOfRecords) {
    constexpr int32 kAll = DAWDataModel::kMaxRecordsInAll;
    auto listOf = [](uint32 kind, int32 count) {
        DAWDataList list;
        list.kind = kind;
        for (int32 i = 0; i < count; i++)
            list.items.add(item(kind, i, "x"));
        return list;
    };
    // Leaves room for 10 records in all the lists together, so the next list is cut by the common
    // bound although it is far below its own limit.
    model->updateList(listOf(fourCC("Mark"), kAll - 10), false);
    model->updateList(listOf(fourCC("Arng"), 100), false);
    EXPECT_EQ(model->getArranger().getCount(), 10) << "a whole list is cut";
    model->updateList(listOf(fourCC("Arng"), 5), true);
    EXPECT_EQ(model->getArranger().getCount(), 10) << "appends find no room";
    // Each of these lists could fill up to its own limit, but the markers and the 10 arranger
    // records already use the common room. The sum below stays at the bound because the lyrics add
    // nothing.
    for (uint32 kind : {fourCC("Chrd"), fourCC("Lyrc"), fourCC("SetL"), fourCC("Sect")})
        model->updateList(listOf(kind, DataItemVector::kMaxRecords), false);
    const int64 all = int64(model->getMarkers().getCount()) + model->getArranger().getCount() +
                      model->getLyrics().getCount();
    EXPECT_EQ(all, kAll);
    // Replacing the long marker list by a single record gives its room back, and the 100 arranger
    // records that were cut before now fit.
    model->updateList(listOf(fourCC("Mark"), 1), false);
    model->updateList(listOf(fourCC("Arng"), 100), false);
    EXPECT_EQ(model->getArranger().getCount(), 100);
}

// The set list and the sections keep limits of their own below the lists' one: a whole list or
// an append beyond keeps the first records, an append that finds no room changes nothing and
// signals nothing, and each kind's cut is noted in the log once, naming the host.
TEST_F(DAWDataModelTest, SetListAndSectionsKeepTheirLimitsAndTheLogNotesEachCutOnce) {
    // The parameter from moves the start times, so a record's start tells which update it came
    // from.
    auto listOf = [](uint32 kind, int32 count, double from = 0.) {
        DAWDataList list;
        list.kind = kind;
        for (int32 i = 0; i < count; i++)
            list.items.add(item(kind, from + i, "x"));
        return list;
    };
    struct Case {
        const char* name;
        uint32 kind;
        int32 limit;
        const char* note;
    } cases[] = {
        {"set list", fourCC("SetL"), DAWDataModel::kMaxSetListItems,
         "1:Tessaly on studio sent more song data than the client keeps: the set list is cut to 2048 items"},
        {"sections", fourCC("Sect"), DAWDataModel::kMaxSections,
         "1:Tessaly on studio sent more song data than the client keeps: the sections are cut to 8192 items"},
    };
    // Set before the first cut, because the name goes into the note at the moment the note is
    // written.
    model->setHostName(String::fromASCII("Tessaly on studio"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DAWDataModel::getMaxRecords(c.kind), c.limit);
        // A new capture for each kind: one kind's note must not keep the next kind from writing
        // its own.
        Quorix::Test::LogRecordCapture records;
        model->updateList(listOf(c.kind, c.limit - 1), false);
        EXPECT_TRUE(records.lines.empty()) << "nothing cut";
        model->updateList(listOf(c.kind, 3, 1e6), true);  // one of three finds room
        // Refers to the model's own list, so the checks after the later updates see its new
        // contents without fetching it again.
        const DataItemVector& list = *model->getList(c.kind);
        ASSERT_EQ(list.getCount(), c.limit);
        // The three appended records start at 1e6, 1e6 + 1 and 1e6 + 2, and one place was left:
        // the first of them took it.
        EXPECT_EQ(list.at(c.limit - 1).start, 1e6);
        log->ids.clear();
        model->updateList(listOf(c.kind, 5), true);
        EXPECT_EQ(list.getCount(), c.limit);
        EXPECT_TRUE(log->ids.empty()) << "an append that finds no room changes nothing";
        // The records start at 7, 8 and so on. With the first limit records kept, the last one
        // starts at 7 + limit - 1, and the 100 behind it are gone.
        model->updateList(listOf(c.kind, c.limit + 100, 7.), false);
        ASSERT_EQ(list.getCount(), c.limit);
        EXPECT_EQ(list.at(0).start, 7.) << "the first records are kept";
        EXPECT_EQ(list.at(c.limit - 1).start, 7. + c.limit - 1);
        // This kind was cut three times by now, by two appends and one whole list, yet one line is
        // expected.
        EXPECT_EQ(records.lines, std::vector<std::string>{c.note}) << "once, however often";
    }
    EXPECT_TRUE(model->hasCutNotes());

    // Records the reader skips beyond a list's limit are a cut too; without a name the host is
    // "The host".
    auto other = adopt(new DAWDataModel);
    DAWDataList big = listOf(fourCC("Lyrc"), DataItemVector::kMaxRecords);
    std::vector<unsigned char> bytes = writeDAWDataList(big);
    const std::vector<unsigned char> extra = payload(fourCC("Lyrc"), {item(fourCC("Lyrc"), -1.)});
    bytes.insert(bytes.end(), extra.begin() + 14, extra.end());
    // The count has to cover the record joined on above; otherwise its bytes would count as
    // trailing ones, and nothing would be skipped.
    setCount(bytes, DataItemVector::kMaxRecords + 1);
    DAWDataList read;
    ASSERT_TRUE(readDAWDataList(read, bytes.data(), bytes.size()));
    // The number skipped travels in the list. The list itself is no longer than the limit, so this
    // is all that tells the model of a cut, and the note below depends on it.
    EXPECT_EQ(read.skipped, 1);
    Quorix::Test::LogRecordCapture records;
    EXPECT_FALSE(other->hasCutNotes());
    other->updateList(read, false);
    EXPECT_EQ(other->getLyrics().getCount(), DataItemVector::kMaxRecords);
    EXPECT_EQ(records.lines,
              std::vector<std::string>{
                  "1:The host sent more song data than the client keeps: the lyrics records are cut to "
                  "65536 items"});
}

TEST_F(DAWDataModelTest, AWholeListLeavesTheOtherLists) {
    ASSERT_TRUE(apply(payload(fourCC("Mark"), {item(fourCC("Mark"), 1., "a"), item(fourCC("Mark"), 2., "b")}), false));
    ASSERT_TRUE(apply(payload(fourCC("Arng"), {item(1, 0., "Verse")}), false));
    ASSERT_TRUE(apply(payload(fourCC("Mark"), {item(fourCC("Mark"), 3., "c")}), false));
    EXPECT_EQ(model->getMarkers().getCount(), 1);
    EXPECT_EQ(model->getArranger().getCount(), 1);
}

TEST_F(DAWDataModelTest, AppendedEndMarkerMovesTheSongEnd) {
    ASSERT_TRUE(apply(payload(fourCC("Mark"), {item(fourCC("MEnd"), 10.)}), false));
    // The times are worked out over the old and the appended markers together, and the last end
    // marker, at 20, counts.
    ASSERT_TRUE(apply(payload(fourCC("Mark"), {item(fourCC("MEnd"), 20.)}), true));
    EXPECT_EQ(model->getMarkers().getCount(), 2);
    EXPECT_EQ(model->getSongEnd(), 20.);
}

TEST_F(DAWDataModelTest, RefusedOrForeignListsChangeNothingAndSignalNothing) {
    ASSERT_TRUE(apply(payload(fourCC("Arng"), {item(1, 0., "Verse")}), false));
    log->ids.clear();
    std::vector<unsigned char> version2 = payload(fourCC("Arng"), {});
    version2[0] = 2;
    EXPECT_FALSE(apply(version2, false));
    // The reader knows nothing of the kinds and accepts this one. It is the model that has no list
    // for it, returns null for it below and stays silent.
    EXPECT_TRUE(apply(payload(fourCC("Xxxx"), {item(1, 0.)}), false));
    EXPECT_EQ(model->getArranger().getCount(), 1);
    EXPECT_EQ(model->getList(fourCC("Xxxx")), nullptr);
    EXPECT_TRUE(log->ids.empty());
}

TEST_F(DAWDataModelTest, LyricsGoToTheListenerWhenOneIsSet) {
    ASSERT_TRUE(apply(payload(fourCC("Lyrc"), {item(1, 0., "la")}), false));
    EXPECT_EQ(model->getLyrics().getCount(), 1);
    // Lyrics have no signal of their own, only the general one; the details go to the listener.
    EXPECT_EQ(log->ids, (std::vector<std::string>{"changed"}));

    auto keeper = adopt(new LyricsKeeper);
    model->setLyricsListener(keeper.get());
    ASSERT_TRUE(apply(payload(fourCC("Lyrc"), {item(1, 1., "di")}), true));
    EXPECT_EQ(keeper->calls, 1);
    // The append hands over the complete list with "la" from before the listener was set, not only
    // the new record.
    EXPECT_EQ(keeper->names, (std::vector<std::string>{"la", "di"}));
    // Other lists do not reach it.
    ASSERT_TRUE(apply(payload(fourCC("Chrd"), {item(1, 1., "Am")}), false));
    EXPECT_EQ(keeper->calls, 1);
}

TEST_F(DAWDataModelTest, CloneCopiesListsAndSharesTheListener) {
    auto keeper = adopt(new LyricsKeeper);
    model->setLyricsListener(keeper.get());
    ASSERT_TRUE(apply(payload(fourCC("Mark"), {item(fourCC("MSta"), 2.), item(fourCC("MEnd"), 8.)}), false));
    ASSERT_TRUE(apply(payload(fourCC("Chrd"), {item(1, 0., "C"), item(1, 2., "G")}), false));
    // clone() returns a new object that belongs to the caller, so adopt has to take it or it would
    // leak.
    auto copy = adopt(static_cast<DAWDataModel*>(model->clone()));
    EXPECT_EQ(copy->getSongStart(), 2.);
    EXPECT_EQ(copy->getSongEnd(), 8.);
    // The listener is the same object, not a copy, so lyrics that reach the copy later would go to
    // this keeper too.
    EXPECT_EQ(copy->getLyricsListener(), keeper.get());
    ASSERT_EQ(copy->getChords().getCount(), 2);
    EXPECT_STREQ(copy->getChords().at(1).name, "G");
    EXPECT_EQ(copy->getChords().getCapacity(), model->getChords().getCapacity());
    // The copy's lists are its own.
    ASSERT_TRUE(apply(payload(fourCC("Chrd"), {}), false));
    // The original was emptied on the line above. Lists that shared their storage would now show 0
    // here as well.
    EXPECT_EQ(copy->getChords().getCount(), 2);
}

TEST(DAWDataModelClassTest, CreatedByClassName) {
    MetaClass* record = ClassRegistry::instance().findClass("DAWDataModel");
    // The registry has to hand out the very record the class declares, not an equal one, so the
    // addresses are compared.
    ASSERT_EQ(record, &DAWDataModel::metaClass);
    auto made = adopt(record->createObject());
    ASSERT_TRUE(made);
    auto* model = dynamic_cast<DAWDataModel*>(made.get());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->getMarkers().getCount(), 0);
}

}  // namespace
