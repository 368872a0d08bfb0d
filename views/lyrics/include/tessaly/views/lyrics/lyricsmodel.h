// LyricsSource: where a lyrics display takes the song from (regions with lyrics events, the
// time context, the display window for a time, the song position, locate and the loop). Its
// observers hear "transportTimeChanged" (argument: seconds), "transportStateChanged" and
// "LyricsChanged".
//
// LyricsDisplayModelBase: the model behind a lyrics display: the source, the settings, the
// style and the laid-out text; the display window around the position, the range of the
// current words, and the caret and selection of edit mode. Signals "changed" at every layout
// and "requestLayoutUpdate" when the current range changes.
//
// The model is also a text model: createTextLayout lays the same lyrics out as one coloured
// text (one EventTextItem per event) for a plain text view, drawDecorations paints the ruler
// bands under it in edit mode, and a press on a word locates there.
#pragma once

#include <functional>
#include <vector>

#include "quorix/gui/events.h"
#include "quorix/gui/gui.h"
#include "quorix/gui/textlayout.h"
#include "tessaly/views/lyrics/lyricslayout.h"
#include "tessaly/views/lyrics/lyricssetup.h"

namespace Tessaly {

class LyricsSource : public Object {
public:
    DECLARE_CLASS_ABSTRACT(LyricsSource, Object)

    static constexpr char kTransportTimeChanged[] = "transportTimeChanged";
    static constexpr char kTransportStateChanged[] = "transportStateChanged";
    static constexpr char kLyricsChanged[] = "LyricsChanged";

    // The regions that hold lyrics; null when there are none. No reference added.
    virtual IEventRegionSource* getRegions() = 0;
    virtual MediaTimeContext* getTimeContext() = 0;
    // The display window for a time; out keeps its contexts and formats. The time zone that
    // holds the time here.
    virtual void getDisplayRange(MediaTimeRange& out, const MediaTime& time);
    virtual const MediaTime& getPosition() = 0;
    virtual void locate(const MediaTime& time) = 0;
    virtual bool isLoopActive() { return false; }
    virtual const MediaTime& getLoopStart() = 0;
    virtual const MediaTime& getLoopEnd() = 0;
};

class LyricsDisplayModelBase : public Object, public ITextModel {
public:
    // One event of the text-model text: its region and event and its characters there.
    class EventTextItem : public Object {
    public:
        DECLARE_CLASS_ABSTRACT(EventTextItem, Object)
        EventTextItem(EventRegion* region, TimeEvent* event, int32 textStart, int32 textLength)
            : region(share(region)), event(share(event)), textStart(textStart), textLength(textLength) {}
        AutoPtr<EventRegion> region;
        AutoPtr<TimeEvent> event;
        int32 textStart;
        int32 textLength;
    };

    LyricsDisplayModelBase(LyricsSource* source, LyricsDisplaySetup* setup);

    // IUnknown: ITextModel, then the interfaces of Object.
    tresult queryInterface(const UID& iid, void** object) override;
    uint32 retain() override { return Object::retain(); }
    uint32 release() override { return Object::release(); }

    // ITextModel. The text is the lyrics' own: setText changes nothing.
    void getText(String& out) override { out = text; }
    void setText(const String& /*text*/) override {}
    // The events of the display window as one text (a new paragraph two line ends, a new line
    // one), in the edit or the text font, coloured; null when the source has no regions.
    ITextLayout* createTextLayout(int32 width, int32 height) override;
    // Past, current and future colours (edit colour in edit mode), dimmed outside the loop.
    void updateTextLayout(ITextLayout* layout) override;
    // The ruler band of each line in edit mode with the ruler shown.
    bool drawDecorations(ITextLayout* layout, IGraphicsPort& port, const Point& origin) override;
    // A press on a word outside edit mode locates there (when clickLocates).
    bool onTextLayoutEvent(ITextLayout* layout, const GUIEvent& event) override;
    const std::vector<AutoPtr<EventTextItem>>& getTextItems() const { return textItems; }

    // Follows a new song time: lays out again when it leaves the display window.
    void setPosition(const MediaTime& time);
    // Lays the lyrics out again for a width (-1: the last one); nothing before a position.
    void layoutText(int32 width);
    void setHighlightRange(const MediaTimeRange& range);
    int32 caretIndexAt(const Point& point);

    // Editing hooks of the display; the lyrics stay as the host sent them here.
    virtual bool onKeyDown(const KeyEvent& /*event*/) { return false; }
    virtual void selectAt(const Point& /*point*/, bool /*wholeLine*/) {}
    virtual void deleteSelection() {}
    virtual void getSelectedText(String& out) { out = String(); }
    virtual void insertText(const String& /*text*/) {}
    virtual void onLayoutChanged(IEventRegionSource* /*regions*/) {}

    // The port that measures text (the recording port in tests, the window's otherwise).
    void setMeasurer(IGraphicsPort* port) { measurer = share(port); }
    IGraphicsPort& getMeasurer() { return *measurer; }

    LyricsDisplayStyle style;
    LyricsTextLayout layout;
    bool hasInputField = false;
    bool clickLocates = true;
    bool locating = false;
    bool lookAhead = false;
    MediaTimeRange displayWindow;
    MediaTimeRange highlightRange;
    MediaTime position;
    int32 caret = 0;
    int32 selectionAnchor = -1;

    LyricsSource& getSource() const { return *source; }
    LyricsDisplaySetup& getSetup() const { return *setup; }
    // Layouts made so far (for tests and benchmarks).
    int32 countLayouts() const { return layouts; }

private:
    AutoPtr<LyricsSource> source;
    AutoPtr<LyricsDisplaySetup> setup;
    AutoPtr<IGraphicsPort> measurer;
    int32 layouts = 0;
    std::vector<AutoPtr<EventTextItem>> textItems;
    String text;
};

}  // namespace Tessaly
