/*
 * Presents a pitch scale in a keyboard or drum layout and turns mouse input into key presses,
 * scrolling and pitch selection. Drawing and hit testing share one painter, built on demand by
 * getPainter and discarded by dropPainter when the drum parameter or the colour scheme changes.
 * createMouseHandler decides who owns a drag: the base zoom handler, KeyHandler or ScrollHandler.
 * Presses and releases go through the view's pressKey and releaseKey, which track held pitches in
 * heldKeys so that the destructor can lift them. Changes in the scale return through notify, which
 * repaints a single key when the message carries an argument.
 */
#include "tessaly/views/scale/pitchscaleview.h"

#include "quorix/object/message.h"
#include "quorix/quorixtext.h"
#include "quorix/object/signals.h"
#include "quorix/system/system.h"

#include "tessaly/views/control/guiconstants.h"
#include "tessaly/views/control/viewaccessor.h"

#include <cstdlib>

namespace Tessaly {

DEFINE_CLASS_RECORD(PitchScaleView, ScaleView, nullptr, +[]() -> Object* { return new PitchScaleView; }, false)

const CString& PitchScaleView::kPendingKeyRelease = GetConstantCString("pendingKeyRelease");

namespace {

constexpr int32 kPlayingCursor = 3;
constexpr uint32 kSelectPitchKey = 16;  // key word bit: hand the pitch to the controller
// Read only while kSelectPitchKey is also down; it becomes the last argument of the scale's
// sendSelectPitch.
constexpr uint32 kSelectPitchFlag = 32;
constexpr uint32 kZoomKey = 8;
constexpr int32 kDragThreshold = 10;

// A missing parameter, or a value that is neither integer nor float, counts as off.
bool isOn(IParameter* parameter) {
    if (!parameter)
        return false;
    Variant value;
    parameter->getValue(value);
    if (value.isInt())
        return value.asInt() != 0;
    if (value.isFloat())
        return value.asDouble() != 0;
    return false;
}

// A float argument is truncated toward zero, so 60.9 gives 60.
int32 firstInteger(const IMessage& message) {
    const Variant& v = message.getArg(0);
    return v.isFloat() ? int32(v.asDouble()) : v.asInt();
}

}  // namespace

PitchScaleView::PitchScaleView(PitchScale* scale, const Rect& size, StyleFlags style, const String& title)
    : ScaleView(scale, size, style, title) {
    if (!scale)
        return;
    const Rect r = getBounds();
    // The view size must be set before centerUnit, which works out the offset from half of it.
    scale->setViewSize(scale->getOrientation() == Scale::kVertical ? r.getHeight() : r.getWidth());
    scale->centerUnit(60);
    if (view)
        ViewAccessor(view).setTooltipTracking(true);
}

PitchScaleView::~PitchScaleView() {
    // A tap's release may still be posted: it would be dropped with the view. Every key this
    // view holds down comes up now, so the note receiver hears the note off.
    GetSignalHandler()->cancelMessages(asObserver());
    // The view that owned this control is going: nothing is redrawn from here on.
    view = nullptr;
    // Goes straight to the scale and leaves the bits alone during the loop; they are cleared
    // together afterwards.
    if (PitchScale* pitchScale = getPitchScale())
        for (int32 p = 0; p < PitchScale::kPitchCount; p++)
            if (heldKeys.test(size_t(p)))
                pitchScale->releaseKey(p);
    heldKeys.reset();
    // Unsubscribes from the drum parameter, which could otherwise notify a destroyed view. With
    // view already null, the invalidate in there is skipped.
    setDrumModeParam(nullptr);
}

// Null when there is no scale or it is of another kind, so callers have to check the result.
PitchScale* PitchScaleView::getPitchScale() const {
    return dynamic_cast<PitchScale*>(scale.get());
}

// Drops the view's position and keeps its extent, so painting and hit testing work from a 0, 0
// origin. Without a view the rectangle is empty.
Rect PitchScaleView::getBounds() const {
    if (!view)
        return Rect();
    const Rect size = view->getSize();
    return {0, 0, size.getWidth(), size.getHeight()};
}

// The drum parameter is read only when a painter is built. A change of mode therefore has no
// effect until dropPainter has run.
PitchScalePainter* PitchScaleView::getPainter() {
    if (!painter) {
        if (isOn(drumModeParam.get()))
            painter = adopt<PitchScalePainter>(new DrumScalePainter);
        else
            painter = adopt<PitchScalePainter>(new KeyboardScalePainter);
    }
    return painter.get();
}

// Asks the same painter that draws, so the pitch found matches the layout on screen, drum or
// keyboard.
int32 PitchScaleView::pitchAtPosition(const Point& where) {
    return getPainter()->pitchAtPoint(getPitchScale(), getBounds(), where);
}

void PitchScaleView::setDrumModeParam(IParameter* parameter) {
    // Setting the same parameter again must not add this view as an observer a second time.
    if (parameter == drumModeParam.get())
        return;
    // The old parameter is unsubscribed while drumModeParam still holds it; after the assignment
    // the pointer is no longer available here.
    if (drumModeParam)
        if (auto subject = queryBorrowed<ISubject>(drumModeParam.get()))
            subject->removeObserver(this);
    drumModeParam = share(parameter);
    if (drumModeParam)
        if (auto subject = queryBorrowed<ISubject>(drumModeParam.get()))
            subject->addObserver(this);
    dropPainter();
    if (view)
        ViewAccessor(view).invalidate();
}

// Clearing styleLoaded together with the painter makes the next draw or mouse press run loadStyle,
// which hands the style to the new painter.
void PitchScaleView::dropPainter() {
    painter = nullptr;
    styleLoaded = false;
}

void PitchScaleView::loadStyle() {
    IVisualStyle* style = view ? view->getVisualStyle() : nullptr;
    // Without a style the metrics keep their previous values, but the painter is still updated,
    // with a null style.
    if (style) {
        scrollSection = style->getMetric(CString("scroll.section"), 0);
        scrollOverlay = style->getColor(CString("scroll.overlay"), Color(0, 0, 0, 0));
        scrollOverlayPressed = style->getColor(CString("scroll.overlay.pressed"), Color(0, 0, 0, 0));
        embeddedScrollDelay = int32(style->getMetric(CString("embedded.scroll.delay"), 0));
        glissando = style->getMetric(CString("glissando"), 0) != 0;
        centerOnSize = style->getMetric(CString("centeronsize"), 0) != 0;
    }
    getPainter()->updateStyle(style);
    styleLoaded = true;
}

void PitchScaleView::draw(const UpdateEvent& event) {
    if (!event.port || !event.updateRect)
        return;
    if (!styleLoaded)
        loadStyle();
    const Rect bounds = getBounds();
    getPainter()->draw(getPitchScale(), bounds, *event.port, *event.updateRect);
    if (scrollSection > 0) {
        // scrollSection is a fraction of the height: with 0.25 and a view 200 pixels high, the
        // strip covers the top 50 pixels.
        const Rect strip(0, 0, bounds.getWidth(), roundHalfAway(bounds.getHeight() * double(scrollSection)));
        // ScrollHandler sets mouse state 1 for the length of its drag, which selects the pressed
        // colour here.
        const bool dragged = view && ViewAccessor(view).getMouseState() == 1;
        event.port->fillRect(strip, dragged ? scrollOverlayPressed : scrollOverlay);
    }
}

void PitchScaleView::updateLayout() {
    if (!scale)
        return;
    // The middle unit has to be read while the old view size is still in place; after setViewSize,
    // half the size would point at a different unit.
    const int32 middle = scale->pixelToUnit(scale->getViewSize() / 2);
    const Rect r = getBounds();
    scale->setViewSize(scale->getOrientation() == Scale::kVertical ? r.getHeight() : r.getWidth());
    if (centerOnSize)
        scale->centerUnit(middle);
}

void PitchScaleView::onAttached(IView*) {
    updateLayout();
}

void PitchScaleView::onSize(const Point& delta) {
    ScaleView::onSize(delta);
    // A view without a parent is not laid out here; onAttached calls updateLayout for it later.
    if (view && view->getParent()) {
        ViewAccessor(view).invalidate();
        updateLayout();
    }
}

void PitchScaleView::onColorSchemeChanged(const ColorSchemeEvent&) {
    // A style cannot tell whether it uses the scheme: every change rebuilds the painter.
    dropPainter();
}

bool PitchScaleView::onMouseMove(MouseEvent& event) {
    if (PitchScale* pitchScale = getPitchScale())
        pitchScale->setHoverKey(pitchAtPosition(event.where));
    updateHelp(event);
    return true;
}

bool PitchScaleView::onMouseLeave(MouseEvent& event) {
    // -1 stands for no hovered key.
    if (PitchScale* pitchScale = getPitchScale())
        pitchScale->setHoverKey(-1);
    updateHelp(event);
    return true;
}

// Starts at this view and climbs through its parents. A controller that is not an observer is
// passed over and the climb goes on, so the nearest one that can be notified wins.
IObserver* PitchScaleView::findControllerObserver() const {
    for (IView* up = view; up; up = up->getParent()) {
        Variant controller;
        if (!up->getAttribute(controller, kViewController) || !controller.isObject())
            continue;
        if (auto observer = queryBorrowed<IObserver>(controller.objectValue()))
            return observer.get();  // the view holds its controller
    }
    return nullptr;
}

bool PitchScaleView::getHelp(IHelpInfoBuilder& info, bool withDrag) {
    ScaleView::getHelp(info, withDrag);
    PitchScale* pitchScale = getPitchScale();
    IObserver* controller = pitchScale ? findControllerObserver() : nullptr;
    // The hint appears only if the controller found can take the selection, using the same lookup
    // as sendSelectPitch in KeyHandler.
    if (controller && pitchScale->canSelectPitch(controller))
        info.addLine(int32(kSelectPitchKey), nullptr, PitchScaleTexts::kSelectNotesOfPitch.getText());
    return true;
}

bool PitchScaleView::onTrackTooltip(TooltipEvent& event) {
    PitchScale* pitchScale = getPitchScale();
    if (!pitchScale || !event.tooltip || (event.eventType != TooltipEvent::kBegin && event.eventType != TooltipEvent::kMove))
        return false;
    String text;
    pitchScale->getPitchName(text, pitchAtPosition(event.where), true, true);
    String current;
    event.tooltip->getText(current);
    // Setting and showing the text only when it differs leaves the tooltip alone while the pointer
    // moves within one key.
    if (current != text) {
        event.tooltip->setText(text);
        event.tooltip->show();
    }
    return true;
}

void PitchScaleView::redraw(const Rect& rect) {
    if (!view)
        return;
    if (view->getStyle().common & 16)
        view->update(rect);
    else
        view->invalidate(rect);
}

// Sorts messages by sender: the view's own posted release, then the drum parameter, then the
// scale. Other senders are ignored.
void PitchScaleView::notify(ISubject* subject, const IMessage& message) {
    // The release posted by releaseKeyLater is recognised by its null subject together with its
    // message ID.
    if (!subject && isMessageID(message, kPendingKeyRelease)) {
        releaseKey(firstInteger(message));
        return;
    }
    if (drumModeParam && isSameObject(subject, drumModeParam.get())) {
        // Other messages from the drum parameter stop here too and do not reach the base class.
        if (isMessageID(message, Quorix::Signals::kChanged)) {
            dropPainter();
            if (view)
                ViewAccessor(view).invalidate();
        }
        return;
    }
    if (!scale || subject != scale->asSubject())
        return;
    PitchScale* pitchScale = getPitchScale();
    // A message with an argument concerns one key, so only that key's rectangle is repainted.
    // Messages without arguments, such as the one sent by Scale::changed, go on to the base class.
    if (painter && pitchScale && message.getArgCount() >= 1) {
        int32 key = firstInteger(message);
        // For a selection change the key comes from the scale's present state, not from the
        // argument, with -1 when selection is turned off.
        if (isMessageID(message, Signals::kKeySelectionChanged))
            key = pitchScale->getSelectionMode() == PitchScale::kNoSelection ? -1 : pitchScale->getSelectedKey();
        Rect rect;
        painter->getKeyRect(rect, key, pitchScale, getBounds());
        redraw(rect);
        return;
    }
    ScaleView::notify(subject, message);
}

void PitchScaleView::pressKey(int32 pitch) {
    PitchScale* pitchScale = getPitchScale();
    if (!pitchScale)
        return;
    pitchScale->pressKey(pitch);
    // A position off the keys may yield a pitch outside the range; it is passed to the scale but
    // must not index heldKeys.
    if (pitch >= 0 && pitch < PitchScale::kPitchCount)
        heldKeys.set(size_t(pitch));
}

// Counterpart of pressKey, also reached from notify for a posted release. The bit is cleared even
// if the scale is gone, so the destructor does not release the pitch again.
void PitchScaleView::releaseKey(int32 pitch) {
    if (pitch >= 0 && pitch < PitchScale::kPitchCount)
        heldKeys.reset(size_t(pitch));
    if (PitchScale* pitchScale = getPitchScale())
        pitchScale->releaseKey(pitch);
}

// Posts the release to this view with no delay; notify picks it up and calls releaseKey. The
// destructor cancels it if the view goes first.
void PitchScaleView::releaseKeyLater(int32 pitch) {
    postMessage(asObserver(), adopt<IMessage>(new Message(kPendingKeyRelease, Variant(int64(pitch)))), 0);
}

IMouseHandler* PitchScaleView::createMouseHandler(const MouseEvent& event) {
    if (event.keys & kZoomKey)
        return scale ? new ScaleView::MouseHandler(this) : nullptr;
    // A press can arrive before the first draw, and the strip height, scroll delay and glissando
    // setting used below all come from the style.
    if (!styleLoaded)
        loadStyle();
    const Rect bounds = getBounds();
    // With a height of 200 and a section of 0.25, y = 49 scrolls and y = 50 plays. A section of 0
    // leaves the whole view to the keys.
    if (bounds.getHeight() * double(scrollSection) <= event.where.y)
        return new KeyHandler(this);
    return new ScrollHandler(this);
}

//------------------------------------------------------------------------------------------
// KeyHandler
//------------------------------------------------------------------------------------------

PitchScaleView::KeyHandler::KeyHandler(PitchScaleView* view)
    : UserControl::MouseHandler(view, 0x30),
      scale(view->getPitchScale()),
      embeddedScrollDelay(view->embeddedScrollDelay),
      glissando(view->glissando) {
    // Flag 2 stays set while it is undecided whether the drag plays or scrolls; onMove clears it
    // on either outcome.
    if (embeddedScrollDelay >= 1)
        flags |= 2;
}

// Uses scale without a check, so callers must have made sure it is not null.
void PitchScaleView::KeyHandler::sendSelectPitch() {
    if (IObserver* observer = getKeyboard()->findControllerObserver())
        scale->sendSelectPitch(observer, currentKey, (current.keys & kSelectPitchFlag) != 0);
}

void PitchScaleView::KeyHandler::pressKey() {
    PitchScaleView* keyboard = getKeyboard();
    // Set before the scale check, so that onRelease sees the press as done even without a scale.
    playing = true;
    if (IView* v = keyboard->getView())
        v->setCursor(kPlayingCursor);
    // Takes the point where the button went down, not the current one: the pointer may have
    // drifted a few pixels during the delay.
    currentKey = keyboard->pitchAtPosition(first.where);
    if (!scale)
        return;
    if (scale->getSelectionMode() != PitchScale::kNoSelection)
        scale->selectKey(currentKey, true);
    keyboard->pressKey(currentKey);
    if (current.keys & kSelectPitchKey)
        sendSelectPitch();
}

void PitchScaleView::KeyHandler::onBegin() {
    // Without a delay the key sounds at once and the drag can never become a scroll. Otherwise the
    // decision is left to onMove and onRelease.
    if (embeddedScrollDelay < 1) {
        pressKey();
        return;
    }
    deadline = GetSignalHandler()->getTime() + embeddedScrollDelay;
    if (scale)
        startOffset = scale->getOffset();
}

bool PitchScaleView::KeyHandler::onMove(int32 moveFlags) {
    // Holding until the deadline settles for playing, unless scrolling has already begun.
    if ((moveFlags & 4) && GetSignalHandler()->getTime() >= deadline) {
        flags &= ~2;
        if (!scrolling && !playing)
            pressKey();
    }
    if (!playing) {
        // Both axes are added up: 6 across and 3 down make 9, still a tap, while 6 and 4 make 10
        // and start the scroll.
        const int32 d = std::abs(current.where.x - first.where.x) + std::abs(current.where.y - first.where.y);
        if (d < kDragThreshold)
            return true;
        flags &= ~2;
        scrolling = true;
        if (scale)
            scale->setOffset(startOffset + (current.where.x - first.where.x));
        return true;
    }
    if (glissando && scale) {
        PitchScaleView* keyboard = getKeyboard();
        const int32 k = keyboard->pitchAtPosition(current.where);
        // Moving within one key does nothing, so its note is not struck again. On a new key the
        // old one is released first, leaving one key down per drag.
        if (k != currentKey) {
            keyboard->releaseKey(currentKey);
            currentKey = k;
            keyboard->pressKey(k);
            if (scale->getSelectionMode() != PitchScale::kNoSelection)
                scale->selectKey(k, true);
            if (current.keys & kSelectPitchKey)
                sendSelectPitch();
        }
    }
    return true;
}

void PitchScaleView::KeyHandler::onRelease(bool) {
    PitchScaleView* keyboard = getKeyboard();
    // Three endings: a playing key is released now, a finished scroll has nothing to release, and
    // an undecided press is a tap.
    if (playing) {
        keyboard->releaseKey(currentKey);
    } else if (!scrolling) {
        // A tap shorter than the delay still sounds, until the next pass of the event loop.
        pressKey();
        keyboard->releaseKeyLater(currentKey);
    }
    if (IView* v = keyboard->getView())
        v->setCursor(0);
}

//------------------------------------------------------------------------------------------
// ScrollHandler
//------------------------------------------------------------------------------------------

PitchScaleView::ScrollHandler::ScrollHandler(PitchScaleView* view)
    : UserControl::MouseHandler(view, 0), scale(view->getPitchScale()) {}

void PitchScaleView::ScrollHandler::onBegin() {
    if (scale)
        startOffset = scale->getOffset();
    if (control && control->getView())
        ViewAccessor(control->getView()).setMouseState(1);
}

bool PitchScaleView::ScrollHandler::onMove(int32) {
    // Measured from the start of the drag rather than step by step: from -100, a pull of 30 to the
    // right gives -70, and rounding or limits at the ends do not add up.
    if (scale)
        scale->setOffset(startOffset + (current.where.x - first.where.x));
    return true;
}

void PitchScaleView::ScrollHandler::onRelease(bool) {
    // Ends the pressed state set in onBegin, so draw returns to the normal overlay colour.
    if (control && control->getView())
        ViewAccessor(control->getView()).setMouseState(0);
}

}  // namespace Tessaly
