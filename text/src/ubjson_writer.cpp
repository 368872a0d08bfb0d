// UBJSON writer: JsonEventSink events in, bytes out. Unbuffered: every marker goes to the
// stream at once, with a one-byte payload in the same write and a longer one in the next.
#include "json_internal.h"

#include <new>

namespace Quorix {

namespace {

class UBJsonWriter final : public JsonFormatWriter {
public:
    UBJsonWriter(JsonStreamChannel& channel, bool doublePrecision)
        : channel(channel), doublePrecision(doublePrecision) {}

    using JsonFormatWriter::beginArray;
    using JsonFormatWriter::beginObject;
    using JsonFormatWriter::boolValue;
    using JsonFormatWriter::endArray;
    using JsonFormatWriter::endObject;
    using JsonFormatWriter::floatValue;
    using JsonFormatWriter::intValue;
    using JsonFormatWriter::nullValue;
    using JsonFormatWriter::stringValue;

    bool flush() override { return !broken; }

    bool beginObject(const char* name) override { return begin(name, '{', true); }
    bool endObject(const char*) override { return end('}'); }
    bool beginArray(const char* name) override { return begin(name, '[', false); }
    bool endArray(const char*) override { return end(']'); }
    bool nullValue(const char* name) override { return named(name, 'Z'); }
    bool boolValue(const char* name, bool value) override { return named(name, value ? 'T' : 'F'); }

    bool intValue(const char* name, int64 value) override {
        writeName(name);
        if (value < -2147483647 || value > 2147483647)
            return payload('L', uint64(value), 8);
        if (value >= -128 && value <= 127)
            return small('i', uint8(int8(value)));
        if (value >= 128 && value <= 255)
            return small('U', uint8(value));
        if (value >= -32768 && value <= 32767)
            return payload('I', uint64(value), 2);
        return payload('l', uint64(value), 4);
    }

    bool floatValue(const char* name, double value) override {
        writeName(name);
        if (doublePrecision) {
            uint64 bits;
            std::memcpy(&bits, &value, 8);
            return payload('D', bits, 8);
        }
        float single = static_cast<float>(value);
        uint32 bits;
        std::memcpy(&bits, &single, 4);
        return payload('d', bits, 4);
    }

    bool stringValue(const char* name, const char* text) override {
        writeName(name);
        marker('S');
        writeText(text, std::strlen(text));
        return !broken;
    }

private:
    // One write; a short one breaks the writer for good and nothing more is written.
    bool out(const void* data, int32 count) {
        if (!broken && channel.write(data, count) != count)
            broken = true;
        return !broken;
    }
    bool marker(char m) { return out(&m, 1); }
    bool small(char m, uint8 value) {
        const uint8 bytes[2] = {uint8(m), value};
        return out(bytes, 2);
    }
    bool payload(char m, uint64 value, int32 count) {
        uint8 bytes[8];
        for (int32 i = count - 1; i >= 0; --i, value >>= 8)
            bytes[i] = uint8(value);
        return marker(m) && out(bytes, count);
    }
    // A length as i, U, I or l with its payload, then the bytes.
    void writeText(const char* text, size_t length) {
        if (length <= 127)
            small('i', uint8(length));
        else if (length <= 255)
            small('U', uint8(length));
        else if (length <= 32767)
            payload('I', length, 2);
        else if (length <= 0x7FFFFFFF)
            payload('l', length, 4);
        else
            broken = true;  // no text of the system is that long
        if (length > 0)
            out(text, int32(length));
    }
    // Inside an object every member has its key, the empty one as length 0.
    void writeName(const char* name) {
        if (*name || nesting.inObject())
            writeText(name, std::strlen(name));
    }
    bool begin(const char* name, char m, bool object) {
        named(name, m);
        nesting.push(object);
        return !broken;
    }
    bool end(char m) {
        nesting.pop();
        return marker(m);
    }
    bool named(const char* name, char m) {
        writeName(name);
        return marker(m);
    }

    JsonStreamChannel& channel;
    bool doublePrecision;
    JsonNesting nesting;
};

}  // namespace

JsonFormatWriter* createUBJsonWriter(JsonStreamChannel& channel, bool doublePrecision) {
    return new (std::nothrow) UBJsonWriter(channel, doublePrecision);
}

}  // namespace Quorix
