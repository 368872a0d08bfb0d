/*
 * Root panel of the DAW client: builds the component tree from a template, adds the children the
 * host does not describe, and routes the host's messages and packets into them. Meter blocks go
 * into arrays shared with the visible channels and are announced once through a deferred notice;
 * time and data packets go to the arrangement's models, from which the marker and lyric texts are
 * made. Meter targets, group spans and arrays share one index and are rebuilt together by
 * collectMeterTargets, which has to run after channel visibility changes. Marker menu entries
 * carry commands that interpretCommand sends to the host or hands to the arrangement.
 */
#include "tessaly/daw/dawclient.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "quorix/model/componentbuilder.h"
#include "quorix/object/classfactory.h"
#include "quorix/object/identifiers.h"
#include "quorix/protocol/messagenames.h"
#include "quorix/protocol/paramcodec.h"
#include "tessaly/daw/mixer/focuscomponents.h"
#include "tessaly/daw/dawtransport.h"
#include "tessaly/daw/musicinput.h"
#include "tessaly/daw/remotedialog.h"
#include "tessaly/show/showdocument.h"
#include "quorix/params/aliasparam.h"
#include "quorix/params/listparam.h"
#include "quorix/params/parammenu.h"

namespace Tessaly {

namespace {

constexpr char kMixer[] = "mixer";
constexpr char kTransport[] = "transport";
constexpr char kMarkers[] = "markers";
constexpr char kLyrics[] = "lyrics";
constexpr char kLyricLine[] = "lyricLine";
constexpr char kNextLyricLine[] = "nextLyricLine";
constexpr char kSungLyricLine[] = "sungLyricLine";
constexpr char kAdvisedCommands[] = "advisedCommands";
constexpr char kMarkerList[] = "markerList";
constexpr char kDialog[] = "dialog";
constexpr char kCommands[] = "commands";
constexpr char kPerformanceMode[] = "performanceMode";
constexpr char kTempo[] = "tempo";
constexpr int32 kTempoPrecision = 390;
constexpr int32 kPerformanceModeTag = 100;
constexpr int32 kIconSize = 14;
constexpr char kActivity[] = "activity";
constexpr char kShow[] = "show";
constexpr char kShowSetList[] = "show/setlist";
// "cpu", "cpuover", "disc", "discover", "midiIn", "midiOut"
constexpr std::size_t kActivityValues = 6;

// A null parent gives null, so lookups can be nested without a check between, as findMixerGroup
// does with getMixer.
Component* childComponent(const Component* parent, const char* name) {
    return parent ? parent->findChildComponent(String::fromASCII(name)) : nullptr;
}

// The nested description of a child, or null.
const Attributes* childDescription(const Attributes* description, const char* name) {
    const Attributes* children = description ? description->getAttributes(DescriptionKey::kChildren) : nullptr;
    return children ? children->getAttributes(name) : nullptr;
}

}  // namespace

DEFINE_CLASS(DAWClientComponent, ControlPanel)

DAWClientComponent::DAWClientComponent() {
    formName = "DAWClient/DAWClient";
    workspaceName = "DAWClient";
    // Comes first because the calls after it look up the mixer, its groups and the transport by
    // name in the finished tree.
    getComponentModelBuilder().buildFromTemplate(*this, "Morvane", &RemoteComponent::metaClass);
    addChannelsToInspector();
    collectMeterTargets();
    addGroupObjects();
    if (Component* transport = childComponent(this, kTransport))
        if (IParameter* tempo = transport->findParameter(kTempo)) {
            // A plain number, without unit.
            tempo->setFormatter(nullptr);
            tempo->setPrecision(kTempoPrecision);
        }
    addLocalChildren();
    if (DAWTransport* transport = getTransport())
        transport->setTimeContext(&getTimeContext());
}

// The mixer's groups by name ("input" .. "listen"), also when the mixer lacks one (null).
void DAWClientComponent::addGroupObjects() {
    for (int32 g = 0; g < MixerGroup::kCount; g++) {
        Component* group = findMixerGroup(g);
        addObject(MixerGroup::kNames[g], group ? group->asUnknown() : nullptr);
    }
}

// The copy's tree shares the parameters, the inspector's list and the transport's media times
// among them, as component copies do, and with them the arrangement's time model and time
// context; the arrangement's lists are copied; its connection is its own.
DAWClientComponent::DAWClientComponent(const DAWClientComponent& other) : ControlPanel(other) {
    // The copied tree has children of its own, so pointers to them are looked up again here; the
    // other panel's would lead into its tree.
    collectMeterTargets();
    addGroupObjects();
    dialog = dynamic_cast<RemoteDialogComponent*>(childComponent(this, kDialog));
    arrangement = share(dynamic_cast<ArrangementComponent*>(childComponent(this, ArrangementComponent::kName)));
    if (!arrangement) {
        // Without an arrangement in the copied tree, a new one is made on the copy's own
        // transport, so the pointer is not left null.
        arrangement = adopt(new ArrangementComponent(childComponent(this, kTransport)));
        addChild(AutoPtr<Component>(arrangement));
    }
    commands = childComponent(this, kCommands);
}

DAWClientComponent::~DAWClientComponent() {
    // Pending meter changes are passed on and the channels cut off from the arrays while the tree
    // still stands.
    releaseMeterTargets();
    // A change still deferred must not be delivered to a panel that is gone.
    if (meterNotice)
        meterNotice->removeObserver(asObserver());
    // The children go after the connection: the music input sends its last note offs now.
    if (MusicInputComponent* input = getMusicInput())
        input->detach();
}

MusicInputComponent* DAWClientComponent::getMusicInput() const {
    return dynamic_cast<MusicInputComponent*>(childComponent(this, MusicInputComponent::kName));
}

tresult DAWClientComponent::connect(IServerDescription* server) {
    if (server) {
        // A server "Studio" on host "desk" is shown as "Studio on desk"; without a host name,
        // plain "Studio".
        String name = server->getName();
        if (auto* description = nativeCast<ServerDescription>(server);
            description && !description->hostName.isEmpty()) {
            name.appendASCII(" on ");
            name.append(description->hostName);
        }
        arrangement->getDataModel().setHostName(name);
    }
    return ControlPanel::connect(server);
}

tresult DAWClientComponent::disconnect(bool sendMessage) {
    // Held keys are let go before the base class ends the connection, as their releases still have
    // to reach the host.
    if (MusicInputComponent* input = getMusicInput())
        input->releaseAllKeys();
    return ControlPanel::disconnect(sendMessage);
}

namespace {

DAWClientParts& clientParts() {
    static DAWClientParts parts;
    return parts;
}

}  // namespace

// One set serves all panels. It is read while a panel is being constructed, so a later call does
// not alter panels that already exist.
void DAWClientComponent::setParts(const DAWClientParts& parts) {
    clientParts() = parts;
}

const DAWClientParts& DAWClientComponent::getParts() {
    return clientParts();
}

Component* DAWClientComponent::addMade(AutoPtr<Component>&& child) {
    // Taken before the move empties the AutoPtr. The tree owns the child, and the caller gets a
    // plain pointer, null if nothing was made or the tree refused it.
    Component* added = child.get();
    if (!added || !addChild(std::move(child)))
        return nullptr;
    return added;
}

// Children the host does not describe: its dialogs and progress, and the marker menu.
void DAWClientComponent::addLocalChildren() {
    const DAWClientParts& parts = getParts();
    Component* transport = childComponent(this, kTransport);
    if (parts.makeArrangement)
        arrangement = parts.makeArrangement(transport);
    // Also catches a factory that returned null: connect and the packet handlers use the
    // arrangement unchecked.
    if (!arrangement)
        arrangement = adopt(new ArrangementComponent(transport));
    addChild(AutoPtr<Component>(arrangement));
    if (parts.makeMusicInput)
        addMade(parts.makeMusicInput(*this));
    if (parts.makeCommands)
        commands = addMade(parts.makeCommands());
    auto made = adopt(new RemoteDialogComponent);
    dialog = made.get();
    addChild(std::move(made));
    Component* show = parts.makeShow ? addMade(parts.makeShow()) : nullptr;
    Component* showUI = parts.makeShowUI ? addMade(parts.makeShowUI(*this)) : nullptr;
    // The show's interface has an alias for the performance mode, here tied to the show's own
    // parameter so that both stand for one value.
    if (show && showUI) {
        auto alias = queryInterfacePtr<IAliasParam>(showUI->getParameterByTag(kPerformanceModeTag));
        if (IParameter* mode = show->findParameter(kPerformanceMode); alias && mode)
            alias->setOriginal(mode);
    }
    parameters.setController(this);
    // Items are not made here: notify fills the menu when asked to extend it under this tag.
    parameters.addMenu(kMarkerList, kMarkerListTag);
}

bool DAWClientComponent::registerClass(ClassFactory& factory) {
    ClassDescription description;
    description.classID = kClassID;
    description.category = String::fromASCII("ControlPanel");
    description.name = String::fromASCII("DAW Client");
    return factory.registerClass(description, createInstance);
}

IUnknown* DAWClientComponent::createInstance(const UID&, void*) {
    auto* panel = new DAWClientComponent;
    return static_cast<IControlPanel*>(panel);
}

DAWMixer* DAWClientComponent::getMixer() const {
    return dynamic_cast<DAWMixer*>(childComponent(this, kMixer));
}

DAWTransport* DAWClientComponent::getTransport() const {
    return dynamic_cast<DAWTransport*>(childComponent(this, kTransport));
}

void DAWClientComponent::addChannelsToInspector() {
    DAWMixer* mixer = getMixer();
    ChannelInspector* inspector = mixer ? mixer->getChannelInspector() : nullptr;
    if (!inspector)
        return;
    // Until it has the inspector, the focus component resolves paths without effect.
    if (auto* focus = dynamic_cast<DAWFocusChannel*>(childComponent(mixer, "focus")))
        focus->setInspector(inspector);
    // Adds hidden channels too, since visibility is settled later by synchronising; the order is
    // that of the groups, then of their children.
    for (int32 g = 0; g < MixerGroup::kCount; g++)
        if (Component* group = childComponent(mixer, MixerGroup::kNames[g]))
            for (int32 i = 0; i < group->countChildren(); i++)
                if (auto* channel = dynamic_cast<DAWChannel*>(nativeObjectCast(group->getChildAt(i))))
                    inspector->addChannel(channel);
}

Component* DAWClientComponent::findMixerGroup(int32 type) const {
    if (type < 0 || type >= MixerGroup::kCount)
        return nullptr;
    return childComponent(getMixer(), MixerGroup::kNames[type]);
}

void DAWClientComponent::applySynchronize(const MessageAttributes* message) {
    updateVisibleChannels(message);  // null: from the packet's text
    ControlPanel::applySynchronize(message);
    // A show described with the whole tree gets the song data as one synchronised alone does.
    onSynchronizePart(String::fromASCII(kShow));
}

// Marks as visible the channels the host describes. The answer comes from the parsed description
// if there is one, else describesComponent is asked with the path of mixer, group and channel.
void DAWClientComponent::updateVisibleChannels(const Attributes* description) {
    const Attributes* mixer = childDescription(description, kMixer);
    for (int32 g = 0; g < MixerGroup::kCount; g++) {
        Component* group = findMixerGroup(g);
        if (!group)
            continue;
        const Attributes* described = childDescription(mixer, MixerGroup::kNames[g]);
        const Attributes* channels = described ? described->getAttributes(DescriptionKey::kChildren) : nullptr;
        for (int32 i = 0; i < group->countChildren(); i++)
            if (auto* channel = dynamic_cast<DAWChannel*>(nativeObjectCast(group->getChildAt(i)))) {
                const MutableCString name(channel->getName(), Encoding::kASCII);
                // A group absent from the description leaves channels null and so hides its
                // channels.
                channel->setVisible(description ? channels && channels->getAttributes(name) != nullptr
                                                : describesComponent({kMixer, MixerGroup::kNames[g], name.text()}));
            }
    }
    // The targets hold visible channels and nothing else; with old spans, values would land on the
    // wrong channels.
    collectMeterTargets();
}

void DAWClientComponent::releaseMeterTargets() {
    // Has to come first: the change bits are found by target index, which is lost once the targets
    // are cleared.
    tellMeterChanges(true);
    for (const MeterTarget& target : meterTargets)
        target.channel->setMeterArrays(nullptr, 0);
    meterTargets.clear();
    meterArrays.reset();
}

void DAWClientComponent::tellMeterChanges(bool deferred) {
    // Cleared before observers run, so values written meanwhile can ask for a notice of their own.
    meterNoticePending = false;
    // An observer may have the targets collected anew: then the rest goes with the old arrays.
    const std::shared_ptr<ChannelMeterArrays> arrays = meterArrays;
    const Message changed(Signals::kChanged);
    for (std::size_t i = 0; arrays && arrays == meterArrays && i < meterTargets.size(); i++)
        if (const uint8 bits = arrays->changed[i]) {
            // Reset before telling, or a change made by an observer would be wiped out unseen.
            arrays->changed[i] = 0;
            // Keeps the channel alive through the call, even if an observer empties meterTargets.
            const AutoPtr<DAWChannel> channel = meterTargets[i].channel;
            channel->tellMeterChanges(bits, deferred ? nullptr : &changed);
        }
}

void DAWClientComponent::collectMeterTargets() {
    releaseMeterTargets();
    for (int32 g = 0; g < MixerGroup::kCount; g++) {
        MeterGroupSpan& span = meterGroups[std::size_t(g)];
        // Spans lie one after another: groups with 3 and 2 visible channels get first 0, count 3
        // and first 3, count 2. A missing group gets count 0.
        span.first = meterTargets.size();
        Component* group = findMixerGroup(g);
        for (int32 i = 0; group && i < group->countChildren(); i++) {
            auto* channel = dynamic_cast<DAWChannel*>(nativeObjectCast(group->getChildAt(i)));
            if (channel && channel->isVisible())
                meterTargets.push_back({share(channel), &channel->getMeterModel()});
        }
        span.count = meterTargets.size() - span.first;
    }
    // Sized once the number of targets is known; position i means the same channel in the targets
    // and in the arrays.
    meterArrays = std::make_shared<ChannelMeterArrays>(meterTargets.size());
    for (std::size_t i = 0; i < meterTargets.size(); i++)
        meterTargets[i].channel->setMeterArrays(meterArrays, i);
    // One notice object lasts through all later collections, so the observer is added once.
    if (!meterNotice) {
        meterNotice = adopt(new Object);
        meterNotice->addObserver(asObserver());
    }
    activity = share(childComponent(this, kActivity));
}

// Meter blocks arrive many times a second: the values are decoded into a buffer on the stack
// and written through the channels' meter models, without a lookup or an allocation.
void DAWClientComponent::onMeterPacket(const MeterPacket& packet) {
    MeterValues values;
    if (!decodeMeterPacket(values, packet, lastPacketError))
        return;
    if (values.kind == MeterKind::kLevels || values.kind == MeterKind::kReduction)
        applyMeterEntries(values);
    else if (values.kind == MeterKind::kActivity)
        applyActivity(values);
}

namespace {

// Writes a value into a parameter's slot as the parameter would take it (NaN refused, kept
// inside the bounds); true when that changed it.
bool writeMeterSlot(FloatSlot& slot, double value) {
    if (std::isnan(value))
        return false;
    value = value < slot.min ? slot.min : value > slot.max ? slot.max : value;
    // Compared after the limits are applied: with bounds -60 to 0, a first 6 is stored as 0 and a
    // second 6 reports no change.
    if (value == slot.value)
        return false;
    slot.value = value;
    return true;
}

}  // namespace

// Each entry feeds the visible channels of its group in order, a stereo channel two values
// (its meters 0 and 1), a mono channel or a gain reduction one. A channel is fed only when
// all its values lie inside the entry; the entry stops at the first that does not fit. The
// values go into the flat arrays the parameters read; what changed is told once for the block
// (tellMeterChanges). A parameter without a slot is set through its channel.
void DAWClientComponent::applyMeterEntries(const MeterValues& values) {
    if (!meterArrays)
        return;
    const bool reduction = values.kind == MeterKind::kReduction;
    ChannelMeterArrays& arrays = *meterArrays;
    // Levels take the fast way only with both slots present, even on a mono channel; otherwise the
    // channel's setters are used.
    const uint8 wanted = reduction ? uint8(ChannelMeterArrays::kReduction)
                                   : uint8(ChannelMeterArrays::kLevel1 | ChannelMeterArrays::kLevel2);
    bool anyChanged = false;
    for (std::size_t e = 0; e < values.entryCount; e++) {
        const MeterGroup& entry = values.entries[e];
        // The type comes from the packet and indexes meterGroups.
        if (entry.type >= MixerGroup::kCount)
            continue;
        const MeterGroupSpan span = meterGroups[entry.type];
        std::size_t used = 0;  // values of the entry taken so far
        for (std::size_t i = span.first; i < span.first + span.count; i++) {
            // With 5 values for stereo, mono, stereo and mono channels, the first three take
            // values 0-1, 2 and 3-4 and the last gets none. With 4, the second stereo channel does
            // not fit, and value 3 goes unused rather than to the mono channel after it.
            const std::size_t width = !reduction && arrays.stereo[i] ? 2 : 1;
            if (used + width > entry.count)
                break;
            // Entries share one run of values, each starting at its own first.
            const std::size_t at = std::size_t(entry.first) + used;
            used += width;
            uint8 changed = 0;
            if ((arrays.slotted[i] & wanted) == wanted) {
                if (reduction) {
                    if (writeMeterSlot(arrays.reductions[i], meterReductionDb(values.at(at))))
                        changed = ChannelMeterArrays::kReduction;
                } else {
                    // Two level slots per channel, side by side: channel 3 has 6 and 7.
                    if (writeMeterSlot(arrays.levels[2 * i], meterLevelDb(values.at(at))))
                        changed = ChannelMeterArrays::kLevel1;
                    if (width == 2 && writeMeterSlot(arrays.levels[2 * i + 1], meterLevelDb(values.at(at + 1))))
                        changed |= ChannelMeterArrays::kLevel2;
                }
                if (changed) {
                    // Added to the bits already there, as several blocks may come before the
                    // notice is delivered.
                    arrays.changed[i] |= changed;
                    anyChanged = true;
                }
                continue;
            }
            DAWChannel& channel = *meterTargets[i].channel;
            if (reduction) {
                channel.setMeterReduction(meterReductionDb(values.at(at)));
            } else {
                channel.setMeterLevel(0, meterLevelDb(values.at(at)));
                if (width == 2)
                    channel.setMeterLevel(1, meterLevelDb(values.at(at + 1)));
            }
            MeterDisplayModel& model = *meterTargets[i].model;
            // This way sets no change bits for the later notice, so the views are told at once;
            // the flag goes down after they have been told.
            if (model.hasFlag(MeterDisplayModel::kValuesDirty)) {
                model.notifyViews(IMeterModelListener::kValuesChanged);
                model.setFlags(model.getFlags() & ~uint32(MeterDisplayModel::kValuesDirty));
            }
        }
    }
    // One notice at a time is enough: it passes on all bits gathered until it arrives.
    if (anyChanged && !meterNoticePending) {
        meterNoticePending = true;
        meterNotice->deferChanged();
    }
}

void DAWClientComponent::onConnectionLost() {
    // No further block will bring the levels down, so the last ones would stay on screen without
    // this. Both meters are set, also for a mono channel.
    for (const MeterTarget& target : meterTargets) {
        DAWChannel& channel = *target.channel;
        channel.setMeterLevel(0, kMeterFloorDb);
        channel.setMeterLevel(1, kMeterFloorDb);
        channel.setMeterReduction(0.0);
        // The peak marks fall with the levels.
        for (int32 tag : {DAWChannel::kLevelHold1Tag, DAWChannel::kLevelHold2Tag})
            if (IParameter* parameter = channel.getParameters().getParameterByTag(tag))
                parameter->setNormalized(0.f, false);
        MeterDisplayModel& model = *target.model;
        if (model.hasFlag(MeterDisplayModel::kValuesDirty)) {
            model.notifyViews(IMeterModelListener::kValuesChanged);
            model.setFlags(model.getFlags() & ~uint32(MeterDisplayModel::kValuesDirty));
        }
    }
    if (activity)
        for (int32 j = 0; j < activity->countParameters(); j++)
            if (IParameter* parameter = activity->getParameterAt(j))
                parameter->setNormalized(0.f, false);
}

void DAWClientComponent::applyActivity(const MeterValues& values) {
    if (!activity)
        return;
    // A negative count would become a huge number as size_t.
    const std::size_t parameters = std::size_t(std::max(activity->countParameters(), 0));
    // 8 values for 6 known activities and 4 parameters write 4.
    const std::size_t count = std::min({values.count, kActivityValues, parameters});
    for (std::size_t j = 0; j < count; j++)
        if (IParameter* parameter = activity->getParameterAt(int32(j)))
            parameter->setNormalized(values.at(j), false);
}

void DAWClientComponent::notify(ISubject* subject, const IMessage& message) {
    // The deferred notice has arrived: gathered changes go out now, with the message, not deferred
    // again.
    if (meterNotice && subject == meterNotice->asSubject()) {
        tellMeterChanges(false);
        return;
    }
    if (isMessageID(message, ParamSignals::kExtendMenu)) {
        auto parameter = queryInterfacePtr<IParameter>(subject);
        auto menu = queryInterfacePtr<IMenu>(message.getArg(0).objectValue());
        if (parameter && menu && parameter->getTag() == kMarkerListTag)
            fillMarkerMenu(*menu);
        // Taken here even when the menu is another parameter's; the base class does not see it.
        return;
    }
    if (notifyHostMessage(message))
        return;
    // The base class goes first, so that the show's set list is in the tree when onSynchronizePart
    // looks for it.
    ControlPanel::notify(subject, message);
    if (isMessageID(message, MessageName::kSynchronizePart))
        if (const MessageAttributes* attributes = castToMessageAttributes(message)) {
            String part;
            attributes->getString(MessageKey::kPart, part);
            onSynchronizePart(part);
        }
}

void DAWClientComponent::onSynchronizePart(const String& part) {
    if (part != String::fromASCII(kShow))
        return;
    // Looked up each time, since a synchronised show may bring a new set list component that has
    // no data model yet.
    auto* setList = dynamic_cast<DAWSetListComponent*>(nativeObjectCast(lookupChild(String::fromASCII(kShowSetList))));
    if (setList && arrangement)
        setList->setDataModel(&arrangement->getDataModel());
    // The show's performance page follows the show that is there now.
    signal(Message(Signals::kPropertyChanged, Variant(String::fromASCII("hasChild[show]")).share()));
}

// True means the message is used up and notify stops there. Progress and dialog messages go to the
// local dialog component.
bool DAWClientComponent::notifyHostMessage(const IMessage& message) {
    const MessageAttributes* attributes = castToMessageAttributes(message);
    if (isMessageID(message, MessageName::kAdviseCommands))
        adviseCommands(attributes);
    else if (isMessageID(message, MessageName::kBeginProgress))
        dialog->setProgressActive(true);
    else if (isMessageID(message, MessageName::kEndProgress))
        dialog->setProgressActive(false);
    else if (isMessageID(message, MessageName::kBeginDialog))
        dialog->beginDialog(attributes);
    else if (isMessageID(message, MessageName::kEndDialog))
        dialog->endDialog();
    else if (isMessageID(message, MessageName::kUpdateTimeContext)) {
        if (attributes) {
            // The import takes the lists out of what it reads: a copy, not the message.
            Attributes copy(*attributes);
            getTimeContext().importTimeContext(copy);
        }
        // Signalled even if the message had no attributes and nothing was imported.
        getTimeContext().signal(Message(Signals::kChanged));
    }
    else
        return false;
    return true;
}

void DAWClientComponent::adviseCommands(const MessageAttributes* message) {
    advisedCommands = message ? readAdvisedCommands(*message) : std::vector<AdvisedCommand>();
    if (commands && message)
        commands->notify(asSubject(), *message);  // the command bar's catalogue
}

namespace {

// A square of the record's colour: red in the low byte, alpha in the high byte.
AutoPtr<IImage> colorIcon(uint32 value) {
    // 0xFF0000C8 gives red 200, green 0, blue 0 and alpha 255.
    const Color color(uint8(value), uint8(value >> 8), uint8(value >> 16), uint8(value >> 24));
    auto image = adopt(CreateImage(kIconSize, kIconSize));
    // An image that could not be created skips the loop and is returned as null.
    for (int32 y = 0; image && y < kIconSize; y++)
        for (int32 x = 0; x < kIconSize; x++)
            image->setPixel(x, y, color);
    return image;
}

String nameText(const DAWDataItem& record) {
    const std::string_view name = record.getName();
    return String::fromUTF8(name.data(), int32(name.size()));
}

MutableCString numberedCommand(const char* prefix, int32 number) {
    std::string name(prefix);
    name += std::to_string(number);
    return MutableCString(name.c_str());
}

}  // namespace

// Merges two lists, each of which has to be sorted by start. A section and a marker at the same
// start become one entry, run under the section's command. Markers "A" at 0, unnamed at 8 and "B"
// at 12 with a section at 8 give Recall Marker 1, Locate Arranger Section 1 and Recall Marker 2.
// Numbers count the entries of each kind, so merged and unnamed markers take none.
void DAWClientComponent::makeMarkerMenu(int32 onlyMarker,
                                        const std::function<bool(MarkerMenuEntry& entry)>& take) const {
    const DataItemVector& markers = getDataModel().getMarkers();
    const DataItemVector& sections = getDataModel().getArranger();
    int32 m = 0, s = 0;
    int32 markerNumber = 0, sectionNumber = 0;
    while (m < markers.getCount() || s < sections.getCount()) {
        const DAWDataItem* partner = nullptr;
        int32 markerIndex = -1;
        bool section = m >= markers.getCount();
        if (m < markers.getCount() && s < sections.getCount()) {
            if (sections.at(s).start == markers.at(m).start) {
                section = true;
                markerIndex = m;
                // Stepping past the marker here keeps it from appearing again by itself.
                partner = &markers.at(m++);
            }
            else
                section = sections.at(s).start < markers.at(m).start;
        }
        if (!section)
            markerIndex = m;
        const DAWDataItem& record = section ? sections.at(s++) : markers.at(m++);
        // Left out before the numbering, so the markers after it close up.
        if (!section && record.name[0] == 0)
            continue;
        const int32 number = section ? ++sectionNumber : ++markerNumber;
        // Skipped after counting, not before, so a single marker gets the number it has in the
        // full menu.
        if (onlyMarker >= 0 && markerIndex != onlyMarker)
            continue;
        MarkerMenuEntry entry;
        MenuItem& item = entry.item;
        markerMenuItemsMade++;
        item.title = nameText(record);
        if (section) {
            if (partner && partner->name[0] != 0) {
                item.title.appendASCII(", ");
                item.title.append(nameText(*partner));
            }
            item.category = MutableCString(kArrangerCategory);
            item.name = numberedCommand("Locate Arranger Section ", number);
        }
        else {
            item.category = MutableCString(kMarkerCategory);
            item.name = numberedCommand("Recall Marker ", number);
        }
        entry.color = record.color;
        entry.markerIndex = markerIndex;
        // The receiver ends the walk by returning false; a search for one marker ends at its first
        // hit.
        if (!take(entry) || onlyMarker >= 0)
            return;
    }
}

void DAWClientComponent::fillMarkerMenu(IMenu& menu) const {
    // A full menu takes no more: the items beyond are not made.
    makeMarkerMenu(-1, [&](MarkerMenuEntry& entry) {
        if (!menu.addItem(entry.item))
            return false;
        // Colour 0 stands for no icon. The item just added is the last one, hence the count less
        // one.
        if (entry.color != 0)
            menu.setItemIcon(menu.countItems() - 1, colorIcon(entry.color).get());
        return true;
    });
}

bool DAWClientComponent::findMarkerItem(int32 markerIndex, MenuItem& item) const {
    // A negative index would make makeMarkerMenu walk the whole menu and yield its first entry.
    if (markerIndex < 0)
        return false;
    bool found = false;
    makeMarkerMenu(markerIndex, [&](MarkerMenuEntry& entry) {
        item = std::move(entry.item);
        found = true;
        return false;
    });
    return found;
}

bool DAWClientComponent::recallMarker(int32 markerIndex) {
    MenuItem item;
    // A marker that shares its start with a section gives the section's command, which goes to the
    // arrangement instead of the host.
    return findMarkerItem(markerIndex, item) && interpretCommand(CommandMsg(item.category, item.name));
}

bool DAWClientComponent::invokeMethod(Variant& result, const IMessage& message) {
    if (isMessageID(message, "recallMarker")) {
        const Variant& index = message.getArg(0);
        // Checked as a wide integer first: 4294967296 cut to 32 bits would recall marker 0. The
        // method counts as handled even if the recall fails.
        result = Variant(index.isInt() && index.asLargeInt() >= 0 && index.asLargeInt() < 0x7FFFFFFF &&
                         recallMarker(int32(index.asLargeInt())));
        return true;
    }
    return ControlPanel::invokeMethod(result, message);
}

bool DAWClientComponent::interpretCommand(const CommandMsg& command) {
    if (command.category == CString(kMarkerCategory)) {
        // No server, no marker commands. A check-only command gets its answer here without
        // anything being sent.
        if (getServerId() == 0)
            return false;
        if (command.isCheckOnly())
            return true;
        MessageAttributes message(MessageName::kInvokeCommand);
        message.setCString(MessageKey::kCommandCategory, command.category, Encoding::kASCII);
        message.setCString(MessageKey::kCommandName, command.name, Encoding::kASCII);
        // Tells whether the message was sent, not whether the host carried it out.
        return sendMessage(message, PacketCode::kMJ) == kResultOk;
    }
    if (command.category == CString(kArrangerCategory))
        return arrangement->interpretCommand(command);
    return ControlPanel::interpretCommand(command);
}

void DAWClientComponent::onCTPacket(const ControlPacket& packet) {
    arrangement->getTimeModel().onTimeUpdate(packet);
    if (packet.kind == TimePacketKind::kPosition)
        if (DAWTransport* transport = getTransport())
            transport->followHostPosition(packet);
}

namespace {

// One line per marker, "<start>\t<name>", the start printed with %g.
std::string markerText(const DataItemVector& markers) {
    std::string text;
    for (const DAWDataItem& marker : markers) {
        if (!text.empty())
            text += '\n';
        char start[32];
        // %g keeps six significant digits: 1234.5678 becomes 1234.57.
        std::snprintf(start, sizeof start, "%g", marker.start);
        text += start;
        text += '\t';
        text += marker.getName();
    }
    return text;
}

}  // namespace

const String& DAWClientComponent::getMarkersText() {
    const DAWDataModel& model = getDataModel();
    // The text is rebuilt when the revision moves on; the flag covers the first call, when the
    // stored revision says nothing yet. Callers get a reference to the cached string, which the
    // next rebuild overwrites.
    if (!markersTextBuilt || markersTextRevision != model.getMarkersRevision()) {
        markersText = String::fromUTF8(markerText(model.getMarkers()).c_str());
        markersTextRevision = model.getMarkersRevision();
        markersTextBuilt = true;
        markersTextBuilds++;
    }
    return markersText;
}

void DAWClientComponent::onOBPacket(const DataPacket& packet) {
    if (packet.event != DAWDataEvent::kWholeList && packet.event != DAWDataEvent::kAppend)
        return;
    std::span<const unsigned char> payload;
    // The model is not touched until both the payload and the list have been read without error.
    if (!takeDataPayload(payload, packet, &lastDataError))
        return;
    DAWDataList list;
    if (!readDAWDataList(list, payload.data(), payload.size(), &lastDataError))
        return;
    DAWDataModel& model = arrangement->getDataModel();
    const bool markers = list.kind == DAWDataKind::kMarkers;
    // A copy, since getMarkersText rewrites the string it refers to.
    const String before = markers ? getMarkersText() : String();
    model.updateList(list, packet.event == DAWDataEvent::kAppend);
    // The text holds starts and names, so a list that differs in colour alone sends no signal.
    if (markers && !getMarkersText().isIdentical(before))
        signalPropertyChanged(kMarkers, true);
    // Lyrics are signalled for each list, changed or not.
    if (list.kind == DAWDataKind::kLyrics)
        signalPropertyChanged(kLyrics, true);
}

bool DAWClientComponent::getProperty(Variant& value, const CString& name) {
    if (name == kAdvisedCommands) {
        // The host's list as its message lays it out, a copy of its own.
        auto list = adopt(new MessageAttributes(MessageName::kAdviseCommands));
        writeAdvisedCommands(*list, advisedCommands);
        value = Variant(list->asUnknown());
        value.share();
        return true;
    }
    if (name == kMarkers) {
        value = Variant(getMarkersText());
        value.share();
        return true;
    }
    if (name == kSungLyricLine) {
        std::string text;
        if (DAWLyricsregionList* source = arrangement->getTransportAdapter().getLyricsSource())
            text = makeSungLyricsLine(source->getLyrics(), arrangement->getTimeModel().getCursor().getSeconds());
        const String shown = String::fromUTF8(text.c_str());
        value = Variant(shown);
        value.share();
        return true;
    }
    if (name == kLyrics || name == kLyricLine || name == kNextLyricLine) {
        const std::vector<LyricsLine>& lines = arrangement->getTransportAdapter().getLines();
        std::string text;
        if (name == kLyrics) {
            for (const LyricsLine& line : lines) {
                char start[32];
                // Three decimals: a line at 12.5 starts with "12.500".
                std::snprintf(start, sizeof start, "%.3f", line.start);
                if (!text.empty())
                    text += '\n';
                text.append(start).append(1, '\t').append(line.text);
            }
        } else {
            // With three lines and the cursor in the last, at is 2: the current line is lines[2],
            // and the next, index 3, is out of range and comes out empty. An at of -1 gives no
            // current line and lines[0] as the next.
            const int32 at = findLyricsLine(lines, arrangement->getTimeModel().getCursor().getSeconds());
            const int32 index = name == kLyricLine ? at : at + 1;
            if (index >= 0 && index < int32(lines.size()))
                text = lines[std::size_t(index)].text;
        }
        const String shown = String::fromUTF8(text.c_str());
        value = Variant(shown);
        value.share();
        return true;
    }
    return ControlPanel::getProperty(value, name);
}

}  // namespace Tessaly
