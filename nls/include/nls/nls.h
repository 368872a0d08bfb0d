// National-language services: collation, search, per-unit case mapping and classification,
// normalisation, code-page conversion and counted UTF-16 blocks. Backed by ICU.
#pragma once

#include <cstdint>

namespace Nls {

// Comparison flags.
constexpr int kIgnoreCase = 1;
constexpr int kIgnoreDiacritics = 4;

// Compares two texts with the invariant (root) collation. Lengths of -1 mean
// zero-terminated. flags 0: tertiary strength; 1: secondary; 4: primary with the case
// level on; 1|4: primary. Identical unit sequences answer 0 without consulting ICU.
// Returns -1, 0 or 1.
int compare(const char16_t* a, int32_t aLength, const char16_t* b, int32_t bLength, int flags);

// Searches text for pattern with the same collation (flags as for compare).
// Returns the unit index of the first match (or the last one when fromEnd) or -1;
// matchLength receives the length of the matched text when not null.
int32_t find(const char16_t* text, int32_t textLength, const char16_t* pattern, int32_t patternLength,
             int flags, bool fromEnd, int32_t* matchLength = nullptr);

// Per-unit simple case mapping and classification (lengths never change).
char16_t toUpper(char16_t c);
char16_t toLower(char16_t c);
void toUpper(char16_t* text, int32_t length);
void toLower(char16_t* text, int32_t length);
bool isAlpha(char16_t c);
bool isAlphaNumeric(char16_t c);
bool isLower(char16_t c);
bool isUpper(char16_t c);
bool isSpace(char16_t c);  // Unicode White_Space, so U+00A0 counts
bool isDigit(char16_t c);  // decimal digit (general category Nd)

// Normalisation forms: 0 C, 1 D, 2 KC, 3 KD (others: C).
// normalize writes into destination (capacity units) and returns the number of units of
// the result, or with a null destination only the number needed; <= 0 on failure (minus
// the number needed when the destination is too small). A sourceLength below 0 means
// zero-terminated; the terminator is not counted, but written when room is left.
int32_t normalize(int form, const char16_t* source, int32_t sourceLength, char16_t* destination,
                  int32_t capacity);
bool isNormalized(int form, const char16_t* source, int32_t sourceLength);

// Code pages, named by four-character encoding ids ('ASCI', 'Lat1', 'ANSI', 'C437',
// 'MacR', 'SJIS', 'UTF8', 'Syst'; 'Syst' is windows-1252).
bool isCodePageEncoding(uint32_t encoding);

// 8-bit text to UTF-16. A sourceLength of -1 counts the terminator (as the result does).
// With a null destination returns the units needed; otherwise the units written, 0 when
// they do not fit. Invalid sequences become U+FFFD (or the converter's substitute).
// Returns 0 for an unsupported encoding.
int32_t toUnicode(uint32_t encoding, const char* source, int32_t sourceLength, char16_t* destination,
                  int32_t capacity);

// UTF-16 to 8-bit text; unmappable characters become '?', unpaired surrogates in UTF-8 the
// bytes of U+FFFD. A sourceLength of -1 counts the terminator. With a null destination
// returns the bytes needed; otherwise the bytes written, 0 when they do not fit.
int32_t fromUnicode(uint32_t encoding, const char16_t* source, int32_t sourceLength, char* destination,
                    int32_t capacity);

// Counted UTF-16 blocks: a length prefix and a terminated copy of the units. The prefix
// counts bytes, as a BSTR's does; a null text gives an empty block (null only when out
// of memory).
char16_t* allocSystemString(const char16_t* text, int32_t length = -1);
int32_t systemStringLength(const char16_t* s);
void freeSystemString(char16_t* s);

}  // namespace Nls
