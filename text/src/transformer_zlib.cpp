// zlib compressor and decompressor (zlib format, RFC 1950) on the C heap.
#include "transformer.h"

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <new>

namespace Quorix {
namespace {

// Wraps one z_stream for either direction. begin opens it, transform may then run repeatedly,
// reset starts a new run on the same stream, and end frees zlib's state. Level and window bits are
// read only in begin, while the output limit is read on each transform call.
class ZlibTransformer : public Unknown,
                        public IZlibSettings,
                        public IDataTransformer,
                        public ICompressionLevel {
public:
    explicit ZlibTransformer(bool compress) : compressor(compress) {}
    // zlib's state lives outside the object, so an object dropped while active must still free it;
    // end does nothing when inactive.
    ~ZlibTransformer() override { end(); }
    QUORIX_UNKNOWN_FORWARD(Unknown)

    // IDataTransformer
    tresult getBufferSizes(int32& inputSize, int32& outputSize) override {
        inputSize = 32768;
        outputSize = 16384;
        return kResultOk;
    }
    tresult begin(int32 inputSize, int32 outputSize) override;
    tresult transform(TransformData& data, int32& consumed, int32& produced) override;
    tresult end() override;
    tresult reset() override;

    // IZlibSettings
    int32 getWindowBits() override { return 15; }
    tresult setWindowBits(int32 bits) override {
        windowBits = bits;
        return kResultOk;
    }
    tresult setOutputLimit(int64 maxBytes) override {
        // Zero and negative values both switch the limit off.
        outputLimit = maxBytes > 0 ? maxBytes : 0;
        return kResultOk;
    }
    bool isOverLimit() override { return overLimit; }

    // ICompressionLevel
    tresult setCompressionLevel(float value) override {
        // NaN fails both comparisons of the clamp below, so it would be stored and reach the
        // rounding in begin.
        if (std::isnan(value))
            return kInvalidArgument;
        level = value < 0.f ? 0.f : (value > 1.f ? 1.f : value);
        return kResultOk;
    }

private:
    bool compressor;
    z_stream stream{};
    bool active = false;
    int32 windowBits = 15;
    float level = 1.f;
    int64 outputLimit = 0;  // 0: none
    bool overLimit = false;
};

tresult ZlibTransformer::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IDataTransformer)
    QUORIX_QUERY_INTERFACE(iid, object, IZlibSettings)
    if (compressor) {
        // Only a compressor offers the level, since inflate takes none.
        QUORIX_QUERY_INTERFACE(iid, object, ICompressionLevel)
    }
    return Unknown::queryInterface(iid, object);
}

tresult ZlibTransformer::begin(int32, int32) {
    // Clearing the stream while it is active would lose the pointers to zlib's state and leak it.
    if (active)
        end();
    std::memset(&stream, 0, sizeof stream);
    // Null allocator functions make zlib use malloc and free: the C heap.
    stream.zalloc = Z_NULL;
    stream.zfree = Z_NULL;
    stream.opaque = Z_NULL;
    int rc;
    if (compressor) {
        // Maps 0..1 onto zlib's levels 0..9: 0.5 gives 4.5, which lround takes to 5, and the
        // default 1 gives 9.
        const int zlibLevel = static_cast<int>(std::lround(level * 9.0));
        rc = deflateInit2(&stream, zlibLevel, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    } else {
        rc = inflateInit2(&stream, windowBits);
    }
    active = rc == Z_OK;
    overLimit = false;
    return active ? kResultOk : kResultFalse;
}

tresult ZlibTransformer::transform(TransformData& data, int32& consumed, int32& produced) {
    if (!active)
        return kUnexpected;
    if (overLimit)
        return kResultFailed;

    // A null buffer or a size of zero or less counts as empty, so no negative number is cast to
    // unsigned.
    const uInt inputSize = data.input && data.inputSize > 0 ? uInt(data.inputSize) : 0;
    uInt room = data.output && data.outputSize > 0 ? uInt(data.outputSize) : 0;
    if (outputLimit > 0) {
        // One byte of room beyond the limit shows whether the run would exceed it.
        const int64 allowed = outputLimit - int64(stream.total_out);
        // With a limit of 100, 90 bytes already out and 16384 of room, allowed is 10 and room
        // becomes 11; total_out reaching 101 then proves the excess.
        if (allowed < int64(room))
            room = uInt(allowed < 0 ? 0 : allowed + 1);
    }
    stream.next_in = const_cast<Bytef*>(data.input);
    stream.avail_in = inputSize;
    stream.next_out = data.output;
    stream.avail_out = room;

    const int rc =
        compressor ? deflate(&stream, data.final ? Z_FINISH : Z_NO_FLUSH) : inflate(&stream, Z_NO_FLUSH);

    consumed += int32(inputSize - stream.avail_in);
    // consumed has moved by now but produced has not, so the bytes of the call that broke the
    // limit are not reported to the caller.
    if (outputLimit > 0 && int64(stream.total_out) > outputLimit) {
        overLimit = true;  // the run is void: nothing more comes out of it
        return kResultFailed;
    }
    produced += int32(room - stream.avail_out);
    if (compressor)
        return rc < 0 ? kResultFailed : kResultOk;
    return rc == Z_OK || rc == Z_STREAM_END ? kResultOk : kResultFalse;
}

tresult ZlibTransformer::end() {
    if (active) {
        if (compressor)
            deflateEnd(&stream);
        else
            inflateEnd(&stream);
        active = false;
    }
    return kResultOk;
}

tresult ZlibTransformer::reset() {
    if (!active)
        return kResultFalse;
    if (compressor)
        deflateReset(&stream);
    else
        inflateReset(&stream);
    // The zlib reset calls also zero total_out, so the new run gets the whole output limit again.
    overLimit = false;
    return kResultOk;
}

}  // namespace

IDataTransformer* createZlibTransformer(bool compress) {
    return new (std::nothrow) ZlibTransformer(compress);
}

}  // namespace Quorix
