// The script tables of the parameter classes, attached to their records where the records are
// defined (a table is constant data, ready before any record is built).
#pragma once

#include "quorix/object/interfaces.h"

namespace Quorix::ParamScript {

// Type words of the parameters' script properties.
constexpr uint32 kAnyValue = PropertyDefinition::kAnyValue;
constexpr uint32 kIntValue = PropertyDefinition::kValue | PropertyDefinition::kInt;
constexpr uint32 kStringValue = PropertyDefinition::kValue | PropertyDefinition::kString;
constexpr uint32 kFlagValue = PropertyDefinition::kValue | PropertyDefinition::kFlag;

extern const MethodDefinition kParameterMethods[];
extern const PropertyDefinition kParameterProperties[];
extern const MethodDefinition kListParamMethods[];
extern const MethodDefinition kImageProviderMethods[];

}  // namespace Quorix::ParamScript
