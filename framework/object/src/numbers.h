// Number helpers of the formatters and unit formats: rounding to 32-bit integers, and texts
// read as numbers in the "C" locale.
#pragma once

#include "quorix/saturate.h"
#include "quorix/variant.h"

#include <locale.h>

#include <memory>

namespace Quorix {

// x rounded half away from zero (x + 0.5 or x - 0.5, cut toward zero and saturated).
inline int32 roundToInt32(double x) {
    return truncateToInt32(x >= 0 ? x + 0.5 : x - 0.5);
}

// The "C" locale for the C library's number readers, so that the process locale never
// changes how a number reads.
locale_t cLocale();

// The text of a String as 8-bit ASCII (other characters as '?'), on the stack when short.
class AsciiText {
public:
    explicit AsciiText(const String& text);
    AsciiText(const AsciiText&) = delete;
    AsciiText& operator=(const AsciiText&) = delete;

    char* get() const { return data; }
    int32 length() const { return count; }

private:
    char stackBuffer[256];
    std::unique_ptr<char[]> heapBuffer;
    char* data;
    int32 count = 0;
};

// The number interface's float reader: the first ',' read as '.', then a C "%lf". False
// (value 0) when the text does not begin with a number after white space.
bool readDouble(const String& text, double& value);

}  // namespace Quorix
