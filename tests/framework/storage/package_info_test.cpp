/*
 * Saves and loads attributes together with named resources through a package, and checks lookup,
 * cloning and equality of the objects involved. The fixture's base supplies a temporary folder for
 * the packages, and an ArchiveHandler joins a PackageInfo to one of them. A resource pairs a name
 * and a member path with a TextStorable, whose text is what is written or read. The attributes
 * travel apart from the resources in metainfo.xml, so the tests look at the member list as well as
 * at the texts. In a zip package saved members are only queued until writeQueued runs.
 */
#include "package_storage_support.h"
#include "quorix/object/classregistry.h"
#include "quorix/storage/packageinfo.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Quorix {
namespace {

using Test::TextStorable;

class PackageInfoTest : public Test::PackageFolder {
protected:
    // The names are sorted because a folder and a zip file need not list their members in the same
    // order, and both are compared with one expected list.
    std::vector<std::string> members(IPackage& package) const {
        std::vector<std::string> names;
        int32 count = package.countMembers();
        for (int32 i = 0; i < count; i++) {
            String name;
            package.getMemberName(i, name);
            names.push_back(MutableCString(name, Encoding::kUTF8).text());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The object may be null. Callers keep their own pointer to it, since they look at its text after
// a load.
AutoPtr<PackageResource> resource(const char* name, const char* fileName, TextStorable* object) {
    return adopt(new PackageResource(name, String::fromUTF8(fileName), object));
}

std::string stringOf(const Attributes& attributes, const char* name) {
    String value;
    attributes.getString(name, value);
    return MutableCString(value, Encoding::kUTF8).text();
}

TEST_F(PackageInfoTest, SavesAndLoadsThroughFoldersAndZipFiles) {
    for (bool zip : {false, true}) {
        SCOPED_TRACE(zip ? "zip" : "folder");
        const char* packageName = zip ? "preset.zip" : "preset";
        {
            // This block ends the life of the writing package, its handler and the info before the
            // package is opened again, so what is read below comes from the disk.
            auto package = createPackage(packageName, zip);
            auto handler = adopt(new ArchiveHandler(package.get(), "preset"));
            auto info = adopt(new PackageInfo);
            info->setString("title", String::fromUTF8("Warm Pad"));
            info->setInt("version", 2);
            auto data = adopt(new TextStorable("preset data"));
            // With hasFormat false, getFormat returns false. Such a resource is left out without
            // failing the save, as is the one with a null object below.
            auto formatless = adopt(new TextStorable("no format", false));
            info->addResource(resource("preset", "data/preset.txt", data.get()));
            info->addResource(resource("scratch", "scratch.txt", formatless.get()));
            info->addResource(resource("empty", "empty.txt", nullptr));
            ASSERT_TRUE(info->saveTo(*handler));
            ASSERT_TRUE(writeQueued(*package));
        }
        auto package = readPackage(packageName);
        ASSERT_TRUE(package);
        // Of the three resources only data/preset.txt is there: scratch.txt had no format and
        // empty.txt no object.
        EXPECT_EQ(members(*package), (std::vector<std::string>{"data/preset.txt", "metainfo.xml"}));

        ArchiveHandler handler(package.get(), "preset");
        PackageInfo loaded;
        auto data = adopt(new TextStorable);
        // Loading fills objects that are already registered, so the resource is added before
        // loadFrom. Its object starts with an empty text, so the text checked below can only come
        // from the package.
        loaded.addResource(resource("preset", "data/preset.txt", data.get()));
        ASSERT_TRUE(loaded.loadFrom(handler));
        EXPECT_EQ(stringOf(loaded, "title"), "Warm Pad");
        EXPECT_EQ(loaded.getInt("version"), 2);
        EXPECT_EQ(data->text, "preset data");
    }
}

TEST_F(PackageInfoTest, ResourcesLoadWithoutMetaInformation) {
    auto package = createPackage("package", false);
    // The file is put straight into the package's folder, so there is a resource but no
    // metainfo.xml.
    writeBytes(file("package") / "preset.txt", "resource only");
    ArchiveHandler handler(package.get(), "preset");
    PackageInfo info;
    auto data = adopt(new TextStorable);
    auto missing = adopt(new TextStorable("untouched"));
    info.addResource(resource("preset", "preset.txt", data.get()));
    info.addResource(resource("missing", "missing.txt", missing.get()));
    // A false result does not mean that nothing was loaded: the resource that exists is still
    // read, and the object of the missing one keeps its text.
    EXPECT_FALSE(info.loadFrom(handler));
    EXPECT_EQ(data->text, "resource only");
    EXPECT_EQ(missing->text, "untouched");
}

TEST_F(PackageInfoTest, WithoutResourcesOnlyTheMetaInformationIsWritten) {
    auto package = createPackage("package", false);
    ArchiveHandler handler(package.get(), "preset");
    PackageInfo info;
    info.setString("title", String::fromUTF8("Empty"));
    // A folder package needs no writeQueued: its member is there as soon as saveTo returns.
    ASSERT_TRUE(info.saveTo(handler));
    EXPECT_EQ(members(*package), (std::vector<std::string>{"metainfo.xml"}));
}

TEST_F(PackageInfoTest, AResourceThatCannotBeSavedFailsTheSave) {
    auto package = createPackage("package", false);
    ArchiveHandler handler(package.get(), "preset");
    // The third argument makes save return false before it writes to the stream.
    auto failing = adopt(new TextStorable("never", true, true));
    auto good = adopt(new TextStorable("written"));
    // The save fails in two ways: the object refuses to be written, or the object is fine but its
    // path leads out of the package.
    struct Case {
        const char* fileName;
        TextStorable* object;
    } cases[] = {
        {"failing.txt", failing.get()},
        {"../outside.txt", good.get()},
    };
    for (const auto& test : cases) {
        PackageInfo info;
        info.addResource(resource("bad", test.fileName, test.object));
        // Added after the bad resource, so it is written only if the save goes on past the
        // failure.
        info.addResource(resource("good", "good.txt", good.get()));
        EXPECT_FALSE(info.saveTo(handler)) << test.fileName;
        // The rest is still written.
        EXPECT_EQ(readBytes(file("package") / "good.txt"), "written");
        EXPECT_TRUE(std::filesystem::exists(file("package") / "metainfo.xml"));
    }
    // From the package's folder, "../outside.txt" would land here, beside the package.
    EXPECT_FALSE(std::filesystem::exists(file("outside.txt")));
}

TEST_F(PackageInfoTest, ResourcesAreFoundByTheirFirstName) {
    auto first = adopt(new TextStorable("first"));
    auto second = adopt(new TextStorable("second"));
    PackageInfo info;
    // A resource without an object is kept and counted, but looking it up gives null, just as for
    // an unknown name.
    info.addResource(resource("none", "none.txt", nullptr));
    info.addResource(resource("preset", "a.txt", first.get()));
    info.addResource(resource("preset", "b.txt", second.get()));
    // Both entries named "preset" stay in the list, and the one added first wins.
    EXPECT_EQ(info.getResource("preset"), static_cast<IStorable*>(first.get()));
    EXPECT_EQ(info.getResource("Preset"), nullptr);
    EXPECT_EQ(info.getResource("none"), nullptr);
    EXPECT_EQ(info.getResource("other"), nullptr);
    auto resources = queryInterfacePtr<IPackageResources>(static_cast<IObject*>(&info));
    ASSERT_TRUE(resources);
    EXPECT_EQ(resources->getResource("preset"), static_cast<IStorable*>(first.get()));

    // A clone has the attributes and the resources; a copy of the attributes has no resources.
    info.setString("title", String::fromUTF8("Pad"));
    // The clone refers to the same stored objects, not to copies of them. Its count of 3 includes
    // the null entry and the second "preset".
    auto clone = adopt(static_cast<PackageInfo*>(info.clone()));
    EXPECT_EQ(clone->countResources(), 3);
    EXPECT_EQ(clone->getResource("preset"), static_cast<IStorable*>(first.get()));
    EXPECT_EQ(stringOf(*clone, "title"), "Pad");
    // The cast picks the constructor that takes plain attributes; without it the copy constructor
    // would be called.
    PackageInfo copied(static_cast<const Attributes&>(info));
    EXPECT_EQ(copied.countResources(), 0);
    EXPECT_EQ(stringOf(copied, "title"), "Pad");
}

TEST(MountPointTest, EqualByNameAlone) {
    MountPoint skin(String::fromASCII("skin"), nullptr);
    // The names differ in case or in length, and the last object has the same name but another
    // class, so it must not be equal either.
    struct Case {
        AutoPtr<Object> other;
        bool equal;
    } cases[] = {
        {adopt<Object>(new MountPoint(String::fromASCII("skin"), nullptr)), true},
        {adopt<Object>(new MountPoint(String::fromASCII("Skin"), nullptr)), false},
        {adopt<Object>(new MountPoint(String::fromASCII("skins"), nullptr)), false},
        {adopt<Object>(new PackageResource("skin", String::fromASCII("skin"))), false},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(skin.equals(*test.other), test.equal);
        if (test.equal) {
            // Equal objects must give the same hash for the same argument, or a hashed lookup
            // would miss them. Unequal ones may collide, so they are not compared.
            EXPECT_EQ(skin.getHashCode(97), test.other->getHashCode(97));
        }
    }
}

TEST(MountPointTest, AnEmptyOneIsMadeByClassName) {
    MetaClass* record = ClassRegistry::instance().findClass("MountPoint");
    ASSERT_EQ(record, &MountPoint::metaClass);
    // The registry creates the object without arguments, so a MountPoint must be valid with an
    // empty name and no file system.
    auto created = adopt(record->createObject());
    auto* mountPoint = dynamic_cast<MountPoint*>(created.get());
    ASSERT_TRUE(mountPoint);
    EXPECT_TRUE(mountPoint->name.isEmpty());
    EXPECT_FALSE(mountPoint->fileSystem);
}

}  // namespace
}  // namespace Quorix
