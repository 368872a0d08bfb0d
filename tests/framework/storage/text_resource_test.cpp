// Whole text files read into one string, and texts stored as plain text files.
#include "storage_test_support.h"

#include "quorix/memorystream.h"
#include "quorix/object/message.h"
#include "quorix/system/system.h"
#include "quorix/storage/textfile.h"
#include "quorix/storage/textresource.h"
#include "test_text.h"

using namespace Quorix;
using Quorix::Test::text;
using Quorix::Test::toUTF8;

namespace {

// The bytes of U+FEFF in UTF-8. As a std::string it can be joined with + to the text that follows.
// Written in one literal, a following "a" would be taken as a further digit of the last \x escape.
const std::string kBOM = "\xEF\xBB\xBF";

// The bytes a storable wrote to memory.
std::string bytesOf(MemoryStream& stream) {
    // The length comes from the stream and not from a terminating zero, so the zero bytes of
    // UTF-16 text stay in the result.
    return std::string(static_cast<const char*>(stream.getMemoryAddress()), size_t(stream.getSize()));
}

// The separator replaces each line end and also follows a last line that had none, so "x\ny" and
// "x\ny\n" give the same result. Empty input has no line and gets no separator.
TEST(TextFileReadStringTest, EveryLineGetsTheSeparator) {
    struct Case {
        std::string bytes;
        const char* separator;
        uint32 encoding;
        std::string expected;
    };
    // CR LF counts as one line end and a lone CR as another: "x\r\ny\rz" is three lines, "x|y|z|".
    // A blank line keeps its place, as in "a;;b;". The encoding passed in applies where no mark is
    // found: 0xE4 read as Latin-1 becomes the two bytes C3 A4. The UTF-16 text gives its length, 2
    // bytes of mark and 2 for each of 2 characters, because it holds zero bytes.
    const Case cases[] = {
        {"x\ny", "\n", Encoding::kUTF8, "x\ny\n"},
        {"x\ny\n", "\n", Encoding::kUTF8, "x\ny\n"},
        {"x\r\ny\rz", "|", Encoding::kUTF8, "x|y|z|"},
        {"a\n\nb", ";", Encoding::kUTF8, "a;;b;"},
        {"", "\n", Encoding::kUTF8, ""},
        {kBOM + "\xC3\xA4", "", Encoding::kLatin1, "\xC3\xA4"},  // the mark decides
        {"\xE4", "", Encoding::kLatin1, "\xC3\xA4"},
        {std::string("\xFF\xFE" "a\0b\0", 6), ",", Encoding::kUTF8, "ab,"},
    };
    for (const Case& c : cases) {
        MemoryStream stream(c.bytes.data(), int32(c.bytes.size()));
        EXPECT_EQ(toUTF8(TextFile::readString(&stream, text(c.separator), c.encoding)), c.expected) << c.bytes;
    }
    // A null stream is accepted and reads as an empty string.
    EXPECT_TRUE(TextFile::readString(nullptr, text("\n"), Encoding::kUTF8).isEmpty());
}

class TextFileLoadStringTest : public Test::TempFolder {};

TEST_F(TextFileLoadStringTest, ReadsAFileAndAnswersEmptyWhenMissing) {
    auto path = file("lines.txt");
    // The mark outranks the kASCII passed below. The last line has no line end in the file but
    // still gets the separator.
    writeBytes(path, kBOM + "one\r\ntwo");
    EXPECT_EQ(toUTF8(TextFile::loadString(nativeUrl(path), text("\n"), Encoding::kASCII)), "one\ntwo\n");
    EXPECT_TRUE(TextFile::loadString(nativeUrl(file("missing.txt")), text("\n"), Encoding::kUTF8).isEmpty());

    // What a text file wrote, read back.
    auto written = file("written.txt");
    // The writer is driven through messages by name. The bytes show a mark at the start, CR LF
    // after writeLine and nothing after writeString. The close message comes before the file is
    // read back. With a space as separator the two lines then read as "a b ".
    TextFile textFile;
    ASSERT_TRUE(textFile.create(nativeUrl(written)));
    Variant result;
    textFile.invokeMethod(result, Message("writeLine", Variant("a")));
    textFile.invokeMethod(result, Message("writeString", Variant("b")));
    textFile.invokeMethod(result, Message("close"));
    EXPECT_EQ(readBytes(written), kBOM + "a\r\nb");
    EXPECT_EQ(toUTF8(TextFile::loadString(nativeUrl(written), text(" "), Encoding::kUTF8)), "a b ");
}

TEST(TextResourceTest, LoadTurnsLineEndsIntoCRLF) {
    struct Case {
        std::string bytes;
        bool noFinalLineEnd;
        std::string expected;
    };
    // The flag concerns the end of the text only: when set, "x\ny\n" loses its last line end,
    // while the blank line within "x\r\n\r\ny" stays. When clear, "x\ry" gains a line end that the
    // input did not have, but an empty input stays empty.
    const Case cases[] = {
        {"x\ny\n", true, "x\r\ny"},
        {"x\ny\n", false, "x\r\ny\r\n"},
        {"x\ry", true, "x\r\ny"},
        {"x\ry", false, "x\r\ny\r\n"},
        {"x\r\n\r\ny", true, "x\r\n\r\ny"},
        {"", false, ""},
        {kBOM + "\xE2\x82\xAC", true, "\xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        TextResource resource;
        // Loading must replace the text already there. The empty input checks this most sharply,
        // since its expected result is "".
        resource.setText(text("left over"));
        resource.setNoFinalLineEnd(c.noFinalLineEnd);
        MemoryStream stream(c.bytes.data(), int32(c.bytes.size()));
        EXPECT_TRUE(resource.load(static_cast<IStream&>(stream)));
        EXPECT_EQ(toUTF8(resource.getText()), c.expected) << c.bytes << " " << c.noFinalLineEnd;
    }
}

TEST(TextResourceTest, SaveWritesAMarkOnlyForUnicodeEncodings) {
    struct Case {
        uint32 encoding;
        bool noByteOrderMark;
        std::string expected;
    };
    // The UTF-16 lengths are 2 bytes for each of 4 characters, 8 in all, or 10 with the mark. In
    // the ANSI and Latin-1 rows a mark is not suppressed by the flag, yet none is written, and the
    // last character takes one byte where UTF-8 needs two.
    const Case cases[] = {
        {Encoding::kUTF8, false, kBOM + "a\r\n\xC3\xA4"},
        {Encoding::kUTF8, true, "a\r\n\xC3\xA4"},
        {Encoding::kUTF16LE, false, std::string("\xFF\xFE" "a\0\r\0\n\0\xE4\0", 10)},
        {Encoding::kUTF16LE, true, std::string("a\0\r\0\n\0\xE4\0", 8)},
        {Encoding::kANSI, false, "a\r\n\xE4"},
        {Encoding::kLatin1, false, "a\r\n\xE4"},
    };
    for (const Case& c : cases) {
        TextResource resource;
        resource.setText(text("a\r\n\xC3\xA4"));
        resource.setEncoding(c.encoding);
        resource.setNoByteOrderMark(c.noByteOrderMark);
        MemoryStream stream;
        EXPECT_TRUE(resource.save(static_cast<IStream&>(stream)));
        EXPECT_EQ(bytesOf(stream), c.expected) << c.encoding << " " << c.noByteOrderMark;

        // Read back in its own encoding, the text comes back as it was.
        TextResource again;
        // Several of these outputs carry no mark, so the reader must be told the encoding before
        // it loads.
        again.setEncoding(c.encoding);
        // Saving leaves the position behind the last byte written, so the stream is taken back to
        // its start first.
        stream.seek(0, IStream::kSeekSet);
        EXPECT_TRUE(again.load(static_cast<IStream&>(stream)));
        EXPECT_EQ(toUTF8(again.getText()), "a\r\n\xC3\xA4");
    }
}

class TextResourceFileTest : public Test::TempFolder {};

TEST_F(TextResourceFileTest, DefaultsFormatCopiesAndFiles) {
    TextResource resource;
    EXPECT_TRUE(resource.getText().isEmpty());
    EXPECT_EQ(resource.getEncoding(), Encoding::kUTF8);
    EXPECT_FALSE(resource.isNoByteOrderMark());
    EXPECT_TRUE(resource.isNoFinalLineEnd());
    FileType format;
    ASSERT_TRUE(resource.getFormat(format));
    EXPECT_TRUE(format.isSameFormat(*GetFileTypeRegistry()->getBuiltInFileType(IFileTypeRegistry::kTextType)));

    // The three settings are given the opposite of, or another value than, the defaults checked
    // above, so a clone that merely kept its defaults would fail.
    resource.setText(text("lyrics\r\nline"));
    resource.setEncoding(Encoding::kANSI);
    resource.setNoByteOrderMark(true);
    resource.setNoFinalLineEnd(false);
    AutoPtr<Object> copy = adopt(resource.clone());
    auto* clone = static_cast<TextResource*>(copy.get());
    EXPECT_EQ(toUTF8(clone->getText()), "lyrics\r\nline");
    EXPECT_EQ(clone->getEncoding(), Encoding::kANSI);
    EXPECT_TRUE(clone->isNoByteOrderMark());
    EXPECT_FALSE(clone->isNoFinalLineEnd());

    auto path = file("lyrics.txt");
    ASSERT_TRUE(resource.saveToFile(nativeUrl(path)));
    // Saving writes the text as it stands: although a final line end is allowed here, none is
    // added. That setting shows its effect on loading.
    EXPECT_EQ(readBytes(path), "lyrics\r\nline");
    TextResource loaded;
    ASSERT_TRUE(loaded.loadFromFile(nativeUrl(path)));
    EXPECT_EQ(toUTF8(loaded.getText()), "lyrics\r\nline");
    EXPECT_FALSE(loaded.loadFromFile(nativeUrl(file("missing.txt"))));

    // The class description can create an instance without the caller naming the constructor. The
    // result is owned by the caller and is released through AutoPtr.
    AutoPtr<Object> created = adopt(TextResource::metaClass.createObject());
    ASSERT_NE(created.get(), nullptr);
    EXPECT_TRUE(created->isClass(&TextResource::metaClass));
}

}  // namespace
