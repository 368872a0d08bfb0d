// Connections: opening, accepting and connecting, writing, reading frames, the limits on what
// connections hold and keep, their time-outs, and connections fed without a socket.
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>

#include <cerrno>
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
    if (!outgoing)
        noteTimerDue(connection.openedAt + kHelloTimeout);
    return connection;
}

// When the table is full, an incoming connection makes room: one that has not said hello
// yet, the oldest first, else the one whose last frame lies longest back, when that is at
// least kIdleToMakeRoom ago; a client that acknowledges as it should is not touched. It is
// closed at once with the turn held (now), else the I/O thread is asked to close it. False
// when no connection can go.
bool NetworkManager::makeRoom(bool now) {
    if (connections.size() < kMaxConnections)
        return true;
    const int64 t = clock.now();
    std::size_t open = 0;
    Connection* victim = nullptr;
    auto rank = [&](const Connection& c) {
        return c.helloReceived ? std::pair(1, c.lastFrameAt) : std::pair(0, c.openedAt);
    };
    for (auto& [number, connection] : connections) {
        if (!connection.isOpen())
            continue;
        open++;
        if (connection.outgoing || (connection.helloReceived && t - connection.lastFrameAt < kIdleToMakeRoom))
            continue;
        if (!victim || rank(connection) < rank(*victim) ||
            (rank(connection) == rank(*victim) && connection.number < victim->number))
            victim = &connection;
    }
    if (open < kMaxConnections)
        return true;
    if (!victim)
        return false;
    statistics.evictedConnections++;
    if (now) {
        closeConnection(victim, 0, "idle, closed to make room");
    } else {
        victim->closeRequest = 0;
        wakeIoThread();
    }
    return true;
}

NetworkManager::Connection* NetworkManager::connectionFor(Peer& peer) {
    if (peer.connection && peer.connection->isOpen())
        return peer.connection;
    // After a refused connect, only the peer's next announcement lets it try again.
    if (!running || !peer.mayConnect || !makeRoom(false))
        return nullptr;
    Connection& connection = addConnection(true);
    connection.connecting = true;
    connection.peer = &peer;
    connection.peerInstance = peer.instance;
    connection.address = peer.address;
    connection.port = peer.port;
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

// Appends bytes (if any) behind what waits to be sent and writes as much as the socket takes.
void NetworkManager::queueFrame(Connection& connection, const uint8* data, std::size_t length) {
    if (length)
        connection.out.insert(connection.out.end(), data, data + length);
    if (connection.closed) {
        connection.out.clear();
        connection.outPos = 0;
        return;
    }
    if (!connection.fd.isOpen()) {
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
        ssize_t n = send(connection.fd.get(), connection.out.data() + connection.outPos,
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
// other sockets get their turn too.
void NetworkManager::onAccept() {
    for (int i = 0; i < kAcceptBatch; i++) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        Descriptor fd(accept4(sockets.listen.get(), reinterpret_cast<sockaddr*>(&from), &length,
                              SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd.isOpen())
            return;
        std::lock_guard guard(lock);
        if ((!isLocalNetwork() && !isLoopback(from.sin_addr)) || !makeRoom(true))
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

void NetworkManager::beginConnect(Connection& connection) {
    connection.fd = Descriptor(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!connection.fd.isOpen()) {
        closeConnection(&connection, kErrorConnectionRefused, "no socket");
        return;
    }
    int one = 1;
    setsockopt(connection.fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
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
        if (!connection.paused || connection.closed || !connection.fd.isOpen())
            continue;
        connection.paused = false;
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
            if (connection->outPos == connection->out.size() && connection->writeArmed &&
                !connection->closed) {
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
            if (queuedBytes > kMaxQueuedBytes) {
                // Nobody polls: stop reading until poll has taken the queue.
                connection->paused = true;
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
            case Wire::FrameReader::kFrame:
                completed = true;
                if (!handleFrame(connection, frame)) {
                    statistics.malformedFrames++;
                    closeConnection(&connection, kErrorConnectionLost, "malformed frame");
                    return false;
                }
                break;
        }
    }
}

// Counts what the connection's reader holds for its unfinished frame, if any, and keeps all
// connections together within kMaxHeldFrameBytes by closing those that hold the most.
void NetworkManager::holdFrameBytes(Connection& connection, bool completedFrames) {
    std::size_t buffered = connection.reader.getBufferedSize();
    std::size_t held = buffered ? connection.reader.getCapacity() : 0;
    if (buffered && (completedFrames || !connection.frameUnfinished)) {
        connection.frameBeganAt = clock.now();
        noteTimerDue(connection.frameBeganAt + kFrameTimeout);
    }
    connection.frameUnfinished = buffered != 0;
    heldFrameBytes = heldFrameBytes - connection.heldBytes + held;
    connection.heldBytes = held;
    while (heldFrameBytes > kMaxHeldFrameBytes) {
        Connection* largest = nullptr;
        for (auto& [number, other] : connections)
            if (!other.closed && (!largest || other.heldBytes > largest->heldBytes))
                largest = &other;
        if (!largest || largest->heldBytes == 0)
            break;
        statistics.evictedConnections++;
        closeConnection(largest, largest->outgoing ? kErrorConnectionLost : 0,
                        "too many bytes of unfinished frames");
    }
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
            // the server's next announcement.
            if (errorCode == kErrorConnectionRefused)
                peer->mayConnect = false;
        }
    } else {
        for (auto& [end, id] : connection->clients)
            endpoints.erase(id);
        connection->clients.clear();
    }
    heldFrameBytes -= connection->heldBytes;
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
    connection->attached.clear();
}

// Lock held, turn held.
void NetworkManager::timeOutConnections(int64 now) {
    for (auto& [number, connection] : connections) {
        if (connection.closed)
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
    Connection* connection = nullptr;
    if (number == 0) {
        if (!makeRoom(true))
            return 0;
        connection = &addConnection(false);
        connection->address.s_addr = htonl(INADDR_LOOPBACK);
    } else {
        auto it = connections.find(number);
        if (it == connections.end() || it->second.fd.isOpen() || it->second.outgoing)
            return 0;
        connection = &it->second;
    }
    if (!connection->closed) {
        connection->reader.append(data, length);
        handleFrames(*connection);
    }
    uint32 open = connection->closed ? 0 : connection->number;
    eraseClosed();
    return open;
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

}  // namespace Nembra
