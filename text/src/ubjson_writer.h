// The UBJSON writer (internal): events in, bytes out through an output buffer of 4096 bytes
// that goes to the stream when it is full, at flush and when the writer goes.
#pragma once

#include "json_internal.h"

namespace Quorix {

class UBJsonWriter final : public JsonFormatWriter {
public:
    static constexpr int32 kOutputSize = 4096;

    UBJsonWriter(JsonStreamChannel& channel, bool doublePrecision)
        : channel(channel), doublePrecision(doublePrecision) {}
    ~UBJsonWriter() override;  // writes out what is buffered

    bool flush() override;

    // Events with the lengths of names and texts.
    bool beginObject(const char* name, size_t length) override {
        named(name, length, '{');
        nesting.push(true);
        return !broken;
    }
    bool endObject(const char*, size_t) override {
        nesting.pop();
        return putByte('}'), !broken;
    }
    bool beginArray(const char* name, size_t length) override {
        named(name, length, '[');
        nesting.push(false);
        return !broken;
    }
    bool endArray(const char*, size_t) override {
        nesting.pop();
        return putByte(']'), !broken;
    }
    bool nullValue(const char* name, size_t length) override { return named(name, length, 'Z'), !broken; }
    bool boolValue(const char* name, size_t length, bool value) override {
        return named(name, length, value ? 'T' : 'F'), !broken;
    }
    bool intValue(const char* name, size_t length, int64 value) override {
        writeName(name, length);
        putInteger(value);
        return !broken;
    }
    bool floatValue(const char* name, size_t length, double value) override {
        writeName(name, length);
        if (doublePrecision) {
            uint64 bits;
            std::memcpy(&bits, &value, 8);
            putNumber('D', bits, 8);
        } else {
            float single = static_cast<float>(value);
            uint32 bits;
            std::memcpy(&bits, &single, 4);
            putNumber('d', bits, 4);
        }
        return !broken;
    }
    bool stringValue(const char* name, size_t nameLength, const char* text, size_t length) override {
        writeName(name, nameLength);
        putByte('S');
        writeText(text, length);
        return !broken;
    }

    // JsonEventSink
    bool beginObject(const char* name) override { return beginObject(name, std::strlen(name)); }
    bool endObject(const char* name) override { return endObject(name, 0); }
    bool beginArray(const char* name) override { return beginArray(name, std::strlen(name)); }
    bool endArray(const char* name) override { return endArray(name, 0); }
    bool stringValue(const char* name, const char* text) override {
        return stringValue(name, std::strlen(name), text, std::strlen(text));
    }
    bool boolValue(const char* name, bool value) override {
        return boolValue(name, std::strlen(name), value);
    }
    bool floatValue(const char* name, double value) override {
        return floatValue(name, std::strlen(name), value);
    }
    bool intValue(const char* name, int64 value) override { return intValue(name, std::strlen(name), value); }
    bool nullValue(const char* name) override { return nullValue(name, std::strlen(name)); }

private:
    // Hands the buffer to the stream; a short write breaks the writer for good.
    bool writeOut();
    // Bytes that do not fit into the buffer as it is: through the buffer in pieces.
    void putSlow(const void* bytes, size_t length);

    // Room for n <= kOutputSize bytes at the end of the buffer; null once the writer is broken.
    char* room(int32 n) {
        if (kOutputSize - fill < n && !writeOut())
            return nullptr;
        return broken ? nullptr : buffer + fill;
    }
    void putByte(char c) {
        if (char* out = room(1)) {
            *out = c;
            ++fill;
        }
    }
    // A marker and count bytes of value, big-endian (count 1, 2, 4 or 8).
    void putNumber(char marker, uint64 value, int32 count) {
        char* out = room(9);
        if (!out)
            return;
        out[0] = marker;
        const uint64 big = __builtin_bswap64(value << (64 - 8 * count));
        std::memcpy(out + 1, &big, 8);  // the buffer has room for all eight; count of them count
        fill += 1 + count;
    }
    void putInteger(int64 value) {
        if (value < -2147483647 || value > 2147483647)
            putNumber('L', uint64(value), 8);
        else if (value >= -128 && value <= 127)
            putNumber('i', uint64(value), 1);
        else if (value >= 128 && value <= 255)
            putNumber('U', uint64(value), 1);
        else if (value >= -32768 && value <= 32767)
            putNumber('I', uint64(value), 2);
        else
            putNumber('l', uint64(value), 4);
    }
    // A length as i, U, I or l with its payload, then the bytes.
    void writeText(const char* text, size_t length) {
        if (length <= 127 && 2 + 127 <= kOutputSize - fill && !broken) {
            char* out = buffer + fill;
            out[0] = 'i';
            out[1] = char(length);
            std::memcpy(out + 2, text, length);
            fill += int32(2 + length);
            return;
        }
        if (length <= 127)
            putNumber('i', length, 1);
        else if (length <= 255)
            putNumber('U', length, 1);
        else if (length <= 32767)
            putNumber('I', length, 2);
        else if (length <= 0x7FFFFFFF)
            putNumber('l', length, 4);
        else
            broken = true;  // no text of the system is that long
        if (length <= size_t(kOutputSize - fill) && !broken) {
            std::memcpy(buffer + fill, text, length);
            fill += int32(length);
        } else {
            putSlow(text, length);
        }
    }
    // Inside an object every member has its key, the empty one as length 0.
    void writeName(const char* name, size_t length) {
        if (length || nesting.inObject())
            writeText(name, length);
    }
    void named(const char* name, size_t length, char marker) {
        writeName(name, length);
        putByte(marker);
    }

    JsonStreamChannel& channel;
    bool doublePrecision;
    JsonNesting nesting;
    int32 fill = 0;
    char buffer[kOutputSize];
};

}  // namespace Quorix
