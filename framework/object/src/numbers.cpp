// Texts read as numbers in the "C" locale.
#include "numbers.h"

#include <cstdlib>
#include <new>

namespace Quorix {

locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

AsciiText::AsciiText(const String& text) : data(stackBuffer) {
    StringChars chars(text);
    const uchar* units = chars.chars();
    int32 length = 0;
    while (units && units[length])
        length++;
    if (length >= int32(sizeof stackBuffer)) {
        heapBuffer.reset(new (std::nothrow) char[size_t(length) + 1]);
        if (heapBuffer)
            data = heapBuffer.get();
        else
            length = int32(sizeof stackBuffer) - 1;
    }
    for (int32 i = 0; i < length; i++)
        data[i] = units[i] < 0x80 ? static_cast<char>(units[i]) : '?';
    data[length] = 0;
    count = length;
}

bool readDouble(const String& text, double& value) {
    AsciiText ascii(text);
    char* input = ascii.get();
    for (char* p = input; *p; p++) {
        if (*p == ',') {
            *p = '.';
            break;
        }
    }
    char* end = input;
    double number = strtod_l(input, &end, cLocale());
    value = end == input ? 0.0 : number;
    return end != input;
}

}  // namespace Quorix
