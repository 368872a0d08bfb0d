// A folder as a package: members are the files below it, opened through the system's file
// system.
#include "packageimpl.h"

#include "quorix/system/system.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace Quorix {

namespace fs = std::filesystem;

namespace {

// Serves a folder on disk as a package. openFolderPackage finds the folder's canonical path and
// hands it to FolderPackage as root, along with a clone of the location. Requests for a member by
// name pass through resolve, which normalises the name and checks where links lead before the disk
// is used. Listing takes another path: countMembers walks the tree and fills members, and
// getMemberName only reads that list, so countMembers has to be called first.
class FolderPackage : public Unknown, public IPackage {
public:
    FolderPackage(AutoPtr<IUrl> location, fs::path root) : location(std::move(location)), root(std::move(root)) {}
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)

    void getLocation(IUrl& url) override { url.assign(*location); }
    bool isFolder() override { return true; }

    IStream* openStream(const String& path, int32 mode, int32 flags) override {
        fs::path target;
        if (!resolve(path, target))
            return nullptr;
        std::error_code failure;
        // Only a writing mode makes the folders above the member; reading a missing member leaves
        // the disk unchanged.
        if ((mode & FileMode::kWrite) != 0)
            fs::create_directories(target.parent_path(), failure);
        auto url = adopt(location->clone(nullptr));
        if (!url || !url->fromPosixPath(target.c_str(), IUrl::kFile))
            return nullptr;
        return GetFileSystem()->openStream(*url, mode, flags);
    }

    bool fileExists(const String& path) override {
        fs::path target;
        std::error_code failure;
        return resolve(path, target) && fs::exists(target, failure);
    }

    // Each call walks the folder again, so an index is good only until the next call.
    int32 countMembers() override {
        members.clear();
        std::error_code failure;
        fs::recursive_directory_iterator it(root, failure), end;
        for (; !failure && it != end; it.increment(failure)) {
            // Links are not members: they could lead anywhere.
            if (it->is_symlink(failure) || !it->is_regular_file(failure))
                continue;
            members.push_back(it->path().lexically_relative(root).generic_string());
        }
        // Directory iteration has no defined order; sorting gives an unchanged folder the same
        // indexes each time.
        std::sort(members.begin(), members.end());
        return int32(members.size());
    }

    bool getMemberName(int32 index, String& name) override { return getListedMember(members, index, name); }

    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IPackage)
        return Unknown::queryInterface(iid, object);
    }

private:
    AutoPtr<IUrl> location;
    fs::path root;  // canonical
    std::vector<std::string> members;

    // The member's path, when its name is accepted and no link leads it out of the folder.
    bool resolve(const String& path, fs::path& target) const {
        std::string member;
        if (!normalizeMemberName(path, member))
            return false;
        std::error_code failure;
        // The weak form resolves links in the part of the path that exists and accepts a missing
        // rest, so a member about to be created can be checked too.
        fs::path resolved = fs::weakly_canonical(root / member, failure);
        if (failure)
            return false;
        // With root "/p", "/p/a/b" gives "a/b" and passes, while "/q/x" gives "../q/x" and is
        // refused. Whole path elements are compared, so a member named "..a" is still accepted.
        auto rest = resolved.lexically_relative(root);
        if (rest.empty() || *rest.begin() == "..")
            return false;
        target = root / member;
        return true;
    }
};

}  // namespace

bool openFolderPackage(const IUrl& location, const std::string& root, IPackage** package, PackageError* error) {
    std::error_code failure;
    // resolve compares canonical paths with root. If root itself still held a link, its members
    // would seem to lie outside it.
    fs::path canonical = fs::canonical(root, failure);
    if (failure || !fs::is_directory(canonical, failure))
        return failPackage(error, PackageError::kCannotOpen, "The folder cannot be read.");
    auto url = adopt(location.clone(nullptr));
    if (!url)
        return failPackage(error, PackageError::kCannotOpen, "Out of memory.");
    *package = new FolderPackage(std::move(url), canonical);
    return true;
}

}  // namespace Quorix
