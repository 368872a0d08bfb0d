// The options dialog as a sheet over the whole page: a bar with the title "Options", "Apply"
// (enabled while an opened page has unapplied changes) and "Close"; the option pages of the main
// list as tabs (their titles' second line, or the first); the shown page's parameters as rows,
// each with a control by its kind: a switch for a toggle, "<" and ">" stepping through a list's
// entries, "-" and "+" stepping a number through its range (with a bar of its place), the text
// of any other value, and "Choose…" for a path selector's folder dialog. A fixed parameter is
// shown dimmed and takes no taps. Escape closes the sheet as "Close" does.
//
// The sheet is built on the pages and parameters the option manager has (OptionDialogSession),
// so that pages added later show without changes here. A page is opened when its tab is first
// shown; "Close" closes the opened pages and has the settings saved. Every value is read again
// when the sheet is drawn.
//
//     OptionsSheet sheet;
//     sheet.open(content.getRoot(), content.getPageRect(), theme);  // false: no option pages
//     sheet.follow(content.getPageRect());  // at every refresh: drawn again when a value changed
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quorix/gui/view.h"
#include "tessaly/window/pageviews.h"

namespace Tessaly {
class OptionDialogSession;
}

namespace Quorix {

// The geometry of the sheet, in its own coordinates.
struct OptionsSheetLayout {
    static constexpr int32 kBarHeight = 56;
    static constexpr int32 kTabHeight = 48;
    static constexpr int32 kMinTabWidth = 96;
    static constexpr int32 kMaxTabWidth = 200;
    static constexpr int32 kRowHeight = 56;
    static constexpr int32 kRowGap = 4;
    static constexpr int32 kMargin = 16;
    static constexpr int32 kGap = 8;
    static constexpr int32 kControlWidth = 336;  // at the right end of a row
    static constexpr int32 kStepWidth = 48;      // "<", ">", "-", "+"
    static constexpr int32 kSwitchWidth = 64;
    static constexpr int32 kSwitchHeight = 32;
    static constexpr int32 kButtonWidth = 120;
    static constexpr int32 kButtonHeight = 40;

    // The bar's buttons at its right end.
    static Rect closeButton(const Rect& sheet);
    static Rect applyButton(const Rect& sheet);
    // The tab at index of count tabs below the bar.
    static Rect tab(const Rect& sheet, int32 index, int32 count);
    // The row at index below the tabs, and how many rows fit.
    static Rect row(const Rect& sheet, int32 index);
    static int32 countRows(const Rect& sheet);
    // The parts of a row (in the sheet's coordinates): the control's area, the switch, the
    // stepping buttons (forward: the right one), the "Choose…" button.
    static Rect control(const Rect& row);
    static Rect toggleSwitch(const Rect& row);
    static Rect stepButton(const Rect& row, bool forward);
    static Rect chooseButton(const Rect& row);
};

class OptionsSheet {
public:
    OptionsSheet();
    ~OptionsSheet();
    OptionsSheet(const OptionsSheet&) = delete;
    OptionsSheet& operator=(const OptionsSheet&) = delete;

    // Shows the dialog over parent in area; false (nothing shown) when there are no option pages.
    bool open(IView& parent, const Rect& area, const PageTheme& theme);
    // Closes the opened pages (unapplied changes are dropped) and has the settings saved.
    void close();
    bool isOpen() const;
    // Draws the sheet again when what it shows changed.
    void refresh();
    // The page's area at a refresh: a new size lays the sheet out anew; then refresh().
    void follow(const Rect& area);

    // The page shown (an index among the tabs), -1 while closed.
    int32 getPage() const;
    Tessaly::OptionDialogSession* getSession() const;
    // The part of that name in the parent's coordinates ("close", "apply", "tab 1", "row 1",
    // "toggle 1", "previous 2", "next 2", "decrease 3", "increase 3", "choose 7"; rows from 1),
    // empty when it is not shown.
    Rect findPart(const std::string& name) const;
    std::vector<std::string> getPartNames() const;
    IView* getView() const;

    class Sheet;

private:
    Sheet* sheet = nullptr;  // its view is owned by the parent view
    AutoPtr<IView> view;
    std::unique_ptr<Tessaly::OptionDialogSession> session;
};

}  // namespace Quorix
