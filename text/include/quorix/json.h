// JSON and UBJSON: the event interface, the writer objects and the exported readers and writers.
#pragma once

#include "quorix/istream.h"
#include "quorix/variant.h"

namespace Quorix {

// Receives the structure of a document. Names are the member names under which an object,
// array or value stands; they are empty for the root and for the elements of an array.
struct IJsonHandler : IUnknown {
    QUORIX_DECLARE_IID(0x742FEA4B, 0xA666, 0x47CF, 0xA6, 0x93, 0x1C, 0xAA, 0x59, 0x5A, 0x8D, 0xBC)

    virtual bool beginObject(const String& name) = 0;
    virtual bool endObject(const String& name) = 0;
    virtual bool beginArray(const String& name) = 0;
    virtual bool endArray(const String& name) = 0;
    virtual bool setValue(const char* name, const Variant& value) = 0;  // name: UTF-8
    virtual bool setValue(const String& name, const Variant& value) = 0;

protected:
    ~IJsonHandler() = default;
};

// Receives the events of a document as 8-bit text, for readers that keep no tree: names and
// texts are UTF-8, given with their length in bytes and followed by a NUL byte; they are valid
// during the call only. Names are empty for the root and for the elements of an array.
// Booleans come to boolValue, which by default hands them on as the integers 0 and 1. reportError tells the first fault of the text (the
// parse then fails), with the byte offset at which the reader found it.
class IJsonEvents {
public:
    virtual void beginObject(const char* name, size_t nameLength) = 0;
    virtual void endObject() = 0;
    virtual void beginArray(const char* name, size_t nameLength) = 0;
    virtual void endArray() = 0;
    virtual void stringValue(const char* name, size_t nameLength, const char* text, size_t length) = 0;
    virtual void intValue(const char* name, size_t nameLength, int64 value) = 0;
    virtual void floatValue(const char* name, size_t nameLength, double value) = 0;
    virtual void nullValue(const char* name, size_t nameLength) = 0;
    virtual void boolValue(const char* name, size_t nameLength, bool value) { intValue(name, nameLength, value ? 1 : 0); }
    virtual void reportError(int64 offset, const char* message) = 0;

protected:
    ~IJsonEvents() = default;
};

// Answered by the writer objects of JsonStringify and UBJsonWrite besides IJsonHandler.
// Once the stream has refused bytes the writer stays failed: every later operation answers
// false and flush answers kResultFailed.
struct IJsonWriter : IUnknown {
    QUORIX_DECLARE_IID(0x006242BA, 0x5F53, 0x429E, 0xA4, 0x21, 0x03, 0x07, 0x83, 0xB2, 0x99, 0xE4)

    // Hands buffered output to the stream; kResultOk when the stream took every byte so far.
    virtual tresult flush() = 0;

protected:
    ~IJsonWriter() = default;
};

// Answered by the writer objects of JsonStringify and UBJsonWrite besides IJsonHandler: the
// same events with names as UTF-8 text of a known length (no NUL needed), for writers that
// keep names as 8-bit text. Values are written as IJsonHandler::setValue writes them.
struct IJsonUtf8Writer : IUnknown {
    QUORIX_DECLARE_IID(0x5C1D7A30, 0x2E44, 0x4B8F, 0x9A, 0x61, 0x3D, 0x07, 0xC2, 0x58, 0xE1, 0x4B)

    virtual bool beginObject(const char* name, size_t length) = 0;
    virtual bool endObject() = 0;
    virtual bool beginArray(const char* name, size_t length) = 0;
    virtual bool endArray() = 0;
    virtual bool setValue(const char* name, size_t length, const Variant& value) = 0;

protected:
    ~IJsonUtf8Writer() = default;
};

// Answered by a handler that wants to know why a document failed: JsonParse and UBJsonParse
// then report each error with the byte offset at which the reader found it (UTF-8 message).
struct IJsonErrorHandler : IUnknown {
    QUORIX_DECLARE_IID(0x94412018, 0x5288, 0x4DA1, 0xBA, 0x7F, 0x97, 0x80, 0xA9, 0xFD, 0x93, 0xA8)

    virtual void reportError(int64 offset, const char* message) = 0;

protected:
    ~IJsonErrorHandler() = default;
};

namespace JsonFlags {
constexpr int32 kCompact = 1;  // JsonStringify: no indentation and no line ends
}  // namespace JsonFlags

namespace UBJsonFlags {
constexpr int32 kDoublePrecision = 2;  // UBJsonWrite: doubles as 8-byte D values, not 4-byte singles
}  // namespace UBJsonFlags

}  // namespace Quorix

extern "C" {

// 0 when the document was read to the end of its root object or array, else E_FAIL.
QUORIX_TEXT_API Quorix::tresult JsonParse(Quorix::IStream* stream, Quorix::IJsonHandler* handler);
// A writer of JSON text into the stream (one reference), null when it cannot be made.
QUORIX_TEXT_API Quorix::IJsonHandler* JsonStringify(Quorix::IStream* stream, int flags);
QUORIX_TEXT_API Quorix::tresult UBJsonParse(Quorix::IStream* stream, Quorix::IJsonHandler* handler);
QUORIX_TEXT_API Quorix::IJsonHandler* UBJsonWrite(Quorix::IStream* stream, int flags);
// The same readers with the events as 8-bit text (IJsonEvents).
QUORIX_TEXT_API Quorix::tresult JsonParseEvents(Quorix::IStream* stream, Quorix::IJsonEvents* events);
QUORIX_TEXT_API Quorix::tresult UBJsonParseEvents(Quorix::IStream* stream, Quorix::IJsonEvents* events);

}  // extern "C"
