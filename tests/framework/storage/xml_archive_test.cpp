// The XML archive: the document layout, the string mark, element text, errors and the classes
// that a document may create.
#include "archive_test_support.h"
#include "attributes_json.h"

#include "quorix/storage/xmlarchive.h"

using namespace Quorix;
using namespace Quorix::Test;

namespace {

const char kMarkUtf8[] = "\xEF\xBF\xB9";  // U+FFF9

class XmlArchiveTest : public ::testing::Test {
protected:
    std::string save(const Attributes& list, int32 flags = 0, const char* root = "Root") {
        MemoryStream stream;
        XmlArchive archive(&stream);
        archive.flags = flags;
        EXPECT_TRUE(archive.save(root, list));
        return bytesOf(stream);
    }

    bool load(const std::string& document, Attributes& list, int32 flags = 0,
              const AllowedClasses& allowed = AllowedClasses({"TestItem"}), const char* root = "Root") {
        TestStream stream(document);
        XmlArchive archive(&stream);
        archive.flags = flags;
        return archive.load(root, list, allowed);
    }

    static std::string document(const std::string& body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body;
    }
};

TEST_F(XmlArchiveTest, PlainValuesAreAttributesOfTheElement) {
    auto list = adopt(new Attributes);
    list->setInt("count", 5);
    list->setFloat("gain", 2.5);
    list->setString("name", String::fromUTF8("letters"));
    std::string text = save(*list.get());
    EXPECT_NE(text.find("<Root count=\"5\" gain=\"2.5\" name=\"letters\"/>"), std::string::npos) << text;

    auto loaded = adopt(new Attributes);
    ASSERT_TRUE(load(text, *loaded.get()));
    EXPECT_TRUE(sameTree(*list.get(), *loaded.get()));
}

// A string is written with U+FFF9 in front exactly when the variant parser would read its text
// back as a value that prints differently; the reader drops the mark and keeps the string.
TEST_F(XmlArchiveTest, StringsThatWouldNotReadBackCarryTheMark) {
    struct Case {
        const char* text;
        bool marked;
        Variant::Kind readBack;  // the kind of the value read back
    } const cases[] = {
        {"12", false, Variant::kInt},      // reads back as the number 12
        {"-7", false, Variant::kInt},      //
        {"2.5", false, Variant::kFloat},   //
        {"1.50", true, Variant::kString},  // 1.5 prints as "1.5"
        {"007", true, Variant::kString},   // 7
        {"+3", false, Variant::kString},   // not read as a number
        {"1e3", true, Variant::kString},   // 1000
        {"-0", true, Variant::kString},    // 0
        {"letters", false, Variant::kString},
        {"", false, Variant::kString},
        {"12 apples", false, Variant::kString},
        {"\xEF\xBF\xB9"
         "starts with the mark",
         true, Variant::kString},  // would lose its first character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        String original = String::fromUTF8(c.text);
        auto list = adopt(new Attributes);
        list->setString("v", original);
        std::string text = save(*list.get());
        EXPECT_EQ(text.find(std::string("v=\"") + kMarkUtf8) != std::string::npos, c.marked) << text;

        auto loaded = adopt(new Attributes);
        ASSERT_TRUE(load(text, *loaded.get()));
        Variant value;
        ASSERT_TRUE(loaded->getAttribute(value, "v"));
        EXPECT_EQ(value.getKind(), c.readBack);
        if (c.readBack == Variant::kString)
            EXPECT_EQ(toUTF8(value.asString()), c.text);
        else
            EXPECT_EQ(toUTF8(loaded->getString("v")), c.text);
    }

    // Queue entries carry no mark: the text 1.50 comes back as the number 1.5.
    auto list = adopt(new Attributes);
    list->queueAttribute("q", Variant(String::fromUTF8("1.50")), 0);
    auto loaded = adopt(new Attributes);
    ASSERT_TRUE(load(save(*list.get()), *loaded.get()));
    Variant entry;
    ASSERT_TRUE(loaded->unqueueAttribute("q", entry));
    EXPECT_TRUE(entry.isFloat());
    EXPECT_EQ(entry.floatValue(), 1.5);
}

// Texts hold every character that XML has a character or a reference for, and the mark is
// decided on the text as the document holds it. A text with a character that XML cannot hold
// (a control other than tab, line feed and carriage return, U+FFFE, U+FFFF, half a surrogate
// pair) is refused with its reason: written without it, "1.50" U+0001 read back as the number
// 1.5 and U+0001 U+FFF9 "star" as "star". Plain queue entries and queues in queues alike.
TEST_F(XmlArchiveTest, TextsAreHeldWholeOrRefusedWithTheReason) {
    const std::vector<uchar> kept[] = {
        {'1', '.', '5', '0', 0x09},          // tab, as a reference
        {0x0A, '7'},                         // line feed
        {'a', 0x0D, 'b'},                    // carriage return
        {'a', 0xA0, 0xA9, 0x20AC, 'b'},      // characters with named references
        {0xD83C, 0xDFB5},                    // a whole surrogate pair
        {0xFFF9, 's', 't', 'a', 'r'},        // starts with the mark
    };
    for (const std::vector<uchar>& units : kept) {
        const String text = String::fromUnits(units.data(), int32(units.size()));
        SCOPED_TRACE(toUTF8(text));
        auto list = adopt(new Attributes);
        list->setString("v", text);
        auto loaded = adopt(new Attributes);
        ASSERT_TRUE(load(save(*list.get()), *loaded.get()));
        Variant value;
        ASSERT_TRUE(loaded->getAttribute(value, "v"));
        ASSERT_TRUE(value.isString());
        EXPECT_EQ(value.asString(), text);
    }

    struct Refused {
        std::vector<uchar> units;
        const char* character;
    } const refused[] = {
        {{'1', '.', '5', '0', 0x01}, "U+0001"},
        {{0x01, 0xFFF9, 's', 't', 'a', 'r'}, "U+0001"},
        {{'a', 0x1F}, "U+001F"},
        {{'x', 0xFFFE}, "U+FFFE"},
        {{'x', 0xFFFF}, "U+FFFF"},
        {{'x', 0xD800, 'y'}, "U+D800"},
        {{0xDC00}, "U+DC00"},
        {{'x', 0xD800}, "U+D800"},
    };
    enum Place { kAttribute, kQueueEntry, kQueueInQueue };
    for (const Refused& c : refused) {
        const String text = String::fromUnits(c.units.data(), int32(c.units.size()));
        for (Place place : {kAttribute, kQueueEntry, kQueueInQueue}) {
            SCOPED_TRACE(std::string(c.character) + " place " + std::to_string(place));
            auto list = adopt(new Attributes);
            list->setInt("before", 1);
            if (place == kAttribute) {
                list->setString("v", text);
            } else if (place == kQueueEntry) {
                list->queueAttribute("v", Variant(text), 0);
            } else {
                auto inner = adopt(new AttributeQueue);
                inner->addValue(Variant(text), 0);
                list->queueAttribute("v", Variant(static_cast<IUnknown*>(inner->asObject())), IAttributeList::kShare);
            }
            MemoryStream stream;
            XmlArchive archive(&stream);
            EXPECT_FALSE(archive.save("Root", *list.get()));
            const Error& error = archive.getError();
            EXPECT_EQ(error.code, Error::kCannotWrite);
            const std::string message = toUTF8(error.message);
            EXPECT_NE(message.find(c.character), std::string::npos) << message;
            if (place != kQueueInQueue) {
                EXPECT_NE(message.find("\"v\""), std::string::npos) << message;
            }
            // The next save of the same archive starts without the reason.
            list->removeAttribute("v");
            list->setString("v", String::fromASCII("plain"));
            EXPECT_TRUE(archive.save("Root", *list.get()));
            EXPECT_EQ(archive.getError().code, Error::kNone);
        }
    }
}

TEST_F(XmlArchiveTest, ObjectsAndQueuesBecomeElements) {
    auto list = adopt(new Attributes);
    list->setObject("child", new TestItem("c", 1, 0.5), IAttributeList::kTakeOver);
    list->queueObject("items", new TestItem("a", 2, 1), IAttributeList::kTakeOver);
    list->queueObject("items", new TestItem("b", 3, 1), IAttributeList::kTakeOver);
    list->queueAttribute("items", Variant(int64(7)), 0);
    list->queueObject("", new TestItem("anonymous", 4, 0), IAttributeList::kTakeOver);
    list->setObject("empty", new AttributeQueue, IAttributeList::kTakeOver);
    std::string text = save(*list.get());

    const char* expected[] = {
        "<TestItem x:id=\"child\" label=\"c\" count=\"1\" gain=\"0.5\"/>",
        "<List x:id=\"items\">",
        "<TestItem label=\"a\"",
        "<Data value=\"7\"/>",
        "</List>",
        "<TestItem label=\"anonymous\"",
    };
    size_t position = 0;
    for (const char* piece : expected) {
        size_t found = text.find(piece, position);
        ASSERT_NE(found, std::string::npos) << piece << " in\n" << text;
        position = found;
    }
    EXPECT_EQ(text.find("empty"), std::string::npos) << "an empty queue leaves no trace";

    auto loaded = adopt(new Attributes);
    ASSERT_TRUE(load(text, *loaded.get()));
    list->removeAttribute("empty");
    EXPECT_TRUE(sameTree(*list.get(), *loaded.get()));
}

// A queue in a queue is written as the queue saves itself: its Attribute entries in the List
// "items" of an element "AttributeQueue". Documents of that form, and of the form in which the
// values of deeper queues were written as List elements, read back as queues.
TEST_F(XmlArchiveTest, QueuesInQueuesReadBackAsQueues) {
    auto list = adopt(new Attributes);
    auto* inner = new AttributeQueue;
    inner->addValue(Variant(int64(1)), 0);
    list->queueObject("a", inner, IAttributeList::kTakeOver);
    std::string text = save(*list.get());
    std::string elements;  // without the layout's line breaks and tabs
    for (char c : text.substr(text.find("<Root>")))
        if (c != '\r' && c != '\n' && c != '\t')
            elements += c;
    EXPECT_EQ(elements,
              "<Root><List x:id=\"a\"><AttributeQueue count=\"1\"><List x:id=\"items\">"
              "<Attribute id=\"\" value=\"1\"/></List></AttributeQueue></List></Root>");

    struct Case {
        const char* what;
        std::string body;
        std::string json;  // the loaded list
    } const cases[] = {
        {"as written", elements, R"({"a":[[1]]})"},
        {"values of a deeper queue in a List",
         "<Root><List x:id=\"a\"><AttributeQueue count=\"1\"><List x:id=\"items\"><Attribute id=\"\">"
         "<List x:id=\"value\"><Data value=\"5\"/><Data value=\"six\"/></List>"
         "</Attribute></List></AttributeQueue></List></Root>",
         R"({"a":[[[5,"six"]]]})"},
        {"empty, in the unnamed queue", "<Root><AttributeQueue count=\"0\"/><AttributeQueue/></Root>",
         R"({"":[[],[]]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto loaded = adopt(new Attributes);
        ASSERT_TRUE(load(document(c.body), *loaded.get()));
        auto expected = adopt(readAttributesJson(c.json));
        EXPECT_TRUE(sameTree(*expected.get(), *loaded.get()));
    }
}

TEST_F(XmlArchiveTest, NamespaceDeclarationOnTheRootOnly) {
    auto list = adopt(new Attributes);
    list->setObject("child", new Attributes, IAttributeList::kTakeOver);
    std::string text = save(*list.get(), Archive::kDeclareNamespace);
    EXPECT_NE(text.find("<Root xmlns:x=\""), std::string::npos) << text;
    EXPECT_EQ(text.find("xmlns:x", text.find("xmlns:x") + 1), std::string::npos) << text;
    EXPECT_EQ(save(*list.get()).find("xmlns"), std::string::npos);

    auto loaded = adopt(new Attributes);
    ASSERT_TRUE(load(text, *loaded.get()));
    EXPECT_TRUE(loaded->containsAttribute("xmlns:x"));
}

TEST_F(XmlArchiveTest, ElementTextIsKeptOnlyWhenAsked) {
    std::string text = document("<Root>top<Attributes x:id=\"note\">inner &amp; more</Attributes></Root>");
    {
        auto loaded = adopt(new Attributes);
        ASSERT_TRUE(load(text, *loaded.get()));
        EXPECT_FALSE(loaded->containsAttribute("CDATA"));
        String inner;
        EXPECT_FALSE(XmlArchive::getText(inner, loaded->getObject("note")));
    }
    auto loaded = adopt(new Attributes);
    ASSERT_TRUE(load(text, *loaded.get(), Archive::kKeepText));
    String top;
    String inner;
    ASSERT_TRUE(XmlArchive::getText(top, loaded->asAttributeList()));
    ASSERT_TRUE(XmlArchive::getText(inner, loaded->getObject("note")));
    EXPECT_EQ(toUTF8(top), "top");
    EXPECT_EQ(toUTF8(inner), "inner & more");

    // Written back as CDATA sections, and read back the same.
    std::string again = save(*loaded.get(), Archive::kKeepText);
    EXPECT_NE(again.find("<![CDATA[inner & more]]>"), std::string::npos) << again;
    auto reloaded = adopt(new Attributes);
    ASSERT_TRUE(load(again, *reloaded.get(), Archive::kKeepText));
    ASSERT_TRUE(XmlArchive::getText(inner, reloaded->getObject("note")));
    EXPECT_NE(toUTF8(inner).find("inner & more"), std::string::npos);

    // As UTF-8 bytes with kUtf8Text.
    auto utf8 = adopt(new Attributes);
    ASSERT_TRUE(load(document("<Root>\xC3\xA9t\xC3\xA9</Root>"), *utf8.get(),
                     Archive::kKeepText | Archive::kUtf8Text));
    auto* stream = queryInterfaceOf<IMemoryStream>(utf8->getObject("CDATA"));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(stream->getMemoryAddress()), size_t(stream->getSize())),
              "\xC3\xA9t\xC3\xA9");
    stream->release();
}

TEST_F(XmlArchiveTest, WrongRootOrMalformedDocument) {
    std::string other = document("<Other a=\"1\"/>");
    auto list = adopt(new Attributes);
    EXPECT_FALSE(load(other, *list.get()));
    EXPECT_TRUE(list->isEmpty());
    EXPECT_TRUE(load(other, *list.get(), Archive::kTolerateErrors | Archive::kQuietParser));
    EXPECT_TRUE(list->isEmpty());

    // Broken after the first child: what was read stays.
    std::string broken =
        document("<Root a=\"1\"><Attributes x:id=\"first\" b=\"2\"/><Attributes x:id=\"second\"");
    auto partial = adopt(new Attributes);
    EXPECT_FALSE(load(broken, *partial.get()));
    EXPECT_EQ(partial->getInt("a"), 1);
    ASSERT_NE(partial->getAttributes("first"), nullptr);
    EXPECT_EQ(partial->getAttributes("first")->getInt("b"), 2);
    EXPECT_FALSE(partial->containsAttribute("second"));

    auto tolerated = adopt(new Attributes);
    EXPECT_TRUE(load(broken, *tolerated.get(), Archive::kTolerateErrors));
    EXPECT_EQ(tolerated->getInt("a"), 1);
}

// A document names the classes it wants created: only those the caller allows are; others are
// dropped like unknown classes, and the load goes on.
TEST_F(XmlArchiveTest, OnlyAllowedClassesAreCreated) {
    std::string text = document(
        "<Root keep=\"1\">"
        "<ForbiddenItem x:id=\"forbidden\" label=\"f\"/>"
        "<TestItem x:id=\"allowed\" label=\"a\"/>"
        "<NoSuchClass x:id=\"unknown\"/>"
        "<PersistentAttributes x:id=\"persistent\" name=\"value\"/>"
        "<List x:id=\"queue\"><ForbiddenItem/><TestItem label=\"q\"/></List>"
        "</Root>");
    int created = ForbiddenItem::created;
    auto loaded = adopt(new Attributes);
    ASSERT_TRUE(load(text, *loaded.get()));
    EXPECT_EQ(ForbiddenItem::created, created);
    EXPECT_FALSE(loaded->containsAttribute("forbidden"));
    EXPECT_FALSE(loaded->containsAttribute("unknown"));
    EXPECT_EQ(loaded->getInt("keep"), 1);
    auto* allowed = nativeCast<TestItem>(loaded->getObject("allowed"));
    ASSERT_NE(allowed, nullptr);
    EXPECT_EQ(toUTF8(allowed->label), "a");
    // Attribute lists are data: a derived list class takes the entries it was written with.
    auto* persistent = nativeCast<PersistentAttributes>(loaded->getObject("persistent"));
    ASSERT_NE(persistent, nullptr);
    EXPECT_EQ(toUTF8(persistent->getString("name")), "value");
    Variant first;
    ASSERT_TRUE(loaded->unqueueAttribute("queue", first));
    ASSERT_NE(nativeCast<TestItem>(first.objectValue()), nullptr);
    EXPECT_EQ(toUTF8(nativeCast<TestItem>(first.objectValue())->label), "q");
    first.objectValue()->release();
    EXPECT_FALSE(loaded->unqueueAttribute("queue", first));

    // The same document with the base class allowed creates the derived class as well.
    auto all = adopt(new Attributes);
    ASSERT_TRUE(load(text, *all.get(), 0, AllowedClasses(&TestItem::metaClass)));
    EXPECT_NE(nativeCast<ForbiddenItem>(all->getObject("forbidden")), nullptr);

    // Nothing allowed: plain lists only.
    auto none = adopt(new Attributes);
    ASSERT_TRUE(load(text, *none.get(), 0, AllowedClasses()));
    EXPECT_FALSE(none->containsAttribute("allowed"));
    EXPECT_TRUE(none->containsAttribute("persistent"));
}

TEST_F(XmlArchiveTest, ObjectWhoseLoadFailsIsDropped) {
    std::string text =
        document("<Root><TestItem x:id=\"item\" refuse=\"1\"/><TestItem x:id=\"next\" label=\"n\"/></Root>");
    TestItem::loadCalls = 0;
    auto loaded = adopt(new Attributes);
    ASSERT_TRUE(load(text, *loaded.get()));
    EXPECT_EQ(TestItem::loadCalls, 2);
    EXPECT_FALSE(loaded->containsAttribute("item"));
    EXPECT_TRUE(loaded->containsAttribute("next"));
}

// Names repeat across elements and share slots of the reader's memory of names: each must come
// back as itself, whatever names came before it.
TEST_F(XmlArchiveTest, ManyNamesComeBackAsThemselves) {
    std::string body = "<Root>";
    for (int element = 0; element < 3; element++) {
        body += "<Attributes x:id=\"e" + std::to_string(element) + "\"";
        std::string prefix;
        for (int i = 0; i < 600; i++) {
            if (i % 40 == 0)
                prefix.clear();
            prefix += char('a' + i % 26);  // names that are prefixes of one another
            body += " " + prefix + std::to_string(i) + "=\"" + std::to_string(i * (element + 1)) + "\"";
        }
        body += "/>";
    }
    auto loaded = adopt(new Attributes);
    ASSERT_TRUE(load(document(body + "</Root>"), *loaded.get()));
    for (int element = 0; element < 3; element++) {
        Attributes* list = loaded->getAttributes(makeAttributeName(("e" + std::to_string(element)).c_str()));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->countAttributes(), 600);
        std::string prefix;
        for (int i = 0; i < 600; i++) {
            if (i % 40 == 0)
                prefix.clear();
            prefix += char('a' + i % 26);
            std::string name = prefix + std::to_string(i);
            ASSERT_EQ(std::string(list->getAttributeAt(i)->getName().text()), name);
            ASSERT_EQ(list->getAttributeAt(i)->getValue().asLargeInt(), i * (element + 1));
        }
    }
}

TEST_F(XmlArchiveTest, DeepDocumentIsRefused) {
    auto nested = [](int levels) {
        std::string body = "<Root>";
        for (int i = 1; i < levels; i++)
            body += "<Attributes x:id=\"c\">";
        for (int i = 1; i < levels; i++)
            body += "</Attributes>";
        return document(body + "</Root>");
    };
    auto deepest = adopt(new Attributes);
    EXPECT_TRUE(load(nested(Archive::kMaxDepth), *deepest.get()));
    EXPECT_EQ(countLevels(*deepest.get()), Archive::kMaxDepth);
    auto tooDeep = adopt(new Attributes);
    EXPECT_FALSE(load(nested(Archive::kMaxDepth + 1), *tooDeep.get()));
    auto veryDeep = adopt(new Attributes);
    EXPECT_FALSE(load(nested(100000), *veryDeep.get()));
}

}  // namespace
