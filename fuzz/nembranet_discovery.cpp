// Discovery datagrams: a datagram that decodes encodes to the same bytes, and handing any
// datagram to a listening manager announces only servers with well-formed records.
#include <cstring>
#include <string>

#include "manager.h"
#include "wire.h"

using namespace Nembra;

namespace {

struct Listener : IServerListener {
    void serverAvailable(uint32 id, const ServiceRecord& record) override {
        if (id == 0 || !record.name || std::strlen(record.name) > Wire::kMaxServiceName ||
            !Wire::isValidUtf8(record.name, std::strlen(record.name)))
            __builtin_trap();
    }
    void serverUnavailable(uint32) override {}
    void serverChanged(uint32) override {}
};

struct Fixture {
    NetworkManager manager{[] {
        NetworkManager::Settings settings;
        settings.space = "fuzz";
        settings.discoveryPort = 1;  // never started: nothing is sent or bound
        return settings;
    }()};
    Listener listener;
    Fixture() { manager.addServerListener(&listener); }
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
    fixture.manager.feedDatagram(data, size);
    fixture.manager.poll();
    return 0;
}
