// The host's dialog and progress in the window, with a DAW client root on the in-memory
// network: a dialog from the host shows in the page model and as an alert over the page with
// the host's buttons, the button pressed goes back as "ConfirmDialog", a dialog the host ended
// (or whose page went) is taken away and never answers, a new dialog replaces the shown one,
// and the host's progress shows as the "busy" badge and as the progress dialog without Cancel.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "memory_network.h"
#include "quorix/gui/alert.h"
#include "quorix/gui/dialogbuilder.h"
#include "quorix/gui/graphics.h"
#include "quorix/model/componentbuilder.h"
#include "quorix/object/startup.h"
#include "quorix/protocol/messagenames.h"
#include "quorix/protocol/messages.h"
#include "quorix/server/serverroot.h"
#include "tessaly/daw/dawclient.h"
#include "tessaly/daw/remotedialog.h"
#include "tessaly/window/hostdialogalert.h"
#include "tessaly/window/pageviews.h"
#include "tessaly/window/progressdialog.h"

namespace host_dialog_test {

using namespace Tessaly;
using Quorix::Test::MemoryNetwork;

// The button rectangles expected in the first test are worked out from this size, so changing it
// moves them.
constexpr Rect kDialogPage{0, 0, 1024, 640};

// Alerts go over the page's root.
class DialogPageHost : public Unknown, public IAlertHost {
public:
    // Holds a reference only, so the content must outlive the host. The fixture declares its
    // content before its alert host for that reason.
    explicit DialogPageHost(PageContent& content) : content(content) {}
    QUORIX_UNKNOWN_FORWARD(Unknown)
    IView* getAlertParent() override { return &content.getRoot(); }
    // No modal loop runs here, since it would block the test. The alerts are driven by the events
    // a test sends to the page content instead.
    bool runModal(IAsyncOperation&) override { return false; }

private:
    PageContent& content;
};

tresult DialogPageHost::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IAlertHost)
    return Unknown::queryInterface(iid, object);
}

// The std::string is built from the converted buffer before the temporary MutableCString goes, so
// the result owns its text.
std::string utf8(const String& text) {
    return MutableCString(text, Encoding::kUTF8).text();
}

// A button's place in the list picks its key, and an empty title keeps that place: {"Yes", "",
// "Cancel"} puts "Cancel" under kButtonKeys[2], not [1]. An empty list sets no button key. The
// list must not be longer than kButtonKeys, as the index is not checked.
MessageAttributes beginDialog(const char* title, const char* text, std::vector<const char*> buttons) {
    MessageAttributes message(MessageName::kBeginDialog);
    message.setString(RemoteDialogComponent::kTitleKey, String::fromUTF8(title));
    message.setString(RemoteDialogComponent::kTextKey, String::fromUTF8(text));
    for (size_t i = 0; i < buttons.size(); i++)
        message.setString(RemoteDialogComponent::kButtonKeys[i], String::fromUTF8(buttons[i]));
    return message;
}

// Runs a real server root and a real client root in one process, joined by the in-memory network.
// A test hands the client a host message with fromHost(), calls refresh() to bring the window
// parts in line with the client, presses buttons found by drawAlert(), and reads the answers back
// with confirmsSince(). The network is declared first, so it is destroyed after the host and
// client that use it.
class HostDialogTest : public ::testing::Test {
protected:
    MemoryNetwork net;
    AutoPtr<ServerRootComponent> host = adopt(new ServerRootComponent);
    AutoPtr<DAWClientComponent> client;
    PageContent content{kDialogPage, PageActions()};
    AutoPtr<DialogPageHost> alertHost = adopt(new DialogPageHost(content));
    HostDialogAlert dialogAlert;
    HostProgress hostProgress;

    void SetUp() override {
        ASSERT_TRUE(runInitializers());
        UniversalComponentBuilder& builder = getComponentModelBuilder();
        // The class factory is switched off just for building the host from its template and is on
        // again before the client is created.
        builder.setUseClassFactory(false);
        ASSERT_TRUE(builder.buildFromTemplate(*host, "Morvane", &ServerComponent::metaClass));
        builder.setUseClassFactory(true);
        GetSignalHandler()->flush();
        ASSERT_EQ(host->initialize(nullptr), kResultOk);
        ASSERT_EQ(host->publish(nullptr, 0), kResultOk);
        client = adopt(new DAWClientComponent);
        GetSignalHandler()->flush();
        ASSERT_EQ(client->initialize(nullptr), kResultOk);
        client->subscribe(host->getServerId(), 0);
        // Carries the subscription traffic between both ends, so the test body starts with the
        // client already subscribed.
        net.deliverAll();
        SetAlertHost(alertHost.get());
    }
    void TearDown() override {
        // The alert and the progress dialog hang under the content's root and go through the alert
        // host, so they are taken away before that host is unset.
        dialogAlert.takeAway();
        hostProgress.takeAway();
        SetAlertHost(nullptr);
        // The progress test fixes the clock with setTime(). Going back to the system clock here
        // keeps that fixed time out of the tests that follow.
        GetSignalHandler()->useSystemClock();
        // Unsubscribing and delivering come before either root is terminated, so both ends are
        // still alive to handle the packets.
        client->unsubscribe(true);
        net.deliverAll();
        client->terminate();
        host->terminate();
        GetSignalHandler()->flush();
        client = nullptr;
        host = nullptr;
        // A second flush, because dropping the last references above can queue signals of its own.
        // It has to run before terminate() undoes runInitializers().
        GetSignalHandler()->flush();
        terminate();
    }

    // A message from the subscribed host to this client, handed over as the network does.
    void fromHost(const MessageAttributes& message) {
        EncodedMessage encoded;
        ASSERT_TRUE(encodeMessagePacket(encoded, message, PacketCode::kMJ).isEncoded());
        // The packet does not pass through the server's own sending here, so the ids are filled in
        // by hand to make it look like traffic from the subscribed host.
        encoded.packet.header.sender = host->getServerId();
        encoded.packet.header.receiver = client->getClientId();
        const auto* data = reinterpret_cast<const unsigned char*>(uintptr_t(encoded.packet.data));
        // One block holds the packet struct with its payload right behind it, so the size is the
        // sum of both.
        std::vector<unsigned char> record(sizeof encoded.packet + encoded.packet.length);
        std::memcpy(record.data(), &encoded.packet, sizeof encoded.packet);
        std::memcpy(record.data() + sizeof encoded.packet, data, encoded.packet.length);
        auto* packet = reinterpret_cast<MessagePacket*>(record.data());
        // The copied field still holds the address of the encoder's buffer. It is pointed at the
        // payload inside this record, which makes the record complete in itself.
        packet->data = uint64(uintptr_t(record.data() + sizeof(MessagePacket)));
        // The client handles the packet within this call, so its effects can be checked as soon as
        // fromHost() returns. The record lives no longer than that.
        client->onPacket(nullptr, &packet->header);
    }
    // The "dialogResult" of each "ConfirmDialog" the client sent to the host from index on.
    std::vector<int64> confirmsSince(size_t index) {
        std::vector<int64> results;
        for (size_t i = index; i < net.sent.size(); i++) {
            // Works on a copy, because the data address is overwritten below and the network's log
            // should stay as it was sent.
            std::vector<unsigned char> record = net.sent[i];
            // A record shorter than the struct cannot be read as a message packet, and its header
            // must not be touched.
            if (record.size() < sizeof(MessagePacket))
                continue;
            auto* packet = reinterpret_cast<MessagePacket*>(record.data());
            // Keeps only message packets from this client to this host. Other traffic in the log,
            // such as packets of another code, is passed over.
            if (packet->header.code != PacketCode::kMJ || packet->header.sender != client->getClientId() ||
                packet->header.receiver != host->getServerId())
                continue;
            // The address stored in the record belongs to the sender's buffer. The payload is read
            // from behind the struct in the copy instead, as fromHost() lays it out.
            packet->data = uint64(uintptr_t(record.data() + sizeof(MessagePacket)));
            auto message = adopt(new MessageAttributes(*packet));
            if (isMessageID(*message, MessageName::kConfirmDialog))
                results.push_back(message->getInt(RemoteDialogComponent::kDialogResultKey));
        }
        return results;
    }

    // What the window's refresh does: the page and the alert follow the panel.
    HostPageModel refresh() {
        // One model feeds the page, the alert and the progress dialog, so the three show the same
        // moment of the client's state. It is returned so that a test can check what they were
        // given.
        HostPageModel model = readHostPage(*client, nullptr);
        content.showHostPage(model, client.get());
        dialogAlert.follow(model.dialog, client.get());
        hostProgress.follow(model);
        return model;
    }
    // The page itself is one child of the root, so a second child means something lies over it.
    // That includes the progress dialog and a dialog with its own content, not just an alert.
    bool alertOnPage() { return content.getRoot().countChildren() > 1; }

    // The alert's texts and its buttons by title, as the recording port draws them.
    struct DrawnAlert {
        std::vector<std::string> lines;
        std::map<std::string, Rect> buttons;
        // Titles in the order they were drawn, which the map loses by sorting: "Yes", "Cancel"
        // would come out of it as "Cancel", "Yes".
        std::vector<std::string> order;
    };
    // Draws the page whole and splits the recorded calls at the first fill in the shade's color.
    // Strings before it belong to the page and are dropped. After it, the text color tells a
    // button's title from the other lines. Two buttons with the same title would share one map
    // entry, holding the later rectangle.
    DrawnAlert drawAlert() {
        auto port = adopt(CreateRecordingPort(1));
        content.draw(*port, true);
        DrawnAlert alert;
        bool over = false;
        for (int32 i = 0; i < port->countCalls(); i++) {
            const GraphicsCall& call = *port->getCall(i);
            if (call.kind == GraphicsCall::kFillRect && call.color == kAlertShade)
                over = true;
            if (!over || call.kind != GraphicsCall::kDrawString)
                continue;
            Rect rect = call.rect;
            // A call's rectangle is relative to its own origin. Adding the origin gives root
            // coordinates, which click() needs.
            rect.offset(call.origin.x, call.origin.y);
            if (call.color == kAlertButtonText) {
                alert.buttons[utf8(call.text)] = rect;
                alert.order.push_back(utf8(call.text));
            } else {
                alert.lines.push_back(utf8(call.text));
            }
        }
        return alert;
    }
    // Presses and releases at the middle of the rectangle: for (448, 328, 528, 356) that is the
    // point (488, 342).
    void click(const Rect& button) {
        const Point middle(button.left + button.getWidth() / 2, button.top + button.getHeight() / 2);
        content.handleMouse(MouseEvent(MouseEvent::kMouseDown, middle, kLeftButton));
        content.handleMouse(MouseEvent(MouseEvent::kMouseUp, middle));
    }
};

TEST_F(HostDialogTest, TheHostsDialogShowsInThePageAndAsAnAlertWithItsButtons) {
    // With no message from the host, the model's dialog equals a default HostDialog, so the page
    // must stay uncovered.
    EXPECT_EQ(refresh().dialog, HostDialog()) << "no dialog yet";
    EXPECT_FALSE(alertOnPage());

    fromHost(beginDialog("Save", "Save the song?", {"Yes", "", "Cancel"}));
    const HostPageModel model = refresh();
    HostDialog expected;
    expected.active = true;
    expected.title = "Save";
    expected.text = "Save the song?";
    expected.buttons[0] = "Yes";
    expected.buttons[2] = "Cancel";
    EXPECT_EQ(model.dialog, expected);
    ASSERT_TRUE(dialogAlert.isShown());
    ASSERT_TRUE(alertOnPage());

    const DrawnAlert drawn = drawAlert();
    EXPECT_EQ(drawn.lines, (std::vector<std::string>{"Save", "Save the song?"}));
    // The blank second title gets no button, yet "Cancel" keeps index 2 in the model above.
    EXPECT_EQ(drawn.order, (std::vector<std::string>{"Yes", "Cancel"}));
    // Two lines and two buttons of 80 on the page's recording metric, centred on 1024 × 640.
    EXPECT_EQ(drawn.buttons.at("Yes"), Rect(448, 328, 528, 356));
    // "Yes" ends at 448 + 80 = 528, a gap of 8 follows, and "Cancel" runs from 536 to 616. The
    // middle of the row is x 532, not the page's 512, so the row of buttons is not itself centred
    // on the page.
    EXPECT_EQ(drawn.buttons.at("Cancel"), Rect(536, 328, 616, 356));

    // The dialog is unchanged since the last refresh, so follow() must leave the shown alert
    // alone. The two children are the page and that alert.
    refresh();
    EXPECT_EQ(content.getRoot().countChildren(), 2) << "one alert, shown once";
}

TEST_F(HostDialogTest, TheAnsweredButtonGoesBackToTheHostOnce) {
    struct Case {
        const char* name;
        const char* press;  // a title to click, or null for the key
        uint16 key;
        // The zero-based index of the button, as sent under the "dialogResult" key.
        int64 result;
    };
    // The keys map to buttons as well: with three buttons, Return answers with the first (0) and
    // Escape with the last (2).
    const Case cases[] = {
        {"first clicked", "One", 0, 0}, {"second clicked", "Two", 0, 1}, {"third clicked", "Three", 0, 2},
        {"Return", nullptr, '\r', 0},   {"Escape", nullptr, 27, 2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        fromHost(beginDialog("", "Which take?", {"One", "Two", "Three"}));
        refresh();
        ASSERT_TRUE(alertOnPage());
        const DrawnAlert drawn = drawAlert();
        // Taken right before the press, so that answers from earlier cases are not counted.
        const size_t before = net.sent.size();
        if (test.press)
            click(drawn.buttons.at(test.press));
        else
            content.handleKey(KeyEvent(KeyEvent::kKeyDown, 0, test.key));
        // Comparing the whole vector also fails on a second answer to the same press.
        EXPECT_EQ(confirmsSince(before), std::vector<int64>{test.result});
        // The press itself closes the alert. No refresh has run in between.
        EXPECT_FALSE(alertOnPage());

        // Answered: not shown again while the host keeps it; gone when the host ends it.
        EXPECT_TRUE(refresh().dialog.active);
        EXPECT_FALSE(alertOnPage());
        // Ending the dialog matters for the loop too: the next case begins a dialog with the same
        // texts, and it has to show again as a new one.
        fromHost(MessageAttributes(MessageName::kEndDialog));
        EXPECT_FALSE(refresh().dialog.active);
        // Still the one answer from the press. Neither the refreshes nor the host's end adds
        // another.
        EXPECT_EQ(confirmsSince(before).size(), 1u);
    }
}

TEST_F(HostDialogTest, ADialogTheHostEndedOrWhosePageWentNeverAnswers) {
    struct Case {
        const char* name;
        // What happens while the alert is shown; true: the page follows before the press.
        std::function<void()> end;
        bool followed;
    };
    const Case cases[] = {
        {"ended and followed", [this] { fromHost(MessageAttributes(MessageName::kEndDialog)); }, true},
        {"ended, the press first", [this] { fromHost(MessageAttributes(MessageName::kEndDialog)); }, false},
        // A press on the shown alert must not answer the dialog that came after it.
        {"replaced, the press first",
         [this] { fromHost(beginDialog("Export", "Overwrite the file?", {"Stop"})); }, false},
        {"the page went", [this] { dialogAlert.follow(HostDialog(), nullptr); }, false},
        {"taken away", [this] { dialogAlert.takeAway(); }, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        fromHost(beginDialog("Export", "Exporting", {"Stop"}));
        refresh();
        ASSERT_TRUE(alertOnPage());
        // The rectangle is read while the alert is still drawn, since several of the cases remove
        // it before the press.
        const Rect stop = drawAlert().buttons.at("Stop");
        const size_t before = net.sent.size();
        test.end();
        if (test.followed) {
            refresh();
            EXPECT_FALSE(alertOnPage()) << "taken away with the dialog";
        }
        // Both ways to answer are tried, a click where the button was and Return, which would
        // otherwise pick the first button.
        click(stop);
        content.handleKey(KeyEvent(KeyEvent::kKeyDown, 0, '\r'));
        EXPECT_TRUE(confirmsSince(before).empty());
        // In the cases where the host has not ended its dialog, the client still holds one, and a
        // refresh could show it again. Where it has already ended, this second end must change
        // nothing.
        fromHost(MessageAttributes(MessageName::kEndDialog));
        refresh();
        EXPECT_FALSE(alertOnPage());
        EXPECT_FALSE(dialogAlert.isShown());
    }
}

TEST_F(HostDialogTest, ANewDialogReplacesTheShownOne) {
    fromHost(beginDialog("", "First", {"A"}));
    refresh();
    fromHost(beginDialog("", "Second", {"B", "C"}));
    refresh();
    ASSERT_EQ(content.getRoot().countChildren(), 2) << "the page and one alert";
    const DrawnAlert drawn = drawAlert();
    // An empty title adds no line, so the message text stands alone.
    EXPECT_EQ(drawn.lines, std::vector<std::string>{"Second"});
    EXPECT_EQ(drawn.order, (std::vector<std::string>{"B", "C"}));
    const size_t before = net.sent.size();
    click(drawn.buttons.at("C"));
    // "C" has index 1 in the second dialog. The first dialog had a single button, so this answer
    // can belong only to the new one.
    EXPECT_EQ(confirmsSince(before), std::vector<int64>{1});
}

TEST_F(HostDialogTest, TheHostsProgressShowsAsTheBusyBadgeAndTheProgressDialog) {
    // A fixed time keeps the sweeping bar from depending on how fast the test runs. TearDown()
    // restores the system clock.
    GetSignalHandler()->setTime(5000);
    const Rect badge = PageLayout::busyBadge(kDialogPage);
    struct Step {
        const char* message;
        bool busy;
    };
    // Two begins and one end: no counting.
    const Step steps[] = {
        {MessageName::kBeginProgress, true}, {MessageName::kBeginProgress, true},
        {MessageName::kEndProgress, false},  {MessageName::kEndProgress, false},
        {MessageName::kBeginProgress, true},
    };
    refresh();
    // The dialog seen in the previous busy step. It is reset when the dialog goes, since a later
    // begin may create another object.
    const ProgressDialog* first = nullptr;
    // After begin, begin, end, a counter would stand at 1 and still show busy, but the state must
    // already be off. The further end leaves it off, and the last begin must turn it on again at
    // once.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.message);
        fromHost(MessageAttributes(step.message));
        EXPECT_EQ(refresh().progress, step.busy);
        auto port = adopt(CreateRecordingPort(1));
        content.draw(*port, true);
        bool badgeDrawn = false, textDrawn = false;
        std::vector<std::string> dialogTexts;
        for (int32 i = 0; i < port->countCalls(); i++) {
            const GraphicsCall& call = *port->getCall(i);
            Rect rect = call.rect;
            rect.offset(call.origin.x, call.origin.y);
            // The badge counts as drawn only with its exact rectangle and the active button color.
            if (call.kind == GraphicsCall::kFillRoundRect && rect == badge &&
                call.color == content.getTheme().buttonActive)
                badgeDrawn = true;
            // A rectangle equal to its own intersection with the badge lies wholly inside it, so
            // "busy" drawn elsewhere does not count.
            if (call.kind == GraphicsCall::kDrawString && rect.intersected(badge) == rect && utf8(call.text) == "busy" &&
                call.color == Color(0xFF, 0xFF, 0xFF))
                textDrawn = true;
            // Looked up without assuming that it exists, as there is no dialog in the steps that
            // end the progress.
            const ProgressDialog* dialog = hostProgress.getDialog();
            if (dialog && call.kind == GraphicsCall::kDrawString &&
                rect.intersected(dialog->findPart("panel")) == rect)
                dialogTexts.push_back(utf8(call.text));
        }
        EXPECT_EQ(badgeDrawn, step.busy);
        EXPECT_EQ(textDrawn, step.busy);

        // One dialog over the page while the host works, titled with the host's name,
        // sweeping, and nothing to cancel.
        const ProgressDialog* dialog = hostProgress.getDialog();
        EXPECT_EQ(alertOnPage(), step.busy);
        EXPECT_EQ(content.getRoot().countChildren(), step.busy ? 2 : 1);
        // The dialog exists exactly when the host is busy. This is an ASSERT because the checks
        // below use the pointer.
        ASSERT_EQ(dialog != nullptr, step.busy);
        if (!dialog) {
            first = nullptr;
            continue;
        }
        if (first)
            EXPECT_EQ(dialog, first) << "a second begin shows no second dialog";
        first = dialog;
        EXPECT_TRUE(dialog->isShown());
        EXPECT_EQ(dialog->getBar(0).indeterminate, true);
        EXPECT_TRUE(dialog->isAnimating());
        EXPECT_FALSE(dialog->isCancelEnabled());
        EXPECT_TRUE(dialog->findPart("cancel").isEmpty());
        // The title is read from the page model rather than written out, so the check holds
        // whatever name the host reports.
        const std::string title = readHostPage(*client, nullptr).title;
        EXPECT_EQ(dialogTexts, (std::vector<std::string>{title, HostProgress::kText}));
        // A tap on it or Escape cancels nothing and reaches no page control.
        const Rect panel = dialog->findPart("panel");
        click(panel);
        // The badge belongs to the page under the dialog, so this click tries to reach through it.
        click(badge);
        content.handleKey(KeyEvent(KeyEvent::kKeyDown, 0xFF1B, 27, 0));
        EXPECT_FALSE(hostProgress.getDialog()->isCanceled());
        EXPECT_TRUE(hostProgress.getDialog()->isShown());
    }
    // The page goes: so does the dialog.
    hostProgress.takeAway();
    // The last step was a begin, so a dialog was still up when it was taken away.
    EXPECT_FALSE(alertOnPage());
    // The sweep needs idle time while it runs. No task may be left behind once its dialog is gone.
    EXPECT_EQ(GetGUI()->countIdleTasks(), 0);
}

// "EndDialog" closes the host's alert at once, before the window follows, and without an
// answer; a question of the user's shown over it is left to the user.
TEST_F(HostDialogTest, TheHostEndingItsDialogClosesTheAlertAtOnce) {
    fromHost(beginDialog("Export", "Exporting", {"Stop"}));
    refresh();
    ASSERT_TRUE(alertOnPage());
    const size_t before = net.sent.size();
    fromHost(MessageAttributes(MessageName::kEndDialog));
    // No refresh has run since the message, so the alert was closed by the client's handling of
    // "EndDialog" itself.
    EXPECT_FALSE(alertOnPage()) << "closed with the dialog";
    EXPECT_FALSE(dialogAlert.isShown());
    EXPECT_FALSE(refresh().dialog.active);
    EXPECT_FALSE(alertOnPage());
    EXPECT_TRUE(confirmsSince(before).empty());

    fromHost(beginDialog("Export", "Again", {"Stop"}));
    refresh();
    void* object = nullptr;
    ASSERT_EQ(GetPlugInManager()->createInstance(kAlertClass, IAlert::iid, &object), kResultOk);
    // createInstance() hands over a reference with the object, and adopt() takes it on without
    // adding another.
    auto question = adopt(static_cast<IAlert*>(object));
    question->setQuestion(String::fromASCII("Delete this page?"), 0);
    AutoPtr<IAsyncOperation> asked = adopt(question->runAsync());
    ASSERT_TRUE(asked);
    ASSERT_EQ(content.getRoot().countChildren(), 3) << "the page, the host's alert and the question";
    // Now the host's alert is not the topmost one. Ending it must not complete the question lying
    // over it.
    fromHost(MessageAttributes(MessageName::kEndDialog));
    EXPECT_EQ(asked->getState(), IAsyncOperation::kStarted) << "the user's question is not answered";
    EXPECT_EQ(question->getState(), IAlert::kRunning);
    refresh();
    // The two that remain are the page and the user's question.
    EXPECT_EQ(content.getRoot().countChildren(), 2) << "the host's alert went with the window's refresh";
    // The index dates from the first dialog, so this covers both of the host's dialogs.
    EXPECT_TRUE(confirmsSince(before).empty());
    // Ends the question here, so that no alert is still running when TearDown() unsets the alert
    // host.
    asked->cancel();
}

// Items that answer the host with their command, through the handler the dialog gives.
class HostCommandContent : public Unknown, public IDialogContent {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)
    AutoPtr<ICommandTableHandler> handler;
    // Keeps a reference of its own, so the handler stays valid for a later pushItem().
    void setCommandHandler(ICommandTableHandler* given) override { handler = share(given); }
    int32 countItems() override { return 2; }
    // An index outside 0 and 1 returns false and leaves the title as it was.
    bool getItemTitle(int32 index, String& title) override {
        if (index < 0 || index > 1)
            return false;
        title = String::fromASCII(index == 0 ? "Stop" : "Skip");
        return true;
    }
    // Index 0 sends the command "Stop" and 1 sends "Skip", both in the category "Export". Without
    // a handler, or with another index, nothing is sent and the result is false.
    bool pushItem(int32 index) override {
        return handler && index >= 0 && index <= 1 &&
               handler->handleCommand(CString("Export"), CString(index == 0 ? "Stop" : "Skip"), nullptr, 0);
    }
};

tresult HostCommandContent::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IDialogContent)
    return Unknown::queryInterface(iid, object);
}

// A dialog of its own shows over the page with the content's items as buttons; a button
// carries out its command, which answers the host, and the dialog stays until the host ends it.
TEST_F(HostDialogTest, ADialogOfItsOwnShowsTheContentsItemsAsButtons) {
    auto items = adopt(new HostCommandContent);
    // No button titles are given, so the buttons drawn later can come only from the content's
    // items.
    MessageAttributes begin = beginDialog("Export", "Exporting", {});
    begin.setInt(RemoteDialogComponent::kTypeKey, RemoteDialogComponent::kContentType);
    // Shared, because the test holds its own reference to the items as well.
    begin.setObject(RemoteDialogComponent::kContentKey, items->unknown(), IAttributeList::kShare);
    // Handed straight to the client's dialog component instead of through fromHost(), so the
    // content arrives as the live object with no encoding in between.
    client->getDialog()->beginDialog(&begin);
    // The model's dialog stays inactive for this type, so HostDialogAlert has nothing to show. The
    // second child of the root is the dialog made for the content.
    EXPECT_FALSE(refresh().dialog.active) << "no popup";
    EXPECT_FALSE(dialogAlert.isShown());
    ASSERT_EQ(content.getRoot().countChildren(), 2) << "the dialog over the page";
    // drawAlert() works here too, since this dialog is drawn with the same shade and button text
    // color.
    const DrawnAlert drawn = drawAlert();
    EXPECT_EQ(drawn.lines, (std::vector<std::string>{"Export", "Exporting"}));
    EXPECT_EQ(drawn.order, (std::vector<std::string>{"Stop", "Skip"}));

    const size_t before = net.sent.size();
    click(drawn.buttons.at("Skip"));
    // Return would answer an ordinary alert with its first button. Here it must not send "Stop",
    // so only the click's "Skip" may be found below.
    content.handleKey(KeyEvent(KeyEvent::kKeyDown, 0, '\r'));
    std::vector<std::string> commands;
    for (size_t i = before; i < net.sent.size(); i++) {
        std::vector<unsigned char> record = net.sent[i];
        auto* packet = reinterpret_cast<MessagePacket*>(record.data());
        // The size is tested first, so the header of a record that is too short is never read.
        if (record.size() < sizeof(MessagePacket) || packet->header.code != PacketCode::kMJ)
            continue;
        packet->data = uint64(uintptr_t(record.data() + sizeof(MessagePacket)));
        auto message = adopt(new MessageAttributes(*packet));
        if (isMessageID(*message, MessageName::kConfirmDialog))
            commands.push_back(message->getCString(MessageKey::kCommandName, Encoding::kASCII).text());
    }
    EXPECT_EQ(commands, std::vector<std::string>{"Skip"}) << "a key carries out no command";
    EXPECT_EQ(content.getRoot().countChildren(), 2) << "the dialog stays";

    fromHost(MessageAttributes(MessageName::kEndDialog));
    // Only the page is left, without a refresh in between.
    EXPECT_EQ(content.getRoot().countChildren(), 1);
    EXPECT_EQ(client->getDialog()->getContentDialog(), nullptr);
}

}  // namespace host_dialog_test

namespace host_dialog_test {

// The alert's shade, button text and text size come from the skin's alert style in each
// scheme; a style the skin lacks would leave the library's own look.
TEST(HostDialogAlertLookTest, TheShadeAndTheButtonsTextComeFromTheSkinsAlertStyle) {
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const PageTheme theme = PageTheme::make(dark);
        const AlertLook look = HostDialogAlert::lookOf(theme);
        // The top byte is the alpha: 0x90 is 144 of 255, so the shade is black at about 56 percent
        // and the page stays visible through it.
        EXPECT_EQ(look.shade.argb, 0x90000000u);
        EXPECT_EQ(look.buttonText.argb, 0xFFFFFFFFu);
        EXPECT_EQ(look.fontSize, 16.f);
        // The panel and button colors are compared with the theme's own entries rather than fixed
        // values, as they follow the scheme.
        EXPECT_EQ(look.panel.argb, theme.row.argb);
        EXPECT_EQ(look.button.argb, theme.buttonActive.argb);
    }
}

}  // namespace host_dialog_test
