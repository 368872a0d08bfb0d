// The one reader of time numbers that come from outside: a host's time context, stored time
// contexts and their maps. A number is an integer or a finite double; anything else (missing,
// text, object, not a number, infinite) counts as missing. Integers read from doubles are cut
// toward zero and saturated.
#pragma once

#include "quorix/object/attributes.h"

namespace Quorix {

class TimeValueReader {
public:
    explicit TimeValueReader(const Attributes& attributes) : attributes(attributes) {}

    // False, out untouched, when the value is missing or no finite number.
    bool getNumber(const CString& name, double& out) const;
    bool getInteger(const CString& name, int64& out) const;
    bool getInteger(const CString& name, int32& out) const;  // saturated to 32 bits
    // A number of a map element: fallback when missing, not a number when present but no
    // finite number, so that the element is dropped.
    double getElementNumber(const CString& name, double fallback) const;

    static bool toNumber(const Variant& value, double& out);
    static bool toInteger(const Variant& value, int64& out);
    static int32 saturate32(int64 value);

private:
    const Attributes& attributes;
};

}  // namespace Quorix
