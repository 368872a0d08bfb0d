/*
 * Keeps a mixer's channels and an inspector's list of focused channels in step with their
 * parameters. A channel looks its parameters up once and holds bare pointers, so that frequent
 * meter and reduction updates go straight to them; those pointers must be bound again whenever the
 * parameter list is a new one, as after a copy. The mixer creates its inspector as a named child
 * and finds it again by that same name. The inspector stores its channels as entries of a list
 * parameter, which is also what it counts and indexes.
 */
#include "tessaly/daw/dawmixer.h"

#include "quorix/params/listparam.h"
#include "quorix/params/parameters.h"

namespace Tessaly {

//------------------------------------------------------------------------------------------
// DAWChannel
//------------------------------------------------------------------------------------------

DEFINE_CLASS(DAWChannel, RemoteComponent)

DAWChannel::DAWChannel(const String& name)
    : RemoteComponent(name), formName("DAWClient/DAWChannel"), numberPrefix(String::fromASCII("Ch")) {}

// The cached pointers of the other channel belong to its own parameters, so they are not copied:
// the copy looks its own up.
DAWChannel::DAWChannel(const DAWChannel& other)
    : RemoteComponent(other), formName(other.formName), numberPrefix(other.numberPrefix), visible(other.visible) {
    bindParameters(nullptr);
}

// Null is a valid argument, which the copy constructor relies on. A parameter that is not found
// leaves its pointer null, and the level, reduction and stereo methods check for that before use.
// Call this again after the parameter list changes.
void DAWChannel::bindParameters(IUnknown*) {
    selectParam = parameters.getParameterByTag(kSelectedTag);
    labelParam = parameters.getParameterByTag(kLabelTag);
    stereoParam = parameters.findParameter("stereo");
    // Null when the stereo parameter is of another class; isStereo() then falls back on the
    // normalized value.
    stereoInt = nativeCast<IntParam>(stereoParam);
    levelParams[0] = parameters.findParameter("level1");
    levelParams[1] = parameters.findParameter("level2");
    reductionParam = parameters.findParameter("reduction");
}

bool DAWChannel::isStereo() const {
    if (stereoInt)
        return stereoInt->getIntValue() != 0;  // read for every meter value: no virtual call
    return stereoParam && stereoParam->getNormalized() != 0.f;
}

// Meters are 0 and 1; another number, such as 2, gives no parameter and is ignored. An unchanged
// position is not written again.
void DAWChannel::setLevel(int32 meter, float position) {
    IParameter* level = meter == 0 || meter == 1 ? levelParams[meter] : nullptr;
    if (level && level->getNormalized() != position)
        level->setNormalized(position, false);
}

// Compares and writes in the parameter's plain value rather than its normalized one, so db needs
// no conversion here.
void DAWChannel::setReduction(double db) {
    if (!reductionParam)
        return;
    Variant value;
    reductionParam->getValue(value);
    if (value.asDouble() != db)
        reductionParam->setValue(Variant(db), false);
}

tresult DAWChannel::initialize(IUnknown* context) {
    // Binds before the base class initializes, so the pointers are already set while that runs.
    bindParameters(context);
    return RemoteComponent::initialize(context);
}

bool DAWChannel::getProperty(Variant& value, const CString& name) {
    if (name == "visible") {
        value = Variant(visible);
        return true;
    }
    return RemoteComponent::getProperty(value, name);
}

//------------------------------------------------------------------------------------------
// ChannelInspector
//------------------------------------------------------------------------------------------

DEFINE_CLASS(ChannelInspector, Component)

ChannelInspector::ChannelInspector(const String& name) : Component(name) {
    parameters.addList("focusChannel", 0);
    bindFocusList();
}

ChannelInspector::ChannelInspector(const ChannelInspector& other) : Component(other) {
    bindFocusList();
}

// The list is found by name in this object's own parameters, so a copied inspector does not point
// into the list of the one it was copied from.
void ChannelInspector::bindFocusList() {
    focusList = nativeCast<ListParam>(parameters.findParameter("focusChannel"));
}

void ChannelInspector::addChannel(DAWChannel* channel) {
    // share() takes a new reference and detach() lets go of the smart pointer without releasing
    // it, so that reference travels with the pointer into the list. The caller keeps its own.
    if (channel && focusList)
        focusList->addObject(share(static_cast<Object*>(channel)).detach(), -1);
}

int32 ChannelInspector::countChannels() const {
    return focusList ? focusList->countEntries() : 0;
}

DAWChannel* ChannelInspector::channelAt(int32 index) const {
    // An entry that is not a DAWChannel gives null, so callers that loop up to countChannels()
    // must still check the result.
    return focusList ? dynamic_cast<DAWChannel*>(focusList->getEntry(index)) : nullptr;
}

bool ChannelInspector::getProperty(Variant& value, const CString& name) {
    if (name == "numChannels") {
        value = Variant(countChannels());
        return true;
    }
    return Component::getProperty(value, name);
}

//------------------------------------------------------------------------------------------
// DAWMixer
//------------------------------------------------------------------------------------------

DEFINE_CLASS(DAWMixer, RemoteComponent)

DAWMixer::DAWMixer(const String& name) : RemoteComponent(name) {
    // getChannelInspector() searches for this exact name; change both together.
    addChild(adopt(new ChannelInspector(String::fromASCII("ChannelInspector"))));
}

DAWMixer::DAWMixer(const DAWMixer& other) : RemoteComponent(other), macroControlTag(other.macroControlTag) {}

bool DAWMixer::getProperty(Variant& value, const CString& path) {
    if (path == CString("macroControlTag")) {
        value = Variant(int64(macroControlTag));
        return true;
    }
    return RemoteComponent::getProperty(value, path);
}

bool DAWMixer::setProperty(const CString& path, const Variant& value) {
    if (path == CString("macroControlTag")) {
        // A value that is not a number is refused with false and leaves the present tag as it was.
        if (!value.isInt() && !value.isFloat())
            return false;
        macroControlTag = value.asInt();
        return true;
    }
    return RemoteComponent::setProperty(path, value);
}

ChannelInspector* DAWMixer::getChannelInspector() const {
    return dynamic_cast<ChannelInspector*>(findChildComponent(String::fromASCII("ChannelInspector")));
}

}  // namespace Tessaly
