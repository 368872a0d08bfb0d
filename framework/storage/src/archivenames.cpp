// Attribute names of the archives.
#include "archivenames.h"

#include <cstdint>
#include <cstring>

namespace Quorix {

const CString& AttributeNameCache::get(const String& text) {
    // The parsers hand out one string object for a repeated name: found by its address first.
    // A text held here is never changed in place (its object is shared) nor freed.
    auto address = reinterpret_cast<uintptr_t>(text.getObject());
    Slot& known = byObject[(address >> 4) & (kSlots - 1)];
    if (known.text && known.text->getObject() == text.getObject() && address)
        return known.name;
    const uchar* units = text.text();
    int32 length = 0;
    uint32 hash = 2166136261u;
    if (units)
        for (; units[length]; length++)
            hash = (hash ^ units[length]) * 16777619u;
    Slot& slot = byText[(hash ^ (hash >> 8)) & (kSlots - 1)];
    bool same = slot.text && slot.text->length() == length &&
                (length == 0 || std::memcmp(slot.text->text(), units, size_t(length) * sizeof(uchar)) == 0);
    if (!same) {
        slot.name = makeAttributeName(text);
        slot.text = text;
    }
    known.text = text;
    known.name = slot.name;
    return known.name;
}

String stringOfName(const CString& name) {
    return String::fromUTF8(name.text());
}

}  // namespace Quorix
