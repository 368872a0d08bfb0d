// The library's UTF-16 string object, in three layers: StringBase (operations built on
// IString alone), UnicodeString (owns the text block) and WindowsString (cloning, system
// strings, normalisation and native wide text).
#include "string_object.h"

#include "nls/nls.h"
#include "string_format.h"
#include "quorix/strings.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <new>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Quorix {
namespace {

constexpr int32 kMaxUnits = 0x7FFFFFFE;

int32 unitLength(const uchar* s) {
    if (s == nullptr)
        return 0;
    int32 n = 0;
    while (s[n] != 0)
        ++n;
    return n;
}

#ifdef __SSE2__
// Eight units from p on, where they do not cross a page end. They may reach past the 0 that
// ends a text: within its page that never faults, and the callers use nothing read past the
// 0; the address checker is told so.
__attribute__((no_sanitize("address"))) inline __m128i eightUnits(const uchar* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Copies the units of source before its first 0, at most count, to target (null: only
// counts them); answers their number. A caller may pass a count beyond a text that ends in
// a 0, so nothing past the first 0 is used. Source is read eight units at a time, one by one
// next to a page end.
inline int32 scanUnits(uchar* target, const uchar* source, int32 count) {
    constexpr std::uintptr_t kPage = 4096;
    const __m128i zero = _mm_setzero_si128();
    int32 n = 0;
    while (n < count) {
        const uchar* p = source + n;
        if ((reinterpret_cast<std::uintptr_t>(p) & (kPage - 1)) > kPage - 16) {
            if (*p == 0)
                return n;
            if (target != nullptr)
                target[n] = *p;
            ++n;
            continue;
        }
        const __m128i units = eightUnits(p);
        const auto zeros = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(units, zero)));
        const int32 left = count - n;
        if (zeros == 0 && left >= 8) {
            if (target != nullptr)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(target + n), units);
            n += 8;
            continue;
        }
        // The last units: up to the first 0 or the count, whichever comes first.
        int32 take = zeros != 0 ? int32(__builtin_ctz(zeros)) / 2 : 8;
        if (take > left)
            take = left;
        if (target != nullptr)
            std::memcpy(target + n, p, size_t(take) * sizeof(uchar));
        return n + take;
    }
    return n;
}
#else
// True when one of the four units in w is 0.
inline bool hasZeroUnit(uint64 w) {
    return ((w - 0x0001000100010001ull) & ~w & 0x8000800080008000ull) != 0;
}

// The four units at an 8-byte boundary. The word may reach past the 0 that ends a text:
// an aligned word never leaves its page, so that never faults, and the callers use nothing
// read past the 0; the address checker is told so.
__attribute__((no_sanitize("address"))) inline uint64 alignedWord(const uchar* p) {
    uint64 w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Copies the units of source before its first 0, at most count, to target (null: only
// counts them); answers their number. A caller may pass a count beyond a text that ends in
// a 0, so nothing past the first 0 is used. From the first 8-byte boundary on, source is
// read four units at a time.
inline int32 scanUnits(uchar* target, const uchar* source, int32 count) {
    int32 n = 0;
    while (n < count && (reinterpret_cast<std::uintptr_t>(source + n) & 7) != 0) {
        if (source[n] == 0)
            return n;
        if (target != nullptr)
            target[n] = source[n];
        ++n;
    }
    for (; count - n >= 4; n += 4) {
        const uint64 w = alignedWord(source + n);
        if (hasZeroUnit(w))
            break;
        if (target != nullptr)
            std::memcpy(target + n, &w, sizeof w);
    }
    for (; n < count && source[n] != 0; ++n)
        if (target != nullptr)
            target[n] = source[n];
    return n;
}
#endif

// Units before the first 0, reading at most max units.
int32 unitLength(const uchar* s, int32 max) {
    return scanUnits(nullptr, s, max);
}

// Copies the units of source before its first 0, at most count, to target, which does not
// overlap source; answers the number copied.
inline int32 copyUnits(uchar* target, const uchar* source, int32 count) {
    return scanUnits(target, source, count);
}

// True when none of the n bytes has its high bit set.
bool isASCII(const char* bytes, size_t n) {
    uint8 bits = 0;
    for (size_t i = 0; i < n; ++i)
        bits |= uint8(bytes[i]);
    return bits < 0x80;
}

bool isTrimmedSpace(uchar c) {
    return c == 0x09 || c == 0x0A || c == 0x0D || c == 0x20;
}

// Encodings that toCString writes.
bool isOutputEncoding(uint32 encoding) {
    switch (encoding) {
        case Encoding::kASCII:
        case Encoding::kLatin1:
        case Encoding::kANSI:
        case Encoding::kCP437:
        case Encoding::kMacRoman:
        case Encoding::kShiftJIS:
        case Encoding::kUTF8:
        case Encoding::kSystem:
            return true;
        default:
            return false;
    }
}

// Encodings that appendCString reads through the converter ('ASCI' is widened directly).
bool isInputEncoding(uint32 encoding) {
    return encoding != Encoding::kASCII && isOutputEncoding(encoding);
}

// Lead bytes of two-byte characters in code page 932.
bool isShiftJISLeadByte(uint8 b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Length of the first bytes of an 8-bit text that fit into max bytes without splitting a
// character of the encoding.
int32 prefixAtCharBoundary(uint32 encoding, const uint8* bytes, int32 count, int32 max) {
    if (count <= max)
        return count;
    if (encoding == Encoding::kUTF8) {
        int32 cut = max;
        while (cut > 0 && (bytes[cut] & 0xC0) == 0x80)
            --cut;
        return cut;
    }
    if (encoding == Encoding::kShiftJIS) {
        int32 pos = 0;
        while (pos < count) {
            int32 step = isShiftJISLeadByte(bytes[pos]) && pos + 1 < count ? 2 : 1;
            if (pos + step > max)
                break;
            pos += step;
        }
        return pos;
    }
    return max;
}

int nlsCompareFlags(int32 flags) {
    return ((flags & StringFlags::kIgnoreCase) ? Nls::kIgnoreCase : 0) |
           ((flags & StringFlags::kIgnoreDiacritics) ? Nls::kIgnoreDiacritics : 0);
}

// Blocks up to this size follow the 32-byte steps exactly; larger ones double their size at
// least, so that a text built by many appends is copied O(1) times per unit.
constexpr uint32 kGeometricFrom = StringTextFields::kStepsUpTo;

// Bytes the growth rule gives n units (n >= 1) and the terminator: 2n + 2 rounded up to the
// next multiple of 32 above.
constexpr uint64 ruledBytes(uint64 units) {
    return StringTextFields::ruledBytes(units);
}

// A growing block up to this size moves to a new block rather than being reallocated.
constexpr uint64 kMovedUpTo = 1024;

// Makes a block hold n units plus terminator. capacity follows the growth rule: 2n + 2
// bytes rounded up to the next multiple of 32 above, kept when unchanged; n <= 0 frees the
// block. With growing set, a capacity beyond kGeometricFrom bytes is kept while the text
// fits and otherwise grows to at least twice its size. allocated is the size of the heap
// block, which a growing text may have ahead of its capacity: below kGeometricFrom bytes
// such a block is at least quadrupled (up to kGeometricFrom), and a
// capacity that fits into it takes no reallocation. Without growing the block gets exactly
// the capacity. A text in fixed (a block that is not the heap's to free, such as the units
// inside a string object) moves to a new heap block with its contents when it needs another
// size, and is never freed. On failure the old block stays.
bool resizeBlock(uchar*& text, uint32& capacity, uint32& allocated, int64 units, bool growing = false,
                 const uchar* fixed = nullptr) {
    const bool inFixed = text != nullptr && text == fixed;
    if (units <= 0) {
        if (!inFixed)
            std::free(text);
        text = nullptr;
        capacity = 0;
        allocated = 0;
        return true;
    }
    const uint64 bytes = uint64(units) * 2 + 2;
    uint64 newCapacity = ruledBytes(uint64(units));
    if (growing && capacity > kGeometricFrom && bytes <= capacity)
        return true;
    if (growing && capacity > 0 && newCapacity > kGeometricFrom && newCapacity > capacity) {
        const uint64 grown = (uint64(capacity) * 2 & ~uint64(31)) + 32;
        if (grown > newCapacity)
            newCapacity = grown < 0xFFFFFFE0u ? grown : 0xFFFFFFE0u;
    }
    if (newCapacity > 0xFFFFFFFFu)
        return false;
    if (newCapacity == capacity)
        return true;
    if ((growing || inFixed) && newCapacity <= allocated) {
        capacity = uint32(newCapacity);
        return true;
    }
    uint64 size = newCapacity;
    if (growing && allocated > 0 && allocated < kGeometricFrom) {
        const uint64 ahead = std::min<uint64>(uint64(allocated) * 4, kGeometricFrom);
        size = std::max(size, ahead);
    }
    void* block;
    if (inFixed || (growing && text != nullptr && size <= kMovedUpTo)) {
        // A small block moves by malloc and free, which the allocator serves from its
        // per-thread caches; realloc would look at the neighbouring chunks first.
        block = std::malloc(size_t(size));
        if (block != nullptr) {
            std::memcpy(block, text, size_t(std::min<uint64>(size, allocated)));
            if (!inFixed)
                std::free(text);
        }
    } else {
        block = std::realloc(text, size_t(size));
    }
    if (block == nullptr)
        return capacity >= bytes;  // a shrink that failed leaves a block that is big enough
    text = static_cast<uchar*>(block);
    capacity = uint32(newCapacity);
    allocated = uint32(size);
    return true;
}

// Replacements of transliterateToAscii, sorted by unit.
struct Transliteration {
    uint16 unit;
    char first;
    char second;
};

constexpr Transliteration kTransliterations[] = {
    {0x00AB, '"', 0},   {0x00B4, '\'', 0},  {0x00BB, '"', 0},   {0x00C0, 'A', 0},   {0x00C1, 'A', 0},
    {0x00C2, 'A', 0},   {0x00C3, 'A', 0},   {0x00C4, 'A', 'e'}, {0x00C5, 'A', 0},   {0x00C6, 'A', 0},
    {0x00C7, 'C', 0},   {0x00C8, 'E', 0},   {0x00C9, 'E', 0},   {0x00CA, 'E', 0},   {0x00CB, 'E', 0},
    {0x00CC, 'I', 0},   {0x00CD, 'I', 0},   {0x00CE, 'I', 0},   {0x00CF, 'I', 0},   {0x00D0, 'D', 0},
    {0x00D1, 'N', 0},   {0x00D2, 'O', 0},   {0x00D3, 'O', 0},   {0x00D4, 'O', 0},   {0x00D5, 'O', 0},
    {0x00D6, 'O', 'e'}, {0x00D7, 'X', 0},   {0x00D8, 'O', 0},   {0x00D9, 'U', 0},   {0x00DA, 'U', 0},
    {0x00DB, 'U', 0},   {0x00DC, 'U', 'e'}, {0x00DD, 'Y', 0},   {0x00DF, 's', 's'}, {0x00E0, 'a', 0},
    {0x00E1, 'a', 0},   {0x00E2, 'a', 0},   {0x00E3, 'a', 0},   {0x00E4, 'a', 'e'}, {0x00E5, 'a', 0},
    {0x00E6, 'a', 0},   {0x00E7, 'c', 0},   {0x00E8, 'e', 0},   {0x00E9, 'e', 0},   {0x00EA, 'e', 0},
    {0x00EB, 'e', 0},   {0x00EC, 'i', 0},   {0x00ED, 'i', 0},   {0x00EE, 'i', 0},   {0x00EF, 'i', 0},
    {0x00F1, 'n', 0},   {0x00F2, 'o', 0},   {0x00F3, 'o', 0},   {0x00F4, 'o', 0},   {0x00F5, 'o', 0},
    {0x00F6, 'o', 'e'}, {0x00F8, 'o', 0},   {0x00F9, 'u', 0},   {0x00FA, 'u', 0},   {0x00FB, 'u', 0},
    {0x00FC, 'u', 'e'}, {0x02B9, '\'', 0},  {0x02BA, '"', 0},   {0x02BC, '\'', 0},  {0x02C8, '\'', 0},
    {0x02CB, '`', 0},   {0x0300, '`', 0},   {0x0301, '\'', 0},  {0x030B, '"', 0},   {0x030E, '"', 0},
    {0x2018, '\'', 0},  {0x2019, '\'', 0},  {0x201A, '\'', 0},  {0x201B, '\'', 0},  {0x201C, '"', 0},
    {0x201D, '"', 0},   {0x201E, '"', 0},   {0x201F, '"', 0},   {0x2032, '\'', 0},  {0x2033, '"', 0},
    {0x2034, '\'', 0},  {0x2035, '`', 0},   {0x2036, '"', 0},   {0x2037, '\'', 0},  {0x3003, '"', 0},
    {0x301D, '"', 0},   {0x301E, '"', 0},   {0x301F, '"', 0},   {0xFF02, '"', 0},   {0xFF07, '\'', 0},
};

constexpr int32 kTransliterationCount = int32(sizeof(kTransliterations) / sizeof(kTransliterations[0]));
static_assert(kTransliterationCount == 90, "transliteration table has 90 entries");

constexpr bool transliterationsSorted() {
    for (int32 i = 1; i < kTransliterationCount; ++i)
        if (kTransliterations[i - 1].unit >= kTransliterations[i].unit)
            return false;
    return true;
}
static_assert(transliterationsSorted(), "transliteration table must be sorted");

const Transliteration* findTransliteration(uchar c) {
    int32 low = 0, high = kTransliterationCount - 1;
    while (low <= high) {
        const int32 mid = (low + high) / 2;
        if (kTransliterations[mid].unit == c)
            return &kTransliterations[mid];
        if (kTransliterations[mid].unit < c)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return nullptr;
}

// Operations that need nothing but IString itself, plus the object's interfaces.
class StringBase : public Unknown, public IString, public IStringFormat, public IStringRawAccess {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    virtual tresult assignASCII(const char* text) = 0;
    virtual void clear() = 0;

    IStringTokenizer* tokenize(IString* delimiters, int32 flags) const override {
        return stringTokenize(*this, delimiters, flags);
    }
    uint32 hashCode() const override;
    void transliterateToAscii() override;

    // IStringFormat
    tresult getFloat(double& value) const override { return stringGetFloat(*this, value); }
    tresult getInt(int64& value) const override { return stringGetInt(*this, value); }
    tresult getHex(int64& value) const override { return stringGetHex(*this, value); }
    int32 scanFormat(IString* format, Variant* values, int32 count) const override {
        return stringScanFormat(*this, format, values, count);
    }
    tresult appendInt(int64 value, int32 minDigits) override {
        return stringAppendInt(*this, value, minDigits);
    }
    tresult appendHex(int64 value, int32 minDigits) override {
        return stringAppendHex(*this, value, minDigits);
    }
    tresult appendFloat(double value, int32 decimals) override {
        return stringAppendFloat(*this, value, decimals);
    }
    tresult appendFormat(IString* format, const Variant* arguments, int32 count) override {
        return stringAppendFormat(*this, format, arguments, count);
    }
};

tresult StringBase::queryInterface(const UID& iid, void** object) {
    if (iid == IStringRawAccess::iid) {
        *object = static_cast<IStringRawAccess*>(this);  // answered without a reference
        return kResultOk;
    }
    QUORIX_QUERY_INTERFACE(iid, object, IString)
    QUORIX_QUERY_INTERFACE(iid, object, IStringFormat)
    return Unknown::queryInterface(iid, object);
}

uint32 StringBase::hashCode() const {
    CharData data;
    beginChars(data);
    uint32 h = 0;
    if (data.chars != nullptr)
        for (const uchar* p = data.chars; *p != 0; ++p)
            h = h * 65599u + *p;
    endChars(data);
    return h;
}

void StringBase::transliterateToAscii() {
    constexpr int32 kStackUnits = 2047;
    CharData data;
    beginChars(data);
    const uchar* source = data.chars;
    const int32 n = unitLength(source);
    if (n == 0) {
        endChars(data);
        return;
    }
    uchar stackBuffer[2 * kStackUnits + 1];
    uchar* buffer = stackBuffer;
    if (n > kStackUnits) {
        buffer = static_cast<uchar*>(std::malloc((size_t(n) * 2 + 1) * sizeof(uchar)));
        if (buffer == nullptr) {
            endChars(data);
            return;
        }
    }
    bool changed = false;
    int32 out = 0;
    for (int32 i = 0; i < n; ++i) {
        const uchar c = source[i];
        const Transliteration* t = c < 128 ? nullptr : findTransliteration(c);
        if (t == nullptr) {
            buffer[out++] = c;
            continue;
        }
        buffer[out++] = uchar(t->first);
        if (t->second != 0)
            buffer[out++] = uchar(t->second);
        changed = true;
    }
    buffer[out] = 0;
    endChars(data);
    if (changed)
        assign(buffer, out);
    if (buffer != stackBuffer)
        std::free(buffer);
}

class WindowsString;

// Owns the text block and implements everything but the six operations of WindowsString.
// Its fields from text on are StringTextFields, through which values append units into a
// block with room (see String::append).
class UnicodeString : public StringBase, protected StringTextFields {
public:
    // The block goes with the object's last layer (see ~WindowsString), which knows where the
    // inline units lie.
    ~UnicodeString() override = default;

    // The string object behind an IString of this library; null for null or foreign strings.
    static UnicodeString* fromInterface(IString* string) {
        if (string == nullptr)
            return nullptr;
        void* raw = nullptr;
        if (string->queryInterface(IStringRawAccess::iid, &raw) != kResultOk || raw == nullptr)
            return nullptr;
        return static_cast<UnicodeString*>(
            static_cast<Unknown*>(static_cast<IStringRawAccess*>(raw)->getStringObject()));
    }

    // fromInterface without a call for an object of this object's own class, told by the
    // virtual table behind its IString.
    const UnicodeString* fromInterfaceFast(IString* string) const {
        if (string != nullptr && tableOf(string) == tableOf(this))
            return static_cast<const UnicodeString*>(string);
        return fromInterface(string);
    }

    // The object as its counted base, which String values read the count of.
    void* getStringObject() override { return static_cast<Unknown*>(this); }

    tresult assignASCII(const char* ascii) override;
    void clear() override {
        releaseBlock();
        setLength(0);
    }

    bool isEmpty() const override { return text == nullptr || text[0] == 0; }
    int32 length() const override { return textLength(); }
    uchar charAt(int32 index) const override;
    // The block handed out may be written into until endChars: the length kept so far is
    // dropped and counted again when next needed.
    tresult beginChars(CharData& data) const override {
        data.chars = isEmpty() ? nullptr : text;
        data.reserved = 0;
        forgetLength();
        return kResultOk;
    }
    tresult endChars(CharData& data) const override {
        if (data.chars != nullptr)
            forgetLength();
        data.chars = nullptr;
        data.reserved = 0;
        return kResultOk;
    }
    tresult copyTo(uchar* buffer, int32 count) const override;
    tresult toCString(uint32 encoding, char* buffer, int32 size) const override;
    tresult toLengthPrefixedString(uint32 encoding, uint8* buffer, int32 size) const override;
    int32 compare(IString* other, int32 flags) const override;
    int32 compareChars(const uchar* chars, int32 count) const override;
    int32 indexOf(IString* other, int32 flags) const override;
    IString* substring(int32 start, int32 count) const override;
    const uchar* const* getTextAddress() const override { return &text; }
    tresult assign(const uchar* chars, int32 count) override;
    tresult appendCString(uint32 encoding, const char* bytes, int32 count) override;
    tresult appendLengthPrefixedString(uint32 encoding, const uint8* bytes) override {
        if (bytes == nullptr || bytes[0] == 0)
            return kResultOk;
        return appendCString(encoding, reinterpret_cast<const char*>(bytes + 1), bytes[0]);
    }
    tresult append(const uchar* chars, int32 count) override {
        // Units into a block that keeps them, the way texts are built: some instructions
        // without a stack frame.
        if (count == 1 && chars != nullptr) {
            const int32 n = knownLength.load(std::memory_order_relaxed);
            const uchar c = chars[0];
            if (c != 0 && n > 0 && roomFor(uint64(n) + 1)) {
                text[n] = c;
                text[n + 1] = 0;
                setLength(n + 1);
                return kResultOk;
            }
        } else if (count > 1 && chars != nullptr && chars[0] != 0) {
            const int32 n = knownLength.load(std::memory_order_relaxed);
            // not for units read from the own block
            if (n > 0 && !overlapsBlock(chars, count) && roomFor(uint64(n) + uint64(count))) {
                const int32 copied = copyUnits(text + n, chars, count);
                text[n + copied] = 0;
                setLength(n + copied);
                return kResultOk;
            }
        }
        return appendUnits(chars, count);
    }
    tresult append(IString* other) override;
    tresult appendRepeated(IString* other, int32 count) override;
    tresult insert(int32 index, IString* other) override;
    tresult remove(int32 index, int32 count) override;
    tresult truncate(int32 index) override;
    void trimWhitespace() override;
    void toUppercase() override {
        if (text != nullptr)
            Nls::toUpper(text, length());
    }
    void toLowercase() override {
        if (text != nullptr)
            Nls::toLower(text, length());
    }
    void capitalizeWords() override;
    int32 replaceAll(IString* search, IString* replacement, int32 flags) override;

    uint32 getCapacity() const { return capacity; }
    bool isTextInline() const { return isInline(); }

    // True when the heap block holds units units and the terminator without a
    // reallocation; sets the capacity the growth rule gives for them (see resizeBlock).
    bool roomFor(uint64 units) {
        const uint64 bytes = units * 2 + 2;
        if (capacity > kGeometricFrom)
            return bytes <= capacity;
        const uint64 ruled = (bytes & ~uint64(31)) + 32;
        if (ruled > kGeometricFrom || ruled > allocated)
            return false;
        if (ruled != capacity)
            capacity = uint32(ruled);
        return true;
    }

    // append of units beyond its fast path
    __attribute__((noinline)) tresult appendUnits(const uchar* chars, int32 count);
    // Widens n bytes that hold no 0, one unit each, making room for room units (n or more)
    // behind the text.
    tresult appendBytes(const char* bytes, int32 n, int32 room);
    // Appends n units that hold no 0, making room for room units (n or more) behind the text.
    tresult appendCounted(const uchar* chars, int32 n, int32 room);

    // The own block for a text of units units in place of the current one, its terminator
    // set, when it holds them without a reallocation; null otherwise.
    uchar* reuseUnits(int32 units) {
        if (text == nullptr || units <= 0 || !roomFor(uint64(units)))
            return nullptr;
        text[units] = 0;
        setLength(-1);  // the caller writes the units
        return text;
    }

    // A block for units units in place of an empty text, its terminator set; null when it
    // cannot be made.
    uchar* makeUnits(int32 units) {
        if (text != nullptr || units <= 0 || !makeExactRoom(units))
            return nullptr;
        text[units] = 0;
        setLength(-1);  // the caller writes the units
        return text;
    }

protected:
    // Room for units units and the terminator, for a text that grows.
    bool makeRoom(int64 units) {
        return (units > 0 && roomFor(uint64(units))) || takeInlineUnits(units) ||
               resizeBlock(text, capacity, allocated, units, true, inlineText());
    }
    // A block of exactly the size of the growth rule.
    bool makeExactRoom(int64 units) {
        return takeInlineUnits(units) || resizeBlock(text, capacity, allocated, units, false, inlineText());
    }

    // The units kept inside the object, behind it in the same heap block (inlineBytes bytes;
    // see WindowsString::make).
    uchar* inlineUnits() const;
    // The inline units when the object has any, else null.
    const uchar* inlineText() const { return inlineBytes != 0 ? inlineUnits() : nullptr; }
    bool isInline() const { return inlineBytes != 0 && text == inlineUnits(); }

    // A text without a block takes the inline units when units units and the terminator fit
    // there; the capacity follows the growth rule.
    bool takeInlineUnits(int64 units) {
        if (text != nullptr || units <= 0 || ruledBytes(uint64(units)) > inlineBytes)
            return false;
        text = inlineUnits();
        capacity = uint32(ruledBytes(uint64(units)));
        allocated = inlineBytes;
        return true;
    }

    // Frees a heap block; the text is null afterwards.
    void releaseBlock() {
        if (!isInline())
            std::free(text);
        text = nullptr;
        capacity = 0;
        allocated = 0;
    }

    // Takes over a heap block built elsewhere in place of the current one.
    void adoptBlock(uchar* block, uint32 blockCapacity, uint32 blockAllocated) {
        releaseBlock();
        text = block;
        capacity = blockCapacity;
        allocated = blockAllocated;
    }

    // The number of units before the first 0: kept by every change made through the
    // object, counted again only after raw access to the block.
    int32 textLength() const {
        if (text == nullptr)
            return 0;
        int32 n = knownLength.load(std::memory_order_relaxed);
        if (n < 0) {
            n = unitLength(text);
            knownLength.store(n, std::memory_order_relaxed);
        }
        return n;
    }
    void setLength(int32 n) { knownLength.store(n, std::memory_order_relaxed); }
    void forgetLength() const {
        if (text != nullptr && knownLength.load(std::memory_order_relaxed) >= 0)
            knownLength.store(-1, std::memory_order_relaxed);
    }

    // True when count units from chars on may reach into the own block.
    bool overlapsBlock(const uchar* chars, int32 count) const {
        const auto a = reinterpret_cast<std::uintptr_t>(chars);
        const auto b = reinterpret_cast<std::uintptr_t>(text);
        return a < b + allocated && a + uint64(count) * sizeof(uchar) > b;
    }

    // Unit offset of a pointer into the own block, -1 when it points elsewhere; lets a
    // source read from the own text survive a move of the block.
    int64 offsetInBlock(const uchar* p) const {
        if (text == nullptr || p == nullptr)
            return -1;
        const auto a = reinterpret_cast<std::uintptr_t>(p);
        const auto b = reinterpret_cast<std::uintptr_t>(text);
        return a >= b && a < b + allocated ? int64((a - b) / sizeof(uchar)) : -1;
    }

    static const void* tableOf(const IString* string) {
        const void* table;
        std::memcpy(&table, static_cast<const void*>(string), sizeof table);
        return table;
    }

    // StringTextFields: capacity by the growth rule (see resizeBlock); allocated, the size
    // of the block, is capacity or more; knownLength is atomic because readers on several
    // threads may drop or count it at the same time.
    uint32 inlineBytes : 31 = 0;  // room for units inside the object (see inlineUnits)
    uint32 sourcedBlock : 1 = 0;  // the object's block is a StringBlockSource's
};

// The object the library makes. Objects are made by make only, in one heap block with room
// for inline units behind the object.
class WindowsString final : public UnicodeString {
public:
    // Texts whose block by the growth rule needs at most this many bytes are kept inline.
    static constexpr uint32 kMaxInlineBytes = kGeometricFrom;

    // A new object with one reference and no text; its first text of up to units units goes
    // into its own heap block (none for units <= 0 or beyond kMaxInlineBytes). Null when it
    // cannot be allocated.
    static WindowsString* make(int64 units) {
        const uint32 room =
            units > 0 && ruledBytes(uint64(units)) <= kMaxInlineBytes ? uint32(ruledBytes(uint64(units))) : 0;
        const size_t bytes = sizeof(WindowsString) + room;
        void* memory = nullptr;
        const StringBlockSource* source = threadBlockSource;
        if (source != nullptr)
            memory = source->allocate(source->context, bytes);
        const bool sourced = memory != nullptr;
        if (!sourced)
            memory = std::malloc(bytes);
        if (memory == nullptr)
            return nullptr;
        auto* object = ::new (memory) WindowsString();
        object->inlineBytes = room;
        object->sourcedBlock = sourced;
        return object;
    }
    static void* operator new(size_t) = delete;
    static void operator delete(WindowsString* object, std::destroying_delete_t) {
        const bool sourced = object->sourcedBlock;
        object->~WindowsString();
        if (sourced)
            sourcedBlockFree.load(std::memory_order_relaxed)(object);
        else
            std::free(object);
    }

    // The count of the shared empty string: String values refer to it without counting, so
    // that a reference handed to one and released there never ends it.
    void keepForever() { refCount.store(kForeverCount, std::memory_order_relaxed); }
    static constexpr uint32 kForeverCount = 1u << 30;

    static thread_local const StringBlockSource* threadBlockSource;
    static std::atomic<void (*)(void*)> sourcedBlockFree;
    ~WindowsString() override { releaseBlock(); }

    // See peekStringUnits.
    static bool peekUnits(const IString* string, const uchar*& units, uint32& readable) {
        static const void* const table = [] {
            auto probe = adopt(static_cast<IString*>(make(0)));
            return probe ? tableOf(probe.get()) : nullptr;
        }();
        if (string == nullptr || table == nullptr || tableOf(string) != table)
            return false;
        const auto* object = static_cast<const WindowsString*>(string);
        units = object->isEmpty() ? nullptr : object->text;
        readable = object->capacity / uint32(sizeof(uchar));
        return true;
    }

    IString* clone() const override;
    SystemString createSystemString() const override {
        return text != nullptr ? Nls::allocSystemString(text, -1) : Nls::allocSystemString(u"", 0);
    }
    void releaseSystemString(SystemString s) const override {
        if (s != nullptr)
            Nls::freeSystemString(s);
    }
    bool isNormalized(int32 form) const override {
        return Nls::isNormalized(form, text != nullptr ? text : u"", length());
    }
    tresult appendNative(const wchar_t* native) override;
    tresult normalize(int32 form) override;
};

static_assert(sizeof(WindowsString) % alignof(uint64) == 0, "inline units start at an 8-byte boundary");

thread_local const StringBlockSource* WindowsString::threadBlockSource = nullptr;
std::atomic<void (*)(void*)> WindowsString::sourcedBlockFree{nullptr};

// Behind WindowsString, the one class of objects, whose size it needs.
uchar* UnicodeString::inlineUnits() const {
    return reinterpret_cast<uchar*>(const_cast<WindowsString*>(static_cast<const WindowsString*>(this)) + 1);
}

tresult UnicodeString::assignASCII(const char* ascii) {
    if (ascii == nullptr || ascii[0] == 0)
        return kResultOk;
    const size_t n = std::strlen(ascii);
    if (n > size_t(kMaxUnits))
        return kOutOfMemory;
    const size_t bytes = n * 2 + 2;
    if ((text == nullptr || isInline()) && bytes <= inlineBytes) {
        text = inlineUnits();
        allocated = inlineBytes;
    } else {
        void* block = isInline() ? std::malloc(bytes) : std::realloc(text, bytes);
        if (block == nullptr)
            return kOutOfMemory;
        text = static_cast<uchar*>(block);
        allocated = uint32(bytes);
    }
    capacity = uint32(bytes);
    for (size_t i = 0; i < n; ++i)
        text[i] = uchar(uint8(ascii[i]));
    text[n] = 0;
    setLength(int32(n));
    return kResultOk;
}

uchar UnicodeString::charAt(int32 index) const {
    if (index < 0 || index >= textLength())
        return 0;
    return text[index];
}

tresult UnicodeString::copyTo(uchar* buffer, int32 count) const {
    if (buffer == nullptr || count < 1)
        return kInvalidArgument;
    const int32 n = text != nullptr ? unitLength(text, count - 1) : 0;
    if (n > 0)
        std::memcpy(buffer, text, size_t(n) * sizeof(uchar));
    buffer[n] = 0;
    buffer[count - 1] = 0;
    return kResultOk;
}

tresult UnicodeString::toCString(uint32 encoding, char* buffer, int32 size) const {
    if (!isOutputEncoding(encoding) || buffer == nullptr || size <= 0)
        return kInvalidArgument;
    if (isEmpty()) {
        buffer[0] = 0;
        return kResultOk;
    }
    // ASCII text reads the same in 'ASCI' and UTF-8: copied without the converter when it
    // fits, ending in the two zero bytes the converter leaves. Any other text goes to the
    // converter, which writes the ASCII start copied so far again with the same bytes.
    if (encoding == Encoding::kASCII || encoding == Encoding::kUTF8) {
        int32 n = 0;
        for (; n < size - 1 && text[n] != 0 && text[n] < 0x80; n++)
            buffer[n] = char(text[n]);
        if (text[n] == 0) {
            buffer[n] = 0;
            if (n + 1 < size)
                buffer[n + 1] = 0;
            buffer[size - 1] = 0;
            return kResultOk;
        }
    }
    const int32 written = Nls::fromUnicode(encoding, text, -1, buffer, size);
    buffer[size - 1] = 0;
    if (written <= 0) {
        buffer[0] = 0;  // no half-converted text
        return kOutOfMemory;
    }
    return kResultOk;
}

tresult UnicodeString::toLengthPrefixedString(uint32 encoding, uint8* buffer, int32 size) const {
    if (buffer == nullptr || size <= 0)
        return kInvalidArgument;
    char* bytes = reinterpret_cast<char*>(buffer + 1);
    const tresult result = toCString(encoding, bytes, size - 1);
    if (result != kResultOk) {
        buffer[0] = 0;
        return result;
    }
    // The length byte counts the bytes written, at most 254, and never splits a character.
    const int32 written = int32(std::strlen(bytes));
    buffer[0] = uint8(prefixAtCharBoundary(encoding, buffer + 1, written, 254));
    return kResultOk;
}

int32 UnicodeString::compare(IString* other, int32 flags) const {
    if (other == static_cast<const IString*>(this))
        return 0;
    const UnicodeString* o = fromInterface(other);
    const uchar* otherText = o != nullptr && o->text != nullptr ? o->text : u"";
    return Nls::compare(text != nullptr ? text : u"", -1, otherText, -1, nlsCompareFlags(flags));
}

int32 UnicodeString::compareChars(const uchar* chars, int32 count) const {
    if (chars == nullptr) {
        chars = u"";
        count = -1;
    }
    return Nls::compare(text != nullptr ? text : u"", -1, chars, count < 0 ? -1 : count, 0);
}

int32 UnicodeString::indexOf(IString* other, int32 flags) const {
    if (isEmpty())
        return -1;
    const UnicodeString* o = fromInterface(other);
    if (o == nullptr || o->isEmpty())
        return -1;
    return Nls::find(text, -1, o->text, -1, (flags & StringFlags::kIgnoreCase) ? Nls::kIgnoreCase : 0,
                     (flags & StringFlags::kFromEnd) != 0);
}

tresult UnicodeString::assign(const uchar* chars, int32 count) {
    if (count == 0 || chars == nullptr || chars[0] == 0) {
        clear();
        return kResultOk;
    }
    const int32 n = count < 0 ? unitLength(chars) : unitLength(chars, count);
    if (count < 0)
        count = n;
    if (text == nullptr || textLength() < count) {
        const int64 offset = offsetInBlock(chars);
        if (!makeRoom(count))
            return kOutOfMemory;
        if (offset >= 0)
            chars = text + offset;
    }
    std::memmove(text, chars, size_t(n) * sizeof(uchar));
    text[n] = 0;
    text[count] = 0;
    setLength(n);
    return kResultOk;
}

tresult UnicodeString::appendUnits(const uchar* chars, int32 count) {
    if (isEmpty())
        return assign(chars, count);
    if (count == 0 || chars == nullptr || chars[0] == 0)
        return kResultOk;
    const int32 n = count < 0 ? unitLength(chars) : unitLength(chars, count);
    return appendCounted(chars, n, count < 0 ? n : count);
}

tresult UnicodeString::appendCounted(const uchar* chars, int32 n, int32 room) {
    const int32 oldLength = textLength();
    if (int64(oldLength) + room > kMaxUnits)
        return kOutOfMemory;
    const int64 offset = offsetInBlock(chars);
    if (!makeRoom(int64(oldLength) + room))
        return kOutOfMemory;
    if (offset >= 0)
        chars = text + offset;
    std::memmove(text + oldLength, chars, size_t(n) * sizeof(uchar));
    text[oldLength + n] = 0;
    setLength(oldLength + n);
    return kResultOk;
}

tresult UnicodeString::append(IString* other) {
    const UnicodeString* o = fromInterfaceFast(other);
    if (o == nullptr || o->isEmpty())
        return kResultOk;
    const int32 n = o->textLength();
    // Another object's block never overlaps this one's.
    const int32 oldLength = knownLength.load(std::memory_order_relaxed);
    if (o != this && oldLength > 0 && roomFor(uint64(oldLength) + uint64(n))) {
        std::memcpy(text + oldLength, o->text, size_t(n) * sizeof(uchar));
        text[oldLength + n] = 0;
        setLength(oldLength + n);
        return kResultOk;
    }
    return appendCounted(o->text, n, n);
}

tresult UnicodeString::appendRepeated(IString* other, int32 count) {
    if (count <= 0)
        return kResultOk;
    const UnicodeString* o = fromInterface(other);
    if (o == nullptr || o->isEmpty())
        return kResultOk;
    const uchar* source = o->text;
    const int32 n = o->textLength();
    const int32 oldLength = textLength();
    const int64 total = int64(oldLength) + int64(n) * count;
    if (total > kMaxUnits)
        return kOutOfMemory;
    const int64 offset = offsetInBlock(source);
    if (!makeRoom(total))
        return kOutOfMemory;
    if (offset >= 0)
        source = text + offset;
    for (int32 i = 0; i < count; ++i)
        std::memcpy(text + oldLength + int64(i) * n, source, size_t(n) * sizeof(uchar));
    text[total] = 0;
    setLength(int32(total));
    return kResultOk;
}

tresult UnicodeString::insert(int32 index, IString* other) {
    const UnicodeString* o = fromInterface(other);
    if (o == nullptr)
        return kInvalidArgument;
    if (isEmpty())
        return assign(o->text, -1);
    if (o->isEmpty() || index < 0)
        return kResultOk;
    const int32 oldLength = textLength();
    if (index >= oldLength)
        return append(o->text, o->textLength());
    const int32 n = o->textLength();
    if (int64(oldLength) + n > kMaxUnits)
        return kOutOfMemory;
    // Inserting the string into itself: the units are taken from a copy.
    uchar* copy = nullptr;
    const uchar* source = o->text;
    if (o == this) {
        copy = static_cast<uchar*>(std::malloc(size_t(n) * sizeof(uchar)));
        if (copy == nullptr)
            return kOutOfMemory;
        std::memcpy(copy, text, size_t(n) * sizeof(uchar));
        source = copy;
    }
    if (!makeRoom(int64(oldLength) + n)) {
        std::free(copy);
        return kOutOfMemory;
    }
    std::memmove(text + index + n, text + index, size_t(oldLength - index + 1) * sizeof(uchar));
    std::memcpy(text + index, source, size_t(n) * sizeof(uchar));
    std::free(copy);
    setLength(oldLength + n);
    return kResultOk;
}

tresult UnicodeString::remove(int32 index, int32 count) {
    if (index < 0)
        return kResultOk;
    const int32 oldLength = textLength();
    if (count < 0)
        count = oldLength - index;
    if (count > 0 && int64(index) + count <= oldLength) {
        std::memmove(text + index, text + index + count,
                     size_t(oldLength - index - count + 1) * sizeof(uchar));
        setLength(oldLength - count);
    }
    return kResultOk;
}

tresult UnicodeString::truncate(int32 index) {
    if (index < 0 || index >= textLength())
        return kInvalidArgument;
    text[index] = 0;
    setLength(index);
    return kResultOk;
}

void UnicodeString::trimWhitespace() {
    const int32 n = textLength();
    int32 start = 0;
    while (start < n && isTrimmedSpace(text[start]))
        ++start;
    int32 end = n;
    while (end > start && isTrimmedSpace(text[end - 1]))
        --end;
    if (start == 0 && end == n)
        return;
    std::memmove(text, text + start, size_t(end - start) * sizeof(uchar));
    text[end - start] = 0;
    setLength(end - start);
}

void UnicodeString::capitalizeWords() {
    if (text == nullptr)
        return;
    uchar previous = u' ';
    for (uchar* p = text; *p != 0; ++p) {
        if (Nls::isLower(*p) && !Nls::isAlpha(previous))
            *p = Nls::toUpper(*p);
        previous = *p;
    }
}

int32 UnicodeString::replaceAll(IString* search, IString* replacement, int32 flags) {
    const UnicodeString* s = fromInterface(search);
    const UnicodeString* r = fromInterface(replacement);
    if (s == nullptr || r == nullptr || isEmpty() || s->isEmpty())
        return 0;
    const int nlsFlags = (flags & StringFlags::kIgnoreCase) ? Nls::kIgnoreCase : 0;
    int32 matchLength = 0;
    int32 position = Nls::find(text, -1, s->text, -1, nlsFlags, false, &matchLength);
    if (position < 0)
        return 0;

    // Work from a copy of the unchanged text (search and replacement may be this string)
    // and build the result in a new block, so that a failure leaves the text as it was.
    const int32 n = textLength();
    uchar* original = static_cast<uchar*>(std::malloc((size_t(n) + 1) * sizeof(uchar)));
    if (original == nullptr)
        return 0;
    std::memcpy(original, text, (size_t(n) + 1) * sizeof(uchar));
    const uchar* searchText = s == this ? original : s->text;
    const uchar* replaceText = r == this ? original : r->text;
    const int32 searchLength = unitLength(searchText);
    const int32 replaceLength = unitLength(replaceText);

    uchar* result = nullptr;
    uint32 resultCapacity = 0;
    uint32 resultAllocated = 0;
    int32 resultLength = 0;
    bool ok = true;
    auto add = [&](const uchar* units, int32 count) {
        if (!ok || count <= 0)
            return;
        if (!resizeBlock(result, resultCapacity, resultAllocated, int64(resultLength) + count, true)) {
            ok = false;
            return;
        }
        std::memcpy(result + resultLength, units, size_t(count) * sizeof(uchar));
        resultLength += count;
        result[resultLength] = 0;
    };

    int32 replaced = 0;
    int32 from = 0;
    while (position >= 0 && ok) {
        add(original + from, position - from);
        add(replaceText, replaceLength);
        ++replaced;
        // Continue behind the matched text (whose length may differ from the search text's).
        from = position + (matchLength > 0 ? matchLength : searchLength);
        if (from >= n)
            break;
        const int32 next =
            Nls::find(original + from, n - from, searchText, searchLength, nlsFlags, false, &matchLength);
        position = next < 0 ? -1 : from + next;
    }
    if (from < n)
        add(original + from, n - from);
    std::free(original);
    if (!ok) {
        std::free(result);
        return 0;
    }
    adoptBlock(result, resultCapacity, resultAllocated);
    setLength(resultLength);
    return replaced;
}

tresult UnicodeString::appendCString(uint32 encoding, const char* bytes, int32 count) {
    if (count == 0 || bytes == nullptr || bytes[0] == 0)
        return kResultOk;
    if (encoding == Encoding::kASCII) {
        if (count < 0) {
            const size_t n = std::strlen(bytes);
            if (n > size_t(kMaxUnits))
                return kOutOfMemory;
            return appendBytes(bytes, int32(n), int32(n));
        }
        return appendBytes(bytes, int32(strnlen(bytes, size_t(count))), count);
    }
    // ASCII reads the same in UTF-8, one unit per byte: no converter needed.
    if (encoding == Encoding::kUTF8 && count >= -1) {
        const size_t n = count < 0 ? std::strlen(bytes) : size_t(count);
        if (n <= size_t(kMaxUnits) && isASCII(bytes, n))
            return appendBytes(bytes, count < 0 ? int32(n) : int32(strnlen(bytes, n)), int32(n));
    }
    const int32 oldLength = textLength();
    if (!isInputEncoding(encoding))
        return kInvalidArgument;
    if (count < -1)
        return kUnexpected;
    int32 needed = Nls::toUnicode(encoding, bytes, count, nullptr, 0);
    if (count == -1)
        --needed;  // the converter counted the terminator
    if (needed < 1)
        return kUnexpected;
    if (!makeRoom(int64(oldLength) + needed))
        return kOutOfMemory;
    const int32 room = int32(capacity / sizeof(uchar)) - oldLength;
    int32 written = Nls::toUnicode(encoding, bytes, count, text + oldLength, room);
    if (count == -1 && written > 0)
        --written;
    if (written <= 0) {
        text[oldLength] = 0;
        setLength(oldLength);
        return kResultFalse;
    }
    text[oldLength + written] = 0;
    setLength(oldLength + unitLength(text + oldLength, written));  // the bytes may hold a NUL
    return kResultOk;
}

tresult UnicodeString::appendBytes(const char* bytes, int32 n, int32 room) {
    const int32 oldLength = textLength();
    if (!makeRoom(int64(oldLength) + room))
        return kOutOfMemory;
    uchar* out = text + oldLength;
    for (int32 i = 0; i < n; ++i)
        out[i] = uchar(uint8(bytes[i]));
    out[n] = 0;
    setLength(oldLength + n);
    return kResultOk;
}

IString* UnicodeString::substring(int32 start, int32 count) const {
    if (count == 0 || start < 0)
        return nullptr;
    const int32 n = textLength();
    if (start >= n)
        return nullptr;
    // A count beyond the end gives the rest; the new block is sized for what is copied.
    if (count < 0 || count > n - start)
        count = n - start;
    auto* result = WindowsString::make(count);
    auto string = adopt<IString>(result);
    if (result == nullptr || result->assign(text + start, count) != kResultOk)
        return nullptr;
    return string.detach();
}

IString* WindowsString::clone() const {
    // A clone of an empty text is how values begin a text of their own: it gets the room
    // of the smallest block inline.
    const int32 n = isEmpty() ? 0 : textLength();
    WindowsString* result = make(n > 0 ? n : 1);
    if (result == nullptr)
        return nullptr;
    if (n > 0) {
        if (result->makeExactRoom(n)) {
            std::memcpy(result->text, text, (size_t(n) + 1) * sizeof(uchar));
            result->setLength(n);
        }
    }
    return result;
}

tresult WindowsString::appendNative(const wchar_t* native) {
    if (native == nullptr || native[0] == 0)
        return kResultOk;
    // wchar_t holds UTF-32 here: code points above U+FFFF become surrogate pairs, values
    // that are no Unicode scalar value become U+FFFD.
    int64 units = 0;
    for (const wchar_t* p = native; *p != 0; ++p) {
        const uint32 c = uint32(*p);
        units += c >= 0x10000 && c <= 0x10FFFF ? 2 : 1;
    }
    const int32 oldLength = textLength();
    if (oldLength + units > kMaxUnits || !makeRoom(oldLength + units))
        return kOutOfMemory;
    uchar* out = text + oldLength;
    for (const wchar_t* p = native; *p != 0; ++p) {
        const uint32 c = uint32(*p);
        if (c >= 0x10000 && c <= 0x10FFFF) {
            *out++ = uchar(0xD800 + ((c - 0x10000) >> 10));
            *out++ = uchar(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else if (c >= 0x10000 || (c >= 0xD800 && c <= 0xDFFF)) {
            *out++ = 0xFFFD;
        } else {
            *out++ = uchar(c);
        }
    }
    *out = 0;
    setLength(int32(out - text));
    return kResultOk;
}

tresult WindowsString::normalize(int32 form) {
    if (isEmpty())
        return kResultOk;
    const int32 n = textLength();
    const int32 needed = Nls::normalize(form, text, n, nullptr, 0);
    if (needed <= 0)
        return kResultFailed;
    // Written into a block of its own, taken over when it worked. The estimate may be too
    // small; retry with larger blocks.
    uchar* result = nullptr;
    uint32 resultCapacity = 0;
    uint32 resultAllocated = 0;
    int64 units = needed;
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (units > kMaxUnits || !resizeBlock(result, resultCapacity, resultAllocated, units))
            break;
        const int32 room = int32(resultCapacity / sizeof(uchar)) - 1;
        const int32 written = Nls::normalize(form, text, n, result, room);
        if (written > 0 && written <= room) {
            result[written] = 0;
            adoptBlock(result, resultCapacity, resultAllocated);
            setLength(unitLength(text));
            return kResultOk;
        }
        // A negative answer tells the length needed.
        units = written < 0 && -int64(written) > units ? -int64(written) : units * 2;
    }
    std::free(result);
    setLength(n);
    return kResultFailed;
}

}  // namespace

IString* createStringObject() {
    return WindowsString::make(0);
}

const StringBlockSource* setStringBlockSource(const StringBlockSource* source) {
    if (source != nullptr)
        WindowsString::sourcedBlockFree.store(source->free, std::memory_order_relaxed);
    const StringBlockSource* previous = WindowsString::threadBlockSource;
    WindowsString::threadBlockSource = source;
    return previous;
}

IString* createSharedEmptyString() {
    WindowsString* object = WindowsString::make(0);
    if (object != nullptr)
        object->keepForever();
    return object;
}

IString* createStringObject(int32 units, uchar*& chars) {
    auto* object = WindowsString::make(units);
    auto string = adopt<IString>(object);
    chars = object != nullptr ? object->makeUnits(units) : nullptr;
    if (chars == nullptr)
        return nullptr;
    return string.detach();
}

IString* createStringFromUnits(const uchar* chars, int32 count) {
    const int32 n = chars == nullptr || count == 0 ? 0 : count < 0 ? unitLength(chars) : unitLength(chars, count);
    WindowsString* object = WindowsString::make(n);
    if (object != nullptr && n > 0 && object->appendCounted(chars, n, n) != kResultOk) {
        object->release();
        return nullptr;
    }
    return object;
}

tresult assignASCII(IString* string, const char* text) {
    UnicodeString* object = UnicodeString::fromInterface(string);
    return object != nullptr ? object->assignASCII(text) : kInvalidArgument;
}

uchar* reuseStringObject(IString* string, int32 units) {
    UnicodeString* object = UnicodeString::fromInterface(string);
    if (object == nullptr || !object->isSoleHolder())
        return nullptr;
    return object->reuseUnits(units);
}

const uchar* getStringChars(IString* string) {
    const UnicodeString* object = UnicodeString::fromInterface(string);
    if (object == nullptr)
        return nullptr;
    CharData data;
    object->beginChars(data);
    return data.chars;
}

bool isTextInline(IString* string) {
    const UnicodeString* object = UnicodeString::fromInterface(string);
    return object != nullptr && object->isTextInline();
}

bool peekStringUnits(const IString* string, const uchar*& units, uint32& readable) {
    return WindowsString::peekUnits(string, units, readable);
}

uint32 getStringCapacity(IString* string) {
    const UnicodeString* object = UnicodeString::fromInterface(string);
    return object != nullptr ? object->getCapacity() : 0;
}

}  // namespace Quorix
