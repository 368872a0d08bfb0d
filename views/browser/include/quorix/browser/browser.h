// Browser: the browsing component. It owns a tree of browser nodes and shows it in a tree view
// of folders beside a list view of one folder's contents, with tabs (BrowserState) that are
// stored in the user settings (section "Browser." + name), commands, context menus and an
// extender through which outside code adds menu entries.
//
// The views are the GUI library's: the browser keeps a tree control (the tree items of its
// tree model) and two item models (browsermodels.h); the first item view attached to a model
// is the view the browser works with. The tree view is the active view unless list mode is on.
//
// Nodes are named by node paths: the path names of a node's ancestors from the top and of
// the node itself joined by "/", the browser's own root being "root"; a node below a
// FlatFolderNode has the flat folder's path.
#pragma once

#include "quorix/browser/browsernode.h"
#include "quorix/browser/browserstate.h"
#include "quorix/component/component.h"
#include "quorix/gui/treeview.h"
#include "quorix/object/objectlist.h"
#include "quorix/storage/settings.h"

#include <functional>

namespace Quorix {

class BrowserTreeModel;
class BrowserListModel;
class BrowserExtender;
class SearchComponent;
struct IItemView;

// A counted link to a browser that the browser empties when it goes: what outlives the
// browser (a deferred command, the settings saver) holds one instead of the browser.
class BrowserLink : public Unknown {
public:
    explicit BrowserLink(Browser* browser) : browser(browser) {}
    Browser* get() const { return browser; }
    void clear() { browser = nullptr; }

private:
    Browser* browser;
};

namespace BrowserNames {
extern const CString kNodeFocused;          // "nodeFocused"
extern const CString kNodeRemoved;          // "nodeRemoved"
extern const CString kExpandAll;            // "expandAll"
extern const CString kRefreshAll;           // "refreshAll"
extern const CString kRestoreState;         // "restoreState"
extern const CString kTreeRoot;             // "TreeRoot"
extern const CString kChildrenHiddenContext;  // "childrenHiddenContext"
extern const CString kCategory;             // "Browser"
}  // namespace BrowserNames

class Browser : public Component {
public:
    DECLARE_CLASS(Browser, Component)

    enum Options : uint32 {
        kShowLeavesInTree = 0x1,
        kTreeAndList = 0x2,
        kStoreStates = 0x4,
        kRootNavigation = 0x8,
        kTabCommandsInMenu = 0x10,
        kNoSortHeader = 0x40,
        kStoreListMode = 0x80,
    };

    enum Tags : int32 {
        kBrowserStates = 100,
        kItemZoom = 101,
        kShowThumbnails = 102,
        kListViewType = 103,
        kListMode = 104,
        kListParentIcon = 105,
        kListParentOverlay = 106,
        kActivityIndicator = 107,
        kFocusNode = 108,
        kFocusNodeExpandable = 109,
        kFocusNodeParent = 110,
    };

    // The second word of the tree style: thumbnails, and the root opened again after a stored
    // expansion was applied.
    static constexpr uint32 kTreeStyleThumbnails = 0x2000;
    static constexpr uint32 kTreeStyleExpandRoot = 0x40000;

    explicit Browser(const String& name = String(), const String& title = String());
    // The styles, options, flags, form name, root chain and states of other.
    Browser(const Browser& other);
    ~Browser() override;

    uint32 getOptions() const { return options; }
    void setOptions(uint32 value) { options = value; }
    bool hasOption(uint32 option) const { return (options & option) != 0; }
    StyleFlags getTreeStyle() const { return treeStyle; }
    void setTreeStyle(StyleFlags style) { treeStyle = style; }
    StyleFlags getListStyle() const { return listStyle; }
    StyleFlags getScrollStyle() const { return scrollStyle; }
    const MutableCString& getFormName() const { return formName; }
    void setFormName(const CString& name) { formName = name; }
    bool isRefreshing() const { return refreshing; }
    bool isListMode() const { return listMode; }
    bool isRestored() const { return restored; }
    void setRestored() { restored = true; }
    TreeControl* getTreeControl() const { return treeControl.get(); }
    BrowserTreeModel* getTreeModel() const { return treeModel.get(); }
    BrowserListModel* getListModel() const { return listModel.get(); }
    BrowserExtender* getExtender() const { return extender; }
    const ObjectList& getRootChain() const { return rootChain; }
    BrowserLink* getLink() const { return link.get(); }
    // The search child (null without one): it searches with the provider of the focused node.
    SearchComponent* getSearch() const { return search; }

    // The item views of the models (the first attached; null without one) and the active one.
    IItemView* getTreeView() const;
    IItemView* getListView() const;
    IItemView* getActiveView() const { return listMode ? getListView() : getTreeView(); }

    // Virtual operations.
    virtual BrowserNode* getRootNode();
    void addRootNode(BrowserNode* node);  // takes over the caller's reference
    virtual ISearchProvider* getSearchProvider(BrowserNode* node);
    virtual bool openNode(BrowserNode* node);
    virtual BrowserNode* findResultNode(IUnknown* /*result*/) { return nullptr; }
    virtual void onRootNodeCreated() {}
    virtual void onStatesLoaded() {}
    virtual void onItemViewAttached(IItemView* /*view*/) {}
    virtual void onViewAttached(IItemView* /*view*/) {}
    virtual void onListSettingsChanged() {}
    virtual void onNodeFocused(BrowserNode* node, bool fromList);
    virtual bool editNodeCell(BrowserNode* node, const CString& columnId, const EditInfo& info);
    virtual bool isSelectable(BrowserNode* node);
    virtual bool drawNodeOverlay(BrowserNode* node, const DrawInfo& info);
    virtual bool appendNodeMenu(BrowserNode* /*node*/, IContextMenu& /*menu*/, Container* /*nodes*/) { return true; }
    virtual bool canInsertData(BrowserNode* node, IUnknown* data, IUnknown* drag, IUnknown* view);
    virtual bool insertData(BrowserNode* node, IUnknown* data, IUnknown* drag);
    virtual bool prepareRefresh();
    virtual void restoreCurrentState();

    // Root and focus.
    using Component::getRoot;  // the component tree's root
    BrowserNode* getRoot();
    bool setRoot(BrowserNode* node, bool keepExpansion, bool renameTab);
    BrowserNode* getFocusNode();
    bool setFocusNode(BrowserNode* node, bool select);
    bool focusInList(BrowserNode* node);
    BrowserNode* nodeFromIndex(IItemView* view, const ItemIndex& index);
    int32 getListViewType();

    // Node paths and the views (browserpaths.cpp).
    void getNodePath(MutableCString& path, BrowserNode* node);
    MutableCString makeNodePath(BrowserNode* node);
    BrowserNode* findNodeByPath(const CString& path, bool expand, bool inList);
    TreeItem* findTreeItem(BrowserNode* node, bool expandPath);
    void expandNode(BrowserNode* node);
    void updateNode(BrowserNode* node);
    BrowserNode* findNeighbourNode(BrowserNode* node, int32 direction,
                                   const std::function<bool(BrowserNode*)>& predicate = nullptr);
    // Takes over the caller's reference of node.
    bool insertNode(BrowserNode* parent, BrowserNode* node, int32 index);
    bool removeNode(BrowserNode* node);
    void refreshNode(BrowserNode* node, bool keepExpansion);
    void refreshAll(bool deferred);

    // Tabs and stored states (browserstates.cpp).
    const ObjectArray& getStates() const { return states; }
    BrowserState* getCurrentState() const { return currentState; }
    void addState(BrowserState* state);  // takes over the caller's reference
    void removeState(BrowserState* state);
    void moveState(int32 from, int32 to);
    bool selectState(BrowserState* state);
    void storeState(BrowserState* state, IItemView* view);
    void restoreState(BrowserState* state);
    void setCurrentStateName(const String& name);
    void saveStates(Attributes& list);
    void loadStates(Attributes& list);
    Attributes* getSettingsAttributes();

    // Object
    using Component::save;
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;

    // IComponent
    tresult initialize(IUnknown* context) override;
    tresult terminate() override;

    // IParamObserver
    bool paramChanged(IParameter* parameter) override;

    // ICommandHandler and IContextMenuHandler (browsercommands.cpp)
    bool checkCommandCategory(const CommandMsg& message) override;
    bool interpretCommand(const CommandMsg& message) override;
    tresult appendContextMenu(IContextMenu& menu) override;

    // IController: "tabsDropTarget" is the child "TabsDropTarget".
    IUnknown* getObject(const CString& name, const UID& iid) override;

    // IViewFactory: "Browser" (the browser's form, else "BrowserView"), "BrowserView" (the skin's
    // form "Browser", upright "Browser.Portrait"; the tree alone without one or without the
    // list), "TreeView" and "ListView" (the GUI library's views over the tree and list models;
    // the list shows the root first).
    IView* createView(const CString& name, const Variant& data, const Rect& bounds) override;

    // IObserver: the views' messages, the tab view's and the browser's own posted ones.
    void notify(ISubject* subject, const IMessage& message) override;

    // IObject: "hasSearch" (1 with a search child), "hasListMode".
    bool getProperty(Variant& value, const CString& path) override;

    // The browser's commands ("Browser" and "Navigation"), as the start-up registers them.
    struct CommandEntry {
        const char* category;
        const char* name;
        const char* argument;
        bool (Browser::*handler)(const CommandMsg& message);
    };
    static const CommandEntry kCommands[];
    static const int32 kCommandCount;

    // Whether one of the browser's views holds the keyboard focus; tests and hosts without a
    // keyboard focus set it.
    void setViewFocused(bool state) { viewFocusedOverride = state ? 1 : 0; }
    bool isViewFocused() const;

protected:
    StyleFlags scrollStyle{0, 3};
    StyleFlags treeStyle{0, 0x100000};
    StyleFlags listStyle{0, 0x18400002};
    MutableCString formName;
    uint32 options = kTreeAndList;
    AutoPtr<RootNode> ownRoot;
    BrowserNode* currentRoot = nullptr;
    ObjectList rootChain;  // owning, top-most first
    AutoPtr<TreeControl> treeControl;
    AutoPtr<BrowserTreeModel> treeModel;
    AutoPtr<BrowserListModel> listModel;
    ObjectArray states;  // owning
    BrowserState* currentState = nullptr;
    bool restored = false;
    bool refreshing = false;
    bool keepSearch = false;
    bool listMode = false;
    BrowserExtender* extender = nullptr;  // a child
    AutoPtr<BrowserLink> link;
    AutoPtr<ISettingsSaver> settingsSaver;
    int32 viewFocusedOverride = -1;

    SearchComponent* search = nullptr;  // a child

    // Adds the search child (a subclass does it once, in its constructor).
    void setSearch(AutoPtr<SearchComponent> component);
    void updateSearchProvider(BrowserNode* node);
    IParameter* param(int32 tag) { return parameters.getParameterByTag(tag); }
    void rebuildRootChain(BrowserNode* root);
    void setParamValue(int32 tag, const Variant& value);
    IView* createListView(const Rect& bounds);

    // Command handlers.
    bool onAscendRoot(const CommandMsg& message);
    bool onResetRoot(const CommandMsg& message);
    bool onNewTab(const CommandMsg& message);
    bool onNewRootTab(const CommandMsg& message);
    bool onCloseTab(const CommandMsg& message);
    bool onRenameTab(const CommandMsg& message);
    bool onRefresh(const CommandMsg& message);
    bool onInsertSelected(const CommandMsg& message);
    bool onNext(const CommandMsg& message);
    bool onEnter(const CommandMsg& message);
    bool onBack(const CommandMsg& message);

    // The answer of the rename dialog: true with the text entered; the host's dialog builder
    // runs the form "RenameBrowserTabDialog". Without one nothing is renamed.
    virtual bool askTabName(String& name);
    // Hands a navigation command to the focused view.
    bool passNavigation(const char* name, const CommandMsg& message);
};

}  // namespace Quorix
