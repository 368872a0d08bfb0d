/*
 * Keeps the client's copy of cursor and loop times, taken from incoming time packets, and sends
 * locate requests the other way. A packet carries one moment in several formats; the model reads
 * the entry in its own format and writes the first two entries as text to the transport's time
 * parameters. Changes are passed on to observers as cursor, loop and state signals. The loop
 * switch and the start parameter are observed from construction to destruction. Sending needs a
 * remote transport component with a client root.
 */
#include "tessaly/show/arrangementtimemodel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "quorix/client/clientroot.h"
#include "quorix/component/component.h"
#include "quorix/music/mediatimecontext.h"
#include "quorix/music/timefields.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"

namespace Tessaly {

namespace {

constexpr std::size_t kEntrySlots = kMaxTimeEntries;

// Negating in unsigned arithmetic also covers the lowest int64, whose magnitude
// 9223372036854775808 does not fit a signed value.
uint64 sampleMagnitude(int64 samples) {
    return samples < 0 ? uint64(0) - uint64(samples) : uint64(samples);
}

// The table below is indexed by the entry's format number, so its rows must stay in the order of
// the TimeFormats values. Separator i stands between fields i and i + 1.
struct EntryLayout {
    int32 digits[4];
    const char* separators[3];
};

// Minimum digits and separators of the four fields of seconds, musical and frames entries.
constexpr EntryLayout kEntryLayouts[4] = {
    {{2, 2, 2, 3}, {":", ":", "."}},  // seconds
    {{9, 0, 0, 0}, {"", "", ""}},     // samples: one field
    {{5, 2, 2, 2}, {".", ".", "."}},  // musical
    {{2, 2, 2, 2}, {":", ":", ":"}},  // frames
};

}  // namespace

// Gives the sign and up to maxFields padded fields: musical 12, 3, 1, 5 becomes "00012.03.01.05",
// or "00012.03" with maxFields 2. A format without a table row, or a limit of 0 or less, gives an
// empty string.
std::string formatTimeEntry(const TimeEntry& entry, int32 maxFields) {
    if (entry.format > TimeFormats::kFrames || maxFields <= 0)
        return std::string();
    std::string text = entry.sign < 0 ? "-" : "";
    char field[32];
    // Samples are one number, so maxFields does not shorten them: 48000 becomes "000048000".
    if (entry.format == TimeFormats::kSamples) {
        std::snprintf(field, sizeof field, "%09llu", static_cast<unsigned long long>(sampleMagnitude(entry.samples)));
        return text + field;
    }
    const EntryLayout& layout = kEntryLayouts[entry.format];
    const int32 fields = std::min(maxFields, 4);
    for (int32 i = 0; i < fields; i++) {
        if (i > 0)
            text += layout.separators[i - 1];
        std::snprintf(field, sizeof field, "%0*u", layout.digits[i], unsigned(entry.fields[i]));
        text += field;
    }
    return text;
}

// Takes the first entry in the target's own format; entries are not converted between formats. On
// false the target keeps its time, and the caller decides whether to reset it.
bool readPacketTime(MediaTime& target, const TimePacket& packet) {
    // The count comes with the packet, so it is held to the size of the array before it is used as
    // an index limit.
    const std::size_t count = std::min<std::size_t>(packet.count, kEntrySlots);
    for (std::size_t i = 0; i < count; i++) {
        const TimeEntry& entry = packet.entries[i];
        if (entry.format != target.getFormat())
            continue;
        const int32 sign = entry.sign < 0 ? -1 : 1;
        if (entry.format == TimeFormats::kSamples) {
            // The sign field alone decides the direction; a sign within the sample number itself
            // is dropped by sampleMagnitude.
            target.setTime(double(sampleMagnitude(entry.samples)) * sign);
            return true;
        }
        const int32 fields[kMaxTimeFields] = {entry.fields[0], entry.fields[1], entry.fields[2], entry.fields[3], 0};
        // Joining into a temporary leaves the target untouched when the fields cannot be turned
        // into a time.
        MediaTime time(target.getContext(), target.getFormat(), 0.0);
        if (joinMediaTime(TimeFieldOptions{}, time, fields, sign) == 0)
            return false;  // a musical or frame time needs a context
        target.setTime(time.getTime());
        return true;
    }
    return false;
}

// Writes the time in its own format into the next unused slot and counts it last; a full packet is
// left as it is.
bool appendPacketTime(TimePacket& packet, const MediaTime& time) {
    if (packet.count >= kEntrySlots)
        return false;
    TimeEntry& entry = packet.entries[packet.count];
    entry = TimeEntry{};
    entry.format = uint8(time.getFormat());
    entry.sign = time.getTime() < 0 ? -1 : 1;
    if (time.getFormat() == TimeFormats::kSamples) {
        const double magnitude = std::fabs(time.getTime());
        // The bound lies just under the int64 maximum of about 9.22e18, so llround cannot
        // overflow; larger, infinite or NaN times are sent as 0.
        entry.samples = std::isfinite(magnitude) && magnitude < 9.2e18 ? int64(std::llround(magnitude)) : 0;
    } else {
        int32 fields[kMaxTimeFields] = {};
        splitMediaTime(TimeFieldOptions{}, time, fields);
        // Fields travel in 16 bits, so 70000 is sent as 65535 rather than wrapping to 4464.
        for (int32 i = 0; i < 4; i++)
            entry.fields[i] = uint16(std::clamp(fields[i], 0, 0xFFFF));
    }
    packet.count++;
    return true;
}

//------------------------------------------------------------------------------------------
// ArrangementTimeModel
//------------------------------------------------------------------------------------------

ArrangementTimeModel::ArrangementTimeModel(Component* transportComponent)
    : context(adopt(new MediaTimeContext)),
      cursor(context.get(), TimeFormats::kSeconds, 0.0),
      loopStart(context.get(), TimeFormats::kSeconds, 0.0),
      loopEnd(context.get(), TimeFormats::kSeconds, 0.0),
      transport(share(transportComponent)) {
    // The model also works without a transport: showing entries, reading the loop state and
    // sending then have no effect.
    if (transport) {
        primaryTime = transport->getParameterByTag(kPrimaryTimeTag);
        secondaryTime = transport->getParameterByTag(kSecondaryTimeTag);
        loop = transport->getParameterByTag(kLoopTag);
        start = transport->getParameterByTag(kStartTag);
    }
    observe(loop, true);
    observe(start, true);
}

ArrangementTimeModel::~ArrangementTimeModel() {
    observe(loop, false);
    observe(start, false);
}

// A parameter that offers no ISubject is passed over, both when adding and when removing, so the
// two calls stay paired.
void ArrangementTimeModel::observe(IParameter* parameter, bool state) {
    if (auto subject = queryBorrowed<ISubject>(parameter))
        state ? subject->addObserver(asObserver()) : subject->removeObserver(asObserver());
}

void ArrangementTimeModel::showEntry(IParameter* parameter, const TimeEntry& entry) {
    if (!parameter || entry.format > TimeFormats::kFrames)
        return;
    parameter->fromString(String::fromASCII(formatTimeEntry(entry, int32(maxTimeFields)).c_str()), false);
}

// Entries 0 and 1 go to the two displays by position in the packet, while the cursor takes
// whichever entry is in seconds, the format it was created with.
void ArrangementTimeModel::onTimeUpdate(const TimePacket& packet) {
    switch (packet.kind) {
        case TimePacketKind::kPosition:
            showEntry(primaryTime, packet.entries[0]);
            showEntry(secondaryTime, packet.entries[1]);
            // Without a usable entry the cursor goes to 0, unlike the loop ends below, which keep
            // their last value.
            if (!readPacketTime(cursor, packet))
                cursor.setTime(0.0);
            signal(Message(CString(ArrangementSignals::kCursorChanged)));
            break;
        case TimePacketKind::kLoopStart:
            readPacketTime(loopStart, packet);
            signal(Message(CString(ArrangementSignals::kLoopChanged)));
            break;
        case TimePacketKind::kLoopEnd:
            readPacketTime(loopEnd, packet);
            signal(Message(CString(ArrangementSignals::kLoopChanged)));
            break;
        default: break;
    }
}

// The local cursor is not moved here; it follows when a position packet comes back through
// onTimeUpdate.
void ArrangementTimeModel::locate(const MediaTime& time) {
    TimePacket packet{};
    packet.header = makePacketHeader(PacketCode::kCT);
    packet.kind = scrubbing ? TimePacketKind::kScrollLocate : TimePacketKind::kPosition;
    appendPacketTime(packet, time);
    sendTimePacket(packet);
}

// False means nothing was sent or the connection refused the packet. The cast yields null for a
// missing transport as well as for one that is not remote.
bool ArrangementTimeModel::sendTimePacket(TimePacket& packet) {
    auto* remote = dynamic_cast<RemoteComponent*>(transport.get());
    ClientRootComponent* root = remote ? remote->getClientRoot() : nullptr;
    if (!root)
        return false;
    return root->getConnection().sendPacket(&packet.header) == kResultOk;
}

// A float counts by its whole part: 1.0 is on, 0.5 is off, and NaN or infinity is off. Other value
// types count as off.
bool ArrangementTimeModel::isLoopEnabled() const {
    if (!loop)
        return false;
    Variant value;
    loop->getValue(value);
    if (value.isInt())
        return value.intValue() != 0;
    if (value.isFloat())
        return std::isfinite(value.floatValue()) && std::trunc(value.floatValue()) != 0.0;
    return false;
}

void ArrangementTimeModel::notify(ISubject* subject, const IMessage& message) {
    if (!subject || !isMessageID(message, Signals::kChanged))
        return;
    // Subjects are compared through the ISubject interface, since that is the pointer the
    // notification carries.
    if (loop && subject == queryBorrowed<ISubject>(loop).get())
        signal(Message(CString(ArrangementSignals::kLoopChanged)));
    else if (start && subject == queryBorrowed<ISubject>(start).get())
        signal(Message(CString(ArrangementSignals::kStateChanged)));
}

}  // namespace Tessaly
