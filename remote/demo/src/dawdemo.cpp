// DAWDemoComponent: the demo tree and song, the tick with its meters and time packets, the
// transport and the song data lists.
#include "quorix/demo/dawdemo.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "quorix/model/componentbuilder.h"
#include "quorix/music/lyrics.h"
#include "quorix/music/mediatimecontext.h"
#include "quorix/music/timefields.h"
#include "quorix/object/url.h"
#include "quorix/params/listparam.h"
#include "quorix/protocol/advisedcommands.h"
#include "quorix/protocol/paramcodec.h"

namespace Quorix {

DEFINE_CLASS(DAWDemoComponent, ServerRootComponent)

// A device slot of the demo: "Device"/"Remove" removes its device.
class DAWDemoDeviceSlot : public ServerComponent {
public:
    DECLARE_CLASS(DAWDemoDeviceSlot, ServerComponent)

    explicit DAWDemoDeviceSlot(const String& name = String()) : ServerComponent(name) {}
    DAWDemoDeviceSlot(const DAWDemoDeviceSlot& other) = default;

    bool interpretCommand(const CommandMsg& command) override {
        if (command.category == CString("Device") && command.name == CString("Remove")) {
            auto* demo = dynamic_cast<DAWDemoComponent*>(getServerRoot());
            // The check-only call answers yes as soon as the slot hangs under a demo host. It does
            // not look at whether the slot holds a device, so the real call can still return false
            // from removeDevice, for example for a slot beyond its folder's count.
            if (command.isCheckOnly())
                return demo != nullptr;
            return demo && demo->removeDevice(*this);
        }
        return ServerComponent::interpretCommand(command);
    }
};

DEFINE_CLASS(DAWDemoDeviceSlot, ServerComponent)

namespace {

// The bound is the track count, so an initializer too many does not compile, while one missing
// would silently leave the last tracks with colour 0. Extend the list together with kTrackCount.
constexpr uint32 kTrackColors[DAWDemoComponent::kTrackCount] = {
    0xFF88816C, 0xFF8A7930, 0xFFA3913B, 0xFFCAB248, 0xFF2F5213, 0xFF4B831F, 0xFFA48169, 0xFFBC9071,
    0xFF768F71, 0xFF809829, 0xFF848F04, 0xFF817A04, 0xFF02591C, 0xFF048E2D, 0xFFA29E69, 0xFFBBB672};

// The inputs and the buses, each in its group's order.
struct DemoChannel {
    const char* label;
    uint32 color;
};
constexpr DemoChannel kInputs[DAWDemoComponent::kInputCount] = {{"In 1", 0xFF6C8188}, {"In 2", 0xFF30798A}};
constexpr DemoChannel kBuses[DAWDemoComponent::kBusCount] = {{"Bus 1", 0xFF3B5BA3}, {"Bus 2", 0xFF6948CA}};

// The levels of inputs and buses: 0.55 is -59.3 dB, 0.55 + 0.38 is -0.3 dB.
constexpr float kInputLevelBase = 0.55f;
constexpr float kInputLevelSpan = 0.38f;

// Tags of the model's parameter lists (their positions in the list).
namespace Tag {
// A tag has a meaning only together with the component it is looked up in: tag 0 is the active
// state on the document, the start switch on the transport and the count on a channel group or
// slot folder. Passing the right number with the wrong component changes another parameter without
// any error.
constexpr int32 kDocumentActive = 0, kDocumentTitle = 1, kDocumentType = 2;
constexpr int32 kStart = 0, kStop = 1, kRecord = 2, kReturnToZero = 3;
constexpr int32 kTempo = 12, kSignatureNumerator = 13, kSignatureDenominator = 14;
constexpr int32 kCount = 0;
constexpr int32 kChannelType = 0, kChannelLabel = 3, kChannelNumber = 4, kChannelColor = 5, kChannelVolume = 10,
                kChannelLevel = 13;
constexpr int32 kFocusPath = 0;
constexpr int32 kColorizeChannels = 0;
constexpr int32 kDeviceName = 0, kDeviceEdit = 1;  // an insert slot's
constexpr int32 kSendPort = 0;
constexpr int32 kFocusDeviceName = 0, kFocusComponentPath = 6;  // the surface's
}  // namespace Tag

// The demo's devices; a folder's first device is in its slot 1.
const std::vector<DemoDevice> kDemoDevices = {
    {"mixer/channel/ch1/inserts", "Equalizer"},     {"mixer/channel/ch1/inserts", "Compressor"},
    {"mixer/channel/ch1/sends", "Bus 1"},           {"mixer/channel/ch2/inserts", "Noise Gate"},
    {"mixer/channel/ch2/sends", "Bus 1"},           {"mixer/channel/ch2/sends", "Bus 2"},
    {"mixer/channel/ch3/inserts", "Amp Simulator"}, {"mixer/channel/ch3/inserts", "Tape Delay"},
    {"mixer/channel/ch3/inserts", "Room Reverb"},   {"mixer/channel/ch5/sends", "Bus 2"},
    {"mixer/channel/ch8/inserts", "Chorus"},        {"mixer/input/ch1/inserts", "Equalizer"},
    {"mixer/sub/ch1/inserts", "Plate Reverb"},      {"mixer/main/ch1/posts", "Limiter"},
};

// The demo tree's device slots are of a class of their own; everything else is made from the
// default class.
ComponentClassFactory& demoClassFactory() {
    // Built once, on the first call, and kept until the program ends. buildDemoTree hands the
    // builder the address of this object, so it must not be a temporary.
    static AutoPtr<ComponentClassFactory> factory = [] {
        auto made = adopt(new ComponentClassFactory);
        // The registered name is the one the model uses, not the name of the C++ class. Slots made
        // this way answer "Device"/"Remove" themselves, and removeDevice and paramChanged
        // recognise them by their type.
        made->registerClass("DAWDeviceSlot", [](const CString&, Component*, int32) -> Object* {
            return new DAWDemoDeviceSlot;
        });
        return made;
    }();
    return *factory;
}

// Leaves path as it was when the component has no path of its own. The callers pass in an empty
// string, so they then go on with an empty path.
void pathOf(const Component& component, String& path) {
    if (auto* universal = dynamic_cast<const UniversalComponent*>(&component))
        universal->getComponentPath(path);
}

// A folder counts as one of slots when its first child is a device slot and it is not a device
// slot itself. The second condition keeps a slot that has slots below it from being taken for a
// folder. A null or empty folder gives false.
bool isSlotFolder(const Component* folder) {
    return folder && !dynamic_cast<const DAWDemoDeviceSlot*>(folder) && folder->countChildren() > 0 &&
           dynamic_cast<DAWDemoDeviceSlot*>(folder->getChildAt(0)) != nullptr;
}

const Nembra::ServiceRecord kServiceRecord{
    sizeof(Nembra::ServiceRecord), 0, DAWDemoComponent::kServiceName, "DAW", nullptr, nullptr, 0, 0};

// Gives null both for a path that is not found and for a node that is not a Component. The helpers
// below accept a null component and then do nothing, so calls can be chained without a check, and
// a part that the model lacks is simply left out.
Component* nodeAt(const UniversalComponent& root, const char* path) {
    return dynamic_cast<Component*>(root.findNodeByPath(String::fromASCII(path)));
}

Component* childComponent(const Component* parent, int32 index) {
    return parent ? dynamic_cast<Component*>(parent->getChildAt(index)) : nullptr;
}

IParameter* parameterOf(Component* component, int32 tag) {
    return component ? component->getParameters().getParameterByTag(tag) : nullptr;
}

// Passes false as the second argument of setValue. Code that wants a change sent to the clients,
// or a transport switch acted upon as if a client had pressed it, calls setValue with true itself
// instead of using this helper.
void setInteger(Component* component, int32 tag, int64 value) {
    if (IParameter* parameter = parameterOf(component, tag))
        parameter->setValue(Variant(value), false);
}

void setText(Component* component, int32 tag, const char* text) {
    if (IParameter* parameter = parameterOf(component, tag))
        parameter->fromString(String::fromUTF8(text), false);
}

void setToDefault(Component* component, int32 tag) {
    if (IParameter* parameter = parameterOf(component, tag)) {
        Variant value;
        parameter->getDefault(value);
        parameter->setValue(value, false);
    }
}

void setHidden(IObjectNode* node, bool hidden) {
    if (auto* component = dynamic_cast<ServerComponent*>(node))
        component->setHidden(hidden);
}

void hideChildren(const Component* parent) {
    if (!parent)
        return;
    for (int32 i = 0; i < parent->countChildren(); i++)
        setHidden(parent->getChildAt(i), true);
}

// Shows the first count children of group, each without its parts.
void showChannels(const Component* group, int32 count) {
    // Everything is hidden first, so children from count on stay hidden. The parts of a shown
    // channel are hidden as well, among them its insert and send folders; addDevices shows the
    // used ones again and therefore has to run later.
    hideChildren(group);
    for (int32 i = 0; i < count; i++) {
        Component* channel = childComponent(group, i);
        setHidden(channel, false);
        hideChildren(channel);
    }
}

bool isNonZero(IParameter* parameter) {
    Variant value;
    parameter->getValue(value);
    return value.parseLargeInt() != 0;
}

// The sample count of a time, rounded half away from zero; beyond 64 bits the nearest end.
int64 sampleCount(double samples) {
    const double rounded = std::round(samples);
    // NaN is the one value that differs from itself. It has to be caught here, because both range
    // tests below are false for it and converting it to an integer is undefined.
    if (!(rounded == rounded))
        return 0;
    // The literal has no exact double and becomes 2 to the power 63, the first value that does not
    // fit into int64, which is why the test is >= and not >. The lower end, minus 2 to the power
    // 63, is exact and does fit.
    if (rounded >= 9223372036854775807.0)
        return INT64_MAX;
    return rounded <= -9223372036854775808.0 ? INT64_MIN : int64(rounded);
}

// Writes the song's time into entry in format f: the sample count in its 64 bits, the display
// fields of the other formats.
void writeTimeEntry(TimeEntry& entry, const MediaTime& position, TimeFormat format) {
    const double time = position.getAs(format);
    // The entry is cleared first, so nothing of an earlier format is left in it. For samples the
    // sign is stored twice: -500 gives samples = -500 and sign = -1. That is why onCTPacket takes
    // the magnitude of the count before it applies the sign.
    entry = TimeEntry{};
    entry.format = uint8(format);
    entry.sign = time < 0.0 ? -1 : 1;
    if (format == TimeFormats::kSamples) {
        entry.samples = sampleCount(time);
        return;
    }
    // The split works on a time made anew in the requested format, since position itself may be in
    // another one. splitMediaTime gets room for kMaxTimeFields values, of which the entry carries
    // the first four.
    int32 fields[kMaxTimeFields] = {};
    splitMediaTime(TimeFieldOptions{}, MediaTime(position.getContext(), format, time), fields);
    for (int i = 0; i < 4; i++)
        entry.fields[i] = uint16(fields[i]);
}

void setFields(TimeEntry& entry, TimeFormat format, uint16 a, uint16 b, uint16 c, uint16 d) {
    entry = TimeEntry{};
    entry.format = uint8(format);
    entry.sign = 1;
    entry.fields[0] = a;
    entry.fields[1] = b;
    entry.fields[2] = c;
    entry.fields[3] = d;
}

// The packet announces two entries, so the caller must fill both; by convention entry 0 holds
// seconds and entry 1 musical time. Sender and receiver stay zero here and are set by the caller
// when the packet goes to a single client.
ControlPacket makeTimePacket() {
    ControlPacket packet{};
    packet.header = makePacketHeader(PacketCode::kCT);
    packet.kind = 0;
    packet.count = 2;
    return packet;
}

// The byte (0 to 255) of a meter's level parameter.
uint8 meterByte(IParameter* level) {
    if (!level)
        return 0;
    // The normalized value is put through the parameter's curve before scaling. The result is cut,
    // not rounded: 0.5 gives 127.5 and so 127. Values from 1.0 up are caught separately, because a
    // float beyond 255 must not be converted to uint8; negative ones become 0.
    const float value = float(ParamAccessor(level).normalizedToCurved(level->getNormalized()));
    return value >= 1.0f ? 255 : uint8(std::max(0.0f, value * 255.0f));
}

void appendBytes(std::vector<uint8>& out, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const uint8*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

// Writes the highest byte first, whatever the byte order of the machine: 0x41424344 becomes 41 42
// 43 44. appendNumber would give the reverse on a little-endian machine, so codes and numbers must
// not be swapped between the two functions.
void appendCode(std::vector<uint8>& out, uint32 code) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8(code >> shift));
}

// Copies the value as it lies in memory, so the width comes from T. Callers name the type for that
// reason: appendNumber<uint16>(out, 1) writes two bytes, while a deduced int would write four and
// shift everything behind it.
template <class T>
void appendNumber(std::vector<uint8>& out, T value) {
    appendBytes(out, &value, sizeof value);  // little-endian, as the packets are
}

// The lyrics resource's events in seconds at the context's tempo: one record per event, a text
// longer than a record holds continued in the next records (cut on whole characters). Empty
// when the resource cannot be read or holds no text.
std::vector<DemoDataRecord> lyricsRecords(const MediaTimeContext* context) {
    std::vector<DemoDataRecord> records;
    auto lyrics = adopt(loadLyricsTextFile(ResourceUrl(String::fromASCII(DAWDemoComponent::kLyricsResource))));
    if (!lyrics || !context)
        return records;
    for (LyricsEvent* event = lyrics->getFirstEvent(); event; event = LyricsEventCollection::nextEvent(event)) {
        DemoDataRecord record;
        record.kind = DemoCodes::kLyrics;
        if (event->isFlag(LyricsEvent::kNewLine))
            record.flags |= DemoCodes::kLyricsNewLine;
        if (event->isFlag(LyricsEvent::kNewParagraph))
            record.flags |= DemoCodes::kLyricsNewParagraph;
        // The file's own time format is converted through the tempo map, so the seconds hold only
        // for the tempo of this moment; after a change of tempo the records must be made again. An
        // event has a start but no length, hence end equals start.
        record.start = context->convert(event->getStartTime(), lyrics->getTimeFormat(), TimeFormats::kSeconds);
        record.end = record.start;
        std::string text = MutableCString(event->getText(), Encoding::kUTF8).text();
        // Each round cuts one piece off the front of the text until the rest fits. A text that
        // needs three records gives two marked as continued and a last one without that mark. An
        // empty part also ends the loop, as nothing would be erased and it would run forever.
        for (;;) {
            const std::string_view part = cutUtf8(text, DAWDemoComponent::kDataTextLimit);
            if (part.size() == text.size() || part.empty()) {
                record.text = std::move(text);
                records.push_back(std::move(record));
                break;
            }
            DemoDataRecord head = record;
            // A continued piece carries this flag alone. The new line and new paragraph flags stay
            // in record and go out with the last piece, so they appear once per event.
            head.flags = DemoCodes::kLyricsTextContinues;
            // The piece is copied out because part only points into text, which is shortened two
            // lines further down.
            head.text = std::string(part);
            records.push_back(std::move(head));
            text.erase(0, part.size());
        }
    }
    return records;
}

// The space at the end belongs to the prefix: what follows it must be the bare number, as in
// "Recall Marker 3".
constexpr char kRecallMarker[] = "Recall Marker ";

// Category, name and title. Clients are told of these commands by sendAdvisedCommands, and
// interpretCommand compares with the same literal names, so a new entry needs a branch there and a
// changed name must be changed in both places.
const std::vector<DemoCommand> kDemoCommands = {{"Transport", "Start", "Start"},
                                                {"Transport", "Stop", "Stop"},
                                                {"Transport", "Record", "Record"},
                                                {"Transport", "Return to Zero", "Return to Zero"}};

}  // namespace

// The values are kind, flags, value, start, end and text, with times in seconds. The list must
// stay in ascending order of start, because recallMarker walks it side by side with the arranger
// sections.
std::vector<DemoDataRecord> DAWDemoComponent::getMarkerRecords() {
    return {{DemoCodes::kSongStart, 0, 0, 0, 0, "Start"},
            {DemoCodes::kMarkers, 0, 0, 120, 120, "#2"},
            {DemoCodes::kMarkers, 0, 0, 240, 240, "#3"},
            {DemoCodes::kSongEnd, 0, 0, 300, 300, "End"}};
}

// Must stay in ascending order of start for recallMarker. A section that begins exactly at a
// marker's time takes that marker out of the numbering, so moving a start also changes which
// marker a number recalls.
std::vector<DemoDataRecord> DAWDemoComponent::getArrangerRecords() {
    return {{DemoCodes::kArranger, 0, 0xFF8A6B32, 0, 60, "Intro"},
            {DemoCodes::kArranger, 0, 0xFF88816C, 60, 180, "Verse"},
            {DemoCodes::kArranger, 0, 0xFF8A7930, 180, 220, "Chorus"},
            {DemoCodes::kArranger, 0, 0xFF2F5213, 220, 280, "Verse"}};
}

// Two bars (four seconds at 120 bpm in 4/4) per chord, the progression over the whole song.
std::vector<DemoDataRecord> DAWDemoComponent::getChordRecords() {
    static constexpr const char* kProgression[] = {"C", "Am", "F", "G"};
    static constexpr uint32 kColors[] = {0xFF6C8188, 0xFF30798A};
    std::vector<DemoDataRecord> records;
    // Runs n from 0 to 74, which gives 75 chords, the last from 296 to 300 seconds. The times are
    // fixed seconds: unlike the lyrics they are not worked out from the tempo map.
    for (int32 n = 0; n * 4 < 300; n++)
        records.push_back({DemoCodes::kChords, 0, kColors[n % 2], double(n * 4), double(n * 4 + 4),
                           kProgression[n % 4]});
    return records;
}

// The client's marker menu numbers the named markers, except one that shares its time with an
// arranger section (it names that section's item instead).
bool DAWDemoComponent::recallMarker(int32 number) {
    const std::vector<DemoDataRecord> markers = getMarkerRecords();
    const std::vector<DemoDataRecord> sections = getArrangerRecords();
    // Both lists are walked together in order of time. With markers at 0, 120, 240 and 300 and
    // sections at 0, 60, 180 and 220, the pair at 0 drops out and the other sections are passed
    // over. Number 1 is then "#2" at 120, 2 is "#3" at 240, 3 is "End" at 300, and 4 finds
    // nothing.
    std::size_t m = 0, s = 0;
    int32 count = 0;
    while (m < markers.size() || s < sections.size()) {
        // The times are compared exactly, which works because both lists are written in whole
        // seconds. Times that were calculated would need a tolerance here.
        if (m < markers.size() && s < sections.size() && markers[m].start == sections[s].start) {
            m++;  // the section's partner
            s++;
            continue;
        }
        if (s < sections.size() && (m >= markers.size() || sections[s].start < markers[m].start)) {
            s++;
            continue;
        }
        // Markers are left at this point: when they have run out, the branch above takes the
        // remaining sections and the loop ends. A marker without a name is passed over without
        // using up a number.
        const DemoDataRecord& marker = markers[m++];
        if (!marker.text.empty() && ++count == number) {
            moveTo(marker.start);
            return true;
        }
    }
    return false;
}

// The head takes 14 bytes: a 2-byte number, the list's code, a zero and the record count, 4 bytes
// each. A record takes 28 bytes, its text and a closing zero, so "#2" needs 31 and the four
// markers make a list of 142. The 40 bytes per record in reserve are only an estimate; longer
// texts make the vector grow.
std::vector<uint8> writeDemoDataList(uint32 listKind, const std::vector<DemoDataRecord>& records) {
    std::vector<uint8> out;
    out.reserve(14 + records.size() * 40);
    appendNumber<uint16>(out, 1);
    appendCode(out, listKind);
    appendNumber<uint32>(out, 0);
    appendNumber<uint32>(out, uint32(records.size()));
    for (const DemoDataRecord& record : records) {
        appendCode(out, record.kind);
        appendNumber<uint32>(out, record.flags);
        appendNumber<uint32>(out, record.value);
        appendNumber<double>(out, record.start);
        appendNumber<double>(out, record.end);
        // Cut on a whole character, so a long text never ends in half a UTF-8 sequence. Lyrics
        // arrive here already split into pieces that fit; for the other lists whatever is beyond
        // the limit is dropped.
        const std::string_view text = cutUtf8(record.text, DAWDemoComponent::kDataTextLimit);
        appendBytes(out, text.data(), text.size());
        out.push_back(0);
    }
    return out;
}

//------------------------------------------------------------------------------------------
// Construction
//------------------------------------------------------------------------------------------

DAWDemoComponent::DAWDemoComponent(TreeBuild when)
    : ServerRootComponent(String()), position(adopt(new MediaTimeContext).get(), TimeFormats::kSeconds, 0.0) {
    // Times are in milliseconds. Together with the first step of 50 in runMeterCycle, no meter
    // gets a level sooner than 150 ms after construction.
    meterBase = now() + 100;
    for (AutoPtr<MeterAnimator>& meter : meters)
        meter = adopt(new MeterAnimator);
    if (when == TreeBuild::kNow)
        ensureTree();
}

void DAWDemoComponent::ensureTree() {
    if (treeBuilt)
        return;
    // Set before the work begins, so a call that comes back here while the tree is being built
    // returns at once and does not build a second one.
    treeBuilt = true;
    buildDemoTree();
    addMusicInput();
    buildShow();
    // Has to follow buildDemoTree, which sets the transport's tempo and signature: this call reads
    // them into the time context that the lyrics and the musical time are worked out with.
    updateTimeContext();
    if (!initialized)
        return;
    // The host runs already: its new components start as initialize would have started them.
    for (int32 i = 0; i < countChildren(); i++)
        if (Component* child = componentAt(i))
            child->initialize(getContext());
}

// With deferred building the first client triggers the work. The tree must stand before the base
// class takes the client in, since synchronizing that client reads parameters and lists of the
// finished tree.
bool DAWDemoComponent::acceptClient(ClientRecord& client) {
    ensureTree();
    return ServerRootComponent::acceptClient(client);
}

// Not taken over are the initialized flag, the timer, a running progress and an open dialog: they
// belong to the life of one host, and a copy has to go through initialize itself before it is
// published and ticks.
DAWDemoComponent::DAWDemoComponent(const DAWDemoComponent& other)
    : ServerRootComponent(other),
      position(other.position),
      meterBase(other.meterBase),
      playOffset(other.playOffset),
      playing(other.playing),
      random(other.random),
      publishFlags(other.publishFlags),
      musicInputCount(other.musicInputCount),
      treeBuilt(other.treeBuilt) {
    for (std::size_t n = 0; n < meters.size(); n++) {
        const MeterAnimator& from = *other.meters[n];
        meters[n] = adopt(new MeterAnimator);
        MeterAnimator& to = *meters[n];
        to.setLevelParameter(from.getLevelParameter());
        to.setPeakParameter(from.getPeakParameter());
        to.tolerance = from.tolerance;
        to.lastChange = from.lastChange;
        to.peakTime = from.peakTime;
        to.peakHold = from.peakHold;
        to.fallTarget = from.fallTarget;
        to.fallTime = from.fallTime;
        to.rate = from.rate;
        to.state = from.state;
    }
}

// The timer goes first, so that no tick can reach an animator that is already released. The
// animators are released next, ahead of the base class, because they point at level parameters of
// the component tree.
DAWDemoComponent::~DAWDemoComponent() {
    idleTimer.stop();
    for (AutoPtr<MeterAnimator>& meter : meters)
        meter = nullptr;
}

void DAWDemoComponent::buildDemoTree() {
    // Every component of the demo is a ServerComponent, whatever class the model names.
    UniversalComponentBuilder& builder = getComponentModelBuilder();
    const bool useFactory = builder.isUseClassFactory();
    // buildShow uses the same builder, so its settings are kept and put back after the build. The
    // old factory is held by a reference of our own; otherwise replacing it in the next line could
    // release it before it is restored.
    AutoPtr<ComponentClassFactory> factory = share(&builder.getClassFactory());
    builder.setClassFactory(&demoClassFactory());
    builder.setUseClassFactory(true);
    builder.buildFromTemplate(*this, "Morvane", &ServerComponent::metaClass);
    builder.setUseClassFactory(useFactory);
    builder.setClassFactory(factory.get());

    Component* document = nodeAt(*this, "document");
    setInteger(document, Tag::kDocumentActive, 1);
    setText(document, Tag::kDocumentTitle, "Demo Mode");
    setText(document, Tag::kDocumentType, "show");

    Component* transport = getTransport();
    setInteger(transport, Tag::kTempo, 120);
    setInteger(transport, Tag::kSignatureNumerator, 4);
    setInteger(transport, Tag::kSignatureDenominator, 1);  // the list's second entry, "4"
    setInteger(transport, Tag::kStop, 1);

    Component* tracks = nodeAt(*this, "mixer/channel");
    // The count parameter and the visible children have to agree: each group's count is set here
    // and the same constant goes to showChannels further down.
    setInteger(tracks, Tag::kCount, kTrackCount);
    for (int32 n = 0; n < kTrackCount; n++) {
        Component* channel = childComponent(tracks, n);
        const std::string label = "Ch " + std::to_string(n + 1);
        setText(channel, Tag::kChannelLabel, label.c_str());
        setInteger(channel, Tag::kChannelNumber, n + 1);
        setText(channel, Tag::kChannelType, "AudioTrack");
        setInteger(channel, Tag::kChannelColor, kTrackColors[n]);
        setToDefault(channel, Tag::kChannelVolume);
    }
    // Inputs and output buses: group, channel type, channels.
    const struct {
        const char* group;
        const char* type;
        const DemoChannel* channels;
        int32 count;
    } others[] = {{"mixer/input", "AudioInput", kInputs, kInputCount}, {"mixer/sub", "AudioOutput", kBuses, kBusCount}};
    for (const auto& other : others) {
        Component* group = nodeAt(*this, other.group);
        setInteger(group, Tag::kCount, other.count);
        for (int32 n = 0; n < other.count; n++) {
            Component* channel = childComponent(group, n);
            setText(channel, Tag::kChannelLabel, other.channels[n].label);
            setInteger(channel, Tag::kChannelNumber, n + 1);
            setText(channel, Tag::kChannelType, other.type);
            setInteger(channel, Tag::kChannelColor, other.channels[n].color);
            setToDefault(channel, Tag::kChannelVolume);
        }
    }
    // The main bus gets neither a type nor a colour here, so it is not an entry of the table
    // above.
    Component* buses = nodeAt(*this, "mixer/main");
    setInteger(buses, Tag::kCount, kMainCount);
    Component* main = nodeAt(*this, "mixer/main/ch1");
    setText(main, Tag::kChannelLabel, "Main");
    setInteger(main, Tag::kChannelNumber, 1);
    setToDefault(main, Tag::kChannelVolume);
    setText(nodeAt(*this, "mixer/focus"), Tag::kFocusPath, "mixer/channel/ch1");
    setInteger(nodeAt(*this, "options"), Tag::kColorizeChannels, 1);

    // Clients see the tracks, the inputs and the buses, without their parts.
    Component* inputs = nodeAt(*this, "mixer/input");
    Component* outputs = nodeAt(*this, "mixer/sub");
    showChannels(inputs, kInputCount);
    showChannels(outputs, kBusCount);
    showChannels(tracks, kTrackCount);
    showChannels(buses, kMainCount);
    // Comes after the showChannels calls, which hide the folders inside each channel. In the other
    // order the folders shown for the demo's devices would be hidden again.
    addDevices();

    // The animators lie in one array in the order tracks, inputs, buses, main, listen, so with 16
    // tracks the first input has index 16. sendMeters describes the same layout in its groups; a
    // change of order must be made in both. A level parameter that is not there is passed as null
    // and sends 0.
    for (int32 n = 0; n < kTrackCount; n++)
        meters[std::size_t(n)]->setLevelParameter(parameterOf(childComponent(tracks, n), Tag::kChannelLevel));
    for (int32 n = 0; n < kInputCount; n++)
        meters[std::size_t(kTrackCount + n)]->setLevelParameter(
            parameterOf(childComponent(inputs, n), Tag::kChannelLevel));
    for (int32 n = 0; n < kBusCount; n++)
        meters[std::size_t(kTrackCount + kInputCount + n)]->setLevelParameter(
            parameterOf(childComponent(outputs, n), Tag::kChannelLevel));
    for (int32 n = 0; n < kMainCount; n++)
        meters[std::size_t(kTrackCount + kInputCount + kBusCount + n)]->setLevelParameter(
            parameterOf(childComponent(buses, n), Tag::kChannelLevel));
    // The model's listen bus stays shown (it is not one of the hidden groups): it is metered too.
    Component* listen = nodeAt(*this, "mixer/listen");
    for (int32 n = 0; n < kListenCount; n++)
        meters[std::size_t(kTrackCount + kInputCount + kBusCount + kMainCount + n)]->setLevelParameter(
            parameterOf(childComponent(listen, n), Tag::kChannelLevel));
}

// The folder's count serves as the index of the next free slot. For the first channel's inserts it
// is 0, so "Equalizer" goes into the first slot and the count becomes 1; "Compressor" then takes
// the second. A device whose folder or slot does not exist is skipped without a message.
void DAWDemoComponent::addDevices() {
    for (const DemoDevice& device : kDemoDevices) {
        Component* folder = nodeAt(*this, device.folder);
        if (!folder)
            continue;
        Variant count;
        if (IParameter* parameter = parameterOf(folder, Tag::kCount))
            parameter->getValue(count);
        Component* slot = childComponent(folder, count.asInt());
        if (!slot)
            continue;
        // Done for the first device only. Repeated for a later one, it would hide the slots that
        // were filled before it.
        if (count.asInt() == 0)
            hideChildren(folder);  // clients see the used slots only
        setInteger(folder, Tag::kCount, count.asInt() + 1);
        // Inserts name their device, sends their destination.
        setText(slot, slot->findParameter("port") ? Tag::kSendPort : Tag::kDeviceName, device.name);
        // The qualification is needed: inside a member function the plain name finds the
        // component's own setHidden and not the helper of this file.
        Quorix::setHidden(folder, false);
        Quorix::setHidden(slot, false);
    }
}

const std::vector<DemoDevice>& DAWDemoComponent::getDevices() {
    return kDemoDevices;
}

// No slot is deleted. The values of the slots behind it move up by one, and the last used slot is
// reset and hidden. Removing "Amp Simulator" from the third track leaves "Tape Delay" in the first
// slot, "Room Reverb" in the second, the third hidden and a count of 2. A pointer to a slot may
// therefore mean another device afterwards.
bool DAWDemoComponent::removeDevice(Component& slot) {
    auto* folder = dynamic_cast<Component*>(slot.getParentNode());
    if (!isSlotFolder(folder))
        return false;
    Variant value;
    if (IParameter* parameter = parameterOf(folder, Tag::kCount))
        parameter->getValue(value);
    // The count is a parameter, so it is limited to the children that really exist before it is
    // used as an index.
    const int32 count = std::min(value.asInt(), folder->countChildren());
    int32 index = 0;
    // Only used slots are searched, so the request for an empty, hidden slot is refused with false
    // and nothing changes.
    while (index < count && folder->getChildAt(index) != slot.asObjectNode())
        index++;
    if (index >= count)
        return false;
    // The host's focus leaves the devices that move or go.
    Component* surface = nodeAt(*this, "surface");
    // The folder's path is compared with a slash at its end, so that a sibling whose name merely
    // begins the same does not match. The focus is cleared for any slot of this folder, also for
    // one ahead of the removed device that keeps its place.
    if (IParameter* focus = parameterOf(surface, Tag::kFocusComponentPath)) {
        String path, folderPath;
        focus->toString(path);
        pathOf(*folder, folderPath);
        folderPath.append(String::fromASCII("/"));
        if (path.length() >= folderPath.length() && path.subString(0, folderPath.length()) == folderPath) {
            focus->fromString(String(), false);
            setText(surface, Tag::kFocusDeviceName, "");
        }
    }
    // Works from front to back: each slot takes the values of the next before that one is
    // overwritten in turn. In the last round there is no next slot, from is null and the defaults
    // are used.
    for (int32 i = index; i < count; i++) {
        Component* to = childComponent(folder, i);
        Component* from = i + 1 < count ? childComponent(folder, i + 1) : nullptr;
        for (int32 p = 0; to && p < to->countParameters(); p++) {
            IParameter* target = to->getParameterAt(p);
            // Parameters are paired by tag and not by position. One without a counterpart in the
            // next slot goes back to its default.
            IParameter* source = from ? from->getParameterByTag(target->getTag()) : nullptr;
            Variant moved;
            if (source)
                source->getValue(moved);
            else
                target->getDefault(moved);
            // Strings are carried over as text and not through moved. In the last slot they become
            // empty, even if the parameter has another default, so no device name stays behind in
            // the hidden slot.
            if (target->getType() == ParamType::kString) {
                String text;
                if (source)
                    source->toString(text);
                target->fromString(text, false);
            } else {
                target->setValue(moved, false);
            }
        }
    }
    setInteger(folder, Tag::kCount, count - 1);
    Quorix::setHidden(childComponent(folder, count - 1), true);
    return true;
}

// Called from paramChanged when the edit switch of an insert slot changes. The surface's path
// parameter is the record of which editor is open, and both branches first compare it with the
// path of this slot.
void DAWDemoComponent::editDevice(Component& slot, bool open) {
    Component* surface = nodeAt(*this, "surface");
    IParameter* focus = parameterOf(surface, Tag::kFocusComponentPath);
    if (!focus)
        return;
    String path, focused;
    pathOf(slot, path);
    focus->toString(focused);
    if (!open) {
        // A close from a slot that is not the focused one is ignored; it must not clear the focus
        // of another device.
        if (focused == path) {
            focus->fromString(String(), false);
            setText(surface, Tag::kFocusDeviceName, "");
        }
        return;
    }
    if (focused == path)
        return;
    // One editor at a time: the one open before closes.
    if (auto* before = dynamic_cast<Component*>(findNodeByPath(focused)); before && before != &slot)
        setInteger(before, Tag::kDeviceEdit, 0);
    // The channel first: a client shows the focused device in the channel it inspects.
    if (auto* channel = dynamic_cast<Component*>(slot.getParentNode() ? slot.getParentNode()->getParentNode() : nullptr)) {
        // The channel is two levels up: a slot lies in the folder mixer/channel/ch1/inserts, and
        // the focus goes to mixer/channel/ch1.
        String channelPath;
        pathOf(*channel, channelPath);
        if (IParameter* channelFocus = parameterOf(nodeAt(*this, "mixer/focus"), Tag::kFocusPath))
            channelFocus->fromString(channelPath, false);
    }
    String name;
    if (IParameter* deviceName = parameterOf(&slot, Tag::kDeviceName))
        deviceName->toString(name);
    if (IParameter* focusName = parameterOf(surface, Tag::kFocusDeviceName))
        focusName->fromString(name, false);
    // The path is written last, after the channel and the name, so whoever reacts to the new path
    // finds the two that belong to it already in place.
    focus->fromString(path, false);
}

Component* DAWDemoComponent::getTransport() const {
    return nodeAt(*this, "transport");
}

//------------------------------------------------------------------------------------------
// Life cycle and tick
//------------------------------------------------------------------------------------------

tresult DAWDemoComponent::initialize(IUnknown* context) {
    const tresult result = ServerRootComponent::initialize(context);
    if (result != kResultOk)
        return result;
    // Set before publishing, because from here on ensureTree has to start the components itself:
    // the base class has already been through initialize and would not reach children that are
    // added later.
    initialized = true;
    if (publish(&kServiceRecord, publishFlags) != Nembra::kResultOk) {
        NembraReportMessage(Nembra::kReportWarning, "The demo host could not be published");
        return kResultOk;  // unpublished and silent until terminated
    }
    // Reached only when publishing worked. This timer drives the meters, the position and the end
    // of a progress, so without it none of them moves on.
    idleTimer.start(kTickPeriod);
    return kResultOk;
}

// Undoes initialize in reverse: the ticks end first, then the service is withdrawn, and only then
// does the base class take its part down.
tresult DAWDemoComponent::terminate() {
    initialized = false;
    idleTimer.stop();
    unpublish();
    return ServerRootComponent::terminate();
}

// One moment is read once and used for all steps. A progress ends and the meters fall even without
// clients, while the position moves only when there is somebody to send it to. As it is worked out
// from the clock and not added up, it is right again at the next tick with a client.
void DAWDemoComponent::onIdle(int64 tickTime) {
    ServerRootComponent::onIdle(tickTime);
    if (!treeBuilt)
        return;  // no client yet: nothing to animate
    const int64 time = now();
    endProgressWhenDue(time);
    runMeterCycle(time);
    if (clients.empty())
        return;
    sendMeters();
    if (playing) {
        // Kept from before the move: followPosition compares the old and the new time to notice
        // that the end of a section was passed between two ticks.
        const double before = position.getSeconds();
        setSeconds(double(playOffset + time) * 0.001);
        followPosition(before);
        sendTimeUpdate();
    }
}

// Also true without clients as long as a meter is still on its way, so that a falling level gets
// to its end. A meter at rest or passive needs no tick, and before the tree is built the meters
// have no parameters to move.
bool DAWDemoComponent::hasTickWork() const {
    if (!clients.empty() || playing || progressActive)
        return true;
    if (!treeBuilt)
        return false;
    return std::any_of(meters.begin(), meters.end(), [](const AutoPtr<MeterAnimator>& meter) {
        return meter->state != MeterAnimator::kAtRest && meter->state != MeterAnimator::kPassive;
    });
}

void DAWDemoComponent::runMeterCycle(int64 time) {
    const float a = float(time) * 0.002f;
    const float b = float(time) * 0.01f;
    // The inputs, buses, main and listen buses follow the tracks' schedule, as tracks 17 and on would, with the
    // level moved into what their meters show (about -60 to 0 dB of the -144 to +10 dB scale).
    for (int32 n = kTrackCount; n < kMeterCount; n++) {
        MeterAnimator& meter = *meters[std::size_t(n)];
        // Channels fall due in four steps, 50, 100, 150 and 200 ms after meterBase, by their index
        // modulo 4. Once due, a channel gets a new level at each tick until the round ends.
        if (playing && time >= meterBase + 50 * ((n % 4) + 1)) {
            const float r = float(random() % 100);
            // The noise adds 0 to 0.099, the slow sine up to 0.375 and the fast one up to 0.15
            // either way around 0.375, so level lies between -0.15 and 0.999. Taking n off the
            // phase keeps neighbouring channels from moving together. With the negative part cut
            // off, 0.55 to about 0.93 is passed on.
            const float level = (r * 0.001f + std::sin(a - float(n)) * 0.375f) +
                                (std::sin(b - float(n)) * 0.15f + 0.375f);
            meter.setLevel(time, kInputLevelBase + std::max(level, 0.0f) * kInputLevelSpan);
        }
        // Outside the condition, so a meter goes on falling when the song has stopped and no new
        // levels come.
        meter.tick(time);
    }
    for (int32 n = 0; n < kTrackCount; n++) {
        MeterAnimator& meter = *meters[std::size_t(n)];
        if (playing && time >= meterBase + 50 * ((n % 4) + 1)) {
            const float r = float(random() % 100);
            const float level = (r * 0.001f + std::sin(a - float(n)) * 0.375f) +
                                (std::sin(b - float(n)) * 0.15f + 0.375f);
            meter.setLevel(time, level);
            // The last track is due 200 ms after the base and closes the round, so the next one
            // starts 20 ms from now. Nothing is left out by returning here: it is the last index,
            // and the return keeps its meter from being ticked twice.
            if (n == kTrackCount - 1) {
                meterBase = time + 20;
                meter.tick(time);
                return;
            }
        }
        meter.tick(time);
    }
}

void DAWDemoComponent::sendMeters() {
    MeterPacket packet{};
    packet.header = makePacketHeader(PacketCode::kBM);
    packet.kind = 0;
    packet.count = kMeterCount;
    packet.groupCount = 5;
    // Group types: 0 "input", 1 "channel", 2 "sub", 3 "main", 4 "listen".
    packet.groups[0] = MeterGroup{1, 0, kTrackCount};
    packet.groups[1] = MeterGroup{0, kTrackCount, kInputCount};
    packet.groups[2] = MeterGroup{2, kTrackCount + kInputCount, kBusCount};
    packet.groups[3] = MeterGroup{3, kTrackCount + kInputCount + kBusCount, kMainCount};
    packet.groups[4] = MeterGroup{4, kTrackCount + kInputCount + kBusCount + kMainCount, kListenCount};
    for (int32 n = 0; n < kMeterCount; n++)
        packet.values[n] = meterByte(meters[std::size_t(n)]->getLevelParameter());
    sendToAll(&packet.header, 0);
}

void DAWDemoComponent::sendTimeUpdate() {
    ControlPacket packet = makeTimePacket();
    writeTimeEntry(packet.entries[0], position, TimeFormats::kSeconds);
    writeTimeEntry(packet.entries[1], position, TimeFormats::kMusical);
    sendToAll(&packet.header, 1);  // flag 0 for clients on a wide-area connection
}

//------------------------------------------------------------------------------------------
// Transport and selection
//------------------------------------------------------------------------------------------

bool DAWDemoComponent::paramChanged(IParameter* parameter) {
    auto* owner = dynamic_cast<Component*>(parameter->getController());
    if (!owner)
        return true;
    if (owner == getTransport()) {
        switch (parameter->getTag()) {
            case Tag::kStart:
            case Tag::kRecord:
                // Only switching on has an effect. A client that sets Start to 0 does not stop the
                // song; that takes Stop. Record starts playback as well and stays on until
                // setPlaying(false) clears it.
                if (isNonZero(parameter))
                    setPlaying(true);
                break;
            case Tag::kStop:
                if (isNonZero(parameter))
                    setPlaying(false);
                break;
            case Tag::kReturnToZero:
                // Works as a push button: the value goes back to 0 at once, so that the next press
                // is a change again.
                parameter->setValue(Variant(int64(0)), false);
                moveTo(0.0);
                break;
            case Tag::kTempo:
            case Tag::kSignatureNumerator:
            case Tag::kSignatureDenominator:
                // The order matters: the context is brought up to date first, then sent, and the
                // lyrics are converted with it last.
                updateTimeContext();
                sendTimeContext(nullptr);
                sendLyrics(nullptr);  // their seconds follow the tempo
                break;
            default:
                break;
        }
        return true;
    }
    // The tag alone is not enough, as other parameters share the number 1. Name and owner are
    // checked too, and asking for "deviceName" leaves out the send slots, which have no editor.
    if (parameter->getTag() == Tag::kDeviceEdit && std::strcmp(parameter->getName().text(), "edit") == 0 &&
        dynamic_cast<DAWDemoDeviceSlot*>(owner) && owner->findParameter("deviceName")) {
        editDevice(*owner, isNonZero(parameter));
        return true;
    }
    // Selection is exclusive within a group: whichever sibling changes, the others are set to 0.
    // This runs also when the change was a deselection, after which nothing in the group is
    // selected.
    if (std::strcmp(parameter->getName().text(), "selected") == 0) {
        auto* group = dynamic_cast<Component*>(owner->getParent());
        for (int32 i = 0; group && i < group->countChildren(); i++) {
            Component* sibling = childComponent(group, i);
            if (sibling == owner || !sibling)
                continue;
            if (IParameter* selected = sibling->findParameter("selected"))
                selected->setValue(Variant(int64(0)), false);
        }
    }
    return true;
}

// Besides starting and stopping, this sets the clock's anchor anew. Anyone who changes the
// position during playback must call it with true afterwards; otherwise the next tick goes back to
// the old course.
void DAWDemoComponent::setPlaying(bool play) {
    Component* transport = getTransport();
    setInteger(transport, Tag::kStart, play ? 1 : 0);
    setInteger(transport, Tag::kStop, play ? 0 : 1);
    if (!play)
        setInteger(transport, Tag::kRecord, 0);
    // The offset is the position in milliseconds minus the clock. Started at 10 s with the clock
    // at 5000 it is 5000, and at clock 5200 the tick gets (5000 + 5200) * 0.001 = 10.2 s.
    if (play)
        playOffset = int64(position.getSeconds() * 1000.0 - double(now()));
    playing = play;
}

//------------------------------------------------------------------------------------------
// Clients
//------------------------------------------------------------------------------------------

void DAWDemoComponent::synchronizeClient(ClientRecord& client) {
    // Only the id is kept over the steps. Any send can lose the client and make the reference
    // invalid, so the record is looked up again before each step and client is not touched after
    // the base class call.
    const uint32 id = client.clientId;
    ServerRootComponent::synchronizeClient(client);
    ClientRecord* record = findClient(id);
    if (record)
        sendTimeContext(record);
    if ((record = findClient(id)) != nullptr)
        sendAdvisedCommands(*record);

    // The song's start, whatever the position.
    ControlPacket packet = makeTimePacket();
    // Seconds begin at 0, whereas the first three musical fields count from 1, so the same moment
    // is 0, 0, 0, 0 in one entry and 1, 1, 1, 0 in the other.
    setFields(packet.entries[0], TimeFormats::kSeconds, 0, 0, 0, 0);
    setFields(packet.entries[1], TimeFormats::kMusical, 1, 1, 1, 0);
    packet.header.sender = serverId;
    packet.header.receiver = id;
    send(&packet.header, 0);

    if ((record = findClient(id)) != nullptr)
        sendDataList(*record, DemoCodes::kMarkers, getMarkerRecords());
    if ((record = findClient(id)) != nullptr)
        sendDataList(*record, DemoCodes::kArranger, getArrangerRecords());
    if ((record = findClient(id)) != nullptr)
        sendDataList(*record, DemoCodes::kSections, getSectionRecords());
    if ((record = findClient(id)) != nullptr)
        sendDataList(*record, DemoCodes::kSetList, getSetListRecords());
    if ((record = findClient(id)) != nullptr)
        sendDataList(*record, DemoCodes::kChords, getChordRecords());
    if ((record = findClient(id)) != nullptr)
        sendLyrics(record);

    // What runs now.
    if (progressActive && (record = findClient(id)) != nullptr)
        broadcastMessage(MessageAttributes(MessageName::kBeginProgress), record);
    if (dialogOpen && (record = findClient(id)) != nullptr) {
        MessageAttributes dialog(MessageName::kBeginDialog);
        makeDialogMessage(dialog);
        broadcastMessage(dialog, record);
    }
}

// With null the lyrics go to all clients. If there are none to send, no packet goes out at all, so
// a client keeps the list it had before.
void DAWDemoComponent::sendLyrics(ClientRecord* client) {
    const std::vector<DemoDataRecord> lyrics = lyricsRecords(position.getContext());
    if (lyrics.empty())
        return;
    // The ids are collected in advance, because sending may change the list of clients while a
    // loop over it would still be running.
    std::vector<uint32> ids;
    if (client)
        ids.push_back(client->clientId);
    else
        for (const auto& each : clients)
            ids.push_back(each->clientId);
    for (uint32 id : ids) {
        // The first packet replaces the client's list and those after it append, so they have to
        // go out in this order. With one record more than two packets hold, three are sent, the
        // last with a single record.
        for (std::size_t first = 0; first < lyrics.size(); first += kLyricsPacketRecords) {
            ClientRecord* record = findClient(id);  // a send may lose the client
            if (!record)
                break;
            const std::size_t end = std::min(lyrics.size(), first + kLyricsPacketRecords);
            const std::vector<DemoDataRecord> part(lyrics.begin() + std::ptrdiff_t(first), lyrics.begin() + std::ptrdiff_t(end));
            sendDataList(*record, DemoCodes::kLyrics, part, first == 0 ? DemoCodes::kWholeList : DemoCodes::kAppend);
        }
    }
}

// The packet carries the address of payload and not its bytes. payload lives until this function
// returns, so send must be done with the bytes by then and the packet must not be put aside for
// later.
void DAWDemoComponent::sendDataList(ClientRecord& client, uint32 listKind, const std::vector<DemoDataRecord>& records,
                                    uint32 event) {
    const std::vector<uint8> payload = writeDemoDataList(listKind, records);
    DataPacket packet{};
    packet.header = makePacketHeader(PacketCode::kOB);
    packet.header.sender = serverId;
    packet.header.receiver = client.clientId;
    packet.data = uint64(uintptr_t(payload.data()));
    packet.length = uint32(payload.size());
    packet.event = event;
    send(&packet.header, 0);
}

// Moves the song to a client's time. Other kinds of packet and senders that are not subscribed are
// ignored without an answer.
void DAWDemoComponent::onCTPacket(const ControlPacket& packet) {
    if ((packet.kind != DemoCodes::kMovePosition && packet.kind != DemoCodes::kLocate) ||
        !isSubscribed(packet.header.sender))
        return;
    // Only whole entries of the record, and never more than it has room for.
    constexpr std::size_t kEntriesAt = offsetof(ControlPacket, entries);
    // The size from the header is compared first, because the subtraction is unsigned and would
    // wrap for a packet that ends before its entries. The division drops a partial entry at the
    // end, and the smallest of the claimed count, the array's size and this room is used.
    const std::size_t room = packet.header.size > kEntriesAt ? (packet.header.size - kEntriesAt) / sizeof(TimeEntry) : 0;
    const std::size_t count = std::min({std::size_t(packet.count), kMaxTimeEntries, room});
    for (std::size_t i = 0; i < count; i++) {
        const TimeEntry& entry = packet.entries[i];
        // Entries in another format than the position's are passed over; the position is
        // constructed in seconds. A client may thus send the same time in several formats, and if
        // more than one entry fits, the last wins.
        if (entry.format != position.getFormat())
            continue;
        if (entry.format == TimeFormats::kSamples) {
            // The whole 64-bit count, its magnitude with the entry's sign.
            const double count = entry.samples < 0 ? -double(entry.samples) : double(entry.samples);
            position.setTime(entry.sign < 0 ? -count : count);
            continue;
        }
        int32 fields[kMaxTimeFields] = {};
        for (int f = 0; f < 4; f++)
            fields[f] = entry.fields[f];
        joinMediaTime(TimeFieldOptions{}, position, fields, entry.sign);
    }
    // Old and new time are the same here, so followPosition sees no section end as passed: a jump
    // by hand updates item and section but does not set off a waiting jump target.
    followPosition(position.getSeconds());
    sendTimeUpdate();
    if (playing)
        setPlaying(true);
}

//------------------------------------------------------------------------------------------
// Time context, commands, progress and dialog
//------------------------------------------------------------------------------------------

// The transport's tempo and signature from the song's start.
void DAWDemoComponent::updateTimeContext() {
    MediaTimeContext* context = position.getContext();
    Component* transport = getTransport();
    if (!context || !transport)
        return;
    Variant tempo;
    if (IParameter* parameter = parameterOf(transport, Tag::kTempo))
        parameter->getValue(tempo);
    const double bpm = tempo.asDouble();
    // A tempo of zero or less leaves the previous tempo map as it is; 60 / bpm would otherwise
    // divide by zero or give a negative length. At 120 bpm a beat takes 0.5 seconds.
    if (bpm > 0.0) {
        // Clearing and setting form one edit, so the map is not seen from outside without any
        // tempo in between. The signature map below is edited in the same manner.
        TempoMap::EditScope edit(context->getTempoMap());
        context->getTempoMap().reset();
        context->getTempoMap().setTempo(0.0, 60.0 / bpm);
    }
    Variant numerator, entry;
    if (IParameter* parameter = parameterOf(transport, Tag::kSignatureNumerator))
        parameter->getValue(numerator);
    if (IParameter* parameter = parameterOf(transport, Tag::kSignatureDenominator))
        parameter->getValue(entry);
    // The denominator list's entries: "2", "4", "8", "16", "32".
    const int64 index = entry.asLargeInt();
    // The index is turned into the value by shifting: 0 gives 2, 1 gives 4 and 4 gives 32. Outside
    // 0 to 4 the denominator is 4, which also keeps a negative or large shift from being carried
    // out.
    const int32 denominator = index >= 0 && index < 5 ? 2 << index : 4;
    TimeSignatureMap& signatures = context->getTimeSignatureMap();
    signatures.beginEdit();
    signatures.reset();
    signatures.setTimeSignature(0.0, numerator.asInt(), denominator);
    signatures.endEdit();
}

// With null the message goes to everyone, and it is not even put together when nobody is
// connected.
void DAWDemoComponent::sendTimeContext(ClientRecord* client) {
    const MediaTimeContext* context = position.getContext();
    if (!context || (!client && clients.empty()))
        return;
    MessageAttributes message(MessageName::kUpdateTimeContext);
    context->exportTimeContext(message, nullptr);
    broadcastMessage(message, client);
}

const std::vector<DemoCommand>& DAWDemoComponent::getCommands() {
    return kDemoCommands;
}

void DAWDemoComponent::sendAdvisedCommands(ClientRecord& client) {
    std::vector<AdvisedCommand> commands;
    for (const DemoCommand& command : kDemoCommands)
        commands.push_back({String::fromASCII(command.category), String::fromASCII(command.name),
                            String::fromUTF8(command.title)});
    MessageAttributes message(MessageName::kAdviseCommands);
    writeAdvisedCommands(message, commands);
    broadcastMessage(message, &client);
}

bool DAWDemoComponent::interpretCommand(const CommandMsg& command) {
    const bool showCommand = command.category == CString("Show") && command.name == CString("Select Setlist Item");
    const bool sectionCommand = command.category == CString("Arranger") && command.name == CString("Goto Section");
    if (showCommand || sectionCommand) {
        // The check says yes without looking at the arguments, which may not be filled in yet when
        // a client merely asks whether the command exists.
        if (command.isCheckOnly())
            return true;
        auto arguments = queryInterfacePtr<IAttributeList>(command.invoker);
        const auto* list = arguments ? nativeCast<Attributes>(arguments.get()) : nullptr;
        // Number counts from 1. The command is reported as handled even when the number fits no
        // item or section, since the results of the two calls below are not passed on.
        int32 number = 0;
        bool immediately = false;
        if (!list || !list->getInt("Number", number))
            return true;  // nothing named: nothing changes
        list->getBool("Immediately", immediately);
        if (showCommand)
            selectSetListItem(number);
        else
            gotoSection(number, immediately);
        return true;
    }
    // The pointer is checked before a string_view is made from it, because making one from null is
    // undefined.
    if (command.category == CString("Marker") && command.name.str()) {
        std::string_view digits(command.name.str());
        if (digits.starts_with(kRecallMarker)) {
            digits.remove_prefix(std::string_view(kRecallMarker).size());
            int32 number = 0;
            // The whole rest must be a number: "Recall Marker 2x", "Recall Marker 0" and a number
            // too large for int32 are all refused. The check-only call accepts any number from 1
            // up, even if there is no such marker.
            const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
            if (failure != std::errc() || end != digits.data() + digits.size() || number < 1)
                return false;
            return command.isCheckOnly() || recallMarker(number);
        }
    }
    if (command.category == CString("Transport")) {
        int32 tag = -1;
        if (command.name == CString("Start"))
            tag = Tag::kStart;
        else if (command.name == CString("Stop"))
            tag = Tag::kStop;
        else if (command.name == CString("Record"))
            tag = Tag::kRecord;
        else if (command.name == CString("Return to Zero"))
            tag = Tag::kReturnToZero;
        IParameter* parameter = tag >= 0 ? parameterOf(getTransport(), tag) : nullptr;
        if (parameter) {
            // The command only presses the switch; the work is done in paramChanged. Commands and
            // switches therefore have the same effect, and a new command needs its case there.
            if (!command.isCheckOnly())
                parameter->setValue(Variant(int64(1)), true);  // as a client's switch does
            return true;
        }
    }
    return ServerRootComponent::interpretCommand(command);
}

// While a progress runs, another call just sets a new end and sends no second message. Started at
// clock 1000 for 5000 ms it ends at 6000; a call at 2000 for 1000 ms brings the end forward to
// 3000.
bool DAWDemoComponent::beginProgress(int64 duration) {
    if (duration < 1)
        return false;
    const int64 time = now();
    // The test subtracts instead of adding, since time + duration could itself overflow. A
    // duration that is too long ends at the largest value.
    progressEnd = duration > INT64_MAX - time ? INT64_MAX : time + duration;
    if (!progressActive) {
        progressActive = true;
        broadcastMessage(MessageAttributes(MessageName::kBeginProgress), nullptr);
    }
    return true;
}

// Called with each tick once the tree is built, so the end comes with the first tick at or after
// progressEnd. The flag is cleared before sending, and the message goes out once.
void DAWDemoComponent::endProgressWhenDue(int64 time) {
    if (!progressActive || time < progressEnd)
        return;
    progressActive = false;
    broadcastMessage(MessageAttributes(MessageName::kEndProgress), nullptr);
}

// The attributes of "BeginDialog".
void DAWDemoComponent::makeDialogMessage(MessageAttributes& message) const {
    message.setString("title", String::fromUTF8(kDialogTitle));
    message.setString("text", String::fromUTF8(kDialogText));
    message.setInt("type", 0);
    message.setString("firstButton", String::fromASCII("OK"));
    message.setString("secondButton", String::fromASCII("Cancel"));
}

// One dialog at a time: while one is open the call returns false and changes nothing. It stays
// open until notify accepts an answer, and clients that connect meanwhile get it in
// synchronizeClient.
bool DAWDemoComponent::beginDialog() {
    if (dialogOpen)
        return false;
    dialogOpen = true;
    MessageAttributes message(MessageName::kBeginDialog);
    makeDialogMessage(message);
    broadcastMessage(message, nullptr);
    return true;
}

void DAWDemoComponent::notify(ISubject* subject, const IMessage& message) {
    if (!isMessageID(message, MessageName::kConfirmDialog)) {
        ServerRootComponent::notify(subject, message);
        return;
    }
    const MessageAttributes* attributes = castToMessageAttributes(message);
    // The first valid answer closes the dialog for all clients. Answers that come after it find
    // dialogOpen false and are dropped.
    if (!dialogOpen || !attributes || !isSubscribed(receivedUint32(attributes->getSender())))
        return;
    Variant value;
    if (!readAttribute(*attributes, "dialogResult", value) || !(value.isInt() || value.isFloat()))
        return;
    const double result = value.asDouble();
    // Written as a negated range, so that NaN is refused too, and tested before the conversion to
    // int32, which is undefined for values out of range. Whole numbers pass as floats as well: 1.0
    // is accepted, 1.5 is not.
    if (!(result >= 0.0 && result < double(kDialogButtons)) || result != double(int32(result)))
        return;
    // Cleared before the message and the call below, so that onDialogAnswered may open the next
    // dialog with beginDialog.
    dialogOpen = false;
    broadcastMessage(MessageAttributes(MessageName::kEndDialog), nullptr);
    onDialogAnswered(int32(result));
}

// Gets a whole number from 0 to kDialogButtons - 1, which notify has checked, at a time when the
// dialog already counts as closed.
void DAWDemoComponent::onDialogAnswered(int32) {}

//------------------------------------------------------------------------------------------
// The show
//------------------------------------------------------------------------------------------

namespace {

constexpr char kShowTemplateId[] = "{B90855F4-9F05-46EB-A647-49EC9A8161C7}";
namespace ShowTag {
constexpr int32 kPlayerId = 0, kPlayerType = 1, kPlayerColor = 2, kPatchList = 3;
constexpr int32 kMacroPilot = 0, kMacroText = 1, kMacroTitle = 2, kMacroColor = 3;
// All three hold indexes from 0. The section indexes count within the current item and not within
// getSectionRecords, so they lose their meaning when the item changes. A target of -1 means that
// no jump is waiting.
constexpr int32 kCurrentItem = 1, kCurrentSection = 2, kTargetSection = 3;
}  // namespace ShowTag

// A record's info word: the playback mode in bits 20 to 23, the repeat count in 24 to 31.
constexpr uint32 showInfo(uint32 mode, int32 repeats = 0) {
    // showInfo(2, 2) gives 0x02200000. The repeat count goes through int8, so -1 fills just the
    // top byte as 0xFF; the mode must stay below 16 or it would run into the repeat bits.
    return (mode << 20) | (uint32(uint8(int8(repeats))) << 24);
}

// The list of patches must not be empty, because buildShow selects its first entry.
struct DemoPlayer {
    const char* id;
    int32 type;
    uint32 color;
    std::vector<const char*> patches;
};

const DemoPlayer kDemoPlayers[] = {{"Keys", 1, 0xFF3B5BA3, {"Grand Piano", "Rhodes", "Strings Pad"}},
                                   {"Bass", 2, 0xFF4B831F, {"Finger Bass", "Synth Bass"}}};

// The name has to equal that of a control in the show's model; a macro without a match has no
// effect. The text is fixed and not worked out from value, so the two must be changed together.
struct DemoMacro {
    const char* name;
    const char* title;
    double value;
    const char* text;
};

const DemoMacro kDemoMacros[] = {{"float-1", "Cutoff", 0.5, "50 %"},
                                 {"float-2", "Reverb", 0.25, "25 %"},
                                 {"bool-1", "Delay", 0.0, "Off"},
                                 {"bool-2", "Chorus", 1.0, "On"}};

}  // namespace

// The items follow each other without gaps from 0 to 300 seconds. followPosition relies on the
// ranges not overlapping, as it takes the first one that contains the position.
std::vector<DemoDataRecord> DAWDemoComponent::getSetListRecords() {
    return {{DemoCodes::kSetList, showInfo(0), 0xFF3B5BA3, 0, 100, "Opening Song"},
            {DemoCodes::kSetList, showInfo(0), 0xFF8A7930, 100, 200, "Ballad"},
            {DemoCodes::kSetList, showInfo(1), 0xFF6948CA, 200, 300, "Finale"}};
}

// One list for all items. Sections end exactly at the borders of the items, 100 and 200 seconds,
// so each belongs to one item; a section across a border would be listed under both.
std::vector<DemoDataRecord> DAWDemoComponent::getSectionRecords() {
    return {{DemoCodes::kSections, showInfo(0), 0xFF8A6B32, 0, 20, "Intro"},
            {DemoCodes::kSections, showInfo(0), 0xFF88816C, 20, 50, "Verse"},
            {DemoCodes::kSections, showInfo(2, 2), 0xFF8A7930, 50, 80, "Chorus"},
            {DemoCodes::kSections, showInfo(1), 0xFF2F5213, 80, 100, "Outro"},
            {DemoCodes::kSections, showInfo(0), 0xFF8A6B32, 100, 115, "Intro"},
            {DemoCodes::kSections, showInfo(0), 0xFF88816C, 115, 140, "Verse"},
            {DemoCodes::kSections, showInfo(4), 0xFF768F71, 140, 160, "Bridge"},
            {DemoCodes::kSections, showInfo(3, 2), 0xFF8A7930, 160, 185, "Chorus"},
            {DemoCodes::kSections, showInfo(1), 0xFF2F5213, 185, 200, "Outro"},
            {DemoCodes::kSections, showInfo(0), 0xFF809829, 200, 230, "Build-up"},
            {DemoCodes::kSections, showInfo(2, 4), 0xFFCAB248, 230, 270, "Drop"},
            {DemoCodes::kSections, showInfo(1), 0xFF2F5213, 270, 300, "End"}};
}

std::vector<int32> DAWDemoComponent::sectionsOfItem(int32 item) {
    const std::vector<DemoDataRecord> items = getSetListRecords();
    std::vector<int32> out;
    if (item < 0 || std::size_t(item) >= items.size())
        return out;
    const std::vector<DemoDataRecord> sections = getSectionRecords();
    // Both comparisons are strict, so sections that only touch the item do not count. For the
    // second item, 100 to 200 seconds, the "Outro" ending at 100 and the "Build-up" starting at
    // 200 drop out, which leaves the indexes 4 to 8. An item outside the list gives no sections.
    for (std::size_t i = 0; i < sections.size(); i++)
        if (sections[i].end > items[std::size_t(item)].start && sections[i].start < items[std::size_t(item)].end)
            out.push_back(int32(i));
    return out;
}

Component* DAWDemoComponent::getShowTransport() const {
    return nodeAt(*this, "show/transport");
}

void DAWDemoComponent::buildShow() {
    auto* show = dynamic_cast<ServerComponent*>(nodeAt(*this, "show"));
    if (!show)
        return;
    UniversalComponentBuilder& builder = getComponentModelBuilder();
    const bool useFactory = builder.isUseClassFactory();
    builder.setUseClassFactory(false);
    const bool built = builder.buildFromTemplate(*show, kShowTemplateId, &ServerComponent::metaClass);
    builder.setUseClassFactory(useFactory);
    // Tested after the builder's setting has been put back, so a build that fails does not change
    // how the builder works for others.
    if (!built)
        return;
    UID id;
    id.scan(kShowTemplateId);
    show->setClassID(id);

    Component* players = nodeAt(*this, "show/players");
    setInteger(players, Tag::kCount, int64(std::size(kDemoPlayers)));
    for (int32 n = 0; players && n < players->countChildren(); n++) {
        Component* player = childComponent(players, n);
        // The model may have more places for players than the demo fills; the remaining ones are
        // hidden.
        if (std::size_t(n) >= std::size(kDemoPlayers)) {
            Quorix::setHidden(player, true);
            continue;
        }
        const DemoPlayer& demo = kDemoPlayers[n];
        setText(player, ShowTag::kPlayerId, demo.id);
        setInteger(player, ShowTag::kPlayerType, demo.type);
        setInteger(player, ShowTag::kPlayerColor, demo.color);
        if (auto patches = queryInterfacePtr<IListParameter>(parameterOf(player, ShowTag::kPatchList))) {
            // The model's entries are replaced before one is chosen, because selectValue looks for
            // its value in the list as it is then.
            patches->removeAll();
            for (const char* patch : demo.patches)
                patches->appendString(String::fromUTF8(patch), -1);
            patches->selectValue(Variant(String::fromUTF8(demo.patches.front())), false);
        }
    }
    Component* macros = nodeAt(*this, "show/macrocontrols");
    for (int32 n = 0; macros && n < macros->countChildren(); n++) {
        Component* control = childComponent(macros, n);
        const MutableCString name(control->getName(), Encoding::kASCII);
        const DemoMacro* demo = nullptr;
        for (const DemoMacro& macro : kDemoMacros)
            if (std::strcmp(macro.name, name.text()) == 0)
                demo = &macro;
        // Controls are matched by name and not by position. Any control without an entry in
        // kDemoMacros is hidden.
        if (!demo) {
            Quorix::setHidden(control, true);
            continue;
        }
        if (IParameter* pilot = parameterOf(control, ShowTag::kMacroPilot))
            pilot->setValue(Variant(demo->value), false);
        setText(control, ShowTag::kMacroText, demo->text);
        setText(control, ShowTag::kMacroTitle, demo->title);
        setInteger(control, ShowTag::kMacroColor, 0xFF88816C);
    }
    Component* transport = getShowTransport();
    // The show starts at the first section of the first item, matching position 0, with no jump
    // waiting.
    setInteger(transport, ShowTag::kCurrentItem, 0);
    setInteger(transport, ShowTag::kCurrentSection, 0);
    setInteger(transport, ShowTag::kTargetSection, -1);
}

// Numbers count from 1: number 2 sets item index 1, section 0 and no target, and moves to 100
// seconds. The indexes are set before the move, so that followPosition finds them right already
// and has nothing to correct.
bool DAWDemoComponent::selectSetListItem(int32 number) {
    const std::vector<DemoDataRecord> items = getSetListRecords();
    Component* transport = getShowTransport();
    if (!transport || number < 1 || std::size_t(number) > items.size())
        return false;
    // The host's own changes: sent to every client.
    for (const auto& [tag, value] : {std::pair{ShowTag::kCurrentItem, number - 1}, std::pair{ShowTag::kCurrentSection, 0},
                                     std::pair{ShowTag::kTargetSection, -1}})
        if (IParameter* parameter = parameterOf(transport, tag))
            parameter->setValue(Variant(int64(value)), true);
    moveTo(items[std::size_t(number - 1)].start);
    return true;
}

bool DAWDemoComponent::gotoSection(int32 number, bool immediately) {
    Component* transport = getShowTransport();
    IParameter* item = parameterOf(transport, ShowTag::kCurrentItem);
    Variant current;
    if (item)
        item->getValue(current);
    // The number counts within the current item. With the second item current, number 3 is
    // sections[2] = 6, the "Bridge" at 140 seconds.
    const std::vector<int32> sections = sectionsOfItem(int32(current.asLargeInt()));
    if (number < 1 || std::size_t(number) > sections.size())
        return false;
    // Only the target is noted. The jump itself is made by followPosition when playback gets to
    // the end of the current section; while the song stands still, nothing moves.
    if (!immediately) {
        parameterOf(transport, ShowTag::kTargetSection)->setValue(Variant(int64(number - 1)), true);
        return true;
    }
    parameterOf(transport, ShowTag::kCurrentSection)->setValue(Variant(int64(number - 1)), true);
    parameterOf(transport, ShowTag::kTargetSection)->setValue(Variant(int64(-1)), true);
    moveTo(getSectionRecords()[std::size_t(sections[std::size_t(number - 1)])].start);
    return true;
}

int32 DAWDemoComponent::getShowIndex(int32 tag) const {
    Variant value;
    if (IParameter* parameter = parameterOf(getShowTransport(), tag))
        parameter->getValue(value);
    else
        return -1;
    return int32(value.asLargeInt());
}

// Writes only a value that differs. followPosition calls this with every tick of playback, and
// without the comparison clients would get the same index again and again.
void DAWDemoComponent::setShowIndex(int32 tag, int32 value) {
    IParameter* parameter = parameterOf(getShowTransport(), tag);
    if (parameter && getShowIndex(tag) != value)
        parameter->setValue(Variant(int64(value)), true);  // the host's own change: to every client
}

// Keeps the position in the format it has and converts the seconds if that is another one. Without
// a context no conversion is possible and the position goes to 0.
void DAWDemoComponent::setSeconds(double seconds) {
    const MediaTimeContext* context = position.getContext();
    position.setTime(position.getFormat() == TimeFormats::kSeconds
                         ? seconds
                         : (context ? context->convert(seconds, TimeFormats::kSeconds, position.getFormat()) : 0.0));
}

// The one way to jump: indexes, clients and the clock's anchor are all updated along with the
// position. followPosition gets the new time as the old one too, so no section end counts as
// passed.
void DAWDemoComponent::moveTo(double seconds) {
    setSeconds(seconds);
    followPosition(position.getSeconds());
    sendTimeUpdate();
    if (playing)
        setPlaying(true);
}

void DAWDemoComponent::followPosition(double before) {
    if (!getShowTransport())
        return;
    const std::vector<DemoDataRecord> items = getSetListRecords();
    const std::vector<DemoDataRecord> all = getSectionRecords();
    const auto inside = [](const DemoDataRecord& record, double time) { return time >= record.start && time < record.end; };
    double now = position.getSeconds();
    int32 item = getShowIndex(ShowTag::kCurrentItem);
    // The current item is kept as long as the position lies inside it. If no item contains the
    // position, as after the last one's end, the old index stays.
    if (item < 0 || std::size_t(item) >= items.size() || !inside(items[std::size_t(item)], now)) {
        for (std::size_t i = 0; i < items.size(); i++)
            if (inside(items[i], now) && int32(i) != item) {
                item = int32(i);
                setShowIndex(ShowTag::kCurrentItem, item);
                // The target was an index into the sections of the previous item, so it cannot be
                // carried over to the new one.
                setShowIndex(ShowTag::kTargetSection, -1);
                break;
            }
    }
    // Read after the item may have changed, because the indexes that follow count within this
    // list.
    const std::vector<int32> sections = sectionsOfItem(item);
    const int32 current = getShowIndex(ShowTag::kCurrentSection);
    const int32 target = getShowIndex(ShowTag::kTargetSection);
    const auto sectionAt = [&](int32 index) -> const DemoDataRecord* {
        return index >= 0 && std::size_t(index) < sections.size() ? &all[std::size_t(sections[std::size_t(index)])]
                                                                   : nullptr;
    };
    // The song plays past the end of the current section: the jump target is taken there.
    const DemoDataRecord* from = sectionAt(current);
    const DemoDataRecord* to = sectionAt(target);
    if (playing && from && to && before < from->end && now >= from->end) {
        // The time by which the tick ran over the end is kept, so the rhythm holds. With "Verse"
        // (20 to 50) current, target 3 and a tick from 49.99 to 50.02, playback goes on at 80.02
        // in "Outro". A target equal to the current section plays it once more, as the target is
        // cleared afterwards.
        setSeconds(to->start + (now - from->end));
        now = position.getSeconds();
        setShowIndex(ShowTag::kCurrentSection, target);
        setShowIndex(ShowTag::kTargetSection, -1);
        setPlaying(true);  // plays on from there
        return;
    }
    // Without a jump the section simply follows the position. If none contains it, the index stays
    // as it was.
    for (std::size_t i = 0; i < sections.size(); i++)
        if (inside(all[std::size_t(sections[i])], now)) {
            setShowIndex(ShowTag::kCurrentSection, int32(i));
            break;
        }
}

}  // namespace Quorix
