// The command bar of the shown host as a sheet over its page, below the title bar: the bar's
// pages as tabs in the colours and with the titles of their groups, a tool row (the page's
// title, "Close", "Edit" and, in edit mode, "Colour", "Delete Page" and "Rename" for the page
// shown) and the page's buttons as a grid of touch-sized cells in their colours, as many as the
// grid has room for; the skin's forms place them at any size, a title too long ends in "…".
//
// The sheet reaches the bar only through its interfaces: the panel's child "commands" (a
// Component) with its named objects "commandBar" (ICommandBarModel) and "commandHandler"
// (ICommandHandler), its parameter "editMode", its child "inspector" (parameter "editColor",
// property "item") and its view "LayoutHelper", which holds the grid (the view "commandBar",
// whose property "scaleY" the layout view sets from its height).
//
// A tap (press and release on the same cell) on a button hands its command to
// "commandHandler" with the button as invoker: the host gets "InvokeCommand", or in edit mode
// the command selector opens for the button. In edit mode the grid ends with a "+" cell
// ("CommandBar" "addItem:" and its id) and the tabs with a "+" tab ("addGroup:" and its id);
// "Colour" shows the palette's colours as swatches over the grid (the page's own marked) and a
// tap on one gives the page that colour (through the inspector's palette list "ColorPalette",
// so its buttons follow; a tap beside them picks none), "Delete Page" sends "deleteItem:" with the page's id (the bar asks first),
// "Rename" edits the page's title in a text entry over the tool row (Return or "OK" gives it
// to the inspector's "editTitle", Escape or "Cancel" leaves it).
//
// The command selector of the bar shows its choice in the open sheet: the host's commands by
// category as rows over the whole sheet, scrolled by a drag; a tap on a row chooses that
// command, "Cancel" none. In edit mode a drag of a button onto another cell (a tab onto another
// tab) moves it there; the item follows the pointer meanwhile. A press held for kHoldTime or a
// press of the secondary button on a button or a tab opens its context menu (the bar's entries,
// and "Rename" in edit mode) as rows at the press; a tap on a row runs it, one outside closes it.
//
//     CommandBarSheet sheet;
//     sheet.open(panel, content.getRoot(), area, theme);  // false: the host has no bar
//     sheet.follow(shownPanel);  // at every refresh: another host or none closes it
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "quorix/gui/commandbar.h"
#include "quorix/gui/view.h"
#include "tessaly/window/pageviews.h"

namespace Quorix {

class Component;

// The sheet's measures that are not the skin's: its parts are placed by the skin's forms
// Window/CommandBar (tabs, tool row, grid) with Window/CommandBar.Tab, .Grid and .Cell,
// .Swatches and .Swatch, .Menu and .MenuRow, and Window/CommandChooser.
struct CommandBarSheetLayout {
    static constexpr int32 kGap = 8;             // the menu keeps this far inside the sheet
    static constexpr int32 kButtonHeight = 111;  // a cell at scale 1
    static constexpr int32 kMinCellHeight = 44;  // a cell at any scale: a finger's
    static constexpr int32 kRowHeight = 56;      // of the command list
    static constexpr int32 kDragDistance = 8;    // a press that moves further is a drag
    static constexpr int64 kHoldTime = 500;      // ms: a longer press opens the context menu
};

class CommandBarSheet {
public:
    CommandBarSheet();
    ~CommandBarSheet();
    CommandBarSheet(const CommandBarSheet&) = delete;
    CommandBarSheet& operator=(const CommandBarSheet&) = delete;

    // Shows the bar of the panel over parent in area; false (nothing shown) when the panel has
    // no command bar.
    bool open(Component* panel, IView& parent, const Rect& area, const PageTheme& theme);
    void close();
    bool isOpen() const;
    // The shown panel at a refresh: another panel or none closes the sheet; otherwise what
    // changed in the bar is drawn again.
    void follow(Component* panel);
    // An open sheet is drawn anew in the page's colours when they change.
    void setTheme(const PageTheme& theme);
    // Called when the sheet changes without an event (a held press opened a menu), so that
    // the window draws it.
    void setChangeHandler(std::function<void()> handler) { changed = std::move(handler); }

    // The page shown (an index among the bar's groups).
    int32 getPage() const;
    // The part of that name in the parent's coordinates ("tab 1", "add page", "button 1",
    // "add button", "close", "edit", "colour", "delete page", "rename"; while a title is edited
    // "entry", "ok", "cancel"; while the context menu is open "menu 1", ...; while the colours
    // are offered "swatch 1", ...; while a command is
    // chosen "cancel" and "command CATEGORY/NAME"; numbers from 1), empty when it is not shown.
    Rect findPart(const std::string& name) const;
    // The names of the parts shown, in order.
    std::vector<std::string> getPartNames() const;

    // The command list is open (the bar's selector waits for it).
    bool isChoosing() const;
    // The wheel scrolls the command list, a row per line; false while it is closed.
    bool handleWheel(const MouseWheelEvent& event);
    // Whether the open sheet is the page's top overlay: it takes the keys then.
    bool isOnTop() const;
    // A key for the sheet on top: what is open over the bar (a text entry, a menu, the command
    // list, the swatches) takes it first; an Escape that nothing took closes the sheet.
    bool handleKey(const KeyEvent& event);
    // The title being edited, and its caret (a byte offset); -1 when none is.
    std::string getEntryText() const;
    int32 getEntryCaret() const;
    // The selected part of the title being edited.
    std::string getEntrySelection() const;
    // The titles of the context menu's rows; empty while it is closed.
    std::vector<std::string> getMenuTitles() const;
    // The sheet's view (null while closed).
    IView* getView() const;

    class Sheet;
    class Grid;

private:
    Sheet* sheet = nullptr;  // its view is owned by the parent view
    AutoPtr<IView> view;
    std::function<void()> changed;
};

}  // namespace Quorix
