// "Synchronize" of the tree built from the built-in model "Morvane" (15,187 components below
// the root, with ServerComponent on the host's side and RemoteComponent on the client's), in
// the message code that clients ask for, 'MZ' (JSON through zlib):
//   Server/Ends       ServerRootComponent::makeSynchronize (the whole tree's description),
//                     then encodeMessagePacket 'MZ'.
//   Server/ZlibAlone  the peer: zlib's compress2 at level 5 on the same JSON text ('MJ' bytes
//                     of the same message), the part of the above that zlib does.
//   Client/Ends       a MessageAttributes decoded from the 'MZ' packet (inflate and parse),
//                     then ClientRootComponent::applySynchronize to the client tree (update
//                     off), and the event loop's flush of the change notices.
//   Client/ZlibAlone  the peer: zlib's uncompress of the same compressed bytes into a buffer of
//                     the known size.
// Counters: "bytes" the compressed message, "json_bytes" the JSON text before compression.
// The client tree holds the host's values after the first round, as a client synchronised
// again does. Trees and the model are built once, outside the timing.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "memory_network.h"
#include "quorix/client/clientroot.h"
#include "quorix/model/componentbuilder.h"
#include "quorix/server/serverroot.h"

using namespace Quorix;

namespace {

void build(ComponentModelDocument& model, Component& root, MetaClass* componentClass) {
    UniversalComponentBuilder builder(&model);
    auto factory = adopt(new ComponentClassFactory);
    builder.setClassFactory(factory);  // every component of the class given
    if (!builder.buildFromTemplate(root, "Morvane", componentClass))
        std::abort();
    GetSignalHandler()->flush();
}

struct Fixture {
    Test::MemoryNetwork net;
    AutoPtr<ComponentModelDocument> model = adopt(new ComponentModelDocument);
    AutoPtr<ServerRootComponent> server = adopt(new ServerRootComponent);
    AutoPtr<ClientRootComponent> client = adopt(new ClientRootComponent);
    std::string json;        // the 'MJ' bytes of the description
    std::string compressed;  // the 'MZ' bytes

    Fixture() {
        Url location;
        location.fromPosixPath(TESSALY_RESOURCE_DIR "/morvane.xml", IUrl::kFile);
        if (!model->load(location))
            std::abort();
        build(*model, *server, &ServerComponent::metaClass);
        build(*model, *client, &RemoteComponent::metaClass);
        server->initialize(nullptr);
        client->initialize(nullptr);
        MessageAttributes message(MessageName::kSynchronize);
        server->makeSynchronize(message);
        json = encoded(message, PacketCode::kMJ);
        compressed = encoded(message, PacketCode::kMZ);
    }
    ~Fixture() {
        server->terminate();
        client->terminate();
    }

    static std::string encoded(const MessageAttributes& message, uint32 code) {
        EncodedMessage packet;
        encodeMessagePacket(packet, message, code);
        const auto* bytes = reinterpret_cast<const char*>(uintptr_t(packet.packet.data));
        return std::string(bytes, packet.packet.length);
    }
};

Fixture& fixture() {
    static Fixture* instance = new Fixture;  // kept to the end: the network outlives the ends
    return *instance;
}

void Server_Ends(benchmark::State& state) {
    Fixture& f = fixture();
    uint32 bytes = 0;
    for (auto _ : state) {
        MessageAttributes message(MessageName::kSynchronize);
        f.server->makeSynchronize(message);
        EncodedMessage encoded;
        encodeMessagePacket(encoded, message, PacketCode::kMZ);
        bytes = encoded.packet.length;
    }
    state.counters["bytes"] = bytes;
    state.counters["json_bytes"] = double(f.json.size());
}

void Server_ZlibAlone(benchmark::State& state) {
    Fixture& f = fixture();
    std::vector<Bytef> out(compressBound(uLong(f.json.size())));
    uLongf size = 0;
    for (auto _ : state) {
        size = uLongf(out.size());
        compress2(out.data(), &size, reinterpret_cast<const Bytef*>(f.json.data()), uLong(f.json.size()), 5);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(size);
    state.counters["json_bytes"] = double(f.json.size());
}

void Client_Ends(benchmark::State& state) {
    Fixture& f = fixture();
    MessageAttributes message(MessageName::kSynchronize);
    f.server->makeSynchronize(message);
    EncodedMessage encoded;
    encodeMessagePacket(encoded, message, PacketCode::kMZ);
    for (auto _ : state) {
        MessageAttributes received(encoded.packet);
        f.client->applySynchronize(&received);
        GetSignalHandler()->flush();
    }
    state.counters["bytes"] = encoded.packet.length;
    state.counters["json_bytes"] = double(f.json.size());
}

void Client_ZlibAlone(benchmark::State& state) {
    Fixture& f = fixture();
    std::string out(f.json.size(), '\0');
    // The 'MZ' bytes are a zlib stream of the JSON text.
    for (auto _ : state) {
        uLongf size = uLongf(out.size());
        if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(f.compressed.data()),
                       uLong(f.compressed.size())) != Z_OK ||
            size != f.json.size()) {
            state.SkipWithError("the 'MZ' bytes are no zlib stream of the JSON text");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(f.compressed.size());
    state.counters["json_bytes"] = double(f.json.size());
}

}  // namespace

BENCHMARK(Server_Ends)->Unit(benchmark::kMicrosecond);
BENCHMARK(Server_ZlibAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(Client_Ends)->Unit(benchmark::kMicrosecond);
BENCHMARK(Client_ZlibAlone)->Unit(benchmark::kMicrosecond);
