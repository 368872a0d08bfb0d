// The host page's song strip: the song of the host's arrangement on a time line with its ruler
// (bars and beats, or seconds, as the transport's display shows the position), the loop range
// and the song position under the middle, in a scroll view that keeps the position there. A
// drag of the scroll view scrolls the song beneath the position (and settles snapped), the wheel
// or a pinch zooms, a double tap zooms to the default, a tap locates (to the nearest bar while
// snapping is on) once the double-tap time has passed without a second press. Snapping is the arrangement's snapper: "snap" switches it, "snap base" opens the snap
// menu (form "Window/SnapMenu") with the snapper's bases and switches and the quantize file.
#include "tessaly/window/pageviews.h"

#include "pagecontrol.h"
#include "pageforms.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>

#include "quorix/component/component.h"
#include "quorix/gui/alert.h"
#include "quorix/gui/fileselector.h"
#include "quorix/gui/scrollview.h"
#include "quorix/object/message.h"
#include "quorix/object/signals.h"
#include "quorix/music/mediatimeparams.h"
#include "quorix/params/parammenu.h"
#include "tessaly/show/arrangementcomponent.h"
#include "tessaly/views/timeline/songstrip.h"
#include "tessaly/views/timeline/timeruler.h"

namespace Quorix {

namespace {

Tessaly::ArrangementComponent* songStripArrangement(Component* panel) {
    return panel ? dynamic_cast<Tessaly::ArrangementComponent*>(
                       panel->findChildComponent(String::fromASCII(Tessaly::ArrangementComponent::kName)))
                 : nullptr;
}

// The format the transport shows the position in first: the ruler follows it.
TimeFormat songStripFormat(Component* panel) {
    Component* transport = panel ? panel->findChildComponent(String::fromASCII("transport")) : nullptr;
    IParameter* parameter = transport ? transport->findParameter("primaryMediaTime") : nullptr;
    auto* primary = parameter ? nativeCast<MediaTimeParam>(parameter) : nullptr;
    return primary && primary->getTime().getFormat() == TimeFormats::kMusical ? TimeFormats::kMusical
                                                                              : TimeFormats::kSeconds;
}

AutoPtr<IVisualStyle> songStripStyle(const PageTheme& theme) {
    auto style = adopt(CreateVisualStyle(CString("HostSongStrip")));
    style->setColor(CString("backcolor"), theme.row);
    style->setColor(CString("backcolor.out"), theme.background);
    style->setColor(CString("loopActive"), theme.accent);
    style->setColor(CString("loopOff"), theme.track);
    style->setColor(CString("marker"), theme.soloOn);
    return style;
}

AutoPtr<IVisualStyle> songRulerStyle(const PageTheme& theme) {
    auto style = adopt(CreateVisualStyle(CString("HostSongRuler")));
    style->setColor(CString("normal"), theme.dimText);
    style->setColor(CString("thick"), theme.text);
    style->setColor(CString("textthick"), theme.text);
    style->setColor(CString("textcolor"), theme.dimText);
    style->setFont(CString("thick"), Font{String(), 11.f, Font::kNormal});
    style->setFont(CString("textfont"), Font{String(), 10.f, Font::kNormal});
    style->setMetric(CString("textgap"), 2.f);
    style->setMetric(CString("lineheight2"), 8.f);
    return style;
}

constexpr char kSongStripTapDue[] = "songStripTapDue";
constexpr char kSnapMenuForm[] = "Window/SnapMenu";

std::string snapMenuText(const String& text) {
    return MutableCString(text, Encoding::kUTF8).text();
}

}  // namespace

// Runs a tap's locate when the double-tap time is over.
class SongStripTapTimer : public Object {
public:
    explicit SongStripTapTimer(std::function<void()> due) : due(std::move(due)) {}
    ~SongStripTapTimer() override { cancel(); }
    void schedule(int32 delay) {
        cancel();
        postMessage(asObserver(), adopt<IMessage>(new Message(CString(kSongStripTapDue))), delay);
    }
    void cancel() { GetSignalHandler()->cancelMessages(asObserver()); }
    void notify(ISubject* subject, const IMessage& message) override {
        if (!subject && isMessageID(message, kSongStripTapDue) && due)
            due();
    }

private:
    std::function<void()> due;
};

struct PageContent::HostSongStrip {
    ~HostSongStrip() { detachSongStrip(); }
    // The strip leaves its scroll view (and stops following it) before its model goes.
    void detachSongStrip() {
        if (auto scroll = getScrollView(scroller.get()))
            scroll->setClient(nullptr);
    }

    AutoPtr<Tessaly::ArrangementComponent> arrangement;  // the shown host's
    Tessaly::SongStripModel model;
    AutoPtr<IView> view;  // made with the page
    Tessaly::SongStripView* strip = nullptr;  // the view's delegate
    // The scroll view over the control that holds the strip's view: its drags move the song
    // position, its position keeps the song position under the middle.
    AutoPtr<IView> scroller;
    // The press on the strip, from the press to the release.
    Point pressed;
    bool pressing = false, moved = false;
    bool pinching = false;  // a pinch began over the strip
    // A tap whose locate waits out the double-tap time: where it was, where the song's content
    // began then (the song moves under a playing position) and when it was released.
    AutoPtr<SongStripTapTimer> tapTimer;
    bool tapPending = false;
    Point tapPoint;
    int32 tapContentLeft = 0;
    int64 tapTime = 0;
    // The snap menu while it is open: the snapper's menu of its bases and switches.
    AutoPtr<IParamMenu> snapMenu;
    // The alert that tells why a quantize file was refused, while it is shown.
    AutoPtr<IAlert> alert;
    AutoPtr<IAsyncOperation> alertAnswer;
};

void PageContent::HostSongStripDeleter::operator()(HostSongStrip* strip) const {
    delete strip;
}

Rect PageLayout::songStrip(const Rect& page, const HostPageParts& parts) {
    return hostPageFrame(page, "song strip", parts);
}

const Tessaly::TimeLine* PageContent::getSongTimeLine() const {
    return songStrip && songStrip->strip ? songStrip->model.timeLine.get() : nullptr;
}

Tessaly::TimeSnapper* PageContent::getSongSnapper() const {
    return songStrip && songStrip->strip ? songStrip->model.snapper.get() : nullptr;
}

void PageContent::buildSongStrip(const Rect& frame) {
    Tessaly::ArrangementComponent* arrangement = songStripArrangement(getPanel());
    if (!arrangement || frame.isEmpty()) {
        if (songStrip)
            songStrip->strip = nullptr;
        return;
    }
    if (!songStrip || songStrip->arrangement.get() != arrangement) {
        songStrip.reset(new HostSongStrip);
        songStrip->arrangement = share(arrangement);
        Tessaly::SongStripModel& model = songStrip->model;
        // The arrangement's own time line: its zoom is kept in the user settings across restarts.
        model.timeLine = share(&arrangement->getTimeLine());
        // The arrangement's snapper, which the song bar's controls set: a drag settles on the
        // nearest position of its base (bars to begin with), a tap locates to the nearest bar
        // while snapping is on.
        model.snapper = share(&arrangement->getSnapper());
        model.snapper->setSnapBase(Tessaly::TimeSnapper::kBar);
        model.position = MediaTime(&arrangement->getTimeContext(), TimeFormats::kSeconds, 0.0);
        // Hosts move their position on the scrubbing locate; the plain position kind is what
        // they report.
        model.onLocate = [this](const MediaTime& time) {
            if (!songStrip || !songStrip->arrangement)
                return;
            Tessaly::ArrangementTimeModel& timeModel = songStrip->arrangement->getTimeModel();
            MediaTime located(&songStrip->arrangement->getTimeContext(), TimeFormats::kSeconds, 0.0);
            located.assign(time);
            const bool scrubbing = timeModel.isScrubbing();
            timeModel.setScrubbing(true);
            timeModel.locate(located);
            timeModel.setScrubbing(scrubbing);
        };
        songStrip->tapTimer = adopt(new SongStripTapTimer([this] { takePendingSongTap(); }));
    }
    HostSongStrip& state = *songStrip;
    state.detachSongStrip();
    const Rect size(0, 0, frame.getWidth(), frame.getHeight());
    state.strip = new Tessaly::SongStripView(size, state.model);
    state.view = state.strip->takeView();
    // Read by the strip when it enters the scroll view.
    state.view->setVisualStyle(songStripStyle(theme).get());
    state.strip->setRulerStyle(songRulerStyle(theme).get());
    state.pressing = false;

    PageControl& control = addControl("song strip", frame);
    state.scroller = adopt(CreateScrollView(size));
    fillSongStrip();
    if (!state.scroller || !control.getView()->addChild(state.scroller.get()) ||
        !getScrollView(state.scroller.get())->setClient(state.view.get())) {
        state.strip = nullptr;
        return;
    }
    Tessaly::SongStripView* strip = state.strip;
    control.painter = [scroller = state.scroller](IGraphicsPort& port, const Rect& bounds) {
        UpdateEvent event(&port, &bounds);
        scroller->sendEvent(event);
    };
    control.changed = [this](const HostPageModel& before) {
        return before.primaryPosition != hostModel.primaryPosition ||
               before.secondaryPosition != hostModel.secondaryPosition;
    };
    control.mouse = [this, strip](const MouseEvent& event, const Rect&) {
        HostSongStrip& state = *songStrip;
        if (event.eventType == MouseEvent::kMouseDown) {
            // A second press near a tap within the double-tap time (the window's presses all
            // come as single clicks) is a double tap: no locate, only the zoom.
            const int64 now = GetSignalHandler()->getTime();
            const bool second =
                event.clickCount == 2 ||
                (state.tapPending && now - state.tapTime <= kDoubleTapTime &&
                 std::abs(event.where.x - state.tapPoint.x) <= 2 * Tessaly::TimeLineOverviewBase::kTapSlop &&
                 std::abs(event.where.y - state.tapPoint.y) <= 2 * Tessaly::TimeLineOverviewBase::kTapSlop);
            if (second) {
                state.tapPending = false;
                state.tapTimer->cancel();
                strip->doubleTap();
                state.pressing = false;
                invalidateSongStrip();
                return;
            }
            takePendingSongTap();
            state.pressed = event.where;
            state.pressing = true;
            state.moved = false;
            // A drag is the scroll view's: it moves the song beneath the position.
            MouseEvent press = event;
            state.scroller->sendEvent(press);
        } else if (event.eventType == MouseEvent::kMouseMove && state.pressing) {
            const int32 dx = event.where.x - state.pressed.x;
            state.moved = state.moved || std::abs(dx) >= Tessaly::TimeLineOverviewBase::kTapSlop ||
                          std::abs(event.where.y - state.pressed.y) >= Tessaly::TimeLineOverviewBase::kTapSlop;
            if (state.moved) {
                MouseEvent move = event;
                state.scroller->sendEvent(move);
            }
        } else if (event.eventType == MouseEvent::kMouseUp && state.pressing) {
            state.pressing = false;
            MouseEvent up = event;
            state.scroller->sendEvent(up);  // a drag ends, settling snapped
            if (!state.moved) {
                state.tapPending = true;
                state.tapPoint = state.pressed;
                // Where the song's content began in the strip's place.
                state.tapContentLeft = strip->getContentRect().left + state.view->getSize().left;
                state.tapTime = GetSignalHandler()->getTime();
                state.tapTimer->schedule(kDoubleTapTime);
            }
        } else {
            return;
        }
        invalidateSongStrip();
    };
    buildSnapControls();
}

void PageContent::buildSnapControls() {
    Tessaly::TimeSnapper* snapper = songStrip ? songStrip->model.snapper.get() : nullptr;
    if (!snapper)
        return;
    const auto invalidateSnapControls = [this] {
        for (const AutoPtr<PageControl>& control : controls)
            if (control->getName() == "snap" || control->getName() == "snap base")
                if (IView* view = control->getView())
                    view->invalidate(Rect(0, 0, view->getSize().getWidth(), view->getSize().getHeight()));
    };
    if (const Rect frame = hostPageFrame(pageRect, "snap"); !frame.isEmpty()) {
        PageControl& snap = addControl("snap", frame);
        snap.painter = [this, snapper, title = pageFormTitle(hostPageForm(pageRect), "snap", "Snap")](
                           IGraphicsPort& port, const Rect& bounds) {
            paintButton(port, bounds, title.c_str(), snapper->isSnapEnabled());
        };
        snap.changed = [](const HostPageModel&) { return false; };
        snap.mouse = [snapper, invalidateSnapControls](const MouseEvent& event, const Rect& bounds) {
            if (event.eventType != MouseEvent::kMouseUp || !bounds.pointInside(event.where))
                return;
            snapper->setSnapEnabled(!snapper->isSnapEnabled());
            invalidateSnapControls();
        };
    }
    if (const Rect frame = hostPageFrame(pageRect, "snap base"); !frame.isEmpty()) {
        PageControl& base = addControl("snap base", frame);
        // The base chosen, as the snapper's menu names it, and the mark of a menu.
        base.painter = [this, snapper](IGraphicsPort& port, const Rect& bounds) {
            String title;
            if (auto* list = snapper->getParameters().findParameter(CString("snapBase")))
                list->toString(title);
            paintButton(port, bounds, (snapMenuText(title) + " \xE2\x96\xBE").c_str(), songStrip && songStrip->snapMenu);
        };
        base.changed = [](const HostPageModel&) { return false; };
        base.mouse = [this](const MouseEvent& event, const Rect& bounds) {
            if (event.eventType != MouseEvent::kMouseUp || !bounds.pointInside(event.where) || !songStrip)
                return;
            openSnapMenu(!songStrip->snapMenu);
        };
    }
}

void PageContent::openSnapMenu(bool open) {
    if (!songStrip || bool(songStrip->snapMenu) == open)
        return;
    songStrip->snapMenu = nullptr;
    if (open && songStrip->model.snapper) {
        auto menu = createPlugInInstance<IParamMenu>(MenuClassID::kParamMenu);
        if (!menu)
            return;
        menu->setParameter(songStrip->model.snapper->getParameters().findParameter(CString("snapBase")));
        songStrip->snapMenu = menu;
    }
    rebuild();
}

bool PageContent::isSnapMenuShown() const {
    return songStrip && songStrip->snapMenu;
}

void PageContent::buildSnapMenu() {
    if (!songStrip || !songStrip->snapMenu)
        return;
    const Rect button = findControl("snap base");
    IMenu* menu = songStrip->snapMenu->getMenu(0);
    const SkinLayout* form = layPageForm(kSnapMenuForm, {0, 0, 1, 1});
    if (button.isEmpty() || !menu || !form) {
        songStrip->snapMenu = nullptr;
        return;
    }
    // The form's size, under the button and at its right edge (over it where the page ends),
    // inside the page.
    const LayoutSize size = form->getRoot().prefSize;
    const int32 width = std::min(size.width, pageRect.getWidth());
    const int32 height = std::min(size.height, pageRect.getHeight());
    const int32 left = std::clamp(button.right - width, pageRect.left, pageRect.right - width);
    int32 top = button.bottom;
    if (top + height > pageRect.bottom)
        top = std::max(pageRect.top, std::min(button.top, pageRect.bottom) - height);
    const Rect box{left, top, left + width, top + height};
    const auto close = [this] { openSnapMenu(false); };
    // The shade takes the presses beside the menu: a tap there closes it.
    PageControl& shade = addControl("snap menu shade", pageRect);
    shade.changed = [](const HostPageModel&) { return false; };
    shade.mouse = [close](const MouseEvent& event, const Rect&) {
        if (event.eventType == MouseEvent::kMouseUp)
            close();  // the last the handler does: its control goes
    };
    PageControl& back = addControl("snap menu", box);
    Button& panel = back.drawWith<Button>(controlStyle(kPanelStyle));
    back.painter = [&panel](IGraphicsPort& port, const Rect& bounds) { panel.draw(port, bounds); };
    back.changed = [](const HostPageModel&) { return false; };
    back.mouse = [](const MouseEvent&, const Rect&) {};
    const Rect local(0, 0, box.getWidth(), box.getHeight());
    for (int32 i = 0; i < menu->countItems(); i++) {
        const std::string name = "snap menu " + std::to_string(i + 1);
        Rect row = pageFormFrame(kSnapMenuForm, local, name);
        if (row.isEmpty())
            continue;
        row.offset(box.left, box.top);
        MenuItem item;
        menu->getItem(item, i);
        PageControl& control = addControl(name, row);
        control.changed = [](const HostPageModel&) { return false; };
        if (item.flags & MenuItem::kSeparator) {
            control.painter = [this](IGraphicsPort& port, const Rect& bounds) {
                const int32 middle = bounds.getHeight() / 2;
                port.drawLine({8, middle}, {bounds.right - 8, middle}, Pen{theme.dimText, 1.0f});
            };
            control.mouse = [](const MouseEvent&, const Rect&) {};
            continue;
        }
        const bool checked = (item.flags & MenuItem::kChecked) != 0;
        control.painter = [this, label = snapMenuText(item.title), checked](IGraphicsPort& port, const Rect& bounds) {
            paintButton(port, bounds, label.c_str(), checked);
        };
        control.mouse = [this, i](const MouseEvent& event, const Rect& bounds) {
            if (event.eventType != MouseEvent::kMouseUp || !bounds.pointInside(event.where) || !songStrip ||
                !songStrip->snapMenu)
                return;
            AutoPtr<IParamMenu> chosen = songStrip->snapMenu;
            if (IMenu* items = chosen->getMenu(0))
                items->invokeItem(i);
            openSnapMenu(false);  // the last the handler does: its control goes
        };
    }
    Rect file = pageFormFrame(kSnapMenuForm, local, "quantize file");
    if (!file.isEmpty()) {
        file.offset(box.left, box.top);
        PageControl& control = addControl("quantize file", file);
        control.changed = [](const HostPageModel&) { return false; };
        control.painter = [this, title = pageFormTitle(kSnapMenuForm, "quantize file", "Quantize File...")](
                              IGraphicsPort& port, const Rect& bounds) { paintButton(port, bounds, title.c_str(), false); };
        control.mouse = [this](const MouseEvent& event, const Rect& bounds) {
            if (event.eventType != MouseEvent::kMouseUp || !bounds.pointInside(event.where))
                return;
            openSnapMenu(false);
            chooseQuantizeFile();
        };
    }
}

void PageContent::chooseQuantizeFile() {
    if (!songStrip || !songStrip->model.snapper)
        return;
    auto dialog = createPlugInInstance<IFileSelector>(kFileSelectorClass);
    if (!dialog)
        return;
    dialog->addFilter(Tessaly::QuantizeGrid::getFileType());
    if (!dialog->run(IFileSelector::kOpenFile, String::fromASCII("Quantize File"), nullptr, 0) || !dialog->getPath(0) ||
        !songStrip)
        return;
    auto grid = adopt(new Tessaly::QuantizeGrid);
    if (grid->loadFromFile(*dialog->getPath(0))) {
        // The grid snaps from now on: the Quantize base is chosen with it.
        songStrip->model.snapper->setQuantizeGrid(grid.get());
        songStrip->model.snapper->setSnapBase(Tessaly::TimeSnapper::kQuantize);
        rebuild();
        return;
    }
    String name;
    dialog->getPath(0)->getName(name, true);
    const Error& error = grid->getLoadError();
    String text = String::fromASCII("The quantize file \"");
    text.append(name);
    text.appendASCII("\" was not taken: ");
    if (error.failed())
        text.append(error.message);
    else
        text.appendASCII("it cannot be opened.");
    void* made = nullptr;
    if (GetPlugInManager()->createInstance(kAlertClass, IAlert::iid, &made) != kResultOk || !made)
        return;
    songStrip->alert = adopt(static_cast<IAlert*>(made));
    songStrip->alert->setMessage(text, IAlert::kError);
    songStrip->alertAnswer = adopt(songStrip->alert->runAsync());
}

void PageContent::takePendingSongTap() {
    if (!songStrip || !std::exchange(songStrip->tapPending, false))
        return;
    HostSongStrip& state = *songStrip;
    state.tapTimer->cancel();
    if (!state.strip)
        return;
    // The time that was under the finger, wherever the song has moved since (in the strip's
    // view, which the scroll view moves).
    const Point where(state.tapPoint.x - state.tapContentLeft + state.strip->getContentRect().left, state.tapPoint.y);
    state.strip->tap(where);
    invalidateSongStrip();
}

void PageContent::invalidateSongStrip() {
    // A zoom or a locate shows at once: the strip's size and the song position under the
    // middle (the posted update follows).
    if (songStrip && songStrip->strip && !songStrip->strip->isUserScrolling()) {
        songStrip->strip->updateSize();
        songStrip->strip->updateScrollPosition();
    }
    for (const AutoPtr<PageControl>& control : controls)
        if (control->getName() == "song strip")
            if (IView* view = control->getView())
                view->invalidate(Rect(0, 0, view->getSize().getWidth(), view->getSize().getHeight()));
}

void PageContent::fillSongStrip() {
    if (!songStrip || !songStrip->strip || !songStrip->arrangement)
        return;
    HostSongStrip& state = *songStrip;
    Tessaly::ArrangementComponent& arrangement = *state.arrangement;
    const Tessaly::ArrangementTimeModel& time = arrangement.getTimeModel();
    const Tessaly::DAWDataModel& lists = arrangement.getDataModel();
    Tessaly::SongStripModel& model = state.model;
    // While a drag scrolls, the strip shows where the finger put the song.
    if (!state.strip->isScrolling())
        model.position.assign(time.getCursor());
    double end = std::max(lists.getSongEnd(), model.position.getSeconds());
    for (int32 i = 0; i < lists.getArranger().getCount(); i++)
        end = std::max(end, lists.getArranger().at(i).end);
    model.endSeconds = end;
    const int32 width = state.scroller ? std::max(1, state.scroller->getSize().getWidth()) : 1;
    // Room for the song beside the position at any zoom down to the whole song in half the
    // strip.
    model.timeLine->setLength(2.0 * (std::max(end, 1.0) + 1.0));
    model.timeLine->setPixelWidth(width);
    Tessaly::TimeRuler& ruler = model.timeLine->getRuler();
    const TimeFormat format = songStripFormat(getPanel());
    if (ruler.getFormat() != format)
        ruler.setFormat(format);
    Tessaly::LoopState& loop = ruler.getLoop();
    loop.loopStart = time.getLoopStart().getSeconds();
    loop.loopEnd = time.getLoopEnd().getSeconds();
    loop.loopActive = time.isLoopEnabled();
    if (!state.strip->isUserScrolling()) {
        state.strip->updateSize();
        state.strip->updateScrollPosition();
    }
}

bool PageContent::songStripWheel(const MouseWheelEvent& event) {
    if (!songStrip || !songStrip->strip)
        return false;
    const Rect frame = findControl("song strip");
    if (!frame.pointInside(event.where))
        return false;
    // Over the strip the wheel only zooms: up (or a pinch's spreading) zooms in.
    songStrip->strip->wheel(-event.deltaY, event.keys | kCommand, false);
    invalidateSongStrip();
    return true;
}

bool PageContent::handlePinch(const Point& where, double scale, bool begin) {
    if (!hostShown || getOverlay() || !songStrip || !songStrip->strip)
        return false;
    if (begin)
        songStrip->pinching = findControl("song strip").pointInside(where);
    if (!songStrip->pinching)
        return false;
    songStrip->strip->pinch(scale, begin);
    invalidateSongStrip();
    return true;
}

bool PageContent::handleDoubleTap(const Point& where) {
    if (hostShown && showPageDoubleTap(where))
        return true;
    if (!hostShown || getOverlay() || !songStrip || !songStrip->strip || !findControl("song strip").pointInside(where))
        return false;
    // The press that made it cancelled the tap's locate already; a tap still waiting (a press
    // the strip did not see) is no locate either.
    songStrip->tapPending = false;
    songStrip->tapTimer->cancel();
    songStrip->strip->doubleTap();
    invalidateSongStrip();
    return true;
}

}  // namespace Quorix
