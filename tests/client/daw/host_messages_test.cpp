// The DAW client's host messages on the in-memory network: progress, dialogs (and their
// answers), advised commands and the time context are taken only from the subscribed host and
// only when meant for this client; the marker menu lists the song's markers and sections.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../../framework/params/params_test_support.h"
#include "daw_host_session.h"
#include "memory_network.h"
#include "quorix/gui/gui.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/startup.h"
#include "quorix/params/parammenu.h"
#include "quorix/protocol/messagenames.h"
#include "quorix/protocol/messages.h"
#include "quorix/server/serverroot.h"
#include "tessaly/daw/dawclient.h"
#include "tessaly/daw/remotedialog.h"
#include "test_text.h"

namespace HostMessagesTests {

using namespace Tessaly;
using Quorix::Test::MemoryNetwork;
using Quorix::Test::toUTF8;

// Counts what the host advised (the command bar's entry).
class AdvisedClient : public DAWClientComponent {
public:
    // A count and not a flag: a message acted on twice gives 2 and fails the test for 1.
    int32 advised = 0;
    String firstAdvised;
    // Replaces the base's handling without calling it. A null message still counts but leaves
    // firstAdvised alone.
    void adviseCommands(const MessageAttributes* message) override {
        advised++;
        if (message)
            message->getString("first", firstAdvised);
    }
};

// One message from the network's log, decoded, with the two ids that tell who sent it to whom.
struct SentMessage {
    uint32 sender = 0;
    uint32 receiver = 0;
    AutoPtr<MessageAttributes> message;
};

class HostMessagesTest : public ::testing::Test, protected Tessaly::Test::DAWHostSession<AdvisedClient> {
protected:
    // The dialog is asserted here because the helpers below call through getDialog() without
    // testing it.
    void SetUp() override {
        ASSERT_STREQ(buildHost(), nullptr);
        ASSERT_STREQ(connect(), nullptr);
        ASSERT_NE(client->getDialog(), nullptr);
    }
    void TearDown() override {
        close();
        terminate();
    }

    // The helpers below use the result directly, so the name has to be one that the dialog really
    // has.
    IParameter* dialogParam(const char* name) { return client->getDialog()->findParameter(name); }
    int64 dialogValue(const char* name) {
        Variant value;
        dialogParam(name)->getValue(value);
        return value.asLargeInt();
    }
    std::string dialogText(const char* name) {
        String text;
        dialogParam(name)->toString(text);
        return toUTF8(text);
    }
    // The expectation makes an unknown property fail the test; its value alone could pass for a
    // plain false.
    bool dialogProperty(const char* name) {
        Variant value;
        EXPECT_TRUE(client->getDialog()->getProperty(value, name));
        return value.asLargeInt() != 0;
    }

    // The message as the host's record, from the host to this client.
    std::vector<unsigned char> hostRecord(const MessageAttributes& message) {
        // An encoded message is a packet plus a text elsewhere in memory that the packet names by
        // address and length. A record has to hold both in one block.
        EncodedMessage encoded;
        EXPECT_TRUE(encodeMessagePacket(encoded, message, PacketCode::kMJ).isEncoded());
        // The ids are written by hand, because this record does not pass through the host's own
        // sending.
        encoded.packet.header.sender = host->getServerId();
        encoded.packet.header.receiver = client->getClientId();
        const auto* data = reinterpret_cast<const unsigned char*>(uintptr_t(encoded.packet.data));
        std::vector<unsigned char> record(sizeof encoded.packet + encoded.packet.length);
        // The copied packet still holds the address of encoded's text, not of the copy behind it.
        // deliver() sets the right one, so a record must go through it.
        std::memcpy(record.data(), &encoded.packet, sizeof encoded.packet);
        std::memcpy(record.data() + sizeof encoded.packet, data, encoded.packet.length);
        return record;
    }
    // Hands a record to the client with its data behind it, as the network does.
    void deliver(std::vector<unsigned char>& record) {
        // The address is written into the caller's record, which therefore has to stay alive and
        // unmoved during the call.
        auto* packet = reinterpret_cast<MessagePacket*>(record.data());
        packet->data = uint64(uintptr_t(record.data() + sizeof(MessagePacket)));
        // Calls the client directly, without the network's queue, so a test can look at the effect
        // as soon as this returns.
        client->onPacket(nullptr, &packet->header);
    }
    void fromHost(const MessageAttributes& message) {
        std::vector<unsigned char> record = hostRecord(message);
        deliver(record);
    }

    // The messages the network carried from index on.
    std::vector<SentMessage> sentSince(std::size_t index) {
        std::vector<SentMessage> out;
        for (std::size_t i = index; i < net.sent.size(); i++) {
            // A copy again: setting the data address must not change the network's log, which
            // later calls read from the same index.
            std::vector<unsigned char> record = net.sent[i];
            auto* packet = reinterpret_cast<MessagePacket*>(record.data());
            if (packet->header.code != PacketCode::kMJ || record.size() < sizeof(MessagePacket))
                continue;
            // The address in a logged packet is of no use here; the text lies right behind the
            // packet and has to be named before it is decoded.
            packet->data = uint64(uintptr_t(record.data() + sizeof(MessagePacket)));
            out.push_back({packet->header.sender, packet->header.receiver, adopt(new MessageAttributes(*packet))});
        }
        return out;
    }
    // The log holds both directions, so the host's messages are filtered out by sender. Only kMJ
    // records get this far: a time packet never shows up here, and tests that expect one look at
    // net.sent itself.
    std::vector<SentMessage> sentByClient(std::size_t index) {
        std::vector<SentMessage> out;
        for (SentMessage& sent : sentSince(index))
            if (sent.sender == client->getClientId())
                out.push_back(std::move(sent));
        return out;
    }
};

// A null title or text leaves the attribute out, which is not the same as an empty one: the dialog
// is tested with missing attributes too.
MessageAttributes dialogMessage(const char* title, const char* text, int32 type,
                                std::initializer_list<const char*> buttons) {
    MessageAttributes message(MessageName::kBeginDialog);
    if (title)
        message.setString(RemoteDialogComponent::kTitleKey, String::fromUTF8(title));
    if (text)
        message.setString(RemoteDialogComponent::kTextKey, String::fromUTF8(text));
    message.setInt(RemoteDialogComponent::kTypeKey, type);
    // The place in the list picks the key, so an empty text keeps a place free: {"One", "",
    // "Three"} puts "Three" under the third key. The list must not be longer than kButtonKeys.
    int32 i = 0;
    for (const char* button : buttons)
        message.setString(RemoteDialogComponent::kButtonKeys[i++], String::fromUTF8(button));
    return message;
}

// Each kind of host message, as the subscribed host sends it and as others might: only the
// host's, meant for this client and whole, is acted on.
TEST_F(HostMessagesTest, HostMessagesAreTakenOnlyFromTheHostForThisClient) {
    // prepare puts the client in a state where applied answers false, message makes what is sent,
    // and applied then tells whether it took effect.
    struct Kind {
        const char* name;
        std::function<MessageAttributes()> message;
        std::function<void()> prepare;
        std::function<bool()> applied;
    };
    // For the end messages the state is turned round: progress or dialog is made active first, so
    // that ending it can be seen.
    const Kind kinds[] = {
        {"AdviseCommands",
         [] {
             // The text under "first" is read by AdvisedClient, so the test sees that the
             // attributes arrive and not just the call.
             MessageAttributes message(MessageName::kAdviseCommands);
             message.setString("first", String::fromASCII("Transport/Start"));
             return message;
         },
         [&] { client->advised = 0; },
         [&] { return client->advised == 1 && client->firstAdvised == String::fromASCII("Transport/Start"); }},
        {"BeginProgress", [] { return MessageAttributes(MessageName::kBeginProgress); },
         [&] { client->getDialog()->setProgressActive(false); }, [&] { return dialogValue("progressActive") == 1; }},
        {"EndProgress", [] { return MessageAttributes(MessageName::kEndProgress); },
         [&] { client->getDialog()->setProgressActive(true); }, [&] { return dialogValue("progressActive") == 0; }},
        {"BeginDialog", [] { return dialogMessage("Save", "Save the song?", 0, {"Yes", "No"}); },
         [&] { client->getDialog()->endDialog(); },
         [&] { return dialogValue("dialogActive") == 1 && dialogText("dialogText") == "Save the song?"; }},
        {"EndDialog", [] { return MessageAttributes(MessageName::kEndDialog); },
         [&] { client->getDialog()->beginDialog(nullptr); }, [&] { return dialogValue("dialogActive") == 0; }},
        {"UpdateTimeContext",
         [] {
             // The preparation imports empty attributes, which must take the rate away from 96000
             // again; otherwise the assertion before each delivery stops the test.
             MessageAttributes message(MessageName::kUpdateTimeContext);
             message.setFloat("sampleRate", 96000.0);
             return message;
         },
         [&] { client->getTimeContext().importTimeContext(*adopt(new Attributes).get()); },
         [&] { return client->getTimeContext().getSampleRate() == 96000.0; }},
    };
    // What is bent in an otherwise good record. The two changes are added to the numbers in the
    // packet, while the bytes of the record stay the same.
    struct Variation {
        const char* name;
        bool fromHost;
        bool toClient;
        int32 sizeChange;    // of the record
        int32 lengthChange;  // of the text it carries
    };
    // Every bad variation breaks one thing only, so a failure names the check concerned. The valid
    // one shows that the same message does work when nothing is bent.
    const Variation variations[] = {
        {"from a stranger", false, true, 0, 0},   {"to another end", true, false, 0, 0},
        {"a short record", true, true, -4, 0},    {"a longer record", true, true, 4, 0},
        {"a cut text", true, true, 0, -2},        {"valid", true, true, 0, 0},
    };
    // Six kinds by six variations make 36 deliveries, and exactly one for each kind may take
    // effect.
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        for (const Variation& variation : variations) {
            SCOPED_TRACE(variation.name);
            kind.prepare();
            // Without this, an effect left from an earlier variation could pass for one of the
            // record delivered now.
            ASSERT_FALSE(kind.applied());
            std::vector<unsigned char> record = hostRecord(kind.message());
            auto* packet = reinterpret_cast<MessagePacket*>(record.data());
            if (!variation.fromHost)
                packet->header.sender = host->getServerId() + 1000;
            if (!variation.toClient)
                packet->header.receiver = client->getClientId() + 1000;
            // The sum is made in signed numbers, since a change can be negative. With -4 the
            // header claims four bytes fewer than the record was made with, with 4 four more.
            packet->header.size = uint32(int32(packet->header.size) + variation.sizeChange);
            // A length two bytes short no longer agrees with the size in the header, although each
            // number could be right by itself.
            packet->length = uint32(int32(packet->length) + variation.lengthChange);
            deliver(record);
            // Worked out from the variation itself, so a row added to the table needs no expected
            // result of its own.
            const bool valid = variation.fromHost && variation.toClient && variation.sizeChange == 0 &&
                               variation.lengthChange == 0;
            EXPECT_EQ(kind.applied(), valid);
        }
    }
}

// Through the host's own sending, over the network.
TEST_F(HostMessagesTest, ProgressFollowsTheHostWithoutCounting) {
    // Set up before the first message, so that the changes made by the whole sequence are in its
    // log.
    Quorix::Test::Watch watch(dialogParam("progressActive"));
    const size_t before = net.sent.size();
    // Begin, begin, end. A counter would stand at 2 after the second begin and still at 1 after
    // the end; the parameter has to read 1, 1, 0.
    for (const char* id : {MessageName::kBeginProgress, MessageName::kBeginProgress, MessageName::kEndProgress}) {
        MessageAttributes message(id);
        EncodedMessage encoded;
        ASSERT_TRUE(encodeMessagePacket(encoded, message, PacketCode::kMJ).isEncoded());
        ASSERT_TRUE(host->sendToAll(encoded.getHeader(), 0).succeeded());
        // The sending goes through the in-memory network, so it has to deliver before the
        // parameter is read.
        net.deliverAll();
        if (std::strcmp(id, MessageName::kBeginProgress) == 0)
            EXPECT_EQ(dialogValue("progressActive"), 1);
    }
    EXPECT_EQ(dialogValue("progressActive"), 0) << "two begins end with one end";
    EXPECT_TRUE(sentByClient(before).empty()) << "nothing goes back";
    EXPECT_FALSE(watch.flushed().empty()) << "the status bar hears of it";
}

TEST_F(HostMessagesTest, DialogsShowWhatTheHostDescribes) {
    struct Case {
        // An empty text in buttons means that the button has no title, and enabled says whether it
        // can be pushed. Both are in the order first, second, third.
        const char* name;
        std::function<MessageAttributes()> message;
        const char* title;
        const char* text;
        const char* buttons[3];
        bool enabled[3];
    };
    // Type and text together decide where a title goes. "Disk full" as type 1 without a text
    // becomes the text and leaves the title empty, while "Note" as type 0 stays the title and the
    // text is empty.
    const Case cases[] = {
        {"two buttons", [] { return dialogMessage("Save", "Save the song?", 0, {"Yes", "No"}); }, "Save",
         "Save the song?", {"Yes", "No", ""}, {true, true, false}},
        {"the first and the third button", [] { return dialogMessage("Q", "Which?", 0, {"One", "", "Three"}); },
         "Q", "Which?", {"One", "", "Three"}, {true, false, true}},
        {"a titled alert without text", [] { return dialogMessage("Disk full", nullptr, 1, {"OK"}); }, "",
         "Disk full", {"OK", "", ""}, {true, false, false}},
        {"type 0 keeps its title", [] { return dialogMessage("Note", nullptr, 0, {}); }, "Note", "",
         {"", "", ""}, {false, false, false}},
        {"type 2 shows as the popup too", [] { return dialogMessage("Export", "Exporting", 2, {"Stop"}); },
         "Export", "Exporting", {"Stop", "", ""}, {true, false, false}},
        {"no attributes", [] { return MessageAttributes(MessageName::kBeginDialog); }, "", "", {"", "", ""},
         {false, false, false}},
        // A title of control characters is a title (it collates equal to the empty text).
        {"a title of control characters", [] { return dialogMessage("Q", "Which?", 0, {"One", "", "\x03\x03"}); },
         "Q", "Which?", {"One", "", "\x03\x03"}, {true, false, true}},
    };
    // Both arrays run in the order of the buttons, so one index serves the title, the push
    // parameter and the expected values of a case.
    const char* const titles[3] = {"firstButtonTitle", "secondButtonTitle", "thirdButtonTitle"};
    const char* const pushes[3] = {"firstButtonPush", "secondButtonPush", "thirdButtonPush"};
    for (const char* push : pushes)
        EXPECT_FALSE(dialogParam(push)->isEnabled()) << push << ": no dialog, no button";
    // The starting state, checked before any message: without it the 1 expected in the loop could
    // have been there from the beginning.
    EXPECT_EQ(dialogValue("dialogActive"), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A full dialog first: nothing of it may stay.
        fromHost(dialogMessage("Old", "Old text", 0, {"A", "B", "C"}));
        // The second message follows without an end between them, so the new dialog itself has to
        // clear what the old one set. The case without attributes must empty the title, the text
        // and all three buttons.
        fromHost(c.message());
        EXPECT_EQ(dialogValue("dialogActive"), 1);
        EXPECT_EQ(dialogText("dialogTitle"), c.title);
        EXPECT_EQ(dialogText("dialogText"), c.text);
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(dialogText(titles[i]), c.buttons[i]) << i;
            EXPECT_EQ(dialogParam(pushes[i])->isEnabled(), c.enabled[i]) << i;
        }
        // The properties follow the same rule as the push parameters: with "One", "", "Three"
        // there is no second button but there is a third.
        EXPECT_EQ(dialogProperty("hasSecondButton"), c.enabled[1]);
        EXPECT_EQ(dialogProperty("hasThirdButton"), c.enabled[2]);
    }
}

// A button pushed answers the host with its number; the popup stays until the host ends it.
TEST_F(HostMessagesTest, AButtonPushedAnswersTheHost) {
    fromHost(dialogMessage("Q", "Which?", 0, {"One", "Two", "Three"}));
    const char* const pushes[3] = {"firstButtonPush", "secondButtonPush", "thirdButtonPush"};
    // The result is counted from 0: the first button answers 0 and the third answers 2.
    for (int32 i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        const size_t before = net.sent.size();
        // Pressed with true as the second argument and let go with false; the pair must send one
        // answer, not two.
        dialogParam(pushes[i])->setValue(Variant(int32(1)), true);
        dialogParam(pushes[i])->setValue(Variant(int32(0)), false);
        std::vector<SentMessage> sent = sentByClient(before);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].receiver, host->getServerId());
        EXPECT_TRUE(isMessageID(*sent[0].message, MessageName::kConfirmDialog));
        EXPECT_EQ(sent[0].message->getInt(RemoteDialogComponent::kDialogResultKey), i);
        // The answer does not close anything by itself, which is why all three buttons can be
        // pushed in turn on the same dialog.
        EXPECT_EQ(dialogValue("dialogActive"), 1);
    }

    // Made after the pushes, so its log holds the closing alone, and that must be a single change.
    Quorix::Test::Watch watch(dialogParam("dialogActive"));
    MessageAttributes end(MessageName::kEndDialog);
    fromHost(end);
    EXPECT_EQ(dialogValue("dialogActive"), 0);
    EXPECT_EQ(watch.flushed(), Quorix::Test::Log{"changed"}) << "the skin closes the popup";

    // Other parameters of the dialog send nothing.
    const size_t before = net.sent.size();
    // Changed in the same way as a button, with true as the second argument, yet it is no button
    // and so gives no answer.
    dialogParam("dialogText")->fromString(String::fromASCII("x"), true);
    EXPECT_TRUE(sentByClient(before).empty());
}

TEST_F(HostMessagesTest, CommandsOfTheDialogAnswerTheHost) {
    RemoteDialogComponent* dialog = client->getDialog();
    size_t before = net.sent.size();
    // The check answers true as the real command does; the difference is only in what is sent.
    EXPECT_TRUE(dialog->interpretCommand(CommandMsg("Edit", "Undo", nullptr, CommandMsg::kCheckOnly)));
    EXPECT_TRUE(sentByClient(before).empty()) << "a check sends nothing";

    EXPECT_TRUE(dialog->interpretCommand(CommandMsg("Edit", "Undo")));
    std::vector<SentMessage> sent = sentByClient(before);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(isMessageID(*sent[0].message, MessageName::kConfirmDialog));
    EXPECT_EQ(sent[0].message->getCString(MessageKey::kCommandCategory, Encoding::kASCII), CString("Edit"));
    EXPECT_EQ(sent[0].message->getCString(MessageKey::kCommandName, Encoding::kASCII), CString("Undo"));
    // Buttons and commands answer with the same message. A command has a category and a name but
    // no result, so the host cannot take it for a pushed button.
    EXPECT_FALSE(sent[0].message->containsAttribute(RemoteDialogComponent::kDialogResultKey));

    // Without a client root above, or once unsubscribed, nothing is sent.
    AutoPtr<RemoteDialogComponent> alone = adopt(new RemoteDialogComponent);
    // One index covers both situations below, the dialog standing alone and the client that has
    // unsubscribed.
    before = net.sent.size();
    alone->findParameter("firstButtonPush")->setValue(Variant(int32(1)), true);
    // The command still counts as handled when there is nobody to send it to.
    EXPECT_TRUE(alone->interpretCommand(CommandMsg("Edit", "Undo")));
    // Unsubscribing may put messages of its own in the log, so the loop below looks for
    // "ConfirmDialog" and does not ask for an empty log.
    client->unsubscribe(true);
    dialogParam("firstButtonPush")->setValue(Variant(int32(1)), true);
    for (const SentMessage& message : sentByClient(before))
        EXPECT_FALSE(isMessageID(*message.message, MessageName::kConfirmDialog));
}

// The song's lists as the host sends them.
void sendSongList(ServerRootComponent& host, MemoryNetwork& net, uint32 kind,
                  const std::vector<std::tuple<double, const char*, uint32>>& records) {
    // With no records this still sends a list, an empty one. The tests depend on that to take away
    // the list of the case before.
    DAWDataList list;
    list.kind = kind;
    for (const auto& [start, name, colour] : records) {
        DAWDataItem record;
        record.kind = kind;
        // Every record is a point in time: sections get no length here, only a start.
        record.start = record.end = start;
        // A name of more than kNameSize - 1 characters is cut to that length.
        std::strncpy(record.name, name, DAWDataItem::kNameSize - 1);
        record.color = colour;
        list.items.add(record);
    }
    // The packet holds just the address of these bytes, so the payload has to live until the
    // sending is done.
    const std::vector<unsigned char> payload = writeDAWDataList(list);
    DataPacket packet{};
    packet.header = makePacketHeader(PacketCode::kOB);
    packet.data = uint64(uintptr_t(payload.data()));
    packet.length = uint32(payload.size());
    // Says that the data is the complete list, which replaces the one the client had and is not
    // added to it.
    packet.event = DAWDataEvent::kWholeList;
    EXPECT_TRUE(host.sendToAll(&packet.header, 0).succeeded());
    // Delivered before returning, so a caller can open the menu or recall a marker right away.
    net.deliverAll();
}

// The parts of a menu item that the tests compare: the title shown and the command behind it.
struct MenuEntry {
    std::string title;
    std::string category;
    std::string name;
    // The defaulted comparison goes through all three texts, which lets whole vectors of entries
    // be compared in one expectation.
    bool operator==(const MenuEntry&) const = default;
};

// GoogleTest finds this by the namespace of its argument, so it has to stay beside MenuEntry. With
// it a failed comparison prints the entries as texts.
void PrintTo(const MenuEntry& entry, std::ostream* out) {
    *out << "{" << entry.title << ", " << entry.category << ", " << entry.name << "}";
}

using Records = std::vector<std::tuple<double, const char*, uint32>>;

TEST_F(HostMessagesTest, TheMarkerMenuMergesMarkersAndSectionsByTime) {
    // The two lists as the host sends them, and the whole menu expected from them, in order.
    struct Case {
        const char* name;
        Records markers;
        Records sections;
        std::vector<MenuEntry> items;
    };
    // A marker at a section's time joins the section's item and uses up no marker number. With A
    // and Intro both at 0 the item is "Intro, A" and locates section 1; B, the second marker in
    // the list, is then "Recall Marker 1".
    const Case cases[] = {
        {"a section with a marker at its time", {{0, "A", 0}, {10, "B", 0}}, {{0, "Intro", 0}},
         {{"Intro, A", "Arranger", "Locate Arranger Section 1"}, {"B", "Marker", "Recall Marker 1"}}},
        {"a partner without a name", {{5, "", 0}}, {{5, "Verse", 0}},
         {{"Verse", "Arranger", "Locate Arranger Section 1"}}},
        {"markers without names get no number", {{1, "", 0}, {2, "", 0}, {3, "Named", 0}}, {},
         {{"Named", "Marker", "Recall Marker 1"}}},
        {"every section counts", {{4, "M", 0}}, {{0, "", 0}, {8, "Chorus", 0}},
         {{"", "Arranger", "Locate Arranger Section 1"},
          {"M", "Marker", "Recall Marker 1"},
          {"Chorus", "Arranger", "Locate Arranger Section 2"}}},
        {"the earlier first", {{2, "two", 0}, {9, "nine", 0}}, {{1, "one", 0}, {5, "five", 0}},
         {{"one", "Arranger", "Locate Arranger Section 1"},
          {"two", "Marker", "Recall Marker 1"},
          {"five", "Arranger", "Locate Arranger Section 2"},
          {"nine", "Marker", "Recall Marker 2"}}},
        {"nothing", {}, {}, {}},
    };
    auto paramMenu = createPlugInInstance<IParamMenu>(MenuClassID::kParamMenu);
    ASSERT_TRUE(paramMenu);
    IParameter* markerList = client->findParameter("markerList");
    ASSERT_NE(markerList, nullptr);
    EXPECT_EQ(markerList->getTag(), DAWClientComponent::kMarkerListTag);
    // The menu is tied to the parameter once; what it holds comes from the client each time it is
    // asked for.
    paramMenu->setParameter(markerList);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both lists are sent in every round, even when empty, so nothing of the previous case can
        // mix into the menu.
        sendSongList(*host, net, DAWDataKind::kMarkers, c.markers);
        sendSongList(*host, net, DAWDataKind::kArranger, c.sections);
        // Asked for after the lists have arrived, since the items are made from what the client
        // holds at that moment.
        IMenu* menu = paramMenu->getMenu(0);
        ASSERT_NE(menu, nullptr);
        std::vector<MenuEntry> items;
        for (int32 i = 0; i < menu->countItems(); i++) {
            MenuItem item;
            ASSERT_TRUE(menu->getItem(item, i));
            items.push_back({toUTF8(item.title), item.category.text(), item.name.text()});
        }
        EXPECT_EQ(items, c.items);
    }
}

TEST_F(HostMessagesTest, ColouredRecordsShowTheirColourAsIcon) {
    // Red in the low byte, alpha in the high byte.
    sendSongList(*host, net, DAWDataKind::kMarkers, {{0, "plain", 0}, {1, "red", 0xFF0000FFu}});
    // In 0x80FF0000 the low byte is 0, so no red; the third byte 0xFF is blue and the high byte
    // 0x80 the alpha, which gives Color(0, 0, 0xFF, 0x80).
    sendSongList(*host, net, DAWDataKind::kArranger, {{2, "blue", 0x80FF0000u}, {3, "", 0}});
    auto menu = createPlugInInstance<IMenu>(MenuClassID::kMenu);
    ASSERT_TRUE(menu);
    // Filled by a direct call on a plain menu, so this test does not depend on the parameter's
    // menu.
    client->fillMarkerMenu(*menu);
    ASSERT_EQ(menu->countItems(), 4);
    // A record with colour 0 gets no icon at all, not a black or transparent one.
    struct Expected {
        const char* title;
        bool icon;
        Color color;
    };
    const Expected expected[] = {
        {"plain", false, Color()},
        {"red", true, Color(0xFF, 0, 0, 0xFF)},
        {"blue", true, Color(0, 0, 0xFF, 0x80)},
        {"", false, Color()},
    };
    for (int32 i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        MenuItem item;
        ASSERT_TRUE(menu->getItem(item, i));
        EXPECT_EQ(toUTF8(item.title), expected[i].title);
        // An assertion, because the lines after it read the icon's pixels and the case without an
        // icon leaves the round early.
        ASSERT_EQ(item.icon != nullptr, expected[i].icon);
        if (!item.icon)
            continue;
        EXPECT_EQ(item.icon->getWidth(), 14);
        EXPECT_EQ(item.icon->getHeight(), 14);
        const Color* pixels = item.icon->getPixels();
        ASSERT_NE(pixels, nullptr);
        // All 196 pixels are compared: the icon is one plain square without a border.
        for (int32 p = 0; p < 14 * 14; p++)
            ASSERT_TRUE(pixels[p] == expected[i].color) << p;
    }
}

// "recallMarker" with a marker's index in the list does what that marker's menu item does: a
// named marker is recalled by the host, a marker at a section's time locates the section, and a
// marker without an item does nothing and answers false.
TEST_F(HostMessagesTest, RecallingAMarkerByItsIndexDoesWhatItsMenuItemDoes) {
    // Index and number differ on purpose. The marker at 2 has no name and the one at 5 joins
    // "Verse", so B is index 3 in the list but "Recall Marker 2".
    sendSongList(*host, net, DAWDataKind::kMarkers, {{0, "A", 0}, {2, "", 0}, {5, "Verse start", 0}, {10, "B", 0}});
    sendSongList(*host, net, DAWDataKind::kArranger, {{5, "Verse", 0}});
    struct Case {
        Variant index;
        bool answer;
        const char* recalled;  // the marker command sent, or null
        bool locates;          // a time packet goes to the host
    };
    // Index 4 is one past the four markers and -1 lies before them. Both must answer false and
    // send nothing, as must an index given as text.
    const Case cases[] = {
        {Variant(int32(0)), true, "Recall Marker 1", false},
        {Variant(int32(3)), true, "Recall Marker 2", false},
        {Variant(int32(2)), true, nullptr, true},  // the section at its time
        {Variant(int32(1)), false, nullptr, false},  // no name: no item
        {Variant(int32(4)), false, nullptr, false},
        {Variant(int32(-1)), false, nullptr, false},
        {Variant(String::fromASCII("1")).share(), false, nullptr, false},  // a text is no index
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index.asLargeInt());
        const size_t before = net.sent.size();
        Variant result;
        // The call itself succeeds for every index, even a bad one; whether something was recalled
        // stands in result.
        ASSERT_TRUE(client->invokeMethod(result, Message(CString("recallMarker"), c.index)));
        EXPECT_EQ(result.asBool(), c.answer);
        const std::vector<SentMessage> sent = sentByClient(before);
        if (c.recalled) {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_TRUE(isMessageID(*sent[0].message, MessageName::kInvokeCommand));
            EXPECT_EQ(sent[0].message->getCString(MessageKey::kCommandCategory, Encoding::kASCII), CString("Marker"));
            EXPECT_EQ(sent[0].message->getCString(MessageKey::kCommandName, Encoding::kASCII), CString(c.recalled));
        } else {
            EXPECT_TRUE(sent.empty());
        }
        // A time packet is no message, so the client's messages are empty here and the network's
        // log is read directly.
        if (c.locates) {
            ASSERT_EQ(net.sent.size(), before + 1);
            TimePacket locate{};
            // The size has to match before the bytes are copied into the packet, or the copy could
            // read past the record.
            ASSERT_EQ(net.sent.back().size(), sizeof locate);
            std::memcpy(&locate, net.sent.back().data(), sizeof locate);
            EXPECT_EQ(locate.header.code, PacketCode::kCT);
        } else if (!c.recalled) {
            // The whole log is counted, not just the messages, so a time packet sent by mistake
            // would be noticed too.
            EXPECT_EQ(net.sent.size(), before);
        }
    }
}

// A recall by index makes the one item it recalls, not the whole menu: a tap on a row of a long
// list costs no more than one on a short one; the menu makes no more items than it holds.
TEST_F(HostMessagesTest, RecallingAMarkerOrFillingTheMenuMakesOnlyTheItemsNeeded) {
    // Long enough to go far past what a menu holds, with one marker without a name and one at a
    // section's time to disturb the numbering.
    std::vector<std::tuple<double, const char*, uint32>> marks;
    for (int i = 0; i < 4096; i++)
        marks.emplace_back(double(i), i == 4000 ? "" : "m", 0);  // one without a name: no item
    sendSongList(*host, net, DAWDataKind::kMarkers, marks);
    sendSongList(*host, net, DAWDataKind::kArranger, {{4094.0, "Coda", 0}});
    struct Case {
        int32 index;
        const char* recalled;  // the marker command sent, or null
        int64 made;            // items made for the recall
    };
    // Before index 4001 lie 4000 named markers and one without a name, so it is number 4001.
    // Before index 4095 lie 4095 markers, less the unnamed one and the one joined to "Coda", which
    // makes 4093, so it is number 4094.
    const Case cases[] = {
        {4001, "Recall Marker 4001", 1},  // numbered after the marker without a name
        {4095, "Recall Marker 4094", 1},  // after the section with the marker at its time
        {4000, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const size_t before = net.sent.size();
        // The client's counter keeps running, so only the difference across one recall is
        // compared.
        const int64 made = client->getMarkerMenuItemsMade();
        Variant result;
        ASSERT_TRUE(client->invokeMethod(result, Message(CString("recallMarker"), Variant(c.index))));
        EXPECT_EQ(result.asBool(), c.recalled != nullptr);
        EXPECT_EQ(client->getMarkerMenuItemsMade() - made, c.made);
        const std::vector<SentMessage> sent = sentByClient(before);
        // Has to stop the test on a wrong count, since the next line reads the first message.
        ASSERT_EQ(sent.size(), c.recalled ? 1u : 0u);
        if (c.recalled)
            EXPECT_EQ(sent[0].message->getCString(MessageKey::kCommandName, Encoding::kASCII), CString(c.recalled));
    }

    const int64 made = client->getMarkerMenuItemsMade();
    auto paramMenu = createPlugInInstance<IParamMenu>(MenuClassID::kParamMenu);
    ASSERT_TRUE(paramMenu);
    paramMenu->setParameter(client->findParameter("markerList"));
    IMenu* menu = paramMenu->getMenu(0);
    ASSERT_NE(menu, nullptr);
    // The list has 4096 markers, but the menu ends at its limit and the rest is left out.
    EXPECT_EQ(menu->countItems(), IMenu::kMaxItems);
    MenuItem last;
    ASSERT_TRUE(menu->getItem(last, menu->countItems() - 1));
    // The first gap in the numbering is at index 4000, far behind the limit, so the last item's
    // number is also the number of items in the menu.
    EXPECT_EQ(last.name, CString("Recall Marker 1024"));
    // The bound allows one item made beyond the last that fits, but not one for each marker in the
    // list.
    EXPECT_LE(client->getMarkerMenuItemsMade() - made, int64(IMenu::kMaxItems) + 1);
}

// A marker chosen in the menu recalls the host's marker; a section is located by the arrangement.
TEST_F(HostMessagesTest, ChosenItemsGoWhereTheyBelong) {
    sendSongList(*host, net, DAWDataKind::kMarkers, {{0, "A", 0}, {10, "B", 0}});
    sendSongList(*host, net, DAWDataKind::kArranger, {{5, "Verse", 0}});
    auto paramMenu = createPlugInInstance<IParamMenu>(MenuClassID::kParamMenu);
    paramMenu->setParameter(client->findParameter("markerList"));
    IMenu* menu = paramMenu->getMenu(0);
    ASSERT_NE(menu, nullptr);
    // In order of time the items are A at 0, Verse at 5 and B at 10, so index 1 is the section and
    // index 2 the second marker.
    ASSERT_EQ(menu->countItems(), 3);

    size_t before = net.sent.size();
    EXPECT_TRUE(menu->invokeItem(2));
    std::vector<SentMessage> sent = sentByClient(before);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(isMessageID(*sent[0].message, MessageName::kInvokeCommand));
    EXPECT_EQ(sent[0].message->getCString(MessageKey::kCommandCategory, Encoding::kASCII), CString("Marker"));
    EXPECT_EQ(sent[0].message->getCString(MessageKey::kCommandName, Encoding::kASCII),
              CString("Recall Marker 2"));

    // The section locates: a time packet to the host with the section's start in seconds.
    before = net.sent.size();
    // The same menu is used on after the first choice; only the index into the log is taken anew.
    EXPECT_TRUE(menu->invokeItem(1));
    EXPECT_TRUE(sentByClient(before).empty());
    ASSERT_EQ(net.sent.size(), before + 1);
    TimePacket locate{};
    ASSERT_EQ(net.sent.back().size(), sizeof locate);
    std::memcpy(&locate, net.sent.back().data(), sizeof locate);
    EXPECT_EQ(locate.header.code, PacketCode::kCT);
    EXPECT_EQ(locate.header.sender, client->getClientId());
    EXPECT_EQ(locate.header.receiver, host->getServerId());
    ASSERT_EQ(locate.count, 1);
    // A start of 5 seconds puts 5 in the third field and leaves the other three at 0.
    EXPECT_EQ(std::vector<uint16>(locate.entries[0].fields, locate.entries[0].fields + 4),
              (std::vector<uint16>{0, 0, 5, 0}));
}

// A stand-in for the arrangement that another library makes: it keeps the commands it gets.
class MadeArrangement : public ArrangementComponent {
public:
    explicit MadeArrangement(Component* transport) : ArrangementComponent(transport) {}
    // Static because the root makes the arrangement and the test has no pointer to it. It outlives
    // a test for the same reason and has to be cleared before it is read.
    static inline std::vector<std::string> commands;
    // Takes every command and does not call the base, so a command that arrives here causes no
    // locating of its own.
    bool interpretCommand(const CommandMsg& command) override {
        commands.push_back(command.name.text());
        return true;
    }
};

// The parts for one test; the ones the libraries registered come back after it.
struct PartsInUse {
    // The registered parts are stored before the body replaces them. The member has to be a copy:
    // a reference would see the new parts.
    explicit PartsInUse(const DAWClientParts& parts) : registered(DAWClientComponent::getParts()) {
        DAWClientComponent::setParts(parts);
    }
    // Runs when the scope is left, also when a failed assertion returns early, so later tests get
    // the registered parts back.
    ~PartsInUse() { DAWClientComponent::setParts(registered); }
    const DAWClientParts registered;
};

TEST_F(HostMessagesTest, TheRootAddsThePartsOtherLibrariesMake) {
    DAWClientParts parts;
    // Static so that the lambda below can write to it without capturing anything.
    static Component* transportGiven = nullptr;
    parts.makeArrangement = [](Component* transport) -> AutoPtr<ArrangementComponent> {
        transportGiven = transport;
        return adopt<ArrangementComponent>(new MadeArrangement(transport));
    };
    // An empty pointer means no such part; the root has to manage without it and add no child for
    // it.
    parts.makeMusicInput = [](DAWClientComponent&) { return AutoPtr<Component>(); };  // left out
    parts.makeCommands = [] { return adopt<Component>(new Component(String::fromASCII("commands"))); };
    parts.makeShow = [] {
        auto show = adopt<Component>(new Component(String::fromASCII("Show")));
        // The number 100 is the tag shared with the alias in "ShowUI", by which the two are joined
        // further down.
        show->getParameters().addParam("performanceMode", 100);
        return show;
    };
    parts.makeShowUI = [](DAWClientComponent&) {
        auto ui = adopt<Component>(new Component(String::fromASCII("ShowUI")));
        ui->getParameters().addAlias("performanceMode", 100);
        return ui;
    };
    // Has to stand before the root is initialized, as that is when the parts are made. Declared
    // before the root, it also outlives it.
    PartsInUse inUse(parts);
    // A second client beside the fixture's own, made only now because the fixture's client was set
    // up with the registered parts.
    auto root = adopt(new AdvisedClient);
    ASSERT_EQ(root->initialize(nullptr), kResultOk);
    root->subscribe(host->getServerId(), 0);
    net.deliverAll();

    std::vector<std::string> names;
    // Only the last five children are compared, so what the root adds before them does not matter
    // to this test.
    for (int32 i = root->countChildren() - 5; i < root->countChildren(); i++)
        names.push_back(toUTF8(dynamic_cast<Component*>(nativeObjectCast(root->getChildAt(i)))->getName()));
    // The order counts: the root's own "dialog" stands between the commands and the show, and
    // there is no child for the music input.
    EXPECT_EQ(names, (std::vector<std::string>{"Arrangement", "commands", "dialog", "Show", "ShowUI"}));
    // The arrangement is given the root's own transport, so the transport has to exist before the
    // arrangement is made.
    EXPECT_EQ(transportGiven, root->findChildComponent(String::fromASCII("transport")));
    ASSERT_NE(root->getArrangement(), nullptr);
    ASSERT_NE(root->getCommands(), nullptr);

    // The interface's performance mode is the show's.
    IParameter* mode = root->findChildComponent(String::fromASCII("Show"))->findParameter("performanceMode");
    IParameter* shown = root->findChildComponent(String::fromASCII("ShowUI"))->getParameterByTag(100);
    // Set on the interface's side by its tag and read on the show's side, which proves that the
    // alias leads to the same value.
    shown->setValue(Variant(int32(1)), true);
    EXPECT_EQ(mode->getNormalized(), 1.f);

    // A section chosen in the marker menu goes to the arrangement, not to the host.
    sendSongList(*host, net, DAWDataKind::kArranger, {{5, "Verse", 0}});
    auto paramMenu = createPlugInInstance<IParamMenu>(MenuClassID::kParamMenu);
    paramMenu->setParameter(root->findParameter("markerList"));
    IMenu* menu = paramMenu->getMenu(0);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->countItems(), 1);
    // Cleared right before the choice, so the list compared below holds this one command only.
    MadeArrangement::commands.clear();
    const size_t before = net.sent.size();
    EXPECT_TRUE(menu->invokeItem(0));
    EXPECT_EQ(MadeArrangement::commands, std::vector<std::string>{"Locate Arranger Section 1"});
    // The fixture's client is on the same network, so the sender's id tells whether the second
    // client sent anything.
    for (const SentMessage& sent : sentSince(before))
        EXPECT_NE(sent.sender, root->getClientId());

    // The network delivers the leave before the root is terminated, so nothing is left on its way
    // to a client that has gone.
    root->unsubscribe(true);
    net.deliverAll();
    root->terminate();
}

// A menu request for another parameter, or without a menu, adds nothing.
TEST_F(HostMessagesTest, OnlyTheMarkerListsMenuIsFilled) {
    sendSongList(*host, net, DAWDataKind::kMarkers, {{0, "A", 0}});
    auto menu = createPlugInInstance<IMenu>(MenuClassID::kMenu);
    IParameter* markerList = client->findParameter("markerList");
    IParameter* other = client->getDialog()->findParameter("dialogText");
    struct Case {
        const char* name;
        IParameter* subject;
        IUnknown* argument;
        int32 items;
    };
    // Each row after the first spoils one condition. "no menu" passes the parameter itself as the
    // argument: an object that is there but is no menu, which is a harder case than null.
    const Case cases[] = {
        {"the marker list", markerList, menu.get(), 1},
        {"another parameter", other, menu.get(), 0},
        {"no menu", markerList, markerList, 0},
        {"no subject", nullptr, menu.get(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One menu serves all rows, so the item that the first row adds has to go before the next
        // is counted.
        menu->removeAll();
        auto subject = c.subject ? queryInterfacePtr<ISubject>(c.subject) : AutoPtr<ISubject>();
        // Sends the request straight to the client, which makes it possible to give a wrong
        // subject or none.
        client->notify(subject.get(), Message(ParamSignals::kExtendMenu, Variant(c.argument)));
        EXPECT_EQ(menu->countItems(), c.items);
    }
}

}  // namespace HostMessagesTests
