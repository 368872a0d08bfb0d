#include "manager.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>

#include "report.h"

namespace Nembra {

namespace {

constexpr int64 kAnnouncePeriod = 1000;  // ms between two announcements of a server
constexpr int64 kServerTimeout = 3000;   // ms of silence after which a server is gone
constexpr int64 kHelloTimeout = 5000;    // ms an incoming connection has to say hello
constexpr int64 kQueryAnswerGap = 200;   // ms between two answers to queries
constexpr int kTimerStep = 100;          // ms the I/O thread sleeps at most
constexpr int64 kTimerCheck = 50;        // ms between two looks at the timers
constexpr int64 kCallerPolls = 100;      // ms after a poll() in which the caller reads the sockets
constexpr std::size_t kMaxConnections = 1024;
constexpr std::size_t kMaxAttachedEnds = 256;  // per connection
constexpr std::size_t kMaxRemoteServers = 1024;
constexpr std::size_t kMaxQueuedBytes = 256u << 20;  // reading pauses beyond
constexpr std::size_t kMaxUnsentBytes = 64u << 20;   // per connection
constexpr std::size_t kReadChunk = 64u << 10;
constexpr std::size_t kReadBudget = 1u << 20;  // per connection and wake-up
constexpr std::size_t kMaxReaderKeep = 1u << 20;
constexpr uint32 kLanGroup = 0xEFFF4D4E;  // 239.255.77.78

int64 nowMicroseconds() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

int64 now() {
    return nowMicroseconds() / 1000;
}

bool isLoopback(const in_addr& address) {
    return (ntohl(address.s_addr) >> 24) == 127;
}

std::string addressText(const in_addr& address) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

void copyText(char* out, std::size_t width, const std::string& text) {
    std::size_t n = text.size() < width - 1 ? text.size() : width - 1;
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

// Epoll tags besides connections.
char wakeTag, listenTag, discoveryTag, socketsTag;

}  // namespace

struct NetworkManager::Connection {
    uint32 number = 0;
    int fd = -1;
    bool outgoing = false;
    bool connecting = false;
    bool closed = false;
    bool helloReceived = false;
    bool writeArmed = false;
    bool paused = false;
    int32 closeRequest = -1;  // error code to close with (0: quietly); -1: none
    uint64 peerInstance = 0;
    Peer* peer = nullptr;
    in_addr address{};
    uint16 port = 0;
    int64 openedAt = 0;
    std::vector<uint8> out;
    std::size_t outPos = 0;
    Wire::FrameReader reader;
    std::unordered_map<uint32, uint32> clients;  // incoming: the peer's end -> our id
    std::unordered_set<uint32> attached;         // outgoing: our ends announced to the peer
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
    bool gone = false;
    std::string hostName;
    uint16 port = 0;
    // Remote clients.
    Connection* connection = nullptr;

    bool isLocal() const { return kind == kLocalHandler || kind == kLocalServer; }
};

struct NetworkManager::Peer {
    uint64 instance = 0;
    in_addr address{};
    uint16 port = 0;
    Connection* connection = nullptr;
    bool mayConnect = true;                      // cleared by a failure, set by the next announcement
    std::unordered_map<uint32, uint32> servers;  // the peer's server id -> our id
};

struct NetworkManager::Event {
    enum Kind { kPacket, kAvailable, kUnavailable, kChanged, kError, kReport } kind = kPacket;
    uint32 id = 0;
    std::unique_ptr<uint8[]> data;
    std::size_t size = 0;
    IServerListener* target = nullptr;  // only this listener (a late listener's catch-up)
    bool delivered = false;             // unavailable of a server listeners heard of
    NetworkErrorRecord error{};
    std::string text;
};

//------------------------------------------------------------------------------------------
// Construction and settings
//------------------------------------------------------------------------------------------

NetworkManager::Settings NetworkManager::Settings::fromEnvironment() {
    Settings settings;
    if (const char* port = std::getenv("NEMBRA_DISCOVERY_PORT")) {
        char* end = nullptr;
        long value = std::strtol(port, &end, 10);
        if (end != port && *end == 0 && value > 0 && value < 65536)
            settings.discoveryPort = uint16(value);
    }
    if (const char* space = std::getenv("NEMBRA_NAMESPACE"))
        settings.space.assign(space, std::min<std::size_t>(std::strlen(space), Wire::kMaxNamespaceLength));
    return settings;
}

NetworkManager::NetworkManager(const Settings& settings) : settings(settings) {
    std::random_device random;
    while (instance == 0)
        instance = (uint64(random()) << 32) ^ random();
    pollEvent = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    wakeEvent = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    pollSet = epoll_create1(EPOLL_CLOEXEC);
    epoll_event event{};
    event.events = EPOLLIN;
    if (pollSet >= 0 && pollEvent >= 0)
        epoll_ctl(pollSet, EPOLL_CTL_ADD, pollEvent, &event);
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0 && host[0]) {
        std::size_t n = std::strlen(host);
        if (n <= Wire::kMaxHostName && Wire::isValidUtf8(host, n))
            localName = host;
    }
    if (localName.empty())
        localName = "localhost";
}

NetworkManager::~NetworkManager() {
    stop();
    close(pollSet);
    close(pollEvent);
    close(wakeEvent);
}

uint32 NetworkManager::newId() {
    do {
        ++lastId;
    } while (lastId == 0 || endpoints.count(lastId));
    return lastId;
}

void NetworkManager::setLocalName(const char* name) {
    std::lock_guard guard(lock);
    std::size_t n = name ? std::strlen(name) : 0;
    if (n > 0 && n <= Wire::kMaxHostName && Wire::isValidUtf8(name, n))
        localName.assign(name, n);
}

void NetworkManager::setOption(int32 option) {
    int32 port = 0;
    {
        std::lock_guard guard(lock);
        bool reopen = running && (option & ~options & kOptionLan);
        options |= option;
        if (!reopen)
            return;
        port = requestedPort;
    }
    // The sockets are bound anew for the local network; published servers stay.
    stop();
    start(0, port, 0);
}

uint16 NetworkManager::getListenPort() {
    std::lock_guard guard(lock);
    return listenPort;
}

NetworkManager::Statistics NetworkManager::getStatistics() {
    std::lock_guard guard(lock);
    return statistics;
}

std::size_t NetworkManager::getQueuedEventCount() {
    std::lock_guard guard(lock);
    return events.size();
}

//------------------------------------------------------------------------------------------
// Start and stop
//------------------------------------------------------------------------------------------

tresult NetworkManager::start(int32 startOptions, int32 port, int32) {
    std::lock_guard guard(lock);
    if (running)
        return kResultOk;
    if (pollSet < 0 || pollEvent < 0 || wakeEvent < 0 || port < 0 || port > 65535)
        return kResultFailed;
    options |= startOptions;
    requestedPort = port;
    if (!openSockets()) {
        closeSockets();
        return kResultFailed;
    }
    running = true;
    quit = false;
    lastAnnounce = 0;
    ioThread = std::thread([this] { run(); });
    return kResultOk;
}

void NetworkManager::stop() {
    {
        std::lock_guard guard(lock);
        if (!running)
            return;
        quit = true;
        wakeIoThread();
    }
    ioThread.join();
    std::lock_guard turn(ioTurn);
    std::lock_guard guard(lock);
    for (auto& [number, connection] : connections)
        closeConnection(connection.get(), 0, nullptr);
    connections.clear();
    pendingConnects.clear();
    discovering = false;
    forgetRemoteServers();
    closeSockets();
    running = false;
}

bool NetworkManager::openSockets() {
    const bool lan = options & kOptionLan;
    epollFd = epoll_create1(EPOLL_CLOEXEC);
    if (epollFd < 0)
        return false;
    // The caller's descriptor becomes readable with the sockets too.
    epoll_event nested{};
    nested.events = EPOLLIN;
    if (epoll_ctl(pollSet, EPOLL_CTL_ADD, epollFd, &nested) != 0)
        return false;
    // The I/O thread's own set: its wake-up, and the sockets' set for when nobody polls.
    threadEpoll = epoll_create1(EPOLL_CLOEXEC);
    if (threadEpoll < 0)
        return false;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.ptr = &wakeTag;
    if (epoll_ctl(threadEpoll, EPOLL_CTL_ADD, wakeEvent, &event) != 0)
        return false;
    epoll_event sockets{};
    sockets.events = EPOLLIN;
    sockets.data.ptr = &socketsTag;
    if (epoll_ctl(threadEpoll, EPOLL_CTL_ADD, epollFd, &sockets) != 0)
        return false;
    threadWatchesSockets = true;

    // Published servers are reached on one listening socket.
    listenSocket = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenSocket < 0)
        return false;
    int one = 1;
    setsockopt(listenSocket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16(requestedPort));
    address.sin_addr.s_addr = htonl(lan ? INADDR_ANY : INADDR_LOOPBACK);
    if (bind(listenSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listenSocket, SOMAXCONN) != 0)
        return false;
    socklen_t length = sizeof address;
    getsockname(listenSocket, reinterpret_cast<sockaddr*>(&address), &length);
    listenPort = ntohs(address.sin_port);
    event.data.ptr = &listenTag;
    if (epoll_ctl(epollFd, EPOLL_CTL_ADD, listenSocket, &event) != 0)
        return false;

    // Datagrams go out from their own socket: to the loopback broadcast address, or to the
    // multicast group on the local network.
    sendSocket = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (sendSocket < 0)
        return false;
    discoveryTarget = {};
    discoveryTarget.sin_family = AF_INET;
    discoveryTarget.sin_port = htons(settings.discoveryPort);
    if (lan) {
        unsigned char ttl = 1, loop = 1;
        setsockopt(sendSocket, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
        setsockopt(sendSocket, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
        discoveryTarget.sin_addr.s_addr = htonl(kLanGroup);
    } else {
        setsockopt(sendSocket, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(sendSocket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
            return false;
        discoveryTarget.sin_addr.s_addr = htonl(0x7FFFFFFF);  // 127.255.255.255
    }

    // Every program on the machine listens on the discovery port.
    discoverySocket = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (discoverySocket < 0)
        return false;
    setsockopt(discoverySocket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    setsockopt(discoverySocket, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_port = htons(settings.discoveryPort);
    bound.sin_addr.s_addr = lan ? htonl(INADDR_ANY) : discoveryTarget.sin_addr.s_addr;
    if (bind(discoverySocket, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0)
        return false;
    if (lan) {
        ifaddrs* interfaces = nullptr;
        if (getifaddrs(&interfaces) == 0) {
            for (ifaddrs* i = interfaces; i; i = i->ifa_next) {
                if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP) ||
                    !(i->ifa_flags & IFF_MULTICAST) || (i->ifa_flags & IFF_LOOPBACK))
                    continue;
                ip_mreq membership{};
                membership.imr_multiaddr.s_addr = htonl(kLanGroup);
                membership.imr_interface = reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr;
                setsockopt(discoverySocket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership);
            }
            freeifaddrs(interfaces);
        }
    }
    event.data.ptr = &discoveryTag;
    return epoll_ctl(epollFd, EPOLL_CTL_ADD, discoverySocket, &event) == 0;
}

void NetworkManager::closeSockets() {
    if (epollFd >= 0)
        epoll_ctl(pollSet, EPOLL_CTL_DEL, epollFd, nullptr);
    for (int* fd : {&listenSocket, &discoverySocket, &sendSocket, &epollFd, &threadEpoll}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
    listenPort = 0;
}

void NetworkManager::wakeIoThread() {
    requested = true;
    uint64 one = 1;
    [[maybe_unused]] ssize_t written = write(wakeEvent, &one, sizeof one);
}

//------------------------------------------------------------------------------------------
// Discovery (caller side)
//------------------------------------------------------------------------------------------

tresult NetworkManager::startDiscovery(int32) {
    std::lock_guard guard(lock);
    if (!running)
        return kNotInitialized;
    if (!discovering) {
        discovering = true;
        queueOwnServers();
        sendQuery();
    }
    return kResultOk;
}

void NetworkManager::stopDiscovery() {
    std::lock_guard guard(lock);
    if (!discovering)
        return;
    discovering = false;
    forgetRemoteServers();
    std::erase_if(events, [](const Event& e) {
        return e.kind == Event::kAvailable || e.kind == Event::kUnavailable || e.kind == Event::kChanged;
    });
    for (auto& [id, endpoint] : endpoints)
        endpoint->delivered = false;
}

void NetworkManager::forgetRemoteServers() {
    std::erase_if(endpoints, [](const auto& entry) { return entry.second->kind == Endpoint::kRemoteServer; });
    for (auto& [key, peer] : peers) {
        if (Connection* connection = peer->connection) {
            connection->peer = nullptr;
            if (connection->closeRequest < 0)
                connection->closeRequest = 0;
        }
    }
    peers.clear();
    if (running)
        wakeIoThread();
}

void NetworkManager::rescan(int32) {
    std::lock_guard guard(lock);
    if (!running)
        return;
    for (auto& [id, endpoint] : endpoints)
        if (endpoint->kind == Endpoint::kLocalServer && endpoint->announced)
            announce(id, *endpoint, Wire::DatagramKind::kAnnounce);
    if (discovering)
        sendQuery();
    reopenDiscovery = true;
    wakeIoThread();
}

void NetworkManager::simulateErrors() {
    std::lock_guard guard(lock);
    for (auto& [key, peer] : peers)
        if (peer->connection && peer->connection->closeRequest < 0)
            peer->connection->closeRequest = kErrorConnectionLost;
    if (running)
        wakeIoThread();
}

void NetworkManager::queueOwnServers() {
    for (auto& [id, endpoint] : endpoints) {
        if (endpoint->kind != Endpoint::kLocalServer)
            continue;
        Event event;
        event.kind = Event::kAvailable;
        event.id = id;
        pushEvent(std::move(event));
    }
}

void NetworkManager::announce(uint32 serverId, const Endpoint& endpoint, Wire::DatagramKind kind) {
    Wire::Datagram datagram;
    datagram.kind = kind;
    datagram.port = listenPort;
    datagram.instance = instance;
    datagram.serverId = serverId;
    datagram.flags = endpoint.service.flags;
    datagram.space = settings.space;
    datagram.hostName = localName;
    datagram.name = endpoint.service.name;
    datagram.category = endpoint.service.category;
    datagram.classId = endpoint.service.classId;
    datagram.persistentId = endpoint.service.persistentId;
    sendDatagram(Wire::encodeDatagram(datagram));
}

void NetworkManager::sendQuery() {
    Wire::Datagram datagram;
    datagram.kind = Wire::DatagramKind::kQuery;
    datagram.instance = instance;
    datagram.space = settings.space;
    sendDatagram(Wire::encodeDatagram(datagram));
}

void NetworkManager::sendDatagram(const std::vector<uint8>& bytes) {
    if (sendSocket < 0)
        return;
    sendto(sendSocket, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
           reinterpret_cast<const sockaddr*>(&discoveryTarget), sizeof discoveryTarget);
}

void NetworkManager::addServerListener(IServerListener* listener) {
    if (!listener)
        return;
    std::lock_guard guard(lock);
    serverListeners.push_back(listener);
    // Servers the other listeners heard of already.
    for (auto& [id, endpoint] : endpoints) {
        if (!endpoint->delivered || endpoint->gone)
            continue;
        Event event;
        event.kind = Event::kAvailable;
        event.id = id;
        event.target = listener;
        pushEvent(std::move(event));
    }
}

void NetworkManager::removeServerListener(IServerListener* listener) {
    std::lock_guard guard(lock);
    std::erase(serverListeners, listener);
    std::erase_if(events, [listener](const Event& e) { return e.target == listener; });
}

void NetworkManager::addErrorListener(INetworkErrorListener* listener) {
    if (!listener)
        return;
    std::lock_guard guard(lock);
    errorListeners.push_back(listener);
}

void NetworkManager::removeErrorListener(INetworkErrorListener* listener) {
    std::lock_guard guard(lock);
    std::erase(errorListeners, listener);
}

tresult NetworkManager::getServerInfo(ServerInfo& info, uint32 serverId) {
    if (info.size < sizeof(ServerInfo))
        return kInvalidArgument;
    std::lock_guard guard(lock);
    auto it = endpoints.find(serverId);
    if (it == endpoints.end())
        return kResultFalse;
    const Endpoint& endpoint = *it->second;
    if (endpoint.kind == Endpoint::kLocalServer) {
        info.context = kContextThisProgram;
        copyText(info.hostAddress, sizeof info.hostAddress, "127.0.0.1");
        copyText(info.hostName, sizeof info.hostName, localName);
        info.port = listenPort;
    } else if (endpoint.kind == Endpoint::kRemoteServer && endpoint.peer) {
        info.context = isLoopback(endpoint.peer->address) ? kContextThisMachine : kContextRemote;
        copyText(info.hostAddress, sizeof info.hostAddress, addressText(endpoint.peer->address));
        copyText(info.hostName, sizeof info.hostName, endpoint.hostName);
        info.port = endpoint.port;
    } else {
        return kResultFalse;
    }
    info.flags = endpoint.service.flags;
    return kResultOk;
}

//------------------------------------------------------------------------------------------
// Ends
//------------------------------------------------------------------------------------------

tresult NetworkManager::publish(uint32* serverId, IPacketHandler* server, const ServiceRecord* record,
                                int32 flags) {
    if (!serverId || !server || !record || record->size < sizeof(ServiceRecord))
        return kInvalidArgument;
    ServiceText service;
    struct {
        const char* text;
        std::string* out;
        std::size_t maximum;
    } texts[] = {{record->name, &service.name, Wire::kMaxServiceName},
                 {record->category, &service.category, Wire::kMaxCategory},
                 {record->classId, &service.classId, Wire::kMaxClassId},
                 {record->persistentId, &service.persistentId, Wire::kMaxPersistentId}};
    for (auto& t : texts) {
        std::size_t n = t.text ? std::strlen(t.text) : 0;
        if (n > t.maximum || !Wire::isValidUtf8(t.text ? t.text : "", n))
            return kInvalidArgument;
        t.out->assign(t.text ? t.text : "", n);
    }
    service.flags = record->flags;

    std::lock_guard guard(lock);
    if (handlerIds.count(server))
        return kInvalidArgument;
    uint32 id = newId();
    auto endpoint = std::make_unique<Endpoint>();
    endpoint->kind = Endpoint::kLocalServer;
    endpoint->handler = server;
    endpoint->announced = flags & kPublishAnnounce;
    endpoint->service = std::move(service);
    if (running && endpoint->announced)
        announce(id, *endpoint, Wire::DatagramKind::kAnnounce);
    endpoints[id] = std::move(endpoint);
    handlerIds[server] = id;
    *serverId = id;
    if (discovering) {
        Event event;
        event.kind = Event::kAvailable;
        event.id = id;
        pushEvent(std::move(event));
    }
    return kResultOk;
}

tresult NetworkManager::unpublish(IPacketHandler* server) {
    std::lock_guard guard(lock);
    auto it = handlerIds.find(server);
    if (it == handlerIds.end())
        return kResultFalse;
    uint32 id = it->second;
    Endpoint& endpoint = *endpoints[id];
    if (endpoint.kind != Endpoint::kLocalServer)
        return kInvalidArgument;
    if (running && endpoint.announced)
        announce(id, endpoint, Wire::DatagramKind::kGoodbye);
    if (endpoint.delivered) {
        Event event;
        event.kind = Event::kUnavailable;
        event.id = id;
        event.delivered = true;
        pushEvent(std::move(event));
    }
    endpoints.erase(id);
    handlerIds.erase(it);
    return kResultOk;
}

tresult NetworkManager::registerPacketHandler(uint32* id, IPacketHandler* handler) {
    if (!id || !handler)
        return kInvalidArgument;
    std::lock_guard guard(lock);
    if (handlerIds.count(handler))
        return kInvalidArgument;
    uint32 newEnd = newId();
    auto endpoint = std::make_unique<Endpoint>();
    endpoint->kind = Endpoint::kLocalHandler;
    endpoint->handler = handler;
    endpoints[newEnd] = std::move(endpoint);
    handlerIds[handler] = newEnd;
    *id = newEnd;
    return kResultOk;
}

tresult NetworkManager::unregisterPacketHandler(IPacketHandler* handler) {
    std::lock_guard guard(lock);
    auto it = handlerIds.find(handler);
    if (it == handlerIds.end())
        return kResultFalse;
    uint32 id = it->second;
    if (endpoints[id]->kind != Endpoint::kLocalHandler)
        return kInvalidArgument;
    for (auto& [number, connection] : connections) {
        if (connection->attached.erase(id) && !connection->closed) {
            std::vector<uint8> frame;
            Wire::appendEndpointFrame(frame, Wire::FrameType::kDetach, id);
            queueFrame(*connection, frame.data(), frame.size());
        }
    }
    endpoints.erase(id);
    handlerIds.erase(it);
    return kResultOk;
}

bool NetworkManager::isLocalClient(uint32 clientId) {
    std::lock_guard guard(lock);
    auto it = endpoints.find(clientId);
    if (it == endpoints.end())
        return false;
    const Endpoint& endpoint = *it->second;
    if (endpoint.isLocal())
        return true;
    return endpoint.kind == Endpoint::kRemoteClient && endpoint.connection &&
           isLoopback(endpoint.connection->address);
}

int32 NetworkManager::handlePacket(PacketSource*, const PacketHeader* packet) {
    return packet ? kResultFalse : kInvalidArgument;
}

//------------------------------------------------------------------------------------------
// Sending
//------------------------------------------------------------------------------------------

tresult NetworkManager::sendPacket(const PacketHeader* packet, int32) {
    if (!isSendableRecord(packet))
        return kInvalidArgument;
    std::lock_guard guard(lock);
    auto from = endpoints.find(packet->sender);
    if (from == endpoints.end() || !from->second->isLocal())
        return kInvalidArgument;
    auto to = endpoints.find(packet->receiver);
    if (to == endpoints.end()) {
        statistics.droppedPackets++;
        return kResultFalse;
    }
    Endpoint& receiver = *to->second;
    const uint8* record = reinterpret_cast<const uint8*>(packet);
    const bool payload = carriesPayload(packet->code);

    if (receiver.isLocal()) {
        // In this program: a copy through the event queue.
        uint32 length = payload ? Wire::getPayloadLength(record) : 0;
        Event event;
        event.kind = Event::kPacket;
        event.id = packet->receiver;
        event.size = packet->size + length;
        event.data.reset(new uint8[event.size]);
        std::memcpy(event.data.get(), record, packet->size);
        if (payload) {
            uint64 address;
            std::memcpy(&address, record + kPayloadAddressOffset, 8);
            if (length)
                std::memcpy(event.data.get() + packet->size,
                            reinterpret_cast<const void*>(uintptr_t(address)), length);
            uint64 copy = uint64(uintptr_t(event.data.get() + packet->size));
            std::memcpy(event.data.get() + kPayloadAddressOffset, &copy, 8);
        }
        pushEvent(std::move(event));
        return kResultOk;
    }

    Connection* connection = nullptr;
    if (receiver.kind == Endpoint::kRemoteServer) {
        if (!receiver.gone && receiver.peer)
            connection = connectionFor(*receiver.peer, true);
        if (connection)
            attach(*connection, packet->sender);
    } else if (receiver.kind == Endpoint::kRemoteClient) {
        connection = receiver.connection;
    }
    if (!connection || connection->closed || connection->closeRequest >= 0) {
        statistics.droppedPackets++;
        return kResultFalse;
    }
    Wire::appendPacketFrame(connection->out, packet, packet->sender, receiver.remoteId);
    queueFrame(*connection, nullptr, 0);
    return kResultOk;
}

void NetworkManager::setSubscription(uint32 clientId, uint32 serverId, uint32, bool subscribe, bool) {
    if (!subscribe)
        return;
    std::lock_guard guard(lock);
    auto client = endpoints.find(clientId);
    auto server = endpoints.find(serverId);
    if (client == endpoints.end() || !client->second->isLocal() || server == endpoints.end())
        return;
    Endpoint& endpoint = *server->second;
    if (endpoint.kind != Endpoint::kRemoteServer || endpoint.gone || !endpoint.peer)
        return;
    if (Connection* connection = connectionFor(*endpoint.peer, true))
        attach(*connection, clientId);
}

NetworkManager::Connection* NetworkManager::connectionFor(Peer& peer, bool mayReconnect) {
    if (peer.connection && !peer.connection->closed && peer.connection->closeRequest < 0)
        return peer.connection;
    if (!running || !mayReconnect || !peer.mayConnect || connections.size() >= kMaxConnections)
        return nullptr;
    auto connection = std::make_unique<Connection>();
    connection->number = ++lastConnection;
    connection->outgoing = true;
    connection->connecting = true;
    connection->peer = &peer;
    connection->peerInstance = peer.instance;
    connection->address = peer.address;
    connection->port = peer.port;
    connection->openedAt = now();
    Wire::appendHello(connection->out, {instance, settings.space});
    peer.connection = connection.get();
    pendingConnects.push_back(connection.get());
    connections[connection->number] = std::move(connection);
    wakeIoThread();
    return peer.connection;
}

void NetworkManager::attach(Connection& connection, uint32 localId) {
    if (!connection.attached.insert(localId).second)
        return;
    Wire::appendEndpointFrame(connection.out, Wire::FrameType::kAttach, localId);
    queueFrame(connection, nullptr, 0);
}

// Appends bytes (if any) behind what waits to be sent and writes as much as the socket takes.
void NetworkManager::queueFrame(Connection& connection, const uint8* data, std::size_t length) {
    if (length)
        connection.out.insert(connection.out.end(), data, data + length);
    if (connection.closed) {
        connection.out.clear();
        connection.outPos = 0;
        return;
    }
    if (connection.fd < 0) {
        if (!connection.outgoing) {  // fed without a socket: nobody reads the answers
            connection.out.clear();
            connection.outPos = 0;
        }
        return;
    }
    if (!connection.connecting)
        flushConnection(connection);
}

void NetworkManager::flushConnection(Connection& connection) {
    while (connection.outPos < connection.out.size()) {
        ssize_t n = send(connection.fd, connection.out.data() + connection.outPos,
                         connection.out.size() - connection.outPos, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            connection.outPos += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (connection.out.size() - connection.outPos > kMaxUnsentBytes) {
                // The peer does not read: give the connection up.
                if (connection.closeRequest < 0)
                    connection.closeRequest = kErrorConnectionLost;
                wakeIoThread();
            } else if (!connection.writeArmed) {
                epoll_event event{};
                event.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP;
                event.data.ptr = &connection;
                epoll_ctl(epollFd, EPOLL_CTL_MOD, connection.fd, &event);
                connection.writeArmed = true;
            }
            break;
        }
        if (connection.closeRequest < 0)
            connection.closeRequest = connection.outgoing ? kErrorConnectionLost : 0;
        wakeIoThread();
        break;
    }
    if (connection.outPos == connection.out.size()) {
        connection.out.clear();
        connection.outPos = 0;
        if (connection.out.capacity() > kMaxReaderKeep)
            std::vector<uint8>().swap(connection.out);
    } else if (connection.outPos > kMaxReaderKeep && connection.outPos * 2 > connection.out.size()) {
        connection.out.erase(connection.out.begin(),
                             connection.out.begin() + std::ptrdiff_t(connection.outPos));
        connection.outPos = 0;
    }
}

//------------------------------------------------------------------------------------------
// Events
//------------------------------------------------------------------------------------------

void NetworkManager::pushEvent(Event&& event) {
    queuedBytes += event.size;
    events.push_back(std::move(event));
    // Inside poll() the event is taken by the same call: no signal needed.
    if (!pollSignalled && !inPollService) {
        pollSignalled = true;
        uint64 one = 1;
        [[maybe_unused]] ssize_t written = write(pollEvent, &one, sizeof one);
    }
}

void NetworkManager::pushError(int32 code, const in_addr& address, uint16 port) {
    Event event;
    event.kind = Event::kError;
    event.error.size = sizeof(NetworkErrorRecord);
    event.error.code = code;
    copyText(event.error.address, sizeof event.error.address, addressText(address));
    event.error.port = port;
    event.error.local = isLoopback(address) ? 1 : 0;
    pushEvent(std::move(event));
}

void NetworkManager::pushReport(std::string text) {
    Event event;
    event.kind = Event::kReport;
    event.text = std::move(text);
    pushEvent(std::move(event));
}

int32 NetworkManager::poll() {
    if (inPoll)
        return 0;
    inPoll = true;
    lastPoll.store(nowMicroseconds(), std::memory_order_relaxed);
    // Read what the sockets hold now, so that a packet that woke the caller is delivered in
    // this call rather than after the I/O thread's turn.
    {
        std::lock_guard turn(ioTurn);
        if (epollFd >= 0) {
            inPollService = true;
            serviceSockets();
            inPollService = false;
        }
    }
    std::deque<Event> batch;
    {
        std::lock_guard guard(lock);
        batch.swap(events);
        if (pollSignalled) {
            uint64 value;
            [[maybe_unused]] ssize_t n = read(pollEvent, &value, sizeof value);
        }
        pollSignalled = false;
        queuedBytes = 0;
        for (auto& [number, connection] : connections)
            if (connection->paused) {
                wakeIoThread();
                break;
            }
    }
    int32 count = 0;
    PacketSource* source = reinterpret_cast<PacketSource*>(this);
    for (Event& event : batch) {
        switch (event.kind) {
            case Event::kPacket: {
                IPacketHandler* handler = nullptr;
                {
                    std::lock_guard guard(lock);
                    auto it = endpoints.find(event.id);
                    if (it != endpoints.end() && it->second->isLocal())
                        handler = it->second->handler;
                }
                if (handler) {
                    handler->onPacket(source, reinterpret_cast<const PacketHeader*>(event.data.get()));
                    count++;
                }
                break;
            }
            case Event::kAvailable: {
                ServiceText service;
                std::vector<IServerListener*> listeners;
                {
                    std::lock_guard guard(lock);
                    auto it = endpoints.find(event.id);
                    if (it == endpoints.end() || !discovering)
                        break;
                    it->second->delivered = true;
                    service = it->second->service;
                    if (event.target)
                        listeners.push_back(event.target);
                    else
                        listeners = serverListeners;
                }
                ServiceRecord record{sizeof(ServiceRecord),   0,
                                     service.name.c_str(),    service.category.c_str(),
                                     service.classId.c_str(), service.persistentId.c_str(),
                                     service.flags,           0};
                for (IServerListener* listener : listeners) {
                    listener->serverAvailable(event.id, record);
                    count++;
                }
                break;
            }
            case Event::kUnavailable:
            case Event::kChanged: {
                std::vector<IServerListener*> listeners;
                {
                    std::lock_guard guard(lock);
                    auto it = endpoints.find(event.id);
                    bool heard = event.delivered || (it != endpoints.end() && it->second->delivered);
                    if (event.kind == Event::kUnavailable && it != endpoints.end() && it->second->gone)
                        endpoints.erase(it);
                    if (heard)
                        listeners = serverListeners;
                }
                for (IServerListener* listener : listeners) {
                    if (event.kind == Event::kUnavailable)
                        listener->serverUnavailable(event.id);
                    else
                        listener->serverChanged(event.id);
                    count++;
                }
                break;
            }
            case Event::kError: {
                std::vector<INetworkErrorListener*> listeners;
                {
                    std::lock_guard guard(lock);
                    listeners = errorListeners;
                }
                for (INetworkErrorListener* listener : listeners) {
                    listener->errorReported(event.error);
                    count++;
                }
                break;
            }
            case Event::kReport:
                reportLine(event.text.c_str());
                break;
        }
    }
    inPoll = false;
    return count;
}

//------------------------------------------------------------------------------------------
// The I/O thread
//------------------------------------------------------------------------------------------

void NetworkManager::run() {
    epoll_event ready[64];
    int64 lastTimer = 0;
    for (;;) {
        // Sleep until something is ready; what is ready is looked at again with the turn,
        // since poll() may have handled it meanwhile.
        // While a caller polls, it reads the sockets when its descriptor wakes it, and the
        // thread sleeps until it is asked for something or the timers are due; when nobody
        // polls, the thread waits on the sockets itself.
        bool callerPolls = nowMicroseconds() - lastPoll.load(std::memory_order_relaxed) < kCallerPolls * 1000;
        if (callerPolls == threadWatchesSockets) {
            threadWatchesSockets = !callerPolls;
            epoll_event sockets{};
            sockets.events = threadWatchesSockets ? uint32(EPOLLIN) : 0u;
            sockets.data.ptr = &socketsTag;
            epoll_ctl(threadEpoll, EPOLL_CTL_MOD, epollFd, &sockets);
        }
        int count = epoll_wait(threadEpoll, ready, 64, kTimerStep);
        for (int i = 0; i < count; i++) {
            if (ready[i].data.ptr == &wakeTag) {
                uint64 value;
                [[maybe_unused]] ssize_t n = read(wakeEvent, &value, sizeof value);
            }
        }
        std::lock_guard turn(ioTurn);
        {
            std::lock_guard guard(lock);
            if (quit)
                break;
        }
        serviceSockets();
        int64 t = nowMicroseconds();
        if (t - lastTimer >= kTimerCheck * 1000) {
            lastTimer = t;
            std::lock_guard guard(lock);
            onTimer(t / 1000);
            eraseClosed();
        }
    }
}

// With the turn: handles what is ready on the sockets now, without waiting.
void NetworkManager::serviceSockets() {
    if (requested.exchange(false)) {
        std::lock_guard guard(lock);
        handleRequests();
    }
    // The usual case of a remote talking to one host, or a host with one client: read that
    // connection straight away, without asking epoll which socket woke the caller. When it
    // held nothing, something else did, and epoll is asked; the other sockets stay ready
    // (and keep the poll descriptor readable) until a later call.
    if (inPollService && readSoleConnection()) {
        cleanUpClosed();
        return;
    }
    epoll_event ready[64];
    int count = epoll_wait(epollFd, ready, 64, 0);
    for (int i = 0; i < count; i++) {
        void* tag = ready[i].data.ptr;
        if (tag == &listenTag) {
            onAccept();
        } else if (tag == &discoveryTag) {
            onDatagrams();
        } else {
            onConnectionEvent(static_cast<Connection*>(tag), ready[i].events);
        }
    }
    cleanUpClosed();
}

void NetworkManager::cleanUpClosed() {
    if (closedSome) {
        std::lock_guard guard(lock);
        eraseClosed();
    }
}

void NetworkManager::eraseClosed() {
    if (closedSome) {
        std::erase_if(connections, [](const auto& entry) { return entry.second->closed; });
        closedSome = false;
    }
}

bool NetworkManager::readSoleConnection() {
    Connection* sole = nullptr;
    {
        std::lock_guard guard(lock);
        if (connections.size() != 1)
            return false;
        Connection& connection = *connections.begin()->second;
        if (connection.closed || connection.connecting || connection.paused || connection.writeArmed ||
            connection.fd < 0)
            return false;
        sole = &connection;
    }
    return readConnection(sole);
}

void NetworkManager::handleRequests() {
    for (Connection* connection : pendingConnects)
        if (!connection->closed)
            beginConnect(*connection);
    pendingConnects.clear();
    bool resume = queuedBytes < kMaxQueuedBytes / 2;
    for (auto& [number, connection] : connections) {
        if (connection->closeRequest >= 0 && !connection->closed)
            closeConnection(connection.get(), connection->closeRequest, "closed");
        if (resume && connection->paused && !connection->closed && connection->fd >= 0) {
            connection->paused = false;
            epoll_event event{};
            event.events = EPOLLIN | EPOLLRDHUP | (connection->writeArmed ? uint32(EPOLLOUT) : 0u);
            event.data.ptr = connection.get();
            epoll_ctl(epollFd, EPOLL_CTL_MOD, connection->fd, &event);
        }
    }
    if (reopenDiscovery) {
        reopenDiscovery = false;
        // A fresh socket on the discovery port (the old one may have failed).
        int fresh = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fresh >= 0) {
            int one = 1;
            setsockopt(fresh, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
            setsockopt(fresh, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
            sockaddr_in bound{};
            socklen_t length = sizeof bound;
            getsockname(discoverySocket, reinterpret_cast<sockaddr*>(&bound), &length);
            epoll_event event{};
            event.events = EPOLLIN;
            event.data.ptr = &discoveryTag;
            if (bind(fresh, reinterpret_cast<sockaddr*>(&bound), sizeof bound) == 0 &&
                epoll_ctl(epollFd, EPOLL_CTL_ADD, fresh, &event) == 0) {
                epoll_ctl(epollFd, EPOLL_CTL_DEL, discoverySocket, nullptr);
                close(discoverySocket);
                discoverySocket = fresh;
            } else {
                close(fresh);
            }
        }
    }
}

void NetworkManager::onAccept() {
    for (;;) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        int fd =
            accept4(listenSocket, reinterpret_cast<sockaddr*>(&from), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        std::lock_guard guard(lock);
        if (connections.size() >= kMaxConnections ||
            (!(options & kOptionLan) && !isLoopback(from.sin_addr))) {
            close(fd);
            continue;
        }
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto connection = std::make_unique<Connection>();
        connection->number = ++lastConnection;
        connection->fd = fd;
        connection->address = from.sin_addr;
        connection->port = ntohs(from.sin_port);
        connection->openedAt = now();
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP;
        event.data.ptr = connection.get();
        if (epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &event) != 0) {
            close(fd);
            continue;
        }
        statistics.acceptedConnections++;
        connections[connection->number] = std::move(connection);
    }
}

void NetworkManager::beginConnect(Connection& connection) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        closeConnection(&connection, kErrorConnectionRefused, "no socket");
        return;
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr = connection.address;
    target.sin_port = htons(connection.port);
    connection.fd = fd;
    int result = connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target);
    if (result != 0 && errno != EINPROGRESS) {
        closeConnection(&connection, kErrorConnectionRefused, "connection refused");
        return;
    }
    epoll_event event{};
    event.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP;
    event.data.ptr = &connection;
    epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &event);
    connection.writeArmed = true;
    if (result == 0) {
        connection.connecting = false;
        flushConnection(connection);
    }
}

void NetworkManager::onConnectionEvent(Connection* connection, uint32 flags) {
    {
        std::lock_guard guard(lock);
        if (connection->closed)
            return;
        if (connection->connecting) {
            if (!(flags & (EPOLLOUT | EPOLLERR | EPOLLHUP)))
                return;
            int error = 0;
            socklen_t length = sizeof error;
            getsockopt(connection->fd, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error != 0 || (flags & (EPOLLERR | EPOLLHUP))) {
                closeConnection(connection, kErrorConnectionRefused, "connection refused");
                return;
            }
            connection->connecting = false;
        }
        if (flags & EPOLLOUT) {
            flushConnection(*connection);
            if (connection->outPos == connection->out.size() && connection->writeArmed &&
                !connection->closed) {
                epoll_event event{};
                event.events = EPOLLIN | EPOLLRDHUP;
                event.data.ptr = connection;
                epoll_ctl(epollFd, EPOLL_CTL_MOD, connection->fd, &event);
                connection->writeArmed = false;
            }
        }
    }
    if (flags & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR))
        readConnection(connection);
}

bool NetworkManager::readConnection(Connection* connection) {
    std::size_t budget = kReadBudget;
    bool took = false;
    while (budget > 0) {
        if (connection->closed)
            return true;
        {
            std::lock_guard guard(lock);
            if (queuedBytes > kMaxQueuedBytes) {
                // Nobody polls: stop reading until poll has taken the queue.
                connection->paused = true;
                epoll_event event{};
                event.events = connection->writeArmed ? uint32(EPOLLOUT) : 0u;
                event.data.ptr = connection;
                epoll_ctl(epollFd, EPOLL_CTL_MOD, connection->fd, &event);
                return took;
            }
        }
        // Read into the thread's buffer: a connection's reader grows with what arrives only.
        static thread_local std::vector<uint8> scratch(kReadChunk);
        ssize_t n = recv(connection->fd, scratch.data(), scratch.size(), 0);
        if (n > 0) {
            took = true;
            connection->reader.append(scratch.data(), std::size_t(n));
            budget -= std::min(budget, std::size_t(n));
            std::lock_guard guard(lock);
            if (!handleFrames(*connection))
                return true;
            if (std::size_t(n) < scratch.size())
                return true;  // drained; epoll tells when more comes
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return took;
        std::lock_guard guard(lock);
        // An incoming connection that ends is a client going away; a server connection that
        // ends is a lost connection.
        closeConnection(connection, connection->outgoing ? kErrorConnectionLost : 0, "connection lost");
        return true;
    }
    return took;
}

bool NetworkManager::handleFrames(Connection& connection) {
    Wire::Frame frame;
    for (;;) {
        if (connection.closed)
            return false;
        switch (connection.reader.next(frame)) {
            case Wire::FrameReader::kNeedMore:
                return true;
            case Wire::FrameReader::kMalformed:
                statistics.malformedFrames++;
                closeConnection(&connection, kErrorConnectionLost, "malformed frame");
                return false;
            case Wire::FrameReader::kFrame:
                if (!handleFrame(connection, frame)) {
                    statistics.malformedFrames++;
                    closeConnection(&connection, kErrorConnectionLost, "malformed frame");
                    return false;
                }
                break;
        }
    }
}

// False for a frame that must close the connection.
bool NetworkManager::handleFrame(Connection& connection, const Wire::Frame& frame) {
    if (!connection.helloReceived) {
        Wire::Hello hello;
        if (frame.type != Wire::FrameType::kHello || !Wire::decodeHello(frame.body, frame.length, hello) ||
            hello.space != settings.space)
            return false;
        if (connection.outgoing) {
            if (hello.instance != connection.peerInstance)
                return false;
        } else {
            connection.peerInstance = hello.instance;
            Wire::appendHello(connection.out, {instance, settings.space});
            queueFrame(connection, nullptr, 0);
        }
        connection.helloReceived = true;
        return true;
    }
    switch (frame.type) {
        case Wire::FrameType::kHello:
            return false;
        case Wire::FrameType::kAttach: {
            uint32 end;
            std::memcpy(&end, frame.body, 4);
            if (connection.outgoing || end == 0)
                return false;
            if (connection.clients.count(end))
                return true;
            if (connection.clients.size() >= kMaxAttachedEnds)
                return false;
            uint32 id = newId();
            auto endpoint = std::make_unique<Endpoint>();
            endpoint->kind = Endpoint::kRemoteClient;
            endpoint->connection = &connection;
            endpoint->remoteId = end;
            endpoints[id] = std::move(endpoint);
            connection.clients[end] = id;
            return true;
        }
        case Wire::FrameType::kDetach: {
            uint32 end;
            std::memcpy(&end, frame.body, 4);
            if (connection.outgoing)
                return false;
            auto it = connection.clients.find(end);
            if (it != connection.clients.end()) {
                endpoints.erase(it->second);
                connection.clients.erase(it);
            }
            return true;
        }
        case Wire::FrameType::kPacket:
            break;
    }

    if (Wire::checkRecord(frame.body, frame.length) != Wire::RecordCheck::kOk)
        return false;
    PacketHeader header;
    std::memcpy(&header, frame.body, sizeof header);
    uint32 sender = 0;
    bool deliverable = false;
    auto to = endpoints.find(header.receiver);
    if (connection.outgoing) {
        // From a server of the peer to one of our ends that talks on this connection.
        if (connection.peer) {
            auto it = connection.peer->servers.find(header.sender);
            if (it != connection.peer->servers.end())
                sender = it->second;
        }
        deliverable = sender && to != endpoints.end() && to->second->isLocal() &&
                      connection.attached.count(header.receiver);
    } else {
        // From an end the peer attached to one of our announced servers.
        auto it = connection.clients.find(header.sender);
        if (it != connection.clients.end())
            sender = it->second;
        deliverable = sender && to != endpoints.end() && to->second->kind == Endpoint::kLocalServer &&
                      to->second->announced;
    }
    if (!deliverable) {
        statistics.droppedPackets++;
        return true;
    }
    Event event;
    event.kind = Event::kPacket;
    event.id = header.receiver;
    event.size = frame.length;
    event.data.reset(new uint8[frame.length]);
    std::memcpy(event.data.get(), frame.body, frame.length);
    std::memcpy(event.data.get() + 8, &sender, 4);
    if (carriesPayload(header.code)) {
        uint64 address = uint64(uintptr_t(event.data.get() + header.size));
        std::memcpy(event.data.get() + kPayloadAddressOffset, &address, 8);
    }
    pushEvent(std::move(event));
    return true;
}

void NetworkManager::closeConnection(Connection* connection, int32 errorCode, const char* why) {
    if (connection->closed)
        return;
    connection->closed = true;
    closedSome = true;
    if (connection->fd >= 0) {
        if (epollFd >= 0)
            epoll_ctl(epollFd, EPOLL_CTL_DEL, connection->fd, nullptr);
        if (errorCode && !connection->outgoing) {
            linger abort{1, 0};  // reset a peer that sent garbage
            setsockopt(connection->fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        }
        close(connection->fd);
        connection->fd = -1;
    }
    if (connection->outgoing) {
        if (connection->peer) {
            if (connection->peer->connection == connection)
                connection->peer->connection = nullptr;
            connection->peer->mayConnect = false;
        }
    } else {
        for (auto& [end, id] : connection->clients)
            endpoints.erase(id);
        connection->clients.clear();
    }
    if (errorCode > 0) {
        pushError(errorCode, connection->address, connection->port);
        pushReport("connection " + addressText(connection->address) + ":" + std::to_string(connection->port) +
                   " " + (why ? why : "closed"));
    }
    connection->out.clear();
    connection->outPos = 0;
    connection->attached.clear();
}

//------------------------------------------------------------------------------------------
// Discovery (I/O thread)
//------------------------------------------------------------------------------------------

void NetworkManager::onDatagrams() {
    uint8 buffer[Wire::kMaxDatagramSize + 1];
    for (int i = 0; i < 256; i++) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        ssize_t n =
            recvfrom(discoverySocket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0)
            return;
        std::lock_guard guard(lock);
        handleDatagram(buffer, std::size_t(n), from);
    }
}

void NetworkManager::feedDatagram(const uint8* data, std::size_t length) {
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::lock_guard guard(lock);
    handleDatagram(data, length, from);
}

void NetworkManager::handleDatagram(const uint8* data, std::size_t length, const sockaddr_in& from) {
    Wire::Datagram datagram;
    if (!Wire::decodeDatagram(data, length, datagram) || datagram.space != settings.space ||
        (!(options & kOptionLan) && !isLoopback(from.sin_addr))) {
        statistics.ignoredDatagrams++;
        return;
    }
    if (datagram.instance == instance)
        return;
    int64 t = now();
    if (datagram.kind == Wire::DatagramKind::kQuery) {
        if (t - lastQueryAnswer >= kQueryAnswerGap) {
            lastQueryAnswer = t;
            for (auto& [id, endpoint] : endpoints)
                if (endpoint->kind == Endpoint::kLocalServer && endpoint->announced)
                    announce(id, *endpoint, Wire::DatagramKind::kAnnounce);
        }
        return;
    }
    if (!discovering)
        return;
    auto found = peers.find(datagram.instance);
    if (datagram.kind == Wire::DatagramKind::kGoodbye) {
        if (found == peers.end())
            return;
        auto server = found->second->servers.find(datagram.serverId);
        if (server == found->second->servers.end())
            return;
        auto endpoint = endpoints.find(server->second);
        if (endpoint != endpoints.end()) {
            endpoint->second->gone = true;
            Event event;
            event.kind = Event::kUnavailable;
            event.id = server->second;
            pushEvent(std::move(event));
        }
        found->second->servers.erase(server);
        return;
    }

    std::size_t remoteServers = 0;
    for (auto& [key, peer] : peers)
        remoteServers += peer->servers.size();
    if (found == peers.end()) {
        if (remoteServers >= kMaxRemoteServers)
            return;
        auto peer = std::make_unique<Peer>();
        peer->instance = datagram.instance;
        peer->address = from.sin_addr;
        peer->port = datagram.port;
        found = peers.emplace(datagram.instance, std::move(peer)).first;
    }
    Peer& peer = *found->second;
    peer.mayConnect = true;
    if (peer.address.s_addr != from.sin_addr.s_addr || peer.port != datagram.port) {
        if (peer.connection && peer.connection->closeRequest < 0) {
            peer.connection->closeRequest = 0;
            wakeIoThread();
        }
        peer.address = from.sin_addr;
        peer.port = datagram.port;
    }
    ServiceText service{datagram.name, datagram.category, datagram.classId, datagram.persistentId,
                        datagram.flags};
    auto server = peer.servers.find(datagram.serverId);
    if (server == peer.servers.end()) {
        if (remoteServers >= kMaxRemoteServers)
            return;
        uint32 id = newId();
        auto endpoint = std::make_unique<Endpoint>();
        endpoint->kind = Endpoint::kRemoteServer;
        endpoint->peer = &peer;
        endpoint->remoteId = datagram.serverId;
        endpoint->lastHeard = t;
        endpoint->hostName = datagram.hostName;
        endpoint->port = datagram.port;
        endpoint->service = std::move(service);
        endpoints[id] = std::move(endpoint);
        peer.servers[datagram.serverId] = id;
        Event event;
        event.kind = Event::kAvailable;
        event.id = id;
        pushEvent(std::move(event));
        return;
    }
    Endpoint& endpoint = *endpoints[server->second];
    endpoint.lastHeard = t;
    if (!(endpoint.service == service) || endpoint.hostName != datagram.hostName ||
        endpoint.port != datagram.port) {
        endpoint.service = std::move(service);
        endpoint.hostName = datagram.hostName;
        endpoint.port = datagram.port;
        Event event;
        event.kind = Event::kChanged;
        event.id = server->second;
        pushEvent(std::move(event));
    }
}

void NetworkManager::onTimer(int64 t) {
    if (t - lastAnnounce >= kAnnouncePeriod) {
        lastAnnounce = t;
        for (auto& [id, endpoint] : endpoints)
            if (endpoint->kind == Endpoint::kLocalServer && endpoint->announced)
                announce(id, *endpoint, Wire::DatagramKind::kAnnounce);
    }
    if (discovering) {
        for (auto& [id, endpoint] : endpoints) {
            if (endpoint->kind != Endpoint::kRemoteServer || endpoint->gone ||
                t - endpoint->lastHeard < kServerTimeout)
                continue;
            endpoint->gone = true;
            if (endpoint->peer)
                endpoint->peer->servers.erase(endpoint->remoteId);
            Event event;
            event.kind = Event::kUnavailable;
            event.id = id;
            pushEvent(std::move(event));
        }
        // A peer without servers is forgotten, with its connection.
        for (auto it = peers.begin(); it != peers.end();) {
            Peer& peer = *it->second;
            if (!peer.servers.empty()) {
                ++it;
                continue;
            }
            for (auto& [id, endpoint] : endpoints)
                if (endpoint->peer == &peer)
                    endpoint->peer = nullptr;
            if (peer.connection) {
                peer.connection->peer = nullptr;
                if (!peer.connection->closed)
                    closeConnection(peer.connection, 0, nullptr);
            }
            it = peers.erase(it);
        }
    }
    for (auto& [number, connection] : connections)
        if (!connection->outgoing && !connection->helloReceived && connection->fd >= 0 &&
            t - connection->openedAt >= kHelloTimeout)
            closeConnection(connection.get(), 0, nullptr);
}

//------------------------------------------------------------------------------------------
// Connections without a socket
//------------------------------------------------------------------------------------------

uint32 NetworkManager::feedIncoming(uint32 number, const uint8* data, std::size_t length) {
    std::lock_guard turn(ioTurn);
    std::lock_guard guard(lock);
    Connection* connection = nullptr;
    if (number == 0) {
        auto fresh = std::make_unique<Connection>();
        fresh->number = ++lastConnection;
        fresh->address.s_addr = htonl(INADDR_LOOPBACK);
        fresh->openedAt = now();
        connection = fresh.get();
        connections[fresh->number] = std::move(fresh);
    } else {
        auto it = connections.find(number);
        if (it == connections.end() || it->second->fd >= 0 || it->second->outgoing)
            return 0;
        connection = it->second.get();
    }
    if (!connection->closed) {
        connection->reader.append(data, length);
        handleFrames(*connection);
    }
    if (connection->closed) {
        connections.erase(connection->number);
        return 0;
    }
    return connection->number;
}

void NetworkManager::closeIncoming(uint32 number) {
    std::lock_guard guard(lock);
    auto it = connections.find(number);
    if (it == connections.end() || it->second->fd >= 0 || it->second->outgoing)
        return;
    closeConnection(it->second.get(), 0, nullptr);
    connections.erase(it);
}

}  // namespace Nembra
