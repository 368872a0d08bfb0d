// String values: copy-on-write holders of the library's string objects, compiled into
// every user of the library.
#pragma once

#include "quorix/istring.h"

#include <atomic>
#include <cassert>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Quorix {

class Variant;

// Memory for the string objects that a thread makes for a while (the arena of a document being
// read): see SetStringBlockSource.
struct StringBlockSource {
    // A block of bytes bytes aligned to 16, or null: the string takes a block of the heap then.
    void* (*allocate)(void* context, size_t bytes);
    void* context;
    // Gives back a block that allocate handed out, on any thread; the same function for every
    // source of the process.
    void (*free)(void* block);
};

// The fields of the library's string objects from their text on (the text address points at
// text): the block, its capacity by the growth rule, the block's size and the length of the
// text (-1 while it must be counted). A value that alone holds such an object appends a unit
// through them when the capacity has room for it.
struct StringTextFields {
    // Blocks up to this size follow the growth rule's 32-byte steps exactly.
    static constexpr uint32 kStepsUpTo = 512;
    // The capacity the growth rule gives a text of units units (>= 1) and its terminator: 2n + 2
    // bytes rounded up to the next multiple of 32 above.
    static constexpr uint64 ruledBytes(uint64 units) { return ((units * 2 + 2) & ~uint64(31)) + 32; }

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

    // The caller may keep or change the object: the value's append position is given up. A
    // pointer kept from here is not used to change the object after the value changed it again
    // (it would take the object from under the value; take a reference, or ask again).
    IString* getObject() const {
        endAppending();
        return ref;
    }
    const uchar* text() const { return *textAddress; }  // null for the empty text
    int32 length() const;
    bool isEmpty() const;
    uchar at(int32 index) const { return ref->charAt(index); }

    String& empty();
    String& append(const uchar* chars, int32 count) {
        // Nothing to append: keep sharing rather than clone for nothing.
        if (count == 0 || !chars || chars[0] == 0)
            return *this;
        if (count == 1 ? appendUnitHere(chars[0]) : appendHere(chars, count))
            return *this;
        return appendSlow(chars, count);
    }
    String& append(const String& other) {
        const int32 count = other.libraryLength();
        if (count > 0 && appendHere(*other.textAddress, count, true))
            return *this;
        return appendString(other);
    }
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
    // While this value alone holds a string object of the library, it keeps where the text
    // ends and how far the block reaches (appendText, appendLength, and appendLimit, the
    // longest text the block holds with its terminator), so that an append of units stores
    // them without a call and without reading the object: the units, the terminator and the
    // object's length are written. appendLimit 0 gives the position up. Every change that goes
    // to the object calls makeUnique, and a copy of the value or a look at its object
    // (getObject) may let someone else hold or change the object: all of them give it up. The
    // next append that goes to the object takes it up again when it finds the value alone.
    bool isAtAppendPosition() const {
        const auto* fields = reinterpret_cast<const StringTextFields*>(textAddress);
        return fields->text == appendText && fields->knownLength.load(std::memory_order_relaxed) == appendLength;
    }
    void publishLength() {
        reinterpret_cast<StringTextFields*>(const_cast<uchar**>(textAddress))
            ->knownLength.store(appendLength, std::memory_order_relaxed);
    }
    // Stores a unit that is not 0 behind the text when the block has room for it; false
    // leaves the append to appendSlow.
    bool appendUnitHere(uchar unit) {
        if (appendLength >= appendLimit.load(std::memory_order_relaxed) && !extendAppending(1))
            return false;
        assert(isAtAppendPosition());
        uchar* const out = appendText + appendLength;
        out[0] = unit;
        out[1] = 0;
        ++appendLength;
        publishLength();
        return true;
    }
    // Copies count units (whole: known to hold no 0) behind the text when the block has room
    // for them and they do not lie in the block itself; false leaves the append to appendSlow,
    // which also takes units that hold a 0.
    bool appendHere(const uchar* chars, int32 count, bool whole = false) {
        const int32 limit = appendLimit.load(std::memory_order_relaxed);
        if (count <= 0 || (count > limit - appendLength && !extendAppending(count)))
            return false;
        const auto from = reinterpret_cast<std::uintptr_t>(chars);
        const auto block = reinterpret_cast<std::uintptr_t>(appendText);
        const int32 reach = appendLimit.load(std::memory_order_relaxed);
        if (from < block + (uint64(reach) + 1) * sizeof(uchar) && from + uint64(count) * sizeof(uchar) > block)
            return false;
        if (!whole)
            for (int32 i = 0; i < count; ++i)
                if (chars[i] == 0)
                    return false;
        assert(isAtAppendPosition());
        uchar* const out = appendText + appendLength;
        std::memcpy(out, chars, sizeof(uchar) * size_t(count));
        out[count] = 0;
        appendLength += count;
        publishLength();
        return true;
    }
    // Raises the capacity of a small block by the growth rule so that count more units fit,
    // within the block (as the object does); false when the block has no room for them or the
    // position was given up.
    bool extendAppending(int32 count) {
        if (appendLimit.load(std::memory_order_relaxed) == 0)
            return false;
        auto* fields = reinterpret_cast<StringTextFields*>(const_cast<uchar**>(textAddress));
        if (fields->capacity > StringTextFields::kStepsUpTo)
            return false;
        const uint64 ruled = StringTextFields::ruledBytes(uint64(appendLength) + uint64(count));
        if (ruled > StringTextFields::kStepsUpTo || ruled > fields->allocated)
            return false;
        fields->capacity = uint32(ruled);
        appendLimit.store(limitOf(uint32(ruled)), std::memory_order_relaxed);
        return true;
    }
    // The longest text a capacity holds as the growth rule has it: below its steps' end a text
    // that fills the block exactly has the next step.
    static int32 limitOf(uint32 capacity) {
        return int32(capacity / 2) - (capacity > StringTextFields::kStepsUpTo ? 1 : 2);
    }
    // const: a copy or a look gives up the position of the value it reads (an atomic, so that
    // readers on several threads may do so at once).
    void endAppending() const {
        if (appendLimit.load(std::memory_order_relaxed) != 0)
            appendLimit.store(0, std::memory_order_relaxed);
    }
    // The length of a library object's text as it keeps it; -1 for other objects or when the
    // object has to count it.
    int32 libraryLength() const {
        if (tableOf(ref) != libraryTable.load(std::memory_order_relaxed))
            return -1;
        const auto* fields = reinterpret_cast<const StringTextFields*>(textAddress);
        return fields->text ? fields->knownLength.load(std::memory_order_relaxed) : 0;
    }
    String& appendString(const String& other);
    String& appendSlow(const uchar* chars, int32 count);
    // Takes up the append position when this value alone holds a library object with text.
    void beginAppending();
    static const void* tableOf(const IString* string) {
        const void* table;
        std::memcpy(&table, static_cast<const void*>(string), sizeof(table));
        return table;
    }
    // True when ref is a string object of the library that this value alone holds: the
    // library's objects are told by the virtual table pointer behind their IString, the same
    // for all of them, and keep their count at a fixed distance from there; both are learnt
    // from the first one that makeUniqueSlow asks through IStringRawAccess.
    bool isSoleLibraryHolder() const;
    bool makeUniqueSlow();
    bool cloneShared();

    static std::atomic<const void*> libraryTable;
    static std::atomic<std::ptrdiff_t> libraryCountOffset;

    IString* ref;
    const uchar* const* textAddress;
    uchar* appendText = nullptr;  // the object's block while appendLimit > 0
    int32 appendLength = 0;
    mutable std::atomic<int32> appendLimit{0};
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
