// The system library's file streams, folders, replacing rename, folder listings and file
// utilities, through native Urls.
#include "storage_test_support.h"
#include "test_stream.h"
#include "test_text.h"

#include "quorix/system/filestream.h"
#include "quorix/system/system.h"

#include <sys/stat.h>

#include <set>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

class FileServicesTest : public TempFolder {
protected:
    Url folderUrl(const std::filesystem::path& path) const {
        Url url;
        url.fromPosixPath(path.c_str(), IUrl::kFolder);
        return url;
    }
    // A partial write counts as failure, since the number of bytes taken must equal the number
    // offered.
    static bool write(IStream* stream, const std::string& bytes) {
        return stream->write(bytes.data(), int32(bytes.size())) == int32(bytes.size());
    }
    // Stops at the first result of 0 or less, so a read error looks like the end of the file. With
    // a buffer of 5 the seven bytes of "one\0two" need at least two reads, and appending by count
    // keeps the zero byte.
    static std::string readAll(IStream* stream) {
        std::string out;
        char buffer[5];  // small: several reads
        int32 n;
        while ((n = stream->read(buffer, sizeof buffer)) > 0)
            out.append(buffer, size_t(n));
        return out;
    }
    IFileSystem* files = GetFileSystem();
};

TEST_F(FileServicesTest, StreamsReadAndCreateFiles) {
    auto path = file("data.bin");
    IStream* created = files->openStream(nativeUrl(path), FileMode::kCreate, 0);
    ASSERT_NE(created, nullptr);
    // The length 7 is given because a string built from the bare literal would stop at the zero
    // byte and hold just "one".
    ASSERT_TRUE(write(created, std::string("one\0two", 7)));
    // The query adds a reference of its own, so sync and created are released separately.
    auto* sync = queryInterfaceOf<IFileStream>(created);
    ASSERT_NE(sync, nullptr);
    EXPECT_TRUE(sync->synchronize());
    sync->release();
    created->release();
    EXPECT_EQ(readBytes(path), std::string("one\0two", 7));

    IStream* reading = files->openStream(nativeUrl(path), FileMode::kRead, 0);
    ASSERT_NE(reading, nullptr);
    EXPECT_EQ(readAll(reading), std::string("one\0two", 7));
    EXPECT_EQ(reading->write("x", 1), -1) << "a file opened for reading takes no bytes";
    reading->release();

    // Creating again empties the file; kCreateText is the same here.
    IStream* again = files->openStream(nativeUrl(path), FileMode::kCreateText, 0);
    ASSERT_NE(again, nullptr);
    again->release();
    EXPECT_EQ(readBytes(path), "");

    // What cannot be opened: a missing file for reading, a folder, a file in a missing
    // folder, a Url that is no native path.
    EXPECT_EQ(files->openStream(nativeUrl(file("missing")), FileMode::kRead, 0), nullptr);
    EXPECT_EQ(files->openStream(folderUrl(folder), FileMode::kRead, 0), nullptr);
    EXPECT_EQ(files->openStream(nativeUrl(folder / "no" / "file"), FileMode::kCreate, 0), nullptr);
    Url web(String::fromASCII("https://example.com/file"));
    EXPECT_EQ(files->openStream(web, FileMode::kRead, 0), nullptr);
}

TEST_F(FileServicesTest, OwnerOnlyFiles) {
    auto path = file("secret");
    // The file exists beforehand and gets mode 0644, so the test covers narrowing the rights of an
    // existing file and not just those of a new one.
    writeBytes(path, "old");
    ::chmod(path.c_str(), 0644);
    IStream* stream = files->openStream(nativeUrl(path), FileMode::kCreate, IFileSystem::kOwnerOnly);
    ASSERT_NE(stream, nullptr);
    stream->release();
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries; 0600 leaves reading and writing
    // to the owner.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(FileServicesTest, FoldersAndListings) {
    auto nested = folder / "a" / "b" / "c";
    EXPECT_TRUE(files->createFolder(folderUrl(nested)));
    EXPECT_TRUE(std::filesystem::is_directory(nested));
    EXPECT_TRUE(files->createFolder(folderUrl(nested))) << "an existing folder";
    writeBytes(folder / "a" / "file.txt", "x");
    writeBytes(folder / "a" / "second", "y");
    // A regular file stands where the path needs a folder, so nothing can be created below it.
    EXPECT_FALSE(files->createFolder(folderUrl(folder / "a" / "file.txt" / "below")));

    struct Case {
        int32 mode;
        std::set<std::string> expected;
    } const cases[] = {
        {IFileSystem::kFiles, {"file.txt", "second"}},
        {IFileSystem::kFolders, {"b/"}},
        {IFileSystem::kFilesAndFolders, {"b/", "file.txt", "second"}},
    };
    for (const Case& c : cases) {
        IFileIterator* iterator = files->newIterator(folderUrl(folder / "a"), c.mode);
        ASSERT_NE(iterator, nullptr);
        std::set<std::string> seen;
        Url entry;
        while (iterator->next(entry)) {
            String name;
            entry.getName(name, true);
            seen.insert(toUTF8(name) + (entry.getType() == IUrl::kFolder ? "/" : ""));
            // This also holds for the listed folder b: fileExists is not limited to regular files.
            EXPECT_TRUE(files->fileExists(entry));
        }
        iterator->release();
        EXPECT_EQ(seen, c.expected) << c.mode;
    }
    // A missing folder gives null and not an empty iterator, so the pointer must be tested before
    // next is called.
    EXPECT_EQ(files->newIterator(folderUrl(folder / "missing"), IFileSystem::kFiles), nullptr);
}

TEST_F(FileServicesTest, ReplaceFileSwapsInOneStep) {
    auto target = file("settings");
    auto replacement = file("tempfile");
    writeBytes(target, "old");
    writeBytes(replacement, "new");
    EXPECT_TRUE(files->replaceFile(nativeUrl(target), nativeUrl(replacement), 0));
    EXPECT_EQ(readBytes(target), "new");
    EXPECT_FALSE(std::filesystem::exists(replacement));
    // Without a target the replacement simply takes the name; without a replacement nothing
    // happens.
    writeBytes(replacement, "newer");
    // Removing the target first shows that it is optional. The replacement is not: the last call
    // fails and must leave the content "newer" in place.
    std::filesystem::remove(target);
    EXPECT_TRUE(files->replaceFile(nativeUrl(target), nativeUrl(replacement), 0));
    EXPECT_EQ(readBytes(target), "newer");
    EXPECT_FALSE(files->replaceFile(nativeUrl(target), nativeUrl(file("none")), 0));
    EXPECT_EQ(readBytes(target), "newer");
}

TEST_F(FileServicesTest, ValidFileNames) {
    // Characters that are not allowed, control characters included, become one underscore apiece,
    // so a tab and \x01 turn "tab there" into "tab_here_" style names. Outer spaces and trailing
    // dots are cut, while a leading dot stays. Since "." and ".." consist of dots alone they end
    // up empty, and a caller has to expect an empty result.
    struct Case {
        const char* name;
        const char* valid;
    } const cases[] = {
        {"Tessaly Remote", "Tessaly Remote"},
        {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
        {"  padded  ", "padded"},
        {"name...", "name"},
        {".hidden", ".hidden"},
        {".", ""},
        {"..", ""},
        {"tab\there\x01", "tab_here_"},
        {"Grüße", "Grüße"},
        {"", ""},
    };
    IFileUtilities* utilities = GetFileUtilities();
    for (const Case& c : cases) {
        String name = String::fromUTF8(c.name);
        utilities->makeValidFileName(name);
        EXPECT_EQ(toUTF8(name), c.valid) << c.name;
    }
    // 300 characters are cut to 255, counted in units of String.
    String longName = String::fromUTF8(std::string(300, 'x').c_str());
    utilities->makeValidFileName(longName);
    EXPECT_EQ(longName.length(), 255);
}

TEST_F(FileServicesTest, StreamCopies) {
    IFileUtilities* utilities = GetFileUtilities();
    std::string content(200000, 'c');
    // The odd byte sits at index 1000, which makes it the last one of the 1001-byte copy below; a
    // copy that is one byte short would lose it.
    content[1000] = 'x';
    {
        TestStream source(content);
        // 777 does not divide 200000: 257 such pieces make 199689 bytes and leave 311, so the last
        // piece is a short one.
        source.readChunk = 777;
        TestStream target;
        // A count of -1 copies until the source ends.
        EXPECT_TRUE(utilities->copyStream(&target, &source, nullptr, -1));
        EXPECT_EQ(target.content(), content);
    }
    {
        TestStream source(content);
        TestStream target;
        EXPECT_TRUE(utilities->copyStream(&target, &source, nullptr, 1001));
        EXPECT_EQ(target.content(), content.substr(0, 1001));
        // The source ends before the count.
        TestStream shortSource("abc");
        // With an explicit count, a source that ends early is a failure: 3 bytes are there and 10
        // were asked for.
        EXPECT_FALSE(utilities->copyStream(&target, &shortSource, nullptr, 10));
        // The destination refuses bytes.
        TestStream full;
        full.room = 10;
        TestStream again(content);
        EXPECT_FALSE(utilities->copyStream(&full, &again, nullptr, -1));
        EXPECT_FALSE(utilities->copyStream(nullptr, &again, nullptr, -1));
    }

    writeBytes(file("original"), "copy me");
    // Success is reported as an object that the caller must release, failure as null.
    IUnknown* done = utilities->copy(nativeUrl(file("original")), nativeUrl(file("duplicate")));
    ASSERT_NE(done, nullptr);
    done->release();
    EXPECT_EQ(readBytes(file("duplicate")), "copy me");
    EXPECT_EQ(utilities->copy(nativeUrl(file("missing")), nativeUrl(file("other"))), nullptr);
}

}  // namespace
