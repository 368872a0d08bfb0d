// Dragging a row of the pages' lists on the recording port: past a few pixels a press on a row
// drags it, and the row's title follows the pointer in a sprite drawn over the page (its
// background and text in exact rectangles); the release, Escape or the pointer leaving the
// window ends or hides it, and a drag never counts as the row's tap.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "quorix/gui/clipboard.h"
#include "quorix/gui/graphics.h"
#include "quorix/gui/themepainter.h"
#include "quorix/object/startup.h"
#include "tessaly/window/gallery.h"
#include "tessaly/window/pageviews.h"

#include "placed_calls.h"

namespace list_drag_test {

using namespace Quorix;

constexpr Rect kPage{0, 0, 1024, 640};
constexpr uint32 kEscape = 27;

using Drawn = Test::PlacedCall;

std::vector<Drawn> drawPage(PageContent& content) {
    return Test::drawPlaced(content);
}

// The sprite of a dragged row's title with the pointer at where: its background below the
// pointer, the bold text inside a margin of 3.
struct SpriteAt {
    Rect back;
    Rect text;
};

SpriteAt spriteFor(const std::string& title, Point where) {
    Font bold;
    bold.style |= Font::kBold;
    Rect extent;
    MeasureText(extent, String::fromUTF8(title.c_str()), bold, nullptr);
    const Point corner{where.x, where.y + 30};
    return {{corner.x, corner.y, corner.x + extent.getWidth() + 6, corner.y + extent.getHeight() + 6},
            {corner.x + 3, corner.y + 3, corner.x + 3 + extent.getWidth(), corner.y + 3 + extent.getHeight()}};
}

// Whether the page shows the sprite exactly there: one fill of its background, then the title in
// its text rectangle.
bool showsSprite(const std::vector<Drawn>& calls, const std::string& title, Point where) {
    const SpriteAt sprite = spriteFor(title, where);
    int32 fills = 0;
    bool text = false;
    for (const Drawn& call : calls) {
        if (call.kind == GraphicsCall::kFillRect && call.rect == sprite.back)
            fills++;
        if (call.kind == GraphicsCall::kDrawString && call.rect == sprite.text && call.text == title)
            text = fills == 1;
    }
    return fills == 1 && text;
}

// A drawn title anywhere but in a list row: the sprite's.
bool showsTitleOutside(const std::vector<Drawn>& calls, const std::string& title, const Rect& list) {
    for (const Drawn& call : calls)
        if (call.kind == GraphicsCall::kDrawString && call.text == title && call.rect.intersected(list) != call.rect)
            return true;
    return false;
}

void mouse(PageContent& content, uint32 type, Point where) {
    content.handleMouse(MouseEvent(type, where, type == MouseEvent::kMouseUp ? 0u : uint32(kLeftButton)));
}

// One list to drag on: its page, a row of it with the title it shows, and what a tap on the row
// did so far.
struct ListCase {
    const char* name;
    std::function<void(PageContent&)> show;
    Rect list;
    Rect rowRect;
    Point row;
    std::string title;
    bool escapeGoesBack;
};

struct DragFixture {
    std::vector<std::string> log;
    PageContent content{kPage, actions()};

    PageActions actions() {
        PageActions a;
        a.openHost = [this](int32 row) { log.push_back("open " + std::to_string(row)); };
        a.back = [this] { log.push_back("back"); };
        return a;
    }
};

Point middleOf(const Rect& rect) {
    return {rect.left + rect.getWidth() / 2, rect.top + rect.getHeight() / 2};
}

std::vector<ListCase> listCases() {
    const Rect markers = PageLayout::markerList(kPage);
    const Rect markerRow{markers.left, markers.top + 36 + PageLayout::kMarkerRowHeight, markers.right,
                         markers.top + 36 + 2 * PageLayout::kMarkerRowHeight};
    return {
        {"host list",
         [](PageContent& content) {
             StartPageModel page = makeGalleryStartPage();
             page.hosts[1].name = "Rehearsal";
             content.showStartPage(page);
         },
         PageLayout::hostList(kPage), PageLayout::hostRow(kPage, 1), middleOf(PageLayout::hostRow(kPage, 1)),
         "Rehearsal", false},
        {"marker list",
         [](PageContent& content) {
             HostPageModel model;
             model.title = "Song";
             model.markers = {{"1.1.1", "Intro"}, {"5.1.1", "Verse"}, {"9.1.1", "Chorus"}};
             content.showHostPage(model, nullptr);
         },
         markers, markerRow,
         {markers.left + 150, markerRow.top + PageLayout::kMarkerRowHeight / 2},
         "Verse", true},
    };
}

TEST(ListDragTest, ThePressedRowsTitleFollowsThePointerUntilTheReleaseWhichTapsNothing) {
    for (const ListCase& list : listCases()) {
        SCOPED_TRACE(list.name);
        DragFixture f;
        list.show(f.content);
        const Point start = list.row;
        mouse(f.content, MouseEvent::kMouseDown, start);
        // Within 8 pixels of the press nothing is dragged yet.
        mouse(f.content, MouseEvent::kMouseMove, {start.x + 8, start.y});
        EXPECT_FALSE(showsTitleOutside(drawPage(f.content), list.title, list.list));

        const Point first{start.x + 20, start.y + 15};
        mouse(f.content, MouseEvent::kMouseMove, first);
        std::vector<Drawn> calls = drawPage(f.content);
        EXPECT_TRUE(showsSprite(calls, list.title, first));

        const Point second{start.x - 200, start.y + 120};
        mouse(f.content, MouseEvent::kMouseMove, second);
        calls = drawPage(f.content);
        EXPECT_TRUE(showsSprite(calls, list.title, second));
        EXPECT_FALSE(showsSprite(calls, list.title, first));

        // Back over the pressed row, released there: no tap, the row is not selected.
        const Point last{start.x + 30, start.y};
        mouse(f.content, MouseEvent::kMouseMove, last);
        EXPECT_TRUE(showsSprite(drawPage(f.content), list.title, last));
        mouse(f.content, MouseEvent::kMouseUp, last);
        calls = drawPage(f.content);
        EXPECT_FALSE(showsSprite(calls, list.title, last));
        EXPECT_FALSE(showsTitleOutside(calls, list.title, list.list));
        EXPECT_TRUE(f.log.empty()) << f.log.front();
        for (const Drawn& call : calls)
            EXPECT_FALSE(call.kind == GraphicsCall::kFillRect && call.rect == list.rowRect &&
                         call.color == PageTheme::make(true).buttonActive);
        // Escape is the page's again: the host page goes back.
        f.content.handleKey(KeyEvent(KeyEvent::kKeyDown, kEscape, kEscape, 0));
        EXPECT_EQ(f.log, list.escapeGoesBack ? std::vector<std::string>{"back"} : std::vector<std::string>{});
    }
}

TEST(ListDragTest, APressReleasedWithoutMovingStillTapsTheRow) {
    DragFixture f;
    listCases().front().show(f.content);
    const Point row = listCases().front().row;
    mouse(f.content, MouseEvent::kMouseDown, row);
    mouse(f.content, MouseEvent::kMouseMove, {row.x + 3, row.y - 3});
    mouse(f.content, MouseEvent::kMouseUp, {row.x + 3, row.y - 3});
    EXPECT_EQ(f.log, std::vector<std::string>{"open 1"});
    EXPECT_FALSE(showsTitleOutside(drawPage(f.content), "Rehearsal", listCases().front().list));
}

TEST(ListDragTest, EscapeEndsTheDragWithoutLeavingThePage) {
    for (const ListCase& list : listCases()) {
        SCOPED_TRACE(list.name);
        DragFixture f;
        list.show(f.content);
        const Point moved{list.row.x + 40, list.row.y};
        mouse(f.content, MouseEvent::kMouseDown, list.row);
        mouse(f.content, MouseEvent::kMouseMove, moved);
        ASSERT_TRUE(showsSprite(drawPage(f.content), list.title, moved));

        EXPECT_TRUE(f.content.handleKey(KeyEvent(KeyEvent::kKeyDown, kEscape, kEscape, 0)));
        EXPECT_FALSE(showsTitleOutside(drawPage(f.content), list.title, list.list));
        // The rest of the press drags nothing and taps nothing; the host page did not go back.
        mouse(f.content, MouseEvent::kMouseMove, {moved.x + 10, moved.y + 10});
        EXPECT_FALSE(showsTitleOutside(drawPage(f.content), list.title, list.list));
        mouse(f.content, MouseEvent::kMouseUp, list.row);
        EXPECT_TRUE(f.log.empty()) << f.log.front();
    }
}

TEST(ListDragTest, TheSpriteHidesWhileThePointerIsOutsideTheWindow) {
    for (const ListCase& list : listCases()) {
        SCOPED_TRACE(list.name);
        DragFixture f;
        list.show(f.content);
        mouse(f.content, MouseEvent::kMouseDown, list.row);
        mouse(f.content, MouseEvent::kMouseMove, {list.row.x, list.row.y + 20});
        mouse(f.content, MouseEvent::kMouseMove, {list.row.x, kPage.bottom + 5});
        EXPECT_FALSE(showsTitleOutside(drawPage(f.content), list.title, list.list));
        mouse(f.content, MouseEvent::kMouseMove, {-4, list.row.y});
        EXPECT_FALSE(showsTitleOutside(drawPage(f.content), list.title, list.list));

        const Point back{list.row.x + 30, list.row.y - 30};
        mouse(f.content, MouseEvent::kMouseMove, back);
        EXPECT_TRUE(showsSprite(drawPage(f.content), list.title, back));
        mouse(f.content, MouseEvent::kMouseMove, {kPage.right + 1, back.y});
        mouse(f.content, MouseEvent::kMouseUp, {kPage.right + 1, back.y});
        EXPECT_FALSE(showsTitleOutside(drawPage(f.content), list.title, list.list));
        EXPECT_TRUE(f.log.empty()) << f.log.front();
    }
}

// The sprite over the page is no overlay: keys still reach the page while it is shown.
class ListDragKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runInitializers());  // the list items' clipboard converter
        GetClipboard()->setText(String::fromASCII("before"));
    }
    void TearDown() override { GetClipboard()->empty(); }
};

TEST_F(ListDragKeysTest, CtrlCCopiesTheSelectedRowWhileAnotherIsDragged) {
    const ListCase markers = listCases().back();
    DragFixture f;
    markers.show(f.content);
    const Point intro{markers.row.x, markers.row.y - PageLayout::kMarkerRowHeight};
    mouse(f.content, MouseEvent::kMouseDown, intro);
    mouse(f.content, MouseEvent::kMouseUp, intro);

    const Point moved{markers.row.x + 40, markers.row.y + 40};
    mouse(f.content, MouseEvent::kMouseDown, markers.row);
    mouse(f.content, MouseEvent::kMouseMove, moved);
    ASSERT_TRUE(showsSprite(drawPage(f.content), markers.title, moved));
    EXPECT_TRUE(f.content.handleKey(KeyEvent(KeyEvent::kKeyDown, 'c', 'c', kCommand)));
    String text;
    GetClipboard()->getText(text);
    EXPECT_EQ(std::string(MutableCString(text, Encoding::kUTF8).text()), "Intro");
    mouse(f.content, MouseEvent::kMouseUp, moved);
}

}  // namespace list_drag_test
