/*
 * Checks how musical time is converted and stored: seconds, samples, frames and quarters through a
 * context, the tempo and time signature maps behind it, time values that carry their context, and
 * the script properties and class records of these types. Tests that need a context make a fresh
 * one and rely on its defaults of 44100 samples per second, 25 frames per second, 0.5 seconds per
 * quarter and 4/4. Map changes go between the start and end of an edit, and readers see them only
 * once the outermost edit has ended, so checks mostly follow a closed scope. Positions are in
 * quarters from the song's start, and a tempo is a duration in seconds per quarter, so a smaller
 * number is faster.
 */
#include "quorix/music/mediatimecontext.h"
#include "quorix/music/mediatimeparams.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/message.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Quorix;

namespace {

using namespace TimeFormats;

AutoPtr<MediaTimeContext> newContext() {
    return AutoPtr<MediaTimeContext>::adopt(new MediaTimeContext);
}

// Replaces the tempo map's nodes with the given ones inside one edit.
void setTempoNodes(MediaTimeContext& context, std::initializer_list<TempoNode> nodes) {
    TempoMap& map = context.getTempoMap();
    // One scope covers removal and insertion, so readers go from the old list straight to the new
    // one and never meet a map without nodes.
    TempoMap::EditScope edit(map);
    // Counting upwards while removing works because countNodes and getNode go on reading the old
    // list until the scope ends. If the list shrank during the loop, the indices would skip nodes.
    for (int32 i = 0; i < map.countNodes(); i++)
        EXPECT_TRUE(map.removeNode(map.getNode(i)));
    for (const TempoNode& node : nodes)
        map.insertNode(node);
}

// Builds a node that holds one tempo throughout. The tempo is seconds per quarter: 0.5 is 120
// quarters per minute, 0.25 is 240. Start and end tempo are set alike so that the node describes
// no change.
TempoNode constantNode(double start, double tempo, int32 id = 0) {
    TempoNode node;
    node.start = start;
    node.startTempo = node.endTempo = tempo;
    node.id = id;
    return node;
}

// Builds a node whose tempo moves evenly from startTempo at start to endTempo at end. It begins as
// a constant node, so the end tempo has to be overwritten afterwards, and the end position must be
// given because the ramp's slope depends on it.
TempoNode rampNode(double start, double end, double startTempo, double endTempo) {
    TempoNode node = constantNode(start, startTempo);
    node.curveType = TempoNode::kRamp;
    node.end = end;
    node.endTempo = endTempo;
    return node;
}

// One conversion with its expected result; the text names the case in the trace when a check
// fails.
struct ConversionCase {
    const char* what;
    double value;
    TimeFormat from;
    TimeFormat to;
    double expected;
};

// The expected values follow from the defaults. For 88200 samples: 88200 / 44100 = 2 seconds,
// times 25 = 50 frames. For 50 frames: 2 seconds / 0.5 = 4 quarters. Positions before zero use the
// first tempo, so -2 quarters are -1 second. An unknown format on either side yields 0, not the
// value passed in.
TEST(MediaTimeContextTest, ConvertsBetweenFormatsWithTheDefaults) {
    const ConversionCase cases[] = {
        {"a second in samples", 1.0, kSeconds, kSamples, 44100.0},
        {"a second in frames at 25 fps", 1.0, kSeconds, kFrames, 25.0},
        {"a second in quarters at 120 per minute", 1.0, kSeconds, kMusical, 2.0},
        {"a quarter in seconds", 1.0, kMusical, kSeconds, 0.5},
        {"a bar in samples", 4.0, kMusical, kSamples, 88200.0},
        {"samples in frames", 88200.0, kSamples, kFrames, 50.0},
        {"frames in quarters", 50.0, kFrames, kMusical, 4.0},
        {"negative quarters extend the first tempo", -2.0, kMusical, kSeconds, -1.0},
        {"negative seconds", -1.5, kSeconds, kMusical, -3.0},
        {"equal formats", 10.0, kSamples, kSamples, 10.0},
        {"from an unknown format", 10.0, 7, kSeconds, 0.0},
        {"into an unknown format", 10.0, kSeconds, 4, 0.0},
    };
    auto context = newContext();
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(context->convert(c.value, c.from, c.to), c.expected);
    }
}

// Conversions past a change add up the nodes before it. Quarter 12 is 8 * 0.5 = 4 seconds for the
// first node plus 4 * 0.25 = 1 second for the second, so 5 seconds, which is 125 frames at 25 per
// second.
TEST(MediaTimeContextTest, ConvertsAcrossTempoChanges) {
    auto context = newContext();
    {
        // The scope has its own block because the conversions below would still use the old tempo
        // while it is open.
        TempoMap::EditScope edit(context->getTempoMap());
        context->getTempoMap().setTempo(8.0, 0.25);  // 240 quarters per minute from bar 3
    }
    const ConversionCase cases[] = {
        {"before the change", 4.0, kMusical, kSeconds, 2.0},
        {"at the change", 8.0, kMusical, kSeconds, 4.0},
        {"after the change", 12.0, kMusical, kSeconds, 5.0},
        {"seconds after the change", 5.0, kSeconds, kMusical, 12.0},
        {"samples after the change", 44100.0 * 5.0, kSamples, kMusical, 12.0},
        {"quarters into frames", 12.0, kMusical, kFrames, 125.0},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(context->convert(c.value, c.from, c.to), c.expected);
    }
    // A node owns its start but not its end: just before quarter 8 the old tempo holds, at 8
    // itself the new one.
    EXPECT_DOUBLE_EQ(context->getTempo(7.99), 0.5);
    EXPECT_DOUBLE_EQ(context->getTempo(8.0), 0.25);
    EXPECT_EQ(context->getTempoMap().countNodes(), 2);
}

TEST(MediaTimeContextTest, SampleRateAndFrameTypeEnterTheConversions) {
    auto context = newContext();
    ASSERT_TRUE(context->setSampleRate(48000.0, 48000.0));
    // Drop frame does not enter the conversion: one second is still 30 frames, as the type's rate
    // says.
    context->setFrameType(3);  // 30 fps, drop frame
    EXPECT_DOUBLE_EQ(context->convert(1.0, kSeconds, kSamples), 48000.0);
    EXPECT_DOUBLE_EQ(context->convert(1.0, kSeconds, kFrames), 30.0);
    // Zero, negative, NaN and infinite rates are refused as a whole: the call returns false and
    // the 48000 set before stays in force.
    for (double refused : {0.0, -44100.0, double(NAN), double(INFINITY)}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(context->setSampleRate(refused, 44100.0));
        EXPECT_DOUBLE_EQ(context->getSampleRate(), 48000.0);
    }
}

// A clone needs tempo and time signature maps of its own. Both are edited on the copy and then
// read on both sides: a quarter lasts 1 second in the copy and still 0.5 in the original. Sharing
// either map would let the edits show in both.
TEST(MediaTimeContextTest, CloneIsIndependent) {
    auto context = newContext();
    auto copy = AutoPtr<MediaTimeContext>::adopt(static_cast<MediaTimeContext*>(context->clone()));
    ASSERT_NE(copy, nullptr);
    {
        TempoMap::EditScope edit(copy->getTempoMap());
        copy->getTempoMap().setTempo(0.0, 1.0);
    }
    copy->getTimeSignatureMap().beginEdit();
    copy->getTimeSignatureMap().setTimeSignature(0.0, 3, 4);
    copy->getTimeSignatureMap().endEdit();
    EXPECT_DOUBLE_EQ(copy->convert(1.0, kMusical, kSeconds), 1.0);
    EXPECT_DOUBLE_EQ(context->convert(1.0, kMusical, kSeconds), 0.5);
    EXPECT_EQ(copy->getTimeSignature(0.0).numerator, 3);
    EXPECT_EQ(context->getTimeSignature(0.0).numerator, 4);
}

// Seconds over a ramp are its quarters times the mean tempo. The whole ramp takes 4 * (0.5 + 0.25)
// / 2 = 1.5 seconds. At quarter 2 the tempo has reached 0.375, so the first half takes 2 * (0.5 +
// 0.375) / 2 = 0.875. Quarter 8 adds 4 * 0.25 = 1 second of the constant node, giving 2.5.
TEST(TempoMapTest, RampsAndFixedStarts) {
    auto context = newContext();
    setTempoNodes(*context, {rampNode(0.0, 4.0, 0.5, 0.25), constantNode(4.0, 0.25, 1)});
    // The reference stays good across the second call of setTempoNodes below, which swaps the
    // nodes inside this map and leaves the map object in place.
    const TempoMap& map = context->getTempoMap();
    EXPECT_DOUBLE_EQ(map.quartersToSeconds(4.0), 1.5);
    EXPECT_DOUBLE_EQ(map.secondsToQuarters(1.5), 4.0);
    EXPECT_DOUBLE_EQ(map.quartersToSeconds(2.0), 0.875);  // 0.5 s per quarter easing to 0.375
    // Within a ramp, seconds grow with the square of the quarters, so the way back is checked with
    // a small tolerance and not to the last digit.
    EXPECT_NEAR(map.secondsToQuarters(0.875), 2.0, 1e-12);
    EXPECT_DOUBLE_EQ(map.getTempoAt(2.0), 0.375);
    EXPECT_DOUBLE_EQ(map.quartersToSeconds(8.0), 2.5);

    // A node whose start in seconds is fixed: the node before ends there, whatever its tempo.
    TempoNode fixed = constantNode(8.0, 0.5, -2);
    // The tempo of the node before would put quarter 8 at 8 * 0.5 = 4 seconds; the fixed start
    // puts it at 10. Quarter 7 still reads 3.5, so the time jumps at the node, and counting goes
    // on from there: quarter 10 is 10 + 2 * 0.5 = 11.
    fixed.startSeconds = 10.0;
    setTempoNodes(*context, {constantNode(0.0, 0.5), fixed});
    EXPECT_DOUBLE_EQ(map.quartersToSeconds(7.0), 3.5);
    EXPECT_DOUBLE_EQ(map.quartersToSeconds(8.0), 10.0);
    EXPECT_DOUBLE_EQ(map.quartersToSeconds(10.0), 11.0);
    EXPECT_DOUBLE_EQ(map.secondsToQuarters(11.0), 10.0);
    // The end in seconds of the node before is taken from the fixed start and not from its own
    // tempo.
    EXPECT_DOUBLE_EQ(map.getNodeAt(0.0)->endSeconds, 10.0);
}

// A lookup finds a node for any of these positions. Before the song and for NaN it gives the first
// node, on a boundary the node that starts there, and far out, at the end marker and at infinity
// the last one. Callers can thus use the result without a range check of their own.
TEST(TempoMapTest, LookupsAtTheEnds) {
    auto context = newContext();
    {
        TempoMap::EditScope edit(context->getTempoMap());
        context->getTempoMap().setTempo(4.0, 0.25);
        context->getTempoMap().setTempo(8.0, 1.0);
    }
    const TempoMap& map = context->getTempoMap();
    struct Case {
        double position;
        double expectedStart;
    } cases[] = {{-1.0, 0.0}, {NAN, 0.0}, {0.0, 0.0}, {3.999, 0.0}, {4.0, 4.0},
                 {7.5, 4.0},  {8.0, 8.0}, {1e9, 8.0}, {kMediaTimeEnd, 8.0}, {INFINITY, 8.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        ASSERT_NE(map.getNodeAt(c.position), nullptr);
        EXPECT_EQ(map.getNodeAt(c.position)->start, c.expectedStart);
    }
    // The last node has no successor to end it, so both its ends hold the end marker.
    EXPECT_EQ(map.getNodeAt(8.0)->end, kMediaTimeEnd);
    EXPECT_EQ(map.getNodeAt(8.0)->endSeconds, kMediaTimeEnd);
}

// Edits nest. Closing the inner scope publishes nothing while the outer one is open, so several
// functions can each open a scope and still make one change together.
TEST(TempoMapTest, EditsShowWhenTheOutermostScopeEnds) {
    auto context = newContext();
    TempoMap& map = context->getTempoMap();
    {
        TempoMap::EditScope outer(map);
        {
            TempoMap::EditScope inner(map);
            map.setTempo(0.0, 0.25);
        }
        EXPECT_DOUBLE_EQ(map.getTempoAt(0.0), 0.5) << "readers see the old list while an edit is open";
    }
    EXPECT_DOUBLE_EQ(map.getTempoAt(0.0), 0.25);
    EXPECT_EQ(map.countNodes(), 1) << "a node starting at the position changes; none is added";
    {
        TempoMap::EditScope edit(map);
        map.setTempo(4.0, 1.0);
        // Cancelling drops what was set inside this scope, so the node at quarter 4 never reaches
        // readers.
        edit.cancel();
    }
    EXPECT_EQ(map.countNodes(), 1) << "a cancelled edit changes nothing";
    {
        TempoMap::EditScope edit(map);
        // Each of these calls is ignored without an error: first a position before the song, then
        // a tempo of zero, a negative one and NaN. The map keeps its single node.
        map.setTempo(-4.0, 1.0);
        map.setTempo(4.0, 0.0);
        map.setTempo(4.0, -1.0);
        map.setTempo(4.0, NAN);
    }
    EXPECT_EQ(map.countNodes(), 1) << "negative positions and tempos that are no durations are ignored";
    // Going from seconds to quarters divides by the tempo, so a zero or NaN that had slipped in
    // would show here as a result that is not finite.
    EXPECT_TRUE(std::isfinite(context->convert(100.0, kSeconds, kMusical)));
}

// A position in quarters with the bar, beat, sixteenth, remainder and sign it should read as.
struct PositionCase {
    double quarters;
    MusicalPosition expected;
};

// Converts each position through the given context and compares field by field, so a failure names
// the field that is off.
void expectPositions(const MediaTimeContext& context, std::initializer_list<PositionCase> cases) {
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(c.quarters);
        MusicalPosition position;
        // MediaTime takes a pointer to a mutable context, hence the cast. The context is only read
        // here.
        context.getMusicalPosition(position, MediaTime(const_cast<MediaTimeContext*>(&context), kMusical, c.quarters));
        EXPECT_EQ(position.bar, c.expected.bar);
        EXPECT_EQ(position.beat, c.expected.beat);
        EXPECT_EQ(position.sixteenth, c.expected.sixteenth);
        EXPECT_EQ(position.remainder, c.expected.remainder);
        EXPECT_EQ(position.sign, c.expected.sign);
    }
}

TEST(MediaTimeContextTest, MusicalPositionsInFourFour) {
    auto context = newContext();
    // Bars, beats and sixteenths count from 1; the remainder counts hundredths of a sixteenth from
    // 0 and is cut off, not rounded. Quarter 5.5 is 1.5 into bar 2: beat 2, then half a beat,
    // which is the third sixteenth. For 4.01, 0.01 quarters are 0.04 sixteenths, so the remainder
    // is 4. A negative time is split by its magnitude, with the sign kept apart.
    expectPositions(*context, {
                                  {0.0, {1, 1, 1, 0, 1}},
                                  {4.0, {2, 1, 1, 0, 1}},
                                  {4.25, {2, 1, 2, 0, 1}},
                                  {4.01, {2, 1, 1, 4, 1}},
                                  {5.5, {2, 2, 3, 0, 1}},
                                  {0.2499, {1, 1, 1, 99, 1}},  // would round to 100
                                  {-0.5, {1, 1, 3, 0, -1}},
                              });
    // A time in seconds reads through its context.
    MusicalPosition position;
    context->getMusicalPosition(position, MediaTime(context.get(), kSeconds, 2.0));
    EXPECT_EQ(position.bar, 2);
    // Before the song, bar starts round down and not toward zero: -1 lies in the bar from -4 to 0.
    EXPECT_DOUBLE_EQ(context->getBarStart(-1.0), -4.0);
    EXPECT_DOUBLE_EQ(context->getBarStart(6.5), 4.0);
}

TEST(MediaTimeContextTest, BarStartsAreExactOnAndNextToBarLines) {
    // Against the remainder of the bar's length taken by fmod: the same bits, on bar lines,
    // one unit of the last place either side of them, far into the song and for signatures
    // whose bars are no whole number of quarters (or no whole number of 64ths).
    struct Signature {
        int32 numerator;
        int32 denominator;
    };
    // Only the first element names its type, which lets the compiler deduce the list's type; the
    // other braces are then converted to it.
    for (const Signature sig : {Signature{4, 4}, {7, 8}, {5, 16}, {13, 32}, {3, 128}, {5, 3}}) {
        auto context = newContext();
        TimeSignatureMap& map = context->getTimeSignatureMap();
        map.beginEdit();
        map.setTimeSignature(0.0, sig.numerator, sig.denominator);
        map.endEdit();
        // The expected length comes from the signature read back, so the comparison also holds
        // where the map stores something other than what it was given.
        const TimeSignature taken = context->getTimeSignature(0.0);  // as the map takes it
        // A bar's length in quarters: 7/8 gives 4 / 8 * 7 = 3.5 and 5/16 gives 1.25. Keep the
        // order of the operations, as the results are compared without tolerance.
        const double length = 4.0 / taken.denominator * taken.numerator;
        for (double bars : {0.0, 1.0, 3.0, 1000.0, 123457.0, 4e9, 1e12}) {
            const double line = bars * length;
            // These positions are never negative, and the formula below needs that: fmod takes the
            // sign of its first argument, so subtracting it would round negative positions toward
            // zero and not down to the bar's start.
            for (double q : {line, std::nextafter(line, 0.0), std::nextafter(line, 1e300), line + length * 0.37,
                             line + 0.1}) {
                // The remainder from fmod is exact, which leaves the subtraction as the only step
                // that rounds. That is why it can serve as the reference for an exact comparison,
                // even 1e12 bars into the song.
                const double expected = q - std::fmod(q, length);
                EXPECT_EQ(context->getBarStart(q), expected)
                    << sig.numerator << "/" << sig.denominator << " at " << q;
                double barLength = 0.0;
                EXPECT_EQ(context->getBarStart(q, barLength), expected)
                    << sig.numerator << "/" << sig.denominator << " at " << q;
                EXPECT_EQ(barLength, length) << sig.numerator << "/" << sig.denominator << " at " << q;
            }
        }
    }
}

// The bar's start with its length from one look-up: the signature's bar length at that start,
// before the song, on and next to the changes, and inside a bar that a change cuts short.
TEST(MediaTimeContextTest, ABarsStartComesWithTheLengthOfItsSignature) {
    auto context = newContext();
    TimeSignatureMap& map = context->getTimeSignatureMap();
    map.beginEdit();
    map.setTimeSignature(8.0, 3, 4);
    map.setTimeSignature(14.0, 7, 8);
    // Bars of 3.5 quarters from 14 begin at 17.5, 21, 24.5 and 28, so a change at 31 takes effect
    // at 28. With bars of 1.25 from there, position 31 lies in the bar that starts at 30.5.
    map.setTimeSignature(31.0, 5, 16);  // inside a 7/8 bar: starts on its bar line
    map.endEdit();
    for (double q : {-9.5, -4.0, 0.0, 3.99, 7.999999, 8.0, 8.5, 11.0, 13.9999999, 14.0, 17.5, 20.9, 30.99, 31.0, 31.2,
                     33.0, 1e9}) {
        // No bar has a negative length, so a call that failed to write the length would show up.
        double barLength = -1.0;
        const double start = context->getBarStart(q, barLength);
        // The overload with a length and the one without must agree to the last bit, since callers
        // may mix them. The expected length is then worked out from the signature in force at the
        // bar's start.
        EXPECT_EQ(start, context->getBarStart(q)) << q;
        const TimeSignature at = context->getTimeSignature(start);
        EXPECT_EQ(barLength, 4.0 / at.denominator * at.numerator) << q;
    }
}

// The denominator sets the beat. In 6/8 a bar is 3 quarters and a beat half a quarter, so 3.5 is
// the second beat of bar 2 and 3.75 the second sixteenth of that beat. With 3/4 from quarter 8,
// bar 3 starts at 8 and bar 4 at 11.
TEST(MediaTimeContextTest, MusicalPositionsFollowTheTimeSignatures) {
    auto context = newContext();
    TimeSignatureMap& map = context->getTimeSignatureMap();
    map.beginEdit();
    map.setTimeSignature(0.0, 6, 8);
    map.endEdit();
    expectPositions(*context, {{3.0, {2, 1, 1, 0, 1}}, {3.5, {2, 2, 1, 0, 1}}, {3.75, {2, 2, 2, 0, 1}}});

    map.beginEdit();
    map.setTimeSignature(0.0, 4, 4);
    map.setTimeSignature(8.0, 3, 4);  // bar 3 onwards
    map.endEdit();
    expectPositions(*context, {{7.0, {2, 4, 1, 0, 1}}, {8.0, {3, 1, 1, 0, 1}}, {11.0, {4, 1, 1, 0, 1}}});
    MediaTime time(context.get(), kMusical, 0.0);
    // A round trip returns the same time only for positions a MusicalPosition can hold. Its finest
    // step is a hundredth of a sixteenth, 0.0025 quarters: 14.01 is four such steps past a bar
    // line and survives, while 0.2499 would be cut down.
    for (double quarters : {0.0, 4.25, 7.0, 8.0, 9.5, 11.0, 14.01}) {
        SCOPED_TRACE(quarters);
        MusicalPosition position;
        context->getMusicalPosition(position, MediaTime(context.get(), kMusical, quarters));
        context->fromMusicalPosition(time, position);
        EXPECT_NEAR(time.getTime(), quarters, 1e-9);
    }
}

// A signature change takes effect at the start of the bar that contains its position. Segments
// count their bars from 0, unlike the positions shown to users, which start at 1.
TEST(TimeSignatureMapTest, ChangesSnapToBarLines) {
    auto context = newContext();
    TimeSignatureMap& map = context->getTimeSignatureMap();
    EXPECT_EQ(map.getSegmentAt(1e9).numerator, 4);
    // The last segment is open, which its end bar marks with the largest 32-bit signed number.
    EXPECT_EQ(map.getSegmentAt(1e9).endBar, 0x7FFFFFFF);

    map.beginEdit();
    map.setTimeSignature(6.0, 3, 4);
    map.endEdit();
    map.endEdit();  // a second end does not bring the old list back
    ASSERT_EQ(map.countSegments(), 2);
    EXPECT_DOUBLE_EQ(map.getSegment(1).start, 4.0) << "a change inside a bar starts with that bar";
    EXPECT_EQ(map.getSegment(1).startBar, 1);
    EXPECT_DOUBLE_EQ(map.getSegment(0).end, 4.0);

    map.beginEdit();
    map.reset();
    // The 3/4 change goes to bar 2 at quarter 8. The 2/4 change then shortens bar 1 to 2 quarters,
    // so bar 2 now begins at 4 + 2 = 6. Segments hold on to their bar numbers, and their starts in
    // quarters are worked out again.
    map.setTimeSignature(8.0, 3, 4);
    map.setTimeSignature(4.0, 2, 4);
    map.endEdit();
    ASSERT_EQ(map.countSegments(), 3);
    EXPECT_DOUBLE_EQ(map.getSegment(2).start, 6.0) << "later segments keep their bar numbers";
    EXPECT_EQ(map.getSegment(2).startBar, 2);
    EXPECT_EQ(map.getSegmentByBar(2).numerator, 3);
    EXPECT_EQ(map.getSegmentByBar(1).numerator, 2);

    // Invalid signatures change nothing.
    map.beginEdit();
    // The three calls fail for different reasons: a position before the song, a numerator of zero
    // and a denominator of zero. The last two would give a bar without length or a division by
    // zero.
    map.setTimeSignature(-1.0, 3, 4);
    map.setTimeSignature(1.0, 0, 4);
    map.setTimeSignature(1.0, 3, 0);
    map.endEdit();
    EXPECT_EQ(map.countSegments(), 3);
}

TEST(TimeSignatureMapTest, AnchoredSegmentsStayWhereTheyAre) {
    auto context = newContext();
    TimeSignatureMap& map = context->getTimeSignatureMap();
    map.beginEdit();
    map.setTimeSignature(8.0, 4, 4);
    TimeSignatureMapSegment anchored;
    anchored.start = 20.0;
    anchored.numerator = 5;
    // An anchored segment is held by its position in quarters, where others are held by their bar
    // number. The segment before it ends at the anchor.
    anchored.anchor = true;
    map.insertSegment(anchored);
    map.update();
    map.endEdit();
    ASSERT_EQ(map.countSegments(), 3);
    EXPECT_EQ(map.getSegment(2).startBar, 160);
    EXPECT_DOUBLE_EQ(map.getSegment(1).end, 20.0);

    // Changing the signature where a segment starts moves the later ones, up to an anchor.
    map.beginEdit();
    // Two bars of 3/4 now precede the segment that began at 8, so it moves to 6. The anchored one
    // stays at 20 and the segment between them grows to fill the gap.
    map.setTimeSignature(0.0, 3, 4);
    map.endEdit();
    EXPECT_DOUBLE_EQ(map.getSegment(1).start, 6.0);
    EXPECT_DOUBLE_EQ(map.getSegment(2).start, 20.0);
}

TEST(MediaTimeContextTest, ClockFields) {
    auto context = newContext();
    MediaTime time(context.get(), kSeconds, 0.0);
    // The fields are hours, minutes, seconds and milliseconds: 3600 + 2 * 60 + 3 + 0.004 =
    // 3723.004 seconds.
    context->fromClockTime(time, ClockFields{1, 2, 3, 4});
    EXPECT_DOUBLE_EQ(time.getTime(), 3723.004);

    ClockFields fields;
    // The clock is read from a musical time, so the tempo enters: -7446 * 0.5 = -3723 seconds. The
    // fields hold its magnitude.
    context->getClockTime(fields, MediaTime(context.get(), kMusical, -7446.0));  // -3723 s
    EXPECT_EQ(fields.hours, 1);
    EXPECT_EQ(fields.minutes, 2);
    EXPECT_EQ(fields.seconds, 3);
    EXPECT_EQ(fields.milliseconds, 0);
}

// An assignment converts with the context of the value being read, not that of the target. The
// target keeps its own format, and only its number changes.
TEST(MediaTimeTest, ReadsThroughTheContextOfTheValueRead) {
    auto context = newContext();
    const MediaTime bare(nullptr, kSeconds, 1.0);
    EXPECT_DOUBLE_EQ(bare.getSeconds(), 1.0);
    EXPECT_DOUBLE_EQ(bare.getMusical(), 0.0) << "no context, no conversion";

    MediaTime musical(context.get(), kMusical, 8.0);
    // The target has a context, but the source has none, so the seconds cannot be turned into
    // quarters: the 8 becomes 0 and is not kept.
    musical.assign(bare);
    EXPECT_DOUBLE_EQ(musical.getTime(), 0.0);
    musical.assign(MediaTime(context.get(), kSeconds, 1.0));
    EXPECT_DOUBLE_EQ(musical.getTime(), 2.0);
    EXPECT_EQ(musical.getFormat(), kMusical);

    MediaTime inSamples(context.get(), kSamples, 0.0);
    inSamples.setMusical(2.0);
    EXPECT_DOUBLE_EQ(inSamples.getTime(), 44100.0);
    MediaTime bareSamples(nullptr, kSamples, 5.0);
    // Setting a time in another format without a context leaves the old number alone, unlike
    // assign, which writes 0.
    bareSamples.setMusical(2.0);
    EXPECT_DOUBLE_EQ(bareSamples.getTime(), 5.0);

    // Comparisons work across formats. The musical time is 2 quarters, which is 1 second, so 0.9
    // is earlier, 1.0 is equal and 1.1 is later.
    EXPECT_TRUE(MediaTime(context.get(), kSeconds, 0.9) < musical);
    EXPECT_FALSE(MediaTime(context.get(), kSeconds, 1.0) < musical);
    EXPECT_TRUE(MediaTime(context.get(), kSeconds, 1.1) > musical);

    // A value keeps its context alive.
    MediaTime kept(context.get(), kSeconds, 1.0);
    // The value must still convert once the test's own pointer is gone, and a copy must do so
    // after the value it was made from has been overwritten. Each therefore has to hold a
    // reference of its own.
    context = nullptr;
    EXPECT_DOUBLE_EQ(kept.getSamples(), 44100.0);
    MediaTime copy = kept;
    kept = MediaTime();
    EXPECT_DOUBLE_EQ(copy.getFrames(), 25.0);
}

// The whole rate is the nominal count used for numbering frames: 30000 / 1001 gives 30. Drop frame
// does not follow from a fractional rate: types 3 and 12 have it at exactly 30 and 60, types 7 and
// 8 lack it at fractional rates. Types 14 and -1 read as 25 without drop frame, like type 1.
TEST(FrameTypeTest, RatesAndDropFrames) {
    struct Case {
        FrameType type;
        double rate;
        bool dropFrame;
        int32 wholeRate;
    } cases[] = {
        {0, 24.0, false, 24},  {1, 25.0, false, 25},   {3, 30.0, true, 30},
        {5, 30000.0 / 1001.0, true, 30}, {6, 75.0, false, 75}, {7, 24000.0 / 1001.0, false, 24},
        {8, 25000.0 / 1001.0, false, 25}, {10, 60000.0 / 1001.0, true, 60}, {12, 60.0, true, 60},
        {13, 60.0, false, 60}, {14, 25.0, false, 25}, {-1, 25.0, false, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(getFrameTypeRate(c.type), c.rate);
        EXPECT_EQ(isDropFrameType(c.type), c.dropFrame);
        EXPECT_EQ(getWholeFrameRate(c.type), c.wholeRate);
    }
}

TEST(MediaTimeTest, MaximaAndLengths) {
    auto context = newContext();
    MediaTime musical(context.get(), kMusical, 4.0);
    // The other time is converted to this one's format before comparing: 1 second is 2 quarters
    // and stays below 4, while 3 seconds are 6 quarters and replace it.
    musical.setMax(MediaTime(context.get(), kSeconds, 1.0));
    EXPECT_EQ(musical.getTime(), 4.0) << "an earlier time changes nothing";
    musical.setMax(MediaTime(context.get(), kSeconds, 2.0));
    EXPECT_EQ(musical.getTime(), 4.0) << "nor an equal one";
    musical.setMax(MediaTime(context.get(), kSeconds, 3.0));
    EXPECT_EQ(musical.getTime(), 6.0) << "a later one in this format";

    struct Case {
        const char* name;
        MediaTime time;
        MediaTimeLength length;
        double expected;
    };
    const Case cases[] = {
        {"a second on a musical time at 120 per minute", MediaTime(context.get(), kMusical, 3.0), {kSeconds, 1.0}, 5.0},
        {"equal formats", MediaTime(context.get(), kSamples, 10.0), {kSamples, -4.0}, 6.0},
        {"quarters on samples", MediaTime(context.get(), kSamples, 0.0), {kMusical, 2.0}, 44100.0},
        {"no context", MediaTime(nullptr, kSeconds, 10.0), {kMusical, 2.0}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MediaTime time = c.time;
        // addTo changes the time in place, so it works on a copy of the constant case. For the
        // first case, 1 second is 2 quarters, and 3 + 2 = 5. Where the formats differ and there is
        // no context, the result is 0; the time's format stays the same throughout.
        c.length.addTo(time);
        EXPECT_DOUBLE_EQ(time.getTime(), c.expected);
        EXPECT_EQ(time.getFormat(), c.time.getFormat());
    }
}

// Unlike positions, lengths count bars, beats and sixteenths from 0. The signature at the given
// position applies to the whole length: 9.25 quarters from 0 are measured in 4/4 although they
// reach past the change at quarter 8. From 8 they are three bars of 3 quarters, no full beat and
// one sixteenth.
TEST(MediaTimeContextTest, MusicalLengths) {
    auto context = newContext();
    TimeSignatureMap& map = context->getTimeSignatureMap();
    map.beginEdit();
    map.setTimeSignature(8.0, 6, 8);
    map.endEdit();
    struct Case {
        double quarters;
        double at;
        MusicalPosition length;
    } cases[] = {
        {9.25, 0.0, {2, 1, 1, 0, 1}},   // in 4/4: two bars, a beat and a sixteenth
        {9.25, 8.0, {3, 0, 1, 0, 1}},   // in 6/8: bars of 3 quarters, beats of an eighth
        {-5.0, 0.0, {1, 1, 0, 0, -1}},
        {0.01, 0.0, {0, 0, 0, 4, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.quarters << " at " << c.at);
        MusicalPosition length;
        const MediaTime at(context.get(), kMusical, c.at);
        // The length goes in as seconds, at 0.5 per quarter, so it must first be converted to
        // quarters before it can be split.
        context->getMusicalLength(length, MediaTime(context.get(), kSeconds, c.quarters * 0.5), at);
        EXPECT_EQ(length.bar, c.length.bar);
        EXPECT_EQ(length.beat, c.length.beat);
        EXPECT_EQ(length.sixteenth, c.length.sixteenth);
        EXPECT_EQ(length.remainder, c.length.remainder);
        EXPECT_EQ(length.sign, c.length.sign);
        MediaTime back(context.get(), kSeconds, 0.0);
        context->fromMusicalLength(back, at, length);
        EXPECT_NEAR(back.getTime(), c.quarters * 0.5, 1e-9) << "into the time's own format";
    }
}

TEST(MediaTimeContextTest, SegmentQueries) {
    auto context = newContext();
    {
        TempoMap::EditScope edit(context->getTempoMap());
        context->getTempoMap().setTempo(8.0, 0.25);
    }
    TempoSegmentInfo tempo;
    ASSERT_TRUE(context->getTempoSegment(tempo, 0));
    EXPECT_TRUE(tempo.fixed) << "the first segment";
    ASSERT_TRUE(context->getTempoSegment(tempo, 1));
    EXPECT_EQ(tempo.tempo, 0.25);
    EXPECT_EQ(tempo.start, 8.0);
    EXPECT_EQ(tempo.startSeconds, 4.0);
    EXPECT_FALSE(tempo.fixed);
    // An index past either end returns false and leaves the output as it was, so the values of
    // segment 1 are still there afterwards.
    EXPECT_FALSE(context->getTempoSegment(tempo, 2));
    EXPECT_FALSE(context->getTempoSegment(tempo, -1));
    EXPECT_EQ(tempo.start, 8.0) << "untouched";

    // The starting values match no segment, so the checks below can pass only if the call writes
    // both outputs.
    TimeSignature signature{9, 9};
    double start = -1.0;
    EXPECT_TRUE(context->getTimeSignatureSegment(signature, start, 0));
    EXPECT_EQ(signature.numerator, 4);
    EXPECT_EQ(start, 0.0);
    EXPECT_FALSE(context->getTimeSignatureSegment(signature, start, 1));
}

TEST(MediaTimeContextTest, ScriptFace) {
    auto context = newContext();
    TimeSignatureMap& map = context->getTimeSignatureMap();
    map.beginEdit();
    map.setTimeSignature(8.0, 3, 4);
    map.endEdit();
    Variant value;
    ASSERT_TRUE(context->getProperty(value, "sampleRate"));
    EXPECT_EQ(value.asDouble(), 44100.0);
    ASSERT_TRUE(context->getProperty(value, "nominalSampleRate"));
    EXPECT_EQ(value.asDouble(), 44100.0);
    ASSERT_TRUE(context->getProperty(value, "tempoMap"));
    // Scripts get the context's own maps and not copies, hence the comparison of addresses.
    EXPECT_EQ(nativeCast<TempoMap>(value.objectValue()), &context->getTempoMap());
    ASSERT_TRUE(context->getProperty(value, "timeSignatureMap"));
    EXPECT_EQ(nativeCast<TimeSignatureMap>(value.objectValue()), &map);
    // The frame type is not among the script properties, and the sample rate can be read there but
    // not set.
    EXPECT_FALSE(context->getProperty(value, "frameType"));
    EXPECT_FALSE(context->setProperty("sampleRate", Variant(48000.0)));

    const String text = String::fromASCII("text");
    struct Case {
        const char* method;
        Variant argument;
        double expected;
    } cases[] = {
        {"secondsToPpq", Variant(1.0), 2.0},
        {"ppqToSeconds", Variant(int64(4)), 2.0},
        {"getBarStart", Variant(10.5), 8.0},
        {"getBarStart", Variant(text), 0.0},
    };
    // With 3/4 from quarter 8, position 10.5 lies in the bar from 8 to 11 and gives 8. A text
    // argument does not make the call fail: it is answered with 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        Variant result;
        ASSERT_TRUE(context->invokeMethod(result, Message(c.method, c.argument)));
        EXPECT_DOUBLE_EQ(result.asDouble(), c.expected);
    }
    Variant result;
    ASSERT_TRUE(context->invokeMethod(result, Message("getTimeSignature", Variant(9.0))));
    auto* box = nativeCast<BoxedTimeSignature>(result.objectValue());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->numerator, 3);
    EXPECT_EQ(box->denominator, 4);
    EXPECT_EQ(box->start, 8.0);
    Variant numerator;
    ASSERT_TRUE(box->getProperty(numerator, "numerator"));
    EXPECT_EQ(numerator.asInt(), 3);
    // A C++ method is not open to scripts by itself. convert is absent from the method table, so
    // invoking it returns false.
    EXPECT_FALSE(context->invokeMethod(result, Message("convert", Variant(1.0))));

    const MethodDefinition* methods = MediaTimeContext::metaClass.methods;
    ASSERT_NE(methods, nullptr);
    std::vector<std::string> table;
    // The table ends with an entry whose name is null. Comparing the joined text pins down names,
    // arguments, result types and their order.
    for (; methods->name; methods++)
        table.push_back(std::string(methods->name) + "(" + methods->arguments + ") " + methods->resultType);
    EXPECT_EQ(table, (std::vector<std::string>{"secondsToPpq(seconds) float", "ppqToSeconds(ppq) float",
                                               "getBarStart(ppq) float", "getTimeSignature(ppq) BoxedTimeSignature"}));

    // Boxes of equal starts compare 0 but are equal only with the same signature.
    const BoxedTimeSignature threeFour(3, 4, 8.0), fourFour(4, 4, 8.0), later(3, 4, 9.0);
    EXPECT_EQ(threeFour.compare(fourFour), 0);
    EXPECT_FALSE(threeFour.equals(fourFour));
    EXPECT_TRUE(threeFour.equals(BoxedTimeSignature(3, 4, 8.0)));
    EXPECT_EQ(threeFour.compare(later), -1);
}

// The names and ids under which the classes of the music model are registered and stored.
TEST(MusicIdsTest, ClassRecords) {
    struct Case {
        const char* name;
        const char* storedAs;  // the registry key
        const char* parent;
        bool creatable;
    } cases[] = {
        {"MediaTimeContext", "MediaTimeContext", "Object", true},
        {"TempoMap", "TempoMap", "Object", true},
        {"TempoSegmentData", "TempoMapSegment", "Object", true},
        {"TimeSignatureMap", "TimeSignatureMap", "Object", true},
        {"TimeSignatureMapSegment", "TimeSignatureMapSegment", "Object", true},
        {"TimeZone", "TimeZone", "Object", true},
        {"TimeZoneMap", "TimeZoneMap", "Object", true},
        {"KeySignatureMap", "KeySignatureMap", "Object", true},
        {"KeySignature", "KeySignature", "Object", false},
        {"KeySignatureFormatter", "KeySignatureFormatter", "Object", true},
        {"BoxedTimeSignature", "BoxedTimeSignature", "Object", true},
        {"MediaTimeParam", "MediaTimeParam", "Parameter", true},
        {"MediaTimeLengthParam", "MediaTimeLengthParam", "MediaTimeParam", false},
        {"MediaTimeFormatParam", "MediaTimeFormatParam", "ListParam", true},
        {"MediaFrameTypeParam", "MediaFrameTypeParam", "ListParam", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lookup uses the stored key, which can differ from the class's own name:
        // TempoSegmentData is registered under TempoMapSegment. Changing a key here would mean
        // that lookups by the old one find nothing.
        const MetaClass* record = ClassRegistry::instance().findClass(c.storedAs);
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->getName(), c.name);
        ASSERT_NE(record->getParent(), nullptr);
        EXPECT_STREQ(record->getParent()->getName(), c.parent);
        // A class that cannot be created is registered as abstract, so that it can still be found
        // and serve as a parent.
        EXPECT_EQ(!record->isAbstract(), c.creatable);
    }
    MutableCString id;
    KeySignatureFormatter::metaClass.classID.toCString(id);
    EXPECT_STREQ(id.text(), "{B871F038-C4F9-493C-B6A5-33E83E139EFB}");
}

}  // namespace
