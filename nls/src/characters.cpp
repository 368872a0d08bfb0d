// Per-unit case mapping and classification, and normalisation.
#include "nls/nls.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>

namespace Nls {
namespace {

// Simple case mappings of BMP units stay in the BMP; a surrogate unit maps to itself.
char16_t unitOf(UChar32 mapped, char16_t original) {
    // ICU answers with a 32-bit code point, so the range check keeps the cast from cutting off
    // high bits.
    return mapped >= 0 && mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : original;
}

// These instances are shared and owned by ICU, so callers must not close them.
const UNormalizer2* normalizerFor(int form, UErrorCode* status) {
    switch (form) {
        case 1:
            return unorm2_getNFDInstance(status);
        case 2:
            return unorm2_getNFKCInstance(status);
        case 3:
            return unorm2_getNFKDInstance(status);
        default:
            return unorm2_getNFCInstance(status);
    }
}

}  // namespace

char16_t toUpper(char16_t c) {
    // The simple mapping gives one code point for one, so U+00DF stays as it is instead of growing
    // into two letters.
    return unitOf(u_toupper(c), c);
}
char16_t toLower(char16_t c) {
    return unitOf(u_tolower(c), c);
}

// Works in place. A negative length does nothing here; it does not mean zero-terminated.
void toUpper(char16_t* text, int32_t length) {
    if (text == nullptr)
        return;
    for (int32_t i = 0; i < length; ++i)
        text[i] = toUpper(text[i]);
}

void toLower(char16_t* text, int32_t length) {
    if (text == nullptr)
        return;
    for (int32_t i = 0; i < length; ++i)
        text[i] = toLower(text[i]);
}

bool isAlpha(char16_t c) {
    return u_isalpha(c);
}
bool isAlphaNumeric(char16_t c) {
    return u_isalnum(c);
}
bool isLower(char16_t c) {
    return u_islower(c);
}
bool isUpper(char16_t c) {
    return u_isupper(c);
}
bool isSpace(char16_t c) {
    return u_isUWhiteSpace(c);
}
bool isDigit(char16_t c) {
    // Only category Nd counts: U+0663 is a digit, superscript two (U+00B2) is not.
    return u_charType(c) == U_DECIMAL_DIGIT_NUMBER;
}

int32_t normalize(int form, const char16_t* source, int32_t sourceLength, char16_t* destination,
                  int32_t capacity) {
    if (source == nullptr)
        return 0;
    // ICU accepts only -1 as the mark for zero-terminated text and rejects other negative lengths.
    if (sourceLength < 0)
        sourceLength = -1;
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* normalizer = normalizerFor(form, &status);
    if (U_FAILURE(status))
        return 0;
    // With a destination too small (or no room at all) the answer is minus the length needed.
    const bool measure = destination == nullptr;
    // ICU takes a null buffer with capacity 0 as a request for the length; measure remembers which
    // case it was, for the sign below.
    if (measure || capacity <= 0) {
        destination = nullptr;
        capacity = 0;
    }
    const int32_t length = unorm2_normalize(normalizer, source, sourceLength, destination, capacity, &status);
    // On overflow ICU still returns the full length. U+00E9 in form D needs 2 units: a null
    // destination gives 2, a capacity of 1 gives -2. An exact fit without room for the terminator
    // is only a warning, so it returns 2.
    if (status == U_BUFFER_OVERFLOW_ERROR)
        return measure ? length : -length;
    return U_FAILURE(status) ? 0 : length;
}

bool isNormalized(int form, const char16_t* source, int32_t sourceLength) {
    if (source == nullptr)
        return true;
    if (sourceLength < 0)
        sourceLength = -1;
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* normalizer = normalizerFor(form, &status);
    if (U_FAILURE(status))
        return false;
    const bool result = unorm2_isNormalized(normalizer, source, sourceLength, &status);
    // The answer counts only if the call succeeded; a failed check reports false.
    return U_SUCCESS(status) && result;
}

}  // namespace Nls
