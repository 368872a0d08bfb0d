// The data store's queue and its engine calls, on an engine that records them: batching, the
// order of a transaction, the engine's set-up, a missing engine and the class test of queries.
#include "quorix/presets/store/datastore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quorix;

namespace {

// Gives the title of a data item for the log. An object of another class, or one that has no
// native object of this kind, is logged as "?".
std::string nameOf(IDataStoreObject* object) {
    auto* item = dynamic_cast<DataItem*>(nativeObjectCast(object));
    return item ? MutableCString(item->title, Encoding::kUTF8).text() : "?";
}

// Hands out a fixed list of objects.
class ListCursor : public Unknown, public IDataStoreCursor {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IDataStoreCursor)
        return Unknown::queryInterface(iid, object);
    }
    bool done() override { return position >= objects.size(); }
    // Gives out a borrowed pointer: the vector keeps its reference, so the objects stay alive as
    // long as the cursor does. Past the end the answer is null, and the position does not move.
    IUnknown* next() override { return position < objects.size() ? objects[position++]->asUnknown() : nullptr; }

    std::vector<AutoPtr<Object>> objects;
    size_t position = 0;
};

class RecordingEngine : public Unknown, public IDataStoreEngine {
public:
    // Keeps a reference to the caller's list, which therefore has to outlive the engine.
    explicit RecordingEngine(std::vector<std::string>& calls) : calls(calls) {}
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IDataStoreEngine)
        return Unknown::queryInterface(iid, object);
    }
    tresult registerClass(MetaClass& type, int32 flags) override {
        // The entry is the class key followed by the flags, such as "register DataItem 3". The
        // tests compare these texts exactly, so a change of the format has to be made there as
        // well.
        calls.push_back(std::string("register ") + type.getKey() + " " + std::to_string(flags));
        return kResultOk;
    }
    tresult addIndex(MetaClass& type, const char* property, int32 kind) override {
        calls.push_back(std::string("index ") + type.getKey() + "." + property + " " + std::to_string(kind));
        return kResultOk;
    }
    tresult open(const IUrl& location) override {
        String path;
        location.getUrl(path, false);
        calls.push_back("open " + std::string(MutableCString(path, Encoding::kUTF8).text()));
        return kResultOk;
    }
    tresult beginTransaction() override {
        calls.push_back("begin");
        return kResultOk;
    }
    tresult commitTransaction() override {
        calls.push_back("commit");
        return kResultOk;
    }
    tresult insertObject(IDataStoreObject* object) override {
        calls.push_back("insert " + nameOf(object));
        return kResultOk;
    }
    tresult updateObject(IDataStoreObject* object) override {
        calls.push_back("update " + nameOf(object));
        return kResultOk;
    }
    tresult removeObject(IDataStoreObject* object) override {
        calls.push_back("remove " + nameOf(object));
        return kResultOk;
    }
    IDataStoreCursor* query(MetaClass& type, ISearchExpression*) override {
        calls.push_back(std::string("query ") + type.getKey());
        // With no cursor set the answer is null, though the query has already been logged.
        // Otherwise the caller gets a reference of its own, and the member keeps the cursor for
        // the test.
        if (!cursor)
            return nullptr;
        return share(cursor.get()).detach();
    }
    tresult collectValues(IDataStoreValueCollector&, MetaClass&, const char*, ISearchExpression*) override {
        return kResultOk;
    }

    std::vector<std::string>& calls;
    AutoPtr<ListCursor> cursor;
};

class RecordingStore : public DataStore {
public:
    explicit RecordingStore(std::vector<std::string>& calls)
        : DataStore(Url(String::fromASCII("file:///tmp/recorded/DataStore.db"))), calls(calls) {}

    AutoPtr<IDataStoreEngine> createEngine() override {
        // Counted before the failure switch is looked at, so failed attempts show up in the number
        // too.
        ++creations;
        if (failCreation)
            return nullptr;
        // Also kept as a member, so that a test can reach the engine and give it a cursor. It is
        // empty until the first successful creation.
        engine = adopt(new RecordingEngine(calls));
        return engine;
    }

    std::vector<std::string>& calls;
    AutoPtr<RecordingEngine> engine;
    bool failCreation = false;
    int creations = 0;
};

AutoPtr<DataItem> item(const char* title) {
    auto made = adopt(new DataItem);
    made->title = String::fromUTF8(title);
    return made;
}

class DataStoreBatchTest : public ::testing::Test {
protected:
    std::vector<std::string> calls;
    RecordingStore& store = *new RecordingStore(calls);
    // Takes over the reference made by new, while store is the name the tests use. Members are
    // destroyed in reverse order, so the store goes before the calls list that it writes to.
    AutoPtr<DataStore> keeper = adopt<DataStore>(&store);

    // The calls after the engine's set-up.
    std::vector<std::string> writes() {
        // Leaves out entries that begin with the set-up calls; rfind with position 0 tests just
        // the start of the text.
        std::vector<std::string> result;
        for (const std::string& call : calls)
            if (call.rfind("open", 0) != 0 && call.rfind("register", 0) != 0 && call.rfind("index", 0) != 0)
                result.push_back(call);
        return result;
    }
    int count(const std::string& call) {
        int n = 0;
        for (const std::string& c : calls)
            n += c == call;
        return n;
    }
};

TEST_F(DataStoreBatchTest, UnforcedFlushWritesOnlyFromTwoHundredPendingRequests) {
    struct Case {
        int inserts, updates, removes;
        bool force;
        int transactions;
    };
    // The limit applies to the sum of the three kinds: 100 + 50 + 49 = 199 stays pending, and 100
    // + 50 + 50 = 200 is written. Force lifts the limit, but with nothing pending it still starts
    // no transaction.
    const Case cases[] = {
        {199, 0, 0, false, 0}, {200, 0, 0, false, 1}, {100, 50, 49, false, 0}, {100, 50, 50, false, 1},
        {0, 0, 0, true, 0},    {1, 0, 0, true, 1},    {0, 0, 1, true, 1},     {0, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.inserts) + "/" + std::to_string(c.updates) + "/" + std::to_string(c.removes) +
                     (c.force ? " forced" : ""));
        // Each case has its own log and store, so neither pending requests nor an engine that is
        // already open carry over.
        std::vector<std::string> log;
        auto recording = adopt(new RecordingStore(log));
        for (int i = 0; i < c.inserts; ++i)
            recording->insert(item("i").get());
        for (int i = 0; i < c.updates; ++i)
            recording->update(item("u").get());
        for (int i = 0; i < c.removes; ++i)
            recording->remove(item("r").get());
        recording->flush(c.force);
        int begins = 0, commits = 0, writes = 0;
        for (const std::string& call : log) {
            begins += call == "begin";
            commits += call == "commit";
            writes += call.rfind("insert", 0) == 0 || call.rfind("update", 0) == 0 || call.rfind("remove", 0) == 0;
        }
        EXPECT_EQ(begins, c.transactions);
        EXPECT_EQ(commits, c.transactions);
        const int total = c.inserts + c.updates + c.removes;
        EXPECT_EQ(writes, c.transactions ? total : 0);
        // A flush is all or nothing: either the whole queue is written and emptied, or each
        // request is still waiting.
        EXPECT_EQ(recording->countPending(), c.transactions ? 0 : total);
        // Without a transaction the log may be empty, and then it has no first or last entry to
        // look at.
        if (c.transactions) {
            EXPECT_EQ(log.front().rfind("open", 0), 0u);
            EXPECT_EQ(*std::find(log.begin(), log.end(), std::string("begin")), "begin");
            EXPECT_EQ(log.back(), "commit");
        }
    }
}

TEST_F(DataStoreBatchTest, TheTwoHundredthRequestLetsTheNextUnforcedFlushWriteEverything) {
    for (int i = 0; i < 199; ++i)
        store.insert(item("a").get());
    store.flush(false);
    EXPECT_EQ(count("begin"), 0);
    // The removal makes it 200 requests with the 199 inserts, so the kinds are counted together
    // and the next unforced flush writes them in one transaction.
    store.remove(item("b").get());
    store.flush(false);
    EXPECT_EQ(count("begin"), 1);
    EXPECT_EQ(count("insert a"), 199);
    EXPECT_EQ(count("remove b"), 1);
    EXPECT_EQ(store.countPending(), 0);
    store.flush(false);
    store.flush(true);
    // Still one transaction: the queue is empty by then, and neither the unforced nor the forced
    // flush opens another.
    EXPECT_EQ(count("begin"), 1);
}

TEST_F(DataStoreBatchTest, InsertsPrecedeUpdatesPrecedeRemovalsWhateverTheRequestOrder) {
    auto same = item("same");
    // The removal of this object is requested before its insertion, yet it is written after it.
    // Within one kind the order of the requests stays, so "same" comes before "new" and before
    // "gone".
    store.remove(same.get());
    store.update(item("changed").get());
    store.insert(same.get());
    store.remove(item("gone").get());
    store.insert(item("new").get());
    store.flush(true);
    const std::vector<std::string> expected = {"begin",          "insert same", "insert new", "update changed",
                                               "remove same", "remove gone", "commit"};
    EXPECT_EQ(writes(), expected);
}

TEST_F(DataStoreBatchTest, TheEngineIsMadeOnceOpenedAndGivenTheStoresClasses) {
    EXPECT_EQ(store.getEngine(), store.engine.get());
    EXPECT_EQ(store.getEngine(), store.engine.get());
    // The location is opened before the classes are registered, and the index comes after the
    // class it belongs to. The list holds each call once although the engine was asked for twice.
    const std::vector<std::string> expected = {"open file:///tmp/recorded/DataStore.db", "register StoreInfo 3",
                                               "register DataItem 3", "index DataItem.url 1"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(store.creations, 1);
}

TEST_F(DataStoreBatchTest, WithoutAnEngineRequestsStayPendingAndTheNextCallTriesAgain) {
    store.failCreation = true;
    store.insert(item("kept").get());
    store.flush(true);
    // The forced flush found no engine and must not drop the request, which is written later when
    // creation succeeds.
    EXPECT_EQ(store.countPending(), 1);
    EXPECT_EQ(adopt(store.query(DataItem::metaClass, nullptr)), nullptr);
    // The flush and the query each tried to create an engine. A failure is not remembered, so the
    // third attempt, in the next flush, can succeed.
    EXPECT_EQ(store.creations, 2);
    store.failCreation = false;
    store.flush(true);
    EXPECT_EQ(store.countPending(), 0);
    EXPECT_EQ(count("insert kept"), 1);
    EXPECT_EQ(store.creations, 3);
}

TEST_F(DataStoreBatchTest, AQueryAnswersObjectsOfTheClassAskedForOnly) {
    // Has the engine made first, because the store's engine member is empty until then and could
    // not take the cursor.
    store.getEngine();
    store.engine->cursor = adopt(new ListCursor);
    store.engine->cursor->objects.push_back(adopt<Object>(item("first").detach()));
    // An object of another class between two items, to show what the iterator does with it.
    store.engine->cursor->objects.push_back(adopt<Object>(new DataStoreInfo));
    store.engine->cursor->objects.push_back(adopt<Object>(item("third").detach()));
    auto iterator = adopt(store.query(DataItem::metaClass, nullptr));
    ASSERT_NE(iterator, nullptr);
    EXPECT_FALSE(iterator->done());
    auto* first = dynamic_cast<DataItem*>(iterator->next());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->title == String::fromASCII("first"));
    // The foreign object is answered with null and not skipped, and the call after it gives the
    // third object. Null from next is therefore no sign of the end; done is.
    EXPECT_EQ(iterator->next(), nullptr);
    EXPECT_NE(iterator->next(), nullptr);
    EXPECT_TRUE(iterator->done());
    EXPECT_EQ(iterator->next(), nullptr);
    EXPECT_EQ(iterator->previous(), nullptr);
}

TEST_F(DataStoreBatchTest, NoCursorGivesNoIterator) {
    EXPECT_EQ(adopt(store.query(DataItem::metaClass, nullptr)), nullptr);
    // The engine was asked once and gave no cursor, so the null above is its answer and not the
    // result of a missing engine.
    EXPECT_EQ(count("query DataItem"), 1);
}

}  // namespace
