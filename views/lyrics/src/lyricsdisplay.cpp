/*
 * Shows a song's lyrics as text that follows playback, or as editable text with caret, selection
 * and an optional ruler. Messages from the source and the setup arrive in notify(), which renews
 * the layout and lets updateCurrentEvent() find the word at the song position, highlight it and
 * scroll to it. The model holds the state shared with the layout: caret, selection anchor, style
 * and text. The view callbacks at the end pass mouse, key, wheel and zoom input to plain methods
 * of the display. Painting, caret blink and scroll animation rely on the owner calling draw() and
 * tick(), with dirty telling that something changed.
 */
#include "tessaly/views/lyrics/lyricsdisplay.h"

#include <algorithm>
#include <cmath>

#include "quorix/gui/clipboard.h"
#include "quorix/music/musicalevents.h"
#include "quorix/object/message.h"
#include "quorix/object/signals.h"
#include "quorix/params/objectparams.h"
#include "quorix/system/system.h"
#include "tessaly/views/lyrics/lyricsruler.h"

namespace Tessaly {

DEFINE_CLASS_RECORD(LyricsDisplay::DisplayComponent, Component, nullptr, nullptr, false)

constinit const LyricsDisplay::DisplayComponent::CommandRecord LyricsDisplay::DisplayComponent::commands[] = {
    {"Edit", "Copy", &DisplayComponent::onCopy},
    {"Edit", "Paste", &DisplayComponent::onPaste},
    {"Edit", "Cut", &DisplayComponent::onCut},
    {"Edit", "Select All", &DisplayComponent::onSelectAll},
    {nullptr, nullptr, nullptr},
};

// Claims the Edit category even with no children; other categories matter only when child
// components exist that could handle them.
bool LyricsDisplay::DisplayComponent::checkCommandCategory(const CommandMsg& message) {
    return message.category == "Edit" || countChildren() > 0;
}

bool LyricsDisplay::DisplayComponent::interpretCommand(const CommandMsg& message) {
    // The table ends at the record whose category is null. A handler that returns false ends the
    // search, and the command then goes to the base class. That happens when a check-only query
    // finds the display outside edit mode: the handlers answer such a query with the edit state.
    for (const CommandRecord* record = commands; record->category; ++record) {
        if (message.category != CString(record->category))
            continue;
        if (record->name && record->name[0] && message.name != CString(record->name))
            continue;
        if ((this->*(record->handler))(message))
            return true;
        break;
    }
    return Component::interpretCommand(message);
}

// A check-only message asks whether the command is available and must change nothing, so it is
// answered before the clipboard is touched. The real command returns true even outside edit mode,
// which keeps it from travelling on to the base class. The other three handlers follow the same
// pattern.
bool LyricsDisplay::DisplayComponent::onCopy(const CommandMsg& message) {
    const bool edit = display && display->isEditMode();
    if (message.isCheckOnly())
        return edit;
    if (edit) {
        String text;
        display->model->getSelectedText(text);
        if (IClipboard* clipboard = GetClipboard())
            clipboard->setText(text);
    }
    return true;
}

bool LyricsDisplay::DisplayComponent::onPaste(const CommandMsg& message) {
    const bool edit = display && display->isEditMode();
    if (message.isCheckOnly())
        return edit;
    if (edit) {
        String text;
        if (IClipboard* clipboard = GetClipboard())
            clipboard->getText(text);
        display->model->insertText(text);
    }
    return true;
}

bool LyricsDisplay::DisplayComponent::onCut(const CommandMsg& message) {
    const bool edit = display && display->isEditMode();
    if (message.isCheckOnly())
        return edit;
    if (edit) {
        // Copying has to come first, since deleteSelection() removes the text that
        // getSelectedText() reads. The message is known not to be check-only here, so onCopy()
        // really copies.
        onCopy(message);
        display->model->deleteSelection();
    }
    return true;
}

bool LyricsDisplay::DisplayComponent::onSelectAll(const CommandMsg& message) {
    const bool edit = display && display->isEditMode();
    if (message.isCheckOnly())
        return edit;
    if (edit) {
        // A selection runs between anchor and caret, in either order. Anchor 0 with the caret
        // after the last character covers the whole text and leaves the caret at its end.
        display->model->selectionAnchor = 0;
        display->model->caret = display->model->layout.getCharCount();
    }
    return true;
}

//------------------------------------------------------------------------------------------

LyricsDisplay::Handle LyricsDisplay::create(LyricsDisplayModelBase* model, const Rect& size) {
    auto* display = new LyricsDisplay(model, size);
    Handle handle;
    handle.view = display->takeView();
    // With a view, the view holds the display's first reference; without one it is the handle's.
    handle.display = handle.view ? share(display) : adopt(display);
    return handle;
}

// The current range starts out empty, from 0 to 0 seconds, and no current event is set, so the
// first updateCurrentEvent() does a full search.
LyricsDisplay::LyricsDisplay(LyricsDisplayModelBase* model, const Rect& size)
    : UserControl(size), model(share(model)), component(adopt(new DisplayComponent(this))), size(size) {
    MediaTimeContext* context = model->getSource().getTimeContext();
    currentRange = {MediaTime(context, TimeFormats::kSeconds, 0.0), MediaTime(context, TimeFormats::kSeconds, 0.0)};
    if (view)
        view->setAttribute(kViewFocusable, Variant(1));
    updateInputField();
}

// Keeps a child view for the text when the model asks for an input field: an edit box in edit
// mode, a text box otherwise. Called again after setup changes, it returns early if the field is
// still a child and already fits the mode; otherwise it drops the field and builds a new one.
void LyricsDisplay::updateInputField() {
    if (!model->hasInputField || !view)
        return;
    const bool edit = isEditMode();
    if (inputField) {
        // Holding a reference does not prove that the field is still in the view, so the children
        // are searched. A field that has left the view is dropped without calling removeChild()
        // and is made anew.
        bool child = false;
        for (int32 i = 0; i < view->countChildren() && !child; i++)
            child = view->getChild(i) == inputField.get();
        if (child && inputFieldEdits == edit)
            return;
        if (child)
            view->removeChild(inputField.get());
        inputField = nullptr;
    }
    IView* made = nullptr;
    if (GetPlugInManager()->createInstance(edit ? kEditBoxClass : kTextBoxClass, IView::iid,
                                           reinterpret_cast<void**>(&made)) != kResultOk ||
        !made)
        return;
    AutoPtr<IView> field = adopt(made);
    if (Variant theme; view->getAttribute(theme, kViewTheme))
        field->setAttribute(kViewTheme, theme);
    if (size.getWidth() > 0 && size.getHeight() > 0)
        field->setSize(Rect(0, 0, size.getWidth(), size.getHeight()), false);
    field->setAttribute(kViewStyle, Variant(StyleFlags(8, 0x20001).toInt64()));
    auto provider = adopt(new TextModelProvider);
    provider->setTextModel(static_cast<ITextModel*>(model.get()), false);
    if (AutoPtr<IParameterBinding> binding = queryInterfacePtr<IParameterBinding>(field.get()))
        binding->setParameter(provider->asUnknown());
    field->setAttribute(kViewAttach, Variant(int32(15)));  // all sides: it keeps the display's size
    // If the view refuses the field, inputField stays null and the next call tries again. The
    // member is set only after the child is in place.
    if (!view->addChild(field.get()))
        return;
    inputField = std::move(field);
    inputFieldEdits = edit;
}

// The observers have to be taken off while the object still exists, and a makeEventVisible message
// that is still queued must not reach a destroyed display.
LyricsDisplay::~LyricsDisplay() {
    if (attachedFlag)
        removed();
    GetSignalHandler()->cancelMessages(asObserver());
}

// The signal handler's clock in seconds, used for click and caret intervals. nowMs() gives the
// same clock in milliseconds for the due times that tick() compares.
double LyricsDisplay::now() {
    return double(GetSignalHandler()->getTime()) / 1000.0;
}

int64 LyricsDisplay::nowMs() {
    return GetSignalHandler()->getTime();
}

bool LyricsDisplay::isEditMode() const {
    return model->getSetup().isEditMode();
}

void LyricsDisplay::invalidate() {
    dirty = true;
    redraws++;
}

// Forgets the current word but leaves currentRange alone. With both pointers null,
// updateCurrentEvent() cannot take its shortcut and has to search again, so callers use this
// whenever events or the display range may have changed.
void LyricsDisplay::clearCurrent() {
    currentRegion = nullptr;
    currentEvent = nullptr;
}

void LyricsDisplay::takeFocus() {
    if (view)
        SetKeyboardFocus(view);
}

// The current event is searched before the layout is made because updateLayout() positions the
// model at currentRange.start. Scrolling to the word still works: the unforced search only posts a
// message, and that message is handled once the layout exists.
void LyricsDisplay::attached() {
    attachedFlag = true;
    takeFocus();
    restartCaretBlink();
    clearCurrent();
    updateCurrentEvent(model->getSource().getPosition(), false);
    onStyleChanged();
    updateLayout();
    model->getSource().addObserver(asObserver());
    model->getSetup().addObserver(asObserver());
}

// Mirrors attached(): it stops the blink and takes the display off both subjects. attachedFlag is
// cleared so that the destructor does not do this a second time.
void LyricsDisplay::removed() {
    stopCaretBlink();
    model->getSource().removeObserver(asObserver());
    model->getSetup().removeObserver(asObserver());
    attachedFlag = false;
}

void LyricsDisplay::setSize(const Rect& newSize) {
    size = newSize;
    // Line breaks depend on the width alone, so a change of height does not cost a new layout.
    if (attachedFlag && size.getWidth() != model->layout.getWidth())
        updateLayout();
}

void LyricsDisplay::applyVisualStyle(IVisualStyle& style) {
    model->style.applyVisualStyle(style);
    invalidate();
}

void LyricsDisplay::onStyleChanged() {
    if (IVisualStyle* style = view ? view->getVisualStyle() : nullptr)
        applyVisualStyle(*style);
}

// The view gets the style first, because onStyleChanged() reads it back from there. A new style
// can bring other fonts, hence the new layout when attached.
void LyricsDisplay::setVisualStyle(IVisualStyle* style) {
    if (!view)
        return;
    view->setVisualStyle(style);
    onStyleChanged();
    if (attachedFlag)
        updateLayout();
}

// Sets the height of the part the display scrolls within. Negative values become 0, and with 0 the
// display does no scrolling of its own: makeRectVisible() returns at once and updateLayout() adds
// no space after the text.
void LyricsDisplay::setVisibleHeight(int32 height) {
    if (height == visibleHeight)
        return;
    visibleHeight = std::max(0, height);
    updateLayout();
}

// Limits the target to the range from 0 to contentHeight - visibleHeight and jumps or glides
// there. With a content height of 1000 and a visible height of 300, a request for 900 ends at 700.
// If the content is shorter than the visible part, the only position is 0.
void LyricsDisplay::scrollTo(float top, bool animated) {
    const float maxTop = float(std::max(0, contentHeight - visibleHeight));
    top = std::clamp(top, 0.0f, maxTop);
    scrollTarget = top;
    if (!animated) {
        scrollTop = top;
        // A scrollStart of -1 means that no animation is running, so a jump also ends a glide in
        // progress.
        scrollStart = -1;
    } else if (scrollTop != top) {
        // The glide starts at the position shown now, not at the old target, so changing direction
        // halfway causes no jump. tick() does the moving.
        scrollFrom = scrollTop;
        scrollStart = nowMs();
    }
    dirty = true;
}

void LyricsDisplay::makeRectVisible(const Rect& rect) {
    if (visibleHeight <= 0)
        return;
    // Measures against the scroll target rather than the position on screen, so calls made during
    // a glide build on where it will end. With a visible height of 300 and a target of 100, a
    // rectangle from 380 to 420 moves the target to 120, just enough to show its bottom. A
    // rectangle that already fits causes no scrolling.
    float top = scrollTarget;
    if (float(rect.top) < top)
        top = float(rect.top);
    else if (float(rect.bottom) > top + float(visibleHeight))
        top = float(rect.bottom - visibleHeight);
    if (top != scrollTarget)
        scrollTo(top, animated);
}

//------------------------------------------------------------------------------------------
// Following the song
//------------------------------------------------------------------------------------------

namespace {

bool isLyricsList(EventRegion* region) {
    return region && dynamic_cast<LyricsEventList*>(EventRegion::getTimeEventList(*region)) != nullptr;
}

// Returns the start in the format of like, so the result can be compared directly with getTime()
// of that time. regionEnd() does the same for the end.
double regionStart(EventRegion& region, const MediaTime& like) {
    MediaTime t(like.getContext(), like.getFormat(), 0.0);
    region.getStartTime(t);
    return t.getTime();
}

double regionEnd(EventRegion& region, const MediaTime& like) {
    MediaTime t(like.getContext(), like.getFormat(), 0.0);
    region.getEndTime(t);
    return t.getTime();
}

// True for a region that starts at 0 and reaches kMediaTimeEnd or beyond. updateCurrentEvent()
// considers such a region even if its start lies outside the display window.
bool isOpenEnded(EventRegion& region) {
    MediaTime seconds(region.getTimeContext(), TimeFormats::kSeconds, 0.0);
    MediaTime start = seconds;
    region.getStartTime(start);
    region.getEndTime(seconds);
    return start.getTime() == 0.0 && seconds.getTime() >= kMediaTimeEnd;
}

}  // namespace

// Finds the lyrics event at the given time and makes it current, with the range during which it
// stays so. If there is none, the highlight becomes empty and a nearby event may be scrolled into
// view. With force the scrolling happens at once, and also in edit mode; without it the scrolling
// is posted as a message.
void LyricsDisplay::updateCurrentEvent(const MediaTime& time, bool force) {
    const TimeFormat f = time.getFormat();
    const double t = time.getTime();
    if (currentRegion && currentEvent) {
        EventRegion& region = *currentRegion;
        TimeEventList* list = EventRegion::getTimeEventList(region);
        // The cached event counts only while it is still in its list. An event with no neighbours
        // may be the sole event of the list, so it is also compared with the first one. If it is
        // gone, a new search is made even though the time still lies in the cached range.
        const bool linked = currentEvent->getNext() || currentEvent->getPrevious() ||
                            (list && list->getFirstEvent() == currentEvent.get());
        // The range includes its start and excludes its end, so at the moment the next word starts
        // the shortcut no longer applies.
        if (linked && currentRange.start.getAs(f) <= t && t < currentRange.end.getAs(f))
            return;
    }
    searches++;
    LyricsSource& source = model->getSource();
    window = {MediaTime(time.getContext(), TimeFormats::kSeconds, 0.0), MediaTime(time.getContext(), TimeFormats::kSeconds, 0.0)};
    source.getDisplayRange(window, time);
    const double windowStart = window.start.getAs(f);
    const double windowEnd = window.end.getAs(f);
    // The text should not move by itself while the user edits it, nor while a click in the text is
    // being turned into a new song position. force overrides both.
    const bool scrollAllowed = force || (!isEditMode() && !model->locating);

    AutoPtr<EventRegion> containing, following, preceding;
    IEventRegionSource* regions = source.getRegions();
    AutoPtr<Iterator> it = regions && regions->hasRegions() ? adopt(regions->newRegionIterator()) : AutoPtr<Iterator>();
    while (Object* object = it ? it->next() : nullptr) {
        auto* region = dynamic_cast<EventRegion*>(object);
        if (!region)
            continue;
        const double rs = regionStart(*region, time);
        const double re = regionEnd(*region, time);
        if (!((windowStart <= rs && rs < windowEnd) || isOpenEnded(*region)))
            continue;
        if (rs <= t && t < re) {
            auto* list = dynamic_cast<LyricsEventList*>(EventRegion::getTimeEventList(*region));
            if (!list) {
                // A region without lyrics at this position is remembered as containing the time.
                // That keeps the view where it is, because a following or preceding region is
                // shown only if no region contains the time.
                containing = share(region);
                continue;
            }
            // Searching from 0.1 past the position also finds an event that starts exactly there.
            // Whether the event has really begun is decided by the comparison with currentRange
            // below.
            TimeEvent* ev = list->findPreviousBefore(region->toEventTime(time) + 0.1);
            TimeEvent* taken = nullptr;
            MediaTime takenTime;
            // The event found may begin before the display window, so the walk goes forward to the
            // first one that starts inside it.
            for (TimeEvent* e = ev; e; e = TimeEventList::nextEvent(e)) {
                const MediaTime st = LyricsTextLayout::songTimeOf(*region, *e);
                const double v = st.getAs(f);
                if (windowStart <= v && v < windowEnd) {
                    taken = e;
                    takenTime = st;
                    break;
                }
            }
            if (taken) {
                currentRange.start.assign(takenTime);
                // A word stays current until the next one starts, but not beyond the window. A
                // word at 10 s with its successor at 14 s and a window ending at 12 s gets the
                // range from 10 s to 12 s.
                if (TimeEvent* next = TimeEventList::nextEvent(taken)) {
                    currentRange.end.assign(LyricsTextLayout::songTimeOf(*region, *next));
                    if (currentRange.end.getAs(f) > windowEnd)
                        currentRange.end.assign(window.end);
                } else {
                    // The last word has no successor to end it. It lasts as long as the note that
                    // starts at exactly the same song time, searched from the end of the note
                    // list, or 5 seconds if there is no such note.
                    bool fromNote = false;
                    EventRegion* holder = region->getRegion();
                    if (auto* notes = holder ? dynamic_cast<NoteSequence*>(EventRegion::getTimeEventList(*holder)) : nullptr) {
                        for (TimeEvent* n = notes->getLastEvent(); n; n = static_cast<TimeEvent*>(n->getPrevious())) {
                            if (LyricsTextLayout::songTimeOf(*region, *n).getTime() == takenTime.getTime()) {
                                MediaTime end(region->getTimeContext(), region->getTimeFormat(), 0.0);
                                region->fromEventTime(end, n->getEndTime());
                                currentRange.end.assign(end);
                                fromNote = true;
                                break;
                            }
                        }
                    }
                    if (!fromNote) {
                        currentRange.end.assign(takenTime);
                        MediaTimeLength{TimeFormats::kSeconds, 5.0}.addTo(currentRange.end);
                    }
                }
                const double cs = currentRange.start.getAs(f);
                // The small tolerance lets a word count as begun when conversion between time
                // formats has put its start a hair after the position.
                if (cs - 1e-12 <= t && t < currentRange.end.getAs(f)) {
                    currentRegion = share(region);
                    currentEvent = share(taken);
                    // A forced update scrolls immediately, so the caller must have a current
                    // layout. Otherwise the scroll is posted, and in edit mode or during a locate
                    // only the highlight is redrawn.
                    if (!force) {
                        if (!isEditMode() && !model->locating)
                            makeEventVisible(region, taken, true);
                        else
                            invalidate();
                    } else {
                        makeEventVisible(region, taken, false);
                    }
                    model->setHighlightRange(currentRange);
                    return;
                }
            }
            // Reached when the region covers the time but none of its words is current, for
            // instance before its first word.
            containing = share(region);
        } else if (rs > t) {
            // Of the regions still to come the one with the earliest start is kept; of those
            // already over, the one with the latest start.
            if (!following || rs < regionStart(*following, time))
                following = share(region);
        } else if (re <= t) {
            if (!preceding || rs > regionStart(*preceding, time))
                preceding = share(region);
        }
    }

    clearCurrent();
    // An empty range at the position clears the highlight.
    currentRange.start.assign(time);
    currentRange.end.assign(time);
    model->setHighlightRange(currentRange);
    invalidate();
    if (!scrollAllowed)
        return;
    if (!containing) {
        if (following)
            showFirstEventOfRegion(following.get(), force);
        else if (preceding)
            showLastEventOfRegion(preceding.get(), force);
    } else if (isLyricsList(containing.get())) {
        TimeEventList* list = EventRegion::getTimeEventList(*containing);
        // Decides between the two ends of the region. The first event from the region start or
        // window start, whichever is later, is taken: if it still lies ahead, it is shown,
        // otherwise the last event is. In a region from 10 s whose first word is at 15 s, position
        // 12 s shows that first word.
        MediaTime s(time.getContext(), f, std::max(regionStart(*containing, time), windowStart));
        TimeEvent* ev = list->findFirstAfter(containing->toEventTime(s) - 0.1);
        if (ev && ev->getStartTime() >= containing->toEventTime(time))
            showFirstEventOfRegion(containing.get(), force);
        else
            showLastEventOfRegion(containing.get(), force);
    }
}

// Uses the window of the latest search, so it has to run after source.getDisplayRange() has filled
// it. The start is moved back by 0.1 so that an event exactly on it is found.
void LyricsDisplay::showFirstEventOfRegion(EventRegion* region, bool force) {
    if (!isLyricsList(region))
        return;
    const MediaTime& like = window.start;
    MediaTime s(like.getContext(), like.getFormat(), std::max(regionStart(*region, like), like.getTime()));
    if (TimeEvent* ev = EventRegion::getTimeEventList(*region)->findFirstAfter(region->toEventTime(s) - 0.1))
        makeEventVisible(region, ev, !force);
}

// Starts from the end of the region, not from the end of the display window.
void LyricsDisplay::showLastEventOfRegion(EventRegion* region, bool force) {
    if (!isLyricsList(region))
        return;
    MediaTime end(region->getTimeContext(), TimeFormats::kSeconds, 0.0);
    region->getEndTime(end);
    if (TimeEvent* ev = EventRegion::getTimeEventList(*region)->findPreviousBefore(region->toEventTime(end)))
        makeEventVisible(region, ev, !force);
}

// Scrolls so that the event stands about a third of the way down the visible part, and sets the
// caret on it. With deferred it only stores the event and posts a message, which leads back here
// through notify(). An event that the layout does not contain is ignored.
void LyricsDisplay::makeEventVisible(EventRegion* region, TimeEvent* event, bool deferred) {
    if (deferred) {
        pendingRegion = share(region);
        pendingEvent = share(event);
        // Removing queued messages first leaves a single request, for the latest event. The
        // pending pointers hold references, so region and event stay alive until the message
        // arrives.
        GetSignalHandler()->cancelMessages(asObserver());
        postMessage(asObserver(), adopt(static_cast<IMessage*>(new Message(CString("makeEventVisible")))), 0);
        return;
    }
    LyricsRect r;
    if (!model->layout.findEventRect(r, event))
        return;
    const float h = r.bottom - r.top;
    // Taken from the middle of the word's own height, before the rectangle is enlarged below;
    // afterwards the point would lie on another line.
    const Point anchor(int32(r.left), int32(r.top + h * 0.5f));
    if (visibleHeight > 0) {
        const float extra = float(visibleHeight) - h;
        if (extra > 0) {
            // Enlarges the rectangle to the full visible height, a third of the spare space above
            // and two thirds below. With a word 40 high and 340 visible, 300 are spare: the top
            // moves up by 100 and the bottom down by 200. makeRectVisible() then has to align the
            // two.
            r.top += extra * -0.33333334f;
            r.bottom += extra * 0.6666667f;
        }
    }
    makeRectVisible(Rect(int32(std::round(r.left)), int32(std::round(r.top)), int32(std::round(r.right)),
                         int32(std::round(r.bottom))));
    model->caret = model->caretIndexAt(anchor);
    invalidate();
}

// Follows the running song. It moves the current word when needed, makes a new layout once the
// word leaves the laid out window, and otherwise redraws once per grid step. The caret stops
// blinking while time moves.
void LyricsDisplay::onTransportTimeChanged(const MediaTime& time) {
    const double period = model->getSetup().getGridPeriod();
    stopCaretBlink();
    MediaTime t = time;
    if (model->lookAhead && !isEditMode()) {
        // The text can run ahead of the song by a number of quarter notes. The result is written
        // in whichever format the time already has.
        const double q = time.getMusical() + model->getSetup().getQuartersAhead();
        if (t.getFormat() == TimeFormats::kMusical)
            t.setTime(q);
        else
            t.setMusical(q);
    }
    updateCurrentEvent(t, false);
    // The layout covers just displayWindow, so a current word that starts outside it needs a new
    // layout.
    const double cs = currentRange.start.getAs(model->displayWindow.start.getFormat());
    if (!(model->displayWindow.start.getTime() <= cs && cs < model->displayWindow.end.getAs(model->displayWindow.start.getFormat())))
        updateLayout();
    const double q = t.getMusical();
    const double inverse = 1.0 / period;
    // Compares whole grid steps, so position messages within the same step cost no redraw here.
    // With a period of 4 quarters and gridPosition 4, position 7.5 is still in step 1; position
    // 8.1 is in step 2 and sets gridPosition to 8.
    if (std::trunc(q * inverse) != std::trunc(gridPosition * inverse)) {
        gridPosition = std::trunc(q * inverse) * period;
        model->setPosition(currentRange.start);
        invalidate();
    }
}

// Copies the settings that affect the layout into the style, lays out the text for the present
// width and adjusts the scroll range. The style and the position have to be set before
// layoutText().
void LyricsDisplay::updateLayout() {
    LyricsDisplaySetup& setup = model->getSetup();
    model->style.displayCentered = setup.isDisplayCentered();
    model->style.textFont.size = setup.getDisplayFontSize();
    model->setPosition(currentRange.start);
    model->layoutText(size.getWidth());
    const int32 bottom = model->layout.getBounds().bottom;
    if (visibleHeight > 0) {
        int32 extra = 0;
        // Space after the text lets its end scroll up: to the middle when following, to the top
        // when editing. With text 1000 high, 300 visible and a first line of 40, the content is
        // 1150 or 1260 high, so scrolling ends at 850 or 960.
        if (!model->layout.getLines().empty())
            extra = isEditMode() ? visibleHeight - int32(model->layout.getLines().front()->rect.getHeight())
                                 : visibleHeight / 2;
        contentHeight = bottom + extra;
        // The content height may have shrunk, so the old target is limited again. This also ends a
        // running glide.
        scrollTo(scrollTarget, false);
    } else {
        contentHeight = bottom;
    }
    invalidate();
}

// Receives messages from the setup, the source and the display itself, told apart by the subject.
// Messages from neither of the first two can be rangeChanged or the display's own posted
// makeEventVisible.
void LyricsDisplay::notify(ISubject* subject, const IMessage& message) {
    LyricsSource& source = model->getSource();
    if (subject && subject == static_cast<ISubject*>(&model->getSetup())) {
        // Typed text returns early: it changes the text and its layout, but not the settings, so
        // the input field and the current event are left alone.
        if (isMessageID(message, "textInput")) {
            if (message.getArgCount() > 0) {
                const String text = message.getArg(0).asString();
                if (text.length() > 0) {
                    model->insertText(text);
                    updateLayout();
                }
            }
            return;
        }
        updateInputField();
        // The layout comes before the search because a style change forces immediate scrolling,
        // which looks up the event's rectangle in the layout.
        updateLayout();
        clearCurrent();
        const bool styleChanged = isMessageID(message, "displayStyleChanged");
        updateCurrentEvent(source.getPosition(), styleChanged);
        if (styleChanged && isEditMode())
            takeFocus();
        invalidate();
        return;
    }
    if (subject && subject == static_cast<ISubject*>(&source)) {
        if (isMessageID(message, LyricsSource::kTransportTimeChanged)) {
            const Variant& arg = message.getArg(0);
            if (arg.isInt() || arg.isFloat())
                onTransportTimeChanged(MediaTime(source.getTimeContext(), TimeFormats::kSeconds, arg.asDouble()));
        } else if (isMessageID(message, LyricsSource::kTransportStateChanged)) {
            invalidate();
        } else if (isMessageID(message, LyricsSource::kLyricsChanged)) {
            updateLayout();
            // The edit may have replaced or moved events, so the cached one cannot be relied on
            // and is searched afresh.
            clearCurrent();
            updateCurrentEvent(source.getPosition(), false);
            invalidate();
        }
        return;
    }
    if (isMessageID(message, "rangeChanged")) {
        clearCurrent();
        updateCurrentEvent(source.getPosition(), false);
    } else if (isMessageID(message, "makeEventVisible")) {
        // The members are emptied before use, so the references do not outlive the request and a
        // further message without a stored event does nothing.
        AutoPtr<EventRegion> region = std::move(pendingRegion);
        AutoPtr<TimeEvent> event = std::move(pendingEvent);
        if (event)
            makeEventVisible(region.get(), event.get(), false);
    }
}

//------------------------------------------------------------------------------------------
// Painting
//------------------------------------------------------------------------------------------

namespace {

// Tells draw() on which side of the current word it is, so that most words need no time
// comparison.
enum class WordState { kUnknown, kPast, kFuture };

// The note that sounds with an event: the first of the region's note sequence inside the
// region that starts no later than the event (within 1e-7) and ends after it.
NoteEvent* noteAt(EventRegion& region, const TimeEvent& event) {
    EventRegion* holder = region.getRegion();
    auto* notes = holder ? dynamic_cast<NoteSequence*>(EventRegion::getTimeEventList(*holder)) : nullptr;
    if (!notes)
        return nullptr;
    const double at = event.getStartTime();
    for (TimeEvent* n = notes->getFirstEvent(); n; n = TimeEventList::nextEvent(n))
        if (n->getStartTime() <= at + 1e-7 && n->getEndTime() > at)
            return dynamic_cast<NoteEvent*>(n);
    return nullptr;
}

// Length in quarter notes of the last ruler segment, which has no following event to end it. For
// bars it comes from the time signature at the event: 6/8 gives 4 / 8 * 6 = 3 quarters. A missing
// context or a signature without positive numbers falls back to the default signature.
double stepLength(LyricsDisplayModelBase& model, EventRegion& region, const TimeEvent& event) {
    switch (model.getSetup().getGridMode()) {
    case LyricsDisplaySetup::kBars: {
        const MediaTime t = LyricsTextLayout::songTimeOf(region, event);
        MediaTimeContext* context = model.getSource().getTimeContext();
        TimeSignature sig = context ? context->getTimeSignature(t.getMusical()) : TimeSignature();
        if (sig.numerator <= 0 || sig.denominator <= 0)
            sig = TimeSignature();
        return 4.0 / sig.denominator * sig.numerator;
    }
    case LyricsDisplaySetup::kNoteEvents:
        return 1.0;
    default:
        return model.getSetup().getGridPeriod();
    }
}

}  // namespace

// Measures part of a block's text; caret and selection get their x positions from it. Offsets are
// limited to the text, so 3 to 9 in a text of 5 characters measures the last two. The edit flag
// matters because it selects both the text and the font.
float LyricsDisplay::blockTextWidth(const LyricsTextLayout::Block& block, int32 from, int32 to, bool edit) {
    const String text = block.getText(edit);
    from = std::clamp(from, 0, text.length());
    to = std::clamp(to, from, text.length());
    if (to == from)
        return 0;
    return float(model->getMeasurer().measureString(text.subString(from, to - from), model->style.getFont(edit)).x);
}

// Paints selection, ruler, words and caret in one pass over the lines near the update rectangle.
// When the model has an input field, selection, ruler and caret are left out.
void LyricsDisplay::draw(IGraphicsPort& port, const Rect& updateRect) {
    dirty = false;
    const bool edit = isEditMode();
    LyricsDisplaySetup& setup = model->getSetup();
    LyricsSource& source = model->getSource();
    const LyricsDisplayStyle& style = model->style;
    const bool ruler = edit && setup.isShowRuler() && !model->hasInputField;
    if (!model->hasInputField)
        drawSelection(port);
    const float margin = style.getMargin(edit);
    const Font& font = style.getFont(edit);
    const bool loopActive = !edit && source.isLoopActive();

    LyricsRulerPainter painter(*model, port);
    RulerSegment segment;
    AutoPtr<EventRegion> segmentRegion;
    AutoPtr<TimeEvent> segmentEvent;
    LyricsRect lineRect;
    bool lineRectOpen = false;
    WordState state = WordState::kUnknown;
    const TimeEvent* lastEvent = nullptr;
    bool reachedEnd = true;
    const LyricsTextLayout::Block* lastBlock = nullptr;

    // Finishes the ruler segment of the event collected so far. Its end is known only when the
    // next event turns up, so painting lags one event behind. Without a note the region is cleared
    // too, and the segment is painted without either.
    auto flushSegment = [&](double endQuarters) {
        if (!segmentEvent || !segmentRegion)
            return;
        segment.start = LyricsTextLayout::songTimeOf(*segmentRegion, *segmentEvent);
        segment.endQuarters = endQuarters;
        segment.region = segmentRegion.get();
        segment.note = noteAt(*segmentRegion, *segmentEvent);
        if (!segment.note)
            segment.region = nullptr;
        painter.drawSegment(segment);
        segment.rects.clear();
    };

    for (const auto& line : model->layout.getLines()) {
        const float lineH = line->rect.getHeight();
        // One line of reserve above the update rectangle is still processed, and likewise one
        // below before the loop stops.
        if (line->rect.bottom + lineH < float(updateRect.top))
            continue;
        lineRectOpen = false;
        if (ruler)
            painter.drawBand({0, line->rect.top, float(size.getWidth()), line->rect.bottom});
        bool stop = false;
        for (const auto& block : line->blocks) {
            // An event can own several blocks in a row, even across lines. Only a change of event
            // closes a ruler segment or allows the loop to stop.
            const bool newEvent = block->event.get() != lastEvent;
            if (newEvent && line->rect.top - lineH > float(updateRect.bottom)) {
                stop = true;
                break;
            }
            if (!lineRectOpen) {
                lineRect = {block->rect.left, block->rect.top, block->rect.left, block->rect.bottom};
                lineRectOpen = true;
            }
            if (ruler && block->event && newEvent && block->region) {
                // A new event ends the one before it: the last piece of that segment reaches to
                // this block's left edge, and its end time is this event's start.
                if (segmentEvent) {
                    lineRect.right = block->rect.left;
                    segment.rects.push_back(lineRect);
                    flushSegment(LyricsTextLayout::songTimeOf(*block->region, *block->event).getMusical());
                }
                lineRect = {block->rect.left, block->rect.top, block->rect.left, block->rect.bottom};
                segmentRegion = block->region;
                segmentEvent = block->event;
            }
            lastEvent = block->event.get();
            lastBlock = block.get();

            Color color = style.editColor;
            if (!edit && block->event && block->region) {
                // The parent regions are compared as well, so the same event shown under another
                // parent is not coloured as current.
                const bool isCurrent = block->event.get() == currentEvent.get() && currentRegion &&
                                       block->region->getRegion() == currentRegion->getRegion();
                if (isCurrent) {
                    color = style.currentColor;
                    // Words drawn after the current one are still to come, so from here on they
                    // take the future colour without a look at their times.
                    state = WordState::kFuture;
                } else {
                    // The first word drawn settles the state by its time, and the words after it
                    // inherit that until the current word is met. With no current event there is
                    // nothing to switch the state, so each word is compared by itself.
                    if (state == WordState::kUnknown || !currentEvent) {
                        const MediaTime t = LyricsTextLayout::songTimeOf(*block->region, *block->event);
                        state = t < currentRange.start ? WordState::kPast : WordState::kFuture;
                    }
                    color = state == WordState::kPast ? style.pastColor : style.futureColor;
                }
                if (loopActive) {
                    // The loop bounds are converted to the region's event time. A word at the loop
                    // start is inside, one at the loop end is outside and gets dimmed.
                    const double et = block->event->getStartTime();
                    const double ls = block->region->toEventTime(source.getLoopStart());
                    const double le = block->region->toEventTime(source.getLoopEnd());
                    if (et < ls || et >= le)
                        color = withAlpha(color, LyricsDisplayStyle::kDimmedAlpha);
                }
            }
            if (model->hasInputField)
                color = Color(0x64006464u);
            const String text = block->getText(edit);
            if (text.length() > 0) {
                // The layout measured the word: its rectangle is the text's box.
                const int32 x = int32(block->rect.left + margin);
                const int32 y = int32(block->rect.top);
                port.drawString(Rect(x, y, x + int32(std::ceil(block->rect.getWidth())), int32(std::ceil(block->rect.bottom))),
                                text, font, color, kAlignLeft);
            }
            lineRect.right = block->rect.right;
        }
        if (stop) {
            reachedEnd = false;
            break;
        }
        // The event may go on in the next line, so this line adds its own rectangle and the
        // segment stays open.
        if (ruler && lineRectOpen && segmentEvent)
            segment.rects.push_back(lineRect);
        lineRectOpen = false;
    }
    // The last event of the text has no successor to close its segment, so the end is its start
    // plus one grid step.
    if (reachedEnd && ruler && segmentEvent && lastBlock && !segment.rects.empty()) {
        const double startQ = LyricsTextLayout::songTimeOf(*segmentRegion, *segmentEvent).getMusical();
        flushSegment(startQ + stepLength(*model, *segmentRegion, *segmentEvent));
    }

    if (!model->hasInputField && caretVisible && edit) {
        const Rect caret = getCaretRect();
        port.drawLine(Point(caret.left, caret.top), Point(caret.left, caret.bottom), Pen{style.editColor, 2.0f});
    }
}

// Computes the caret's place from the model's caret index, also for scrolling while typing. The
// initial values put it at the left margin, below the ruler if that is shown, and serve when the
// index leads to no block, as with empty text.
Rect LyricsDisplay::getCaretRect() {
    const LyricsDisplayStyle& style = model->style;
    const bool edit = isEditMode();
    float left = style.editMargin;
    float top = model->getSetup().isShowRuler() ? style.rulerHeight : 0.0f;
    float bottom = top + style.getTextHeight(model->getMeasurer(), true);
    LyricsTextLayout::Location at;
    if (model->layout.locateIndex(model->caret, at) && at.block) {
        left = style.editMargin + at.block->rect.left + blockTextWidth(*at.block, 0, at.offset, edit);
        top = at.block->rect.top;
        bottom = at.block->rect.bottom;
    }
    return Rect(int32(std::round(left)), int32(std::round(top)), int32(std::round(left + 2)), int32(std::round(bottom)));
}

// Draws the selection between anchor and caret as one or two filled shapes with an outline. A
// negative anchor means no selection. The smaller index is used as the start, so selecting
// backwards looks the same.
void LyricsDisplay::drawSelection(IGraphicsPort& port) {
    const bool edit = isEditMode();
    if (model->selectionAnchor < 0 || model->selectionAnchor == model->caret || !edit)
        return;
    const LyricsDisplayStyle& style = model->style;
    const float f = style.getTextHeight(model->getMeasurer(), edit);
    const float m = style.getMargin(edit);
    const float W = float(size.getWidth());
    LyricsTextLayout::Location a, b;
    if (!model->layout.locateIndex(std::min(model->caret, model->selectionAnchor), a) || !a.block ||
        !model->layout.locateIndex(std::max(model->caret, model->selectionAnchor), b) || !b.block)
        return;
    const float startX = m + a.block->rect.left + (a.block->event ? blockTextWidth(*a.block, 0, a.offset, edit) : 0);
    const float startTop = a.block->rect.top;
    // The end is measured from the right edge of its block, less the width of the text after the
    // offset. A block without an event is covered to its full width.
    const float endX = m + b.block->rect.right -
                       (b.block->event ? blockTextWidth(*b.block, b.offset, b.block->getText(edit).length(), edit) : 0);
    const float endBottom = b.block->rect.bottom;
    auto fill = [&](float l, float t, float r, float bt) {
        port.fillRect(Rect(int32(l), int32(t), int32(r), int32(bt)), style.selectionFill);
    };
    auto outline = [&](std::initializer_list<std::pair<float, float>> points) {
        std::vector<std::pair<float, float>> p(points);
        // Joins each point to the next and the last to the first, so the shape is closed.
        for (std::size_t i = 0; i < p.size(); i++) {
            const auto& from = p[i];
            const auto& to = p[(i + 1) % p.size()];
            port.drawLine(Point(int32(from.first), int32(from.second)), Point(int32(to.first), int32(to.second)),
                          style.selectionBorder);
        }
    };
    if (a.line == b.line) {
        fill(startX, startTop, endX, endBottom);
        port.drawRect(Rect(int32(startX), int32(startTop), int32(endX), int32(endBottom)), style.selectionBorder);
        return;
    }
    const bool connected = startX <= endX || startTop < endBottom - 2 * f;
    fill(startX, startTop, W - m, startTop + f);
    if (connected)
        fill(m, startTop + f, W - m, endBottom - f);
    fill(m, endBottom - f, endX, endBottom);
    if (connected) {
        // The eight corners run clockwise: along the first line, down the right side, in to the
        // end of the last line, then back up the left side to the start.
        outline({{startX, startTop}, {W - m, startTop}, {W - m, endBottom - f}, {endX, endBottom - f},
                 {endX, endBottom}, {m, endBottom}, {m, startTop + f}, {startX, startTop + f}});
    } else {
        outline({{startX, startTop}, {W - m, startTop}, {W - m, endBottom - f}, {startX, endBottom - f}});
        outline({{m, endBottom - f}, {endX, endBottom - f}, {endX, endBottom}, {m, endBottom}});
    }
}

//------------------------------------------------------------------------------------------
// Input
//------------------------------------------------------------------------------------------

Point LyricsDisplay::handlerPoint(const Point& where) const {
    // Layout positions do not include the margin that draw() adds, so it is taken off before a hit
    // test. A point within the margin counts as x 0, the start of the line.
    const float margin = model->style.getMargin(isEditMode());
    return Point(std::max(0, int32(std::trunc(float(where.x) - margin))), where.y);
}

// Counts inputs that follow each other in less than 0.2 seconds; a longer pause starts again at 0.
void LyricsDisplay::countClick() {
    const double t = now();
    clickCount = t - lastInputTime >= 0.2 ? 0 : clickCount + 1;
    lastInputTime = t;
}

// When following, a click can move the song to the word hit. When editing, it sets the caret,
// extends the selection with Shift, or selects around the point on repeated quick clicks.
bool LyricsDisplay::mousePress(const MouseEvent& event) {
    const Point point = handlerPoint(event.where);
    if (!isEditMode()) {
        if (model->clickLocates) {
            const LyricsTextLayout::Hit hit = model->layout.hitTest(point);
            if (hit.block && hit.block->region && hit.block->event) {
                const MediaTime t = LyricsTextLayout::songTimeOf(*hit.block->region, *hit.block->event);
                // The flag is set just for the call. If the source reports the new position during
                // it, updateCurrentEvent() sees the flag and does not scroll the text away from
                // under the mouse.
                model->locating = true;
                model->getSource().locate(t);
                model->locating = false;
            }
        }
        return true;
    }
    countClick();
    if (clickCount <= 1) {
        if (!(event.keys & KeyState::kShift)) {
            model->selectionAnchor = model->caretIndexAt(point);
            // Shift keeps an existing anchor. If there is none, the old caret position becomes the
            // anchor, which is why this comes before the caret moves.
            invalidate();
        } else if (model->selectionAnchor < 0) {
            model->selectionAnchor = model->caret;
        }
        const int32 before = model->caret;
        model->caret = model->caretIndexAt(point);
        // The second count takes a first press from 0 to 1. A quick second press then reaches 2
        // and goes to selectAt(), and a third reaches 3, which changes the argument passed there.
        countClick();
        if (model->caret != before) {
            restartCaretBlink();
            invalidate();
        }
    } else {
        model->selectAt(point, clickCount == 3);
        invalidate();
    }
    return true;
}

bool LyricsDisplay::mouseDrag(const MouseEvent& event) {
    if (!isEditMode())
        return true;
    // The anchor stays where the press put it and only the caret moves, so the selection grows or
    // shrinks with the mouse.
    const int32 before = model->caret;
    model->caret = model->caretIndexAt(handlerPoint(event.where));
    countClick();
    if (model->caret != before) {
        restartCaretBlink();
        invalidate();
    }
    return true;
}

bool LyricsDisplay::mouseRelease(const MouseEvent& /*event*/) {
    // A click without movement leaves both at the same index. That is no selection, so the anchor
    // goes back to its "none" value.
    if (isEditMode() && model->caret == model->selectionAnchor)
        model->selectionAnchor = -1;
    return true;
}

// Changes only the setup. The new size reaches the style in updateLayout(), which notify() calls
// when the setup reports a change.
void LyricsDisplay::setFontSize(float newSize) {
    model->getSetup().setDisplayFontSize(newSize);
}

// Zooms the font while the command key is held, outside edit mode. Returning false lets the caller
// pass the event on, for example for scrolling.
bool LyricsDisplay::wheel(const MouseWheelEvent& event, bool precise) {
    if (isEditMode() || !(event.keys & KeyState::kCommand))
        return false;
    const double delta = -double(event.deltaY);  // upwards enlarges
    double step;
    if (precise)
        step = delta * 0.1;
    else
        step = delta > 0 ? 5.0 : delta < 0 ? -5.0 : 0.0;
    // The factor is (step + 20) / 20: a step of 5 gives 1.25, -5 gives 0.75 and 0 leaves the size
    // as it is. In precise mode a delta of 10 is a step of 1 and gives 1.05.
    setFontSize(float(model->getSetup().getDisplayFontSize() * (step + 20) * 0.05));
    return true;
}

// Tells the view's controller that a series of size changes begins or ends. Repeated calls with
// the same value do nothing, so begin and end stay paired. The state is stored even when there is
// no controller to tell.
void LyricsDisplay::setLiveZoom(bool on) {
    if (on == liveZoom)
        return;
    liveZoom = on;
    Variant value;
    if (!view || !view->getAttribute(value, kViewController) || !value.isObject())
        return;
    AutoPtr<ILiveSizeController> controller = queryInterfacePtr<ILiveSizeController>(value.objectValue());
    if (!controller)
        return;
    if (on) {
        // The display scrolls itself: its visible part is what the zoom changes.
        const Rect visible = visibleHeight > 0 ? Rect(0, int32(std::lround(scrollTop)), size.getWidth(),
                                                      int32(std::lround(scrollTop)) + visibleHeight)
                                               : Rect();
        controller->onLiveSize(true, &visible);
    } else {
        controller->onLiveSize(false, nullptr);
    }
}

// Handles one pinch from begin to end or cancel. The font size at the start is kept, because a
// cancel returns to it.
bool LyricsDisplay::onZoom(ZoomPhase phase, double scale) {
    switch (phase) {
    case kZoomBegin:
        zoomStartSize = model->getSetup().getDisplayFontSize();
        setLiveZoom(true);
        break;
    case kZoomChange:
        // The scale refers to the start of the pinch, not to the previous change: from size 20, a
        // scale of 1.5 and then 1.2 give 30 and then 24. Scales that are zero, negative or not
        // finite are ignored.
        if (std::isfinite(scale) && scale > 0)
            setFontSize(float(zoomStartSize * scale));
        break;
    case kZoomEnd:
        setLiveZoom(false);
        break;
    case kZoomCancel:
        // The size is restored while live zoom is still on, so this change belongs to the same
        // series for the controller.
        setFontSize(zoomStartSize);
        setLiveZoom(false);
        break;
    }
    return true;
}

// Handles the page keys in both modes and passes the rest to the model in edit mode. Combinations
// with the command or control key are refused, which leaves them free for menu commands such as
// Copy.
bool LyricsDisplay::keyDown(const KeyEvent& event) {
    if (event.modifiers & (KeyState::kCommand | KeyState::kControl))
        return false;
    if (event.virtualKey == kKeyPageDown || event.virtualKey == kKeyPageUp) {
        // Pages from the scroll target, so pressing the key again during a glide adds another full
        // page.
        if (visibleHeight > 0)
            scrollTo(scrollTarget + (event.virtualKey == kKeyPageDown ? 1 : -1) * float(visibleHeight), true);
    }
    // Outside edit mode a key that produces a character is reported as not handled and can be used
    // elsewhere.
    if (!isEditMode())
        return event.character == 0;
    if (event.virtualKey == kKeyLeaveEdit) {
        model->getSetup().setEditMode(false);
        cursor = kCursorDefault;
        if (view)
            view->setCursor(cursor);
        updateLayout();
    } else {
        const int32 before = model->caret;
        model->onKeyDown(event);
        // Scrolls only if the key moved the caret, so other keys do not pull the view back to it.
        if (model->caret != before)
            makeRectVisible(getCaretRect());
    }
    // Keeps the caret lit while typing: onCaretTimer() does not hide it until kCaretPeriod has
    // passed since this time.
    lastInputTime = now();
    caretVisible = true;
    invalidate();
    return true;
}

bool LyricsDisplay::mouseEnter() {
    cursor = isEditMode() ? kCursorText : kCursorDefault;
    if (view)
        view->setCursor(cursor);
    return true;
}

bool LyricsDisplay::mouseLeave() {
    cursor = kCursorDefault;
    if (view)
        view->setCursor(cursor);
    return true;
}

// Shows the caret at once and gives it a full half second before the timer acts, so it is visible
// right after it moves.
void LyricsDisplay::restartCaretBlink() {
    caretVisible = true;
    invalidate();
    caretDue = nowMs() + 500;
}

void LyricsDisplay::stopCaretBlink() {
    // A negative due time switches the timer off; tick() skips it until restartCaretBlink() sets a
    // new one.
    caretDue = -1;
}

// Shortly after input the caret stays visible and the next call is set for the end of that period,
// rounded up to whole milliseconds so it does not come too early. After that the caret toggles
// every 500 ms.
void LyricsDisplay::onCaretTimer() {
    const double t = now();
    int64 period = 500;
    if (t - lastInputTime <= kCaretPeriod) {
        caretVisible = true;
        period = std::max<int64>(0, int64(std::ceil((lastInputTime + kCaretPeriod - t) * 1000.0)));
    } else {
        caretVisible = !caretVisible;
    }
    invalidate();
    caretDue = nowMs() + period;
}

// Has to be called regularly: both the blink and the scroll animation advance only here. Positions
// come from the elapsed time, so irregular calls do not change how long a glide takes.
void LyricsDisplay::tick() {
    const int64 t = nowMs();
    if (caretDue >= 0 && t >= caretDue)
        onCaretTimer();
    if (scrollStart >= 0) {
        const double progress = double(t - scrollStart) / (kScrollSeconds * 1000.0);
        if (progress >= 1.0) {
            scrollTop = scrollTarget;
            scrollStart = -1;
        } else {
            // The glide starts fast and slows towards the target. Halfway through the time,
            // progress 0.5 gives 1 - 0.5 * 0.5 = 0.75, so a scroll from 100 to 300 is already at
            // 250.
            const double eased = 1.0 - (1.0 - progress) * (1.0 - progress);
            scrollTop = float(scrollFrom + (scrollTarget - scrollFrom) * eased);
        }
        dirty = true;
    }
}

//------------------------------------------------------------------------------------------
// The user control
//------------------------------------------------------------------------------------------

// Follows a press of the view: the press, its drags and its release.
class LyricsDisplay::MouseHandler : public UserControl::MouseHandler {
public:
    explicit MouseHandler(LyricsDisplay* display) : UserControl::MouseHandler(display, 0), display(display) {}

protected:
    void onBegin() override { display->mousePress(current); }
    bool onMove(int32 /*moveFlags*/) override { return display->mouseDrag(current); }
    // A cancelled press is finished like a normal release, so an empty selection is cleared in
    // both cases.
    void onRelease(bool /*canceled*/) override { display->mouseRelease(current); }

private:
    LyricsDisplay* display;  // not counted: the view holds it
};

// Asks for the pinch (zoom, priority 1) and hands it to the display.
class LyricsDisplay::GestureHandler : public UserControl::GestureHandler {
public:
    explicit GestureHandler(LyricsDisplay* display) : UserControl::GestureHandler(display) {
        addRequiredGesture(int32(GestureEvent::kZoom), 1);
    }
    bool onGesture(const GestureEvent& event) override { return forwardGesture(event); }
};

IMouseHandler* LyricsDisplay::createMouseHandler(const MouseEvent& /*event*/) {
    return new MouseHandler(this);
}

ITouchHandler* LyricsDisplay::createTouchHandler(const TouchEvent& /*event*/) {
    return new GestureHandler(this);
}

IUnknown* LyricsDisplay::getObject() {
    return component->asUnknown();
}

void LyricsDisplay::onAttached(IView* /*parent*/) {
    // The flag keeps the display from registering with the source and the setup twice.
    if (!attachedFlag)
        attached();
}

void LyricsDisplay::onRemoved(IView* /*parent*/) {
    if (attachedFlag)
        removed();
}

// The base class handles the change first. The new size is then read from the view rather than
// added up from delta, with the origin at 0, 0 because the display draws in the view's own
// coordinates.
void LyricsDisplay::onSize(const Point& delta) {
    UserControl::onSize(delta);
    if (view)
        setSize(Rect(0, 0, view->getSize().getWidth(), view->getSize().getHeight()));
}

void LyricsDisplay::draw(const UpdateEvent& event) {
    // The display's own text goes first, so the children drawn by the base class lie on top of it.
    if (event.port && event.updateRect)
        draw(*event.port, *event.updateRect);
    UserControl::draw(event);  // the children: the input field
}

bool LyricsDisplay::onMouseEnter(MouseEvent& /*event*/) {
    return mouseEnter();
}

bool LyricsDisplay::onMouseLeave(MouseEvent& /*event*/) {
    return mouseLeave();
}

bool LyricsDisplay::onMouseWheel(MouseWheelEvent& event) {
    // Always uses the coarse steps of 25 percent. What wheel() does not take, in edit mode or
    // without the command key, is forwarded.
    return wheel(event, false) || forward(event);
}

// Translates the gesture's states into zoom phases. A failed gesture counts as a cancel and brings
// back the old size, while a normal end keeps the new one. Other states are reported as handled
// without doing anything.
bool LyricsDisplay::onGesture(GestureEvent& event) {
    if (event.getKind() != GestureEvent::kZoom)
        return false;
    switch (event.getState()) {
    case GestureEvent::kBegin:
        return onZoom(kZoomBegin, 1.0);
    case GestureEvent::kChanged:
        return onZoom(kZoomChange, event.amount);
    case GestureEvent::kEnd:
        return onZoom(kZoomEnd, event.amount);
    case GestureEvent::kFailed:
        return onZoom(kZoomCancel, event.amount);
    default:
        return true;
    }
}

bool LyricsDisplay::onKeyDown(KeyEvent& event) {
    return keyDown(event);
}

}  // namespace Tessaly
