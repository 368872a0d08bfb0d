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
#include "quorix/params/parameters.h"
#include "tessaly/views/meter/meterdisplaymodel.h"

namespace Quorix {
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

    // The meters: a model of its own (counted: views may keep it), made with the channel.
    // Once bound, "level1" and "level2" are the level parameters (kind 0) of meter channels 0
    // and 1 and "reduction" its single value, all in dB; the model's range follows "type",
    // "monitor" and "recordArmed", its meter count (1 or 2) "stereo".
    MeterDisplayModel& getMeterModel() const { return *meterModel; }
    bool isStereo() const;
    // Whether the meters show input levels (an armed or monitored audio track).
    bool showsInputLevels() const { return showInputLevels; }
    // Writes a level (dB) of meter channel 0 or 1 through the model; true when it changed
    // (the model is then marked changed). A value the parameter holds already costs no more
    // than a compare.
    bool setMeterLevel(int32 meter, double db) {
        FloatParam* level = meter == 0 || meter == 1 ? levelFloats[meter] : nullptr;
        if (level && sameValue(*level, db))
            return false;
        return meterModel->setLevel(0, meter, db);
    }
    // The gain reduction (dB) through the model, as setMeterLevel.
    bool setMeterReduction(double db) {
        if (reductionFloat && sameValue(*reductionFloat, db))
            return false;
        return meterModel->setSingleValue(db);
    }
    void setVisible(bool state) { visible = state; }

    // "selected" (tag 7), "label" (tag 3) and the meter parameters of the channel's
    // parameters; run by initialize.
    virtual void bindParameters(IUnknown* context);

    // IComponent
    tresult initialize(IUnknown* context) override;
    // IObject: "visible" and "shouldShowInputLevels", then those of RemoteComponent.
    bool getProperty(Variant& value, const CString& name) override;
    // IObserver: "changed" of "type", "monitor", "recordArmed" (the meter range) and
    // "stereo" (the meter count), then those of RemoteComponent.
    void notify(ISubject* subject, const IMessage& message) override;

protected:
    MutableCString formName;
    String numberPrefix;
    IParameter* selectParam = nullptr;  // parameters of the component's own list
    IParameter* labelParam = nullptr;
    IParameter* stereoParam = nullptr;
    IntParam* stereoInt = nullptr;  // stereoParam when it is one
    IParameter* typeParam = nullptr;
    IParameter* monitorParam = nullptr;
    IParameter* recordArmedParam = nullptr;
    IParameter* levelParams[2] = {nullptr, nullptr};
    IParameter* levelHoldParams[2] = {nullptr, nullptr};
    IParameter* reductionParam = nullptr;
    FloatParam* levelFloats[2] = {nullptr, nullptr};  // levelParams when they are FloatParams
    FloatParam* reductionFloat = nullptr;
    AutoPtr<MeterDisplayModel> meterModel;
    bool showInputLevels = false;
    bool visible = false;

    // A value equal to the one held is inside the bounds, so setting it changes nothing.
    static bool sameValue(const FloatParam& parameter, double value) { return parameter.getFloatValue() == value; }
    void bindMeterModel();
    void updateMeterRange();
    void updateMeterCount();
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
