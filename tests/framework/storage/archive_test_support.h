// Stored test classes and archive helpers for the tests of the archives and the settings.
#pragma once

#include "attribute_trees.h"
#include "quorix/autoptr.h"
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

inline IUnknown* objectValue(Object* object) {
    return object ? static_cast<IUnknown*>(object->asObject()) : nullptr;
}

}  // namespace Quorix::Test
