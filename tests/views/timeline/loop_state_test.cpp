// The loop state's stored attributes.
#include "tessaly/views/timeline/loopstate.h"

#include "quorix/object/attributes.h"
#include "quorix/object/storage.h"

#include <gtest/gtest.h>

using namespace Tessaly;

// Saves a default loop state and loads others from partial attributes: a missing bound reads as
// -1.0, and a stored number is converted to the field's type.
TEST(LoopStateTest, SavesNoLoopAndReadsWhatIsThere) {
    LoopState loop;
    Attributes saved;
    ASSERT_TRUE(loop.save(Storage(&saved)));
    EXPECT_EQ(saved.getFloat("loopStart"), -1.0);
    EXPECT_EQ(saved.getFloat("loopEnd"), -1.0);
    EXPECT_EQ(saved.getInt("loopActive"), 0);

    Attributes onlyActive;
    // Any value but 0 or 1 shows the conversion: 2 loads as true and is saved again as 1.
    onlyActive.setInt("loopActive", 2);
    LoopState loaded;
    ASSERT_TRUE(loaded.load(Storage(&onlyActive)));
    EXPECT_EQ(loaded.loopStart, -1.0);
    EXPECT_EQ(loaded.loopEnd, -1.0);
    EXPECT_TRUE(loaded.loopActive);
    Attributes again;
    loaded.save(Storage(&again));
    EXPECT_EQ(again.getInt("loopActive"), 1);

    Attributes range;
    // The start is stored as an integer on purpose and must still load as 4.0.
    range.setInt("loopStart", 4);
    range.setFloat("loopEnd", 8.5);
    ASSERT_TRUE(loaded.load(Storage(&range)));
    EXPECT_EQ(loaded.loopStart, 4.0);
    EXPECT_EQ(loaded.loopEnd, 8.5);
}
