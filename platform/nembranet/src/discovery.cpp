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
    listedByAddress.clear();
    listedBySource.clear();
    listedRemote = 0;
    unlisted.clear();
    unlistedOrder.clear();
    sourceBudgets.clear();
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
        info.context = isLoopback(endpoint.peer->at.address) ? kContextThisMachine : kContextRemote;
        copyText(info.hostAddress, sizeof info.hostAddress, addressText(endpoint.peer->at.address));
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

namespace {

uint64 discoverySourceKey(const in_addr& address, uint16 port) {
    return (uint64(address.s_addr) << 16) | port;
}

uint64 discoveryServerKey(uint64 instance, uint32 serverId) {
    return (instance * 0x9E3779B97F4A7C15ull) ^ serverId;
}

void addToCount(std::size_t& count, int64 delta) {
    count = std::size_t(std::max<int64>(int64(count) + delta, 0));
}

template <typename Map, typename Key>
void addToCount(Map& counts, const Key& key, int64 delta) {
    auto it = counts.try_emplace(key, 0).first;
    addToCount(it->second, delta);
    if (it->second == 0)
        counts.erase(it);
}

template <typename Map, typename Key>
std::size_t countOf(const Map& counts, const Key& key) {
    auto it = counts.find(key);
    return it == counts.end() ? 0 : it->second;
}

// Between the first and a later announcement of a server, for it to count as heard again.
constexpr int64 kRepeatSpan = NetworkManager::kAnnouncePeriod / 2;

DiscoveryPlace placeOf(const sockaddr_in& from, uint16 port, int64 now) {
    DiscoveryPlace place;
    place.address = from.sin_addr;
    place.port = port;
    place.source = from.sin_addr;
    place.sourcePort = ntohs(from.sin_port);
    place.heardAt = place.since = now;
    return place;
}

// The place's sender is heard (lock held). A goodbye from it while another sender announced
// the place within kSourceSilence hands the place to that sender: true when it did.
bool hearPlace(DiscoveryPlace& place, bool goodbye, int64 now) {
    if (goodbye && now - place.otherHeardAt < kSourceSilence) {
        place.source = place.otherSource;
        place.sourcePort = place.otherSourcePort;
        place.heardAt = place.since = place.otherHeardAt;
        place.otherHeardAt = kNever;
        return true;
    }
    if (now - place.heardAt >= kSourceSilence)
        place.since = now;
    place.heardAt = now;
    return false;
}

// Another sender of the place: it takes the sender's part once the sender has been silent for
// kSourceSilence; false when it does not.
bool hearOtherSender(DiscoveryPlace& place, const sockaddr_in& from, bool goodbye, int64 now) {
    if (goodbye)
        return false;
    if (now - place.heardAt < kSourceSilence) {
        place.otherSource = from.sin_addr;
        place.otherSourcePort = ntohs(from.sin_port);
        place.otherHeardAt = now;
        return false;
    }
    place.source = from.sin_addr;
    place.sourcePort = ntohs(from.sin_port);
    place.since = now;
    place.otherHeardAt = kNever;
    return true;
}

}  // namespace

bool NetworkManager::withinSourceBudget(const sockaddr_in& from, int64 now) {
    const uint64 key = discoverySourceKey(from.sin_addr, ntohs(from.sin_port));
    auto it = sourceBudgets.find(key);
    if (it == sourceBudgets.end()) {
        // Senders whose window passed are forgotten, at most once a window.
        if (sourceBudgets.size() >= kMaxSourceBudgets && now - lastBudgetSweep >= kSourceWindow) {
            lastBudgetSweep = now;
            std::erase_if(sourceBudgets,
                          [&](const auto& entry) { return now - entry.second.windowStart >= kSourceWindow; });
        }
        if (sourceBudgets.size() >= kMaxSourceBudgets)
            return true;
        it = sourceBudgets.emplace(key, SourceBudget{now, 0}).first;
    }
    SourceBudget& budget = it->second;
    if (now - budget.windowStart >= kSourceWindow)
        budget = SourceBudget{now, 0};
    return ++budget.count <= kDatagramsPerSource;
}

void NetworkManager::handleDatagram(const uint8* data, std::size_t length, const sockaddr_in& from) {
    if (!withinSourceBudget(from, clock.now())) {
        statistics.floodedDatagrams++;
        return;
    }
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
    const bool goodbye = datagram.kind == Wire::DatagramKind::kGoodbye;
    auto found = peers.find(datagram.instance);
    // A known program's servers are kept, changed or taken away only by datagrams from the
    // sender of the place it is listed at (see Peer). Datagrams of other places are claims,
    // unless the program has been silent where it is listed and does not answer there: then
    // it opened its sockets anew and is listed at the new place.
    if (found != peers.end()) {
        Peer& peer = found->second;
        if (!peer.at.is(from.sin_addr, datagram.port)) {
            const bool answering =
                peer.connection && peer.connection->isOpen() && peer.connection->helloReceived;
            if (goodbye || answering || t - peer.at.heardAt < kSourceSilence) {
                statistics.spoofedDatagrams++;
                noteClaim(peer, datagram, from, t);
                return;
            }
            std::erase_if(peer.claims,
                          [&](const Peer::Place& claim) { return claim.is(from.sin_addr, datagram.port); });
            moveTo(peer, placeOf(from, datagram.port, t), t);
        } else if (!peer.at.isSource(from)) {
            const int64 listed = int64(peer.servers.size());
            countListed(peer, -listed);
            const bool taken = hearOtherSender(peer.at, from, goodbye, t);
            countListed(peer, listed);
            if (!taken) {
                statistics.spoofedDatagrams++;
                return;
            }
        }
        const int64 listed = int64(peer.servers.size());
        countListed(peer, -listed);
        const bool handedOver = hearPlace(peer.at, goodbye, t);
        countListed(peer, listed);
        if (handedOver) {
            statistics.spoofedDatagrams++;
            return;
        }
    }
    if (goodbye) {
        if (found == peers.end())
            return;
        Peer& peer = found->second;
        // Another place the program was announced at keeps it listed: the goodbye may be
        // forged where it was heard first.
        if (!peer.confirmed && adoptClaim(peer, t, false))
            return;
        auto server = peer.servers.find(datagram.serverId);
        if (server == peer.servers.end())
            return;
        auto endpoint = endpoints.find(server->second);
        if (endpoint != endpoints.end()) {
            endpoint->second.gone = true;
            pushEvent(Event::about(Event::kUnavailable, server->second));
        }
        peer.servers.erase(server);
        countListed(peer, -1);
        return;
    }

    int64 firstHeard = t;
    bool roomChecked = false;
    if (found == peers.end()) {
        roomChecked = true;
        if (!roomToList(datagram.instance, datagram.serverId, from, t, firstHeard)) {
            statistics.unlistedServers++;
            return;
        }
        Peer& peer = peers[datagram.instance];
        peer.instance = datagram.instance;
        peer.at = placeOf(from, datagram.port, t);
        found = peers.find(datagram.instance);
    }
    Peer& peer = found->second;
    peer.mayConnect = true;
    ServiceText service{datagram.name, datagram.category, datagram.classId, datagram.persistentId,
                        datagram.flags};
    auto server = peer.servers.find(datagram.serverId);
    if (server == peer.servers.end()) {
        if (!roomChecked && !roomToList(datagram.instance, datagram.serverId, from, t, firstHeard)) {
            statistics.unlistedServers++;
            return;
        }
        uint32 id = newId();
        Endpoint& endpoint = endpoints[id];
        endpoint.kind = Endpoint::kRemoteServer;
        endpoint.peer = &peer;
        endpoint.remoteId = datagram.serverId;
        endpoint.lastHeard = t;
        endpoint.firstHeard = firstHeard;
        endpoint.hostName = datagram.hostName;
        endpoint.port = datagram.port;
        endpoint.service = std::move(service);
        peer.servers[datagram.serverId] = id;
        countListed(peer, 1);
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

void NetworkManager::countListed(const Peer& peer, int64 delta) {
    if (delta == 0)
        return;
    addToCount(listedByAddress, peer.at.source.s_addr, delta);
    addToCount(listedBySource, discoverySourceKey(peer.at.source, peer.at.sourcePort), delta);
    addToCount(listedRemote, delta);
}

// A server fits while its sender, the sender's address and the table list fewer than their
// limits. Beyond, the server is remembered; heard again after kRepeatSpan and within
// kServerTimeout, it takes the place of a listed server heard once (of its sender, else of its
// address, whichever is full, else of any), the one heard least recently: a flood of servers
// that each announce once does not keep out a program that announces itself every second.
// Servers heard again and those of programs that answered stay.
bool NetworkManager::roomToList(uint64 peerInstance, uint32 serverId, const sockaddr_in& from, int64 now,
                                int64& firstHeard) {
    const uint16 sourcePort = ntohs(from.sin_port);
    const bool sourceFull =
        countOf(listedBySource, discoverySourceKey(from.sin_addr, sourcePort)) >= kMaxServersPerSource;
    const bool addressFull = countOf(listedByAddress, from.sin_addr.s_addr) >= kMaxServersPerSourceAddress;
    const bool tableFull = listedRemote >= kMaxRemoteServers;
    const uint64 key = discoveryServerKey(peerInstance, serverId);
    auto remembered = unlisted.find(key);
    if (!sourceFull && !addressFull && !tableFull) {
        if (remembered != unlisted.end()) {
            if (now - remembered->second.lastHeard < kServerTimeout)
                firstHeard = remembered->second.firstHeard;
            unlisted.erase(remembered);
        }
        return true;
    }
    if (remembered == unlisted.end()) {
        unlisted.emplace(key, Unlisted{now, now});
        unlistedOrder.push_back(key);
        while (unlistedOrder.size() > kMaxUnlisted) {
            unlisted.erase(unlistedOrder.front());
            unlistedOrder.pop_front();
        }
        return false;
    }
    Unlisted& heard = remembered->second;
    if (now - heard.lastHeard >= kServerTimeout)
        heard.firstHeard = now;
    heard.lastHeard = now;
    if (now - heard.firstHeard < kRepeatSpan)
        return false;

    Endpoint* victim = nullptr;
    uint32 victimId = 0;
    for (auto& [id, endpoint] : endpoints) {
        if (endpoint.kind != Endpoint::kRemoteServer || endpoint.gone || !endpoint.peer)
            continue;
        statistics.evictionScans++;
        const Peer& owner = *endpoint.peer;
        if (owner.confirmed || endpoint.lastHeard - endpoint.firstHeard >= kRepeatSpan)
            continue;
        const bool sameAddress = owner.at.source.s_addr == from.sin_addr.s_addr;
        if ((sourceFull && !(sameAddress && owner.at.sourcePort == sourcePort)) || (addressFull && !sameAddress))
            continue;
        if (!victim || endpoint.lastHeard < victim->lastHeard) {
            victim = &endpoint;
            victimId = id;
        }
    }
    if (!victim)
        return false;
    Peer& owner = *victim->peer;
    victim->gone = true;
    owner.servers.erase(victim->remoteId);
    countListed(owner, -1);
    pushEvent(Event::about(Event::kUnavailable, victimId));
    statistics.evictedServers++;
    firstHeard = heard.firstHeard;
    unlisted.erase(remembered);
    return true;
}

// Claims are kept per place, first come first served (see Peer).
void NetworkManager::noteClaim(Peer& peer, const Wire::Datagram& datagram, const sockaddr_in& from, int64 now) {
    if (peer.confirmed)
        return;
    const bool goodbye = datagram.kind == Wire::DatagramKind::kGoodbye;
    auto same = std::find_if(peer.claims.begin(), peer.claims.end(),
                             [&](const Peer::Place& claim) { return claim.is(from.sin_addr, datagram.port); });
    if (same != peer.claims.end()) {
        if (!same->isSource(from)) {
            hearOtherSender(*same, from, goodbye, now);
            return;
        }
        if (!hearPlace(*same, goodbye, now) && goodbye)
            peer.claims.erase(same);
        return;
    }
    if (goodbye)
        return;
    if (peer.claims.size() >= kMaxClaims) {
        // A claim tried without an answer makes room first, then the one silent longest.
        auto spare = std::min_element(peer.claims.begin(), peer.claims.end(),
                                      [](const Peer::Place& a, const Peer::Place& b) {
                                          return std::pair(!a.tried, a.heardAt) < std::pair(!b.tried, b.heardAt);
                                      });
        if (!spare->tried && now - spare->heardAt < kSourceSilence) {
            statistics.unlistedClaims++;
            return;
        }
        peer.claims.erase(spare);
    }
    peer.claims.push_back(placeOf(from, datagram.port, now));
}

// The claim to try: of those heard within kSourceSilence, one not tried yet before one tried,
// then the one heard the longest: a sender that floods is not preferred for its numbers.
bool NetworkManager::adoptClaim(Peer& peer, int64 now, bool keepLeft, bool* untried) {
    std::erase_if(peer.claims, [&](const Peer::Place& claim) { return now - claim.heardAt >= kSourceSilence; });
    if (peer.claims.empty())
        return false;
    auto chosen = std::min_element(peer.claims.begin(), peer.claims.end(),
                                   [](const Peer::Place& a, const Peer::Place& b) {
                                       return std::pair(a.tried, a.since) < std::pair(b.tried, b.since);
                                   });
    const Peer::Place place = *chosen;
    if (untried)
        *untried = !place.tried;
    peer.claims.erase(chosen);
    Peer::Place left = peer.at;
    left.tried = true;
    moveTo(peer, place, now);
    // The place left stays a claim, tried.
    if (keepLeft && now - left.heardAt < kSourceSilence)
        peer.claims.push_back(left);
    return true;
}

void NetworkManager::moveTo(Peer& peer, const DiscoveryPlace& place, int64) {
    const int64 listed = int64(peer.servers.size());
    countListed(peer, -listed);
    const bool sameAddress = peer.at.address.s_addr == place.address.s_addr;
    peer.at = place;
    countListed(peer, listed);
    peer.confirmed = false;
    peer.mayConnect = true;
    if (peer.connection && peer.connection->closeRequest < 0) {
        peer.connection->closeRequest = 0;
        wakeIoThread();
    }
    for (auto& [remoteId, id] : peer.servers) {
        Endpoint& endpoint = endpoints[id];
        if (endpoint.port != place.port || !sameAddress) {
            endpoint.port = place.port;
            pushEvent(Event::about(Event::kChanged, id));
        }
    }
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
        if (endpoint.peer && endpoint.peer->servers.erase(endpoint.remoteId))
            countListed(*endpoint.peer, -1);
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
