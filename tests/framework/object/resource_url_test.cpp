// The file system's built-in resources: registered blocks read in place through resource
// Urls, the test folder that replaces them, and the paths and hosts it refuses.
#include "temporary_folder.h"
#include "url_test_support.h"

#include "quorix/autoptr.h"
#include "quorix/memorystream.h"
#include "quorix/system/filestream.h"
#include "quorix/system/system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

// Both texts are arrays, so sizeof counts the closing zero too. The tests register one byte less,
// 29 bytes for kBlock, so that the content read back equals the text.
const char kBlock[] = "<resource>built in</resource>";
const char kOther[] = "replaced";

// Resources registered for one test and removed again, with the test folder switched off.
class ResourceTest : public ::testing::Test {
protected:
    // A null block with size 0 takes the path out of the registry, which is global and outlives
    // the test. A path added twice is also removed twice here, so removing one that is already
    // gone has to be harmless.
    void TearDown() override {
        for (const std::string& path : registered)
            RegisterResource(path.c_str(), nullptr, 0);
        SetResourceFolder(nullptr);
    }
    // Only accepted paths are remembered for TearDown. That also keeps a null path, which cannot
    // become a std::string, out of the list as long as it is refused.
    tresult add(const char* path, const void* data, uint32 size) {
        const tresult result = RegisterResource(path, data, size);
        if (result == kResultOk)
            registered.push_back(path);
        return result;
    }
    // Stops at the first read that gives zero or less, so an error ends the text just as the end
    // of the stream does. The 29 bytes of kBlock need at least five reads of up to 7 bytes, which
    // also shows that the stream keeps its position.
    static std::string readAll(IStream* stream) {
        std::string out;
        char buffer[7];  // smaller than the blocks: several reads
        int32 got = 0;
        while ((got = stream->read(buffer, sizeof buffer)) > 0)
            out.append(buffer, size_t(got));
        return out;
    }
    // The content of the resource, or "<none>" when it cannot be opened.
    static std::string content(const IUrl& url) {
        auto stream = adopt(GetFileSystem()->openStream(url, FileMode::kRead, 0));
        return stream ? readAll(stream.get()) : std::string("<none>");
    }
    // Goes through the text parser, so a test can choose scheme and host freely, whereas
    // ResourceUrl is given the path alone.
    static Url parsed(const char* text) {
        Url url;
        url.setUrl(u8(text), IUrl::kFile);
        return url;
    }

    std::vector<std::string> registered;
};

TEST_F(ResourceTest, RegisteredBlockIsReadInPlaceThroughItsUrl) {
    ASSERT_EQ(add("tests/block.xml", kBlock, sizeof kBlock - 1), kResultOk);
    ResourceUrl url(u8("tests/block.xml"));
    EXPECT_TRUE(GetFileSystem()->fileExists(url));
    EXPECT_EQ(content(url), kBlock);

    // Read in place: the stream shows the registered memory itself, and is no file stream.
    auto stream = adopt(GetFileSystem()->openStream(url, FileMode::kRead, 0));
    ASSERT_TRUE(stream);
    auto memory = queryInterfacePtr<IMemoryStream>(stream.get());
    ASSERT_TRUE(memory);
    // The address is the registered one, so nothing was copied: a block has to stay alive and
    // unchanged for as long as it is registered or a stream on it is open.
    EXPECT_EQ(memory->getMemoryAddress(), static_cast<const void*>(kBlock));
    EXPECT_FALSE(queryInterfacePtr<IFileStream>(stream.get()));
    EXPECT_EQ(stream->write("x", 1), -1);
}

TEST_F(ResourceTest, HostNamesTheProgramOrNothing) {
    ASSERT_EQ(add("tests/host.txt", kBlock, sizeof kBlock - 1), kResultOk);
    String program;
    ASSERT_EQ(GetModuleIdentifier(program, nullptr), kResultOk);
    // The module's name is asked for at run time, so the test does not depend on how the test
    // program is called.
    const std::string own = "resource://" + u8(program) + "/tests/host.txt";
    struct Case {
        std::string url;
        bool served;
    };
    // The path is the same in every row, so only the scheme and the host decide. An empty host and
    // the program's own name are served; a foreign host or another scheme is not, even with a
    // registered path.
    const Case cases[] = {
        {own, true},
        {"resource:///tests/host.txt", true},
        {"resource://another-module/tests/host.txt", false},
        {"file:///tests/host.txt", false},
        {"package://" + u8(program) + "/tests/host.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Url url = parsed(c.url.c_str());
        EXPECT_EQ(GetFileSystem()->fileExists(url), c.served);
        EXPECT_EQ(content(url), c.served ? std::string(kBlock) : "<none>");
    }
}

TEST_F(ResourceTest, OnlyReadingIsAllowed) {
    ASSERT_EQ(add("tests/readonly.txt", kBlock, sizeof kBlock - 1), kResultOk);
    ResourceUrl url(u8("tests/readonly.txt"));
    IFileSystem* files = GetFileSystem();
    for (int32 mode : {FileMode::kCreate, FileMode::kCreateText, FileMode::kWrite}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(files->openStream(url, mode, 0), nullptr);
    }
    EXPECT_FALSE(files->removeFile(url, 0));
    EXPECT_FALSE(files->renameFile(url, u8("other.txt"), 0));
    // The refused calls must also have left the block registered and unchanged.
    EXPECT_EQ(content(url), kBlock);
}

TEST_F(ResourceTest, MalformedPathsAreRefused) {
    // One path for each kind of fault. "a/../../outside.txt" enters a, returns to the root and
    // then climbs above it; "a/./b.txt" would stay inside and is refused all the same.
    const char* const paths[] = {"", "/absolute.txt", "../outside.txt", "a/../../outside.txt", "a/./b.txt",
                                 "a//b.txt", "a\\b.txt", "trailing/", "tab\there.txt"};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        EXPECT_EQ(add(path, kBlock, sizeof kBlock - 1), kInvalidArgument);
    }
    EXPECT_EQ(add(nullptr, kBlock, 1), kInvalidArgument);
    EXPECT_EQ(add("tests/nodata.txt", nullptr, 4), kInvalidArgument);
    // 0x80000000 is 2147483648, one more than an int32 can hold. The size has to be refused before
    // the data is touched, since kBlock is far shorter.
    EXPECT_EQ(add("tests/huge.txt", kBlock, 0x80000000u), kInvalidArgument);
}

TEST_F(ResourceTest, RegisteringAgainReplacesAndNullRemoves) {
    ASSERT_EQ(add("tests/again.txt", kBlock, sizeof kBlock - 1), kResultOk);
    ASSERT_EQ(add("tests/again.txt", kOther, sizeof kOther - 1), kResultOk);
    ResourceUrl url(u8("tests/again.txt"));
    EXPECT_EQ(content(url), kOther);

    // Called directly and not through add, because a removal also answers kResultOk and would be
    // recorded as one more registration.
    ASSERT_EQ(RegisterResource("tests/again.txt", nullptr, 0), kResultOk);
    EXPECT_FALSE(GetFileSystem()->fileExists(url));
    EXPECT_EQ(content(url), "<none>");
}

TEST_F(ResourceTest, EmptyBlockIsAnEmptyResource) {
    // Size 0 with a valid pointer registers a resource without content; it is the null pointer
    // that removes. The file therefore exists and opens, and its first read ends the loop in
    // readAll.
    ASSERT_EQ(add("tests/empty.txt", kBlock, 0), kResultOk);
    ResourceUrl url(u8("tests/empty.txt"));
    EXPECT_TRUE(GetFileSystem()->fileExists(url));
    EXPECT_EQ(content(url), "");
}

TEST_F(ResourceTest, TestFolderReplacesTheRegisteredBlocks) {
    TemporaryFolder folder("quorix-resources");
    ASSERT_FALSE(folder.path.empty());
    std::filesystem::create_directories(folder.path + "/models");
    std::ofstream(folder.path + "/models/fixture.xml") << "<fixture/>";
    std::ofstream(folder.path + "/outside.txt") << "outside";
    ASSERT_EQ(add("models/registered.xml", kBlock, sizeof kBlock - 1), kResultOk);

    SetResourceFolder((folder.path + "/models/").c_str());
    EXPECT_EQ(content(ResourceUrl(u8("fixture.xml"))), "<fixture/>");
    EXPECT_TRUE(GetFileSystem()->fileExists(ResourceUrl(u8("fixture.xml"))));
    // Only the folder's files: the registered block is out of sight, and no path climbs out.
    EXPECT_EQ(content(ResourceUrl(u8("models/registered.xml"))), "<none>");
    EXPECT_EQ(content(parsed("resource:///../outside.txt")), "<none>");
    EXPECT_FALSE(GetFileSystem()->fileExists(parsed("resource:///../outside.txt")));
    // A folder is not a resource that opens.
    EXPECT_EQ(content(parsed("resource:///")), "<none>");

    // With the folder switched off the registered block is visible again: it was hidden, not
    // removed, and the folder's file is out of reach.
    SetResourceFolder("");
    EXPECT_EQ(content(ResourceUrl(u8("models/registered.xml"))), kBlock);
    EXPECT_EQ(content(ResourceUrl(u8("fixture.xml"))), "<none>");
}

}  // namespace
