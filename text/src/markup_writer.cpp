// The XML escaper and the line output of the markup writers.
#include "markup_writer.h"

#include "quorix/quorixtext.h"

#include <string>

namespace Quorix {

namespace {

// A name is the ASCII part between "&" and ";"; the encoders add both marks, and decode strips
// them before a lookup.
struct Reference {
    uint16 unit;
    const char* name;
};

const Reference kStandardReferences[] = {
    {0x22, "quot"}, {0x26, "amp"}, {0x27, "apos"}, {0x3C, "lt"}, {0x3E, "gt"},
};
// Used for encoding only: decode parses any "#" reference as a number instead of looking it up
// here.
const Reference kNumericReferences[] = {
    {0x0A, "#10"},
    {0x0D, "#13"},
    {0x09, "#9"},
};
// The entries tab, nl and cr serve decoding only. The encoders find those units in
// kNumericReferences first, so U+0009 is written as "&#9;", while "&tab;" still reads back as
// U+0009.
const Reference kNamedReferences[] = {
    {0xA0, "nbsp"},    {0xA9, "copy"}, {0xAE, "reg"}, {0x20AC, "euro"}, {0x2122, "trade"},
    {0x2764, "heart"}, {0x09, "tab"},  {0x0A, "nl"},  {0x0D, "cr"},
};

template <size_t N>
const char* findName(const Reference (&table)[N], uchar unit) {
    for (const Reference& reference : table)
        if (reference.unit == unit)
            return reference.name;
    return nullptr;
}

// The reference name of an escaped unit, searched in the order of the tables.
const char* referenceName(uchar unit) {
    if (const char* name = findName(kStandardReferences, unit))
        return name;
    if (const char* name = findName(kNumericReferences, unit))
        return name;
    return findName(kNamedReferences, unit);
}

// The unit of a named reference (standard and named tables); 0 when the name is unknown.
// Units above U+00FF count as "?", which no name contains.
template <size_t N>
uchar findUnit(const Reference (&table)[N], const uchar* name, int32 length) {
    for (const Reference& reference : table) {
        int32 i = 0;
        while (i < length && reference.name[i] != 0 && name[i] == uchar(uint8(reference.name[i])))
            i++;
        // Both strings must end together; otherwise "am" or "ampx" would pass for "amp". An empty
        // name matches nothing.
        if (i == length && reference.name[i] == 0)
            return reference.unit;
    }
    return 0;
}

bool isCSpace(uchar c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

// A decimal number read as "%d" reads one: white space, an optional sign, at least one digit;
// what follows the digits is ignored. Gives a code point: 1 to U+10FFFF, no surrogate.
bool readNumericReference(const uchar* name, int32 length, int32& codePoint) {
    int32 i = 0;
    while (i < length && isCSpace(name[i]))
        i++;
    bool negative = false;
    if (i < length && (name[i] == '+' || name[i] == '-'))
        negative = name[i++] == '-';
    int64 value = 0;
    int32 digits = 0;
    for (; i < length && name[i] >= '0' && name[i] <= '9'; i++, digits++) {
        value = value * 10 + (name[i] - '0');
        // Checked after each digit, so value is at most 0x10FFFF before the next multiplication
        // and a long run of digits cannot overflow it. Leading zeros do no harm: "0065" gives 65.
        if (value > 0x10FFFF)
            return false;
    }
    if (digits == 0 || negative || value == 0 || (value >= 0xD800 && value <= 0xDFFF))
        return false;
    codePoint = int32(value);
    return true;
}

// Collects UTF-16 output in chunks before appending it to a String.
class UnitCollector {
public:
    void put(uchar unit) {
        chunk[count++] = unit;
        // Spilling as soon as the chunk is full keeps chunk[count] a free slot for the next call.
        if (count == kChunk)
            spill();
    }
    void putCodePoint(int32 codePoint) {
        if (codePoint > 0xFFFF) {
            // U+1F600 gives 0xF600 after the subtraction; its upper bits 0x3D make U+D83D and its
            // low ten bits 0x200 make U+DE00. The low unit needs no subtraction because 0x10000
            // leaves the low ten bits unchanged.
            put(uchar(0xD800 + ((codePoint - 0x10000) >> 10)));
            put(uchar(0xDC00 + (codePoint & 0x3FF)));
        } else {
            put(uchar(codePoint));
        }
    }
    void putReference(const char* name) {
        put('&');
        for (; *name; name++)
            put(uchar(uint8(*name)));
        put(';');
    }
    // Must be the last call: until then, up to 511 units may still wait in the chunk. As out is
    // assigned only here, encode and decode have read all of their input by then, and out may be
    // the same String as text.
    void finish(String& out) {
        spill();
        out = result;
    }

private:
    static constexpr int32 kChunk = 512;
    uchar chunk[kChunk];
    int32 count = 0;
    String result;

    void spill() {
        if (count > 0)
            result.append(chunk, count);
        count = 0;
    }
};

bool isHighSurrogate(uchar unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(uchar unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Units that no XML document may contain, not even as references.
bool isForbiddenUnit(uchar unit) {
    return unit < 0x20 || unit == 0xFFFE || unit == 0xFFFF;
}

}  // namespace

const XmlEscaper& XmlEscaper::instance() {
    static const XmlEscaper escaper;
    return escaper;
}

void XmlEscaper::encode(String& out, const String& text) const {
    const uchar* chars = text.text();
    int32 length = text.length();
    UnitCollector collector;
    for (int32 i = 0; i < length; i++) {
        uchar unit = chars[i];
        // The lookup has to come before the forbidden test, which also covers tab, line feed and
        // carriage return and would drop them.
        if (const char* name = referenceName(unit))
            collector.putReference(name);
        else if (!isForbiddenUnit(unit))
            collector.put(unit);
    }
    collector.finish(out);
}

void XmlEscaper::encodeAscii(MutableCString& out, const String& text) const {
    const uchar* chars = text.text();
    int32 length = text.length();
    std::string result;
    for (int32 i = 0; i < length; i++) {
        uchar unit = chars[i];
        if (const char* name = referenceName(unit)) {
            result += '&';
            result += name;
            result += ';';
        } else if (isForbiddenUnit(unit)) {
            // dropped like encode does: no markup allows these as references
        } else if (unit <= 0x7E) {
            result += char(unit);
        } else {
            uint32 codePoint = unit;
            // The pair D83D DE00 gives 0x3D * 0x400 + 0x200 + 0x10000 = 0x1F600, written as
            // "&#128512;". The increment of i consumes the low surrogate, so it is not written a
            // second time.
            if (isHighSurrogate(unit) && i + 1 < length && isLowSurrogate(chars[i + 1]))
                codePoint = (uint32(unit) - 0xD800) * 0x400 + (uint32(chars[++i]) - 0xDC00) + 0x10000;
            else if (isHighSurrogate(unit) || isLowSurrogate(unit))
                codePoint = 0xFFFD;
            result += "&#";
            result += std::to_string(codePoint);
            result += ';';
        }
    }
    // U+0000 was dropped above, so the result holds no zero byte that would cut it short here.
    out = result.c_str();
}

void XmlEscaper::decode(String& out, const String& text) const {
    const uchar* chars = text.text();
    int32 length = text.length();
    UnitCollector collector;
    int32 semicolon = -1;  // the next ";" at or behind the scan position, or length
    for (int32 i = 0; i < length; i++) {
        uchar unit = chars[i];
        if (unit == '&' && i + 1 < length && chars[i + 1] < 0x80 && chars[i + 1] != ' ') {
            // The position is kept between ampersands, so text with many "&" and few ";" is not
            // searched again from each one. Once it equals length, no search follows.
            if (semicolon <= i) {
                semicolon = i + 1;
                while (semicolon < length && chars[semicolon] != ';')
                    semicolon++;
            }
            if (semicolon < length) {
                const uchar* name = chars + i + 1;
                int32 nameLength = semicolon - i - 1;
                int32 codePoint = 0;
                if (name[0] == '#') {
                    if (!readNumericReference(name + 1, nameLength - 1, codePoint))
                        codePoint = 0;
                } else if (uchar found = findUnit(kStandardReferences, name, nameLength)) {
                    // An unknown name leaves 0, and only the "&" is copied before the scan moves
                    // on by one unit. In "&x &lt;" the first name is "x &lt", which fails; the
                    // second "&" reuses the same semicolon and gives "<".
                    codePoint = found;
                } else {
                    codePoint = findUnit(kNamedReferences, name, nameLength);
                }
                if (codePoint != 0) {
                    collector.putCodePoint(codePoint);
                    // Scanning resumes behind the semicolon, so decoded text is never decoded
                    // again: "&amp;lt;" becomes "&lt;", not "<".
                    i = semicolon;
                    continue;
                }
            }
        }
        collector.put(unit);
    }
    collector.finish(out);
}

tresult writeEscapedLine(TextWriterState& writer, const MarkupEscaper& escaper, const String& text) {
    if (!writer.isOpen())
        return kUnexpected;
    String line;
    if (writer.depth > 0)
        line = writer.indentation();
    // The text is escaped apart from the indentation, in which a tab would otherwise turn into
    // "&#9;".
    String escaped;
    escaper.encode(escaped, text);
    line.append(escaped);
    return writer.writeToDocument(line, true);
}

}  // namespace Quorix
