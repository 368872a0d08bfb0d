/*
 * Holds a named list of favourite presets, each a url with a sort path, and writes it to and reads
 * it from attribute storage. The list owns its items by reference and finds them by url, creating
 * one on request, while removal goes by object identity. Saving queues the items under one key and
 * then lets the base list save itself; loading walks the same queue.
 */
#include "quorix/presets/store/presetfavorites.h"

#include "quorix/object/attributequeue.h"
#include "quorix/object/attributes.h"
#include "quorix/object/objectlist.h"
#include "quorix/object/storage.h"

namespace Quorix {

DEFINE_CLASS_PERSISTENT(PresetFavoriteItem, Object, "PresetFavorite")
DEFINE_CLASS_PERSISTENT(PresetFavoritesList, SortFolderList, "PresetFavoritesList")

bool PresetFavoriteItem::save(const Storage& storage) const {
    // The keys "url" and "sortPath" are the ones load reads, so they have to change together.
    Attributes* attributes = storage.getAttributes();
    if (!attributes)
        return false;
    attributes->saveObject("url", url, false);
    attributes->setString("sortPath", sortPath);
    return true;
}

bool PresetFavoriteItem::load(const Storage& storage) {
    Attributes* attributes = storage.getAttributes();
    if (!attributes)
        return false;
    attributes->loadObject("url", url);
    sortPath = attributes->getString("sortPath");
    return true;
}

// Clones every item instead of sharing it, so changing a sort path in the copy leaves the original
// list alone.
PresetFavoritesList::PresetFavoritesList(const PresetFavoritesList& other) : SortFolderList(other) {
    for (const auto& item : other.items)
        items.push_back(adopt(new PresetFavoriteItem(*item)));
}

// Returns the first item whose url compares equal, or null if there is none and create is false.
// The pointer is borrowed from the list.
PresetFavoriteItem* PresetFavoritesList::findItem(const IUrl& url, bool create) {
    for (const auto& item : items)
        if (item->url.isEqualUrl(url, true))
            return item.get();
    if (!create)
        return nullptr;
    auto made = adopt(new PresetFavoriteItem);
    made->url.assign(url);
    // The list takes its own reference here, which keeps the returned pointer valid after made
    // goes out of scope.
    items.push_back(made);
    return made.get();
}

// Matches the pointer, not the url, so an equal item from a copied list is not found. The list's
// reference goes with the entry, and the item may be destroyed by it.
bool PresetFavoritesList::removeItem(PresetFavoriteItem* item) {
    for (auto it = items.begin(); it != items.end(); ++it)
        if (it->get() == item) {
            items.erase(it);
            return true;
        }
    return false;
}

bool PresetFavoritesList::save(const Storage& storage) const {
    Attributes* attributes = storage.getAttributes();
    if (!attributes)
        return false;
    for (const auto& item : items)
        attributes->queueObject("favorites", item.get(), Attributes::kShare);
    // The list's name is stored under "class", the key that load passes to loadNamed.
    attributes->setString("class", name);
    return StringList::save(storage);
}

bool PresetFavoritesList::load(const Storage& storage) {
    Attributes* attributes = storage.getAttributes();
    if (!attributes)
        return false;
    // Entries of another type are skipped; share adds the reference the list needs, since the
    // iterator only lends the item.
    if (auto iterator = adopt(attributes->newQueueIterator("favorites", &PresetFavoriteItem::metaClass)))
        while (!iterator->done())
            if (auto* item = dynamic_cast<PresetFavoriteItem*>(iterator->next()))
                items.push_back(share(item));
    return loadNamed(storage, "class");
}

}  // namespace Quorix
