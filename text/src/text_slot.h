// The slot of a text in the small caches of the readers (internal).
#pragma once

#include "quorix/base.h"

namespace Quorix {

// A hash of a text known by its first and last bytes and its length. Every bit of the three
// reaches the low bits, which pick the slot: texts that differ only in their last bytes
// (numbered names) spread over the whole table.
inline uint32 textSlotHash(uint64 head, uint64 tail, uint64 length) {
    uint64 h = head ^ (tail * 0x9E3779B97F4A7C15u) ^ (length << 56) ^ length;
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93u;
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93u;
    h ^= h >> 32;
    return uint32(h);
}

}  // namespace Quorix
