// Property references walking a tree of real components.
#include "quorix/component/component.h"
#include "quorix/object/trigger.h"
#include "test_text.h"

#include <gtest/gtest.h>

using Quorix::Test::text;
using Quorix::Test::toUTF8;

using namespace Quorix;

namespace {

// Each addChild takes the reference that adopt hands over, so the raw pointers stay usable only
// while the grandparent lives, and its single release at the end lets go of the whole tree.
TEST(ComponentPropertyTest, PathsThroughTheComponentTree) {
    auto* grandparent = new Component(text("top"), text("Top"));
    auto* parent = new Component(text("middle"));
    auto* anchor = new Component(text("anchor"));
    auto* dotted = new Component(text("a.b"), text("Dotted"));
    grandparent->addChild(adopt(parent));
    parent->addChild(adopt(anchor));
    parent->addChild(adopt(dotted));

    Property title(anchor->asObject(), "parent.parent.title");
    EXPECT_EQ(title.getHolder(), grandparent->asObject());
    EXPECT_STREQ(title.getName().text(), "title");
    Variant value;
    ASSERT_TRUE(title.get(value));
    EXPECT_EQ(toUTF8(value.asString()), "Top");

    // The text in brackets is read as one child name, so the dot in "a.b" does not split the path:
    // "parent" leads to middle, the brackets to dotted, and "title" remains as the property.
    Property child(anchor->asObject(), "parent.children[a.b].title");
    EXPECT_EQ(child.getHolder(), dotted->asObject());
    ASSERT_TRUE(child.get(value));
    EXPECT_EQ(toUTF8(value.asString()), "Dotted");

    Property count(anchor->asObject(), "parent.numChildren");
    ASSERT_TRUE(count.get(value));
    EXPECT_EQ(value.asInt(), 2);
    grandparent->release();
}

}  // namespace
