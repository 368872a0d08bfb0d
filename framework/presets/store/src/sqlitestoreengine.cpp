/*
 * Keeps data store objects as rows of an SQLite file, one table for each registered class and one
 * column for each stored property. open() gets the file ready, moving an unusable one aside or
 * working in memory when it is locked, and then creates the tables of the classes registered so
 * far. Objects pass through RecordValues on their way to bound parameters and back from result
 * columns; the order of a table's columns ties the two together. Without an open database, calls
 * that read or write rows are refused.
 */
#include "quorix/presets/store/sqlitestoreengine.h"

#include "quorix/memorystream.h"
#include "quorix/sqlite/database.h"
#include "quorix/system/logging.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace Quorix {

// Named, not anonymous: the cursor of the engine keeps records of these types.
namespace SqliteStoreDetail {

std::string utf8(const String& text) {
    // The result is a copy, made before the temporary C string and its buffer go.
    return MutableCString(text, Encoding::kUTF8).text();
}

bool isStoredType(uint32 type) {
    return type == kDataStoreInteger || type == kDataStoreText || type == kDataStoreData;
}

// registerClass() lets only the three stored types through, so the default case is the text type.
const char* columnType(uint32 type) {
    switch (type) {
    case kDataStoreInteger:
        return "INTEGER";
    case kDataStoreData:
        return "BLOB";
    default:
        return "TEXT";
    }
}

// The values of one record by property name.
class RecordValues : public DataRecord {
public:
    // A name set twice keeps its last value. The slot shares what it holds, so the record can
    // outlive the value it was given.
    void setValue(const char* name, const Variant& value) override {
        Variant& slot = slotFor(name);
        slot = value;
        slot.share();
    }
    void setText(const char* name, const String& text) override { setValue(name, Variant(text)); }
    // A property that was not set reads as an empty value, which bindValue() then writes as NULL.
    // The reference into the record holds only until another name is added, as the vector may move
    // its entries.
    const Variant& getValue(const char* name) const override {
        for (const auto& entry : values)
            if (entry.first == name)
                return entry.second;
        static const Variant none;
        return none;
    }

private:
    Variant& slotFor(const char* name) {
        for (auto& entry : values)
            if (entry.first == name)
                return entry.second;
        values.emplace_back(name, Variant());
        return values.back().second;
    }

    std::vector<std::pair<std::string, Variant>> values;
};

// Parameter indexes start at 1. An empty value, and an object that is not a memory stream, are
// bound as NULL, so the column is still written and nothing is left over from an earlier use of
// the statement.
bool bindValue(Sqlite::Statement& statement, int32 index, const Variant& value, Sqlite::Error& error) {
    switch (value.getKind()) {
    case Variant::kInt:
        return statement.bindInt(index, value.intValue(), error);
    case Variant::kFloat:
        return statement.bindInt(index, value.asLargeInt(), error);
    case Variant::kString:
        return statement.bindText(index, utf8(value.asString()), error);
    case Variant::kObject:
        if (auto stream = queryInterfacePtr<IMemoryStream>(value.objectValue()))
            return statement.bindBlob(index, stream->getMemoryAddress(), stream->getSize(), error);
        return statement.bindNull(index, error);
    default:
        return statement.bindNull(index, error);
    }
}

// The kind of the value follows what the row holds, not the declared column type, since SQLite
// lets a row store another type than its column names. NULL leaves the value empty.
Variant columnValue(const Sqlite::Statement& statement, int32 column) {
    Variant value;
    switch (statement.columnType(column)) {
    case Sqlite::Statement::kInteger:
        value = statement.columnInt(column);
        break;
    case Sqlite::Statement::kFloat:
        value = statement.columnFloat(column);
        break;
    case Sqlite::Statement::kText: {
        const String text = String::fromUTF8(statement.columnText(column).c_str());
        value = text;
        value.share();  // before the text goes
        break;
    }
    case Sqlite::Statement::kBlob: {
        int32 size = 0;
        const void* data = statement.columnBlob(column, size);
        auto stream = adopt(new MemoryStream);  // a copy: the row's bytes go with the next step
        if (data && size > 0 && stream->allocate(uint32(size)))  // exactly the bytes, not a block
            stream->write(data, size);
        // Writing left the position at the end; the receiver is to read from the first byte. An
        // empty blob still gives a stream, one without bytes.
        stream->seek(0, 0);
        value = static_cast<IUnknown*>(static_cast<IMemoryStream*>(stream.get()));
        value.share();  // before the stream's own reference goes
        break;
    }
    default:
        break;
    }
    value.share();
    return value;
}

// conditionText() calls itself for each level of AND and OR. The top is depth 0, so depth 256 is
// still answered and 257 is refused before the recursion can use up the stack.
constexpr int32 kMaxConditionDepth = 256;

}  // namespace SqliteStoreDetail

using namespace SqliteStoreDetail;

// What the engine knows of one class. The position in columns is the contract between the
// statements: column i is parameter i + 1 when writing and result column i + 1 when reading, where
// the id takes place 0. The list must therefore not change while a prepared insert exists.
struct SqliteDataStoreEngine::Table {
    struct Column {
        std::string name;
        uint32 type;
    };

    MetaClass* type = nullptr;
    std::string name;
    std::vector<Column> columns;
    // Made on the first insert, dropped before the database closes.
    std::unique_ptr<Sqlite::Statement> insertStatement;

    const Column* findColumn(std::string_view property) const {
        for (const Column& column : columns)
            if (column.name == property)
                return &column;
        return nullptr;
    }
    // The id comes first and the properties follow in the order of columns; with the properties
    // "name" and "size" the text is "id", "name", "size", each in quotes. query() reads the
    // results by these positions.
    std::string selectList() const {
        std::string text = "\"id\"";
        for (const Column& column : columns)
            text += ", " + Sqlite::quoteIdentifier(column.name);
        return text;
    }
};

// Handed to every attached object; the engine keeps no table of its objects, so their going needs
// nothing of it.
class SqliteDataStoreEngine::Link : public Unknown, public IDataStoreEngineLink {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IDataStoreEngineLink)
        return Unknown::queryInterface(iid, object);
    }
    void objectGone(IDataStoreObject*) override {}
};

// The rows of a query, read at once; each object is made when it is reached and kept by the cursor.
class SqliteDataStoreEngine::Cursor : public Unknown, public IDataStoreCursor {
public:
    // One result row, held as plain values until next() makes its object. The id -1 means no row.
    struct Row {
        int64 id = -1;
        RecordValues values;
    };

    // The class is held by reference and must outlive the cursor; the link is held by a reference
    // of the cursor's own.
    Cursor(MetaClass& type, IDataStoreEngineLink* link) : type(type), link(share(link)) {}

    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IDataStoreCursor)
        return Unknown::queryInterface(iid, object);
    }

    bool done() override { return position >= rows.size(); }
    // Makes the object of the next row, fills it and only then attaches it with its row id. The
    // pointer returned is borrowed: the reference stays in made, so a caller that wants the object
    // beyond the cursor's life has to retain it. Rows whose class does not create a
    // DataStoreObject are passed over, so null can come back although done() was false before.
    IUnknown* next() override {
        while (position < rows.size()) {
            Row& row = rows[position++];
            auto object = adopt(type.createObject());
            auto* stored = dynamic_cast<DataStoreObject*>(object.get());
            if (!stored)
                continue;
            stored->load(row.values);
            stored->attach(link.get(), row.id);
            made.push_back(std::move(object));
            return stored->asUnknown();
        }
        return nullptr;
    }

    std::vector<Row> rows;

private:
    MetaClass& type;
    AutoPtr<IDataStoreEngineLink> link;
    size_t position = 0;
    std::vector<AutoPtr<Object>> made;
};

namespace {

// The SQL text of a condition over a table, its values appended to parameters; false (with the
// reason) for a condition the table cannot answer.
bool conditionText(std::string& text, std::vector<Variant>& parameters, ISearchExpression* condition,
                   const SqliteDataStoreEngine::Table& table, int32 depth, std::string& reason) {
    // On failure the text and the parameters are left half built; both callers drop them and run
    // nothing.
    if (depth > kMaxConditionDepth) {
        reason = "the condition is nested too deep";
        return false;
    }
    const int32 kind = condition->getKind();
    if (kind == ISearchExpression::kAnd || kind == ISearchExpression::kOr) {
        ISearchExpression* left = condition->getLeft();
        ISearchExpression* right = condition->getRight();
        // A junction with one side missing means just the other side, and one with no sides is
        // true for all rows, written as "1".
        if (!left || !right) {
            if (!left && !right) {
                text += "1";
                return true;
            }
            return conditionText(text, parameters, left ? left : right, table, depth + 1, reason);
        }
        // The parentheses keep the shape of the tree: an OR below an AND gives (a AND (b OR c)),
        // where bare text would be read as (a AND b) OR c.
        text += "(";
        if (!conditionText(text, parameters, left, table, depth + 1, reason))
            return false;
        text += kind == ISearchExpression::kAnd ? " AND " : " OR ";
        if (!conditionText(text, parameters, right, table, depth + 1, reason))
            return false;
        text += ")";
        return true;
    }
    const std::string property = condition->getProperty().text();
    // A column name cannot be a bound parameter and has to go into the SQL text, so only names of
    // known columns get that far, and those are quoted.
    if (!table.findColumn(property)) {
        reason = "the class \"" + table.name + "\" stores no property \"" + property + "\"";
        return false;
    }
    const std::string column = Sqlite::quoteIdentifier(property);
    // Numbered by the count of values so far, so each parameter matches its place in the list:
    // with two values already there the text says ?3, and the value pushed next is bound at index
    // 3.
    const std::string parameter = "?" + std::to_string(parameters.size() + 1);
    switch (kind) {
    case ISearchExpression::kEqual:
        // IS and IS NOT treat NULL as a value to compare. With "=" an empty value would match no
        // row, not even those whose column is NULL.
        text += column + " IS " + parameter;
        parameters.push_back(condition->getValue());
        return true;
    case ISearchExpression::kNotEqual:
        text += column + " IS NOT " + parameter;
        parameters.push_back(condition->getValue());
        return true;
    case ISearchExpression::kMatch:
        // The escape character has to be named, as LIKE has none by default; it is the one that
        // toLikePattern() writes. The pattern comes from a temporary string, so the value shares
        // it before it is kept.
        text += column + " LIKE " + parameter + " ESCAPE '\\'";
        parameters.push_back(
            Variant(String::fromUTF8(SqliteDataStoreEngine::toLikePattern(condition->getValue().asString()).c_str()))
                .share());
        return true;
    default:
        reason = "the condition kind " + std::to_string(kind) + " is not known";
        return false;
    }
}

}  // namespace

// One link serves all objects of the engine, as it holds nothing about any of them.
SqliteDataStoreEngine::SqliteDataStoreEngine() : link(adopt(new Link)) {}

// Defined here because Table and Link are complete types only in this source file, which deleting
// them requires.
SqliteDataStoreEngine::~SqliteDataStoreEngine() = default;

tresult SqliteDataStoreEngine::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IDataStoreEngine)
    return Unknown::queryInterface(iid, object);
}

bool SqliteDataStoreEngine::isOpen() const {
    return database != nullptr;
}

void SqliteDataStoreEngine::report(const std::string& text, int32 type) const {
    LogRecord record(String::fromUTF8(text.c_str()), type);
    record.module = String::fromASCII("DataStore");
    GetLogger()->report(record);
}

// Translates a match pattern, where "%" is the only wildcard, to LIKE, where "_" is one too. An
// escape is kept only before characters that LIKE treats specially: 50\%_a becomes 50\%\_a, while
// \x becomes x. Going byte by byte is sound for UTF-8, since the bytes of a character beyond ASCII
// are all above 127 and cannot be taken for one of these signs.
std::string SqliteDataStoreEngine::toLikePattern(const String& pattern) {
    const std::string text = utf8(pattern);
    std::string result;
    result.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            // The next character as it is; a "\" at the end stands for itself.
            const char next = i + 1 < text.size() ? text[++i] : '\\';
            if (next == '%' || next == '_' || next == '\\')
                result += '\\';
            result += next;
        } else if (c == '_') {
            result += "\\_";
        } else {
            result += c;
        }
    }
    return result;
}

// Returns an empty string on success, otherwise the reason for the log, with kind set to a word
// that open() decides by and setAside() puts into the file name. The member database is set only
// at the very end; on an earlier return the local handle closes the file, which has to happen
// before it is moved.
std::string SqliteDataStoreEngine::tryOpen(const std::string& file, std::string& kind) {
    closeDatabase();
    Sqlite::Error error;
    auto opened = Sqlite::Database::open(file, error);
    // Reads the error as it stands at the moment of the call, so it has to be called right after
    // the step that failed and before error is used again.
    auto failed = [&](const char* doing) {
        switch (error.trouble()) {
        case Sqlite::Trouble::kNotADatabase:
            kind = "unreadable";
            return "it is not a database (" + error.message + ")";
        case Sqlite::Trouble::kDamaged:
            kind = "damaged";
            return "it is damaged (" + error.message + ")";
        case Sqlite::Trouble::kLocked:
            kind = "locked";
            return "another program holds it locked (" + error.message + ")";
        default:
            kind = "unusable";
            return std::string(doing) + " failed (" + error.message + ")";
        }
    };
    if (!opened)
        return failed("opening it");
    // Set before the first statement, so that a lock held for a short time by another program is
    // waited out instead of being reported at once.
    opened->setBusyTimeout(busyTimeout);
    std::string mode;
    // SQLite reads the file only when a statement needs it, so a file of another format can be
    // opened without an error and fail from here on.
    if (!opened->queryText("PRAGMA journal_mode=WAL", mode, error))
        return failed("setting its journal");
    // With the write-ahead log a commit need not wait for the disk: the file stays whole, and a
    // power loss can take only the last batches of the index, which the next scan writes again.
    if (!opened->execute("PRAGMA synchronous=NORMAL", error))
        return failed("setting its synchronisation");
    // Only a checkpoint waits for the disk: one per 4,096 logged pages instead of SQLite's 1,000
    // (an index scan commits every 200 records, each commit logging some 90 pages), with the log
    // cut back to 4 MiB after each. Reads come through a memory map of the file rather than
    // being copied into the page cache (a search touches most of the table's pages).
    if (!opened->execute("PRAGMA wal_autocheckpoint=4096", error) ||
        !opened->execute("PRAGMA journal_size_limit=4194304", error) ||
        !opened->execute("PRAGMA mmap_size=134217728", error))
        return failed("setting its log and reading");
    // A new file has the version 0 and passes. A file with a higher version than this program
    // knows is refused before its tables are touched.
    int64 version = 0;
    if (!opened->queryInt("PRAGMA user_version", version, error))
        return failed("reading its version");
    if (version > kSchemaVersion) {
        kind = "newer";
        return "its schema version " + std::to_string(version) + " is newer than this program's " +
               std::to_string(kSchemaVersion);
    }
    // The check answers with the single word "ok" or with a description of what it found, so a
    // query that ran without error can still report damage.
    std::string check;
    if (!opened->queryText("PRAGMA quick_check", check, error))
        return failed("checking it");
    if (check != "ok") {
        kind = "damaged";
        return "it is damaged (" + check + ")";
    }
    // Written only after the check has passed, so a file that is refused keeps the version it had.
    if (version < kSchemaVersion &&
        !opened->execute(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str(), error))
        return failed("writing its version");
    database = std::move(opened);
    return std::string();
}

// Renames the main file and its companions to a name not yet in use and returns that name, or an
// empty string when nothing was moved. The kind is part of the name: "DataStore.db" found damaged
// becomes "DataStore.db.damaged", the next one "DataStore.db.damaged-2", and so on up to 999. The
// database must be closed by then.
std::string SqliteDataStoreEngine::setAside(const std::string& kind) {
    namespace fs = std::filesystem;
    static const char* const companions[] = {"", "-wal", "-shm", "-journal"};
    std::error_code ignored;
    std::string aside;
    for (int32 number = 1; number < 1000 && aside.empty(); ++number) {
        std::string candidate = path + "." + kind;
        if (number > 1)
            candidate.append("-").append(std::to_string(number));
        // A name counts as free only if none of its four forms exists; a log left from an earlier
        // file would otherwise be taken for the log of this one.
        bool free = true;
        for (const char* companion : companions)
            if (fs::exists(candidate + companion, ignored))
                free = false;
        if (free)
            aside = candidate;
    }
    if (aside.empty())
        return std::string();
    // The main file is first in the list, so if it cannot be moved its companions are still in
    // place beside it. They follow it because SQLite finds a log by the name of its database, and
    // the log can hold commits not yet in the main file.
    for (const char* companion : companions) {
        const std::string from = path + companion;
        if (!fs::exists(from, ignored))
            continue;
        std::error_code error;
        fs::rename(from, aside + companion, error);
        // Without the main file moved nothing may be made in its place.
        if (error && companion[0] == 0)
            return std::string();
    }
    return aside;
}

// Tries the file, and on failure chooses by the reason: a locked file is left alone and replaced
// by a store in memory, a file that does not exist even now cannot be made, and any other is moved
// aside for a fresh one. After a failing result no database is open. After success the records may
// still be in memory only, or the store may be new and empty; setAsidePath is set when an old file
// was moved.
tresult SqliteDataStoreEngine::open(const IUrl& location) {
    closeDatabase();
    inTransaction = false;
    setAsidePath.clear();
    char buffer[4096];
    if (location.isEmpty() || !location.toPosixPath(buffer, sizeof buffer)) {
        report("The data store has no file: it keeps nothing.", LogRecord::kError);
        return kInvalidArgument;
    }
    path = buffer;
    std::error_code ignored;
    // An error here is not looked at: if the folder is missing, opening the file fails next and
    // gives the reason.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::string kind;
    const std::string reason = tryOpen(path, kind);
    if (reason.empty()) {
        // Classes may be registered before the store is opened; their tables are made now.
        // registerClass() does the same for those that come later.
        for (const auto& table : tables)
            createTable(*table);
        return kResultOk;
    }
    if (kind == "locked") {
        // Moving a file in use would break the other program's writing (its journal is found by
        // name) and could replay that journal into a new file here: it is left alone.
        Sqlite::Error error;
        closeDatabase();
        database = Sqlite::Database::open(":memory:", error);
        report("The data store \"" + path + "\" cannot be used: " + reason +
                   "; it is left as it is, and this run keeps its records in memory only.",
               LogRecord::kWarning);
        for (const auto& table : tables)
            createTable(*table);
        return database ? kResultOk : kResultFailed;
    }
    // A file that still does not exist could not be created, so there is nothing to move aside and
    // a second try would fail the same way.
    if (!std::filesystem::exists(path, ignored)) {
        report("The data store \"" + path + "\" cannot be made: " + reason + "; the store keeps nothing.",
               LogRecord::kError);
        return kResultFailed;
    }
    setAsidePath = setAside(kind);
    if (setAsidePath.empty()) {
        report("The data store \"" + path + "\" cannot be used: " + reason +
                   "; it could not be moved aside, so the store keeps nothing.",
               LogRecord::kError);
        return kResultFailed;
    }
    // The old name is free now, so this makes a new file. It is tried once; a second failure is
    // reported together with the place of the old file.
    std::string again;
    const std::string second = tryOpen(path, again);
    if (!second.empty()) {
        report("The data store \"" + path + "\" could not be used: " + reason + "; it was kept as \"" +
                   setAsidePath + "\", but a new store cannot be made: " + second + ".",
               LogRecord::kError);
        return kResultFailed;
    }
    report("The data store \"" + path + "\" could not be used: " + reason + "; it was kept as \"" + setAsidePath +
               "\" and a new store was made.",
           LogRecord::kWarning);
    for (const auto& table : tables)
        createTable(*table);
    return kResultOk;
}

// Brings the table in the file up to the class, and can be repeated at will. It only adds: columns
// the class no longer has stay in the file and are simply not selected.
bool SqliteDataStoreEngine::createTable(const Table& table) {
    if (!database)
        return false;
    // An INTEGER PRIMARY KEY is SQLite's own row id, which is why insertObject() can take the id
    // from lastInsertRowId(). Without AUTOINCREMENT the id of a removed last row can be given out
    // again.
    std::string sql = "CREATE TABLE IF NOT EXISTS " + Sqlite::quoteIdentifier(table.name) + " (\"id\" INTEGER PRIMARY KEY";
    for (const Table::Column& column : table.columns)
        sql += ", " + Sqlite::quoteIdentifier(column.name) + " " + columnType(column.type);
    sql += ")";
    Sqlite::Error error;
    if (!database->execute(sql.c_str(), error)) {
        report("The data store cannot make the table \"" + table.name + "\": " + error.message, LogRecord::kError);
        return false;
    }
    // Columns that an older table lacks are added.
    auto existing = database->prepare("SELECT \"name\" FROM pragma_table_info(?1)", error);
    if (!existing || !existing->bindText(1, table.name, error))
        return false;
    std::vector<std::string> names;
    while (existing->step(error))
        names.push_back(existing->columnText(0));
    for (const Table::Column& column : table.columns) {
        bool found = false;
        for (const std::string& name : names)
            found = found || name == column.name;
        if (found)
            continue;
        // Rows already in the table get NULL in the new column, and their objects load an empty
        // value for it.
        const std::string alter = "ALTER TABLE " + Sqlite::quoteIdentifier(table.name) + " ADD COLUMN " +
                                  Sqlite::quoteIdentifier(column.name) + " " + columnType(column.type);
        if (!database->execute(alter.c_str(), error)) {
            report("The data store cannot add the column \"" + column.name + "\" to \"" + table.name +
                       "\": " + error.message,
                   LogRecord::kError);
            return false;
        }
    }
    return true;
}

// Only the very class that was registered matches; an object of a derived class needs a
// registration of its own.
SqliteDataStoreEngine::Table* SqliteDataStoreEngine::findTable(const MetaClass* type) const {
    for (const auto& table : tables)
        if (table->type == type)
            return table.get();
    return nullptr;
}

// An object that is no native one has no class to look up, and callers treat the null result as an
// invalid argument.
SqliteDataStoreEngine::Table* SqliteDataStoreEngine::findTable(IDataStoreObject* object) const {
    Object* native = nativeObjectCast(object);
    return native ? findTable(native->getClass()) : nullptr;
}

// Builds the column list from the property tables of the class and its ancestors, then makes the
// table if a database is open. Without one the result is kResultFailed, yet the class is kept and
// open() creates its table later.
tresult SqliteDataStoreEngine::registerClass(MetaClass& type, int32) {
    auto table = std::make_unique<Table>();
    table->type = &type;
    table->name = type.getKey();
    // The ancestors' properties first.
    std::vector<const MetaClass*> chain;
    // Inserting at the front turns the walk from child to parent around: for C derived from B
    // derived from A the chain is A, B, C.
    for (const MetaClass* record = &type; record; record = record->getParent())
        chain.insert(chain.begin(), record);
    for (const MetaClass* record : chain) {
        // A property table ends with an entry without a name. The name "id" is taken by the key
        // column, and a property declared again further down keeps the column and type of its
        // first declaration, as SQL allows a column name only once.
        for (const PropertyDefinition* entry = record->properties; entry && entry->name; ++entry)
            if (isStoredType(entry->type) && std::string_view(entry->name) != "id" && !table->findColumn(entry->name))
                table->columns.push_back({entry->name, entry->type});
    }
    const bool made = createTable(*table);
    // Registering a class again replaces its entry, and the old prepared insert goes with it,
    // since its parameters follow the old column list.
    for (auto& existing : tables)
        if (existing->type == &type) {
            existing = std::move(table);
            return made ? kResultOk : kResultFailed;
        }
    tables.push_back(std::move(table));
    return made ? kResultOk : kResultFailed;
}

// Needs an open database and a registered class. Unlike the tables, indexes are not remembered
// here, so after opening another file this has to be called again; for an index that exists the
// call does nothing.
tresult SqliteDataStoreEngine::addIndex(MetaClass& type, const char* property, int32) {
    Table* table = findTable(&type);
    if (!table || !property || !table->findColumn(property) || !database)
        return kInvalidArgument;
    const std::string sql = "CREATE INDEX IF NOT EXISTS " + Sqlite::quoteIdentifier(table->name + "_" + property) +
                            " ON " + Sqlite::quoteIdentifier(table->name) + " (" +
                            Sqlite::quoteIdentifier(property) + ")";
    Sqlite::Error error;
    if (!database->execute(sql.c_str(), error)) {
        report("The data store cannot make an index: " + error.message, LogRecord::kError);
        return kResultFailed;
    }
    return kResultOk;
}

// Transactions do not nest: a second begin gives kResultFalse, and the caller that gets it must
// not commit, or it would end the outer one.
tresult SqliteDataStoreEngine::beginTransaction() {
    if (!database || inTransaction)
        return kResultFalse;
    Sqlite::Error error;
    // IMMEDIATE takes the write lock now, so a conflict with another writer shows here and not in
    // the middle of the inserts.
    if (!database->execute("BEGIN IMMEDIATE", error)) {
        report("The data store cannot begin writing: " + error.message, LogRecord::kError);
        return kResultFailed;
    }
    inTransaction = true;
    return kResultOk;
}

tresult SqliteDataStoreEngine::commitTransaction() {
    if (!database || !inTransaction)
        return kResultFalse;
    // Cleared before the attempt, so that a new transaction can begin whatever the outcome.
    inTransaction = false;
    Sqlite::Error error;
    if (!database->execute("COMMIT", error)) {
        report("The data store cannot finish writing, the changes are dropped: " + error.message, LogRecord::kError);
        Sqlite::Error ignored;
        // SQLite can leave the transaction open after a failed COMMIT, and the next BEGIN would
        // then fail; the error of a rollback with nothing to undo does not matter.
        database->execute("ROLLBACK", ignored);
        return kResultFailed;
    }
    return kResultOk;
}

// Writes the object as a new row and attaches it with the row's id, which updateObject() and
// removeObject() rely on. On failure the object is not attached.
tresult SqliteDataStoreEngine::insertObject(IDataStoreObject* object) {
    Table* table = object ? findTable(object) : nullptr;
    if (!table || !database)
        return kInvalidArgument;
    RecordValues values;
    object->save(values);
    Sqlite::Error error;
    // Prepared once and kept, since a scan adds many records of the same class. If preparing fails
    // the pointer stays null, and the next insert tries again.
    if (!table->insertStatement) {
        std::string sql = "INSERT INTO " + Sqlite::quoteIdentifier(table->name) + " (";
        std::string list;
        for (size_t i = 0; i < table->columns.size(); ++i) {
            // For the columns a and b this builds INSERT INTO "T" ("a", "b") VALUES (?1, ?2), with
            // T for the table.
            sql += (i ? ", " : "") + Sqlite::quoteIdentifier(table->columns[i].name);
            list += (i ? ", ?" : "?") + std::to_string(i + 1);
        }
        // A class without stored properties still gets a row and an id; SQL has no empty column
        // list, so this form is needed.
        if (table->columns.empty())
            sql = "INSERT INTO " + Sqlite::quoteIdentifier(table->name) + " DEFAULT VALUES";
        else
            sql += ") VALUES (" + list + ")";
        table->insertStatement = database->prepare(sql, error);
    }
    Sqlite::Statement* statement = table->insertStatement.get();
    bool ok = statement != nullptr;
    // All parameters are bound anew each time, so no value of the record before can remain in the
    // kept statement.
    for (size_t i = 0; ok && i < table->columns.size(); ++i)
        ok = bindValue(*statement, int32(i + 1), values.getValue(table->columns[i].name.c_str()), error);
    if (ok) {
        // An INSERT returns no row, so the result of the step says nothing here; the error does.
        statement->step(error);
        ok = !error.failed();
    }
    // Also after a failure: a statement has to be reset before it can be bound again.
    if (statement)
        statement->reset();
    if (!ok) {
        report("The data store cannot add to \"" + table->name + "\": " + error.message, LogRecord::kError);
        return kResultFailed;
    }
    object->attach(link.get(), database->lastInsertRowId());
    return kResultOk;
}

// Statements first: SQLite does not fully close a database while prepared statements on it exist.
// Calling it with nothing open does no harm.
void SqliteDataStoreEngine::closeDatabase() {
    for (const auto& table : tables)
        table->insertStatement.reset();
    database.reset();
}

// Writes all columns of the object again, not only those that changed. A negative id marks an
// object without a row and is refused. If the row is no longer there the statement changes
// nothing, which SQLite does not count as an error, so the result is still kResultOk.
tresult SqliteDataStoreEngine::updateObject(IDataStoreObject* object) {
    Table* table = object ? findTable(object) : nullptr;
    if (!table || !database || object->getObjectId() < 0)
        return kInvalidArgument;
    if (table->columns.empty())
        return kResultOk;
    RecordValues values;
    object->save(values);
    std::string sql = "UPDATE " + Sqlite::quoteIdentifier(table->name) + " SET ";
    for (size_t i = 0; i < table->columns.size(); ++i)
        sql += (i ? ", " : "") + Sqlite::quoteIdentifier(table->columns[i].name) + " = ?" + std::to_string(i + 1);
    // The id takes the parameter after the last column: with two columns the text ends in WHERE
    // "id" = ?3.
    sql += " WHERE \"id\" = ?" + std::to_string(table->columns.size() + 1);
    Sqlite::Error error;
    auto statement = database->prepare(sql, error);
    bool ok = statement != nullptr;
    for (size_t i = 0; ok && i < table->columns.size(); ++i)
        ok = bindValue(*statement, int32(i + 1), values.getValue(table->columns[i].name.c_str()), error);
    if (ok)
        ok = statement->bindInt(int32(table->columns.size() + 1), object->getObjectId(), error);
    if (ok) {
        statement->step(error);
        ok = !error.failed();
    }
    if (!ok) {
        report("The data store cannot change a record of \"" + table->name + "\": " + error.message,
               LogRecord::kError);
        return kResultFailed;
    }
    return kResultOk;
}

tresult SqliteDataStoreEngine::removeObject(IDataStoreObject* object) {
    Table* table = object ? findTable(object) : nullptr;
    if (!table || !database || object->getObjectId() < 0)
        return kInvalidArgument;
    Sqlite::Error error;
    auto statement = database->prepare("DELETE FROM " + Sqlite::quoteIdentifier(table->name) + " WHERE \"id\" = ?1", error);
    bool ok = statement && statement->bindInt(1, object->getObjectId(), error);
    if (ok) {
        statement->step(error);
        ok = !error.failed();
    }
    if (!ok) {
        report("The data store cannot remove a record of \"" + table->name + "\": " + error.message,
               LogRecord::kError);
        return kResultFailed;
    }
    // Detached only once the row is gone; -1 is in the range of ids that updateObject() and
    // removeObject() refuse.
    object->attach(nullptr, -1);
    return kResultOk;
}

// Reads all matching rows before it returns, so no statement stays open and the caller may change
// the table while walking the cursor. No match gives an empty cursor; null means that the query
// could not be run. The caller owns the reference it gets.
IDataStoreCursor* SqliteDataStoreEngine::query(MetaClass& type, ISearchExpression* condition) {
    Table* table = findTable(&type);
    if (!table || !database)
        return nullptr;
    std::string sql = "SELECT " + table->selectList() + " FROM " + Sqlite::quoteIdentifier(table->name);
    std::vector<Variant> parameters;
    if (condition) {
        std::string where, reason;
        if (!conditionText(where, parameters, condition, *table, 0, reason)) {
            report("The data store cannot run a query: " + reason, LogRecord::kError);
            return nullptr;
        }
        sql += " WHERE " + where;
    }
    // SQL promises no order by itself; sorting by id makes the result the same from one run to the
    // next.
    sql += " ORDER BY \"id\"";
    Sqlite::Error error;
    auto statement = database->prepare(sql, error);
    bool ok = statement != nullptr;
    for (size_t i = 0; ok && i < parameters.size(); ++i)
        ok = bindValue(*statement, int32(i + 1), parameters[i], error);
    auto cursor = adopt(new Cursor(type, link.get()));
    while (ok && statement->step(error)) {
        Cursor::Row& row = cursor->rows.emplace_back();
        row.id = statement->columnInt(0);
        // Result column 0 is the id, so property i is found at i + 1, as selectList() laid them
        // out.
        for (size_t i = 0; i < table->columns.size(); ++i)
            row.values.setValue(table->columns[i].name.c_str(), columnValue(*statement, int32(i + 1)));
    }
    // An error in the middle also ends the loop, so it is looked at afterwards; the rows read so
    // far are dropped instead of passing for a full result.
    if (!ok || error.failed()) {
        report("The data store cannot read \"" + table->name + "\": " + error.message, LogRecord::kError);
        return nullptr;
    }
    return cursor.detach();
}

// Hands each different value of one property to the collector, in no set order. NULL counts as a
// value, so an empty one can be among them. Values go out while the statement runs, so the
// collector may already hold some when the result is kResultFailed.
tresult SqliteDataStoreEngine::collectValues(IDataStoreValueCollector& collector, MetaClass& type,
                                             const char* property, ISearchExpression* condition) {
    Table* table = findTable(&type);
    if (!table || !database || !property || !table->findColumn(property))
        return kInvalidArgument;
    std::string sql = "SELECT DISTINCT " + Sqlite::quoteIdentifier(property) + " FROM " +
                      Sqlite::quoteIdentifier(table->name);
    std::vector<Variant> parameters;
    if (condition) {
        std::string where, reason;
        if (!conditionText(where, parameters, condition, *table, 0, reason)) {
            report("The data store cannot collect values: " + reason, LogRecord::kError);
            return kInvalidArgument;
        }
        sql += " WHERE " + where;
    }
    Sqlite::Error error;
    auto statement = database->prepare(sql, error);
    bool ok = statement != nullptr;
    for (size_t i = 0; ok && i < parameters.size(); ++i)
        ok = bindValue(*statement, int32(i + 1), parameters[i], error);
    while (ok && statement->step(error))
        collector.addValue(columnValue(*statement, 0));
    if (!ok || error.failed()) {
        report("The data store cannot read \"" + table->name + "\": " + error.message, LogRecord::kError);
        return kResultFailed;
    }
    return kResultOk;
}

}  // namespace Quorix
