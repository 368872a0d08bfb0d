/*
 * Turns channel parameters into what the mixer's views read: meter layout and range, indicator
 * colours, folder forms and properties. DAWChannel::bindParameters caches the parameter pointers
 * and pushes the first state into the meter model; later changes enter through notify, which picks
 * an update method by tag. Idle time runs from DAWChannelGroup to its counted channels, whose
 * animators refresh the peaks. The mixer holds the one focused slot, and channels reach it through
 * getMixer to clear it. Meter values may live in arrays shared by several channels, so a channel
 * must leave its old place before it takes a new one. The options component keeps the view mode
 * valid for the chosen channel types and passes a change of the colorize option on to the attached
 * colour views.
 */
#include "tessaly/daw/mixer/dawmixer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "quorix/channels/channeliconselector.h"
#include "quorix/client/valueedithelper.h"
#include "quorix/gui/gui.h"
#include "quorix/object/identifiers.h"
#include "quorix/params/listparam.h"
#include "quorix/params/objectparams.h"
#include "quorix/params/parameters.h"
#include "tessaly/daw/mixer/deviceslots.h"
#include "tessaly/views/meter/levelmeterdisplay.h"
#include "tessaly/views/meter/levelmeterscale.h"

namespace Tessaly {

namespace {

// A missing parameter counts as off. Any nonzero normalized value counts as on, so the test does
// not depend on the parameter's own range.
bool isOn(IParameter* parameter) {
    return parameter && parameter->getNormalized() != 0.f;
}

// A missing parameter reads as 0, the same as one that holds 0; a caller that must tell them apart
// tests the pointer first, as isColorizeChannels does.
int32 intValue(IParameter* parameter) {
    if (!parameter)
        return 0;
    Variant value;
    parameter->getValue(value);
    return value.asInt();
}

// A missing parameter gives an empty string, which callers treat as "nothing set":
// findHardwareChannel finds no channel and getPannerType falls back to its default.
String textOf(IParameter* parameter) {
    String text;
    if (parameter)
        parameter->toString(text);
    return text;
}

// A parameter that does not offer ISubject is skipped. Each registration made with state true
// needs its counterpart with state false, as in the options component's initialize and terminate.
void observe(IParameter* parameter, IObserver* observer, bool state) {
    if (auto subject = queryInterfacePtr<ISubject>(parameter)) {
        if (state)
            subject->addObserver(observer);
        else
            subject->removeObserver(observer);
    }
}

// Null for other messages and for a subject that is no parameter, so the notify methods can send
// both cases down their default path. The returned pointer carries no reference of its own; it is
// meant for use during the notification.
IParameter* changedParameter(ISubject* subject, const IMessage& message) {
    if (!isMessageID(message, Signals::kChanged))
        return nullptr;
    return queryInterfacePtr<IParameter>(subject).get();
}

Component* rootComponent(const ObjectNode& node) {
    return nativeCast<Component>(node.getRoot());
}

ITheme* currentTheme(const Component& component) {
    return queryInterfacePtr<ITheme>(component.getTheme()).get();
}

// The mix-FX indicator's colours: one manipulator for every channel, reading the theme's style.
ColorManipulator& mixFxManipulator() {
    // Made at the first call and kept from then on. A style set through one channel applies to the
    // indicators of all channels.
    static AutoPtr<ColorManipulator> manipulator = adopt(new ColorManipulator);
    return *manipulator;
}

// The channel palette: the colours "color1", "color2", ... of the theme's style
// "ChannelPalette", made on first use.
AutoPtr<IColorPalette>& channelPalette() {
    // Returned by reference so that getChannelPalette can fill the empty pointer in place.
    static AutoPtr<IColorPalette> palette;
    return palette;
}

// Ties the name of a channel's child folder to the form that shows its slots.
struct FolderForm {
    const char* child;
    const char* form;
};

// bindFolders uses the child name twice: to find the folder and to register it as an object of the
// channel. A new kind of folder needs a row here to get its form.
constexpr FolderForm kFolderForms[] = {
    {"inserts", "DAWClient/DAWInsertSlot"}, {"posts", "DAWClient/DAWInsertSlot"},
    {"sends", "DAWClient/DAWSendSlot"},     {"cuemix", "DAWClient/DAWCueMixSlot"},
    {"mixfx", "DAWClient/DAWInsertSlot"},
};

// The ends of a meter's scale, and whether levels are spread along it by the meter curve.
struct MeterRange {
    float min;
    float max;
    bool meterCurve;
};

// By the channel's type; an armed or monitored audio track shows input levels.
MeterRange meterRangeOf(const String& type, bool inputLevels) {
    // Outputs are tested first, so inputLevels cannot alter their range or take away the 6 above
    // zero.
    if (type == String::fromASCII("AudioOutput") || type == String::fromASCII("AudioListenBus"))
        return {-60.f, 6.f, false};
    // An "AudioTrack" that is armed gets -60 to 0 without the curve; once disarmed and unmonitored
    // it falls through to -144 to 10 with the curve.
    if (type == String::fromASCII("AudioInput") || inputLevels)
        return {-60.f, 0.f, false};
    return {-144.f, 10.f, true};
}

}  // namespace

//------------------------------------------------------------------------------------------
// CountedChildren, CountedListModel
//------------------------------------------------------------------------------------------

void CountedChildren::bind(Component& component) {
    // The count is the parameter with tag 0, so that parameter must exist before bind is called.
    // Neither pointer is counted: the component has to outlive this object or contain it.
    owner = &component;
    countParam = component.getParameterByTag(0);
    // The flag asks for count changes to be reported to the component, whose notify compares the
    // sender with countParam.
    if (countParam)
        countParam->setFlag(ParamFlags::kObservedByController, true);
}

// Gives 0 before bind or without a count parameter. The result never exceeds the children present:
// a count of 12 with 8 children gives 8, and -1 gives 0.
int32 CountedChildren::count() const {
    if (!owner || !countParam)
        return 0;
    Variant value;
    countParam->getValue(value);
    // A float value is cut toward zero, so 3.9 counts as 3.
    const int32 used = value.isFloat() ? int32(value.asDouble()) : value.asInt();
    return std::clamp(used, 0, owner->countChildren());
}

// Duplicates are not filtered: a view attached twice is listed twice and needs two detaches.
void CountedListModel::viewAttached(IChannelItemView* view) {
    if (view)
        attachedViews.push_back(view);
}

// Removes one entry at most; a view that was not attached is ignored.
void CountedListModel::viewDetached(IChannelItemView* view) {
    auto found = std::find(attachedViews.begin(), attachedViews.end(), view);
    if (found != attachedViews.end())
        attachedViews.erase(found);
}

bool CountedListModel::getItems(IItemCollector& collector) {
    // A count above 0 also proves that children.owner is set, so the loop may use it without a
    // test of its own.
    const int32 used = children.count();
    for (int32 i = 0; i < used; i++)
        if (IObjectNode* child = children.owner->getChildAt(i))
            collector.add(child, true);
    return true;
}

//------------------------------------------------------------------------------------------
// DAWChannel
//------------------------------------------------------------------------------------------

DEFINE_CLASS(DAWChannel, ChannelComponent)

DAWChannel::DAWChannel(const String& name) : ChannelComponent(name), meterModel(adopt(new MeterDisplayModel)) {
    formName = "DAWClient/DAWChannel";
    numberPrefix = String::fromASCII("Ch");
    addLocalParts();
}

DAWChannel::DAWChannel(const DAWChannel& other)
    : ChannelComponent(other), visible(other.visible), meterModel(adopt(new MeterDisplayModel)) {
    // The copied children include the slot inspector and the value edit helper.
    slotInspector = dynamic_cast<DAWSlotInspector*>(findChildComponent(String::fromASCII("SlotInspector")));
    // Looked up by name in the copy's own children; pointers taken over from other would refer to
    // the children of other. The meter model is new for the same reason: it refers to one
    // channel's parameters.
    valueEditHelper = dynamic_cast<ValueEditHelper*>(findChildComponent(String::fromASCII("ValueEdit")));
    // addLocalParts is not run for a copy, because its parts came with the copied children and
    // would be added twice. Only the ticking has to be switched on here.
    setTicking(true);
}

DAWChannel::~DAWChannel() {
    // The value edit helper aliases the channel's parameters, which go before the children: the
    // helper goes first.
    if (valueEditHelper && removeChild(valueEditHelper))
        adopt<ObjectNode>(valueEditHelper);  // the reference the child list handed back
    // Meter views may keep the model after the channel: it lets go of the channel's
    // parameters, and the views, told so, draw no levels from then on.
    for (int32 kind = 0; kind < MeterDisplayModel::kKindCount; kind++)
        for (int32 meter = 0; meter < meterModel->getChannelCount(); meter++)
            meterModel->setParameter(kind, meter, nullptr);
    // The loop above covers levels and peaks; this drops the reduction parameter that
    // updateMeterRange installed.
    meterModel->setSingleValueParam(nullptr);
    // Sent last, so that a view which reads the model in response finds it already emptied.
    meterModel->notifyViews(IMeterModelListener::kParametersRebound);
}

void DAWChannel::addLocalParts() {
    parameters.addParam("focus", kFocusTag);
    parameters.add(adopt<IParameter>(new ColorParam("ownMixFxColor")), kOwnMixFxColorTag);
    // The style goes to the shared manipulator, so the theme of the channel constructed last is
    // the one in effect.
    if (ITheme* theme = currentTheme(*this))
        mixFxManipulator().setVisualStyle(theme->getStyle("DAWMixFxColorIndicator"));
    // The plain pointer is taken before the move, which gives the reference to the child list. The
    // channel then uses the inspector without owning it; the helper below is handled in the same
    // way.
    auto inspector = adopt(new DAWSlotInspector);
    slotInspector = inspector.get();
    addChild(std::move(inspector));
    auto helper = adopt(new ValueEditHelper);
    valueEditHelper = helper.get();
    addChild(std::move(helper));
    setTicking(true);
}

IUnknown* DAWChannel::getChannelPalette() {
    AutoPtr<IColorPalette>& palette = channelPalette();
    // Filled on the first call only; later calls return the same palette as it stands, and all
    // channels share it.
    if (!palette) {
        palette = adopt(CreateColorPalette());
        // There is no channel to ask in this static method, so a temporary component supplies the
        // theme.
        auto theme = queryInterfacePtr<ITheme>(Component().getTheme());
        IVisualStyle* style = theme ? theme->getStyle("ChannelPalette") : nullptr;
        const Color none(0, 0, 0, 0);
        // Reading stops at the first missing colour or after 64. With "color1" to "color5" and
        // "color7" defined, the palette gets five colours. Because fully transparent black marks a
        // missing entry, a theme cannot use it as a palette colour.
        for (int32 i = 1; style && palette && i <= 64; i++) {
            MutableCString key("color");
            key.append(std::to_string(i).c_str());
            const Color color = style->getColor(key, none);
            if (color == none)
                break;
            palette->addColor(color);
        }
    }
    return palette.get();
}

// Caches the parameters by tag for the methods below, so it has to run once they exist and again
// if they are replaced. Any of the pointers may stay null when the channel lacks that parameter.
void DAWChannel::bindParameters(IUnknown*) {
    selectedParam = selectParam = parameters.getParameterByTag(kSelectedTag);
    labelParam = parameters.getParameterByTag(kLabelTag);
    typeParam = parameters.getParameterByTag(kTypeTag);
    levelParams[0] = parameters.getParameterByTag(kLevel1Tag);
    levelParams[1] = parameters.getParameterByTag(kLevel2Tag);
    levelHoldParams[0] = parameters.getParameterByTag(kLevelHold1Tag);
    levelHoldParams[1] = parameters.getParameterByTag(kLevelHold2Tag);
    reductionParam = parameters.getParameterByTag(kReductionTag);
    stereoParam = parameters.getParameterByTag(kStereoTag);
    recordArmedParam = parameters.getParameterByTag(kRecordArmedTag);
    monitorParam = parameters.getParameterByTag(kMonitorTag);
    // Typed views of the same parameters, null when the class is a different one. They allow
    // direct reads and the meter slots, while the generic pointers remain the fallback.
    stereoInt = nativeCast<IntParam>(stereoParam);
    for (int32 i = 0; i < 2; i++)
        levelFloats[i] = nativeCast<FloatParam>(levelParams[i]);
    reductionFloat = nativeCast<FloatParam>(reductionParam);
    // setMeterArrays may have run before the parameters existed and then found nothing to place in
    // the arrays; this catches up on it.
    useMeterSlots();

    // These are the seven tags that notify handles. A new case there needs its tag in this list
    // too.
    for (int32 tag : {kStereoTag, kTypeTag, kRecordArmedTag, kMonitorTag, kAutomationModeTag, kHardwarePathTag,
                      kColorTag})
        if (IParameter* observed = parameters.getParameterByTag(tag))
            observed->setFlag(ParamFlags::kObservedByController, true);
    if (auto palette = queryInterfacePtr<IPaletteProvider>(parameters.getParameterByTag(kColorTag)))
        palette->setPalette(getChannelPalette());
    bindFolders();

    // Between host values the animators only refresh the peaks.
    animator0.setLevelParameter(levelParams[0]);
    animator0.setPeakParameter(levelHoldParams[0]);
    animator1.setLevelParameter(levelParams[1]);
    animator1.setPeakParameter(levelHoldParams[1]);
    // tickChangesAnything depends on this state to skip ticks that would have no effect.
    animator0.state = animator1.state = MeterAnimator::kPassive;

    // Follows the caching above, since the model is handed levelParams, levelHoldParams and
    // reductionParam.
    bindMeterModel();
    updateMixFxColor();

    if (Component* hardware = findChildComponent(String::fromASCII("hardware")))
        if (IParameter* connected = hardware->findParameter("connected"))
            connected->setFlag(ParamFlags::kSignalAlways, true);
    // The test keeps a second bind, or a copy that already has the selector among its children,
    // from adding another one.
    if (!findChildComponent(String::fromASCII("ChannelIcon")))
        if (IParameter* icon = parameters.getParameterByTag(kIconTag))
            addChild(adopt(new ChannelIconSelector(icon)));
}

void DAWChannel::bindFolders() {
    for (const FolderForm& row : kFolderForms) {
        // The cast also drops a child that has the right name but is no device folder.
        auto* folder = dynamic_cast<DAWDeviceFolder*>(findChildComponent(String::fromASCII(row.child)));
        if (!folder)
            continue;
        folder->setFormName(row.form);
        addObject(row.child, folder->asUnknown());
    }
}

void DAWChannel::bindMeterModel() {
    MeterDisplayModel& model = *meterModel;
    // Room for two meters is made at once, whatever the channel's width. The meter count then
    // starts at 1, so that updateMeterCount sees a stereo channel as a change from 1 to 2 and
    // tells the views, while a mono channel needs nothing more.
    model.setChannelCount(2);
    if (model.getMeterCount() != 1) {
        model.setMeterCount(1);
        model.notifyViews(IMeterModelListener::kConfigurationChanged);
    }
    updateMeterCount();
    updateMeterRange();
}

// Reads the typed parameter when there is one, else the normalized value; with neither the channel
// counts as mono.
bool DAWChannel::isStereo() const {
    if (stereoInt)
        return stereoInt->getIntValue() != 0;  // read for every meter value: no virtual call
    return stereoParam && stereoParam->getNormalized() != 0.f;
}

// Moves the channel's meter values to place index of the arrays, or out of any arrays when given
// null. An index past the end is treated like null: with 8 entries, index 8 detaches the channel.
void DAWChannel::setMeterArrays(std::shared_ptr<ChannelMeterArrays> arrays, std::size_t index) {
    if (arrays && index >= arrays->size())
        arrays.reset();
    // The old place is marked as holding no values before the channel leaves it, so a reader of
    // the mask does not take it for this channel's.
    if (meterArrays)
        meterArrays->slotted[meterIndex] = 0;
    // The parameters leave their slots while meterArrays still holds the old arrays, which may be
    // released by the assignment that follows.
    for (FloatParam* parameter : {levelFloats[0], levelFloats[1], reductionFloat})
        if (parameter)
            parameter->useSlot(nullptr);
    meterArrays = std::move(arrays);
    meterIndex = index;
    // Does nothing after a detach, when meterArrays is null.
    useMeterSlots();
}

void DAWChannel::useMeterSlots() {
    if (!meterArrays)
        return;
    ChannelMeterArrays& arrays = *meterArrays;
    arrays.stereo[meterIndex] = isStereo();
    uint8 slotted = 0;
    // Each pointer addresses a single slot but shares ownership of the whole arrays, so a
    // parameter that still uses its slot keeps the arrays alive even after the channel has let go.
    const auto slot = [&](FloatSlot& place) { return std::shared_ptr<FloatSlot>(meterArrays, &place); };
    for (std::size_t meter = 0; meter < 2; meter++)
        if (FloatParam* level = levelFloats[meter]) {
            // Levels lie in pairs, one pair for each channel: the channel at index 3 uses places 6
            // and 7.
            level->useSlot(slot(arrays.levels[2 * meterIndex + meter]));
            slotted |= meter == 0 ? ChannelMeterArrays::kLevel1 : ChannelMeterArrays::kLevel2;
        }
    if (reductionFloat) {
        reductionFloat->useSlot(slot(arrays.reductions[meterIndex]));
        slotted |= ChannelMeterArrays::kReduction;
    }
    // Written after the slots are in use, with bits only for parameters that exist; a channel
    // without a reduction parameter leaves kReduction clear.
    arrays.slotted[meterIndex] = slotted;
}

// Reports values that were written to the arrays directly, past the parameters' own setters. The
// bits of changed are those of the slotted mask; 0 does nothing.
void DAWChannel::tellMeterChanges(uint8 changed, const IMessage* message) {
    const std::pair<FloatParam*, uint8> slotted[] = {{levelFloats[0], ChannelMeterArrays::kLevel1},
                                                     {levelFloats[1], ChannelMeterArrays::kLevel2},
                                                     {reductionFloat, ChannelMeterArrays::kReduction}};
    for (const auto& [parameter, bit] : slotted)
        if (parameter && (changed & bit)) {
            // With a message the observers hear of the change during this call; without one the
            // parameter is told to defer its signal.
            if (message)
                parameter->signalChangedNow(*message);
            else
                parameter->deferChanged();
        }
    // One call covers all bits: kLevel1 and kReduction together signal two parameters but notify
    // the views once.
    if (changed)
        meterModel->notifyViews(IMeterModelListener::kValuesChanged);
}

void DAWChannel::updateMeterCount() {
    const bool stereo = isStereo();
    // Kept in step before the early return below, so the shared flag is right even when the model
    // already has the matching meter count.
    if (meterArrays)
        meterArrays->stereo[meterIndex] = stereo;
    const int32 count = stereo ? 2 : 1;
    if (count == meterModel->getMeterCount())
        return;
    // The model's channel count is raised first, so that it is not below the new meter count.
    if (meterModel->getChannelCount() < count)
        meterModel->setChannelCount(count);
    meterModel->setMeterCount(count);
    meterModel->notifyViews(IMeterModelListener::kConfigurationChanged);
    // The panner's "isStereoPan" depends on this channel's width, so its views must read it again
    // although the panner type itself is the same. Only the first panner found is told.
    for (int32 i = 0; i < countChildren(); i++)
        if (auto* panner = nativeCast<DAWChannelPanner>(getChildAt(i))) {
            panner->signalPropertyChanged("type", false);
            break;
        }
}

// Recomputes the whole meter set-up from the type and the armed and monitor states. It can be
// repeated at will, because each run sets the flags, range and parameters anew.
void DAWChannel::updateMeterRange() {
    const String type = textOf(typeParam);
    // Arming or monitoring matters for "AudioTrack" only; other types keep the range of their
    // type.
    const bool inputLevels = type == String::fromASCII("AudioTrack") && (isOn(recordArmedParam) || isOn(monitorParam));
    const MeterRange range = meterRangeOf(type, inputLevels);

    MeterDisplayModel& model = *meterModel;
    // Starts from the current flags so that those not named here, such as kLoudnessMode, survive.
    uint32 flags = model.getFlags() | MeterDisplayModel::kDrawLevels | MeterDisplayModel::kDrawPeakHold |
                   MeterDisplayModel::kDrawReduction;
    // An input level is shown without the reduction, which was switched on just above.
    if (inputLevels)
        flags &= ~uint32(MeterDisplayModel::kDrawReduction);
    if (range.meterCurve)
        flags |= MeterDisplayModel::kMeterCurveScale;
    else
        flags &= ~uint32(MeterDisplayModel::kMeterCurveScale);
    model.setFlags(flags);
    model.setRange(range.min, range.max);
    // In loudness mode the formatter's floor is left as it is; otherwise it follows the lower end
    // of the scale, for instance -60 for an input.
    if (!model.hasFlag(MeterDisplayModel::kLoudnessMode))
        model.getFormatter().floor = range.min;
    // Kind 0 holds the levels and kind 1 the held peaks. Both meters are bound even for a mono
    // channel, ready for a switch to stereo.
    for (int32 meter = 0; meter < 2; meter++) {
        model.setParameter(0, meter, levelParams[meter]);
        model.setParameter(1, meter, levelHoldParams[meter]);
    }
    model.setSingleValueParam(reductionParam);
    model.notifyViews(IMeterModelListener::kParametersRebound);
    // Signalled only when the state flips, and stored first, so that a listener reading
    // "shouldShowInputLevels" gets the new state.
    if (inputLevels != showInputLevels) {
        showInputLevels = inputLevels;
        signal(Message(Signals::kPropertyChanged));
    }
}

void DAWChannel::updateMixFxColor() {
    auto source = queryInterfacePtr<IColorParam>(parameters.getParameterByTag(kColorTag));
    auto target = queryInterfacePtr<IColorParam>(parameters.getParameterByTag(kOwnMixFxColorTag));
    if (!target)
        return;
    // Opaque black is the base colour when the channel has no colour parameter.
    Color color(0, 0, 0, 0xFF);
    if (source)
        source->getColor(color);
    // Alters the colour in place, so it must come before the result is stored in the indicator's
    // own parameter. The channel's colour itself stays untouched.
    mixFxManipulator().apply(color, false);
    target->setColor(color, false);
}

// Expects the channel in a group directly below the mixer. Anywhere else the result is null, so
// callers have to test it.
DAWMixer* DAWChannel::getMixer() const {
    ObjectNode* group = getParentNode();
    return group ? dynamic_cast<DAWMixer*>(group->getParentNode()) : nullptr;
}

// Resolved from the path on each call and not cached, so a changed path or a replaced hardware
// input takes effect at once. Null for an empty path or when the node there is of another class.
DAWHardwareChannel* DAWChannel::findHardwareChannel() const {
    const String path = textOf(const_cast<ParamContainer&>(parameters).getParameterByTag(kHardwarePathTag));
    if (path.isEmpty())
        return nullptr;
    return nativeCast<DAWHardwareChannel>(findNodeFromRoot(*this, path));
}

// Clears this channel's inspector, then the focus of the whole mixer: the focused slot is
// deselected even when it belongs to another channel.
void DAWChannel::defocusSlot() {
    if (slotInspector) {
        slotInspector->setSlot(nullptr);
        slotInspector->setMacroControls(false);
    }
    if (DAWMixer* mixer = getMixer())
        mixer->deselectSlot();
}

namespace {

// A passive animator's tick only refreshes the peak once its hold is over; before that it
// changes nothing, so the level it would read is not read.
bool tickChangesAnything(const MeterAnimator& animator, int64 now) {
    // With peakTime 1000 and peakHold 500, a passive animator is skipped up to and including 1500
    // and ticks from 1501 on. An animator in another state ticks each time.
    return animator.state != MeterAnimator::kPassive ||
           (animator.getPeakParameter() && animator.peakTime + animator.peakHold < now);
}

}  // namespace

void DAWChannel::onIdle(int64 now) {
    if (tickChangesAnything(animator0, now))
        animator0.tick(now);
    // The second meter runs for stereo channels only. The model is updated below in either case.
    if (tickChangesAnything(animator1, now) && isStereo())
        animator1.tick(now);
    meterModel->update();
}

IObjectNode* DAWChannel::findChild(const String& name) const {
    // A virtual child: it makes the hardware input reachable by a path through the channel,
    // although it lives elsewhere in the tree. When none is found the answer is null, without a
    // search among the real children.
    if (name == String::fromASCII("HardwareChannel")) {
        DAWHardwareChannel* hardware = findHardwareChannel();
        return hardware ? hardware->asObjectNode() : nullptr;
    }
    return ChannelComponent::findChild(name);
}

bool DAWChannel::getProperty(Variant& value, const CString& name) {
    if (name == "type") {
        const String type = textOf(typeParam);
        value = Variant(type);
        value.share();
        return true;
    }
    if (name == "typeChanged") {
        value = Variant(true);
        return true;
    }
    if (name == "visible") {
        value = Variant(visible);
        return true;
    }
    if (name == "shouldShowInputLevels") {
        value = Variant(showInputLevels);
        return true;
    }
    // Asks for the used count and not for the number of children, so a folder whose children are
    // all unused reports false.
    if (name == "hasRemoteFX") {
        DAWHardwareChannel* hardware = findHardwareChannel();
        DAWDeviceFolder* folder = hardware ? hardware->getRemoteFX() : nullptr;
        value = Variant(folder && folder->countUsed() > 0);
        return true;
    }
    return ChannelComponent::getProperty(value, name);
}

bool DAWChannel::invokeMethod(Variant& result, const IMessage& message) {
    // Answers true even without a mixer or inspector: the result says that the method is known,
    // not that the focus moved.
    if (isMessageID(message, "focus")) {
        if (DAWMixer* mixer = getMixer())
            if (ChannelInspector* inspector = mixer->getChannelInspector())
                inspector->setCurrentChannel(this);
        result = Variant(true);
        return true;
    }
    if (isMessageID(message, "defocusSlot")) {
        defocusSlot();
        result = Variant(true);
        return true;
    }
    if (isMessageID(message, "openMacroControls")) {
        // The client's device is selected in the host before its edit parameter is switched on
        // below.
        sendHostCommand(*this, HostCommand::kSelectClientCategory, HostCommand::kSelectClientName);
        DAWMixer* mixer = getMixer();
        // The mixer can redirect this to another parameter through its "macroControlTag" property;
        // a channel outside a mixer uses the default tag.
        const int32 tag = mixer ? mixer->getMacroControlTag() : kMacroEditDefaultTag;
        if (IParameter* edit = parameters.getParameterByTag(tag))
            edit->setValue(Variant(int32(1)), true);
        // Runs even when the channel has no parameter with that tag, so the inspector switches
        // over regardless.
        if (slotInspector)
            slotInspector->setMacroControls(true);
        result = Variant(true);
        return true;
    }
    // Only the inspector changes back; the edit parameter that "openMacroControls" switched on is
    // left alone.
    if (isMessageID(message, "closeMacroControls")) {
        if (slotInspector)
            slotInspector->setMacroControls(false);
        result = Variant(true);
        return true;
    }
    return ChannelComponent::invokeMethod(result, message);
}

void DAWChannel::notify(ISubject* subject, const IMessage& message) {
    IParameter* parameter = changedParameter(subject, message);
    // Tags are unique only within one controller. Without this test a parameter of another
    // component with an equal tag would be taken for the channel's own.
    if (parameter && parameter->getController() == asParamObserver()) {
        switch (parameter->getTag()) {
        case kTypeTag:
            signal(Message(Signals::kPropertyChanged));
            updateMeterRange();
            return;
        case kColorTag:
            updateMixFxColor();
            return;
        case kStereoTag:
            updateMeterCount();
            return;
        case kMonitorTag:
        case kRecordArmedTag:
            updateMeterRange();
            return;
        case kAutomationModeTag:
            // The parameter's state mirrors its mode number, so that both change together.
            parameter->setState(intValue(parameter));
            return;
        case kHardwarePathTag:
            // "hasRemoteFX" and the child "HardwareChannel" are worked out from the path when
            // read, so telling listeners to read again is enough.
            signal(Message(Signals::kPropertyChanged));
            return;
        default:
            break;
        }
    }
    ChannelComponent::notify(subject, message);
}

void DAWChannel::paramEdit(IParameter* parameter, bool begin) {
    // Matched by name; edits of other parameters go to the base class only. Begin and end are both
    // passed on, so the helper sees complete edits.
    if (parameter && valueEditHelper && parameter->getName() == CString("volume"))
        valueEditHelper->startEditing(parameter, begin);
    ChannelComponent::paramEdit(parameter, begin);
}

IView* DAWChannel::createView(const CString& name, const Variant& data, const Rect& bounds) {
    // The meter views are given the model and not the channel, which is why the destructor can
    // empty the model while they still exist. The colour view takes the channel itself. Each
    // branch detaches its reference and leaves it to the caller.
    if (name == "MeterDisplay")
        return (new LevelMeterDisplay(meterModel.get(), bounds))->takeView().detach();
    if (name == "MeterScale")
        return (new LevelMeterScale(meterModel.get(), bounds))->takeView().detach();
    if (name == "ChannelColorView")
        return (new ChannelColorView(this, bounds))->takeView().detach();
    return ChannelComponent::createView(name, data, bounds);
}

//------------------------------------------------------------------------------------------
// DAWChannelPanner
//------------------------------------------------------------------------------------------

DEFINE_CLASS(DAWChannelPanner, RemoteComponent)

DAWChannelPanner::DAWChannelPanner(const String& name) : RemoteComponent(name) {}

// Only the base is copied; the copy finds its own panner type parameter in initialize.
DAWChannelPanner::DAWChannelPanner(const DAWChannelPanner& other) : RemoteComponent(other) {}

tresult DAWChannelPanner::initialize(IUnknown* context) {
    const tresult result = RemoteComponent::initialize(context);
    // Looked up after the base class has initialized. The flag below is what makes a type change
    // arrive in notify.
    pannerTypeParam = parameters.getParameterByTag(kPannerTypeTag);
    if (pannerTypeParam)
        pannerTypeParam->setFlag(ParamFlags::kObservedByController, true);
    return result;
}

// A missing parameter or an empty text both give "Channel", so callers always have a type name.
String DAWChannelPanner::getPannerType() const {
    String type = textOf(pannerTypeParam);
    return type.isEmpty() ? String::fromASCII("Channel") : type;
}

bool DAWChannelPanner::getProperty(Variant& value, const CString& name) {
    if (name == "type") {
        const String type = getPannerType();
        value = Variant(type);
        value.share();
        return true;
    }
    if (name == "isStereoPan") {
        auto* channel = dynamic_cast<DAWChannel*>(getParentNode());
        const String type = getPannerType();
        // Needs a stereo parent channel as well as one of the three types: "Dual" on a mono
        // channel gives false, and so does a panner whose parent is no DAWChannel.
        value = Variant(channel && channel->isStereo() &&
                        (type == String::fromASCII("Simple") || type == String::fromASCII("Dual") ||
                         type == String::fromASCII("Binaural")));
        return true;
    }
    return RemoteComponent::getProperty(value, name);
}

void DAWChannelPanner::notify(ISubject* subject, const IMessage& message) {
    IParameter* parameter = changedParameter(subject, message);
    // The null test matters: without a panner type parameter, a message that is no parameter
    // change would otherwise match, null being equal to null.
    if (parameter && parameter == pannerTypeParam) {
        signalPropertyChanged("type", false);
        return;
    }
    RemoteComponent::notify(subject, message);
}

DEFINE_CLASS(DAWChannelClick, RemoteComponent)

//------------------------------------------------------------------------------------------
// ChannelColorView
//------------------------------------------------------------------------------------------

ChannelColorView::ChannelColorView(DAWChannel* channel, const Rect& size)
    : ColorizedView(channel ? channel->getSelectParam() : nullptr,
                    channel ? queryInterfacePtr<IColorParam>(channel->getParameterByTag(DAWChannel::kColorTag)).get()
                            : nullptr,
                    size),
      channel(share(channel)) {
    // The starting state against which invalidateAll compares later. Here channel is already set,
    // as members are initialized before the body runs.
    colorizeEnabled = readColorize();
}

// Any missing link, from the channel to the mixer's options, reads as not colorized.
bool ChannelColorView::readColorize() const {
    DAWMixer* mixer = channel ? channel->getMixer() : nullptr;
    DAWMixer::OptionsComponent* options = mixer ? mixer->getOptions() : nullptr;
    return options && options->isColorizeChannels();
}

// Redraws only when the option really changed for this view. A call with an unchanged state has no
// effect, so it does not serve as a general redraw.
void ChannelColorView::invalidateAll() {
    const bool state = readColorize();
    if (state == colorizeEnabled)
        return;
    colorizeEnabled = state;
    ColorizedView::invalidateAll();
}

//------------------------------------------------------------------------------------------
// DAWChannelGroup
//------------------------------------------------------------------------------------------

DEFINE_CLASS(DAWChannelGroup, ChannelGroupComponent)

DAWChannelGroup::DAWChannelGroup(const String& name) : ChannelGroupComponent(name) {
    setTicking(true);
}

DAWChannelGroup::DAWChannelGroup(const DAWChannelGroup& other) : ChannelGroupComponent(other) {
    setTicking(true);
}

tresult DAWChannelGroup::initialize(IUnknown* context) {
    // Bound before the base class initializes, so the count can already be read during that step.
    counted.bind(*this);
    return ChannelGroupComponent::initialize(context);
}

// Children past the used count stay in the group but are not listed: with 5 used out of 32, the
// first five are collected.
bool DAWChannelGroup::getItems(IItemCollector& collector) {
    const int32 used = counted.count();
    for (int32 i = 0; i < used; i++)
        if (IObjectNode* child = getChildAt(i))
            collector.add(child, true);
    return true;
}

void DAWChannelGroup::onIdle(int64 now) {
    const int32 used = counted.count();
    // The used count is read once, but the number of children again on each pass, since a tick may
    // remove some.
    for (int32 i = 0; i < used && i < countChildren(); i++) {
        ObjectNode* node = childAt(i);
        // The class is checked here, so the static cast below is valid; other nodes are passed
        // over.
        if (node && isSubclassOf(node->getClass(), &UniversalComponent::metaClass)) {
            AutoPtr<UniversalComponent> held = share(static_cast<UniversalComponent*>(node));  // a tick may drop it
            held->onIdle(now);
        }
    }
}

void DAWChannelGroup::notify(ISubject* subject, const IMessage& message) {
    IParameter* parameter = changedParameter(subject, message);
    if (parameter && parameter == counted.countParam) {
        // Tells the group's observers that the list of items has changed. The sender is compared
        // by pointer, so other parameters go to the base class.
        signal(Message(Signals::kChanged));
        return;
    }
    ChannelGroupComponent::notify(subject, message);
}

//------------------------------------------------------------------------------------------
// DAWMixer
//------------------------------------------------------------------------------------------

DEFINE_CLASS(DAWMixer, RemoteComponent)

DAWMixer::DAWMixer(const String& name) : RemoteComponent(name) {
    addChild(adopt(new OptionsComponent));
    addChild(adopt(new ChannelInspector(String::fromASCII("ChannelInspector"))));
}

// The options and the inspector come with the copied children and are looked up by name, so no
// pointer needs correcting. The focused slot is not carried over, as it belongs to the channels of
// other.
DAWMixer::DAWMixer(const DAWMixer& other) : RemoteComponent(other), macroEditTag(other.macroEditTag) {}

// Works from any node of the tree, but finds only a mixer that is the root's direct child "mixer".
DAWMixer* DAWMixer::find(const ObjectNode* component) {
    Component* root = component ? rootComponent(*component) : nullptr;
    return root ? dynamic_cast<DAWMixer*>(root->findChildComponent(String::fromASCII("mixer"))) : nullptr;
}

ChannelInspector* DAWMixer::getChannelInspector() const {
    return dynamic_cast<ChannelInspector*>(findChildComponent(String::fromASCII("ChannelInspector")));
}

DAWMixer::OptionsComponent* DAWMixer::getOptions() const {
    return dynamic_cast<OptionsComponent*>(findChildComponent(String::fromASCII("options")));
}

DAWDeviceSlot* DAWMixer::getFocusedSlot() const {
    return focusedSlot.get();
}

// Stores the reference and nothing else: the previous slot is not deselected here, which is the
// task of deselectSlot.
void DAWMixer::setFocusedSlot(DAWDeviceSlot* slot) {
    focusedSlot.assign(slot);
}

void DAWMixer::deselectSlot() {
    DAWDeviceSlot* slot = focusedSlot.get();
    // Cleared before the slot is told, so code that runs during deselect no longer finds it as the
    // focused slot and a nested call ends at once.
    focusedSlot.clear();
    if (slot)
        slot->deselect();
}

bool DAWMixer::getProperty(Variant& value, const CString& path) {
    if (path == CString("macroControlTag")) {
        value = Variant(int64(macroEditTag));
        return true;
    }
    return RemoteComponent::getProperty(value, path);
}

bool DAWMixer::setProperty(const CString& path, const Variant& value) {
    if (path == CString("macroControlTag")) {
        // A value that is no number is refused and the old tag stays; the base class is not asked.
        if (!value.isInt() && !value.isFloat())
            return false;
        macroEditTag = value.asInt();
        return true;
    }
    return RemoteComponent::setProperty(path, value);
}

bool DAWMixer::invokeMethod(Variant& result, const IMessage& message) {
    if (isMessageID(message, "deselectSlot")) {
        deselectSlot();
        result = Variant(true);
        return true;
    }
    return RemoteComponent::invokeMethod(result, message);
}

IUnknown* DAWMixer::getObject(const CString& name, const UID& iid) {
    // Only requests for an item model are answered here, and for those an unknown group gives null
    // without asking the base class.
    if (iid != IChannelItemModel::iid)
        return RemoteComponent::getObject(name, iid);
    const char* dot = std::strchr(name.text(), '.');
    // Only the part before the first dot names the group: "inputs.main" looks for the child
    // "inputs", while a name without a dot is used whole.
    const MutableCString childName =
        dot ? MutableCString().append(name.text(), int32(dot - name.text())) : MutableCString(name);
    auto* group = dynamic_cast<ChannelGroupComponent*>(findChildComponent(String::fromASCII(childName.text())));
    return group ? static_cast<IChannelItemModel*>(group) : nullptr;
}

//------------------------------------------------------------------------------------------
// DAWMixer::OptionsComponent
//------------------------------------------------------------------------------------------

DEFINE_CLASS(DAWMixer::OptionsComponent, Component)

namespace {

// Entries are appended in the order given, so an entry's position is its value. An empty list of
// entries leaves the parameter to be filled later, as for the cue-mix outputs.
ListParam* addListOf(ParamContainer& parameters, const char* name, int32 tag, std::initializer_list<const char*> entries) {
    auto* list = nativeCast<ListParam>(parameters.addList(name, tag));
    for (const char* entry : entries)
        if (list)
            list->appendString(String::fromASCII(entry), -1);
    return list;
}

}  // namespace

DAWMixer::OptionsComponent::OptionsComponent() : Component(String::fromASCII("options")) {
    // Makes this component the parameters' controller, so that a change of the channel types
    // arrives in paramChanged.
    parameters.setController(this);
    addListOf(parameters, "channelTypes", kChannelTypesTag, {"Channels", "Inputs", "Outputs"});
    // The order must agree with the view mode constants, because correctViewMode compares them by
    // size.
    addListOf(parameters, "channelViewMode", kChannelViewModeTag, {"Fader", "Inserts", "Post", "Sends", "Cue-Mix"});
    cueMixList = addListOf(parameters, "cueMixSlotList", 0, {});
    parameters.add(adopt<IParameter>(new ScrollParam("scroll")), 0);
}

DAWMixer::OptionsComponent::OptionsComponent(const OptionsComponent& other)
    : Component(other), router(other.router), colorizeParam(other.colorizeParam) {
    // This list belongs to the copy and has to be found there, whereas the router and the colorize
    // parameter lie outside the component and may be taken over. No observers are registered until
    // initialize.
    cueMixList = nativeCast<ListParam>(parameters.findParameter("cueMixSlotList"));
}

bool DAWMixer::OptionsComponent::isColorizeChannels() const {
    return colorizeParam && intValue(colorizeParam) != 0;
}

// Replaces a view mode that the channel types do not offer by the nearest earlier one. Channels
// showing Post go to Inserts; inputs showing Post, Sends or Cue-Mix go to Inserts; outputs showing
// Sends or Cue-Mix go to Post. Other modes pass unchanged.
int32 DAWMixer::OptionsComponent::correctViewMode(int32 channelTypes, int32 viewMode) {
    switch (channelTypes) {
    case kChannels:
        return viewMode == kPost ? kInserts : viewMode;
    case kInputs:
        return viewMode >= kPost ? kInserts : viewMode;
    case kOutputs:
        return viewMode >= kSends ? kPost : viewMode;
    default:
        return viewMode;
    }
}

void DAWMixer::OptionsComponent::rebuildCueMixList() {
    if (cueMixList) {
        cueMixList->removeAll();
        for (int32 i = 0; router && i < router->countChildren(); i++) {
            auto* output = nativeCast<Component>(router->getChildAt(i));
            const String label = textOf(output ? output->getParameterByTag(0) : nullptr);
            // The first output without a label ends the list: "A", "B", an empty label and "D"
            // give two entries.
            if (label.isEmpty())
                break;
            cueMixList->appendString(label, -1);
        }
    }
    // Sent even when the entries came out the same; it makes listeners read "hasCueMix" again.
    signal(Message(Signals::kPropertyChanged));
}

tresult DAWMixer::OptionsComponent::initialize(IUnknown* context) {
    Component* root = rootComponent(*this);
    router = root ? root->findChildComponent(String::fromASCII("cuemixrouter")) : nullptr;
    routerLabels.clear();
    for (int32 i = 0; router && i < router->countChildren(); i++)
        if (auto* output = nativeCast<Component>(router->getChildAt(i)))
            if (IParameter* label = output->getParameterByTag(0)) {
                // All labels are observed, also those behind an empty one, so that filling the gap
                // later brings the following outputs into the list.
                observe(label, asObserver(), true);
                routerLabels.push_back(label);
            }
    rebuildCueMixList();
    // The root's own "options" child, not this component, which has the same name below the mixer.
    Component* hostOptions = root ? root->findChildComponent(String::fromASCII("options")) : nullptr;
    colorizeParam = hostOptions ? hostOptions->getParameterByTag(0) : nullptr;
    // The shared channel palette is only a default: a palette that is already set stays.
    if (hostOptions)
        if (auto colors = queryInterfacePtr<IPaletteProvider>(hostOptions->getParameterByTag(1)))
            if (!colors->getPalette())
                colors->setPalette(DAWChannel::getChannelPalette());
    observe(colorizeParam, asObserver(), true);
    return Component::initialize(context);
}

// Undoes the registrations of initialize before the base class terminates, so the observed
// parameters, which belong to other components, no longer call this one.
tresult DAWMixer::OptionsComponent::terminate() {
    observe(colorizeParam, asObserver(), false);
    for (IParameter* label : routerLabels)
        observe(label, asObserver(), false);
    routerLabels.clear();
    return Component::terminate();
}

bool DAWMixer::OptionsComponent::getProperty(Variant& value, const CString& path) {
    if (path == "hasCueMix") {
        value = Variant(cueMixList && cueMixList->countEntries() > 0);
        return true;
    }
    return Component::getProperty(value, path);
}

bool DAWMixer::OptionsComponent::paramChanged(IParameter* parameter) {
    if (parameter && parameter->getTag() == kChannelTypesTag)
        if (IParameter* mode = parameters.getParameterByTag(kChannelViewModeTag)) {
            const int32 current = intValue(mode);
            const int32 corrected = correctViewMode(intValue(parameter), current);
            // Sets the mode only when it has to change. Choosing inputs while Sends is shown
            // switches to Inserts; with Fader shown nothing is set.
            if (corrected != current)
                mode->setValue(Variant(corrected), true);
        }
    return false;
}

void DAWMixer::OptionsComponent::notify(ISubject* subject, const IMessage& message) {
    IParameter* parameter = changedParameter(subject, message);
    // Parameter changes end in this method, whether they match a case below or not; only other
    // messages reach the base class.
    if (!parameter) {
        Component::notify(subject, message);
        return;
    }
    if (parameter == colorizeParam) {
        // A copy: invalidating may attach or remove views.
        const std::vector<ColorizedView*> views = ColorizedView::getAttachedViews();
        for (ColorizedView* view : views)
            view->invalidateAll();
        return;
    }
    // One changed label rebuilds the whole list, because it may alter where the list ends.
    if (std::find(routerLabels.begin(), routerLabels.end(), parameter) != routerLabels.end())
        rebuildCueMixList();
}

}  // namespace Tessaly
