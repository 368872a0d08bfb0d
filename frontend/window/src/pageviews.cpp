// The pages of the window: layout, controls, painting and the dispatch of mouse events.
#include "tessaly/window/pageviews.h"

#include "listviews.h"
#include "pagecontrol.h"
#include "windowpages.h"
#include "pageforms.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <numeric>

#include "quorix/client/clientroot.h"
#include "quorix/component/component.h"
#include "quorix/discovery/controlpanel.h"
#include "quorix/gui/cairoport.h"
#include "quorix/gui/configuration.h"
#include "quorix/object/url.h"
#include "tessaly/views/meter/levelmeterdisplay.h"

namespace Quorix {

namespace {

Rect localBounds(const Rect& size) {
    return {0, 0, size.getWidth(), size.getHeight()};
}

// Rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3. The cast cuts towards zero,
// which is why negative values need the subtraction.
int32 roundToPixel(float value) {
    return int32(value >= 0 ? value + 0.5f : value - 0.5f);
}

// The details of the lists' items: the columns' and the host's row in the start page.
constexpr char kVersionName[] = "version";
constexpr char kHostName[] = "host";
constexpr char kStateName[] = "state";
// Columns and item details are keyed by these strings, while the comparers take the character
// arrays above as template arguments, which a string literal could not be. Both come from one
// array, so a column and its comparer read the same detail.
const CString kVersionColumn(kVersionName);
const CString kHostColumn(kHostName);
const CString kStateColumn(kStateName);
const CString kStartColumn("start");
const CString kRowDetail("row");

// A host list narrower than this shows narrower columns.
constexpr int32 kWideHostList = 720;

// The song has lyrics: a line is sung, or one is still to come.
bool hasLyricLines(const HostPageModel& model) {
    return !model.lyricLine.empty() || !model.nextLyricLine.empty();
}

// The labels of a strip's scales.
constexpr int32 kScaleLabelHeight = 12;

// The touch area of a slider's cap at the value the slider shows: the cap grown to the touch
// size (at least kMinTouchSize each way, centred on it), across the whole of the slider.
Rect capTouchArea(const Fader& slider, const Rect& bounds) {
    // Starts from the cap's own hit area, which depends on the value in the slider's state. A
    // caller must therefore set state.value before it asks, or the area lies where the cap was
    // last drawn.
    Rect area = slider.capHitArea(bounds);
    if (slider.isVertical(bounds)) {
        area.left = std::min(area.left, bounds.left);
        area.right = std::max(area.right, bounds.right);
    } else {
        area.top = std::min(area.top, bounds.top);
        area.bottom = std::max(area.bottom, bounds.bottom);
    }
    return area;
}

// A host's title, centred in its bar.
constexpr char kTitleStyle[] = "Control.Title";
constexpr char kStripForm[] = "Window/Strip";

// The make-up of the panel's tree: a client root counts each description it applies, which may
// replace the parameters a page bound; another tree keeps its parameters.
uint32 structureRevisionOf(Component* panel) {
    // A null panel fails the cast as well and gives 0. showHostPage compares this number with the
    // one noted by the last rebuild, and a difference makes the page bind its parameters again.
    auto* root = dynamic_cast<ClientRootComponent*>(panel);
    return root ? root->getStructureRevision() : 0;
}

}  // namespace

SliderMode readSliderMode() {
    // Asked anew at each press on a slider, so no copy of the option has to be kept up to date. A
    // missing configuration or value gives Touch; 0 or less is Touch, 1 or more is Jump.
    Variant mode;
    IConfiguration* configuration = GetFrameworkConfiguration();
    // Bounded into the two modes as the options' list shows the value.
    if (configuration && configuration->getValue(mode, "GUI.Controls.Slider", "mode") && mode.asLargeInt() >= 1)
        return SliderMode::kJump;
    return SliderMode::kTouch;
}

//------------------------------------------------------------------------------------------
// PageTheme
//------------------------------------------------------------------------------------------

namespace {

// The page colours of the built-in skin's style for the appearance; without the style (before
// the program's resources are there) every colour is the default, and it is read again later.
PageTheme readPageTheme(bool dark, bool& found) {
    // Fills a theme from one skin style through a table of pointers to members, so a new colour
    // needs a member and a line in the table. The found flag tells PageTheme::make whether the
    // result may be kept.
    PageTheme t;
    t.dark = dark;
    ITheme* skin = pageSkin();
    IVisualStyle* style = skin ? skin->getStyle(dark ? "Window.Dark" : "Window.Light") : nullptr;
    found = style != nullptr;
    const std::pair<const char*, Color PageTheme::*> colors[] = {
        {"background", &PageTheme::background}, {"bar", &PageTheme::bar},
        {"row", &PageTheme::row},               {"rowPressed", &PageTheme::rowPressed},
        {"text", &PageTheme::text},             {"dimText", &PageTheme::dimText},
        {"accent", &PageTheme::accent},         {"button", &PageTheme::button},
        {"buttonActive", &PageTheme::buttonActive}, {"error", &PageTheme::error},
        {"track", &PageTheme::track},           {"knob", &PageTheme::knob},
        {"meterBack", &PageTheme::meterBack},   {"muteOn", &PageTheme::muteOn},
        {"soloOn", &PageTheme::soloOn},         {"recordOn", &PageTheme::recordOn},
    };
    // A name the style does not know gets the same default colour as a missing style, so no member
    // is left out whatever the skin holds.
    for (const auto& [name, member] : colors)
        t.*member = style ? style->getColor(name, Color()) : Color();
    return t;
}

}  // namespace

PageTheme PageTheme::make(bool dark) {
    // Read once: the skin built into the program does not change while it runs (until the
    // program's resources are there, it is read again).
    static PageTheme themes[2];
    // Slot 0 is the light appearance and slot 1 the dark one. They are read independently, so
    // having found one style says nothing about the other.
    static bool read[2] = {false, false};
    if (!read[dark ? 1 : 0]) {
        bool found = false;
        themes[dark ? 1 : 0] = readPageTheme(dark, found);
        read[dark ? 1 : 0] = found;
    }
    return themes[dark ? 1 : 0];
}

//------------------------------------------------------------------------------------------
// PageLayout
//------------------------------------------------------------------------------------------

namespace {

constexpr char kStartForm[] = "Window/StartPage";

}  // namespace

Rect PageLayout::rescanButton(const Rect& page) {
    return pageFormFrame(kStartForm, page, "rescan");
}

Rect PageLayout::demoButton(const Rect& page) {
    return pageFormFrame(kStartForm, page, "demo");
}

Rect PageLayout::startHeading(const Rect& page) {
    return pageFormFrame(kStartForm, page, "heading");
}

Rect PageLayout::hostList(const Rect& page, bool notice) {
    // The notice decides whether the lost line takes part in the layout. It has to be the same
    // value the page is built with, or rows and list would be computed for different frames.
    return pageFormFrame(kStartForm, page, "host list", {{"lost", notice}});
}

Rect PageLayout::lostLine(const Rect& page) {
    return pageFormFrame(kStartForm, page, "lost", {{"lost", true}});
}

Rect PageLayout::hostRow(const Rect& page, int32 index, bool notice) {
    // The row is not limited to the list: an index at or beyond countHostRows gives a rectangle
    // that reaches past the list's bottom.
    const Rect list = hostList(page, notice);
    const int32 top = list.top + kListHeaderHeight + index * kRowHeight;
    return {list.left, top, list.right, top + kRowHeight};
}

Rect PageLayout::errorLine(const Rect& page) {
    return pageFormFrame(kStartForm, page, "error");
}

int32 PageLayout::countHostRows(const Rect& page, bool notice) {
    // The integer division counts whole rows, so a row cut off by the bottom is not counted. A
    // list lower than its header would give a negative number, which becomes 0.
    return std::max(0, (hostList(page, notice).getHeight() - kListHeaderHeight) / kRowHeight);
}

Rect PageLayout::backButton(const Rect& page) {
    return hostPageFrame(page, "back");
}

Rect PageLayout::hostHeading(const Rect& page) {
    return hostPageFrame(page, "heading");
}

Rect PageLayout::busyBadge(const Rect& page) {
    return hostPageFrame(page, "busy");
}

Rect PageLayout::connectionBanner(const Rect& page) {
    // Covers the position and, where the tempo lies further right, everything up to the tempo's
    // right edge. The maximum keeps the position's own width when the tempo has no frame or ends
    // before it.
    const Rect position = positionText(page);
    return {position.left, position.top, std::max(position.right, tempoText(page).right), position.bottom};
}

Rect PageLayout::transportButton(const Rect& page, int32 index) {
    static constexpr const char* kNames[] = {"play", "stop", "record"};
    // The order of the names is the index the host page passes for each button; an index outside 0
    // to 2 gives an empty frame instead of reading past the table.
    return index >= 0 && index < 3 ? hostPageFrame(page, kNames[index]) : Rect();
}

Rect PageLayout::positionText(const Rect& page) {
    return hostPageFrame(page, "position");
}

Rect PageLayout::channelPageButton(const Rect& page, bool next) {
    return hostPageFrame(page, next ? "channels next" : "channels previous");
}

Rect PageLayout::tempoText(const Rect& page) {
    return hostPageFrame(page, "tempo");
}

Rect PageLayout::mixerTab(const Rect& page, int32 view) {
    if (view < 0 || view >= kMixerViewCount)
        return {};
    // The control is named with the same words in HostWindowPage::build, so the form's node, the
    // frame and the control share one name.
    return hostPageFrame(page, std::string("tab ") + kMixerViews[view].word);
}

Rect PageLayout::viewModeButton(const Rect& page, int32 mode) {
    if (mode < 0 || mode >= kViewModeCount)
        return {};
    return hostPageFrame(page, std::string("mode ") + kViewModes[mode].word);
}

Rect PageLayout::inspectorButton(const Rect& page, bool next) {
    return hostPageFrame(page, next ? "inspector next" : "inspector previous");
}

Rect PageLayout::inspectorBox(const Rect& page) {
    return hostPageFrame(page, "inspector");
}

Rect PageLayout::inspectorIcon(const Rect& page) {
    return hostPageFrame(page, "icon");
}

Rect PageLayout::markerList(const Rect& page) {
    return hostPageFrame(page, "markers");
}

Rect PageLayout::markersSheet(const Rect& page) {
    // Over the strips of the upright page; sideways the markers have their own list.
    return hostPageFrame(page, "markers button").isEmpty() ? Rect() : hostPageFrame(page, "body");
}

void PageLayout::useHostParts(const HostPageParts& parts) {
    // With no owner given, the release in a page's destructor does not match, so these parts stay
    // in force until someone sets others.
    setHostPageParts(parts, nullptr);
}

int32 PageLayout::countStrips(const Rect& page) {
    return countStrips(page, currentHostPageParts());
}

int32 PageLayout::countStrips(const Rect& page, const HostPageParts& parts) {
    // Counts the strips the layout left visible at this size. The result is at least 1 even
    // without a layout or when no strip fits, because countChannelPages and stepInspector divide
    // by it.
    const SkinLayout* layout = layHostPage(page, parts);
    const LayoutNode* strips = layout ? layout->find("strips") : nullptr;
    int32 shown = 0;
    if (strips)
        for (const LayoutNode& strip : strips->children)
            shown += strip.shown ? 1 : 0;
    return std::max(1, shown);
}

Rect PageLayout::strip(const Rect& page, int32 index) {
    return strip(page, index, currentHostPageParts());
}

Rect PageLayout::strip(const Rect& page, int32 index, const HostPageParts& parts) {
    // Indexes start at 0 and the form's names at 1: index 0 is the node "strip 1".
    Rect frame = hostPageFrame(page, "strip " + std::to_string(index + 1), parts);
    if (frame.isEmpty() && index == 0) {  // too small for a strip: the first takes the strips' place
        frame = hostPageFrame(page, "strips", parts);
    }
    return frame;
}

Rect PageLayout::lyricLines(const Rect& page, const HostPageParts& parts) {
    return hostPageFrame(page, "lyric lines", parts);
}

namespace {

// The part of a strip at the strip's place, its slots shown or not.
Rect stripPart(const Rect& strip, std::string_view name, bool section) {
    // Lays the strip form out at the strip's own rectangle, so the result is in the same
    // coordinates as the strip. The section flag changes how much room the other parts get, so
    // every part of one strip has to be asked with the same flag where it depends on the section.
    return pageFormFrame(kStripForm, strip, name, {{"section", section}});
}

}  // namespace

Rect PageLayout::stripLabel(const Rect& s) {
    return stripPart(s, "label", false);
}

Rect PageLayout::slotRow(const Rect& s, int32 index) {
    // Rows are stacked by hand inside the section's frame: row n starts n times the row height and
    // gap below the top. A row that would cross the section's bottom is given as empty rather than
    // cut.
    const Rect section = stripPart(s, "section", true);
    const int32 top = section.top + index * (kSlotRowHeight + kSlotRowGap);
    if (section.isEmpty() || top + kSlotRowHeight > section.bottom)
        return {};
    return {section.left, top, section.right, top + kSlotRowHeight};
}

Rect PageLayout::panSlider(const Rect& s, int32 section) {
    // Here and in the functions below, section matters only as zero or more than zero; the height
    // of the section itself comes from the strip's form.
    return stripPart(s, "pan", section > 0);
}

Rect PageLayout::fader(const Rect& s, int32 section) {
    return stripPart(s, "fader", section > 0);
}

Rect PageLayout::meter(const Rect& s, int32 section) {
    return stripPart(s, "meter", section > 0);
}

Rect PageLayout::meterScale(const Rect& s, int32 section) {
    return stripPart(s, "meter scale", section > 0);
}

Rect PageLayout::faderScale(const Rect& s, int32 section) {
    return stripPart(s, "fader scale", section > 0);
}

Rect PageLayout::valueLabel(const Rect& s, int32 section) {
    return stripPart(s, "value", section > 0);
}

namespace {

constexpr char kMinusInfinity[] = "\xE2\x88\x92\xE2\x88\x9E";  // "−∞"

// Gives a plus sign to positive values alone: 6 becomes "+6", 0 becomes "0" and -12 becomes "-12".
std::string decibelLabel(int32 dB) {
    char text[16];
    std::snprintf(text, sizeof text, dB > 0 ? "+%d" : "%d", int(dB));
    return text;
}

}  // namespace

// Takes the marks from whichever interface the curve offers: a gain scale gets a fixed list of
// decibels, another curve its own marks. Positions are along the fader's travel, with 1 at the
// top. Without a curve, or with one that offers neither interface, the list is empty and no scale
// is drawn.
std::vector<PageLayout::ScaleMark> PageLayout::faderMarks(IParamCurve* curve) {
    std::vector<ScaleMark> marks;
    if (!curve)
        return marks;
    if (auto gains = queryInterfacePtr<IGainScale>(curve)) {
        // A console's fader scale down to the bottom's silence.
        for (const int32 dB : {6, 0, -6, -12, -18, -24, -36, -48, -60})
            marks.push_back({curve->linearToCurve(gains->fromDecibels(dB)), decibelLabel(dB), dB == 0});
        // The gain scale's lowest mark comes from the linear value 0 and not from a decibel
        // number, since silence has none. It carries the infinity sign as its label.
        marks.push_back({curve->linearToCurve(0.0), kMinusInfinity, false});
        return marks;
    }
    if (auto scale = queryInterfacePtr<IScaleMarks>(curve)) {
        const int32 count = scale->countMarks(1);
        // A mark the curve cannot give is left out and the rest are still used. The labels pass
        // through valueText, so the curve's spelling of minus infinity looks like that of the gain
        // scale.
        for (int32 i = 0; i < count; i++) {
            double position = 0;
            String label;
            if (scale->getMark(position, &label, 1, i))
                marks.push_back({position, valueText(MutableCString(label, Encoding::kUTF8).text()), scale->isZeroMark(1, i)});
        }
    }
    return marks;
}

// Thins the marks until their labels no longer touch. Marks are tried in order of importance, and
// each one is kept if its label clears all labels kept so far; the survivors are returned from top
// to bottom with y filled in. The result is empty when not even one label fits the height.
std::vector<PageLayout::ScaleMark> PageLayout::fitMarks(std::vector<ScaleMark> marks, int32 top, int32 travel,
                                                        int32 labelHeight, int32 height) {
    std::vector<ScaleMark> kept;
    if (marks.empty() || height < labelHeight)
        return kept;
    // Turns positions into pixels from the top: with top 10 and travel 200, position 0.75 lands at
    // 10 + 50 = 60. Positions outside 0 to 1 are put at the ends.
    for (ScaleMark& mark : marks)
        mark.y = top + roundToPixel(float((1.0 - std::clamp(mark.position, 0.0, 1.0)) * double(travel)));
    // The comparison is reversed, so the first result is the mark with the greatest y, the lowest
    // on the screen, and the second the one with the smallest y.
    const auto ends = std::minmax_element(marks.begin(), marks.end(),
                                          [](const ScaleMark& a, const ScaleMark& b) { return a.y > b.y; });
    const ScaleMark* lowest = &*ends.first;
    const ScaleMark* highest = &*ends.second;
    // The unity mark goes first, then the two ends of the scale, then the rest. The ends are
    // recognised by address, so the vector must not be changed or copied between here and the
    // sort.
    auto rank = [&](const ScaleMark& mark) { return mark.unity ? 0 : (&mark == lowest || &mark == highest) ? 1 : 2; };
    std::vector<const ScaleMark*> order;
    for (const ScaleMark& mark : marks)
        order.push_back(&mark);
    // Within one rank the marks go from top to bottom, which makes the choice the same on each run
    // for the same marks.
    std::stable_sort(order.begin(), order.end(), [&](const ScaleMark* a, const ScaleMark* b) {
        return rank(*a) != rank(*b) ? rank(*a) < rank(*b) : a->y < b->y;
    });
    // The label's top after it has been pushed inside the scale: with height 100 and labels of 12,
    // y = 3 gives 0 and y = 98 gives 88. The early return above ensures that height - labelHeight
    // is not negative, which std::clamp requires. The painters push their labels in the same way.
    auto labelTop = [&](int32 y) { return std::clamp(y - labelHeight / 2, 0, height - labelHeight); };
    for (const ScaleMark* mark : order) {
        // Compares the pushed tops and not the ticks, since two marks near an end can have their
        // labels moved together. Two pixels stay free between labels: with labels of 12, the tops
        // must be 14 apart.
        const bool clear = std::all_of(kept.begin(), kept.end(), [&](const ScaleMark& other) {
            return std::abs(labelTop(other.y) - labelTop(mark->y)) >= labelHeight + 2;
        });
        if (clear)
            kept.push_back(*mark);
    }
    // The marks were kept in order of importance; callers get them in order of y.
    std::sort(kept.begin(), kept.end(), [](const ScaleMark& a, const ScaleMark& b) { return a.y < b.y; });
    return kept;
}

// Replaces a host's spelling of minus infinity at the start of the text and keeps what follows, so
// "-oo dB" becomes the infinity sign with " dB" after it. A match further inside the text is left
// as it is.
std::string PageLayout::valueText(const std::string& hostText) {
    for (const char* infinity : {"-oo", "-inf", "-Inf"})
        if (hostText.rfind(infinity, 0) == 0)
            return kMinusInfinity + hostText.substr(std::char_traits<char>::length(infinity));
    return hostText;
}

Rect PageLayout::muteButton(const Rect& s) {
    return stripPart(s, "mute", false);
}

Rect PageLayout::soloButton(const Rect& s) {
    return stripPart(s, "solo", false);
}

Rect PageLayout::faderKnob(const Rect& fader, float value) {
    // The cap's top moves over the height that the cap itself leaves free: value 1 puts it at 0
    // and value 0 at the full travel. The result is in the fader's own coordinates, and in a fader
    // lower than its cap the travel is 0.
    const int32 travel = std::max(0, fader.getHeight() - kKnobHeight);
    const int32 top = roundToPixel((1.f - std::clamp(value, 0.f, 1.f)) * float(travel));
    return {0, top, fader.getWidth(), top + kKnobHeight};
}

float PageLayout::faderValueAt(const Rect& fader, int32 y) {
    // The inverse of faderKnob for the cap's middle: a press at kKnobHeight / 2 gives 1, and one
    // at travel + kKnobHeight / 2 gives 0. A fader without travel gives 0 and so avoids a division
    // by zero.
    const int32 travel = fader.getHeight() - kKnobHeight;
    if (travel <= 0)
        return 0.f;
    return std::clamp(1.f - float(y - kKnobHeight / 2) / float(travel), 0.f, 1.f);
}

Rect PageLayout::panKnob(const Rect& pan, float value) {
    // Works as faderKnob does but sideways, with value 0 at the left end and no reversal.
    const int32 travel = std::max(0, pan.getWidth() - kPanKnobWidth);
    const int32 left = roundToPixel(std::clamp(value, 0.f, 1.f) * float(travel));
    return {left, 2, left + kPanKnobWidth, kPanTrackHeight - 2};
}

float PageLayout::panValueAt(const Rect& pan, int32 x) {
    const int32 travel = pan.getWidth() - kPanKnobWidth;
    // A slider with no room to move answers with the centre, where the volume and send functions
    // answer with 0.
    if (travel <= 0)
        return 0.5f;
    return std::clamp(float(x - kPanKnobWidth / 2) / float(travel), 0.f, 1.f);
}

Rect PageLayout::sendFader(const Rect& row) {
    // The fader lies in the lower half of the row, in the row's own coordinates, with 4 pixels
    // free at each side. In a row narrower than 8 the right edge is held at 4, so the width is 0
    // and not negative.
    return {4, row.getHeight() / 2, std::max(4, row.getWidth() - 4), row.getHeight() - 2};
}

Rect PageLayout::sendCap(const Rect& row, float value) {
    // The left edge counts from the fader inside the row, so the 4 pixel margin is part of the
    // result.
    const Rect fader = sendFader(row);
    const int32 travel = std::max(0, fader.getWidth() - kSendCapWidth);
    const int32 left = fader.left + roundToPixel(std::clamp(value, 0.f, 1.f) * float(travel));
    return {left, fader.top, left + kSendCapWidth, fader.bottom};
}

float PageLayout::sendValueAt(const Rect& row, int32 x) {
    const Rect fader = sendFader(row);
    const int32 travel = fader.getWidth() - kSendCapWidth;
    if (travel <= 0)
        return 0.f;
    // Takes off the fader's margin and half the cap, so that the value belongs to the cap's
    // middle: x = fader.left + kSendCapWidth / 2 gives 0. Presses beyond either end give 0 or 1.
    return std::clamp(float(x - fader.left - kSendCapWidth / 2) / float(travel), 0.f, 1.f);
}

//------------------------------------------------------------------------------------------
// LostHostNotice
//------------------------------------------------------------------------------------------

void LostHostNotice::hostLost(const std::string& name, const std::string& why) {
    hostName = name;
    reason = why;
    // A new loss starts the watch again: follow has to see the host leave the list once more
    // before its return counts.
    gone = false;
}

void LostHostNotice::follow(const StartPageModel& page) {
    // Without a list nothing can be said about the host, so a page that has none yet leaves the
    // notice as it is.
    if (reason.empty() || !page.hasList)
        return;
    // A host can still be listed right after its connection was lost, and that must not take the
    // notice away. So the first absence only sets gone, and the notice is cleared when the host is
    // listed again after it.
    const bool listed = std::any_of(page.hosts.begin(), page.hosts.end(),
                                    [&](const HostRow& host) { return host.name == hostName; });
    if (!listed)
        gone = true;
    else if (gone)
        clear();
}

//------------------------------------------------------------------------------------------
// PageMeterBitmaps
//------------------------------------------------------------------------------------------

namespace {

// The page's bitmaps in force (the window's and the gallery's): the strips' scales are then
// painted once into bitmaps and copied, as the meters are; without, they are drawn as they are.
int32 pageBitmapMakers = 0;

}  // namespace

// Makes this object the maker of the meters' bitmaps and remembers the one before it, which the
// destructor puts back. Nested objects must therefore go in the reverse order of their making, or
// a maker that is already destroyed would be put back.
PageMeterBitmaps::PageMeterBitmaps() : previous(Tessaly::setMeterBitmapMaker(this)) {
    pageBitmapMakers++;
}

PageMeterBitmaps::~PageMeterBitmaps() {
    pageBitmapMakers--;
    Tessaly::setMeterBitmapMaker(previous);
}

// The kind of bitmap asked for is ignored; the port is an image port at the given scale for every
// request.
AutoPtr<IGraphicsPort> PageMeterBitmaps::beginBitmap(int32 width, int32 height, int32, float scale) {
    return AutoPtr<IGraphicsPort>(adopt(CreateCairoImagePort(width, height, scale)));
}

AutoPtr<IImage> PageMeterBitmaps::endBitmap(IGraphicsPort& port, int32, int32) {
    // A port that is no image port gives a null image, which paintCachedScale answers by painting
    // directly.
    auto imagePort = queryInterfacePtr<IImagePort>(&port);
    return imagePort ? adopt(CreateCairoSnapshot(imagePort.get())) : AutoPtr<IImage>();
}

//------------------------------------------------------------------------------------------
// PageContent
//------------------------------------------------------------------------------------------

PageContent::PageContent(const Rect& size, PageActions actions, std::shared_ptr<const PageRegistry> pages)
    : registry(pages ? std::move(pages) : std::make_shared<const PageRegistry>(makeWindowPages())),
      pageRect(localBounds(size)),
      actions(std::move(actions)),
      root(adopt(CreateView(localBounds(size)))),
      layer(adopt(CreateView(localBounds(size)))),
      text(std::make_unique<PageText>(PageText::read(pageSkin()))) {
    // The layer is the root's first child and holds the page's controls. Overlays are further
    // children of the root above it, which is how getOverlay tells them from the page.
    root->addChild(layer.get());
    // A shared button for paintButton, made from the style of the current theme; setTheme replaces
    // it when the theme changes.
    buttonLook = std::make_unique<Button>(controlStyle(kButtonStyle));
    makeMeterStyles();

    // The two lists belong to the content and not to a page, so they outlive a rebuild: a page
    // lends them a view for as long as its controls exist.
    makeHostList(PageLayout::hostList(pageRect).getWidth() < kWideHostList);

    markerList = adopt(new PageListView(PageLayout::kListHeaderHeight, PageLayout::kMarkerRowHeight, 14));
    markerList->addColumn(120, "Position", kStartColumn, Tessaly::kItemAlignLeft, compareItemOrder);
    markerList->addColumn(0, "Name", Tessaly::ListNames::kTitle, Tessaly::kItemAlignLeft, compareItemTitles);
    markerList->emptyText = "none";
    markerList->filled = true;
    markerList->onTap = [this](Tessaly::ListViewItem& item) {
        Variant index;
        // The detail holds the marker's index in hostModel.markers, written by fillMarkerList. It
        // stays right when the list is sorted or shows only some of the markers.
        if (item.getDetail(index, kRowDetail) && this->actions.recallMarker)
            this->actions.recallMarker(index.asInt());
        // Closing at once would rebuild the page and take the list's view away while the list is
        // still handling this tap. handleMouse closes the sheet after the event has been
        // delivered.
        closeSheetAfterPress = markersSheet;  // the sheet has done its part, once the list is through
    };
    markerList->onSorted = [this] {
        // A list short enough to have an item for each marker needs nothing here, since sorting
        // its items is enough.
        if (hostModel.markers.size() > kMostMarkerItems)
            fillMarkerList();  // another order shows other markers first
    };
}

void PageContent::makeHostList(bool narrow) {
    // Narrow (a phone held upright), every column stays, each narrower.
    hostList = adopt(new PageListView(PageLayout::kListHeaderHeight, PageLayout::kRowHeight, narrow ? 16 : 18));
    // Remembered because the columns' widths are fixed once the list is made.
    // StartWindowPage::build compares it with the current width and makes a new list when they
    // differ.
    hostListNarrow = narrow;
    hostList->addColumn(narrow ? 104 : 320, "Name", Tessaly::ListNames::kTitle, Tessaly::kItemAlignLeft,
                        compareItemTitles);
    hostList->addColumn(narrow ? 88 : 160, "Version", kVersionColumn, Tessaly::kItemAlignLeft,
                        compareItemDetail<kVersionName>);
    hostList->addColumn(0, "Host", kHostColumn, Tessaly::kItemAlignLeft, compareItemDetail<kHostName>);
    hostList->addColumn(narrow ? 116 : 160, "State", kStateColumn, Tessaly::kItemAlignRight,
                        compareItemDetail<kStateName>);
    hostList->emptyText = "No host list";
    hostList->onTap = [this](Tessaly::ListViewItem& item) {
        Variant row;
        // The detail is the host's index in startModel.hosts, so the action gets the right host in
        // whatever order the list shows them.
        if (item.getDetail(row, kRowDetail) && this->actions.openHost)
            this->actions.openHost(row.asInt());
    };
}

PageContent::~PageContent() {
    // The address given here is the owner HostWindowPage::build registered. The edit is ended
    // next, so that a drag cut short by the destruction still closes what it began on its
    // parameter.
    releaseHostPageParts(this);
    endEdit();
    clearControls();
}

void PageContent::invalidateAll() {
    root->invalidate(pageRect);
}

void PageContent::setSize(int32 width, int32 height) {
    // The page is kept at least one pixel in each direction, so the rectangles computed from it
    // are not turned inside out by a window reporting 0.
    const Rect size{0, 0, std::max(width, 1), std::max(height, 1)};
    if (size == pageRect)
        return;
    pageRect = size;
    root->setSize(size, true);
    layer->setSize(size, false);
    // Overlays cover the page below their top: alerts all of it, the command bar sheet what is
    // below the title bar.
    for (int32 i = 0; i < root->countChildren(); i++)
        if (IView* child = root->getChild(i); child != layer.get())
            child->setSize({0, std::clamp(child->getSize().top, 0, size.bottom - 1), size.right, size.bottom}, true);
    // The controls' frames were computed when the page was built, so a new size needs new
    // controls.
    rebuild();
}

void PageContent::setTheme(const PageTheme& newTheme) {
    if (newTheme == theme)
        return;
    // Assigned before anything else, because makeMeterStyles and controlStyle read the member and
    // would otherwise give the styles of the old appearance.
    theme = newTheme;
    // The meters' bitmaps are painted in the theme's colours: new ones.
    makeMeterStyles();
    // The controls draw in the styles of the scheme: made anew.
    buttonLook = std::make_unique<Button>(controlStyle(kButtonStyle));
    // Each row stores its state's colour when its item is made, so a repaint alone would leave the
    // old colours in the list.
    if (!hostShown)
        fillHostList();  // the states' colours
    if (hostShown || startShown)
        rebuild();
    else
        invalidateAll();
}

void PageContent::makeMeterStyles() {
    // New style objects for every theme: the bitmap caches tell configurations apart by them.
    meterStyle = adopt(CreateVisualStyle(CString("PageMeter")));
    meterStyle->setMetric(CString("scalesize"), 0);
    meterStyle->setMetric(CString("ticksize"), 2);
    meterStyle->setMetric(CString("cached"), 1);
    meterStyle->setMetric(CString("tooltip"), 0);
    meterStyle->setColor(CString("backcolor"), theme.meterBack);
    // The keys of these images carry size and scale but no colour, so images of the old theme
    // would otherwise be found again.
    scaleImages.clear();  // painted in the theme's colours
    // No ticks across the bars: the scale beside the meter marks the levels.
    meterStyle->setColor(CString("scale.tickcolor"), theme.meterBack);
}

void PageContent::clearControls() {
    // The view that took the press is about to go, so the rest of that press reaches nobody.
    captured = nullptr;
    // The lists live on after their controls, so they let go of their views before these are
    // removed.
    hostList->setView(nullptr);
    markerList->setView(nullptr);
    // Views are taken out of the layer while the controls still exist, since each view is reached
    // through its control. Only then are the controls released.
    for (AutoPtr<PageControl>& control : controls)
        layer->removeChild(control->getView());
    controls.clear();
    meters.clear();
    layoutCount++;
}

// Makes a view with a control as its delegate and adds both on top of those already there. The
// order of the calls is the order of depth: a later control is drawn above and found first by a
// press. The reference stays valid while more are added, because the vector holds pointers and not
// the controls themselves.
PageControl& PageContent::addControl(const std::string& name, const Rect& size) {
    auto view = adopt(CreateView(size));
    auto control = adopt(new PageControl(name, Borrowed<IView>(view.get())));
    if (auto host = queryInterfacePtr<IViewDelegateHost>(view.get()))
        host->setDelegate(control.get());
    layer->addChild(view.get());
    controls.push_back(std::move(control));
    return *controls.back();
}

PageControl& PageContent::addViewControl(const std::string& name, AutoPtr<IView> view) {
    // The view is not given this control as a delegate, so painter and mouse would not be called.
    // The control serves as the view's name and place among the others.
    auto control = adopt(new PageControl(name, Borrowed<IView>(view.get())));
    // It draws itself when its model tells it to, not on a change of the page.
    control->changed = [](const HostPageModel&) { return false; };
    layer->addChild(view.get());
    controls.push_back(std::move(control));
    return *controls.back();
}

// The name of the page the current state calls for, as the registry knows it. The order is the
// priority: the keyboard hides the lyrics, and these hide the show page. handleKey chooses its way
// back in the same order, so a change here belongs there too.
std::string PageContent::getShownPage() const {
    if (!hostShown)
        return startShown ? "start" : "";
    if (keyboardPage.available)
        return "keyboard";
    if (lyricsPage)
        return "lyrics";
    if (showState)
        return "show";
    if (markersSheet)
        return "markers";
    return hostModel.viewMode != kFaderMode ? "mixer" : "host";
}

// Throws all controls away and lets the page for the current state build them again. Called
// whenever the set of controls or their places change; a change of values goes through
// invalidateChanged and keeps them.
void PageContent::rebuild() {
    // A drag under way keeps its edit; its control goes.
    clearControls();
    // The strip object itself survives the rebuild, so its pointers must not go on leading to a
    // view and a strip that were just removed.
    if (songStrip) {  // the strip's view goes with the page's controls
        songStrip->strip = nullptr;
        songStrip->view = nullptr;
    }
    const std::string shown = getShownPage();
    // The page object is kept while the same page is shown and only asked to build again. An empty
    // name, before the first model arrives, leaves no page at all.
    if (!currentPage || shown != currentPage->getName())
        currentPage = shown.empty() ? nullptr : registry->make(shown);
    // Emptied before the build, because bindParameter collects the failures of this build in it.
    bindingErrors.clear();
    // Notes the tree the parameters are about to be bound to. If the panel's structure has moved
    // on by the next model, showHostPage rebuilds and binds again.
    panelRevision = structureRevisionOf(getPanel());
    if (currentPage)
        currentPage->build(*this);
    invalidateAll();
}

void PageContent::showStartPage(const StartPageModel& model) {
    // The hosts are rows of one list: only the error line changes the make-up.
    const bool sameMakeUp = startShown && model.error.empty() == startModel.error.empty() &&
                            model.lostReason.empty() == startModel.lostReason.empty();
    // These comparisons need the previous model, so they stand before startModel is replaced.
    const bool changed = !startShown || !(model == startModel);
    // Coming from a host page, everything that belongs to the session is dropped. An edit still
    // open is ended first, while the panel is held.
    if (hostShown) {
        endEdit();
        markersSheet = false;
        titleMenu = false;
        panel = nullptr;
        iconChooser = IconChooserModel();
        keyboardPage = KeyboardPageModel();
        lyricsPage.reset();
        songStrip.reset();
    }
    startShown = true;
    hostShown = false;
    const bool sameHosts = model.hosts == startModel.hosts && model.hasList == startModel.hasList;
    // From here on the painters and fillHostList read the new model.
    startModel = model;
    if (!sameMakeUp) {
        rebuild();
    } else if (changed) {
        // Filling the list makes every item anew, so it is left out when just something else on
        // the page differs. A rebuild does not need it either, since the page's build fills the
        // list itself.
        if (!sameHosts)
            fillHostList();
        invalidateAll();
    }
}

// Takes the host's current state and does as little as it can with it: a new make-up rebuilds the
// page, changed values redraw their own controls, and the song strip and meters are brought up to
// date in any case. A different panel also drops what belonged to the old session.
void PageContent::showHostPage(const HostPageModel& model, Component* shownPanel) {
    auto sameChannels = [&] {
        if (model.channels.size() != hostModel.channels.size())
            return false;
        // Channels are compared by path and in order, so a moved channel counts as a change
        // although none was added or removed.
        for (size_t i = 0; i < model.channels.size(); i++)
            if (!model.channels[i].samePath(hostModel.channels[i]))
                return false;
        return true;
    };
    // The identity is compared through the IUnknown of both, which is also how the panel is kept.
    const bool samePanel = (shownPanel ? shownPanel->asUnknown() : nullptr) == panel.get();
    auto sameSlots = [&] {
        for (size_t i = 0; i < model.channels.size(); i++)
            if (model.channels[i].slots.size() != hostModel.channels[i].slots.size())
                return false;
        return true;
    };
    // Everything that decides which controls exist or which parameters they hold. A new control
    // that depends on the model needs its condition here, or it would neither appear nor go. The
    // order matters as well: sameSlots indexes both channel lists with one counter and relies on
    // sameChannels having found them equally long.
    const bool sameMakeUp = hostShown && samePanel && sameChannels() && sameSlots() &&
                            model.hasMixerViews == hostModel.hasMixerViews && model.hasInspector == hostModel.hasInspector &&
                            model.hasViewModes == hostModel.hasViewModes && model.viewMode == hostModel.viewMode &&
                            (!model.hasViewModes || model.mixerView == hostModel.mixerView) && model.hasIconChooser == hostModel.hasIconChooser &&
                            model.slotInspector.shown == hostModel.slotInspector.shown &&
                            model.slotInspector.canRemove == hostModel.slotInspector.canRemove &&
                            model.slotInspector.canToggle == hostModel.slotInspector.canToggle &&
                            model.connectionLost == hostModel.connectionLost &&
                            hasLyricLines(model) == hasLyricLines(hostModel) &&
                            structureRevisionOf(shownPanel) == panelRevision;
    const bool changed = !hostShown || !(model == hostModel);
    // Another session, or a return from the start page, begins with the first channels.
    if (!hostShown || !samePanel)
        channelPage = 0;
    // The open edit belongs to a parameter of the old tree, so it is ended before the panel is
    // replaced. The choosers, sheets and the strip of the old session go with it.
    if (!samePanel) {
        endEdit();
        markersSheet = false;
        titleMenu = false;
        panel = shownPanel ? share(shownPanel->asUnknown()) : AutoPtr<IUnknown>();
        iconChooser = IconChooserModel();
        keyboardPage = KeyboardPageModel();
        lyricsPage.reset();
        songStrip.reset();
        markerList->selectKey(String());
    }
    hostShown = true;
    startShown = false;
    // The new model must be in place before anything is redrawn, since the change tests compare
    // the earlier model they are given with hostModel.
    HostPageModel before = std::exchange(hostModel, model);
    // Fewer channels can leave the page number beyond the end: from 20 channels to 10 with 8
    // strips, the pages go from 3 to 2 and page index 2 becomes 1.
    channelPage = std::clamp(channelPage, 0, countChannelPages() - 1);
    if (!sameMakeUp)
        rebuild();
    else if (changed) {
        // The marker items are copies of the model's texts, so they are made again when the
        // markers differ; the other controls read the model while painting.
        if (before.markers != hostModel.markers)
            fillMarkerList();
        invalidateChanged(before);
    }
    // Runs even when the model is the same as before; for the meters this also lets their models
    // advance.
    fillSongStrip();
    updateMeters();
}

void PageContent::showIconChooser(const IconChooserModel& model) {
    if (model == iconChooser)
        return;
    // Only the numbers of entries decide about new controls. The cells look their icon and title
    // up by index while painting, so another category with as many icons needs a redraw and
    // nothing more.
    const bool sameMakeUp = model.available == iconChooser.available &&
                            model.categories.size() == iconChooser.categories.size() &&
                            model.icons.size() == iconChooser.icons.size();
    iconChooser = model;
    if (!sameMakeUp && hostShown)
        rebuild();
    else
        invalidateAll();
}

void PageContent::invalidateChanged(const HostPageModel& before) {
    // Only the controls whose values changed: a meter tick draws the meters alone.
    for (const AutoPtr<PageControl>& control : controls)
        if (IView* view = control->getView(); view && (!control->changed || control->changed(before)))
            view->invalidate(localBounds(view->getSize()));
}

int64 PageContent::countListKeysRead() {
    return PageListView::countKeysRead();
}

int32 PageContent::countChannelPages() const {
    // Uses the parts of the current model and not those set by the last build, because
    // showHostPage asks before the page is built again.
    const int32 perPage = PageLayout::countStrips(pageRect, hostPageParts());
    // Rounds up: 17 channels with 8 strips give (17 + 7) / 8 = 3 pages. No channels still give one
    // page, so the clamps elsewhere have a valid range.
    return std::max(1, (int32(hostModel.channels.size()) + perPage - 1) / perPage);
}

void PageContent::setChannelPage(int32 page) {
    // Callers may ask for the page before the first or after the last; the clamp turns that into
    // no change, and nothing is rebuilt.
    page = std::clamp(page, 0, countChannelPages() - 1);
    if (page == channelPage)
        return;
    channelPage = page;
    if (hostShown)
        rebuild();
}

// The place of the first control with that name, in the layer's coordinates. An unknown name gives
// an empty rectangle.
Rect PageContent::findControl(const std::string& name) const {
    for (const AutoPtr<PageControl>& control : controls)
        if (control->getName() == name && control->getView())
            return control->getView()->getSize();
    return Rect();
}

bool PageContent::takesTaps(const std::string& name) const {
    // Tells whether the control has a mouse function of its own. A control made by addViewControl
    // has none, although its view still receives events.
    for (const AutoPtr<PageControl>& control : controls)
        if (control->getName() == name)
            return bool(control->mouse);
    return false;
}

std::vector<std::string> PageContent::getControlNames() const {
    std::vector<std::string> names;
    for (const AutoPtr<PageControl>& control : controls)
        names.push_back(control->getName());
    return names;
}

Component* PageContent::getPanel() const {
    return panel ? nativeCast<Component>(panel.get()) : nullptr;
}

IParameter* PageContent::channelParameter(const std::string& channelPath, const char* name) const {
    Component* tree = getPanel();
    return tree ? findPageParameter(*tree, channelPath + "/" + name) : nullptr;
}

IVisualStyle* PageContent::controlStyle(const char* control) const {
    return FindControlStyle(pageSkin(), control, theme.dark);
}

Color PageContent::styleColor(const char* control, const char* name) const {
    IVisualStyle* style = controlStyle(control);
    // The theme's text colour takes the place of both a missing style and a colour the style does
    // not name.
    return style ? style->getColor(CString(name), theme.text) : theme.text;
}

// Finds the parameter once, while its control is being built, and hands it out for the control's
// handlers to keep. A failure is noted in bindingErrors and reported to the action, and the
// control gets an empty binding, so its presses do nothing. Without a panel there is nothing to
// look in, and no error is noted.
BoundParameter PageContent::bindParameter(const std::string& control, const std::string& path) {
    Component* tree = getPanel();
    if (!tree)
        return BoundParameter();
    const PageParameterLookup found = lookUpPageParameter(*tree, path);
    if (!found.parameter) {
        bindingErrors.push_back({control, path, found.refusal});
        if (actions.bindingFailed)
            actions.bindingFailed(control + ": " + found.refusal);
    }
    return BoundParameter(found.parameter);
}

// Looks the channel up by path in the current model. Handlers keep the path and come here each
// time, because a pointer into hostModel would not survive the next showHostPage.
const ChannelStrip* PageContent::findChannel(const std::string& channelPath) const {
    for (const ChannelStrip& channel : hostModel.channels)
        if (channel.hasPath(channelPath))
            return &channel;
    return nullptr;
}

// Follows one press on a slider. Parameter, cap, jump value, travel, direction and curve are read
// when the button goes down and kept in slider; later events of the press use the kept ones, so
// callers may pass a null parameter with them. The result is true only for a release that ends an
// edit, which lets a caller treat any other release as a tap.
bool PageContent::handleSlider(const MouseEvent& event, IParameter* parameter, const Rect& cap, float jumpValue,
                               int32 travel, bool vertical, IParamCurve* curve) {
    if (event.eventType == MouseEvent::kMouseDown) {
        // Forgets the previous press before the parameter is tested, so a press on an unbound
        // control cannot go on dragging the one before it.
        slider = SliderPress();
        if (!parameter)
            return false;
        slider.parameter = share(parameter);
        slider.curve = curve ? share(curve) : AutoPtr<IParamCurve>();
        slider.start = event.where;
        // Kept as a position along the travel and not as the parameter's value, because the
        // pointer moves the cap by equal distances even where the curve is steep.
        slider.startValue = curve ? float(curve->linearToCurve(parameter->getNormalized())) : parameter->getNormalized();
        slider.travel = travel;
        slider.vertical = vertical;
        // Jump: the cap comes to the press (a press on the cap grabs it, as in Touch).
        if (readSliderMode() == SliderMode::kJump && !cap.pointInside(event.where)) {
            // A jump is an edit from the press on, before any movement. changing records this, so
            // the drag below does not begin a second edit, and startValue becomes the jump's
            // position, so the drag goes on from there.
            beginEdit(parameter);
            slider.changing = true;
            slider.startValue = jumpValue;
            const float value = curve ? float(curve->curveToLinear(jumpValue)) : jumpValue;
            // An unchanged value is not sent, which spares the host an edit step that does
            // nothing.
            if (editing && value != editing->getNormalized())
                editing->setNormalized(value, true);
        }
        return false;
    }
    // Movement without a press that took hold of a parameter, such as one on an unbound control.
    if (!slider.parameter)
        return false;
    // Positive means towards a greater value. y grows downwards, so a vertical slider takes start
    // minus current: pressed at 120 and now at 90 gives 30.
    const int32 distance = slider.vertical ? slider.start.y - event.where.y : event.where.x - slider.start.x;
    if (!slider.dragging && std::abs(distance) >= PageLayout::kDragSlop) {
        // The drag begins (the edit with it, unless a jump began it), and the distance counts
        // from the press.
        slider.dragging = true;
        if (!slider.changing)
            beginEdit(slider.parameter.get());
        slider.changing = true;
    }
    // The edit can have been ended from elsewhere since the press, for instance by another panel
    // being shown. The comparison then keeps the rest of the drag from changing a parameter with
    // no edit open. The travel is tested because it is the divisor.
    if (slider.dragging && editing == slider.parameter && slider.travel > 0) {
        // Always computed from the press and not from the last event, so rounding does not add up.
        // From 0.5, a distance of 30 on a travel of 120 gives 0.75.
        const float position = std::clamp(slider.startValue + float(distance) / float(slider.travel), 0.f, 1.f);
        const float value =
            slider.curve ? std::clamp(float(slider.curve->curveToLinear(position)), 0.f, 1.f) : position;
        if (value != editing->getNormalized())
            editing->setNormalized(value, true);
    }
    if (event.eventType != MouseEvent::kMouseUp)
        return false;
    // Read before slider is reset below. A press that neither jumped nor passed the drag distance
    // gives false, and endEdit then has nothing to end.
    const bool changed = slider.changing;
    endEdit();
    slider = SliderPress();
    return changed;
}

void PageContent::beginEdit(IParameter* parameter) {
    // At most one edit is open at a time: whatever was still being edited is closed before the new
    // one begins.
    endEdit();
    if (!parameter)
        return;
    // The content holds its own reference for the length of the edit, so the parameter is still
    // there to be ended after its control has gone.
    editing = share(parameter);
    editing->beginEdit();
}

void PageContent::endEdit() {
    if (!editing)
        return;
    // The member is emptied before the parameter is told, so a call that comes back here during
    // endEdit finds no edit and does not end it twice.
    AutoPtr<IParameter> ended = std::move(editing);
    ended->endEdit();
}

void PageContent::toggle(IParameter* parameter) {
    if (!parameter)
        return;
    // A reference held for the whole sequence: setting the value may lead to a rebuild that
    // releases the control's binding, and endEdit still needs the parameter.
    AutoPtr<IParameter> held = share(parameter);
    Variant value;
    held->getValue(value);
    held->beginEdit();
    // Any value other than 0 counts as on and goes to 0; 0 goes to 1.
    held->setValue(Variant(int32(value.asInt() != 0 ? 0 : 1)), true);
    held->endEdit();
}

// The index of the channel a step leads to, or -1 when it leads nowhere. With nothing inspected,
// either direction starts at the first channel. At an end the clamp returns the same index: with 5
// channels, a step of 1 from index 4 gives -1. The arrow buttons draw themselves disabled for that
// result.
int32 PageContent::inspectorStep(int32 step) const {
    const int32 count = int32(hostModel.channels.size());
    if (count == 0)
        return -1;
    int32 index = -1;
    for (int32 i = 0; i < count; i++)
        if (hostModel.channels[size_t(i)].hasPath(hostModel.inspectedPath))
            index = i;
    if (index < 0)
        return 0;
    const int32 target = std::clamp(index + step, 0, count - 1);
    return target != index ? target : -1;
}

void PageContent::stepInspector(int32 step) {
    const int32 target = inspectorStep(step);
    if (target < 0 || !actions.focusChannel)
        return;
    // The channel's page comes along: the inspected strip stays in sight.
    const std::string path = hostModel.channels[size_t(target)].path();
    // The path was copied beforehand, so it stays good if the action replaces hostModel during the
    // call.
    actions.focusChannel(path);
    // The division gives the page that holds the channel: with 8 strips, index 9 is on page 1,
    // counted from 0.
    setChannelPage(target / PageLayout::countStrips(pageRect));
}


//------------------------------------------------------------------------------------------
// The start page
//------------------------------------------------------------------------------------------

void StartWindowPage::build(PageContent& content) {
    const Rect& pageRect = content.pageRect;
    // The content's list has the columns of the width it was made for. Replacing it here is
    // possible because rebuild has already cleared the controls, so no view or painter refers to
    // the old one.
    if (const bool narrow = PageLayout::hostList(pageRect).getWidth() < kWideHostList; narrow != content.hostListNarrow) {
        content.makeHostList(narrow);
        content.fillHostList();
    }
    PageControl& bar = content.addControl("title", pageFormFrame(kStartForm, pageRect, "title"));
    Button& heading = bar.drawWith<Button>(content.controlStyle(kHeadingStyle));
    heading.state.text = textOf(pageFormTitle(kStartForm, "heading", "Tessaly Remote"));
    // The painter keeps a reference to the heading, which belongs to the same control and
    // therefore lives as long as the painter does.
    bar.painter = [&content, &heading](IGraphicsPort& port, const Rect& bounds) { content.paintBar(port, bounds, heading); };

    // A button acts when the press is released over it; its title is its element's in the form.
    auto button = [&content](const std::string& name, const Rect& size, const char* fallback,
                             std::function<void()> PageActions::*act) {
        PageControl& control = content.addControl(name, size);
        Button& face = control.drawWith<Button>(content.controlStyle(kButtonStyle));
        face.state.text = textOf(pageFormTitle(kStartForm, name, fallback));
        control.painter = [&face](IGraphicsPort& port, const Rect& bounds) { face.draw(port, bounds); };
        // The pointer to member names the action, and the action is looked up when the tap comes.
        // An action nobody set makes the button do nothing.
        control.mouse = [&content, act](const MouseEvent& event, const Rect& bounds) {
            if (isTap(event, bounds) && content.actions.*act)
                (content.actions.*act)();
        };
    };
    button("options", PageLayout::optionsButton(pageRect), "Options", &PageActions::openOptions);
    button("demo", PageLayout::demoButton(pageRect), "Demo", &PageActions::openDemo);
    button("rescan", PageLayout::rescanButton(pageRect), "Rescan", &PageActions::rescan);

    const StartPageModel& model = content.startModel;
    // Decides both whether the lost line is built and which frame the list gets below, so that the
    // two do not overlap.
    const bool notice = !model.lostReason.empty();
    if (notice) {
        PageControl& lost = content.addControl("lost", PageLayout::lostLine(pageRect));
        Button& banner = lost.drawWith<Button>(content.controlStyle(kBannerStyle));
        banner.state.text = textOf(model.lostReason);
        lost.painter = [&banner](IGraphicsPort& port, const Rect& bounds) { banner.draw(port, bounds); };
    }
    content.fillHostList();
    content.addListControl("host list", PageLayout::hostList(pageRect, notice), *content.hostList);
    if (!model.error.empty()) {
        PageControl& error = content.addControl("error", PageLayout::errorLine(pageRect));
        // Reads the message from the model while painting. A different message needs just a
        // redraw; showStartPage rebuilds only when the line appears or disappears.
        error.painter = [&content](IGraphicsPort& port, const Rect& bounds) {
            drawFitted(port, bounds, content.startModel.error, content.text->error, content.theme.error, kAlignLeft | kAlignVCenter);
        };
    }
    content.exposeFormWords(kStartForm);
}

void PageContent::fillHostList() {
    std::vector<AutoPtr<Tessaly::ListViewItem>> items;
    for (size_t i = 0; i < startModel.hosts.size(); i++) {
        const HostRow& host = startModel.hosts[i];
        // The accent marks a completed sync and the error colour a failed one; all other states
        // are dimmed.
        const Color& stateColor = host.syncState == kSyncCompleted ? theme.accent
                                  : host.syncState == kSyncFailed  ? theme.error
                                                                   : theme.dimText;
        AutoPtr<Tessaly::ListViewItem> item = adopt(new ColouredDetailItem(textOf(host.name), kStateColumn, stateColor));
        Attributes& details = item->getDetails();
        details.setString(kVersionColumn, textOf(host.version));
        details.setString(kHostColumn, textOf(host.hostText));
        // State 0 shows an empty cell instead of a word.
        details.setString(kStateColumn, String::fromASCII(host.syncState == 0 ? "" : syncStateText(host.syncState)));
        // The row's place in the model, which the list's tap hands to openHost. It is a separate
        // detail because sorting changes the item's place in the list.
        details.setInt(kRowDetail, int64(i));
        // The same host keeps its selection while the list changes around it.
        details.setString(PageListView::keyDetail(), textOf(host.name + "\n" + host.version + "\n" + host.hostText));
        items.push_back(std::move(item));
    }
    // An empty list can mean that no host was found or that there is no list to look in, and the
    // text tells which.
    hostList->emptyText = startModel.hasList ? "No host found: tap Demo to try the built-in one" : "No host list";
    hostList->setItems(items);
}

// Makes the marker list's items from the model, at most kMostMarkerItems of them. Which markers
// get one depends on the column and direction the list is sorted by, so the limit cuts off what
// would stand at the end. onSorted calls this again when the order changes.
void PageContent::fillMarkerList() {
    const MarkerRows& markers = hostModel.markers;
    // The list shows its first rows in the order chosen: of a long list, items are made for the
    // markers that come first in that order (in the host's order, so that they sort as all would).
    std::vector<size_t> shown(markers.size());
    // Starts with the indexes of all markers in the host's order; the branches below shorten this
    // list.
    std::iota(shown.begin(), shown.end(), size_t(0));
    if (shown.size() > kMostMarkerItems) {
        MutableCString sortId;
        bool descending = false;
        const bool sorted = markerList->getModel().getSortColumn(sortId, descending);
        if (sorted && sortId == Tessaly::ListNames::kTitle) {
            // The titles are converted once beforehand, since the comparison below runs many times
            // for a long list.
            std::vector<String> titles;
            titles.reserve(markers.size());
            for (const MarkerRow& marker : markers)
                titles.push_back(textOf(marker.text));
            const auto before = [&](size_t a, size_t b) {  // as the column sorts: the title, then the order
                const int32 byTitle = titles[a].compare(titles[b], StringFlags::kIgnoreCase);
                const bool first = byTitle != 0 ? byTitle < 0 : a < b;
                // Descending is the reverse of the ascending order. The test a != b is needed
                // because !first is true for an element compared with itself, and nth_element
                // requires that nothing comes before itself.
                return descending ? !first && a != b : first;
            };
            // Moves the markers that come first into the front part without sorting all of them.
            // The limit lies inside the range, because this branch is reached only with more
            // markers than that.
            std::nth_element(shown.begin(), shown.begin() + std::ptrdiff_t(kMostMarkerItems), shown.end(), before);
            shown.resize(kMostMarkerItems);
            // Back into the host's order, which the list uses to settle equal titles.
            std::sort(shown.begin(), shown.end());
        } else if (sorted && descending) {
            // Sorted by position from the end, the last markers come first, so the front is
            // dropped: with 5 markers and a limit of 3, indexes 2, 3 and 4 remain.
            shown.erase(shown.begin(), shown.end() - std::ptrdiff_t(kMostMarkerItems));
        } else {
            shown.resize(kMostMarkerItems);
        }
    }
    std::vector<AutoPtr<Tessaly::ListViewItem>> items;
    for (size_t i : shown) {
        const MarkerRow& marker = markers[i];
        auto item = adopt(new Tessaly::ListViewItem(textOf(marker.text)));
        Attributes& details = item->getDetails();
        details.setString(kStartColumn, textOf(marker.start));
        // The index in the host's full list and not the item's number, since the two differ once
        // markers were left out.
        details.setInt(kRowDetail, int64(i));
        // Position and name together identify a marker across refills, so the selection can follow
        // it to its new item.
        details.setString(PageListView::keyDetail(), textOf(marker.start + "\n" + marker.text));
        items.push_back(std::move(item));
    }
    markerList->setItems(items);
}

int32 PageContent::countMarkerItems() const {
    return markerList->getModel().countListItems();
}

void PageContent::addListControl(const std::string& name, const Rect& size, PageListView& list) {
    PageControl& control = addControl(name, size);
    // The list paints into and takes events from one view at a time. clearControls takes this view
    // away again before the control goes, and the functions below rely on the list living longer
    // than the control.
    list.setView(control.getView());
    control.painter = [this, &list](IGraphicsPort& port, const Rect& bounds) { list.paint(port, bounds, theme); };
    control.mouse = [&list](const MouseEvent& event, const Rect& bounds) { list.handleMouse(event, bounds); };
}

//------------------------------------------------------------------------------------------
// The host page
//------------------------------------------------------------------------------------------

HostPageParts PageContent::hostPageParts() const {
    // Works out what the host page has room to make for from the model, the actions and the panel.
    // Both the build and countChannelPages start from this, so the number of strips agrees between
    // them.
    HostPageParts parts;
    parts.inspector = hostModel.hasInspector;
    parts.viewModes = hostModel.hasViewModes;
    parts.modes = 0;
    // One bit for each mode the current mixer view offers: modes 0 and 3 give 1 + 8 = 9. Without
    // view modes the loop does not run and the bits stay 0.
    for (int32 mode = 0; hostModel.hasViewModes && mode < kViewModeCount; mode++)
        parts.modes |= hasViewMode(hostModel.mixerView, mode) ? 1u << mode : 0u;
    parts.commands = bool(actions.showCommands);
    // The show button needs both an action to open it and a show in the panel.
    parts.show = actions.openShow && Tessaly::findShow(getPanel()) != nullptr;
    parts.lyrics = hasLyricLines(hostModel);
    Component* shown = getPanel();
    parts.songStrip = shown && shown->findChildComponent(String::fromASCII("Arrangement")) != nullptr;
    return parts;
}

void HostWindowPage::build(PageContent& content) {
    const HostPageParts parts = content.hostPageParts();
    // Has to come before the frames below: the PageLayout functions that take no parts use the
    // ones set here. The content's address is the owner its destructor releases them with.
    setHostPageParts(parts, &content);
    const bool hasShow = parts.show;
    const char* form = hostPageForm(content.pageRect);
    PageControl& bar = content.addControl("title", hostPageFrame(content.pageRect, "title", parts));
    Button& heading = bar.drawWith<Button>(content.controlStyle(kTitleStyle));
    bar.painter = [&content, &heading](IGraphicsPort& port, const Rect& bounds) {
        // Set while painting, because a new title redraws this control and does not rebuild the
        // page.
        heading.state.text = textOf(content.hostModel.title);
        content.paintBar(port, bounds, heading);
    };
    bar.changed = [&content](const HostPageModel& before) { return before.title != content.hostModel.title; };

    auto button = [&content](const std::string& name, const Rect& size, std::function<const char*()> label,
                         std::function<bool()> active, std::function<void()> act) {
        PageControl& control = content.addControl(name, size);
        // Record lights in the skin's record colour, the others in the checked button's.
        Button& face = control.drawWith<Button>(content.controlStyle(name == "record" ? kRecordButtonStyle : kButtonStyle));
        control.painter = [&face, label, active](IGraphicsPort& port, const Rect& bounds) {
            // The label is asked for at each draw. The pointer it returns leads into a string held
            // by the label function, and the painter has its own copy of that function, so the
            // text lives long enough.
            face.state.text = String::fromUTF8(label());
            face.state.checked = active && active();
            face.draw(port, bounds);
        };
        // These buttons share one test, since playing and recording are all that can change their
        // look between two builds.
        control.changed = [&content](const HostPageModel& before) {
            return before.playing != content.hostModel.playing || before.recording != content.hostModel.recording;
        };
        control.mouse = [act](const MouseEvent& event, const Rect& bounds) {
            if (isTap(event, bounds) && act)
                act();
        };
    };
    auto fixed = [](const char* text) { return [text] { return text; }; };
    // The form's title: a word, or a glyph where the page is narrow.
    auto titled = [form](const char* name, const char* word) {
        // The title is read from the form once, when the button is made, and kept inside the
        // function that returns it.
        return [title = pageFormTitle(form, name, word)] { return title.c_str(); };
    };
    button("back", PageLayout::backButton(content.pageRect), titled("back", "Back"), nullptr, [&content] {
        if (content.actions.back)
            content.actions.back();
    });
    // The same condition as parts.commands, so the button exists exactly when the layout left room
    // for it.
    if (content.actions.showCommands)
        button("commands", PageLayout::commandsButton(content.pageRect), titled("commands", "Commands"), nullptr,
               [&content] { content.openTitleMenu(); });
    button("keyboard", PageLayout::keyboardButton(content.pageRect), titled("keyboard", "Keyboard"), nullptr, [&content] {
        if (content.actions.openKeyboard)
            content.actions.openKeyboard();
    });
    button("lyrics", PageLayout::lyricsButton(content.pageRect), titled("lyrics", "Lyrics"), nullptr, [&content] {
        if (content.actions.openLyrics)
            content.actions.openLyrics();
    });
    if (hasShow)
        button("show", hostPageFrame(content.pageRect, "show"), titled("show", "Show"), nullptr, content.actions.openShow);
    // A transport button sets its parameter, bound as the button is made.
    auto press = [&content](const char* name, const char* parameterName) {
        // The capture binds the parameter when press is called, during the build, and not at the
        // tap. A failed binding is reported then, and the tap does nothing.
        return [bound = content.bindParameter(name, std::string("transport/") + parameterName)] {
            if (IParameter* parameter = bound.get())
                parameter->setValue(Variant(int32(1)), true);
        };
    };
    button("play", PageLayout::transportButton(content.pageRect, 0), titled("play", "Play"), [&content] { return content.hostModel.playing; },
           press("play", "start"));
    button("stop", PageLayout::transportButton(content.pageRect, 1), titled("stop", "Stop"), nullptr, press("stop", "stop"));
    button("record", PageLayout::transportButton(content.pageRect, 2), titled("record", "Record"),
           [&content] { return content.hostModel.recording; }, press("record", "record"));
    // Upright, the markers open in a sheet over the strips.
    if (const Rect markersButton = hostPageFrame(content.pageRect, "markers button"); !markersButton.isEmpty())
        button("markers button", markersButton, titled("markers button", "Markers"), [&content] { return content.markersSheet; },
               [&content] { content.showMarkersSheet(!content.markersSheet); });

    PageControl& position = content.addControl("position", PageLayout::positionText(content.pageRect));
    position.painter = [&content](IGraphicsPort& port, const Rect& bounds) {
        content.paintReadout(port, bounds, content.hostModel.primaryPosition, content.hostModel.secondaryPosition);
    };
    position.changed = [&content](const HostPageModel& before) {
        return before.primaryPosition != content.hostModel.primaryPosition ||
               before.secondaryPosition != content.hostModel.secondaryPosition;
    };
    // The song's lyrics while it has them: the line being sung over the next one.
    if (const Rect lines = PageLayout::lyricLines(content.pageRect, parts); !lines.isEmpty()) {
        PageControl& lyrics = content.addControl("lyric lines", lines);
        lyrics.painter = [&content](IGraphicsPort& port, const Rect& bounds) { content.paintLyricLines(port, bounds); };
        lyrics.changed = [&content](const HostPageModel& before) {
            return before.lyricLine != content.hostModel.lyricLine || before.nextLyricLine != content.hostModel.nextLyricLine;
        };
    }
    if (parts.songStrip)
        content.buildSongStrip(PageLayout::songStrip(content.pageRect, parts));
    PageControl& tempo = content.addControl("tempo", PageLayout::tempoText(content.pageRect));
    // Two lines from one model: the tempo above, the signature and the connection below. The test
    // after it names all four texts used here and must grow with them.
    tempo.painter = [&content](IGraphicsPort& port, const Rect& bounds) {
        const HostPageModel& model = content.hostModel;
        content.paintReadout(port, bounds, model.tempo + " bpm",
                             model.signatureNumerator + "/" + model.signatureDenominator + "   " + model.connection);
    };
    tempo.changed = [&content](const HostPageModel& before) {
        return before.tempo != content.hostModel.tempo || before.signatureNumerator != content.hostModel.signatureNumerator ||
               before.signatureDenominator != content.hostModel.signatureDenominator ||
               before.connection != content.hostModel.connection;
    };
    // With a single page there is nothing to turn to. The buttons need no test for the ends, as
    // setChannelPage clamps the number.
    if (content.countChannelPages() > 1) {
        button("channels previous", PageLayout::channelPageButton(content.pageRect, false), fixed("<"), nullptr,
               [&content] { content.setChannelPage(content.channelPage - 1); });
        button("channels next", PageLayout::channelPageButton(content.pageRect, true), fixed(">"), nullptr,
               [&content] { content.setChannelPage(content.channelPage + 1); });
    }

    if (content.hostModel.hasMixerViews) {
        static constexpr const char* kTabTitles[] = {"Channels", "Inputs", "Outputs"};
        // Ties the titles to the number of mixer views, so a view added elsewhere stops the
        // compilation here instead of reading past the table.
        static_assert(std::size(kTabTitles) == kMixerViewCount);
        for (int32 view = 0; view < kMixerViewCount; view++) {
            const std::string name = std::string("tab ") + kMixerViews[view].word;
            PageControl& tab = content.addControl(name, PageLayout::mixerTab(content.pageRect, view));
            Tab& face = tab.drawWith<Tab>(content.controlStyle(kTabStyle));
            face.state.text = textOf(pageFormTitle(form, name, kTabTitles[view]));
            tab.painter = [&content, &face, view](IGraphicsPort& port, const Rect& bounds) {
                face.state.checked = content.hostModel.mixerView == view;
                face.draw(port, bounds);
            };
            tab.changed = [&content](const HostPageModel& before) { return before.mixerView != content.hostModel.mixerView; };
            tab.mouse = [&content, view](const MouseEvent& event, const Rect& bounds) {
                if (isTap(event, bounds) && content.actions.chooseMixerView)
                    content.actions.chooseMixerView(view);
            };
        }
    }
    if (content.hostModel.hasViewModes) {
        for (int32 mode = 0; mode < kViewModeCount; mode++) {
            // The same test sets the bits in hostPageParts, so a mode without a button takes no
            // room in the layout either.
            if (!hasViewMode(content.hostModel.mixerView, mode))
                continue;
            PageControl& modeButton =
                content.addControl(std::string("mode ") + kViewModes[mode].word, PageLayout::viewModeButton(content.pageRect, mode));
            Button& face = modeButton.drawWith<Button>(content.controlStyle(kSmallButtonStyle));
            face.state.text = textOf(pageFormTitle(form, std::string("mode ") + kViewModes[mode].word, kViewModes[mode].title));
            modeButton.painter = [&content, &face, mode](IGraphicsPort& port, const Rect& bounds) {
                face.state.checked = content.hostModel.viewMode == mode;
                face.draw(port, bounds);
            };
            modeButton.changed = [&content](const HostPageModel& before) { return before.viewMode != content.hostModel.viewMode; };
            modeButton.mouse = [&content, mode](const MouseEvent& event, const Rect& bounds) {
                if (isTap(event, bounds) && content.actions.chooseViewMode)
                    content.actions.chooseViewMode(mode);
            };
        }
    }
    if (content.hostModel.hasInspector) {
        // Both arrows depend on where the inspected channel stands, so a new inspected channel can
        // enable or disable either one. A change of the channels themselves rebuilds the page.
        auto inspectedChanged = [&content](const HostPageModel& before) {
            return before.inspectedPath != content.hostModel.inspectedPath || before.inspectedLabel != content.hostModel.inspectedLabel;
        };
        for (const bool next : {false, true}) {
            const int32 step = next ? 1 : -1;
            PageControl& button = content.addControl(next ? "inspector next" : "inspector previous",
                                             PageLayout::inspectorButton(content.pageRect, next));
            Button& face = button.drawWith<Button>(content.controlStyle(kButtonStyle));
            face.state.text = textOf(pageFormTitle(form, next ? "inspector next" : "inspector previous", next ? ">" : "<"));
            button.painter = [&content, &face, step](IGraphicsPort& port, const Rect& bounds) {
                // Disabled at the view's end, where it does nothing.
                face.state.enabled = content.inspectorStep(step) >= 0;
                face.draw(port, bounds);
            };
            button.changed = inspectedChanged;
            button.mouse = [&content, step](const MouseEvent& event, const Rect& bounds) {
                if (isTap(event, bounds))
                    content.stepInspector(step);
            };
        }
        PageControl& inspector = content.addControl("inspector", PageLayout::inspectorBox(content.pageRect));
        inspector.painter = [&content](IGraphicsPort& port, const Rect& bounds) { content.paintInspector(port, bounds); };
        // The box watches the icon as well as the label, so both are redrawn together when the
        // inspected channel gets another picture.
        inspector.changed = [&content](const HostPageModel& before) {
            return before.inspectedPath != content.hostModel.inspectedPath || before.inspectedLabel != content.hostModel.inspectedLabel ||
                   before.inspectedIcon != content.hostModel.inspectedIcon;
        };
        if (content.hostModel.hasIconChooser) {
            PageControl& icon = content.addControl("icon", PageLayout::inspectorIcon(content.pageRect));
            Button& face = icon.drawWith<Button>(content.controlStyle(kButtonStyle));
            // Without an icon, the button says what it opens.
            icon.painter = [&content, &face, title = textOf(pageFormTitle(form, "icon", "Icon"))](IGraphicsPort& port,
                                                                                                const Rect& bounds) {
                content.paintIcon(port, bounds, face, content.hostModel.inspectedIcon.get(), false, title);
            };
            icon.changed = [&content](const HostPageModel& before) {
                return before.inspectedIcon != content.hostModel.inspectedIcon || before.inspectedPath != content.hostModel.inspectedPath;
            };
            icon.mouse = [&content](const MouseEvent& event, const Rect& bounds) {
                if (isTap(event, bounds) &&
                    !content.hostModel.inspectedPath.empty() && content.actions.openIconChooser)
                    content.actions.openIconChooser();
            };
        }
    }

    // The wish for the sheet survives a turn of the page, but only a form with a markers button
    // has a sheet. Sideways the ordinary list is built and the flag has no effect.
    const bool sheet = content.markersSheet && !hostPageFrame(content.pageRect, "markers button").isEmpty();
    const int32 perPage = PageLayout::countStrips(content.pageRect, parts);
    const int32 first = content.channelPage * perPage;
    // An open sheet covers the strips, so none are built: first and last are equal. Otherwise this
    // is the current page of channels: page 1 with 8 strips and 13 channels runs from 8 to 12.
    const int32 last = sheet ? first : std::min(int32(content.hostModel.channels.size()), first + perPage);
    for (int32 i = first; i < last; i++) {
        // The handlers below capture the path and not the index or the channel, because the model
        // is replaced while the controls stay.
        const std::string path = content.hostModel.channels[size_t(i)].path();
        const std::string key = content.hostModel.channels[size_t(i)].group + "/" + content.hostModel.channels[size_t(i)].name;
        const Rect strip = PageLayout::strip(content.pageRect, i - first, parts);
        const int32 section = PageLayout::sectionHeight(kViewModes[content.hostModel.viewMode].folder != nullptr);

        // Added before the other parts of the strip, so it lies beneath them and gets a press only
        // where none of them is.
        PageControl& back = content.addControl("strip " + key, strip);
        back.painter = [&content, path](IGraphicsPort& port, const Rect& bounds) {
            if (const ChannelStrip* channel = content.findChannel(path))
                content.paintStrip(port, bounds, *channel);
        };
        back.changed = content.channelChanged(path, [](const ChannelStrip& a, const ChannelStrip& b) { return a.color != b.color; });

        PageControl& label = content.addControl("label " + key, PageLayout::stripLabel(strip));
        label.painter = [&content, path](IGraphicsPort& port, const Rect& bounds) {
            if (const ChannelStrip* channel = content.findChannel(path))
                content.paintStripLabel(port, bounds, *channel);
        };
        // Not made with channelChanged, because the label also depends on the page: it is redrawn
        // when the inspection arrives at this channel or leaves it. The comparison of the two
        // equalities is true in exactly those two cases.
        label.changed = [&content, path](const HostPageModel& before) {
            const ChannelStrip* now = content.findChannel(path);
            for (const ChannelStrip& old : before.channels)
                if (old.hasPath(path))
                    return !now || old.label != now->label || old.name != now->name ||
                           (before.inspectedPath == path) != (content.hostModel.inspectedPath == path);
            return true;
        };
        label.mouse = [&content, path](const MouseEvent& event, const Rect& bounds) {
            if (isTap(event, bounds) && content.actions.focusChannel)
                content.actions.focusChannel(path);
        };

        const std::vector<SlotRow>& slots = content.hostModel.channels[size_t(i)].slots;
        // A mode without a section shows no rows, and a channel with more slots than kSlotRows
        // shows the first ones.
        const int32 rows = section > 0 ? std::min(int32(slots.size()), int32(PageLayout::kSlotRows)) : 0;
        if (section > 0 && slots.empty()) {
            // An empty section says what it would show.
            static constexpr const char* kEmptyTexts[] = {"", "No inserts", "No post inserts", "No sends", "No cue mix"};
            // The view mode picks the text; the clamp keeps a mode number beyond the table inside
            // it.
            const int32 mode = std::clamp(content.hostModel.viewMode, 0, int32(std::size(kEmptyTexts)) - 1);
            PageControl& hint = content.addControl("slot hint " + key, PageLayout::slotRow(strip, 0));
            hint.painter = [&content, hintText = std::string(kEmptyTexts[mode])](IGraphicsPort& port, const Rect& bounds) {
                drawFitted(port, {4, 0, bounds.right - 4, bounds.bottom}, hintText, content.text->slot, content.theme.dimText,
                           kAlignCenter);
            };
            // The text depends on the view mode and on there being no slots, and a change of
            // either rebuilds the page.
            hint.changed = [](const HostPageModel&) { return false; };
        }
        for (int32 n = 0; n < rows; n++) {
            const std::string slotPath = slots[size_t(n)].path;
            const std::string rowName = "slot " + key + " " + std::to_string(n + 1);
            PageControl& row = content.addControl(rowName, PageLayout::slotRow(strip, n));
            const bool send = content.hostModel.viewMode == kSendsMode;
            // A send's row is a small fader of its level.
            const BoundParameter level = send ? content.bindParameter(rowName, slotPath + "/level") : BoundParameter();
            // Null outside the sends mode. The painter and the mouse function choose between a
            // fader row and a plain row by this pointer.
            Fader* sendFader = send ? &row.drawWith<Fader>(content.controlStyle(kSendFaderStyle)) : nullptr;
            row.painter = [&content, path, n, sendFader](IGraphicsPort& port, const Rect& bounds) {
                const ChannelStrip* channel = content.findChannel(path);
                // The controls stay while models come and go, so the row's place is checked
                // against the current channel at each draw.
                if (!channel || n >= int32(channel->slots.size()))
                    return;
                if (sendFader)
                    content.paintSendRow(port, bounds, *sendFader, channel->slots[size_t(n)]);
                else
                    content.paintSlotRow(port, bounds, channel->slots[size_t(n)]);
            };
            // A row compares just its own slot. A channel or slot missing on either side counts as
            // a change.
            row.changed = [&content, path, n](const HostPageModel& before) {
                const ChannelStrip* now = content.findChannel(path);
                for (const ChannelStrip& old : before.channels)
                    if (old.hasPath(path))
                        return !now || n >= int32(now->slots.size()) || n >= int32(old.slots.size()) ||
                               !(old.slots[size_t(n)] == now->slots[size_t(n)]);
                return true;
            };
            row.mouse = [&content, slotPath, sendFader, level](const MouseEvent& event, const Rect& bounds) {
                if (sendFader) {
                    // A tap that changed nothing shows the send.
                    IParameter* pressed = event.eventType == MouseEvent::kMouseDown ? level.get() : nullptr;
                    // A press on the send's name grabs, as one within the cap's touch area (the
                    // row's height): only the track beside it jumps.
                    const Rect track = PageLayout::sendFader(bounds);
                    // capTouchArea measures the cap where the fader's state puts it, so the state
                    // is set from the parameter first. The next draw sets it again from the model.
                    sendFader->state.value = pressed ? pressed->getNormalized() : 0.f;
                    Rect touch = capTouchArea(*sendFader, track);
                    touch.top = bounds.top;
                    touch.bottom = bounds.bottom;
                    // An empty rectangle contains no point, so handleSlider sees a press beside
                    // the cap and may jump. Passing the whole row instead makes any press in it
                    // grab the cap where it is.
                    const Rect cap = track.pointInside(event.where) && !touch.pointInside(event.where) ? Rect() : bounds;
                    // On a release, true means the level was changed and the event is used up.
                    // After a press that changed nothing, control falls through to the tap test
                    // below, which opens the slot.
                    if (content.handleSlider(event, pressed, cap, PageLayout::sendValueAt(bounds, event.where.x),
                                     PageLayout::sendFader(bounds).getWidth() - PageLayout::kSendCapWidth, false))
                        return;
                }
                if (isTap(event, bounds) && content.actions.focusSlot)
                    content.actions.focusSlot(slotPath);
            };
        }

        // Bound once for the strip and copied into the mouse and wheel functions, each copy
        // holding the parameter.
        const BoundParameter panParameter = content.bindParameter("pan " + key, path + "/pan");
        PageControl& pan = content.addControl("pan " + key, PageLayout::panSlider(strip, section));
        Pan& panLook = pan.drawWith<Pan>(content.controlStyle(kPanStyle));
        pan.painter = [&content, &panLook, path](IGraphicsPort& port, const Rect& bounds) {
            const ChannelStrip* channel = content.findChannel(path);
            // A channel that is no longer in the model is drawn in the centre, the place
            // panValueAt also falls back to.
            panLook.state.value = channel ? channel->pan : 0.5f;
            panLook.state.text = textOf(PageLayout::valueText(channel ? channel->panText : std::string()));
            panLook.draw(port, bounds);
        };
        pan.changed = content.channelChanged(path, [](const ChannelStrip& a, const ChannelStrip& b) {
            return a.pan != b.pan || a.panText != b.panText;
        });
        pan.mouse = [&content, &panLook, panParameter](const MouseEvent& event, const Rect& bounds) {
            // handleSlider needs the parameter when the press begins and keeps it from then on, so
            // later events pass null.
            IParameter* parameter = event.eventType == MouseEvent::kMouseDown ? panParameter.get() : nullptr;
            panLook.state.value = parameter ? parameter->getNormalized() : 0.5f;
            content.handleSlider(event, parameter, capTouchArea(panLook, bounds), PageLayout::panValueAt(bounds, event.where.x),
                         bounds.getWidth() - PageLayout::kPanKnobWidth, false);
        };
        pan.wheel = content.sliderWheel(panParameter, false);

        // The fader travels along its volume's curve (unity high up), its scale beside it.
        const BoundParameter volume = content.bindParameter("fader " + key, path + "/volume");
        // Null when the binding failed or the parameter has no curve; the fader then travels
        // linearly and its scale has no marks. The painter keeps its own reference.
        AutoPtr<IParamCurve> curve = share(volume ? volume.get()->getCurve() : nullptr);
        const Rect faderRect = PageLayout::fader(strip, section);
        if (const Rect scaleRect = PageLayout::faderScale(strip, section); !scaleRect.isEmpty()) {
            PageControl& scale = content.addControl("fader scale " + key, scaleRect);
            // The marks stand where the middle of the cap comes to rest. Hence the travel is the
            // fader's height less the cap, and the start is moved by half a cap and by the
            // distance between the two frames: a fader that begins 6 pixels below its scale has
            // position 1 at 6 + kKnobHeight / 2.
            const int32 travel = std::max(0, faderRect.getHeight() - PageLayout::kKnobHeight);
            std::vector<PageLayout::ScaleMark> marks =
                PageLayout::fitMarks(PageLayout::faderMarks(curve.get()),
                                     faderRect.top - scaleRect.top + PageLayout::kKnobHeight / 2, travel,
                                     kScaleLabelHeight, scaleRect.getHeight());
            // Spells out the labels and their places, as in "fader +6@10 0@42", so faders with the
            // same curve and size share one bitmap and different ones do not.
            std::string cacheKey = "fader";
            for (const PageLayout::ScaleMark& mark : marks)
                cacheKey += " " + mark.label + "@" + std::to_string(mark.y);
            scale.painter = [&content, marks = std::move(marks), cacheKey = std::move(cacheKey)](IGraphicsPort& port,
                                                                                         const Rect& bounds) {
                content.paintCachedScale(port, bounds, cacheKey,
                                 [&content, &marks](IGraphicsPort& into, const Rect& area) { content.paintFaderScale(into, area, marks); });
            };
            // The scale depends on the curve and the frame, both of which were fixed when it was
            // built.
            scale.changed = [](const HostPageModel&) { return false; };
        }
        PageControl& fader = content.addControl("fader " + key, faderRect);
        Fader& faderLook = fader.drawWith<Fader>(content.controlStyle(kFaderStyle));
        fader.painter = [&content, &faderLook, path, curve](IGraphicsPort& port, const Rect& bounds) {
            const ChannelStrip* channel = content.findChannel(path);
            const float volume = channel ? channel->volume : 0.f;
            // The model's volume is linear, while the fader's state is a place on its travel, so
            // the curve is applied here.
            faderLook.state.value = curve ? float(curve->linearToCurve(volume)) : volume;
            faderLook.draw(port, bounds);
        };
        fader.changed =
            content.channelChanged(path, [](const ChannelStrip& a, const ChannelStrip& b) { return a.volume != b.volume; });
        fader.mouse = [&content, &faderLook, volume](const MouseEvent& event, const Rect& bounds) {
            IParameter* parameter = event.eventType == MouseEvent::kMouseDown ? volume.get() : nullptr;
            IParamCurve* curve = parameter ? parameter->getCurve() : nullptr;
            const float value = parameter ? parameter->getNormalized() : 0.f;
            // The cap is put where the parameter says at the moment of the press, in the same
            // curve positions the jump value uses.
            faderLook.state.value = curve ? float(curve->linearToCurve(value)) : value;
            content.handleSlider(event, parameter, capTouchArea(faderLook, bounds), PageLayout::faderValueAt(bounds, event.where.y),
                         bounds.getHeight() - PageLayout::kKnobHeight, true, curve);
        };
        fader.wheel = content.sliderWheel(volume, true);
        if (const Rect valueRect = PageLayout::valueLabel(strip, section); !valueRect.isEmpty()) {
            PageControl& value = content.addControl("value " + key, valueRect);
            value.painter = [&content, path](IGraphicsPort& port, const Rect& bounds) {
                if (const ChannelStrip* channel = content.findChannel(path))
                    drawFitted(port, bounds, PageLayout::valueText(channel->volumeText), content.text->value,
                               content.theme.text, kAlignCenter);
            };
            value.changed = content.channelChanged(
                path, [](const ChannelStrip& a, const ChannelStrip& b) { return a.volumeText != b.volumeText; });
        }

        content.addStripMeter(key, path, strip, section);

        for (const char* name : {"mute", "solo"}) {
            // The first letter tells the two names apart; it picks frame, style, title and channel
            // member below.
            const bool mute = name[0] == 'm';
            const std::string controlName = std::string(name) + " " + key;
            const BoundParameter switched = content.bindParameter(controlName, path + "/" + name);
            PageControl& toggleButton =
                content.addControl(controlName, mute ? PageLayout::muteButton(strip) : PageLayout::soloButton(strip));
            Button& face = toggleButton.drawWith<Button>(content.controlStyle(mute ? kMuteButtonStyle : kSoloButtonStyle));
            face.state.text = textOf(pageFormTitle(kStripForm, name, mute ? "M" : "S"));
            toggleButton.painter = [&content, &face, path, mute](IGraphicsPort& port, const Rect& bounds) {
                const ChannelStrip* channel = content.findChannel(path);
                face.state.checked = channel && (mute ? channel->mute : channel->solo);
                face.draw(port, bounds);
            };
            // One test serves both buttons, so each is redrawn when either state changes.
            toggleButton.changed = content.channelChanged(path, [](const ChannelStrip& a, const ChannelStrip& b) {
                return a.mute != b.mute || a.solo != b.solo;
            });
            toggleButton.mouse = [&content, switched](const MouseEvent& event, const Rect& bounds) {
                if (isTap(event, bounds))
                    content.toggle(switched.get());
            };
        }
    }

    content.fillMarkerList();
    if (sheet)
        content.buildMarkersSheet();
    else
        content.addListControl("markers", PageLayout::markerList(content.pageRect), *content.markerList);
    // The list's control was added last in both branches above, so back() is that control.
    // Anything added between the two would get this test in its place.
    content.controls.back()->changed = [&content](const HostPageModel& before) { return before.markers != content.hostModel.markers; };

    if (content.hostModel.connectionLost) {
        // Over the stale position and tempo; it takes their presses.
        PageControl& banner = content.addControl("connection lost", PageLayout::connectionBanner(content.pageRect));
        Button& face = banner.drawWith<Button>(content.controlStyle(kBannerStyle));
        banner.painter = [&content, &face](IGraphicsPort& port, const Rect& bounds) {
            content.paintConnectionBanner(port, bounds, face);
        };
        // Only the attempts and the silence change the text. The loss itself is part of the
        // make-up and rebuilds the page.
        banner.changed = [&content](const HostPageModel& before) {
            return before.reconnectAttempts != content.hostModel.reconnectAttempts || before.hostSilent != content.hostModel.hostSilent;
        };
        banner.mouse = [](const MouseEvent&, const Rect&) {};
    }

    PageControl& busy = content.addControl("busy", PageLayout::busyBadge(content.pageRect));
    Button& badge = busy.drawWith<Button>(content.controlStyle(kButtonStyle));
    badge.state.text = textOf(pageFormTitle(form, "busy", "busy"));
    badge.state.checked = true;
    busy.painter = [&content, &badge](IGraphicsPort& port, const Rect& bounds) {
        // The bar beneath shows while the host is not busy.
        port.fillRect(bounds, content.theme.bar);
        if (content.hostModel.progress)
            badge.draw(port, bounds);
    };
    busy.changed = [&content](const HostPageModel& before) { return before.progress != content.hostModel.progress; };
    content.exposeFormWords(form);

    // Built after everything else, because a later control lies above the earlier ones and takes
    // their presses. Among themselves, the snap menu comes last and is on top.
    if (content.hostModel.slotInspector.shown)
        content.buildSlotInspector();
    if (content.iconChooser.available)
        content.buildIconChooser();
    if (content.titleMenu)
        content.buildTitleMenu();
    content.buildSnapMenu();
}

void PageContent::buildMarkersSheet() {
    constexpr char kSheetForm[] = "Window/MarkersSheet";
    const Rect sheet = PageLayout::markersSheet(pageRect);
    PageControl& back = addControl("markers sheet", sheet);
    Button& panel = back.drawWith<Button>(controlStyle(kPanelStyle));
    // The heading's frame is laid out at the sheet's size with its corner at 0, since a painter
    // draws in its control's own coordinates. The title and frame are captured once, as neither
    // changes until the next build.
    back.painter = [this, &panel, heading = pageFormFrame(kSheetForm, localBounds(sheet), "sheet heading"),
                    title = pageFormTitle(kSheetForm, "sheet heading", "Markers")](IGraphicsPort& port,
                                                                                    const Rect& bounds) {
        panel.draw(port, bounds);
        drawFitted(port, heading, title, text->sheet, theme.text, kAlignLeft | kAlignVCenter);
    };
    back.changed = [](const HostPageModel&) { return false; };
    back.mouse = [](const MouseEvent&, const Rect&) {};
    // Here the form is laid out at the sheet's place in the page, because the frame becomes a
    // control's place in the layer.
    PageControl& close = addControl("markers close", pageFormFrame(kSheetForm, sheet, "markers close"));
    Button& closeFace = close.drawWith<Button>(controlStyle(kButtonStyle));
    closeFace.state.text = textOf(pageFormTitle(kSheetForm, "markers close", "Close"));
    close.painter = [&closeFace](IGraphicsPort& port, const Rect& bounds) { closeFace.draw(port, bounds); };
    close.changed = [](const HostPageModel&) { return false; };
    close.mouse = [this](const MouseEvent& event, const Rect& bounds) {
        if (isTap(event, bounds))
            showMarkersSheet(false);
    };
    // Must stay the last control added: the caller gives its change test to the last one.
    addListControl("markers", pageFormFrame(kSheetForm, sheet, "markers"), *markerList);
}

void PageContent::showMarkersSheet(bool shown) {
    // Closing a sheet that is not open does nothing, so callers need not look first. Any real
    // change rebuilds, as the strips and the sheet replace one another.
    if (shown == markersSheet)
        return;
    markersSheet = shown;
    if (hostShown)
        rebuild();
}

void PageContent::buildSlotInspector() {
    PageControl& box = addControl("slot inspector", PageLayout::slotInspectorBox(pageRect));
    Button& panel = box.drawWith<Button>(controlStyle(kPanelStyle));
    box.painter = [this, &panel](IGraphicsPort& port, const Rect& bounds) { paintSlotInspector(port, bounds, panel); };
    box.changed = [this](const HostPageModel& before) { return !(before.slotInspector == hostModel.slotInspector); };
    box.mouse = [](const MouseEvent&, const Rect&) {};  // the markers beneath take no press

    auto button = [this](const std::string& name, int32 index, std::function<std::string()> label,
                         std::function<bool()> active, std::function<void()> act) {
        // The index is a fixed place in the inspector, so Close stays third even when the other
        // two buttons are missing.
        PageControl& control = addControl(name, PageLayout::slotInspectorButton(pageRect, index));
        Button& face = control.drawWith<Button>(controlStyle(kButtonStyle));
        control.painter = [&face, label, active](IGraphicsPort& port, const Rect& bounds) {
            face.state.text = textOf(label());
            face.state.checked = active && active();
            face.draw(port, bounds);
        };
        // The whole inspector model is compared, since label, state and path all come from it. The
        // buttons' presence is part of the make-up tested in showHostPage.
        control.changed = [this](const HostPageModel& before) { return !(before.slotInspector == hostModel.slotInspector); };
        control.mouse = [act](const MouseEvent& event, const Rect& bounds) {
            if (isTap(event, bounds))
                act();
        };
    };
    if (hostModel.slotInspector.canToggle)
        button("slot on", 0, [this] { return std::string(hostModel.slotInspector.on ? "On" : "Off"); },
               [this] { return hostModel.slotInspector.on; },
               [this] {
                   if (actions.toggleSlot)
                       actions.toggleSlot(hostModel.slotInspector.path);
               });
    if (hostModel.slotInspector.canRemove)
        button("slot remove", 1, [] { return std::string("Remove"); }, nullptr, [this] {
            if (actions.removeSlot)
                actions.removeSlot(hostModel.slotInspector.path);
        });
    button("slot close", 2, [] { return std::string("Close"); }, nullptr, [this] {
        if (actions.closeSlotInspector)
            actions.closeSlotInspector();
    });
}

void PageContent::buildIconChooser() {
    // The shade takes the presses beside the box: a tap there closes the chooser.
    PageControl& shade = addControl("icon shade", pageRect);
    shade.changed = [](const HostPageModel&) { return false; };
    // Closes on the release without looking where it happens: the press began on the shade, and
    // that is enough. Presses on the box do not get here, because the box is added after the
    // shade.
    shade.mouse = [this](const MouseEvent& event, const Rect&) {
        if (event.eventType == MouseEvent::kMouseUp && actions.closeIconChooser)
            actions.closeIconChooser();
    };
    PageControl& box = addControl("icon chooser", PageLayout::iconChooserBox(pageRect));
    Button& panel = box.drawWith<Button>(controlStyle(kPanelStyle));
    box.painter = [this, &panel](IGraphicsPort& port, const Rect& bounds) {
        panel.draw(port, bounds);
        drawFitted(port, PageLayout::iconChooserPart(pageRect, "heading"), "Icon of " + (hostModel.inspectedLabel.empty() ? hostModel.inspectedPath : hostModel.inspectedLabel),
                        text->sheet, theme.text, kAlignLeft | kAlignVCenter);
        if (iconChooser.icons.empty())
            drawFitted(port, PageLayout::iconChooserPart(pageRect, "no icons"), "No icons", text->sheetDetail, theme.dimText,
                            kAlignLeft | kAlignVCenter);
    };
    box.mouse = [](const MouseEvent&, const Rect&) {};

    // Wraps an action in the common tap test, so each button below states only what it does.
    auto tapped = [](std::function<void()> act) {
        return [act](const MouseEvent& event, const Rect& bounds) {
            if (isTap(event, bounds))
                act();
        };
    };
    for (int32 row = 0; row < int32(iconChooser.categories.size()); row++) {
        // Rows go downwards, so the first one that passes the box's bottom ends the loop; the ones
        // after it would lie lower still.
        const Rect place = PageLayout::iconCategory(pageRect, row);
        if (place.bottom > PageLayout::iconChooserBox(pageRect).bottom)
            break;
        PageControl& category = addControl("icon category " + std::to_string(row + 1), place);
        Button& face = category.drawWith<Button>(controlStyle(kButtonStyle));
        category.painter = [this, &face, row](IGraphicsPort& port, const Rect& bounds) {
            if (row >= int32(iconChooser.categories.size()))
                return;
            // The name and the lit state come from the current model at each draw, which is what
            // lets showIconChooser do without a rebuild.
            face.state.text = textOf(iconChooser.categories[size_t(row)]);
            face.state.checked = iconChooser.category == row;
            face.draw(port, bounds);
        };
        category.mouse = tapped([this, row] {
            if (actions.chooseIconCategory)
                actions.chooseIconCategory(row);
        });
    }
    // As many cells as there are icons, limited by the number the box can hold.
    const int32 cells = std::min(int32(iconChooser.icons.size()), PageLayout::countIconCells(pageRect));
    for (int32 index = 0; index < cells; index++) {
        PageControl& cell = addControl("icon " + std::to_string(index + 1), PageLayout::iconCell(pageRect, index));
        Button& face = cell.drawWith<Button>(controlStyle(kButtonStyle));
        cell.painter = [this, &face, index](IGraphicsPort& port, const Rect&) {
            if (index >= int32(iconChooser.icons.size()))
                return;
            const IconCell& icon = iconChooser.icons[size_t(index)];
            paintIcon(port, PageLayout::iconCellPart(pageRect, "image"), face, icon.image.get(), iconChooser.picked == index,
                      String());
            drawFitted(port, PageLayout::iconCellPart(pageRect, "title"), icon.title, text->iconTitle,
                            iconChooser.picked == index ? theme.text : theme.dimText, kAlignCenter);
        };
        cell.mouse = tapped([this, index] {
            if (actions.pickIcon)
                actions.pickIcon(index);
        });
    }
    const char* titles[] = {"Reset", "Close"};
    for (int32 index = 0; index < 2; index++) {
        PageControl& button = addControl(index == 0 ? "icon reset" : "icon close", PageLayout::iconChooserButton(pageRect, index));
        Button& face = button.drawWith<Button>(controlStyle(kButtonStyle));
        face.state.text = textOf(titles[index]);
        button.painter = [&face](IGraphicsPort& port, const Rect& bounds) { face.draw(port, bounds); };
        button.mouse = tapped([this, index] {
            // Reset is a pick with index -1, which stands for no icon; Close leaves the choice as
            // it is.
            if (index == 0 && actions.pickIcon)
                actions.pickIcon(-1);
            else if (index == 1 && actions.closeIconChooser)
                actions.closeIconChooser();
        });
    }
}

// Gives a strip its level meter and the scale beside it. A channel that has a meter model of its
// own is shown through that one. Otherwise a model is made here, with two level parameters that
// updateMeters fills from the page's model. An empty levels list is what later tells the first
// case from the second.
void PageContent::addStripMeter(const std::string& key, const std::string& path, const Rect& strip, int32 section) {
    StripMeter meter{path, share(findChannelMeterModel(path)), {}};
    if (!meter.model) {
        // A linear model over its own range whose level parameters take the page's levels.
        meter.model = adopt(new Tessaly::MeterDisplayModel);
        meter.model->setFlags(Tessaly::MeterDisplayModel::kDrawLevels);
        // Two channels are prepared even for a mono strip, so that it can become stereo later
        // through the meter count alone.
        meter.model->setChannelCount(2);
        for (int32 channel = 0; channel < 2; channel++) {
            // The parameters run over the model's own range, so a normalized level lands at the
            // same place on the meter.
            auto level = adopt(new FloatParam(meter.model->getMinValue(), meter.model->getMaxValue()));
            meter.model->setParameter(0, channel, level.get());
            meter.levels.push_back(std::move(level));
        }
        const ChannelStrip* channel = findChannel(path);
        meter.model->setMeterCount(channel && channel->stereo ? 2 : 1);
    }
    AutoPtr<IView> display =
        (new Tessaly::LevelMeterDisplay(meter.model.get(), PageLayout::meter(strip, section)))->takeView();
    // Taken before the meter is moved into the list, since the scale's painter needs the model as
    // well.
    AutoPtr<Tessaly::MeterDisplayModel> model = meter.model;
    meters.push_back(std::move(meter));
    // Without a view there is nothing to place, so the strip has neither meter nor scale; its
    // entry in the list stays.
    if (!display)
        return;
    display->setVisualStyle(meterStyle.get());
    addViewControl("meter " + key, display);
    // The meter's dB marks, each label beside its tick; fewer where the meter is short.
    PageControl& scale = addControl("scale " + key, PageLayout::meterScale(strip, section));
    // The key holds the range and the kind of scale but no channel, so all meters of one range and
    // size share a bitmap.
    scale.painter = [this, model](IGraphicsPort& port, const Rect& bounds) {
        // Scales of one range look alike.
        paintCachedScale(port, bounds,
                         "meter " + std::to_string(model->getMinValue()) + " " + std::to_string(model->getMaxValue()) +
                             " " + std::to_string(model->hasFlag(Tessaly::MeterDisplayModel::kMeterCurveScale)),
                         [this, &model](IGraphicsPort& into, const Rect& area) { paintMeterScale(into, area, *model); });
    };
    scale.changed = [](const HostPageModel&) { return false; };
}

Tessaly::MeterDisplayModel* PageContent::findChannelMeterModel(const std::string& channelPath) const {
    // A channel with a model of its own has bound its level to it: the level's curve is the
    // model's scale curve.
    IParameter* level = channelParameter(channelPath, "level1");
    // Casting a null curve gives null, so a channel without a level, without a curve or with
    // another kind of curve ends in the same null result.
    auto* curve = level ? dynamic_cast<Tessaly::MeterScaleCurve*>(level->getCurve()) : nullptr;
    return curve ? curve->getModel() : nullptr;
}

void PageContent::updateMeters() {
    // Hands the latest levels to the meters. Only those with parameters made by addStripMeter are
    // fed here; the others get their values through their channel's own model. Each model is then
    // updated, whichever kind it is.
    for (StripMeter& meter : meters) {
        if (!meter.levels.empty()) {
            const ChannelStrip* channel = findChannel(meter.path);
            // A channel missing from the model leaves its meter as it last was, without an update.
            if (!channel)
                continue;
            meter.levels[0]->setNormalized(channel->level, false);
            meter.levels[1]->setNormalized(channel->level2, false);
            const int32 count = channel->stereo ? 2 : 1;
            // A channel changed between mono and stereo. The views are told only on a real change,
            // as the arrangement of the bars depends on it.
            if (meter.model->getMeterCount() != count) {
                meter.model->setMeterCount(count);
                meter.model->notifyViews(Tessaly::IMeterModelListener::kConfigurationChanged);
            }
        }
        meter.model->update();
    }
}

PageControl::ChangeTest PageContent::channelChanged(const std::string& path,
                                                    bool (*differ)(const ChannelStrip&, const ChannelStrip&)) {
    // The earlier model is searched for the same path: a channel that was not there before, or is
    // gone now, counts as changed, and otherwise the two versions go to the comparison. That
    // comparison is a plain function pointer, so the lambdas passed in cannot capture anything.
    return [this, path, differ](const HostPageModel& before) {
        const ChannelStrip* now = findChannel(path);
        for (const ChannelStrip& old : before.channels)
            if (old.hasPath(path))
                return !now || differ(old, *now);
        return true;
    };
}

//------------------------------------------------------------------------------------------
// Events
//------------------------------------------------------------------------------------------

IView* PageContent::getOverlay() const {
    // Looks at the root's last child, the topmost one. With the layer, an alert and a dragged row,
    // the count goes from 3 to 2 and the alert is found. With the layer alone the answer is null.
    int32 count = root->countChildren();
    if (count > 0 && (hostList->isDragShown() || markerList->isDragShown()))
        count--;  // a dragged row's sprite is above the overlays
    IView* top = count > 0 ? root->getChild(count - 1) : nullptr;
    return top != layer.get() ? top : nullptr;
}

// Delivers a mouse event to one view. The press chooses the view, and moves and the release go to
// the same one wherever the pointer is, so a drag may leave its control. The result is true when a
// view got the event, whether or not it did anything with it.
bool PageContent::handleMouse(const MouseEvent& event) {
    AutoPtr<IView> target;
    if (event.eventType == MouseEvent::kMouseDown) {
        // A press can come while an edit is open whose release never arrived; that edit is closed
        // before a new one may begin.
        endEdit();
        if (IView* overlay = getOverlay(); overlay && overlay->getSize().pointInside(event.where)) {
            // An overlay takes every press over it.
            target = share(overlay);
        } else {
            // The topmost control under the press: the last added. Beside an overlay (the
            // title bar above the command bar sheet) the page's controls take their presses.
            for (auto control = controls.rbegin(); control != controls.rend(); ++control)
                if (IView* view = (*control)->getView(); view && view->getSize().pointInside(event.where)) {
                    // The search stops at the first view under the pointer, even if its control
                    // has no mouse function, so a control hides everything beneath it.
                    target = share(view);
                    break;
                }
        }
        // Also set when nothing was hit: the null then keeps the moves of this press from reaching
        // the view of an earlier one.
        captured = target;
    } else if (event.eventType == MouseEvent::kMouseMove || event.eventType == MouseEvent::kMouseUp) {
        target = captured;
        if (event.eventType == MouseEvent::kMouseUp) {
            // Cleared before the event is sent; target still holds the view for the delivery.
            captured = nullptr;
        }
    }
    // No view for this event: a press beside all controls, a move without a press, or a press
    // whose view a rebuild has taken away. In the last case the release still ends the edit the
    // drag had begun.
    if (!target) {
        if (event.eventType == MouseEvent::kMouseUp)
            endEdit();
        return false;
    }
    MouseEvent local = event;
    // The view expects coordinates from its own corner, so a copy of the event is changed and the
    // caller's stays as it was.
    local.where = target->fromRoot(event.where);
    // The handler may rebuild the page and drop every control. The reference in target keeps the
    // view alive until the call returns, and the view keeps its control.
    target->sendEvent(local);
    // handleSlider has normally closed its edit by now, and the call does nothing. It remains for
    // a handler that left one open.
    if (event.eventType == MouseEvent::kMouseUp)
        endEdit();
    // The marker list asked for this during the event. The flag is cleared as it is read, so the
    // sheet is closed once for one tap.
    if (std::exchange(closeSheetAfterPress, false))
        showMarkersSheet(false);
    return true;
}

PageControl::WheelHandler PageContent::sliderWheel(const BoundParameter& bound, bool vertical) {
    // The function keeps its own copy of the binding. An unbound parameter gives false, so the
    // wheel is reported as not taken.
    return [bound, vertical](const MouseWheelEvent& event) {
        IParameter* parameter = bound.get();
        if (!parameter)
            return false;
        // One line up (or to the right) is 1/50 of the travel.
        const float step = vertical ? -event.deltaY : event.deltaX - event.deltaY;
        AutoPtr<IParameter> held = share(parameter);
        // Each wheel event is a complete edit, as there is no release that could end one.
        held->beginEdit();
        IParamCurve* curve = held->getCurve();
        // The step is taken along the curve, so one line moves the cap equally far at any place:
        // from 0.5, one line up gives 0.52.
        const double position = curve ? curve->linearToCurve(held->getNormalized()) : held->getNormalized();
        const double moved = std::clamp(position + double(step) / 50.0, 0.0, 1.0);
        // Converted back to the parameter's linear value. The second clamp is for curves whose
        // conversion goes slightly past the ends.
        held->setNormalized(float(std::clamp(curve ? curve->curveToLinear(moved) : moved, 0.0, 1.0)), true);
        held->endEdit();
        return true;
    };
}

// Offers the wheel in turn to the lyrics page, the song strip and the controls under the pointer.
// Beneath an overlay and on the start page it is not taken.
bool PageContent::handleWheel(const MouseWheelEvent& event) {
    if (!hostShown || getOverlay())
        return false;
    if (lyricsPage)
        return lyricsWheel(event);
    if (songStripWheel(event))
        return true;
    // Controls without a wheel function are passed over, so the plain parts of a strip do not keep
    // the wheel from a slider at the same place. The first one that has a function decides the
    // result.
    for (const AutoPtr<PageControl>& control : controls) {
        IView* view = control->getView();
        if (!view || !view->getSize().pointInside(event.where))
            continue;
        if (control->wheel)
            return control->wheel(event);
    }
    return false;
}

// Asks the possible takers in order of urgency: a row being dragged, then an overlay, then
// copying, the lyrics page, the open sheet and last the way back. Moving one of these changes what
// Escape does when several apply.
bool PageContent::handleKey(const KeyEvent& event) {
    constexpr uint32 kEscape = 27;
    // Cancelling a drag uses the key up, so the same Escape does not also close what lies beneath.
    if (event.eventType == KeyEvent::kKeyDown && event.character == kEscape &&
        (hostList->cancelDrag() || markerList->cancelDrag()))
        return true;
    // An overlay gets each remaining key and its answer is final, so the page's shortcuts do not
    // act behind an alert.
    if (IView* overlay = getOverlay()) {
        KeyEvent key = event;
        return overlay->sendEvent(key);
    }
    const bool copy = event.eventType == KeyEvent::kKeyDown && (event.modifiers & kCommand) &&
                      (event.character == 'c' || event.character == 'C');
    // Copies from the list of the shown page: the markers of a host, or the hosts of the start
    // page.
    if (copy && (hostShown || startShown))
        return (hostShown ? markerList : hostList)->copySelection();
    if (hostShown && lyricsPage && lyricsKey(event))
        return true;
    if (event.eventType != KeyEvent::kKeyDown || event.character != kEscape || !hostShown)
        return false;
    // The sheet lies over the page, so the first Escape closes it and only the next one leaves the
    // page.
    if (markersSheet) {
        showMarkersSheet(false);
        return true;
    }
    // The keyboard, lyrics and show pages go back to the mixer; the mixer closes the session.
    const auto& back = keyboardPage.available ? actions.closeKeyboard
                       : lyricsPage           ? actions.closeLyrics
                       : showState            ? actions.closeShow
                                              : actions.back;
    // An action nobody set leaves the key untaken, so the caller may use it for something else.
    if (!back)
        return false;
    back();
    return true;
}

void PageContent::draw(IGraphicsPort& port, bool all) {
    if (all)
        invalidateAll();
    // The page's background beneath the invalid area, then the controls.
    for (int32 i = 0; i < root->countInvalidRects(); i++)
        port.fillRect(root->getInvalidRect(i), theme.background);
    root->redraw(port);
}

//------------------------------------------------------------------------------------------
// Painting
//------------------------------------------------------------------------------------------

void PageContent::paintBar(IGraphicsPort& port, const Rect& bounds, Button& heading) {
    // The heading's frame comes in the page's coordinates and is used unchanged inside the bar, so
    // the bar has to start at the page's top left corner.
    port.fillRect(bounds, theme.bar);
    // The host's title centred beside "Back"; the program's name before "Options".
    const Rect place = hostShown ? PageLayout::hostHeading(pageRect) : PageLayout::startHeading(pageRect);
    if (!place.isEmpty())
        heading.draw(port, place);
}

void PageContent::paintReadout(IGraphicsPort& port, const Rect& bounds, const std::string& line,
                               const std::string& detail) {
    // The two lines overlap by 2 pixels so that neither is cut too tightly: in a height of 40, the
    // first has 0 to 22 and the second 20 to 40.
    const int32 half = bounds.getHeight() / 2;
    drawFitted(port, {0, 0, bounds.right, half + 2}, line, text->readout, theme.text, kAlignLeft | kAlignVCenter);
    drawFitted(port, {0, half, bounds.right, bounds.bottom}, detail, text->readoutDetail, theme.dimText,
               kAlignLeft | kAlignVCenter);
}

void PageContent::paintLyricLines(IGraphicsPort& port, const Rect& bounds) {
    paintReadout(port, bounds, hostModel.lyricLine, hostModel.nextLyricLine);
}

void PageContent::paintButton(IGraphicsPort& port, const Rect& bounds, const char* label, bool active,
                              const Color* activeFace) {
    // The button is shared by all callers, so text, checked state and tint are each set on every
    // call. Without the reset of the tint, one caller's colour would show on the next button.
    buttonLook->state.text = String::fromUTF8(label);
    buttonLook->state.checked = active;
    buttonLook->state.tint = active && activeFace ? *activeFace : Color(0u);
    buttonLook->draw(port, bounds);
}

void PageContent::paintStrip(IGraphicsPort& port, const Rect& bounds, const ChannelStrip& channel) {
    const int32 radius = text->stripRadius;
    port.fillRoundRect(bounds, radius, radius, theme.row);
    // A fully transparent colour means the channel has none. The band is drawn in by the corner
    // radius at both sides, so it does not stick out of the rounded corners.
    if (channel.color.getAlpha() != 0)
        port.fillRect({bounds.left + radius, bounds.top, bounds.right - radius, bounds.top + 5}, channel.color);
}

void PageContent::paintStripLabel(IGraphicsPort& port, const Rect& bounds, const ChannelStrip& channel) {
    // The inspected channel's label is lit.
    const bool inspected = !hostModel.inspectedPath.empty() && channel.hasPath(hostModel.inspectedPath);
    const int32 radius = text->stripRadius;
    if (inspected)
        port.fillRoundRect({4, 0, bounds.right - 4, bounds.bottom}, radius, radius, theme.buttonActive);
    // A channel without a label of its own shows its name. On the lit background the text takes
    // the colour of a checked button, which belongs to that background.
    drawFitted(port, {4, 2, bounds.right - 4, 26}, channel.label.empty() ? channel.name : channel.label, text->label,
               inspected ? styleColor(kButtonStyle, "text.checked") : theme.text, kAlignCenter);
}

void PageContent::paintInspector(IGraphicsPort& port, const Rect& bounds) {
    port.fillRoundRect(bounds, text->boxRadius, text->boxRadius, theme.row);
    // A narrow line leaves its caption out; the icon takes the line's left end.
    const Rect icon = PageLayout::inspectorIcon(pageRect);
    // With an icon 40 wide the text starts at 48, otherwise at 12. From a width of 260 the caption
    // takes 84 pixels there and the label starts 88 further on, in this example at 136.
    const int32 textLeft = hostModel.hasIconChooser && !icon.isEmpty() ? icon.getWidth() + 8 : 12;
    if (bounds.getWidth() >= 260)
        drawFitted(port, {textLeft, 0, textLeft + 84, bounds.bottom}, "Inspector", text->slot, theme.dimText,
                   kAlignLeft | kAlignVCenter);
    const int32 labelLeft = bounds.getWidth() >= 260 ? textLeft + 88 : textLeft;
    const bool none = hostModel.inspectedPath.empty();
    drawFitted(port, {labelLeft, 0, bounds.right - 12, bounds.bottom}, none ? "none" : hostModel.inspectedLabel,
               none ? text->inspectorNone : text->inspector, none ? theme.dimText : theme.text, kAlignLeft | kAlignVCenter);
}

void PageContent::paintSlotRow(IGraphicsPort& port, const Rect& bounds, const SlotRow& slot) {
    port.fillRoundRect(bounds, text->stripRadius, text->stripRadius, slot.selected ? theme.buttonActive : theme.button);
    // Text on a selected row takes the checked button's colour, whatever the slot's state, because
    // the row is filled with the active face.
    const Color ink = slot.selected ? styleColor(kButtonStyle, "text.checked") : slot.on ? theme.text : theme.dimText;
    const bool level = !slot.levelText.empty();
    // With a level to show, the name has the upper half and 2 pixels more; alone it is centred in
    // the whole row.
    drawFitted(port, {6, 0, bounds.right - 4, level ? bounds.bottom / 2 + 2 : bounds.bottom}, slot.name,
               slot.on ? text->slotOn : text->slot, ink, kAlignLeft | kAlignVCenter);
    if (level)
        drawFitted(port, {6, bounds.bottom / 2, bounds.right - 4, bounds.bottom}, PageLayout::valueText(slot.levelText),
                   text->slotLevel, slot.selected ? ink : theme.dimText, kAlignLeft | kAlignVCenter);
}

void PageContent::paintSlotInspector(IGraphicsPort& port, const Rect& bounds, Button& panel) {
    const SlotInspectorModel& slot = hostModel.slotInspector;
    panel.draw(port, bounds);
    drawFitted(port, PageLayout::slotInspectorRow(bounds, "name"), slot.name.empty() ? "(empty)" : slot.name, text->sheet,
               theme.text, kAlignLeft | kAlignVCenter);
    // Kind and level share one line, and the level with its two spaces is left out when the slot
    // has none.
    std::string line = slot.kind;
    if (!slot.levelText.empty())
        line += "  " + PageLayout::valueText(slot.levelText);
    drawFitted(port, PageLayout::slotInspectorRow(bounds, "kind"), line, text->sheetDetail, theme.dimText,
               kAlignLeft | kAlignVCenter);
    drawFitted(port, PageLayout::slotInspectorRow(bounds, "state"), slot.on ? "on" : "off", text->sheetDetail,
               slot.on ? theme.text : theme.dimText, kAlignLeft | kAlignVCenter);
}

void PageContent::paintIcon(IGraphicsPort& port, const Rect& bounds, Button& face, IImage* image, bool picked,
                            const String& title) {
    // All three fields are set on each call, so a button that showed a picture before does not
    // keep it. The title appears only when there is no picture.
    face.state.checked = picked;
    face.state.image = image ? share(image) : AutoPtr<IImage>();
    face.state.text = image ? String() : title;
    face.draw(port, bounds);
}

// Draws a scale through a bitmap that is painted once and then copied. Whenever a bitmap cannot be
// had, it paints directly, so the scale appears either way. The key must name everything that
// changes the picture apart from size, scale and theme: the first two are added here, and a new
// theme empties the cache.
void PageContent::paintCachedScale(IGraphicsPort& port, const Rect& bounds, const std::string& key,
                                   const std::function<void(IGraphicsPort&, const Rect&)>& paint) {
    if (pageBitmapMakers == 0) {
        paint(port, bounds);
        return;
    }
    const int32 width = bounds.getWidth(), height = bounds.getHeight();
    const float scale = port.getContentScaleFactor();
    // A bitmap fits one size at one content scale; a scale 30 wide and 200 high on a doubled
    // display adds "30x200*2.000000" to the key.
    const std::string fullKey = key + " " + std::to_string(width) + "x" + std::to_string(height) + "*" + std::to_string(scale);
    auto found = std::find_if(scaleImages.begin(), scaleImages.end(),
                              [&](const ScaleImage& image) { return image.key == fullKey; });
    if (found == scaleImages.end()) {
        Tessaly::IMeterBitmapMaker& maker = Tessaly::getMeterBitmapMaker();
        AutoPtr<IGraphicsPort> into = maker.beginBitmap(width, height, Tessaly::IMeterBitmapMaker::kOpaque, scale);
        if (!into) {
            paint(port, bounds);
            return;
        }
        // The bitmap is opaque, so it starts with the strip's own colour; otherwise its background
        // would stand out as a box on the strip.
        into->fillRect(bounds, theme.row);
        paint(*into, bounds);
        AutoPtr<IImage> image = maker.endBitmap(*into, width, height);
        if (!image) {
            paint(port, bounds);
            return;
        }
        // Resizing leaves images behind that nobody asks for again. At 32 they are all dropped,
        // and those still in use are painted once more.
        if (scaleImages.size() >= 32)  // sizes gone by
            scaleImages.clear();
        scaleImages.push_back({fullKey, std::move(image)});
        // Adding to the vector, or emptying it, makes the old iterator invalid, so it is taken
        // anew.
        found = scaleImages.end() - 1;
    }
    IImage* image = found->image.get();
    // The whole image is drawn into the bounds by its own width and height, whatever units the
    // image reports them in.
    port.drawImage(image, {0, 0, image->getWidth(), image->getHeight()}, bounds);
}

void PageContent::paintFaderScale(IGraphicsPort& port, const Rect& bounds,
                                  const std::vector<PageLayout::ScaleMark>& marks) {
    // Ticks at the right edge, by the fader's track; labels right aligned before them.
    for (const PageLayout::ScaleMark& mark : marks) {
        // The unity mark stands out in three ways: its own font, the full text colour and a line
        // twice as thick.
        const Font& font = mark.unity ? text->scaleUnity : text->scale;
        const Color& color = mark.unity ? theme.text : theme.dimText;
        port.drawLine({bounds.right - 5, mark.y}, {bounds.right, mark.y}, {color, mark.unity ? 2.f : 1.f});
        // The same clamp as labelTop in fitMarks, which chose the marks by these places. If one
        // changes without the other, labels may overlap again. The height is at least one label,
        // as fitMarks returns no marks otherwise.
        const int32 top = std::clamp(mark.y - kScaleLabelHeight / 2, 0, bounds.bottom - kScaleLabelHeight);
        drawFitted(port, {0, top, bounds.right - 6, top + kScaleLabelHeight}, mark.label, font, color,
                   kAlignRight | kAlignVCenter);
    }
}

void PageContent::paintMeterScale(IGraphicsPort& port, const Rect& bounds, Tessaly::MeterDisplayModel& model) {
    // The model's dB ticks (its finer kind when it has one) where the meter shows their levels.
    Tessaly::IMeterScaleTicks& ticks = model.getCurve();
    std::vector<PageLayout::ScaleMark> marks;
    // The kinds are tried in this order, and the first one that yields a mark is used alone, so
    // ticks of two kinds are not mixed.
    for (const int32 kind : {2, 3}) {
        const int32 count = ticks.getTickCount(kind);
        for (int32 i = 0; i < count; i++) {
            double position = 0;
            String label;
            if (ticks.getTick(&position, &label, kind, i))
                marks.push_back({position, MutableCString(label, Encoding::kUTF8).text(), ticks.isZeroTick(kind, i)});
        }
        if (!marks.empty())
            break;
    }
    for (const PageLayout::ScaleMark& mark :
         PageLayout::fitMarks(std::move(marks), 0, std::max(0, bounds.getHeight() - 1), kScaleLabelHeight,
                              bounds.getHeight())) {
        // The ticks stand at the left edge, next to the meter, with the labels to their right: the
        // mirror image of the fader's scale. The marks were fitted to height - 1, so in a height
        // of 100 the lowest tick is on pixel row 99 and still visible.
        const Color& color = mark.unity ? theme.text : theme.dimText;
        const Font& font = mark.unity ? text->scaleUnity : text->scale;
        port.drawLine({0, mark.y}, {4, mark.y}, {color, mark.unity ? 2.f : 1.f});
        const int32 top = std::clamp(mark.y - kScaleLabelHeight / 2, 0, bounds.bottom - kScaleLabelHeight);
        drawFitted(port, {6, top, bounds.right, top + kScaleLabelHeight}, mark.label, font, color,
                   kAlignLeft | kAlignVCenter);
    }
}

void PageContent::paintSendRow(IGraphicsPort& port, const Rect& bounds, Fader& fader, const SlotRow& slot) {
    port.fillRoundRect(bounds, text->stripRadius, text->stripRadius, slot.selected ? theme.buttonActive : theme.button);
    const Color ink = slot.selected ? styleColor(kButtonStyle, "text.checked") : slot.on ? theme.text : theme.dimText;
    // The destination and the level above the fader.
    const int32 half = bounds.getHeight() / 2;
    // The name's font follows the slot's state, and the name is measured with the same font it is
    // drawn in.
    const Font& nameFont = slot.on ? text->sendOn : text->send;
    const std::string levelText = PageLayout::valueText(slot.levelText);
    // The level's width is measured first, with 4 pixels of distance, and the name gets the rest.
    // Without a level the name has the whole line.
    const int32 levelWidth = levelText.empty() ? 0 : port.measureString(textOf(levelText), text->sendLevel).x + 4;
    // The width for fitting matches the rectangle: with a right edge of 100 and a level of 30, the
    // name runs from 6 to 66 and is cut at 100 - 10 - 30 = 60.
    port.drawString({6, 0, std::max(6, bounds.right - 4 - levelWidth), half + 2},
                    fittedText(port, slot.name, nameFont, std::max(0, bounds.right - 10 - levelWidth)), nameFont, ink,
                    kAlignLeft | kAlignVCenter);
    if (levelWidth > 0)
        drawFitted(port, {bounds.right - 4 - levelWidth, 0, bounds.right - 4, half + 2}, levelText, text->sendLevel,
                   slot.selected ? ink : theme.dimText, kAlignRight | kAlignVCenter);
    // The fader's state comes from the model at each draw, which also replaces the value a press
    // left there.
    fader.state.value = slot.level;
    fader.draw(port, PageLayout::sendFader(bounds));
}

void PageContent::paintConnectionBanner(IGraphicsPort& port, const Rect& bounds, Button& banner) {
    // Two situations share the banner: a host that stays silent on a standing connection, and a
    // connection that is being made again.
    std::string line = hostModel.hostSilent ? "No answer from the host \xE2\x80\x93 waiting\xE2\x80\xA6"
                                            : "Connection lost \xE2\x80\x93 reconnecting\xE2\x80\xA6";
    // Before the first attempt there is no number to show, so the line stays without it.
    if (hostModel.reconnectAttempts > 0)
        line += " (attempt " + std::to_string(hostModel.reconnectAttempts) + ")";
    banner.state.text = textOf(line);
    banner.draw(port, bounds);
}

}  // namespace Quorix
