/*
 * Keeps persistent objects in a database file behind a queue of pending writes. The calls insert,
 * update and remove only put objects on three lists; flush hands them to the engine in one
 * transaction, so a query sees a change only after it has been flushed. The engine is made by
 * class id through the plug-in manager and opened on first use. One recursive mutex guards the
 * lists, the engine and the cursor steps, and iterators share its ownership so that it can outlive
 * the store. Stored classes copy their fields to and from named record values.
 */
#include "quorix/presets/store/datastore.h"

#include "quorix/object/classregistry.h"
#include "quorix/presets/store/sqlitestoreengine.h"

namespace Quorix {

//------------------------------------------------------------------------------------------
// Stored objects
//------------------------------------------------------------------------------------------

DataStoreObject::~DataStoreObject() {
    // Runs after the subclass parts are destroyed, so objectGone may use the pointer as an
    // identity but must not call into the subclass. An object that was never attached has nobody
    // to tell.
    if (engineLink)
        engineLink->objectGone(this);
}

tresult DataStoreObject::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IDataStoreObject)
    return Object::queryInterface(iid, object);
}

// Takes a reference on the link, so the link is still alive when the destructor calls it.
void DataStoreObject::attach(IDataStoreEngineLink* link, int64 id) {
    engineLink = share(link);
    objectId = id;
}

DEFINE_CLASS(DataItem, Object)
DEFINE_CLASS_PERSISTENT(DataStoreInfo, Object, "StoreInfo")

namespace {

// The names are the same strings that save and load use as record keys, so renaming a member means
// changing all three places. The entry with the null name ends the table, as no count is passed
// along.
constexpr PropertyDefinition kDataItemMembers[] = {
    {"url", kDataStoreText, nullptr, nullptr},
    {"title", kDataStoreText, nullptr, nullptr},
    {"useCount", kDataStoreInteger, nullptr, nullptr},
    {"lastUsed", kDataStoreInteger, nullptr, nullptr},
    {"modified", kDataStoreInteger, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr}};

constexpr PropertyDefinition kDataStoreInfoMembers[] = {
    {"key", kDataStoreText, nullptr, nullptr},
    {"value", kDataStoreText, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr}};

// The bool exists only to give the lambda a static initialiser to run in. Within one source file
// these run from top to bottom, so keep this below the class definitions whose metaClass it fills.
[[maybe_unused]] const bool dataStoreMemberTables = [] {
    DataItem::metaClass.properties = kDataItemMembers;
    DataStoreInfo::metaClass.properties = kDataStoreInfoMembers;
    return true;
}();

}  // namespace

void DataItem::save(DataRecord& record) {
    String text;
    // The urlText helper in presetindex.cpp calls getUrl with the same arguments to build its
    // search values. Both have to produce the same text, or looking up a stored url finds nothing.
    url.getUrl(text, true);
    record.setText("url", text);
    record.setValue("title", title);
    record.setValue("useCount", useCount);
    record.setValue("lastUsed", lastUsed);
    record.setValue("modified", modified);
}

void DataItem::load(const DataRecord& record) {
    const String text = record.getValue("url").asString();
    if (text.isEmpty())
        url = Url();
    else
        url.setUrl(text, IUrl::kDetect);
    title = record.getValue("title").asString();
    useCount = record.getValue("useCount").asLargeInt();
    lastUsed = record.getValue("lastUsed").asLargeInt();
    modified = record.getValue("modified").asLargeInt();
}

void DataStoreInfo::save(DataRecord& record) {
    record.setValue("key", key);
    record.setValue("value", value);
}

void DataStoreInfo::load(const DataRecord& record) {
    key = record.getValue("key").asString();
    value = record.getValue("value").asString();
}

//------------------------------------------------------------------------------------------
// The store
//------------------------------------------------------------------------------------------

namespace {

// Walks an engine cursor under the store's lock, answering objects of one class only.
class DataStoreIterator : public Iterator {
public:
    // Takes over the cursor and a share of the mutex; type is held by reference and must outlive
    // the iterator.
    DataStoreIterator(AutoPtr<IDataStoreCursor> cursor, MetaClass& type, std::shared_ptr<std::recursive_mutex> lock)
        : cursor(std::move(cursor)), type(type), lock(std::move(lock)) {}

    // The cursor is only ever stepped forward, so repositioning does nothing and previous has no
    // object to give.
    void first() override {}
    void last() override {}
    Object* previous() override { return nullptr; }
    // A null result does not mean the end: an object of another class also comes back as null.
    // Loops therefore have to test done() and skip nulls. The lock covers the cursor step alone,
    // not the caller's use of the object, and a caller that wants to keep the object takes its own
    // reference with share.
    Object* next() override {
        IUnknown* unknown = nullptr;
        {
            std::lock_guard<std::recursive_mutex> guard(*lock);
            unknown = cursor->next();
        }
        Object* object = nativeObjectCast(unknown);
        return object && object->canCast(&type) ? object : nullptr;
    }
    bool done() override {
        std::lock_guard<std::recursive_mutex> guard(*lock);
        return cursor->done();
    }

private:
    AutoPtr<IDataStoreCursor> cursor;
    MetaClass& type;
    std::shared_ptr<std::recursive_mutex> lock;
};

// Makes the engine class by its id.
class DataStoreEngineFactory : public Unknown, public IObjectFactory {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IObjectFactory)
        return Unknown::queryInterface(iid, object);
    }
    tresult createInstance(const UID& classID, const UID& iid, void** object) override {
        if (classID != kDataStoreEngineClassID)
            return kClassNotRegistered;
        // The local reference is dropped on return, so what remains is the one queryInterface
        // gives the caller; if the interface is refused, the engine is freed here.
        auto engine = adopt(new SqliteDataStoreEngine);
        return engine->queryInterface(iid, object);
    }
};

// Guards theInstance only. It is separate from the lock of each store, which protects that store's
// lists and engine.
std::mutex instanceLock;
DataStore* theInstance = nullptr;

}  // namespace

DEFINE_CLASS_ABSTRACT(DataStore, Object)

void registerDataStoreEngine() {
    // Every createEngine call comes through here, and the flag keeps the factory from being
    // registered again for a second store.
    static std::once_flag once;
    std::call_once(once, [] {
        auto factory = adopt(new DataStoreEngineFactory);
        GetPlugInManager()->registerFactory(static_cast<IObjectFactory*>(factory.get()));
    });
}

DataStore::DataStore(const Url& given) : location(given), lock(std::make_shared<std::recursive_mutex>()) {
    // Without a given url the store lives under kFileName in the applications folder. If the
    // system cannot name that folder, location stays empty. Nothing is opened yet; getEngine does
    // that.
    if (location.isEmpty()) {
        Url folder;
        if (GetSystem()->getLocation(folder, ISystem::kAppsLocation)) {
            location = folder;
            location.descend(String::fromASCII(kFileName), IUrl::kFile);
        }
    }
}

DataStore::~DataStore() {
    std::lock_guard<std::mutex> guard(instanceLock);
    // Stores can also be constructed directly with a url of their own, so the shared pointer is
    // cleared only when this object is the one it names.
    if (theInstance == this)
        theInstance = nullptr;
}

DataStore* DataStore::instance() {
    std::lock_guard<std::mutex> guard(instanceLock);
    if (!theInstance) {
        theInstance = new DataStore;
        ClassRegistry::instance().keepObject(theInstance);  // takes the new reference
    }
    return theInstance;
}

AutoPtr<IDataStoreEngine> DataStore::createEngine() {
    registerDataStoreEngine();
    // Stays empty when the plug-in manager delivers no engine; getEngine tests for that and tries
    // again on its next call.
    AutoPtr<IDataStoreEngine> made;
    GetPlugInManager()->createInstance(kDataStoreEngineClassID, IDataStoreEngine::iid,
                                       reinterpret_cast<void**>(made.receive()));
    return made;
}

// Opens the engine on first use and returns a pointer that the store continues to own. Callers
// that work with the engine directly hold getLock() for as long as they use it.
IDataStoreEngine* DataStore::getEngine() {
    std::lock_guard<std::recursive_mutex> guard(*lock);
    if (!engine) {
        engine = createEngine();
        if (engine) {
            // The order matters: the file is opened before classes are registered, and DataItem is
            // registered before an index on it is added.
            engine->open(location);
            engine->registerClass(DataStoreInfo::metaClass, 3);
            engine->registerClass(DataItem::metaClass, 3);
            engine->addIndex(DataItem::metaClass, "url", 1);
        }
    }
    return engine.get();
}

// Queues a reference, which keeps the object alive until flush has passed it on. The record is
// built at flush time, so later changes to the object's fields are still written.
void DataStore::insert(DataStoreObject* object) {
    if (!object)
        return;
    std::lock_guard<std::recursive_mutex> guard(*lock);
    pendingStores.push_back(share(object));
}

void DataStore::update(DataStoreObject* object) {
    if (!object)
        return;
    std::lock_guard<std::recursive_mutex> guard(*lock);
    pendingUpdates.push_back(share(object));
}

void DataStore::remove(DataStoreObject* object) {
    if (!object)
        return;
    std::lock_guard<std::recursive_mutex> guard(*lock);
    pendingRemoves.push_back(share(object));
}

// Counts requests, not objects: one object queued for both insert and update counts as two. The
// mutex is recursive, which lets flush call this while already holding it.
int32 DataStore::countPending() const {
    std::lock_guard<std::recursive_mutex> guard(*lock);
    return int32(pendingStores.size() + pendingUpdates.size() + pendingRemoves.size());
}

// Without force, a queue shorter than kFlushBatch is left to grow, so that many small changes
// share one transaction. With force, anything pending is written at once.
void DataStore::flush(bool force) {
    std::lock_guard<std::recursive_mutex> guard(*lock);
    const int32 pending = countPending();
    if (pending == 0 || (!force && pending < kFlushBatch))
        return;
    IDataStoreEngine* writer = getEngine();
    if (!writer)
        return;  // kept for a later flush
    writer->beginTransaction();
    // The lists are taken first: an object's release may come back to the store.
    auto stores = std::move(pendingStores);
    auto updates = std::move(pendingUpdates);
    auto removes = std::move(pendingRemoves);
    // Puts the members into a known empty state after the move, ready for requests that arrive
    // while the batch is being written.
    pendingStores.clear();
    pendingUpdates.clear();
    pendingRemoves.clear();
    // The order between the lists is fixed and the order of the original calls is lost: remove(a)
    // followed by insert(a) before one flush still inserts a first and removes it afterwards.
    for (const auto& object : stores)
        writer->insertObject(object->asDataStoreObject());
    for (const auto& object : updates)
        writer->updateObject(object->asDataStoreObject());
    for (const auto& object : removes)
        writer->removeObject(object->asDataStoreObject());
    writer->commitTransaction();
}

// The caller owns the returned iterator and must expect null when there is no engine or no cursor.
// Pending requests are not flushed first. A null condition is passed by callers that want no
// filter.
Iterator* DataStore::query(MetaClass& type, ISearchExpression* condition) {
    std::lock_guard<std::recursive_mutex> guard(*lock);
    IDataStoreEngine* reader = getEngine();
    if (!reader)
        return nullptr;
    auto cursor = adopt(reader->query(type, condition));
    if (!cursor)
        return nullptr;
    return new DataStoreIterator(std::move(cursor), type, lock);
}

}  // namespace Quorix
