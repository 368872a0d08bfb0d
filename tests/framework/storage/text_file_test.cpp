/*
 * Checks a text file that is opened with create and written through its streamer, judged by the
 * bytes found on disk. A file starts empty, receives the UTF-8 mark with its first text, gets
 * complete lines as they are written and pending text on closing. Creating again closes the
 * earlier file first, and a clone shares the open file with its original. The tests ask for the
 * streamer again after a create, because it is null while no file is open. The last test goes
 * through the script calls, including their answers on a closed file.
 */
#include "storage_test_support.h"

#include "quorix/object/message.h"
#include "quorix/storage/textfile.h"
#include "test_text.h"

#include <sys/stat.h>

using namespace Quorix;

namespace {

// The UTF-8 form of the byte order mark, expected once at the start of a file with text.
const std::string kBOM = "\xEF\xBB\xBF";

class TextFileTest : public Test::TempFolder {};

TEST_F(TextFileTest, CreateWritesUTF8WithMarkAndEachLineAtOnce) {
    auto path = file("log.txt");
    // Made with new so that the release below is the last one and closes the file while the test
    // can still read it.
    auto* textFile = new TextFile;
    ASSERT_TRUE(textFile->create(nativeUrl(path)));
    EXPECT_TRUE(textFile->isOpen());
    EXPECT_TRUE(textFile->getUrl().isEqualUrl(nativeUrl(path), true));
    ITextStreamer* streamer = textFile->getStreamer();
    ASSERT_NE(streamer, nullptr);

    // The second argument ends the line with \\r\\n and makes it reach the disk now. With false,
    // as for tail, the text may wait until the file is closed.
    ASSERT_TRUE(streamer->writeString(String::fromASCII("first"), true));
    EXPECT_EQ(readBytes(path), kBOM + "first\r\n") << "a line reaches the file when it is written";

    // The three characters take two, three and four bytes in UTF-8. The last lies beyond the
    // 16-bit range and would show a conversion that handles 16-bit units singly.
    ASSERT_TRUE(
        streamer->writeString(String::fromUTF8("zweite \xC3\xA4 \xE2\x82\xAC \xF0\x9D\x84\x9E"), true));
    EXPECT_EQ(readBytes(path), kBOM + "first\r\nzweite \xC3\xA4 \xE2\x82\xAC \xF0\x9D\x84\x9E\r\n");

    ASSERT_TRUE(streamer->writeString(String::fromASCII("tail"), false));
    textFile->release();
    EXPECT_EQ(readBytes(path), kBOM + "first\r\nzweite \xC3\xA4 \xE2\x82\xAC \xF0\x9D\x84\x9E\r\ntail")
        << "closing writes what is pending";
}

TEST_F(TextFileTest, CreateOverwritesAnExistingFile) {
    auto path = file("old.txt");
    // Far longer than the new text, so leftovers of the old content could not go unnoticed.
    writeBytes(path, std::string(1000, 'x'));
    TextFile textFile;
    ASSERT_TRUE(textFile.create(nativeUrl(path)));
    // Empty right after create: the mark is not written until the first text arrives.
    EXPECT_EQ(readBytes(path), "");
    textFile.getStreamer()->writeString(String::fromASCII("new"), true);
    EXPECT_EQ(readBytes(path), kBOM + "new\r\n");
}

TEST_F(TextFileTest, CreateThatFailsLeavesTheFileClosed) {
    TextFile textFile;
    const Url missing = nativeUrl(file("no such folder/log.txt"));
    EXPECT_FALSE(textFile.create(missing));
    EXPECT_FALSE(textFile.isOpen());
    EXPECT_EQ(textFile.getStreamer(), nullptr);
    // No create has succeeded yet, so there is no address to keep. Compare the later failure,
    // which leaves the earlier one.
    EXPECT_TRUE(textFile.getUrl().isEmpty());
    EXPECT_FALSE(textFile.create(Url()));

    // A file open before is closed, complete, when the next create fails.
    auto first = file("first.txt");
    ASSERT_TRUE(textFile.create(nativeUrl(first)));
    textFile.getStreamer()->writeString(String::fromASCII("kept"), false);
    EXPECT_FALSE(textFile.create(missing));
    EXPECT_EQ(textFile.getStreamer(), nullptr);
    // The address still names the last file that was opened, though it is closed by now. A filled
    // Url is therefore no sign of an open file.
    EXPECT_TRUE(textFile.getUrl().isEqualUrl(nativeUrl(first), true));
    EXPECT_EQ(readBytes(first), kBOM + "kept");
}

TEST_F(TextFileTest, CreateClosesThePreviousFileFirst) {
    auto first = file("first.txt");
    auto second = file("second.txt");
    TextFile textFile;
    ASSERT_TRUE(textFile.create(nativeUrl(first)));
    // Left without a line end so that it is still pending when the next create closes this file.
    textFile.getStreamer()->writeString(String::fromASCII("pending"), false);
    ASSERT_TRUE(textFile.create(nativeUrl(second)));
    EXPECT_EQ(readBytes(first), kBOM + "pending");
    textFile.getStreamer()->writeString(String::fromASCII("b"), true);
    EXPECT_EQ(readBytes(second), kBOM + "b\r\n");

    // The same file again: nothing of the earlier round is written into the new one.
    textFile.getStreamer()->writeString(String::fromASCII("pending"), false);
    // The pending text belongs to the round that ends here. If it stayed in a buffer, it would
    // appear before c in the emptied file.
    ASSERT_TRUE(textFile.create(nativeUrl(second)));
    textFile.getStreamer()->writeString(String::fromASCII("c"), true);
    EXPECT_EQ(readBytes(second), kBOM + "c\r\n");

    textFile.close();
    EXPECT_FALSE(textFile.isOpen());
    // Closing a closed file must be harmless.
    textFile.close();
}

TEST_F(TextFileTest, CloneSharesTheOpenFile) {
    auto path = file("shared.txt");
    auto* original = new TextFile;
    ASSERT_TRUE(original->create(nativeUrl(path)));
    auto* copy = static_cast<TextFile*>(original->clone());
    ASSERT_NE(copy, nullptr);
    // Both objects use one streamer, so their lines follow each other in a single file with a
    // single mark.
    EXPECT_EQ(copy->getStreamer(), original->getStreamer());
    EXPECT_TRUE(copy->getUrl().isEqualUrl(original->getUrl(), true));
    original->getStreamer()->writeString(String::fromASCII("one"), true);
    // The file must stay open as long as the clone holds it; the last release closes it.
    original->release();

    ASSERT_TRUE(copy->isOpen());
    copy->getStreamer()->writeString(String::fromASCII("two"), true);
    copy->release();
    EXPECT_EQ(readBytes(path), kBOM + "one\r\ntwo\r\n");
}

TEST_F(TextFileTest, OwnerOnlyFilesAreReadableByTheirOwnerAlone) {
    auto path = file("private.log");
    writeBytes(path, "old");
    ::chmod(path.c_str(), 0644);
    TextFile textFile;
    // The second argument asks for access by the owner alone. The file already exists with 0644,
    // so create has to narrow the mode and cannot rely on setting it for new files.
    ASSERT_TRUE(textFile.create(nativeUrl(path), true));
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask leaves the permission bits and drops the file type. 0600 is read and write for the
    // owner and nothing for group and others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_TRUE(textFile.create(nativeUrl(file("fresh.log")), true));
    ASSERT_EQ(::stat(file("fresh.log").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(TextFileTest, ScriptFaceWritesLinesAndAnswersWhenClosed) {
    auto path = file("script.txt");
    TextFile textFile;
    Variant result;
    // Reports the end while closed, so a script that reads until the end stops at once.
    ASSERT_TRUE(textFile.getProperty(result, CString("endOfStream")));
    EXPECT_EQ(result.asInt(), 1) << "closed";
    ASSERT_TRUE(textFile.invokeMethod(result, Message("readLine")));
    EXPECT_TRUE(result.isString());
    EXPECT_TRUE(result.asString().isEmpty());
    // On a closed file the method is still known and the call returns true; the failure is the 0
    // in the result.
    ASSERT_TRUE(textFile.invokeMethod(result, Message("writeLine", Variant("a"))));
    EXPECT_EQ(result.asInt(), 0);

    ASSERT_TRUE(textFile.create(nativeUrl(path)));
    ASSERT_TRUE(textFile.invokeMethod(result, Message("writeLine", Variant("a"))));
    EXPECT_EQ(result.asInt(), 1);
    ASSERT_TRUE(textFile.invokeMethod(result, Message("writeString", Variant("b"))));
    EXPECT_EQ(result.asInt(), 1);
    // A number is written as its decimal text. With no line end after b, the file ends in b42.
    ASSERT_TRUE(textFile.invokeMethod(result, Message("writeString", Variant(int32(42)))));
    ASSERT_TRUE(textFile.invokeMethod(result, Message("close")));
    EXPECT_FALSE(textFile.isOpen());
    EXPECT_EQ(readBytes(path), kBOM + "a\r\nb42");
    // A name outside the table makes the call itself return false, unlike a known method that
    // fails.
    EXPECT_FALSE(textFile.invokeMethod(result, Message("flush")));
    EXPECT_FALSE(textFile.getProperty(result, CString("eof")));

    const MetaClass& record = TextFile::metaClass;
    EXPECT_STREQ(record.properties[0].name, "endOfStream");
    const char* methods[] = {"readLine", "writeLine", "writeString", "close"};
    // The order of the table is part of what is checked. The entries carry neither arguments nor
    // result type, and a null name ends the table.
    for (int i = 0; i < 4; i++) {
        EXPECT_STREQ(record.methods[i].name, methods[i]);
        EXPECT_EQ(record.methods[i].arguments, nullptr);
        EXPECT_EQ(record.methods[i].resultType, nullptr);
    }
    EXPECT_EQ(record.methods[4].name, nullptr);
}

}  // namespace
