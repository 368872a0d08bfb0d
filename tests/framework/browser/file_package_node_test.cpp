// Package nodes: the contents of a ZIP package as nodes, copies that mount on their own, and
// Extract Here into a new folder beside the package.
#include "native_url.h"
#include "temporary_folder.h"

#include "quorix/browser/filepackagenode.h"
#include "quorix/object/objectarray.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace Quorix;
using Quorix::Test::nativeUrl;
using Quorix::Test::TemporaryFolder;
namespace fs = std::filesystem;

namespace {

// Lists a package's contents as browser nodes and extracts them to disk. This helper refills the
// caller's array with the children of a node and returns their titles, with a slash after folders.
// The array stays with the caller because the tests go on to use the child nodes, such as the
// presets folder. Both tests work on a copy of members.zip in a temporary folder, so extraction
// writes beside the copy and not into the test data.
std::vector<std::string> childTitles(DirectoryNode& node, ObjectArray& result) {
    // Emptied first so that repeated calls do not add up. An owning array lets its nodes go here,
    // so pointers taken from an earlier listing end with this call.
    result.removeAll();
    node.getSubNodes(result, 3);
    std::vector<std::string> titles;
    for (Object* child : result) {
        auto* browserNode = dynamic_cast<BrowserNode*>(child);
        titles.push_back(std::string(MutableCString(browserNode->getTitle(), Encoding::kUTF8).text()) +
                         (browserNode->isFolder() ? "/" : ""));
    }
    return titles;
}

TEST(FilePackageNodeTest, ContentsAreListedFromTheMountedPackage) {
    TemporaryFolder folder("quorix-package-node");
    ASSERT_FALSE(folder.path.empty());
    const fs::path file = fs::path(folder.path) / "members.zip";
    fs::copy_file(fs::path(TESSALY_DATA_DIR) / "packages" / "members.zip", file);
    Url location = nativeUrl(file);
    auto node = adopt(new PackageNode(&location));
    ObjectArray children;
    children.setOwnsObjects(true);
    EXPECT_TRUE(childTitles(*node, children).empty());  // contents hidden at first
    node->setShowContents(true);
    EXPECT_EQ(childTitles(*node, children), (std::vector<std::string>{"presets/", "readme.txt"}));
    // Borrowed from children, so it is valid only until that array is emptied.
    auto* presets = dynamic_cast<DirectoryNode*>(children.at(0));
    ASSERT_NE(presets, nullptr);
    ObjectArray inner;
    inner.setOwnsObjects(true);
    EXPECT_EQ(childTitles(*presets, inner), (std::vector<std::string>{"a.txt", "b.txt"}));

    // A copy mounts on its own: it still lists after the original is gone.
    auto copy = adopt(static_cast<PackageNode*>(node->clone()));
    // The listed nodes go first and the original package node after them, so the copy has nothing
    // of theirs to lean on.
    children.removeAll();
    inner.removeAll();
    node = nullptr;
    EXPECT_EQ(childTitles(*copy, children), (std::vector<std::string>{"presets/", "readme.txt"}));
    copy->setShowContents(false);
    EXPECT_TRUE(childTitles(*copy, children).empty());
}

TEST(FilePackageNodeTest, ExtractHereMakesANewFolderBesideThePackage) {
    TemporaryFolder folder("quorix-package-node");
    ASSERT_FALSE(folder.path.empty());
    const fs::path root = folder.path;
    fs::copy_file(fs::path(TESSALY_DATA_DIR) / "packages" / "members.zip", root / "members.zip");
    Url location = nativeUrl(root / "members.zip");
    auto node = adopt(new PackageNode(&location));
    EXPECT_FALSE(node->extractHere(true));  // only a node allowed to extract does
    node->fileFlags |= FileNode::kCanExtract;
    // With true the call only answers whether extraction is possible. It makes no folder, as the
    // first real extraction below still gets the plain name "members".
    EXPECT_TRUE(node->extractHere(true));
    Url first, second;
    EXPECT_TRUE(node->extractHere(false, &first));
    // "members" exists by now, so the second extraction picks "members (2)" instead of writing
    // into the first folder.
    EXPECT_TRUE(node->extractHere(false, &second));
    EXPECT_TRUE(first.isEqualUrl(nativeUrl(root / "members", IUrl::kFolder), false));
    EXPECT_TRUE(second.isEqualUrl(nativeUrl(root / "members (2)", IUrl::kFolder), false));
    // A set, because directory iteration has no fixed order. It holds folders as well as files,
    // each relative to the extracted folder.
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root / "members"))
        names.insert(fs::relative(entry.path(), root / "members").string());
    EXPECT_EQ(names, (std::set<std::string>{"readme.txt", "presets", "presets/a.txt", "presets/b.txt"}));
}

}  // namespace
