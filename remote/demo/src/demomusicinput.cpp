// DAWDemoComponent: the notes that subscribed clients play into the demo host.
#include <cmath>
#include <string>

#include "quorix/demo/dawdemo.h"
#include "quorix/params/mediaformatters.h"

namespace Quorix {

namespace {

// Publishes the last played note as text in a child component's parameter; the packet handler
// finds that child again by name for each note-on, so both sides share these constants.
constexpr char kMusicInput[] = "musicInput";
constexpr char kLastNote[] = "lastNote";
constexpr int32 kLastNoteTag = 0;

}  // namespace

void DAWDemoComponent::addMusicInput() {
    auto input = adopt(new ServerComponent(String::fromASCII(kMusicInput)));
    IParameter* lastNote = input->getParameters().addString(kLastNote, kLastNoteTag);
    lastNote->setFlag(ParamFlags::kPublic, true);
    lastNote->setFlag(ParamFlags::kReadOnly, true);
    // Ownership moves into the component tree here, so input must not be used afterwards.
    addChild(AutoPtr<Component>(std::move(input)));
}

std::string DAWDemoComponent::makeLastNoteText(int32 pitch, float velocity) {
    String name;
    MusicNoteFormatter::printNoteName(name, Variant(pitch), MusicNoteFormatter::kWithOctave);
    // Scales by 127 and rounds halves away from zero: 0.5 gives 63.5, shown as 64.
    const long midiVelocity = std::lround(double(velocity) * 127.0);
    return MutableCString(name, Encoding::kUTF8).text() + std::string(", velocity ") + std::to_string(midiVelocity);
}

void DAWDemoComponent::onIMPacket(const MusicInputPacket& packet) {
    if (!isSubscribed(packet.header.sender))
        return;
    MusicInputEvent event;
    if (!readMusicInputPacket(event, packet))
        return;
    // Counts every decoded event from a subscriber, whatever its kind; other kinds than note-on
    // then leave the previous text standing.
    musicInputCount++;
    if (event.kind != MusicInputKind::kNoteOn)
        return;
    Component* input = findChildComponent(String::fromASCII(kMusicInput));
    IParameter* lastNote = input ? input->findParameter(kLastNote) : nullptr;
    if (lastNote)
        lastNote->fromString(String::fromUTF8(makeLastNoteText(event.pitch, event.value).c_str()), true);
}

}  // namespace Quorix
