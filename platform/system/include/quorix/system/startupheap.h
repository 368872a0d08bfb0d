// A program that builds a large tree of small objects at start-up meets most of its heap fresh:
// tens of thousands of page faults, each a trap into the kernel. prepareStartupHeap lets the
// main heap grow in one large step whose pages the kernel may back with transparent huge pages
// (where it offers them on request, the usual setting), so that the first touch of each 2 MiB
// costs one fault instead of 512. Pages are still only made resident when touched. Named in the
// program's pre-initialisation array, before any allocation of the libraries:
//
//     [[gnu::used, gnu::section(".preinit_array")]] Quorix::PreinitFunction heapAtLoad =
//         &Quorix::prepareStartupHeap;
#pragma once

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace Quorix {

inline void prepareStartupHeap(int, char**, char**) {
    constexpr uintptr_t kRoom = uintptr_t(64) << 20;
    constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
    // Each growth of the heap takes this much more than it needs.
    if (mallopt(M_TOP_PAD, int(kRoom)) == 0)
        return;
    void* first = std::malloc(1);
    if (!first)
        return;
    const auto begin = reinterpret_cast<uintptr_t>(first);
    const auto end = reinterpret_cast<uintptr_t>(sbrk(0));
    std::free(first);
    // The heap is not in the break's area (the break could not grow): nothing to advise.
    if (end == uintptr_t(-1) || end <= begin || end - begin > 2 * kRoom)
        return;
    const uintptr_t from = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t to = end & ~(kHugePage - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace Quorix
