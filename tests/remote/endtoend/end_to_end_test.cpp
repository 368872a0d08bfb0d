// Both ends of the remote protocol in one process on the in-memory network with its manual
// clock: subscription and synchronisation, edits and their echoes, state flags, steps, the
// time-out with re-subscription, encodings per client, component replacement, method calls
// and the client's own "Synchronize".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parameter_values.h"
#include "memory_network.h"
#include "remote_tree.h"
#include "quorix/client/clientroot.h"
#include "quorix/client/remotemethods.h"
#include "quorix/params/listparam.h"
#include "quorix/params/parammenu.h"
#include "quorix/protocol/paramcodec.h"
#include "quorix/server/serverroot.h"

using Quorix::Test::intValue;

using namespace Quorix;
using Quorix::Test::MemoryNetwork;
using Quorix::Test::RemoteTree;

namespace {

// Adds no behaviour or parameters of its own. It exists so that a dynamic_cast can tell a
// component made from the class ID the host describes from the plain RemoteComponent that stood
// there before.
class MixerChannel : public RemoteComponent {
public:
    DECLARE_CLASS(MixerChannel, RemoteComponent)
    using RemoteComponent::RemoteComponent;
};

DEFINE_CLASS(MixerChannel, RemoteComponent)

constexpr UID kMixerChannelID{0x5E5E5E5E, 0x0001, 0x0002, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};
// Runs while the statics of this file are set up, before main, so the class carries its ID by the
// time a test describes a component with it. Statics of one file are initialised in order of
// definition, so keep this below DEFINE_CLASS.
const bool mixerChannelID = [] {
    MixerChannel::metaClass.classID = kMixerChannelID;
    return true;
}();

// A client root that notes what happens to it, in order.
class Remote : public ClientRootComponent {
public:
    // Tests compare the whole list, so an event that comes twice or in another order fails them
    // too.
    std::vector<std::string> events;
    // The message may be null, as it is when the description is read straight from the packet's
    // text, so it is only passed on here and never dereferenced. The base call does the actual
    // work; without it no value would reach the tree.
    void applySynchronize(const MessageAttributes* message) override {
        events.push_back("synchronize");
        ClientRootComponent::applySynchronize(message);
    }
    // Unlike the other two hooks, this one only notes the event and does not call the base class.
    void onSubscriptionReply(const MessageAttributes&) override { events.push_back("reply"); }
    // Noted before the base class runs, so whatever the base sets going, such as a new
    // subscription, is listed after "lost".
    void onSubscriptionLost(const MessageAttributes& message) override {
        events.push_back("lost");
        ClientRootComponent::onSubscriptionLost(message);
    }
};

// A host component that counts the edits of its parameters and offers the names of its
// "label" in the label's menu (choosing one sets the label).
class HostComponent : public ServerComponent {
public:
    using ServerComponent::ServerComponent;
    // Counted per component, not per parameter: edits of volume and of any sibling would add to
    // the same two numbers.
    int begins = 0, ends = 0;
    void paramEdit(IParameter*, bool begin) override { (begin ? begins : ends)++; }

    // "sum" answers the sum of its arguments.
    bool invokeMethod(Variant& result, const IMessage& message) override {
        // Any other method name goes to the base class, so its result stays the base's decision.
        if (!isMessageID(message, "sum"))
            return ServerComponent::invokeMethod(result, message);
        // Summed in 64 bits, whatever the width of the arguments. No arguments give 0; the
        // arguments 1, 2 and 3 that the method call test sends give 6.
        int64 total = 0;
        for (int32 i = 0; i < message.getArgCount(); i++)
            total += message.getArg(i).asLargeInt();
        result = total;
        return true;
    }

    // Only the request to extend the menu of this component's own "label" is answered. Every other
    // signal, and the same signal from another parameter, must still reach the base class.
    void notify(ISubject* subject, const IMessage& message) override {
        if (!isMessageID(message, ParamSignals::kExtendMenu) ||
            !isSameObject(subject, findParameter("label"))) {
            ServerComponent::notify(subject, message);
            return;
        }
        // The signal carries the menu to be filled as its first argument. The items are added in
        // the order of the list, which makes "Lead" item 0 and "Bass" item 1; the string menu test
        // relies on these positions.
        auto menu = queryInterfacePtr<IMenu>(message.getArg(0).objectValue());
        for (const char* name : {"Lead", "Bass"}) {
            MenuItem item;
            // The title is what a user reads, while category and name form the command that
            // interpretCommand gets back once the item is chosen. Both must therefore match what
            // that method tests and uses.
            item.title = String::fromASCII(name);
            item.category = "Label";
            item.name = name;
            menu->addItem(item);
        }
    }
    // The second half of the menu: a chosen item arrives as category "Label" with the new text as
    // its name.
    bool interpretCommand(const CommandMsg& command) override {
        if (command.category != CString("Label"))
            return ServerComponent::interpretCommand(command);
        // A check only asks whether the command is known, so it must leave the label alone; the
        // answer is true in both cases.
        if (!command.isCheckOnly())
            findParameter("label")->fromString(String::fromASCII(command.name.text()), true);
        return true;
    }
};

// Keeps the menu that a parameter last announced with "updateMenu".
class MenuWatcher : public Object {
public:
    // Empty until the first announcement, which is why tests assert it before use. A later
    // announcement replaces the menu held before.
    AutoPtr<IMenu> menu;
    void notify(ISubject*, const IMessage& message) override {
        if (isMessageID(message, "updateMenu"))
            menu = queryInterfacePtr<IMenu>(message.getArg(0).objectValue());
    }
};

// Flattens a menu into strings that can be compared at once. A checked item gets a star, so the
// entries Off, On and Solo with the third selected read "Off", "On", "Solo*".
std::vector<std::string> menuTitles(IMenu& menu) {
    std::vector<std::string> titles;
    MenuItem item;
    // getItem reports the end by returning false, so no separate count is needed and an empty menu
    // gives an empty list.
    for (int32 i = 0; menu.getItem(item, i); i++)
        titles.push_back(MutableCString(item.title, Encoding::kASCII).text() +
                         std::string((item.flags & MenuItem::kChecked) ? "*" : ""));
    return titles;
}

// One client with its own tree. Tests keep it as a local variable, so it is gone before TearDown
// ends the host and before the fixture's network is destroyed.
struct Client {
    // Must stay above tree: members are initialised in order of declaration, and building the tree
    // needs the root.
    AutoPtr<Remote> root = adopt(new Remote);
    RemoteTree tree = Quorix::Test::buildRemoteTree<RemoteComponent>(*root);
    // Runs after both member initialisers, so the tree is complete when the root is initialised.
    Client() { root->initialize(nullptr); }
    // Unsubscribes while the root is still initialised, and only then terminates it.
    ~Client() {
        root->unsubscribe(false);
        root->terminate();
    }
};

class EndToEndTest : public ::testing::Test {
protected:
    // Declared first and so destroyed last: the host below never outlives the network.
    MemoryNetwork net;
    AutoPtr<ServerRootComponent> host = adopt(new ServerRootComponent);
    RemoteTree hostTree = Quorix::Test::buildRemoteTree<HostComponent>(*host);

    // A failed ASSERT here keeps the test body from running against a host that cannot be reached.
    void SetUp() override {
        ASSERT_EQ(host->initialize(nullptr), kResultOk);
        ASSERT_EQ(host->publish(nullptr, 0), kResultOk);
    }
    void TearDown() override { host->terminate(); }

    // The code is chosen before subscribing, because the host's first description already goes out
    // in the client's encoding. Delivering everything at once means the client is synchronised and
    // has its reply when this returns.
    void connect(Client& client, uint32 code = PacketCode::kMZ) {
        client.root->setMessageCode(code);
        client.root->subscribe(host->getServerId(), 0);
        net.deliverAll();
    }
    // Both ends tick at the time; the clock moves there first.
    void tick(int64 time, std::initializer_list<Client*> ticking) {
        // The clients come first and their packets are delivered before the host's turn, so a
        // living client's sign of life is in when the host looks for silent ones. The second
        // delivery carries what the host sent in its turn. With an empty list the clients do
        // nothing of their own accord but still receive and answer packets.
        net.now = time;
        for (Client* client : ticking)
            client->root->onIdle(time);
        net.deliverAll();
        host->onIdle(time);
        net.deliverAll();
    }
    // The codes of the message packets the network carried to a receiver, from index from on.
    std::vector<uint32> messageCodesTo(uint32 receiver, size_t from = 0) {
        // Works on the raw bytes of the packets sent. Packets that are not messages, such as
        // single values, are left out. Passing an earlier net.sent.size() as from leaves out the
        // traffic before that point.
        std::vector<uint32> codes;
        for (size_t i = from; i < net.sent.size(); i++) {
            const auto* header = reinterpret_cast<const PacketHeader*>(net.sent[i].data());
            if (header->receiver == receiver && isMessageCode(header->code))
                codes.push_back(header->code);
        }
        return codes;
    }
};

TEST_F(EndToEndTest, SubscribingMirrorsTheHostBeforeTheReply) {
    // Everything is set before a client exists, so only the synchronisation can bring it across.
    hostTree.volume->setValue(Variant(int32(70)), false);
    hostTree.label->fromString(String::fromASCII("Lead"), false);
    hostTree.gain->enable(false);
    auto* mode = dynamic_cast<ListParam*>(hostTree.mode);
    // The list has three entries on both ends until now. Index 3 exists only with this fourth one,
    // so the client must take the entries over before the value can select it.
    mode->appendString(String::fromASCII("Mute"), -1);
    mode->setValue(Variant(int32(3)), false);
    hostTree.tempo->setValue(Variant(140.0), false);

    Client client;
    connect(client);
    // The order matters: by the time a client learns that it is subscribed, the host's values are
    // already in its tree.
    EXPECT_EQ(client.root->events, (std::vector<std::string>{"synchronize", "reply"}));
    EXPECT_EQ(intValue(client.tree.volume), 70);
    EXPECT_EQ(exportText(client.tree.label), "Lead");
    EXPECT_FALSE(client.tree.gain->isEnabled());
    EXPECT_EQ(dynamic_cast<ListParam*>(client.tree.mode)->countEntries(), 4);
    EXPECT_EQ(intValue(client.tree.mode), 3);
    EXPECT_NEAR(client.tree.tempo->getNormalized(), hostTree.tempo->getNormalized(), 1e-6);
    EXPECT_DOUBLE_EQ(client.tree.secret->getNormalized(), 0.0);  // private stays home
}

TEST_F(EndToEndTest, AnEditReachesTheHostAndEveryClientWithoutEchoingBack) {
    Client editor, watcher;
    connect(editor);
    connect(watcher);
    // Lets the host learn where an edit begins and ends, which the counters and kRemoteEditing
    // below depend on. The watcher goes without.
    editor.root->setSendEditPackets(true);
    // The cast holds because the fixture builds the host's tree from HostComponent.
    auto* channel = static_cast<HostComponent*>(hostTree.ch1);

    editor.tree.volume->beginEdit();
    editor.tree.volume->setValue(Variant(int32(30)), true);
    net.deliverAll();
    EXPECT_EQ(intValue(hostTree.volume), 30);
    EXPECT_EQ(intValue(watcher.tree.volume), 30);
    EXPECT_TRUE(hostTree.volume->isFlag(ParamFlags::kRemoteEditing));
    EXPECT_EQ(channel->begins, 1);
    // While the user still drags, the host's values are ignored.
    hostTree.volume->setValue(Variant(int32(90)), true);
    net.deliverAll();
    // The hold concerns only the client that is editing; the watcher follows the host to 90 at
    // once.
    EXPECT_EQ(intValue(editor.tree.volume), 30);
    EXPECT_EQ(intValue(watcher.tree.volume), 90);

    editor.tree.volume->setValue(Variant(int32(35)), true);
    // The last value, 35, goes out before the end of the edit, so the host still takes it as part
    // of the drag.
    editor.tree.volume->endEdit();
    net.deliverAll();
    EXPECT_EQ(channel->ends, 1);
    EXPECT_FALSE(hostTree.volume->isFlag(ParamFlags::kRemoteEditing));
    // Within a second of the edit's end the host's changes stay out, then they come in again.
    net.now += 500;
    hostTree.volume->setValue(Variant(int32(60)), true);
    net.deliverAll();
    // 500 ms after the end neither the 60 nor the earlier 90 has come through.
    EXPECT_EQ(intValue(editor.tree.volume), 35);
    // Now exactly 1000 ms have passed since the end of the edit, and that already counts as over.
    net.now += 500;
    // Another value than before, so that a late 60 could not pass for this change.
    hostTree.volume->setValue(Variant(int32(61)), true);
    net.deliverAll();
    EXPECT_EQ(intValue(editor.tree.volume), 61);
    // Texts are never held back.
    editor.tree.label->fromString(String::fromASCII("Pad"), true);
    net.deliverAll();
    hostTree.label->fromString(String::fromASCII("Choir"), true);
    net.deliverAll();
    EXPECT_EQ(exportText(editor.tree.label), "Choir");
}

TEST_F(EndToEndTest, DisabledAndReadonlyParametersKeepTheHostsValue) {
    Client client;
    connect(client);
    // "locked" is read-only on the host, so the client's 50 must not stick there.
    client.tree.locked->setValue(Variant(int32(50)), true);
    net.deliverAll();
    EXPECT_EQ(intValue(hostTree.locked), 0);
    hostTree.volume->enable(false);
    net.deliverAll();
    EXPECT_FALSE(client.tree.volume->isEnabled());
    // The client knows by now that the parameter is disabled and tries all the same; the host
    // stays at its initial 0.
    client.tree.volume->setValue(Variant(int32(50)), true);
    net.deliverAll();
    EXPECT_EQ(intValue(hostTree.volume), 0);
    hostTree.volume->enable(true);
    net.deliverAll();
    EXPECT_TRUE(client.tree.volume->isEnabled());
}

TEST_F(EndToEndTest, StepsComeBackAsOneValuePerChange) {
    Client client;
    connect(client);
    // Only three steps below the maximum, so most of the ten steps sent next have nowhere to go.
    hostTree.volume->setValue(Variant(int32(97)), true);
    net.deliverAll();
    IncrementPacket steps{};
    initParamPacket(steps.param, PacketCode::kIP, "mixer/ch1/volume");
    steps.steps = 10;
    // Taken after the value 97 was delivered, so the count below covers the steps and their
    // answers alone.
    const size_t before = net.sent.size();
    client.root->sendPacket(&steps.param.header);
    net.deliverAll();
    // From 97 the ten steps lead to 98, 99 and 100 and then stay there. Only these three changes
    // are sent back; the other seven steps change nothing and cost no packet.
    EXPECT_EQ(intValue(hostTree.volume), 100);
    EXPECT_EQ(intValue(client.tree.volume), 100);
    EXPECT_EQ(net.sent.size() - before, 1u + 3u);  // the step packet, three values back
}

TEST_F(EndToEndTest, ASilentClientLosesItsSubscriptionAndSubscribesAgain) {
    Client client;
    connect(client);
    // Six rounds in which the client ticks too, far enough apart in time to show that ticking
    // keeps the subscription alive.
    for (int64 t = 1500; t <= 9000; t += 1500)
        tick(t, {&client});
    EXPECT_TRUE(host->isSubscribed(client.root->getClientId()));

    // The client falls silent; the host goes on sweeping and changes a value meanwhile.
    hostTree.volume->setValue(Variant(int32(44)), false);
    // The client's last turn was at 9000, so by 15000 it has been silent for 6000 ms. It still
    // receives the host's packets, and so can learn of the loss and subscribe again without a turn
    // of its own.
    for (int64 t = 10500; t <= 15000; t += 1500)
        tick(t, {});
    // The second "synchronize" is what brings the 44 that was set during the silence.
    EXPECT_EQ(client.root->events,
              (std::vector<std::string>{"synchronize", "reply", "lost", "synchronize", "reply"}));
    EXPECT_TRUE(host->isSubscribed(client.root->getClientId()));
    EXPECT_EQ(intValue(client.tree.volume), 44);
    // The new subscription takes the place of the lost one instead of standing beside it.
    EXPECT_EQ(host->countClients(), 1);
}

TEST_F(EndToEndTest, EachClientReceivesItsOwnEncoding) {
    Client binary, json;
    connect(binary, PacketCode::kBU);
    connect(json, PacketCode::kMJ);
    // Two messages per connection: the description in the client's own code, then the reply, which
    // is kMJ for either client.
    EXPECT_EQ(messageCodesTo(binary.root->getClientId()),
              (std::vector<uint32>{PacketCode::kBU, PacketCode::kMJ}));
    EXPECT_EQ(messageCodesTo(json.root->getClientId()),
              (std::vector<uint32>{PacketCode::kMJ, PacketCode::kMJ}));

    hostTree.volume->setValue(Variant(int32(64)), false);
    hostTree.label->fromString(String::fromASCII("Strings"), false);
    // Leaves the messages of the two subscriptions out of the lists compared below.
    const size_t before = net.sent.size();
    host->synchronizeAll();
    net.deliverAll();
    // A later synchronisation uses another code than the first description did: kBZ where that was
    // kBU, and kMZ where it was kMJ.
    EXPECT_EQ(messageCodesTo(binary.root->getClientId(), before), (std::vector<uint32>{PacketCode::kBZ}));
    EXPECT_EQ(messageCodesTo(json.root->getClientId(), before), (std::vector<uint32>{PacketCode::kMZ}));
    for (Client* client : {&binary, &json}) {
        EXPECT_EQ(intValue(client->tree.volume), 64);
        EXPECT_EQ(exportText(client->tree.label), "Strings");
    }
}

TEST_F(EndToEndTest, AComponentOfAnotherClassOnTheHostIsMadeAnewOnTheClient) {
    // Both ends are made mutable before connecting, since the exchange happens while the client
    // takes in the first description.
    static_cast<UniversalComponent*>(hostTree.ch2)->setMutable(true);
    hostTree.ch2->setClassID(kMixerChannelID);
    Client client;
    client.tree.ch2->setMutable(true);
    connect(client);
    // Looked up afresh, because client.tree still holds the pointers to the old channel and its
    // parameters. Do not use those after this point.
    auto* channel = client.tree.mixer->findChildComponent(String::fromASCII("ch2"));
    ASSERT_TRUE(dynamic_cast<MixerChannel*>(channel));
    // The new component must be tied to the client's root like the one it replaced.
    EXPECT_EQ(dynamic_cast<MixerChannel*>(channel)->getClientRoot(), client.root.get());
    // The old channel and its parameters are gone from the tree: a value for them finds nothing.
    hostTree.volume2->setValue(Variant(int32(12)), true);
    net.deliverAll();
    EXPECT_FALSE(client.root->findParameterByPath(String::fromASCII("mixer/ch2/volume")));
}

TEST_F(EndToEndTest, TheClientsSynchronizeSetsTheHostsValues) {
    Client client;
    connect(client);
    // While suspended the client keeps its changes to itself, so the host can only get them
    // through the explicit synchronisation below.
    client.root->setSuspended(true);
    client.tree.volume->setValue(Variant(int32(25)), true);
    client.tree.label->fromString(String::fromASCII("Brass"), true);
    client.tree.locked->setValue(Variant(int32(9)), true);
    net.deliverAll();
    EXPECT_EQ(intValue(hostTree.volume), 0);  // nothing went while suspended
    client.root->setSuspended(false);
    // Sends the client's state as one description. The host applies its own rules to it, so
    // read-only "locked" stays at 0 while the other two values are taken.
    client.root->sendSynchronize();
    net.deliverAll();
    EXPECT_EQ(intValue(hostTree.volume), 25);
    EXPECT_EQ(exportText(hostTree.label), "Brass");
    EXPECT_EQ(intValue(hostTree.locked), 0);
}

//------------------------------------------------------------------------------------------
// Menus
//------------------------------------------------------------------------------------------

TEST_F(EndToEndTest, AListMenuTravelsToTheClientAndTheChoiceSelectsTheEntryEverywhere) {
    auto menuWatcher = adopt(new MenuWatcher);  // outlives the parameter it observes
    Client chooser, watcher;
    connect(chooser);
    connect(watcher);
    // Selects the third entry, so that the check mark in the menu has a place other than the
    // default.
    hostTree.mode->setValue(Variant(int32(2)), true);
    net.deliverAll();
    static_cast<Parameter*>(chooser.tree.mode)->addObserver(menuWatcher->asObserver());

    // The request is built by hand here; the string menu test below lets the client's root send it
    // in answer to a parameter event.
    MessageAttributes request(MessageName::kUpdateMenu);
    request.setCString(MessageKey::kParamName, "mixer/ch1/mode", Encoding::kASCII);
    chooser.root->sendMessage(request, PacketCode::kMJ);
    net.deliverAll();
    GetSignalHandler()->flush();  // the parameter announces the menu from the event loop
    ASSERT_TRUE(menuWatcher->menu);
    EXPECT_EQ(menuTitles(*menuWatcher->menu), (std::vector<std::string>{"Off", "On", "Solo*"}));

    // Item 1 is "On". The choice travels to the host, and the new value comes back from there to
    // the chooser and the watcher alike.
    ASSERT_TRUE(menuWatcher->menu->invokeItem(1));
    net.deliverAll();
    EXPECT_EQ(intValue(hostTree.mode), 1);
    EXPECT_EQ(intValue(chooser.tree.mode), 1);
    EXPECT_EQ(intValue(watcher.tree.mode), 1);
}

TEST_F(EndToEndTest, AStringParametersMenuComesFromTheHostComponent) {
    auto menuWatcher = adopt(new MenuWatcher);  // outlives the parameter it observes
    Client client;
    connect(client);
    static_cast<Parameter*>(client.tree.label)->addObserver(menuWatcher->asObserver());

    // A control asks for the menu of its string parameter.
    ParamEvent event;
    event.type = ParamEvent::kUpdateMenu;
    client.root->onParamEvent(client.tree.label, event);
    net.deliverAll();
    GetSignalHandler()->flush();
    ASSERT_TRUE(menuWatcher->menu);
    // None of these items carries a check mark, since the host component adds them without flags.
    EXPECT_EQ(menuTitles(*menuWatcher->menu), (std::vector<std::string>{"Lead", "Bass"}));

    // Found by its command, category and name, rather than by its title. The position is asserted
    // because the next step uses it as an index.
    const int32 bass = menuWatcher->menu->findItem(CString("Label"), CString("Bass"));
    ASSERT_EQ(bass, 1);
    ASSERT_TRUE(menuWatcher->menu->invokeItem(bass));
    net.deliverAll();
    EXPECT_EQ(exportText(hostTree.label), "Bass");
    EXPECT_EQ(exportText(client.tree.label), "Bass");
}

TEST_F(EndToEndTest, AMenuChoiceNeverChangesAReadonlyOrDisabledParameter) {
    Client client;
    connect(client);
    // Set after connecting and on the host's parameter, as it is the host that has to refuse the
    // choice.
    hostTree.mode->setFlag(ParamFlags::kReadOnly, true);
    MessageAttributes invoke(MessageName::kInvokeMenu);
    invoke.setCString(MessageKey::kParamName, "mixer/ch1/mode", Encoding::kASCII);
    invoke.setCString(MessageKey::kCommandCategory, IParamMenu::kSelectCategory, Encoding::kASCII);
    // The command name is the index of the entry as text, so this asks for entry 1.
    invoke.setCString(MessageKey::kCommandName, "1", Encoding::kASCII);
    client.root->sendMessage(invoke, PacketCode::kMJ);
    net.deliverAll();
    EXPECT_EQ(intValue(hostTree.mode), 0);

    hostTree.mode->setFlag(ParamFlags::kReadOnly, false);
    hostTree.mode->enable(false);
    // The very same message is sent all three times, so only the state of the host's parameter can
    // explain the different results.
    client.root->sendMessage(invoke, PacketCode::kMJ);
    net.deliverAll();
    EXPECT_EQ(intValue(hostTree.mode), 0);

    hostTree.mode->enable(true);
    client.root->sendMessage(invoke, PacketCode::kMJ);
    net.deliverAll();
    // Shows that the message itself is valid. Without this step a malformed request would pass the
    // two checks above just as well.
    EXPECT_EQ(intValue(hostTree.mode), 1);
}

// A call waiting on the client is answered by the host's method, or failed when the host does
// not let peers call that method; the answer finds the call through the client's connection.
TEST_F(EndToEndTest, MethodCallsAreAnsweredOrFailedAcrossTheConnection) {
    // Only "sum" is opened to peers; "findParameter" is left closed for the second case.
    static_cast<HostComponent*>(hostTree.ch1)->allowRemoteMethod("sum");
    Client client;
    connect(client);
    struct Case {
        const char* method;
        int32 state;
        int64 result;
    };
    for (const Case& c :
         {Case{"sum", IAsyncOperation::kCompleted, 6}, Case{"findParameter", IAsyncOperation::kFailed, 0}}) {
        SCOPED_TRACE(c.method);
        // The call is registered before the message goes out, so the answer finds it waiting.
        AutoPtr<RemoteMethodCall> call =
            RemoteMethodManager::instance().addCall(client.root->getClientId(), host->getServerId());
        ASSERT_TRUE(call);
        MessageAttributes invoke(MessageName::kInvokeMethod);
        invoke.setCString(MessageKey::kUrl, "mixer/ch1", Encoding::kASCII);
        invoke.setCString(MessageKey::kMethod, c.method, Encoding::kASCII);
        // Must agree with the number of argument keys set in the loop below.
        invoke.setInt(MessageKey::kArgc, 3);
        for (int i = 0; i < 3; i++)
            invoke.setInt(kMethodArgumentKeys[i], i + 1);
        // The ID ties the host's answer to this call.
        invoke.setInt(MessageKey::kCallId, call->callId);
        client.root->sendMessage(invoke, PacketCode::kMZ);
        net.deliverAll();
        EXPECT_EQ(call->getState(), c.state);
        Variant result;
        // A failed call leaves nothing to read, which shows as 0; a completed one gives 1 + 2 + 3
        // = 6.
        call->getResult(result);
        EXPECT_EQ(result.asLargeInt(), c.result);
    }
    // Neither an answer nor a failure leaves a call behind in the manager.
    EXPECT_EQ(RemoteMethodManager::instance().countPending(), 0);
}

}  // namespace
