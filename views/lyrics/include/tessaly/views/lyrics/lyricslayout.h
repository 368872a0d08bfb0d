// LyricsTextLayout: the lyrics events of a display window as lines of positioned words for one
// width. Each event's text is split at blanks and tabs into words (blocks); the syllables of a
// word that continues join without a space, neighbouring CJK words join without one too; lines
// break where the width is used up and where an event starts a new line or paragraph (a
// paragraph leaves one blank line). Character indices count the flat text of the edit form:
// the blocks' texts, each followed by a separator except a joint (the end of a syllable whose
// word continues) and the very last block, plus one per paragraph start and one per empty-line
// filler. Words are measured through a graphics port, once per update.
#pragma once

#include <memory>
#include <vector>

#include "quorix/music/eventregion.h"
#include "quorix/music/lyrics.h"
#include "tessaly/views/lyrics/lyricsstyle.h"

namespace Tessaly {

class LyricsTextLayout {
public:
    // One positioned word (or piece of an event's text).
    struct Block {
        static constexpr int32 kParagraphFiller = -1;
        static constexpr int32 kEmptyLineFiller = -2;

        LyricsRect rect;
        AutoPtr<EventRegion> region;
        AutoPtr<LyricsEvent> event;
        bool isFirst = false;
        bool isLast = false;
        int32 textStart = 0;
        int32 textLength = 0;

        bool isFiller() const { return textStart < 0; }
        // The piece of the event's text; in edit form the last piece of a word that does not
        // continue gets one "_" per melisma. Empty for fillers and blocks without an event.
        String getText(bool edit) const;
        // The block ends a syllable that joins the next one.
        bool isJoint() const { return isLast && event && event->isFlag(LyricsEvent::kWordContinues); }
    };

    struct Line {
        LyricsRect rect;
        std::vector<std::unique_ptr<Block>> blocks;
        bool wrapped = false;  // begun where the line before ran out of width

        void addBlock(std::unique_ptr<Block> block, float spacing);
        void center(int32 width);
        // Characters of the edit form, separators between the blocks included.
        int32 getTextLength(bool& endsJoined) const;
        int32 indexAtX(IGraphicsPort& port, float x, const LyricsDisplayStyle& style) const;
    };

    // Rebuilds the lines; width -1 reuses the last width (nothing happens before the first).
    void update(IGraphicsPort& port, int32 width, IEventRegionSource* regions, const LyricsDisplayStyle& style,
                const MediaTimeRange& displayWindow, bool editMode, bool showRuler);

    const std::vector<std::unique_ptr<Line>>& getLines() const { return lines; }
    const Rect& getBounds() const { return bounds; }
    bool isCentered() const { return centered; }
    int32 getCharCount() const { return charCount; }
    int32 getWidth() const { return width; }

    struct Hit {
        Line* line = nullptr;
        Block* block = nullptr;
    };
    Hit hitTest(const Point& p) const;
    // The rect of the first block of the event.
    bool findEventRect(LyricsRect& out, const TimeEvent* event) const;

    struct Location {
        Line* line = nullptr;
        Block* block = nullptr;
        int32 offset = 0;
        EventRegion* region = nullptr;
        LyricsEvent* event = nullptr;
    };
    // The block that holds a character index (ends included; the end of a joint belongs to
    // the next block).
    bool locateIndex(int32 index, Location& out) const;

    // The song time of an event of a region (the region converts the event's start).
    static MediaTime songTimeOf(EventRegion& region, const TimeEvent& event);
    static bool isCJK(uchar c);

private:
    void balanceWrappedEnds(IGraphicsPort& port, const LyricsDisplayStyle& style, bool editMode, float available);

    std::vector<std::unique_ptr<Line>> lines;
    Rect bounds;
    bool centered = false;
    int32 charCount = 0;
    int32 width = -1;
};

}  // namespace Tessaly
