/*
 * Exercises File as scripts see it, through properties and messages, and through its class record.
 * The fixture wraps paths of a temporary folder into Urls and sends messages to a File; the tests
 * then check both the integer result and what is left on disk. Successful renames and moves also
 * change the location held by the File, so later calls in a test build on earlier ones. Further
 * tests feed in names and paths that must be refused without changing the disk.
 */
#include "storage_test_support.h"

#include "quorix/object/message.h"
#include "quorix/storage/file.h"
#include "test_text.h"

#include <sys/stat.h>

using namespace Quorix;

namespace {

class FileTest : public Test::TempFolder {
protected:
    Url folderUrl(const char* name) const {
        Url url;
        url.fromPosixPath(file(name).c_str(), IUrl::kFolder);
        return url;
    }
    // Calls a script method and answers its integer result (-1 when it was not handled).
    static int64 call(File& target, const Message& message) {
        Variant result;
        // Keeps a method that ran and failed, which gives 0, apart from a name that File does not
        // handle.
        return target.invokeMethod(result, message) ? result.asLargeInt() : -1;
    }
    // Takes over the caller's reference: the release leaves the Variant as the holder, so the
    // pointer must not be used afterwards. This allows new Url to be passed in directly.
    static Variant urlValue(Url* url) {
        Variant value;
        value.setObject(url->asUnknown());
        url->release();
        return value;
    }
};

TEST_F(FileTest, PathPropertyHandsOutAndTakesUrls) {
    File target(nativeUrl(file("a.txt")));
    Variant value;
    ASSERT_TRUE(target.getProperty(value, CString("path")));
    ASSERT_TRUE(value.isObject());
    IUrl* url = queryInterfaceOf<IUrl>(value.objectValue());
    ASSERT_NE(url, nullptr);
    EXPECT_TRUE(url->isEqualUrl(target.getUrl(), true));
    EXPECT_NE(url, static_cast<const IUrl*>(&target.getUrl())) << "a new Url object";
    url->release();

    EXPECT_TRUE(target.setProperty(CString("path"), urlValue(new Url(nativeUrl(file("b.txt"))))));
    EXPECT_TRUE(target.getUrl().isEqualUrl(nativeUrl(file("b.txt")), true));
    // The call still returns true for a string, so success does not mean that a location was set.
    EXPECT_TRUE(target.setProperty(CString("path"), Variant("/etc/passwd")));
    EXPECT_TRUE(target.getUrl().isEmpty()) << "anything but a Url empties the location";
    EXPECT_FALSE(target.getProperty(value, CString("url")));
    EXPECT_FALSE(target.setProperty(CString("url"), value));
}

TEST_F(FileTest, ScriptMethodsWorkOnTheFileSystem) {
    writeBytes(file("a.txt"), "content");
    File target(nativeUrl(file("a.txt")));
    EXPECT_EQ(call(target, Message("exists")), 1);
    EXPECT_EQ(call(target, Message("rename", Variant("b.txt"))), 1);
    // getPath gives the path without its leading slash, hence the cut of one character.
    EXPECT_EQ(Quorix::Test::toUTF8(target.getUrl().getPath()), file("b.txt").string().substr(1));
    EXPECT_EQ(readBytes(file("b.txt")), "content");

    std::filesystem::create_directories(file("dir"));
    // Copying leaves the File at b.txt, so the moveTo that follows takes b.txt away and leaves
    // c.txt alone.
    EXPECT_EQ(call(target, Message("copyTo", urlValue(new Url(nativeUrl(file("dir/c.txt")))))), 1);
    EXPECT_EQ(readBytes(file("dir/c.txt")), "content");
    EXPECT_EQ(call(target, Message("moveTo", urlValue(new Url(nativeUrl(file("dir/d.txt")))))), 1);
    EXPECT_FALSE(std::filesystem::exists(file("b.txt")));
    EXPECT_TRUE(target.getUrl().isEqualUrl(nativeUrl(file("dir/d.txt")), true));
    EXPECT_EQ(call(target, Message("moveTo", Variant("elsewhere"))), 0) << "no Url";
    EXPECT_EQ(call(target, Message("remove")), 1);
    EXPECT_EQ(call(target, Message("exists")), 0);
    EXPECT_EQ(call(target, Message("remove")), 0);

    File folder(folderUrl("dir"));
    // The second argument switches recursion. The folder still holds c.txt, so removal without
    // recursion fails; the next call omits the argument and succeeds, which shows that recursion
    // is the default.
    EXPECT_EQ(call(folder, Message("remove", Variant(int32(1)), Variant(int32(0)))), 0) << "not recursive";
    EXPECT_EQ(call(folder, Message("remove", Variant(int32(1)))), 1);
    EXPECT_FALSE(std::filesystem::exists(file("dir")));
    EXPECT_EQ(call(folder, Message("unknown")), -1);
}

TEST_F(FileTest, NewNamesAndDestinationsThatLeaveTheirPlaceAreRefused) {
    writeBytes(file("a.txt"), "content");
    std::filesystem::create_directories(file("sub"));
    // Separators of both kinds, dot names and the empty name are refused, even "sub/b.txt", whose
    // folder exists: a rename stays within its folder.
    const char* names[] = {"../escaped.txt", "sub/b.txt", "..", ".", "", "/tmp/x", "x\\y"};
    File target(nativeUrl(file("a.txt")));
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(call(target, Message("rename", Variant(name))), 0);
        EXPECT_TRUE(std::filesystem::exists(file("a.txt")));
    }
    // The first two would resolve to ordinary free names, so it is the dot segment itself that
    // leads to the refusal.
    const char* destinations[] = {"sub/../b.txt", "sub/./b.txt", "sub/.."};
    for (const char* destination : destinations) {
        SCOPED_TRACE(destination);
        Url* url = new Url;
        url->fromPosixPath((folder.string() + "/" + destination).c_str(), IUrl::kFile);
        Variant value = urlValue(url);
        EXPECT_EQ(call(target, Message("copyTo", value)), 0);
        EXPECT_EQ(call(target, Message("moveTo", value)), 0);
        EXPECT_TRUE(std::filesystem::exists(file("a.txt")));
    }
    EXPECT_FALSE(std::filesystem::exists(file("b.txt")));
    EXPECT_FALSE(std::filesystem::exists(file("sub/b.txt")));
    // An existing destination is never overwritten.
    writeBytes(file("sub/taken.txt"), "kept");
    EXPECT_FALSE(target.moveTo(nativeUrl(file("sub/taken.txt"))));
    EXPECT_EQ(readBytes(file("sub/taken.txt")), "kept");
}

TEST_F(FileTest, LocationsThatClimbOutOfTheirPlaceAreNotTouched) {
    std::filesystem::create_directories(file("sub"));
    writeBytes(file("victim.txt"), "kept");
    Url climbing;
    // The path resolves to the existing victim.txt because sub exists, so a refusal cannot come
    // from a missing file. The destinations below are ordinary, which leaves the File's own
    // location as the reason.
    climbing.fromPosixPath((folder.string() + "/sub/../victim.txt").c_str(), IUrl::kFile);
    File target(climbing);
    const Message calls[] = {
        Message("remove"),
        Message("rename", Variant("renamed.txt")),
        Message("moveTo", urlValue(new Url(nativeUrl(file("moved.txt"))))),
        Message("copyTo", urlValue(new Url(nativeUrl(file("copied.txt"))))),
    };
    for (const Message& message : calls) {
        SCOPED_TRACE(message.getID().text());
        EXPECT_EQ(call(target, message), 0);
    }
    EXPECT_EQ(readBytes(file("victim.txt")), "kept");
    for (const char* name : {"renamed.txt", "moved.txt", "copied.txt"})
        EXPECT_FALSE(std::filesystem::exists(file(name))) << name;
    Url climbingFolder;
    // This path resolves to the temporary folder itself, and remove is recursive by default, so
    // carrying it out would delete sub along with everything else.
    climbingFolder.fromPosixPath((folder.string() + "/sub/..").c_str(), IUrl::kFolder);
    File folderTarget(climbingFolder);
    EXPECT_EQ(call(folderTarget, Message("remove")), 0);
    EXPECT_TRUE(std::filesystem::exists(file("sub")));
}

TEST_F(FileTest, NewNamesWithADriveAreRefused) {
    writeBytes(file("a.txt"), "content");
    File target(nativeUrl(file("a.txt")));
    EXPECT_EQ(call(target, Message("rename", Variant("C:evil.txt"))), 0);
    // A colon is not refused as such; it takes a letter before it to make a drive, and here a
    // digit precedes it.
    EXPECT_EQ(call(target, Message("rename", Variant("1:fine.txt"))), 1);
    EXPECT_TRUE(std::filesystem::exists(file("1:fine.txt")));
}

TEST(FileRecordTest, StaticRecordWithTheScriptTables) {
    const MetaClass& record = File::metaClass;
    EXPECT_STREQ(record.getName(), "File");
    EXPECT_EQ(record.getParent(), &Object::metaClass);
    ASSERT_NE(record.properties, nullptr);
    EXPECT_STREQ(record.properties[0].name, "path");
    // The tables end with an entry whose name is null, at index 1 after one property and at index
    // 5 after five methods.
    EXPECT_EQ(record.properties[1].name, nullptr);
    const char* methods[] = {"exists", "remove", "rename", "moveTo", "copyTo"};
    // The order is part of the check, since the argument strings below are looked up by index: 1
    // is remove and 3 is moveTo.
    for (int i = 0; i < 5; i++) {
        EXPECT_STREQ(record.methods[i].name, methods[i]);
        EXPECT_EQ(record.methods[i].resultType, nullptr);
    }
    EXPECT_STREQ(record.methods[1].arguments, "bool, bool");
    EXPECT_STREQ(record.methods[3].arguments, "dstPath");
    EXPECT_EQ(record.methods[5].name, nullptr);
    Object* made = record.createObject();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(static_cast<File*>(made)->getUrl().isEmpty());
    made->release();
}

}  // namespace
