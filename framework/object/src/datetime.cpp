// Text forms of DateTime and VersionNumber.
#include "quorix/object/datetime.h"
#include "quorix/quorixtext.h"
#include "quorix/system/system.h"

#include "numbers.h"

#include <cstdio>

namespace Quorix {

namespace {

// One field of a fixed text form and the separator that follows it (0 after the last).
struct FieldFormat {
    int32 width;
    char separator;
};

constexpr FieldFormat kPortableFields[] = {{4, '/'}, {2, '/'}, {2, ' '}, {2, ':'},
                                           {2, ':'}, {2, '.'}, {3, 0}};
constexpr FieldFormat kISOFields[] = {{4, '-'}, {2, '-'}, {2, 'T'}, {2, ':'}, {2, ':'}, {2, 0}};

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A signed decimal of at most width characters (sign included) after white space, as the
// C scanner's "%<width>d" reads it.
bool readField(const char*& p, int32 width, int32& value) {
    while (isSpace(*p))
        p++;
    const char* q = p;
    int32 used = 0;
    bool negative = false;
    if (used < width && (*q == '+' || *q == '-')) {
        negative = *q++ == '-';
        used++;
    }
    int32 number = 0;  // at most four digits: no overflow
    int32 digits = 0;
    for (; used < width && isDigit(*q); used++, digits++)
        number = number * 10 + (*q++ - '0');
    if (digits == 0)
        return false;
    value = negative ? -number : number;
    p = q;
    return true;
}

bool readSeparator(const char*& p, char separator) {
    if (separator == ' ') {  // any run of white space, none included
        while (isSpace(*p))
            p++;
        return true;
    }
    if (*p != separator)
        return false;
    p++;
    return true;
}

// Reads the fields in order into values (all set to 0 first); answers how many were read.
template <int32 N>
int32 scanFields(const String& text, const FieldFormat (&format)[N], int32 (&values)[N]) {
    // The text as ASCII, cut to 254 characters; other characters cannot match anything.
    AsciiText ascii(text);
    if (ascii.length() > 254)
        ascii.get()[254] = 0;
    for (int32& value : values)
        value = 0;
    const char* p = ascii.get();
    int32 count = 0;
    while (count < N && readField(p, format[count].width, values[count])) {
        char separator = format[count++].separator;
        if (separator == 0 || !readSeparator(p, separator))
            break;
    }
    return count;
}

}  // namespace

String formatDateTime(const DateTime& value, int32 flags) {
    ITextFormat* service = GetLocaleManager()->getTextFormat();
    String result;
    if (flags & DateTimeFlags::kDate)
        service->printDate(result, value.getDate(), (flags & DateTimeFlags::kLongDate) != 0);
    if (flags & DateTimeFlags::kTime) {
        String time;
        service->printTime(time, value.getTime(), 0);
        if (!result.isEmpty())
            result.appendASCII(" ");
        result.append(time);
    }
    return result;
}

String printPortableDateTime(const DateTime& value) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d %02d:%02d:%02d.%03d", value.year, value.month,
                  value.day, value.hour, value.minute, value.second, value.millisecond);
    return String::fromASCII(buffer);
}

String printISODateTime(const DateTime& value) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", value.year, value.month, value.day,
                  value.hour, value.minute, value.second);
    return String::fromASCII(buffer);
}

bool scanPortableDateTime(DateTime& value, const String& text) {
    int32 fields[7];
    int32 count = scanFields(text, kPortableFields, fields);
    value = DateTime{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]};
    return count >= 3;
}

bool scanISODateTime(DateTime& value, const String& text) {
    int32 fields[6];
    int32 count = scanFields(text, kISOFields, fields);
    value = DateTime{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], 0};
    return count >= 3;
}

String VersionNumber::print(int32 format) const {
    char buffer[64];
    if (format == kWithRevision)
        std::snprintf(buffer, sizeof buffer, "%d.%d.%d", major, minor, revision);
    else if (format == kMajorAndMinor)
        std::snprintf(buffer, sizeof buffer, "%d.%d", major, minor);
    else
        std::snprintf(buffer, sizeof buffer, "%d.%d.%d.%d", major, minor, revision, build);
    return String::fromASCII(buffer);
}

VersionNumber& VersionNumber::scan(const String& text) {
    static const String& pattern = GetConstantString("%(1).%(2).%(3).%(4)");
    Variant parts[4];
    text.scanFormat(pattern, parts, 4);
    // Low 32 bits of an integer; a double (never read by untyped slots) cut toward zero.
    auto part = [](const Variant& v) { return static_cast<int32>(static_cast<uint32>(v.asLargeInt())); };
    major = part(parts[0]);
    minor = part(parts[1]);
    revision = part(parts[2]);
    build = part(parts[3]);
    return *this;
}

}  // namespace Quorix
