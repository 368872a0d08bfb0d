// Module entry and the process-wide heap of quorixtext.
#include "quorix/quorixtext.h"

#include <cstdlib>

extern "C" {

// All set-up happens when the library is loaded; attach and detach change nothing.
bool QuorixModuleMain(void* moduleHandle, int reason) {
    (void)moduleHandle;
    (void)reason;
    return true;
}

// One C runtime heap for the library and the program, so blocks may be freed on either side.
void* core_malloc(Quorix::uint32 size) {
    return std::malloc(size);
}

void* core_malloc_debug(Quorix::uint32 size) {
    return std::malloc(size);
}

// As realloc: on failure the result is null and the old block stays valid.
void* core_realloc(void* block, Quorix::uint32 size) {
    return std::realloc(block, size);
}

void* core_realloc_debug(void* block, Quorix::uint32 size) {
    return std::realloc(block, size);
}

void core_free(void* block) {
    std::free(block);
}

void core_alloc_use() {}

void core_alloc_unuse() {}

int core_check_ptr() {
    return 1;
}

int core_check_heap() {
    return 1;
}

}  // extern "C"
