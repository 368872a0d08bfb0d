// The ruler of edit mode on the recording port: the band, ticks per grid with their heights and
// alphas, bar numbers counted per time zone, the bars and note-events modes, and segments
// spread over the rectangles of their words.
#include "lyrics_fixture.h"

#include <gtest/gtest.h>

#include "quorix/music/musicalevents.h"
#include "quorix/params/listparam.h"
#include "tessaly/views/lyrics/lyricsruler.h"

using namespace LyricsTest;

namespace {

// Paints pieces of the edit mode ruler into a recording port and reads the recorded calls back as
// ticks and bar labels. RulerFixture picks the grid and switches edit mode on, paintPiece or a
// test builds a RulerPiece, and drawTicks spreads its length in quarters over its width in pixels.
// ticksOf reads the port's whole record, so a test that paints twice has to clear the calls in
// between. The last test goes one level up, to the band and to a segment that is split over
// several word rectangles.
struct Tick {
    int32 x, top, bottom;
    uint8 alpha;
    // Compares all four fields, which lets EXPECT_EQ check whole vectors of ticks, order included.
    bool operator==(const Tick&) const = default;
};

struct RulerPaint {
    std::vector<Tick> ticks;
    std::vector<std::pair<std::string, Point>> labels;
};

// Takes each recorded line for a vertical tick: x and top come from its start and the bottom from
// its end, so a line drawn upwards would come out with top and bottom swapped. Calls of other
// kinds are skipped.
RulerPaint ticksOf(IRecordingPort& port) {
    RulerPaint p;
    for (int32 i = 0; i < port.countCalls(); i++) {
        const GraphicsCall& c = *port.getCall(i);
        if (c.kind == GraphicsCall::kDrawLine)
            p.ticks.push_back({c.from.x, c.from.y, c.to.y, c.pen.color.getAlpha()});
        else if (c.kind == GraphicsCall::kDrawString)
            p.labels.push_back({Quorix::Test::toUTF8(c.text), c.rect.getLeftTop()});
    }
    return p;
}

// Used by the test library to print a tick when a comparison fails. The cast makes alpha a number,
// since a uint8 would print as a character.
std::ostream& operator<<(std::ostream& out, const Tick& t) {
    return out << "{" << t.x << " " << t.top << ".." << t.bottom << " a" << int(t.alpha) << "}";
}

struct RulerFixture : LyricsFixture {
    AutoPtr<IRecordingPort> port = adopt(CreateRecordingPort(1));
    // gridEntry is an index into the grid list: 0 is note events, 1 bars, and from 2 on divisions
    // that halve each time, from two quarters down. Entry 4 is half a quarter.
    RulerFixture(int32 gridEntry) {
        setup->getParam(LyricsDisplaySetup::kGridList)->setValue(Variant(gridEntry), false);
        setup->setEditMode(true);
    }
    // Paints at x 10 and y 50, so ticks end at 49. Call it once per fixture, because the result
    // holds everything the port has recorded so far.
    RulerPaint paintPiece(double startQuarters, double lengthQuarters, float width) {
        LyricsRulerPainter painter(*model, *port);
        RulerPiece piece;
        piece.lengthQuarters = lengthQuarters;
        piece.width = width;
        piece.start = MediaTime(source->context.get(), TimeFormats::kMusical, startQuarters);
        piece.x = 10;
        piece.y = 50;
        painter.drawTicks(piece);
        return ticksOf(*port);
    }
};

}  // namespace

// A tick sits at 10 + quarters from the start × width / length. In the 1/8 row a quarter is 80 / 2
// = 40 pixels, so ticks fall on 10, 30, 50 and 70, and the piece's end at 90 gets none. Full alpha
// belongs to a tick at the very start of the piece, not to bar lines: the second bar of the last
// row has 0x7F. A piece from 0.5 meets its first grid line half a quarter in, at 10 + 30 = 40.
TEST(LyricsRuler, TicksPerGridWithHeightsAlphasAndBarNumbers) {
    struct Case {
        const char* name;
        int32 gridEntry;
        double start, length;
        float width;
        std::vector<Tick> ticks;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {"a quarter on beat 1 of 1/4", 3, 0, 1, 60, {{10, 41, 49, 0xFF}}, {"1"}},
        {"1/8 over two quarters", 4, 0, 2, 80,
         {{10, 41, 49, 0xFF}, {30, 47, 49, 0x7F}, {50, 45, 49, 0x7F}, {70, 47, 49, 0x7F}}, {"1"}},
        {"1/16 over a half note", 5, 0, 2, 80,
         {{10, 41, 49, 0xFF}, {20, 47, 49, 0x7F}, {30, 45, 49, 0x7F}, {40, 47, 49, 0x7F},
          {50, 44, 49, 0x7F}, {60, 47, 49, 0x7F}, {70, 45, 49, 0x7F}, {80, 47, 49, 0x7F}}, {"1"}},
        {"starting between grid lines", 3, 0.5, 1, 60, {{40, 47, 49, 0x7F}}, {}},
        {"1/2 in the second bar", 2, 4, 4, 80, {{10, 41, 49, 0xFF}, {50, 45, 49, 0x7F}}, {"2"}},
        {"bars over two bars", 1, 0, 8, 80, {{10, 41, 49, 0xFF}, {50, 41, 49, 0x7F}}, {"1", "2"}},
    };
    for (const Case& c : cases) {
        RulerFixture f(c.gridEntry);
        const RulerPaint p = f.paintPiece(c.start, c.length, c.width);
        EXPECT_EQ(p.ticks, c.ticks) << c.name;
        // Only the texts are compared here; where a label sits has its own test.
        std::vector<std::string> labels;
        for (const auto& [text, at] : p.labels)
            labels.push_back(text);
        EXPECT_EQ(labels, c.labels) << c.name;
    }
}

TEST(LyricsRuler, BarLabelsSitCentredAboveTheTick) {
    RulerFixture f(3);
    const RulerPaint p = f.paintPiece(0, 1, 60);
    ASSERT_EQ(p.labels.size(), 1u);
    EXPECT_EQ(p.labels[0].second, Point(7, 23));  // 10 - 6 / 2, 50 - 15 - 12
}

// A quarter is 60 / 6 = 10 pixels, so the second 6/8 bar starts at 10 + 30 = 40; bars of four
// quarters would put it at 50. The grid period stays 1 in this mode and does not give the distance
// between ticks.
TEST(LyricsRuler, BarsModeFollowsTheSignature) {
    RulerFixture f(1);
    Quorix::Test::setSignatures(*f.source->context, {{0, 6, 8}});
    const RulerPaint p = f.paintPiece(0, 6, 60);  // two bars of 6/8, 3 quarters each
    EXPECT_EQ(p.ticks, (std::vector<Tick>{{10, 41, 49, 0xFF}, {40, 41, 49, 0x7F}}));
    EXPECT_DOUBLE_EQ(f.setup->getGridPeriod(), 1.0);
}

// The piece starts at quarter 16, exactly where the second zone begins. Counted from the song's
// start, its bars would be 5 and 6.
TEST(LyricsRuler, BarNumbersCountFromEachTimeZone) {
    RulerFixture f(1);
    Quorix::Test::setTimeZones(*f.source->context, {{0, 8}, {8, 100}});  // 8 s = 16 quarters
    const RulerPaint p = f.paintPiece(16, 8, 80);
    std::vector<std::string> labels;
    for (const auto& [text, at] : p.labels)
        labels.push_back(text);
    EXPECT_EQ(labels, (std::vector<std::string>{"1", "2"}));
}

TEST(LyricsRuler, NoteEventsTickAtTheNotes) {
    RulerFixture f(0);
    auto notes = adopt(new NoteSequence);
    for (double q : {0.0, 1.0, 3.0}) {
        auto* n = new NoteEvent;
        // The fixture runs at two quarters a second, so quarters are halved to get seconds.
        n->setStartTime(q / 2);  // seconds
        n->setEndTime(q / 2 + 0.5);
        notes->addEvent(n);
    }
    auto region = adopt(new TimeEventRegion(f.source->context.get(), notes.get()));
    region->getStart() = f.seconds(0);
    region->getEnd() = f.seconds(100);
    LyricsRulerPainter painter(*f.model, *f.port);
    RulerPiece piece;
    piece.lengthQuarters = 4;
    piece.width = 80;
    piece.start = MediaTime(f.source->context.get(), TimeFormats::kMusical, 0);
    piece.x = 10;
    piece.y = 50;
    // The cast holds because the sequence contains nothing but NoteEvents.
    piece.note = static_cast<NoteEvent*>(notes->getFirstEvent());
    piece.region = region.get();
    painter.drawTicks(piece);
    // 80 pixels over 4 quarters make 20 a quarter: the notes at 0, 1 and 3 land on 10, 30 and 70.
    EXPECT_EQ(ticksOf(*f.port).ticks, (std::vector<Tick>{{10, 41, 49, 0xFF}, {30, 43, 49, 0x7F}, {70, 43, 49, 0x7F}}));

    // Without a note nothing is painted.
    f.port->clearCalls();
    piece.note = nullptr;
    painter.drawTicks(piece);
    EXPECT_EQ(f.port->countCalls(), 0);
}

// Two notes that start together (a chord) would give a grid period of 0: the ticks still end.
TEST(LyricsRuler, NotesStartingTogetherEndTheTicks) {
    RulerFixture f(0);
    auto notes = adopt(new NoteSequence);
    for (double q : {0.0, 0.0, 2.0}) {
        auto* n = new NoteEvent;
        n->setStartTime(q / 2);
        n->setEndTime(q / 2 + 0.5);
        notes->addEvent(n);
    }
    auto region = adopt(new TimeEventRegion(f.source->context.get(), notes.get()));
    region->getStart() = f.seconds(0);
    region->getEnd() = f.seconds(100);
    LyricsRulerPainter painter(*f.model, *f.port);
    RulerPiece piece;
    piece.lengthQuarters = 4;
    piece.width = 80;
    piece.start = MediaTime(f.source->context.get(), TimeFormats::kMusical, 0);
    piece.x = 10;
    piece.y = 50;
    piece.note = static_cast<NoteEvent*>(notes->getFirstEvent());
    piece.region = region.get();
    painter.drawTicks(piece);
    const RulerPaint p = ticksOf(*f.port);
    ASSERT_FALSE(p.ticks.empty());
    // Sets a limit and no exact number; what matters is that drawTicks returns and that the first
    // tick is right.
    EXPECT_LE(p.ticks.size(), 4u);
    EXPECT_EQ(p.ticks.front(), (Tick{10, 41, 49, 0xFF}));
}

TEST(LyricsRuler, BandAndSegmentsSpreadOverTheirWords) {
    RulerFixture f(3);
    LyricsRulerPainter painter(*f.model, *f.port);
    painter.drawBand({0, 0, 300, 43});
    // The calls are then checked by index, so their order counts: first the fill, then the two
    // edges at its top and bottom.
    ASSERT_EQ(f.port->countCalls(), 3);
    EXPECT_EQ(f.port->getCall(0)->kind, GraphicsCall::kFillRect);
    EXPECT_EQ(f.port->getCall(0)->rect, Rect(0, 0, 300, 25));  // 43 - 12 × 1.5
    EXPECT_EQ(f.port->getCall(0)->color, f.model->style.rulerFill);
    EXPECT_EQ(f.port->getCall(1)->from, Point(0, 0));
    EXPECT_EQ(f.port->getCall(2)->from, Point(0, 25));
    // Without this, ticksOf would also go through the band's calls.
    f.port->clearCalls();

    // Two quarters over a 40 and a 40 pixel word on two lines: one quarter each.
    RulerSegment segment;
    // The middle rectangle has no width and gets no tick. The other two share the 2 quarters by
    // width, 40 of 80 pixels each, so the second starts at quarter 1. Its tick has full alpha as
    // the start of a piece but is only 2 high, as it is not on a bar line.
    segment.rects = {{0, 50, 40, 62}, {5, 5, 5, 10}, {0, 100, 40, 112}};
    segment.start = MediaTime(f.source->context.get(), TimeFormats::kMusical, 0);
    segment.endQuarters = 2;
    painter.drawSegment(segment);
    EXPECT_EQ(ticksOf(*f.port).ticks, (std::vector<Tick>{{10, 41, 49, 0xFF}, {10, 97, 99, 0xFF}}));
}
