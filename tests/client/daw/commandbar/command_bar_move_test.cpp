// Moving an item of the bar among its siblings: where it lands, what it keeps, and what cannot
// move.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaly/commandbar/commandbarmodel.h"

namespace command_bar_move_test {

using namespace Tessaly;

// The returned std::string owns its characters, so it outlives the temporary MutableCString that
// text() points into.
std::string titleOf(const CommandBarItem* item) {
    return MutableCString(item->getText(CommandBarKey::kTitle), Encoding::kUTF8).text();
}

// Joins the titles without a separator, so the result shows the order clearly only while each
// title is a single letter.
std::string order(const CommandBarItem& parent) {
    std::string out;
    for (int32 i = 0; i < parent.countChildren(); i++)
        out += titleOf(parent.getChild(i));
    return out;
}

TEST(CommandBarMoveTest, AnItemLandsAtTheIndexAmongItsSiblings) {
    struct Case {
        int32 from;
        // Counted with the moved item already taken out: for {0, 2}, "a" leaves "bcde" and goes in
        // at 2, giving "bcade".
        int32 index;
        const char* order;
    };
    const Case cases[] = {
        {0, 2, "bcade"}, {0, 4, "bcdea"}, {4, 0, "eabcd"}, {3, 1, "adbce"},
        {2, 2, "abcde"},  // its own place
        {1, 99, "acdeb"}, {1, -1, "acdeb"},  // past the end, and none: the end
    };
    for (const Case& test : cases) {
        // A new model for each case, so that every move starts from "abcde" and no case depends on
        // the one before.
        auto model = adopt(new CommandBarModel);
        CommandBarItem* group = model->createItem(CommandBarClass::kGroup, String::fromASCII("Page"), nullptr, -1);
        for (const char* title : {"a", "b", "c", "d", "e"})
            model->createItem(CommandBarClass::kButton, String::fromASCII(title), group, -1);
        CommandBarItem* moved = group->getChild(test.from);
        // Read before the move, so the lookup below shows that the item is still found under its
        // old id.
        const String id = moved->getId();
        ASSERT_TRUE(model->moveItem(moved, test.index)) << test.from << " to " << test.index;
        EXPECT_EQ(order(*group), test.order) << test.from << " to " << test.index;
        EXPECT_EQ(model->findItem(id), moved);
        EXPECT_EQ(moved->getParent(), group);
    }
}

TEST(CommandBarMoveTest, TheRootAndItemsOutsideTheTreeDoNotMove) {
    auto model = adopt(new CommandBarModel);
    CommandBarItem* group = model->createItem(CommandBarClass::kGroup, String::fromASCII("Page"), nullptr, -1);
    // The extra reference keeps the item alive after removeItem, so moveItem gets a valid pointer
    // to an item without a place in the tree.
    AutoPtr<CommandBarItem> gone = share(model->createItem(CommandBarClass::kButton, String::fromASCII("x"), group, -1));
    model->createItem(CommandBarClass::kButton, String::fromASCII("y"), group, -1);
    ASSERT_TRUE(model->removeItem(gone.get()));
    EXPECT_FALSE(model->moveItem(gone.get(), 0));
    EXPECT_FALSE(model->moveItem(&model->getRoot(), 0));
    EXPECT_FALSE(model->moveItem(nullptr, 0));
    // Had a refused move put "x" back at index 0, this would read "xy".
    EXPECT_EQ(order(*group), "y");
}

}  // namespace command_bar_move_test
