// The binary attribute archive: its byte layout, refused documents and allowed classes.
#include "archive_test_support.h"
#include "attributes_json.h"

#include "quorix/storage/binaryarchive.h"

using namespace Quorix;
using namespace Quorix::Test;

namespace {

class BinaryArchiveTest : public ::testing::Test {
protected:
    static bool save(const Attributes& list, std::string& bytes, const char* root = "X") {
        MemoryStream stream;
        BinaryArchive archive(&stream);
        bool result = archive.save(root, list);
        bytes = bytesOf(stream);
        return result;
    }
    static bool load(const std::string& bytes, Attributes& list, const char* root = "X",
                     const AllowedClasses& allowed = AllowedClasses({"TestItem"})) {
        TestStream stream(bytes);
        stream.readChunk = 3;  // the reader must gather short reads
        BinaryArchive archive(&stream);
        return archive.load(root, list, allowed);
    }

    static std::string header(const std::string& root) {
        return std::string(".qrx\1\0\0\0", 8) + char(root.size()) + root;
    }
    static std::string count(uint32 n) {
        return std::string{char(n), char(n >> 8), char(n >> 16), char(n >> 24)};
    }
    static std::string kind(uint16 k) { return std::string{char(k), char(k >> 8)}; }
    static std::string text(const std::string& t) { return char(t.size()) + t; }
};

TEST_F(BinaryArchiveTest, EmptyListLayout) {
    auto list = adopt(new Attributes);
    std::string bytes;
    ASSERT_TRUE(save(*list.get(), bytes));
    EXPECT_EQ(bytes, header("X") + "attr" + count(0));
    auto loaded = adopt(new Attributes);
    EXPECT_TRUE(load(bytes, *loaded.get()));
}

TEST_F(BinaryArchiveTest, LengthPrefixes) {
    struct Case {
        size_t length;
        std::string prefix;
    } const cases[] = {
        {0, std::string(1, '\0')},
        {1, "\x01"},
        {127, "\x7F"},
        {128, std::string("\x81\x00", 2)},
        {300, "\x82\x2C"},
        {16383, "\xFF\x7F"},
        {16384, std::string("\x81\x80\x00", 3)},
        {70000, "\x84\xA2\x70"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        auto list = adopt(new Attributes);
        std::string value(c.length, 'v');
        list->setString("s", String::fromUTF8(value.c_str()));
        std::string bytes;
        ASSERT_TRUE(save(*list.get(), bytes));
        std::string expected = header("X") + "attr" + count(1) + text("s") + kind(17) + c.prefix;
        EXPECT_EQ(bytes.substr(0, expected.size()), expected);
        EXPECT_EQ(bytes.size(), expected.size() + c.length);
        auto loaded = adopt(new Attributes);
        ASSERT_TRUE(load(bytes, *loaded.get()));
        EXPECT_EQ(toUTF8(loaded->getString("s")), value);
    }
}

TEST_F(BinaryArchiveTest, ValuesAndObjectsLayout) {
    auto list = adopt(new Attributes);
    list->setInt("i", -2);
    list->setFloat("f", 1.0);
    list->setString("u", String::fromUTF8("\xC3\xA9"));  // é: two bytes, one character
    auto* nested = new Attributes;
    nested->setInt("n", 1);
    list->setObject("l", nested, IAttributeList::kTakeOver);
    std::string bytes;
    ASSERT_TRUE(save(*list.get(), bytes));
    std::string expected = header("X") + "attr" + count(4) +                                           //
                           text("i") + kind(1) + std::string("\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8) +  //
                           text("f") + kind(2) + std::string("\0\0\0\0\0\0\xF0\x3F", 8) +              //
                           text("u") + kind(17) + text("\xC3\xA9") +                                   //
                           text("l") + kind(4) + text("Attributes") + "attr" + count(1) +              //
                           text("n") + kind(1) + std::string("\1\0\0\0\0\0\0\0", 8);
    EXPECT_EQ(bytes, expected);
}

TEST_F(BinaryArchiveTest, SaveFailures) {
    auto empty = adopt(new Attributes);
    empty->setAttribute("e", Variant(), 0);
    std::string bytes;
    EXPECT_FALSE(save(*empty.get(), bytes));

    auto plainInQueue = adopt(new Attributes);
    plainInQueue->queueObject("q", new Attributes, IAttributeList::kTakeOver);
    plainInQueue->queueAttribute("q", Variant(int64(7)), 0);
    EXPECT_FALSE(save(*plainInQueue.get(), bytes));

    auto failingObject = adopt(new Attributes);
    auto* item = new TestItem("x", 1, 1);
    item->failSave = true;
    failingObject->setObject("o", item, IAttributeList::kTakeOver);
    EXPECT_FALSE(save(*failingObject.get(), bytes));
}

TEST_F(BinaryArchiveTest, QueuesAndUtf16Strings) {
    auto list = adopt(new Attributes);
    auto* first = new Attributes;
    first->setInt("n", 1);
    auto* second = new Attributes;
    second->setInt("n", 2);
    list->queueObject("q", first, IAttributeList::kTakeOver);
    list->queueObject("q", second, IAttributeList::kTakeOver);
    list->queueObject("q", new TestItem("t", 3, 0.5), IAttributeList::kTakeOver);
    std::string bytes;
    ASSERT_TRUE(save(*list.get(), bytes));
    auto loaded = adopt(new Attributes);
    ASSERT_TRUE(load(bytes, *loaded.get()));
    EXPECT_TRUE(sameTree(*list.get(), *loaded.get()));

    // Kind 3, UTF-16 units, is read though never written.
    std::string units = std::string("h\0\xE9\0", 4);
    std::string document = header("X") + "attr" + count(1) + text("w") + kind(3) + char(2) + units;
    auto utf16 = adopt(new Attributes);
    ASSERT_TRUE(load(document, *utf16.get()));
    EXPECT_EQ(toUTF8(utf16->getString("w")), "h\xC3\xA9");
}

// A queue in a queue is the object record in which the queue saves itself: "count" and its
// Attribute entries in the queue "items". Such documents read back as queues.
TEST_F(BinaryArchiveTest, QueuesInQueuesLayout) {
    auto list = adopt(new Attributes);
    auto* inner = new AttributeQueue;
    inner->addValue(Variant(int64(1)), 0);
    list->queueObject("a", inner, IAttributeList::kTakeOver);
    list->queueObject("a", new AttributeQueue, IAttributeList::kTakeOver);
    std::string bytes;
    ASSERT_TRUE(save(*list.get(), bytes));
    std::string one = std::string("\1\0\0\0\0\0\0\0", 8);
    std::string expected = header("X") + "attr" + count(1) + text("a") + kind(16) + count(2) +    //
                           kind(4) + text("AttributeQueue") + "attr" + count(2) +                 //
                           text("count") + kind(1) + one + text("items") + kind(16) + count(1) +  //
                           kind(4) + text("Attribute") + "attr" + count(2) +                      //
                           text("id") + kind(17) + text("") + text("value") + kind(1) + one +     //
                           kind(4) + text("AttributeQueue") + "attr" + count(1) +                 //
                           text("count") + kind(1) + std::string(8, '\0');
    EXPECT_EQ(bytes, expected);
    auto loaded = adopt(new Attributes);
    ASSERT_TRUE(load(bytes, *loaded.get(), "X", AllowedClasses()));
    EXPECT_TRUE(sameTree(*list.get(), *loaded.get()));

    // The entries of the queue record are Attribute records only: other objects there are
    // left out of the queue.
    std::string other = header("X") + "attr" + count(1) + text("a") + kind(16) + count(1) +  //
                        kind(4) + text("AttributeQueue") + "attr" + count(1) +               //
                        text("items") + kind(16) + count(2) +                                //
                        kind(4) + text("TestItem") + "attr" + count(0) +                     //
                        kind(4) + text("Attribute") + "attr" + count(1) + text("value") + kind(1) + one;
    auto filtered = adopt(new Attributes);
    ASSERT_TRUE(load(other, *filtered.get()));
    auto onlyEntry = adopt(readAttributesJson(R"({"a":[[1]]})"));
    EXPECT_TRUE(sameTree(*onlyEntry.get(), *filtered.get()));
}

TEST_F(BinaryArchiveTest, RefusedDocuments) {
    auto list = adopt(new Attributes);
    list->setInt("a", 1);
    std::string good;
    ASSERT_TRUE(save(*list.get(), good));

    struct Case {
        const char* what;
        std::string bytes;
        const char* root;
        bool keepsA;  // the entry read before the failure stays
    } const cases[] = {
        {"other root", good, "Y", false},
        {"longer root", good, "XX", false},
        {"wrong magic", "Xqrx" + good.substr(4), "X", false},
        {"version 2", good.substr(0, 4) + count(2) + good.substr(8), "X", false},
        {"swapped version", good.substr(0, 4) + std::string("\0\0\0\1", 4) + good.substr(8), "X", false},
        {"no chunk tag", header("X") + "attx" + count(0), "X", false},
        {"cut short", good.substr(0, good.size() - 3), "X", false},
        {"unknown kind",
         header("X") + "attr" + count(2) + text("a") + kind(1) + std::string(8, '\1') + text("b") + kind(9),
         "X", true},
        {"empty class name", header("X") + "attr" + count(1) + text("o") + kind(4) + text(""), "X", false},
        {"queue of values", header("X") + "attr" + count(1) + text("q") + kind(16) + count(1) + kind(1), "X",
         false},
        {"unknown class",
         header("X") + "attr" + count(2) + text("a") + kind(1) + std::string(8, '\1') + text("o") + kind(4) +
             text("NoSuchClass") + "attr" + count(0),
         "X", true},
        {"not allowed class",
         header("X") + "attr" + count(2) + text("a") + kind(1) + std::string(8, '\1') + text("o") + kind(4) +
             text("ForbiddenItem") + "attr" + count(0),
         "X", true},
        {"failing load",
         header("X") + "attr" + count(1) + text("o") + kind(4) + text("TestItem") + "attr" + count(1) +
             text("refuse") + kind(1) + std::string(8, '\0'),
         "X", false},
        {"huge count", header("X") + "attr" + count(0xFFFFFFFF) + text("a") + kind(1) + std::string(8, '\0'),
         "X", true},
        {"huge length", header("X") + "attr" + count(1) + std::string("\xFF\xFF\xFF\x7F", 4) + "abc", "X",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int created = ForbiddenItem::created;
        auto loaded = adopt(new Attributes);
        EXPECT_FALSE(load(c.bytes, *loaded.get(), c.root));
        EXPECT_EQ(loaded->containsAttribute("a"), c.keepsA);
        EXPECT_EQ(ForbiddenItem::created, created);
    }

    // The class a document names is created when allowed.
    std::string allowed = header("X") + "attr" + count(1) + text("o") + kind(4) + text("ForbiddenItem") +
                          "attr" + count(1) + text("label") + kind(17) + text("f");
    auto loaded = adopt(new Attributes);
    ASSERT_TRUE(load(allowed, *loaded.get(), "X", AllowedClasses({"ForbiddenItem"})));
    auto* item = nativeCast<ForbiddenItem>(loaded->getObject("o"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(toUTF8(item->label), "f");
}

TEST_F(BinaryArchiveTest, DeepDocumentIsRefused) {
    auto nested = [](int levels) {
        std::string bytes = header("X");
        for (int i = 1; i < levels; i++)
            bytes += "attr" + count(1) + text("c") + kind(4) + text("Attributes");
        bytes += "attr" + count(0);
        return bytes;
    };
    auto deepest = adopt(new Attributes);
    EXPECT_TRUE(load(nested(Archive::kMaxDepth), *deepest.get()));
    EXPECT_EQ(countLevels(*deepest.get()), Archive::kMaxDepth);
    auto tooDeep = adopt(new Attributes);
    EXPECT_FALSE(load(nested(Archive::kMaxDepth + 1), *tooDeep.get()));
}

}  // namespace
