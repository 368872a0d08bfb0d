// Comparison and search with the root collation.
#include "nls/nls.h"

#include <unicode/ucol.h>
#include <unicode/usearch.h>

#include <cstring>

namespace Nls {
namespace {

int32_t unitCount(const char16_t* text, int32_t length) {
    if (text == nullptr)
        return 0;
    if (length >= 0)
        return length;
    int32_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

// Index into the collator table: bit 0 ignore case, bit 1 ignore diacritics.
int collatorIndex(int flags) {
    return ((flags & kIgnoreCase) ? 1 : 0) | ((flags & kIgnoreDiacritics) ? 2 : 0);
}

// The four root collators, built once and afterwards used only through const calls.
// They are never closed: searchers cached per thread may refer to them up to exit.
struct Collators {
    UCollator* table[4] = {};

    Collators() {
        static constexpr UCollationStrength kStrength[4] = {UCOL_TERTIARY, UCOL_SECONDARY, UCOL_PRIMARY,
                                                            UCOL_PRIMARY};
        for (int i = 0; i < 4; ++i) {
            UErrorCode status = U_ZERO_ERROR;
            UCollator* collator = ucol_open("", &status);
            if (U_FAILURE(status)) {
                ucol_close(collator);
                continue;
            }
            ucol_setStrength(collator, kStrength[i]);
            if (i == 2)
                ucol_setAttribute(collator, UCOL_CASE_LEVEL, UCOL_ON, &status);
            if (U_FAILURE(status)) {
                ucol_close(collator);
                continue;
            }
            table[i] = collator;
        }
    }
};

const UCollator* collatorFor(int flags) {
    static const Collators collators;
    return collators.table[collatorIndex(flags)];
}

// One string searcher per collator and thread, reset to each call's text and pattern.
struct Searchers {
    UStringSearch* table[4] = {};

    ~Searchers() {
        for (UStringSearch* search : table)
            usearch_close(search);
    }

    void drop(int index) {
        usearch_close(table[index]);
        table[index] = nullptr;
    }
};

thread_local Searchers searchers;

}  // namespace

int compare(const char16_t* a, int32_t aLength, const char16_t* b, int32_t bLength, int flags) {
    aLength = unitCount(a, aLength);
    bLength = unitCount(b, bLength);
    if (aLength == bLength && (aLength == 0 || std::memcmp(a, b, sizeof(char16_t) * aLength) == 0))
        return 0;
    if (aLength == 0)
        a = u"";
    if (bLength == 0)
        b = u"";

    const UCollator* collator = collatorFor(flags);
    if (collator == nullptr) {
        // No collation data: plain unit order.
        const int32_t common = aLength < bLength ? aLength : bLength;
        for (int32_t i = 0; i < common; ++i)
            if (a[i] != b[i])
                return a[i] < b[i] ? -1 : 1;
        return aLength < bLength ? -1 : 1;
    }
    switch (ucol_strcoll(collator, a, aLength, b, bLength)) {
        case UCOL_LESS:
            return -1;
        case UCOL_EQUAL:
            return 0;
        default:
            return 1;
    }
}

int32_t find(const char16_t* text, int32_t textLength, const char16_t* pattern, int32_t patternLength,
             int flags, bool fromEnd, int32_t* matchLength) {
    if (matchLength != nullptr)
        *matchLength = 0;
    textLength = unitCount(text, textLength);
    patternLength = unitCount(pattern, patternLength);
    if (textLength == 0 || patternLength == 0)
        return -1;
    const UCollator* collator = collatorFor(flags);
    if (collator == nullptr)
        return -1;

    const int index = collatorIndex(flags);
    UErrorCode status = U_ZERO_ERROR;
    UStringSearch*& search = searchers.table[index];
    if (search == nullptr) {
        search =
            usearch_openFromCollator(pattern, patternLength, text, textLength, collator, nullptr, &status);
        if (U_FAILURE(status)) {
            searchers.drop(index);
            return -1;
        }
    } else {
        usearch_setText(search, text, textLength, &status);
        usearch_setPattern(search, pattern, patternLength, &status);
        if (U_FAILURE(status)) {
            searchers.drop(index);
            return -1;
        }
    }

    // String search matches by strength alone and ignores the case level, so when only
    // diacritics are ignored each candidate is checked again, overlapping ones included.
    const bool checkCase = index == 2;
    usearch_setAttribute(search, USEARCH_OVERLAP, checkCase ? USEARCH_ON : USEARCH_OFF, &status);
    int32_t position = fromEnd ? usearch_last(search, &status) : usearch_first(search, &status);
    while (U_SUCCESS(status) && position != USEARCH_DONE) {
        const int32_t length = usearch_getMatchedLength(search);
        if (!checkCase || compare(text + position, length, pattern, patternLength, flags) == 0) {
            if (matchLength != nullptr)
                *matchLength = length;
            return position;
        }
        position = fromEnd ? usearch_previous(search, &status) : usearch_next(search, &status);
    }
    if (U_FAILURE(status))
        searchers.drop(index);
    return -1;
}

}  // namespace Nls
