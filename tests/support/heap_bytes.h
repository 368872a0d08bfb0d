// The bytes the program holds allocated now, for tests that bound what an input makes the
// program keep: the sanitizer allocator's count under AddressSanitizer, else the C library's
// (heap and mapped blocks).
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define QUORIX_TEST_HEAP_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORIX_TEST_HEAP_SANITIZED 1
#endif
#endif

#ifdef QUORIX_TEST_HEAP_SANITIZED
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

namespace Quorix::Test {

inline std::size_t heldHeapBytes() {
#ifdef QUORIX_TEST_HEAP_SANITIZED
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

}  // namespace Quorix::Test
