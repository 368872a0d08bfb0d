// ServerRootComponent: outgoing parameter changes, incoming parameter packets, edits held by
// clients, descriptions and menus.
#include "quorix/server/serverroot.h"

#include <algorithm>
#include <cstring>

#include "quorix/object/message.h"
#include <string>

#include "quorix/object/identifiers.h"
#include "quorix/params/curvedvalue.h"
#include "quorix/params/objectparams.h"
#include "quorix/params/parammenu.h"
#include "quorix/protocol/paramcodec.h"

namespace Quorix {

namespace {

// Steps the parameter at most count times, stopping once a step changes nothing.
void stepParameter(IParameter* parameter, int32 steps) {
    // The sign picks the direction and the magnitude the number of calls: -3 makes up to three
    // decrements, 0 makes none. A large count from a packet ends early once the parameter sits at
    // its limit.
    const bool up = steps > 0;
    for (int32 i = 0; i < (up ? steps : -steps); i++) {
        Variant before, after;
        parameter->getValue(before);
        if (up)
            parameter->increment();
        else
            parameter->decrement();
        parameter->getValue(after);
        if (after == before)
            break;
    }
}

}  // namespace

DEFINE_CLASS(ServerRootComponent, ServerComponent)

ServerRootComponent::ServerRootComponent(const String& name) : ServerComponent(name) {
    setTicking(true);  // the time-out sweep
}

ServerRootComponent::ServerRootComponent(const ServerRootComponent& other) : ServerComponent(other) {}

// The timer stops first because its callback runs onIdle on this object, which must not happen
// while the rest is being taken down.
ServerRootComponent::~ServerRootComponent() {
    idleTimer.stop();
    unpublish();
    openEdits.clear();
}

void ServerRootComponent::RootIdleTimer::onTimer() {
    // What a tick sends to a client (meters, time, values) goes out in one write.
    ComponentServer::SendBatch batch(root);
    root.onIdle(root.now());
}

// The timer has no reference count of its own: all three IUnknown calls go to the root, so a
// reference held on the timer keeps the root alive.
tresult ServerRootComponent::RootIdleTimer::queryInterface(const UID& iid, void** object) {
    return root.asUnknown()->queryInterface(iid, object);
}

uint32 ServerRootComponent::RootIdleTimer::retain() {
    return root.asUnknown()->retain();
}

uint32 ServerRootComponent::RootIdleTimer::release() {
    return root.asUnknown()->release();
}

void ServerRootComponent::onIdle(int64 now) {
    checkClientTimeouts();
    serveWaitingSubscriptions();
    // A description that may no longer be sent again gives its memory back.
    const int64 t = this->now();
    // Uses the same test as codedDescription, turned round, so nothing that could still be sent is
    // dropped. The last condition covers a clock that went back: an entry made at 500 and looked
    // at when the time is 499 is discarded.
    std::erase_if(descriptions, [&](const CodedDescription& d) {
        return d.changes != treeChanges || t - d.madeAt >= kDescriptionReuse || t < d.madeAt;
    });
    ServerComponent::onIdle(now);
}

// An empty path names the root itself; other paths are looked up among the nodes below it.
IUnknown* ServerRootComponent::findComponent(const String& path) {
    if (path.isEmpty())
        return asUnknown();
    return findNodeByPath(path);
}

// Fills attribute lists with the description. encodeSynchronize writes the same description
// straight to text, so a change to one form has to be made in the other too.
void ServerRootComponent::makeSynchronize(MessageAttributes& message) {
    writeDescription(message, this);
}

// The encoded description is shared by the clients that use the same code, so sender and receiver
// are written into its header anew before each send. If encoding fails nothing is sent, but
// afterPacket still runs.
void ServerRootComponent::synchronizeClient(ClientRecord& client) {
    if (EncodedMessage* encoded = codedDescription(chooseMessageCode(client.encoding, messageCode))) {
        encoded->packet.header.sender = serverId;
        encoded->packet.header.receiver = client.clientId;
        send(encoded->getHeader(), 0);
    }
    afterPacket();
}

// Keeps at most one encoded description per message code and makes it again once the tree has
// changed or the reuse time is over. The result stays owned by descriptions: use it at once, since
// a later call or onIdle may erase it. Returns null, and keeps nothing, when encoding fails.
EncodedMessage* ServerRootComponent::codedDescription(uint32 code) {
    const int64 t = now();
    auto it = std::find_if(descriptions.begin(), descriptions.end(),
                           [&](const CodedDescription& d) { return d.code == code; });
    if (it != descriptions.end() && it->changes == treeChanges && t - it->madeAt < kDescriptionReuse &&
        t >= it->madeAt)
        return it->encoded.get();
    if (it != descriptions.end())
        descriptions.erase(it);
    auto encoded = std::make_unique<EncodedMessage>();
    if (!encodeSynchronize(*encoded, code).isEncoded())
        return nullptr;
    // The time was read before encoding, so the age of an entry includes the time spent making it.
    descriptions.push_back({code, treeChanges, t, std::move(encoded)});
    return descriptions.back().encoded.get();
}

void ServerRootComponent::synchronizeAll() {
    noteTreeChanged();
    // Each code is encoded afresh here; the descriptions kept for single clients are neither used
    // nor filled.
    broadcastCoded([&](EncodedMessage& out, uint32 code) { return encodeSynchronize(out, code).isEncoded(); });
}

// A target that is not a ServerComponent is refused outright; otherwise the component itself
// decides which of its methods may be called.
bool ServerRootComponent::isMethodAllowed(IUnknown* target, const CString& method) {
    auto* component = nativeCast<ServerComponent>(target);
    return component && component->isRemoteMethodAllowed(method);
}

void ServerRootComponent::sendParameter(IParameter* parameter, const IMessage& message) {
    if (!parameter->isFlag(ParamFlags::kPublic))
        return;
    // Comes before the test for clients: a kept description contains parameter values, so it must
    // count as outdated even when nobody is connected to receive this change.
    noteTreeChanged();
    if (clients.empty())
        return;
    String pathText;
    if (auto* owner = nativeCast<ServerComponent>(parameter->getController()))
        owner->getParamPath(pathText, parameter);
    // path is a view into pathAscii, which therefore has to live until the last packet below is
    // built.
    const MutableCString pathAscii(pathText, Encoding::kASCII);
    const std::string_view path(pathAscii.text());

    // Any message other than a range change is answered with the current value, whatever the
    // message was.
    if (!isMessageID(message, ParamSignals::kRangeChanged)) {
        ParamValuePacket packet;
        sendToAll(buildParamValuePacket(packet, path, parameter, true), 0);
        return;
    }
    switch (parameter->getType()) {
        case ParamType::kList: {
            ListPacket packet;
            buildParamListPacket(packet, path, parameter);
            sendToAll(&packet.param.header, 0);
            break;
        }
        case ParamType::kColor: {
            // A palette travels as an encoded message, unlike the lists and ranges, which have
            // packets of their own. Without a palette, or if encoding fails, clients are told
            // nothing.
            AutoPtr<AttributeQueue> palette = exportPalette(parameter);
            if (!palette)
                break;
            MessageAttributes update(MessageName::kUpdatePalette);
            update.setString(MessageKey::kParam, pathText);
            update.setObject(MessageKey::kColors, palette.get(), IAttributeList::kShare);
            EncodedMessage encoded;
            if (encodeMessagePacket(encoded, update, messageCode).isEncoded())
                sendToAll(encoded.getHeader(), 0);
            break;
        }
        default: {
            RangePacket packet;
            buildParamRangePacket(packet, path, parameter);
            sendToAll(&packet.param.header, 0);
            break;
        }
    }
}

void ServerRootComponent::onParamPacket(const ParamPacket& packet) {
    const std::string_view path = readPacketText(packet.path, sizeof packet.path);
    IParameter* parameter = findParameterByPath(path.data(), int32(path.size()));
    if (!parameter || !parameter->isFlag(ParamFlags::kPublic) || parameter->isFlag(ParamFlags::kReadOnly))
        return;
    ClientRecord* client = findClient(packet.header.sender);
    if (!client)
        return;
    // The end of an edit is let through even for a disabled parameter. If the parameter was
    // disabled in the middle of a drag, dropping the end would leave kRemoteEditing set and block
    // later edits by clients.
    const bool editEnds = packet.header.code == PacketCode::kEP && !(packet.flags & kParamPacketEditBegins);
    if (!parameter->isEnabled() && !editEnds)
        return;
    // Reached only by packets that passed every test above, so a packet with an unknown path or
    // for a read-only parameter does not count as a sign of life.
    client->lastSeen = now();
    applyParamPacket(packet, parameter);
}

// The header code alone decides which packet struct the data is read as, so the caller must pass
// storage that holds the whole struct. Flags and sender are expected to be checked already, as
// onParamPacket does.
void ServerRootComponent::applyParamPacket(const ParamPacket& packet, IParameter* parameter) {
    switch (packet.header.code) {
        case PacketCode::kVP: {
            const auto& value = reinterpret_cast<const ValuePacket&>(packet);
            ParamAccessor(parameter).setCurvedValue(receivedPosition(value.value), true);
            break;
        }
        case PacketCode::kCP: {
            const auto& color = reinterpret_cast<const ColorPacket&>(packet);
            // A parameter that does not offer IColorParam ignores the colour.
            if (auto colorParam = adopt(queryInterfaceOf<IColorParam>(parameter)))
                colorParam->setColor(Color(color.color), true);
            break;
        }
        case PacketCode::kSP: {
            const auto& text = reinterpret_cast<const StringPacket&>(packet);
            // The copy supplies the terminating zero that fromUTF8 needs; a string_view does not
            // promise one.
            const std::string utf8(readPacketText(text.text, sizeof text.text));
            parameter->fromString(String::fromUTF8(utf8.c_str()), true);
            break;
        }
        case PacketCode::kEP:
            if (packet.flags & kParamPacketEditBegins)
                beginRemoteEdit(parameter, packet.header.sender);
            else
                endRemoteEdit(parameter);
            break;
        case PacketCode::kIP:
            stepParameter(parameter, reinterpret_cast<const IncrementPacket&>(packet).steps);
            break;
        case PacketCode::kMP: {
            const auto& menu = reinterpret_cast<const MenuPacket&>(packet);
            // The text goes as an event to the controller of the original parameter, not to the
            // parameter that the path named. A controller that takes no such events drops it.
            IParameter* original = parameter->getOriginal();
            auto handler = adopt(queryInterfaceOf<IParamEventHandler>(original ? original->getController() : nullptr));
            if (!handler)
                break;
            const std::string utf8(readPacketText(menu.text, sizeof menu.text));
            ParamEvent event;
            event.type = ParamEvent::kMenuText;
            event.value = String::fromUTF8(utf8.c_str());
            event.value.share();
            handler->onParamEvent(original, event);
            break;
        }
        default:
            break;
    }
}

// One remote edit per parameter at a time: if client 5 is editing, a begin from client 7 is
// ignored and the entry stays with client 5. The entry records who began, so that onClientDetached
// can end the edit if that client goes away.
void ServerRootComponent::beginRemoteEdit(IParameter* parameter, uint32 clientId) {
    if (parameter->isFlag(ParamFlags::kRemoteEditing))
        return;
    parameter->setFlag(ParamFlags::kRemoteEditing, true);
    parameter->beginEdit();
    openEdits.push_back({clientId, share(parameter)});
}

void ServerRootComponent::endRemoteEdit(IParameter* parameter) {
    if (parameter->isFlag(ParamFlags::kRemoteEditing)) {
        // The flag is cleared after endEdit, so whatever endEdit triggers still sees the parameter
        // as remotely edited.
        parameter->endEdit();
        parameter->setFlag(ParamFlags::kRemoteEditing, false);
    }
    std::erase_if(openEdits, [&](const OpenEdit& edit) { return edit.parameter.get() == parameter; });
}

void ServerRootComponent::onClientDetached(ClientRecord& client) {
    // The parameters are collected first because endRemoteEdit erases from openEdits, which would
    // break a loop over it. The references in this list also keep each parameter alive once its
    // entry is gone.
    std::vector<AutoPtr<IParameter>> left;
    for (const OpenEdit& edit : openEdits)
        if (edit.clientId == client.clientId)
            left.push_back(edit.parameter);
    for (const AutoPtr<IParameter>& parameter : left)
        endRemoteEdit(parameter.get());
}

void ServerRootComponent::notify(ISubject* subject, const IMessage& message) {
    const MessageAttributes* attributes = castToMessageAttributes(message);
    if (attributes && isMessageID(message, MessageName::kSynchronize)) {
        ClientRecord* client = findClient(receivedUint32(attributes->getSender()));
        if (!client)
            return;
        // The id is kept and the record looked up again afterwards, because applying the
        // description can run code that changes the clients and leaves the old pointer invalid.
        const uint32 id = client->clientId;
        readDescription(*attributes, this);
        if ((client = findClient(id)) != nullptr)
            client->lastSeen = now();
        return;
    }
    if (attributes && isMessageID(message, MessageName::kUpdateMenu)) {
        handleMenuMessage(*attributes, false);
        return;
    }
    if (attributes && isMessageID(message, MessageName::kInvokeMenu)) {
        handleMenuMessage(*attributes, true);
        return;
    }
    ServerComponent::notify(subject, message);
}

// Serves both menu requests, and only for subscribed senders. The flags are tested on the
// parameter the client named, while the menu is built for its original. A read-only parameter may
// still show its menu but not have an item invoked.
void ServerRootComponent::handleMenuMessage(const MessageAttributes& message, bool invoke) {
    const uint32 sender = receivedUint32(message.getSender());
    if (!isSubscribed(sender))
        return;
    String name;
    message.getString(MessageKey::kParamName, name);
    IParameter* parameter = findParameterByPath(name);
    IParameter* original = parameter ? parameter->getOriginal() : nullptr;
    // A peer sees and changes only what is public, and never what is read-only.
    if (!original || !parameter->isFlag(ParamFlags::kPublic) ||
        (invoke && parameter->isFlag(ParamFlags::kReadOnly)))
        return;
    if (invoke) {
        invokeParamMenu(original, message.getCString(MessageKey::kCommandCategory, Encoding::kASCII),
                        message.getCString(MessageKey::kCommandName, Encoding::kASCII));
        return;
    }
    MessageAttributes reply(MessageName::kUpdateMenu);
    // The reply repeats the name exactly as received, so the client can match it to its request;
    // it goes to that sender alone.
    reply.setString(MessageKey::kParamName, name);
    if (writeParamMenu(original, reply))
        sendMessage(reply, messageCode, sender);
}

namespace {

// The menu that the parameter-menu object builds for the parameter; holder keeps it alive.
IMenu* buildParamMenu(IParameter* parameter, AutoPtr<IParamMenu>& holder) {
    holder = createPlugInInstance<IParamMenu>(MenuClassID::kParamMenu);
    if (!holder)
        return nullptr;
    // The parameter must be set before the menu is asked for, as the menu is built for it.
    holder->setParameter(parameter);
    return holder->getMenu(0);
}

}  // namespace

bool ServerRootComponent::writeParamMenu(IParameter* parameter, MessageAttributes& reply) {
    AutoPtr<IParamMenu> holder;
    IMenu* menu = buildParamMenu(parameter, holder);
    if (!menu)
        return false;
    menu->write(reply);
    return true;
}

// The menu is built anew for each call and the item found by category and name, so nothing has to
// be remembered between showing a menu and invoking from it. Returns false when no menu can be
// built.
bool ServerRootComponent::invokeParamMenu(IParameter* parameter, const CString& category, const CString& name) {
    AutoPtr<IParamMenu> holder;
    IMenu* menu = buildParamMenu(parameter, holder);
    return menu && menu->invokeItem(menu->findItem(category, name));
}

}  // namespace Quorix
