/*
 * Checks how Urls relate to each other and to file system paths: making them absolute or relative,
 * resolving dot segments, testing whether a folder contains a Url, and converting to and from
 * Windows and POSIX paths. Paths are compared segment by segment, and climbing above the root is
 * handled differently by each operation. Many tables also check the type, since resolving a path
 * can turn a file into a folder. Rows marked caseless need a CaselessFileSystem object that is
 * alive while the Urls are compared.
 */
#include "url_test_support.h"

#include "quorix/system/system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

constexpr int32 kDetect = IUrl::kDetect;
constexpr int32 kFile = IUrl::kFile;
constexpr int32 kFolder = IUrl::kFolder;

// Builds a Url from its parts, so a table can set a path with dot segments or an empty protocol
// directly, without writing it as the text of a Url.
Url pathUrl(const char* protocol, const char* host, const char* path, int32 type = kFile) {
    return Url(u8(protocol), u8(host), u8(path), type);
}

//------------------------------------------------------------------------------------------
// Relative and absolute
//------------------------------------------------------------------------------------------

TEST(UrlRelationsTest, RelativePaths) {
    struct Case {
        const char* path;
        bool relative;
    };
    // A path is relative if it is empty or if its first segment is exactly "." or "..". Names that
    // merely begin with dots, such as ".x" and "..x", do not count, and neither does a ".."
    // further along, as in "x/..".
    const Case cases[] = {{"", true},      {".", true},   {"..", true},    {"./x", true},  {"../x", true},
                          {"x/..", false}, {".x", false}, {"C:/x", false}, {"..x", false}, {"/x", false}};
    for (const Case& c : cases) {
        Url url = pathUrl("file", "", c.path);
        EXPECT_EQ(url.isRelative(), c.relative) << c.path;
        EXPECT_EQ(url.isAbsolute(), !c.relative) << c.path;
    }
}

TEST(UrlRelationsTest, MakeAbsoluteResolvesAgainstTheBaseFolder) {
    struct Case {
        const char* path;
        int32 type;
        const char* basePath;
        const char* result;
        int32 resultType;
    };
    // The path is added to the base and its segments are then resolved in order. "./b/../c" on
    // C:/a adds b, removes it and adds c, which gives C:/a/c. Three ".." on C:/a climb no higher
    // than the drive, so the result is C:/x. A path that ends in ".." or "./" names a folder, so
    // "x/.." changes its type from file to folder. Empty segments are dropped, and a path that
    // does not count as relative, such as "x/..", is still added to the base.
    const Case cases[] = {
        {"./b/../c", kFile, "C:/a", "C:/a/c", kFile},
        {"../../../x", kFile, "C:/a", "C:/x", kFile},
        {"", kFile, "C:/a", "C:/a", kFile},
        {"./x/y", kFolder, "base", "base/x/y", kFolder},
        {"x/..", kFile, "base", "base", kFolder},
        {"./", kFolder, "base", "base", kFolder},
        {"a//b", kFile, "", "a/b", kFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " against " + c.basePath);
        // The protocol and host given here differ from those of the base, so the checks below show
        // that both are taken from the base.
        Url url = pathUrl("", "other", c.path, c.type);
        // Parameters belong to the Url itself and must survive, although protocol, host and path
        // all change.
        url.setParameters(u8("k=v"));
        // The base has the type of a file, yet its whole path is used as the folder; its last
        // segment is not taken off.
        Url base = pathUrl("file", "host", c.basePath, kFile);
        EXPECT_TRUE(url.makeAbsolute(base));
        EXPECT_EQ(u8(url.getProtocol()), "file");
        EXPECT_EQ(u8(url.getHostName()), "host");
        EXPECT_EQ(u8(url.getPath()), c.result);
        EXPECT_EQ(url.getType(), c.resultType);
        EXPECT_EQ(parameterText(url), "k=v");
    }
}

TEST(UrlRelationsTest, MakeRelativeRewritesLocationsInsideTheBase) {
    struct Case {
        const char* protocol;
        const char* host;
        const char* path;
        const char* baseHost;
        const char* basePath;
        bool caseless;
        bool result;
        const char* after;
    };
    // Being inside means sharing whole segments, so C:/ab is not inside C:/a, though the text
    // begins the same way. Hosts have to match too. Upper and lower case are treated as equal only
    // for the file protocol, and only while the file system ignores case. A location outside the
    // base is left as it was, and the call returns false.
    const Case cases[] = {
        {"file", "", "C:/a/b/c", "", "C:/a", false, true, "./b/c"},
        {"file", "", "C:/a", "", "C:/a", false, true, "."},
        {"file", "", "C:/ab", "", "C:/a", false, false, "C:/ab"},
        {"file", "h", "C:/a/b", "", "C:/a", false, false, "C:/a/b"},
        {"file", "", "/x", "", "/", false, true, "./x"},
        {"file", "", "x/y", "", "", false, true, "./x/y"},
        {"file", "", "c:/A/b", "", "C:/a", false, false, "c:/A/b"},
        {"file", "", "c:/A/b", "", "C:/a", true, true, "./b"},
        {"package", "", "c:/A/b", "", "C:/a", true, false, "c:/A/b"},
        {"file", "", "C:/a/", "", "C:/a", false, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " to " + c.basePath);
        // Nothing is passed to the Urls, so the object works just by existing. It must be made
        // before the calls and live until the end of the pass, and is gone again before the next
        // row.
        std::unique_ptr<CaselessFileSystem> caseless(c.caseless ? new CaselessFileSystem : nullptr);
        Url url = pathUrl(c.protocol, c.host, c.path);
        Url base = pathUrl(c.protocol, c.baseHost, c.basePath, kFolder);
        EXPECT_EQ(url.makeRelative(base), c.result);
        EXPECT_EQ(u8(url.getPath()), c.after);
        EXPECT_EQ(u8(url.getHostName()), c.result ? "" : c.host);
        EXPECT_EQ(u8(url.getProtocol()), c.protocol);
    }

    // A relative Url prints and reads back.
    Url url(u8("file:///C:/Data/Presets/a.preset"));
    // The base C:/Data is removed and the rest gets a leading "./", which marks the path as
    // relative. That mark has to survive the text form, or the Url read back would count as
    // absolute.
    ASSERT_TRUE(url.makeRelative(Url(u8("file:///C:/Data/"))));
    EXPECT_EQ(textForm(url), "file:///./Presets/a.preset");
    Url back(u8("file:///./Presets/a.preset"));
    EXPECT_TRUE(back.isRelative());
    EXPECT_TRUE(back.isEqualUrl(url, true));
}

//------------------------------------------------------------------------------------------
// Dot segments and containment
//------------------------------------------------------------------------------------------

TEST(UrlRelationsTest, NormalizeResolvesEveryDotSegment) {
    struct Case {
        const char* path;
        int32 type;
        const char* result;
        int32 resultType;
    };
    // ".." removes the segment before it, and one with nothing left to remove is dropped, so
    // "../a" becomes "a". In C:/a/../../b the first ".." removes a, while the second cannot remove
    // the drive, which gives C:/b. A path that ends in a dot segment becomes a folder. Empty
    // segments stay here, unlike in makeAbsolute.
    const Case cases[] = {
        {"a/./b/../c", kFile, "a/c", kFile},    {"../a", kFile, "a", kFile},
        {"a/b/..", kFile, "a", kFolder},        {"a/b/.", kFolder, "a/b", kFolder},
        {"a/b/../..", kFolder, "", kFolder},    {"./x/", kFolder, "x", kFolder},
        {"C:/a/../../b", kFile, "C:/b", kFile}, {"a..b/c.d", kFile, "a..b/c.d", kFile},
        {"a//b", kFile, "a//b", kFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Url url = pathUrl("p", "h", c.path, c.type);
        // Runs first on the same Url, so the path that the next call resolves is still the one
        // from the table.
        url.normalize(0);
        EXPECT_EQ(u8(url.getPath()), c.path) << "without bit 0 nothing happens";
        url.normalize(1);
        EXPECT_EQ(u8(url.getPath()), c.result);
        EXPECT_EQ(url.getType(), c.resultType);
        EXPECT_EQ(u8(url.getHostName()), "h");
    }
    Url withParameters(u8("p://h/a/../b?x=1"));
    withParameters.normalize(1);
    EXPECT_EQ(textForm(withParameters), "p://h/b") << "a normalised Url has no parameters";
}

TEST(UrlRelationsTest, ContainsComparesResolvedPathsSegmentBySegment) {
    struct Case {
        const char* folder;
        const char* child;
        bool caseless;
        bool contains;
    };
    // A folder does not contain itself, only what lies below it. Both paths are resolved first:
    // presets/x/../../secret becomes home/me/secret, which is outside, while presets/./x/../y
    // stays inside. A child that climbs above the root is refused, even where the rest of it would
    // match, as in ../../a/x. The root without a host also contains locations on any host, but a
    // folder with a host contains those on the same host only.
    const Case cases[] = {
        {"file:///C:/a", "file:///C:/a/b", false, true},
        {"file:///C:/a", "file:///C:/a/b/c.txt", false, true},
        {"file:///C:/a", "file:///C:/ab", false, false},
        {"file:///C:/a", "file:///C:/a", false, false},
        {"file:///C:/a/", "file:///C:/a/", false, false},
        {"file:///C:/a", "file:///c:/A/B", false, false},
        {"file:///C:/a", "file:///c:/A/B", true, true},
        {"package://p/C:/a", "package://p/c:/A/B", true, false},
        {"file:///", "file://server/x", false, true},
        {"file://h/", "file://h/x", false, true},
        {"file://h/a", "file://g/a/x", false, false},
        {"file:///a", "package:///a/x", false, false},
        // Dot segments never lead out of the folder.
        {"file:///home/me/presets", "file:///home/me/presets/../secret", false, false},
        {"file:///home/me/presets", "file:///home/me/presets/x/../../secret", false, false},
        {"file:///home/me/presets", "file:///home/me/presets/x/..", false, false},
        {"file:///home/me/presets", "file:///home/me/presets/./x/../y", false, true},
        {"file:///home/me/presets", "file:///home/me/./presets/y", false, true},
        {"file:///a", "file:///../../a/x", false, false},
        {"file:///a/./b/..", "file:///a/x", false, true},
        {"file:///a", "file:///a\x01/x", false, false},
        {"file:///a", "file:///a//x", false, true},
        // A folder that climbs above its root contains nothing; one that resolves to the root
        // contains what the root does.
        {"file:///../x", "file:///etc/passwd", false, false},
        {"file:///../x", "file:///../x/y", false, false},
        {"file:///a/../../b", "file:///etc/passwd", false, false},
        {"file:///a/../../b", "file:///b/x", false, false},
        {"file:///./..", "file:///x", false, false},
        {"file:///a/..", "file:///x", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " contains " + c.child);
        // Has to exist before contains is called, since the comparison depends on whether the file
        // system ignores case.
        std::unique_ptr<CaselessFileSystem> caseless(c.caseless ? new CaselessFileSystem : nullptr);
        // The folder type is given explicitly because the texts often lack the trailing slash that
        // would otherwise mark a folder.
        Url folder(u8(c.folder), kFolder), child(u8(c.child));
        EXPECT_EQ(folder.contains(child), c.contains);
    }
}

TEST(UrlRelationsTest, CheckedDescendTakesOnlyPlainNames) {
    struct Case {
        const char* name;
        bool accepted;
    };
    // A plain name is a single segment: not empty, not "." or "..", and without a slash or
    // backslash anywhere. Dots inside a longer name do no harm, so "..b" and ". x" are accepted.
    // "C:\x" fails because of its backslash.
    const Case cases[] = {
        {"b.txt", true}, {"..b", true},    {"a..b", true},   {". x", true},   {"", false},
        {".", false},    {"..", false},    {"../x", false},  {"x/..", false}, {"/etc", false},
        {"a/b", false},  {"..\\x", false}, {"C:\\x", false}, {"x/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each row, because an accepted name changes the Url.
        Url url(u8("file:///home/me/presets/"));
        EXPECT_EQ(Url::isPlainName(u8(c.name)), c.accepted);
        EXPECT_EQ(url.descendChecked(u8(c.name), kFile), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(u8(url.getPath()), std::string("home/me/presets/") + c.name);
            // Ties the two checks together: a Url reached through an accepted name must lie inside
            // the folder it started from.
            EXPECT_TRUE(Url(u8("file:///home/me/presets/"), kFolder).contains(url));
        } else {
            // A refused name must leave the Url as it was, still pointing to the folder, so a
            // caller that gets false can go on using it.
            EXPECT_EQ(u8(url.getPath()), "home/me/presets");
            EXPECT_EQ(url.getType(), kFolder);
        }
    }
}

//------------------------------------------------------------------------------------------
// Native, POSIX and display forms
//------------------------------------------------------------------------------------------

TEST(UrlNativeFormTest, DisplayAndNativeTextsInEveryForm) {
    struct Case {
        const char* text;
        int32 type;
        const char* host;
        const char* path;
        int32 resultType;
        const char* parameters;
    };
    const Case cases[] = {
        {"C:\\Data\\", kDetect, "", "C:/Data", kFolder, ""},
        {"C:\\Data\\a.txt", kDetect, "", "C:/Data/a.txt", kFile, ""},
        {"\\\\?\\C:\\Data\\x", kDetect, "", "C:/Data/x", kFile, ""},
        {"\\\\.\\COM1", kDetect, "", "COM1", kFile, ""},
        {"\\\\server\\share\\x", kDetect, "server", "share/x", kFile, ""},
        {"\\\\server\\share\\x?k=v", kDetect, "server", "share/x", kFile, "k=v"},
        {"/tmp/x", kDetect, "", "tmp/x", kFile, ""},
        {"/tmp/what?.txt", kDetect, "", "tmp/what?.txt", kFile, ""},
        {"relative\\x", kFolder, "", "relative/x", kFolder, ""},
        {"", kDetect, "", "", kFolder, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts from a Url with every part set, so anything left over from before would show up
        // in the checks.
        Url url(u8("p://old/path?old=1"));
        EXPECT_TRUE(url.fromDisplayString(u8(c.text), c.type));
        EXPECT_EQ(u8(url.getProtocol()), "file");
        EXPECT_EQ(u8(url.getHostName()), c.host);
        EXPECT_EQ(u8(url.getPath()), c.path);
        EXPECT_EQ(url.getType(), c.resultType);
        // Only a query of the forms that pass through the text form replaces the parameters.
        EXPECT_EQ(parameterText(url), c.parameters[0] ? c.parameters : "old=1");

        // Kept in a variable of its own so that the characters it points to stay alive during the
        // call to fromNativePath.
        String text = u8(c.text);
        Url native;
        EXPECT_TRUE(native.fromNativePath(text.text(), c.type));
        EXPECT_EQ(u8(native.getPath()), c.path);
    }
    Url fromNull(u8("p://h/x"));
    // A null path counts as an empty one: the call succeeds and leaves the file root, with the old
    // host and path gone.
    EXPECT_TRUE(fromNull.fromNativePath(nullptr, kDetect));
    EXPECT_EQ(textForm(fromNull), "file:///");
}

TEST(UrlNativeFormTest, WindowsAndPosixPathsAreWrittenIntoBuffers) {
    struct Case {
        const char* host;
        const char* path;
        const char* windows;
        const char* posix;
    };
    const Case cases[] = {
        {"srv", "share/x", "\\\\srv\\share\\x", "/share/x"},
        {"", "C:/Data", "C:\\Data", "/C:/Data"},
        {"", "usr/bin", "usr\\bin", "/usr/bin"},
        {"", "./x", ".\\x", "./x"},
        {"", "/abs", "\\abs", "/abs"},
        {"", "tmp/\xC3\xA9t\xC3\xA9", "tmp\\\xC3\xA9t\xC3\xA9", "/tmp/\xC3\xA9t\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Url url = pathUrl("file", c.host, c.path);
        uchar wide[64];
        EXPECT_TRUE(url.toNativePath(wide, 64));
        EXPECT_EQ(toUTF8(String::fromUnits(wide)), c.windows);
        char narrow[64];
        EXPECT_TRUE(url.toPosixPath(narrow, 64));
        EXPECT_STREQ(narrow, c.posix);

        std::string posix;
        // getPosixPath is stricter than toPosixPath: it refuses a Url with a host, where
        // toPosixPath succeeds and simply omits it.
        EXPECT_EQ(getPosixPath(url, posix), c.host[0] == 0);
    }

    // Too small buffers are cut and always terminated.
    Url url = pathUrl("file", "", "usr/bin");
    // Sizes count the terminator, so 4 units hold "usr" and its end. Cutting is not reported as a
    // failure: the call still returns true.
    uchar wide[4];
    EXPECT_TRUE(url.toNativePath(wide, 4));
    EXPECT_EQ(toUTF8(String::fromUnits(wide)), "usr");
    // With room for one character, only the terminator is written.
    char one[1] = {'x'};
    EXPECT_TRUE(url.toPosixPath(one, 1));
    EXPECT_EQ(one[0], 0);
    Url empty = pathUrl("file", "", "");
    char buffer[8] = "xxxxxxx";
    // An empty path gives false, but the buffer is still terminated, so a caller that ignores the
    // result does not read the old contents.
    EXPECT_FALSE(empty.toPosixPath(buffer, 8));
    EXPECT_STREQ(buffer, "");
    EXPECT_FALSE(empty.toNativePath(wide, 4));
    // The http protocol has no native path, so getPosixPath fails although the Url has a path.
    Url web(u8("http://h/x"));
    EXPECT_FALSE(web.isNativePath());
    std::string posix;
    EXPECT_FALSE(getPosixPath(web, posix));
}

TEST(UrlNativeFormTest, PosixPathsReadAsTheyAre) {
    struct Case {
        const char* text;
        int32 type;
        const char* path;
        int32 resultType;
    };
    // "?" and the backslash are ordinary characters in these paths and stay in the file name.
    // Exactly one leading slash is taken off, so "//twice" keeps its second one as "/twice". A
    // trailing slash means a folder when the type is to be detected.
    const Case cases[] = {
        {"/home/me/what?.txt", kDetect, "home/me/what?.txt", kFile},
        {"/home/me/back\\slash", kDetect, "home/me/back\\slash", kFile},
        {"/home/me/", kDetect, "home/me", kFolder},
        {"/", kDetect, "", kFolder},
        {"relative/x", kFolder, "relative/x", kFolder},
        {"//twice", kFile, "/twice", kFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Url url(u8("p://h/a?k=v"));
        EXPECT_TRUE(url.fromPosixPath(c.text, c.type));
        EXPECT_EQ(u8(url.getProtocol()), "file");
        // The old host h must be gone, as it does not belong to the new path, while the old
        // parameters stay, as the check further down shows.
        EXPECT_TRUE(url.getHostName().isEmpty());
        EXPECT_EQ(u8(url.getPath()), c.path);
        EXPECT_EQ(url.getType(), c.resultType);
        EXPECT_EQ(parameterText(url), "k=v");
        // Saved as text and read back, the path stays the same file.
        Url back(u8(textForm(url, false).c_str()), url.getType());
        EXPECT_EQ(u8(back.getPath()), c.path);
    }
}

TEST(UrlNativeFormTest, RemoveTrailingSlashes) {
    // All slashes at the end go, not just one, so a text of nothing but a slash becomes empty. An
    // empty text stays empty, and slashes between segments are not touched.
    EXPECT_EQ(u8(Url::removeTrailingSlashes(u8("a/b///"))), "a/b");
    EXPECT_EQ(u8(Url::removeTrailingSlashes(u8("a//"))), "a");
    EXPECT_EQ(u8(Url::removeTrailingSlashes(u8("/"))), "");
    EXPECT_EQ(u8(Url::removeTrailingSlashes(u8("a"))), "a");
    EXPECT_EQ(u8(Url::removeTrailingSlashes(String())), "");
}

}  // namespace
