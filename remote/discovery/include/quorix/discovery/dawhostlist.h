// The start page's list of DAW hosts.
//
// DAWNetworkManager ("DAWNetworkManager", one per process) lists only announced services of
// the category "DAW" named "Tessaly" with a version of at least three characters that starts
// with '3' or above, each as a DAWNetworkItem whose class id becomes the DAW client's
// (dawClassId), so that opening it opens a DAW client panel in the window group "Main". Hosts
// get an icon by their operating system ("DAWIcon:Tessaly-OSX", "-Win", "-Linux"). The demo
// host of this program (server context 2) is hidden by the list's filter and opened by the
// "openDemo" parameter. When the host whose window is open goes away, the start page opens.
//
// DAWNetworkItem opens 100 ms after it is chosen ("onOpen") and shows the pending state
// meanwhile; "selected" is 1 from the choice until the open.
#pragma once

#include "quorix/discovery/controlpanelmanager.h"

namespace Quorix {

class DAWNetworkItem : public ControlPanelItem {
public:
    DECLARE_CLASS_ABSTRACT(DAWNetworkItem, ControlPanelItem)

    static constexpr int32 kSelectedTag = 0x73656C65;  // 'sele'
    static constexpr int32 kOpenDelay = 100;           // ms

    explicit DAWNetworkItem(ServerDescription* description);
    ~DAWNetworkItem() override;

    bool isOpenRequested() const { return openRequested; }
    bool isSelected() const;
    // 0 to 3 by the host's version: 3.x .. 4.0 give 1, 4.1 .. 6.0 give 2, 6.1 and later 3.
    int32 getHostVersionLevel() const;

    // NetworkItem: the user chose the item.
    void openWindow() override;
    // "onOpen", which ends the request unless the panel it opens is pending.
    void notify(ISubject* subject, const IMessage& message) override;
    // A state of the panel other than pending ends the request, the end of the panel too.
    void onPanelSyncState(int32 state) override;
    // "syncState" is pending from the choice until a panel exists.
    bool getProperty(Variant& value, const CString& name) override;

protected:
    bool openRequested = false;
    IParameter* selected = nullptr;
};

class DAWNetworkManager : public ControlPanelManager {
public:
    static constexpr int32 kOpenDemoTag = 0x64656D6F;  // 'demo'
    static constexpr int32 kHostWindowMode = 2;         // the GUI library's mode with a host open

    DAWNetworkManager();
    ~DAWNetworkManager() override;

    // The manager made last while it lives (not counted).
    static DAWNetworkManager* getInstance();

    const UID& getDAWClassId() const { return dawClassId; }
    void setDAWClassId(const UID& id) { dawClassId = id; }

    // The host filter's checks: category, name and version (see the top of this file).
    static bool acceptsHost(const String& category, const String& name, const String& version);
    static int32 getHostVersionLevel(const String& name, const String& version);
    // "DAWIcon:" + name + the suffix of the operating system named in the version.
    static MutableCString makeIconName(const String& name, const String& version);
    // The first listed item of a server in this program, hidden ones included.
    DAWNetworkItem* findDemoItem() const;
    // Opens the demo host's item (what "openDemo" does). While the program's own demo host is
    // expected but not listed yet, the open waits for its item and answers true.
    bool openDemo();
    // Whether this program publishes a demo host of its own (set by the program that starts one).
    void setDemoExpected(bool state);
    bool isDemoExpected() const { return demoExpected; }
    bool isDemoOpenPending() const { return demoOpenPending; }

    // NetworkPresentationManager / ControlPanelManager
    bool startDiscovery() override;
    AutoPtr<NetworkItem> createItem(ServerDescription* description) override;
    void onServerUnavailable(int32 serverId) override;
    // Lists the item; the demo's item is opened at once when an open waits for it.
    void addItem(NetworkItem* item) override;
    // Signal "activeDAWItemChanged" with the item (then the GUI library's mode becomes
    // kHostWindowMode), or with 0 when its window closed.
    void onItemWindowOpened(ControlPanelItem* item) override;
    void onItemWindowClosed(ControlPanelItem* item) override;

    // IParamObserver: "openDemo".
    bool paramChanged(IParameter* parameter) override;

protected:
    UID dawClassId;
    bool demoExpected = false;
    bool demoOpenPending = false;  // "openDemo" asked before the demo was listed
};

// Hides the items of servers in this program (the demo host).
class DAWHostFilter : public Object, public IObjectFilter {
public:
    explicit DAWHostFilter(DAWNetworkManager* manager = nullptr) : manager(manager) {}

    DAWNetworkManager* getManager() const { return manager; }

    bool matches(IUnknown* object) override;

    QUORIX_UNKNOWN_FORWARD(Object)

private:
    DAWNetworkManager* manager;  // not counted; the filter does not ask it
};

}  // namespace Quorix
