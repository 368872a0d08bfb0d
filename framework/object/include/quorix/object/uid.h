// The text form of UID: "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", 38
// characters in upper-case hexadecimal, braces included. The operations are members of
// UID (quorix/base.h) and are defined here, in the object framework:
//
//   uid.print(buffer)          buffer of UID::kTextBufferSize characters
//   uid.scan(text)             false and uid unchanged on null, empty or malformed text
//   uid.toCString(cstring)     replaces the text of cstring, answers it
//   uid.toString(string)       replaces the text of string
//   uid.fromString(string)     the String read as ASCII (first 127 characters), then scan
#pragma once

#include "quorix/base.h"
#include "quorix/strings.h"

namespace Quorix {

// Number of characters of the text form, without the terminator.
constexpr int32 kUIDTextLength = 38;

}  // namespace Quorix
