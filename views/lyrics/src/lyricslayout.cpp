/*
 * Breaks the lyrics of a display window into lines of positioned blocks and answers questions
 * about them. A layout pass walks the events in order, cuts their text at blanks into blocks, and
 * opens a new line when a block does not fit or an event asks for a break; a second pass evens out
 * wrapped ends. Hit tests and index lookups read the lines left by the last pass, and the next
 * pass frees the lines and blocks they returned. Caret indices count the edit form of the text,
 * with one extra place for a gap between words or lines and none after a joint block.
 */
#include "tessaly/views/lyrics/lyricslayout.h"

#include <algorithm>
#include <cmath>

namespace Tessaly {

// In edit form the last block of an event whose word does not continue gains one underscore per
// melisma count, so "love" with a count of 2 reads "love__". These characters are not in the
// event's text, so caret arithmetic has to use the length of this result and not textLength.
// Fillers and blocks without an event give an empty string.
String LyricsTextLayout::Block::getText(bool edit) const {
    if (!event || isFiller())
        return String();
    String text = event->getText().subString(textStart, textLength);
    if (edit && isLast && !event->isFlag(LyricsEvent::kWordContinues))
        for (int32 i = 0; i < event->getMelismaCount(); i++)
            text.appendASCII("_");
    return text;
}

// Expects a block rect whose top is relative to the line; its old left edge is dropped and only
// the width kept. With the line's right edge at 50, a block 30 wide and a spacing of 5 lands at 55
// to 85. A block whose top is already absolute would be shifted down twice.
void LyricsTextLayout::Line::addBlock(std::unique_ptr<Block> block, float spacing) {
    const float w = block->rect.getWidth();
    const float h = block->rect.getHeight();
    block->rect.left = rect.right + spacing;
    block->rect.right = block->rect.left + w;
    block->rect.top = rect.top + block->rect.top;
    block->rect.bottom = block->rect.top + h;
    rect.left = std::min(rect.left, block->rect.left);
    rect.top = std::min(rect.top, block->rect.top);
    rect.right = std::max(rect.right, block->rect.right);
    rect.bottom = std::max(rect.bottom, block->rect.bottom);
    blocks.push_back(std::move(block));
}

// Shifts the blocks so that equal space remains on both sides: a span from 0 to 120 in a width of
// 200 moves by 40, to 40 to 160. The current left edge is subtracted, so centring a line a second
// time moves nothing.
void LyricsTextLayout::Line::center(int32 lineWidth) {
    if (blocks.empty())
        return;
    const float first = blocks.front()->rect.left;
    const float dx = (float(lineWidth) - (blocks.back()->rect.right - first)) * 0.5f - first;
    for (auto& b : blocks) {
        b->rect.left += dx;
        b->rect.right += dx;
    }
    rect.right = blocks.back()->rect.right;
}

// Counts one place between blocks unless the left one is joint: "Hel" (joint), "lo", "world" gives
// 3 + 2 + 1 + 5 = 11. The place after the last block is left out, and endsJoined tells the caller
// whether to add one for the line break.
int32 LyricsTextLayout::Line::getTextLength(bool& endsJoined) const {
    int32 n = 0;
    for (std::size_t i = 0; i < blocks.size(); i++) {
        n += blocks[i]->getText(true).length();
        if (i + 1 < blocks.size() && !blocks[i]->isJoint())
            n += 1;
    }
    endsJoined = !blocks.empty() && blocks.back()->isJoint();
    return n;
}

// Returns a caret index counted from the start of this line. It measures with the edit font and
// edit text, so its counts agree with getTextLength.
int32 LyricsTextLayout::Line::indexAtX(IGraphicsPort& port, float x, const LyricsDisplayStyle& style) const {
    const Font& font = style.getFont(true);
    const float space = style.getSpaceWidth(port, true);
    x -= rect.left;
    int32 n = 0;
    bool separatorBefore = false;
    for (const auto& block : blocks) {
        // A point in the gap goes to the nearer side. With a space 6 wide between blocks ending at
        // 50 and starting at 56, x = 52 gives the end of the left word and x = 54 the start of the
        // right one, one index further.
        if (x < block->rect.left) {
            if (!separatorBefore || x < block->rect.left - space * 0.5f)
                return n;
        }
        const int32 start = separatorBefore ? n + 1 : n;
        const String text = block->getText(true);
        if (x < block->rect.right) {
            float best = std::fabs(x - block->rect.left);
            int32 k = 0;
            for (int32 i = 1; i <= text.length(); i++) {
                // Whole prefixes are measured, not single characters, so the caret places follow
                // the text as drawn. Their distance to x shrinks and then grows, so the first
                // prefix that comes no closer ends the search.
                const float d = std::fabs(x - (float(port.measureString(text.subString(0, i), font).x) + block->rect.left));
                if (d >= best)
                    break;
                best = d;
                k = i;
            }
            return start + k;
        }
        n = start + text.length();
        separatorBefore = !block->isJoint();
    }
    return n;
}

MediaTime LyricsTextLayout::songTimeOf(EventRegion& region, const TimeEvent& event) {
    MediaTime t(region.getTimeContext(), region.getTimeFormat(), 0.0);
    region.fromEventTime(t, event.getStartTime());
    return t;
}

bool LyricsTextLayout::isCJK(uchar c) {
    // Covers CJK punctuation and kana, the unified ideographs, and the full-width and half-width
    // forms. Hangul syllables fall outside, so Korean words keep the space between them.
    return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FCC) || (c >= 0xFF01 && c <= 0xFF9F);
}

namespace {

// Pieces of "text " split at blanks and tabs: every delimiter ends a piece.
std::vector<std::pair<int32, int32>> splitPieces(const String& text) {
    // Two blanks in a row give an empty piece between them: "a  b " becomes (0,1), (2,0), (3,1).
    // An empty text, padded to one blank, still gives the piece (0,0), so its event gets a block.
    std::vector<std::pair<int32, int32>> pieces;
    int32 start = 0;
    const int32 n = text.length();
    for (int32 i = 0; i < n; i++) {
        const uchar c = text.at(i);
        if (c == ' ' || c == '\t') {
            pieces.emplace_back(start, i - start);
            start = i + 1;
        }
    }
    if (start < n)
        pieces.emplace_back(start, n - start);
    return pieces;
}

bool insideRegion(EventRegion& region, const MediaTime& t) {
    MediaTime start(t.getContext(), t.getFormat(), 0.0);
    MediaTime end(t.getContext(), t.getFormat(), 0.0);
    region.getStartTime(start);
    region.getEndTime(end);
    // The end is exclusive, so an event on the seam of two adjoining regions counts for the later
    // one only.
    return start.getTime() <= t.getTime() && t.getTime() < end.getTime();
}

}  // namespace

void LyricsTextLayout::update(IGraphicsPort& port, int32 newWidth, IEventRegionSource* regions,
                              const LyricsDisplayStyle& style, const MediaTimeRange& displayWindow, bool editMode,
                              bool showRuler) {
    // A width of -1 means the width of the last call. If there has been none, nothing can be
    // wrapped yet and the present state stays untouched.
    if (newWidth == -1) {
        if (width == -1)
            return;
        newWidth = width;
    }
    width = newWidth;
    charCount = 0;
    lines.clear();
    centered = !editMode && style.displayCentered;
    if (!regions || !regions->hasRegions())
        return;

    const float textHeight = style.getTextHeight(port, editMode);
    const float lineHeight = style.getLineHeight(port, editMode, showRuler);
    const Font& font = style.getFont(editMode);
    // In edit mode the words sit low in the line, with the extra height above them: a line height
    // of 60, a text height of 20 and a factor of 1.5 give a top of 30.
    const float blockTop = editMode ? lineHeight - textHeight * style.lineHeight : 0.0f;
    const float margin = centered ? 0.0f : style.editMargin;

    auto newLine = [&](float top) {
        auto line = std::make_unique<Line>();
        line->rect = {0, top, 0, top + lineHeight};
        lines.push_back(std::move(line));
        return lines.back().get();
    };
    // A filler has no width and no text; it gives a blank line a block that still names its event
    // and region. Its textStart holds the filler kind and not a text position.
    auto filler = [&](EventRegion* region, LyricsEvent* event, int32 kind) {
        auto block = std::make_unique<Block>();
        block->region = share(region);
        block->event = share(event);
        block->isFirst = true;
        block->textStart = kind;
        block->rect = {0, blockTop, 0, blockTop + textHeight};
        return block;
    };

    Line* line = newLine(0.0f);
    bool prevContinues = false;
    RegionEventIterator it(regions, displayWindow);
    bool newRegion = false;
    while (TimeEvent* te = it.nextInVerse(newRegion)) {
        auto* event = dynamic_cast<LyricsEvent*>(te);
        EventRegion* region = it.getCurrentRegion();
        if (!event || !region)
            continue;
        // Events outside the bounds of their region are skipped before they can touch
        // prevContinues or charCount.
        if (!insideRegion(*region, songTimeOf(*region, *event)))
            continue;
        const String& text = event->getText();
        String padded = text;
        // The added blank makes the last word end at a delimiter like the others, and makes an
        // empty text yield one piece.
        padded.appendASCII(" ");
        int32 offset = 0;
        bool first = true;
        bool gaveBlock = false;
        for (const auto& [pieceStart, pieceLength] : splitPieces(padded)) {
            (void)pieceStart;
            auto block = std::make_unique<Block>();
            block->region = share(region);
            block->event = share(event);
            block->isFirst = first;
            block->textStart = offset;
            block->textLength = pieceLength;
            block->isLast = offset + pieceLength == text.length();
            // Needs event, textStart, textLength and isLast, so it comes after they are set. The
            // underscores it may add cannot upset offset, since they come only with the last
            // piece.
            const String blockText = block->getText(editMode);
            offset += blockText.length() + 1;
            // The extra 1 stands for the gap or break after the block and is taken back where a
            // word continues. "Hel" continued by "lo" counts 4 - 1 + 3 - 1 = 5.
            charCount += blockText.length() + 1;
            const float w = float(port.measureString(blockText, font).x);
            block->rect = {0, blockTop, w, blockTop + textHeight};

            if (first && event->isFlag(LyricsEvent::kNewParagraph))
                charCount += 1;
            // Only the first piece of an event can force a break; its later words wrap by width
            // alone.
            const bool forced = first && (event->isFlag(LyricsEvent::kNewLine) || event->isFlag(LyricsEvent::kNewParagraph));

            float spacing = 0.0f;
            if (!line->blocks.empty()) {
                // Syllables of one word stand 1 apart, separate words a full space. Two CJK
                // characters that meet get no gap, but an underscore at the end of the left block
                // counts as its last character and keeps the gap.
                spacing = first && prevContinues ? 1.0f : style.getSpaceWidth(port, editMode);
                const String last = line->blocks.back()->getText(true);
                if (blockText.length() > 0 && last.length() > 0 && isCJK(blockText.at(0)) &&
                    isCJK(last.at(last.length() - 1)))
                    spacing = 0.0f;
            }
            // The block still starts at 0 here, so its right edge is its width. With a width of
            // 300, margins of 10, a line filled to 200 and a spacing of 5, 75 remain and a word of
            // 80 wraps.
            const float available = float(width) - (spacing + line->rect.right) - 2 * margin;
            // An empty line takes a block of any width; otherwise a word wider than the window
            // would leave a blank line before it.
            if (!forced && (block->rect.right <= available || line->blocks.empty())) {
                line->addBlock(std::move(block), spacing);
            } else {
                float y = line->rect.top + lineHeight;
                if (centered)
                    line->center(width);
                // Only a forced break gets here with an empty line, for instance when the first
                // event carries kNewLine.
                if (line->blocks.empty()) {
                    line->addBlock(filler(region, event, Block::kEmptyLineFiller), 0.0f);
                    charCount += 1;
                }
                line = newLine(y);
                line->wrapped = !forced;
                y += lineHeight;
                // A paragraph puts a filler line between the two texts: with a line height of 20
                // after a line at 0, the filler stands at 20 and the text at 40. The extra
                // character was counted above.
                if (forced && event->isFlag(LyricsEvent::kNewParagraph)) {
                    line->addBlock(filler(region, event, Block::kParagraphFiller), 0.0f);
                    if (centered)
                        line->center(width);
                    line = newLine(y);
                }
                line->addBlock(std::move(block), 0.0f);
            }
            first = false;
            gaveBlock = true;
        }
        prevContinues = event->getNext() != nullptr && event->isFlag(LyricsEvent::kWordContinues);
        if (gaveBlock && prevContinues)
            charCount -= 1;
    }
    // The last block has no gap after it, so its 1 is taken back unless the continuing word
    // already did so.
    if (charCount > 0 && !prevContinues)
        charCount -= 1;
    if (centered)
        line->center(width);
    balanceWrappedEnds(port, style, editMode, float(width) - 2 * margin);
    bounds = {0, 0, width, int32(lines.back()->rect.bottom)};
}

// A sung line that ran out of width ends with one word alone: the line before gives it its last
// words while they fit and the wider of the two gets narrower, so narrow windows show "And wait
// for the / song to flower" rather than a lone "flower".
void LyricsTextLayout::balanceWrappedEnds(IGraphicsPort& port, const LyricsDisplayStyle& style, bool editMode,
                                          float available) {
    const float space = style.getSpaceWidth(port, editMode);
    // The blocks of a line laid out again from its left edge, the gaps between them kept.
    auto layOutAgain = [](Line& line, std::vector<std::unique_ptr<Block>> blocks, const std::vector<float>& gaps) {
        // addBlock places blocks from the right edge of the line, so the rect shrinks to zero
        // width first. The old entries were moved from and are null, hence the clear.
        const float top = line.rect.top;
        const float height = line.rect.getHeight();
        line.rect = {0, top, 0, top + height};
        line.blocks.clear();
        for (std::size_t k = 0; k < blocks.size(); k++)
            line.addBlock(std::move(blocks[k]), gaps[k]);
    };
    for (std::size_t i = 1; i < lines.size(); i++) {
        Line& here = *lines[i];
        Line& before = *lines[i - 1];
        // A wrapped line ends its sung line when nothing follows or the next line starts by a
        // forced break.
        const bool endsSungLine = i + 1 == lines.size() || !lines[i + 1]->wrapped;
        if (!here.wrapped || !endsSungLine || here.blocks.size() != 1 || before.blocks.size() < 3)
            continue;
        // The blocks with their tops within the line and the gaps before them.
        std::vector<std::unique_ptr<Block>> upper, lower;
        std::vector<float> upperGaps, lowerGaps;
        for (Line* line : {&before, &here}) {
            float previousRight = 0;
            for (std::size_t k = 0; k < line->blocks.size(); k++) {
                Block& block = *line->blocks[k];
                // The gap has to be read before the rect is reset below, and the first gap is 0,
                // which also drops the offset left by centring.
                const float gap = k == 0 ? 0.f : block.rect.left - previousRight;
                previousRight = block.rect.right;
                const float top = block.rect.top - line->rect.top;
                block.rect = {0, top, block.rect.getWidth(), top + block.rect.getHeight()};
                (line == &before ? upperGaps : lowerGaps).push_back(gap);
                (line == &before ? upper : lower).push_back(std::move(line->blocks[k]));
            }
        }
        auto sum = [](const std::vector<std::unique_ptr<Block>>& blocks, const std::vector<float>& gaps) {
            float total = 0;
            for (std::size_t k = 0; k < blocks.size(); k++)
                total += gaps[k] + blocks[k]->rect.getWidth();
            return total;
        };
        // With a space of 5, widths 60, 40, 50 above (160 in all) and 30 below, the 50 moves and
        // gives 105 and 85. Moving the 40 as well would give 60 and 130, wider than 105, so it
        // stays. The upper line keeps at least one block.
        while (upper.size() > 1) {
            const float gap = upper.back()->isJoint() ? 1.0f : space;
            const float moved = upper.back()->rect.getWidth();
            const float lowerWidth = sum(lower, lowerGaps) + gap + moved;
            const float upperWidth = sum(upper, upperGaps) - moved - upperGaps.back();
            // Moved only while the wider of the two lines gets narrower.
            if (lowerWidth > available || std::max(upperWidth, lowerWidth) >= sum(upper, upperGaps))
                break;
            // The former first block of the lower line now has a neighbour on its left and needs a
            // real gap; the new first block gets 0.
            lowerGaps.front() = gap;
            lowerGaps.insert(lowerGaps.begin(), 0.f);
            lower.insert(lower.begin(), std::move(upper.back()));
            upper.pop_back();
            upperGaps.pop_back();
        }
        layOutAgain(before, std::move(upper), upperGaps);
        layOutAgain(here, std::move(lower), lowerGaps);
        if (centered) {
            before.center(width);
            here.center(width);
        }
    }
}

// Takes the first line whose bottom lies below the point, then the first block whose right edge
// lies beyond it. A point in a gap therefore hits the word after it, and one to the right of the
// last word gives an empty hit.
LyricsTextLayout::Hit LyricsTextLayout::hitTest(const Point& p) const {
    for (const auto& line : lines) {
        if (int32(line->rect.bottom) <= p.y)
            continue;
        for (const auto& block : line->blocks)
            if (int32(block->rect.right) > p.x)
                return {line.get(), block.get()};
        return {};
    }
    return {};
}

// An event split into several blocks gives the rect of the first in reading order. If nothing
// matches, out keeps its value.
bool LyricsTextLayout::findEventRect(LyricsRect& out, const TimeEvent* event) const {
    if (!event)
        return false;
    for (const auto& line : lines)
        for (const auto& block : line->blocks)
            if (block->event.get() == event) {
                out = block->rect;
                return true;
            }
    return false;
}

// Finds the block that holds a caret index, while out.region and out.event name the last block
// that ended before it. In "Hel" (joint) plus "lo", index 4 gives block "lo" at offset 1 with the
// event of "Hel". On failure out may still name that preceding event.
bool LyricsTextLayout::locateIndex(int32 index, Location& out) const {
    int32 base = 0;
    out = Location();
    const Block* previousLast = nullptr;
    Block* lastJoint = nullptr;
    Line* lastJointLine = nullptr;
    for (const auto& line : lines) {
        int32 c = 0;
        for (const auto& blockPtr : line->blocks) {
            Block* block = blockPtr.get();
            const int32 len = block->getText(true).length();
            const bool joint = block->isJoint() && block->event->getNext() != nullptr;
            if (index < base + c || index > base + c + len) {
                if (block->event && base + c + len < index) {
                    out.region = block->region.get();
                    out.event = block->event.get();
                }
                // After the last block of a line the 1 stands for the line break, so base lands on
                // the start of the next line.
                c += len + (joint ? 0 : 1);
                continue;
            }
            if (!out.event && previousLast) {
                out.region = previousLast->region.get();
                out.event = previousLast->event.get();
            }
            out.line = line.get();
            out.block = block;
            const int32 r = index - c - base;
            if (index != base + c + len || !joint) {
                out.offset = r;
                return true;
            }
            // The end of a joint block is also the start of the next one, which is preferred:
            // index 3 in "Hel" plus "lo" becomes offset 0 of "lo". This block is kept in case no
            // other follows.
            lastJoint = block;
            lastJointLine = line.get();
            out.region = block->region.get();
            out.event = block->event.get();
            c += len;
        }
        base += c;
        if (!line->blocks.empty())
            previousLast = line->blocks.back().get();
    }
    // The continuation was not laid out, so the index stays at the end of the joint block.
    if (lastJoint) {
        out.line = lastJointLine;
        out.block = lastJoint;
        out.offset = lastJoint->getText(true).length();
        return true;
    }
    return false;
}

}  // namespace Tessaly
