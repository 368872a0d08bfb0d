// Attribute names of the archives.
#include "archivenames.h"

namespace Quorix {

CString attributeNameOf(const uchar* units, int32 length) {
    if (!units || length <= 0)
        return CString();
    // ASCII names of ordinary length need no conversion object.
    constexpr int32 kShort = 128;
    if (length <= kShort) {
        char buffer[kShort];
        int32 i = 0;
        for (; i < length && units[i] < 0x80; i++)
            buffer[i] = char(units[i]);
        if (i == length)
            return makeAttributeName(buffer, length);
    }
    MutableCString text(String::fromUnits(units, length), Encoding::kUTF8);
    return makeAttributeName(text.text(), text.length());
}

CString attributeNameOf(const String& text) {
    return attributeNameOf(text.text(), text.length());
}

String stringOfName(const CString& name) {
    return String::fromUTF8(name.text());
}

}  // namespace Quorix
