// Drag sprites: the order, measuring, icon merge and layout of the lines, their drawing on the
// recording port, the builder's style, line limit and text replacement, and the GUI library's
// sprite drawing the drawable over a view tree.
#include "tessaly/views/control/dragsprite.h"

#include "drag_test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Quorix;

namespace Tessaly {
namespace {

using DragTest::drawingCalls;
using Lines = std::vector<std::string>;

String ascii(const char* text) {
    return String::fromASCII(text);
}

// Unlike the black that the empty text beside a leading icon is drawn in, so the expected calls
// show which texts carry the colour they were added with.
const ColorValue kLineColor{ColorValue::kFixed, Color(0xFF112233u)};

Font boldFont() {
    Font font;
    font.style = Font::kBold;
    return font;
}

// The lines' texts in display order.
std::vector<std::string> itemTexts(const StandardSpriteDrawable& drawable) {
    std::vector<std::string> texts;
    for (int32 i = 0; i < drawable.countItems(); i++)
        texts.push_back(MutableCString(drawable.getItem(i)->text, Encoding::kUTF8).text());
    return texts;
}

// Draws on a new port, so the calls returned belong to this one drawing. The drawable has to be
// prepared beforehand, since that is where its lines are measured and laid out.
Lines drawInto(StandardSpriteDrawable& drawable, const Rect& target) {
    auto port = adopt(CreateRecordingPort(1));
    drawable.draw({*port, target});
    return drawingCalls(*port);
}

// Lines to add, the size expected after prepare and the calls expected when drawing at that size.
struct LayoutCase {
    const char* name;
    // Gets the shared icon as its second argument; the cases without an icon leave it unused.
    std::function<void(StandardSpriteDrawable&, IImage*)> add;
    int32 width;
    int32 height;
    Lines drawn;  // into {0, 0, width, height}
};

TEST(DragSpriteDrawable, MeasuresMergesLaysOutAndDrawsTheLines) {
    // The lambdas below capture these fonts by reference, so both must outlive the table.
    const Font bold = boldFont();
    const Font normal;
    const LayoutCase cases[] = {
        {"two lines below each other",
         [&](StandardSpriteDrawable& d, IImage*) {
             // The recording port measures a character as 7 wide and a line as 14 high at size 12.
             // With a margin of 3 and a spacing of 2, the width is 3+28+3 = 34 and the height
             // 3+14+2+14+3 = 36.
             d.addItem(nullptr, ascii("ab"), 0, bold, kLineColor);
             d.addItem(nullptr, ascii("abcd"), 1, bold, kLineColor);
         },
         34, 36,
         {"fill 0,0,34,36 #FF000000", "text 3,3,17,17 'ab' bold 12 #FF112233 a1",
          "text 3,19,31,33 'abcd' bold 12 #FF112233 a1"}},
        {"a heading and a line with an icon: the icon leads at 32 pixels",
         [&](StandardSpriteDrawable& d, IImage* icon) {
             // The icon takes 3 to 35, an empty text follows at 37 and the lines start at 39.
             // Their column is 46 wide because the line was measured with its small icon, 16+2+28,
             // which gives 39+46+3 = 88. The rows add up to 14+2+16 = 32, as high as the icon.
             d.addItem(nullptr, ascii("ab"), 0, bold, kLineColor);
             d.addItem(icon, ascii("abcd"), 1, normal, kLineColor);
         },
         88, 38,
         {"fill 0,0,88,38 #FF000000", "image 3,3,35,35 from 0,0,16,16", "text 37,3,37,35 '' 12 #FF000000 a1",
          "text 39,3,53,17 'ab' bold 12 #FF112233 a1", "text 39,19,85,35 'abcd' 12 #FF112233 a1"}},
        {"a lone line with an icon: the icon leads",
         [&](StandardSpriteDrawable& d, IImage* icon) { d.addItem(icon, ascii("abcd"), 0, normal, kLineColor); },
         88, 38,
         {"fill 0,0,88,38 #FF000000", "image 3,3,35,35 from 0,0,16,16", "text 37,3,37,35 '' 12 #FF000000 a1",
          "text 39,3,85,19 'abcd' 12 #FF112233 a1"}},
        {"two lines with icons keep them",
         [&](StandardSpriteDrawable& d, IImage* icon) {
             // With two icons none can lead, so both stay at 16 pixels in their own rows. The
             // width is 3+16+2+28+3 = 52, and the rows are 16 high like the icons: 3+16+2+16+3 =
             // 40.
             d.addItem(icon, ascii("ab"), 0, normal, kLineColor);
             d.addItem(icon, ascii("abcd"), 1, normal, kLineColor);
         },
         52, 40,
         {"fill 0,0,52,40 #FF000000", "image 3,3,19,19 from 0,0,16,16", "text 21,3,35,19 'ab' 12 #FF112233 a1",
          "image 3,21,19,37 from 0,0,16,16", "text 21,21,49,37 'abcd' 12 #FF112233 a1"}},
        {"two headings and a line with an icon keep it",
         [&](StandardSpriteDrawable& d, IImage* icon) {
             // One icon but three lines: a single heading above the line is the most that still
             // lets the icon lead. The height is 3+14+2+14+2+16+3 = 54.
             d.addItem(nullptr, ascii("a"), 0, bold, kLineColor);
             d.addItem(nullptr, ascii("b"), 1, bold, kLineColor);
             d.addItem(icon, ascii("c"), 2, normal, kLineColor);
         },
         31, 54,
         {"fill 0,0,31,54 #FF000000", "text 3,3,10,17 'a' bold 12 #FF112233 a1",
          "text 3,19,10,33 'b' bold 12 #FF112233 a1", "image 3,35,19,51 from 0,0,16,16",
          "text 21,35,28,51 'c' 12 #FF112233 a1"}},
        {"four lines keep their icon",
         [&](StandardSpriteDrawable& d, IImage* icon) {
             // Here the icon comes first and three lines follow, and again it stays in its row.
             // Just that row is 16 high: 3+16+2+14+2+14+2+14+3 = 70.
             d.addItem(icon, ascii("a"), 0, normal, kLineColor);
             d.addItem(nullptr, ascii("b"), 1, bold, kLineColor);
             d.addItem(nullptr, ascii("c"), 2, bold, kLineColor);
             d.addItem(nullptr, ascii("d"), 3, bold, kLineColor);
         },
         31, 70,
         {"fill 0,0,31,70 #FF000000", "image 3,3,19,19 from 0,0,16,16", "text 21,3,28,19 'a' 12 #FF112233 a1",
          "text 3,21,10,35 'b' bold 12 #FF112233 a1", "text 3,37,10,51 'c' bold 12 #FF112233 a1",
          "text 3,53,10,67 'd' bold 12 #FF112233 a1"}},
        {"a line without icon merges nothing",
         [&](StandardSpriteDrawable& d, IImage*) { d.addItem(nullptr, ascii("ab"), 0, normal, kLineColor); },
         20, 20,
         {"fill 0,0,20,20 #FF000000", "text 3,3,17,17 'ab' 12 #FF112233 a1"}},
    };
    // One image serves all the cases; its 16 by 16 pixels are the source rectangle in the expected
    // image calls.
    auto icon = adopt(CreateImage(16, 16));
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Made directly, without a builder to apply a style, so the background is the drawable's
        // own black and not the white seen in the builder's tests.
        auto drawable = adopt(new StandardSpriteDrawable(GetThemePainter(nullptr)));
        c.add(*drawable, icon.get());
        // Must come before the size is read: it measures the lines, merges the icon and sets width
        // and height.
        ASSERT_TRUE(drawable->prepare());
        EXPECT_EQ(drawable->width, c.width);
        EXPECT_EQ(drawable->height, c.height);
        EXPECT_EQ(drawInto(*drawable, {0, 0, c.width, c.height}), c.drawn);
    }
}

TEST(DragSpriteDrawable, LinesOfASmallerOrderGoAfterTheirEqualsAndBeforeLargerOnes) {
    auto drawable = adopt(new StandardSpriteDrawable(GetThemePainter(nullptr)));
    // Added in a mixed order: "1" goes before "first 5", "second 5" behind it, "3" between the
    // ones and the fives, and "other 1" behind "1".
    const struct {
        const char* text;
        int32 order;
    } added[] = {{"first 5", 5}, {"1", 1}, {"second 5", 5}, {"3", 3}, {"other 1", 1}};
    for (const auto& line : added)
        drawable->addItem(nullptr, ascii(line.text), line.order, Font(), kLineColor);
    EXPECT_EQ(itemTexts(*drawable), (std::vector<std::string>{"1", "other 1", "3", "first 5", "second 5"}));
    // The largest order seen, although the last line added has order 1.
    EXPECT_EQ(drawable->maxOrder, 5);
}

TEST(DragSpriteDrawable, WithoutLinesPreparesToFalseAndHasNoSize) {
    auto drawable = adopt(new StandardSpriteDrawable(GetThemePainter(nullptr)));
    // False tells the caller that there is nothing to show; width and height stay 0.
    EXPECT_FALSE(drawable->prepare());
    EXPECT_EQ(drawable->width, 0);
    EXPECT_EQ(drawable->height, 0);
    EXPECT_EQ(drawable->getOpacity(), 0.8f);
    EXPECT_EQ(ClassRegistry::instance().findClass("StandardSpriteDrawable"), &StandardSpriteDrawable::metaClass);
    EXPECT_EQ(StandardSpriteDrawable::metaClass.getParent(), &Object::metaClass);
}

// A view whose theme holds the sprite style.
class SpriteStyleTest : public ::testing::Test {
protected:
    // Runs after both members are built. The cast makes the variant hold the theme by its ITheme
    // interface.
    SpriteStyleTest() { view->setAttribute(kViewTheme, Variant(static_cast<ITheme*>(theme.get()))); }

    // Declared before the view that refers to it, so it is also destroyed after it.
    AutoPtr<DragTest::StyleTheme> theme = adopt(new DragTest::StyleTheme);
    AutoPtr<IView> view = adopt(CreateView(Rect(0, 0, 200, 200)));
};

TEST_F(SpriteStyleTest, TheStyleGivesColoursMetricsBorderAndFont) {
    IVisualStyle* style = theme->addStyle("Standard.Sprite");
    style->setColor("backcolor", Color(0xE0303134u));
    style->setColor("textcolor", Color(0xFFFFFFFFu));
    style->setColor("bordercolor", Color(0xFF00FF00u));
    style->setMetric("border", 2);
    // The fraction is cut off and not rounded: 5.9 gives 5 and the spacing of 4.5 gives 4.
    style->setMetric("margin", 5.9f);
    style->setMetric("spacing", 4.5f);
    SpriteBuilder builder(view.get());
    builder.addText(ascii("ab"), 0);
    builder.addText(ascii("cd"), 0);
    StandardSpriteDrawable* drawable = builder.getDrawable();
    ASSERT_NE(drawable, nullptr);
    ASSERT_TRUE(drawable->prepare());
    EXPECT_EQ(drawable->margin, 5);
    EXPECT_EQ(drawable->spacing, 4);
    // The width is 5+14+5 = 24 and the height 5+14+4+14+5 = 42. The border of 2 adds nothing to
    // either; it is drawn inside the same rectangle, over the fill.
    EXPECT_EQ(drawInto(*drawable, {0, 0, drawable->width, drawable->height}),
              (Lines{"fill 0,0,24,42 #E0303134", "frame 0,0,24,42 #FF00FF00 w2",
                     "text 5,5,19,19 'ab' bold 12 #FFFFFFFF a1", "text 5,23,19,37 'cd' bold 12 #FFFFFFFF a1"}));
}

TEST_F(SpriteStyleTest, ABackgroundImageTakesThePlaceOfFillAndBorderAtTheTarget) {
    IVisualStyle* style = theme->addStyle("Standard.Sprite");
    auto background = adopt(CreateImage(10, 8));
    style->setImage("background", background.get());
    // Set on purpose: with a background image no frame may appear in the calls, border or not.
    style->setMetric("border", 1);
    Font large;
    // The style's font sets just the size, yet the text comes out bold as well, so the builder
    // adds the bold itself.
    large.size = 20;
    style->setFont("textfont", large);
    SpriteBuilder builder(view.get());
    builder.addText(ascii("ab"), 0);
    StandardSpriteDrawable* drawable = builder.getDrawable();
    ASSERT_NE(drawable, nullptr);
    ASSERT_TRUE(drawable->prepare());
    EXPECT_EQ(drawInto(*drawable, {0, 0, 30, 30}),
              (Lines{"image 0,0,30,30 from 0,0,10,8", "text 3,3,27,27 'ab' bold 20 #FF000000 a1"}));
    // Drawn elsewhere, the background goes with the lines.
    EXPECT_EQ(drawInto(*drawable, {10, 20, 40, 50}),
              (Lines{"image 10,20,40,50 from 0,0,10,8", "text 13,23,37,47 'ab' bold 20 #FF000000 a1"}));
}

TEST_F(SpriteStyleTest, WithoutTheStyleOrTheThemeTheDefaultsApply) {
    // The second round takes the theme off the view and nothing puts it back, so the round with
    // the theme has to come first.
    for (bool withTheme : {true, false}) {
        SCOPED_TRACE(withTheme ? "theme without the style" : "no theme");
        if (!withTheme)
            view->setAttribute(kViewTheme, Variant());
        SpriteBuilder builder(view.get());
        builder.addText(ascii("ab"), 0);
        StandardSpriteDrawable* drawable = builder.getDrawable();
        ASSERT_NE(drawable, nullptr);
        ASSERT_TRUE(drawable->prepare());
        // The defaults are a white fill, black bold text of size 12, a margin of 3 and no frame.
        EXPECT_EQ(drawInto(*drawable, {0, 0, 20, 20}),
                  (Lines{"fill 0,0,20,20 #FFFFFFFF", "text 3,3,17,17 'ab' bold 12 #FF000000 a1"}));
    }
}

TEST(DragSpriteBuilder, AddsAHundredLinesThenDotsThenNothing) {
    auto view = adopt(CreateView(Rect(0, 0, 100, 100)));
    SpriteBuilder builder(view.get());
    for (int32 i = 0; i < SpriteBuilder::kMaxLines; i++)
        builder.addText(ascii("line"), 0);
    // Borrowed from the builder, which keeps adding to this same drawable, so the later counts can
    // be read through it.
    StandardSpriteDrawable* drawable = builder.getDrawable();
    ASSERT_NE(drawable, nullptr);
    ASSERT_EQ(drawable->countItems(), 100);

    builder.addText(ascii("101st"), 0);
    ASSERT_EQ(drawable->countItems(), 101);
    // The line over the limit is replaced by the dots, and its own text is dropped.
    EXPECT_EQ(itemTexts(*drawable).back(), "...");
    EXPECT_EQ(drawable->getItem(100)->font.style & Font::kBold, uint32(Font::kBold));

    builder.addText(ascii("102nd"), 0);
    EXPECT_EQ(drawable->countItems(), 101);
    // Counts the calls and not the lines shown: 102 against 101 items. This is how the builder
    // knows that the dots are already there.
    EXPECT_EQ(builder.lineCount, 102);

    // The count stops at the largest int32 instead of running over.
    builder.lineCount = INT32_MAX;
    builder.addText(ascii("more"), 0);
    EXPECT_EQ(builder.lineCount, INT32_MAX);
    EXPECT_EQ(drawable->countItems(), 101);
}

TEST(DragSpriteBuilder, WithoutAViewMakesNoDrawableButCountsTheLines) {
    SpriteBuilder builder(nullptr);
    // Without a view there is nothing to draw with, so the answer is null and adding a line must
    // cope with that.
    EXPECT_EQ(builder.createDrawable(), nullptr);
    builder.addText(ascii("a"), 0);
    EXPECT_EQ(builder.getDrawable(), nullptr);
    EXPECT_EQ(builder.lineCount, 1);
}

// A sprite that records what it is asked.
class RecordingSprite : public Unknown, public ISprite {
public:
    // Also declares queryInterface, which is defined below the class.
    QUORIX_UNKNOWN_FORWARD(Unknown)

    void setDrawable(IDrawable* newDrawable) override { drawable = share(newDrawable); }
    IDrawable* getDrawable() override { return drawable.get(); }
    // Takes the rectangle without counting it, so that sizes stays 0 until setSize is called.
    bool open(IView*, const Rect& rect, int32) override {
        size = rect;
        return true;
    }
    void close() override {}
    bool isOpen() override { return true; }
    int32 getFlags() override { return 0; }
    Rect getSize() override { return size; }
    void setSize(const Rect& rect) override {
        size = rect;
        sizes++;
    }
    void move(const Point&) override {}
    void show() override {}
    void hide() override {}
    // Visible from the start, so a missing redraw cannot be put down to a hidden sprite.
    bool isVisible() override { return true; }
    void redraw() override { redraws++; }

    AutoPtr<IDrawable> drawable;
    Rect size;
    // Counts the setSize calls, as redraws below counts the redraw calls; the two tell a resize
    // from a plain redraw.
    int32 sizes = 0;
    int32 redraws = 0;
};

// Answers for ISprite itself and leaves all other interfaces to the base class.
tresult RecordingSprite::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ISprite)
    return Unknown::queryInterface(iid, object);
}

// A text to replace, and what the lines, the sprite's rectangle and the two counters should be
// afterwards.
struct ReplaceCase {
    const char* name;
    bool withIcon;  // a lone line with an icon: a leading item is merged in
    int32 index;
    const char* text;
    std::vector<std::string> texts;  // afterwards
    int32 redraws;
    int32 sizes;
    Rect size;  // afterwards
};

TEST(DragSpriteBuilder, ReplaceTextRedrawsOrResizesOnlyForAChangedText) {
    // Without an icon the sprite starts at 20 by 36. "xy" is as wide as "cd", so a redraw is
    // enough, while "abcd" widens it to 34, and 5+34 = 39. With the icon it starts at 88 by 38.
    const ReplaceCase cases[] = {
        {"the same text touches nothing", false, 1, "cd", {"ab", "cd"}, 0, 0, {5, 5, 25, 41}},
        {"as wide: redrawn", false, 1, "xy", {"ab", "xy"}, 1, 0, {5, 5, 25, 41}},
        {"wider: resized", false, 0, "abcd", {"abcd", "cd"}, 0, 1, {5, 5, 39, 41}},
        {"beyond the lines", false, 2, "xy", {"ab", "cd"}, 0, 0, {5, 5, 25, 41}},
        {"a negative index", false, -1, "xy", {"ab", "cd"}, 0, 0, {5, 5, 25, 41}},
        {"counted after the leading icon", true, 0, "abcdef", {"", "abcdef"}, 0, 1, {5, 5, 89, 43}},
        {"the leading icon is out of reach", true, 1, "xy", {"", "abcd"}, 0, 0, {5, 5, 93, 43}},
    };
    auto icon = adopt(CreateImage(16, 16));
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto drawable = adopt(new StandardSpriteDrawable(GetThemePainter(nullptr)));
        // prepare turns the lone line with an icon into two items, an empty leading one and the
        // text. Index 0 therefore means the second item, and index 1 is already past the end.
        // "abcdef" gives 3+32+2+2+42+3 = 84, narrower than the 88 before, because the small icon's
        // room is no longer counted.
        if (c.withIcon) {
            drawable->addItem(icon.get(), ascii("abcd"), 0, Font(), kLineColor);
        } else {
            drawable->addItem(nullptr, ascii("ab"), 0, Font(), kLineColor);
            drawable->addItem(nullptr, ascii("cd"), 0, Font(), kLineColor);
        }
        ASSERT_TRUE(drawable->prepare());
        auto sprite = adopt(new RecordingSprite);
        sprite->setDrawable(drawable.get());
        // Opened away from the origin, so that a resize which lost the position would show.
        sprite->open(nullptr, {5, 5, 5 + drawable->width, 5 + drawable->height}, 1);
        // No view is needed here: replaceText works on the drawable of the sprite it is given and
        // not on one of the builder's own.
        SpriteBuilder builder(nullptr);
        builder.replaceText(sprite.get(), c.index, ascii(c.text));
        EXPECT_EQ(itemTexts(*drawable), c.texts);
        EXPECT_EQ(sprite->redraws, c.redraws);
        EXPECT_EQ(sprite->sizes, c.sizes);
        EXPECT_EQ(sprite->getSize(), c.size);
    }
}

TEST(DragSpriteBuilder, ReplaceTextLeavesOtherDrawablesAlone) {
    auto sprite = adopt(new RecordingSprite);
    SpriteBuilder builder(nullptr);
    builder.replaceText(sprite.get(), 0, ascii("x"));  // no drawable
    builder.replaceText(nullptr, 0, ascii("x"));
    // Neither counter goes below zero, so a sum of 0 means that both are 0.
    EXPECT_EQ(sprite->redraws + sprite->sizes, 0);
}

// The library's sprite over a tree: a root with a child at (20, 30).
class SpriteObjectTest : public ::testing::Test {
protected:
    // Puts up the tree and a prepared drawable, then asks the plug-in manager for the library's
    // sprite. If that fails the sprite stays null, which is why the tests assert it first.
    SpriteObjectTest() {
        root->addChild(child.get());
        drawable->addItem(nullptr, ascii("ab"), 0, Font(), kLineColor);
        drawable->prepare();  // 20 x 20
        void* made = nullptr;
        if (GetPlugInManager()->createInstance(kSpriteClass, ISprite::iid, &made) == kResultOk)
            sprite = adopt(static_cast<ISprite*>(made));
        sprite->setDrawable(drawable.get());
        // Uses up the areas that building the tree has marked, so that a test finds just those its
        // own steps cause.
        redrawRoot();  // the tree's own first drawing
    }

    // Draws the whole tree on a new port. The redraw also empties the root's list of invalid
    // areas, so the tests call it between steps even when they ignore the result.
    Lines redrawRoot() {
        auto port = adopt(CreateRecordingPort(1));
        root->redraw(*port);
        return drawingCalls(*port);
    }

    AutoPtr<IView> root = adopt(CreateView(Rect(0, 0, 200, 200)));
    AutoPtr<IView> child = adopt(CreateView(Rect(20, 30, 120, 130)));
    AutoPtr<StandardSpriteDrawable> drawable = adopt(new StandardSpriteDrawable(GetThemePainter(nullptr)));
    // Declared last and so released first, while the views it may still be shown on exist.
    AutoPtr<ISprite> sprite;
};

TEST_F(SpriteObjectTest, OpensOnceOverAViewWithARectangle) {
    ASSERT_TRUE(sprite);
    EXPECT_FALSE(sprite->open(nullptr, {0, 0, 20, 20}, 1));
    // A rectangle without width is refused, just like a missing view above.
    EXPECT_FALSE(sprite->open(child.get(), {0, 0, 0, 20}, 1));
    EXPECT_FALSE(sprite->isOpen());
    sprite->show();  // not open: nothing
    EXPECT_EQ(root->countChildren(), 1);

    ASSERT_TRUE(sprite->open(child.get(), {0, 0, 20, 20}, 1));
    // Refused while the sprite is open, even over another view; it has to be closed first.
    EXPECT_FALSE(sprite->open(root.get(), {0, 0, 20, 20}, 1));
    EXPECT_EQ(sprite->getFlags(), 1);
    EXPECT_EQ(sprite->getDrawable(), static_cast<IDrawable*>(drawable.get()));
    EXPECT_FALSE(sprite->isVisible());
    // Opening alone marks nothing for drawing, since the sprite is not visible until show.
    EXPECT_EQ(root->countInvalidRects(), 0);
}

TEST_F(SpriteObjectTest, DrawsTheDrawableOverTheTreeWhileShown) {
    ASSERT_TRUE(sprite);
    ASSERT_TRUE(sprite->open(child.get(), {0, 0, 20, 20}, 1));
    // The position is relative to the view it was opened over. That child lies at 20,30 in the
    // root, so 5,6 comes out as 25,36 there.
    sprite->move({5, 6});
    EXPECT_EQ(sprite->getSize(), Rect(5, 6, 25, 26));
    sprite->show();
    EXPECT_TRUE(sprite->isVisible());
    // In the root's coordinates the sprite sits at (25, 36).
    ASSERT_EQ(root->countInvalidRects(), 1);
    EXPECT_EQ(root->getInvalidRect(0), Rect(25, 36, 45, 56));
    // The drawable still draws from 0,0; the place on the tree is in the origin of the port, given
    // after the @.
    EXPECT_EQ(redrawRoot(), (Lines{"@25,36 fill 0,0,20,20 #FF000000", "@25,36 text 3,3,17,17 'ab' 12 #FF112233 a1"}));

    sprite->move({15, 6});  // old and new area drawn again
    // The old area spans x 25 to 45 and the new one 35 to 55, and both are joined into one
    // rectangle from 25 to 55.
    EXPECT_EQ(root->getInvalidRect(0), Rect(25, 36, 55, 56));
    redrawRoot();
    sprite->redraw();
    EXPECT_EQ(root->getInvalidRect(0), Rect(35, 36, 55, 56));
    redrawRoot();
    // The sprite grows from 20 to 30 wide, so the area now reaches to 65.
    sprite->setSize({15, 6, 45, 26});
    EXPECT_EQ(root->getInvalidRect(0), Rect(35, 36, 65, 56));
    redrawRoot();

    sprite->hide();
    EXPECT_FALSE(sprite->isVisible());
    // Hiding marks the sprite's area, so that the views below are drawn there again.
    EXPECT_EQ(root->getInvalidRect(0), Rect(35, 36, 65, 56));
    EXPECT_EQ(redrawRoot(), Lines{});
    sprite->redraw();  // hidden: nothing to draw
    EXPECT_EQ(root->countInvalidRects(), 0);
}

TEST_F(SpriteObjectTest, GoesAwayFromTheTreeWhenClosedOrReleased) {
    ASSERT_TRUE(sprite);
    ASSERT_TRUE(sprite->open(child.get(), {0, 0, 20, 20}, 1));
    sprite->show();
    // The child and the sprite, which counts as a child of the root while it is shown.
    EXPECT_EQ(root->countChildren(), 2);
    sprite->close();
    EXPECT_EQ(root->countChildren(), 1);
    EXPECT_FALSE(sprite->isOpen());

    ASSERT_TRUE(sprite->open(child.get(), {0, 0, 20, 20}, 1));  // open again after close
    sprite->show();
    EXPECT_EQ(root->countChildren(), 2);
    // Gives up the test's reference without calling close; the sprite must take itself off the
    // tree when it goes.
    sprite = nullptr;
    EXPECT_EQ(root->countChildren(), 1);
}

}  // namespace
}  // namespace Tessaly
