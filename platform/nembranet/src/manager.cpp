// The network manager: settings, start and stop, the clock, ends and sending, and the I/O
// thread's loop.
#include "manager.h"

#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <random>

#include "parts.h"

namespace Nembra {

//------------------------------------------------------------------------------------------
// Construction and settings
//------------------------------------------------------------------------------------------

NetworkManager::Settings NetworkManager::Settings::fromEnvironment() {
    // Starts from the defaults and replaces the port only by a usable value; a bad one is passed
    // over without a report.
    Settings settings;
    if (const char* port = std::getenv("NEMBRA_DISCOVERY_PORT")) {
        char* end = nullptr;
        long value = std::strtol(port, &end, 10);
        // The whole text must be a number from 1 to 65535: "4700x" stops at the x and is refused,
        // and so are an empty text and 70000.
        if (end != port && *end == 0 && value > 0 && value < 65536)
            settings.discoveryPort = uint16(value);
    }
    // A longer namespace is cut to the maximum rather than refused.
    if (const char* space = std::getenv("NEMBRA_NAMESPACE"))
        settings.space.assign(space, std::min<std::size_t>(std::strlen(space), Wire::kMaxNamespaceLength));
    return settings;
}

// Makes the descriptors that last as long as the manager; the sockets and the thread come with
// start(). pollSet is what the caller waits on: it holds pollEvent for queued events and, while
// running, the sockets' epoll. A failure here shows when start() checks the descriptors.
NetworkManager::NetworkManager(const Settings& settings)
    : settings(settings),
      wakeEvent(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      pollEvent(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      pollSet(epoll_create1(EPOLL_CLOEXEC)) {
    std::random_device random;
    // Zero is drawn again, so instance is nonzero from here on.
    while (instance == 0)
        instance = (uint64(random()) << 32) ^ random();
    epoll_event event{};
    event.events = EPOLLIN;
    if (pollSet.isOpen() && pollEvent.isOpen())
        epoll_ctl(pollSet.get(), EPOLL_CTL_ADD, pollEvent.get(), &event);
    localName = announcedHostName();
    lastQueryAnswer = lastAnnounce = kNever;
}

NetworkManager::~NetworkManager() {
    stop();
}

// The computer's name when it can be announced, else "localhost".
std::string NetworkManager::announcedHostName() const {
    // gethostname is offered one byte less than the buffer has, so the text ends in a zero even
    // when the name was cut.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0 && host[0]) {
        std::size_t n = std::strlen(host);
        if (n <= Wire::kMaxHostName && Wire::isValidUtf8(host, n))
            return host;
    }
    return "localhost";
}

// Counts up instead of looking for the lowest free id, so a freed id is not soon given again and
// late events for it find no endpoint. Zero is skipped when the counter overflows: after
// 4294967295 comes 1, if that is free. The caller holds the lock.
uint32 NetworkManager::newId() {
    do {
        ++lastId;
    } while (lastId == 0 || endpoints.count(lastId));
    return lastId;
}

void NetworkManager::setLocalName(const char* name) {
    std::lock_guard guard(lock);
    std::size_t n = name ? std::strlen(name) : 0;
    // A null, empty, overlong or non-UTF-8 name is ignored without a report, and the old one
    // stays.
    if (n > 0 && n <= Wire::kMaxHostName && Wire::isValidUtf8(name, n))
        localName.assign(name, n);
}

void NetworkManager::setOption(int32 option) {
    std::lock_guard guard(lock);
    // Options are added, not replaced; reset() clears them.
    options |= option & kOptionThisMachine;
}

tresult NetworkManager::setNetworkScope(int32 newScope) {
    if (newScope != kScopeThisMachine && newScope != kScopeLocalNetwork)
        return kInvalidArgument;
    int32 port = 0;
    {
        std::lock_guard guard(lock);
        // Compared before scope is overwritten. While stopped, the new scope is just remembered
        // for the next start.
        bool rebind = running && newScope != scope;
        scope = newScope;
        if (!rebind)
            return kResultOk;
        port = requestedPort;
    }
    // The sockets are bound anew; published servers stay.
    stop();
    // stop() and start() take the turn and the lock themselves, and stop() joins a thread that
    // needs both, so the lock is released before them. The port asked for is used again, not the
    // one bound: after a request for 0 the new port may differ. If start() fails, the manager
    // stays stopped with the new scope.
    return start(0, port, 0);
}

uint16 NetworkManager::getListenPort() {
    std::lock_guard guard(lock);
    return sockets.listenPort;
}

NetworkManager::Statistics NetworkManager::getStatistics() {
    std::lock_guard guard(lock);
    return statistics;
}

std::size_t NetworkManager::getQueuedEventCount() {
    std::lock_guard guard(lock);
    return events.size();
}

int64 NetworkManager::getNextTimerTime() {
    std::lock_guard guard(lock);
    // Worked out afresh, since timerDue may lie earlier than the true time.
    return computeTimerDue();
}

// Returns false when the limit passes first. The count is what is queued at the moment, not what
// has arrived in total.
bool NetworkManager::waitForQueuedEvents(std::size_t count, int64 limitMs) {
    std::unique_lock guard(lock);
    return eventsQueued.wait_for(guard, std::chrono::milliseconds(limitMs),
                                 [&] { return events.size() >= count; });
}

bool NetworkManager::waitForPausedConnection(int64 limitMs) {
    std::unique_lock guard(lock);
    return eventsQueued.wait_for(guard, std::chrono::milliseconds(limitMs), [&] {
        return std::any_of(connections.begin(), connections.end(),
                           [](const auto& entry) { return entry.second.paused; });
    });
}

std::size_t NetworkManager::getOpenConnectionCount() {
    std::lock_guard guard(lock);
    std::size_t count = 0;
    // Closed connections can stay in the table until they are erased, so its size would count too
    // many.
    for (auto& [number, connection] : connections)
        count += connection.isOpen();
    return count;
}

std::size_t NetworkManager::getConnectionLimit() {
    std::lock_guard guard(lock);
    return connectionLimit;
}

std::size_t NetworkManager::getUnsentBytes() {
    std::lock_guard guard(lock);
    std::size_t bytes = 0;
    // What lies before outPos in out is already sent: with 1000 bytes in out, outPos at 400 and
    // 250 bytes waiting, this connection adds 850.
    for (auto& [number, connection] : connections)
        bytes += connection.out.size() - connection.outPos + connection.waitingBytes;
    return bytes;
}

std::size_t NetworkManager::getHeldFrameBytes() {
    std::lock_guard guard(lock);
    return heldFrameBytes;
}

std::size_t NetworkManager::getIncomingHeldBytes() {
    std::lock_guard guard(lock);
    return incomingHeldBytes;
}

//------------------------------------------------------------------------------------------
// The clock
//------------------------------------------------------------------------------------------

void NetworkManager::setTime(int64 milliseconds) {
    moveClock(milliseconds);
}

void NetworkManager::advanceTime(int64 milliseconds) {
    moveClock(clock.now() + milliseconds);
}

void NetworkManager::useSystemClock() {
    std::lock_guard guard(lock);
    clock.useSystemClock();
    // Due times of the manual clock mean nothing now: the thread looks at the timers at once.
    timerDue = INT64_MIN;
    // The nudge ends the present wait, whose length was worked out for the manual clock.
    if (running)
        nudgeIoThread();
}

void NetworkManager::moveClock(int64 to) {
    // The turn is taken before the lock, here as in start(), reset() and run(); the opposite order
    // could deadlock with them. serviceSockets() needs the turn but takes the lock itself, so it
    // runs before the lock is taken.
    std::lock_guard turn(ioTurn);
    // What arrived before the clock moves counts as arrived before.
    if (sockets.epoll.isOpen())
        serviceSockets();
    std::lock_guard guard(lock);
    clock.setTime(to);
    // The time-outs run within this call, so setTime() returns with their effects done.
    onTimer(to);
    eraseClosed();
}

//------------------------------------------------------------------------------------------
// Start and stop
//------------------------------------------------------------------------------------------

tresult NetworkManager::start(int32 startOptions, int32 port, int32) {
    std::lock_guard turn(ioTurn);
    std::lock_guard guard(lock);
    // A second start while running succeeds without looking at its options or port.
    if (running)
        return kResultOk;
    if (!pollSet.isOpen() || !pollEvent.isOpen() || !wakeEvent.isOpen() || port < 0 || port > 65535)
        return kResultFailed;
    options |= startOptions & kOptionThisMachine;
    requestedPort = port;
    connectionLimit = limitConnections(raiseDescriptorLimit());
    // The sockets are opened into a local set and moved into place once complete, so a failure
    // leaves the member untouched.
    Sockets opened;
    if (!openSockets(opened)) {
        if (opened.epoll.isOpen())
            epoll_ctl(pollSet.get(), EPOLL_CTL_DEL, opened.epoll.get(), nullptr);
        return kResultFailed;
    }
    sockets = std::move(opened);
    running = true;
    quit = false;
    lastAnnounce = kNever;
    // Needs running to be set, because computeTimerDue() counts announcements just while running.
    // The thread starts last, when the state it reads is in place.
    timerDue = computeTimerDue();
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
    // Joined without the turn or the lock, because run() needs both before it sees quit. For the
    // same reason stop() cannot be called from the I/O thread, which would wait for itself.
    ioThread.join();
    std::lock_guard turn(ioTurn);
    std::lock_guard guard(lock);
    for (auto& [number, connection] : connections)
        closeConnection(&connection, 0, nullptr);
    connections.clear();
    // These are pointers into connections, so they must go together with it.
    pendingConnects.clear();
    carryOver.clear();
    heldFrameBytes = 0;
    incomingHeldBytes = 0;
    discovering = false;
    forgetRemoteServers();
    closeSockets();
    // The event queue is left alone: what was queued before the stop is still there for poll().
    running = false;
}

// stop() returns early when nothing runs, so the tables are cleared here whether or not it did its
// work. lastId is not set back, so new ends do not soon get ids that were given out before.
void NetworkManager::reset() {
    stop();
    std::lock_guard turn(ioTurn);
    std::lock_guard guard(lock);
    connections.clear();
    endpoints.clear();
    handlerIds.clear();
    peers.clear();
    listedByAddress.clear();
    listedBySource.clear();
    listedRemote = 0;
    unlisted.clear();
    unlistedOrder.clear();
    sourceBudgets.clear();
    lastBudgetSweep = 0;
    events.clear();
    // Tells a poll() that is still delivering that its batch dates from before; putBack() then
    // drops the rest.
    resets++;
    queuedBytes = 0;
    heldFrameBytes = 0;
    incomingHeldBytes = 0;
    // The queue is empty now, so the pending signal is read away; otherwise the caller would wake
    // for nothing.
    if (pollSignalled) {
        uint64 value;
        [[maybe_unused]] ssize_t n = read(pollEvent.get(), &value, sizeof value);
        pollSignalled = false;
    }
    serverListeners.clear();
    errorListeners.clear();
    statistics = {};
    options = 0;
    scope = kScopeThisMachine;
    localName = announcedHostName();
    lastQueryAnswer = lastAnnounce = kNever;
    reopenDiscovery = false;
    closedSome = false;
    sendBatches = 0;
    heldConnections.clear();
    recordingFedWrites = false;
    clock.useSystemClock();
    timerDue = INT64_MAX;
}

// Fills opened step by step and returns at the first failed step it checks, leaving start() to
// drop what was opened so far. Socket options and group memberships are set without a check, so a
// refused one does not stop the start.
bool NetworkManager::openSockets(Sockets& opened) {
    const bool lan = isLocalNetwork();
    opened.reserve = Descriptor(open("/dev/null", O_RDONLY | O_CLOEXEC));
    opened.epoll = Descriptor(epoll_create1(EPOLL_CLOEXEC));
    if (!opened.epoll.isOpen())
        return false;
    // The caller's descriptor becomes readable with the sockets too.
    epoll_event nested{};
    nested.events = EPOLLIN;
    if (epoll_ctl(pollSet.get(), EPOLL_CTL_ADD, opened.epoll.get(), &nested) != 0) {
        // Dropped here so that start() does not try to remove from pollSet an epoll that was not
        // added.
        opened.epoll = Descriptor();
        return false;
    }
    // The I/O thread's own set: its wake-up, and the sockets' set for when nobody polls.
    opened.threadEpoll = Descriptor(epoll_create1(EPOLL_CLOEXEC));
    if (!opened.threadEpoll.isOpen())
        return false;
    epoll_event event{};
    event.events = EPOLLIN;
    // The tags serve by address alone. In the sockets' set, a pointer that is neither listenTag
    // nor discoveryTag is taken for a Connection.
    event.data.ptr = &wakeTag;
    if (epoll_ctl(opened.threadEpoll.get(), EPOLL_CTL_ADD, wakeEvent.get(), &event) != 0)
        return false;
    epoll_event socketSet{};
    socketSet.events = EPOLLIN;
    socketSet.data.ptr = &socketsTag;
    if (epoll_ctl(opened.threadEpoll.get(), EPOLL_CTL_ADD, opened.epoll.get(), &socketSet) != 0)
        return false;
    // Must agree with the EPOLLIN registered just above; run() changes both together.
    opened.threadWatchesSockets = true;

    // Published servers are reached on one listening socket.
    opened.listen = Descriptor(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!opened.listen.isOpen())
        return false;
    int one = 1;
    // Lets the port be bound again while old connections on it linger in TIME_WAIT.
    setsockopt(opened.listen.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16(requestedPort));
    address.sin_addr.s_addr = htonl(lan ? INADDR_ANY : INADDR_LOOPBACK);
    if (bind(opened.listen.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(opened.listen.get(), SOMAXCONN) != 0)
        return false;
    // For port 0 the system has picked one, so the real number is asked back from the socket.
    socklen_t length = sizeof address;
    getsockname(opened.listen.get(), reinterpret_cast<sockaddr*>(&address), &length);
    opened.listenPort = ntohs(address.sin_port);
    event.data.ptr = &listenTag;
    if (epoll_ctl(opened.epoll.get(), EPOLL_CTL_ADD, opened.listen.get(), &event) != 0)
        return false;

    // Datagrams go out from their own socket: to the loopback broadcast address, or to the
    // multicast group on the local network.
    opened.send = Descriptor(socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!opened.send.isOpen())
        return false;
    sockaddr_in& target = opened.discoveryTarget;
    target = {};
    target.sin_family = AF_INET;
    target.sin_port = htons(settings.discoveryPort);
    // The programs of this machine that look on loopback only hear a program of the local
    // network too: its datagrams also go to the loopback broadcast address, from a socket of
    // their own (a machine without a multicast route still has that one).
    auto openLoopbackSender = [&](Descriptor& sender) {
        sender = Descriptor(socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (!sender.isOpen())
            return false;
        // Without this option the system refuses to send to a broadcast address.
        setsockopt(sender.get(), SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        // Binding to loopback gives the datagrams a loopback source address.
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return bind(sender.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
    };
    if (lan) {
        // A ttl of 1 keeps the datagrams from passing a router; the loop option lets other
        // programs on this machine hear them.
        unsigned char ttl = 1, loop = 1;
        setsockopt(opened.send.get(), IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
        setsockopt(opened.send.get(), IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
        target.sin_addr.s_addr = htonl(kLanGroup);
        if (!openLoopbackSender(opened.sendLoopback))
            return false;
    } else {
        opened.send = Descriptor();
        if (!openLoopbackSender(opened.send))
            return false;
        target.sin_addr.s_addr = htonl(0x7FFFFFFF);  // 127.255.255.255
    }

    // Every program on the machine listens on the discovery port.
    opened.discovery = Descriptor(socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!opened.discovery.isOpen())
        return false;
    // Both options must be set before bind, or a second program could not share the port.
    setsockopt(opened.discovery.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    setsockopt(opened.discovery.get(), SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    int receiveBuffer = kDiscoveryReceiveBuffer;
    setsockopt(opened.discovery.get(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_port = htons(settings.discoveryPort);
    // On loopback the socket is bound to the broadcast address itself, which target holds by now,
    // and so takes in just what is sent there. On the local network it is bound to any address, to
    // receive the group's datagrams and the loopback broadcasts alike.
    bound.sin_addr.s_addr = lan ? htonl(INADDR_ANY) : target.sin_addr.s_addr;
    if (bind(opened.discovery.get(), reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0)
        return false;
    if (lan) {
        ifaddrs* list = nullptr;
        if (getifaddrs(&list) == 0) {
            std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> interfaces(list, freeifaddrs);
            for (ifaddrs* i = interfaces.get(); i; i = i->ifa_next) {
                // ifa_addr can be null for an interface without an address, so it is tested first.
                // The group is joined on each interface that is up, multicast-capable and not
                // loopback; one with two IPv4 addresses is listed twice, and a refused second join
                // is ignored.
                if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP) ||
                    !(i->ifa_flags & IFF_MULTICAST) || (i->ifa_flags & IFF_LOOPBACK))
                    continue;
                ip_mreq membership{};
                membership.imr_multiaddr.s_addr = htonl(kLanGroup);
                membership.imr_interface = reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr;
                setsockopt(opened.discovery.get(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership,
                           sizeof membership);
            }
        }
    }
    event.data.ptr = &discoveryTag;
    return epoll_ctl(opened.epoll.get(), EPOLL_CTL_ADD, opened.discovery.get(), &event) == 0;
}

void NetworkManager::closeSockets() {
    // pollSet outlives the sockets, so their epoll is taken out of it before it is dropped.
    if (sockets.epoll.isOpen())
        epoll_ctl(pollSet.get(), EPOLL_CTL_DEL, sockets.epoll.get(), nullptr);
    sockets = Sockets();
}

void NetworkManager::wakeIoThread() {
    // Set before the write, so that the woken thread finds it. If poll() reaches serviceSockets()
    // first, it handles the requests and the thread finds the flag down.
    requested = true;
    nudgeIoThread();
}

// Only wakes the thread: it looks at its timers again.
void NetworkManager::nudgeIoThread() {
    uint64 one = 1;
    // Writes add up in the eventfd's counter and one read takes them all, so several nudges can
    // end in a single wake-up.
    [[maybe_unused]] ssize_t written = write(wakeEvent.get(), &one, sizeof one);
}

//------------------------------------------------------------------------------------------
// Ends
//------------------------------------------------------------------------------------------

tresult NetworkManager::publish(uint32* serverId, IPacketHandler* server, const ServiceRecord* record,
                                int32 flags) {
    // A record that states a larger size is accepted; the fields known here are read from it.
    if (!serverId || !server || !record || record->size < sizeof(ServiceRecord))
        return kInvalidArgument;
    // Announcing is its own flag: "this program only" and announcing exclude each other.
    if ((flags & ~(kPublishThisProgram | kPublishAnnounce)) != 0 ||
        (flags & (kPublishThisProgram | kPublishAnnounce)) == (kPublishThisProgram | kPublishAnnounce))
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
    // A null text counts as empty. The texts are checked and copied before the lock is taken and
    // an id is given, so a refused record leaves nothing behind.
    for (auto& t : texts) {
        std::size_t n = t.text ? std::strlen(t.text) : 0;
        if (n > t.maximum || !Wire::isValidUtf8(t.text ? t.text : "", n))
            return kInvalidArgument;
        t.out->assign(t.text ? t.text : "", n);
    }
    service.flags = record->flags;

    std::lock_guard guard(lock);
    // handlerIds is keyed by the handler, so one object can have one end, be it a server or a
    // packet handler.
    if (handlerIds.count(server))
        return kInvalidArgument;
    uint32 id = newId();
    Endpoint& endpoint = endpoints[id];
    endpoint.kind = Endpoint::kLocalServer;
    endpoint.handler = server;
    endpoint.announced = (flags & kPublishAnnounce) != 0;
    endpoint.service = std::move(service);
    // While stopped, the announcement is left to onTimer() after the next start. The due time is
    // noted because this may be the first announced server, in which case the timers had no
    // announcement to wait for.
    if (running && endpoint.announced) {
        announce(id, endpoint, Wire::DatagramKind::kAnnounce);
        noteTimerDue(lastAnnounce + kAnnouncePeriod);
    }
    handlerIds[server] = id;
    *serverId = id;
    // A program that is discovering hears of its own server through the queue as well, announced
    // or not.
    if (discovering)
        pushEvent(Event::about(Event::kAvailable, id));
    return kResultOk;
}

tresult NetworkManager::unpublish(IPacketHandler* server) {
    std::lock_guard guard(lock);
    auto it = handlerIds.find(server);
    if (it == handlerIds.end())
        return kResultFalse;
    uint32 id = it->second;
    Endpoint& endpoint = endpoints[id];
    if (endpoint.kind != Endpoint::kLocalServer)
        return kInvalidArgument;
    // The goodbye is made from the endpoint, so it goes out before the erase below.
    if (running && endpoint.announced)
        announce(id, endpoint, Wire::DatagramKind::kGoodbye);
    // If the server's kAvailable is still queued, no end is reported: poll() will find no endpoint
    // for it and drop that event too.
    if (endpoint.delivered) {
        Event event = Event::about(Event::kUnavailable, id);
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
    Endpoint& endpoint = endpoints[newEnd];
    endpoint.kind = Endpoint::kLocalHandler;
    endpoint.handler = handler;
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
    // A published server has to go through unpublish(), which also says goodbye and reports its
    // end.
    if (endpoints[id].kind != Endpoint::kLocalHandler)
        return kInvalidArgument;
    for (auto& [number, connection] : connections) {
        // The erase comes first in the test, so the id leaves closed connections too; the detach
        // frame goes just to those not closed.
        if (connection.attached.erase(id) && !connection.closed) {
            std::vector<uint8> frame;
            Wire::appendEndpointFrame(frame, Wire::FrameType::kDetach, id);
            queueFrame(connection, frame.data(), frame.size());
        }
    }
    endpoints.erase(id);
    handlerIds.erase(it);
    return kResultOk;
}

// Besides answering, this marks a remote client's connection as a subscriber's, so the call is not
// a pure question. A remote client counts as local when its connection comes from a loopback
// address.
bool NetworkManager::isLocalClient(uint32 clientId) {
    std::lock_guard guard(lock);
    auto it = endpoints.find(clientId);
    if (it == endpoints.end())
        return false;
    const Endpoint& endpoint = it->second;
    if (endpoint.isLocal())
        return true;
    // A server asks when the client subscribes: its connection is a subscriber's from now on,
    // and may carry a subscriber's frames.
    if (endpoint.kind == Endpoint::kRemoteClient && endpoint.connection) {
        // Kept from the first question; later ones must not move the time or the frame count.
        if (!endpoint.connection->subscribed) {
            endpoint.connection->subscribedAt = clock.now();
            endpoint.connection->framesBeforeSubscribing = endpoint.connection->completedFrames;
        }
        // Read before the flag is set, so that noteSubscriber() runs on the first question and not
        // on later ones.
        const bool subscribing = !endpoint.connection->subscribed;
        endpoint.connection->subscribed = true;
        endpoint.connection->reader.setLimits(kMaxClientPacketBytes, kIncomingReaderPage);
        if (subscribing)
            noteSubscriber(*endpoint.connection);
    }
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
    if (from == endpoints.end() || !from->second.isLocal())
        return kInvalidArgument;
    auto to = endpoints.find(packet->receiver);
    // An unknown receiver is not the caller's mistake, as an end may vanish at any time: the
    // packet is counted as dropped and the result is kResultFalse, not kInvalidArgument.
    if (to == endpoints.end()) {
        statistics.droppedPackets++;
        return kResultFalse;
    }
    Endpoint& receiver = to->second;
    const uint8* record = reinterpret_cast<const uint8*>(packet);
    const bool payload = carriesPayload(packet->code);

    if (receiver.isLocal()) {
        // In this program: a copy through the event queue.
        Event event = Event::about(Event::kPacket, packet->receiver);
        uint32 length = payload ? Wire::getPayloadLength(record) : 0;
        // The record comes first and its payload right behind: a packet of 64 bytes with a payload
        // of 100 makes 164 bytes, with the payload at offset 64.
        event.data.reserve(packet->size + length);
        event.data.assign(record, record + packet->size);
        if (payload) {
            uint64 address;
            std::memcpy(&address, record + kPayloadAddressOffset, 8);
            const uint8* bytes = reinterpret_cast<const uint8*>(uintptr_t(address));
            if (length)
                event.data.insert(event.data.end(), bytes, bytes + length);
            // The copied record must point at its own payload, because the sender's may be gone by
            // the time poll() delivers. The address is taken after the insert, which could have
            // moved the buffer; moving the event afterwards keeps the buffer where it is.
            uint64 copy = uint64(uintptr_t(event.data.data() + packet->size));
            std::memcpy(event.data.data() + kPayloadAddressOffset, &copy, 8);
        }
        pushEvent(std::move(event));
        return kResultOk;
    }

    Connection* connection = nullptr;
    // For a remote server the connection belongs to its peer, and the sender is attached to it
    // before the packet is queued. A remote client is answered over the connection it is tied to;
    // none is looked up for it.
    if (receiver.kind == Endpoint::kRemoteServer) {
        if (!receiver.gone && receiver.peer)
            connection = connectionFor(*receiver.peer);
        if (connection)
            attach(*connection, packet->sender);
    } else if (receiver.kind == Endpoint::kRemoteClient) {
        connection = receiver.connection;
    }
    if (!connection || !connection->isOpen()) {
        statistics.droppedPackets++;
        return kResultFalse;
    }
    std::vector<uint8> frame;
    // The receiver is named by remoteId, because the id used here comes from this program's own
    // newId().
    Wire::appendPacketFrame(frame, packet, packet->sender, receiver.remoteId);
    return queuePacket(*connection, std::move(frame), Wire::replacementKey(packet));
}

void NetworkManager::setSubscription(uint32 clientId, uint32 serverId, uint32, bool subscribe, bool) {
    // Unsubscribing changes nothing here. Subscribing gets the connection and the client's
    // attachment ready ahead of its first packet.
    if (!subscribe)
        return;
    std::lock_guard guard(lock);
    auto client = endpoints.find(clientId);
    auto server = endpoints.find(serverId);
    if (client == endpoints.end() || !client->second.isLocal() || server == endpoints.end())
        return;
    Endpoint& endpoint = server->second;
    if (endpoint.kind != Endpoint::kRemoteServer || endpoint.gone || !endpoint.peer)
        return;
    if (Connection* connection = connectionFor(*endpoint.peer))
        attach(*connection, clientId);
}

//------------------------------------------------------------------------------------------
// The I/O thread
//------------------------------------------------------------------------------------------

void NetworkManager::run() {
    epoll_event ready[64];
    for (;;) {
        // Sleep until something is ready; what is ready is looked at again with the turn,
        // since poll() may have handled it meanwhile.
        // While a caller polls, it reads the sockets when its descriptor wakes it, and the
        // thread sleeps until it is asked for something or the timers are due; when nobody
        // polls, the thread waits on the sockets itself. Who reads is a matter of the
        // system clock, whatever clock the time-outs run on.
        bool callerPolls =
            steadyMicroseconds() - lastPoll.load(std::memory_order_relaxed) < kCallerPolls * 1000;
        // Equal values mean the thread's set is out of step. When a caller begins to poll while
        // the thread still watches, both are true: the set is changed to no events, and socket
        // traffic stops waking the thread.
        if (callerPolls == sockets.threadWatchesSockets) {
            sockets.threadWatchesSockets = !callerPolls;
            epoll_event socketSet{};
            socketSet.events = sockets.threadWatchesSockets ? uint32(EPOLLIN) : 0u;
            socketSet.data.ptr = &socketsTag;
            epoll_ctl(sockets.threadEpoll.get(), EPOLL_CTL_MOD, sockets.epoll.get(), &socketSet);
        }
        int timeout;
        {
            std::lock_guard guard(lock);
            timeout = threadTimeout(callerPolls);
        }
        // The wait holds neither the turn nor the lock, so poll() and the senders can go on
        // meanwhile.
        int count = epoll_wait(sockets.threadEpoll.get(), ready, 64, timeout);
        for (int i = 0; i < count; i++) {
            if (ready[i].data.ptr == &wakeTag) {
                uint64 value;
                // Empties the counter; left as it is, wakeEvent would stay readable and the loop
                // would spin.
                [[maybe_unused]] ssize_t n = read(wakeEvent.get(), &value, sizeof value);
            }
        }
        std::lock_guard turn(ioTurn);
        {
            std::lock_guard guard(lock);
            // Checked before the sockets are touched, since stop() may be waiting in join().
            // Leaving the loop releases the turn that stop() takes next.
            if (quit)
                break;
        }
        serviceSockets();
        // Taken after serviceSockets(), which locks for itself.
        std::lock_guard guard(lock);
        const int64 t = clock.now();
        // On the manual clock the timers follow setTime; the thread looks at them as before.
        if (t >= timerDue || clock.isManual()) {
            onTimer(t);
            eraseClosed();
            // Worked out after the closed connections are erased. Between these points timerDue
            // may be too early, since a new frame moves a connection's time-out back without
            // touching it; the thread then wakes once for nothing and sets it right here.
            timerDue = computeTimerDue();
        }
    }
}

// Returns the wait in milliseconds. With now at 10000 and timerDue at 10250 it is 250, if no other
// limit is nearer; a due time in the past gives 0. The 1 added to the caller's limit makes up for
// the division: a poll at 5000900 microseconds counts as 5000 milliseconds, and without it the
// thread would wake while the caller still counts as polling.
int NetworkManager::threadTimeout(bool callerPolls) {
    const int64 now = steadyMicroseconds() / 1000;
    int64 wake = now + (clock.isManual() ? kManualTimerStep : kMaxTimerWait);
    if (!clock.isManual() && timerDue < wake)
        wake = std::max(timerDue, now);
    // Once the caller has not polled for kCallerPolls, the thread takes over the sockets.
    if (callerPolls)
        wake = std::min(wake, lastPoll.load(std::memory_order_relaxed) / 1000 + kCallerPolls + 1);
    // Remembered for noteTimerDue(), which nudges the thread if something falls due before this.
    threadWakeAt = wake;
    return int(std::max<int64>(wake - now, 0));
}

// Moves timerDue earlier, not later; run() does the rest when it recomputes. The thread is nudged
// just when it would sleep past the new time.
void NetworkManager::noteTimerDue(int64 due) {
    if (due >= timerDue)
        return;
    timerDue = due;
    if (!clock.isManual() && due < threadWakeAt && running)
        nudgeIoThread();
}

// Finds the earliest time at which onTimer() may have something to do, or INT64_MAX for none. A
// time-out that is handled there but left out here would wait until something else falls due.
// Remote servers count while discovering, as onTimer() checks them just then.
int64 NetworkManager::computeTimerDue() const {
    int64 due = INT64_MAX;
    bool announcing = false;
    for (const auto& [id, endpoint] : endpoints) {
        if (endpoint.kind == Endpoint::kLocalServer && endpoint.announced)
            announcing = true;
        else if (discovering && endpoint.kind == Endpoint::kRemoteServer && !endpoint.gone)
            due = std::min(due, endpoint.lastHeard + kServerTimeout);
    }
    if (running && announcing)
        due = std::min(due, lastAnnounce + kAnnouncePeriod);
    // Zero stands for accepting that is not paused.
    if (sockets.acceptPausedUntil)
        due = std::min(due, sockets.acceptPausedUntil);
    for (const auto& [number, connection] : connections) {
        // A paused connection has no due time: its silence comes from this side not reading it.
        if (connection.closed || connection.paused)
            continue;
        if (connection.frameUnfinished)
            due = std::min(due, connection.frameBeganAt + kFrameTimeout);
        // An incoming connection first has kHelloTimeout from its opening to say hello, then
        // kIdleTimeout from its last frame. An outgoing one is held just to the limit for an
        // unfinished frame.
        if (!connection.outgoing)
            due = std::min(due, connection.helloReceived ? connection.lastFrameAt + kIdleTimeout
                                                         : connection.openedAt + kHelloTimeout);
    }
    return due;
}

// With the turn: handles what is ready on the sockets now, without waiting.
void NetworkManager::serviceSockets() {
    // The flag is cleared before the work, so a request made meanwhile raises it again and is not
    // lost.
    if (requested.exchange(false))
        handleRequests();
    // The usual case of a remote talking to one host, or a host with one client: read that
    // connection straight away, without asking epoll which socket woke the caller. When it
    // held nothing, something else did, and epoll is asked; the other sockets stay ready
    // (and keep the poll descriptor readable) until a later call.
    if (inPollService && readSoleConnection()) {
        cleanUpClosed();
        return;
    }
    epoll_event ready[64];
    // A time-out of 0 keeps this from sleeping with the turn held.
    int count = epoll_wait(sockets.epoll.get(), ready, 64, 0);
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
    // Done after the loop, because a later entry of ready may still point to a connection that an
    // earlier one closed.
    cleanUpClosed();
}

// With the turn: connects, closes, resumes and rebinds what callers asked for.
void NetworkManager::handleRequests() {
    std::lock_guard guard(lock);
    carryOverFrames();
    // A connection may have been closed between the request and this turn; it is then not
    // connected at all.
    for (Connection* connection : pendingConnects)
        if (!connection->closed)
            beginConnect(*connection);
    pendingConnects.clear();
    closeRequested();
    resumePaused();
    // Lowered before the attempt, so a failed one is not repeated until it is asked for again.
    if (reopenDiscovery) {
        reopenDiscovery = false;
        reopenDiscoverySocket();
    }
}

// A fresh socket on the discovery port (the old one may have failed).
void NetworkManager::reopenDiscoverySocket() {
    Descriptor fresh(socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fresh.isOpen())
        return;
    int one = 1;
    setsockopt(fresh.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    setsockopt(fresh.get(), SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    int receiveBuffer = kDiscoveryReceiveBuffer;
    setsockopt(fresh.get(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    // The new socket takes its address and port from the old one, which is still open;
    // SO_REUSEPORT lets both be bound for a moment.
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    getsockname(sockets.discovery.get(), reinterpret_cast<sockaddr*>(&bound), &length);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.ptr = &discoveryTag;
    // The old socket is given up after the new one is bound and registered, so a failure at either
    // step leaves the old one in use.
    if (bind(fresh.get(), reinterpret_cast<sockaddr*>(&bound), sizeof bound) == 0 &&
        epoll_ctl(sockets.epoll.get(), EPOLL_CTL_ADD, fresh.get(), &event) == 0) {
        epoll_ctl(sockets.epoll.get(), EPOLL_CTL_DEL, sockets.discovery.get(), nullptr);
        sockets.discovery = std::move(fresh);
    }
}

// Runs with the turn and the lock held, from run() and moveClock(); both call eraseClosed()
// afterwards for the connections that were timed out. lastAnnounce takes the present time, not the
// due time, so after a long sleep one announcement goes out and not one for each missed period.
void NetworkManager::onTimer(int64 t) {
    if (running && t - lastAnnounce >= kAnnouncePeriod) {
        lastAnnounce = t;
        announceOwnServers();
    }
    if (discovering)
        timeOutServers(t);
    timeOutConnections(t);
    // The first test matters: with 0 for not paused, the time alone would make accepting resume on
    // every call.
    if (sockets.acceptPausedUntil && t >= sockets.acceptPausedUntil)
        pauseAccepting(false);
}

}  // namespace Nembra
