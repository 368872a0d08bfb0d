// The window's pages on the recording port: the layout's exact rectangles, the controls a page
// is made of, what a tap or a drag does (rows open hosts, buttons act, a fader drag is one edit
// of the channel's volume and the host's echo moves the knob), the channel pages, the mixer's
// view tabs and the inspector (a label's tap, previous and next, what the line shows), the view
// modes with the strips' slot rows, the slot inspector box and the icon chooser.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "quorix/component/universalcomponent.h"
#include "quorix/discovery/controlpanel.h"
#include "quorix/gui/alert.h"
#include "quorix/gui/configuration.h"
#include "quorix/gui/graphics.h"
#include "pageforms.h"
#include "tessaly/window/gallery.h"
#include "tessaly/window/pageviews.h"

namespace page_views_test {

using namespace Quorix;

// The expected rectangles of the layout test are worked out for this size, so changing it means
// changing that table. Six strips and seven host rows fit here, and tests that count channel pages
// rely on the six.
constexpr Rect kPage{0, 0, 1024, 640};

// What the page's buttons asked for, in order.
struct ActionLog {
    // The actions made below hold a pointer to this log, so it must stay where it is and outlive
    // the page that holds them. The tests declare the log before the PageContent, which is
    // therefore destroyed first.
    std::vector<std::string> entries;
    // Gives a page callbacks that write one line each into entries, so a test can compare the
    // whole sequence at once and notice an extra call as well as a missing one. Recalling a marker
    // is not set here; the test of the markers' sheet sets that action itself.
    PageActions actions() {
        PageActions a;
        a.openHost = [this](int32 row) { entries.push_back("open " + std::to_string(row)); };
        a.openDemo = [this] { entries.push_back("demo"); };
        a.rescan = [this] { entries.push_back("rescan"); };
        a.openOptions = [this] { entries.push_back("options"); };
        a.back = [this] { entries.push_back("back"); };
        a.chooseMixerView = [this](int32 view) { entries.push_back("view " + std::to_string(view)); };
        a.focusChannel = [this](const std::string& path) { entries.push_back("focus " + path); };
        a.chooseViewMode = [this](int32 mode) { entries.push_back("mode " + std::to_string(mode)); };
        a.focusSlot = [this](const std::string& path) { entries.push_back("slot " + path); };
        a.toggleSlot = [this](const std::string& path) { entries.push_back("toggle " + path); };
        a.removeSlot = [this](const std::string& path) { entries.push_back("remove " + path); };
        a.closeSlotInspector = [this] { entries.push_back("close slot"); };
        a.openIconChooser = [this] { entries.push_back("icons"); };
        a.chooseIconCategory = [this](int32 row) { entries.push_back("category " + std::to_string(row)); };
        a.pickIcon = [this](int32 row) { entries.push_back("pick " + std::to_string(row)); };
        a.closeIconChooser = [this] { entries.push_back("close icons"); };
        a.bindingFailed = [this](const std::string& message) { entries.push_back("unbound " + message); };
        return a;
    }
};

// Halves are cut to whole pixels: the host row {16, 116, 1008, 180} gives 16 + 496 = 512 and 116 +
// 32 = 148. The right and bottom edges play no part beyond the size, so the point lies inside a
// rectangle that is not empty.
Point centre(const Rect& rect) {
    return {rect.left + rect.getWidth() / 2, rect.top + rect.getHeight() / 2};
}

// Press and release fall on the same point with no move between them, which the page takes as a
// tap and not as a drag. What handleMouse returns is dropped, so a test that cares whether a press
// was taken sends the event itself.
void tap(PageContent& content, Point where) {
    content.handleMouse(MouseEvent(MouseEvent::kMouseDown, where, kLeftButton));
    content.handleMouse(MouseEvent(MouseEvent::kMouseUp, where));
}

// Draws the page into a new recording port and hands over the port with the calls in it. Tests
// also call this just to bring the page up to date: afterwards needsRedraw is false and what they
// change next is the one reason for a redraw.
AutoPtr<IRecordingPort> drawn(PageContent& content) {
    auto port = adopt(CreateRecordingPort(1));
    content.draw(*port, true);
    return port;
}

// The calls of a kind, with their rectangles moved by the translation in force.
std::vector<Rect> placed(IRecordingPort& port, GraphicsCall::Kind kind) {
    // The order of the calls is kept, which is the order of drawing. Tests that compare the whole
    // vector rely on it, such as a meter's background before its bars.
    std::vector<Rect> rects;
    for (int32 i = 0; i < port.countCalls(); i++) {
        const GraphicsCall* call = port.getCall(i);
        if (call->kind == kind) {
            // A copy, since offset moves the rectangle in place and the recorded call must keep
            // its own for later searches of the same port.
            Rect rect = call->rect;
            rects.push_back(rect.offset(call->origin.x, call->origin.y));
        }
    }
    return rects;
}

// Looks for an exact match, so a rectangle one pixel off counts as missing. Other rectangles in
// the list do not matter, which lets a test ask for one row or knob among everything the page
// drew.
bool hasRect(const std::vector<Rect>& rects, const Rect& rect) {
    for (const Rect& r : rects)
        if (r == rect)
            return true;
    return false;
}

// Where the port copied images within area, in order.
std::vector<Rect> imagesIn(IRecordingPort& port, const Rect& area) {
    // A rectangle counts if cutting it to the area leaves it unchanged, that is, if it lies wholly
    // inside. An image that sticks out by a pixel is left out, so a strip's list holds its own
    // meter images and not those of a neighbour.
    std::vector<Rect> rects;
    for (const Rect& rect : placed(port, GraphicsCall::kDrawImage))
        if (rect.intersected(area) == rect)
            rects.push_back(rect);
    return rects;
}

// The colours of the fills of a kind placed exactly at rect, in order.
std::vector<Color> fillsAt(IRecordingPort& port, GraphicsCall::Kind kind, const Rect& rect) {
    // More than one colour means that the same place was filled more than once, the last on top.
    // An empty result means nothing was filled exactly there; tests that use at(0) on it then fail
    // with an exception instead of reading past the end.
    std::vector<Color> colors;
    for (int32 i = 0; i < port.countCalls(); i++) {
        const GraphicsCall* call = port.getCall(i);
        Rect placedRect = call->rect;
        if (call->kind == kind && placedRect.offset(call->origin.x, call->origin.y) == rect)
            colors.push_back(call->color);
    }
    return colors;
}

// The texts drawn within area, with their colours.
std::vector<std::pair<std::string, Color>> stringsIn(IRecordingPort& port, const Rect& area) {
    // Text and colour are copied out of the call, so the result stays good after the port is gone.
    // As with the images, a text counts only when its whole rectangle lies inside the area.
    std::vector<std::pair<std::string, Color>> texts;
    for (int32 i = 0; i < port.countCalls(); i++) {
        const GraphicsCall* call = port.getCall(i);
        Rect placedRect = call->rect;
        placedRect.offset(call->origin.x, call->origin.y);
        if (call->kind == GraphicsCall::kDrawString && placedRect.intersected(area) == placedRect)
            texts.emplace_back(MutableCString(call->text, Encoding::kUTF8).text(), call->color);
    }
    return texts;
}

// Unlike stringsIn this takes the texts of the whole page and no places, for tests that ask
// whether a word is shown at all.
std::vector<std::string> strings(IRecordingPort& port) {
    std::vector<std::string> texts;
    for (int32 i = 0; i < port.countCalls(); i++)
        if (const GraphicsCall* call = port.getCall(i); call->kind == GraphicsCall::kDrawString)
            texts.push_back(MutableCString(call->text, Encoding::kUTF8).text());
    return texts;
}

//------------------------------------------------------------------------------------------
// Layout
//------------------------------------------------------------------------------------------

TEST(PageLayoutTest, PlacesTheControlsOfBothPagesExactly) {
    // The parts of a host with every view mode, the inspector and the command bar, without a
    // show, whatever page an earlier test built.
    PageLayout::useHostParts(HostPageParts());
    struct Case {
        const char* name;
        Rect actual, expected;
    };
    // The parts of a strip are laid out from the strip's rectangle, so one strip serves for all
    // the rows below that concern a label, pan, fader, meter or button.
    const Rect strip0 = PageLayout::strip(kPage, 0);
    // The rows can be checked against each other. Strip 0 is 118 wide and strip 1 begins 126
    // further right, a gap of 8. With slot rows the pan moves down from 232 to 422, just under
    // slot row 3, and the fader's top from 278 to 468. Its bottom stays at 564, so the rows are
    // paid for by the fader's travel.
    const Case cases[] = {
        {"rescan", PageLayout::rescanButton(kPage), {888, 6, 1008, 50}},
        {"demo", PageLayout::demoButton(kPage), {760, 6, 880, 50}},
        {"options", PageLayout::optionsButton(kPage), {632, 6, 752, 50}},
        {"host list", PageLayout::hostList(kPage), {16, 72, 1008, 584}},
        {"host row 0", PageLayout::hostRow(kPage, 0), {16, 116, 1008, 180}},
        {"host row 2", PageLayout::hostRow(kPage, 2), {16, 244, 1008, 308}},
        {"error line", PageLayout::errorLine(kPage), {16, 592, 1008, 624}},
        {"back", PageLayout::backButton(kPage), {16, 6, 112, 50}},
        {"play", PageLayout::transportButton(kPage, 0), {16, 64, 104, 112}},
        {"record", PageLayout::transportButton(kPage, 2), {208, 64, 296, 112}},
        {"position", PageLayout::positionText(kPage), {312, 64, 592, 112}},
        {"channels next", PageLayout::channelPageButton(kPage, true), {952, 64, 1008, 112}},
        {"channels previous", PageLayout::channelPageButton(kPage, false), {888, 64, 944, 112}},
        {"tempo", PageLayout::tempoText(kPage), {600, 64, 880, 112}},
        {"tab channels", PageLayout::mixerTab(kPage, 0), {16, 126, 120, 170}},
        {"tab outputs", PageLayout::mixerTab(kPage, 2), {240, 126, 344, 170}},
        {"mode fader", PageLayout::viewModeButton(kPage, 0), {352, 126, 424, 170}},
        {"mode cue mix", PageLayout::viewModeButton(kPage, 4), {672, 126, 744, 170}},
        {"inspector previous", PageLayout::inspectorButton(kPage, false), {752, 126, 808, 170}},
        {"inspector", PageLayout::inspectorBox(kPage), {816, 126, 944, 170}},
        {"inspector icon", PageLayout::inspectorIcon(kPage), {816, 126, 888, 170}},
        {"slot row 0", PageLayout::slotRow(strip0, 0), {18, 232, 132, 276}},
        {"slot row 3", PageLayout::slotRow(strip0, 3), {18, 376, 132, 420}},
        {"pan below a section", PageLayout::panSlider(strip0, PageLayout::sectionHeight(true)), {18, 422, 132, 466}},
        {"fader below a section", PageLayout::fader(strip0, PageLayout::sectionHeight(true)), {47, 468, 91, 564}},
        {"meter below a section", PageLayout::meter(strip0, PageLayout::sectionHeight(true)), {91, 468, 103, 564}},
        {"slot inspector", PageLayout::slotInspectorBox(kPage), {768, 184, 1008, 360}},
        {"slot inspector on", PageLayout::slotInspectorButton(kPage, 0), {776, 308, 846, 352}},
        {"slot inspector close", PageLayout::slotInspectorButton(kPage, 2), {931, 308, 1000, 352}},
        {"icon chooser", PageLayout::iconChooserBox(kPage), {48, 72, 976, 624}},
        {"icon category 1", PageLayout::iconCategory(kPage, 0), {60, 128, 220, 172}},
        {"icon cell 1", PageLayout::iconCell(kPage, 0), {236, 128, 308, 200}},
        {"icon close", PageLayout::iconChooserButton(kPage, 1), {844, 80, 964, 124}},
        {"icon reset", PageLayout::iconChooserButton(kPage, 0), {716, 80, 836, 124}},
        {"inspector next", PageLayout::inspectorButton(kPage, true), {952, 126, 1008, 170}},
        {"markers", PageLayout::markerList(kPage), {768, 184, 1008, 632}},
        {"busy", PageLayout::busyBadge(kPage), {912, 14, 1008, 42}},
        {"strip 0", strip0, {16, 184, 134, 632}},
        {"strip 1", PageLayout::strip(kPage, 1), {142, 184, 260, 632}},
        {"label", PageLayout::stripLabel(strip0), {18, 186, 132, 230}},
        {"pan", PageLayout::panSlider(strip0), {18, 232, 132, 276}},
        {"pan knob at the centre", PageLayout::panKnob({0, 0, 88, 44}, 0.5f), {40, 2, 48, 22}},
        {"send fader", PageLayout::sendFader({0, 0, 88, 40}), {4, 20, 84, 38}},
        {"send cap at 0.5", PageLayout::sendCap({0, 0, 88, 40}, 0.5f), {39, 20, 49, 38}},
        {"fader", PageLayout::fader(strip0), {47, 278, 91, 564}},
        {"meter", PageLayout::meter(strip0), {91, 278, 103, 564}},
        {"meter scale", PageLayout::meterScale(strip0), {103, 278, 132, 564}},
        {"fader scale", PageLayout::faderScale(strip0), {18, 278, 47, 564}},
        {"value", PageLayout::valueLabel(strip0), {18, 566, 132, 584}},
        {"mute", PageLayout::muteButton(strip0), {18, 586, 73, 630}},
        {"solo", PageLayout::soloButton(strip0), {77, 586, 132, 630}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The four edges are printed by hand so that a failure shows the rectangle the layout
        // gave, in the form in which the table writes it.
        EXPECT_EQ(c.actual, c.expected) << c.actual.left << "," << c.actual.top << "," << c.actual.right << ","
                                        << c.actual.bottom;
    }
    // The pan is a fingertip high and its range spans 80 px at 1280 x 800, its value under it.
    const Rect pan = PageLayout::panSlider(PageLayout::strip({0, 0, 1280, 800}, 0));
    // The pan's range is its width less the width of its knob, as the knob's left edge travels. In
    // the table a slider 88 wide with a knob 8 wide leaves 80, and the centre value puts the knob
    // at 40.
    EXPECT_GE(pan.getHeight(), 44);
    EXPECT_GE(pan.getWidth() - PageLayout::kPanKnobWidth, 80);
    // The list runs from 72 to 584 and its first row begins at 116. The 468 pixels left hold seven
    // rows of 64 and 20 pixels over, which get no row.
    EXPECT_EQ(PageLayout::countHostRows(kPage), 7);
    // Six strips end at 16 + 5 * 126 + 118 = 764, short of the markers' list at 768. A seventh
    // would run to 890 and lie over it.
    EXPECT_EQ(PageLayout::countStrips(kPage), 6);
    // A page too small for any strip still shows one.
    EXPECT_EQ(PageLayout::countStrips({0, 0, 200, 400}), 1);
}

TEST(PageLayoutTest, TheFaderKnobAndTheValueAtAHeightAgree) {
    // The travel is the height less the knob's 24 pixels: 348 - 24 = 324. The top of the knob goes
    // from 0 at full value to 324 at zero.
    const Rect fader{0, 0, 44, 348};  // travel 324
    struct Case {
        float value;
        int32 knobTop;
    };
    // The knob stands at (1 - value) * 324, so 0.5 gives 162. The values 1.5 and -1 must give the
    // same places as 1 and 0, which keeps the knob on the fader whatever a host sends.
    for (const Case& c : {Case{1.f, 0}, Case{0.f, 324}, Case{0.5f, 162}, Case{1.5f, 0}, Case{-1.f, 324}}) {
        SCOPED_TRACE(c.value);
        const Rect knob = PageLayout::faderKnob(fader, c.value);
        // The knob is placed relative to the fader and takes its whole width. Tests that look for
        // it in a recorded drawing must first move it by the fader's left and top.
        EXPECT_EQ(knob, (Rect{0, c.knobTop, 44, c.knobTop + PageLayout::kKnobHeight}));
        // A press on the knob's middle reads the value back (bounded).
        EXPECT_NEAR(PageLayout::faderValueAt(fader, knob.top + PageLayout::kKnobHeight / 2),
                    std::clamp(c.value, 0.f, 1.f), 1e-6);
    }
    // Heights above and below the fader are read as its ends. The last case is a fader 10 high,
    // lower than the knob itself: no travel is left to divide by, and the value is 0.
    EXPECT_EQ(PageLayout::faderValueAt(fader, -50), 1.f);
    EXPECT_EQ(PageLayout::faderValueAt(fader, 1000), 0.f);
    EXPECT_EQ(PageLayout::faderValueAt({0, 0, 44, 10}, 5), 0.f) << "no travel";
}

//------------------------------------------------------------------------------------------
// The start page
//------------------------------------------------------------------------------------------

TEST(StartPageTest, ShowsOneRowPerHostTheErrorLineAndTheButtons) {
    ActionLog log;
    PageContent content(kPage, log.actions());
    content.showStartPage(makeGalleryStartPage());
    // The names come in the order in which the page makes its controls. The hosts have no names of
    // their own, since they are rows of the one list, while the error line is a control because
    // the gallery's model has an error text.
    EXPECT_EQ(content.getControlNames(),
              (std::vector<std::string>{"title", "options", "demo", "rescan", "host list", "error"}));
    EXPECT_EQ(content.findControl("host list"), PageLayout::hostList(kPage));
    EXPECT_EQ(content.findControl("error"), PageLayout::errorLine(kPage));

    auto port = drawn(content);
    const std::vector<Rect> rows = placed(*port, GraphicsCall::kFillRect);
    // The gallery's model has three hosts, so the rows 0 to 2 are filled and the place of a
    // fourth, which would fit on this page, stays bare.
    for (int32 i = 0; i < 3; i++)
        EXPECT_TRUE(hasRect(rows, PageLayout::hostRow(kPage, i))) << i;
    EXPECT_FALSE(hasRect(rows, PageLayout::hostRow(kPage, 3)));
    const std::vector<std::string> texts = strings(*port);
    for (const char* text : {"Tessaly Remote", "Options", "Demo", "Rescan", "Name", "Version", "Host", "State",
                             "Tessaly", "6.1.2 Linux", "stage-left (192.168.1.31)", "connecting", "connected"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
    // Drawing settles what was pending. If it left the page asking for a redraw, the window would
    // go on drawing with nothing changed.
    EXPECT_FALSE(content.needsRedraw());
}

TEST(StartPageTest, TapsOpenRowsAndPressTheButtons) {
    ActionLog log;
    PageContent content(kPage, log.actions());
    content.showStartPage(makeGalleryStartPage());
    // Rows count from 0 in the action, so the second host is logged as "open 1".
    tap(content, centre(PageLayout::hostRow(kPage, 1)));
    tap(content, centre(content.findControl("demo")));
    tap(content, centre(content.findControl("rescan")));
    tap(content, centre(content.findControl("options")));
    // A press that leaves its row before the release does nothing; one beside every control
    // neither, nor one below the last row.
    content.handleMouse(MouseEvent(MouseEvent::kMouseDown, centre(PageLayout::hostRow(kPage, 0)), kLeftButton));
    // The pointer goes from row 0 to row 2 with the button held. Both rows are in the same list
    // control, so the release must be compared with the row pressed and not just with the control.
    content.handleMouse(MouseEvent(MouseEvent::kMouseMove, centre(PageLayout::hostRow(kPage, 2)), kLeftButton));
    content.handleMouse(MouseEvent(MouseEvent::kMouseUp, centre(PageLayout::hostRow(kPage, 2))));
    tap(content, centre(PageLayout::hostRow(kPage, 3)));
    // The point is left of the column at 16 where the page's controls begin. False tells the
    // caller that no control took the press.
    EXPECT_FALSE(content.handleMouse(MouseEvent(MouseEvent::kMouseDown, {4, 300}, kLeftButton)));
    // The whole log is compared at the end: the slide from row to row, the press under the last
    // row and the one beside the controls must have added nothing to the four taps.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"open 1", "demo", "rescan", "options"}));
}

TEST(StartPageTest, ChangesRedrawAndOnlyANewMakeUpMakesNewControls) {
    PageContent content(kPage, PageActions());
    StartPageModel page = makeGalleryStartPage();
    content.showStartPage(page);
    drawn(content);
    // Showing an equal model again is the common case, as a page is read again and again while it
    // is up. It must cost no drawing.
    content.showStartPage(page);
    EXPECT_FALSE(content.needsRedraw()) << "the same values";

    const std::vector<std::string> before = content.getControlNames();
    // A changed state and a fourth host alter what the list shows but not which controls the page
    // has. The names must stay the same while the list asks to be drawn.
    page.hosts[1].syncState = kSyncCompleted;
    page.hosts.push_back(HostRow{"Tessaly", "3.0", "10.0.0.9", 0});
    content.showStartPage(page);
    EXPECT_TRUE(content.needsRedraw());
    EXPECT_EQ(content.getControlNames(), before) << "the hosts are rows of the one list";
    EXPECT_TRUE(hasRect(placed(*drawn(content), GraphicsCall::kFillRect), PageLayout::hostRow(kPage, 3)));

    // With no error text the error line is no longer a control, so this is a new make-up. The
    // empty list stays as a control and shows a hint in place of rows.
    page.hosts.clear();
    page.error.clear();
    content.showStartPage(page);
    EXPECT_EQ(content.getControlNames(), (std::vector<std::string>{"title", "options", "demo", "rescan", "host list"}));
    const std::vector<std::string> empty = strings(*drawn(content));
    EXPECT_NE(std::find(empty.begin(), empty.end(), "No host found: tap Demo to try the built-in one"), empty.end());

    // More hosts than rows fit: the rows that fit.
    const Rect small{0, 0, 1024, 400};
    // Twenty equal hosts on a page 400 high. The count of rows that fit bounds what is drawn: rows
    // 0 to 2 are filled, and row 3 is not, though the model has a host for it.
    page.hosts.assign(20, HostRow{"Tessaly", "4.1", "10.0.0.1", 0});
    // The size changes before the page is shown again, so that the rows are looked for in the
    // layout of the small page.
    content.setSize(1024, 400);
    content.showStartPage(page);
    ASSERT_EQ(PageLayout::countHostRows(small), 3);
    const std::vector<Rect> rows = placed(*drawn(content), GraphicsCall::kFillRect);
    EXPECT_TRUE(hasRect(rows, PageLayout::hostRow(small, 2)));
    EXPECT_FALSE(hasRect(rows, PageLayout::hostRow(small, 3)));
}

TEST(StartPageTest, TheThemeFollowsTheLuminance) {
    PageContent content(kPage, PageActions());
    content.showStartPage(makeGalleryStartPage());
    for (bool dark : {true, false}) {
        // The same page content takes both themes in turn. Nothing is shown anew between them, so
        // the second drawing must get its colours from the theme set last.
        content.setTheme(PageTheme::make(dark));
        auto port = drawn(content);
        ASSERT_GT(port->countCalls(), 0);
        // The background has to be the first call of all, or it would cover what was drawn before
        // it. Red stands for the brightness here: below half for the dark scheme, at or above it
        // for the light one.
        const GraphicsCall* background = port->getCall(0);
        ASSERT_EQ(background->kind, GraphicsCall::kFillRect);
        EXPECT_EQ(background->color, PageTheme::make(dark).background);
        EXPECT_EQ(background->color.getRed() < 0x80, dark);
    }
}

//------------------------------------------------------------------------------------------
// The host page
//------------------------------------------------------------------------------------------

// A channel whose parameters tell their controller of every edit and change.
class LoggedChannel : public UniversalComponent {
public:
    // The log is held by reference and must outlive the channel. The values are set with false so
    // that making a channel writes nothing into the log, which tests compare whole without
    // clearing it first. The values themselves are used in expectations: volume 0.25, pan 0.5 and
    // level 0.75.
    LoggedChannel(const char* name, std::vector<std::string>& log) : UniversalComponent(String::fromASCII(name)), log(log) {
        ParamContainer& params = getParameters();
        params.addString("label", 1)->fromString(String::fromASCII(name), false);
        params.addFloat(0., 1., "volume", 2)->setValue(Variant(0.25), false);
        params.addFloat(0., 1., "pan", 3)->setValue(Variant(0.5), false);
        params.addParam("mute", 4);
        params.addParam("solo", 5);
        params.addFloat(0., 1., "level1", 6)->setValue(Variant(0.75), false);
    }
    // A gesture on a control shows in the log as "begin volume", a "volume changed" for each value
    // sent, and "end volume". The order tells a test that the changes fall inside the edit.
    void paramEdit(IParameter* parameter, bool begin) override {
        log.push_back(std::string(begin ? "begin " : "end ") + parameter->getName().text());
    }
    // Logs the name without the value, so the tests read the value from the parameter and use this
    // line to count how often it was changed.
    bool paramChanged(IParameter* parameter) override {
        log.push_back(std::string(parameter->getName().text()) + " changed");
        return true;
    }

private:
    std::vector<std::string>& log;
};

class HostPageTest : public ::testing::Test {
protected:
    // The slider mode is set in a configuration that all tests of the program share. Without this
    // reset a test that chose Jump would change how faders behave in the tests after it.
    void TearDown() override { ResetFrameworkConfiguration(); }

    // The order of these members matters. The channels in the tree write to edits and the page's
    // callbacks write to actions, so both logs are declared first and destroyed last, and the
    // page, which is bound to the tree, goes before the tree.
    std::vector<std::string> edits;
    ActionLog actions;
    AutoPtr<UniversalComponent> tree = adopt(new UniversalComponent(String()));  // a client root has no name
    PageContent content{kPage, actions.actions()};

    // "mixer/channel" with count channels, "mixer/main" with one, and a transport.
    void build(int32 count) {
        // Builds a small host tree by name alone: groups under "mixer", channels named from ch1 in
        // each group, and the transport beside it. The paths the tests use, such as
        // "mixer/channel/ch1/volume", follow from these names. Call it once before show, since it
        // adds to the tree and replaces nothing.
        auto mixer = adopt(new UniversalComponent(String::fromASCII("mixer")));
        for (const char* groupName : {"channel", "main"}) {
            auto group = adopt(new UniversalComponent(String::fromASCII(groupName)));
            const int32 channels = groupName[0] == 'c' ? count : 1;
            // The "count" parameter tells how many channels the group has and is kept equal to the
            // number of children added below.
            group->getParameters().addInteger(0, 1000, "count", 1)->setValue(Variant(channels), false);
            for (int32 i = 0; i < channels; i++) {
                const std::string name = "ch" + std::to_string(i + 1);
                group->addChild(adopt(new LoggedChannel(name.c_str(), edits)));
            }
            mixer->addChild(std::move(group));
        }
        tree->addChild(std::move(mixer));
        auto transport = adopt(new UniversalComponent(String::fromASCII("transport")));
        for (const char* name : {"start", "stop", "record"})
            transport->getParameters().addParam(name, 0);
        tree->addChild(std::move(transport));
    }
    // Reads the tree into a model and shows that. The tree goes along as well, since the controls
    // need it to find the parameters they change. Call it again after changing a parameter with
    // notices off, as the page takes the new value only at this reading.
    void show() { content.showHostPage(readHostPage(*tree, nullptr), tree.get()); }
    IParameter* parameter(const char* path) { return findPageParameter(*tree, path); }
};

TEST_F(HostPageTest, ShowsTheVisibleChannelsAsStrips) {
    build(2);
    show();
    // The strips follow the groups in the order channel, main. A strip's ten controls carry its
    // group and name, as ch1 exists in both groups. This tree has no options or views, so there
    // are no tabs, mode buttons or inspector among the names.
    EXPECT_EQ(content.getControlNames(), (std::vector<std::string>{"title",
                                                                   "back",
                                                                   "keyboard",
                                                                   "lyrics",
                                                                   "play",
                                                                   "stop",
                                                                   "record",
                                                                   "position",
                                                                   "tempo",
                                                                   "strip channel/ch1",
                                                                   "label channel/ch1",
                                                                   "pan channel/ch1",
                                                                   "fader scale channel/ch1",
                                                                   "fader channel/ch1",
                                                                   "value channel/ch1",
                                                                   "meter channel/ch1",
                                                                   "scale channel/ch1",
                                                                   "mute channel/ch1",
                                                                   "solo channel/ch1",
                                                                   "strip channel/ch2",
                                                                   "label channel/ch2",
                                                                   "pan channel/ch2",
                                                                   "fader scale channel/ch2",
                                                                   "fader channel/ch2",
                                                                   "value channel/ch2",
                                                                   "meter channel/ch2",
                                                                   "scale channel/ch2",
                                                                   "mute channel/ch2",
                                                                   "solo channel/ch2",
                                                                   "strip main/ch1",
                                                                   "label main/ch1",
                                                                   "pan main/ch1",
                                                                   "fader scale main/ch1",
                                                                   "fader main/ch1",
                                                                   "value main/ch1",
                                                                   "meter main/ch1",
                                                                   "scale main/ch1",
                                                                   "mute main/ch1",
                                                                   "solo main/ch1",
                                                                   "markers",
                                                                   "busy"}));
    // The main bus is the third strip after two channels, so it stands at index 2 like any other
    // strip.
    EXPECT_EQ(content.findControl("fader main/ch1"), PageLayout::fader(PageLayout::strip(kPage, 2)));

    // The fader's knob at the volume, the meter filled to the level.
    auto port = drawn(content);
    const Rect strip = PageLayout::strip(kPage, 0);
    const Rect fader = PageLayout::fader(strip);
    // The knob comes back relative to the fader, hence the offset in the search that follows.
    Rect knob = PageLayout::faderKnob(fader, 0.25f);
    EXPECT_TRUE(hasRect(placed(*port, GraphicsCall::kFillRoundRect), knob.offset(fader.left, fader.top)));
    // A channel without a meter model of its own: the page's, mono, at the level. The meter
    // is its background and one bar up to the level: copies only.
    const Rect meter = PageLayout::meter(strip);
    // The empty part is rounded, not the filled one. For a meter 286 high a quarter is 71.5, and
    // (286 + 2) / 4 gives 72 empty rows, so the bar is 214 high.
    const int32 filled = meter.getHeight() - (meter.getHeight() + 2) / 4;  // 0.75, rounded
    // The whole list is compared: the background over the full meter first, then one bar of its
    // full width that stands on the bottom edge. A second bar would make the list longer and fail
    // the test.
    EXPECT_EQ(imagesIn(*port, strip),
              (std::vector<Rect>{meter, {meter.left, meter.bottom - filled, meter.right, meter.bottom}}));
    EXPECT_EQ(content.findControl("scale channel/ch1"), PageLayout::meterScale(strip));
}

// A channel without a meter model of its own shows two bars while its "stereo" is on, the second
// at "level2", and one bar of the whole width again when it goes off.
TEST_F(HostPageTest, TheStereoOfAChannelWithoutAMeterModelChoosesItsBars) {
    build(1);
    auto* channel = nativeCast<Component>(tree->findNodeByPath(String::fromASCII("mixer/channel/ch1")));
    ASSERT_NE(channel, nullptr);
    // Both parameters are added after build and before show, so the first reading of the page
    // already finds them. The channel's level1 is 0.75 from its constructor; level2 gets another
    // value so that swapped bars would be noticed.
    IParameter* stereo = channel->getParameters().addParam("stereo", 7);
    stereo->setValue(Variant(int32(1)), false);
    channel->getParameters().addFloat(0., 1., "level2", 8)->setValue(Variant(0.5), false);
    show();

    const Rect strip = PageLayout::strip(kPage, 0);
    const Rect meter = PageLayout::meter(strip);
    // A meter 12 wide has (12 - 2) / 2 = 5 pixels for each bar. The second begins at 5 + 2 = 7 and
    // ends at the meter's right edge.
    const int32 bar = (meter.getWidth() - 2) / 2;  // two bars with a gap of 2
    auto port = drawn(content);
    EXPECT_EQ(imagesIn(*port, strip),
              (std::vector<Rect>{meter, {meter.left, meter.top + (meter.getHeight() + 2) / 4, meter.left + bar, meter.bottom},
                                 {meter.left + bar + 2, meter.top + meter.getHeight() / 2, meter.right, meter.bottom}}));

    // Turned off with no notice and read again by show. The level2 parameter is still there with
    // its value, so the missing second bar is due to "stereo" alone.
    stereo->setValue(Variant(int32(0)), false);
    show();
    port = drawn(content);
    EXPECT_EQ(imagesIn(*port, strip),
              (std::vector<Rect>{meter, {meter.left, meter.top + (meter.getHeight() + 2) / 4, meter.right, meter.bottom}}));
}

// A stereo channel that keeps a meter model of its own, its levels in dB bound to it (as a DAW
// client's channel does).
class MeteredChannel : public UniversalComponent {
public:
    // The channel has a label and two levels and nothing for its fader, pan or buttons, which is
    // enough for the meter. The test writes levels straight into the model, in dB, instead of
    // through the parameters.
    MeteredChannel() : UniversalComponent(String::fromASCII("ch1")) {
        ParamContainer& params = getParameters();
        params.addString("label", 1)->fromString(String::fromASCII("ch1"), false);
        // The counts come before the parameters, as the model must have both meters when they are
        // bound. The pairs (0, 0) and (0, 1) are the ones the test later hands to setLevel for the
        // left and the right bar.
        model->setChannelCount(2);
        model->setMeterCount(2);
        model->setParameter(0, 0, params.addFloat(0., 1., "level1", 2));
        model->setParameter(0, 1, params.addFloat(0., 1., "level2", 3));
    }
    AutoPtr<Tessaly::MeterDisplayModel> model = adopt(new Tessaly::MeterDisplayModel);
};

TEST_F(HostPageTest, AChannelsOwnMeterModelIsShownAndItsChangesDrawTheMeterAlone) {
    auto mixer = adopt(new UniversalComponent(String::fromASCII("mixer")));
    auto group = adopt(new UniversalComponent(String::fromASCII("channel")));
    group->getParameters().addInteger(0, 1000, "count", 1)->setValue(Variant(1), false);
    // The test keeps its own reference and adds the channel without moving it, unlike the groups.
    // The model reference taken from it on the next line has to stay good to the end of the test.
    auto channel = adopt(new MeteredChannel);
    Tessaly::MeterDisplayModel& model = *channel->model;
    group->addChild(channel);
    mixer->addChild(std::move(group));
    tree->addChild(std::move(mixer));
    // -27 dB is half way up the range -60 to 6, -60 its bottom: no bar.
    model.setLevel(0, 0, -27.0);
    // The left level gives (-27 + 60) / 66 = 0.5 of the height. The right one is at the bottom of
    // the range, where a bar would have no height, so none is drawn.
    model.setLevel(0, 1, -60.0);
    show();

    const Rect strip = PageLayout::strip(kPage, 0);
    const Rect meter = PageLayout::meter(strip);
    auto port = drawn(content);
    // Two bars with a gap of 2; the left one half full.
    const int32 bar = (meter.getWidth() - 2) / 2;
    // Two images are expected: the background and the left bar. The right meter takes up its place
    // but adds no image while its level is at the bottom.
    EXPECT_EQ(imagesIn(*port, strip),
              (std::vector<Rect>{meter, {meter.left, meter.top + meter.getHeight() / 2, meter.left + bar, meter.bottom}}));

    // A level written without notice shows at the page's next reading, drawing the meter alone.
    model.setLevel(0, 1, 0.0);
    // Nothing is pending right after the level is written, since the model told nobody. The page
    // learns of it when show reads again.
    EXPECT_FALSE(content.needsRedraw());
    show();
    // Exactly one rectangle is invalid and it is the meter's. A level changes many times a second,
    // so redrawing the strip around it each time would be costly.
    ASSERT_EQ(content.getRoot().countInvalidRects(), 1);
    EXPECT_EQ(content.getRoot().getInvalidRect(0), meter);
    port = drawn(content);
    // 0 dB is 60 of the 66 dB above the bottom. Adding 33, half of 66, rounds to the nearest row:
    // with a height of 286 that is (17160 + 33) / 66 = 260 rows.
    const int32 right = meter.bottom - (meter.getHeight() * 60 + 33) / 66;  // 0 dB, rounded
    EXPECT_TRUE(hasRect(imagesIn(*port, strip), (Rect{meter.left + bar + 2, right, meter.right, meter.bottom})));
}

TEST_F(HostPageTest, AFaderDragIsOneEditAndTheHostsEchoMovesTheKnob) {
    build(1);
    show();
    const Rect fader = content.findControl("fader channel/ch1");
    const int32 x = fader.left + 10;
    // From the cap (at 0.25) down beyond the end, then up by half the travel.
    const int32 travel = fader.getHeight() - PageLayout::kKnobHeight;
    // The middle of the cap at 0.25, in the page's coordinates. Pressing there keeps the distance
    // between finger and cap at zero, so the later values can be worked out from the pointer
    // alone.
    const int32 cap = fader.top + PageLayout::faderKnob(fader, 0.25f).top + PageLayout::kKnobHeight / 2;
    content.handleMouse(MouseEvent(MouseEvent::kMouseDown, {x, cap}, kLeftButton));
    content.handleMouse(MouseEvent(MouseEvent::kMouseMove, {x, fader.bottom + 200}, kLeftButton));  // beyond: bounded
    // The release comes a quarter of the travel above the point of the press and carries a last
    // value of its own. It counts from where the press was and not from where the bounded cap
    // stood, so the 200 pixels beyond the end are not lost on the way back.
    content.handleMouse(MouseEvent(MouseEvent::kMouseUp, {x, cap - travel / 4}));
    // The press on the cap changes nothing. The move down gives the first change, to 0, and the
    // release the second, and both lie between one begin and one end.
    EXPECT_EQ(edits, (std::vector<std::string>{"begin volume", "volume changed", "volume changed", "end volume"}));
    // The quarter is cut to whole pixels before it is divided by the travel, so the expected value
    // is near 0.5 but seldom exactly that.
    EXPECT_NEAR(parameter("mixer/channel/ch1/volume")->getNormalized(), 0.25f + float(travel / 4) / float(travel), 1e-6);
    // Once the drag is over the parameter must not stay marked as being edited.
    EXPECT_FALSE(parameter("mixer/channel/ch1/volume")->isFlag(ParamFlags::kEditing));

    // The host's value comes back: the knob follows.
    parameter("mixer/channel/ch1/volume")->setNormalized(0.8f, false);
    show();
    EXPECT_TRUE(content.needsRedraw());
    auto port = drawn(content);
    Rect knob = PageLayout::faderKnob(fader, 0.8f);
    EXPECT_TRUE(hasRect(placed(*port, GraphicsCall::kFillRoundRect), knob.offset(fader.left, fader.top)));
}

// A channel whose volume has a console's fader curve: unity sits about three quarters up the
// travel, the fader's scale labels 0 dB at the knob's height, and a drag moves along the curve.
TEST_F(HostPageTest, AFaderTravelsAlongItsVolumesCurveBesideItsScale) {
    build(1);
    IParameter* volume = parameter("mixer/channel/ch1/volume");
    auto curve = adopt(new FaderCurve);
    // The curve is set before show, so the page finds it when it binds the fader and builds the
    // scale beside it.
    volume->setCurve(curve.get());
    // Two measures are in play. The parameter holds the linear value, here the one for 0 dB, while
    // the knob stands at that value's place on the curve, which linearToCurve gives.
    const float unity = float(curve->fromDecibels(0.0));
    volume->setNormalized(unity, false);
    show();

    const Rect fader = content.findControl("fader channel/ch1");
    const int32 travel = fader.getHeight() - PageLayout::kKnobHeight;
    Rect knob = PageLayout::faderKnob(fader, float(curve->linearToCurve(unity)));
    knob.offset(fader.left, fader.top);
    // The share of the travel below the knob: from the knob's middle when it rests at the bottom
    // up to its middle now. Without the curve the knob would stand at the linear value instead.
    const float up = float(fader.bottom - PageLayout::kKnobHeight / 2 - (knob.top + PageLayout::kKnobHeight / 2)) /
                     float(travel);
    EXPECT_GT(up, 0.7f) << "unity high up the travel";
    EXPECT_LT(up, 0.8f);
    auto port = drawn(content);
    EXPECT_TRUE(hasRect(placed(*port, GraphicsCall::kFillRoundRect), knob));

    // The scale beside the fader: "0" level with the knob's middle, the bottom's silence as
    // the glyph, the labels a line apart from the top down.
    const Rect scale = content.findControl("fader scale channel/ch1");
    ASSERT_FALSE(scale.isEmpty());
    // The scale ends exactly where the fader begins, so its labels cannot lie over the knob.
    EXPECT_EQ(scale.right, fader.left);
    std::vector<std::pair<std::string, Rect>> labels;
    // Collects the texts that lie wholly within the scale, with their places on the page, from the
    // drawing made before. The order of the calls is that of the marks, from the top down, which
    // the comparison with the label above relies on.
    for (int32 i = 0; i < port->countCalls(); i++) {
        const GraphicsCall* call = port->getCall(i);
        Rect rect = call->rect;
        rect.offset(call->origin.x, call->origin.y);
        if (call->kind == GraphicsCall::kDrawString && rect.intersected(scale) == rect)
            labels.emplace_back(MutableCString(call->text, Encoding::kUTF8).text(), rect);
    }
    ASSERT_GE(labels.size(), 5u);
    bool zero = false;
    for (size_t i = 0; i < labels.size(); i++) {
        SCOPED_TRACE(labels[i].first);
        if (labels[i].first == "0") {
            zero = true;
            // Middles are compared, since a label and the knob differ in height. A label placed by
            // its top edge would point below the value it names.
            EXPECT_EQ(labels[i].second.top + labels[i].second.getHeight() / 2, knob.top + knob.getHeight() / 2);
        }
        if (i > 0)
            EXPECT_GE(labels[i].second.top, labels[i - 1].second.bottom + 2) << "crowds " << labels[i - 1].first;
    }
    // Without this check the test would pass with the "0" label missing, as the comparison above
    // would simply not be reached.
    EXPECT_TRUE(zero);
    EXPECT_EQ(labels.back().first, "\xE2\x88\x92\xE2\x88\x9E");

    // A quarter of the travel up from unity: the value the curve gives there.
    const Point cap{fader.left + 22, knob.top + PageLayout::kKnobHeight / 2};
    // The press is on the middle of the cap, so the drag starts from unity's place on the curve
    // without a jump.
    content.handleMouse(MouseEvent(MouseEvent::kMouseDown, cap, kLeftButton));
    content.handleMouse(MouseEvent(MouseEvent::kMouseMove, {cap.x, cap.y - travel / 4}, kLeftButton));
    content.handleMouse(MouseEvent(MouseEvent::kMouseUp, {cap.x, cap.y - travel / 4}));
    // The distance is added on the curve, in shares of the travel, and then turned back into a
    // linear value. Adding it to the linear value itself would give another result, which is what
    // tells the two apart here.
    const double position = curve->linearToCurve(unity) + double(travel / 4) / double(travel);
    EXPECT_NEAR(volume->getNormalized(), curve->curveToLinear(position), 1e-5);
}

// Each control finds its parameter once, as the page is made: one the host's tree lacks is
// reported then (control, path and reason), its control changes nothing, and the others keep
// working. A press looks nothing up: the parameter bound stays the control's even when its
// channel goes by another name later.
class RenamedChannel : public UniversalComponent {
public:
    using UniversalComponent::UniversalComponent;
    using UniversalComponent::setName;
};

TEST_F(HostPageTest, ControlsAreBoundAsThePageIsMadeAndAMissingParameterIsReportedThen) {
    auto mixer = adopt(new UniversalComponent(String::fromASCII("mixer")));
    auto group = adopt(new UniversalComponent(String::fromASCII("channel")));
    // The tree is made by hand instead of by build, since a LoggedChannel would have the very
    // parameters that must be lacking.
    group->getParameters().addInteger(0, 1000, "count", 1)->setValue(Variant(1), false);
    // A channel with a volume and a mute only, and a transport without "record".
    auto channel = adopt(new RenamedChannel(String::fromASCII("ch1")));
    channel->getParameters().addString("label", 1)->fromString(String::fromASCII("ch1"), false);
    // The test keeps the pointers to both parameters. After the renaming below, a lookup by the
    // old path would no longer find them.
    IParameter* volume = channel->getParameters().addFloat(0., 1., "volume", 2);
    volume->setValue(Variant(0.25), false);
    IParameter* mute = channel->getParameters().addParam("mute", 3);
    group->addChild(channel);
    mixer->addChild(std::move(group));
    tree->addChild(std::move(mixer));
    auto transport = adopt(new UniversalComponent(String::fromASCII("transport")));
    for (const char* name : {"start", "stop"})
        transport->getParameters().addParam(name, 0);
    tree->addChild(std::move(transport));
    show();

    using Error = PageContent::BindingError;
    // The errors come in the order of the controls, the transport before the strips. The channel
    // has no level either, yet its meter is not in the list: the three entries are controls that
    // would change a parameter.
    EXPECT_EQ(content.getBindingErrors(),
              (std::vector<Error>{
                  {"record", "transport/record", "no parameter transport/record"},
                  {"pan channel/ch1", "mixer/channel/ch1/pan", "no parameter mixer/channel/ch1/pan"},
                  {"solo channel/ch1", "mixer/channel/ch1/solo", "no parameter mixer/channel/ch1/solo"},
              }));
    // The same three are told through the action, as the control's name and the reason. The getter
    // keeps the path as a field of its own for a caller that wants it.
    EXPECT_EQ(actions.entries, (std::vector<std::string>{
                                   "unbound record: no parameter transport/record",
                                   "unbound pan channel/ch1: no parameter mixer/channel/ch1/pan",
                                   "unbound solo channel/ch1: no parameter mixer/channel/ch1/solo",
                               }));
    // A new read of the same make-up binds nothing again.
    show();
    // Still three entries after a second reading. Reporting at each reading would flood the log,
    // as a page is read again whenever the host's values change.
    EXPECT_EQ(actions.entries.size(), 3u);

    // The unbound controls take their presses and change nothing.
    for (const char* name : {"record", "pan channel/ch1", "solo channel/ch1"}) {
        SCOPED_TRACE(name);
        // An unbound control still counts as one that takes taps, so the press ends there and does
        // not fall through to something beneath it.
        ASSERT_TRUE(content.takesTaps(name));
        EXPECT_TRUE(content.handleMouse(MouseEvent(MouseEvent::kMouseDown, centre(content.findControl(name)), kLeftButton)));
        content.handleMouse(MouseEvent(MouseEvent::kMouseUp, centre(content.findControl(name))));
    }
    // The wheel differs from a press: over a pan without a parameter there is nothing to step, and
    // the event is handed back as not taken.
    EXPECT_FALSE(content.handleWheel(MouseWheelEvent(centre(content.findControl("pan channel/ch1")), 0, -1)));

    // The bound ones change their parameters, also once the channel is known by another name.
    channel->setName(String::fromASCII("renamed"));
    // The renamed channel no longer answers to "mixer/channel/ch1". The tap works because the
    // button kept the parameter it found when the page was made, and the page was not shown again
    // in between.
    tap(content, centre(content.findControl("mute channel/ch1")));
    Variant muted;
    mute->getValue(muted);
    EXPECT_EQ(muted.asInt(), 1);
    const Rect fader = content.findControl("fader channel/ch1");
    // A wheel step of -1 goes up, so the volume must rise above its first value of 0.25.
    EXPECT_TRUE(content.handleWheel(MouseWheelEvent(centre(fader), 0, -1)));
    EXPECT_GT(volume->getNormalized(), 0.25f);
}

TEST(StripScaleTest, MarksThatDoNotFitAreLeftOutUnityAndTheEndsFirst) {
    auto curve = adopt(new FaderCurve);
    // The marks come from the curve, so the count for a tall fader is taken from the list itself
    // and not written as a number.
    const std::vector<PageLayout::ScaleMark> marks = PageLayout::faderMarks(curve.get());
    ASSERT_GE(marks.size(), 8u);
    struct Case {
        // The travel in pixels and the bounds for the number of labels kept. Bounds serve instead
        // of exact counts where the result depends on how close the curve puts its marks. With a
        // travel of 14 a single label has room, and that one must be unity's.
        int32 travel;
        size_t fewest, most;
    };
    // The labels are 12 pixels high: a tall fader labels every mark, a short one few.
    for (const Case& c : {Case{600, marks.size(), marks.size()}, Case{240, 5, marks.size() - 1}, Case{60, 2, 4},
                          Case{14, 1, 1}}) {
        SCOPED_TRACE(c.travel);
        // The travel begins 12 pixels down, half a knob, and the whole fader is the travel and 24
        // more. Labels at both ends thus have room to stand around their mark's height.
        const std::vector<PageLayout::ScaleMark> kept = PageLayout::fitMarks(marks, 12, c.travel, 12, c.travel + 24);
        EXPECT_GE(kept.size(), c.fewest);
        EXPECT_LE(kept.size(), c.most);
        EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [](const PageLayout::ScaleMark& m) { return m.unity; }));
        // Neighbours are 14 pixels apart or more: 12 for the label and 2 for the gap.
        for (size_t i = 1; i < kept.size(); i++)
            EXPECT_GE(kept[i].y, kept[i - 1].y + 14) << kept[i].label << " under " << kept[i - 1].label;
    }
    // A label of 12 does not fit into a height of 10, so even unity is dropped. A volume without a
    // curve has no marks at all, and its scale stays empty.
    EXPECT_TRUE(PageLayout::fitMarks(marks, 0, 10, 12, 10).empty()) << "no room for one label";
    EXPECT_TRUE(PageLayout::faderMarks(nullptr).empty());
}

TEST(StripScaleTest, ValuesShowMinusInfinityAsTheGlyph) {
    // The host's two spellings of silence are replaced and a unit behind them is kept. Other texts
    // must pass unchanged, among them a plain negative number, which begins with the same sign,
    // and the empty text.
    const std::pair<const char*, const char*> cases[] = {
        {"-oo dB", "\xE2\x88\x92\xE2\x88\x9E dB"},
        {"-inf", "\xE2\x88\x92\xE2\x88\x9E"},
        {"-12.5 dB", "-12.5 dB"},
        {"0 dB", "0 dB"},
        {"", ""},
        {"<C>", "<C>"},
    };
    for (const auto& [host, shown] : cases)
        EXPECT_EQ(PageLayout::valueText(host), shown) << host;
}

// The meter's scale: every label beside its tick (right of it, level with it), none over
// another, fewer where the strip is short.
TEST(StripScaleTest, TheMeterScaleLabelsSitBesideTheirTicks) {
    // The label count of the tall page, which must come first in the loop below. Zero means that
    // no page has been measured yet, and the check for two labels or more makes sure that it does
    // not stay zero.
    size_t tallCount = 0;
    for (const Rect page : {Rect{0, 0, 1280, 1080}, Rect{0, 0, 1024, 420}}) {
        SCOPED_TRACE(page.getHeight());
        PageContent content(page, PageActions());
        // The model is made by hand with one channel and shown without a tree. The scale depends
        // on the layout alone, so no parameter is needed.
        HostPageModel model;
        ChannelStrip channel;
        channel.group = "channel";
        channel.name = "ch1";
        model.channels.push_back(channel);
        content.showHostPage(model, nullptr);
        const Rect scale = content.findControl("scale channel/ch1");
        ASSERT_FALSE(scale.isEmpty());
        auto port = drawn(content);
        std::vector<Rect> labels;
        // Start and end of each line. The labels and ticks are paired by their index later, so
        // both must be recorded in the same order, from the top down.
        std::vector<std::pair<Point, Point>> ticks;
        for (int32 i = 0; i < port->countCalls(); i++) {
            const GraphicsCall* call = port->getCall(i);
            Rect rect = call->rect;
            rect.offset(call->origin.x, call->origin.y);
            if (call->kind == GraphicsCall::kDrawString && rect.intersected(scale) == rect)
                labels.push_back(rect);
            const Point from{call->from.x + call->origin.x, call->from.y + call->origin.y};
            const Point to{call->to.x + call->origin.x, call->to.y + call->origin.y};
            // A line belongs to the scale if it starts inside it. Lines of other parts of the page
            // are kept out this way.
            if (call->kind == GraphicsCall::kDrawLine && scale.pointInside(from))
                ticks.emplace_back(from, to);
        }
        // The counts must agree before the pairs are compared, or the loop could read beyond the
        // shorter list. A label that is left out must take its tick with it.
        ASSERT_EQ(ticks.size(), labels.size());
        ASSERT_GE(labels.size(), 2u);
        for (size_t i = 0; i < labels.size(); i++) {
            // The rightmost end of the tick is taken, so the check holds whichever way the line
            // was drawn.
            EXPECT_GT(labels[i].left, std::max(ticks[i].first.x, ticks[i].second.x)) << "right of its tick";
            // The label's middle may be off its tick by up to half its height. This leaves room
            // for a label pushed inwards at the ends of the scale, where centring it would put
            // part of it outside.
            EXPECT_LE(std::abs(labels[i].top + labels[i].getHeight() / 2 - ticks[i].first.y), labels[i].getHeight() / 2);
            if (i > 0)
                EXPECT_GE(labels[i].top, labels[i - 1].bottom) << "over the one above";
        }
        if (tallCount == 0)
            tallCount = labels.size();
        else
            EXPECT_LT(labels.size(), tallCount) << "fewer on a short strip";
    }
}

// A press on a fader or a pan in each slider mode: where it goes, what it changes and what goes
// to the host (the channel's edits and changes are its packets).
TEST_F(HostPageTest, FadersAndPansFollowTheSliderModeOfTheConfiguration) {
    build(1);
    show();
    const Rect fader = content.findControl("fader channel/ch1");  // volume 0.25
    const Rect pan = content.findControl("pan channel/ch1");      // pan 0.5
    const int32 faderTravel = fader.getHeight() - PageLayout::kKnobHeight;
    const int32 panTravel = pan.getWidth() - PageLayout::kPanKnobWidth;
    // The middle of the cap as it stands at 0.25, which each fader case sets again. The point on
    // the track, 40 pixels below the top, is far above it.
    const Point faderCap{fader.left + 22, fader.top + PageLayout::faderKnob(fader, 0.25f).top + PageLayout::kKnobHeight / 2};
    const Point faderTrack{fader.left + 22, fader.top + 40};
    const Point panCap{pan.left + PageLayout::panKnob(pan, 0.5f).left + PageLayout::kPanKnobWidth / 2, pan.top + 12};
    const Point panTrack{pan.left + 10, pan.top + 12};
    // The value a jump must give, from the same function the layout uses. For a fader with 262
    // pixels of travel a press at 40 is 28 pixels below the top place of the knob's middle: 1 - 28
    // / 262, about 0.89.
    const float faderJump = PageLayout::faderValueAt(fader, 40);
    const float panJump = PageLayout::panValueAt(pan, 10);
    // Guards for the cases below: the jumps must land far from the starting values 0.25 and 0.5,
    // or a press on the track could hardly be told from one on the cap.
    ASSERT_GT(faderJump, 0.85f);
    ASSERT_LT(panJump, 0.1f);
    // A quarter of the travel in whole pixels, as a share of the range.
    const float faderQuarter = float(faderTravel / 4) / float(faderTravel);
    const float panQuarter = float(panTravel / 4) / float(panTravel);

    // The two taps release where they pressed; the two drags move a quarter of the travel first.
    // On the cap and on the track are told apart because the modes differ just there.
    enum Gesture { kTapTrack, kTapCap, kDragCap, kDragTrack };
    const std::vector<std::string> none;
    const std::vector<std::string> faderOnce{"begin volume", "volume changed", "end volume"};
    const std::vector<std::string> faderTwice{"begin volume", "volume changed", "volume changed", "end volume"};
    const std::vector<std::string> panOnce{"begin pan", "pan changed", "end pan"};
    const std::vector<std::string> panTwice{"begin pan", "pan changed", "pan changed", "end pan"};
    struct Case {
        int32 mode;  // -1: not set
        bool isFader;
        Gesture gesture;
        float value;
        std::vector<std::string> sent;
    };
    // A drag goes a quarter of the travel: up for the fader, right for the pan.
    std::vector<Case> cases;
    // A tap changes nothing and sends nothing, not even an empty edit. A drag moves the value by
    // its own distance wherever it began, so pressing on the track gives the same value as
    // pressing on the cap. With no mode set the result is the same as with mode 0.
    for (int32 mode : {-1, 0}) {  // Touch
        cases.push_back({mode, true, kTapTrack, 0.25f, none});
        cases.push_back({mode, true, kTapCap, 0.25f, none});
        cases.push_back({mode, true, kDragCap, 0.25f + faderQuarter, faderOnce});
        cases.push_back({mode, true, kDragTrack, 0.25f + faderQuarter, faderOnce});
        cases.push_back({mode, false, kTapTrack, 0.5f, none});
        cases.push_back({mode, false, kTapCap, 0.5f, none});
        cases.push_back({mode, false, kDragCap, 0.5f + panQuarter, panOnce});
        cases.push_back({mode, false, kDragTrack, 0.5f + panQuarter, panOnce});
    }
    // A press on the track sends the jump at once, so a drag from there has two changes in its one
    // edit. A press on the cap sends nothing until it moves. The fader's drag from the track is
    // bounded: 0.89 and a quarter would pass 1.
    for (int32 mode : {1, 2}) {  // Jump: a value beyond the two modes as the options' list bounds it
        cases.push_back({mode, true, kTapTrack, faderJump, faderOnce});
        cases.push_back({mode, true, kTapCap, 0.25f, none});
        cases.push_back({mode, true, kDragCap, 0.25f + faderQuarter, faderOnce});
        cases.push_back({mode, true, kDragTrack, std::min(1.f, faderJump + faderQuarter), faderTwice});
        cases.push_back({mode, false, kTapTrack, panJump, panOnce});
        cases.push_back({mode, false, kTapCap, 0.5f, none});
        cases.push_back({mode, false, kDragCap, 0.5f + panQuarter, panOnce});
        cases.push_back({mode, false, kDragTrack, panJump + panQuarter, panTwice});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.isFader ? " fader" : " pan") + " gesture " +
                     std::to_string(c.gesture));
        // Clears the mode of the case before. It has to come before the new mode is set, and for
        // -1 it leaves the mode unset, which is the case being tested.
        ResetFrameworkConfiguration();
        if (c.mode >= 0)
            GetFrameworkConfiguration()->setValue("GUI.Controls.Slider", "mode", Variant(int64(c.mode)));
        IParameter* target = parameter(c.isFader ? "mixer/channel/ch1/volume" : "mixer/channel/ch1/pan");
        // Back to the starting value with no notice, then shown, so that the cap on the page
        // stands where the press points were worked out. The log is cleared after this and holds
        // just the gesture.
        target->setNormalized(c.isFader ? 0.25f : 0.5f, false);
        show();
        edits.clear();

        const bool onCap = c.gesture == kTapCap || c.gesture == kDragCap;
        const Point press = c.isFader ? (onCap ? faderCap : faderTrack) : (onCap ? panCap : panTrack);
        const bool drag = c.gesture == kDragCap || c.gesture == kDragTrack;
        // Up is negative on the page. The division cuts towards zero, so the step has the same
        // size as the quarter worked out above: -262 / 4 is -65.
        const Point step = c.isFader ? Point{0, -faderTravel / 4} : Point{panTravel / 4, 0};
        content.handleMouse(MouseEvent(MouseEvent::kMouseDown, press, kLeftButton));
        // A finger's wobble is no move.
        content.handleMouse(MouseEvent(MouseEvent::kMouseMove, {press.x + 1, press.y + 1}, kLeftButton));
        Point end = press;
        if (drag) {
            // The end counts from the press and not from the point one pixel away reached by the
            // wobble. The expected value therefore holds only if that pixel is not added to the
            // drag.
            end = {press.x + step.x, press.y + step.y};
            content.handleMouse(MouseEvent(MouseEvent::kMouseMove, end, kLeftButton));
        }
        content.handleMouse(MouseEvent(MouseEvent::kMouseUp, end));
        // The release is at the end point of the drag, where the value already is. It must add no
        // further change, which the comparison of the log after this shows.
        EXPECT_NEAR(target->getNormalized(), c.value, 1e-5);
        EXPECT_EQ(edits, c.sent);
        EXPECT_FALSE(target->isFlag(ParamFlags::kEditing));
    }
}

// In Jump a press within a cap's touch area grabs the cap (a press without a move changes
// nothing), wherever the drawn cap is smaller: at least 44 x 44 around its middle, across the
// whole slider; a press beyond it on the track jumps.
TEST_F(HostPageTest, TheCapsOfFadersAndPansTakeTouchesOverATouchSizedArea) {
    build(1);
    GetFrameworkConfiguration()->setValue("GUI.Controls.Slider", "mode", Variant(int64(1)));
    // The offsets stand on both sides of the limit. Half of 44 is 22, so 21 is still on the cap
    // and 30 is on the track, although the drawn fader cap reaches just 12 pixels from its middle
    // and the pan's 4.
    const struct {
        const char* control;
        const char* path;
        float value;
        Point offset;  // from the cap's middle
        bool jumps;
    } cases[] = {
        {"fader channel/ch1", "mixer/channel/ch1/volume", 0.5f, {0, 0}, false},
        {"fader channel/ch1", "mixer/channel/ch1/volume", 0.5f, {0, -21}, false},
        {"fader channel/ch1", "mixer/channel/ch1/volume", 0.5f, {0, 21}, false},
        {"fader channel/ch1", "mixer/channel/ch1/volume", 0.5f, {-20, 0}, false},
        {"fader channel/ch1", "mixer/channel/ch1/volume", 0.5f, {0, -30}, true},
        {"pan channel/ch1", "mixer/channel/ch1/pan", 0.5f, {-21, 0}, false},
        {"pan channel/ch1", "mixer/channel/ch1/pan", 0.5f, {21, 0}, false},
        {"pan channel/ch1", "mixer/channel/ch1/pan", 0.5f, {0, 28}, false},  // on the value under the track
        {"pan channel/ch1", "mixer/channel/ch1/pan", 0.5f, {30, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + std::to_string(c.offset.x) + "," + std::to_string(c.offset.y));
        IParameter* target = parameter(c.path);
        // Set and shown again for each case, since a case that jumps leaves the value and the cap
        // elsewhere.
        target->setNormalized(c.value, false);
        show();
        const Rect slider = content.findControl(c.control);
        // The slider's shape tells which of the two it is: a fader is taller than wide, a pan
        // wider than tall.
        const bool fader = slider.getHeight() > slider.getWidth();
        const Rect cap = fader ? PageLayout::faderKnob(slider, c.value) : PageLayout::panKnob(slider, c.value);
        const Point press{slider.left + cap.left + cap.getWidth() / 2 + c.offset.x,
                          slider.top + cap.top + cap.getHeight() / 2 + c.offset.y};
        // An offset that left the control would prove nothing, as the press would then miss it and
        // change nothing for that reason.
        ASSERT_TRUE(slider.pointInside(press));
        edits.clear();
        tap(content, press);
        // The exact comparison is sound here: 0.5 has an exact float value, and a cap that is just
        // grabbed never writes the parameter. An empty log confirms that not even an edit was
        // begun.
        EXPECT_EQ(target->getNormalized() != c.value, c.jumps);
        EXPECT_EQ(edits.empty(), !c.jumps);
    }
}

// At 800 x 600 the plain host page's fader has at least 160 pixels of travel; its cap, the pan
// and the switches are at least a touch high and wide.
TEST(PageLayoutTest, AtEightHundredBySixHundredFadersTravelFarEnough) {
    // The parts are handed over here and do not come from the ones shared by the layout, so the
    // result does not depend on which page was shown before.
    const Rect strip = PageLayout::strip({0, 0, 800, 600}, 0, HostPageParts());
    const Rect fader = PageLayout::fader(strip);
    EXPECT_GE(fader.getHeight() - PageLayout::kKnobHeight, 160);
    EXPECT_GE(fader.getWidth(), kMinTouchSize);
    for (const Rect& target : {PageLayout::panSlider(strip), PageLayout::muteButton(strip), PageLayout::soloButton(strip)}) {
        EXPECT_GE(target.getWidth(), kMinTouchSize);
        EXPECT_GE(target.getHeight(), kMinTouchSize);
    }
}

// A send of a channel ("port", "level") whose parameters tell their controller of every edit.
class LoggedSend : public UniversalComponent {
public:
    // The component is named slot1, and the port's text is what the row shows as the send's name.
    // As in the channel, the log is a reference that must outlive the send, and the first values
    // are set without notice.
    explicit LoggedSend(std::vector<std::string>& log) : UniversalComponent(String::fromASCII("slot1")), log(log) {
        ParamContainer& params = getParameters();
        params.addString("port", 1)->fromString(String::fromASCII("Bus 1"), false);
        params.addFloat(0., 1., "level", 2)->setValue(Variant(0.5), false);
        params.addParam("selected", 3);
    }
    void paramEdit(IParameter* parameter, bool begin) override {
        log.push_back(std::string(begin ? "begin " : "end ") + parameter->getName().text());
    }
    bool paramChanged(IParameter* parameter) override {
        log.push_back(std::string(parameter->getName().text()) + " changed");
        return true;
    }

private:
    std::vector<std::string>& log;
};

// In "Sends" a send's row is a small fader of its level; a tap that changes nothing shows the
// send in the slot inspector.
TEST_F(HostPageTest, ASendsRowIsASmallFaderOfItsLevel) {
    build(1);
    auto* mixer = tree->findChildComponent(String::fromASCII("mixer"));
    auto options = adopt(new UniversalComponent(String::fromASCII("options")));
    // The view mode is a parameter of the mixer's options. With it at sends, the next reading of
    // the page gives the strips rows for their sends.
    options->getParameters().addInteger(0, 4, "channelViewMode", 1)->setValue(Variant(int32(kSendsMode)), false);
    mixer->addChild(std::move(options));
    auto sends = adopt(new UniversalComponent(String::fromASCII("sends")));
    sends->getParameters().addInteger(0, 8, "count", 1)->setValue(Variant(1), false);
    sends->addChild(adopt(new LoggedSend(edits)));
    // The folder goes below the channel that build made, so the send's path is
    // "mixer/channel/ch1/sends/slot1". This is the path the slot action is expected to name.
    mixer->findChildComponent(String::fromASCII("channel"))->findChildComponent(String::fromASCII("ch1"))->addChild(std::move(sends));
    show();
    IParameter* level = parameter("mixer/channel/ch1/sends/slot1/level");
    ASSERT_TRUE(level);
    // The rows are numbered from 1 in the names of the controls, behind the strip's group and
    // name.
    const Rect row = content.findControl("slot channel/ch1 1");
    ASSERT_FALSE(row.isEmpty());
    // The cap is relative to the row and is moved to its place on the page. In the layout test a
    // row 88 wide has a fader from 4 to 84 and a cap 10 wide, so 0.5 puts the cap at 4 + 35 = 39.
    Rect cap = PageLayout::sendCap(row, 0.5f);
    cap.offset(row.left, row.top);

    // The send's name and level over the fader, the cap at the level.
    auto port = drawn(content);
    // Exactly one fill at the cap's place, in the knob's colour. A cap drawn twice, or a row drawn
    // as a plain slot button, would not match.
    EXPECT_EQ(fillsAt(*port, GraphicsCall::kFillRoundRect, cap), std::vector<Color>{content.getTheme().knob});
    std::vector<std::string> texts;
    for (const auto& text : stringsIn(*port, row))
        texts.push_back(text.first);
    EXPECT_EQ(texts, (std::vector<std::string>{"Bus 1", "0.50"}));

    // A tap shows the send and changes nothing.
    tap(content, centre(cap));
    // The tap falls on the cap and does not move it, so it counts as a choice of the send. The
    // action carries the full path, as the same slot name can occur in other channels.
    EXPECT_EQ(actions.entries, std::vector<std::string>{"slot mixer/channel/ch1/sends/slot1"});
    EXPECT_TRUE(edits.empty());

    // A drag to the right raises the level by the distance: one edit, nothing shown.
    const int32 travel = PageLayout::sendFader(row).getWidth() - PageLayout::kSendCapWidth;
    const Point press = centre(cap);
    content.handleMouse(MouseEvent(MouseEvent::kMouseDown, press, kLeftButton));
    // Half the travel to the right from the middle brings the level to 1, or just under it where
    // the travel is odd and the half is cut.
    content.handleMouse(MouseEvent(MouseEvent::kMouseMove, {press.x + travel / 2, press.y}, kLeftButton));
    content.handleMouse(MouseEvent(MouseEvent::kMouseUp, {press.x + travel / 2, press.y}));
    EXPECT_NEAR(level->getNormalized(), 0.5f + float(travel / 2) / float(travel), 1e-5);
    EXPECT_EQ(edits, (std::vector<std::string>{"begin level", "level changed", "end level"}));
    // Still the one entry from the tap: a press that turned into a drag must not open the slot
    // inspector as well.
    EXPECT_EQ(actions.entries.size(), 1u);

    // Jump: a tap on the track puts the cap there; one on the name still shows the send.
    GetFrameworkConfiguration()->setValue("GUI.Controls.Slider", "mode", Variant(int64(1)));
    edits.clear();
    const Rect fader = PageLayout::sendFader(row);
    // Two pixels from the left end of the track is less than half a cap from it, so the value is
    // bounded to 0. The cap stands near the right end after the drag, so this press is clear of
    // its touch area.
    tap(content, {row.left + fader.left + 2, row.top + fader.top + fader.getHeight() / 2});
    EXPECT_NEAR(level->getNormalized(), 0.f, 1e-5);
    EXPECT_EQ(edits, (std::vector<std::string>{"begin level", "level changed", "end level"}));
    // Four pixels below the top of the row is on the name, above the small fader. Even in Jump
    // this part of the row moves nothing: the action is logged and the edits stay at three.
    tap(content, {row.left + row.getWidth() / 2, row.top + 4});
    EXPECT_EQ(actions.entries.size(), 2u);
    EXPECT_EQ(edits.size(), 3u);
    // A press on the track within the cap's touch area grabs it: nothing changes.
    cap = PageLayout::sendCap(row, 0.f);
    // Twenty pixels from the middle of the cap is beyond the drawn cap but within the 22 of its
    // touch area. Without the wider area this tap would jump and raise the level.
    tap(content, {row.left + cap.left + cap.getWidth() / 2 + 20, row.top + fader.top + fader.getHeight() / 2});
    EXPECT_NEAR(level->getNormalized(), 0.f, 1e-5);
    EXPECT_EQ(edits.size(), 3u);

    // The host's value moves the cap.
    level->setNormalized(0.f, false);
    show();
    port = drawn(content);
    cap = PageLayout::sendCap(row, 0.f);
    cap.offset(row.left, row.top);
    EXPECT_EQ(fillsAt(*port, GraphicsCall::kFillRoundRect, cap), std::vector<Color>{content.getTheme().knob});
}

TEST_F(HostPageTest, MuteAndSoloToggleOnATapAndTheTransportButtonsSetTheirParameter) {
    build(1);
    show();
    // The same mute is tapped twice with another strip's solo between. This shows that each tap
    // turns its own button over: mute ends at 0 again and the main bus keeps its solo at 1.
    tap(content, centre(content.findControl("mute channel/ch1")));
    tap(content, centre(content.findControl("solo main/ch1")));
    tap(content, centre(content.findControl("mute channel/ch1")));
    // A button's tap is a complete edit of its own, begin, one change and end, so a host sees it
    // in the same form as a fader's drag.
    EXPECT_EQ(edits, (std::vector<std::string>{"begin mute", "mute changed", "end mute", "begin solo", "solo changed",
                                               "end solo", "begin mute", "mute changed", "end mute"}));
    Variant value;
    parameter("mixer/main/ch1/solo")->getValue(value);
    EXPECT_EQ(value.asInt(), 1);
    parameter("mixer/channel/ch1/mute")->getValue(value);
    EXPECT_EQ(value.asInt(), 0);

    // The Play button sets the parameter "start". The transport is a plain component without a
    // log, so its parameters are read directly.
    for (const char* name : {"play", "record"})
        tap(content, centre(content.findControl(name)));
    parameter("transport/start")->getValue(value);
    EXPECT_EQ(value.asInt(), 1);
    parameter("transport/record")->getValue(value);
    EXPECT_EQ(value.asInt(), 1);
    tap(content, centre(content.findControl("back")));
    // Back is the one tap here that asks something of the window. The others went to parameters
    // and left no action.
    EXPECT_EQ(actions.entries, std::vector<std::string>{"back"});
}

// Record lights in the skin's record colour, a red, in both schemes; Play in the active
// button's colour.
TEST_F(HostPageTest, RecordLightsRedInBothSchemes) {
    build(1);
    // Both are set without notice before the page is shown, as if the host were already playing
    // and recording.
    parameter("transport/start")->setValue(Variant(int32(1)), false);
    parameter("transport/record")->setValue(Variant(int32(1)), false);
    for (bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const PageTheme theme = PageTheme::make(dark);
        content.setTheme(theme);
        show();
        auto port = adopt(CreateRecordingPort(1));
        content.draw(*port, true);
        // Returns the colour of the last fill exactly at the button's place, the one seen on top,
        // or 0 if there was none. The 0 would fail the comparison with the theme's colour.
        auto faceAt = [&](const Rect& rect) {
            uint32 argb = 0;
            for (int32 i = 0; i < port->countCalls(); i++) {
                const GraphicsCall* call = port->getCall(i);
                Rect placed = call->rect;
                if (call->kind == GraphicsCall::kFillRoundRect && placed.offset(call->origin.x, call->origin.y) == rect)
                    argb = call->color.argb;
            }
            return argb;
        };
        const uint32 record = faceAt(content.findControl("record"));
        EXPECT_EQ(record, theme.recordOn.argb);
        // The colour is packed as alpha, red, green and blue from the top byte down. The bounds
        // make sure that the theme's record colour is really a red, which comparing it with the
        // theme alone would not show.
        const uint32 red = (record >> 16) & 0xFF, green = (record >> 8) & 0xFF, blue = record & 0xFF;
        EXPECT_GE(red, 0xB0u);
        EXPECT_LT(green, 0x60u);
        EXPECT_LT(blue, 0x60u);
        EXPECT_EQ(faceAt(content.findControl("play")), theme.buttonActive.argb);
    }
}

TEST_F(HostPageTest, ChannelsThatDoNotFitGoToTheNextChannelPage) {
    build(16);  // 17 strips, 6 a page
    show();
    // 17 strips at 6 a page make pages of 6, 6 and 5. Channel 7 is on the second page, so it has
    // no rectangle while the first is shown.
    EXPECT_EQ(content.countChannelPages(), 3);
    EXPECT_EQ(content.findControl("strip channel/ch7"), Rect());
    tap(content, centre(content.findControl("channels next")));
    EXPECT_EQ(content.getChannelPage(), 1);
    EXPECT_EQ(content.findControl("strip channel/ch7"), PageLayout::strip(kPage, 0));
    tap(content, centre(content.findControl("channels next")));
    tap(content, centre(content.findControl("channels next")));  // the last page stays
    // The main bus is strip 16 counted from 0; less the 12 on the two pages before it stands at
    // place 4. The third tap on next found no further page and changed nothing.
    EXPECT_EQ(content.findControl("strip main/ch1"), PageLayout::strip(kPage, 4));
    // The values of the same channels keep the page; the start page and back begin anew.
    show();
    EXPECT_EQ(content.getChannelPage(), 2);
    // Leaving the host page forgets the channel page. Just showing the same channels again does
    // not, or a reader on page 3 would be thrown back at each new value.
    content.showStartPage(StartPageModel());
    show();
    EXPECT_EQ(content.getChannelPage(), 0);
}

TEST_F(HostPageTest, AWheelOverAFaderStepsItAsAnEdit) {
    build(1);
    show();
    const Rect fader = content.findControl("fader channel/ch1");
    // Five lines give 0.35 from 0.25, a step of 0.02 for each line. They arrive as one event and
    // make one edit with one change.
    EXPECT_TRUE(content.handleWheel(MouseWheelEvent(centre(fader), 0, -5)));  // five lines up
    EXPECT_NEAR(parameter("mixer/channel/ch1/volume")->getNormalized(), 0.35f, 1e-5);
    EXPECT_EQ(edits, (std::vector<std::string>{"begin volume", "volume changed", "end volume"}));
    EXPECT_FALSE(content.handleWheel(MouseWheelEvent({4, 4}, 0, 1)));
}


//------------------------------------------------------------------------------------------
// The mixer's views and the inspector
//------------------------------------------------------------------------------------------

// A page of a mixer with its views and its inspector: count tracks of "mixer/channel" and the
// main bus, the view "channels" shown.
HostPageModel mixerPage(int32 count, const std::string& inspected = "") {
    // Makes a model without a host's tree, for the tests that look at layout, colours and actions.
    // Shown with a null tree its sliders and buttons change no parameter.
    HostPageModel page;
    page.title = "Mix";
    page.hasMixerViews = true;
    page.hasInspector = true;
    // Runs one past count on purpose: the last round adds the main bus. A count of 0 thus still
    // gives one strip, and a test that wants none clears the channels itself.
    for (int32 i = 0; i <= count; i++) {
        ChannelStrip strip;
        strip.group = i < count ? "channel" : "main";
        strip.name = "ch" + std::to_string(i < count ? i + 1 : 1);
        strip.label = i < count ? "Track " + std::to_string(i + 1) : "Main";
        page.channels.push_back(strip);
        if (strip.path() == inspected) {
            page.inspectedPath = inspected;
            page.inspectedLabel = strip.label;
        }
    }
    // Reached when a path was asked for but belongs to none of the strips made above. The page
    // then has an inspected channel that it names but cannot light.
    if (page.inspectedPath.empty() && !inspected.empty()) {
        // A channel of another view.
        page.inspectedPath = inspected;
        page.inspectedLabel = "Elsewhere";
    }
    return page;
}

// Upright, the markers open in a sheet over the strips: a tap on a marker recalls it and
// closes the sheet, as do "Close" and Escape; sideways the markers have their list and no sheet.
TEST(MarkersSheetTest, TheUprightPagesMarkersOpenInASheet) {
    const Rect upright{0, 0, 480, 800};
    std::vector<std::string> log;
    PageActions actions;
    // Sets the one action this test needs. The log is declared before both pages, which keep a
    // reference to it through this callback.
    actions.recallMarker = [&log](int32 index) { log.push_back("recall " + std::to_string(index)); };
    PageContent content(upright, actions);
    HostPageModel model = mixerPage(4);
    model.markers = {{"1.1.1", "Intro"}, {"9.1.1", "Verse"}, {"17.1.1", "Chorus"}};
    content.showHostPage(model, nullptr);
    const Rect button = content.findControl("markers button");
    ASSERT_FALSE(button.isEmpty());
    EXPECT_TRUE(content.findControl("markers").isEmpty()) << "no room for a list beside the strips";
    EXPECT_FALSE(content.findControl("fader channel/ch1").isEmpty());

    // Finds a row by the list's place at the time of the call, so use it while the sheet is open.
    // Upright the list has no rectangle before that. Index 1 lies one header and one row below the
    // list's top.
    auto marker = [&](int32 index) {
        const Rect list = content.findControl("markers");
        const int32 top = list.top + PageLayout::kListHeaderHeight + index * PageLayout::kMarkerRowHeight;
        return centre({list.left, top, list.right, top + PageLayout::kMarkerRowHeight});
    };
    // Opens the sheet and checks what it changes. An ASSERT that fails in here leaves the lambda
    // and not the test, so the lines after the call still run.
    auto open = [&] {
        tap(content, centre(button));
        ASSERT_TRUE(content.isMarkersSheetShown());
        const Rect sheet = content.findControl("markers sheet");
        EXPECT_EQ(sheet, PageLayout::markersSheet(upright));
        // The list lies wholly inside the sheet if cutting it to the sheet changes nothing.
        EXPECT_EQ(content.findControl("markers").intersected(sheet), content.findControl("markers"));
        EXPECT_TRUE(content.findControl("fader channel/ch1").isEmpty()) << "the sheet takes the strips' place";
        EXPECT_EQ(content.findControl("markers button"), button) << "the button stays where it was";
    };
    open();
    tap(content, marker(1));
    EXPECT_EQ(log, std::vector<std::string>{"recall 1"});
    EXPECT_FALSE(content.isMarkersSheetShown());
    EXPECT_FALSE(content.findControl("fader channel/ch1").isEmpty());

    open();
    tap(content, centre(content.findControl("markers close")));
    EXPECT_FALSE(content.isMarkersSheetShown());
    open();
    // The key is taken, which keeps Escape from also acting on something outside the page while
    // the sheet is open.
    EXPECT_TRUE(content.handleKey(KeyEvent(KeyEvent::kKeyDown, 0, 27)));
    EXPECT_FALSE(content.isMarkersSheetShown());
    open();
    tap(content, centre(button));  // the button closes it too
    EXPECT_FALSE(content.isMarkersSheetShown());
    // The log still holds the one marker tapped: closing by the close button, by Escape or by the
    // button that opened the sheet recalls nothing.
    EXPECT_EQ(log, std::vector<std::string>{"recall 1"});

    // The same model on the wide page. Asking for the sheet there has no effect, as its rectangle
    // is empty, and the list beside the strips stays.
    PageContent sideways(kPage, actions);
    sideways.showHostPage(model, nullptr);
    EXPECT_TRUE(sideways.findControl("markers button").isEmpty());
    EXPECT_TRUE(PageLayout::markersSheet(kPage).isEmpty());
    sideways.showMarkersSheet(true);
    EXPECT_TRUE(sideways.findControl("markers sheet").isEmpty());
    EXPECT_FALSE(sideways.findControl("markers").isEmpty());
}


// Compares the four parts one by one, opacity included, so a half transparent version of a colour
// does not pass for it.
bool sameColor(const Color& a, const Color& b) {
    return a.getRed() == b.getRed() && a.getGreen() == b.getGreen() && a.getBlue() == b.getBlue() &&
           a.getAlpha() == b.getAlpha();
}

TEST(MixerPageTest, TheTabsStandAboveTheStripsTheShownViewIsActiveAndATapChoosesAView) {
    ActionLog log;
    PageContent content(kPage, log.actions());
    HostPageModel page = mixerPage(2);
    // Views count from 0, so 1 is Inputs, and the second tab is the lit one in the loop below.
    page.mixerView = 1;
    content.showHostPage(page, nullptr);
    const PageTheme theme = content.getTheme();

    auto port = drawn(content);
    const char* titles[] = {"Channels", "Inputs", "Outputs"};
    for (int32 view = 0; view < kMixerViewCount; view++) {
        SCOPED_TRACE(titles[view]);
        // The control is named by the view's word and shows a title of its own, so the two are
        // checked apart.
        const Rect tab = content.findControl(std::string("tab ") + kMixerViews[view].word);
        EXPECT_EQ(tab, PageLayout::mixerTab(kPage, view));
        EXPECT_LE(tab.bottom, PageLayout::strip(kPage, 0).top) << "above the strips";
        EXPECT_GE(tab.getHeight(), 40) << "a fingertip high";
        const std::vector<Color> fills = fillsAt(*port, GraphicsCall::kFillRoundRect, tab);
        // One fill, so the colour compared is the one that is seen and not one covered by another.
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_TRUE(sameColor(fills[0], view == 1 ? theme.buttonActive : theme.button));
        const auto texts = stringsIn(*port, tab);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].first, titles[view]);
    }

    // A tap acts on the release over the tab; a press that slides off it does nothing.
    tap(content, centre(PageLayout::mixerTab(kPage, 2)));
    tap(content, centre(PageLayout::mixerTab(kPage, 0)));
    content.handleMouse(MouseEvent(MouseEvent::kMouseDown, centre(PageLayout::mixerTab(kPage, 1)), kLeftButton));
    // Released over the place of a fourth strip, which this page of three strips does not have.
    // The tab was pressed but not released over, so no view is chosen.
    content.handleMouse(MouseEvent(MouseEvent::kMouseUp, centre(PageLayout::strip(kPage, 3))));
    EXPECT_EQ(log.entries, (std::vector<std::string>{"view 2", "view 0"}));

    // The view the mixer shows next is the active tab.
    page.mixerView = 2;
    // The taps above only asked for a view. The lit tab changes when a model with the new view is
    // shown, so the page shows what the mixer has and not what was asked for.
    content.showHostPage(page, nullptr);
    port = drawn(content);
    EXPECT_TRUE(sameColor(fillsAt(*port, GraphicsCall::kFillRoundRect, PageLayout::mixerTab(kPage, 2)).at(0),
                          theme.buttonActive));
    EXPECT_TRUE(sameColor(fillsAt(*port, GraphicsCall::kFillRoundRect, PageLayout::mixerTab(kPage, 1)).at(0),
                          theme.button));
}

TEST(MixerPageTest, AMixerWithoutViewsOrInspectorShowsNeitherAndGainingThemMakesThePageAnew) {
    PageContent content(kPage, PageActions());
    HostPageModel page = mixerPage(1);
    page.hasMixerViews = false;
    page.hasInspector = false;
    content.showHostPage(page, nullptr);
    for (const char* name : {"tab channels", "tab inputs", "tab outputs", "inspector", "inspector previous",
                             "inspector next"})
        EXPECT_EQ(content.findControl(name), Rect()) << name;
    // A tap where a tab would be does nothing, and there is no action to call.
    EXPECT_FALSE(content.handleMouse(MouseEvent(MouseEvent::kMouseDown, centre(PageLayout::mixerTab(kPage, 1)), kLeftButton)));

    // Views and inspector are two separate parts. Gaining the first brings the tabs and leaves the
    // inspector absent, and each step has to make new controls, as the names of the controls
    // change.
    page.hasMixerViews = true;
    content.showHostPage(page, nullptr);
    EXPECT_EQ(content.findControl("tab inputs"), PageLayout::mixerTab(kPage, 1));
    EXPECT_EQ(content.findControl("inspector"), Rect());
    page.hasInspector = true;
    content.showHostPage(page, nullptr);
    EXPECT_EQ(content.findControl("inspector"), PageLayout::inspectorBox(kPage));
    // Without actions a tap on a tab or a label is taken and does nothing.
    tap(content, centre(PageLayout::mixerTab(kPage, 1)));
    tap(content, centre(content.findControl("label channel/ch1")));
}

TEST(MixerPageTest, ATapOnAStripsLabelFocusesItsChannelAndTheInspectorShowsTheInspected) {
    ActionLog log;
    PageContent content(kPage, log.actions());
    content.showHostPage(mixerPage(2), nullptr);
    const PageTheme theme = content.getTheme();

    // Two channels come before the main bus, so its label is on the strip at index 2.
    const Rect label = content.findControl("label main/ch1");
    EXPECT_EQ(label, PageLayout::stripLabel(PageLayout::strip(kPage, 2)));
    tap(content, centre(label));
    // The corner of the label, two pixels in, works as well as its middle: the touch area is the
    // whole rectangle and not just the text.
    tap(content, {label.left + 2, label.top + 2});
    // The fader and pan beneath the label are no label.
    tap(content, centre(content.findControl("pan channel/ch1")));
    EXPECT_EQ(log.entries, (std::vector<std::string>{"focus mixer/main/ch1", "focus mixer/main/ch1"}));

    // None inspected: the line says so, and no label is lit.
    auto port = drawn(content);
    const Rect box = content.findControl("inspector");
    // The line has the room of the view mode the mixer lacks: its caption shows.
    EXPECT_EQ(stringsIn(*port, box),
              (std::vector<std::pair<std::string, Color>>{{"Inspector", theme.dimText}, {"none", theme.dimText}}));
    for (const char* name : {"label channel/ch1", "label channel/ch2", "label main/ch1"})
        EXPECT_TRUE(fillsAt(*port, GraphicsCall::kFillRoundRect, content.findControl(name)).empty()) << name;

    // The mixer inspects the main bus: its label is lit and named in the inspector line.
    content.showHostPage(mixerPage(2, "mixer/main/ch1"), nullptr);
    port = drawn(content);
    EXPECT_EQ(stringsIn(*port, box),
              (std::vector<std::pair<std::string, Color>>{{"Inspector", theme.dimText}, {"Main", theme.text}}));
    // The lit face is 4 pixels narrower than the label on either side, so it is looked for at that
    // smaller rectangle.
    const std::vector<Color> lit = fillsAt(*port, GraphicsCall::kFillRoundRect,
                                           {label.left + 4, label.top, label.right - 4, label.bottom});
    ASSERT_EQ(lit.size(), 1u);
    EXPECT_TRUE(sameColor(lit[0], theme.buttonActive));
    const auto labelTexts = stringsIn(*port, label);
    ASSERT_EQ(labelTexts.size(), 1u);
    EXPECT_EQ(labelTexts[0].first, "Main");
    // The text turns white on the lit face, whatever the theme's text colour is.
    EXPECT_TRUE(sameColor(labelTexts[0].second, Color(0xFF, 0xFF, 0xFF)));
    const Rect other = content.findControl("label channel/ch1");
    EXPECT_TRUE(fillsAt(*port, GraphicsCall::kFillRoundRect, {other.left + 4, other.top, other.right - 4, other.bottom})
                    .empty());
}

// Previous and next step through the view's channels and stop at its ends; from no inspected
// channel of the view both go to the first. A button that would do nothing is dim.
TEST(MixerPageTest, PreviousAndNextFocusTheNeighbouringStripAndStopAtTheEnds) {
    struct Case {
        const char* inspected;
        const char* previous;  // what a tap on "<" focuses; null: nothing
        const char* next;
    };
    // For the second case the inspected channel is an input and not in the view shown. There is no
    // neighbour to step from, so both buttons lead to the first strip, just as with nothing
    // inspected.
    const Case cases[] = {
        {"", "mixer/channel/ch1", "mixer/channel/ch1"},
        {"mixer/input/ch3", "mixer/channel/ch1", "mixer/channel/ch1"},
        {"mixer/channel/ch1", nullptr, "mixer/channel/ch2"},
        {"mixer/channel/ch2", "mixer/channel/ch1", "mixer/main/ch1"},
        {"mixer/main/ch1", "mixer/channel/ch2", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inspected);
        ActionLog log;
        PageContent content(kPage, log.actions());
        content.showHostPage(mixerPage(2, c.inspected), nullptr);
        const PageTheme theme = content.getTheme();
        auto port = drawn(content);
        // Both buttons are tapped on the same page without showing a new model in between. With
        // ch2 inspected the first tap asks for ch1 and the second still for the main bus: the step
        // starts from the model's channel, not from the one last asked for.
        for (const bool next : {false, true}) {
            const char* expected = next ? c.next : c.previous;
            const Rect button = PageLayout::inspectorButton(kPage, next);
            EXPECT_EQ(content.findControl(next ? "inspector next" : "inspector previous"), button);
            const auto texts = stringsIn(*port, button);
            ASSERT_EQ(texts.size(), 1u);
            // The dimmed text goes together with a tap that does nothing, so what the button shows
            // and what it does cannot drift apart.
            EXPECT_TRUE(sameColor(texts[0].second, expected ? theme.text : theme.dimText)) << texts[0].first;

            log.entries.clear();
            tap(content, centre(button));
            EXPECT_EQ(log.entries, expected ? std::vector<std::string>{std::string("focus ") + expected}
                                            : std::vector<std::string>{});
        }
    }

    // An empty view has nothing to step to.
    ActionLog log;
    PageContent content(kPage, log.actions());
    HostPageModel empty = mixerPage(0);
    // The maker adds the main bus even for a count of 0, so the strips are removed by hand to get
    // a view with none.
    empty.channels.clear();
    content.showHostPage(empty, nullptr);
    tap(content, centre(PageLayout::inspectorButton(kPage, true)));
    tap(content, centre(PageLayout::inspectorButton(kPage, false)));
    EXPECT_TRUE(log.entries.empty());
}

TEST(MixerPageTest, AStepToAStripOfAnotherChannelPageShowsThatPage) {
    ActionLog log;
    PageContent content(kPage, log.actions());
    // Channel 6 is the last strip of the first page, so its next neighbour is out of sight.
    content.showHostPage(mixerPage(16, "mixer/channel/ch6"), nullptr);  // 6 strips a page
    ASSERT_EQ(content.getChannelPage(), 0);
    tap(content, centre(PageLayout::inspectorButton(kPage, true)));
    // The page turns on the tap itself, before a model with the new inspected channel arrives.
    // Otherwise the strip asked for would stay hidden until the host answered.
    EXPECT_EQ(content.getChannelPage(), 1);
    EXPECT_EQ(content.findControl("label channel/ch7"), PageLayout::stripLabel(PageLayout::strip(kPage, 0)));
    // The host's answer, with ch7 inspected. It keeps the second page, and a step back from there
    // must turn to the first page again.
    content.showHostPage(mixerPage(16, "mixer/channel/ch7"), nullptr);
    tap(content, centre(PageLayout::inspectorButton(kPage, false)));
    EXPECT_EQ(content.getChannelPage(), 0);
    EXPECT_EQ(log.entries, (std::vector<std::string>{"focus mixer/channel/ch7", "focus mixer/channel/ch6"}));
}

// A host page with two channels, drawn, then one value changed: only the controls that show it
// are drawn again (a meter tick draws the meter alone).
//------------------------------------------------------------------------------------------
// View modes, slots, the slot inspector and the icon chooser
//------------------------------------------------------------------------------------------

HostPageModel sectionPage(int32 mixerView, int32 mode) {
    // The mixer page with its mode buttons, icon chooser and, in a mode that has a folder, two
    // slots on the first strip. The other strips get none, so tests can compare a strip with rows
    // and one without. The mode must be a valid index of kViewModes.
    HostPageModel page = mixerPage(2, "mixer/channel/ch1");
    page.mixerView = mixerView;
    page.hasViewModes = true;
    page.hasIconChooser = true;
    page.viewMode = mode;
    // The fader mode has no folder and so no slots. This check also keeps a null pointer out of
    // the string made below it.
    if (kViewModes[mode].folder) {
        const std::string folder = std::string("mixer/channel/ch1/") + kViewModes[mode].folder;
        // The first slot is switched on and selected, the second neither. These two are enough to
        // see the lit face and the dimmed text next to each other.
        page.channels[0].slots = {{folder + "/slot1", "Equalizer", "", true, true},
                                  {folder + "/slot2", "Compressor", "", false, false}};
    }
    return page;
}

TEST(MixerSectionTest, TheModeButtonsAreTheViewsModesAndTheStripsShowTheSlotRowsOfTheMode) {
    struct Case {
        int32 mixerView, mode;
        std::vector<std::string> modes;
        bool rows;
    };
    // The modes on offer depend on the view: sends and cue mix for channels, post for outputs, and
    // just fader and inserts for inputs. The last field tells whether the strips have slot rows
    // above their pan.
    const Case cases[] = {
        {0, kFaderMode, {"fader", "inserts", "sends", "cuemix"}, false},
        {0, kSendsMode, {"fader", "inserts", "sends", "cuemix"}, true},
        {1, kInsertsMode, {"fader", "inserts"}, true},
        {2, kPostMode, {"fader", "inserts", "post"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mixerView) + " " + kViewModes[c.mode].word);
        ActionLog log;
        PageContent content(kPage, log.actions());
        content.showHostPage(sectionPage(c.mixerView, c.mode), nullptr);
        const PageTheme theme = content.getTheme();
        std::vector<std::string> modes;
        // Takes the names that begin with "mode " and cuts those five characters off. The order is
        // that of the controls, so the order of the buttons is checked as well.
        for (const std::string& name : content.getControlNames())
            if (name.rfind("mode ", 0) == 0)
                modes.push_back(name.substr(5));
        EXPECT_EQ(modes, c.modes);

        auto port = drawn(content);
        for (int32 mode = 0; mode < kViewModeCount; mode++) {
            const Rect button = content.findControl(std::string("mode ") + kViewModes[mode].word);
            // A mode the view does not offer has no control and an empty rectangle. Which ones
            // must be there was already settled by comparing the names.
            if (button.isEmpty())
                continue;
            EXPECT_EQ(button, PageLayout::viewModeButton(kPage, mode));
            const std::vector<Color> fills = fillsAt(*port, GraphicsCall::kFillRoundRect, button);
            ASSERT_EQ(fills.size(), 1u);
            EXPECT_TRUE(sameColor(fills[0], mode == c.mode ? theme.buttonActive : theme.button)) << mode;
        }

        const Rect strip = PageLayout::strip(kPage, 0);
        // The height the rows take from the strip, 0 rows or the full section. Fader and pan must
        // start below it, also on a strip that has fewer slots than rows.
        const int32 section = PageLayout::sectionHeight(c.rows);
        EXPECT_EQ(content.findControl("fader channel/ch1"), PageLayout::fader(strip, section));
        EXPECT_EQ(content.findControl("pan channel/ch1"), PageLayout::panSlider(strip, section));
        const Rect first = content.findControl("slot channel/ch1 1");
        const Rect second = content.findControl("slot channel/ch1 2");
        // Without rows the slot checks do not apply, and the taps at the end of the loop would
        // have no slot to fall on.
        if (!c.rows) {
            EXPECT_TRUE(first.isEmpty());
            continue;
        }
        EXPECT_EQ(first, PageLayout::slotRow(strip, 0));
        EXPECT_EQ(second, PageLayout::slotRow(strip, 1));
        EXPECT_GE(first.getHeight(), 40) << "a fingertip high";
        // The second strip has an empty list of slots, so it gets no control to tap even though
        // the mode keeps room for rows.
        EXPECT_TRUE(content.findControl("slot channel/ch2 1").isEmpty()) << "a strip without slots";
        // The selected slot is lit, a switched-off one dim.
        EXPECT_TRUE(sameColor(fillsAt(*port, GraphicsCall::kFillRoundRect, first).at(0), theme.buttonActive));
        EXPECT_TRUE(sameColor(fillsAt(*port, GraphicsCall::kFillRoundRect, second).at(0), theme.button));
        // The switched-off slot keeps its name and is told from the others by the dimmed colour
        // alone.
        EXPECT_EQ(stringsIn(*port, second),
                  (std::vector<std::pair<std::string, Color>>{{"Compressor", theme.dimText}}));

        // The two taps show the two kinds of answer: a slot is named by its full path with the
        // mode's folder in it, a mode by its index.
        tap(content, centre(second));
        tap(content, centre(content.findControl("mode fader")));
        const std::string folder = kViewModes[c.mode].folder;
        EXPECT_EQ(log.entries,
                  (std::vector<std::string>{"slot mixer/channel/ch1/" + folder + "/slot2", "mode 0"}));
    }
}

TEST(MixerSectionTest, TheSlotInspectorShowsTheSlotAndItsButtonsCallTheActions) {
    struct Case {
        const char* kind;
        bool canToggle, canRemove, on;
        std::vector<std::string> controls;
        std::vector<std::string> taps;
    };
    const std::string path = "mixer/channel/ch1/inserts/slot1";
    // An insert can be switched and removed. The other kind can be neither, so its box has just
    // the close button, and the buttons it lacks must be absent and not merely dim.
    const Case cases[] = {
        {"Insert", true, true, true, {"slot inspector", "slot on", "slot remove", "slot close"},
         {"toggle " + path, "remove " + path, "close slot"}},
        {"Remote FX", false, false, true, {"slot inspector", "slot close"}, {"close slot"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ActionLog log;
        PageContent content(kPage, log.actions());
        HostPageModel page = sectionPage(0, kInsertsMode);
        page.slotInspector = {true, path, "Equalizer", c.kind, "", c.on, c.canToggle, c.canRemove};
        content.showHostPage(page, nullptr);
        const PageTheme theme = content.getTheme();
        std::vector<std::string> names;
        // Leaves the strips' own slot rows and the hints out, as their names begin with the same
        // word. What remains are the inspector's box and its buttons, in the order in which they
        // were made.
        for (const std::string& name : content.getControlNames())
            if (name.rfind("slot ", 0) == 0 && name.rfind("slot channel/", 0) != 0 && name.rfind("slot hint ", 0) != 0)
                names.push_back(name);
        EXPECT_EQ(names, c.controls);
        const Rect box = content.findControl("slot inspector");
        EXPECT_EQ(box, PageLayout::slotInspectorBox(kPage));

        auto port = drawn(content);
        // Over the markers beneath: the slot's name, then its kind.
        auto texts = stringsIn(*port, box);
        // The box lies over the markers' list, whose texts may fall inside the same area. The
        // search therefore starts at the slot's name instead of taking the first text found.
        const auto name = std::find_if(texts.begin(), texts.end(), [](const auto& t) { return t.first == "Equalizer"; });
        ASSERT_NE(name, texts.end());
        // Makes sure there is a text after the name before it is read on the next line.
        ASSERT_NE(name + 1, texts.end());
        EXPECT_EQ((name + 1)->first, c.kind);
        EXPECT_TRUE(sameColor(name->second, theme.text));
        if (c.canToggle)
            EXPECT_TRUE(sameColor(fillsAt(*port, GraphicsCall::kFillRoundRect, content.findControl("slot on")).at(0),
                                  theme.buttonActive))
                << "on";

        // A press on the box takes no marker beneath; the buttons act.
        tap(content, {box.left + 10, box.top + 10});
        // The same three names serve both cases. A button the case does not have is skipped, since
        // the middle of an empty rectangle would be a tap on the page's corner.
        for (const char* name : {"slot on", "slot remove", "slot close"})
            if (!content.findControl(name).isEmpty())
                tap(content, centre(content.findControl(name)));
        EXPECT_EQ(log.entries, c.taps);
    }
}

TEST(MixerSectionTest, TheIconChooserShowsCategoriesAndIconsAndItsTapsCallTheActions) {
    ActionLog log;
    PageContent content(kPage, log.actions());
    content.showHostPage(sectionPage(0, kFaderMode), nullptr);
    const PageTheme theme = content.getTheme();

    // The inspector line's icon opens the chooser, and says so: its title, and its words for
    // whoever cannot see it; it is a touch target.
    const Rect icon = content.findControl("icon");
    EXPECT_EQ(icon, PageLayout::inspectorIcon(kPage));
    EXPECT_GE(icon.getWidth(), kMinTouchSize);
    EXPECT_GE(icon.getHeight(), kMinTouchSize);
    EXPECT_EQ(content.getControlText("icon", kViewTitle), "Choose the channel's icon");
    std::vector<std::string> iconTexts;
    // The port is gone once the texts have been gathered, which is fine as they were copied out of
    // it.
    for (const auto& text : stringsIn(*drawn(content), icon))
        iconTexts.push_back(text.first);
    EXPECT_EQ(iconTexts, std::vector<std::string>{"Icon"});
    tap(content, centre(icon));
    EXPECT_EQ(log.entries, std::vector<std::string>{"icons"});
    log.entries.clear();

    IconChooserModel chooser;
    chooser.available = true;
    chooser.categories = {"All", "Drums", "Keys"};
    // Indexes in the model count from 0 and the names of the controls from 1: category 2 is
    // "Keys", the control "icon category 3", and picked 1 is "synth", the control "icon 2".
    chooser.category = 2;
    // The icons have titles but no images. The cells must still be made, titled and lit.
    chooser.icons = {{"piano", nullptr}, {"synth", nullptr}};
    chooser.picked = 1;
    // The chooser has a model of its own and goes over the host page, which is not shown again for
    // it.
    content.showIconChooser(chooser);
    EXPECT_TRUE(content.isIconChooserShown());
    EXPECT_EQ(content.findControl("icon chooser"), PageLayout::iconChooserBox(kPage));
    EXPECT_EQ(content.findControl("icon category 3"), PageLayout::iconCategory(kPage, 2));
    EXPECT_EQ(content.findControl("icon 2"), PageLayout::iconCell(kPage, 1));
    EXPECT_TRUE(content.findControl("icon category 4").isEmpty());
    EXPECT_TRUE(content.findControl("icon 3").isEmpty());

    auto port = drawn(content);
    for (int32 row = 0; row < 3; row++) {
        const Rect category = content.findControl("icon category " + std::to_string(row + 1));
        EXPECT_TRUE(sameColor(fillsAt(*port, GraphicsCall::kFillRoundRect, category).at(0),
                              row == 2 ? theme.buttonActive : theme.button))
            << row;
    }
    // The picked icon's cell is lit, and each cell is titled.
    for (int32 index = 0; index < 2; index++) {
        const Rect cell = content.findControl("icon " + std::to_string(index + 1));
        // The image's place in a cell: 16 pixels in from either side and from 4 to 44 below the
        // top. In a cell 72 wide that is a square of 40, and the title has the room under it.
        const Rect image{cell.left + 16, cell.top + 4, cell.right - 16, cell.top + 44};
        EXPECT_TRUE(sameColor(fillsAt(*port, GraphicsCall::kFillRoundRect, image).at(0),
                              index == 1 ? theme.buttonActive : theme.button))
            << index;
        const auto texts = stringsIn(*port, cell);
        // The title is the last text drawn in the cell, so it is the one on top if the cell draws
        // anything before it.
        EXPECT_EQ(texts.back().first, chooser.icons[size_t(index)].title);
    }

    tap(content, centre(content.findControl("icon category 2")));
    tap(content, centre(content.findControl("icon 1")));
    // Reset is logged as "pick -1", the same action as a choice of an icon with an index that
    // stands for none.
    tap(content, centre(content.findControl("icon reset")));
    tap(content, centre(content.findControl("icon close")));
    const Rect box = content.findControl("icon chooser");
    tap(content, {box.left + 20, box.bottom - 20});  // inside the box: nothing
    // Twenty pixels left of the box is still on the page. A press there asks to close the chooser,
    // like the close button.
    tap(content, {box.left - 20, box.top + 20});     // beside it
    // The close action is logged twice, since the page does not close the chooser itself. It stays
    // up after the first request and goes when a model that is not available is shown.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"category 1", "pick 0", "pick -1", "close icons", "close icons"}));

    content.showIconChooser(IconChooserModel());
    EXPECT_FALSE(content.isIconChooserShown());
    EXPECT_TRUE(content.findControl("icon chooser").isEmpty());
    // The strips have their rectangles again, so the host page beneath was kept and did not have
    // to be shown anew.
    EXPECT_FALSE(content.findControl("fader channel/ch1").isEmpty());
}

TEST(HostPageRedrawTest, AChangeDrawsOnlyTheControlsThatShowIt) {
    // The model the cases start from. The parts that the cases change must be present in it, such
    // as a marker and the tabs, as a change that adds controls would make a new page and redraw
    // everything.
    HostPageModel base;
    base.title = "Demo";
    base.tempo = "120";
    base.primaryPosition = "0:00.000";
    base.markers = {{"1.1.1", "Intro"}};
    base.hasMixerViews = true;
    base.hasInspector = true;
    for (const char* name : {"ch1", "ch2"}) {
        ChannelStrip strip;
        strip.group = "channel";
        strip.name = name;
        strip.label = name;
        base.channels.push_back(strip);
    }
    struct Case {
        const char* what;
        std::function<void(HostPageModel&)> change;
        std::vector<std::string> controls;  // drawn again
    };
    // A case names the controls expected to be drawn again. Buttons that stand in one group are
    // drawn together, so a mute brings the solo beside it along, and playing brings the row of
    // transport and page buttons.
    const Case cases[] = {
        {"level", [](HostPageModel& m) { m.channels[0].level = 0.5f; }, {"meter channel/ch1"}},
        {"second level", [](HostPageModel& m) { m.channels[1].level2 = 0.5f; }, {"meter channel/ch2"}},
        // Another meter count builds the meter's bitmaps anew; its scale stays.
        {"stereo", [](HostPageModel& m) { m.channels[1].stereo = true; }, {"meter channel/ch2"}},
        {"volume", [](HostPageModel& m) { m.channels[1].volume = 0.5f; }, {"fader channel/ch2"}},
        {"volume text", [](HostPageModel& m) { m.channels[1].volumeText = "-3 dB"; }, {"value channel/ch2"}},
        {"pan", [](HostPageModel& m) { m.channels[0].pan = 0.f; }, {"pan channel/ch1"}},
        {"mute",
         [](HostPageModel& m) { m.channels[0].mute = true; },
         {"mute channel/ch1", "solo channel/ch1"}},
        {"position", [](HostPageModel& m) { m.primaryPosition = "0:01.000"; }, {"position"}},
        {"tempo", [](HostPageModel& m) { m.tempo = "121"; }, {"tempo"}},
        {"title", [](HostPageModel& m) { m.title = "Song"; }, {"title"}},
        {"markers",
         [](HostPageModel& m) {
             m.markers.push_back({"9.1.1", "Outro"});
         },
         {"markers"}},
        {"progress", [](HostPageModel& m) { m.progress = true; }, {"busy"}},
        {"playing", [](HostPageModel& m) { m.playing = true; }, {"back", "keyboard", "lyrics", "play", "stop", "record"}},
        {"mixer view", [](HostPageModel& m) { m.mixerView = 2; }, {"tab channels", "tab inputs", "tab outputs"}},
        {"inspected",
         [](HostPageModel& m) {
             m.inspectedPath = "mixer/channel/ch2";
             m.inspectedLabel = "ch2";
         },
         {"label channel/ch2", "inspector previous", "inspector", "inspector next"}},
        {"label", [](HostPageModel& m) { m.channels[0].label = "Kick"; }, {"label channel/ch1"}},
        {"colour", [](HostPageModel& m) { m.channels[0].color = Color(0xFF, 0x80, 0x00); }, {"strip channel/ch1"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // A new page for each case, drawn once, so that nothing is left over from the change
        // before and the invalid part comes from this change alone.
        PageContent content(kPage, PageActions());
        content.showHostPage(base, nullptr);
        drawn(content);
        HostPageModel changed = base;
        test.change(changed);
        content.showHostPage(changed, nullptr);

        Rect expected;
        // The expected area is the smallest rectangle around the named controls. The first is
        // taken as it is, so that an empty rectangle at the corner is not joined in.
        for (const std::string& name : test.controls)
            expected = expected.isEmpty() ? content.findControl(name) : expected.united(content.findControl(name));
        Rect invalid;
        IView& root = content.getRoot();
        // The root may keep the changed area as one rectangle or as several. Joining them the same
        // way makes the comparison independent of that.
        for (int32 i = 0; i < root.countInvalidRects(); i++)
            invalid = invalid.isEmpty() ? root.getInvalidRect(i) : invalid.united(root.getInvalidRect(i));
        EXPECT_EQ(invalid, expected);
    }
}


// Alerts go over the page.
class PageAlertHost : public Unknown, public IAlertHost {
public:
    // Lets alerts open inside the page under test instead of a real window. The page is held by
    // reference, so it must outlive the host.
    explicit PageAlertHost(PageContent& content) : content(content) {}
    // The host keeps its count of references through Unknown, and queryInterface below adds the
    // alert interface to what Unknown answers for.
    QUORIX_UNKNOWN_FORWARD(Unknown)
    IView* getAlertParent() override { return &content.getRoot(); }
    // Runs no modal loop and says so with false. The test asks its question with runAsync and
    // sends the key itself, so it never has to wait here.
    bool runModal(IAsyncOperation&) override { return false; }

private:
    PageContent& content;
};

// Answers for the alert host's interface first and leaves the others to the base. Without this an
// object asked for IAlertHost by its id could not be found to have it.
tresult PageAlertHost::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IAlertHost)
    return Unknown::queryInterface(iid, object);
}

TEST(PageAlertTest, AnAlertCoversThePageTakesItsPressesAndKeysAndStaysOnTopOfANewMakeUp) {
    ActionLog log;
    PageContent content(kPage, log.actions());
    StartPageModel page = makeGalleryStartPage();
    content.showStartPage(page);
    drawn(content);
    auto host = adopt(new PageAlertHost(content));
    // The alert host is one for the whole program. It is taken back at the end of the test, before
    // the page and the host object go, so that a later alert does not reach for them.
    SetAlertHost(host.get());

    AutoPtr<IAlert> alert;
    {
        // The class is made by its id and comes back as a plain pointer with a reference that
        // belongs to the caller. adopt takes that one over without adding another, so it is
        // released once.
        void* object = nullptr;
        ASSERT_EQ(GetPlugInManager()->createInstance(kAlertClass, IAlert::iid, &object), kResultOk);
        alert = adopt(static_cast<IAlert*>(object));
    }
    alert->setQuestion(String::fromASCII("Forget this host?"), 0);
    // The question comes back at once as an operation that is still open. The test holds on to it
    // to read the answer after the key has been pressed.
    AutoPtr<IAsyncOperation> question = adopt(alert->runAsync());
    ASSERT_TRUE(question);
    EXPECT_TRUE(content.needsRedraw());

    // The button is still found by its name and has its old place. The press goes to the alert,
    // which covers the page, so the log stays empty.
    tap(content, centre(content.findControl("demo")));
    EXPECT_TRUE(log.entries.empty()) << "the page's buttons are covered";

    // Another make-up of the page: the new controls go beneath the alert.
    page.hosts.clear();
    content.showStartPage(page);
    auto port = drawn(content);
    // The index of a call tells its depth: what is drawn later lies over what was drawn before.
    // Both start at -1, so a shade that is not drawn at all fails the comparison.
    int32 lastPageText = -1, shade = -1;
    for (int32 i = 0; i < port->countCalls(); i++) {
        const GraphicsCall* call = port->getCall(i);
        if (call->kind == GraphicsCall::kDrawString && call->text == String::fromASCII("Demo"))
            lastPageText = i;
        if (call->kind == GraphicsCall::kFillRect && call->color == kAlertShade)
            shade = i;
    }
    EXPECT_GT(shade, lastPageText) << "the alert is drawn over the page";

    // Escape answers the question with No and completes the operation. The page takes the key
    // while the alert is open and passes it on to it.
    EXPECT_TRUE(content.handleKey(KeyEvent(KeyEvent::kKeyDown, 0, 27)));
    EXPECT_EQ(question->getState(), int32(IAsyncOperation::kCompleted));
    Variant answer;
    question->getResult(answer);
    EXPECT_EQ(answer.asInt(), IAlert::kNo);

    // The same tap as before, now with an effect. It also shows that the button of the page shown
    // meanwhile is connected to its action.
    tap(content, centre(content.findControl("demo")));
    EXPECT_EQ(log.entries, std::vector<std::string>{"demo"}) << "the page takes presses again";
    SetAlertHost(nullptr);
}

}  // namespace page_views_test
