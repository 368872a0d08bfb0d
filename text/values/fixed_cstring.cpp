// FixedCString128: a 128-byte buffer for short formatted texts.
#include "quorix/strings.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Quorix {

namespace {
constexpr size_t kCapacity = 128;
constexpr size_t kScratchSize = 4096;
}  // namespace

FixedCString128::FixedCString128(const char* text) {
    buffer[0] = 0;
    if (text) {
        std::strncat(buffer, text, kCapacity - 1);
        buffer[kCapacity - 1] = 0;
    }
}

FixedCString128& FixedCString128::appendFormat(const char* format, ...) {
    if (!format)
        return *this;
    char scratch[kScratchSize];
    va_list arguments;
    va_start(arguments, format);
    int written = std::vsnprintf(scratch, sizeof scratch, format, arguments);
    va_end(arguments);
    if (written <= 0)
        return *this;  // nothing produced, or an encoding error
    size_t used = std::strlen(buffer);
    // Longer results are cut silently to what still fits.
    std::strncat(buffer, scratch, kCapacity - 1 - used);
    buffer[kCapacity - 1] = 0;
    return *this;
}

int32 FixedCString128::length() const {
    return static_cast<int32>(std::strlen(buffer));
}

}  // namespace Quorix
