// The library's UTF-16 string object (internal).
#pragma once

#include "quorix/istring.h"

namespace Quorix {

struct StringBlockSource;

// SetStringBlockSource.
const StringBlockSource* setStringBlockSource(const StringBlockSource* source);

// A new, empty string object with one reference; null when it cannot be allocated.
IString* createStringObject();

// The string object of the shared empty string, never destroyed (its count starts high, as
// String values do not count their references to it).
IString* createSharedEmptyString();

// A new string object with one reference and a text block for units units (> 0) and the
// terminator, which is set; the caller writes the units at chars. A block of up to 512 bytes
// lies inside the object's own heap block. Null when it cannot be allocated.
IString* createStringObject(int32 units, uchar*& chars);

// A new string object with one reference holding the units of chars up to the first 0, at most
// count (-1: up to the 0), in a block by the growth rule, inline when it fits there. Null when it
// cannot be allocated.
IString* createStringFromUnits(const uchar* chars, int32 count);

// The text block of a string object of this library that the caller alone holds (one
// reference), made ready for a text of units units (> 0) in place of its own when the block
// holds them and the terminator without a reallocation: the terminator is set and the caller
// writes the units. Null, with the object unchanged, otherwise (shared, foreign, no room).
uchar* reuseStringObject(IString* string, int32 units);

// The object's assignASCII: replaces the text by 8-bit text, one unit per byte, in a block
// of exactly 2 * length + 2 bytes; empty or null text changes nothing.
tresult assignASCII(IString* string, const char* text);

// The text block of a string object of this library, or null when the string is empty
// or belongs to another implementation (answers no IStringRawAccess).
const uchar* getStringChars(IString* string);

// True when the text of a string object of this library lies inside the object's own heap
// block rather than in a block of its own.
bool isTextInline(IString* string);

// Size in bytes of the text block of a string object of this library (0 when it has no
// block or belongs to another implementation).
uint32 getStringCapacity(IString* string);

// The units of a string object of this library to read as they are, without a call: units is
// null for the empty text, readable the units that may be read from there (the text ends at
// its first 0 unit within them). False for a string of another implementation.
bool peekStringUnits(const IString* string, const uchar*& units, uint32& readable);

}  // namespace Quorix
