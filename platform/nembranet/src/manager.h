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
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "nembra/nembranet.h"
#include "wire.h"

namespace Nembra {

class NetworkManager final : public INetworkManager {
public:
    struct Settings {
        uint16 discoveryPort = 41951;
        std::string space;  // the per-run namespace
        // NEMBRA_DISCOVERY_PORT and NEMBRA_NAMESPACE, where set.
        static Settings fromEnvironment();
    };

    struct Statistics {
        uint64 malformedFrames = 0;   // connections closed for a bad frame
        uint64 droppedPackets = 0;    // unknown receiver or sender, or a closed connection
        uint64 ignoredDatagrams = 0;  // malformed or of another namespace
        uint64 acceptedConnections = 0;
    };

    explicit NetworkManager(const Settings& settings = Settings::fromEnvironment());
    ~NetworkManager();

    tresult start(int32 options, int32 port, int32 reserved) override;
    void stop() override;
    void setLocalName(const char* name) override;
    void setOption(int32 option) override;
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
    int getPollDescriptor() override { return pollSet; }

    uint16 getListenPort();
    Statistics getStatistics();
    std::size_t getQueuedEventCount();

    // Hands bytes to a connection without a socket, as if a peer had sent them on an
    // incoming connection (0 opens one); answers the connection's number, or 0 once the
    // bytes made it close. For fuzzing and tests of the frame path.
    uint32 feedIncoming(uint32 connection, const uint8* data, std::size_t length);
    void closeIncoming(uint32 connection);
    // Hands a datagram to discovery as if it had come from 127.0.0.1.
    void feedDatagram(const uint8* data, std::size_t length);

private:
    struct Connection;
    struct Event;
    struct Endpoint;
    struct Peer;
    struct ServiceText {
        std::string name, category, classId, persistentId;
        uint32 flags = 0;
        bool operator==(const ServiceText&) const = default;
    };

    // Caller side (lock held).
    uint32 newId();
    Connection* connectionFor(Peer& peer, bool mayReconnect);
    void queueFrame(Connection& connection, const uint8* data, std::size_t length);
    void attach(Connection& connection, uint32 localId);
    void pushEvent(Event&& event);
    void pushError(int32 code, const in_addr& address, uint16 port);
    void pushReport(std::string text);
    void announce(uint32 serverId, const Endpoint& endpoint, Wire::DatagramKind kind);
    void sendQuery();
    void sendDatagram(const std::vector<uint8>& bytes);
    void queueOwnServers();
    void forgetRemoteServers();
    void wakeIoThread();

    // I/O thread.
    void run();
    bool openSockets();
    void closeSockets();
    void onAccept();
    void onDatagrams();
    void handleDatagram(const uint8* data, std::size_t length, const sockaddr_in& from);
    void onConnectionEvent(Connection* connection, uint32 events);
    // True when it took bytes from the connection or closed it.
    bool readConnection(Connection* connection);
    // Reads the only connection when there is exactly one that is open and idle for writing;
    // false when there is none or it held nothing.
    bool readSoleConnection();
    void cleanUpClosed();
    void eraseClosed();  // lock held; forgets the connections closed since the last call
    bool handleFrames(Connection& connection);  // lock held; false when the connection was closed
    bool handleFrame(Connection& connection, const Wire::Frame& frame);
    void flushConnection(Connection& connection);
    void beginConnect(Connection& connection);
    void closeConnection(Connection* connection, int32 errorCode, const char* why);
    void serviceSockets();
    void handleRequests();
    void onTimer(int64 now);

    Settings settings;
    uint64 instance = 0;
    std::mutex lock;
    // Whoever holds the turn may read and handle the sockets: the I/O thread, or poll() on
    // the caller's thread. Taken before lock.
    std::mutex ioTurn;

    // Guarded by lock.
    int32 options = 0;
    bool running = false;
    bool discovering = false;
    bool quit = false;
    std::string localName;
    uint32 lastId = 0;
    std::unordered_map<uint32, std::unique_ptr<Endpoint>> endpoints;
    std::unordered_map<IPacketHandler*, uint32> handlerIds;
    std::unordered_map<uint64, std::unique_ptr<Peer>> peers;
    std::unordered_map<uint32, std::unique_ptr<Connection>> connections;  // by number
    std::vector<Connection*> pendingConnects;
    std::deque<Event> events;
    std::size_t queuedBytes = 0;
    bool pollSignalled = false;
    std::vector<IServerListener*> serverListeners;
    std::vector<INetworkErrorListener*> errorListeners;
    Statistics statistics;
    uint32 lastConnection = 0;
    int64 lastQueryAnswer = 0;
    int64 lastAnnounce = 0;
    bool reopenDiscovery = false;
    bool closedSome = false;
    std::atomic<bool> requested{false};  // work for the I/O thread besides its sockets

    // Owned by the I/O thread while running; created and closed by start and stop.
    int epollFd = -1;      // every socket, and the wake-up
    int threadEpoll = -1;  // the wake-up, and the sockets' set while nobody polls
    bool threadWatchesSockets = false;
    int wakeEvent = -1;
    int pollEvent = -1;  // events queued for poll()
    int pollSet = -1;    // the caller's descriptor: pollEvent and the sockets
    int listenSocket = -1;
    int discoverySocket = -1;  // receives
    int sendSocket = -1;       // sends datagrams (used under lock)
    uint16 listenPort = 0;
    int32 requestedPort = 0;
    sockaddr_in discoveryTarget{};
    std::thread ioThread;
    bool inPoll = false;
    std::atomic<bool> inPollService{false};  // poll() handles the sockets
    std::atomic<int64> lastPoll{0};          // µs
};

}  // namespace Nembra
