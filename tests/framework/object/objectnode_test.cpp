/*
 * Checks the tree of named nodes: attaching and detaching children, who holds their references,
 * path walking, lookup by name, deep copies, notification and the script call. Two fixtures carry
 * most of it, a small fixed tree and a node with many children of few names, where every lookup is
 * compared with a plain walk through the list. A new node's first reference is handed to the tree,
 * so raw pointers in the tests are valid only while the tree holds the node. Destruction is
 * counted through plain counters that outlive the nodes, which shows leaks and double releases
 * alike.
 */
#include "quorix/object/classregistry.h"
#include "quorix/object/iterator.h"
#include "quorix/object/message.h"
#include "quorix/object/objectarray.h"
#include "quorix/object/objectnode.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

using Quorix::Test::text;
using Quorix::Test::toUTF8;

using namespace Quorix;

namespace objectnode_test {

// Shared by all TestNodes and filled in the order of notification as "name:id". The tree fixture
// clears it before each test; a test that notifies twice has to clear it in between.
std::vector<std::string> log;

// A node that counts its destruction, records notifications and orders by a key.
class TestNode : public ObjectNode {
public:
    // The counter may be null, in which case the node's death is simply not counted. Otherwise it
    // must outlive the node.
    explicit TestNode(const char* name, int key = 0, int* destroyed = nullptr)
        : ObjectNode(text(name)), key(key), destroyed(destroyed) {}
    // Copies the counter's address too, so copies add to the same counter as their source.
    TestNode(const TestNode& other) = default;
    ~TestNode() override {
        if (destroyed)
            ++*destroyed;
    }
    // The class declares no class record and so reports that of ObjectNode. It therefore makes its
    // copy itself, so that a copied tree consists of TestNodes again.
    Object* clone() const override { return new TestNode(*this); }

    int32 compare(const Object& other) const override {
        auto* node = dynamic_cast<const TestNode*>(&other);
        // The difference of two comparisons gives 1, 0 or -1 and cannot overflow as a subtraction
        // of the keys could. For keys 3 and 5 it is 0 - 1 = -1. Other classes fall back to the
        // base order.
        return node ? (key > node->key) - (key < node->key) : Object::compare(other);
    }
    void notify(ISubject*, const IMessage& message) override {
        log.push_back(toUTF8(getName()) + ":" + message.getID().text());
        // removeChild passes the list's reference to the caller, here the node itself. The release
        // may therefore destroy this object in the middle of its own method, so nothing after it
        // may touch a member; the log entry is written first for that reason.
        if (dropSelfOnNotify && parent && parent->removeChild(this))
            release();
    }

    // Shows whether the list has been made, which countChildren() cannot tell: it answers 0 both
    // without a list and with an empty one.
    bool hasChildList() const { return children != nullptr; }
    void rename(const String& newName) { setName(newName); }

    int key;
    int* destroyed;
    bool dropSelfOnNotify = false;
};

// A second class for findChildOfClass.
class OtherNode : public ObjectNode {
public:
    DECLARE_CLASS(OtherNode, ObjectNode)
    explicit OtherNode(const String& name = String()) : ObjectNode(name) {}
};
DEFINE_CLASS(OtherNode, ObjectNode)

// top { a { b }, c }
class ObjectNodeTree : public ::testing::Test {
protected:
    void SetUp() override {
        log.clear();
        root = new TestNode("top", 0, &destroyed);
        a = new TestNode("a", 0, &destroyed);
        b = new TestNode("b", 0, &destroyed);
        c = new TestNode("c", 0, &destroyed);
        // Each adopt passes the creator's reference to the parent's list. From here on only the
        // root is held by the fixture, and a, b and c are borrowed pointers.
        ASSERT_TRUE(root->addChild(adopt(a)));
        ASSERT_TRUE(a->addChild(adopt(b)));
        ASSERT_TRUE(root->addChild(adopt(c)));
    }
    void TearDown() override {
        // Releasing the root takes the whole tree with it, as the lists hold the only references
        // to the nodes below.
        if (root)
            root->release();
        EXPECT_EQ(destroyed, expectedDestroyed);
    }

    int destroyed = 0;
    // The four nodes of the fixture. A test that adds TestNodes or destroys copies raises this
    // number.
    int expectedDestroyed = 4;
    TestNode* root = nullptr;
    TestNode* a = nullptr;
    TestNode* b = nullptr;
    TestNode* c = nullptr;
};

TEST_F(ObjectNodeTree, PathsParentsAndRoots) {
    String path;
    EXPECT_TRUE(root->getPath(path));
    EXPECT_EQ(toUTF8(path), "top");
    EXPECT_TRUE(a->getPath(path));
    EXPECT_EQ(toUTF8(path), "top/a");
    EXPECT_TRUE(b->getPath(path));
    EXPECT_EQ(toUTF8(path), "top/a/b");

    auto* unnamed = new TestNode("", 0, &destroyed);
    ASSERT_TRUE(b->addChild(adopt(unnamed)));
    // A node without a name has no path: the answer is false and the text is emptied, although it
    // still held "top/a/b" from the call before.
    EXPECT_FALSE(unnamed->getPath(path));
    EXPECT_TRUE(path.isEmpty());
    auto* below = new TestNode("leaf", 0, &destroyed);
    ASSERT_TRUE(unnamed->addChild(adopt(below)));
    EXPECT_FALSE(below->getPath(path));
    // The path is built from the node upwards and stops at the unnamed parent, so the part found
    // so far remains. Only the returned value tells that it is incomplete.
    EXPECT_EQ(toUTF8(path), "leaf");
    expectedDestroyed = 6;

    EXPECT_EQ(b->getParent(), a->asObjectNode());
    EXPECT_EQ(b->getParentNode(), a);
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_EQ(root->getParentNode(), nullptr);
    EXPECT_EQ(b->getRoot(), root->asObjectNode());
    EXPECT_EQ(root->getRoot(), root->asObjectNode());
}

TEST_F(ObjectNodeTree, LookupChildFollowsRelativePaths) {
    struct Row {
        const char* path;
        IObjectNode* expected;
    };
    // Empty parts are skipped, so "a//b", "/a/b" and "a/b/" all reach b and "/" stays at the
    // start, while an entirely empty path finds nothing. "a/b/../../c" goes a, b, a, top, c. Going
    // above the root answers null, and "." has no special meaning: it is looked up as a name.
    const Row fromRoot[] = {
        {"a", a},       {"a/b", b},         {"a//b", b},      {"/a/b", b},
        {"a/b/", b},    {"a/..", root},     {"..", nullptr},  {"/", root},
        {"//", root},   {"", nullptr},      {"x", nullptr},   {"a/x", nullptr},
        {"A", nullptr}, {"a/b/../../c", c}, {"c/b", nullptr}, {"a/../..", nullptr},
        {".", nullptr}, {"...", nullptr},
    };
    for (const Row& row : fromRoot)
        EXPECT_EQ(root->lookupChild(text(row.path)), row.expected) << row.path;

    EXPECT_EQ(b->lookupChild(text("../..")), root->asObjectNode());
    EXPECT_EQ(b->lookupChild(text("../../c")), c->asObjectNode());
    // A leading slash does not go to the root of the tree; the walk still begins at the node it is
    // called on.
    EXPECT_EQ(b->lookupChild(text("/")), b->asObjectNode());
}

// The one walker in both of its modes: a script's relative path, and a peer's path that never
// leaves the subtree it starts from.
TEST_F(ObjectNodeTree, WalkingAPathInEitherMode) {
    struct Row {
        const IObjectNode* start;
        const char* path;
        IObjectNode* relative;
        IObjectNode* subtree;
    };
    // The modes differ in two ways. An empty path is nothing in relative mode but the start itself
    // in subtree mode. Subtree mode also refuses every "..", even where the way would end inside:
    // "a/b/../.." from the root is the root in one mode and null in the other.
    const Row rows[] = {
        {root, "a/b", b, b},           {root, "a//b/", b, b},      {root, "", nullptr, root},
        {b, "", nullptr, b},           {root, "/", root, root},    {b, "..", a, nullptr},
        {b, "../../c", c, nullptr},    {a, "../a/b", b, nullptr},  {root, "a/x", nullptr, nullptr},
        {root, "a/b/../..", root, nullptr},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(walkNodePath(row.start, text(row.path), NodePathMode::kRelative), row.relative) << row.path;
        EXPECT_EQ(walkNodePath(row.start, text(row.path), NodePathMode::kSubtree), row.subtree) << row.path;
    }
}

TEST_F(ObjectNodeTree, FindingChildren) {
    auto* second = new TestNode("a", 0, &destroyed);
    auto* other = new OtherNode(text("other"));
    ASSERT_TRUE(root->addChild(adopt(second)));
    ASSERT_TRUE(root->addChild(adopt(other)));
    // Only the second "a" adds to the counter; the OtherNode does not report its end.
    expectedDestroyed = 5;

    EXPECT_EQ(root->findChildNode(text("a")), a);  // the first of two of that name
    EXPECT_EQ(root->findChild(text("a")), a->asObjectNode());
    EXPECT_EQ(root->findChildNode(text("A")), nullptr);
    EXPECT_EQ(root->findChildNode(text("b")), nullptr);  // grandchildren are not children
    EXPECT_EQ(root->findChildOfClass(&OtherNode::metaClass), other);
    // TestNodes carry the record of ObjectNode, so the first child already matches.
    EXPECT_EQ(root->findChildOfClass(&ObjectNode::metaClass), a);
    EXPECT_EQ(a->findChildOfClass(&OtherNode::metaClass), nullptr);

    EXPECT_EQ(root->countChildren(), 4);
    // The children now stand as a, c, a, other. Valid indexes run from 0 to 3, and both 4 and -1
    // answer null.
    EXPECT_EQ(root->getChildAt(1), c->asObjectNode());
    EXPECT_EQ(root->getChildAt(4), nullptr);
    EXPECT_EQ(root->getChildAt(-1), nullptr);
    EXPECT_EQ(root->getChildIndex(c), 1);
    EXPECT_EQ(root->getChildIndex(b), -1);
    EXPECT_EQ(toUTF8(root->getChildName(c)), "c");
    EXPECT_TRUE(root->getChildName(nullptr).isEmpty());
}

// Names are compared as texts: plain ASCII names by their units, other names by collation,
// which finds a canonically equivalent name too.
TEST_F(ObjectNodeTree, ChildNamesAreComparedAsTexts) {
    // The name holds the accented letter as one code point, while the lookup below spells it as a
    // plain e followed by a combining accent. The two differ in bytes but are canonically
    // equivalent.
    auto* accented = new ObjectNode(String::fromUTF8("caf\xC3\xA9"));
    ASSERT_TRUE(root->addChild(adopt(accented)));
    EXPECT_EQ(root->findChildNode(String::fromUTF8("cafe\xCC\x81")), accented);
    EXPECT_EQ(root->findChildNode(text("cafe")), nullptr);

    // Printable ASCII texts are equal only when they are the same: every such text of up to
    // two characters, sorted, has no equal neighbours.
    std::vector<String> texts;
    // 95 characters give 95 texts of one and 9025 of two characters, 9120 in all.
    for (char a = 0x20; a < 0x7F; a++) {
        texts.push_back(String::fromASCII(std::string(1, a).c_str()));
        for (char b = 0x20; b < 0x7F; b++)
            texts.push_back(String::fromASCII((std::string(1, a) + b).c_str()));
    }
    // Sorting brings texts that compare as equal next to each other, so checking neighbours is
    // enough and the millions of other pairs can be left out.
    std::sort(texts.begin(), texts.end(), [](const String& x, const String& y) { return x.compare(y) < 0; });
    for (size_t i = 1; i < texts.size(); i++)
        ASSERT_NE(texts[i - 1].compare(texts[i]), 0) << i;
}

TEST_F(ObjectNodeTree, AttachingIsRefusedForNodesWithParentsAndForCycles) {
    // Each refused reference is released again: the counts stay as they were.
    EXPECT_FALSE(root->addChild(share(a)));  // already a child
    // share adds a reference for the call and the refusal gives it back, which is why the count of
    // a is still 1 below.
    EXPECT_FALSE(c->addChild(share(a)));     // has another parent
    EXPECT_FALSE(root->addChild(nullptr));
    EXPECT_EQ(root->countChildren(), 2);
    EXPECT_EQ(a->getParentNode(), root);
    EXPECT_EQ(a->getRetainCount(), 1u);

    // A node never becomes its own descendant.
    EXPECT_FALSE(root->addChild(share(root)));
    EXPECT_FALSE(b->addChild(share(root)));
    EXPECT_FALSE(b->insertChildAt(0, share(root)));
    EXPECT_FALSE(b->addChildSorted(share(root)));
    EXPECT_EQ(root->getRetainCount(), 1u);
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_EQ(b->countChildren(), 0);

    // Moving a node: remove it first; the caller then holds the list's reference.
    EXPECT_FALSE(c->removeChild(a));
    // Removal moves the list's reference to the caller without changing the count. Releasing a and
    // forgetting the new attachment would destroy it together with b.
    uint32 countBefore = a->getRetainCount();
    EXPECT_TRUE(root->removeChild(a));
    EXPECT_EQ(a->getRetainCount(), countBefore);
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_FALSE(root->removeChild(a));
    EXPECT_TRUE(c->addChild(adopt(a)));
    EXPECT_EQ(b->getRoot(), root->asObjectNode());
    String path;
    EXPECT_TRUE(b->getPath(path));
    // The path follows the current parents, so the subtree shows its new place without b having
    // been touched.
    EXPECT_EQ(toUTF8(path), "top/c/a/b");
}

TEST_F(ObjectNodeTree, InsertingAtPositions) {
    int count = root->countChildren();
    auto* last = new TestNode("last", 0, &destroyed);
    // An index equal to the number of children is valid and appends.
    EXPECT_TRUE(root->insertChildAt(count, adopt(last)));
    EXPECT_EQ(root->getChildIndex(last), count);

    auto* first = new TestNode("first", 0, &destroyed);
    EXPECT_TRUE(root->insertChildAt(0, adopt(first)));
    EXPECT_EQ(root->getChildIndex(first), 0);
    EXPECT_EQ(root->getChildIndex(a), 1);

    auto* outside = new TestNode("outside", 0, &destroyed);
    // One beyond the valid end; -1 below is the other side. share leaves the test its own
    // reference, so the node survives both refusals and has to be released by hand.
    EXPECT_FALSE(root->insertChildAt(root->countChildren() + 1, share(outside)));
    EXPECT_FALSE(root->insertChildAt(-1, share(outside)));
    EXPECT_EQ(outside->getParent(), nullptr);
    EXPECT_EQ(outside->getRetainCount(), 1u);
    EXPECT_EQ(root->countChildren(), 4);
    outside->release();
    // The fixture's four nodes and the three made here.
    expectedDestroyed = 7;
}

// The references a node was given and gave back, kept beyond its life.
struct NodeReferences {
    int retains = 0;
    int releases = 0;
    bool destroyed = false;
    // Every reference taken was given back, the first (the creator's) included.
    bool balanced() const { return destroyed && releases == retains + 1; }
};

class CountedNode : public ObjectNode {
public:
    // Keeps only a reference to the counts, so they have to be declared before the pointers that
    // hold the node.
    CountedNode(const char* name, NodeReferences& counts) : ObjectNode(text(name)), counts(counts) {}
    ~CountedNode() override { counts.destroyed = true; }
    uint32 retain() override {
        counts.retains++;
        return ObjectNode::retain();
    }
    uint32 release() override {
        // Counted before the call, because the base release may destroy this object, after which
        // its members can no longer be reached.
        counts.releases++;
        return ObjectNode::release();
    }

private:
    NodeReferences& counts;
};

using AttachNode = std::function<bool(ObjectNode& parent, AutoPtr<ObjectNode>&& child)>;

// Pairs a way of attaching with its name, so that the same ownership rules are checked for all
// three.
struct AttachCase {
    const char* sink;
    AttachNode attach;
};

const AttachCase attachCases[] = {
    {"addChild",
     [](ObjectNode& parent, AutoPtr<ObjectNode>&& child) { return parent.addChild(std::move(child)); }},
    {"insertChildAt",
     [](ObjectNode& parent, AutoPtr<ObjectNode>&& child) {
         // Index 0 is valid for an empty parent as well as for one with children, so a refusal is
         // never due to the place.
         return parent.insertChildAt(0, std::move(child));
     }},
    {"addChildSorted",
     [](ObjectNode& parent, AutoPtr<ObjectNode>&& child) { return parent.addChildSorted(std::move(child)); }},
};

TEST(ObjectNode, AnAttachedChildHoldsTheListsReferenceOnly) {
    for (const AttachCase& c : attachCases) {
        SCOPED_TRACE(c.sink);
        NodeReferences counts;
        auto parent = adopt(new ObjectNode(text("parent")));
        auto child = adopt(new CountedNode("child", counts));
        // Taken before the move, which leaves the owning pointer empty.
        CountedNode* attached = child.get();
        ASSERT_TRUE(c.attach(*parent, std::move(child)));
        EXPECT_EQ(child, nullptr) << "the caller keeps no reference";
        EXPECT_EQ(attached->getRetainCount(), 1u) << "the list holds the one reference";
        // The reference was passed on and not exchanged for a new one: no retain followed by a
        // release happened on the way.
        EXPECT_EQ(counts.retains, 0);
        EXPECT_EQ(counts.releases, 0);
        // The parent dies and its list releases the child once, so there are 0 retains and 1
        // release.
        parent.reset();
        EXPECT_TRUE(counts.balanced());
    }
}

// A refused node is released at once: a new one dies, one held elsewhere keeps that reference.
TEST(ObjectNode, ARefusedChildsReferenceIsReleased) {
    for (const AttachCase& c : attachCases) {
        SCOPED_TRACE(c.sink);
        {
            NodeReferences counts;
            auto parent = adopt(new CountedNode("parent", counts));
            // The count goes to 2 for the call and must be back at 1 afterwards. A reference left
            // over here would keep the node alive at the end of the block.
            EXPECT_FALSE(c.attach(*parent, share(parent.get()))) << "itself";
            EXPECT_EQ(parent->getRetainCount(), 1u);
            auto child = adopt(new ObjectNode(text("child")));
            // The child is shared and not handed over, because the test still needs it as the
            // parent of the next attempt.
            ASSERT_TRUE(parent->addChild(share(child.get())));
            EXPECT_FALSE(c.attach(*child, share(parent.get()))) << "its descendant";
            EXPECT_EQ(parent->getRetainCount(), 1u);
            // The last reference if both refusals gave theirs back; one of them left over would
            // keep the node alive and the balance below would fail.
            parent.reset();
            EXPECT_TRUE(counts.balanced());
        }
        {
            NodeReferences counts;
            auto first = adopt(new ObjectNode(text("first")));
            auto second = adopt(new ObjectNode(text("second")));
            auto child = adopt(new CountedNode("child", counts));
            CountedNode* held = child.get();
            ASSERT_TRUE(first->addChild(std::move(child)));
            // The child stays where it was: a refused attachment may not detach it from its first
            // parent.
            EXPECT_FALSE(c.attach(*second, share(held))) << "a node with a parent";
            EXPECT_FALSE(c.attach(*first, share(held))) << "a child twice";
            EXPECT_EQ(held->getRetainCount(), 1u);
            EXPECT_EQ(first->countChildren(), 1);
            EXPECT_EQ(second->countChildren(), 0);
            first.reset();
            EXPECT_TRUE(counts.balanced());
        }
    }
    // An empty parent has only the place 0, so these are the nearest invalid indexes on either
    // side.
    for (int32 index : {-1, 1}) {
        SCOPED_TRACE(index);
        NodeReferences counts;
        auto parent = adopt(new ObjectNode(text("parent")));
        auto child = adopt(new CountedNode("child", counts));
        EXPECT_FALSE(parent->insertChildAt(index, std::move(child)));
        // Even a refusal uses up the caller's pointer, so a caller who wants to keep the node must
        // pass a shared reference.
        EXPECT_EQ(child, nullptr);
        EXPECT_TRUE(counts.balanced()) << "a new node outside the places dies with the call";
        EXPECT_EQ(parent->countChildren(), 0);
    }
}

TEST(ObjectNode, SortedInsertionIsStable) {
    int destroyed = 0;
    auto* parent = new TestNode("parent", 0, &destroyed);
    // Two children have the key 2. The one added later has to stand behind the earlier one, so the
    // order of names shows whether insertion is stable.
    const std::pair<const char*, int> children[] = {
        {"three", 3}, {"one", 1}, {"two", 2}, {"two again", 2}, {"zero", 0}};
    for (auto& [name, key] : children)
        ASSERT_TRUE(parent->addChildSorted(adopt(new TestNode(name, key, &destroyed))));

    std::vector<std::string> order;
    for (int32 i = 0; i < parent->countChildren(); i++)
        order.push_back(toUTF8(parent->getChildAt(i)->getName()));
    EXPECT_EQ(order, (std::vector<std::string>{"zero", "one", "two", "two again", "three"}));
    // Null is refused here as in the other ways of attaching, and nothing is counted for it.
    EXPECT_FALSE(parent->addChildSorted(nullptr));
    parent->release();
    // Five children and the parent.
    EXPECT_EQ(destroyed, 6);
}

TEST(ObjectNode, TheChildListIsMadeOnDemandAndOwnsTheChildren) {
    int destroyed = 0;
    auto* node = new TestNode("node", 0, &destroyed);
    EXPECT_EQ(node->countChildren(), 0);
    EXPECT_EQ(node->getChildAt(0), nullptr);
    EXPECT_EQ(node->findChildNode(text("x")), nullptr);
    // A node is not its own child, and asking so without a list must simply answer false.
    EXPECT_FALSE(node->removeChild(node));
    node->removeAllChildren();
    // Even without a list there is an iterator to use and release, so callers need no null check
    // for a childless node.
    Iterator* empty = node->newIterator();
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->done());
    EXPECT_EQ(empty->next(), nullptr);
    EXPECT_EQ(empty->previous(), nullptr);
    empty->release();
    // None of the calls above may create the list: reading, removing and iterating leave a
    // childless node as it was.
    EXPECT_FALSE(node->hasChildList());

    // Asking for the array is what creates the list. It owns its objects from the beginning and
    // stays the same object on later calls.
    ObjectArray& list = node->getChildArray();
    EXPECT_TRUE(node->hasChildList());
    EXPECT_TRUE(list.ownsObjects());
    EXPECT_EQ(&node->getChildArray(), &list);

    // A child held elsewhere survives its parent, detached.
    auto* kept = new TestNode("kept", 0, &destroyed);
    auto* dropped = new TestNode("dropped", 0, &destroyed);
    ASSERT_TRUE(node->addChild(adopt(kept)));
    ASSERT_TRUE(node->addChild(adopt(dropped)));
    // The list has one reference and the test another, so this child will outlive the parent.
    kept->retain();

    Iterator* iterator = node->newIterator();
    ASSERT_NE(iterator, nullptr);
    EXPECT_EQ(iterator->next(), kept);
    EXPECT_EQ(iterator->next(), dropped);
    EXPECT_TRUE(iterator->done());
    iterator->release();

    node->release();
    // The node and the dropped child. The kept one has only gone from 2 references to 1.
    EXPECT_EQ(destroyed, 2);
    // The link must be cleared when the parent dies, or it would point to a destroyed node.
    EXPECT_EQ(kept->getParent(), nullptr);
    EXPECT_EQ(kept->getRetainCount(), 1u);
    kept->release();
    EXPECT_EQ(destroyed, 3);
}

TEST(ObjectNode, RemoveAllChildrenDetachesAndReleases) {
    int destroyed = 0;
    auto* node = new TestNode("node", 0, &destroyed);
    auto* kept = new TestNode("kept", 0, &destroyed);
    ASSERT_TRUE(node->addChild(adopt(kept)));
    ASSERT_TRUE(node->addChild(adopt(new TestNode("dropped", 0, &destroyed))));
    kept->retain();
    node->removeAllChildren();
    EXPECT_EQ(node->countChildren(), 0);
    // Only the child without another reference dies; the node itself stays usable and takes new
    // children below.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(kept->getParent(), nullptr);
    // Hands over the reference from the retain above, so the test must not release the child
    // afterwards.
    EXPECT_TRUE(node->addChild(adopt(kept)));  // free to attach again, with the reference kept
    node->release();
    EXPECT_EQ(destroyed, 3);
}

TEST_F(ObjectNodeTree, IdsAndDeepCopies) {
    UID first = root->getUID();
    EXPECT_TRUE(first.isValid());
    // The id is stable: a second request gives the same one.
    EXPECT_EQ(root->getUID(), first);
    EXPECT_NE(a->getUID(), first);
    EXPECT_EQ(root->getClassID(), ObjectNode::metaClass.classID);

    auto* copy = static_cast<TestNode*>(root->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getRetainCount(), 1u);
    EXPECT_EQ(copy->getParent(), nullptr);
    EXPECT_TRUE(copy->getUID().isValid());
    // A copy gets an id of its own, as two nodes with one id could not be told apart.
    EXPECT_NE(copy->getUID(), first);
    EXPECT_EQ(toUTF8(copy->getName()), "top");

    IObjectNode* copiedB = copy->lookupChild(text("a/b"));
    ASSERT_NE(copiedB, nullptr);
    EXPECT_NE(copiedB, b->asObjectNode());
    // The parent links in the copy lead to the copied root and not back into the source tree.
    EXPECT_EQ(copiedB->getRoot(), copy->asObjectNode());
    EXPECT_EQ(copy->countChildren(), 2);
    // The copied children keep their order: c is at 1, behind a.
    EXPECT_EQ(copy->getChildIndex(static_cast<TestNode*>(copy->findChildNode(text("c")))), 1);

    // The source tree is untouched.
    EXPECT_EQ(root->lookupChild(text("a/b")), b->asObjectNode());
    EXPECT_EQ(b->getRoot(), root->asObjectNode());
    copy->release();
    // The four copies have died, and the four originals follow in TearDown, which makes 8.
    EXPECT_EQ(destroyed, 4);  // the copies (their counter is shared)
    expectedDestroyed = 8;
}

TEST_F(ObjectNodeTree, NotifyChildrenShallowAndDeep) {
    Message message("ping");
    root->notifyChildren(nullptr, message, false);
    // The node that is asked does not notify itself, and the shallow form stops before b.
    EXPECT_EQ(log, (std::vector<std::string>{"a:ping", "c:ping"}));

    log.clear();
    root->notifyChildren(nullptr, message, true);
    // Depth first: each child comes before its own children, and its subtree is finished before
    // the next child.
    EXPECT_EQ(log, (std::vector<std::string>{"a:ping", "b:ping", "c:ping"}));

    // A child that drops itself while it is notified is not touched afterwards.
    log.clear();
    // a removes and releases itself inside notify, and b dies with it. The deep walk must
    // therefore not read a, its children or its old place in the list after the call.
    a->dropSelfOnNotify = true;
    root->notifyChildren(nullptr, message, true);
    // Only the first entry is fixed here; what else is logged after the removal is left open.
    EXPECT_EQ(log.front(), "a:ping");
    EXPECT_EQ(root->findChildNode(text("a")), nullptr);
    EXPECT_EQ(destroyed, 2);  // a and b
}

TEST_F(ObjectNodeTree, ScriptMethodFind) {
    uint32 countOfB = b->getRetainCount();
    Variant result;
    Message find("find", Variant(text("a/b")));
    EXPECT_TRUE(root->invokeMethod(result, find));
    ASSERT_TRUE(result.isObject());
    // The result points to the node without holding a reference, so it is valid only as long as
    // the tree keeps the node.
    EXPECT_FALSE(result.isShared());
    EXPECT_EQ(result.objectValue(), static_cast<IUnknown*>(b->asObjectNode()));
    EXPECT_EQ(b->getRetainCount(), countOfB);
    EXPECT_TRUE(isSameObject(result.objectValue(), b->asUnknown()));

    // Holds a number first, to show that an unsuccessful search still sets the result: the call is
    // answered with true and a null object.
    Variant nothing(int32(5));
    Message miss("find", Variant(text("a/zz")));
    EXPECT_TRUE(root->invokeMethod(nothing, miss));
    EXPECT_TRUE(nothing.isObject());
    EXPECT_EQ(nothing.objectValue(), nullptr);

    Variant untouched(int32(7));
    // Method names are matched with their case, so this is an unknown method, which answers false
    // and leaves the result alone.
    Message other("Find", Variant(text("a")));
    EXPECT_FALSE(root->invokeMethod(untouched, other));
    EXPECT_EQ(untouched.asInt(), 7);
}

// Lookups by name on a node with many children (indexed by name) answer what a walk through
// the children in order answers, after every change of the list or of a name.
class ManyChildren : public ::testing::Test {
public:
    void SetUp() override {
        parent = new TestNode("parent", 0, &destroyed);
        // The twelve names go round twice, so each belongs to two children, at i and i + 12, and a
        // lookup has to choose the earlier one.
        for (int i = 0; i < 24; i++)
            add(names[i % 12]);
    }
    void TearDown() override { parent->release(); }

    TestNode* add(const char* name) {
        auto* child = new TestNode(name, 0, &destroyed);
        EXPECT_TRUE(parent->addChild(adopt(child)));
        return child;
    }
    // The cast requires that all children are TestNodes, which add and the steps below keep to.
    TestNode* at(int32 index) const { return static_cast<TestNode*>(parent->getChildAt(index)); }

    // The first child of that name, found by walking the list.
    ObjectNode* walk(const String& name) const {
        // The reference answer: it uses no index and compares the current names in list order.
        for (int32 i = 0; i < parent->countChildren(); i++)
            if (at(i)->getName() == name)
                return at(i);
        return nullptr;
    }
    void expectConsistent(const std::string& step) const {
        // Asks for the fixed names, whether or not a child still has them, and for the names the
        // children have now. This finds both entries that are out of date and entries that are
        // missing.
        std::vector<String> probes;
        for (const char* name : names)
            probes.push_back(text(name));
        for (int32 i = 0; i < parent->countChildren(); i++)
            probes.push_back(at(i)->getName());
        for (const String& name : probes)
            EXPECT_EQ(parent->findChildNode(name), walk(name)) << step << ": " << toUTF8(name);
    }

    // "Ch1" differs from "ch1" only in case, and the empty name is a name like the others for the
    // lookup.
    static constexpr const char* names[] = {"ch1", "ch2", "ch3", "ch4", "ch5", "ch6",
                                            "ch7", "ch8", "ch9", "Ch1", "",    "gone"};
    int destroyed = 0;
    TestNode* parent = nullptr;
};

TEST_F(ManyChildren, LookupsFollowEveryChange) {
    struct Step {
        const char* what;
        // Receives the fixture as an argument, since the functions in the table capture nothing.
        std::function<void(ManyChildren&)> apply;
    };
    // The steps run on the same node one after the other, so each finds the children as the
    // previous ones left them. Their order is part of the test.
    const Step steps[] = {
        {"insert a duplicate in front",
         [](ManyChildren& f) {
             // The new child stands before the two older ones of that name and must become the
             // answer.
             EXPECT_TRUE(f.parent->insertChildAt(0, adopt(new TestNode("ch5", 0, &f.destroyed))));
         }},
        {"insert a new name in the middle",
         [](ManyChildren& f) {
             EXPECT_TRUE(f.parent->insertChildAt(7, adopt(new TestNode("new", 0, &f.destroyed))));
         }},
        {"append a duplicate", [](ManyChildren& f) { f.add("ch2"); }},
        {"add sorted in front",
         [](ManyChildren& f) {
             // The key -1 is below the 0 of the other children, so the sorted place is the front.
             EXPECT_TRUE(f.parent->addChildSorted(adopt(new TestNode("ch3", -1, &f.destroyed))));
         }},
        {"remove the first of a name",
         [](ManyChildren& f) {
             TestNode* first = static_cast<TestNode*>(f.parent->findChildNode(text("ch4")));
             ASSERT_TRUE(f.parent->removeChild(first));
             // The reference came back with the removal; without this release the child would
             // leak.
             first->release();
         }},
        {"remove every child of a name",
         [](ManyChildren& f) {
             // Ends when the lookup answers null. An index entry that outlived its child would be
             // handed out here again.
             while (auto* child = static_cast<TestNode*>(f.parent->findChildNode(text("ch6")))) {
                 ASSERT_TRUE(f.parent->removeChild(child));
                 child->release();
             }
         }},
        {"move the last child to the front",
         [](ManyChildren& f) {
             TestNode* last = f.at(f.parent->countChildren() - 1);
             ASSERT_TRUE(f.parent->removeChild(last));
             // The same reference goes back into the list, so the move neither copies nor destroys
             // the node.
             ASSERT_TRUE(f.parent->insertChildAt(0, adopt(last)));
         }},
        {"move the first child to the end",
         [](ManyChildren& f) {
             TestNode* first = f.at(0);
             ASSERT_TRUE(f.parent->removeChild(first));
             ASSERT_TRUE(f.parent->addChild(adopt(first)));
         }},
        {"rename the first of a name to a new name",
         [](ManyChildren& f) {
             // The second child of the old name must now answer for it, and the new name must be
             // found at once.
             static_cast<TestNode*>(f.parent->findChildNode(text("ch7")))->rename(text("seven"));
         }},
        {"rename a later child to the name of an earlier one",
         [](ManyChildren& f) { f.at(f.parent->countChildren() - 1)->rename(text("ch1")); }},
        {"rename an early child to the name of a later one",
         [](ManyChildren& f) { f.at(0)->rename(text("ch9")); }},
        {"rename a child to its own name", [](ManyChildren& f) { f.at(3)->rename(f.at(3)->getName()); }},
        {"rename a child to an empty name", [](ManyChildren& f) { f.at(5)->rename(String()); }},
        {"rename a grandchild",
         [](ManyChildren& f) {
             auto* grandchild = new TestNode("ch8", 0, &f.destroyed);
             // An assertion that fails in here ends only this step; the consistency check after it
             // still runs.
             ASSERT_TRUE(f.at(2)->addChild(adopt(grandchild)));
             // The new name also belongs to direct children of the parent. A grandchild's change
             // must not enter it into the parent's lookup.
             grandchild->rename(text("gone"));
         }},
    };
    expectConsistent("built");
    for (const Step& step : steps) {
        step.apply(*this);
        expectConsistent(step.what);
    }
    // Emptying the node must also empty what lookups rely on. The 20 new children share three
    // names, seven, seven and six of each.
    parent->removeAllChildren();
    EXPECT_EQ(parent->findChildNode(text("ch1")), nullptr);
    for (int i = 0; i < 20; i++)
        add(names[i % 3]);
    expectConsistent("rebuilt");
}

// Names other than printable ASCII are equal by collation: they are found as before, and a
// plain name finds a child only by its units.
TEST_F(ManyChildren, NamesBeyondPlainTextStillCollate) {
    // Added under a plain name and renamed afterwards, so the change from plain to other text
    // happens while the child is in the list.
    TestNode* accented = add("x");
    accented->rename(String::fromUTF8("caf\xC3\xA9"));
    EXPECT_EQ(parent->findChildNode(String::fromUTF8("cafe\xCC\x81")), accented);
    EXPECT_EQ(parent->findChildNode(text("cafe")), nullptr);
    expectConsistent("accented");
    // Back to a plain name: from now on only the exact letters match, and the spelling with the
    // combining accent finds nothing.
    accented->rename(text("cafe"));
    EXPECT_EQ(parent->findChildNode(text("cafe")), accented);
    EXPECT_EQ(parent->findChildNode(String::fromUTF8("cafe\xCC\x81")), nullptr);
    expectConsistent("plain again");
    // Another name outside ASCII, given just before the removal; the checks afterwards show that
    // nothing of the removed child is left.
    accented->rename(String::fromUTF8("\xC3\xA9t\xC3\xA9"));
    ASSERT_TRUE(parent->removeChild(accented));
    accented->release();
    expectConsistent("removed");

    // A soft hyphen is ignored: the name equals "ch1", and comes first.
    auto* hyphenated = new TestNode("x", 0, &destroyed);
    hyphenated->rename(String::fromUTF8("c\xC2\xADh1"));
    // Placed in front of the children named exactly "ch1". A lookup that stopped at an exact match
    // would return a later child than the walk does.
    ASSERT_TRUE(parent->insertChildAt(0, adopt(hyphenated)));
    EXPECT_EQ(parent->findChildNode(text("ch1")), hyphenated);
    expectConsistent("hyphenated");
    hyphenated->rename(text("ch2"));
    EXPECT_EQ(parent->findChildNode(text("ch2")), hyphenated);
    expectConsistent("hyphen gone");
}

// Random changes to a node with many children of few names.
TEST_F(ManyChildren, RandomChangesKeepLookupsInStep) {
    // A constant seed, so that a failing round comes up again when the test is repeated with the
    // same library.
    std::mt19937 random(11);
    // Gives 0 to count - 1 and needs a count of at least 1, since the distribution does not allow
    // an empty range. This is why the cases that pick a child check the count first.
    auto pick = [&random](int32 count) { return int32(std::uniform_int_distribution<int32>(0, count - 1)(random)); };
    for (int round = 0; round < 600; round++) {
        const int32 count = parent->countChildren();
        const char* name = names[pick(12)];
        switch (pick(5)) {
            case 0:
                add(name);
                break;
            case 1:
                // One more than the number of children, because the place behind the last one is
                // valid too.
                EXPECT_TRUE(parent->insertChildAt(pick(count + 1), adopt(new TestNode(name, 0, &destroyed))));
                break;
            case 2:
                if (count > 0) {
                    TestNode* child = at(pick(count));
                    ASSERT_TRUE(parent->removeChild(child));
                    child->release();
                }
                break;
            case 3:
                if (count > 0)
                    at(pick(count))->rename(text(name));
                break;
            default:
                if (count > 0) {
                    TestNode* child = at(pick(count));
                    ASSERT_TRUE(parent->removeChild(child));
                    // After the removal count - 1 children are left, so the valid places are 0 to
                    // count - 1, which is just what pick(count) gives.
                    ASSERT_TRUE(parent->insertChildAt(pick(count), adopt(child)));
                }
                break;
        }
        expectConsistent("round " + std::to_string(round));
        // Stops at the first round that fails, since later rounds would repeat the same mismatch
        // many times.
        if (HasFailure())
            return;
    }
}

// A caller that changes the child array itself still finds children as they are.
TEST_F(ManyChildren, ChangesThroughTheChildArray) {
    ObjectArray& array = parent->getChildArray();
    // The last of the 24 children, named "gone" like the one at index 11. Moved to the front it
    // becomes the first of that name.
    TestNode* moved = at(parent->countChildren() - 1);
    ASSERT_TRUE(array.remove(moved));
    // Passes on the reference that remove gave back. The node's own methods are not called, and
    // the number of children is the same as before, so the count alone cannot show that the order
    // has changed.
    ASSERT_TRUE(array.insertAt(0, moved));
    EXPECT_EQ(parent->findChildNode(moved->getName()), moved);
    expectConsistent("moved in the array");
    for (int i = 0; i < 10; i++)
        add("more");
    moved->rename(text("renamed"));
    expectConsistent("added and renamed");
    // The last of the ten added as "more". At the front it has to be found instead of the nine
    // others.
    TestNode* last = at(parent->countChildren() - 1);
    ASSERT_TRUE(array.remove(last));
    ASSERT_TRUE(array.insertAt(0, last));
    EXPECT_EQ(parent->findChildNode(text("more")), last);
    expectConsistent("moved in the array again");
}

TEST(ObjectNode, ClassRecordAndInterfaces) {
    MetaClass* record = ClassRegistry::instance().findClass("ObjectNode");
    ASSERT_EQ(record, &ObjectNode::metaClass);
    EXPECT_EQ(record->getParent(), &Object::metaClass);
    EXPECT_EQ(record->getFlags(), 2u);
    // The table of script methods ends with an entry whose name is null, so index 1 below is the
    // end marker.
    ASSERT_NE(record->getMethodNames(), nullptr);
    EXPECT_STREQ(record->getMethodNames()[0].name, "find");
    EXPECT_STREQ(record->getMethodNames()[0].arguments, "childName: string");
    EXPECT_STREQ(record->getMethodNames()[0].resultType, "ObjectNode");
    EXPECT_EQ(record->getMethodNames()[1].name, nullptr);

    // Creates the node through its class record alone, without a name; the caller gets the first
    // reference.
    Object* made = record->createObject();
    ASSERT_NE(made, nullptr);
    auto* node = static_cast<ObjectNode*>(made);
    EXPECT_TRUE(node->isClass(&ObjectNode::metaClass));
    EXPECT_TRUE(node->getName().isEmpty());

    void* out = nullptr;
    ASSERT_EQ(node->queryInterface(IObjectNode::iid, &out), kResultOk);
    EXPECT_EQ(out, node->asObjectNode());
    EXPECT_EQ(node->getRetainCount(), 2u);
    // Returns the reference the query added, so the final release is the one that answers 0.
    static_cast<IObjectNode*>(out)->release();
    EXPECT_TRUE(isSameObject(node->asObjectNode(), node->asObject()));
    EXPECT_FALSE(node->reserved());
    EXPECT_EQ(node->release(), 0u);
}

}  // namespace objectnode_test
