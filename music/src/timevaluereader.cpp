/*
 * Reads numbers from an attribute list whose values may be stored as integers or floats. The
 * converters accept an integer or a finite float and refuse the rest, and the getters look up a
 * name and pass its value through them. A false result leaves the caller's output untouched, so a
 * default set beforehand survives.
 */
#include "quorix/music/timevaluereader.h"

#include "musicnumbers.h"

#include <cmath>

namespace Quorix {

bool TimeValueReader::toNumber(const Variant& value, double& out) {
    if (value.isInt()) {
        out = double(value.intValue());
        return true;
    }
    if (value.isFloat() && std::isfinite(value.floatValue())) {
        out = value.floatValue();
        return true;
    }
    return false;
}

bool TimeValueReader::toInteger(const Variant& value, int64& out) {
    if (value.isInt()) {
        out = value.intValue();
        return true;
    }
    if (value.isFloat() && std::isfinite(value.floatValue())) {
        out = truncateToInt64(value.floatValue());
        return true;
    }
    return false;
}

int32 TimeValueReader::saturate32(int64 value) {
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int32(value);
}

bool TimeValueReader::getNumber(const CString& name, double& out) const {
    const AttributeEntry* entry = attributes.lookup(name);
    return entry && toNumber(entry->getValue(), out);
}

bool TimeValueReader::getInteger(const CString& name, int64& out) const {
    const AttributeEntry* entry = attributes.lookup(name);
    return entry && toInteger(entry->getValue(), out);
}

bool TimeValueReader::getInteger(const CString& name, int32& out) const {
    int64 value = 0;
    if (!getInteger(name, value))
        return false;
    // Clamps instead of wrapping: a stored 3000000000 arrives as 2147483647, not as a negative
    // number.
    out = saturate32(value);
    return true;
}

double TimeValueReader::getElementNumber(const CString& name, double fallback) const {
    const AttributeEntry* entry = attributes.lookup(name);
    if (!entry)
        return fallback;
    double value = 0.0;
    // NaN marks an attribute that is present but unusable, so callers can tell it from an absent
    // one, which gives the fallback.
    return toNumber(entry->getValue(), value) ? value : std::nan("");
}

}  // namespace Quorix
