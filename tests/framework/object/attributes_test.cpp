// Attribute lists: ownership of values by flag, replacing and removing, copies, foreign
// lists, filters, equality, names made valid, the entries' own persistence, and the table of
// names that decoded data must not grow.
#include "quorix/object/attributequeue.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/storage.h"

#include "attributes_json.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using Quorix::Test::toUTF8;

using namespace Quorix;

namespace attributes_test {

int liveItems = 0;

// Counts its live instances; clone copies the number.
class Item : public Object {
public:
    DECLARE_CLASS(Item, Object)
    explicit Item(int number = 0) : number(number) { liveItems++; }
    Item(const Item& other) : Object(other), number(other.number) { liveItems++; }
    ~Item() override { liveItems--; }
    int number;
};

DEFINE_CLASS(Item, Object)

IUnknown* pointerOf(Object* object) {
    return object->asObject();
}

class AttributesTest : public ::testing::Test {
protected:
    void SetUp() override { liveItems = 0; }
    void TearDown() override { EXPECT_EQ(liveItems, 0); }
};

// The reference count of the object after each step, per flag.
struct OwnershipCase {
    const char* name;
    int32 flags;
    uint32 afterSet;     // the caller still holds its one reference (except kTakeOver)
    bool storesClone;    // the entry holds a distinct object
    uint32 afterRemove;  // the entry is removed (caller's reference still counted)
};

TEST_F(AttributesTest, OwnershipOfObjectValuesByFlag) {
    const OwnershipCase cases[] = {
        {"take over", IAttributeList::kTakeOver, 1, false, 0},
        {"clone", IAttributeList::kClone, 1, true, 1},
        {"share", IAttributeList::kShare, 2, false, 1},
        {"borrow", 0, 1, false, 1},
        {"take over wins over clone", IAttributeList::kTakeOver | IAttributeList::kClone, 1, false, 0},
        {"clone wins over share", IAttributeList::kClone | IAttributeList::kShare, 1, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* item = new Item(7);
        item->retain();  // a reference of the test's own, so the item can be watched to the end
        auto* list = new Attributes;

        list->setAttribute("x", Variant(pointerOf(item)), c.flags);
        EXPECT_EQ(item->getRetainCount(), c.afterSet + 1);
        Object* stored = nativeObjectCast(list->getObject("x"));
        EXPECT_EQ(stored != item, c.storesClone);
        EXPECT_EQ(liveItems, c.storesClone ? 2 : 1);

        // A copy of the list: an owned object is cloned, a borrowed one shared.
        auto* copy = static_cast<Attributes*>(list->clone());
        bool owned = c.flags != 0;
        EXPECT_EQ(nativeObjectCast(copy->getObject("x")) != stored, owned);
        copy->release();
        EXPECT_EQ(liveItems, c.storesClone ? 2 : 1);

        // Replacing the value lets the old one go as it was held.
        list->setInt("x", 5);
        EXPECT_EQ(item->getRetainCount(), c.afterRemove + 1);
        EXPECT_EQ(liveItems, 1);

        // Set again, then remove the entry and destroy the list.
        if (c.flags & IAttributeList::kTakeOver)
            item->retain();
        list->setAttribute("x", Variant(pointerOf(item)), c.flags);
        EXPECT_TRUE(list->removeAttribute("x"));
        EXPECT_EQ(item->getRetainCount(), c.afterRemove + 1);
        if (c.flags & IAttributeList::kTakeOver)
            item->retain();
        list->setAttribute("y", Variant(pointerOf(item)), c.flags);
        list->release();
        EXPECT_EQ(item->getRetainCount(), c.afterRemove + 1);
        EXPECT_EQ(liveItems, 1);

        // The test's references.
        for (uint32 i = c.afterRemove + 1; i > 0; i--)
            item->release();
    }
}

TEST_F(AttributesTest, VariantThatHoldsItsReferenceGivesTheEntryOne) {
    auto* item = new Item;
    Variant held;
    held.setObject(pointerOf(item));  // the Variant's own reference
    item->release();
    {
        Attributes list;
        list.setAttribute("a", held, 0);
        EXPECT_EQ(item->getRetainCount(), 2u);
        list.setAttribute("b", held, IAttributeList::kTakeOver);
        EXPECT_EQ(item->getRetainCount(), 3u);
    }
    EXPECT_EQ(item->getRetainCount(), 1u);
}

TEST_F(AttributesTest, ReplacingAnOwnedObjectByItselfKeepsItAlive) {
    auto* item = new Item;
    Attributes list;
    list.setAttribute("x", Variant(pointerOf(item)), IAttributeList::kTakeOver);
    list.setAttribute("x", Variant(pointerOf(item)), IAttributeList::kShare);
    EXPECT_EQ(liveItems, 1);
    EXPECT_EQ(item->getRetainCount(), 1u);
}

TEST_F(AttributesTest, StringsAreAlwaysHeld) {
    Attributes list;
    {
        String value = String::fromASCII("text");
        list.setAttribute("s", Variant(value), 0);
    }
    Variant out;
    ASSERT_TRUE(list.getAttribute(out, "s"));
    EXPECT_TRUE(out.isShared());
    EXPECT_EQ(toUTF8(out.asString()), "text");
}

TEST_F(AttributesTest, SetReplacesInPlaceAndNamesAreCaseSensitive) {
    Attributes list;
    list.setInt("a", 1);
    list.setInt("b", 2);
    list.setInt("a", 3);
    list.setInt("A", 4);
    ASSERT_EQ(list.countAttributes(), 3);
    MutableCString name;
    ASSERT_TRUE(list.getAttributeName(name, 0));
    EXPECT_STREQ(name.text(), "a");
    EXPECT_EQ(list.getInt("a"), 3);
    EXPECT_EQ(list.getInt("A"), 4);

    EXPECT_FALSE(list.getAttributeName(name, -1));
    EXPECT_STREQ(name.text(), "");
    EXPECT_FALSE(list.getAttributeName(name, 3));

    Variant out(2.5);
    EXPECT_FALSE(list.getAttribute(out, "missing"));
    EXPECT_EQ(out.getType(), Variant::kFloat);
    EXPECT_EQ(out.floatValue(), 2.5);
    EXPECT_FALSE(list.getAttributeValue(out, 9));
    EXPECT_EQ(out.floatValue(), 2.5);

    EXPECT_FALSE(list.removeAttribute("missing"));
    EXPECT_TRUE(list.removeAttribute("a"));
    EXPECT_FALSE(list.containsAttribute("a"));
    list.removeAll();
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(AttributesTest, CloneCopiesOwnedNestedListsAndSharesBorrowedObjects) {
    Attributes list;
    auto* nested = new Attributes;
    nested->setInt("deep", 1);
    list.setObject("owned", nested, IAttributeList::kTakeOver);
    Item borrowed;
    list.setObject("borrowed", &borrowed, 0);

    auto* copy = static_cast<Attributes*>(list.clone());
    Attributes* copiedNested = copy->getAttributes("owned");
    ASSERT_NE(copiedNested, nullptr);
    EXPECT_NE(copiedNested, nested);
    EXPECT_EQ(copiedNested->getInt("deep"), 1);
    EXPECT_EQ(nativeObjectCast(copy->getObject("borrowed")), &borrowed);
    EXPECT_TRUE(copy->equals(list) == false);  // the nested lists are distinct objects
    nested->setInt("deep", 2);
    EXPECT_EQ(copiedNested->getInt("deep"), 1);
    copy->release();

    // A clone stored with kClone is independent of the object passed in.
    Item original(1);
    list.setObject("cloned", &original, IAttributeList::kClone);
    original.number = 2;
    EXPECT_EQ(static_cast<Item*>(nativeObjectCast(list.getObject("cloned")))->number, 1);

    list.copyFrom(list);  // itself: nothing happens
    EXPECT_EQ(list.countAttributes(), 3);
}

// The entries sit in the list object up to a few, then in a block that doubles: order, lookups,
// removal, copies and clearing hold across those steps.
TEST_F(AttributesTest, EntriesKeepTheirOrderAsTheListGrowsAndShrinks) {
    auto nameOf = [](int i) { return MutableCString(("entry" + std::to_string(i)).c_str()); };
    for (int size : {1, 7, 8, 9, 11, 12, 13, 16, 17, 27, 28, 54, 55, 64, 65, 300}) {
        SCOPED_TRACE(size);
        Attributes list;
        for (int i = 0; i < size; i++)
            ASSERT_TRUE(list.setInt(nameOf(i), i));
        ASSERT_EQ(list.countAttributes(), size);
        for (int i = 0; i < size; i++) {
            ASSERT_STREQ(list.getAttributeAt(i)->getName().text(), nameOf(i).text());
            ASSERT_EQ(list.getInt(nameOf(i)), i);
        }
        EXPECT_EQ(list.getAttributeAt(size), nullptr);
        EXPECT_EQ(list.getAttributeAt(-1), nullptr);

        auto copy = adopt(static_cast<Attributes*>(list.clone()));
        EXPECT_TRUE(copy->equals(list));

        // Every third entry goes, the first and the last among them.
        std::vector<int> kept;
        for (int i = 0; i < size; i++) {
            if (i % 3 == 0 || i == size - 1)
                ASSERT_TRUE(list.removeAttribute(nameOf(i)));
            else
                kept.push_back(i);
        }
        ASSERT_EQ(list.countAttributes(), int32(kept.size()));
        for (size_t k = 0; k < kept.size(); k++)
            ASSERT_EQ(list.getAttributeAt(int32(k))->getValue().asLargeInt(), kept[k]);
        EXPECT_EQ(copy->countAttributes(), size) << "the copy keeps its own entries";

        list.removeAll();
        EXPECT_TRUE(list.isEmpty());
        EXPECT_FALSE(list.containsAttribute(nameOf(1)));
        list.setInt("again", 1);
        EXPECT_EQ(list.getInt("again"), 1);
        EXPECT_EQ(list.countAttributes(), 1);
    }
}

// An entry stays where it is while the list grows over many blocks; taking an entry out moves
// the later ones forward by their contents, and what the removed one held goes with it.
TEST_F(AttributesTest, EntriesStayInPlaceWhileTheListGrows) {
    auto nameOf = [](int i) { return MutableCString(("entry" + std::to_string(i)).c_str()); };
    Attributes list;
    for (int i = 0; i < 5; i++)
        list.setInt(nameOf(i), i);
    AttributeEntry* early = list.getAttributeAt(2);
    list.setObject("item", new Item(7), IAttributeList::kTakeOver);
    AttributeEntry* item = list.lookup("item");
    for (int i = 5; i < 500; i++)
        ASSERT_TRUE(list.appendAttribute(nameOf(i), Variant(int64(i))));
    EXPECT_EQ(list.getAttributeAt(2), early);
    EXPECT_STREQ(early->getName().text(), "entry2");
    EXPECT_EQ(list.lookup("item"), item);
    EXPECT_EQ(nativeCast<Item>(item->getValue().objectValue())->number, 7);

    // The walk by index and the entries' own order agree across the blocks.
    int32 index = 0;
    for (int32 i = 0; i < list.countAttributes(); i++)
        if (list.getAttributeAt(i)->getValue().isInt())
            ASSERT_EQ(list.getAttributeAt(i)->getValue().intValue(), index++);
    EXPECT_EQ(index, 500);

    ASSERT_TRUE(list.removeAttribute("item"));
    EXPECT_EQ(liveItems, 0) << "the removed entry let its object go";
    EXPECT_STREQ(item->getName().text(), "entry5") << "the place now holds the next entry";
    EXPECT_EQ(list.countAttributes(), 500);
    EXPECT_EQ(list.getInt("entry499"), 499);
    list.setInt("after", 1);
    EXPECT_EQ(list.getAttributeAt(500)->getValue().intValue(), 1);
}

// A list used again after it was emptied: the lengths around the ends of its blocks, each
// filled, emptied by removeAll or by taking its entries out, and filled again past the first
// block. Every entry then holds what was set last, and the objects of the first round are gone.
TEST_F(AttributesTest, ListFilledAgainAfterItWasEmptied) {
    auto nameOf = [](int i) { return MutableCString(("entry" + std::to_string(i)).c_str()); };
    struct Case {
        int first;   // entries of the first round
        bool all;    // emptied by removeAll, else entry by entry from the front
        int second;  // entries of the second round
    } const cases[] = {
        {1, true, 30},  {5, true, 6},   {6, true, 12},  {11, true, 23}, {12, true, 40},
        {23, true, 3},  {5, false, 12}, {11, false, 30}, {40, false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + (c.all ? " emptied, " : " taken out, ") + std::to_string(c.second));
        Attributes list;
        for (int i = 0; i < c.first; i++)
            list.setObject(nameOf(i), new Item(i), IAttributeList::kTakeOver);
        if (c.all) {
            list.removeAll();
        } else {
            for (int i = 0; i < c.first; i++)
                ASSERT_TRUE(list.removeAttribute(nameOf(i)));
        }
        EXPECT_EQ(liveItems, 0);
        EXPECT_TRUE(list.isEmpty());
        for (int i = 0; i < c.second; i++)
            ASSERT_TRUE(list.appendAttribute(nameOf(i), Variant(int64(i * 3))));
        ASSERT_EQ(list.countAttributes(), c.second);
        for (int i = 0; i < c.second; i++) {
            ASSERT_STREQ(list.getAttributeAt(i)->getName().text(), nameOf(i).text());
            ASSERT_EQ(list.getInt(nameOf(i)), i * 3);
        }
        int32 walked = 0;
        for (int32 i = 0; i < list.countAttributes(); i++)
            walked += list.getAttributeAt(i)->getValue().asLargeInt() == i * 3 ? 1 : 0;
        EXPECT_EQ(walked, c.second);
    }
}

// A value whose end reaches back into its list (an observer that reads or fills it): entries
// leave the list before they go, so the list it sees holds no entry that is going or gone.
TEST_F(AttributesTest, ValueThatReachesBackIntoItsListWhenItGoes) {
    struct Seen {
        int32 count = -1;
        int64 other = -1;
    };
    class Caller : public Item {
    public:
        Caller(Attributes& list, Seen& seen) : list(list), seen(seen) {}
        ~Caller() override {
            seen.count = list.countAttributes();
            seen.other = list.getInt("other");
            list.setInt("late", 1);
        }
        Attributes& list;
        Seen& seen;
    };
    struct Case {
        const char* name;
        bool all;          // removeAll, else removeAttribute("caller")
        bool callerFirst;  // the caller goes before the entries behind it
        int32 count;
        int64 other;
    } const cases[] = {
        {"remove all", true, false, 0, 0},
        {"remove all, the caller first", true, true, 0, 0},
        {"remove the entry", false, false, 1, 7},
        {"remove the entry, the caller first", false, true, 1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Attributes list;
        Seen seen;
        if (c.callerFirst)
            list.setObject("caller", new Caller(list, seen), IAttributeList::kTakeOver);
        list.setInt("other", 7);
        if (!c.callerFirst)
            list.setObject("caller", new Caller(list, seen), IAttributeList::kTakeOver);
        if (c.all)
            list.removeAll();
        else
            EXPECT_TRUE(list.removeAttribute("caller"));
        EXPECT_EQ(seen.count, c.count);
        EXPECT_EQ(seen.other, c.other);
        EXPECT_EQ(list.getInt("late"), 1) << "what it added stays";
        EXPECT_EQ(list.countAttributes(), c.count + 1);
        for (int32 i = 0; i < list.countAttributes(); i++) {
            std::string name = list.getAttributeAt(i)->getName().text();
            EXPECT_TRUE(name == "other" || name == "late") << "entry " << i << " is whole: " << name;
        }
    }
}

// A list that is no Attributes object.
class ForeignList : public Unknown, public IAttributeList {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)
    tresult createInstance(const UID&, const UID&, void** object) override {
        *object = nullptr;
        return kNoInterface;
    }
    bool isEmpty() override { return names.empty(); }
    int32 countAttributes() override { return int32(names.size()); }
    bool getAttributeName(MutableCString& out, int32 index) override {
        out = MutableCString(names[size_t(index)].c_str());
        return true;
    }
    bool getAttributeValue(Variant& out, int32 index) override {
        out = values[size_t(index)];
        return true;
    }
    bool setAttribute(const CString& name, const Variant& value, int32) override {
        names.push_back(name.text());
        values.push_back(value);
        values.back().share();
        return true;
    }
    bool getAttribute(Variant&, const CString&) override { return false; }
    bool queueAttribute(const CString&, const Variant&, int32) override { return false; }
    bool unqueueAttribute(const CString&, Variant&) override { return false; }
    bool containsAttribute(const CString&) override { return false; }
    bool removeAttribute(const CString&) override { return false; }
    void removeAll() override {}
    void copyFrom(IAttributeList*) override {}
    void addFrom(IAttributeList*, IAttributeFilter*) override {}

    std::vector<std::string> names;
    std::vector<Variant> values;
};

tresult ForeignList::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IAttributeList)
    return Unknown::queryInterface(iid, object);
}

TEST_F(AttributesTest, CopyFromForeignListTurnsNestedListsIntoAttributes) {
    auto* inner = new ForeignList;
    inner->setAttribute("leaf", Variant(int64(9)), 0);
    auto* outer = new ForeignList;
    outer->setAttribute("n", Variant(int64(1)), 0);
    outer->setAttribute("child", Variant(static_cast<IUnknown*>(static_cast<IAttributeList*>(inner))), 0);
    inner->release();

    Attributes list;
    list.setInt("old", 1);
    list.copyFrom(outer);
    outer->release();
    EXPECT_FALSE(list.containsAttribute("old"));
    EXPECT_EQ(list.getInt("n"), 1);
    Attributes* child = list.getAttributes("child");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->getInt("leaf"), 9);
}

TEST_F(AttributesTest, AddFromHonoursTheFilter) {
    Attributes source;
    source.setInt("a", 1);
    source.setInt("b", 2);
    source.setInt("c", 3);
    const char* table[] = {"b"};
    struct FilterCase {
        const char* name;
        const char* const* names;
        int32 count;
        bool exclude;
        const char* expected;
    } cases[] = {
        {"no filter", nullptr, -1, false, "x a b c"},
        {"empty table lets nothing through", nullptr, 0, false, "x"},
        {"empty table excluding lets all through", nullptr, 0, true, "x a b c"},
        {"only b", table, 1, false, "x b"},
        {"all but b", table, 1, true, "x a c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Attributes target;
        target.setInt("x", 0);
        auto* filter = c.count < 0 ? nullptr : new AttributeFilter(c.names, c.count, c.exclude);
        target.addFrom(&source, filter);
        if (filter)
            filter->release();
        std::string names;
        for (int32 i = 0; i < target.countAttributes(); i++)
            names += std::string(i ? " " : "") + target.getAttributeAt(i)->getName().text();
        EXPECT_EQ(names, c.expected);
    }
    // Names in both take the other's value in their own place.
    Attributes target;
    target.setInt("b", 0);
    target.setInt("z", 0);
    target.addFrom(&source, nullptr);
    EXPECT_STREQ(target.getAttributeAt(0)->getName().text(), "b");
    EXPECT_EQ(target.getInt("b"), 2);
}

TEST_F(AttributesTest, EqualsComparesNamesValuesAndOrder) {
    Attributes a, b;
    a.setInt("x", 1);
    a.setFloat("y", 2.0);
    b.setFloat("x", 1.0);
    b.setInt("y", 2);
    EXPECT_TRUE(a.equals(b));
    Attributes reordered;
    reordered.setInt("y", 2);
    reordered.setInt("x", 1);
    EXPECT_FALSE(a.equals(reordered));
    b.setString("y", String::fromASCII("2"));
    EXPECT_FALSE(a.equals(b));
    PersistentAttributes derived(a);
    EXPECT_TRUE(a.equals(derived));
    Item other;
    EXPECT_FALSE(a.equals(other));
}

// Numbers that files and hosts put into a list may lie outside every integer: the integer
// getters cut toward zero and saturate (NaN reads as 0), never converting out of range.
TEST_F(AttributesTest, IntegerGettersSaturateFloatingPointValues) {
    constexpr int64 kMax = std::numeric_limits<int64>::max();
    constexpr int64 kMin = std::numeric_limits<int64>::min();
    constexpr int32 kMax32 = std::numeric_limits<int32>::max();
    constexpr int32 kMin32 = std::numeric_limits<int32>::min();
    const struct {
        const char* name;
        double value;
        int64 large;
        int32 small;
    } cases[] = {
        {"NaN", std::numeric_limits<double>::quiet_NaN(), 0, 0},
        {"infinity", std::numeric_limits<double>::infinity(), kMax, kMax32},
        {"-infinity", -std::numeric_limits<double>::infinity(), kMin, kMin32},
        {"1e300", 1e300, kMax, kMax32},
        {"-1e300", -1e300, kMin, kMin32},
        {"2^63", 9223372036854775808.0, kMax, kMax32},
        {"-2^63", -9223372036854775808.0, kMin, kMin32},
        {"3e9", 3e9, 3000000000, kMax32},
        {"-2.9", -2.9, -2, -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Attributes attributes;
        ASSERT_TRUE(attributes.setFloat("n", c.value));
        EXPECT_EQ(c.large, attributes.getInt("n"));
        int32 small = 17;
        ASSERT_TRUE(attributes.getInt("n", small));
        EXPECT_EQ(c.small, small);
    }
}

TEST_F(AttributesTest, MakeValidName) {
    struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"a-b c", "a_b_c"},
        {"Abc123", "Abc123"},
        {std::string(600, 'q'), std::string(600, 'q')},
        {"\xC3\xA4x", "__x"},
        {"", ""},
    };
    Attributes list;
    PersistentAttributes persistent;
    for (const auto& c : cases) {
        MutableCString name(c.in.c_str());
        list.makeValidName(name);
        EXPECT_EQ(std::string(name.text()), c.out);
        MutableCString kept(c.in.c_str());
        persistent.makeValidName(kept);
        EXPECT_EQ(std::string(kept.text()), c.in);
    }
}

TEST_F(AttributesTest, AttributeSavesAndLoadsItsNameAndValue) {
    Attribute entry("volume");
    entry.setValue(Variant(0.5), 0);
    Attributes state;
    Storage storage(&state);
    ASSERT_TRUE(entry.save(storage));
    EXPECT_EQ(toUTF8(state.getString("id")), "volume");
    EXPECT_EQ(state.getFloat("value"), 0.5);

    Attribute loaded;
    ASSERT_TRUE(loaded.load(storage));
    EXPECT_STREQ(loaded.getName().text(), "volume");
    EXPECT_EQ(loaded.getValue().floatValue(), 0.5);

    Attributes empty;
    Storage emptyStorage(&empty);
    ASSERT_TRUE(loaded.load(emptyStorage));
    EXPECT_STREQ(loaded.getName().text(), "");
    EXPECT_TRUE(loaded.getValue().isEmpty());
}

// An Attribute object made of a list's entry, for a caller that keeps it beyond the list: it
// copies as a list's copy does (a string held, an owned object cloned, a borrowed one
// borrowed) and stays whole when the list lets its entries go.
TEST_F(AttributesTest, AttributeMadeOfAnEntryOutlivesTheList) {
    Item borrowed(3);
    AutoPtr<Attribute> text, owned, lent;
    {
        Attributes list;
        list.setString("text", String::fromUTF8("Grüße"));
        list.setObject("owned", new Item(1), IAttributeList::kTakeOver);
        list.setObject("lent", &borrowed, 0);
        text = adopt(new Attribute(*list.lookup("text")));
        owned = adopt(new Attribute(*list.lookup("owned")));
        lent = adopt(new Attribute(*list.lookup("lent")));
        EXPECT_NE(owned->getValue().objectValue(), list.getObject("owned")) << "a clone";
        EXPECT_EQ(liveItems, 3);
    }
    EXPECT_STREQ(text->getName().text(), "text");
    EXPECT_EQ(toUTF8(text->getValue().asString()), "Grüße");
    EXPECT_STREQ(owned->getName().text(), "owned");
    EXPECT_EQ(nativeCast<Item>(owned->getValue().objectValue())->number, 1);
    EXPECT_EQ(lent->getValue().objectValue(), borrowed.asObject());
    EXPECT_EQ(borrowed.getRetainCount(), 1u);
    owned = nullptr;
    EXPECT_EQ(liveItems, 1) << "the clone went with its Attribute";
}

TEST_F(AttributesTest, ClassRecordsAndInterfaces) {
    struct {
        const char* name;
        const char* parent;
        bool registered;
        UID classID;
    } records[] = {
        {"Attribute", "Object", true, UID()},
        {"Attributes", "Object", true, Attributes::kClassID},
        {"PersistentAttributes", "Attributes", true, PersistentAttributes::kClassID},
        {"AttributeQueue", "ObjectArray", true, AttributeQueue::kClassID},
        {"AttributeFilter", "Object", false, UID()},
    };
    for (const auto& r : records) {
        SCOPED_TRACE(r.name);
        MetaClass* record = ClassRegistry::instance().findClass(r.name);
        EXPECT_EQ(record != nullptr, r.registered);
        if (!record)
            continue;
        EXPECT_STREQ(record->getParent()->getName(), r.parent);
        EXPECT_EQ(record->classID, r.classID);
        if (r.classID.isValid()) {
            EXPECT_STREQ(record->namespaceName, "System");
            EXPECT_EQ(ClassRegistry::instance().findClassByID(r.classID), record);
        }
        Object* made = record->createObject();
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->isClass(record));
        made->release();
    }
    EXPECT_EQ(ClassRegistry::instance().findClass("Attributes")->getFlags(), 2u);  // scriptable

    Attributes list;
    auto* asList = queryInterfaceOf<IAttributeList>(list.asUnknown());
    auto* asFactory = queryInterfaceOf<IObjectFactory>(list.asUnknown());
    ASSERT_NE(asList, nullptr);
    EXPECT_EQ(static_cast<IUnknown*>(asList), static_cast<IUnknown*>(asFactory));
    asList->release();
    asFactory->release();

    Attribute entry("n");
    auto* attribute = queryInterfaceOf<IAttribute>(entry.asUnknown());
    ASSERT_NE(attribute, nullptr);
    EXPECT_STREQ(attribute->getName().text(), "n");
    attribute->release();
}

TEST_F(AttributesTest, CreateInstanceByClassID) {
    Attributes list;
    void* out = nullptr;
    ASSERT_EQ(list.createInstance(AttributeQueue::kClassID, IAttributeQueue::iid, &out), kResultOk);
    auto* queue = static_cast<IAttributeQueue*>(out);
    EXPECT_TRUE(queue->addValue(Variant(int64(1)), 0));
    EXPECT_EQ(queue->release(), 0u);

    ASSERT_EQ(list.createInstance(PersistentAttributes::kClassID, IAttributeList::iid, &out), kResultOk);
    EXPECT_NE(nativeCast<PersistentAttributes>(static_cast<IAttributeList*>(out)), nullptr);
    static_cast<IAttributeList*>(out)->release();

    out = &list;
    EXPECT_EQ(list.createInstance(Item::metaClass.classID, IAttributeList::iid, &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
    // A new list that does not answer the asked interface is gone again.
    EXPECT_EQ(list.createInstance(Attributes::kClassID, IAttributeQueue::iid, &out), kNoInterface);
}

TEST_F(AttributesTest, LiteralNamesShareOneTextAndDecodedNamesDoNotEnterTheTable) {
    Attributes a, b;
    a.setInt("sharedLiteralName", 1);
    b.setInt("sharedLiteralName", 2);
    EXPECT_EQ(a.getAttributeAt(0)->getName().text(), b.getAttributeAt(0)->getName().text());

    // A decoded name equal to a known one shares the known text.
    CString known = makeAttributeName("sharedLiteralName");
    EXPECT_EQ(known.text(), a.getAttributeAt(0)->getName().text());

    int32 before = countAttributeNames();
    for (int i = 0; i < 100000; i++) {
        std::string document = "{\"distinctKey" + std::to_string(i) + "\":" + std::to_string(i) + "}";
        Attributes* decoded = Quorix::Test::readAttributesJson(document);
        ASSERT_NE(decoded, nullptr);
        if (i % 9973 == 0) {
            MutableCString name;
            ASSERT_TRUE(decoded->getAttributeName(name, 0));
            EXPECT_EQ(std::string(name.text()), "distinctKey" + std::to_string(i));
            EXPECT_EQ(decoded->getInt(name), i);
        }
        decoded->release();
    }
    EXPECT_EQ(countAttributeNames(), before);
}

// Names read as strings: the parsers hand out one string object per repeated name, and the
// name made for an object is remembered; what the object's holders do later never shows.
TEST_F(AttributesTest, NamesReadAsStringsStayRightWhileTheirObjectsAreRemembered) {
    Attributes list;
    list.setInt("stringKnownName", 1);
    String known = String::fromASCII("stringKnownName");
    CString name = makeAttributeName(known);
    EXPECT_EQ(name.text(), list.getAttributeAt(0)->getName().text()) << "the table's text";
    EXPECT_EQ(makeAttributeName(known).text(), name.text());

    int32 before = countAttributeNames();
    CString unknown =
        makeAttributeName(String::fromUTF8("gr\xC3\xBC\xC3\x9F"
                                           "e"));
    EXPECT_STREQ(unknown.text(),
                 "gr\xC3\xBC\xC3\x9F"
                 "e");
    EXPECT_NE(unknown.getObject(), nullptr) << "a counted copy";
    EXPECT_TRUE(makeAttributeName(String()).isEmpty());

    // A name changed after it was asked for continues on an object of its own.
    String changing = String::fromASCII("before");
    EXPECT_STREQ(makeAttributeName(changing).text(), "before");
    changing.appendASCII("After");
    EXPECT_STREQ(makeAttributeName(changing).text(), "beforeAfter");

    // More objects than are remembered, each asked again: always its own text.
    std::vector<String> names;
    for (int i = 0; i < 2000; i++)
        names.push_back(String::fromASCII(("stringName" + std::to_string(i)).c_str()));
    for (int pass = 0; pass < 2; pass++)
        for (int i = 0; i < 2000; i++)
            ASSERT_EQ(std::string(makeAttributeName(names[i]).text()), "stringName" + std::to_string(i));
    EXPECT_EQ(countAttributeNames(), before);
}

}  // namespace attributes_test
