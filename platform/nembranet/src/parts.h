// What the parts of the network manager share: the records it keeps of connections, ends,
// peers and queued events, its inner limits, and small helpers.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "manager.h"

namespace Nembra {

constexpr int64 kQueryAnswerGap = 200;   // ms between two answers to queries
constexpr int64 kNever = INT64_MIN / 4;  // a time long past
// The I/O thread sleeps until the earliest time-out or announcement is due, and looks at the
// timers at least this often all the same (ms); on a manual clock, which only tests move, it
// looks every kManualTimerStep.
constexpr int64 kMaxTimerWait = 1000;
constexpr int64 kManualTimerStep = 100;
constexpr int64 kCallerPolls = 100;  // ms after a poll() in which the caller reads the sockets
// ms without a frame after which a greeted connection may be closed to make room: twice the
// period in which clients acknowledge.
constexpr int64 kIdleToMakeRoom = 3000;
// A connection whose peer sends its bytes in writes of fewer than this on average, once it
// has written kTrickleReads times, trickles: it goes first when its address makes room.
constexpr std::size_t kTrickleBytesPerRead = 16;
constexpr uint64 kTrickleReads = 16;
// A subscriber acknowledges every 1.5 s: one that sends fewer frames than one per this
// period on average, over kIdleToMakeRoom at least, idles.
constexpr int64 kSlowAckPeriod = 1600;
constexpr std::size_t kMaxAttachedEnds = 256;  // per connection
constexpr std::size_t kMaxRemoteServers = 1024;
constexpr int64 kSourceSilence = 2000;  // ms; see handleDatagram
constexpr std::size_t kMaxServersPerSource = 16;  // listed from one sender of datagrams
// Listed from one sender address, whatever its ports: its ports together do not fill the
// table of remote servers.
constexpr std::size_t kMaxServersPerSourceAddress = kMaxRemoteServers / 4;
constexpr std::size_t kMaxClaims = 8;  // other places kept per program; see Peer
// Servers remembered that were announced when there was no room for them: enough for a second
// of a flood of 5,000 new ones a second, within which a program announces itself again.
constexpr std::size_t kMaxUnlisted = 8192;
// Datagrams one sender (address and port) may have read in kSourceWindow: a program sends one
// a second per server it announces, and answers to queries. Beyond, they are dropped unread, so
// that a flood from one port costs a look-up each, not a decoding. kMaxSourceBudgets senders
// are counted at most; beyond, what others send is read.
constexpr uint32 kDatagramsPerSource = 256;
constexpr int64 kSourceWindow = 1000;
constexpr std::size_t kMaxSourceBudgets = 4096;
constexpr int kDatagramBatch = 256;               // datagrams read per look at the socket
constexpr int kDiscoveryReceiveBuffer = 4 << 20;  // asked for: real announcements outlast a burst
// Keep-alive probes of a connection to a server: a host that vanished without closing is
// noticed after about kKeepAliveIdle + kKeepAliveCount * kKeepAliveInterval seconds.
constexpr int kKeepAliveIdle = 5;
constexpr int kKeepAliveInterval = 1;
constexpr int kKeepAliveCount = 3;
constexpr std::size_t kMaxQueuedBytes = 256u << 20;  // reading pauses beyond
// Of the packets an incoming connection brought that poll has not handled yet: reading that
// connection pauses beyond, so a peer that sends faster than its server handles waits in
// TCP instead of in this program's memory.
constexpr std::size_t kMaxUnhandledBytes = 1u << 20;
// What one poll() hands out at most (one event however large): the rest waits for the next.
constexpr std::size_t kPollSliceBytes = 4u << 20;
constexpr std::size_t kPollSliceEvents = 4096;
// Once the handlers of one poll() have taken this long on the manager's clock, the rest of its
// slice waits for the next call too, so that the caller's input and drawing come in between
// however costly each packet is; the first kPollSliceMinimumEvents events of a slice are
// handed out whatever they take, unless they bring kPollSliceMinimumBytes or more.
constexpr int64 kPollSliceMilliseconds = 8;
constexpr std::size_t kPollSliceMinimumEvents = 64;
constexpr std::size_t kPollSliceMinimumBytes = 64u << 10;
// Packets of at least this much handled in one poll: the memory that they and their handling
// freed is given back to the system, instead of staying with the allocator in pieces.
constexpr std::size_t kGiveBackAfterBytes = 256u << 10;
constexpr std::size_t kMaxUnsentBytes = 4u << 20;    // per connection, under way and waiting
constexpr std::size_t kRefillBytes = 256u << 10;     // waiting frames moved under way at a time
constexpr std::size_t kMaxHeldBytes = 256u << 10;     // a connection's batch is written beyond
constexpr int kAcceptBatch = 64;                     // connections accepted per look at the listening socket
constexpr std::size_t kReadChunk = 64u << 10;
constexpr std::size_t kReadBudget = 1u << 20;  // per connection and wake-up
constexpr std::size_t kMaxWriterKeep = 1u << 20;
constexpr uint32 kLanGroup = 0xEFFF4D4E;  // 239.255.77.78

// Raises the soft limit on descriptors to the hard one; answers the limit in force.
inline std::size_t raiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return SIZE_MAX;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    return limit.rlim_cur == RLIM_INFINITY ? SIZE_MAX : std::size_t(limit.rlim_cur);
}

// The connections a table may hold with that many descriptors.
inline std::size_t limitConnections(std::size_t descriptors) {
    constexpr std::size_t kLeast = 16;
    if (descriptors < NetworkManager::kDescriptorsKept + kLeast)
        return kLeast;
    return std::min(NetworkManager::kMaxConnections, descriptors - NetworkManager::kDescriptorsKept);
}

inline bool isLoopback(const in_addr& address) {
    return (ntohl(address.s_addr) >> 24) == 127;
}

inline std::string addressText(const in_addr& address) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

inline void copyText(char* out, std::size_t width, const std::string& text) {
    std::size_t n = text.size() < width - 1 ? text.size() : width - 1;
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

// Epoll tags besides connections.
inline char wakeTag, listenTag, discoveryTag, socketsTag;

struct NetworkManager::Connection {
    uint32 number = 0;
    Descriptor fd;  // none for a connection fed without a socket, and once closed
    bool outgoing = false;
    bool connecting = false;
    bool closed = false;
    bool helloReceived = false;
    bool writeArmed = false;
    bool paused = false;
    bool subscribed = false;  // incoming: a local server took one of its ends as a subscriber
    int32 closeRequest = -1;  // error code to close with (0: quietly); -1: none
    uint64 peerInstance = 0;
    Peer* peer = nullptr;  // outgoing: the peer it reaches, while the peer is known
    in_addr address{};
    uint16 port = 0;
    int64 openedAt = 0;
    int64 lastFrameAt = 0;  // or when it opened
    bool frameUnfinished = false;
    int64 frameBeganAt = 0;     // of the unfinished frame
    std::size_t heldBytes = 0;  // the reader's memory while a frame is unfinished
    std::size_t unhandledBytes = 0;  // of its packets that poll has not handled yet
    // What the peer did, for the choice of whom its address closes to make room.
    int64 subscribedAt = 0;
    uint64 framesBeforeSubscribing = 0;
    uint64 completedFrames = 0;
    uint64 reads = 0;  // reads that brought bytes (pieces, when fed)
    uint64 bytesIn = 0;
    bool behind = false;  // sending waits for the peer to read
    int64 behindSince = 0;
    std::vector<uint8> out;  // frames under way
    std::size_t outPos = 0;
    // What lies in out beyond outPos is a send batch's, not yet written (nothing was under
    // way before it): the connection is not behind for it.
    bool held = false;
    std::vector<std::vector<uint8>> fedWrites;  // fed without a socket, when recorded
    // Packet frames waiting while the socket takes nothing more, with the key under which a
    // later packet replaces them (empty: none). waitingKeys holds the sequence number of the
    // frame of each key; waitingFront is that of waiting.front().
    struct Waiting {
        std::string key;
        std::vector<uint8> frame;
    };
    std::deque<Waiting> waiting;
    std::unordered_map<std::string, uint64> waitingKeys;
    uint64 waitingFront = 0;
    std::size_t waitingBytes = 0;
    Wire::FrameReader reader;
    std::unordered_map<uint32, uint32> clients;  // incoming: the peer's end -> our id
    std::unordered_set<uint32> attached;         // outgoing: our ends announced to the peer

    bool isOpen() const { return !closed && closeRequest < 0; }
    // Of its packets that poll has not handled: reading it pauses beyond. A connection to a
    // server brings larger packets (a tree's description): serverLimit, from the settings.
    std::size_t unhandledLimit(std::size_t serverLimit) const { return outgoing ? serverLimit : kMaxUnhandledBytes; }
};

struct NetworkManager::Endpoint {
    enum Kind { kLocalHandler, kLocalServer, kRemoteServer, kRemoteClient } kind = kLocalHandler;
    IPacketHandler* handler = nullptr;  // local ends
    bool announced = false;             // local servers
    bool delivered = false;             // listeners heard of the server
    ServiceText service;
    // Remote servers.
    Peer* peer = nullptr;
    uint32 remoteId = 0;
    int64 lastHeard = 0;
    // A server heard again half an announcement period after it was first heard, or of a
    // program that answered, is kept ahead of servers heard once when the table is full (see
    // roomToList).
    int64 firstHeard = 0;
    bool gone = false;
    std::string hostName;
    uint16 port = 0;
    // Remote clients.
    Connection* connection = nullptr;

    bool isLocal() const { return kind == kLocalHandler || kind == kLocalServer; }
};

// A place where the program is said to answer, the address its announcements come from
// and the port they name, and the sender of those announcements: only datagrams from the
// sender keep, change or take away the place. Another sender takes the sender's part once
// the sender has been silent for kSourceSilence (its sockets were opened anew); a goodbye
// from the sender while another sender announced the place within kSourceSilence hands
// the place to that one instead, since either may be forged.
struct DiscoveryPlace {
    in_addr address{};
    uint16 port = 0;
    in_addr source{};
    uint16 sourcePort = 0;
    int64 heardAt = 0;  // the last datagram from the sender
    int64 since = 0;    // heard from the sender without a pause of kSourceSilence
    in_addr otherSource{};  // the latest other sender of the place
    uint16 otherSourcePort = 0;
    int64 otherHeardAt = kNever;
    bool tried = false;  // a connection there ended before the program's hello

    bool is(const in_addr& a, uint16 p) const { return address.s_addr == a.s_addr && port == p; }
    bool isSource(const sockaddr_in& from) const {
        return source.s_addr == from.sin_addr.s_addr && sourcePort == ntohs(from.sin_port);
    }
};

struct NetworkManager::Peer {
    using Place = DiscoveryPlace;

    uint64 instance = 0;
    Place at;  // where the program is listed and connected to
    // Until a connection has had the program's hello (confirmed), the other places its
    // instance is announced at are kept as claims, at most kMaxClaims, first come first
    // served: one tried without an answer or silent for kSourceSilence makes room for a new
    // one. A connection that ends before the hello, or a goodbye from the place's sender,
    // moves the program to a claim (see adoptClaim). Once confirmed, no claim replaces it.
    std::vector<Place> claims;
    Connection* connection = nullptr;
    bool mayConnect = true;  // cleared by a refused connect, set by the next announcement
    bool confirmed = false;
    // What a connection that ended before the hello held, for the connection to the claim the
    // program moved to (see closeConnection): its frames from the hello on, and its ends.
    std::vector<uint8> carried;
    std::unordered_set<uint32> carriedAttached;
    std::unordered_map<uint32, uint32> servers;  // the peer's server id -> our id
};

struct NetworkManager::Event {
    enum Kind { kPacket, kAvailable, kUnavailable, kChanged, kError, kReport } kind = kPacket;
    uint32 id = 0;
    std::vector<uint8> data;            // a packet's record and payload
    uint32 connection = 0;              // the connection a packet came on (0: none)
    IServerListener* target = nullptr;  // only this listener (a late listener's catch-up)
    bool delivered = false;             // unavailable of a server listeners heard of
    NetworkErrorRecord error{};
    std::string text;

    static Event about(Kind kind, uint32 id) {
        Event event;
        event.kind = kind;
        event.id = id;
        return event;
    }
};

}  // namespace Nembra
