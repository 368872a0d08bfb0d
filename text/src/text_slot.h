// The slot of a text in the small caches of the readers (internal).
#pragma once

#include "quorix/base.h"

namespace Quorix {

// A text known by its first and last bytes and its length: its hash, and its slot among 2^bits
// slots (bits 1 to 32). The top bits of a product depend on every bit of the factor: texts that differ
// only in their last bytes (numbered names) spread over the whole table.
inline uint64 textHash(uint64 head, uint64 tail, uint64 length) {
    return (head ^ (tail * 0xC2B2AE3D27D4EB4Fu) ^ length) * 0x9E3779B97F4A7C15u;
}
inline uint32 textSlot(uint64 head, uint64 tail, uint64 length, int bits) {
    return uint32(textHash(head, tail, length) >> (64 - bits));
}

}  // namespace Quorix
