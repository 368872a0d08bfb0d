// JSON text writer: the members that are not inline, and the number texts.
#include "json_text_writer.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <new>

namespace Quorix {

namespace {

struct TwoDigits {
    char pairs[200] = {};
    constexpr TwoDigits() {
        for (int i = 0; i < 100; ++i) {
            pairs[2 * i] = char('0' + i / 10);
            pairs[2 * i + 1] = char('0' + i % 10);
        }
    }
};
constexpr TwoDigits kTwoDigits;

inline void writeFourDigits(char* out, uint32 value) {
    std::memcpy(out, kTwoDigits.pairs + 2 * (value / 100), 2);
    std::memcpy(out + 2, kTwoDigits.pairs + 2 * (value % 100), 2);
}
inline void writeEightDigits(char* out, uint32 value) {
    writeFourDigits(out, value / 10000);
    writeFourDigits(out + 4, value % 10000);
}
// 10^0 ... 10^19.
constexpr uint64 kIntegerPowersOfTen[20] = {1u,
                                            10u,
                                            100u,
                                            1000u,
                                            10000u,
                                            100000u,
                                            1000000u,
                                            10000000u,
                                            100000000u,
                                            1000000000u,
                                            10000000000u,
                                            100000000000u,
                                            1000000000000u,
                                            10000000000000u,
                                            100000000000000u,
                                            1000000000000000u,
                                            10000000000000000u,
                                            100000000000000000u,
                                            1000000000000000000u,
                                            10000000000000000000u};

// value < 10^19 as exactly 19 digits, with leading zeros.
inline void writeNineteenDigits(char* out, uint64 value) {
    uint32 low = uint32(value % 100000000);
    value /= 100000000;
    uint32 middle = uint32(value % 100000000);
    uint32 high = uint32(value / 100000000);
    out[0] = char('0' + high / 100);
    std::memcpy(out + 1, kTwoDigits.pairs + 2 * (high % 100), 2);
    writeEightDigits(out + 3, middle);
    writeEightDigits(out + 11, low);
}

// "%.50g" of a finite, non-integral double with at most 64 binary places after the point;
// false for any other. The exact decimal value of such a double has at most 84 digits: it is
// written out in full and rounded to 50 significant digits (half to even, as printf rounds),
// so the text equals printf's.
bool formatExactly(double value, char* out, int32& length) {
    uint64 bits;
    std::memcpy(&bits, &value, 8);
    bool negative = (bits >> 63) != 0;
    int32 biased = int32((bits >> 52) & 0x7FF);
    uint64 m = bits & ((uint64(1) << 52) - 1);
    int32 e2;
    if (biased == 0) {
        e2 = -1074;
    } else {
        m |= uint64(1) << 52;
        e2 = biased - 1075;
    }
    if (m == 0 || e2 >= 0)
        return false;
    int32 zeros = __builtin_ctzll(m);
    if (zeros >= -e2)
        return false;  // integral
    m >>= zeros;
    int32 places = -(e2 + zeros);  // binary places after the point, at least 1
    if (places > 64)
        return false;
    uint64 integer = places == 64 ? 0 : m >> places;
    uint64 mask = places == 64 ? ~uint64(0) : (uint64(1) << places) - 1;
    uint64 fraction = m & mask;

    // Digits of the integer part, then of the fraction (exactly, 19 at a time).
    char digits[128];
    int32 count = 0;
    if (integer) {
        auto r = std::to_chars(digits, digits + 20, integer);
        count = int32(r.ptr - digits);
    }
    int32 integerDigits = count;
    // An odd numerator over 2^places has exactly places decimal places, the last one a 5: the
    // chunks give them, and the zeros behind them are dropped by the count.
    constexpr uint64 kTen19 = 10000000000000000000u;
    for (int32 written = 0; written < places; written += 19) {
        unsigned __int128 p = static_cast<unsigned __int128>(fraction) * kTen19;
        uint64 chunk = uint64(p >> places);
        fraction = uint64(p) & mask;
        writeNineteenDigits(digits + count, chunk);
        count += 19;
    }
    count = integerDigits + places;
    int32 leading = 0;  // zeros of the fraction before its first significant digit
    if (integerDigits == 0)
        while (leading < count && digits[leading] == '0')
            ++leading;
    if (count - leading > 50) {
        // The digit behind the 50th decides; a 5 with nothing behind it is a tie. The last
        // digit is not 0, so anything behind that 5 makes it more than half.
        int32 cut = leading + 50;
        char next = digits[cut];
        bool up = next > '5' || (next == '5' && (count > cut + 1 || (digits[cut - 1] - '0') % 2 == 1));
        count = cut;
        if (up) {
            int32 i = count - 1;
            while (i >= 0 && digits[i] == '9')
                digits[i--] = '0';
            if (i >= 0) {
                digits[i]++;
                if (i < leading)
                    leading = i;  // a zero of the fraction became the first significant digit
            } else {
                // Carried out of the first digit: one more digit in front of the point.
                std::memmove(digits + 1, digits, size_t(count));
                digits[0] = '1';
                ++count;
                ++integerDigits;
                leading = 0;
            }
        }
        while (count > integerDigits && digits[count - 1] == '0')
            --count;
    }

    char* o = out;
    if (negative)
        *o++ = '-';
    int32 exponent = integerDigits > 0 ? integerDigits - 1 : -(leading + 1);
    if (exponent >= -4) {
        if (integerDigits > 0) {
            std::memcpy(o, digits, size_t(integerDigits));
            o += integerDigits;
        } else {
            *o++ = '0';
        }
        if (count > integerDigits) {
            *o++ = '.';
            std::memcpy(o, digits + integerDigits, size_t(count - integerDigits));
            o += count - integerDigits;
        }
    } else {
        *o++ = digits[leading];
        if (count - leading > 1) {
            *o++ = '.';
            std::memcpy(o, digits + leading + 1, size_t(count - leading - 1));
            o += count - leading - 1;
        }
        *o++ = 'e';
        *o++ = '-';
        int32 e = -exponent;
        if (e < 10)
            *o++ = '0';
        o = std::to_chars(o, out + 63, e).ptr;
    }
    length = int32(o - out);
    return true;
}

}  // namespace

int32 formatJsonDouble(double value, char* out) {
    if (!std::isfinite(value)) {
        std::memcpy(out, "null", 4);
        return 4;
    }
    constexpr double kTwo63 = 9223372036854775808.0;
    bool integral = value >= kTwo63 || value < -kTwo63 || double(int64(value)) == value;
    char* last = out + 63;
    if (integral && value > -kTwo63 && value < kTwo63) {
        // The integer and ".0", as the fixed form with one decimal writes it ("-0.0" included).
        char* o = out;
        if (std::signbit(value))
            *o++ = '-';
        int64 whole = int64(value);
        o = std::to_chars(o, last, uint64(whole < 0 ? -whole : whole)).ptr;
        *o++ = '.';
        *o++ = '0';
        return int32(o - out);
    }
    if (integral) {
        auto fixed = std::to_chars(out, last, value, std::chars_format::fixed, 1);
        if (fixed.ec == std::errc())
            return int32(fixed.ptr - out);
    } else {
        int32 length = 0;
        if (formatExactly(value, out, length))
            return length;
        auto general = std::to_chars(out, last, value, std::chars_format::general, 50);
        if (general.ec == std::errc())
            return int32(general.ptr - out);
    }
    auto shortest = std::to_chars(out, last, value);
    return int32(shortest.ptr - out);
}

namespace {

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// The eight digits of value < 10^8 as a word whose first byte is the first digit: the halves,
// quarters and digits are split in the lanes of one word, without a table.
inline uint64 eightDigits(uint32 value) {
    uint64 x = uint64(value / 10000) | (uint64(value % 10000) << 32);
    const uint64 hundreds = ((x * 10486) >> 20) & 0x0000007F0000007Fu;  // lane / 100 for lanes < 10^4
    x = hundreds | ((x - hundreds * 100) << 16);
    const uint64 tens = ((x * 103) >> 10) & 0x000F000F000F000Fu;  // lane / 10 for lanes < 100
    x = tens | ((x - tens * 10) << 8);
    return x + 0x3030303030303030u;
}

// The last count (1..8) digits of value < 10^8 at out, as one store of eight bytes.
inline char* storeDigits(char* out, uint32 value, int32 count) {
    const uint64 word = eightDigits(value) >> (8 * (8 - count));
    std::memcpy(out, &word, 8);
    return out + count;
}
#endif

}  // namespace

char* writeJsonInteger(char* out, int64 value) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint64 v = uint64(value);
    if (value < 0) {
        *out++ = '-';
        v = 0 - v;
    }
    if (v < 10) {
        *out = char('0' + v);
        return out + 1;
    }
    int32 count = int32((std::bit_width(v) * 1233) >> 12);  // digits of v, or one fewer
    count += v >= kIntegerPowersOfTen[count] ? 1 : 0;
    // Each block of digits goes straight to its place: nothing is read back.
    if (count <= 8)
        return storeDigits(out, uint32(v), count);
    const uint32 last = uint32(v % 100000000);
    const uint64 upper = v / 100000000;
    if (count <= 16) {
        out = storeDigits(out, uint32(upper), count - 8);
    } else {
        out = storeDigits(out, uint32(upper / 100000000), count - 16);
        out = storeDigits(out, uint32(upper % 100000000), 8);
    }
    return storeDigits(out, last, 8);
#else
    return std::to_chars(out, out + kJsonIntegerRoom, value).ptr;
#endif
}

JsonTextWriter::~JsonTextWriter() {
    if (!broken && fill > 0)
        channel.write(buffer, fill);
}

bool JsonTextWriter::flush() {
    if (!broken && fill > 0)
        writeOut();
    return !broken;
}

bool JsonTextWriter::writeOut() {
    if (channel.write(buffer, fill) != fill) {
        broken = true;
        fill = kOutputSize;  // no event finds room any more
        return false;
    }
    fill = 0;
    return true;
}

void JsonTextWriter::putSlow(const char* text, size_t length) {
    while (length > 0 && !broken) {
        size_t room = size_t(kOutputSize - fill);
        size_t n = length < room ? length : room;
        std::memcpy(buffer + fill, text, n);
        fill += int32(n);
        text += n;
        length -= n;
        if (fill == kOutputSize)
            writeOut();
    }
}

void JsonTextWriter::putEscaped(const char* text, size_t length) {
    auto* p = reinterpret_cast<const uint8*>(text);
    const uint8* limit = p + length;
    for (;;) {
        const uint8* q = findEscape(p, limit);
        put(reinterpret_cast<const char*>(p), size_t(q - p));
        if (q == limit)
            return;
        char escape[kMaxEscapeLength];
        put(escape, size_t(writeEscape(escape, *q) - escape));
        p = q + 1;
    }
}

namespace {

// Units converted by one round of putUnits: 64 (and at most 7 more of a last run of eight),
// with room for their longest output, six bytes a unit.
constexpr size_t kRoundUnits = 64;
constexpr size_t kRoundRoom = (kRoundUnits + 8) * kMaxEscapeLength;

// Converts one round of units from units[i] on to escaped UTF-8 at out; answers the end of
// the output. done: the round met the terminating NUL.
inline char* convertRound(const uchar* units, size_t& i, size_t readable, char* out, bool& done) {
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i high = _mm_set1_epi16(short(0xFF80));
    const __m128i space = _mm_set1_epi16(0x20);
    const __m128i quote = _mm_set1_epi16('"');
    const __m128i backslash = _mm_set1_epi16('\\');
#endif
    for (const size_t stop = i + kRoundUnits; i < stop;) {
#ifdef __SSE2__
        if (i + 8 <= readable) {
            // Eight units written as they are: ASCII from the space on, no quote, no backslash.
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
            const __m128i other = _mm_or_si128(
                _mm_or_si128(
                    _mm_xor_si128(_mm_cmpeq_epi16(_mm_and_si128(x, high), zero), _mm_cmpeq_epi16(x, x)),
                    _mm_cmplt_epi16(x, space)),
                _mm_or_si128(_mm_cmpeq_epi16(x, quote), _mm_cmpeq_epi16(x, backslash)));
            const unsigned mask = unsigned(_mm_movemask_epi8(other));
            // The plain units go as they are (all eight bytes are stored, the room allows it);
            // the first other one, the end of a short text mostly, is converted below.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(x, x));
            if (mask == 0) {
                out += 8;
                i += 8;
                continue;
            }
            const size_t plain = size_t(__builtin_ctz(mask)) / 2;
            out += plain;
            i += plain;
        }
#else
        (void)readable;
#endif
        uint32 c = units[i++];
        if (c < 0x80) {
            if (c == 0) {
                done = true;
                return out;
            }
            if (kEscapes.letter[c])
                out = writeEscape(out, uint8(c));
            else
                *out++ = char(c);
            continue;
        }
        // A run of units from U+0080 on (most texts in other scripts), one after the other
        // up to the next ASCII unit, the terminator at the latest, or the end of the round.
        for (;;) {
            if (c < 0x800) {
                out[0] = char(0xC0 | (c >> 6));
                out[1] = char(0x80 | (c & 0x3F));
                out += 2;
            } else if (c >= 0xD800 && c <= 0xDBFF && units[i] >= 0xDC00 && units[i] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (uint32(units[i++]) - 0xDC00);
                out[0] = char(0xF0 | (c >> 18));
                out[1] = char(0x80 | ((c >> 12) & 0x3F));
                out[2] = char(0x80 | ((c >> 6) & 0x3F));
                out[3] = char(0x80 | (c & 0x3F));
                out += 4;
            } else {
                if (c >= 0xD800 && c <= 0xDFFF)
                    c = 0xFFFD;
                out[0] = char(0xE0 | (c >> 12));
                out[1] = char(0x80 | ((c >> 6) & 0x3F));
                out[2] = char(0x80 | (c & 0x3F));
                out += 3;
            }
            if (i >= stop || units[i] < 0x80)
                break;
            c = units[i++];
        }
    }
    return out;
}

}  // namespace

void JsonTextWriter::putUnits(const uchar* units, size_t readable) {
    size_t i = 0;
    bool done = false;
    while (!done && !broken) {
        if (size_t(kOutputSize - fill) >= kRoundRoom) {
            // Straight into the buffer.
            fill = int32(convertRound(units, i, readable, buffer + fill, done) - buffer);
        } else {
            // Near the end of the buffer: through put, which fills it up before it goes out.
            char round[kRoundRoom];
            put(round, size_t(convertRound(units, i, readable, round, done) - round));
        }
    }
}

void JsonTextWriter::indentSlow() {
    static const char tabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    for (int32 n = depth; n > 0; n -= 32)
        put(tabs, size_t(n < 32 ? n : 32));
}

bool JsonTextWriter::floatValue(const char* name, size_t nameLength, double value) {
    if (char* out = room(nameLength, kJsonDoubleRoom)) {
        out = prefixAt(out, name, nameLength);
        fill = int32(out + formatJsonDouble(value, out) - buffer);
        return true;
    }
    char text[kJsonDoubleRoom];
    scalar(name, nameLength, text, formatJsonDouble(value, text));
    return !broken;
}

}  // namespace Quorix
