// Decoding and encoding of UTF-8: single code points, including the historic 5- and 6-byte
// forms, and whole texts into UTF-16.
#include "utf8.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Quorix {

namespace {

struct LeadByte {
    int32 length;      // bytes of the whole sequence
    uint32 payload;    // bits of the code point carried by the lead byte
    uint8 minSecond;   // smallest second byte allowed when the lead byte is the lowest of its row
    uint8 lowestLead;  // that lowest lead byte
};

bool describeLead(uint8 b0, LeadByte& lead) {
    if (b0 >= 0xC2 && b0 <= 0xDF)
        lead = {2, uint32(b0 & 0x1F), 0x80, 0xC2};
    else if (b0 >= 0xE0 && b0 <= 0xEF)
        lead = {3, uint32(b0 & 0x0F), 0xA0, 0xE0};
    else if (b0 >= 0xF0 && b0 <= 0xF7)
        lead = {4, uint32(b0 & 0x07), 0x90, 0xF0};
    else if (b0 >= 0xF8 && b0 <= 0xFB)
        lead = {5, uint32(b0 & 0x03), 0x88, 0xF8};
    else if (b0 >= 0xFC && b0 <= 0xFD)
        lead = {6, uint32(b0 & 0x01), 0x84, 0xFC};
    else
        return false;
    return true;
}

bool isContinuation(uint8 b) {
    return (b & 0xC0) == 0x80;
}

}  // namespace

int32 decodeUTF8(int32& codePoint, const uint8* bytes, int32 length) {
    if (length <= 0 || !bytes)
        return 0;
    uint8 b0 = bytes[0];
    if (b0 < 0x80) {
        codePoint = b0;
        return 1;
    }
    LeadByte lead;
    if (!describeLead(b0, lead))
        return -1;
    if (length < lead.length)
        return 0;
    // Overlong forms: the lowest lead byte of a row needs a second byte that adds bits.
    if (b0 == lead.lowestLead && bytes[1] < lead.minSecond)
        return -1;
    uint32 value = lead.payload;
    for (int32 i = 1; i < lead.length; i++) {
        if (!isContinuation(bytes[i]))
            return -1;
        value = (value << 6) | uint32(bytes[i] & 0x3F);
    }
    codePoint = static_cast<int32>(value);
    return lead.length;
}

int32 encodeUTF8(uint32 codePoint, char* out, int32 room) {
    if (codePoint >= 0x80000000u)
        return -1;
    int32 length;
    uint8 leadMark;
    if (codePoint < 0x80) {
        length = 1;
        leadMark = 0;
    } else if (codePoint < 0x800) {
        length = 2;
        leadMark = 0xC0;
    } else if (codePoint <= 0xFFFF) {
        length = 3;
        leadMark = 0xE0;
    } else if (codePoint <= 0x1FFFFF) {
        length = 4;
        leadMark = 0xF0;
    } else if (codePoint <= 0x3FFFFFF) {
        length = 5;
        leadMark = 0xF8;
    } else {
        length = 6;
        leadMark = 0xFC;
    }
    if (!out || room < length)
        return 0;
    for (int32 i = length - 1; i > 0; i--) {
        out[i] = static_cast<char>(0x80 | (codePoint & 0x3F));
        codePoint >>= 6;
    }
    out[0] = static_cast<char>(leadMark | codePoint);
    return length;
}

size_t countASCII(const uint8* s, size_t n) {
    size_t i = 0;
#ifdef __SSE2__
    for (; n - i >= 16; i += 16) {
        int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
        if (high != 0)
            return i + size_t(__builtin_ctz(unsigned(high)));
    }
#endif
    for (; n - i >= 8; i += 8) {
        uint64 word;
        std::memcpy(&word, s + i, 8);
        if (word & 0x8080808080808080u)
            break;
    }
    while (i < n && s[i] < 0x80)
        ++i;
    return i;
}

void widenASCII(const uint8* s, size_t n, uchar* out) {
    size_t i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; n - i >= 16; i += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(bytes, zero));
    }
#endif
    for (; i < n; ++i)
        out[i] = s[i];
}

size_t countUTF16Units(const uint8* s, size_t n) {
    size_t units = 0;
    size_t i = 0;
#ifdef __SSE2__
    // As signed bytes: continuation bytes are -128..-65, 4-byte leads and above -16..-1. Each
    // block adds at most 2 to a byte of the sums, so they are added up every 127 blocks.
    const __m128i continuation = _mm_set1_epi8(-65);
    const __m128i longLead = _mm_set1_epi8(-17);
    const __m128i zero = _mm_setzero_si128();
    auto total = [&zero](__m128i sums) {
        __m128i eight = _mm_sad_epu8(sums, zero);
        return size_t(_mm_cvtsi128_si64(eight)) + size_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(eight, eight)));
    };
    __m128i sums = zero;
    int blocks = 0;
    for (; n - i >= 16; i += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        __m128i starts = _mm_cmpgt_epi8(x, continuation);
        __m128i pairs = _mm_and_si128(_mm_cmpgt_epi8(x, longLead), _mm_cmplt_epi8(x, zero));
        sums = _mm_sub_epi8(_mm_sub_epi8(sums, starts), pairs);
        if (++blocks == 127) {
            units += total(sums);
            sums = zero;
            blocks = 0;
        }
    }
    units += total(sums);
#endif
    for (; i < n; ++i)
        units += size_t((s[i] & 0xC0) != 0x80) + size_t(s[i] >= 0xF0);
    return units;
}

int64 decodeUTF8Text(const uint8* s, size_t n, uchar* out, size_t room) {
    uchar* o = out;
    uchar* const end = out + room;  // see countUTF16Units: only the blocks need a check
    size_t i = 0;
    while (i < n) {
        uint32 c = s[i];
        if (c < 0x80) {
            *o++ = uchar(c);
            ++i;
            // A lone ASCII byte between other characters is done. A run goes in whole blocks
            // of 16 bytes while there is room for 16 units (the one write that may reach past
            // the units counted for the bytes decoded); the block that holds the run's end is
            // widened whole, the units behind the run overwritten by what follows.
            if (i == n || s[i] >= 0x80)
                continue;
#ifdef __SSE2__
            const __m128i zero = _mm_setzero_si128();
            while (n - i >= 16 && size_t(end - o) >= 16) {
                __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(bytes, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(bytes, zero));
                int high = _mm_movemask_epi8(bytes);
                size_t ascii = high ? size_t(__builtin_ctz(unsigned(high))) : 16;
                o += ascii;
                i += ascii;
                if (high)
                    break;
            }
#endif
            while (i < n && s[i] < 0x80)
                *o++ = s[i++];
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF) {
            if (i + 1 >= n || (s[i + 1] & 0xC0) != 0x80)
                return -1;
            *o++ = uchar(((c & 0x1F) << 6) | (s[i + 1] & 0x3F));
            i += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            // three-byte sequences (most of CJK text) come in runs
            for (;;) {
                if (i + 2 >= n)
                    return -1;
                uint32 c1 = s[i + 1];
                uint32 c2 = s[i + 2];
                if (((c1 & 0xC0) ^ 0x80) | ((c2 & 0xC0) ^ 0x80))
                    return -1;
                uint32 cp = ((c & 0x0F) << 12) | ((c1 & 0x3F) << 6) | (c2 & 0x3F);
                if (cp < 0x800 || cp - 0xD800 < 0x800)
                    return -1;
                *o++ = uchar(cp);
                i += 3;
                if (i == n || (s[i] & 0xF0) != 0xE0)
                    break;
                c = s[i];
            }
        } else if (c >= 0xF0 && c <= 0xF4) {
            if (i + 3 >= n || (s[i + 1] & 0xC0) != 0x80 || (s[i + 2] & 0xC0) != 0x80 ||
                (s[i + 3] & 0xC0) != 0x80)
                return -1;
            uint32 cp = ((c & 0x07) << 18) | (uint32(s[i + 1] & 0x3F) << 12) |
                        (uint32(s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
            if (cp < 0x10000 || cp > 0x10FFFF)
                return -1;
            cp -= 0x10000;
            *o++ = uchar(0xD800 + (cp >> 10));
            *o++ = uchar(0xDC00 + (cp & 0x3FF));
            i += 4;
        } else {
            return -1;
        }
    }
    return o - out;
}

}  // namespace Quorix
