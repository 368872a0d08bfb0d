// ObjectHashTable: objects kept for lookup by equality in a fixed array of buckets. An
// object's bucket is chosen by the table's hash function (by default the object's own hash
// code). The table neither retains nor releases its objects: whoever adds them keeps them
// alive while they are in the table.
#pragma once

#include "quorix/object/objectlist.h"

#include <memory>

namespace Quorix {

class ObjectHashTable : public Object {
public:
    DECLARE_CLASS(ObjectHashTable, Object)

    // The bucket of an object for a table of size buckets. An answer outside 0 to size - 1
    // is brought into that range.
    using HashFunction = int32 (*)(const Object& object, int32 size);
    static constexpr int32 kBucketCount = 512;

    ObjectHashTable();
    // The same bucket count, hash function and count; the buckets list the same objects in
    // the same order (no object is copied).
    ObjectHashTable(const ObjectHashTable& other);
    ObjectHashTable& operator=(const ObjectHashTable&) = delete;
    ~ObjectHashTable() override;

    // Asks the object for its hash code.
    static int32 defaultHash(const Object& object, int32 size);

    // Takes effect for later calls; objects already added stay where they are, so set it
    // while the table is empty.
    void setHashFunction(HashFunction function) { hashFunction = function ? function : defaultHash; }
    HashFunction getHashFunction() const { return hashFunction; }
    int32 getBucketCount() const { return kBucketCount; }
    int32 count() const { return entries; }

    // Appends the object to its bucket, without a test for duplicates. Null is refused.
    bool add(Object* object);
    // Removes that very object; false (and the count unchanged) when it is not in the table.
    bool remove(Object* object);
    // The first object added to the key's bucket that equals the key, or null.
    Object* find(const Object& key) const;

private:
    std::unique_ptr<ObjectList[]> buckets;
    HashFunction hashFunction = defaultHash;
    int32 entries = 0;

    ObjectList& bucketOf(const Object& object) const;
};

}  // namespace Quorix
