// Attribute trees in tests: a deep comparison (nested lists and queues entry by entry, other
// objects by class and equals) and lists nested to a given depth.
#pragma once

#include "test_text.h"

#include "quorix/object/attributequeue.h"

#include <gtest/gtest.h>

#include <string>

namespace Quorix::Test {

::testing::AssertionResult sameTree(const Attributes& expected, const Attributes& actual);

inline std::string describeValue(const Variant& value) {
    String text;
    value.toString(text);
    static const char* const kinds[] = {"empty", "int", "float", "string", "object"};
    int kind = value.getKind();
    return std::string(kind < 5 ? kinds[kind] : "?") + " " + toUTF8(text);
}

// Same kind and value; nested lists and queues compared entry by entry, other objects by class
// and equals.
inline ::testing::AssertionResult sameValue(const Variant& expected, const Variant& actual) {
    if (expected.getKind() != actual.getKind())
        return ::testing::AssertionFailure()
               << "expected " << describeValue(expected) << ", got " << describeValue(actual);
    if (!expected.isObject()) {
        bool equal = expected.isFloat() ? expected.floatValue() == actual.floatValue() : expected == actual;
        if (!equal)
            return ::testing::AssertionFailure()
                   << "expected " << describeValue(expected) << ", got " << describeValue(actual);
        return ::testing::AssertionSuccess();
    }
    Object* a = nativeObjectCast(expected.objectValue());
    Object* b = nativeObjectCast(actual.objectValue());
    if (!a || !b) {
        if (a == b)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "an object and an empty object value";
    }
    if (auto* queue = dynamic_cast<AttributeQueue*>(a)) {
        auto* other = dynamic_cast<AttributeQueue*>(b);
        if (!other)
            return ::testing::AssertionFailure() << "a queue and a " << b->getClass()->getName();
        if (queue->count() != other->count())
            return ::testing::AssertionFailure()
                   << "queue of " << queue->count() << " entries, got " << other->count();
        for (int32 i = 0; i < queue->count(); i++) {
            auto result = sameValue(queue->valueAt(i), other->valueAt(i));
            if (!result)
                return result << " (queue entry " << i << ")";
        }
        return ::testing::AssertionSuccess();
    }
    if (a->getClass() != b->getClass())
        return ::testing::AssertionFailure()
               << "a " << a->getClass()->getName() << " and a " << b->getClass()->getName();
    if (auto* list = dynamic_cast<Attributes*>(a))
        return sameTree(*list, *dynamic_cast<Attributes*>(b));
    if (!a->equals(*b))
        return ::testing::AssertionFailure() << "two different " << a->getClass()->getName() << " objects";
    return ::testing::AssertionSuccess();
}

// Same names in the same order with the same values (sameValue).
inline ::testing::AssertionResult sameTree(const Attributes& expected, const Attributes& actual) {
    int32 count = const_cast<Attributes&>(expected).countAttributes();
    int32 actualCount = const_cast<Attributes&>(actual).countAttributes();
    for (int32 i = 0; i < count && i < actualCount; i++) {
        AttributeEntry* a = expected.getAttributeAt(i);
        AttributeEntry* b = actual.getAttributeAt(i);
        if (std::string(a->getName().text()) != b->getName().text())
            return ::testing::AssertionFailure() << "entry " << i << ": expected \"" << a->getName().text()
                                                 << "\", got \"" << b->getName().text() << "\"";
        auto result = sameValue(a->getValue(), b->getValue());
        if (!result)
            return result << " (at \"" << a->getName().text() << "\")";
    }
    if (count != actualCount)
        return ::testing::AssertionFailure() << count << " entries expected, got " << actualCount;
    return ::testing::AssertionSuccess();
}

// A list nested depth levels deep (the root counting as the first): each level holds "n" and
// the next level under "c". One reference for the caller.
inline Attributes* makeDeepList(int32 depth) {
    auto* root = new Attributes;
    Attributes* level = root;
    level->setInt("n", 1);
    for (int32 i = 2; i <= depth; i++) {
        auto* next = new Attributes;
        next->setInt("n", i);
        level->setObject("c", next, IAttributeList::kTakeOver);
        level = next;
    }
    return root;
}

// Counts the levels of a list made by makeDeepList (or read back from one).
inline int32 countLevels(Attributes& list) {
    int32 levels = 1;
    for (Attributes* level = list.getAttributes("c"); level; level = level->getAttributes("c"))
        levels++;
    return levels;
}

}  // namespace Quorix::Test
