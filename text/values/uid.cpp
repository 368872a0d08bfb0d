// Text form of UID.
#include "quorix/hexdigit.h"
#include "quorix/strings.h"

#include <cinttypes>
#include <cstdio>

namespace Quorix {

namespace {

// Reads a hexadecimal field of 1 to maxDigits digits at text; advances text past it.
bool readHex(const char*& text, int32 maxDigits, uint32& value) {
    // Each digit shifts the earlier ones up by four bits: "1F" gives 1, then (1 << 4) | 15 = 31.
    // The scan below asks for at most 8 digits, so nothing is shifted out of the 32 bits.
    uint32 result = 0;
    int32 digits = 0;
    while (digits < maxDigits) {
        int32 digit = hexDigitValue(*text);
        if (digit < 0)
            break;
        result = (result << 4) | static_cast<uint32>(digit);
        text++;
        digits++;
    }
    // Without a digit, neither text nor value has been changed.
    if (digits == 0)
        return false;
    value = result;
    return true;
}

// On a mismatch text stays put, so the terminating zero is never stepped over.
bool readLiteral(const char*& text, char c) {
    if (*text != c)
        return false;
    text++;
    return true;
}

}  // namespace

void UID::print(char* buffer) const {
    if (!buffer)
        return;
    // The text has 38 characters, braces included. The narrower fields are widened to uint32 to
    // match PRIX32.
    std::snprintf(buffer, kTextBufferSize,
                  "{%08" PRIX32 "-%04" PRIX32 "-%04" PRIX32 "-%02" PRIX32 "%02" PRIX32 "-%02" PRIX32
                  "%02" PRIX32 "%02" PRIX32 "%02" PRIX32 "%02" PRIX32 "%02" PRIX32 "}",
                  data1, uint32(data2), uint32(data3), uint32(data4[0]), uint32(data4[1]), uint32(data4[2]),
                  uint32(data4[3]), uint32(data4[4]), uint32(data4[5]), uint32(data4[6]), uint32(data4[7]));
}

// Fields may be shorter than their full width, as readHex takes 1 to maxDigits digits: "-12F-" in
// the fourth group gives 0x12 and 0x0F. What follows the closing brace is not examined.
bool UID::scan(const char* text) {
    if (!text || !*text)
        return false;
    // The pattern: '{' 8 '-' 4 '-' 4 '-' 2 2 '-' 2 2 2 2 2 2 '}'. Nothing is stored
    // until every field has been read.
    uint32 fields[11];
    const char* p = text;
    if (!readLiteral(p, '{') || !readHex(p, 8, fields[0]) || !readLiteral(p, '-') ||
        !readHex(p, 4, fields[1]) || !readLiteral(p, '-') || !readHex(p, 4, fields[2]) ||
        !readLiteral(p, '-') || !readHex(p, 2, fields[3]) || !readHex(p, 2, fields[4]) ||
        !readLiteral(p, '-'))
        return false;
    for (int32 i = 5; i < 11; i++)
        if (!readHex(p, 2, fields[i]))
            return false;
    if (!readLiteral(p, '}'))
        return false;

    data1 = fields[0];
    // At most 4 digits were read for this field, so the value is no more than 0xFFFF and the cast
    // loses nothing.
    data2 = static_cast<uint16>(fields[1]);
    data3 = static_cast<uint16>(fields[2]);
    // fields[3] to fields[10] become data4[0] to data4[7].
    for (int32 i = 0; i < 8; i++)
        data4[i] = static_cast<uint8>(fields[3 + i]);
    return true;
}

const char* UID::toCString(MutableCString& out) const {
    char buffer[kTextBufferSize];
    print(buffer);
    out = buffer;  // copies the text
    // The pointer refers to the text in out, not to the local buffer.
    return out.text();
}

void UID::toString(String& out) const {
    char buffer[kTextBufferSize];
    print(buffer);
    out.empty();
    out.appendASCII(buffer);
}

bool UID::fromString(const String& text) {
    char buffer[kTextBufferSize] = {};
    // Longer texts are cut to fit the buffer.
    String head = text.length() < kTextBufferSize ? text : text.subString(0, kTextBufferSize - 1);
    if (head.getObject()->toCString(Encoding::kASCII, buffer, kTextBufferSize) != kResultOk)
        return false;
    // Ends the text for scan, whatever the conversion wrote into the last byte.
    buffer[kTextBufferSize - 1] = 0;
    return scan(buffer);
}

}  // namespace Quorix
