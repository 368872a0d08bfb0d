// The command bar of the shown host as a sheet over its page, below the title bar: the bar's
// pages as tabs in the colours and with the titles of their groups, a tool row ("Close",
// "Edit" and, in edit mode, "Colour" and "Delete Page" for the page shown) and the page's
// buttons as a grid of touch-sized cells in their colours, four rows high at most.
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
// "Colour" gives the page the palette colour after its own (through the inspector, so its
// buttons follow), "Delete Page" sends "deleteItem:" with the page's id (the bar asks first).
//
//     CommandBarSheet sheet;
//     sheet.open(panel, content.getRoot(), area, theme);  // false: the host has no bar
//     sheet.follow(shownPanel);  // at every refresh: another host or none closes it
#pragma once

#include <string>
#include <vector>

#include "quorix/gui/commandbar.h"
#include "quorix/gui/view.h"
#include "tessaly/window/pageviews.h"

namespace Quorix {

class Component;

// The geometry of the sheet, in its own coordinates.
struct CommandBarSheetLayout {
    static constexpr int32 kTabHeight = 56;
    static constexpr int32 kToolHeight = 56;
    static constexpr int32 kToolWidth = 128;
    static constexpr int32 kGap = 8;
    static constexpr int32 kMinTabWidth = 64;
    static constexpr int32 kMaxTabWidth = 160;
    static constexpr int32 kMinCellWidth = 160;  // the grid has as many columns as fit
    static constexpr int32 kRows = 4;
    static constexpr int32 kButtonHeight = 111;  // at scale 1

    // The tab at index of count tabs across the sheet's width.
    static Rect tab(const Rect& sheet, int32 index, int32 count);
    // The tools from the right: 0 "Close", 1 "Edit", 2 "Colour", 3 "Delete Page".
    static Rect tool(const Rect& sheet, int32 fromRight);
    // The area of the grid (the layout view).
    static Rect grid(const Rect& sheet);
    static int32 countColumns(const Rect& grid);
    // The cell at index of the grid (in the grid's coordinates), rows scale × 111 high.
    static Rect cell(const Rect& grid, int32 index, float scaleY);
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

    // The page shown (an index among the bar's groups).
    int32 getPage() const;
    // The part of that name in the parent's coordinates ("tab 1", "add page", "button 1",
    // "add button", "close", "edit", "colour", "delete page"; numbers from 1), empty when it
    // is not shown.
    Rect findPart(const std::string& name) const;
    // The sheet's view (null while closed).
    IView* getView() const;

    class Sheet;
    class Grid;

private:
    Sheet* sheet = nullptr;  // its view is owned by the parent view
    AutoPtr<IView> view;
};

}  // namespace Quorix
