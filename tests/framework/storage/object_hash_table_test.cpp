/*
 * Tests ObjectHashTable with small keyed objects whose equality and hash depend on the key alone.
 * Lookup goes by equality, while removal goes by identity, so two equal objects can be stored and
 * told apart by address. The table keeps plain pointers to objects on the stack and must not
 * delete them. Custom hash functions and clones have to keep to the same rules.
 */
#include "quorix/storage/objecthashtable.h"

#include <gtest/gtest.h>

namespace Quorix {
namespace {

// A keyed object: equal by key, hashed by key; the tag tells equal objects apart.
class Keyed : public Object {
public:
    Keyed(int32 key, int32 tag = 0) : key(key), tag(tag) {}
    // The tag is left out, so objects with the same key are equal. An object of another class
    // fails the cast and is unequal.
    bool equals(const Object& other) const override {
        auto* keyed = dynamic_cast<const Keyed*>(&other);
        return keyed && keyed->key == key;
    }
    // A size of 0 answers 0, which avoids a division by zero.
    int32 getHashCode(int32 size) const override { return size ? key % size : 0; }

    int32 key;
    int32 tag;
};

TEST(ObjectHashTable, FindAnswersTheFirstEqualObjectAdded) {
    // The keys differ by 512, so they share a bucket for sizes that divide 512: with 256, both 519
    // and 7 give 7.
    Keyed first(7, 1), second(7, 2), other(519);  // 519 shares the bucket of 7
    ObjectHashTable table;
    // Goes in ahead of the others, so a find that took the first entry of the bucket without
    // comparing would answer the wrong object.
    ASSERT_TRUE(table.add(&other));
    ASSERT_TRUE(table.add(&first));
    ASSERT_TRUE(table.add(&second));
    EXPECT_EQ(table.count(), 3);

    EXPECT_EQ(table.find(Keyed(7)), &first);
    EXPECT_EQ(table.find(Keyed(519)), &other);
    EXPECT_EQ(table.find(Keyed(8)), nullptr);

    ASSERT_TRUE(table.remove(&first));
    EXPECT_EQ(table.find(Keyed(7)), &second);
    EXPECT_EQ(table.count(), 2);
}

TEST(ObjectHashTable, RemovingWhatIsNotInTheTableKeepsTheCount) {
    Keyed stored(3), equalButOther(3);
    ObjectHashTable table;
    ASSERT_TRUE(table.add(&stored));

    // Equal to the stored object but at another address, so nothing is removed.
    EXPECT_FALSE(table.remove(&equalButOther));
    EXPECT_FALSE(table.remove(nullptr));
    EXPECT_FALSE(table.add(nullptr));
    EXPECT_EQ(table.count(), 1);
    EXPECT_TRUE(table.remove(&stored));
    EXPECT_FALSE(table.remove(&stored));
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(table.find(stored), nullptr);
}

// Hash functions that differ from the objects' own hash codes, including ones that answer
// outside the bucket range.
struct HashCase {
    const char* name;
    ObjectHashTable::HashFunction function;
};

class ObjectHashTableHashFunction : public ::testing::TestWithParam<HashCase> {};

// For key 1, "Negative" gives -2 and "TooLarge" gives size + 1. The table has to bring such values
// into range the same way in each operation, or find and remove would miss what add stored.
TEST_P(ObjectHashTableHashFunction, AddFindAndRemoveUseTheSameBucket) {
    ObjectHashTable table;
    // Set while the table is empty, so no object is filed under a different function.
    table.setHashFunction(GetParam().function);
    Keyed a(1), b(2), c(1000);
    for (Keyed* keyed : {&a, &b, &c})
        ASSERT_TRUE(table.add(keyed));

    EXPECT_EQ(table.find(Keyed(1)), &a);
    EXPECT_EQ(table.find(Keyed(2)), &b);
    EXPECT_EQ(table.find(Keyed(1000)), &c);
    EXPECT_TRUE(table.remove(&b));
    EXPECT_EQ(table.find(Keyed(2)), nullptr);
    EXPECT_EQ(table.count(), 2);
}

// The last argument turns the name of a case into the test's suffix, so names must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Functions, ObjectHashTableHashFunction,
    ::testing::Values(
        HashCase{"Reversed",
                 [](const Object& o, int32 size) { return size - 1 - static_cast<const Keyed&>(o).key % size; }},
        HashCase{"Negative", [](const Object& o, int32) { return -1 - static_cast<const Keyed&>(o).key; }},
        HashCase{"TooLarge", [](const Object& o, int32 size) { return size + static_cast<const Keyed&>(o).key; }},
        HashCase{"Constant", [](const Object&, int32) { return 0; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ObjectHashTable, ACopyListsTheSameObjectsWithoutSharingBuckets) {
    Keyed first(5, 1), second(5, 2);
    ObjectHashTable table;
    // Puts both objects into one bucket, where their order decides which of the two equal ones is
    // found.
    table.setHashFunction([](const Object&, int32) { return 9; });
    table.add(&first);
    table.add(&second);

    auto copy = adopt(static_cast<ObjectHashTable*>(table.clone()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->count(), 2);
    EXPECT_EQ(copy->getHashFunction(), table.getHashFunction());
    // The copy keeps the order of equal objects, and it holds the same pointers, not clones of the
    // objects.
    EXPECT_EQ(copy->find(Keyed(5)), &first);

    ASSERT_TRUE(copy->remove(&first));
    EXPECT_EQ(copy->find(Keyed(5)), &second);
    // Removing from the copy must leave the original's buckets as they were.
    EXPECT_EQ(table.find(Keyed(5)), &first);
    EXPECT_EQ(table.count(), 2);
}

}  // namespace
}  // namespace Quorix
