// JSON text reader: bytes in, JsonEventSink events out. Accepts comments, the escape \',
// and blanks and comments inside numbers.
#include "json_adapter.h"
#include "json_internal.h"
#include "utf8.h"

#include "quorix/hexdigit.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Quorix {

namespace {

constexpr int32 kInputSize = 4096;

// Digits kept for a floating-point conversion. Correct rounding never needs more than
// 768 significant digits once a non-zero digit cut off behind them is marked.
constexpr int32 kMaxDigits = 780;
// Exponents are clamped far beyond the range of double before they are converted.
constexpr int64 kExponentLimit = 1000000;

// Bytes that end a plain run inside a string: the quote, the backslash and NUL.
struct StringStops {
    bool stop[256] = {};
    constexpr StringStops() {
        stop[uint8('"')] = true;
        stop[uint8('\\')] = true;
        stop[0] = true;
    }
};
constexpr StringStops kStringStops;

// The first byte in [p, limit) that is a quote, a backslash or NUL; limit when there is none.
inline const uint8* findStringStop(const uint8* p, const uint8* limit) {
#ifdef __SSE2__
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i zero = _mm_setzero_si128();
    while (limit - p >= 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)),
                                    _mm_cmpeq_epi8(x, zero));
        int mask = _mm_movemask_epi8(hits);
        if (mask)
            return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
#endif
    while (p < limit && !kStringStops.stop[*p])
        ++p;
    return p;
}

// findStringStop that also tells whether the bytes in front of the stop are all ASCII (high
// answers 0 then), from the same loads.
inline const uint8* findStringStopASCII(const uint8* p, const uint8* limit, unsigned& high) {
    unsigned seen = 0;
#ifdef __SSE2__
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i zero = _mm_setzero_si128();
    while (limit - p >= 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)),
                                    _mm_cmpeq_epi8(x, zero));
        const unsigned bytes = unsigned(_mm_movemask_epi8(x));
        const unsigned mask = unsigned(_mm_movemask_epi8(hits));
        if (mask) {
            high = seen | (bytes & ((mask & (0u - mask)) - 1));  // the bytes in front of the first hit
            return p + __builtin_ctz(mask);
        }
        seen |= bytes;
        p += 16;
    }
#endif
    while (p < limit && !kStringStops.stop[*p])
        seen |= *p++ & 0x80u;
    high = seen;
    return p;
}

inline bool isBlank(int c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// The first byte in [p, limit) that is not a blank; limit when there is none.
inline const uint8* findNonBlank(const uint8* p, const uint8* limit) {
#ifdef __SSE2__
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i tab = _mm_set1_epi8('\t');
    while (limit - p >= 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i blanks = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, space), _mm_cmpeq_epi8(x, lf)),
                                      _mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, tab)));
        unsigned others = ~unsigned(_mm_movemask_epi8(blanks)) & 0xFFFFu;
        if (others)
            return p + __builtin_ctz(others);
        p += 16;
    }
#endif
    while (p < limit && isBlank(*p))
        ++p;
    return p;
}

inline bool isDigit(int c) {
    return unsigned(c - '0') < 10u;
}

// Eight ASCII digits in a little-endian word, and their value.
inline bool isEightDigits(uint64 v) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return (((v + 0x4646464646464646u) | (v - 0x3030303030303030u)) & 0x8080808080808080u) == 0;
#else
    (void)v;
    return false;
#endif
}
inline uint32 parseEightDigits(uint64 v) {
    v -= 0x3030303030303030u;
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000FF000000FFu) * (100 + (1000000ull << 32))) +
         (((v >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >>
        32;
    return uint32(v);
}

// A number's significant digits and its decimal exponent: value = digits x 10^exponent.
struct NumberText {
    char digits[kMaxDigits + 32];
    int32 count = 0;
    int64 exponent = 0;
    bool sticky = false;  // a non-zero digit was cut off behind the kept ones

    void reset() {
        count = 0;
        exponent = 0;
        sticky = false;
    }
    void addIntegerDigit(int d) {
        if (count == 0 && d == 0)
            return;
        if (count < kMaxDigits) {
            digits[count++] = char('0' + d);
        } else {
            if (exponent < kExponentLimit)
                ++exponent;
            sticky |= d != 0;
        }
    }
    void addFractionDigit(int d) {
        if (count == 0 && d == 0) {
            if (exponent > -kExponentLimit)
                --exponent;
            return;
        }
        if (count < kMaxDigits) {
            digits[count++] = char('0' + d);
            --exponent;
        } else {
            sticky |= d != 0;
        }
    }

    // The magnitude, correctly rounded; out of range gives infinity or zero.
    double toDouble(int64 extraExponent) {
        if (count == 0)
            return 0.0;
        int64 e = exponent + extraExponent;
        if (e > kExponentLimit)
            e = kExponentLimit;
        if (e < -kExponentLimit)
            e = -kExponentLimit;
        int32 n = count;
        if (sticky) {
            // The cut-off digits stand as one more non-zero digit.
            digits[n++] = '1';
            --e;
        }
        digits[n++] = 'e';
        auto written = std::to_chars(digits + n, digits + sizeof(digits), e);
        double value = 0.0;
        auto parsed = std::from_chars(digits, written.ptr, value, std::chars_format::scientific);
        if (parsed.ec == std::errc::result_out_of_range) {
            int64 magnitude = int64(count) + exponent + extraExponent;
            return magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        }
        return value;
    }
};

// Decimal significand w times 10^e where both w and 10^|e| are exact doubles (w <= 2^53,
// |e| <= 22): one multiplication or division of doubles rounds once, so the result is the
// correctly rounded value. False where it does not apply, or where doubles are computed in a
// wider format.
constexpr double kExactPowersOfTen[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

inline bool exactDecimalToDouble(uint64 w, int32 e, double& out) {
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
    // Zeros at the end of the fraction ("12.0") change nothing but save the division.
    while (e < 0 && w != 0 && w % 10 == 0) {
        w /= 10;
        e++;
    }
    if (w > (uint64(1) << 53) || e < -22 || e > 22)
        return false;
    const double x = static_cast<double>(w);
    out = e == 0 ? x : e < 0 ? x / kExactPowersOfTen[-e] : x * kExactPowersOfTen[e];
    return true;
#else
    (void)w;
    (void)e;
    (void)out;
    return false;
#endif
}

// Decimal significand w times 10^e, correctly rounded, for w < 2^64 and |e| <= 27: one
// multiplication or division in the 64-bit significand of the x87 long double, where w
// and the power of ten are exact, rounds once; rounding that result to double again is
// correct unless it lies exactly on a midpoint between two doubles, which is left to the
// general conversion (false). False as well where long double is of another format.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__LDBL_MANT_DIG__) && __LDBL_MANT_DIG__ == 64
struct PowersOfTen {
    long double value[28] = {};
    constexpr PowersOfTen() {
        long double p = 1.0L;
        for (int i = 0; i < 28; ++i, p *= 10.0L)
            value[i] = p;
    }
};
constexpr PowersOfTen kPowersOfTen;

inline bool decimalToDouble(uint64 w, int32 e, double& out) {
    if (exactDecimalToDouble(w, e, out))
        return true;
    if (w == 0) {
        out = 0.0;
        return true;
    }
    if (e < -27 || e > 27)
        return false;
    long double x = static_cast<long double>(w);
    x = e < 0 ? x / kPowersOfTen.value[-e] : x * kPowersOfTen.value[e];
    uint64 bits;
    std::memcpy(&bits, &x, sizeof(bits));  // the significand, with its explicit leading bit
    if ((bits & 0x7FF) == 0x400)
        return false;
    out = static_cast<double>(x);
    return true;
}
#else
inline bool decimalToDouble(uint64 w, int32 e, double& out) {
    return exactDecimalToDouble(w, e, out);
}
#endif

// Sink: a class with the operations of JsonEventSink, each name and text followed by its
// length up to its first NUL.
template <class Sink>
class JsonReader {
public:
    JsonReader(JsonStreamChannel& channel, Sink& sink, JsonErrorSink& errors, JsonReaderBuffers& buffers)
        : channel(channel), sink(sink), errors(errors), names(buffers.names), text(buffers.text) {}

    bool readDocument() {
        take();
        skipBlanks();
        if (cur == '{')
            return readObject(kNoName);  // a root object that fails fails the document
        if (cur == '[')
            return readArray(kNoName);
        error("Object or array expected. Btw, UTF-8 BOM is unsupported.");
        return false;
    }

private:
    // Input: cur is the byte under examination, 0 at the end of the data (end == 0).
    void take() {
        if (++pos < end)
            cur = input[pos];
        else
            refill();
    }
    void refill() {
        takenBefore += pos;
        int32 n = channel.read(input, kInputSize);
        if (n > kInputSize)
            n = kInputSize;  // never trust a stream that claims more than it was asked for
        pos = 0;
        if (n > 0) {
            end = n;
            cur = input[0];
        } else {
            end = 0;
            cur = 0;
        }
    }
    bool atEnd() const { return end == 0; }
    // Bytes taken so far, the current one included.
    int64 position() const { return takenBefore + pos + 1; }

    void error(const char* message) { errors.reportError(position(), message); }
    void errorUnlessLenient(const char* message) {
        if (!lenient)
            error(message);
    }

    __attribute__((always_inline)) void skipBlanks() {
        if (cur > ' ' && cur != '/')
            return;
        // the frequent single blank before a value
        if (cur == ' ' && pos + 1 < end && input[pos + 1] > ' ' && input[pos + 1] != '/') {
            cur = input[++pos];
            return;
        }
        skipBlanksAndComments();
    }

    void skipBlanksAndComments() {
        for (;;) {
            while (isBlank(cur)) {
                // a run of blanks straight from the buffer
                const uint8* p = input + pos + 1;
                const uint8* limit = input + end;
                if (p < limit && !isBlank(*p)) {
                    pos = int32(p - input);
                    cur = *p;
                    break;
                }
                p = findNonBlank(p, limit);
                if (p < limit) {
                    pos = int32(p - input);
                    cur = *p;
                    break;
                }
                pos = end - 1;
                take();
            }
            if (cur != '/')
                return;
            take();
            if (cur == '/') {
                take();
                while (!atEnd() && cur != '\n' && cur != '\r')
                    take();
            } else if (cur == '*') {
                take();
                int previous = 0;
                while (!atEnd()) {
                    if (previous == '*' && cur == '/') {
                        take();
                        break;
                    }
                    previous = cur;
                    take();
                }
            } else {
                errorUnlessLenient("Invalid start of comment: // or /* expected.");
            }
        }
    }

    bool enter() {
        if (++depth <= kJsonMaxDepth)
            return true;
        error("Objects and arrays are nested too deeply.");
        return false;
    }

    // Object: cur is "{".
    bool readObject(Name name) {
        take();
        if (!enter())
            return false;
        sink.beginObject(nameText(names, name), name.length);
        lenient = true;
        Name key{names.size(), 0};
        bool haveKey = false;
        skipBlanks();
        if (cur == '"') {
            if (!readKey(key))
                return false;  // a key that breaks off is no empty object
            haveKey = true;
        } else {
            errorUnlessLenient("'\"' expected when reading string.");
        }
        while (haveKey) {
            lenient = false;
            skipBlanks();
            if (cur != ':') {
                error("\":\" expected for key.");
                return false;
            }
            take();
            if (!readValue(key))
                return false;
            names.resize(key.offset);
            skipBlanks();
            if (cur != ',')
                break;
            take();
            skipBlanks();
            if (cur != '"' || !readKey(key)) {
                if (cur != '"')
                    errorUnlessLenient("'\"' expected when reading string.");
                lenient = false;
                error("Expected \" after \",\".");
                return false;
            }
        }
        lenient = false;
        names.resize(key.offset);
        sink.endObject(nameText(names, name), name.length);
        skipBlanks();
        if (cur != '}')
            return false;
        take();
        --depth;
        return true;
    }

    // Array: cur is "[".
    bool readArray(Name name) {
        take();
        if (!enter())
            return false;
        sink.beginArray(nameText(names, name), name.length);
        lenient = true;
        for (bool first = true;; first = false) {
            skipBlanks();
            int64 start = position();
            if (!readValue(kNoName)) {
                lenient = false;
                // Only a first element that failed without taking a byte leaves an empty array.
                if (first && position() == start)
                    break;
                if (!first)
                    error("Expected value after \",\".");
                return false;
            }
            skipBlanks();
            if (cur != ',') {
                lenient = false;
                break;
            }
            take();
        }
        sink.endArray(nameText(names, name), name.length);
        skipBlanks();
        if (cur != ']')
            return false;
        take();
        --depth;
        return true;
    }

    // Key: cur is the opening quote; the key goes onto the name stack at key.offset with
    // its NUL, and key.length is set to its length up to its first NUL.
    bool readKey(Name& key) {
        // A key without escapes that ends inside the buffer is copied in one piece.
        const uint8* from = input + pos + 1;
        const uint8* stop = findStringStop(from, input + end);
        if (stop < input + end && *stop == '"') {
            key.length = size_t(stop - from);
            bool stored =
                key.length <= 16 ? names.appendShort(from, key.length) : names.append(from, key.length);
            if (!stored || !names.push(0))
                return false;
            pos = int32(stop - input);
            take();
            return true;
        }
        if (!readString(names) || !names.push(0))
            return false;
        key.length = std::strlen(names.begin() + key.offset);
        return true;
    }

    bool readValue(Name name) {
        skipBlanks();
        switch (cur) {
            case '"': {
                // A string without escapes that ends inside the buffer is handed on in place,
                // its closing quote replaced by the terminator.
                uint8* from = input + pos + 1;
                unsigned high;
                uint8* stop = const_cast<uint8*>(findStringStopASCII(from, input + end, high));
                if (stop < input + end && *stop == '"') {
                    *stop = 0;
                    pos = int32(stop - input);
                    if (high)
                        sink.stringValue(nameText(names, name), name.length,
                                         reinterpret_cast<const char*>(from), size_t(stop - from));
                    else
                        sink.asciiStringValue(nameText(names, name), name.length,
                                              reinterpret_cast<const char*>(from), size_t(stop - from));
                    take();
                    return true;
                }
                text.clear();
                if (!readString(text) || !text.push(0))
                    return false;
                sink.stringValue(nameText(names, name), name.length, text.begin(), std::strlen(text.begin()));
                return true;
            }
            case '{':
                return readObject(name);
            case '[':
                return readArray(name);
            case 't':
                if (!readLiteral("true"))
                    return false;
                sink.boolValue(nameText(names, name), name.length, true);
                return true;
            case 'f':
                if (!readLiteral("false"))
                    return false;
                sink.boolValue(nameText(names, name), name.length, false);
                return true;
            case 'n':
                if (!readLiteral("null"))
                    return false;
                sink.nullValue(nameText(names, name), name.length);
                return true;
            default:
                return readNumber(name);
        }
    }

    bool readLiteral(const char* literal) {
        for (; *literal; ++literal) {
            if (cur != uint8(*literal))
                return false;
            take();
        }
        return true;
    }

    bool appendCodePoint(JsonTextBuffer& out, uint32 codePoint) {
        char bytes[8];
        int32 n = encodeUTF8(codePoint, bytes, int32(sizeof(bytes)));
        if (n <= 0) {
            errorUnlessLenient("Illegal character code after \\u.");
            return false;
        }
        return out.append(bytes, size_t(n));
    }

    // String: cur is the opening quote; the text is appended to out without a terminator.
    bool readString(JsonTextBuffer& out) {
        take();
        uint32 highHalf = 0;  // a high surrogate waiting for its low half
        for (;;) {
            if (cur == '\\') {
                take();
                if (cur == 'u') {
                    take();
                    uint32 code = 0;
                    for (int i = 0; i < 4; ++i) {
                        int h = hexDigitValue(cur);
                        if (h < 0) {
                            errorUnlessLenient("4 hex digits expected after \\u.");
                            return false;
                        }
                        code = code * 16 + uint32(h);
                        take();
                    }
                    if (highHalf) {
                        uint32 high = highHalf;
                        highHalf = 0;
                        if (code >= 0xDC00 && code <= 0xDFFF) {
                            if (!appendCodePoint(out, 0x10000 + ((high - 0xD800) << 10) + (code - 0xDC00)))
                                return false;
                            continue;
                        }
                        if (!appendCodePoint(out, 0xFFFD))
                            return false;
                    }
                    if (code >= 0xD800 && code <= 0xDBFF)
                        highHalf = code;
                    else if (!appendCodePoint(out, code >= 0xDC00 && code <= 0xDFFF ? 0xFFFD : code))
                        return false;
                    continue;
                }
                if (highHalf) {
                    highHalf = 0;
                    if (!appendCodePoint(out, 0xFFFD))
                        return false;
                }
                char c;
                switch (cur) {
                    case '"':
                        c = '"';
                        break;
                    case '\'':
                        c = '\'';
                        break;
                    case '/':
                        c = '/';
                        break;
                    case '\\':
                        c = '\\';
                        break;
                    case 'b':
                        c = 8;
                        break;
                    case 'f':
                        c = 12;
                        break;
                    case 'n':
                        c = 10;
                        break;
                    case 'r':
                        c = 13;
                        break;
                    case 't':
                        c = 9;
                        break;
                    default:
                        c = 0;
                        break;  // an unknown escape vanishes with its byte
                }
                if (c && !out.push(c))
                    return false;
                if (cur == 0 && atEnd())
                    continue;  // the loop reports the end of the data
                take();
                continue;
            }
            if (highHalf) {
                highHalf = 0;
                if (!appendCodePoint(out, 0xFFFD))
                    return false;
            }
            if (cur == '"') {
                take();
                return true;
            }
            if (cur == 0) {
                errorUnlessLenient("Unexpected end of string.");
                return false;
            }
            // A run of plain bytes straight from the input buffer.
            const uint8* from = input + pos;
            const uint8* to = findStringStop(from + 1, input + end);
            if (!out.append(from, size_t(to - from)))
                return false;
            pos = int32(to - input) - 1;
            take();
        }
    }

    // A number that lies wholly inside the buffer, without blanks or comments in it and
    // not possibly continued behind blanks, is converted straight from the buffer.
    // False, with nothing taken, for anything else.
    bool readNumberInBuffer(Name name) {
        const uint8* start = input + pos;
        const uint8* limit = input + end;
        const uint8* q = start;
        bool negative = *q == '-';
        if (negative)
            ++q;
        const uint8* digits = q;
        uint64 integer = 0;
        // Eight digits at a time while the value keeps within 16 digits, then one at a time.
        uint64 eight;
        while (q - digits <= 8 && limit - q >= 8 && (std::memcpy(&eight, q, 8), isEightDigits(eight))) {
            integer = integer * 100000000u + parseEightDigits(eight);
            q += 8;
        }
        while (q < limit && isDigit(*q))
            integer = integer * 10 + uint64(*q++ - '0');
        size_t digitCount = size_t(q - digits);
        if (digitCount == 0 || digitCount > 19)
            return false;
        // significand of up to 19 digits and its decimal exponent, for the fast conversion
        uint64 significand = integer;
        size_t significantDigits = integer ? digitCount : 0;
        int32 decimalExponent = 0;
        bool point = false;
        bool exponent = false;
        if (q < limit && *q == '.') {
            point = true;
            ++q;
            // Zeros in front of the first significant digit only move the exponent.
            if (significand == 0)
                while (q < limit && *q == '0') {
                    --decimalExponent;
                    ++q;
                }
            // Eight digits at a time while they fit into the significand, then one at a time.
            while (significantDigits <= 11 && limit - q >= 8 &&
                   (std::memcpy(&eight, q, 8), isEightDigits(eight))) {
                significand = significand * 100000000u + parseEightDigits(eight);
                significantDigits += 8;
                decimalExponent -= 8;
                q += 8;
            }
            while (significantDigits < 19 && q < limit && isDigit(*q)) {
                significand = significand * 10 + uint64(*q - '0');
                ++significantDigits;
                --decimalExponent;
                ++q;
            }
            if (q < limit && isDigit(*q)) {
                // Behind the 19 digits kept only whether one is not 0 counts: eight at a time.
                while (limit - q >= 8 && (std::memcpy(&eight, q, 8), isEightDigits(eight))) {
                    if (eight != 0x3030303030303030u)
                        significantDigits = 20;  // more digits than the fast conversion takes
                    q += 8;
                }
                while (q < limit && isDigit(*q)) {
                    if (*q != '0')
                        significantDigits = 20;
                    ++q;
                }
            }
        }
        if (q < limit && (*q == 'e' || *q == 'E')) {
            exponent = true;
            ++q;
            bool negativeExponent = false;
            if (q < limit && (*q == '+' || *q == '-'))
                negativeExponent = *q++ == '-';
            if (q == limit || !isDigit(*q))
                return false;
            int32 value = 0;
            while (q < limit && isDigit(*q)) {
                if (value < 100000)
                    value = value * 10 + (*q - '0');
                ++q;
            }
            decimalExponent += negativeExponent ? -value : value;
        }
        // What follows must end the number for certain.
        const uint8* after = q;
        while (after < limit && isBlank(*after))
            ++after;
        if (after == limit || *after == '/' || (!exponent && (*after == 'e' || *after == 'E')) ||
            (!point && !exponent && *after == '.'))
            return false;

        if (!point && !exponent) {
            uint64 limitValue = negative ? uint64(1) << 63 : uint64(std::numeric_limits<int64>::max());
            if (integer > limitValue)
                return false;  // a double
            pos = int32(q - input);
            cur = *q;
            sink.intValue(nameText(names, name), name.length, negative ? int64(0 - integer) : int64(integer));
            return true;
        }
        double value = 0.0;
        bool converted;
        if (significantDigits <= 19) {
            converted = decimalToDouble(significand, decimalExponent, value);
        } else {
            // Digits were cut off: the value lies between the 19 digits kept and the next number
            // of 19 digits. When both convert to the same double, so does every number between.
            double above = 0.0;
            converted = significand < 9999999999999999999u &&
                        decimalToDouble(significand, decimalExponent, value) &&
                        decimalToDouble(significand + 1, decimalExponent, above) && value == above;
        }
        if (!converted) {
            auto parsed = std::from_chars(reinterpret_cast<const char*>(start),
                                          reinterpret_cast<const char*>(q), value);
            if (parsed.ec != std::errc() || parsed.ptr != reinterpret_cast<const char*>(q))
                return false;
        } else if (negative) {
            value = -value;
        }
        pos = int32(q - input);
        cur = *q;
        sink.floatValue(nameText(names, name), name.length, value);
        return true;
    }

    bool readNumber(Name name) {
        skipBlanks();
        if (!atEnd() && readNumberInBuffer(name))
            return true;
        bool negative = false;
        if (cur == '-') {
            negative = true;
            take();
        }
        if (!isDigit(cur)) {
            errorUnlessLenient("Digit 0..9 expected when reading number.");
            return false;
        }
        number.reset();
        uint64 integer = 0;
        bool overflow = false;
        do {
            int d = cur - '0';
            if (integer > (std::numeric_limits<uint64>::max() - uint64(d)) / 10)
                overflow = true;
            else
                integer = integer * 10 + uint64(d);
            number.addIntegerDigit(d);
            take();
        } while (isDigit(cur));

        bool isFloat = false;
        skipBlanks();
        if (cur == '.') {
            isFloat = true;
            take();
            while (isDigit(cur)) {
                number.addFractionDigit(cur - '0');
                take();
            }
        }
        int64 exponent = 0;
        skipBlanks();
        if (cur == 'e' || cur == 'E') {
            isFloat = true;
            take();
            skipBlanks();
            bool negativeExponent = false;
            if (cur == '-') {
                negativeExponent = true;
                take();
            } else {
                skipBlanks();
                if (cur == '+')
                    take();
            }
            while (isDigit(cur)) {
                if (exponent < kExponentLimit)
                    exponent = exponent * 10 + (cur - '0');
                take();
            }
            if (negativeExponent)
                exponent = -exponent;
        }

        // An integer that does not fit a signed 64-bit value goes out as a double.
        uint64 limit = negative ? uint64(1) << 63 : uint64(std::numeric_limits<int64>::max());
        if (!isFloat && !overflow && integer <= limit) {
            int64 value = negative ? int64(0 - integer) : int64(integer);
            sink.intValue(nameText(names, name), name.length, value);
            return true;
        }
        double value = number.toDouble(exponent);
        sink.floatValue(nameText(names, name), name.length, negative ? -value : value);
        return true;
    }

    JsonStreamChannel& channel;
    Sink& sink;
    JsonErrorSink& errors;
    int64 takenBefore = -1;
    int32 pos = 0;
    int32 end = 0;
    int cur = 0;
    bool lenient = false;
    int32 depth = 0;
    JsonTextBuffer& names;  // the keys of the open objects, each with its NUL
    JsonTextBuffer& text;   // the string value being read
    NumberText number;
    uint8 input[kInputSize + 16];  // 16 bytes to spare for fixed-size copies of short keys
};

}  // namespace

bool readJson(JsonStreamChannel& channel, JsonEventSink& sink, JsonErrorSink& errors) {
    return readDocumentIntoAnySink<JsonReader>(channel, sink, errors);
}

bool readJson(JsonStreamChannel& channel, JsonHandlerAdapter& sink, JsonErrorSink& errors,
              JsonReaderBuffers& buffers) {
    return readDocumentWith<JsonReader>(channel, sink, errors, buffers);
}

bool readJson(JsonStreamChannel& channel, JsonEventsForwarder& sink, JsonErrorSink& errors,
         JsonReaderBuffers& buffers) {
    return readDocumentWith<JsonReader>(channel, sink, errors, buffers);
}

}  // namespace Quorix
