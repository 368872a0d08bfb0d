// The same object tree saved and loaded through every archive format.
#include "archive_test_support.h"

#include "quorix/storage/binaryarchive.h"
#include "quorix/storage/jsonarchive.h"
#include "quorix/storage/xmlarchive.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

// One archive format with the flags it is tested with. Both save() and load() set these flags, so
// a document is read the way it was written.
struct FormatCase {
    const char* name;
    std::function<std::unique_ptr<Archive>(IStream*)> make;
    int32 flags;
    bool plainQueueValues;  // queues of plain values can be written
};

std::ostream& operator<<(std::ostream& out, const FormatCase& format) {
    return out << format.name;
}

// The names do more than label: they end the test names, so only letters and digits will do, they
// select the stored documents in dataFile(), and some checks ask whether they start with "Xml".
// UBJson asks for double precision because the tree holds 0.1 and 1.7976931348623157e308, which a
// 32-bit float cannot keep. Binary is the one format without plain values in the queues of a list.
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
        // Returned with the one reference that the caller has to adopt.
        auto* root = new Attributes;
        root->setInt("small", 5);
        // This is -(2^53 + 1), the first whole number below zero that a double cannot hold. A
        // format that passed integers through a double would bring back ...992.
        root->setInt("negative", -9007199254740993LL);
        root->setInt("largest", INT64_MAX);
        root->setInt("smallest", INT64_MIN);
        root->setBool("flag", true);
        root->setFloat("half", 2.5);
        root->setFloat("tenth", 0.1);
        // Needs all 17 significant digits in a text format to come back as the same double; the
        // next value is the largest finite one.
        root->setFloat("tiny", -1.2345678901234567e-300);
        root->setFloat("huge", 1.7976931348623157e308);
        root->setString("word", String::fromUTF8("hello"));
        // The last character lies beyond U+FFFF: four bytes in UTF-8 and a surrogate pair in
        // UTF-16, which a format that works on single 16-bit units could split.
        root->setString("accented", String::fromUTF8("Grüße aus Köln € 𝄞"));
        root->setString("markup", String::fromUTF8("a<b & \"c\" 'd' >"));
        root->setString("spaces", String::fromUTF8("  two  words  "));
        // An XML parser turns a literal tab in an attribute into a space, so the archive has to
        // write it as a character reference.
        root->setString("lines", String::fromUTF8("first\tsecond"));

        auto* child = new Attributes;
        child->setInt("level", 2);
        child->setString("title", String::fromUTF8("Mixer"));
        auto* grandchild = new Attributes;
        grandchild->setFloat("volume", 0.75);
        // With kTakeOver the list gets the reference that came with new, so nothing here is
        // released by hand. The same holds for the other objects below.
        child->setObject("inner", grandchild, IAttributeList::kTakeOver);
        root->setObject("child", child, IAttributeList::kTakeOver);

        auto* item = new TestItem("main", 42, -3.25);
        item->extra = new Attributes;
        item->extra->setString("note", String::fromUTF8("extra list of an object"));
        root->setObject("item", item, IAttributeList::kTakeOver);

        // Repeated calls with one name build a queue. An object, a list and another object
        // alternate, so both the order and the type of each element have to survive.
        root->queueObject("items", new TestItem("first", 1, 0.5), IAttributeList::kTakeOver);
        auto* queued = new Attributes;
        queued->setString("kind", String::fromUTF8("list in a queue"));
        root->queueObject("items", queued, IAttributeList::kTakeOver);
        root->queueObject("items", new TestItem("third", 3, 1.5), IAttributeList::kTakeOver);

        if (plainQueueValues) {
            // An integer, a float and a string in one queue: each value has to keep a type of its
            // own.
            root->queueAttribute("values", Variant(int64(7)), 0);
            root->queueAttribute("values", Variant(2.5), 0);
            root->queueAttribute("values", Variant(String::fromUTF8("text")), 0);
        }
        return root;
    }

    // Writes from where the stream stands and does not rewind it, so callers pass a new stream for
    // each document.
    static bool save(const FormatCase& format, MemoryStream& stream, const Attributes& tree) {
        auto archive = format.make(&stream);
        archive->flags = format.flags;
        return archive->save("Tree", tree);
    }

    static bool load(const FormatCase& format, MemoryStream& stream, Attributes& tree) {
        // Saving leaves the stream at its end, so each load goes back to the start first.
        stream.seek(0, IStream::kSeekSet);
        auto archive = format.make(&stream);
        archive->flags = format.flags;
        // TestItem has to be named because the archive creates the objects itself. Plain lists
        // load without being named.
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
    // For XmlNamespace the loaded list still holds "xmlns:x" at this point, so equal bytes also
    // show that the declaration is not written twice.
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
    // Since the reference moves into the container, a value made here may go into exactly one
    // place, once. Putting it into two would release it twice.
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

// The local string ends with this function, so share() has to be called before the value is
// returned.
Variant text(const char* utf8) {
    String string = String::fromUTF8(utf8);
    Variant value(string);
    value.share();
    return value;
}

struct Case {
    const char* name;
    // Builds the content anew on each call. A finished tree could not be kept in the table,
    // because its values are handed over to the list that receives them.
    std::function<void(Attributes&)> fill;
    bool plainQueueValues;  // plain values directly in a queue of a list
};

// Passes kTakeOver without asking for the type, unlike queue() and list(), so it is meant for
// object values. The cases below give it queues only.
void put(Attributes& root, const char* name, const Variant& value) {
    root.setAttribute(name, value, IAttributeList::kTakeOver);
}

// The flag concerns plain values directly in a queue that belongs to a list. Values in a queue
// inside another queue work in every format, which is why only the last case sets it.
const Case kCases[] = {
    {"ValueInQueueInQueue", [](Attributes& root) { put(root, "a", queue({queue({Variant(int64(1))})})); },
     false},
    {"SeveralDepths",
     [](Attributes& root) {
         // Reads as a = [[[[4, "four"]], 2.5]]: the 4 and the text lie four queues deep, 2.5 two
         // deep, so the reader has to climb back two levels before it adds the 2.5.
         put(root, "a", queue({queue({queue({queue({Variant(int64(4)), text("four")})}), Variant(2.5)})}));
     },
     false},
    {"MixedWithObjectsAndValues",
     [](Attributes& root) {
         // Plain values first: XML keeps them before the elements.
         root.setInt("plain", 1);
         // The text "1.50" looks like a number and must still come back as a string with its final
         // zero. Around it, objects and lists alternate with queues, and a queue of queues also
         // sits inside the lists "n" stands beside.
         put(root, "a",
             queue({item("first", 1),
                    queue({item("inner", 2), list("n", Variant(int64(3))), text("1.50"), Variant(int64(-7)),
                           queue({item("deep", 4), list("l", queue({queue({text("x")})}))})}),
                    list("b", queue({queue({Variant(0.25)})}))}));
     },
     false},
    {"EmptyInnerQueues",
     [](Attributes& root) {
         // Reads as a = [[], [[], [[]]], x]. Nothing but the structure tells these queues apart,
         // so a format that left out empty ones would change the number of elements.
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
         // A plain value stands on each side of the inner queue, so an order that puts all values
         // before all queues would show.
         put(root, "a", queue({Variant(int64(1)), queue({Variant(int64(2))}), text("s")}));
     },
     true},
};

}  // namespace nested

TEST_P(ArchiveRoundTripTest, NestedQueuesComeBackAsQueues) {
    const FormatCase& format = GetParam();
    for (const nested::Case& c : nested::kCases) {
        // Skips "ValuesBesideQueues" for Binary; the other cases run in every format.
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
        // Unlike in the test above, the namespace entry has been removed by now. The document must
        // still be the same, so the declaration follows from the flag and not from the list.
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
    // The object is the root of the document here and not an entry of a list, so its name takes
    // the place of "Tree".
    ASSERT_TRUE(writer->saveObject("TestItem", source));

    stream.seek(0, IStream::kSeekSet);
    auto reader = format.make(&stream);
    reader->flags = format.flags;
    TestItem target;
    // No class needs to be allowed: the caller supplies the target, and this item holds no further
    // object that the archive would have to create.
    ASSERT_TRUE(reader->loadObject("TestItem", target, AllowedClasses()));
    EXPECT_TRUE(target.equals(source));
}

TEST_P(ArchiveRoundTripTest, FailingStreamFailsTheSave) {
    const FormatCase& format = GetParam();
    auto tree = adopt(makeTree(format.plainQueueValues));
    // The stream fills up at the first byte, near the start and further into the document. In the
    // binary format the eight-byte start and the root name "Tree" with its length take 13 bytes,
    // so 10 ends within them.
    for (int32 room : {0, 10, 100}) {
        TestStream stream;
        stream.room = room;
        EXPECT_FALSE(save(format, stream, *tree.get())) << room << " bytes of room";
    }
}

TEST_P(ArchiveRoundTripTest, NestingIsLimited) {
    const FormatCase& format = GetParam();
    // The limit itself is still allowed, both for saving and for loading; one level more is
    // refused when saving, so no document is written that could not be read back.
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
    // The flags are 0, so the list only borrows itself and its reference count does not rise.
    // Saving follows the entry from level to level until the depth limit stops it.
    loop->setObject("self", loop.get(), 0);
    MemoryStream endless;
    EXPECT_FALSE(save(format, endless, *loop.get()));
    // Takes out the entry that points back to the list before the list itself is released.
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
        // Exact for the inner list only: the outer one gets four more entries below. The case
        // names give the steps: 12 entries fit in the list itself and the first block takes 15
        // more, up to 27.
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
        // Both lists use the same names but different types of value, so that a mix-up between
        // them would be noticed.
        for (int i = 0; i < c.size; i++) {
            built->setInt(nameOf(i), i);
            inner->setString(nameOf(i), String::fromUTF8(("value " + std::to_string(i)).c_str()));
        }
        built->setString(MutableCString("Grüße"), String::fromUTF8("Köln"));
        built->setFloat(MutableCString("日本"), 0.25);
        built->setObject("inner", inner, IAttributeList::kTakeOver);
        // Three lists under one name, each with every seventh entry. The value k * 10 + i tells
        // them apart: with size 27 the second list holds 1, 71, 141 and 211. With size 0 all three
        // are empty and still have to come back.
        for (int i = 0; i < 3; i++) {
            auto* queued = new Attributes;
            for (int k = 0; k < c.size; k += 7)
                queued->setInt(nameOf(k), k * 10 + i);
            built->queueObject("queued", queued, IAttributeList::kTakeOver);
        }
        if (c.removeEach)
            for (int i = 0; i < c.size; i += c.removeEach) {
                // Starts with entry 0, so the first place in the storage is emptied too. With 13
                // entries and a step of 13 only "n0" goes and 12 remain.
                ASSERT_TRUE(built->removeAttribute(nameOf(i)));
                ASSERT_TRUE(inner->removeAttribute(nameOf(i)));
            }
        // Without a copy, tree and built are the same list. That is why built may be emptied below
        // only in the copied cases.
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
        // The number taken out is the size divided by the step, rounded up because entry 0 counts:
        // 300 by 3 removes 100 and leaves 200, 13 by 13 removes 1 and leaves 12.
        int expected = c.size - (c.removeEach ? (c.size + c.removeEach - 1) / c.removeEach : 0);
        // The four others are the two names outside ASCII, "inner" and "queued"; the three queued
        // lists count as one attribute.
        EXPECT_EQ(loaded->countAttributes(), expected + 4);
        EXPECT_EQ(toUTF8(loaded->getString(MutableCString("Grüße"))), "Köln");
        Attributes* innerLoaded = loaded->getAttributes("inner");
        ASSERT_NE(innerLoaded, nullptr);
        EXPECT_EQ(innerLoaded->countAttributes(), expected);
    }
}

// Queues of every kind of value in the form stored files and peers have: ints, floats and
// strings (where the format writes them straight into a queue), objects the queue owns, shares
// and borrows, lists and queues inside queues, empty queues and queues of 0 to 300 values, a
// PersistentAttributes list, and a queue saved as a document of its own ("count" and the
// "items" of Attribute records). The documents in tests/data/queues were written before queues
// held bare values: each format writes the same bytes now, and reads them back to the same.
namespace savedqueues {

using nested::item;
using nested::queue;

Variant textOf(const char* utf8) {
    String string = String::fromUTF8(utf8);
    Variant value(string);
    value.share();
    return value;
}

// The objects a tree shares or borrows: they outlive the tree.
struct Kept {
    TestItem shared{"shared", 2, -1.5};
    TestItem borrowed{"borrowed", 3, 0.25};
};

// The result is compared byte for byte with stored documents, so any change to a name, a value or
// the order here makes those files differ. The caller adopts the list and must keep the Kept
// objects alive for as long as it exists.
Attributes* makeTree(Kept& kept, bool plainQueueValues) {
    auto* root = new Attributes;
    // The three ways to hold an object: the queue takes over the reference it is given, adds one
    // of its own, or adds none. The test checks the counts once the tree is gone.
    root->queueObject("objects", new TestItem("owned", 1, 2.5), IAttributeList::kTakeOver);
    root->queueObject("objects", &kept.shared, IAttributeList::kShare);
    root->queueObject("objects", &kept.borrowed, 0);
    auto* list = new Attributes;
    list->setInt("level", 2);
    list->setString("title", String::fromUTF8("Grüße"));
    root->queueObject("objects", list, IAttributeList::kTakeOver);
    root->setAttribute("nested",
                       queue({queue({Variant(int64(1)), textOf("x"), Variant(0.25)}), queue({}),
                                queue({queue({item("deep", 4)}), queue({})})}),
                       IAttributeList::kTakeOver);
    root->setAttribute("empty", queue({}), IAttributeList::kTakeOver);
    auto* persistent = new PersistentAttributes;
    persistent->setInt("a", 1);
    persistent->setString("b.name", String::fromUTF8("text"));
    root->setObject("persistent", persistent, IAttributeList::kTakeOver);
    if (plainQueueValues) {
        // Fills "ints1", "ints13" and "ints300". The values run -1000, 6919, 14838 and so on up to
        // 2366781, so they cover both signs and different lengths.
        for (int size : {1, 13, 300})
            for (int i = 0; i < size; i++)
                root->queueAttribute(MutableCString(("ints" + std::to_string(size)).c_str()),
                                     Variant(int64(i) * 7919 - 1000), 0);
        for (double value : {2.5, -0.1, 1.7976931348623157e308, -0.125})
            root->queueAttribute("floats", Variant(value), 0);
        for (const char* text : {"text", "Grüße aus Köln € 𝄞", "a<b & \"c\"", ""})
            root->queueAttribute("strings", Variant(String::fromUTF8(text)), 0);
    }
    return root;
}

// A queue saved as a whole document: its values are written as the "value" of Attribute
// records, so a queue among them is one of a list.
AttributeQueue* makeQueue(bool plainQueueValues) {
    auto* saved = new AttributeQueue;
    saved->addValue(Variant(int64(-7)), 0);
    saved->addValue(Variant(0.5), 0);
    saved->addValue(Variant(String::fromUTF8("Köln")), 0);
    saved->addValue(item("item", 9), IAttributeList::kTakeOver);
    // A format without plain values gets an item in their place. The text "inner" stays in both
    // versions because it lies one queue deeper, and both have two elements, which the test counts
    // on.
    saved->addValue(plainQueueValues ? queue({Variant(int64(1)), queue({textOf("inner")})})
                                     : queue({item("queued", 1), queue({textOf("inner")})}),
                    IAttributeList::kTakeOver);
    return saved;
}

// The path is made of the format name and the kind, such as "Xml.tree" or "Binary.queue". A
// missing file is noted as a failure but does not stop the test: the comparison then goes on with
// an empty string. Binary mode keeps line ends as they are stored.
std::string dataFile(const char* format, const char* kind) {
    std::ifstream file(
        std::filesystem::path(TESSALY_DATA_DIR) / "queues" / (std::string(format) + "." + kind),
        std::ios::binary);
    EXPECT_TRUE(file.good()) << "missing " << format << "." << kind;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

MemoryStream* streamOf(const std::string& bytes) {
    auto* stream = new MemoryStream;
    stream->write(bytes.data(), int32(bytes.size()));
    // load() rewinds by itself, but the reader of the whole queue below starts where the stream
    // stands, so it has to stand at the beginning.
    stream->seek(0, IStream::kSeekSet);
    return stream;
}

}  // namespace savedqueues

TEST_P(ArchiveRoundTripTest, StoredQueuesReadAndWriteAsBefore) {
    const FormatCase& format = GetParam();
    // Declared outside the block that holds the tree, so that the counts can be checked after the
    // tree has been released.
    savedqueues::Kept kept;
    {
        auto tree = adopt(savedqueues::makeTree(kept, format.plainQueueValues));
        MemoryStream stream;
        ASSERT_TRUE(save(format, stream, *tree.get()));
        std::string stored = savedqueues::dataFile(format.name, "tree");
        EXPECT_EQ(bytesOf(stream), stored) << "the tree is written as before";

        auto storedStream = adopt(savedqueues::streamOf(stored));
        auto loaded = adopt(new Attributes);
        ASSERT_TRUE(load(format, *storedStream.get(), *loaded.get()));
        if (format.flags & Archive::kDeclareNamespace)
            loaded->removeAttribute("xmlns:x");
        // Done only after the tree was saved and compared with the stored bytes; from here on it
        // serves as the expected result of the load.
        if (std::string(format.name).starts_with("Xml"))
            tree->removeAttribute("empty");  // XML writes no element for an empty queue of a list
        // The JSON formats keep the entries of the persistent list, not its class.
        Attributes* persistent = loaded->getAttributes("persistent");
        ASSERT_NE(persistent, nullptr);
        EXPECT_EQ(persistent->getInt("a"), 1);
        EXPECT_EQ(toUTF8(persistent->getString("b.name")), "text");
        // A copy, because the persistent list has to be left out of the comparison while the
        // loaded tree stays complete for the second save.
        auto compared = adopt(new Attributes(*loaded.get()));
        compared->removeAttribute("persistent");
        tree->removeAttribute("persistent");
        EXPECT_TRUE(sameTree(*tree.get(), *compared.get()));
        MemoryStream again;
        // For XML the loaded tree has no "empty" entry any more. The bytes are the same all the
        // same, because that queue was never written.
        ASSERT_TRUE(save(format, again, *loaded.get()));
        EXPECT_EQ(bytesOf(again), stored) << "the stored tree reads back to the same bytes";
    }
    // The 1 is the reference each object started with. A higher count would mean that the tree
    // kept a reference, a lower one that it released an object it only borrowed.
    EXPECT_EQ(kept.shared.getRetainCount(), 1u) << "the tree let go of what it shared";
    EXPECT_EQ(kept.borrowed.getRetainCount(), 1u) << "a borrowed object was never released";

    auto queue = adopt(savedqueues::makeQueue(format.plainQueueValues));
    MemoryStream stream;
    auto writer = format.make(&stream);
    writer->flags = format.flags;
    ASSERT_TRUE(writer->saveObject("Queue", *queue.get()));
    std::string stored = savedqueues::dataFile(format.name, "queue");
    EXPECT_EQ(bytesOf(stream), stored) << "the queue is written as before";

    auto storedStream = adopt(savedqueues::streamOf(stored));
    auto reader = format.make(storedStream.get());
    reader->flags = format.flags;
    auto loaded = adopt(new AttributeQueue);
    // The queue itself is supplied here, but the fourth value is a TestItem that the archive has
    // to create, so the class must be allowed.
    ASSERT_TRUE(reader->loadObject("Queue", *loaded.get(), AllowedClasses({"TestItem"})));
    // Stops the test if the counts differ, since the lines below reach for the values 0 to 4
    // without asking again.
    ASSERT_EQ(loaded->count(), queue->count());
    EXPECT_EQ(loaded->valueAt(0).intValue(), -7);
    EXPECT_EQ(loaded->valueAt(1).floatValue(), 0.5);
    EXPECT_EQ(toUTF8(loaded->valueAt(2).asString()), "Köln");
    auto* item = nativeCast<TestItem>(loaded->valueAt(3).objectValue());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->count, 9);
    // The inner queue comes back as an object value, so it is first turned into a queue and
    // checked for null before its elements are counted.
    AttributeQueue* inner = Archive::asQueue(loaded->valueAt(4));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->count(), 2);
    MemoryStream again;
    auto rewriter = format.make(&again);
    rewriter->flags = format.flags;
    ASSERT_TRUE(rewriter->saveObject("Queue", *loaded.get()));
    EXPECT_EQ(bytesOf(again), stored) << "the stored queue reads back to the same bytes";
}

// Runs every parameterized test above once for each entry of kFormats, so a new format only needs
// an entry there and its two stored documents.
INSTANTIATE_TEST_SUITE_P(Formats, ArchiveRoundTripTest, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

}  // namespace
