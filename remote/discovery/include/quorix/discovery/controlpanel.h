// ControlPanel: the client root that a control panel item creates for a discovered server.
// It subscribes to the server through its own connection, mirrors the server's tree, reports
// its synchronisation state (announced as the deferred property "syncState"), shows the
// device's icon ("deviceIcon") and name ("deviceName"), and stores and restores the values of
// its components as JSON.
//
//   connect                                   -> kSyncPending
//   "SubscriptionReply" with "forbidden" != 0 -> kSyncFailed
//   a "Synchronize" applied                   -> kSyncCompleted
//   subscription lost (message or error 1003) -> kSyncPending, subscribed again
//   network error 1004                        -> kSyncFailed
//   a message beyond the client's limits      -> kSyncFailed, given up (unsubscribed)
//   disconnect                                -> kSyncNone
//
// A panel that had synchronized counts its connection as lost from the first loss after that
// ("SubscriptionLost", network error 1003 or 1004) until the next "Synchronize" (or
// disconnect): its values are then the last it had, and onConnectionLost runs once at the
// loss. A lost connection whose state is kSyncFailed has been given up: nothing tries again.
//
// A panel whose subclass names a workspace (workspaceName) opens an instance of it while it is
// initialised, with the panel as the instance's context; its "Editor" view activates that
// instance and is the theme's form formName with the panel as controller.
#pragma once

#include "quorix/client/clientroot.h"
#include "quorix/discovery/serverdescription.h"
#include "quorix/storage/storableobject.h"

namespace Quorix {

struct IImage;
struct IWorkspaceInstance;
struct IWorkspaceManager;

// The workspace manager that panels open their workspaces with: the GUI library's unless
// another is set (null: the GUI library's again). Not counted: the caller keeps it while set.
void setPanelWorkspaceManager(IWorkspaceManager* manager);
IWorkspaceManager* getPanelWorkspaceManager();

enum SyncState : int32 { kSyncNone = 0, kSyncPending = 1, kSyncCompleted = 2, kSyncFailed = 3 };

// What every control panel component implements.
struct IControlPanel : IUnknown {
    QUORIX_DECLARE_IID(0x52DC784C, 0xF34A, 0x4757, 0x98, 0x3D, 0x15, 0x24, 0x9F, 0x34, 0x49, 0x06)

    // The id of the panel's connection with the device network.
    virtual uint32 getPanelClientId() = 0;
    virtual tresult connect(IServerDescription* server) = 0;
    virtual tresult disconnect(bool sendMessage) = 0;
    virtual int32 getSyncState() = 0;
    virtual void onIdle() = 0;
    // The time (the signal handler's clock) at which the panel needs its next onIdle even when
    // nothing else wakes the GUI's loop; IIdleTask::kNoIdleTime for none.
    virtual int64 getNextIdleTime() = 0;
    // An error report of the device network that matched the panel's server.
    virtual void onNetworkError(int32 code) = 0;
    // The panel of the master device of a cascaded device, or null.
    virtual tresult setMasterPanel(IControlPanel* master) = 0;
    // Whether the device's name may be edited, and the edit.
    virtual bool canEditDeviceName() = 0;
    virtual tresult setDeviceName(const String& name) = 0;

protected:
    ~IControlPanel() = default;
};

// What a panel reaches of the list through its item.
struct IControlPanelManager : IUnknown {
    QUORIX_DECLARE_IID(0x0E6B93A4, 0x5C21, 0x47D8, 0xB1, 0x9F, 0x3A, 0x80, 0x6D, 0xE2, 0x45, 0x17)

    // The device's icon (one reference) or null.
    virtual IImage* getDeviceIcon(IServerDescription* server) = 0;

protected:
    ~IControlPanelManager() = default;
};

class ControlPanel : public ClientRootComponent, public IControlPanel, public IStorable {
public:
    DECLARE_CLASS(ControlPanel, ClientRootComponent)

    static constexpr int32 kIconTag = 0x49636F6E;  // 'Icon'
    static constexpr int32 kNameTag = 0x4E616D65;  // 'Name'
    static constexpr char kEditorView[] = "Editor";

    explicit ControlPanel(const String& name = String());
    ControlPanel(const ControlPanel& other);
    ~ControlPanel() override;

    ServerDescription* getDescription() const { return description.get(); }
    const CString& getFormName() const { return formName; }
    const CString& getWorkspaceName() const { return workspaceName; }
    // The open workspace instance between initialize and terminate, or null.
    IWorkspaceInstance* getWorkspaceInstance() const { return workspaceInstance.get(); }
    // Announces "syncState" (deferred) when the state changes.
    virtual void setSyncState(int32 state);

    // IControlPanel
    uint32 getPanelClientId() override { return getClientId(); }
    tresult connect(IServerDescription* server) override;
    tresult disconnect(bool sendMessage) override;
    int32 getSyncState() override { return syncState; }
    // The state of the host item the panel is connected to, which is not the panel's own sync
    // state: a server description carries none, so 0 unless a subclass knows one.
    virtual int32 getHostItemState() const { return 0; }
    // No keep-alive before the first "Synchronize"; then the client root's tick.
    void onIdle() override;
    using ClientRootComponent::onIdle;
    // Once synchronized, the time of the next keep-alive; the tree's other ticks run with the
    // passes that come.
    int64 getNextIdleTime() override;
    void onNetworkError(int32 code) override;

    // See the top of this file; the attempts to subscribe again are getLostCount().
    bool isConnectionLost() const { return connectionLost; }
    bool hasGivenUp() const { return connectionLost && syncState == kSyncFailed; }
    tresult setMasterPanel(IControlPanel*) override { return kNotImplemented; }
    bool canEditDeviceName() override { return false; }
    tresult setDeviceName(const String&) override { return kNotImplemented; }

    // IStorable: the stored values of the tree as JSON. Loading sends no single changes,
    // then one "Synchronize" (unless sending was suspended before).
    bool getFormat(FileType& format) const override;
    using ClientRootComponent::save;
    using ClientRootComponent::load;
    bool save(IStream& stream) const override;
    bool load(IStream& stream) override;

    // ClientRootComponent / ComponentClient
    void applySynchronize(const MessageAttributes* message) override;
    void onSubscriptionReply(const MessageAttributes& message) override;
    void onSubscriptionLost(const MessageAttributes& message) override;
    // A server beyond the client's limits is given up at once (getRefusal tells why).
    void onRefusedServer() override;
    // Subscribes again (when subscribed) and shows the pending state.
    void resubscribe();

    // IComponent: the workspace instance opens before the children initialise and closes
    // before they terminate.
    tresult initialize(IUnknown* context) override;
    tresult terminate() override;
    // IViewFactory: "Editor" activates the workspace instance and is the theme's form formName
    // with the panel as controller; no other view.
    IView* createView(const CString& name, const Variant& data, const Rect& bounds) override;

    // IObject
    bool getProperty(Variant& value, const CString& name) override;
    // IUnknown
    QUORIX_UNKNOWN_FORWARD(ClientRootComponent)

protected:
    MutableCString formName;       // the form of the "Editor" view; subclasses set it
    MutableCString workspaceName;  // the workspace opened while initialised; subclasses set it
    AutoPtr<IWorkspaceInstance> workspaceInstance;
    AutoPtr<ServerDescription> description;
    int32 syncState = kSyncNone;
    IParameter* deviceName = nullptr;
    IImageProvider* deviceIcon = nullptr;

    bool synchronized = false;    // a "Synchronize" was applied since connect
    bool connectionLost = false;

    void makeParameters();
    void closeWorkspace();
    // The connection of a synchronized panel went: lost from now on.
    void markConnectionLost();
    // What the panel does once when its connection is lost (before its state changes).
    virtual void onConnectionLost() {}
};

}  // namespace Quorix
