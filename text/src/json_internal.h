// The JSON and UBJSON format code (internal): its event sink, error sink, stream channel,
// the growable text buffer of the readers, and the readers and writers themselves.
#pragma once

#include "quorix/istream.h"
#include "quorix/json.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace Quorix {

// Events of the format code. Names and texts are UTF-8 and end with a NUL byte; an absent
// name is the empty text. The writers answer false once their stream has refused bytes.
class JsonEventSink {
public:
    virtual ~JsonEventSink() = default;
    virtual bool beginObject(const char* name) = 0;
    virtual bool endObject(const char* name) = 0;
    virtual bool beginArray(const char* name) = 0;
    virtual bool endArray(const char* name) = 0;
    virtual bool stringValue(const char* name, const char* text) = 0;
    virtual bool boolValue(const char* name, bool value) = 0;
    virtual bool floatValue(const char* name, double value) = 0;
    virtual bool intValue(const char* name, int64 value) = 0;
    virtual bool nullValue(const char* name) = 0;
};

class JsonErrorSink {
public:
    virtual ~JsonErrorSink() = default;
    virtual void reportError(int64 position, const char* message) = 0;
};

// Holds one reference to a stream; every operation is exactly one call to the stream.
class JsonStreamChannel {
public:
    explicit JsonStreamChannel(AutoPtr<IStream> stream) : stream(std::move(stream)) {}
    JsonStreamChannel(const JsonStreamChannel&) = delete;
    JsonStreamChannel& operator=(const JsonStreamChannel&) = delete;

    int64 getPosition() { return stream->getPosition(); }
    bool isSeekable() { return stream->isSeekable(); }
    int64 seek(int64 position, int32 mode) {
        return stream->isSeekable() ? stream->seek(position, mode) : stream->getPosition();
    }
    int32 read(void* buffer, int32 size) { return stream->read(buffer, size); }
    int32 write(const void* data, int32 size) { return stream->write(data, size); }

private:
    AutoPtr<IStream> stream;
};

// Nesting of objects and arrays beyond this fails a parse.
constexpr int32 kJsonMaxDepth = 256;

// Growable byte buffer on the heap; a failed allocation leaves it unchanged and answers false.
// Behind its capacity lie 16 more bytes, so that 16 bytes may be read from any place in it.
class JsonTextBuffer {
public:
    static constexpr size_t kMaxSize = 0x7FFFFFF0;  // texts become IString objects (int32 lengths)
    static constexpr size_t kSlack = 16;

    JsonTextBuffer() = default;
    ~JsonTextBuffer() { std::free(data); }
    JsonTextBuffer(const JsonTextBuffer&) = delete;
    JsonTextBuffer& operator=(const JsonTextBuffer&) = delete;

    char* begin() { return data; }
    size_t size() const { return used; }
    size_t getCapacity() const { return capacity; }
    void clear() { used = 0; }
    // Empties the buffer and frees a block larger than keep bytes.
    void trim(size_t keep) {
        used = 0;
        if (capacity > keep) {
            std::free(data);
            data = nullptr;
            capacity = 0;
        }
    }
    void resize(size_t n) { used = n; }  // only to shrink

    bool reserve(size_t n) {
        if (n <= capacity)
            return true;
        if (n > kMaxSize)
            return false;
        size_t grown = capacity < 4096 ? 4096 : capacity * 2;
        if (grown < n)
            grown = n;
        if (grown > kMaxSize + 1)
            grown = kMaxSize + 1;
        auto* block = static_cast<char*>(std::realloc(data, grown + kSlack));
        if (!block)
            return false;
        data = block;
        capacity = grown;
        return true;
    }
    bool append(const void* bytes, size_t n) {
        if (n == 0)
            return true;
        if (n > capacity - used && !reserve(used + n))
            return false;
        std::memcpy(data + used, bytes, n);
        used += n;
        return true;
    }
    // append for n <= 16 bytes from a source with 16 readable bytes: one fixed-size copy.
    bool appendShort(const void* bytes, size_t n) {
        if (16 > capacity - used && !reserve(used + 16))
            return false;
        std::memcpy(data + used, bytes, 16);
        used += n;
        return true;
    }
    bool push(char c) {
        if (used == capacity && !reserve(used + 1))
            return false;
        data[used++] = c;
        return true;
    }
    // Room for n more bytes behind the text; null when it cannot be made.
    char* grow(size_t n) {
        if (n > capacity - used && !reserve(used + n))
            return nullptr;
        char* at = data + used;
        used += n;
        return at;
    }

private:
    char* data = nullptr;
    size_t used = 0;
    size_t capacity = 0;
};

// The kinds of the open containers of a writer: inside an object every member is written
// with its key, the empty one too; array elements and the root have none.
class JsonNesting {
public:
    void push(bool object) {
        if (depth < 64) {
            const uint64 bit = uint64(1) << depth;
            near = object ? near | bit : near & ~bit;
            ++depth;
            return;
        }
        pushDeep(object);
    }
    void pop() {
        if (depth == 0)
            return;
        --depth;
        if (depth >= 64)
            deep.pop_back();
    }
    bool inObject() const {
        if (depth == 0)
            return false;
        return depth <= 64 ? (near >> (depth - 1)) & 1 : deep.back();
    }

private:
    __attribute__((noinline)) void pushDeep(bool object) {
        deep.push_back(object);
        ++depth;
    }

    uint64 near = 0;         // the first 64 levels, one bit each
    std::vector<bool> deep;  // the levels below them
    int32 depth = 0;
};

// A name on a reader's name stack: offset and length in bytes (kNoName: the empty name).
struct Name {
    size_t offset;
    size_t length;
};
constexpr Name kNoName{~size_t(0), 0};

// The text of a name on the name stack names.
inline const char* nameText(JsonTextBuffer& names, Name name) {
    return name.offset == kNoName.offset ? "" : names.begin() + name.offset;
}

// The growable buffers of a reader: the keys of the open objects and the string value being
// read. A thread keeps one set from parse to parse, so that small documents allocate nothing.
struct JsonReaderBuffers {
    JsonTextBuffer names;
    JsonTextBuffer text;

    // After a parse: empty, and without blocks that an unusually large document left.
    void trim() {
        names.trim(kKeptSize);
        text.trim(kKeptSize);
    }
    static constexpr size_t kKeptSize = 64 * 1024;
};

// Calls of a reader on any JsonEventSink; the lengths are not needed there.
class VirtualSink {
public:
    explicit VirtualSink(JsonEventSink& sink) : sink(sink) {}
    void beginObject(const char* name, size_t) { sink.beginObject(name); }
    void endObject(const char* name, size_t) { sink.endObject(name); }
    void beginArray(const char* name, size_t) { sink.beginArray(name); }
    void endArray(const char* name, size_t) { sink.endArray(name); }
    void stringValue(const char* name, size_t, const char* text, size_t) { sink.stringValue(name, text); }
    void asciiStringValue(const char* name, size_t, const char* text, size_t) {
        sink.stringValue(name, text);
    }
    void boolValue(const char* name, size_t, bool value) { sink.boolValue(name, value); }
    void floatValue(const char* name, size_t, double value) { sink.floatValue(name, value); }
    void intValue(const char* name, size_t, int64 value) { sink.intValue(name, value); }
    void nullValue(const char* name, size_t) { sink.nullValue(name); }

private:
    JsonEventSink& sink;
};

class JsonHandlerAdapter;

// Calls of a reader on an IJsonEvents, with the lengths.
class JsonEventsForwarder {
public:
    explicit JsonEventsForwarder(IJsonEvents& events) : events(events) {}
    void beginObject(const char* name, size_t length) { events.beginObject(name, length); }
    void endObject(const char*, size_t) { events.endObject(); }
    void beginArray(const char* name, size_t length) { events.beginArray(name, length); }
    void endArray(const char*, size_t) { events.endArray(); }
    void stringValue(const char* name, size_t nameLength, const char* text, size_t length) {
        events.stringValue(name, nameLength, text, length);
    }
    void asciiStringValue(const char* name, size_t nameLength, const char* text, size_t length) {
        events.stringValue(name, nameLength, text, length);
    }
    void boolValue(const char* name, size_t length, bool value) { events.boolValue(name, length, value); }
    void floatValue(const char* name, size_t length, double value) { events.floatValue(name, length, value); }
    void intValue(const char* name, size_t length, int64 value) { events.intValue(name, length, value); }
    void nullValue(const char* name, size_t length) { events.nullValue(name, length); }

private:
    IJsonEvents& events;
};

// The readers: true when the document was read to the end of its root object or array. The
// reader itself lives on the stack for the parse (a few kilobytes; the recursion over nested
// objects and arrays adds small frames only, and kJsonMaxDepth bounds it).
bool readJson(JsonStreamChannel& channel, JsonEventSink& sink, JsonErrorSink& errors);
// The same, calling the adapter's operations directly, with buffers kept by the caller.
bool readJson(JsonStreamChannel& channel, JsonHandlerAdapter& sink, JsonErrorSink& errors,
              JsonReaderBuffers& buffers);
bool readUBJson(JsonStreamChannel& channel, JsonEventSink& sink, JsonErrorSink& errors);
// Both readers into an IJsonEvents, with buffers kept by the caller.
bool readJson(JsonStreamChannel& channel, JsonEventsForwarder& sink, JsonErrorSink& errors,
              JsonReaderBuffers& buffers);
bool readUBJson(JsonStreamChannel& channel, JsonEventsForwarder& sink, JsonErrorSink& errors,
                JsonReaderBuffers& buffers);

// One document read by a Reader<Sink> made on the stack.
template <template <class> class Reader, class Sink>
bool readDocumentWith(JsonStreamChannel& channel, Sink& sink, JsonErrorSink& errors,
                      JsonReaderBuffers& buffers) {
    Reader<Sink> reader(channel, sink, errors, buffers);
    return reader.readDocument();
}

// The same into any JsonEventSink, with buffers for this document alone.
template <template <class> class Reader>
bool readDocumentIntoAnySink(JsonStreamChannel& channel, JsonEventSink& sink, JsonErrorSink& errors) {
    VirtualSink calls(sink);
    JsonReaderBuffers buffers;
    return readDocumentWith<Reader>(channel, calls, errors, buffers);
}
bool readUBJson(JsonStreamChannel& channel, JsonHandlerAdapter& sink, JsonErrorSink& errors,
                JsonReaderBuffers& buffers);

// A format writer behind a JsonWriterHandler.
class JsonFormatWriter : public JsonEventSink {
public:
    // Hands buffered output to the stream; false once the stream has refused bytes.
    virtual bool flush() = 0;
    bool failed() const { return broken; }

    // The events with the lengths of names and texts (up to their first NUL) known.
    using JsonEventSink::beginArray;
    using JsonEventSink::beginObject;
    using JsonEventSink::boolValue;
    using JsonEventSink::endArray;
    using JsonEventSink::endObject;
    using JsonEventSink::floatValue;
    using JsonEventSink::intValue;
    using JsonEventSink::nullValue;
    using JsonEventSink::stringValue;
    virtual bool beginObject(const char* name, size_t) { return beginObject(name); }
    virtual bool endObject(const char* name, size_t) { return endObject(name); }
    virtual bool beginArray(const char* name, size_t) { return beginArray(name); }
    virtual bool endArray(const char* name, size_t) { return endArray(name); }
    virtual bool stringValue(const char* name, size_t, const char* text, size_t) {
        return stringValue(name, text);
    }
    virtual bool boolValue(const char* name, size_t, bool value) { return boolValue(name, value); }
    virtual bool floatValue(const char* name, size_t, double value) { return floatValue(name, value); }
    virtual bool intValue(const char* name, size_t, int64 value) { return intValue(name, value); }
    virtual bool nullValue(const char* name, size_t) { return nullValue(name); }

protected:
    bool broken = false;  // the stream refused bytes: nothing more is written
};

// Number text of the JSON writer: "%.1f" for integral values while that fits into 63
// characters, else the shortest text that reads back as the same double; "%.50g" for
// other values; "null" for NaN and infinities. Writes no terminator; answers the length.
// out must have room for kJsonDoubleRoom bytes.
constexpr int32 kJsonDoubleRoom = 64;
int32 formatJsonDouble(double value, char* out);
// Writes the decimal text of an integer at out, as std::to_chars writes it, and answers its
// end. out must have room for kJsonIntegerRoom bytes: the bytes behind the text are scratch.
constexpr int32 kJsonIntegerRoom = 32;
char* writeJsonInteger(char* out, int64 value);

}  // namespace Quorix
