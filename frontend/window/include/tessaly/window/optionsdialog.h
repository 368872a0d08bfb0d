// The options dialog as a sheet over the whole page: a bar with the title "Options", "Apply"
// (enabled while an opened page has unapplied changes) and "Close"; the option pages of the main
// list as tabs (titled as the model gives them); the shown page's parameters as rows, titled as
// the model gives them, each with a control by its kind: a switch for
// a toggle, "<" and ">" stepping through a list's entries, "-" and "+" stepping a number through
// its range (with a bar of its place), "Choose…" for a path selector's folder dialog, and the
// text of any other value, which a tap on its row edits in a line of text: Return (or Enter on
// the keypad) hands the text to the row, which keeps the line open with the reason when it does
// not take it; Escape leaves the value as it was. A tap on another part takes the text first. A
// fixed parameter is shown dimmed and takes no taps. Rows that do not fit scroll by a drag and
// by the wheel. Escape closes the sheet as "Close" does.
//
// The sheet is built on a run of the options dialog that the program makes
// (OptionsDialogModel, from the factory it is given), so that pages added later show without
// changes here. A page is opened when its tab is first shown; "Close" closes the opened pages and
// has the settings saved. Every value is read again when the sheet is drawn.
//
//     OptionsSheet sheet;
//     sheet.setModelFactory(&makeOptionsDialogModel);
//     sheet.open(content.getRoot(), content.getPageRect(), theme);  // false: no option pages
//     sheet.follow(content.getPageRect());  // at every refresh: drawn again when a value changed
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "quorix/gui/view.h"
#include "tessaly/window/optionsmodel.h"
#include "tessaly/window/pageviews.h"

namespace Quorix {

// The geometry of the sheet, in its own coordinates, from the skin's forms: "Window/Options"
// with its tabs ("Window/OptionsTab") on one line, else "Window/Options.TwoLines" and then
// ".ThreeLines" with narrower tabs ("Window/OptionsTab.Narrow") on as many lines, the first
// that shows every tab (a sheet higher than wide starts at two lines); a row's parts from
// "Window/OptionsRow.Toggle", ".Step", ".Folder" and ".Text". A part without room at the size
// is empty.
struct OptionsSheetLayout {
    static constexpr int32 kDragDistance = 8;  // a press over the rows that moves further scrolls them

    // The bar, its title and its buttons at its right end.
    static Rect barArea(const Rect& sheet);
    static Rect heading(const Rect& sheet);
    static Rect closeButton(const Rect& sheet);
    static Rect applyButton(const Rect& sheet);
    // The tab at index of count tabs below the bar.
    static Rect tab(const Rect& sheet, int32 index, int32 count);
    // The area of the rows below the tabs; the row at index with the rows scrolled up by scroll,
    // how many rows fit whole, how far count rows scroll, and the scroll of a wheel's line.
    static Rect rowArea(const Rect& sheet);
    static Rect row(const Rect& sheet, int32 index, int32 scroll = 0);
    static int32 countRows(const Rect& sheet);
    static int32 scrollLimit(const Rect& sheet, int32 count);
    static int32 scrollStep(const Rect& sheet);
    // The parts of a row (in the sheet's coordinates): its title for the row's kind, a text
    // row's value (control), the switch, the stepping buttons (forward: the right one) with the
    // value between them, the "Choose…" button.
    static Rect rowTitle(const Rect& row, OptionsRowKind kind);
    static Rect control(const Rect& row);
    static Rect toggleSwitch(const Rect& row);
    static Rect stepButton(const Rect& row, bool forward);
    static Rect stepValue(const Rect& row);
    static Rect chooseButton(const Rect& row);
    // A text row's line of text while it is edited.
    static Rect textEntry(const Rect& row);
    // The title the form gives a part of the sheet ("heading", "apply", "close") or of a row.
    static std::string titleOf(const Rect& sheet, std::string_view name);
    static std::string rowTitleOf(OptionsRowKind kind, std::string_view name);
};

// The human title an option page's form in the built-in skin gives its element of that name
// (a depth-first search of the form); empty when the skin, the form, the element or its title
// is missing.
std::string optionFormTitle(const char* formName, std::string_view elementName);
// The title of an option page's form: its own "title", else the title of its heading (the
// first element of the style "Title"); empty when there is neither.
std::string optionFormHeading(const char* formName);

class OptionsSheet {
public:
    OptionsSheet();
    ~OptionsSheet();
    OptionsSheet(const OptionsSheet&) = delete;
    OptionsSheet& operator=(const OptionsSheet&) = delete;

    // What makes a run of the options dialog when the sheet opens; without one the sheet has
    // nothing to show.
    void setModelFactory(OptionsDialogFactory factory);
    // Shows the dialog over parent in area; false (nothing shown) when there are no option pages.
    bool open(IView& parent, const Rect& area, const PageTheme& theme);
    // Closes the opened pages (unapplied changes are dropped) and has the settings saved.
    void close();
    bool isOpen() const;
    // Draws the sheet again when what it shows changed.
    void refresh();
    // The page's area at a refresh: a new size lays the sheet out anew; then refresh().
    void follow(const Rect& area);
    // The page's colours: the open sheet is drawn anew in them when they changed (the colour
    // scheme's options are set on the sheet itself).
    void setTheme(const PageTheme& theme);

    // The wheel scrolls the rows, a row per line; false while the sheet is closed.
    bool handleWheel(const MouseWheelEvent& event);

    // The page shown (an index among the tabs), -1 while closed.
    int32 getPage() const;
    OptionsDialogModel* getModel() const;
    // How far the rows are scrolled up, in pixels.
    int32 getScroll() const;
    // The row whose text is edited (from 0) and the text so far; -1 and empty when none is, and
    // why the row did not take the text last handed to it (empty when it did).
    int32 getEditedRow() const;
    std::string getEditedText() const;
    // The part of the edited text that is selected (a double tap on a word, Shift with the
    // arrows, Ctrl+A); empty when none is.
    std::string getSelectedText() const;
    std::string getEditError() const;
    // The part of that name in the parent's coordinates ("close", "apply", "tab 1", "row 1",
    // "toggle 1", "previous 2", "next 2", "decrease 3", "increase 3", "choose 7", "entry 4" while
    // row 4's text is edited; rows from 1), empty when it is not shown whole.
    Rect findPart(const std::string& name) const;
    std::vector<std::string> getPartNames() const;
    IView* getView() const;

    class Sheet;

private:
    Sheet* sheet = nullptr;  // its view is owned by the parent view
    AutoPtr<IView> view;
    OptionsDialogFactory factory;
    std::unique_ptr<OptionsDialogModel> model;
};

}  // namespace Quorix
