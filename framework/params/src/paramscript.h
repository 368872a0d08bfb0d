// The script tables of the parameter classes, attached to their records where the records are
// defined (a table is constant data, ready before any record is built).
#pragma once

#include "quorix/object/interfaces.h"

namespace Quorix::ParamScript {

extern const MethodDefinition kParameterMethods[];
extern const PropertyDefinition kParameterProperties[];
extern const MethodDefinition kListParamMethods[];
extern const MethodDefinition kImageProviderMethods[];

}  // namespace Quorix::ParamScript
