// Browser nodes: every entry that a browser shows in its tree or list. A node is a list view
// item (title, icon, details) that knows the folder holding it and answers what the browser,
// its item models and its commands ask: is it a folder, which sub-nodes it has, how it sorts,
// what it adds to a context menu, which commands it carries out.
//
//   TreeViewNode          plain tree item
//   TreeViewFolderNode    plain tree item with children
//   BrowserNode           the base of every browser node (IBrowserNode)
//   FolderNode            a browser node with children
//   RootNode              the top folder of one browser; the only node that holds the browser
//   FlatFolderNode        a folder whose children take its node path (marker)
//   SeparatorNode         a line between entries, never selectable (marker)
//
// Ordering: compare() of a node class may answer against the rules of an order (a favourites
// folder answers -1 against every node, itself included). Sorting with such answers is
// undefined behaviour, so every sort of nodes goes through NodeOrder, which turns the answers
// into a strict weak order: a node that comes before itself takes the top, and contradicting or
// equal answers are decided by a key that each node takes when it is made.
#pragma once

#include "tessaly/views/list/listviewitem.h"

#include "quorix/object/localized.h"
#include "quorix/object/message.h"
#include "quorix/object/objectarray.h"

#include <string>

namespace Quorix {

using Tessaly::ListViewItem;

class Browser;
class BrowserNode;
class FolderNode;
class NodeCommand;
struct IContextMenu;
struct ISearchProvider;

// The data target of a node or of the tab bar: data is a list of objects (IUnknownList), drag
// the drag in progress (null without one), view the item view under the pointer (may be null).
struct IDataTarget : IUnknown {
    QUORIX_DECLARE_IID(0x9967D17C, 0xA519, 0x4C00, 0xA7, 0xCD, 0x92, 0x1E, 0x4D, 0x7C, 0x5E, 0xCB)

    virtual bool canInsertData(IUnknown* data, IUnknown* drag, IUnknown* view, int32 index) = 0;
    virtual bool insertData(IUnknown* data, IUnknown* drag, int32 index) = 0;

protected:
    ~IDataTarget() = default;
};

struct IBrowserNode : IUnknown {
    QUORIX_DECLARE_IID(0x0460D9B4, 0xA1BB, 0x412E, 0xA1, 0xBC, 0x3A, 0x97, 0x7A, 0x29, 0x37, 0x70)

    // The persistent name of the node's class, else its class name.
    virtual CString getNodeType() = 0;
    // "IBrowserNode" always; otherwise whether the node's class is the registered class of that
    // name or derives from it (false for an unknown name).
    virtual bool isNodeType(const CString& typeName) = 0;
    virtual const String& getTitle() = 0;

protected:
    ~IBrowserNode() = default;
};

// A plain tree item.
class TreeViewNode : public ListViewItem {
public:
    DECLARE_CLASS(TreeViewNode, ListViewItem)

    explicit TreeViewNode(const String& title = String()) : ListViewItem(title) {}
    TreeViewNode(const TreeViewNode& other) = default;

    virtual bool isFolder() const { return false; }
    virtual bool hasSubNodes() const { return isFolder(); }
    // False for a node that shows its own content as sub-nodes.
    virtual bool isPlainNode() const { return true; }
    // which: 1 folders, 2 other nodes, 3 all. The result receives new references.
    virtual bool getSubNodes(Container& /*result*/, int32 /*which*/) { return false; }
};

class TreeViewFolderNode : public TreeViewNode {
public:
    DECLARE_CLASS(TreeViewFolderNode, TreeViewNode)

    explicit TreeViewFolderNode(const String& title = String());
    // The children are cloned.
    TreeViewFolderNode(const TreeViewFolderNode& other);

    ObjectArray& getChildren() { return children; }

    bool isFolder() const override { return true; }
    bool hasSubNodes() const override { return !children.isEmpty(); }
    bool getSubNodes(Container& result, int32 which) override;

private:
    ObjectArray children;  // owning
};

// The strict weak order over nodes that every sort of nodes uses (see the top of this file).
struct NodeOrder {
    // -1, 0 or 1; 0 only for the same object.
    static int32 compare(const Object& a, const Object& b);
    bool operator()(const Object* a, const Object* b) const { return compare(*a, *b) < 0; }
    // For ObjectArray::addSorted.
    static int32 compareElements(const Object& element, const Object& object) { return compare(element, object); }
};

// Titles in the order of BrowserNode::compare: the collation with the letter case ignored. A
// title of printable ASCII is checked once and then compared by a table of its characters; any
// other title asks the collation. The title must outlive the order.
class TitleOrder {
public:
    TitleOrder() = default;
    explicit TitleOrder(const String& title);

    // -1, 0 or 1 (0 for titles the collation finds equal).
    int32 compare(const TitleOrder& other) const;
    // For a title of printable ASCII: bytes whose order (std::string::compare) is the order of
    // compare; false for any other title.
    static bool plainKey(const String& title, std::string& key);

private:
    const String* title = nullptr;
    const uchar* text = nullptr;  // for a plain title
    bool plain = true;
};

// Sorts the elements by NodeOrder (stable).
void sortNodes(ObjectArray& nodes);

class BrowserNode : public TreeViewNode, public IBrowserNode, public ICommandHandler {
public:
    DECLARE_CLASS(BrowserNode, TreeViewNode)

    explicit BrowserNode(const String& title = String(), FolderNode* parent = nullptr);
    // Takes the item data and the parent pointer; a key of its own.
    BrowserNode(const BrowserNode& other);

    FolderNode* getParent() const { return parent; }
    void setParent(FolderNode* folder) { parent = folder; }
    // The key that decides between nodes whose comparison does not (creation order).
    uint64 getOrderKey() const { return orderKey; }

    // The theme image of that name: the browser's theme first, else the application's theme.
    IImage* getThemeImage(const CString& imageName);

    // Node operations.
    virtual Browser* getBrowser() const;
    virtual void setLocalizedTitle(const LocalizedString& /*text*/) {}
    // One segment of the node path: the title in UTF-8; true when not empty.
    virtual bool getPathName(MutableCString& name) const;
    virtual bool drawOverlay(const DrawInfo& /*info*/) { return false; }
    virtual bool refresh() { return true; }
    virtual void removeSubNode(BrowserNode* /*node*/) {}
    virtual bool open(int32 /*mode*/) { return false; }
    virtual bool editCell(const CString& /*columnId*/, const EditInfo& /*info*/) { return false; }
    virtual bool deleteNodes(NodeCommand& /*command*/) { return false; }
    // nodes: the nodes the command applies to, null when the node's ICommandHandler is asked.
    // A subclass that overrides it adds "using BrowserNode::interpretCommand;".
    virtual bool interpretCommand(const CommandMsg& /*message*/, Container* /*nodes*/) { return false; }
    virtual tresult appendContextMenu(IContextMenu& /*menu*/, Container* /*selectedNodes*/) {
        return kNotImplemented;
    }
    virtual ISearchProvider* getSearchProvider() const;

    // Object: folders (exactly FolderNode, or exactly SortFolderNode for the other node) first,
    // then the titles ignoring case; anything that is no browser node by address.
    int32 compare(const Object& other) const override;

    // IUnknown: IBrowserNode, ICommandHandler, then the interfaces of Object.
    QUORIX_UNKNOWN_FORWARD(Object)

    // IBrowserNode
    CString getNodeType() override;
    bool isNodeType(const CString& typeName) override;
    const String& getTitle() override { return title; }

    // ICommandHandler: every category; the node's interpretCommand without nodes.
    bool checkCommandCategory(const CommandMsg&) override { return true; }
    bool interpretCommand(const CommandMsg& message) override { return interpretCommand(message, nullptr); }

    // IObject: "nodeType", "details", "title" and "icon" read, "title" and "icon" written (the
    // browser draws the node again), method "isNodeType". Other names are refused.
    bool getProperty(Variant& value, const CString& name) override;
    bool setProperty(const CString& name, const Variant& value) override;
    bool invokeMethod(Variant& result, const IMessage& message) override;

    IBrowserNode* asBrowserNode() { return this; }

protected:
    FolderNode* parent = nullptr;  // not counted

private:
    uint64 orderKey;
};

class FolderNode : public BrowserNode {
public:
    DECLARE_CLASS(FolderNode, BrowserNode)

    explicit FolderNode(const String& title = String());
    // The children are cloned and take the copy as their parent.
    FolderNode(const FolderNode& other);
    // Clears the parent pointer of every child still held, then lets go of them.
    ~FolderNode() override;

    const ObjectArray& getChildren() const { return children; }
    ObjectArray& getChildren() { return children; }
    // Takes over the caller's reference of node, which becomes a child (appended, or at index).
    bool addChild(BrowserNode* node, int32 index = -1);
    // Takes over the caller's reference; the place follows NodeOrder.
    bool addChildSorted(BrowserNode* node);
    // Orders the children by NodeOrder.
    void sortChildren() { sortNodes(children); }

    // The first node of the sub-tree (pre-order) whose IObject the filter accepts; no reference.
    template <class Filter>
    IObject* findSubNode(Filter&& filter) const {
        for (Object* object : children) {
            auto* node = dynamic_cast<BrowserNode*>(object);
            if (!node)
                continue;
            if (filter(node->asObject()))
                return node->asObject();
            if (auto* folder = dynamic_cast<FolderNode*>(node))
                if (IObject* found = folder->findSubNode(filter))
                    return found;
        }
        return nullptr;
    }

    bool isFolder() const override { return true; }
    bool getSubNodes(Container& result, int32 which) override;
    void removeSubNode(BrowserNode* node) override;

protected:
    ObjectArray children;  // owning
};

class RootNode : public FolderNode {
public:
    DECLARE_CLASS(RootNode, FolderNode)

    explicit RootNode(Browser* browser = nullptr, const String& title = String())
        : FolderNode(title), browser(browser) {}
    RootNode(const RootNode& other) = default;

    void setBrowser(Browser* value) { browser = value; }

    Browser* getBrowser() const override { return browser; }
    bool getPathName(MutableCString& name) const override;  // "root"

private:
    Browser* browser;  // not counted
};

class FlatFolderNode : public FolderNode {
public:
    DECLARE_CLASS_ABSTRACT(FlatFolderNode, FolderNode)
    using FolderNode::FolderNode;
    Object* clone() const override { return new FlatFolderNode(*this); }
};

class SeparatorNode : public BrowserNode {
public:
    DECLARE_CLASS_ABSTRACT(SeparatorNode, BrowserNode)
    using BrowserNode::BrowserNode;
    Object* clone() const override { return new SeparatorNode(*this); }
};

// The browser node of an interface of one (null for anything else).
BrowserNode* browserNodeOf(IUnknown* unknown);

}  // namespace Quorix
