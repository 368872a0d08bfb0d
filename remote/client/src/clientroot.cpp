// ClientRootComponent: local changes to packets, the server's packets and messages to the
// tree, descriptions both ways, menus and palettes.
#include "quorix/client/clientroot.h"

#include <cstring>
#include <string>

#include "quorix/component/runtimeenvironment.h"
#include "quorix/object/attributequeue.h"
#include "quorix/object/formatter.h"
#include "quorix/object/message.h"
#include "quorix/params/curvedvalue.h"
#include "quorix/params/listparam.h"
#include "quorix/params/objectparams.h"
#include "quorix/params/paramcurve.h"
#include "quorix/params/parammenu.h"
#include "quorix/protocol/paramcodec.h"

namespace Quorix {

namespace {

// Sends "InvokeMenu" for the menu of one parameter when the user chooses an item.
class ClientMenuHandler : public Object, public ICommandHandler {
public:
    // The handler keeps the path and not the parameter, so a command chosen later depends on
    // nothing but the root and this text.
    ClientMenuHandler(ClientRootComponent* root, const String& path) : root(share(root)), path(path) {}

    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, ICommandHandler)
        return Object::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Object)

    bool checkCommandCategory(const CommandMsg&) override { return true; }
    // Nothing is carried out here: the chosen item goes to the server as its category and name. A
    // check-only call is answered with true and sends nothing, so asking whether an item is
    // available has no effect on the server.
    bool interpretCommand(const CommandMsg& command) override {
        if (!command.isCheckOnly())
            root->sendMenuCommand(path, command.category, command.name);
        return true;
    }

private:
    // An owning pointer, because the user may choose an item long after notify, which created the
    // handler, has returned.
    AutoPtr<ClientRootComponent> root;
    String path;
};

// A finite number of a range list, 0 when missing; false when it is not finite.
bool rangeNumber(Attributes& range, const char* key, float& out) {
    Variant value;
    out = 0.f;
    if (!range.getAttribute(value, key))
        return true;
    double number = 0;
    // A value of another type, such as a string, is not refused: number stays 0 and the result is
    // true, just as for a missing key.
    if (value.isInt() || value.isFloat()) {
        if (!readFiniteNumber(value, number))
            return false;
    }
    out = saturateToFloat(number);
    return true;
}

std::string rangeName(Attributes& range, const char* key) {
    return std::string(range.getCString(key, Encoding::kASCII).text());
}

// The list entries of a description for a list parameter: an inline queue, or the index of a
// named queue of the shared strings.
AttributeQueue* describedEntries(const Variant& entry, AttributeQueue* shared) {
    if (entry.isObject())
        return nativeCast<AttributeQueue>(entry.objectValue());
    // An index means nothing without the shared strings, so such an entry yields null and the
    // caller leaves the list as it is.
    if (!shared || !(entry.isInt() || entry.isFloat()))
        return nullptr;
    double number;
    // The range is checked before the cast, since converting a double that does not fit into int32
    // is undefined. With three queues, 2.7 passes and selects queue 2, while 3 and -1 are refused.
    if (!readFiniteNumber(entry, number) || number < 0 || number >= double(shared->count()))
        return nullptr;
    const Variant& item = shared->valueAt(int32(number));
    return item.isObject() ? nativeCast<AttributeQueue>(item.objectValue()) : nullptr;
}

void setListEntries(IParameter* parameter, AttributeQueue& entries) {
    auto list = adopt(queryInterfaceOf<IListParameter>(parameter));
    if (!list)
        return;
    // The old entries go first, so that a repeated description replaces the list instead of
    // extending it.
    list->removeAll();
    for (int32 i = 0; i < entries.count(); i++)
        list->appendString(entries.valueAt(i).asString(), -1);
}

}  // namespace

DEFINE_CLASS(ClientRootComponent, RemoteComponent)

ClientRootComponent::ClientRootComponent(const String& name) : RemoteComponent(name) {
    setTicking(true);  // the keep-alive
    HostAppInfo info;
    if (RuntimeEnvironment::getHostAppInfo(info)) {
        setClientName(info.title);
        setClientInternalName(info.applicationId);
    }
}

// Only the two names are handed to ComponentClient, whose constructor registers the copy as a
// packet handler of its own. The subscription and the recent changes of the original are not
// carried over.
ClientRootComponent::ClientRootComponent(const ClientRootComponent& other)
    : RemoteComponent(other), ComponentClient(other.clientName, other.clientInternalName) {}

ClientRootComponent::~ClientRootComponent() {
    readerCache.reset();  // it may hold parts of the tree
}

// Builds the path by which the server knows the parameter. It stays empty when the parameter's
// controller is not a RemoteComponent.
MutableCString ClientRootComponent::getPacketPath(IParameter* parameter) {
    String path;
    if (auto* owner = nativeCast<RemoteComponent>(parameter->getController()))
        owner->getParamPath(path, parameter);
    return MutableCString(path, Encoding::kASCII);
}

// This may run on every idle pass because sendKeepAlive itself holds back until kKeepAliveInterval
// has gone by.
void ClientRootComponent::onIdle(int64 now) {
    sendKeepAlive();
    RemoteComponent::onIdle(now);
}

// A value is counted only when the network took it: isRecent compares the sent values with their
// echoes, and one that never left would be waited for in vain. onParamTransfer is told in either
// case, with true for the outgoing direction.
void ClientRootComponent::sendValue(IParameter* parameter, const MutableCString& path, PacketHeader* packet) {
    if (sendPacket(packet) == Nembra::kResultOk)
        countSent(parameter);
    onParamTransfer(String::fromASCII(path.text()), parameter, true);
}

// The result is true whether or not a packet goes out; private parameters and a suspended
// component just send nothing.
bool ClientRootComponent::paramChanged(IParameter* parameter) {
    if (!parameter->isFlag(ParamFlags::kPublic) || isSuspended())
        return true;
    const MutableCString path = getPacketPath(parameter);
    ParamValuePacket packet;
    sendValue(parameter, path, buildParamValuePacket(packet, path.text(), parameter, false));
    return true;
}

// Brackets an edit by the user. The flag makes onParamPacket ignore the server's values while the
// parameter is held, and the table entry made by beginChange lets sendValue count what is sent. At
// the end recordChange starts the time during which late echoes are still held back.
void ClientRootComponent::paramEdit(IParameter* parameter, bool begin) {
    if (!parameter->isFlag(ParamFlags::kPublic))
        return;
    parameter->setFlag(ParamFlags::kRemoteEditing, begin);
    if (begin)
        beginChange(parameter);
    else
        recordChange(parameter);
    // Only the notice to the server depends on these conditions. The flag and the table above are
    // kept up regardless, as they guard the local value.
    if (sendEditPackets && !isSuspended()) {
        ParamPacket packet;
        buildEditPacket(packet, getPacketPath(parameter).text(), begin);
        sendPacket(&packet.header);
    }
}

void ClientRootComponent::onParamEvent(IParameter* parameter, const ParamEvent& event) {
    if (!parameter->isFlag(ParamFlags::kPublic) || isSuspended())
        return;
    const MutableCString path = getPacketPath(parameter);
    if (event.type == ParamEvent::kSendValue) {
        // With the flag cleared, onParamPacket no longer drops the server's packets for this
        // parameter outright; unmarked numbers can still be held back by the recent-change table.
        parameter->setFlag(ParamFlags::kRemoteEditing, false);
        if (parameter->getType() == ParamType::kColor) {
            ColorPacket packet;
            // The parameter's present color is sent; the value in the event is not used for
            // colors.
            buildColorPacket(packet, path.text(), 0, exportColor(parameter));
            sendValue(parameter, path, &packet.param.header);
        } else {
            ParamAccessor accessor(parameter);
            ValuePacket packet;
            // The packet carries a position along the parameter's curve, not the plain value, so
            // the value is normalized first and then curved. onParamPacket goes the other way with
            // setCurvedValue.
            buildValuePacket(packet, path.text(), 0,
                             receivedPosition(accessor.normalizedToCurved(parameter->valueToNormalized(event.value))));
            sendValue(parameter, path, &packet.param.header);
        }
    } else if (event.type == ParamEvent::kUpdateMenu && parameter->getType() == ParamType::kString) {
        // This is just the request. The menu arrives later as a kUpdateMenu message, which notify
        // turns into a menu with a ClientMenuHandler.
        MessageAttributes request(MessageName::kUpdateMenu);
        request.setCString(MessageKey::kParamName, path, Encoding::kASCII);
        sendMessage(request, PacketCode::kMJ);
    }
}

void ClientRootComponent::onParamPacket(const ParamPacket& packet) {
    const std::string pathText(readPacketText(packet.path, sizeof packet.path));
    const String path = String::fromASCII(pathText.c_str());
    IParameter* parameter = findParameterByPath(path);
    if (!parameter || !parameter->isFlag(ParamFlags::kPublic))
        return;
    ParamAccessor accessor(parameter);
    // The code decides which packet layout the casts below assume. They rely on onPacket, which
    // hands on a packet only after checkPacket has accepted it.
    switch (packet.header.code) {
        case PacketCode::kVP: {
            const int32 type = parameter->getType();
            const bool number = type == ParamType::kInteger || type == ParamType::kFloat;
            // Echoes are counted before the editing check below, because those of a running drag
            // arrive while the flag is still set. Counted after it they would be missed, and
            // isRecent would go on waiting for them after the release.
            if (number && !(packet.flags & kParamPacketTransmitMark))
                countEcho(parameter);
            // While the user holds the parameter the whole packet is dropped, including its
            // enabled state.
            if (parameter->isFlag(ParamFlags::kRemoteEditing))
                return;
            if (number) {
                // A marked value is taken at once and ends the protection of the parameter. An
                // unmarked one is treated as an echo: if a drag sent 0.2, 0.5 and 0.8, the echo of
                // 0.2 that arrives after the release would otherwise pull the control back.
                if (packet.flags & kParamPacketTransmitMark)
                    forgetChange(parameter);
                else if (isRecentlyChanged(parameter))
                    return;
            }
            accessor.setCurvedValue(receivedPosition(reinterpret_cast<const ValuePacket&>(packet).value), false);
            onParamTransfer(path, parameter, false);
            break;
        }
        case PacketCode::kSP: {
            const auto& text = reinterpret_cast<const StringPacket&>(packet);
            const std::string utf8(readPacketText(text.text, sizeof text.text));
            parameter->fromString(String::fromUTF8(utf8.c_str()), false);
            onParamTransfer(path, parameter, false);
            break;
        }
        case PacketCode::kCP:
            if (auto colorParam = adopt(queryInterfaceOf<IColorParam>(parameter)))
                colorParam->setColor(Color(reinterpret_cast<const ColorPacket&>(packet).color), false);
            onParamTransfer(path, parameter, false);
            break;
        case PacketCode::kRP: {
            const auto& range = reinterpret_cast<const RangePacket&>(packet);
            // The range comes before the value, because the position is converted with the limits
            // and the curve the parameter has at that moment.
            applyRangePacket(parameter, range);
            accessor.setCurvedValue(receivedPosition(range.value), false);
            break;
        }
        case PacketCode::kLP: {
            const auto& list = reinterpret_cast<const ListPacket&>(packet);
            if (auto entries = adopt(queryInterfaceOf<IListParameter>(parameter))) {
                // The entries are replaced before the position is set, so that the position refers
                // to the new list.
                entries->removeAll();
                for (const std::string& entry : splitListText(list))
                    entries->appendString(String::fromUTF8(entry.c_str()), -1);
            }
            accessor.setCurvedValue(receivedPosition(list.value), false);
            break;
        }
        default:
            // An unknown code returns here and so leaves the enabled state below untouched.
            return;
    }
    parameter->enable((packet.flags & kParamPacketDisabled) == 0);
}

// Serves both range packets and the ranges in descriptions, which readDescription packs into the
// same structure. It does not set the value; the callers do that afterwards, once the new limits
// are in force.
void ClientRootComponent::applyRangePacket(IParameter* parameter, const RangePacket& packet) {
    parameter->setMin(Variant(double(packet.minimum)));
    parameter->setMax(Variant(double(packet.maximum)));
    parameter->setDefault(Variant(double(packet.defaultValue)));

    const std::string unitName(readPacketText(packet.unitName, sizeof packet.unitName));
    AutoPtr<IFormatter> formatter;
    // An empty unit name leaves the formatter null, and setFormatter is still called with it, so
    // the formatter of an earlier range is not kept. The curve below is treated alike.
    if (!unitName.empty())
        formatter = adopt(FormatterFactory::createFormatter(unitName.c_str()));
    if (auto range = adopt(queryInterfaceOf<IFormatterRange>(formatter.get())))
        range->setRange(Variant(double(packet.minimum)), Variant(double(packet.maximum)));
    parameter->setFormatter(formatter.get());

    const std::string curveName(readPacketText(packet.curveName, sizeof packet.curveName));
    AutoPtr<IParamCurve> curve;
    if (!curveName.empty())
        curve = adopt(ParamCurve::createCurve(curveName.c_str()));
    // The middle value matters to an interpolator curve alone; other curves are set as they were
    // created.
    if (auto* interpolatorCurve = nativeCast<InterpolatorCurve>(curve.get()))
        interpolatorCurve->setRange(packet.minimum, packet.maximum, packet.mid);
    parameter->setCurve(curve.get());

    // Called last, when limits, formatter and curve all belong to the new range.
    if (auto* plain = nativeCast<Parameter>(parameter))
        plain->rangeChanged();
}

// Works in two passes: the colors are first collected and checked, and only then is the palette
// changed. A parameter without a palette provider, or a value that is not a queue, changes
// nothing.
void ClientRootComponent::applyPalette(IParameter* parameter, const Variant& colors) {
    auto* queue = colors.isObject() ? nativeCast<AttributeQueue>(colors.objectValue()) : nullptr;
    auto provider = adopt(queryInterfaceOf<IPaletteProvider>(parameter));
    if (!queue || !provider)
        return;
    std::vector<uint32> values;
    for (int32 i = 0; i < queue->count(); i++) {
        const Variant& value = queue->valueAt(i);
        double number;
        // One number that is not finite rejects the whole list, while the old palette is still
        // complete.
        if ((value.isInt() || value.isFloat()) && !readFiniteNumber(value, number))
            return;
        values.push_back(receivedColor(value));
    }
    auto palette = adopt(queryInterfaceOf<IColorPalette>(provider->getPalette()));
    // An existing palette is refilled in place. A new one is handed to the provider only after it
    // has been filled, so setPalette sees the finished colors.
    const bool fresh = !palette;
    if (fresh)
        palette = adopt(CreateColorPalette());
    if (!palette)
        return;
    palette->removeAll();
    for (uint32 color : values)
        palette->addColor(Color(color));
    if (fresh)
        provider->setPalette(palette.get());
}

// Null when the message has no shared part or no strings in it; describedEntries then accepts
// inline queues only.
AttributeQueue* ClientRootComponent::getSharedStrings(const Attributes& message) {
    Attributes* shared = message.getAttributes(DescriptionKey::kShared);
    return shared ? nativeCast<AttributeQueue>(shared->getObject(DescriptionKey::kStrings)) : nullptr;
}

// Applies one level of a description and calls itself for the children. The shared strings sit in
// the outermost message, so the same queue is passed down through the levels. Lists that are
// absent are skipped, and names that match no public parameter are ignored.
void ClientRootComponent::readDescription(ClientRootComponent* root, RemoteComponent* component,
                                          const Attributes& description, AttributeQueue* shared) {
    Attributes* values = description.getAttributes(DescriptionKey::kValues);
    Attributes* states = description.getAttributes(DescriptionKey::kStates);
    Attributes* strings = description.getAttributes(DescriptionKey::kStrings);
    Attributes* ranges = description.getAttributes(DescriptionKey::kRanges);

    for (int32 i = 0; values && i < values->countAttributes(); i++) {
        AttributeEntry* entry = values->getAttributeAt(i);
        const CString& name = entry->getName();
        IParameter* parameter = component->getParameters().findParameter(name);
        if (!parameter || !parameter->isFlag(ParamFlags::kPublic))
            continue;
        const Variant& value = entry->getValue();
        if (value.isInt() || value.isFloat()) {
            double number;
            // A number that is not finite skips the parameter altogether, so its limits and its
            // enabled state stay as well.
            if (!readFiniteNumber(value, number))
                continue;
            // Only a mutable parameter takes entries, colors and limits from the server; the
            // others keep their own and take just the value. This comes before the value, since a
            // position is converted with the limits in force.
            if (parameter->isFlag(ParamFlags::kMutable)) {
                Variant described;
                if (parameter->getType() == ParamType::kList && strings && strings->getAttribute(described, name))
                    if (AttributeQueue* entries = describedEntries(described, shared))
                        setListEntries(parameter, *entries);
                // The ranges list holds two kinds of entry under a parameter's name: a queue of
                // colors for a color parameter, and an attribute list with limits, curve and
                // units.
                if (parameter->getType() == ParamType::kColor && ranges && ranges->getAttribute(described, name))
                    applyPalette(parameter, described);
                if (Attributes* range = ranges ? ranges->getAttributes(name) : nullptr) {
                    float minimum, maximum, defaultValue, mid;
                    // If one of the four numbers is not finite the old range stays whole. A
                    // missing one counts as 0 and does not prevent the change.
                    if (rangeNumber(*range, RangeKey::kMin, minimum) && rangeNumber(*range, RangeKey::kMax, maximum) &&
                        rangeNumber(*range, RangeKey::kDefault, defaultValue) &&
                        rangeNumber(*range, RangeKey::kMid, mid)) {
                        RangePacket packet;
                        // Packed as a range packet so that both ways share applyRangePacket. The
                        // empty path and the two zeros are not read there; the value is set
                        // further down.
                        buildRangePacket(packet, "", 0, 0.f, minimum, maximum, mid, defaultValue,
                                         rangeName(*range, RangeKey::kCurve), rangeName(*range, RangeKey::kUnits));
                        applyRangePacket(parameter, packet);
                    }
                }
            }
            if (parameter->getType() == ParamType::kColor) {
                if (auto colorParam = adopt(queryInterfaceOf<IColorParam>(parameter)))
                    colorParam->setColor(Color(receivedColor(value)), false);
            } else {
                ParamAccessor(parameter).setCurvedValue(receivedPosition(number), false);
            }
        } else if (value.isString()) {
            parameter->fromString(value.asString(), false);
        } else {
            continue;
        }
        Variant state;
        // Bit 0 of the state means disabled: 1 and 3 disable the parameter, 0 and 2 enable it. A
        // parameter without a state is enabled.
        const bool disabled = states && states->getAttribute(state, name) && (state.asLargeInt() & 1) != 0;
        parameter->enable(!disabled);
    }

    Attributes* children = description.getAttributes(DescriptionKey::kChildren);
    for (int32 i = 0; children && i < children->countAttributes(); i++) {
        AttributeEntry* entry = children->getAttributeAt(i);
        auto* child = dynamic_cast<RemoteComponent*>(
            component->findChildNode(String::fromASCII(entry->getName().text())));
        Attributes* childDescription =
            entry->getValue().isObject() ? nativeCast<Attributes>(entry->getValue().objectValue()) : nullptr;
        if (!child || !childDescription)
            continue;
        // The class is settled before the content is read, because values put into the old
        // component would be lost with it. The result replaces the pointer, as the old child may
        // be gone, and null skips the branch.
        if (child->isMutable())
            child = checkClass(root, child, *childDescription);
        if (child)
            readDescription(root, child, *childDescription, shared);
    }
}

RemoteComponent* ClientRootComponent::checkClass(ClientRootComponent* root, RemoteComponent* component,
                                                 const Attributes& description) {
    return checkClassText(root, component, description.getCString(DescriptionKey::kClassId, Encoding::kASCII));
}

// Returns the component itself when its class already matches, otherwise the replacement, or null
// if there is none. Callers must go on with the result and drop the pointer they passed in.
RemoteComponent* ClientRootComponent::checkClassText(ClientRootComponent* root, RemoteComponent* component,
                                                     const CString& classIdText) {
    UID classId;
    classId.scan(classIdText.text());
    if (classId == component->getClassID())
        return component;
    // The path is taken first: after the replacement the old component can no longer be asked for
    // its place in the tree.
    String path;
    component->getComponentPath(path);
    RemoteComponent* replaced = RemoteComponent::replaceComponent(component, classId);
    if (replaced && root) {
        root->structureRevision++;
        root->onComponentReplaced(path, classId);
    }
    return replaced;
}

// Writes the public values of a component and of those below it. The result says whether anything
// was written, which lets branches without public parameters be left out.
bool ClientRootComponent::writeValues(Attributes& out, RemoteComponent* component) {
    auto values = adopt(new Attributes);
    if (!values)
        return false;
    ParamContainer& parameters = component->getParameters();
    for (int32 i = 0; i < parameters.countParameters(); i++) {
        IParameter* parameter = parameters.getParameterAt(i);
        if (!parameter->isFlag(ParamFlags::kPublic))
            continue;
        writeDescribedValue(*values, parameter);
    }
    const bool wroteValues = !values->isEmpty();
    if (wroteValues)
        out.setObject(DescriptionKey::kValues, values.get(), IAttributeList::kShare);
    // Kept as a statement of its own: placed behind the || of the return, it would be skipped for
    // a component with values, and its children would be missing.
    const bool wroteChild =
        writeChildDescriptions(out, component->countChildren(), [&](Attributes& list, int32 i, MutableCString& name) {
            auto* child = dynamic_cast<RemoteComponent*>(nativeObjectCast(component->getChildAt(i)));
            if (!child || !writeValues(list, child))
                return false;
            name = MutableCString(child->getName(), Encoding::kASCII);
            return true;
        });
    // A component without values of its own still counts when a descendant has some; otherwise the
    // parent would leave out the branch that leads to them.
    return wroteValues || wroteChild;
}

void ClientRootComponent::sendSynchronize() {
    MessageAttributes message(MessageName::kSynchronize);
    writeValues(message, this);
    sendMessage(message, getMessageCode());
}

// An empty address means the root itself, so a message without one is delivered to this
// component's notify.
IUnknown* ClientRootComponent::findComponent(const String& url) {
    if (url.isEmpty())
        return asUnknown();
    return findNodeByPath(url);
}

void ClientRootComponent::applySynchronize(const MessageAttributes* message) {
    if (message)
        readDescription(this, this, *message, getSharedStrings(*message));
    else
        applyDescribingText();
}

void ClientRootComponent::onParamTransfer(const String&, IParameter*, bool) {}
void ClientRootComponent::onComponentReplaced(const String&, const UID&) {}

void ClientRootComponent::onMenuReceived(IParameter* parameter, IMenu* menu) {
    // Delivered later from the event loop: the message keeps the menu.
    if (auto* subject = nativeCast<Parameter>(parameter))
        subject->signal(Message("updateMenu", Variant(static_cast<IUnknown*>(menu)).share()));
}

// The path that came with the menu goes back unchanged, so the server can match the command to the
// parameter it sent the menu for.
void ClientRootComponent::sendMenuCommand(const String& path, const CString& category, const CString& name) {
    MessageAttributes command(MessageName::kInvokeMenu);
    command.setString(MessageKey::kParamName, path);
    command.setCString(MessageKey::kCommandCategory, category, Encoding::kASCII);
    command.setCString(MessageKey::kCommandName, name, Encoding::kASCII);
    sendMessage(command, PacketCode::kMJ);
}

// Takes the server's messages that handleMessage does not deal with itself. Messages without
// attributes go to RemoteComponent; an attribute message with an identifier not listed here is
// ignored.
void ClientRootComponent::notify(ISubject* subject, const IMessage& message) {
    const MessageAttributes* attributes = castToMessageAttributes(message);
    if (!attributes) {
        RemoteComponent::notify(subject, message);
        return;
    }
    if (isMessageID(message, MessageName::kSynchronize)) {
        applySynchronize(attributes);
        // The revision moves on even if no component was replaced, because limits, lists and
        // values may have changed.
        structureRevision++;
    } else if (isMessageID(message, MessageName::kSynchronizePart)) {
        String part;
        attributes->getString(MessageKey::kPart, part);
        auto* component = dynamic_cast<RemoteComponent*>(nativeObjectCast(findNodeByPath(part)));
        // The root is excluded from replacement: it is the object running this code and holds the
        // connection. A replacement that fails leaves null, and the description is then not read.
        if (component && component != this && component->isMutable())
            component = checkClass(this, component, *attributes);
        if (component)
            readDescription(this, component, *attributes, getSharedStrings(*attributes));
        structureRevision++;
    } else if (isMessageID(message, MessageName::kUpdateMenu)) {
        String path;
        attributes->getString(MessageKey::kParamName, path);
        IParameter* parameter = findParameterByPath(path);
        if (!parameter || !nativeCast<Parameter>(parameter))
            return;
        auto menu = createPlugInInstance<IMenu>(MenuClassID::kMenu);
        // The menu is read completely before it gets its handler and is passed on, so an
        // unreadable one is never shown to the parameter's observers.
        if (!menu || !menu->read(*attributes->getAttributes()))
            return;
        menu->setHandler(adopt(new ClientMenuHandler(this, path)).get());
        onMenuReceived(parameter, menu.get());
    } else if (isMessageID(message, MessageName::kUpdatePalette)) {
        String path;
        attributes->getString(MessageKey::kParam, path);
        IParameter* parameter = findParameterByPath(path);
        if (!parameter || !parameter->isFlag(ParamFlags::kPublic) || parameter->getType() != ParamType::kColor)
            return;
        Variant colors;
        readAttribute(*attributes, MessageKey::kColors, colors);
        // Without usable colors the variant holds no queue, and applyPalette returns without
        // touching the palette.
        applyPalette(parameter, colors);
    }
}

}  // namespace Quorix
