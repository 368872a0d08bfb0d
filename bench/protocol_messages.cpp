// A "Synchronize" message of 64 channels with 40 parameters each (values, states, ranges and
// list entries, about 190 KB of JSON), encoded and decoded once per round in each message code:
//   Message    encodeMessagePacket of the MessageAttributes tree ('MJ' compact JSON, 'BU'
//              UBJSON, 'MZ' and 'BZ' the same through zlib at level 5), then a new
//              MessageAttributes decoded from the packet (allowed classes and caps in force).
//   nlohmann   the same tree as nlohmann::json (default, map-ordered objects): 'MJ' dump and
//              parse, 'BU' to_ubjson and from_ubjson; 'MZ' and 'BZ' add zlib's compress2 at
//              level 5 and uncompress into a buffer of the known size (which our decoder does
//              not know: it grows its output).
//   WideObject a message of one object with "keys" members of distinct names ('MJ', about 15
//              bytes a member), decoded as a host decodes a subscribed client's message: the
//              time grows with the members, not with their square.
// Both sides turn a tree into bytes and the bytes into a new tree. Differences that remain:
// our UBJSON writes doubles as 32-bit values (the protocol's precision), nlohmann's as 64-bit;
// nlohmann sorts object members by name, our lists keep their order. "bytes" is the size of
// the encoded message.
#include "message_bytes.h"
#include "synchronize_message.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <string>
#include <vector>

using namespace Quorix;

namespace {

constexpr uint32 kCodes[] = {PacketCode::kMJ, PacketCode::kBU, PacketCode::kMZ, PacketCode::kBZ};

struct Fixture {
    Fixture() : message(Quorix::Test::makeSynchronizeMessage(64, 40)) {
        EncodedMessage encoded;
        encodeMessagePacket(encoded, *message, PacketCode::kMJ);
        tree = nlohmann::json::parse(Quorix::Test::bytesOf(encoded));
    }
    ~Fixture() { message->release(); }
    MessageAttributes* message;
    nlohmann::json tree;
};

const Fixture& fixture() {
    static Fixture instance;
    return instance;
}

void BM_Message_RoundTrip(benchmark::State& state) {
    const uint32 code = kCodes[state.range(0)];
    const Fixture& f = fixture();
    uint32 bytes = 0;
    for (auto _ : state) {
        EncodedMessage encoded;
        encodeMessagePacket(encoded, *f.message, code);
        MessageAttributes decoded(encoded.packet);
        benchmark::DoNotOptimize(decoded.countAttributes());
        bytes = encoded.packet.length;
    }
    state.counters["bytes"] = bytes;
}

void BM_Message_DecodeWideObject(benchmark::State& state) {
    const int64 keys = state.range(0);
    std::string text = "{\"id\":\"InvokeCommand\"";
    for (int64 i = 0; i < keys; i++)
        text += ",\"k" + std::to_string(i * 7919) + "\":" + std::to_string(i);
    text += "}";
    MessagePacket packet{};
    packet.header = PacketHeader{PacketCode::kMJ, uint32(sizeof(MessagePacket)), 1, 2};
    packet.data = uint64(uintptr_t(text.data()));
    packet.length = uint32(text.size());
    for (auto _ : state) {
        MessageAttributes decoded(packet);
        benchmark::DoNotOptimize(decoded.countAttributes());
    }
    state.counters["bytes"] = double(text.size());
}

std::vector<uint8_t> compressed(const uint8_t* data, size_t size) {
    uLongf length = compressBound(uLong(size));
    std::vector<uint8_t> out(length);
    compress2(out.data(), &length, data, uLong(size), 5);
    out.resize(length);
    return out;
}

std::vector<uint8_t> uncompressed(const std::vector<uint8_t>& packed, size_t size) {
    std::vector<uint8_t> out(size);
    uLongf length = uLongf(size);
    uncompress(out.data(), &length, packed.data(), uLong(packed.size()));
    out.resize(length);
    return out;
}

void BM_Nlohmann_RoundTrip(benchmark::State& state) {
    const uint32 code = kCodes[state.range(0)];
    const Fixture& f = fixture();
    size_t bytes = 0;
    for (auto _ : state) {
        nlohmann::json back;
        if (isBinaryMessageCode(code)) {
            std::vector<uint8_t> text = nlohmann::json::to_ubjson(f.tree);
            if (isCompressedMessageCode(code)) {
                std::vector<uint8_t> packed = compressed(text.data(), text.size());
                back = nlohmann::json::from_ubjson(uncompressed(packed, text.size()));
                bytes = packed.size();
            } else {
                back = nlohmann::json::from_ubjson(text);
                bytes = text.size();
            }
        } else {
            std::string text = f.tree.dump();
            if (isCompressedMessageCode(code)) {
                std::vector<uint8_t> packed =
                    compressed(reinterpret_cast<const uint8_t*>(text.data()), text.size());
                std::vector<uint8_t> plain = uncompressed(packed, text.size());
                back = nlohmann::json::parse(plain.begin(), plain.end());
                bytes = packed.size();
            } else {
                back = nlohmann::json::parse(text);
                bytes = text.size();
            }
        }
        benchmark::DoNotOptimize(back.size());
    }
    state.counters["bytes"] = double(bytes);
}

void codeNames(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("code");
    for (int i = 0; i < 4; i++)
        benchmark->Arg(i);
}

}  // namespace

// code 0 'MJ', 1 'BU', 2 'MZ', 3 'BZ'.
BENCHMARK(BM_Message_RoundTrip)->Apply(codeNames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Nlohmann_RoundTrip)->Apply(codeNames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Message_DecodeWideObject)->ArgName("keys")->Arg(10000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond);
