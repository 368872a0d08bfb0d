// Host dialogs in the GUI library: the alert description reads its keys from the caller's
// attribute list; alerts tell their state, are closed with an answer and name whom they are
// shown for; the alert service's current alert is the running one shown last; the dialog
// builder runs a content dialog, headless until it is closed.
#include "quorix/gui/alert.h"
#include "quorix/gui/appservices.h"
#include "quorix/gui/dialogbuilder.h"
#include "quorix/gui/graphics.h"
#include "quorix/autoptr.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>
#include <string>

using namespace Quorix;

namespace dialog_builder_test {

// Narrows each character to char, so the result is right for ASCII text only; the tests use no
// other. It lets a String be compared with a plain literal.
std::string asciiOf(const String& text) {
    std::string out;
    for (int32 i = 0; i < text.length(); i++)
        out += char(text.text()[i]);
    return out;
}

// An attribute list of texts, integers and objects.
struct MapAttributes : IAlertAttributes {
    std::map<std::string, std::string> texts;
    std::map<std::string, int64> numbers;
    std::map<std::string, IUnknown*> objects;
    // A missing key returns false and leaves value as the caller had it, so the reader has to
    // supply its own default. getInt keeps the same rule.
    bool getString(const char* key, String& value) override {
        auto found = texts.find(key);
        if (found == texts.end())
            return false;
        value = String::fromASCII(found->second.c_str());
        return true;
    }
    bool getInt(const char* key, int64& value) override {
        auto found = numbers.find(key);
        if (found == numbers.end())
            return false;
        value = found->second;
        return true;
    }
    // Hands out the stored pointer without adding a reference, and the map owns none either:
    // whoever fills objects must keep them alive while the list is in use.
    IUnknown* getObject(const char* key) override {
        auto found = objects.find(key);
        return found == objects.end() ? nullptr : found->second;
    }
};

class OneItem : public Unknown, public IDialogContent {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)
    AutoPtr<ICommandTableHandler> handler;
    int32 items = 1;
    void setCommandHandler(ICommandTableHandler* given) override { handler = share(given); }
    int32 countItems() override { return items; }
    // The title is written for every index; only the return value tells whether the index exists.
    // It does not look at items, so index 0 answers "Go" even when countItems gives 0.
    bool getItemTitle(int32 index, String& title) override {
        title = String::fromASCII("Go");
        return index == 0;
    }
    bool pushItem(int32) override { return false; }
};

// Answers IDialogContent and leaves other interfaces to Unknown. This answer is what sets it apart
// from the plain Unknown used below as an object that is no content.
tresult OneItem::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IDialogContent)
    return Unknown::queryInterface(iid, object);
}

// Creates an object by class ID and takes over the reference it comes with. A failure is recorded
// but does not stop the test, because gtest's ASSERT macros need a function returning void; object
// then stays null unless the call set it, so callers check the pointer where they go on to use it.
template <class Interface>
AutoPtr<Interface> make(const UID& classID) {
    void* object = nullptr;
    EXPECT_EQ(GetPlugInManager()->createInstance(classID, Interface::iid, &object), kResultOk);
    return adopt(static_cast<Interface*>(object));
}

struct DescriptionCase {
    const char* name;
    MapAttributes attributes;
    const char* title;
    const char* text;
    int32 type;
    const char* buttons[3];
    bool content;
};

TEST(AlertDescriptionTest, ReadsItsKeysAndKeepsWhatIsMissing) {
    auto item = adopt(new OneItem);
    auto notContent = adopt(new Unknown);
    MapAttributes full;
    // The second button is left out on purpose: index 1 has to read as empty while "Cancel" stays
    // at index 2, so titles keep their positions and do not move up.
    full.texts = {{"title", "Save"}, {"text", "Save it?"}, {"firstButton", "Yes"}, {"thirdButton", "Cancel"}};
    full.numbers = {{"type", 2}};
    full.objects = {{"content", item->unknown()}};
    MapAttributes other;
    // The cast comes before the shift, since shifting a 32-bit int by 40 is undefined. The value
    // is 2^40, which no int32 can hold, and type 0 is expected from it.
    other.numbers = {{"type", int64(1) << 40}};
    other.objects = {{"content", notContent.get()}};
    const DescriptionCase cases[] = {
        {"every key", full, "Save", "Save it?", 2, {"Yes", "", "Cancel"}, true},
        {"none", MapAttributes(), "", "", 0, {"", "", ""}, false},
        {"a type beyond 32 bits and an object that is no content", other, "", "", 0, {"", "", ""}, false},
    };
    // Each case is copied because the lookups of MapAttributes are not const and the array is.
    for (DescriptionCase c : cases) {
        SCOPED_TRACE(c.name);
        auto description = make<IAlertDescription>(kAlertDescriptionClass);
        ASSERT_TRUE(description);
        description->load(c.attributes);
        // One String serves all the getters, so each has to overwrite what the one before left: in
        // the first case button 1 must turn "Yes" into an empty text.
        String read;
        description->getTitle(read);
        EXPECT_EQ(asciiOf(read), c.title);
        description->getText(read);
        EXPECT_EQ(asciiOf(read), c.text);
        EXPECT_EQ(description->getType(), c.type);
        for (int32 i = 0; i < 3; i++) {
            description->getButtonTitle(read, i);
            EXPECT_EQ(asciiOf(read), c.buttons[i]) << i;
        }
        // The indexes just below and just above the three buttons. In the first case read still
        // holds "Cancel" here, so an empty result shows that the getter cleared it.
        for (int32 outside : {-1, 3}) {
            description->getButtonTitle(read, outside);
            EXPECT_TRUE(read.isEmpty()) << outside;
        }
        EXPECT_EQ(description->getContent() != nullptr, c.content);
    }
}

// A root view of 400 × 300 for the alerts; never modal.
class DialogHost : public Unknown, public IAlertHost {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)
    AutoPtr<IView> root = adopt(CreateView(Rect(0, 0, 400, 300)));
    IView* getAlertParent() override { return root.get(); }
    bool runModal(IAsyncOperation&) override { return false; }
};

tresult DialogHost::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IAlertHost)
    return Unknown::queryInterface(iid, object);
}

TEST(AlertStateTest, RunningAlertsAreClosedWithAnAnswerAndTheLastIsCurrent) {
    // The service is shared by the whole program; alerts left from another test would change which
    // one is current.
    GetAlertService()->reset();
    auto host = adopt(new DialogHost);
    SetAlertHost(host.get());
    auto first = make<IAlert>(kAlertClass);
    auto second = make<IAlert>(kAlertClass);
    first->setQuestion(String::fromASCII("First?"), 0);
    second->setMessage(String::fromASCII("Second"), IAlert::kWarning);
    EXPECT_EQ(first->getState(), IAlert::kIdle);
    EXPECT_FALSE(first->close(0)) << "not running";
    auto owner = adopt(new Unknown);
    first->setOwner(owner.get());
    EXPECT_EQ(first->getOwner(), owner.get());
    EXPECT_EQ(second->getOwner(), nullptr);

    // The order of these two calls decides the current alert: second is shown last, so it comes
    // before first until it is closed.
    AutoPtr<IAsyncOperation> asked = adopt(first->runAsync());
    AutoPtr<IAsyncOperation> shown = adopt(second->runAsync());
    ASSERT_TRUE(asked && shown);
    EXPECT_EQ(first->getState(), IAlert::kRunning);
    EXPECT_EQ(GetAlertService()->getCurrentAlert(), second.get());
    // A negative answer is refused and leaves the alert running, otherwise the close in the next
    // line could not succeed.
    EXPECT_FALSE(second->close(-1));
    EXPECT_TRUE(second->close(0));
    EXPECT_EQ(second->getState(), IAlert::kClosed);
    // Closing the alert also completes the operation that runAsync returned, and the current alert
    // falls back to first, which is still running.
    EXPECT_EQ(shown->getState(), IAsyncOperation::kCompleted);
    EXPECT_EQ(GetAlertService()->getCurrentAlert(), first.get());
    EXPECT_TRUE(first->close(IAlert::kNo));
    Variant answer;
    // The answer given to close travels through the operation as an integer result.
    asked->getResult(answer);
    EXPECT_EQ(answer.asInt(), IAlert::kNo);
    EXPECT_FALSE(first->close(0)) << "once";
    EXPECT_EQ(GetAlertService()->getCurrentAlert(), nullptr);
    // Both alerts have taken their views off the host's root by now.
    EXPECT_EQ(host->root->countChildren(), 0);
    // The host is a local object, so it is taken out of the global setting before the test ends;
    // the headless test below also needs no host to be set.
    SetAlertHost(nullptr);
}

TEST(DialogBuilderTest, AContentDialogRunsHeadlessUntilItIsClosed) {
    GetAlertService()->reset();
    auto builder = make<IDialogBuilder>(kDialogBuilderClass);
    ASSERT_TRUE(builder);
    // Without a content no dialog is made, whatever the title and text.
    EXPECT_EQ(builder->runDialog(nullptr, String::fromASCII("T"), String::fromASCII("x")), nullptr);

    auto item = adopt(new OneItem);
    auto dialog = adopt(builder->runDialog(item.get(), String(), String::fromASCII("Working")));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->getState(), IAlert::kRunning);
    EXPECT_EQ(GetAlertService()->getCurrentAlert(), dialog.get());
    String shown;
    int32 type = -1;
    // The count is asserted first because the next line reads entry 0.
    ASSERT_EQ(GetAlertService()->countShown(), 1);
    ASSERT_TRUE(GetAlertService()->getShown(shown, type, 0));
    EXPECT_EQ(asciiOf(shown), "Working");
    // A host coming or going takes away what is shown on a host, not this dialog.
    auto host = adopt(new DialogHost);
    SetAlertHost(host.get());
    SetAlertHost(nullptr);
    EXPECT_EQ(dialog->getState(), IAlert::kRunning);
    EXPECT_TRUE(dialog->close(0));
    EXPECT_EQ(dialog->getState(), IAlert::kClosed);
    EXPECT_EQ(GetAlertService()->getCurrentAlert(), nullptr);
    GetAlertService()->reset();
}

// On a host, a content without items shows the text and no button at all.
TEST(DialogBuilderTest, AContentWithoutItemsShowsNoButton) {
    auto host = adopt(new DialogHost);
    SetAlertHost(host.get());
    auto builder = make<IDialogBuilder>(kDialogBuilderClass);
    auto none = adopt(new OneItem);
    none->items = 0;
    auto dialog = adopt(builder->runDialog(none.get(), String::fromASCII("Export"), String::fromASCII("Working")));
    ASSERT_TRUE(dialog);
    // This one child is the dialog's view; the keys below are sent to it as child 0.
    ASSERT_EQ(host->root->countChildren(), 1);
    auto port = adopt(CreateRecordingPort(1));
    // Marks the whole 400 × 300 root as needing a redraw, so that the recording holds the complete
    // dialog.
    host->root->invalidate(Rect(0, 0, 400, 300));
    host->root->redraw(*port);
    std::vector<std::string> texts;
    int32 buttons = 0;
    for (int32 i = 0; i < port->countCalls(); i++) {
        const GraphicsCall& call = *port->getCall(i);
        if (call.kind == GraphicsCall::kDrawString)
            texts.push_back(asciiOf(call.text));
        // A button is recognised by its filled round rectangle in the button colour; round
        // rectangles in other colours are not counted.
        if (call.kind == GraphicsCall::kFillRoundRect && call.color == kAlertButton)
            buttons++;
    }
    // The exact list also rules out a stray "Go", which the content would still give for index 0.
    EXPECT_EQ(texts, (std::vector<std::string>{"Export", "Working"}));
    EXPECT_EQ(buttons, 0);
    // Keys carry out nothing and leave it open.
    for (uint16 character : {uint16(27), uint16('\r')}) {
        KeyEvent key(KeyEvent::kKeyDown, 0, character);
        host->root->getChild(0)->sendEvent(key);
    }
    EXPECT_EQ(dialog->getState(), IAlert::kRunning);
    // With no button to press, the dialog can still be closed from code, and its view leaves the
    // root.
    EXPECT_TRUE(dialog->close(0));
    EXPECT_EQ(host->root->countChildren(), 0);
    SetAlertHost(nullptr);
}

}  // namespace dialog_builder_test
