/*
 * Turns hellos, end announcements, packets and discovery datagrams into bytes and back, and cuts a
 * connection's byte stream into frames. Numbers are copied in the machine's own byte order, so
 * both ends must share it. FrameReader takes bytes through append and hands out frames through
 * next, over one FrameBuffer that grows with malloc, then with mapped pages. A frame handed out
 * points into that buffer and is stepped over only by the following call. Sizes and kinds are
 * checked before the bytes they describe are used.
 */
#include "wire.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace Nembra::Wire {

namespace {

constexpr uint32 kHelloMagic = 0x484D424E;     // "NBMH"
constexpr uint32 kDatagramMagic = 0x444D424E;  // "NBMD"
constexpr std::size_t kHelloFixedSize = 17;    // magic, version, 3 reserved, instance, space length
// Magic 4, version 1, kind 1, port 2, instance 8, server id 4 and flags 4; the texts follow.
constexpr std::size_t kDatagramFixedSize = 24;

// Copied rather than read through a cast pointer, since fields in a stream may lie at unaligned
// addresses.
uint32 readU32(const uint8* p) {
    uint32 v;
    std::memcpy(&v, p, 4);
    return v;
}
uint64 readU64(const uint8* p) {
    uint64 v;
    std::memcpy(&v, p, 8);
    return v;
}
uint16 readU16(const uint8* p) {
    uint16 v;
    std::memcpy(&v, p, 2);
    return v;
}

void putU32(std::vector<uint8>& out, uint32 v) {
    uint8 b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
}
void putU64(std::vector<uint8>& out, uint64 v) {
    uint8 b[8];
    std::memcpy(b, &v, 8);
    out.insert(out.end(), b, b + 8);
}
void putU16(std::vector<uint8>& out, uint16 v) {
    uint8 b[2];
    std::memcpy(b, &v, 2);
    out.insert(out.end(), b, b + 2);
}
// The length goes ahead in a single byte, so a text must not exceed 255 bytes.
void putText(std::vector<uint8>& out, const std::string& text) {
    out.push_back(uint8(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// Reads a text of at most maximum bytes: valid UTF-8 without zero bytes.
bool takeText(const uint8*& p, const uint8* end, std::size_t maximum, std::string& text) {
    if (p >= end)
        return false;
    std::size_t length = *p++;
    // The length byte comes from the sender: it is held against both the field's maximum and the
    // bytes left before anything is read. An empty text passes.
    if (length > maximum || std::size_t(end - p) < length)
        return false;
    const char* chars = reinterpret_cast<const char*>(p);
    if (std::memchr(chars, 0, length) || !isValidUtf8(chars, length))
        return false;
    text.assign(chars, length);
    p += length;
    return true;
}

}  // namespace

// Decodes each character to its code point and refuses what has a shorter encoding, surrogates,
// values beyond 0x10FFFF and sequences cut off at the end. Zero bytes pass here; takeText refuses
// them itself.
bool isValidUtf8(const char* text, std::size_t length) {
    const uint8* p = reinterpret_cast<const uint8*>(text);
    const uint8* end = p + length;
    while (p < end) {
        uint8 c = *p++;
        if (c < 0x80)
            continue;
        int more;
        uint32 cp;
        // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so two-byte leads start at 0xC2.
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (end - p < more)
            return false;
        for (int i = 0; i < more; i++) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            // Each following byte adds six bits: E2 82 AC starts with 2, becomes 130, then 8364,
            // which is U+20AC.
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        p += more;
        // The lead byte alone does not settle these: E0 80 80 would decode to 0, and F4 90 80 80
        // to 0x110000.
        if ((more == 2 && cp < 0x800) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
    }
    return true;
}

//------------------------------------------------------------------------------------------
// Records
//------------------------------------------------------------------------------------------

uint32 getPayloadLength(const uint8* record) {
    // Checks nothing: the code must be one that carries a payload, and the record must be whole,
    // as checkRecord makes sure before it calls this.
    return readU32(record + kPayloadLengthOffset);
}

// Checks a record with its payload right behind it. The order matters: the header must be there
// before code and size are read, and the whole record before its payload length is.
RecordCheck checkRecord(const uint8* data, std::size_t length) {
    if (length < sizeof(PacketHeader))
        return RecordCheck::kTooShort;
    if (length > kMaxPacketBytes)
        return RecordCheck::kTooLarge;
    uint32 code = readU32(data);
    uint32 size = readU32(data + 4);
    uint32 expected = getRecordSize(code);
    if (expected == 0)
        return RecordCheck::kUnknownCode;
    if (size != expected)
        return RecordCheck::kWrongSize;
    if (length < size)
        return RecordCheck::kTooShort;
    std::size_t behind = length - size;
    // The payload must fill the rest exactly: a record of 40 bytes in 100 must name a payload of
    // 60. A code without payload allows nothing behind the record.
    if (carriesPayload(code) ? behind != getPayloadLength(data) : behind != 0)
        return RecordCheck::kWrongLength;
    return RecordCheck::kOk;
}

const char* describe(RecordCheck check) {
    switch (check) {
        case RecordCheck::kOk:
            return "ok";
        case RecordCheck::kTooShort:
            return "record too short";
        case RecordCheck::kUnknownCode:
            return "unknown packet code";
        case RecordCheck::kWrongSize:
            return "record size does not match its code";
        case RecordCheck::kWrongLength:
            return "payload length does not match the record";
        case RecordCheck::kTooLarge:
            return "packet too large";
    }
    return "?";
}

//------------------------------------------------------------------------------------------
// Frames
//------------------------------------------------------------------------------------------

void appendHello(std::vector<uint8>& out, const Hello& hello) {
    // A longer name is cut, because decodeHello refuses one beyond the maximum.
    std::size_t space = hello.space.size() < kMaxNamespaceLength ? hello.space.size() : kMaxNamespaceLength;
    // A frame's length counts the type word and the body but not itself: a name of 5 bytes gives 4
    // + 17 + 5 = 26, and 30 bytes are written.
    putU32(out, uint32(4 + kHelloFixedSize + space));
    putU32(out, uint32(FrameType::kHello));
    putU32(out, kHelloMagic);
    out.push_back(uint8(kVersion));
    out.insert(out.end(), 3, 0);
    putU64(out, hello.instance);
    out.push_back(uint8(space));
    out.insert(out.end(), hello.space.begin(), hello.space.begin() + space);
}

bool decodeHello(const uint8* body, std::size_t length, Hello& hello) {
    // The length is tested first, so that the fixed fields can be read. The three reserved bytes
    // are not looked at.
    if (length < kHelloFixedSize || readU32(body) != kHelloMagic || body[4] != kVersion)
        return false;
    std::size_t space = body[16];
    if (space > kMaxNamespaceLength || length != kHelloFixedSize + space)
        return false;
    hello.instance = readU64(body + 8);
    hello.space.assign(reinterpret_cast<const char*>(body + kHelloFixedSize), space);
    // An instance of 0 is refused after hello has been filled in, so its contents count only when
    // the answer is true.
    return hello.instance != 0;
}

void appendEndpointFrame(std::vector<uint8>& out, FrameType type, uint32 endpoint) {
    // Type word and id, 4 bytes each; FrameReader::next accepts only a body of 4 for these types.
    putU32(out, 8);
    putU32(out, uint32(type));
    putU32(out, endpoint);
}

// In memory a record points to its payload; in the frame the payload follows the record. Sender
// and receiver are replaced in the copy only, and the caller's packet stays as it was. The
// packet's size and payload address must be valid.
void appendPacketFrame(std::vector<uint8>& out, const PacketHeader* packet, uint32 sender, uint32 receiver) {
    const uint8* record = reinterpret_cast<const uint8*>(packet);
    uint32 size = packet->size;
    uint32 payload = carriesPayload(packet->code) ? getPayloadLength(record) : 0;
    std::size_t at = out.size();
    // May move the vector's memory, so p is taken afterwards, and neither packet nor payload may
    // lie in out.
    out.resize(at + kFramePrefixSize + size + payload);
    uint8* p = out.data() + at;
    uint32 frameLength = 4 + size + payload;
    uint32 type = uint32(FrameType::kPacket);
    std::memcpy(p, &frameLength, 4);
    std::memcpy(p + 4, &type, 4);
    p += kFramePrefixSize;
    std::memcpy(p, record, size);
    std::memcpy(p + 8, &sender, 4);
    std::memcpy(p + 12, &receiver, 4);
    if (carriesPayload(packet->code)) {
        const uint8* data =
            reinterpret_cast<const uint8*>(uintptr_t(readU64(record + kPayloadAddressOffset)));
        // An address means nothing to another process, so the frame carries zero in its place.
        std::memset(p + kPayloadAddressOffset, 0, 8);
        if (payload)
            std::memcpy(p + size, data, payload);
    }
}

// Builds the key under which a waiting packet may be replaced by a later one: code and receiver,
// plus what tells apart packets that must not replace each other. An empty key means the packet
// has to be sent itself.
std::string replacementKey(const PacketHeader* packet) {
    const auto* record = reinterpret_cast<const char*>(packet);
    std::string key(record, 4);
    key.append(record + 12, 4);  // the receiver
    switch (packet->code) {
        case packetCode('B', 'M'):
        case packetCode('S', 'M'):
            key.append(record + 16, 4);  // the kind of meters
            return key;
        case packetCode('C', 'T'):
            return readU32(reinterpret_cast<const uint8*>(record) + 16) == 0 ? key : std::string();
        case packetCode('V', 'P'): {
            constexpr std::size_t kPathAt = 16, kPathSize = 128;
            const char* path = record + kPathAt;
            // Ends at the first zero byte or after 128 bytes, so leftovers behind the terminator
            // do not make equal paths differ.
            key.append(path, strnlen(path, kPathSize));
            return key;
        }
        default:
            return std::string();
    }
}

// Leaves the other buffer empty, so that the memory has one owner and is released once.
FrameBuffer::FrameBuffer(FrameBuffer&& other) noexcept
    : bytes(std::exchange(other.bytes, nullptr)),
      size(std::exchange(other.size, 0)),
      mapped(std::exchange(other.mapped, false)) {}

FrameBuffer& FrameBuffer::operator=(FrameBuffer&& other) noexcept {
    // Moving a buffer onto itself would otherwise release the bytes it is about to take.
    if (this != &other) {
        release();
        bytes = std::exchange(other.bytes, nullptr);
        size = std::exchange(other.size, 0);
        mapped = std::exchange(other.mapped, false);
    }
    return *this;
}

std::size_t FrameBuffer::roundCapacity(std::size_t minimum) {
    constexpr std::size_t kPage = 4096;
    // At least one page, in whole pages: 0 gives 4096, 4096 stays, 5000 gives 8192.
    return (std::max(minimum, kPage) + kPage - 1) / kPage * kPage;
}

// Makes room for at least minimum bytes, keeping the first keep; it never shrinks. On failure the
// old buffer and its bytes stay as they were.
bool FrameBuffer::grow(std::size_t minimum, std::size_t keep) {
    const std::size_t capacity = roundCapacity(minimum);
    if (capacity <= size)
        return true;
    keep = std::min(keep, size);
    // A mapped buffer does not get here: it already has kMapThreshold bytes or more, and capacity
    // is greater than its size.
    if (capacity < kMapThreshold) {
        auto* fresh = static_cast<uint8*>(std::malloc(capacity));
        if (!fresh)
            return false;
        if (keep)
            std::memcpy(fresh, bytes, keep);
        release();
        bytes = fresh;
        size = capacity;
        return true;
    }
    // A buffer already mapped is extended by the kernel, which moves pages if it must instead of
    // copying bytes; one from malloc is copied into a new mapping once.
    void* fresh = mapped ? mremap(bytes, size, capacity, MREMAP_MAYMOVE)
                         : mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (fresh == MAP_FAILED)
        return false;
    if (!mapped) {
        if (keep)
            std::memcpy(fresh, bytes, keep);
        release();
    }
    bytes = static_cast<uint8*>(fresh);
    size = capacity;
    mapped = true;
    return true;
}

void FrameBuffer::release() {
    if (bytes) {
        if (mapped)
            munmap(bytes, size);
        else
            std::free(bytes);
    }
    bytes = nullptr;
    size = 0;
    mapped = false;
}

// Steps over the frame that next handed out last. Doing it only now keeps that frame's body
// readable until the following call.
void FrameReader::dropConsumed() {
    start += consumed;
    consumed = 0;
    if (start == end) {
        start = end = 0;
        if (buffer.capacity() > keptBuffer)  // after a large frame
            buffer.release();
    }
}

// What append does to the buffer: the bytes move to the front when that makes room or the
// front half is spent; else it grows by a quarter at least, not double, so that the reader's
// memory stays close to what it holds.
std::size_t FrameReader::capacityFor(std::size_t count) const {
    // Works out what dropConsumed would leave, without changing anything; it must be kept in step
    // with append and dropConsumed.
    std::size_t from = start + consumed;
    std::size_t held = from >= end ? 0 : end - from;
    std::size_t capacity = from >= end && buffer.capacity() > keptBuffer ? 0 : buffer.capacity();
    std::size_t last = from >= end ? 0 : end;
    if (capacity - last >= count)
        return capacity;
    if (held + count <= capacity)
        return capacity;  // moved to the front
    // With 8000 bytes held in 8192 and 1000 coming, a quarter more is 10240, above the 9000
    // needed, and rounds to 12288.
    return FrameBuffer::roundCapacity(std::max(held + count, capacity + capacity / 4));
}

// The first limit concerns packet frames and cannot exceed kMaxFrameBody; the second is the
// capacity an emptied reader may hold on to.
void FrameReader::setLimits(std::size_t maxBodyBytes, std::size_t keptBufferBytes) {
    maxBody = std::min(maxBodyBytes, kMaxFrameBody);
    keptBuffer = keptBufferBytes;
}

bool FrameReader::append(const uint8* data, std::size_t count) {
    // Returns before dropConsumed, so a frame handed out earlier stays readable.
    if (count == 0)
        return true;
    dropConsumed();
    // Moving the unread bytes to the front is tried before growing; the ranges may overlap, hence
    // memmove.
    if (buffer.capacity() - end < count && start > 0) {
        std::memmove(buffer.data(), buffer.data() + start, end - start);
        end -= start;
        start = 0;
    }
    if (buffer.capacity() - end < count) {
        const std::size_t capacity = buffer.capacity();
        // On failure none of the new bytes are taken, and the unread ones remain.
        if (!buffer.grow(std::max(end + count, capacity + capacity / 4), end))
            return false;
    }
    std::memcpy(buffer.data() + end, data, count);
    end += count;
    return true;
}

// Judges a frame by its prefix alone, so a bad type or length is refused before its body is waited
// for. An error consumes nothing: calling again gives the same answer.
FrameReader::Result FrameReader::next(Frame& frame) {
    dropConsumed();
    std::size_t have = end - start;
    if (have < kFramePrefixSize)
        return kNeedMore;
    const uint8* p = buffer.data() + start;
    uint32 length = readU32(p);
    uint32 type = readU32(p + 4);
    // Subtracting from a length below 4 would wrap around; 0 takes its place, which the checks of
    // all frame types refuse.
    std::size_t body = length >= 4 ? length - 4 : 0;
    switch (FrameType(type)) {
        case FrameType::kHello:
            if (body < kHelloFixedSize || body > kHelloFixedSize + kMaxNamespaceLength)
                return kMalformed;
            break;
        case FrameType::kAttach:
        case FrameType::kDetach:
            if (body != 4)
                return kMalformed;
            break;
        case FrameType::kPacket:
            if (body < sizeof(PacketHeader) || body > kMaxFrameBody)
                return kMalformed;
            // Well formed, but beyond this reader's own limit, hence a different answer from
            // kMalformed.
            if (body > maxBody)
                return kTooLarge;
            break;
        default:
            return kMalformed;
    }
    if (length < 4)
        return kMalformed;
    if (have < kFramePrefixSize + body) {
        // Room for the rest of the frame as it arrives, in steps, not all at once.
        return kNeedMore;
    }
    frame.type = FrameType(type);
    // Points into the buffer, with no copy: valid until next is called again or append is given
    // bytes.
    frame.body = p + kFramePrefixSize;
    frame.length = body;
    consumed = kFramePrefixSize + body;
    return kFrame;
}

//------------------------------------------------------------------------------------------
// Datagrams
//------------------------------------------------------------------------------------------

std::vector<uint8> encodeDatagram(const Datagram& d) {
    std::vector<uint8> out;
    out.reserve(256);
    putU32(out, kDatagramMagic);
    out.push_back(uint8(kVersion));
    out.push_back(uint8(d.kind));
    putU16(out, d.port);
    putU64(out, d.instance);
    putU32(out, d.serverId);
    putU32(out, d.flags);
    // The order of the texts is the format: decodeDatagram takes them in the same order, and
    // refuses the whole datagram if one exceeds its maximum.
    putText(out, d.space);
    putText(out, d.hostName);
    putText(out, d.name);
    putText(out, d.category);
    putText(out, d.classId);
    putText(out, d.persistentId);
    return out;
}

// Fills d while checking, so d may be partly written when the answer is false.
bool decodeDatagram(const uint8* data, std::size_t length, Datagram& d) {
    if (length < kDatagramFixedSize || length > kMaxDatagramSize)
        return false;
    if (readU32(data) != kDatagramMagic || data[4] != kVersion)
        return false;
    uint8 kind = data[5];
    // Relies on kAnnounce being the lowest kind and kQuery the highest.
    if (kind < uint8(DatagramKind::kAnnounce) || kind > uint8(DatagramKind::kQuery))
        return false;
    d.kind = DatagramKind(kind);
    d.port = readU16(data + 6);
    d.instance = readU64(data + 8);
    d.serverId = readU32(data + 16);
    d.flags = readU32(data + 20);
    const uint8* p = data + kDatagramFixedSize;
    const uint8* end = data + length;
    if (!takeText(p, end, kMaxNamespaceLength, d.space) || !takeText(p, end, kMaxHostName, d.hostName) ||
        !takeText(p, end, kMaxServiceName, d.name) || !takeText(p, end, kMaxCategory, d.category) ||
        !takeText(p, end, kMaxClassId, d.classId) || !takeText(p, end, kMaxPersistentId, d.persistentId))
        return false;
    // Bytes left over behind the last text make the datagram invalid.
    if (p != end || d.instance == 0)
        return false;
    // An announcement needs a server and a port to connect to, a goodbye only the server, and a
    // query must name none.
    switch (d.kind) {
        case DatagramKind::kAnnounce:
            return d.serverId != 0 && d.port != 0;
        case DatagramKind::kGoodbye:
            return d.serverId != 0;
        case DatagramKind::kQuery:
            return d.serverId == 0;
    }
    return false;
}

}  // namespace Nembra::Wire
