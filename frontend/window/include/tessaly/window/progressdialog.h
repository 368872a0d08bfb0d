// The progress dialog over the window's page, laid out by the skin's form "Window/Progress":
// a title, the current step's text (cut with "…"), one or two bars and a Cancel button.
//
// It is the program's progress display: ActionJournal::createProgressNotification (the class
// kProgressNotificationClass of the plug-in manager) makes one. beginProgress shows it over
// the alert host's view, in the host's alert look; endProgress takes it away. Without an alert
// host (the console) it shows nothing and still reports what it was told. Cancel (the button,
// or Escape) sets isCanceled and signals "cancelButtonHit" to the dialog's observers.
//
// An indeterminate bar sweeps to and fro while the dialog is shown, driven by an idle timer on
// the signal handler's clock; no timer runs while it is hidden or every bar has a value.
//
//     AutoPtr<IProgressNotify> progress = ActionJournal::createProgressNotification();
//     progress->setTitle(title);
//     progress->beginProgress();
//     progress->updateProgress({0.5, 0});
//     if (progress->isCanceled()) ...
//     progress->endProgress();
#pragma once

#include "quorix/actions/actionjournal.h"
#include "quorix/gui/alert.h"
#include "quorix/gui/idletimer.h"
#include "quorix/gui/view.h"
#include "tessaly/pages/pagemodels.h"

#include <atomic>
#include <string>

namespace Quorix {

class ProgressDialog : public Object, public IProgressNotify, public IProgressBars {
public:
    ProgressDialog();
    ~ProgressDialog() override;
    ProgressDialog(const ProgressDialog&) = delete;
    ProgressDialog& operator=(const ProgressDialog&) = delete;

    // IUnknown: IProgressNotify and IProgressBars, then the interfaces of Object.
    QUORIX_UNKNOWN_FORWARD(Object)

    // IProgressNotify
    void setTitle(const String& title) override;
    void setCancelEnabled(bool state) override;
    void beginProgress() override;
    void endProgress() override;
    // The second bar's progress (one reference), while the dialog may show two bars; null when
    // it shows one at most, or a nested progress is out already.
    IProgressNotify* createSubProgress() override;
    void setProgressText(const String& text) override;
    void updateProgress(const State& state) override;
    // Also from another thread (a search asks between its steps); the rest on the GUI thread.
    bool isCanceled() override { return canceled.load(std::memory_order_acquire); }

    // IProgressBars: each count is taken to 1 or 2.
    void setBarCount(int32 minimum, int32 maximum) override;

    // What the dialog shows.
    struct Bar {
        double value = 0;  // 0 to 1
        bool indeterminate = false;
    };
    bool isShown() const { return view.get() != nullptr; }
    const std::string& getTitle() const { return title; }
    const std::string& getText() const { return text; }
    bool isCancelEnabled() const { return cancelEnabled; }
    int32 countBars() const;
    const Bar& getBar(int32 index) const { return bars[index > 0 ? 1 : 0]; }
    bool isAnimating() const { return animation.isRunning(); }

    // Where the parts lie while shown (the alert host's coordinates): "panel", "title", "text",
    // "bar", "second bar", "cancel"; empty when not shown.
    Rect findPart(const std::string& name) const;

    // How long one sweep of an indeterminate bar takes, to and fro, and its frame interval.
    static constexpr int64 kSweepMs = 1600;
    static constexpr int64 kFrameMs = 40;

private:
    class Delegate;
    class Animation : public IdleTimer {
    public:
        explicit Animation(ProgressDialog& owner) : owner(owner) {}
        void onTimer() override { owner.animate(); }
        tresult queryInterface(const UID& iid, void** object) override;
        uint32 retain() override { return owner.retain(); }
        uint32 release() override { return owner.release(); }

    private:
        ProgressDialog& owner;
    };
    class SubProgress;  // the second bar's progress

    std::string title, text;
    bool cancelEnabled = true;
    std::atomic<bool> canceled{false};
    int32 minBars = 1, maxBars = 2;
    bool subActive = false;  // the nested progress runs: its bar shows
    bool subOut = false;     // a nested progress is out
    Bar bars[2];
    AutoPtr<IView> view;          // while shown
    AutoPtr<Delegate> delegate;   // the view's; disconnected when the view goes
    AlertLook look;               // the host's, taken when shown
    int32 pressed = -1;           // 0: Cancel is held
    int64 shownAt = 0;
    int64 phase = 0;              // ms into the sweep
    Animation animation{*this};

    bool onEvent(GUIEvent& event);
    void draw(IGraphicsPort& port);
    void drawBar(IGraphicsPort& port, const Rect& rect, const Bar& bar) const;
    void cancel();
    void changed();
    void followAnimation();
    void animate();
    void takeAway();
    void forgetView();
    void subBegan(bool state);
    void subGone() { subOut = false; }
    void subProgress(const State& state);
    void subText(const String& text);
};

// The host's long operation ("BeginProgress" to "EndProgress") as the progress dialog over the
// host's page: indeterminate and without Cancel (the host's operation cannot be cancelled),
// titled with the host's name. One dialog however often the host begins; it goes when the host
// ends, when the connection to the host is lost (the host's word on its work is stale then, and
// the page's Back must be reachable), or with the page.
//
//     HostProgress hostProgress;
//     hostProgress.follow(model);  // at every refresh of the host page
//     hostProgress.takeAway();     // the host page goes
class HostProgress {
public:
    HostProgress() = default;
    ~HostProgress() { takeAway(); }
    HostProgress(const HostProgress&) = delete;
    HostProgress& operator=(const HostProgress&) = delete;

    void follow(const HostPageModel& page);
    void takeAway();
    // The dialog while the host works; null otherwise.
    ProgressDialog* getDialog() const { return dialog.get(); }

    // The line under the title.
    static constexpr char kText[] = "The host is working\xE2\x80\xA6";

private:
    AutoPtr<ProgressDialog> dialog;
};

}  // namespace Quorix
