// Discovery: announcing the own servers, listening for others', their time-out, the server
// listeners and the server info they ask for.
#include <sys/socket.h>

#include <algorithm>
#include <tuple>

#include "parts.h"

namespace Nembra {

//------------------------------------------------------------------------------------------
// Caller side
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
        endpoint.delivered = false;
}

void NetworkManager::forgetRemoteServers() {
    std::erase_if(endpoints, [](const auto& entry) { return entry.second.kind == Endpoint::kRemoteServer; });
    for (auto& [key, peer] : peers) {
        if (Connection* connection = peer.connection) {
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
    announceOwnServers();
    if (discovering)
        sendQuery();
    reopenDiscovery = true;
    wakeIoThread();
}

// The own servers, to this program's listeners.
void NetworkManager::queueOwnServers() {
    for (auto& [id, endpoint] : endpoints)
        if (endpoint.kind == Endpoint::kLocalServer)
            pushEvent(Event::about(Event::kAvailable, id));
}

// The own servers published with kPublishAnnounce, to other programs.
void NetworkManager::announceOwnServers() {
    for (auto& [id, endpoint] : endpoints)
        if (endpoint.kind == Endpoint::kLocalServer && endpoint.announced)
            announce(id, endpoint, Wire::DatagramKind::kAnnounce);
}

void NetworkManager::announce(uint32 serverId, const Endpoint& endpoint, Wire::DatagramKind kind) {
    Wire::Datagram datagram;
    datagram.kind = kind;
    datagram.port = sockets.listenPort;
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
    if (!sockets.send.isOpen())
        return;
    sendto(sockets.send.get(), bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
           reinterpret_cast<const sockaddr*>(&sockets.discoveryTarget), sizeof sockets.discoveryTarget);
    if (sockets.sendLoopback.isOpen()) {
        sockaddr_in loopback = sockets.discoveryTarget;
        loopback.sin_addr.s_addr = htonl(0x7FFFFFFF);  // 127.255.255.255
        sendto(sockets.sendLoopback.get(), bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
               reinterpret_cast<const sockaddr*>(&loopback), sizeof loopback);
    }
}

void NetworkManager::addServerListener(IServerListener* listener) {
    if (!listener)
        return;
    std::lock_guard guard(lock);
    serverListeners.push_back(listener);
    // Servers the other listeners heard of already.
    for (auto& [id, endpoint] : endpoints) {
        if (!endpoint.delivered || endpoint.gone)
            continue;
        Event event = Event::about(Event::kAvailable, id);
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
    const Endpoint& endpoint = it->second;
    if (endpoint.kind == Endpoint::kLocalServer) {
        info.context = kContextThisProgram;
        copyText(info.hostAddress, sizeof info.hostAddress, "127.0.0.1");
        copyText(info.hostName, sizeof info.hostName, localName);
        info.port = sockets.listenPort;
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
// Datagrams
//------------------------------------------------------------------------------------------

void NetworkManager::onDatagrams() {
    uint8 buffer[Wire::kMaxDatagramSize + 1];
    // A bounded batch: under a flood the connections and the timers get their turn too.
    for (int i = 0; i < kDatagramBatch; i++) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        ssize_t n = recvfrom(sockets.discovery.get(), buffer, sizeof buffer, 0,
                             reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0)
            return;
        std::lock_guard guard(lock);
        handleDatagram(buffer, std::size_t(n), from);
    }
}

void NetworkManager::feedDatagram(const uint8* data, std::size_t length) {
    feedDatagramFrom(data, length, INADDR_LOOPBACK, 0);
}

void NetworkManager::feedDatagramFrom(const uint8* data, std::size_t length, uint32 address, uint16 port) {
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(address);
    from.sin_port = htons(port);
    std::lock_guard guard(lock);
    handleDatagram(data, length, from);
}

void NetworkManager::listenWithoutSockets() {
    std::lock_guard guard(lock);
    if (!discovering) {
        discovering = true;
        queueOwnServers();
    }
}

void NetworkManager::handleDatagram(const uint8* data, std::size_t length, const sockaddr_in& from) {
    Wire::Datagram datagram;
    if (!Wire::decodeDatagram(data, length, datagram) || datagram.space != settings.space ||
        (!isLocalNetwork() && !isLoopback(from.sin_addr))) {
        statistics.ignoredDatagrams++;
        return;
    }
    if (datagram.instance == instance)
        return;
    int64 t = clock.now();
    if (datagram.kind == Wire::DatagramKind::kQuery) {
        if (t - lastQueryAnswer >= kQueryAnswerGap) {
            lastQueryAnswer = t;
            announceOwnServers();
        }
        return;
    }
    if (!discovering)
        return;
    auto found = peers.find(datagram.instance);
    const uint16 sourcePort = ntohs(from.sin_port);
    // A known program's servers are moved, kept or taken away only by datagrams from where it
    // announces. It may announce from elsewhere once it has been silent there for
    // kSourceSilence (its sockets were opened anew); a goodbye counts only from there. Other
    // senders of an unconfirmed program are kept as claims (see Peer).
    if (found != peers.end() && (found->second.source.s_addr != from.sin_addr.s_addr ||
                                 found->second.sourcePort != sourcePort)) {
        Peer& peer = found->second;
        if (datagram.kind == Wire::DatagramKind::kGoodbye || t - peer.heardAt < kSourceSilence) {
            statistics.spoofedDatagrams++;
            if (!peer.confirmed)
                noteClaim(peer, datagram, from, t);
            return;
        }
        peer.source = from.sin_addr;
        peer.sourcePort = sourcePort;
        peer.heardSince = t;
        peer.confirmed = false;
        std::erase_if(peer.claims, [&](const Peer::Claim& claim) {
            return claim.source.s_addr == from.sin_addr.s_addr;
        });
    }
    if (found != peers.end())
        found->second.heardAt = t;
    if (datagram.kind == Wire::DatagramKind::kGoodbye) {
        if (found == peers.end())
            return;
        // Another sender still announces the program: the goodbye may be forged where it
        // announced first, so the program is sought there.
        if (!found->second.confirmed && adoptClaim(found->second, t))
            return;
        auto server = found->second.servers.find(datagram.serverId);
        if (server == found->second.servers.end())
            return;
        auto endpoint = endpoints.find(server->second);
        if (endpoint != endpoints.end()) {
            endpoint->second.gone = true;
            pushEvent(Event::about(Event::kUnavailable, server->second));
        }
        found->second.servers.erase(server);
        return;
    }

    std::size_t remoteServers = 0, fromSource = 0, fromAddress = 0;
    for (auto& [key, peer] : peers) {
        remoteServers += peer.servers.size();
        if (peer.source.s_addr == from.sin_addr.s_addr) {
            fromAddress += peer.servers.size();
            if (peer.sourcePort == sourcePort)
                fromSource += peer.servers.size();
        }
    }
    const bool full = remoteServers >= kMaxRemoteServers || fromSource >= kMaxServersPerSource ||
                      fromAddress >= kMaxServersPerSourceAddress;
    if (found == peers.end()) {
        if (full) {
            statistics.unlistedServers++;
            return;
        }
        Peer& peer = peers[datagram.instance];
        peer.instance = datagram.instance;
        peer.address = from.sin_addr;
        peer.port = datagram.port;
        peer.source = from.sin_addr;
        peer.sourcePort = sourcePort;
        peer.heardAt = peer.heardSince = t;
        found = peers.find(datagram.instance);
    }
    Peer& peer = found->second;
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
        if (full) {
            statistics.unlistedServers++;
            return;
        }
        uint32 id = newId();
        Endpoint& endpoint = endpoints[id];
        endpoint.kind = Endpoint::kRemoteServer;
        endpoint.peer = &peer;
        endpoint.remoteId = datagram.serverId;
        endpoint.lastHeard = t;
        endpoint.hostName = datagram.hostName;
        endpoint.port = datagram.port;
        endpoint.service = std::move(service);
        peer.servers[datagram.serverId] = id;
        noteTimerDue(t + kServerTimeout);
        pushEvent(Event::about(Event::kAvailable, id));
        return;
    }
    Endpoint& endpoint = endpoints[server->second];
    endpoint.lastHeard = t;
    if (!(endpoint.service == service) || endpoint.hostName != datagram.hostName ||
        endpoint.port != datagram.port) {
        endpoint.service = std::move(service);
        endpoint.hostName = datagram.hostName;
        endpoint.port = datagram.port;
        pushEvent(Event::about(Event::kChanged, server->second));
    }
}

// Claims are kept per source address: a sender's ports are one claim, the latest it sent,
// so that however many ports one address sends from, the claims of other addresses stay.
void NetworkManager::noteClaim(Peer& peer, const Wire::Datagram& datagram, const sockaddr_in& from, int64 now) {
    const uint16 sourcePort = ntohs(from.sin_port);
    auto same = std::find_if(peer.claims.begin(), peer.claims.end(), [&](const Peer::Claim& claim) {
        return claim.source.s_addr == from.sin_addr.s_addr;
    });
    if (datagram.kind == Wire::DatagramKind::kGoodbye) {
        if (same != peer.claims.end() && same->sourcePort == sourcePort)
            peer.claims.erase(same);
        return;
    }
    if (same == peer.claims.end()) {
        if (peer.claims.size() >= kMaxClaims) {
            // The claim tried already goes first, then the one heard least recently.
            peer.claims.erase(std::min_element(peer.claims.begin(), peer.claims.end(),
                                               [](const Peer::Claim& a, const Peer::Claim& b) {
                                                   return std::pair(!a.tried, a.heardAt) < std::pair(!b.tried, b.heardAt);
                                               }));
        }
        same = peer.claims.insert(peer.claims.end(), Peer::Claim{});
        same->source = from.sin_addr;
        same->since = now;
    }
    if (same->address.s_addr != from.sin_addr.s_addr || same->port != datagram.port)
        same->tried = false;
    same->sourcePort = sourcePort;
    same->address = from.sin_addr;
    same->port = datagram.port;
    same->heardAt = now;
}

// The claim to try: of those heard within kSourceSilence, one not tried yet before one tried,
// one from another address than the sender the peer leaves before one from the same, then the
// one heard from the longest: a sender that floods is not preferred for its numbers.
bool NetworkManager::adoptClaim(Peer& peer, int64 now) {
    std::erase_if(peer.claims, [&](const Peer::Claim& claim) { return now - claim.heardAt >= kSourceSilence; });
    if (peer.claims.empty())
        return false;
    auto rank = [&](const Peer::Claim& claim) {
        return std::tuple(claim.tried, claim.source.s_addr == peer.source.s_addr, claim.since);
    };
    auto chosen = std::min_element(peer.claims.begin(), peer.claims.end(),
                                   [&](const Peer::Claim& a, const Peer::Claim& b) { return rank(a) < rank(b); });
    const Peer::Claim claim = *chosen;
    // The sender left stays a claim, tried.
    Peer::Claim left;
    left.address = peer.address;
    left.port = peer.port;
    left.source = peer.source;
    left.sourcePort = peer.sourcePort;
    left.heardAt = peer.heardAt;
    left.since = peer.heardSince;
    left.tried = true;
    peer.claims.erase(chosen);
    if (now - left.heardAt < kSourceSilence &&
        std::none_of(peer.claims.begin(), peer.claims.end(),
                     [&](const Peer::Claim& c) { return c.source.s_addr == left.source.s_addr; }) &&
        left.source.s_addr != claim.source.s_addr)
        peer.claims.push_back(left);
    peer.source = claim.source;
    peer.sourcePort = claim.sourcePort;
    peer.heardAt = claim.heardAt;
    peer.heardSince = claim.since;
    peer.address = claim.address;
    peer.port = claim.port;
    peer.mayConnect = true;
    if (peer.connection && peer.connection->closeRequest < 0) {
        peer.connection->closeRequest = 0;
        wakeIoThread();
    }
    for (auto& [remoteId, id] : peer.servers) {
        Endpoint& endpoint = endpoints[id];
        if (endpoint.port != claim.port) {
            endpoint.port = claim.port;
            pushEvent(Event::about(Event::kChanged, id));
        }
    }
    return true;
}

// Servers silent for kServerTimeout are gone; a peer without servers is forgotten, with its
// connection. Lock held, turn held.
void NetworkManager::timeOutServers(int64 t) {
    for (auto& [id, endpoint] : endpoints) {
        if (endpoint.kind != Endpoint::kRemoteServer || endpoint.gone)
            continue;
        // A server is heard through its announcements and through the frames its program sends
        // on an open connection: a session whose host still speaks outlasts announcements that a
        // flood of datagrams crowded out, while a host that stops (frozen, its socket still open)
        // is gone once kServerTimeout passes without either.
        // A connection that this program stopped reading (its packets wait for poll) is not
        // silent: what its host sent waits in TCP.
        if (endpoint.peer && endpoint.peer->connection && endpoint.peer->connection->isOpen() &&
            !endpoint.peer->connection->connecting)
            endpoint.lastHeard = std::max(endpoint.lastHeard,
                                          endpoint.peer->connection->paused ? t : endpoint.peer->connection->lastFrameAt);
        if (t - endpoint.lastHeard < kServerTimeout)
            continue;
        endpoint.gone = true;
        if (endpoint.peer)
            endpoint.peer->servers.erase(endpoint.remoteId);
        pushEvent(Event::about(Event::kUnavailable, id));
    }
    for (auto it = peers.begin(); it != peers.end();) {
        Peer& peer = it->second;
        if (!peer.servers.empty()) {
            ++it;
            continue;
        }
        for (auto& [id, endpoint] : endpoints)
            if (endpoint.peer == &peer)
                endpoint.peer = nullptr;
        if (Connection* connection = peer.connection) {
            connection->peer = nullptr;
            closeConnection(connection, 0, nullptr);
        }
        it = peers.erase(it);
    }
}

}  // namespace Nembra
