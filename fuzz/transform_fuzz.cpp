// Data transformers through the transform stream. The first byte chooses the case:
//   0-2  base16/32/64 decoding of the rest: a reading and a writing transform stream agree,
//        and what decodes is encoded to the standard text and decodes back to the same bytes;
//   3    zlib inflating of the rest (after a two-byte output limit): never more output than
//        the limit, and whatever comes out is what zlib itself inflates;
//   4    base-N encoding of the rest gives the standard text and decodes back to it;
//   5    zlib deflating of the rest (at a level from the second byte) inflates back to it,
//        also with an output limit of exactly its size.
#include "fuzz_support.h"

#include "quorix/transform.h"

#include <zlib.h>

using namespace Quorix;
using namespace Quorix::Fuzz;

namespace {

// Indexed by kind (0 to 2), in the same order as the tables in standardEncoding; the two must
// change together.
const UID kBaseN[] = {ClassID::Base16Encoding, ClassID::Base32Encoding, ClassID::Base64Encoding};

struct Result {
    bool ok = true;
    std::string bytes;
    // Two failures are equal whatever bytes came out before them, because a reading and a writing
    // stream may notice the same bad input after different amounts of output.
    bool operator==(const Result& other) const { return ok == other.ok && (!ok || bytes == other.bytes); }
};

std::string describe(const Result& r) {
    return r.ok ? "ok: " + escaped(r.bytes) : std::string("failed");
}

// Mode 0 decodes or inflates, mode 1 encodes or deflates. An outputLimit of 0 and a level of
// exactly 1 mean that the setting is not touched. The caller owns the returned transformer and
// releases it.
IDataTransformer* makeTransformer(const UID& kind, int mode, int64 outputLimit = 0, float level = 1.f) {
    IDataTransformer* transformer = CreateDataTransformer(kind, mode);
    FUZZ_CHECK(transformer != nullptr, "no transformer");
    if (outputLimit > 0 || level != 1.f) {
        void* out = nullptr;
        // A transformer without this interface is passed over silently. The reference that
        // queryInterface hands out is released as soon as the value is set.
        if (outputLimit > 0 && transformer->queryInterface(IZlibSettings::iid, &out) == kResultOk) {
            static_cast<IZlibSettings*>(out)->setOutputLimit(outputLimit);
            static_cast<IZlibSettings*>(out)->release();
        }
        if (level != 1.f && transformer->queryInterface(ICompressionLevel::iid, &out) == kResultOk) {
            static_cast<ICompressionLevel*>(out)->setCompressionLevel(level);
            static_cast<ICompressionLevel*>(out)->release();
        }
    }
    return transformer;
}

// The input pulled through a reading-mode transform stream, chunk bytes per read.
Result pull(IDataTransformer* transformer, const std::string& input, int32 sourceChunk, int32 chunk) {
    TestStream source(input);
    // The source's piece size is independent of the size asked for below, so input and output
    // boundaries fall at different places in a block.
    source.readChunk = sourceChunk;
    IStream* stream = CreateTransformStream(&source, transformer, false);
    FUZZ_CHECK(stream != nullptr, "no reading stream");
    Result result;
    std::string piece(size_t(chunk), '\0');
    // The bound of 16,777,216 rounds turns a stream that goes on delivering data into a reported
    // failure instead of a hang.
    for (int rounds = 0;; rounds++) {
        FUZZ_CHECK(rounds < (1 << 24), "reading does not end");
        // Negative means failure and 0 means the end. Bytes read before a failure stay in the
        // result, and inflateCase still checks them.
        const int32 n = stream->read(piece.data(), chunk);
        if (n < 0) {
            result.ok = false;
            break;
        }
        // Checked before the append, which would otherwise read past the end of piece.
        FUZZ_CHECK(n <= chunk, "read more than asked");
        if (n == 0)
            break;
        result.bytes.append(piece.data(), size_t(n));
    }
    stream->release();
    return result;
}

// The input pushed through a writing-mode transform stream, chunk bytes per write, then flushed.
Result push(IDataTransformer* transformer, const std::string& input, int32 chunk) {
    TestStream target;
    IStream* stream = CreateTransformStream(&target, transformer, true);
    FUZZ_CHECK(stream != nullptr, "no writing stream");
    Result result;
    // The position moves on by a whole chunk whatever was written. That is right only because a
    // short write leaves the loop; the last piece may be smaller, as in 10 bytes with chunk 4
    // going out as 4, 4 and 2.
    for (size_t at = 0; at < input.size() && result.ok; at += size_t(chunk)) {
        const int32 n = int32(std::min(input.size() - at, size_t(chunk)));
        const int32 written = stream->write(input.data() + at, n);
        FUZZ_CHECK(written <= n, "write took " + std::to_string(written) + " of " + std::to_string(n));
        if (written < 0)
            result.ok = false;
        else if (written < n)
            break;  // the transformer takes nothing more (bytes behind the end of a zlib stream)
    }
    void* out = nullptr;
    FUZZ_CHECK(stream->queryInterface(ITransformStream::iid, &out) == kResultOk, "no ITransformStream");
    auto* flushable = static_cast<ITransformStream*>(out);
    // Input that stops in the middle of a block or stream may only show as an error here, so the
    // flush counts towards ok. It also runs after a failed write, and ok never turns back to true.
    if (flushable->flush() != kResultOk)
        result.ok = false;
    flushable->release();
    stream->release();
    // Taken after the flush and the release, so that whatever the stream still held back is
    // included.
    result.bytes = target.content();
    return result;
}

Result pullWith(const UID& kind, int mode, const std::string& input, int32 sourceChunk, int32 chunk,
                int64 limit = 0) {
    // Every run gets a transformer of its own, so no state left by one run can reach the next.
    IDataTransformer* transformer = makeTransformer(kind, mode, limit);
    Result result = pull(transformer, input, sourceChunk, chunk);
    transformer->release();
    return result;
}

Result pushWith(const UID& kind, int mode, const std::string& input, int32 chunk, int64 limit = 0,
                float level = 1.f) {
    IDataTransformer* transformer = makeTransformer(kind, mode, limit, level);
    Result result = push(transformer, input, chunk);
    transformer->release();
    return result;
}

// RFC 4648 text with padding; upper-case letters for base16 and base32.
std::string standardEncoding(int kind, const std::string& bytes) {
    static const char* const alphabets[] = {
        "0123456789ABCDEF", "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567",
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"};
    static const int bitsPerChar[] = {4, 5, 6};
    // The smallest number of bytes that fills whole characters: 5 bytes are 40 bits or 8
    // characters of 5, 3 bytes are 24 bits or 4 characters of 6.
    static const int bytesPerBlock[] = {1, 5, 3};
    const int bits = bitsPerChar[kind];
    const int block = bytesPerBlock[kind];
    const int charsPerBlock = block * 8 / bits;
    std::string out;
    for (size_t at = 0; at < bytes.size(); at += size_t(block)) {
        const size_t n = std::min(bytes.size() - at, size_t(block));
        uint64 value = 0;
        // The first byte lands in the highest bits and missing bytes count as zero, so a short
        // last block uses the same shifts as a full one. A base32 block needs 40 bits, hence the
        // 64-bit value.
        for (int i = 0; i < block; i++)
            value = value << 8 | (size_t(i) < n ? uint8(bytes[at + size_t(i)]) : 0u);
        for (int c = 0; c < charsPerBlock; c++) {
            // A character is padding when its first bit lies behind the data. One byte in base64
            // has 8 bits: characters 0 and 1 start at bits 0 and 6, characters 2 and 3 at 12 and
            // 18, which gives two letters and two equals signs.
            if (c * bits >= int(n) * 8) {
                out += '=';
                continue;
            }
            // For "M" (0x4D) in base64 the value is 0x4D0000; shifts of 18 and 12 give 19 and 16,
            // so the text is "TQ==".
            const int shift = block * 8 - (c + 1) * bits;
            out += alphabets[kind][(value >> shift) & ((1u << bits) - 1)];
        }
    }
    return out;
}

// What zlib itself inflates from input, up to limit + 1 bytes; complete when the stream ended.
struct Reference {
    std::string bytes;
    // Set only when zlib reports the end of the stream; truncated, damaged and overlong streams
    // all leave it false.
    bool complete = false;
};

Reference referenceInflate(const std::string& input, size_t limit) {
    Reference ref;
    z_stream z{};
    FUZZ_CHECK(inflateInit(&z) == Z_OK, "inflateInit");
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    z.avail_in = uInt(input.size());
    // The spare byte tells a stream of exactly limit bytes from a longer one, and gives zlib room
    // to reach the end mark when the output just fits.
    std::string out(limit + 1, '\0');
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    int rc = Z_OK;
    // All input is there from the start, so a truncated stream ends the loop with an error code
    // once zlib can make no progress.
    while (rc == Z_OK && z.avail_out > 0)
        rc = inflate(&z, Z_NO_FLUSH);
    ref.complete = rc == Z_STREAM_END;
    // The bytes produced before an error are kept, because inflateCase compares partial output
    // with them.
    ref.bytes.assign(out.data(), z.total_out);
    inflateEnd(&z);
    return ref;
}

// The text may be any bytes, so the two directions are held against each other first, failures
// included. The decoded bytes are then encoded independently and decoded again, rather than
// compared with the input, which need not be in standard form.
void decodeCase(int kind, const std::string& text, int32 sourceChunk, int32 chunk) {
    const UID& id = kBaseN[kind];
    const Result pulled = pullWith(id, 0, text, sourceChunk, chunk);
    const Result pushed = pushWith(id, 0, text, chunk);
    FUZZ_CHECK(pulled == pushed, "reading " + describe(pulled) + "\nwriting " + describe(pushed));
    if (!pulled.ok)
        return;
    const std::string encoded = standardEncoding(kind, pulled.bytes);
    const Result again = pullWith(id, 0, encoded, sourceChunk, chunk);
    FUZZ_CHECK(again.ok && again.bytes == pulled.bytes, "decoded " + escaped(pulled.bytes) + "\nre-encoded " +
                                                            escaped(encoded) + "\ndecodes to " +
                                                            describe(again));
}

void inflateCase(const std::string& input, int64 limit, int32 sourceChunk, int32 chunk) {
    const Reference ref = referenceInflate(input, size_t(limit));
    // A stream of limit + 1 bytes may be complete in the reference and still not fit, so both
    // conditions are needed.
    const bool fits = ref.complete && int64(ref.bytes.size()) <= limit;
    for (const Result& r : {pullWith(ClassID::ZlibCompression, 0, input, sourceChunk, chunk, limit),
                            pushWith(ClassID::ZlibCompression, 0, input, chunk, limit)}) {
        // This and the next check hold for failed results too: with a limit of 10, a stream of 11
        // bytes must fail, and may have given at most 10 correct bytes by then.
        FUZZ_CHECK(
            int64(r.bytes.size()) <= limit,
            std::to_string(r.bytes.size()) + " bytes inflated with a limit of " + std::to_string(limit));
        FUZZ_CHECK(ref.bytes.compare(0, r.bytes.size(), r.bytes) == 0, "inflated bytes differ from zlib's");
        if (fits)
            FUZZ_CHECK(r.ok && r.bytes == ref.bytes, "a complete stream within the limit: " + describe(r));
        else
            FUZZ_CHECK(!r.ok,
                       std::string(ref.complete ? "a stream beyond the limit" : "an incomplete stream") +
                           " did not fail");
    }
}

// Any bytes can be encoded, so a failure is an error here, and each direction is compared with the
// expected text by itself.
void encodeCase(int kind, const std::string& bytes, int32 sourceChunk, int32 chunk) {
    const UID& id = kBaseN[kind];
    const std::string expected = standardEncoding(kind, bytes);
    const Result pulled = pullWith(id, 1, bytes, sourceChunk, chunk);
    const Result pushed = pushWith(id, 1, bytes, chunk);
    FUZZ_CHECK(pulled.ok && pulled.bytes == expected,
               "reading " + describe(pulled) + "\nexpected " + escaped(expected));
    FUZZ_CHECK(pushed.ok && pushed.bytes == expected,
               "writing " + describe(pushed) + "\nexpected " + escaped(expected));
    const Result decoded = pushWith(id, 0, expected, chunk);
    FUZZ_CHECK(decoded.ok && decoded.bytes == bytes, "decoded " + describe(decoded));
}

void deflateCase(const std::string& bytes, float level, int32 sourceChunk, int32 chunk) {
    // Deflated bytes are not compared with a fixed result, since they depend on the level; only
    // what zlib inflates from them counts. The level applies to this writing run alone, as
    // pullWith takes none.
    const Result compressed = pushWith(ClassID::ZlibCompression, 1, bytes, chunk, 0, level);
    FUZZ_CHECK(compressed.ok, "deflating failed");
    const Reference ref = referenceInflate(compressed.bytes, bytes.size());
    FUZZ_CHECK(ref.complete && ref.bytes == bytes, "zlib does not inflate the deflated bytes back");
    // A limit of 0 would leave the transformer without one, so empty input uses 1.
    const int64 limit = bytes.empty() ? 1 : int64(bytes.size());
    const Result inflated =
        pullWith(ClassID::ZlibCompression, 0, compressed.bytes, sourceChunk, chunk, limit);
    FUZZ_CHECK(inflated.ok && inflated.bytes == bytes, "inflated at the limit: " + describe(inflated));
    const Result pulledCompressed = pullWith(ClassID::ZlibCompression, 1, bytes, sourceChunk, chunk);
    FUZZ_CHECK(pulledCompressed.ok, "deflating through a reading stream failed");
    const Reference pulledRef = referenceInflate(pulledCompressed.bytes, bytes.size());
    FUZZ_CHECK(pulledRef.complete && pulledRef.bytes == bytes,
               "reading stream: deflated bytes do not inflate back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first three bytes are the selector and the two piece sizes; the rest may be empty.
    if (size < 3)
        return 0;
    const int selector = data[0];
    // Piece sizes vary with the input, down to single bytes.
    const int32 sourceChunk = 1 + int32(data[1] % 64) * (data[1] >= 192 ? 512 : 1);
    // Values below 128 give 1 to 128 bytes, the others 8193 to 16321. The source size above is 1
    // to 64 for values below 192, and up to 32257 from there on.
    const int32 chunk = 1 + int32(data[2]) * (data[2] >= 128 ? 64 : 1);
    const std::string rest(reinterpret_cast<const char*>(data) + 3, size - 3);
    // The remainder chooses the case and the quotient serves as its parameter: selector 22 is case
    // 4 with quotient 3, which means base16.
    switch (selector % 6) {
        case 0:
        case 1:
        case 2:
            decodeCase(selector % 6, rest, sourceChunk, chunk);
            break;
        case 3: {
            if (rest.size() < 2)
                return 0;
            // Low byte first, plus 1 so that the limit is never 0: the bytes FF 01 give 512, and
            // the range is 1 to 65536.
            const int64 limit = 1 + (uint8(rest[0]) | uint8(rest[1]) << 8);
            inflateCase(rest.substr(2), limit, sourceChunk, chunk);
            break;
        }
        case 4:
            encodeCase((selector / 6) % 3, rest, sourceChunk, chunk);
            break;
        case 5:
            // The level runs from 0.0 to 1.0 in tenths: selector 17 has quotient 2 and so level
            // 0.2. At 1.0 makeTransformer leaves the level as it is.
            deflateCase(rest, float((selector / 6) % 11) / 10.f, sourceChunk, chunk);
            break;
    }
    return 0;
}
