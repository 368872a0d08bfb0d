// String dictionaries: ordered key/value lists of String or CString pairs.
#include "quorix/quorixtext.h"

#include "quorix/containers.h"

#include <new>

namespace Quorix {

namespace {

// Keeps key/value pairs in insertion order and finds a key by scanning them from the front. One
// template serves both dictionaries: the traits class chooses the string type, the comparison and
// the conversion into the other kind. Setting, looking up and removing go through find and so act
// on the first match, while append skips that search and may store a key twice. The dictionary
// owns its entries through plain pointers and frees them on removal and destruction.
constexpr int32 kGrowthStep = 5;

// Both kinds share the list logic; Traits supply the key type, equality and conversion.
template <class Traits>
class Dictionary final : public Unknown, public Traits::Interface {
public:
    using Interface = typename Traits::Interface;
    using Key = typename Traits::Key;        // String or CString (parameters and results)
    using Stored = typename Traits::Stored;  // what an entry keeps

    // Each entry is allocated by itself, so a reference given out by keyAt, valueAt or lookup
    // stays valid when the vector grows. It ends with the entry, and set changes the value behind
    // it in place.
    struct Entry {
        Stored key;
        Stored value;
        Entry(const Key& k, const Key& v) : key(k), value(v) {}
    };

    ~Dictionary() override { removeAll(); }

    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, Interface)
        return Unknown::queryInterface(iid, object);
    }

    bool isCaseSensitive() const override { return caseSensitive; }
    // Applies from the next search on and merges nothing. With "Key" and "key" both stored,
    // switching to false keeps both entries, but either spelling then finds the older one.
    void setCaseSensitive(bool value) override { caseSensitive = value; }
    int32 count() const override { return entries.count(); }

    const Key& keyAt(int32 index) const override {
        return index >= 0 && index < entries.count() ? static_cast<const Key&>(entries[index]->key)
                                                     : Traits::emptyValue();
    }
    const Key& valueAt(int32 index) const override {
        return index >= 0 && index < entries.count() ? static_cast<const Key&>(entries[index]->value)
                                                     : Traits::emptyValue();
    }
    // A missing key and a key stored with an empty value give the same answer, so callers cannot
    // tell them apart here.
    const Key& lookup(const Key& key) const override {
        int32 index = find(key);
        return index >= 0 ? static_cast<const Key&>(entries[index]->value) : Traits::emptyValue();
    }

    tresult set(const Key& key, const Key& value) override {
        int32 index = find(key);
        if (index < 0)
            return append(key, value);
        entries[index]->value = value;
        return kResultOk;
    }

    tresult append(const Key& key, const Key& value) override {
        Entry* entry = new (std::nothrow) Entry(key, value);
        if (!entry)
            return kOutOfMemory;
        // The vector did not take the pointer when add fails, so the entry must be freed here or
        // it would leak.
        if (!entries.add(entry)) {
            delete entry;
            return kOutOfMemory;
        }
        return kResultOk;
    }

    void remove(const Key& key) override {
        int32 index = find(key);
        if (index < 0)
            return;
        // The key may be a reference into this very entry, for example from keyAt, so it must not
        // be read after this point. A later duplicate of the key becomes the one that lookup
        // finds.
        delete entries[index];
        entries.removeAt(index);
    }

    void removeAll() override {
        for (Entry* entry : entries)
            delete entry;
        entries.removeAll();
    }

    tresult copyFrom(const Interface& other) override {
        // Without this test, copying a dictionary onto itself would delete the entries before they
        // are read.
        if (&other == static_cast<const Interface*>(this))
            return kResultOk;
        removeAll();
        int32 n = other.count();
        for (int32 i = 0; i < n; i++) {
            // On failure the old contents are already gone and the pairs copied so far remain. The
            // case setting is not copied.
            tresult result = append(other.keyAt(i), other.valueAt(i));
            if (result != kResultOk)
                return result;
        }
        return kResultOk;
    }

    tresult convertInto(typename Traits::Other& target, uint32 encoding) const override {
        target.removeAll();
        for (Entry* entry : entries) {
            // Appending instead of setting keeps the order and any duplicate keys in the target.
            tresult result =
                target.append(Traits::convert(entry->key, encoding), Traits::convert(entry->value, encoding));
            if (result != kResultOk)
                return result;
        }
        return kResultOk;
    }

private:
    bool caseSensitive = true;
    Vector<Entry*> entries{kGrowthStep};

    int32 find(const Key& key) const {
        for (int32 i = 0; i < entries.count(); i++)
            if (Traits::equal(entries[i]->key, key, caseSensitive))
                return i;
        return -1;
    }
};

struct StringTraits {
    using Interface = IStringDictionary;
    using Other = ICStringDictionary;
    using Key = String;
    using Stored = String;

    // Results are returned by reference, so a miss needs an object that outlives the call.
    static const String& emptyValue() {
        static const String& empty = *new String();  // kept until exit, like the library's constants
        return empty;
    }

    static bool equal(const String& a, const String& b, bool caseSensitive) {
        return a.compare(b, caseSensitive ? 0 : StringFlags::kIgnoreCase) == 0;
    }

    static MutableCString convert(const String& text, uint32 encoding) {
        return MutableCString(text, encoding);
    }
};

struct CStringTraits {
    using Interface = ICStringDictionary;
    using Other = IStringDictionary;
    using Key = CString;
    using Stored = MutableCString;  // a literal gets an object of the entry's own

    static const CString& emptyValue() {
        static const CString empty;
        return empty;
    }

    // Only A to Z change, for example 'Q' (81) becomes 'q' (113); bytes above 127 must match
    // exactly.
    static int foldASCII(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

    static bool equal(const CString& a, const CString& b, bool caseSensitive) {
        const auto* p = reinterpret_cast<const unsigned char*>(a.text());
        const auto* q = reinterpret_cast<const unsigned char*>(b.text());
        // The difference is tested before the end, so neither text is read past its terminator:
        // "ab" against "abc" stops at the third byte, 0 against 'c'.
        for (;; p++, q++) {
            int x = caseSensitive ? *p : foldASCII(*p);
            int y = caseSensitive ? *q : foldASCII(*q);
            if (x != y)
                return false;
            if (x == 0)
                return true;
        }
    }

    static String convert(const CString& text, uint32 encoding) {
        String result;
        if (!text.isEmpty() && result.makeUnique())
            result.getObject()->appendCString(encoding, text.text(), -1);
        return result;
    }
};

}  // namespace

}  // namespace Quorix

using namespace Quorix;

IStringDictionary* CreateStringDictionary() {
    auto* dictionary = new (std::nothrow) Dictionary<StringTraits>();
    return dictionary ? static_cast<IStringDictionary*>(dictionary) : nullptr;
}

ICStringDictionary* CreateCStringDictionary() {
    auto* dictionary = new (std::nothrow) Dictionary<CStringTraits>();
    return dictionary ? static_cast<ICStringDictionary*>(dictionary) : nullptr;
}
