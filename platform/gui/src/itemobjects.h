// What the tree and list views share about the objects behind their items: identity, the
// collector of a model's sub-items and the selection of objects with its iterator.
#pragma once

#include "quorix/gui/itemview.h"
#include "quorix/gui/treeview.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Quorix {

// The same object, also when reached through two different interfaces.
inline bool sameItemObject(IUnknown* a, IUnknown* b) {
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    auto first = queryInterfacePtr<IUnknown>(a);
    auto second = queryInterfacePtr<IUnknown>(b);
    return first && first.get() == second.get();
}

// Gathers the sub-items of a model into a vector (each shared).
class ItemObjectCollector : public Unknown, public IItemCollector {
public:
    std::vector<AutoPtr<IUnknown>> items;

    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IItemCollector)
        return Unknown::queryInterface(iid, object);
    }
    uint32 retain() override { return Unknown::retain(); }
    uint32 release() override { return Unknown::release(); }
    void addItem(IUnknown* item) override {
        if (item)
            items.push_back(share(item));
    }
};

// Steps through the objects that were selected when it was made.
class ItemObjectIterator : public Unknown, public IItemIterator {
public:
    explicit ItemObjectIterator(std::vector<AutoPtr<IUnknown>> objects) : objects(std::move(objects)) {}

    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IItemIterator)
        return Unknown::queryInterface(iid, object);
    }
    uint32 retain() override { return Unknown::retain(); }
    uint32 release() override { return Unknown::release(); }

    bool next(ItemIndex& out) override {
        if (position >= objects.size())
            return false;
        out = ItemIndex::fromObject(objects[position++].get());
        return true;
    }

private:
    std::vector<AutoPtr<IUnknown>> objects;
    size_t position = 0;
};

// The selected objects of a view (each shared, each once); the view answers for indices by
// position.
class ItemObjectSelection : public Unknown, public IItemSelection {
public:
    std::vector<AutoPtr<IUnknown>> objects;

    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IItemSelection)
        return Unknown::queryInterface(iid, object);
    }
    uint32 retain() override { return Unknown::retain(); }
    uint32 release() override { return Unknown::release(); }

    bool contains(IUnknown* object) const {
        return object && std::any_of(objects.begin(), objects.end(), [object](const AutoPtr<IUnknown>& item) {
                   return sameItemObject(item.get(), object);
               });
    }
    void set(IUnknown* object, bool state) {
        if (state) {
            if (object && !contains(object))
                objects.push_back(share(object));
            return;
        }
        std::erase_if(objects, [object](const AutoPtr<IUnknown>& item) { return sameItemObject(item.get(), object); });
    }

    IItemIterator* createIterator() override { return new ItemObjectIterator(objects); }
    bool isSelected(const ItemIndex& index) override {
        return index.kind != ItemIndex::kPosition && contains(index.object);
    }
};

}  // namespace Quorix
