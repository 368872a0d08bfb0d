// Result items and lists: equality by id, the web form read from JSON, and lists carried
// through the XML archive and back (storage items and collaborators with their own keys).
#include "tessaly/webservice/results.h"
#include "quorix/memorystream.h"
#include "quorix/object/storage.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Tessaly;

namespace webservice_results_test {

std::string utf8(const String& text) {
    return MutableCString(text, Encoding::kUTF8).text();
}

String str(const char* text) {
    return String::fromUTF8(text);
}

std::string saveXml(const ResultList& list) {
    MemoryStream stream;
    EXPECT_TRUE(list.save(static_cast<IStream&>(stream)));
    return std::string(static_cast<const char*>(stream.getMemoryAddress()), size_t(stream.getSize()));
}

template <class List>
AutoPtr<List> loadXml(const std::string& xml) {
    auto list = adopt(new List);
    MemoryStream stream(xml.data(), int32(xml.size()));
    EXPECT_TRUE(list->load(static_cast<IStream&>(stream))) << xml;
    return list;
}

// The items that a list of another class takes from the attribute set this list saves.
template <class List>
int32 countTakenBy(const ResultList& saved) {
    auto set = adopt(new Attributes);
    EXPECT_TRUE(saved.save(Storage(set.get())));
    auto other = adopt(new List);
    EXPECT_TRUE(other->load(Storage(set.get())));
    return other->count();
}

template <class List>
AutoPtr<List> fromJson(const std::string& json, bool expected = true) {
    auto list = adopt(new List);
    MemoryStream stream(json.data(), int32(json.size()));
    EXPECT_EQ(expected, list->readFromJson(stream)) << json;
    return list;
}

TEST(ResultListTest, ItemsAreEqualByTheirExactId) {
    StorageItem a;
    a.id = str("7");
    a.title = str("A");
    StorageItem b;
    b.id = str("7");
    b.title = str("B");
    Collaborator c;
    c.id = str("8");
    Collaborator sameId;
    sameId.id = str("7");
    StorageList notAnItem;
    EXPECT_TRUE(a.equals(b));
    EXPECT_FALSE(a.equals(c));
    EXPECT_TRUE(a.equals(sameId));  // any result item of the same id
    EXPECT_FALSE(a.equals(notAnItem));
    StorageItem upper;
    upper.id = str("x");
    StorageItem lower;
    lower.id = str("X");
    EXPECT_FALSE(upper.equals(lower));
}

TEST(ResultListTest, TheWebFormTakesOneItemPerObjectInOrder) {
    auto list = fromJson<StorageList>(
        R"([{"id":42,"name":"","filename":"Take 3.wav","createdBy":"someone","filesize":"abc"},"text",7,)"
        R"({"id":"b","name":"Beat","createdAt":1700000000,"filesize":"42","createdBy":{"username":"u","display_name":"U"}},)"
        R"({"id":"c"}])");
    ASSERT_EQ(3, list->count());
    const StorageItem& take = *list->itemAt(0);
    EXPECT_EQ("42", utf8(take.id));
    EXPECT_EQ("Take 3.wav", utf8(take.title));
    EXPECT_EQ("", utf8(take.createdByUserName));
    EXPECT_EQ(0, take.fileSize);
    EXPECT_EQ(DateTime(), take.createdAt);
    const StorageItem& beat = *list->itemAt(1);
    EXPECT_EQ("Beat", utf8(beat.title));
    EXPECT_EQ(42, beat.fileSize);
    EXPECT_EQ(DateTime(2023, 11, 14, 22, 13, 20), beat.createdAt);
    EXPECT_EQ("U", utf8(beat.createdByDisplayName));
    EXPECT_EQ("", utf8(list->itemAt(2)->title));

    auto people = fromJson<CollaboratorList>(R"([{"id":1,"name":"Ann","user_id":"u1","email":"a@b","role":"admin","status":"active"}])");
    ASSERT_EQ(1, people->count());
    EXPECT_EQ("Ann", utf8(people->itemAt(0)->title));
    EXPECT_EQ("admin", utf8(people->itemAt(0)->role));
    EXPECT_EQ("", utf8(people->itemAt(0)->userId));  // not read from the web form
}

// A list answers IContainer: the iterator walks the items in order and keeps the list alive
// after the caller's own reference is gone; clones iterate their own copies.
TEST(ResultListTest, AnswersTheContainerInterfaceWithItsItemsInOrder) {
    auto list = fromJson<StorageList>(R"([{"id":"a"},{"id":"b"},{"id":"c"}])");
    ASSERT_EQ(3, list->count());
    std::vector<Object*> expected;
    for (int32 i = 0; i < list->count(); i++)
        expected.push_back(list->at(i));

    auto container = queryInterfacePtr<IContainer>(static_cast<IStorable*>(list.get()));
    ASSERT_TRUE(container);
    EXPECT_TRUE(queryInterfacePtr<IStorable>(container.get()));
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(kNoInterface, container->queryInterface(IMutableContainer::iid, &none));
    EXPECT_EQ(nullptr, none);

    auto iterator = adopt(container->createIterator());
    ASSERT_TRUE(iterator);
    container = nullptr;
    list = nullptr;  // the iterator holds the last reference
    std::vector<std::string> ids;
    for (size_t i = 0; !iterator->done(); i++) {
        IUnknown* next = iterator->nextObject();
        ASSERT_TRUE(next);
        auto* item = static_cast<ResultItem*>(nativeObjectCast(next));
        ASSERT_TRUE(item);
        ASSERT_LT(i, expected.size());
        EXPECT_EQ(expected[i], item);
        ids.push_back(utf8(item->id));
    }
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), ids);
    EXPECT_EQ(nullptr, iterator->nextObject());

    auto empty = adopt(new CollaboratorList);
    auto emptyIterator = adopt(empty->createIterator());
    ASSERT_TRUE(emptyIterator);
    EXPECT_TRUE(emptyIterator->done());
}

TEST(ResultListTest, NumbersBeyondTheIntegerRangeReadAsZero) {
    // Doubles are cut to integers; one that has no 64-bit integer gives 0, not a wrapped value.
    const struct {
        const char* number;
        int64 value;
    } cases[] = {
        {"1e300", 0}, {"-1e300", 0}, {"1e400", 0}, {"9223372036854775808.0", 0}, {"-9223372036854775809.0", 0},
        {"4096.9", 4096}, {"-2.5", -2}, {"9007199254740992.0", 9007199254740992LL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const std::string json = std::string(R"([{"id":"x","filesize":)") + c.number + R"(,"createdAt":)" + c.number + "}]";
        auto list = fromJson<StorageList>(json);
        ASSERT_EQ(1, list->count());
        EXPECT_EQ(c.value, list->itemAt(0)->fileSize);
        DateTime expected;
        GetSystem()->convertToDateTime(expected, c.value);
        EXPECT_EQ(expected, list->itemAt(0)->createdAt);
    }
}

// The creation time is a date and time; it is saved (as the time stamp) only when it differs
// from 1900-01-01 00:00:00, whether the answer had one or not.
TEST(ResultListTest, ACreationTimeIsSavedWhenItDiffersFromTheDefault) {
    const struct {
        const char* name;
        DateTime time;
        const char* saved;  // null: no "createdAt"
    } cases[] = {
        {"never set", DateTime(), nullptr},
        {"milliseconds only", DateTime(1900, 1, 1, 0, 0, 0, 500), nullptr},
        {"one second", DateTime(1900, 1, 1, 0, 0, 1), "-2208988799"},
        {"the first time stamp", DateTime(1970, 1, 1), "0"},
        {"a day", DateTime(2023, 11, 14, 22, 13, 20), "1700000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto list = fromJson<StorageList>(R"([{"id":"1"}])");
        list->itemAt(0)->createdAt = c.time;
        const std::string xml = saveXml(*list);
        if (c.saved)
            EXPECT_NE(std::string::npos, xml.find(std::string("createdAt=\"") + c.saved + "\"")) << xml;
        else
            EXPECT_EQ(std::string::npos, xml.find("createdAt")) << xml;
        auto again = loadXml<StorageList>(xml);
        ASSERT_EQ(1, again->count());
        DateTime expected = c.time;
        expected.millisecond = 0;
        EXPECT_EQ(c.saved ? expected : DateTime(), again->itemAt(0)->createdAt);
    }
    // A stamp of 0 from the server is a time, not "none".
    auto list = fromJson<StorageList>(R"([{"id":"1","createdAt":0},{"id":"2","createdAt":"soon"}])");
    EXPECT_EQ(DateTime(1970, 1, 1), list->itemAt(0)->createdAt);
    EXPECT_EQ(DateTime(1970, 1, 1), list->itemAt(1)->createdAt) << "a key that is no number reads as 0";
    EXPECT_NE(std::string::npos, saveXml(*list).find("createdAt=\"0\""));
}

TEST(ResultListTest, JsonWithoutATopLevelArrayAddsNothing) {
    for (const char* json : {R"({"id":"1"})", "not json", "", "[{\"id\":"}) {
        SCOPED_TRACE(json);
        auto list = fromJson<StorageList>(json, false);
        EXPECT_EQ(0, list->count());
    }
}

TEST(ResultListTest, StorageListsGoThroughTheArchiveAndBack) {
    // A list read from an answer, saved and read back, field by field.
    auto made = fromJson<StorageList>(
        R"([{"id":"1","name":"Söng & <Mix>","type":"folder","description":"first","createdBy":{"username":"u","display_name":"U"},)"
        R"("permissions":"rw","createdAt":1700000000,"filesize":5000000000,"image":"https://example.com/i.png","alternative":"https://example.com/a"},)"
        R"({"id":"2"},{"id":"3","name":"Three"}])");
    ASSERT_EQ(3, made->count());
    const std::string xml = saveXml(*made);
    // Empty texts are still written, an unset time stamp, size and image are not.
    EXPECT_NE(std::string::npos, xml.find("WebAPI.StorageItem")) << xml;
    auto again = loadXml<StorageList>(xml);
    ASSERT_EQ(3, again->count());
    const StorageItem& one = *again->itemAt(0);
    EXPECT_EQ("Söng & <Mix>", utf8(one.title));
    EXPECT_EQ("folder", utf8(one.type));
    EXPECT_EQ("first", utf8(one.description));
    EXPECT_EQ("u", utf8(one.createdByUserName));
    EXPECT_EQ("U", utf8(one.createdByDisplayName));
    EXPECT_EQ("rw", utf8(one.permissions));
    EXPECT_EQ(DateTime(2023, 11, 14, 22, 13, 20), one.createdAt);
    EXPECT_EQ(5000000000LL, one.fileSize);
    EXPECT_EQ("https://example.com/i.png", utf8(one.imageURL));
    EXPECT_EQ("https://example.com/a", utf8(one.alternativeURL));
    const StorageItem& two = *again->itemAt(1);
    EXPECT_EQ("2", utf8(two.id));
    EXPECT_EQ(DateTime(), two.createdAt);
    EXPECT_EQ(0, two.fileSize);
    EXPECT_EQ("Three", utf8(again->itemAt(2)->title));
    // Saved again, the document is the same.
    EXPECT_EQ(xml, saveXml(*again));

    // From the attribute set, a list of the same class takes them all, a plain list or a
    // collaborator list none.
    EXPECT_EQ(3, countTakenBy<StorageList>(*made));
    EXPECT_EQ(0, countTakenBy<ResultList>(*made));
    EXPECT_EQ(0, countTakenBy<CollaboratorList>(*made));

    // A copy is deep: changing it leaves the original.
    auto copy = adopt(static_cast<StorageList*>(again->clone()));
    ASSERT_EQ(3, copy->count());
    copy->itemAt(0)->title = str("changed");
    EXPECT_EQ("Söng & <Mix>", utf8(again->itemAt(0)->title));
    EXPECT_TRUE(copy->canCast(&StorageList::metaClass));
}

TEST(ResultListTest, CollaboratorsKeepTheirUserIdThroughTheArchive) {
    auto people = fromJson<CollaboratorList>(R"([{"id":"1","name":"Ann","email":"a@b","role":"owner","status":"pending"},{"id":"2"}])");
    ASSERT_EQ(2, people->count());
    people->itemAt(0)->userId = str("u-1");
    const std::string xml = saveXml(*people);
    auto again = loadXml<CollaboratorList>(xml);
    ASSERT_EQ(2, again->count());
    const Collaborator& ann = *again->itemAt(0);
    EXPECT_EQ("1", utf8(ann.id));
    EXPECT_EQ("Ann", utf8(ann.title));
    EXPECT_EQ("u-1", utf8(ann.userId));
    EXPECT_EQ("a@b", utf8(ann.email));
    EXPECT_EQ("owner", utf8(ann.role));
    EXPECT_EQ("pending", utf8(ann.status));
    EXPECT_EQ("2", utf8(again->itemAt(1)->id));
    EXPECT_EQ(2, countTakenBy<CollaboratorList>(*people));
    EXPECT_EQ(0, countTakenBy<StorageList>(*people));
}

}  // namespace webservice_results_test
