// LyricsRulerPainter: in edit mode with the ruler shown, the band above each line of lyrics and
// the rhythmic grid of each event's words: ticks at grid positions inside the event's time
// (taller on stronger beats) and bar numbers at bar starts (counted from 1 in each time zone).
// The grid is the setup's: a division, the bars of the time signature, or the song's notes.
#pragma once

#include <vector>

#include "quorix/music/musicalevents.h"
#include "tessaly/views/lyrics/lyricsmodel.h"

namespace Tessaly {

struct RulerSegment {
    std::vector<LyricsRect> rects;
    MediaTime start;
    double endQuarters = 0;
    NoteEvent* note = nullptr;      // borrowed
    EventRegion* region = nullptr;  // borrowed
};

struct RulerPiece {
    double lengthQuarters = 0;
    float width = 0;
    MediaTime start;
    float x = 0;
    float y = 0;
    NoteEvent* note = nullptr;
    EventRegion* region = nullptr;
};

class LyricsRulerPainter {
public:
    LyricsRulerPainter(LyricsDisplayModelBase& model, IGraphicsPort& port);

    void drawBand(const LyricsRect& line);
    void drawSegment(const RulerSegment& segment);
    void drawTicks(const RulerPiece& piece);

    double getGridPeriod() const { return gridPeriod; }

private:
    LyricsDisplayModelBase& model;
    IGraphicsPort& port;
    double gridPeriod;
};

}  // namespace Tessaly
