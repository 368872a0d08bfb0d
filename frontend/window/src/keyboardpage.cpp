// The keyboard page of an opened host: the music input's keyboard and its octave labels, the
// drum pads, the velocity slider and the wheels, and the host's last note.
#include <algorithm>

#include "quorix/gui/mousetracking.h"
#include "tessaly/views/scale/pitchscaleview.h"
#include "tessaly/window/pageviews.h"

#include "pagecontrol.h"
#include "pageforms.h"

namespace Quorix {

namespace {

// The space between the last note line and the note labels.
Rect keyboardControlArea(const Rect& page) {
    const Rect last = PageLayout::lastNoteText(page);
    return {page.left + PageLayout::kMargin, last.bottom + PageLayout::kMargin / 2, page.right - PageLayout::kMargin,
            PageLayout::noteLabels(page).top - PageLayout::kMargin};
}

// The painter of a control that holds a view of its own (the keyboard, its labels): a control
// draws only through its painter, so the painter draws the views the control holds.
PageControl::Painter childPainter(PageControl& control) {
    Borrowed<IView> view(control.getView());
    return [view](IGraphicsPort& port, const Rect& bounds) {
        Rect area = bounds;
        UpdateEvent update(&port, &area);
        view->handleEventDefault(update);
    };
}

constexpr int32 kPadColumns = 4;
constexpr int32 kPadGap = 8;
constexpr int32 kZoomButtonWidth = 48;
constexpr float kZoomStep = 1.25f;

}  // namespace

Rect PageLayout::keyboardButton(const Rect& page) {
    return hostPageFrame(page, "keyboard");
}

Rect PageLayout::lastNoteText(const Rect& page) {
    const int32 top = page.top + kBarHeight + kMargin / 2;
    return {page.left + kMargin, top, page.right - kMargin - 2 * (kZoomButtonWidth + kMargin / 2), top + kButtonHeight};
}

Rect PageLayout::keyboard(const Rect& page) {
    const int32 height = std::clamp((page.getHeight() - kBarHeight) * 2 / 5, 80, kKeyboardHeight);
    return {page.left + kMargin, page.bottom - kMargin - height, page.right - kMargin, page.bottom - kMargin};
}

Rect PageLayout::noteLabels(const Rect& page) {
    const Rect keys = keyboard(page);
    return {keys.left, keys.top - kNoteLabelHeight, keys.right, keys.top};
}

Rect PageLayout::padCell(const Rect& page, int32 index) {
    const Rect area = keyboardControlArea(page);
    const int32 cell = std::max(16, std::min(80, (area.getHeight() - 3 * kPadGap) / 4));
    const int32 column = index % kPadColumns;
    const int32 row = index / kPadColumns;
    const int32 left = area.left + column * (cell + kPadGap);
    const int32 top = area.top + row * (cell + kPadGap);
    return {left, top, left + cell, top + cell};
}

Rect PageLayout::velocitySlider(const Rect& page) {
    const Rect area = keyboardControlArea(page);
    const int32 left = padCell(page, kPadColumns - 1).right + 2 * kMargin;
    return {left, area.top, left + kSliderWidth, area.bottom};
}

Rect PageLayout::wheel(const Rect& page, int32 index) {
    const Rect velocity = velocitySlider(page);
    const int32 left = velocity.right + kMargin + index * (kSliderWidth + kMargin);
    return {left, velocity.top, left + kSliderWidth, velocity.bottom};
}

float PageLayout::sliderValueAt(const Rect& slider, int32 y) {
    // The title takes the bottom line; the track the rest, its top the value 1.
    const int32 track = std::max(1, slider.getHeight() - 24);
    return std::clamp(1.f - float(y) / float(track), 0.f, 1.f);
}

void PageContent::showKeyboardPage(const KeyboardPageModel& model) {
    if (model == keyboardPage)
        return;
    const bool sameMakeUp = model.available == keyboardPage.available;
    keyboardPage = model;
    if (!sameMakeUp && hostShown)
        rebuild();
    else
        invalidateAll();
}

void PageContent::buildKeyboardPage() {
    auto never = [](const HostPageModel&) { return false; };
    PageControl& bar = addControl("title", {0, 0, pageRect.right, PageLayout::kBarHeight});
    bar.painter = [this](IGraphicsPort& port, const Rect& bounds) { paintBar(port, bounds, hostModel.title); };
    bar.changed = [this](const HostPageModel& before) { return before.title != hostModel.title; };

    auto button = [this, never](const std::string& name, const Rect& size, const char* label, std::function<void()> act) {
        PageControl& control = addControl(name, size);
        control.painter = [this, label](IGraphicsPort& port, const Rect& bounds) { paintButton(port, bounds, label, false); };
        control.changed = never;
        control.mouse = [act](const MouseEvent& event, const Rect& bounds) {
            if (event.eventType == MouseEvent::kMouseUp && bounds.pointInside(event.where) && act)
                act();
        };
    };
    button("mixer", PageLayout::backButton(pageRect), "Mixer", [this] {
        if (actions.closeKeyboard)
            actions.closeKeyboard();
    });

    PageControl& last = addControl("last note", PageLayout::lastNoteText(pageRect));
    last.painter = [this](IGraphicsPort& port, const Rect& bounds) {
        drawFitted(port,bounds, "Last note: " + (keyboardPage.lastNote.empty() ? "-" : keyboardPage.lastNote),
                        fontOf(16), theme.text, kAlignLeft | kAlignVCenter);
    };
    last.changed = never;

    for (int32 index = 0; index < int32(keyboardPage.pads.size()); index++) {
        PageControl& pad = addControl("pad " + std::to_string(index + 1), PageLayout::padCell(pageRect, index));
        pad.painter = [this, index](IGraphicsPort& port, const Rect& bounds) {
            const PadCell& cell = keyboardPage.pads[size_t(index)];
            port.fillRoundRect(bounds, 8, 8, cell.pressed ? theme.accent : theme.button);
            const int32 half = bounds.getHeight() / 2;
            drawFitted(port,{0, 0, bounds.right, half + 4}, std::to_string(index + 1),
                            fontOf(16, Font::kBold), theme.text, kAlignCenter);
            drawFitted(port,{0, half, bounds.right, bounds.bottom}, cell.noteName, fontOf(11),
                            theme.dimText, kAlignCenter);
        };
        pad.changed = never;
        pad.mouse = [this, index](const MouseEvent& event, const Rect&) {
            if (!actions.setPad)
                return;
            if (event.eventType == MouseEvent::kMouseDown)
                actions.setPad(index + 1, true);
            else if (event.eventType == MouseEvent::kMouseUp)
                actions.setPad(index + 1, false);
        };
    }

    PageControl& velocity = addControl("velocity", PageLayout::velocitySlider(pageRect));
    velocity.painter = [this](IGraphicsPort& port, const Rect& bounds) {
        paintSlider(port, bounds, "Velocity", keyboardPage.velocity, false);
    };
    velocity.changed = never;
    velocity.mouse = [this](const MouseEvent& event, const Rect& bounds) {
        if (event.eventType != MouseEvent::kMouseUp && actions.setVelocity)
            actions.setVelocity(PageLayout::sliderValueAt(bounds, event.where.y));
    };

    static constexpr const char* kWheelTitles[] = {"Bend", "Mod"};
    for (const Wheel which : {Wheel::kPitchBend, Wheel::kModulation}) {
        const int32 index = int32(which);
        PageControl& wheel = addControl(index == 0 ? "pitchbend" : "modulation", PageLayout::wheel(pageRect, index));
        wheel.painter = [this, which, index](IGraphicsPort& port, const Rect& bounds) {
            const float value = which == Wheel::kPitchBend ? keyboardPage.pitchBend : keyboardPage.modulation;
            paintSlider(port, bounds, kWheelTitles[index], value, which == Wheel::kPitchBend);
        };
        wheel.changed = never;
        wheel.mouse = [this, which](const MouseEvent& event, const Rect& bounds) {
            if (!actions.moveWheel)
                return;
            const WheelPhase phase = event.eventType == MouseEvent::kMouseDown ? WheelPhase::kGrab
                                     : event.eventType == MouseEvent::kMouseUp ? WheelPhase::kLetGo
                                                                               : WheelPhase::kMove;
            actions.moveWheel(which, phase, PageLayout::sliderValueAt(bounds, event.where.y));
        };
    }

    Component* tree = getPanel();
    if (!tree)
        return;
    if (!keyboardStyle) {
        // The top quarter of the keyboard scrolls it; a slide over the keys plays each in turn.
        keyboardStyle = adopt(CreateVisualStyle(CString("PageKeyboard")));
        keyboardStyle->setMetric(CString("scroll.section"), 0.25f);
        keyboardStyle->setMetric(CString("glissando"), 1);
        keyboardStyle->setMetric(CString("centeronsize"), 1);
    }
    keyboardStyle->setColor(CString("scroll.overlay"), Color(0x80, 0x80, 0x80, 0x40));
    keyboardStyle->setColor(CString("scroll.overlay.pressed"), Color(0x80, 0x80, 0x80, 0x80));
    keyboardStyle->setColor(CString("textcolor"), theme.dimText);
    keyboardStyle->setFont(CString("textfont"), fontOf(11));

    const Rect keysRect = PageLayout::keyboard(pageRect);
    AutoPtr<IView> keys = makeKeyboardView(*tree, kKeyboardView, {0, 0, keysRect.getWidth(), keysRect.getHeight()});
    const Rect labelsRect = PageLayout::noteLabels(pageRect);
    AutoPtr<IView> labels = makeKeyboardView(*tree, kKeyboardDisplay, {0, 0, labelsRect.getWidth(), labelsRect.getHeight()});
    if (!keys)
        return;
    Tessaly::PitchScale* scale = nullptr;
    if (auto host = queryBorrowed<IViewDelegateHost>(keys.get()))
        if (auto* keyboard = nativeCast<Tessaly::PitchScaleView>(host->getDelegate()))
            scale = keyboard->getPitchScale();

    // Each view sits in a control of the page; a press on the keys is followed by the keyboard's
    // own handlers.
    keys->setVisualStyle(keyboardStyle.get());
    PageControl& keysControl = addControl("keys", keysRect);
    keysControl.changed = never;
    keysControl.getView()->addChild(keys.get());
    keysControl.painter = childPainter(keysControl);
    auto tracker = std::make_shared<MouseTracker>(keys.get());
    keysControl.mouse = [tracker](const MouseEvent& event, const Rect&) {
        MouseEvent copy = event;
        if (event.eventType == MouseEvent::kMouseDown)
            tracker->press(copy);
        else if (event.eventType == MouseEvent::kMouseMove)
            tracker->move(copy);
        else if (event.eventType == MouseEvent::kMouseUp)
            tracker->release(copy);
    };
    if (labels) {
        labels->setVisualStyle(keyboardStyle.get());
        PageControl& labelsControl = addControl("note labels", labelsRect);
        labelsControl.changed = never;
        labelsControl.getView()->addChild(labels.get());
        labelsControl.painter = childPainter(labelsControl);
    }

    // Zoom: more or fewer keys across the keyboard.
    if (scale) {
        AutoPtr<Tessaly::PitchScale> held = share(scale);
        const Rect last = PageLayout::lastNoteText(pageRect);
        const Rect zoomOut{last.right + PageLayout::kMargin / 2, last.top, last.right + PageLayout::kMargin / 2 + kZoomButtonWidth,
                           last.bottom};
        const Rect zoomIn = Rect(zoomOut).offset(kZoomButtonWidth + PageLayout::kMargin / 2, 0);
        button("zoom out", zoomOut, "-", [held] { held->setZoomFactor(held->getZoomFactor() * kZoomStep); });
        button("zoom in", zoomIn, "+", [held] { held->setZoomFactor(held->getZoomFactor() / kZoomStep); });
    }
}

void PageContent::paintSlider(IGraphicsPort& port, const Rect& bounds, const char* title, float value, bool centred) {
    const int32 track = std::max(1, bounds.getHeight() - 24);
    const Rect groove{bounds.getWidth() / 2 - 6, 0, bounds.getWidth() / 2 + 6, track};
    port.fillRoundRect(groove, 6, 6, theme.track);
    const int32 y = int32((1.f - std::clamp(value, 0.f, 1.f)) * float(track));
    const int32 from = centred ? track / 2 : track;
    const Rect fill{groove.left, std::min(from, y), groove.right, std::max(from, y)};
    if (fill.getHeight() > 0)
        port.fillRect(fill, theme.accent);
    const int32 knob = std::clamp(y - PageLayout::kKnobHeight / 2, 0, track - PageLayout::kKnobHeight);
    port.fillRoundRect({4, knob, bounds.getWidth() - 4, knob + PageLayout::kKnobHeight}, 6, 6, theme.knob);
    drawFitted(port,{0, track, bounds.right, bounds.bottom}, title, fontOf(12, Font::kBold),
                    theme.dimText, kAlignCenter);
}

}  // namespace Quorix
