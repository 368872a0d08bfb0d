// Internal helpers of the XML parser shared with the document writers.
#pragma once

#include "quorix/base.h"

#include <string>

namespace Quorix {

// Declarations of the entities that every parsed document may use without declaring them
// (tab, nl, cr, nbsp, copy, reg, euro, trade, heart), one "<!ENTITY name "&#code;">" per line.
// Line format 1 ends the lines with CR LF, 2 with CR, anything else with LF.
std::string buildEntityDeclarations(int32 lineFormat);

}  // namespace Quorix
