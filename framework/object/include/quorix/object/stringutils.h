// Small helpers over String: four-character codes, a joiner that lists items up to a
// limit, a character filter, a token scanner and the text form of a new unique id.
#pragma once

#include "quorix/strings.h"

namespace Quorix {

// The bytes of code from the most significant down, zero bytes skipped, each byte taken
// as a signed 8-bit value (0x73656C65: "sele"; 0x00414200: "AB"; 0x80: U+FF80).
String fourCCToString(int32 code);

// A new unique id from the system library, in its text form.
String createUIDString();
// The low bytes of the first four units, the first in the most significant place of
// those used ("sele": 0x73656C65; "AB": 0x4142; "": 0).
int32 stringToFourCC(const String& text);

// Keeps only the units for which the predicate answers true.
using CharPredicate = bool (*)(uchar c);
String filterChars(const String& text, CharPredicate predicate);

// Appends items to a target String, separated, up to maxCount items; the item after
// those gets the separator and the ellipsis instead, later ones nothing. With maxCount
// 3, ", " and "..." the items a to e give "a, b, c, ..."; count() tells how many came.
class StringJoiner {
public:
    StringJoiner(String& target, int32 maxCount, const String& separator, const String& ellipsis)
        : maxCount(maxCount), separator(separator), ellipsis(ellipsis), target(&target) {}

    void add(const String& item);
    int32 count() const { return itemCount; }

private:
    int32 maxCount;
    String separator;
    String ellipsis;
    String* target;
    int32 itemCount = 0;
};

// Reads expected tokens from the start of a text onwards.
class StringScanner {
public:
    explicit StringScanner(const String& text) : text(text) {}

    // When the text continues with token (case-sensitive), moves past it and answers
    // true; else answers false and stays.
    bool skipToken(const String& token);
    int32 getPosition() const { return position; }

private:
    String text;
    int32 position = 0;
};

}  // namespace Quorix
