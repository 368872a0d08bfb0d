// The device network library nembranet: discovery of servers, packet delivery between the
// ends of the remote protocol, file-transfer packets and the library's report line.
//
// The library is reached through its exported functions. Every callback (packets, server
// events, errors) runs inside INetworkManager::poll on the thread that calls it, one at a
// time; getPollDescriptor answers a descriptor that becomes readable when poll has work.
//
// The library binds, announces and connects on the loopback network only, unless the program
// widens it with setNetworkScope(kScopeLocalNetwork); no option or publish flag does. A server
// published without kPublishAnnounce never leaves the program.
//
// A connection to a published server is closed when it sends no hello within 5 s, no frame
// for 30 s, or does not complete a frame within 10 s of its start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Marks the exported entry points of nembranet (built with hidden visibility).
#define NEMBRA_API __attribute__((visibility("default")))

namespace Nembra {

using int8 = std::int8_t;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;
using tresult = std::int32_t;

constexpr tresult kResultOk = 0;
constexpr tresult kResultFalse = 1;  // nothing was done (unknown receiver, nothing to handle)
constexpr tresult kResultFailed = static_cast<tresult>(0x80004005u);
constexpr tresult kInvalidArgument = static_cast<tresult>(0x80070057u);
constexpr tresult kNotInitialized = static_cast<tresult>(0x8000FFFFu);
// sendPacket: the receiver's connection holds as many unsent bytes as it may; the packet and
// those waiting behind the one under way were dropped. The receiver does not read.
constexpr tresult kResultSendQueueFull = static_cast<tresult>(0x80070070u);

//------------------------------------------------------------------------------------------
// Packet records
//------------------------------------------------------------------------------------------

// Two ASCII letters, the first in the lowest byte: packetCode('M', 'J') == 0x4A4D.
constexpr uint32 packetCode(char first, char second) {
    return uint32(uint8(first)) | (uint32(uint8(second)) << 8);
}

// The 16 bytes at the start of every packet record.
struct PacketHeader {
    uint32 code;
    uint32 size;      // of the whole record, header included
    uint32 sender;    // id of the sending end
    uint32 receiver;  // id of the receiving end
};
static_assert(sizeof(PacketHeader) == 16);

// Records with a payload hold its address at offset 16 and its length at offset 24; the
// payload travels behind the record, and a receiver's record points at its own copy.
constexpr std::size_t kPayloadAddressOffset = 16;
constexpr std::size_t kPayloadLengthOffset = 24;

// The largest record plus payload the library carries.
constexpr uint32 kMaxPacketBytes = 16u << 20;
// The largest record plus payload a server takes from a peer on a connection the peer opened:
// before one of the server's ends took it as a subscriber, a subscription of a few short
// texts; after, commands, calls and the values of the peer's tree, never a whole tree. A
// larger frame closes that connection. Connections a program opens to a server carry up to
// kMaxPacketBytes.
constexpr uint32 kMaxGuestPacketBytes = 20u << 10;
constexpr uint32 kMaxClientPacketBytes = (1u << 20) + (4u << 10);

// The fixed record size of every code the library carries; 0 for an unknown code.
constexpr uint32 getRecordSize(uint32 code) {
    switch (code) {
        case packetCode('M', 'J'):
        case packetCode('B', 'U'):
        case packetCode('M', 'Z'):
        case packetCode('B', 'Z'):
            return 32;
        case packetCode('V', 'P'):
        case packetCode('C', 'P'):
        case packetCode('I', 'P'):
            return 152;
        case packetCode('S', 'P'):
        case packetCode('M', 'P'):
            return 404;
        case packetCode('E', 'P'):
            return 148;
        case packetCode('R', 'P'):
            return 232;
        case packetCode('L', 'P'):
            return 1176;
        case packetCode('A', 'K'):
            return 16;
        case packetCode('C', 'T'):
            return 88;
        case packetCode('I', 'M'):
            return 28;
        case packetCode('O', 'B'):
            return 40;
        case packetCode('B', 'M'):
        case packetCode('S', 'M'):
            return 1304;
        case packetCode('S', 'F'):
        case packetCode('A', 'F'):
        case packetCode('D', 'F'):
        case packetCode('R', 'F'):
            return 4128;
        default:
            return 0;
    }
}

constexpr bool carriesPayload(uint32 code) {
    return code == packetCode('M', 'J') || code == packetCode('B', 'U') || code == packetCode('M', 'Z') ||
           code == packetCode('B', 'Z') || code == packetCode('O', 'B');
}

// What sendPacket accepts: a known code with its record size and, for a payload, an address
// for a non-zero length and at most kMaxPacketBytes in all.
inline bool isSendableRecord(const PacketHeader* packet) {
    if (!packet)
        return false;
    uint32 size = getRecordSize(packet->code);
    if (size == 0 || packet->size != size)
        return false;
    if (!carriesPayload(packet->code))
        return true;
    const unsigned char* record = reinterpret_cast<const unsigned char*>(packet);
    uint64 address;
    uint32 length;
    std::memcpy(&address, record + kPayloadAddressOffset, 8);
    std::memcpy(&length, record + kPayloadLengthOffset, 4);
    return uint64(length) + size <= kMaxPacketBytes && (length == 0 || address != 0);
}

//------------------------------------------------------------------------------------------
// Records handed between the library and the program
//------------------------------------------------------------------------------------------

// A service as a server publishes it and as listeners receive it. Texts are zero-terminated
// UTF-8 (classId in braced registry form); null stands for an empty text.
struct ServiceRecord {
    uint32 size;  // 48
    uint32 reserved;
    const char* name;  // "Name/Version"
    const char* category;
    const char* classId;
    const char* persistentId;
    uint32 flags;
    uint32 reserved2;
};
static_assert(sizeof(ServiceRecord) == 48);

// Where a server runs.
enum ServerContext : uint32 {
    kContextRemote = 0,       // another computer
    kContextThisMachine = 1,  // another program on this computer
    kContextThisProgram = 2   // published by this program
};

// Filled by getServerInfo; the caller sets size to 144.
struct ServerInfo {
    uint32 size;
    uint32 context;  // ServerContext
    char hostAddress[64];
    char hostName[64];
    uint16 port;
    uint16 reserved;
    uint32 flags;
};
static_assert(sizeof(ServerInfo) == 144);

// After kErrorConnectionLost the next packet to the server connects again at once; after
// kErrorConnectionRefused packets to it are dropped until the server announces itself again.
enum ErrorCode : int32 {
    kErrorConnectionLost = 1003,     // an established connection ended
    kErrorConnectionRefused = 1004,  // a connection could not be opened
};

// Handed to error listeners. local is 1 when the peer runs on this computer.
struct NetworkErrorRecord {
    uint32 size;  // sizeof(NetworkErrorRecord)
    int32 code;   // ErrorCode
    char address[64];
    uint16 port;
    uint16 reserved;
    uint32 local;
};

// Options of start and setOption: bits that are turned on and stay on; other bits are
// ignored. None of them widens where the manager binds, announces or connects.
enum Option : int32 {
    // Listen for servers that programs on this computer announce (on the loopback network).
    // The manager does so in any case: the option only states it.
    kOptionThisMachine = 2,
};

// Where the manager binds, announces and connects: setNetworkScope's only two values.
enum NetworkScope : int32 {
    kScopeThisMachine = 0,            // the loopback network only (the default)
    kScopeLocalNetwork = 0x4C414E31,  // 'LAN1': also the local network (multicast, TTL 1)
};

// The last argument of publish. 0 and kPublishThisProgram are the same.
enum PublishFlags : int32 {
    // Published for this program only: listed to its own discovery under kContextThisProgram,
    // never announced outside the process and not reachable from other programs, whatever the
    // options and the scope.
    kPublishThisProgram = 1,
    // Announced by discovery to other programs (on this computer, or on the local network
    // when the scope says so) and reachable from them; listed to the own discovery as well.
    kPublishAnnounce = 0x10000,
};

//------------------------------------------------------------------------------------------
// Interfaces
//------------------------------------------------------------------------------------------

// What a packet came through; handed back unchanged to handlePacket.
class PacketSource;

struct IPacketHandler {
    // A packet addressed to the handler's id. The record (and its payload) stays valid
    // during the call. The answer is passed back to the library.
    virtual int32 onPacket(PacketSource* source, const PacketHeader* packet) = 0;

protected:
    ~IPacketHandler() = default;
};

struct IServerListener {
    // The record's texts are valid during the call.
    virtual void serverAvailable(uint32 serverId, const ServiceRecord& record) = 0;
    virtual void serverUnavailable(uint32 serverId) = 0;
    virtual void serverChanged(uint32 serverId) = 0;

protected:
    ~IServerListener() = default;
};

struct INetworkErrorListener {
    virtual void errorReported(const NetworkErrorRecord& record) = 0;

protected:
    ~INetworkErrorListener() = default;
};

struct INetworkManager {
    // Starts the I/O thread: options as for setOption, port the TCP port for published
    // servers (0: any free port). Calling it again changes nothing.
    virtual tresult start(int32 options, int32 port, int32 reserved) = 0;
    // Ends the I/O thread and closes every connection quietly; handlers, listeners and what is
    // queued for poll stay.
    virtual void stop() = 0;

    virtual void setLocalName(const char* name) = 0;  // announced as the servers' host name
    // Turns options on (Option).
    virtual void setOption(int32 option) = 0;
    // Listens for servers. 0 when listening.
    virtual tresult startDiscovery(int32 flags) = 0;
    virtual void stopDiscovery() = 0;
    // Announces the own servers at once, asks every server to announce itself and reopens
    // the discovery socket.
    virtual void rescan(int32 full) = 0;
    // Drops every open server connection as if it had been lost (error 1003 for each).
    virtual void simulateErrors() = 0;

    virtual void addServerListener(IServerListener* listener) = 0;
    virtual void removeServerListener(IServerListener* listener) = 0;
    virtual void addErrorListener(INetworkErrorListener* listener) = 0;
    virtual void removeErrorListener(INetworkErrorListener* listener) = 0;
    // kResultFalse for an unknown server id.
    virtual tresult getServerInfo(ServerInfo& info, uint32 serverId) = 0;

    // Registers a server and assigns its id; flags are PublishFlags (kInvalidArgument for
    // other bits, or for both together). Only kPublishAnnounce announces it.
    virtual tresult publish(uint32* serverId, IPacketHandler* server, const ServiceRecord* record,
                            int32 flags) = 0;
    virtual tresult unpublish(IPacketHandler* server) = 0;  // says goodbye; no packets after the call
    virtual tresult registerPacketHandler(uint32* id, IPacketHandler* handler) = 0;
    virtual tresult unregisterPacketHandler(IPacketHandler* handler) = 0;  // no packets after the call

    // Copies the record (and its payload) and delivers it to the header's receiver. The
    // sender must be a registered id of this program. kResultFalse when the receiver is
    // unknown or unreachable (the packet is dropped), kInvalidArgument for a bad record,
    // kResultSendQueueFull when a client of a server here is too far behind.
    // While a connection cannot send, a packet that supersedes one still waiting for the same
    // receiver takes its place instead of queueing behind: a meter block ('BM', 'SM') of the
    // same kind, a song position ('CT' of kind 0), a parameter value ('VP') of the same path.
    virtual tresult sendPacket(const PacketHeader* packet, int32 flags) = 0;
    virtual void setSubscription(uint32 clientId, uint32 serverId, uint32 connectionFlags, bool subscribe,
                                 bool wasSubscribed) = 0;
    // True when the client runs in this program or on this computer. A server asks when a
    // client subscribes: the client's connection then counts as a subscriber's, which
    // connections that never subscribed make room for.
    virtual bool isLocalClient(uint32 clientId) = 0;
    // Default handling of a packet that its receiver does not handle.
    virtual int32 handlePacket(PacketSource* source, const PacketHeader* packet) = 0;

    // Delivers what was pending when the call began; answers the number of callbacks.
    virtual int32 poll() = 0;
    virtual int getPollDescriptor() = 0;

    // Sets where the manager binds, announces and connects (NetworkScope; kInvalidArgument for
    // any other value). A change on a started manager binds its sockets anew: connections and
    // discovered servers are dropped, published servers stay.
    virtual tresult setNetworkScope(int32 scope) = 0;

    // Packets sent between the two calls are held per connection; at the end each connection
    // writes what it holds at once, in the order sent, as one write (a packet that supersedes
    // another still replaces it only where the connection is behind, as outside a batch).
    // Batches nest: the outermost end writes. For a tick's packets to many clients.
    virtual void beginSendBatch() = 0;
    virtual void endSendBatch() = 0;

protected:
    ~INetworkManager() = default;
};

struct IFileTransferManager {
    virtual int32 handlePacket(PacketSource* source, const PacketHeader* packet) = 0;  // 'SF', 'AF', 'DF'
    virtual void cancelTransfers(uint32 id, int32 timedOut) = 0;

protected:
    ~IFileTransferManager() = default;
};

// The level of a report line.
enum ReportLevel : int32 {
    kReportInformation = 0,  // routine: a client attached to a server or removed from it
    kReportWarning = 1,      // something went wrong: a time-out, a connection closed for a fault
};

using ReportFunction = void (*)(const char* text);
using LeveledReportFunction = void (*)(int32 level, const char* text);

}  // namespace Nembra

extern "C" {
// The process-wide managers; never released.
NEMBRA_API Nembra::INetworkManager* NembraGetNetworkManager();
NEMBRA_API Nembra::IFileTransferManager* NembraGetFileTransferManager();
// The library's report lines go to function (null: nowhere), whatever their level. Replaces
// the function set before, of either kind.
NEMBRA_API void NembraSetReportFunction(Nembra::ReportFunction function);
// The same with each line's level (ReportLevel).
NEMBRA_API void NembraSetLeveledReportFunction(Nembra::LeveledReportFunction function);
// Formats a line (at most 1023 bytes) and hands it with its level (ReportLevel; other values
// count as warnings) to the report function.
NEMBRA_API void NembraReportMessage(Nembra::int32 level, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
}
