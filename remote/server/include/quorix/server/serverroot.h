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

#include <memory>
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
    // The same description coded for code (the bytes that makeSynchronize and
    // encodeMessagePacket give), written from the tree straight into the text; out carries no
    // bytes when it cannot be coded.
    EncodedMessage& encodeSynchronize(EncodedMessage& out, uint32 code);

    // The tree's change count. It counts the changes of public parameters (values, ranges,
    // states), children added or removed, components hidden or shown and synchronizeAll; a
    // host that changes what a description holds otherwise (a parameter added, a flag set)
    // calls noteTreeChanged.
    uint64 getTreeChanges() const { return treeChanges; }
    void noteTreeChanged() { treeChanges++; }
    // A new client's description, coded, is made once and sent again to the clients that
    // subscribe while the tree has not changed, for at most this long (ms).
    static constexpr int64 kDescriptionReuse = 1000;

    // The number of edits that clients hold open.
    int32 countOpenEdits() const { return int32(openEdits.size()); }

    // Menus of parameters for "UpdateMenu" and "InvokeMenu" (public parameters only; no command
    // for a read-only one): write the menu's items into the reply (false: no menu, no reply),
    // carry out a menu command (false: no such item, or it did nothing). By default the menu
    // is the one that the plug-in manager's parameter-menu object builds (quorix/params/parammenu.h).
    virtual bool writeParamMenu(IParameter* parameter, MessageAttributes& reply);
    virtual bool invokeParamMenu(IParameter* parameter, const CString& category, const CString& name);

    // UniversalComponent: the time-out sweep, the "Subscribe" that waited longest past its
    // interval, then the tree's tick.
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

    // The tree's description coded with one message code, at a change count.
    struct CodedDescription {
        uint32 code = 0;
        uint64 changes = 0;
        int64 madeAt = 0;
        std::unique_ptr<EncodedMessage> encoded;
    };
    uint64 treeChanges = 0;
    std::vector<CodedDescription> descriptions;  // one per code
    // The description coded with code, made anew unless the one made last may be sent
    // again; null when it cannot be coded.
    EncodedMessage* codedDescription(uint32 code);

    void applyParamPacket(const ParamPacket& packet, IParameter* parameter);
    void beginRemoteEdit(IParameter* parameter, uint32 clientId);
    void endRemoteEdit(IParameter* parameter);
    void handleMenuMessage(const MessageAttributes& message, bool invoke);
};

}  // namespace Quorix
