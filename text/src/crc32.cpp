// CRC-32 as zlib computes it.
#include "quorix/transform.h"

#include <zlib.h>

extern "C" QUORIX_TEXT_API Quorix::uint32 Crc32(const void* data, Quorix::uint32 length, Quorix::uint32 crc) {
    if (!data || length == 0)
        return crc;  // zlib would answer the initial value for a null block
    return static_cast<Quorix::uint32>(crc32_z(crc, static_cast<const Bytef*>(data), length));
}
