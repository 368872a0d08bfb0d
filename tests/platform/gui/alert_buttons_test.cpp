// Alerts with the caller's button titles: drawn in the callers' order at the right of the panel,
// answered with the position of the title given (a title left empty is no button), Return and
// Escape as the first and the last, and answered as Escape by the alert service without a host.
#include "quorix/gui/alert.h"
#include "quorix/gui/appservices.h"
#include "quorix/gui/graphics.h"
#include "quorix/autoptr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quorix;

namespace alert_buttons_test {

// A root view of 400 × 300 for the alerts; never modal.
class ButtonsHost : public Unknown, public IAlertHost {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)
    AutoPtr<IView> root = adopt(CreateView(Rect(0, 0, 400, 300)));
    // The pointer is borrowed: root stays owned by the host, so the alert's parent lives as long
    // as the host does.
    IView* getAlertParent() override { return root.get(); }
    bool runModal(IAsyncOperation&) override { return false; }
};

// Answers for IAlertHost here and hands any other interface to Unknown.
tresult ButtonsHost::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IAlertHost)
    return Unknown::queryInterface(iid, object);
}

// A title as found among the recorded calls, with the rectangle its string was drawn in. The
// defaulted equality lets a test compare whole vectors, so a missing, extra or reordered button
// fails as well.
struct DrawnButton {
    std::string label;
    Rect rect;
    bool operator==(const DrawnButton&) const = default;
};

// Narrows each character to a char, which keeps the text intact only for ASCII titles like those
// used here.
std::string ascii(const String& text) {
    std::string out;
    for (int32 i = 0; i < text.length(); i++)
        out += char(text.text()[i]);
    return out;
}

class AlertButtonsTest : public ::testing::Test {
protected:
    // The service is process-wide, so it is reset before each test. The host member already exists
    // here, since its initializer runs before this body.
    AlertButtonsTest() {
        GetAlertService()->reset();
        SetAlertHost(host.get());
    }
    // Unsets the host while the member still owns it, as members are destroyed only after this
    // body. Messages still posted are run by the flush before the service is reset.
    ~AlertButtonsTest() override {
        SetAlertHost(nullptr);
        GetSignalHandler()->flush();
        GetAlertService()->reset();
    }

    AutoPtr<ButtonsHost> host = adopt(new ButtonsHost);

    // Makes an alert through the plug-in manager with three titles, where an empty one still takes
    // up its position. EXPECT_EQ does not leave the function on failure, so the pointer is tested
    // before use and may be returned null.
    AutoPtr<IAlert> makeAlert(const char* text, const char* first, const char* second, const char* third) {
        void* object = nullptr;
        EXPECT_EQ(GetPlugInManager()->createInstance(kAlertClass, IAlert::iid, &object), kResultOk);
        auto alert = adopt(static_cast<IAlert*>(object));
        if (alert) {
            alert->setMessage(String::fromASCII(text), IAlert::kInformation);
            alert->setButtons(String::fromASCII(first), String::fromASCII(second), String::fromASCII(third));
        }
        return alert;
    }
    // A shown alert is a child of the root view, so the first child is the alert, and null means
    // that none is showing.
    IView* alertView() { return host->root->countChildren() > 0 ? host->root->getChild(0) : nullptr; }

    // The buttons as drawn (the recording port: characters 7 wide, lines 14 high), and the panel.
    std::vector<DrawnButton> drawButtons(Rect* panel = nullptr) {
        auto port = adopt(CreateRecordingPort(1));
        // Invalidates the full area of the root so that the redraw is not limited to parts that
        // happened to change.
        host->root->invalidate(Rect(0, 0, 400, 300));
        host->root->redraw(*port);
        std::vector<DrawnButton> buttons;
        for (int32 i = 0; i < port->countCalls(); i++) {
            const GraphicsCall& call = *port->getCall(i);
            // Calls are told apart by kind and colour. The message is a drawn string too, but not
            // in the button text colour, so it stays out of the result. The caller's panel keeps
            // its old value if no panel was drawn.
            if (call.kind == GraphicsCall::kFillRoundRect && call.color == kAlertPanel && panel)
                *panel = call.rect;
            if (call.kind == GraphicsCall::kDrawString && call.color == kAlertButtonText)
                buttons.push_back({ascii(call.text), call.rect});
        }
        return buttons;
    }
};

TEST_F(AlertButtonsTest, TheCallersTitlesAreDrawnInTheirOrderAtThePanelsRight) {
    struct Case {
        const char* name;
        const char* titles[3];
        Rect panel;
        std::vector<DrawnButton> buttons;
    };
    // In the first row the panel is 240 × 90, centred in 400 × 300: x from 80 to 320, y from 105
    // to 195. With a padding of 16 the last button ends at 304 and 179. Buttons are 80 wide and 28
    // high with 8 between them, so "Cancel" starts at 224 and "Save" at 136, both from y 151.
    const Case cases[] = {
        {"two of three",
         {"Save", "", "Cancel"},
         Rect(80, 105, 320, 195),
         {{"Save", Rect(136, 151, 216, 179)}, {"Cancel", Rect(224, 151, 304, 179)}}},
        // 3 × 80 + 2 × 8 + 2 × 16 = 288: wider than the least panel.
        {"three",
         {"A", "B", "C"},
         Rect(56, 105, 344, 195),
         {{"A", Rect(72, 151, 152, 179)}, {"B", Rect(160, 151, 240, 179)}, {"C", Rect(248, 151, 328, 179)}}},
        // "Keep all the takes" is 18 × 7 + 2 × 12 = 150 wide.
        {"a long title",
         {"", "Keep all the takes", ""},
         Rect(80, 105, 320, 195),
         {{"Keep all the takes", Rect(154, 151, 304, 179)}}},
        {"none: the type's own", {"", "", ""}, Rect(80, 105, 320, 195), {{"OK", Rect(224, 151, 304, 179)}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        AutoPtr<IAlert> alert = makeAlert("Quit?", test.titles[0], test.titles[1], test.titles[2]);
        AutoPtr<IAsyncOperation> shown = adopt(alert->runAsync());
        ASSERT_TRUE(shown);
        Rect panel;
        EXPECT_EQ(drawButtons(&panel), test.buttons);
        EXPECT_EQ(panel, test.panel);
        // Cancelling must take the alert's view out of the root; otherwise the next row would draw
        // two alerts and find the older one first.
        shown->cancel();
        EXPECT_EQ(host->root->countChildren(), 0);
    }
}

TEST_F(AlertButtonsTest, TheAnswerIsThePositionOfTheTitleGiven) {
    // "Save", (none), "Cancel": the buttons drawn at 136.. and 224...
    const Rect save(136, 151, 216, 179);
    const Rect cancel(224, 151, 304, 179);
    // The answer counts positions among the three titles given, not among the buttons drawn:
    // "Cancel" is the second button on the panel but the third title, so it answers 2.
    struct Case {
        const char* name;
        Rect click;  // empty: a key instead
        uint16 character;
        int64 answer;
    };
    const Case cases[] = {
        {"the first clicked", save, 0, 0},
        {"the last clicked", cancel, 0, 2},
        {"Return", Rect(), '\r', 0},
        {"Escape", Rect(), 27, 2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        AutoPtr<IAlert> alert = makeAlert("Quit?", "Save", "", "Cancel");
        AutoPtr<IAsyncOperation> shown = adopt(alert->runAsync());
        ASSERT_TRUE(shown);
        drawButtons();
        ASSERT_NE(alertView(), nullptr);
        if (test.click.isEmpty()) {
            KeyEvent key(KeyEvent::kKeyDown, 0, test.character);
            alertView()->sendEvent(key);
        } else {
            // The middle of the drawn rectangle: for "Save" (136 + 216) / 2 = 176 and (151 + 179)
            // / 2 = 165.
            const Point middle((test.click.left + test.click.right) / 2,
                               (test.click.top + test.click.bottom) / 2);
            MouseEvent down(MouseEvent::kMouseDown, middle, kLeftButton);
            alertView()->sendEvent(down);
            MouseEvent up(MouseEvent::kMouseUp, middle, kLeftButton);
            alertView()->sendEvent(up);
        }
        // No flush comes before this check: the operation has to be completed by the time
        // sendEvent returns.
        ASSERT_EQ(shown->getState(), int32(IAsyncOperation::kCompleted));
        Variant answer;
        shown->getResult(answer);
        EXPECT_EQ(answer.asLargeInt(), test.answer);
        EXPECT_EQ(host->root->countChildren(), 0);
    }
}

TEST_F(AlertButtonsTest, WithoutAHostTheServiceShowsTheTextAndTheLastButtonAnswers) {
    // Takes out the host that the fixture installed, so the alert service has to answer by itself.
    SetAlertHost(nullptr);
    AutoPtr<IAlert> modal = makeAlert("Quit?", "Save", "Cancel", "");
    // The third title is empty, so the last button is "Cancel" at position 1. The blocking call
    // returns that position directly.
    EXPECT_EQ(modal->run(), 1);
    AutoPtr<IAlert> later = makeAlert("Quit now?", "Yes", "", "Later");
    AutoPtr<IAsyncOperation> shown = adopt(later->runAsync());
    ASSERT_TRUE(shown);
    // Without a host the operation is already completed when runAsync returns. "Later" is the
    // third title, so the skipped second one still counts and the answer is 2.
    ASSERT_EQ(shown->getState(), int32(IAsyncOperation::kCompleted));
    Variant answer;
    shown->getResult(answer);
    EXPECT_EQ(answer.asLargeInt(), 2);

    ASSERT_EQ(GetAlertService()->countShown(), 2) << "shown, never asked";
    String text;
    int32 type = -1;
    // The alerts are kept in the order shown, so index 1 is the one from runAsync.
    ASSERT_TRUE(GetAlertService()->getShown(text, type, 1));
    EXPECT_EQ(text, String::fromASCII("Quit now?"));
    EXPECT_EQ(type, int32(IAlert::kInformation));
}

}  // namespace alert_buttons_test
