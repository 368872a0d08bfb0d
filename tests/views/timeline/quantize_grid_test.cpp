// The quantize grid: quantize, snap, next point and note quantizing per setting, as tables; the
// stored settings, "quantize" files and their checks; the text form and script properties.
#include "tessaly/views/timeline/quantizegrid.h"

#include "quorix/memorystream.h"
#include "quorix/object/module.h"
#include "quorix/translation.h"
#include "music_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Tessaly;
using namespace Quorix::Test;

namespace {

// Gives the grid's whole saved file as one string, so that a test can compare everything the file
// stores in a single equality. The length comes from the stream, not from a terminator.
std::string savedFile(const QuantizeGrid& grid) {
    auto stream = adopt(new MemoryStream);
    EXPECT_TRUE(grid.writeFile(*stream));
    return std::string(static_cast<const char*>(stream->getMemoryAddress()), size_t(stream->getSize()));
}

// A file that cannot be opened is reported as a failure, but the test runs on with an empty
// string. Callers therefore still assert that the reading of the text succeeds.
std::string dataFile(const char* name) {
    std::ifstream in(std::string(TESSALY_DATA_DIR) + "/views/timeline/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Changes the first occurrence and leaves later ones alone. A text that is not found counts as a
// failure, since the case would otherwise run on the unchanged file and prove nothing.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// One row per quantize call: the grid's settings, the arguments, then the time left behind and the
// weight returned.
struct QuantizeCase {
    const char* what;
    int32 type;
    double base;
    float swing;
    double time;  // quarters
    // The share of the way to the point that is travelled: at 0.5, a time of 1.1 heading for 1.0
    // stops at 1.05.
    float strength;
    // How far from a point a time is still taken, as a factor. With points 0.25 apart, half the
    // gap is 0.125, and a range of 0.5 makes that 0.0625: 1.06 is pulled to 1.0, while 1.12 is
    // left where it is.
    float range;
    // 0 goes to the nearest point, 1 to the next one up and -1 to the next one down.
    int32 direction;
    double expected;
    // The return value. 0 means that no point was matched, and then the time must come back
    // unchanged.
    float weight;
};

}  // namespace

TEST(QuantizeGridTest, QuantizesPerSettingAndDirection) {
    // The two rows next to a point differ on purpose. Going up, 1.0005 still counts as being on
    // 1.0 and does not jump to 1.25; going down, 0.9995 is not lifted to 1.0 but falls to 0.75. In
    // the swung row the odd point 0.5 moves by swing * base / 3 to about 0.667, which is where 0.7
    // lands.
    const QuantizeCase cases[] = {
        {"nearest sixteenth", 0, 0.25, 0.f, 1.1, 1.f, 1.f, 0, 1.0, 1.f},
        {"half strength", 0, 0.25, 0.f, 1.1, 0.5f, 1.f, 0, 1.05, 1.f},
        {"out of reach", 0, 0.25, 0.f, 1.12, 1.f, 0.5f, 0, 1.12, 0.f},
        {"in reach", 0, 0.25, 0.f, 1.06, 1.f, 0.5f, 0, 1.0, 1.f},
        {"up within tolerance stays", 0, 0.25, 0.f, 1.0005, 1.f, 1.f, 1, 1.0, 1.f},
        {"up", 0, 0.25, 0.f, 1.1, 1.f, 1.f, 1, 1.25, 1.f},
        {"down just below a point", 0, 0.25, 0.f, 0.9995, 1.f, 1.f, -1, 0.75, 1.f},
        {"nearest the cycle end", 0, 0.25, 0.f, 3.95, 1.f, 1.f, 0, 4.0, 1.f},
        {"second bar", 0, 1.0, 0.f, 6.4, 1.f, 1.f, 0, 6.0, 1.f},
        {"triplet eighths", 1, 0.5, 0.f, 0.3, 1.f, 1.f, 0, 1.0 / 3, 1.f},
        {"swung eighths", 0, 0.5, 1.f, 0.7, 1.f, 1.f, 0, 0.5 + 0.5 / 3, 1.f},
        {"negative: from its own bar", 0, 1.0, 0.f, -2.9, 1.f, 1.f, 0, -3.0, 1.f},
    };
    auto context = newTimeContext();
    const MediaTime reference(context.get(), TimeFormats::kMusical, 0.0);
    for (const QuantizeCase& c : cases) {
        QuantizeGrid grid(c.type, c.base, c.swing);
        MediaTime t(context.get(), TimeFormats::kMusical, c.time);
        EXPECT_FLOAT_EQ(grid.quantize(reference, t, c.strength, c.range, c.direction), c.weight) << c.what;
        EXPECT_NEAR(t.getTime(), c.expected, 1e-6) << c.what;
    }
}

// Times far beyond any song counted their bars into an integer that could not hold them.
TEST(QuantizeGridTest, TimesFarBeyondTheSongStayNumbers) {
    auto context = newTimeContext();
    QuantizeGrid grid(0, 1.0, 0.f);
    const MediaTime reference(context.get(), TimeFormats::kMusical, 0.0);
    // No particular result is demanded for such times, just that it is a number. snapTime then
    // works on what quantize left in the same object, so both paths meet the huge value.
    for (double q : {9.4e283, 1e300, -1e300}) {
        MediaTime t(context.get(), TimeFormats::kMusical, q);
        grid.quantize(reference, t, 1.f, 1.f, 0);
        EXPECT_FALSE(std::isnan(t.getTime())) << q;
        grid.snapTime(t, 1);
        EXPECT_FALSE(std::isnan(t.getTime())) << q;
    }
}

// The grid is laid out in quarters, but the result is written back in the format the time came in.
// 2.2 quarters snap to 2, which at half a second each is 1.0 s.
TEST(QuantizeGridTest, WorksInTheTimesOwnFormat) {
    auto context = newTimeContext();  // 0.5 s a quarter
    QuantizeGrid grid(0, 1.0, 0.f);
    MediaTime t(context.get(), TimeFormats::kSeconds, 1.1);  // 2.2 quarters
    EXPECT_EQ(grid.snapTime(t, 0), 1.f);
    EXPECT_DOUBLE_EQ(t.getTime(), 1.0);
    // Without a context there is no way to place the time in the song, so nothing matches: the
    // return value is 0 and the time keeps its value.
    MediaTime none(nullptr, TimeFormats::kMusical, 1.1);
    EXPECT_EQ(grid.snapTime(none, 0), 0.f);
    EXPECT_EQ(none.getTime(), 1.1);
}

// The search starts near the time where the entries ascend; a pattern whose last (never taken)
// point goes down walks all of them. Both find the same point, and so does a pattern of the
// regular grid's points.
TEST(QuantizeGridTest, TheShortSearchFindsWhatTheWholeWalkFinds) {
    auto context = newTimeContext();
    const MediaTime reference(context.get(), TimeFormats::kMusical, 0.0);
    // Two grids that must act as one. They offer the same points and differ in the closing entry,
    // which decides how the search runs.
    struct Grids {
        QuantizeGrid fast;
        QuantizeGrid whole;
    };
    std::vector<std::unique_ptr<Grids>> cases;
    for (auto [base, swing] : {std::pair{0.0625, 0.f}, std::pair{0.5, 0.6f}, std::pair{0.25, 0.f}}) {
        auto grids = std::make_unique<Grids>();
        grids->fast.assign(QuantizeGrid(0, base, swing));
        grids->whole.setPatternMode(true);
        // The same shift the swung grid applies to its odd points. With base 0.5 and swing 0.6 it
        // is 0.1, so the pattern gets 0, 0.6, 1.0, 1.6 and so on up to the end of a 4/4 bar.
        const double shift = swing * base / 3.0;
        for (int32 i = 0; i * base < 4.0; i++)
            grids->whole.addPoint(float(i * base + (shift > 0 && (i & 1) ? shift : 0.0)), 1.f);
        grids->whole.addPoint(0.f, 1.f);  // never taken, and not ascending
        cases.push_back(std::move(grids));
    }
    auto pattern = std::make_unique<Grids>();
    for (QuantizeGrid* grid : {&pattern->fast, &pattern->whole}) {
        grid->setPatternMode(true);
        // 0.3 and 0.31 lie very close together and 2.5 comes twice, so the short search has to
        // cope with crowded and equal entries. The first point has weight 0.
        for (float t : {0.f, 0.3f, 0.31f, 1.f, 1.7f, 2.5f, 2.5f, 3.9f})
            grid->addPoint(t, t / 4.f);
    }
    // The closing entries make the difference: 9 keeps the list ascending, 0 breaks the order.
    // Neither may ever be a result, being last in its list.
    pattern->fast.addPoint(9.f, 1.f);
    pattern->whole.addPoint(0.f, 1.f);
    cases.push_back(std::move(pattern));
    for (const auto& grids : cases) {
        // The steps cover about 16 quarters, four bars of 4/4, and the uneven step width lets the
        // times fall at ever different places within the cycle.
        for (int32 k = 0; k < 1200; k++) {
            const double q = k * 0.01337;
            for (int32 direction : {-1, 0, 1}) {
                for (float reach : {1.f, 0.5f}) {
                    MediaTime a(context.get(), TimeFormats::kMusical, q);
                    MediaTime b(context.get(), TimeFormats::kMusical, q);
                    const float wa = grids->fast.quantize(reference, a, 1.f, reach, direction);
                    const float wb = grids->whole.quantize(reference, b, 1.f, reach, direction);
                    ASSERT_NEAR(a.getTime(), b.getTime(), 1e-6) << q << " direction " << direction << " reach " << reach;
                    // Compares whether a point was matched at all, not the weight itself.
                    ASSERT_EQ(wa == 0.f, wb == 0.f) << q;
                }
            }
        }
    }
}

// A grid keeps the cycle of a time's signature segment for the next call. After each change
// of the song's signatures, the grid's settings or the reference, a grid that has answered
// calls before answers what a new grid with the same settings answers, to the bit, over times
// in every segment, on and next to bar lines.
TEST(QuantizeGridTest, AKeptCycleAnswersWhatANewGridAnswers) {
    auto context = newTimeContext();
    TimeSignatureMap& map = context->getTimeSignatureMap();
    QuantizeGrid kept(0, 0.5, 0.f);
    double referenceAt = 0.0;
    auto signatures = [&](std::initializer_list<SignatureChange> changes) { setSignatures(*context, changes); };
    // A change and its name for the failure message. The changes act on the map, the grid and the
    // reference position captured by reference.
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The steps build on each other: each one finds the song and the grid as the step before left
    // them. Moving or dropping one changes what the later ones test; removing the points, for
    // instance, means something because a pattern was filled before.
    const Step steps[] = {
        {"as made", [] {}},
        {"3/4 from 8, 7/8 from 14", [&] { signatures({{8.0, 3, 4}, {14.0, 7, 8}}); }},
        {"an edit of the map in place", [&] {
             map.beginEdit();
             // Bars of 7/8 counted from 14 are 3.5 quarters long, with lines at 17.5 and 21, so
             // this change is asked for at a place inside a bar.
             map.setTimeSignature(20.0, 5, 4);
             map.endEdit();
         }},
        {"an anchored segment inside a bar", [&] {
             map.beginEdit();
             TimeSignatureMapSegment anchored(27.3);
             anchored.numerator = 2;
             anchored.anchor = true;
             map.insertSegment(anchored);
             map.update();
             map.endEdit();
         }},
        {"the base", [&] { EXPECT_TRUE(kept.setBase(0.25)); }},
        {"swing", [&] { EXPECT_TRUE(kept.setSwing(0.7)); }},
        {"triplets", [&] { EXPECT_TRUE(kept.setType(QuantizeGrid::kTriplet)); }},
        {"the reference in bar 3", [&] { referenceAt = 9.0; }},
        {"a two-bar pattern", [&] {
             kept.setPatternMode(true);
             // Each point gets a weight of its own, from 0.1 for the first to 0.975 for the last,
             // so that comparing the weights also tells which point was matched.
             for (float t : {0.f, 1.5f, 3.f, 5.5f, 7.f})
                 EXPECT_TRUE(kept.addPoint(t, t / 8.f + 0.1f));
         }},
        {"the grid's metre 3/4", [&] { EXPECT_TRUE(kept.setSignature(3, 4)); }},
        {"a point more", [&] { EXPECT_TRUE(kept.addPoint(0.25f, 0.9f)); }},
        {"the points removed", [&] { kept.removePoints(); }},
        {"no pattern", [&] { kept.setPatternMode(false); }},
        {"another grid's settings", [&] { kept.assign(QuantizeGrid(QuantizeGrid::kStraight, 0.0625, 0.f)); }},
        {"the reference before the song", [&] { referenceAt = -3.0; }},
        {"4/4 alone", [&] { signatures({}); }},
    };
    // The first and the last time lie in the first bar: a change finds the cycle of the time
    // before it kept.
    std::vector<double> times{1.3, -2.6};
    // Runs to nearly 45 quarters, well past the last signature change at 27.3.
    for (int32 k = 0; k < 260; k++)
        times.push_back(k * 0.1731);
    // Around each line: the line itself, the closest double on either side, and a time 1e-10 below
    // it. A kept cycle that is tested with the wrong side of a boundary, or with another
    // tolerance, shows up here.
    for (double line : {4.0, 8.0, 11.0, 14.0, 17.5, 20.0, 27.3, 28.0})
        for (double q : {line, std::nextafter(line, 0.0), std::nextafter(line, 1e300), line - 1e-10})
            times.push_back(q);
    times.push_back(1.7);
    for (const Step& step : steps) {
        step.change();
        // Made after the change, because some steps move referenceAt.
        const MediaTime reference(context.get(), TimeFormats::kMusical, referenceAt);
        for (int32 direction : {-1, 0, 1}) {
            for (float reach : {1.f, 0.6f}) {
                for (double q : times) {
                    MediaTime a(context.get(), TimeFormats::kMusical, q);
                    MediaTime b(context.get(), TimeFormats::kMusical, q);
                    // Copied anew for every query, so this object has answered none of the earlier
                    // ones, while the kept grid goes through all of them in order.
                    const QuantizeGrid fresh(kept);
                    const float wa = kept.quantize(reference, a, 1.f, reach, direction);
                    const float wb = fresh.quantize(reference, b, 1.f, reach, direction);
                    // Compared exactly and not with a tolerance: keeping the cycle may save work
                    // but must not alter the arithmetic.
                    ASSERT_EQ(a.getTime(), b.getTime())
                        << step.what << ": " << q << " direction " << direction << " reach " << reach;
                    ASSERT_EQ(wa, wb) << step.what << ": " << q;
                }
            }
        }
    }
}

// A tuplet squeezes or stretches the base: a triplet of 0.5 is 0.5 * 2 / 3, a septuplet of 0.25 is
// 0.25 * 8 / 7. A type the grid does not know has the period 0, so callers must not divide by it
// unchecked.
TEST(QuantizeGridTest, PeriodsOfTheTupletTypes) {
    EXPECT_NEAR(QuantizeGrid(QuantizeGrid::kTriplet, 0.5, 0.f).getPeriod(), 0.3333333, 1e-7);
    EXPECT_NEAR(QuantizeGrid(QuantizeGrid::kSeptuplet, 0.25, 0.f).getPeriod(), 0.2857143, 1e-7);
    EXPECT_EQ(QuantizeGrid(7, 0.25, 0.f).getPeriod(), 0.0);
}

// Unlike snapping, stepping leaves a point it already stands on: 1.0 goes to 2.0, and back from
// 2.0 to 1.0. It also crosses the bar line, as from 3.5 to 4.0.
TEST(QuantizeGridTest, NextPointForwardAndBackward) {
    auto context = newTimeContext();
    QuantizeGrid grid(0, 1.0, 0.f);
    const std::tuple<double, bool, double> cases[] = {
        {1.0, false, 2.0}, {3.0, false, 4.0}, {3.5, false, 4.0}, {2.0, true, 1.0}, {4.0, true, 3.0}, {0.2, true, 0.0},
    };
    for (auto [from, backwards, to] : cases) {
        MediaTime t(context.get(), TimeFormats::kMusical, from);
        EXPECT_EQ(grid.nextTime(t, backwards), 1.f) << from;
        EXPECT_DOUBLE_EQ(t.getTime(), to) << from << (backwards ? " back" : "");
    }
}

TEST(QuantizeGridTest, AShortNotesEndIsPushedUpInsteadOfVanishing) {
    auto context = newTimeContext();
    QuantizeGrid grid(0, 1.0, 0.f);
    ASSERT_TRUE(grid.setEnd(1.0));
    const MediaTime reference(context.get(), TimeFormats::kMusical, 0.0);
    MediaTime start(context.get(), TimeFormats::kMusical, 1.02);
    MediaTime length(context.get(), TimeFormats::kMusical, 0.05);
    // The start goes from 1.02 to 1.0. The note ended at 1.07, whose nearest point is also 1.0,
    // which would leave no length; the end goes up to 2.0 instead, so the length becomes 1.0.
    EXPECT_EQ(grid.quantizeEvent(reference, start, length, 0.8f), 0.8f);
    EXPECT_DOUBLE_EQ(start.getTime(), 1.0);
    EXPECT_DOUBLE_EQ(length.getTime(), 1.0);
    ASSERT_TRUE(grid.setVelocity(0.5));
    // The velocity moves halfway from 0.4 towards the point's weight of 1, which gives 0.7. Before
    // setVelocity the 0.8 came back untouched.
    EXPECT_FLOAT_EQ(grid.quantizeEvent(reference, start, length, 0.4f), 0.7f);
}

TEST(QuantizeGridTest, PatternsRepeatPerCycleAndOnePointMatchesNothing) {
    auto context = newTimeContext();
    const MediaTime reference(context.get(), TimeFormats::kMusical, 0.0);
    QuantizeGrid single;
    single.setPatternMode(true);
    single.addPoint(0.5f, 1.f);
    MediaTime t(context.get(), TimeFormats::kMusical, 0.6);
    EXPECT_EQ(single.quantize(reference, t, 1.f, 1.f, 0), 0.f) << "the last point is never taken";

    QuantizeGrid grid;
    const std::string file = dataFile("groove.quantize");
    ASSERT_TRUE(grid.readFile(file.data(), int64(file.size())));
    EXPECT_EQ(grid.countPoints(), 4);
    EXPECT_DOUBLE_EQ(grid.getPatternLength(), 8.0) << "points up to 5.5 quarters make two bars";
    MediaTime u(context.get(), TimeFormats::kMusical, 8.8);  // 0.8 into the second cycle
    // The pattern's point at 0.75 comes round again 8 quarters later. The result is that point's
    // own weight from the file, not 1.
    EXPECT_FLOAT_EQ(grid.quantize(reference, u, 1.f, 1.f, 0), 0.6f);
    EXPECT_DOUBLE_EQ(u.getTime(), 8.75);
}

// A grid whose bar is longer than its cycle counted no bars per cycle and never ended.
TEST(QuantizeGridTest, AGridBarLongerThanTheCycleStillEnds) {
    auto context = newTimeContext();
    QuantizeGrid grid(0, 1.0, 0.f);
    // A bar of 8/4 lasts 8 quarters, twice the song's bar of 4.
    ASSERT_TRUE(grid.setSignature(8, 4));
    const MediaTime reference(context.get(), TimeFormats::kMusical, 0.0);
    // Far enough into the song for a search that advances cycle by cycle to be noticed if it makes
    // no progress.
    MediaTime t(context.get(), TimeFormats::kMusical, 4000.3);
    EXPECT_EQ(grid.quantize(reference, t, 1.f, 1.f, 0), 1.f);
    EXPECT_DOUBLE_EQ(t.getTime(), 4000.0);
}

TEST(QuantizeGridText, NamesTheGrid) {
    // The base is in quarters and the text names the note value, 4 divided by the base: 0.25 gives
    // 1/16. For 1e-30 that quotient would be 4e30, and the text stops at a denominator of 1e15.
    const std::tuple<int32, double, float, const char*> cases[] = {
        {0, 1.0, 0.f, "1/4"},       {1, 0.25, 0.f, "1/16 T"},        {0, 0.5, 0.5f, "1/8 50% sw"},
        {0, 0.5, -0.25f, "1/8 -25% sw"}, {2, 0.5, 0.f, "1/8 5:4"},   {3, 0.125, 0.f, "1/32 7:8"},
        {0, 1e-30, 0.f, "1/1000000000000000"},
    };
    for (auto [type, base, swing, text] : cases) {
        String s;
        QuantizeGrid(type, base, swing).toString(s);
        EXPECT_EQ(toUTF8(s), text);
    }
    // In pattern mode the text is the pattern's name; as long as there is none, it is the name of
    // the base.
    QuantizeGrid pattern;
    pattern.setPatternMode(true);
    String s;
    pattern.toString(s);
    EXPECT_EQ(toUTF8(s), "1/4");
    pattern.setPatternName(String::fromASCII("Shuffle"));
    // The string still holds the first text, so toString has to replace the contents and not
    // append to them.
    pattern.toString(s);
    EXPECT_EQ(toUTF8(s), "Shuffle");
}

// The script properties and the setters are held to the same limits. A refused value returns false
// and leaves the former one in place, which the reads at the end confirm.
TEST(QuantizeGridScript, RefusesValuesTheGridCannotUse) {
    QuantizeGrid grid;
    EXPECT_TRUE(grid.setProperty(CString("base"), Variant(0.5)));
    EXPECT_TRUE(grid.setProperty(CString("type"), Variant(1)));
    for (const Variant& bad : {Variant(0.0), Variant(-1.0), Variant(INFINITY), Variant(NAN), Variant(String::fromASCII("x"))})
        EXPECT_FALSE(grid.setProperty(CString("base"), bad));
    EXPECT_FALSE(grid.setProperty(CString("swing"), Variant(NAN)));
    // A swing that would move a point past the next one unorders the grid.
    EXPECT_FALSE(grid.setProperty(CString("swing"), Variant(5.0)));
    // The odd points move by swing / 3 of the base. At 3 they would land exactly on the next
    // point, so 3 itself is already refused; 2.5 moves them by five sixths of the base and keeps
    // the order.
    EXPECT_FALSE(grid.setSwing(3.0));
    EXPECT_TRUE(grid.setSwing(2.5));
    EXPECT_TRUE(grid.setSwing(-0.5));
    EXPECT_FALSE(grid.setProperty(CString("type"), Variant(9)));
    // A number is not accepted for the switch, not even 1.
    EXPECT_FALSE(grid.setProperty(CString("patternMode"), Variant(1)));
    Variant value;
    ASSERT_TRUE(grid.getProperty(value, CString("base")));
    EXPECT_EQ(value.asDouble(), 0.5);
    ASSERT_TRUE(grid.getProperty(value, CString("type")));
    EXPECT_EQ(value.asInt(), 1);
    EXPECT_FALSE(grid.setSignature(0, 4));
    // The denominator has to be a power of two and at most 64: 3 fails the first rule, 128 the
    // second, and 64 is the largest that passes.
    EXPECT_FALSE(grid.setSignature(4, 3));
    EXPECT_FALSE(grid.setSignature(4, 128));
    EXPECT_TRUE(grid.setSignature(7, 64));
}

TEST(QuantizeFile, SavedAndReadBackEqual) {
    QuantizeGrid grid(QuantizeGrid::kQuintuplet, 0.125, 0.3f);
    grid.setRange(0.7);
    grid.setStrength(0.6);
    grid.setEnd(0.2);
    grid.setVelocity(0.1);
    grid.setSignature(7, 8);
    grid.setPatternName(String::fromASCII("Mine"));
    grid.addPoint(0.f, 1.f);
    grid.addPoint(1.3f, 0.25f);
    const std::string file = savedFile(grid);
    QuantizeGrid back;
    ASSERT_TRUE(back.readFile(file.data(), int64(file.size())));
    // Equal files show that reading restores what was written. A value left out by the writer
    // would be missing from both, which is why some values are also checked against the originals
    // below.
    EXPECT_EQ(savedFile(back), file);
    EXPECT_FLOAT_EQ(back.getSwing(), 0.3f);
    EXPECT_EQ(back.getNumerator(), 7);
    ASSERT_EQ(back.countPoints(), 2);
    EXPECT_FLOAT_EQ(back.getPoint(1)->time, 1.3f);
    // A second read appends the points.
    ASSERT_TRUE(back.readFile(file.data(), int64(file.size())));
    EXPECT_EQ(back.countPoints(), 4);
}

// Each text differs from the good file in one respect, so the refusal can be traced to it. The
// list covers values out of range, too many points, broken markup, a foreign root and the size.
TEST(QuantizeFile, RefusedWholeWithTheReason) {
    const std::string good = dataFile("groove.quantize");
    std::string manyPoints = good;
    std::string points;
    // 600 valid points in place of one: each is fine by itself, and it is their number that is
    // refused. The expected code is that of a refused object, so the text must stay below the size
    // limit.
    for (int32 i = 0; i < 600; i++)
        points += "<QuantizePoint time=\"0.5\" weight=\"1\"/>";
    manyPoints = replaced(manyPoints, "<QuantizePoint time=\"0\" weight=\"1\"/>", points);
    // Boundary values matter here: a swing of 3 is the first one refused, and kMaxFileSize + 1 the
    // smallest size. In the case with the foreign root the closing tag no longer fits either, yet
    // the wrong root is the reason to be reported.
    const std::pair<std::string, Error::Code> cases[] = {
        {replaced(good, "numerator=\"4\"", "numerator=\"0\""), Error::kRefusedObject},
        {replaced(good, "numerator=\"4\"", "numerator=\"-3\""), Error::kRefusedObject},
        {replaced(good, "denominator=\"4\"", "denominator=\"3\""), Error::kRefusedObject},
        {replaced(good, "denominator=\"4\"", "denominator=\"128\""), Error::kRefusedObject},
        {replaced(good, "base=\"0.25\"", "base=\"0\""), Error::kRefusedObject},
        {replaced(good, "base=\"0.25\"", "base=\"1e300\""), Error::kRefusedObject},
        {replaced(good, "swing=\"0\"", "swing=\"nan\""), Error::kRefusedObject},
        {replaced(good, "swing=\"0\"", "swing=\"5\""), Error::kRefusedObject},
        {replaced(good, "swing=\"0\"", "swing=\"3\""), Error::kRefusedObject},
        {replaced(good, "type=\"0\"", "type=\"4\""), Error::kRefusedObject},
        {replaced(good, "time=\"5.5\"", "time=\"inf\""), Error::kRefusedObject},
        {replaced(good, "time=\"5.5\"", "time=\"1e30\""), Error::kRefusedObject},
        {replaced(good, "time=\"5.5\"", "time=\"-1\""), Error::kRefusedObject},
        {manyPoints, Error::kRefusedObject},
        {replaced(good, "</QuantizeGrid>", ""), Error::kMalformed},
        {replaced(good, "<QuantizeGrid", "<Other"), Error::kWrongRoot},
        {std::string(QuantizeGrid::kMaxFileSize + 1, ' '), Error::kTooLarge},
    };
    int32 index = 0;
    for (const auto& [text, code] : cases) {
        SCOPED_TRACE(index++);
        // The target has settings and a point of its own, so a file applied in part before the
        // refusal would change what savedFile returns.
        QuantizeGrid grid(QuantizeGrid::kTriplet, 0.5, 0.f);
        grid.addPoint(0.f, 1.f);
        const std::string before = savedFile(grid);
        Error error;
        EXPECT_FALSE(grid.readFile(text.data(), int64(text.size()), &error));
        EXPECT_EQ(error.code, code);
        EXPECT_FALSE(error.message.isEmpty());
        EXPECT_EQ(savedFile(grid), before) << "nothing applied";
        // The whole-file load of the file interfaces refuses it with the same reason.
        auto stream = adopt(new MemoryStream(text.data(), int32(text.size())));
        // load has just a bool to return; the reason stays with the grid and is fetched through
        // getLoadError.
        EXPECT_FALSE(grid.load(*stream));
        EXPECT_EQ(grid.getLoadError().code, code);
        EXPECT_EQ(toUTF8(grid.getLoadError().message), toUTF8(error.message));
        EXPECT_EQ(savedFile(grid), before) << "nothing applied";
    }
    const std::string swung = replaced(good, "swing=\"0\"", "swing=\"5\"");
    QuantizeGrid grid;
    Error error;
    EXPECT_FALSE(grid.readFile(swung.data(), int64(swung.size()), &error));
    // The message has to name the offending attribute, not merely say that the file was refused.
    EXPECT_NE(toUTF8(error.message).find("swing"), std::string::npos) << toUTF8(error.message);
}

// A stream longer than a file may be is refused with the reason, and a good file clears it.
TEST(QuantizeFile, StreamLoadKeepsTheReason) {
    QuantizeGrid grid;
    // Nothing but blanks, which is no valid file anyway: the code expected below is the one for
    // the size, so the size has to be judged before the contents.
    const std::string large(size_t(QuantizeGrid::kMaxFileSize) + 10, ' ');
    auto stream = adopt(new MemoryStream(large.data(), int32(large.size())));
    EXPECT_FALSE(grid.load(*stream));
    EXPECT_EQ(grid.getLoadError().code, Error::kTooLarge);
    EXPECT_FALSE(grid.getLoadError().message.isEmpty());
    const std::string good = dataFile("groove.quantize");
    auto goodStream = adopt(new MemoryStream(good.data(), int32(good.size())));
    EXPECT_TRUE(grid.load(*goodStream));
    EXPECT_FALSE(grid.getLoadError().failed());
    // Four points are those of the good file alone; the refused load has added none.
    EXPECT_EQ(grid.countPoints(), 4);
}

// The file type's description is the user's language, taken when it is first asked for; a
// process of its own asks first.
TEST(QuantizeFile, TypeDescriptionIsTranslated) {
    // In this style the child process starts the test program afresh and runs just this test. A
    // plain fork would inherit a file type that an earlier test may already have asked for, with
    // the description fixed.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code. The same source text is entered under two scopes,
    // and the one under FileType has to win. The table is taken out of use before it is released.
    EXPECT_EXIT(
        {
            ITranslationTable* table = CreateTranslationTable();
            table->addString(CString("FileType"), CString("Quantize Settings"),
                             String::fromUTF8("Quantisierungseinstellungen"));
            table->addString(CString("Quantize"), CString("Quantize Settings"), String::fromASCII("Wrong scope"));
            setApplicationTranslationTable(table);
            const FileType& type = QuantizeGrid::getFileType();
            const bool translated = toUTF8(type.description) == "Quantisierungseinstellungen" &&
                                    toUTF8(type.extension) == "quantize" &&
                                    toUTF8(type.mimeType) == "application/x.veltrona-quantize+xml";
            setApplicationTranslationTable(nullptr);
            table->release();
            std::exit(translated ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Back in the parent process, where the description may have been set at any earlier time, so
    // it is just required not to be empty.
    FileType format;
    ASSERT_TRUE(QuantizeGrid().getFormat(format));
    EXPECT_EQ(toUTF8(format.extension), "quantize");
    EXPECT_FALSE(format.description.isEmpty());
}

namespace {

// A grid whose pattern and cycle come as a file brings them: the points are saved and read
// back, which sets the cycle length from the points.
std::unique_ptr<QuantizeGrid> patternGrid(std::initializer_list<float> points, int32 numerator, int32 denominator,
                                          float weight = 0.8f) {
    QuantizeGrid made;
    made.setPatternMode(true);
    EXPECT_TRUE(made.setSignature(numerator, denominator));
    // The point at 0 gets weight 1 whatever the argument says, so a pattern of weight 0 still has
    // one point of full weight.
    for (float t : points)
        EXPECT_TRUE(made.addPoint(t, t == 0.f ? 1.f : weight));
    const std::string file = savedFile(made);
    auto grid = std::make_unique<QuantizeGrid>();
    EXPECT_TRUE(grid->readFile(file.data(), int64(file.size())));
    return grid;
}

// The name is a string of its own because the labels of the regular grids are put together at run
// time.
struct SnapGridCase {
    std::string what;
    std::unique_ptr<QuantizeGrid> grid;
};

}  // namespace

// A snapped time snaps to itself, whatever the song's bars, the pattern's cycle or the swing:
// in a bar longer than the pattern's cycle the cycle's end was offered from below but not
// matched once a time sat on it (4 went on to the bar line 6), and a swing that shifted the
// odd points past the next point unordered the grid, so that snapping flipped between two
// points; a point of weight 0 counted as no point at all.
TEST(QuantizeGridTest, ASnappedTimeSnapsToItself) {
    std::vector<SnapGridCase> grids;
    // Swing is combined with the straight type alone. That makes 24 straight grids and 12 of the
    // tuplet types. 2.9 lies just below the limit of 3 and pushes the odd points almost onto the
    // next ones.
    for (int32 type : {0, 1, 2, 3})
        for (double base : {0.25, 0.5, 1.0, 4.0})
            for (float swing : {0.f, 0.5f, 1.f, 2.f, 2.9f, -0.5f})
                if (type == 0 || swing == 0.f)
                    grids.push_back({"type " + std::to_string(type) + " base " + std::to_string(base) + " swing " +
                                         std::to_string(swing),
                                     std::make_unique<QuantizeGrid>(type, base, swing)});
    // The last entry of each list is never taken as a target. In most lists it sits on the end of
    // the pattern's bars; in "last point inside" it comes before that end, and in "points of
    // weight 0" after the first bar.
    grids.push_back({"four quarters", patternGrid({0.f, 1.f, 2.f, 3.f, 4.f}, 4, 4)});
    grids.push_back({"shuffle of a bar", patternGrid({0.f, 0.75f, 1.f, 2.5f, 3.25f, 4.f}, 4, 4)});
    grids.push_back({"two bars", patternGrid({0.f, 1.5f, 3.f, 5.5f, 7.f, 8.f}, 4, 4)});
    grids.push_back({"three quarters", patternGrid({0.f, 1.f, 2.f, 3.f}, 3, 4)});
    grids.push_back({"seven eighths", patternGrid({0.f, 1.f, 2.f, 2.5f, 3.5f}, 7, 8)});
    grids.push_back({"last point inside", patternGrid({0.f, 0.5f, 2.f}, 4, 4)});
    grids.push_back({"points of weight 0", patternGrid({0.f, 0.75f, 1.f, 5.5f}, 5, 4, 0.f)});
    // Song bars that are longer than, shorter than and equal to the patterns' cycles. In the last
    // entry the change at 10 falls on a bar line, after two bars of 5/4.
    const std::pair<const char*, std::vector<SignatureChange>> signatures[] = {
        {"4/4", {}},
        {"6/4", {{0, 6, 4}}},
        {"3/4", {{0, 3, 4}}},
        {"7/8", {{0, 7, 8}}},
        {"5/4 then 2/4", {{0, 5, 4}, {10, 2, 4}}},
    };
    for (const auto& [signatureName, changes] : signatures) {
        auto context = newTimeContext();
        TimeSignatureMap& map = context->getTimeSignatureMap();
        map.beginEdit();
        for (const SignatureChange& change : changes)
            map.setTimeSignature(change.position, change.numerator, change.denominator);
        map.endEdit();
        for (const SnapGridCase& c : grids) {
            for (int32 direction : {-1, 0, 1}) {
                // Covers nearly 26 quarters, so the signature change at 10 and several cycles of
                // the two-bar pattern are passed.
                for (int32 k = 0; k < 700; k++) {
                    const double q = k * 0.0371;
                    MediaTime once(context.get(), TimeFormats::kMusical, q);
                    c.grid->snapTime(once, direction);
                    // A copy, because snapTime overwrites its argument and the first result is
                    // needed for the comparison.
                    MediaTime twice(once);
                    c.grid->snapTime(twice, direction);
                    // The tolerance absorbs rounding from the conversion. A flip to a neighbouring
                    // point is far larger than 1e-6 and fails.
                    ASSERT_NEAR(twice.getTime(), once.getTime(), 1e-6)
                        << c.what << " in " << signatureName << ", direction " << direction << ", from " << q;
                }
            }
        }
    }
}
