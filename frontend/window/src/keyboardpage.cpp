// The keyboard page of an opened host: the music input's keyboard and its octave labels, the
// drum pads, the velocity slider and the wheels, and the host's last note.
#include <algorithm>

#include "quorix/gui/mousetracking.h"
#include "tessaly/views/scale/pitchscaleview.h"
#include "tessaly/window/pageviews.h"

#include "pagecontrol.h"
#include "pageforms.h"
#include "windowpages.h"

namespace Quorix {

namespace {

// Builds the keyboard page from the frames of its form and carries input from it to the host's
// actions. showKeyboardPage stores the model and rebuilds or redraws; the painters read that
// stored model when they draw, so a new value needs no new control. Mouse handlers call the
// actions that are set and do not write the model themselves. The keyboard and its labels are
// views of their own, placed inside controls that paint them and, for the keys, pass on mouse and
// wheel events. build() adds the plain controls first, since the keyboard part can end early.
constexpr char kKeyboardForm[] = "Window/KeyboardPage";

// The frame of the keyboard page's control of that name, empty when it has no room.
Rect keyboardFrame(const Rect& page, std::string_view name) {
    return pageFormFrame(kKeyboardForm, page, name);
}

// The painter of a control that holds a view of its own (the keyboard, its labels): a control
// draws only through its painter, so the painter draws the views the control holds.
PageControl::Painter childPainter(PageControl& control) {
    // The view is fetched once, when the painter is made, so the control must already have it.
    Borrowed<IView> view(control.getView());
    return [view](IGraphicsPort& port, const Rect& bounds) {
        Rect area = bounds;
        // The update event takes a pointer to the area, so a local copy that can be changed stands
        // in for the const bounds during the call.
        UpdateEvent update(&port, &area);
        view->handleEventDefault(update);
    };
}

// Zooming out multiplies the scale's factor by this and zooming in divides by it, so one press of
// each returns to the start: 1, 1.25, 1.
constexpr float kZoomStep = 1.25f;

}  // namespace

// The button that belongs to the host page, so its frame comes from that page's form and not from
// the keyboard's.
Rect PageLayout::keyboardButton(const Rect& page) {
    return hostPageFrame(page, "keyboard");
}

Rect PageLayout::lastNoteText(const Rect& page) {
    return keyboardFrame(page, "last note");
}

Rect PageLayout::keyboard(const Rect& page) {
    return keyboardFrame(page, "keys");
}

Rect PageLayout::noteLabels(const Rect& page) {
    return keyboardFrame(page, "note labels");
}

// Pads are counted from 0 in code and from 1 in the form: index 0 is "pad 1".
Rect PageLayout::padCell(const Rect& page, int32 index) {
    return keyboardFrame(page, "pad " + std::to_string(index + 1));
}

Rect PageLayout::velocitySlider(const Rect& page) {
    return keyboardFrame(page, "velocity");
}

Rect PageLayout::wheel(const Rect& page, int32 index) {
    return index == int32(Wheel::kPitchBend) ? keyboardFrame(page, "pitchbend")
           : index == int32(Wheel::kModulation) ? keyboardFrame(page, "modulation")
                                                : Rect();
}

// Here y counts from the slider's top. A slider 124 high has a track of 100: y 25 gives 0.75, and
// y 110, in the title, gives 0. The 24 must match paintSlider, or the value would not follow the
// drawn knob.
float PageLayout::sliderValueAt(const Rect& slider, int32 y) {
    // The title takes the bottom line; the track the rest, its top the value 1.
    const int32 track = std::max(1, slider.getHeight() - 24);
    return std::clamp(1.f - float(y) / float(track), 0.f, 1.f);
}

void PageContent::showKeyboardPage(const KeyboardPageModel& model) {
    if (model == keyboardPage)
        return;
    // Compared before the new model is stored, as the old value is gone afterwards. Only a change
    // of availability on a shown host rebuilds the controls; other changes are redrawn.
    const bool sameMakeUp = model.available == keyboardPage.available;
    keyboardPage = model;
    if (!sameMakeUp && hostShown)
        rebuild();
    else
        invalidateAll();
}

// The painters and handlers made here keep a reference to content, so it must outlive the
// controls. Without a panel, a frame for the keys or a keyboard view, the build stops early and
// the page has no keys, labels or zoom buttons.
void KeyboardWindowPage::build(PageContent& content) {
    auto never = [](const HostPageModel&) { return false; };
    auto frame = [&content](std::string_view name) { return keyboardFrame(content.pageRect, name); };
    const Rect barFrame = frame("title");
    PageControl& bar = content.addControl("title", barFrame);
    bar.painter = [&content, barFrame](IGraphicsPort& port, const Rect& bounds) {
        port.fillRect(bounds, content.theme.bar);
        // The heading's frame is in page coordinates while the bar draws from its own corner, so
        // it is moved by the bar's position before the title is drawn.
        Rect heading = keyboardFrame(content.pageRect, "heading");
        if (heading.isEmpty())
            return;
        heading.offset(-barFrame.left, -barFrame.top);
        drawFitted(port, heading, content.hostModel.title, fontOf(20, Font::kBold), content.theme.text, kAlignCenter);
    };
    // The bar shows the host's title, so unlike the other controls, which answer false here, it
    // reports a change when the title differs.
    bar.changed = [&content](const HostPageModel& before) { return before.title != content.hostModel.title; };

    // The frame helper is captured by reference because it is used only while build() runs. The
    // painter and the mouse handler live longer, so they hold their own copies of the title and
    // the action.
    auto button = [&content, never, &frame](const char* name, const char* label, std::function<void()> act) {
        PageControl& control = content.addControl(name, frame(name));
        control.painter = [&content, title = pageFormTitle(kKeyboardForm, name, label)](IGraphicsPort& port,
                                                                                        const Rect& bounds) {
            content.paintButton(port, bounds, title.c_str(), false);
        };
        control.changed = never;
        control.mouse = [act](const MouseEvent& event, const Rect& bounds) {
            if (isTap(event, bounds) && act)
                act();
        };
    };
    // The action is looked up at the tap, not when the button is made, so one that is set later
    // still works.
    button("mixer", "Mixer", [&content] {
        if (content.actions.closeKeyboard)
            content.actions.closeKeyboard();
    });

    PageControl& last = content.addControl("last note", frame("last note"));
    last.painter = [&content](IGraphicsPort& port, const Rect& bounds) {
        // With no note yet the line reads "Last note: -".
        drawFitted(port, bounds, "Last note: " + (content.keyboardPage.lastNote.empty() ? "-" : content.keyboardPage.lastNote),
                   fontOf(16), content.theme.text, kAlignLeft | kAlignVCenter);
    };
    last.changed = never;

    for (int32 index = 0; index < int32(content.keyboardPage.pads.size()); index++) {
        PageControl& pad = content.addControl("pad " + std::to_string(index + 1), PageLayout::padCell(content.pageRect, index));
        // Keeps the pad's index and not a reference to its cell: showKeyboardPage replaces the
        // whole model, and the index finds the new cell at the next draw.
        pad.painter = [&content, index](IGraphicsPort& port, const Rect& bounds) {
            // A held pad is lit as an active button, its texts in white.
            const PadCell& cell = content.keyboardPage.pads[size_t(index)];
            port.fillRoundRect(bounds, 8, 8, cell.pressed ? content.theme.buttonActive : content.theme.button);
            const Color white(0xFF, 0xFF, 0xFF);
            // The number's area reaches 4 below the middle and overlaps the note name's: in a pad
            // 60 high the number has 0 to 34 and the name 30 to 60.
            const int32 half = bounds.getHeight() / 2;
            drawFitted(port, {0, 0, bounds.right, half + 4}, std::to_string(index + 1), fontOf(16, Font::kBold),
                       cell.pressed ? white : content.theme.text, kAlignCenter);
            drawFitted(port, {0, half, bounds.right, bounds.bottom}, cell.noteName, fontOf(11),
                       cell.pressed ? white : content.theme.dimText, kAlignCenter);
        };
        pad.changed = never;
        // The press and the release are sent as a pair, so the pad is held for as long as the
        // button is down; moves are ignored. The action counts pads from 1, as the form does.
        pad.mouse = [&content, index](const MouseEvent& event, const Rect&) {
            if (!content.actions.setPad)
                return;
            if (event.eventType == MouseEvent::kMouseDown)
                content.actions.setPad(index + 1, true);
            else if (event.eventType == MouseEvent::kMouseUp)
                content.actions.setPad(index + 1, false);
        };
    }

    PageControl& velocity = content.addControl("velocity", frame("velocity"));
    velocity.painter = [&content, title = pageFormTitle(kKeyboardForm, "velocity", "Velocity")](IGraphicsPort& port,
                                                                                               const Rect& bounds) {
        content.paintSlider(port, bounds, title.c_str(), content.keyboardPage.velocity, false);
    };
    velocity.changed = never;
    velocity.mouse = [&content](const MouseEvent& event, const Rect& bounds) {
        // Press and drag both set the value, and the release is left out, so the last position
        // sent before it stands.
        if (event.eventType != MouseEvent::kMouseUp && content.actions.setVelocity)
            content.actions.setVelocity(PageLayout::sliderValueAt(bounds, event.where.y));
    };

    for (const Wheel which : {Wheel::kPitchBend, Wheel::kModulation}) {
        const int32 index = int32(which);
        // The name is chosen by index 0, while PageLayout::wheel compares with the enum's values.
        // The two agree only as long as Wheel::kPitchBend is 0.
        const char* name = index == 0 ? "pitchbend" : "modulation";
        PageControl& wheel = content.addControl(name, PageLayout::wheel(content.pageRect, index));
        wheel.painter = [&content, which, title = pageFormTitle(kKeyboardForm, name, index == 0 ? "Bend" : "Mod")](
                            IGraphicsPort& port, const Rect& bounds) {
            const float value = which == Wheel::kPitchBend ? content.keyboardPage.pitchBend : content.keyboardPage.modulation;
            // Pitch bend is drawn from the middle, so 0.5 shows no fill; modulation fills from the
            // bottom.
            content.paintSlider(port, bounds, title.c_str(), value, which == Wheel::kPitchBend);
        };
        wheel.changed = never;
        wheel.mouse = [&content, which](const MouseEvent& event, const Rect& bounds) {
            if (!content.actions.moveWheel)
                return;
            // An event that is neither a press nor a release counts as a move. The release is sent
            // too, with its position, so the receiver learns that the wheel was let go.
            const WheelPhase phase = event.eventType == MouseEvent::kMouseDown ? WheelPhase::kGrab
                                     : event.eventType == MouseEvent::kMouseUp ? WheelPhase::kLetGo
                                                                               : WheelPhase::kMove;
            content.actions.moveWheel(which, phase, PageLayout::sliderValueAt(bounds, event.where.y));
        };
    }

    Component* tree = content.getPanel();
    if (!tree)
        return;
    // The keyboard's style is made at the first build and kept for later ones; the metrics inside
    // this block are set only then.
    if (!style) {
        // The top quarter of the keyboard scrolls it; a slide over the keys plays each in turn.
        // The labels over the keys name them: the keys carry no names of their own, which the
        // keyboard's edge would cut.
        style = adopt(CreateVisualStyle(CString("PageKeyboard")));
        style->setMetric(CString("notext"), 1);
        style->setMetric(CString("scroll.section"), 0.25f);
        style->setMetric(CString("glissando"), 1);
        style->setMetric(CString("centeronsize"), 1);
    }
    // The overlay colours differ only in the last value, the opacity: about a quarter at rest and
    // about half when pressed.
    style->setColor(CString("scroll.overlay"), Color(0x80, 0x80, 0x80, 0x40));
    style->setColor(CString("scroll.overlay.pressed"), Color(0x80, 0x80, 0x80, 0x80));
    // The octave labels stand on the page: its dimmed text.
    auto labelStyle = adopt(CreateVisualStyle(CString("PageKeyboardLabels")));
    labelStyle->setColor(CString("textcolor"), content.theme.dimText);
    labelStyle->setFont(CString("textfont"), fontOf(11));

    const Rect keysRect = frame("keys");
    const Rect labelsRect = frame("note labels");
    if (keysRect.isEmpty())
        return;
    // Both views start at 0, 0 because they become children of controls that already stand at the
    // frames' places on the page.
    AutoPtr<IView> keys = makeKeyboardView(*tree, kKeyboardView, {0, 0, keysRect.getWidth(), keysRect.getHeight()});
    AutoPtr<IView> labels =
        labelsRect.isEmpty() ? AutoPtr<IView>()
                             : makeKeyboardView(*tree, kKeyboardDisplay, {0, 0, labelsRect.getWidth(), labelsRect.getHeight()});
    if (!keys)
        return;
    // The scale is reached through the delegate of the keyboard's view. If a step of this fails it
    // stays null, and the page is built without zoom buttons.
    Tessaly::PitchScale* scale = nullptr;
    if (auto host = queryBorrowed<IViewDelegateHost>(keys.get()))
        if (auto* keyboard = nativeCast<Tessaly::PitchScaleView>(host->getDelegate()))
            scale = keyboard->getPitchScale();

    // Each view sits in a control of the page; a press on the keys is followed by the keyboard's
    // own handlers.
    keys->setVisualStyle(style.get());
    PageControl& keysControl = content.addControl("keys", keysRect);
    keysControl.changed = never;
    keysControl.getView()->addChild(keys.get());
    keysControl.painter = childPainter(keysControl);
    // Copies of the handler share this one tracker, so the press, the moves and the release of one
    // gesture meet the same state.
    auto tracker = std::make_shared<MouseTracker>(keys.get());
    keysControl.mouse = [tracker](const MouseEvent& event, const Rect&) {
        // The event arrives const, so the tracker is given a copy of its own.
        MouseEvent copy = event;
        if (event.eventType == MouseEvent::kMouseDown)
            tracker->press(copy);
        else if (event.eventType == MouseEvent::kMouseMove)
            tracker->move(copy);
        else if (event.eventType == MouseEvent::kMouseUp)
            tracker->release(copy);
    };
    // The wheel scrolls the keys, and zooms them with the command key.
    keysControl.wheel = [keyView = Borrowed<IView>(keys.get())](const MouseWheelEvent& event) {
        // Only the position changes in the copy, from root coordinates to the keyboard view's own.
        // The view's answer is returned to the caller.
        MouseWheelEvent local = event;
        local.where = keyView->fromRoot(event.where);
        return keyView->sendEvent(local);
    };
    // Labels are optional: without room for them or without their view, the keys still work. Their
    // control gets no mouse handler, as they only display.
    if (labels) {
        labels->setVisualStyle(labelStyle.get());
        PageControl& labelsControl = content.addControl("note labels", labelsRect);
        labelsControl.changed = never;
        labelsControl.getView()->addChild(labels.get());
        labelsControl.painter = childPainter(labelsControl);
    }

    // Zoom: more or fewer keys across the keyboard.
    if (scale) {
        // The zoom handlers outlive build(), so they hold the scale through a counted pointer and
        // not the bare one found above.
        AutoPtr<Tessaly::PitchScale> held = share(scale);
        button("zoom out", "-", [held] { held->setZoomFactor(held->getZoomFactor() * kZoomStep); });
        button("zoom in", "+", [held] { held->setZoomFactor(held->getZoomFactor() / kZoomStep); });
    }
}

// Draws from the control's own corner: the track above, the title in the bottom 24. With a track
// of 100, the value 0.75 puts y at 25, so a plain slider fills 25 to 100 and a centred one 25 to
// 50. At 0.25 the centred one fills 50 to 75.
void PageContent::paintSlider(IGraphicsPort& port, const Rect& bounds, const char* title, float value, bool centred) {
    const int32 track = std::max(1, bounds.getHeight() - 24);
    const Rect groove{bounds.getWidth() / 2 - 6, 0, bounds.getWidth() / 2 + 6, track};
    port.fillRoundRect(groove, 6, 6, theme.track);
    const int32 y = int32((1.f - std::clamp(value, 0.f, 1.f)) * float(track));
    const int32 from = centred ? track / 2 : track;
    // In a centred slider y may lie above or below the middle, so the smaller of the two becomes
    // the top; otherwise values below 0.5 would give a negative height.
    const Rect fill{groove.left, std::min(from, y), groove.right, std::max(from, y)};
    if (fill.getHeight() > 0)
        port.fillRect(fill, theme.accent);
    const int32 knob = std::clamp(y - PageLayout::kKnobHeight / 2, 0, track - PageLayout::kKnobHeight);
    port.fillRoundRect({4, knob, bounds.getWidth() - 4, knob + PageLayout::kKnobHeight}, 6, 6, theme.knob);
    drawFitted(port,{0, track, bounds.right, bounds.bottom}, title, fontOf(12, Font::kBold),
                    theme.dimText, kAlignCenter);
}

}  // namespace Quorix
