// The network manager: one I/O thread with epoll owns the sockets (discovery datagrams,
// the listening socket, connections: it opens, accepts, connects, times out and closes
// them); what arrives becomes an event that poll() delivers on the caller's thread. Ends in
// the same program exchange copies through the event queue without a socket.
//
// Reading takes a turn: while a caller polls, its poll descriptor also becomes readable
// with the sockets, and poll() reads what is ready before it delivers, so that a packet
// costs the caller one wake-up, not a hand-over from the I/O thread. When nobody has polled
// for a while, the I/O thread waits on the sockets and reads them itself.
//
// Ids: every end this manager knows gets an id of its own: registered handlers and
// published servers, servers heard of by discovery, and the ends that peers attach to
// their connections. A packet's sender is the id of the end it came from on its
// connection, whatever its header says.
//
// Time-outs run on the manager's clock (clock.h): the system clock, or a manual one that
// tests move with setTime and advanceTime. The I/O thread sleeps until the next of them is
// due (or until it is to take over the sockets from a caller that stopped polling): a manager
// with nothing to time out wakes nobody.
//
// The code is split by subject: manager.cpp (settings, start and stop, ends, sending, the I/O
// thread), connections.cpp, discovery.cpp and events.cpp; parts.h holds what they share.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "clock.h"
#include "descriptor.h"
#include "nembra/nembranet.h"
#include "wire.h"

namespace Nembra {

struct DiscoveryPlace;  // parts.h

class NetworkManager final : public INetworkManager {
public:
    struct Settings {
        uint16 discoveryPort = 41951;
        std::string space;  // the per-run namespace
        // Of the packets a connection to a server brought that poll has not handled: reading
        // it pauses beyond (tests make it small).
        std::size_t maxUnhandledServerBytes = std::size_t(32) << 20;
        // NEMBRA_DISCOVERY_PORT and NEMBRA_NAMESPACE, where set.
        static Settings fromEnvironment();
    };

    struct Statistics {
        uint64 malformedFrames = 0;   // connections closed for a bad frame
        uint64 oversizedFrames = 0;   // incoming connections closed for a frame beyond their peer's limit
        uint64 skippedFrames = 0;     // packet frames of a code without a fixed size, dropped
        uint64 droppedPackets = 0;    // unknown receiver or sender, or a closed connection
        uint64 ignoredDatagrams = 0;  // malformed or of another namespace
        uint64 floodedDatagrams = 0;  // beyond what one sender may send in a second, dropped unread
        uint64 spoofedDatagrams = 0;  // of a known server from another sender than its own
        uint64 unlistedServers = 0;   // announced beyond what one sender may list
        uint64 unlistedClaims = 0;    // places of a program beyond the claims kept
        uint64 evictedServers = 0;    // servers heard once that made room for one heard again
        // Listed servers looked at to find one that makes room: discovery's work beyond a
        // fixed amount per datagram.
        uint64 evictionScans = 0;
        uint64 acceptedConnections = 0;
        uint64 timedOutConnections = 0;  // no hello, no frame, or a frame that did not complete
        uint64 evictedConnections = 0;   // closed to make room, or for holding too many bytes
        uint64 refusedConnections = 0;   // accepted and closed at once for want of descriptors
        uint64 acceptPauses = 0;         // times accepting paused for want of descriptors
        uint64 peakHeldFrameBytes = 0;   // the most the connections' readers reserved at once
        uint64 peakIncomingHeldBytes = 0;  // the most that counted against kMaxIncomingHeldBytes at once
        uint64 replacedPackets = 0;      // waiting packets that a later one replaced
        uint64 fullSendQueues = 0;       // packets refused for a send queue at its bound
        uint64 backloggedPauses = 0;     // times a connection stopped being read for its unhandled packets
    };

    // Time-outs in milliseconds.
    static constexpr int64 kAnnouncePeriod = 1000;  // between two announcements of a server
    static constexpr int64 kServerTimeout = 3000;   // of silence after which a server is gone
    static constexpr int64 kHelloTimeout = 5000;    // for an incoming connection to say hello
    static constexpr int64 kIdleTimeout = 30000;    // without a frame on an incoming connection
    static constexpr int64 kFrameTimeout = 10000;   // for a frame to complete once it began
    // Limits.
    static constexpr std::size_t kMaxConnections = 1024;
    static constexpr std::size_t kMaxConnectionsPerAddress = 64;  // incoming, from one peer address
    // Of an address's share, the slots that its connections which have not subscribed yet
    // hold against its subscribers.
    static constexpr std::size_t kNewcomerSlots = 8;
    // Descriptors the program keeps for other uses: the table holds at most the descriptor
    // limit less these.
    static constexpr std::size_t kDescriptorsKept = 64;
    static constexpr int64 kAcceptPause = 100;  // ms without accepting once descriptors ran out
    static constexpr std::size_t kMaxHeldFrameBytes = 64u << 20;  // reserved by frame readers, all connections
    // Every incoming connection's reader may hold one page (kIncomingReaderPage), so that a
    // peer's small frames are always read; what they reserve beyond it together stays within
    // this. Their frames are bounded too (kMaxGuestPacketBytes, kMaxClientPacketBytes).
    static constexpr std::size_t kIncomingReaderPage = 4096;
    static constexpr std::size_t kMaxIncomingHeldBytes = 4u << 20;

    explicit NetworkManager(const Settings& settings = Settings::fromEnvironment());
    ~NetworkManager();

    tresult start(int32 options, int32 port, int32 reserved) override;
    void stop() override;
    void setLocalName(const char* name) override;
    void setOption(int32 option) override;
    tresult setNetworkScope(int32 scope) override;
    tresult startDiscovery(int32 flags) override;
    void stopDiscovery() override;
    void rescan(int32 full) override;
    void simulateErrors() override;
    void addServerListener(IServerListener* listener) override;
    void removeServerListener(IServerListener* listener) override;
    void addErrorListener(INetworkErrorListener* listener) override;
    void removeErrorListener(INetworkErrorListener* listener) override;
    tresult getServerInfo(ServerInfo& info, uint32 serverId) override;
    tresult publish(uint32* serverId, IPacketHandler* server, const ServiceRecord* record,
                    int32 flags) override;
    tresult unpublish(IPacketHandler* server) override;
    tresult registerPacketHandler(uint32* id, IPacketHandler* handler) override;
    tresult unregisterPacketHandler(IPacketHandler* handler) override;
    tresult sendPacket(const PacketHeader* packet, int32 flags) override;
    void setSubscription(uint32 clientId, uint32 serverId, uint32 connectionFlags, bool subscribe,
                         bool wasSubscribed) override;
    bool isLocalClient(uint32 clientId) override;
    int32 handlePacket(PacketSource* source, const PacketHeader* packet) override;
    int32 poll() override;
    int getPollDescriptor() override { return pollSet.get(); }
    void beginSendBatch() override;
    void endSendBatch() override;

    uint16 getListenPort();
    // The id of this run of the manager that its announcements and hellos carry.
    uint64 getInstance() const { return instance; }
    Statistics getStatistics();
    std::size_t getQueuedEventCount();
    // Waits until at least count events are queued for poll() (without taking them), or the
    // limit has passed; answers whether they are. For tests of what the I/O thread does alone.
    bool waitForQueuedEvents(std::size_t count, int64 limitMs);
    // Waits until reading some connection has paused (see readConnection), or the limit has
    // passed; answers whether it has.
    bool waitForPausedConnection(int64 limitMs);
    // The earliest time at which a time-out or an announcement falls due (INT64_MAX: none):
    // the I/O thread sleeps until then.
    int64 getNextTimerTime();
    std::size_t getOpenConnectionCount();
    std::size_t getHeldFrameBytes();
    // What incoming connections' readers reserve beyond their page, together.
    std::size_t getIncomingHeldBytes();
    // Bytes of all connections under way or waiting to be sent.
    std::size_t getUnsentBytes();
    // How many connections the table holds: kMaxConnections, or fewer when the descriptor
    // limit (raised to its hard limit by start) leaves less room.
    std::size_t getConnectionLimit();

    // The clock, as the system library's signal handler has it. Moving a manual clock first
    // takes in what the sockets hold already, then runs the time-outs that fell due.
    int64 getTime() { return clock.now(); }
    void setTime(int64 milliseconds);
    void advanceTime(int64 milliseconds);
    void useSystemClock();

    // Back to the state of a new manager, for tests: stopped, without ends, listeners,
    // servers, options or queued events, on the system clock.
    void reset();

    // Hands bytes to a connection without a socket, as if a peer had sent them on an
    // incoming connection (0 opens one), in pieces of one socket read each; answers the
    // connection's number, or 0 once the bytes made it close. For fuzzing and tests of the
    // frame path.
    uint32 feedIncoming(uint32 connection, const uint8* data, std::size_t length);
    // Opens a connection without a socket as if a peer at that address (host order) had
    // connected; 0 when there is no room for it.
    uint32 openIncomingFrom(uint32 address);
    void closeIncoming(uint32 connection);
    // Keeps what connections fed without a socket write, one entry per write (off: dropped).
    void recordFedWrites(bool record);
    // The writes of a connection fed without a socket since the last call, oldest first.
    std::vector<std::vector<uint8>> takeFedWrites(uint32 connection);
    // Hands a datagram to discovery as if it had come from 127.0.0.1, or from that address
    // and port (host order).
    void feedDatagram(const uint8* data, std::size_t length);
    void feedDatagramFrom(const uint8* data, std::size_t length, uint32 address, uint16 port);
    // Discovery without sockets: what feedDatagram hands over is heard as on a started
    // manager. For fuzzing and tests of discovery.
    void listenWithoutSockets();

private:
    struct Connection;
    struct Endpoint;
    struct Peer;
    struct Event;
    struct ServiceText {
        std::string name, category, classId, persistentId;
        uint32 flags = 0;
        bool operator==(const ServiceText&) const = default;
    };
    // What start opens and stop closes; owned by the I/O thread while running.
    struct Sockets {
        Descriptor epoll;        // every socket, and the wake-up
        Descriptor threadEpoll;  // the wake-up, and the sockets' set while nobody polls
        Descriptor listen;
        Descriptor discovery;  // receives
        Descriptor send;       // sends datagrams (used under lock)
        Descriptor sendLoopback;  // on the local network: sends them to this machine's loopback too
        Descriptor reserve;    // given up to accept-and-close a connection when descriptors run out
        int64 acceptPausedUntil = 0;  // 0: accepting
        uint16 listenPort = 0;
        sockaddr_in discoveryTarget{};
        bool threadWatchesSockets = false;
    };

    // manager.cpp
    uint32 newId();
    bool openSockets(Sockets& opened);
    void closeSockets();
    void wakeIoThread();
    void nudgeIoThread();
    void run();
    // The milliseconds the I/O thread may sleep (lock held); records when it wakes at the latest.
    int threadTimeout(bool callerPolls);
    void serviceSockets();
    void handleRequests();
    // Opens connections to the places that peers moved to, with the frames left for them.
    void carryOverFrames();
    void reopenDiscoverySocket();
    void onTimer(int64 now);  // lock held
    // The earliest time at which onTimer has work (lock held); INT64_MAX for none.
    int64 computeTimerDue() const;
    // A time-out or announcement falls due at that time (lock held): the I/O thread wakes for
    // it unless it wakes earlier anyway.
    void noteTimerDue(int64 due);
    void moveClock(int64 to);
    bool isLocalNetwork() const { return scope == kScopeLocalNetwork; }
    std::string announcedHostName() const;

    // connections.cpp (lock held unless said otherwise)
    Connection* connectionFor(Peer& peer);
    Connection& addConnection(bool outgoing);
    // False when every slot is taken by a connection that must stay.
    bool makeRoom(bool now, const in_addr* from);
    bool idler(const Connection& a, const Connection* than, int64 now) const;
    void noteSubscriber(Connection& connection);
    void queueFrame(Connection& connection, const uint8* data, std::size_t length);
    // Writes what the connection holds: to its socket, or for one fed without a socket, as
    // one recorded write.
    void writeOut(Connection& connection);
    // Sends a packet frame, or lets it wait (replacing one it supersedes) while the socket is
    // behind; kResultSendQueueFull when the connection may hold no more.
    tresult queuePacket(Connection& connection, std::vector<uint8>&& frame, std::string key);
    void clearWaiting(Connection& connection);
    bool refill(Connection& connection);  // moves waiting frames under way; false when none
    void attach(Connection& connection, uint32 localId);
    void flushConnection(Connection& connection);
    void onAccept();  // turn held
    void pauseAccepting(bool pause);  // lock held, turn held
    void beginConnect(Connection& connection);
    void onConnectionEvent(Connection* connection, uint32 events);  // turn held
    // True when it took bytes from the connection or closed it; turn held.
    bool readConnection(Connection* connection);
    // Reads the only connection when there is exactly one that is open and idle for writing;
    // false when there is none or it held nothing. Turn held.
    bool readSoleConnection();
    bool handleFrames(Connection& connection);  // false when the connection was closed
    bool handleFrame(Connection& connection, const Wire::Frame& frame);
    // Admits what the reader reserves for the bytes, then appends them; false when the
    // connection was closed.
    bool appendBytes(Connection& connection, const uint8* data, std::size_t length);
    // Makes room among the incoming connections for an incoming reader to reserve wanted
    // bytes; false when it was closed itself.
    bool admitIncoming(Connection& connection, std::size_t wanted);
    void countHeldBytes(Connection& connection);
    void holdFrameBytes(Connection& connection, bool completedFrames);
    void closeConnection(Connection* connection, int32 errorCode, const char* why);
    void closeRequested();
    void resumePaused();
    void timeOutConnections(int64 now);
    void cleanUpClosed();  // turn held
    void eraseClosed();    // forgets the connections closed since the last call

    // discovery.cpp (lock held)
    void announce(uint32 serverId, const Endpoint& endpoint, Wire::DatagramKind kind);
    void announceOwnServers();
    void sendQuery();
    void sendDatagram(const std::vector<uint8>& bytes);
    void queueOwnServers();
    void forgetRemoteServers();
    void onDatagrams();  // turn held, lock not
    void handleDatagram(const uint8* data, std::size_t length, const sockaddr_in& from);
    // Counts the datagram against its sender's budget; false beyond it.
    bool withinSourceBudget(const sockaddr_in& from, int64 now);
    // Keeps (or, for a goodbye from its sender, drops) the claim of another place to an
    // unconfirmed peer.
    void noteClaim(Peer& peer, const Wire::Datagram& datagram, const sockaddr_in& from, int64 now);
    // Moves the peer to the live claim not tried yet, heard the longest; false when it has none.
    // keepLeft: the place left stays a claim, tried (a connection there failed); untried, when
    // given, tells whether the claim adopted was not tried before.
    bool adoptClaim(Peer& peer, int64 now, bool keepLeft, bool* untried = nullptr);
    // Lists the peer's servers at that place from now on, unconfirmed; the place left is
    // dropped (adoptClaim may keep it as a claim).
    void moveTo(Peer& peer, const DiscoveryPlace& place, int64 now);
    // Adds delta servers to the counts of what the peer's sender lists.
    void countListed(const Peer& peer, int64 delta);
    // Whether a server announced from there may be listed now; may take a listed server that
    // was heard only once away to make room for one heard again.
    // firstHeard: when the server was first heard, as far as it is remembered.
    bool roomToList(uint64 instance, uint32 serverId, const sockaddr_in& from, int64 now, int64& firstHeard);
    void timeOutServers(int64 now);

    // events.cpp (lock held)
    void pushEvent(Event&& event);
    // Queues the events of a poll's batch from that index on again, ahead of the others, unless
    // the manager was reset since the batch was taken at resetsBefore (lock not held).
    void putBack(std::deque<Event>& batch, std::size_t from, uint64 resetsBefore);
    void pushError(int32 code, const in_addr& address, uint16 port);
    void pushReport(std::string text);

    Settings settings;
    uint64 instance = 0;
    Clock clock;
    std::mutex lock;
    // Whoever holds the turn may read and handle the sockets: the I/O thread, or poll() on
    // the caller's thread. Taken before lock.
    std::mutex ioTurn;

    // Guarded by lock.
    int32 options = 0;
    int32 scope = kScopeThisMachine;
    bool running = false;
    bool discovering = false;
    bool quit = false;
    std::string localName;
    uint32 lastId = 0;
    // Node maps: the values stay where they are while the map changes.
    std::unordered_map<uint32, Endpoint> endpoints;
    std::unordered_map<IPacketHandler*, uint32> handlerIds;
    std::unordered_map<uint64, Peer> peers;
    // Of the remote servers listed: how many each sender address and each sender (address and
    // port) lists, and all of them.
    std::unordered_map<uint32, std::size_t> listedByAddress;
    std::unordered_map<uint64, std::size_t> listedBySource;
    std::size_t listedRemote = 0;
    // Servers announced when there was no room for them (by instance and server id), the
    // latest kMaxUnlisted: one heard again within kServerTimeout repeats as a program does.
    struct Unlisted {
        int64 firstHeard = 0;
        int64 lastHeard = 0;
    };
    std::unordered_map<uint64, Unlisted> unlisted;
    std::deque<uint64> unlistedOrder;
    // Datagrams of each sender (address and port) since its window began.
    struct SourceBudget {
        int64 windowStart = 0;
        uint32 count = 0;
    };
    std::unordered_map<uint64, SourceBudget> sourceBudgets;
    int64 lastBudgetSweep = 0;
    std::unordered_map<uint32, Connection> connections;  // by number
    std::vector<Connection*> pendingConnects;
    // Peers (by instance) whose frames a failed connection left for their next place.
    std::vector<uint64> carryOver;
    std::deque<Event> events;
    uint64 resets = 0;  // what a poll took before a reset is not queued again
    std::condition_variable eventsQueued;  // for waitForQueuedEvents
    std::size_t queuedBytes = 0;
    std::size_t heldFrameBytes = 0;
    std::size_t incomingHeldBytes = 0;  // beyond each incoming reader's page
    bool pollSignalled = false;
    std::vector<IServerListener*> serverListeners;
    std::vector<INetworkErrorListener*> errorListeners;
    Statistics statistics;
    uint32 lastConnection = 0;
    std::size_t connectionLimit = kMaxConnections;  // lower when descriptors are short
    int64 lastQueryAnswer = 0;
    int64 lastAnnounce = 0;
    int64 timerDue = INT64_MAX;      // no later than computeTimerDue()
    int64 threadWakeAt = INT64_MAX;  // the I/O thread's wake-up at the latest (system ms)
    bool reopenDiscovery = false;
    bool closedSome = false;
    int sendBatches = 0;                   // open beginSendBatch calls
    std::vector<uint32> heldConnections;   // connections that hold a batch's packets
    bool recordingFedWrites = false;
    std::atomic<bool> requested{false};  // work for the I/O thread besides its sockets

    // Made by the constructor.
    Descriptor wakeEvent;
    Descriptor pollEvent;  // events queued for poll()
    Descriptor pollSet;    // the caller's descriptor: pollEvent and the sockets

    Sockets sockets;
    int32 requestedPort = 0;
    std::thread ioThread;
    bool inPoll = false;
    std::atomic<bool> inPollService{false};  // poll() handles the sockets
    std::atomic<int64> lastPoll{0};          // µs of the system clock: who reads the sockets
};

}  // namespace Nembra
