// Decoding and encoding of single UTF-8 code points, including the historic 5- and 6-byte forms.
#include "utf8.h"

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

}  // namespace Quorix
