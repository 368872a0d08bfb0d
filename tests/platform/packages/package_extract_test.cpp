// Extracting a package: all members into a new folder or nothing; never outside the folder,
// never over an existing entry, never past the size cap.
#include "native_url.h"
#include "quorix/packages/package.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

using namespace Quorix;
using Quorix::Test::nativeUrl;
using Quorix::Test::TemporaryFolder;
namespace fs = std::filesystem;

namespace {

const fs::path kPackages = fs::path(TESSALY_DATA_DIR) / "packages";

// The stream insertion adds nothing when the file cannot be opened, so a missing file reads as an
// empty string. The tests compare with non-empty text to tell the two apart.
std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Folders are listed as well as files, each relative to the given folder. A set is used because
// directory iteration has no fixed order.
std::set<std::string> namesBelow(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(fs::relative(entry.path(), folder).string());
    return names;
}

// The kind of Url follows what is on disk. A failed open is recorded but does not stop the test,
// so callers assert on the returned pointer before using it.
AutoPtr<IPackage> opened(const fs::path& path) {
    AutoPtr<IPackage> package;
    PackageError error;
    EXPECT_TRUE(GetPackageHandler()->openPackage(nativeUrl(path, fs::is_directory(path) ? IUrl::kFolder : IUrl::kFile),
                                                 FileMode::kRead, package.receive(), &error));
    return package;
}

TEST(PackageExtractTest, AllMembersOrNothing) {
    TemporaryFolder folder("quorix-extract");
    ASSERT_FALSE(folder.path.empty());
    const fs::path root = folder.path;
    auto package = opened(kPackages / "members.zip");
    ASSERT_TRUE(package);

    PackageError error;
    // The result counts files, not folders: three members, though five entries appear on disk.
    EXPECT_EQ(extractPackage(*package, (root / "members").string(), 1 << 20, &error), 3);
    EXPECT_EQ(namesBelow(root), (std::set<std::string>{"members", "members/readme.txt", "members/presets",
                                                       "members/presets/a.txt", "members/presets/b.txt"}));
    EXPECT_EQ(contentOf(root / "members" / "readme.txt"), "Hello from a zip package.\n");

    // An existing target is never written into.
    EXPECT_EQ(extractPackage(*package, (root / "members").string(), 1 << 20, &error), -1);
    EXPECT_EQ(error.code, PackageError::kCannotWrite);
    EXPECT_EQ(namesBelow(root).size(), 5u);

    // Past the size cap: stopped, and nothing stays.
    fs::remove_all(root / "members");
    // The refusal above left kCannotWrite in the error, the very code expected next, so it is
    // cleared first.
    error = PackageError();
    // The members hold 26 + 13 + 2800 = 2839 bytes. The two small ones would fit under 100,
    // presets/b.txt does not.
    EXPECT_EQ(extractPackage(*package, (root / "capped").string(), 100, &error), -1);
    EXPECT_EQ(error.code, PackageError::kCannotWrite);
    // The target folder itself must be gone too, not just the files in it.
    EXPECT_TRUE(namesBelow(root).empty());
}

TEST(PackageExtractTest, AFolderPackageWithALinkOutsideExtractsNothing) {
    TemporaryFolder folder("quorix-extract");
    ASSERT_FALSE(folder.path.empty());
    const fs::path root = folder.path;
    fs::create_directories(root / "package" / "presets");
    std::ofstream(root / "package" / "presets" / "a.txt") << "a";
    std::ofstream(root / "secret.txt") << "secret";
    fs::create_symlink(root / "secret.txt", root / "package" / "presets" / "link.txt");
    // The parent of the target has to exist, because namesBelow throws on a missing folder even
    // when nothing was extracted.
    fs::create_directories(root / "out");
    auto package = opened(root / "package");
    ASSERT_TRUE(package);
    PackageError error;
    const int32 count = extractPackage(*package, (root / "out" / "package").string(), 1 << 20, &error);
    // The link is no member, or its member cannot be read: either way nothing leads outside.
    if (count > 0) {
        EXPECT_EQ(namesBelow(root / "out"), (std::set<std::string>{"package", "package/presets", "package/presets/a.txt"}));
    } else {
        EXPECT_TRUE(namesBelow(root / "out").empty());
    }
    // The target of the link must not be written through either.
    EXPECT_EQ(contentOf(root / "secret.txt"), "secret");
}

}  // namespace
