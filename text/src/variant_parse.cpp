// ParseVariantString: turns a text into an integer, a double or (failing both) a string.
#include "quorix/quorixtext.h"

namespace Quorix {

namespace {

bool isDigitUnit(uchar c) {
    return c >= u'0' && c <= u'9';
}

// Whether the number that getInt reads from chars (one optional '-', then digits) lies
// outside the 64-bit range, where getInt would wrap.
bool integerOverflows(const uchar* chars) {
    bool negative = *chars == u'-';
    if (negative)
        chars++;
    while (*chars == u'0')
        chars++;
    const char* limit = negative ? "9223372036854775808" : "9223372036854775807";
    int32 digits = 0;
    while (isDigitUnit(chars[digits]))
        digits++;
    if (digits != 19)
        return digits > 19;
    for (int32 i = 0; i < 19; i++) {
        if (chars[i] != static_cast<uchar>(limit[i]))
            return chars[i] > static_cast<uchar>(limit[i]);
    }
    return false;
}

}  // namespace

}  // namespace Quorix

using namespace Quorix;

tresult ParseVariantString(Variant& value, const String& text) {
    value.clear();
    const uchar* chars = text.text();
    if (!chars || chars[0] == 0) {
        value = text;
        return kResultOk;
    }

    int32 signs = 0;
    int32 points = 0;
    bool floating = false;
    for (const uchar* c = chars; *c; c++) {
        if (isDigitUnit(*c))
            continue;
        if (*c == u'+' || *c == u'-') {
            if (++signs > 2)
                break;
        } else if (*c == u'.') {
            if (++points > 1)
                break;
            floating = true;
        } else if (*c == u'E' || *c == u'e') {
            floating = true;
        } else {
            value = text;  // not a number
            return kResultOk;
        }
    }
    if (signs > 2 || points > 1) {
        value = text;
        return kResultOk;
    }

    if (!floating) {
        int64 number = 0;
        if (!text.getIntValue(number)) {
            value = text;
            return kResultOk;
        }
        // An integer beyond the 64-bit range would wrap; keep its magnitude as a double.
        if (!integerOverflows(chars)) {
            value = number;
            return kResultOk;
        }
    }

    double number = 0;
    if (text.getFloatValue(number))
        value = number;
    else
        value = text;
    return kResultOk;
}
