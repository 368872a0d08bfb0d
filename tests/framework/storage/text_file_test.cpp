#include "storage_test_support.h"

#include "quorix/storage/textfile.h"

using namespace Quorix;

namespace {

const std::string kBOM = "\xEF\xBB\xBF";

class TextFileTest : public Test::TempFolder {};

TEST_F(TextFileTest, CreateWritesUTF8WithMarkAndEachLineAtOnce) {
    auto path = file("log.txt");
    auto* textFile = new TextFile;
    ASSERT_TRUE(textFile->create(nativePath(path)));
    EXPECT_TRUE(textFile->isOpen());
    EXPECT_EQ(textFile->getPath(), nativePath(path));
    ITextStreamer* streamer = textFile->getStreamer();
    ASSERT_NE(streamer, nullptr);

    ASSERT_TRUE(streamer->writeString(String::fromASCII("first"), true));
    EXPECT_EQ(readBytes(path), kBOM + "first\r\n") << "a line reaches the file when it is written";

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
    writeBytes(path, std::string(1000, 'x'));
    TextFile textFile;
    ASSERT_TRUE(textFile.create(nativePath(path)));
    EXPECT_EQ(readBytes(path), "");
    textFile.getStreamer()->writeString(String::fromASCII("new"), true);
    EXPECT_EQ(readBytes(path), kBOM + "new\r\n");
}

TEST_F(TextFileTest, CreateThatFailsLeavesTheFileClosed) {
    TextFile textFile;
    const String missing = nativePath(file("no such folder/log.txt"));
    EXPECT_FALSE(textFile.create(missing));
    EXPECT_FALSE(textFile.isOpen());
    EXPECT_EQ(textFile.getStreamer(), nullptr);
    EXPECT_TRUE(textFile.getPath().isEmpty());
    EXPECT_FALSE(textFile.create(String()));

    // A file open before is closed, complete, when the next create fails.
    auto first = file("first.txt");
    ASSERT_TRUE(textFile.create(nativePath(first)));
    textFile.getStreamer()->writeString(String::fromASCII("kept"), false);
    EXPECT_FALSE(textFile.create(missing));
    EXPECT_EQ(textFile.getStreamer(), nullptr);
    EXPECT_EQ(textFile.getPath(), nativePath(first));
    EXPECT_EQ(readBytes(first), kBOM + "kept");
}

TEST_F(TextFileTest, CreateClosesThePreviousFileFirst) {
    auto first = file("first.txt");
    auto second = file("second.txt");
    TextFile textFile;
    ASSERT_TRUE(textFile.create(nativePath(first)));
    textFile.getStreamer()->writeString(String::fromASCII("pending"), false);
    ASSERT_TRUE(textFile.create(nativePath(second)));
    EXPECT_EQ(readBytes(first), kBOM + "pending");
    textFile.getStreamer()->writeString(String::fromASCII("b"), true);
    EXPECT_EQ(readBytes(second), kBOM + "b\r\n");

    // The same file again: nothing of the earlier round is written into the new one.
    textFile.getStreamer()->writeString(String::fromASCII("pending"), false);
    ASSERT_TRUE(textFile.create(nativePath(second)));
    textFile.getStreamer()->writeString(String::fromASCII("c"), true);
    EXPECT_EQ(readBytes(second), kBOM + "c\r\n");

    textFile.close();
    EXPECT_FALSE(textFile.isOpen());
    textFile.close();
}

TEST_F(TextFileTest, CloneSharesTheOpenFile) {
    auto path = file("shared.txt");
    auto* original = new TextFile;
    ASSERT_TRUE(original->create(nativePath(path)));
    auto* copy = static_cast<TextFile*>(original->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getStreamer(), original->getStreamer());
    EXPECT_EQ(copy->getPath(), original->getPath());
    original->getStreamer()->writeString(String::fromASCII("one"), true);
    original->release();

    ASSERT_TRUE(copy->isOpen());
    copy->getStreamer()->writeString(String::fromASCII("two"), true);
    copy->release();
    EXPECT_EQ(readBytes(path), kBOM + "one\r\ntwo\r\n");
}

}  // namespace
