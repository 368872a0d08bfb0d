// The tooltip under a point and the views with words, on a small tree: buttons, nested views, a
// view covering another, hidden and clipped views.
#include "quorix/gui/viewwords.h"
#include "quorix/autoptr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace view_words_test {

using namespace Quorix;

// The tree (root 400×300):
//   play 10,10–110,58 "Play" (name "play", title "Play")
//   stop 120,10–220,58 "Stop"
//   cover 80,30–130,58 without words, on top of both buttons' corners
//   panel 200,60–400,200 "Panel"
//     knob 10,10–60,60 "Knob"
//     plain 100,100–150,140 without words
//     clipped 150,100–260,260 "Clipped": seen 350,160–400,200
//   hidden 20,220–20,260 (no width), holding inner 0,0–40,40 "Inside hidden"
//   first 300,220–360,280 "First", second 330,220–390,280 "Second" (on top)
class ViewWordsTree {
public:
    // The order of the calls is the stacking order: a view added later lies on top of its earlier
    // siblings. Rectangles are relative to the parent, so knob at 10,10 in the panel at 200,60 is
    // at 210,70 in the root.
    ViewWordsTree() {
        AutoPtr<IView> play = add(*root, {10, 10, 110, 58}, "play", "Play", "Play");
        add(*root, {120, 10, 220, 58}, "stop", "", "Stop");
        add(*root, {80, 30, 130, 58}, "cover", "", "");
        AutoPtr<IView> panel = add(*root, {200, 60, 400, 200}, "panel", "", "Panel");
        add(*panel, {10, 10, 60, 60}, "knob", "Knob", "Knob");
        add(*panel, {100, 100, 150, 140}, "plain", "", "");
        // In the root this is 350,160 to 460,320; the panel ends at 400,200 and cuts the rest off.
        add(*panel, {150, 100, 260, 260}, "clipped", "", "Clipped");
        AutoPtr<IView> hidden = add(*root, {20, 220, 20, 260}, "hidden", "Hidden", "Hidden");
        add(*hidden, {0, 0, 40, 40}, "inner", "", "Inside hidden");
        add(*root, {300, 220, 360, 280}, "first", "", "First");
        add(*root, {330, 220, 390, 280}, "second", "", "Second");
    }
    IView& getRoot() { return *root; }

private:
    // Made by this initializer before the constructor's body runs, which adds children to it.
    AutoPtr<IView> root = adopt(CreateView({0, 0, 400, 300}));

    // An empty title or tooltip sets no attribute, so a view without words lacks it and does not
    // hold an empty one; the name is set regardless. The parent keeps the view when the returned
    // pointer is dropped, as with stop.
    static AutoPtr<IView> add(IView& parent, const Rect& size, const char* name, const char* title, const char* tooltip) {
        AutoPtr<IView> view = adopt(CreateView(size));
        view->setAttribute(kViewName, Variant(String::fromUTF8(name)));
        if (*title)
            view->setAttribute(kViewTitle, Variant(String::fromUTF8(title)));
        if (*tooltip)
            view->setAttribute(kViewTooltip, Variant(String::fromUTF8(tooltip)));
        parent.addChild(view.get());
        return view;
    }
};

TEST(ViewWordsTest, TheTooltipUnderAPointIsTheDeepestOfTheTopmostViews) {
    struct Case {
        const char* what;
        Point where;
        const char* tooltip;  // empty: none
        Rect rect;
    };
    // A view without words hides the sibling below it: at 90,40 cover gives nothing, not Play.
    // Inside a parent with a tooltip it falls back to that parent: at 310,170 plain gives Panel.
    // Right and bottom edges are outside, so 109 is Play's last column and 400 is past the root;
    // 29 is the last row above cover.
    const Case cases[] = {
        {"a button", {20, 20}, "Play", {10, 10, 110, 58}},
        {"a button's last pixel", {109, 29}, "Play", {10, 10, 110, 58}},
        {"the next button", {200, 20}, "Stop", {120, 10, 220, 58}},
        {"between the buttons", {115, 20}, "", {}},
        {"a view without words on top of a button", {90, 40}, "", {}},
        {"a view nested in a view with a tooltip", {215, 75}, "Knob", {210, 70, 260, 120}},
        {"a view without words inside one with a tooltip", {310, 170}, "Panel", {200, 60, 400, 200}},
        {"the seen part of a view clipped by its parent", {390, 190}, "Clipped", {350, 160, 400, 200}},
        {"a clipped view outside its parent", {390, 210}, "", {}},
        {"inside a view without width", {25, 230}, "", {}},
        {"siblings overlapping: the later one", {340, 250}, "Second", {330, 220, 390, 280}},
        {"siblings overlapping: the earlier one where it is not covered", {310, 250}, "First", {300, 220, 360, 280}},
        {"over nothing", {50, 150}, "", {}},
        {"left of the root", {-1, 20}, "", {}},
        {"right of the root", {400, 20}, "", {}},
    };
    ViewWordsTree tree;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewWords words;
        // An old title put in beforehand shows that a search without a result clears it instead of
        // leaving it.
        words.title = "stale";
        const bool found = FindViewTooltip(tree.getRoot(), c.where, words);
        // An empty expected tooltip stands for no result; the rectangle and the view must then be
        // reset as well.
        EXPECT_EQ(found, *c.tooltip != 0);
        EXPECT_EQ(words.tooltip, c.tooltip);
        EXPECT_EQ(words.rect, c.rect);
        EXPECT_EQ(words.view != nullptr, found);
        if (!found)
            EXPECT_EQ(words.title, "");
    }
}

// Only seen views with words are listed, in the order they are drawn, with their seen parts.
TEST(ViewWordsTest, TheSeenViewsWithWordsAreListedWithTheirSeenParts) {
    ViewWordsTree tree;
    struct Listed {
        std::string name, title, tooltip;
        Rect rect;
    };
    std::vector<Listed> listed;
    // A parent comes before its children, and siblings come in the order added. Being covered does
    // not shorten a rectangle: play keeps its full one under cover. The parent's edge does, as
    // with clipped. Left out are cover and plain, which have no words, and hidden with its inner
    // view, which have no seen part.
    for (const ViewWords& words : CollectViewWords(tree.getRoot()))
        listed.push_back({words.name, words.title, words.tooltip, words.rect});
    const std::vector<Listed> expected = {
        {"play", "Play", "Play", {10, 10, 110, 58}},
        {"stop", "", "Stop", {120, 10, 220, 58}},
        {"panel", "", "Panel", {200, 60, 400, 200}},
        {"knob", "Knob", "Knob", {210, 70, 260, 120}},
        {"clipped", "", "Clipped", {350, 160, 400, 200}},
        {"first", "", "First", {300, 220, 360, 280}},
        {"second", "", "Second", {330, 220, 390, 280}},
    };
    // Fatal, because the loop below indexes both lists by the length of one.
    ASSERT_EQ(listed.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        EXPECT_EQ(listed[i].name, expected[i].name) << i;
        EXPECT_EQ(listed[i].title, expected[i].title) << expected[i].name;
        EXPECT_EQ(listed[i].tooltip, expected[i].tooltip) << expected[i].name;
        EXPECT_EQ(listed[i].rect, expected[i].rect) << expected[i].name;
    }
}

// A root placed away from 0,0 in a window still answers in its own coordinates.
TEST(ViewWordsTest, ARootsOwnPositionDoesNotMoveItsViews) {
    // The root is 200 by 100, placed at 50,40.
    AutoPtr<IView> root = adopt(CreateView({50, 40, 250, 140}));
    AutoPtr<IView> button = adopt(CreateView({10, 10, 60, 54}));
    button->setAttribute(kViewTooltip, Variant(String::fromUTF8("Record")));
    root->addChild(button.get());
    ViewWords words;
    // The point counts from the root's own corner; in the window it would be 70,60.
    ASSERT_TRUE(FindViewTooltip(*root, {20, 20}, words));
    EXPECT_EQ(words.rect, Rect(10, 10, 60, 54));
    // 210 is past the root's width of 200, though in the window's coordinates it would still be
    // left of the right edge at 250.
    EXPECT_FALSE(FindViewTooltip(*root, {210, 20}, words));
    const std::vector<ViewWords> listed = CollectViewWords(*root);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].rect, Rect(10, 10, 60, 54));
}

}  // namespace view_words_test
