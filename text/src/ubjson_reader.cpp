// UBJSON reader: bytes in, JsonEventSink events out. Handles the markers Z N T F i U I l L
// d D C S [ ] { }; H, typed and counted containers are rejected. Numbers are big-endian.
#include "json_adapter.h"
#include "json_internal.h"

namespace Quorix {

namespace {

constexpr int32 kUbjsonInputSize = 4096;

// Sink: a class with the operations of JsonEventSink, each name and text followed by its
// length up to its first NUL.
template <class Sink>
class UBJsonReader {
public:
    UBJsonReader(JsonStreamChannel& channel, Sink& sink, JsonErrorSink& errors, JsonReaderBuffers& buffers)
        : channel(channel), sink(sink), errors(errors), names(buffers.names), text(buffers.text) {}

    bool readDocument() {
        nextMarker();
        bool ok;
        if (marker == '{') {
            ok = readObject(kNoName);  // a root object that fails fails the document
        } else if (marker == '[') {
            ok = readArray(kNoName);
        } else {
            errorUnlessLenient("Object or array expected.");
            ok = false;
        }
        giveBackUnread();
        return ok;
    }

private:
    // Input is read in blocks; bytes read ahead are given back to a seekable stream at the end,
    // so that nothing behind the root container counts as read.
    bool refill() {
        base += end;
        pos = end = 0;
        int32 n = channel.read(input, kUbjsonInputSize);
        if (n <= 0)
            return false;
        end = n > kUbjsonInputSize ? kUbjsonInputSize : n;
        return true;
    }
    void giveBackUnread() {
        int32 unread = end - pos;
        if (unread > 0 && channel.isSeekable())
            channel.seek(channel.getPosition() - unread, IStream::kSeekSet);
    }
    int64 consumed() const { return base + pos; }

    bool readByte(uint8& byte) {
        if (pos == end && !refill())
            return false;
        byte = input[pos++];
        return true;
    }
    bool readBytes(uint8* out, int32 count) {
        if (end - pos >= count) {
            std::memcpy(out, input + pos, size_t(count));
            pos += count;
            return true;
        }
        for (int32 i = 0; i < count; ++i) {
            if (!readByte(out[i]))
                return false;
        }
        return true;
    }
    // Big-endian payload of count bytes as an unsigned number.
    bool readBigEndian(int32 count, uint64& value) {
        if (end - pos >= 8) {
            // eight bytes at once, of which the first count are the number
            uint64 word;
            std::memcpy(&word, input + pos, 8);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            word = __builtin_bswap64(word);
#endif
            value = count == 8 ? word : word >> (64 - 8 * count);
            pos += count;
            return true;
        }
        uint8 bytes[8];
        if (!readBytes(bytes, count))
            return false;
        value = 0;
        for (int32 i = 0; i < count; ++i)
            value = (value << 8) | bytes[i];
        return true;
    }

    void nextMarker() {
        uint8 byte = 0;
        do {
            if (!readByte(byte)) {
                marker = 0;
                return;
            }
            marker = byte;
        } while (marker == 'N');
    }

    void errorUnlessLenient(const char* message) {
        if (!lenient)
            errors.reportError(channel.getPosition() - (end - pos), message);
    }

    // The payload of an integer marker; false for any other marker or a failed read.
    bool readInteger(int64& value) {
        uint64 raw = 0;
        switch (marker) {
            case 'i':
                if (!readBigEndian(1, raw))
                    return false;
                value = int8(uint8(raw));
                return true;
            case 'U':
                if (!readBigEndian(1, raw))
                    return false;
                value = int64(raw);
                return true;
            case 'I':
                if (!readBigEndian(2, raw))
                    return false;
                value = int16(uint16(raw));
                return true;
            case 'l':
                if (!readBigEndian(4, raw))
                    return false;
                value = int32(uint32(raw));
                return true;
            case 'L':
                if (!readBigEndian(8, raw))
                    return false;
                value = int64(raw);
                return true;
            default:
                return false;
        }
    }
    // A length: an integer that is neither negative nor too long for a text.
    bool readLength(int64& length) {
        return readInteger(length) && length >= 0 && uint64(length) < JsonTextBuffer::kMaxSize;
    }
    // The bytes of a key or string, appended to out with a terminating NUL. Memory grows with
    // the bytes that actually arrive, never with the length that the data announces.
    bool readText(JsonTextBuffer& out, int64 length) {
        while (length > 0) {
            if (pos == end && !refill()) {
                errorUnlessLenient("String is shorter than expected.");
                return false;
            }
            int64 n = end - pos < length ? end - pos : length;
            if (!out.append(input + pos, size_t(n)))
                return false;
            pos += int32(n);
            length -= n;
        }
        return out.push(0);
    }

    bool enter() {
        if (++depth <= kJsonMaxDepth)
            return true;
        errors.reportError(channel.getPosition() - (end - pos), "Objects and arrays are nested too deeply.");
        return false;
    }

    // After a closing marker: the next marker, except behind the root container.
    void leave() {
        if (--depth > 0)
            nextMarker();
    }

    // Object: the current marker is "{". The containers are functions of their own, into
    // which the reading of their values is inlined.
    __attribute__((noinline)) bool readObject(Name name) {
        if (!enter())
            return false;
        nextMarker();
        sink.beginObject(nameText(names, name), name.length);
        lenient = true;
        Name key{names.size(), 0};
        for (;;) {
            if (marker == 'S')
                nextMarker();
            int64 length = 0;
            if (!readLength(length) || !readText(names, length))
                break;
            key.length = textLength(names.begin() + key.offset, size_t(length));
            nextMarker();
            lenient = false;
            if (!readValue(key))
                return false;
            if (marker == '}')
                break;
            names.resize(key.offset);
        }
        lenient = false;
        names.resize(key.offset);
        sink.endObject(nameText(names, name), name.length);
        if (marker != '}')
            return false;
        leave();
        return true;
    }

    // Array: the current marker is "[".
    __attribute__((noinline)) bool readArray(Name name) {
        if (!enter())
            return false;
        nextMarker();
        sink.beginArray(nameText(names, name), name.length);
        lenient = true;
        bool ok = true;
        for (;;) {
            int64 start = consumed();
            if (!readValue(kNoName)) {
                // Only a marker that failed without taking a byte can end the list.
                ok = consumed() == start;
                break;
            }
            if (marker == ']')
                break;
        }
        lenient = false;
        sink.endArray(nameText(names, name), name.length);
        if (!ok || marker != ']')
            return false;
        leave();
        return true;
    }

    // The length of a text of length bytes up to its first NUL.
    static size_t textLength(const char* text, size_t length) {
        if (length <= 32) {
            // keys and short strings: a call of memchr costs more than the loop
            for (size_t i = 0; i < length; ++i) {
                if (text[i] == 0)
                    return i;
            }
            return length;
        }
        const void* nul = std::memchr(text, 0, length);
        return nul ? size_t(static_cast<const char*>(nul) - text) : length;
    }

    __attribute__((always_inline)) bool readValue(Name name) {
        switch (marker) {
            case 'Z':
                sink.nullValue(nameText(names, name), name.length);
                break;
            case 'T':
            case 'F':
                sink.boolValue(nameText(names, name), name.length, marker == 'T');
                break;
            case 'i':
            case 'U':
            case 'I':
            case 'l':
            case 'L': {
                int64 value = 0;
                if (!readInteger(value))
                    return false;
                sink.intValue(nameText(names, name), name.length, value);
                break;
            }
            case 'd': {
                uint64 raw = 0;
                if (!readBigEndian(4, raw))
                    return false;
                uint32 bits = uint32(raw);
                float single;
                std::memcpy(&single, &bits, 4);
                sink.floatValue(nameText(names, name), name.length, double(single));
                break;
            }
            case 'D': {
                uint64 raw = 0;
                if (!readBigEndian(8, raw))
                    return false;
                double value;
                std::memcpy(&value, &raw, 8);
                sink.floatValue(nameText(names, name), name.length, value);
                break;
            }
            case 'C': {
                uint8 byte = 0;
                if (!readByte(byte))
                    return false;
                char one[16] = {char(byte)};  // 16 bytes: the adapter may read that many
                sink.stringValue(nameText(names, name), name.length, one, byte ? 1 : 0);
                break;
            }
            case 'S': {
                nextMarker();
                int64 length = 0;
                if (!readLength(length))
                    return false;
                text.clear();
                if (!readText(text, length))
                    return false;
                sink.stringValue(nameText(names, name), name.length, text.begin(),
                                 textLength(text.begin(), size_t(length)));
                break;
            }
            case '[':
                return readArray(name);
            case '{':
                return readObject(name);
            case 'H':
                errorUnlessLenient("High-precision number (H) not supported.");
                return false;
            default:
                errorUnlessLenient("Invalid Type.");
                return false;
        }
        nextMarker();
        return true;
    }

    JsonStreamChannel& channel;
    Sink& sink;
    JsonErrorSink& errors;
    int64 base = 0;  // bytes of the stream before the buffer
    int32 pos = 0;
    int32 end = 0;
    int marker = 0;
    bool lenient = false;
    int32 depth = 0;
    JsonTextBuffer& names;  // the keys of the open objects, each with its NUL
    JsonTextBuffer& text;   // the string value being read
    uint8 input[kUbjsonInputSize];
};

}  // namespace

bool readUBJson(JsonStreamChannel& channel, JsonEventSink& sink, JsonErrorSink& errors) {
    return readDocumentIntoAnySink<UBJsonReader>(channel, sink, errors);
}

bool readUBJson(JsonStreamChannel& channel, JsonHandlerAdapter& sink, JsonErrorSink& errors,
                JsonReaderBuffers& buffers) {
    return readDocumentWith<UBJsonReader>(channel, sink, errors, buffers);
}

bool readUBJson(JsonStreamChannel& channel, JsonEventsForwarder& sink, JsonErrorSink& errors,
           JsonReaderBuffers& buffers) {
    return readDocumentWith<UBJsonReader>(channel, sink, errors, buffers);
}

}  // namespace Quorix
