// ChannelInspector: a local component that keeps one current channel out of the channels added
// to it, so that an inspector view can show that channel. The channels are the entries of the
// list "focusChannel", whose value is the current channel's index; each channel also has a
// toggle "focus.<unique name>" (tag 'focr') that is on for the current channel only.
//
// The current channel follows the list, the toggles, the commands "Channel" / "Previous" and
// "Next" (the parameters "previousChannel" and "nextChannel"), the property "focusChannel" (a
// short name) and the selection of a channel. Choosing it through the list also selects it.
#pragma once

#include "quorix/channels/channelcomponents.h"
#include "quorix/component/component.h"

#include <vector>

namespace Quorix {

class ListParam;

class ChannelInspector : public Component {
public:
    DECLARE_CLASS(ChannelInspector, Component)

    static constexpr int32 kFocusToggleTag = int32(fourCC("focr"));

    explicit ChannelInspector(const String& name = String());
    ChannelInspector(const ChannelInspector& other);
    ~ChannelInspector() override;

    // Observes the channel, appends it to the list (counted) and makes its toggle.
    void addChannel(ChannelComponent* channel);
    // Makes the channel current (null: none); its list entry and toggle follow.
    void setCurrentChannel(ChannelComponent* channel);
    ChannelComponent* getCurrentChannel() const { return currentChannel.get(); }
    int32 countChannels() const;
    ChannelComponent* channelAt(int32 index) const;  // null outside or for another entry
    IParameter* getFocusToggle(int32 index) const;   // null outside

    // IObject: "hasChannel" and "numChannels", then those of Component; "focusChannel" is
    // written with a channel's short name.
    bool getProperty(Variant& value, const CString& path) override;
    bool setProperty(const CString& path, const Variant& value) override;
    // IController: "focusChannel" is the current channel, "ch<N>" the channel at N, any other
    // name a child of that name, then the named objects.
    IUnknown* getObject(const CString& name, const UID& iid) override;
    // IObserver: "selectionChanged" and "nameChanged" of the channels.
    void notify(ISubject* subject, const IMessage& message) override;
    // IParamObserver: the list and the toggles.
    bool paramChanged(IParameter* parameter) override;
    // ICommandHandler: "Channel" / "Previous" and "Next", then the routing of Component.
    bool checkCommandCategory(const CommandMsg& message) override;
    bool interpretCommand(const CommandMsg& message) override;

protected:
    AutoPtr<ChannelComponent> currentChannel;  // counted: a channel need not be in the list
    ListParam* focusList = nullptr;            // a parameter of the component's own list
    std::vector<IParameter*> focusToggles;     // parameters of the own list, by list index

    void bindParameters();
    int32 indexOf(ChannelComponent* channel) const;
    void step(int32 delta);
};

}  // namespace Quorix
