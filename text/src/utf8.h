// Decoding and encoding of single UTF-8 code points (internal).
#pragma once

#include "quorix/base.h"

namespace Quorix {

// Bytes used (1..6), 0 when more bytes are needed, -1 for an invalid sequence.
int32 decodeUTF8(int32& codePoint, const uint8* bytes, int32 length);
// Bytes written (1..6), 0 when room is too small, -1 for code points from 0x80000000 up.
int32 encodeUTF8(uint32 codePoint, char* out, int32 room);

}  // namespace Quorix
