// Parameters of the real kinds for the tests of the parameter container and of components.
#pragma once

#include "quorix/params/parameters.h"

namespace Quorix::Test {

// An IntParam 0 .. 100 for an integer value, a FloatParam 0 .. 100 for a double, a StringParam
// for a text; with the flags, and disabled unless enabled. One reference for the caller.
inline Parameter* makeParameter(const char* name, const Variant& value, uint32 flags = 0,
                                bool enabled = true) {
    Parameter* parameter = nullptr;
    if (value.isFloat())
        parameter = new FloatParam(0.0, 100.0, name);
    else if (value.isString())
        parameter = new StringParam(name);
    else
        parameter = new IntParam(0, 100, name);
    parameter->setValue(value, false);
    parameter->setFlag(flags, true);
    parameter->enable(enabled);
    return parameter;
}

}  // namespace Quorix::Test
