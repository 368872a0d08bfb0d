// The JSON and UBJSON archives, the attribute writer and reader, and the archive base.
#include "archive_test_support.h"

#include "quorix/object/attributequeue.h"
#include "quorix/object/objectarray.h"
#include "quorix/storage/jsonarchive.h"
#include "quorix/storage/outputstorage.h"
#include "quorix/storage/xmlarchive.h"
#include "quorix/storage/binaryarchive.h"

#include <cmath>
#include <memory>
#include <thread>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

class JsonArchiveTest : public ::testing::Test {
protected:
    static std::string save(const Attributes& list, int32 flags) {
        MemoryStream stream;
        JsonArchive archive(&stream);
        archive.flags = flags;
        EXPECT_TRUE(archive.save("ignored", list));
        return bytesOf(stream);
    }
    static bool load(const std::string& text, Attributes& list, int32 flags,
                     const AllowedClasses& allowed = AllowedClasses({"TestItem"})) {
        TestStream stream(text);
        JsonArchive archive(&stream);
        archive.flags = flags;
        return archive.load("other", list, allowed);
    }
};

TEST_F(JsonArchiveTest, FormatsAndTypeIds) {
    MemoryStream stream;
    struct Case {
        std::unique_ptr<Archive> archive;
        int32 flags;
        int32 format;
        bool omits;
    };
    Case cases[] = {
        {std::make_unique<JsonArchive>(&stream), 0, Archive::kJsonFormat, true},
        {std::make_unique<JsonArchive>(&stream), Archive::kTypeIds, Archive::kJsonFormat, false},
        {std::make_unique<UBJsonArchive>(&stream), 0, Archive::kUBJsonFormat, true},
        {std::make_unique<UBJsonArchive>(&stream), Archive::kTypeIds, Archive::kUBJsonFormat, false},
        {std::make_unique<XmlArchive>(&stream), 0, Archive::kXmlFormat, false},
        {std::make_unique<XmlArchive>(&stream), 31, Archive::kXmlFormat, false},
        {std::make_unique<BinaryArchive>(&stream), 0, Archive::kBinaryFormat, false},
        {std::make_unique<BinaryArchive>(&stream), 31, Archive::kBinaryFormat, false},
    };
    for (Case& c : cases) {
        c.archive->flags = c.flags;
        EXPECT_EQ(c.archive->getFormat(), c.format);
        EXPECT_EQ(c.archive->omitsTypeIds(), c.omits) << c.format << " flags " << c.flags;
    }
}

TEST_F(JsonArchiveTest, ObjectsWithAndWithoutTypeIds) {
    auto list = adopt(new Attributes);
    list->setInt("a", 1);
    list->setObject("item", new TestItem("x", 2, 0.5), IAttributeList::kTakeOver);
    list->setString("b", String::fromUTF8("last"));

    // Without type ids an object is null and comes back as an empty value.
    std::string plain = save(*list.get(), Archive::kCompact);
    EXPECT_EQ(plain, "{\"a\": 1,\"item\": null,\"b\": \"last\"}");
    auto loaded = adopt(new Attributes);
    ASSERT_TRUE(load(plain, *loaded.get(), 0));
    Variant value;
    ASSERT_TRUE(loaded->getAttribute(value, "item"));
    EXPECT_TRUE(value.isEmpty());

    // With them, "__typeid" is the object's last member.
    std::string typed = save(*list.get(), Archive::kCompact | Archive::kTypeIds);
    EXPECT_EQ(typed,
              "{\"a\": 1,\"item\": {\"label\": \"x\",\"count\": 2,\"gain\": 0.5,\"__typeid\": \"TestItem\"},"
              "\"b\": \"last\"}");
    auto objects = adopt(new Attributes);
    ASSERT_TRUE(load(typed, *objects.get(), Archive::kTypeIds));
    auto* item = nativeCast<TestItem>(objects->getObject("item"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(toUTF8(item->label), "x");

    // Read without type ids: the nested list still holds "__typeid".
    auto lists = adopt(new Attributes);
    ASSERT_TRUE(load(typed, *lists.get(), 0));
    ASSERT_NE(lists->getAttributes("item"), nullptr);
    EXPECT_EQ(toUTF8(lists->getAttributes("item")->getString("__typeid")), "TestItem");

    // Without line breaks only when compact.
    EXPECT_EQ(plain.find('\n'), std::string::npos);
    EXPECT_NE(save(*list.get(), 0).find("\r\n"), std::string::npos);
}

// "__typeid" lets a document choose a class: only allowed classes are created; any other name
// leaves an empty object value, as an unknown class does, and the load still succeeds.
TEST_F(JsonArchiveTest, TypeIdsCreateOnlyAllowedClasses) {
    std::string text =
        "{\"allowed\":{\"label\":\"a\",\"__typeid\":\"TestItem\"},"
        "\"forbidden\":{\"label\":\"f\",\"__typeid\":\"ForbiddenItem\"},"
        "\"unknown\":{\"__typeid\":\"NoSuchClass\"},"
        "\"refused\":{\"refuse\":1,\"__typeid\":\"TestItem\"},"
        "\"plain\":{\"x\":1},"
        "\"queue\":[{\"__typeid\":\"ForbiddenItem\"},{\"label\":\"q\",\"__typeid\":\"TestItem\"},{\"y\":2},3],"
        "\"nested\":[[{\"label\":\"n\",\"__typeid\":\"TestItem\"}],{\"inner\":{\"label\":\"i\",\"__typeid\":\"TestItem\"}}]"
        "}";
    int created = ForbiddenItem::created;
    auto loaded = adopt(new Attributes);
    ASSERT_TRUE(load(text, *loaded.get(), Archive::kTypeIds));
    EXPECT_EQ(ForbiddenItem::created, created);

    EXPECT_NE(nativeCast<TestItem>(loaded->getObject("allowed")), nullptr);
    for (const char* name : {"forbidden", "unknown", "refused"}) {
        Variant value;
        ASSERT_TRUE(loaded->getAttribute(value, name)) << name;
        EXPECT_TRUE(value.isObject()) << name;
        EXPECT_EQ(value.objectValue(), nullptr) << name;
    }
    EXPECT_NE(loaded->getAttributes("plain"), nullptr);

    auto* queue = Archive::asQueue(*std::make_unique<Variant>(loaded->getObject("queue")));
    ASSERT_NE(queue, nullptr);
    ASSERT_EQ(queue->count(), 4);
    EXPECT_EQ(queue->valueAt(0).objectValue(), nullptr);
    EXPECT_NE(nativeCast<TestItem>(queue->valueAt(1).objectValue()), nullptr);
    EXPECT_NE(Archive::asAttributes(queue->valueAt(2)), nullptr);
    EXPECT_EQ(queue->valueAt(3).asLargeInt(), 3);
    // Inside a queue in a queue, and inside a list in a queue.
    auto* nested = Archive::asQueue(*std::make_unique<Variant>(loaded->getObject("nested")));
    ASSERT_NE(nested, nullptr);
    ASSERT_EQ(nested->count(), 2);
    auto* inner = Archive::asQueue(nested->valueAt(0));
    ASSERT_NE(inner, nullptr);
    ASSERT_EQ(inner->count(), 1);
    auto* deep = nativeCast<TestItem>(inner->valueAt(0).objectValue());
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(toUTF8(deep->label), "n");
    Attributes* holder = Archive::asAttributes(nested->valueAt(1));
    ASSERT_NE(holder, nullptr);
    auto* held = nativeCast<TestItem>(holder->getObject("inner"));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(toUTF8(held->label), "i");

    auto withBase = adopt(new Attributes);
    ASSERT_TRUE(load(text, *withBase.get(), Archive::kTypeIds, AllowedClasses(&TestItem::metaClass)));
    EXPECT_NE(nativeCast<ForbiddenItem>(withBase->getObject("forbidden")), nullptr);
}

TEST_F(JsonArchiveTest, DocumentShapes) {
    struct Case {
        const char* text;
        bool parses;
        const char* check;  // "name=value" of the root list after loading
    } const cases[] = {
        {"[1,2]", true, ""},                 // a root array: the queue under the empty name
        {"{\"a\":1,\"a\":2}", true, "a=2"},  // the later member wins
        {"5", false, nullptr},               // no object or array: refused, nothing read
        {"{\"a\":1,\"b\":", false, "a=1"},   // what was read before the error stays
        {"{\"t\":true,\"n\":null}", true, "t=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto loaded = adopt(new Attributes);
        EXPECT_EQ(load(c.text, *loaded.get(), 0), c.parses);
        if (!c.check) {
            EXPECT_TRUE(loaded->isEmpty());
        } else if (c.check[0] == 0) {
            AttributeQueue* queue = Archive::asQueue(*std::make_unique<Variant>(loaded->getObject("")));
            ASSERT_NE(queue, nullptr);
            EXPECT_EQ(queue->count(), 2);
        } else {
            std::string check = c.check;
            std::string name = check.substr(0, check.find('='));
            EXPECT_EQ(loaded->getInt(name.c_str()), std::stoi(check.substr(check.find('=') + 1)));
        }
    }
}

// A tree of the size a session synchronises, with lists longer than a list object holds in
// itself, queues of lists, queues in queues, an object with its type id and every kind of
// value, comes back entry by entry in its order; a repeated member of a long list replaces the
// first in its place.
TEST_F(JsonArchiveTest, LargeTreeComesBackInItsOrder) {
    auto tree = adopt(new Attributes);
    tree->setString("id", String::fromUTF8("Synchronize"));
    for (int c = 0; c < 16; c++) {
        auto channel = adopt(new Attributes);
        channel->setString("name", String::fromUTF8(("Channel " + std::to_string(c)).c_str()));
        channel->setBool("selected", c == 3);
        for (int p = 0; p < 40; p++) {
            auto parameter = adopt(new Attributes);
            parameter->setString("name", String::fromUTF8(("param" + std::to_string(p)).c_str()));
            parameter->setFloat("value", (c * 40 + p) / 65536.0);
            parameter->setFloat("min", -144.0);
            parameter->setInt("flags", 0x140 | (p & 7));
            parameter->setString("text", String::fromUTF8((std::to_string(c * p) + ".5 dB").c_str()));
            channel->queueObject("params", parameter.detach(), IAttributeList::kTakeOver);
        }
        tree->queueObject("channels", channel.detach(), IAttributeList::kTakeOver);
    }
    auto wide = adopt(new Attributes);
    for (int i = 0; i < 300; i++)
        wide->setInt(MutableCString(("n" + std::to_string(i)).c_str()), i * 7);
    tree->setObject("wide", wide.detach(), IAttributeList::kTakeOver);
    // [[1, "two"], [3, [4]]]
    auto first = adopt(new AttributeQueue);
    first->addValue(Variant(int64(1)), 0);
    first->addValue(Variant(String::fromUTF8("two")), 0);
    auto innermost = adopt(new AttributeQueue);
    innermost->addValue(Variant(int64(4)), 0);
    auto second = adopt(new AttributeQueue);
    second->addValue(Variant(int64(3)), 0);
    second->addValue(Variant(objectValue(innermost.detach())), IAttributeList::kTakeOver);
    auto nested = adopt(new AttributeQueue);
    nested->addValue(Variant(objectValue(first.detach())), IAttributeList::kTakeOver);
    nested->addValue(Variant(objectValue(second.detach())), IAttributeList::kTakeOver);
    tree->setObject("nested", nested.detach(), IAttributeList::kTakeOver);
    tree->setObject("item", new TestItem("x", 2, 0.25), IAttributeList::kTakeOver);
    tree->setAttribute("empty", Variant(), 0);
    tree->setInt("last", -1);

    for (int32 flags : {int32(Archive::kCompact | Archive::kTypeIds), int32(Archive::kTypeIds)}) {
        SCOPED_TRACE(flags);
        std::string text = save(*tree.get(), flags);
        auto loaded = adopt(new Attributes);
        ASSERT_TRUE(load(text, *loaded.get(), Archive::kTypeIds));
        EXPECT_TRUE(sameTree(*tree.get(), *loaded.get()));
    }

    std::string repeated = "{";
    for (int i = 0; i < 40; i++)
        repeated += "\"n" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    repeated += "\"n25\":-25}";
    auto loaded = adopt(new Attributes);
    ASSERT_TRUE(load(repeated, *loaded.get(), 0));
    ASSERT_EQ(loaded->countAttributes(), 40);
    EXPECT_STREQ(loaded->getAttributeAt(25)->getName().text(), "n25");
    EXPECT_EQ(loaded->getAttributeAt(25)->getValue().asLargeInt(), -25);
    EXPECT_EQ(loaded->getAttributeAt(39)->getValue().asLargeInt(), 39);
}

// The entries of a list as "name=value,...", nested lists in braces, queues in brackets.
std::string describeList(const Attributes& list);

std::string describeValue(const Variant& value) {
    if (Attributes* nested = Archive::asAttributes(value))
        return "{" + describeList(*nested) + "}";
    if (AttributeQueue* queue = Archive::asQueue(value)) {
        std::string text = "[";
        for (int32 i = 0; i < queue->count(); i++)
            text += (text.size() > 1 ? "," : "") + describeValue(queue->valueAt(i));
        return text + "]";
    }
    String text;
    value.toString(text);
    return std::string(MutableCString(text, Encoding::kUTF8).text());
}

std::string describeList(const Attributes& list) {
    std::string text;
    for (int32 i = 0, count = const_cast<Attributes&>(list).countAttributes(); i < count; i++) {
        AttributeEntry* entry = list.getAttributeAt(i);
        text += (i ? "," : "") + std::string(entry->getName().text()) + "=" + describeValue(entry->getValue());
    }
    return text;
}

// A member whose name came before replaces the value of the first entry of that name in its
// place (a value by a list or a queue and back), in short lists and in lists of any length,
// the root and nested ones alike.
TEST_F(JsonArchiveTest, ARepeatedMemberReplacesTheFirstInItsPlace) {
    struct Case {
        std::string json;
        std::string expected;
    };
    std::vector<Case> cases = {
        {R"({"a":1,"b":2,"a":3})", "a=3,b=2"},
        {R"({"a":{"x":1},"b":2,"a":[5,6]})", "a=[5,6],b=2"},
        {R"({"a":[1],"a":7,"b":{"y":1,"y":2}})", "a=7,b={y=2}"},
        {R"({"":1,"b":2,"":3})", "=3,b=2"},
    };
    // Lists around the length from which the reader finds names by an index, with repeats of
    // the first, a middle and the last name, a new name after them, and a repeat of it.
    for (int length : {15, 16, 17, 40, 300}) {
        for (bool nested : {false, true}) {
            std::string members, expected;
            for (int i = 0; i < length; i++) {
                const std::string key = "k" + std::to_string(i);
                members += "\"" + key + "\":" + std::to_string(i) + ",";
                const int value = i == 0 ? -1 : i == length / 2 ? -2 : i;
                expected += (i ? "," : "") + key + "=" + (i == length - 1 ? "{z=1}" : std::to_string(value));
            }
            members += "\"k0\":-1,\"k" + std::to_string(length / 2) + "\":-2,\"k" + std::to_string(length - 1) +
                       "\":{\"z\":1},\"new\":1,\"new\":2";
            expected += ",new=2";
            if (nested)
                cases.push_back({"{\"before\":0,\"o\":{" + members + "},\"after\":1}",
                                 "before=0,o={" + expected + "},after=1"});
            else
                cases.push_back({"{" + members + "}", expected});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json.substr(0, 80));
        auto loaded = adopt(new Attributes);
        ASSERT_TRUE(load(c.json, *loaded.get(), 0));
        EXPECT_EQ(describeList(*loaded.get()), c.expected);
    }
}

// The entries of a list with the kind of each value: "name=i:1", "b:1" (a boolean), "f:0.5",
// "s:text", "null"; nested lists in braces, queues in brackets.
std::string describeTyped(const Attributes& list);

std::string describeTypedValue(const Variant& value) {
    if (Attributes* nested = Archive::asAttributes(value))
        return "{" + describeTyped(*nested) + "}";
    if (AttributeQueue* queue = Archive::asQueue(value)) {
        std::string text = "[";
        for (int32 i = 0; i < queue->count(); i++)
            text += (text.size() > 1 ? "," : "") + describeTypedValue(queue->valueAt(i));
        return text + "]";
    }
    if (value.isObject())
        return "object";
    if (value.getKind() == Variant::kEmpty)
        return "null";
    String text;
    value.toString(text);
    const char* kind = value.isString() ? "s:" : value.isFloat() ? "f:" : value.isBoolValue() ? "b:" : "i:";
    return kind + std::string(MutableCString(text, Encoding::kUTF8).text());
}

std::string describeTyped(const Attributes& list) {
    std::string text;
    for (int32 i = 0, count = const_cast<Attributes&>(list).countAttributes(); i < count; i++) {
        AttributeEntry* entry = list.getAttributeAt(i);
        text += (i ? "," : "") + std::string(entry->getName().text()) + "=" + describeTypedValue(entry->getValue());
    }
    return text;
}

// A document read by the reader from its 8-bit events (the archives' and messages' route) gives
// the tree that the string-object events give, for JSON and UBJSON: every kind of value
// (booleans stay booleans), texts longer than those the reader remembers, names the program
// does not know (also ones that differ only in their middle bytes), non-ASCII names and
// texts, an escaped NUL, repeated members, lists of 0 to 300 entries around the steps of
// their storage, nested lists and queues, root arrays, and the refusals of the limits.
TEST_F(JsonArchiveTest, EventsOfTextGiveTheTreeOfStringEvents) {
    struct Case {
        std::string name;
        std::string json;
        int64 entryLimit = 0;
    };
    std::vector<Case> cases = {
        {"every kind", R"({"i":-7,"f":0.25,"s":"text","t":true,"n":false,"z":null,"e":"","big":9007199254740993})"},
        {"long and repeated texts",
         "{\"a\":\"" + std::string(47, 'x') + "\",\"b\":\"" + std::string(48, 'x') + "\",\"c\":\"" +
             std::string(300, 'y') + "\",\"q\":[\"u\",\"u\",\"" + std::string(48, 'x') + "\",\"u\"]}"},
        {"unknown names", R"({"aaaaaaaaXbbbbbbbbb":1,"aaaaaaaaYbbbbbbbbb":2,"n1":{"x9":1},"n2":{"x9":2,"x8":3}})"},
        {"long unknown name", "{\"" + std::string(70, 'k') + "\":1,\"" + std::string(71, 'k') + "\":2}"},
        {"non-ASCII", "{\"gr\\u00fc\\u00dfe\":\"\\u00e9t\\u00e9 \\ud83c\\udfb5\",\"\xE2\x82\xAC\":\"\xE2\x82\xAC 5\"}"},
        {"escaped NUL", R"({"a\u0000b":"x\u0000y","c":"\u0000"})"},
        {"repeats", R"({"a":1,"b":{"c":2},"a":"s","b":[1,true],"a":{}})"},
        {"nested", R"({"l":{"m":{"n":[[1,2],[],{"o":[{"p":null}]}]}},"q":[]})"},
        {"names at one place that differ in one byte",
         R"({"q":[{"abcd":1},{"abce":2},{"xbcd":3},{"ab":4},{"ac":5},{"abc":6},{"axc":7},{"abx":8},)"
         R"({"abcdefg":9},{"abcxefg":10},{"abcdefx":11},{"a":12},{"b":13},{"abcdefgh":14},{"abcdefgx":15}],)"
         R"("t":["abcd","abce","xbcd","ab","ac","abc","axc","abx","abcdefg","abcxefg","abcdefx","abcd"]})"},
        {"root array", R"([1,"two",{"three":3},[4]])"},
        {"empty", "{}"},
        {"entry limit", R"({"a":1,"b":{"c":2,"d":3},"e":[4,5]})", 4},
    };
    for (int length : {0, 1, 11, 12, 13, 16, 17, 28, 29, 60, 300}) {
        std::string members;
        for (int i = 0; i < length; i++)
            members += (i ? ",\"" : "\"") + std::string(i % 3 ? "name" : "k") + std::to_string(i) + "\":" +
                       (i % 2 ? "\"v" + std::to_string(i % 5) + "\"" : std::to_string(i));
        cases.push_back({"list of " + std::to_string(length), "{\"o\":{" + members + "},\"r\":[{" + members + "}]}"});
    }
    // Lists nested deeper than the levels whose names the reader remembers, with members before
    // and after the nested list.
    std::string deep = "{\"leaf\":\"end\"}";
    for (int level = 0; level < 12; level++)
        deep = "{\"a" + std::to_string(level) + "\":1,\"s\":\"t\",\"in\":" + deep + ",\"z\":[2]}";
    cases.push_back({"deeper than the remembered levels", deep});
    auto readWith = [](const std::string& bytes, bool binary, bool events, int64 limit, bool& ok) {
        auto list = adopt(new Attributes);
        auto reader = adopt(new JsonAttributeReader(list.get(), false));
        reader->setEntryLimit(limit);
        TestStream stream(bytes);
        tresult result;
        if (events)
            result = binary ? UBJsonParseEvents(&stream, reader->asJsonEvents())
                            : JsonParseEvents(&stream, reader->asJsonEvents());
        else
            result = binary ? UBJsonParse(&stream, reader->asJsonHandler())
                            : JsonParse(&stream, reader->asJsonHandler());
        ok = result == kResultOk && !reader->hasFailed();
        return describeTyped(*list.get());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The UBJSON form of the same document, written from the tree the JSON text gives.
        auto tree = adopt(new Attributes);
        {
            auto reader = adopt(new JsonAttributeReader(tree.get(), false));
            TestStream stream(c.json);
            ASSERT_EQ(JsonParse(&stream, reader->asJsonHandler()), kResultOk);
        }
        MemoryStream binary;
        UBJsonArchive writer(&binary);
        writer.flags = UBJsonArchive::kDoublePrecision;
        ASSERT_TRUE(writer.save(CString(), *tree.get()));
        const bool rootArray = c.json[0] == '[';
        for (bool isBinary : {false, true}) {
            if (isBinary && rootArray)
                continue;  // written back, a root array is a member of the root object
            SCOPED_TRACE(isBinary ? "UBJSON" : "JSON");
            const std::string bytes = isBinary ? bytesOf(binary) : c.json;
            bool handlerOk = false;
            bool eventsOk = false;
            const std::string expected = readWith(bytes, isBinary, false, c.entryLimit, handlerOk);
            // Twice: the second time the reader finds the texts and names it met.
            for (int pass = 0; pass < 2; pass++) {
                EXPECT_EQ(readWith(bytes, isBinary, true, c.entryLimit, eventsOk), expected);
                EXPECT_EQ(eventsOk, handlerOk);
            }
            EXPECT_EQ(handlerOk, c.entryLimit == 0);
        }
    }
    // Names and texts that are no well-formed UTF-8 (a stray byte, a cut sequence, an overlong
    // form, an encoded surrogate) read as the string events read them.
    for (const std::string& bad :
         {std::string("\xFF"), std::string("a\xC3"), std::string("\xC0\x80z"), std::string("\xED\xA0\x80")}) {
        const std::string name = "k" + bad;
        for (bool isBinary : {false, true}) {
            const std::string bytes = isBinary ? "{i" + std::string(1, char(name.size())) + name + "Si" +
                                                     std::string(1, char(bad.size())) + bad + "}"
                                               : "{\"" + name + "\":\"" + bad + "\"}";
            SCOPED_TRACE(testing::PrintToString(bytes));
            bool handlerOk = false;
            bool eventsOk = false;
            const std::string expected = readWith(bytes, isBinary, false, 0, handlerOk);
            EXPECT_EQ(readWith(bytes, isBinary, true, 0, eventsOk), expected);
            EXPECT_EQ(eventsOk, handlerOk);
        }
    }
}

// The lists and queues that the writers write as objects and arrays: lists and queues of the
// classes themselves and of derived classes, nothing else.
TEST_F(JsonArchiveTest, ListsAndQueuesAreFoundByClass) {
    auto list = adopt(new Attributes);
    auto persistent = adopt(new PersistentAttributes);
    auto queue = adopt(new AttributeQueue);
    auto item = adopt(new TestItem("item", 1, 0.5));
    auto array = adopt(new ObjectArray);
    struct Case {
        const char* name;
        Variant value;
        Object* list;
        Object* queue;
    } const cases[] = {
        {"list", Variant(list->asObject()), list.get(), nullptr},
        {"derived list", Variant(persistent->asObject()), persistent.get(), nullptr},
        {"queue", Variant(queue->asObject()), nullptr, queue.get()},
        {"other object", Variant(item->asObject()), nullptr, nullptr},
        {"other container", Variant(array->asObject()), nullptr, nullptr},
        {"null object", Variant(static_cast<IUnknown*>(nullptr)), nullptr, nullptr},
        {"string", Variant(String::fromUTF8("x")), nullptr, nullptr},
        {"number", Variant(int64(3)), nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(static_cast<Object*>(Archive::asAttributes(c.value)), c.list);
        EXPECT_EQ(static_cast<Object*>(Archive::asQueue(c.value)), c.queue);
    }
}

// Passes the string events on to a writer and answers no interface, so that the attribute
// writer names each list and value as it does for any IJsonHandler.
class StringEventsOnly final : public IJsonHandler {
public:
    explicit StringEventsOnly(IJsonHandler* target) : target(target) {}
    tresult queryInterface(const UID&, void** object) override {
        *object = nullptr;
        return kNoInterface;
    }
    uint32 retain() override { return 1; }
    uint32 release() override { return 1; }
    bool beginObject(const String& name) override { return target->beginObject(name); }
    bool endObject(const String& name) override { return target->endObject(name); }
    bool beginArray(const String& name) override { return target->beginArray(name); }
    bool endArray(const String& name) override { return target->endArray(name); }
    bool setValue(const char* name, const Variant& value) override { return target->setValue(name, value); }
    bool setValue(const String& name, const Variant& value) override { return target->setValue(name, value); }

private:
    IJsonHandler* target;
};

// Lists, queues and values whose names are ASCII of every length, beyond ASCII and no
// well-formed UTF-8 are written by the JSON and UBJSON writers as through the string events.
TEST_F(JsonArchiveTest, WriterGivesTheTextOfTheStringEvents) {
    auto tree = adopt(new Attributes);
    const char* const names[] = {"a", "fifteen_letters", "sixteen_letters_", "a name of more than sixteen bytes",
                                 "gr\xC3\xBC\xC3\x9F\x65", "\xE2\x82\xAC", "bad\xFF", "cut\xC3"};
    for (const char* name : names) {
        MutableCString key(name);
        auto* list = new Attributes;
        list->setInt(key, 1);
        list->setString("s", String::fromUTF8("t"));
        auto* inner = new Attributes;
        inner->setFloat(key, 0.5);
        list->setObject(key, inner, IAttributeList::kTakeOver);
        list->queueAttribute(key, Variant(int64(2)), 0);
        auto* queued = new Attributes;
        queued->setBool(key, true);
        list->queueObject(key, queued, IAttributeList::kTakeOver);
        tree->setObject(key, list, IAttributeList::kTakeOver);
        tree->queueObject("q", new Attributes(*list), IAttributeList::kTakeOver);
    }
    struct Format {
        const char* name;
        IJsonHandler* (*make)(IStream*, int);
        int flags;
    } const formats[] = {
        {"JSON", JsonStringify, 0},
        {"compact JSON", JsonStringify, JsonFlags::kCompact},
        {"UBJSON", UBJsonWrite, UBJsonFlags::kDoublePrecision},
    };
    for (const Format& format : formats) {
        SCOPED_TRACE(format.name);
        auto write = [&](bool stringEvents) {
            MemoryStream stream;
            {
                auto writer = adopt(format.make(&stream, format.flags));
                StringEventsOnly forward(writer.get());
                IJsonHandler* handler = stringEvents ? static_cast<IJsonHandler*>(&forward) : writer.get();
                EXPECT_TRUE(JsonAttributeWriter(nullptr, handler).writeDocument(*tree.get()));
            }
            return bytesOf(stream);
        };
        const std::string expected = write(true);
        EXPECT_GT(expected.size(), 400u);
        EXPECT_EQ(write(false), expected);
    }
}

// Archives and messages read through the text events: a boolean read comes back as a boolean
// when written again, a malformed text fails with the offset of its fault, and a string taken
// from a list and changed leaves the next document's equal text as it was.
TEST_F(JsonArchiveTest, ArchiveReadsKeepBooleansFaultsAndTexts) {
    const std::string text = R"({"on":true,"off":false,"unit":"gain.db"})";
    auto list = adopt(new Attributes);
    ASSERT_TRUE(load(text, *list.get(), 0));
    EXPECT_EQ(save(*list.get(), Archive::kCompact), R"({"on": true,"off": false,"unit": "gain.db"})");

    String unit;
    ASSERT_TRUE(list->getString("unit", unit));
    unit.appendASCII("!");
    auto again = adopt(new Attributes);
    ASSERT_TRUE(load(text, *again.get(), 0));
    EXPECT_EQ(again->getString("unit"), String::fromASCII("gain.db"));
    EXPECT_EQ(list->getString("unit"), String::fromASCII("gain.db"));

    // Read into a list that holds entries already: a name it holds is replaced in its place.
    auto filled = adopt(new Attributes);
    filled->setInt("x", 1);
    filled->setInt("on", 0);
    ASSERT_TRUE(load(text, *filled.get(), 0));
    EXPECT_EQ(describeTyped(*filled.get()), "x=i:1,on=b:1,off=b:0,unit=s:gain.db");

    const std::string malformed = R"({"a":1,"b":})";
    TestStream broken(malformed);
    JsonArchive archive(&broken);
    auto partial = adopt(new Attributes);
    EXPECT_FALSE(archive.load("doc", *partial.get(), AllowedClasses()));
    EXPECT_EQ(archive.getError().code, Error::kMalformed);
    auto byStrings = adopt(new Attributes);
    auto reader = adopt(new JsonAttributeReader(byStrings.get(), false));
    TestStream same(malformed);
    EXPECT_NE(JsonParse(&same, reader->asJsonHandler()), kResultOk);
    EXPECT_EQ(archive.getError().offset, reader->getError().offset);
    EXPECT_EQ(archive.getError().offset, 12);
}

// Names, texts and entries taken out of a document read from text stay whole after the
// document has gone and many documents of other names and texts have been read since.
TEST_F(JsonArchiveTest, ValuesTakenOutOutliveTheirDocument) {
    auto document = [](int n) {
        std::string text = "{";
        for (int i = 0; i < 40; i++)
            text += (i ? ",\"" : "\"") + std::string("unknown.name.") + std::to_string(n * 40 + i) + "\":\"text " +
                    std::to_string(n * 40 + i) + "\"";
        return text + ",\"q\":[\"kept\",{\"gr\\u00fc\\u00df\":\"\\u00e9\"}]}";
    };
    CString name;
    String text;
    AutoPtr<Attribute> entry;
    AutoPtr<Attributes> nested;
    {
        auto list = adopt(new Attributes);
        ASSERT_TRUE(load(document(0), *list.get(), 0));
        name = list->getAttributeAt(7)->getName();
        ASSERT_TRUE(list->getString(name, text));
        entry = adopt(new Attribute(*list->getAttributeAt(3)));
        AttributeQueue* queue = Archive::asQueue(list->getAttributeAt(40)->getValue());
        ASSERT_NE(queue, nullptr);
        nested = share(Archive::asAttributes(queue->valueAt(1)));
        ASSERT_NE(nested.get(), nullptr);
    }
    for (int n = 1; n < 64; n++) {
        auto other = adopt(new Attributes);
        ASSERT_TRUE(load(document(n), *other.get(), 0));
    }
    EXPECT_STREQ(name.text(), "unknown.name.7");
    EXPECT_EQ(text, String::fromASCII("text 7"));
    EXPECT_STREQ(entry->getName().text(), "unknown.name.3");
    EXPECT_EQ(entry->getValue().asString(), String::fromASCII("text 3"));
    EXPECT_EQ(describeTyped(*nested.get()), "gr\xC3\xBC\xC3\x9F=s:\xC3\xA9");
}

TEST_F(JsonArchiveTest, UBJsonKeepsDoublesOnlyWithDoublePrecision) {
    auto list = adopt(new Attributes);
    list->setFloat("tenth", 0.1);
    list->setInt("big", int64(1) << 40);
    for (int32 flags : {0, int32(Archive::kDoublePrecision)}) {
        MemoryStream stream;
        UBJsonArchive writer(&stream);
        writer.flags = flags;
        ASSERT_TRUE(writer.save("", *list.get()));
        stream.seek(0, IStream::kSeekSet);
        UBJsonArchive reader(&stream);
        auto loaded = adopt(new Attributes);
        ASSERT_TRUE(reader.load("", *loaded.get(), AllowedClasses()));
        EXPECT_EQ(loaded->getFloat("tenth"), flags ? 0.1 : double(0.1f));
        EXPECT_EQ(loaded->getInt("big"), int64(1) << 40);
    }
}

TEST_F(JsonArchiveTest, ReaderWithOpenRootAndEventsOfOutputStorage) {
    // An object that writes itself as events becomes attributes of a storage's list.
    class EventObject : public Object {
    public:
        explicit EventObject(int64 value, bool fail = false) : value(value), fail(fail) {}
        using Object::save;
        bool save(const OutputStorage& storage) const override {
            storage.getWriter()->setValue("value", Variant(value));
            return !fail;
        }
        int64 value;
        bool fail;
    };
    ObjectArray events;
    events.setOwnsObjects(true);
    events.add(new EventObject(1));
    events.add(new EventObject(2));

    auto list = adopt(new Attributes);
    {
        auto reader = adopt(new JsonAttributeReader(list.get(), true));
        OutputStorage storage(reader->asJsonHandler());
        EXPECT_TRUE(storage.writeEvents(events));
    }
    AttributeQueue* queue = Archive::asQueue(*std::make_unique<Variant>(list->getObject("events")));
    ASSERT_NE(queue, nullptr);
    ASSERT_EQ(queue->count(), 2);
    EXPECT_EQ(Archive::asAttributes(queue->valueAt(1))->getInt("value"), 2);

    // As JSON text, an empty container gives an empty array.
    MemoryStream stream;
    IJsonHandler* writer = JsonStringify(&stream, JsonFlags::kCompact);
    ObjectArray none;
    writer->beginObject(String());
    EXPECT_TRUE(OutputStorage(writer).writeEvents(none));
    writer->endObject(String());
    writer->release();
    EXPECT_EQ(bytesOf(stream), "{\"events\": []}");

    // The first object that fails ends the array; those after it are not written.
    events.add(new EventObject(3, true));
    events.add(new EventObject(4));
    auto partial = adopt(new Attributes);
    {
        auto reader = adopt(new JsonAttributeReader(partial.get(), true));
        EXPECT_FALSE(OutputStorage(reader->asJsonHandler()).writeEvents(events));
    }
    queue = Archive::asQueue(*std::make_unique<Variant>(partial->getObject("events")));
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(queue->count(), 3);
}

// saveObject and loadObject put an attribute list between the object and the format.
TEST_F(JsonArchiveTest, SaveObjectAndLoadObject) {
    TestItem failing("x", 1, 1);
    failing.failSave = true;
    MemoryStream stream;
    JsonArchive writer(&stream);
    EXPECT_FALSE(writer.saveObject("", failing));
    EXPECT_EQ(stream.getSize(), 0);

    for (const char* malformed : {"{\"label\":", "<xml/>", ""}) {
        TestStream input(malformed);
        JsonArchive reader(&input);
        TestItem target;
        TestItem::loadCalls = 0;
        EXPECT_FALSE(reader.loadObject("", target, AllowedClasses()));
        EXPECT_EQ(TestItem::loadCalls, 0) << malformed;
    }
    {
        TestStream input("<Root><TestItem");
        XmlArchive reader(&input);
        TestItem target;
        TestItem::loadCalls = 0;
        EXPECT_FALSE(reader.loadObject("Root", target, AllowedClasses()));
        EXPECT_EQ(TestItem::loadCalls, 0);
    }

    // The archive's context travels with it and is retained.
    auto context = adopt(new Attributes);
    {
        JsonArchive withContext(&stream, context.get());
        EXPECT_EQ(withContext.getContext(), context->asAttributeList());
        EXPECT_EQ(context->getRetainCount(), 2u);
    }
    EXPECT_EQ(context->getRetainCount(), 1u);
}

TEST_F(JsonArchiveTest, DeepDocumentIsRefused) {
    auto nested = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; i++)
            text += "{\"c\":";
        text += "1";
        for (int i = 0; i < levels; i++)
            text += "}";
        return text;
    };
    auto deepest = adopt(new Attributes);
    EXPECT_TRUE(load(nested(Archive::kMaxDepth), *deepest.get(), Archive::kTypeIds));
    auto tooDeep = adopt(new Attributes);
    EXPECT_FALSE(load(nested(Archive::kMaxDepth + 1), *tooDeep.get(), Archive::kTypeIds));

    // A root array stands in the root list: the list is the first level.
    auto arrays = [](int levels) {
        return std::string(size_t(levels), '[') + std::string(size_t(levels), ']');
    };
    auto deepestArrays = adopt(new Attributes);
    EXPECT_TRUE(load(arrays(Archive::kMaxDepth - 1), *deepestArrays.get(), 0));
    auto tooDeepArrays = adopt(new Attributes);
    EXPECT_FALSE(load(arrays(Archive::kMaxDepth), *tooDeepArrays.get(), 0));

    // Fed straight to a reader (no parser in between), the reader refuses on its own.
    auto list = adopt(new Attributes);
    auto reader = adopt(new JsonAttributeReader(list.get(), false));
    int32 accepted = 0;
    while (accepted < Archive::kMaxDepth + 10 && reader->beginObject(String::fromUTF8("c")))
        accepted++;
    EXPECT_EQ(accepted, Archive::kMaxDepth);
}

}  // namespace

namespace {

// A list of count entries of every kind: numbers, texts and names beyond ASCII, nested lists
// and queues (of values, of a list, of a queue). Values come before lists and queues, as the
// XML archive writes them.
AutoPtr<Attributes> makeMixedList(int count, int seed) {
    auto list = adopt(new Attributes);
    for (int step = 0; step < 2 * count; step++) {
        const int i = step < count ? step : step - count;
        if ((step < count) == (i % 6 == 3 || i % 6 == 4))
            continue;
        const std::string n = std::to_string(seed * 1000 + i);
        switch (i % 6) {
        case 0:
            list->setInt(MutableCString(("n" + n).c_str()), seed * 7 - i);
            break;
        case 1:
            list->setFloat(MutableCString(("f" + n).c_str()), i / 8.0 + seed);
            break;
        case 2:
            list->setString(MutableCString(("gr\xC3\xBC\xC3\x9F" + n).c_str()),
                            String::fromUTF8(("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC" + n).c_str()));
            break;
        case 3: {
            auto nested = adopt(new Attributes);
            nested->setString("\xC3\xB1", String::fromUTF8(("v" + n).c_str()));
            nested->setInt("x", i);
            list->setObject(MutableCString(("l" + n).c_str()), nested.detach(), IAttributeList::kTakeOver);
            break;
        }
        case 4: {
            auto queue = adopt(new AttributeQueue);
            queue->addValue(Variant(int64(i)), 0);
            queue->addValue(Variant(String::fromUTF8(("q\xC3\xA4" + n).c_str())), 0);
            auto element = adopt(new Attributes);
            element->setInt("e", i * 3);
            queue->addValue(Variant(objectValue(element.detach())), IAttributeList::kTakeOver);
            auto inner = adopt(new AttributeQueue);
            inner->addValue(Variant(int64(-i)), 0);
            queue->addValue(Variant(objectValue(inner.detach())), IAttributeList::kTakeOver);
            list->setObject(MutableCString(("q" + n).c_str()), queue.detach(), IAttributeList::kTakeOver);
            break;
        }
        default:
            list->setInt(MutableCString(("b" + n).c_str()), (int64(1) << 40) + i);
            break;
        }
    }
    return list;
}

// The document: a list of count entries and a queue of lists of that shape.
AutoPtr<Attributes> makeDocument(int count, int seed) {
    auto document = makeMixedList(count, seed);
    auto rows = adopt(new AttributeQueue);
    for (int r = 0; r < 3; r++)
        rows->addValue(Variant(objectValue(makeMixedList(count, seed + r + 1).detach())), IAttributeList::kTakeOver);
    document->setObject("rows", rows.detach(), IAttributeList::kTakeOver);
    return document;
}

}  // namespace

// Documents of the archives of text come back as they were written, lists of every length
// around the steps of their storage; what is taken out of a read document (a nested list, a
// queued entry, a queue, a copy) stays right after the document and its reader are gone and
// other documents have been read, also when the document is released on another thread.
TEST_F(JsonArchiveTest, ReadDocumentsRoundTripAndWhatIsTakenOutOutlivesThem) {
    struct Format {
        const char* name;
        std::unique_ptr<Archive> (*make)(IStream*);
        int32 flags;
    };
    const Format formats[] = {
        {"json", [](IStream* s) -> std::unique_ptr<Archive> { return std::make_unique<JsonArchive>(s); }, 0},
        {"compact json", [](IStream* s) -> std::unique_ptr<Archive> { return std::make_unique<JsonArchive>(s); },
         Archive::kCompact},
        {"ubjson", [](IStream* s) -> std::unique_ptr<Archive> { return std::make_unique<UBJsonArchive>(s); },
         Archive::kDoublePrecision},
        {"xml", [](IStream* s) -> std::unique_ptr<Archive> { return std::make_unique<XmlArchive>(s); }, 0},
    };  // the binary archive keeps queues of objects only
    auto roundTrip = [](const Format& format, const Attributes& document) {
        MemoryStream stream;
        auto writer = format.make(&stream);
        writer->flags = format.flags;
        EXPECT_TRUE(writer->save("doc", document));
        stream.seek(0, IStream::kSeekSet);
        auto reader = format.make(&stream);
        reader->flags = format.flags;
        auto loaded = adopt(new Attributes);
        EXPECT_TRUE(reader->load("doc", *loaded.get(), AllowedClasses()));
        return loaded;
    };
    for (const Format& format : formats) {
        for (int count : {0, 1, 5, 11, 12, 13, 26, 27, 28, 29, 64, 100, 300}) {
            SCOPED_TRACE(std::string(format.name) + ", " + std::to_string(count) + " entries");
            auto expected = makeDocument(count, count);
            AutoPtr<Attributes> nested;
            AutoPtr<Attribute> queued;
            AutoPtr<AttributeQueue> rows;
            AutoPtr<Attributes> copy;
            {
                auto loaded = roundTrip(format, *expected.get());
                ASSERT_TRUE(sameTree(*expected.get(), *loaded.get()));
                rows = share(Archive::asQueue(loaded->getAttributeAt(loaded->countAttributes() - 1)->getValue()));
                ASSERT_NE(rows.get(), nullptr);
                ASSERT_EQ(rows->count(), 3);
                queued = rows->attributeAt(1);
                ASSERT_NE(queued.get(), nullptr);
                nested = share(Archive::asAttributes(rows->valueAt(2)));
                ASSERT_NE(nested.get(), nullptr);
                copy = adopt(new Attributes(*loaded.get()));
                if (count % 2) {
                    // The document goes on another thread.
                    std::thread([document = std::move(loaded)]() mutable { document = nullptr; }).join();
                }
            }
            // Other documents take the memory that went.
            for (int other = 0; other < 3; other++)
                ASSERT_TRUE(sameTree(*makeDocument(count, other + 500).get(),
                                     *roundTrip(format, *makeDocument(count, other + 500).get()).get()));
            EXPECT_TRUE(sameTree(*expected.get(), *copy.get()));
            auto expectedRows = Archive::asQueue(expected->getAttributeAt(expected->countAttributes() - 1)->getValue());
            EXPECT_TRUE(sameValue(Variant(objectValue(expectedRows)), Variant(objectValue(rows.get()))));
            EXPECT_TRUE(sameValue(expectedRows->valueAt(1), queued->getValue()));
            EXPECT_TRUE(sameTree(*Archive::asAttributes(expectedRows->valueAt(2)),
                                 *nested.get()));
        }
    }
}

// A small document's objects come from the free lists, so that one kept after the document does
// not hold a chunk of an arena; a large document's come from its arena by the chunk. Builds
// without the pool count nothing.
TEST_F(JsonArchiveTest, OnlyALargeDocumentIsReadIntoAnArena) {
    struct Case {
        int lists;
        bool inArena;
    };
    for (const Case& c : {Case{20, false}, Case{120, false}, Case{2000, true}}) {
        SCOPED_TRACE(std::to_string(c.lists) + " lists");
        auto document = adopt(new Attributes);
        for (int i = 0; i < c.lists; i++) {
            auto list = adopt(new Attributes);
            list->setInt("v", i);
            document->setObject(MutableCString(("l" + std::to_string(i)).c_str()), list.detach(),
                                IAttributeList::kTakeOver);
        }
        MemoryStream stream;
        ASSERT_TRUE(JsonArchive(&stream).save("doc", *document.get()));
        stream.seek(0, IStream::kSeekSet);
        auto loaded = adopt(new Attributes);
        const uint64 before = ObjectHeap::countThreadPoolBlocks();
        ASSERT_TRUE(JsonArchive(&stream).load("doc", *loaded.get(), AllowedClasses()));
        const uint64 blocks = ObjectHeap::countThreadPoolBlocks() - before;
        ASSERT_TRUE(sameTree(*document.get(), *loaded.get()));
        if (blocks == 0)
            continue;  // no pool
        if (c.inArena)
            EXPECT_LT(blocks, uint64(c.lists / 4));
        else
            EXPECT_GE(blocks, uint64(c.lists));
    }
}

// A large document's queues of every length keep their values once the reader and its arena
// are gone: they grow, give values out and are copied, and the copy outlives the queue.
TEST_F(JsonArchiveTest, QueuesOfALargeDocumentGrowAndShrinkAfterTheReader) {
    for (int length : {33, 40, 64, 65, 512, 513, 1100}) {
        SCOPED_TRACE(std::to_string(length) + " values");
        std::string text = "{";
        for (int i = 0; i < 300; i++)  // enough values before the queue for the arena
            text += "\"f" + std::to_string(i) + "\":" + std::to_string(i) + ",";
        text += "\"q\":[";
        for (int i = 0; i < length; i++)
            text += (i ? "," : "") + (i % 3 ? std::to_string(i) : "\"t" + std::to_string(i) + "\"");
        text += "]}";
        auto list = adopt(new Attributes);
        ASSERT_TRUE(load(text, *list.get(), 0));
        AutoPtr<AttributeQueue> queue = share(Archive::asQueue(list->getAttributeAt(300)->getValue()));
        ASSERT_NE(queue.get(), nullptr);
        list = nullptr;
        ASSERT_EQ(queue->count(), length);
        for (int i = length; i < 2 * length + 5; i++)
            ASSERT_TRUE(queue->addValue(Variant(int64(i)), 0));
        auto copy = adopt(new AttributeQueue(*queue.get()));
        queue = nullptr;
        Variant value;
        for (int i = 0; i < 2 * length + 5; i++) {
            ASSERT_TRUE(copy->takeFirst(value)) << i;
            if (i < length && i % 3 == 0)
                ASSERT_EQ(value.asString(), String::fromASCII(("t" + std::to_string(i)).c_str())) << i;
            else
                ASSERT_EQ(value.intValue(), i) << i;
        }
        EXPECT_TRUE(copy->isEmpty());
    }
}

namespace {

// Reads text (JSON) into a new tree through the reader of 8-bit events.
AutoPtr<Attributes> readEvents(const std::string& text) {
    TestStream stream(text);
    auto tree = adopt(new Attributes);
    auto reader = adopt(new JsonAttributeReader(tree.get(), false));
    EXPECT_EQ(JsonParseEvents(&stream, reader->asJsonEvents()), kResultOk);
    EXPECT_FALSE(reader->hasFailed());
    return tree;
}

// A document of a queue of lists {"unit": unit, "text": <a text of tag, each seen twice>}.
std::string changingTexts(const std::string& tag, const std::string& unit, int texts) {
    std::string text = "{\"q\":[";
    for (int i = 0; i < 2 * texts; i++)
        text += std::string(i ? "," : "") + "{\"unit\":\"" + unit + "\",\"text\":\"" + tag + std::to_string(i / 2) + "\"}";
    return text + "]}";
}

// The string objects of the lists' member name in the queue of a changingTexts tree.
std::vector<IString*> stringsOf(const Attributes& tree, const char* name) {
    std::vector<IString*> strings;
    AttributeQueue* queue = Archive::asQueue(tree.getAttributeAt(0)->getValue());
    for (int32 i = 0; queue && i < queue->count(); i++)
        if (Attributes* list = Archive::asAttributes(queue->valueAt(i)))
            for (int32 j = 0; j < list->countAttributes(); j++)
                if (std::strcmp(list->getAttributeAt(j)->getName().text(), name) == 0)
                    strings.push_back(list->getAttributeAt(j)->getValue().stringValue());
    return strings;
}

}  // namespace

// A document shares the strings of texts it repeats with the next documents for a few of
// them only (each costs a string of the heap), and a text that every document asks for keeps
// its string while documents of texts that change pass by.
TEST_F(JsonArchiveTest, ADocumentRemembersAFewTextsAndKeepsThoseAskedFor) {
    // On a thread of its own: the remembered texts belong to the thread and start empty there.
    std::thread([] {
        const std::string unit = "unit";
        const int texts = 150;
        AutoPtr<Attributes> first = readEvents(changingTexts("a", unit, texts));
        AutoPtr<Attributes> second = readEvents(changingTexts("a", unit, texts));
        std::vector<IString*> before = stringsOf(*first.get(), "text");
        std::vector<IString*> after = stringsOf(*second.get(), "text");
        ASSERT_EQ(before.size(), size_t(2 * texts));
        ASSERT_EQ(after.size(), size_t(2 * texts));
        int shared = 0;  // texts, each seen at two places
        for (size_t i = 0; i < before.size(); i += 2)
            shared += before[i] == after[i];
        EXPECT_GT(shared, 0);
        EXPECT_LE(shared, 32);
        IString* unitString = stringsOf(*first.get(), "unit").back();
        for (int n = 0; n < 20; n++) {
            AutoPtr<Attributes> passing = readEvents(changingTexts("b" + std::to_string(n) + " ", unit, texts));
            for (IString* string : stringsOf(*passing.get(), "unit"))
                ASSERT_EQ(string, unitString) << "document " << n;
        }
    }).join();
}
