// The DAW client's mixer: DAWMixer (the component "mixer", with its options "options" and a
// local ChannelInspector named "ChannelInspector", to which the client root adds the channels),
// DAWChannelGroup (one list of channels), DAWChannel (one channel strip) with its panner
// DAWChannelPanner and its colour strip ChannelColorView.
//
// A channel is visible when the host described it in its last "Synchronize": hosts leave
// hidden channels out of their descriptions. Meter values address the visible channels of a
// group in order. A group's "count" says how many of its channels the host uses: list views
// see those, and only those tick.
//
// One device slot of the whole mixer is its focused slot (tessaly/daw/mixer/deviceslots.h); the
// mixer holds it weakly, so a slot that goes with a rebuilt tree leaves no dangling reference.
#pragma once

#include <memory>
#include <vector>

#include "quorix/channels/channelcomponents.h"
#include "quorix/channels/channelinspector.h"
#include "quorix/client/remotecomponent.h"
#include "quorix/component/component.h"
#include "quorix/object/signals.h"
#include "quorix/params/curvedvalue.h"
#include "quorix/params/parameters.h"
#include "tessaly/views/control/colorizedview.h"
#include "tessaly/views/meter/meterdisplaymodel.h"

namespace Quorix {
class ValueEditHelper;
class ListParam;
}

namespace Tessaly {

using namespace Quorix;

class DAWDeviceSlot;
class DAWSlotInspector;
class DAWHardwareChannel;
class DAWMixer;

// A weak reference to an object that signals "destroyed" when it goes (device slots do): it
// empties itself then.
template <class T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(const WeakRef&) = delete;
    WeakRef& operator=(const WeakRef&) = delete;

    T* get() const { return static_cast<T*>(pointer.get()); }
    T* operator->() const { return get(); }
    explicit operator bool() const { return pointer.get() != nullptr; }
    void assign(T* object) { pointer.assign(object); }
    void clear() { pointer.assign(nullptr); }

private:
    SubjectPointer pointer;
};

// The children of a component that the host uses: the first "count" (its parameter with tag
// 0), never more than it has. Channel groups and device folders keep one.
struct CountedChildren {
    Component* owner = nullptr;       // not counted
    IParameter* countParam = nullptr;  // the owner's

    // Binds the owner's count parameter, which then reports its changes to the owner.
    void bind(Component& component);
    // 0 before bind.
    int32 count() const;
};

// The list model of the first count children.
class CountedListModel : public IChannelItemModel {
public:
    explicit CountedListModel(CountedChildren& children) : children(children) {}
    virtual ~CountedListModel() = default;

    int32 countAttachedViews() const { return int32(attachedViews.size()); }

    void viewAttached(IChannelItemView* view) override;
    void viewDetached(IChannelItemView* view) override;
    bool getItems(IItemCollector& collector) override;

protected:
    CountedChildren& children;
    std::vector<IChannelItemView*> attachedViews;  // not counted: a view detaches before it goes
};

//------------------------------------------------------------------------------------------
// DAWChannel
//------------------------------------------------------------------------------------------

// The meters of the channels a meter block feeds, in the block's order, in flat arrays that
// the block reads and writes instead of each channel's objects. Each channel keeps its stereo
// byte up to date, and its "level1", "level2" and "reduction" (when they are FloatParams) keep
// their value and bounds in its slots here, so that they answer what the block wrote; the
// block marks what it changed, and whoever clears the marks tells those parameters and the
// channel's meter views. Shared, so either side may go first.
struct ChannelMeterArrays {
    enum Bits : uint8 { kLevel1 = 1, kLevel2 = 2, kReduction = 4 };

    explicit ChannelMeterArrays(std::size_t count)
        : stereo(count, 0), slotted(count, 0), changed(count, 0), levels(2 * count), reductions(count) {}

    std::size_t size() const { return stereo.size(); }
    std::vector<uint8> stereo;
    std::vector<uint8> slotted;  // Bits: the parameters that live in their slots
    std::vector<uint8> changed;  // Bits: written since the marks were cleared
    std::vector<FloatSlot> levels;  // two per channel: meter 0, meter 1
    std::vector<FloatSlot> reductions;
};

class DAWChannel : public ChannelComponent {
public:
    DECLARE_CLASS(DAWChannel, ChannelComponent)

    static constexpr int32 kTypeTag = 0;
    static constexpr int32 kLabelTag = 3;
    static constexpr int32 kColorTag = 5;
    static constexpr int32 kIconTag = 6;
    static constexpr int32 kSelectedTag = 7;
    static constexpr int32 kMacroEditDefaultTag = 8;
    static constexpr int32 kStereoTag = 12;
    static constexpr int32 kLevel1Tag = 13;
    static constexpr int32 kLevel2Tag = 14;
    static constexpr int32 kMonitorTag = 18;
    static constexpr int32 kRecordArmedTag = 19;
    static constexpr int32 kAutomationModeTag = 20;
    static constexpr int32 kLevelHold1Tag = 21;
    static constexpr int32 kLevelHold2Tag = 22;
    static constexpr int32 kReductionTag = 23;
    static constexpr int32 kHardwarePathTag = 25;
    static constexpr int32 kFocusTag = int32(fourCC("Focu"));
    static constexpr int32 kOwnMixFxColorTag = int32(fourCC("mfxc"));

    explicit DAWChannel(const String& name = String());
    DAWChannel(const DAWChannel& other);
    ~DAWChannel() override;

    bool isVisible() const { return visible; }
    void setVisible(bool state) { visible = state; }

    // The meters: a model of its own (counted: views may keep it), made with the channel.
    // Once bound, "level1" and "level2" are the level parameters (kind 0) of meter channels 0
    // and 1 and "reduction" its single value, all in dB; the model's range follows "type",
    // "monitor" and "recordArmed", its meter count (1 or 2) "stereo".
    MeterDisplayModel& getMeterModel() const { return *meterModel; }
    MeterAnimator& getAnimator(int32 index) { return index == 0 ? animator0 : animator1; }
    bool isStereo() const;
    // Keeps arrays->stereo[index] equal to isStereo() from now on and moves the level and
    // reduction parameters into their slots at index (null: back into the parameters).
    void setMeterArrays(std::shared_ptr<ChannelMeterArrays> arrays, std::size_t index);
    // The parameters whose slots the arrays marked changed announce "changed" (to their
    // observers now with message, or from the event loop when it is null), the meter views
    // hear kValuesChanged (once for the channel).
    void tellMeterChanges(uint8 changed, const IMessage* message);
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

    // The mixer above the channel's group, or null.
    DAWMixer* getMixer() const;
    DAWSlotInspector* getSlotInspector() const { return slotInspector; }
    ValueEditHelper* getValueEditHelper() const { return valueEditHelper; }
    // The component at the path of "hardwarePath" (from the root) when it is a hardware
    // channel; null for an empty path and any other node.
    DAWHardwareChannel* findHardwareChannel() const;
    // The slot inspector shows nothing; the mixer's focused slot is deselected and cleared.
    void defocusSlot();
    // The process-wide palette of channel colours (the theme's style "ChannelPalette").
    static IUnknown* getChannelPalette();

    // Binds the channel's parameters, folders, meters and icon selector; run by initialize.
    void bindParameters(IUnknown* context) override;

    // UniversalComponent: the meter animators and the meter model (the children get no tick).
    void onIdle(int64 now) override;
    // IObjectNode: "HardwareChannel" is findHardwareChannel.
    IObjectNode* findChild(const String& name) const override;
    // Through findChild, for its name of its own.
    IObjectNode* findChildByText(const char* name, int32 length) const override {
        return ObjectNode::findChildByText(name, length);
    }
    // IObject: "type", "typeChanged", "shouldShowInputLevels", "hasRemoteFX", "visible", then
    // those of ChannelComponent; methods "focus", "defocusSlot", "openMacroControls",
    // "closeMacroControls", then those of ChannelComponent.
    bool getProperty(Variant& value, const CString& name) override;
    bool invokeMethod(Variant& result, const IMessage& message) override;
    // IObserver: "changed" of the channel's observed parameters, then those of ChannelComponent.
    void notify(ISubject* subject, const IMessage& message) override;
    // IParamObserver: edits of "volume" go to the value edit helper too.
    void paramEdit(IParameter* parameter, bool begin) override;
    // IViewFactory: "MeterDisplay", "MeterScale", "ChannelColorView", then ChannelComponent's.
    IView* createView(const CString& name, const Variant& data, const Rect& bounds) override;

protected:
    IParameter* selectedParam = nullptr;  // parameters of the component's own list
    IParameter* typeParam = nullptr;
    IParameter* levelParams[2] = {nullptr, nullptr};
    IParameter* levelHoldParams[2] = {nullptr, nullptr};
    IParameter* reductionParam = nullptr;
    IParameter* stereoParam = nullptr;
    IParameter* recordArmedParam = nullptr;
    IParameter* monitorParam = nullptr;
    IntParam* stereoInt = nullptr;  // stereoParam when it is one
    FloatParam* levelFloats[2] = {nullptr, nullptr};  // levelParams when they are FloatParams
    FloatParam* reductionFloat = nullptr;
    bool showInputLevels = false;
    bool visible = false;
    AutoPtr<MeterDisplayModel> meterModel;
    std::shared_ptr<ChannelMeterArrays> meterArrays;  // with the channel's place at meterIndex
    std::size_t meterIndex = 0;
    MeterAnimator animator0;
    MeterAnimator animator1;
    DAWSlotInspector* slotInspector = nullptr;  // children
    ValueEditHelper* valueEditHelper = nullptr;

    // A value equal to the one held is inside the bounds, so setting it changes nothing.
    static bool sameValue(const FloatParam& parameter, double value) { return parameter.getFloatValue() == value; }
    void addLocalParts();
    void bindFolders();
    void bindMeterModel();
    void useMeterSlots();
    void updateMeterRange();
    void updateMeterCount();
    void updateMixFxColor();
};

//------------------------------------------------------------------------------------------
// DAWChannelPanner
//------------------------------------------------------------------------------------------

class DAWChannelPanner : public RemoteComponent {
public:
    DECLARE_CLASS(DAWChannelPanner, RemoteComponent)

    static constexpr int32 kPannerTypeTag = 5;

    explicit DAWChannelPanner(const String& name = String());
    DAWChannelPanner(const DAWChannelPanner& other);

    // The text of "pannerType"; "Channel" when it is empty or unbound.
    String getPannerType() const;

    tresult initialize(IUnknown* context) override;
    // IObject: "type" and "isStereoPan", then those of RemoteComponent.
    bool getProperty(Variant& value, const CString& name) override;
    // IObserver: "changed" of "pannerType" signals "propertyChanged" for "type".
    void notify(ISubject* subject, const IMessage& message) override;

protected:
    IParameter* pannerTypeParam = nullptr;
};

// The output channels' child "click": a remote component of a class of its own.
class DAWChannelClick : public RemoteComponent {
public:
    DECLARE_CLASS(DAWChannelClick, RemoteComponent)

    explicit DAWChannelClick(const String& name = String()) : RemoteComponent(name) {}
    DAWChannelClick(const DAWChannelClick& other) = default;
};

//------------------------------------------------------------------------------------------
// ChannelColorView
//------------------------------------------------------------------------------------------

// The channel's colour strip: its "color" in the look of its "selected", plain while the host's
// option "colorizeChannels" is off.
class ChannelColorView : public ColorizedView {
public:
    ChannelColorView(DAWChannel* channel, const Rect& size);

    bool isColorizeEnabled() const { return colorizeEnabled; }

    // Re-reads the mixer's option; invalidates only when it changed.
    void invalidateAll() override;
    bool canColorize() override { return colorizeEnabled; }

protected:
    AutoPtr<DAWChannel> channel;
    bool colorizeEnabled = false;

    bool readColorize() const;
};

//------------------------------------------------------------------------------------------
// DAWChannelGroup
//------------------------------------------------------------------------------------------

class DAWChannelGroup : public ChannelGroupComponent {
public:
    DECLARE_CLASS(DAWChannelGroup, ChannelGroupComponent)

    explicit DAWChannelGroup(const String& name = String());
    DAWChannelGroup(const DAWChannelGroup& other);

    // The channels the host uses: min("count", children); 0 before initialization.
    int32 countUsed() const { return counted.count(); }
    int32 countAttachedViews() const { return ChannelGroupComponent::countAttachedViews(); }

    tresult initialize(IUnknown* context) override;
    // IChannelItemModel: the first countUsed() children.
    bool getItems(IItemCollector& collector) override;
    // UniversalComponent: the first countUsed() children, nothing else.
    void onIdle(int64 now) override;
    // IObserver: "changed" of "count" is signalled to the group's own observers.
    void notify(ISubject* subject, const IMessage& message) override;

protected:
    CountedChildren counted;
};

//------------------------------------------------------------------------------------------
// DAWMixer
//------------------------------------------------------------------------------------------

class DAWMixer : public RemoteComponent {
public:
    DECLARE_CLASS(DAWMixer, RemoteComponent)

    class OptionsComponent;

    static constexpr int32 kDefaultMacroControlTag = 8;

    // Makes the children "options" and "ChannelInspector".
    explicit DAWMixer(const String& name = String());
    DAWMixer(const DAWMixer& other);

    // The root's child "mixer" when it is a DAWMixer, else null.
    static DAWMixer* find(const ObjectNode* component);

    ChannelInspector* getChannelInspector() const;
    OptionsComponent* getOptions() const;
    // The tag of the channel parameter that "openMacroControls" switches on.
    int32 getMacroControlTag() const { return macroEditTag; }
    void setMacroControlTag(int32 tag) { macroEditTag = tag; }
    bool isAwaitingHostFocus() const { return awaitingHostFocus != 0; }
    void setAwaitingHostFocus(bool state) { awaitingHostFocus = state ? 1 : 0; }
    DAWDeviceSlot* getFocusedSlot() const;
    void setFocusedSlot(DAWDeviceSlot* slot);
    // Deselects the focused slot, when there is one, and clears it.
    void deselectSlot();

    // IObject: "macroControlTag" reads and sets the tag (an integer); method "deselectSlot".
    bool getProperty(Variant& value, const CString& path) override;
    bool setProperty(const CString& path, const Variant& value) override;
    bool invokeMethod(Variant& result, const IMessage& message) override;
    // IController: with the item model's id, the channel group named by the text before the
    // first "." (its list model), else null; other ids as the base.
    IUnknown* getObject(const CString& name, const UID& iid) override;

protected:
    int32 macroEditTag = kDefaultMacroControlTag;
    int32 awaitingHostFocus = 0;
    WeakRef<DAWDeviceSlot> focusedSlot;
};

// The mixer page's local options: "channelTypes" (tag 100: "Channels", "Inputs", "Outputs"),
// "channelViewMode" (tag 101: "Fader", "Inserts", "Post", "Sends", "Cue-Mix"), kept to the
// modes the channel type has; "cueMixSlotList" (the labels of the root's "cuemixrouter"
// outputs up to the first empty one) and "scroll". The host option "colorizeChannels"
// redraws the colourised views.
class DAWMixer::OptionsComponent : public Component {
public:
    DECLARE_CLASS(OptionsComponent, Component)

    static constexpr int32 kChannelTypesTag = 100;
    static constexpr int32 kChannelViewModeTag = 101;
    enum ChannelTypes : int32 { kChannels = 0, kInputs = 1, kOutputs = 2 };
    enum ViewModes : int32 { kFader = 0, kInserts = 1, kPost = 2, kSends = 3, kCueMix = 4 };

    OptionsComponent();
    OptionsComponent(const OptionsComponent& other);

    bool isColorizeChannels() const;
    // The view mode allowed for the channel type (a mode the type has stays).
    static int32 correctViewMode(int32 channelTypes, int32 viewMode);
    // Fills "cueMixSlotList" anew from the router's labels.
    void rebuildCueMixList();

    tresult initialize(IUnknown* context) override;
    tresult terminate() override;
    // IObject: "hasCueMix", then those of Component.
    bool getProperty(Variant& value, const CString& path) override;
    // IParamObserver: "channelTypes" corrects "channelViewMode".
    bool paramChanged(IParameter* parameter) override;
    // IObserver: "changed" of "colorizeChannels" or of a router label.
    void notify(ISubject* subject, const IMessage& message) override;

protected:
    Component* router = nullptr;           // the root's "cuemixrouter", not counted
    ListParam* cueMixList = nullptr;       // the own "cueMixSlotList"
    IParameter* colorizeParam = nullptr;   // the host option, not counted
    std::vector<IParameter*> routerLabels;  // observed while initialized
};

}  // namespace Tessaly
