/*
 * Checks how an ArchiveHandler saves and loads objects and storables as members of a package, in
 * folders and in zip files. A test creates a package in a temporary folder, puts a handler over it
 * and passes member names, then compares the files, the loaded values and the last error. A folder
 * package writes during the save call, while a zip package queues a task that runs when
 * writeQueued is called, so the zip tests must call it before they load. Reference counts show
 * what a queued task holds and that neither task nor context keeps the handler alive.
 */
#include "package_storage_support.h"
#include "quorix/memorystream.h"
#include "quorix/storage/archivehandler.h"
#include "test_text.h"

#include <gtest/gtest.h>

namespace Quorix {
namespace {

using Test::TextStorable;

class ArchiveHandlerTest : public Test::PackageFolder {};

String name(const char* text) {
    return String::fromUTF8(text);
}

// The title tells the lists of different tests apart, while the version is fixed at 3, which the
// folder test reads back. The caller gets the only reference.
AutoPtr<Attributes> metaInfo(const char* title) {
    auto attributes = adopt(new Attributes);
    attributes->setString("title", String::fromUTF8(title));
    attributes->setInt("version", 3);
    return attributes;
}

std::string titleOf(const Attributes& attributes) {
    String title;
    attributes.getString("title", title);
    // The temporary string lives until the return statement ends, so its text is copied into the
    // std::string before it goes.
    return MutableCString(title, Encoding::kUTF8).text();
}

TEST_F(ArchiveHandlerTest, AMissingMemberFailsQuietly) {
    auto package = createPackage("package", false);
    ArchiveHandler handler(package.get(), "test");
    Attributes attributes;
    TextStorable storable;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(handler.loadObject(name("missing.xml"), "MetaInformation", attributes));
    EXPECT_EQ(handler.getLastError().code, Error::kCannotOpen);
    EXPECT_FALSE(handler.loadStorable(name("missing.txt"), storable));
    EXPECT_EQ(handler.getLastError().code, Error::kCannotOpen);
    EXPECT_EQ(Quorix::Test::toUTF8(handler.getLastError().file), "missing.txt");
    // A member that is not there is an ordinary answer: the handler records kCannotOpen and the
    // member name but prints nothing. A member that exists and cannot be read is treated
    // differently in the next test.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(ArchiveHandlerTest, AMemberThatDoesNotLoadIsReported) {
    struct Case {
        const char* member;
        const char* content;
        Error::Code code;
    } cases[] = {
        {"broken.xml", "<MetaInformation title=", Error::kMalformed},
        {"other.xml", "<Other/>", Error::kWrongRoot},
    };
    auto package = createPackage("package", false);
    for (const auto& test : cases) {
        // Written straight to the folder, past the handler, because no save would produce such
        // content.
        writeBytes(file("package") / test.member, test.content);
        // A new handler for each case, so that the last error cannot be left over from the case
        // before.
        ArchiveHandler handler(package.get(), "test");
        Attributes attributes;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(handler.loadObject(name(test.member), "MetaInformation", attributes));
        // Ends the capture before the checks run. GoogleTest allows one capture of stderr at a
        // time, so it has to be closed before the next turn starts another.
        std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(printed.find(std::string("Failed to load \"") + test.member + "\" from package!"), std::string::npos)
            << printed;
        EXPECT_EQ(handler.getLastError().code, test.code) << test.member;
        EXPECT_EQ(Quorix::Test::toUTF8(handler.getLastError().file), test.member);
    }

    writeBytes(file("package") / "refused.txt", "bad text");
    ArchiveHandler handler(package.get(), "test");
    TextStorable storable("kept");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(handler.loadStorable(name("refused.txt"), storable));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Failed to load \"refused.txt\" from package!"),
              std::string::npos);
    EXPECT_EQ(handler.getLastError().code, Error::kRefusedObject);
    EXPECT_EQ(Quorix::Test::toUTF8(handler.getLastError().file), "refused.txt");
    // A refused load leaves the text the storable had before.
    EXPECT_EQ(storable.text, "kept");
}

TEST_F(ArchiveHandlerTest, AFolderPackageWritesAtOnce) {
    auto package = createPackage("package", false);
    ArchiveHandler handler(package.get(), "test");
    auto info = metaInfo("folder");
    // The test never creates the subfolder "meta"; saving the member has to do that.
    ASSERT_TRUE(handler.saveObject(name("meta/info.xml"), "MetaInformation", info.get()));
    EXPECT_TRUE(std::filesystem::exists(file("package") / "meta/info.xml"));
    EXPECT_EQ(handler.getRetainCount(), 1u);  // the task is gone

    Attributes loaded;
    ASSERT_TRUE(handler.loadObject(name("meta/info.xml"), "MetaInformation", loaded));
    EXPECT_EQ(titleOf(loaded), "folder");
    EXPECT_EQ(loaded.getInt("version"), 3);

    auto storable = adopt(new TextStorable("stored text"));
    ASSERT_TRUE(handler.saveStorable(name("text/a.txt"), storable.get()));
    // A storable's bytes are the whole content of its file, with no archive format around them, so
    // they can be compared directly.
    EXPECT_EQ(readBytes(file("package") / "text/a.txt"), "stored text");
    TextStorable read;
    ASSERT_TRUE(handler.loadStorable(name("text/a.txt"), read));
    EXPECT_EQ(read.text, "stored text");
}

TEST_F(ArchiveHandlerTest, AZipPackageWritesWhenThePackageIsWritten) {
    {
        auto package = createPackage("package.zip", true);
        auto handler = adopt(new ArchiveHandler(package.get(), "test"));
        auto info = metaInfo("zip");
        auto storable = adopt(new TextStorable("stored text"));
        ASSERT_TRUE(handler->saveObject(name("metainfo.xml"), "MetaInformation", info.get()));
        ASSERT_TRUE(handler->saveStorable(name("text/a.txt"), storable.get()));
        // Both saves have answered true although there is no file yet: for a zip package, true
        // means that the task was queued.
        EXPECT_FALSE(std::filesystem::exists(file("package.zip")));
        // The queued tasks keep what they write: the objects may go.
        handler = nullptr;
        info = nullptr;
        storable = nullptr;
        ASSERT_TRUE(writeQueued(*package));
    }
    // The writing package went out of scope with the block above, so everything loaded from here
    // on comes from the file on disk.
    auto package = readPackage("package.zip");
    ASSERT_TRUE(package);
    ArchiveHandler handler(package.get(), "test");
    Attributes loaded;
    ASSERT_TRUE(handler.loadObject(name("metainfo.xml"), "MetaInformation", loaded));
    EXPECT_EQ(titleOf(loaded), "zip");
    TextStorable read;
    ASSERT_TRUE(handler.loadStorable(name("text/a.txt"), read));
    EXPECT_EQ(read.text, "stored text");
    // Opened for reading, the package takes no writes.
    EXPECT_FALSE(handler.saveObject(name("other.xml"), "MetaInformation", &loaded));
}

TEST_F(ArchiveHandlerTest, QueuedTasksOutliveTheirHandler) {
    auto package = createPackage("package.zip", true);
    {
        // The handler lives only in this block and is gone before anything is written, so the task
        // has to manage without it.
        ArchiveHandler handler(package.get(), "test");
        auto info = metaInfo("queued");
        ASSERT_TRUE(handler.saveObject(name("metainfo.xml"), "MetaInformation", info.get()));
        EXPECT_EQ(handler.getRetainCount(), 1u);  // the task holds its handler's context only
    }
    ASSERT_TRUE(writeQueued(*package));
    // Reads through the same package object that was just written, without opening the file again.
    ArchiveHandler reader(package.get(), "test");
    Attributes loaded;
    ASSERT_TRUE(reader.loadObject(name("metainfo.xml"), "MetaInformation", loaded));
    EXPECT_EQ(titleOf(loaded), "queued");

    // A package dropped unwritten frees its tasks, and with them what they would write (the
    // leak check of the sanitizer build sees the rest).
    auto dropped = createPackage("dropped.zip", true);
    auto handler = adopt(new ArchiveHandler(dropped.get(), "test"));
    auto info = metaInfo("dropped");
    ASSERT_TRUE(handler->saveObject(name("metainfo.xml"), "MetaInformation", info.get()));
    // One reference is the test's own, the other belongs to the queued task.
    EXPECT_EQ(info->getRetainCount(), 2u);
    handler = nullptr;
    // Nothing was written, so the count can only fall back to 1 if the package releases its queue
    // when it goes.
    dropped = nullptr;
    EXPECT_EQ(info->getRetainCount(), 1u);
}

TEST_F(ArchiveHandlerTest, MemberNamesStayInsideThePackage) {
    // One step up, an absolute path, a path that goes down one folder and up two, and a step up
    // with a backslash. Each of them would end outside the package.
    const char* names[] = {"../escaped.xml", "/tmp/escaped.xml", "meta/../../escaped.xml", "..\\escaped.xml"};
    for (bool zip : {false, true}) {
        auto package = createPackage(zip ? "package.zip" : "package", zip);
        auto handler = adopt(new ArchiveHandler(package.get(), "test"));
        auto info = metaInfo("outside");
        for (const char* member : names) {
            EXPECT_FALSE(handler->saveObject(name(member), "MetaInformation", info.get())) << member;
            EXPECT_FALSE(handler->loadObject(name(member), "MetaInformation", *info)) << member;
        }
        // Has to succeed after the refused saves too: a refused name must not leave a task behind
        // that fails when the package is written.
        ASSERT_TRUE(writeQueued(*package));
    }
    // This is beside the package, where "../escaped.xml" would land if it were followed.
    EXPECT_FALSE(std::filesystem::exists(file("escaped.xml")));
    EXPECT_FALSE(std::filesystem::exists("/tmp/escaped.xml"));
}

TEST_F(ArchiveHandlerTest, ArrayTasksCopyTheirData) {
    auto package = createPackage("package", false);
    ArchiveHandler handler(package.get(), "test");
    writeBytes(file("package") / "source.bin", "bytes of a file");
    auto fileStream = handler.openStream(name("source.bin"), FileMode::kRead);
    ASSERT_TRUE(fileStream);
    // Makes sure that the third case really covers a stream that is not in memory, since the other
    // two are memory streams.
    ASSERT_FALSE(queryInterfacePtr<IMemoryStream>(fileStream.get()));
    char skipped[64];
    while (fileStream->read(skipped, int32(sizeof(skipped))) > 0) {
    }  // at its end: the copy starts from the beginning

    auto memory = adopt(new MemoryStream);
    // 15 is the length of the text without its final zero. The stream is not rewound, so the task
    // must copy the whole content and not just what follows the current position.
    memory->write("bytes in memory", 15);
    auto empty = adopt(new MemoryStream);

    struct Case {
        const char* member;
        // A plain pointer: the variables above keep the streams alive while the table is in use.
        IStream* data;
        const char* written;
    } cases[] = {
        {"empty.bin", empty.get(), ""},
        {"memory.bin", memory.get(), "bytes in memory"},
        {"copy.bin", fileStream.get(), "bytes of a file"},
    };
    for (const auto& test : cases) {
        EXPECT_TRUE(handler.submitTask(name(test.member), adopt(new ArchiveHandler::ArrayTask(test.data)), 0))
            << test.member;
        // Checked before the content, because for "empty.bin" an empty result alone would not show
        // that a file was written at all.
        ASSERT_TRUE(std::filesystem::exists(file("package") / test.member)) << test.member;
        EXPECT_EQ(readBytes(file("package") / test.member), test.written) << test.member;
    }
}

TEST_F(ArchiveHandlerTest, ATaskThatFailsAtOnceAnswersFalse) {
    auto package = createPackage("package", false);
    ArchiveHandler handler(package.get(), "test");
    auto failing = adopt(new TextStorable("never", true, true));
    // A folder package runs the task inside the call, so the failure of the storable can still
    // become the answer of the save.
    EXPECT_FALSE(handler.saveStorable(name("failing.txt"), failing.get()));
    EXPECT_FALSE(handler.saveStorable(name("none.txt"), nullptr));
    // A task made without data and a missing task are both refused in the answer, as is the null
    // storable above.
    EXPECT_FALSE(handler.submitTask(name("none.bin"), adopt(new ArchiveHandler::ArrayTask()), 0));
    EXPECT_FALSE(handler.submitTask(name("none.bin"), nullptr, 0));
}

TEST_F(ArchiveHandlerTest, ContextNamesTheHandler) {
    auto package = createPackage("package", false);
    ArchiveHandler handler(package.get(), "presets");
    // Code that is given only the context can find the handler under this name.
    EXPECT_EQ(handler.getContext().getObject("ArchiveHandler"), static_cast<IObject*>(&handler));
    EXPECT_STREQ(handler.getArchiveName().text(), "presets");
    EXPECT_EQ(handler.getRetainCount(), 1u);  // the context does not keep its handler
}

TEST_F(ArchiveHandlerTest, LaterHandlersOfAPackageInheritFromTheFirst) {
    auto first = createPackage("first", false);
    auto second = createPackage("second", false);
    auto token = adopt(new Attributes);
    auto other = adopt(new Attributes);
    {
        ArchiveHandler leading(first.get(), "test");
        // The list serves as a marker: what counts below is that the same pointer comes back, not
        // what it holds.
        leading.setInherited(static_cast<IObject*>(token.get()));
        ArchiveHandler same(first.get(), "test");
        // The first handler on its own package, so it has nobody to inherit from, whatever the
        // handlers of the other package hold.
        ArchiveHandler different(second.get(), "test");
        EXPECT_EQ(same.getInherited(), static_cast<IObject*>(token.get()));
        EXPECT_EQ(different.getInherited(), nullptr);
    }
    // With the first one gone, the next handler leads.
    ArchiveHandler leading(second.get(), "test");
    // The earlier handler of this package ended with the block. The new one must start without an
    // inherited object and then pass its own on to the next.
    EXPECT_EQ(leading.getInherited(), nullptr);
    leading.setInherited(static_cast<IObject*>(other.get()));
    ArchiveHandler same(second.get(), "test");
    EXPECT_EQ(same.getInherited(), static_cast<IObject*>(other.get()));
}

}  // namespace
}  // namespace Quorix
