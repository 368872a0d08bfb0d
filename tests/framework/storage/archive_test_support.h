// Stored test classes, a deep comparison of attribute trees and archive helpers for the tests of
// the archives and the settings.
#pragma once

#include "test_ref.h"
#include "test_stream.h"
#include "test_text.h"

#include "quorix/object/attributequeue.h"
#include "quorix/object/storage.h"
#include "quorix/storage/archive.h"

#include <gtest/gtest.h>

#include <string>

namespace Quorix::Test {

// A registered class with the persistent name "TestItem" that stores a label, a count, a gain
// and an optional nested list. Its load fails for a list that holds "refuse"; loadCalls counts
// the loads of every instance.
class TestItem : public Object {
public:
    DECLARE_CLASS(TestItem, Object)

    TestItem() = default;
    TestItem(const char* label, int64 count, double gain)
        : label(String::fromUTF8(label)), count(count), gain(gain) {}
    TestItem(const TestItem& other);
    ~TestItem() override;

    using Object::save;
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;
    bool equals(const Object& other) const override;

    String label;
    int64 count = 0;
    double gain = 0;
    Attributes* extra = nullptr;  // owned, may be null
    bool failSave = false;

    static int loadCalls;
};

// Registered under its class name and never allowed by the tests: stands for any class of the
// program that a document has no business creating.
class ForbiddenItem : public TestItem {
public:
    DECLARE_CLASS(ForbiddenItem, TestItem)
    static int created;
    ForbiddenItem() { created++; }
};

// Deep comparison: same names in the same order, values of the same kind and value; nested
// lists and queues compared entry by entry, other objects by class and equals.
::testing::AssertionResult sameTree(const Attributes& expected, const Attributes& actual);
::testing::AssertionResult sameValue(const Variant& expected, const Variant& actual);

// The bytes of a memory stream.
inline std::string bytesOf(MemoryStream& stream) {
    const auto* bytes = static_cast<const char*>(stream.getMemoryAddress());
    return bytes ? std::string(bytes, size_t(stream.getSize())) : std::string();
}

// A list nested depth levels deep (the root counting as the first): each level holds "n" and the
// next level under "c".
Attributes* makeDeepList(int32 depth);

// Counts the levels of a list made by makeDeepList (or read back from one).
int32 countLevels(Attributes& list);

inline IUnknown* objectValue(Object* object) {
    return object ? static_cast<IUnknown*>(object->asObject()) : nullptr;
}

}  // namespace Quorix::Test
