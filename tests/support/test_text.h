// UTF-8 forms of UTF-16 texts, for comparing the texts of string objects in the tests.
#pragma once

#include "quorix/variant.h"

#include <string>

namespace Quorix::Test {

// A surrogate pair becomes one code point; a lone half keeps its own three-byte form.
// Appends units as UTF-8 (a lone surrogate as its own three bytes); a run of ASCII goes in one
// step, since the test programs' own code is built without optimisation.
inline void appendUTF8(std::string& out, const uchar* units, int32 length) {
    for (int32 i = 0; i < length;) {
        int32 run = i;
        while (run < length && units[run] < 0x80)
            run++;
        if (run > i) {
            const size_t at = out.size();
            out.resize(at + size_t(run - i));
            for (char* to = out.data() + at; i < run; i++)
                *to++ = char(units[i]);
            continue;
        }
        uint32 c = units[i++];
        if (c >= 0xD800 && c <= 0xDBFF && i < length && units[i] >= 0xDC00 && units[i] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i++] - 0xDC00);
        char bytes[4];
        int n;
        if (c < 0x800) {
            bytes[0] = char(0xC0 | (c >> 6));
            bytes[1] = char(0x80 | (c & 0x3F));
            n = 2;
        } else if (c < 0x10000) {
            bytes[0] = char(0xE0 | (c >> 12));
            bytes[1] = char(0x80 | ((c >> 6) & 0x3F));
            bytes[2] = char(0x80 | (c & 0x3F));
            n = 3;
        } else {
            bytes[0] = char(0xF0 | (c >> 18));
            bytes[1] = char(0x80 | ((c >> 12) & 0x3F));
            bytes[2] = char(0x80 | ((c >> 6) & 0x3F));
            bytes[3] = char(0x80 | (c & 0x3F));
            n = 4;
        }
        out.append(bytes, size_t(n));
    }
}

inline std::string toUTF8(const uchar* units, int32 length) {
    std::string out;
    out.reserve(size_t(length > 0 ? length : 0));
    appendUTF8(out, units, length);
    return out;
}

inline std::string toUTF8(const String& s) {
    return s.text() ? toUTF8(s.text(), s.length()) : std::string();
}

inline std::string toUTF8(IString* s) {
    if (!s)
        return std::string();
    String held(s);
    s->retain();
    return toUTF8(held);
}

// A String of UTF-8 text.
inline String text(const char* utf8) {
    return String::fromUTF8(utf8);
}

// A string Variant that holds a reference of its own to a String of UTF-8 text.
inline Variant textValue(const char* utf8) {
    String string = String::fromUTF8(utf8);
    Variant value(string);
    value.share();
    return value;
}

}  // namespace Quorix::Test
