/*
 * Exposes parameters of players, player lists and macro controls as properties and display text.
 * During initialize the components look up their parameters by tag and flag them with
 * kObservedByController; notify then compares a message's sender with those parameters, turns a
 * change into a signal and hands other messages to RemoteComponent. A player also puts an alias in
 * front of its patch list, so text read through the alias is shortened while the parameter behind
 * it keeps its own. Counts are worked out at each call from parameters or children, so there is no
 * stored number to keep in step.
 */
#include "tessaly/show/showplayers.h"

#include <cstring>

#include "quorix/object/formatter.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"
#include "quorix/params/aliasparam.h"
#include "quorix/params/listparam.h"
#include "quorix/params/mediaformatters.h"

namespace Tessaly {

namespace {

// A float loses its fraction toward zero (2.9 gives 2). A null parameter or a value of another
// type gives 0, so callers cannot tell a missing parameter from a real zero.
int32 playerParamInt(IParameter* parameter) {
    if (!parameter)
        return 0;
    Variant value;
    parameter->getValue(value);
    if (value.isInt())
        return int32(value.intValue());
    if (value.isFloat())
        return int32(value.floatValue());
    return 0;
}

// The sender arrives as an ISubject pointer, so the parameter is asked for its ISubject before
// comparing; its IParameter pointer may have a different address. Null on either side is no match.
bool isSubjectOf(ISubject* subject, IParameter* parameter) {
    return parameter && subject && subject == queryBorrowed<ISubject>(parameter).get();
}

}  // namespace

DEFINE_CLASS_RECORD(CompundRemoteComponent, RemoteComponent, nullptr, nullptr, false)

CompundRemoteComponent::CompundRemoteComponent(const CString& propertyName, int32 paramTag)
    : propertyName(propertyName), paramTag(paramTag) {}

tresult CompundRemoteComponent::initialize(IUnknown* context) {
    // Stays null when the container has no parameter with that tag; getProperty then answers 0 and
    // notify passes every message on.
    param = parameters.getParameterByTag(paramTag);
    if (param)
        param->setFlag(ParamFlags::kObservedByController, true);
    return RemoteComponent::initialize(context);
}

bool CompundRemoteComponent::getProperty(Variant& value, const CString& name) {
    if (name == CString(propertyName.text())) {
        value = Variant(playerParamInt(param));
        return true;
    }
    return RemoteComponent::getProperty(value, name);
}

void CompundRemoteComponent::notify(ISubject* subject, const IMessage& message) {
    // The signal carries no value, so a listener that wants the new number has to ask getProperty
    // for it.
    if (isMessageID(message, Signals::kChanged) && isSubjectOf(subject, param)) {
        signal(Message(Signals::kPropertyChanged));
        return;
    }
    RemoteComponent::notify(subject, message);
}

DEFINE_CLASS(DAWShowPlayerList, CompundRemoteComponent)

int32 DAWShowPlayerList::countPlayers() const {
    // Reads tag 0 directly instead of param, so the count does not depend on initialize having
    // run. The const_cast serves the lookup alone.
    return playerParamInt(const_cast<ParamContainer&>(parameters).getParameterByTag(0));
}

namespace {

// The player's alias of its patch list: the current patch's text trimmed for the player.
class PatchListAlias : public AliasParam {
public:
    explicit PatchListAlias(DAWShowPlayer& player) : player(player) {}

    void toString(String& out) const override {
        // The base fills out first; trimPatchName then shortens that string in place.
        AliasParam::toString(out);
        trimPatchName(&player, out);
    }

private:
    DAWShowPlayer& player;  // owns the alias through its parameter list
};

}  // namespace

// Cuts text at the last title separator, but only for a player whose "type" parameter is 3; a null
// player reads as 0 and leaves the text whole. With " - " as separator, "A - B - C" is scanned
// from index 6 downward, matches at 5 and becomes "A - B".
void trimPatchName(Component* player, String& text) {
    if (playerParamInt(player ? player->findParameter("type") : nullptr) != 3)
        return;
    for (int32 s = 0; s < 2; s++) {
        const String& separator = getTitleSeparator(s);
        // Ends the whole search: when separator 0 is empty, separator 1 is not tried. Nor is it
        // tried once separator 0 has been found.
        if (separator.isEmpty())
            break;
        // A separator longer than the text starts this loop below zero, so it does not run. A
        // match at 0 leaves an empty text.
        for (int32 at = text.length() - separator.length(); at >= 0; at--)
            if (text.subString(at, separator.length()).isIdentical(separator)) {
                text.truncate(at);
                return;
            }
    }
}

DEFINE_CLASS(DAWShowPlayer, RemoteComponent)

DAWShowPlayer::DAWShowPlayer() = default;

// Copies the base part only. A PatchListAlias is bound by reference to the player it was made for,
// so the pointer is not taken from other.
DAWShowPlayer::DAWShowPlayer(const DAWShowPlayer& other) : RemoteComponent(other) {}

tresult DAWShowPlayer::initialize(IUnknown* context) {
    IParameter* patches = parameters.getParameterByTag(kPatchListTag);
    // The test of patchListAlias keeps a repeated initialize from adding a second alias.
    if (patches && !patchListAlias) {
        auto alias = adopt(new PatchListAlias(*this));
        alias->setName(patches->getName());
        alias->setOriginal(patches);
        // The local pointer is given away by the move, so the one that add returns is kept for
        // later use.
        patchListAlias = parameters.add(AutoPtr<IParameter>(std::move(alias)), kPatchListTag);
    }
    if (patchListAlias)
        patchListAlias->setFlag(ParamFlags::kObservedByController, true);
    if (patches)
        patches->setFlag(ParamFlags::kObservedByController, true);
    return RemoteComponent::initialize(context);
}

IParameter* DAWShowPlayer::findParameter(const CString& name) {
    const char* text = name.text();
    // The null test must precede strcmp, which needs a valid string. Until initialize has made the
    // alias, "patchList" goes to the base lookup.
    if (patchListAlias && text && std::strcmp(text, "patchList") == 0)
        return patchListAlias;
    return RemoteComponent::findParameter(name);
}

tresult DAWShowPlayer::terminate() {
    if (patchListAlias) {
        // The alias lets go of the patch parameter before the base class shuts down.
        patchListAlias->setFlag(ParamFlags::kObservedByController, false);
        if (auto alias = queryInterfacePtr<IAliasParam>(patchListAlias))
            alias->setOriginal(nullptr);
    }
    return RemoteComponent::terminate();
}

String DAWShowPlayer::getCurrentPatch() {
    String text;
    // Looks up by tag, not through findParameter, which answers "patchList" with the alias.
    // Without the parameter the text is empty.
    if (IParameter* patches = parameters.getParameterByTag(kPatchListTag))
        patches->toString(text);
    return text;
}

// The list's maximum is taken as its highest index, so a maximum of 7 gives 8 patches and -1 gives
// 0. A parameter that is no list, or a maximum that is not an integer, gives 0.
int32 DAWShowPlayer::countPatches() {
    auto list = queryInterfacePtr<IListParameter>(parameters.getParameterByTag(kPatchListTag));
    Variant maximum;
    if (!list)
        return 0;
    parameters.getParameterByTag(kPatchListTag)->getMax(maximum);
    return maximum.isInt() ? int32(maximum.intValue()) + 1 : 0;
}

void DAWShowPlayer::notify(ISubject* subject, const IMessage& message) {
    if (isMessageID(message, Signals::kChanged) && isSubjectOf(subject, parameters.getParameterByTag(kPatchListTag))) {
        signal(Message(Signals::kPropertyChanged));
        return;
    }
    RemoteComponent::notify(subject, message);
}

namespace {

// The text of a macro control's pilot is the host's "text", whatever the value; nothing can be
// typed into it.
class MacroTextFormatter : public FormatterBase {
public:
    explicit MacroTextFormatter(IParameter* text) : textParam(share(text)) {}

    bool printString(String& out, const Variant&) override {
        // Cleared first, so that no earlier text remains in out when there is no text parameter.
        out = String();
        if (textParam)
            textParam->toString(out);
        return true;
    }
    bool scanString(Variant&, const String&) override { return false; }

private:
    AutoPtr<IParameter> textParam;
};

}  // namespace

DEFINE_CLASS(DAWMacroControl, RemoteComponent)

tresult DAWMacroControl::initialize(IUnknown* context) {
    IParameter* pilot = parameters.getParameterByTag(kPilotTag);
    IParameter* text = parameters.getParameterByTag(kTextTag);
    if (pilot && text) {
        auto formatter = adopt(new MacroTextFormatter(text));
        pilot->setFormatter(formatter->asFormatter());
        text->setFlag(ParamFlags::kObservedByController, true);
    }
    return RemoteComponent::initialize(context);
}

IUnknown* DAWMacroControl::getObject(const CString& name, const UID& iid) {
    // For this name iid is not looked at; the caller gets the plain IUnknown of the control
    // itself.
    if (name == CString("dropTarget"))
        return asUnknown();
    return RemoteComponent::getObject(name, iid);
}

void DAWMacroControl::notify(ISubject* subject, const IMessage& message) {
    if (isMessageID(message, Signals::kChanged) && isSubjectOf(subject, parameters.getParameterByTag(kTextTag))) {
        // The pilot's value is unchanged, but its printed text comes from the text parameter.
        // Signalling kChanged in the pilot's name tells its observers to print it again.
        if (auto* pilot = nativeCast<Object>(parameters.getParameterByTag(kPilotTag)))
            pilot->signal(Message(Signals::kChanged));
        return;
    }
    RemoteComponent::notify(subject, message);
}

DEFINE_CLASS(DAWGlobalMacroControls, RemoteComponent)

int32 DAWGlobalMacroControls::countControls(const String& prefix) const {
    // Names are compared as UTF-8 bytes, so case matters. With children "float1", "float2" and
    // "bool1" the prefix "float" gives 2; an empty prefix counts every DAWMacroControl child.
    const MutableCString head(prefix, Encoding::kUTF8);
    int32 count = 0;
    for (int32 i = 0; i < countChildren(); i++) {
        auto* control = dynamic_cast<DAWMacroControl*>(nativeObjectCast(getChildAt(i)));
        const MutableCString name(control ? control->getName() : String(), Encoding::kUTF8);
        if (control && std::strncmp(name.text(), head.text(), std::strlen(head.text())) == 0)
            count++;
    }
    return count;
}

DAWMacroControl* DAWGlobalMacroControls::getControl(int32 index) const {
    // The index runs over children of every class, so it is not a position among the controls that
    // countControls counts. A child of another class gives null, as an index out of range does.
    if (index < 0 || index >= countChildren())
        return nullptr;
    return dynamic_cast<DAWMacroControl*>(nativeObjectCast(getChildAt(index)));
}

bool DAWGlobalMacroControls::getProperty(Variant& value, const CString& name) {
    // Both counts walk the children on each call, even for a name that goes on to the base. With 8
    // floats and 4 bools "maxCount" is 8.
    const int32 floats = countControls(String::fromASCII("float"));
    const int32 bools = countControls(String::fromASCII("bool"));
    if (name == CString("floatCount"))
        value = Variant(floats);
    else if (name == CString("boolCount"))
        value = Variant(bools);
    else if (name == CString("maxCount"))
        value = Variant(floats > bools ? floats : bools);
    else
        return RemoteComponent::getProperty(value, name);
    return true;
}

}  // namespace Tessaly
