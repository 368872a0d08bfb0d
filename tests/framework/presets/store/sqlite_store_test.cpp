// The data store on its SQLite engine, on a temporary folder: the default file, records written
// and read back, conditions with hostile texts, and store files that cannot be used (each kept aside
// under another name while a new store is made).
#include "log_capture.h"
#include "scoped_variable.h"
#include "temporary_folder.h"

#include "quorix/presets/store/sqlitestoreengine.h"
#include "quorix/sqlite/database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <atomic>
#include <thread>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

namespace fs = std::filesystem;

// Each test points a DataStore at a file in its own temporary folder, adds records with addItem,
// calls flush(true) and compares what titles reads back. Where a test must look past the store, it
// opens the same file directly with Sqlite::Database. ImpatientStore exposes its engine, so that a
// test can ask whether the engine opened and where it moved a spoilt file. A LogRecordCapture is
// created just before the step under test, because the tests count the lines and inspect the first
// one.
std::string utf8Of(const String& text) {
    return MutableCString(text, Encoding::kUTF8).text();
}

// The Url keeps the path without its leading slash: "/presets/Warm Pad.preset" reads back from
// getPath as "presets/Warm Pad.preset". Comparisons with a plain path must therefore drop its
// first character.
Url fileUrl(const std::string& path) {
    Url url;
    url.fromPosixPath(path.c_str(), IUrl::kFile);
    return url;
}

// Binary mode keeps the bytes unchanged for the comparisons of moved files. A file that cannot be
// opened gives an empty string, the same as an empty file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Callers pass the result of get() on this temporary straight into titles. The expression lives
// until the end of that full statement, so it outlasts the whole walk over the results.
AutoPtr<ISearchExpression> equal(const char* property, const Variant& value) {
    AutoPtr<ISearchExpression> made;
    SearchExpression::createEqual(made.receive(), property, value);
    return made;
}

// The pattern is in the store's own form, not in SQL: % stands for any run of characters, a
// backslash makes the next character literal, and _ is an ordinary character.
AutoPtr<ISearchExpression> match(const char* property, const char* pattern) {
    AutoPtr<ISearchExpression> made;
    SearchExpression::createMatch(made.receive(), property, String::fromUTF8(pattern));
    return made;
}

// A store whose engine waits for no lock, so that a held lock shows at once.
class ImpatientStore : public DataStore {
public:
    explicit ImpatientStore(const Url& location) : DataStore(location) {}
    // The timeout is set before the engine is handed to the base class, so it is in force when the
    // store opens its file.
    AutoPtr<IDataStoreEngine> createEngine() override {
        auto made = adopt(new SqliteDataStoreEngine);
        made->setBusyTimeout(0);
        engine = made;
        return made;
    }
    // Null until createEngine has run, so tests call getEngine() before they reach through this
    // pointer.
    AutoPtr<SqliteDataStoreEngine> engine;
};

// The local reference ends with this function, so the test cannot reach the item afterwards except
// by a query. Call flush(true) before relying on the record being readable.
void addItem(DataStore& store, const char* title, const char* url, int64 modified = 0) {
    auto item = adopt(new DataItem);
    item->title = String::fromUTF8(title);
    item->url = fileUrl(url);
    item->modified = modified;
    store.insert(item.get());
}

// A null condition selects all items. A refused query gives the marker "(no iterator)", which
// keeps it apart from a query that ran and found nothing, where the list is empty.
std::vector<std::string> titles(DataStore& store, ISearchExpression* condition) {
    std::vector<std::string> result;
    auto iterator = adopt(store.query(DataItem::metaClass, condition));
    if (!iterator)
        return {"(no iterator)"};
    // next() is what advances the walk, so it must run in each round, even when the cast fails and
    // the object is skipped.
    while (!iterator->done())
        if (auto* item = dynamic_cast<DataItem*>(iterator->next()))
            result.push_back(utf8Of(item->title));
    return result;
}

class SqliteStoreTest : public ::testing::Test {
protected:
    TemporaryFolder folder{"datastore-test"};
    // Must stay below folder: members are initialised in the order of their declaration, and this
    // one reads folder.path.
    std::string file = folder.path + "/DataStore.db";
};

TEST_F(SqliteStoreTest, TheDefaultFileLiesInTheApplicationSupportFolderWithAWriteAheadJournal) {
    // Set before the store is constructed, because a DataStore without a location takes its folder
    // from this variable.
    ScopedVariable apps{"TESSALY_APPS_DIR", folder.path + "/support"};
    auto store = adopt(new DataStore);
    EXPECT_EQ(utf8Of(store->getLocation().getPath()), (folder.path + "/support/DataStore.db").substr(1));
    ASSERT_NE(store->getEngine(), nullptr);
    ASSERT_TRUE(fs::exists(folder.path + "/support/DataStore.db"));
    Sqlite::Error error;
    auto database = Sqlite::Database::open(folder.path + "/support/DataStore.db", error);
    ASSERT_NE(database, nullptr) << error.message;
    std::string mode;
    // SQLite records write-ahead mode in the database file itself, so this second connection sees
    // the mode that the store's engine chose.
    EXPECT_TRUE(database->queryText("PRAGMA journal_mode", mode, error));
    EXPECT_EQ(mode, "wal");
    int64 indexes = 0;
    EXPECT_TRUE(database->queryInt("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'DataItem'",
                                   indexes, error));
    EXPECT_EQ(indexes, 1);
}

TEST_F(SqliteStoreTest, RecordsAreWrittenReadBackChangedAndRemovedAcrossStores) {
    {
        // The first store ends with this block, so what the second one finds must have come from
        // the file and not from objects still held in memory.
        auto store = adopt(new DataStore(fileUrl(file)));
        addItem(*store, "Warm Pad", "/presets/Warm Pad.preset", 1700000000);
        addItem(*store, "Lead", "/presets/Lead.preset");
        auto info = adopt(new DataStoreInfo);
        info->key = String::fromASCII("version");
        info->value = String::fromASCII("7");
        store->insert(info.get());
        store->flush(true);
        EXPECT_GE(info->getObjectId(), 0);
    }
    auto store = adopt(new DataStore(fileUrl(file)));
    auto iterator = adopt(store->query(DataItem::metaClass, equal("title", String::fromASCII("Warm Pad")).get()));
    ASSERT_NE(iterator, nullptr);
    // The item gets a reference of its own because the iterator moves on two lines below, while
    // the same object is still needed for the update and the removal.
    auto item = share(dynamic_cast<DataItem*>(iterator->next()));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(iterator->next(), nullptr);
    EXPECT_EQ(item->modified, 1700000000);
    EXPECT_EQ(utf8Of(item->url.getPath()), "presets/Warm Pad.preset");
    EXPECT_GE(item->getObjectId(), 0);

    item->title = String::fromASCII("Warm Pad 2");
    store->update(item.get());
    store->flush(true);
    // The changed record keeps its place before "Lead". An update that added a row would list the
    // record twice or move it to the end.
    EXPECT_EQ(titles(*store, nullptr), (std::vector<std::string>{"Warm Pad 2", "Lead"}));

    store->remove(item.get());
    store->flush(true);
    EXPECT_EQ(titles(*store, nullptr), (std::vector<std::string>{"Lead"}));

    auto infos = adopt(store->query(DataStoreInfo::metaClass, equal("key", String::fromASCII("version")).get()));
    ASSERT_NE(infos, nullptr);
    auto* info = dynamic_cast<DataStoreInfo*>(infos->next());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(utf8Of(info->value), "7");
}

TEST_F(SqliteStoreTest, ConditionValuesAndPatternsAreTakenAsTextNeverAsSql) {
    auto store = adopt(new DataStore(fileUrl(file)));
    // "pad_warm" and "padXwarm" differ only where SQL's LIKE takes _ for any single character, so
    // a pattern passed on unescaped would find both. The other titles carry a percent sign, quotes
    // and a backslash.
    const char* stored[] = {"Warm Pad", "pad_warm", "padXwarm", "100% Pad", "x' OR '1'='1", "Back\\slash", "Lead"};
    for (const char* title : stored)
        addItem(*store, title, "/p");
    store->flush(true);
    struct Case {
        const char* pattern;
        std::vector<std::string> found;
    };
    // After C++ unescaping, the third pattern is %\_% and finds the one title with an underscore;
    // %\\% likewise finds the one with a backslash. "lead" finding "Lead" shows that case is
    // ignored. Results are expected in the order of insertion.
    const Case cases[] = {
        {"%pad%", {"Warm Pad", "pad_warm", "padXwarm", "100% Pad"}},
        {"pad%warm%", {"pad_warm", "padXwarm"}},
        {"%\\_%", {"pad_warm"}},
        {"pad_warm", {"pad_warm"}},
        {"%\\%%", {"100% Pad"}},
        {"%' OR '1'='1", {"x' OR '1'='1"}},
        {"%\\\\%", {"Back\\slash"}},
        {"%", {"Warm Pad", "pad_warm", "padXwarm", "100% Pad", "x' OR '1'='1", "Back\\slash", "Lead"}},
        {"lead", {"Lead"}},
        {"nothing%", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(titles(*store, match("title", c.pattern).get()), c.found);
    }
    // Pasted into SQL between quotes, this value would read title = 'x' OR '1'='1', which is true
    // for all seven rows. Taken as a value, it equals one title.
    EXPECT_EQ(titles(*store, equal("title", String::fromUTF8("x' OR '1'='1")).get()),
              (std::vector<std::string>{"x' OR '1'='1"}));
    EXPECT_EQ(titles(*store, equal("title", String::fromUTF8("' OR 1=1 --")).get()), std::vector<std::string>{});
    // A property the class does not store answers no iterator rather than a wrong list.
    LogRecordCapture log;
    // SQL cannot bind a column name as a parameter, so a property name has to be checked against
    // the stored ones before it becomes part of a statement.
    EXPECT_EQ(titles(*store, equal("title\" OR 1=1 --", String::fromASCII("x")).get()),
              (std::vector<std::string>{"(no iterator)"}));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("stores no property"), std::string::npos) << log.lines[0];
}

TEST_F(SqliteStoreTest, AndOrAndNotEqualCombine) {
    auto store = adopt(new DataStore(fileUrl(file)));
    addItem(*store, "A", "/one", 1);
    addItem(*store, "B", "/two", 2);
    addItem(*store, "C", "/one", 3);
    store->flush(true);
    AutoPtr<ISearchExpression> either, both;
    // The url is compared as text, so the value is built from the same fileUrl that addItem uses.
    // Each call makes a fresh expression, which lets both combinations below own theirs.
    auto urlOne = [&] {
        String text;
        fileUrl("/one").getUrl(text, true);
        return equal("url", text);
    };
    SearchExpression::createOr(either.receive(), equal("title", String::fromASCII("B")).get(), urlOne().get());
    // "A" and "C" share the url, but only "C" has modified 3, so one record is left. The Or above
    // takes those two by url and adds "B" by title.
    SearchExpression::createAnd(both.receive(), urlOne().get(), equal("modified", int64(3)).get());
    EXPECT_EQ(titles(*store, either.get()), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(titles(*store, both.get()), (std::vector<std::string>{"C"}));
    AutoPtr<ISearchExpression> notB;
    SearchExpression::createNotEqual(notB.receive(), "title", String::fromASCII("B"));
    EXPECT_EQ(titles(*store, notB.get()), (std::vector<std::string>{"A", "C"}));
}

// Store files that cannot serve: each is kept under another name, the reason logged, and a new
// store works in its place.
TEST_F(SqliteStoreTest, AFileThatCannotServeIsKeptAsideAndANewStoreIsMade) {
    struct Case {
        const char* name;
        std::function<void(const std::string& file)> spoil;
        const char* asideSuffix;
        const char* reason;
    };
    // Two thousand titles of more than 200 characters make the file over 400,000 bytes, so cutting
    // it in half removes pages that hold records. The store ends with the lambda, before the file
    // is spoilt.
    auto makeStore = [](const std::string& file) {
        auto store = adopt(new DataStore(fileUrl(file)));
        for (int i = 0; i < 2000; ++i)
            addItem(*store, ("Preset " + std::to_string(i) + std::string(200, 'x')).c_str(), "/p");
        store->flush(true);
    };
    const Case cases[] = {
        {"not a database", [](const std::string& file) { writeFile(file, std::string(4096, 'Q')); }, ".unreadable",
         "not a database"},
        {"cut short",
         [&](const std::string& file) {
             makeStore(file);
             {
                 Sqlite::Error error;
                 auto database = Sqlite::Database::open(file, error);
                 // Moves the journal's pages into the main file and empties the journal, so that
                 // it cannot make up for what the cut removes. The block then closes the
                 // connection before the resize. A failed assertion here leaves the lambda, not
                 // the test.
                 ASSERT_TRUE(database->execute("PRAGMA wal_checkpoint(TRUNCATE)", error)) << error.message;
             }
             fs::resize_file(file, fs::file_size(file) / 2);
         },
         ".damaged", "damaged"},
        {"newer schema",
         [&](const std::string& file) {
             makeStore(file);
             Sqlite::Error error;
             auto database = Sqlite::Database::open(file, error);
             ASSERT_TRUE(database->execute("PRAGMA user_version = 2", error)) << error.message;
         },
         ".newer", "newer than this program's 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps the names of files set aside free. In a shared one, a
        // leftover could push a later file to a numbered name.
        TemporaryFolder place{"datastore-spoilt"};
        const std::string path = place.path + "/DataStore.db";
        c.spoil(path);
        // Read before the store is created, because opening the store moves this file away.
        const std::string before = readFile(path);
        LogRecordCapture log;
        auto store = adopt(new ImpatientStore(fileUrl(path)));
        ASSERT_NE(store->getEngine(), nullptr);
        EXPECT_TRUE(store->engine->isOpen());
        const std::string aside = path + c.asideSuffix;
        EXPECT_EQ(store->engine->getSetAsidePath(), aside);
        EXPECT_EQ(readFile(aside), before);
        ASSERT_EQ(log.lines.size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix of the line.
        EXPECT_EQ(log.lines[0].rfind("1:", 0), 0u) << log.lines[0];
        EXPECT_NE(log.lines[0].find(c.reason), std::string::npos) << log.lines[0];
        EXPECT_NE(log.lines[0].find(aside), std::string::npos) << log.lines[0];
        addItem(*store, "fresh", "/f");
        store->flush(true);
        EXPECT_EQ(titles(*store, nullptr), std::vector<std::string>{"fresh"});
    }
}

TEST_F(SqliteStoreTest, AFileLockedByAnotherProgramIsLeftToItAndTheStoreWorksInMemory) {
    Sqlite::Error error;
    auto other = Sqlite::Database::open(file, error);
    ASSERT_NE(other, nullptr);
    // The table is committed on its own before BEGIN EXCLUSIVE. That transaction stays open until
    // the COMMIT below, so the lock is held for the whole life of the store.
    ASSERT_TRUE(other->execute("CREATE TABLE t (x); BEGIN EXCLUSIVE; INSERT INTO t VALUES (1);", error))
        << error.message;
    {
        LogRecordCapture log;
        auto store = adopt(new ImpatientStore(fileUrl(file)));
        ASSERT_NE(store->getEngine(), nullptr);
        EXPECT_TRUE(store->engine->isOpen());
        // An empty path means that nothing was moved. A locked file belongs to a running program,
        // unlike a spoilt one, and must stay where it is.
        EXPECT_EQ(store->engine->getSetAsidePath(), "");
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].rfind("1:", 0), 0u) << log.lines[0];
        EXPECT_NE(log.lines[0].find("another program holds it locked"), std::string::npos) << log.lines[0];
        EXPECT_NE(log.lines[0].find("in memory"), std::string::npos) << log.lines[0];
        addItem(*store, "fresh", "/f");
        store->flush(true);
        EXPECT_EQ(titles(*store, nullptr), std::vector<std::string>{"fresh"});
    }
    // The other program ends its work in its file, which holds nothing of the store.
    EXPECT_TRUE(other->execute("COMMIT", error)) << error.message;
    int64 rows = 0;
    EXPECT_TRUE(other->queryInt("SELECT count(*) FROM t", rows, error)) << error.message;
    EXPECT_EQ(rows, 1);
    int64 tables = 0;
    EXPECT_TRUE(other->queryInt("SELECT count(*) FROM sqlite_master WHERE name = 'DataItem'", tables, error));
    EXPECT_EQ(tables, 0);
}

TEST_F(SqliteStoreTest, ASecondSpoiltFileTakesTheNextFreeName) {
    writeFile(file + ".unreadable", "older");
    writeFile(file, std::string(1024, 'Z'));
    auto store = adopt(new ImpatientStore(fileUrl(file)));
    ASSERT_NE(store->getEngine(), nullptr);
    // ".unreadable" is already taken by the older file, so the new one gets "-2". Both keep their
    // bytes: setting a file aside must not overwrite an earlier one.
    EXPECT_EQ(store->engine->getSetAsidePath(), file + ".unreadable-2");
    EXPECT_EQ(readFile(file + ".unreadable"), "older");
    EXPECT_EQ(readFile(file + ".unreadable-2"), std::string(1024, 'Z'));
}

TEST_F(SqliteStoreTest, AStoreThatCannotBeMadeKeepsNothingAndSaysWhy) {
    // The folder is a file: nothing can be made there.
    writeFile(folder.path + "/blocked", "x");
    LogRecordCapture log;
    auto store = adopt(new ImpatientStore(fileUrl(folder.path + "/blocked/DataStore.db")));
    ASSERT_NE(store->getEngine(), nullptr);
    // The engine object exists even when its file could not be made, so a non-null getEngine()
    // does not prove that the store is usable; isOpen() does.
    EXPECT_FALSE(store->engine->isOpen());
    addItem(*store, "lost", "/l");
    store->flush(true);
    EXPECT_EQ(titles(*store, nullptr), std::vector<std::string>{"(no iterator)"});
    // The later insert, flush and query may log lines as well, so only the first line is examined
    // and the count is left open.
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines[0].rfind("2:", 0), 0u) << log.lines[0];
    EXPECT_NE(log.lines[0].find("cannot be made"), std::string::npos) << log.lines[0];
    EXPECT_EQ(log.lines[0].find("kept"), std::string::npos) << log.lines[0];
    EXPECT_EQ(readFile(folder.path + "/blocked"), "x");
}

TEST_F(SqliteStoreTest, AQueryWalksItsResultsWhileAnotherThreadWrites) {
    auto store = adopt(new DataStore(fileUrl(file)));
    addItem(*store, "first", "/f");
    store->flush(true);
    std::atomic<bool> writing{true};
    std::thread writer([&] {
        for (int round = 0; round < 20; ++round) {
            for (int i = 0; i < 50; ++i)
                addItem(*store, "more", "/m");
            // Even rounds call flush(false) and odd ones flush(true), so the reader meets both
            // kinds. The rounds add 20 times 50 records, the 1000 counted at the end.
            store->flush(round % 2 == 1);
        }
        store->flush(true);
        writing = false;
    });
    int walks = 0;
    bool sawFirstEveryTime = true;
    // The second condition guarantees one walk even if the writer finishes before the loop is
    // reached.
    while (writing || walks == 0) {
        auto found = titles(*store, equal("title", String::fromASCII("first")).get());
        sawFirstEveryTime = sawFirstEveryTime && found == std::vector<std::string>{"first"};
        ++walks;
    }
    writer.join();
    EXPECT_TRUE(sawFirstEveryTime);
    EXPECT_EQ(titles(*store, equal("title", String::fromASCII("more")).get()).size(), 1000u);
}

TEST(SqliteLikePattern, OnlyThePercentSignIsAWildcard) {
    struct Case {
        const char* pattern;
        const char* like;
    };
    // LIKE would take _ as a wildcard, so a_b becomes a\_b. An escape that is not needed is
    // dropped, \x giving x, and a lone backslash at the end is doubled so that it stands for
    // itself.
    const Case cases[] = {
        {"pad%warm%", "pad%warm%"}, {"a_b", "a\\_b"},   {"\\%", "\\%"},  {"\\_", "\\_"},
        {"\\\\", "\\\\"},           {"\\x", "x"},       {"end\\", "end\\\\"}, {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SqliteDataStoreEngine::toLikePattern(String::fromUTF8(c.pattern)), c.like) << c.pattern;
}

}  // namespace
