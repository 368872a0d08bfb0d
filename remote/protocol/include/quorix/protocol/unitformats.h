// The protocol's own unit formats, registered under their names from a static initialiser of
// this library:
//
//   "onoff"       "On" for a value other than 0, "Off" for 0 (and NaN)
//   "yesno"       "Yes" and "No"
//   "lowhigh"     "High" and "Low"
//   "fahrenheit"  the "int" format with the unit "F" ("72 F"); no conversion between scales
//   "celsius"     the "int" format with the unit "C"
//   "ch_name"     "Off" for 0 (and NaN), else "Ch %d" of the value cut toward zero; no scan
//
// The switches read their two words in any letter case, "1" and "0"; nothing else.
#pragma once

namespace Quorix {

// Appends the six formats to the unit format registry in the order above; later calls do
// nothing.
void registerExtraUnitFormats();

}  // namespace Quorix
