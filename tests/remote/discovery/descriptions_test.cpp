// Server descriptions as the device network announces them and as they are stored, the host
// text of their items, and the item collection with its filter and list view model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_text.h"
#include "quorix/discovery/networkitem.h"
#include "quorix/object/attributes.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"
#include "quorix/object/storage.h"

using namespace Quorix;
using Quorix::Test::text;
using Quorix::Test::toUTF8;

namespace {

// The braced upper-case spelling of kClassId. Parsing has to turn this text into that id, and
// saving has to give back exactly this spelling, so the two constants must be changed together.
constexpr char kClassText[] = "{52DC784C-F34A-4757-983D-15249F344906}";
constexpr UID kClassId{0x52DC784C, 0xF34A, 0x4757, 0x98, 0x3D, 0x15, 0x24, 0x9F, 0x34, 0x49, 0x06};

// Builds the record from its fields in order. Without a class id the pointer stays null, so the
// name cases also run through the path where a service gives none. The flags 0x1103 end in 3,
// which is the interface type a test expects back.
Nembra::ServiceRecord serviceRecord(const char* name, const char* classId = nullptr) {
    return Nembra::ServiceRecord{48, 0, name, "DAW", classId, "persistent-1", 0x1103, 0};
}

struct ServiceNameCase {
    const char* serviceName;
    const char* name;
    const char* version;
};

class ServiceNames : public ::testing::TestWithParam<ServiceNameCase> {};

// Each case fills a fresh description and checks both halves of the split, so a slash that ends up
// in either half shows.
TEST_P(ServiceNames, SplitAtTheLastSlash) {
    const ServiceNameCase& c = GetParam();
    auto d = adopt(new ServerDescription);
    // Set beforehand so that a service name without a version has to clear the old one. With an
    // empty start the "NoSlash" case would pass even if the version were never written.
    d->version = text("stale");
    d->fillFromService(serviceRecord(c.serviceName));
    EXPECT_EQ(toUTF8(d->name), c.name);
    EXPECT_EQ(toUTF8(d->version), c.version);
}

// "Studio/One/4.5.1" has two slashes: only the last one splits, which leaves "Studio/One" as the
// name. Without a slash the whole text is the name, and a slash at either end leaves that side
// empty. A null name reads like an empty one, and text beyond ASCII comes through on both sides.
INSTANTIATE_TEST_SUITE_P(
    Table, ServiceNames,
    ::testing::Values(ServiceNameCase{"Tessaly/3.0.0.0 (Demo Mode)", "Tessaly", "3.0.0.0 (Demo Mode)"},
                      ServiceNameCase{"Tessaly/6.1 Win x64", "Tessaly", "6.1 Win x64"},
                      ServiceNameCase{"Studio/One/4.5.1", "Studio/One", "4.5.1"},
                      ServiceNameCase{"NoSlash", "NoSlash", ""},
                      ServiceNameCase{"Trailing/", "Trailing", ""},
                      ServiceNameCase{"/1.0", "", "1.0"},
                      ServiceNameCase{"", "", ""},
                      ServiceNameCase{nullptr, "", ""},
                      ServiceNameCase{"Caf\xC3\xA9/2.0 \xE2\x9C\x93", "Caf\xC3\xA9", "2.0 \xE2\x9C\x93"}));

// The first six fields are ones the record does not carry, so filling must keep them. This lets a
// description be filled again from its service without losing its id, place or key.
TEST(ServerDescription, FillFromServiceKeepsWhatTheServiceDoesNotTell) {
    auto d = adopt(new ServerDescription);
    d->serverId = 7;
    d->serverContext = 2;
    d->hostAddress = text("10.0.0.1");
    d->hostName = text("studio");
    d->port = 5000;
    d->itemKey = text("{key}");
    d->fillFromService(serviceRecord("Tessaly/4.0", kClassText));
    EXPECT_EQ(d->serverId, 7);
    EXPECT_EQ(d->serverContext, 2);
    EXPECT_EQ(toUTF8(d->hostAddress), "10.0.0.1");
    EXPECT_EQ(toUTF8(d->hostName), "studio");
    EXPECT_EQ(d->port, 5000);
    EXPECT_EQ(toUTF8(d->itemKey), "{key}");
    EXPECT_EQ(toUTF8(d->category), "DAW");
    EXPECT_EQ(toUTF8(d->persistentId), "persistent-1");
    EXPECT_EQ(d->flags, 0x1103);
    // Derived from the flags rather than stored: 0x1103 gives 3, just as 0x0105 gives 5 in the
    // item test below.
    EXPECT_EQ(d->getInterfaceType(), 3);
    EXPECT_EQ(d->classId, kClassId);
}

TEST(ServerDescription, AClassIdThatDoesNotReadLeavesTheIdAlone) {
    // The cast is needed because a bare nullptr has a type of its own, and the list could then not
    // settle on const char* for its elements.
    for (const char* classText : {"", "not an id", "{52DC784C-F34A}", static_cast<const char*>(nullptr)}) {
        auto d = adopt(new ServerDescription);
        d->fillFromService(serviceRecord("X/1", classText));
        EXPECT_FALSE(d->classId.isValid()) << (classText ? classText : "(null)");
        // The second round starts from a valid id. It tells "left alone" from "reset to invalid",
        // which the first round on a fresh description cannot do.
        d->classId = kClassId;
        d->fillFromService(serviceRecord("X/1", classText));
        EXPECT_EQ(d->classId, kClassId) << (classText ? classText : "(null)");
    }
}

// Gives each field a value that differs from an empty description, so a field forgotten in
// cloning, comparing or storing shows up as a difference. A field added to the description and
// meant to be compared or stored belongs here too.
AutoPtr<ServerDescription> fullDescription() {
    auto d = adopt(new ServerDescription);
    d->serverId = 12;
    d->serverContext = 1;
    d->hostAddress = text("192.168.1.20");
    d->hostName = text("Studio \xC3\xA9");
    // Above 32767, so a signed 16-bit number could not hold it and the upper half of the port
    // range is covered as well.
    d->port = 49152;
    d->name = text("Tessaly");
    d->version = text("6.1");
    d->category = text("DAW");
    d->classId = kClassId;
    d->flags = 0x1100;
    d->itemKey = text("{A-KEY}");
    d->persistentId = text("P-42");
    return d;
}

TEST(ServerDescription, EqualityLeavesOutHostNameAndItemKeyOnly) {
    auto a = fullDescription();
    // The clone comes back with a reference that belongs to the caller, which adopt takes over
    // without adding another.
    auto b = adopt(static_cast<ServerDescription*>(a->clone()));
    ASSERT_TRUE(b);
    // Host name and item key are compared one by one because equals leaves them out and would not
    // notice if the clone had lost them.
    EXPECT_EQ(toUTF8(b->hostName), toUTF8(a->hostName));
    EXPECT_EQ(toUTF8(b->itemKey), "{A-KEY}");
    b->hostName = text("other");
    b->itemKey = text("{OTHER}");
    EXPECT_TRUE(a->equals(*b));

    using Change = void (*)(ServerDescription&);
    // Each entry alters one field that equality must look at. The name, category and persistent id
    // change in letter case only, which proves that their comparison is case sensitive.
    const std::vector<std::pair<const char*, Change>> changes = {
        {"serverId", [](ServerDescription& d) { d.serverId++; }},
        {"serverContext", [](ServerDescription& d) { d.serverContext = 0; }},
        {"hostAddress", [](ServerDescription& d) { d.hostAddress = text("192.168.1.21"); }},
        {"port", [](ServerDescription& d) { d.port++; }},
        {"name", [](ServerDescription& d) { d.name = text("tessaly"); }},
        {"version", [](ServerDescription& d) { d.version = text("6.2"); }},
        {"category", [](ServerDescription& d) { d.category = text("daw"); }},
        {"classId", [](ServerDescription& d) { d.classId = UID(); }},
        {"flags", [](ServerDescription& d) { d.flags = 0; }},
        {"persistentId", [](ServerDescription& d) { d.persistentId = text("p-42"); }},
    };
    for (const auto& [field, change] : changes) {
        // Starts again from an untouched copy, so that the one change is the only difference and
        // the field printed on failure is the one that was missed.
        auto c = adopt(static_cast<ServerDescription*>(a->clone()));
        change(*c);
        EXPECT_FALSE(a->equals(*c)) << field;
    }
    // An object of another class compares as unequal, whatever it holds.
    auto other = adopt(new Attributes);
    EXPECT_FALSE(a->equals(*other));
}

TEST(ServerDescription, StoredFieldsComeBackWithoutTheItemKey) {
    auto a = fullDescription();
    Attributes stored;
    ASSERT_TRUE(a->save(Storage(&stored)));
    EXPECT_EQ(toUTF8(stored.getString("classId")), kClassText);
    EXPECT_FALSE(stored.containsAttribute("itemKey"));

    auto b = adopt(new ServerDescription);
    ASSERT_TRUE(b->load(Storage(&stored)));
    // Holds although the key was not stored, since equality leaves the item key out. Because it
    // leaves out the host name too, that one needs the check of its own that follows.
    EXPECT_TRUE(a->equals(*b));
    EXPECT_EQ(toUTF8(b->hostName), toUTF8(a->hostName));
    EXPECT_TRUE(b->itemKey.isEmpty());
}

// A missing field and an unreadable one are treated differently: a missing one is set to its
// default, while a class id that cannot be parsed keeps the value from before.
TEST(ServerDescription, LoadingReadsWhatIsThereAndDefaultsTheRest) {
    Attributes stored;
    // Too large for a port: 70000 - 65536 = 4464 is what remains in 16 bits.
    stored.setInt("port", 70000);
    stored.setInt("serverId", 5);
    stored.setString("classId", text("{garbage"));
    stored.setInt("version", 7);  // a number where a text belongs reads as its text
    auto d = adopt(new ServerDescription);
    // The id and the name get old values first, so the checks can tell a field that was kept from
    // one that was overwritten.
    d->classId = kClassId;
    d->name = text("old");
    ASSERT_TRUE(d->load(Storage(&stored)));
    EXPECT_EQ(d->port, 4464);  // the low 16 bits
    EXPECT_EQ(d->serverId, 5);
    EXPECT_EQ(d->serverContext, 0);
    EXPECT_EQ(d->classId, kClassId);
    EXPECT_EQ(toUTF8(d->version), "7");
    // Nothing was stored under the name, so the old one must not survive the load.
    EXPECT_TRUE(d->name.isEmpty());

    // Saving writes upper case, but reading accepts lower-case digits as well.
    Attributes lowerCase;
    lowerCase.setString("classId", text("{52dc784c-f34a-4757-983d-15249f344906}"));
    auto e = adopt(new ServerDescription);
    e->load(Storage(&lowerCase));
    EXPECT_EQ(e->classId, kClassId);
}

//------------------------------------------------------------------------------------------
// Items
//------------------------------------------------------------------------------------------

class TestItem : public NetworkItem {
public:
    using NetworkItem::NetworkItem;
    int opened = 0;
    // The event types in the order they arrived, so a test sees both how often and with what value
    // the item was activated.
    std::vector<int32> activations;
    void openWindow() override { opened++; }
    void onActivate(int32 eventType) override { activations.push_back(eventType); }
};

// Builds an item around a description of its own. The key is made from the server id, so id 3
// gives "{item-3}", and two items made with the same id also share their key.
AutoPtr<TestItem> makeItem(int32 serverId, int32 context = 0, const char* host = "", const char* address = "10.1.1.1") {
    auto d = adopt(new ServerDescription);
    d->serverId = serverId;
    d->serverContext = context;
    d->hostName = text(host);
    d->hostAddress = text(address);
    d->name = text("Tessaly");
    d->version = text("5.0");
    d->itemKey = text(("{item-" + std::to_string(serverId) + "}").c_str());
    return adopt(new TestItem(d.get()));
}

// Returns "(none)" for a parameter the component lacks. That keeps it apart from one that exists
// but is empty, which is a valid result in the host text cases.
std::string stringParam(Component& c, const char* name) {
    String value;
    IParameter* p = c.findParameter(name);
    if (!p)
        return "(none)";
    p->toString(value);
    return toUTF8(value);
}

struct HostTextCase {
    int32 context;
    const char* hostName;
    const char* address;
    const char* shown;
};

class HostTexts : public ::testing::TestWithParam<HostTextCase> {};

TEST_P(HostTexts, ShowNameAndAddress) {
    const HostTextCase& c = GetParam();
    auto item = makeItem(1, c.context, c.hostName, c.address);
    EXPECT_EQ(stringParam(*item, "hostname"), c.shown);
}

// The address follows in parentheses unless it equals the name exactly; "Studio" and "studio"
// differ, so both are shown. An empty name leaves the bare address. Context 2 shows nothing even
// with both texts present, while 7 is shown like 0.
INSTANTIATE_TEST_SUITE_P(Table, HostTexts,
                         ::testing::Values(HostTextCase{0, "studio", "10.0.0.5", "studio (10.0.0.5)"},
                                           HostTextCase{1, "studio", "studio", "studio"},
                                           HostTextCase{0, "Studio", "studio", "Studio (studio)"},
                                           HostTextCase{0, "", "10.0.0.5", "10.0.0.5"},
                                           HostTextCase{0, "", "", ""},
                                           HostTextCase{2, "studio", "10.0.0.5", ""},
                                           HostTextCase{7, "h", "a", "h (a)"}));

TEST(NetworkItem, ParametersAndPropertiesFollowTheDescription) {
    auto item = makeItem(3, 0, "box", "10.0.0.9");
    item->getDescription()->flags = 0x0105;
    // The item goes by its key, not by the server's name, which is why the name has to be read
    // through the parameter.
    EXPECT_EQ(toUTF8(item->getName()), "{item-3}");
    EXPECT_EQ(stringParam(*item, "name"), "Tessaly");
    EXPECT_EQ(stringParam(*item, "version"), "5.0");
    struct PropertyCase {
        const char* name;
        int32 value;
    };
    for (PropertyCase c : {PropertyCase{"interfaceType", 5}, PropertyCase{"isRemote", 1},
                           PropertyCase{"hasMidiExtensions", 1}}) {
        Variant value;
        ASSERT_TRUE(item->getProperty(value, c.name)) << c.name;
        EXPECT_EQ(value.asInt(), c.value) << c.name;
    }
    // Changing the description after the properties were read once shows that they are worked out
    // on each request and not remembered by the item.
    item->getDescription()->serverContext = 1;
    item->getDescription()->flags = 0;
    Variant value;
    item->getProperty(value, "isRemote");
    EXPECT_EQ(value.asInt(), 0);
    item->getProperty(value, "hasMidiExtensions");
    EXPECT_EQ(value.asInt(), 0);
    // The name can be read as a property too, with the same text as the parameter.
    ASSERT_TRUE(item->getProperty(value, "name"));
    EXPECT_EQ(toUTF8(value.asString()), "Tessaly");
}

//------------------------------------------------------------------------------------------
// Collection
//------------------------------------------------------------------------------------------

// A filter that hides items of odd server ids while it is strict.
class OddFilter : public Object, public IObjectFilter {
public:
    bool strict = true;
    bool matches(IUnknown* object) override {
        auto* item = nativeCast<NetworkItem>(object);
        // While strict, an object that is not a network item is hidden as well. Otherwise
        // everything passes, whatever it is.
        return !strict || (item && item->getDescription()->serverId % 2 == 0);
    }
    void setStrict(bool state) {
        strict = state;
        // The signal goes out after the new state is set, so a listener that asks matches at once
        // gets the new answer.
        signal(Message(Signals::kChanged));
    }
    // The filter interface is a second base that Object knows nothing of, so it has to be answered
    // here before the request is passed on.
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IObjectFilter)
        return Object::queryInterface(iid, object);
    }
    // Both bases declare the reference counting, so it is sent to the one count that Object keeps.
    QUORIX_RETAIN_RELEASE_FORWARD(Object)
};

class Recorder : public Object {
public:
    std::vector<std::string> messages;
    // Only the message's name is kept, which is enough to check which messages came and in what
    // order.
    void notify(ISubject*, const IMessage& message) override { messages.push_back(message.getID().text()); }
};

class CollectionTest : public ::testing::Test {
protected:
    AutoPtr<NetworkItemCollection> list = adopt(new NetworkItemCollection(text("NetworkList")));
    AutoPtr<Recorder> recorder = adopt(new Recorder);
    // Borrowed pointers in list order; the list owns the items. A pointer is good only while the
    // list, or a reference the test holds, keeps its item.
    std::vector<TestItem*> items;

    void SetUp() override {
        // Id 2 appears twice, to show which of two equal ids is found. Three of the five ids are
        // even, so the strict filter leaves three rows.
        for (int32 id : {1, 2, 2, 3, 4}) {
            auto item = makeItem(id);
            // The pointer is noted before the move, because afterwards the local reference is
            // empty.
            items.push_back(item.get());
            list->addChild(std::move(item));
        }
        // Observing starts after the list is filled, so the additions do not appear in the record.
        list->addObserver(recorder->asObserver());
    }
    // Members are destroyed in reverse order, the recorder before the list, so it has to be taken
    // off first.
    void TearDown() override { list->removeObserver(recorder->asObserver()); }
};

TEST_F(CollectionTest, FindsTheFirstItemOfAServerId) {
    EXPECT_EQ(list->findItemByServerId(2), items[1]);
    EXPECT_EQ(list->findItemByServerId(4), items[4]);
    EXPECT_EQ(list->findItemByServerId(9), nullptr);
    // Keeping the returned reference leaves items[1] alive for the comparison. Its twin with the
    // same id, items[2], is then the first match.
    auto removed = list->removeItem(items[1]);
    EXPECT_EQ(removed.get(), items[1]);
    EXPECT_EQ(list->findItemByServerId(2), items[2]);
    EXPECT_EQ(recorder->messages, std::vector<std::string>{"changed"});
}

TEST_F(CollectionTest, AFilterHidesItemsAndItsChangesReachTheObservers) {
    EXPECT_EQ(list->updateVisibleItems(), 5);
    auto filter = adopt(new OddFilter);
    list->setFilter(filter.get());
    EXPECT_EQ(recorder->messages, std::vector<std::string>{"changed"});
    // Ids 2, 2 and 4 remain, so rows 0 to 2 now stand for items[1], items[2] and items[4]. Rows
    // count visible items, not places in the collection.
    EXPECT_EQ(list->updateVisibleItems(), 3);
    EXPECT_EQ(list->resolve({nullptr, 0}), items[1]);
    EXPECT_EQ(list->resolve({nullptr, 2}), items[4]);
    filter->setStrict(false);
    EXPECT_EQ(recorder->messages, (std::vector<std::string>{"changed", "changed"}));
    EXPECT_EQ(list->updateVisibleItems(), 5);

    // A filter that was replaced is not listened to any more.
    list->setFilter(nullptr);
    // Drops whatever the exchange of filters itself sent, so that only a signal from the old
    // filter could fill the record again.
    recorder->messages.clear();
    filter->setStrict(true);
    EXPECT_TRUE(recorder->messages.empty());
    EXPECT_EQ(list->updateVisibleItems(), 5);
}

TEST_F(CollectionTest, ListIndexesNameVisibleItemsOnly) {
    // Rows refer to the visible items as last gathered, so they have to be gathered before an
    // index means anything.
    list->updateVisibleItems();
    EXPECT_TRUE(list->openItem({nullptr, 3}));
    EXPECT_EQ(items[3]->opened, 1);
    // The third argument reaches the item's onActivate as the event type, here 4.
    EXPECT_TRUE(list->editCell({nullptr, 0}, 0, 4));
    EXPECT_EQ(items[0]->activations, std::vector<int32>{4});

    // An object part, or a position outside the visible items, names no item.
    for (NetworkItemCollection::ItemIndex index :
         {NetworkItemCollection::ItemIndex{items[0]->asUnknown(), 0}, NetworkItemCollection::ItemIndex{nullptr, 5},
          NetworkItemCollection::ItemIndex{nullptr, -1}}) {
        EXPECT_FALSE(list->openItem(index));
        EXPECT_FALSE(list->editCell(index, 0, 1));
        EXPECT_EQ(list->getItemIcon(index), nullptr);
        EXPECT_EQ(list->getItemObject(index), nullptr);
    }
    // The first index had position 0 along with an object part. This shows that it was refused and
    // did not fall back to row 0.
    EXPECT_EQ(items[0]->opened, 0);

    // The caller receives a reference of its own and has to give it back, hence the release after
    // the check.
    IObject* object = list->getItemObject({nullptr, 4});
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(isSameObject(object, items[4]->asObject()));
    object->release();

    // An item that left the list since the visible items were gathered names nothing.
    list->removeItem(items[4]);
    EXPECT_FALSE(list->openItem({nullptr, 4}));
}

}  // namespace
