// Turns arbitrary bytes (UTF-8 search terms) into the patterns of a preset search and hands them to
// the data store's SQL. Every pattern holds as many wildcards as the terms hold pieces and no other
// one (a "%" or "_" the user typed stays a character); the text made of the pieces matches its
// pattern, and a text that lacks the last piece's first character at its place does not.
#include "fuzz_support.h"

#include "quorix/presets/store/searchpattern.h"
#include "quorix/presets/store/sqlitestoreengine.h"
#include "quorix/sqlite/database.h"

using namespace Quorix;

namespace {

// The wildcards of a LIKE text with the escape "\" (an unescaped "_" counts as a failure: -1).
int countWildcards(const std::string& like) {
    int count = 0;
    for (size_t i = 0; i < like.size(); ++i) {
        if (like[i] == '\\')
            ++i;
        else if (like[i] == '_')
            return -1;
        else if (like[i] == '%')
            ++count;
    }
    return count;
}

bool likeMatches(Sqlite::Database& database, const std::string& text, const std::string& like) {
    Sqlite::Error error;
    auto statement = database.prepare("SELECT ?1 LIKE ?2 ESCAPE '\\'", error);
    FUZZ_CHECK(statement != nullptr, error.message);
    FUZZ_CHECK(statement->bindText(1, text, error) && statement->bindText(2, like, error), error.message);
    FUZZ_CHECK(statement->step(error), error.message);
    return statement->columnInt(0) == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::unique_ptr<Sqlite::Database> database = [] {
        Sqlite::Error error;
        return Sqlite::Database::open(":memory:", error);
    }();
    const String terms = String::fromUTF8(reinterpret_cast<const char*>(data), int32(size));
    const PresetSearchPatterns patterns = PresetSearchPatterns::fromTerms(terms);

    // The pieces of the terms, as the user typed them.
    std::vector<String> pieces;
    String joined;
    int32 start = 0;
    for (int32 i = 0; i <= terms.length(); ++i) {
        if (i < terms.length() && terms.at(i) != '*')
            continue;
        if (i > start) {
            pieces.push_back(terms.subString(start, i - start));
            joined.append(pieces.back());
        }
        start = i + 1;
    }
    const std::string like = SqliteDataStoreEngine::toLikePattern(patterns.pieces);
    FUZZ_CHECK(countWildcards(like) == int(pieces.size()), like);
    FUZZ_CHECK(countWildcards(SqliteDataStoreEngine::toLikePattern(patterns.anywhere)) == int(pieces.size()) + 1, like);
    FUZZ_CHECK(countWildcards(SqliteDataStoreEngine::toLikePattern(patterns.folderStart)) == int(pieces.size()) + 1,
               like);
    const std::string text = MutableCString(joined, Encoding::kUTF8).text();
    FUZZ_CHECK(likeMatches(*database, text, like), text + " / " + like);
    FUZZ_CHECK(likeMatches(*database, "x" + text, SqliteDataStoreEngine::toLikePattern(patterns.anywhere)),
               text + " / " + like);
    if (!pieces.empty() && pieces.front().length() > 0) {
        // A text that begins with another character than the first piece does not match the
        // pieces (letters compared without regard to ASCII case).
        const uchar first = pieces.front().at(0);
        if (first < 0x80 && !((first | 0x20) >= 'a' && (first | 0x20) <= 'z') && first != '#') {
            std::string other = "#" + text.substr(1);
            FUZZ_CHECK(!likeMatches(*database, other, like), other + " / " + like);
        }
    }
    return 0;
}
