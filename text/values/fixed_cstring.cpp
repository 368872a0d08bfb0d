// FixedCString: fixed-size buffers for short formatted texts.
#include "quorix/strings.h"

#include <cstdio>

namespace Quorix::FixedText {

namespace {
constexpr size_t kScratchSize = 4096;

bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
}  // namespace

void append(char* buffer, int32 size, const char* text, size_t length) {
    if (!buffer || size < 1 || !text || length == 0)
        return;
    size_t used = std::strlen(buffer);
    size_t room = size_t(size) - 1 - used;
    if (length > room) {
        // The first byte left out continues a UTF-8 sequence: leave out its lead byte too
        // (a sequence has at most three continuation bytes). Text that is not UTF-8 there is
        // cut at the byte.
        size_t cut = room;
        for (int32 step = 0; step < 3 && cut > 0 && isContinuation(text[cut]); step++)
            cut--;
        length = cut < room && static_cast<unsigned char>(text[cut]) >= 0xC0 ? cut : room;
    }
    std::memcpy(buffer + used, text, length);
    buffer[used + length] = 0;
}

void appendFormat(char* buffer, int32 size, const char* format, va_list arguments) {
    if (!format)
        return;
    char scratch[kScratchSize];
    int written = std::vsnprintf(scratch, sizeof scratch, format, arguments);
    if (written <= 0)
        return;  // nothing produced, or an encoding error
    append(buffer, size, scratch, std::strlen(scratch));
}

}  // namespace Quorix::FixedText
