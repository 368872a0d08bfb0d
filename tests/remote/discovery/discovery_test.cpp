// The presentation manager on the in-memory network: announcements, changes, disappearances
// and error reports become the list of items on the GUI thread; items leave only when they
// may close; "Rescan All" and "Simulate Errors"; starting and stopping discovery.
#include <gtest/gtest.h>

#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "discovery_network.h"
#include "log_capture.h"
#include "test_text.h"
#include "quorix/discovery/networkmanager.h"
#include "quorix/gui/eventloop.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/iterator.h"
#include "quorix/object/message.h"

using namespace Quorix;
using Quorix::Test::DiscoveryNetwork;
using Quorix::Test::text;
using Quorix::Test::toUTF8;

namespace {

// An item that a test can steer and question: it refuses to close on demand, reports a chosen idle
// time and records the calls the manager makes on it.
class ClosingItem : public NetworkItem {
public:
    using NetworkItem::NetworkItem;
    bool mayClose = true;
    // Holds the argument of each close. A server that disappears closes its item with false, and
    // stopping discovery closes it with true.
    std::vector<bool> closes;
    std::vector<int32> errors;
    int ticks = 0;
    // By default the item watches no time and therefore never asks the loop to wake.
    int64 nextIdle = IIdleTask::kNoIdleTime;
    bool canClose() override { return mayClose; }
    void close(bool sendMessage) override { closes.push_back(sendMessage); }
    void onNetworkError(int32 code) override { errors.push_back(code); }
    void onIdle() override { ticks++; }
    int64 getNextIdleTime() override { return nextIdle; }
};

// Lists every server but those of the category "NONE".
class ListingManager : public NetworkPresentationManager {
public:
    ListingManager() : NetworkPresentationManager(text("Listing")) {}
    // Returning null is how a manager declines a server: the announcement is then dropped, with no
    // item and no message.
    AutoPtr<NetworkItem> createItem(ServerDescription* description) override {
        if (description->category == text("NONE"))
            return nullptr;
        return adopt(new ClosingItem(description));
    }
};

// What the manager tells its observers: "id" or "id:<server id>" for item messages.
class Recorder : public Object {
public:
    std::vector<std::string> messages;
    void notify(ISubject*, const IMessage& message) override {
        std::string entry = message.getID().text();
        // A message whose first argument is not a network item, such as "propertyChanged", is
        // recorded by its name alone.
        if (auto* item = nativeCast<NetworkItem>(message.getArg(0).objectValue()))
            entry += ":" + std::to_string(item->getDescription()->serverId);
        messages.push_back(entry);
    }
    // The entries that are not "propertyChanged".
    std::vector<std::string> items() const {
        std::vector<std::string> result;
        for (const std::string& m : messages)
            if (m != "propertyChanged")
                result.push_back(m);
        return result;
    }
};

// The defaults describe a server that gets listed. Only a test that wants it declined passes the
// category "NONE".
DiscoveryNetwork::Server server(const char* name, uint32 context, const char* address, Nembra::uint16 port,
                                const char* hostName = "", const char* category = "DAW") {
    DiscoveryNetwork::Server s;
    s.name = name;
    s.category = category;
    s.context = context;
    s.address = address;
    s.port = port;
    s.hostName = hostName;
    return s;
}

// The network is declared before the manager and is therefore destroyed after it, so a manager
// that goes away while running can still take its listeners off.
class DiscoveryTest : public ::testing::Test {
protected:
    DiscoveryNetwork net;
    ISignalHandler* events = GetSignalHandler();
    AutoPtr<ListingManager> manager = adopt(new ListingManager);
    AutoPtr<Recorder> recorder = adopt(new Recorder);

    void SetUp() override {
        // The clock is fixed, so retries and idle times happen exactly when a test moves the time
        // and do not depend on how fast it runs.
        events->setTime(1000);
        manager->addObserver(recorder->asObserver());
    }
    // The signal handler is shared by the tests. Stopping comes first, then the posted events are
    // delivered so that none is left for the next test, and last the clock is given back. The
    // manager must not be null here, so a test that drops it has to put a new one in its place.
    void TearDown() override {
        manager->stopDiscovery();
        manager->removeObserver(recorder->asObserver());
        events->flush();
        events->useSystemClock();
    }

    // One full round: the network is polled and what its callbacks posted is delivered. Tests that
    // need to see the state in between call net.poll and events->flush themselves.
    void pump() { Quorix::Test::runEvents(net, *manager); }
    void advance(int64 ms) { Quorix::Test::advanceEvents(net, *manager, ms); }
    NetworkItemCollection& list() { return manager->getCollection(); }
    // Returns a borrowed pointer. A test that looks at an item after it has left the list takes a
    // reference with share first.
    ClosingItem* item(int32 index) { return dynamic_cast<ClosingItem*>(list().getItem(index)); }
    // Reads the value as a number, so a yes or no property compares with 1 or 0. A name the
    // manager does not know fails the test.
    int32 property(const char* name) {
        Variant value;
        EXPECT_TRUE(manager->getProperty(value, name)) << name;
        return value.asInt();
    }
    std::string param(const char* name) {
        String value;
        manager->findParameter(name)->toString(value);
        return toUTF8(value);
    }
};

TEST_F(DiscoveryTest, AnnouncedServersBecomeItemsOnTheEventLoop) {
    // Announced before discovery starts, so this also shows that servers already present are
    // reported once it runs.
    net.announce(11, server("Tessaly/5.0", 0, "10.0.0.7", 7001, "studio"));
    // Declined by createItem because of its category, which is why one item is expected below and
    // not two.
    net.announce(12, server("Mixer/1.0", 1, "127.0.0.1", 7002, "", "NONE"));
    ASSERT_TRUE(manager->startDiscovery());
    EXPECT_TRUE(manager->isRunning());
    EXPECT_NE(net.localName, "(not set)");
    EXPECT_EQ(net.countServerListeners(), 1);
    EXPECT_EQ(net.countErrorListeners(), 1);
    EXPECT_EQ(property("hasItems"), 0);

    // The callbacks only post: the list changes when the event loop delivers.
    net.poll();
    EXPECT_EQ(list().countItems(), 0);
    events->flush();
    ASSERT_EQ(list().countItems(), 1);

    ClosingItem* listed = item(0);
    const ServerDescription* d = listed->getDescription();
    EXPECT_EQ(d->serverId, 11);
    EXPECT_EQ(d->serverContext, 0);
    EXPECT_EQ(toUTF8(d->hostAddress), "10.0.0.7");
    EXPECT_EQ(toUTF8(d->hostName), "studio");
    EXPECT_EQ(d->port, 7001);
    EXPECT_EQ(toUTF8(d->name), "Tessaly");
    EXPECT_EQ(toUTF8(d->version), "5.0");
    // The length of a UID in braces: 32 hexadecimal digits, four hyphens and two braces make 38.
    EXPECT_EQ(d->itemKey.length(), 38);
    EXPECT_EQ(listed->getName(), d->itemKey);
    EXPECT_EQ(listed->getManager(), manager.get());
    // The item is announced first and the changed properties after it, so an observer of
    // "hasItems" finds the item already there.
    EXPECT_EQ(recorder->messages, (std::vector<std::string>{"itemAdded:11", "propertyChanged"}));
    EXPECT_EQ(property("hasItems"), 1);
    EXPECT_EQ(property("hasVisibleItems"), 1);

    // The manager's children are its items; the item reaches the list's descriptions.
    AutoPtr<Iterator> children = adopt(manager->newIterator());
    EXPECT_EQ(children->next(), listed);
    EXPECT_EQ(children->next(), nullptr);
    // The item answers for an interface that leads to the whole list. The query hands over a
    // reference, which adopt takes.
    auto descriptions = adopt(queryInterfaceOf<IServerDescriptionList>(listed->asUnknown()));
    ASSERT_TRUE(descriptions);
    AutoPtr<Iterator> walk = adopt(descriptions->newDescriptionIterator());
    EXPECT_EQ(walk->next(), d);
    EXPECT_EQ(walk->next(), nullptr);

    // Ticks reach the items.
    manager->onTimer();
    // At least one and not exactly one, since delivering the events may have ticked the item
    // before.
    EXPECT_GE(listed->ticks, 1);
}

TEST_F(DiscoveryTest, TwoItemsOfOneServerIdLeaveOneAtATime) {
    ASSERT_TRUE(manager->startDiscovery());
    net.announce(21, server("A/1", 0, "10.0.0.1", 1));
    // Delivered between the two announcements, so the second one meets an item of the same id
    // already in the list and still gets its own.
    pump();
    net.announce(21, server("A/1", 0, "10.0.0.1", 1));
    pump();
    ASSERT_EQ(list().countItems(), 2);
    // The reference keeps the first item alive after the list lets go of it, so its closing can be
    // checked.
    AutoPtr<ClosingItem> first = share(item(0));
    // Both items stand for the same server, so only the key tells which one stayed.
    const String secondKey = item(1)->getName();

    // One disappearance takes away one item, the first with that id, and not both.
    net.withdraw(21);
    net.withdraw(99);  // unknown: ignored
    pump();
    ASSERT_EQ(list().countItems(), 1);
    EXPECT_EQ(item(0)->getName(), secondKey);
    EXPECT_TRUE(first->isRemoved());
    // Once removed, the item is cut off from its manager even though the test still holds it.
    EXPECT_EQ(first->getManager(), nullptr);
    EXPECT_EQ(first->closes, std::vector<bool>{false});
    EXPECT_EQ(recorder->items(), (std::vector<std::string>{"itemAdded:21", "itemAdded:21", "itemRemoved:21"}));
}

TEST_F(DiscoveryTest, ChangesRefreshHostNameAndFlagsAndAreAlwaysAnnounced) {
    ASSERT_TRUE(manager->startDiscovery());
    net.announce(31, server("A/1", 0, "10.0.0.1", 1, "old"));
    pump();
    ClosingItem* listed = item(0);
    net.change(31, "new", 0x100);
    pump();
    EXPECT_EQ(toUTF8(listed->getDescription()->hostName), "new");
    EXPECT_EQ(listed->getDescription()->flags, 0x100);
    // The host text follows the refreshed description; the address was not part of the change and
    // stays.
    String shown;
    listed->findParameter("hostname")->toString(shown);
    EXPECT_EQ(toUTF8(shown), "new (10.0.0.1)");

    net.change(31, "new", 0x100);  // nothing new
    net.change(77, "x", 0);        // unknown id
    pump();
    // The repeated change is announced although nothing differs, which makes two entries for 31.
    // The unknown 77 adds none.
    EXPECT_EQ(recorder->items(), (std::vector<std::string>{"itemAdded:31", "itemChanged:31", "itemChanged:31"}));
}

// A server the library moved to another place (its first place did not answer) shows where it
// is reached now, and that place's errors reach its item.
TEST_F(DiscoveryTest, AMovedServerShowsAndMatchesErrorsOfItsNewPlace) {
    ASSERT_TRUE(manager->startDiscovery());
    net.announce(33, server("Tessaly/5.0", 0, "127.0.0.2", 5001, "studio"));
    pump();
    ClosingItem* listed = item(0);
    // Address, port and context change together while the id stays 33, so the existing item is
    // updated and not replaced.
    net.move(33, "127.0.0.1", 5000, Nembra::kContextThisMachine);
    pump();
    const ServerDescription* d = listed->getDescription();
    EXPECT_EQ(toUTF8(d->hostAddress), "127.0.0.1");
    EXPECT_EQ(d->port, 5000);
    EXPECT_EQ(d->serverContext, int32(Nembra::kContextThisMachine));
    String shown;
    listed->findParameter("hostname")->toString(shown);
    EXPECT_EQ(toUTF8(shown), "studio (127.0.0.1)");

    // Errors are matched by the current place. Had the item kept its first address and port, this
    // one would reach it.
    net.error(1004, "127.0.0.2", 5001, false);  // the place left
    pump();
    EXPECT_TRUE(listed->errors.empty());
    net.error(1004, "127.0.0.1", 5000, false);
    pump();
    EXPECT_EQ(listed->errors, std::vector<int32>{1004});
    // The text in quotes is the server name followed by the host text as the item shows it, so it
    // names the new address as well.
    EXPECT_EQ(param("errorMessage"), "Limited or no connectivity to \"Tessaly studio (127.0.0.1)\".");
}

TEST_F(DiscoveryTest, AnItemThatMayNotCloseIsRetriedEverySecond) {
    ASSERT_TRUE(manager->startDiscovery());
    net.announce(41, server("A/1", 0, "10.0.0.1", 1));
    net.announce(42, server("B/1", 0, "10.0.0.2", 2));
    pump();
    AutoPtr<ClosingItem> a = share(item(0));
    AutoPtr<ClosingItem> b = share(item(1));
    // Both refuse at the moment their servers disappear, so the items stay listed and are put up
    // for a retry.
    a->mayClose = false;
    b->mayClose = false;
    net.withdraw(41);
    net.withdraw(42);
    pump();
    EXPECT_EQ(list().countItems(), 2);

    // The retry is due 1000 ms after the refusal: 999 leaves both in place, and the one
    // millisecond that follows reaches it.
    advance(999);
    EXPECT_EQ(list().countItems(), 2);
    // Only a may go now. b refuses once more at the same retry and has to be tried again a second
    // later.
    a->mayClose = true;
    advance(1);
    ASSERT_EQ(list().countItems(), 1);
    EXPECT_EQ(a->closes.size(), 1u);

    // b leaves by other means before its retry: the retry does not touch it again.
    manager->removeItemNow(b.get());
    EXPECT_EQ(b->closes.size(), 1u);
    // Now b would agree to close, so a retry left over from before would close it a second time.
    // Two more seconds give such a retry time to show itself.
    b->mayClose = true;
    advance(1000);
    advance(1000);
    EXPECT_EQ(b->closes.size(), 1u);
    EXPECT_EQ(list().countItems(), 0);
}

struct ErrorCase {
    const char* label;
    int32 code;
    const char* address;
    Nembra::uint16 port;
    bool local;
    const char* message;  // empty: no error shown
    // The codes that the items of the two servers must have received. They are separate from the
    // message, since an item can be told of an error that is not shown.
    std::vector<int32> remoteErrors, localErrors;
};

// The fixture is already a gtest Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class ErrorReports : public DiscoveryTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ErrorReports, ShowConnectivityErrorsOfListedServers) {
    const ErrorCase& c = GetParam();
    ASSERT_TRUE(manager->startDiscovery());
    net.announce(51, server("Tessaly/5.0", 0, "Studio.Local", 7001, "studio"));
    net.announce(52, server("Tessaly/6.1", 1, "127.0.0.1", 7002));
    pump();
    ClosingItem* remote = item(0);
    ClosingItem* local = item(1);
    // Drops the messages of the two additions, so that the count below covers the error alone.
    recorder->messages.clear();

    net.error(c.code, c.address, c.port, c.local);
    pump();
    EXPECT_EQ(param("errorMessage"), c.message);
    EXPECT_EQ(property("hasErrors"), *c.message ? 1 : 0);
    // An error that is shown sends exactly one message, and one that is not shown sends none, even
    // if an item was told of it.
    EXPECT_EQ(recorder->messages.size(), *c.message ? 1u : 0u);
    EXPECT_EQ(remote->errors, c.remoteErrors);
    EXPECT_EQ(local->errors, c.localErrors);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ErrorReports,
    ::testing::Values(
        ErrorCase{"lost", 1003, "Studio.Local", 7001, false,
                  "Limited or no connectivity to \"Tessaly studio (Studio.Local)\".", {1003}, {}},
        ErrorCase{"refused", 1004, "Studio.Local", 7001, false,
                  "Limited or no connectivity to \"Tessaly studio (Studio.Local)\".", {1004}, {}},
        ErrorCase{"address in other letter case", 1003, "studio.local", 7001, false,
                  "Limited or no connectivity to \"Tessaly studio (Studio.Local)\".", {1003}, {}},
        ErrorCase{"other port", 1003, "Studio.Local", 7002, false, "", {}, {}},
        ErrorCase{"other code", 1002, "Studio.Local", 7001, false, "", {}, {}},
        ErrorCase{"local server reached through the flag", 1003, "10.9.9.9", 7002, true, "", {}, {1003}},
        ErrorCase{"local server by address", 1004, "127.0.0.1", 7002, false,
                  "Limited or no connectivity to \"Tessaly 127.0.0.1\".", {}, {1004}},
        ErrorCase{"remote server needs its address", 1003, "10.9.9.9", 7001, true, "", {}, {}}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) {
        // gtest accepts only letters, digits and underscores in a test name, so "other port"
        // becomes "other_port". The cast is needed because isalnum is undefined for negative
        // characters.
        std::string name = info.param.label;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST_F(DiscoveryTest, RescanClearsTheErrorStateButKeepsItsText) {
    ASSERT_TRUE(manager->startDiscovery());
    net.announce(61, server("Tessaly/5.0", 0, "10.0.0.1", 1));
    pump();
    net.error(1004, "10.0.0.1", 1, false);
    pump();
    ASSERT_EQ(property("hasErrors"), 1);

    struct CommandCase {
        const char* name;
        int32 flags;
        // Running totals after the command and not counts for it alone, so the last row still
        // expects the one simulated error from the row before.
        int rescans, simulated;
    };
    // The first two rows only ask whether the command is available. It is accepted, yet nothing
    // may happen on the network, so both totals stay 0.
    for (CommandCase c : {CommandCase{"Simulate Errors", CommandMsg::kCheckOnly, 0, 0},
                          CommandCase{"Rescan All", CommandMsg::kCheckOnly, 0, 0},
                          CommandCase{"Simulate Errors", 0, 0, 1}, CommandCase{"Rescan All", 0, 1, 1}}) {
        CommandMsg command("Network", c.name, nullptr, c.flags);
        EXPECT_TRUE(manager->checkCommandCategory(command));
        EXPECT_TRUE(manager->interpretCommand(command)) << c.name;
        EXPECT_EQ(net.rescans, c.rescans) << c.name;
        EXPECT_EQ(net.simulatedErrors, c.simulated) << c.name;
    }
    EXPECT_EQ(property("hasErrors"), 0);
    // The text outlives the error state, so hasErrors and not an empty text tells whether there is
    // an error now. Without a host name the address alone follows the server name.
    EXPECT_EQ(param("errorMessage"), "Limited or no connectivity to \"Tessaly 10.0.0.1\".");
    // The category matches but the name does not, so the command is left for others to handle.
    EXPECT_FALSE(manager->interpretCommand(CommandMsg("Network", "Unknown")));
}

TEST_F(DiscoveryTest, StoppingEmptiesTheListAndStartingAgainListsAnew) {
    net.announce(71, server("A/1", 0, "10.0.0.1", 1));
    net.announce(72, server("B/1", 0, "10.0.0.2", 2));
    ASSERT_TRUE(manager->startDiscovery());
    pump();
    ASSERT_EQ(list().countItems(), 2);
    // Held so that their closing can be read after the list is emptied.
    AutoPtr<ClosingItem> a = share(item(0));
    AutoPtr<ClosingItem> b = share(item(1));
    recorder->messages.clear();

    manager->stopDiscovery();
    EXPECT_FALSE(manager->isRunning());
    EXPECT_EQ(list().countItems(), 0);
    EXPECT_EQ(a->closes, std::vector<bool>{true});
    EXPECT_EQ(b->closes, std::vector<bool>{true});
    EXPECT_TRUE(a->isRemoved());
    // The items leave in list order, and each removal is announced, just as when a server
    // disappears.
    EXPECT_EQ(recorder->items(), (std::vector<std::string>{"itemRemoved:71", "itemRemoved:72"}));
    EXPECT_EQ(net.countServerListeners(), 0);
    EXPECT_EQ(net.countErrorListeners(), 0);
    EXPECT_EQ(net.stops, 1);

    ASSERT_TRUE(manager->startDiscovery());
    pump();
    EXPECT_EQ(list().countItems(), 2);
    // The servers return as new items. The comparison means something because a is still held, so
    // its memory cannot have been used again for the new one.
    EXPECT_NE(item(0), a.get());
}

TEST_F(DiscoveryTest, AFailedStartLeavesTheManagerStopped) {
    // Makes the network refuse to start. The manager must then take back what it had already
    // registered and report failure.
    net.startResult = Nembra::kResultFailed;
    net.announce(81, server("A/1", 0, "10.0.0.1", 1));
    EXPECT_FALSE(manager->startDiscovery());
    EXPECT_FALSE(manager->isRunning());
    EXPECT_EQ(net.countServerListeners(), 0);
    // The announced server must not appear, even when the network is polled after the failed
    // start.
    pump();
    EXPECT_EQ(list().countItems(), 0);
    // Stopping a manager that is not running is allowed and must not reach the network, so the
    // count of stops remains 0.
    manager->stopDiscovery();  // nothing to stop
    EXPECT_EQ(net.stops, 0);
}

TEST_F(DiscoveryTest, AnItemHeldBeyondItsManagerNoLongerReachesIt) {
    ASSERT_TRUE(manager->startDiscovery());
    net.announce(95, server("A/1", 0, "10.0.0.1", 1));
    pump();
    AutoPtr<ClosingItem> held = share(item(0));
    // Taken off by hand, since TearDown will see only the replacement manager.
    manager->removeObserver(recorder->asObserver());
    // Drops the manager while discovery is running, so its destruction has to remove the listeners
    // and detach the items.
    manager = nullptr;  // without stopping
    EXPECT_EQ(net.countServerListeners(), 0);
    EXPECT_EQ(held->getManager(), nullptr);
    // Starts as something other than null, so the check below proves that the refused query wrote
    // null and did not just leave the pointer alone.
    void* descriptions = reinterpret_cast<void*>(1);
    EXPECT_EQ(held->queryInterface(IServerDescriptionList::iid, &descriptions), kNoInterface);
    EXPECT_EQ(descriptions, nullptr);
    // TearDown stops the manager and removes the recorder from it, so both have to be in place
    // again.
    manager = adopt(new ListingManager);
    manager->addObserver(recorder->asObserver());
}

TEST_F(DiscoveryTest, NoPostedEventReachesADestroyedManager) {
    ASSERT_TRUE(manager->startDiscovery());
    net.announce(91, server("A/1", 0, "10.0.0.1", 1));
    net.poll();  // the announcement is posted, not yet delivered
    manager->stopDiscovery();
    manager->removeObserver(recorder->asObserver());
    manager = nullptr;
    // Whatever was still posted for the old manager would run now, after its destruction. The
    // announcement must have been withdrawn by then and must not list anything.
    events->flush();
    EXPECT_TRUE(recorder->items().empty());
    manager = adopt(new ListingManager);
    manager->addObserver(recorder->asObserver());
}

//------------------------------------------------------------------------------------------
// The tick and the event loop
//------------------------------------------------------------------------------------------

// The poll runs on every pass and wakes the loop for nothing; items that watch a time of their
// own get a pass at it.
TEST_F(DiscoveryTest, ItemsThatWatchATimeWakeTheLoopAtThatTime) {
    ASSERT_TRUE(manager->startDiscovery());
    // Running discovery alone gives the loop no time to wake at.
    EXPECT_EQ(GetGUI()->getNextIdleTime(), IIdleTask::kNoIdleTime);
    net.announce(1, server("A/1", 0, "10.0.0.1", 1));
    net.announce(2, server("B/1", 0, "10.0.0.2", 2));
    pump();
    ASSERT_EQ(list().countItems(), 2);
    EXPECT_EQ(GetGUI()->getNextIdleTime(), IIdleTask::kNoIdleTime);
    item(0)->nextIdle = 1500;
    item(1)->nextIdle = 1200;
    // The earliest of the items' times counts: 1200 comes before 1500, although the item that
    // wants it is second in the list.
    EXPECT_EQ(GetGUI()->getNextIdleTime(), 1200);
    manager->stopDiscovery();
    // The items left with the stop, and their times with them, so nothing wakes the loop for an
    // item that is gone.
    EXPECT_EQ(GetGUI()->getNextIdleTime(), IIdleTask::kNoIdleTime);
}

// A network whose poll descriptor is a pipe: the test makes it readable, its poll empties it.
class PipeNetwork : public DiscoveryNetwork {
public:
    PipeNetwork() { EXPECT_EQ(::pipe(ends), 0); }
    ~PipeNetwork() {
        ::close(ends[0]);
        ::close(ends[1]);
    }
    int getPollDescriptor() override { return ends[0]; }
    // Empties the pipe before the normal poll. Without that the descriptor would stay readable and
    // wake the loop again and again.
    int32 poll() override {
        polls++;
        char buffer[16];
        // Asks with a timeout of 0 whether there is anything to read, because reading an empty
        // pipe would block. The manager also polls when nobody has called wake.
        pollfd readable{ends[0], POLLIN, 0};
        if (::poll(&readable, 1, 0) == 1 && ::read(ends[0], buffer, sizeof buffer) < 0)
            ADD_FAILURE() << "the pipe could not be read";
        return DiscoveryNetwork::poll();
    }
    // A single byte is enough to make the read end readable, and the 16-byte buffer of the poll
    // takes it out again.
    void wake() { ASSERT_EQ(::write(ends[1], "x", 1), 1); }
    int ends[2] = {-1, -1};
    int polls = 0;
};

// The event loop watches the network's poll descriptor while discovery runs: when the network
// has something, the loop wakes and its idle pass polls.
TEST(DiscoveryLoopTest, TheNetworksDescriptorWakesTheLoopForThePoll) {
    PipeNetwork net;
    IEventLoop* loop = GetEventLoop();
    ASSERT_TRUE(loop->startup(nullptr, nullptr));
    GetSignalHandler()->setTime(1000);
    // A handler that does nothing. It serves only to find out whether the loop accepts a
    // descriptor or already watches it.
    struct Ignore : Unknown, IDescriptorHandler {
        QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
        tresult queryInterface(const UID& iid, void** object) override {
            return Unknown::queryInterface(iid, object);
        }
        void onReadable(int32) override {}
    };
    {
        // The inner block ends the manager's life before the loop is terminated.
        auto manager = adopt(new ListingManager);
        ASSERT_TRUE(manager->startDiscovery());
        Ignore other;
        // The loop takes a descriptor only once, so the refusal shows that the manager registered
        // it when discovery started.
        EXPECT_FALSE(loop->addDescriptor(net.getPollDescriptor(), &other)) << "watched by the loop";
        // -1 stands for waiting without a limit.
        EXPECT_EQ(loop->getWaitTime(), -1) << "nothing to do: the loop sleeps";

        net.announce(7, server("A/1", 0, "10.0.0.1", 1));
        const int before = net.polls;
        const uint64 work = loop->getWorkCount();
        // The byte is written before the pass, so the pass without a time limit finds the
        // descriptor readable and returns.
        net.wake();
        loop->runPass(-1);  // returns once the descriptor is readable
        EXPECT_EQ(net.polls, before + 1);
        EXPECT_EQ(loop->getWorkCount(), work) << "the wake-up alone is no work: the pages stay unread";
        // The poll in the first pass only posted the announcement. This second pass delivers it,
        // and only that counts as work.
        loop->runPass(0);  // the posted announcement
        EXPECT_EQ(manager->getCollection().countItems(), 1);
        EXPECT_GT(loop->getWorkCount(), work) << "what the poll brought is";

        manager->stopDiscovery();
        EXPECT_TRUE(loop->addDescriptor(net.getPollDescriptor(), &other)) << "no longer watched";
        loop->removeDescriptor(net.getPollDescriptor());
        GetSignalHandler()->flush();
    }
    loop->terminate();
    GetSignalHandler()->useSystemClock();
}

// The device network's lines: routine ones are information records, problems one warning.
TEST(NetworkLinesTest, RoutineLinesAreInformationAndProblemsWarnings) {
    auto manager = adopt(new ListingManager);  // routes the library's lines
    Quorix::Test::DebugOutputCapture debugOutput;
    Quorix::Test::LogRecordCapture records;
    NembraReportMessage(Nembra::kReportInformation, "Client %d attached to server %d", 3, 1);
    NembraReportMessage(Nembra::kReportWarning, "Client %d removed from server %d - TIMED OUT!", 3, 1);
    // Each record starts with its severity, 0 for information and 1 for a warning, followed by the
    // source and the formatted text.
    EXPECT_EQ(records.lines,
              (std::vector<std::string>{"0:NEMBRANET:Client 3 attached to server 1",
                                        "1:NEMBRANET:Client 3 removed from server 1 - TIMED OUT!"}));
    // Only the warning appears here; the routine line stays in the records.
    EXPECT_EQ(debugOutput.text(), "### Warning: NEMBRANET:Client 3 removed from server 1 - TIMED OUT!\n");
    // The report function is global to the library, so it is reset to keep this test's routing out
    // of later ones.
    NembraSetReportFunction(nullptr);
}

}  // namespace
