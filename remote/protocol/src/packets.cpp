/*
 * Builds, checks and takes apart the fixed-size records of the protocol. The builders zero a
 * record, fill in header, path and flags through initParamPacket where it has them, then add their
 * own fields, with texts cut to fit and closed by a zero. On the receiving side checkPacket comes
 * first, comparing code and size and refusing numbers that are not finite; readMusicInputPacket
 * then applies the narrower rules of its event. Nothing here allocates except the joining and
 * splitting of list texts.
 */
#include "quorix/protocol/packets.h"

#include <cmath>
#include <cstring>

namespace Quorix {

// Both ends read these records by position, so a changed field or padding must fail the build.
static_assert(sizeof(MessagePacket) == 32 && offsetof(MessagePacket, data) == 16 &&
              offsetof(MessagePacket, length) == 24);
static_assert(sizeof(ParamPacket) == 148 && offsetof(ParamPacket, flags) == 144);
static_assert(sizeof(ValuePacket) == 152 && sizeof(ColorPacket) == 152 && sizeof(IncrementPacket) == 152);
static_assert(sizeof(StringPacket) == 404 && sizeof(MenuPacket) == 404);
// The 148 bytes of ParamPacket and five floats put curveName at 168; its 32 bytes put unitName at
// 200.
static_assert(sizeof(RangePacket) == 232 && offsetof(RangePacket, curveName) == 168 &&
              offsetof(RangePacket, unitName) == 200);
static_assert(sizeof(ListPacket) == 1176 && offsetof(ListPacket, text) == 152);
static_assert(sizeof(ControlPacket) == 88 && offsetof(ControlPacket, entries) == 24 &&
              sizeof(TimeEntry) == 16);
static_assert(sizeof(MusicInputPacket) == 28 && offsetof(MusicInputPacket, tag) == 16 &&
              offsetof(MusicInputPacket, pitch) == 20 && offsetof(MusicInputPacket, value) == 24);
static_assert(sizeof(DataPacket) == 40 && offsetof(DataPacket, event) == 32);
static_assert(sizeof(MeterPacket) == 1304 && offsetof(MeterPacket, groups) == 26 &&
              offsetof(MeterPacket, values) == 280);
static_assert(sizeof(FilePacket) == 4128 && offsetof(FilePacket, status) == 28);
// The device network carries the payload of these records at the same places.
static_assert(offsetof(MessagePacket, data) == Nembra::kPayloadAddressOffset &&
              offsetof(DataPacket, data) == Nembra::kPayloadAddressOffset &&
              offsetof(DataPacket, length) == Nembra::kPayloadLengthOffset);

std::string_view cutUtf8(std::string_view text, std::size_t maximum) {
    if (text.size() <= maximum)
        return text;
    // Step back over the continuation bytes of the character at the cut (at most three);
    // text that is no UTF-8 there is cut at the byte.
    auto continues = [&](std::size_t at) { return (uint8(text[at]) & 0xC0) == 0x80; };
    // text[end] is the first byte left out; if it continues a character, that character's start
    // must go too. For the bytes 61 C3 A9 and a maximum of 2, A9 continues, so end drops to 1 and
    // only 61 stays. Reading at maximum is within the text because longer text alone gets here.
    std::size_t end = maximum;
    while (end > 0 && maximum - end < 3 && continues(end))
        end--;
    if (continues(end))
        end = maximum;
    return text.substr(0, end);
}

// Answers the bytes copied without the closing zero. Bytes of the field behind that zero are left
// as they were, so the builders clear the record beforehand.
std::size_t copyPacketText(char* field, std::size_t width, std::string_view text) {
    if (width == 0)
        return 0;
    // A reader stops at the first zero, so text behind one is not copied.
    std::size_t zero = text.find('\0');
    if (zero != std::string_view::npos)
        text = text.substr(0, zero);
    std::string_view cut = cutUtf8(text, width - 1);
    std::memcpy(field, cut.data(), cut.size());
    field[cut.size()] = 0;
    return cut.size();
}

// The view points into the field and lasts no longer than the packet. A field without a zero is
// read to its full width and not beyond.
std::string_view readPacketText(const char* field, std::size_t width) {
    const void* zero = std::memchr(field, 0, width);
    return std::string_view(field, zero ? std::size_t(static_cast<const char*>(zero) - field) : width);
}

void initParamPacket(ParamPacket& packet, uint32 code, std::string_view path, uint16 flags) {
    std::memset(&packet, 0, sizeof packet);
    packet.header = makePacketHeader(code);
    // Paths are ASCII: a byte cut is a character cut.
    std::size_t n = std::min(path.size(), kPacketPathSize - 1);
    // The path ends at its first zero or one byte short of the field; the cleared last byte closes
    // it.
    std::size_t zero = path.find('\0');
    if (zero != std::string_view::npos && zero < n)
        n = zero;
    std::memcpy(packet.path, path.data(), n);
    packet.flags = flags;
}

void buildValuePacket(ValuePacket& packet, std::string_view path, uint16 flags, float value) {
    std::memset(&packet, 0, sizeof packet);
    initParamPacket(packet.param, PacketCode::kVP, path, flags);
    packet.value = value;
}

void buildColorPacket(ColorPacket& packet, std::string_view path, uint16 flags, uint32 color) {
    std::memset(&packet, 0, sizeof packet);
    initParamPacket(packet.param, PacketCode::kCP, path, flags);
    packet.color = color;
}

void buildStringPacket(StringPacket& packet, std::string_view path, uint16 flags, std::string_view text) {
    // initParamPacket clears just the leading ParamPacket. Clearing the whole record keeps old
    // memory out of the unused end of the text.
    std::memset(&packet, 0, sizeof packet);
    initParamPacket(packet.param, PacketCode::kSP, path, flags);
    copyPacketText(packet.text, sizeof packet.text, text);
}

void buildEditPacket(ParamPacket& packet, std::string_view path, bool begins) {
    initParamPacket(packet, PacketCode::kEP, path, begins ? kParamPacketEditBegins : 0);
}

void buildRangePacket(RangePacket& packet, std::string_view path, uint16 flags, float value, float minimum,
                      float maximum, float mid, float defaultValue, std::string_view curveName,
                      std::string_view unitName) {
    std::memset(&packet, 0, sizeof packet);
    initParamPacket(packet.param, PacketCode::kRP, path, flags);
    packet.value = value;
    packet.minimum = minimum;
    packet.maximum = maximum;
    packet.mid = mid;
    packet.defaultValue = defaultValue;
    copyPacketText(packet.curveName, sizeof packet.curveName, curveName);
    copyPacketText(packet.unitName, sizeof packet.unitName, unitName);
}

void buildListPacket(ListPacket& packet, std::string_view path, uint16 flags, float value,
                     const std::vector<std::string>& entries) {
    std::memset(&packet, 0, sizeof packet);
    initParamPacket(packet.param, PacketCode::kLP, path, flags);
    packet.value = value;
    std::string joined;
    for (std::size_t i = 0; i < entries.size(); i++) {
        if (i > 0)
            joined += '\n';
        joined += entries[i];
        // Once the text fills the field, further entries could not be sent, so a long list is not
        // joined to its end. copyPacketText then makes the cut, which may shorten the last entry
        // that fits.
        if (joined.size() >= sizeof packet.text)
            break;
    }
    copyPacketText(packet.text, sizeof packet.text, joined);
}

void buildFileAnswer(FilePacket& answer, const FilePacket& request, bool subscribed) {
    std::memset(&answer, 0, sizeof answer);
    answer.header = makePacketHeader(PacketCode::kDF);
    // Sender and receiver change places, so the answer goes back to the asker, and the copied
    // request number tells it which request is meant.
    answer.header.sender = request.header.receiver;
    answer.header.receiver = request.header.sender;
    answer.request = request.request;
    answer.status = subscribed ? kFileAnswerSubscribed : kFileAnswerUnknownClient;
}

std::vector<std::string> splitListText(const ListPacket& packet) {
    std::vector<std::string> entries;
    std::string_view text = readPacketText(packet.text, sizeof packet.text);
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        // Without a further line feed, end is npos and the entry is the whole rest. Empty entries
        // are left out: "a", an empty line and "b" give two entries.
        std::string_view entry = text.substr(0, end);
        if (!entry.empty())
            entries.emplace_back(entry);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return entries;
}

namespace {

bool allFinite(std::initializer_list<float> values) {
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

}  // namespace

// The size compared is the one the header claims, so the caller must already hold that many bytes.
// The comparison comes before the casts, which read fields behind the header.
PacketCheck checkPacket(const PacketHeader* packet) {
    uint32 size = getPacketSize(packet->code);
    if (size == 0)
        return PacketCheck::kUnknownCode;
    if (packet->size != size)
        return PacketCheck::kWrongSize;
    switch (packet->code) {
        case PacketCode::kVP: {
            const auto* p = reinterpret_cast<const ValuePacket*>(packet);
            return allFinite({p->value}) ? PacketCheck::kOk : PacketCheck::kNotFinite;
        }
        case PacketCode::kRP: {
            const auto* p = reinterpret_cast<const RangePacket*>(packet);
            return allFinite({p->value, p->minimum, p->maximum, p->mid, p->defaultValue})
                       ? PacketCheck::kOk
                       : PacketCheck::kNotFinite;
        }
        case PacketCode::kLP: {
            const auto* p = reinterpret_cast<const ListPacket*>(packet);
            return allFinite({p->value}) ? PacketCheck::kOk : PacketCheck::kNotFinite;
        }
        case PacketCode::kIM: {
            const auto* p = reinterpret_cast<const MusicInputPacket*>(packet);
            return allFinite({p->value}) ? PacketCheck::kOk : PacketCheck::kNotFinite;
        }
        // Codes without a case of their own are checked for their size alone.
        default:
            return PacketCheck::kOk;
    }
}

void buildMusicInputPacket(MusicInputPacket& packet, uint32 kind, uint8 pitch, float value) {
    std::memset(&packet, 0, sizeof packet);
    packet.header = makePacketHeader(PacketCode::kIM);
    packet.tag = kind;
    packet.pitch = pitch;
    packet.value = value;
}

namespace {

// Answers false in every case, so that a check can report and return in one statement; error may
// be null.
bool refuseMusicInput(Error* error, const char* message, std::size_t offset) {
    if (error) {
        error->code = Error::kMalformed;
        error->message = String::fromASCII(message);
        error->offset = int64(offset);
    }
    return false;
}

}  // namespace

// out is written only after the kind, pitch and value have passed, so a refused packet leaves it
// untouched. A given error is cleared first and, on refusal, holds the offset of the offending
// field.
bool readMusicInputPacket(MusicInputEvent& out, const MusicInputPacket& packet, Error* error) {
    if (error)
        *error = Error();
    const uint32 kind = packet.tag;
    const bool note = kind == MusicInputKind::kNoteOn || kind == MusicInputKind::kNoteOff;
    if (!note && kind != MusicInputKind::kPitchBend && kind != MusicInputKind::kModulation)
        return refuseMusicInput(error, "The music input event is of no known kind.", offsetof(MusicInputPacket, tag));
    // Checked before the cast to uint8 below. Pitch bend and modulation have no pitch, so theirs
    // must be 0.
    if (packet.pitch > 127 || (!note && packet.pitch != 0))
        return refuseMusicInput(error, "The music input event's pitch is out of range.",
                                offsetof(MusicInputPacket, pitch));
    const float value = packet.value;
    // Written as a negated range so that NaN, for which both comparisons are false, is refused as
    // well.
    if (!(value >= 0.f && value <= 1.f))
        return refuseMusicInput(error, "The music input event's value is out of range.",
                                offsetof(MusicInputPacket, value));
    out.kind = kind;
    out.pitch = uint8(packet.pitch);
    out.value = value;
    return true;
}

}  // namespace Quorix
