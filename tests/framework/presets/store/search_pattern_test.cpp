// The patterns of a preset search from the user's terms, and what they find in a store.
#include "temporary_folder.h"

#include "quorix/presets/store/searchpattern.h"
#include "quorix/presets/store/sqlitestoreengine.h"

#include <gtest/gtest.h>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

// The converted buffer is a temporary that lives to the end of the return statement, long enough
// to be copied into the result.
std::string textOf(const String& text) {
    return MutableCString(text, Encoding::kUTF8).text();
}

TEST(PresetSearchPatterns, TermsSplitAtStarsWithEveryPieceTakenLiterally) {
    struct Case {
        const char* terms;
        const char* pieces;
        const char* anywhere;
        const char* folderStart;
    };
    // Stars separate pieces, empty pieces are dropped and the rest is joined by single percent
    // signs: "a**b*" gives "a%b%". The other two patterns put "%" or "%/" in front. A typed
    // percent sign or backslash gets a backslash before it, so "100%" becomes "100\%%", where only
    // the last sign is a wildcard. The underscore needs no escape.
    const Case cases[] = {
        {"pad*warm", "pad%warm%", "%pad%warm%", "%/pad%warm%"},
        {"pad", "pad%", "%pad%", "%/pad%"},
        {"*", "", "%", "%/"},
        {"***", "", "%", "%/"},
        {"", "", "%", "%/"},
        {"a**b*", "a%b%", "%a%b%", "%/a%b%"},
        {"*lead", "lead%", "%lead%", "%/lead%"},
        {"100%", "100\\%%", "%100\\%%", "%/100\\%%"},
        {"a_b", "a_b%", "%a_b%", "%/a_b%"},
        {"back\\slash", "back\\\\slash%", "%back\\\\slash%", "%/back\\\\slash%"},
        {"Gr\xc3\xbcn", "Gr\xc3\xbcn%", "%Gr\xc3\xbcn%", "%/Gr\xc3\xbcn%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terms);
        const PresetSearchPatterns patterns = PresetSearchPatterns::fromTerms(String::fromUTF8(c.terms));
        EXPECT_EQ(textOf(patterns.pieces), c.pieces);
        EXPECT_EQ(textOf(patterns.anywhere), c.anywhere);
        EXPECT_EQ(textOf(patterns.folderStart), c.folderStart);
    }
}

TEST(PresetSearchPatterns, WhatTheSearchFindsInAStore) {
    TemporaryFolder folder{"search-pattern"};
    Url location;
    location.fromPosixPath((folder.path + "/DataStore.db").c_str(), IUrl::kFile);
    auto store = adopt(new DataStore(location));
    struct Stored {
        const char* title;
        const char* folder;
    };
    // The titles come in pairs that differ only if a character is taken literally: "50%" must not
    // find "50 percent", and "a_b" must not find "axb".
    const Stored stored[] = {{"Big Pad Warm", ""},   {"Warm Pad", ""},  {"50% off", ""},
                             {"50 percent", ""},     {"a_b", ""},       {"axb", ""},
                             {"Strings", "Keys/pads"}, {"Organ", "padded"}};
    for (const Stored& s : stored) {
        auto item = adopt(new DataItem);
        item->title = String::fromUTF8(s.title);
        item->url = Url(String::fromUTF8((std::string("file:///") + s.folder).c_str()));
        store->insert(item.get());
    }
    // The inserts are flushed before the first query runs.
    store->flush(true);
    // Matches one property against one pattern and returns the titles found. The order counts, as
    // the results are compared as lists.
    auto find = [&](const char* property, const String& pattern) {
        AutoPtr<ISearchExpression> condition;
        SearchExpression::createMatch(condition.receive(), property, pattern);
        std::vector<std::string> found;
        auto iterator = adopt(store->query(DataItem::metaClass, condition.get()));
        // A query without an iterator is treated as finding nothing.
        while (iterator && !iterator->done())
            if (auto* item = dynamic_cast<DataItem*>(iterator->next()))
                found.push_back(textOf(item->title));
        return found;
    };
    struct Case {
        const char* terms;
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        {"pad*warm", {"Big Pad Warm"}},
        {"warm", {"Big Pad Warm", "Warm Pad"}},
        {"50%", {"50% off"}},
        {"a_b", {"a_b"}},
        {"*", {"Big Pad Warm", "Warm Pad", "50% off", "50 percent", "a_b", "axb", "Strings", "Organ"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terms);
        // Matching ignores case, so "warm" finds "Big Pad Warm" and "Warm Pad". The order of the
        // terms does count: "pad*warm" does not find "Warm Pad".
        EXPECT_EQ(find("title", PresetSearchPatterns::fromTerms(String::fromUTF8(c.terms)).anywhere), c.titles);
    }
    // A nested folder whose name begins with the term, not a folder that merely holds it.
    EXPECT_EQ(find("url", PresetSearchPatterns::fromTerms(String::fromASCII("pad")).folderStart),
              (std::vector<std::string>{"Strings", "Organ"}));
    // One more letter rules out "/pads" and leaves "/padded", so the whole term is compared after
    // the slash.
    EXPECT_EQ(find("url", PresetSearchPatterns::fromTerms(String::fromASCII("padd")).folderStart),
              (std::vector<std::string>{"Organ"}));
}

// Unlike fromTerms, this gives the star no meaning and adds no wildcard at the end: "a%b\c_d*"
// becomes "a\%b\\c_d*". An empty text stays empty.
TEST(MatchPatternLiteral, EscapesOnlyThePercentSignAndTheBackslash) {
    const std::pair<const char*, const char*> cases[] = {
        {"a%b\\c_d*", "a\\%b\\\\c_d*"}, {"", ""}, {"%%", "\\%\\%"}, {"plain", "plain"}};
    for (const auto& [text, pattern] : cases)
        EXPECT_EQ(textOf(MatchPattern::literal(String::fromASCII(text))), pattern) << text;
}

}  // namespace
