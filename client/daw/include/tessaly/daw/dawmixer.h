// The DAW client's mixer: DAWMixer (the component "mixer", holding the channel groups and a
// local ChannelInspector named "ChannelInspector"), DAWChannel (one channel of a group) and
// the inspector, which lists the channels that the client root adds to it.
//
// A channel is visible when the host described it in its last "Synchronize": hosts leave
// hidden channels out of their descriptions. Meter values address the visible channels of a
// group in order.
#pragma once

#include "quorix/client/remotecomponent.h"
#include "quorix/component/component.h"

namespace Quorix {
class IntParam;
class ListParam;
}

namespace Tessaly {

using namespace Quorix;

class DAWChannel : public RemoteComponent {
public:
    DECLARE_CLASS(DAWChannel, RemoteComponent)

    static constexpr int32 kLabelTag = 3;
    static constexpr int32 kSelectedTag = 7;

    explicit DAWChannel(const String& name = String());
    DAWChannel(const DAWChannel& other);

    const CString& getFormName() const { return formName; }
    const String& getNumberPrefix() const { return numberPrefix; }
    IParameter* getSelectParam() const { return selectParam; }
    IParameter* getLabelParam() const { return labelParam; }
    bool isVisible() const { return visible; }

    // The meters: "level1" and "level2" hold meter positions 0 .. 1 (-144 .. +10 dB),
    // "reduction" the gain reduction in dB. Set without telling the host; a value the
    // parameter holds already is not set again. A channel without such a parameter ignores it.
    bool isStereo() const;
    void setLevel(int32 meter, float position);  // meter 0 or 1
    void setReduction(double db);
    void setVisible(bool state) { visible = state; }

    // "selected" (tag 7), "label" (tag 3) and the meter parameters of the channel's
    // parameters; run by initialize.
    virtual void bindParameters(IUnknown* context);

    // IComponent
    tresult initialize(IUnknown* context) override;
    // IObject: "visible", then those of RemoteComponent.
    bool getProperty(Variant& value, const CString& name) override;

protected:
    MutableCString formName;
    String numberPrefix;
    IParameter* selectParam = nullptr;  // parameters of the component's own list
    IParameter* labelParam = nullptr;
    IParameter* stereoParam = nullptr;
    IntParam* stereoInt = nullptr;  // stereoParam when it is one
    IParameter* levelParams[2] = {nullptr, nullptr};
    IParameter* reductionParam = nullptr;
    bool visible = false;
};

// Keeps the channels the client root adds, as the entries of its list "focusChannel".
class ChannelInspector : public Component {
public:
    DECLARE_CLASS(ChannelInspector, Component)

    explicit ChannelInspector(const String& name = String());
    ChannelInspector(const ChannelInspector& other);

    void addChannel(DAWChannel* channel);
    int32 countChannels() const;
    DAWChannel* channelAt(int32 index) const;  // null outside

    // IObject: "numChannels", then those of Component.
    bool getProperty(Variant& value, const CString& name) override;

protected:
    ListParam* focusList = nullptr;  // a parameter of the component's own list

    void bindFocusList();
};

class DAWMixer : public RemoteComponent {
public:
    DECLARE_CLASS(DAWMixer, RemoteComponent)

    static constexpr int32 kDefaultMacroControlTag = 8;

    // Makes the child "ChannelInspector".
    explicit DAWMixer(const String& name = String());
    DAWMixer(const DAWMixer& other);

    ChannelInspector* getChannelInspector() const;
    // The tag of the parameter that the command "openMacroControls" selects.
    int32 getMacroControlTag() const { return macroControlTag; }
    void setMacroControlTag(int32 tag) { macroControlTag = tag; }

    // The property "macroControlTag" reads and sets the tag (an integer).
    bool getProperty(Variant& value, const CString& path) override;
    bool setProperty(const CString& path, const Variant& value) override;

protected:
    int32 macroControlTag = kDefaultMacroControlTag;
};

}  // namespace Tessaly
