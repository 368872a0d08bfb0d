// Browser nodes: class records, sub-nodes, ordering, node types and script access.
#include "quorix/browser/browsernode.h"

#include "quorix/browser/browser.h"
#include "quorix/object/classregistry.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace Quorix {

// Builds the tree behind the browser views. Folders own their children, while a child points back
// to its parent without owning it, so adding, removing, copying and destroying a folder must keep
// those pointers in step. Questions about the browser or the search provider climb from parent to
// parent. Sorting goes through NodeOrder, which turns the nodes' own compare answers into one
// consistent order, and scripts read and change nodes through the property and method calls.
DEFINE_CLASS(TreeViewNode, ListViewItem)
DEFINE_CLASS(TreeViewFolderNode, TreeViewNode)
DEFINE_CLASS(BrowserNode, TreeViewNode)
DEFINE_CLASS(FolderNode, BrowserNode)
DEFINE_CLASS(RootNode, FolderNode)
DEFINE_CLASS_RECORD(FlatFolderNode, FolderNode, nullptr, nullptr, false)
DEFINE_CLASS_RECORD(SeparatorNode, BrowserNode, nullptr, nullptr, false)

namespace {

// Counts from 1 because tieKeyOf gives 0 to objects that are no browser nodes. Being atomic, it
// hands out distinct keys even when nodes are made on several threads.
std::atomic<uint64> nextNodeOrderKey{1};

// The children of a folder that match which (1 folders, 2 others, 3 all), retained into result.
void collectChildren(const ObjectArray& children, Container& result, int32 which) {
    for (Object* object : children) {
        auto* node = dynamic_cast<TreeViewNode*>(object);
        if (!node)
            continue;
        // Bit 1 stands for folders and bit 2 for the rest: with which = 2 a folder gives 2 & 1 = 0
        // and is skipped, while another node gives 2 & 2 and is taken.
        const bool wanted = which == 3 || (node->isFolder() ? (which & 1) != 0 : (which & 2) != 0);
        if (!wanted)
            continue;
        // An owning container needs a reference of its own, as the folder keeps the one it has; a
        // container that does not own gets borrowed pointers.
        if (result.add(node) && result.ownsObjects())
            node->retain();
    }
}

int32 signOf(int32 value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// The key that decides where the answers of compare() do not.
uint64 tieKeyOf(const Object& object) {
    if (auto* node = dynamic_cast<const BrowserNode*>(&object))
        return node->getOrderKey();
    return 0;
}

// Compares the class name itself, so an object of a derived class does not match.
bool isExactly(const Object& object, const char* className) {
    const char* name = object.getClass()->getName();
    return name && std::strcmp(name, className) == 0;
}

}  // namespace

// TreeViewFolderNode

TreeViewFolderNode::TreeViewFolderNode(const String& title) : TreeViewNode(title) {
    children.setOwnsObjects(true);
}

TreeViewFolderNode::TreeViewFolderNode(const TreeViewFolderNode& other) : TreeViewNode(other) {
    children.setOwnsObjects(true);
    // The children are cloned, so changes in one tree do not show in the other. A clone the array
    // refuses is released here.
    for (Object* child : other.children)
        if (child)
            if (Object* copy = child->clone())
                if (!children.add(copy))
                    copy->release();
}

bool TreeViewFolderNode::getSubNodes(Container& result, int32 which) {
    collectChildren(children, result, which);
    return true;
}

// NodeOrder

int32 NodeOrder::compare(const Object& a, const Object& b) {
    // Sorting needs an element to be equal to itself, so this comes before the self-comparison
    // below, where some nodes answer -1.
    if (&a == &b)
        return 0;
    // A node that comes before itself claims the top (a favourites folder answers -1 against
    // every node): such nodes come before all others.
    const bool topA = a.compare(a) < 0;
    const bool topB = b.compare(b) < 0;
    if (topA != topB)
        return topA ? -1 : 1;
    // Answers that agree decide; equal or contradicting ones fall to the keys.
    const int32 forward = signOf(a.compare(b));
    // Answers of -5 and 3 become -1 and 1 and agree, so a comes first. If both sides answer -1,
    // each claims to be first, and the keys decide: the node created earlier has the lower key and
    // wins.
    const int32 backward = signOf(b.compare(a));
    if (forward != 0 && forward == -backward)
        return forward;
    const uint64 keyA = tieKeyOf(a);
    const uint64 keyB = tieKeyOf(b);
    if (keyA != keyB)
        return keyA < keyB ? -1 : 1;
    return &a < &b ? -1 : 1;  // objects that are no nodes: by address
}

// Sorts a copy of the pointers and then refills the array in the new order, with ownership
// switched off in between and restored at the end.
void sortNodes(ObjectArray& nodes) {
    std::vector<Object*> items(nodes.getObjects().begin(), nodes.getObjects().end());
    // Null elements first, as the array's own sort has them.
    std::stable_sort(items.begin(), items.end(), [](const Object* a, const Object* b) {
        // Two nulls give false both ways and so count as equal, which the sort requires of its
        // comparison.
        if (!a || !b)
            return !a && b;
        return NodeOrder::compare(*a, *b) < 0;
    });
    const bool owning = nodes.ownsObjects();
    nodes.setOwnsObjects(false);  // the elements keep their references while they move
    nodes.removeAll();
    for (Object* item : items)
        nodes.add(item);
    nodes.setOwnsObjects(owning);
}

// BrowserNode

BrowserNode::BrowserNode(const String& title, FolderNode* parent)
    : TreeViewNode(title), parent(parent), orderKey(nextNodeOrderKey.fetch_add(1, std::memory_order_relaxed)) {}

// The copy points to the same parent but is not among its children until someone adds it. It gets
// a fresh order key, so on a tie it comes after the original.
BrowserNode::BrowserNode(const BrowserNode& other)
    : TreeViewNode(other),
      IBrowserNode(),
      ICommandHandler(),
      parent(other.parent),
      orderKey(nextNodeOrderKey.fetch_add(1, std::memory_order_relaxed)) {}

tresult BrowserNode::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IBrowserNode)
    QUORIX_QUERY_INTERFACE(iid, object, ICommandHandler)
    return Object::queryInterface(iid, object);
}

// Passes the question up to the parent; a node without one has no browser here, so callers must
// expect null.
Browser* BrowserNode::getBrowser() const {
    return parent ? parent->getBrowser() : nullptr;
}

ISearchProvider* BrowserNode::getSearchProvider() const {
    return parent ? parent->getSearchProvider() : nullptr;
}

bool BrowserNode::getPathName(MutableCString& name) const {
    name = MutableCString(title, Encoding::kUTF8);
    return !name.isEmpty();
}

int32 BrowserNode::compare(const Object& other) const {
    auto* node = dynamic_cast<const BrowserNode*>(&other);
    if (!node) {
        if (this == &other)
            return 0;
        return this > &other ? 1 : -1;
    }
    // A plain FolderNode comes before nodes of other kinds, and within the same kind the titles
    // decide without regard to case.
    const bool thisFolder = isExactly(*this, "FolderNode");
    const bool otherFolder = isExactly(other, "FolderNode") || isExactly(other, "SortFolderNode");
    if (thisFolder != otherFolder)
        return thisFolder ? -1 : 1;
    return title.compare(node->title, StringFlags::kIgnoreCase);
}

CString BrowserNode::getNodeType() {
    MetaClass* record = getClass();
    return CString(record->getPersistentName() ? record->getPersistentName() : record->getName());
}

bool BrowserNode::isNodeType(const CString& typeName) {
    // The interface name is answered directly; other names are looked up as classes. Base classes
    // match too, so a RootNode is also a "FolderNode".
    if (typeName == CString("IBrowserNode"))
        return true;
    MetaClass* record = ClassRegistry::instance().findClass(typeName.text());
    return record && canCast(record);
}

IImage* BrowserNode::getThemeImage(const CString& imageName) {
    Browser* browser = getBrowser();
    if (!browser)
        return nullptr;
    IUnknown* browserTheme = browser->getTheme();
    if (auto theme = queryBorrowed<ITheme>(browserTheme))
        if (IImage* image = theme->getImage(imageName))
            return image;
    // The qualified call skips an override of getTheme and yields the component's own theme as a
    // fallback. It is not searched again when it is the same object as the first.
    IUnknown* applicationTheme = browser->Component::getTheme();
    if (applicationTheme && !isSameObject(applicationTheme, browserTheme))
        if (auto theme = queryBorrowed<ITheme>(applicationTheme))
            return theme->getImage(imageName);
    return nullptr;
}

bool BrowserNode::getProperty(Variant& value, const CString& name) {
    if (name == CString("nodeType")) {
        const String type = String::fromASCII(getNodeType().text());
        value = type;
        value.share();
        return true;
    }
    if (name == CString("details")) {
        value = getDetails().asUnknown();
        return true;
    }
    if (name == CString("title")) {
        value = title;
        value.share();
        return true;
    }
    if (name == CString("icon")) {
        value.setObject(getIcon());
        return true;
    }
    return false;
}

bool BrowserNode::setProperty(const CString& name, const Variant& value) {
    // A value that is not a string empties the title, and one that is no image clears the icon. An
    // unknown name returns before the views are updated.
    if (name == CString("title"))
        title = value.isString() ? value.asString() : String();
    else if (name == CString("icon"))
        setIcon(queryInterfacePtr<IImage>(value.isObject() ? value.objectValue() : nullptr).get());
    else
        return false;
    if (Browser* browser = getBrowser())
        browser->updateNode(this);
    return true;
}

bool BrowserNode::invokeMethod(Variant& result, const IMessage& message) {
    if (message.getID() == CString("isNodeType")) {
        String text;
        message.getArg(0).toString(text);
        // Scripts receive the numbers 1 and 0, not a boolean.
        result = int32(isNodeType(MutableCString(text, Encoding::kASCII)) ? 1 : 0);
        return true;
    }
    return false;
}

// FolderNode

FolderNode::FolderNode(const String& title) : BrowserNode(title), children(10) {
    children.setOwnsObjects(true);
}

FolderNode::FolderNode(const FolderNode& other) : BrowserNode(other), children(10) {
    children.setOwnsObjects(true);
    for (Object* child : other.children) {
        if (!child)
            continue;
        Object* copy = child->clone();
        if (!copy)
            continue;
        // The clone still points to the folder it was copied from, so its parent has to be set to
        // this one.
        if (auto* node = dynamic_cast<BrowserNode*>(copy))
            node->setParent(this);
        if (!children.add(copy))
            copy->release();
    }
}

FolderNode::~FolderNode() {
    // Children held elsewhere can outlive the folder and must not keep a pointer to it. A child
    // that has since moved to another parent is left alone.
    for (Object* child : children)
        if (auto* node = dynamic_cast<BrowserNode*>(child))
            if (node->getParent() == this)
                node->setParent(nullptr);
}

bool FolderNode::addChild(BrowserNode* node, int32 index) {
    if (!node)
        return false;
    // With three children, index 1 inserts before the second, while -1 or 3 appends. The caller's
    // reference is taken over either way and released if the array refuses the node.
    const bool added = index < 0 || index >= children.count() ? children.add(node) : children.insertAt(index, node);
    if (!added) {
        node->release();
        return false;
    }
    node->setParent(this);
    return true;
}

// Handles the reference as addChild does, but NodeOrder picks the position.
bool FolderNode::addChildSorted(BrowserNode* node) {
    if (!node)
        return false;
    if (!children.addSorted(node, &NodeOrder::compareElements)) {
        node->release();
        return false;
    }
    node->setParent(this);
    return true;
}

bool FolderNode::getSubNodes(Container& result, int32 which) {
    collectChildren(children, result, which);
    return true;
}

void FolderNode::removeSubNode(BrowserNode* node) {
    if (!node || children.index(node) < 0)
        return;
    children.remove(node);
    if (node->getParent() == this)
        node->setParent(nullptr);
    // Has to come last: this may be the final reference, and the node is still used in the lines
    // above.
    node->release();  // the folder's reference
}

// RootNode

bool RootNode::getPathName(MutableCString& name) const {
    // A fixed name keeps paths independent of the browser's title.
    name = "root";
    return true;
}

BrowserNode* browserNodeOf(IUnknown* unknown) {
    return nativeCast<BrowserNode>(unknown);
}

}  // namespace Quorix
