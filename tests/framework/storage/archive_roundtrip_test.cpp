// The same object tree saved and loaded through every archive format.
#include "archive_test_support.h"

#include "quorix/storage/binaryarchive.h"
#include "quorix/storage/jsonarchive.h"
#include "quorix/storage/xmlarchive.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

struct FormatCase {
    const char* name;
    std::function<std::unique_ptr<Archive>(IStream*)> make;
    int32 flags;
    bool plainQueueValues;  // queues of plain values can be written
};

std::ostream& operator<<(std::ostream& out, const FormatCase& format) {
    return out << format.name;
}

const FormatCase kFormats[] = {
    {"Xml", [](IStream* s) { return std::make_unique<XmlArchive>(s); }, 0, true},
    {"XmlNamespace", [](IStream* s) { return std::make_unique<XmlArchive>(s); }, Archive::kDeclareNamespace,
     true},
    {"Json", [](IStream* s) { return std::make_unique<JsonArchive>(s); }, Archive::kTypeIds, true},
    {"JsonCompact", [](IStream* s) { return std::make_unique<JsonArchive>(s); },
     Archive::kTypeIds | Archive::kCompact, true},
    {"UBJson", [](IStream* s) { return std::make_unique<UBJsonArchive>(s); },
     Archive::kTypeIds | Archive::kDoublePrecision, true},
    {"Binary", [](IStream* s) { return std::make_unique<BinaryArchive>(s); }, 0, false},
};

class ArchiveRoundTripTest : public ::testing::TestWithParam<FormatCase> {
protected:
    // Every kind of value that all formats keep: numbers at their limits, strings outside ASCII
    // and with markup characters, nested lists, stored objects, queues of objects and lists.
    static Attributes* makeTree(bool plainQueueValues) {
        auto* root = new Attributes;
        root->setInt("small", 5);
        root->setInt("negative", -9007199254740993LL);
        root->setInt("largest", INT64_MAX);
        root->setInt("smallest", INT64_MIN);
        root->setBool("flag", true);
        root->setFloat("half", 2.5);
        root->setFloat("tenth", 0.1);
        root->setFloat("tiny", -1.2345678901234567e-300);
        root->setFloat("huge", 1.7976931348623157e308);
        root->setString("word", String::fromUTF8("hello"));
        root->setString("accented", String::fromUTF8("Grüße aus Köln € 𝄞"));
        root->setString("markup", String::fromUTF8("a<b & \"c\" 'd' >"));
        root->setString("spaces", String::fromUTF8("  two  words  "));
        root->setString("lines", String::fromUTF8("first\tsecond"));

        auto* child = new Attributes;
        child->setInt("level", 2);
        child->setString("title", String::fromUTF8("Mixer"));
        auto* grandchild = new Attributes;
        grandchild->setFloat("volume", 0.75);
        child->setObject("inner", grandchild, IAttributeList::kTakeOver);
        root->setObject("child", child, IAttributeList::kTakeOver);

        auto* item = new TestItem("main", 42, -3.25);
        item->extra = new Attributes;
        item->extra->setString("note", String::fromUTF8("extra list of an object"));
        root->setObject("item", item, IAttributeList::kTakeOver);

        root->queueObject("items", new TestItem("first", 1, 0.5), IAttributeList::kTakeOver);
        auto* queued = new Attributes;
        queued->setString("kind", String::fromUTF8("list in a queue"));
        root->queueObject("items", queued, IAttributeList::kTakeOver);
        root->queueObject("items", new TestItem("third", 3, 1.5), IAttributeList::kTakeOver);

        if (plainQueueValues) {
            root->queueAttribute("values", Variant(int64(7)), 0);
            root->queueAttribute("values", Variant(2.5), 0);
            root->queueAttribute("values", Variant(String::fromUTF8("text")), 0);
        }
        return root;
    }

    static bool save(const FormatCase& format, MemoryStream& stream, const Attributes& tree) {
        auto archive = format.make(&stream);
        archive->flags = format.flags;
        return archive->save("Tree", tree);
    }

    static bool load(const FormatCase& format, MemoryStream& stream, Attributes& tree) {
        stream.seek(0, IStream::kSeekSet);
        auto archive = format.make(&stream);
        archive->flags = format.flags;
        return archive->load("Tree", tree, AllowedClasses({"TestItem"}));
    }
};

TEST_P(ArchiveRoundTripTest, TreeWithEveryKindOfValueComesBackEqual) {
    const FormatCase& format = GetParam();
    auto tree = adopt(makeTree(format.plainQueueValues));
    MemoryStream stream;
    ASSERT_TRUE(save(format, stream, *tree.get()));

    auto loaded = adopt(new Attributes);
    ASSERT_TRUE(load(format, stream, *loaded.get()));

    // Saved again, the loaded tree gives the same document.
    MemoryStream again;
    ASSERT_TRUE(save(format, again, *loaded.get()));
    EXPECT_EQ(bytesOf(again), bytesOf(stream));

    // The namespace declaration of the root element reads as a string attribute.
    if (format.flags & Archive::kDeclareNamespace && std::string(format.name).starts_with("Xml")) {
        EXPECT_EQ(toUTF8(loaded->getString("xmlns:x")), toUTF8(XmlArchive::getNamespaceUri()));
        loaded->removeAttribute("xmlns:x");
    }
    EXPECT_TRUE(sameTree(*tree.get(), *loaded.get()));
}

// Queues inside queues, as every JSON document and message with nested arrays brings them.
namespace nested {

// Values made by these helpers hold a reference that the queue or list they go into takes over.
Variant queue(std::initializer_list<Variant> values) {
    auto* result = new AttributeQueue;
    for (const Variant& value : values)
        result->addValue(value, value.isObject() ? IAttributeList::kTakeOver : 0);
    return Variant(objectValue(result));
}

Variant item(const char* label, int64 count) {
    return Variant(objectValue(new TestItem(label, count, 0.5)));
}

Variant list(const char* name, const Variant& value) {
    auto* result = new Attributes;
    result->setAttribute(name, value, value.isObject() ? IAttributeList::kTakeOver : 0);
    return Variant(objectValue(result));
}

Variant text(const char* utf8) {
    String string = String::fromUTF8(utf8);
    Variant value(string);
    value.share();
    return value;
}

struct Case {
    const char* name;
    std::function<void(Attributes&)> fill;
    bool plainQueueValues;  // plain values directly in a queue of a list
};

void put(Attributes& root, const char* name, const Variant& value) {
    root.setAttribute(name, value, IAttributeList::kTakeOver);
}

const Case kCases[] = {
    {"ValueInQueueInQueue", [](Attributes& root) { put(root, "a", queue({queue({Variant(int64(1))})})); },
     false},
    {"SeveralDepths",
     [](Attributes& root) {
         put(root, "a", queue({queue({queue({queue({Variant(int64(4)), text("four")})}), Variant(2.5)})}));
     },
     false},
    {"MixedWithObjectsAndValues",
     [](Attributes& root) {
         // Plain values first: XML keeps them before the elements.
         root.setInt("plain", 1);
         put(root, "a",
             queue({item("first", 1),
                    queue({item("inner", 2), list("n", Variant(int64(3))), text("1.50"), Variant(int64(-7)),
                           queue({item("deep", 4), list("l", queue({queue({text("x")})}))})}),
                    list("b", queue({queue({Variant(0.25)})}))}));
     },
     false},
    {"EmptyInnerQueues",
     [](Attributes& root) {
         put(root, "a", queue({queue({}), queue({queue({}), queue({queue({})})}), item("x", 1)}));
     },
     false},
    {"UnnamedQueueOfQueues",
     [](Attributes& root) {
         put(root, "", queue({queue({Variant(int64(1)), Variant(int64(2))}), queue({})}));
     },
     false},
    {"ValuesBesideQueues",
     [](Attributes& root) {
         put(root, "a", queue({Variant(int64(1)), queue({Variant(int64(2))}), text("s")}));
     },
     true},
};

}  // namespace nested

TEST_P(ArchiveRoundTripTest, NestedQueuesComeBackAsQueues) {
    const FormatCase& format = GetParam();
    for (const nested::Case& c : nested::kCases) {
        if (c.plainQueueValues && !format.plainQueueValues)
            continue;
        SCOPED_TRACE(c.name);
        auto tree = adopt(new Attributes);
        c.fill(*tree.get());
        MemoryStream stream;
        ASSERT_TRUE(save(format, stream, *tree.get()));
        auto loaded = adopt(new Attributes);
        ASSERT_TRUE(load(format, stream, *loaded.get()));
        if (format.flags & Archive::kDeclareNamespace && std::string(format.name).starts_with("Xml"))
            loaded->removeAttribute("xmlns:x");
        EXPECT_TRUE(sameTree(*tree.get(), *loaded.get()));

        // Saved again, the loaded tree gives the same document.
        MemoryStream again;
        ASSERT_TRUE(save(format, again, *loaded.get()));
        EXPECT_EQ(bytesOf(again), bytesOf(stream));
    }
}

TEST_P(ArchiveRoundTripTest, ObjectSavedAndLoadedAsWholeDocument) {
    const FormatCase& format = GetParam();
    TestItem source("whole", 9, 0.125);
    MemoryStream stream;
    auto writer = format.make(&stream);
    writer->flags = format.flags;
    ASSERT_TRUE(writer->saveObject("TestItem", source));

    stream.seek(0, IStream::kSeekSet);
    auto reader = format.make(&stream);
    reader->flags = format.flags;
    TestItem target;
    ASSERT_TRUE(reader->loadObject("TestItem", target, AllowedClasses()));
    EXPECT_TRUE(target.equals(source));
}

TEST_P(ArchiveRoundTripTest, FailingStreamFailsTheSave) {
    const FormatCase& format = GetParam();
    auto tree = adopt(makeTree(format.plainQueueValues));
    for (int32 room : {0, 10, 100}) {
        TestStream stream;
        stream.room = room;
        EXPECT_FALSE(save(format, stream, *tree.get())) << room << " bytes of room";
    }
}

TEST_P(ArchiveRoundTripTest, NestingIsLimited) {
    const FormatCase& format = GetParam();
    auto deepest = adopt(makeDeepList(Archive::kMaxDepth));
    MemoryStream stream;
    ASSERT_TRUE(save(format, stream, *deepest.get()));
    auto loaded = adopt(new Attributes);
    ASSERT_TRUE(load(format, stream, *loaded.get()));
    EXPECT_EQ(countLevels(*loaded.get()), Archive::kMaxDepth);

    auto tooDeep = adopt(makeDeepList(Archive::kMaxDepth + 1));
    MemoryStream refused;
    EXPECT_FALSE(save(format, refused, *tooDeep.get()));

    // A list that holds itself would never end.
    auto loop = adopt(new Attributes);
    loop->setObject("self", loop.get(), 0);
    MemoryStream endless;
    EXPECT_FALSE(save(format, endless, *loop.get()));
    loop->removeAll();
}

// Lists of every length around the steps of their storage (the entries in the list itself,
// the first block of the heap, the blocks after it), with names outside ASCII, after entries
// were taken out and as copies, nested in lists and queued: each comes back entry by entry.
TEST_P(ArchiveRoundTripTest, ListsOfEveryStorageStepComeBackEntryByEntry) {
    const FormatCase& format = GetParam();
    auto nameOf = [](int i) { return MutableCString(("n" + std::to_string(i)).c_str()); };
    struct Case {
        const char* name;
        int size;        // entries set
        int removeEach;  // every n-th entry taken out again (0: none)
        bool copied;     // the tree saved is a copy of the one built
    } const cases[] = {
        {"empty", 0, 0, false},
        {"one", 1, 0, false},
        {"all in the list", 11, 0, false},
        {"the list full", 12, 0, false},
        {"one in the first block", 13, 0, false},
        {"the first block full", 27, 0, false},
        {"one in the second block", 28, 0, false},
        {"several blocks", 300, 0, false},
        {"several blocks, every third taken out", 300, 3, false},
        {"the list full, the first taken out", 13, 13, false},
        {"the first block full, copied", 27, 0, true},
        {"several blocks, every second taken out, copied", 120, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto built = adopt(new Attributes);
        auto* inner = new Attributes;
        for (int i = 0; i < c.size; i++) {
            built->setInt(nameOf(i), i);
            inner->setString(nameOf(i), String::fromUTF8(("value " + std::to_string(i)).c_str()));
        }
        built->setString(MutableCString("Grüße"), String::fromUTF8("Köln"));
        built->setFloat(MutableCString("日本"), 0.25);
        built->setObject("inner", inner, IAttributeList::kTakeOver);
        for (int i = 0; i < 3; i++) {
            auto* queued = new Attributes;
            for (int k = 0; k < c.size; k += 7)
                queued->setInt(nameOf(k), k * 10 + i);
            built->queueObject("queued", queued, IAttributeList::kTakeOver);
        }
        if (c.removeEach)
            for (int i = 0; i < c.size; i += c.removeEach) {
                ASSERT_TRUE(built->removeAttribute(nameOf(i)));
                ASSERT_TRUE(inner->removeAttribute(nameOf(i)));
            }
        AutoPtr<Attributes> tree = c.copied ? adopt(new Attributes(*built.get())) : built;
        if (c.copied)
            built->removeAll();  // the copy holds entries of its own

        MemoryStream stream;
        ASSERT_TRUE(save(format, stream, *tree.get()));
        auto loaded = adopt(new Attributes);
        ASSERT_TRUE(load(format, stream, *loaded.get()));
        if (format.flags & Archive::kDeclareNamespace)
            loaded->removeAttribute("xmlns:x");  // the root element's declaration
        EXPECT_TRUE(sameTree(*tree.get(), *loaded.get()));
        int expected = c.size - (c.removeEach ? (c.size + c.removeEach - 1) / c.removeEach : 0);
        EXPECT_EQ(loaded->countAttributes(), expected + 4);
        EXPECT_EQ(toUTF8(loaded->getString(MutableCString("Grüße"))), "Köln");
        Attributes* innerLoaded = loaded->getAttributes("inner");
        ASSERT_NE(innerLoaded, nullptr);
        EXPECT_EQ(innerLoaded->countAttributes(), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ArchiveRoundTripTest, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

}  // namespace
