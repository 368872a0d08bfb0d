#include "tessaly/views/lyrics/lyricsmodel.h"

#include "quorix/object/message.h"

namespace Tessaly {

DEFINE_CLASS_ABSTRACT(LyricsSource, Object)

void LyricsSource::getDisplayRange(MediaTimeRange& out, const MediaTime& time) {
    MediaTimeRange zone;
    MediaTimeRange::fromTimeZoneAt(zone, time);
    out.start.assign(zone.start);
    out.end.assign(zone.end);
}

LyricsDisplayModelBase::LyricsDisplayModelBase(LyricsSource* source, LyricsDisplaySetup* setup)
    : source(share(source)), setup(share(setup)), measurer(adopt(static_cast<IGraphicsPort*>(CreateRecordingPort(1)))) {
    MediaTimeContext* context = source->getTimeContext();
    displayWindow = {MediaTime(context, TimeFormats::kSeconds, 0.0), MediaTime(context, TimeFormats::kSeconds, 0.0)};
    highlightRange = displayWindow;
}

namespace {

bool rangeContains(const MediaTimeRange& range, const MediaTime& t) {
    const double v = t.getTime();
    return range.start.getAs(t.getFormat()) <= v && v < range.end.getAs(t.getFormat());
}

}  // namespace

void LyricsDisplayModelBase::setPosition(const MediaTime& time) {
    if (!time.getContext())
        return;
    if (position.getContext() && position.getAs(time.getFormat()) == time.getTime())
        return;
    bool relayout = false;
    bool decided = false;
    if (rangeContains(displayWindow, time)) {
        // The laid-out text decides whether it still belongs to the window: its first word.
        for (const auto& line : layout.getLines()) {
            for (const auto& block : line->blocks) {
                if (!block->region || !block->event || !block->region->getTimeContext())
                    continue;
                const MediaTime t = LyricsTextLayout::songTimeOf(*block->region, *block->event);
                if (position.getContext() && rangeContains(displayWindow, t)) {
                    position = time;
                } else {
                    position = displayWindow.start;
                    relayout = true;
                }
                decided = true;
                break;
            }
            if (decided)
                break;
        }
    } else {
        relayout = true;
    }
    if (!decided) {
        const TimeFormat format = position.getFormat();
        position.setContext(time.getContext());
        MediaTime seconds(time.getContext(), TimeFormats::kSeconds, time.getSeconds());
        position.setTime(seconds.getAs(format));
        relayout = true;
    }
    if (relayout) {
        caret = 0;
        selectionAnchor = -1;
        layoutText(-1);
    }
}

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
    if (highlightRange.start.getTime() == range.start.getAs(highlightRange.start.getFormat()) &&
        highlightRange.end.getTime() == range.end.getAs(highlightRange.end.getFormat()) &&
        range.start.getTime() == highlightRange.start.getAs(range.start.getFormat()) &&
        range.end.getTime() == highlightRange.end.getAs(range.end.getFormat()))
        return;
    highlightRange.start.assign(range.start);
    highlightRange.end.assign(range.end);
    signal(Message(CString("requestLayoutUpdate")));
}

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
    return n - 1;
}

}  // namespace Tessaly
