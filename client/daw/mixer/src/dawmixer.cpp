#include "tessaly/daw/mixer/dawmixer.h"

#include "quorix/object/identifiers.h"
#include "quorix/params/parameters.h"

namespace Tessaly {

//------------------------------------------------------------------------------------------
// DAWChannel
//------------------------------------------------------------------------------------------

DEFINE_CLASS(DAWChannel, ChannelComponent)

DAWChannel::DAWChannel(const String& name) : ChannelComponent(name), meterModel(adopt(new MeterDisplayModel)) {
    formName = "DAWClient/DAWChannel";
    numberPrefix = String::fromASCII("Ch");
}

DAWChannel::DAWChannel(const DAWChannel& other)
    : ChannelComponent(other),
      meterModel(adopt(new MeterDisplayModel)),
      visible(other.visible) {
    bindParameters(nullptr);
}

void DAWChannel::bindParameters(IUnknown*) {
    selectParam = parameters.getParameterByTag(kSelectedTag);
    labelParam = parameters.getParameterByTag(kLabelTag);
    stereoParam = parameters.findParameter("stereo");
    stereoInt = nativeCast<IntParam>(stereoParam);
    typeParam = parameters.findParameter("type");
    monitorParam = parameters.findParameter("monitor");
    recordArmedParam = parameters.findParameter("recordArmed");
    levelParams[0] = parameters.findParameter("level1");
    levelParams[1] = parameters.findParameter("level2");
    levelHoldParams[0] = parameters.findParameter("levelhold1");
    levelHoldParams[1] = parameters.findParameter("levelhold2");
    reductionParam = parameters.findParameter("reduction");
    for (int32 i = 0; i < 2; i++)
        levelFloats[i] = nativeCast<FloatParam>(levelParams[i]);
    reductionFloat = nativeCast<FloatParam>(reductionParam);
    for (IParameter* observed : {stereoParam, typeParam, monitorParam, recordArmedParam})
        if (observed)
            observed->setFlag(ParamFlags::kObservedByController, true);
    bindMeterModel();
}

void DAWChannel::bindMeterModel() {
    meterModel->setChannelCount(2);
    updateMeterCount();
    updateMeterRange();
}

bool DAWChannel::isStereo() const {
    if (stereoInt)
        return stereoInt->getIntValue() != 0;  // read for every meter value: no virtual call
    return stereoParam && stereoParam->getNormalized() != 0.f;
}

void DAWChannel::updateMeterCount() {
    const int32 count = isStereo() ? 2 : 1;
    if (count == meterModel->getMeterCount())
        return;
    if (meterModel->getChannelCount() < count)
        meterModel->setChannelCount(count);
    meterModel->setMeterCount(count);
    meterModel->notifyViews(IMeterModelListener::kConfigurationChanged);
}

namespace {

bool isOn(IParameter* parameter) {
    return parameter && parameter->getNormalized() != 0.f;
}

struct MeterRange {
    float min;
    float max;
    bool meterCurve;
};

// By the channel's type; an armed or monitored audio track shows input levels.
MeterRange meterRangeOf(const String& type, bool inputLevels) {
    if (type == String::fromASCII("AudioOutput") || type == String::fromASCII("AudioListenBus"))
        return {-60.f, 6.f, false};
    if (type == String::fromASCII("AudioInput") || inputLevels)
        return {-60.f, 0.f, false};
    return {-144.f, 10.f, true};
}

}  // namespace

void DAWChannel::updateMeterRange() {
    String type;
    if (typeParam)
        typeParam->toString(type);
    const bool inputLevels = type == String::fromASCII("AudioTrack") && (isOn(recordArmedParam) || isOn(monitorParam));
    const MeterRange range = meterRangeOf(type, inputLevels);

    MeterDisplayModel& model = *meterModel;
    uint32 flags = model.getFlags() | MeterDisplayModel::kDrawLevels | MeterDisplayModel::kDrawPeakHold |
                   MeterDisplayModel::kDrawReduction;
    if (inputLevels)
        flags &= ~uint32(MeterDisplayModel::kDrawReduction);
    if (range.meterCurve)
        flags |= MeterDisplayModel::kMeterCurveScale;
    else
        flags &= ~uint32(MeterDisplayModel::kMeterCurveScale);
    model.setFlags(flags);
    model.setRange(range.min, range.max);
    if (!model.hasFlag(MeterDisplayModel::kLoudnessMode))
        model.getFormatter().floor = range.min;
    for (int32 meter = 0; meter < 2; meter++) {
        model.setParameter(0, meter, levelParams[meter]);
        model.setParameter(1, meter, levelHoldParams[meter]);
    }
    model.setSingleValueParam(reductionParam);
    model.notifyViews(IMeterModelListener::kParametersRebound);
    if (inputLevels != showInputLevels) {
        showInputLevels = inputLevels;
        signal(Message(Signals::kPropertyChanged));
    }
}

bool DAWChannel::getProperty(Variant& value, const CString& name) {
    if (name == "visible") {
        value = Variant(visible);
        return true;
    }
    if (name == "shouldShowInputLevels") {
        value = Variant(showInputLevels);
        return true;
    }
    return ChannelComponent::getProperty(value, name);
}

void DAWChannel::notify(ISubject* subject, const IMessage& message) {
    if (isMessageID(message, Signals::kChanged)) {
        auto parameter = queryInterfacePtr<IParameter>(subject);
        if (parameter && parameter.get() == stereoParam) {
            updateMeterCount();
            return;
        }
        if (parameter && (parameter.get() == typeParam || parameter.get() == monitorParam ||
                          parameter.get() == recordArmedParam)) {
            updateMeterRange();
            return;
        }
    }
    ChannelComponent::notify(subject, message);
}

//------------------------------------------------------------------------------------------
// DAWMixer
//------------------------------------------------------------------------------------------

DEFINE_CLASS(DAWMixer, RemoteComponent)

DAWMixer::DAWMixer(const String& name) : RemoteComponent(name) {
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
