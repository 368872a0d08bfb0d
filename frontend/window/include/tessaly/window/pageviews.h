// The pages of the program's window as a view tree that paints through any graphics port: the
// start page (why the host shown last was lost at the top, the listed hosts as a list view of
// touch-sized rows with the columns "Name", "Version", "Host" and "State", the error line,
// "Options", "Demo" and "Rescan") and
// an opened host (a title bar with "Back" and, while the host runs a long operation, a "busy"
// badge at its right end; the transport (while the connection is lost, unlit under a banner
// "Connection lost – reconnecting…" with the attempts, the meters silent), the tabs that choose the mixer's view ("Channels",
// "Inputs", "Outputs") and the inspector line (the inspected channel's label between
// previous and next), the visible channels of that view as strips with fader, pan, mute, solo
// and level meter with its dB scale, and the markers as a list view with the columns
// "Position" and "Name").
//
// A tap on a list's column title sorts the rows by that column (again: reversed); a tap on a
// host's row opens that host and selects it, so the list shows the host opened last; a tap on a
// marker selects it and recalls it (recallMarker: the marker menu's item of that marker). Ctrl+C copies the selected row of the shown list to the clipboard.
//
// Beside the tabs, the buttons of the view modes the shown channels have ("Fader", "Inserts",
// "Post", "Sends", "Cue"); outside "Fader" each strip shows the slots of that section as
// touch-sized rows above a shorter fader. A tap on a slot row has the slot inspector show it: a
// box over the top of the markers with the slot's name, kind and level and its buttons (on/off,
// "Remove" for a device, "Close"). The inspector line shows the inspected channel's icon; a tap
// on it opens the icon chooser (categories, the icons of the chosen one; a tap picks an icon,
// "Reset" clears it, a tap outside the box or "Close" closes it).
//
// A tap on a strip's label has the inspector inspect that channel, whose label is then lit;
// previous and next step to the neighbouring strip of the view (they stop at its ends, and
// the channel page follows the step). The tabs show while the mixer offers its views, the
// inspector line while it has an inspector.
//
// A strip's meter is a LevelMeterDisplay (two bars for a stereo channel) with a LevelMeterScale
// beside it, both showing the channel's meter model: the one the channel keeps (found through
// the scale curve of its "level1"), or, for a tree without one, a model of the page's own that
// follows the page's levels. Every showHostPage updates the models, and a model that changed
// draws its meter again; a frame of a meter only copies images. The bitmaps are painted
// through the maker installed (PageMeterBitmaps: cairo), else recorded.
//
// PageContent owns the root view; the page's controls are views of a layer beneath whatever
// else is added to the root (an alert: it covers the page and takes its mouse and key events
// while it is there). Each control is a view whose delegate paints it and takes its mouse
// events. Events come in root coordinates (handleMouse): a press goes to the
// control under it, and every move and the release go to that control until the release.
// A fader, a pan or a send's fader follows the slider mode of the framework's configuration
// ("GUI.Controls.Slider" / "mode", readSliderMode): in Touch a press grabs the control where it
// is (a press without a move changes nothing and sends nothing) and a drag moves it by the
// distance dragged; in Jump a press on the track beside the cap puts the cap there, a press on
// the cap grabs it. A change is one edit of the parameter (begin at the first change, the
// values, end at the release), so that the host's echoes of earlier values wait; the host's
// values come back through the next showHostPage. Mute and solo change on a tap. The pan's
// value is written under it; in the view mode "Sends" each send's row is a small fader of the
// send's "level" (a tap without a change shows the send in the slot inspector).
//
//     PageContent content({0, 0, 1024, 640}, actions);
//     content.showStartPage(readStartPage(manager, reason));  // again whenever it may change
//     content.handleMouse(MouseEvent(MouseEvent::kMouseDown, where, kLeftButton));
//     if (content.needsRedraw())
//         content.draw(port);
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quorix/gui/controls.h"
#include "quorix/gui/view.h"
#include "quorix/params/paramcurve.h"
#include "quorix/params/parameters.h"
#include "tessaly/pages/musicinputpage.h"
#include "tessaly/pages/pagemodels.h"
#include "tessaly/pages/showpage.h"
#include "tessaly/views/lyrics/lyricsmodel.h"
#include "tessaly/views/timeline/arrangeroverview.h"
#include "tessaly/views/meter/meterbitmaps.h"
#include "tessaly/views/meter/meterdisplaymodel.h"
#include "tessaly/window/pageregistry.h"
#include "tessaly/window/pagetheme.h"

namespace Tessaly {
class LyricsSource;
class LyricsDisplaySetup;
}

namespace Quorix {

class Component;

// How a press moves a slider: the framework's configuration value "GUI.Controls.Slider" /
// "mode", bounded into the two modes as the options' list bounds it (0 and below Touch, 1 and
// above Jump).
enum class SliderMode : int32 { kTouch = 0, kJump = 1 };
SliderMode readSliderMode();

// What the page's controls ask of the program.
struct PageActions {
    std::function<void(int32 row)> openHost;  // row of the start page, from 0
    std::function<void()> openDemo;
    std::function<void()> rescan;
    std::function<void()> openOptions;  // the start page's "Options": the options sheet
    std::function<void()> back;  // the host page's "Back": the start page again
    std::function<void(int32 view)> chooseMixerView;          // an index in kMixerViews
    std::function<void(const std::string& path)> focusChannel;  // a shown channel ("mixer/input/ch2")
    std::function<void(int32 mode)> chooseViewMode;             // an index in kViewModes
    std::function<void(const std::string& path)> focusSlot;     // a shown slot's path
    std::function<void(const std::string& path)> toggleSlot;    // the inspected slot's
    std::function<void(const std::string& path)> removeSlot;
    std::function<void()> closeSlotInspector;
    std::function<void()> openIconChooser;  // of the inspected channel
    std::function<void(int32 row)> chooseIconCategory;
    std::function<void(int32 row)> pickIcon;  // -1: no icon
    std::function<void()> closeIconChooser;
    std::function<void()> showCommands;  // the host page's "Commands" (shown only when set)
    // A tapped marker row: the marker's index in the host's marker list (from 0).
    std::function<void(int32 index)> recallMarker;
    // The keyboard page over the host page, and back to the mixer.
    std::function<void()> openKeyboard;
    std::function<void()> closeKeyboard;
    std::function<void(int32 pad, bool pressed)> setPad;  // pad 1 to 16
    std::function<void(float normalized)> setVelocity;
    std::function<void(Wheel wheel, WheelPhase phase, float normalized)> moveWheel;
    // The lyrics page over the host page (lyricspage.cpp), and back to the mixer.
    std::function<void()> openLyrics;
    std::function<void()> closeLyrics;
    // The show page over the host page (the host page's "Show"), and back to the mixer.
    std::function<void()> openShow;
    std::function<void()> closeShow;
    // A control whose parameter the shown host does not have, told when the page is made
    // ("pan channel/ch1: no parameter mixer/channel/ch1/pan").
    std::function<void(const std::string& message)> bindingFailed;
};

// What the show page shows: the show's page model, the song's arranger, markers and chords
// (seconds), the position and the loop, the toggles and the selected player.
struct ShowPageData {
    Tessaly::ShowPageModel page;
    std::string title, chord, time;
    bool totalTime = false;
    bool setList = false;
    int32 selectedPlayer = 0;  // index into page.players
    int32 currentPatch = -1;   // of the selected player
    int32 performancePage = 0;  // the "ShowUI"'s "PerformancePages": 0 players, 1 macro controls
    double position = 0.0;
    double songEnd = 0.0;
    double loopStart = -1.0, loopEnd = -1.0;
    bool loopActive = false;
    std::vector<Tessaly::OverviewBlock> arranger, chords;
    std::vector<Tessaly::OverviewMarker> markers;
    // The lyrics of a page shown with these values (the gallery's); a panel's page shows its
    // "ShowUI"'s lyrics display.
    AutoPtr<Tessaly::LyricsSource> lyrics;
};
// The show page of a panel (a DAW client root): its show, its arrangement and its "ShowUI".
ShowPageData readShowPageData(Component* panel);

// The geometry of the pages, in logical pixels of a page of the given size.
// The parts of the host page that the host and the window have; a part that is not there takes
// no room. The sideways form reads show, lyrics and song strip; the upright one all of them.
struct HostPageParts {
    bool inspector = true;   // the upright inspector's row
    bool viewModes = true;   // the upright view modes' row
    uint32 modes = ~0u;      // the view modes of the mixer view shown, a bit per mode (1 << index)
    bool commands = true;    // the commands button
    bool show = false;       // "Show" in the bar: the host's document is a show
    bool lyrics = false;     // the bar of the song's lyric lines under the transport
    bool songStrip = false;  // the song strip with its ruler: the host has an arrangement
    bool operator==(const HostPageParts&) const = default;
};

struct PageLayout {
    static constexpr int32 kBarHeight = 56;
    static constexpr int32 kMargin = 16;
    static constexpr int32 kButtonHeight = 40;
    static constexpr int32 kRowHeight = 64;  // a host row: a fingertip high and more
    static constexpr int32 kListHeaderHeight = 44;  // the column titles of a list: a tap sorts
    static constexpr int32 kMarkerRowHeight = 44;
    static constexpr int32 kKnobHeight = 24;  // of a fader
    static constexpr int32 kPanTrackHeight = 24;
    static constexpr int32 kPanKnobWidth = 8;
    static constexpr int32 kSendCapWidth = 10;
    // A touch moves a slider only once it has gone this far from the press.
    static constexpr int32 kDragSlop = 4;
    static constexpr int32 kSlotRowHeight = 44;    // a slot row: a fingertip high
    static constexpr int32 kSlotRowGap = 4;
    static constexpr int32 kSlotRows = 4;          // the rows a strip's section shows

    // The start page (its skin form "Window/StartPage"): the program's name in the bar, the
    // buttons, the list, the lost host's notice and the error line.
    static Rect startHeading(const Rect& page);
    static Rect demoButton(const Rect& page);
    static Rect rescanButton(const Rect& page);
    // The host list above the error line: the column titles, then the rows; below the line of
    // a lost host's notice when it shows (notice).
    static Rect hostList(const Rect& page, bool notice = false);
    // Why the host shown last was lost, under the bar.
    static Rect lostLine(const Rect& page);
    // "Options", left of "Demo" (optionsdialog.cpp).
    static Rect optionsButton(const Rect& page);
    static Rect hostRow(const Rect& page, int32 index, bool notice = false);
    // How many host rows fit in the list.
    static int32 countHostRows(const Rect& page, bool notice = false);
    static Rect errorLine(const Rect& page);

    // The host page (its skin forms "Window/HostPage", upright "Window/HostPage.Portrait", and
    // "Window/Strip"); a control that has no room at the page's size is empty. Laid out with
    // the parts of the page built last (it sets them, and they go with it), or, where no page is
    // built (a test driving the window program), with the parts set here.
    static void useHostParts(const HostPageParts& parts);
    static Rect backButton(const Rect& page);
    static Rect hostHeading(const Rect& page);
    // The badge shown while the host is busy, in the bar's right end.
    static Rect busyBadge(const Rect& page);
    // While the connection is lost: the banner over the position and the tempo.
    static Rect connectionBanner(const Rect& page);
    // "Commands", right of "Back" (commandbarview.cpp).
    static Rect commandsButton(const Rect& page);
    // The command bar's sheet: the page under the host page's title bar.
    static Rect commandSheet(const Rect& page);
    static Rect transportButton(const Rect& page, int32 index);  // 0 play, 1 stop, 2 record
    static Rect positionText(const Rect& page);
    static Rect tempoText(const Rect& page);
    static Rect channelPageButton(const Rect& page, bool next);
    // The tab of a mixer view (an index in kMixerViews), left above the strips.
    static Rect mixerTab(const Rect& page, int32 view);
    // The button of a view mode (an index in kViewModes), right of the tabs.
    static Rect viewModeButton(const Rect& page, int32 mode);
    // The inspector line at the right end above the markers, and its buttons at its ends.
    static Rect inspectorBox(const Rect& page);
    static Rect inspectorButton(const Rect& page, bool next);
    // The inspected channel's icon at the line's left end.
    static Rect inspectorIcon(const Rect& page);
    // The slot inspector over the top of the markers, and its buttons (0 on/off, 1 remove,
    // 2 close).
    static Rect slotInspectorBox(const Rect& page);
    static Rect slotInspectorButton(const Rect& page, int32 index);
    // A text row of the inspector ("name", "kind", "state") in a box of that size at 0, 0.
    static Rect slotInspectorRow(const Rect& box, const char* row);
    // The icon chooser, its category rows, its icon cells and its buttons (0 reset, 1 close).
    static Rect iconChooserBox(const Rect& page);
    static Rect iconCategory(const Rect& page, int32 row);
    static Rect iconCell(const Rect& page, int32 index);
    static int32 countIconCells(const Rect& page);
    static Rect iconChooserButton(const Rect& page, int32 index);
    // A part of the chooser's box ("heading", "no icons") in the box's own coordinates, and a
    // part of an icon cell ("image", "title") in the cell's.
    static Rect iconChooserPart(const Rect& page, const char* part);
    static Rect iconCellPart(const Rect& page, const char* part);
    static Rect markerList(const Rect& page);
    // The sheet of the markers over the upright page's strips; empty sideways.
    static Rect markersSheet(const Rect& page);
    // The keyboard page: its button in the host page's bar, the last note line, the pads (index
    // 0 to 15, four rows of four), the velocity slider and the wheels (Wheel as index), the
    // note labels and the keyboard along the bottom.
    static constexpr int32 kKeyboardHeight = 160;
    static Rect keyboardButton(const Rect& page);
    // The lyrics page: its button in the host page's bar, and the lyrics below its own bar.
    static Rect lyricsButton(const Rect& page);
    static Rect lyricsArea(const Rect& page);
    // The host page's "Show" (showpage.cpp), left of "Keyboard", for a host whose document is a
    // show.
    static Rect showButton(const Rect& page);
    // The show page's part of that name ("mixer", "show overview", "song overview", "total time",
    // "set list", "players", "patches", ...), and its patch (or set-list item) cell at an index.
    static Rect showPagePart(const Rect& page, const char* name);
    // Cell index of count in the show page's grid of patches (or items); empty without room.
    static Rect showPatchCell(const Rect& page, int32 index, int32 count);
    static Rect lastNoteText(const Rect& page);
    static Rect padCell(const Rect& page, int32 index);
    static Rect velocitySlider(const Rect& page);
    static Rect wheel(const Rect& page, int32 index);
    static Rect noteLabels(const Rect& page);
    static Rect keyboard(const Rect& page);
    // The normalized value at a height in a vertical slider (its own coordinates).
    static float sliderValueAt(const Rect& slider, int32 y);
    // How many strips fit side by side (at least one), with the parts of the page built last or
    // with the parts given.
    static int32 countStrips(const Rect& page);
    static int32 countStrips(const Rect& page, const HostPageParts& parts);
    // The strip at position index of the shown channel page, and its parts.
    static Rect strip(const Rect& page, int32 index);
    static Rect strip(const Rect& page, int32 index, const HostPageParts& parts);
    // The song's lyric lines under the transport (empty without lyrics).
    static Rect lyricLines(const Rect& page, const HostPageParts& parts);
    // The song strip with its ruler (hostsongstrip.cpp), under the lyric lines.
    static Rect songStrip(const Rect& page, const HostPageParts& parts);
    static Rect stripLabel(const Rect& strip);  // a tap on it inspects the channel
    // The height of a strip's section of slots (none for the faders), and its row index.
    static int32 sectionHeight(bool shown) { return shown ? kSlotRows * (kSlotRowHeight + kSlotRowGap) : 0; }
    static Rect slotRow(const Rect& strip, int32 index);
    // Pan, fader and meter move down by the section's height.
    static Rect panSlider(const Rect& strip, int32 section = 0);
    static Rect fader(const Rect& strip, int32 section = 0);
    static Rect meter(const Rect& strip, int32 section = 0);
    static Rect meterScale(const Rect& strip, int32 section = 0);  // beside the meter
    static Rect faderScale(const Rect& strip, int32 section = 0);  // beside the fader
    static Rect valueLabel(const Rect& strip, int32 section = 0);  // the volume under the fader
    static Rect muteButton(const Rect& strip);
    static Rect soloButton(const Rect& strip);
    // The fader's knob at a normalized value, and the value at a height in the fader (both in
    // the fader's coordinates).
    static Rect faderKnob(const Rect& fader, float value);
    static float faderValueAt(const Rect& fader, int32 y);
    // The pan's knob at a normalized value and the value at x (the pan's coordinates).
    static Rect panKnob(const Rect& pan, float value);
    static float panValueAt(const Rect& pan, int32 x);
    // A send's fader along the bottom of its slot row, its cap at a normalized value and the
    // value at x (all in the row's coordinates).
    static Rect sendFader(const Rect& row);
    // A mark of a strip's scale: its place along the travel (0 the bottom, 1 the top), its
    // label and whether it is unity (0 dB); y is where the scale draws it.
    struct ScaleMark {
        double position = 0;
        std::string label;
        bool unity = false;
        int32 y = 0;
    };
    // The marks of a fader whose volume has that curve: the dB values of a console's fader at
    // the curve's places (the curve's own marks when it gives no gains); none without a curve.
    static std::vector<ScaleMark> faderMarks(IParamCurve* curve);
    // The marks that a scale can label without crowding: each at y = top + (1 - position) *
    // travel, a label of labelHeight pixels kept 2 pixels clear of the next; unity and the
    // ends are kept first, then the others from the top. In order from the top.
    static std::vector<ScaleMark> fitMarks(std::vector<ScaleMark> marks, int32 top, int32 travel, int32 labelHeight,
                                           int32 height);
    // A value as the strip shows it: the host's minus infinity ("-oo", "-inf") as the glyph.
    static std::string valueText(const std::string& hostText);
    static Rect sendCap(const Rect& row, float value);
    static float sendValueAt(const Rect& row, int32 x);
};

class BoundParameter;
struct PageText;
class PageControl;
class PageListView;

// Why the host shown last was lost, kept for the start page until that host, once gone from
// the list, is listed again (or another host is opened).
class LostHostNotice {
public:
    void hostLost(const std::string& hostName, const std::string& reason);
    // The start page's hosts now.
    void follow(const StartPageModel& page);
    void clear() { *this = LostHostNotice(); }
    const std::string& getReason() const { return reason; }

private:
    std::string hostName, reason;
    bool gone = false;  // the host has left the list since
};

// Paints the meters' bitmaps with cairo while it lives (the maker installed before comes back
// when it goes).
class PageMeterBitmaps : public Tessaly::IMeterBitmapMaker {
public:
    PageMeterBitmaps();
    ~PageMeterBitmaps();
    PageMeterBitmaps(const PageMeterBitmaps&) = delete;
    PageMeterBitmaps& operator=(const PageMeterBitmaps&) = delete;

    AutoPtr<IGraphicsPort> beginBitmap(int32 width, int32 height, int32 format, float scale) override;
    AutoPtr<IImage> endBitmap(IGraphicsPort& port, int32 width, int32 height) override;

private:
    Tessaly::IMeterBitmapMaker* previous;
};

class PageContent {
public:
    // The pages come from the registry given (all of the window's pages without one).
    PageContent(const Rect& size, PageActions actions, std::shared_ptr<const PageRegistry> pages = nullptr);
    ~PageContent();
    PageContent(const PageContent&) = delete;
    PageContent& operator=(const PageContent&) = delete;

    IView& getRoot() { return *root; }
    // The page's size: the controls are laid out anew.
    void setSize(int32 width, int32 height);
    Rect getPageRect() const { return pageRect; }
    void setTheme(const PageTheme& theme);
    const PageTheme& getTheme() const { return theme; }

    // Shows the page with these values: what changed is drawn again; controls are made anew
    // only when the page's make-up changed (another page, other hosts or channels).
    void showStartPage(const StartPageModel& model);
    // panel: the tree the controls change (null: the page only shows).
    void showHostPage(const HostPageModel& model, Component* panel);
    bool isHostPageShown() const { return hostShown; }
    // The icon chooser over the host page with these rows; one that is not available closes it.
    void showIconChooser(const IconChooserModel& model);
    bool isIconChooserShown() const { return iconChooser.available; }
    const HostPageModel& getHostModel() const { return hostModel; }
    // The keyboard page with these values in place of the mixer; one that is not available
    // goes back to the mixer.
    void showKeyboardPage(const KeyboardPageModel& model);
    bool isKeyboardShown() const { return keyboardPage.available; }
    const KeyboardPageModel& getKeyboardModel() const { return keyboardPage; }
    // The lyrics page of the panel's song in place of the mixer (null: back to the mixer); it
    // follows the song by itself, followLyrics moves its scrolling on and draws what changed.
    void showLyricsPage(Component* panel);
    // The lyrics page of any song (the gallery's); animated: the lyrics scroll smoothly. The font
    // size is the one kept in the user settings ("Lyrics.Display" / "displayFontSize"), or
    // fontSize when that is above 0.
    void showLyricsSource(Tessaly::LyricsSource* source, const std::string& title, bool animated = true,
                          float fontSize = 0);
    bool isLyricsShown() const { return lyricsPage != nullptr; }
    void followLyrics();

    // The show page (showpage.cpp) in place of the mixer: the shown panel's show overview
    // (its sections and chords; a tap asks the host to go to a section, a double tap to go
    // there now), the song overview (arranger, markers, loop and position; a tap locates a
    // section), the toggles "Total time" and "Set list", the players and the selected
    // player's patches (a tap selects) or, on the tab "Macros", the show's macro controls
    // (the tabs are the "ShowUI"'s "PerformancePages", kept with its state), and the chord at
    // the song position. refreshShowPage
    // reads the panel anew; closeShowPage goes back to the mixer. The page follows the panel's
    // "Show"/"performanceMode" both ways: opening and closing it set the mode, and
    // followPerformanceMode opens or closes it when the mode changed elsewhere (the host's
    // document is no show any more, "Back").
    void openShowPage();
    void closeShowPage();
    void followPerformanceMode();
    void refreshShowPage();
    // The show page with these values (the gallery's; openShowPage reads the panel's).
    void showShowPage(const ShowPageData& data);
    bool isShowPageShown() const { return showState != nullptr; }

    // The channels' page shown (from 0) and how many there are.
    int32 getChannelPage() const { return channelPage; }
    int32 countChannelPages() const;
    void setChannelPage(int32 page);
    // The markers' sheet of the upright host page, open or closed (nothing sideways).
    void showMarkersSheet(bool shown);
    bool isMarkersSheetShown() const { return markersSheet; }

    // The control of that name ("host 1", "options", "demo", "rescan", "back", "play", "stop", "record",
    // "channels next", "tab inputs", "inspector", "inspector next", "label channel/ch1",
    // "fader channel/ch1", "mute main/ch1", ...), in root coordinates; empty
    // when there is none.
    Rect findControl(const std::string& name) const;
    std::vector<std::string> getControlNames() const;
    // Whether the control of that name takes presses (a touch target).
    bool takesTaps(const std::string& name) const;
    // A text attribute of a control's view (kViewTitle: the name it is known by, kViewTooltip);
    // empty for none.
    std::string getControlText(const std::string& name, int32 attribute) const;

    // A mouse or touch event in root coordinates; true when a control took it.
    bool handleMouse(const MouseEvent& event);
    // The wheel over a fader or pan knob moves it, one step per line.
    bool handleWheel(const MouseWheelEvent& event);
    // A pinch over the song strip zooms it (scale since the pinch began); a double tap on it
    // zooms to the default, on an overview of the show page it goes to the section at once.
    // False where nothing takes them.
    bool handlePinch(const Point& where, double scale, bool begin);
    bool handleDoubleTap(const Point& where);
    // A tap on the song strip locates once this time (ms of the signal handler's clock) has
    // passed without a second press there: two presses within it are a double tap, which only
    // zooms.
    static constexpr int32 kDoubleTapTime = 400;
    // The host page's song strip: its time line and snapper while it is shown (null otherwise).
    const Tessaly::TimeLine* getSongTimeLine() const;
    Tessaly::TimeSnapper* getSongSnapper() const;
    // The song strip's snap menu, open or closed.
    void openSnapMenu(bool open);
    bool isSnapMenuShown() const;
    // Escape goes back from a host to the start page; Ctrl+C copies the shown list's selected row.
    bool handleKey(const KeyEvent& event);
    // Text that the input method committed (typed characters included): the lyrics page takes
    // it in edit mode; false when nothing took it (the caller hands it on as keys).
    bool handleText(const std::string& text);
    // The input method's text being composed, shown at the lyrics' caret in edit mode and kept
    // nowhere until it is committed (handleText); empty: none.
    bool handlePreedit(const std::string& text);
    // A pinch over the lyrics (kind GestureEvent::kZoom, amount = scale since its begin) changes
    // their font size; kFailed puts the size back.
    bool handleGesture(const GestureEvent& event);
    // The lyrics page's display settings; null without a lyrics page.
    Tessaly::LyricsDisplaySetup* getLyricsSetup() const;

    bool needsRedraw() { return root->countInvalidRects() > 0; }
    // How many row keys the pages' lists have read so far (for tests): a paint reads those of
    // the rows it draws, whatever the length of the list.
    static int64 countListKeysRead();
    // The marker list shows its first rows and scrolls no further: it holds rows for at most
    // this many markers, those that come first in the order chosen.
    static constexpr size_t kMostMarkerItems = 256;
    int32 countMarkerItems() const;
    // How often the page's controls were made anew (another page, size or make-up): what
    // follows the controls (the window's accessible views) looks again when it changed.
    int32 getLayoutCount() const { return layoutCount; }
    // Draws what is invalid through port; everything with all.
    void draw(IGraphicsPort& port, bool all = false);
    // The registry the pages come from, and the name of the page shown ("start", "host",
    // "mixer", "markers", "keyboard", "lyrics", "show"; empty before any page shows).
    const PageRegistry& getPages() const { return *registry; }
    std::string getShownPage() const;
    // A control made with the page last whose parameter was not found: its name, the
    // parameter's path and why (each also told to the actions' bindingFailed). Such a control
    // takes its presses and changes nothing.
    struct BindingError {
        std::string control, path, reason;
        bool operator==(const BindingError&) const = default;
    };
    const std::vector<BindingError>& getBindingErrors() const { return bindingErrors; }

private:
    // The page classes build their controls through the content's parts.
    friend class StartWindowPage;
    friend class HostWindowPage;
    friend class KeyboardWindowPage;
    friend class LyricsWindowPage;
    friend class ShowWindowPage;

    std::shared_ptr<const PageRegistry> registry;
    std::unique_ptr<WindowPage> currentPage;  // the page shown, made from the registry
    Rect pageRect;
    PageActions actions;
    PageTheme theme = PageTheme::make(true);
    AutoPtr<IView> root;
    AutoPtr<IView> layer;  // the page's controls, beneath the overlays
    std::unique_ptr<PageText> text;     // the skin's fonts and radii of the pages' texts and faces
    std::unique_ptr<Button> buttonLook;  // paintButton's, in the scheme shown
    std::vector<AutoPtr<PageControl>> controls;
    int32 layoutCount = 0;
    AutoPtr<IView> captured;  // the control a press went to, until the release
    bool startShown = false;
    bool hostShown = false;
    StartPageModel startModel;
    HostPageModel hostModel;
    IconChooserModel iconChooser;
    KeyboardPageModel keyboardPage;
    struct LyricsPage;  // lyricspage.cpp
    struct LyricsPageDeleter {
        void operator()(LyricsPage* page) const;
    };
    std::unique_ptr<LyricsPage, LyricsPageDeleter> lyricsPage;
    float lyricsSize = 0;  // the lyrics' font size as last stored; 0: not read yet
    AutoPtr<IUnknown> panel;  // the host's tree while its page is shown
    uint32 panelRevision = 0;  // the make-up of a client root's tree when the page was made
    std::vector<BindingError> bindingErrors;
    int32 channelPage = 0;
    bool markersSheet = false;  // the upright page shows its markers over the strips
    bool closeSheetAfterPress = false;  // a marker was recalled from the sheet
    AutoPtr<PageListView> hostList, markerList;
    bool hostListNarrow = false;  // the host list's columns for a narrow page
    AutoPtr<IParameter> editing;  // the parameter a drag changes
    // A press on a slider, from the press to the release.
    struct SliderPress {
        AutoPtr<IParameter> parameter;  // null: no slider is pressed
        Point start;
        float startValue = 0;  // along the travel (curved)
        AutoPtr<IParamCurve> curve;  // null: the travel is the parameter's normalized value
        int32 travel = 0;  // pixels from one end of the range to the other
        bool vertical = true;
        bool changing = false;  // the press has begun an edit of the parameter
        bool dragging = false;  // it has gone further than a touch's wobble
    };
    SliderPress slider;
    // The meter of a shown strip: the channel's model, or the page's own with its levels.
    struct StripMeter {
        std::string path;
        AutoPtr<Tessaly::MeterDisplayModel> model;
        std::vector<AutoPtr<FloatParam>> levels;  // of the page's own model; empty otherwise
    };
    std::vector<StripMeter> meters;
    AutoPtr<IVisualStyle> meterStyle;  // of the theme shown
    struct ScaleImage {
        std::string key;
        AutoPtr<IImage> image;
    };
    std::vector<ScaleImage> scaleImages;  // the strips' scales painted in the theme shown
    struct ShowPageState;
    struct ShowPageStateDeleter {
        void operator()(ShowPageState* state) const;
    };
    std::unique_ptr<ShowPageState, ShowPageStateDeleter> showState;  // while the show page shows
    // The host page's song strip (hostsongstrip.cpp): its time line, snapper and zoom live as
    // long as the host's arrangement is shown; its view is made with the page.
    struct HostSongStrip;
    struct HostSongStripDeleter {
        void operator()(HostSongStrip* strip) const;
    };
    std::unique_ptr<HostSongStrip, HostSongStripDeleter> songStrip;
    void buildSongStrip(const Rect& frame);
    // Hands the arrangement's position, end, loop and the display format to the strip.
    void fillSongStrip();
    bool songStripWheel(const MouseWheelEvent& event);
    void invalidateSongStrip();
    // Locates where the waiting tap on the song strip was (nothing when none waits).
    void takePendingSongTap();
    // The song bar's "snap" (the snapper's switch) and "snap base" (opens the snap menu), and
    // the snap menu over the page while it is open (its rows: the snapper's menu, then
    // "quantize file", which asks for a "quantize" file and snaps to its grid).
    void buildSnapControls();
    void buildSnapMenu();
    void chooseQuantizeFile();
    // A double tap on an overview of the show page (the window's, after its second press).
    bool showPageDoubleTap(const Point& where);
    // Gives each control of the page the words of its element in the form: the title as the
    // name it is known by (a glyph button's: its tooltip's word) and the tooltip; a control with
    // words gets its control name as the view's name (kViewName).
    void exposeFormWords(const char* formName);
    // The ☰ menu of the title buttons without room: its entries ("Commands" first; none while
    // every button has room), opening it (or the command bar when it has none) and its rows.
    bool titleMenu = false;
    std::vector<std::string> titleMenuEntries() const;
    void openTitleMenu();
    void buildTitleMenu();

    void invalidateAll();
    // Invalidates the controls whose values differ from before (the host page shown earlier).
    void invalidateChanged(const HostPageModel& before);
    // A control's change test: the channel at path, earlier and now, differs as differ says.
    std::function<bool(const HostPageModel&)> channelChanged(const std::string& path,
                                                             bool (*differ)(const ChannelStrip&, const ChannelStrip&));
    // The topmost view over the page (an alert), or null.
    IView* getOverlay() const;
    void clearControls();
    PageControl& addControl(const std::string& name, const Rect& size);
    // A control drawn by a view of its own (it is that view's delegate, not the control).
    PageControl& addViewControl(const std::string& name, AutoPtr<IView> view);
    void makeMeterStyles();
    void addStripMeter(const std::string& key, const std::string& path, const Rect& strip, int32 section);
    void buildSlotInspector();
    void buildMarkersSheet();
    void makeHostList(bool narrow);
    void buildIconChooser();
    // The channel's own meter model, or null.
    Tessaly::MeterDisplayModel* findChannelMeterModel(const std::string& channelPath) const;
    // The page's own models take the page's levels; then every model reads its values, and
    // the meters whose values changed are drawn again.
    void updateMeters();
    // The parts of the host page that the shown host has (countStrips and the page's build
    // lay out with the same parts).
    HostPageParts hostPageParts() const;
    bool lyricsWheel(const MouseWheelEvent& event);
    bool lyricsKey(const KeyEvent& event);
    bool lyricsText(const std::string& text);
    void rebuild();
    Component* getPanel() const;
    IParameter* channelParameter(const std::string& channelPath, const char* name) const;
    // The parameter at path of the shown panel for the control of that name, found now (as
    // the page is made); one not found is a binding error, reported at once. Empty without a
    // panel (a page that only shows).
    BoundParameter bindParameter(const std::string& control, const std::string& path);
    // The wheel over a strip's slider, bound to its parameter when the slider is made: one line
    // is 1/50 of the travel (up or right: more).
    std::function<bool(const MouseWheelEvent& event)> sliderWheel(const BoundParameter& parameter, bool vertical);
    const ChannelStrip* findChannel(const std::string& channelPath) const;
    // A mouse event of a slider: parameter (at the press), the cap at its value, the value that
    // puts the cap under the press and the travel. True at the release when the press changed
    // the parameter.
    // A curve moves the slider along its travel, the parameter's value following the curve.
    bool handleSlider(const MouseEvent& event, IParameter* parameter, const Rect& cap, float jumpValue, int32 travel,
                      bool vertical, IParamCurve* curve = nullptr);
    void beginEdit(IParameter* parameter);
    void endEdit();
    void toggle(IParameter* parameter);
    // The shown channel before (step -1) or after (+1) the inspected one, bounded by the view's
    // ends: the first channel when none of the shown is inspected; -1 when there is no channel
    // to go to.
    int32 inspectorStep(int32 step) const;
    void stepInspector(int32 step);

    void paintSlider(IGraphicsPort& port, const Rect& bounds, const char* title, float value, bool centred);
    // The skin's style of a control (kButtonStyle, ...) in the scheme shown (null without it),
    // and a colour of it (the theme's text without it).
    IVisualStyle* controlStyle(const char* control) const;
    Color styleColor(const char* control, const char* name) const;

    // Painting of the parts.
    void paintBar(IGraphicsPort& port, const Rect& bounds, Button& heading);
    // A readout: its line (bold) over its detail (dimmed), each cut with "…".
    void paintReadout(IGraphicsPort& port, const Rect& bounds, const std::string& line, const std::string& detail);
    // The lyric line being sung (bold) over the next one (dimmed), each cut with "…".
    void paintLyricLines(IGraphicsPort& port, const Rect& bounds);
    void paintButton(IGraphicsPort& port, const Rect& bounds, const char* label, bool active,
                     const Color* activeFace = nullptr);
    // The rows of the lists from the models shown.
    void fillHostList();
    void fillMarkerList();
    // A control that shows the list.
    void addListControl(const std::string& name, const Rect& size, PageListView& list);
    void paintStrip(IGraphicsPort& port, const Rect& bounds, const ChannelStrip& channel);
    void paintStripLabel(IGraphicsPort& port, const Rect& bounds, const ChannelStrip& channel);
    void paintInspector(IGraphicsPort& port, const Rect& bounds);
    void paintSlotRow(IGraphicsPort& port, const Rect& bounds, const SlotRow& slot);
    void paintSlotInspector(IGraphicsPort& port, const Rect& bounds, Button& panel);
    // An icon on its button; without one the title (the inspector's says what it opens).
    void paintIcon(IGraphicsPort& port, const Rect& bounds, Button& face, IImage* image, bool picked, const String& title);
    // A strip's scale: painted once into a bitmap kept under the key (with the size and the
    // port's scale) and copied, where the page's bitmaps are made; else painted on the port.
    void paintCachedScale(IGraphicsPort& port, const Rect& bounds, const std::string& key,
                          const std::function<void(IGraphicsPort&, const Rect&)>& paint);
    void paintFaderScale(IGraphicsPort& port, const Rect& bounds, const std::vector<PageLayout::ScaleMark>& marks);
    void paintMeterScale(IGraphicsPort& port, const Rect& bounds, Tessaly::MeterDisplayModel& model);
    void paintSendRow(IGraphicsPort& port, const Rect& bounds, Fader& fader, const SlotRow& slot);
    void paintConnectionBanner(IGraphicsPort& port, const Rect& bounds, Button& banner);
};

}  // namespace Quorix
