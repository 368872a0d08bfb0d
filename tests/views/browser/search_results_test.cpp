// The search result list: type headers with the rows they stand for, the order under a header,
// folders, each location once by the file system's case rule, collapsed headers.
#include "quorix/browser/searchresults.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quorix;

namespace search_results_test {

String asciiText(const char* ascii) {
    return String::fromASCII(ascii);
}

AutoPtr<IUnknown> fileResult(const char* path, int32 type = IUrl::kFile) {
    auto url = adopt(new Url);
    url->fromPosixPath(path, type);
    return share<IUnknown>(url->asUrl());
}

// The rows as text: a header as "<title> (N)", a result as its path.
std::vector<std::string> rows(const SearchResultList& list) {
    std::vector<std::string> out;
    for (Object* item : list.getItems()) {
        String text;
        if (auto* header = dynamic_cast<ResultCategoryNode*>(item)) {
            text = SearchResultList::headerText(*header);
        } else if (auto* result = dynamic_cast<SearchResultNode*>(item)) {
            text = asciiText("/");
            text.append(result->getLocation().getPath());
        }
        out.push_back(MutableCString(text, Encoding::kUTF8).text());
    }
    return out;
}

class SearchResultsFixture : public ::testing::Test {
protected:
    void begin(const char* terms) {
        auto description = SearchDescription::create(Url(), asciiText(terms), 0);
        list->beginSearch(*description, nullptr);
    }
    void add(std::vector<AutoPtr<IUnknown>> results) { list->addResults(results); }

    AutoPtr<SearchResultList> list = adopt(new SearchResultList);
};

}  // namespace search_results_test

using namespace search_results_test;

TEST_F(SearchResultsFixture, TypeHeadersOrderFoldersAndDuplicates) {
    begin("kick:drum");
    EXPECT_EQ(list->getTerms(), asciiText("kick"));
    add({fileResult("/s/a/snare kick.xyz"), fileResult("/s/b/Kick.xyz"), fileResult("/s/kicks", IUrl::kFolder),
         fileResult("/s/a/kick 2.xyz")});
    // The same location again, in a later batch: listed once, counted once.
    add({fileResult("/s/b/Kick.xyz"), fileResult("/s/c/drum kick.xyz")});

    const std::vector<std::string> expected = {
        "Folders (1)",
        "/s/kicks",
        "xyz (4)",
        "/s/a/kick 2.xyz",   // titles beginning with the terms first, by location
        "/s/b/Kick.xyz",
        "/s/a/snare kick.xyz",  // then the others, by location
        "/s/c/drum kick.xyz",
    };
    EXPECT_EQ(rows(*list), expected);

    // A colon at the front is part of the terms.
    begin(":kick");
    EXPECT_EQ(list->getTerms(), asciiText(":kick"));
    EXPECT_TRUE(rows(*list).empty());
}

TEST_F(SearchResultsFixture, NamesDifferingInCaseAreTwoResultsWhereCaseCounts) {
    begin("a");
    ASSERT_TRUE(GetFileSystem()->isCaseSensitive());
    add({fileResult("/s/A.xyz"), fileResult("/s/a.xyz"), fileResult("/s/a.xyz")});
    EXPECT_EQ(rows(*list), (std::vector<std::string>{"xyz (2)", "/s/a.xyz", "/s/A.xyz"}));
}

TEST_F(SearchResultsFixture, CollapsedHeaderKeepsItsStateAndCountAcrossSearches) {
    begin("k");
    add({fileResult("/s/k1.xyz"), fileResult("/s/k2.xyz"), fileResult("/s/kf", IUrl::kFolder)});
    ResultCategoryNode* header = list->findCategory(asciiText("xyz"));
    ASSERT_NE(header, nullptr);
    list->setExpanded(*header, false);
    EXPECT_EQ(rows(*list), (std::vector<std::string>{"Folders (1)", "/s/kf", "xyz (2)"}));
    add({fileResult("/s/k3.xyz"), fileResult("/s/k1.xyz")});
    EXPECT_EQ(rows(*list), (std::vector<std::string>{"Folders (1)", "/s/kf", "xyz (3)"}));
    list->setExpanded(*header, true);
    EXPECT_EQ(rows(*list), (std::vector<std::string>{"Folders (1)", "/s/kf", "xyz (3)", "/s/k1.xyz", "/s/k2.xyz",
                                                     "/s/k3.xyz"}));
    list->setExpanded(*list->findCategory(asciiText("xyz")), false);

    begin("k");
    add({fileResult("/s/k9.xyz")});
    EXPECT_EQ(rows(*list), (std::vector<std::string>{"xyz (1)"}));

    // Without headers: one sorted list of every result.
    list->setShowCategories(false);
    add({fileResult("/s/kf", IUrl::kFolder)});
    EXPECT_EQ(rows(*list), (std::vector<std::string>{"/s/kf", "/s/k9.xyz"}));
}

TEST_F(SearchResultsFixture, HeadersAreNeverSelectableAndToggleWhenEdited) {
    begin("k");
    add({fileResult("/s/k1.xyz")});
    ItemIndex header = ItemIndex::fromPosition(0);
    ItemIndex result = ItemIndex::fromPosition(1);
    EXPECT_FALSE(list->canSelectItem(header));
    EXPECT_TRUE(list->canSelectItem(result));
    EXPECT_TRUE(list->editCell(header, 0, EditInfo()));
    EXPECT_EQ(rows(*list), (std::vector<std::string>{"xyz (1)"}));
    EXPECT_FALSE(list->showInContext(0, true));
}
