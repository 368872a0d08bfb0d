/*
 * Checks how a Url is read from text, printed, compared, edited, copied and stored. Most tests
 * hold a table of inputs and expected results and run one loop over it, with a trace that names
 * the failing row. The support helpers turn UTF-8 literals into strings and the results back into
 * UTF-8, so the tables stay plain text. Each test builds its own objects. The exception is the
 * file system's case rule, which is shared by the whole process and switched only for the length
 * of a scope.
 */
#include "url_test_support.h"

#include "quorix/object/attributes.h"
#include "quorix/object/storage.h"
#include "quorix/system/system.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

// Keep, detect, file and folder are passed as the type argument of setters. Keep leaves the
// current type, detect reads it from the end of the path, and the other two force it.
constexpr int32 kKeep = IUrl::kKeep;
constexpr int32 kDetect = IUrl::kDetect;
constexpr int32 kFile = IUrl::kFile;
constexpr int32 kFolder = IUrl::kFolder;

//------------------------------------------------------------------------------------------
// Text form
//------------------------------------------------------------------------------------------

TEST(UrlTextTest, ParsesAndPrintsEveryForm) {
    struct Case {
        const char* text;
        // The type handed to the constructor, which may be detect; resultType is the type the Url
        // must hold afterwards.
        int32 type;
        const char* protocol;
        const char* host;
        const char* path;
        int32 resultType;
        const char* parameters;
        const char* printed;
    };
    const Case cases[] = {
        {"package://pack1/a/b?x=1&y", kDetect, "package", "pack1", "a/b", kFile, "x=1&y",
         "package://pack1/a/b?x=1&y"},
        {"file:///C:/Data/", kDetect, "file", "", "C:/Data", kFolder, "", "file:///C:/Data/"},
        {"file:///C:/Data/a.txt", kDetect, "file", "", "C:/Data/a.txt", kFile, "", "file:///C:/Data/a.txt"},
        {"readme.txt", kFile, "", "readme.txt", "", kFile, "", "://readme.txt/"},
        {"a://h?q=1/b", kDetect, "a", "h", "", kFolder, "q=1/b", "a://h/?q=1%2Fb"},
        {"C:/a/b", kDetect, "", "C:", "a/b", kFile, "", "://C:/a/b"},
        {"", kDetect, "", "", "", kFolder, "", ":///"},
        {"file:///", kDetect, "file", "", "", kFolder, "", "file:///"},
        {"file:///", kFile, "file", "", "", kFile, "", "file:///"},
        {"resource://remote/commands.xml", kDetect, "resource", "remote", "commands.xml", kFile, "",
         "resource://remote/commands.xml"},
        {"object://com.tessaly.remote/mixer/ch1", kDetect, "object", "com.tessaly.remote", "mixer/ch1", kFile,
         "", "object://com.tessaly.remote/mixer/ch1"},
        {"x://a://b", kDetect, "x", "a:", "/b", kFile, "", "x://a://b"},
        {"p://h//", kDetect, "p", "h", "/", kFolder, "", "p://h//"},
        {"p://h/a///", kDetect, "p", "h", "a", kFolder, "", "p://h/a/"},
        {"p://h/a///", kFile, "p", "h", "a", kFile, "", "p://h/a"},
        {"p://h/a b/\xC3\xA9\\c", kDetect, "p", "h", "a b/\xC3\xA9\\c", kFile, "", "p://h/a b/\xC3\xA9\\c"},
        // "?" and "%" of a path: written escaped and read back.
        {"file:///tmp/what%3F%25now", kDetect, "file", "", "tmp/what?%now", kFile, "",
         "file:///tmp/what%3F%25now"},
        {"file:///tmp/x%3fy?k=v", kDetect, "file", "", "tmp/x?y", kFile, "k=v", "file:///tmp/x%3Fy?k=v"},
        {"file:///tmp/100%", kDetect, "file", "", "tmp/100%", kFile, "", "file:///tmp/100%25"},
        {"file:///tmp/a%20b", kDetect, "file", "", "tmp/a%20b", kFile, "", "file:///tmp/a%2520b"},
        {"file:///tmp/%253F", kDetect, "file", "", "tmp/%3F", kFile, "", "file:///tmp/%253F"},
        // Web paths are the caller's escaped text: kept as they are.
        {"https://example.com/a%20b%3Fc?x=1", kDetect, "https", "example.com", "a%20b%3Fc", kFile, "x=1",
         "https://example.com/a%20b%3Fc?x=1"},
        {"HTTP://h/100%25", kDetect, "HTTP", "h", "100%25", kFile, "", "HTTP://h/100%25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Url url(u8(c.text), c.type);
        EXPECT_EQ(u8(url.getProtocol()), c.protocol);
        EXPECT_EQ(u8(url.getHostName()), c.host);
        EXPECT_EQ(u8(url.getPath()), c.path);
        // Comparing words instead of numbers makes a failure readable. typeName returns C strings,
        // so the macro has to compare characters rather than pointers.
        EXPECT_STREQ(typeName(url.getType()), typeName(c.resultType));
        EXPECT_EQ(parameterText(url), c.parameters);
        EXPECT_EQ(textForm(url), c.printed);

        // The printed text reads back to the same value.
        Url again(u8(c.printed), url.getType());
        EXPECT_TRUE(again.isEqualUrl(url, true)) << textForm(again);
        // Equality overlooks one leading slash of a path, so the path is also compared exactly.
        EXPECT_EQ(u8(again.getPath()), c.path);
    }
}

// Percent signs must be escaped along with question marks. The path "a/%3F/%25" prints as
// "a/%253F/%2525"; if its "%" were written bare, reading would turn "%3F" into "?".
TEST(UrlTextTest, PathsWithQuestionMarksAndPercentSignsSurviveTheTextForm) {
    struct Case {
        const char* path;
        const char* printed;
    };
    const Case cases[] = {
        {"home/me/what?.txt", "file:///home/me/what%3F.txt"},
        {"home/me/100%.txt", "file:///home/me/100%25.txt"},
        {"?%?%", "file:///%3F%25%3F%25"},
        {"a/%3F/%25", "file:///a/%253F/%2525"},
        {"back\\slash/x", "file:///back\\slash/x"},
        {"plain/name.txt", "file:///plain/name.txt"},
        {"%", "file:///%25"},
        {"%2", "file:///%252"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // This constructor takes the path as a finished value, not as text to parse, so a "?" in
        // it stays part of the path.
        Url url(u8("file"), String(), u8(c.path), kFile);
        EXPECT_EQ(textForm(url), c.printed);
        Url back(u8(c.printed), kFile);
        EXPECT_EQ(u8(back.getPath()), c.path);
        EXPECT_TRUE(back.isEqualUrl(url, true));
        EXPECT_EQ(parameterText(back), "") << "no part of the path becomes a parameter";
    }
}

// A text with no "?" says nothing about parameters, so setUrl leaves the list alone. A bare "?"
// counts as a query with no entries and clears it.
TEST(UrlTextTest, ATextWithoutQueryKeepsTheEarlierParameters) {
    Url url(u8("p://h/a?x=1"));
    url.setUrl(u8("q://g/b"), kDetect);
    EXPECT_EQ(parameterText(url), "x=1");
    EXPECT_EQ(textForm(url), "q://g/b?x=1");
    // Passing false leaves the parameters out of the printed text only; the list itself is not
    // changed.
    EXPECT_EQ(textForm(url, false), "q://g/b");
    url.setUrl(u8("q://g/b?"), kDetect);
    EXPECT_EQ(parameterText(url), "") << "an empty query still empties the list";
}

TEST(UrlTextTest, TypeRuleOfEachPathType) {
    struct Case {
        const char* path;  // handed to descend on an empty path
        // The type held before the call. It decides the result when the type argument is keep or a
        // value outside the known ones.
        int32 startType;
        int32 type;
        const char* resultPath;
        int32 resultType;
    };
    // With detect, "a/" becomes folder "a" and "a" becomes a file, whatever the start type. An
    // empty path is a folder, and a lone "/" is a folder that keeps its slash. File, folder and
    // keep also strip the slash from "a/". The unknown types 7 and -2 change neither the type nor
    // the slash.
    const Case cases[] = {
        {"a/", kFile, kDetect, "a", kFolder},  {"a", kFolder, kDetect, "a", kFile},
        {"", kFile, kDetect, "", kFolder},     {"/", kFile, kDetect, "/", kFolder},
        {"a//", kFile, kDetect, "a", kFolder}, {"a/", kFolder, kFile, "a", kFile},
        {"a", kFile, kFolder, "a", kFolder},   {"a/", kFolder, kKeep, "a", kFolder},
        {"a/", kFile, kKeep, "a", kFile},      {"a/", kFile, 7, "a/", kFile},
        {"a/", kFolder, -2, "a/", kFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " type " + std::to_string(c.type));
        // With an empty starting path, descend has nothing to join, so the result shows the type
        // rule alone.
        Url url(String(), String(), String(), c.startType);
        url.descend(u8(c.path), c.type);
        EXPECT_EQ(u8(url.getPath()), c.resultPath);
        EXPECT_EQ(url.getType(), c.resultType);
    }
}

TEST(UrlTextTest, FourValueConstructorStoresItsValuesAsTheyCome) {
    // Neither the trailing slash nor the type 9 is normalised here, unlike in the setters that
    // apply the type rule. Callers of this constructor have to pass values already in the form
    // they want.
    Url url(u8("p"), u8("h"), u8("a/b/"), 9);
    EXPECT_EQ(u8(url.getPath()), "a/b/");
    EXPECT_EQ(url.getType(), 9);
    // The path already ends in a slash, and printing does not add a second one.
    EXPECT_EQ(textForm(url), "p://h/a/b/");
    EXPECT_TRUE(url.getFileType().isEmpty());
    EXPECT_EQ(url.getParameterList().count(), 0);
}

//------------------------------------------------------------------------------------------
// Equality
//------------------------------------------------------------------------------------------

TEST(UrlEqualityTest, ComparesTypeProtocolHostPathAndParameters) {
    struct Case {
        const char* a;
        int32 typeA;
        const char* b;
        int32 typeB;
        // True when the row is compared while the file system ignores case.
        bool caseless;
        bool withParameters;
        bool equal;
    };
    // For the "file" protocol the host "localhost" equals an empty host, and the case of that word
    // and of the path follows the file system. For "package" the two hosts differ. The protocol
    // itself is compared with case, so "FILE" is not "file". Parameters count in order and number:
    // "x=1&y=2" differs from "y=2&x=1", and one "x=1" differs from two.
    const Case cases[] = {
        {"file://localhost/C:/A", kFile, "file:///C:/A", kFile, false, true, true},
        {"file://LOCALHOST/C:/A", kFile, "file:///C:/A", kFile, false, true, false},
        {"file://localhost/C:/A", kFile, "file:///c:/a", kFile, false, true, false},
        {"file://localhost/C:/A", kFile, "file:///c:/a", kFile, true, true, true},
        {"file://LocalHost/C:/A", kFile, "file:///c:/a", kFile, true, true, true},
        {"package://localhost/C:/A", kFile, "package:///c:/a", kFile, true, true, false},
        {"package://localhost/a", kFile, "package:///a", kFile, false, true, false},
        {"FILE:///a", kFile, "file:///a", kFile, false, true, false},
        {"p://h/a", kFile, "p://h/a", kFolder, false, true, false},
        {"p://h/a?x=1&y=2", kFile, "p://h/a?y=2&x=1", kFile, false, true, false},
        {"p://h/a?x=1&y=2", kFile, "p://h/a?y=2&x=1", kFile, false, false, true},
        {"p://h/a?x=1", kFile, "p://h/a?x=1&x=1", kFile, false, true, false},
        {"p://h/a?x=1", kFile, "p://h/a?x=2", kFile, false, true, false},
        {"p://h/a?x", kFile, "p://h/a", kFile, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        // The switch is held only for rows that need it and is undone at the end of each pass, so
        // the next row starts with case-sensitive names. The destructor sets case sensitivity to
        // true; it does not restore an earlier value.
        std::unique_ptr<CaselessFileSystem> caseless(c.caseless ? new CaselessFileSystem : nullptr);
        Url a(u8(c.a), c.typeA), b(u8(c.b), c.typeB);
        EXPECT_EQ(a.isEqualUrl(b, c.withParameters), c.equal);
        // Swapping the sides must not change the answer, even when only one of them names
        // "localhost".
        EXPECT_EQ(b.isEqualUrl(a, c.withParameters), c.equal);
        // equals() takes no flag and always counts the parameters, so it can be checked only
        // against rows that count them too.
        if (c.withParameters) {
            EXPECT_EQ(a.equals(b), c.equal);
        }
    }
}

// Exactly one slash is skipped: "/a/b" matches "a/b", while "//a/b" still has a slash left over
// and does not.
TEST(UrlEqualityTest, OneLeadingSlashOfAPathDoesNotCount) {
    Url kept(u8("p"), u8("h"), u8("/a/b"), kFile);
    Url plain(u8("p"), u8("h"), u8("a/b"), kFile);
    EXPECT_TRUE(kept.isEqualUrl(plain, true));
    Url two(u8("p"), u8("h"), u8("//a/b"), kFile);
    EXPECT_FALSE(two.isEqualUrl(plain, true));
}

TEST(UrlEqualityTest, EqualsTellsUrlsFromOtherObjects) {
    Url url(u8("p://h/a"));
    Object plain;
    EXPECT_FALSE(url.equals(plain));
    EXPECT_TRUE(url.equals(url));
    // The title takes no part in equality, and the result is the same from either side.
    UrlWithTitle titled(url, u8("Title"));
    EXPECT_TRUE(url.equals(titled));
    EXPECT_TRUE(titled.equals(url));
    PackageUrl package(u8("h"), u8("a"));
    // A PackageUrl reports the meta class of Url itself, so a class check cannot tell the two
    // apart.
    EXPECT_EQ(package.getClass(), &Url::metaClass);
}

//------------------------------------------------------------------------------------------
// Path edits
//------------------------------------------------------------------------------------------

TEST(UrlPathTest, NamesExtensionsAndParents) {
    struct Case {
        const char* path;
        const char* name;
        const char* bareName;
        // Expected in lower case, whatever the case in the path: "a/B.TXT" gives "txt", while the
        // name keeps "B.TXT".
        const char* extension;
        const char* parent;
    };
    // The extension starts after the last dot of the last segment, so "b.tar.gz" splits into
    // "b.tar" and "gz", and the dot in "dir.old/file" does not count. A leading dot counts as
    // well: ".profile" has an empty bare name.
    const Case cases[] = {
        {"a/b.tar.gz", "b.tar.gz", "b.tar", "gz", "a"},
        {"a/B.TXT", "B.TXT", "B", "txt", "a"},
        {"C:/a/b.txt", "b.txt", "b", "txt", "C:/a"},
        {"dir/.profile", ".profile", "", "profile", "dir"},
        {"readme", "readme", "readme", "", ""},
        {"dir.old/file", "file", "file", "", "dir.old"},
        {"a/b.", "b.", "b", "", "a"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Url url(u8("p"), u8("h"), u8(c.path), kFile);
        // One string is reused for every getter, so each call has to overwrite it. For "readme"
        // the extension look-up must clear the name left by the call before.
        String text;
        url.getName(text, true);
        EXPECT_EQ(u8(text), c.name);
        url.getName(text, false);
        EXPECT_EQ(u8(text), c.bareName);
        // The return value tells whether there is a non-empty extension; "b." ends in a dot but
        // still gives false.
        EXPECT_EQ(url.getExtension(text), c.extension[0] != 0);
        EXPECT_EQ(u8(text), c.extension);
        url.getParentPath(text);
        EXPECT_EQ(u8(text), c.parent);
    }
}

TEST(UrlPathTest, SetExtensionReplacesOrAppends) {
    struct Case {
        const char* path;
        const char* extension;
        // True swaps the last extension, so "d/a.b.c" with "x" becomes "d/a.b.x", and an empty
        // extension removes the dot as well. False appends, unless the path already ends in that
        // extension in any case ("a.XML" with "xml") or the new one is empty.
        bool replace;
        const char* result;
    };
    const Case cases[] = {
        {"dir.old/file", "xml", true, "dir.old/file.xml"},
        {"a.txt", "xml", true, "a.xml"},
        {"a.txt", "", true, "a"},
        {"d/a.b.c", "x", true, "d/a.b.x"},
        {".profile", "x", true, ".x"},
        {"a.txt", "xml", false, "a.txt.xml"},
        {"a.XML", "xml", false, "a.XML"},
        {"a.txt", "", false, "a.txt"},
        {"a.", "", false, "a."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.extension);
        Url url(u8("p"), u8("h"), u8(c.path), kFile);
        url.setExtension(u8(c.extension), c.replace);
        EXPECT_EQ(u8(url.getPath()), c.result);
    }
}

TEST(UrlPathTest, AscendAndDescend) {
    struct AscendCase {
        const char* path;
        bool result;
        const char* after;
    };
    // Ascending cuts at the last slash, or empties a path that has none. An empty path and a bare
    // drive such as "C:" have no parent: the call returns false and leaves them alone, while "C:/"
    // still loses its slash.
    const AscendCase ascends[] = {
        {"C:", false, "C:"}, {"C:/Users", true, "C:"}, {"readme.txt", true, ""}, {"/", true, ""},
        {"", false, ""},     {"a/b/c", true, "a/b"},   {"C:/", true, "C:"},
    };
    for (const AscendCase& c : ascends) {
        SCOPED_TRACE(c.path);
        Url url(u8("p"), u8("h"), u8(c.path), kFile);
        EXPECT_EQ(url.ascend(), c.result);
        EXPECT_EQ(u8(url.getPath()), c.after);
        // A successful ascend turns the Url into a folder; a failed one must leave the type at
        // file, as it was built.
        EXPECT_EQ(url.getType(), c.result ? kFolder : kFile);
    }

    struct DescendCase {
        const char* path;
        const char* name;
        int32 type;
        const char* after;
        int32 resultType;
    };
    // Exactly one slash joins the two parts, whether the path ends with it, the name begins with
    // it, or neither does. ".." is kept as an ordinary segment, so "a" plus "../b" is "a/../b". An
    // empty name adds no slash.
    const DescendCase descends[] = {
        {"a/", "b", kFile, "a/b", kFile},
        {"a", "/b", kFile, "a/b", kFile},
        {"a", "x/", kDetect, "a/x", kFolder},
        {"", "b", kFile, "b", kFile},
        {"a", "../b", kFile, "a/../b", kFile},
        {"a", "", kDetect, "a", kFolder},
        {"a", "b/c.txt", kDetect, "a/b/c.txt", kFile},
    };
    for (const DescendCase& c : descends) {
        SCOPED_TRACE(std::string(c.path) + " + " + c.name);
        Url url(u8("p"), u8("h"), u8(c.path), kFolder);
        EXPECT_TRUE(url.descend(u8(c.name), c.type));
        EXPECT_EQ(u8(url.getPath()), c.after);
        EXPECT_EQ(url.getType(), c.resultType);
    }
}

TEST(UrlPathTest, SetNameAndSetPath) {
    Url url(u8("p://h/a/b/c.txt"));
    // Only the last segment is replaced; with keep, the Url stays a file.
    url.setName(u8("d.xml"), kKeep);
    EXPECT_EQ(u8(url.getPath()), "a/b/d.xml");
    url.setName(u8("sub/"), kDetect);
    EXPECT_EQ(u8(url.getPath()), "a/b/sub");
    EXPECT_EQ(url.getType(), kFolder);
    Url single(u8("p://h/name"));
    single.setName(u8("other"), kFile);
    // A path of one segment has no folder part to keep, so the new name becomes the whole path.
    EXPECT_EQ(u8(single.getPath()), "other");
    single.setPath(u8("x/y/"), kDetect);
    EXPECT_EQ(u8(single.getPath()), "x/y");
    EXPECT_EQ(single.getType(), kFolder);
    // A location's own path given back to it keeps it, with the new type.
    single.setPath(single.getPath(), kFile);
    EXPECT_EQ(u8(single.getPath()), "x/y");
    EXPECT_EQ(single.getType(), kFile);
}

TEST(UrlPathTest, RootPaths) {
    struct Case {
        const char* path;
        bool root;
    };
    // A root is empty, a lone slash, or a drive with or without its slash. "ab" is as long as "C:"
    // but has no colon, and "C:a" already names something on the drive.
    const Case cases[] = {{"", true},     {"/", true},   {"C:", true},  {"C:/", true},
                          {"C:a", false}, {"ab", false}, {"/a", false}, {"C:/a", false}};
    for (const Case& c : cases) {
        Url url(u8("p"), u8("h"), u8(c.path), kFolder);
        EXPECT_EQ(url.isRootPath(), c.root) << c.path;
    }
}

//------------------------------------------------------------------------------------------
// File type cache
//------------------------------------------------------------------------------------------

TEST(UrlFileTypeTest, TheRegistryFillsTheCacheOnce) {
    Url xml(u8("file:///a/b.XML"));
    const FileType& type = xml.getFileType();
    EXPECT_EQ(u8(type.description), "XML File");
    EXPECT_EQ(u8(type.mimeType), "text/xml");

    // An extension the registry does not know still gives a file type, holding the extension in
    // lower case, with description and MIME type empty.
    Url unknown(u8("file:///a/b.Quantize"));
    EXPECT_EQ(u8(unknown.getFileType().extension), "quantize");
    EXPECT_TRUE(unknown.getFileType().description.isEmpty());
    EXPECT_TRUE(unknown.getFileType().mimeType.isEmpty());

    // The trailing slash makes this a folder, and a folder has no file type even when its name
    // ends in ".xml".
    Url folder(u8("file:///a/b.xml/"));
    EXPECT_TRUE(folder.getFileType().isEmpty());

    // Set, kept by the host and protocol setters, cleared by the path edits.
    Url url(u8("file:///a/b"));
    // Passing true also writes the type's extension into the path, so "a/b" becomes "a/b.preset".
    url.setFileType(FileType("Preset", "preset", "application/x-preset"), true);
    EXPECT_EQ(u8(url.getPath()), "a/b.preset");
    EXPECT_EQ(u8(url.getFileType().description), "Preset");
    url.setHostName(u8("h"));
    url.setProtocol(u8("package"));
    EXPECT_EQ(u8(url.getFileType().description), "Preset");
    Url copy(url);
    EXPECT_EQ(u8(copy.getFileType().description), "Preset") << "assign copies the cache";
    // The path changes to end in "x.json", so the cached "Preset" no longer fits and the next call
    // has to look up again.
    url.descend(u8("x.json"), kFile);
    EXPECT_EQ(u8(url.getFileType().description), "JSON File");
    copy.setExtension(u8("txt"), true);
    EXPECT_EQ(u8(copy.getFileType().description), "Text File");
    copy.setUrl(u8("p://h/x.csv"), kDetect);
    EXPECT_EQ(u8(copy.getFileType().description), "CSV File");
    copy.ascend();
    EXPECT_TRUE(copy.getFileType().isEmpty());

    // A copy made before the look-up looks up on its own, from the same path.
    Url fresh(u8("file:///a/c.Xml"));
    Url lazy(fresh);
    Url assigned;
    assigned.assign(fresh);
    // The source comes last on purpose: the two copies are asked while it has not been looked up
    // yet, so they cannot have taken a filled cache from it.
    for (Url* each : {&lazy, &assigned, &fresh})
        EXPECT_EQ(u8(each->getFileType().description), "XML File");
}

//------------------------------------------------------------------------------------------
// Copies and special constructors
//------------------------------------------------------------------------------------------

TEST(UrlValueTest, CopiesCloneAndAssignCarryEverything) {
    Url url(u8("p://h/a/b/?k=v&w"));
    IUrl* cloned = nullptr;
    // The clone is handed out twice, through the pointer argument and as the return value. Both
    // name one object, so it is released once.
    IUrl* result = url.clone(&cloned);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result, cloned);
    EXPECT_TRUE(result->isEqualUrl(url, true));
    EXPECT_EQ(result->getType(), kFolder);
    result->release();

    Url assigned(u8("x://y/z?q=1"));
    // The target starts with "q=1" to show that assign replaces the parameter list rather than
    // adding to it.
    assigned.assign(url);
    EXPECT_TRUE(assigned.isEqualUrl(url, true));
    EXPECT_EQ(parameterText(assigned), "k=v&w");
    assigned.getParameterList().set(u8("k"), u8("other"));
    EXPECT_EQ(parameterText(url), "k=v&w") << "the copy has a list of its own";

    Url copy = url;
    EXPECT_TRUE(copy.isEqualUrl(url, true));
    // This differs from setUrl, which would keep "k=v&w" because the new text has no query.
    // Assignment takes the other Url's list, even when it is empty.
    copy = Url(u8("n://m/o"));
    EXPECT_EQ(textForm(copy), "n://m/o") << "assignment replaces the parameters by the other's";
    EXPECT_TRUE(Url::emptyUrl().isEmpty());
    // The shared empty Url is a file, whereas parsing an empty text with detect gives a folder.
    EXPECT_EQ(Url::emptyUrl().getType(), kFile);
}

TEST(UrlValueTest, PackageAndResourceUrls) {
    PackageUrl package(u8("pack1"), u8("Presets/"), kDetect);
    EXPECT_EQ(textForm(package), "package://pack1/Presets/");
    EXPECT_EQ(package.getType(), kFolder);
    // Only the path is given; the constructor supplies the protocol and the host, and the expected
    // text holds the host it yields in this test program.
    ResourceUrl resource(u8("commands.xml"));
    EXPECT_EQ(textForm(resource), "resource://framework_object_tests/commands.xml");
}

TEST(UrlValueTest, ParametersEncodeAndDecode) {
    Url url(u8("p://h/a"));
    // Values are decoded into the list and encoded again by getParameters, so "x%20y" is held as
    // "x y". The key "b" appears twice, and both entries stay, in their order.
    url.setParameters(u8("a=1&b=x%20y&c&b=2"));
    EXPECT_EQ(parameterText(url), "a=1&b=x y&c&b=2");
    String query;
    url.getParameters(query);
    EXPECT_EQ(u8(query), "a=1&b=x%20y&c&b=2");
    // An empty query passed here empties the list, whereas setUrl keeps it for a text without "?".
    url.setParameters(String());
    EXPECT_EQ(url.getParameterList().count(), 0);
    Url fresh(u8("p://h/a"));
    // The string still holds the earlier query, so an empty result shows that getParameters
    // overwrites its output.
    fresh.getParameters(query);
    EXPECT_TRUE(query.isEmpty());
}

//------------------------------------------------------------------------------------------
// Storage form
//------------------------------------------------------------------------------------------

TEST(UrlStorageTest, SavesTypeAndTextAndLoadsThemBack) {
    struct Case {
        const char* text;  // a POSIX path when it begins with "/"
        int32 type;
        const char* stored;
    };
    const Case cases[] = {
        {"package://pack/Presets/?sort=name&x", kDetect, "package://pack/Presets/?sort=name&x"},
        {"/home/me/what?.txt", kFile, "file:///home/me/what%3F.txt"},
        {"p://h/", kFile, "p://h/"},
        {"", kDetect, ":///"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Url url;
        // A POSIX path has to go through its own setter: in Url text the "?" of "what?.txt" would
        // begin the query, while here it stays in the path and is stored as "%3F".
        if (c.text[0] == '/')
            url.fromPosixPath(c.text, c.type);
        else
            url.setUrl(u8(c.text), c.type);
        Attributes attributes;
        ASSERT_TRUE(url.save(Storage(&attributes)));
        EXPECT_EQ(attributes.countAttributes(), 2);
        MutableCString name;
        // The order of the stored attributes is checked as well: "type" is written first.
        attributes.getAttributeName(name, 0);
        EXPECT_STREQ(name.text(), "type");
        EXPECT_EQ(attributes.getInt("type"), url.getType());
        EXPECT_EQ(u8(attributes.getString("url")), c.stored);

        Url loaded;
        ASSERT_TRUE(loaded.load(Storage(&attributes)));
        EXPECT_TRUE(loaded.equals(url));
        EXPECT_EQ(loaded.getType(), url.getType());
        // Compared by itself because equals() would accept paths that differ by one leading slash.
        EXPECT_EQ(u8(loaded.getPath()), u8(url.getPath()));
    }

    // Without "type" the type is detected from the text; without anything the Url is empty.
    Attributes textOnly;
    textOnly.setString("url", u8("p://h/folder/"));
    // The Url starts out with other values, so whatever is checked after loading must come from
    // the storage.
    Url loaded(u8("x://y/z"));
    ASSERT_TRUE(loaded.load(Storage(&textOnly)));
    EXPECT_EQ(loaded.getType(), kFolder);
    Attributes nothing;
    // Attributes that hold neither value load successfully and reset the Url. A Storage without
    // any attributes is a failure instead, for saving and loading alike.
    ASSERT_TRUE(loaded.load(Storage(&nothing)));
    EXPECT_TRUE(loaded.isEmpty());
    EXPECT_FALSE(loaded.save(Storage()));
    EXPECT_FALSE(loaded.load(Storage()));
}

// A stored type that is neither file nor folder is detected from the text, whatever the Url
// held before: the loaded value depends only on what was stored.
TEST(UrlStorageTest, UnknownStoredTypeIsDetectedFromText) {
    struct Case {
        // Wider than the Url's own type, so values beyond 32 bits can be stored. The low 32 bits
        // of 1 << 40 are all zero; the full value is still an unknown type and the text decides.
        int64 storedType;
        const char* url;
        int32 type;
        const char* path;
    };
    const Case cases[] = {
        {3, "p://h/folder/", kFolder, "folder"},
        {3, "p://h/file.txt", kFile, "file.txt"},
        {-7, "p://h/a/b//", kFolder, "a/b"},
        {int64(1) << 40, "p://h/x", kFile, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // One earlier value is a folder and the other a file. If load kept the old type for an
        // unknown stored one, one of the two passes would fail in every row.
        for (const char* before : {"q://old/place/", "q://old/file.bin"}) {
            Url loaded(u8(before));
            Attributes attributes;
            attributes.setInt("type", c.storedType);
            attributes.setString("url", u8(c.url));
            ASSERT_TRUE(loaded.load(Storage(&attributes)));
            EXPECT_EQ(loaded.getType(), c.type);
            EXPECT_EQ(u8(loaded.getPath()), c.path);
        }
    }
}

}  // namespace
