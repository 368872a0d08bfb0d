// Browser nodes: ordering (and the strict weak order every sort uses), sub-nodes, parents,
// node types, copies and script access.
#include "quorix/browser/browser.h"

#include "quorix/gui/contextmenu.h"
#include "quorix/object/objectlist.h"
#include "quorix/object/message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

using namespace Quorix;

namespace {

// A node as a favourites folder answers: before everything, itself included.
class TopNode : public BrowserNode {
public:
    using BrowserNode::BrowserNode;
    // Two such nodes each claim the first place, and one compared with itself still answers -1, so
    // a sort cannot use this answer directly; NodeOrder has to turn it into a consistent one.
    int32 compare(const Object&) const override { return -1; }
};

// A node as two "default" presets answer each other: each wants to come first.
class DefaultNode : public BrowserNode {
public:
    using BrowserNode::BrowserNode;
    // The answer against a TopNode is the largest int32, which can still be negated within range,
    // giving -2147483647. Nodes of other kinds fall through to the base class comparison.
    int32 compare(const Object& other) const override {
        if (dynamic_cast<const DefaultNode*>(&other))
            return -1;
        if (dynamic_cast<const TopNode*>(&other))
            return 2147483647;
        return BrowserNode::compare(other);
    }
};

// adopt takes over the reference that new created, so the node goes with the returned pointer
// unless somebody else has retained it.
AutoPtr<FolderNode> folderNamed(const char* title) {
    return adopt(new FolderNode(String::fromASCII(title)));
}

// Reads UTF-8, unlike folderNamed, because the collation test passes multi-byte titles through
// here.
AutoPtr<BrowserNode> nodeNamed(const char* title) {
    return adopt(new BrowserNode(String::fromUTF8(title)));
}

String titleOf(Object* object) {
    String text;
    object->toString(text);
    return text;
}

}  // namespace

// A wrong rule would flip a sign here. "zeta" sorts after "alpha" and "beta", so -1 for the folder
// shows that kind outranks title. "beta" against "Gamma" would be positive by character code (98
// against 71), so -1 shows that case is ignored between roots.
TEST(BrowserNodeOrder, FoldersFirstThenTitlesIgnoringCase) {
    auto folder = folderNamed("zeta");
    auto file = nodeNamed("alpha");
    auto root = adopt(new RootNode(nullptr, String::fromASCII("beta")));
    auto otherRoot = adopt(new RootNode(nullptr, String::fromASCII("Gamma")));
    auto upper = nodeNamed("Alpha");
    auto plainLower = adopt(new TreeViewNode(String::fromASCII("alpha")));
    auto plainUpper = adopt(new TreeViewNode(String::fromASCII("Alpha")));

    struct Case {
        const char* what;
        Object* a;
        Object* b;
        int32 sign;
    } cases[] = {
        {"folder before file", folder.get(), file.get(), -1},
        {"file after folder", file.get(), folder.get(), 1},
        {"a root is no folder here", folder.get(), root.get(), -1},
        {"two roots: titles", root.get(), otherRoot.get(), -1},
        {"browser nodes ignore case", file.get(), upper.get(), 0},
    };
    for (const Case& c : cases) {
        // The magnitude of an answer carries no meaning, so it is reduced to its sign before the
        // comparison.
        const int32 answer = c.a->compare(*c.b);
        EXPECT_EQ(answer < 0 ? -1 : (answer > 0 ? 1 : 0), c.sign) << c.what;
    }
    // Plain tree nodes count the letter case.
    EXPECT_NE(plainLower->compare(*plainUpper), 0);
}

TEST(BrowserNodeOrder, ContradictingAnswersBecomeAStrictWeakOrder) {
    // The raw answers break the rules of an order: a node against itself and two defaults
    // against each other answer -1 both ways.
    auto top = adopt(new TopNode(String::fromASCII("Favorites")));
    auto first = adopt(new DefaultNode(String::fromASCII("Default")));
    auto second = adopt(new DefaultNode(String::fromASCII("Default")));
    // These three hold the premise of the test: if the raw answers were consistent, the checks
    // below would pass without saying anything about NodeOrder.
    ASSERT_LT(top->compare(*top), 0);
    ASSERT_LT(first->compare(*second), 0);
    ASSERT_LT(second->compare(*first), 0);

    ObjectArray nodes;
    nodes.setOwnsObjects(true);
    const char* titles[] = {"delta", "Alpha", "charlie", "bravo", "alpha", "Echo"};
    // Forty rounds add 40 plain nodes, 8 defaults (rounds 0, 5 to 35), 6 folders (0, 7 to 35) and
    // 4 favourites (0, 13, 26, 39), 58 nodes in total. The six titles repeat, so many nodes tie on
    // title.
    for (int32 round = 0; round < 40; round++) {
        nodes.add(new BrowserNode(String::fromASCII(titles[round % 6])));
        if (round % 5 == 0)
            nodes.add(new DefaultNode(String::fromASCII("Default")));
        if (round % 7 == 0)
            nodes.add(new FolderNode(String::fromASCII(titles[(round + 3) % 6])));
        if (round % 13 == 0)
            nodes.add(new TopNode(String::fromASCII("Favorites")));
    }
    const auto& all = nodes.getObjects();
    // Irreflexive, asymmetric and transitive over every pair and triple.
    for (Object* a : all) {
        // A TopNode or DefaultNode answers -1 to itself when asked directly; the order must still
        // give 0.
        EXPECT_EQ(NodeOrder::compare(*a, *a), 0);
        for (Object* b : all) {
            if (a == b)
                continue;
            const int32 ab = NodeOrder::compare(*a, *b);
            // Distinct nodes never tie, even with the same title and kind. That makes the order
            // total, which the comparison of the two sorts below depends on.
            EXPECT_NE(ab, 0);
            // The two directions must be exact negations of each other, not merely of opposite
            // sign.
            EXPECT_EQ(ab, -NodeOrder::compare(*b, *a));
            for (Object* c : all)
                if (ab < 0 && NodeOrder::compare(*b, *c) < 0)
                    EXPECT_LT(NodeOrder::compare(*a, *c), 0);
        }
    }

    // std::sort walks past the ends with a comparator that is no order: under the sanitizers
    // this sort and the nodes' own sort run clean and agree.
    std::vector<Object*> sorted(all.begin(), all.end());
    // std::sort is not stable, so it can match the nodes' own sort pointer for pointer only
    // because no two distinct nodes compare equal. The copied vector keeps this sort apart from
    // the array that sortNodes reorders.
    std::sort(sorted.begin(), sorted.end(), NodeOrder());
    sortNodes(nodes);
    ASSERT_EQ(int32(sorted.size()), nodes.count());
    for (int32 i = 0; i < nodes.count(); i++)
        EXPECT_EQ(sorted[size_t(i)], nodes.at(i)) << i;
    // The favourites stay on top, the defaults (which come before themselves too) after them,
    // then the folders.
    EXPECT_NE(dynamic_cast<TopNode*>(nodes.at(0)), nullptr);
    // The groups follow from the counts above: 4 favourites fill 0 to 3, 8 defaults fill 4 to 11,
    // and the 6 folders start at 12. Checking both ends of a group catches a node that strayed
    // into its neighbour.
    EXPECT_NE(dynamic_cast<TopNode*>(nodes.at(3)), nullptr);
    EXPECT_NE(dynamic_cast<DefaultNode*>(nodes.at(4)), nullptr);
    EXPECT_NE(dynamic_cast<DefaultNode*>(nodes.at(11)), nullptr);
    EXPECT_TRUE(nodes.at(12)->isClass(&FolderNode::metaClass));
}

// The list grows as b; then z, b because a folder goes before files; then z, A, b because case is
// ignored; then Favorites in front of them.
TEST(BrowserNodeOrder, SortedInsertionFollowsTheOrder) {
    auto folder = folderNamed("top");
    folder->addChildSorted(new BrowserNode(String::fromASCII("b")));
    folder->addChildSorted(new FolderNode(String::fromASCII("z")));
    folder->addChildSorted(new BrowserNode(String::fromASCII("A")));
    folder->addChildSorted(new TopNode(String::fromASCII("Favorites")));
    const char* expected[] = {"Favorites", "z", "A", "b"};
    ASSERT_EQ(folder->getChildren().count(), 4);
    for (int32 i = 0; i < 4; i++)
        EXPECT_EQ(titleOf(folder->getChildren().at(i)), String::fromASCII(expected[i])) << i;
}

TEST(BrowserNodeTree, SubNodesByKind) {
    auto folder = folderNamed("top");
    folder->addChild(new BrowserNode(String::fromASCII("file1")));
    folder->addChild(new BrowserNode(String::fromASCII("file2")));

    ObjectList folders;
    folders.setOwnsObjects(true);
    // Finding nothing is no failure: the call answers true and leaves the list empty.
    EXPECT_TRUE(folder->getSubNodes(folders, 1));
    EXPECT_TRUE(folders.isEmpty());

    // Index 1 puts the folder between the two files, so the case with both kinds also shows that
    // child order is kept and not regrouped by kind.
    folder->addChild(new FolderNode(String::fromASCII("sub")), 1);
    // The selector is a bit mask: 1 takes folders, 2 takes files, and 3 is both together.
    struct Case {
        int32 which;
        std::vector<const char*> titles;
    } cases[] = {{1, {"sub"}}, {2, {"file1", "file2"}}, {3, {"file1", "sub", "file2"}}};
    for (const Case& c : cases) {
        ObjectList result;
        // getSubNodes adds a reference for each node it returns. Without ownership the list would
        // not release them, and the retain count checked after the loop would stay above 1.
        result.setOwnsObjects(true);
        EXPECT_TRUE(folder->getSubNodes(result, c.which));
        ASSERT_EQ(result.count(), int32(c.titles.size())) << c.which;
        for (int32 i = 0; i < result.count(); i++)
            EXPECT_EQ(titleOf(result.at(i)), String::fromASCII(c.titles[size_t(i)]));
    }
    // The results held references of their own: the children are still whole.
    EXPECT_EQ(folder->getChildren().at(0)->getRetainCount(), 1u);
}

TEST(BrowserNodeTree, ParentsAndBrowser) {
    Browser browser(String::fromASCII("Files"));
    auto* root = static_cast<FolderNode*>(browser.getRootNode());
    auto folder = folderNamed("folder");
    // addChild takes over a reference. The extra one keeps the local pointer valid on its own
    // account; without it the tree and the local pointer would release the same reference.
    folder->retain();
    root->addChild(folder.get());
    auto* file = new BrowserNode(String::fromASCII("file"));
    folder->addChild(file);
    // The file has no browser of its own here; the answer comes up the parent chain through folder
    // and root.
    EXPECT_EQ(file->getBrowser(), &browser);

    // A node that only points at its parent answers the parent's browser.
    auto loose = adopt(new BrowserNode(String::fromASCII("loose"), folder.get()));
    EXPECT_EQ(loose->getBrowser(), &browser);
    // A parent pointer and membership in the child list are separate things: the constructor sets
    // the first and leaves the second alone.
    EXPECT_EQ(folder->getChildren().index(loose.get()), -1);

    // removeSubNode clears the parent and lets go; a stranger is left alone.
    auto kept = share(file);
    // The file has two references at this point, the folder's and the one in kept. Removal drops
    // the folder's, which leaves the count of 1 checked below and keeps the file readable.
    folder->removeSubNode(file);
    EXPECT_EQ(file->getParent(), nullptr);
    EXPECT_EQ(file->getRetainCount(), 1u);
    folder->removeSubNode(loose.get());
    EXPECT_EQ(loose->getParent(), folder.get());

    // A folder that goes leaves its children without a parent.
    auto other = folderNamed("other");
    auto* child = new BrowserNode(String::fromASCII("child"));
    other->addChild(child);
    auto survivor = share(child);
    // This drops the last reference to the folder, so it is destroyed here, while survivor keeps
    // the child alive to be inspected afterwards.
    other.reset();
    EXPECT_EQ(survivor->getParent(), nullptr);
    EXPECT_EQ(survivor->getBrowser(), nullptr);
}

TEST(BrowserNodeTree, CopiesAreDeepAndTakeTheirParent) {
    auto folder = folderNamed("folder");
    auto* sub = new FolderNode(String::fromASCII("sub"));
    folder->addChild(sub);
    sub->addChild(new BrowserNode(String::fromASCII("leaf")));

    auto copy = adopt(static_cast<FolderNode*>(folder->clone()));
    ASSERT_EQ(copy->getChildren().count(), 1);
    auto* subCopy = static_cast<FolderNode*>(copy->getChildren().at(0));
    EXPECT_NE(subCopy, sub);
    // A copied child must point into the new tree. If it kept the old parent, walking up from it
    // would lead back to the original folder.
    EXPECT_EQ(subCopy->getParent(), copy.get());
    ASSERT_EQ(subCopy->getChildren().count(), 1);
    EXPECT_EQ(static_cast<BrowserNode*>(subCopy->getChildren().at(0))->getParent(), subCopy);
    EXPECT_EQ(titleOf(subCopy->getChildren().at(0)), String::fromASCII("leaf"));
}

// The nested "target" comes first because the children of "a" are visited before the next sibling
// of "a". A search level by level would find the top one, whose parent is the folder itself.
TEST(BrowserNodeTree, FindSubNodeSearchesInPreOrder) {
    auto folder = folderNamed("top");
    auto* a = new FolderNode(String::fromASCII("a"));
    folder->addChild(a);
    a->addChild(new BrowserNode(String::fromASCII("target")));
    folder->addChild(new BrowserNode(String::fromASCII("target")));
    IObject* found = folder->findSubNode([](IObject* object) {
        auto* node = nativeCast<BrowserNode>(object);
        // The predicate receives interfaces, and the cast can give null, so the node is tested
        // before its title is read.
        return node && node->title == String::fromASCII("target");
    });
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(nativeCast<BrowserNode>(found)->getParent(), a);
    EXPECT_EQ(folder->findSubNode([](IObject*) { return false; }), nullptr);
}

TEST(BrowserNodeTypes, InterfacesAndTypeNames) {
    auto root = adopt(new RootNode(nullptr, String::fromASCII("r")));
    // Starting from a non-null value lets the check below show that a failed query clears the
    // pointer.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(root->queryInterface(UID{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
    auto node = queryInterfacePtr<IBrowserNode>(root->asUnknown());
    ASSERT_TRUE(node);
    EXPECT_EQ(node->getNodeType(), CString("RootNode"));
    EXPECT_TRUE(queryInterfacePtr<ICommandHandler>(root->asUnknown()));

    // The node answers for its own class, its base classes and the interface. An unknown class
    // name simply gives false.
    struct Case {
        const char* name;
        bool answer;
    } cases[] = {{"IBrowserNode", true}, {"FolderNode", true}, {"BrowserNode", true}, {"RootNode", true},
                 {"SeparatorNode", false}, {"NoSuchNodeClass", false}};
    for (const Case& c : cases)
        EXPECT_EQ(node->isNodeType(c.name), c.answer) << c.name;

    MutableCString name;
    EXPECT_TRUE(root->getPathName(name));
    // The path name of a root is the fixed word "root", not its title "r"; stored paths therefore
    // start with "root/" whatever the browser is called.
    EXPECT_EQ(name, CString("root"));
    auto empty = nodeNamed("");
    // An empty title cannot form a path element, so the call reports failure.
    EXPECT_FALSE(empty->getPathName(name));
    auto menu = adopt(CreateContextMenu(nullptr));
    EXPECT_EQ(root->appendContextMenu(*menu, nullptr), kNotImplemented);
}

TEST(BrowserNodeTypes, ScriptProperties) {
    auto node = nodeNamed("song");
    Variant value;
    EXPECT_TRUE(node->getProperty(value, "nodeType"));
    EXPECT_EQ(value.asString(), String::fromASCII("BrowserNode"));
    EXPECT_TRUE(node->getProperty(value, "details"));
    EXPECT_NE(value.objectValue(), nullptr);
    EXPECT_FALSE(node->getProperty(value, "parent"));

    // A number written as title gives an empty title, as icon clears the icon.
    EXPECT_TRUE(node->setProperty("title", Variant(int32(5))));
    EXPECT_TRUE(node->title.isEmpty());
    EXPECT_TRUE(node->setProperty("title", Variant(String::fromASCII("new"))));
    EXPECT_EQ(node->title, String::fromASCII("new"));
    EXPECT_TRUE(node->setProperty("icon", Variant(int32(1))));
    EXPECT_EQ(node->getIcon(), nullptr);
    // The node type can be read but not written, and the refusal shows in the return value.
    EXPECT_FALSE(node->setProperty("nodeType", Variant(int32(1))));

    Variant result;
    // The return value says whether the method was handled; the answer itself arrives in result.
    // That is why the FolderNode question below returns true and yet gives 0.
    Message ask("isNodeType", Variant(String::fromASCII("BrowserNode")));
    EXPECT_TRUE(node->invokeMethod(result, ask));
    EXPECT_EQ(result.asInt(), 1);
    Message other("isNodeType", Variant(String::fromASCII("FolderNode")));
    EXPECT_TRUE(node->invokeMethod(result, other));
    EXPECT_EQ(result.asInt(), 0);
}

// Some literals in the table are split before an "a" or "b" because a hexadecimal escape runs on
// for as long as hexadecimal digits follow.
TEST(BrowserNodeOrder, PlainTitlesSortAsTheCollationSortsThem) {
    // Titles of printable ASCII are ordered without the collation: the answers must be the
    // collation's, case ignored (spaces and punctuation included, and against other titles).
    const char* titles[] = {"a", "A", "b", "B", "ab", "aB", "Abc", "abd", "z", "Z9", "z10", "9", "10", "0a",
                            "a0", "A1b", "a1B", "", "zz", "ZZZ", "m", "M5", "mM", "x-ray", "x ray", "xray",
                            "take 1.wav", "Take 10.wav", "take 2.wav", "take_1.wav", "take-1.wav", "take.wav",
                            "take (1).wav", "take~1", "a.b", "a b", "a_b", "a'b", "a@b", "a{b", "a|b", "a\\b",
                            "\xC3\xA4" "b", "\xC3\xA9.wav", "e.wav", "E\xCC\x81.wav", "\xE2\x80\x8B" "ab"};
    // The fixed seed gives the same titles on each run, so a failing pair can be reproduced.
    std::mt19937 random(11);
    std::vector<std::string> all(std::begin(titles), std::end(titles));
    for (const char* alphabet : {"aAbBzZ09m", " !\"#$%&'()*+,-./09:;<=>?@AZ[\\]^_`az{|}~"}) {
        const size_t size = std::strlen(alphabet);
        for (int32 i = 0; i < 250; i++) {
            std::string title;
            // The length runs from 0 to 4. Such short titles make equal prefixes, pairs that
            // differ only in case and empty strings likely.
            for (int32 length = int32(random() % 5); length > 0; length--)
                title += alphabet[random() % size];
            all.push_back(title);
        }
    }
    // The 47 listed and 500 generated titles give 547 x 547 = 299209 ordered pairs, including both
    // directions and each title against itself.
    for (const std::string& a : all)
        for (const std::string& b : all) {
            auto first = nodeNamed(a.c_str());
            auto second = nodeNamed(b.c_str());
            const int32 expected =
                String::fromUTF8(a.c_str()).compare(String::fromUTF8(b.c_str()), StringFlags::kIgnoreCase);
            const int32 answer = first->compare(*second);
            // Signs alone are compared. ASSERT ends the test at the first mismatch, which keeps
            // one wrong rule from printing thousands of pairs.
            ASSERT_EQ(answer < 0 ? -1 : (answer > 0 ? 1 : 0), expected < 0 ? -1 : (expected > 0 ? 1 : 0))
                << "\"" << a << "\" against \"" << b << "\"";
        }
}
