// Packages in a temporary folder and a small storable object, for the tests of the archive
// handler and the package information.
#pragma once

#include "quorix/packages/package.h"
#include "quorix/storage/storableobject.h"
#include "storage_test_support.h"

#include <string>

namespace Quorix::Test {

// An object stored as its text; "bad" at the start of a file refuses the load.
class TextStorable : public Object, public IStorable {
public:
    explicit TextStorable(std::string text = std::string(), bool hasFormat = true, bool saveFails = false)
        : text(std::move(text)), hasFormat(hasFormat), saveFails(saveFails) {}

    using Object::load;
    using Object::save;

    bool getFormat(FileType& format) const override {
        if (hasFormat)
            format = FileType("Text", "txt", "text/plain");
        return hasFormat;
    }
    bool save(IStream& stream) const override {
        return !saveFails && stream.write(text.data(), int32(text.size())) == int32(text.size());
    }
    bool load(IStream& stream) override {
        std::string read;
        char buffer[64];
        for (int32 n; (n = stream.read(buffer, int32(sizeof(buffer)))) > 0;)
            read.append(buffer, size_t(n));
        if (read.rfind("bad", 0) == 0)
            return false;
        text = read;
        return true;
    }

    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IStorable)
        return Object::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Object)

    std::string text;
    bool hasFormat;
    bool saveFails;
};

class PackageFolder : public TempFolder {
protected:
    // A folder package (created) or a new zip package at the name in the temporary folder.
    AutoPtr<IPackage> createPackage(const char* name, bool zip) const {
        Url location;
        location.fromPosixPath(file(name).c_str(), zip ? IUrl::kFile : IUrl::kFolder);
        AutoPtr<IPackage> package;
        PackageError error;
        EXPECT_TRUE(GetPackageHandler()->openPackage(location, FileMode::kCreate, package.receive(), &error))
            << MutableCString(error.message, Encoding::kUTF8).text();
        return package;
    }
    AutoPtr<IPackage> readPackage(const char* name) const {
        AutoPtr<IPackage> package;
        PackageError error;
        EXPECT_TRUE(GetPackageHandler()->openPackage(nativeUrl(file(name)), FileMode::kRead, package.receive(), &error));
        return package;
    }
    // Writes the queued members of a zip package; true for a folder package.
    static bool writeQueued(IPackage& package) {
        auto writer = queryInterfacePtr<IPackageWriter>(&package);
        return !writer || writer->writePackage(nullptr);
    }
};

}  // namespace Quorix::Test
