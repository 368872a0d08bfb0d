// The arranger overviews: the song's sections as coloured blocks on a time line.
//
// ArrangerOverview is the whole song at a glance: the sections as a row of blocks with their
// names fitted to the block (the current one framed), and below or under them the loop bar,
// the ruler and the markers with their names, the song start and end images, and the song
// position. A tap on a block asks to go to that section, a double tap to go there now; a tap
// elsewhere locates and a drag scrolls the song beneath the position (TimeLineOverviewBase).
//
// ShowOverview is the show's strip: the sections in the upper half, each with the icon of its
// playback mode, and the chords in the lower half.
//
// Layout (ArrangerOverview): with sections and a view at least "splitHeight" high, the row
// is "arranger.height.separate" (16) high above the main area; lower views draw the row of
// "arranger.height" (8) over the top of the main area; without sections there is no row.
//
// Style of the blocks: fonts "arranger" (views lower than "splitHeight") and
// "arranger.separate"; colours "arranger.textcolor" and "arranger.textcolor.dark", of which a
// block's name and icon take the one of the higher contrast against it; "framecolor" with the
// metric "framewidth" (no frames at 0); "arranger.current" frames the current section. Main
// area: metrics "ruleroffset" and "loopHeight", "marker.text" (names drawn unless 0), fonts
// "textfont" and "textfont.marker", colour "textcolor"; "cursor" is the position line. The
// show strip's icons are the frames "continue", "stop", "loop", "loop+continue" (else "loop")
// and "skip" of the image "playbackModeIcon".
#pragma once

#include <functional>
#include <vector>

#include "tessaly/views/timeline/songstrip.h"

namespace Tessaly {

// One block of a row: a section or a chord. The playback mode is bits 20..23 of info, the
// repeat count (mode 3) bits 24..31.
struct OverviewBlock {
    double start = 0.0;  // seconds
    double end = 0.0;
    Color color;
    String name;
    uint32 info = 0;
};

// A marker: kind 'Mark' (a line and its name), 'MSta' (song start), 'MEnd' (song end).
struct OverviewMarker {
    double time = 0.0;
    uint32 kind = 0;
    String name;
};

struct ArrangerOverviewModel {
    AutoPtr<TimeLine> timeLine;
    AutoPtr<TimeSnapper> snapper;
    MediaTime position;
    double endSeconds = 0.0;
    std::vector<OverviewBlock> sections;
    std::vector<OverviewBlock> chords;
    std::vector<OverviewMarker> markers;
    int32 currentSection = -1;  // index into sections, -1: none
    std::function<void(const MediaTime&)> onLocate;
    // A tap (now false) or a double tap (now true) on the section of that index.
    std::function<void(int32 index, bool now)> onSection;
};

class ArrangerOverview;

// The image drawn in one colour: every pixel takes the colour, its alpha the pixel's alpha
// scaled by the colour's. Null for an image without pixels or when no copy can be made.
AutoPtr<IImage> tintedImage(IImage* image, const Color& color);

// Paints a row of blocks; lives for one drawing.
class ArrangerSectionPainter {
public:
    static constexpr int32 kMinTextWidth = 20;

    virtual ~ArrangerSectionPainter() = default;

    virtual void readStyle(IVisualStyle* style);
    virtual void fillSection(const OverviewBlock& block, IGraphicsPort& port, const Rect& rect);
    virtual void drawSectionName(const OverviewBlock& block, IGraphicsPort& port, const Rect& rect,
                                 int32 viewHeight);
    // Each block from its start to its end in rect; blocks wholly outside update are skipped.
    void drawSections(const std::vector<OverviewBlock>& blocks, IGraphicsPort& port, const Rect& rect,
                      const Rect& update, const TimeLineOverviewBase& view, int32 current = -1);

    // The text colour on a block of that colour: of the two text colours the one of the higher
    // contrast ratio against it (light on a tie).
    Color textColorOn(const Color& block) const;

protected:
    Font font;
    Font separateFont;
    Color lightTextColor{255, 255, 255};
    Color darkTextColor{0, 0, 0};
    Color currentColor{255, 255, 255};
    int32 splitHeight = 0;
    Pen framePen{Color(255, 255, 255), 0.f};
    bool drawFrame = false;
};

// The show strip's sections: the name beside the icon of the playback mode.
class ShowSectionPainter : public ArrangerSectionPainter {
public:
    static constexpr int32 kMinWidth = 40;

    // The frame name of a playback mode; empty for a mode without one.
    static const char* playbackModeFrame(int32 mode);

    void readStyle(IVisualStyle* style) override;
    void drawSectionName(const OverviewBlock& block, IGraphicsPort& port, const Rect& rect,
                         int32 viewHeight) override;

private:
    AutoPtr<IImage> icon;
};

class ArrangerOverview : public TimeLineOverviewBase {
public:
    DECLARE_CLASS_ABSTRACT(ArrangerOverview, TimeLineOverviewBase)

    ArrangerOverview(const Rect& size, ArrangerOverviewModel& model);
    // The overview behind a view (one a factory made by name), or null.
    static ArrangerOverview* fromView(IView* view);

    ArrangerOverviewModel& getModel() const { return model; }

    TimeLine* getTimeLine() const override { return model.timeLine.get(); }
    TimeSnapper* getSnapper() const override { return model.snapper.get(); }
    double getEndTime() const override { return model.endSeconds; }
    MediaTime& getPosition(MediaTime& out) const override;
    void locate(const MediaTime& time) override;
    void drawArrangerArea(IGraphicsPort& port, const Rect& area, const Rect& visible) override;
    void drawTimeArea(IGraphicsPort& port, const Rect& area, const Rect& visible) override;
    void getAreas(Rect& arrangerArea, Rect& timeArea) const override;
    void applyStyle(IVisualStyle* style) override;

    void setRulerStyle(IVisualStyle* value) { rulerStyle = share(value); }

    // The section under a point of the view, -1 for none.
    virtual int32 sectionAt(const Point& where) const;
    // A tap or double tap at a point of the view: on a section it is handed to onSection
    // (true), elsewhere a tap locates and a double tap resets the zoom (false).
    bool tapAt(const Point& where, bool twice);

    IMouseHandler* createMouseHandler(const MouseEvent& event) override;

protected:
    ArrangerOverviewModel& model;  // the owner keeps it as long as the view
    AutoPtr<IVisualStyle> style;
    AutoPtr<IVisualStyle> rulerStyle;
    Color cursorColor{255, 255, 255};

    // The width of each marker's name as last measured, kept from one paint to the next.
    struct MeasuredName {
        String name;
        Font font;
        int32 width = -1;
    };
    std::vector<MeasuredName> measuredNames;

    int32 viewHeight() const;
    void drawCursor(IGraphicsPort& port, const Rect& visible);

    // A show's row, for the show overviews of both libraries: the whole view is one arranger
    // row, its sections drawn over its chords, a section found under a point of the sections.
    void getShowAreas(Rect& arrangerArea, Rect& timeArea) const;
    void drawShowRow(IGraphicsPort& port, const Rect& area, const Rect& visible);
    int32 showSectionAt(const Point& where) const;
};

class ShowOverview : public ArrangerOverview {
public:
    DECLARE_CLASS_ABSTRACT(ShowOverview, ArrangerOverview)

    ShowOverview(const Rect& size, ArrangerOverviewModel& model) : ArrangerOverview(size, model) {}

    void drawArrangerArea(IGraphicsPort& port, const Rect& area, const Rect& visible) override;
    void drawTimeArea(IGraphicsPort&, const Rect&, const Rect&) override {}
    void getAreas(Rect& arrangerArea, Rect& timeArea) const override;
    int32 sectionAt(const Point& where) const override;

    // The sections' band and the chords' band of a row.
    static void splitBands(const Rect& row, Rect& sections, Rect& chords);
};

}  // namespace Tessaly
