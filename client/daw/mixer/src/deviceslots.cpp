/*
 * Implements device and send slots on a mixer channel as local proxies for objects in a host,
 * keeping slot selection, the mixer's focused slot and the inspector's shown slot in step. Folders
 * turn a count parameter into a list and build item views from a theme form. User actions reach a
 * slot as parameter changes, method calls or menu commands, and go to the host as messages
 * carrying the slot's path. Focusing a device takes two passes: the first asks the host to edit
 * it, and a later one, once the host's focus node is that slot, completes the local selection.
 */
#include "tessaly/daw/mixer/deviceslots.h"

#include "quorix/client/clientroot.h"
#include "quorix/gui/contextmenu.h"
#include "quorix/gui/gui.h"
#include "quorix/object/localized.h"
#include "quorix/object/identifiers.h"
#include "quorix/protocol/messagenames.h"
#include "quorix/protocol/messages.h"
#include "tessaly/daw/mixer/focuscomponents.h"

namespace Tessaly {

namespace {

// Accepts null, so callers can pass the result of a tag lookup directly even when the slot lacks
// that parameter.
void setOn(IParameter* parameter, bool state) {
    if (parameter)
        parameter->setValue(Variant(int32(state ? 1 : 0)), true);
}

// A missing parameter reads as 0, which callers treat as off or as an empty count.
int32 valueOf(IParameter* parameter) {
    if (!parameter)
        return 0;
    Variant value;
    parameter->getValue(value);
    return value.asInt();
}

DAWSlotInspector* slotInspectorOf(DAWChannel* channel) {
    return channel ? channel->getSlotInspector() : nullptr;
}

}  // namespace

// The component's own path goes along as the URL, which tells the receiver which object the
// command is for. Without a client root the command is dropped and the caller is not told.
void sendHostCommand(RemoteComponent& component, const CString& category, const CString& name) {
    ClientRootComponent* root = component.getClientRoot();
    if (!root)
        return;
    MessageAttributes message(MessageName::kInvokeCommand);
    message.setCString(MessageKey::kUrl, component.getPathText(), Encoding::kASCII);
    message.setCString(MessageKey::kCommandCategory, category, Encoding::kASCII);
    message.setCString(MessageKey::kCommandName, name, Encoding::kASCII);
    root->sendMessage(message, PacketCode::kMJ);
}

// Resolves the path from the root of the tree that holds the component, not relative to the
// component. Gives null for an empty path or when the root is not a UniversalComponent.
IObjectNode* findNodeFromRoot(const ObjectNode& component, const String& path) {
    if (path.isEmpty())
        return nullptr;
    auto* root = nativeCast<UniversalComponent>(component.getRoot());
    return root ? root->findNodeByPath(path) : nullptr;
}

//------------------------------------------------------------------------------------------
// DAWDeviceFolder
//------------------------------------------------------------------------------------------

DEFINE_CLASS(DAWDeviceFolder, RemoteComponent)

DAWDeviceFolder::DAWDeviceFolder(const String& name) : RemoteComponent(name), CountedListModel(counted) {
    numDevicesParam = parameters.addInteger(0, 8, "numDevices", kNumDevicesTag);
    if (numDevicesParam)
        numDevicesParam->setFlag(ParamFlags::kReadOnly, true);
}

// The parameter is looked up by tag in this object's own list; copying the pointer from the other
// folder would leave this one writing to the other's parameter. The counted state is not taken
// over and gets bound in initialize().
DAWDeviceFolder::DAWDeviceFolder(const DAWDeviceFolder& other)
    : RemoteComponent(other), CountedListModel(counted), formName(other.formName) {
    numDevicesParam = parameters.getParameterByTag(kNumDevicesTag);
}

tresult DAWDeviceFolder::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IChannelItemModel)
    return RemoteComponent::queryInterface(iid, object);
}

tresult DAWDeviceFolder::initialize(IUnknown* context) {
    // Binding comes before the base initialize. Until countParam is set, notify() passes every
    // change on to the base class.
    counted.bind(*this);
    return RemoteComponent::initialize(context);
}

void DAWDeviceFolder::notify(ISubject* subject, const IMessage& message) {
    if (isMessageID(message, Signals::kChanged) && counted.countParam) {
        auto parameter = queryInterfacePtr<IParameter>(subject);
        // Compared by identity, so changes of other parameters still reach the base class. A count
        // change is fully handled here and is not forwarded.
        if (parameter && parameter.get() == counted.countParam) {
            onCountChanged();
            return;
        }
    }
    RemoteComponent::notify(subject, message);
}

void DAWDeviceFolder::onCountChanged() {
    const int32 used = counted.count();
    // Must be read before the new value is stored below, or the shrink test would compare the
    // count with itself. Without the parameter this is 0, so no shrink is detected.
    const int32 old = valueOf(numDevicesParam);
    if (numDevicesParam) {
        numDevicesParam->setValue(Variant(used), false);
        // setValue() was passed false, so the change is reported by hand here.
        paramChanged(numDevicesParam);
    }
    // A send that went away may be the one shown.
    auto* first = nativeCast<DAWDeviceSlot>(getChildAt(0));
    // A "port" parameter on the first child marks a folder of sends. Going from 3 to 2 drops the
    // channel's slot focus, while 2 to 3 leaves it alone. A folder emptied to no children has no
    // first slot to test, so nothing is defocused.
    if (first && first->findParameter("port") && used < old)
        if (auto* channel = dynamic_cast<DAWChannel*>(getParentNode()))
            channel->defocusSlot();
}

IView* DAWDeviceFolder::createView(const CString& name, const Variant& data, const Rect& bounds) {
    // Matches "Item" anywhere in the name, so "DeviceItem" would also count as a list item; other
    // names go to the base class. An item gets no view until both a theme and a form name are
    // available.
    if (std::strstr(name.text(), "Item") == nullptr)
        return RemoteComponent::createView(name, data, bounds);
    auto theme = queryInterfacePtr<ITheme>(getTheme());
    if (!theme || formName.isEmpty())
        return nullptr;
    return theme->createView(formName, data.isObject() ? data.objectValue() : nullptr);
}

//------------------------------------------------------------------------------------------
// DAWDeviceSlot
//------------------------------------------------------------------------------------------

DEFINE_CLASS(DAWDeviceSlot, RemoteComponent)

DAWDeviceSlot::DAWDeviceSlot(const String& name) : RemoteComponent(name) {
    addLocalParameters();
}

// Does not call addLocalParameters(), so a copy has those parameters only as far as the base copy
// constructor brings them along.
DAWDeviceSlot::DAWDeviceSlot(const DAWDeviceSlot& other) : RemoteComponent(other) {}

DAWDeviceSlot::~DAWDeviceSlot() {
    // Sent from the destructor body, while the members and base classes are still intact for
    // receivers.
    signal(Message(Signals::kDestroyed));
}

void DAWDeviceSlot::addLocalParameters() {
    parameters.addParam("focus", kFocusTag);
    parameters.addParam("remove", kRemoveTag);
    parameters.addParam("show", kShowTag);
    parameters.addParam("selected", kSelectedTag);
}

// The parameter's presence, not its value, separates devices from sends; focus() and deselect()
// branch on it.
bool DAWDeviceSlot::hasDeviceName() const {
    return const_cast<DAWDeviceSlot*>(this)->findParameter("deviceName") != nullptr;
}

// A remote effect is a device without a "bypass" parameter. Such slots get no Remove item in the
// context menu.
bool DAWDeviceSlot::isRemoteFX() const {
    return hasDeviceName() && const_cast<DAWDeviceSlot*>(this)->findParameter("bypass") == nullptr;
}

bool DAWDeviceSlot::isSelected() const {
    return valueOf(const_cast<DAWDeviceSlot*>(this)->getParameterByTag(kSelectedTag)) != 0;
}

// Gives the nearest DAWChannel above the slot, or null if there is none, in which case focus()
// falls back on the inspector's current channel.
DAWChannel* DAWDeviceSlot::getChannel() const {
    for (ObjectNode* node = getParentNode(); node; node = node->getParentNode())
        if (auto* channel = dynamic_cast<DAWChannel*>(node))
            return channel;
    return nullptr;
}

// Selects this slot and, when a mixer is found, moves the mixer's focus and the inspector to it.
// Does nothing if already selected; without a mixer only the selected parameter is set.
void DAWDeviceSlot::focus() {
    if (isSelected())
        return;
    if (DAWMixer* mixer = DAWMixer::find(this)) {
        DAWChannel* channel = getChannel();
        if (!channel)
            if (ChannelInspector* inspector = mixer->getChannelInspector())
                channel = dynamic_cast<DAWChannel*>(inspector->getCurrentChannel());
        sendHostCommand(*this, HostCommand::kSelectClientCategory, HostCommand::kSelectClientName);
        if (hasDeviceName()) {
            auto* root = nativeCast<Component>(getRoot());
            auto* surface =
                root ? dynamic_cast<DAWSurfaceFocusComponent*>(root->findChildComponent(String::fromASCII("surface")))
                     : nullptr;
            IObjectNode* hostFocus = surface ? surface->getFocusNode() : nullptr;
            // A missing surface or focus node also counts as a mismatch, so the device is
            // requested from the host. The slot stays unselected on this path, which lets a later
            // focus() get past the check at the top and finish.
            if (hostFocus != asObjectNode()) {
                // The host opens the device's editor and reports the slot as its focus.
                setOn(getParameterByTag(kEditTag), true);
                mixer->setAwaitingHostFocus(true);
                return;
            }
        }
        mixer->setAwaitingHostFocus(false);
        // Comes before the inspector and focused slot are set: deselecting a send clears its
        // channel's inspector, which would wipe the new slot if done afterwards.
        mixer->deselectSlot();
        if (DAWSlotInspector* inspector = slotInspectorOf(channel))
            inspector->setSlot(this);
        mixer->setFocusedSlot(this);
    }
    setOn(getParameterByTag(kSelectedTag), true);
}

// For a device, switching edit off undoes the request made in focus(). A send has no editor, so
// its channel's inspector is emptied instead.
void DAWDeviceSlot::deselect() {
    setOn(getParameterByTag(kSelectedTag), false);
    if (hasDeviceName())
        setOn(getParameterByTag(kEditTag), false);
    else if (DAWSlotInspector* inspector = slotInspectorOf(getChannel()))
        inspector->setSlot(nullptr);
}

bool DAWDeviceSlot::getProperty(Variant& value, const CString& name) {
    if (name == "isRemoteFX") {
        value = Variant(isRemoteFX());
        return true;
    }
    return RemoteComponent::getProperty(value, name);
}

bool DAWDeviceSlot::invokeMethod(Variant& result, const IMessage& message) {
    if (isMessageID(message, "focus")) {
        focus();
        result = Variant(true);
        return true;
    }
    return RemoteComponent::invokeMethod(result, message);
}

// Remove and show are consumed here and never reach the base class; a focus change is acted on and
// then still passed on.
bool DAWDeviceSlot::paramChanged(IParameter* parameter) {
    const int32 tag = parameter ? parameter->getTag() : 0;
    if (tag == kRemoveTag || tag == kShowTag) {
        // Pressed as a button (on, then off again): only the press is a request, or one press
        // would remove two devices.
        if (valueOf(parameter) != 0)
            sendHostCommand(*this, HostCommand::kDeviceCategory, tag == kRemoveTag ? "Remove" : "Show");
        return true;
    }
    // Remains effective for repeated changes without reselecting, since focus() returns early once
    // the slot is selected.
    if (tag == kFocusTag)
        focus();
    return RemoteComponent::paramChanged(parameter);
}

bool DAWDeviceSlot::checkCommandCategory(const CommandMsg& message) {
    if (message.category == CString(HostCommand::kDeviceCategory))
        return true;
    return RemoteComponent::checkCommandCategory(message);
}

// Device commands, such as the menu's Remove, are forwarded to the host under the same name. A
// check-only query answers true without sending anything, so asking whether Remove is available
// does not remove the device.
bool DAWDeviceSlot::interpretCommand(const CommandMsg& message) {
    if (message.category != CString(HostCommand::kDeviceCategory))
        return RemoteComponent::interpretCommand(message);
    if (!message.isCheckOnly())
        sendHostCommand(*this, message.category, message.name);
    return true;
}

tresult DAWDeviceSlot::appendContextMenu(IContextMenu& menu) {
    static LocalizedString removeText("Morvane", "Remove");
    // The slot registers itself as handler, so choosing the item comes back through
    // interpretCommand().
    if (!isRemoteFX())
        menu.addCommandItem(removeText.getText(), CString(HostCommand::kDeviceCategory), CString("Remove"),
                            static_cast<ICommandHandler*>(this));
    return kNotImplemented;
}

//------------------------------------------------------------------------------------------
// DAWSlotInspector
//------------------------------------------------------------------------------------------

DEFINE_CLASS(DAWSlotInspector, Component)

DAWSlotInspector::DAWSlotInspector(const String& name) : Component(name) {}

// The copy keeps the macro setting but starts with no slot.
DAWSlotInspector::DAWSlotInspector(const DAWSlotInspector& other)
    : Component(other), showMacroControls(other.showMacroControls) {}

void DAWSlotInspector::setSlot(DAWDeviceSlot* newSlot) {
    if (slot.get() == newSlot)
        return;
    slot.assign(newSlot);
    // Deferred, unlike in setMacroControls(): when focus() calls this, the mixer's focused slot
    // and the slot's selected parameter are not yet updated.
    deferSignal(adopt(new Message(Signals::kPropertyChanged)));
}

void DAWSlotInspector::setMacroControls(bool state) {
    if (showMacroControls == state)
        return;
    showMacroControls = state;
    signal(Message(Signals::kPropertyChanged));
}

// Makes the shown slot reachable by path as "focusSlot" although it belongs to a channel's tree,
// so the same path leads to whichever slot is current, or to null.
IObjectNode* DAWSlotInspector::findChild(const String& name) const {
    if (name == String::fromASCII("focusSlot")) {
        DAWDeviceSlot* shown = slot.get();
        return shown ? shown->asObjectNode() : nullptr;
    }
    return Component::findChild(name);
}

bool DAWSlotInspector::getProperty(Variant& value, const CString& path) {
    if (path == "hasSlot") {
        value = Variant(slot.get() != nullptr);
        return true;
    }
    if (path == "isMacroControls") {
        value = Variant(showMacroControls);
        return true;
    }
    return Component::getProperty(value, path);
}

//------------------------------------------------------------------------------------------
// DAWHardwareChannel
//------------------------------------------------------------------------------------------

DEFINE_CLASS(DAWHardwareChannel, RemoteComponent)

DAWHardwareChannel::DAWHardwareChannel(const String& name) : RemoteComponent(name) {}

DAWHardwareChannel::DAWHardwareChannel(const DAWHardwareChannel& other) : RemoteComponent(other) {}

DAWDeviceFolder* DAWHardwareChannel::getRemoteFX() const {
    return dynamic_cast<DAWDeviceFolder*>(findChildComponent(String::fromASCII("remotefx")));
}

tresult DAWHardwareChannel::initialize(IUnknown* context) {
    // The folder is optional. Its form name is set before the base initialize, because
    // createView() returns no item view while the name is empty.
    if (DAWDeviceFolder* folder = getRemoteFX()) {
        folder->setFormName("DAWClient/MorvaneFXSlot");
        addObject("remotefx", folder->asUnknown());
    }
    return RemoteComponent::initialize(context);
}

// The request is passed to the channel the inspector currently shows, not to this object. It
// reports success even when there is no mixer, inspector or matching channel and nothing was
// defocused.
bool DAWHardwareChannel::invokeMethod(Variant& result, const IMessage& message) {
    if (isMessageID(message, "defocusSlot")) {
        DAWMixer* mixer = DAWMixer::find(this);
        ChannelInspector* inspector = mixer ? mixer->getChannelInspector() : nullptr;
        if (auto* channel = inspector ? dynamic_cast<DAWChannel*>(inspector->getCurrentChannel()) : nullptr)
            channel->defocusSlot();
        result = Variant(true);
        return true;
    }
    return RemoteComponent::invokeMethod(result, message);
}

}  // namespace Tessaly
