/*
 * Exercises searching by name, from single patterns up to whole folders. Tables pin down how a
 * pattern matches and how it is translated, then what a file descriptor derives from its name or
 * reports once a value is set. The folder tests create real entries in a temporary folder, run the
 * File functions on them and compare the names read back through Url iterators. The last table
 * covers two independent checks on names and paths given as text.
 */
#include "storage_test_support.h"

#include "quorix/object/message.h"
#include "quorix/object/signals.h"
#include "quorix/storage/file.h"
#include "quorix/storage/filesearch.h"
#include "quorix/storage/pathcheck.h"
#include "quorix/system/system.h"
#include "test_text.h"

#include <set>
#include <string>
#include <vector>

using namespace Quorix;
using Quorix::Test::toUTF8;

namespace {

// The cast relies on uchar being a 16-bit unit like char16_t; u literals let the tables spell
// accented and combining characters unit by unit.
String text(const char16_t* units) {
    return String::fromUnits(reinterpret_cast<const uchar*>(units));
}

struct SearchCase {
    const char16_t* pattern;
    // Flags of FileSearcher joined by or; 0 ignores case and accepts a plain pattern anywhere in
    // the name.
    int32 options;
    const char16_t* name;
    bool matches;
};

TEST(FileSearcherTest, NamesMatchPlainAndWildcardPatterns) {
    constexpr int32 kCase = FileSearcher::kCaseSensitive;
    constexpr int32 kWhole = FileSearcher::kWholeName;
    constexpr int32 kHyphens = FileSearcher::kIgnoreHyphens;
    // Example of the rule for wildcards: "a*c" becomes "a.*c". In "xxabbc" it can start at the
    // third character and finish on the last one, so it matches; in "abcd" a d follows the c, so
    // it does not.
    const SearchCase cases[] = {
        // wildcards: a match must end at the end of the name, it may begin anywhere
        {u"*.txt", 0, u"a.txt", true},
        {u"*.txt", 0, u"A.TXT", true},
        {u"*.txt", kCase, u"A.TXT", false},
        {u"*.txt", 0, u"a.txt.bak", false},
        {u"*.txt", 0, u"atxt", false},
        {u"read*", 0, u"README.txt", true},
        {u"read*", 0, u"thread.log", true},
        {u"read*", 0, u"reload", false},
        {u"a*c", 0, u"xxabbc", true},
        {u"a*c", 0, u"abcd", false},
        // characters of regular expressions stand for themselves
        {u"a+b*", 0, u"a+bc", true},
        {u"a+b*", 0, u"aab", false},
        {u"a.b*", 0, u"axb", false},
        {u"(x)*", 0, u"(x)y", true},
        {u"file?.txt*", 0, u"file1.txt", false},
        {u"file?.txt*", 0, u"file?.txt", true},
        {u"[ab]*", 0, u"[ab]c", true},
        {u"[ab]*", 0, u"a", false},
        {u"^x*", 0, u"a^x", true},
        {u"*$", 0, u"cost$", true},
        {u"*$", 0, u"cost", false},
        {u"|*", 0, u"plain", false},
        {u"a\\*", 0, u"a\\b", true},
        {u"a\\*", 0, u"ab", false},
        // braces keep their meaning
        {u"x{2}*", 0, u"xx", true},
        {u"x{2}*", 0, u"x{2}", false},
        // a wildcard pattern that does not compile is a plain pattern
        {u"a{2,1}*", 0, u"ba{2,1}*c", true},
        {u"a{2,1}*", 0, u"aa", false},
        // plain patterns: anywhere in the name, or the whole name
        {u"read", 0, u"README.txt", true},
        {u"read", kCase, u"README.txt", false},
        {u"read", kWhole, u"README.txt", false},
        {u"readme.txt", kWhole, u"README.TXT", true},
        {u"readme.txt", kWhole | kCase, u"README.TXT", false},
        {u"multipreset", 0, u"my-multi-preset", false},
        {u"multipreset", kHyphens, u"my-multi-preset", true},
        {u"multi-preset", kHyphens | kWhole, u"multipreset", true},
        // form C on both sides of a plain comparison, and for the wildcard pattern
        {u"cafe\u0301", 0, u"Caf\u00e9.txt", true},
        {u"caf\u00e9", kWhole, u"cafe\u0301", true},
        {u"cafe\u0301*", 0, u"caf\u00e9.txt", true},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(toUTF8(text(c.pattern)) + " / " + std::to_string(c.options) + " / " + toUTF8(text(c.name)));
        FileSearcher searcher(Url::emptyUrl(), text(c.pattern), c.options);
        EXPECT_EQ(searcher.matches(text(c.name)), c.matches);
    }
}

// The translation explains some rows of the table above. Braces pass through, so "x{2}*" becomes
// "x{2}.*", which needs two x in a row and therefore finds "xx" but not the literal text "x{2}".
TEST(FileSearcherTest, WildcardsBecomeRegularExpressions) {
    const std::pair<const char*, const char*> cases[] = {
        {"*.txt", ".*\\.txt"},
        {"a+b*", "a\\+b.*"},
        {"$()+.?[^|\\", "\\$\\(\\)\\+\\.\\?\\[\\^\\|\\\\"},
        {"{}]x", "{}]x"},
    };
    for (const auto& [wildcard, expression] : cases) {
        SCOPED_TRACE(wildcard);
        EXPECT_EQ(toUTF8(FileSearcher::toRegularExpression(String::fromASCII(wildcard))), expression);
    }
    EXPECT_TRUE(FileSearcher(Url::emptyUrl(), String::fromASCII("*.txt"), 0).isWildcard());
    // A star alone does not make a wildcard searcher. This pattern becomes "a{2,1}.*", whose
    // repeat range runs backwards and cannot compile, so the searcher reports the plain mode it
    // falls back to.
    EXPECT_FALSE(FileSearcher(Url::emptyUrl(), String::fromASCII("a{2,1}*"), 0).isWildcard());
    EXPECT_FALSE(FileSearcher(Url::emptyUrl(), String::fromASCII("txt"), 0).isWildcard());
}

//------------------------------------------------------------------------------------------
// FileDescriptor
//------------------------------------------------------------------------------------------

TEST(FileDescriptorTest, TitlesAndExtensionsComeFromTheName) {
    // The title is the name up to its last dot, so "archive.tar.gz" splits into "archive.tar" and
    // "gz". A leading dot does not cut the title, yet the text after it still counts as the
    // extension, as ".profile" shows.
    struct Case {
        const char* fileName;
        const char* title;
        const char* extension;  // null: none
        const char* description;
    } cases[] = {
        {"song.mp3", "song", "mp3", ""},
        {"archive.tar.gz", "archive.tar", "gz", ""},
        {".profile", ".profile", "profile", ""},
        {"README", "README", nullptr, nullptr},
        {"notes.TXT", "notes", "txt", "Text File"},  // the registered type
        {"", "", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        auto descriptor = adopt(new FileDescriptor(String::fromASCII(c.fileName)));
        String title;
        EXPECT_EQ(descriptor->getTitle(title), c.title[0] != 0);
        EXPECT_EQ(toUTF8(title), c.title);
        // The preset extension reveals whether a failing call writes to its output; a name without
        // an extension must leave it alone.
        FileType type(nullptr, "unchanged", nullptr);
        EXPECT_EQ(descriptor->getFileType(type), c.extension != nullptr);
        EXPECT_EQ(toUTF8(type.extension), c.extension ? c.extension : "unchanged");
        if (c.description) {
            EXPECT_EQ(toUTF8(type.description), c.description);
        }
    }
    // An explicit title wins over the derived one but does not change the file name, which is read
    // back afterwards.
    auto named = adopt(new FileDescriptor(String::fromASCII("song.mp3")));
    named->setTitle(String::fromASCII("My Song"));
    String title;
    EXPECT_TRUE(named->getTitle(title));
    EXPECT_EQ(toUTF8(title), "My Song");
    EXPECT_TRUE(named->getFileName(title));
    EXPECT_EQ(toUTF8(title), "song.mp3");
}

TEST(FileDescriptorTest, SizeTimeAndMetaInfoAreReportedOnlyWhenSet) {
    auto descriptor = adopt(new FileDescriptor(String::fromASCII("a.txt")));
    int64 size = 7;
    DateTime time(2000);
    Attributes meta;
    EXPECT_FALSE(descriptor->getFileSize(size));
    EXPECT_EQ(size, 7);
    EXPECT_FALSE(descriptor->getFileTime(time));
    EXPECT_FALSE(descriptor->getMetaInfo(meta));

    // Zero counts as a known size once it is set, so an empty file stays distinct from a file of
    // unknown size.
    descriptor->setFileSize(0);
    EXPECT_TRUE(descriptor->getFileSize(size));
    EXPECT_EQ(size, 0);
    descriptor->setFileTime(DateTime(1900, 1, 1, 0, 0, 0, 500));
    EXPECT_FALSE(descriptor->getFileTime(time)) << "milliseconds alone leave the time unset";
    descriptor->setFileTime(DateTime(1900, 1, 1, 0, 0, 1));
    EXPECT_TRUE(descriptor->getFileTime(time));
    EXPECT_EQ(time.second, 1);

    auto info = adopt(new Attributes);
    info->setString("artist", String::fromASCII("Someone"));
    descriptor->setMetaInfo(info.get());
    // The clone is taken before "album" is added; that order is what proves that both descriptors
    // hold the same Attributes object. With the lines swapped, a deep copy would pass too.
    auto copy = adopt(static_cast<FileDescriptor*>(descriptor->clone()));
    info->setString("album", String::fromASCII("Later"));  // shared: the clone sees it
    ASSERT_TRUE(copy->getMetaInfo(meta));
    EXPECT_EQ(toUTF8(meta.getString("artist")), "Someone");
    EXPECT_EQ(toUTF8(meta.getString("album")), "Later");
    EXPECT_TRUE(copy->getFileSize(size));
    EXPECT_TRUE(copy->getFileTime(time));

    auto* asInterface = queryInterfaceOf<IFileDescriptor>(copy->asUnknown());
    ASSERT_NE(asInterface, nullptr);
    asInterface->release();
    // The class record builds a descriptor without a name. getFileName still succeeds and gives an
    // empty string, whereas getTitle fails for an empty name.
    Object* made = FileDescriptor::metaClass.createObject();
    ASSERT_NE(made, nullptr);
    String name;
    EXPECT_TRUE(static_cast<FileDescriptor*>(made)->getFileName(name));
    EXPECT_TRUE(name.isEmpty());
    made->release();
}

//------------------------------------------------------------------------------------------
// Folder searches
//------------------------------------------------------------------------------------------

class FolderSearchTest : public Quorix::Test::TempFolder {
protected:
    Url folderUrl(const std::filesystem::path& path) const {
        Url url;
        url.fromPosixPath(path.c_str(), IUrl::kFolder);
        return url;
    }
    // Drains the iterator from its current position. The trailing slash tells a folder from a
    // file, and the set makes the result independent of the listing order, though it also hides
    // duplicates.
    static std::set<std::string> namesOf(UrlIterator& iterator) {
        std::set<std::string> names;
        while (Url* url = iterator.nextUrl()) {
            String name;
            url->getName(name, true);
            names.insert(toUTF8(name) + (url->getType() == IUrl::kFolder ? "/" : ""));
        }
        return names;
    }
};

TEST_F(FolderSearchTest, FindFilesListsTheMatchingEntries) {
    // Both a.txt and A.TXT are written, so the test needs a file system that tells case apart;
    // otherwise the two names would share one file.
    for (const char* name : {"README.txt", "thread.log", "a.txt", "A.TXT", "a.txt.bak", "a+bc", "aab"})
        writeBytes(file(name), "x");
    std::filesystem::create_directories(file("Reader"));
    // The folder "read" lies one level down and is missing from the expected sets, which shows
    // that the search does not descend.
    std::filesystem::create_directories(file("deeper/read"));
    struct Case {
        const char* pattern;
        std::set<std::string> found;
    } cases[] = {
        {"read", {"README.txt", "thread.log", "Reader/"}},
        {"*.txt", {"README.txt", "a.txt", "A.TXT"}},
        {"read*", {"README.txt", "thread.log", "Reader/"}},
        {"a+b*", {"a+bc"}},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        auto found = File::findFiles(folderUrl(folder), String::fromASCII(c.pattern));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(namesOf(*found), c.found);
    }
    // A missing folder gives an iterator that is already done instead of null, so a loop over the
    // result runs zero times.
    auto missing = File::findFiles(folderUrl(file("missing")), String::fromASCII("read"));
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->done());
    EXPECT_EQ(missing->nextUrl(), nullptr);
}

// Folders alone do not count as content, however deeply they nest. One file three folders below
// tree changes the answer for tree, while the branch tree/d stays empty.
TEST_F(FolderSearchTest, FolderIsEmptyWhenNoFileLiesAnywhereBelow) {
    std::filesystem::create_directories(file("tree/a/b/c"));
    std::filesystem::create_directories(file("tree/d"));
    EXPECT_TRUE(File::isFolderEmpty(folderUrl(file("tree"))));
    writeBytes(file("tree/a/b/c/deep.txt"), "x");
    EXPECT_FALSE(File::isFolderEmpty(folderUrl(file("tree"))));
    EXPECT_TRUE(File::isFolderEmpty(folderUrl(file("tree/d"))));
    EXPECT_TRUE(File::isFolderEmpty(folderUrl(file("missing")))) << "what cannot be listed counts as empty";
}

// Accepts the locations whose name begins with "keep".
class KeepFilter : public Unknown, public IUrlFilter {
public:
    // Sends retain and release to Unknown, so the object keeps one count whichever base it is
    // reached through.
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IUrlFilter)
        return Unknown::queryInterface(iid, object);
    }
    bool accept(const IUrl& url) override {
        String name;
        url.getName(name, true);
        // A backward search from position 0 can match at the start alone, so "keep1" passes and a
        // name such as "upkeep" does not.
        return toUTF8(name).rfind("keep", 0) == 0;
    }
};

TEST_F(FolderSearchTest, FilterUrlsKeepsCopiesInTheirOrder) {
    UrlIterator input;
    for (const char* name : {"keep1", "drop", "keep2", "keep3", "dropped"})
        input.add(nativeUrl(file(name)));
    KeepFilter filter;
    auto kept = File::filterUrls(input, filter);
    ASSERT_NE(kept, nullptr);
    std::vector<std::string> names;
    while (Url* url = kept->nextUrl()) {
        String name;
        url->getName(name, true);
        names.push_back(toUTF8(name));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"keep1", "keep2", "keep3"}));
    // Both iterators are rewound so that the two calls give the entry for keep1. The comparison is
    // of addresses: equal pointers would mean a shared Url.
    input.first();
    Url* original = input.nextUrl();
    kept->first();
    EXPECT_NE(kept->nextUrl(), original) << "copies, not the input's locations";
}

// Records the messages of the named file system signal.
class FileSystemRecorder : public Object {
public:
    // Logs the ID, followed by the path if the single argument is an object that offers IUrl.
    // Messages of another shape are logged by ID alone, so an unexpected one still shows up in the
    // comparison.
    void notify(ISubject*, const IMessage& message) override {
        std::string entry = message.getID().text();
        if (message.getArgCount() == 1 && message.getArg(0).isObject())
            if (auto url = adopt(queryInterfaceOf<IUrl>(message.getArg(0).objectValue()))) {
                String path;
                url->getUrl(path, false);
                entry += " " + toUTF8(path);
            }
        log.push_back(entry);
    }
    std::vector<std::string> log;
};

TEST_F(FolderSearchTest, FileSystemSignalCarriesTheLocation) {
    const char* name = "Quorix.FileSystem";
    IAtom* atom = GetAtomTable()->lookup(name);  // the named signal exists from here on
    ASSERT_NE(atom, nullptr);
    atom->release();
    auto recorder = adopt(new FileSystemRecorder);
    Url location = nativeUrl(file("created.txt"));
    {
        // The inner block ends the sink before the log is compared and before the recorder is
        // released.
        SignalSink sink{CString(name), recorder->asObserver()};
        sink.enable(true);
        File::signalFileSystem("FileCreated", location);
        File::signalFileSystem("FileRemoved", location);
    }
    String path;
    location.getUrl(path, false);
    EXPECT_EQ(recorder->log, (std::vector<std::string>{"FileCreated " + toUTF8(path), "FileRemoved " + toUTF8(path)}));
}

TEST_F(FolderSearchTest, CreateMakesEmptyFilesAndFolders) {
    writeBytes(file("full.txt"), "content");
    File existing(nativeUrl(file("full.txt")));
    EXPECT_TRUE(existing.create());
    EXPECT_EQ(readBytes(file("full.txt")), "") << "an existing file is emptied";
    // Neither x nor y exists yet, so one call makes both. For a file, as the next case shows,
    // missing parent folders are not created.
    File folderFile(folderUrl(file("x/y")));
    EXPECT_TRUE(folderFile.create());
    EXPECT_TRUE(std::filesystem::is_directory(file("x/y")));
    File nowhere(nativeUrl(file("no/such/folder/file.txt")));
    EXPECT_FALSE(nowhere.create());
}

//------------------------------------------------------------------------------------------
// Names and paths from outside
//------------------------------------------------------------------------------------------

TEST(PathCheckTest, NamesAndPathsThatLeaveTheirFolderAreRefused) {
    // The two answers are independent: "a/b.txt" is no plain name because of its separator, yet it
    // has no dot segment. Dots count just when they fill a whole segment, so "..." and "..a" pass.
    // Slash and backslash both separate segments.
    struct Case {
        const char* text;
        bool plainName;
        bool noDotSegments;
    } cases[] = {
        {"a.txt", true, true},
        {"...", true, true},
        {"..a", true, true},
        {"", false, true},
        {".", false, false},
        {"..", false, false},
        {"a/b.txt", false, true},
        {"a\\b.txt", false, true},
        {"a/", false, true},
        {"a//b", false, true},
        {"../a", false, false},
        {"a/../b", false, false},
        {"a\\..\\b", false, false},
        {"a/./b", false, false},
        {"a/..", false, false},
        {"/etc/passwd", false, true},
        {"\\server\\share", false, true},
        {"C:/Windows", false, true},
        {"c:x", false, true},
        {"a/c:", false, true},
        {"1:x", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const String text = String::fromASCII(c.text);
        // A letter before a colon reads as a drive, so "c:x" is no plain name while "1:x" is. The
        // second check accepts drives and leading slashes, so it cannot replace this one.
        EXPECT_EQ(PathCheck::isPlainName(text), c.plainName);
        EXPECT_EQ(PathCheck::hasNoDotSegments(text), c.noDotSegments);
    }
}

}  // namespace
