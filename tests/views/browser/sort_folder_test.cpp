// Sort folders: nodes placed by their sort paths (segments found ignoring case, unusable ones
// left out), folders found exactly, pruned when emptied; the order of sort and user folders;
// user folders' paths, move targets and the question before they are deleted.
#include "browser_fakes.h"

#include "quorix/browser/sortfolder.h"
#include "quorix/gui/appservices.h"
#include "quorix/gui/contextmenu.h"
#include "quorix/object/boxed.h"
#include "quorix/object/iterator.h"

#include <map>

using namespace Quorix;
using namespace Quorix::Test;

namespace sort_folder_test {

// A sorted node whose nodes carry their sort paths in a table.
class PathSortedNode : public SortedNode {
public:
    using SortedNode::SortedNode;
    // The key is the node's address, so two nodes with the same title can still have different
    // paths. Only nodes made through add() have an entry. The folders that the sorted tree creates
    // for itself do not.
    std::map<const BrowserNode*, std::string> paths;
    // The order matters: the first spelling of a folder name is the one its title keeps. With
    // "Keys", then "KEYS", then "keys", there is one folder, titled "Keys".
    std::vector<std::pair<std::string, std::string>> build;  // title, sort path
    // Lets a test check that lookups work on the tree already built instead of filling it again.
    int32 builds = 0;

    void buildNodes() override {
        builds++;
        for (const auto& [title, path] : build)
            placeNode(add(title, path));
    }
    // The path has to be in the table before the node is placed, because getSortPath() is asked
    // for it then. The new node is not attached to anything here; the caller hands it on to
    // placeNode() or insertNode().
    BrowserNode* add(const std::string& title, const std::string& path) {
        auto* node = new BrowserNode(String::fromUTF8(title.c_str()));
        paths[node] = path;
        return node;
    }
    // An empty path is still an answer: it returns true and the node goes directly under the
    // sorted node. False is kept for nodes missing from the table, and path is then left
    // untouched.
    bool getSortPath(String& path, BrowserNode* node) override {
        auto found = paths.find(node);
        if (found == paths.end())
            return false;
        path = String::fromUTF8(found->second.c_str());
        return true;
    }
};

// Stands in for a real user folder: the operations only count or record their calls, so a test can
// tell a check from the real thing.
class UserFolder : public CustomSortFolderNode {
public:
    using CustomSortFolderNode::CustomSortFolderNode;
    int32 removals = 0;
    int32 renames = 0;
    std::vector<bool> newFolders;
    // Keeps the flag of each call in order. A check followed by the command itself therefore reads
    // as {true, false}.
    bool newFolder(bool checkOnly) override {
        newFolders.push_back(checkOnly);
        return true;
    }
    void renameFolder() override { renames++; }
    // Moves every given folder from the pending nodes to the removals and counts one call however
    // many folders come with it. Nothing is deleted here, so the same nodes can be used for
    // another command.
    bool removeFolders(NodeCommand& command, Container& folders) override {
        removals++;
        for (int32 i = 0; i < folders.count(); i++) {
            command.pending.remove(folders.at(i));
            command.removals.add(folders.at(i));
        }
        return true;
    }
};

// "Title" for a node, "Title/" for a folder, with its children in brackets.
std::string outline(const FolderNode& folder) {
    // Calls itself for each subfolder, in the order of the children. Bass holding Synth (with saw)
    // and fat gives "Bass/[Synth/[saw] fat]", and an empty folder shows as "Pads/[]". The children
    // must all be BrowserNodes, as the cast is unchecked.
    std::string text;
    for (Object* object : folder.getChildren()) {
        auto* node = static_cast<BrowserNode*>(object);
        if (!text.empty())
            text += " ";
        text += utf8(node->title);
        if (auto* sub = dynamic_cast<FolderNode*>(node))
            text += "/[" + outline(*sub) + "]";
    }
    return text;
}

TEST(SortFolders, NodesGoIntoTheFoldersOfTheirSortPaths) {
    // The first case shows both matching and order: "bass/Synth" goes into the existing Bass, and
    // the folder Synth is listed before the node fat. An unusable segment drops out alone and the
    // rest of the path still counts, so "Bass/../Synth" does not step up but means Bass/Synth. A
    // name of 255 characters is still usable, one of 256 is not. If no segment is left, the node
    // stays at the top.
    const struct {
        std::vector<std::pair<std::string, std::string>> nodes;
        std::string outline;
    } cases[] = {
        {{{"fat", "Bass"}, {"saw", "bass/Synth"}, {"plain", ""}}, "Bass/[Synth/[saw] fat] plain"},
        {{{"b", "Keys"}, {"a", "KEYS"}, {"c", "keys"}}, "Keys/[a b c]"},
        {{{"pad", "/Pads//Warm/"}}, "Pads/[Warm/[pad]]"},
        // Unusable segments are left out of the path.
        {{{"x", "Bass/../Synth"}}, "Bass/[Synth/[x]]"},
        {{{"x", "./Lead"}}, "Lead/[x]"},
        {{{"x", "Bad\x01Name/Pad"}}, "Pad/[x]"},
        {{{"x", "Left\\Right"}}, "x"},
        {{{"x", "   /Pad"}}, "Pad/[x]"},
        {{{"x", std::string(256, 'a') + "/Pad"}}, "Pad/[x]"},
        {{{"x", std::string(255, 'a')}}, std::string(255, 'a') + "/[x]"},
        {{{"x", "/"}, {"y", ".."}}, "x y"},
    };
    // Every case gets its own sorted node, since folders made by one case would otherwise be found
    // again by the next.
    for (const auto& test : cases) {
        auto sorted = adopt(new PathSortedNode(text("Presets")));
        sorted->build = test.nodes;
        ObjectArray result;
        result.setOwnsObjects(true);
        // Asking for the sub nodes is what fills the tree through buildNodes(). The outline is
        // then read from the sorted node's own children, not from the result array.
        EXPECT_TRUE(sorted->getSubNodes(result, 3));
        EXPECT_EQ(outline(*sorted), test.outline) << test.nodes.front().second;
    }
}

TEST(SortFolders, FoldersAreFoundByTheirExactSortNames) {
    auto sorted = adopt(new PathSortedNode(text("Presets")));
    sorted->build = {{"fat", "Bass"}, {"saw", "Bass/Synth"}};
    ObjectArray result;
    result.setOwnsObjects(true);
    sorted->getSubNodes(result, 3);
    // Lookup is stricter than placing: "bass" would be good enough to put a node into Bass, but it
    // does not find the folder.
    EXPECT_EQ(sorted->findFolder(text("bass")), nullptr);
    ASSERT_NE(sorted->findFolder(text("Bass")), nullptr);
    EXPECT_EQ(sorted->findFolder(text("Bass/Synth"))->title, text("Synth"));
    // findOrCreateFolders() matches like placing does, so the differently spelled path ends at the
    // existing folder and creates none.
    EXPECT_EQ(sorted->findFolder(text("Bass/Synth")), sorted->findOrCreateFolders(text("BASS/synth")));
    // An empty path has no segments to follow and stands for the sorted node itself.
    EXPECT_EQ(sorted->findFolder(text("")), sorted.get());
    EXPECT_EQ(sorted->findFolder(text("Bass/Pad")), nullptr);
    // Neither the failed lookups nor the creating call started another build.
    EXPECT_EQ(sorted->builds, 1);

    // Stored folder paths: boxed texts that do not end in "/".
    ObjectArray paths;
    // Only the first of the four entries is a usable stored path. "Drums/" ends in a slash, the
    // third is empty and the last is a node instead of a boxed text; each is passed over without
    // stopping the walk.
    paths.setOwnsObjects(true);
    paths.add(new Boxed::String(text("Keys/Pads")));
    paths.add(new Boxed::String(text("Drums/")));
    paths.add(new Boxed::String(text("")));
    paths.add(new BrowserNode(text("Strings")));
    ObjectArrayIterator iterator(paths.getObjects());
    sorted->addFolderPaths(iterator);
    // Pads stays although it holds nothing: folders added by path are not pruned for being empty.
    EXPECT_EQ(outline(*sorted), "Bass/[Synth/[saw] fat] Keys/[Pads/[]]");
}

TEST(SortFolders, EmptiedFoldersArePrunedButNeverTheSortedNode) {
    // The sorted node hangs under a browser's root here, so that the end of the test can show that
    // pruning stopped at it.
    auto browser = adopt(new RecordingBrowser("Sorted"));
    auto* root = static_cast<FolderNode*>(browser->getRootNode());
    auto* sorted = new PathSortedNode(text("Presets"));
    root->addChild(sorted);
    sorted->build = {{"deep", "A/B"}, {"one", "C"}, {"two", "C"}, {"top", ""}};
    ObjectArray result;
    result.setOwnsObjects(true);
    sorted->getSubNodes(result, 3);
    EXPECT_EQ(outline(*sorted), "A/[B/[deep]] C/[one two] top");

    // Looks at direct children only and compares titles exactly. The callers cast the result to a
    // folder without a check, so the title asked for must exist at that point.
    auto childOf = [](FolderNode* folder, const char* title) -> BrowserNode* {
        for (Object* object : folder->getChildren())
            if (static_cast<BrowserNode*>(object)->title == text(title))
                return static_cast<BrowserNode*>(object);
        return nullptr;
    };
    auto* a = static_cast<FolderNode*>(childOf(sorted, "A"));
    auto* b = static_cast<FolderNode*>(childOf(a, "B"));
    // One removal clears two levels: without deep, B is empty, and without B, so is A.
    sorted->removeNode(childOf(b, "deep"), browser.get());
    EXPECT_EQ(outline(*sorted), "C/[one two] top");
    // C keeps its other node and therefore stays.
    sorted->removeNode(childOf(static_cast<FolderNode*>(childOf(sorted, "C")), "one"), browser.get());
    EXPECT_EQ(outline(*sorted), "C/[two] top");
    // The browser may be null. This node sits directly under the sorted node, so there is no
    // folder to prune.
    sorted->removeNode(childOf(sorted, "top"), nullptr);
    // The last node takes C with it. The sorted node is now empty too, but keeps its place under
    // the root.
    sorted->removeNode(childOf(static_cast<FolderNode*>(childOf(sorted, "C")), "two"), nullptr);
    EXPECT_EQ(outline(*sorted), "");
    EXPECT_EQ(sorted->getParent(), root);

    // Inserting into a tree that was not built drops the node; a built one places it.
    auto fresh = adopt(new PathSortedNode(text("Fresh")));
    EXPECT_FALSE(fresh->insertNode(fresh->add("early", "X"), nullptr));
    EXPECT_EQ(fresh->getChildren().count(), 0);
    // The tree is empty at this point but still counts as built, so the node is accepted and the
    // missing folders X and Y are made for it.
    EXPECT_TRUE(sorted->insertNode(sorted->add("late", "X/Y"), nullptr));
    EXPECT_EQ(outline(*sorted), "X/[Y/[late]]");
}

TEST(SortFolders, UserFoldersComeFirst) {
    ObjectArray nodes;
    nodes.setOwnsObjects(true);
    nodes.add(new BrowserNode(text("0 first file")));
    nodes.add(new UserFolder(text("b")));
    nodes.add(new SortFolderNode(text("sort")));
    nodes.add(new FolderNode(text("Folder")));
    nodes.add(new UserFolder(text("A")));
    nodes.add(new BrowserNode(text("zeta")));
    nodes.add(new UserFolder(text("b")));
    sortNodes(nodes);
    std::vector<std::string> order;
    for (Object* object : nodes)
        order.push_back(utf8(static_cast<BrowserNode*>(object)->title));
    // The kind of node decides before the title: user folders, then sort and plain folders
    // together, then the rest. That is why "0 first file" comes after "sort" in spite of its
    // digit. The two user folders named "b" are both kept.
    EXPECT_EQ(order, (std::vector<std::string>{"A", "b", "b", "Folder", "sort", "0 first file", "zeta"}));
    EXPECT_LT(nodes.at(0)->compare(*nodes.at(1)), 0);
    // Titles that differ only in case compare as equal.
    EXPECT_EQ(SortFolderNode(text("Bass")).compare(SortFolderNode(text("bass"))), 0);
}

TEST(SortFolders, PathsAndMoveTargetsOfUserFolders) {
    auto a = adopt(new UserFolder(text("A")));
    auto* b = new UserFolder(text("B"));
    a->addChild(b);
    auto* c = new UserFolder(text("C"));
    b->addChild(c);
    // The path is put together from the chain of user folders above, outermost first.
    EXPECT_EQ(utf8(c->getFolderPath()), "A/B/C");
    String prefixed = text("x:");
    // The path is added behind the text already there, which is not cleared.
    b->appendFolderPath(prefixed);
    EXPECT_EQ(utf8(prefixed), "x:A/B");
    // A non-user ancestor ends the chain.
    auto plain = adopt(new FolderNode(text("Plain")));
    auto* d = new UserFolder(text("D"));
    plain->addChild(d);
    EXPECT_EQ(utf8(d->getFolderPath()), "D");

    // The result says whether there is anything to move. "A" gives false and still fills in the
    // target, because B is already there. "A/Bx" starts with the text "A/B" but is another folder,
    // so the test for moving into itself has to respect whole segments. Unlike in sort paths, an
    // unusable segment such as ".." or an empty one refuses the whole destination.
    const struct {
        const char* destination;
        bool moves;
        const char* target;
    } cases[] = {
        {"A", false, "A/B"},      // already there
        {"A/B", false, ""},       // onto itself
        {"A/B/C", false, ""},     // into itself
        {"", true, "B"},
        {"X", true, "X/B"},
        {"A/Bx", true, "A/Bx/B"},
        {"A/../X", false, ""},    // no usable place
        {"X//Y", false, ""},
    };
    for (const auto& test : cases) {
        String source;
        String target;
        EXPECT_EQ(b->getMoveTargetPath(source, target, text(test.destination)), test.moves) << test.destination;
        EXPECT_EQ(utf8(source), "A/B") << test.destination;
        // An empty target in the table means that only the result and the source are checked.
        if (*test.target)
            EXPECT_EQ(utf8(target), test.target) << test.destination;
    }
}

TEST(SortFolders, DeletingUserFoldersAsksFirst) {
    auto browser = adopt(new RecordingBrowser("Delete"));
    auto* root = static_cast<FolderNode*>(browser->getRootNode());
    std::vector<UserFolder*> folders;
    // More than the 20 folders that the question lists by name, so that its shortened form
    // appears.
    for (int32 i = 0; i < 25; i++) {
        folders.push_back(new UserFolder(String::fromASCII(("F" + std::to_string(i + 1)).c_str())));
        root->addChild(folders.back());
    }
    auto* file = new BrowserNode(text("file"));
    root->addChild(file);
    IAlertService* alerts = GetAlertService();
    ASSERT_NE(alerts, nullptr);

    // The refusal comes first. Both rounds can use the same folders, because UserFolder only
    // collects them in the command.
    for (int32 answer : {int32(IAlertService::kNo), int32(IAlertService::kYes)}) {
        alerts->reset();
        auto command = adopt(new NodeCommand(*browser->getListModel(), nullptr));
        for (UserFolder* folder : folders)
            command->pending.add(folder);
        command->pending.add(file);
        // A check reports that the folders can be deleted, without asking the user.
        command->checkOnly = true;
        EXPECT_TRUE(folders[0]->deleteNodes(*command));
        EXPECT_EQ(alerts->countShown(), 0);
        command->checkOnly = false;
        // The answer has to be waiting before the call, since deleteNodes() asks and goes on
        // within it.
        alerts->queueAnswer(answer);
        EXPECT_TRUE(folders[0]->deleteNodes(*command));
        EXPECT_TRUE(command->deferRemoval);
        ASSERT_EQ(alerts->countShown(), 1);
        String shown;
        int32 type = 0;
        ASSERT_TRUE(alerts->getShown(shown, type, 0));
        std::string expected = "Do you want to remove these folders?\n\n";
        // F1 to F20 stand on a line each; the five folders left over are replaced by the dots.
        for (int32 i = 1; i <= 20; i++)
            expected += "F" + std::to_string(i) + (i < 20 ? "\n" : "");
        expected += "\n...";
        EXPECT_EQ(utf8(shown), expected);
        // Refused: no folder is left for others to delete; confirmed: the folders remove them.
        EXPECT_EQ(command->pending.count(), 1);
        // The one node still pending is the file, with either answer. The folders only reach the
        // removals after a yes.
        EXPECT_EQ(command->removals.count(), answer == IAlertService::kYes ? 25 : 0);
    }
    // One call over both rounds: the refused one never got as far as removeFolders(), and the
    // confirmed one passed all 25 folders together.
    EXPECT_EQ(folders[0]->removals, 1);

    // The array does not own the folder, which still belongs to the tree. A single folder gets the
    // singular wording and no dots.
    ObjectArray one;
    one.add(folders[3]);
    EXPECT_EQ(utf8(CustomSortFolderNode::makeRemoveQuestion(one)), "Do you want to remove this folder?\n\nF4");
    auto none = adopt(new NodeCommand(*browser->getListModel(), nullptr));
    none->pending.add(file);
    // Without a user folder among the pending nodes the request is not handled, and the file is
    // left to others.
    EXPECT_FALSE(folders[0]->deleteNodes(*none));
    alerts->reset();
}

TEST(SortFolders, MenuCommandsAndFocusOfUserFolders) {
    auto browser = adopt(new RecordingBrowser("Menu"));
    auto* root = static_cast<FolderNode*>(browser->getRootNode());
    auto* mine = new UserFolder(text("Mine"));
    root->addChild(mine);
    mine->addChild(new UserFolder(text("Warm Pads")));
    auto menu = adopt(CreateContextMenu(nullptr));
    // The return value is not the number of items: it is 1 while the menu gets three.
    EXPECT_EQ(mine->appendContextMenu(*menu, nullptr), 1);
    // Each row is title, command category and command name. Renaming a folder uses the command
    // name "Rename File", which is also the one interpretCommand() is given below.
    const std::vector<std::vector<std::string>> expected = {
        {"New Folder...", "Browser", "New Folder"},
        {"Rename Folder...", "Browser", "Rename File"},
        {"Delete Folder...", "Edit", "Delete"},
    };
    ASSERT_EQ(menu->countItems(), 3);
    for (int32 i = 0; i < 3; i++) {
        ContextMenuItem item;
        ASSERT_TRUE(menu->getItem(item, i));
        EXPECT_EQ((std::vector<std::string>{utf8(item.title), item.category.text(), item.name.text()}), expected[size_t(i)]);
    }

    EXPECT_TRUE(mine->interpretCommand(CommandMsg("Browser", "New Folder", nullptr, CommandMsg::kCheckOnly), nullptr));
    EXPECT_TRUE(mine->interpretCommand(CommandMsg("Browser", "New Folder"), nullptr));
    // The check-only flag of the command reaches newFolder() unchanged, so the folder itself
    // decides what a check does.
    EXPECT_EQ(mine->newFolders, (std::vector<bool>{true, false}));
    EXPECT_TRUE(mine->interpretCommand(CommandMsg("Browser", "Rename File", nullptr, CommandMsg::kCheckOnly), nullptr));
    // For renaming it is different: renameFolder() has no such flag, so a check must be answered
    // without calling it.
    EXPECT_EQ(mine->renames, 0);
    EXPECT_TRUE(mine->interpretCommand(CommandMsg("Browser", "Rename File"), nullptr));
    EXPECT_EQ(mine->renames, 1);
    // The category has to match as well as the name.
    EXPECT_FALSE(mine->interpretCommand(CommandMsg("Edit", "New Folder"), nullptr));
    EXPECT_FALSE(mine->interpretCommand(CommandMsg("Browser", "Refresh"), nullptr));

    // A new folder is focused by its name (the tree shows folders).
    BrowserNode* pads = mine->focusSubNodeByName(text("Warm Pads"));
    ASSERT_NE(pads, nullptr);
    EXPECT_EQ(pads->title, text("Warm Pads"));
    // The browser is told about the focused node; returning it alone would not move the focus.
    EXPECT_EQ(browser->focusNotices.back(), "Warm Pads");
    EXPECT_EQ(mine->focusSubNodeByName(text("Cold Pad")), nullptr);
    // A folder that hangs in no browser and has no children gives null as well.
    UserFolder orphan(text("Orphan"));
    EXPECT_EQ(orphan.focusSubNodeByName(text("x")), nullptr);
}

}  // namespace sort_folder_test
