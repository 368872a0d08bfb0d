// The browser's item models: the tree model (the folders below the browser's current root)
// and the list model (the children of one folder, the list folder). Both turn the item views'
// requests into node and browser operations, and hand every message they receive on to the
// browser. The tab bar's drop target, and NodeCommand, which deletes a selection of nodes,
// live here as well.
#pragma once

#include "quorix/browser/browser.h"
#include "tessaly/views/list/listviewmodelbase.h"

namespace Quorix {

class ListView;

class BrowserItemModel : public Tessaly::ListViewModelBase, public IItemNames {
public:
    explicit BrowserItemModel(Browser* browser) : browser(browser) {}

    Browser* getBrowser() const { return browser; }
    void detachBrowser() { browser = nullptr; }

    // The node that an index names, or null.
    virtual BrowserNode* nodeAt(const ItemIndex& index);

    // ListViewModelBase
    Tessaly::ListViewItem* getItemAt(const ItemIndex& index) override { return nodeAt(index); }

    // IUnknown: IItemNames, then the model's.
    tresult queryInterface(const UID& iid, void** object) override;
    uint32 retain() override { return ItemModel::retain(); }
    uint32 release() override { return ItemModel::release(); }

    // IItemNames: the node's path name.
    bool getItemName(MutableCString& name, const ItemIndex& index) override;

    // IItemModel
    void attachView(IItemView* view) override;
    bool isItemFolder(const ItemIndex& index) override;
    bool canSelectItem(const ItemIndex& index) override;
    bool openItem(const ItemIndex& index) override;
    bool canInsertData(const ItemIndex& index, IUnknown* data) override;
    bool insertData(const ItemIndex& index, IUnknown* data) override;
    bool editCell(const ItemIndex& index, int32 column, const EditInfo& info) override;
    bool drawCell(const ItemIndex& index, int32 column, const DrawInfo& info) override;
    bool drawIconOverlay(const ItemIndex& index, const DrawInfo& info) override;
    bool interpretCommand(const CommandMsg& message, const ItemIndex& index, IItemSelection& selection) override;

    // The context menu of an item (the tree's and the list's rules, see the models).
    virtual bool appendItemMenu(IContextMenu& menu, const ItemIndex& index, IItemSelection* selection);

    // IObserver: the model's own handling, then the browser's.
    void notify(ISubject* subject, const IMessage& message) override;

    // The nodes of the selected indexes, retained into result.
    void collectSelectedNodes(Container& result, IItemSelection* selection);

protected:
    Browser* browser;  // not counted

    bool appendMenuFor(BrowserNode* node, bool namedNode, IContextMenu& menu, IItemSelection* selection);
};

class BrowserTreeModel : public BrowserItemModel {
public:
    BrowserTreeModel(Browser* browser, BrowserListModel* listModel) : BrowserItemModel(browser), listModel(listModel) {}

    BrowserNode* nodeAt(const ItemIndex& index) override;

    bool getRootItem(ItemIndex& out) override;
    bool canExpandItem(const ItemIndex& index) override;
    bool getSubItems(IUnknown* container, const ItemIndex& index) override;
    bool onItemFocused(const ItemIndex& index) override;
    bool appendItemMenu(IContextMenu& menu, const ItemIndex& index, IItemSelection* selection) override;

private:
    BrowserListModel* listModel;  // not counted
};

class BrowserListModel : public BrowserItemModel {
public:
    explicit BrowserListModel(Browser* browser);
    ~BrowserListModel() override;

    BrowserNode* nodeAt(const ItemIndex& index) override;
    BrowserNode* getFolder() const { return folder.get(); }
    const ObjectArray& getItems() const { return items; }
    const MutableCString& getPreviousFolderPath() const { return previousFolderPath; }

    // Shows the folder: with items (retained) exactly those, else all of its children.
    void setFolder(BrowserNode* newFolder, Container* newItems);
    // The folder is cleared without the rules of setFolder (the browser's refresh).
    void clearFolder() { setFolder(nullptr, nullptr); }
    bool findItemIndex(int32& index, BrowserNode* node) const;
    BrowserNode* findListNode(BrowserNode* node);
    BrowserNode* getFocusNode(bool selectedOnly);
    void focusNode(BrowserNode* node);
    void updateListNode(BrowserNode* node);
    void restoreFocus();
    void getItems(Container& result, int32 which);
    bool collectItems(Container& result, BrowserNode* node, TreeItem* item);
    // Inserts (retained) at index, appended when index < 0; signals "changed".
    void insertItem(BrowserNode* node, int32 index);
    // Takes the entry out; false when it was not listed.
    bool removeListItem(BrowserNode* node);
    // The parent entry's icon (the folder's, else none) and overlay (null without a view).
    IImage* getParentIcon() const;

    int32 countItems() override { return items.count(); }
    // The GUI library's list view over the model (not counted: it leaves through detachView),
    // shown the folder's entries and told when they change.
    void setListView(ListView* view);
    ListView* getListView() const { return listView; }
    void detachView(IItemView* view) override;
    // The folder's entries (the list view asks with the folder's object).
    bool getSubItems(IUnknown* container, const ItemIndex& index) override;
    bool onItemFocused(const ItemIndex& index) override;
    bool appendItemMenu(IContextMenu& menu, const ItemIndex& index, IItemSelection* selection) override;
    bool interpretCommand(const CommandMsg& message, const ItemIndex& index, IItemSelection& selection) override;

private:
    AutoPtr<BrowserNode> folder;
    ObjectList ancestors;  // owning, outermost first
    ObjectArray items;     // owning
    MutableCString previousFolderPath;
    ListView* listView = nullptr;

    void updateParentEntry();
    // The entries changed: the list view shows them, observers hear "changed".
    void entriesChanged();
};

// The drop target of the browser's tab bar: data dropped there opens a new tab. Subclasses
// decide what they accept and which node becomes the new tab's root.
class TabsDropTarget : public Component, public IDataTarget {
public:
    explicit TabsDropTarget(Browser* browser = nullptr);

    virtual bool canAcceptData(Browser* /*browser*/, IUnknown* /*data*/) { return false; }
    virtual BrowserNode* getNodeForData(Browser* /*browser*/, IUnknown* /*data*/) { return nullptr; }

    QUORIX_UNKNOWN_FORWARD(Component)

    bool canInsertData(IUnknown* data, IUnknown* drag, IUnknown* view, int32 index) override;
    bool insertData(IUnknown* data, IUnknown* drag, int32 index) override;

private:
    Browser* browser;  // not counted
};

// Deletes the nodes of a selection ("Edit" "Delete"). Nodes are asked in turn (deleteNodes);
// what they list in removals leaves the views at once or, when one asks for it, later from a
// posted message. A node that left the browser's tree before the command ran is skipped, and a
// command whose browser went does nothing.
class NodeCommand : public Object, public ICommandHandler {
public:
    NodeCommand(BrowserItemModel& model, IItemSelection* selection);
    ~NodeCommand() override;

    bool checkOnly = false;
    bool deferRemoval = false;
    ObjectList selection;  // owning
    ObjectList pending;
    ObjectList removals;

    Browser* getBrowser() const { return link ? link->get() : nullptr; }
    bool perform(bool check);
    void removeNodes();

    QUORIX_UNKNOWN_FORWARD(Object)
    bool checkCommandCategory(const CommandMsg&) override { return true; }
    // The deferred "perform".
    bool interpretCommand(const CommandMsg& message) override;
    // The posted "removeNodes".
    void notify(ISubject* subject, const IMessage& message) override;

    // Whether a command is deferred to the desktop (the GUI library's, when there is one);
    // tests set it to run the deferred path by hand.
    static bool (*deferCommand)(ICommandHandler* handler, const CommandMsg& message);

private:
    AutoPtr<BrowserLink> link;
    bool keptAlive = false;

    bool isStillShown(BrowserNode* node) const;
};

}  // namespace Quorix
