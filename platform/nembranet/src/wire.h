// What nembranet puts on the wire: frames on TCP connections and discovery datagrams.
//
// A connection carries frames {u32 length, u32 type, body}, length counting type and
// body. Both ends open with a hello; a client attaches each of its ends before it sends
// packets for them. A packet frame holds the record and, for codes with a payload, the
// payload bytes behind it (the record's payload address is zero on the wire).
//
// A discovery datagram announces a server, says goodbye for one, or asks every server to
// announce itself. All numbers are little-endian.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "nembra/nembranet.h"

namespace Nembra::Wire {

constexpr uint32 kVersion = 1;
constexpr std::size_t kFramePrefixSize = 8;
constexpr std::size_t kMaxNamespaceLength = 64;
constexpr std::size_t kMaxFrameBody = kMaxPacketBytes;

enum class FrameType : uint32 { kHello = 1, kAttach = 2, kDetach = 3, kPacket = 4 };

//------------------------------------------------------------------------------------------
// Records
//------------------------------------------------------------------------------------------

enum class RecordCheck {
    kOk,
    kTooShort,     // less than a header
    kUnknownCode,  // no record size for the code
    kWrongSize,    // header size differs from the code's record size
    kWrongLength,  // bytes behind the record differ from its payload length
    kTooLarge,     // record and payload exceed kMaxPacketBytes
};

// Checks a record followed by exactly its payload bytes (as a packet frame holds them).
RecordCheck checkRecord(const uint8* data, std::size_t length);
uint32 getPayloadLength(const uint8* record);
const char* describe(RecordCheck check);

//------------------------------------------------------------------------------------------
// Frames
//------------------------------------------------------------------------------------------

struct Hello {
    uint64 instance = 0;
    std::string space;  // the per-run namespace
};

void appendHello(std::vector<uint8>& out, const Hello& hello);
bool decodeHello(const uint8* body, std::size_t length, Hello& hello);
void appendEndpointFrame(std::vector<uint8>& out, FrameType type, uint32 endpoint);  // attach, detach
// The record and its payload (read from its payload address), with the given ids.
void appendPacketFrame(std::vector<uint8>& out, const PacketHeader* packet, uint32 sender, uint32 receiver);

// The key under which a later packet for the same receiver replaces this one while it waits:
// meter blocks by kind, the song position, parameter values by path; empty for a packet that
// must be sent as it is.
std::string replacementKey(const PacketHeader* packet);

struct Frame {
    FrameType type;
    const uint8* body;
    std::size_t length;
};

// The bytes a frame reader holds. Small buffers come from the heap; from kMapThreshold on
// the buffer is mapped pages of its own, grown in place or moved by the kernel (no second
// copy while it grows), and given back to the system when released: a large frame's
// memory does not stay with the allocator once its connection goes.
class FrameBuffer {
public:
    static constexpr std::size_t kMapThreshold = 256u << 10;

    FrameBuffer() = default;
    FrameBuffer(FrameBuffer&& other) noexcept;
    FrameBuffer& operator=(FrameBuffer&& other) noexcept;
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;
    ~FrameBuffer() { release(); }

    uint8* data() const { return bytes; }
    std::size_t capacity() const { return size; }
    // The capacity that grow(minimum) makes.
    static std::size_t roundCapacity(std::size_t minimum);
    // Grows to roundCapacity(minimum) bytes, keeping the first keep bytes; false when there is
    // no memory for it (the buffer stays as it was).
    bool grow(std::size_t minimum, std::size_t keep);
    void release();

private:
    uint8* bytes = nullptr;
    std::size_t size = 0;
    bool mapped = false;
};

// Cuts one connection's byte stream into frames. The reader's memory grows with the bytes
// of the frame being read, never with what a length field claims; its owner learns before
// each append how much the reader will reserve (capacityFor) and may refuse the bytes.
class FrameReader {
public:
    enum Result { kFrame, kNeedMore, kMalformed, kTooLarge };

    // False when there was no memory for the bytes.
    bool append(const uint8* data, std::size_t count);
    // The capacity the reader has after appending count bytes.
    std::size_t capacityFor(std::size_t count) const;

    // A packet frame whose body is longer than maxBody (at most kMaxFrameBody) is kTooLarge,
    // known from its first 8 bytes; a buffer larger than keptBuffer is given back once empty.
    void setLimits(std::size_t maxBody, std::size_t keptBuffer);

    // The next whole frame; its body stays valid until the next call.
    Result next(Frame& frame);
    std::size_t getBufferedSize() const { return end - start; }
    // The bytes reserved: what the reader's memory costs, used or not.
    std::size_t getCapacity() const { return buffer.capacity(); }

    static constexpr std::size_t kKeptBufferSize = 16u << 10;  // kept while empty

private:
    void dropConsumed();

    FrameBuffer buffer;
    std::size_t maxBody = kMaxFrameBody;
    std::size_t keptBuffer = kKeptBufferSize;
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t consumed = 0;  // of the frame handed out last
};

//------------------------------------------------------------------------------------------
// Discovery datagrams
//------------------------------------------------------------------------------------------

enum class DatagramKind : uint8 { kAnnounce = 1, kGoodbye = 2, kQuery = 3 };

struct Datagram {
    DatagramKind kind = DatagramKind::kAnnounce;
    uint16 port = 0;
    uint64 instance = 0;
    uint32 serverId = 0;
    uint32 flags = 0;
    std::string space;
    std::string hostName;
    std::string name;
    std::string category;
    std::string classId;
    std::string persistentId;

    bool operator==(const Datagram&) const = default;
};

constexpr std::size_t kMaxDatagramSize = 1024;
constexpr std::size_t kMaxHostName = 63;
constexpr std::size_t kMaxServiceName = 255;
constexpr std::size_t kMaxCategory = 63;
constexpr std::size_t kMaxClassId = 63;
constexpr std::size_t kMaxPersistentId = 127;

// The texts must keep their limits (publish checks them).
std::vector<uint8> encodeDatagram(const Datagram& datagram);
// False for anything but a well-formed datagram of a known kind.
bool decodeDatagram(const uint8* data, std::size_t length, Datagram& datagram);

bool isValidUtf8(const char* text, std::size_t length);

}  // namespace Nembra::Wire
