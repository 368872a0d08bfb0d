// Helpers of the fuzz targets of the remote protocol's two ends: a reader of the input's bytes,
// records and messages built from them as the device network delivers them (the record of its
// code's size with the payload behind it), the state of a tree's parameters, and a comparison
// of a description with what it reads back as.
#pragma once

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "deflated.h"
#include "fuzz_support.h"
#include "quorix/component/universalcomponent.h"
#include "quorix/object/attributequeue.h"
#include "quorix/params/listparam.h"
#include "quorix/protocol/messages.h"
#include "quorix/protocol/paramcodec.h"

namespace Quorix::Fuzz {

// Reads the input front to back; past its end every read answers zeros.
class ByteReader {
public:
    ByteReader(const uint8* data, std::size_t size) : data(data), size(size) {}

    bool done() const { return at >= size; }
    uint8 u8() { return at < size ? data[at++] : 0; }
    uint16 u16() { return uint16(u8() | (u8() << 8)); }
    uint32 u32() { return uint32(u16()) | (uint32(u16()) << 16); }
    float f32() {
        const uint32 bits = u32();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // Up to count bytes (fewer at the end).
    std::string bytes(std::size_t count) {
        count = std::min(count, size - std::min(at, size));
        std::string out(reinterpret_cast<const char*>(data + at), count);
        at += count;
        return out;
    }
    template <class T, std::size_t N>
    const T& pick(const T (&table)[N]) {
        return table[u8() % N];
    }

private:
    const uint8* data;
    std::size_t size;
    std::size_t at = 0;
};

inline constexpr uint32 kAllCodes[] = {
    PacketCode::kMJ, PacketCode::kBU, PacketCode::kMZ, PacketCode::kBZ, PacketCode::kVP,
    PacketCode::kCP, PacketCode::kSP, PacketCode::kEP, PacketCode::kIP, PacketCode::kMP,
    PacketCode::kRP, PacketCode::kLP, PacketCode::kAK, PacketCode::kCT, PacketCode::kIM,
    PacketCode::kOB, PacketCode::kBM, PacketCode::kSM, PacketCode::kRL, PacketCode::kBD,
    PacketCode::kSF, PacketCode::kAF, PacketCode::kDF, PacketCode::kRF, packetCode('Q', 'Z')};
inline constexpr uint32 kMessageCodes[] = {PacketCode::kMJ, PacketCode::kBU, PacketCode::kMZ,
                                           PacketCode::kBZ};

// A received record: the record (at least a header) with its payload behind it.
struct Delivery {
    std::vector<uint8> bytes;
    const PacketHeader* header() const { return reinterpret_cast<const PacketHeader*>(bytes.data()); }
    PacketHeader* header() { return reinterpret_cast<PacketHeader*>(bytes.data()); }

    // A record of the code's size (a bare header for a code without one), its body from body.
    Delivery(uint32 code, uint32 sender, uint32 receiver, const std::string& body = std::string()) {
        const uint32 size = std::max<uint32>(getPacketSize(code), sizeof(PacketHeader));
        bytes.assign(size, 0);
        std::memcpy(bytes.data() + sizeof(PacketHeader), body.data(),
                    std::min<std::size_t>(body.size(), size - sizeof(PacketHeader)));
        *header() = PacketHeader{code, size, sender, receiver};
    }
    // Puts payload behind the record, as the network does for the payload codes.
    void setPayload(const std::string& payload) {
        const std::size_t at = std::max(bytes.size(), sizeof(MessagePacket));
        bytes.resize(at);
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        const uint64 address = uint64(uintptr_t(bytes.data() + at));
        const uint32 length = uint32(payload.size());
        std::memcpy(bytes.data() + Nembra::kPayloadAddressOffset, &address, 8);
        std::memcpy(bytes.data() + Nembra::kPayloadLengthOffset, &length, 4);
    }
};

// A record of any code with its fields from the input; now and then a header size that does
// not fit the code, and for the payload codes a payload from the input.
inline Delivery rawRecord(ByteReader& in, uint32 sender, uint32 receiver) {
    const uint32 code = in.pick(kAllCodes);
    const uint8 flags = in.u8();
    Delivery record(code, sender, receiver, in.bytes(in.u16() % 1200));
    if (flags & 1)
        record.header()->size = in.u16();  // the buffer keeps its real size
    if (Nembra::carriesPayload(code))
        record.setPayload(in.bytes(in.u16() % 2048));
    return record;
}

// A message packet whose payload is text from the input (deflated first, for a compressed code,
// when the input says so).
inline Delivery textMessage(ByteReader& in, uint32 sender, uint32 receiver) {
    const uint32 code = in.pick(kMessageCodes);
    const bool deflate = in.u8() & 1;
    std::string text = in.bytes(in.u16() % 4096);
    if (isCompressedMessageCode(code) && deflate)
        text = Test::deflated(text);
    Delivery record(code, sender, receiver);
    record.setPayload(text);
    return record;
}

// A message coded with a code from the input (sender and receiver in its header).
inline Delivery encodedMessage(ByteReader& in, const MessageAttributes& message, uint32 sender,
                               uint32 receiver) {
    EncodedMessage encoded;
    Delivery record(PacketCode::kMJ, sender, receiver);
    if (!encodeMessagePacket(encoded, message, in.pick(kMessageCodes)).isEncoded())
        return record;
    *record.header() = encoded.packet.header;
    record.header()->sender = sender;
    record.header()->receiver = receiver;
    record.setPayload(
        std::string(reinterpret_cast<const char*>(uintptr_t(encoded.packet.data)), encoded.packet.length));
    return record;
}

// A value from the input: an integer, any float (infinities and NaN included), a text, or an
// attribute list.
inline void setValue(ByteReader& in, Attributes& out, const CString& name) {
    switch (in.u8() % 5) {
        case 0:
            out.setInt(name, int64(int32(in.u32())));
            break;
        case 1:
            out.setFloat(name, double(in.f32()));
            break;
        case 2:
            out.setFloat(name, double(in.u16()) / 65535.0);
            break;
        case 3:
            out.setString(name, String::fromUTF8(in.bytes(in.u8() % 80).c_str()));
            break;
        default:
            out.setObject(name, new Attributes, IAttributeList::kTakeOver);
            break;
    }
}

// A parameter record ('VP', 'CP', 'SP', 'EP', 'IP', 'MP', 'RP', 'LP') for one of the paths or a
// path from the input, its fields from the input.
inline Delivery paramRecord(ByteReader& in, const std::vector<std::string>& paths, uint32 sender,
                            uint32 receiver) {
    static constexpr uint32 kCodes[] = {PacketCode::kVP, PacketCode::kCP, PacketCode::kSP, PacketCode::kEP,
                                        PacketCode::kIP, PacketCode::kMP, PacketCode::kRP, PacketCode::kLP};
    const uint32 code = in.pick(kCodes);
    const uint8 which = in.u8();
    const std::string path = which < paths.size() ? paths[which] : in.bytes(which % kPacketPathSize);
    Delivery record(code, sender, receiver);
    auto* packet = reinterpret_cast<ParamPacket*>(record.bytes.data());
    copyPacketText(packet->path, sizeof packet->path, path);
    packet->flags = in.u16();
    uint8* fields = record.bytes.data() + sizeof(ParamPacket);
    const std::size_t room = record.bytes.size() - sizeof(ParamPacket);
    if (code == PacketCode::kVP || code == PacketCode::kRP || code == PacketCode::kLP) {
        float value = in.u8() & 1 ? in.f32() : float(in.u16()) / 65535.f;
        std::memcpy(fields, &value, sizeof value);
    }
    const std::string rest = in.bytes(in.u16() % 1100);
    const std::size_t skip =
        code == PacketCode::kVP || code == PacketCode::kRP || code == PacketCode::kLP ? 4 : 0;
    if (room > skip)
        std::memcpy(fields + skip, rest.data(), std::min(rest.size(), room - skip));
    return record;
}

// The state of every parameter of a tree, in tree order: a change of any value, enabled state,
// text or list is a change of this text.
inline void describeState(UniversalComponent& component, std::string& out) {
    ParamContainer& parameters = component.getParameters();
    for (int32 i = 0; i < parameters.countParameters(); i++) {
        IParameter* parameter = parameters.getParameterAt(i);
        out += parameter->getName().text();
        out += '=';
        out += exportText(parameter);
        char number[64];
        Variant min, max;
        parameter->getMin(min);
        parameter->getMax(max);
        std::snprintf(number, sizeof number, "|%.17g|%d|%.17g|%.17g", parameter->getNormalized(),
                      int(parameter->isEnabled()), min.asDouble(), max.asDouble());
        out += number;
        if (auto* list = dynamic_cast<ListParam*>(parameter))
            out += "|" + std::to_string(list->countEntries());
        out += ';';
    }
    for (int32 i = 0; i < component.countChildren(); i++)
        if (auto* child = dynamic_cast<UniversalComponent*>(nativeObjectCast(component.getChildAt(i)))) {
            out += '[';
            describeState(*child, out);
            out += ']';
        }
}

inline std::string stateOf(UniversalComponent& component) {
    std::string out;
    describeState(component, out);
    return out;
}

// Every parameter of the tree holds a position 0 .. 1.
inline bool positionsInRange(UniversalComponent& component) {
    ParamContainer& parameters = component.getParameters();
    for (int32 i = 0; i < parameters.countParameters(); i++) {
        const double position = parameters.getParameterAt(i)->getNormalized();
        if (!std::isfinite(position) || position < 0.0 || position > 1.0)
            return false;
    }
    for (int32 i = 0; i < component.countChildren(); i++)
        if (auto* child = dynamic_cast<UniversalComponent*>(nativeObjectCast(component.getChildAt(i))))
            if (!positionsInRange(*child))
                return false;
    return true;
}

// Whether two description trees have the same names in the same order and the same values;
// numbers within the precision of the code (UBJSON carries 32-bit doubles). With subset, b may
// hold more entries and in another order: each entry of a is looked up in b by name.
inline bool sameDescription(const Attributes& a, const Attributes& b, double tolerance, std::string& where,
                            bool subset = false) {
    Attributes& left = const_cast<Attributes&>(a);
    Attributes& right = const_cast<Attributes&>(b);
    if (!subset && left.countAttributes() != right.countAttributes()) {
        where = "count";
        return false;
    }
    for (int32 i = 0; i < left.countAttributes(); i++) {
        AttributeEntry* x = left.getAttributeAt(i);
        where = x->getName().text();
        AttributeEntry* y = nullptr;
        if (!subset)
            y = right.getAttributeAt(i);
        else
            for (int32 j = 0; j < right.countAttributes() && !y; j++)
                if (std::strcmp(x->getName().text(), right.getAttributeAt(j)->getName().text()) == 0)
                    y = right.getAttributeAt(j);
        if (!y || std::strcmp(x->getName().text(), y->getName().text()) != 0)
            return false;
        const Variant& u = x->getValue();
        const Variant& v = y->getValue();
        if (u.isObject() || v.isObject()) {
            Object* p = u.isObject() ? nativeObjectCast(u.objectValue()) : nullptr;
            Object* q = v.isObject() ? nativeObjectCast(v.objectValue()) : nullptr;
            auto* list = dynamic_cast<Attributes*>(p);
            auto* otherList = dynamic_cast<Attributes*>(q);
            if (list && otherList) {
                if (!sameDescription(*list, *otherList, tolerance, where, subset))
                    return false;
                continue;
            }
            auto* queue = dynamic_cast<AttributeQueue*>(p);
            auto* other = dynamic_cast<AttributeQueue*>(q);
            if (!queue || !other || queue->count() != other->count())
                return false;
            continue;
        }
        if (u.isString() || v.isString()) {
            if (!(u == v))
                return false;
        } else if (std::abs(u.asDouble() - v.asDouble()) >
                   tolerance * std::max(1.0, std::abs(u.asDouble()))) {
            return false;
        }
    }
    return true;
}

// The description coded with each message code and decoded again reads back the same.
inline void checkDescriptionReadsBack(const MessageAttributes& description) {
    for (uint32 code : kMessageCodes) {
        EncodedMessage encoded;
        FUZZ_CHECK(encodeMessagePacket(encoded, description, code).isEncoded(),
                   "the description was not coded");
        MessageAttributes back;
        FUZZ_CHECK(back.decodePacket(encoded.packet), "the description did not decode");
        std::string where;
        FUZZ_CHECK(sameDescription(description, back, isBinaryMessageCode(code) ? 1e-6 : 1e-12, where),
                   "the description read back differs at " + where);
    }
}

}  // namespace Quorix::Fuzz
