// The object store: objects of registered classes kept as records with named properties in one
// file, "DataStore.db" in the application-support folder, and found again by conditions.
//
// The storing is done by an engine that the store makes through the plug-in manager by class id
// (kDataStoreEngineClassID). A stored class declares its properties in its class record's member
// table (MetaClass::properties), one entry {name, type, null, null} per property with the types
// kDataStoreInteger, kDataStoreText and kDataStoreData, ended by an entry with a null name; a class
// stores the properties of its ancestors' tables too.
//
// Writes are batched: insert, update and remove queue the object, and flush writes the queue in
// one transaction (inserts, then updates, then removals) once 200 requests are pending, or at once
// when forced. Every operation may be called from any thread; the store's lock is re-entrant.
#pragma once

#include "quorix/object/iterator.h"
#include "quorix/object/url.h"
#include "quorix/storage/searchexpression.h"
#include "quorix/system/system.h"

#include <memory>
#include <mutex>
#include <vector>

namespace Quorix {

// Member table types of stored properties.
constexpr uint32 kDataStoreInteger = 0x101;  // a 64-bit integer
constexpr uint32 kDataStoreText = 0x301;     // a text
constexpr uint32 kDataStoreData = 0x501;     // bytes (a memory stream object)

// The engine class and the interface it is made for.
constexpr UID kDataStoreEngineClassID{0x0FEE2CD6, 0xB229, 0x47A5, 0xA5, 0x45, 0xBB, 0x07, 0xC8, 0xA6, 0x5A, 0x60};

// The property values of one record, as the engine hands them to save and load.
class DataRecord {
public:
    virtual void setValue(const char* name, const Variant& value) = 0;
    virtual void setText(const char* name, const String& text) = 0;
    // The stored value; an empty Variant for a property the record does not hold.
    virtual const Variant& getValue(const char* name) const = 0;

protected:
    ~DataRecord() = default;
};

struct IDataStoreObject;

// What the engine hands an object it attaches: told when the object goes away.
struct IDataStoreEngineLink : IUnknown {
    QUORIX_DECLARE_IID(0x6B1E0A52, 0x3C47, 0x4F0D, 0x9E, 0x28, 0x51, 0xA4, 0x7D, 0x90, 0x2B, 0x16)
    virtual void objectGone(IDataStoreObject* object) = 0;

protected:
    ~IDataStoreEngineLink() = default;
};

struct IDataStoreObject : IUnknown {
    QUORIX_DECLARE_IID(0x2D15EF42, 0x2452, 0x43D6, 0xAF, 0xFB, 0x24, 0xED, 0xD8, 0x9B, 0x35, 0x89)
    // Called by the engine when it writes or reads the object.
    virtual void attach(IDataStoreEngineLink* link, int64 objectId) = 0;
    virtual int64 getObjectId() = 0;  // -1 until attached
    virtual void save(DataRecord& record) = 0;
    virtual void load(const DataRecord& record) = 0;

protected:
    ~IDataStoreObject() = default;
};

// The objects of a query, in the engine's order.
struct IDataStoreCursor : IUnknown {
    QUORIX_DECLARE_IID(0x94C3D1A7, 0x0E85, 0x4B6F, 0x8A, 0x13, 0xF2, 0x6D, 0x49, 0xB0, 0x7C, 0x3E)
    virtual bool done() = 0;
    // The next object (kept by the cursor, no reference added); null at the end.
    virtual IUnknown* next() = 0;

protected:
    ~IDataStoreCursor() = default;
};

// Receives the distinct values of collectValues.
struct IDataStoreValueCollector {
    virtual void addValue(const Variant& value) = 0;

protected:
    ~IDataStoreValueCollector() = default;
};

struct IDataStoreEngine : IUnknown {
    QUORIX_DECLARE_IID(0xFF804C0C, 0x5178, 0x4732, 0x86, 0x2E, 0xD7, 0x79, 0x89, 0x68, 0x06, 0xDE)
    virtual tresult registerClass(MetaClass& type, int32 flags) = 0;
    virtual tresult addIndex(MetaClass& type, const char* property, int32 kind) = 0;
    virtual tresult open(const IUrl& location) = 0;
    virtual tresult beginTransaction() = 0;
    virtual tresult commitTransaction() = 0;
    virtual tresult insertObject(IDataStoreObject* object) = 0;
    virtual tresult updateObject(IDataStoreObject* object) = 0;
    virtual tresult removeObject(IDataStoreObject* object) = 0;
    // A new cursor (one reference) over the stored objects of the class that satisfy the
    // condition (null: all of them); null when the query cannot be run.
    virtual IDataStoreCursor* query(MetaClass& type, ISearchExpression* condition) = 0;
    virtual tresult collectValues(IDataStoreValueCollector& collector, MetaClass& type, const char* property,
                                  ISearchExpression* condition) = 0;

protected:
    ~IDataStoreEngine() = default;
};

// Base of every stored object.
class DataStoreObject : public Object, public IDataStoreObject {
public:
    DataStoreObject() = default;
    // A copy is not attached: it is a new object for the store.
    DataStoreObject(const DataStoreObject& other) : Object(other) {}
    ~DataStoreObject() override;

    QUORIX_UNKNOWN_FORWARD(Object)

    // Object's load and save read and write a Storage; IDataStoreObject's a record.
    using Object::load;
    using Object::save;
    using IDataStoreObject::load;
    using IDataStoreObject::save;

    // IDataStoreObject
    void attach(IDataStoreEngineLink* link, int64 objectId) override;
    int64 getObjectId() override { return objectId; }

    IDataStoreObject* asDataStoreObject() { return this; }

protected:
    AutoPtr<IDataStoreEngineLink> engineLink;
    int64 objectId = -1;
};

// The stored base item: a location with a title, a use count and three time values.
class DataItem : public DataStoreObject {
public:
    DECLARE_CLASS(DataItem, Object)

    DataItem() = default;
    DataItem(const DataItem& other) = default;

    using Object::load;
    using Object::save;
    void save(DataRecord& record) override;
    void load(const DataRecord& record) override;

    Url url;
    String title;
    int64 useCount = 0;
    int64 lastUsed = 0;
    int64 modified = 0;
};

// A stored key with its value (persistent name "StoreInfo").
class DataStoreInfo : public DataStoreObject {
public:
    DECLARE_CLASS(DataStoreInfo, Object)

    DataStoreInfo() = default;
    DataStoreInfo(const DataStoreInfo& other) = default;

    using Object::load;
    using Object::save;
    void save(DataRecord& record) override;
    void load(const DataRecord& record) override;

    String key;
    String value;
};

class DataStore : public Object {
public:
    DECLARE_CLASS_ABSTRACT(DataStore, Object)

    // Writes wait until this many requests are pending, unless forced.
    static constexpr int32 kFlushBatch = 200;
    static constexpr const char* kFileName = "DataStore.db";

    // An empty location means kFileName in the application-support folder.
    explicit DataStore(const Url& location = Url());
    ~DataStore() override;

    // The process-wide store, made on the first call; no reference is added.
    static DataStore* instance();

    const Url& getLocation() const { return location; }

    // The engine, made, opened and given the store's own classes on the first call; null when
    // it cannot be made (the next call tries again). Kept by the store.
    IDataStoreEngine* getEngine();

    // Queue a request (the object is retained); nothing is written yet.
    void insert(DataStoreObject* object);
    void update(DataStoreObject* object);
    void remove(DataStoreObject* object);
    // Writes the pending requests in one transaction: always when force is set, else once
    // kFlushBatch or more are pending. Without an engine the requests stay pending.
    void flush(bool force);
    int32 countPending() const;

    // A new iterator (one reference) over the stored objects of the class that satisfy the
    // condition; null when the engine gives none. It answers objects of that class only (null
    // for any other, as at the end) and adds no reference to them.
    Iterator* query(MetaClass& type, ISearchExpression* condition);

    // The lock that guards the engine; callers of the engine's collectValues take it.
    std::recursive_mutex& getLock() const { return *lock; }

protected:
    // Makes the engine; asks the plug-in manager for the engine class.
    virtual AutoPtr<IDataStoreEngine> createEngine();

private:
    Url location;
    AutoPtr<IDataStoreEngine> engine;
    std::vector<AutoPtr<DataStoreObject>> pendingStores;
    std::vector<AutoPtr<DataStoreObject>> pendingUpdates;
    std::vector<AutoPtr<DataStoreObject>> pendingRemoves;
    std::shared_ptr<std::recursive_mutex> lock;
};

// Makes the engine class known to the plug-in manager (once per process; the store does it
// before it asks for its engine).
void registerDataStoreEngine();

}  // namespace Quorix
