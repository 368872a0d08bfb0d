/*
 * Spreads objects over a fixed number of buckets with an exchangeable hash function, so that
 * adding, removing and finding each touch a single list. Equal objects must therefore have equal
 * hashes, and a hash must not change while its object is in the table, or the search goes to the
 * wrong bucket.
 */
#include "quorix/storage/objecthashtable.h"

namespace Quorix {

DEFINE_CLASS(ObjectHashTable, Object)

ObjectHashTable::ObjectHashTable() : buckets(new ObjectList[kBucketCount]) {}

ObjectHashTable::ObjectHashTable(const ObjectHashTable& other)
    : Object(other), buckets(new ObjectList[kBucketCount]), hashFunction(other.hashFunction), entries(other.entries) {
    // No rehashing is needed, since both tables share the hash function and the bucket count.
    for (int32 i = 0; i < kBucketCount; i++)
        for (auto* node = other.buckets[i].getHead(); node; node = node->next)
            buckets[i].add(node->item);
}

ObjectHashTable::~ObjectHashTable() = default;

int32 ObjectHashTable::defaultHash(const Object& object, int32 size) {
    return object.getHashCode(size);
}

ObjectList& ObjectHashTable::bucketOf(const Object& object) const {
    // A hash function (or an object's getHashCode) that answers out of range must not
    // index outside the buckets.
    int32 index = hashFunction(object, kBucketCount) % kBucketCount;
    // The remainder keeps the sign: with 16 buckets, a hash of -3 gives -3 and is moved to 13.
    if (index < 0)
        index += kBucketCount;
    return buckets[index];
}

bool ObjectHashTable::add(Object* object) {
    if (!object || !bucketOf(*object).add(object))
        return false;
    entries++;
    return true;
}

bool ObjectHashTable::remove(Object* object) {
    if (!object || !bucketOf(*object).remove(object))
        return false;
    entries--;
    return true;
}

Object* ObjectHashTable::find(const Object& key) const {
    return bucketOf(key).findEqual(key);
}

}  // namespace Quorix
