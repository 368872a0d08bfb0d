// Folder lists that the user edits:
//  - PathList: an owning list of folder locations without duplicates; each change signals
//    "changed".
//  - PathListModel: the item model of a list view that shows a PathList, removes entries
//    and takes dropped files (their folder) and folders.
//  - PathListComponent: "addPath" (tag 100) opens the folder dialog, "removePath" (tag 101)
//    removes the focused entry; its list model is the object "pathList".
// Adding the root folder of a volume asks the user first.
#pragma once

#include "quorix/component/component.h"
#include "quorix/object/objectarray.h"
#include "quorix/object/url.h"
#include "tessaly/views/list/itemmodel.h"

namespace Tessaly {

using namespace Quorix;

class PathList : public Object {
public:
    DECLARE_CLASS(PathList, Object)

    PathList();
    // Clones of all entries.
    PathList(const PathList& other);
    PathList& operator=(const PathList&) = delete;

    int32 countPaths() const { return entries.count(); }
    // The entry at index (kept by the list); null outside.
    const Url* getPath(int32 index) const;

    // Appends a copy and signals "changed"; false when an equal location is listed already.
    bool addPath(const IUrl& path);
    // Removes the entry and signals "changed"; false outside the entries.
    bool removePath(int32 index);

    // The locations from the anonymous queue of the storage's attributes, appended in order
    // as they are (duplicates included, no signal).
    bool load(const Storage& storage) override;
    using Object::save;
    // Every entry into the anonymous queue (as clones).
    bool save(const Storage& storage) const override;

private:
    ObjectArray entries;  // owning; every element is a Url
};

class PathListModel : public ItemModel {
public:
    DECLARE_CLASS(PathListModel, ItemModel)

    PathListModel() = default;
    // The copy starts without a list and without focus.
    PathListModel(const PathListModel& other) : ItemModel(other) {}
    ~PathListModel() override;

    PathList* getPathList() const { return pathList.get(); }
    int32 getFocusedIndex() const { return focusedIndex; }
    // Holds and observes the list (null: none), then signals "changed"; the list before is
    // detached first.
    void attachList(PathList* list);
    // Stops observing the list, lets it go and signals "changed"; nothing without a list.
    void detachList();

    // IItemModel: the entries' display texts by position; an object index counts as -1.
    int32 countItems() override;
    bool getItemTitle(String& title, const ItemIndex& index) override;
    bool onItemFocused(const ItemIndex& index) override;  // true
    bool removeItem(const ItemIndex& index) override;
    // Drops: data is the list of the dragged objects; those that are locations count.
    bool canInsertData(const ItemIndex& index, IUnknown* data) override;
    // A file adds its folder. True when at least one folder passed the root question.
    bool insertData(const ItemIndex& index, IUnknown* data) override;

    // The list's "changed" becomes the model's "changed"; the views' messages as ItemModel.
    void notify(ISubject* subject, const IMessage& message) override;

private:
    int32 focusedIndex = -1;
    AutoPtr<PathList> pathList;
};

class PathListComponent : public Component {
public:
    DECLARE_CLASS(PathListComponent, Component)

    enum Tags : int32 { kAddPathTag = 100, kRemovePathTag = 101 };

    // An empty name becomes "PathList".
    explicit PathListComponent(const String& name = String());
    // Refers to the same list model.
    PathListComponent(const PathListComponent& other);

    PathListModel& getListModel() const { return *listModel; }

    // "addPath": a folder from the folder dialog (a volume's root after the question);
    // "removePath": the focused entry. Nothing without a list. Always true.
    bool paramChanged(IParameter* param) override;
    // "pathList": the list model; other names: null.
    IUnknown* getObject(const CString& name, const UID& iid) override;

private:
    AutoPtr<PathListModel> listModel;
};

// Whether a folder may be added: a volume's root (empty path, "/", "C:" or "C:/") only when
// the user says yes to the question; every other folder at once.
bool confirmPathListFolder(const IUrl& folder);

}  // namespace Tessaly
