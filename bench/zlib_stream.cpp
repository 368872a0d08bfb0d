// A 2 KB protocol message compressed at level 5 and inflated again: through writing-mode
// transform streams (reused per message, and made fresh per message) against zlib's own
// compress2 and uncompress on the same bytes.
#include "quorix/memorystream.h"
#include "quorix/transform.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Quorix;

namespace {

// zlib's one-call functions allocate and free about 256 KB of state per call; keep freed
// memory in the process so that the heap is not shrunk and grown again by system calls on
// every call, which costs far more than the compression itself on some machines.
const bool heapKept = [] {
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    return true;
}();

// Deterministic JSON text in the style of the protocol's parameter messages.
std::string makeMessage() {
    std::string text = "{\"type\":\"update\",\"seq\":4711,\"params\":[";
    uint32 state = 2166136261u;
    for (int i = 0; text.size() < 2048 - 64; i++) {
        state = state * 16777619u ^ uint32(i);
        if (i)
            text += ',';
        text += "{\"path\":\"mixer/channel" + std::to_string(i % 16) + "/" +
                (i % 3 == 0   ? "volume"
                 : i % 3 == 1 ? "pan"
                              : "mute") +
                "\",\"value\":" + std::to_string(state % 100000) + ",\"text\":\"" +
                std::to_string(int(state % 96) - 48) + " dB\"}";
    }
    text += "]}";
    text.resize(2048, ' ');
    return text;
}

const std::string& message() {
    static const std::string text = makeMessage();
    return text;
}

std::string contentOf(MemoryStream& stream) {
    return std::string(static_cast<const char*>(stream.getMemoryAddress()), size_t(stream.getSize()));
}

IDataTransformer* makeCompressor() {
    IDataTransformer* packer = CreateDataTransformer(ClassID::ZlibCompression, 1);
    ICompressionLevel* level = nullptr;
    packer->queryInterface(ICompressionLevel::iid, reinterpret_cast<void**>(&level));
    level->setCompressionLevel(0.5f);  // zlib level 5
    level->release();
    return packer;
}

ITransformStream* asTransformStream(IStream* stream) {
    ITransformStream* result = nullptr;
    stream->queryInterface(ITransformStream::iid, reinterpret_cast<void**>(&result));
    stream->release();  // the interface pointer carries the reference now
    return result;
}

// The protocol's way: one compressor and one decompressor stream, reset after every message.
void BM_TransformStreamReused(benchmark::State& state) {
    const std::string& plain = message();
    IDataTransformer* packer = makeCompressor();
    IDataTransformer* unpacker = CreateDataTransformer(ClassID::ZlibCompression, 0);
    ITransformStream* packing = asTransformStream(CreateTransformStream(nullptr, packer, true));
    ITransformStream* unpacking = asTransformStream(CreateTransformStream(nullptr, unpacker, true));
    MemoryStream packed;
    MemoryStream unpacked;

    for (auto _ : state) {
        packed.setSize(0);
        packing->setStream(&packed);
        packing->write(plain.data(), int32(plain.size()));
        packing->flush();
        packer->reset();
        packing->setStream(nullptr);

        unpacked.setSize(0);
        unpacking->setStream(&unpacked);
        unpacking->write(packed.getMemoryAddress(), packed.getSize());
        unpacking->flush();
        unpacker->reset();
        unpacking->setStream(nullptr);
        benchmark::DoNotOptimize(unpacked.getMemoryAddress());
    }
    if (contentOf(unpacked) != plain)
        state.SkipWithError("round trip changed the message");
    state.counters["packed"] = double(packed.getSize());
    state.SetBytesProcessed(int64(state.iterations()) * int64(plain.size()));

    packing->release();
    unpacking->release();
    packer->release();
    unpacker->release();
}
BENCHMARK(BM_TransformStreamReused);

// A fresh transformer and stream for each message, as zlib's one-call functions do.
void BM_TransformStreamFresh(benchmark::State& state) {
    const std::string& plain = message();
    MemoryStream packed;
    MemoryStream unpacked;
    for (auto _ : state) {
        packed.setSize(0);
        IDataTransformer* packer = makeCompressor();
        IStream* packing = CreateTransformStream(&packed, packer, true);
        packer->release();
        packing->write(plain.data(), int32(plain.size()));
        packing->release();  // flushes

        unpacked.setSize(0);
        IDataTransformer* unpacker = CreateDataTransformer(ClassID::ZlibCompression, 0);
        IStream* unpacking = CreateTransformStream(&unpacked, unpacker, true);
        unpacker->release();
        unpacking->write(packed.getMemoryAddress(), packed.getSize());
        unpacking->release();
        benchmark::DoNotOptimize(unpacked.getMemoryAddress());
    }
    if (contentOf(unpacked) != plain)
        state.SkipWithError("round trip changed the message");
    state.counters["packed"] = double(packed.getSize());
    state.SetBytesProcessed(int64(state.iterations()) * int64(plain.size()));
}
BENCHMARK(BM_TransformStreamFresh);

void BM_ZlibCompress2Uncompress(benchmark::State& state) {
    const std::string& plain = message();
    std::vector<Bytef> packed(compressBound(uLong(plain.size())));
    std::vector<Bytef> unpacked(plain.size());
    uLongf packedSize = 0;
    for (auto _ : state) {
        packedSize = uLongf(packed.size());
        compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(plain.data()),
                  uLong(plain.size()), 5);
        uLongf unpackedSize = uLongf(unpacked.size());
        uncompress(unpacked.data(), &unpackedSize, packed.data(), packedSize);
        benchmark::DoNotOptimize(unpacked.data());
    }
    if (std::memcmp(unpacked.data(), plain.data(), plain.size()) != 0)
        state.SkipWithError("round trip changed the message");
    state.counters["packed"] = double(packedSize);
    state.SetBytesProcessed(int64(state.iterations()) * int64(plain.size()));
}
BENCHMARK(BM_ZlibCompress2Uncompress);

}  // namespace
