// Percent-encoding of URL texts, query parameters and paths.
#include "quorix/object/urlencoder.h"

#include "quorix/hexdigit.h"

#include <array>
#include <cstring>
#include <string>

namespace Quorix {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// What escaping writes for a byte: one to three characters, stored in a word of four so
// that every byte is written with one four-byte store (the room behind the characters is
// written over by the next byte).
struct Escape {
    char bytes[3];
    uint8 length;
};
static_assert(sizeof(Escape) == 4);

constexpr std::array<Escape, 256> makeEscapes(bool standard) {
    std::array<Escape, 256> escapes{};
    for (int b = 0; b < 256; b++) {
        const bool alphaNumeric = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9');
        Escape& e = escapes[size_t(b)];
        if (alphaNumeric || (standard && (b == '-' || b == '.' || b == '_' || b == '~')))
            e = Escape{{char(b), 0, 0}, 1};
        else if (!standard && b == ' ')
            e = Escape{{'+', 0, 0}, 1};
        else
            e = Escape{{'%', kHexDigits[b >> 4], kHexDigits[b & 0x0F]}, 3};
    }
    return escapes;
}

constexpr std::array<Escape, 256> kStandardEscapes = makeEscapes(true);
constexpr std::array<Escape, 256> kFormEscapes = makeEscapes(false);

const std::array<Escape, 256>& escapesOf(int32 mode) {
    return mode == UrlEncoder::kStandard ? kStandardEscapes : kFormEscapes;
}

// Writes the escapes of [p, p + length) from out on and answers the end; out needs room for
// every escaped character and three bytes more.
char* writeEscaped(char* out, const char* p, size_t length, const std::array<Escape, 256>& escapes) {
    for (const char* end = p + length; p < end; ++p) {
        const Escape& e = escapes[uint8(*p)];
        std::memcpy(out, &e, sizeof e);
        out += e.length;
    }
    return out;
}

// The value of a hexadecimal digit; any other character counts as 0.
uint8 hexValue(char c) {
    const int32 value = hexDigitValue(c);
    return value < 0 ? 0 : uint8(value);
}

// Where staged bytes go: the end of a std::string, or a block with room for all of them.
struct StringSink {
    std::string& result;
    void append(const char* bytes, size_t n) { result.append(bytes, n); }
};

struct BlockSink {
    char* block;
    size_t used = 0;
    void append(const char* bytes, size_t n) {
        std::memcpy(block + used, bytes, n);
        used += n;
    }
};

// Output bytes gather in a fixed block that goes to the sink whenever it is full and once
// at the end, so that long texts are not appended byte by byte.
template <class Sink>
class Staging {
public:
    explicit Staging(Sink& sink) : sink(sink) {}
    ~Staging() { flush(); }
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;

    // Room for n more bytes (n <= kSize).
    char* reserve(size_t n) {
        if (used + n > kSize)
            flush();
        return block + used;
    }
    void commit(size_t n) { used += n; }
    void put(char c) {
        *reserve(1) = c;
        used++;
    }
    void flush() {
        sink.append(block, used);
        used = 0;
    }

private:
    static constexpr size_t kSize = 4096;
    Sink& sink;
    size_t used = 0;
    char block[kSize];
};

template <class Sink>
void escapeBytes(Staging<Sink>& out, const char* p, size_t length, int32 mode) {
    const std::array<Escape, 256>& escapes = escapesOf(mode);
    constexpr size_t kChunk = 1024;  // its escapes and the room behind fit the staging block
    while (length > 0) {
        const size_t n = length < kChunk ? length : kChunk;
        char* q = out.reserve(3 * n + sizeof(Escape) - 1);
        out.commit(size_t(writeEscaped(q, p, n, escapes) - q));
        p += n;
        length -= n;
    }
}

// Reads only [p, p + length): a "%" too close to the end stops the decoding there.
template <class Sink>
void unescapeBytes(Staging<Sink>& out, const char* p, size_t length) {
    for (const char* end = p + length; p < end; ++p) {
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
            out.put(b);
    }
}

// The escaped bytes of text in the encoding.
void appendEscaped(std::string& out, const String& text, int32 mode, uint32 encoding) {
    if (text.isEmpty())
        return;
    MutableCString bytes(text, encoding);
    StringSink sink{out};
    Staging staging(sink);
    escapeBytes(staging, bytes.text(), std::strlen(bytes.text()), mode);
}

// The unescaped bytes [begin, end), read as text in the encoding.
String unescape(const char* begin, const char* end, uint32 encoding) {
    std::string bytes;
    {
        StringSink sink{bytes};
        Staging staging(sink);
        unescapeBytes(staging, begin, size_t(end - begin));
    }
    String text;
    if (!bytes.empty() && text.makeUnique())
        text.getObject()->appendCString(encoding, bytes.c_str(), int32(bytes.size()));
    return text;
}

// out becomes what write puts into a block of at most bound bytes.
template <class Write>
void assignBounded(MutableCString& out, size_t bound, Write write) {
    out = MutableCString();
    if (bound == 0 || bound > size_t(INT32_MAX - 16) || !out.resize(int32(bound)))
        return;
    BlockSink sink{out.buffer()};
    {
        Staging staging(sink);
        write(staging);
    }
    sink.block[sink.used] = 0;
    out.resize(int32(sink.used));
}

bool isDelimiter(char c) {
    return c == '&' || c == ';' || c == '=';
}

bool isPathSeparator(uchar c) {
    return c == ':' || c == '/' || c == '?' || c == '#' || c == '[' || c == ']' || c == '@';
}

}  // namespace

void UrlEncoder::encodeCString(MutableCString& out, const char* text) const {
    // The exact length first: the block is made once, at its size, and written directly.
    const size_t length = text ? std::strlen(text) : 0;
    const std::array<Escape, 256>& escapes = escapesOf(mode);
    size_t needed = 0;
    for (size_t i = 0; i < length; i++)
        needed += escapes[uint8(text[i])].length;
    out = MutableCString();
    if (needed == 0 || needed > size_t(INT32_MAX - 16) || !out.resize(int32(needed + sizeof(Escape) - 1)))
        return;
    char* block = out.buffer();
    *writeEscaped(block, text, length, escapes) = 0;
}

void UrlEncoder::encode(String& out, const String& text) const {
    std::string result;
    appendEscaped(result, text, mode, encoding);
    out.assignASCII(result.c_str(), int32(result.size()));
}

void UrlEncoder::decodeCString(MutableCString& out, const char* text) const {
    const size_t length = text ? std::strlen(text) : 0;
    assignBounded(out, length, [&](Staging<BlockSink>& staging) { unescapeBytes(staging, text, length); });
}

void UrlEncoder::decode(String& out, const String& text) const {
    MutableCString bytes(text, Encoding::kASCII);
    out = unescape(bytes.text(), bytes.text() + std::strlen(bytes.text()), encoding);
}

void UrlEncoder::encodePath(String& out, const String& path) const {
    const uchar* units = path.text();
    const int32 length = path.length();
    std::string result;
    if (length > 0 && units[0] == '/')
        result += '/';
    bool first = true;
    uchar pendingSeparator = 0;
    int32 tokenStart = 0;
    for (int32 i = 0; i <= length; i++) {
        if (i < length && !isPathSeparator(units[i]))
            continue;
        if (i > tokenStart) {
            if (!first)
                result += char(pendingSeparator);
            appendEscaped(result, path.subString(tokenStart, i - tokenStart), mode, encoding);
            first = false;
            pendingSeparator = i < length ? units[i] : 0;
        }
        tokenStart = i + 1;
    }
    if (length > 1 && units[length - 1] == '/')
        result += '/';
    out.assignASCII(result.c_str(), int32(result.size()));
}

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
