// Interfaces of the text library's string objects.
#pragma once

#include "quorix/base.h"

namespace Quorix {

// Declares the contracts through which text is held, converted, searched, formatted and split,
// along with the constants those calls take. IString holds UTF-16 units and is the hub: tokenize
// hands out an IStringTokenizer, while IStringFormat adds number and pattern work with Variant
// values. Encoding ids choose the 8-bit form in the conversion calls, and bytesPerUnit sizes the
// buffers for them. Raw character access is bracketed by beginChars and endChars with one
// CharData.
class Variant;
class String;
struct IStringTokenizer;

// Text encoding ids.
namespace Encoding {
constexpr uint32 kASCII = fourCC("ASCI");
constexpr uint32 kLatin1 = fourCC("Lat1");
constexpr uint32 kANSI = fourCC("ANSI");
constexpr uint32 kCP437 = fourCC("C437");
constexpr uint32 kMacRoman = fourCC("MacR");
constexpr uint32 kShiftJIS = fourCC("SJIS");
constexpr uint32 kUTF8 = fourCC("UTF8");
constexpr uint32 kUTF16LE = fourCC("U16L");
constexpr uint32 kUTF16BE = fourCC("U16B");
constexpr uint32 kSystem = fourCC("Syst");
}  // namespace Encoding

// Bytes to reserve per UTF-16 unit when converting into an 8-bit buffer.
inline int32 bytesPerUnit(uint32 encoding) {
    // UTF-8 needs at most 3 bytes for a single unit and 4 for a surrogate pair, so 4 per unit is
    // an upper bound: 10 units reserve 40 bytes. The factor covers the characters only; room for a
    // terminator has to be added.
    if (encoding == Encoding::kUTF8)
        return 4;
    if (encoding == Encoding::kShiftJIS || encoding == Encoding::kUTF16LE || encoding == Encoding::kUTF16BE)
        return 2;
    return 1;
}

// Line formats shared by the streamer, the writers and getLineEndString.
namespace LineFormat {
// These are consecutive values, not bits: 3 means kLF, not kCRLF combined with kCR, so compare
// them for equality.
constexpr int32 kNone = 0;
constexpr int32 kCRLF = 1;
constexpr int32 kCR = 2;
constexpr int32 kLF = 3;
}  // namespace LineFormat

// Comparison and search flags.
namespace StringFlags {
// Each flag is a separate bit, so they combine with OR: kIgnoreCase and kIgnoreDiacritics together
// give 5. A further flag would start at 16.
constexpr int32 kIgnoreCase = 1;
constexpr int32 kFromEnd = 2;
constexpr int32 kIgnoreDiacritics = 4;
constexpr int32 kKeepEmptyTokens = 8;
}  // namespace StringFlags

// Normalisation forms.
namespace NormalizationForm {
constexpr int32 kC = 0;
constexpr int32 kD = 1;
constexpr int32 kKC = 2;
constexpr int32 kKD = 3;
}  // namespace NormalizationForm

// Filled by beginChars, handed back to endChars.
struct CharData {
    // The pointer carries no count; the number of units comes from length().
    const uchar* chars = nullptr;
    int64 reserved = 0;
};

// A counted, length-prefixed UTF-16 block (the platform's "system string").
using SystemString = uchar*;

// The order of the virtual methods fixes their slots in the method table. Inserting or moving one
// breaks callers compiled against the previous order, even though the interface id still matches.
struct IString : IUnknown {
    QUORIX_DECLARE_IID(0x75590D21, 0xD91F, 0x4DD0, 0xB8, 0x52, 0xED, 0xFE, 0xB3, 0xDA, 0x65, 0xD3)

    virtual bool isEmpty() const = 0;
    virtual int32 length() const = 0;
    virtual uchar charAt(int32 index) const = 0;
    virtual tresult beginChars(CharData& data) const = 0;
    virtual tresult endChars(CharData& data) const = 0;
    virtual tresult copyTo(uchar* buffer, int32 count) const = 0;
    virtual tresult toCString(uint32 encoding, char* buffer, int32 size) const = 0;
    virtual tresult toLengthPrefixedString(uint32 encoding, uint8* buffer, int32 size) const = 0;
    virtual int32 compare(IString* other, int32 flags) const = 0;
    // Takes no flags, unlike compare, so a caller that wants case ignored has to go through
    // compare with an IString.
    virtual int32 compareChars(const uchar* chars, int32 count) const = 0;
    virtual int32 indexOf(IString* other, int32 flags) const = 0;
    virtual IString* substring(int32 start, int32 count) const = 0;
    virtual IStringTokenizer* tokenize(IString* delimiters, int32 flags) const = 0;
    virtual IString* clone() const = 0;
    // Returns a bare pointer without a reference count; releaseSystemString is its counterpart.
    virtual SystemString createSystemString() const = 0;
    virtual void releaseSystemString(SystemString s) const = 0;
    virtual const uchar* const* getTextAddress() const = 0;
    virtual uint32 hashCode() const = 0;
    virtual bool isNormalized(int32 form) const = 0;
    virtual tresult assign(const uchar* chars, int32 count) = 0;
    virtual tresult appendCString(uint32 encoding, const char* text, int32 length) = 0;
    virtual tresult appendLengthPrefixedString(uint32 encoding, const uint8* text) = 0;
    virtual tresult append(const uchar* chars, int32 count) = 0;
    virtual tresult append(IString* other) = 0;
    virtual tresult appendRepeated(IString* other, int32 count) = 0;
    // wchar_t is 2 bytes on Windows but usually 4 elsewhere, so such text cannot simply be passed
    // as uchar units. With no count given, the text must end in a NUL.
    virtual tresult appendNative(const wchar_t* text) = 0;
    virtual tresult insert(int32 index, IString* other) = 0;
    virtual tresult remove(int32 index, int32 count) = 0;
    virtual tresult truncate(int32 index) = 0;
    virtual void trimWhitespace() = 0;
    virtual void toUppercase() = 0;
    virtual void toLowercase() = 0;
    virtual void capitalizeWords() = 0;
    virtual int32 replaceAll(IString* search, IString* replacement, int32 flags) = 0;
    virtual void transliterateToAscii() = 0;
    virtual tresult normalize(int32 form) = 0;

protected:
    // Protected and non-virtual, so deleting through an interface pointer does not compile;
    // lifetime goes through the reference count.
    ~IString() = default;
};

// Answered without a reference by the library's own string objects; getStringObject gives
// the object as its counted base (Unknown).
struct IStringRawAccess : IUnknown {
    QUORIX_DECLARE_IID(0xBA41BD76, 0x4A6D, 0x4B84, 0xBB, 0xCE, 0x65, 0x7B, 0xAE, 0x6A, 0x87, 0x39)
    virtual void* getStringObject() = 0;

protected:
    ~IStringRawAccess() = default;
};

struct IStringFormat : IUnknown {
    QUORIX_DECLARE_IID(0x2A761BE7, 0xB704, 0x4FDF, 0xBE, 0xD0, 0x92, 0xEB, 0xC1, 0xCE, 0x40, 0xDE)

    virtual tresult getFloat(double& value) const = 0;
    // The number arrives in value and the outcome in the result code, so a parsed 0 can be told
    // from a failure.
    virtual tresult getInt(int64& value) const = 0;
    virtual tresult getHex(int64& value) const = 0;
    // count is the sole bound on the values array, so it must not exceed the Variants actually
    // there.
    virtual int32 scanFormat(IString* format, Variant* values, int32 count) const = 0;
    virtual tresult appendInt(int64 value, int32 minDigits) = 0;
    virtual tresult appendHex(int64 value, int32 minDigits) = 0;
    virtual tresult appendFloat(double value, int32 decimals) = 0;
    virtual tresult appendFormat(IString* format, const Variant* arguments, int32 count) = 0;

protected:
    ~IStringFormat() = default;
};

struct IStringTokenizer : IUnknown {
    QUORIX_DECLARE_IID(0xEBACB468, 0xB4C9, 0x4D98, 0x84, 0x14, 0x23, 0xF1, 0xF6, 0x1F, 0xC2, 0xC4)
    virtual bool done() = 0;
    // Returns a reference, not a copy; a caller that keeps a token past the following call should
    // copy it into its own String.
    virtual const String& nextToken(uchar& delimiter) = 0;

protected:
    ~IStringTokenizer() = default;
};

struct IMutableCString : IUnknown {
    QUORIX_DECLARE_IID(0x793CF11A, 0xED86, 0x4913, 0x93, 0x0E, 0x08, 0x0D, 0x8F, 0x39, 0x15, 0x0D)
    virtual bool resize(int32 length) = 0;
    // Fetch this pointer again after resize, since the interface does not promise that the block
    // stays in place.
    virtual char* text() = 0;
    virtual IMutableCString* clone() = 0;

protected:
    ~IMutableCString() = default;
};

// Every method takes a single UTF-16 unit, so a character above U+FFFF, stored as a surrogate
// pair, cannot be classified or converted here as a whole.
struct IUnicodeUtilities : IUnknown {
    QUORIX_DECLARE_IID(0x9F2AD0BF, 0x5C5B, 0x43F1, 0xBB, 0x4A, 0xF3, 0x29, 0xD6, 0x36, 0xD6, 0x98)
    virtual bool isAlpha(uchar c) const = 0;
    virtual bool isAlphaNumeric(uchar c) const = 0;
    virtual bool isWhitespace(uchar c) const = 0;
    virtual bool isDigit(uchar c) const = 0;
    virtual bool isASCII(uchar c) const = 0;
    virtual bool isPrintable(uchar c) const = 0;
    virtual bool isLowercase(uchar c) const = 0;
    virtual bool isUppercase(uchar c) const = 0;
    virtual uchar toLowercase(uchar c) const = 0;
    // One unit in, one unit out: a mapping that grows, such as the German sharp s to "SS", cannot
    // be expressed.
    virtual uchar toUppercase(uchar c) const = 0;

protected:
    ~IUnicodeUtilities() = default;
};

}  // namespace Quorix
