// The options sheet over the page (see optionsdialog.h).
#include "tessaly/window/optionsdialog.h"

#include "listscroll.h"
#include "pagecontrol.h"
#include "pageforms.h"
#include "textentry.h"
#include "quorix/gui/cairoport.h"
#include "quorix/system/system.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "tessaly/views/control/usercontrol.h"

namespace Quorix {

namespace {

constexpr uint32 kEscapeKey = 27;

// A button's face with its label centred; a disabled one has dim text.
void paintOptionButton(IGraphicsPort& port, const Rect& bounds, const std::string& label, const Color& face,
                       const Color& text) {
    port.fillRoundRect(bounds, 8, 8, face);
    const Font font = fontOf(16, Font::kBold);
    // The label is fitted to the button's width less 16, 8 pixels for each side, but centred in
    // the whole bounds: a button 120 wide leaves 104 for its text.
    port.drawString(bounds, fittedText(port, label, font, bounds.getWidth() - 16), font, text, kAlignCenter);
}

}  // namespace

//------------------------------------------------------------------------------------------
// Layout
//------------------------------------------------------------------------------------------

Rect PageLayout::optionsButton(const Rect& page) {
    return pageFormFrame("Window/StartPage", page, "options");
}

namespace {

// The sheet's forms, from the tabs on one line to three, each with the form of its tabs; a
// window held upright starts at two.
struct OptionsSheetChoice {
    const char* form;
    const char* tab;
};
// The order matters: placeOptionsSheet walks this list from the front and stops at the first form
// that drops no tab, so the forms with fewer lines come first and the last one is what remains
// when tabs are dropped from all.
constexpr OptionsSheetChoice kOptionsSheetChoices[] = {
    {"Window/Options", "Window/OptionsTab"},
    {"Window/Options.TwoLines", "Window/OptionsTab.Narrow"},
    {"Window/Options.ThreeLines", "Window/OptionsTab.Narrow"}};

// A form of the sheet read from the built-in skin, with its elements kept for their titles
// (the skin stays open while the program runs); tabs: the count of tabs repeated into it.
struct OptionsSheetForm {
    SkinLayout layout;
    // -1 differs from any real count, so the first use of the form repeats its tabs even when the
    // count is 0.
    int32 tabs = -1;
};

// Each form is loaded once and then shared by all callers, who set its size and tabs in place.
// Frames therefore hold only until the same form is laid out again at another size; read them
// before the next placement.
OptionsSheetForm* readOptionsSheetForm(const char* name) {
    static std::map<std::string, OptionsSheetForm> forms;
    if (auto found = forms.find(name); found != forms.end())
        return &found->second;
    auto catalog = queryInterfacePtr<ISkinCatalog>(pageSkin());
    ISkinElement* form = catalog ? catalog->findForm(name) : nullptr;
    OptionsSheetForm read;
    if (!form || !read.layout.load(*form, catalog.get(), nullptr))
        return nullptr;  // tried again next time: the resources may not be there yet
    // A std::map does not move its entries when others are added, so the pointers handed out
    // earlier stay good. Another container here could break them.
    return &forms.emplace(name, std::move(read)).first->second;
}

// The form laid out at the size of area, its frames in area's coordinates.
struct PlacedOptionsForm {
    const SkinLayout* layout = nullptr;
    Point origin;

    // Moves the element's frame from the form's own coordinates to those of the area: in a row
    // placed at (20, 100), an element at (10, 5) comes out at (30, 105). An element without a
    // place gives an empty rectangle, which callers test with isEmpty.
    Rect frame(std::string_view name) const {
        Rect found = layout ? layout->frameOf(name) : Rect();
        if (!found.isEmpty())
            found.offset(origin.x, origin.y);
        return found;
    }
    // The title the form gives the element.
    std::string title(std::string_view name) const {
        const LayoutNode* node = layout ? layout->find(name) : nullptr;
        return node && node->element ? std::string(node->element->getAttribute("title").text())
                                     : std::string();
    }
};

// Only the area's size goes to the shared layout; its corner is kept in the result and added by
// frame(). A row from (20, 100) to (420, 148) is laid out at 400 by 48. A form that cannot be read
// gives a placement whose frames and titles are all empty.
PlacedOptionsForm placeOptionsForm(const char* name, const Rect& area) {
    OptionsSheetForm* form = readOptionsSheetForm(name);
    if (!form)
        return {};
    form->layout.setSize(area.getWidth(), area.getHeight());
    return {&form->layout, {area.left, area.top}};
}

// Kept for the whole program, since most of the layout functions below are not told the count.
// They use the one that OptionsSheetLayout::tab() passed last, so a new count reaches them only
// after a call of tab().
int32 optionsSheetTabs = 0;  // the count of tabs the sheet was last laid out with

// The sheet's form for its shape with count tabs (-1: as many as before): the first of the
// choices that shows every tab, else the last.
PlacedOptionsForm placeOptionsSheet(const Rect& sheet, int32 count = -1) {
    if (count >= 0)
        optionsSheetTabs = count;
    const bool upright = sheet.getHeight() > sheet.getWidth();
    PlacedOptionsForm placed;
    // A sheet higher than it is wide skips the one-line form. One of 600 by 900 begins with two
    // lines, and goes on to three only if two drop a tab.
    for (size_t i = upright ? 1 : 0; i < std::size(kOptionsSheetChoices); i++) {
        OptionsSheetForm* form = readOptionsSheetForm(kOptionsSheetChoices[i].form);
        if (!form)
            continue;
        // The tabs are repeated into a form only when the count has changed since that form was
        // last used. Each form remembers its own count, because a form not reached in one call may
        // lag behind the others.
        if (form->tabs != optionsSheetTabs) {
            auto catalog = queryInterfacePtr<ISkinCatalog>(pageSkin());
            ISkinElement* tab = catalog ? catalog->findForm(kOptionsSheetChoices[i].tab) : nullptr;
            // When the tabs cannot be put in, the form is passed over and its count stays as it
            // was, so the next call tries again.
            if (!tab || !form->layout.repeat("tabs", *tab, catalog.get(), optionsSheetTabs, "tab ", nullptr))
                continue;
            form->tabs = optionsSheetTabs;
        }
        form->layout.setSize(sheet.getWidth(), sheet.getHeight());
        // The origin is (0, 0) and not the corner of the sheet, as frames are given in the sheet's
        // own coordinates, where Sheet::getBounds starts at zero. Each round overwrites the
        // result, which leaves the last usable form if none shows all the tabs.
        placed = {&form->layout, {0, 0}};
        if (form->layout.droppedOf("tabs").empty())
            break;
    }
    return placed;
}

// The form of a row of that kind.
const char* optionsRowForm(OptionsRowKind kind) {
    switch (kind) {
        case OptionsRowKind::kToggle:
            return "Window/OptionsRow.Toggle";
        case OptionsRowKind::kChoice:
        case OptionsRowKind::kRange:
            return "Window/OptionsRow.Step";
        case OptionsRowKind::kChooseFolder:
            return "Window/OptionsRow.Folder";
        case OptionsRowKind::kText:
            break;
    }
    // Text rows leave the switch by break and end here, and so would a kind that the switch does
    // not list.
    return "Window/OptionsRow.Text";
}

PlacedOptionsForm placeOptionsRow(const Rect& row, OptionsRowKind kind) {
    return placeOptionsForm(optionsRowForm(kind), row);
}

// The rows' height and the gap between them, as the forms give them.
int32 optionsRowHeight() {
    const OptionsSheetForm* form = readOptionsSheetForm(optionsRowForm(OptionsRowKind::kText));
    // At least 1, also when the form cannot be read, because countRows divides by this height plus
    // the gap.
    return form ? std::max(1, form->layout.getRoot().prefSize.height) : 1;
}

int32 optionsRowGap(const Rect& sheet) {
    const PlacedOptionsForm placed = placeOptionsSheet(sheet);
    const LayoutNode* rows = placed.layout ? placed.layout->find("rows") : nullptr;
    return rows ? rows->spacing : 0;
}

}  // namespace

namespace {

// Searches depth first: a child is compared before its own children, and those before its next
// sibling. If a name occurs twice, the first in the form's order wins. The element passed in is
// not compared itself.
ISkinElement* findOptionFormElement(ISkinElement& element, std::string_view name) {
    for (int32 i = 0; i < element.countChildren(); i++) {
        ISkinElement* child = element.getChild(i);
        if (!child)
            continue;
        if (name == child->getAttribute("name").text())
            return child;
        if (ISkinElement* below = findOptionFormElement(*child, name))
            return below;
    }
    return nullptr;
}

ISkinElement* findOptionFormHeading(ISkinElement& element) {
    for (int32 i = 0; i < element.countChildren(); i++) {
        ISkinElement* child = element.getChild(i);
        if (!child)
            continue;
        if (std::string_view(child->getAttribute("style").text()) == "Title")
            return child;
        if (ISkinElement* below = findOptionFormHeading(*child))
            return below;
    }
    return nullptr;
}

ISkinElement* findOptionForm(const char* formName) {
    auto catalog = queryInterfacePtr<ISkinCatalog>(pageSkin());
    // A null or empty name ends here without a lookup, so the callers below can pass on a name
    // they do not have.
    return catalog && formName && *formName ? catalog->findForm(formName) : nullptr;
}

}  // namespace

std::string optionFormTitle(const char* formName, std::string_view elementName) {
    ISkinElement* form = findOptionForm(formName);
    // An empty name is not searched for, since it would match the first element whose name reads
    // as empty and return a title nobody asked for.
    ISkinElement* element =
        form && !elementName.empty() ? findOptionFormElement(*form, elementName) : nullptr;
    return element ? std::string(element->getAttribute("title").text()) : std::string();
}

std::string optionFormHeading(const char* formName) {
    ISkinElement* form = findOptionForm(formName);
    if (!form)
        return {};
    // The form's own title goes first; only when it is empty does the first element of the style
    // "Title" below it supply the heading. With neither, the result is an empty string.
    if (const std::string title = form->getAttribute("title").text(); !title.empty())
        return title;
    ISkinElement* heading = findOptionFormHeading(*form);
    return heading ? std::string(heading->getAttribute("title").text()) : std::string();
}

Rect OptionsSheetLayout::closeButton(const Rect& sheet) {
    return placeOptionsSheet(sheet).frame("close");
}

Rect OptionsSheetLayout::applyButton(const Rect& sheet) {
    return placeOptionsSheet(sheet).frame("apply");
}

Rect OptionsSheetLayout::barArea(const Rect& sheet) {
    return placeOptionsSheet(sheet).frame("bar");
}

Rect OptionsSheetLayout::heading(const Rect& sheet) {
    return placeOptionsSheet(sheet).frame("heading");
}

Rect OptionsSheetLayout::tab(const Rect& sheet, int32 index, int32 count) {
    // The index counts from 0 and the repeated elements from 1, so index 0 is the element "tab 1".
    // This is the one function here that hands a count to placeOptionsSheet and so changes what
    // the others lay out.
    return placeOptionsSheet(sheet, count).frame("tab " + std::to_string(index + 1));
}

Rect OptionsSheetLayout::rowArea(const Rect& sheet) {
    return placeOptionsSheet(sheet).frame("rows");
}

Rect OptionsSheetLayout::row(const Rect& sheet, int32 index, int32 scroll) {
    const Rect area = rowArea(sheet);
    // With an area from 100, rows 48 high, a gap of 8 and a scroll of 20, row 2 starts at 100 + 2
    // * 56 - 20 = 192 and ends at 240. Nothing is cut at the area: a row may lie partly or wholly
    // outside it, and the callers check that.
    const int32 top = area.top + index * (optionsRowHeight() + optionsRowGap(sheet)) - scroll;
    return {area.left, top, area.right, top + optionsRowHeight()};
}

int32 OptionsSheetLayout::countRows(const Rect& sheet) {
    const int32 step = optionsRowHeight() + optionsRowGap(sheet);
    // The last row needs no gap below it, so one gap is added to the height before dividing: 216
    // pixels hold (216 + 8) / 56 = 4 rows of 48 with gaps of 8, where 216 / 56 would give 3.
    return std::max(0, (rowArea(sheet).getHeight() + optionsRowGap(sheet)) / step);
}

int32 OptionsSheetLayout::scrollLimit(const Rect& sheet, int32 count) {
    // The height of the rows is one step each, less the gap after the last: 5 rows of 48 with gaps
    // of 8 take 5 * 56 - 8 = 272.
    return ListScroll::limit(count * (optionsRowHeight() + optionsRowGap(sheet)) - optionsRowGap(sheet),
                             rowArea(sheet).getHeight());
}

int32 OptionsSheetLayout::scrollStep(const Rect& sheet) {
    return optionsRowHeight() + optionsRowGap(sheet);
}

Rect OptionsSheetLayout::rowTitle(const Rect& row, OptionsRowKind kind) {
    return placeOptionsRow(row, kind).frame("title");
}

Rect OptionsSheetLayout::control(const Rect& row) {
    return placeOptionsRow(row, OptionsRowKind::kText).frame("value");
}

Rect OptionsSheetLayout::toggleSwitch(const Rect& row) {
    return placeOptionsRow(row, OptionsRowKind::kToggle).frame("switch");
}

Rect OptionsSheetLayout::stepButton(const Rect& row, bool forward) {
    // Choices and ranges use the same form, so asking for the choice's kind serves both; the same
    // goes for stepValue.
    return placeOptionsRow(row, OptionsRowKind::kChoice).frame(forward ? "next" : "previous");
}

Rect OptionsSheetLayout::stepValue(const Rect& row) {
    return placeOptionsRow(row, OptionsRowKind::kChoice).frame("value");
}

Rect OptionsSheetLayout::chooseButton(const Rect& row) {
    return placeOptionsRow(row, OptionsRowKind::kChooseFolder).frame("choose");
}

Rect OptionsSheetLayout::textEntry(const Rect& row) {
    // The entry covers the very place where the row shows its value, so the text stays where it
    // was when editing starts.
    return control(row);
}

std::string OptionsSheetLayout::titleOf(const Rect& sheet, std::string_view name) {
    return placeOptionsSheet(sheet).title(name);
}

std::string OptionsSheetLayout::rowTitleOf(OptionsRowKind kind, std::string_view name) {
    // A title needs no frame, so the form is read without being given a size, and the shared
    // layout stays as its last user left it.
    const OptionsSheetForm* form = readOptionsSheetForm(optionsRowForm(kind));
    return PlacedOptionsForm{form ? &form->layout : nullptr, {}}.title(name);
}

//------------------------------------------------------------------------------------------
// The sheet
//------------------------------------------------------------------------------------------

class OptionsSheet::Sheet : public Tessaly::UserControl {
public:
    struct Part {
        std::string name;
        Rect rect;  // sheet coordinates
        // Empty for a part that is listed by name and place but takes no press.
        std::function<void()> act;
    };

    // The model and the owner are kept by reference, so both must outlast every use of the sheet;
    // OptionsSheet::close() destroys the model, and nothing here may read it after that. The theme
    // is a copy, replaced through setTheme.
    Sheet(const Rect& size, OptionsDialogModel& model, const PageTheme& theme, OptionsSheet& owner)
        : UserControl(size), owner(owner), model(model), theme(theme) {}

    Rect getBounds() const {
        const Rect size = view ? view->getSize() : Rect();
        return {0, 0, size.getWidth(), size.getHeight()};
    }

    // Builds the list anew from the model, the scroll and the edit at each call, so it is right
    // for that moment only. The order is close, apply, tabs, then each row followed by its
    // controls. onMouseDown relies on a control coming after the row it lies on.
    std::vector<Part> parts() {
        std::vector<Part> out;
        const Rect bounds = getBounds();
        const int32 count = model.countPages();
        // The tabs first: the bar's buttons are laid out with them.
        for (int32 i = 0; i < count; i++)
            if (const Rect tab = OptionsSheetLayout::tab(bounds, i, count); !tab.isEmpty())
                out.push_back({"tab " + std::to_string(i + 1), tab, [this, i] {
                                   model.select(i);
                                   // The next page starts at its top; otherwise it would open at
                                   // the offset of the page before.
                                   scroll.scrollTo(0, 0);
                               }});
        if (const Rect close = OptionsSheetLayout::closeButton(bounds); !close.isEmpty())
            out.insert(out.begin(), Part{"close", close, [this] { owner.close(); }});
        if (const Rect apply = OptionsSheetLayout::applyButton(bounds); !apply.isEmpty())
            out.insert(out.begin() + (out.empty() || out.front().name != "close" ? 0 : 1),
                       Part{"apply", apply, [this] {
                                // The button is a part even when there is nothing to apply, so the
                                // question is put to the model when it acts and not when the list
                                // is made.
                                if (model.canApply())
                                    model.apply();
                            }});
        // The rows shown whole.
        const Rect area = OptionsSheetLayout::rowArea(bounds);
        const std::vector<OptionsDialogRow> rows = model.getRows();
        for (int32 i = 0; i < int32(rows.size()); i++) {
            const OptionsDialogRow& shown = rows[size_t(i)];
            const Rect row = OptionsSheetLayout::row(bounds, i, scroll.getOffset());
            // A row cut at either edge gives no parts, though draw() shows what is visible of it.
            // In an area from 100 to 316, a row from 92 to 140 is painted in part but cannot be
            // pressed until it is scrolled into view.
            if (row.top < area.top || row.bottom > area.bottom)
                continue;
            const std::string number = std::to_string(i + 1);
            const bool editable = !shown.fixed && shown.kind == OptionsRowKind::kText;
            // The row itself takes a press only if its text can be edited. Other rows are listed
            // for their place, and a fixed one gets no further parts.
            out.push_back({"row " + number, row,
                           editable ? std::function<void()>([this, i] { startEditing(i); }) : nullptr});
            if (shown.fixed)
                continue;
            switch (shown.kind) {
                case OptionsRowKind::kToggle:
                    // The state is captured with the part and its opposite is handed over.
                    // onMouseUp makes a new list before acting, so this is the state at the
                    // release, not at the press.
                    out.push_back({"toggle " + number, OptionsSheetLayout::toggleSwitch(row),
                                   [this, i, on = shown.on] { model.setToggle(i, !on); }});
                    break;
                case OptionsRowKind::kChoice:
                    out.push_back({"previous " + number, OptionsSheetLayout::stepButton(row, false),
                                   [this, i] { model.stepChoice(i, -1); }});
                    out.push_back({"next " + number, OptionsSheetLayout::stepButton(row, true),
                                   [this, i] { model.stepChoice(i, 1); }});
                    break;
                case OptionsRowKind::kRange:
                    out.push_back({"decrease " + number, OptionsSheetLayout::stepButton(row, false),
                                   [this, i] { model.stepRange(i, -1); }});
                    out.push_back({"increase " + number, OptionsSheetLayout::stepButton(row, true),
                                   [this, i] { model.stepRange(i, 1); }});
                    break;
                case OptionsRowKind::kChooseFolder:
                    out.push_back({"choose " + number, OptionsSheetLayout::chooseButton(row),
                                   [this, i] { model.chooseFolder(i); }});
                    break;
                case OptionsRowKind::kText:
                    if (editing && editing->row == i)
                        out.push_back({"entry " + number, OptionsSheetLayout::textEntry(row), [] {}});
                    break;
            }
        }
        return out;
    }

    void setTheme(const PageTheme& newTheme) {
        if (newTheme == theme)
            return;
        theme = newTheme;
        invalidateAll();
    }
    void invalidateAll() {
        if (view)
            view->invalidate(getBounds());
    }

    // A press goes to the part under it; the part acts when the release is on it too. A press
    // over the rows that moves further than a tap scrolls them instead.
    bool onMouseDown(MouseEvent& event) override {
        pressed.clear();
        // The loop runs on after a hit, so the last match wins: a press in the line being edited
        // in the third row meets "row 3" first and then "entry 3", and keeps the latter.
        for (const Part& part : parts())
            if (part.act && part.rect.pointInside(event.where))
                pressed = part.name;
        // Noted besides the part, because a press on a control in the rows may still turn into a
        // scroll; which of the two it was shows only in the move or the release.
        pressedInRows = OptionsSheetLayout::rowArea(getBounds()).pointInside(event.where);
        if (pressedInRows)
            scroll.press(event.where);
        return true;
    }
    bool onMouseMove(MouseEvent& event) override {
        if (pressedInRows && scroll.drag(event.where, OptionsSheetLayout::kDragDistance, scrollLimit())) {
            // Once the press has become a scroll it no longer belongs to a part, so the release
            // does not act on whatever lies under it.
            pressed.clear();
            invalidateAll();
        }
        return true;
    }
    bool onMouseUp(MouseEvent& event) override {
        const std::string name = std::move(pressed);
        // A string that was moved from may still hold anything, so it is emptied here; a later
        // release without a press must find no name.
        pressed.clear();
        // The flag is taken back first, so that it is reset on every way out, and release() is
        // asked only about a press that the scroll was told of.
        if (std::exchange(pressedInRows, false) && scroll.release())
            return true;
        // Both the name and the place must match, so sliding off a button before letting go
        // cancels it. With an empty name nothing matches, as no part has one.
        for (const Part& part : parts())
            if (part.act && part.name == name && part.rect.pointInside(event.where)) {
                // A tap in the edited line only moves the caret or selects; it must return before
                // the code below, which is for parts that act.
                if (editing && name == "entry " + std::to_string(editing->row + 1)) {
                    tapEntry(part.rect, event.where.x);
                    return true;
                }
                AutoPtr<IView> keep = share(view);  // close() lets the parent go of it
                // Going from one text row to another first stores the old text, then ends that
                // edit, and only then starts the new one. A press on the edited row itself skips
                // this, and startEditing then leaves the typed text alone.
                if (editing && !isEditedRow(name)) {
                    // "Close" drops the text with the rest; any other part takes it first.
                    if (name != "close" && !commitEdit()) {
                        invalidateAll();
                        return true;
                    }
                    stopEditing();
                }
                part.act();
                // After a close the model that refresh() reads is gone, so the owner is asked
                // whether this sheet is still the one it shows.
                if (owner.sheet == this)  // still open
                    refresh();
                return true;
            }
        return true;
    }
    bool onKeyDown(KeyEvent& event) override {
        if (editing) {
            switch (editing->entry.handleKey(event)) {
                case TextEntry::kCommit:
                    // A refused text leaves the line open, so the user can correct it; the repaint
                    // below then shows the reason.
                    if (commitEdit())
                        stopEditing();
                    break;
                case TextEntry::kCancel:
                    // Cancelling ends the edit without handing the text to the model, and the
                    // sheet stays. Only an Escape with no line in editing closes it, further down.
                    stopEditing();
                    break;
                case TextEntry::kEdited:
                case TextEntry::kIgnored:
                    break;
            }
            invalidateAll();
            return true;  // the sheet takes the keys while it is there
        }
        if (event.character != kEscapeKey)
            return true;
        // Holds the view while close() lets go of it, so that this method does not run on in a
        // sheet already destroyed.
        AutoPtr<IView> keep = share(view);
        owner.close();
        return true;
    }
    bool wheel(float lines) {
        scroll.wheel(lines, OptionsSheetLayout::scrollStep(getBounds()), scrollLimit());
        invalidateAll();
        return true;
    }

    void draw(const UpdateEvent& event) override {
        if (!event.port)
            return;
        IGraphicsPort& port = *event.port;
        const Rect bounds = getBounds();
        port.fillRect(bounds, theme.background);
        const int32 count = model.countPages();
        port.fillRect(OptionsSheetLayout::barArea(bounds), theme.bar);
        drawFitted(port, OptionsSheetLayout::heading(bounds), OptionsSheetLayout::titleOf(bounds, "heading"),
                   fontOf(20, Font::kBold), theme.text, kAlignLeft | kAlignVCenter);
        const bool canApply = model.canApply();
        paintOptionButton(port, OptionsSheetLayout::closeButton(bounds),
                          OptionsSheetLayout::titleOf(bounds, "close"), theme.button, theme.text);
        paintOptionButton(
            port, OptionsSheetLayout::applyButton(bounds), OptionsSheetLayout::titleOf(bounds, "apply"),
            canApply ? theme.buttonActive : theme.button, canApply ? Color(0xFF, 0xFF, 0xFF) : theme.dimText);
        for (int32 i = 0; i < count; i++) {
            const bool shown = i == model.getSelected();
            paintOptionButton(port, OptionsSheetLayout::tab(bounds, i, count), model.getTabTitle(i),
                              shown ? theme.buttonActive : theme.button,
                              shown ? Color(0xFF, 0xFF, 0xFF) : theme.text);
        }
        // The rows that show at least in part, cut at the rows' area.
        const Rect area = OptionsSheetLayout::rowArea(bounds);
        const std::vector<OptionsDialogRow> rows = model.getRows();
        port.saveState();
        // Rows at the edges reach beyond the area and would paint over the bar without this clip.
        // It must be lifted by the restoreState below before anything else is drawn.
        port.addClip(area);
        for (int32 i = 0; i < int32(rows.size()); i++) {
            const Rect row = OptionsSheetLayout::row(bounds, i, scroll.getOffset());
            if (row.bottom > area.top && row.top < area.bottom)
                paintRow(port, row, i, rows[size_t(i)]);
        }
        port.restoreState();
    }

    // What the sheet shows, to see whether it changed.
    std::string describe() const {
        std::string text = std::to_string(model.getSelected()) + (model.canApply() ? "a" : "") + "@" +
                           std::to_string(scroll.getOffset());
        for (const OptionsDialogRow& shown : model.getRows())
            text.append("|")
                .append(shown.title)
                .append("=")
                .append(shown.value)
                .append(shown.fixed ? "#" : "")
                .append(shown.on ? "+" : "")
                .append(std::to_string(shown.position));
        if (editing)
            text.append("|edit ")
                .append(std::to_string(editing->row))
                .append(" ")
                .append(editing->entry.getText());
        return text;
    }
    void refresh() {
        scroll.scrollTo(scroll.getOffset(), scrollLimit());  // fewer rows or a smaller sheet
        std::string now = describe();
        // Repaints only on a difference, so calling this often costs a comparison and no drawing.
        // The kept text starts empty and describe() never is, so the first call always repaints.
        if (now != shownText) {
            shownText = std::move(now);
            invalidateAll();
        }
    }

    int32 getScroll() const { return scroll.getOffset(); }
    // Points into the edit itself, so it must not be kept: the entry is gone once the edit ends or
    // another row is taken.
    const TextEntry* getEntry() const { return editing ? &editing->entry : nullptr; }
    int32 getEditedRow() const { return editing ? editing->row : -1; }
    const std::string& getEditError() const { return editError; }

private:
    struct Editing {
        int32 row;
        TextEntry entry;
    };

    OptionsSheet& owner;
    OptionsDialogModel& model;
    PageTheme theme;
    // The name of the part under the press, empty for none. A name and not a pointer, because
    // parts() makes a new list each time.
    std::string pressed;
    bool pressedInRows = false;
    ListScroll scroll;
    std::optional<Editing> editing;
    std::string editError;  // why the row did not take the text handed to it last
    std::string shownText;

    int32 scrollLimit() const {
        return OptionsSheetLayout::scrollLimit(getBounds(), int32(model.getRows().size()));
    }

    // Only to be called during an edit, as it reads the edited row unchecked. Row 2, counted from
    // 0, answers to "row 3" and "entry 3".
    bool isEditedRow(const std::string& part) const {
        const std::string number = std::to_string(editing->row + 1);
        return part == "row " + number || part == "entry " + number;
    }
    void startEditing(int32 index) {
        // A second tap on the same row must not start over, or the text typed so far would be
        // replaced by the stored value.
        if (editing && editing->row == index)
            return;
        const std::vector<OptionsDialogRow> rows = model.getRows();
        if (index < 0 || index >= int32(rows.size()))
            return;
        editing = Editing{index, TextEntry(rows[size_t(index)].value)};
        editError.clear();
    }
    // A tap in the edited line places its caret; a second one soon after selects the word.
    void tapEntry(const Rect& entry, int32 x) {
        // The line is measured as the window's port draws it.
        auto measure = adopt(CreateCairoImagePort(1, 1, 1));
        if (!measure)
            return;
        editing->entry.tap(editing->entry.offsetAt(*measure, entry, fontOf(14), x), x,
                           GetSignalHandler()->getTime());
        invalidateAll();
    }
    void stopEditing() {
        editing.reset();
        editError.clear();
    }
    // The text goes to the row; false, with the reason kept, when the row does not take it.
    bool commitEdit() {
        const OptionsTextError error = model.setText(editing->row, editing->entry.getText());
        editError = error.message;
        return !error.failed();
    }

    void paintRow(IGraphicsPort& port, const Rect& row, int32 index, const OptionsDialogRow& shown) {
        const Color& text = shown.fixed ? theme.dimText : theme.text;
        port.fillRoundRect(row, 8, 8, theme.row);
        const Rect label = OptionsSheetLayout::rowTitle(row, shown.kind);
        const bool edited = editing && editing->row == index;
        if (edited && !editError.empty()) {
            // The title above the reason why the text was not taken.
            const int32 middle = label.top + label.getHeight() / 2;
            drawFitted(port, {label.left, label.top, label.right, middle}, shown.title, fontOf(16), text,
                       kAlignLeft | kAlignVCenter);
            // In the text's colour: the accent is too faint for small text on a light row.
            drawFitted(port, {label.left, middle, label.right, label.bottom}, editError,
                       fontOf(12, Font::kBold), theme.text, kAlignLeft | kAlignVCenter);
        } else {
            drawFitted(port, label, shown.title, fontOf(16), text, kAlignLeft | kAlignVCenter);
        }
        switch (shown.kind) {
            case OptionsRowKind::kToggle: {
                // The track across the middle of the switch's touch area.
                const Rect area = OptionsSheetLayout::toggleSwitch(row);
                if (area.isEmpty())
                    break;
                // At most 32 high and centred: in an area from 100 to 148 the track runs from 108
                // to 140. A lower area is filled from top to bottom.
                const int32 height = std::min(area.getHeight(), 32);
                const Rect track{area.left, area.top + (area.getHeight() - height) / 2, area.right,
                                 area.top + (area.getHeight() + height) / 2};
                const int32 radius = track.getHeight() / 2;
                port.fillRoundRect(
                    track, radius, radius,
                    shown.on ? (shown.fixed ? theme.dimText : theme.buttonActive) : theme.track);
                // The knob keeps 4 pixels from the track on each side. In a track 32 high from 100
                // to 160 it is 24 wide and starts at 160 - 4 - 24 = 132 when on, at 104 when off.
                const int32 knob = track.getHeight() - 8;
                const int32 left = shown.on ? track.right - 4 - knob : track.left + 4;
                port.fillRoundRect({left, track.top + 4, left + knob, track.bottom - 4}, knob / 2, knob / 2,
                                   theme.knob);
                break;
            }
            case OptionsRowKind::kChoice:
            case OptionsRowKind::kRange: {
                const bool choice = shown.kind == OptionsRowKind::kChoice;
                const Rect before = OptionsSheetLayout::stepButton(row, false);
                const Rect after = OptionsSheetLayout::stepButton(row, true);
                const Rect middle = OptionsSheetLayout::stepValue(row);
                paintOptionButton(port, before,
                                  choice ? OptionsSheetLayout::rowTitleOf(shown.kind, "previous") : "-",
                                  theme.button, text);
                paintOptionButton(port, after,
                                  choice ? OptionsSheetLayout::rowTitleOf(shown.kind, "next") : "+",
                                  theme.button, text);
                drawFitted(port, middle, shown.value, fontOf(16, Font::kBold), text, kAlignCenter);
                if (!choice && !middle.isEmpty()) {
                    // The value's place in its range.
                    const Rect bar{middle.left, middle.bottom - 4, middle.right, middle.bottom};
                    port.fillRect(bar, theme.track);
                    // The added half rounds to the nearest pixel, as the conversion alone cuts
                    // off: a bar 90 wide at position 0.25 gives 22.5 + 0.5, so 23. At position 0
                    // nothing is filled.
                    const int32 filled = int32(float(bar.getWidth()) * shown.position + 0.5f);
                    if (filled > 0)
                        port.fillRect({bar.left, bar.top, bar.left + filled, bar.bottom},
                                      shown.fixed ? theme.dimText : theme.accent);
                }
                break;
            }
            case OptionsRowKind::kChooseFolder:
                paintOptionButton(port, OptionsSheetLayout::chooseButton(row),
                                  OptionsSheetLayout::rowTitleOf(shown.kind, "choose"), theme.button, text);
                break;
            case OptionsRowKind::kText:
                if (edited) {
                    const Rect entry = OptionsSheetLayout::textEntry(row);
                    port.fillRoundRect(entry, 8, 8, theme.background);
                    editing->entry.draw(port, entry, fontOf(14), theme.text, theme.accent);
                } else {
                    drawFitted(port, OptionsSheetLayout::control(row), shown.value, fontOf(14), theme.dimText,
                               kAlignRight | kAlignVCenter);
                }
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

// Takes effect at the next open(); a sheet already shown keeps the model it was opened with.
void OptionsSheet::setModelFactory(OptionsDialogFactory made) {
    factory = std::move(made);
}

// Replaces a sheet that is already open. Returns false, with nothing left open, when there is no
// factory, when it makes no model, when the model has no pages or when the sheet yields no view.
bool OptionsSheet::open(IView& parent, const Rect& area, const PageTheme& theme) {
    close();
    std::unique_ptr<OptionsDialogModel> made = factory ? factory() : nullptr;
    if (!made)
        return false;
    if (made->countPages() == 0) {
        // The model is not a member yet, so close() of this class would not reach it; it has to be
        // told here before it is dropped.
        made->close();
        return false;
    }
    // Stored before the sheet is made, because the sheet keeps a reference to it, and so that the
    // close() below also ends the model if there is no view.
    model = std::move(made);
    auto* shown = new Sheet(area, *model, theme, *this);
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

// Tells the model first, while it still exists, then clears the members and takes the view away
// last. A second call finds nothing to do, so open() and the destructor can call it at any time.
void OptionsSheet::close() {
    if (model)
        model->close();
    model = nullptr;
    sheet = nullptr;
    if (!view)
        return;
    // Moved out of the member first, so isOpen() is already false while the parent removes the
    // view. The local reference keeps the view alive to the end of the function.
    AutoPtr<IView> gone = std::move(view);
    if (IView* parent = gone->getParent()) {
        // The parent is asked to repaint that place while the view still has its parent and size;
        // the page beneath must show again.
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
        // The sheet's bounds come from the size of the view, so changing it lays out everything
        // anew. The refresh below then adjusts the scroll to the new height.
        view->setSize(area, false);
        sheet->invalidateAll();
    }
    sheet->refresh();
}

void OptionsSheet::setTheme(const PageTheme& theme) {
    if (sheet)
        sheet->setTheme(theme);
}

bool OptionsSheet::handleWheel(const MouseWheelEvent& event) {
    // False without a sheet, so that the page can have the event. An open sheet takes each one,
    // even when its rows cannot scroll further.
    return sheet && sheet->wheel(event.deltaY);
}

int32 OptionsSheet::getPage() const {
    return model ? model->getSelected() : -1;
}

// Lent, not handed over: null while closed, and no longer valid after close() or another open().
OptionsDialogModel* OptionsSheet::getModel() const {
    return model.get();
}

int32 OptionsSheet::getScroll() const {
    return sheet ? sheet->getScroll() : 0;
}

int32 OptionsSheet::getEditedRow() const {
    return sheet ? sheet->getEditedRow() : -1;
}

std::string OptionsSheet::getEditedText() const {
    const TextEntry* entry = sheet ? sheet->getEntry() : nullptr;
    // Empty both when no row is edited and when the edited text is empty; getEditedRow() tells the
    // two apart, with -1 for no edit.
    return entry ? entry->getText() : std::string();
}

std::string OptionsSheet::getSelectedText() const {
    const TextEntry* entry = sheet ? sheet->getEntry() : nullptr;
    if (!entry)
        return std::string();
    return entry->getText().substr(entry->getSelectionStart(),
                                   entry->getSelectionEnd() - entry->getSelectionStart());
}

std::string OptionsSheet::getEditError() const {
    return sheet ? sheet->getEditError() : std::string();
}

Rect OptionsSheet::findPart(const std::string& name) const {
    // Looks in the parts as they are now, so a row scrolled out of view or cut at the edge is not
    // among them.
    return sheet ? findSheetPart(sheet->parts(), name, view->getSize()) : Rect();
}

std::vector<std::string> OptionsSheet::getPartNames() const {
    return sheet ? sheetPartNames(sheet->parts()) : std::vector<std::string>();
}

IView* OptionsSheet::getView() const {
    return view.get();
}

}  // namespace Quorix
