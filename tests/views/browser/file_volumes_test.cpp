// Location kinds, volume titles and the volume nodes, on the machine's real volumes (/ and
// /dev/shm).
#include "native_url.h"

#include "quorix/browser/volumeinfo.h"
#include "quorix/browser/volumenode.h"
#include "quorix/object/objectarray.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace Quorix;
using Quorix::Test::nativeUrl;

namespace {

// Copies the UTF-8 text into a std::string before the temporary MutableCString that holds it is
// destroyed.
std::string plain(const String& text) {
    return MutableCString(text, Encoding::kUTF8).text();
}

// The kind follows from protocol, host, path and type together. A drive counts as a volume with or
// without its trailing slash, a package URL without a host is the list of packages, and a folder
// inside a volume or package is kOtherUrl.
TEST(FileVolumeInfoTest, LocationKinds) {
    struct Case {
        const char* url;
        int32 type;
        UrlKind kind;
    };
    const Case cases[] = {
        {"file:///", IUrl::kFolder, kComputerUrl},
        {"file:///C:", IUrl::kFolder, kVolumeUrl},
        {"file:///C:/", IUrl::kFolder, kVolumeUrl},
        {"file:///C:/Music", IUrl::kFolder, kOtherUrl},
        {"package://{id}/a.preset", IUrl::kFile, kFileUrl},
        {"package://{id}", IUrl::kFolder, kPackageVolumeUrl},
        {"package:///", IUrl::kFolder, kPackageListUrl},
        {"package://{id}/presets", IUrl::kFolder, kOtherUrl},
        {"http://example.invalid/", IUrl::kFolder, kOtherUrl},
    };
    for (const Case& c : cases) {
        Url url;
        // The type is passed along because the text alone does not tell a file from a folder.
        url.setUrl(String::fromASCII(c.url), c.type);
        EXPECT_EQ(getUrlKind(url), c.kind) << c.url;
    }
}

// A title is the label, or a name chosen by type if the label is empty, followed by the path in
// brackets. A type without a name, such as 9, gives "Unknown".
TEST(FileVolumeInfoTest, TitlesAndSameVolumes) {
    struct Case {
        const char* label;
        int32 type;
        const char* path;
        const char* title;
    };
    const Case cases[] = {
        {"Data", VolumeInfo::kLocal, "/media/Data", "Data (/media/Data)"},
        {"", VolumeInfo::kRemovable, "/media/stick", "Removable Drive (/media/stick)"},
        {"", VolumeInfo::kOptical, "/media/cd", "CD/DVD Drive (/media/cd)"},
        {"", 9, "/", "Unknown (/)"},
    };
    for (const Case& c : cases) {
        VolumeInfo info;
        info.label = String::fromUTF8(c.label);
        info.type = c.type;
        String title;
        EXPECT_EQ(plain(getVolumeTitle(title, nativeUrl(c.path, IUrl::kFolder), info)), c.title);
        MutableCString text;
        // The C string variant has to give the same text as the String one.
        getVolumeTitleCString(text, nativeUrl(c.path, IUrl::kFolder), info);
        EXPECT_STREQ(text.text(), c.title);
    }
    VolumeInfo package;
    package.type = VolumeInfo::kPackage;
    Url packageRoot;
    packageRoot.setUrl(String::fromASCII("package://{id}"), IUrl::kFolder);
    String title;
    // A package volume without a label gets "Local" and no path in brackets.
    EXPECT_EQ(plain(getVolumeTitle(title, packageRoot, package)), "Local");

    // The test creates neither file; the volume is worked out from the path. /dev/shm is a mount
    // of its own, so it differs from /tmp.
    EXPECT_TRUE(isSameVolume(nativeUrl("/tmp"), nativeUrl("/tmp/x/y.wav")));
    EXPECT_FALSE(isSameVolume(nativeUrl("/tmp"), nativeUrl("/dev/shm/x.wav")));
    // Free space differs between two looks at one volume; it is not compared.
    VolumeInfo a, b;
    a.type = b.type = 1;
    a.totalSize = b.totalSize = 100;
    a.freeSize = 10;
    b.freeSize = 20;
    EXPECT_TRUE(a.isSameVolume(b));
}

TEST(FileVolumeInfoTest, TheVolumeListShowsTheMountedVolumes) {
    auto computer = adopt(new VolumeListNode);
    ObjectArray volumes;
    volumes.setOwnsObjects(true);
    computer->getSubNodes(volumes, 3);
    std::set<std::string> paths;
    for (Object* child : volumes) {
        auto* volume = dynamic_cast<VolumeNode*>(child);
        ASSERT_NE(volume, nullptr);
        ASSERT_NE(volume->getLocation(), nullptr);
        const Url& location = *volume->getLocation();
        // The file system root has an empty path in its URL, so it is entered as "/" by hand.
        paths.insert(location.getPath().isEmpty() ? "/" : toPosixPathText(location));
        EXPECT_EQ(volume->fileFlags & (FileNode::kCanRename | FileNode::kCanDelete), 0);
    }
    EXPECT_EQ(paths.count("/"), 1u);
    // /proc is mounted as well, but it holds no stored files and must not be listed.
    EXPECT_EQ(paths.count("/proc"), 0u);
    Url shm = nativeUrl("/dev/shm", IUrl::kFolder);
    auto shared = adopt(new VolumeNode(&shm));
    EXPECT_EQ(plain(shared->typeName), "tmpfs");
    EXPECT_EQ(plain(shared->getTitle()), "Local (/dev/shm)");
    MutableCString name;
    // The path name is the last part of the path, without the title's "Local" or brackets.
    EXPECT_TRUE(shared->getPathName(name));
    EXPECT_STREQ(name.text(), "shm");
    // Two volumes on equal paths compare equal.
    auto again = adopt(new VolumeNode(&shm));
    EXPECT_EQ(shared->compare(*again), 0);
}

}  // namespace
