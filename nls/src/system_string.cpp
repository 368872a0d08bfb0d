// Counted UTF-16 blocks in the manner of BSTRs: a 32-bit byte count in front of the
// units, which are followed by a terminator. The handle points at the first unit.
#include "nls/nls.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace Nls {

char16_t* allocSystemString(const char16_t* text, int32_t length) {
    if (text == nullptr)
        length = 0;
    else if (length < 0) {
        length = 0;
        while (text[length] != 0)
            ++length;
    }
    if (length > (INT32_MAX - 8) / 2)
        return nullptr;
    const uint32_t bytes = static_cast<uint32_t>(length) * 2;
    auto* block = static_cast<unsigned char*>(std::malloc(sizeof(uint32_t) + bytes + sizeof(char16_t)));
    if (block == nullptr)
        return nullptr;
    std::memcpy(block, &bytes, sizeof bytes);
    auto* units = reinterpret_cast<char16_t*>(block + sizeof(uint32_t));
    if (length > 0)
        std::memcpy(units, text, bytes);
    units[length] = 0;
    return units;
}

int32_t systemStringLength(const char16_t* s) {
    if (s == nullptr)
        return 0;
    uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<const unsigned char*>(s) - sizeof(uint32_t), sizeof bytes);
    return static_cast<int32_t>(bytes / 2);
}

void freeSystemString(char16_t* s) {
    if (s != nullptr)
        std::free(reinterpret_cast<unsigned char*>(s) - sizeof(uint32_t));
}

}  // namespace Nls
