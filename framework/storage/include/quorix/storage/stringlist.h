// A storable list of strings with set-like operations.
#pragma once

#include "quorix/autoptr.h"
#include "quorix/object/boxed.h"

#include <vector>

namespace Quorix {

class StringList : public Object {
public:
    DECLARE_CLASS(StringList, Object)

    StringList() = default;
    // Copies of the entries.
    StringList(const StringList& other);
    StringList& operator=(const StringList&) = delete;

    int32 count() const { return int32(entries.size()); }
    // The entry, or the empty string outside the list.
    String at(int32 index) const;
    // Whether an entry equals text exactly (case-sensitive).
    bool contains(const String& text) const;
    void add(const String& text);
    // Appends text unless it is contained.
    void addOnce(const String& text);
    // Removes the first entry equal to text; false when there is none.
    bool remove(const String& text);
    void removeAll() { entries.clear(); }

    // The entries, in order, as Boxed::String objects queued under the empty name; loading
    // appends every such object of that queue to the entries already there.
    using Object::save;
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;

private:
    std::vector<AutoPtr<Boxed::String>> entries;

    int32 indexOf(const String& text) const;
};

}  // namespace Quorix
