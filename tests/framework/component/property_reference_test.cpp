// Property references walking a tree of real components.
#include "quorix/component/component.h"
#include "quorix/object/trigger.h"
#include "test_text.h"

#include <gtest/gtest.h>

using namespace Quorix;

namespace {

String str(const char* value) {
    return String::fromUTF8(value);
}

std::string text(const String& value) {
    return Test::toUTF8(value);
}

TEST(ComponentPropertyTest, PathsThroughTheComponentTree) {
    auto* grandparent = new Component(str("top"), str("Top"));
    auto* parent = new Component(str("middle"));
    auto* anchor = new Component(str("anchor"));
    auto* dotted = new Component(str("a.b"), str("Dotted"));
    grandparent->addChild(parent);
    parent->addChild(anchor);
    parent->addChild(dotted);

    Property title(anchor->asObject(), "parent.parent.title");
    EXPECT_EQ(title.getHolder(), grandparent->asObject());
    EXPECT_STREQ(title.getName().text(), "title");
    Variant value;
    ASSERT_TRUE(title.get(value));
    EXPECT_EQ(text(value.asString()), "Top");

    Property child(anchor->asObject(), "parent.children[a.b].title");
    EXPECT_EQ(child.getHolder(), dotted->asObject());
    ASSERT_TRUE(child.get(value));
    EXPECT_EQ(text(value.asString()), "Dotted");

    Property count(anchor->asObject(), "parent.numChildren");
    ASSERT_TRUE(count.get(value));
    EXPECT_EQ(value.asInt(), 2);
    grandparent->release();
}

}  // namespace
