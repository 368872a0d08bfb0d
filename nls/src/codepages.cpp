// Conversions between UTF-16 and the 8-bit encodings named by four-character ids.
#include "nls/nls.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <climits>
#include <cstring>

namespace Nls {
namespace {

constexpr uint32_t fourCharCode(const char (&id)[5]) {
    return static_cast<uint32_t>(static_cast<unsigned char>(id[0])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(id[1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(id[2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(id[3]));
}

struct CodePage {
    uint32_t id;
    int slot;  // converter cache slot; 'Syst' shares the one of 'ANSI'
};

constexpr int kSlotCount = 7;
constexpr int kUtf8Slot = 6;
constexpr const char* kConverterNames[kSlotCount] = {"US-ASCII",  "ISO-8859-1",  "windows-1252", "IBM437",
                                                     "macintosh", "windows-31j", "UTF-8"};

constexpr CodePage kCodePages[] = {
    {fourCharCode("ASCI"), 0}, {fourCharCode("Lat1"), 1}, {fourCharCode("ANSI"), 2},
    {fourCharCode("C437"), 3}, {fourCharCode("MacR"), 4}, {fourCharCode("SJIS"), 5},
    {fourCharCode("UTF8"), 6}, {fourCharCode("Syst"), 2},
};

int slotOf(uint32_t encoding) {
    for (const CodePage& page : kCodePages)
        if (page.id == encoding)
            return page.slot;
    return -1;
}

// Converters keep conversion state, so each thread opens its own, once per encoding.
struct Converters {
    UConverter* table[kSlotCount] = {};

    ~Converters() {
        for (UConverter* converter : table)
            ucnv_close(converter);
    }

    UConverter* get(int slot) {
        if (table[slot] != nullptr)
            return table[slot];
        UErrorCode status = U_ZERO_ERROR;
        UConverter* converter = ucnv_open(kConverterNames[slot], &status);
        // Characters a code page cannot hold become '?'; UTF-8 keeps its own substitute,
        // the bytes of U+FFFD, for unpaired surrogates.
        if (U_SUCCESS(status) && slot != kUtf8Slot)
            ucnv_setSubstChars(converter, "?", 1, &status);
        if (U_FAILURE(status)) {
            ucnv_close(converter);
            return nullptr;
        }
        table[slot] = converter;
        return converter;
    }
};

thread_local Converters converters;

// Applies the counting convention: -1 means zero-terminated with the terminator counted;
// 0 and other negative lengths are refused (-1 returned).
template <typename Unit>
int32_t countedLength(const Unit* source, int32_t length) {
    if (source == nullptr || length == 0 || length < -1)
        return -1;
    if (length > 0)
        return length;
    size_t n = 0;
    while (source[n] != 0)
        ++n;
    return n < static_cast<size_t>(INT32_MAX) ? static_cast<int32_t>(n + 1) : -1;
}

// One conversion through the thread's converter for the encoding (ucnv_toUChars or
// ucnv_fromUChars): without a destination it answers the length the result needs.
template <typename Source, typename Target>
int32_t convert(int32_t (*function)(UConverter*, Target*, int32_t, const Source*, int32_t, UErrorCode*),
                uint32_t encoding, const Source* source, int32_t sourceLength, Target* destination,
                int32_t capacity) {
    const int slot = slotOf(encoding);
    sourceLength = countedLength(source, sourceLength);
    if (slot < 0 || sourceLength < 0)
        return 0;
    if (destination == nullptr)
        capacity = 0;
    else if (capacity <= 0)
        return 0;
    UConverter* converter = converters.get(slot);
    if (converter == nullptr)
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = function(converter, destination, capacity, source, sourceLength, &status);
    if (destination == nullptr && status == U_BUFFER_OVERFLOW_ERROR)
        return length;
    return U_SUCCESS(status) ? length : 0;
}

}  // namespace

bool isCodePageEncoding(uint32_t encoding) {
    return slotOf(encoding) >= 0;
}

int32_t toUnicode(uint32_t encoding, const char* source, int32_t sourceLength, char16_t* destination,
                  int32_t capacity) {
    return convert(ucnv_toUChars, encoding, source, sourceLength, destination, capacity);
}

int32_t fromUnicode(uint32_t encoding, const char16_t* source, int32_t sourceLength, char* destination,
                    int32_t capacity) {
    return convert(ucnv_fromUChars, encoding, source, sourceLength, destination, capacity);
}

}  // namespace Nls
