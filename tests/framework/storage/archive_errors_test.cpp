// Why a load fails: each format's reasons with the place in the document, and the reasons of
// the settings files.
#include "archive_test_support.h"
#include "storage_test_support.h"

#include "quorix/storage/binaryarchive.h"
#include "quorix/storage/jsonarchive.h"
#include "quorix/storage/settings.h"
#include "quorix/storage/xmlarchive.h"

#include <functional>
#include <memory>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

using Maker = std::function<std::unique_ptr<Archive>(IStream*)>;

// The case table stores the address of a maker, not a copy, so each maker has to live as long as
// the tests run. A call wraps the given stream in a new archive, which leaves no state from one
// case to the next.
const Maker kXml = [](IStream* s) { return std::make_unique<XmlArchive>(s); };
const Maker kBinary = [](IStream* s) { return std::make_unique<BinaryArchive>(s); };
const Maker kJson = [](IStream* s) { return std::make_unique<JsonArchive>(s); };
const Maker kUBJson = [](IStream* s) { return std::make_unique<UBJsonArchive>(s); };

// Ten bytes: an eight-byte start and the root type as a length byte and its name, here 1 and "X".
// The length 8 is passed explicitly because the literal holds zero bytes, at the first of which
// the string would otherwise end.
std::string binaryHeader() {
    return std::string(".qrx\1\0\0\0", 8) + "\1X";
}

// Four bytes with the lowest first: 1 becomes 01 00 00 00 and 256 becomes 00 01 00 00.
std::string binaryCount(uint32 n) {
    return std::string{char(n), char(n >> 8), char(n >> 16), char(n >> 24)};
}

// A binary document of lists nested levels deep.
std::string binaryLevels(int levels) {
    std::string bytes = binaryHeader();
    // Each turn writes a list whose single entry "c" is the next list, so the loop runs levels - 1
    // times and the last list, with a count of 0, closes the chain. The escapes are octal: \12 is
    // 10, the length of "Attributes".
    for (int i = 1; i < levels; i++)
        bytes += "attr" + binaryCount(1) + "\1c" + std::string("\4\0", 2) + "\12Attributes";
    return bytes + "attr" + binaryCount(0);
}

// The root counts as the first level, so 257 levels are <X> and 256 nested elements. An opening
// tag has 21 characters and the first follows the 3 of <X>, which puts the 257th level at 3 + 255
// * 21 = 5358.
std::string xmlLevels(int levels) {
    std::string body = "<X>";
    for (int i = 1; i < levels; i++)
        body += "<Attributes x:id=\"c\">";
    for (int i = 1; i < levels; i++)
        body += "</Attributes>";
    return body + "</X>";
}

struct Case {
    const char* name;
    const Maker* make;
    std::string document;
    Error::Code code;
    const char* message;  // the whole message
    // Stays 0 in the binary and JSON cases, which give their place by the offset alone.
    int32 line;
    // Counted in bytes from the start of the document; -1 where the reason comes without a place,
    // as in the two JSON depth cases.
    int64 offset;
    int32 maxDepth = Archive::kMaxDepth;
};

// GoogleTest prints a failing parameter through this operator, found because it shares the
// namespace of Case. Without it the report would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.name;
}

// One header and 256 levels of 23 bytes each: the 257th list begins here.
constexpr int64 kDeepBinaryOffset = 10 + 256 * 23;

// The offsets follow from the bytes of each document, so a changed document needs them counted
// again. In the refused class case 10 header bytes, "attr", the count, the name "\1o" and two
// bytes of kind make 10 + 4 + 4 + 2 + 2 = 22, where the class name begins. A refused object is
// reported at the same place, not inside its state. The truncated document has 24 bytes and
// reports its end. In the first XML case the last tag starts at 50, and column 2 gives 52.
const Case kCases[] = {
    {"XmlNotWellFormed", &kXml, "<?xml version=\"1.0\"?>\n<X>\n  <Attributes x:id=\"a\">\n</X>\n",
     Error::kMalformed, "An XML reading error occurred in line 4, column 2: mismatched tag", 4, 52},
    {"XmlEmpty", &kXml, "", Error::kMalformed,
     "An XML reading error occurred in line 1, column 0: no element found", 1, 0},
    {"XmlOtherRoot", &kXml, "<?xml version=\"1.0\"?>\n<Y a=\"1\"/>", Error::kWrongRoot,
     "The root element is <Y>, not <X>", 2, 22},
    {"XmlTooDeep", &kXml, xmlLevels(Archive::kMaxDepth + 1), Error::kTooDeep,
     "Elements nest deeper than 256 levels", 1, 3 + 255 * 21},
    {"BinaryRefusedClass", &kBinary,
     binaryHeader() + "attr" + binaryCount(1) + "\1o" + std::string("\4\0", 2) + "\15ForbiddenItem" + "attr" +
         binaryCount(0),
     Error::kRefusedClass, "The class \"ForbiddenItem\" is unknown or not allowed here", 0, 22},
    {"BinaryObjectRefused", &kBinary,
     binaryHeader() + "attr" + binaryCount(1) + "\1o" + std::string("\4\0", 2) + "\10TestItem" + "attr" +
         binaryCount(1) + "\6refuse" + std::string("\1\0", 2) + std::string(8, '\0'),
     Error::kRefusedObject, "TestItem refused its stored state", 0, 22},
    {"BinaryTooDeep", &kBinary, binaryLevels(Archive::kMaxDepth + 1), Error::kTooDeep,
     "Lists nest deeper than 256 levels", 0, kDeepBinaryOffset},
    {"BinaryTruncated", &kBinary,
     binaryHeader() + "attr" + binaryCount(1) + "\1i" + std::string("\1\0\7\0", 4), Error::kTruncated,
     "The archive ends early", 0, 24},
    {"BinaryOtherRoot", &kBinary, std::string(".qrx\1\0\0\0", 8) + "\1Y" + "attr" + binaryCount(0),
     Error::kWrongRoot, "The archive's root type is \"Y\", not \"X\"", 0, 8},
    {"BinaryUnknownKind", &kBinary,
     binaryHeader() + "attr" + binaryCount(1) + "\1k" + std::string("\11\0", 2), Error::kMalformed,
     "Unknown value kind 9", 0, 20},
    {"BinaryNoArchive", &kBinary, "not binary", Error::kMalformed,
     "The document is no binary attribute archive", 0, 0},
    {"JsonMalformed", &kJson, "{\"a\": 1,\n \"b\" 2}", Error::kMalformed, "\":\" expected for key.", 0, 15},
    {"JsonTooDeep", &kJson, "{\"a\": [[[1]]]}", Error::kTooDeep,
     "Objects and arrays nest deeper than the archive allows", 0, -1, 3},
    {"UBJsonTooDeep", &kUBJson, "{i\1a[[Z]]}", Error::kTooDeep,
     "Objects and arrays nest deeper than the archive allows", 0, -1, 2},
};

class ArchiveErrorTest : public ::testing::TestWithParam<Case> {};

TEST_P(ArchiveErrorTest, LoadTellsWhyAndWhere) {
    const Case& c = GetParam();
    TestStream stream(c.document);
    stream.readChunk = 7;  // the reasons do not depend on how the bytes arrive
    auto archive = (*c.make)(&stream);
    // Has to be set before the load. The JSON text {"a": [[[1]]]} has four levels, an object and
    // three arrays, against a limit of 3; the UBJSON one has three against 2.
    archive->maxDepth = c.maxDepth;
    auto list = adopt(new Attributes);
    // Every case asks for the root "X". TestItem is allowed so that it gets as far as refusing its
    // own state, while ForbiddenItem is already stopped by its class name.
    EXPECT_FALSE(archive->load("X", *list.get(), AllowedClasses({"TestItem"})));
    const Error& error = archive->getError();
    EXPECT_EQ(error.code, c.code);
    EXPECT_EQ(toUTF8(error.message), c.message);
    EXPECT_EQ(error.line, c.line);
    EXPECT_EQ(error.offset, c.offset);
}

// The case name becomes part of the test name, so it must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(Documents, ArchiveErrorTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(ArchiveErrorReasons, LoadsThatSucceedTellNoReason) {
    // A load after a failed one with the same archive starts afresh.
    TestStream stream("<?xml version=\"1.0\"?>\n<Y/>");
    XmlArchive archive(&stream);
    auto list = adopt(new Attributes);
    EXPECT_FALSE(archive.load("X", *list.get(), AllowedClasses()));
    EXPECT_TRUE(archive.getError().failed());
    // The failed load has already read from the stream, so the second one needs it back at the
    // start. The document is the same; only the expected root changes from "X" to "Y".
    stream.seek(0, IStream::kSeekSet);
    EXPECT_TRUE(archive.load("Y", *list.get(), AllowedClasses()));
    EXPECT_EQ(archive.getError().code, Error::kNone);
    EXPECT_TRUE(archive.getError().message.isEmpty());

    // A malformed document tolerated: the load answers true and still tells what stopped it.
    TestStream broken("<X a=\"1\"><Attributes x:id=\"b\">");
    XmlArchive tolerant(&broken);
    tolerant.flags = Archive::kTolerateErrors;
    // The text ends with both elements still open. With kTolerateErrors the answer alone no longer
    // shows that, so a caller who cares has to look at getError() too.
    EXPECT_TRUE(tolerant.load("X", *list.get(), AllowedClasses()));
    EXPECT_EQ(tolerant.getError().code, Error::kMalformed);
    EXPECT_EQ(tolerant.getError().line, 1);

    // The object itself refuses the document it is given.
    TestStream item("<?xml version=\"1.0\"?>\n<TestItem refuse=\"1\"/>");
    XmlArchive reader(&item);
    TestItem target;
    // Here the root element stands for the object itself, so its attribute "refuse" reaches the
    // target directly and the refusal concerns the whole document.
    EXPECT_FALSE(reader.loadObject("TestItem", target, AllowedClasses()));
    EXPECT_EQ(reader.getError().code, Error::kRefusedObject);
    EXPECT_EQ(toUTF8(reader.getError().message), "TestItem refused its stored state");
}

class SettingsErrorTest : public TempFolder {};

TEST_F(SettingsErrorTest, LoadFromTellsWhyAFileIsRefused) {
    struct FileCase {
        const char* name;
        const char* content;  // null: no file
        Error::Code code;
        const char* message;
        // Only reasons found while reading the XML have a line. A file that cannot be opened and a
        // refusal by name or version leave it at 0.
        int32 line;
    } const cases[] = {
        {"missing", nullptr, Error::kCannotOpen, "The settings file cannot be opened", 0},
        {"broken", "<?xml version=\"1.0\"?>\n<Settings name=\"App\" version=\"1\">\n<Section",
         Error::kMalformed, "An XML reading error occurred in line 3, column 0: unclosed token", 3},
        {"other name", "<Settings name=\"Other\" version=\"1\"/>", Error::kRefusedObject,
         "The settings are named \"Other\", not \"App\"", 0},
        {"other version", "<Settings name=\"App\" version=\"2\"/>", Error::kRefusedObject,
         "The settings have version 2, not 1", 0},
        {"other root", "<Preferences/>", Error::kWrongRoot,
         "The root element is <Preferences>, not <Settings>", 1},
        {"good", "<Settings name=\"App\" version=\"1\"/>", Error::kNone, "", 0},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::path path = file("App.settings");
        // All cases use the same path, so the file of the case before has to go. Otherwise a case
        // without content would find an old file; removing a path that does not exist is no error.
        std::filesystem::remove(path);
        if (c.content)
            writeBytes(path, c.content);
        Settings settings(String::fromASCII("App"));
        Error error;
        // No case expects this code, so a load that left the error untouched would fail the
        // comparison, the good file included.
        error.code = Error::kTooDeep;  // overwritten
        EXPECT_EQ(settings.loadFrom(nativeUrl(path), &error), c.code == Error::kNone);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(toUTF8(error.message), c.message);
        EXPECT_EQ(error.line, c.line);
        // The error pointer is optional, and leaving it out must not change the answer, even on
        // settings that have been through one load already.
        EXPECT_EQ(settings.loadFrom(nativeUrl(path)), c.code == Error::kNone);  // without a reason
    }
}

}  // namespace
