// The DAW client's mixer: DAWMixer (the component "mixer", holding the channel groups and a
// local ChannelInspector named "ChannelInspector", to which the client root adds the channels)
// and DAWChannel (one channel of a group).
//
// A channel is visible when the host described it in its last "Synchronize": hosts leave
// hidden channels out of their descriptions. Meter values address the visible channels of a
// group in order.
#pragma once

#include "quorix/channels/channelinspector.h"
#include "quorix/client/remotecomponent.h"
#include "quorix/component/component.h"
#include "quorix/params/parameters.h"
#include "tessaly/views/meter/meterdisplaymodel.h"

namespace Tessaly {

using namespace Quorix;

class DAWChannel : public ChannelComponent {
public:
    DECLARE_CLASS(DAWChannel, ChannelComponent)

    static constexpr int32 kLabelTag = 3;
    static constexpr int32 kSelectedTag = 7;

    explicit DAWChannel(const String& name = String());
    DAWChannel(const DAWChannel& other);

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
    void bindParameters(IUnknown* context) override;

    // IObject: "visible" and "shouldShowInputLevels", then those of ChannelComponent.
    bool getProperty(Variant& value, const CString& name) override;
    // IObserver: "changed" of "type", "monitor", "recordArmed" (the meter range) and
    // "stereo" (the meter count), then those of ChannelComponent.
    void notify(ISubject* subject, const IMessage& message) override;

protected:
    IParameter* stereoParam = nullptr;  // parameters of the component's own list
    IntParam* stereoInt = nullptr;      // stereoParam when it is one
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
