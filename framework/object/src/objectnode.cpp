// ObjectNode: named object trees.
#include "quorix/object/objectnode.h"
#include "quorix/object/iterator.h"
#include "quorix/object/objectarray.h"
#include "quorix/system/system.h"

#include <cstring>

namespace Quorix {

DEFINE_CLASS(ObjectNode, Object)

namespace {

constexpr MethodDefinition objectNodeMethods[] = {
    {"find", "childName: string", "ObjectNode"},
    {nullptr, nullptr, nullptr},
};

[[maybe_unused]] const bool objectNodeMethodsAttached =
    (ObjectNode::metaClass.methods = objectNodeMethods, true);

const String& emptyName() {
    static const String empty;
    return empty;
}

// Whether the name holds printable ASCII only. Two such names are equal as texts exactly when
// their units are: none of those characters is ignorable in collation.
bool isPlainName(const String& name) {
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
    return length == 0 || std::memcmp(a.text(), b.text(), sizeof(uchar) * size_t(length)) == 0;
}

ObjectNode* asNode(Object* object) {
    return object && object->canCast(&ObjectNode::metaClass) ? static_cast<ObjectNode*>(object) : nullptr;
}

}  // namespace

ObjectNode::ObjectNode(const String& name) : name(name) {}

ObjectNode::ObjectNode(const ObjectNode& other) : Object(other), IObjectNode(), name(other.name) {
    for (int32 i = 0; i < other.countChildren(); i++) {
        ObjectNode* original = other.childAt(i);
        ObjectNode* copy = original ? asNode(original->clone()) : nullptr;
        if (copy && !addChild(copy))
            copy->release();
    }
}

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
    if (!children) {
        children = adopt(new ObjectArray);
        children->setOwnsObjects(true);
    }
    return *children;
}

ObjectNode* ObjectNode::childAt(int32 index) const {
    return children ? static_cast<ObjectNode*>(children->at(index)) : nullptr;
}

int32 ObjectNode::getChildIndex(const ObjectNode* child) const {
    return children && child ? children->index(child) : -1;
}

bool ObjectNode::canAttach(const ObjectNode* child) const {
    if (!child || child->parent)
        return false;
    // A node must not become a child of itself or of one of its descendants.
    for (const ObjectNode* node = this; node; node = node->parent)
        if (node == child)
            return false;
    return true;
}

Iterator* ObjectNode::newIterator() const {
    if (!children)
        return new EmptyIterator;
    return children->newIterator();
}

bool ObjectNode::addChild(ObjectNode* child) {
    if (!canAttach(child))
        return false;
    child->parent = this;
    if (!getChildArray().add(child)) {
        child->parent = nullptr;
        return false;
    }
    return true;
}

bool ObjectNode::insertChildAt(int32 index, ObjectNode* child) {
    if (!canAttach(child))
        return false;
    child->parent = this;
    if (!getChildArray().insertAt(index, child)) {
        child->parent = nullptr;
        return false;
    }
    return true;
}

bool ObjectNode::addChildSorted(ObjectNode* child) {
    if (!canAttach(child))
        return false;
    child->parent = this;
    if (!getChildArray().addSorted(child)) {
        child->parent = nullptr;
        return false;
    }
    return true;
}

bool ObjectNode::removeChild(ObjectNode* child) {
    if (!children || !child || !children->remove(child))
        return false;
    child->parent = nullptr;
    return true;
}

void ObjectNode::removeAllChildren() {
    if (!children)
        return;
    for (int32 i = 0; i < children->count(); i++)
        if (ObjectNode* child = childAt(i))
            child->parent = nullptr;
    children->removeAll();
}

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
    for (int32 i = 0; i < countChildren(); i++) {
        ObjectNode* child = childAt(i);
        if (!child)
            continue;
        const String& name = child->getName();
        if (plain && isPlainName(name) ? sameUnits(name, childName) : name == childName)
            return child;
    }
    return nullptr;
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
        if (deep)
            child->notifyChildren(subject, message, true);
    }
}

ObjectNode* ObjectNode::getParentNode() const {
    if (parent)
        return parent;
    return asNode(nativeObjectCast(getParent()));
}

//------------------------------------------------------------------------------------------
// IObjectNode
//------------------------------------------------------------------------------------------

const UID& ObjectNode::getUID() const {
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
    int32 length = path.length();
    if (length == 0)
        return nullptr;
    IObjectNode* node = const_cast<ObjectNode*>(this)->asObjectNode();
    int32 start = 0;
    while (start < length) {
        int32 end = start;
        while (end < length && path.at(end) != u'/')
            end++;
        int32 tokenLength = end - start;
        if (tokenLength > 0) {
            if (tokenLength == 2 && path.at(start) == u'.' && path.at(start + 1) == u'.')
                node = node->getParent();
            else
                node = node->findChild(path.subString(start, tokenLength));
            if (!node)
                return nullptr;
        }
        start = end + 1;
    }
    return node;
}

//------------------------------------------------------------------------------------------
// IObject
//------------------------------------------------------------------------------------------

bool ObjectNode::invokeMethod(Variant& result, const IMessage& message) {
    if (std::strcmp(message.getID().text(), "find") == 0) {
        IObjectNode* found = lookupChild(message.getArg(0).asString());
        result = static_cast<IUnknown*>(found);
        return true;
    }
    return Object::invokeMethod(result, message);
}

}  // namespace Quorix
