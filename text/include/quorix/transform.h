// Data transformers (base16, base32, base64, zlib), CRC-32 and the transform stream.
#pragma once

#include "quorix/istream.h"

namespace Quorix {

// The record handed to every transform call.
struct TransformData {
    const uint8* input = nullptr;  // bytes to consume
    uint8* output = nullptr;       // room for produced bytes
    int32 inputSize = 0;           // bytes available at input
    int32 outputSize = 0;          // room at output in bytes
    bool final = false;            // no further input: emit everything held back
};

// Turns one byte sequence into another in pieces.
struct IDataTransformer : IUnknown {
    QUORIX_DECLARE_IID(0xC4AE3CD7, 0x4343, 0x4A67, 0xAE, 0xEB, 0xDF, 0xC9, 0x75, 0x57, 0xF5, 0xC3)

    // Sizes of the input and output pieces a driver should use (preset by the driver).
    virtual tresult getBufferSizes(int32& inputSize, int32& outputSize) = 0;
    // Prepares a run: kResultOk, anything else is a failure.
    virtual tresult begin(int32 inputSize, int32 outputSize) = 0;
    // The caller sets consumed and produced to 0; on return they hold the bytes taken from
    // data.input and written to data.output. kResultOk, or a failure code (the zlib
    // decompressor answers kResultFalse for corrupt data).
    //
    // Base-N decoders skip CR, LF, tab and blank; any other character outside the alphabet
    // (or a letter after "=" inside a group) is not consumed and answers kResultFailed, and so
    // does a final call that leaves an incomplete group.
    virtual tresult transform(TransformData& data, int32& consumed, int32& produced) = 0;
    // Ends the run (releases per-run state).
    virtual tresult end() = 0;
    // Returns to the state right after begin without releasing anything.
    virtual tresult reset() = 0;

protected:
    ~IDataTransformer() = default;
};

// Settings of the zlib transformers (both directions).
struct IZlibSettings : IUnknown {
    QUORIX_DECLARE_IID(0xB64E6B9C, 0xB91B, 0x461F, 0xBE, 0x56, 0xFF, 0x0B, 0x2C, 0x9B, 0x09, 0x57)

    virtual int32 getWindowBits() = 0;  // always 15
    // Window-size exponent used by the next begin.
    virtual tresult setWindowBits(int32 bits) = 0;
    // Most bytes that one run (from begin or reset on) may produce; 0 (the default) or less
    // means no limit. A transform that would go beyond it produces nothing, answers
    // kResultFailed, and so does every later transform until the next begin or reset.
    // Guards inflating against tiny packets that expand to huge outputs.
    virtual tresult setOutputLimit(int64 maxBytes) = 0;
    // Whether the run (since the last begin or reset) failed for going beyond the output limit.
    virtual bool isOverLimit() = 0;

protected:
    ~IZlibSettings() = default;
};

// Level of the zlib compressor.
struct ICompressionLevel : IUnknown {
    QUORIX_DECLARE_IID(0x68C45F1A, 0xE8C8, 0x4383, 0xA5, 0x0B, 0x72, 0x50, 0xFF, 0x0D, 0x68, 0x2B)

    // 0.0 ... 1.0 (clamped), zlib level = level x 9 rounded; used by the next begin.
    virtual tresult setCompressionLevel(float level) = 0;

protected:
    ~ICompressionLevel() = default;
};

namespace ClassID {
// Mode 1 encodes, mode 0 decodes.
inline constexpr UID Base16Encoding{0xB460CAC2, 0xC56C, 0x47E7, 0xB4, 0xBD, 0x9C,
                                    0x11,       0x4B,   0xE4,   0xF8, 0x72};
inline constexpr UID Base32Encoding{0x6ED03060, 0xBC9E, 0x4E9D, 0x97, 0x7D, 0xFE,
                                    0xE8,       0x80,   0xB5,   0x05, 0x41};
inline constexpr UID Base64Encoding{0x16A5BE85, 0x5D6B, 0x47D0, 0xB9, 0xB6, 0x18,
                                    0x4C,       0xA2,   0xB5,   0xF4, 0x10};
// Mode 1 compresses, mode 0 decompresses (zlib format, RFC 1950).
inline constexpr UID ZlibCompression{0x0F677662, 0xCDA7, 0x40B0, 0x95, 0x0A, 0x88,
                                     0xB1,       0xBF,   0xFC,   0xC6, 0xFB};
}  // namespace ClassID

}  // namespace Quorix

extern "C" {

// A new transformer for classId (mode 1 encoding, 0 decoding), or null.
QUORIX_TEXT_API Quorix::IDataTransformer* CreateDataTransformer(const Quorix::UID& classId, int mode);

// CRC-32 (reflected polynomial 0xEDB88320) of the bytes, continuing from crc (0 starts).
QUORIX_TEXT_API Quorix::uint32 Crc32(const void* data, Quorix::uint32 length, Quorix::uint32 crc);

// A stream that transforms what passes through it, or null. writeMode: bytes written to it
// are transformed and go to stream (the target, may be null until setStream); the stream
// answers ITransformStream, and releasing it flushes it. Otherwise reading from it transforms
// the bytes of stream (the source, required); once the source yields nothing more, the
// transformer is called with `final` set, so that encoders write their last group and
// compressors finish their stream, and a transformer failure makes read answer -1.
QUORIX_TEXT_API Quorix::IStream* CreateTransformStream(Quorix::IStream* stream,
                                                       Quorix::IDataTransformer* transformer, bool writeMode);

}  // extern "C"
