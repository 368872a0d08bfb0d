// The progress dialog over a page on the recording port: made through the plug-in manager for
// whoever asks the action journal, its title and text (cut with "…"), its bars for values and
// the indeterminate sweep (animated only while shown, on the manual clock), Cancel by tap or
// Escape setting isCanceled and signalling "cancelButtonHit" once, the second bar of a nested
// progress, and the view going with the dialog.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "golden_image.h"
#include "quorix/gui/alert.h"
#include "quorix/gui/cairoport.h"
#include "quorix/gui/graphics.h"
#include "tessaly/window/gallery.h"
#include "tessaly/window/hostdialogalert.h"
#include "tessaly/window/pageviews.h"
#include "tessaly/window/progressdialog.h"

namespace progress_dialog_test {

using namespace Quorix;

constexpr Rect kProgressPage{0, 0, 1024, 640};

// The page's root as the alert host, in the window's look.
class ProgressPageHost : public Unknown, public IAlertHost, public IAlertLook {
public:
    explicit ProgressPageHost(PageContent& content) : content(content) {}
    QUORIX_UNKNOWN_FORWARD(Unknown)
    IView* getAlertParent() override { return &content.getRoot(); }
    bool runModal(IAsyncOperation&) override { return false; }
    void getAlertLook(AlertLook& look) override { look = HostDialogAlert::lookOf(content.getTheme()); }

private:
    PageContent& content;
};

tresult ProgressPageHost::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IAlertHost)
    QUORIX_QUERY_INTERFACE(iid, object, IAlertLook)
    return Unknown::queryInterface(iid, object);
}

// Keeps the ids of the messages its subjects signal.
class MessageLog : public Object {
public:
    void notify(ISubject*, const IMessage& message) override { ids.push_back(message.getID().text()); }
    std::vector<std::string> ids;
};

std::string utf8(const String& text) {
    return MutableCString(text, Encoding::kUTF8).text();
}

class ProgressDialogTest : public ::testing::Test {
protected:
    PageContent content{kProgressPage, PageActions()};
    AutoPtr<ProgressPageHost> host = adopt(new ProgressPageHost(content));
    AlertLook look;

    void SetUp() override {
        GetSignalHandler()->setTime(1000);
        content.setTheme(PageTheme::make(false));
        content.showStartPage(StartPageModel());
        SetAlertHost(host.get());
        look = HostDialogAlert::lookOf(content.getTheme());
    }
    void TearDown() override {
        SetAlertHost(nullptr);
        GetSignalHandler()->useSystemClock();
    }

    int32 overlays() { return content.getRoot().countChildren() - 1; }

    // The dialog made as the framework makes it.
    static AutoPtr<ProgressDialog> make() {
        AutoPtr<IProgressNotify> made = ActionJournal::createProgressNotification();
        auto* dialog = nativeCast<ProgressDialog>(made.get());
        return share(dialog);
    }

    // What the port drew in the page's coordinates, from the dialog's shade on.
    struct Drawn {
        std::vector<GraphicsCall> calls;
        // The rounded fills of that colour inside the rectangle.
        std::vector<Rect> fills(const Color& color, const Rect& within) const {
            std::vector<Rect> found;
            for (const GraphicsCall& call : calls)
                if (call.kind == GraphicsCall::kFillRoundRect && call.color == color &&
                    Rect(call.rect).intersected(within) == call.rect)
                    found.push_back(call.rect);
            return found;
        }
        // The texts drawn in the rectangle.
        std::vector<std::string> texts(const Rect& rect) const {
            std::vector<std::string> found;
            for (const GraphicsCall& call : calls)
                if (call.kind == GraphicsCall::kDrawString && call.rect == rect)
                    found.push_back(utf8(call.text));
            return found;
        }
    };
    Drawn draw() {
        auto port = adopt(CreateRecordingPort(1));
        content.draw(*port, true);
        Drawn drawn;
        bool over = false;
        for (int32 i = 0; i < port->countCalls(); i++) {
            GraphicsCall call = *port->getCall(i);
            over = over || (call.kind == GraphicsCall::kFillRect && call.color == look.shade);
            if (!over)
                continue;
            call.rect.offset(call.origin.x, call.origin.y);
            drawn.calls.push_back(call);
        }
        return drawn;
    }
    void tap(const Point& where) {
        content.handleMouse(MouseEvent(MouseEvent::kMouseDown, where, kLeftButton));
        content.handleMouse(MouseEvent(MouseEvent::kMouseUp, where));
    }
    static Point middleOf(const Rect& rect) { return {rect.left + rect.getWidth() / 2, rect.top + rect.getHeight() / 2}; }
};

TEST_F(ProgressDialogTest, TheJournalsProgressIsTheWindowsDialog) {
    AutoPtr<IProgressNotify> made = ActionJournal::createProgressNotification();
    ASSERT_TRUE(made);
    EXPECT_NE(nativeCast<ProgressDialog>(made.get()), nullptr);
    EXPECT_TRUE(queryInterfacePtr<IProgressBars>(made.get()));
    // Each request makes a dialog of its own.
    AutoPtr<IProgressNotify> other = ActionJournal::createProgressNotification();
    EXPECT_NE(other.get(), made.get());
}

// The title, the text (cut with "…" when too long), and the bar's fill for each state.
TEST_F(ProgressDialogTest, DrawsTitleTextAndTheBarForEachValue) {
    struct Case {
        const char* what;
        IProgressNotify::State state;
        const char* text;
        double filled;  // share of the bar filled from its left; < 0: the sweep's piece
        bool textCut;
    };
    const std::string longText(200, 'x');
    const Case cases[] = {
        {"nothing done", {0., 0}, "Copying", 0., false},
        {"half", {0.5, 0}, "Copying", 0.5, false},
        {"done", {1., 0}, "Copying", 1., false},
        {"beyond the end", {7., 0}, "Copying", 1., false},
        {"below nothing", {-3., 0}, "Copying", 0., false},
        {"not a number", {std::numeric_limits<double>::quiet_NaN(), 0}, "Copying", 0., false},
        {"indeterminate", {0.7, IProgressNotify::kIndeterminate}, "Copying", -1., false},
        {"long text", {0.5, 0}, longText.c_str(), 0.5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AutoPtr<ProgressDialog> dialog = make();
        ASSERT_TRUE(dialog);
        dialog->setTitle(String::fromASCII("Importing presets"));
        dialog->setProgressText(String::fromUTF8(c.text));
        dialog->updateProgress(c.state);
        dialog->beginProgress();
        ASSERT_TRUE(dialog->isShown());
        EXPECT_EQ(overlays(), 1);

        const Drawn drawn = draw();
        const Rect panel = dialog->findPart("panel");
        const Rect title = dialog->findPart("title"), text = dialog->findPart("text"), bar = dialog->findPart("bar");
        ASSERT_FALSE(panel.isEmpty());
        EXPECT_EQ(drawn.fills(look.panel, kProgressPage), std::vector<Rect>{panel});
        for (const Rect& part : {title, text, bar, dialog->findPart("cancel")}) {
            ASSERT_FALSE(part.isEmpty());
            EXPECT_EQ(Rect(part).intersected(panel), part) << "outside the panel";
        }
        EXPECT_EQ(drawn.texts(title), std::vector<std::string>{"Importing presets"});
        const std::vector<std::string> texts = drawn.texts(text);
        ASSERT_EQ(texts.size(), 1u);
        if (c.textCut) {
            EXPECT_LT(texts[0].size(), longText.size());
            EXPECT_EQ(texts[0].substr(texts[0].size() - 3), "\xE2\x80\xA6");
        } else {
            EXPECT_EQ(texts[0], c.text);
        }
        EXPECT_TRUE(dialog->findPart("second bar").isEmpty());

        // The track the bar's width, the fill from its left edge.
        EXPECT_EQ(drawn.fills(look.border, bar), std::vector<Rect>{bar});
        const std::vector<Rect> fills = drawn.fills(look.button, bar);
        if (c.filled < 0) {
            // The sweep starts at the left: a quarter of the bar.
            ASSERT_EQ(fills.size(), 1u);
            EXPECT_EQ(fills[0], Rect(bar.left, bar.top, bar.left + bar.getWidth() / 4, bar.bottom));
        } else if (c.filled == 0) {
            EXPECT_TRUE(fills.empty());
        } else {
            ASSERT_EQ(fills.size(), 1u);
            EXPECT_EQ(fills[0], Rect(bar.left, bar.top, bar.left + int32(std::lround(bar.getWidth() * c.filled)), bar.bottom));
        }
        dialog->endProgress();
        EXPECT_FALSE(dialog->isShown());
        EXPECT_EQ(overlays(), 0);
    }
}

TEST_F(ProgressDialogTest, CancelSetsTheStateAndSignalsOnce) {
    struct Case {
        const char* what;
        bool cancelEnabled;
        bool byKey;
        bool canceled;
    };
    const Case cases[] = {
        {"tap on Cancel", true, false, true},
        {"Escape", true, true, true},
        {"no Cancel: a tap where it would be", false, false, false},
        {"no Cancel: Escape", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AutoPtr<ProgressDialog> dialog = make();
        ASSERT_TRUE(dialog);
        auto log = adopt(new MessageLog);
        dialog->addObserver(log->asObserver());
        dialog->setCancelEnabled(true);
        dialog->beginProgress();
        const Rect button = dialog->findPart("cancel");
        ASSERT_FALSE(button.isEmpty());
        EXPECT_GE(button.getWidth(), 44);
        EXPECT_GE(button.getHeight(), 44);
        EXPECT_EQ(draw().texts(button), std::vector<std::string>{"Cancel"});
        dialog->setCancelEnabled(c.cancelEnabled);
        if (!c.cancelEnabled) {
            EXPECT_TRUE(dialog->findPart("cancel").isEmpty());
            EXPECT_TRUE(draw().texts(button).empty()) << "no button drawn";
        }

        // A tap beside the panel does nothing, and the page under it gets none.
        tap({4, 4});
        EXPECT_FALSE(dialog->isCanceled());
        for (int32 twice = 0; twice < 2; twice++) {
            if (c.byKey)
                content.handleKey(KeyEvent(KeyEvent::kKeyDown, 0xFF1B, 27, 0));
            else
                tap(middleOf(button));
        }
        EXPECT_EQ(dialog->isCanceled(), c.canceled);
        EXPECT_EQ(log->ids, c.canceled ? std::vector<std::string>{"cancelButtonHit"} : std::vector<std::string>{});
        EXPECT_TRUE(dialog->isShown()) << "Cancel leaves ending the progress to its owner";
        dialog->removeObserver(log->asObserver());
    }
}

// The owner that ends the dialog and lets it go when Cancel is pressed, as a run does.
class EndOnCancel : public Object {
public:
    void notify(ISubject*, const IMessage& message) override {
        if (message.getID() != CString("cancelButtonHit") || !dialog)
            return;
        dialog->removeObserver(asObserver());
        dialog->endProgress();
        dialog = nullptr;
    }
    AutoPtr<ProgressDialog> dialog;
};

TEST_F(ProgressDialogTest, AnOwnerMayEndTheDialogWhenCancelIsPressed) {
    for (bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Escape" : "tap");
        auto owner = adopt(new EndOnCancel);
        owner->dialog = make();
        ASSERT_TRUE(owner->dialog);
        owner->dialog->addObserver(owner->asObserver());
        owner->dialog->updateProgress({0., IProgressNotify::kIndeterminate});
        owner->dialog->beginProgress();
        const Rect button = owner->dialog->findPart("cancel");
        if (byKey)
            content.handleKey(KeyEvent(KeyEvent::kKeyDown, 0xFF1B, 27, 0));
        else
            tap(middleOf(button));
        EXPECT_FALSE(owner->dialog);
        EXPECT_EQ(overlays(), 0);
        EXPECT_EQ(GetGUI()->countIdleTasks(), 0);
        tap(middleOf(button));  // the page has its presses back
    }
}

TEST_F(ProgressDialogTest, APressDraggedOffCancelDoesNotCancel) {
    AutoPtr<ProgressDialog> dialog = make();
    ASSERT_TRUE(dialog);
    dialog->beginProgress();
    const Rect button = dialog->findPart("cancel");
    content.handleMouse(MouseEvent(MouseEvent::kMouseDown, middleOf(button), kLeftButton));
    content.handleMouse(MouseEvent(MouseEvent::kMouseUp, {button.left - 40, button.top}));
    EXPECT_FALSE(dialog->isCanceled());
    // A new run starts uncanceled.
    tap(middleOf(button));
    ASSERT_TRUE(dialog->isCanceled());
    dialog->endProgress();
    dialog->beginProgress();
    EXPECT_FALSE(dialog->isCanceled());
}

// The second bar shows while the nested progress runs, as many bars as the owner allows.
TEST_F(ProgressDialogTest, ANestedProgressDrivesTheSecondBar) {
    AutoPtr<ProgressDialog> dialog = make();
    ASSERT_TRUE(dialog);
    dialog->beginProgress();
    dialog->updateProgress({0.5, 0});
    EXPECT_EQ(dialog->countBars(), 1);
    const Rect oneBarPanel = dialog->findPart("panel");

    AutoPtr<IProgressNotify> sub = adopt(dialog->createSubProgress());
    ASSERT_TRUE(sub);
    EXPECT_FALSE(adopt(dialog->createSubProgress())) << "one nested progress at a time";
    EXPECT_FALSE(adopt(sub->createSubProgress())) << "no third bar";
    EXPECT_EQ(dialog->countBars(), 1) << "not before it begins";
    sub->beginProgress();
    sub->updateProgress({0.25, 0});
    sub->setProgressText(String::fromASCII("kick.wav"));
    ASSERT_EQ(dialog->countBars(), 2);
    const Rect bar = dialog->findPart("bar"), second = dialog->findPart("second bar");
    ASSERT_FALSE(second.isEmpty());
    EXPECT_GT(second.top, bar.bottom) << "below the first bar";
    EXPECT_GT(dialog->findPart("panel").getHeight(), oneBarPanel.getHeight()) << "the panel grows for it";
    EXPECT_TRUE(dialog->findPart("cancel").intersected(second).isEmpty());
    const Drawn drawn = draw();
    EXPECT_EQ(drawn.fills(look.button, bar),
              std::vector<Rect>{Rect(bar.left, bar.top, bar.left + int32(std::lround(bar.getWidth() * 0.5)), bar.bottom)});
    EXPECT_EQ(drawn.fills(look.button, second),
              std::vector<Rect>{Rect(second.left, second.top, second.left + int32(std::lround(second.getWidth() * 0.25)),
                                     second.bottom)});
    EXPECT_EQ(drawn.texts(dialog->findPart("text")), std::vector<std::string>{"kick.wav"});
    EXPECT_FALSE(sub->isCanceled());
    content.handleKey(KeyEvent(KeyEvent::kKeyDown, 0xFF1B, 27, 0));
    EXPECT_TRUE(sub->isCanceled()) << "the nested progress reports the dialog's Cancel";

    sub->endProgress();
    EXPECT_EQ(dialog->countBars(), 1);
    sub = nullptr;
    sub = adopt(dialog->createSubProgress());
    EXPECT_TRUE(sub) << "a new one once the last went";
    sub->beginProgress();
    sub = nullptr;  // let go while running: its bar goes with it
    EXPECT_EQ(dialog->countBars(), 1);

    struct Case {
        int32 minimum, maximum;
        int32 barsAtStart;
        bool nested;
    };
    const Case cases[] = {{1, 1, 1, false}, {2, 2, 2, true}, {1, 2, 1, true}, {0, 0, 1, false}, {5, 9, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.minimum) + ", " + std::to_string(c.maximum));
        dialog->setBarCount(c.minimum, c.maximum);
        EXPECT_EQ(dialog->countBars(), c.barsAtStart);
        EXPECT_EQ(!dialog->findPart("second bar").isEmpty(), c.barsAtStart == 2);
        EXPECT_EQ(bool(adopt(dialog->createSubProgress())), c.nested);
    }
    dialog->endProgress();
}

TEST_F(ProgressDialogTest, TheSweepMovesOnlyWhileShownAndIndeterminate) {
    AutoPtr<ProgressDialog> dialog = make();
    ASSERT_TRUE(dialog);
    dialog->updateProgress({0., IProgressNotify::kIndeterminate});
    EXPECT_FALSE(dialog->isAnimating()) << "not shown";
    dialog->beginProgress();
    EXPECT_TRUE(dialog->isAnimating());
    const Rect bar = dialog->findPart("bar");
    const int32 piece = bar.getWidth() / 4;
    // A quarter of the way through the sweep the piece is half way along; at the middle at
    // the right end; then back.
    struct Step {
        int64 after;
        int32 left;
    };
    const Step steps[] = {{ProgressDialog::kSweepMs / 4, bar.left + (bar.getWidth() - piece) / 2},
                          {ProgressDialog::kSweepMs / 2, bar.right - piece},
                          {ProgressDialog::kSweepMs, bar.left}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.after);
        GetSignalHandler()->setTime(1000 + step.after);
        GetGUI()->runIdleTasks();
        const std::vector<Rect> fills = draw().fills(look.button, bar);
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_EQ(fills[0].left, step.left);
        EXPECT_EQ(fills[0].getWidth(), piece);
    }
    dialog->updateProgress({0.5, 0});
    EXPECT_FALSE(dialog->isAnimating()) << "a value: no sweep";
    dialog->updateProgress({0., IProgressNotify::kIndeterminate});
    EXPECT_TRUE(dialog->isAnimating());
    dialog->endProgress();
    EXPECT_FALSE(dialog->isAnimating()) << "hidden";
    EXPECT_EQ(GetGUI()->countIdleTasks(), 0);
}

TEST_F(ProgressDialogTest, TheViewGoesWithTheDialog) {
    // Begun twice: one dialog on the page.
    AutoPtr<ProgressDialog> dialog = make();
    ASSERT_TRUE(dialog);
    dialog->updateProgress({0., IProgressNotify::kIndeterminate});
    dialog->beginProgress();
    dialog->beginProgress();
    EXPECT_EQ(overlays(), 1);
    // Let go without an end: the view goes, the sweep stops.
    dialog = nullptr;
    EXPECT_EQ(overlays(), 0);
    EXPECT_EQ(GetGUI()->countIdleTasks(), 0);
    tap({10, 10});  // the page takes presses again; nothing is left to answer them

    // Taken away with its page's overlays: shown no more, and it ends without harm.
    dialog = make();
    dialog->beginProgress();
    IView* view = content.getRoot().getChild(content.getRoot().countChildren() - 1);
    content.getRoot().removeChild(view);
    EXPECT_FALSE(dialog->isShown());
    dialog->endProgress();

    // Without a window: nothing shown, and it still reports what it is told.
    SetAlertHost(nullptr);
    dialog = make();
    dialog->setTitle(String::fromASCII("Headless"));
    dialog->beginProgress();
    EXPECT_FALSE(dialog->isShown());
    EXPECT_EQ(dialog->getTitle(), "Headless");
    EXPECT_FALSE(dialog->isCanceled());
    dialog->endProgress();
}

// The host's progress follows the page: shown while the host works and the connection holds,
// one dialog throughout, its title the host's.
TEST_F(ProgressDialogTest, TheHostsProgressFollowsItsPage) {
    struct Step {
        const char* what;
        bool progress, connectionLost;
        const char* title;
        bool shown, sameDialog;
    };
    const Step steps[] = {
        {"idle", false, false, "Studio", false, false},
        {"busy", true, false, "Studio", true, false},
        {"renamed while busy", true, false, "Studio B", true, true},
        {"connection lost while busy", true, true, "Studio B", false, false},
        {"back and still busy", true, false, "Studio B", true, false},
        {"done", false, false, "Studio B", false, false},
    };
    HostProgress hostProgress;
    const ProgressDialog* last = nullptr;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        HostPageModel model;
        model.title = step.title;
        model.progress = step.progress;
        model.connectionLost = step.connectionLost;
        hostProgress.follow(model);
        const ProgressDialog* dialog = hostProgress.getDialog();
        ASSERT_EQ(dialog != nullptr, step.shown);
        EXPECT_EQ(overlays(), step.shown ? 1 : 0);
        if (step.sameDialog)
            EXPECT_EQ(dialog, last);
        last = dialog;
        if (!dialog)
            continue;
        EXPECT_TRUE(dialog->isShown());
        EXPECT_EQ(dialog->getTitle(), step.title);
        EXPECT_EQ(draw().texts(dialog->findPart("title")), std::vector<std::string>{step.title});
        EXPECT_EQ(dialog->getText(), HostProgress::kText);
    }
    // Its view taken away with the page's overlays: the next refresh shows it again.
    HostPageModel busy;
    busy.progress = true;
    hostProgress.follow(busy);
    content.getRoot().removeChild(content.getRoot().getChild(content.getRoot().countChildren() - 1));
    EXPECT_EQ(overlays(), 0);
    hostProgress.follow(busy);
    EXPECT_EQ(overlays(), 1);
    hostProgress.takeAway();
    EXPECT_EQ(overlays(), 0);
}

// What a person sees of a framework's dialog: two bars, the second sweeping, and Cancel, over
// the start page on a phone held upright, in both schemes.
TEST_F(ProgressDialogTest, TwoBarsAndCancelMatchTheirGoldenImages) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        GetSignalHandler()->setTime(1000);
        PageContent page({0, 0, 480, 800}, PageActions());
        page.setTheme(PageTheme::make(dark));
        page.showStartPage(makeGalleryStartPage());
        auto pageHost = adopt(new ProgressPageHost(page));
        SetAlertHost(pageHost.get());
        auto dialog = adopt(new ProgressDialog);
        dialog->setTitle(String::fromASCII("Importing presets"));
        dialog->setProgressText(String::fromASCII("Step 2 of 3: Grand Piano Concert Hall Ambience.preset"));
        dialog->updateProgress({0.6, 0});
        dialog->beginProgress();
        AutoPtr<IProgressNotify> sub = adopt(dialog->createSubProgress());
        ASSERT_TRUE(sub);
        sub->beginProgress();
        sub->updateProgress({0., IProgressNotify::kIndeterminate});
        GetSignalHandler()->setTime(1000 + ProgressDialog::kSweepMs / 4);
        GetGUI()->runIdleTasks();
        auto port = adopt(CreateCairoImagePort(480, 800, 1));
        ASSERT_TRUE(port);
        page.draw(*port, true);
        EXPECT_TRUE(Quorix::Test::matchesGolden(*port, std::string(TESSALY_DATA_DIR) + "/window/progress_dialog_two_bars_" +
                                                           (dark ? "dark" : "light") + ".png"));
        sub = nullptr;
        dialog->endProgress();
        SetAlertHost(host.get());
    }
}

}  // namespace progress_dialog_test
