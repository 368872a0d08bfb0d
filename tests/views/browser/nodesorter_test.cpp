// The node sorter: its separator and the registered class records.
#include "quorix/browser/nodesorter.h"
#include "quorix/object/classregistry.h"

#include <gtest/gtest.h>

using namespace Quorix;

namespace nodesorter_test {

// Sorts nodes whose title holds a "|": the part before it is the sort path.
class TitleSorter : public NodeSorter {
public:
    // Returns the text before the bar: in "Bass/Synth|lead" the bar is at 10, so the path is
    // "Bass/Synth". A null node or a title without a bar gives false and leaves path as it was.
    bool getSortPath(String& path, BrowserNode* node) override {
        static const String bar = String::fromASCII("|");
        const int32 at = node ? node->title.indexOf(bar) : -1;
        if (at < 0)
            return false;
        path = node->title.subString(0, at);
        return true;
    }
    Object* clone() const override { return new TitleSorter(*this); }
};

}  // namespace nodesorter_test

using namespace nodesorter_test;

// Checks the default separator, the sort paths and the class records. "|top" has its bar at 0, so
// it counts as sorted with an empty path, unlike "plain", which is not sorted.
TEST(NodeSorter, SeparatorPathsAndRecords) {
    auto sorter = adopt(new TitleSorter);
    EXPECT_EQ(sorter->getSeparator(), String::fromASCII("/"));
    struct Case {
        const char* title;
        bool sorted;
        const char* path;
    } cases[] = {{"Bass/Synth|lead", true, "Bass/Synth"}, {"|top", true, ""}, {"plain", false, ""}};
    for (const Case& c : cases) {
        BrowserNode node(String::fromASCII(c.title));
        String path;
        EXPECT_EQ(sorter->getSortPath(path, &node), c.sorted) << c.title;
        EXPECT_EQ(path, String::fromASCII(c.path)) << c.title;
    }
    EXPECT_TRUE(sorter->canCast(&NodeSorter::metaClass));
    // The component is looked up by its registered name and must derive from Component.
    MetaClass* component = ClassRegistry::instance().findClass("NodeSorterComponent");
    ASSERT_NE(component, nullptr);
    EXPECT_TRUE(isSubclassOf(component, &Component::metaClass));
}
