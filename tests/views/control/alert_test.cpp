// Alerts: drawn as a panel on the alert host with exact geometry, answered by their buttons
// (later, through the operation or the modal run), cancelled with their host, and answered by
// the alert service on the console. One drawing is compared with its golden image.
#include "tessaly/views/control/viewaccessor.h"

#include "quorix/gui/appservices.h"
#include "quorix/system/errorhandler.h"
#include "quorix/gui/cairoport.h"
#include "quorix/params/parammenu.h"

#include "golden_image.h"
#include "temporary_folder.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Fontconfig keeps its caches until the process ends: not counted as leaks.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer looks this function up by its plain name, which is why it needs C linkage. The
    // pattern leaves out leaks with that library in their allocation stack, and it holds for the
    // whole test program.
    return "leak:libfontconfig.so\n";
}

using namespace Quorix;

namespace Tessaly {
namespace {

// The window front-end's part: a root view of 400 × 300, and a modal run that does what the
// test says (the user's clicks).
class TestAlertHost : public Unknown, public IAlertHost {
public:
    // Declares queryInterface() too, which is defined below the class.
    QUORIX_UNKNOWN_FORWARD(Unknown)

    AutoPtr<IView> root = adopt(CreateView(Rect(0, 0, 400, 300)));
    // Called in the middle of runModal(), when the alert is already on the root view. If it is
    // empty, the run ends at once without any click.
    std::function<void()> whileModal;
    // With false the host refuses the modal run, and the question has to be answered some other
    // way.
    bool canRunModal = true;
    int32 modalRuns = 0;

    IView* getAlertParent() override { return root.get(); }
    bool runModal(IAsyncOperation&) override {
        // Counted before the refusal, so refused runs are included.
        modalRuns++;
        if (!canRunModal)
            return false;
        if (whileModal)
            whileModal();
        return true;
    }
};

tresult TestAlertHost::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IAlertHost)
    return Unknown::queryInterface(iid, object);
}

// Records each completion: state and integer result.
class AnswerLog : public Unknown, public IAsyncCompletionHandler {
public:
    // Holds one entry per completion, so a test comparing the whole list also notices an answer
    // that is delivered twice.
    QUORIX_UNKNOWN_FORWARD(Unknown)
    std::vector<std::pair<int32, int64>> seen;
    void onCompleted(IAsyncOperation& operation) override {
        Variant result;
        operation.getResult(result);
        // A result that is not an integer is logged as -1, which is what a cancelled alert leaves.
        seen.push_back({operation.getState(), result.isInt() ? result.intValue() : -1});
    }
};

tresult AnswerLog::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IAsyncCompletionHandler)
    return Unknown::queryInterface(iid, object);
}

// The geometry of the question "Save changes?" on the 400 × 300 host with the recording port's
// metric (12-pixel font: characters 7 wide, lines 14 high).
const Rect kPanel(80, 105, 320, 195);
// The panel is the minimum of 240 wide, so its left edge is (400 - 240) / 2 = 80. Its height is 16
// + 14 (one line) + 16 + 28 (button) + 16 = 90, which puts the top at (300 - 90) / 2 = 105.
// Buttons are 80 wide and set from the right: No ends at 320 - 16 = 304, and Yes ends 8 pixels
// before No at 216.
const Rect kYesButton(136, 151, 216, 179);
const Rect kNoButton(224, 151, 304, 179);

class AlertTest : public ::testing::Test {
protected:
    AlertTest() {
        // The alert service is shared by all tests, so queued answers and shown alerts from an
        // earlier one are dropped first. The host member already exists here, because member
        // initializers run before the constructor's body.
        GetAlertService()->reset();
        SetAlertHost(host.get());
    }
    ~AlertTest() override {
        // Taking the host away cancels an alert that a test left open. Only then are waiting
        // signals delivered and the service emptied, so nothing of this test reaches the next.
        SetAlertHost(nullptr);
        GetSignalHandler()->flush();
        GetAlertService()->reset();
    }

    AutoPtr<TestAlertHost> host = adopt(new TestAlertHost);
    AutoPtr<AnswerLog> answers = adopt(new AnswerLog);

    // The root has no other children in these tests, so an open alert is the first one. Look it up
    // anew each time, as it goes away with the answer.
    IView* alertView() { return host->root->getChild(0); }

    // Sends the event to the middle of the rectangle. The alert's view covers the host from its
    // top left corner, so host coordinates can be used as they are. Draw the alert once before
    // using this: drawing lays out the buttons that the mouse is to hit.
    void mouse(uint32 type, const Rect& button) {
        // A failed assertion leaves only this helper; the test that called it goes on.
        ASSERT_NE(alertView(), nullptr);
        MouseEvent event(type, Point((button.left + button.right) / 2, (button.top + button.bottom) / 2),
                         kLeftButton);
        EXPECT_TRUE(alertView()->sendEvent(event)) << "the alert takes every mouse event";
    }
    void click(const Rect& button) {
        mouse(MouseEvent::kMouseDown, button);
        mouse(MouseEvent::kMouseUp, button);
    }

    // The alert's own calls, after the root's save, clip, save and translation.
    std::vector<GraphicsCall> drawAlert() {
        auto port = adopt(CreateRecordingPort(1));
        // Everything is marked as dirty, so that each call records the complete alert and the
        // indices used by the tests stay fixed.
        host->root->invalidate(Rect(0, 0, 400, 300));
        host->root->redraw(*port);
        std::vector<GraphicsCall> calls;
        // Two calls at the end are left out as well as the four at the start: 15 recorded calls
        // give the 9 of a question with one line.
        for (int32 i = 4; i < port->countCalls() - 2; i++)
            calls.push_back(*port->getCall(i));
        return calls;
    }
};

void expectFill(const GraphicsCall& call, GraphicsCall::Kind kind, const Rect& rect, const Color& color,
                int32 radius = 0) {
    EXPECT_EQ(call.kind, kind);
    EXPECT_EQ(call.rect, rect);
    // An outline carries its colour in the pen, a filled shape in the call itself.
    EXPECT_EQ(kind == GraphicsCall::kDrawRoundRect ? call.pen.color : call.color, color);
    // The default of 0 means that a plain rectangle must not have rounded corners.
    EXPECT_EQ(call.rx, radius);
    EXPECT_EQ(call.ry, radius);
}

void expectText(const GraphicsCall& call, const Rect& rect, const char* text, const Color& color,
                int32 alignment) {
    EXPECT_EQ(call.kind, GraphicsCall::kDrawString);
    EXPECT_EQ(call.rect, rect);
    EXPECT_EQ(call.text, String::fromASCII(text));
    EXPECT_EQ(call.color, color);
    EXPECT_EQ(call.alignment, alignment);
}

TEST_F(AlertTest, AQuestionIsDrawnAsAPanelWithYesAndNoCentredOnTheHost) {
    AutoPtr<IAsyncOperation> question = Alert::askAsync(String::fromASCII("Save changes?"));
    ASSERT_TRUE(question);
    ASSERT_EQ(host->root->countChildren(), 1);
    // The alert's view is as large as the host, not just as the panel. This lets it shade
    // everything behind and catch clicks beside the panel.
    EXPECT_EQ(alertView()->getSize(), Rect(0, 0, 400, 300));

    std::vector<GraphicsCall> calls = drawAlert();
    // Later calls paint over earlier ones: shade, panel, border, coloured stripe, text lines, then
    // the face and label of each button. The button indices used in the other tests follow from
    // this order.
    ASSERT_EQ(calls.size(), 9u);
    expectFill(calls[0], GraphicsCall::kFillRect, Rect(0, 0, 400, 300), kAlertShade);
    expectFill(calls[1], GraphicsCall::kFillRoundRect, kPanel, kAlertPanel, 6);
    expectFill(calls[2], GraphicsCall::kDrawRoundRect, kPanel, kAlertBorder, 6);
    EXPECT_EQ(calls[2].pen.width, 1.0f);
    // The stripe is 4 wide and leaves out 6 pixels at the top and bottom (105 + 6 = 111, 195 - 6 =
    // 189), the same as the panel's corner radius.
    expectFill(calls[3], GraphicsCall::kFillRect, Rect(80, 111, 84, 189), kAlertAccent[IAlert::kQuestion]);
    expectText(calls[4], Rect(96, 121, 304, 135), "Save changes?", kAlertText, kAlignLeft | kAlignVCenter);
    expectFill(calls[5], GraphicsCall::kFillRoundRect, kYesButton, kAlertButton, 4);
    expectText(calls[6], kYesButton, "Yes", kAlertButtonText, kAlignCenter);
    expectFill(calls[7], GraphicsCall::kFillRoundRect, kNoButton, kAlertButton, 4);
    expectText(calls[8], kNoButton, "No", kAlertButtonText, kAlignCenter);
    for (const GraphicsCall& call : calls)
        EXPECT_EQ(call.origin, Point());
}

TEST_F(AlertTest, TheAnswerReachesTheCallerWhenAButtonIsReleasedOverIt) {
    AutoPtr<IAsyncOperation> question = Alert::askAsync(String::fromASCII("Save changes?"));
    question->setCompletionHandler(answers.get());
    drawAlert();
    EXPECT_EQ(question->getState(), int32(IAsyncOperation::kStarted));

    // Only the press, to look at the state in between: call 7 is the face of No and call 5 that of
    // Yes.
    mouse(MouseEvent::kMouseDown, kNoButton);
    std::vector<GraphicsCall> pressed = drawAlert();
    ASSERT_EQ(pressed.size(), 9u);
    EXPECT_EQ(pressed[7].color, kAlertButtonPressed) << "the pressed button is darker";
    EXPECT_EQ(pressed[5].color, kAlertButton);
    EXPECT_TRUE(answers->seen.empty()) << "not before the release";

    mouse(MouseEvent::kMouseUp, kNoButton);
    // The answer is there as soon as the button is released, without flushing the signal handler.
    EXPECT_EQ(answers->seen,
              (std::vector<std::pair<int32, int64>>{{IAsyncOperation::kCompleted, IAlert::kNo}}));
    EXPECT_EQ(host->root->countChildren(), 0) << "the alert is gone";
    EXPECT_EQ(GetAlertService()->countShown(), 0) << "not asked on the console";
}

TEST_F(AlertTest, ReturnAnswersAsTheFirstButtonAndEscapeAsTheLast) {
    struct Case {
        bool question;
        uint16 character;
        int32 answer;  // -1: no answer yet
    };
    // With a single OK button the first and the last are the same, so Escape also answers kOk. The
    // letter y is no shortcut for Yes: the alert takes the key but stays open. Character 27 is
    // Escape.
    const Case cases[] = {
        {true, '\r', IAlert::kYes}, {true, '\n', IAlert::kYes}, {true, 27, IAlert::kNo},
        {false, '\r', IAlert::kOk}, {false, 27, IAlert::kOk},    {true, 'y', -1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "question " << test.question << ", character " << test.character);
        // A new log for each case keeps the answers of earlier cases out of the comparison.
        auto log = adopt(new AnswerLog);
        AutoPtr<IAsyncOperation> shown;
        if (test.question) {
            shown = Alert::askAsync(String::fromASCII("Save changes?"));
        } else {
            // A message goes through the alert object itself, since askAsync() only makes
            // questions.
            auto alert = createPlugInInstance<IAlert>(kAlertClass);
            ASSERT_TRUE(alert);
            alert->setMessage(String::fromASCII("Saved"), IAlert::kInformation);
            shown = adopt(alert->runAsync());
        }
        ASSERT_TRUE(shown);
        shown->setCompletionHandler(log.get());
        ASSERT_NE(alertView(), nullptr);
        // Keys need no layout, so the alert is not drawn first.
        KeyEvent key(KeyEvent::kKeyDown, 0, test.character);
        EXPECT_TRUE(alertView()->sendEvent(key)) << "the alert takes every key";
        if (test.answer < 0) {
            EXPECT_TRUE(log->seen.empty());
            EXPECT_EQ(host->root->countChildren(), 1);
            // The unanswered alert has to be taken away by hand; otherwise it would still be the
            // root's first child in the next case.
            shown->cancel();
        } else {
            EXPECT_EQ(log->seen, (std::vector<std::pair<int32, int64>>{{IAsyncOperation::kCompleted, test.answer}}));
        }
        EXPECT_EQ(host->root->countChildren(), 0);
    }
}

TEST_F(AlertTest, AReleaseAwayFromThePressedButtonAnswersNothing) {
    AutoPtr<IAsyncOperation> question = Alert::askAsync(String::fromASCII("Save changes?"));
    question->setCompletionHandler(answers.get());
    drawAlert();
    // Pressing one button and releasing over another answers neither.
    mouse(MouseEvent::kMouseDown, kYesButton);
    mouse(MouseEvent::kMouseUp, kNoButton);
    // The middle of the panel is (200, 150), one pixel above the buttons, which begin at 151. So
    // this hits the panel but no button.
    mouse(MouseEvent::kMouseDown, kPanel);
    mouse(MouseEvent::kMouseUp, kPanel);
    EXPECT_TRUE(answers->seen.empty());
    EXPECT_EQ(host->root->countChildren(), 1);
    // A full click still works afterwards: the failed attempts leave no button stuck as pressed.
    click(kYesButton);
    EXPECT_EQ(answers->seen,
              (std::vector<std::pair<int32, int64>>{{IAsyncOperation::kCompleted, IAlert::kYes}}));
}

TEST_F(AlertTest, AModalQuestionReturnsTheButtonPressedWhileTheHostRuns) {
    // Alert::ask() returns only after the host's modal run, so the click has to come from inside
    // that run. The alert is drawn first to lay out its buttons.
    host->whileModal = [this] {
        drawAlert();
        click(kYesButton);
    };
    EXPECT_EQ(Alert::ask(String::fromASCII("Save changes?")), int32(IAlert::kYes));
    EXPECT_EQ(host->modalRuns, 1);
    EXPECT_EQ(host->root->countChildren(), 0);

    host->whileModal = [this] {
        drawAlert();
        click(kNoButton);
    };
    EXPECT_EQ(Alert::ask(String::fromASCII("Save changes?")), int32(IAlert::kNo));
}

TEST_F(AlertTest, WhenTheHostCannotRunModallyTheAlertServiceAnswers) {
    host->canRunModal = false;
    // Queued beforehand, because ask() turns to the service within the same call once the host has
    // refused.
    GetAlertService()->queueAnswer(IAlertService::kNo);
    EXPECT_EQ(Alert::ask(String::fromASCII("Quit?")), int32(IAlert::kNo));
    EXPECT_EQ(host->root->countChildren(), 0) << "the panel is taken away";
    ASSERT_EQ(GetAlertService()->countShown(), 1);
}

TEST_F(AlertTest, AMessageHasOneOkButtonAndALineForEachLineOfText) {
    AutoPtr<IAlert> alert;
    {
        void* object = nullptr;
        ASSERT_EQ(GetPlugInManager()->createInstance(kAlertClass, IAlert::iid, &object), kResultOk);
        // adopt() takes over the reference handed out by createInstance() without adding another.
        alert = adopt(static_cast<IAlert*>(object));
    }
    alert->setMessage(String::fromASCII("Connection lost.\nThe host stopped answering."), IAlert::kWarning);
    AutoPtr<IAsyncOperation> shown = adopt(alert->runAsync());
    ASSERT_TRUE(shown);
    EXPECT_FALSE(adopt(alert->runAsync())) << "an alert runs once";
    alert = nullptr;  // the shown panel keeps it

    std::vector<GraphicsCall> calls = drawAlert();
    // "The host stopped answering." is 27 characters (189 pixels): the panel is 221 wide, so 240.
    const Rect panel(80, 98, 320, 202);
    // One text line more and one button less than the plain question: 4 for the panel, 2 lines, 2
    // for the button. The second line adds 14 to the height, so 104 high and a top at (300 - 104)
    // / 2 = 98.
    ASSERT_EQ(calls.size(), 8u);
    expectFill(calls[1], GraphicsCall::kFillRoundRect, panel, kAlertPanel, 6);
    expectFill(calls[3], GraphicsCall::kFillRect, Rect(80, 104, 84, 196), kAlertAccent[IAlert::kWarning]);
    expectText(calls[4], Rect(96, 114, 304, 128), "Connection lost.", kAlertText, kAlignLeft | kAlignVCenter);
    expectText(calls[5], Rect(96, 128, 304, 142), "The host stopped answering.", kAlertText,
               kAlignLeft | kAlignVCenter);
    // Buttons are set from the right, so a single OK takes the place that No has in a question.
    const Rect ok(224, 158, 304, 186);
    expectFill(calls[6], GraphicsCall::kFillRoundRect, ok, kAlertButton, 4);
    expectText(calls[7], ok, "OK", kAlertButtonText, kAlignCenter);

    // The handler may be set after the alert is shown, as long as no answer has been given.
    shown->setCompletionHandler(answers.get());
    click(ok);
    EXPECT_EQ(answers->seen,
              (std::vector<std::pair<int32, int64>>{{IAsyncOperation::kCompleted, IAlert::kOk}}));
}

TEST_F(AlertTest, ALongLineWidensThePanelUpToTheHostLessItsMarginAndIsBrokenThere) {
    // With 16 pixels on either side the panel would need 592, more than the host has. It is held
    // to 400 - 2 * 8 = 384, from 8 to 392.
    const std::string longLine(80, 'x');  // 560 pixels
    AutoPtr<IAsyncOperation> question = Alert::askAsync(String::fromASCII(longLine.c_str()));
    std::vector<GraphicsCall> calls = drawAlert();
    // Four for the panel, two for the broken line and four for the two buttons.
    ASSERT_EQ(calls.size(), 10u);
    EXPECT_EQ(calls[1].rect, Rect(8, 98, 392, 202));
    // The panel's text room (352 pixels) takes 50 characters; the rest goes on the next line,
    // inside the panel rather than past its edge.
    EXPECT_EQ(calls[4].rect, Rect(24, 114, 376, 128));
    // 50 characters take 350 of the 352 pixels; one more would need 357. Without a space to break
    // at, the line is cut between characters.
    EXPECT_EQ(calls[4].text, String::fromASCII(longLine.substr(0, 50).c_str()));
    EXPECT_EQ(calls[5].rect, Rect(24, 128, 376, 142));
    EXPECT_EQ(calls[5].text, String::fromASCII(longLine.substr(50).c_str()));
    EXPECT_EQ(calls[9].rect, Rect(296, 158, 376, 186)) << "No stays at the right edge";
}

TEST_F(AlertTest, CancellingOrChangingTheHostTakesTheAlertAwayWithoutAnAnswer) {
    AutoPtr<IAsyncOperation> first = Alert::askAsync(String::fromASCII("First?"));
    first->setCompletionHandler(answers.get());
    // Cancelling also completes the operation: the handler is called with the cancelled state and
    // no integer result.
    first->cancel();
    EXPECT_EQ(first->getState(), int32(IAsyncOperation::kCanceled));
    EXPECT_EQ(host->root->countChildren(), 0);

    AutoPtr<IAsyncOperation> second = Alert::askAsync(String::fromASCII("Second?"));
    second->setCompletionHandler(answers.get());
    EXPECT_EQ(host->root->countChildren(), 1);
    // An open alert cannot outlive its host's part in showing it, so changing the host cancels it
    // at once, with no flush needed.
    SetAlertHost(nullptr);
    EXPECT_EQ(second->getState(), int32(IAsyncOperation::kCanceled));
    EXPECT_EQ(host->root->countChildren(), 0);
    EXPECT_EQ(answers->seen, (std::vector<std::pair<int32, int64>>{{IAsyncOperation::kCanceled, -1},
                                                                   {IAsyncOperation::kCanceled, -1}}));
}

//------------------------------------------------------------------------------------------
// On the console
//------------------------------------------------------------------------------------------

class ConsoleAlertTest : public ::testing::Test {
protected:
    // Without a host there is no panel, and every alert goes to the alert service.
    ConsoleAlertTest() {
        SetAlertHost(nullptr);
        GetAlertService()->reset();
    }
    ~ConsoleAlertTest() override {
        // Delivers answers still waiting for the event loop before the service is emptied for the
        // next test.
        GetSignalHandler()->flush();
        GetAlertService()->reset();
    }

    // Returns an empty text and type -1 if fewer alerts were shown. The text is copied into the
    // returned string before the local buffer goes away.
    std::pair<std::string, int32> shown(int32 index) {
        String text;
        int32 type = -1;
        if (!GetAlertService()->getShown(text, type, index))
            return {"", -1};
        MutableCString ascii(text, Encoding::kUTF8);
        return {ascii.text(), type};
    }
};

TEST_F(ConsoleAlertTest, MessagesGoToTheAlertServiceWithTheirType) {
    // A message needs no queued answer: kOk is returned without one.
    EXPECT_EQ(Alert::showInformation(String::fromASCII("Saved.")), int32(IAlert::kOk));
    EXPECT_EQ(Alert::showWarning(String::fromASCII("Low memory.")), int32(IAlert::kOk));
    EXPECT_EQ(Alert::showError(String::fromASCII("Failed.")), int32(IAlert::kOk));
    EXPECT_EQ(shown(0), (std::pair<std::string, int32>{"Saved.", 0}));
    EXPECT_EQ(shown(1), (std::pair<std::string, int32>{"Low memory.", 1}));
    EXPECT_EQ(shown(2), (std::pair<std::string, int32>{"Failed.", 2}));
}

TEST_F(ConsoleAlertTest, QuestionsAreAnsweredByTheAlertServiceAndLaterForAsk) {
    GetAlertService()->queueAnswer(IAlertService::kYes);
    EXPECT_EQ(Alert::ask(String::fromASCII("Now?")), int32(IAlert::kYes));

    // Queued only after the first question has used up its own answer.
    GetAlertService()->queueAnswer(IAlertService::kNo);
    AutoPtr<IAsyncOperation> later = Alert::askAsync(String::fromASCII("Later?"));
    ASSERT_TRUE(later);
    auto answers = adopt(new AnswerLog);
    later->setCompletionHandler(answers.get());
    EXPECT_TRUE(answers->seen.empty()) << "answered from the event loop";
    // The event loop's part: only this delivers the answer. An alert on a host calls its handler
    // directly on the click instead.
    GetSignalHandler()->flush();
    EXPECT_EQ(answers->seen,
              (std::vector<std::pair<int32, int64>>{{IAsyncOperation::kCompleted, IAlert::kNo}}));
    // Index 1, because "Now?" was shown first; 3 is the type of a question.
    EXPECT_EQ(shown(1), (std::pair<std::string, int32>{"Later?", 3}));
}

TEST_F(ConsoleAlertTest, TheLastErrorIsShownWithItsDescriptionUnlessErrorsPiledUp) {
    // The count is how many errors are reported before the call. With none the message stands
    // alone, with one the error's description follows on a new line, and with two or more nothing
    // is shown.
    struct Case {
        int32 count;
        const char* shown;  // null: nothing
    };
    const Case cases[] = {{0, "Cannot save."}, {1, "Cannot save.\nDisk full"}, {2, nullptr}, {5, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        GetAlertService()->reset();
        // The error handler is shared as well, so errors left by other tests would change the
        // count.
        GetErrorHandler()->clear();
        for (int32 i = 0; i < c.count; i++)
            GetErrorHandler()->reportError(String::fromASCII(i + 1 == c.count ? "Disk full" : "Disk busy"));
        // The result is kOk even when nothing was shown, so it does not tell the caller whether
        // the user saw a message.
        EXPECT_EQ(Alert::showLastError(String::fromASCII("Cannot save.")), int32(IAlert::kOk));
        GetErrorHandler()->clear();
        if (c.shown)
            EXPECT_EQ(shown(0), (std::pair<std::string, int32>{c.shown, IAlert::kError}));
        else
            EXPECT_EQ(GetAlertService()->countShown(), 0);
    }
}

//------------------------------------------------------------------------------------------
// Golden image
//------------------------------------------------------------------------------------------

TEST_F(AlertTest, TheDrawnQuestionMatchesItsGoldenImage) {
    AutoPtr<IAsyncOperation> question =
        Alert::askAsync(String::fromASCII("Replace the command bar?\nYour own buttons are kept."));
    drawAlert();  // lays the panel out
    // The place of the right button in a panel with two lines of text, the same as that of OK in
    // the two-line message above.
    const Rect no(224, 158, 304, 186);
    mouse(MouseEvent::kMouseDown, no);  // shows the pressed look
    auto port = AutoPtr<IImagePort>::adopt(CreateCairoImagePort(400, 300, 1));
    ASSERT_TRUE(port);
    // The port needs a known background first, so that the effect of the shade can be seen against
    // it.
    port->fillRect({0, 0, 400, 300}, Color(0xD8, 0xDC, 0xE0));
    host->root->invalidate(Rect(0, 0, 400, 300));
    host->root->redraw(*port);

    EXPECT_TRUE(Quorix::Test::matchesGolden(*port, std::string(TESSALY_DATA_DIR) + "/gui/alert_question.png",
                                            {24, 600}));
    // Fixed points: the shade over the background, the panel, the pressed No button.
    EXPECT_EQ(port->getPixel(300, 108), kAlertPanel);
    // Only checks that the shade darkens the background, whose red is 0xD8; the exact mixture is
    // left to the golden image.
    EXPECT_LT(port->getPixel(10, 10).getRed(), 0xD8);
    // Four pixels in from the corner is inside the rounding of radius 4 and clear of the centred
    // label, so the plain face colour shows.
    EXPECT_EQ(port->getPixel(no.left + 4, no.top + 4), kAlertButtonPressed);
}

}  // namespace
}  // namespace Tessaly
