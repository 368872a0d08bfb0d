/*
 * Paints a song overview of coloured section blocks, ruler, loop bar, markers and position cursor,
 * and turns presses on it into scrolling, locating or section callbacks. The model supplies
 * blocks, markers and position, while the time line supplies the loop and the ruler. Section
 * painters are built anew for each draw and read the stored style then, so they keep nothing
 * between draws. getAreas decides how the height is shared between the section row and the time
 * area, and hit testing asks it again, so drawing and tapping agree on the layout. Areas and block
 * pixels count from the song's start; points from the mouse are view coordinates and have the
 * content's left edge subtracted first. ShowOverview swaps this layout for two bands, sections
 * above and chords below, without a ruler.
 */
#include "tessaly/views/timeline/arrangeroverview.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "quorix/gui/events.h"
#include "quorix/gui/themepainter.h"
#include "quorix/music/mediatimecontext.h"
#include "tessaly/views/timeline/loopstate.h"
#include "tessaly/views/timeline/timeruler.h"

namespace Tessaly {

DEFINE_CLASS_RECORD(ArrangerOverview, TimeLineOverviewBase, nullptr, nullptr, false)
DEFINE_CLASS_RECORD(ShowOverview, ArrangerOverview, nullptr, nullptr, false)

namespace {

// drawTimeArea compares a marker's kind with these three; a marker of another kind draws nothing.
constexpr uint32 kMarkerKind = fourCC("Mark");
constexpr uint32 kSongStartKind = fourCC("MSta");
constexpr uint32 kSongEndKind = fourCC("MEnd");

// Relative luminance of an sRGB colour, in [0, 1].
double luminanceOf(const Color& c) {
    // Undoes the sRGB transfer curve, linear near black and a power above it, because the weights
    // below hold for linear light only.
    const auto channel = [](uint32 value) {
        const double v = double(value) / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.getRed()) + 0.7152 * channel(c.getGreen()) + 0.0722 * channel(c.getBlue());
}

// (lighter + 0.05) / (darker + 0.05), from 1 to 21.
double contrastRatio(const Color& a, const Color& b) {
    // Max and min make the result independent of the argument order, and the added 0.05 keeps the
    // divisor above zero for black: white on black gives 1.05 / 0.05 = 21.
    const double la = luminanceOf(a), lb = luminanceOf(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Callers add in 64 bits and narrow here: a block's pixel may already sit at the 32-bit limit,
// where adding even 2 to an int32 would overflow.
int32 pixelOf(int64 value) {
    return int32(std::clamp<int64>(value, -2147483647 - 1, 2147483647));
}

// A press on an overview: a drag scrolls the song, a press that stays within the slop is a
// tap handed to tapAt.
class OverviewPressHandler : public UserControl::MouseHandler {
public:
    explicit OverviewPressHandler(ArrangerOverview* overview)
        : MouseHandler(overview, 0), overview(overview) {}

protected:
    // The gesture starts with the press, before it is known whether this is a drag or a tap, so
    // both ways out of onRelease have to call endScroll.
    void onBegin() override { overview->beginScroll(); }
    bool onMove(int32) override {
        const int32 dx = current.where.x - first.where.x;
        // Latches: after 4 pixels of travel in either direction the press stays a drag, even if
        // the pointer returns to where it began. A vertical move counts too, so it ends the chance
        // of a tap although only dx scrolls.
        moved = moved || std::abs(dx) >= TimeLineOverviewBase::kTapSlop ||
                std::abs(current.where.y - first.where.y) >= TimeLineOverviewBase::kTapSlop;
        if (moved)
            overview->scrollBy(dx);
        return true;
    }
    // A tap closes the scroll gesture first, so that whatever tapAt does, such as locating,
    // happens outside it. It uses the point of the press, not of the release. A cancelled press
    // ends the gesture and never taps.
    void onRelease(bool canceled) override {
        if (!canceled && !moved) {
            overview->endScroll();  // nothing moved: the position stays
            overview->tapAt(first.where, false);
        } else {
            overview->endScroll();
        }
    }

private:
    // Kept besides the base handler's own reference to the view because tapAt belongs to
    // ArrangerOverview.
    ArrangerOverview* overview;  // not counted: the view holds it while it tracks
    bool moved = false;
};

}  // namespace

//------------------------------------------------------------------------------------------
// ArrangerSectionPainter
//------------------------------------------------------------------------------------------

void ArrangerSectionPainter::readStyle(IVisualStyle* style) {
    // Without a style the painter keeps the values it was constructed with.
    if (!style)
        return;
    font = style->getFont(CString("arranger"), Font{});
    separateFont = style->getFont(CString("arranger.separate"), Font{});
    lightTextColor = style->getColor(CString("arranger.textcolor"), Color(255, 255, 255));
    darkTextColor = style->getColor(CString("arranger.textcolor.dark"), Color(0, 0, 0));
    currentColor = style->getColor(CString("arranger.current"), Color(255, 255, 255));
    const float split = style->getMetric(CString("splitHeight"), 0.f);
    // The clamp comes before the cast because converting a float beyond the int32 range is
    // undefined. A value that is not finite becomes 0, which makes drawSectionName choose the
    // separate font for a view of any height.
    splitHeight = std::isfinite(split) ? int32(std::clamp(split, -1e9f, 1e9f)) : 0;
    framePen = Pen{style->getColor(CString("framecolor"), Color(255, 255, 255)),
                   style->getMetric(CString("framewidth"), 0.f)};
    drawFrame = framePen.width > 0.f;
}

Color ArrangerSectionPainter::textColorOn(const Color& block) const {
    // The block is drawn opaque.
    const Color face(block.getRed(), block.getGreen(), block.getBlue());
    return contrastRatio(lightTextColor, face) >= contrastRatio(darkTextColor, face) ? lightTextColor
                                                                                     : darkTextColor;
}

// Drops the colour's alpha, which textColorOn relies on when it measures contrast against the
// opaque colour.
void ArrangerSectionPainter::fillSection(const OverviewBlock& block, IGraphicsPort& port, const Rect& rect) {
    port.fillRect(rect, Color(block.color.getRed(), block.color.getGreen(), block.color.getBlue()));
}

void ArrangerSectionPainter::drawSectionName(const OverviewBlock& block, IGraphicsPort& port,
                                             const Rect& rect, int32 viewHeight) {
    Rect textRect = rect;
    textRect.left = pixelOf(int64(rect.left) + 2);
    if (textRect.getWidth() < kMinTextWidth || block.name.isEmpty())
        return;
    // The height tested is the whole view's, not the row's, so the font follows the same threshold
    // by which getAreas gives the sections a row of their own.
    const Font& chosen = viewHeight < splitHeight ? font : separateFont;
    String text = block.name;
    // Shortens the text in place to the width left after the 2 pixel inset; if nothing remains,
    // nothing is drawn.
    TruncateText(text, textRect.getWidth(), chosen, kTruncateEnd, &port);
    if (!text.isEmpty())
        port.drawString(textRect, text, chosen, textColorOn(block.color), kAlignCenter);
}

void ArrangerSectionPainter::drawSections(const std::vector<OverviewBlock>& blocks, IGraphicsPort& port,
                                          const Rect& rect, const Rect& update,
                                          const TimeLineOverviewBase& view, int32 current) {
    // Used only for choosing the font. Without a view the row's own height stands in.
    const int32 height = view.getView() ? view.getView()->getSize().getHeight() : rect.getHeight();
    // A host's times put a block's ends anywhere in the 32-bit range: each block is cut to the
    // view and a view's width on either side before it becomes a rectangle (a block ending
    // there paints as it is; a longer one has its name in the part that shows).
    const Rect shown = view.getVisibleArea();
    // The visible area is in view coordinates, so subtracting the content's left edge turns it
    // into the blocks' coordinates. Without a view the update rectangle serves as the window.
    const int64 viewLeft = view.getView() ? int64(shown.left) - view.getContentRect().left : int64(update.left);
    const int64 viewWidth = view.getView() ? int64(std::max(0, shown.getWidth()))
                                           : std::max<int64>(0, int64(update.right) - update.left);
    // With the view showing 1000 to 1800, blocks are cut to 200 to 2600. One that spans all of
    // that is centred on 1400, the middle of the view, so its centred name stays readable, and its
    // cut ends, with their frame lines, lie outside the view.
    const int64 clipLeft = viewLeft - viewWidth;
    const int64 clipRight = viewLeft + 2 * viewWidth;
    Rect currentRect;
    for (std::size_t i = 0; i < blocks.size(); i++) {
        const OverviewBlock& block = blocks[i];
        const int64 left = int64(rect.left) + view.timeToPixel(block.start);
        const int64 right = int64(rect.left) + view.timeToPixel(block.end);
        // A block that only touches the edge of the update area is still painted. The comparison
        // uses the uncut 64-bit positions, before they are narrowed.
        if (right < update.left || left > update.right || right < clipLeft || left > clipRight)
            continue;
        const Rect section(pixelOf(std::max(left, clipLeft)), rect.top, pixelOf(std::min(right, clipRight)), rect.bottom);
        fillSection(block, port, section);
        drawSectionName(block, port, section, height);
        if (drawFrame)
            port.drawRect(section, framePen);
        // Only remembered here, since blocks later in the list would paint over an outline drawn
        // now. If the current section was skipped above, the rectangle stays empty and no outline
        // appears.
        if (int32(i) == current)
            currentRect = section;
    }
    // The current section over its neighbours' frames.
    if (!currentRect.isEmpty())
        port.drawRect(currentRect, Pen{currentColor, 2.f});
}

//------------------------------------------------------------------------------------------
// ShowSectionPainter
//------------------------------------------------------------------------------------------

const char* ShowSectionPainter::playbackModeFrame(int32 mode) {
    // The table index is the mode stored in a block's info. A mode outside 0 to 4 gives an empty
    // name, which drawSectionName takes as no icon.
    static constexpr const char* kFrames[] = {"continue", "stop", "loop", "loop+continue", "skip"};
    return mode >= 0 && mode < 5 ? kFrames[mode] : "";
}

void ShowSectionPainter::readStyle(IVisualStyle* style) {
    ArrangerSectionPainter::readStyle(style);
    // Unlike the base's values, the icon is cleared when there is no style.
    icon = style ? share(style->getImage(CString("playbackModeIcon"))) : nullptr;
}

// Makes a new image of one colour that keeps the source's shape through its alpha. Returns null
// when the source has no pixels or size, or when no image can be created; drawSectionName then
// draws the icon untinted.
AutoPtr<IImage> tintedImage(IImage* image, const Color& color) {
    const Color* pixels = image ? image->getPixels() : nullptr;
    const int32 width = image ? image->getWidth() : 0;
    const int32 height = image ? image->getHeight() : 0;
    if (!pixels || width <= 0 || height <= 0)
        return nullptr;
    auto tinted = adopt(CreateImage(width, height));
    if (!tinted)
        return nullptr;
    for (int32 y = 0; y < height; y++)
        for (int32 x = 0; x < width; x++) {
            const uint8 alpha = pixels[size_t(y) * size_t(width) + size_t(x)].getAlpha();
            // The two alphas are multiplied and rounded to the nearest: 100 and 130 give (13000 +
            // 127) / 255 = 51, where plain truncation would give 50.
            tinted->setPixel(x, y, Color(color.getRed(), color.getGreen(), color.getBlue(),
                                         uint8((uint32(alpha) * color.getAlpha() + 127) / 255)));
        }
    return tinted;
}

// Places the playback icon at the right end of the block and leaves the base painter the width
// before it for the name. While no usable frame is found, w and h stay 0, so the name gets the
// full width and the function ends after drawing it.
void ShowSectionPainter::drawSectionName(const OverviewBlock& block, IGraphicsPort& port, const Rect& rect,
                                         int32 viewHeight) {
    if (rect.getWidth() < kMinWidth)
        return;
    // Bits 20 to 23 of info hold the mode and bits 24 to 31 a signed count. An info of 0x04300000
    // means mode 3, "loop+continue", with a count of 4.
    const int32 mode = int32((block.info >> 20) & 15u);
    int32 w = 0;
    int32 h = 0;
    if (icon && *playbackModeFrame(mode)) {
        int32 frame = -1;
        auto frames = queryInterfacePtr<IImageFrames>(icon.get());
        if (frames) {
            frame = frames->getFrameIndex(CString(playbackModeFrame(mode)));
            // An icon without a frame for "loop+continue" shows its "loop" frame instead.
            if (frame < 0 && mode == 3)
                frame = frames->getFrameIndex(CString("loop"));
        }
        // frame can be 0 or more only if frames was obtained, so this test also keeps a null
        // frames from being used. The size is read after the frame has been selected.
        if (frame >= 0 && frames->setCurrentFrame(frame)) {
            w = icon->getWidth();
            h = icon->getHeight();
        }
    }
    // The bottom is the top plus h rather than a second halving, so odd heights do not stretch the
    // icon: in a row 31 high, an icon of 16 lies from 7 to 23.
    const Rect iconRect(rect.right - w, rect.top + rect.getHeight() / 2 - h / 2, rect.right,
                        rect.top + rect.getHeight() / 2 - h / 2 + h);
    ArrangerSectionPainter::drawSectionName(
        block, port, Rect(rect.left, rect.top, iconRect.left, rect.bottom), viewHeight);
    if (w <= 0 || h <= 0)
        return;
    AutoPtr<IImage> tinted = tintedImage(icon.get(), textColorOn(block.color));
    port.drawImage(tinted ? tinted.get() : icon.get(), Rect(0, 0, w, h), iconRect);
    if (mode == 3) {
        // The count fits into the space above the icon, whose height works out as iconRect.top -
        // rect.top. With an icon of 16, a row of 31 leaves 7 pixels and shows the count; a row of
        // 24 leaves 4 and does not.
        const Rect countRect(iconRect.left, rect.top + 2, rect.right, iconRect.top + 2);
        if (countRect.getHeight() >= 5) {
            Font small = font;
            small.size = 9.f;
            // Going through int8 keeps the sign, so a top byte of 0xFF prints as -1.
            const int32 count = int32(int8(uint8(block.info >> 24)));
            port.drawString(countRect, String::fromASCII(std::to_string(count).c_str()), small,
                            textColorOn(block.color), kAlignCenter);
        }
    }
}

//------------------------------------------------------------------------------------------
// ArrangerOverview
//------------------------------------------------------------------------------------------

ArrangerOverview::ArrangerOverview(const Rect& size, ArrangerOverviewModel& model)
    : TimeLineOverviewBase(size), model(model) {}

MediaTime& ArrangerOverview::getPosition(MediaTime& out) const {
    return out.assign(model.position);
}

void ArrangerOverview::locate(const MediaTime& time) {
    // Stored before the callback runs, so a host that reads the model from onLocate already finds
    // the new position there.
    model.position.assign(time);
    if (model.onLocate)
        model.onLocate(model.position);
}

void ArrangerOverview::applyStyle(IVisualStyle* value) {
    TimeLineOverviewBase::applyStyle(value);
    // A null style leaves the previous style and cursor colour in force.
    if (!value)
        return;
    style = share(value);
    cursorColor = value->getColor(CString("cursor"), Color(255, 255, 255));
}

int32 ArrangerOverview::viewHeight() const {
    return getView() ? getView()->getSize().getHeight() : 0;
}

// Both areas start at the song's start and span its width. With sections and enough height they
// are stacked: without a style, a view 44 high gives sections 0 to 16 and time 16 to 44. Below
// "splitHeight" the time area takes the full height and the lower section row lies over its top.
// Without sections the section area is empty.
void ArrangerOverview::getAreas(Rect& arrangerArea, Rect& timeArea) const {
    const int32 width = getContentRect().getWidth();
    const int32 height = viewHeight();
    const bool hasSections = !model.sections.empty();
    const float split = style ? style->getMetric(CString("splitHeight"), 0.f) : 0.f;
    const bool separate = hasSections && float(height) >= split;
    const float row =
        style ? style->getMetric(CString(separate ? "arranger.height.separate" : "arranger.height"),
                                 separate ? 16.f : 8.f)
              : (separate ? 16.f : 8.f);
    const int32 rowHeight = std::isfinite(row) ? int32(std::clamp(row, 0.f, 1e6f)) : 0;
    timeArea = Rect(0, separate ? rowHeight : 0, width, height);
    arrangerArea = hasSections ? Rect(0, 0, width, rowHeight) : Rect();
}

// A line two pixels wide around the position, over the full view height whichever area is being
// drawn; only its horizontal extent is cut to the visible part.
void ArrangerOverview::drawCursor(IGraphicsPort& port, const Rect& visible) {
    const int64 x = timeToPixel(model.position.getSeconds());
    const Rect line = Rect(pixelOf(x - 1), 0, pixelOf(x + 1), viewHeight())
                          .intersected(Rect(visible.left, 0, visible.right, viewHeight()));
    if (!line.isEmpty())
        port.fillRect(line, cursorColor);
}

void ArrangerOverview::drawArrangerArea(IGraphicsPort& port, const Rect& area, const Rect& visible) {
    ArrangerSectionPainter painter;
    painter.readStyle(style.get());
    painter.drawSections(model.sections, port, area, visible, *this, model.currentSection);
    drawCursor(port, visible);
}

void ArrangerOverview::drawTimeArea(IGraphicsPort& port, const Rect& area, const Rect& visible) {
    IVisualStyle* s = style.get();
    const float offset = s ? s->getMetric(CString("ruleroffset"), 0.f) : 0.f;
    // Without a style or entry the loop bar reaches down at least to the bottom of the area, as
    // the intersection with visible trims any excess.
    const float loopHeight = s ? s->getMetric(CString("loopHeight"), float(area.bottom)) : float(area.bottom);
    // The loop bar.
    const LoopState& loop = model.timeLine->getRuler().getLoop();
    // An empty or reversed loop draws no bar. The bar is painted before the ruler so that ticks
    // and labels stay on top of it.
    if (loop.loopEnd > loop.loopStart) {
        const Rect bar = Rect(timeToPixel(loop.loopStart), area.top, timeToPixel(loop.loopEnd),
                              pixelOf(int64(area.top) + int64(std::isfinite(loopHeight) ? loopHeight : 0.f)))
                             .intersected(visible);
        if (!bar.isEmpty())
            port.fillRect(bar, loop.loopActive ? loopActiveColor : loopOffColor);
    }
    // The ruler.
    const Rect band = Rect(area.left, pixelOf(int64(area.top) + int64(std::isfinite(offset) ? offset : 0.f)),
                           area.right, area.bottom)
                          .intersected(visible);
    if (!band.isEmpty())
        model.timeLine->getRuler().draw(port, rulerStyle.get(), true, true, band);
    // The markers.
    const bool names = s && s->getMetric(CString("marker.text"), 0.f) != 0.f;
    const Font baseFont = s ? s->getFont(CString("textfont"), Font{}) : Font{};
    const Font markerFont = s ? s->getFont(CString("textfont.marker"), baseFont) : baseFont;
    const Color textColor = s ? s->getColor(CString("textcolor"), Color(0, 0, 0)) : Color(0, 0, 0);
    // One cached width per marker, by index. It must have the markers' size before the loop
    // indexes it.
    measuredNames.resize(model.markers.size());
    for (const OverviewMarker& marker : model.markers) {
        const int32 x = pixelOf(int64(area.left) + timeToPixel(marker.time));
        if (x < visible.left || x > visible.right)
            continue;
        if (marker.kind == kMarkerKind) {
            const Rect line = Rect(pixelOf(int64(x) - 1), area.top, pixelOf(int64(x) + 1), area.bottom).intersected(visible);
            if (!line.isEmpty())
                port.fillRect(line, markerColor);
            if (names && !marker.name.isEmpty()) {
                // The index comes from the element's address, so the loop has to iterate by
                // reference; a copy of the marker would give a meaningless offset.
                MeasuredName& measured = measuredNames[std::size_t(&marker - model.markers.data())];
                // Text is measured again only if the entry is unmeasured or its font or name
                // differs. The name check also covers markers that were inserted or removed, when
                // an entry suddenly belongs to another marker.
                if (measured.width < 0 || !(measured.font == markerFont) ||
                    !measured.name.isIdentical(marker.name)) {
                    measured.width = port.measureString(marker.name, markerFont).x;
                    measured.font = markerFont;
                    measured.name = marker.name;
                }
                const int32 width = measured.width + 5;
                // The name sits in the upper half of the area, right of the line: at x 100 with a
                // measured width of 40 it gets 102 to 147.
                port.drawString(Rect(pixelOf(int64(x) + 2), area.top, pixelOf(int64(x) + 2 + width), area.top + area.getHeight() / 2),
                                marker.name, markerFont, textColor, kAlignLeft | kAlignVCenter);
            }
        } else if (marker.kind == kSongStartKind || marker.kind == kSongEndKind) {
            IImage* image = marker.kind == kSongStartKind ? startMarker.get() : endMarker.get();
            const int32 w = image ? image->getWidth() : 0;
            // w is 0 for a missing image, so the test stops before image is dereferenced.
            if (w <= 0 || image->getHeight() <= 0)
                continue;
            // The start image extends rightwards from its time and the end image leftwards up to
            // its time. The width stays that of the image, while the height is stretched to the
            // area.
            const Rect destination = marker.kind == kSongStartKind ? Rect(x, area.top, pixelOf(int64(x) + w), area.bottom)
                                                                   : Rect(pixelOf(int64(x) - w), area.top, x, area.bottom);
            port.drawImage(image, Rect(0, 0, w, image->getHeight()), destination);
        }
    }
    // When there are sections, drawArrangerArea draws the cursor.
    if (model.sections.empty())
        drawCursor(port, visible);
}

int32 ArrangerOverview::sectionAt(const Point& where) const {
    Rect arrangerArea;
    Rect timeArea;
    getAreas(arrangerArea, timeArea);
    const Rect content = getContentRect();
    // With the content's left edge at -300, a press at 500 is pixel 800 of the song.
    const Point p(where.x - content.left, where.y);
    if (!arrangerArea.pointInside(p))
        return -1;
    for (std::size_t i = 0; i < model.sections.size(); i++) {
        const OverviewBlock& block = model.sections[i];
        // The end is exclusive, so the pixel shared by two adjoining sections belongs to the later
        // one, and a section less than a pixel wide may not be hit at all. Where sections overlap,
        // the first in the list wins.
        if (p.x >= timeToPixel(block.start) && p.x < timeToPixel(block.end))
            return int32(i);
    }
    return -1;
}

// The returned pointer carries no reference of its own; it is null when the view's delegate is of
// another class.
ArrangerOverview* ArrangerOverview::fromView(IView* view) {
    auto host = adopt(queryInterfaceOf<IViewDelegateHost>(view));
    return host ? dynamic_cast<ArrangerOverview*>(host->getDelegate()) : nullptr;
}

// Returns true only when a section's callback took the tap. Without onSection, a tap on a section
// acts like one beside it: a single tap locates and a double one restores the default zoom.
bool ArrangerOverview::tapAt(const Point& where, bool twice) {
    const int32 index = sectionAt(where);
    if (index >= 0 && model.onSection) {
        model.onSection(index, twice);
        return true;
    }
    if (twice)
        doubleTap();
    else
        tap(where);
    return false;
}

IMouseHandler* ArrangerOverview::createMouseHandler(const MouseEvent& event) {
    // Accepts the left button, or an event with no key or button set at all; anything else without
    // the left button is refused.
    if ((!(event.keys & kLeftButton) && event.keys != 0) || (event.keys & kCommand))
        return nullptr;  // with the command modifier: the default zoom (onMouseDown)
    // A double click is dealt with at once and gets no handler, so it starts no scroll gesture.
    if (event.clickCount == 2) {
        tapAt(event.where, true);
        return nullptr;
    }
    return new OverviewPressHandler(this);
}

//------------------------------------------------------------------------------------------
// ShowOverview
//------------------------------------------------------------------------------------------

void ShowOverview::splitBands(const Rect& row, Rect& sections, Rect& chords) {
    // Both bands come out equally high with one free pixel row between them: a row from 0 to 40
    // gives mid 19, sections 0 to 19 and chords 20 to 39.
    const int32 mid = row.top - 1 + (row.bottom - row.top) / 2;
    sections = Rect(row.left, row.top, row.right, mid);
    chords = Rect(row.left, mid + 1, row.right, 2 * mid - row.top + 1);
}

// Gives the whole view to the bands and leaves the time area empty.
void ArrangerOverview::getShowAreas(Rect& arrangerArea, Rect& timeArea) const {
    arrangerArea = Rect(0, 0, getContentRect().getWidth(), viewHeight());
    timeArea = Rect();
}

void ArrangerOverview::drawShowRow(IGraphicsPort& port, const Rect& area, const Rect& visible) {
    Rect sectionBand;
    Rect chordBand;
    ShowOverview::splitBands(area, sectionBand, chordBand);
    ShowSectionPainter sections;
    sections.readStyle(style.get());
    sections.drawSections(model.sections, port, sectionBand, visible, *this, model.currentSection);
    // Chords use the plain painter, so they carry no playback icons, and no current index is
    // passed for them.
    ArrangerSectionPainter chords;
    chords.readStyle(style.get());
    chords.drawSections(model.chords, port, chordBand, visible, *this);
    // Drawn last so that it crosses both bands.
    drawCursor(port, visible);
}

int32 ArrangerOverview::showSectionAt(const Point& where) const {
    Rect row;
    Rect unused;
    getAreas(row, unused);
    Rect sectionBand;
    Rect chordBand;
    ShowOverview::splitBands(row, sectionBand, chordBand);
    const Rect content = getContentRect();
    const Point p(where.x - content.left, where.y);
    // Only the upper band counts: a point on a chord or in the gap gives -1, which callers treat
    // as no section.
    if (!sectionBand.pointInside(p))
        return -1;
    for (std::size_t i = 0; i < model.sections.size(); i++)
        if (p.x >= timeToPixel(model.sections[i].start) && p.x < timeToPixel(model.sections[i].end))
            return int32(i);
    return -1;
}

void ShowOverview::getAreas(Rect& arrangerArea, Rect& timeArea) const {
    getShowAreas(arrangerArea, timeArea);
}

void ShowOverview::drawArrangerArea(IGraphicsPort& port, const Rect& area, const Rect& visible) {
    drawShowRow(port, area, visible);
}

// Has to use the same band split as drawShowRow, or taps would miss the sections as painted.
int32 ShowOverview::sectionAt(const Point& where) const {
    return showSectionAt(where);
}

}  // namespace Tessaly
