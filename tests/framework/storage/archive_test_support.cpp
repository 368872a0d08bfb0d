#include "archive_test_support.h"

#include <cmath>
#include <string>

namespace Quorix::Test {

DEFINE_CLASS_PERSISTENT(TestItem, Object, "TestItem")
DEFINE_CLASS(ForbiddenItem, TestItem)

int TestItem::loadCalls = 0;
int ForbiddenItem::created = 0;

TestItem::TestItem(const TestItem& other)
    : Object(other), label(other.label), count(other.count), gain(other.gain) {
    if (other.extra)
        extra = new Attributes(*other.extra);
}

TestItem::~TestItem() {
    safeRelease(extra);
}

bool TestItem::save(const Storage& storage) const {
    if (failSave)
        return false;
    Attributes* list = storage.getAttributes();
    list->setString("label", label);
    list->setInt("count", count);
    list->setFloat("gain", gain);
    if (extra)
        list->setObject("extra", extra, IAttributeList::kShare);
    return true;
}

bool TestItem::load(const Storage& storage) {
    loadCalls++;
    Attributes* list = storage.getAttributes();
    if (list->containsAttribute("refuse"))
        return false;
    label = list->getString("label");
    count = list->getInt("count");
    gain = list->getFloat("gain");
    safeRelease(extra);
    if (Attributes* nested = list->getAttributes("extra"))
        extra = new Attributes(*nested);
    return true;
}

bool TestItem::equals(const Object& other) const {
    const auto* item = dynamic_cast<const TestItem*>(&other);
    if (!item || item->getClass() != getClass() || item->label != label || item->count != count ||
        !(item->gain == gain || (std::isnan(item->gain) && std::isnan(gain))))
        return false;
    if (!extra || !item->extra)
        return !extra && !item->extra;
    return sameTree(*extra, *item->extra);
}

namespace {

std::string describe(const Variant& value) {
    String text;
    value.toString(text);
    static const char* const kinds[] = {"empty", "int", "float", "string", "object"};
    int kind = value.getKind();
    return std::string(kind < 5 ? kinds[kind] : "?") + " " + toUTF8(text);
}

}  // namespace

::testing::AssertionResult sameValue(const Variant& expected, const Variant& actual) {
    if (expected.getKind() != actual.getKind())
        return ::testing::AssertionFailure()
               << "expected " << describe(expected) << ", got " << describe(actual);
    if (!expected.isObject()) {
        bool equal = expected.isFloat() ? expected.floatValue() == actual.floatValue() : expected == actual;
        if (!equal)
            return ::testing::AssertionFailure()
                   << "expected " << describe(expected) << ", got " << describe(actual);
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
            auto result = sameValue(static_cast<Attribute*>(queue->at(i))->getValue(),
                                    static_cast<Attribute*>(other->at(i))->getValue());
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

::testing::AssertionResult sameTree(const Attributes& expected, const Attributes& actual) {
    int32 count = const_cast<Attributes&>(expected).countAttributes();
    int32 actualCount = const_cast<Attributes&>(actual).countAttributes();
    for (int32 i = 0; i < count && i < actualCount; i++) {
        Attribute* a = expected.getAttributeAt(i);
        Attribute* b = actual.getAttributeAt(i);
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

Attributes* makeDeepList(int32 depth) {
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

int32 countLevels(Attributes& list) {
    int32 levels = 1;
    for (Attributes* level = list.getAttributes("c"); level; level = level->getAttributes("c"))
        levels++;
    return levels;
}

}  // namespace Quorix::Test
