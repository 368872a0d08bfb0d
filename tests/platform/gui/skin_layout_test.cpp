// The layout step: attach words, rows and columns with spacing, stretch and wrap, minimum and
// preferred sizes, children dropped by priority into an overflow, and runs only on a change.
#include "quorix/gui/layout.h"
#include "quorix/autoptr.h"
#include "test_stream.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace Quorix;
using Quorix::Test::toUTF8;

namespace skin_layout_test {

// The forms of a skin read from text, answering the includes.
class TextSkin : public ISkinCatalog {
public:
    explicit TextSkin(const std::string& document) {
        Quorix::Test::TestStream stream(document);
        ISkinElement* read = nullptr;
        Error error;
        EXPECT_EQ(ReadSkinDocument(read, &stream, String::fromASCII("layout.xml"), &error), kResultOk)
            << toUTF8(error.message);
        root = adopt(read);
        if (root)
            for (int32 i = 0; i < root->countChildren(); i++)
                forms[root->getChild(i)->getAttribute("name").text()] = root->getChild(i);
    }

    tresult queryInterface(const UID&, void** object) override {
        *object = nullptr;
        return kNoInterface;
    }
    uint32 retain() override { return 1; }
    uint32 release() override { return 1; }
    ISkinElement* getSkin() override { return root.get(); }
    ISkinElement* findForm(const CString& name) override {
        auto found = forms.find(name.text());
        return found == forms.end() ? nullptr : found->second;
    }
    ISkinElement* findWindowClass(const CString&) override { return nullptr; }
    ISkinElement* findWorkspace(const CString&) override { return nullptr; }
    ISkinElement* findFrame(const CString&, const CString&) override { return nullptr; }
    ISkinElement* getMenuBar(const CString&, Error*) override { return nullptr; }

    // The layout of the form, or an empty one after a failure.
    SkinLayout layout(const char* form) {
        SkinLayout result;
        ISkinElement* element = findForm(form);
        EXPECT_NE(element, nullptr) << form;
        Error error;
        if (element)
            EXPECT_TRUE(result.load(*element, this, &error)) << toUTF8(error.message);
        return result;
    }

private:
    AutoPtr<ISkinElement> root;
    std::map<std::string, ISkinElement*> forms;
};

std::string describe(const Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.getWidth()) + "x" +
           std::to_string(r.getHeight());
}

// Every shown child lies inside its shown parent, and no two shown children of a parent overlap
// unless the form puts them on each other.
void expectTidy(const LayoutNode& node) {
    if (!node.shown)
        return;
    for (size_t i = 0; i < node.children.size(); i++) {
        const LayoutNode& child = node.children[i];
        if (!child.shown)
            continue;
        if (!child.frame.isEmpty())
            EXPECT_EQ(child.frame.intersected(node.frame), child.frame)
                << child.name << " " << describe(child.frame) << " leaves " << node.name << " " << describe(node.frame);
        for (size_t k = i + 1; k < node.children.size(); k++) {
            const LayoutNode& other = node.children[k];
            const bool stackedInForm = node.flow == LayoutFlow::kAttach && !child.design.intersected(other.design).isEmpty();
            if (other.shown && !stackedInForm)
                EXPECT_TRUE(child.frame.intersected(other.frame).isEmpty())
                    << child.name << " " << describe(child.frame) << " covers " << other.name << " " << describe(other.frame);
        }
        expectTidy(child);
    }
}

const char* const kSkin = R"(<Skin>
<Form name="Attached" size="0,0,200,100">
  <View name="fixed" size="10,10,20,20"/>
  <View name="right" size="170,10,20,20" attach="right"/>
  <View name="wide" size="40,40,120,20" attach="left right" minsize="90,20"/>
  <View name="corner" size="170,70,20,20" attach="right bottom"/>
  <View name="tall" size="10,40,20,50" attach="top bottom" minsize="20,40"/>
</Form>
<Form name="Filled" size="0,0,100,100">
  <View name="all" size="10,10,80,80" attach="all" minsize="20,20"/>
  <View name="fill" attach="fill"/>
</Form>
<Form name="Bar" size="0,0,400,60" layout="row" margin="8" spacing="4" overflow="more">
  <View name="play" size="0,0,44,44" cross="center" priority="3"/>
  <View name="stop" size="0,0,44,44" cross="start" priority="3"/>
  <View name="position" size="0,0,160,44" minsize="100,44" stretch="1" priority="2"/>
  <View name="tempo" size="0,0,100,44" minsize="60,44" stretch="1" priority="1"/>
  <View name="signature" size="0,0,60,44" cross="end"/>
  <View name="more" size="0,0,44,44"/>
</Form>
<Form name="Tiles" size="0,0,300,300" layout="row" wrap="true" spacing="10">
  <View name="a" size="0,0,100,50"/>
  <View name="b" size="0,0,100,60"/>
  <View name="c" size="0,0,100,50" stretch="1"/>
  <View name="d" size="0,0,100,40" priority="1"/>
</Form>
<Form name="Stack" size="0,0,100,300" layout="column" spacing="2">
  <View name="title" size="0,0,100,40"/>
  <View name="list" size="0,0,100,200" minsize="100,88" stretch="1"/>
  <View name="footer" size="0,0,100,44" priority="1"/>
</Form>
<Form name="Crowded" size="0,0,200,100">
  <View name="left" size="0,0,120,100" attach="left top bottom"/>
  <View name="right" size="130,0,70,100" attach="right top bottom" priority="1"/>
  <View name="state" size="0,0,20,20"/>
  <View name="busy" size="0,0,20,20"/>
</Form>
<Form name="Strip" size="0,0,80,400" layout="column" spacing="4">
  <View name="label" size="0,0,80,24"/>
  <View name="fader" size="0,0,80,200" minsize="80,100" stretch="1"/>
  <View name="mute" size="0,0,44,44" cross="center" priority="1"/>
</Form>
<Form name="WideStrip" size="0,0,80,400" layout="column" spacing="4" stretch="1">
  <View name="label" size="0,0,80,24"/>
  <View name="fader" size="0,0,80,200" minsize="80,100" stretch="1"/>
  <View name="mute" title="M" tooltip="Mute" size="0,0,44,44" cross="center" priority="1"/>
</Form>
<Form name="Mixer" size="0,0,800,600" layout="column">
  <Include form="Bar" size="0,0,800,60" minsize="200,60"/>
  <View name="strips" size="0,0,800,540" minsize="200,300" layout="row" spacing="2" stretch="1" overflow="next">
    <View name="next" size="0,0,44,44" cross="center"/>
  </View>
</Form>
</Skin>)";

TEST(SkinLayout, AttachWordsFollowEverySizeChange) {
    TextSkin skin(kSkin);
    SkinLayout layout = skin.layout("Attached");
    struct Case {
        int32 width, height;
        Rect fixed, right, wide, corner, tall;
    } cases[] = {
        {200, 100, {10, 10, 30, 30}, {170, 10, 190, 30}, {40, 40, 160, 60}, {170, 70, 190, 90}, {10, 40, 30, 90}},
        {300, 160, {10, 10, 30, 30}, {270, 10, 290, 30}, {40, 40, 260, 60}, {270, 130, 290, 150}, {10, 40, 30, 150}},
        // Smaller: the wide one and the tall one keep their minimum sizes, and the corner,
        // which would come onto the wide one, goes.
        {150, 80, {10, 10, 30, 30}, {120, 10, 140, 30}, {40, 40, 130, 60}, {}, {10, 40, 30, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        layout.setSize(c.width, c.height);
        EXPECT_EQ(layout.frameOf("fixed"), c.fixed) << describe(layout.frameOf("fixed"));
        EXPECT_EQ(layout.frameOf("right"), c.right) << describe(layout.frameOf("right"));
        EXPECT_EQ(layout.frameOf("wide"), c.wide) << describe(layout.frameOf("wide"));
        EXPECT_EQ(layout.frameOf("corner"), c.corner) << describe(layout.frameOf("corner"));
        EXPECT_EQ(layout.frameOf("tall"), c.tall) << describe(layout.frameOf("tall"));
        expectTidy(layout.getRoot());
    }
    // At 150x80 the corner would cover the wide one (it did not in the form): dropped.
    EXPECT_EQ(layout.droppedOf("Attached"), std::vector<std::string>{"corner"});
    // At 150x60 the tall one, held at its minimum height of 60, would leave the window.
    layout.setSize(150, 60);
    EXPECT_FALSE(layout.find("tall")->shown);
    EXPECT_TRUE(layout.find("tall")->dropped);

    SkinLayout filled = skin.layout("Filled");
    filled.setSize(300, 50);
    EXPECT_EQ(filled.frameOf("all"), Rect(10, 10, 290, 40));
    EXPECT_EQ(filled.frameOf("fill"), Rect(0, 0, 300, 50));  // on the other by the form's word
}

TEST(SkinLayout, RowStretchesShrinksAndDropsIntoItsOverflow) {
    TextSkin skin(kSkin);
    SkinLayout layout = skin.layout("Bar");
    struct Case {
        int32 width;
        Rect play, position, tempo, signature, more;
        std::vector<std::string> dropped;
    } cases[] = {
        // Preferred sizes and two children stretching (1:1) into the room left over.
        {500, {8, 8, 52, 52}, {104, 8, 324, 52}, {328, 8, 488, 52}, {}, {}, {}},
        // Exactly the preferred sizes: 8 + 44+4+44+4+160+4+100+4+60 + 8.
        {440, {8, 8, 52, 52}, {104, 8, 264, 52}, {268, 8, 368, 52}, {372, 8, 432, 52}, {}, {}},
        // 40 pixels short: position and tempo give them up by what they can spare (60:40).
        {400, {8, 8, 52, 52}, {104, 8, 240, 52}, {244, 8, 328, 52}, {332, 8, 392, 52}, {}, {}},
        // Below the minimums: the lowest priority (the last of equals) leaves first, into "more".
        // Room for the overflow is kept: the position shrinks by the 20 pixels it lacks then.
        {300, {8, 8, 52, 52}, {104, 8, 244, 52}, {}, {}, {248, 8, 292, 52}, {"tempo", "signature"}},
        {160, {8, 8, 52, 52}, {}, {}, {}, {104, 8, 148, 52}, {"position", "tempo", "signature"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        layout.setSize(c.width, 60);
        if (c.width == 500) {  // the signature is back with room to spare
            EXPECT_EQ(layout.frameOf("signature"), Rect(432, 8, 492, 52)) << describe(layout.frameOf("signature"));
            EXPECT_TRUE(layout.droppedOf("Bar").empty());
        } else {
            EXPECT_EQ(layout.frameOf("signature"), c.signature) << describe(layout.frameOf("signature"));
            EXPECT_EQ(layout.droppedOf("Bar"), c.dropped);
        }
        if (c.width != 500) {
            EXPECT_EQ(layout.frameOf("position"), c.position) << describe(layout.frameOf("position"));
            EXPECT_EQ(layout.frameOf("tempo"), c.tempo) << describe(layout.frameOf("tempo"));
        }
        EXPECT_EQ(layout.frameOf("play"), c.play) << describe(layout.frameOf("play"));
        EXPECT_EQ(layout.frameOf("more"), c.more) << describe(layout.frameOf("more"));
        expectTidy(layout.getRoot());
    }
    // Across the line: start, centre, end, and fill for the ones without a word.
    layout.setSize(440, 80);
    EXPECT_EQ(layout.frameOf("stop"), Rect(56, 8, 100, 52));
    EXPECT_EQ(layout.frameOf("play"), Rect(8, 18, 52, 62));
    EXPECT_EQ(layout.frameOf("signature"), Rect(372, 28, 432, 72));
    EXPECT_EQ(layout.frameOf("position"), Rect(104, 8, 264, 72));
    // Too low for the 44-pixel buttons at all: every one of them goes, the overflow too.
    layout.setSize(440, 40);
    int32 shown = 0;
    layout.forEachShown([&](const LayoutNode& node) { shown += node.name != "Bar"; });
    EXPECT_EQ(shown, 0);
}

TEST(SkinLayout, WrappingRowGoesOnInNewLinesAndDropsWhatDoesNotFitBelow) {
    TextSkin skin(kSkin);
    SkinLayout layout = skin.layout("Tiles");
    layout.setSize(330, 300);  // three in the first line, the fourth below
    EXPECT_EQ(layout.frameOf("a"), Rect(0, 0, 100, 60));
    EXPECT_EQ(layout.frameOf("b"), Rect(110, 0, 210, 60));
    EXPECT_EQ(layout.frameOf("c"), Rect(220, 0, 330, 60));  // stretches over the line's rest
    EXPECT_EQ(layout.frameOf("d"), Rect(0, 70, 100, 110));
    expectTidy(layout.getRoot());

    layout.setSize(210, 300);  // two lines of two
    EXPECT_EQ(layout.frameOf("c"), Rect(0, 70, 100, 120));
    EXPECT_EQ(layout.frameOf("d"), Rect(110, 70, 210, 120));  // fills its line across
    expectTidy(layout.getRoot());

    // One a line, four lines of 50 + 60 + 50 + 40 and spacing: 230 high. At 150 the lowest
    // priority goes first from the end: c, then b.
    layout.setSize(100, 150);
    EXPECT_EQ(layout.droppedOf("Tiles"), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(layout.frameOf("a"), Rect(0, 0, 100, 50));
    EXPECT_EQ(layout.frameOf("d"), Rect(0, 60, 100, 100));
    expectTidy(layout.getRoot());
}

// A wrapping grid with an overflow: when the last line kept is full, the overflow needs a line
// of its own, which counts like any other: children go until the overflow fits inside.
TEST(SkinLayout, AWrappingRowsOverflowTakesALineOfItsOwnWhenTheLastIsFull) {
    TextSkin skin(R"(<Skin>
<Form name="Grid" size="0,0,220,250" layout="row" wrap="true" spacing="10" overflow="more">
  <View name="more" size="0,0,100,50"/>
  <View name="c1" size="0,0,100,50"/>
  <View name="c2" size="0,0,100,50"/>
  <View name="c3" size="0,0,100,50"/>
  <View name="c4" size="0,0,100,50"/>
  <View name="c5" size="0,0,100,50"/>
  <View name="c6" size="0,0,100,50"/>
  <View name="c7" size="0,0,100,50"/>
</Form>
</Skin>)");
    struct Case {
        int32 width, height;
        std::vector<std::string> dropped;
        Rect more;
    };
    const Case cases[] = {
        // Two a line, three lines of 50: six would fill them, so the sixth goes to make room
        // for the overflow at the end of the third.
        {220, 170, {"c6", "c7"}, {110, 120, 210, 170}},
        {220, 110, {"c4", "c5", "c6", "c7"}, {110, 60, 210, 110}},
        // Everything fits in four lines: no overflow.
        {220, 230, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        SkinLayout layout = skin.layout("Grid");
        layout.setSize(c.width, c.height);
        EXPECT_EQ(layout.droppedOf("Grid"), c.dropped);
        EXPECT_EQ(layout.frameOf("more"), c.more);
        expectTidy(layout.getRoot());
    }
}

TEST(SkinLayout, ColumnGivesTheStretchingChildWhatIsLeft) {
    TextSkin skin(kSkin);
    SkinLayout layout = skin.layout("Stack");
    struct Case {
        int32 height;
        Rect list, footer;
    } cases[] = {
        {400, {0, 42, 100, 354}, {0, 356, 100, 400}},
        {200, {0, 42, 100, 154}, {0, 156, 100, 200}},
        {178, {0, 42, 100, 132}, {0, 134, 100, 178}},  // just the list's minimum (88) and more
        {150, {}, {0, 42, 100, 86}},                    // the list goes before the footer (priority)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        layout.setSize(100, c.height);
        EXPECT_EQ(layout.frameOf("title"), Rect(0, 0, 100, 40));
        EXPECT_EQ(layout.frameOf("list"), c.list) << describe(layout.frameOf("list"));
        EXPECT_EQ(layout.frameOf("footer"), c.footer) << describe(layout.frameOf("footer"));
        expectTidy(layout.getRoot());
    }
}

TEST(SkinLayout, AChildLeftOutByTheCodeTakesNoRoom) {
    TextSkin skin(kSkin);
    SkinLayout layout = skin.layout("Stack");
    layout.setSize(100, 200);
    EXPECT_TRUE(layout.setHidden("title", true));
    EXPECT_FALSE(layout.setHidden("nothing", true));
    EXPECT_TRUE(layout.setSize(100, 200));  // the form changed: the same size lays out again
    EXPECT_EQ(layout.frameOf("title"), Rect());
    EXPECT_FALSE(layout.find("title")->dropped);
    EXPECT_EQ(layout.frameOf("list"), Rect(0, 0, 100, 154));
    EXPECT_TRUE(layout.setHidden("title", false));
    layout.setSize(100, 200);
    EXPECT_EQ(layout.frameOf("list"), Rect(0, 42, 100, 154));

    // A hidden overflow stays hidden while children are dropped.
    SkinLayout bar = skin.layout("Bar");
    bar.setHidden("more", true);
    bar.setSize(300, 60);
    EXPECT_EQ(bar.frameOf("more"), Rect());
    EXPECT_EQ(bar.droppedOf("Bar"), std::vector<std::string>{"signature"});
}

TEST(SkinLayout, AttachedChildrenNeverComeToCoverEachOther) {
    TextSkin skin(kSkin);
    SkinLayout layout = skin.layout("Crowded");
    // "state" and "busy" lie on each other in the form, and on "left": they stay so.
    layout.setSize(200, 100);
    EXPECT_TRUE(layout.droppedOf("Crowded").empty());
    EXPECT_EQ(layout.frameOf("busy"), Rect(0, 0, 20, 20));
    // Narrower: "right" (priority 1) moves onto "left", which goes instead of it.
    layout.setSize(150, 100);
    EXPECT_EQ(layout.frameOf("right"), Rect(80, 0, 150, 100));
    EXPECT_EQ(layout.droppedOf("Crowded"), std::vector<std::string>{"left"});
    expectTidy(layout.getRoot());
    // Wider again: both are back.
    layout.setSize(300, 100);
    EXPECT_EQ(layout.frameOf("left"), Rect(0, 0, 120, 100));
    EXPECT_EQ(layout.frameOf("right"), Rect(230, 0, 300, 100));
}

TEST(SkinLayout, RunsOnlyWhenTheSizeOrTheFormChanges) {
    TextSkin skin(kSkin);
    SkinLayout layout = skin.layout("Stack");
    EXPECT_TRUE(layout.setSize(100, 300));
    EXPECT_FALSE(layout.setSize(100, 300));
    EXPECT_EQ(layout.countRuns(), 1);
    EXPECT_TRUE(layout.setSize(100, 301));
    ISkinElement* tiles = skin.findForm("Tiles");
    ASSERT_NE(tiles, nullptr);
    ASSERT_TRUE(layout.load(*tiles, &skin, nullptr));
    EXPECT_TRUE(layout.setSize(100, 301));  // same size, another form
    EXPECT_EQ(layout.countRuns(), 3);
    // Out-of-range sizes are held to what the layout takes.
    layout.setSize(-5, 1 << 30);
    EXPECT_EQ(layout.getSize().width, 0);
    EXPECT_EQ(layout.getSize().height, 1 << 20);
}

TEST(SkinLayout, RepeatedStripsFillTheRowAndTheRestGoIntoItsOverflow) {
    TextSkin skin(kSkin);
    SkinLayout layout = skin.layout("Mixer");
    ISkinElement* strip = skin.findForm("Strip");
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(layout.repeat("strips", *strip, &skin, 12, "strip ", nullptr));
    EXPECT_FALSE(layout.repeat("nowhere", *strip, &skin, 2, "strip ", nullptr));
    layout.setSize(800, 600);
    EXPECT_EQ(layout.frameOf("play"), Rect(8, 8, 52, 52));  // through the include
    EXPECT_EQ(layout.frameOf("strip 1/fader"), Rect(0, 88, 80, 552)) << describe(layout.frameOf("strip 1/fader"));
    EXPECT_EQ(layout.frameOf("strip 9/mute"), Rect(18 + 8 * 82, 556, 18 + 8 * 82 + 44, 600));
    EXPECT_EQ(layout.frameOf("next"), Rect(9 * 82, 308, 9 * 82 + 44, 352));
    EXPECT_EQ(layout.frameOf("strip 10"), Rect());  // 9 of 80 and 2 apart fit in 800
    EXPECT_EQ(layout.droppedOf("strips").size(), 3u);
    expectTidy(layout.getRoot());
    // Upright: fewer strips, each fader shorter but above its minimum.
    layout.setSize(480, 800);
    EXPECT_EQ(layout.frameOf("strip 5/fader"), Rect(4 * 82, 88, 4 * 82 + 80, 752))
        << describe(layout.frameOf("strip 5/fader"));
    EXPECT_EQ(layout.droppedOf("strips").size(), 7u);
    expectTidy(layout.getRoot());
}

// A form that stretches: its copies share the room their row leaves over, so the strips that
// fit reach the overflow; an element's title and tooltip outlive the skin.
TEST(SkinLayout, RepeatedStretchingStripsShareTheRoomLeftOver) {
    TextSkin skin(kSkin);
    SkinLayout layout = skin.layout("Mixer");
    ISkinElement* strip = skin.findForm("WideStrip");
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(layout.repeat("strips", *strip, &skin, 12, "strip ", nullptr));
    layout.releaseElements();
    for (const int32 width : {800, 480, 900}) {
        SCOPED_TRACE(width);
        layout.setSize(width, 600);
        const Rect next = layout.frameOf("next");
        ASSERT_FALSE(next.isEmpty());
        std::vector<Rect> shown;
        for (int32 i = 1; i <= 12; i++)
            if (const Rect frame = layout.frameOf("strip " + std::to_string(i)); !frame.isEmpty())
                shown.push_back(frame);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.size(), size_t((width - 46 + 2) / 82)) << "as many as fit at their minimum";
        for (const Rect& frame : shown) {
            EXPECT_GE(frame.getWidth(), 80);
            EXPECT_LE(std::abs(frame.getWidth() - shown.front().getWidth()), 1) << "equal shares";
        }
        EXPECT_GE(shown.back().right, next.left - 2 - int32(shown.size())) << "the room used up to the overflow";
        expectTidy(layout.getRoot());
    }
    const LayoutNode* mute = layout.find("strip 2/mute");
    ASSERT_NE(mute, nullptr);
    EXPECT_EQ(mute->title, "M");
    EXPECT_EQ(mute->tooltip, "Mute");
    EXPECT_EQ(mute->element, nullptr);
}

}  // namespace skin_layout_test
