#include "tessaly/daw/dawclient.h"

#include <algorithm>

#include "quorix/model/componentbuilder.h"
#include "quorix/music/mediatimeparams.h"
#include "quorix/object/classfactory.h"
#include "quorix/object/identifiers.h"
#include "quorix/protocol/messagenames.h"
#include "quorix/protocol/paramcodec.h"
#include "tessaly/daw/dawmixer.h"
#include "tessaly/daw/dawtransport.h"

namespace Tessaly {

namespace {

constexpr char kMixer[] = "mixer";
constexpr char kTransport[] = "transport";
constexpr char kPrimaryTime[] = "primaryTime";
constexpr char kSecondaryTime[] = "secondaryTime";
constexpr char kMarkers[] = "markers";
constexpr char kActivity[] = "activity";
// "cpu", "cpuover", "disc", "discover", "midiIn", "midiOut"
constexpr std::size_t kActivityValues = 6;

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

DAWClientComponent::DAWClientComponent() : songData(adopt(new SongData)), timeContext(adopt(new MediaTimeContext)) {
    formName = "DAWClient/DAWClient";
    workspaceName = "DAWClient";
    getComponentModelBuilder().buildFromTemplate(*this, "Morvane", &RemoteComponent::metaClass);
    addChannelsToInspector();
    collectMeterTargets();
    if (DAWTransport* transport = getTransport())
        transport->setTimeContext(timeContext.get());
}

// The copy's tree shares the parameters, the inspector's list and the transport's media times
// among them, as component copies do, and with them the time context; its connection is its
// own and it starts without song data.
DAWClientComponent::DAWClientComponent(const DAWClientComponent& other)
    : ControlPanel(other), songData(adopt(new SongData)), timeContext(other.timeContext) {
    collectMeterTargets();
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
    if (message)
        updateVisibleChannels(*message);
    ControlPanel::applySynchronize(message);
}

void DAWClientComponent::updateVisibleChannels(const Attributes& description) {
    const Attributes* mixer = childDescription(&description, kMixer);
    for (int32 g = 0; g < MixerGroup::kCount; g++) {
        Component* group = findMixerGroup(g);
        if (!group)
            continue;
        const Attributes* described = childDescription(mixer, MixerGroup::kNames[g]);
        const Attributes* channels = described ? described->getAttributes(DescriptionKey::kChildren) : nullptr;
        for (int32 i = 0; i < group->countChildren(); i++)
            if (auto* channel = dynamic_cast<DAWChannel*>(nativeObjectCast(group->getChildAt(i)))) {
                const MutableCString name(channel->getName(), Encoding::kASCII);
                channel->setVisible(channels && channels->getAttributes(name) != nullptr);
            }
    }
    collectMeterTargets();
}

void DAWClientComponent::collectMeterTargets() {
    for (int32 g = 0; g < MixerGroup::kCount; g++) {
        std::vector<AutoPtr<DAWChannel>>& channels = meterChannels[std::size_t(g)];
        channels.clear();
        Component* group = findMixerGroup(g);
        for (int32 i = 0; group && i < group->countChildren(); i++) {
            auto* channel = dynamic_cast<DAWChannel*>(nativeObjectCast(group->getChildAt(i)));
            if (channel && channel->isVisible())
                channels.push_back(share(channel));
        }
    }
    activity = share(childComponent(this, kActivity));
}

// Meter blocks arrive many times a second: the values are decoded into a buffer on the stack
// and written through the channels' bound parameters, without a lookup or an allocation.
void DAWClientComponent::onMeterPacket(const MeterPacket& packet) {
    MeterValues values;
    if (!decodeMeterPacket(values, packet, lastPacketError))
        return;
    if (values.kind == MeterKind::kLevels || values.kind == MeterKind::kReduction)
        applyMeterEntries(values);
    else if (values.kind == MeterKind::kActivity)
        applyActivity(values);
}

void DAWClientComponent::applyMeterEntries(const MeterValues& values) {
    const bool reduction = values.kind == MeterKind::kReduction;
    for (std::size_t e = 0; e < values.entryCount; e++) {
        const MeterGroup& entry = values.entries[e];
        if (entry.type >= MixerGroup::kCount)
            continue;
        std::size_t used = 0;  // values of the entry taken so far
        for (const AutoPtr<DAWChannel>& channel : meterChannels[entry.type]) {
            const std::size_t width = !reduction && channel->isStereo() ? 2 : 1;
            if (used + width > entry.count)
                break;
            const std::size_t at = std::size_t(entry.first) + used;
            if (reduction) {
                channel->setReduction(meterReductionDb(values.at(at)));
            } else {
                channel->setLevel(0, values.at(at));
                if (width == 2)
                    channel->setLevel(1, values.at(at + 1));
            }
            used += width;
        }
    }
}

void DAWClientComponent::applyActivity(const MeterValues& values) {
    if (!activity)
        return;
    const std::size_t parameters = std::size_t(std::max(activity->countParameters(), 0));
    const std::size_t count = std::min({values.count, kActivityValues, parameters});
    for (std::size_t j = 0; j < count; j++)
        if (IParameter* parameter = activity->getParameterAt(int32(j)))
            parameter->setNormalized(values.at(j), false);
}

void DAWClientComponent::notify(ISubject* subject, const IMessage& message) {
    if (!isMessageID(message, MessageName::kUpdateTimeContext)) {
        ControlPanel::notify(subject, message);
        return;
    }
    if (const MessageAttributes* attributes = castToMessageAttributes(message)) {
        // The import takes the lists out of what it reads: a copy, not the message.
        Attributes copy(*attributes);
        timeContext->importTimeContext(copy);
    }
    timeContext->signal(Message(Signals::kChanged));
}

void DAWClientComponent::onCTPacket(const ControlPacket& packet) {
    if (packet.kind != 0)
        return;
    SongPositionText position;
    if (!readTimePacket(position, packet, lastPacketError))
        return;
    Component* transport = childComponent(this, kTransport);
    if (!transport)
        return;
    const String texts[2] = {String::fromASCII(position.seconds.c_str()), String::fromASCII(position.musical.c_str())};
    auto* mediaTransport = dynamic_cast<DAWTransport*>(transport);
    if (!mediaTransport) {
        const char* const names[2] = {kPrimaryTime, kSecondaryTime};
        for (int32 which = 0; which < 2; which++)
            if (IParameter* parameter = texts[which].isEmpty() ? nullptr : transport->findParameter(names[which]))
                parameter->fromString(texts[which], false);
        return;
    }

    // The media times: each from the entry of its format, else from the other one.
    const TimeEntry* seconds = nullptr;
    const TimeEntry* musical = nullptr;
    for (int32 i = 0; i < packet.count; i++) {
        const TimeEntry& entry = packet.entries[i];
        if (entry.format == TimeFormats::kSeconds && !seconds)
            seconds = &entry;
        else if (entry.format == TimeFormats::kMusical && !musical)
            musical = &entry;
    }
    const TimeEntry* const entries[2] = {seconds ? seconds : musical, musical ? musical : seconds};
    MediaTimeParam* const times[2] = {mediaTransport->getPrimaryMediaTime(), mediaTransport->getSecondaryMediaTime()};
    for (int32 which = 0; which < 2; which++) {
        MediaTime time = times[which] ? times[which]->getTime() : MediaTime();
        const bool exact = times[which] && entries[which] && readTimeEntry(time, *entries[which]);
        mediaTransport->showHostTime(which, texts[which], exact ? &time : nullptr);
    }
}

void DAWClientComponent::onOBPacket(const DataPacket& packet) {
    std::vector<unsigned char> payload;
    if (!takeDataPayload(payload, packet, lastSongDataError))
        return;
    const std::string before = songData->markerText();
    if (!songData->apply(packet.event, payload.data(), payload.size(), lastSongDataError))
        return;
    if (songData->markerText() != before)
        signalPropertyChanged(kMarkers, true);
}

bool DAWClientComponent::getProperty(Variant& value, const CString& name) {
    if (name == kMarkers) {
        const String text = String::fromUTF8(songData->markerText().c_str());
        value = Variant(text);
        value.share();
        return true;
    }
    return ControlPanel::getProperty(value, name);
}

}  // namespace Tessaly
