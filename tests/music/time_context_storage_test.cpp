// The time context in documents (every archive format) and in the host's compact form, with
// the values that a stored document or a host may hold and that must not harm the context.
#include "music_time.h"
#include "test_stream.h"

#include "quorix/object/attributequeue.h"
#include "quorix/object/storage.h"
#include "quorix/storage/jsonarchive.h"
#include "quorix/storage/xmlarchive.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

using namespace TimeFormats;

// Saves, loads, imports and exports a time context and checks what is left of odd input. Documents
// go through an archive into load, while a host's message goes through importTimeContext, which
// takes its queued lists and replaces the whole context. The helpers build single stored segments
// or list elements, with values no editor would write where a test needs them, and hand their
// ownership to the queue that is then loaded. The two ways differ on bad signatures: a stored one
// becomes 4/4 in its place, an imported one is dropped.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One archive format under test. The same factory and the same flags serve for writing and for
// reading, since a reader set up otherwise might not understand what the writer wrote.
struct ArchiveCase {
    const char* name;
    std::function<std::unique_ptr<Archive>(IStream*)> make;
    int32 flags;
};

// EverythingComesBack compares numbers exactly, so the binary format is asked for double
// precision: UBJSON also knows a 32-bit float, which could not hold every value.
const ArchiveCase kArchives[] = {
    {"Xml", [](IStream* s) { return std::make_unique<XmlArchive>(s); }, 0},
    {"Json", [](IStream* s) { return std::make_unique<JsonArchive>(s); }, Archive::kTypeIds},
    {"UBJson", [](IStream* s) { return std::make_unique<UBJsonArchive>(s); },
     Archive::kTypeIds | Archive::kDoublePrecision},
};

// A context saved in one format and loaded into a new one.
AutoPtr<MediaTimeContext> roundTrip(const ArchiveCase& format, const MediaTimeContext& context) {
    MemoryStream stream;
    auto writer = format.make(&stream);
    writer->flags = format.flags;
    EXPECT_TRUE(writer->saveObject("TimeContext", context));
    // The writer leaves the stream at its end; without this the reader would find nothing to read.
    stream.seek(0, IStream::kSeekSet);
    auto loaded = newTimeContext();
    auto reader = format.make(&stream);
    reader->flags = format.flags;
    EXPECT_TRUE(reader->loadObject("TimeContext", *loaded, MediaTimeContext::getAllowedClasses()))
        << toUTF8(reader->getError().message);
    return loaded;
}

// A stored object of the class, loaded from the attributes.
template <class T>
T* stored(std::function<void(Attributes&)> fill) {
    // The attributes live only for this call, and load has read them before they go. The result of
    // load is not checked, so unusual values reach the map under test. The caller owns the
    // returned object and normally passes it on to loadMap.
    Attributes attributes;
    fill(attributes);
    auto* object = new T;
    object->load(Storage(&attributes));
    return object;
}

// Writes the single field "tempo", in seconds per quarter note. Ramps between two tempos need
// startTempo and endTempo instead and are built with stored directly. The caller owns the result.
TempoSegmentData* tempoSegment(double start, double tempo, int64 curve = 0) {
    return stored<TempoSegmentData>([&](Attributes& a) {
        a.setInt("curveType", curve);
        a.setFloat("start", start);
        a.setFloat("tempo", tempo);
    });
}

// Takes 64-bit numbers, so that a test can store values an int32 could not hold, such as
// INT64_MAX.
TimeSignatureMapSegment* signatureSegment(double start, int64 numerator, int64 denominator) {
    return stored<TimeSignatureMapSegment>([&](Attributes& a) {
        a.setFloat("start", start);
        a.setInt("numerator", numerator);
        a.setInt("denominator", denominator);
    });
}

// The map loaded from the objects queued in order.
template <class Map, class Segment>
void loadMap(Map& map, std::initializer_list<Segment*> segments) {
    // Queues the segments in the order given, which matters to the tests about duplicates and
    // wrong order. The queue takes the segments over, so a caller must not use or release them
    // afterwards. Loading replaces what the map held, which lets a test use one map for several
    // lists.
    Attributes attributes;
    for (Segment* segment : segments)
        attributes.queueObject(CString(), segment, IAttributeList::kTakeOver);
    EXPECT_TRUE(map.load(Storage(&attributes)));
}

// Checks that hold for every map the context accepts.
void expectSoundMaps(const MediaTimeContext& context) {
    const TempoMap& tempo = context.getTempoMap();
    // An ASSERT in a helper leaves only the helper; the calling test goes on after it.
    ASSERT_GE(tempo.countNodes(), 1);
    for (int32 i = 0; i < tempo.countNodes(); i++) {
        const TempoNode& node = tempo.getNode(i);
        // The fastest tempo is the lower bound because tempos are durations: 60 / 400 = 0.15 s up
        // to 60 / 10 = 6 s per quarter note. A value that is not a number fails both comparisons
        // and is caught as well.
        EXPECT_TRUE(node.startTempo >= TempoMap::kFastestTempo && node.startTempo <= TempoMap::kSlowestTempo) << i;
        EXPECT_TRUE(std::isfinite(node.start) && node.start >= 0.0) << i;
        if (i > 0) {
            // Equal starts are let through here; only a step backwards breaks the order that
            // lookups depend on.
            EXPECT_LE(tempo.getNode(i - 1).start, node.start);
        }
    }
    const TimeSignatureMap& signatures = context.getTimeSignatureMap();
    for (int32 i = 0; i < signatures.countSegments(); i++) {
        const TimeSignatureMapSegment& segment = signatures.getSegment(i);
        EXPECT_TRUE(TimeSignatureMap::isValidSignature(segment.numerator, segment.denominator))
            << segment.numerator << "/" << segment.denominator;
        EXPECT_GT(segment.barLength, 0.0);
    }
    // The last time lies far behind any change in these tests, so the open last segment is
    // computed too.
    for (double seconds : {0.0, 1.0, 1e6}) {
        const double quarters = context.convert(seconds, kSeconds, kMusical);
        EXPECT_TRUE(std::isfinite(quarters)) << seconds;
        MusicalPosition position;
        // MediaTime takes a pointer to a non-const context, hence the cast; the context is only
        // read.
        context.getMusicalPosition(position, MediaTime(const_cast<MediaTimeContext*>(&context), kSeconds, seconds));
        EXPECT_GE(position.bar, 1);
    }
    // The comparison alone rejects zero, negative values and NaN but lets infinity pass, so
    // isfinite is needed as well.
    EXPECT_TRUE(context.getSampleRate() > 0.0 && std::isfinite(context.getSampleRate()));
    EXPECT_TRUE(context.getFrameType() >= 0 && context.getFrameType() < kFrameTypeCount);
}

//------------------------------------------------------------------------------------------
// Documents
//------------------------------------------------------------------------------------------

class TimeContextArchiveTest : public ::testing::TestWithParam<ArchiveCase> {};

// Fills the fields with values that differ from the defaults and, in pairs, from each other, so
// that a lost field or two swapped ones show up after the round trip.
TEST_P(TimeContextArchiveTest, EverythingComesBack) {
    auto context = newTimeContext();
    ASSERT_TRUE(context->setSampleRate(48000.0, 44100.0));
    context->setFrameType(5);
    ASSERT_TRUE(context->setOffsets(2.5, 3600.0, 4));
    setTempos(*context, {{8.0, 0.25}, {16.0, 0.75}});
    {
        // A ramp from 16 to 24 and a node with a fixed start at 24.
        TempoMap& map = context->getTempoMap();
        // The node edits belong to one edit, closed by the end of this block, before the map is
        // saved or compared.
        TempoMap::EditScope edit(map);
        // A copy of the node at 16, index 2 after the default node at 0 and the one at 8. It is
        // removed with its old values first, then changed and inserted again.
        TempoNode ramp = map.getNode(2);
        map.removeNode(ramp);
        ramp.curveType = TempoNode::kRamp;
        ramp.endTempo = 0.5;
        map.insertNode(ramp);
        TempoNode fixed;
        fixed.start = 24.0;
        fixed.startTempo = fixed.endTempo = 0.5;
        // Far from the time that the tempos alone would give: 8 * 0.5 + 8 * 0.25 = 6 s at quarter
        // 16, and about 5 s more for the ramp. A lost fixed start would therefore change the
        // conversion at quarter 30.
        fixed.startSeconds = 30.0;
        fixed.id = -5;
        map.insertNode(fixed);
    }
    // Both changes fall on bar lines, so they stay where they are put: 8 is two bars of 4/4, and
    // 14 is two bars of 3/4 further on.
    setSignatures(*context, {{8.0, 3, 4}, {14.0, 7, 8}});
    context->getKeySignatureMap().addEntry(KeySignature(6, KeyScale::kMinor), 8.0, false);
    KeySignature custom(-2, KeyScale::kCustom);
    // This key's intervals are set by hand, so the archive has to carry the list itself for equals
    // to hold after loading.
    custom.intervals = {0xFF, 0, 0, 0x10, 0, 0, 0, 0xFF, 0, 0, 0, 0};
    context->getKeySignatureMap().addEntry(custom, 16.0, true);

    auto loaded = roundTrip(GetParam(), *context);
    EXPECT_EQ(loaded->getSampleRate(), 48000.0);
    EXPECT_EQ(loaded->getNominalSampleRate(), 44100.0);
    EXPECT_EQ(loaded->getFrameType(), 5);
    EXPECT_EQ(loaded->getTimeOffset(), 2.5);
    EXPECT_EQ(loaded->getFrameOffset(), 3600.0);
    EXPECT_EQ(loaded->getBarOffset(), 4);

    // Stops here when the counts differ, since the loop would otherwise index nodes that the
    // loaded map does not have.
    ASSERT_EQ(loaded->getTempoMap().countNodes(), context->getTempoMap().countNodes());
    for (int32 i = 0; i < context->getTempoMap().countNodes(); i++) {
        SCOPED_TRACE(i);
        const TempoNode& expected = context->getTempoMap().getNode(i);
        const TempoNode& node = loaded->getTempoMap().getNode(i);
        EXPECT_EQ(node.curveType, expected.curveType);
        EXPECT_EQ(node.start, expected.start);
        EXPECT_EQ(node.startTempo, expected.startTempo);
        EXPECT_EQ(node.endTempo, expected.endTempo);
        EXPECT_EQ(node.startSeconds, expected.startSeconds);
        EXPECT_EQ(node.hasFixedStart(), expected.hasFixedStart());
    }
    // One position in each stretch: before the first change, in the constant tempo from 8, inside
    // the ramp, and after the fixed start.
    for (double quarters : {3.0, 12.0, 20.0, 30.0})
        EXPECT_DOUBLE_EQ(loaded->quartersToSeconds(quarters), context->quartersToSeconds(quarters)) << quarters;

    ASSERT_EQ(loaded->getTimeSignatureMap().countSegments(), 3);
    EXPECT_EQ(loaded->getTimeSignature(15.0).numerator, 7);
    EXPECT_EQ(loaded->getTimeSignature(15.0).denominator, 8);

    ASSERT_EQ(loaded->getKeySignatureMap().countEntries(), 3);
    EXPECT_TRUE(loaded->getKeySignature(9.0).equals(KeySignature(6, KeyScale::kMinor)));
    EXPECT_TRUE(loaded->getKeySignature(17.0).equals(custom));
    EXPECT_TRUE(loaded->getKeySignatureMap().getEntry(2).anchor);
    EXPECT_FALSE(loaded->getKeySignatureMap().getEntry(1).anchor);
}

// Names the instances after their format. GoogleTest accepts only letters, digits and underscores
// here, so a new entry in kArchives needs such a name.
INSTANTIATE_TEST_SUITE_P(Formats, TimeContextArchiveTest, ::testing::ValuesIn(kArchives),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TimeContextStorageTest, StoredFormOfNewMaps) {
    auto context = newTimeContext();
    Attributes tempo;
    ASSERT_TRUE(context->getTempoMap().save(Storage(&tempo)));
    // unqueueObject takes the segment off the queue and leaves it to the caller, hence the adopt.
    // The second call below then finds the queue empty.
    auto segment = adopt(tempo.unqueueObject(CString(), &TempoSegmentData::metaClass));
    ASSERT_NE(segment, nullptr);
    // The class is called TempoSegmentData in code but goes into documents under this name, so
    // renaming the class must not change it.
    EXPECT_STREQ(Archive::getStoredName(*segment), "TempoMapSegment");
    Attributes fields;
    segment->save(Storage(&fields));
    EXPECT_EQ(fields.getInt("curveType"), 0);
    EXPECT_EQ(fields.getFloat("start"), 0.0);
    EXPECT_EQ(fields.getFloat("end"), 1.7976931348623156e200);
    EXPECT_EQ(fields.getFloat("tempo"), 0.5);
    // A start in seconds marks a fixed node when loaded, so a plain node is stored without the
    // field.
    EXPECT_FALSE(fields.containsAttribute("startSeconds"));
    EXPECT_EQ(tempo.unqueueObject(CString(), &TempoSegmentData::metaClass), nullptr) << "one segment";

    Attributes signatures;
    ASSERT_TRUE(context->getTimeSignatureMap().save(Storage(&signatures)));
    auto first = adopt(signatures.unqueueObject(CString(), &TimeSignatureMapSegment::metaClass));
    ASSERT_NE(first, nullptr);
    Attributes signature;
    first->save(Storage(&signature));
    EXPECT_EQ(signature.getFloat("start"), 0.0);
    EXPECT_EQ(signature.getInt("numerator"), 4);
    EXPECT_EQ(signature.getInt("denominator"), 4);
    // An anchor is written only where there is one; its absence reads as not anchored.
    EXPECT_FALSE(signature.containsAttribute("anchor"));
}

TEST(TimeContextStorageTest, StoredTempoSegments) {
    // A stored curve type of 2 is a ramp; a non-zero start in seconds makes a fixed node.
    TempoMap map;
    // Both nodes have a tempo of 0.5, so at quarter 8 the tempo alone would give 4 s. The fixed
    // start of 10 s has to win over that.
    loadMap(map, {tempoSegment(0.0, 0.5, 2), stored<TempoSegmentData>([](Attributes& a) {
                      a.setInt("curveType", 0);
                      a.setFloat("start", 8.0);
                      a.setFloat("tempo", 0.5);
                      a.setFloat("startSeconds", 10.0);
                  })});
    ASSERT_EQ(map.countNodes(), 2);
    EXPECT_EQ(map.getNode(0).curveType, TempoNode::kRamp);
    // The slope of this ramp is 0, the case in which a ramp formula that divides by the slope
    // would fail. Two quarters at 0.5 s must come out as 1 s.
    EXPECT_DOUBLE_EQ(map.quartersToSeconds(2.0), 1.0) << "a ramp between equal tempos is constant";
    EXPECT_TRUE(map.getNode(1).hasFixedStart());
    EXPECT_DOUBLE_EQ(map.quartersToSeconds(8.0), 10.0) << "the node before ends at the fixed time";
    EXPECT_DOUBLE_EQ(map.getNode(0).endSeconds, 10.0);

    TempoMap ramp;
    loadMap(ramp, {stored<TempoSegmentData>([](Attributes& a) {
                       a.setInt("curveType", 2);
                       a.setFloat("start", 0.0);
                       a.setFloat("startTempo", 0.5);
                       a.setFloat("endTempo", 0.25);
                   }),
                   tempoSegment(4.0, 0.25)});
    EXPECT_EQ(ramp.getNode(0).curveType, TempoNode::kRamp);
    // The duration of a quarter goes evenly from 0.5 to 0.25 s, a mean of 0.375 s, so four
    // quarters take 4 * 0.375 = 1.5 s.
    EXPECT_DOUBLE_EQ(ramp.quartersToSeconds(4.0), 1.5);
}

// Fault: edits inside an edit scope looked their node up in the list that queries read, so a
// second change at one position added a second node there instead of changing the first.
TEST(TimeContextStorageTest, EditsFindTheNodesOfTheirOwnEdit) {
    TempoMap map;
    loadMap(map, {tempoSegment(8.0, 1.0), tempoSegment(8.0, 0.25)});
    // The stored list starts at 8, so the default node at 0 stays in front of it. The two segments
    // at 8 end up as one node with the later tempo.
    ASSERT_EQ(map.countNodes(), 2);
    EXPECT_EQ(map.getNode(1).startTempo, 0.25);
    {
        TempoMap::EditScope edit(map);
        // Both calls fall into one edit, so the second must find the node that the first has only
        // just made. Otherwise there would be four nodes instead of three.
        map.setTempo(16.0, 1.0);
        map.setTempo(16.0, 0.75);
    }
    ASSERT_EQ(map.countNodes(), 3);
    EXPECT_EQ(map.getTempoAt(20.0), 0.75);

    TimeSignatureMap signatures;
    // The same rule for signatures, with beginEdit and endEdit called by hand; each beginEdit
    // needs its endEdit.
    signatures.beginEdit();
    signatures.setTimeSignature(8.0, 3, 4);
    signatures.setTimeSignature(8.0, 5, 4);
    signatures.endEdit();
    ASSERT_EQ(signatures.countSegments(), 2);
    EXPECT_EQ(signatures.getSegment(1).numerator, 5);
}

// Faults: stored tempos that are no durations divided by zero or took square roots of negative
// numbers, and a start that is not a number made the node lookup loop for ever.
TEST(TimeContextStorageTest, StoredTempoSegmentsThatAreNoTemposAreDropped) {
    TempoMap map;
    loadMap(map, {tempoSegment(4.0, 0.0), tempoSegment(8.0, -1.0), tempoSegment(12.0, kNaN),
                  tempoSegment(16.0, kInf), tempoSegment(kNaN, 0.25), tempoSegment(-4.0, 0.25),
                  tempoSegment(kMediaTimeEnd, 0.25), tempoSegment(kInf, 0.25),
                  stored<TempoSegmentData>([](Attributes& a) {
                      a.setFloat("start", 20.0);
                      // A text where a number is expected counts as no tempo, and the segment goes
                      // like the others.
                      a.setString("tempo", String::fromASCII("fast"));
                  })});
    EXPECT_EQ(map.countNodes(), 1);
    // What remains is the default node, so a list without one usable segment still leaves a map
    // that can convert.
    EXPECT_EQ(map.getNode(0).startTempo, 0.5);

    // Tempos beyond 10 to 400 quarter notes per minute are kept to those.
    loadMap(map, {tempoSegment(4.0, 1e-9), tempoSegment(8.0, 1e9)});
    ASSERT_EQ(map.countNodes(), 3);
    EXPECT_DOUBLE_EQ(map.getNode(1).startTempo, 60.0 / 400.0);
    EXPECT_DOUBLE_EQ(map.getNode(2).startTempo, 60.0 / 10.0);

    // A list that holds a node without a finite start (only code can put one there) still
    // answers every lookup.
    {
        TempoMap::EditScope edit(map);
        TempoNode broken;
        broken.start = kNaN;
        broken.startTempo = broken.endTempo = 0.5;
        map.insertNode(broken);
    }
    // Every comparison with NaN is false, so a search that waits for one to come true would not
    // end. The list covers a position that is NaN, one before the first node and ones on either
    // side of the broken node.
    for (double position : {0.0, 5.0, 9.0, 1e9, double(kNaN), -1.0})
        EXPECT_NE(map.getNodeAt(position), nullptr) << position;
}

// Fault: a stored signature of 0 made bars of no length (bar length inf, end not a number), one
// with a denominator above 480 beats of 0 sub-ticks.
TEST(TimeContextStorageTest, StoredSignaturesThatAreNoSignaturesBecomeFourFour) {
    // 1/1 and 99/32 sit at the edges of what is accepted. One step outside them, with a numerator
    // of 0 or 100 or a denominator of 64, the signature becomes 4/4, and so does a denominator
    // that is no power of two, such as 3.
    struct Case {
        int64 numerator;
        int64 denominator;
        int32 expectedNumerator;
        int32 expectedDenominator;
    } cases[] = {
        {3, 4, 3, 4},  {7, 8, 7, 8},   {1, 1, 1, 1},  {99, 32, 99, 32}, {0, 4, 4, 4},   {3, 0, 4, 4},
        {100, 4, 4, 4}, {3, 1000, 4, 4}, {3, 64, 4, 4}, {3, 3, 4, 4},   {-3, 4, 4, 4}, {3, -4, 4, 4},
        {INT64_MAX, 4, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.numerator << "/" << c.denominator);
        TimeSignatureMap map;
        // The signature under test starts at 8, a bar line of the 4/4 before it, so its start does
        // not move and the first segment must end at exactly 8.
        loadMap(map, {signatureSegment(0.0, 4, 4), signatureSegment(8.0, c.numerator, c.denominator)});
        // The segment stays even when its signature is replaced: a bad signature costs its
        // numbers, not its place in the map.
        ASSERT_EQ(map.countSegments(), 2);
        EXPECT_EQ(map.getSegment(1).numerator, c.expectedNumerator);
        EXPECT_EQ(map.getSegment(1).denominator, c.expectedDenominator);
        EXPECT_DOUBLE_EQ(map.getSegment(0).end, 8.0);
        EXPECT_TRUE(std::isfinite(map.getSegment(1).barLength));
    }
}

TEST(TimeContextStorageTest, StoredSignatureOrderAndPositions) {
    TimeSignatureMap map;
    // Two with the same start: the second stays.
    loadMap(map, {signatureSegment(0.0, 3, 4), signatureSegment(0.0, 5, 4)});
    ASSERT_EQ(map.countSegments(), 1);
    EXPECT_EQ(map.getSegment(0).numerator, 5);

    // None: 4/4 from 0.
    loadMap<TimeSignatureMap, TimeSignatureMapSegment>(map, {});
    ASSERT_EQ(map.countSegments(), 1);
    EXPECT_EQ(map.getSegment(0).numerator, 4);

    // Starts that are not finite, negative or before the one before are dropped.
    loadMap(map, {signatureSegment(0.0, 4, 4), signatureSegment(kNaN, 3, 4), signatureSegment(-8.0, 3, 4),
                  signatureSegment(16.0, 3, 4), signatureSegment(8.0, 5, 4), signatureSegment(kInf, 3, 4)});
    // The segment at 8 comes after the one at 16 and is dropped rather than sorted in, which
    // leaves the one at 0 and the one at 16.
    ASSERT_EQ(map.countSegments(), 2);
    EXPECT_DOUBLE_EQ(map.getSegment(1).start, 16.0);
}

// Fault (found by fuzzing): a change inside the first bar of a segment snapped onto that
// segment's start and left it without a bar; saved and loaded again, the map read otherwise.
TEST(TimeContextStorageTest, SegmentsLeftWithoutABarGo) {
    TimeSignatureMap map;
    loadMap(map, {signatureSegment(0.0, 4, 4), signatureSegment(8.0, 3, 4), signatureSegment(9.0, 7, 8)});
    // The 3/4 bar from 8 runs to 11, so the change at 9 moves back to 8. The 3/4 segment would
    // then have no bar of its own and goes, leaving 4/4 from 0 and 7/8 from 8.
    ASSERT_EQ(map.countSegments(), 2);
    EXPECT_DOUBLE_EQ(map.getSegment(1).start, 8.0);
    EXPECT_EQ(map.getSegment(1).numerator, 7);

    loadMap(map, {signatureSegment(5.0, 4, 4), signatureSegment(8.0, 3, 4), signatureSegment(14.0, 7, 8)});
    Attributes saved;
    ASSERT_TRUE(map.save(Storage(&saved)));
    TimeSignatureMap again;
    ASSERT_TRUE(again.load(Storage(&saved)));
    // This list begins at 5, not at 0. The test does not fix what the map makes of it, only that
    // saving and loading once more changes nothing, in the count and at positions on both sides of
    // the changes.
    ASSERT_EQ(again.countSegments(), map.countSegments());
    for (double at : {0.0, 5.0, 6.0, 14.0, 20.0}) {
        EXPECT_EQ(again.getSegmentAt(at).numerator, map.getSegmentAt(at).numerator) << at;
        EXPECT_EQ(again.getSegmentAt(at).start, map.getSegmentAt(at).start) << at;
    }

    // The same case through the editing calls: reset and both changes belong to one edit, and the
    // result must match the one loaded above.
    map.beginEdit();
    map.reset();
    map.setTimeSignature(8.0, 3, 4);
    map.setTimeSignature(9.0, 7, 8);  // inside the first 3/4 bar: from its start
    map.endEdit();
    ASSERT_EQ(map.countSegments(), 2);
    EXPECT_EQ(map.getSegmentAt(8.0).numerator, 7);
}

// Each case sets a few fields and leaves the others out, so it also checks what a missing field
// loads as. Frame types from 0 to 13 are taken, anything else becomes 0. A value too large for an
// int32 is first brought to its limit: 1e300 becomes INT32_MAX, which stays as a bar offset but is
// no frame type.
TEST(TimeContextStorageTest, StoredContextNumbers) {
    struct Case {
        const char* name;
        std::function<void(Attributes&)> fill;
        double sampleRate, nominalSampleRate;
        FrameType frameType;
        // A time offset stored without a frame offset is taken as the frame offset, and the time
        // offset becomes 0. With both present each keeps its own value.
        double timeOffset, frameOffset;
        int32 barOffset;
    } cases[] = {
        {"defaults", [](Attributes&) {}, 44100.0, 44100.0, 0, 0.0, 0.0, 0},
        {"time offset alone moves to frames", [](Attributes& a) { a.setFloat("timeOffset", 3600.0); }, 44100.0,
         44100.0, 0, 0.0, 3600.0, 0},
        {"both offsets", [](Attributes& a) { a.setFloat("timeOffset", 1.0); a.setFloat("frameOffset", 2.0); },
         44100.0, 44100.0, 0, 1.0, 2.0, 0},
        {"nominal rate follows", [](Attributes& a) { a.setFloat("sampleRate", 96000.0); }, 96000.0, 96000.0, 0,
         0.0, 0.0, 0},
        {"frame type 14", [](Attributes& a) { a.setInt("frameType", 14); }, 44100.0, 44100.0, 0, 0.0, 0.0, 0},
        {"frame type -1", [](Attributes& a) { a.setInt("frameType", -1); }, 44100.0, 44100.0, 0, 0.0, 0.0, 0},
        {"frame type 13", [](Attributes& a) { a.setInt("frameType", 13); }, 44100.0, 44100.0, 13, 0.0, 0.0, 0},
        {"rates not a number", [](Attributes& a) { a.setFloat("sampleRate", kNaN); a.setFloat("nominalSampleRate", kNaN); },
         44100.0, 44100.0, 0, 0.0, 0.0, 0},
        {"rates not positive", [](Attributes& a) { a.setFloat("sampleRate", -1.0); a.setInt("nominalSampleRate", 0); },
         44100.0, 44100.0, 0, 0.0, 0.0, 0},
        {"infinite rate", [](Attributes& a) { a.setFloat("sampleRate", kInf); }, 44100.0, 44100.0, 0, 0.0, 0.0, 0},
        {"offsets not numbers", [](Attributes& a) { a.setFloat("timeOffset", kNaN); a.setString("frameOffset", String::fromASCII("1")); },
         44100.0, 44100.0, 0, 0.0, 0.0, 0},
        {"bar offset saturates", [](Attributes& a) { a.setFloat("barOffset", 1e300); a.setFloat("frameType", 1e300); },
         44100.0, 44100.0, 0, 0.0, 0.0, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new context for each case, so that no number from the case before can stand in for a
        // missing one.
        auto context = newTimeContext();
        Attributes attributes;
        c.fill(attributes);
        ASSERT_TRUE(context->load(Storage(&attributes)));
        EXPECT_EQ(context->getSampleRate(), c.sampleRate);
        EXPECT_EQ(context->getNominalSampleRate(), c.nominalSampleRate);
        EXPECT_EQ(context->getFrameType(), c.frameType);
        EXPECT_EQ(context->getTimeOffset(), c.timeOffset);
        EXPECT_EQ(context->getFrameOffset(), c.frameOffset);
        EXPECT_EQ(context->getBarOffset(), c.barOffset);
        expectSoundMaps(*context);
    }
}

TEST(TimeContextStorageTest, MapsOfAnotherClassLeaveTheMapsInPlace) {
    auto context = newTimeContext();
    // Marks the map in place: two segments afterwards mean that it was neither replaced nor reset.
    setSignatures(*context, {{8.0, 3, 4}});
    Attributes attributes;
    // Three kinds of wrong value: a map of another type, an object that is no map, and a plain
    // number. None of them makes the load as a whole fail.
    attributes.setObject("tempoMap", new TimeSignatureMap, IAttributeList::kTakeOver);
    attributes.setObject("timeSignatureMap", new Attributes, IAttributeList::kTakeOver);
    attributes.setInt("keySignatureMap", 3);
    // Kept to compare addresses, since a new tempo map with default content would look just the
    // same.
    TempoMap* tempo = &context->getTempoMap();
    ASSERT_TRUE(context->load(Storage(&attributes)));
    EXPECT_EQ(&context->getTempoMap(), tempo);
    EXPECT_EQ(context->getTimeSignatureMap().countSegments(), 2);
}

TEST(TimeContextStorageTest, SignaturesAnchorToZonesAndEndWithTheLastZone) {
    auto context = newTimeContext();
    // At 120 quarter notes per minute: quarter 120 is 60 s, quarter 240 is 120 s.
    Attributes attributes;
    auto zones = adopt(new TimeZoneMap);
    zones->addZone(TimeZone(0.0, 60.0, String::fromASCII("A")));
    zones->addZone(TimeZone(60.0, 120.0, String::fromASCII("B")));
    // Shared, not taken over: the local pointer keeps its own reference and releases it at the end
    // of the test.
    attributes.setObject("timeZoneMap", zones.get(), IAttributeList::kShare);
    {
        // The segments as stored: the second one exactly at the zone start.
        auto signatures = adopt(new TimeSignatureMap);
        loadMap(*signatures, {signatureSegment(0.0, 4, 4), signatureSegment(36.0, 3, 4),
                              signatureSegment(120.0, 5, 4), signatureSegment(300.0, 7, 8)});
        attributes.setObject("timeSignatureMap", signatures.get(), IAttributeList::kShare);
    }
    ASSERT_TRUE(context->load(Storage(&attributes)));
    const TimeSignatureMap& map = context->getTimeSignatureMap();
    ASSERT_EQ(map.countSegments(), 3) << "the change beyond the last zone's end (quarter 240) is gone";
    EXPECT_FALSE(map.getSegment(1).anchor);
    EXPECT_TRUE(map.getSegment(2).anchor);
    EXPECT_DOUBLE_EQ(map.getSegment(2).start, 120.0);
    EXPECT_EQ(map.getSegment(2).startBar, 960) << "an anchored segment numbers its bars from its own start";
    // The answer concerns the segment around the position, not the position itself. 130 lies in
    // the anchored segment from 120, 40 in the plain change from 36, and 2 in the first segment,
    // which changes nothing.
    EXPECT_FALSE(context->isTimeSignatureChange(130.0)) << "anchored to a zone";
    EXPECT_TRUE(context->isTimeSignatureChange(40.0));
    EXPECT_FALSE(context->isTimeSignatureChange(2.0));
}

// Fault: an anchored segment stored without a zone map kept its anchor on the first load; the
// save then wrote the context's empty zone map and the next load dropped the anchor, so the
// bar starts moved from one load to the next.
TEST(TimeContextStorageTest, AnAnchorStoredWithoutZonesLoadsAsItWillLoadAgain) {
    // The second segment starts at 10, inside the 4/4 bar from 8 to 12. Only an anchor could hold
    // it there, and the text brings no zone map.
    const std::string stored =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<TimeContext sampleRate=\"48000\">\n"
        "\t<TimeSignatureMap x:id=\"timeSignatureMap\">\n"
        "\t\t<TimeSignatureMapSegment start=\"0\" numerator=\"4\" denominator=\"4\"/>\n"
        "\t\t<TimeSignatureMapSegment start=\"10\" numerator=\"3\" denominator=\"4\" anchor=\"1\"/>\n"
        "\t</TimeSignatureMap>\n"
        "</TimeContext>\n";
    auto load = [](const std::string& text) {
        TestStream stream(text);
        XmlArchive reader(&stream);
        auto context = newTimeContext();
        EXPECT_TRUE(reader.loadObject("TimeContext", *context, MediaTimeContext::getAllowedClasses()))
            << toUTF8(reader.getError().message);
        return context;
    };
    auto save = [](const MediaTimeContext& context) {
        TestStream stream;
        XmlArchive writer(&stream);
        EXPECT_TRUE(writer.saveObject("TimeContext", context));
        return stream.content();
    };
    auto first = load(stored);
    const std::string firstSaved = save(*first);
    auto second = load(firstSaved);
    // The texts are compared as a whole, so the first load must already reach the form in which
    // further loads and saves change nothing.
    EXPECT_EQ(save(*second), firstSaved);
    const TimeSignatureMap& map = first->getTimeSignatureMap();
    ASSERT_EQ(map.countSegments(), 2);
    EXPECT_FALSE(map.getSegment(1).anchor) << "no zone to anchor to";
    EXPECT_EQ(map.getSegment(1).start, 8.0) << "on the bar line before it";
    // With 3/4 from 8 the bars start at 8, 11, 14 and so on: 12 belongs to the bar from 11. An
    // anchor kept at 10 would put it into a bar from 10 instead.
    for (double at : {9.0, 10.0, 12.0, 40.0})
        EXPECT_EQ(second->getBarStart(at), first->getBarStart(at)) << at;
}

TEST(TimeContextStorageTest, StoredZonesAndKeys) {
    TimeZoneMap zones;
    loadMap(zones, {stored<TimeZone>([](Attributes& a) {
                        a.setFloat("start", 10.0);
                        a.setFloat("end", 500000.0);
                        a.setString("name", String::fromASCII("Intro"));
                    }),
                    stored<TimeZone>([](Attributes& a) { a.setFloat("start", kNaN); }),
                    stored<TimeZone>([](Attributes& a) { a.setFloat("start", 20.0); a.setFloat("end", kNaN); })});
    // A zone without a usable start is dropped, while one whose end is not a number stays.
    ASSERT_EQ(zones.countZones(), 2);
    // 100 hours are 360000 s, added to the start of 10 s.
    EXPECT_EQ(zones.getZone(0).end, 360010.0) << "100 hours from its start at most";
    EXPECT_EQ(toUTF8(zones.getZone(0).name), "Intro");
    EXPECT_EQ(zones.getZone(1).end, 0.0) << "an end that is not a number stays at its default";
    EXPECT_EQ(zones.getZone(5).start, 0.0) << "outside the list: the empty zone";

    KeySignatureMap keys;
    // From here on this name hides the helper template stored, so the entries below are filled by
    // hand.
    Attributes stored;
    for (double start : {0.0, 8.0, kNaN, 16.0}) {
        auto entry = adopt(new Attributes);
        entry->setInt("root", 2);
        entry->setString("scale", String::fromASCII("major"));
        entry->setFloat("start", start);
        // Stored as 0 for each entry, the first one included, so the anchor found there below
        // comes from the load and not from the data.
        entry->setInt("anchor", 0);
        // detach gives up the local reference to the queue, which takes it over. Without it the
        // entry would be released twice.
        stored.queueObject(CString(), entry.detach(), IAttributeList::kTakeOver);
    }
    ASSERT_TRUE(keys.load(Storage(&stored)));
    ASSERT_EQ(keys.countEntries(), 3);
    EXPECT_TRUE(keys.getEntry(0).anchor) << "the first entry is always anchored";
    EXPECT_FALSE(keys.getEntry(1).anchor);
    Attributes saved;
    ASSERT_TRUE(keys.save(Storage(&saved)));
    int32 anchors = 0;
    // Takes the entries off the queue until none is left. The field is written for anchored
    // entries only, so counting the entries that have it counts the anchors.
    while (auto entry = adopt(saved.unqueueObject(CString(), &Attributes::metaClass)))
        anchors += static_cast<Attributes*>(entry.get())->containsAttribute("anchor") ? 1 : 0;
    EXPECT_EQ(anchors, 1);
}

//------------------------------------------------------------------------------------------
// The host's compact form
//------------------------------------------------------------------------------------------

Attributes* tempoElement(double ppq, double tempo) {
    // One entry of a host's tempo list: the position in quarter notes and the duration of a
    // quarter in seconds. The caller owns it until queueObject takes it over.
    auto* element = new Attributes;
    element->setFloat("ppq", ppq);
    element->setFloat("tempo", tempo);
    return element;
}

// One entry of a host's signature list. The numbers are 64 bits wide, so values beyond an int32
// arrive at the import as they were sent.
Attributes* signatureElement(double ppq, int64 num, int64 denom) {
    auto* element = new Attributes;
    element->setFloat("ppq", ppq);
    element->setInt("num", num);
    element->setInt("denom", denom);
    return element;
}

// A message describes the whole context, not a change to it: whatever it leaves out goes back to
// its default, the maps and offsets set here included.
TEST(TimeContextExchangeTest, ImportWithOnlyASampleRate) {
    auto context = newTimeContext();
    setTempos(*context, {{4.0, 1.0}});
    setSignatures(*context, {{4.0, 3, 4}});
    ASSERT_TRUE(context->setOffsets(1.0, 2.0, 3));
    Attributes message;
    // Set as an integer although the rate is a floating-point value; the import must read both
    // kinds. The nominal rate is missing and follows it.
    message.setInt("sampleRate", 48000);
    ASSERT_TRUE(context->importTimeContext(message));
    EXPECT_EQ(context->getSampleRate(), 48000.0);
    EXPECT_EQ(context->getNominalSampleRate(), 48000.0);
    EXPECT_EQ(context->getFrameType(), 0);
    EXPECT_EQ(context->getTimeOffset(), 0.0);
    EXPECT_EQ(context->getFrameOffset(), 0.0);
    EXPECT_EQ(context->getBarOffset(), 0);
    EXPECT_EQ(context->getTempoMap().countNodes(), 1);
    EXPECT_EQ(context->getTempo(10.0), 0.5);
    EXPECT_EQ(context->getTimeSignatureMap().countSegments(), 1);
    EXPECT_EQ(context->getTimeSignature(10.0).numerator, 4);
}

TEST(TimeContextExchangeTest, ImportBuildsTheMaps) {
    auto context = newTimeContext();
    Attributes message;
    message.queueObject("tempoMap", tempoElement(0.0, 0.4), IAttributeList::kTakeOver);
    message.queueObject("tempoMap", tempoElement(16.0, 0.25), IAttributeList::kTakeOver);
    // Comes after the entry at 16 on purpose: a host's tempos may arrive in any order and are
    // sorted in by position, unlike stored signature segments, which must ascend.
    message.queueObject("tempoMap", tempoElement(8.0, 1.0), IAttributeList::kTakeOver);
    message.queueObject("tempoMap", tempoElement(16.0, 0.3), IAttributeList::kTakeOver);
    message.queueObject("timeSignatureMap", signatureElement(0.0, 6, 8), IAttributeList::kTakeOver);
    message.queueObject("timeSignatureMap", signatureElement(12.0, 4, 4), IAttributeList::kTakeOver);
    ASSERT_TRUE(context->importTimeContext(message));
    const TempoMap& tempo = context->getTempoMap();
    ASSERT_EQ(tempo.countNodes(), 3) << "the element at 0 replaces the default tempo";
    EXPECT_EQ(tempo.getNode(0).startTempo, 0.4);
    EXPECT_EQ(tempo.getNode(1).start, 8.0);
    EXPECT_EQ(tempo.getNode(2).startTempo, 0.3) << "the last tempo for a position wins";
    EXPECT_DOUBLE_EQ(context->quartersToSeconds(16.0), 8 * 0.4 + 8 * 1.0);
    EXPECT_EQ(context->getTimeSignature(11.0).numerator, 6);
    // 6/8 bars are 3 quarters long, so 12 is a bar line and the change to 4/4 takes effect exactly
    // there.
    EXPECT_EQ(context->getTimeSignature(12.0).numerator, 4);
    // The import empties the lists, so the same message imported a second time would bring no
    // maps.
    Variant left;
    EXPECT_FALSE(message.unqueueAttribute("tempoMap", left)) << "the queues are taken";
}

// Faults: a host's denominator above 480 made beats of 0 sub-ticks, a ppq that is not a number
// passed "below zero is ignored", tempos that are no durations divided by zero, and a sample
// rate that is not a number passed "not above zero gives 44100".
TEST(TimeContextExchangeTest, HostileNumbersAreDropped) {
    auto context = newTimeContext();
    Attributes message;
    message.setFloat("sampleRate", kNaN);
    message.setFloat("nominalSampleRate", -kInf);
    message.setFloat("frameType", kNaN);
    message.setFloat("timeOffset", kInf);
    // Too low for an int32, so it saturates to INT32_MIN below instead of being dropped.
    message.setFloat("barOffset", -1e300);
    for (auto [ppq, tempo] : {std::pair{kNaN, 0.25}, {4.0, 0.0}, {8.0, -0.5}, {12.0, kNaN}, {16.0, kInf},
                              {-4.0, 0.25}, {kInf, 0.25}, {kMediaTimeEnd, 0.25}, {20.0, 1e-300}, {24.0, 1e300}})
        message.queueObject("tempoMap", tempoElement(ppq, tempo), IAttributeList::kTakeOver);
    // None of these is a signature, and all are placed at 4. Were one of them replaced by 4/4 or
    // accepted, the segment count below would no longer be 2.
    for (auto [num, denom] : {std::pair<int64, int64>{3, 1000}, {3, 0}, {0, 4}, {100, 4}, {3, 64}, {-1, -1},
                              {INT64_MIN, INT64_MAX}})
        message.queueObject("timeSignatureMap", signatureElement(4.0, num, denom), IAttributeList::kTakeOver);
    message.queueObject("timeSignatureMap", signatureElement(kNaN, 3, 4), IAttributeList::kTakeOver);
    message.queueObject("timeSignatureMap", signatureElement(-8.0, 3, 4), IAttributeList::kTakeOver);
    // The one valid entry comes last, which shows that the import goes on past bad entries. 32 is
    // a bar line of 4/4, so its start does not move.
    message.queueObject("timeSignatureMap", signatureElement(32.0, 2, 2), IAttributeList::kTakeOver);
    ASSERT_TRUE(context->importTimeContext(message));

    EXPECT_EQ(context->getSampleRate(), 44100.0);
    EXPECT_EQ(context->getNominalSampleRate(), 44100.0);
    EXPECT_EQ(context->getFrameType(), 0);
    EXPECT_EQ(context->getFrameOffset(), 0.0);
    EXPECT_EQ(context->getBarOffset(), INT32_MIN);
    const TempoMap& tempo = context->getTempoMap();
    ASSERT_EQ(tempo.countNodes(), 3) << "only the tempos at 20 and 24 are durations";
    // 1e-300 and 1e300 are positive and finite, so they are brought to the limits rather than
    // dropped.
    EXPECT_DOUBLE_EQ(tempo.getNode(1).startTempo, TempoMap::kFastestTempo);
    EXPECT_DOUBLE_EQ(tempo.getNode(2).startTempo, TempoMap::kSlowestTempo);
    ASSERT_EQ(context->getTimeSignatureMap().countSegments(), 2);
    EXPECT_EQ(context->getTimeSignature(40.0).numerator, 2);
    EXPECT_EQ(context->getTimeSignature(40.0).denominator, 2);
    expectSoundMaps(*context);

    // The lowest bar offset still gives positions and texts.
    MusicalPosition position;
    context->getMusicalPosition(position, MediaTime(context.get(), kMusical, 4.0));
    EXPECT_EQ(position.bar, 2) << "no zone: the offset does not show";
}

TEST(TimeContextExchangeTest, ElementsWithMissingFieldsAndQueuesThatEndEarly) {
    auto context = newTimeContext();
    Attributes message;
    auto* noPpq = new Attributes;
    noPpq->setFloat("tempo", 0.25);
    message.queueObject("tempoMap", noPpq, IAttributeList::kTakeOver);  // ppq 0
    message.queueObject("tempoMap", tempoElement(8.0, 1.0), IAttributeList::kTakeOver);
    message.queueAttribute("tempoMap", Variant(int64(7)));  // no list: the walk ends here
    message.queueObject("tempoMap", tempoElement(12.0, 1.0), IAttributeList::kTakeOver);
    message.setObject("timeSignatureMap", signatureElement(8.0, 3, 4), IAttributeList::kTakeOver);  // no queue
    ASSERT_TRUE(context->importTimeContext(message));
    ASSERT_EQ(context->getTempoMap().countNodes(), 2);
    // A missing ppq reads as 0, so this tempo replaces the default one at the start and adds no
    // node.
    EXPECT_EQ(context->getTempo(0.0), 0.25);
    // The signature was set as a single object rather than queued, so the import passes over it
    // and the default 4/4 remains.
    EXPECT_EQ(context->getTimeSignatureMap().countSegments(), 1);
}

TEST(TimeContextExchangeTest, LongListsAreCut) {
    auto context = newTimeContext();
    Attributes message;
    const int32 count = MediaTimeContext::kMaxMapEntries + 50;
    for (int32 i = 0; i < count; i++) {
        // Tempos and signatures alternate, so neighbouring entries are never equal and none can be
        // left out as a repetition.
        message.queueObject("tempoMap", tempoElement(i, 0.5 + (i % 2) * 0.1), IAttributeList::kTakeOver);
        message.queueObject("timeSignatureMap", signatureElement(i * 4.0, 3 + i % 2, 4), IAttributeList::kTakeOver);
    }
    ASSERT_TRUE(context->importTimeContext(message));
    // The entry at 0 takes the place of the default node, so the map holds exactly as many nodes
    // as entries were read.
    EXPECT_EQ(context->getTempoMap().countNodes(), MediaTimeContext::kMaxMapEntries);
    // Only an upper bound, since signature changes move to bar lines and may meet there. The
    // second one, at 4, lies inside the 3/4 bar from 3 to 6 and starts at 3.
    EXPECT_LE(context->getTimeSignatureMap().countSegments(), MediaTimeContext::kMaxMapEntries);
    expectSoundMaps(*context);
}

TEST(TimeContextExchangeTest, ExportWritesTheZoneOfATime) {
    auto context = newTimeContext();
    ASSERT_TRUE(context->setSampleRate(48000.0, 44100.0));
    setTempos(*context, {{100.0, 0.25}, {200.0, 0.5}, {100000000.0, 0.5}});
    setSignatures(*context, {{8.0, 3, 4}, {140.0, 6, 8}});
    setTimeZones(*context, {{0.0, 60.0}, {60.0, 400000.0}});

    Attributes all;
    // Without a time the whole context is exported, with positions counted from 0, so that an
    // import gives an equal context.
    ASSERT_TRUE(context->exportTimeContext(all, nullptr));
    EXPECT_EQ(all.getFloat("sampleRate"), 48000.0);
    EXPECT_EQ(all.getFloat("nominalSampleRate"), 44100.0);
    auto copy = newTimeContext();
    ASSERT_TRUE(copy->importTimeContext(all));
    // The default node and three changes. The last one repeats the tempo before it and still
    // counts as a node.
    EXPECT_EQ(copy->getTempoMap().countNodes(), 4);
    EXPECT_EQ(copy->getTimeSignatureMap().countSegments(), 3);
    EXPECT_DOUBLE_EQ(copy->quartersToSeconds(300.0), context->quartersToSeconds(300.0));

    // Within the zone from 60 s (quarter 120): starts relative to the zone's start, nothing
    // before it and nothing 100 hours or more after it.
    const MediaTime within(context.get(), kSeconds, 90.0);
    Attributes zone;
    ASSERT_TRUE(context->exportTimeContext(zone, &within));
    std::vector<double> tempoStarts, signatureStarts;
    // Takes elements off the queue until it is empty. A queue can be read only once, so the starts
    // are collected for the comparison below.
    while (auto element = adopt(zone.unqueueObject("tempoMap", &Attributes::metaClass)))
        tempoStarts.push_back(static_cast<Attributes*>(element.get())->getFloat("ppq"));
    while (auto element = adopt(zone.unqueueObject("timeSignatureMap", &Attributes::metaClass)))
        signatureStarts.push_back(static_cast<Attributes*>(element.get())->getFloat("ppq"));
    // 100 quarters at 0.5 s, then 0.25 s a quarter: the zone starts at quarter 140.
    EXPECT_EQ(tempoStarts, (std::vector<double>{60.0}));
    // The change to 6/8 at quarter 140 falls exactly on the zone's start: a change at the start
    // itself belongs to the zone and gets position 0.
    EXPECT_EQ(signatureStarts, (std::vector<double>{0.0}));
}

TEST(TimeContextExchangeTest, ExportedEmptyListsAreQueues) {
    auto context = newTimeContext();
    // The zone lies far behind the only tempo and signature, both at 0, so there is nothing to
    // export for it.
    setTimeZones(*context, {{1e7, 1e7 + 10}});
    const MediaTime within(context.get(), kSeconds, 1e7 + 1);
    Attributes out;
    ASSERT_TRUE(context->exportTimeContext(out, &within));
    // The lists must be present even when empty, so that a receiver finds a queue without entries
    // rather than a missing attribute.
    EXPECT_TRUE(out.containsAttribute("tempoMap"));
    EXPECT_TRUE(out.containsAttribute("timeSignatureMap"));
    Variant element;
    EXPECT_FALSE(out.unqueueAttribute("tempoMap", element));
}

}  // namespace
