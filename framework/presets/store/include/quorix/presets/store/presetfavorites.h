// Preset favourites: per class key a list of favourite items (a preset's url, kept relative to its
// preset location, and the favourite folder it is sorted into) with the user's favourite folders.
#pragma once

#include "quorix/object/url.h"
#include "quorix/presets/pluginfo/sortfolderlist.h"

#include <vector>

namespace Quorix {

class PresetFavoriteItem : public Object {
public:
    DECLARE_CLASS(PresetFavoriteItem, Object)  // persistent name "PresetFavorite"

    PresetFavoriteItem() = default;
    PresetFavoriteItem(const PresetFavoriteItem& other) = default;

    // "url" as a nested list of the url's own state, then "sortPath".
    using Object::save;
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;

    Url url;
    String sortPath;  // empty: the top level
};

class PresetFavoritesList : public SortFolderList {
public:
    DECLARE_CLASS(PresetFavoritesList, SortFolderList)  // persistent name "PresetFavoritesList"

    PresetFavoritesList() = default;
    PresetFavoritesList(const PresetFavoritesList& other);

    // The first item of the url; made (with an empty sort path) when there is none and create is
    // set, else null. No reference is added.
    PresetFavoriteItem* findItem(const IUrl& url, bool create);
    bool removeItem(PresetFavoriteItem* item);

    // The items under "favorites", the class key as "class", the folders queued anonymously.
    using SortFolderList::save;
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;

    std::vector<AutoPtr<PresetFavoriteItem>> items;
};

}  // namespace Quorix
