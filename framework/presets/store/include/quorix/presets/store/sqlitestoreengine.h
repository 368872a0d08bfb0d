// The data store's engine on an SQLite file: one table per registered class (named by the class's
// key, a column "id" and one column per stored property), write-ahead journal, every value a bound
// parameter.
//
// A file that cannot serve as the store (not a database, damaged or cut short, of a newer schema
// than this program's) is never deleted: it is renamed beside itself ("DataStore.db.unreadable",
// ".damaged", ".newer", with "-2", "-3" when taken, its journal files along), the reason is
// logged, and a new store is made in its place. A file that another program holds locked past the
// busy time-out is left as it is (the other program still writes it): the reason is logged and
// the engine keeps its records in memory for this run.
//
// Text-match patterns: "%" stands for any run of characters and "\" takes the character after it
// as it is; every other character (also "_") matches itself, letter case ignored for ASCII.
#pragma once

#include "quorix/presets/store/datastore.h"

#include <string>

namespace Quorix {

namespace Sqlite {
class Database;
}

class SqliteDataStoreEngine : public Unknown, public IDataStoreEngine {
public:
    static constexpr int64 kSchemaVersion = 1;
    static constexpr int32 kDefaultBusyTimeout = 2000;  // milliseconds

    SqliteDataStoreEngine();
    ~SqliteDataStoreEngine() override;

    QUORIX_UNKNOWN_FORWARD(Unknown)

    // For the next open: how long to wait for another program's lock.
    void setBusyTimeout(int32 milliseconds) { busyTimeout = milliseconds; }
    // Whether a store file is open.
    bool isOpen() const;
    // Where the last file that could not be used was put; empty when none was.
    const std::string& getSetAsidePath() const { return setAsidePath; }

    // IDataStoreEngine
    tresult registerClass(MetaClass& type, int32 flags) override;
    tresult addIndex(MetaClass& type, const char* property, int32 kind) override;
    tresult open(const IUrl& location) override;
    tresult beginTransaction() override;
    tresult commitTransaction() override;
    tresult insertObject(IDataStoreObject* object) override;
    tresult updateObject(IDataStoreObject* object) override;
    tresult removeObject(IDataStoreObject* object) override;
    IDataStoreCursor* query(MetaClass& type, ISearchExpression* condition) override;
    tresult collectValues(IDataStoreValueCollector& collector, MetaClass& type, const char* property,
                          ISearchExpression* condition) override;

    // A match pattern as the text of SQL's LIKE with the escape character "\".
    static std::string toLikePattern(const String& pattern);

    struct Table;

private:
    class Link;
    class Cursor;

    std::unique_ptr<Sqlite::Database> database;
    void closeDatabase();  // the kept statements first
    std::vector<std::unique_ptr<Table>> tables;
    AutoPtr<Link> link;
    int32 busyTimeout = kDefaultBusyTimeout;
    bool inTransaction = false;
    std::string path;
    std::string setAsidePath;

    // Opens path and checks it; the reason why it cannot serve, else empty.
    std::string tryOpen(const std::string& path, std::string& kind);
    std::string setAside(const std::string& kind);
    bool createTable(const Table& table);
    Table* findTable(const MetaClass* type) const;
    Table* findTable(IDataStoreObject* object) const;
    void report(const std::string& text, int32 type) const;
};

}  // namespace Quorix
