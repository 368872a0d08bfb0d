// The count of blocks that the calling thread took from the memory of framework objects
// (Object's operator new and the storage of attribute lists). Blocks of the free lists never
// reach malloc; measurements that count the heap's allocations add this count to see all.
#pragma once

#include "quorix/base.h"

namespace Quorix::ObjectHeap {

// Blocks the calling thread took from the free lists so far; larger blocks, and every block in
// builds with AddressSanitizer, come from malloc and are not in this count.
uint64 countThreadPoolBlocks();

}  // namespace Quorix::ObjectHeap
