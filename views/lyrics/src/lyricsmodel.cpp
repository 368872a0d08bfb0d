/*
 * Keeps the state behind a lyrics display and turns the song position into text. A new position
 * either stays within the window already shown or triggers a new layout; a separate path builds
 * one continuous text and records where each event's piece lies in it. That record serves both to
 * colour the words against the highlight range and to turn a click into a song time, so its
 * offsets must match the text exactly. Layout measures through a port owned by the model,
 * independent of the port used for drawing.
 */
#include "tessaly/views/lyrics/lyricsmodel.h"

#include "quorix/object/message.h"
#include "tessaly/views/lyrics/lyricsruler.h"

namespace Tessaly {

DEFINE_CLASS_ABSTRACT(LyricsSource, Object)
DEFINE_CLASS_RECORD(LyricsDisplayModelBase::EventTextItem, Object, nullptr, nullptr, false)

void LyricsSource::getDisplayRange(MediaTimeRange& out, const MediaTime& time) {
    MediaTimeRange zone;
    MediaTimeRange::fromTimeZoneAt(zone, time);
    out.start.assign(zone.start);
    out.end.assign(zone.end);
}

// Needs a source, which is asked for its time context at once. The window starts as 0 to 0, which
// contains no time, so the first position set takes the path that lays out the text.
LyricsDisplayModelBase::LyricsDisplayModelBase(LyricsSource* source, LyricsDisplaySetup* setup)
    : source(share(source)), setup(share(setup)), measurer(adopt(static_cast<IGraphicsPort*>(CreateRecordingPort(1)))) {
    MediaTimeContext* context = source->getTimeContext();
    displayWindow = {MediaTime(context, TimeFormats::kSeconds, 0.0), MediaTime(context, TimeFormats::kSeconds, 0.0)};
    highlightRange = displayWindow;
}

namespace {

bool rangeContains(const MediaTimeRange& range, const MediaTime& t) {
    const double v = t.getTime();
    // The bounds are converted to the format of t before comparing. The end is exclusive, so a
    // time on the border belongs to the next window.
    return range.start.getAs(t.getFormat()) <= v && v < range.end.getAs(t.getFormat());
}

}  // namespace

// A position inside the window costs no layout as long as the first word shown still lies in that
// window. Outside it, or with no word to judge by, the position is taken over and the text is laid
// out again.
void LyricsDisplayModelBase::setPosition(const MediaTime& time) {
    if (!time.getContext())
        return;
    if (position.getContext() && position.getAs(time.getFormat()) == time.getTime())
        return;
    bool relayout = false;
    bool decided = false;
    if (rangeContains(displayWindow, time)) {
        // Whether the text still belongs to the window: the first event of the text model's
        // text, then the first word of the laid-out text (of its first line only when the text
        // model had one).
        auto decide = [&](EventRegion& region, TimeEvent& event) {
            // If the first event has left the window, the shown text is stale, and the position
            // goes to the window start instead of the given time. This may run twice, for the text
            // model and for the lines; a relayout asked for by either stands.
            const MediaTime t = LyricsTextLayout::songTimeOf(region, event);
            if (position.getContext() && rangeContains(displayWindow, t)) {
                position = time;
            } else {
                position = displayWindow.start;
                relayout = true;
            }
            decided = true;
        };
        bool fromItems = false;
        for (const AutoPtr<EventTextItem>& item : textItems) {
            if (!item->region || !item->event || !item->region->getTimeContext())
                continue;
            decide(*item->region, *item->event);
            fromItems = true;
            break;
        }
        for (const auto& line : layout.getLines()) {
            bool found = false;
            for (const auto& block : line->blocks) {
                if (!block->region || !block->event || !block->region->getTimeContext())
                    continue;
                decide(*block->region, *block->event);
                found = true;
                break;
            }
            if (found || fromItems)
                break;
        }
    } else {
        relayout = true;
    }
    if (!decided) {
        // The format is read before the context changes, so the position keeps its own format
        // while the value passes through seconds in the new context.
        const TimeFormat format = position.getFormat();
        position.setContext(time.getContext());
        MediaTime seconds(time.getContext(), TimeFormats::kSeconds, time.getSeconds());
        position.setTime(seconds.getAs(format));
        relayout = true;
    }
    if (relayout) {
        // Caret and selection are indices into the old text and mean nothing in the new one. The
        // -1 reuses the last width.
        caret = 0;
        selectionAnchor = -1;
        layoutText(-1);
    }
}

// The window is refreshed before the update, which iterates over it, and onLayoutChanged runs
// last, when the new lines are in place. The counter and that hook also run when the update
// returns early for want of a width.
void LyricsDisplayModelBase::layoutText(int32 width) {
    if (!position.getContext())
        return;
    signal(Message(CString("changed")));
    IEventRegionSource* regions = source->getRegions();
    source->getDisplayRange(displayWindow, position);
    layout.update(*measurer, width, regions, style, displayWindow, setup->isEditMode(), setup->isShowRuler());
    layouts++;
    onLayoutChanged(regions);
}

void LyricsDisplayModelBase::setHighlightRange(const MediaTimeRange& range) {
    // Compared in both formats, so that a difference lost to rounding in one can still show in the
    // other.
    if (highlightRange.start.getTime() == range.start.getAs(highlightRange.start.getFormat()) &&
        highlightRange.end.getTime() == range.end.getAs(highlightRange.end.getFormat()) &&
        range.start.getTime() == highlightRange.start.getAs(range.start.getFormat()) &&
        range.end.getTime() == highlightRange.end.getAs(range.end.getFormat()))
        return;
    highlightRange.start.assign(range.start);
    highlightRange.end.assign(range.end);
    // No lines are broken again here; the range takes effect when updateTextLayout colours the
    // items.
    signal(Message(CString("requestLayoutUpdate")));
}

// Adds up the lengths of the lines above the point, plus 1 for each break that does not fall
// inside a joined word. If the first line holds 11 characters and does not end joined, the second
// starts at 12.
int32 LyricsDisplayModelBase::caretIndexAt(const Point& point) {
    int32 n = 0;
    for (const auto& line : layout.getLines()) {
        if (line->rect.top <= float(point.y) && float(point.y) <= line->rect.bottom)
            return n + line->indexAtX(*measurer, float(point.x), style);
        bool joined = false;
        n += line->getTextLength(joined);
        if (!joined)
            n += 1;
    }
    // The point met no line, so the result is the end of the text: the break counted after the
    // last line is taken off. Without lines this gives -1.
    return n - 1;
}

//------------------------------------------------------------------------------------------
// The text model
//------------------------------------------------------------------------------------------

tresult LyricsDisplayModelBase::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ITextModel)
    return Object::queryInterface(iid, object);
}

namespace {

bool insideItsRegion(EventRegion& region, const MediaTime& t) {
    MediaTime start(t.getContext(), t.getFormat(), 0.0);
    MediaTime end(t.getContext(), t.getFormat(), 0.0);
    region.getStartTime(start);
    region.getEndTime(end);
    // Same half-open test as in the line layout, so both forms of the text take the same events.
    return start.getTime() <= t.getTime() && t.getTime() < end.getTime();
}

}  // namespace

// Returns null without regions and then leaves the previous items and text as they were.
ITextLayout* LyricsDisplayModelBase::createTextLayout(int32 width, int32 height) {
    const bool editMode = setup->isEditMode();
    const int32 alignment = style.displayCentered && !editMode ? kTextLayoutCentered : kTextLayoutLeft;
    IEventRegionSource* regions = source->getRegions();
    if (!regions || !regions->hasRegions())
        return nullptr;
    source->getDisplayRange(displayWindow, position);
    textItems.clear();
    text = String();
    int32 p = 0;
    RegionEventIterator it(regions, displayWindow);
    bool newRegion = false;
    while (TimeEvent* te = it.nextInVerse(newRegion)) {
        auto* event = dynamic_cast<LyricsEvent*>(te);
        EventRegion* region = it.getCurrentRegion();
        if (!event || !region || !insideItsRegion(*region, LyricsTextLayout::songTimeOf(*region, *event)))
            continue;
        // Breaks are written only once there is text before them, and p grows by the same number
        // of characters. After a piece of 5 characters, a new paragraph starts at 7. No blanks are
        // added between pieces, so a space has to come from the piece itself.
        if (p > 0 && event->isFlag(LyricsEvent::kNewParagraph)) {
            text.appendASCII("\n\n");
            p += 2;
        } else if (p > 0 && event->isFlag(LyricsEvent::kNewLine)) {
            text.appendASCII("\n");
            p += 1;
        }
        String piece;
        if (editMode)
            event->getSyllableText(piece);
        else
            event->getDisplayText(piece);
        text.append(piece);
        textItems.push_back(adopt(new EventTextItem(region, event, p, piece.length())));
        p += piece.length();
    }
    const Font& font = style.getFont(editMode);
    // The ruler needs its own room, so it doubles the spacing: a line height of 1.5 gives 1.305
    // without it and 2.61 with it.
    double spacing = double(style.lineHeight) * 0.87;
    if (editMode && setup->isShowRuler())
        spacing *= 2.0;
    // This local hides the member of the same name, which holds the broken lines and is not
    // changed here.
    ITextLayout* layout = CreateTextLayout(measurer.get(), text, width, height, font, float(spacing), alignment);
    if (layout)
        updateTextLayout(layout);
    return layout;
}

// Colours by the start time of each event. With a highlight from 10 to 14, a word at 9 is past,
// words from 10 up to but not including 14 are current, and one at 14 is future.
void LyricsDisplayModelBase::updateTextLayout(ITextLayout* layout) {
    if (!layout)
        return;
    if (setup->isEditMode()) {
        layout->setColor(0, layout->getTextLength(), style.editColor);
        return;
    }
    const bool loop = source->isLoopActive();
    bool future = false;
    for (const AutoPtr<EventTextItem>& item : textItems) {
        if (!item->region || !item->event)
            continue;
        const MediaTime t = LyricsTextLayout::songTimeOf(*item->region, *item->event);
        Color color;
        if (future) {
            color = style.futureColor;
        } else if (t < highlightRange.start) {
            color = style.pastColor;
        } else if (!(t < highlightRange.end)) {
            color = style.futureColor;
            // From here on the remaining items are future without a comparison, which relies on
            // textItems being in time order.
            future = true;
        } else {
            color = style.currentColor;
        }
        // Events starting outside the loop keep their colour and change only in alpha; the loop
        // end itself already counts as outside.
        if (loop && (t < source->getLoopStart() || !(t < source->getLoopEnd())))
            color = withAlpha(color, LyricsDisplayStyle::kDimmedAlpha);
        layout->setColor(item->textStart, item->textLength, color);
    }
}

bool LyricsDisplayModelBase::drawDecorations(ITextLayout* layout, IGraphicsPort& port, const Point& origin) {
    if (!layout || !setup->isEditMode() || !setup->isShowRuler())
        return false;
    LyricsRulerPainter painter(*this, port);
    const int32 length = layout->getTextLength();
    int32 index = 0;
    // The comparison includes length, so an empty text or an empty last line is still asked for.
    while (index <= length) {
        int32 start = 0, count = 0;
        if (!layout->getLineRange(start, count, index))
            break;
        Rect bounds = layout->getBounds(start, count);
        bounds.offset(origin.x, 0);
        painter.drawBand({float(bounds.left), float(bounds.top), float(bounds.right), float(bounds.bottom)});
        // Skips the break after the line, and moves forward even when the line is empty and count
        // is 0.
        index = start + count + 1;
    }
    return true;
}

bool LyricsDisplayModelBase::onTextLayoutEvent(ITextLayout* layout, const GUIEvent& event) {
    if (!layout || !clickLocates || setup->isEditMode() || event.eventClass != kMouseEventClass ||
        event.eventType != MouseEvent::kMouseDown)
        return false;
    const int32 index = layout->hitTest(static_cast<const MouseEvent&>(event).where);
    // Line breaks belong to no item, so a click that lands on one is reported as not handled.
    for (const AutoPtr<EventTextItem>& item : textItems) {
        if (index < item->textStart || index >= item->textStart + item->textLength || !item->region || !item->event)
            continue;
        MediaTime at(source->getTimeContext(), TimeFormats::kSeconds, 0.0);
        at.assign(LyricsTextLayout::songTimeOf(*item->region, *item->event));
        // Raised only for the length of the call, so code that runs during it can tell that the
        // move came from a click here.
        locating = true;
        source->locate(at);
        locating = false;
        return true;
    }
    return false;
}

}  // namespace Tessaly
