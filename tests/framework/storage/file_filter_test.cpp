/*
 * Checks the filter that decides which files and folders pass, judged by the rules in a folder's
 * filefilter.xml and by a set of named variables. The variables are shared by all filters, so the
 * fixture clears them around each case, and a case sets them before it builds its filter. Entries
 * are described as urls and handed to the filter, either directly, through its url filter
 * interface or by way of the File helpers. Other cases look at the lists built from the rules, at
 * the choice of mode, at rule files that cannot be used and at the matching of single patterns.
 */
#include "storage_test_support.h"

#include "quorix/dictionary.h"
#include "quorix/storage/file.h"
#include "quorix/storage/filefilter.h"
#include "test_text.h"

#include <string>
#include <vector>

using namespace Quorix;
using Quorix::Test::toUTF8;

namespace {

// Supplies folders, variables and entries to the cases. A variable left over from one case could
// change which rules apply in the next, hence the clearing on both sides.
class FileFilterTest : public Quorix::Test::TempFolder {
protected:
    void SetUp() override {
        Quorix::Test::TempFolder::SetUp();
        FileFilter::getVariables().removeAll();
    }
    void TearDown() override {
        FileFilter::getVariables().removeAll();
        Quorix::Test::TempFolder::TearDown();
    }

    // The url is marked as a folder, which is what the filter's constructor and the descent to an
    // entry are given throughout.
    static Url folderUrl(const std::filesystem::path& path) {
        Url url;
        url.fromPosixPath(path.c_str(), IUrl::kFolder);
        return url;
    }
    static Url fixture(const char* name) {
        return folderUrl(std::filesystem::path(TESSALY_DATA_DIR) / "filefilter" / name);
    }
    // A null value leaves the variable unset, so a table row can express "no identity" as a state
    // of its own.
    static void setVariable(const char* name, const char* value) {
        if (value)
            FileFilter::getVariables().set(String::fromASCII(name), String::fromASCII(value));
    }
    // An entry of the folder: a name ending in "/" is a folder.
    static Url entry(const Url& folder, const std::string& name) {
        // Works on a copy, so the folder's url can be used again for the next entry. "Drafts/"
        // becomes a folder named Drafts and "Drafts" a file of that name. Nothing is looked up on
        // disk here, so the entry need not exist.
        Url url(folder);
        // The test for an empty name comes first because back() must not be called on an empty
        // string.
        const bool isFolder = !name.empty() && name.back() == '/';
        // The shortened name is a temporary that lives until the end of this statement, long
        // enough for the string to be made from its characters.
        url.descend(String::fromASCII(isFolder ? name.substr(0, name.size() - 1).c_str() : name.c_str()),
                    isFolder ? IUrl::kFolder : IUrl::kFile);
        return url;
    }
};

TEST_F(FileFilterTest, RuleFilesIncludeAndExcludeByTheVariables) {
    const char* lite = "com.example.lite";
    const char* pro = "com.example.pro";
    // A null identity or config means that the variable is not set. The same entry can flip with
    // the variables: "old.bak" is rejected for the lite identity but passes for the pro identity
    // with the release config, while "Readme.txt" goes the other way.
    struct Case {
        const char* fixture;
        const char* identity;
        const char* config;
        const char* name;
        bool accepted;
    } cases[] = {
        // exclude mode: the excluded rules reject what they match
        {"exclude", lite, nullptr, "Sax.svg", false},
        {"exclude", lite, nullptr, "SAX.SVG", true},  // a plain pattern keeps case
        {"exclude", lite, nullptr, "Sax.svg/", true},  // a file rule leaves folders alone
        {"exclude", lite, nullptr, "Other.svg", true},
        {"exclude", lite, nullptr, "old.bak", false},  // include value not met
        {"exclude", lite, nullptr, "OLD.BAK", false},  // a wildcard ignores case
        {"exclude", lite, nullptr, "old.bak.txt", true},
        {"exclude", lite, nullptr, "Drafts/", false},
        {"exclude", lite, nullptr, "Drafts", true},
        {"exclude", lite, nullptr, "Professional/", false},
        {"exclude", lite, nullptr, "Readme.txt", true},
        {"exclude", pro, "release", "Sax.svg", true},
        {"exclude", pro, "release", "old.bak", true},
        {"exclude", pro, "release", "Drafts/", true},
        {"exclude", pro, "release", "Professional/", true},
        {"exclude", pro, "release", "Readme.txt", false},
        {"exclude", nullptr, nullptr, "Sax.svg", true},  // no identity: not the excluded one
        {"exclude", nullptr, nullptr, "Professional/", false},
        // include mode: only what the rules that stay accept passes
        {"include", pro, nullptr, "Sax.svg", true},
        {"include", pro, nullptr, "ICON.SVG", true},
        {"include", pro, nullptr, "Shared.png", true},
        {"include", pro, nullptr, "shared.png", false},
        {"include", pro, nullptr, "Common.png", false},  // a rule without key is excluded
        {"include", pro, nullptr, "Logo.png", false},
        {"include", pro, nullptr, "Images/", false},  // no folder rule: no folder passes
        {"include", lite, nullptr, "Sax.svg", false},
        {"include", lite, nullptr, "Shared.png", false},
        {"include", lite, nullptr, "Logo.png", true},
        // no rule file: everything passes
        {"missing", lite, nullptr, "Sax.svg", true},
        {"missing", lite, nullptr, "Drafts/", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + (c.identity ? c.identity : "-") + " " + c.name);
        // Needed in each round, since a null in the row sets nothing and the previous row's
        // variable would otherwise still count.
        FileFilter::getVariables().removeAll();
        setVariable("Application.identity", c.identity);
        setVariable("Build.config", c.config);
        const Url folder = fixture(c.fixture);
        auto filter = adopt(new FileFilter(folder));
        EXPECT_EQ(filter->matches(entry(folder, c.name)), c.accepted);
        // The clone comes back as a base type, hence the cast. It is asked through the interface
        // instead of matches, so both ways in are held to the same answer.
        auto copy = adopt(static_cast<FileFilter*>(filter->clone()));
        EXPECT_EQ(copy->asUrlFilter()->accept(entry(folder, c.name)), c.accepted) << "a clone filters alike";
    }
}

TEST_F(FileFilterTest, RulesMakeTheListsOfTheirMode) {
    setVariable("Application.identity", "com.example.lite");
    auto excluding = adopt(new FileFilter(fixture("exclude")));
    EXPECT_EQ(excluding->getFilterMode(), FileFilter::kExcludeMode);
    // Fatal checks, because the lists are dereferenced right below.
    ASSERT_NE(excluding->getExcludedFiles(), nullptr);
    ASSERT_NE(excluding->getExcludedFolders(), nullptr);
    EXPECT_EQ(excluding->getExcludedFiles()->count(), 2);
    EXPECT_EQ(toUTF8(excluding->getExcludedFiles()->at(0)), "Sax.svg");
    EXPECT_EQ(toUTF8(excluding->getExcludedFiles()->at(1)), "*.bak");
    // This is the pattern that rejects "Professional/" in the table of the previous case.
    EXPECT_EQ(toUTF8(excluding->getExcludedFolders()->at(1)), "Pro*");
    // A list that belongs to the other mode is null, not empty, so callers have to test for it
    // before use.
    EXPECT_EQ(excluding->getIncludedFiles(), nullptr);

    auto including = adopt(new FileFilter(fixture("include")));
    EXPECT_EQ(including->getFilterMode(), FileFilter::kIncludeMode);
    ASSERT_NE(including->getIncludedFiles(), nullptr);
    EXPECT_EQ(toUTF8(including->getIncludedFiles()->at(0)), "Logo.png");
    ASSERT_NE(including->getIncludedFolders(), nullptr);
    // Here the list exists but is empty, which means that no folder passes in include mode.
    EXPECT_EQ(including->getIncludedFolders()->count(), 0);
    EXPECT_EQ(including->getExcludedFiles(), nullptr);

    // Without a folder there are no rules, and both files and folders pass.
    auto empty = adopt(new FileFilter);
    EXPECT_TRUE(empty->matches(entry(fixture("exclude"), "anything")));
    EXPECT_TRUE(empty->matches(entry(fixture("exclude"), "anything/")));
}

TEST_F(FileFilterTest, OnlyTheExactWordSelectsIncludeMode) {
    // The comparison is exact and case counts: "Include" and an empty mode both fall back to
    // exclude mode.
    const std::pair<const char*, int32> cases[] = {
        {"include", FileFilter::kIncludeMode},
        {"Include", FileFilter::kExcludeMode},
        {"INCLUDE", FileFilter::kExcludeMode},
        {"exclude", FileFilter::kExcludeMode},
        {"", FileFilter::kExcludeMode},
    };
    for (const auto& [mode, expected] : cases) {
        SCOPED_TRACE(mode);
        // Each round overwrites the same rule file, so it has to be written before the filter for
        // that round is built.
        writeBytes(file("filefilter.xml"), std::string("<FileFilter filtermode=\"") + mode +
                                                "\"><FileFilter.File name=\"a.txt\"/></FileFilter>");
        auto filter = adopt(new FileFilter(folderUrl(folder)));
        EXPECT_EQ(filter->getFilterMode(), expected);
        // The rule without key is excluded: exclude mode rejects a.txt, include mode
        // accepts nothing.
        EXPECT_FALSE(filter->matches(entry(folderUrl(folder), "a.txt")));
        // This name matches no rule and so tells the modes apart: exclude mode lets it pass,
        // include mode does not. The name a.txt could not show this, as both modes reject it.
        EXPECT_EQ(filter->matches(entry(folderUrl(folder), "b.txt")), expected == FileFilter::kExcludeMode);
    }
}

TEST_F(FileFilterTest, BrokenRuleFilesLeaveAFilterThatAcceptsEverything) {
    const char* documents[] = {
        "<FileFilter><FileFilter.File name=\"a.txt\"></FileFilter>",  // not well-formed
        "<Other><FileFilter.File name=\"a.txt\"/></Other>",            // another root
        "",
    };
    // The first two documents name a.txt in a rule without key, which rejects that file when the
    // document is sound, as the case before shows. That it passes here proves that no part of the
    // broken document was applied.
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        writeBytes(file("filefilter.xml"), document);
        auto filter = adopt(new FileFilter(folderUrl(folder)));
        EXPECT_TRUE(filter->matches(entry(folderUrl(folder), "a.txt")));
    }
}

TEST_F(FileFilterTest, PatternsMatchExactlyOrAsWildcards) {
    // A pattern has to cover the whole name, so "*.svg" does not match "a.svg.png". Case counts
    // only without a wildcard. The plus sign is an ordinary character: "a+*" matches "a+b" but not
    // "aab", which it would if it were read as a regular expression.
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"Sax.svg", "Sax.svg", true}, {"Sax.svg", "SAX.SVG", false}, {"Sax.svg", "MySax.svg", false},
        {"*.svg", "SAX.SVG", true},   {"*.svg", "a.svg.png", false}, {"S*", "Sax.svg", true},
        {"a+*", "a+b", true},         {"a+*", "aab", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + c.name);
        EXPECT_EQ(FileFilter::patternMatches(String::fromASCII(c.pattern), String::fromASCII(c.name)), c.matches);
    }
}

TEST_F(FileFilterTest, FilterUrlsAndLoadFromFileTakeAFilter) {
    setVariable("Application.identity", "com.example.lite");
    const Url folder = fixture("exclude");
    auto filter = adopt(new FileFilter(folder));
    UrlIterator entries;
    // Under the lite identity the rules reject "Sax.svg" by name, "x.bak" by wildcard and
    // "Drafts/" as a folder, which leaves one file and one folder.
    for (const char* name : {"Sax.svg", "Drafts/", "Readme.txt", "x.bak", "Notes/"})
        entries.add(entry(folder, name));
    auto kept = File::filterUrls(entries, *filter->asUrlFilter());
    std::vector<std::string> names;
    // The iterator returns null at its end. The names come out without the trailing slash, so
    // "Notes/" is expected as "Notes", and the order of the input is kept.
    while (Url* url = kept->nextUrl()) {
        String name;
        url->getName(name, true);
        names.push_back(toUTF8(name));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Readme.txt", "Notes"}));

    auto loaded = adopt(new FileFilter);
    Url ruleFile = entry(folder, "filefilter.xml");
    // A filter made without a folder accepts everything, so the rejection below can only come from
    // the rules loaded here. The identity set at the top still decides which of them apply.
    EXPECT_TRUE(File::loadFromFile(ruleFile, *loaded->asStorable()));
    EXPECT_FALSE(loaded->matches(entry(folder, "Sax.svg")));
    EXPECT_FALSE(File::loadFromFile(entry(folder, "missing.xml"), *loaded->asStorable()));
}

TEST_F(FileFilterTest, RuleRecordsCarryTheirStoredNames) {
    // The stored names are the element names used in rule files, as in the documents written by
    // the cases above, so renaming them would stop existing files from being read.
    EXPECT_STREQ(FileFilter::FileItem::metaClass.getPersistentName(), "FileFilter.File");
    EXPECT_STREQ(FileFilter::FolderItem::metaClass.getPersistentName(), "FileFilter.Folder");
    EXPECT_STREQ(FileFilter::Item::metaClass.getName(), "FileFilter::Item");
    EXPECT_STREQ(FileFilter::metaClass.getName(), "FileFilter");
    auto rule = adopt(new FileFilter::FolderItem);
    // Each field gets a different letter, so the joined "nkie" reveals a field that the clone
    // drops or swaps.
    rule->name = String::fromASCII("n");
    rule->key = String::fromASCII("k");
    rule->include = String::fromASCII("i");
    rule->exclude = String::fromASCII("e");
    auto copy = adopt(static_cast<FileFilter::Item*>(rule->clone()));
    // The clone is held through the base type of the rules, so this checks that it is still a
    // folder rule underneath.
    EXPECT_TRUE(copy->isClass(&FileFilter::FolderItem::metaClass));
    EXPECT_EQ(toUTF8(String(copy->name).append(copy->key).append(copy->include).append(copy->exclude)), "nkie");
}

}  // namespace
