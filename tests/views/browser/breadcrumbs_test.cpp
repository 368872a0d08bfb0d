// Breadcrumbs: segments of a path with their titles and tags, the sub-folder query and the
// selection of a segment.
#include "quorix/browser/breadcrumbs.h"

#include "quorix/object/message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quorix;

namespace {

// Answers the query with the sub-folders it is given and records the selected paths.
class CrumbObserver : public Object {
public:
    // The answer to the next query; left empty, the query gets no folders.
    std::vector<std::string> subFolders;
    std::vector<std::string> ids;
    std::vector<std::string> selected;
    void notify(ISubject*, const IMessage& message) override {
        // Every message is noted in order, so a test can check both the sequence and that nothing
        // more was sent.
        ids.push_back(message.getID().text());
        // The query object travels as the first argument and is filled in place during the call,
        // so the sender has its answer when notify returns.
        if (message.getID() == BreadcrumbNames::kQuerySubFolders)
            if (auto query = queryBorrowed<ISubFolderQuery>(message.getArg(0).objectValue()))
                for (const std::string& name : subFolders)
                    query->addFolder(String::fromUTF8(name.c_str()), String::fromUTF8(name.c_str()), nullptr);
        if (message.getID() == BreadcrumbNames::kPathSelected)
            selected.push_back(MutableCString(message.getArg(0).asString(), Encoding::kUTF8).text());
    }
};

std::string paramText(IParameter* parameter) {
    Variant value;
    parameter->getValue(value);
    return MutableCString(value.asString(), Encoding::kUTF8).text();
}

}  // namespace

TEST(Breadcrumbs, SegmentsTitlesAndTags) {
    BreadcrumbsComponent crumbs;
    auto observer = adopt(new CrumbObserver);
    // Set before setPath, which sends its query before it returns.
    observer->subFolders = {"x"};
    crumbs.addObserver(observer->asObserver());

    // The second string runs parallel to the path and gives the titles: segment 1 has the path
    // "A/B" and the title "Beta".
    crumbs.setPath(String::fromASCII("A/B/C"), String::fromASCII("Alpha/Beta/Gamma"), false);
    ASSERT_EQ(crumbs.getSegments().count(), 3);
    const char* titles[] = {"Alpha", "Beta", "Gamma"};
    const char* paths[] = {"A", "A/B", "A/B/C"};
    for (int32 i = 0; i < 3; i++) {
        auto* segment = static_cast<Component*>(crumbs.getSegments().at(i));
        EXPECT_EQ(paramText(segment->findParameter("title")), titles[i]);
        // The tag carries the segment's index above a base for each kind of parameter: segment 1
        // has 1001 for selecting and 2001 for its menu.
        EXPECT_EQ(segment->findParameter("selectFolder")->getTag(), 1000 + i);
        EXPECT_EQ(segment->findParameter("subFolders")->getTag(), 2000 + i);
        EXPECT_TRUE(segment->findParameter("subFolders")->isEnabled());
        EXPECT_EQ(MutableCString(crumbs.getSegmentPath(i), Encoding::kUTF8), CString(paths[i]));
    }
    // Three segments cause a single query, followed by one change notice.
    EXPECT_EQ(observer->ids, (std::vector<std::string>{"querySubFolders", "propertyChanged"}));

    // The same path again rebuilds nothing, unless forced.
    crumbs.setPath(String::fromASCII("A/B/C"), String(), false);
    EXPECT_EQ(observer->ids.size(), size_t(2));

    // Without sub-folders, only the last segment's menu is disabled; titles from the path.
    observer->subFolders.clear();
    // Forced, because the path is unchanged and the new answer would otherwise not be asked for.
    crumbs.setPath(String::fromASCII("A/B/C"), String(), true);
    ASSERT_EQ(crumbs.getSegments().count(), 3);
    // Fetched again after the forced call, as pointers taken before a rebuild may no longer belong
    // to the current segments.
    auto* first = static_cast<Component*>(crumbs.getSegments().at(0));
    auto* last = static_cast<Component*>(crumbs.getSegments().at(2));
    EXPECT_EQ(paramText(first->findParameter("title")), "A");
    EXPECT_EQ(paramText(last->findParameter("title")), "C");
    // The first segment keeps its menu although the query found nothing: a segment before the last
    // has at least the next one below it.
    EXPECT_TRUE(first->findParameter("subFolders")->isEnabled());
    EXPECT_FALSE(last->findParameter("subFolders")->isEnabled());

    // A segment's "selectFolder" selects its path.
    static_cast<Component*>(crumbs.getSegments().at(1))->findParameter("selectFolder")->setValue(Variant(true), true);
    EXPECT_EQ(observer->selected, (std::vector<std::string>{"A/B"}));
    // The observer is declared after the crumbs and so is released before them; removing it first
    // leaves them no entry for an object that is gone.
    crumbs.removeObserver(observer->asObserver());
}
