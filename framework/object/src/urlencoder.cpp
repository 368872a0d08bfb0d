// Percent-encoding of URL query parameters.
#include "quorix/object/urlencoder.h"

#include <string>

namespace Quorix {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool isASCIIAlphaNumeric(uint8 b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9');
}

// The value of a hexadecimal digit; any other character counts as 0.
uint8 hexValue(char c) {
    if (c >= '0' && c <= '9')
        return uint8(c - '0');
    if (c >= 'A' && c <= 'F')
        return uint8(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return uint8(c - 'a' + 10);
    return 0;
}

bool isDelimiter(char c) {
    return c == '&' || c == ';' || c == '=';
}

// Appends the escaped form of text's bytes in the encoding.
void appendEscaped(std::string& out, const String& text, int32 mode, uint32 encoding) {
    if (text.isEmpty())
        return;
    MutableCString bytes(text, encoding);
    for (const char* p = bytes.text(); *p != 0; ++p) {
        const uint8 b = uint8(*p);
        if (isASCIIAlphaNumeric(b) ||
            (mode == UrlEncoder::kStandard && (b == '-' || b == '.' || b == '_' || b == '~'))) {
            out += char(b);
        } else if (mode != UrlEncoder::kStandard && b == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHexDigits[b >> 4];
            out += kHexDigits[b & 0x0F];
        }
    }
}

// The unescaped bytes [begin, end) of a token, read as text in the encoding.
String unescape(const char* begin, const char* end, uint32 encoding) {
    std::string bytes;
    bytes.reserve(size_t(end - begin));
    for (const char* p = begin; p < end; ++p) {
        char b = *p;
        if (b == '%') {
            if (end - p < 3)
                break;
            b = char((hexValue(p[1]) << 4) | hexValue(p[2]));
            p += 2;
        } else if (b == '+') {
            b = ' ';
        }
        if (b != 0)
            bytes += b;
    }
    String text;
    if (!bytes.empty() && text.makeUnique())
        text.getObject()->appendCString(encoding, bytes.c_str(), int32(bytes.size()));
    return text;
}

}  // namespace

String UrlEncoder::encodeQuery(const IStringDictionary& parameters) const {
    std::string query;
    const int32 count = parameters.count();
    for (int32 i = 0; i < count; i++) {
        if (i > 0)
            query += '&';
        appendEscaped(query, parameters.keyAt(i), mode, encoding);
        const String& value = parameters.valueAt(i);
        if (!value.isEmpty()) {
            query += '=';
            appendEscaped(query, value, mode, encoding);
        }
    }
    return String::fromASCII(query.c_str());
}

void UrlEncoder::decodeQuery(IStringDictionary& out, const String& query) const {
    out.removeAll();
    // The delimiters, "%" and "+" are ASCII and keep their bytes in every 8-bit encoding;
    // other characters of the query become their bytes in the encoding.
    MutableCString bytes(query, encoding);
    const char* text = bytes.text();

    String pendingKey;  // a token that ended at "="
    bool hasPendingKey = false;
    const char* tokenStart = text;
    for (const char* p = text;; ++p) {
        const char c = *p;
        if (c != 0 && !isDelimiter(c))
            continue;
        // A token that unescapes to nothing ("%00") counts as empty: it could not be written
        // again.
        const String token = p == tokenStart ? String() : unescape(tokenStart, p, encoding);
        const bool empty = token.isEmpty();
        if (c == '=') {
            if (!empty) {
                pendingKey = token;
                hasPendingKey = true;
            }
        } else if (!empty) {
            if (hasPendingKey)
                out.append(pendingKey, token);
            else
                out.append(token, String());
            hasPendingKey = false;
        } else if (hasPendingKey) {
            // "key=" before "&", ";" or the end: the value is empty.
            out.append(pendingKey, String());
            hasPendingKey = false;
        }
        if (c == 0)
            break;
        tokenStart = p + 1;
    }
}

}  // namespace Quorix
