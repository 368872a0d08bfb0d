// Attribute names between the 8-bit form of the lists and the UTF-16 form of the documents
// (internal to the archives). Names travel as UTF-8, which is ASCII for the names that the
// program writes; a name read from a document never grows the table of names.
#pragma once

#include "quorix/object/attributes.h"

#include <optional>

namespace Quorix {

// The attribute name of a text read from a document is makeAttributeName of the text.
// The document form of an attribute name.
String stringOfName(const CString& name);

// The names of a document repeat: a reader keeps the attribute name made for each text, so
// that a repeated text costs a comparison. Texts are kept with a reference of their own.
class AttributeNameCache {
public:
    const CString& get(const String& text);

private:
    static constexpr int32 kSlots = 256;
    // A slot's text is made when it is first filled: most documents are small, and an empty
    // string costs a reference of its own.
    struct Slot {
        std::optional<String> text;
        CString name;
    };
    Slot byObject[kSlots];
    Slot byText[kSlots];
};

}  // namespace Quorix
