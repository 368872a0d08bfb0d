// String dictionaries: small ordered lists of key/value pairs, searched linearly.
#pragma once

#include "quorix/strings.h"

namespace Quorix {

struct ICStringDictionary;

// UTF-16 keys and values. Keys are compared with the string object's compare, ignoring case
// when the dictionary is not case-sensitive (it is case-sensitive when made). Lookups take
// the first entry with an equal key. Values handed out are references into the entry that
// stay valid until the entry is replaced or removed; out of range and unknown keys give the
// empty value.
struct IStringDictionary : IUnknown {
    QUORIX_DECLARE_IID(0xEA3B3F22, 0x9F08, 0x45D2, 0xA7, 0x80, 0x4B, 0x0B, 0xF6, 0x1E, 0x07, 0x87)

    virtual bool isCaseSensitive() const = 0;
    virtual void setCaseSensitive(bool caseSensitive) = 0;
    virtual int32 count() const = 0;
    virtual const String& keyAt(int32 index) const = 0;
    virtual const String& valueAt(int32 index) const = 0;
    virtual const String& lookup(const String& key) const = 0;
    // Replaces the value of the first entry with this key, or appends a new entry.
    virtual tresult set(const String& key, const String& value) = 0;
    // Appends a new entry without looking for the key (duplicates stand side by side).
    virtual tresult append(const String& key, const String& value) = 0;
    // Removes the first entry with this key; nothing when there is none.
    virtual void remove(const String& key) = 0;
    virtual void removeAll() = 0;
    // Becomes a copy of other's entries in their order (nothing happens for itself).
    virtual tresult copyFrom(const IStringDictionary& other) = 0;
    // Replaces target's entries by this dictionary's, converted to 8-bit text in encoding.
    virtual tresult convertInto(ICStringDictionary& target, uint32 encoding) const = 0;

protected:
    ~IStringDictionary() = default;
};

// 8-bit keys and values. Keys are compared byte by byte, or with ASCII letters folded when
// the dictionary is not case-sensitive. A literal text handed in is copied into an object of
// the entry's own; a text held by an object is shared.
struct ICStringDictionary : IUnknown {
    QUORIX_DECLARE_IID(0xF60D4B7B, 0x5FF3, 0x4213, 0x8B, 0xDF, 0xD9, 0x65, 0x60, 0x64, 0xB8, 0x92)

    virtual bool isCaseSensitive() const = 0;
    virtual void setCaseSensitive(bool caseSensitive) = 0;
    virtual int32 count() const = 0;
    virtual const CString& keyAt(int32 index) const = 0;
    virtual const CString& valueAt(int32 index) const = 0;
    virtual const CString& lookup(const CString& key) const = 0;
    virtual tresult set(const CString& key, const CString& value) = 0;
    virtual tresult append(const CString& key, const CString& value) = 0;
    virtual void remove(const CString& key) = 0;
    virtual void removeAll() = 0;
    virtual tresult copyFrom(const ICStringDictionary& other) = 0;
    // Replaces target's entries by this dictionary's, read as 8-bit text in encoding.
    virtual tresult convertInto(IStringDictionary& target, uint32 encoding) const = 0;

protected:
    ~ICStringDictionary() = default;
};

}  // namespace Quorix

extern "C" {

// New empty dictionaries with one reference for the caller; null when memory is short.
QUORIX_TEXT_API Quorix::IStringDictionary* CreateStringDictionary();
QUORIX_TEXT_API Quorix::ICStringDictionary* CreateCStringDictionary();

}  // extern "C"
