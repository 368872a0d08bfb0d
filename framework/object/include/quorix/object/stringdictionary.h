// Dictionary objects: the text library's string dictionaries as framework classes, so that a
// dictionary can be created by class name, stored as an attribute value, saved, loaded and
// compared; and Association, one saved key and value.
//
// A dictionary saves itself as Association objects queued under the empty name of its
// storage's list, in entry order; loading reads that queue (without consuming it).
#pragma once

#include "quorix/object/object.h"
#include "quorix/dictionary.h"

namespace Quorix {

// UTF-16 pairs ("StringDictionary"). Its IStringDictionary forwards every operation to the
// text library's dictionary that it owns.
class StringDictionary : public Object, public IStringDictionary {
public:
    DECLARE_CLASS(StringDictionary, Object)

    StringDictionary();
    StringDictionary(const StringDictionary& other);
    StringDictionary& operator=(const StringDictionary&) = delete;

    // Object
    // Another StringDictionary with as many entries, each key of this one giving an equal
    // value (case-sensitive) there; any other object only when it is this one.
    bool equals(const Object& other) const override;
    using Object::save;
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;

    // IUnknown: IStringDictionary, then the interfaces of Object.
    QUORIX_UNKNOWN_FORWARD(Object)

    // IStringDictionary
    bool isCaseSensitive() const override;
    void setCaseSensitive(bool caseSensitive) override;
    int32 count() const override;
    const String& keyAt(int32 index) const override;
    const String& valueAt(int32 index) const override;
    const String& lookup(const String& key) const override;
    tresult set(const String& key, const String& value) override;
    tresult append(const String& key, const String& value) override;
    void remove(const String& key) override;
    void removeAll() override;
    tresult copyFrom(const IStringDictionary& other) override;
    tresult convertInto(ICStringDictionary& target, uint32 encoding) const override;

    IStringDictionary* asDictionary() { return this; }

private:
    AutoPtr<IStringDictionary> dictionary;
};

// 8-bit pairs ("CStringDictionary"); saved as ASCII text.
class CStringDictionary : public Object, public ICStringDictionary {
public:
    DECLARE_CLASS(CStringDictionary, Object)

    CStringDictionary();
    CStringDictionary(const CStringDictionary& other);
    CStringDictionary& operator=(const CStringDictionary&) = delete;

    // Object
    bool equals(const Object& other) const override;
    using Object::save;
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;

    // IUnknown: ICStringDictionary, then the interfaces of Object.
    QUORIX_UNKNOWN_FORWARD(Object)

    // ICStringDictionary
    bool isCaseSensitive() const override;
    void setCaseSensitive(bool caseSensitive) override;
    int32 count() const override;
    const CString& keyAt(int32 index) const override;
    const CString& valueAt(int32 index) const override;
    const CString& lookup(const CString& key) const override;
    tresult set(const CString& key, const CString& value) override;
    tresult append(const CString& key, const CString& value) override;
    void remove(const CString& key) override;
    void removeAll() override;
    tresult copyFrom(const ICStringDictionary& other) override;
    tresult convertInto(IStringDictionary& target, uint32 encoding) const override;

    ICStringDictionary* asDictionary() { return this; }

private:
    AutoPtr<ICStringDictionary> dictionary;
};

// One key and one value, saved as the strings "key" and "value" ("Association").
class Association : public Object {
public:
    DECLARE_CLASS(Association, Object)

    Association() = default;
    Association(const String& key, const String& value) : key(key), value(value) {}

    const String& getKey() const { return key; }
    const String& getValue() const { return value; }

    // Object
    using Object::save;
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;

private:
    String key;
    String value;
};

}  // namespace Quorix
