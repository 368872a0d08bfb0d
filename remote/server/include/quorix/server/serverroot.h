// ServerRootComponent: the root of a host's tree and its server end. It sends every change of
// a public parameter (and of its range) to all clients, applies the clients' parameter packets
// and "Synchronize", answers menu requests, sends the tree's description to a new client (and
// to all clients on synchronizeAll) and drives the time-out sweep and the tree's tick from
// onIdle.
//
// Edits that clients open ('EP') are remembered per client: when a client unsubscribes or
// times out, the edits it left open are ended.
//
//     auto root = adopt(new ServerRootComponent);
//     ... build the tree, root->initialize(nullptr) ...
//     root->publish(&record, Nembra::kPublishAnnounce);
//     root->getIdleTimer().start(50);  // onIdle from the GUI's idle loop every 50 ms
#pragma once

#include <vector>

#include "quorix/autoptr.h"
#include "quorix/gui/idletimer.h"
#include "quorix/server/componentserver.h"
#include "quorix/server/servercomponent.h"

namespace Quorix {

class ServerRootComponent : public ServerComponent, public ComponentServer {
public:
    DECLARE_CLASS(ServerRootComponent, ServerComponent)

    explicit ServerRootComponent(const String& name = String());
    // The tree's copy with a server of its own (no clients, not published).
    ServerRootComponent(const ServerRootComponent& other);
    ~ServerRootComponent() override;

    ComponentServer& getServer() { return *this; }
    // Calls onIdle with the server's time; stopped until the host starts it with its period.
    IdleTimer& getIdleTimer() { return idleTimer; }

    // Sends the parameter's change ("changed": 'VP', 'SP' or 'CP') or range change
    // ("rangeChanged": 'RP', 'LP' or "UpdatePalette") to every client.
    void sendParameter(IParameter* parameter, const IMessage& message);
    // The description of the whole tree as "Synchronize".
    void makeSynchronize(MessageAttributes& message);

    // The number of edits that clients hold open.
    int32 countOpenEdits() const { return int32(openEdits.size()); }

    // Menus of parameters for "UpdateMenu" and "InvokeMenu" (public parameters only; no command
    // for a read-only one): write the menu's items into the reply (false: no menu, no reply),
    // carry out a menu command (false: no such item, or it did nothing). By default the menu
    // is the one that the plug-in manager's parameter-menu object builds (quorix/params/parammenu.h).
    virtual bool writeParamMenu(IParameter* parameter, MessageAttributes& reply);
    virtual bool invokeParamMenu(IParameter* parameter, const CString& category, const CString& name);

    // UniversalComponent: the time-out sweep, then the tree's tick.
    void onIdle(int64 now) override;
    // Whether the tick has work that needs it at its due times: while false, the idle timer
    // wakes the loop for none and runs with the passes that come. True here.
    virtual bool hasTickWork() const { return true; }
    ServerRootComponent* getServerRoot() override { return this; }
    // IObserver: "Synchronize", "UpdateMenu" and "InvokeMenu" from subscribed clients, then
    // what ServerComponent handles.
    void notify(ISubject* subject, const IMessage& message) override;

    // ComponentServer
    void onParamPacket(const ParamPacket& packet) override;
    void synchronizeAll() override;
    IUnknown* findComponent(const String& path) override;
    void synchronizeClient(ClientRecord& client) override;
    void onClientDetached(ClientRecord& client) override;
    // The target's own list of callable methods (a ServerComponent's).
    bool isMethodAllowed(IUnknown* target, const CString& method) override;

protected:
    class RootIdleTimer : public IdleTimer {
    public:
        explicit RootIdleTimer(ServerRootComponent& root) : root(root) {}
        void onTimer() override;
        int64 getNextIdleTime() override {
            return root.hasTickWork() ? IdleTimer::getNextIdleTime() : kNoIdleTime;
        }
        // A part of the root: its IUnknown is the root's.
        tresult queryInterface(const UID& iid, void** object) override;
        uint32 retain() override;
        uint32 release() override;

    private:
        ServerRootComponent& root;
    };
    RootIdleTimer idleTimer{*this};

    struct OpenEdit {
        uint32 clientId;
        AutoPtr<IParameter> parameter;
    };
    std::vector<OpenEdit> openEdits;

    void applyParamPacket(const ParamPacket& packet, IParameter* parameter);
    void beginRemoteEdit(IParameter* parameter, uint32 clientId);
    void endRemoteEdit(IParameter* parameter);
    void handleMenuMessage(const MessageAttributes& message, bool invoke);
};

}  // namespace Quorix
