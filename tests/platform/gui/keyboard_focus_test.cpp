// The keyboard focus: only a view that can take it takes it, and it goes with the view, when
// the view leaves its parent (or a parent of it leaves its own), and when the view stops being
// able to take it.
#include "quorix/gui/view.h"
#include "quorix/autoptr.h"

#include <gtest/gtest.h>

using namespace Quorix;

namespace {

// With false the attribute is left unset and not written as 0, so the tests also cover the state a
// new view starts in.
AutoPtr<IView> focusableView(bool can) {
    AutoPtr<IView> view = adopt(CreateView(Rect(0, 0, 10, 10)));
    if (can)
        EXPECT_TRUE(view->setAttribute(kViewFocusable, Variant(1)));
    return view;
}

// Clears the focus even when an assertion leaves the test early, so that no focus carries over
// into the next test. Declared first in its scope, it runs last, after the view pointers have been
// released.
struct FocusReset {
    ~FocusReset() { SetKeyboardFocus(nullptr); }
};

}  // namespace

TEST(KeyboardFocus, OnlyAFocusableViewTakesIt) {
    FocusReset reset;
    AutoPtr<IView> plain = focusableView(false);
    AutoPtr<IView> able = focusableView(true);
    Variant value;
    // The attribute can be read without ever having been set and then gives 0.
    ASSERT_TRUE(plain->getAttribute(value, kViewFocusable));
    EXPECT_EQ(value.asLargeInt(), 0);
    ASSERT_TRUE(able->getAttribute(value, kViewFocusable));
    EXPECT_EQ(value.asLargeInt(), 1);
    // A value of the wrong type is refused and leaves the view focusable, as the focus calls below
    // show.
    EXPECT_FALSE(able->setAttribute(kViewFocusable, Variant(String::fromASCII("yes"))));

    EXPECT_FALSE(SetKeyboardFocus(plain.get()));
    EXPECT_EQ(GetKeyboardFocus(), nullptr);
    EXPECT_TRUE(SetKeyboardFocus(able.get()));
    EXPECT_EQ(GetKeyboardFocus(), able.get());
    EXPECT_FALSE(SetKeyboardFocus(plain.get())) << "refused: the focus stays";
    EXPECT_EQ(GetKeyboardFocus(), able.get());
    EXPECT_TRUE(SetKeyboardFocus(nullptr));
    EXPECT_EQ(GetKeyboardFocus(), nullptr);
}

TEST(KeyboardFocus, GoesWithTheView) {
    enum How { kDestroyed, kRemoved, kParentRemoved, kNoLongerFocusable, kSiblingRemoved };
    const std::pair<const char*, How> cases[] = {
        {"the view goes", kDestroyed},
        {"the view leaves its parent", kRemoved},
        {"a parent of the view leaves its own", kParentRemoved},
        {"the view can no longer take it", kNoLongerFocusable},
        {"another view leaves the parent", kSiblingRemoved},
    };
    for (const auto& [name, how] : cases) {
        FocusReset reset;
        AutoPtr<IView> root = focusableView(false);
        AutoPtr<IView> middle = focusableView(false);
        AutoPtr<IView> sibling = focusableView(true);
        AutoPtr<IView> view = focusableView(true);
        ASSERT_TRUE(root->addChild(middle.get()));
        ASSERT_TRUE(middle->addChild(view.get()));
        ASSERT_TRUE(middle->addChild(sibling.get()));
        ASSERT_TRUE(SetKeyboardFocus(view.get())) << name;
        // The view expected to have the focus after the step. Only the sibling case leaves it as
        // it is. It is compared and never dereferenced.
        IView* kept = view.get();
        switch (how) {
        case kDestroyed:
            // Leaving the parent already drops the focus, so the view gets it again while outside
            // the tree. Otherwise this case would repeat the next one and not test the release of
            // the view itself.
            middle->removeChild(view.get());
            SetKeyboardFocus(nullptr);
            ASSERT_TRUE(SetKeyboardFocus(view.get()));  // held outside any tree
            view = nullptr;
            kept = nullptr;
            break;
        case kRemoved:
            middle->removeChild(view.get());
            kept = nullptr;
            break;
        case kParentRemoved:
            // The view stays a child of middle and both stay alive through the pointers above.
            // Only the link further up is cut, and that has to be enough.
            root->removeChild(middle.get());
            kept = nullptr;
            break;
        case kNoLongerFocusable:
            view->setAttribute(kViewFocusable, Variant(0));
            kept = nullptr;
            break;
        case kSiblingRemoved:
            middle->removeChild(sibling.get());
            break;
        }
        EXPECT_EQ(GetKeyboardFocus(), kept) << name;
    }
}
