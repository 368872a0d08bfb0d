// Sort paths from arbitrary bytes (UTF-8 lines, as names from preset files give them): a sorted
// node places one node per line into the folders of its path, and then: every folder made is a
// usable segment, each node sits in the folder its path leads to, a user folder's move target
// stays a usable path, and taking the nodes out again prunes every folder made.
#include "fuzz_support.h"

#include "quorix/browser/sortfolder.h"

#include <map>

using namespace Quorix;

namespace {

class FuzzSortedNode : public SortedNode {
public:
    FuzzSortedNode() : SortedNode(String::fromASCII("Presets")) {}
    std::map<const BrowserNode*, String> paths;
    bool getSortPath(String& path, BrowserNode* node) override {
        auto found = paths.find(node);
        if (found == paths.end())
            return false;
        path = found->second;
        return true;
    }
};

void checkFolders(const FolderNode& folder) {
    for (Object* object : folder.getChildren())
        if (auto* sub = dynamic_cast<const SortFolderNode*>(object)) {
            FUZZ_CHECK(SortFolderNode::isValidSegment(sub->title), "a folder of an unusable name");
            checkFolders(*sub);
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    auto sorted = adopt(new FuzzSortedNode);
    std::vector<BrowserNode*> nodes;
    size_t start = 0;
    while (start <= input.size() && nodes.size() < 200) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos)
            end = input.size();
        const String path = String::fromUTF8(input.data() + start, int32(end - start));
        auto* node = new BrowserNode(String::fromASCII("node"));
        sorted->paths[node] = path;
        FolderNode* folder = sorted->placeNode(node);
        FUZZ_CHECK(folder == sorted->findOrCreateFolders(path), "a node outside the folder of its path");
        FUZZ_CHECK(node->getParent() == folder, "a node without its folder as parent");
        nodes.push_back(node);

        auto user = adopt(new CustomSortFolderNode(String::fromASCII("Mine")));
        String source;
        String target;
        if (user->getMoveTargetPath(source, target, path))
            for (const String& segment : SortFolderNode::splitSortPath(target))
                FUZZ_CHECK(SortFolderNode::isValidSegment(segment), "a move target of an unusable name");
        start = end + 1;
    }
    checkFolders(*sorted);
    for (BrowserNode* node : nodes)
        sorted->removeNode(node, nullptr);
    FUZZ_CHECK(sorted->getChildren().count() == 0, "folders left after their nodes went");
    return 0;
}
