// A host dialog of type 2 with a content runs as a dialog of its own (the GUI library's dialog
// builder) instead of the skin's popup: the content's commands answer the host, and the host's
// "EndDialog" closes it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "daw_host_session.h"
#include "quorix/gui/appservices.h"
#include "quorix/gui/dialogbuilder.h"
#include "quorix/protocol/messagenames.h"
#include "quorix/protocol/messages.h"
#include "tessaly/daw/remotedialog.h"
#include "test_text.h"

namespace HostDialogContentTests {

using namespace Tessaly;
using Quorix::Test::toUTF8;

// Items that carry out commands through the handler the dialog gives.
class CommandContent : public Unknown, public IDialogContent {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)
    struct Item {
        // The three texts are borrowed, not copied: whatever fills items must keep them alive for
        // as long as the content is in use. The tests use string literals.
        const char* title;
        const char* category;
        const char* name;
    };
    std::vector<Item> items;
    // Null until a dialog gives its handler, which lets a test read it as the sign of whether the
    // content was taken up at all.
    AutoPtr<ICommandTableHandler> handler;

    void setCommandHandler(ICommandTableHandler* given) override { handler = share(given); }
    int32 countItems() override { return int32(items.size()); }
    // Valid indices run from 0 to the count less one: with two items, -1 and 2 answer false and
    // leave title as it was.
    bool getItemTitle(int32 index, String& title) override {
        if (index < 0 || index >= countItems())
            return false;
        title = String::fromUTF8(items[size_t(index)].title);
        return true;
    }
    // The interface's own push carries no flags, so it carries the command out. The overload below
    // it lets a test ask with kCheckOnly as well.
    bool pushItem(int32 index) override { return pushItem(index, 0); }
    bool pushItem(int32 index, int32 flags) {
        // The handler is tested first: a push before any dialog has taken the content answers
        // false instead of calling through null.
        if (!handler || index < 0 || index >= countItems())
            return false;
        const Item& item = items[size_t(index)];
        return handler->handleCommand(CString(item.category), CString(item.name), nullptr, flags);
    }
};

// A message carries the content as a plain IUnknown; this query is the way from there to
// IDialogContent. Other interfaces are left to the base.
tresult CommandContent::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IDialogContent)
    return Unknown::queryInterface(iid, object);
}

class HostDialogContentTest : public ::testing::Test, protected Tessaly::Test::DAWHostSession<> {
protected:
    AutoPtr<CommandContent> content = adopt(new CommandContent);

    // The session's helpers answer null on success, otherwise a text that the failed assertion
    // prints. The alert service does not belong to the fixture, so it is reset here as well as at
    // the end.
    void SetUp() override {
        ASSERT_STREQ(buildHost(), nullptr);
        ASSERT_STREQ(connect(), nullptr);
        // Titles and names differ on purpose for item 1: "Keep" must reach the host as "Keep
        // Going", so sending the title would be noticed.
        content->items = {{"Stop", "Transport", "Stop"}, {"Keep", "Export", "Keep Going"}};
        GetAlertService()->reset();
    }
    // The alerts go first, while the client that owns the dialog is still there; only then is the
    // session taken down.
    void TearDown() override {
        GetAlertService()->reset();
        close();
        terminate();
    }

    RemoteDialogComponent& dialog() { return *client->getDialog(); }
    int64 value(const char* name) {
        Variant read;
        dialog().findParameter(name)->getValue(read);
        return read.asLargeInt();
    }
    std::string text(const char* name) {
        String read;
        dialog().findParameter(name)->toString(read);
        return toUTF8(read);
    }
    // A null object leaves the content attribute out altogether, which is how the cases without
    // content are made.
    MessageAttributes message(int32 type, IUnknown* object) {
        MessageAttributes begin(MessageName::kBeginDialog);
        begin.setString(RemoteDialogComponent::kTitleKey, String::fromASCII("Export"));
        begin.setString(RemoteDialogComponent::kTextKey, String::fromASCII("Exporting the song"));
        begin.setInt(RemoteDialogComponent::kTypeKey, type);
        begin.setString(RemoteDialogComponent::kButtonKeys[0], String::fromASCII("Cancel"));
        if (object)
            begin.setObject(RemoteDialogComponent::kContentKey, object, IAttributeList::kShare);
        return begin;
    }
    // The "ConfirmDialog" commands the client sent to the host from index on, as
    // "category/name".
    std::vector<std::string> confirmedCommands(size_t index) {
        std::vector<std::string> out;
        for (size_t i = index; i < net.sent.size(); i++) {
            // Works on a copy, because the data address is written into the packet below and the
            // network's log has to stay as it was sent.
            std::vector<unsigned char> record = net.sent[i];
            auto* packet = reinterpret_cast<MessagePacket*>(record.data());
            // The size is tested before the header is read, so a record shorter than a message
            // packet is skipped without reading past its end.
            if (record.size() < sizeof(MessagePacket) || packet->header.code != PacketCode::kMJ ||
                packet->header.sender != client->getClientId() || packet->header.receiver != host->getServerId())
                continue;
            packet->data = uint64(uintptr_t(record.data() + sizeof(MessagePacket)));
            auto sent = adopt(new MessageAttributes(*packet));
            if (isMessageID(*sent, MessageName::kConfirmDialog))
                out.push_back(std::string(sent->getCString(MessageKey::kCommandCategory, Encoding::kASCII).text()) +
                              "/" + sent->getCString(MessageKey::kCommandName, Encoding::kASCII).text());
        }
        return out;
    }
};

TEST_F(HostDialogContentTest, AContentDialogRunsAsADialogOfItsOwn) {
    const MessageAttributes begin = message(RemoteDialogComponent::kContentType, content->unknown());
    dialog().beginDialog(&begin);
    // The title, text and button parameters are filled for both kinds of dialog; dialogActive
    // alone tells that the popup is not used.
    EXPECT_EQ(value("dialogActive"), 0) << "no popup";
    EXPECT_EQ(text("dialogTitle"), "Export");
    EXPECT_EQ(text("dialogText"), "Exporting the song");
    EXPECT_EQ(text("firstButtonTitle"), "Cancel");
    IAlert* running = dialog().getContentDialog();
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->getState(), IAlert::kRunning);
    EXPECT_EQ(running->getOwner(), dialog().asUnknown());
    EXPECT_EQ(GetAlertService()->getCurrentAlert(), running);
    String shown;
    int32 type = -1;
    ASSERT_TRUE(GetAlertService()->getShown(shown, type, 0)) << "headless: the text goes to the service";
    EXPECT_EQ(toUTF8(shown), "Export\nExporting the song");

    // The items' commands answer the host; a check sends nothing; the dialog stays.
    ASSERT_TRUE(content->handler);
    // Taken after the dialog has begun, so only what the pushes send is counted.
    const size_t before = net.sent.size();
    EXPECT_TRUE(content->pushItem(1, CommandMsg::kCheckOnly));
    EXPECT_TRUE(confirmedCommands(before).empty());
    // Pushed in the order 1, 0, so the expected list shows the order of the pushes and not that of
    // the items.
    EXPECT_TRUE(content->pushItem(1));
    EXPECT_TRUE(content->pushItem(0));
    EXPECT_EQ(confirmedCommands(before), (std::vector<std::string>{"Export/Keep Going", "Transport/Stop"}));
    EXPECT_EQ(running->getState(), IAlert::kRunning);

    // The host ends it: closed, and no longer the current alert.
    AutoPtr<IAlert> kept = share(running);
    // The extra reference in kept lets the state be read after the dialog has let go of its alert.
    dialog().endDialog();
    EXPECT_EQ(kept->getState(), IAlert::kClosed);
    EXPECT_EQ(dialog().getContentDialog(), nullptr);
    EXPECT_EQ(GetAlertService()->getCurrentAlert(), nullptr);
    EXPECT_EQ(value("dialogActive"), 0);
    EXPECT_EQ(confirmedCommands(before).size(), 2u) << "closing answers nothing";
}

TEST_F(HostDialogContentTest, OnlyType2WithAContentRunsADialogOfItsOwn) {
    struct Case {
        const char* name;
        int32 type;
        bool withContent;
    };
    const Case cases[] = {
        {"type 2 without content", 2, false},
        {"type 1 with content", 1, true},
        {"type 0 with content", 0, true},
    };
    // The rounds share one dialog and one content. Each must end its popup, or the next would find
    // dialogActive at 1 from the round before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MessageAttributes begin = message(c.type, c.withContent ? content->unknown() : nullptr);
        dialog().beginDialog(&begin);
        EXPECT_EQ(value("dialogActive"), 1) << "the popup";
        EXPECT_EQ(dialog().getContentDialog(), nullptr);
        EXPECT_EQ(GetAlertService()->getCurrentAlert(), nullptr);
        EXPECT_FALSE(content->handler) << "the content is not used";
        dialog().endDialog();
        EXPECT_EQ(value("dialogActive"), 0);
    }
}

// A new dialog replaces a dialog of its own that still runs; a popup dialog after it closes it
// as well.
TEST_F(HostDialogContentTest, ANewDialogClosesTheRunningOne) {
    const MessageAttributes begin = message(RemoteDialogComponent::kContentType, content->unknown());
    dialog().beginDialog(&begin);
    // Holding the first alert also keeps its address in use, so the comparison with the second one
    // really tells two objects apart.
    AutoPtr<IAlert> first = share(dialog().getContentDialog());
    ASSERT_TRUE(first);
    dialog().beginDialog(&begin);
    AutoPtr<IAlert> second = share(dialog().getContentDialog());
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->getState(), IAlert::kClosed);
    EXPECT_EQ(GetAlertService()->getCurrentAlert(), second.get());
    const MessageAttributes popup = message(0, nullptr);
    dialog().beginDialog(&popup);
    EXPECT_EQ(second->getState(), IAlert::kClosed);
    EXPECT_EQ(dialog().getContentDialog(), nullptr);
    EXPECT_EQ(value("dialogActive"), 1);
    dialog().endDialog();
}

}  // namespace HostDialogContentTests
