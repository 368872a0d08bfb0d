// The in-memory device network with discovery the test drives: servers announced with the
// server info the test chooses, changed, withdrawn, and error reports; every event reaches
// the listeners at the next poll, before the packets due then.
#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "memory_network.h"
#include "quorix/discovery/networkmanager.h"

namespace Quorix::Test {

// Answers the discovery calls of a network manager from a test's script. Calls such as announce,
// change and move write the servers map at once and queue a closure in events; poll runs those
// closures and then the base class's own work. By the time a listener hears of a change,
// getServerInfo therefore already gives the new values. What the manager calls in turn is counted
// or stored in public fields for the test to check. runEvents alternates the manager, the event
// loop and poll until they come to rest, and advanceEvents moves the time on first.
class DiscoveryNetwork : public MemoryNetwork {
public:
    struct Server {
        std::string name, category, classId, persistentId;
        uint32 flags = 0;
        uint32 context = Nembra::kContextThisMachine;
        std::string address = "127.0.0.1", hostName;
        Nembra::uint16 port = 7000;
    };

    // What startDiscovery returns; set it before the manager starts to play a failed start, which
    // still counts in starts.
    Nembra::tresult startResult = Nembra::kResultOk;
    int starts = 0, stops = 0, rescans = 0, simulatedErrors = 0;
    std::vector<int32> options;
    // Starts as a text of its own, so a test can tell a setLocalName that never came from one
    // given null, which is stored as "(null)".
    std::string localName = "(not set)";

    int32 countServerListeners() const { return int32(serverListeners.size()); }
    int32 countErrorListeners() const { return int32(errorListeners.size()); }

    void announce(uint32 id, const Server& server) {
        servers[id] = server;
        for (Nembra::IServerListener* listener : serverListeners)
            queueAvailable(listener, id);
    }
    // The loop over the listeners runs at the poll, not here, so a listener added in between is
    // told as well.
    void withdraw(uint32 id) {
        queue([this, id] {
            for (Nembra::IServerListener* listener : serverListeners)
                listener->serverUnavailable(id);
        });
    }
    void change(uint32 id, const std::string& hostName, uint32 flags) {
        servers[id].hostName = hostName;
        servers[id].flags = flags;
        queue([this, id] {
            for (Nembra::IServerListener* listener : serverListeners)
                listener->serverChanged(id);
        });
    }
    // The server is reached elsewhere now (as when the library moves it to another place).
    void move(uint32 id, const std::string& address, Nembra::uint16 port, uint32 context) {
        // Listeners get only the id with serverChanged, so the new place is seen by asking
        // getServerInfo again.
        servers[id].address = address;
        servers[id].port = port;
        servers[id].context = context;
        queue([this, id] {
            for (Nembra::IServerListener* listener : serverListeners)
                listener->serverChanged(id);
        });
    }
    void error(int32 code, const char* address, Nembra::uint16 port, bool local) {
        // Zeroed first: strncpy copies at most one byte less than the field, so a long address
        // still ends in a zero.
        Nembra::NetworkErrorRecord record{};
        record.size = sizeof record;
        record.code = code;
        std::strncpy(record.address, address, sizeof record.address - 1);
        record.port = port;
        record.local = local ? 1 : 0;
        // The record is captured by value because the local one is gone when the poll runs the
        // closure.
        queue([this, record] {
            for (Nembra::INetworkErrorListener* listener : errorListeners)
                listener->errorReported(record);
        });
    }

    // INetworkManager
    void setLocalName(const char* name) override { localName = name ? name : "(null)"; }
    void setOption(int32 option) override { options.push_back(option); }
    tresult startDiscovery(int32) override {
        starts++;
        return startResult;
    }
    void stopDiscovery() override { stops++; }
    void rescan(int32) override { rescans++; }
    void simulateErrors() override { simulatedErrors++; }
    void addServerListener(Nembra::IServerListener* listener) override {
        serverListeners.push_back(listener);
        // A late listener also hears of the servers announced before it, at the next poll and not
        // from within this call.
        for (auto& entry : servers)
            queueAvailable(listener, entry.first);
    }
    void removeServerListener(Nembra::IServerListener* listener) override {
        std::erase(serverListeners, listener);
    }
    void addErrorListener(Nembra::INetworkErrorListener* listener) override { errorListeners.push_back(listener); }
    void removeErrorListener(Nembra::INetworkErrorListener* listener) override {
        std::erase(errorListeners, listener);
    }
    tresult getServerInfo(Nembra::ServerInfo& info, uint32 serverId) override {
        auto it = servers.find(serverId);
        // Ids that were not announced here are left to the base network.
        if (it == servers.end())
            return MemoryNetwork::getServerInfo(info, serverId);
        const Server& s = it->second;
        info.context = s.context;
        std::strncpy(info.hostAddress, s.address.c_str(), sizeof info.hostAddress - 1);
        std::strncpy(info.hostName, s.hostName.c_str(), sizeof info.hostName - 1);
        info.port = s.port;
        info.flags = s.flags;
        return Nembra::kResultOk;
    }
    int32 poll() override {
        std::vector<std::function<void()>> due;
        // Swapped out before the run, so an event queued by a listener waits for the next poll and
        // cannot disturb this loop.
        due.swap(events);
        for (auto& event : due)
            event();
        return int32(due.size()) + MemoryNetwork::poll();
    }

private:
    std::map<uint32, Server> servers;
    std::vector<std::function<void()>> events;
    std::vector<Nembra::IServerListener*> serverListeners;
    std::vector<Nembra::INetworkErrorListener*> errorListeners;

    void queue(std::function<void()> event) { events.push_back(std::move(event)); }
    void queueAvailable(Nembra::IServerListener* listener, uint32 id) {
        queue([this, listener, id] {
            // The listener may have been removed since the event was queued; its pointer must not
            // be used then.
            if (std::find(serverListeners.begin(), serverListeners.end(), listener) == serverListeners.end())
                return;
            // Read at delivery: after announce with flags 1 and change to flags 2 before the poll,
            // serverAvailable already carries 2, and serverChanged follows. The record's texts
            // point into this map entry.
            const Server& s = servers[id];
            Nembra::ServiceRecord record{sizeof record,
                                         0,
                                         s.name.c_str(),
                                         s.category.c_str(),
                                         s.classId.c_str(),
                                         s.persistentId.c_str(),
                                         s.flags,
                                         0};
            listener->serverAvailable(id, record);
        });
    }
};

// Idle passes of the manager and turns of the event loop until nothing is left to do.
inline void runEvents(DiscoveryNetwork& net, NetworkPresentationManager& manager) {
    ISignalHandler* events = GetSignalHandler();
    // The limit ends a run in which events keep causing new ones.
    for (int round = 0; round < 20; round++) {
        manager.onTimer();
        // poll is called here only when flush had nothing to do. If flush returns 3, 0, 0 and poll
        // 2, 0, the loop ends in the third round.
        if (events->flush() == 0 && net.poll() == 0)
            break;
    }
}

// Moves both clocks on, then runs what has become due.
inline void advanceEvents(DiscoveryNetwork& net, NetworkPresentationManager& manager, int64_t ms) {
    // Both clocks take the same step before anything runs, so the event loop and the network agree
    // on the time.
    GetSignalHandler()->advanceTime(ms);
    net.advance(ms);
    runEvents(net, manager);
}

}  // namespace Quorix::Test
