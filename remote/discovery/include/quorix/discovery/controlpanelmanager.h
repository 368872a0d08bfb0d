// ControlPanelItem: a listed server whose class is a control panel class. Opening it creates
// the server's control panel (a component of the server's class id, made by the plug-in
// manager), connects it and shows its window once the panel is synchronised. Closing ends the
// subscription and destroys window and panel; the item can open again later.
//
// ControlPanelManager: the presentation manager for such items. Its item factory admits only
// servers whose class the application factory knows and that have an icon, marks devices
// whose class revision differs from the announced version as incompatible (they show
// "syncState" 3 and never open), orders the list (control panel classes first, then by
// context: this program, this machine, remote), opens the most recently used item on
// "Open Recent" and can limit the number of open panels.
//
// Cascading (CascadingHandler): devices of a cascadable class are asked with "QuerySlave"
// which master device they sit behind; their "UpdateSlave" answer names the master by class
// id and persistent id, and the slave's panel is handed the master's panel. The packet handler
// is registered only while a cascadable device is listed.
//
// Windows are the window manager's: the program hands one in with setPanelWindowManager;
// without it panels open and synchronise without a window. While its window exists, the item's
// "openWindow" (an alias) stands for the window's visibility parameter: its changes tell the
// manager that the window opened or closed. The window's form "Nembra/ControlPanelEditor"
// asks the item for its "Editor" view, which is the panel's.
#pragma once

#include <vector>

#include "quorix/discovery/controlpanel.h"
#include "quorix/discovery/networkmanager.h"

namespace Quorix {

class ControlPanelManager;

// What a control panel item hands its window: whether the item's panel is synchronised.
struct IPanelReadiness : IUnknown {
    QUORIX_DECLARE_IID(0x8C2F4E61, 0x0B7A, 0x4D39, 0x9E, 0x54, 0x61, 0xA3, 0x2D, 0x8F, 0x17, 0xC4)

    virtual bool isPanelSynchronized() = 0;

protected:
    ~IPanelReadiness() = default;
};

// The part of the window manager that control panel windows use. Windows are named by
// their item's key.
struct IPanelWindowManager {
    // Makes the hidden window; false when it cannot. The window opens in the workspace of
    // applicationId with the form of themeOwnerId's theme (the items pass the application id
    // for both); windows of one family id share one window place.
    virtual bool createWindow(const String& windowName, const CString& formName, const String& controllerUrl,
                              const CString& windowGroup, const String& applicationId,
                              const String& themeOwnerId, const String& familyId) = 0;
    virtual bool isWindowOpen(const String& windowName) = 0;
    virtual void showWindow(const String& windowName) = 0;  // shows and activates
    virtual void replaceWindow(const String& oldWindow, const String& newWindow) = 0;
    virtual void closeWindow(const String& windowName) = 0;
    virtual void destroyWindow(const String& windowName) = 0;
    // Opens a window of a class of the skin ("StartPage").
    virtual void openWindowClass(const CString& windowClass) = 0;
    // The window keeps the item's readiness (counted) until it is destroyed.
    virtual void setWindowReadiness(const String& windowName, IPanelReadiness* readiness) = 0;
    // The window's visibility parameter: 1 while the window is open; a change of it shows or
    // closes the window. Null while there is no window of that name. No reference for the
    // caller: the window manager keeps it while the window exists.
    virtual IParameter* getWindowParameter(const String& windowName) = 0;

protected:
    ~IPanelWindowManager() = default;
};

// Not counted: the program keeps it alive while it is set.
void setPanelWindowManager(IPanelWindowManager* windows);
IPanelWindowManager* getPanelWindowManager();

class ControlPanelItem : public NetworkItem, public IPanelReadiness {
public:
    DECLARE_CLASS_ABSTRACT(ControlPanelItem, NetworkItem)

    static constexpr int32 kFrameTitleTag = 100;
    static constexpr int32 kOpenWindowTag = 101;
    static constexpr char kEditorForm[] = "Nembra/ControlPanelEditor";

    explicit ControlPanelItem(ServerDescription* description);
    ~ControlPanelItem() override;

    ControlPanelManager* getPanelManager() const;
    IControlPanel* getPanel() const { return panel.get(); }
    bool isIncompatible() const { return incompatible; }
    void setIncompatible(bool state) { incompatible = state; }
    int64 getLastOpenTime() const { return lastOpenTime; }
    bool hasWindow() const { return windowCreated; }
    bool isWindowOpen() const;
    ControlPanelItem* getMaster() const { return master; }
    void setMaster(ControlPanelItem* item) { master = item; }
    int32 getSyncState() const;

    // Class attributes of the description's class.
    String getFamilyTabId() const;
    bool isCascadable() const;
    bool isControlPanelClass() const;

    // Creates, initialises and connects the panel, then its window. False when no panel
    // could be made (or the item is incompatible).
    bool createPanel();
    void closePanel(bool sendMessage);
    // IPanelReadiness, which the item hands its window.
    bool isPanelSynchronized() override { return getSyncState() == kSyncCompleted; }
    // The panel reported a state: a pending open completes on kSyncCompleted and is
    // dropped on kSyncFailed; "propertyChanged" in every case.
    virtual void onPanelSyncState(int32 state);
    // "openWindow": the window's visibility parameter while the window exists.
    IParameter* getOpenWindowParameter() const { return openWindowParam; }

    // NetworkItem
    void onIdle() override;
    int64 getNextIdleTime() override;  // the panel's
    void onActivate(int32 eventType) override;
    void openWindow() override;
    bool canClose() override;
    void close(bool sendMessage) override;
    void onNetworkError(int32 code) override;

    // Object: control panel classes first, then by context rank, then by identity.
    int32 compare(const Object& other) const override;
    bool getProperty(Variant& value, const CString& name) override;
    void notify(ISubject* subject, const IMessage& message) override;
    tresult queryInterface(const UID& iid, void** object) override;
    QUORIX_RETAIN_RELEASE_FORWARD(NetworkItem)
    IObjectNode* findChild(const String& name) const override;
    // IViewFactory: "Editor" is the panel's view; no other view.
    IView* createView(const CString& name, const Variant& data, const Rect& bounds) override;

protected:
    IParameter* openWindowParam = nullptr;  // an alias; the list holds it
    bool incompatible = false;
    AutoPtr<IControlPanel> panel;
    bool windowCreated = false;
    int64 lastOpenTime = 0;
    ControlPanelItem* master = nullptr;  // not counted
    bool openWhenSynchronized = false;

    void createWindow();
    void setWindowOriginal(IParameter* original);
    // A change of "openWindow" tells the manager that the window opened or closed.
    void onWindowParameterChanged(const IMessage& message);
    // A hidden window opens; an open one closes (a sibling whose window is hidden takes the
    // place when the item has a family).
    void destroyWindow();
    // Another item of the family with a window in that state, or null.
    ControlPanelItem* findFamilyItem(bool windowOpen) const;
};

class ControlPanelManager : public NetworkPresentationManager, public IControlPanelManager {
public:
    DECLARE_CLASS(ControlPanelManager, NetworkPresentationManager)

    static constexpr int32 kOpenRecentTag = 100;

    class CascadingHandler : public Component, public Nembra::IPacketHandler {
    public:
        DECLARE_CLASS_ABSTRACT(CascadingHandler, Component)

        explicit CascadingHandler(ControlPanelManager& manager);
        ~CascadingHandler() override;

        uint32 getHandlerId() const { return handlerId; }
        const std::vector<ControlPanelItem*>& getCascadableItems() const { return cascadableItems; }

        // Listens to the manager's list messages / stops, forgets the devices, unregisters.
        void start();
        void stop();
        // "QuerySlave" to a cascadable item's server.
        void querySlave(ControlPanelItem* item);
        // Hands the item's panel its master's panel (creating the master's panel); with post,
        // later from the event loop.
        void acquireSlave(ControlPanelItem* item, bool post);

        // Nembra::IPacketHandler: "UpdateSlave" from a cascadable device. Always 0.
        int32 onPacket(Nembra::PacketSource* source, const PacketHeader* packet) override;
        // IObserver: "itemAdded", "itemRemoved" of the manager; the posted "acquireSlave".
        void notify(ISubject* subject, const IMessage& message) override;

    private:
        ControlPanelManager& manager;
        NetworkServices services;
        uint32 handlerId = 0;
        bool observing = false;
        std::vector<ControlPanelItem*> cascadableItems;  // not counted
        std::vector<ControlPanelItem*> pendingItems;     // not counted

        bool isCascadableItem(ControlPanelItem* item) const;
        void onItemAdded(ControlPanelItem* item);
        void onItemRemoved(ControlPanelItem* item);
        void unregister();
    };

    explicit ControlPanelManager(const String& name = String());
    ControlPanelManager(const ControlPanelManager& other);
    ~ControlPanelManager() override;

    int32 getMaxOpenPanels() const { return maxOpenPanels; }
    void setMaxOpenPanels(int32 count) { maxOpenPanels = count; }
    const CString& getWindowGroup() const { return windowGroup; }
    ControlPanelItem* getRecentItem() const;

    // The application factory knows the description's class.
    virtual bool acceptsDescription(ServerDescription* description);
    virtual void onItemWindowOpened(ControlPanelItem* item) { (void)item; }
    virtual void onItemWindowClosed(ControlPanelItem* item) { (void)item; }
    // Applies the open-panel limit and tells the observers.
    virtual void onPanelCreated(ControlPanelItem* item);

    CascadingHandler& getCascadingHandler() const { return *cascading; }

    // NetworkPresentationManager
    AutoPtr<NetworkItem> createItem(ServerDescription* description) override;
    int32 getInsertIndex(NetworkItem* item) override;
    void onItemChanged(NetworkItem* item) override;
    bool startDiscovery() override;
    void stopDiscovery() override;

    // IControlPanelManager: "ClassIcon:" + class name, else the category's icon.
    IImage* getDeviceIcon(IServerDescription* server) override;

    bool interpretCommand(const CommandMsg& message) override;
    bool getProperty(Variant& value, const CString& name) override;
    QUORIX_UNKNOWN_FORWARD(NetworkPresentationManager)

protected:
    int32 maxOpenPanels = -1;
    MutableCString windowGroup{"Popup"};
    CascadingHandler* cascading = nullptr;  // a child
    bool tabsObserved = false;

    void stopTabs();
};

}  // namespace Quorix
