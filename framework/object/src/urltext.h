// Helpers of the Url units that read the UTF-16 units of Strings directly.
#pragma once

#include "quorix/strings.h"

#include <string>

namespace Quorix::UrlText {

// The units of text, "" for the empty text (never null).
const uchar* chars(const String& text);
// Index of the first / last unit c, or -1.
int32 findFirst(const String& text, uchar c);
int32 findLast(const String& text, uchar c);
// Unit by unit.
bool sameText(const String& text, const char16_t* literal);
bool startsWith(const String& text, const char16_t* literal);
bool endsWith(const String& text, uchar c);
// The first prefix.length() characters compare equal to prefix (String comparison with
// flags).
bool startsWithPrefix(const String& text, const String& prefix, int32 flags);
String fromUnits(const std::u16string& units);
// target = the count units, written into target's own string object when nobody shares it
// (so that a value that is set again and again keeps its storage).
void assignUnits(String& target, const uchar* units, int32 count);
// text with every unit from replaced by to.
String replaced(const String& text, uchar from, uchar to);

}  // namespace Quorix::UrlText
