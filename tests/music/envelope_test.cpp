// Envelopes: points and their stored form, the list's header, and the tempo envelope's rebuild
// of a tempo map (ramps as runs of constant nodes, equal neighbours merged, time zones as fixed
// nodes).
#include "test_stream.h"
#include "test_text.h"

#include "quorix/music/envelope.h"
#include "quorix/music/mediatimecontext.h"
#include "quorix/music/tempomap.h"
#include "quorix/music/timezones.h"
#include "quorix/object/attributes.h"
#include "quorix/object/message.h"
#include "quorix/object/storage.h"
#include "quorix/storage/binaryarchive.h"
#include "quorix/storage/configuration.h"
#include "quorix/storage/jsonarchive.h"
#include "quorix/storage/xmlarchive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Quorix;

namespace {

TEST(EnvelopePointTest, VerticalAndStorage) {
    EXPECT_EQ(EnvelopePoint(0.0, 0.12345).getVertical(), 1235);
    EXPECT_EQ(EnvelopePoint(0.0, -0.00005).getVertical(), -1);

    EnvelopeRamp ramp;
    ramp.setStartTime(2.0);
    // A ramp keeps its end as a length, here 5.0 - 2.0 = 3.0, so the start is set first.
    ramp.setEndTime(5.0);
    EXPECT_EQ(ramp.length, 3.0);
    auto stored = AutoPtr<Attributes>::adopt(new Attributes);
    stored->setFloat("value", 0.25);
    stored->setFloat("length", 3.0);
    stored->setFloat("endValue", 0.8);
    ASSERT_TRUE(ramp.load(Storage(stored.get())));
    EXPECT_EQ(ramp.endValue, 0.8);
    EXPECT_EQ(ramp.value, 0.25);
    // The ramp stood at 2.0 before loading. A missing "start" means 0 and does not keep the old
    // position.
    EXPECT_EQ(ramp.getStartTime(), 0.0);
    // A stored start of negative zero loads as zero, as a save leaves it out.
    stored->setFloat("start", -0.0);
    ASSERT_TRUE(ramp.load(Storage(stored.get())));
    // The sign bit is tested because -0.0 compares equal to 0.0, so an equality check would pass
    // either way.
    EXPECT_FALSE(std::signbit(ramp.getStartTime()));

    // A point at 0 stores no "start"; one with "bend" is made a bend point.
    auto saved = AutoPtr<Attributes>::adopt(new Attributes);
    EnvelopeBendPoint bent;
    bent.curveType = 2;
    bent.bend = 0.5;
    ASSERT_TRUE(bent.save(Storage(saved.get())));
    EXPECT_FALSE(saved->containsAttribute("start"));
    // createEvent picks the class from the stored attributes, and load then fills the event in a
    // separate step. The envelope here is a temporary, so the AutoPtr owns the new event from the
    // start.
    auto made = AutoPtr<TimeEvent>::adopt(Envelope().createEvent(saved.get()));
    auto* loaded = dynamic_cast<EnvelopeBendPoint*>(made.get());
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(loaded->load(Storage(saved.get())));
    EXPECT_EQ(loaded->curveType, 2u);
    EXPECT_EQ(loaded->bend, 0.5);
    auto plain = AutoPtr<Attributes>::adopt(new Attributes);
    plain->setFloat("value", 1.0);
    auto point = AutoPtr<TimeEvent>::adopt(Envelope().createEvent(plain.get()));
    // Comparing the class record demands exactly EnvelopePoint, so a derived point made by mistake
    // would fail.
    EXPECT_EQ(point->getClass(), &EnvelopePoint::metaClass);
}

// Header fields at their defaults are not written, so a fresh envelope leaves the attributes
// empty. The second half covers the order of points, on which walking with nextPoint relies.
TEST(EnvelopeTest, Header) {
    Envelope envelope;
    auto empty = AutoPtr<Attributes>::adopt(new Attributes);
    ASSERT_TRUE(envelope.saveHeader(Storage(empty.get())));
    EXPECT_TRUE(empty->isEmpty());
    envelope.stepCount = 4;
    envelope.envelopeFlags = Envelope::kAutoReset;
    auto stored = AutoPtr<Attributes>::adopt(new Attributes);
    envelope.saveHeader(Storage(stored.get()));
    Envelope loaded;
    ASSERT_TRUE(loaded.loadHeader(Storage(stored.get())));
    EXPECT_EQ(loaded.stepCount, 4u);
    EXPECT_EQ(loaded.envelopeFlags, uint32(Envelope::kAutoReset));

    // Points in start order, equal positions after those already there; a copy keeps all.
    EnvelopePoint* second = envelope.addPoint(1.0, 0.2);
    envelope.addPoint(0.0, 0.1);
    // This is the second point at 1.0 and must follow the first one there. The order becomes 0.0
    // (0.1), 1.0 (0.2), 1.0 (0.3), although 0.0 was added in between.
    EnvelopePoint* third = envelope.addPoint(1.0, 0.3);
    EXPECT_EQ(Envelope::nextPoint(envelope.firstPoint()), second);
    EXPECT_EQ(Envelope::nextPoint(second), third);
    Envelope copy(envelope);
    EXPECT_EQ(copy.count(), 3);
    EXPECT_EQ(copy.stepCount, 4u);
}

// Each pair is a node's start in quarters and its tempo in seconds per quarter, so 0.5 stands for
// 120 per minute.
std::vector<std::pair<double, double>> nodesOf(const TempoMap& map) {
    std::vector<std::pair<double, double>> nodes;
    for (int32 i = 0; i < map.countNodes(); i++)
        nodes.emplace_back(map.getNode(i).start, map.getNode(i).startTempo);
    return nodes;
}

// A value maps linearly onto the rate, with 0 at 10 per minute and 1 at 400. 0.28205128 gives 10 +
// 390 * 0.28205128 = 120 per minute, or 0.5 seconds per quarter. Values outside 0 to 1 are held at
// the ends.
TEST(TempoEnvelopeTest, ValueMapping) {
    EXPECT_EQ(TempoEnvelope::valueToSecondsPerQuarter(0.28205128205128205), 0.5);
    EXPECT_EQ(TempoEnvelope::valueToBeatsPerMinute(-0.5), 10.0);
    EXPECT_EQ(TempoEnvelope::valueToBeatsPerMinute(1.5), 400.0);
    EXPECT_NEAR(TempoEnvelope::secondsPerQuarterToValue(0.5), 0.28205128205128205, 1e-15);
    // Zero seconds per quarter is treated as a rate of 0 and not divided by. The result (0 - 10) /
    // 390 lies below 0 and is not clamped in this direction.
    EXPECT_EQ(TempoEnvelope::secondsPerQuarterToValue(0.0), -0.02564102564102564);
}

TEST(TempoEnvelopeTest, RampBecomesConstantNodes) {
    TempoEnvelope envelope;
    envelope.addPoint(0.0, TempoEnvelope::secondsPerQuarterToValue(1.0));  // 60 per minute
    envelope.addPoint(1.0, TempoEnvelope::secondsPerQuarterToValue(0.5));  // 120 per minute
    TempoMap map;
    envelope.rebuildTempoMap(map, nullptr);
    const std::vector<std::pair<double, double>> expected = {
        {0.0, 1.0}, {0.125, 0.8}, {0.4375, 0.6274509803921569}, {0.8359375, 0.5}};
    // The count is asserted, not just expected, because the loop below reads four nodes by index.
    ASSERT_EQ(map.countNodes(), 4);
    for (size_t i = 0; i < expected.size(); i++) {
        EXPECT_NEAR(map.getNode(int32(i)).start, expected[i].first, 1e-12) << i;
        EXPECT_NEAR(map.getNode(int32(i)).startTempo, expected[i].second, 1e-12) << i;
    }
}

// Three points at 120 per minute describe one constant tempo, so the nodes at 8.0 and 16.0 merge
// into the one at 0.
TEST(TempoEnvelopeTest, EqualPointsMakeOneNode) {
    TempoEnvelope envelope;
    envelope.addPoint(0.0, 0.28205128205128205);
    envelope.addPoint(8.0, 0.28205128205128205);
    envelope.addPoint(16.0, 0.28205128205128205);
    TempoMap map;
    envelope.rebuildTempoMap(map, nullptr);
    EXPECT_EQ(nodesOf(map), (std::vector<std::pair<double, double>>{{0.0, 0.5}}));

    // Suspended: nothing changes.
    TempoMap untouched;
    {
        // The edit scope closes at the inner brace, so the change is complete before the rebuild
        // is tried.
        TempoMap::EditScope edit(untouched);
        untouched.setTempo(4.0, 1.0);
    }
    // The flag matters here because this envelope would otherwise reduce the map to a single node,
    // as it did above.
    envelope.suspended = true;
    envelope.rebuildTempoMap(untouched, nullptr);
    // The two nodes are the initial one at 0 and the one set at 4.0.
    EXPECT_EQ(untouched.countNodes(), 2);
}

// The zone begins at 30 seconds and its node at quarter 200, which is 30 * 400 / 60, the position
// at the highest rate of the envelope. At the envelope's own 120 per minute, 30 seconds would be
// quarter 60. The node therefore has to carry its seconds as a fixed start instead of having them
// computed from the tempo before it.
TEST(TempoEnvelopeTest, TimeZoneStartsAFixedNode) {
    auto context = adopt(new MediaTimeContext);
    context->getTimeZoneMap().addZone(TimeZone(30.0, 60.0, String::fromASCII("B")));
    TempoEnvelope envelope;
    envelope.addPoint(0.0, TempoEnvelope::secondsPerQuarterToValue(0.5));
    TempoMap map;
    envelope.rebuildTempoMap(map, context.get());
    // The flag makes the test fail when no node starts at 200; without it the checks inside the
    // loop would be skipped in silence.
    bool found = false;
    for (int32 i = 0; i < map.countNodes(); i++) {
        const TempoNode& node = map.getNode(i);
        if (node.start == 200.0) {
            found = true;
            EXPECT_TRUE(node.hasFixedStart());
            EXPECT_EQ(node.startSeconds, 30.0);
        }
    }
    EXPECT_TRUE(found);
}

// Refilling replaces the old points, so the one at 9.0 must go. The map has nodes at 0 and 4.0,
// and the change at 4.0 becomes two points at the same position. The first ends the old tempo and
// the second starts the new one, which keeps a step from turning into a ramp.
TEST(TempoEnvelopeTest, RefillFromNodes) {
    TempoMap map;
    {
        TempoMap::EditScope edit(map);
        map.setTempo(4.0, 1.0);
    }
    TempoEnvelope envelope;
    envelope.addPoint(9.0, 0.0);
    envelope.refillFromTempoMap(map);
    std::vector<std::pair<double, double>> points;
    for (const EnvelopePoint* p = envelope.firstPoint(); p; p = Envelope::nextPoint(p))
        points.emplace_back(p->getStartTime(), TempoEnvelope::valueToSecondsPerQuarter(p->value));
    // One point for the first node and two for the change at 4.0 make three.
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].first, 0.0);
    EXPECT_NEAR(points[0].second, 0.5, 1e-12);
    EXPECT_EQ(points[1].first, 4.0);
    EXPECT_EQ(points[2].first, 4.0);
    EXPECT_NEAR(points[2].second, 1.0, 1e-12);
}

}  // namespace

namespace tempo_map_envelope {

using namespace Quorix;

// The configuration switches the envelope on for maps made while it is on.
class TempoMapEnvelopeTest : public ::testing::Test {
protected:
    TempoMapEnvelopeTest() { Registry::instance().setValue("Media.Tempo", "envelopeEnabled", Variant(int64(1))); }
    // The destructor also runs when an ASSERT leaves a test early, so the setting does not stay on
    // for later tests in the process that expect maps without an envelope.
    ~TempoMapEnvelopeTest() override { Registry::instance().setValue("Media.Tempo", "envelopeEnabled", Variant(int64(0))); }
};

TEST_F(TempoMapEnvelopeTest, NewMapHasOnePointAndOneNode) {
    TempoMap map;
    ASSERT_NE(map.getEnvelope(), nullptr);
    ASSERT_EQ(map.getEnvelope()->count(), 1);
    // This value is 120 per minute and so agrees with the 0.5 seconds per quarter of the single
    // node below.
    EXPECT_EQ(map.getEnvelope()->firstPoint()->value, 0.28205128205128205);
    ASSERT_EQ(map.countNodes(), 1);
    EXPECT_EQ(map.getNode(0).startTempo, 0.5);
    TempoMap copy(map);
    ASSERT_NE(copy.getEnvelope(), nullptr);
    // The copy must have an envelope of its own; a shared one would let edits to one map change
    // the other.
    EXPECT_NE(copy.getEnvelope(), map.getEnvelope());
}

TEST_F(TempoMapEnvelopeTest, StoredPointsComeBackAndRebuildTheNodes) {
    TempoMap map;
    // The new map already has a point at 0 with 120 per minute, so this second point creates a
    // ramp down to 60.
    map.getEnvelope()->addPoint(4.0, TempoEnvelope::secondsPerQuarterToValue(1.0));
    map.rebuildFromEnvelope(nullptr);
    const int32 ramp = map.countNodes();
    // More than two nodes prove that a ramp was built; otherwise the comparison with the loaded
    // map would show little.
    ASSERT_GT(ramp, 2) << "a ramp from 120 to 60 per minute";
    auto stored = AutoPtr<Attributes>::adopt(new Attributes);
    ASSERT_TRUE(map.save(Storage(stored.get())));
    ASSERT_TRUE(stored->containsAttribute("envelope"));

    TempoMap loaded;
    ASSERT_TRUE(loaded.load(Storage(stored.get())));
    // The loaded map began with one point of its own, so a count of 2 shows that loading replaces
    // points and does not add to them.
    EXPECT_EQ(loaded.getEnvelope()->count(), 2);
    loaded.rebuildFromEnvelope(nullptr);
    ASSERT_EQ(loaded.countNodes(), ramp);
    EXPECT_EQ(loaded.getNode(ramp - 1).startTempo, map.getNode(ramp - 1).startTempo);

    // Stored nodes without points refill the envelope.
    TempoMap plain;
    {
        TempoMap::EditScope edit(plain);
        plain.setTempo(8.0, 1.0);
    }
    auto nodes = AutoPtr<Attributes>::adopt(new Attributes);
    plain.save(Storage(nodes.get()));
    // What remains are nodes alone, the form that a map without an envelope saves.
    nodes->removeAttribute("envelope");
    TempoMap refilled;
    ASSERT_TRUE(refilled.load(Storage(nodes.get())));
    // Nodes at 0 and 8.0 give one point for the start and two for the step.
    EXPECT_EQ(refilled.getEnvelope()->count(), 3);
}

// One row describes an archive format, and the tests below run once for each row.
struct EnvelopeArchive {
    const char* name;
    // The factory is called twice per round trip, for a writer and for a reader. The archive is
    // owned by the caller but works on a stream it is merely lent, so the stream has to outlive
    // it.
    std::function<std::unique_ptr<Archive>(IStream*)> make;
    int32 flags;
};

const EnvelopeArchive kEnvelopeArchives[] = {
    {"Xml", [](IStream* s) { return std::make_unique<XmlArchive>(s); }, 0},
    {"Binary", [](IStream* s) { return std::make_unique<BinaryArchive>(s); }, 0},
    {"JsonSets", [](IStream* s) { return std::make_unique<JsonArchive>(s); }, 0},
};

class EnvelopeArchiveTest : public ::testing::TestWithParam<EnvelopeArchive> {
protected:
    // Saves into a memory stream and loads the same bytes with a second archive, so nothing can
    // pass through the state of the writer. A failed ASSERT ends this helper but not the calling
    // test, which then goes on to compare an object that was not fully loaded.
    void roundTrip(const CString& root, const Object& saved, Object& loaded, const AllowedClasses& allowed) {
        MemoryStream stream;
        auto writer = GetParam().make(&stream);
        writer->flags = GetParam().flags;
        ASSERT_TRUE(writer->saveObject(root, saved));
        // Writing leaves the stream at its end, so the reader needs it set back to the start.
        stream.seek(0, IStream::kSeekSet);
        auto reader = GetParam().make(&stream);
        reader->flags = GetParam().flags;
        ASSERT_TRUE(reader->loadObject(root, loaded, allowed)) << Quorix::Test::toUTF8(reader->getError().message);
    }
};

// "class@start=value" of every point.
std::string describePoints(const Envelope& envelope) {
    // The value is written as getVertical gives it, in whole ten-thousandths, so 0.25 appears as
    // 2500 and tiny differences from number formatting do not count. Two envelopes with equal text
    // agree in class, order and position to six decimals.
    std::string out;
    for (const EnvelopePoint* p = envelope.firstPoint(); p; p = Envelope::nextPoint(p))
        out += std::string(p->getClass()->getName()) + "@" + std::to_string(p->getStartTime()) + "=" +
               std::to_string(p->getVertical()) + " ";
    return out;
}

TEST_P(EnvelopeArchiveTest, HeaderAndPointsComeBack) {
    Envelope envelope;
    envelope.stepCount = 8;
    envelope.envelopeFlags = Envelope::kBipolar | Envelope::kAutoReset;
    envelope.addPoint(0.0, 0.25);
    auto* bent = new EnvelopeBendPoint;
    bent->setStartTime(2.0);
    bent->value = -0.5;
    bent->curveType = 3;
    bent->bend = 0.75;
    ASSERT_TRUE(envelope.addEvent(bent));
    // This point shares position 2.0 with the bend point and was added later, so the archive must
    // also keep the order of equal positions.
    envelope.addPoint(2.0, 1.0);

    Envelope loaded;
    // A step count that is neither the default nor the saved 8 shows that the loaded header really
    // replaces it.
    loaded.stepCount = 99;
    // The list names only EnvelopePoint, yet the bend point has to be let through as well.
    roundTrip("Envelope", envelope, loaded, AllowedClasses(&EnvelopePoint::metaClass));
    EXPECT_EQ(loaded.stepCount, 8u);
    EXPECT_EQ(loaded.envelopeFlags, uint32(Envelope::kBipolar | Envelope::kAutoReset));
    EXPECT_EQ(describePoints(loaded), describePoints(envelope));
    // The bend point is second, after the point at 0. The cast gives null if it came back as a
    // plain point, so it is asserted before its fields are read.
    const auto* bentBack = dynamic_cast<const EnvelopeBendPoint*>(Envelope::nextPoint(loaded.firstPoint()));
    ASSERT_NE(bentBack, nullptr);
    EXPECT_EQ(bentBack->curveType, 3u);
    EXPECT_EQ(bentBack->bend, 0.75);
}

// The setting is read when a map is made, so it is on just while both maps are constructed. The
// map to be loaded needs it too, or it would have no envelope to receive the points. This test
// uses the archive fixture, so it must switch the setting off itself.
TEST_P(EnvelopeArchiveTest, TempoMapKeepsItsEnvelopePoints) {
    Registry::instance().setValue("Media.Tempo", "envelopeEnabled", Variant(int64(1)));
    TempoMap map;
    TempoMap loaded;
    Registry::instance().setValue("Media.Tempo", "envelopeEnabled", Variant(int64(0)));
    map.getEnvelope()->addPoint(4.0, TempoEnvelope::secondsPerQuarterToValue(1.0));
    map.getEnvelope()->stepCount = 2;
    map.rebuildFromEnvelope(nullptr);

    roundTrip("TempoMap", map, loaded, MediaTimeContext::getAllowedClasses());
    EXPECT_EQ(describePoints(*loaded.getEnvelope()), describePoints(*map.getEnvelope()));
    EXPECT_EQ(loaded.getEnvelope()->stepCount, 2u);
    // The nodes are built anew from the loaded points, so equal nodes show that the points carry
    // enough to reproduce the tempo.
    loaded.rebuildFromEnvelope(nullptr);
    ASSERT_EQ(loaded.countNodes(), map.countNodes());
    for (int32 i = 0; i < map.countNodes(); i++)
        EXPECT_DOUBLE_EQ(loaded.getNode(i).startTempo, map.getNode(i).startTempo) << i;
}

// Each archive name becomes part of the test name, so it must be unique and made of characters
// that GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Archives, EnvelopeArchiveTest, ::testing::ValuesIn(kEnvelopeArchives),
                         [](const auto& info) { return std::string(info.param.name); });

// Saved to attributes in memory, the points stay in their envelope; another loads copies.
TEST(EnvelopeTest, SavedInMemoryLoadsIntoAnother) {
    Envelope envelope;
    envelope.addPoint(1.0, 0.5);
    envelope.addPoint(2.0, 0.25);
    auto stored = AutoPtr<Attributes>::adopt(new Attributes);
    ASSERT_TRUE(envelope.save(Storage(stored.get())));
    Envelope other;
    ASSERT_TRUE(other.load(Storage(stored.get())));
    EXPECT_EQ(describePoints(other), describePoints(envelope));
    EXPECT_NE(other.firstPoint(), envelope.firstPoint());
    // The original point must still belong to the first envelope; loading may not move it into the
    // other list.
    EXPECT_EQ(envelope.firstPoint()->getList(), &envelope);
}

TEST(EnvelopeTest, TakesOnlyPoints) {
    Envelope envelope;
    // The AutoPtr keeps the event, since a refused addEvent leaves ownership with the caller.
    auto other = AutoPtr<TimeEvent>::adopt(new TimeEvent);
    EXPECT_FALSE(envelope.addEvent(other.get()));
    EXPECT_TRUE(envelope.isEmpty());
}

// With the setting off a map has no envelope, so getEnvelope must be checked for null, and nothing
// is stored for it.
TEST(TempoMapWithoutEnvelopeTest, OffByDefault) {
    TempoMap map;
    EXPECT_EQ(map.getEnvelope(), nullptr);
    auto stored = AutoPtr<Attributes>::adopt(new Attributes);
    map.save(Storage(stored.get()));
    EXPECT_FALSE(stored->containsAttribute("envelope"));
}

}  // namespace tempo_map_envelope

namespace tempo_envelope_signals {

using namespace Quorix;

// The envelope hands "TransactionDone" to its observers but not "changed", so the listener hears
// one message out of two.
TEST(TempoEnvelopeSignalTest, PassesTransactionDoneOn) {
    struct Listener : Object {
        std::vector<std::string> heard;
        void notify(ISubject*, const IMessage& message) override { heard.push_back(message.getID().text()); }
    };
    auto envelope = adopt(new TempoEnvelope);
    auto listener = adopt(new Listener);
    envelope->addObserver(listener.get());
    envelope->notify(nullptr, Message(CString("TransactionDone")));
    envelope->notify(nullptr, Message(CString("changed")));
    EXPECT_EQ(listener->heard, std::vector<std::string>{"TransactionDone"});
    // The listener is declared after the envelope and so destroyed before it, which is why it is
    // removed first.
    envelope->removeObserver(listener.get());
}

}  // namespace tempo_envelope_signals

namespace tempo_envelope_zones {

using namespace Quorix;

// Each pair is a point's start and whether it is marked as the start of a time zone.
std::vector<std::pair<double, bool>> pointsOf(const TempoEnvelope& envelope) {
    std::vector<std::pair<double, bool>> out;
    for (const EnvelopePoint* p = envelope.firstPoint(); p; p = Envelope::nextPoint(p))
        out.emplace_back(p->getStartTime(), p->isFlag(EnvelopePoint::kTimeZoneStart));
    return out;
}

// The zone positions are seconds at 400 quarters per minute, so 90 seconds is quarter 600. The
// point at 450 lies in the gap between 400 and 600; it goes, but its value 0.3 moves to a new
// marked point at 200. The point at 700 lies inside zone B and stays, and zone B gets no start
// point of its own. The point at 0 stays although it precedes the first zone.
TEST(TempoEnvelopeZonesTest, PointsFitTheZones) {
    auto context = adopt(new MediaTimeContext);
    context->getTimeZoneMap().addZone(TimeZone(30.0, 60.0, String::fromASCII("A")));   // quarters 200 .. 400
    context->getTimeZoneMap().addZone(TimeZone(90.0, 120.0, String::fromASCII("B")));  // quarters 600 .. 800
    auto envelope = adopt(new TempoEnvelope);
    envelope->addPoint(-5.0, 0.1);   // far before the time line: goes
    envelope->addPoint(0.0, 0.2);
    envelope->addPoint(450.0, 0.3);  // between the zones: goes, after giving zone A its start
    envelope->addPoint(700.0, 0.4);
    envelope->addPoint(900.0, 0.5);  // after the last zone: goes
    envelope->alignToTimeZones(context.get());
    EXPECT_EQ(pointsOf(*envelope), (std::vector<std::pair<double, bool>>{{0.0, false}, {200.0, true}, {700.0, false}}));
    EXPECT_EQ(envelope->firstPoint()->value, 0.2);
    EXPECT_EQ(Envelope::nextPoint(envelope->firstPoint())->value, 0.3);

    // Without a context or zones nothing changes.
    auto untouched = adopt(new TempoEnvelope);
    // This point would be removed if the alignment ran, so the count of 1 below proves that both
    // calls did nothing.
    untouched->addPoint(-5.0, 0.1);
    untouched->alignToTimeZones(nullptr);
    untouched->alignToTimeZones(adopt(new MediaTimeContext).get());
    EXPECT_EQ(untouched->count(), 1);
}

}  // namespace tempo_envelope_zones
