// Base16, base32 and base64 encoders and decoders (RFC 4648 alphabets, "=" padding).
#include "transformer.h"

#include <new>

namespace Quorix {
namespace {

constexpr char kPadding = '=';

// Each alphabet is preceded by its padding character.
constexpr char kBase16Text[] = "=0123456789ABCDEF";
constexpr char kBase32Text[] = "=ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
constexpr char kBase64Text[] = "=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr int32 kMaxBytesPerBlock = 5;
constexpr int32 kMaxCharsPerBlock = 8;

// Decoding table entries besides the character values.
constexpr int8 kForeign = -1;
constexpr int8 kSpace = -2;  // CR, LF, tab, blank: skipped
constexpr int8 kPad = -3;

class BaseNTransformer : public Unknown, public IDataTransformer {
public:
    BaseNTransformer(BaseNKind kind, bool encode);
    QUORIX_UNKNOWN_FORWARD(Unknown)

    tresult getBufferSizes(int32& inputSize, int32& outputSize) override {
        inputSize = 16384;
        outputSize = 16384;
        return kResultOk;
    }
    tresult begin(int32, int32) override { return kResultOk; }
    tresult transform(TransformData& data, int32& consumed, int32& produced) override {
        return encoder ? encode(data, consumed, produced) : decode(data, consumed, produced);
    }
    tresult end() override { return kResultOk; }
    tresult reset() override { return kResultOk; }

private:
    tresult encode(TransformData& data, int32& consumed, int32& produced);
    tresult decode(TransformData& data, int32& consumed, int32& produced);
    // Takes input characters into the group and decodes a full group once the bytes of the
    // previous one are out; true when it decoded one. A fault goes to status.
    bool fillAndDecode(TransformData& data, int32& consumed, tresult& status);
    // Hands out waiting output (encoded characters or decoded bytes) while there is room.
    void handOut(const uint8* block, int32 blockCount, TransformData& data, int32& produced);

    bool encoder;
    int32 bitsPerChar;
    int32 bytesPerBlock;
    int32 charsPerBlock;
    const char* alphabet;
    int32 alphabetLength;
    int8 values[256];

    // Encoder: the byte block being filled, and the characters of the last block that did
    // not fit into the output yet.
    uint8 byteBlock[kMaxBytesPerBlock] = {};
    int32 byteCount = 0;
    uint8 encodedChars[kMaxCharsPerBlock] = {};

    // Decoder: the character block being filled, whether it holds a "=" already, and the
    // decoded bytes still to hand out.
    uint8 charBlock[kMaxCharsPerBlock] = {};
    int32 charCount = 0;
    bool padded = false;
    int32 paddedCount = 0;  // bytes that a padded group stands for
    uint8 decodedBytes[kMaxBytesPerBlock] = {};
    int32 validCount = 0;

    int32 waiting = 0;  // output still to hand out
};

BaseNTransformer::BaseNTransformer(BaseNKind kind, bool encode) : encoder(encode) {
    const char* text = kBase64Text;
    switch (kind) {
        case BaseNKind::Base16:
            text = kBase16Text;
            bitsPerChar = 4;
            bytesPerBlock = 1;
            break;
        case BaseNKind::Base32:
            text = kBase32Text;
            bitsPerChar = 5;
            bytesPerBlock = 5;
            break;
        case BaseNKind::Base64:
            text = kBase64Text;
            bitsPerChar = 6;
            bytesPerBlock = 3;
            break;
    }
    charsPerBlock = bytesPerBlock * 8 / bitsPerChar;
    alphabet = text + 1;
    alphabetLength = 1 << bitsPerChar;

    for (int8& v : values)
        v = kForeign;
    for (int32 i = 0; i < alphabetLength; i++) {
        auto c = static_cast<uint8>(alphabet[i]);
        values[c] = static_cast<int8>(i);
        // Base16 and base32 read either case.
        if (alphabetLength < 64 && c >= 'A' && c <= 'Z')
            values[c - 'A' + 'a'] = static_cast<int8>(i);
    }
    values[static_cast<uint8>(text[0])] = kPad;
    values[uint8(' ')] = values[uint8('\t')] = values[uint8('\r')] = values[uint8('\n')] = kSpace;
}

tresult BaseNTransformer::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IDataTransformer)
    return Unknown::queryInterface(iid, object);
}

void BaseNTransformer::handOut(const uint8* block, int32 blockCount, TransformData& data, int32& produced) {
    while (waiting > 0 && produced < data.outputSize) {
        data.output[produced++] = block[blockCount - waiting];
        waiting--;
    }
}

tresult BaseNTransformer::encode(TransformData& data, int32& consumed, int32& produced) {
    // Characters of the previous block come first; a new block waits until they are out.
    handOut(encodedChars, charsPerBlock, data, produced);
    if (waiting > 0)
        return kResultOk;

    while (byteCount < bytesPerBlock && consumed < data.inputSize)
        byteBlock[byteCount++] = data.input[consumed++];

    int32 realBits = bytesPerBlock * 8;
    if (data.final && byteCount > 0 && byteCount < bytesPerBlock) {
        realBits = byteCount * 8;
        for (int32 i = byteCount; i < bytesPerBlock; i++)
            byteBlock[i] = 0;
        byteCount = bytesPerBlock;
    }
    if (byteCount < bytesPerBlock)
        return kResultOk;

    uint64 bits = 0;
    for (int32 i = 0; i < bytesPerBlock; i++)
        bits = (bits << 8) | byteBlock[i];
    const int32 totalBits = bytesPerBlock * 8;
    const uint64 mask = (uint64(1) << bitsPerChar) - 1;
    for (int32 i = 0; i < charsPerBlock; i++) {
        const int32 first = i * bitsPerChar;
        if (first >= realBits)
            encodedChars[i] = kPadding;
        else
            encodedChars[i] =
                static_cast<uint8>(alphabet[(bits >> (totalBits - first - bitsPerChar)) & mask]);
    }
    byteCount = 0;
    waiting = charsPerBlock;
    handOut(encodedChars, charsPerBlock, data, produced);
    return kResultOk;
}

tresult BaseNTransformer::decode(TransformData& data, int32& consumed, int32& produced) {
    tresult status = kResultOk;
    // A group of padding alone ("====") stands for no bytes: the next group follows in the
    // same call, so that a call given input and room always takes or gives something.
    for (bool more = true; more;) {
        const bool decoded = fillAndDecode(data, consumed, status);
        handOut(decodedBytes, validCount, data, produced);
        more = decoded && validCount == 0 && status == kResultOk && consumed < data.inputSize;
    }

    // The text ended inside a group.
    if (status == kResultOk && data.final && consumed == data.inputSize && charCount > 0 &&
        charCount < charsPerBlock)
        status = kResultFailed;
    // The bytes decoded before a fault come out before it is reported.
    if (status != kResultOk && waiting > 0)
        return kResultOk;
    return status;
}

bool BaseNTransformer::fillAndDecode(TransformData& data, int32& consumed, tresult& status) {
    while (charCount < charsPerBlock && consumed < data.inputSize) {
        const uint8 c = data.input[consumed];
        const int8 value = values[c];
        if (value == kSpace) {
            consumed++;
            continue;
        }
        // Outside the alphabet, or a letter after the padding of the group: not consumed.
        if (value == kForeign || (padded && value != kPad)) {
            status = kResultFailed;
            break;
        }
        if (value == kPad && !padded) {
            padded = true;
            paddedCount = charCount * bitsPerChar / 8;
        }
        charBlock[charCount++] = c;
        consumed++;
    }

    if (charCount == charsPerBlock && waiting == 0) {
        uint64 bits = 0;
        for (int32 i = 0; i < charsPerBlock; i++) {
            const int8 value = values[charBlock[i]];
            bits = (bits << bitsPerChar) | uint64(value >= 0 ? value : 0);
        }
        for (int32 i = bytesPerBlock - 1; i >= 0; i--) {
            decodedBytes[i] = static_cast<uint8>(bits & 0xFF);
            bits >>= 8;
        }
        validCount = padded ? paddedCount : bytesPerBlock;
        waiting = validCount;
        charCount = 0;
        padded = false;
        return true;
    }
    return false;
}

}  // namespace

IDataTransformer* createBaseNTransformer(BaseNKind kind, bool encode) {
    auto* transformer = new (std::nothrow) BaseNTransformer(kind, encode);
    return transformer;
}

}  // namespace Quorix
