// The pages' list views on the recording port: the host list and the marker list with their
// header, rows, selection and sort indicator in exact rectangles and colours; a tap on a column
// title sorts (again: reversed), a tap on a host's row opens the host it shows whatever the
// order, the rows follow the page's model with the selection on the same item; Ctrl+C copies
// the selected row as the list's clipboard text.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "quorix/discovery/controlpanel.h"
#include "quorix/gui/clipboard.h"
#include "quorix/gui/graphics.h"
#include "quorix/object/startup.h"
#include "tessaly/window/gallery.h"
#include "tessaly/window/pageviews.h"

#include "placed_calls.h"

namespace page_lists_test {

using namespace Quorix;

constexpr Rect kPage{0, 0, 1024, 640};
// Made in the test: the skin that holds the colours is there once the program runs.
PageTheme darkTheme() { return PageTheme::make(true); }
const Color kWhite(0xFF, 0xFF, 0xFF);

Point middle(const Rect& rect) {
    return {rect.left + rect.getWidth() / 2, rect.top + rect.getHeight() / 2};
}

void tapAt(PageContent& content, Point where) {
    content.handleMouse(MouseEvent(MouseEvent::kMouseDown, where, kLeftButton));
    content.handleMouse(MouseEvent(MouseEvent::kMouseUp, where));
}

bool pressCtrlC(PageContent& content) {
    return content.handleKey(KeyEvent(KeyEvent::kKeyDown, 'c', 'c', kCommand));
}

using Placed = Test::PlacedCall;

std::vector<Placed> drawAll(PageContent& content) {
    return Test::drawPlaced(content);
}

// The colours of the fills placed exactly at rect, in order.
std::vector<Color> fillsAt(const std::vector<Placed>& calls, const Rect& rect) {
    std::vector<Color> colors;
    for (const Placed& call : calls)
        if (call.kind == GraphicsCall::kFillRect && call.rect == rect)
            colors.push_back(call.color);
    return colors;
}

// The strings drawn within area, top to bottom as drawn.
std::vector<std::string> textsIn(const std::vector<Placed>& calls, const Rect& area) {
    std::vector<std::string> texts;
    for (const Placed& call : calls)
        if (call.kind == GraphicsCall::kDrawString && call.rect.intersected(area) == call.rect)
            texts.push_back(call.text);
    return texts;
}

// The one string call of that text; a failure when there is not exactly one.
Placed stringCall(const std::vector<Placed>& calls, const std::string& text) {
    std::vector<Placed> found;
    for (const Placed& call : calls)
        if (call.kind == GraphicsCall::kDrawString && call.text == text)
            found.push_back(call);
    EXPECT_EQ(found.size(), 1u) << text;
    return found.empty() ? Placed{} : found.front();
}

// The first cell's text of each host row shown, top to bottom (the version column).
std::vector<std::string> versionColumn(PageContent& content) {
    const std::vector<Placed> calls = drawAll(content);
    std::vector<std::string> versions;
    for (int32 row = 0; row < PageLayout::countHostRows(kPage); row++) {
        const Rect rect = PageLayout::hostRow(kPage, row);
        const std::vector<std::string> texts =
            textsIn(calls, {rect.left + 320, rect.top, rect.left + 480, rect.bottom});
        if (!texts.empty())
            versions.push_back(texts.front());
    }
    return versions;
}

Rect headerCell(int32 left, int32 right) {
    const Rect list = PageLayout::hostList(kPage);
    return {list.left + left, list.top, list.left + right, list.top + PageLayout::kListHeaderHeight};
}

struct HostListFixture {
    std::vector<int32> opened;
    PageContent content{kPage, actions()};

    HostListFixture() { content.showStartPage(makeGalleryStartPage()); }
    PageActions actions() {
        PageActions a;
        a.openHost = [this](int32 row) { opened.push_back(row); };
        return a;
    }
};

//------------------------------------------------------------------------------------------
// The host list
//------------------------------------------------------------------------------------------

TEST(HostListTest, TheHeaderRowsAndTheSelectionArePaintedInTheirPlacesAndColours) {
    HostListFixture f;
    std::vector<Placed> calls = drawAll(f.content);

    // The header over the list's width, its titles inset in their columns: 320, 160, the rest,
    // 160 pixels wide; "State" at the right.
    EXPECT_EQ(fillsAt(calls, headerCell(0, 992)), std::vector<Color>{darkTheme().bar});
    struct Title {
        const char* text;
        Rect rect;
    };
    for (const Title& title : {Title{"Name", {28, 72, 324, 116}}, Title{"Version", {348, 72, 484, 116}},
                               Title{"Host", {508, 72, 836, 116}}, Title{"State", {860, 72, 996, 116}}}) {
        SCOPED_TRACE(title.text);
        const Placed call = stringCall(calls, title.text);
        EXPECT_EQ(call.rect, title.rect);
        EXPECT_EQ(call.color, darkTheme().dimText) << "no column sorted yet";
    }

    // Touch-sized rows one under the other, a line of the page's colour between them.
    for (int32 row = 0; row < 3; row++)
        EXPECT_EQ(fillsAt(calls, PageLayout::hostRow(kPage, row)), std::vector<Color>{darkTheme().row}) << row;
    EXPECT_EQ(fillsAt(calls, {16, 180, 1008, 181}), std::vector<Color>{darkTheme().background});
    const Placed version = stringCall(calls, "6.1.2 Linux");
    EXPECT_EQ(version.rect, (Rect{348, 116, 484, 180}));
    EXPECT_EQ(version.color, darkTheme().text);
    EXPECT_EQ(stringCall(calls, "studio-a (192.168.1.20)").rect, (Rect{508, 116, 836, 180}));
    // The states in their colours.
    const Placed connected = stringCall(calls, "connected");
    EXPECT_EQ(connected.rect, (Rect{860, 244, 996, 308}));
    EXPECT_EQ(connected.color, darkTheme().accent);
    EXPECT_EQ(stringCall(calls, "connecting").color, darkTheme().dimText);

    // A tap opens the host and selects its row: lit, its texts white.
    tapAt(f.content, middle(PageLayout::hostRow(kPage, 1)));
    EXPECT_EQ(f.opened, std::vector<int32>{1});
    calls = drawAll(f.content);
    EXPECT_EQ(fillsAt(calls, PageLayout::hostRow(kPage, 1)), std::vector<Color>{darkTheme().buttonActive});
    EXPECT_EQ(fillsAt(calls, PageLayout::hostRow(kPage, 0)), std::vector<Color>{darkTheme().row});
    EXPECT_EQ(stringCall(calls, "5.0 Win").color, kWhite);
    EXPECT_EQ(stringCall(calls, "connecting").color, kWhite);
    EXPECT_EQ(stringCall(calls, "connected").color, darkTheme().accent);
}

TEST(HostListTest, AHeaderTapSortsByItsColumnAndASecondTapReverses) {
    HostListFixture f;
    EXPECT_EQ(versionColumn(f.content), (std::vector<std::string>{"6.1.2 Linux", "5.0 Win", "4.1 macOS"}));

    tapAt(f.content, middle(headerCell(320, 480)));
    EXPECT_EQ(versionColumn(f.content), (std::vector<std::string>{"4.1 macOS", "5.0 Win", "6.1.2 Linux"}));
    std::vector<Placed> calls = drawAll(f.content);
    const Placed ascending = stringCall(calls, "Version \u25B2");
    EXPECT_EQ(ascending.rect, (Rect{348, 72, 484, 116}));
    EXPECT_EQ(ascending.color, darkTheme().text);
    EXPECT_EQ(fillsAt(calls, {336, 113, 496, 116}), std::vector<Color>{darkTheme().accent});
    EXPECT_EQ(stringCall(calls, "Name").color, darkTheme().dimText);

    tapAt(f.content, middle(headerCell(320, 480)));
    EXPECT_EQ(versionColumn(f.content), (std::vector<std::string>{"6.1.2 Linux", "5.0 Win", "4.1 macOS"}));
    EXPECT_EQ(stringCall(drawAll(f.content), "Version \u25BC").color, darkTheme().text);

    // Another column sorts ascending; the empty state comes first.
    tapAt(f.content, middle(headerCell(832, 992)));
    EXPECT_EQ(versionColumn(f.content), (std::vector<std::string>{"6.1.2 Linux", "4.1 macOS", "5.0 Win"}));

    // A row opens the host it shows, not the one at its place in the host list.
    tapAt(f.content, middle(PageLayout::hostRow(kPage, 1)));
    EXPECT_EQ(f.opened, std::vector<int32>{2});

    // A press on one title released over another sorts nothing.
    f.content.handleMouse(MouseEvent(MouseEvent::kMouseDown, middle(headerCell(0, 320)), kLeftButton));
    f.content.handleMouse(MouseEvent(MouseEvent::kMouseUp, middle(headerCell(320, 480))));
    EXPECT_EQ(versionColumn(f.content), (std::vector<std::string>{"6.1.2 Linux", "4.1 macOS", "5.0 Win"}));
}

TEST(HostListTest, TheRowsFollowTheHostsInTheChosenOrderWithTheSelectionOnTheSameHost) {
    HostListFixture f;
    tapAt(f.content, middle(headerCell(320, 480)));           // by version
    tapAt(f.content, middle(PageLayout::hostRow(kPage, 1)));  // "5.0 Win", host list row 1
    ASSERT_EQ(f.opened, std::vector<int32>{1});

    // A host found before the others and the selected one's state changed: sorted in, the
    // selection stays with its host.
    StartPageModel page = makeGalleryStartPage();
    page.hosts.insert(page.hosts.begin(), HostRow{"Tessaly", "4.5 Linux", "10.0.0.7", 0});
    page.hosts[2].syncState = kSyncCompleted;
    f.content.showStartPage(page);
    EXPECT_EQ(versionColumn(f.content),
              (std::vector<std::string>{"4.1 macOS", "4.5 Linux", "5.0 Win", "6.1.2 Linux"}));
    std::vector<Placed> calls = drawAll(f.content);
    EXPECT_EQ(fillsAt(calls, PageLayout::hostRow(kPage, 2)), std::vector<Color>{darkTheme().buttonActive});
    EXPECT_EQ(fillsAt(calls, PageLayout::hostRow(kPage, 1)), std::vector<Color>{darkTheme().row});
    tapAt(f.content, middle(PageLayout::hostRow(kPage, 1)));
    EXPECT_EQ(f.opened, (std::vector<int32>{1, 0})) << "the new host is row 0 of the host list";

    // The selected host gone: no row is lit.
    page.hosts.erase(page.hosts.begin());
    f.content.showStartPage(page);
    calls = drawAll(f.content);
    for (int32 row = 0; row < 3; row++)
        EXPECT_EQ(fillsAt(calls, PageLayout::hostRow(kPage, row)), std::vector<Color>{darkTheme().row}) << row;
}

// While a finger is down on a row, a new host sorted in above it moves no row: the tap opens
// the host the finger came down on, and the new order shows once the finger is up.
TEST(HostListTest, NoRowMovesUnderAFingerThatIsDown) {
    HostListFixture f;
    tapAt(f.content, middle(headerCell(320, 480)));  // by version
    const std::vector<std::string> before = versionColumn(f.content);
    ASSERT_EQ(before, (std::vector<std::string>{"4.1 macOS", "5.0 Win", "6.1.2 Linux"}));
    const Point finger = middle(PageLayout::hostRow(kPage, 1));  // "5.0 Win", host 1
    f.content.handleMouse(MouseEvent(MouseEvent::kMouseDown, finger, kLeftButton));

    StartPageModel page = makeGalleryStartPage();
    page.hosts.push_back(HostRow{"Tessaly", "4.5 Linux", "10.0.0.7", 0});  // listed later: host 3
    f.content.showStartPage(page);
    EXPECT_EQ(versionColumn(f.content), before) << "the rows wait for the finger";

    f.content.handleMouse(MouseEvent(MouseEvent::kMouseUp, finger));
    EXPECT_EQ(f.opened, std::vector<int32>{1});
    EXPECT_EQ(versionColumn(f.content),
              (std::vector<std::string>{"4.1 macOS", "4.5 Linux", "5.0 Win", "6.1.2 Linux"}));
    tapAt(f.content, middle(PageLayout::hostRow(kPage, 1)));
    EXPECT_EQ(f.opened, (std::vector<int32>{1, 3}));
}

//------------------------------------------------------------------------------------------
// The marker list
//------------------------------------------------------------------------------------------

struct MarkerListFixture {
    std::vector<std::string> log;
    PageContent content{kPage, actions()};
    HostPageModel model;
    Rect list = PageLayout::markerList(kPage);

    MarkerListFixture() {
        model.title = "Song";
        model.markers = {{"1.1.1", "Intro"}, {"5.1.1", "Verse"}, {"9.1.1", "Chorus"}};
        content.showHostPage(model, nullptr);
    }
    PageActions actions() {
        PageActions a;
        a.back = [this] { log.push_back("back"); };
        a.focusChannel = [this](const std::string& path) { log.push_back("focus " + path); };
        a.recallMarker = [this](int32 index) { log.push_back("recall " + std::to_string(index)); };
        return a;
    }
    Rect row(int32 index) const {
        const int32 top = list.top + PageLayout::kListHeaderHeight + index * PageLayout::kMarkerRowHeight;
        return {list.left, top, list.right, top + PageLayout::kMarkerRowHeight};
    }
    Rect header(int32 left, int32 right) const {
        return {list.left + left, list.top, list.left + right, list.top + PageLayout::kListHeaderHeight};
    }
    std::vector<std::string> names() {
        const std::vector<Placed> calls = drawAll(content);
        std::vector<std::string> shown;
        for (int32 i = 0; i < int32(model.markers.size()); i++) {
            const Rect r = row(i);
            const std::vector<std::string> texts = textsIn(calls, {r.left + 88, r.top, r.right, r.bottom});
            shown.push_back(texts.empty() ? "" : texts.front());
        }
        return shown;
    }
};

TEST(MarkerListTest, TheMarkersShowAsAListWithPositionAndNameColumns) {
    MarkerListFixture f;
    const std::vector<Placed> calls = drawAll(f.content);
    // The list's area as a panel, its header over it, rows a fingertip (44 pixels) high.
    EXPECT_EQ(fillsAt(calls, f.list), std::vector<Color>{darkTheme().row});
    EXPECT_EQ(fillsAt(calls, f.header(0, 240)), std::vector<Color>{darkTheme().bar});
    EXPECT_EQ(stringCall(calls, "Position").rect, (Rect{780, 184, 876, 228}));
    EXPECT_EQ(stringCall(calls, "Name").rect, (Rect{900, 184, 996, 228}));
    for (int32 i = 0; i < 3; i++)
        EXPECT_EQ(fillsAt(calls, f.row(i)), std::vector<Color>{darkTheme().row}) << i;
    EXPECT_EQ(stringCall(calls, "5.1.1").rect, (Rect{780, 272, 876, 316}));
    EXPECT_EQ(stringCall(calls, "Verse").rect, (Rect{900, 272, 996, 316}));
    EXPECT_EQ(f.names(), (std::vector<std::string>{"Intro", "Verse", "Chorus"}));

    // None: the list says so.
    f.model.markers.clear();
    f.content.showHostPage(f.model, nullptr);
    const Placed none = stringCall(drawAll(f.content), "none");
    EXPECT_EQ(none.rect, (Rect{780, 228, 996, 272}));
    EXPECT_EQ(none.color, darkTheme().dimText);
}

TEST(MarkerListTest, TitlesSortByNameOrByPositionAndATapSelectsAndRecallsAMarker) {
    MarkerListFixture f;
    tapAt(f.content, middle(f.header(120, 240)));
    EXPECT_EQ(f.names(), (std::vector<std::string>{"Chorus", "Intro", "Verse"}));
    tapAt(f.content, middle(f.header(0, 120)));
    EXPECT_EQ(f.names(), (std::vector<std::string>{"Intro", "Verse", "Chorus"}));
    tapAt(f.content, middle(f.header(0, 120)));
    EXPECT_EQ(f.names(), (std::vector<std::string>{"Chorus", "Verse", "Intro"}));

    // A tap lights the marker and recalls it: its place in the host's list, not the row's.
    tapAt(f.content, middle(f.row(1)));
    std::vector<Placed> calls = drawAll(f.content);
    EXPECT_EQ(fillsAt(calls, f.row(1)), std::vector<Color>{darkTheme().buttonActive});
    EXPECT_EQ(stringCall(calls, "Verse").color, kWhite);
    EXPECT_EQ(f.log, std::vector<std::string>{"recall 1"});
    tapAt(f.content, middle(f.row(0)));
    EXPECT_EQ(f.log, (std::vector<std::string>{"recall 1", "recall 2"}));
    // A tap on the column titles recalls nothing.
    tapAt(f.content, middle(f.header(0, 120)));
    tapAt(f.content, middle(f.header(0, 120)));
    EXPECT_EQ(f.log.size(), 2u);
    tapAt(f.content, middle(f.row(1)));

    // A new marker from the host: sorted in, the selection on "Verse" still.
    f.model.markers.push_back({"13.1.1", "Bridge"});
    f.content.showHostPage(f.model, nullptr);
    EXPECT_EQ(f.names(), (std::vector<std::string>{"Bridge", "Chorus", "Verse", "Intro"}));
    calls = drawAll(f.content);
    EXPECT_EQ(fillsAt(calls, f.row(2)), std::vector<Color>{darkTheme().buttonActive});
    EXPECT_EQ(fillsAt(calls, f.row(1)), std::vector<Color>{darkTheme().row});
}

//------------------------------------------------------------------------------------------
// The clipboard
//------------------------------------------------------------------------------------------

class ListClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runInitializers());  // the list items' clipboard converter
        GetClipboard()->setText(String::fromASCII("before"));
    }
    void TearDown() override { GetClipboard()->empty(); }
    static std::string clipboardText() {
        String text;
        GetClipboard()->getText(text);
        return MutableCString(text, Encoding::kUTF8).text();
    }
};

TEST_F(ListClipboardTest, CtrlCCopiesTheSelectedRowOfTheShownList) {
    MarkerListFixture f;
    EXPECT_FALSE(pressCtrlC(f.content)) << "nothing selected";
    EXPECT_EQ(clipboardText(), "before");

    tapAt(f.content, middle(f.row(1)));
    EXPECT_FALSE(f.content.handleKey(KeyEvent(KeyEvent::kKeyDown, 'c', 'c', 0))) << "c alone";
    EXPECT_EQ(clipboardText(), "before");
    EXPECT_TRUE(pressCtrlC(f.content));
    EXPECT_EQ(clipboardText(), "Verse");

    // The start page copies its own list's row, the same host after the list changed.
    HostListFixture hosts;
    StartPageModel page;
    page.hasList = true;
    page.hosts = {{"Alpha", "1.0", "10.0.0.1", 0}, {"Beta", "2.0", "10.0.0.2", 0}};
    hosts.content.showStartPage(page);
    tapAt(hosts.content, middle(PageLayout::hostRow(kPage, 1)));
    std::swap(page.hosts[0], page.hosts[1]);
    page.hosts[0].syncState = kSyncCompleted;
    hosts.content.showStartPage(page);
    EXPECT_TRUE(pressCtrlC(hosts.content));
    EXPECT_EQ(clipboardText(), "Beta");
}

// A paint looks for the selected row among the rows it draws: a long list whose selected marker
// went away costs a paint no more than a short one.
TEST(MarkerListTest, APaintReadsTheKeysOfTheRowsItDrawsOnly) {
    MarkerListFixture f;
    tapAt(f.content, middle(f.row(1)));  // "Verse"
    std::vector<MarkerRow> many;
    for (int32 i = 0; i < 4096; i++)
        many.push_back({std::to_string(i + 1) + ".1.1", "m"});
    f.model.markers = MarkerRows(std::move(many));
    f.content.showHostPage(f.model, nullptr);
    const int32 rows = (f.list.getHeight() - PageLayout::kListHeaderHeight) / PageLayout::kMarkerRowHeight;
    for (int pass = 0; pass < 3; pass++) {
        const int64 before = PageContent::countListKeysRead();
        const std::vector<Placed> calls = drawAll(f.content);
        EXPECT_LE(PageContent::countListKeysRead() - before, int64(rows));
        for (int32 i = 0; i < rows; i++)
            EXPECT_EQ(fillsAt(calls, f.row(i)), std::vector<Color>{darkTheme().row}) << "none selected: " << i;
    }
}

// A long list holds rows for the markers a page can show, those that come first in the order
// chosen: a tap on a column title shows the first ones of the new order, and a tap on a row
// recalls its marker by its place in the host's list.
TEST(MarkerListTest, ALongListHoldsTheRowsThatComeFirstInTheOrderChosen) {
    MarkerListFixture f;
    std::vector<MarkerRow> many;
    for (int32 i = 0; i < 4096; i++) {
        char name[16];
        std::snprintf(name, sizeof name, "n%04d", 4095 - i);  // the names in the reverse order
        many.push_back({std::to_string(i + 1) + ".1.1", name});
    }
    f.model.markers = MarkerRows(std::move(many));
    f.content.showHostPage(f.model, nullptr);
    const auto firstNames = [&] {
        const std::vector<Placed> calls = drawAll(f.content);
        std::vector<std::string> shown;
        for (int32 i = 0; i < 3; i++) {
            const Rect r = f.row(i);
            const std::vector<std::string> texts = textsIn(calls, {r.left + 88, r.top, r.right, r.bottom});
            shown.push_back(texts.empty() ? "" : texts.front());
        }
        return shown;
    };
    struct Step {
        int32 headerLeft;  // the column title tapped, -1: none
        std::vector<std::string> names;
    };
    const Step steps[] = {
        {-1, {"n4095", "n4094", "n4093"}},
        {120, {"n0000", "n0001", "n0002"}},  // by name
        {120, {"n4095", "n4094", "n4093"}},  // again: reversed
        {0, {"n4095", "n4094", "n4093"}},    // by position
        {0, {"n0000", "n0001", "n0002"}},    // reversed: the last first
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.headerLeft);
        if (step.headerLeft >= 0)
            tapAt(f.content, middle(f.header(step.headerLeft, step.headerLeft + 120)));
        EXPECT_EQ(firstNames(), step.names);
        EXPECT_LE(f.content.countMarkerItems(), int32(PageContent::kMostMarkerItems));
    }
    tapAt(f.content, middle(f.row(1)));
    EXPECT_EQ(f.log, std::vector<std::string>{"recall 4094"});
}

}  // namespace page_lists_test
