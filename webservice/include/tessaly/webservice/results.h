// The items that list answers of the version-2 web API carry (cloud storage entries,
// collaborators), and the lists that own them. Each item has two forms: the web form, read from
// the answer's JSON by its list's readItem, and the archive form (load and save), with keys of
// its own, in which lists are stored and read back through any object archive.
#pragma once

#include "quorix/object/attributequeue.h"
#include "quorix/object/attributes.h"
#include "quorix/object/container.h"
#include "quorix/system/datetime.h"
#include "quorix/object/objectarray.h"
#include "quorix/storage/storableobject.h"

namespace Tessaly {

using namespace Quorix;

// An identifier and a title. Never made by name: only as a part of its subclasses, or by the
// base list's readItem.
class ResultItem : public Object {
public:
    DECLARE_CLASS(ResultItem, Object)

    ResultItem() = default;
    ResultItem(const ResultItem& other) : Object(), id(other.id), title(other.title) {}

    // Equal to any result item of the same id (case counts).
    bool equals(const Object& other) const override;
    // "id" and "title" as texts (numbers in decimal); missing ones empty.
    bool load(const Storage& storage) override;
    using Object::save;
    bool save(const Storage& storage) const override;

    String id;
    String title;
};

// A list of result items that owns them. Saving queues every item under the empty name;
// loading takes back the items of the list's own item class (none for this base class).
class ResultList : public StorableObject, public IContainer {
public:
    DECLARE_CLASS(ResultList, StorableObject)

    ResultList();
    // A deep copy: every item is cloned.
    ResultList(const ResultList& other);

    // IUnknown: IContainer, then the interfaces of StorableObject.
    QUORIX_UNKNOWN_FORWARD(StorableObject)

    // IContainer: the items in order; the iterator keeps the list alive.
    IIterator* createIterator() override;
    IContainer* asContainer() { return this; }

    using StorableObject::load;
    using StorableObject::save;
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;
    const AllowedClasses& getAllowedClasses() const override;

    // Hands every JSON object of the queue, in order, to readItem; other values are skipped.
    virtual bool readItems(const AttributeQueue& queue);
    // One item of the web form, appended.
    virtual bool readItem(Attributes& item);
    // A whole JSON document whose top level is an array; false (and nothing added) otherwise.
    bool readFromJson(IStream& stream);

    const ObjectArray& getItems() const { return items; }
    int32 count() const { return items.count(); }
    // Removes (and releases) every item.
    void clear() { items.removeAll(); }
    ResultItem* at(int32 index) const { return static_cast<ResultItem*>(items.at(index)); }

protected:
    // Appends the item (the list takes the reference).
    void append(ResultItem* item) { items.add(item); }
    // Takes the queued items of that class from the storage.
    void loadItems(const Storage& storage, const MetaClass& type);

    // Grows by large steps: a long answer's items must not be copied over and over.
    ObjectArray items{1024};
};

// A workspace, folder or asset of the cloud storage.
class StorageItem : public ResultItem {
public:
    DECLARE_CLASS(StorageItem, ResultItem)

    StorageItem() = default;

    // Archive form: "id", "name", "type", "description", "createdBy.userName",
    // "createdBy.displayName", "permissions" always; "createdAt" (the integer time stamp)
    // when it differs from 1900-01-01 00:00:00 (milliseconds aside); "fileSize" when not 0;
    // "imageURL", "alternativeURL" when not empty.
    bool load(const Storage& storage) override;
    using Object::save;
    bool save(const Storage& storage) const override;

    String type, description;
    // The server's time stamp through the system's conversion (ISystem::convertToDateTime);
    // 1900-01-01 00:00:00.000 when the answer had none.
    DateTime createdAt;
    String createdByUserName, createdByDisplayName, permissions;
    int64 fileSize = 0;
    String alternativeURL, imageURL;
};

class StorageList : public ResultList {
public:
    DECLARE_CLASS(StorageList, ResultList)
    StorageList() = default;
    using ResultList::load;
    bool load(const Storage& storage) override;
    // Web form: "name" (else "filename"), "createdBy" {"username", "display_name"},
    // "filesize", "image", "alternative".
    bool readItem(Attributes& item) override;
    StorageItem* itemAt(int32 index) const { return static_cast<StorageItem*>(at(index)); }
};

// A person who shares a workspace.
class Collaborator : public ResultItem {
public:
    DECLARE_CLASS(Collaborator, ResultItem)

    Collaborator() = default;

    // Archive form: "id", "name", "user_id", "email", "role", "status", always.
    bool load(const Storage& storage) override;
    using Object::save;
    bool save(const Storage& storage) const override;

    String userId, email, role, status;
};

class CollaboratorList : public ResultList {
public:
    DECLARE_CLASS(CollaboratorList, ResultList)
    CollaboratorList() = default;
    using ResultList::load;
    bool load(const Storage& storage) override;
    // Web form: "id", "name", "email", "role", "status"; "user_id" is not read.
    bool readItem(Attributes& item) override;
    Collaborator* itemAt(int32 index) const { return static_cast<Collaborator*>(at(index)); }
};

}  // namespace Tessaly
