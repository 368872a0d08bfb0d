// Read access to the units of a string object (internal).
#pragma once

#include "quorix/istring.h"

namespace Quorix {

// The units of a string for reading: beginChars, and for an empty text the text block itself,
// so that an empty text with a block is told apart from a string without one (null).
class TextBlock {
public:
    explicit TextBlock(const IString& s) : string(s) {
        string.beginChars(data);
        units = data.chars;
        if (!units) {
            const uchar* const* address = string.getTextAddress();
            if (address && *address)
                units = kEmptyText;
        }
    }
    ~TextBlock() { string.endChars(data); }
    TextBlock(const TextBlock&) = delete;
    TextBlock& operator=(const TextBlock&) = delete;

    const uchar* get() const { return units; }

private:
    static constexpr uchar kEmptyText[1] = {0};
    const IString& string;
    CharData data;
    const uchar* units = nullptr;
};

}  // namespace Quorix
