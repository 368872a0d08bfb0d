// What a parameter holds, read in one call: its text and its value as an integer.
#pragma once

#include "quorix/params/parameter.h"
#include "test_text.h"

#include <string>

namespace Quorix::Test {

// The parameter's text (toString) in UTF-8; empty for no parameter.
inline std::string textOf(IParameter* parameter) {
    String value;
    if (parameter)
        parameter->toString(value);
    return toUTF8(value);
}

// The parameter's value as Variant::asLargeInt reads it (a double cut toward zero).
inline int64 intValue(IParameter* parameter) {
    Variant value;
    parameter->getValue(value);
    return value.asLargeInt();
}

}  // namespace Quorix::Test
