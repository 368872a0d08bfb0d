// Decoding and encoding of UTF-8: single code points (including the historic 5- and 6-byte
// forms) and whole texts into UTF-16 (internal).
#pragma once

#include "quorix/base.h"

#include <cstddef>

namespace Quorix {

// Bytes used (1..6), 0 when more bytes are needed, -1 for an invalid sequence.
int32 decodeUTF8(int32& codePoint, const uint8* bytes, int32 length);
// Bytes written (1..6), 0 when room is too small, -1 for code points from 0x80000000 up.
int32 encodeUTF8(uint32 codePoint, char* out, int32 room);

// The number of bytes at the start of s that are below 0x80.
size_t countASCII(const uint8* s, size_t n);
// Widens n bytes below 0x80 into as many units.
void widenASCII(const uint8* s, size_t n, uchar* out);
// The UTF-16 units that s takes when it is well-formed: one for each byte that is no
// continuation byte, two for the lead byte of a 4-byte sequence.
size_t countUTF16Units(const uint8* s, size_t n);
// Decodes well-formed UTF-8 (no overlong forms, surrogates or code points above U+10FFFF)
// into units at out; the units written, or -1 for anything else (out then holds a part of
// the text). room must be at least countUTF16Units(s, n): for any bytes, valid or not, no
// more units than that are written.
int64 decodeUTF8Text(const uint8* s, size_t n, uchar* out, size_t room);

}  // namespace Quorix
