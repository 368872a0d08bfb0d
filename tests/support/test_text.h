// UTF-8 forms of UTF-16 texts, for comparing the texts of string objects in the tests.
#pragma once

#include "quorix/variant.h"

#include <string>

namespace Quorix::Test {

// A surrogate pair becomes one code point; a lone half keeps its own three-byte form.
inline std::string toUTF8(const uchar* units, int32 length) {
    std::string out;
    for (int32 i = 0; i < length; ++i) {
        uint32 c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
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
