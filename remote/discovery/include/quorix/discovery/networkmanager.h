// NetworkPresentationManager: turns the device network's discovery events into the list of
// NetworkItems that the GUI shows.
//
// The device network calls the listener part from its poll; the callbacks only build data
// and post a message ("serverAvailable", "serverUnavailable", "serverChanged",
// "errorReported") to the manager's own observer, so that the list changes on the GUI thread
// in delivery order. A subclass decides through createItem whether an announced server
// becomes an item and of which class, and through getInsertIndex where it goes. Items leave
// the list only when they agree to close (else "deleteItem" retries every 1000 ms).
// Connectivity errors 1003 and 1004 of a listed server show in "errorMessage" and
// "errorState"; "Rescan All" clears the state.
//
// Observers receive "itemAdded", "itemRemoved", "itemChanged" (with the item's IObject),
// "filterChanged" (with the manager's IObject) and "propertyChanged".
//
// The tick: while running, the manager polls the device network on every pass of the GUI's
// idle loop; the network's poll descriptor, watched by the event loop, wakes the loop when the
// network has something for the poll, and items that need a pass at a time of their own (a
// keep-alive) say so through NetworkItem::getNextIdleTime.
//
//     auto manager = adopt(new SomeManager);
//     manager->startDiscovery();     // registers the listeners, ticks from the idle loop
//     ...
//     manager->stopDiscovery();      // empties the list
#pragma once

#include "quorix/discovery/networkitem.h"
#include "quorix/gui/idletimer.h"
#include "quorix/protocol/network.h"

namespace Quorix {

// What a presentation manager tells its observers.
namespace ListMessage {
inline constexpr char kItemAdded[] = "itemAdded";
inline constexpr char kItemRemoved[] = "itemRemoved";
inline constexpr char kItemChanged[] = "itemChanged";
inline constexpr char kFilterChanged[] = "filterChanged";
}  // namespace ListMessage

// The part that receives the device network's callbacks and posts them as messages.
class NetworkListener : public Component, public Nembra::IServerListener, public Nembra::INetworkErrorListener {
public:
    DECLARE_CLASS_ABSTRACT(NetworkListener, Component)

    static constexpr int32 kDeleteRetryDelay = 1000;  // ms

    explicit NetworkListener(const String& name = String());
    // Nothing posted to the listener is delivered after this.
    ~NetworkListener() override;

    Nembra::INetworkManager* getNetwork() const { return services.network; }

    virtual void onServerAvailable(ServerDescription* description) = 0;
    virtual void onServerUnavailable(int32 serverId) = 0;
    virtual void onServerChanged(int32 serverId) = 0;
    virtual void onErrorReported(int32 code, const String& address, int32 port, bool local) = 0;

    // Nembra::IServerListener, Nembra::INetworkErrorListener: post the event.
    void serverAvailable(uint32 serverId, const Nembra::ServiceRecord& record) override;
    void serverUnavailable(uint32 serverId) override;
    void serverChanged(uint32 serverId) override;
    void errorReported(const Nembra::NetworkErrorRecord& record) override;

    // IObserver: the posted events.
    void notify(ISubject* subject, const IMessage& message) override;

protected:
    NetworkServices services;

    // Takes the caller's reference.
    void post(AutoPtr<IMessage>&& message, int32 delay);
};

class NetworkPresentationManager : public NetworkListener, public IServerDescriptionList {
public:
    DECLARE_CLASS_ABSTRACT(NetworkPresentationManager, NetworkListener)

    enum Tags : int32 { kRescanAllTag = 1, kErrorMessageTag = 2, kErrorStateTag = 3 };
    static constexpr int32 kErrorConnectionLost = 1003;
    static constexpr int32 kErrorConnectionRefused = 1004;

    explicit NetworkPresentationManager(const String& name);
    ~NetworkPresentationManager() override;

    NetworkItemCollection& getCollection() const { return *collection; }
    bool isRunning() const { return running; }
    String getErrorMessage() const;
    bool hasErrors() const;

    // The events, as delivered on the GUI thread.
    void onServerAvailable(ServerDescription* description) override;
    void onServerUnavailable(int32 serverId) override;
    void onServerChanged(int32 serverId) override;
    void onErrorReported(int32 code, const String& address, int32 port, bool local) override;

    // Names this computer to the device network and starts its discovery; on success
    // registers the listeners and ticks on every idle pass. False when discovery did not start.
    virtual bool startDiscovery();
    // Empties the list (every item closes), unregisters, stops the discovery.
    virtual void stopDiscovery();

    virtual void addItem(NetworkItem* item);
    // The item factory: null drops the announcement.
    virtual AutoPtr<NetworkItem> createItem(ServerDescription* description) = 0;
    // Where a new item goes; -1 appends.
    virtual int32 getInsertIndex(NetworkItem* item) {
        (void)item;
        return -1;
    }
    // Removes the item at once when it can close, else retries every kDeleteRetryDelay.
    void removeItem(NetworkItem* item);
    virtual void removeItemNow(NetworkItem* item);
    virtual void onItemChanged(NetworkItem* item) { (void)item; }

    // The filter's answers changed: the collection signals "changed", observers get
    // "propertyChanged" ("hasVisibleItems") and "filterChanged".
    void refreshFilter();
    // Every idle tick while running: the device network's poll, then each item's tick.
    void onTimer();
    // The earliest next idle time of the listed items (IIdleTask::kNoIdleTime for none).
    int64 getNextIdleTime() const;

    // IServerDescriptionList
    Iterator* newDescriptionIterator() override;

    // Component
    Iterator* newIterator() const override;  // the listed items
    tresult initialize(IUnknown* context) override;
    bool checkCommandCategory(const CommandMsg& message) override;
    bool interpretCommand(const CommandMsg& message) override;
    bool getProperty(Variant& value, const CString& name) override;
    void notify(ISubject* subject, const IMessage& message) override;
    QUORIX_UNKNOWN_FORWARD(Component)

protected:
    class ManagerIdleTimer : public IdleTimer {
    public:
        explicit ManagerIdleTimer(NetworkPresentationManager& owner) : owner(owner) {}
        void onTimer() override { owner.onTimer(); }
        int64 getNextIdleTime() override { return isRunning() ? owner.getNextIdleTime() : kNoIdleTime; }
        // A part of the manager: its IUnknown is the manager's.
        tresult queryInterface(const UID& iid, void** object) override;
        uint32 retain() override;
        uint32 release() override;

    private:
        NetworkPresentationManager& owner;
    };

    NetworkItemCollection* collection = nullptr;  // a child
    ManagerIdleTimer idleTimer{*this};
    bool running = false;
    IParameter* errorMessage = nullptr;
    IParameter* errorState = nullptr;

    void signalItem(const CString& id, NetworkItem* item);
    void signalPropertyChanged();
};

// Lines of the device network library's report function go to the warning output as
// "NEMBRANET:<text>".
void reportNetworkMessage(const char* text);
// A line with its level (Nembra::ReportLevel): a warning as reportNetworkMessage, routine lines
// as information records of the logger ("NEMBRANET:<text>").
void reportNetworkLine(int32 level, const char* text);

}  // namespace Quorix
