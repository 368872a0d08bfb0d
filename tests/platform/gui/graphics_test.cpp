// The recording port and the view tree: exact rectangles and colours of what views draw.
#include "quorix/gui/view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace Quorix {
namespace {

const Color kRed(255, 0, 0);
const Color kBlue(0, 0, 255, 128);

AutoPtr<IRecordingPort> makePort(float scale = 1) {
    return AutoPtr<IRecordingPort>::adopt(CreateRecordingPort(scale));
}

AutoPtr<IView> makeView(const Rect& size) {
    return AutoPtr<IView>::adopt(CreateView(size));
}

// Reduces the recording to the order of its calls, for tests that check nesting before they look
// at single entries.
std::vector<GraphicsCall::Kind> kindsOf(IRecordingPort& port) {
    std::vector<GraphicsCall::Kind> kinds;
    for (int32 i = 0; i < port.countCalls(); i++)
        kinds.push_back(port.getCall(i)->kind);
    return kinds;
}

// Every drawing call becomes one entry that holds its rectangle as given, plus the translation in
// force at that moment. State and transform calls take entries too, which is why the indexes
// further down count them.
TEST(RecordingPortTest, KeepsEveryCallWithItsGeometryAndTheTranslationInForce) {
    auto port = makePort();
    LinearGradient gradient;
    gradient.start = {0, 0};
    gradient.end = {0, 10};
    ASSERT_TRUE(gradient.addStop(0, kRed));
    ASSERT_TRUE(gradient.addStop(1, kBlue));
    auto image = AutoPtr<IImage>::adopt(CreateImage(4, 3));

    port->fillRect({1, 2, 11, 12}, kRed);
    // The translations that follow last until the matching restoreState, after which the string is
    // recorded at origin (0, 0) again.
    port->saveState();
    port->addTransform(Transform::translation(5, 7));
    port->drawRect({0, 0, 3, 4}, {kBlue, 2});
    // This adds to the translation already in force; replacing it would lose the 5 and 7.
    port->addTransform(Transform::translation(-2.4f, 0.5f));
    port->fillRoundRect({0, 0, 20, 10}, 4, 3, kBlue);
    port->drawRoundRect({1, 1, 19, 9}, 4, 4, {kRed, 1});
    port->drawLine({0, 0}, {9, 9}, {kRed, 3});
    port->fillGradient({0, 0, 5, 10}, gradient);
    port->drawImage(image.get(), {0, 0, 4, 3}, {10, 10, 18, 16});
    port->drawImage(nullptr, {0, 0, 4, 3}, {10, 10, 18, 16});  // nothing
    EXPECT_TRUE(port->restoreState());
    // One state was saved, so a second restore has nothing to go back to. It returns false and
    // leaves no entry.
    EXPECT_FALSE(port->restoreState());
    port->drawString({0, 0, 50, 20}, String::fromASCII("ab"), Font(), kBlue, kAlignCenter);

    struct Expected {
        GraphicsCall::Kind kind;
        Rect rect;
        Point origin;
    };
    // One row for each recorded call, in order. The null image and the failed restore have no row.
    // An addTransform entry already carries the new origin, and rectangles stay in local
    // coordinates.
    const Expected expected[] = {
        {GraphicsCall::kFillRect, {1, 2, 11, 12}, {0, 0}},
        {GraphicsCall::kSaveState, {}, {0, 0}},
        {GraphicsCall::kAddTransform, {}, {5, 7}},
        {GraphicsCall::kDrawRect, {0, 0, 3, 4}, {5, 7}},
        {GraphicsCall::kAddTransform, {}, {3, 8}},  // 2.6 and 7.5 rounded half away from zero
        {GraphicsCall::kFillRoundRect, {0, 0, 20, 10}, {3, 8}},
        {GraphicsCall::kDrawRoundRect, {1, 1, 19, 9}, {3, 8}},
        {GraphicsCall::kDrawLine, {}, {3, 8}},
        {GraphicsCall::kFillGradient, {0, 0, 5, 10}, {3, 8}},
        {GraphicsCall::kDrawImage, {10, 10, 18, 16}, {3, 8}},
        {GraphicsCall::kRestoreState, {}, {0, 0}},
        {GraphicsCall::kDrawString, {0, 0, 50, 20}, {0, 0}},
    };
    // This has to stop the test on a mismatch, since the loop uses the same index for both lists.
    ASSERT_EQ(port->countCalls(), int32(std::size(expected)));
    for (int32 i = 0; i < port->countCalls(); i++) {
        SCOPED_TRACE(i);
        const GraphicsCall* call = port->getCall(i);
        EXPECT_EQ(call->kind, expected[i].kind);
        EXPECT_EQ(call->rect, expected[i].rect);
        EXPECT_EQ(call->origin, expected[i].origin);
    }
    // The indexes follow the table above: 3 is the drawn rectangle, 5 the filled round one, 7 the
    // line, 8 the gradient, 9 the image and 11 the string.
    EXPECT_EQ(port->getCall(0)->color, kRed);
    EXPECT_EQ(port->getCall(3)->pen, (Pen{kBlue, 2}));
    EXPECT_EQ(port->getCall(5)->rx, 4);
    EXPECT_EQ(port->getCall(5)->ry, 3);
    EXPECT_EQ(port->getCall(5)->color, kBlue);
    EXPECT_EQ(port->getCall(7)->from, Point(0, 0));
    EXPECT_EQ(port->getCall(7)->to, Point(9, 9));
    EXPECT_EQ(port->getCall(8)->gradient, gradient);
    EXPECT_EQ(port->getCall(9)->source, Rect(0, 0, 4, 3));
    EXPECT_EQ(port->getCall(9)->imageSize, Point(4, 3));
    EXPECT_EQ(port->getCall(11)->text.compare(String::fromASCII("ab")), 0);
    EXPECT_EQ(port->getCall(11)->alignment, int32(kAlignCenter));
    // An index past the end or below zero gives null and doesn't fail.
    EXPECT_EQ(port->getCall(99), nullptr);
    EXPECT_EQ(port->getCall(-1), nullptr);

    port->clearCalls();
    EXPECT_EQ(port->countCalls(), 0);
}

TEST(RecordingPortTest, MeasuresTextWithTheFixedMetric) {
    // The scale of 2 is there on purpose: the expected sizes below are not doubled, so measuring
    // ignores the content scale.
    auto port = makePort(2);
    EXPECT_EQ(port->getContentScaleFactor(), 2.0f);
    struct Case {
        const char* text;
        float size;
        Point expected;
    };
    // The sizes fit integer division on the rounded font size s: (3s + 2) / 5 wide per character
    // and (6s + 2) / 5 high. For 12 that is 38 / 5 = 7 and 74 / 5 = 14. An empty text keeps its
    // height, while size 0 gives 2 / 5 = 0 both ways.
    const Case cases[] = {
        {"", 12, {0, 14}},         // 7 per character, 14 high
        {"Demo", 12, {28, 14}},
        {"Demo", 10, {24, 12}},    // 6 and 12
        {"Demo", 10.4f, {24, 12}}, // the size rounds to 10
        {"Demo", 10.5f, {28, 13}}, // ... and to 11: (33 + 2) / 5 = 7, (66 + 2) / 5 = 13
        {"x", 0, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Font font;
        font.size = c.size;
        EXPECT_EQ(port->measureString(String::fromASCII(c.text), font), c.expected);
    }
    // A scale of 0 is replaced by 1.
    EXPECT_EQ(AutoPtr<IRecordingPort>::adopt(CreateRecordingPort(0))->getContentScaleFactor(), 1.0f);
}

// Positions run from 0 to 1 with both ends allowed, and a gradient holds at most four stops.
TEST(LinearGradientTest, TakesFourStopsWithinTheRange) {
    LinearGradient gradient;
    EXPECT_FALSE(gradient.addStop(-0.1f, kRed));
    EXPECT_FALSE(gradient.addStop(1.1f, kRed));
    for (float position : {0.0f, 0.3f, 0.6f, 1.0f})
        EXPECT_TRUE(gradient.addStop(position, kRed));
    // 0.5 is a valid position, so this refusal comes from the full list alone. Refused stops leave
    // the count as it was.
    EXPECT_FALSE(gradient.addStop(0.5f, kRed));
    EXPECT_EQ(gradient.count, 4);
}

TEST(RectTest, GeometryTable) {
    struct Case {
        Rect a, b, intersection, united;
    };
    // An empty result is the default rectangle, not one with zero width at the shared edge. An
    // empty operand is left out of a union: {2, 3, 4, 5} isn't stretched to reach (0, 0).
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}, {5, 5, 10, 10}, {0, 0, 15, 15}},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, {}, {0, 0, 20, 10}},  // touching: no common area
        {{0, 0, 10, 10}, {}, {}, {0, 0, 10, 10}},
        {{}, {2, 3, 4, 5}, {}, {2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.intersected(c.b), c.intersection);
        EXPECT_EQ(c.a.united(c.b), c.united);
    }
    // Left and top belong to the rectangle, so its width is simply 12 - 2 = 10 and its height 8 -
    // 3 = 5.
    Rect r{2, 3, 12, 8};
    EXPECT_TRUE(r.pointInside({2, 3}));
    EXPECT_FALSE(r.pointInside({12, 3}));  // right and bottom are exclusive
    EXPECT_FALSE(r.pointInside({2, 8}));
    EXPECT_EQ(r.getWidth(), 10);
    EXPECT_EQ(r.getHeight(), 5);
}

// A view's events, seen through a delegate that passes each on to the default handling.
class EventLog : public Unknown, public IViewDelegate {
public:
    explicit EventLog(IView* view) : view(view) {}
    QUORIX_UNKNOWN_FORWARD(Unknown)

    struct Entry {
        uint32 eventClass;
        uint32 eventType;
        Point delta;
        // The parent for attached and removed events, the child for other view events, and null
        // for a draw or an event of another class.
        IView* other;
        Rect updateRect;
    };
    std::vector<Entry> entries;
    // A value of 0 means the log draws nothing of its own.
    Color fill{0u};

    // The event class has to be checked before the type, because the type picks which derived
    // event the reference is cast to. Events of other classes are logged with class and type only.
    bool onEvent(GUIEvent& event) override {
        Entry entry{event.eventClass, event.eventType, {}, nullptr, {}};
        if (event.eventClass == kViewEventClass) {
            if (event.eventType == ViewEvent::kDraw) {
                auto& update = static_cast<UpdateEvent&>(event);
                // The event just points to its rectangle, so the log copies the value in order to
                // read it after the call.
                entry.updateRect = *update.updateRect;
                if (fill.argb != 0)
                    update.port->fillRect(*update.updateRect, fill);
            } else if (event.eventType == ViewEvent::kAttached || event.eventType == ViewEvent::kRemoved) {
                entry.other = static_cast<ViewEvent&>(event).other;
            } else {
                entry.delta = static_cast<ViewEvent&>(event).delta;
                entry.other = static_cast<ViewEvent&>(event).child;
            }
        }
        // The entry is stored before the default handling runs, so events set off by that handling
        // come later in the log. The default result is returned, which keeps the view's normal
        // behaviour.
        entries.push_back(entry);
        return view->handleEventDefault(event);
    }

private:
    // A plain pointer, because the view already holds this delegate: a counted one back to the
    // view would form a cycle that keeps both alive.
    IView* view;  // the view that holds this delegate
};

// Answers for the delegate interface first and leaves other ids to the base class.
tresult EventLog::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IViewDelegate)
    return Unknown::queryInterface(iid, object);
}

// Gives the view a new log and returns a plain pointer to it. The local reference ends on return,
// so the pointer is good only while the view keeps this delegate.
EventLog* installLog(IView* view) {
    auto host = queryInterfacePtr<IViewDelegateHost>(view);
    auto log = AutoPtr<EventLog>::adopt(new EventLog(view));
    host->setDelegate(log.get());
    return log.get();  // the view holds it
}

TEST(ViewTest, AttributesByNumber) {
    auto view = makeView({0, 0, 10, 10});
    Variant value;
    EXPECT_TRUE(view->setAttribute(kViewTitle, Variant(String::fromASCII("Mixer"))));
    ASSERT_TRUE(view->getAttribute(value, kViewTitle));
    EXPECT_EQ(value.asString().compare(String::fromASCII("Mixer")), 0);

    // Both style words travel in a single 64-bit integer. The second has its top bit set, so a
    // conversion that lost that bit or spread it as a sign would show up here.
    EXPECT_TRUE(view->setAttribute(kViewStyle, Variant(StyleFlags(0x11, 0x80000002u).toInt64())));
    EXPECT_EQ(view->getStyle(), StyleFlags(0x11, 0x80000002u));
    // A refused value must leave the earlier style in place, as the next check confirms.
    EXPECT_FALSE(view->setAttribute(kViewStyle, Variant(String::fromASCII("3"))));  // not an integer
    EXPECT_EQ(view->getStyle(), StyleFlags(0x11, 0x80000002u));

    // A fraction is accepted and cut, not rounded: 2.7 becomes 2.
    EXPECT_TRUE(view->setAttribute(kViewMouseState, Variant(2.7)));
    ASSERT_TRUE(view->getAttribute(value, kViewMouseState));
    EXPECT_EQ(value.asLargeInt(), 2);

    // A missing theme is reported through the return value.
    EXPECT_FALSE(view->getAttribute(value, kViewTheme));  // none set
    auto style = AutoPtr<IVisualStyle>::adopt(CreateVisualStyle("Strip"));
    EXPECT_TRUE(view->setAttribute(kViewTheme, Variant(static_cast<IUnknown*>(style.get()))));
    ASSERT_TRUE(view->getAttribute(value, kViewTheme));
    // Compares identity: the attribute gives back the same object, not an equal one.
    EXPECT_EQ(value.objectValue(), static_cast<IUnknown*>(style.get()));

    // An unknown number is refused for reading and writing alike.
    EXPECT_FALSE(view->getAttribute(value, 99));
    EXPECT_FALSE(view->setAttribute(99, Variant(int32(1))));
}

TEST(ViewTest, TreeEventsAndTheVisualStyleOfTheNearestParent) {
    auto root = makeView({0, 0, 200, 100});
    auto child = makeView({10, 20, 60, 50});
    EventLog* rootLog = installLog(root.get());
    EventLog* childLog = installLog(child.get());

    ASSERT_TRUE(root->addChild(child.get()));
    EXPECT_FALSE(root->addChild(child.get()));  // has a parent already
    // Accepting this would make the tree a ring, since the root is already the child's parent.
    EXPECT_FALSE(child->addChild(root.get()));  // a parent of its own
    EXPECT_FALSE(root->addChild(root.get()));
    EXPECT_EQ(child->getParent(), root.get());
    // Only the successful addChild sent an event; the refused attempts left no trace in the
    // child's log.
    ASSERT_EQ(childLog->entries.size(), 1u);
    EXPECT_EQ(childLog->entries[0].eventType, uint32(ViewEvent::kAttached));
    EXPECT_EQ(childLog->entries[0].other, root.get());

    // The width goes from 50 to 60 and the height from 30 to 40, while the left edge goes from 10
    // to 15. The child hears of the size first and of the move second.
    child->setSize({15, 20, 75, 60}, false);  // moved by 5, 0 and grown by 10, 10
    ASSERT_EQ(childLog->entries.size(), 3u);
    EXPECT_EQ(childLog->entries[1].eventType, uint32(ViewEvent::kSized));
    EXPECT_EQ(childLog->entries[1].delta, Point(10, 10));
    EXPECT_EQ(childLog->entries[2].eventType, uint32(ViewEvent::kMoved));
    EXPECT_EQ(childLog->entries[2].delta, Point(5, 0));
    // The parent is told about the size but gets no event for the move, and adding the child sent
    // it none either.
    ASSERT_EQ(rootLog->entries.size(), 1u);
    EXPECT_EQ(rootLog->entries[0].eventType, uint32(ViewEvent::kChildSized));
    EXPECT_EQ(rootLog->entries[0].delta, Point(10, 10));
    EXPECT_EQ(rootLog->entries[0].other, child.get());

    auto style = AutoPtr<IVisualStyle>::adopt(CreateVisualStyle("Strip"));
    // Neither view has a style yet. Once the root gets one, the child finds it by looking upwards
    // and needs no call of its own.
    EXPECT_EQ(child->getVisualStyle(), nullptr);
    root->setVisualStyle(style.get());
    EXPECT_EQ(child->getVisualStyle(), style.get());

    // Adds the child's current corner (15, 20): 1 + 15 = 16 and 2 + 20 = 22. fromRoot subtracts it
    // again.
    EXPECT_EQ(child->toRoot({1, 2}), Point(16, 22));
    EXPECT_EQ(child->fromRoot({16, 22}), Point(1, 2));

    // An event sent to the root also arrives at the child, as its log shows.
    ColorSchemeEvent schemeEvent;
    EXPECT_TRUE(root->sendEvent(schemeEvent));
    EXPECT_EQ(childLog->entries.back().eventClass, uint32(kColorSchemeEventClass));

    ASSERT_TRUE(root->removeChild(child.get()));
    // The child has left the tree, so removing it again fails.
    EXPECT_FALSE(root->removeChild(child.get()));
    EXPECT_EQ(childLog->entries.back().eventType, uint32(ViewEvent::kRemoved));
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(root->countChildren(), 0);
}

TEST(ViewTest, InvalidatedAreaMergesInRootCoordinatesAndRedrawsThroughThePort) {
    auto root = makeView({0, 0, 200, 100});
    auto strip = makeView({100, 10, 140, 90});
    auto fader = makeView({5, 5, 35, 75});
    ASSERT_TRUE(root->addChild(strip.get()));
    ASSERT_TRUE(strip->addChild(fader.get()));
    auto port = makePort();
    // Adding children marks areas as invalid. Drawing them here empties the list, so the counts
    // below start from zero.
    root->redraw(*port);  // what adding the children invalidated
    EXPECT_EQ(root->countInvalidRects(), 0);

    struct Case {
        const char* what;
        IView* view;
        std::vector<Rect> invalidate;
        std::vector<Rect> expected;  // in the root's coordinates
    };
    // The fader's corner lies at (100 + 5, 10 + 5) = (105, 15) in the root, which shifts its
    // rectangles. In the cut case, {-5, -5, 100, 5} first shrinks to {0, 0, 30, 5} and then
    // becomes {105, 15, 135, 20}. The last piece starts beyond the fader's 30 by 70 and leaves
    // nothing.
    const Case cases[] = {
        {"one rectangle of the fader", fader.get(), {{0, 0, 10, 10}}, {{105, 15, 115, 25}}},
        {"cut to the view", fader.get(), {{-5, -5, 100, 5}}, {{105, 15, 135, 20}}},
        {"separate pieces stay apart", root.get(), {{0, 0, 10, 10}, {50, 50, 60, 60}},
         {{0, 0, 10, 10}, {50, 50, 60, 60}}},
        {"touching pieces merge", root.get(), {{0, 0, 10, 10}, {10, 0, 20, 10}}, {{0, 0, 20, 10}}},
        {"a piece joining two merges all three", root.get(),
         {{0, 0, 10, 10}, {20, 0, 30, 10}, {5, 5, 25, 8}}, {{0, 0, 30, 10}}},
        {"outside the view", fader.get(), {{40, 80, 50, 90}}, {}},
    };
    // Sizing with invalidation: the old and the new area in the parent, all of a root.
    fader->setSize({0, 0, 10, 10}, true);
    // The old area {5, 5, 35, 75} and the new {0, 0, 10, 10} merge into {0, 0, 35, 75}, and the
    // strip's corner (100, 10) moves that to the expected rectangle.
    ASSERT_EQ(root->countInvalidRects(), 1);
    EXPECT_EQ(root->getInvalidRect(0), Rect(100, 10, 135, 85));
    root->redraw(*port);
    root->setSize({0, 0, 300, 120}, true);
    ASSERT_EQ(root->countInvalidRects(), 1);
    EXPECT_EQ(root->getInvalidRect(0), Rect(0, 0, 300, 120));
    // Puts the original geometry back without marking anything, because the table relies on these
    // positions and on an empty list.
    root->setSize({0, 0, 200, 100}, false);
    root->redraw(*port);
    fader->setSize({5, 5, 35, 75}, false);
    EXPECT_EQ(root->countInvalidRects(), 0);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All pieces go in before the list is read, so merging is seen across them.
        for (const Rect& r : c.invalidate)
            c.view->invalidate(r);
        std::vector<Rect> found;
        for (int32 i = 0; i < root->countInvalidRects(); i++)
            found.push_back(root->getInvalidRect(i));
        EXPECT_EQ(found, c.expected);
        // Each case has to be drawn, or its rectangles would merge with those of the next one.
        root->redraw(*port);
        EXPECT_EQ(root->countInvalidRects(), 0);
    }
}

TEST(ViewTest, DrawsChildrenTranslatedWithTheUpdateRectInTheirCoordinates) {
    auto root = makeView({0, 0, 200, 100});
    auto strip = makeView({100, 10, 140, 90});
    auto fader = makeView({5, 5, 35, 75});
    auto other = makeView({0, 0, 50, 50});
    ASSERT_TRUE(root->addChild(strip.get()));
    ASSERT_TRUE(strip->addChild(fader.get()));
    ASSERT_TRUE(root->addChild(other.get()));
    EventLog* faderLog = installLog(fader.get());
    faderLog->fill = kRed;
    EventLog* otherLog = installLog(other.get());
    auto port = makePort();
    // The first redraw covers what adding the views invalidated. The recording and both logs are
    // then emptied, so that only the small redraw below is measured.
    root->redraw(*port);
    port->clearCalls();
    faderLog->entries.clear();
    otherLog->entries.clear();

    // In the root this is {115, 35, 125, 45}, clear of the other view, which ends at 50, 50.
    fader->invalidate({10, 20, 20, 30});
    root->redraw(*port);

    ASSERT_EQ(faderLog->entries.size(), 1u);
    EXPECT_EQ(faderLog->entries[0].updateRect, Rect(10, 20, 20, 30));
    EXPECT_TRUE(otherLog->entries.empty());  // not in the invalid area
    // Each level saves the state, sets its clip or translation and restores it after its children,
    // so the three restores come at the end. The root adds no translation of its own.
    std::vector<GraphicsCall::Kind> expectedKinds = {
        GraphicsCall::kSaveState,    GraphicsCall::kAddClip,  // the piece
        GraphicsCall::kSaveState,    GraphicsCall::kAddTransform,  // the strip
        GraphicsCall::kSaveState,    GraphicsCall::kAddTransform,  // the fader
        GraphicsCall::kFillRect,     GraphicsCall::kRestoreState, GraphicsCall::kRestoreState,
        GraphicsCall::kRestoreState,
    };
    EXPECT_EQ(kindsOf(*port), expectedKinds);
    // The clip is set before any translation, so it is in root coordinates.
    EXPECT_EQ(port->getCall(1)->rect, Rect(115, 35, 125, 45));
    const GraphicsCall* fill = port->getCall(6);
    EXPECT_EQ(fill->rect, Rect(10, 20, 20, 30));
    // The fill keeps the fader's own coordinates. Adding the origin, 10 + 105 = 115 and 20 + 15 =
    // 35, gives the corner of the clip above.
    EXPECT_EQ(fill->origin, Point(105, 15));
    EXPECT_EQ(fill->color, kRed);

    // update draws at once through the root's port.
    port->clearCalls();
    root->setUpdatePort(port.get());
    // Nothing may be left invalid afterwards, since the drawing has already been done. The
    // sequence of calls is the same as before, so the fill is entry 6 again.
    fader->update({0, 0, 1, 1});
    EXPECT_EQ(root->countInvalidRects(), 0);
    EXPECT_EQ(port->getCall(6)->rect, Rect(0, 0, 1, 1));
}

// Checks byte offsets as well as values: keys at 16, the click count at 20 and the x position at
// 40. Adding or reordering fields ahead of these would break the test even if the code still
// compiled.
TEST(ViewTest, EventRecordsKeepTheirLayout) {
    MouseEvent empty;
    EXPECT_EQ(empty.eventClass, uint32(kMouseEventClass));
    EXPECT_EQ(empty.eventType, 0u);
    EXPECT_EQ(empty.clickCount, 3u);
    EXPECT_EQ(empty.tail, ~uint64(0));
    const auto* bytes = reinterpret_cast<const uint8*>(&empty);
    MouseEvent placed(MouseEvent::kMouseMove, {7, -3}, kLeftButton | kShift);
    const auto* placedBytes = reinterpret_cast<const uint8*>(&placed);
    int32 x = 0;
    uint32 keys = 0;
    // Copying the bytes out avoids reading them through a pointer of another type.
    std::memcpy(&x, placedBytes + 40, 4);
    std::memcpy(&keys, placedBytes + 16, 4);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(keys, 9u);
    uint32 word20 = 0;
    std::memcpy(&word20, bytes + 20, 4);
    EXPECT_EQ(word20, 3u);

    GestureEvent gesture(GestureEvent::kZoom, GestureEvent::kEnd);
    // The kind sits in the upper 16 bits and the state in the lower: (2 << 16) | 3 is 131075, and
    // the two getters take it apart again.
    EXPECT_EQ(gesture.eventType, (2u << 16) | 3u);
    EXPECT_EQ(gesture.getKind(), uint32(GestureEvent::kZoom));
    EXPECT_EQ(gesture.getState(), uint32(GestureEvent::kEnd));
}

}  // namespace
}  // namespace Quorix
