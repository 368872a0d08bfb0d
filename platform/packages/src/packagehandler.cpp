// The package handler: opens folder and zip packages and keeps the mount table.
#include "packageimpl.h"

#include "quorix/system/system.h"

#include <filesystem>
#include <map>
#include <mutex>

namespace Quorix {

// Opens packages from native locations or from memory and lends mounted ones out by name.
// openPackage resets its outputs, decides between folder and zip file and passes the work to the
// matching opener. Opening does not mount: mountPackage puts a reference into a map guarded by
// lock. The methods that take a URL find their package there through packageOf and then use it
// with the lock released.
bool failPackage(PackageError* error, PackageError::Code code, const char* message, const std::string& member,
                 int64 index) {
    // error may be null. The answer is false either way, so a caller can report a failure and
    // return in one statement.
    if (error) {
        error->code = code;
        error->message = String::fromUTF8(message);
        error->member = member;
        error->index = index;
    }
    return false;
}

bool getListedMember(const std::vector<std::string>& members, int32 index, String& name) {
    // name keeps its old value when the index is out of range.
    if (index < 0 || index >= int32(members.size()))
        return false;
    name = String::fromUTF8(members[size_t(index)].c_str());
    return true;
}

namespace {

class PackageHandler : public Unknown, public IPackageHandler {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)

    bool openPackage(const IUrl& location, int32 mode, IPackage** package, PackageError* error) override {
        if (!package)
            return false;
        *package = nullptr;
        // Clears what an earlier call left, so that a successful open does not show an old error.
        if (error)
            *error = PackageError();
        std::string path;
        if (!getPosixPath(location, path))
            return failPackage(error, PackageError::kCannotOpen, "The location is not a file or a folder.");
        bool create = mode == FileMode::kCreate;
        if (!create && mode != FileMode::kRead)
            return failPackage(error, PackageError::kCannotOpen, "The mode is neither reading nor creating.");
        std::error_code failure;
        // The type alone is enough, which lets a folder that does not exist yet be created. A
        // missing path without that type goes to the zip opener, even when creating.
        bool folder = location.getType() == IUrl::kFolder || std::filesystem::is_directory(path, failure);
        if (folder) {
            // The outcome is not examined here: if there is no folder at the path afterwards,
            // openFolderPackage reports kCannotOpen.
            if (create)
                std::filesystem::create_directories(path, failure);
            return openFolderPackage(location, path, package, error);
        }
        return openZipPackage(location, path, create, package, error);
    }

    bool openMemoryPackage(const void* data, int32 size, IPackage** package, PackageError* error) override {
        if (!package)
            return false;
        *package = nullptr;
        if (error)
            *error = PackageError();
        return openZipMemory(data, size, package, error);
    }

    bool mountPackage(const String& name, IPackage* package) override {
        std::string key = keyOf(name);
        // A URL's host ends at the first "/", so a name that holds one could not be reached
        // through a "package" URL.
        if (!package || key.empty() || key.find('/') != std::string::npos)
            return false;
        std::lock_guard guard(lock);
        // emplace leaves an existing entry alone and answers false in second, so a mounted package
        // is not replaced.
        return mounted.emplace(key, share(package)).second;
    }

    bool unmountPackage(const String& name) override {
        // Declared before the guard and so destroyed after it: if this was the last reference, the
        // package is destroyed with the mutex already free.
        AutoPtr<IPackage> gone;
        std::lock_guard guard(lock);
        auto found = mounted.find(keyOf(name));
        if (found == mounted.end())
            return false;
        gone = std::move(found->second);
        mounted.erase(found);
        return true;
    }

    IPackage* getMountedPackage(const String& name) override {
        std::lock_guard guard(lock);
        auto found = mounted.find(keyOf(name));
        // The caller's reference is taken under the lock; otherwise another thread could unmount
        // the package and release it between the lookup and share().
        return found == mounted.end() ? nullptr : share(found->second.get()).detach();
    }

    int32 countMountedPackages() override {
        std::lock_guard guard(lock);
        return int32(mounted.size());
    }

    bool getMountedPackageName(int32 index, String& name) override {
        std::lock_guard guard(lock);
        if (index < 0 || index >= int32(mounted.size()))
            return false;
        // The index counts along the map's sorted keys, so mounting or unmounting between two
        // calls can shift it.
        name = String::fromUTF8(std::next(mounted.begin(), index)->first.c_str());
        return true;
    }

    IStream* openStream(const IUrl& url, int32 mode, int32 flags) override {
        // This reference keeps the package alive through the call even if it is unmounted
        // meanwhile.
        auto package = packageOf(url);
        return package ? package->openStream(url.getPath(), mode, flags) : nullptr;
    }

    bool fileExists(const IUrl& url) override {
        auto package = packageOf(url);
        return package && package->fileExists(url.getPath());
    }

    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IPackageHandler)
        return Unknown::queryInterface(iid, object);
    }

private:
    std::mutex lock;
    std::map<std::string, AutoPtr<IPackage>> mounted;

    static std::string keyOf(const String& name) {
        MutableCString text(name, Encoding::kUTF8);
        return std::string(text.text());
    }

    AutoPtr<IPackage> packageOf(const IUrl& url) {
        if (url.getProtocol() != String::fromASCII("package"))
            return nullptr;
        // adopt takes over the reference that getMountedPackage has already added, so no second
        // one is counted.
        return adopt(getMountedPackage(url.getHostName()));
    }
};

}  // namespace

IPackageHandler* GetPackageHandler() {
    // Kept for the life of the process.
    static PackageHandler* handler = new PackageHandler;
    return handler;
}

}  // namespace Quorix
