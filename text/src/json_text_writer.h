// The JSON text writer (internal): events in, text out, laid out with tabs and CR LF line
// ends or compact, through an output buffer of 4096 bytes.
#pragma once

#include "json_internal.h"

#include <charconv>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Quorix {

// The escape letter of each byte that strings and names escape; 0 for bytes written as they
// are, 'u' for the control characters written as "\u00XX".
struct JsonEscapeTable {
    char letter[256] = {};
    constexpr JsonEscapeTable() {
        for (int c = 0; c < 0x20; ++c)
            letter[c] = 'u';
        letter[8] = 'b';
        letter[9] = 't';
        letter[10] = 'n';
        letter[12] = 'f';
        letter[13] = 'r';
        letter[uint8('"')] = '"';
        letter[uint8('\\')] = '\\';
    }
};
inline constexpr JsonEscapeTable kEscapes;

// Longest escape of one byte: "\u00XX".
constexpr size_t kMaxEscapeLength = 6;

// Writes the escape of byte c (one that kEscapes marks) at out; answers the end.
inline char* writeEscape(char* out, uint8 c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    char letter = kEscapes.letter[c];
    *out++ = '\\';
    *out++ = letter;
    if (letter == 'u') {
        *out++ = '0';
        *out++ = '0';
        *out++ = kHex[c >> 4];
        *out++ = kHex[c & 15];
    }
    return out;
}

// The first byte in [p, limit) that strings and names escape; limit when there is none.
inline const uint8* findEscape(const uint8* p, const uint8* limit) {
#ifdef __SSE2__
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i control = _mm_set1_epi8(0x1F);
    while (limit - p >= 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // candidates: the quote, the backslash and every control character
        __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(x, control), x);
        int mask = _mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)), low));
        while (mask) {
            const uint8* hit = p + __builtin_ctz(unsigned(mask));
            if (kEscapes.letter[*hit])
                return hit;
            mask &= mask - 1;
        }
        p += 16;
    }
#endif
    while (p < limit && !kEscapes.letter[*p])
        ++p;
    return p;
}

// Names and texts come with their lengths up to their first NUL. The operations that take
// lengths also read up to 16 bytes from the start of every non-empty name and text, so
// their callers keep at least 16 bytes readable there (JsonWriterHandler's buffers and
// caches do; the operations of JsonEventSink pad short texts themselves).
class JsonTextWriter final : public JsonFormatWriter {
public:
    static constexpr int32 kOutputSize = 4096;

    JsonTextWriter(JsonStreamChannel& channel, bool compact) : channel(channel), compact(compact) {}
    ~JsonTextWriter() override;  // writes out what is buffered

    bool flush() override;

    bool beginObject(const char* name, size_t length) override {
        if (char* out = room(length, 2 * indentRoom() + 8)) {
            beginAt(out, name, length, '{');
        } else {
            begin(name, length, '{');
        }
        nesting.push(true);
        return !broken;
    }
    bool endObject(const char*, size_t) override {
        if (char* out = room(0, indentRoom() + 4))
            return endAt(out, '}'), true;
        return end('}'), !broken;
    }
    bool beginArray(const char* name, size_t length) override {
        if (char* out = room(length, 2 * indentRoom() + 8)) {
            beginAt(out, name, length, '[');
        } else {
            begin(name, length, '[');
        }
        nesting.push(false);
        return !broken;
    }
    bool endArray(const char*, size_t) override {
        if (char* out = room(0, indentRoom() + 4))
            return endAt(out, ']'), true;
        return end(']'), !broken;
    }
    bool stringValue(const char* name, size_t nameLength, const char* text, size_t length) override {
        if (length < size_t(kOutputSize)) {
            if (char* out = room(nameLength, kMaxEscapeLength * length + 2)) {
                out = quotedAt(prefixAt(out, name, nameLength), text, length);
                *out = '"';
                fill = int32(out + 1 - buffer);
                return true;
            }
        }
        separator();
        if (nameLength || nesting.inObject())
            key(name, nameLength);
        else
            indent();
        putQuoted(text, length, "\"", 1);
        return !broken;
    }
    // A string value from UTF-16 units, up to their first NUL, converted straight into the
    // output; readable: the units that may be read from units on, at least up to that NUL
    // (runs of plain ASCII go eight units at a time while they stay inside it).
    bool stringValue(const char* name, size_t nameLength, const uchar* units, size_t readable) {
        if (char* out = room(nameLength, 1)) {
            out = prefixAt(out, name, nameLength);
            *out = '"';
            fill = int32(out + 1 - buffer);
        } else {
            separator();
            if (nameLength || nesting.inObject())
                key(name, nameLength);
            else
                indent();
            putChar('"');
        }
        putUnits(units, readable);
        putChar('"');
        return !broken;
    }
    bool boolValue(const char* name, size_t nameLength, bool value) override {
        static const char kTrue[16] = "true";
        static const char kFalse[16] = "false";
        return scalar(name, nameLength, value ? kTrue : kFalse, value ? 4 : 5), !broken;
    }
    bool floatValue(const char* name, size_t nameLength, double value) override;
    bool intValue(const char* name, size_t nameLength, int64 value) override {
        if (char* out = room(nameLength, kJsonIntegerRoom)) {
            fill = int32(writeJsonInteger(prefixAt(out, name, nameLength), value) - buffer);
            return true;
        }
        separator();
        if (nameLength || nesting.inObject())
            key(name, nameLength);
        else
            indent();
        char text[kJsonIntegerRoom];
        put(text, size_t(writeJsonInteger(text, value) - text));
        return !broken;
    }
    bool nullValue(const char* name, size_t nameLength) override {
        static const char kNull[16] = "null";
        return scalar(name, nameLength, kNull, 4), !broken;
    }

    // JsonEventSink
    bool beginObject(const char* name) override {
        Padded n(name);
        return beginObject(n.text, n.length), !broken;
    }
    bool endObject(const char* name) override { return endObject(name, 0), !broken; }
    bool beginArray(const char* name) override {
        Padded n(name);
        return beginArray(n.text, n.length), !broken;
    }
    bool endArray(const char* name) override { return endArray(name, 0), !broken; }
    bool stringValue(const char* name, const char* text) override {
        Padded n(name);
        Padded t(text);
        return stringValue(n.text, n.length, t.text, t.length), !broken;
    }
    bool boolValue(const char* name, bool value) override {
        Padded n(name);
        return boolValue(n.text, n.length, value), !broken;
    }
    bool floatValue(const char* name, double value) override {
        Padded n(name);
        return floatValue(n.text, n.length, value), !broken;
    }
    bool intValue(const char* name, int64 value) override {
        Padded n(name);
        return intValue(n.text, n.length, value), !broken;
    }
    bool nullValue(const char* name) override {
        Padded n(name);
        return nullValue(n.text, n.length), !broken;
    }

private:
    // A NUL-terminated text with 16 readable bytes: the text itself, or a copy of a shorter one.
    struct Padded {
        explicit Padded(const char* source) : text(source), length(std::strlen(source)) {
            if (length < 16) {
                std::memcpy(copy, source, length);
                text = copy;
            }
        }
        const char* text;
        size_t length;
        char copy[16] = {};
    };

    // Each event is written straight into the buffer when the most it can take there (a name
    // escaped throughout, the layout and valueRoom bytes) fits in front of the buffer's end; the
    // buffer then never fills up inside the event. Otherwise, and once the writer is broken
    // (fill stays at the end then), it goes piece by piece, and the buffer goes out whenever it
    // is full: the stream gets the same blocks either way.
    __attribute__((always_inline)) char* room(size_t nameLength, size_t valueRoom) {
        const size_t most = kMaxEscapeLength * nameLength + 24 + indentRoom() + valueRoom;
        return most < size_t(kOutputSize - fill) ? buffer + fill : nullptr;
    }
    // Room for one line end and indentation.
    size_t indentRoom() const { return compact ? 0 : size_t(depth > 0 ? depth : 0) + 2; }

    // The separator, then the key or the indentation, at out; answers the end.
    __attribute__((always_inline)) char* prefixAt(char* out, const char* name, size_t length) {
        if (first)
            first = false;
        else
            out = lineEndAt(out, ',');
        out = indentAt(out);
        if (length || nesting.inObject()) {
            out = quotedAt(out, name, length);
            std::memcpy(out, "\": ", 3);
            out += 3;
        }
        return out;
    }
    char* lineEndAt(char* out, char c) {
        *out++ = c;
        if (!compact) {
            out[0] = '\r';
            out[1] = '\n';
            out += 2;
        }
        return out;
    }
    char* indentAt(char* out) {
        if (!compact && depth > 0) {
            std::memset(out, '\t', size_t(depth));
            out += depth;
        }
        return out;
    }
    // The opening quote and the escaped text at out, room for kMaxEscapeLength bytes a byte
    // and 16 more; answers the end.
    __attribute__((always_inline)) static char* quotedAt(char* out, const char* text, size_t length) {
        *out++ = '"';
#ifdef __SSE2__
        // A short text without escapes: one 16-byte copy.
        if (length - 1 < 16) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
            __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(0x1F)), x);
            __m128i candidates = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('"')), _mm_cmpeq_epi8(x, _mm_set1_epi8('\\'))),
                low);
            if ((unsigned(_mm_movemask_epi8(candidates)) & ((1u << length) - 1)) == 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), x);
                return out + length;
            }
        }
#endif
        return escapedAt(out, text, length);
    }
    static char* escapedAt(char* out, const char* text, size_t length) {
        auto* p = reinterpret_cast<const uint8*>(text);
        const uint8* limit = p + length;
        for (;;) {
            const uint8* q = findEscape(p, limit);
            std::memcpy(out, p, size_t(q - p));
            out += q - p;
            if (q == limit)
                return out;
            out = writeEscape(out, *q);
            p = q + 1;
        }
    }
    __attribute__((always_inline)) void beginAt(char* out, const char* name, size_t length, char bracket) {
        if (first)
            first = false;
        else
            out = lineEndAt(out, ',');
        if (length || nesting.inObject()) {
            out = indentAt(out);
            out = quotedAt(out, name, length);
            std::memcpy(out, "\": ", 3);
            out += 3;
            if (!compact) {
                out[0] = '\r';
                out[1] = '\n';
                out += 2;
            }
        }
        out = lineEndAt(indentAt(out), bracket);
        fill = int32(out - buffer);
        ++depth;
        first = true;
    }
    __attribute__((always_inline)) void endAt(char* out, char bracket) {
        nesting.pop();
        --depth;
        if (!compact) {
            out[0] = '\r';
            out[1] = '\n';
            out += 2;
        }
        out = indentAt(out);
        *out++ = bracket;
        fill = int32(out - buffer);
        first = false;
    }

    // Hands the full buffer to the stream; a short write breaks the writer for good.
    bool writeOut();
    void putSlow(const char* text, size_t length);
    void putEscaped(const char* text, size_t length);
    // UTF-8 of the units up to their first NUL, escaped; unpaired surrogates become U+FFFD.
    void putUnits(const uchar* units, size_t readable);
    void indentSlow();

    // Never past the buffer: a piece that does not fit goes through putSlow, which stops
    // once the writer is broken.
    void put(const char* text, size_t length) {
        if (length < size_t(kOutputSize - fill)) {
            std::memcpy(buffer + fill, text, length);
            fill += int32(length);
            return;
        }
        putSlow(text, length);
    }
    void putChar(char c) {
        if (broken)
            return;
        buffer[fill++] = c;
        if (fill == kOutputSize)
            writeOut();
    }
    // Quote, escaped text, and a tail of up to three bytes, straight into the buffer when
    // there is room for the text escaped throughout; through put otherwise.
    void putQuoted(const char* text, size_t length, const char* tail, size_t tailLength) {
        if (!broken && length < size_t(kOutputSize) &&
            kMaxEscapeLength * length + 16 + 5 < size_t(kOutputSize - fill)) {
            char* out = quotedAt(buffer + fill, text, length);
            std::memcpy(out, tail, tailLength);
            fill = int32(out + tailLength - buffer);
            return;
        }
        putChar('"');
        putEscaped(text, length);
        put(tail, tailLength);
    }
    void lineEnd() {
        if (!compact)
            put("\r\n", 2);
    }
    void indent() {
        if (!compact && depth > 0)
            indentSlow();
    }
    void separator() {
        if (first) {
            first = false;
            return;
        }
        putChar(',');
        lineEnd();
    }
    void key(const char* name, size_t length) {
        indent();
        putQuoted(name, length, "\": ", 3);
    }
    void begin(const char* name, size_t length, char bracket) {
        separator();
        if (length || nesting.inObject()) {
            key(name, length);
            lineEnd();
        }
        indent();
        putChar(bracket);
        lineEnd();
        ++depth;
        first = true;
    }
    void end(char bracket) {
        nesting.pop();
        --depth;
        lineEnd();
        indent();
        putChar(bracket);
        first = false;
    }
    // text: 16 bytes readable
    __attribute__((always_inline)) void scalar(const char* name, size_t nameLength, const char* text,
                                               int32 length) {
        if (length <= 16) {
            if (char* out = room(nameLength, 16)) {
                out = prefixAt(out, name, nameLength);
                std::memcpy(out, text, 16);
                fill = int32(out + length - buffer);
                return;
            }
        }
        separator();
        if (nameLength || nesting.inObject())
            key(name, nameLength);
        else if (length > 0)
            indent();
        put(text, size_t(length));
    }

    JsonStreamChannel& channel;
    bool compact;
    bool first = true;
    int32 depth = 0;  // below 0 after unbalanced ends: no indentation then
    JsonNesting nesting;
    int32 fill = 0;
    char buffer[kOutputSize];
};

}  // namespace Quorix
