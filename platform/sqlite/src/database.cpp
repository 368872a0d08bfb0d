/*
 * Wraps SQLite connections and prepared statements in owning objects that report failures through
 * an Error. Database::open creates the connection, prepare compiles a Statement on it, and bound
 * values go in before step brings rows out for the column readers. A Statement borrows its
 * Database's connection, both to run and to read failure messages, so it must be destroyed first.
 * A successful bind or step leaves the passed Error as it was; queryInt and queryText therefore
 * clear it before they start.
 */
#include "quorix/sqlite/database.h"

#include <sqlite3.h>

namespace Quorix::Sqlite {

namespace {

void setError(Error& error, int32 result, sqlite3* database) {
    // The low byte is the primary code, which trouble() compares: the extended code 517 gives 517
    // & 0xFF = 5, SQLITE_BUSY.
    error.code = result & 0xFF;
    // The connection keeps only its latest message, so it is copied before another call on it.
    const char* text = database ? sqlite3_errmsg(database) : nullptr;
    error.message = text && text[0] ? text : sqlite3_errstr(result);
}

}  // namespace

Trouble Error::trouble() const {
    switch (code) {
    case 0:
        return Trouble::kNone;
    case SQLITE_NOTADB:
        return Trouble::kNotADatabase;
    case SQLITE_CORRUPT:
        return Trouble::kDamaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Trouble::kLocked;
    default:
        return Trouble::kOther;
    }
}

// For example, a"b becomes "a""b", so an inner quote cannot end the identifier.
std::string quoteIdentifier(std::string_view name) {
    std::string result = "\"";
    for (char c : name) {
        result += c;
        if (c == '"')
            result += '"';
    }
    result += '"';
    return result;
}

// Statement

Statement::~Statement() {
    sqlite3_finalize(handle);
}

bool Statement::check(int32 result, Error& error) {
    if (result == SQLITE_OK)
        return true;
    setError(error, result, database);
    return false;
}

bool Statement::bindInt(int32 index, int64 value, Error& error) {
    return check(sqlite3_bind_int64(handle, index, value), error);
}

bool Statement::bindText(int32 index, std::string_view text, Error& error) {
    // SQLITE_TRANSIENT makes the engine copy the bytes, so the caller's text may end before step.
    // A view with a null data pointer binds NULL, not empty text.
    return check(sqlite3_bind_text64(handle, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8), error);
}

bool Statement::bindBlob(int32 index, const void* data, int32 size, Error& error) {
    // A null pointer given to sqlite3_bind_blob would bind NULL; the zero-length zeroblob keeps an
    // empty blob distinct from it.
    if (!data || size <= 0)
        return check(sqlite3_bind_zeroblob(handle, index, 0), error);
    return check(sqlite3_bind_blob(handle, index, data, size, SQLITE_TRANSIENT), error);
}

bool Statement::bindNull(int32 index, Error& error) {
    return check(sqlite3_bind_null(handle, index), error);
}

bool Statement::step(Error& error) {
    const int result = sqlite3_step(handle);
    if (result == SQLITE_ROW)
        return true;
    if (result != SQLITE_DONE)
        setError(error, result, database);
    return false;
}

void Statement::reset() {
    // The result is ignored because it only repeats the failure of the last step.
    sqlite3_reset(handle);
}

int32 Statement::countColumns() const {
    return sqlite3_column_count(handle);
}

std::string Statement::columnName(int32 column) const {
    const char* name = sqlite3_column_name(handle, column);
    return name ? name : "";
}

int32 Statement::columnType(int32 column) const {
    return sqlite3_column_type(handle, column);
}

int64 Statement::columnInt(int32 column) const {
    return sqlite3_column_int64(handle, column);
}

double Statement::columnFloat(int32 column) const {
    return sqlite3_column_double(handle, column);
}

std::string Statement::columnText(int32 column) const {
    const auto* text = sqlite3_column_text(handle, column);
    // Asked after the text call, so it counts the UTF-8 bytes after any conversion; text with
    // inner zeros keeps its full length.
    const int size = sqlite3_column_bytes(handle, column);
    return text ? std::string(reinterpret_cast<const char*>(text), size_t(size)) : std::string();
}

const void* Statement::columnBlob(int32 column, int32& size) const {
    const void* data = sqlite3_column_blob(handle, column);
    size = data ? sqlite3_column_bytes(handle, column) : 0;
    return data;
}

// Database

std::unique_ptr<Database> Database::open(const std::string& path, Error& error) {
    error.clear();
    sqlite3* handle = nullptr;
    // The owner locks: no locking of the engine's own, and no URI file names.
    const int result = sqlite3_open_v2(path.c_str(), &handle,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (result != SQLITE_OK) {
        // A failed open usually still yields a handle: its message is read first, then it is
        // closed. Closing null does nothing.
        setError(error, result, handle);
        sqlite3_close(handle);
        return nullptr;
    }
    sqlite3_extended_result_codes(handle, 0);
    return std::unique_ptr<Database>(new Database(handle));
}

Database::~Database() {
    sqlite3_close(handle);
}

bool Database::check(int32 result, Error& error) {
    if (result == SQLITE_OK)
        return true;
    setError(error, result, handle);
    return false;
}

void Database::setBusyTimeout(int32 milliseconds) {
    sqlite3_busy_timeout(handle, milliseconds);
}

bool Database::execute(const char* sql, Error& error) {
    // Stops at the first failing statement; the earlier ones keep their effect unless the text
    // runs in a transaction.
    return check(sqlite3_exec(handle, sql, nullptr, nullptr, nullptr), error);
}

std::unique_ptr<Statement> Database::prepare(std::string_view sql, Error& error) {
    sqlite3_stmt* statement = nullptr;
    // The length is passed because a view need not end in zero. Only the first statement is
    // compiled; text after it is ignored.
    if (!check(sqlite3_prepare_v2(handle, sql.data(), int(sql.size()), &statement, nullptr), error))
        return nullptr;
    // Empty text or a lone comment compiles successfully to no statement, so it is turned into a
    // failure here.
    if (!statement) {
        error.code = SQLITE_MISUSE;
        error.message = "no statement in the text";
        return nullptr;
    }
    return std::unique_ptr<Statement>(new Statement(statement, handle));
}

bool Database::queryInt(const char* sql, int64& value, Error& error) {
    error.clear();
    value = 0;
    auto statement = prepare(sql, error);
    if (!statement)
        return false;
    if (statement->step(error))
        value = statement->columnInt(0);
    // step answers false both at the end and on failure; only error tells them apart.
    return !error.failed();
}

bool Database::queryText(const char* sql, std::string& value, Error& error) {
    error.clear();
    value.clear();
    auto statement = prepare(sql, error);
    if (!statement)
        return false;
    if (statement->step(error))
        value = statement->columnText(0);
    return !error.failed();
}

int64 Database::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(handle);
}

}  // namespace Quorix::Sqlite
