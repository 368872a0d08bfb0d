// Discovery datagrams: a datagram that decodes encodes to the same bytes, and handing any
// datagram (from one of a few senders) to a listening manager announces only servers with
// well-formed records, whose events (available, changed, gone on a goodbye, after their
// time-out or to make room) come in order.
#include <cstring>
#include <set>
#include <string>

#include "manager.h"
#include "wire.h"

using namespace Nembra;

namespace {

struct Listener : IServerListener {
    std::set<uint32> listed;
    void serverAvailable(uint32 id, const ServiceRecord& record) override {
        if (id == 0 || !record.name || std::strlen(record.name) > Wire::kMaxServiceName ||
            !Wire::isValidUtf8(record.name, std::strlen(record.name)) || !listed.insert(id).second)
            __builtin_trap();
    }
    void serverUnavailable(uint32 id) override {
        if (!listed.erase(id))
            __builtin_trap();
    }
    void serverChanged(uint32 id) override {
        if (!listed.count(id))
            __builtin_trap();
    }
};

struct Fixture {
    NetworkManager manager{[] {
        NetworkManager::Settings settings;
        settings.space = "fuzz";
        settings.discoveryPort = 1;  // never started: nothing is sent or bound
        return settings;
    }()};
    Listener listener;
    Fixture() {
        manager.addServerListener(&listener);
        manager.listenWithoutSockets();
        manager.setTime(0);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8* data, std::size_t size) {
    static Fixture fixture;
    Wire::Datagram datagram;
    if (Wire::decodeDatagram(data, size, datagram)) {
        std::vector<uint8> again = Wire::encodeDatagram(datagram);
        if (again.size() != size || std::memcmp(again.data(), data, size) != 0)
            __builtin_trap();
        Wire::Datagram back;
        if (!Wire::decodeDatagram(again.data(), again.size(), back) || !(back == datagram))
            __builtin_trap();
    }
    // From one of a few senders of two addresses, so that places, claims and their senders'
    // goodbyes meet.
    const uint32 address = 0x7F000001u + (size ? data[0] % 2 : 0);
    const uint16 port = uint16(40000 + (size ? (size * 31 + data[size - 1]) % 4 : 0));
    fixture.manager.feedDatagramFrom(data, size, address, port);
    fixture.manager.poll();
    // Servers not announced again are gone after a few inputs.
    fixture.manager.advanceTime(NetworkManager::kServerTimeout / 4);
    fixture.manager.poll();
    return 0;
}
