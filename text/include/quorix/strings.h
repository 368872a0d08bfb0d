// String values: copy-on-write holders of the library's string objects, compiled into
// every user of the library.
#pragma once

#include "quorix/istring.h"

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Quorix {

class Variant;

// The fields of the library's string objects from their text on (the text address points at
// text): the block, its capacity by the growth rule, the block's size and the length of the
// text (-1 while it must be counted). A value that alone holds such an object appends a unit
// through them when the capacity has room for it.
struct StringTextFields {
    uchar* text = nullptr;
    uint32 capacity = 0;
    uint32 allocated = 0;
    mutable std::atomic<int32> knownLength{0};
};

// UTF-16 text held by a counted string object shared between copies.
class String {
public:
    String();
    String(const String& other);
    String(String&& other) noexcept;
    explicit String(IString* adopted);  // takes over one reference; null gives the empty string
    ~String();
    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;

    // Convenience constructors, built by appending (never touch an interned object).
    static String fromASCII(const char* text);
    static String fromUTF8(const char* text, int32 length = -1);
    static String fromUnits(const uchar* chars, int32 count = -1);

    IString* getObject() const { return ref; }
    const uchar* text() const { return *textAddress; }  // null for the empty text
    int32 length() const;
    bool isEmpty() const;
    uchar at(int32 index) const { return ref->charAt(index); }

    String& empty();
    String& append(const uchar* chars, int32 count) {
        // Nothing to append: keep sharing rather than clone for nothing.
        if (count == 0 || !chars || chars[0] == 0)
            return *this;
        if (isSoleLibraryHolder()) {
            if (count == 1 ? appendUnitInPlace(chars[0]) : count > 0 && appendInPlace(chars, count))
                return *this;
            ref->append(chars, count);
        } else if (makeUniqueSlow()) {
            ref->append(chars, count);
        }
        return *this;
    }
    String& append(const String& other);
    String& appendASCII(const char* text);
    // Replaces the text with the first length characters of text (-1: up to its end),
    // reusing the value's own object when nobody else shares it.
    String& assignASCII(const char* text, int32 length = -1);
    String& truncate(int32 index);
    String subString(int32 start, int32 count = -1) const;
    // The number interface's readers: false (value 0) when the text holds no number.
    bool getIntValue(int64& value) const;
    bool getFloatValue(double& value) const;
    // Reads the text against a "%(n)" format into values; answers the number filled.
    int32 scanFormat(const String& format, Variant* values, int32 count) const;
    String& appendIntValue(int64 value, int32 minDigits = -1);
    String& appendHexValue(int64 value, int32 minDigits = -1);
    String& appendFloatValue(double value, int32 decimals = -1);
    String& appendFormat(const String& format, const Variant& a1);
    String& appendFormat(const String& format, const Variant& a1, const Variant& a2);
    String& appendFormat(const String& format, const Variant* arguments, int32 count);
    bool endsWith(const String& suffix, bool caseSensitive = true) const;

    int32 compare(const String& other, int32 flags = 0) const { return ref->compare(other.ref, flags); }
    bool operator==(const String& other) const { return compare(other) == 0; }
    bool operator!=(const String& other) const { return compare(other) != 0; }
    // The same code units, one by one. operator== compares by collation, which counts texts
    // that differ only in ignorable characters (control characters) as equal.
    bool isIdentical(const String& other) const;
    int32 indexOf(const String& other, int32 flags = 0) const { return ref->indexOf(other.ref, flags); }

    uint32 hashCode() const { return ref->hashCode(); }

    // The copy-on-write step, called before every change: a value that shares its object
    // with anybody else (the library included) continues on a clone of its own. False
    // when the clone cannot be made; the change is then skipped.
    bool makeUnique();

private:
    // True when ref is a string object of the library that this value alone holds, found
    // without a call or an atomic read-modify-write: the library's objects are told by the
    // virtual table pointer behind their IString, the same for all of them, and keep their
    // count at a fixed distance from there; both are learnt from the first one that
    // makeUniqueSlow asks through IStringRawAccess. Anything else goes the slow way.
    bool isSoleLibraryHolder() const {
        if (tableOf(ref) != libraryTable.load(std::memory_order_acquire))
            return false;
        auto* object = reinterpret_cast<const Unknown*>(reinterpret_cast<const char*>(ref) -
                                                        libraryCountOffset.load(std::memory_order_relaxed));
        return object->isSoleHolder();
    }
    // Stores a unit that is not 0 behind the text of a library object that this value alone
    // holds, without a call, when the text's length is known and the capacity has room for
    // the unit and the terminator; false leaves the append to the object.
    bool appendUnitInPlace(uchar unit) {
        auto* fields = reinterpret_cast<StringTextFields*>(const_cast<uchar**>(textAddress));
        const int32 n = fields->knownLength.load(std::memory_order_relaxed);
        if (n <= 0 || uint64(n) * 2 + 4 > fields->capacity)
            return false;
        fields->text[n] = unit;
        fields->text[n + 1] = 0;
        fields->knownLength.store(n + 1, std::memory_order_relaxed);
        return true;
    }
    // Copies the units before the first 0, at most count (> 1), behind the text of a library
    // object that this value alone holds, without a call, when the text's length is known,
    // the capacity has room for count units and the terminator, and the units do not lie in
    // the object's own block; false leaves the append to the object.
    bool appendInPlace(const uchar* chars, int32 count) {
        auto* fields = reinterpret_cast<StringTextFields*>(const_cast<uchar**>(textAddress));
        const int32 n = fields->knownLength.load(std::memory_order_relaxed);
        if (n <= 0 || (uint64(n) + uint64(count)) * 2 + 2 > fields->capacity)
            return false;
        uchar* const text = fields->text;
        const auto from = reinterpret_cast<std::uintptr_t>(chars);
        const auto block = reinterpret_cast<std::uintptr_t>(text);
        if (from < block + fields->allocated && from + uint64(count) * sizeof(uchar) > block)
            return false;
        uchar* const out = text + n;
        int32 copied = 0;
        while (copied < count && chars[copied] != 0) {
            out[copied] = chars[copied];
            ++copied;
        }
        out[copied] = 0;
        fields->knownLength.store(n + copied, std::memory_order_relaxed);
        return true;
    }
    static const void* tableOf(const IString* string) {
        const void* table;
        std::memcpy(&table, static_cast<const void*>(string), sizeof(table));
        return table;
    }
    bool makeUniqueSlow();
    bool cloneShared();

    static std::atomic<const void*> libraryTable;
    static std::atomic<std::ptrdiff_t> libraryCountOffset;

    IString* ref;
    const uchar* const* textAddress;
};

// 8-bit text: a literal (no object) or text owned by a counted object.
class CString {
public:
    CString() = default;
    CString(const char* literal) : textPtr(literal) {}  // NOLINT: implicit by design
    CString(const CString& other);
    CString& operator=(const CString& other);
    ~CString();

    // A value holding object's text that takes over one reference of object (null: no text).
    static CString adopt(IMutableCString* object);

    const char* text() const { return textPtr ? textPtr : ""; }
    const char* str() const { return text(); }
    IMutableCString* getObject() const { return ref; }
    bool isEmpty() const { return textPtr == nullptr || textPtr[0] == 0; }
    int32 length() const;
    bool operator==(const CString& other) const;
    bool operator!=(const CString& other) const { return !(*this == other); }

protected:
    friend class MutableCString;
    const char* textPtr = nullptr;
    IMutableCString* ref = nullptr;
};

// The changeable form of CString.
class MutableCString : public CString {
public:
    MutableCString() = default;
    MutableCString(const char* text);  // NOLINT: implicit by design
    MutableCString(const CString& other);
    MutableCString(const MutableCString& other);
    MutableCString(const String& text, uint32 encoding);
    MutableCString& operator=(const CString& other);
    MutableCString& operator=(const MutableCString& other);
    MutableCString& operator=(const char* text);

    // Room for length characters plus terminator; the text is cut to length when it was longer.
    bool resize(int32 length);
    // The writable text block, after the copy-on-write step (null when there is none).
    char* buffer();
    MutableCString& append(const char* text);
    MutableCString& append(const char* text, int32 length);
    MutableCString& appendChar(char c);
    MutableCString& append(const String& text);
    MutableCString& assign(const String& text);
    MutableCString& appendString(const String& text, uint32 encoding);
    MutableCString subString(int32 start, int32 count = -1) const;
    int32 index(char c) const;

    // The copy-on-write step (makes an object for a literal text first); false when the
    // object or its clone cannot be made, and the change is then skipped.
    bool makeUnique();
};

// Fixed-size buffers for short formatted texts: at most Size - 1 bytes and a terminator,
// starting empty. What does not fit is cut before the first character that would not fit
// whole, so a UTF-8 sequence is never split.
namespace FixedText {
// Appends length bytes of text to the zero-terminated text in buffer (size bytes), cut as
// above.
void append(char* buffer, int32 size, const char* text, size_t length);
// Formats printf-style into a 4096-byte scratch text (at most 4095 characters) and appends
// that; an empty result or an encoding error changes nothing.
void appendFormat(char* buffer, int32 size, const char* format, va_list arguments);
}  // namespace FixedText

template <int32 Size>
class FixedCString {
public:
    static_assert(Size > 1);
    static constexpr int32 kMaxLength = Size - 1;

    FixedCString() { buffer[0] = 0; }
    explicit FixedCString(const char* text) {
        buffer[0] = 0;
        if (text)
            FixedText::append(buffer, Size, text, std::strlen(text));
    }

    __attribute__((format(printf, 2, 3))) FixedCString& appendFormat(const char* format, ...) {
        va_list arguments;
        va_start(arguments, format);
        FixedText::appendFormat(buffer, Size, format, arguments);
        va_end(arguments);
        return *this;
    }
    const char* text() const { return buffer; }
    int32 length() const { return static_cast<int32>(std::strlen(buffer)); }

private:
    char buffer[Size];
};

using FixedCString32 = FixedCString<32>;
using FixedCString128 = FixedCString<128>;

// Holds the characters of a String for reading; hands them back when destroyed.
class StringChars {
public:
    explicit StringChars(const String& s);
    ~StringChars();
    StringChars(const StringChars&) = delete;
    StringChars& operator=(const StringChars&) = delete;
    const uchar* chars() const { return data.chars; }
    operator const uchar*() const { return data.chars; }

private:
    const String* owner;
    CharData data;
};

// 1: CR LF, 2: CR, anything else: LF.
const String& getLineEndString(int32 lineFormat);

}  // namespace Quorix
