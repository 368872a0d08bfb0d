// "Synchronize" of the session tree (64 channels of 40 parameters: values, states, ranges and
// list entries), each side of the protocol on its own, in each message code:
//   Server/Ends      ServerRootComponent::makeSynchronize (the tree's description from its
//                    parameters), then encodeMessagePacket ('MJ' JSON, 'BU' UBJSON, 'MZ' and
//                    'BZ' the same through zlib at level 5).
//   Server/Direct    ServerRootComponent::encodeSynchronize, the host's route: the same bytes
//                    as Server/Ends, written from the parameters straight into the JSON or
//                    UBJSON writer without the message's lists, and for 'MZ' and 'BZ' through
//                    the compressor as it is written.
//   Server/Nlohmann  the same description as an nlohmann::json tree (default, map-ordered
//                    objects) read from the same parameters through the same export
//                    functions, then dump or to_ubjson, and for 'MZ' and 'BZ' zlib's compress2
//                    at level 5.
//   Client/Ends      ClientRootComponent::applySynchronizePacket, the client's route: the
//                    packet's text (inflated for 'MZ' and 'BZ') read into a flat record of
//                    its events within the caps, then applied to a mirror of the tree (values,
//                    states, ranges, list entries; update off).
//   Client/Tree      the tree route: a MessageAttributes decoded from the packet (allowed
//                    classes and caps in force), then ClientRootComponent::applySynchronize.
//   Client/Nlohmann  zlib's inflate into a growing buffer (the size is not known to a
//                    receiver), parse or from_ubjson, then the same values, states, ranges and
//                    list entries applied to a mirror through the same parameter operations.
// Both clients end each round with the event loop's flush of the signal handler, which delivers
// the change notices of the mirror's parameters. Differences that remain: our UBJSON writes doubles as 32-bit
// values (the protocol's precision), nlohmann's as 64-bit; nlohmann sorts object members by name. "bytes" is
// the size of the encoded message. The mirrors hold the same values after the first round, as a client that
// is synchronised again does.
//
// "Synchronize" of the tree built from the built-in model "Morvane" (15,187 components below
// the root; ServerComponent on the host's side, RemoteComponent on the client's), in the code
// that clients ask for, 'MZ', against zlib alone on the same bytes:
//   Morvane_Server_Ends       as Server/Ends.
//   Morvane_Server_Direct     as Server/Direct: the host's route.
//   Morvane_Server_DirectText the same in 'MJ' (no compression): the text without zlib (its
//                             1.78 MB block included, which 'MZ' does not make).
//   Morvane_Server_ZlibAlone  the peer: compress2 at level 5 of the same JSON text (the 'MJ'
//                             bytes of the same message), the part of the above that zlib does.
//   Morvane_Client_Ends       as Client/Ends, to a client tree built from the same model.
//   Morvane_Client_Tree       as Client/Tree, to the same client tree.
//   Morvane_Client_ZlibAlone  the peer: uncompress of the same 'MZ' bytes into a buffer of the
//                             known size.
// "json_bytes" is the JSON text before compression. "allocs" counts the allocations per round,
// the framework's pooled blocks included.
#define BENCH_COUNT_OBJECT_BLOCKS 1
#include "allocation_count.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "deflated.h"
#include "memory_network.h"
#include "session_tree.h"
#include "quorix/client/clientroot.h"
#include "quorix/model/componentbuilder.h"
#include "quorix/params/curvedvalue.h"
#include "quorix/protocol/paramcodec.h"
#include "quorix/server/serverroot.h"

using namespace Quorix;
using nlohmann::json;

namespace {

constexpr uint32 kCodes[] = {PacketCode::kMJ, PacketCode::kBU, PacketCode::kMZ, PacketCode::kBZ};

std::string utf8(const String& text) {
    return MutableCString(text, Encoding::kUTF8).text();
}

//------------------------------------------------------------------------------------------
// The nlohmann peer
//------------------------------------------------------------------------------------------

// The description of one component and its children, as the server writes it.
bool describe(json& out, UniversalComponent& component) {
    json values = json::object(), states = json::object(), ranges = json::object(), strings = json::object();
    ParamContainer& parameters = component.getParameters();
    for (int32 i = 0; i < parameters.countParameters(); i++) {
        IParameter* parameter = parameters.getParameterAt(i);
        if (!parameter->isFlag(ParamFlags::kPublic))
            continue;
        const std::string name = parameter->getName().text();
        const bool rangeMayChange = parameter->isFlag(ParamFlags::kMutable);
        switch (parameter->getType()) {
            case ParamType::kColor:
                values[name] = exportColor(parameter);
                break;
            case ParamType::kString:
                values[name] = exportText(parameter);
                break;
            default:
                values[name] = double(exportValue(parameter));
                if (rangeMayChange && parameter->getType() == ParamType::kList) {
                    json entries = json::array();
                    Variant max;
                    parameter->getMax(max);
                    for (int32 e = 0; e <= max.asInt(); e++) {
                        String text;
                        parameter->printValue(text, Variant(e));
                        entries.push_back(utf8(text));
                    }
                    strings[name] = std::move(entries);
                } else if (rangeMayChange) {
                    Variant min, max;
                    parameter->getMin(min);
                    parameter->getMax(max);
                    ranges[name] = {
                        {"min", min.asDouble()}, {"max", max.asDouble()}, {"def", exportDefault(parameter)}};
                }
                break;
        }
        if (!parameter->isEnabled())
            states[name] = 1;
    }
    bool wrote = false;
    for (auto [key, list] : {std::pair<const char*, json*>{"values", &values},
                             {"states", &states},
                             {"ranges", &ranges},
                             {"strings", &strings}})
        if (!list->empty()) {
            out[key] = std::move(*list);
            wrote = true;
        }
    json children = json::object();
    for (int32 i = 0; i < component.countChildren(); i++)
        if (auto* child = dynamic_cast<UniversalComponent*>(nativeObjectCast(component.getChildAt(i)))) {
            json description = json::object();
            if (describe(description, *child))
                children[utf8(child->getName())] = std::move(description);
        }
    if (!children.empty()) {
        out["children"] = std::move(children);
        wrote = true;
    }
    return wrote;
}

// Applies a description to a mirror component as the client root does.
void applyJson(const json& description, UniversalComponent& component) {
    const json* values = description.contains("values") ? &description["values"] : nullptr;
    const json* states = description.contains("states") ? &description["states"] : nullptr;
    const json* ranges = description.contains("ranges") ? &description["ranges"] : nullptr;
    const json* strings = description.contains("strings") ? &description["strings"] : nullptr;
    if (values)
        for (const auto& [name, value] : values->items()) {
            IParameter* parameter = component.findParameter(name.c_str());
            if (!parameter || !parameter->isFlag(ParamFlags::kPublic))
                continue;
            if (value.is_number()) {
                if (parameter->isFlag(ParamFlags::kMutable)) {
                    if (strings && strings->contains(name))
                        if (auto list = adopt(queryInterfaceOf<IListParameter>(parameter))) {
                            list->removeAll();
                            for (const json& entry : (*strings)[name])
                                list->appendString(
                                    String::fromUTF8(entry.get_ref<const std::string&>().c_str()), -1);
                        }
                    if (ranges && ranges->contains(name)) {
                        const json& range = (*ranges)[name];
                        RangePacket packet;
                        buildRangePacket(packet, "", 0, 0.f, float(range.value("min", 0.0)),
                                         float(range.value("max", 0.0)), 0.f, float(range.value("def", 0.0)),
                                         "", "");
                        ClientRootComponent::applyRangePacket(parameter, packet);
                    }
                }
                if (parameter->getType() == ParamType::kColor) {
                    if (auto color = adopt(queryInterfaceOf<IColorParam>(parameter)))
                        color->setColor(Color(value.get<uint32>()), false);
                } else {
                    ParamAccessor(parameter).setCurvedValue(receivedPosition(value.get<double>()), false);
                }
            } else if (value.is_string()) {
                parameter->fromString(String::fromUTF8(value.get_ref<const std::string&>().c_str()), false);
            } else {
                continue;
            }
            parameter->enable(!(states && states->contains(name) && ((*states)[name].get<int>() & 1)));
        }
    if (description.contains("children"))
        for (const auto& [name, child] : description["children"].items())
            if (auto* node = dynamic_cast<UniversalComponent*>(
                    component.findChildNode(String::fromUTF8(name.c_str()))))
                applyJson(child, *node);
}

// Inflates without knowing the size: the buffer grows as our decoder's does.
std::string inflated(const std::string& packed) {
    std::string out(packed.size() * 4, '\0');
    z_stream stream{};
    inflateInit(&stream);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = uInt(packed.size());
    size_t produced = 0;
    for (;;) {
        if (produced == out.size())
            out.resize(out.size() * 2);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        stream.avail_out = uInt(out.size() - produced);
        const int result = inflate(&stream, Z_NO_FLUSH);
        produced = out.size() - stream.avail_out;
        if (result != Z_OK)
            break;
    }
    inflateEnd(&stream);
    out.resize(produced);
    return out;
}

// The message as nlohmann's bytes for the code.
std::string encode(const json& message, uint32 code) {
    std::string text;
    if (isBinaryMessageCode(code)) {
        std::vector<uint8_t> binary = json::to_ubjson(message);
        text.assign(binary.begin(), binary.end());
    } else {
        text = message.dump();
    }
    return isCompressedMessageCode(code) ? Test::deflated(text) : text;
}

json decode(const std::string& bytes, uint32 code) {
    const std::string text = isCompressedMessageCode(code) ? inflated(bytes) : bytes;
    return isBinaryMessageCode(code) ? json::from_ubjson(text) : json::parse(text);
}

//------------------------------------------------------------------------------------------
// Both ends
//------------------------------------------------------------------------------------------

struct Fixture {
    Test::MemoryNetwork net;
    AutoPtr<ServerRootComponent> server = adopt(new ServerRootComponent);
    AutoPtr<ClientRootComponent> client = adopt(new ClientRootComponent);
    AutoPtr<RemoteComponent> mirror = adopt(new RemoteComponent);

    Fixture() {
        Test::buildSessionTree<ServerComponent>(*server);
        Test::setSessionValues(*server, 1);
        server->initialize(nullptr);
        Test::buildSessionTree<RemoteComponent>(*client);
        client->initialize(nullptr);
        Test::buildSessionTree<RemoteComponent>(*mirror);
        mirror->initialize(nullptr);
        GetSignalHandler()->flush();
    }
    ~Fixture() {
        server->terminate();
        client->terminate();
        mirror->terminate();
    }
};

Fixture& fixture() {
    static Fixture* instance = new Fixture;  // kept to the end: the network outlives the ends
    return *instance;
}

// The server's rounds: the description of the whole tree, coded; straight from the tree when
// direct is set.
void encodeRounds(benchmark::State& state, ServerRootComponent& server, uint32 code, bool direct = false) {
    uint32 bytes = 0;
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        EncodedMessage encoded;
        if (direct) {
            server.encodeSynchronize(encoded, code);
        } else {
            MessageAttributes message(MessageName::kSynchronize);
            server.makeSynchronize(message);
            encodeMessagePacket(encoded, message, code);
        }
        bytes = encoded.packet.length;
    }
    state.counters["allocs"] = double(allocations.load() - before) / double(state.iterations());
    state.counters["bytes"] = bytes;
}

// The client's rounds: the server's description decoded and applied, and the event loop's flush;
// through the tree when tree is set.
void applyRounds(benchmark::State& state, ServerRootComponent& server, ClientRootComponent& client, uint32 code,
                 bool tree) {
    MessageAttributes message(MessageName::kSynchronize);
    server.makeSynchronize(message);
    EncodedMessage encoded;
    encodeMessagePacket(encoded, message, code);
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        if (tree) {
            MessageAttributes received;
            received.decodePacket(encoded.packet, MessageAttributes::noClasses(), ComponentClient::kServerLimits);
            client.applySynchronize(&received);
        } else if (client.applySynchronizePacket(encoded.packet).code != SynchronizeResult::kApplied) {
            state.SkipWithError("the description was not applied");
            break;
        }
        GetSignalHandler()->flush();
    }
    state.counters["allocs"] = double(allocations.load() - before) / double(state.iterations());
    state.counters["bytes"] = encoded.packet.length;
}

void Server_Ends(benchmark::State& state) {
    encodeRounds(state, *fixture().server, kCodes[state.range(0)]);
}

void Server_Direct(benchmark::State& state) {
    encodeRounds(state, *fixture().server, kCodes[state.range(0)], true);
}

void Server_Nlohmann(benchmark::State& state) {
    const uint32 code = kCodes[state.range(0)];
    Fixture& f = fixture();
    size_t bytes = 0;
    for (auto _ : state) {
        json message = {{"id", MessageName::kSynchronize}};
        describe(message, *f.server);
        bytes = encode(message, code).size();
    }
    state.counters["bytes"] = double(bytes);
}

void Client_Ends(benchmark::State& state) {
    Fixture& f = fixture();
    applyRounds(state, *f.server, *f.client, kCodes[state.range(0)], false);
}

void Client_Tree(benchmark::State& state) {
    Fixture& f = fixture();
    applyRounds(state, *f.server, *f.client, kCodes[state.range(0)], true);
}

void Client_Nlohmann(benchmark::State& state) {
    const uint32 code = kCodes[state.range(0)];
    Fixture& f = fixture();
    json message = {{"id", MessageName::kSynchronize}};
    describe(message, *f.server);
    const std::string bytes = encode(message, code);
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        applyJson(decode(bytes, code), *f.mirror);
        GetSignalHandler()->flush();
    }
    state.counters["allocs"] = double(allocations.load() - before) / double(state.iterations());
    state.counters["bytes"] = double(bytes.size());
}

//------------------------------------------------------------------------------------------
// The built-in model's tree
//------------------------------------------------------------------------------------------

struct MorvaneFixture {
    AutoPtr<ComponentModelDocument> model = adopt(new ComponentModelDocument);
    AutoPtr<ServerRootComponent> server = adopt(new ServerRootComponent);
    AutoPtr<ClientRootComponent> client = adopt(new ClientRootComponent);
    std::string json;        // the 'MJ' bytes of the description
    std::string compressed;  // the 'MZ' bytes

    MorvaneFixture() {
        Url location;
        location.fromPosixPath(TESSALY_RESOURCE_DIR "/morvane.xml", IUrl::kFile);
        if (!model->load(location))
            std::abort();
        build(*server, &ServerComponent::metaClass);
        build(*client, &RemoteComponent::metaClass);
        server->initialize(nullptr);
        client->initialize(nullptr);
        MessageAttributes message(MessageName::kSynchronize);
        server->makeSynchronize(message);
        json = encoded(message, PacketCode::kMJ);
        compressed = encoded(message, PacketCode::kMZ);
    }

    void build(Component& root, MetaClass* componentClass) {
        UniversalComponentBuilder builder(model.get());
        auto factory = adopt(new ComponentClassFactory);
        builder.setClassFactory(factory.get());  // every component of the class given
        if (!builder.buildFromTemplate(root, "Morvane", componentClass))
            std::abort();
        GetSignalHandler()->flush();
    }
    static std::string encoded(const MessageAttributes& message, uint32 code) {
        EncodedMessage packet;
        encodeMessagePacket(packet, message, code);
        return std::string(reinterpret_cast<const char*>(uintptr_t(packet.packet.data)), packet.packet.length);
    }
};

MorvaneFixture& morvane() {
    fixture();  // its network serves both trees
    static MorvaneFixture* instance = new MorvaneFixture;
    return *instance;
}

void Morvane_Server_Ends(benchmark::State& state) {
    encodeRounds(state, *morvane().server, PacketCode::kMZ);
    state.counters["json_bytes"] = double(morvane().json.size());
}

void Morvane_Server_Direct(benchmark::State& state) {
    encodeRounds(state, *morvane().server, PacketCode::kMZ, true);
    state.counters["json_bytes"] = double(morvane().json.size());
}

void Morvane_Server_DirectText(benchmark::State& state) {
    encodeRounds(state, *morvane().server, PacketCode::kMJ, true);
}

void Morvane_Server_ZlibAlone(benchmark::State& state) {
    MorvaneFixture& f = morvane();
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

void Morvane_Client_Ends(benchmark::State& state) {
    MorvaneFixture& f = morvane();
    applyRounds(state, *f.server, *f.client, PacketCode::kMZ, false);
    state.counters["json_bytes"] = double(f.json.size());
}

void Morvane_Client_Tree(benchmark::State& state) {
    MorvaneFixture& f = morvane();
    applyRounds(state, *f.server, *f.client, PacketCode::kMZ, true);
    state.counters["json_bytes"] = double(f.json.size());
}

void Morvane_Client_ZlibAlone(benchmark::State& state) {
    MorvaneFixture& f = morvane();
    std::string out(f.json.size(), '\0');
    const uint64_t before = allocations.load();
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
    state.counters["allocs"] = double(allocations.load() - before) / double(state.iterations());
    state.counters["bytes"] = double(f.compressed.size());
    state.counters["json_bytes"] = double(f.json.size());
}

void codeNames(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("code");
    for (int i = 0; i < 4; i++)
        benchmark->Arg(i);
}

}  // namespace

// code 0 'MJ', 1 'BU', 2 'MZ', 3 'BZ'.
BENCHMARK(Server_Ends)->Apply(codeNames)->Unit(benchmark::kMicrosecond);
BENCHMARK(Server_Direct)->Apply(codeNames)->Unit(benchmark::kMicrosecond);
BENCHMARK(Server_Nlohmann)->Apply(codeNames)->Unit(benchmark::kMicrosecond);
BENCHMARK(Client_Ends)->Apply(codeNames)->Unit(benchmark::kMicrosecond);
BENCHMARK(Client_Tree)->Apply(codeNames)->Unit(benchmark::kMicrosecond);
BENCHMARK(Client_Nlohmann)->Apply(codeNames)->Unit(benchmark::kMicrosecond);
BENCHMARK(Morvane_Server_Ends)->Unit(benchmark::kMicrosecond);
BENCHMARK(Morvane_Server_Direct)->Unit(benchmark::kMicrosecond);
BENCHMARK(Morvane_Server_DirectText)->Unit(benchmark::kMicrosecond);
BENCHMARK(Morvane_Server_ZlibAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(Morvane_Client_Ends)->Unit(benchmark::kMicrosecond);
BENCHMARK(Morvane_Client_Tree)->Unit(benchmark::kMicrosecond);
BENCHMARK(Morvane_Client_ZlibAlone)->Unit(benchmark::kMicrosecond);
