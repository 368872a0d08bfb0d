// Numbers on string objects and the "%(n)" placeholder format. Numbers are read and printed
// without the C runtime's locale: integers and doubles go through <charconv>.
#include "string_format.h"

#include "string_object.h"
#include "text_block.h"

#include "quorix/hexdigit.h"
#include "quorix/quorixtext.h"
#include "quorix/saturate.h"
#include "quorix/variant.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace Quorix {

namespace {

// ---------------------------------------------------------------------------------------------
// Reading numbers

bool isFormatSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

// The text of a string as 'ASCI' bytes. Texts up to 255 units use the 256-byte buffer on
// the stack; longer texts get a buffer of their own, so that the whole text is read.
class AsciiText {
public:
    explicit AsciiText(const IString& string) {
        int32 length = string.length();
        char* target = stackBuffer;
        int32 size = int32(sizeof(stackBuffer));
        if (length >= size) {
            int32 needed = length * bytesPerUnit(Encoding::kASCII) + 1;
            heapBuffer.reset(new (std::nothrow) char[static_cast<size_t>(needed)]);
            if (heapBuffer) {
                target = heapBuffer.get();
                size = needed;
            }
        }
        if (string.toCString(Encoding::kASCII, target, size) != kResultOk)
            target[0] = 0;
        target[size - 1] = 0;
        text = target;
    }
    AsciiText(const AsciiText&) = delete;
    AsciiText& operator=(const AsciiText&) = delete;

    char* get() const { return text; }

private:
    char stackBuffer[256];
    std::unique_ptr<char[]> heapBuffer;
    char* text = nullptr;
};

// The start of a number as the C formats read it: leading white space is passed over and
// one '+' or '-' is taken; negative tells which.
const char* skipSpaceAndSign(const char* text, bool& negative) {
    const char* p = text;
    while (isFormatSpace(*p))
        p++;
    negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    return p;
}

// Decimal integer as read by getInt: value wraps modulo 2^64.
uint64 accumulateDecimal(const char*& p) {
    uint64 value = 0;
    while (isDecimalDigit(*p))
        value = value * 10u + uint64(*p++ - '0');
    return value;
}

// Power-of-ten (or, for hex, power-of-two) magnitude of a number text that <charconv> found
// out of range: true when it is too large, false when it is too small.
bool isHugeMagnitude(const char* p, const char* end, bool hex) {
    const int digitBits = hex ? 4 : 1;
    auto isDigitChar = [hex](char c) { return hex ? hexDigitValue(c) >= 0 : isDecimalDigit(c); };
    int64 position = 0;  // magnitude of the leading non-zero digit, in digits (or bits for hex)
    bool seenNonZero = false;
    bool afterPoint = false;
    for (; p < end; p++) {
        if (*p == '.' && !afterPoint) {
            afterPoint = true;
            continue;
        }
        if (!isDigitChar(*p))
            break;
        if (!seenNonZero && *p != '0') {
            seenNonZero = true;
            if (afterPoint)
                position--;
        } else if (!seenNonZero && afterPoint) {
            position--;
        } else if (seenNonZero && !afterPoint) {
            position++;
        }
        if (position > (int64(1) << 40))
            position = int64(1) << 40;
        if (position < -(int64(1) << 40))
            position = -(int64(1) << 40);
    }
    position *= digitBits;
    char mark = hex ? 'p' : 'e';
    if (p < end && (*p == mark || *p == mark - 32)) {
        p++;
        bool negative = false;
        if (p < end && (*p == '+' || *p == '-'))
            negative = *p++ == '-';
        int64 exponent = 0;
        while (p < end && isDecimalDigit(*p)) {
            if (exponent < (int64(1) << 40))
                exponent = exponent * 10 + (*p - '0');
            p++;
        }
        position += negative ? -exponent : exponent;
    }
    return position >= 0;
}

// Reads a double as the C format "%lf" does: leading white space, an optional sign,
// decimal or 0x-prefixed hexadecimal notation, "inf", "infinity" and "nan" in any case.
// Values beyond the range of a double give ±infinity, tiny ones ±0.
bool readDouble(const char* text, double& value) {
    bool negative = false;
    const char* p = skipSpaceAndSign(text, negative);
    if (*p == '+' || *p == '-')
        return false;
    const char* end = p + std::strlen(p);
    bool hex = p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
               (hexDigitValue(p[2]) >= 0 || (p[2] == '.' && hexDigitValue(p[3]) >= 0));
    const char* start = hex ? p + 2 : p;
    double result = 0.0;
    auto parsed =
        std::from_chars(start, end, result, hex ? std::chars_format::hex : std::chars_format::general);
    if (parsed.ec == std::errc::invalid_argument)
        return false;
    if (parsed.ec == std::errc::result_out_of_range)
        result = isHugeMagnitude(start, end, hex) ? std::numeric_limits<double>::infinity() : 0.0;
    value = negative ? -result : result;
    return true;
}

// Reads an integer as the C format "%I64x" does: leading white space, an optional sign and
// an optional 0x prefix; the value wraps modulo 2^64.
bool readHex(const char* text, int64& value) {
    bool negative = false;
    const char* p = skipSpaceAndSign(text, negative);
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && hexDigitValue(p[2]) >= 0)
        p += 2;
    if (hexDigitValue(*p) < 0)
        return false;
    uint64 result = 0;
    for (int digit; (digit = hexDigitValue(*p)) >= 0; p++)
        result = (result << 4) | uint64(digit);
    value = static_cast<int64>(negative ? 0u - result : result);
    return true;
}

// Reads an integer as the C format "%I64d" does (white space, sign, digits); wraps modulo 2^64.
bool readDecimal(const char* text, int64& value) {
    bool negative = false;
    const char* p = skipSpaceAndSign(text, negative);
    if (!isDecimalDigit(*p))
        return false;
    uint64 result = accumulateDecimal(p);
    value = static_cast<int64>(negative ? 0u - result : result);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Printing numbers

// A character buffer on the stack for short texts and on the heap for long ones.
class TextBuffer {
public:
    explicit TextBuffer(size_t size) {
        if (size <= sizeof(stackBuffer)) {
            data = stackBuffer;
        } else {
            heapBuffer.reset(new (std::nothrow) char[size]);
            data = heapBuffer.get();
        }
    }
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;
    char* get() const { return data; }

private:
    char stackBuffer[512];
    std::unique_ptr<char[]> heapBuffer;
    char* data = nullptr;
};

// Appends sign, zero padding up to minDigits characters (the sign counting as one) and digits.
tresult appendPadded(IString& string, bool negative, const char* digits, int32 digitCount, int32 minDigits) {
    int32 length = digitCount + (negative ? 1 : 0);
    int32 zeros = minDigits > length ? minDigits - length : 0;
    TextBuffer buffer(size_t(length) + size_t(zeros) + 1);
    char* out = buffer.get();
    if (!out)
        return kOutOfMemory;
    char* p = out;
    if (negative)
        *p++ = '-';
    std::memset(p, '0', size_t(zeros));
    p += zeros;
    std::memcpy(p, digits, size_t(digitCount));
    p[digitCount] = 0;
    return string.appendCString(Encoding::kASCII, out, -1);
}

// ---------------------------------------------------------------------------------------------
// Placeholders

enum class PlaceholderKind { kUntyped, kString, kInteger, kHex, kFloat };

struct Placeholder {
    PlaceholderKind kind = PlaceholderKind::kUntyped;
    int64 number = 0;  // argument number, counted from 1; capped far above any int32 count
    int32 option = -1;
};

PlaceholderKind kindOfWord(const char* word) {
    if (!std::strcmp(word, "string") || !std::strcmp(word, "s"))
        return PlaceholderKind::kString;
    if (!std::strcmp(word, "int") || !std::strcmp(word, "i"))
        return PlaceholderKind::kInteger;
    if (!std::strcmp(word, "hex") || !std::strcmp(word, "x"))
        return PlaceholderKind::kHex;
    if (!std::strcmp(word, "float") || !std::strcmp(word, "f"))
        return PlaceholderKind::kFloat;
    return PlaceholderKind::kUntyped;
}

// The largest minimum width or number of decimals that appendFormat prints; a larger option
// (format texts come from files and catalogues) prints as this one.
constexpr int32 kMaxFormatOption = 1000;

bool isUnitDigit(uchar c) {
    return c >= '0' && c <= '9';
}

// Reads "word(n)" or "word(n:option)"; p starts behind the '%' and ends behind the ')'.
// False when the format ends before the '(' or the ')'.
bool readPlaceholder(const uchar*& p, Placeholder& placeholder) {
    constexpr int32 kWordSize = 8;  // longer than every known word
    char word[kWordSize];
    int32 wordLength = 0;
    bool wordTooLong = false;
    for (; *p != '('; p++) {
        if (*p == 0)
            return false;
        if (wordLength < kWordSize - 1)
            word[wordLength++] = *p >= 255 ? '?' : static_cast<char>(*p);
        else
            wordTooLong = true;
    }
    word[wordLength] = 0;
    placeholder.kind = wordTooLong ? PlaceholderKind::kUntyped : kindOfWord(word);
    p++;

    constexpr int64 kNumberCap = int64(1) << 40;
    placeholder.number = 0;
    for (; isUnitDigit(*p); p++)
        if (placeholder.number < kNumberCap)
            placeholder.number = placeholder.number * 10 + (*p - '0');

    placeholder.option = -1;
    if (*p == ':') {
        p++;
        if (isUnitDigit(*p)) {
            int64 option = 0;
            for (; isUnitDigit(*p); p++)
                if (option <= std::numeric_limits<int32>::max())
                    option = option * 10 + (*p - '0');
            placeholder.option = saturateCast<int32>(option);
        }
    }
    for (; *p != ')'; p++)
        if (*p == 0)
            return false;
    p++;
    return true;
}

// Collects plain units and appends them to the output string in few steps.
class UnitBuffer {
public:
    explicit UnitBuffer(IString& target) : output(target) {}
    tresult add(uchar unit) {
        units[count++] = unit;
        return count == kSize ? flush() : kResultOk;
    }
    tresult flush() {
        if (count == 0)
            return kResultOk;
        tresult result = output.append(units, count);
        count = 0;
        return result;
    }

private:
    static constexpr int32 kSize = 256;
    IString& output;
    uchar units[kSize];
    int32 count = 0;
};

tresult appendStringText(IString& output, IString* text) {
    if (!text)
        return kResultOk;
    TextBlock units(*text);
    return units.get() && units.get()[0] ? output.append(units.get(), -1) : kResultOk;
}

tresult appendUntyped(IString& output, const Variant& argument, int32 option) {
    switch (argument.getKind()) {
        case Variant::kInt:
            return stringAppendInt(output, argument.intValue(), option);
        case Variant::kFloat:
            return stringAppendFloat(output, argument.floatValue(), option);
        case Variant::kString:
            return appendStringText(output, argument.stringValue());
        default:
            return kResultOk;
    }
}

tresult appendArgument(IString& output, const Placeholder& placeholder, const Variant& argument) {
    switch (placeholder.kind) {
        case PlaceholderKind::kInteger:
        case PlaceholderKind::kHex: {
            int64 value = 0;
            if (argument.getKind() == Variant::kInt)
                value = argument.intValue();
            else if (argument.getKind() == Variant::kFloat)
                value = truncateToInt64(argument.floatValue());
            return placeholder.kind == PlaceholderKind::kInteger
                       ? stringAppendInt(output, value, placeholder.option)
                       : stringAppendHex(output, value, placeholder.option);
        }
        case PlaceholderKind::kFloat: {
            double value = 0.0;
            if (argument.getKind() == Variant::kFloat)
                value = argument.floatValue();
            else if (argument.getKind() == Variant::kInt)
                value = static_cast<double>(argument.intValue());
            return stringAppendFloat(output, value, placeholder.option);
        }
        case PlaceholderKind::kString:
        case PlaceholderKind::kUntyped:
            // A string placeholder with a number prints it as the untyped placeholder does.
            return appendUntyped(output, argument, placeholder.option);
    }
    return kResultOk;
}

// ---------------------------------------------------------------------------------------------
// Scanning

bool isFloatUnit(uchar c) {
    return isUnitDigit(c) || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e';
}

bool isHexUnit(uchar c) {
    return isUnitDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Reads one value of the placeholder's kind at input into value (already cleared).
// False when nothing could be taken (or memory ran out): the scan stops there.
bool scanValue(const uchar*& input, const Placeholder& placeholder, Variant& value) {
    if (placeholder.kind == PlaceholderKind::kString) {
        IUnicodeUtilities* unicode = GetUnicodeUtilities();
        const uchar* start = input;
        int64 limit = placeholder.option >= 0 ? placeholder.option : std::numeric_limits<int64>::max();
        while (*input && input - start < limit && !unicode->isWhitespace(*input))
            input++;
        auto object = adopt(createStringObject());
        if (!object)
            return false;
        if (input > start && object->append(start, static_cast<int32>(input - start)) != kResultOk)
            return false;
        String text(object.detach());
        value = text;
        value.share();
        return true;
    }

    const uchar* start = input;
    auto accepts = placeholder.kind == PlaceholderKind::kFloat ? isFloatUnit
                   : placeholder.kind == PlaceholderKind::kHex ? isHexUnit
                                                               : isUnitDigit;
    if (*input == '+' || *input == '-')
        input++;
    while (*input && accepts(*input))
        input++;
    if (input == start)
        return false;

    size_t length = static_cast<size_t>(input - start);
    TextBuffer buffer(length + 1);
    char* text = buffer.get();
    if (!text)
        return false;
    for (size_t i = 0; i < length; i++)
        text[i] = start[i] >= 255 ? '?' : static_cast<char>(start[i]);
    text[length] = 0;

    if (placeholder.kind == PlaceholderKind::kFloat) {
        double number = 0.0;
        if (!readDouble(text, number))
            number = 0.0;
        value = number;
    } else {
        int64 number = 0;
        bool read =
            placeholder.kind == PlaceholderKind::kHex ? readHex(text, number) : readDecimal(text, number);
        value.setInt(read ? number : 0);
    }
    return true;
}

}  // namespace

// -------------------------------------------------------------------------------------------------

tresult stringGetInt(const IString& string, int64& value) {
    value = 0;
    AsciiText text(string);
    const char* p = text.get();
    while (*p == ' ')
        p++;
    bool negative = *p == '-';
    if (negative)
        p++;
    if (!isDecimalDigit(*p))
        return kResultFalse;
    uint64 result = accumulateDecimal(p);
    value = static_cast<int64>(negative ? 0u - result : result);
    return kResultOk;
}

tresult stringGetFloat(const IString& string, double& value) {
    value = 0.0;
    AsciiText text(string);
    if (char* comma = std::strchr(text.get(), ','))
        *comma = '.';
    double result = 0.0;
    if (!readDouble(text.get(), result))
        return kResultFalse;
    value = result;
    return kResultOk;
}

tresult stringGetHex(const IString& string, int64& value) {
    value = 0;
    AsciiText text(string);
    int64 result = 0;
    if (!readHex(text.get(), result))
        return kResultFalse;
    value = result;
    return kResultOk;
}

tresult stringAppendInt(IString& string, int64 value, int32 minDigits) {
    bool negative = value < 0;
    uint64 magnitude = negative ? 0u - static_cast<uint64>(value) : static_cast<uint64>(value);
    char digits[24];
    auto printed = std::to_chars(digits, digits + sizeof(digits), magnitude);
    return appendPadded(string, negative, digits, static_cast<int32>(printed.ptr - digits), minDigits);
}

tresult stringAppendHex(IString& string, int64 value, int32 minDigits) {
    char digits[24];
    auto printed = std::to_chars(digits, digits + sizeof(digits), static_cast<uint64>(value), 16);
    for (char* p = digits; p < printed.ptr; p++)
        if (*p >= 'a' && *p <= 'f')
            *p = static_cast<char>(*p - 'a' + 'A');
    return appendPadded(string, false, digits, static_cast<int32>(printed.ptr - digits), minDigits);
}

tresult stringAppendFloat(IString& string, double value, int32 decimals) {
    if (decimals < 0) {
        char text[80];
        auto printed = std::to_chars(text, text + sizeof(text) - 1, value, std::chars_format::general, 50);
        *printed.ptr = 0;
        return string.appendCString(Encoding::kASCII, text, -1);
    }

    double scale = 1.0;
    double inverseScale = 1.0;
    int32 remaining = decimals;
    for (; remaining >= 8 && std::isfinite(scale); remaining -= 8) {
        scale *= 1e8;
        inverseScale *= 1.0000000000000005e-8;
    }
    for (; remaining > 0 && std::isfinite(scale); remaining--) {
        scale *= 10.0;
        inverseScale *= 0.1;
    }
    // Rounded to the wanted decimals, halves away from zero. A value whose scaled form is
    // beyond the range of a double is printed as it is: its decimals are exact already.
    double rounded = value;
    double scaled = value * scale;
    if (std::isfinite(scale) && std::isfinite(scaled))
        rounded = std::round(scaled) * inverseScale;

    // Sign, up to 309 integer digits, the point and the decimals.
    TextBuffer buffer(size_t(decimals) + 320);
    char* text = buffer.get();
    if (!text)
        return kOutOfMemory;
    auto printed =
        std::to_chars(text, text + size_t(decimals) + 319, rounded, std::chars_format::fixed, decimals);
    if (printed.ec != std::errc())
        return kResultFailed;
    *printed.ptr = 0;
    return string.appendCString(Encoding::kASCII, text, -1);
}

tresult stringAppendFormat(IString& string, IString* format, const Variant* arguments, int32 count) {
    if (!format)
        return kInvalidArgument;
    if (!arguments || count < 0)
        count = 0;

    auto keepFormat = share(format);  // alive while its text is read (a cleared argument may have held it)
    TextBlock formatText(*format);
    const uchar* p = formatText.get();
    if (!p)
        return kResultFalse;
    auto output = adopt(createStringObject());
    if (!output)
        return kOutOfMemory;

    tresult result = kResultOk;
    bool malformed = false;
    {
        UnitBuffer buffer(*output);
        while (*p && result >= 0) {
            if (*p != '%') {
                result = buffer.add(*p++);
                continue;
            }
            if (p[1] == '%') {
                result = buffer.add('%');
                p += 2;
                continue;
            }
            p++;
            Placeholder placeholder;
            if (!readPlaceholder(p, placeholder) || placeholder.number < 1 || placeholder.number > count) {
                malformed = true;
                break;
            }
            if (placeholder.option > kMaxFormatOption)
                placeholder.option = kMaxFormatOption;
            result = buffer.flush();
            if (result >= 0)
                result = appendArgument(*output, placeholder, arguments[placeholder.number - 1]);
        }
        if (!malformed && result >= 0)
            result = buffer.flush();
    }

    if (malformed)
        result = kResultFalse;
    else if (result >= 0)
        result = string.append(output.get());
    return result;
}

int32 stringScanFormat(const IString& string, IString* format, Variant* values, int32 count) {
    if (!format)
        return 0;
    if (!values || count < 0)
        count = 0;

    // Both alive while their texts are read (a cleared value may have held them).
    auto keepFormat = share(format);
    auto keepString = share(const_cast<IString*>(&string));
    TextBlock inputText(string);
    TextBlock formatText(*format);
    const uchar* input = inputText.get();
    const uchar* f = formatText.get();
    int32 filled = 0;

    while (input && f && *f) {
        uchar expected;
        if (*f != '%') {
            expected = *f++;
        } else if (f[1] == '%') {
            expected = '%';
            f += 2;
        } else {
            f++;
            Placeholder placeholder;
            if (!readPlaceholder(f, placeholder) || placeholder.number < 1 || placeholder.number > count)
                break;
            Variant& value = values[placeholder.number - 1];
            value.clear();
            if (!scanValue(input, placeholder, value))
                break;
            filled++;
            continue;
        }
        if (*input != expected)
            break;
        input++;
    }

    return filled;
}

}  // namespace Quorix
