// Browser nodes: class records, sub-nodes, ordering, node types and script access.
#include "quorix/browser/browsernode.h"

#include "quorix/browser/browser.h"
#include "quorix/object/classregistry.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <cstring>
#include <typeinfo>
#include <vector>

namespace Quorix {

DEFINE_CLASS(TreeViewNode, ListViewItem)
DEFINE_CLASS(TreeViewFolderNode, TreeViewNode)
DEFINE_CLASS(BrowserNode, TreeViewNode)
DEFINE_CLASS(FolderNode, BrowserNode)
DEFINE_CLASS(RootNode, FolderNode)
DEFINE_CLASS_RECORD(FlatFolderNode, FolderNode, nullptr, nullptr, false)
DEFINE_CLASS_RECORD(SeparatorNode, BrowserNode, nullptr, nullptr, false)

namespace {

std::atomic<uint64> nextNodeOrderKey{1};

// The children of a folder that match which (1 folders, 2 others, 3 all), retained into result.
void collectChildren(const ObjectArray& children, Container& result, int32 which) {
    for (Object* object : children) {
        auto* node = dynamic_cast<TreeViewNode*>(object);
        if (!node)
            continue;
        const bool wanted = which == 3 || (node->isFolder() ? (which & 1) != 0 : (which & 2) != 0);
        if (!wanted)
            continue;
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

// Whether the object's class is exactly the registered class "SortFolderNode" (made by another
// part of the browser: looked up once, when the first nodes are compared).
bool isSortFolder(const Object& object) {
    static const MetaClass* const sortFolder = ClassRegistry::instance().findClass("SortFolderNode");
    return sortFolder && object.getClass() == sortFolder;
}

// The rank of each printable ASCII character in the order the collation gives single
// characters with the letter case ignored (equal ranks for characters it finds equal); 0 for
// the others. The root collation has neither contractions nor expansions among these, so two
// texts of them compare as their rank sequences do.
struct AsciiRanks {
    uint8 rank[128] = {};

    AsciiRanks() {
        std::vector<String> texts;
        for (uchar c = 0x20; c < 0x7F; c++)
            texts.push_back(String::fromUnits(&c, 1));
        std::stable_sort(texts.begin(), texts.end(), [](const String& a, const String& b) {
            return a.compare(b, StringFlags::kIgnoreCase) < 0;
        });
        uint8 next = 0;
        for (size_t i = 0; i < texts.size(); i++) {
            if (i == 0 || texts[i - 1].compare(texts[i], StringFlags::kIgnoreCase) != 0)
                next++;
            rank[texts[i].text()[0]] = next;
        }
    }
};

const uint8* asciiRanks() {
    static const AsciiRanks ranks;
    return ranks.rank;
}

}  // namespace

// TreeViewFolderNode

TreeViewFolderNode::TreeViewFolderNode(const String& title) : TreeViewNode(title) {
    children.setOwnsObjects(true);
}

TreeViewFolderNode::TreeViewFolderNode(const TreeViewFolderNode& other) : TreeViewNode(other) {
    children.setOwnsObjects(true);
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

namespace {

// The classes of this library, whose comparison is an order by itself (folders, then titles):
// for two of them one answer decides, and only equal answers need the keys.
// (The type records are compared by address: a record that is not merged only costs the
// slower path.)
bool comparesConsistently(const Object& object) {
    const std::type_info* type = &typeid(object);
    return type == &typeid(BrowserNode) || type == &typeid(FolderNode) || type == &typeid(RootNode) ||
           type == &typeid(FlatFolderNode) || type == &typeid(SeparatorNode);
}

// The order of a and b whose top claims are known.
int32 orderOf(const Object& a, int32 topA, const Object& b, int32 topB) {
    if (&a == &b)
        return 0;
    if (topA != topB)
        return topA > topB ? -1 : 1;
    const int32 forward = signOf(a.compare(b));
    if (forward != 0 && comparesConsistently(a) && comparesConsistently(b))
        return forward;
    // Answers that agree decide; equal or contradicting ones fall to the keys.
    if (forward != 0 && forward == -signOf(b.compare(a)))
        return forward;
    const uint64 keyA = tieKeyOf(a);
    const uint64 keyB = tieKeyOf(b);
    if (keyA != keyB)
        return keyA < keyB ? -1 : 1;
    return &a < &b ? -1 : 1;  // objects that are no nodes: by address
}

// A node that comes before itself claims the top (a favourites folder answers -1 against every
// node): such nodes come before all others (2). User sort folders (registered by another part of
// the browser as "CustomSortFolderNode") come before every other node (1). Others 0.
int32 claimsTop(const Object& object) {
    if (comparesConsistently(object))
        return 0;
    if (object.compare(object) < 0)
        return 2;
    static const MetaClass* const userFolder = ClassRegistry::instance().findClass("CustomSortFolderNode");
    return userFolder && object.canCast(userFolder) ? 1 : 0;
}

}  // namespace

int32 NodeOrder::compare(const Object& a, const Object& b) {
    if (&a == &b)
        return 0;
    return orderOf(a, claimsTop(a), b, claimsTop(b));
}

namespace {

// The places of an array, for a sort that moves its elements without taking them out.
struct NodeArrayAccess : ObjectArray {
    static Vector<Object*>& of(ObjectArray& array) { return array.*(&NodeArrayAccess::items); }
};

}  // namespace

void sortNodes(ObjectArray& nodes) {
    // Nodes of this library's classes with plain titles are ordered by keys made once (the
    // order their comparison gives); all others by NodeOrder's rules.
    struct Entry {
        Object* object;
        int32 top;
        bool keyed;
        int32 rank;  // 0 for a folder
        TitleOrder title;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(nodes.count()));
    for (Object* object : nodes.getObjects()) {
        Entry entry{object, 0, false, 1, TitleOrder()};
        if (object && comparesConsistently(*object)) {
            const auto* node = static_cast<const BrowserNode*>(object);
            entry.keyed = true;
            entry.title = TitleOrder(node->title);
            entry.rank = object->getClass() == &FolderNode::metaClass ? 0 : 1;
        } else if (object) {
            entry.top = claimsTop(*object);
        }
        entries.push_back(std::move(entry));
    }
    // No two nodes are equivalent (the keys decide ties), so an unstable sort of the entries'
    // addresses gives the one order there is. Null elements first, as the array's own sort has them.
    std::vector<const Entry*> order;
    order.reserve(entries.size());
    for (const Entry& entry : entries)
        order.push_back(&entry);
    std::sort(order.begin(), order.end(), [](const Entry* left, const Entry* right) {
        const Entry& a = *left;
        const Entry& b = *right;
        if (!a.object || !b.object)
            return !a.object && b.object;
        if (a.keyed && b.keyed) {
            if (a.rank != b.rank)
                return a.rank < b.rank;
            if (const int32 order = a.title.compare(b.title); order != 0)
                return order < 0;
            if (a.object == b.object)
                return false;
            const uint64 keyA = tieKeyOf(*a.object);
            const uint64 keyB = tieKeyOf(*b.object);
            return keyA != keyB ? keyA < keyB : a.object < b.object;
        }
        return orderOf(*a.object, a.top, *b.object, b.top) < 0;
    });
    // The same elements in the new order, in place: each keeps its reference.
    Vector<Object*>& places = NodeArrayAccess::of(nodes);
    for (int32 i = 0; i < places.count(); i++)
        places[i] = order[size_t(i)]->object;
}

// TitleOrder

TitleOrder::TitleOrder(const String& title) : title(&title), text(title.text()) {
    const uint8* ranks = asciiRanks();
    if (text)
        for (const uchar* c = text; *c; c++)
            if (*c >= 128 || ranks[*c] == 0) {
                text = nullptr;
                plain = false;
                return;
            }
}

int32 TitleOrder::compare(const TitleOrder& other) const {
    if (!title || !other.title)
        return title ? 1 : (other.title ? -1 : 0);
    if (!plain || !other.plain)
        return title->compare(*other.title, StringFlags::kIgnoreCase);
    static const uint8* const ranks = asciiRanks();
    const uchar* x = text ? text : u"";
    const uchar* y = other.text ? other.text : u"";
    for (;; x++, y++) {
        if (*x == 0 || *y == 0)
            return *x ? 1 : (*y ? -1 : 0);
        if (ranks[*x] != ranks[*y])
            return ranks[*x] < ranks[*y] ? -1 : 1;
    }
}

bool TitleOrder::plainKey(const String& title, std::string& key) {
    static const uint8* const ranks = asciiRanks();
    key.clear();
    if (const uchar* text = title.text())
        for (; *text; text++) {
            if (*text >= 128 || ranks[*text] == 0)
                return false;
            key += char(ranks[*text]);
        }
    return true;
}

// BrowserNode

BrowserNode::BrowserNode(const String& title, FolderNode* parent)
    : TreeViewNode(title), parent(parent), orderKey(nextNodeOrderKey.fetch_add(1, std::memory_order_relaxed)) {}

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
    auto* node = other.canCast(&BrowserNode::metaClass) ? static_cast<const BrowserNode*>(&other) : nullptr;
    if (!node) {
        if (this == &other)
            return 0;
        return this > &other ? 1 : -1;
    }
    const bool thisFolder = getClass() == &FolderNode::metaClass;
    const bool otherFolder = other.getClass() == &FolderNode::metaClass || isSortFolder(other);
    if (thisFolder != otherFolder)
        return thisFolder ? -1 : 1;
    return TitleOrder(title).compare(TitleOrder(node->title));
}

CString BrowserNode::getNodeType() {
    MetaClass* record = getClass();
    return CString(record->getPersistentName() ? record->getPersistentName() : record->getName());
}

bool BrowserNode::isNodeType(const CString& typeName) {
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
        if (auto* node = dynamic_cast<BrowserNode*>(copy))
            node->setParent(this);
        if (!children.add(copy))
            copy->release();
    }
}

FolderNode::~FolderNode() {
    for (Object* child : children)
        if (auto* node = dynamic_cast<BrowserNode*>(child))
            if (node->getParent() == this)
                node->setParent(nullptr);
}

bool FolderNode::addChild(BrowserNode* node, int32 index) {
    if (!node)
        return false;
    const bool added = index < 0 || index >= children.count() ? children.add(node) : children.insertAt(index, node);
    if (!added) {
        node->release();
        return false;
    }
    node->setParent(this);
    return true;
}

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
    node->release();  // the folder's reference
}

// RootNode

bool RootNode::getPathName(MutableCString& name) const {
    name = "root";
    return true;
}

BrowserNode* browserNodeOf(IUnknown* unknown) {
    return nativeCast<BrowserNode>(unknown);
}

}  // namespace Quorix
