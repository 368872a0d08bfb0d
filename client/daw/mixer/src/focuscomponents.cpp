/*
 * Turns the host's focus, which arrives as a node path in a parameter, into what the mixer's
 * inspectors show. A changed path reaches notify, is resolved to a node from the root of the
 * component tree, and then selects either the inspected channel or the device slot shown for it.
 * The surface component also works the other way, sending preset and device steps to the host as
 * commands. Its updateFocus reads path and editor afresh on each call, so either may change first.
 */
#include "tessaly/daw/mixer/focuscomponents.h"

#include "quorix/gui/appservices.h"
#include "quorix/object/identifiers.h"

namespace Tessaly {

namespace {

String textValue(IParameter* parameter) {
    String text;
    if (parameter)
        parameter->toString(text);
    return text;
}

int32 intOf(IParameter* parameter) {
    Variant value;
    parameter->getValue(value);
    return value.asInt();
}

// The result carries no reference of its own, as the smart pointer ends with the statement, so it
// is good only while the subject lives. Null also when the subject is no parameter.
IParameter* changedParam(ISubject* subject, const IMessage& message) {
    if (!isMessageID(message, Signals::kChanged))
        return nullptr;
    return queryInterfacePtr<IParameter>(subject).get();
}

DAWChannel* inspectedChannel(DAWMixer& mixer) {
    ChannelInspector* inspector = mixer.getChannelInspector();
    return inspector ? dynamic_cast<DAWChannel*>(inspector->getCurrentChannel()) : nullptr;
}

}  // namespace

// Compares whole path segments. With base "in/ch1" (length 6), "in/ch1" and "in/ch1/fx" pass, but
// "in/ch10" fails because its character at 6 is '0'.
bool isPathBelow(const String& path, const String& base) {
    const int32 length = base.length();
    // An empty base is the start of any path and is refused; the length test keeps subString and
    // at inside the path.
    if (length == 0 || path.length() < length || path.subString(0, length) != base)
        return false;
    return path.length() == length || path.at(length) == '/';
}

bool isWindowOpen(const CString& name) {
    IWindowManager* windows = GetWindowManager();
    return windows && windows->isWindowOpen(name);
}

//------------------------------------------------------------------------------------------
// DAWFocusChannel
//------------------------------------------------------------------------------------------

DEFINE_CLASS(DAWFocusChannel, RemoteComponent)

DAWFocusChannel::DAWFocusChannel(const String& name) : RemoteComponent(name) {}

DAWFocusChannel::DAWFocusChannel(const DAWFocusChannel& other) : RemoteComponent(other) {}

tresult DAWFocusChannel::initialize(IUnknown* context) {
    if (IParameter* path = parameters.getParameterByTag(kPathTag))
        path->setFlag(ParamFlags::kObservedByController, true);
    return RemoteComponent::initialize(context);
}

void DAWFocusChannel::notify(ISubject* subject, const IMessage& message) {
    IParameter* parameter = changedParam(subject, message);
    if (!parameter || parameter != parameters.getParameterByTag(kPathTag)) {
        RemoteComponent::notify(subject, message);
        return;
    }
    // A path that leads to something other than a DAWChannel gives null, which is passed on to the
    // inspector like a channel.
    auto* channel = dynamic_cast<DAWChannel*>(nativeObjectCast(findNodeFromRoot(*this, textValue(parameter))));
    if (inspector)
        inspector->setCurrentChannel(channel);
}

//------------------------------------------------------------------------------------------
// DAWSurfaceFocusComponent
//------------------------------------------------------------------------------------------

DEFINE_CLASS(DAWSurfaceFocusComponent, RemoteComponent)

DAWSurfaceFocusComponent::DAWSurfaceFocusComponent(const String& name) : RemoteComponent(name) {
    parameters.addParam("nextPreset", kNextPresetTag);
    parameters.addParam("prevPreset", kPrevPresetTag);
    parameters.addParam("nextDevice", kNextDeviceTag);
    parameters.addParam("prevDevice", kPrevDeviceTag);
}

DAWSurfaceFocusComponent::DAWSurfaceFocusComponent(const DAWSurfaceFocusComponent& other)
    : RemoteComponent(other) {}

tresult DAWSurfaceFocusComponent::initialize(IUnknown* context) {
    focusPathParam = parameters.getParameterByTag(kFocusPathTag);
    for (int32 tag : {kFocusPathTag, kFocusEditorTag, kFocusAutomationModeTag})
        if (IParameter* parameter = parameters.getParameterByTag(tag))
            parameter->setFlag(ParamFlags::kObservedByController, true);
    return RemoteComponent::initialize(context);
}

IObjectNode* DAWSurfaceFocusComponent::getFocusNode(String* pathOut) const {
    const String path = textValue(focusPathParam);
    if (pathOut)
        *pathOut = path;
    return findNodeFromRoot(*this, path);
}

// A table maps each step tag to a host command. The parameter's value is not looked at, so a
// change to 0 steps just as a change to 1 does.
bool DAWSurfaceFocusComponent::paramChanged(IParameter* parameter) {
    struct Step {
        int32 tag;
        const char* category;
        const char* name;
    };
    static constexpr Step kSteps[] = {
        {kNextPresetTag, "Presets", "Next"},
        {kPrevPresetTag, "Presets", "Previous"},
        {kNextDeviceTag, "Devices", "Next Device in Rack"},
        {kPrevDeviceTag, "Devices", "Previous Device in Rack"},
    };
    const int32 tag = parameter ? parameter->getTag() : 0;
    for (const Step& step : kSteps)
        if (tag == step.tag) {
            // A toggle: each change is one step.
            sendHostCommand(*this, step.category, step.name);
            return true;
        }
    return RemoteComponent::paramChanged(parameter);
}

void DAWSurfaceFocusComponent::notify(ISubject* subject, const IMessage& message) {
    IParameter* parameter = changedParam(subject, message);
    // A tag is not enough to know the parameter: one with the same tag but another controller goes
    // to the base class.
    if (parameter && parameter->getController() == asParamObserver()) {
        const int32 tag = parameter->getTag();
        if (tag == kFocusPathTag || tag == kFocusEditorTag) {
            updateFocus();
            return;
        }
        if (tag == kFocusAutomationModeTag) {
            parameter->setState(intOf(parameter));
            return;
        }
    }
    RemoteComponent::notify(subject, message);
}

// First finds the focused slot and the channel it belongs to, then compares that channel with the
// inspected one to clear, reset or move the slot inspector.
void DAWSurfaceFocusComponent::updateFocus() {
    DAWMixer* mixer = DAWMixer::find(this);
    if (!mixer)
        return;
    DAWChannel* inspected = inspectedChannel(*mixer);
    String path;
    IObjectNode* node = getFocusNode(&path);
    DAWDeviceSlot* slot = nullptr;
    DAWChannel* slotChannel = nullptr;

    if (auto* focusedSlot = nativeCast<DAWDeviceSlot>(node)) {
        slot = focusedSlot;
        // An insert slot sits two levels below its channel, with a folder between.
        ObjectNode* folder = slot->getParentNode();
        ObjectNode* owner = folder ? folder->getParentNode() : nullptr;
        if (auto* channel = dynamic_cast<DAWChannel*>(owner))
            slotChannel = channel;
        else if (folder) {
            // A remote-FX slot of a hardware input: the inspected channel's when its input.
            if (!inspected)
                return;
            const String hardwarePath =
                textValue(inspected->getParameterByTag(DAWChannel::kHardwarePathTag));
            if (isPathBelow(path, hardwarePath))
                slotChannel = inspected;
        }
    }
    else if (auto* channel = nativeCast<DAWChannel>(node)) {
        slotChannel = channel;
    }
    else if (ChannelInspector* inspector = mixer->getChannelInspector()) {
        // Nothing the host focuses is shown: insert slots leave the inspectors.
        for (int32 i = 0; i < inspector->countChannels(); i++) {
            // Goes through all listed channels, not just the inspected one. Slots without a device
            // name, such as sends, are left shown.
            auto* channel = dynamic_cast<DAWChannel*>(inspector->channelAt(i));
            DAWSlotInspector* slotInspector = channel ? channel->getSlotInspector() : nullptr;
            DAWDeviceSlot* shown = slotInspector ? slotInspector->getSlot() : nullptr;
            if (shown && shown->hasDeviceName())
                slotInspector->setSlot(nullptr);
        }
    }
    if (!inspected)
        return;

    DAWSlotInspector* slotInspector = inspected->getSlotInspector();
    if (!slotInspector)
        return;
    // Read after the loop above, which may just have cleared this slot. While the mixer awaits the
    // host's focus, a send slot gives way as well.
    DAWDeviceSlot* current = slotInspector->getSlot();
    // A shown send or cue-mix slot stays.
    if (current && !current->hasDeviceName() && !mixer->isAwaitingHostFocus())
        return;
    if (inspected != slotChannel) {
        slotInspector->setSlot(nullptr);
        slotInspector->setMacroControls(false);
        mixer->deselectSlot();
    }
    else if (!slot) {
        // The channel itself is focused, not a slot: macro controls are on unless the editor
        // parameter names the overview.
        const String editor = textValue(parameters.getParameterByTag(kFocusEditorTag));
        mixer->deselectSlot();
        slotInspector->setSlot(nullptr);
        slotInspector->setMacroControls(editor != String::fromASCII(kOverviewEditor));
    }
    else if (current != slot && isWindowOpen(kChannelEditorWindow)) {
        // A slot already shown, or a closed editor window, leaves everything as it is.
        slot->focus();
        slotInspector->setMacroControls(false);
    }
}

}  // namespace Tessaly
