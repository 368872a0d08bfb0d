// Character converters of the text streamer: bytes of one text encoding to code points and back.
#include "text_streamer.h"

#include "nls/nls.h"
#include "utf8.h"

#include <new>

namespace Quorix {

namespace {

// Translates between encoded bytes and code points, one object per encoding, with
// createCharacterConverter choosing the implementation. decode and encode return the bytes used or
// written, and 0 asks for more input or room, so a caller can work through a stream in pieces
// without splitting a character. After a decode of -1, invalidLength tells how far to skip before
// decoding again. No converter keeps state between calls; the code page one fills a table in its
// constructor that both directions read.
constexpr int32 kReplacementCharacter = 0xFFFD;

// The int64 parameter takes int32 and uint32 arguments without changing their value, so 0xFFFFFFFF
// stays above the range instead of turning into -1.
bool isSurrogate(int64 codePoint) {
    return codePoint >= 0xD800 && codePoint <= 0xDFFF;
}

// One byte per character: every byte is the code point 0x00-0xFF; code points from
// limit up are written as "?" ('ASCI': 0x80, 'Lat1': 0x100).
class ByteConverter final : public CharacterConverter {
public:
    explicit ByteConverter(uint32 limit) : limit(limit) {}

    int32 decode(int32& codePoint, const uint8* bytes, int32 length) override {
        if (length < 1)
            return 0;
        codePoint = bytes[0];
        return 1;
    }

    int32 encode(uint32 codePoint, uint8* out, int32 room) override {
        if (room < 1)
            return 0;
        // With limit 0x80 the code point 0xE9 becomes "?"; with 0x100 it is written as the byte
        // 0xE9. Since every code point gets a byte, this encoder never returns -1.
        out[0] = codePoint < limit ? uint8(codePoint) : uint8('?');
        return 1;
    }

private:
    uint32 limit;
};

class Utf8Converter final : public CharacterConverter {
public:
    int32 decode(int32& codePoint, const uint8* bytes, int32 length) override {
        return decodeUTF8(codePoint, bytes, length);
    }

    // The lead byte and the continuation bytes behind it, up to the length it announces.
    int32 invalidLength(const uint8* bytes, int32 length) override {
        // The first byte is read without a check, so length must be at least 1.
        uint8 lead = bytes[0];
        int32 announced = lead >= 0xFC ? 6 : lead >= 0xF8 ? 5 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // ASCII and continuation bytes, 0xFE and 0xFF start no sequence and are skipped alone,
        // whatever announced holds for them.
        if (lead < 0xC0 || lead > 0xFD)
            return 1;
        int32 n = 1;
        // Stopping at the first byte that is no continuation keeps it for the next decode: E2 82
        // 41 announces 3 bytes but gives 2, and 41 is still read as "A".
        while (n < announced && n < length && (bytes[n] & 0xC0) == 0x80)
            n++;
        return n;
    }

    // Surrogates and code points above U+10FFFF have no UTF-8 form.
    int32 encode(uint32 codePoint, uint8* out, int32 room) override {
        if (isSurrogate(codePoint) || codePoint > 0x10FFFF)
            return -1;
        return encodeUTF8(codePoint, reinterpret_cast<char*>(out), room);
    }
};

class Utf16Converter final : public CharacterConverter {
public:
    explicit Utf16Converter(bool bigEndian) : bigEndian(bigEndian) {}

    int32 decode(int32& codePoint, const uint8* bytes, int32 length) override {
        if (length < 2)
            return 0;
        uint32 unit = unitAt(bytes);
        // A low surrogate cannot begin a character.
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            return -1;
        if (unit < 0xD800 || unit > 0xDBFF) {
            codePoint = int32(unit);
            return 2;
        }
        // The low surrogate may arrive with the next input, so a high surrogate at the end counts
        // as cut off, not as invalid.
        if (length < 4)
            return 0;
        uint32 low = unitAt(bytes + 2);
        if (low < 0xDC00 || low > 0xDFFF)
            return -1;
        // Each half carries ten bits: D83D DE00 gives 0x3D * 0x400 + 0x200 + 0x10000 = 0x1F600.
        codePoint = int32((unit - 0xD800) * 0x400 + (low - 0xDC00) + 0x10000);
        return 4;
    }

    // One unit: a high surrogate without its low surrogate leaves the unit behind it alone.
    int32 invalidLength(const uint8*, int32 length) override { return length >= 2 ? 2 : 1; }

    int32 encode(uint32 codePoint, uint8* out, int32 room) override {
        if (isSurrogate(codePoint) || codePoint > 0x10FFFF)
            return -1;
        if (codePoint < 0x10000) {
            if (room < 2)
                return 0;
            putUnit(out, codePoint);
            return 2;
        }
        if (room < 4)
            return 0;
        // The reverse of decode: 0x1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give D83D.
        // The low half can mask codePoint directly, because 0x10000 has no bits among the lowest
        // ten: 0x200 gives DE00.
        putUnit(out, ((codePoint - 0x10000) >> 10) + 0xD800);
        putUnit(out + 2, 0xDC00 + (codePoint & 0x3FF));
        return 4;
    }

private:
    bool bigEndian;

    uint32 unitAt(const uint8* bytes) const {
        return bigEndian ? (uint32(bytes[0]) << 8) | bytes[1] : (uint32(bytes[1]) << 8) | bytes[0];
    }
    void putUnit(uint8* out, uint32 unit) const {
        uint8 high = uint8(unit >> 8), low = uint8(unit);
        out[0] = bigEndian ? high : low;
        out[1] = bigEndian ? low : high;
    }
};

// The code pages of the platform converter ('ANSI', 'C437', 'MacR', 'Syst' one byte per
// character; 'SJIS' one or two). Single bytes are decoded from a table made at creation.
class CodePageConverter final : public CharacterConverter {
public:
    explicit CodePageConverter(uint32 encoding)
        : encoding(encoding), doubleByte(encoding == Encoding::kShiftJIS) {
        singleBytes[0] = 0;
        if (!doubleByte) {
            // One call for the whole table when every byte gives one unit.
            char bytes[255];
            char16_t units[256];
            for (int32 b = 1; b < 256; b++)
                bytes[b - 1] = char(b);
            // Any other count means that units and bytes no longer line up one to one, so the
            // result is dropped and the loop below converts byte by byte.
            if (Nls::toUnicode(encoding, bytes, 255, units, 256) == 255) {
                for (int32 b = 1; b < 256; b++)
                    singleBytes[b] = units[b - 1];
                return;
            }
        }
        for (int32 b = 1; b < 256; b++) {
            char byte = char(b);
            char16_t units[4];
            // U+FFFD marks a byte that is no character by itself, either a lead byte or one the
            // platform cannot convert to a single unit. decode turns this mark into -1.
            singleBytes[b] = kReplacementCharacter;
            if (!isLeadByte(uint8(b)) && Nls::toUnicode(encoding, &byte, 1, units, 4) == 1)
                singleBytes[b] = units[0];
        }
    }

    int32 decode(int32& codePoint, const uint8* bytes, int32 length) override {
        if (length < 1)
            return 0;
        if (!isLeadByte(bytes[0])) {
            codePoint = singleBytes[bytes[0]];
            return codePoint == kReplacementCharacter ? -1 : 1;
        }
        if (length < 2)
            return 0;
        char16_t units[4];
        int32 n = Nls::toUnicode(encoding, reinterpret_cast<const char*>(bytes), 2, units, 4);
        // A byte pair must give one unit outside the surrogates or one complete surrogate pair.
        // Otherwise the result is -1, and the inherited invalidLength skips the lead byte alone,
        // so the second byte is decoded again by itself.
        if (n == 1 && units[0] != kReplacementCharacter && !isSurrogate(units[0])) {
            codePoint = units[0];
            return 2;
        }
        if (n == 2 && units[0] >= 0xD800 && units[0] <= 0xDBFF && units[1] >= 0xDC00 && units[1] <= 0xDFFF) {
            codePoint = (units[0] - 0xD800) * 0x400 + (units[1] - 0xDC00) + 0x10000;
            return 2;
        }
        return -1;
    }

    int32 encode(uint32 codePoint, uint8* out, int32 room) override {
        if (room < 1)
            return 0;
        // The table is asked even below 0x80, because the shortcut holds only where the code page
        // maps the byte to the same code point; other characters go through the platform
        // converter.
        if (codePoint < 0x80 && singleBytes[codePoint] == int32(codePoint)) {
            out[0] = uint8(codePoint);
            return 1;
        }
        char16_t units[2];
        int32 count = 1;
        // Values without a UTF-16 form are replaced by "?" here, so this encoder does not return
        // -1 either.
        if (isSurrogate(codePoint) || codePoint > 0x10FFFF) {
            units[0] = u'?';
        } else if (codePoint >= 0x10000) {
            units[0] = char16_t(((codePoint - 0x10000) >> 10) + 0xD800);
            units[1] = char16_t(0xDC00 + (codePoint & 0x3FF));
            count = 2;
        } else {
            units[0] = char16_t(codePoint);
        }
        char bytes[16];
        int32 n = Nls::fromUnicode(encoding, units, count, bytes, int32(sizeof bytes));
        if (n <= 0) {
            bytes[0] = '?';
            n = 1;
        }
        // The size is known only after the conversion. It is checked before the copy, so out stays
        // untouched when room is too small.
        if (n > room)
            return 0;
        for (int32 i = 0; i < n; i++)
            out[i] = uint8(bytes[i]);
        return n;
    }

private:
    uint32 encoding;
    bool doubleByte;
    int32 singleBytes[256];

    bool isLeadByte(uint8 b) const {
        return doubleByte && ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC));
    }
};

bool isCodePage(uint32 encoding) {
    switch (encoding) {
        case Encoding::kANSI:
        case Encoding::kCP437:
        case Encoding::kMacRoman:
        case Encoding::kShiftJIS:
        case Encoding::kSystem:
            // The encodings listed above also need the platform's support; without it
            // createCharacterConverter falls back to the ASCII converter.
            return Nls::isCodePageEncoding(encoding);
        default:
            return false;
    }
}

}  // namespace

int32 CharacterConverter::invalidLength(const uint8*, int32) {
    return 1;
}

CharacterConverter* createCharacterConverter(uint32 encoding) {
    switch (encoding) {
        case Encoding::kUTF8:
            return new (std::nothrow) Utf8Converter();
        case Encoding::kUTF16LE:
            return new (std::nothrow) Utf16Converter(false);
        case Encoding::kUTF16BE:
            return new (std::nothrow) Utf16Converter(true);
        case Encoding::kLatin1:
            return new (std::nothrow) ByteConverter(0x100);
        default:
            if (isCodePage(encoding))
                return new (std::nothrow) CodePageConverter(encoding);
            return new (std::nothrow) ByteConverter(0x80);
    }
}

}  // namespace Quorix
