// The options dialog: the pages of option lists shown as views over the alert host, or opened
// and closed headless without one.
#include "quorix/gui/alert.h"
#include "quorix/gui/useroptions.h"
#include "quorix/autoptr.h"
#include "quorix/system/service.h"
#include "guiclassfactory.h"

#include "operationbase.h"

#include <algorithm>
#include <new>
#include <vector>

namespace Quorix::Gui {
namespace {

// The end of a dialog run, for the host's modal loop.
class DialogOperation : public OperationBase {
public:
    void cancel() override;
    void end(int32 finalState) { OperationBase::finish(finalState); }

    // Cleared by OptionDialog::finish before the operation ends, so a finished operation no longer
    // points at the dialog.
    IUnknown* dialog = nullptr;  // not counted: the dialog outlives its run
};

// Layout (logical pixels): the panel is the host's area less kDialogMargin on each side; inside it,
// kDialogPadding around the page list (kDialogListWidth wide, rows kDialogRowHeight high), the page area beside
// it, and the button row below both.
constexpr int32 kDialogMargin = 16;
constexpr int32 kDialogPadding = 16;
constexpr int32 kDialogListWidth = 160;
constexpr int32 kDialogRowHeight = 24;
constexpr int32 kDialogButtonWidth = 80;
constexpr int32 kDialogButtonHeight = 28;
constexpr int32 kDialogButtonGap = 8;

// The panel, its text and its buttons have the alert panel's colours (alert.h); besides them:
constexpr Color kDialogSelection(0xD0, 0xDC, 0xF0);
constexpr Color kDialogButtonDisabled(0xA0, 0xA0, 0xA0);

// Indexed by the button number that buttonRect() and pressButton() also take, so the order here
// must match those constants.
const char* const kDialogButtonLabels[] = {"Apply", "OK", "Cancel"};

class OptionDialog : public Unknown, public IUserOptionDialog, public IUserOptionDialogControl, public IViewDelegate {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    void run(IUserOptionList** lists, int32 count, int32 selectedList) override {
        // A second call during a run is ignored, since the list, the shown pages and the views
        // belong to the run under way.
        if (running || !lists || count < 1)
            return;
        // An index outside the array falls back to the first list: with count 2, both -1 and 2
        // select list 0.
        list = Borrowed<IUserOptionList>(lists[selectedList >= 0 && selectedList < count ? selectedList : 0]);
        if (!list)
            return;
        // Keeps the dialog alive to the end of this method, even if its owner lets go of it inside
        // the modal loop.
        AutoPtr<OptionDialog> keep = share(this);
        running = true;
        const int32 first = firstPage();
        IAlertHost* host = GetAlertHost();
        IView* parent = host ? host->getAlertParent() : nullptr;
        bool shownModal = false;
        if (parent && createView(*parent)) {
            operation = adopt(new (std::nothrow) DialogOperation);
            if (operation) {
                operation->dialog = static_cast<IUserOptionDialogControl*>(this);
                operation->setAttachedObject(static_cast<IUserOptionDialogControl*>(this));
                // The first page is opened before the loop starts, so the panel already has its
                // content when it is first drawn.
                if (first >= 0)
                    showPage(first);
                AutoPtr<DialogOperation> modal = operation;  // ended (and dropped) inside the loop
                shownModal = host->runModal(*modal);
            }
        }
        // Reached without a host, a view or an operation, or when the host refuses the loop. The
        // isShown() test keeps a page already opened above from getting opened() twice.
        if (!shownModal && first >= 0 && !isShown(first))
            showPage(first);  // headless: opened and closed at once
        // Does nothing when a button already ended the run; otherwise the run ends here as
        // cancelled.
        finish(false);
        // Cleared only after finish(), which still needs the list to close the pages and store the
        // last selected one.
        list = nullptr;
    }

    // IUserOptionDialogControl
    bool isRunning() override { return running; }
    int32 countPages() override { return list ? list->countOptions() : -1; }
    int32 getShownPage() override { return running ? current : -1; }
    IUserOptionList* getShownList() override { return running ? list.get() : nullptr; }

    bool showPage(int32 index) override {
        if (!running || !list || index < 0 || index >= list->countOptions())
            return false;
        IUserOption* option = list->getOption(index);
        if (!option)
            return false;
        // Going back to a page shows it again without a second opened(), so each opened() in a run
        // is matched by one closed() in finish().
        if (!isShown(index)) {
            shown.push_back(index);
            option->opened();
        }
        current = index;
        makePageView(option);
        invalidate();
        return true;
    }

    // Looks at the pages opened so far, not just the current one, so a change made on a page left
    // earlier still enables Apply.
    bool isApplyEnabled() override {
        if (!running)
            return false;
        for (int32 index : shown)
            if (IUserOption* option = list->getOption(index); option && option->needsApply())
                return true;
        return false;
    }

    bool pressButton(int32 button) override {
        if (!running)
            return false;
        switch (button) {
            case kApply:
                if (!isApplyEnabled())
                    return false;
                // Apply keeps the run going. The redraw lets the button turn grey once no page
                // needs applying.
                applyShown();
                invalidate();
                return true;
            case kOkay:
                finish(true);
                return true;
            case kCancel:
                finish(false);
                return true;
            default:
                return false;
        }
    }

    IView* getPageView() override { return pageView.get(); }

    // IViewDelegate
    bool onEvent(GUIEvent& event) override {
        if (event.eventClass == kViewEventClass) {
            if (event.eventType == ViewEvent::kDraw) {
                auto& update = static_cast<UpdateEvent&>(event);
                if (update.port)
                    draw(*update.port);
                // Runs after draw(), so the page's view is painted on top of the panel.
                if (view)
                    view->handleEventDefault(event);  // the page's view
                return true;
            }
            // dropViews() removes the view as well; closing tells that removal from one that came
            // from outside, which has to end the run.
            if (event.eventType == ViewEvent::kRemoved && !closing)
                finish(false);  // taken away by someone else: cancelled
            return view ? view->handleEventDefault(event) : false;
        }
        if (event.eventClass != kMouseEventClass)
            return false;
        auto& mouse = static_cast<MouseEvent&>(event);
        // Checked before the buttons and rows, so the mouse over the page area goes to the page's
        // own view.
        if (pageView && pageView->getSize().pointInside(mouse.where))
            return view->handleEventDefault(event);
        if (mouse.eventType == MouseEvent::kMouseDown) {
            pressed = buttonAt(mouse.where);
        } else if (mouse.eventType == MouseEvent::kMouseUp) {
            // A button acts only if the mouse goes down and up on the same one: down on OK and up
            // on Cancel does nothing. A row needs only the release over it.
            const int32 was = pressed;
            pressed = -1;
            if (was >= 0 && buttonAt(mouse.where) == was)
                pressButton(was);
            else if (const int32 row = rowAt(mouse.where); row >= 0)
                showPage(row);
        }
        return true;  // modal: it takes every mouse event over the host
    }

private:
    Borrowed<IUserOptionList> list;
    bool running = false;
    bool closing = false;
    int32 current = -1;
    std::vector<int32> shown;  // indices of the pages opened so far, in order
    AutoPtr<IView> view;
    AutoPtr<IView> pageView;
    AutoPtr<DialogOperation> operation;
    int32 pressed = -1;

    bool isShown(int32 index) const { return std::find(shown.begin(), shown.end(), index) != shown.end(); }

    // The list's last selected page when it has it, else its first page; -1 when it has none.
    int32 firstPage() {
        const String& last = list->getLastSelected();
        int32 first = -1;
        for (int32 i = 0; i < list->countOptions(); i++)
            if (IUserOption* option = list->getOption(i)) {
                // An empty stored name is skipped, so it can't match an option whose own name is
                // empty.
                if (!last.isEmpty() && option->getName() == last)
                    return i;
                if (first < 0)
                    first = i;
            }
        return first;
    }

    void applyShown() {
        for (int32 index : shown)
            if (IUserOption* option = list->getOption(index); option && option->needsApply())
                option->apply();
    }

    // Ends the run once: applies (OK), closes the shown pages, takes the views away and ends
    // the host's modal loop.
    void finish(bool applying) {
        // The closing flag stops a nested call. Option callbacks and the removal of the view can
        // lead back here while the steps below are still under way.
        if (!running || closing)
            return;
        closing = true;
        AutoPtr<OptionDialog> keep = share(this);
        // Changes are applied before closed(), while the pages are still open.
        if (applying)
            applyShown();
        for (int32 index : shown)
            if (IUserOption* option = list->getOption(index))
                option->closed();
        // The name is stored on Cancel too, so firstPage() returns to this page in the next run.
        if (current >= 0)
            if (IUserOption* option = list->getOption(current))
                list->setLastSelected(option->getName());
        dropViews();
        shown.clear();
        current = -1;
        // Set before the operation ends, so whoever is told of the end finds the dialog no longer
        // running, and a late pressButton() returns false.
        running = false;
        // Moved out of the member first, so the dialog holds no operation by the time the
        // completion handler is called.
        if (AutoPtr<DialogOperation> ending = std::move(operation)) {
            ending->dialog = nullptr;
            ending->end(applying ? IAsyncOperation::kCompleted : IAsyncOperation::kCanceled);
        }
        closing = false;
    }

    bool createView(IView& parent) {
        const Rect area = parent.getSize();
        view = adopt(CreateView(Rect(0, 0, area.getWidth(), area.getHeight())));
        if (!view)
            return false;
        if (auto host = queryInterfacePtr<IViewDelegateHost>(view.get()))
            host->setDelegate(this);
        // The delegate is already set here. If the parent refuses the child, dropViews() takes the
        // delegate back, and run() goes on headless.
        if (!parent.addChild(view.get())) {
            dropViews();
            return false;
        }
        return true;
    }

    // Takes the views away from the inside out: first the page's view, then the dialog's own. Does
    // nothing when there are no views, so a headless run can call it too.
    void dropViews() {
        if (pageView && view)
            view->removeChild(pageView.get());
        pageView = nullptr;
        if (!view)
            return;
        // The member is emptied before the removal, so events sent while the view is taken out
        // find no view and are not passed on to it.
        AutoPtr<IView> dropped = std::move(view);
        if (IView* parent = dropped->getParent())
            parent->removeChild(dropped.get());
        // The view may be held elsewhere and outlive the dialog, so it must not keep the dialog as
        // its delegate.
        if (auto host = queryInterfacePtr<IViewDelegateHost>(dropped.get()))
            host->setDelegate(nullptr);
    }

    void makePageView(IUserOption* option) {
        if (!view)
            return;
        if (pageView) {
            view->removeChild(pageView.get());
            pageView = nullptr;
        }
        // An option that makes no views still counts as shown; its page area just stays empty.
        auto factory = queryInterfacePtr<IViewFactory>(option);
        if (!factory)
            return;
        const Rect area = pageArea();
        pageView = adopt(factory->createView("Options", Variant(), Rect(0, 0, area.getWidth(), area.getHeight())));
        if (!pageView)
            return;
        // The factory gets a rectangle at the origin, which tells it only the size; this call
        // moves the view to its place inside the dialog.
        pageView->setSize(area, false);
        if (!view->addChild(pageView.get()))
            pageView = nullptr;
    }

    // A view of 640 by 480 gives a panel from (16, 16) to (624, 464). In a view too small for the
    // margins, std::max keeps the right and bottom edges from passing the left and top ones.
    Rect panel() {
        const Rect area = view ? view->getSize() : Rect();
        return Rect(kDialogMargin, kDialogMargin, std::max(kDialogMargin, area.getWidth() - kDialogMargin),
                    std::max(kDialogMargin, area.getHeight() - kDialogMargin));
    }

    int32 buttonTop() { return panel().bottom - kDialogPadding - kDialogButtonHeight; }

    // In a 640 by 480 view, the left edge is 16 + 16 + 160 + 16 = 208 and the top is 32. The right
    // edge is 624 - 16 = 608, and the bottom is 404, one padding above the buttons at 420.
    Rect pageArea() {
        const Rect box = panel();
        const int32 left = box.left + kDialogPadding + kDialogListWidth + kDialogPadding;
        return Rect(left, box.top + kDialogPadding, std::max(left, box.right - kDialogPadding),
                    std::max(box.top + kDialogPadding, buttonTop() - kDialogPadding));
    }

    // Buttons are placed from the right edge: in a 640 wide view, button 2 spans 528 to 608,
    // button 1 spans 440 to 520 and button 0 spans 352 to 432.
    Rect buttonRect(int32 button) {
        const int32 right = panel().right - kDialogPadding - (2 - button) * (kDialogButtonWidth + kDialogButtonGap);
        return Rect(right - kDialogButtonWidth, buttonTop(), right, buttonTop() + kDialogButtonHeight);
    }

    // Row 0 runs from 32 to 56 and row 1 from 56 to 80, with no gap between them. draw() and
    // rowAt() both use this, so what is drawn is also what is hit.
    Rect rowRect(int32 row) {
        const Rect box = panel();
        const int32 top = box.top + kDialogPadding + row * kDialogRowHeight;
        return Rect(box.left + kDialogPadding, top, box.left + kDialogPadding + kDialogListWidth, top + kDialogRowHeight);
    }

    int32 buttonAt(const Point& where) {
        for (int32 button = kApply; button <= kCancel; button++)
            if (buttonRect(button).pointInside(where))
                return button;
        return -1;
    }

    int32 rowAt(const Point& where) {
        for (int32 row = 0; list && row < list->countOptions(); row++)
            if (rowRect(row).pointInside(where))
                return row;
        return -1;
    }

    void invalidate() {
        if (view)
            view->invalidate(view->getSize());
    }

    // Paints from back to front: the shade over the whole host area, the panel, the rows, then the
    // buttons.
    void draw(IGraphicsPort& port) {
        const Font font;
        const Rect area = view->getSize();
        port.fillRect(Rect(0, 0, area.getWidth(), area.getHeight()), kAlertShade);
        const Rect box = panel();
        port.fillRect(box, kAlertPanel);
        port.drawRect(box, {kAlertBorder, 1.0f});
        for (int32 row = 0; list && row < list->countOptions(); row++) {
            IUserOption* option = list->getOption(row);
            // An index without an option leaves its row blank, so the rows below keep the places
            // rowAt() expects.
            if (!option)
                continue;
            const Rect rect = rowRect(row);
            if (row == current)
                port.fillRect(rect, kDialogSelection);
            port.drawString(rect, option->getTitle(), font, kAlertText, kAlignLeft | kAlignVCenter);
        }
        const bool applyEnabled = isApplyEnabled();
        for (int32 button = kApply; button <= kCancel; button++) {
            const Rect rect = buttonRect(button);
            port.fillRect(rect, button == kApply && !applyEnabled ? kDialogButtonDisabled : kAlertButton);
            port.drawString(rect, String::fromASCII(kDialogButtonLabels[button]), font, kAlertButtonText, kAlignCenter);
        }
    }
};

tresult OptionDialog::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IUserOptionDialog)
    QUORIX_QUERY_INTERFACE(iid, object, IUserOptionDialogControl)
    QUORIX_QUERY_INTERFACE(iid, object, IViewDelegate)
    return Unknown::queryInterface(iid, object);
}

// Goes through the dialog so that its pages are closed and its views removed. That already ends
// this operation, and the end() below then changes nothing; it counts only when no dialog ended
// it.
void DialogOperation::cancel() {
    if (auto control = queryInterfacePtr<IUserOptionDialogControl>(dialog))
        control->pressButton(IUserOptionDialogControl::kCancel);  // ends this operation
    end(kCanceled);
}

// Initialising this constant registers the class at load time; its value is not used afterwards.
[[maybe_unused]] const bool optionDialogRegistered = registerNewInstanceClass<OptionDialog>(kUserOptionDialogClass);

}  // namespace
}  // namespace Quorix::Gui
