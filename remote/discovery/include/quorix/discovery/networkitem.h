// NetworkItem: a server of the device network as the list shows it, a component with the
// parameters "icon", "name", "version" and "hostname" and the script properties "name",
// "interfaceType", "isRemote" and "hasMidiExtensions". NetworkItemCollection ("NetworkList")
// holds the items in list order, hides items through an optional filter and serves the list
// view: visible items by index, their icons, opening and activating them.
#pragma once

#include <vector>

#include "quorix/component/component.h"
#include "quorix/discovery/serverdescription.h"
#include "quorix/gui/gui.h"

namespace Quorix {

class NetworkPresentationManager;
class Iterator;
struct IImage;
struct IImageProvider;
struct IUnknownList;

// Decides which items a collection shows; signals "changed" when its answers change.
struct IObjectFilter : IUnknown {
    QUORIX_DECLARE_IID(0x3F0A5C7E, 0x61D2, 0x4B8E, 0xA3, 0x07, 0x9C, 0x44, 0x21, 0xE8, 0x5B, 0x6D)

    virtual bool matches(IUnknown* object) = 0;

protected:
    ~IObjectFilter() = default;
};

// The descriptions of the listed servers, in list order.
struct IServerDescriptionList : IUnknown {
    QUORIX_DECLARE_IID(0x9B27E4D1, 0x0C5F, 0x4A7A, 0x86, 0x3E, 0xD1, 0x58, 0x2A, 0x97, 0x4C, 0x0B)

    // Over the ServerDescription of each listed item (one reference for the caller).
    virtual Iterator* newDescriptionIterator() = 0;

protected:
    ~IServerDescriptionList() = default;
};

// Images of the application's theme by name ("DAWIcon:Tessaly-Win", "ClassIcon:..."): one
// reference for the caller, or null. The application sets the lookup once its theme is
// loaded; without one every lookup answers null.
using ThemeImageLookup = IImage* (*)(const CString& name, void* context);
void setThemeImageLookup(ThemeImageLookup lookup, void* context);
IImage* lookupThemeImage(const CString& name);

class NetworkItem : public Component {
public:
    DECLARE_CLASS_ABSTRACT(NetworkItem, Component)

    enum Tags : int32 { kIconTag = 1, kNameTag = 2, kVersionTag = 3, kHostNameTag = 4 };

    // Named by the description's itemKey; keeps the description.
    explicit NetworkItem(ServerDescription* description);
    ~NetworkItem() override;

    ServerDescription* getDescription() const { return description.get(); }
    NetworkPresentationManager* getManager() const { return manager; }
    void setManager(NetworkPresentationManager* m) { manager = m; }
    bool isRemoved() const { return removed; }
    void setRemoved(bool state) { removed = state; }
    // The item's number in its list, given when it was listed and kept while it stays listed:
    // one more than the highest of the items shown then (1 when none is). 0: not listed.
    int32 getListNumber() const { return listNumber; }
    void setListNumber(int32 number) { listNumber = number; }

    // The host text: empty for a server of this program; else the address when there is no
    // host name, "host (address)" when they differ, the host name when they are equal. Set
    // without notification.
    void updateHostName();
    String getHostText() const;
    void setIcon(IImage* icon);
    IImage* getIcon() const;  // no reference added

    // Operations of the list.
    virtual void onIdle() {}
    // The time (the signal handler's clock) at which the item needs its next onIdle even when
    // nothing else wakes the GUI's loop; IIdleTask::kNoIdleTime for none.
    virtual int64 getNextIdleTime() { return IIdleTask::kNoIdleTime; }
    virtual void onActivate(int32 eventType) { (void)eventType; }
    virtual void openWindow() {}
    virtual bool canClose() { return true; }
    virtual void close(bool sendMessage) { (void)sendMessage; }
    virtual bool exposesObject() { return true; }
    virtual void onNetworkError(int32 code) { (void)code; }

    // IObject
    bool getProperty(Variant& value, const CString& name) override;
    // IUnknown: IServerDescriptionList is the manager's.
    tresult queryInterface(const UID& iid, void** object) override;

protected:
    NetworkPresentationManager* manager = nullptr;  // while listed; not counted
    AutoPtr<ServerDescription> description;
    bool removed = false;
    int32 listNumber = 0;
    IImageProvider* icon = nullptr;  // a parameter of the list
    IParameter* hostNameParam = nullptr;
};

class NetworkItemCollection : public Component {
public:
    DECLARE_CLASS(NetworkItemCollection, Component)

    // An item of the list view: a position among the visible items, or an object (which names
    // no item).
    struct ItemIndex {
        IUnknown* object = nullptr;
        int32 index = -1;
    };

    explicit NetworkItemCollection(const String& name = String());
    NetworkItemCollection(const NetworkItemCollection& other);
    ~NetworkItemCollection() override;

    int32 countItems() const { return countChildren(); }
    NetworkItem* getItem(int32 index) const;
    // The items as they are now, each held, for walks during which items may leave.
    std::vector<AutoPtr<NetworkItem>> snapshot() const;
    // The first item with that server id, else null.
    NetworkItem* findItemByServerId(int32 id) const;
    // Removes the item (the list's reference goes to the caller), then signals "changed".
    AutoPtr<NetworkItem> removeItem(NetworkItem* item);
    void removeAllItems();
    // Keeps and observes the filter (null: every item shows), then signals "changed".
    void setFilter(IObjectFilter* filter);
    IObjectFilter* getFilter() const { return filter.get(); }
    bool matches(NetworkItem* item);
    void signalChanged();

    // List view model.
    // Rebuilds the visible items and adds each to list (shared).
    bool collectVisibleItems(IUnknownList& list);
    // Rebuilds the visible items; answers their number.
    int32 updateVisibleItems();
    int32 countVisibleItems() const { return int32(visibleItems.size()); }
    NetworkItem* resolve(const ItemIndex& index) const;
    IImage* getItemIcon(const ItemIndex& index) const;
    bool openItem(const ItemIndex& index);
    bool editCell(const ItemIndex& index, int32 column, int32 eventType);
    IObject* getItemObject(const ItemIndex& index) const;  // one reference, or null

    // IObserver: "changed" of the filter is the collection's "changed".
    void notify(ISubject* subject, const IMessage& message) override;
    // IViewFactory: the theme's form of that name with the object that data holds (none when
    // it holds no object) as controller.
    IView* createView(const CString& name, const Variant& data, const Rect& bounds) override;

private:
    AutoPtr<IObjectFilter> filter;
    std::vector<NetworkItem*> visibleItems;  // not counted; rebuilt on request

    void setFilterObserved(bool state);
};

}  // namespace Quorix
