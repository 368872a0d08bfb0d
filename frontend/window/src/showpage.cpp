// The show page of an opened host: the show's sections and chords and the song's arranger as
// overviews (the arrangement's views, fitted to the item and the song), the performance toggles,
// the tabs of the performance pages (the players and the selected player's patches, or the
// macro controls), the song's lyrics ahead of the position, and the chord at the song position.
// Laid out from the skin's form "Window/ShowPage".
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "quorix/client/pagescomponent.h"
#include "quorix/gui/cairoport.h"
#include "quorix/music/chord.h"
#include "quorix/object/message.h"
#include "quorix/object/signals.h"
#include "quorix/params/listparam.h"
#include "tessaly/pages/showpage.h"
#include "tessaly/show/arrangementcomponent.h"
#include "tessaly/show/showcomponent.h"
#include "tessaly/show/showdocument.h"
#include "tessaly/show/showperformance.h"
#include "tessaly/show/showplayers.h"
#include "tessaly/views/timeline/arrangeroverview.h"
#include "tessaly/views/timeline/loopstate.h"
#include "tessaly/views/lyrics/lyricsdisplay.h"
#include "tessaly/views/timeline/timeruler.h"
#include "tessaly/window/pageviews.h"

#include "pagecontrol.h"
#include "pageforms.h"
#include "windowpages.h"

namespace Quorix {

namespace {

constexpr char kShowForm[] = "Window/ShowPage";
constexpr int32 kPlayerButtonWidth = 136;
constexpr int32 kPatchCellWidth = 168;
constexpr int32 kPatchCellHeight = 52;  // at the least; the rows share the grid's height
constexpr int32 kCellGap = 8;
// The performance pages, in the order of their tabs.
constexpr const char* kPerformancePages[] = {"Players", "Macros"};
constexpr int32 kPerformancePageCount = int32(std::size(kPerformancePages));
constexpr const char* kPerformancePageTabs[] = {"players tab", "macros tab"};
// These index both arrays above and are the values of the "pages" parameter, so the orders must
// agree.
constexpr int32 kPlayersPage = 0;
constexpr int32 kMacrosPage = 1;

// A cell's label grows with the cell, to be read from a distance on a large screen.
float cellFontSize(const Rect& cell) {
    // Whole division: a cell 52 high gives 10, lifted to 15; 100 gives 20; 200 gives 40, held at
    // 28.
    return float(std::clamp(cell.getHeight() / 5, 15, 28));
}

Rect showFrame(const Rect& page, const char* name) {
    return pageFormFrame(kShowForm, page, name);
}

// A frame less its margin on each side.
Rect inset(const Rect& frame, int32 margin) {
    return {frame.left + margin, frame.top + margin, frame.right - margin, frame.bottom - margin};
}

// 0x00FF8040 reads as red 0x40, green 0x80 and blue 0xFF; the top byte is not used.
Color colorOfRecord(uint32 color) {
    // Bytes in memory order red, green, blue.
    return Color(uint8(color), uint8(color >> 8), uint8(color >> 16));
}

std::string showUtf8Of(const String& text) {
    return MutableCString(text, Encoding::kUTF8).text();
}

// The chord as the program writes it; the host's text when it reads as no chord.
std::string chordText(const std::string& name) {
    if (name.empty())
        return name;
    ChordFormatter formatter;
    ChordValue value;
    String printed;
    // A name counts as a chord when it can be read, can be printed again and the print is not
    // empty. Failing one of these the host's own text is kept, so a label is not lost.
    if (formatter.scan(value, String::fromUTF8(name.c_str())) && formatter.print(printed, value) &&
        !printed.isEmpty())
        return showUtf8Of(printed);
    return name;
}

// The overviews' look; the song's sections take the upper half of a song overview that high.
AutoPtr<IVisualStyle> overviewStyle(const PageTheme& theme, int32 songHeight) {
    auto style = adopt(CreateVisualStyle(CString("ShowOverviewStyle")));
    style->setColor(CString("backcolor"), theme.row);
    style->setColor(CString("backcolor.out"), theme.background);
    style->setColor(CString("loopActive"), theme.accent);
    style->setColor(CString("loopOff"), theme.track);
    style->setColor(CString("marker"), theme.soloOn);
    style->setColor(CString("cursor"), theme.muteOn);
    style->setColor(CString("arranger.current"), theme.text);
    style->setColor(CString("textcolor"), theme.text);
    style->setFont(CString("arranger"), Font{String(), 11.f, Font::kNormal});
    style->setFont(CString("arranger.separate"), Font{String(), 14.f, Font::kBold});
    style->setFont(CString("textfont.marker"), Font{String(), 10.f, Font::kNormal});
    style->setMetric(CString("splitHeight"), 56.f);
    // Half the song overview's height, but not under 28: a height of 80 gives 40, one of 40 gives
    // 28.
    style->setMetric(CString("arranger.height.separate"), float(std::max(28, songHeight / 2)));
    style->setMetric(CString("arranger.height"), 20.f);
    style->setMetric(CString("marker.text"), 1.f);
    style->setMetric(CString("loopHeight"), 6.f);
    // The sections' playback-mode icons, the skin's.
    ITheme* skin = pageSkin();
    if (IVisualStyle* page = skin ? skin->getStyle(theme.dark ? "Window.Dark" : "Window.Light") : nullptr)
        style->setImage(CString("playbackModeIcon"), page->getImage(CString("playbackModeIcon")));
    return style;
}

AutoPtr<IVisualStyle> rulerStyle(const PageTheme& theme) {
    auto style = adopt(CreateVisualStyle(CString("ShowRulerStyle")));
    style->setColor(CString("normal"), theme.dimText);
    style->setColor(CString("thick"), theme.text);
    style->setColor(CString("textthick"), theme.text);
    style->setColor(CString("textcolor"), theme.dimText);
    style->setFont(CString("thick"), Font{String(), 10.f, Font::kNormal});
    style->setFont(CString("textfont"), Font{String(), 9.f, Font::kNormal});
    style->setMetric(CString("lineheight2"), 8.f);
    return style;
}

// A missing panel or child gives null here and in the finders below, so callers can chain them and
// test the last result alone. This one also gives null for a child of another type.
Tessaly::ArrangementComponent* arrangementOf(Component* panel) {
    return panel ? dynamic_cast<Tessaly::ArrangementComponent*>(
                       panel->findChildComponent(String::fromASCII(Tessaly::ArrangementComponent::kName)))
                 : nullptr;
}

Component* showUIOf(Component* panel) {
    return panel ? panel->findChildComponent(String::fromASCII(Tessaly::ShowUIComponent::kName)) : nullptr;
}

Component* patchSelectorOf(Component* panel) {
    Component* ui = showUIOf(panel);
    return ui ? ui->findChildComponent(String::fromASCII(Tessaly::ShowPlayerPatchSelector::kName)) : nullptr;
}

// Without the owner or the parameter the number comes from a Variant that was not set, so callers
// need not test for either.
int32 parameterValue(Component* owner, const char* name) {
    IParameter* parameter = owner ? owner->findParameter(name) : nullptr;
    Variant value;
    if (parameter)
        parameter->getValue(value);
    return int32(value.asLargeInt());
}

PagesComponent* performancePagesOf(Component* panel) {
    Component* ui = showUIOf(panel);
    return ui ? dynamic_cast<PagesComponent*>(ui->findChildComponent(String::fromASCII("PerformancePages")))
              : nullptr;
}

}  // namespace

// The performance pages as the pages component sees them: side by side, one in view at a
// time. Switching pages moves at once, so no control moves under a finger.
class ShowPageStrip : public Unknown, public IPageContainer {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    static constexpr int32 kPageWidth = 1000, kPageHeight = 600;

    // Called when a page came into view.
    std::function<void()> scrolled;

    // Shows page (its left edge) and tells the component the scroll position.
    void showPage(PagesComponent& pages, int32 page) {
        // A page number outside the range is held to the first or last page, so position stays a
        // multiple of kPageWidth.
        position = std::clamp(page, 0, kPerformancePageCount - 1) * kPageWidth;
        if (ListParam* scroll = pages.getScroll()) {
            scroll->setMax(Variant(int32((kPerformancePageCount - 1) * kPageWidth)));
            scroll->setValue(Variant(position), false);
        }
    }
    // A plain pointer: ShowPageState::bindPages changes it before it drops its reference to the
    // old component, and the state's destructor has it set to null.
    void setPages(PagesComponent* now) { pages = now; }

    int32 countPages() override { return kPerformancePageCount; }
    void getPageTitle(String& out, int32 index) override {
        out = index >= 0 && index < kPerformancePageCount ? String::fromASCII(kPerformancePages[index])
                                                          : String();
    }
    // The pages lie in units of the strip's own, not in the window's pixels: page 0 covers 0 to
    // 1000 and page 1 covers 1000 to 2000.
    PageRect getPageRect(int32 index) override {
        return {index * kPageWidth, 0, (index + 1) * kPageWidth, kPageHeight};
    }
    PageRect getVisibleRect() override { return {position, 0, position + kPageWidth, kPageHeight}; }
    int32 findPageAt(int32 x, int32) override {
        return x >= 0 && x < kPerformancePageCount * kPageWidth ? x / kPageWidth : -1;
    }
    void scrollTo(int32 to, bool) override {
        // Rounds to the nearest page, as the strip rests on whole pages: 499 goes to page 0, 500
        // to page 1, and showPage holds anything beyond the end to the last.
        if (pages)
            showPage(*pages, (std::max(0, to) + kPageWidth / 2) / kPageWidth);
        if (scrolled)
            scrolled();
    }

private:
    int32 position = 0;
    PagesComponent* pages = nullptr;  // the one it is attached to
};

tresult ShowPageStrip::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IPageContainer)
    return Unknown::queryInterface(iid, object);
}

// What the show page shows, and its overviews.
struct PageContent::ShowPageState : ShowPageData {
    // The overviews, made when the page is built: the arrangement's views of the panel (live,
    // they follow the arrangement), or for values handed over views of their own on these
    // models.
    bool live = false;
    Tessaly::ArrangerOverviewModel showModel, songModel;
    AutoPtr<IView> showView, songView;
    Tessaly::ArrangerOverview* showOverview = nullptr;  // the view's
    Tessaly::ArrangerOverview* songOverview = nullptr;
    bool fromArrangement = false;
    // The performance pages the tabs switch, and the container it sees.
    AutoPtr<PagesComponent> pages;
    AutoPtr<ShowPageStrip> strip = adopt(new ShowPageStrip);
    // Compared with the component's present key in bindPages, to notice that another song's state
    // came in while the component stayed the same.
    String restoredKey;       // the "ShowUI"'s state restored last
    // Set while the state is read, because binding the pages can bring a page into view and so
    // call refreshShowPage from inside the read.
    bool refreshing = false;  // a page that came into view meanwhile is read anyway
    // The last tap on an overview (kept across rebuilds): a press near it within the
    // double-tap time makes a double tap, as the window's presses carry no click count.
    std::string tappedOverview;
    Point tapPoint;
    int64 tapTime = 0;
    bool pressDoubled = false;  // the press under way is a double tap's second, handled
    // The lyrics display: the "ShowUI"'s "Lyrics" view, or for values handed over one of its
    // own on their lyrics (ownLyrics keeps its settings).
    AutoPtr<IView> lyricsView;
    Tessaly::LyricsDisplay* lyricsDisplay = nullptr;  // the view's
    AutoPtr<Tessaly::ShowUILyrics> ownLyrics;
    Borrowed<IView> lyricsControl;  // of the "lyrics" control while it is built
    AutoPtr<IImagePort> lyricsMeasurer = adopt(CreateCairoImagePort(1, 1, 1));  // measures as drawn

    // The pages component must not be left attached to a strip that goes with this state, and
    // removed pairs with the attached that the page's build called on the display.
    ~ShowPageState() {
        bindPages(nullptr);
        if (lyricsDisplay && lyricsDisplay->isAttached())
            lyricsDisplay->removed();
    }
    // Makes the lyrics display once: the panel's, or one on the values' lyrics.
    void makeLyrics(Component* panel);

    // Reads the panel's show, arrangement and page state (the views stay).
    void read(Component* panel) {
        // Pages first: the binding may move to another performance page, and the read below must
        // find that page in the component's parameter.
        bindPages(panel);
        static_cast<ShowPageData&>(*this) = readShowPageData(panel);
    }
    // Attaches the container to the panel's performance pages; a page restored with the state
    // comes into view.
    void bindPages(Component* panel);
    // Fits the overviews to the item and the song, with the loop read.
    void fill();
    // The own views' models from what was read.
    void fillOwnModels();

    // How many controls the page has: another count builds the page anew.
    std::vector<std::size_t> makeUp() const {
        // Three players, the selected one with 5 patches, give {3, 5, 0, 0} on the first tab and,
        // with 8 macros, {3, 8, 0, 1} on the second. The second number is the count of grid cells
        // that build goes by. Selecting another player with as many patches gives the same
        // numbers, so the page is repainted, not rebuilt.
        const std::size_t patches = setList ? page.items.size()
                                            : (selectedPlayer < int32(page.players.size())
                                                   ? page.players[std::size_t(selectedPlayer)].patches.size()
                                                   : 0);
        const std::size_t shown = setList                          ? page.items.size()
                                  : performancePage == kMacrosPage ? page.macros.size()
                                                                   : patches;
        return {page.players.size(), shown, setList ? 1u : 0u, std::size_t(performancePage)};
    }
};

// The same component with the same restored state needs nothing. The same component with another
// key is asked to find its visible page again. A different component is taken over, with the old
// one let go first, and a null panel just lets go of what was bound.
void PageContent::ShowPageState::bindPages(Component* panel) {
    PagesComponent* now = panel ? performancePagesOf(panel) : nullptr;
    Tessaly::ShowUIComponent* ui = panel ? dynamic_cast<Tessaly::ShowUIComponent*>(showUIOf(panel)) : nullptr;
    const String key = ui ? ui->getRestoredKey() : String();
    if (now == pages.get()) {
        if (now && key != restoredKey) {
            // The state of another song was restored: its page comes into view.
            restoredKey = key;
            now->containerChanged();
            now->updateVisiblePage();
        }
        return;
    }
    // The old component is detached while the reference to it is still held, before the strip
    // learns of the new one.
    if (pages)
        pages->attachContainer(nullptr);
    strip->setPages(now);
    pages = share(now);
    restoredKey = key;
    if (!now)
        return;
    Variant current;
    if (now->getPages())
        now->getPages()->getValue(current);
    // The strip goes to the component's present page before it is attached. Otherwise the
    // component would find the strip still at the page it last showed and could take that for the
    // selection.
    strip->showPage(*now, current.asInt());
    now->attachContainer(strip.get());
    // The titles and a stored page at once, not from the event loop.
    now->updateVisiblePage();
}

// The display is made once and kept across rebuilds; while there is no view, the next build tries
// again. A live page takes the panel's view, and for values handed over without lyrics none is
// made.
void PageContent::ShowPageState::makeLyrics(Component* panel) {
    if (lyricsView)
        return;
    if (live) {
        Component* ui = showUIOf(panel);
        if (Component* lyricsOfUI =
                ui ? ui->findChildComponent(String::fromASCII(Tessaly::ShowUILyrics::kName)) : nullptr)
            lyricsView = adopt(
                lyricsOfUI->createView(CString(Tessaly::ShowUILyrics::kLyricsDisplay), Variant(), Rect()));
    } else if (lyrics) {
        ownLyrics = adopt(new Tessaly::ShowUILyrics);
        if (Tessaly::LyricsDisplaySetup* setup = ownLyrics->getSetup())
            setup->setDisplayFontSize(30.0f);  // as a client's "ShowUI" starts
        lyricsView = adopt(ownLyrics->createDisplayView(lyrics.get(), Rect()));
    }
    // The display is not the view but its delegate. If the view has another delegate,
    // lyricsDisplay stays null and the page gets no lyrics control.
    auto host = lyricsView ? adopt(queryInterfaceOf<IViewDelegateHost>(lyricsView.get())) : nullptr;
    lyricsDisplay = host ? dynamic_cast<Tessaly::LyricsDisplay*>(host->getDelegate()) : nullptr;
    if (!lyricsDisplay)
        return;
    lyricsDisplay->setAnimated(live);
    lyricsDisplay->getModel().setMeasurer(lyricsMeasurer.get());
}

Rect PageLayout::showButton(const Rect& page) {
    HostPageParts parts = currentHostPageParts();
    // Placed as if the button were shown, so the frame can be asked for while the page at hand has
    // no show button.
    parts.show = true;
    return hostPageFrame(page, "show", parts);
}

Rect PageLayout::showPagePart(const Rect& page, const char* name) {
    return showFrame(page, name);
}

namespace {

// Cell index of count in a grid over cells.
Rect gridCell(const Rect& cells, int32 index, int32 count) {
    // As many columns as fit, no more than there are cells: the grid fills its width and its
    // height, however few the cells.
    const int32 fitting = std::max(1, (cells.getWidth() + kCellGap) / (kPatchCellWidth + kCellGap));
    // Adding one gap to the width makes each column count as a cell and a gap. For 5 cells in 700
    // by 200, 708 / 176 gives 4 columns of (700 - 24) / 4 = 169 and 2 rows of (200 - 8) / 2 = 96,
    // so cell 4 starts the second row 104 down. A count of 0 still gives one column and one row,
    // which keeps the divisions from a zero.
    const int32 columns = std::clamp(count, 1, fitting);
    const int32 cellWidth = std::max(0, (cells.getWidth() - (columns - 1) * kCellGap) / columns);
    const int32 rows = std::max(1, (count + columns - 1) / columns);
    // Rows too many for the height keep the least height and run past the foot: 3 rows in 100
    // would get 28 each, become 52, and the second row would end at 112. The test below gives such
    // cells an empty frame, and the build stops at the first of them.
    const int32 cellHeight = std::max((cells.getHeight() - (rows - 1) * kCellGap) / rows, kPatchCellHeight);
    const int32 left = cells.left + (index % columns) * (cellWidth + kCellGap);
    const int32 top = cells.top + (index / columns) * (cellHeight + kCellGap);
    if (index < 0 || index >= count || top + cellHeight > cells.bottom)
        return Rect();
    return {left, top, left + cellWidth, top + cellHeight};
}

// The macro controls take the players' row too.
Rect macroCell(const Rect& page, int32 index, int32 count) {
    const Rect players = showFrame(page, "players");
    const Rect patches = showFrame(page, "patches");
    // From the top of the players' row to the foot of the patches, at the width of the patches.
    // The build makes no player buttons on the macro page, so the two do not overlap.
    return gridCell(inset({patches.left, players.top, patches.right, patches.bottom}, 6), index, count);
}

}  // namespace

Rect PageLayout::showPatchCell(const Rect& page, int32 index, int32 count) {
    return gridCell(inset(showFrame(page, "patches"), 6), index, count);
}

// Deleting needs the complete type, which is defined in this file; elsewhere the pointer can be
// held without it.
void PageContent::ShowPageStateDeleter::operator()(ShowPageState* state) const {
    delete state;
}

// Collects what the page shows into one value that can also be handed to showShowPage. Without an
// arrangement it returns early with the show's own data, and the position, loop, sections, markers
// and chords stay at their defaults.
ShowPageData readShowPageData(Component* panel) {
    ShowPageData data;
    Tessaly::ShowPageModel& page = data.page;
    bool& totalTime = data.totalTime;
    bool& setList = data.setList;
    int32& selectedPlayer = data.selectedPlayer;
    int32& currentPatch = data.currentPatch;
    std::string& title = data.title;
    std::string& chord = data.chord;
    double& position = data.position;
    double& songEnd = data.songEnd;
    auto& arranger = data.arranger;
    auto& chords = data.chords;
    auto& markers = data.markers;
    Tessaly::readShowPage(page, panel);
    Component* ui = showUIOf(panel);
    totalTime = parameterValue(ui, "showTimeTotal") != 0;
    setList = parameterValue(ui, "showSetList") != 0;
    if (Component* selector = patchSelectorOf(panel))
        selectedPlayer = parameterValue(selector, "player");
    if (PagesComponent* pages = performancePagesOf(panel); pages && pages->getPages())
        data.performancePage = parameterValue(pages, "pages");
    data.performancePage = std::clamp(data.performancePage, 0, kPerformancePageCount - 1);
    // With no players the upper bound is held at 0, so the index is 0 with nothing behind it.
    // Hence the test of the size before the player is used, here, in makeUp and in the patch
    // painter.
    selectedPlayer = std::clamp(selectedPlayer, 0, std::max(0, int32(page.players.size()) - 1));
    currentPatch = -1;
    if (selectedPlayer < int32(page.players.size())) {
        const Tessaly::PlayerRow& player = page.players[std::size_t(selectedPlayer)];
        // The patch is looked up by its value, so of two equal entries the first is marked; -1
        // marks none.
        const auto found = std::find(player.patches.begin(), player.patches.end(), player.patch);
        currentPatch = found == player.patches.end() ? -1 : int32(found - player.patches.begin());
    }
    const Tessaly::SetListRow* item = page.currentItem();
    title = item ? Tessaly::formatSetListRow(*item) : std::string(page.present ? "Show" : "No show");
    data.time = totalTime ? "total " + Tessaly::formatShowTime(page.totalTime.seconds)
                          : "item " + Tessaly::formatShowTime(page.itemTime.seconds) + " of " +
                                Tessaly::formatShowTime(page.itemTime.maximum);

    Tessaly::ArrangementComponent* arrangement = arrangementOf(panel);
    if (!arrangement)
        return data;
    const Tessaly::DAWDataModel& lists = arrangement->getDataModel();
    const Tessaly::ArrangementTimeModel& time = arrangement->getTimeModel();
    position = time.getCursor().getSeconds();
    data.loopStart = time.getLoopStart().getSeconds();
    data.loopEnd = time.getLoopEnd().getSeconds();
    data.loopActive = time.isLoopEnabled();
    songEnd = lists.getSongEnd();
    const auto block = [](const Tessaly::DAWDataItem& record) {
        return Tessaly::OverviewBlock{record.start, record.end, colorOfRecord(record.color),
                                      String::fromUTF8(std::string(record.getName()).c_str()), record.info};
    };
    for (int32 i = 0; i < lists.getArranger().getCount(); i++) {
        arranger.push_back(block(lists.getArranger().at(i)));
        // The end moves out to the last section when sections go past the song end the model
        // gives; the song overview is fitted to this.
        songEnd = std::max(songEnd, lists.getArranger().at(i).end);
    }
    for (int32 i = 0; i < lists.getMarkers().getCount(); i++) {
        const Tessaly::DAWDataItem& record = lists.getMarkers().at(i);
        markers.push_back(
            {record.start, record.kind, String::fromUTF8(std::string(record.getName()).c_str())});
    }
    for (int32 i = 0; i < lists.getChords().getCount(); i++) {
        const Tessaly::DAWDataItem& record = lists.getChords().at(i);
        // Chords that overlap the item are kept for the show overview, a touch at the edge not
        // counting: for an item from 60 to 120 a chord from 55 to 62 stays and one from 120 to 124
        // does not. Without a current item each chord is kept.
        if (!item || (record.end > item->start && record.start < item->end))
            chords.push_back(block(record));
        // Looked up among all chords, also those outside the item. The start counts and the end
        // does not, so where one chord ends as the next begins the next one is shown.
        if (position >= record.start && position < record.end)
            chord = chordText(std::string(record.getName()));
    }
    return data;
}

// Passes the values read on to the overviews. It runs once the overviews are made, since it needs
// their time lines, and after a refresh that kept the controls. A view that is missing or has no
// time line is passed over.
void PageContent::ShowPageState::fill() {
    const double itemStart = page.currentItem() ? page.currentItem()->start : 0.0;
    const double itemEnd = page.currentItem() ? page.currentItem()->end : songEnd;
    // The arrangement's views follow the arrangement by themselves; writing to showModel and
    // songModel would not reach them.
    if (!fromArrangement)
        fillOwnModels();
    // The song (or the item) across the width, the position moving through it.
    const auto place = [this](Tessaly::ArrangerOverview* view, double start, double end) {
        if (!view || !view->getModel().timeLine)
            return;
        Tessaly::LoopState& loop = view->getModel().timeLine->getRuler().getLoop();
        loop.loopStart = loopStart;
        loop.loopEnd = loopEnd;
        loop.loopActive = loopActive;
        // At least one second is shown, as an empty item or song would leave an empty range: 30 to
        // 30 becomes 30 to 31.
        view->setFittedRange(start, std::max(end, start + 1.0));
    };
    place(showOverview, itemStart, itemEnd);
    place(songOverview, 0.0, songEnd);
}

void PageContent::ShowPageState::fillOwnModels() {
    showModel.sections.clear();
    showModel.currentSection = -1;
    for (const Tessaly::SectionRow& row : page.sections) {
        // The row is not yet added, so the size is the index it will get. Of several current rows
        // the last counts.
        if (row.current)
            showModel.currentSection = int32(showModel.sections.size());
        // The last value packs the playback mode into bits 20 to 23 and the repeat count into bits
        // 24 to 31 as a signed byte: mode 2 repeated 3 times is 0x03200000, and a count of -1 sets
        // the top byte to 0xFF. Larger counts lose their upper bits.
        showModel.sections.push_back(
            {row.start, row.end, row.color, String::fromUTF8(row.title.c_str()),
             (uint32(row.playbackMode & 15) << 20) | (uint32(uint8(int8(row.repeatCount))) << 24)});
    }
    showModel.chords = chords;
    showModel.markers.clear();
    songModel.sections = arranger;
    songModel.markers = markers;
    songModel.currentSection = -1;
    for (std::size_t i = 0; i < arranger.size(); i++)
        if (position >= arranger[i].start && position < arranger[i].end)
            songModel.currentSection = int32(i);
    const double itemEnd = page.currentItem() ? page.currentItem()->end : songEnd;
    for (Tessaly::ArrangerOverviewModel* model : {&showModel, &songModel}) {
        if (!model->timeLine)
            continue;
        model->position = MediaTime(model->timeLine->getContext(), TimeFormats::kSeconds, position);
        // The end reaches at least to the position, so a position past the item or the song still
        // lies within the model's range.
        model->endSeconds = std::max(model == &showModel ? itemEnd : songEnd, position);
    }
}

namespace {

// The panel's local "Show" component: its "performanceMode" says whether the show page (the
// performance screen) or the mixer is shown.
Tessaly::ShowComponent* performanceOf(Component* panel) {
    return panel ? dynamic_cast<Tessaly::ShowComponent*>(
                       panel->findChildComponent(String::fromASCII(Tessaly::ShowComponent::kName)))
                 : nullptr;
}

}  // namespace

void PageContent::openShowPage() {
    if (Tessaly::ShowComponent* performance = performanceOf(getPanel()))
        performance->setPerformanceMode(true);
    if (!showState) {
        showState.reset(new ShowPageState);
        showState->strip->scrolled = [this] { refreshShowPage(); };
    }
    showState->live = true;
    // The whole page is built right after, so a page that comes into view during the read must not
    // start a refresh of its own.
    showState->refreshing = true;
    showState->read(getPanel());
    showState->refreshing = false;
    rebuild();
}

// Makes the page agree with the performance mode, whoever changed it. openShowPage sets the mode
// itself, so a call after it finds both in agreement and does nothing. With the mode on but no
// show found the page stays closed, and a later call tries again.
void PageContent::followPerformanceMode() {
    Tessaly::ShowComponent* performance = hostShown ? performanceOf(getPanel()) : nullptr;
    if (!performance)
        return;
    const bool on = performance->isPerformanceMode();
    if (on && !showState && Tessaly::findShow(getPanel()))
        openShowPage();
    else if (!on && showState)
        closeShowPage();
}

void PageContent::showShowPage(const ShowPageData& data) {
    if (!showState)
        showState.reset(new ShowPageState);
    // The live flag keeps its value, which is false in a new state, so the build then makes views
    // on the page's own models.
    static_cast<ShowPageData&>(*showState) = data;
    rebuild();
}

void PageContent::closeShowPage() {
    if (!showState)
        return;
    if (Tessaly::ShowComponent* performance = hostShown ? performanceOf(getPanel()) : nullptr)
        performance->setPerformanceMode(false);
    // Painters and handlers of the controls refer to this state, so the rebuild that replaces them
    // must follow at once.
    showState.reset();
    rebuild();
}

void PageContent::refreshShowPage() {
    if (!showState || showState->refreshing)
        return;
    // Resets the flag on each way out, the early return after a rebuild included.
    struct Refreshing {
        bool& flag;
        explicit Refreshing(bool& flag) : flag(flag) { flag = true; }
        ~Refreshing() { flag = false; }
    } refreshing(showState->refreshing);
    // The counts before and after the read decide: equal counts keep the controls and their
    // overviews and just repaint, others build anew. The player buttons index the state by the
    // count they were built for, so a changed count must not be painted with the old controls.
    const std::vector<std::size_t> before = showState->makeUp();
    showState->read(getPanel());
    if (showState->makeUp() != before) {
        rebuild();
        return;
    }
    showState->fill();
    invalidateAll();
}

// Makes the page's controls afresh. The painters read the state through a reference at each paint,
// so a refresh shows without new controls, and the state must outlive them.
void ShowWindowPage::build(PageContent& content) {
    PageContent::ShowPageState& state = *content.showState;
    // The controls take no part in the host model's change test; refreshShowPage repaints the page
    // as a whole.
    auto never = [](const HostPageModel&) { return false; };
    const auto onTap = [](std::function<void()> act) {
        return [act](const MouseEvent& event, const Rect& bounds) {
            if (isTap(event, bounds) && act)
                act();
        };
    };
    // Runs a tap's action on the panel, if there is one, then reads the page again to show the
    // result. The refresh comes last because it may rebuild the page and with it the control whose
    // handler is running.
    const auto after = [&content](std::function<void(Component&)> act) {
        return [&content, act] {
            if (Component* panel = content.getPanel())
                act(*panel);
            content.refreshShowPage();
        };
    };

    PageControl& bar = content.addControl("title", showFrame(content.pageRect, "title"));
    bar.painter = [&content](IGraphicsPort& port, const Rect& bounds) {
        port.fillRect(bounds, content.theme.bar);
    };
    bar.changed = never;
    PageControl& mixer = content.addControl("mixer", showFrame(content.pageRect, "mixer"));
    mixer.painter = [&content, title = pageFormTitle(kShowForm, "mixer", "Mixer")](IGraphicsPort& port,
                                                                                   const Rect& bounds) {
        content.paintButton(port, bounds, title.c_str(), false);
    };
    mixer.changed = never;
    mixer.mouse = onTap([&content] {
        if (content.actions.closeShow)
            content.actions.closeShow();
    });
    PageControl& heading = content.addControl("heading", showFrame(content.pageRect, "heading"));
    heading.painter = [&content, &state](IGraphicsPort& port, const Rect& bounds) {
        drawFitted(port, bounds, state.title, fontOf(18, Font::kBold), content.theme.text, kAlignCenter);
    };
    heading.changed = never;
    PageControl& chord = content.addControl("chord", showFrame(content.pageRect, "chord"));
    chord.painter = [&content, &state](IGraphicsPort& port, const Rect& bounds) {
        if (!state.chord.empty())
            drawFitted(port, bounds, state.chord, fontOf(20, Font::kBold), content.theme.text,
                       kAlignRight | kAlignVCenter);
    };
    chord.changed = never;

    // The overviews: each a control painted by its view. Live, the arrangement makes them (each
    // on a time line of its own, so that fitting the song leaves the arrangement's zoom); the
    // page binds what a tap does and fits them to the item and the song.
    AutoPtr<IVisualStyle> style =
        overviewStyle(content.theme, inset(showFrame(content.pageRect, "song overview"), 4).getHeight());
    AutoPtr<IVisualStyle> ruler = rulerStyle(content.theme);
    Tessaly::ArrangementComponent* arrangement = state.live ? arrangementOf(content.getPanel()) : nullptr;
    // Also false for a live page whose panel has no arrangement: its overviews are then made on
    // the page's own models.
    state.fromArrangement = arrangement != nullptr;
    // Makes one overview with its control and returns it, or returns null, with no control, when
    // the arrangement gives no fitting view. The view lands in the state's slot, which lets go of
    // the one from the build before.
    const auto makeOverview = [&](const char* name, bool show) -> Tessaly::ArrangerOverview* {
        const Rect frame = inset(showFrame(content.pageRect, name), 4);
        const Rect size(0, 0, std::max(0, frame.getWidth()), std::max(0, frame.getHeight()));
        AutoPtr<IView>& view = show ? state.showView : state.songView;
        Tessaly::ArrangerOverview* overview = nullptr;
        if (arrangement) {
            using Tessaly::ArrangementComponent;
            view = adopt(arrangement->createView(CString(show ? ArrangementComponent::kShowTimeLineOverview
                                                              : ArrangementComponent::kTimeLineOverview),
                                                 Variant(int32(ArrangementComponent::kOwnTimeLine)), size));
            overview = Tessaly::ArrangerOverview::fromView(view.get());
        } else {
            Tessaly::ArrangerOverviewModel& model = show ? state.showModel : state.songModel;
            model.timeLine = adopt(new Tessaly::TimeLine(nullptr, 60.0, 0.01));
            model.snapper = adopt(new Tessaly::TimeSnapper);
            overview =
                show ? new Tessaly::ShowOverview(size, model) : new Tessaly::ArrangerOverview(size, model);
            view = overview->takeView();
        }
        if (!overview)
            return nullptr;
        overview->applyStyle(style.get());
        overview->setRulerStyle(ruler.get());
        PageControl& control = content.addControl(name, frame);
        control.painter = [overview](IGraphicsPort& port, const Rect& bounds) {
            // The song goes on past a fitted item: only the overview's own rectangle shows.
            port.saveState();
            port.addClip(bounds);
            overview->paint(port, bounds);
            port.restoreState();
        };
        control.changed = never;
        // A tap goes to a section or locates, a double tap goes now; a drag scrubs the song.
        struct Press {
            Point from;
            bool down = false, moved = false;
        };
        // The press is behind a shared pointer because the handler is const and a copy of the
        // function must see the same press. It carries one press from down through the moves to
        // the release; a double tap acts on the second press at once.
        control.mouse = [&content, overview, name = std::string(name), press = std::make_shared<Press>()](
                            const MouseEvent& event, const Rect& bounds) {
            // Measured from the press, not from the last move, so scrollBy is given the whole
            // distance each time.
            const int32 dx = event.where.x - press->from.x;
            const int64 now = GetSignalHandler()->getTime();
            switch (event.eventType) {
                case MouseEvent::kMouseDown: {
                    // A second press: a double tap, by its click count or near a tap just before.
                    const bool twice = event.clickCount == 2 ||
                                       (content.showState && content.showState->tappedOverview == name &&
                                        now - content.showState->tapTime <= PageContent::kDoubleTapTime &&
                                        std::abs(event.where.x - content.showState->tapPoint.x) <=
                                            2 * Tessaly::TimeLineOverviewBase::kTapSlop &&
                                        std::abs(event.where.y - content.showState->tapPoint.y) <=
                                            2 * Tessaly::TimeLineOverviewBase::kTapSlop);
                    // Clearing the remembered tap keeps a third quick press from pairing with the
                    // first; pressDoubled is written at each press, so it does not linger from an
                    // earlier one.
                    if (content.showState) {
                        content.showState->tappedOverview.clear();
                        content.showState->pressDoubled = twice;
                    }
                    // A second press acts below at once, so its moves and its release are ignored.
                    press->down = !twice;
                    press->moved = false;
                    press->from = event.where;
                    if (twice)
                        overview->tapAt(event.where, true);
                    break;
                }
                case MouseEvent::kMouseMove:
                    if (!press->down)
                        break;
                    // Movement under kTapSlop in both directions still counts as a tap. Once past
                    // it the press stays a drag, even if it comes back to where it began.
                    if (!press->moved && (std::abs(dx) >= Tessaly::TimeLineOverviewBase::kTapSlop ||
                                          std::abs(event.where.y - press->from.y) >=
                                              Tessaly::TimeLineOverviewBase::kTapSlop)) {
                        press->moved = true;
                        overview->beginScroll();
                    }
                    if (press->moved)
                        overview->scrollBy(dx);
                    break;
                case MouseEvent::kMouseUp:
                    // A release without a press taken here, as after a double tap, ends here.
                    if (!std::exchange(press->down, false))
                        break;
                    if (press->moved) {
                        overview->scrollBy(dx);
                        overview->endScroll();
                    } else if (bounds.pointInside(event.where) &&
                               !(content.showState && content.showState->pressDoubled)) {
                        // Kept for the next press: the place is that of this press and the time
                        // that of this release, so kDoubleTapTime runs from letting go to pressing
                        // again.
                        if (content.showState) {
                            content.showState->tappedOverview = name;
                            content.showState->tapPoint = press->from;
                            content.showState->tapTime = now;
                        }
                        // Last, since the tap can lead through onSection or onLocate to a refresh
                        // that rebuilds the page and replaces this handler.
                        overview->tapAt(event.where, false);
                    }
                    break;
                default:
                    break;
            }
        };
        return overview;
    };
    state.showOverview = makeOverview("show overview", true);
    state.songOverview = makeOverview("song overview", false);
    if (Tessaly::ArrangerOverview* overview = state.showOverview) {
        // A block of the show's strip is a section of the current item, found by its start.
        overview->getModel().onSection = [&content, after, overview](int32 index, bool now) {
            const auto& blocks = overview->getModel().sections;
            if (!content.showState || index < 0 || index >= int32(blocks.size()))
                return;
            // The section number counts from 1, so 0 means no match and the tap does nothing.
            // Blocks and rows are matched by start time within a microsecond rather than by place,
            // so the strip need not hold its blocks in the order of the rows.
            int32 number = 0;
            const auto& rows = content.showState->page.sections;
            for (std::size_t i = 0; i < rows.size() && number == 0; i++)
                if (std::abs(rows[i].start - blocks[std::size_t(index)].start) < 1e-6)
                    number = int32(i) + 1;
            if (number == 0)
                return;
            after([number, now](Component& panel) {
                if (Tessaly::DAWShowComponent* show = Tessaly::findShow(&panel))
                    if (Tessaly::DAWSetListComponent* setList = show->getSetList())
                        setList->selectSection(number, now);
            })();
        };
    }
    if (state.songOverview) {
        // The arrangement the page was made on, held while the tap can come.
        state.songOverview->getModel().onSection = [after, arranged = share(arrangement)](int32 index, bool) {
            // The section number counts from 1 here as well. On the page's own models there is no
            // arrangement, and a tap leads to the refresh alone.
            after([index, arranged](Component&) {
                if (arranged)
                    arranged->locateSection(index + 1);
            })();
        };
    }
    for (Tessaly::ArrangerOverview* overview : {state.showOverview, state.songOverview}) {
        if (!overview)
            continue;
        // The time is taken to plain seconds and made again in the arrangement's own context, as
        // the overview runs on a time line of its own.
        overview->getModel().onLocate = [after](const MediaTime& time) {
            const double seconds = time.getSeconds();
            after([seconds](Component& panel) {
                if (Tessaly::ArrangementComponent* arranged = arrangementOf(&panel))
                    arranged->getTimeModel().locate(
                        MediaTime(arranged->getTimeModel().getContext(), TimeFormats::kSeconds, seconds));
            })();
        };
    }
    state.fill();

    // The performance toggles and the time.
    const auto toggle = [&](const char* name, const char* label, const char* parameter, bool* on) {
        PageControl& control = content.addControl(name, showFrame(content.pageRect, name));
        control.painter = [&content, title = pageFormTitle(kShowForm, name, label), on](IGraphicsPort& port,
                                                                                        const Rect& bounds) {
            content.paintButton(port, bounds, title.c_str(), *on);
        };
        control.changed = never;
        // The "ShowUI"'s parameter, bound once (the component held keeps it); without a panel
        // the tap changes nothing.
        Component* ui = state.live ? showUIOf(content.getPanel()) : nullptr;
        IParameter* toggled = ui ? ui->findParameter(parameter) : nullptr;
        // Flips between 0 and 1, with any other value taken as on. The refresh that follows reads
        // it back: a change of "Set list" alters makeUp and so rebuilds the page, while "Total
        // time" by itself needs a repaint.
        control.mouse = onTap(after([owner = share(ui), toggled](Component&) {
            if (!owner || !toggled)
                return;
            Variant value;
            toggled->getValue(value);
            toggled->setValue(Variant(value.asLargeInt() != 0 ? 0 : 1), true);
        }));
    };
    toggle("total time", "Total time", "showTimeTotal", &state.totalTime);
    toggle("set list", "Set list", "showSetList", &state.setList);
    PageControl& time = content.addControl("time", showFrame(content.pageRect, "time"));
    time.painter = [&content, &state](IGraphicsPort& port, const Rect& bounds) {
        drawFitted(port, bounds, state.time, fontOf(16), content.theme.text, kAlignRight | kAlignVCenter);
    };
    time.changed = never;

    // The lyrics, ahead of the song position; a tap does not locate.
    state.makeLyrics(content.getPanel());
    // Cleared first, so a build without a lyrics control leaves no reference to the control of the
    // build before.
    state.lyricsControl = Borrowed<IView>();
    if (const Rect area = showFrame(content.pageRect, "lyrics"); state.lyricsDisplay && !area.isEmpty()) {
        Tessaly::LyricsDisplay& display = *state.lyricsDisplay;
        Tessaly::LyricsDisplayStyle& look = display.getModel().style;
        look.pastColor = content.theme.dimText;
        look.currentColor = content.theme.accent;
        look.futureColor = content.theme.text;
        look.editColor = content.theme.text;
        look.textFont.size = display.getModel().getSetup().getDisplayFontSize();
        PageControl& lyrics = content.addControl("lyrics", area);
        state.lyricsControl = Borrowed<IView>(lyrics.getView());
        // The display outlives the page's controls, so it is taken off and attached again at the
        // new size rather than attached twice.
        if (display.isAttached())
            display.removed();
        display.setSize(Rect(0, 0, std::max(0, area.getWidth() - 2 * PageLayout::kMargin), area.getHeight()));
        display.setVisibleHeight(area.getHeight());
        display.attached();
        lyrics.painter = [&content](IGraphicsPort& port, const Rect& bounds) {
            if (!content.showState || !content.showState->lyricsDisplay)
                return;
            Tessaly::LyricsDisplay& shown = *content.showState->lyricsDisplay;
            shown.tick();
            if (shown.getModel().layout.getLines().empty()) {
                drawFitted(port, bounds, "No lyrics", fontOf(16), content.theme.dimText, kAlignCenter);
                return;
            }
            const int32 top = int32(std::lround(shown.getScrollTop()));
            port.saveState();
            port.addClip(bounds);
            port.addTransform(Transform::translation(float(PageLayout::kMargin), float(-top)));
            // The part to draw is given in the display's own coordinates: scrolled by 120, a frame
            // from 0 to 300 asks for 120 to 420, which the translation brings back to 0 to 300.
            shown.draw(port, Rect(bounds.left, bounds.top + top, bounds.right, bounds.bottom + top));
            port.restoreState();
            // The paint asks for the next one while the display still wants it, which keeps a
            // scroll going; once the display settles, these repaints stop.
            if (shown.needsRedraw() && content.showState->lyricsControl)
                content.showState->lyricsControl->invalidate(bounds);
        };
        lyrics.changed = never;
    }

    // The tabs of the performance pages: a tap brings its page into view.
    for (int32 i = 0; i < kPerformancePageCount; i++) {
        const char* tab = kPerformancePageTabs[i];
        PageControl& control = content.addControl(tab, showFrame(content.pageRect, tab));
        control.painter = [&content, &state, i](IGraphicsPort& port, const Rect& bounds) {
            content.paintButton(port, bounds, kPerformancePages[i], state.performancePage == i);
        };
        control.changed = never;
        PagesComponent* pages = state.live ? performancePagesOf(content.getPanel()) : nullptr;
        IParameter* selector = pages ? pages->getPages() : nullptr;
        // Holding the pages component keeps its parameter, a plain pointer here, from going before
        // the tap. The new page number shows up in makeUp during the refresh and so rebuilds the
        // page.
        control.mouse = onTap(after([i, owner = share(pages), selector](Component&) {
            if (owner && selector)
                selector->setValue(Variant(i), true);
        }));
    }

    // The players side by side, as many as fit.
    const Rect players = inset(showFrame(content.pageRect, "players"), 6);
    const int32 playerCount = state.performancePage == kPlayersPage ? int32(state.page.players.size()) : 0;
    for (int32 i = 0; i < playerCount; i++) {
        const int32 left = players.left + i * (kPlayerButtonWidth + kCellGap);
        // At a width of 600 the buttons start 0, 144, 288 and 432 from the left; a fifth would end
        // at 712 and is left out, and so are those after it. A row under 44 high shows none.
        if (left + kPlayerButtonWidth > players.right || players.getHeight() < 44)
            break;
        PageControl& control =
            content.addControl("player " + std::to_string(i + 1),
                               {left, players.top, left + kPlayerButtonWidth, players.bottom});
        control.painter = [&content, &state, i](IGraphicsPort& port, const Rect& bounds) {
            const Tessaly::PlayerRow& row = state.page.players[std::size_t(i)];
            const bool selected = i == state.selectedPlayer;
            port.fillRoundRect(bounds, 8, 8, selected ? content.theme.buttonActive : content.theme.button);
            drawFitted(port, bounds, row.id.empty() ? "Player " + std::to_string(i + 1) : row.id,
                       fontOf(15, Font::kBold), selected ? Color(0xFF, 0xFF, 0xFF) : content.theme.text,
                       kAlignCenter);
        };
        control.changed = never;
        Component* selector = state.live ? patchSelectorOf(content.getPanel()) : nullptr;
        IParameter* player = selector ? selector->findParameter("player") : nullptr;
        control.mouse = onTap(after([&content, i, owner = share(selector), player](Component&) {
            if (owner && player)
                player->setValue(Variant(i), true);
            else if (content.showState)
                content.showState->selectedPlayer = i;
        }));
    }

    // The selected player's patches (or, with "Set list" on, the set list's items; on the page
    // "Macros" the macro controls) as a grid.
    const std::size_t count = state.makeUp()[1];
    // The set list wins over the tab: with it on, the grid shows items on either page, as makeUp
    // counts them.
    const bool macros = !state.setList && state.performancePage == kMacrosPage;
    for (int32 i = 0; macros && i < int32(count); i++) {
        const Rect cell = macroCell(content.pageRect, i, int32(count));
        if (cell.isEmpty())
            break;
        PageControl& control = content.addControl("macro " + std::to_string(i + 1), cell);
        control.painter = [&content, &state, i](IGraphicsPort& port, const Rect& bounds) {
            if (i >= int32(state.page.macros.size()))
                return;
            const Tessaly::MacroRow& row = state.page.macros[std::size_t(i)];
            port.fillRoundRect(bounds, 8, 8, content.theme.button);
            // The value as a bar along the foot of the cell.
            const Rect track{bounds.left + 8, bounds.bottom - 10, bounds.right - 8, bounds.bottom - 6};
            port.fillRect(track, content.theme.track);
            // A track 200 wide at 0.35 fills 70; the clamp keeps the bar inside its track.
            const int32 filled =
                int32(std::lround(std::clamp(row.value, 0.f, 1.f) * float(track.getWidth())));
            port.fillRect({track.left, track.top, track.left + filled, track.bottom}, content.theme.accent);
            const int32 middle = bounds.top + (bounds.getHeight() - 10) / 2;
            drawFitted(port, {bounds.left + 8, bounds.top + 2, bounds.right - 8, middle},
                       row.title.empty() ? "Macro " + std::to_string(row.number) : row.title,
                       fontOf(cellFontSize(bounds), Font::kBold), content.theme.text, kAlignCenter);
            drawFitted(port, {bounds.left + 8, middle, bounds.right - 8, bounds.bottom - 10}, row.text,
                       fontOf(std::max(14.f, cellFontSize(bounds) * 0.7f)), content.theme.dimText,
                       kAlignCenter);
        };
        // No mouse handler is set: a macro cell shows its value and takes no tap.
        control.changed = never;
    }
    for (int32 i = 0; !macros && i < int32(count); i++) {
        const Rect cell = PageLayout::showPatchCell(content.pageRect, i, int32(count));
        if (cell.isEmpty())
            break;
        const bool items = state.setList;
        PageControl& control = content.addControl((items ? "item " : "patch ") + std::to_string(i + 1), cell);
        control.painter = [&content, &state, i, items](IGraphicsPort& port, const Rect& bounds) {
            std::string label;
            bool current = false;
            // The index is tested at each paint, and a cell with nothing behind it is drawn as a
            // button without a label.
            if (items && i < int32(state.page.items.size())) {
                label = std::to_string(i + 1) + " " + state.page.items[std::size_t(i)].title;
                current = state.page.items[std::size_t(i)].current;
            } else if (!items && state.selectedPlayer < int32(state.page.players.size())) {
                const Tessaly::PlayerRow& player = state.page.players[std::size_t(state.selectedPlayer)];
                if (i < int32(player.patches.size()))
                    label = player.patches[std::size_t(i)];
                current = i == state.currentPatch;
            }
            port.fillRoundRect(bounds, 8, 8, current ? content.theme.accent : content.theme.button);
            drawFitted(port, {bounds.left + 8, bounds.top, bounds.right - 8, bounds.bottom}, label,
                       fontOf(cellFontSize(bounds)),
                       current ? textOn(content.theme.accent) : content.theme.text, kAlignCenter);
        };
        control.changed = never;
        control.mouse = onTap(after([&content, i, items](Component& panel) {
            Tessaly::DAWShowComponent* show = Tessaly::findShow(&panel);
            if (!show || !content.showState)
                return;
            if (items) {
                if (Tessaly::DAWSetListComponent* setList = show->getSetList())
                    setList->selectItem(i + 1);
                return;
            }
            // The player is found by a name counted from 1: index 1 gives "players/player2". It is
            // the player selected at the time of the tap, not at the build. The patch parameter
            // takes the index from 0, unlike selectItem above.
            const std::string path = "players/player" + std::to_string(content.showState->selectedPlayer + 1);
            auto* player =
                dynamic_cast<Tessaly::DAWShowPlayer*>(show->lookupChild(String::fromASCII(path.c_str())));
            if (IParameter* patches =
                    player ? player->getParameterByTag(Tessaly::DAWShowPlayer::kPatchListTag) : nullptr)
                patches->setValue(Variant(i), true);  // sent to the host
        }));
    }
}

// Takes a double tap that arrives apart from the controls' own mouse handlers. True means the tap
// was used; under an overlay the page leaves it alone.
bool PageContent::showPageDoubleTap(const Point& where) {
    if (!showState || getOverlay())
        return false;
    if (showState->pressDoubled)
        return true;  // its press was taken as the double tap already
    const std::pair<const char*, Tessaly::ArrangerOverview*> overviews[] = {
        {"show overview", showState->showOverview}, {"song overview", showState->songOverview}};
    for (const auto& [name, overview] : overviews) {
        const Rect frame = findControl(name);
        if (!overview || !frame.pointInside(where))
            continue;
        showState->pressDoubled = true;  // its release is no tap
        // Cleared before tapAt, which can lead to a rebuild. The position is passed in the
        // overview's coordinates, so 120, 90 over a frame at 100, 80 becomes 20, 10.
        showState->tappedOverview.clear();
        overview->tapAt(Point(where.x - frame.left, where.y - frame.top), true);
        return true;
    }
    return false;
}

}  // namespace Quorix
