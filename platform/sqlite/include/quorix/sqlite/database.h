// SQLite database files: one connection per Database, statements whose values are always bound
// parameters, and what a failure means for the file (not a database, damaged, locked).
//
//     Sqlite::Error error;
//     auto database = Sqlite::Database::open("/path/store.db", error);
//     auto statement = database->prepare("SELECT \"title\" FROM \"Item\" WHERE \"url\" = ?1", error);
//     statement->bindText(1, url, error);
//     while (statement->step(error))
//         use(statement->columnText(0));
//
// A Database and its Statements are used by one thread at a time (the owner locks); every
// Statement ends before its Database.
#pragma once

#include "quorix/base.h"

#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace Quorix::Sqlite {

// What a failed call means for the file it worked on.
enum class Trouble {
    kNone,
    kNotADatabase,  // the file is not a database of the engine
    kDamaged,       // the file is damaged or cut short
    kLocked,        // another connection holds a lock that did not end in time
    kOther          // anything else (out of memory, no space, no access, misuse)
};

// Why a call failed: the engine's primary result code (0: no failure) and its message.
struct Error {
    int32 code = 0;
    std::string message;

    bool failed() const { return code != 0; }
    Trouble trouble() const;
    void clear() {
        code = 0;
        message.clear();
    }
};

// name in double quotes with inner double quotes doubled: an identifier for any SQL text.
std::string quoteIdentifier(std::string_view name);

class Statement {
public:
    enum ColumnType : int32 { kInteger = 1, kFloat = 2, kText = 3, kBlob = 4, kNull = 5 };

    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1. False, with error set, when the index is not a parameter.
    bool bindInt(int32 index, int64 value, Error& error);
    bool bindText(int32 index, std::string_view text, Error& error);
    bool bindBlob(int32 index, const void* data, int32 size, Error& error);
    bool bindNull(int32 index, Error& error);

    // True while a row stands; false at the end (error clear) or on failure (error set).
    bool step(Error& error);
    // Back before the first row, the bound values kept.
    void reset();

    int32 countColumns() const;
    std::string columnName(int32 column) const;
    int32 columnType(int32 column) const;
    int64 columnInt(int32 column) const;
    double columnFloat(int32 column) const;
    std::string columnText(int32 column) const;
    // The bytes of a blob column (null for an empty one), valid until the next step or reset.
    const void* columnBlob(int32 column, int32& size) const;

private:
    friend class Database;
    Statement(sqlite3_stmt* handle, sqlite3* database) : handle(handle), database(database) {}
    bool check(int32 result, Error& error);

    sqlite3_stmt* handle;
    sqlite3* database;
};

class Database {
public:
    // Opens the file at path (UTF-8), made empty when it does not exist; null, with error set,
    // when it cannot be opened. Damage or a foreign file shows only with the first read.
    static std::unique_ptr<Database> open(const std::string& path, Error& error);

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // How long a call waits for another connection's lock before it fails as kLocked.
    void setBusyTimeout(int32 milliseconds);

    // Runs SQL text without parameters (one or more statements); false with error set.
    bool execute(const char* sql, Error& error);
    // One statement; null, with error set, when the text does not compile.
    std::unique_ptr<Statement> prepare(std::string_view sql, Error& error);

    // The first column of the first row of a statement without parameters as an integer;
    // false with error set on failure, and value 0 when there is no row.
    bool queryInt(const char* sql, int64& value, Error& error);
    // The same as text.
    bool queryText(const char* sql, std::string& value, Error& error);

    int64 lastInsertRowId() const;

private:
    explicit Database(sqlite3* handle) : handle(handle) {}
    bool check(int32 result, Error& error);

    sqlite3* handle;
};

}  // namespace Quorix::Sqlite
