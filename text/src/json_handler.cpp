// IJsonHandler on both sides of the format code: the adapter that turns reader events into
// IJsonHandler calls, the writer object handed out by JsonStringify and UBJsonWrite, and
// the four exports.
#include "json_adapter.h"
#include "json_internal.h"
#include "json_text_writer.h"
#include "string_object.h"
#include "ubjson_writer.h"
#include "utf8.h"

#include "quorix/quorixtext.h"

#include <new>
#include <type_traits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Quorix {

namespace {

// ---------------------------------------------------------------------------------------
// UTF-8 to UTF-16 and back

// Continues the UTF-8 form of units from unit i on, with used bytes already in buffer;
// answers the bytes in all, 0 when the text is too long for any text of the system.
size_t utf8Rest(IString* string, const uchar* units, size_t i, size_t used, JsonTextBuffer& buffer) {
#ifdef __SSE2__
    // ASCII runs of the library's own strings, eight units at a time: their text block may
    // be read up to its capacity.
    size_t readable = getStringCapacity(string) / sizeof(uchar);
    if (readable >= i + 8 && units[i] < 0x80 && buffer.reserve(used + readable + 1)) {
        char* out = buffer.begin();
        const __m128i zero = _mm_setzero_si128();
        const __m128i high = _mm_set1_epi16(short(0xFF80));
        const __m128i ones = _mm_set1_epi16(-1);
        while (i + 8 <= readable) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
            __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(x, high), zero);
            __m128i stop = _mm_or_si128(_mm_cmpeq_epi16(x, zero), _mm_xor_si128(ascii, ones));
            if (_mm_movemask_epi8(stop) != 0)
                break;
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + used), _mm_packus_epi16(x, x));
            used += 8;
            i += 8;
        }
    }
#else
    (void)string;
#endif
    // The rest in steps of 64 units with room for four bytes each.
    for (;;) {
        if (!buffer.reserve(used + 64 * 4 + 1))
            return 0;
        char* out = buffer.begin();
        for (size_t stop = i + 64; i < stop; ++i) {
            uint32 c = units[i];
            if (c < 0x80) {
                if (c == 0)
                    return used;
                out[used++] = char(c);
            } else if (c < 0x800) {
                out[used++] = char(0xC0 | (c >> 6));
                out[used++] = char(0x80 | (c & 0x3F));
            } else {
                if (c >= 0xD800 && c <= 0xDBFF && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
                    out[used++] = char(0xF0 | (c >> 18));
                    out[used++] = char(0x80 | ((c >> 12) & 0x3F));
                } else {
                    if (c >= 0xD800 && c <= 0xDFFF)
                        c = 0xFFFD;
                    out[used++] = char(0xE0 | (c >> 12));
                }
                out[used++] = char(0x80 | ((c >> 6) & 0x3F));
                out[used++] = char(0x80 | (c & 0x3F));
            }
        }
    }
}

// UTF-8 text of a string (empty for null) and its length; unpaired surrogates become U+FFFD.
const char* utf8Of(IString* string, JsonTextBuffer& buffer, size_t& length) {
    length = 0;
    if (!string)
        return "";
    CharData data;
    string->beginChars(data);
    const uchar* units = data.chars;
    const char* result = "";
    if (units && units[0] && buffer.reserve(64 * 4 + 1)) {
        // Short ASCII texts (most names) are done here.
        char* out = buffer.begin();
        size_t i = 0;
        while (i < 64 && uint32(units[i]) - 1u < 0x7Fu) {
            out[i] = char(units[i]);
            ++i;
        }
        size_t used = units[i] == 0 ? i : utf8Rest(string, units, i, i, buffer);
        if (used > 0) {
            buffer.begin()[used] = 0;
            result = buffer.begin();
            length = used;
        }
    }
    string->endChars(data);
    return result;
}

}  // namespace

// A new string object of this library with UTF-8 text, its block made once at the text's
// length in units and filled in place.
IString* createStringFromUTF8(const char* text, size_t length) {
    if (length == 0 || length > size_t(0x3FFFFFFF))
        return createStringObject();
    const auto* bytes = reinterpret_cast<const uint8*>(text);
    const size_t ascii = countASCII(bytes, length);
    const size_t units = ascii == length ? length : ascii + countUTF16Units(bytes + ascii, length - ascii);
    uchar* block = nullptr;
    IString* object = createStringObject(int32(units), block);
    if (!object || ascii == length) {
        if (object)
            widenASCII(bytes, length, block);
        return object;
    }
    widenASCII(bytes, ascii, block);
    if (decodeUTF8Text(bytes + ascii, length - ascii, block + ascii, units - ascii) == int64(units - ascii))
        return object;
    // Not well-formed: the library's converter decides what the text becomes.
    object->release();
    object = createStringObject();
    if (object)
        object->appendCString(Encoding::kUTF8, text, int32(length));
    return object;
}

void assignText(String& value, const char* text, size_t length, bool ascii) {
    const auto* bytes = reinterpret_cast<const uint8*>(text);
    if (length > 0 && length <= kReusedTextBytes) {
        const size_t asciiBytes = ascii ? length : countASCII(bytes, length);
        const size_t units =
            asciiBytes == length ? length : asciiBytes + countUTF16Units(bytes + asciiBytes, length - asciiBytes);
        if (uchar* block = reuseStringObject(value.getObject(), int32(units))) {
            widenASCII(bytes, asciiBytes, block);
            if (asciiBytes == length ||
                decodeUTF8Text(bytes + asciiBytes, length - asciiBytes, block + asciiBytes, units - asciiBytes) ==
                    int64(units - asciiBytes))
                return;
            // Not well-formed: made as a new object below, as createStringFromUTF8 makes it.
        }
    }
    value = String(ascii ? createStringFromASCII(text, length) : createStringFromUTF8(text, length));
}

IString* createStringFromASCII(const char* text, size_t length) {
    if (length == 0 || length > size_t(0x3FFFFFFF))
        return createStringObject();
    uchar* block = nullptr;
    IString* object = createStringObject(int32(length), block);
    if (object)
        widenASCII(reinterpret_cast<const uint8*>(text), length, block);
    return object;
}

namespace {

// ---------------------------------------------------------------------------------------
// Reader side

// Passes the reader's messages to the handler's IJsonErrorHandler, or drops them when the
// handler has none.
class HandlerErrorSink final : public JsonErrorSink {
public:
    explicit HandlerErrorSink(IJsonHandler* handler)
        : target(queryInterfacePtr<IJsonErrorHandler>(handler)) {}

    void reportError(int64 position, const char* message) override {
        if (target)
            target->reportError(position, message);
    }

private:
    AutoPtr<IJsonErrorHandler> target;
};

// What a parse keeps for the next one on the same thread: the reader's buffers and the
// adapter's strings.
struct ParseState {
    JsonReaderBuffers buffers;
    JsonStringCaches caches;
    bool busy = false;  // a handler may parse another document from inside a parse
};

ParseState& threadParseState() {
    thread_local ParseState state;
    return state;
}

using Reader = bool (*)(JsonStreamChannel&, JsonHandlerAdapter&, JsonErrorSink&, JsonReaderBuffers&);

bool readUBJsonInto(JsonStreamChannel& channel, JsonHandlerAdapter& adapter, JsonErrorSink& errors,
                    JsonReaderBuffers& buffers) {
    return readUBJson(channel, adapter, errors, buffers);
}

bool readJsonInto(JsonStreamChannel& channel, JsonHandlerAdapter& adapter, JsonErrorSink& errors,
                  JsonReaderBuffers& buffers) {
    return readJson(channel, adapter, errors, buffers);
}

bool parseWithState(Reader read, JsonStreamChannel& channel, IJsonHandler* handler, ParseState& state) {
    JsonHandlerAdapter adapter(handler, state.caches);
    HandlerErrorSink errors(handler);
    bool ok = read(channel, adapter, errors, state.buffers);
    state.buffers.trim();
    return ok;
}

tresult parseWith(Reader read, IStream* stream, IJsonHandler* handler) {
    if (!stream || !handler)
        return kResultFailed;
    JsonStreamChannel channel(share(stream));
    ParseState& state = threadParseState();
    bool ok;
    if (state.busy) {
        // A parse inside a parse: its own state, for this parse only.
        ParseState nested;
        ok = parseWithState(read, channel, handler, nested);
    } else {
        state.busy = true;
        ok = parseWithState(read, channel, handler, state);
        state.busy = false;
    }
    return ok ? kResultOk : kResultFailed;
}

// Passes the reader's messages to an IJsonEvents.
class EventsErrorSink final : public JsonErrorSink {
public:
    explicit EventsErrorSink(IJsonEvents& events) : events(events) {}
    void reportError(int64 position, const char* message) override { events.reportError(position, message); }

private:
    IJsonEvents& events;
};

using EventsReader = bool (*)(JsonStreamChannel&, JsonEventsForwarder&, JsonErrorSink&, JsonReaderBuffers&);

// A parse into events with the thread's buffers (its own ones for a parse inside a parse).
tresult parseEventsWith(EventsReader read, IStream* stream, IJsonEvents* events) {
    if (!stream || !events)
        return kResultFailed;
    JsonStreamChannel channel(share(stream));
    JsonEventsForwarder sink(*events);
    EventsErrorSink errors(*events);
    ParseState& state = threadParseState();
    bool ok;
    if (state.busy) {
        JsonReaderBuffers own;
        ok = read(channel, sink, errors, own);
    } else {
        state.busy = true;
        ok = read(channel, sink, errors, state.buffers);
        state.buffers.trim();
        state.busy = false;
    }
    return ok ? kResultOk : kResultFailed;
}

// ---------------------------------------------------------------------------------------
// Writer side

// UTF-8 forms of the name strings met lately, by string object. Every cached object is
// retained: copy-on-write then keeps its text from changing while it is cached.
class NameTexts {
public:
    NameTexts() = default;
    ~NameTexts() { delete[] entries; }
    NameTexts(const NameTexts&) = delete;
    NameTexts& operator=(const NameTexts&) = delete;

    // The hit is inline; a miss converts the text and keeps it.
    __attribute__((always_inline)) const char* get(IString* object, JsonTextBuffer& scratch, size_t& length) {
        if (!object) {
            length = 0;
            return "";
        }
        if (entries) {
            const Entry& e = entries[slotOf(object)];
            if (e.object == object) {
                length = e.length;
                return e.text;
            }
        }
        return miss(object, scratch, length);
    }

private:
    static constexpr uint32 kFirstSize = 64;
    static constexpr uint32 kLastSize = 1024;
    static constexpr size_t kMaxLength = 47;
    struct Entry {
        AutoPtr<IString> object;
        uint32 length = 0;
        char text[kMaxLength + 1];
    };

    uint32 slotOf(IString* object) const { return (reinterpret_cast<uintptr_t>(object) >> 4) & (size - 1); }

    __attribute__((noinline)) const char* miss(IString* object, JsonTextBuffer& scratch, size_t& length) {
        if (!entries && !resize(kFirstSize))
            return utf8Of(object, scratch, length);
        if (++misses > size * 2 && size < kLastSize && resize(size * 4))
            return get(object, scratch, length);
        const char* text = utf8Of(object, scratch, length);
        if (length > kMaxLength)
            return text;
        Entry& e = entries[slotOf(object)];
        e.object = share(object);
        e.length = uint32(length);
        std::memcpy(e.text, text, length + 1);
        return e.text;
    }

    bool resize(uint32 newSize) {
        auto* fresh = new (std::nothrow) Entry[newSize];
        if (!fresh)
            return false;
        delete[] entries;
        entries = fresh;
        size = newSize;
        misses = 0;
        return true;
    }

    Entry* entries = nullptr;
    uint32 size = 0;
    uint32 misses = 0;
};

// Writer: the format writer's class (JsonTextWriter or UBJsonWriter), called directly.
template <class Writer>
class JsonWriterHandler final : public IJsonHandler, public Unknown, public IJsonWriter, public IJsonUtf8Writer {
public:
    explicit JsonWriterHandler(IStream* stream) : channel(share(stream)) {}
    ~JsonWriterHandler() override { delete writer; }  // writes out what is buffered; then the stream goes

    bool attach(Writer* formatWriter) {
        writer = formatWriter;
        return writer != nullptr;
    }
    JsonStreamChannel& getChannel() { return channel; }

    QUORIX_UNKNOWN_FORWARD(Unknown)

    bool beginObject(const String& name) override { return container(kBeginObject, name); }
    // The format writers write no name at the end of an object or array.
    bool endObject(const String&) override { return writer->endObject("", 0); }
    bool beginArray(const String& name) override { return container(kBeginArray, name); }
    bool endArray(const String&) override { return writer->endArray("", 0); }
    bool setValue(const char* name, const Variant& value) override {
        // The format writers may read 16 bytes from the start of a name.
        size_t length = name ? std::strlen(name) : 0;
        if (length >= 16)
            return write(name, length, value);
        char padded[16] = {};
        if (length)
            std::memcpy(padded, name, length);
        return write(padded, length, value);
    }
    bool setValue(const String& name, const Variant& value) override {
        size_t length;
        const char* text = names.get(name.getObject(), nameBuffer, length);
        return write(text, length, value);
    }

    tresult flush() override { return writer->flush() ? kResultOk : kResultFailed; }

    // IJsonUtf8Writer
    bool beginObject(const char* name, size_t length) override {
        return withPaddedName(name, length, [&](const char* key) { return writer->beginObject(key, length); });
    }
    bool endObject() override { return writer->endObject("", 0); }
    bool beginArray(const char* name, size_t length) override {
        return withPaddedName(name, length, [&](const char* key) { return writer->beginArray(key, length); });
    }
    bool endArray() override { return writer->endArray("", 0); }
    bool setValue(const char* name, size_t length, const Variant& value) override {
        return withPaddedName(name, length, [&](const char* key) { return write(key, length, value); });
    }

private:
    enum Container { kBeginObject, kBeginArray };
    // The format writers may read 16 bytes from the start of a name: a shorter one is copied
    // into 16 bytes first.
    template <class Event>
    static bool withPaddedName(const char* name, size_t length, Event event) {
        if (length >= 16)
            return event(name);
        char padded[16] = {};
        if (length)
            std::memcpy(padded, name, length);
        return event(padded);
    }
    // An event that opens an object or array, with the UTF-8 text of its name.
    __attribute__((always_inline)) bool container(Container event, const String& name) {
        size_t length;
        const char* text = names.get(name.getObject(), nameBuffer, length);
        switch (event) {
            case kBeginObject:
                return writer->beginObject(text, length);
            case kBeginArray:
                return writer->beginArray(text, length);
        }
        return false;
    }

    bool write(const char* key, size_t keyLength, const Variant& value) {
        switch (value.getKind()) {
            case Variant::kInt:
                if (value.isBoolValue())
                    return writer->boolValue(key, keyLength, value.intValue() != 0);
                return writer->intValue(key, keyLength, value.intValue());
            case Variant::kFloat:
                return writer->floatValue(key, keyLength, value.floatValue());
            case Variant::kString:
                if constexpr (std::is_same_v<Writer, JsonTextWriter>) {
                    return writeUnits(key, keyLength, value.stringValue());
                } else {
                    size_t length;
                    const char* text = utf8Of(value.stringValue(), valueBuffer, length);
                    return writer->stringValue(key, keyLength, text, length);
                }
            default:
                return writer->nullValue(key, keyLength);
        }
    }

    // A string value converted by the text writer from the string's own units.
    bool writeUnits(const char* key, size_t keyLength, IString* string) {
        static const char kEmpty[16] = {};
        if (!string)
            return writer->stringValue(key, keyLength, kEmpty, size_t(0));
        const uchar* units;
        uint32 readable;
        if (peekStringUnits(string, units, readable))
            return units ? writer->stringValue(key, keyLength, units, size_t(readable))
                         : writer->stringValue(key, keyLength, kEmpty, size_t(0));
        CharData data;
        string->beginChars(data);
        bool ok;
        if (data.chars)
            ok = writer->stringValue(key, keyLength, data.chars, getStringCapacity(string) / sizeof(uchar));
        else
            ok = writer->stringValue(key, keyLength, kEmpty, size_t(0));
        string->endChars(data);
        return ok;
    }

    JsonStreamChannel channel;
    Writer* writer = nullptr;
    JsonTextBuffer nameBuffer;
    JsonTextBuffer valueBuffer;
    NameTexts names;
};

template <class Writer>
tresult JsonWriterHandler<Writer>::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IJsonHandler)
    QUORIX_QUERY_INTERFACE(iid, object, IJsonWriter)
    QUORIX_QUERY_INTERFACE(iid, object, IJsonUtf8Writer)
    return Unknown::queryInterface(iid, object);
}

template <class Writer, class Make>
IJsonHandler* createWriter(IStream* stream, Make make) {
    if (!stream)
        return nullptr;
    auto handler = adopt(new (std::nothrow) JsonWriterHandler<Writer>(stream));
    if (!handler || !handler->attach(make(handler->getChannel())))
        return nullptr;
    return static_cast<IJsonHandler*>(handler.detach());
}

}  // namespace

}  // namespace Quorix

using namespace Quorix;

extern "C" {

tresult JsonParse(IStream* stream, IJsonHandler* handler) {
    return parseWith(readJsonInto, stream, handler);
}

IJsonHandler* JsonStringify(IStream* stream, int flags) {
    return createWriter<JsonTextWriter>(stream, [flags](JsonStreamChannel& channel) {
        return new (std::nothrow) JsonTextWriter(channel, (flags & JsonFlags::kCompact) != 0);
    });
}

tresult UBJsonParse(IStream* stream, IJsonHandler* handler) {
    return parseWith(readUBJsonInto, stream, handler);
}

IString* CreateStringFromUTF8(const char* text, size_t length) {
    return createStringFromUTF8(text, length);
}

IString* CreateStringFromUnits(const uchar* chars, int32 count) {
    return createStringFromUnits(chars, count);
}

const StringBlockSource* SetStringBlockSource(const StringBlockSource* source) {
    return setStringBlockSource(source);
}

tresult JsonParseEvents(IStream* stream, IJsonEvents* events) {
    return parseEventsWith(readJson, stream, events);
}

tresult UBJsonParseEvents(IStream* stream, IJsonEvents* events) {
    return parseEventsWith(readUBJson, stream, events);
}

IJsonHandler* UBJsonWrite(IStream* stream, int flags) {
    return createWriter<UBJsonWriter>(stream, [flags](JsonStreamChannel& channel) {
        return new (std::nothrow) UBJsonWriter(channel, (flags & UBJsonFlags::kDoublePrecision) != 0);
    });
}

}  // extern "C"
