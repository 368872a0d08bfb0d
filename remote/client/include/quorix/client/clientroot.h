// ClientRootComponent: the root of the client-side mirror of one server's tree and the client
// end of the connection. It is the controller of every parameter of its tree: local changes
// become parameter packets; the server's packets and messages are applied with update off,
// so nothing is echoed back. A value from the server is ignored while the user edits that
// parameter and, for integer and float parameters, within kRecentChangeTime of the end of a
// local edit unless the packet carries the transmit mark; longer while the server still echoes
// the values of the edit (see ComponentClient::beginChange).
//
// Received numbers that are not finite are refused (checkPacket for records, readFiniteNumber
// for descriptions); curved positions are saturated to 0 .. 1 and colours to 32 bits.
//
//     auto root = adopt(new ClientRootComponent);
//     ... build the tree, root->initialize(nullptr) ...
//     root->subscribe(serverId, 0);
//     every idle tick: root->onIdle(now);
//     root->unsubscribe(true);   // before the owner lets the root go
#pragma once

#include <initializer_list>
#include <memory>
#include <utility>
#include <string>
#include <string_view>

#include "quorix/client/componentclient.h"
#include "quorix/client/remotecomponent.h"

namespace Quorix {

namespace DescriptionText {
class TextDescription;
}

class AttributeQueue;
struct IMenu;

// What became of a "Synchronize" read straight from a packet (applySynchronizePacket):
// applied; another message, or one for a component below the root (for the tree route);
// dropped as the tree route drops it (an unknown code, corrupt or cut text); refused for a
// text longer, or with more entries or levels, than the limits allow. reason says why for the
// last two.
struct SynchronizeResult {
    enum Code { kApplied, kOtherMessage, kDropped, kRefused };
    Code code = kOtherMessage;
    std::string reason;
};

class ClientRootComponent : public RemoteComponent, public ComponentClient {
public:
    DECLARE_CLASS(ClientRootComponent, RemoteComponent)

    // The connection's names are the host application's title and id.
    explicit ClientRootComponent(const String& name = String());
    // The tree's copy with a connection of its own (not subscribed).
    ClientRootComponent(const ClientRootComponent& other);
    ~ClientRootComponent() override;

    ComponentClient& getConnection() { return *this; }
    // Edit begin and end travel as 'EP' only when set.
    bool getSendEditPackets() const { return sendEditPackets; }
    void setSendEditPackets(bool state) { sendEditPackets = state; }

    // The path that packets carry for a parameter: its controller's parameter path, empty when
    // the controller is no RemoteComponent.
    static MutableCString getPacketPath(IParameter* parameter);

    // Hooks: a description to apply ("Synchronize": the decoded message, or null for one read
    // straight from the packet's text by applySynchronizePacket, which the base applies; while
    // it runs describesComponent tells what that text describes); after each value packet sent (outgoing)
    // or applied; after a component was made anew for another class; a menu that the server
    // sent for a parameter (by default the parameter signals "updateMenu" to its observers
    // with the menu; invoking one of its items sends the user's choice back as "InvokeMenu").
    virtual void applySynchronize(const MessageAttributes* message);
    virtual void onParamTransfer(const String& path, IParameter* parameter, bool outgoing);
    virtual void onComponentReplaced(const String& path, const UID& classId);
    virtual void onMenuReceived(IParameter* parameter, IMenu* menu);

    // A "Synchronize" for the root applied straight from the packet's text (through the hook
    // applySynchronize, with a null message), with the values, states, ranges and list entries
    // that the decoded message gives: nothing of the message is applied unless it was read
    // whole within limits.
    SynchronizeResult applySynchronizePacket(const MessagePacket& packet, const MessageLimits& limits = kServerLimits);
    // While applySynchronize runs for a packet's text: whether the text holds a description
    // (a list) for the component at the path of child names below the root.
    bool describesComponent(std::initializer_list<std::string_view> path) const;

    // Counts the changes of the tree's make-up: each description applied ("Synchronize",
    // "SynchronizePart") and each component made anew for another class. A reader may keep the
    // components and parameters it found while this stays the same.
    uint32 getStructureRevision() const { return structureRevision; }
    // What a reader of the tree keeps with the root (see getStructureRevision); it goes with the
    // root, while the tree is still whole.
    struct ReaderCache {
        virtual ~ReaderCache() = default;
    };
    ReaderCache* getReaderCache() const { return readerCache.get(); }
    // Answers the one it replaces.
    std::unique_ptr<ReaderCache> setReaderCache(std::unique_ptr<ReaderCache> cache) {
        std::swap(readerCache, cache);
        return cache;
    }

    // Sends "InvokeMenu" for the parameter at path.
    void sendMenuCommand(const String& path, const CString& category, const CString& name);

    // Descriptions (see the top of this file for what is refused).
    static void readDescription(ClientRootComponent* root, RemoteComponent* component,
                                const Attributes& description, AttributeQueue* shared);
    static bool writeValues(Attributes& out, RemoteComponent* component);
    // The component to apply a description to: component itself when the description's
    // "classId" names its class, else a component made anew for that class in its place.
    static RemoteComponent* checkClass(ClientRootComponent* root, RemoteComponent* component,
                                       const Attributes& description);
    // The same for the text of the description's "classId".
    static RemoteComponent* checkClassText(ClientRootComponent* root, RemoteComponent* component,
                                           const CString& classId);
    // "shared"/"strings" of a message, or null.
    static AttributeQueue* getSharedStrings(const Attributes& message);
    // Range, default, unit format and curve of an 'RP' record (numbers already checked).
    static void applyRangePacket(IParameter* parameter, const RangePacket& packet);
    // Colours (an attribute queue of integers) as the parameter's palette; refused when one
    // of them is not a finite number.
    static void applyPalette(IParameter* parameter, const Variant& colors);

    // RemoteComponent
    ClientRootComponent* getClientRoot() override { return this; }
    // UniversalComponent: the keep-alive, then the tree's tick.
    void onIdle(int64 now) override;

    // IParamObserver: local changes and edits of the tree's public parameters.
    bool paramChanged(IParameter* parameter) override;
    void paramEdit(IParameter* parameter, bool begin) override;
    // IParamEventHandler: send a value without touching the parameter (2), fetch a string
    // parameter's menu (4).
    void onParamEvent(IParameter* parameter, const ParamEvent& event) override;
    // IObserver: "Synchronize", "SynchronizePart", "UpdateMenu", "UpdatePalette".
    void notify(ISubject* subject, const IMessage& message) override;

    // ComponentClient: a "Synchronize" for the root is applied straight from the packet's
    // text; any other message is decoded and handled.
    void onMessagePacket(const MessagePacket& packet) override;
    void onParamPacket(const ParamPacket& packet) override;
    void sendSynchronize() override;
    IUnknown* findComponent(const String& url) override;

protected:
    bool sendEditPackets = false;
    uint32 structureRevision = 0;
    std::unique_ptr<ReaderCache> readerCache;
    const DescriptionText::TextDescription* describing = nullptr;  // the packet's text being applied

    void applyDescribingText();

    void sendValue(IParameter* parameter, const MutableCString& path, PacketHeader* packet);
};

}  // namespace Quorix
