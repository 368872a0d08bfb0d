// File types: the FileType value (quorix/system/location.h), the vector of file types and
// Boxed::FileType, the object that carries one through scripts and archives.
#pragma once

#include "quorix/containers.h"
#include "quorix/object/object.h"
#include "quorix/system/location.h"

namespace Quorix {

// A vector of file types, growth step 5 unless given otherwise.
using FileTypeVector = Vector<FileType>;

namespace Boxed {

// Archives store it as "FileType". Two are equal when their extensions are equal ignoring
// case. Script properties "description", "extension" and "mimetype" (read only).
class FileType : public Object {
public:
    DECLARE_CLASS(FileType, Object)

    FileType() = default;
    explicit FileType(const ::Quorix::FileType& value) : value(value) {}
    FileType(const FileType& other) = default;

    const ::Quorix::FileType& getValue() const { return value; }
    void setValue(const ::Quorix::FileType& newValue) { value = newValue; }

    bool equals(const Object& other) const override;
    // The description, whatever the flags.
    bool toString(::Quorix::String& text, int32 flags = 0) const override;
    // The extension's hash (taken over its characters as they are) without its top bit,
    // modulo size.
    int32 getHashCode(int32 size) const override;

    bool getProperty(::Quorix::Variant& out, const CString& name) override;

    // Stored as the strings "description", "extension" and "mimeType", each only when not
    // empty; a missing one reads as empty.
    bool load(const Storage& storage) override;
    using Object::save;
    bool save(const Storage& storage) const override;

    ::Quorix::FileType value;
};

}  // namespace Boxed
}  // namespace Quorix
