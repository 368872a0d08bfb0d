#include "tessaly/daw/dawclient.h"

#include "quorix/model/componentbuilder.h"
#include "quorix/object/classfactory.h"
#include "quorix/protocol/paramcodec.h"
#include "tessaly/daw/dawmixer.h"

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

DAWClientComponent::DAWClientComponent() : songData(adopt(new SongData)) {
    getComponentModelBuilder().buildFromTemplate(*this, "Morvane", &RemoteComponent::metaClass);
    addChannelsToInspector();
}

// The copy's tree shares the parameters, the inspector's list among them, as component copies
// do; its connection is its own and it starts without song data.
DAWClientComponent::DAWClientComponent(const DAWClientComponent& other)
    : ControlPanel(other), songData(adopt(new SongData)) {}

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
