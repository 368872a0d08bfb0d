// Boxed::FileType.
#include "quorix/object/filetype.h"
#include "quorix/object/attributes.h"
#include "quorix/object/storage.h"
#include "quorix/system/system.h"

namespace Quorix {

namespace {

// Makes a file type usable as an object that can be compared, hashed, shown as text, read by
// property name and stored. Scripts read the fields through getProperty, whose names must match
// the property table. save and load share a second set of keys, which differs in the spelling of
// "mimeType", so a key has to be changed in both methods together.
constexpr uint32 kStringProperty = PropertyDefinition::kValue | PropertyDefinition::kString;

const PropertyDefinition kFileTypeProperties[] = {
    {"description", kStringProperty, nullptr, nullptr},
    {"extension", kStringProperty, nullptr, nullptr},
    {"mimetype", kStringProperty, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};

}  // namespace

DEFINE_CLASS_PERSISTENT(Boxed::FileType, Object, "FileType")

namespace {

// The lambda runs for its side effect during static initialization, and the constant only gives it
// a place to run. It has to stay below the class definition macro, because objects in one source
// file are initialized in the order of their definitions.
const bool fileTypeTablesSet = [] {
    Boxed::FileType::metaClass.properties = kFileTypeProperties;
    return true;
}();

}  // namespace

namespace Boxed {

bool FileType::equals(const Object& other) const {
    if (this == &other)
        return true;
    // This check must come before the cast below, which is valid only for a FileType.
    if (!other.canCast(&FileType::metaClass))
        return false;
    return value.isSameFormat(static_cast<const FileType&>(other).value);
}

bool FileType::toString(::Quorix::String& text, int32) const {
    text = value.description;
    return true;
}

int32 FileType::getHashCode(int32 size) const {
    // A size of 0 would make the remainder below a division by zero.
    if (size == 0)
        return 0;
    // Only the extension is hashed, so file types that differ just in description or MIME type
    // fall into the same bucket. The mask keeps the number non-negative, which puts the result
    // between 0 and size - 1.
    return int32(value.extension.hashCode() & 0x7FFFFFFFu) % size;
}

bool FileType::getProperty(::Quorix::Variant& out, const CString& name) {
    const ::Quorix::String* field = nullptr;
    if (name == CString("description"))
        field = &value.description;
    else if (name == CString("extension"))
        field = &value.extension;
    else if (name == CString("mimetype"))
        field = &value.mimeType;
    else
        return false;
    out = *field;
    out.share();
    return true;
}

bool FileType::save(const Storage& storage) const {
    Attributes* attributes = storage.getAttributes();
    if (!attributes)
        return false;
    // Empty fields are left out of the storage. load still asks for every key and overwrites every
    // field, so nothing from before loading survives.
    if (!value.description.isEmpty())
        attributes->setString("description", value.description);
    if (!value.extension.isEmpty())
        attributes->setString("extension", value.extension);
    if (!value.mimeType.isEmpty())
        attributes->setString("mimeType", value.mimeType);
    return true;
}

bool FileType::load(const Storage& storage) {
    Attributes* attributes = storage.getAttributes();
    if (!attributes)
        return false;
    value.description = attributes->getString("description");
    value.extension = attributes->getString("extension");
    value.mimeType = attributes->getString("mimeType");
    return true;
}

}  // namespace Boxed
}  // namespace Quorix
