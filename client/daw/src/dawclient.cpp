#include "tessaly/daw/dawclient.h"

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
constexpr char kLevel[] = "level1";
constexpr char kPrimaryTime[] = "primaryTime";
constexpr char kSecondaryTime[] = "secondaryTime";
constexpr char kMarkers[] = "markers";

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
    getComponentModelBuilder().buildFromTemplate(*this, "Morvane", &RemoteComponent::metaClass);
    addChannelsToInspector();
    if (DAWTransport* transport = getTransport())
        transport->setTimeContext(timeContext.get());
}

// The copy's tree shares the parameters, the inspector's list and the transport's media times
// among them, as component copies do, and with them the time context; its connection is its
// own and it starts without song data.
DAWClientComponent::DAWClientComponent(const DAWClientComponent& other)
    : ControlPanel(other), songData(adopt(new SongData)), timeContext(other.timeContext) {}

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
}

void DAWClientComponent::onMeterPacket(const MeterPacket& packet) {
    if (packet.kind != MeterKind::kLevels)
        return;
    std::vector<MeterGroupValues> groups;
    if (!readMeterPacket(groups, packet, lastPacketError))
        return;
    for (const MeterGroupValues& values : groups) {
        Component* group = findMixerGroup(values.type);
        if (!group)
            continue;
        std::size_t next = 0;
        for (int32 i = 0; i < group->countChildren() && next < values.values.size(); i++) {
            auto* channel = dynamic_cast<DAWChannel*>(nativeObjectCast(group->getChildAt(i)));
            if (!channel || !channel->isVisible())
                continue;
            if (IParameter* level = channel->findParameter(kLevel))
                level->setNormalized(values.values[next], false);
            next++;
        }
    }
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
    auto show = [&](const char* name, const std::string& text) {
        if (text.empty())
            return;
        if (IParameter* parameter = transport->findParameter(name))
            parameter->fromString(String::fromASCII(text.c_str()), false);
    };
    show(kPrimaryTime, position.seconds);
    show(kSecondaryTime, position.musical);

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
    auto follow = [](MediaTimeParam* parameter, const TimeEntry* entry) {
        MediaTime time = parameter ? parameter->getTime() : MediaTime();
        if (parameter && entry && readTimeEntry(time, *entry))
            parameter->setTime(time, false);
    };
    if (DAWTransport* mediaTransport = getTransport()) {
        follow(mediaTransport->getPrimaryMediaTime(), seconds ? seconds : musical);
        follow(mediaTransport->getSecondaryMediaTime(), musical ? musical : seconds);
    }
}

void DAWClientComponent::onOBPacket(const DataPacket& packet) {
    const void* payload = reinterpret_cast<const void*>(uintptr_t(packet.data));
    if (!payload && packet.length != 0)
        return;
    const std::string before = songData->markerText();
    if (!songData->apply(packet.event, payload, packet.length, lastSongDataError))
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
