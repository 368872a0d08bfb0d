// The options sheet over the page (see optionsdialog.h).
#include "tessaly/window/optionsdialog.h"

#include "pagecontrol.h"

#include <algorithm>
#include <functional>

#include "tessaly/options/optionediting.h"
#include "tessaly/views/control/usercontrol.h"

namespace Quorix {

using Tessaly::OptionDialogSession;
using Tessaly::OptionKind;
using Tessaly::OptionParameter;
namespace OptionEditing = Tessaly::OptionEditing;

namespace {

constexpr uint32 kEscapeKey = 27;

// A button's face with its label centred; a disabled one has dim text.
void paintOptionButton(IGraphicsPort& port, const Rect& bounds, const std::string& label, const Color& face,
                       const Color& text) {
    port.fillRoundRect(bounds, 8, 8, face);
    const Font font = fontOf(16, Font::kBold);
    port.drawString(bounds, fittedText(port, label, font, bounds.getWidth() - 16), font, text, kAlignCenter);
}

}  // namespace

//------------------------------------------------------------------------------------------
// Layout
//------------------------------------------------------------------------------------------

Rect PageLayout::optionsButton(const Rect& page) {
    Rect demo = demoButton(page);
    return demo.offset(-(kButtonWidth + kMargin / 2), 0);
}

Rect OptionsSheetLayout::closeButton(const Rect& sheet) {
    const int32 top = (kBarHeight - kButtonHeight) / 2;
    return {sheet.getWidth() - kMargin - kButtonWidth, top, sheet.getWidth() - kMargin, top + kButtonHeight};
}

Rect OptionsSheetLayout::applyButton(const Rect& sheet) {
    Rect close = closeButton(sheet);
    return close.offset(-(kButtonWidth + kGap), 0);
}

Rect OptionsSheetLayout::tab(const Rect& sheet, int32 index, int32 count) {
    const int32 available = sheet.getWidth() - 2 * kMargin + kGap;
    const int32 width = std::clamp(count > 0 ? available / count : kMaxTabWidth, kMinTabWidth, kMaxTabWidth);
    const int32 left = kMargin + index * width;
    return {left, kBarHeight + kGap, left + width - kGap, kBarHeight + kTabHeight};
}

Rect OptionsSheetLayout::row(const Rect& sheet, int32 index) {
    const int32 top = kBarHeight + kTabHeight + kGap + index * (kRowHeight + kRowGap);
    return {kMargin, top, sheet.getWidth() - kMargin, top + kRowHeight};
}

int32 OptionsSheetLayout::countRows(const Rect& sheet) {
    const int32 room = sheet.getHeight() - kMargin - (kBarHeight + kTabHeight + kGap);
    return std::max(0, (room + kRowGap) / (kRowHeight + kRowGap));
}

Rect OptionsSheetLayout::control(const Rect& row) {
    const int32 left = std::max(row.left + row.getWidth() / 3, row.right - kGap - kControlWidth);
    return {left, row.top + (kRowHeight - kButtonHeight) / 2, row.right - kGap,
            row.top + (kRowHeight + kButtonHeight) / 2};
}

Rect OptionsSheetLayout::toggleSwitch(const Rect& row) {
    const Rect area = control(row);
    const int32 top = row.top + (kRowHeight - kSwitchHeight) / 2;
    return {area.right - kSwitchWidth, top, area.right, top + kSwitchHeight};
}

Rect OptionsSheetLayout::stepButton(const Rect& row, bool forward) {
    const Rect area = control(row);
    return forward ? Rect(area.right - kStepWidth, area.top, area.right, area.bottom)
                   : Rect(area.left, area.top, area.left + kStepWidth, area.bottom);
}

Rect OptionsSheetLayout::chooseButton(const Rect& row) {
    const Rect area = control(row);
    return {area.right - kButtonWidth, area.top, area.right, area.bottom};
}

//------------------------------------------------------------------------------------------
// The sheet
//------------------------------------------------------------------------------------------

class OptionsSheet::Sheet : public Tessaly::UserControl {
public:
    struct Part {
        std::string name;
        Rect rect;  // sheet coordinates
        std::function<void()> act;
    };

    Sheet(const Rect& size, OptionDialogSession& session, const PageTheme& theme, OptionsSheet& owner)
        : UserControl(size), owner(owner), session(session), theme(theme) {}

    Rect getBounds() const {
        const Rect size = view ? view->getSize() : Rect();
        return {0, 0, size.getWidth(), size.getHeight()};
    }

    // The shown page's parameters that fit, in rows.
    std::vector<OptionParameter> shownRows() const {
        std::vector<OptionParameter> rows = session.getParameters();
        rows.resize(std::min(rows.size(), size_t(std::max(0, OptionsSheetLayout::countRows(getBounds())))));
        return rows;
    }

    std::vector<Part> parts() {
        std::vector<Part> out;
        const Rect bounds = getBounds();
        out.push_back({"close", OptionsSheetLayout::closeButton(bounds), [this] { owner.close(); }});
        out.push_back({"apply", OptionsSheetLayout::applyButton(bounds), [this] {
                           if (session.canApply())
                               session.apply();
                       }});
        const int32 count = session.countPages();
        for (int32 i = 0; i < count; i++)
            out.push_back({"tab " + std::to_string(i + 1), OptionsSheetLayout::tab(bounds, i, count),
                           [this, i] { session.select(i); }});
        const std::vector<OptionParameter> rows = shownRows();
        for (int32 i = 0; i < int32(rows.size()); i++) {
            const OptionParameter& shown = rows[size_t(i)];
            const Rect row = OptionsSheetLayout::row(bounds, i);
            const std::string number = std::to_string(i + 1);
            out.push_back({"row " + number, row, nullptr});
            if (shown.fixed)
                continue;
            switch (shown.kind) {
            case OptionKind::kToggle:
                out.push_back({"toggle " + number, OptionsSheetLayout::toggleSwitch(row),
                               [this, shown] { session.setToggle(shown, !isOn(shown)); }});
                break;
            case OptionKind::kChoice:
                out.push_back({"previous " + number, OptionsSheetLayout::stepButton(row, false),
                               [this, shown] { session.stepChoice(shown, -1); }});
                out.push_back({"next " + number, OptionsSheetLayout::stepButton(row, true),
                               [this, shown] { session.stepChoice(shown, 1); }});
                break;
            case OptionKind::kRange:
                out.push_back({"decrease " + number, OptionsSheetLayout::stepButton(row, false),
                               [this, shown] { session.stepRange(shown, -1); }});
                out.push_back({"increase " + number, OptionsSheetLayout::stepButton(row, true),
                               [this, shown] { session.stepRange(shown, 1); }});
                break;
            case OptionKind::kChooseFolder:
                out.push_back({"choose " + number, OptionsSheetLayout::chooseButton(row),
                               [this, shown] { session.chooseFolder(shown); }});
                break;
            case OptionKind::kText:
                break;
            }
        }
        return out;
    }

    void invalidateAll() {
        if (view)
            view->invalidate(getBounds());
    }

    // A press goes to the part under it; the part acts when the release is on it too.
    bool onMouseDown(MouseEvent& event) override {
        pressed.clear();
        for (const Part& part : parts())
            if (part.act && part.rect.pointInside(event.where))
                pressed = part.name;
        return true;
    }
    bool onMouseUp(MouseEvent& event) override {
        const std::string name = std::move(pressed);
        pressed.clear();
        for (const Part& part : parts())
            if (part.act && part.name == name && part.rect.pointInside(event.where)) {
                AutoPtr<IView> keep = share(view);  // close() lets the parent go of it
                part.act();
                if (owner.sheet == this)  // still open
                    refresh();
                return true;
            }
        return true;
    }
    bool onKeyDown(KeyEvent& event) override {
        if (event.character != kEscapeKey)
            return true;  // the sheet takes the keys while it is there
        AutoPtr<IView> keep = share(view);
        owner.close();
        return true;
    }

    void draw(const UpdateEvent& event) override {
        if (!event.port)
            return;
        IGraphicsPort& port = *event.port;
        const Rect bounds = getBounds();
        port.fillRect(bounds, theme.background);
        port.fillRect({0, 0, bounds.right, OptionsSheetLayout::kBarHeight}, theme.bar);
        port.drawString({OptionsSheetLayout::kMargin, 0, OptionsSheetLayout::applyButton(bounds).left - OptionsSheetLayout::kMargin,
                         OptionsSheetLayout::kBarHeight},
                        textOf("Options"), fontOf(20, Font::kBold), theme.text, kAlignLeft | kAlignVCenter);
        const bool canApply = session.canApply();
        paintOptionButton(port, OptionsSheetLayout::closeButton(bounds), "Close", theme.button, theme.text);
        paintOptionButton(port, OptionsSheetLayout::applyButton(bounds), "Apply", canApply ? theme.buttonActive : theme.button,
                          canApply ? Color(0xFF, 0xFF, 0xFF) : theme.dimText);
        const int32 count = session.countPages();
        for (int32 i = 0; i < count; i++) {
            const bool shown = i == session.getSelected();
            paintOptionButton(port, OptionsSheetLayout::tab(bounds, i, count), OptionEditing::tabTitle(*session.getPage(i)),
                              shown ? theme.buttonActive : theme.button, shown ? Color(0xFF, 0xFF, 0xFF) : theme.text);
        }
        const std::vector<OptionParameter> rows = shownRows();
        for (int32 i = 0; i < int32(rows.size()); i++)
            paintRow(port, OptionsSheetLayout::row(bounds, i), rows[size_t(i)]);
    }

    // What the sheet shows, to see whether it changed.
    std::string describe() const {
        std::string text = std::to_string(session.getSelected()) + (session.canApply() ? "a" : "");
        for (const OptionParameter& shown : session.getParameters())
            text.append("|").append(OptionEditing::valueText(*shown.parameter)).append(shown.parameter->isEnabled() ? "" : "#");
        return text;
    }
    void refresh() {
        std::string now = describe();
        if (now != shownText) {
            shownText = std::move(now);
            invalidateAll();
        }
    }

private:
    OptionsSheet& owner;
    OptionDialogSession& session;
    PageTheme theme;
    std::string pressed;
    std::string shownText;

    static bool isOn(const OptionParameter& shown) {
        Variant value;
        shown.parameter->getValue(value);
        return value.asLargeInt() != 0;
    }

    void paintRow(IGraphicsPort& port, const Rect& row, const OptionParameter& shown) {
        const Color& text = shown.fixed ? theme.dimText : theme.text;
        port.fillRoundRect(row, 8, 8, theme.row);
        const Rect area = OptionsSheetLayout::control(row);
        port.drawString({row.left + OptionsSheetLayout::kMargin, row.top, area.left - OptionsSheetLayout::kGap, row.bottom},
                        textOf(shown.path), fontOf(16), text, kAlignLeft | kAlignVCenter);
        IParameter& parameter = *shown.parameter;
        switch (shown.kind) {
        case OptionKind::kToggle: {
            const Rect track = OptionsSheetLayout::toggleSwitch(row);
            const bool on = isOn(shown);
            const int32 radius = track.getHeight() / 2;
            port.fillRoundRect(track, radius, radius, on ? (shown.fixed ? theme.dimText : theme.buttonActive) : theme.track);
            const int32 knob = track.getHeight() - 8;
            const int32 left = on ? track.right - 4 - knob : track.left + 4;
            port.fillRoundRect({left, track.top + 4, left + knob, track.bottom - 4}, knob / 2, knob / 2, theme.knob);
            break;
        }
        case OptionKind::kChoice:
        case OptionKind::kRange: {
            const bool choice = shown.kind == OptionKind::kChoice;
            const Rect before = OptionsSheetLayout::stepButton(row, false);
            const Rect after = OptionsSheetLayout::stepButton(row, true);
            paintOptionButton(port, before, choice ? "<" : "-", theme.button, text);
            paintOptionButton(port, after, choice ? ">" : "+", theme.button, text);
            const Rect middle{before.right + OptionsSheetLayout::kGap, area.top, after.left - OptionsSheetLayout::kGap,
                              area.bottom};
            port.drawString(middle, textOf(OptionEditing::valueText(parameter)), fontOf(16, Font::kBold), text,
                            kAlignCenter);
            if (!choice) {
                // The value's place in its range.
                const Rect bar{middle.left, middle.bottom - 4, middle.right, middle.bottom};
                port.fillRect(bar, theme.track);
                const int32 filled = int32(float(bar.getWidth()) * std::clamp(parameter.getNormalized(), 0.f, 1.f) + 0.5f);
                if (filled > 0)
                    port.fillRect({bar.left, bar.top, bar.left + filled, bar.bottom}, shown.fixed ? theme.dimText : theme.accent);
            }
            break;
        }
        case OptionKind::kChooseFolder:
            paintOptionButton(port, OptionsSheetLayout::chooseButton(row), "Choose\u2026", theme.button, text);
            break;
        case OptionKind::kText:
            port.drawString(area, textOf(OptionEditing::valueText(parameter)), fontOf(14), theme.dimText,
                            kAlignRight | kAlignVCenter);
            break;
        }
    }
};

//------------------------------------------------------------------------------------------
// OptionsSheet
//------------------------------------------------------------------------------------------

OptionsSheet::OptionsSheet() = default;

OptionsSheet::~OptionsSheet() {
    close();
}

bool OptionsSheet::open(IView& parent, const Rect& area, const PageTheme& theme) {
    close();
    auto made = std::make_unique<OptionDialogSession>();
    if (made->countPages() == 0) {
        made->close();
        return false;
    }
    session = std::move(made);
    auto* shown = new Sheet(area, *session, theme, *this);
    AutoPtr<IView> shownView = shown->takeView();
    if (!shownView) {
        close();
        return false;
    }
    sheet = shown;
    view = shownView;
    parent.addChild(view.get());
    sheet->refresh();
    view->invalidate(sheet->getBounds());
    return true;
}

void OptionsSheet::close() {
    if (session)
        session->close();
    session = nullptr;
    sheet = nullptr;
    if (!view)
        return;
    AutoPtr<IView> gone = std::move(view);
    if (IView* parent = gone->getParent()) {
        parent->invalidate(gone->getSize());
        parent->removeChild(gone.get());
    }
}

bool OptionsSheet::isOpen() const {
    return view != nullptr;
}

void OptionsSheet::refresh() {
    if (sheet)
        sheet->refresh();
}

void OptionsSheet::follow(const Rect& area) {
    if (!sheet)
        return;
    if (view->getSize() != area) {
        view->setSize(area, false);
        sheet->invalidateAll();
    }
    sheet->refresh();
}

int32 OptionsSheet::getPage() const {
    return session ? session->getSelected() : -1;
}

Tessaly::OptionDialogSession* OptionsSheet::getSession() const {
    return session.get();
}

Rect OptionsSheet::findPart(const std::string& name) const {
    return sheet ? findSheetPart(sheet->parts(), name, view->getSize()) : Rect();
}

std::vector<std::string> OptionsSheet::getPartNames() const {
    return sheet ? sheetPartNames(sheet->parts()) : std::vector<std::string>();
}

IView* OptionsSheet::getView() const {
    return view.get();
}

}  // namespace Quorix
