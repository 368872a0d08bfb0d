// The view accessor, view set-up, framework objects by class id and style colours.
#include "tessaly/views/control/viewaccessor.h"
#include "tessaly/views/control/boxedgui.h"

#include "quorix/component/component.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace Quorix;

namespace Tessaly {
namespace {

// A view that records the attribute writes and invalidations it receives.
class RecordingView : public Unknown, public IView {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    std::map<int32, Variant> attributes;
    // Ids in call order with repeats kept, so a test can check the order of the writes as well as
    // their absence. A test that fills `attributes` directly leaves this list untouched.
    std::vector<int32> writes;
    std::vector<Rect> invalidated;
    std::vector<Rect> updated;
    std::vector<Rect> sizes;
    // 40 wide and 20 high, and deliberately off the origin: a rectangle in the view's own
    // coordinates, (0, 0, 40, 20), can then be told apart from the view's frame.
    Rect size{10, 10, 50, 30};

    // A missing id returns false and leaves `value` as the caller passed it, so what the accessor
    // reports for a missing attribute is the accessor's own default.
    bool getAttribute(Variant& value, int32 id) override {
        auto found = attributes.find(id);
        if (found == attributes.end())
            return false;
        value = found->second;
        value.share();
        return true;
    }
    bool setAttribute(int32 id, const Variant& value) override {
        writes.push_back(id);
        attributes[id] = value;
        attributes[id].share();
        return true;
    }
    Rect getSize() override { return size; }
    void setSize(const Rect& newSize, bool) override {
        // Recorded before the size changes, so an empty list means that nobody asked for a resize,
        // not that the size came out equal.
        sizes.push_back(newSize);
        size = newSize;
    }
    StyleFlags getStyle() override { return {}; }
    IVisualStyle* getVisualStyle() override { return nullptr; }
    void setVisualStyle(IVisualStyle*) override {}
    IView* getParent() override { return nullptr; }
    int32 countChildren() override { return 0; }
    IView* getChild(int32) override { return nullptr; }
    bool addChild(IView*) override { return false; }
    bool removeChild(IView*) override { return false; }
    void invalidate(const Rect& rect) override { invalidated.push_back(rect); }
    void update(const Rect& rect) override { updated.push_back(rect); }
    int32 getCursor() override { return 0; }
    void setCursor(int32) override {}
    bool sendEvent(GUIEvent&) override { return false; }
    bool handleEventDefault(GUIEvent&) override { return false; }
    int32 countInvalidRects() override { return 0; }
    Rect getInvalidRect(int32) override { return {}; }
    void redraw(IGraphicsPort&) override {}
    void setUpdatePort(IGraphicsPort*) override {}
    Point toRoot(const Point& p) override { return p; }
    Point fromRoot(const Point& p) override { return p; }
};

// Adds IView to what Unknown answers; an id that matches neither ends in the base class's result.
tresult RecordingView::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IView)
    return Unknown::queryInterface(iid, object);
}

class ViewAccessorTest : public ::testing::Test {
protected:
    // Must stay declared before `accessor`, which is built from its raw pointer: members are
    // initialised in declaration order.
    AutoPtr<RecordingView> view = adopt(new RecordingView);
    ViewAccessor accessor{view.get()};
};

TEST_F(ViewAccessorTest, MouseStateIsWrittenAndInvalidatedOnlyWhenItChanges) {
    // A missing attribute already counts as state 0, so setting 0 is no change and must cause
    // neither a write nor an invalidation.
    accessor.setMouseState(0);
    EXPECT_TRUE(view->writes.empty()) << "no attribute reads as 0";
    EXPECT_TRUE(view->invalidated.empty());
    accessor.setMouseState(2);
    EXPECT_EQ(view->writes, std::vector<int32>{kViewMouseState});
    // The invalidated area is the whole view in its own coordinates: 50 - 10 = 40 wide and 30 - 10
    // = 20 high, starting at 0, 0.
    EXPECT_EQ(view->invalidated, std::vector<Rect>{Rect(0, 0, 40, 20)});
    accessor.setMouseState(2);
    EXPECT_EQ(view->writes.size(), 1u);
    EXPECT_EQ(view->invalidated.size(), 1u);
}

TEST_F(ViewAccessorTest, MouseStateReadsNumbersCutTowardZeroAndAnythingElseAsZero) {
    struct Case {
        Variant value;
        int32 state;
    };
    const String two = String::fromASCII("2");
    // The fractions rule out other conversions: rounding would turn 2.7 into 3, and rounding down
    // would turn -1.9 into -2. Text is not parsed, so "2" reads as 0.
    const Case cases[] = {{Variant(int32(1)), 1}, {Variant(2.7), 2}, {Variant(-1.9), -1}, {Variant(two), 0}};
    for (const Case& c : cases) {
        // Goes straight into the map instead of through setMouseState, which takes an integer
        // state and could not store a fraction or text.
        view->attributes[kViewMouseState] = c.value;
        EXPECT_EQ(accessor.getMouseState(), c.state);
    }
}

TEST_F(ViewAccessorTest, TextAttributesAndFlagsGoToTheirNumbers) {
    accessor.setTitle(String::fromASCII("Mixer"));
    accessor.setTooltip(String::fromASCII("Drag to change"));
    accessor.setStyle(StyleFlags(5, 2));
    accessor.setTooltipTracking(true);
    EXPECT_EQ(view->writes, (std::vector<int32>{kViewTitle, kViewTooltip, kViewStyle, kViewTooltipTracking}));
    // The two halves of StyleFlags(5, 2) share one 64-bit integer: the second argument fills the
    // upper 32 bits and the first the lower, giving 2 * 4294967296 + 5 = 8589934597. The widening
    // to int64 must come before the shift.
    EXPECT_EQ(view->attributes[kViewStyle].intValue(), (int64(2) << 32) | 5);
    EXPECT_EQ(view->attributes[kViewTooltipTracking].intValue(), 1);
    String title;
    accessor.getTitle(title);
    EXPECT_EQ(title, String::fromASCII("Mixer"));
    // Starts non-empty to show that getName clears its output when the attribute is missing,
    // rather than leaving the old text there.
    String name = String::fromASCII("stale");
    accessor.getName(name);
    EXPECT_TRUE(name.isEmpty()) << "a missing attribute reads as empty text";
    accessor.update();
    EXPECT_EQ(view->updated, std::vector<Rect>{Rect(0, 0, 40, 20)});
}

// A theme and a controller object for the object attributes.
class TestTheme : public Unknown, public ITheme, public IViewController {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)
    void getLocation(String& url) override { url = String::fromASCII("test:theme"); }
    const char* getApplicationId() override { return "test"; }
    IView* createView(const CString&, IUnknown*) override { return nullptr; }
    IImage* getImage(const CString&) override { return nullptr; }
    IVisualStyle* getStyle(const CString&) override { return nullptr; }
};

// One object answers for both interfaces. The object attribute test depends on this when it stores
// the ITheme pointer under the controller id and expects to get the IViewController back.
tresult TestTheme::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ITheme)
    QUORIX_QUERY_INTERFACE(iid, object, IViewController)
    return Unknown::queryInterface(iid, object);
}

TEST_F(ViewAccessorTest, ObjectAttributesAreAskedForTheirInterfaceWithoutKeepingAReference) {
    EXPECT_EQ(accessor.getTheme(), nullptr);
    EXPECT_EQ(accessor.getController(), nullptr);
    auto theme = adopt(new TestTheme);
    view->setAttribute(kViewTheme, Variant(static_cast<ITheme*>(theme.get())));
    // Stored as ITheme on purpose. The expected result is the pointer to a different base of the
    // same object, so the accessor has to query for the interface; a plain cast of the stored
    // pointer would give the wrong address.
    view->setAttribute(kViewController, Variant(static_cast<ITheme*>(theme.get())));
    // Counted after both attributes are stored, so that whatever the map holds is included. The
    // getters must come back to this number, which means that their callers receive pointers they
    // do not own.
    const uint32 held = theme->getRetainCount();
    EXPECT_EQ(accessor.getTheme(), static_cast<ITheme*>(theme.get()));
    EXPECT_EQ(accessor.getController(), static_cast<IViewController*>(theme.get()));
    EXPECT_EQ(theme->getRetainCount(), held);
    // An object without the interface.
    auto other = adopt(CreateView(Rect()));
    // A plain view does not offer IViewController, so the attribute is present but the getter
    // still answers null.
    view->setAttribute(kViewController, Variant(other.get()));
    EXPECT_EQ(accessor.getController(), nullptr);
    // The fixture's view outlives the locals `theme` and `other`, so its map is emptied while both
    // objects still exist.
    view->attributes.clear();
}

class SetupViewTest : public ViewAccessorTest {
protected:
    // The application theme is static state shared by the whole process. Clearing it in the
    // destructor also covers a test that stops at a failed assertion, and keeps the theme from
    // showing up as an extra write in a later test.
    ~SetupViewTest() override { Component::setApplicationTheme(nullptr); }
};

// Width and height are judged separately. With the view at (10, 10, 50, 30), a request of 30 by 0
// keeps the position and the height and gives right = 10 + 30 = 40. When both extents are positive
// the rectangle is taken whole, position included. When both are zero setSize is not called, even
// if the position is not 0, 0.
TEST_F(SetupViewTest, AZeroExtentKeepsTheViewsExtentThatWay) {
    struct Case {
        Rect size;
        std::vector<Rect> set;  // what reaches setSize
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {}},
        {{5, 5, 5, 5}, {}},
        {{0, 0, 30, 0}, {Rect(10, 10, 40, 30)}},
        {{0, 0, 0, 12}, {Rect(10, 10, 50, 22)}},
        {{2, 3, 30, 15}, {Rect(2, 3, 30, 15)}},
        {{8, 0, 5, 9}, {Rect(10, 10, 50, 19)}},  // a negative width counts as zero
    };
    for (const Case& c : cases) {
        view->sizes.clear();
        // setSize overwrites `size`, so each case has to start again from the same frame; the
        // expected rectangles are worked out from it.
        view->size = {10, 10, 50, 30};
        setupView(accessor, c.size, StyleFlags(), String());
        EXPECT_EQ(view->sizes, c.set);
    }
    EXPECT_TRUE(view->writes.empty()) << "no theme, style or title";
}

TEST_F(SetupViewTest, StyleTitleAndTheApplicationThemeAreWrittenWhenGiven) {
    auto theme = adopt(new TestTheme);
    Component::setApplicationTheme(static_cast<ITheme*>(theme.get()));
    // An empty rectangle, style and title contribute nothing, which leaves the application theme
    // as the single write.
    setupView(accessor, Rect(), StyleFlags(), String());
    EXPECT_EQ(view->writes, std::vector<int32>{kViewTheme}) << "only the theme";
    EXPECT_EQ(accessor.getTheme(), static_cast<ITheme*>(theme.get()));

    view->writes.clear();
    setupView(accessor, Rect(), StyleFlags(0, 4), String::fromASCII("Pan"));
    // The order is part of the expectation: theme, then style, then title. The theme is written
    // again although the first call already stored the same one.
    EXPECT_EQ(view->writes, (std::vector<int32>{kViewTheme, kViewStyle, kViewTitle}));
    EXPECT_EQ(view->attributes[kViewStyle].intValue(), int64(4) << 32);
    // Drops the stored theme while the local `theme` still exists; the view lives on until the
    // fixture is destroyed.
    view->attributes.clear();
}

TEST(CreateViewInstanceTest, TheZeroIdMakesThePlainViewAndAnUnknownIdNothing) {
    // The all-zero id and the view class id must lead to the same result: an empty-sized view that
    // can also host delegates.
    for (const UID& id : {UID(), kViewClass}) {
        AutoPtr<IView> view = createViewInstance(id);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->getSize(), Rect());
        EXPECT_TRUE(queryInterfacePtr<IViewDelegateHost>(view.get()));
    }
    // A well-formed id that belongs to no known class. The result is an empty pointer, which
    // callers have to check for.
    const UID unknown{0x11111111, 0x2222, 0x3333, 0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55};
    EXPECT_FALSE(createViewInstance(unknown));
}

TEST(ObjectClassIdTest, TheRecordsIdOrAllZero) {
    EXPECT_FALSE(getObjectClassID(nullptr).isValid());
    auto view = adopt(CreateView(Rect()));
    EXPECT_FALSE(getObjectClassID(view.get()).isValid()) << "no IObject";
    auto rect = adopt(new Boxed::Rect);
    // Compares addresses, not values: the returned reference must be the class record's own id
    // rather than a copy.
    EXPECT_EQ(&getObjectClassID(rect->asUnknown()), &Boxed::Rect::metaClass.getClassID());
    // Asking for the id must not leave a reference behind on the object.
    EXPECT_EQ(rect->getRetainCount(), 1u);
}

TEST(CommandArgumentsTest, TheInvokersAttributeListOrNothing) {
    auto arguments = adopt(new Attributes);
    const CommandMsg withArguments("Edit", "Rename", arguments->asUnknown());
    EXPECT_EQ(getCommandArguments(withArguments), static_cast<IAttributeList*>(arguments.get()));
    // Still 1 while the message is alive, so neither the message nor the returned list keeps the
    // arguments alive; their owner has to outlast both.
    EXPECT_EQ(arguments->getRetainCount(), 1u);
    auto view = adopt(CreateView(Rect()));
    // An invoker that exists but has no attribute list gives null, the same as having no invoker.
    EXPECT_EQ(getCommandArguments(CommandMsg("Edit", "Rename", view.get())), nullptr);
    EXPECT_EQ(getCommandArguments(CommandMsg("Edit", "Rename")), nullptr);
}

TEST(StyleColorTest, MissingNamesGiveTheirDefaultsAndKindZero) {
    auto style = adopt(CreateVisualStyle("test"));
    ColorValue value;
    // Starts as a reference to show that a fixed colour resets the kind instead of leaving the old
    // one.
    value.kind = ColorValue::kReference;
    getBackColor(style.get(), value);
    EXPECT_EQ(value.kind, int32(ColorValue::kFixed));
    EXPECT_EQ(value.color, Color(255, 255, 255));
    getForeColor(style.get(), value);
    EXPECT_EQ(value.color, Color(0, 0, 0));
    // A null style is accepted and gives the same default as a missing name.
    getTextColor(nullptr, value);
    EXPECT_EQ(value.color, Color(0, 0, 0));
    style->setColor("textcolor", Color(1, 2, 3));
    style->setColor("backcolor", Color(4, 5, 6, 7));
    getTextColor(style.get(), value);
    EXPECT_EQ(value.color, Color(1, 2, 3));
    getBackColor(style.get(), value);
    EXPECT_EQ(value.color, Color(4, 5, 6, 7));
}

TEST(StyleColorTest, ANameThatRefersToTheSchemeGivesKindOneWithTheReference) {
    // The schemes are global, so they are reset here and again at the end; otherwise the "accent"
    // set here could leak between tests.
    ResetColorSchemes();
    IColorScheme* scheme = GetColorSchemes()->getScheme("Main", true);
    scheme->setColor("accent", Color(20, 40, 60));
    auto accent = adopt(CreateColorSchemeColor(scheme, "accent"));
    auto style = adopt(CreateVisualStyle("Referring"));
    style->setColor("forecolor", Color(1, 2, 3));
    style->setColorReference("backcolor", accent.get());
    style->setColorReference("textcolor", accent.get());

    ColorValue value;
    getBackColor(style.get(), value);
    EXPECT_EQ(value.kind, int32(ColorValue::kReference));
    // For a reference the plain `color` field stays black. Code that reads it directly misses the
    // real colour, which comes from resolve().
    EXPECT_EQ(value.color, Color(0, 0, 0));
    EXPECT_EQ(value.reference.get(), accent.get());
    EXPECT_EQ(value.resolve(), Color(20, 40, 60));
    // Changed after `value` was filled, to show that resolve() looks the colour up at the time of
    // the call.
    scheme->setColor("accent", Color(70, 80, 90));
    EXPECT_EQ(value.resolve(), Color(70, 80, 90));  // it follows the scheme

    {
        ColorValue copy = value;  // holds a reference of its own
        EXPECT_EQ(copy.reference.get(), accent.get());
    }
    getForeColor(style.get(), value);  // a plain colour drops the reference
    EXPECT_EQ(value.kind, int32(ColorValue::kFixed));
    EXPECT_EQ(value.reference.get(), nullptr);
    EXPECT_EQ(value.resolve(), Color(1, 2, 3));

    style->setColor("textcolor", Color(4, 5, 6));  // a plain colour replaces the reference
    getTextColor(style.get(), value);
    EXPECT_EQ(value.kind, int32(ColorValue::kFixed));
    EXPECT_EQ(value.color, Color(4, 5, 6));
    // The style is released first, then the signal handler is flushed, and the schemes are reset
    // last, so that signals still queued are dealt with while the schemes stand.
    style = nullptr;
    GetSignalHandler()->flush();
    ResetColorSchemes();
}

}  // namespace
}  // namespace Tessaly
