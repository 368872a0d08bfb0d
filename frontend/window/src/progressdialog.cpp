// The progress dialog drawn over the alert host's view from the skin's form "Window/Progress".
#include "tessaly/window/progressdialog.h"

#include "pagecontrol.h"
#include "pageforms.h"
#include "quorix/object/message.h"
#include "quorix/system/service.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace Quorix {

namespace {

constexpr char kProgressForm[] = "Window/Progress";
constexpr int32 kProgressHostMargin = 16;  // around the panel at the least
constexpr int32 kProgressPanelRadius = 8;
constexpr int32 kProgressButtonRadius = 8;

// The form laid out for a panel of that width with the second bar and the buttons shown or not;
// the panel's height is what its shown children ask for. Null without the skin. The height of
// the last shape is kept, so that a dialog drawn again lays out no more.
const SkinLayout* layProgressForm(int32 width, bool secondBar, bool buttons, int32& height) {
    // Holds the inputs of the last measuring and the height it gave. The width starts at -1, which
    // findPart never asks for (it asks for at least 1), so the first call is sure to measure.
    struct Shape {
        int32 width = -1;
        bool secondBar = false, buttons = false;
        int32 height = 0;
    };
    static Shape last;
    const std::initializer_list<std::pair<const char*, bool>> shown = {{"second bar", secondBar},
                                                                       {"buttons", buttons}};
    if (last.width != width || last.secondBar != secondBar || last.buttons != buttons) {
        // The height of 400 is provisional: this pass is read for the children's preferred and
        // minimum heights and the root's margin and spacing, not for its frames.
        const SkinLayout* form = layPageForm(kProgressForm, {0, 0, width, 400}, shown);
        if (!form)
            return nullptr;
        const LayoutNode& root = form->getRoot();
        // Margins above and below, the shown children, and the spacing between them: with a margin
        // of 16, a spacing of 8 and children of 24, 20 and 12 this gives 32 + 56 + 16 = 104. With
        // no shown child the count less one would be negative, hence its floor of 0 below.
        int32 needed = 2 * root.margin;
        int32 count = 0;
        for (const LayoutNode& child : root.children)
            if (!child.hidden) {
                needed += std::max(child.prefSize.height, child.minSize.height);
                count++;
            }
        needed += std::max(0, count - 1) * root.spacing;
        last = {width, secondBar, buttons, needed};
    }
    height = last.height;
    // Laid out at the measured height. The frames are relative to a panel at 0, 0; findPart moves
    // them to the panel's place.
    return layPageForm(kProgressForm, {0, 0, width, height}, shown);
}

}  // namespace

// The view's delegate: hands the view's events to the dialog while it is connected. The view
// holds it; the dialog disconnects it when the view goes, so the view never keeps the dialog.
class ProgressDialog::Delegate : public Unknown, public IViewDelegate {
public:
    explicit Delegate(ProgressDialog& owner) : owner(&owner) {}
    QUORIX_UNKNOWN_FORWARD(Unknown)

    bool onEvent(GUIEvent& event) override { return owner && owner->onEvent(event); }
    // From here on the view's events are reported as not handled. The pointer to the dialog is a
    // plain one, so this must come before the dialog goes.
    void disconnect() { owner = nullptr; }

private:
    ProgressDialog* owner;
};

tresult ProgressDialog::Delegate::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IViewDelegate)
    return Unknown::queryInterface(iid, object);
}

tresult ProgressDialog::Animation::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IIdleTask)
    return owner.queryInterface(iid, object);
}

// The second bar's progress: tells the dialog while the dialog lives (it holds the dialog).
class ProgressDialog::SubProgress : public Object, public IProgressNotify {
public:
    explicit SubProgress(ProgressDialog& owner) : owner(share(&owner)) {}
    // A second bar let go without endProgress ends here, or the dialog would go on counting it as
    // active. The reference to the dialog is dropped after this body, so both calls still reach a
    // live dialog.
    ~SubProgress() override {
        if (began)
            owner->subBegan(false);
        owner->subGone();
    }
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IProgressNotify)
        return Object::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Object)

    void setTitle(const String&) override {}
    void setCancelEnabled(bool) override {}
    void beginProgress() override {
        // A repeated begin must not reach subBegan, which would clear the bar's progress; in the
        // same way endProgress passes on one end for each begin.
        if (!began) {
            began = true;
            owner->subBegan(true);
        }
    }
    void endProgress() override {
        if (began) {
            began = false;
            owner->subBegan(false);
        }
    }
    IProgressNotify* createSubProgress() override { return nullptr; }  // two bars at most
    void setProgressText(const String& text) override { owner->subText(text); }
    void updateProgress(const State& state) override { owner->subProgress(state); }
    bool isCanceled() override { return owner->isCanceled(); }

private:
    AutoPtr<ProgressDialog> owner;
    bool began = false;
};

ProgressDialog::ProgressDialog() = default;

ProgressDialog::~ProgressDialog() {
    animation.stop();
    takeAway();
}

tresult ProgressDialog::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IProgressNotify)
    QUORIX_QUERY_INTERFACE(iid, object, IProgressBars)
    return Object::queryInterface(iid, object);
}

void ProgressDialog::setTitle(const String& value) {
    title = MutableCString(value, Encoding::kUTF8).text();
    changed();
}

void ProgressDialog::setCancelEnabled(bool state) {
    cancelEnabled = state;
    changed();
}

// Builds a view as large as the host's parent view and keeps it once the parent has taken it. A
// failure before that leaves the dialog not shown, so a later call can try again. Title, text and
// bar states set earlier are kept and drawn.
void ProgressDialog::beginProgress() {
    if (view)
        return;  // shown already: one dialog however often it begins
    // Cleared for a new showing, not by a repeated begin, which has returned above: a cancel
    // already made stands.
    canceled = false;
    IAlertHost* host = GetAlertHost();
    IView* parent = host ? host->getAlertParent() : nullptr;
    if (!parent)
        return;  // no window: nothing to show
    look = AlertLook();
    if (auto styled = queryInterfacePtr<IAlertLook>(host))
        styled->getAlertLook(look);
    const Rect area = parent->getSize();
    auto made = adopt(CreateView({0, 0, area.getWidth(), area.getHeight()}));
    auto madeDelegate = adopt(new (std::nothrow) Delegate(*this));
    auto delegateHost = queryInterfacePtr<IViewDelegateHost>(made.get());
    if (!made || !madeDelegate || !delegateHost)
        return;
    delegateHost->setDelegate(madeDelegate.get());
    if (!parent->addChild(made.get())) {
        delegateHost->setDelegate(nullptr);
        madeDelegate->disconnect();
        return;
    }
    view = std::move(made);
    delegate = std::move(madeDelegate);
    shownAt = GetSignalHandler()->getTime();
    phase = 0;
    pressed = -1;
    // Needs the view set: a bar made indeterminate before the dialog was shown starts its sweep
    // here.
    followAnimation();
    changed();
}

void ProgressDialog::endProgress() {
    takeAway();
}

// The members are cleared before the view is removed, and the local reference keeps the view for
// the rest. The removal therefore finds the delegate disconnected and cannot come back into the
// dialog. Without a view there is nothing to remove, so endProgress and the destructor may both
// call this.
void ProgressDialog::takeAway() {
    AutoPtr<IView> shown = view;
    forgetView();
    if (!shown)
        return;
    if (auto host = queryInterfacePtr<IViewDelegateHost>(shown.get()))
        host->setDelegate(nullptr);
    if (IView* parent = shown->getParent())
        parent->removeChild(shown.get());
}

void ProgressDialog::forgetView() {
    if (delegate)
        delegate->disconnect();
    delegate = nullptr;
    view = nullptr;
    pressed = -1;
    followAnimation();
}

// Hands out the second bar with a reference the caller owns; null while one is out or when a
// single bar is allowed.
IProgressNotify* ProgressDialog::createSubProgress() {
    if (maxBars < 2 || subOut)
        return nullptr;
    auto sub = adopt(new SubProgress(*this));
    if (!sub)
        return nullptr;
    subOut = true;
    return static_cast<IProgressNotify*>(sub.detach());
}

void ProgressDialog::setProgressText(const String& value) {
    text = MutableCString(value, Encoding::kUTF8).text();
    changed();
}

void ProgressDialog::updateProgress(const State& state) {
    bars[0].indeterminate = (state.flags & kIndeterminate) != 0;
    // The finite test comes first because clamp lets a NaN through, and drawBar would then have to
    // round it.
    bars[0].value = std::isfinite(state.value) ? std::clamp(state.value, 0., 1.) : 0.;
    followAnimation();
    changed();
}

void ProgressDialog::setBarCount(int32 minimum, int32 maximum) {
    minBars = std::clamp(minimum, 1, 2);
    // A maximum below the minimum is lifted to it: (2, 1) gives two bars at the least and at the
    // most, (0, 5) gives 1 and 2.
    maxBars = std::clamp(std::max(maximum, minimum), 1, 2);
    followAnimation();
    changed();
}

int32 ProgressDialog::countBars() const {
    return subActive && maxBars > 1 ? 2 : minBars;
}

// A begin starts from a fresh bar. An end leaves the last value, which stays in view when the
// minimum is two bars.
void ProgressDialog::subBegan(bool state) {
    subActive = state;
    if (state)
        bars[1] = Bar();
    followAnimation();
    changed();
}

void ProgressDialog::subProgress(const State& state) {
    bars[1].indeterminate = (state.flags & kIndeterminate) != 0;
    bars[1].value = std::isfinite(state.value) ? std::clamp(state.value, 0., 1.) : 0.;
    followAnimation();
    changed();
}

void ProgressDialog::subText(const String& value) {
    setProgressText(value);
}

void ProgressDialog::cancel() {
    if (!cancelEnabled)
        return;
    // The exchange lets one caller see the change from false, so the observers hear of a cancel
    // once for each showing, however often Escape or the button is hit; beginProgress arms it
    // again.
    const bool first = !canceled.exchange(true, std::memory_order_acq_rel);
    changed();
    if (first) {
        AutoPtr<ProgressDialog> keep = share(this);  // an observer may let the dialog go
        signal(Message("cancelButtonHit"));
    }
}

// The whole view, not just the panel: the panel's height depends on the bars and buttons shown,
// and a panel that shrank must be painted over where it stood.
void ProgressDialog::changed() {
    if (view)
        view->invalidate(view->getSize());
}

// Brings the idle task in line with the view and the bars. It starts or stops on a change alone,
// so frequent progress updates do not restart the timer. An indeterminate second bar counts while
// it is shown.
void ProgressDialog::followAnimation() {
    bool sweeping = bars[0].indeterminate || (countBars() > 1 && bars[1].indeterminate);
    if (view && sweeping) {
        if (!animation.isRunning())
            animation.start(kFrameMs);
    } else if (animation.isRunning()) {
        animation.stop();
    }
}

void ProgressDialog::animate() {
    // Taken from the clock rather than counted by frames, so late idle calls do not slow the
    // sweep. A clock that stepped back leaves a negative remainder: -5 becomes kSweepMs - 5, which
    // keeps the phase from 0 to below kSweepMs, as drawBar expects.
    phase = (GetSignalHandler()->getTime() - shownAt) % kSweepMs;
    if (phase < 0)
        phase += kSweepMs;
    for (int32 i = 0; i < countBars(); i++)
        if (bars[i].indeterminate && view)
            view->invalidate(findPart(i == 0 ? "bar" : "second bar"));
}

// The frame of a form part in the view's coordinates, empty without a view, without the skin or
// where the form gives no frame. Drawing and hit testing both go by it, so a button that is not
// drawn cannot be hit.
Rect ProgressDialog::findPart(const std::string& name) const {
    if (!view)
        return {};
    const Rect area = view->getSize();
    // At most 440 wide with the margin kept on both sides: a view 800 wide gives 440 at left 180,
    // one 400 wide gives 368 at left 16.
    const int32 width = std::max(1, std::min(area.getWidth() - 2 * kProgressHostMargin, 440));
    int32 height = 0;
    const SkinLayout* form = layProgressForm(width, countBars() > 1, cancelEnabled, height);
    if (!form)
        return {};
    const int32 left = (area.getWidth() - width) / 2, top = std::max(0, (area.getHeight() - height) / 2);
    Rect frame = name == "panel" ? Rect(0, 0, width, height) : form->frameOf(name);
    if (frame.isEmpty())
        return {};
    frame.offset(left, top);
    return frame;
}

void ProgressDialog::drawBar(IGraphicsPort& port, const Rect& rect, const Bar& bar) const {
    const int32 radius = rect.getHeight() / 2;
    port.fillRoundRect(rect, radius, radius, look.border);
    const int32 width = rect.getWidth();
    Rect fill = rect;
    if (bar.indeterminate) {
        // A quarter of the bar going to and fro.
        const int32 piece = std::max(rect.getHeight(), width / 4);
        const int64 half = kSweepMs / 2;
        // Up over the first half of the sweep and down over the second. For a bar 400 wide and 8
        // high the piece is 100; a quarter into the sweep it starts at 300 / 2 = 150.
        const int64 along = phase < half ? phase : kSweepMs - phase;
        fill.left = rect.left + int32((width - piece) * along / half);
        fill.right = fill.left + piece;
    } else {
        fill.right = rect.left + int32(std::lround(width * bar.value));
        if (fill.right <= fill.left)
            return;
    }
    port.fillRoundRect(fill, radius, radius, look.button);
}

void ProgressDialog::draw(IGraphicsPort& port) {
    // The host's look as it stands (the scheme may have changed since it was shown).
    if (auto styled = queryInterfacePtr<IAlertLook>(GetAlertHost()))
        styled->getAlertLook(look);
    const Rect area = view->getSize();
    port.fillRect({0, 0, area.getWidth(), area.getHeight()}, look.shade);
    const Rect panel = findPart("panel");
    if (panel.isEmpty())
        return;  // no skin
    port.fillRoundRect(panel, kProgressPanelRadius, kProgressPanelRadius, look.panel);
    port.drawRoundRect(panel, kProgressPanelRadius, kProgressPanelRadius, {look.border, 1.0f});
    const float size = look.fontSize > 0 ? look.fontSize : 16;
    if (const Rect rect = findPart("title"); !rect.isEmpty())
        drawFitted(port, rect, title, fontOf(size + 2, Font::kBold), look.text, kAlignLeft | kAlignVCenter);
    if (const Rect rect = findPart("text"); !rect.isEmpty())
        drawFitted(port, rect, text, fontOf(size), look.text, kAlignLeft | kAlignVCenter);
    for (int32 i = 0; i < countBars(); i++)
        if (const Rect rect = findPart(i == 0 ? "bar" : "second bar"); !rect.isEmpty())
            drawBar(port, rect, bars[i]);
    if (const Rect rect = findPart("cancel"); !rect.isEmpty()) {
        // After a cancel the button keeps its pressed look until the dialog ends or is shown anew,
        // so the user sees that the press was taken.
        port.fillRoundRect(rect, kProgressButtonRadius, kProgressButtonRadius,
                           pressed == 0 || isCanceled() ? look.buttonPressed : look.button);
        drawFitted(port, rect, pageFormTitle(kProgressForm, "cancel", "Cancel"), fontOf(size), look.buttonText,
                   kAlignCenter);
    }
}

bool ProgressDialog::onEvent(GUIEvent& event) {
    if (event.eventClass == kViewEventClass) {
        if (event.eventType == ViewEvent::kDraw) {
            auto& update = static_cast<UpdateEvent&>(event);
            if (update.port)
                draw(*update.port);
            return true;
        }
        if (event.eventType == ViewEvent::kRemoved && view)
            forgetView();  // taken away by someone else (the page went): shown no more
        return event.eventType != ViewEvent::kViewEvent1;
    }
    if (event.eventClass == kKeyEventClass) {
        // Modal: every key is the dialog's; Escape is Cancel.
        auto& key = static_cast<KeyEvent&>(event);
        if (key.eventType == KeyEvent::kKeyDown && key.character == 27)
            cancel();
        return true;
    }
    if (event.eventClass != kMouseEventClass)
        return false;
    // Modal: every press over the page is the dialog's.
    auto& mouse = static_cast<MouseEvent&>(event);
    const Rect button = findPart("cancel");
    const bool onButton = !button.isEmpty() && button.pointInside(mouse.where);
    if (mouse.eventType == MouseEvent::kMouseDown) {
        pressed = onButton ? 0 : -1;
        if (onButton)
            changed();
    } else if (mouse.eventType == MouseEvent::kMouseUp) {
        // A cancel needs both the press and the release on the button; sliding off before the
        // release drops it.
        const bool hit = pressed == 0 && onButton;
        pressed = -1;
        changed();
        if (hit)
            cancel();  // last: its observers may end the dialog and let it go
    }
    return true;
}

// Brings the dialog in line with the page: shown while the page has progress and its connection
// stands, taken away otherwise. Called again in the same state it changes nothing, since the title
// is compared before it is set.
void HostProgress::follow(const HostPageModel& page) {
    const std::string& hostTitle = page.title;
    if (!page.progress || page.connectionLost) {
        takeAway();
        return;
    }
    if (dialog) {
        if (dialog->getTitle() != hostTitle)
            dialog->setTitle(String::fromUTF8(hostTitle.c_str()));
        if (!dialog->isShown())
            dialog->beginProgress();  // its view went with the page's overlays
        return;
    }
    dialog = adopt(new ProgressDialog);
    if (!dialog)
        return;
    dialog->setTitle(String::fromUTF8(hostTitle.c_str()));
    dialog->setProgressText(String::fromUTF8(kText));
    dialog->setCancelEnabled(false);
    dialog->updateProgress({0., IProgressNotify::kIndeterminate});
    dialog->beginProgress();
}

void HostProgress::takeAway() {
    // The member is emptied before endProgress runs, so a call coming back during it finds no
    // dialog.
    if (AutoPtr<ProgressDialog> shown = std::move(dialog))
        shown->endProgress();
}

namespace {

// The program's progress display for the plug-in manager: a new dialog each time.
class ProgressDialogFactory : public System::StaticService<IObjectFactory> {
public:
    tresult createInstance(const UID& classID, const UID& iid, void** object) override {
        if (classID != kProgressNotificationClass)
            return kClassNotRegistered;
        auto made = adopt(new ProgressDialog);
        if (!made)
            return kOutOfMemory;
        return made->queryInterface(iid, object);
    }
};

[[maybe_unused]] const bool progressDialogRegistered = [] {
    static auto* factory = new ProgressDialogFactory;  // lives as long as the process
    GetPlugInManager()->registerFactory(factory);
    return true;
}();

}  // namespace

}  // namespace Quorix
