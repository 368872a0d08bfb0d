#include "archive_test_support.h"

#include <cmath>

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

}  // namespace Quorix::Test
