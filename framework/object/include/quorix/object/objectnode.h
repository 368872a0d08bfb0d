// ObjectNode: the named node of an object tree. A node has a name, an id made on demand,
// a parent (not counted) and an owned, ordered list of children. Nodes are found by name,
// class, index and by a path of names separated by "/" (".." climbs to the parent); the
// script method "find" looks up such a path.
//
// Attaching (addChild, insertChildAt, addChildSorted) takes the caller's reference in every
// case: into the child list, or released again when the node is refused (null, a node that
// has a parent already, the node itself or one of its ancestors). A caller that still needs
// a refused node shares a reference of its own first. Detaching (removeChild) hands the
// list's reference back to the caller.
//
// A node with many children keeps an index of them by name, in step with every change of
// the child list and of a child's name (setName). A caller that takes the child array
// itself (getChildArray) may change it behind the node's back: the node then goes without
// the index.
//
// Subclasses that keep something about their children learn of every change of the list
// through childrenChanged.
#pragma once

#include "quorix/object/object.h"

#include <memory>

namespace Quorix {

class Iterator;
class ObjectArray;

// The node interface. Nothing it returns carries a reference.
struct IObjectNode : IUnknown {
    QUORIX_DECLARE_IID(0xDD45C0C2, 0x0903, 0x4648, 0x9A, 0xA0, 0xCB, 0x89, 0xE5, 0xA6, 0xCD, 0x02)

    virtual const String& getName() const = 0;
    // Made by the system library's id generator on the first call, then kept.
    virtual const UID& getUID() const = 0;
    virtual const UID& getClassID() const = 0;
    virtual IObjectNode* getParent() const = 0;
    // The last node reached through getParent (this node when it has no parent).
    virtual IObjectNode* getRoot() const = 0;
    virtual int32 countChildren() const = 0;
    virtual IObjectNode* getChildAt(int32 index) const = 0;  // null outside the children
    // The direct child of that name; classes may find children outside the child list.
    virtual IObjectNode* findChild(const String& name) const = 0;
    virtual bool reserved() = 0;  // answers false
    // The names from the root down to this node joined by "/"; false (with the part built
    // so far) when a node on the way has an empty name.
    virtual bool getPath(String& path) const = 0;
    // The node at a relative path of names ("a/b", "../c"); empty parts are skipped; null
    // when a step finds nothing or the path is empty.
    virtual IObjectNode* lookupChild(const String& path) const = 0;

protected:
    ~IObjectNode() = default;
};

// How walkNodePath reads a path.
enum class NodePathMode {
    kRelative,  // ".." climbs to the parent; the empty path finds nothing (paths of scripts)
    kSubtree    // ".." is a name like any other, the empty path is the start: a path that a
                // peer sends never leaves the subtree
};

// The node at a path of names separated by "/" from start: each part is looked up with
// findChild; empty parts are skipped. Null when a step finds nothing. The one walker of
// node paths: lookupChild, the component trees of the remote protocol and their users.
IObjectNode* walkNodePath(const IObjectNode* start, const String& path, NodePathMode mode);

class ObjectNode : public Object, public IObjectNode {
public:
    DECLARE_CLASS(ObjectNode, Object)

    explicit ObjectNode(const String& name = String());
    // A deep copy: the name, and a clone of every child; a new id, no parent.
    ObjectNode(const ObjectNode& other);
    ObjectNode& operator=(const ObjectNode&) = delete;
    // Detaches the children, then releases them.
    ~ObjectNode() override;

    IObjectNode* asObjectNode() { return this; }

    // Node operations, in table order.
    // Over the children in order (one reference); an empty iterator without a child list.
    virtual Iterator* newIterator() const;
    virtual bool addChild(AutoPtr<ObjectNode>&& child);
    // index from 0 to the count; false (child left without parent) for any other.
    virtual bool insertChildAt(int32 index, AutoPtr<ObjectNode>&& child);
    // Before the first child that compares greater (stable).
    virtual bool addChildSorted(AutoPtr<ObjectNode>&& child);
    virtual bool removeChild(ObjectNode* child);
    virtual void removeAllChildren();
    virtual ObjectNode* findChildOfClass(const MetaClass* record) const;
    // The first child whose name equals name exactly (the node form of findChild).
    virtual ObjectNode* findChildNode(const String& name) const;
    // findChildNode for a name given as length bytes of ASCII text (a packet's path part):
    // a plain name is found in the child index from its bytes, without a String.
    ObjectNode* findChildNode(const char* name, int32 length) const;
    // findChild for a name given as length bytes of printable ASCII (a packet's path part),
    // through findChild. A class whose findChild answers exactly what findChildNode does may
    // answer findChildNode(name, length) instead, without making a String.
    virtual IObjectNode* findChildByText(const char* name, int32 length) const;
    virtual const String& getChildName(ObjectNode* child) const;  // empty for null
    // Calls each child's notify in order; deep: each child's notifyChildren right after.
    virtual void notifyChildren(ISubject* subject, const IMessage& message, bool deep);

    // The child list, created (owning) on first use. The node stops indexing its children.
    ObjectArray& getChildArray();
    int32 getChildIndex(const ObjectNode* child) const;  // identity; -1 when absent
    // parent, else the node getParent reports when it is an ObjectNode of this program.
    ObjectNode* getParentNode() const;

    // IUnknown: IObjectNode first, then the interfaces of Object.
    QUORIX_UNKNOWN_FORWARD(Object)

    // IObjectNode
    const String& getName() const override { return nodeName; }
    const UID& getUID() const override;
    const UID& getClassID() const override;
    IObjectNode* getParent() const override;
    IObjectNode* getRoot() const override;
    int32 countChildren() const override;
    IObjectNode* getChildAt(int32 index) const override;
    IObjectNode* findChild(const String& name) const override;
    bool reserved() override { return false; }
    bool getPath(String& path) const override;
    IObjectNode* lookupChild(const String& path) const override;

    // IObject: "find"(path) answers the node at the path (no reference) or a null object.
    bool invokeMethod(Variant& result, const IMessage& message) override;

private:
    String nodeName;

protected:
    enum class ChildChange { kAttached, kDetached, kUntracked };

    const String& name = nodeName;  // changed through setName only
    mutable UID uid;
    ObjectNode* parent = nullptr;  // not counted
    AutoPtr<ObjectArray> children;  // made with the first child

    // Renames the node; its parent finds it by the new name from then on.
    void setName(const String& newName);
    // Shared refusal rule of the attaching operations.
    bool canAttach(const ObjectNode* child) const;
    ObjectNode* childAt(int32 index) const;  // null outside the children
    // Told after each change of the child list: child attached (its parent set) or detached
    // (still alive, its parent cleared), or kUntracked (child null) when getChildArray hands
    // the list out, from where changes go unseen. A subclass is not told while ObjectNode's copy
    // constructor attaches the copies (it is not built yet), nor when the node is destroyed.
    // It must not change the child list. Nothing here.
    virtual void childrenChanged(ChildChange change, ObjectNode* child);

private:
    class ChildIndex;

    std::unique_ptr<ChildIndex> childIndex;  // made past a few children
    bool childArrayShared = false;           // getChildArray was called: no index

    ObjectArray& childArray();
    // The attaching operations' common steps around the array's own insert.
    template <class Insert>
    bool attach(AutoPtr<ObjectNode> child, Insert insert);
};

}  // namespace Quorix
