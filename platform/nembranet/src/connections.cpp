// Connections: opening, accepting and connecting, writing, reading frames, the limits on what
// connections hold and keep, their time-outs, and connections fed without a socket.
#include <fcntl.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <tuple>
#include <utility>

#include "parts.h"

namespace Nembra {

//------------------------------------------------------------------------------------------
// The table
//------------------------------------------------------------------------------------------

NetworkManager::Connection& NetworkManager::addConnection(bool outgoing) {
    do {
        ++lastConnection;
    } while (lastConnection == 0 || connections.count(lastConnection));
    Connection& connection = connections[lastConnection];
    connection.number = lastConnection;
    connection.outgoing = outgoing;
    connection.openedAt = connection.lastFrameAt = clock.now();
    if (!outgoing) {
        connection.reader.setLimits(kMaxGuestPacketBytes, kIncomingReaderPage);
        noteTimerDue(connection.openedAt + kHelloTimeout);
    }
    return connection;
}

namespace {

bool trickles(uint64 reads, uint64 bytes) {
    return reads >= kTrickleReads && bytes < reads * kTrickleBytesPerRead;
}

}  // namespace

// Room for a new connection (from, for an incoming one). The table holds connectionLimit
// connections, and incoming connections from one address kMaxConnectionsPerAddress of them;
// a full table makes room by closing an incoming connection, in this order: one that has not
// said hello (the oldest first), one whose client never subscribed (the oldest first), then a
// subscriber whose last frame lies at least kIdleToMakeRoom back (the longest idle first).
// Holding slots with frames alone keeps nobody out; a subscriber that acknowledges as it
// should is not touched, nor is an outgoing connection.
//
// An address holds kMaxConnectionsPerAddress connections, and besides kNewcomerSlots for
// those that have not subscribed yet, so that a fresh client of a machine gets in however
// many other peers of that machine subscribed. Newcomers beyond make room among themselves
// (not greeted first, then trickling ones, then the oldest); an address that holds all its
// slots makes room from a subscriber that idles (see idler), else it takes no more. A
// subscriber beyond the address's share closes such an idler too (see noteSubscriber).
//
// The victim is closed at once with the turn held (now), else the I/O thread is asked to
// close it. False when no connection can go.
bool NetworkManager::makeRoom(bool now, const in_addr* from) {
    const std::size_t limit = connectionLimit;
    if (connections.size() < limit && !from)
        return true;
    const int64 t = clock.now();
    std::size_t open = 0, openFromAddress = 0, newcomersFromAddress = 0;
    Connection* victim = nullptr;
    Connection* newcomerVictim = nullptr;
    Connection* subscriberVictim = nullptr;
    auto rank = [&](const Connection& c) {
        if (!c.helloReceived)
            return std::pair(0, c.openedAt);
        if (!c.subscribed)
            return std::pair(1, c.openedAt);
        return std::pair(2, c.lastFrameAt);
    };
    auto better = [&](const Connection& c, const Connection* than) {
        return !than || rank(c) < rank(*than) || (rank(c) == rank(*than) && c.number < than->number);
    };
    auto newcomerRank = [&](const Connection& c) {
        return std::tuple(c.helloReceived, !trickles(c.reads, c.bytesIn), c.openedAt, c.number);
    };
    for (auto& [number, connection] : connections) {
        if (!connection.isOpen())
            continue;
        open++;
        if (connection.outgoing)
            continue;
        if (from && connection.address.s_addr == from->s_addr) {
            openFromAddress++;
            if (!connection.subscribed) {
                newcomersFromAddress++;
                if (!newcomerVictim || newcomerRank(connection) < newcomerRank(*newcomerVictim))
                    newcomerVictim = &connection;
            } else if (idler(connection, subscriberVictim, t)) {
                subscriberVictim = &connection;
            }
        }
        if (connection.subscribed && t - connection.lastFrameAt < kIdleToMakeRoom)
            continue;
        if (better(connection, victim))
            victim = &connection;
    }
    if (from && openFromAddress >= kMaxConnectionsPerAddress &&
        (newcomersFromAddress >= kNewcomerSlots || openFromAddress >= kMaxConnectionsPerAddress + kNewcomerSlots))
        victim = newcomersFromAddress >= kNewcomerSlots ? newcomerVictim : subscriberVictim;
    else if (open < limit)
        return true;
    if (!victim)
        return false;
    statistics.evictedConnections++;
    if (now) {
        closeConnection(victim, 0, "closed to make room");
    } else {
        victim->closeRequest = 0;
        wakeIoThread();
    }
    return true;
}

// A connection's client subscribed (lock held): when its address holds more subscribers
// than its share, the idlest of them is asked to close, if one idles.
void NetworkManager::noteSubscriber(Connection& connection) {
    const int64 t = clock.now();
    std::size_t subscribers = 0;
    Connection* victim = nullptr;
    for (auto& [number, other] : connections) {
        if (!other.isOpen() || other.outgoing || !other.subscribed ||
            other.address.s_addr != connection.address.s_addr)
            continue;
        subscribers++;
        if (idler(other, victim, t))
            victim = &other;
    }
    if (subscribers <= kMaxConnectionsPerAddress || !victim)
        return;
    statistics.evictedConnections++;
    victim->closeRequest = 0;
    wakeIoThread();
}

// Whether the subscriber a idles, and more than than (if any). A subscriber idles that,
// subscribed for kIdleToMakeRoom at least, keeps the program waiting that long to read what
// it was sent, or trickles its bytes, or acknowledges less often than every kSlowAckPeriod
// on average; a client does none of these. Of two, the one that keeps the program waiting
// goes first, then the trickling one, then the one with the fewer frames per second since
// it subscribed.
bool NetworkManager::idler(const Connection& a, const Connection* than, int64 now) const {
    auto notReading = [&](const Connection& c) { return c.behind && now - c.behindSince >= kIdleToMakeRoom; };
    const int64 age = now - a.subscribedAt;
    const uint64 frames = a.completedFrames - a.framesBeforeSubscribing;
    const bool idles = age >= kIdleToMakeRoom &&
                       (notReading(a) || trickles(a.reads, a.bytesIn) || int64(frames + 1) * kSlowAckPeriod < age);
    if (!idles)
        return false;
    if (!than)
        return true;
    const Connection& b = *than;
    if (notReading(a) != notReading(b))
        return notReading(a);
    const bool aTrickles = trickles(a.reads, a.bytesIn), bTrickles = trickles(b.reads, b.bytesIn);
    if (aTrickles != bTrickles)
        return aTrickles;
    const auto aAge = uint64(age), bAge = uint64(std::max<int64>(now - b.subscribedAt, 1));
    const uint64 aRate = frames * bAge, bRate = (b.completedFrames - b.framesBeforeSubscribing) * aAge;
    if (aRate != bRate)
        return aRate < bRate;
    return a.number < b.number;
}

NetworkManager::Connection* NetworkManager::connectionFor(Peer& peer) {
    if (peer.connection && peer.connection->isOpen())
        return peer.connection;
    // After a refused connect, only the peer's next announcement lets it try again.
    if (!running || !peer.mayConnect || !makeRoom(false, nullptr))
        return nullptr;
    Connection& connection = addConnection(true);
    connection.connecting = true;
    connection.peer = &peer;
    connection.peerInstance = peer.instance;
    connection.address = peer.at.address;
    connection.port = peer.at.port;
    Wire::appendHello(connection.out, {instance, settings.space});
    peer.connection = &connection;
    pendingConnects.push_back(&connection);
    wakeIoThread();
    return &connection;
}

void NetworkManager::attach(Connection& connection, uint32 localId) {
    if (!connection.attached.insert(localId).second)
        return;
    Wire::appendEndpointFrame(connection.out, Wire::FrameType::kAttach, localId);
    queueFrame(connection, nullptr, 0);
}

void NetworkManager::simulateErrors() {
    std::lock_guard guard(lock);
    for (auto& [key, peer] : peers)
        if (peer.connection && peer.connection->closeRequest < 0)
            peer.connection->closeRequest = kErrorConnectionLost;
    if (running)
        wakeIoThread();
}

//------------------------------------------------------------------------------------------
// Writing
//------------------------------------------------------------------------------------------

// Appends bytes (if any) behind what is under way and writes as much as the socket takes.
void NetworkManager::queueFrame(Connection& connection, const uint8* data, std::size_t length) {
    if (length)
        connection.out.insert(connection.out.end(), data, data + length);
    if (connection.closed) {
        connection.out.clear();
        connection.outPos = 0;
        clearWaiting(connection);
        return;
    }
    writeOut(connection);
}

void NetworkManager::writeOut(Connection& connection) {
    connection.held = false;
    if (connection.fd.isOpen()) {
        if (!connection.connecting)
            flushConnection(connection);
        return;
    }
    if (connection.outgoing)  // its socket is not open yet
        return;
    // Fed without a socket: nobody reads the answers; tests may look at the writes.
    if (recordingFedWrites && connection.outPos < connection.out.size())
        connection.fedWrites.emplace_back(connection.out.begin() + std::ptrdiff_t(connection.outPos),
                                          connection.out.end());
    connection.out.clear();
    connection.outPos = 0;
}

// Within a send batch a packet that would go under way at once is held instead, behind what
// the batch held before on the connection; the batch's end writes it (endSendBatch), or
// sooner once the connection holds kMaxHeldBytes.
void NetworkManager::beginSendBatch() {
    std::lock_guard guard(lock);
    sendBatches++;
}

void NetworkManager::endSendBatch() {
    std::lock_guard guard(lock);
    if (sendBatches == 0 || --sendBatches > 0)
        return;
    std::vector<uint32> held;
    held.swap(heldConnections);
    for (uint32 number : held) {
        auto it = connections.find(number);
        if (it != connections.end() && it->second.held && !it->second.closed)
            writeOut(it->second);
    }
}

// A packet goes under way at once while the socket keeps up. Once it is behind, packets wait
// in order; one that supersedes a waiting packet takes its place. Under way and waiting
// together, a connection holds kMaxUnsentBytes (one frame however large when nothing else
// is unsent): beyond, a server's client is too far behind, and what waits for it is dropped
// (its server is told, and drops the client); a connection of ours to a server that does not
// read is given up.
tresult NetworkManager::queuePacket(Connection& connection, std::vector<uint8>&& frame, std::string key) {
    const bool behind = connection.fd.isOpen() && !connection.connecting &&
                        ((connection.outPos < connection.out.size() && !connection.held) ||
                         !connection.waiting.empty());
    if (!behind) {
        const bool holds = sendBatches > 0 && !connection.closed && !connection.connecting &&
                           (connection.fd.isOpen() || !connection.outgoing);
        if (!holds) {
            queueFrame(connection, frame.data(), frame.size());
            return kResultOk;
        }
        connection.out.insert(connection.out.end(), frame.begin(), frame.end());
        if (!connection.held) {
            connection.held = true;
            heldConnections.push_back(connection.number);
        }
        if (connection.out.size() - connection.outPos >= kMaxHeldBytes)
            writeOut(connection);
        return kResultOk;
    }
    if (!key.empty()) {
        auto it = connection.waitingKeys.find(key);
        if (it != connection.waitingKeys.end()) {
            Connection::Waiting& replaced = connection.waiting[std::size_t(it->second - connection.waitingFront)];
            connection.waitingBytes = connection.waitingBytes - replaced.frame.size() + frame.size();
            replaced.frame = std::move(frame);
            statistics.replacedPackets++;
            return kResultOk;
        }
    }
    const std::size_t unsent = connection.out.size() - connection.outPos + connection.waitingBytes;
    if (unsent + frame.size() > kMaxUnsentBytes) {
        statistics.fullSendQueues++;
        if (connection.outgoing) {
            if (connection.closeRequest < 0)
                connection.closeRequest = kErrorConnectionLost;
            wakeIoThread();
            return kResultFalse;
        }
        clearWaiting(connection);
        return kResultSendQueueFull;
    }
    if (!key.empty())
        connection.waitingKeys[key] = connection.waitingFront + connection.waiting.size();
    connection.waitingBytes += frame.size();
    connection.waiting.push_back({std::move(key), std::move(frame)});
    return kResultOk;
}

void NetworkManager::clearWaiting(Connection& connection) {
    connection.waitingFront += connection.waiting.size();
    connection.waiting.clear();
    connection.waitingKeys.clear();
    connection.waitingBytes = 0;
}

bool NetworkManager::refill(Connection& connection) {
    if (connection.waiting.empty())
        return false;
    std::size_t moved = 0;
    while (!connection.waiting.empty() && moved < kRefillBytes) {
        Connection::Waiting& next = connection.waiting.front();
        moved += next.frame.size();
        connection.out.insert(connection.out.end(), next.frame.begin(), next.frame.end());
        connection.waitingBytes -= next.frame.size();
        if (!next.key.empty()) {
            auto it = connection.waitingKeys.find(next.key);
            if (it != connection.waitingKeys.end() && it->second == connection.waitingFront)
                connection.waitingKeys.erase(it);
        }
        connection.waiting.pop_front();
        connection.waitingFront++;
    }
    return true;
}

void NetworkManager::flushConnection(Connection& connection) {
    connection.held = false;
    for (;;) {
        while (connection.outPos < connection.out.size()) {
            ssize_t n = send(connection.fd.get(), connection.out.data() + connection.outPos,
                             connection.out.size() - connection.outPos, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0) {
                connection.outPos += std::size_t(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!connection.writeArmed) {
                    epoll_event event{};
                    event.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP;
                    event.data.ptr = &connection;
                    epoll_ctl(sockets.epoll.get(), EPOLL_CTL_MOD, connection.fd.get(), &event);
                    connection.writeArmed = true;
                }
                break;
            }
            if (connection.closeRequest < 0)
                connection.closeRequest = connection.outgoing ? kErrorConnectionLost : 0;
            wakeIoThread();
            break;
        }
        if (connection.outPos < connection.out.size())
            break;
        connection.out.clear();
        connection.outPos = 0;
        if (connection.closeRequest >= 0 || !refill(connection))
            break;
    }
    const bool behind = connection.outPos < connection.out.size() || !connection.waiting.empty();
    if (behind && !connection.behind)
        connection.behindSince = clock.now();
    connection.behind = behind;
    if (connection.outPos == connection.out.size()) {
        connection.out.clear();
        connection.outPos = 0;
        if (connection.out.capacity() > kMaxWriterKeep)
            std::vector<uint8>().swap(connection.out);
    } else if (connection.outPos > kMaxWriterKeep && connection.outPos * 2 > connection.out.size()) {
        connection.out.erase(connection.out.begin(),
                             connection.out.begin() + std::ptrdiff_t(connection.outPos));
        connection.outPos = 0;
    }
}

//------------------------------------------------------------------------------------------
// Accepting and connecting (I/O thread)
//------------------------------------------------------------------------------------------

// Takes kAcceptBatch connections at most: under a flood of connections the timers and the
// other sockets get their turn too. When descriptors run out, the reserve descriptor is given
// up to accept one connection and close it at once (the peer learns at once, and the backlog
// does not keep the socket ready), and accepting pauses for kAcceptPause instead of waking
// again and again for what it cannot take.
void NetworkManager::onAccept() {
    for (int i = 0; i < kAcceptBatch; i++) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        Descriptor fd(accept4(sockets.listen.get(), reinterpret_cast<sockaddr*>(&from), &length,
                              SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd.isOpen()) {
            const int error = errno;
            if (error == EINTR || error == ECONNABORTED || error == EPROTO)
                continue;
            if (error != EMFILE && error != ENFILE && error != ENOBUFS && error != ENOMEM)
                return;
            std::lock_guard guard(lock);
            if (sockets.reserve.isOpen()) {
                sockets.reserve = Descriptor();
                Descriptor refused(accept4(sockets.listen.get(), nullptr, nullptr, SOCK_CLOEXEC));
                if (refused.isOpen()) {
                    linger abort{1, 0};
                    setsockopt(refused.get(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
                    statistics.refusedConnections++;
                }
                refused = Descriptor();
                sockets.reserve = Descriptor(open("/dev/null", O_RDONLY | O_CLOEXEC));
            }
            pauseAccepting(true);
            return;
        }
        std::lock_guard guard(lock);
        if ((!isLocalNetwork() && !isLoopback(from.sin_addr)) || !makeRoom(true, &from.sin_addr))
            continue;
        int one = 1;
        setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        Connection& connection = addConnection(false);
        connection.address = from.sin_addr;
        connection.port = ntohs(from.sin_port);
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP;
        event.data.ptr = &connection;
        if (epoll_ctl(sockets.epoll.get(), EPOLL_CTL_ADD, fd.get(), &event) != 0) {
            connections.erase(connection.number);
            continue;
        }
        connection.fd = std::move(fd);
        statistics.acceptedConnections++;
    }
}

void NetworkManager::pauseAccepting(bool pause) {
    if (!sockets.listen.isOpen() || pause == (sockets.acceptPausedUntil != 0))
        return;
    epoll_event event{};
    event.events = pause ? 0u : uint32(EPOLLIN);
    event.data.ptr = &listenTag;
    epoll_ctl(sockets.epoll.get(), EPOLL_CTL_MOD, sockets.listen.get(), &event);
    if (pause) {
        statistics.acceptPauses++;
        sockets.acceptPausedUntil = clock.now() + kAcceptPause;
        noteTimerDue(sockets.acceptPausedUntil);
    } else {
        sockets.acceptPausedUntil = 0;
    }
}

void NetworkManager::beginConnect(Connection& connection) {
    connection.fd = Descriptor(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!connection.fd.isOpen()) {
        closeConnection(&connection, kErrorConnectionRefused, "no socket");
        return;
    }
    int one = 1;
    setsockopt(connection.fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A server that vanishes without closing ends the session through the probes: its
    // announcements no longer do.
    int idle = kKeepAliveIdle, interval = kKeepAliveInterval, count = kKeepAliveCount;
    setsockopt(connection.fd.get(), SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    setsockopt(connection.fd.get(), IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    setsockopt(connection.fd.get(), IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    setsockopt(connection.fd.get(), IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr = connection.address;
    target.sin_port = htons(connection.port);
    int result = connect(connection.fd.get(), reinterpret_cast<sockaddr*>(&target), sizeof target);
    if (result != 0 && errno != EINPROGRESS) {
        closeConnection(&connection, kErrorConnectionRefused, "connection refused");
        return;
    }
    epoll_event event{};
    event.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP;
    event.data.ptr = &connection;
    epoll_ctl(sockets.epoll.get(), EPOLL_CTL_ADD, connection.fd.get(), &event);
    connection.writeArmed = true;
    if (result == 0) {
        connection.connecting = false;
        flushConnection(connection);
    }
}

void NetworkManager::carryOverFrames() {
    for (uint64 key : std::exchange(carryOver, {})) {
        auto it = peers.find(key);
        if (it == peers.end())
            continue;
        Peer& peer = it->second;
        std::vector<uint8> frames = std::move(peer.carried);
        std::unordered_set<uint32> ends = std::move(peer.carriedAttached);
        peer.carried.clear();
        peer.carriedAttached.clear();
        // A packet sent meanwhile opened a connection of its own: the frames left are dropped.
        if (frames.empty() || (peer.connection && peer.connection->isOpen()))
            continue;
        if (Connection* connection = connectionFor(peer)) {
            connection->out = std::move(frames);  // from the hello on
            connection->attached = std::move(ends);
        }
    }
}

// Closes what callers asked to close.
void NetworkManager::closeRequested() {
    for (auto& [number, connection] : connections)
        if (connection.closeRequest >= 0 && !connection.closed)
            closeConnection(&connection, connection.closeRequest,
                            connection.closeRequest > 0 ? "closed" : nullptr);
}

// Reading resumes once poll has taken enough of the queue.
void NetworkManager::resumePaused() {
    if (queuedBytes >= kMaxQueuedBytes / 2)
        return;
    for (auto& [number, connection] : connections) {
        if (!connection.paused || connection.closed || !connection.fd.isOpen() ||
            connection.unhandledBytes > connection.unhandledLimit(settings.maxUnhandledServerBytes) / 2)
            continue;
        connection.paused = false;
        // Its peer's time runs again from now.
        const int64 now = clock.now();
        connection.lastFrameAt = std::max(connection.lastFrameAt, now);
        if (connection.frameUnfinished)
            connection.frameBeganAt = now;
        noteTimerDue(now + (connection.frameUnfinished ? kFrameTimeout : kIdleTimeout));
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP | (connection.writeArmed ? uint32(EPOLLOUT) : 0u);
        event.data.ptr = &connection;
        epoll_ctl(sockets.epoll.get(), EPOLL_CTL_MOD, connection.fd.get(), &event);
    }
}

//------------------------------------------------------------------------------------------
// Reading (turn held)
//------------------------------------------------------------------------------------------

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
            getsockopt(connection->fd.get(), SOL_SOCKET, SO_ERROR, &error, &length);
            if (error != 0 || (flags & (EPOLLERR | EPOLLHUP))) {
                closeConnection(connection, kErrorConnectionRefused, "connection refused");
                return;
            }
            connection->connecting = false;
        }
        if (flags & EPOLLOUT) {
            flushConnection(*connection);
            if (connection->outPos == connection->out.size() && connection->waiting.empty() &&
                connection->writeArmed && !connection->closed) {
                epoll_event event{};
                event.events = EPOLLIN | EPOLLRDHUP;
                event.data.ptr = connection;
                epoll_ctl(sockets.epoll.get(), EPOLL_CTL_MOD, connection->fd.get(), &event);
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
            const bool backlogged =
                connection->unhandledBytes > connection->unhandledLimit(settings.maxUnhandledServerBytes);
            if (queuedBytes > kMaxQueuedBytes || backlogged) {
                // Nobody polls, or the server has not handled what this peer sent: stop
                // reading until poll has.
                statistics.backloggedPauses += backlogged;
                connection->paused = true;
                eventsQueued.notify_all();
                epoll_event event{};
                event.events = connection->writeArmed ? uint32(EPOLLOUT) : 0u;
                event.data.ptr = connection;
                epoll_ctl(sockets.epoll.get(), EPOLL_CTL_MOD, connection->fd.get(), &event);
                return took;
            }
        }
        // Read into the thread's buffer: a connection's reader grows with what arrives only.
        static thread_local std::vector<uint8> scratch(kReadChunk);
        ssize_t n = recv(connection->fd.get(), scratch.data(), scratch.size(), 0);
        if (n > 0) {
            took = true;
            budget -= std::min(budget, std::size_t(n));
            std::lock_guard guard(lock);
            if (!appendBytes(*connection, scratch.data(), std::size_t(n)) || !handleFrames(*connection))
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
        if (connection->outgoing)
            closeConnection(connection, kErrorConnectionLost, "connection lost");
        else
            closeConnection(connection, 0, nullptr);
        return true;
    }
    return took;
}

bool NetworkManager::readSoleConnection() {
    Connection* sole = nullptr;
    {
        std::lock_guard guard(lock);
        if (connections.size() != 1)
            return false;
        Connection& connection = connections.begin()->second;
        if (connection.closed || connection.connecting || connection.paused || connection.writeArmed ||
            !connection.fd.isOpen())
            return false;
        sole = &connection;
    }
    return readConnection(sole);
}

// Lock held.
bool NetworkManager::handleFrames(Connection& connection) {
    Wire::Frame frame;
    bool completed = false;
    for (;;) {
        if (connection.closed)
            return false;
        switch (connection.reader.next(frame)) {
            case Wire::FrameReader::kNeedMore:
                if (completed)
                    connection.lastFrameAt = clock.now();
                holdFrameBytes(connection, completed);
                return !connection.closed;
            case Wire::FrameReader::kMalformed:
                statistics.malformedFrames++;
                closeConnection(&connection, kErrorConnectionLost, "malformed frame");
                return false;
            case Wire::FrameReader::kTooLarge:
                statistics.oversizedFrames++;
                closeConnection(&connection, kErrorConnectionLost, "frame too large");
                return false;
            case Wire::FrameReader::kFrame:
                completed = true;
                connection.completedFrames++;
                if (!handleFrame(connection, frame)) {
                    statistics.malformedFrames++;
                    closeConnection(&connection, kErrorConnectionLost, "malformed frame");
                    return false;
                }
                break;
        }
    }
}

// The readers of all connections reserve kMaxHeldFrameBytes together. Before a reader takes
// bytes, what it would reserve for them is admitted: connections that reserve more than
// this one are closed until it fits, and when this one reserves the most, it is closed
// itself. False when the connection was closed.
bool NetworkManager::appendBytes(Connection& connection, const uint8* data, std::size_t length) {
    connection.reads += length != 0;
    connection.bytesIn += length;
    const std::size_t wanted = connection.reader.capacityFor(length);
    if (!connection.outgoing && !admitIncoming(connection, wanted))
        return false;
    while (wanted > connection.heldBytes && heldFrameBytes - connection.heldBytes + wanted > kMaxHeldFrameBytes) {
        Connection* largest = nullptr;
        for (auto& [number, other] : connections)
            if (&other != &connection && !other.closed && (!largest || other.heldBytes > largest->heldBytes))
                largest = &other;
        Connection* victim = largest && largest->heldBytes > wanted ? largest : &connection;
        statistics.evictedConnections++;
        closeConnection(victim, victim->outgoing ? kErrorConnectionLost : 0, "too many bytes of unfinished frames");
        if (victim == &connection)
            return false;
    }
    if (!connection.reader.append(data, length)) {
        statistics.evictedConnections++;
        closeConnection(&connection, connection.outgoing ? kErrorConnectionLost : 0, "no memory for a frame");
        return false;
    }
    countHeldBytes(connection);
    return true;
}

namespace {

// What an incoming reader's reservation counts against kMaxIncomingHeldBytes.
std::size_t beyondPage(std::size_t held) {
    return held > NetworkManager::kIncomingReaderPage ? held - NetworkManager::kIncomingReaderPage : 0;
}

}  // namespace

// Incoming readers share kMaxIncomingHeldBytes beyond their page. A reader that would grow
// past it makes room from the incoming connections that reserve more than it would, the
// largest first; when none does, it is closed itself. A reader within its page takes
// nothing from the others' share, so a peer's small frames are read however the rest fill it.
bool NetworkManager::admitIncoming(Connection& connection, std::size_t wanted) {
    const std::size_t want = beyondPage(wanted), have = beyondPage(connection.heldBytes);
    while (want > have && incomingHeldBytes - have + want > kMaxIncomingHeldBytes) {
        Connection* largest = nullptr;
        for (auto& [number, other] : connections)
            if (&other != &connection && !other.closed && !other.outgoing &&
                (!largest || other.heldBytes > largest->heldBytes))
                largest = &other;
        Connection* victim = largest && largest->heldBytes > wanted ? largest : &connection;
        statistics.evictedConnections++;
        closeConnection(victim, 0, "too many bytes of unfinished frames");
        if (victim == &connection)
            return false;
    }
    return true;
}

void NetworkManager::countHeldBytes(Connection& connection) {
    const std::size_t held = connection.reader.getCapacity();
    heldFrameBytes = heldFrameBytes - connection.heldBytes + held;
    if (!connection.outgoing) {
        incomingHeldBytes = incomingHeldBytes - beyondPage(connection.heldBytes) + beyondPage(held);
        statistics.peakIncomingHeldBytes = std::max<uint64>(statistics.peakIncomingHeldBytes, incomingHeldBytes);
    }
    connection.heldBytes = held;
    statistics.peakHeldFrameBytes = std::max<uint64>(statistics.peakHeldFrameBytes, heldFrameBytes);
}

// Notes the start of an unfinished frame for its time-out, and what the reader reserves once
// it has handed out the frames it held.
void NetworkManager::holdFrameBytes(Connection& connection, bool completedFrames) {
    std::size_t buffered = connection.reader.getBufferedSize();
    if (buffered && (completedFrames || !connection.frameUnfinished)) {
        connection.frameBeganAt = clock.now();
        noteTimerDue(connection.frameBeganAt + kFrameTimeout);
    }
    connection.frameUnfinished = buffered != 0;
    countHeldBytes(connection);
}

// False for a frame that must close the connection. Lock held.
bool NetworkManager::handleFrame(Connection& connection, const Wire::Frame& frame) {
    if (!connection.helloReceived) {
        Wire::Hello hello;
        if (frame.type != Wire::FrameType::kHello || !Wire::decodeHello(frame.body, frame.length, hello) ||
            hello.space != settings.space)
            return false;
        if (connection.outgoing) {
            if (hello.instance != connection.peerInstance)
                return false;
            // The program answers where it announces: other senders' claims are false.
            if (connection.peer) {
                connection.peer->confirmed = true;
                connection.peer->claims.clear();
            }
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
            Endpoint& endpoint = endpoints[id];
            endpoint.kind = Endpoint::kRemoteClient;
            endpoint.connection = &connection;
            endpoint.remoteId = end;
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

    // A code without a fixed record size: the frame says how long it is, so it is passed over.
    Wire::RecordCheck check = Wire::checkRecord(frame.body, frame.length);
    if (check == Wire::RecordCheck::kUnknownCode) {
        statistics.skippedFrames++;
        return true;
    }
    if (check != Wire::RecordCheck::kOk)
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
        deliverable = sender && to != endpoints.end() && to->second.isLocal() &&
                      connection.attached.count(header.receiver);
    } else {
        // From an end the peer attached to one of our announced servers.
        auto it = connection.clients.find(header.sender);
        if (it != connection.clients.end())
            sender = it->second;
        deliverable = sender && to != endpoints.end() && to->second.kind == Endpoint::kLocalServer &&
                      to->second.announced;
    }
    if (!deliverable) {
        statistics.droppedPackets++;
        return true;
    }
    Event event = Event::about(Event::kPacket, header.receiver);
    event.data.assign(frame.body, frame.body + frame.length);
    event.connection = connection.number;
    connection.unhandledBytes += event.data.size();
    std::memcpy(event.data.data() + 8, &sender, 4);
    if (carriesPayload(header.code)) {
        uint64 address = uint64(uintptr_t(event.data.data() + header.size));
        std::memcpy(event.data.data() + kPayloadAddressOffset, &address, 8);
    }
    pushEvent(std::move(event));
    return true;
}

//------------------------------------------------------------------------------------------
// Closing and time-outs
//------------------------------------------------------------------------------------------

// Lock held, and the turn for a connection with a socket. An error code above 0 is reported
// to the error listeners; a reason is reported as a line.
void NetworkManager::closeConnection(Connection* connection, int32 errorCode, const char* why) {
    if (connection->closed)
        return;
    connection->closed = true;
    closedSome = true;
    if (connection->fd.isOpen()) {
        if (sockets.epoll.isOpen())
            epoll_ctl(sockets.epoll.get(), EPOLL_CTL_DEL, connection->fd.get(), nullptr);
        if (errorCode && !connection->outgoing) {
            linger abort{1, 0};  // reset a peer that sent garbage
            setsockopt(connection->fd.get(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        }
        connection->fd = Descriptor();
    }
    if (connection->outgoing) {
        if (Peer* peer = connection->peer) {
            if (peer->connection == connection)
                peer->connection = nullptr;
            // A lost connection is opened again by the next packet; a refused one waits for
            // the server's next announcement. One that ends before the program's hello, to a
            // program not yet confirmed, moves it to another place it is claimed at if there is
            // one. When that place was not tried before and nothing was written yet, what the
            // connection held goes there at once, without an error: the program is reached
            // wherever it was announced first, and every claim is tried at most once that way.
            bool untried = false;
            const bool moved = errorCode > 0 && !peer->confirmed && !connection->helloReceived &&
                               adoptClaim(*peer, clock.now(), true, &untried);
            if (errorCode == kErrorConnectionRefused && !moved)
                peer->mayConnect = false;
            if (moved && untried && running && connection->outPos == 0 && !connection->out.empty()) {
                peer->carried = std::move(connection->out);
                for (const Connection::Waiting& waiting : connection->waiting)
                    peer->carried.insert(peer->carried.end(), waiting.frame.begin(), waiting.frame.end());
                peer->carriedAttached = std::move(connection->attached);
                carryOver.push_back(peer->instance);
                wakeIoThread();
                errorCode = 0;
            }
        }
    } else {
        for (auto& [end, id] : connection->clients)
            endpoints.erase(id);
        connection->clients.clear();
    }
    heldFrameBytes -= connection->heldBytes;
    if (!connection->outgoing)
        incomingHeldBytes -= beyondPage(connection->heldBytes);
    connection->heldBytes = 0;
    connection->frameUnfinished = false;
    connection->reader = Wire::FrameReader();
    if (errorCode > 0)
        pushError(errorCode, connection->address, connection->port);
    if (why)
        pushReport("connection " + addressText(connection->address) + ":" + std::to_string(connection->port) +
                   " " + why);
    connection->out.clear();
    connection->outPos = 0;
    connection->held = false;
    std::vector<uint8>().swap(connection->out);
    clearWaiting(*connection);
    connection->attached.clear();
}

// Lock held, turn held.
void NetworkManager::timeOutConnections(int64 now) {
    for (auto& [number, connection] : connections) {
        // A connection this program stopped reading waits for it, not for its peer.
        if (connection.closed || connection.paused)
            continue;
        const char* why = nullptr;
        if (connection.frameUnfinished && now - connection.frameBeganAt >= kFrameTimeout)
            why = "frame did not complete in time";
        else if (!connection.outgoing && !connection.helloReceived &&
                 now - connection.openedAt >= kHelloTimeout)
            why = "no hello in time";
        else if (!connection.outgoing && connection.helloReceived &&
                 now - connection.lastFrameAt >= kIdleTimeout)
            why = "idle";
        if (!why)
            continue;
        statistics.timedOutConnections++;
        closeConnection(&connection, connection.outgoing ? kErrorConnectionLost : 0, why);
    }
}

void NetworkManager::cleanUpClosed() {
    std::lock_guard guard(lock);
    eraseClosed();
}

void NetworkManager::eraseClosed() {
    if (!closedSome)
        return;
    std::erase_if(pendingConnects, [](const Connection* connection) { return connection->closed; });
    std::erase_if(connections, [](const auto& entry) { return entry.second.closed; });
    closedSome = false;
}

//------------------------------------------------------------------------------------------
// Connections without a socket
//------------------------------------------------------------------------------------------

uint32 NetworkManager::feedIncoming(uint32 number, const uint8* data, std::size_t length) {
    std::lock_guard turn(ioTurn);
    std::lock_guard guard(lock);
    closeRequested();  // with the turn, as the I/O thread would
    Connection* connection = nullptr;
    if (number == 0) {
        in_addr from{};
        from.s_addr = htonl(INADDR_LOOPBACK);
        if (!makeRoom(true, &from))
            return 0;
        connection = &addConnection(false);
        connection->address = from;
    } else {
        auto it = connections.find(number);
        if (it == connections.end() || it->second.fd.isOpen() || it->second.outgoing)
            return 0;
        connection = &it->second;
    }
    // In pieces of what one read from a socket takes.
    for (std::size_t at = 0; !connection->closed && (at < length || length == 0); at += kReadChunk) {
        const std::size_t piece = std::min(kReadChunk, length - at);
        if (!appendBytes(*connection, data + at, piece) || !handleFrames(*connection) || length == 0)
            break;
    }
    uint32 open = connection->closed ? 0 : connection->number;
    eraseClosed();
    return open;
}

uint32 NetworkManager::openIncomingFrom(uint32 address) {
    std::lock_guard turn(ioTurn);
    std::lock_guard guard(lock);
    closeRequested();
    in_addr from{};
    from.s_addr = htonl(address);
    if (!makeRoom(true, &from))
        return 0;
    Connection& connection = addConnection(false);
    connection.address = from;
    eraseClosed();
    return connection.number;
}

void NetworkManager::closeIncoming(uint32 number) {
    std::lock_guard turn(ioTurn);
    std::lock_guard guard(lock);
    auto it = connections.find(number);
    if (it == connections.end() || it->second.fd.isOpen() || it->second.outgoing)
        return;
    closeConnection(&it->second, 0, nullptr);
    eraseClosed();
}

void NetworkManager::recordFedWrites(bool record) {
    std::lock_guard guard(lock);
    recordingFedWrites = record;
}

std::vector<std::vector<uint8>> NetworkManager::takeFedWrites(uint32 number) {
    std::lock_guard guard(lock);
    auto it = connections.find(number);
    if (it == connections.end())
        return {};
    return std::exchange(it->second.fedWrites, {});
}

}  // namespace Nembra
