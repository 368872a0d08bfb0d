// The options dialog made through the plug-in manager: shown over the alert host it opens the
// pages it shows, applies them on Apply and OK and closes them at the end; without a host it
// opens and closes the page it would show.
#include "quorix/gui/alert.h"
#include "quorix/gui/useroptions.h"
#include "quorix/autoptr.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Quorix;

namespace option_dialog_test {

using Log = std::vector<std::string>;

// A page that writes what the dialog asks of it into the log ("name.call").
class Page : public Unknown, public IUserOption, public IViewFactory {
public:
    // The parameter hides the member, so title has to copy this->name. That works because name is
    // declared before title and members are initialised in declaration order.
    Page(const char* name, Log& log) : name(String::fromASCII(name)), title(this->name), log(log), ascii(name) {}
    QUORIX_UNKNOWN_FORWARD(Unknown)

    const String& getName() override { return name; }
    const String& getTitle() override { return title; }
    IImage* getIcon() override { return nullptr; }
    bool needsApply() override { return modified; }
    // Clearing modified makes needsApply() false again, which is what lets the dialog disable
    // Apply after a successful write.
    bool apply() override {
        log.push_back(ascii + ".apply");
        modified = false;
        return true;
    }
    void opened() override { log.push_back(ascii + ".opened"); }
    void closed() override { log.push_back(ascii + ".closed"); }
    // Only the view name "Options" gets a view, so a page view in the dialog shows that it asked
    // with that name.
    IView* createView(const CString& viewName, const Variant&, const Rect& bounds) override {
        if (viewName != CString("Options"))
            return nullptr;
        return CreateView(bounds);
    }

    // Tests set this directly to stand in for a user's edit on the page.
    bool modified = false;

private:
    String name;
    String title;
    // The log is shared by all pages, so their calls land in one sequence. It must outlive them;
    // the fixture declares it before the list and so destroys it after.
    Log& log;
    std::string ascii;
};

tresult Page::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IUserOption)
    QUORIX_QUERY_INTERFACE(iid, object, IViewFactory)
    return Unknown::queryInterface(iid, object);
}

class PageList : public Unknown, public IUserOptionList {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)
    const String& getName() override { return name; }
    const String& getTitle() override { return name; }
    int32 countOptions() override { return int32(pages.size()); }
    // Null comes back both for an index outside the list and for a gap within it, so a caller
    // cannot tell the two apart by the result.
    IUserOption* getOption(int32 index) override {
        return index >= 0 && index < countOptions() ? pages[size_t(index)].get() : nullptr;
    }
    // The dialog starts from this name and writes the shown page back through setLastSelected, so
    // it carries over from one run to the next.
    const String& getLastSelected() override { return lastSelected; }
    void setLastSelected(const String& page) override { lastSelected = page; }

    String name = String::fromASCII("UserOptions");
    String lastSelected;
    std::vector<AutoPtr<Page>> pages;  // null: a gap
};

tresult PageList::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IUserOptionList)
    return Unknown::queryInterface(iid, object);
}

// A host whose modal loop runs the script on the dialog, then cancels what is still running.
class Host : public Unknown, public IAlertHost {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)
    IView* getAlertParent() override { return root.get(); }
    // Runs no real event loop: the script acts on the dialog synchronously, and the call returns
    // once the operation has ended. False means that the loop could not run.
    bool runModal(IAsyncOperation& operation) override {
        modalRuns++;
        auto control = queryInterfacePtr<IUserOptionDialogControl>(operation.getAttachedObject());
        if (!control)
            return false;
        if (script)
            script(*control);
        // A state below kCompleted means no button ended the dialog. A script that pressed OK or
        // Cancel has already finished the operation, so it is not cancelled a second time.
        if (operation.getState() < IAsyncOperation::kCompleted)
            operation.cancel();
        return true;
    }

    AutoPtr<IView> root = adopt(CreateView(Rect(0, 0, 800, 600)));
    std::function<void(IUserOptionDialogControl&)> script;
    int32 modalRuns = 0;
};

tresult Host::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IAlertHost)
    return Unknown::queryInterface(iid, object);
}

class OptionDialogTest : public ::testing::Test {
protected:
    // The list and the log are ready here, since members are initialised before the body. The
    // pages get the indices General 0, Colors 1 and Paths 2.
    OptionDialogTest() {
        void* object = nullptr;
        if (GetPlugInManager()->createInstance(kUserOptionDialogClass, IUserOptionDialog::iid, &object) == kResultOk)
            dialog = adopt(static_cast<IUserOptionDialog*>(object));
        for (const char* name : {"General", "Colors", "Paths"})
            list->pages.push_back(adopt(new Page(name, log)));
    }
    // Runs before the host member is destroyed, and leaves the next test without a host, which the
    // headless test relies on.
    ~OptionDialogTest() override { SetAlertHost(nullptr); }

    void run() {
        IUserOptionList* lists[] = {list.get()};
        dialog->run(lists, 1, 0);
    }

    Log log;
    AutoPtr<PageList> list = adopt(new PageList);
    AutoPtr<IUserOptionDialog> dialog;
    AutoPtr<Host> host = adopt(new Host);
};

TEST_F(OptionDialogTest, HeadlessOpensAndClosesTheLastSelectedPage) {
    ASSERT_NE(dialog, nullptr);
    // A remembered name that matches no page, such as "Gone", falls back to the first page.
    const struct {
        const char* lastSelected;
        Log expected;
    } cases[] = {
        {"", {"General.opened", "General.closed"}},
        {"Paths", {"Paths.opened", "Paths.closed"}},
        {"Gone", {"General.opened", "General.closed"}},
    };
    for (const auto& c : cases) {
        log.clear();
        // Set anew for each row, because a run may itself change the last selected page.
        list->lastSelected = String::fromASCII(c.lastSelected);
        run();
        EXPECT_EQ(log, c.expected) << c.lastSelected;
    }
}

TEST_F(OptionDialogTest, OkayAppliesTheShownPagesThatNeedItAndClosesThemInOrder) {
    SetAlertHost(host.get());
    host->script = [this](IUserOptionDialogControl& control) {
        EXPECT_TRUE(control.isRunning());
        EXPECT_EQ(control.countPages(), 3);
        EXPECT_EQ(control.getShownPage(), 0);
        ASSERT_NE(control.getPageView(), nullptr) << "the page's Options view";
        // Two steps up from the page's view: first the dialog's view, then the host's root.
        EXPECT_EQ(control.getPageView()->getParent()->getParent(), host->root.get()) << "inside the dialog's view";
        EXPECT_FALSE(control.isApplyEnabled());
        EXPECT_FALSE(control.pressButton(IUserOptionDialogControl::kApply)) << "disabled";
        // Changed only after the refused press above, so the single General.apply in the log can
        // come only from OK.
        list->pages[0]->modified = true;
        EXPECT_TRUE(control.showPage(2));
        EXPECT_TRUE(control.showPage(0));
        EXPECT_TRUE(control.isApplyEnabled());
        EXPECT_TRUE(control.pressButton(IUserOptionDialogControl::kOkay));
        EXPECT_FALSE(control.isRunning());
    };
    run();
    EXPECT_EQ(host->modalRuns, 1);
    // Colors was never shown and has no entry. Paths was shown but needed no apply, so it is only
    // closed. The one apply comes before the first close.
    EXPECT_EQ(log, (Log{"General.opened", "Paths.opened", "General.apply", "General.closed", "Paths.closed"}))
        << "a page shown again is not opened again";
    // The page showing at the end is remembered, not the one opened last, which was Paths.
    EXPECT_EQ(list->lastSelected, String::fromASCII("General"));
    EXPECT_EQ(host->root->countChildren(), 0) << "the dialog's view went";
}

TEST_F(OptionDialogTest, ApplyWritesAtOnceAndCancelWritesNothingMore) {
    SetAlertHost(host.get());
    host->script = [this](IUserOptionDialogControl& control) {
        list->pages[0]->modified = true;
        EXPECT_TRUE(control.pressButton(IUserOptionDialogControl::kApply));
        EXPECT_FALSE(control.isApplyEnabled()) << "nothing left to apply";
        EXPECT_TRUE(control.showPage(1));
        // Colors is still modified when Cancel is pressed, so the missing Colors.apply in the log
        // shows that Cancel discards the change. General's earlier apply stays.
        list->pages[1]->modified = true;
        EXPECT_TRUE(control.pressButton(IUserOptionDialogControl::kCancel));
    };
    run();
    EXPECT_EQ(log, (Log{"General.opened", "General.apply", "Colors.opened", "General.closed", "Colors.closed"}));
    // The selection is remembered even though the dialog was cancelled.
    EXPECT_EQ(list->lastSelected, String::fromASCII("Colors"));
}

TEST_F(OptionDialogTest, GapsAndPagesOutsideTheListAreNotShown) {
    SetAlertHost(host.get());
    // The gap takes index 0 and moves General to 1, Colors to 2 and Paths to 3. The refused
    // indices are then the gap, one before the list and one past its end.
    list->pages.insert(list->pages.begin(), AutoPtr<Page>());
    host->script = [](IUserOptionDialogControl& control) {
        EXPECT_EQ(control.getShownPage(), 1) << "the first page that is there";
        for (int32 index : {0, -1, 4})
            EXPECT_FALSE(control.showPage(index)) << index;
        EXPECT_EQ(control.getShownPage(), 1);
    };
    run();
    EXPECT_EQ(log, (Log{"General.opened", "General.closed"})) << "ended by the host: cancelled";
}

TEST_F(OptionDialogTest, TheButtonsAnswerTheMouse) {
    SetAlertHost(host.get());
    host->script = [this](IUserOptionDialogControl& control) {
        // While the loop runs, the dialog's view is the first child of the host's root, and the
        // clicks are sent straight to it.
        IView* dialogView = host->root->getChild(0);
        ASSERT_NE(dialogView, nullptr);
        // The page list's second row, then the rightmost button (Cancel).
        for (const Point& where : {Point(40, 16 + 16 + 24 + 12), Point(800 - 16 - 16 - 40, 600 - 16 - 16 - 14)}) {
            // The first pass clicks at (40, 68) and opens Colors; the second clicks at (728, 554)
            // and cancels. Both points depend on the root's size of 800 by 600.
            MouseEvent down(MouseEvent::kMouseDown, where, kLeftButton);
            MouseEvent up(MouseEvent::kMouseUp, where, 0u);
            dialogView->sendEvent(down);
            dialogView->sendEvent(up);
        }
        // The click itself ended the dialog, before the host's own cancel could.
        EXPECT_FALSE(control.isRunning());
    };
    run();
    EXPECT_EQ(log, (Log{"General.opened", "Colors.opened", "General.closed", "Colors.closed"}));
}

TEST_F(OptionDialogTest, ALoopThatCannotRunEndsHeadless) {
    SetAlertHost(host.get());
    struct Refusing : Host {
        // Returns without touching the operation, so the dialog has to finish by itself. It
        // inherits a root of its own from Host.
        bool runModal(IAsyncOperation&) override { return false; }
    };
    auto refusing = adopt(new Refusing);
    SetAlertHost(refusing.get());
    run();
    // Exactly one opened and one closed: falling back after the refused loop must not open the
    // page a second time.
    EXPECT_EQ(log, (Log{"General.opened", "General.closed"}));
    // The dialog's view must be gone from the root even though the loop never ran.
    EXPECT_EQ(refusing->root->countChildren(), 0);
}

}  // namespace option_dialog_test
