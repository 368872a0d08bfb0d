/*
 * Keeps one current channel in step across the focus list, a toggle parameter for each added
 * channel and the channels' own selection. Changes from these sides meet in setCurrentChannel,
 * whose early return for an unchanged channel ends the round of signals that come back. Entry i of
 * the list and toggle i stand for the same channel, so addChannel extends both together. Channels
 * can also be reached by stepping commands, by short name, and as "ch" with an index that counts
 * from 0.
 */
#include "quorix/channels/channelinspector.h"

#include "quorix/object/identifiers.h"
#include "quorix/params/listparam.h"
#include "quorix/params/objectparams.h"
#include "quorix/params/parameters.h"

#include <cstring>

namespace Quorix {

namespace {

const CString kChannelCategory("Channel");

bool isToggleOn(const IParameter* parameter) {
    Variant value;
    parameter->getValue(value);
    return value.asInt() != 0;
}

// "ch" and decimal digits only; -1 for anything else.
int32 channelNumberOf(const CString& name) {
    const char* text = name.text();
    if (std::strncmp(text, "ch", 2) != 0 || text[2] == 0)
        return -1;
    int64 number = 0;
    for (const char* digit = text + 2; *digit; digit++) {
        if (*digit < '0' || *digit > '9')
            return -1;
        // The limit is tested after each digit, so the int64 cannot overflow however long the name
        // is: 2147483647 is accepted and 2147483648 gives -1. Leading zeros do no harm, so "ch007"
        // is 7.
        number = number * 10 + (*digit - '0');
        if (number > 0x7FFFFFFF)
            return -1;
    }
    return int32(number);
}

}  // namespace

DEFINE_CLASS(ChannelInspector, Component)

ChannelInspector::ChannelInspector(const String& name) : Component(name) {
    parameters.addList("focusChannel", 0);
    const struct {
        const char* name;
        const char* command;
    } commands[] = {{"previousChannel", "Previous"}, {"nextChannel", "Next"}};
    for (const auto& entry : commands) {
        auto command = adopt(new CommandParam(entry.name));
        command->setCommand(kChannelCategory, entry.command);
        parameters.add(std::move(command), 0);
    }
    bindParameters();
}

// The copy's list holds copies of the entries: it observes none of them and has no current
// channel.
ChannelInspector::ChannelInspector(const ChannelInspector& other) : Component(other) {
    bindParameters();
}

ChannelInspector::~ChannelInspector() {
    // The channels are shared and may outlive the inspector, so each must drop it as an observer
    // first.
    for (int32 i = 0; i < countChannels(); i++)
        if (Object* entry = focusList->getEntry(i))
            entry->removeObserver(asObserver());
    signal(Message(Signals::kDestroyed));
}

// Looks the pointers up anew, because a copied inspector has parameters of its own. The toggles
// are collected by tag in parameter order, which must stay the order of the list entries.
void ChannelInspector::bindParameters() {
    focusList = dynamic_cast<ListParam*>(nativeObjectCast(parameters.findParameter("focusChannel")));
    focusToggles.clear();
    for (int32 i = 0; i < parameters.countParameters(); i++)
        if (IParameter* parameter = parameters.getParameterAt(i); parameter->getTag() == kFocusToggleTag)
            focusToggles.push_back(parameter);
}

void ChannelInspector::addChannel(ChannelComponent* channel) {
    if (!channel || !focusList)
        return;
    channel->addObserver(asObserver());
    // share adds a reference and detach hands it over to the list.
    focusList->addObject(share(static_cast<Object*>(channel)).detach(), -1);
    String uniqueName;
    channel->getUniqueName(uniqueName);
    // The channel "In 3" in the group "Inputs" gets the toggle "focus.Inputs.In 3".
    MutableCString name("focus.");
    name.append(uniqueName);
    focusToggles.push_back(parameters.addParam(name, kFocusToggleTag));
}

int32 ChannelInspector::countChannels() const {
    return focusList ? focusList->countEntries() : 0;
}

ChannelComponent* ChannelInspector::channelAt(int32 index) const {
    return focusList ? dynamic_cast<ChannelComponent*>(focusList->getEntry(index)) : nullptr;
}

IParameter* ChannelInspector::getFocusToggle(int32 index) const {
    return index >= 0 && index < int32(focusToggles.size()) ? focusToggles[size_t(index)] : nullptr;
}

int32 ChannelInspector::indexOf(ChannelComponent* channel) const {
    for (int32 i = 0; channel && i < countChannels(); i++)
        if (focusList->getEntry(i) == channel)
            return i;
    return -1;
}

void ChannelInspector::setCurrentChannel(ChannelComponent* channel) {
    if (channel == currentChannel.get())
        return;
    // The old toggle has to be found before currentChannel is replaced, since its index comes from
    // that pointer. Going from entry 0 to entry 2 sets toggle 0 to 0, moves the list to 2 and sets
    // toggle 2 to 1.
    if (IParameter* toggle = getFocusToggle(indexOf(currentChannel.get())))
        toggle->setValue(Variant(int32(0)), false);
    currentChannel = share(channel);
    // A channel that is not in the list has neither entry nor toggle to show it.
    if (channel && focusList && focusList->selectObject(channel, false))
        if (IParameter* toggle = getFocusToggle(focusList->getIntValue()))
            toggle->setValue(Variant(int32(1)), false);
    signal(Message(Signals::kPropertyChanged));
}

bool ChannelInspector::paramChanged(IParameter* parameter) {
    if (!parameter)
        return false;
    if (focusList && parameter == static_cast<IParameter*>(focusList)) {
        if (auto* channel = dynamic_cast<ChannelComponent*>(focusList->getSelectedObject())) {
            // Comes before select(), so that the selectionChanged signal it causes finds the
            // channel already current and goes no further.
            setCurrentChannel(channel);
            if (!channel->isSelected())
                channel->select();
        }
        return true;
    }
    if (parameter->getTag() == kFocusToggleTag) {
        if (!isToggleOn(parameter)) {
            parameter->setValue(Variant(int32(1)), false);  // only another channel switches it off
            return true;
        }
        // Switching on toggle 2 only sets the list to 2; the list's own change then makes the
        // channel current and switches the old toggle off.
        int32 position = -1;
        for (size_t i = 0; i < focusToggles.size(); i++)
            if (focusToggles[i] == parameter)
                position = int32(i);
        if (focusList)
            focusList->setValue(Variant(position), true);
        return true;
    }
    return Component::paramChanged(parameter);
}

void ChannelInspector::notify(ISubject* subject, const IMessage& message) {
    if (isMessageID(message, "selectionChanged")) {
        const Variant& state = message.getArg(0);
        auto* channel = dynamic_cast<ChannelComponent*>(nativeObjectCast(subject));
        // Only switching on counts: a channel that loses its selection stays current until another
        // one is selected.
        if (channel && state.asInt() != 0)
            setCurrentChannel(channel);
        return;
    }
    if (isMessageID(message, "nameChanged")) {
        if (focusList)
            focusList->signal(Message(Signals::kChanged));
        return;
    }
    Component::notify(subject, message);
}

void ChannelInspector::step(int32 delta) {
    if (!focusList)
        return;
    // The list announces changed values only: at its ends (and for "Next" without a current
    // channel, whose index 0 the list already holds) the step still takes the list's entry.
    const int32 before = focusList->getIntValue();
    // Starts from the current channel's index and not from the list's value: at index 2, "Next"
    // asks for 3. Without a current channel indexOf gives -1, so "Next" asks for 0.
    focusList->setValue(Variant(indexOf(currentChannel.get()) + delta), true);
    if (focusList->getIntValue() == before)
        paramChanged(focusList);
}

bool ChannelInspector::checkCommandCategory(const CommandMsg& message) {
    return message.category == kChannelCategory || Component::checkCommandCategory(message);
}

bool ChannelInspector::interpretCommand(const CommandMsg& message) {
    if (message.category == kChannelCategory && (message.name == "Previous" || message.name == "Next")) {
        // A message that only checks gets the answer that the command is handled, and the current
        // channel stays.
        if (!message.isCheckOnly())
            step(std::strncmp(message.name.text(), "Next", 4) == 0 ? 1 : -1);
        return true;
    }
    return Component::interpretCommand(message);
}

bool ChannelInspector::getProperty(Variant& value, const CString& path) {
    if (path == "hasChannel") {
        value = Variant(currentChannel != nullptr);
        return true;
    }
    if (path == "numChannels") {
        value = Variant(countChannels());
        return true;
    }
    return Component::getProperty(value, path);
}

bool ChannelInspector::setProperty(const CString& path, const Variant& value) {
    if (path != "focusChannel")
        return false;
    // Compares short names, so if two groups share a prefix the first match in the list wins. This
    // path makes the channel current without calling its select().
    const String wanted = value.asString();
    for (int32 i = 0; i < countChannels(); i++)
        if (ChannelComponent* channel = channelAt(i)) {
            String shortName;
            channel->getShortName(shortName);
            if (shortName == wanted) {
                setCurrentChannel(channel);
                break;
            }
        }
    return true;
}

IUnknown* ChannelInspector::getObject(const CString& name, const UID& iid) {
    if (name == "focusChannel")
        return currentChannel ? currentChannel->asUnknown() : nullptr;
    // "ch0" is the first entry. A well-formed number is answered here even when no channel is
    // found, so a child named "ch5" is not looked up; "channel" is no number and goes on to the
    // children.
    if (const int32 number = channelNumberOf(name); number >= 0) {
        ChannelComponent* channel = channelAt(number);
        return channel ? channel->asUnknown() : nullptr;
    }
    if (IObjectNode* child = findChild(String::fromASCII(name.text())))
        return child;
    return Component::getObject(name, iid);
}

}  // namespace Quorix
