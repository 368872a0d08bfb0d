// ObjectNode: named object trees.
#include "quorix/object/objectnode.h"
#include "quorix/object/iterator.h"
#include "quorix/object/objectarray.h"
#include "quorix/system/system.h"

#include <cstring>
#include <string>
#include <string_view>

namespace Quorix {

// Keeps a tree of named, reference-counted nodes: a parent's list owns its children, and each
// child points back to its parent without a reference. The add and insert calls share one path,
// which checks the child, links it, lists it, updates the name index and reports the change;
// removal undoes those steps. Lookups by name use the index when it can answer and otherwise walk
// the list, and both must yield the first match in list order. Path lookups work on the interface,
// one name at a time. Code that changes the list or a name must keep parent pointers and index in
// step.
DEFINE_CLASS(ObjectNode, Object)

namespace {

// The row of nulls closes the table, so new methods go above it.
constexpr MethodDefinition objectNodeMethods[] = {
    {"find", "childName: string", "ObjectNode"},
    {nullptr, nullptr, nullptr},
};

// The comma expression stores the table in the class record during static initialization and
// yields true; the constant exists only to run that assignment.
[[maybe_unused]] const bool objectNodeMethodsAttached =
    (ObjectNode::metaClass.methods = objectNodeMethods, true);

// Gives functions that return a name by reference something lasting to refer to when there is no
// node.
const String& emptyName() {
    static const String empty;
    return empty;
}

// Whether the name holds printable ASCII only. Two such names are equal as texts exactly when
// their units are: none of those characters is ignorable in collation.
bool isPlainName(const String& name) {
    // A null text counts as length 0, so an empty name is plain.
    const uchar* units = name.text();
    for (int32 i = 0, length = units ? name.length() : 0; i < length; i++)
        if (units[i] < 0x20 || units[i] > 0x7E)
            return false;
    return true;
}

bool sameUnits(const String& a, const String& b) {
    const int32 length = a.text() ? a.length() : 0;
    if (length != (b.text() ? b.length() : 0))
        return false;
    // The length test comes first, so that memcmp does not run on a null text.
    return length == 0 || std::memcmp(a.text(), b.text(), sizeof(uchar) * size_t(length)) == 0;
}

// Null for a null object as well as for one of another class, so callers need a single test.
ObjectNode* asNode(Object* object) {
    return object && object->canCast(&ObjectNode::metaClass) ? static_cast<ObjectNode*>(object) : nullptr;
}

std::u16string_view unitsOf(const String& name) {
    return name.text() ? std::u16string_view(name.text(), size_t(name.length())) : std::u16string_view();
}

// A plain name's units as bytes (each unit is below 0x80): on the stack when short.
class PlainBytes {
public:
    explicit PlainBytes(const String& plainName) {
        const std::u16string_view units = unitsOf(plainName);
        // Up to 64 units fit in shortText; a name of 65 is written to longText. Both are members,
        // so the view made below stays valid as long as this object does.
        char* out = units.size() <= sizeof shortText ? shortText : (longText.resize(units.size()), longText.data());
        for (size_t i = 0; i < units.size(); i++)
            out[i] = char(units[i]);
        text = std::string_view(out, units.size());
    }
    // A copied view would still point into the buffers of the object it was copied from.
    PlainBytes(const PlainBytes&) = delete;
    PlainBytes& operator=(const PlainBytes&) = delete;
    std::string_view view() const { return text; }

private:
    char shortText[64];
    std::string longText;
    std::string_view text;
};

bool isPlainBytes(const char* text, int32 length) {
    for (int32 i = 0; i < length; i++)
        if (uint8(text[i]) < 0x20 || uint8(text[i]) > 0x7E)
            return false;
    return true;
}

// Nodes with fewer children look through them one by one.
constexpr int32 kIndexedChildCount = 8;

}  // namespace

//------------------------------------------------------------------------------------------
// The index of the children by name
//------------------------------------------------------------------------------------------

// The first child of each plain name. Other names are equal by collation, which a hash
// cannot tell: while any child has one, lookups go through the children in order. Open
// addressing over slots of a name's hash, length, bytes (in the slot when short) and child,
// so that a look-up reads one slot; kept under half full. A removal or a rename builds it
// anew from the children.
class ObjectNode::ChildIndex {
public:
    // Reads the node's list at once, so the node must already hold the children to be indexed.
    explicit ChildIndex(const ObjectNode& node) { rebuild(node); }

    // One child with a name that is not plain is enough to turn the index off, because collation
    // might make that name equal to a plain one and it might come earlier in the list.
    bool findsPlainNames() const { return otherNames == 0; }
    ObjectNode* find(const String& plainName) const {
        PlainBytes bytes(plainName);
        return find(bytes.view());
    }
    ObjectNode* find(std::string_view plainBytes) const {
        return slotOf(plainBytes, hashOf(plainBytes)).child;  // null: the empty slot
    }

    // child has joined the list; atEnd: as its last element.
    void added(const ObjectNode& node, ObjectNode* child, bool atEnd) {
        const String& name = child->getName();
        // Only counted, not stored: the count makes findsPlainNames false until a rebuild finds no
        // such child.
        if (!isPlainName(name)) {
            otherNames++;
            return;
        }
        // Keeps at least half of the slots empty. With 16 slots the eighth distinct name still
        // goes in (8 * 2 = 16), while the ninth gives 18 and leads to a rebuild with 32 slots.
        if ((used + 1) * 2 > slots.size()) {
            rebuild(node);  // the child is in the list already
            return;
        }
        PlainBytes bytes(name);
        insert(node, child, bytes.view(), atEnd);
    }

    // The children as they are now, in order.
    void rebuild(const ObjectNode& node) {
        // The size stays a power of two, which the mask in slotOf depends on. Eight children need
        // 8 * 2 + 2 = 18 slots and so get 32; seven need just 16.
        size_t size = 16;
        while (size < size_t(node.countChildren()) * 2 + 2)
            size *= 2;
        // Zeroed slots have a null child, which marks them as empty. The long names and both
        // counters start over too, since the loop below counts every child again.
        slots.assign(size, Slot{});
        longNames.clear();
        used = 0;
        otherNames = 0;
        for (int32 i = 0; i < node.countChildren(); i++) {
            ObjectNode* child = node.childAt(i);
            if (!child)
                continue;
            if (!isPlainName(child->getName())) {
                otherNames++;
                continue;
            }
            PlainBytes bytes(child->getName());
            // Going through the list in order, a later child of the same name finds the slot taken
            // and leaves it, so the first one stays.
            insert(node, child, bytes.view(), true);
        }
    }

private:
    // With 8-byte pointers the fields add up to 32 bytes, and the alignment keeps a slot from
    // straddling two 64-byte cache lines.
    struct alignas(32) Slot {
        static constexpr size_t kInline = 16;
        uint32 hash;
        uint32 length;
        ObjectNode* child;  // null: empty
        union {
            char bytes[kInline];  // length <= kInline
            // An offset rather than a pointer, because appending to longNames may move its
            // storage.
            uint32 text;          // else: the offset in longNames
        };
    };
    std::vector<Slot> slots;
    std::string longNames;
    // Counts filled slots, not children: children that share a name take one slot between them.
    size_t used = 0;
    int32 otherNames = 0;  // children whose names are not plain

    static uint32 hashOf(std::string_view bytes) {
        uint32 hash = 2166136261u;  // FNV-1a
        for (char c : bytes)
            hash = (hash ^ uint8(c)) * 16777619u;
        return hash;
    }
    std::string_view nameOf(const Slot& slot) const {
        // Exactly 16 bytes are still held in the slot; 17 are read from longNames. The slot must
        // be a filled one.
        return std::string_view(slot.length <= Slot::kInline ? slot.bytes : longNames.data() + slot.text, slot.length);
    }
    // The slot of the name, else the empty slot where it would go.
    const Slot& slotOf(std::string_view bytes, uint32 hash) const {
        // Masking replaces a division and works because the size is a power of two: with 16 slots,
        // hash 0x2F starts at slot 15 and the next probe wraps to 0.
        const size_t mask = slots.size() - 1;
        // The loop has no other end than a match or an empty slot, so the table must never fill
        // up.
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            const Slot& slot = slots[at];
            // Hash and length are compared first, so the bytes are read only for a likely match.
            if (!slot.child || (slot.hash == hash && slot.length == bytes.size() && nameOf(slot) == bytes))
                return slot;
        }
    }
    void insert(const ObjectNode& node, ObjectNode* child, std::string_view bytes, bool atEnd) {
        const uint32 hash = hashOf(bytes);
        // slotOf is const to serve lookups as well; the slots belong to this object, which is not
        // const here.
        Slot& slot = const_cast<Slot&>(slotOf(bytes, hash));
        if (slot.child) {
            // The name is there already, and the child that stands first in the list must win. If
            // "a" is at 3 and another "a" is inserted at 1, the slot changes to the new one. A
            // child added at the end cannot come first, which spares the two searches for
            // positions.
            if (!atEnd && slot.child != child && node.getChildIndex(child) < node.getChildIndex(slot.child))
                slot.child = child;
            return;
        }
        slot.hash = hash;
        slot.length = uint32(bytes.size());
        slot.child = child;
        if (bytes.size() <= Slot::kInline) {
            std::memcpy(slot.bytes, bytes.data(), bytes.size());
        } else {
            slot.text = uint32(longNames.size());
            longNames.append(bytes);
        }
        used++;
    }
};

ObjectNode::ObjectNode(const String& name) : nodeName(name) {}

// Copies the subtree: each child is cloned and attached to the new node, so the two trees share no
// child. The parent is not taken over, and the copy starts outside any tree.
ObjectNode::ObjectNode(const ObjectNode& other) : Object(other), IObjectNode(), nodeName(other.nodeName) {
    for (int32 i = 0; i < other.countChildren(); i++) {
        ObjectNode* original = other.childAt(i);
        auto copy = adopt(original ? original->clone() : nullptr);
        // A null entry, or a clone that is not an ObjectNode, is left out; in the latter case copy
        // still holds it and releases it.
        if (asNode(copy.get()))
            addChild(adopt(asNode(copy.detach())));  // a refused copy is released
    }
}

// A child may outlive the list if someone else holds a reference, so its back pointer is cleared
// before this node is gone.
ObjectNode::~ObjectNode() {
    if (children) {
        for (int32 i = 0; i < children->count(); i++)
            if (ObjectNode* child = childAt(i))
                child->parent = nullptr;
    }
}

tresult ObjectNode::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IObjectNode)
    return Object::queryInterface(iid, object);
}

//------------------------------------------------------------------------------------------
// Children
//------------------------------------------------------------------------------------------

ObjectArray& ObjectNode::getChildArray() {
    childIndex.reset();
    if (!childArrayShared) {
        childArrayShared = true;
        childrenChanged(ChildChange::kUntracked, nullptr);
    }
    return childArray();
}

void ObjectNode::childrenChanged(ChildChange, ObjectNode*) {}

// Made on first use, so a node without children carries no list. The list is set to own its
// objects, which is why attach gives up its reference once the insert succeeds.
ObjectArray& ObjectNode::childArray() {
    if (!children) {
        children = adopt(new ObjectArray);
        children->setOwnsObjects(true);
    }
    return *children;
}

// The cast is unchecked: whatever gets into the list, also through getChildArray, must be an
// ObjectNode. An entry may be null, and callers test for that.
ObjectNode* ObjectNode::childAt(int32 index) const {
    return children ? static_cast<ObjectNode*>(children->at(index)) : nullptr;
}

int32 ObjectNode::getChildIndex(const ObjectNode* child) const {
    return children && child ? children->index(child) : -1;
}

// A child that has a parent is refused rather than moved; it must be removed there first. Walking
// up from this node catches cycles: with a above b above c, c cannot take a.
bool ObjectNode::canAttach(const ObjectNode* child) const {
    if (!child || child->parent)
        return false;
    // A node must not become a child of itself or of one of its descendants.
    for (const ObjectNode* node = this; node; node = node->parent)
        if (node == child)
            return false;
    return true;
}

// A node without a list yields an empty iterator instead of null, so callers can loop without a
// test.
Iterator* ObjectNode::newIterator() const {
    if (!children)
        return new EmptyIterator;
    return children->newIterator();
}

// The common path of the three ways to add a child; insert decides only the position and returns
// false to refuse. The child passed in is consumed either way: listed on success, released on
// failure.
template <class Insert>
bool ObjectNode::attach(AutoPtr<ObjectNode> child, Insert insert) {
    ObjectNode* node = child.get();
    if (!canAttach(node))
        return false;
    // Set before the insert, so the node already knows its parent while the list takes it in; a
    // refusal sets it back.
    node->parent = this;
    const int32 before = countChildren();
    if (!insert(childArray(), node)) {
        node->parent = nullptr;
        return false;  // child releases the refused reference
    }
    ObjectNode* listed = child.detach();  // the list owns the reference now
    // An appended child stands at the old count, which tells added that no earlier child of that
    // name can be displaced. Without an index, one is built when the list reaches eight children,
    // provided the list was not handed out.
    if (childIndex)
        childIndex->added(*this, listed, childAt(before) == listed);
    else if (!childArrayShared && countChildren() >= kIndexedChildCount)
        childIndex = std::make_unique<ChildIndex>(*this);
    childrenChanged(ChildChange::kAttached, listed);
    return true;
}

bool ObjectNode::addChild(AutoPtr<ObjectNode>&& child) {
    return attach(std::move(child), [](ObjectArray& array, ObjectNode* node) { return array.add(node); });
}

bool ObjectNode::insertChildAt(int32 index, AutoPtr<ObjectNode>&& child) {
    return attach(std::move(child),
                  [index](ObjectArray& array, ObjectNode* node) { return array.insertAt(index, node); });
}

// The list picks the position, so the child may land anywhere and the index is told whether it
// came last.
bool ObjectNode::addChildSorted(AutoPtr<ObjectNode>&& child) {
    return attach(std::move(child),
                  [](ObjectArray& array, ObjectNode* node) { return array.addSorted(node); });
}

// Returns false and changes nothing if the child is not in this list. The rebuild runs after the
// child has left, so that a later child of the same name can take its place in the index.
bool ObjectNode::removeChild(ObjectNode* child) {
    if (!children || !child || !children->remove(child))
        return false;
    child->parent = nullptr;
    if (childIndex)
        childIndex->rebuild(*this);
    childrenChanged(ChildChange::kDetached, child);  // the caller holds the list's reference
    return true;
}

void ObjectNode::removeAllChildren() {
    if (!children)
        return;
    // The index goes first, so a lookup made from childrenChanged walks the list instead. The
    // children are still listed while they are reported, though their parent is already null.
    childIndex.reset();
    for (int32 i = 0; i < children->count(); i++)
        if (ObjectNode* child = childAt(i)) {
            child->parent = nullptr;
            childrenChanged(ChildChange::kDetached, child);
        }
    children->removeAll();
}

// Looks at direct children only and returns the first in list order that can be cast to the class.
ObjectNode* ObjectNode::findChildOfClass(const MetaClass* record) const {
    for (int32 i = 0; i < countChildren(); i++) {
        ObjectNode* child = childAt(i);
        if (child && child->canCast(record))
            return child;
    }
    return nullptr;
}

ObjectNode* ObjectNode::findChildNode(const String& childName) const {
    // Plain names are told apart by their units, without collating.
    const bool plain = isPlainName(childName);
    // The index is asked only when both sides are plain; a null result is then final and needs no
    // walk.
    if (plain && childIndex && childIndex->findsPlainNames())
        return childIndex->find(childName);
    for (int32 i = 0; i < countChildren(); i++) {
        ObjectNode* child = childAt(i);
        if (!child)
            continue;
        const String& name = child->getName();
        // One name outside printable ASCII on either side is enough to need the String comparison.
        if (plain && isPlainName(name) ? sameUnits(name, childName) : name == childName)
            return child;
    }
    return nullptr;
}

// Plain bytes go to the index without making a String. Everything else takes the String version,
// which gives the same answer by its own route.
ObjectNode* ObjectNode::findChildNode(const char* childName, int32 length) const {
    if (!childName || length < 0)
        return nullptr;
    if (childIndex && childIndex->findsPlainNames() && isPlainBytes(childName, length))
        return childIndex->find(std::string_view(childName, size_t(length)));
    String name;
    name.assignASCII(childName, length);
    return findChildNode(name);
}

// Through a String of the thread's own that keeps its storage from one look-up to the next (a
// look-up that a findChild starts makes one of its own).
IObjectNode* ObjectNode::findChildByText(const char* childName, int32 length) const {
    thread_local String scratch;
    thread_local bool inUse = false;
    if (inUse) {
        String own;
        own.assignASCII(childName, length);
        return findChild(own);
    }
    // Stays set for the whole of findChild, which receives scratch by reference: a nested call
    // must not overwrite it.
    inUse = true;
    scratch.assignASCII(childName, length);
    IObjectNode* child = findChild(scratch);
    inUse = false;
    return child;
}

const String& ObjectNode::getChildName(ObjectNode* child) const {
    return child ? child->getName() : emptyName();
}

void ObjectNode::notifyChildren(ISubject* subject, const IMessage& message, bool deep) {
    // A child may drop itself while it is notified: it is held for the call.
    for (int32 i = 0; i < countChildren(); i++) {
        ObjectNode* child = childAt(i);
        if (!child)
            continue;
        auto held = share(child);
        child->notify(subject, message);
        // The held reference covers the descent too, so the child's own children are reached even
        // if it left the list meanwhile.
        if (deep)
            child->notifyChildren(subject, message, true);
    }
}

// With an index in the parent, the whole index is rebuilt: the old name may now belong to a later
// sibling, and the new one may come before a sibling that has it. The name must be set first,
// since the rebuild reads it.
void ObjectNode::setName(const String& newName) {
    if (!parent || !parent->childIndex) {
        nodeName = newName;
        return;
    }
    nodeName = newName;
    parent->childIndex->rebuild(*parent);
}

ObjectNode* ObjectNode::getParentNode() const {
    if (parent)
        return parent;
    // Only matters where getParent is overridden, since the version here returns null without a
    // parent.
    return asNode(nativeObjectCast(getParent()));
}

//------------------------------------------------------------------------------------------
// IObjectNode
//------------------------------------------------------------------------------------------

const UID& ObjectNode::getUID() const {
    // The ID is created when first asked for and kept from then on, so later calls return the same
    // one.
    if (!uid.isValid())
        CreateUID(uid);
    return uid;
}

const UID& ObjectNode::getClassID() const {
    return getClass()->classID;
}

IObjectNode* ObjectNode::getParent() const {
    return parent ? parent->asObjectNode() : nullptr;
}

// Climbs through getParent, so overridden parents count; a node without a parent is its own root.
IObjectNode* ObjectNode::getRoot() const {
    IObjectNode* node = const_cast<ObjectNode*>(this)->asObjectNode();
    while (IObjectNode* up = node->getParent())
        node = up;
    return node;
}

int32 ObjectNode::countChildren() const {
    return children ? children->count() : 0;
}

IObjectNode* ObjectNode::getChildAt(int32 index) const {
    ObjectNode* child = childAt(index);
    return child ? child->asObjectNode() : nullptr;
}

IObjectNode* ObjectNode::findChild(const String& childName) const {
    ObjectNode* child = findChildNode(childName);
    return child ? child->asObjectNode() : nullptr;
}

// Built from this node upwards by putting each name in front: c, then b/c, then a/b/c. The root's
// own name is included. A node with an empty name ends it with false, and path then holds only the
// part below that node.
bool ObjectNode::getPath(String& path) const {
    path.empty();
    for (const IObjectNode* node = this; node; node = node->getParent()) {
        const String& nodeName = node->getName();
        if (nodeName.isEmpty())
            return false;
        String front(nodeName);
        if (!path.isEmpty())
            front.appendASCII("/").append(path);
        path = front;
    }
    return true;
}

IObjectNode* ObjectNode::lookupChild(const String& path) const {
    return walkNodePath(this, path, NodePathMode::kRelative);
}

// Follows the parts between slashes and returns null as soon as one is not found. An empty path
// gives the start node for kSubtree and null otherwise. Empty parts are skipped, so "/a//b" is
// read as "a/b", and "/" alone gives the start node.
IObjectNode* walkNodePath(const IObjectNode* start, const String& path, NodePathMode mode) {
    const int32 length = path.length();
    if (length == 0)
        return mode == NodePathMode::kSubtree ? const_cast<IObjectNode*>(start) : nullptr;
    const IObjectNode* node = start;
    int32 begin = 0;
    while (node && begin < length) {
        int32 end = begin;
        while (end < length && path.at(end) != u'/')
            end++;
        const int32 partLength = end - begin;
        // Only kRelative climbs with ".."; in another mode it is looked up as a child's name.
        if (partLength == 2 && mode == NodePathMode::kRelative && path.at(begin) == u'.' && path.at(begin + 1) == u'.')
            node = node->getParent();
        else if (partLength > 0)
            node = node->findChild(path.subString(begin, partLength));
        // Steps over the slash. After the last part this is length + 1, which ends the loop as
        // well.
        begin = end + 1;
    }
    return const_cast<IObjectNode*>(node);
}

//------------------------------------------------------------------------------------------
// IObject
//------------------------------------------------------------------------------------------

bool ObjectNode::invokeMethod(Variant& result, const IMessage& message) {
    // The argument goes through lookupChild, so it may be a path such as "a/b" or "../c". A child
    // that is not found gives a null result, yet the method still counts as handled.
    if (std::strcmp(message.getID().text(), "find") == 0) {
        IObjectNode* found = lookupChild(message.getArg(0).asString());
        result = static_cast<IUnknown*>(found);
        return true;
    }
    return Object::invokeMethod(result, message);
}

}  // namespace Quorix
