// The command bar sheet over the host page (see commandbarview.h).
#include "tessaly/window/commandbarview.h"

#include "pagecontrol.h"
#include "pageforms.h"
#include "listscroll.h"
#include "textentry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "quorix/component/component.h"
#include "quorix/gui/cairoport.h"
#include "quorix/gui/contextmenu.h"
#include "quorix/gui/idletimer.h"
#include "quorix/params/objectparams.h"
#include "quorix/storage/asyncoperation.h"
#include "quorix/system/system.h"
#include "tessaly/commandbar/commandbarlayout.h"
#include "tessaly/commandbar/commanditems.h"
#include "tessaly/views/control/usercontrol.h"

namespace Quorix {

namespace {

constexpr char kBarOwner[] = "commands";
constexpr char kBarCategory[] = "CommandBar";

String barText(ICommandBarItem& item, const char* name) {
    Variant value;
    if (!item.getItemAttribute(value, name) || !value.isString())
        return String();
    return value.asString();
}

std::string barUTF8(ICommandBarItem& item, const char* name) {
    return MutableCString(barText(item, name), Encoding::kUTF8).text();
}

bool hasType(ICommandBarItem& item, const char* type) {
    return barUTF8(item, "type") == type;
}

uint32 barColor(ICommandBarItem& item) {
    Variant value;
    return item.getItemAttribute(value, "color") ? uint32(value.asLargeInt()) : 0u;
}

// The lines of a title (CR LF, CR or LF end a line).
std::vector<std::string> titleLines(const std::string& title) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < title.size(); i++) {
        if (title[i] == '\r' || title[i] == '\n') {
            if (title[i] == '\r' && i + 1 < title.size() && title[i + 1] == '\n')
                i++;
            lines.emplace_back();
        } else
            lines.back() += title[i];
    }
    return lines;
}

constexpr float kTabTextSize = 14;
constexpr int32 kFacePadding = 4;  // between a face's edge and its text

// A line broken at its spaces into lines no wider than width (a word wider stays whole); when
// more lines than room come out, the last line takes the rest.
std::vector<std::string> wrappedLines(IGraphicsPort& port, const std::string& line, const Font& font,
                                      int32 width, size_t room) {
    const auto fits = [&](const std::string& text) {
        return port.measureString(String::fromUTF8(text.c_str()), font).x <= width;
    };
    std::vector<std::string> lines;
    if (room <= 1 || fits(line))
        return {line};
    std::string current;
    size_t start = 0;
    while (start <= line.size()) {
        size_t end = line.find(' ', start);
        if (end == std::string::npos)
            end = line.size();
        const std::string word = line.substr(start, end - start);
        if (current.empty())
            current = word;
        else if (lines.size() + 1 < room && !fits(current + " " + word)) {
            lines.push_back(current);
            current = word;
        } else
            current += " " + word;
        start = end + 1;
    }
    lines.push_back(current);
    return lines;
}

// A face with its title's lines centred; a line wider than the face breaks at its spaces where
// the face is high enough, and only a line without room ends in an ellipsis.
void paintFace(IGraphicsPort& port, const Rect& bounds, const std::string& title, const Color& face,
               bool bold, float size) {
    port.fillRoundRect(bounds, 8, 8, face);
    const Font font = fontOf(size, bold ? Font::kBold : Font::kNormal);
    const int32 lineHeight = int32(size * 1.3f);
    const int32 width = bounds.getWidth() - 2 * kFacePadding;
    const std::vector<std::string> given = titleLines(title);
    const size_t room = size_t(
        std::max(int32(given.size()), (bounds.getHeight() - 2 * kFacePadding) / std::max(1, lineHeight)));
    std::vector<std::string> lines;
    for (size_t i = 0; i < given.size(); i++) {
        const size_t left = room - lines.size() - (given.size() - i - 1);
        for (std::string& line : wrappedLines(port, given[i], font, width, std::max<size_t>(1, left)))
            lines.push_back(std::move(line));
    }
    const int32 count = int32(lines.size());
    int32 top = bounds.top + (bounds.getHeight() - count * lineHeight) / 2;
    for (const std::string& line : lines) {
        drawFitted(port, {bounds.left + kFacePadding, top, bounds.right - kFacePadding, top + lineHeight},
                   line, font, textOn(face), kAlignCenter);
        top += lineHeight;
    }
}

bool isEscape(const KeyEvent& event) {
    return event.virtualKey == TextEntry::kKeyEscape || event.character == 27;
}

}  // namespace

//------------------------------------------------------------------------------------------
// Layout
//------------------------------------------------------------------------------------------

Rect PageLayout::commandSheet(const Rect& page) {
    return {page.left, hostPageFrame(page, "title").bottom, page.right, page.bottom};
}

Rect PageLayout::commandsButton(const Rect& page) {
    return hostPageFrame(page, "commands");
}

//------------------------------------------------------------------------------------------
// The sheet's forms
//------------------------------------------------------------------------------------------

// Named (not anonymous): the sheet holds them in a member.
namespace commandbarsheet {

// The skin's form of that name read into layout, with count copies of the form item as the
// children of the node named container (when item is given), named prefix and a number from 1.
// False (layout unchanged) when the skin lacks one of them.
bool readSheetForm(SkinLayout& layout, const char* formName, const char* container = nullptr,
                   const char* item = nullptr, int32 count = 0, const std::string& prefix = std::string()) {
    auto catalog = queryInterfacePtr<ISkinCatalog>(pageSkin());
    ISkinElement* form = catalog ? catalog->findForm(formName) : nullptr;
    SkinLayout made;
    if (!form || !made.load(*form, catalog.get(), nullptr))
        return false;
    if (item) {
        ISkinElement* itemForm = catalog->findForm(item);
        if (!itemForm || !made.repeat(container, *itemForm, catalog.get(), count, prefix, nullptr))
            return false;
    }
    made.releaseElements();
    layout = std::move(made);
    return true;
}

// The frame of a shown node moved by offset; empty when it is not shown.
Rect frameIn(const SkinLayout& layout, std::string_view name, const Point& offset = Point()) {
    Rect frame = layout.frameOf(name);
    if (!frame.isEmpty())
        frame.offset(offset.x, offset.y);
    return frame;
}

// The sheet's layouts, each read again only when the count of what it repeats changes and laid
// out again only when its size or what it shows changes.
class SheetForms {
public:
    // The sheet: count tabs ("tab 1", ...), the tool row as the state asks, the grid's place.
    struct Tools {
        bool editing = false;   // "Colour", "Delete Page" and "Rename" for the page shown
        bool renaming = false;  // the entry, "OK" and "Cancel" in place of the rest
    };
    // A tab is at least as wide as its label needs (tabWidths, from the first tab): the tabs
    // without room go under "more tabs" rather than each cut short.
    const SkinLayout* sheet(const Rect& bounds, int32 tabs, const Tools& tools,
                            const std::vector<int32>& tabWidths) {
        if (tabs != sheetTabs) {
            if (!readSheetForm(sheetLayout, "Window/CommandBar", "tabs", "Window/CommandBar.Tab", tabs,
                               "tab "))
                return nullptr;
            const LayoutNode* first = sheetLayout.find("tab 1");
            formTabWidth = first ? first->minSize.width : 0;
            sheetWidths.clear();
        }
        sheetTabs = tabs;
        if (tabWidths != sheetWidths) {
            LayoutNode root = sheetLayout.getRoot();
            for (LayoutNode& container : root.children)
                for (LayoutNode& tab : container.children)
                    if (tab.name.rfind("tab ", 0) == 0) {
                        const size_t index = size_t(std::atoi(tab.name.c_str() + 4) - 1);
                        tab.minSize.width =
                            std::max(formTabWidth, index < tabWidths.size() ? tabWidths[index] : 0);
                        tab.prefSize.width = std::max(tab.prefSize.width, tab.minSize.width);
                        // The "+" of edit mode after the pages stays while a page's tab can go.
                        tab.priority = index < tabWidths.size() ? 0 : 1;
                    }
            sheetLayout.setRoot(std::move(root));
            sheetWidths = tabWidths;
        }
        const bool pageTools = tools.editing && !tools.renaming;
        const std::pair<const char*, bool> shown[] = {
            {"page title", !tools.renaming}, {"entry", tools.renaming}, {"rename", pageTools},
            {"delete page", pageTools},      {"colour", pageTools},     {"edit", !tools.renaming},
            {"close", !tools.renaming},      {"ok", tools.renaming},    {"cancel", tools.renaming}};
        for (const auto& [name, show] : shown)
            sheetLayout.setHidden(name, !show);
        sheetLayout.setSize(bounds.getWidth(), bounds.getHeight());
        return &sheetLayout;
    }
    // The grid's cells ("cell 1", ...) in the grid's own coordinates, height pixels high.
    const SkinLayout* cells(const Rect& grid, int32 count, int32 height) {
        if (count != cellCount) {
            if (!readSheetForm(cellLayout, "Window/CommandBar.Grid", "cells", "Window/CommandBar.Cell", count,
                               "cell "))
                return nullptr;
            cellCount = count;
            cellHeight = -1;
        }
        if (height != cellHeight) {
            LayoutNode root = cellLayout.getRoot();
            for (LayoutNode& container : root.children)
                for (LayoutNode& cell : container.children) {
                    cell.prefSize.height = height;
                    cell.minSize.height = std::min(cell.minSize.height, height);
                }
            cellLayout.setRoot(std::move(root));
            cellHeight = height;
        }
        cellLayout.setSize(grid.getWidth(), grid.getHeight());
        return &cellLayout;
    }
    // The palette's colours ("swatch 1", ...) over the grid, in the grid's own coordinates.
    const SkinLayout* swatches(const Rect& grid, int32 count) {
        if (count != swatchCount && !readSheetForm(swatchLayout, "Window/CommandBar.Swatches", "swatches",
                                                   "Window/CommandBar.Swatch", count, "swatch "))
            return nullptr;
        swatchCount = count;
        swatchLayout.setSize(grid.getWidth(), grid.getHeight());
        return &swatchLayout;
    }
    // The context menu's rows ("row 1", ...) at the size the form asks for them.
    const SkinLayout* menu(int32 count) {
        if (count != menuCount && !readSheetForm(menuLayout, "Window/CommandBar.Menu", "rows",
                                                 "Window/CommandBar.MenuRow", count, "row "))
            return nullptr;
        menuCount = count;
        const LayoutNode* row = menuLayout.find("row 1");
        const LayoutSize size = menuLayout.getRoot().prefSize;
        menuLayout.setSize(size.width, row ? row->prefSize.height * count : 0);
        return &menuLayout;
    }
    // The command selector's bar and list.
    const SkinLayout* chooser(const Rect& bounds) {
        if (!chooserRead && !readSheetForm(chooserLayout, "Window/CommandChooser"))
            return nullptr;
        chooserRead = true;
        chooserLayout.setSize(bounds.getWidth(), bounds.getHeight());
        return &chooserLayout;
    }

private:
    SkinLayout sheetLayout, cellLayout, swatchLayout, menuLayout, chooserLayout;
    std::vector<int32> sheetWidths;  // the tabs' labels' widths the layout has
    int32 formTabWidth = 0;          // a tab's least width in the form
    int32 sheetTabs = -1, cellCount = -1, cellHeight = -1, swatchCount = -1, menuCount = -1;
    bool chooserRead = false;
};

}  // namespace commandbarsheet

using commandbarsheet::frameIn;
using commandbarsheet::SheetForms;

//------------------------------------------------------------------------------------------
// The command list: the selector's dialog shown in the open sheet
//------------------------------------------------------------------------------------------

// Named (not anonymous): the sheet holds the dialog in a member.
namespace commandbarsheet {

CommandBarSheet::Sheet* chooserHost = nullptr;  // the open sheet

class SheetSelectorDialog : public Tessaly::CommandSelectorDialog {
public:
    static AutoPtr<Tessaly::CommandSelectorDialog> make() { return adopt(new SheetSelectorDialog); }

    IAsyncOperation* runAsync(const Tessaly::CommandDescription& current, int32 flags) override;
    // The user's answer: the command, or none.
    void finish(const Tessaly::CommandDescription* command) {
        choose(command);
        AutoPtr<AsyncOperation> running = std::move(operation);
        if (running)
            running->setState(command ? IAsyncOperation::kCompleted : IAsyncOperation::kCanceled);
    }

private:
    AutoPtr<AsyncOperation> operation;
};

}  // namespace commandbarsheet

using commandbarsheet::chooserHost;
using commandbarsheet::SheetSelectorDialog;

//------------------------------------------------------------------------------------------
// The grid: the view "commandBar" in the layout view
//------------------------------------------------------------------------------------------

class CommandBarSheet::Grid : public Tessaly::UserControl {
public:
    Grid(const Rect& size, Sheet& sheet, float scaleY) : UserControl(size), sheet(sheet), scaleY(scaleY) {}

    float getScaleY() const { return scaleY; }
    Rect getBounds() const {
        const Rect size = view ? view->getSize() : Rect();
        return {0, 0, size.getWidth(), size.getHeight()};
    }

    // "scaleY" from the layout view.
    bool setProperty(const CString& name, const Variant& value) override {
        if (name != CString("scaleY"))
            return UserControl::setProperty(name, value);
        scaleY = float(value.asDouble());
        if (view)
            view->invalidate(getBounds());
        return true;
    }

    void draw(const UpdateEvent& event) override;

private:
    Sheet& sheet;
    float scaleY;
};

//------------------------------------------------------------------------------------------
// The sheet
//------------------------------------------------------------------------------------------

class CommandBarSheet::Sheet : public Tessaly::UserControl {
public:
    struct Part {
        std::string name;
        Rect rect;  // sheet coordinates
        std::function<void()> act;
    };

    Sheet(const Rect& size, Component& commands, const PageTheme& theme, CommandBarSheet& owner)
        : UserControl(size), owner(owner), commands(share(&commands)), theme(theme) {
        model = queryInterfacePtr<ICommandBarModel>(commands.getObject("commandBar", ICommandBarModel::iid));
        handler =
            queryInterfacePtr<ICommandHandler>(commands.getObject("commandHandler", ICommandHandler::iid));
    }
    ~Sheet() override {
        if (chooserHost == this)
            chooserHost = nullptr;
    }

    bool isUsable() const { return model && handler; }
    Component* getCommands() const { return commands.get(); }

    // The layout view with the grid inside, at the grid's place; grown to its height so that
    // it scales the grid to it.
    void makeGrid() {
        const Rect area = gridArea();
        auto layout = adopt(
            commands->createView("LayoutHelper", Variant(), Rect(area.left, area.top, area.right, area.top)));
        // The grid starts at the scale its place asks for, as the layout view would set it: no
        // jump when the layout view rescales it, whatever size the stored scale was made at.
        const float startScale = Tessaly::CommandBarLayoutHelper::scaleForHeight(area.getHeight());
        grid = new Grid(Rect(0, 0, area.getWidth(), area.getHeight()), *this, startScale);
        AutoPtr<IView> gridView = grid->takeView();
        if (!gridView)
            return;
        gridView->setAttribute(kViewName, Variant(String::fromASCII("commandBar")));
        if (layout) {
            layout->addChild(gridView.get());
            view->addChild(layout.get());
            layout->setSize(area, false);
            gridHolder = Borrowed<IView>(layout.get());
            gridInner = Borrowed<IView>(gridView.get());
        } else {
            gridView->setSize(area, false);
            view->addChild(gridView.get());
            gridHolder = Borrowed<IView>(gridView.get());
        }
    }
    // A new size: the grid takes the place the sheet's form gives it there.
    void onSize(const Point& delta) override {
        UserControl::onSize(delta);
        const Rect area = gridArea();
        if (gridHolder)
            gridHolder->setSize(area, false);
        if (gridInner)
            gridInner->setSize({0, 0, area.getWidth(), area.getHeight()}, false);
        invalidateAll();
    }

    Rect getBounds() const {
        const Rect size = view ? view->getSize() : Rect();
        return {0, 0, size.getWidth(), size.getHeight()};
    }

    // The bar's pages, and the items of the page shown.
    std::vector<ICommandBarItem*> groups() const {
        std::vector<ICommandBarItem*> out;
        ICommandBarItem* root = model ? model->getRootItem() : nullptr;
        for (int32 i = 0; root && i < root->countItems(); i++)
            if (ICommandBarItem* item = root->getItemAt(i); item && hasType(*item, "Group"))
                out.push_back(item);
        return out;
    }
    ICommandBarItem* placeholder(ICommandBarItem* parent, const char* type) const {
        ICommandBarItem* last = parent ? parent->getItemAt(parent->countItems() - 1) : nullptr;
        return last && hasType(*last, type) ? last : nullptr;
    }
    ICommandBarItem* shownGroup() const {
        const std::vector<ICommandBarItem*> all = groups();
        return page >= 0 && page < int32(all.size()) ? all[size_t(page)] : nullptr;
    }
    std::vector<ICommandBarItem*> buttons() const {
        std::vector<ICommandBarItem*> out;
        ICommandBarItem* group = shownGroup();
        for (int32 i = 0; group && i < group->countItems(); i++)
            if (ICommandBarItem* item = group->getItemAt(i); item && hasType(*item, "Button"))
                out.push_back(item);
        return out;
    }
    bool isEditing() const {
        IParameter* editMode = commands->findParameter("editMode");
        Variant value;
        if (editMode)
            editMode->getValue(value);
        return value.asLargeInt() != 0;
    }
    // The sheet's form at its size, its tabs and tool row as the bar and the state ask.
    const SkinLayout* sheetLayout() {
        const bool editing = isEditing();
        ICommandBarItem* root = model ? model->getRootItem() : nullptr;
        const int32 tabs = int32(groups().size()) + (editing && placeholder(root, "AddGroup") ? 1 : 0);
        std::vector<int32> widths;
        for (ICommandBarItem* group : groups())
            widths.push_back(tabLabelWidth(barUTF8(*group, "title")));
        return forms.sheet(getBounds(), tabs, {editing && shownGroup() != nullptr, renaming.has_value()},
                           widths);
    }
    // The least width of a tab showing the title whole: on one line, or broken in two at a space.
    int32 tabLabelWidth(const std::string& title) {
        auto [known, added] = tabLabelWidths.try_emplace(title);
        if (!added)
            return known->second;
        const Font font = fontOf(kTabTextSize, Font::kBold);
        const auto width = [&](const std::string& text) {
            return measurer->measureString(String::fromUTF8(text.c_str()), font).x;
        };
        int32 least = width(title);
        for (size_t space = title.find(' '); space != std::string::npos; space = title.find(' ', space + 1))
            least = std::min(least, std::max(width(title.substr(0, space)), width(title.substr(space + 1))));
        known->second = least + 2 * kFacePadding;
        return known->second;
    }
    // The named part of the sheet's form (sheet coordinates); empty when it is not shown.
    Rect sheetFrame(std::string_view name) {
        const SkinLayout* layout = sheetLayout();
        return layout ? frameIn(*layout, name) : Rect();
    }
    Rect gridArea() { return sheetFrame("grid"); }
    // The grid's cells: the page's buttons, then "+" in edit mode.
    int32 countCells() {
        return int32(buttons().size()) + (isEditing() && placeholder(shownGroup(), "AddItem") ? 1 : 0);
    }
    // The cell at index in the grid's own bounds, its height the button's at the layout view's
    // scale (a finger's at least); empty when the grid has no room for it.
    const SkinLayout* gridLayout(const Rect& grid, float scaleY) {
        const int32 height = std::max(int32(float(CommandBarSheetLayout::kButtonHeight) * scaleY + 0.5f),
                                      CommandBarSheetLayout::kMinCellHeight);
        return forms.cells(grid, countCells(), height);
    }
    Rect cellFrame(const Rect& grid, int32 index, float scaleY) {
        const SkinLayout* layout = gridLayout(grid, scaleY);
        return layout ? frameIn(*layout, "cell " + std::to_string(index + 1)) : Rect();
    }
    // The cell that stands for the cells without room ("…"); empty while every cell has room.
    Rect moreCellFrame(const Rect& grid, float scaleY) {
        const SkinLayout* layout = gridLayout(grid, scaleY);
        return layout ? frameIn(*layout, "more buttons") : Rect();
    }
    // A cell of the grid in sheet coordinates.
    Rect cellPart(int32 index) {
        const Rect area = gridArea();
        return frameInGrid(cellFrame({0, 0, area.getWidth(), area.getHeight()}, index, getScaleY()), area);
    }
    static Rect frameInGrid(Rect frame, const Rect& area) {
        if (!frame.isEmpty())
            frame.offset(area.left, area.top);
        return frame;
    }
    float getScaleY() const { return grid ? grid->getScaleY() : 1.f; }

    // The item a "tab N" or "button N" part shows, else null.
    ICommandBarItem* itemOf(const std::string& part) const {
        const bool tab = part.rfind("tab ", 0) == 0;
        const bool button = part.rfind("button ", 0) == 0;
        if (!tab && !button)
            return nullptr;
        const int32 index = std::atoi(part.c_str() + (tab ? 4 : 7)) - 1;
        const std::vector<ICommandBarItem*> items = tab ? groups() : buttons();
        return index >= 0 && index < int32(items.size()) ? items[size_t(index)] : nullptr;
    }

    std::vector<Part> parts() {
        if (chooser)
            return chooserParts();
        if (menu)
            return menuParts();
        if (renaming)
            return renameParts();
        if (swatches)
            return swatchParts();
        // The parts the sheet's form shows: one without room is no part.
        std::vector<Part> out;
        auto add = [&out](std::string name, const Rect& rect, std::function<void()> act) {
            if (!rect.isEmpty())
                out.push_back({std::move(name), rect, std::move(act)});
        };
        const bool editing = isEditing();
        const std::vector<ICommandBarItem*> all = groups();
        ICommandBarItem* root = model ? model->getRootItem() : nullptr;
        ICommandBarItem* addGroup = editing ? placeholder(root, "AddGroup") : nullptr;
        for (int32 i = 0; i < int32(all.size()); i++)
            add("tab " + std::to_string(i + 1), sheetFrame("tab " + std::to_string(i + 1)), [this, i] {
                page = i;
                invalidateAll();
            });
        if (addGroup) {
            const std::string id = barUTF8(*addGroup, "id");
            add("add page", sheetFrame("tab " + std::to_string(all.size() + 1)),
                [this, id] { barCommand("addGroup:" + id); });
        }
        add("more tabs", sheetFrame("more tabs"), [this] { openTabsMenu(); });
        add("close", sheetFrame("close"), [this] { owner.close(); });
        add("edit", sheetFrame("edit"), [this] { toggleEdit(); });
        ICommandBarItem* group = shownGroup();
        if (editing && group) {
            const std::string id = barUTF8(*group, "id");
            add("colour", sheetFrame("colour"), [this, id] { recolour(id); });
            add("delete page", sheetFrame("delete page"), [this, id] { barCommand("deleteItem:" + id); });
            add("rename", sheetFrame("rename"), [this, id] { startRename(id); });
        }
        const std::vector<ICommandBarItem*> shown = buttons();
        for (int32 i = 0; i < int32(shown.size()); i++) {
            AutoPtr<ICommandBarItem> item = share(shown[size_t(i)]);
            add("button " + std::to_string(i + 1), cellPart(i), [this, item] { press(*item); });
        }
        if (ICommandBarItem* addItem = editing ? placeholder(group, "AddItem") : nullptr) {
            const std::string id = barUTF8(*addItem, "id");
            add("add button", cellPart(int32(shown.size())), [this, id] { barCommand("addItem:" + id); });
        }
        const Rect area = gridArea();
        add("more buttons",
            frameInGrid(moreCellFrame({0, 0, area.getWidth(), area.getHeight()}, getScaleY()), area),
            [this] { openCellsMenu(); });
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

    std::string partAt(const Point& where) {
        std::string name;
        for (const Part& part : parts())
            if (part.rect.pointInside(where))
                name = part.name;
        return name;
    }

    // Presses go to the part under them; the part acts when the release is on it too. A press
    // on a button or a tab may become a drag (edit mode) or open the context menu.
    bool onMouseDown(MouseEvent& event) override {
        hold.stop();
        pressed = partAt(event.where);
        pressAt = pointer = event.where;
        dragging = false;
        pressedInMenu = menu != nullptr || swatches.has_value();
        if (chooser) {
            chooser->scroll.press(event.where);
            return true;
        }
        if (menu || renaming || swatches || !itemOf(pressed))
            return true;
        if (event.keys & kRightButton) {
            openMenu(pressed, event.where);
            pressed.clear();
            return true;
        }
        hold.start(CommandBarSheetLayout::kHoldTime);
        return true;
    }
    bool onMouseMove(MouseEvent& event) override {
        pointer = event.where;
        const bool far = std::abs(pointer.x - pressAt.x) > CommandBarSheetLayout::kDragDistance ||
                         std::abs(pointer.y - pressAt.y) > CommandBarSheetLayout::kDragDistance;
        if (chooser) {
            if (chooser->scroll.drag(pointer, CommandBarSheetLayout::kDragDistance, chooserLimit())) {
                dragging = true;
                invalidateAll();
            }
            return true;
        }
        if (pressed.empty() || !itemOf(pressed))
            return true;
        if (far && !dragging) {
            hold.stop();
            dragging = isEditing();
            if (!dragging)
                pressed.clear();  // a press that slides off does nothing
        }
        if (dragging)
            invalidateAll();
        return true;
    }
    bool onMouseUp(MouseEvent& event) override {
        hold.stop();
        if (chooser)
            chooser->scroll.release();
        const std::string name = std::move(pressed);
        pressed.clear();
        AutoPtr<IView> keep = share(view);  // close() lets the parent go of it
        if (dragging) {
            dragging = false;
            if (!chooser)
                drop(name, partAt(event.where));
            invalidateAll();
            return true;
        }
        if (menu && pressedInMenu && name.empty() && partAt(event.where).empty()) {
            closeMenu();  // a tap outside
            return true;
        }
        if (swatches && pressedInMenu && name.empty() && partAt(event.where).empty()) {
            closeSwatches();  // a tap outside picks nothing
            return true;
        }
        for (const Part& part : parts())
            if (part.name == name && part.rect.pointInside(event.where)) {
                part.act();
                invalidateAll();
                return true;
            }
        return true;
    }
    bool onKeyDown(KeyEvent& event) override {
        // Escape closes what is open over the bar, innermost first; the bar's own is the
        // window's (CommandBarSheet::handleKey).
        if (!renaming && isEscape(event)) {
            if (menu)
                closeMenu();
            else if (chooser)
                finishChoice(nullptr);
            else if (swatches)
                closeSwatches();
            else
                return false;
            return true;
        }
        if (!renaming)
            return false;
        switch (renaming->entry.handleKey(event)) {
            case TextEntry::kCommit:
                commitRename();
                break;
            case TextEntry::kCancel:
                renaming.reset();
                break;
            case TextEntry::kIgnored:
                return false;
            case TextEntry::kEdited:
                break;
        }
        invalidateAll();
        return true;
    }

    void draw(const UpdateEvent& event) override {
        if (!event.port)
            return;
        IGraphicsPort& port = *event.port;
        if (chooser) {
            drawChooser(port);
            return;
        }
        port.fillRect(getBounds(), theme.background);
        const std::vector<ICommandBarItem*> all = groups();
        for (const Part& part : barParts()) {
            if (part.name.rfind("tab ", 0) == 0) {
                const int32 index = std::stoi(part.name.substr(4)) - 1;
                ICommandBarItem& group = *all[size_t(index)];
                const uint32 color = barColor(group);
                paintFace(port, part.rect, barUTF8(group, "title"), color ? Color(color) : theme.button,
                          index == page, kTabTextSize);
                if (index == page)
                    port.fillRect({part.rect.left, part.rect.bottom - 4, part.rect.right, part.rect.bottom},
                                  theme.accent);
            } else if (part.name == "add page")
                paintFace(port, part.rect, "+", theme.button, true, 20);
            else if (part.name == "more tabs")
                paintFace(port, part.rect, "\xE2\x80\xA6", theme.button, true, 20);
            else if (part.name == "close")
                paintFace(port, part.rect, "Close", theme.button, true, 16);
            else if (part.name == "edit")
                paintFace(port, part.rect, "Edit", isEditing() ? theme.buttonActive : theme.button, true, 16);
            else if (part.name == "colour")
                paintFace(port, part.rect, "Colour", theme.button, true, 16);
            else if (part.name == "delete page")
                paintFace(port, part.rect, "Delete Page", theme.button, true, 16);
            else if (part.name == "rename")
                paintFace(port, part.rect, "Rename", theme.button, true, 16);
        }
        if (ICommandBarItem* group = shownGroup(); group && !renaming)
            if (const Rect title = sheetFrame("page title"); !title.isEmpty())
                drawFitted(port, title, barUTF8(*group, "title"), fontOf(18, Font::kBold), theme.text,
                           kAlignLeft | kAlignVCenter);
        UpdateEvent children = event;
        forward(children);  // the layout view and the grid
        if (dragging)
            drawDragged(port);
        if (renaming)
            drawRename(port);
        if (menu)
            drawMenu(port);
        if (swatches)
            drawSwatches(port);
    }

    void drawGrid(IGraphicsPort& port, const Rect& bounds, float scaleY) {
        port.fillRect(bounds, theme.background);
        const std::vector<ICommandBarItem*> shown = buttons();
        for (int32 i = 0; i < int32(shown.size()); i++) {
            const uint32 color = barColor(*shown[size_t(i)]);
            if (const Rect cell = cellFrame(bounds, i, scaleY); !cell.isEmpty())
                paintFace(port, cell, barUTF8(*shown[size_t(i)], "title"),
                          color ? Color(color) : theme.button, false, 15);
        }
        if (isEditing() && placeholder(shownGroup(), "AddItem"))
            if (const Rect cell = cellFrame(bounds, int32(shown.size()), scaleY); !cell.isEmpty())
                paintFace(port, cell, "+", theme.row, true, 28);
        if (const Rect more = moreCellFrame(bounds, scaleY); !more.isEmpty())
            paintFace(port, more, "\xE2\x80\xA6", theme.button, true, 28);
    }

    // The bar as last drawn, to see whether it changed.
    std::string describe() {
        std::string text = std::to_string(page) + (isEditing() ? "e" : "") + std::to_string(getScaleY());
        for (ICommandBarItem* group : groups()) {
            text.append("|")
                .append(barUTF8(*group, "title"))
                .append("#")
                .append(std::to_string(barColor(*group)));
            for (int32 i = 0; i < group->countItems(); i++)
                if (ICommandBarItem* item = group->getItemAt(i))
                    text.append(";")
                        .append(barUTF8(*item, "title"))
                        .append("#")
                        .append(std::to_string(barColor(*item)));
        }
        return text;
    }
    void refresh() {
        const int32 count = int32(groups().size());
        if (page >= count)
            page = std::max(0, count - 1);
        if (swatches && (!findItem(*swatches) || !isEditing()))
            swatches.reset();  // the page went, or edit mode ended
        std::string now = describe();
        if (now != shown) {
            shown = std::move(now);
            invalidateAll();
        }
    }

    // The command list for the selector's dialog.
    void openChooser(SheetSelectorDialog& dialog, const Tessaly::CommandDescription& current) {
        if (chooser)
            chooser->dialog->finish(nullptr);
        chooser = std::make_unique<Chooser>();
        chooser->dialog = share(&dialog);
        if (Tessaly::CommandCatalog* catalog = dialog.getCatalog())
            for (const Tessaly::CommandCatalog::Category& category : catalog->getCategories()) {
                chooser->rows.push_back(
                    {MutableCString(category.title, Encoding::kUTF8).text(), std::nullopt, false});
                for (const Tessaly::CommandDescription& command : category.commands)
                    chooser->rows.push_back(
                        {MutableCString(command.title, Encoding::kUTF8).text(), command,
                         command.category == current.category && command.name == current.name});
            }
        closeMenu();
        renaming.reset();
        swatches.reset();
        pressed.clear();
        dragging = false;
        hold.stop();
        invalidateAll();
    }
    // The sheet goes: an open choice ends without a command.
    void dismiss() {
        hold.stop();
        menu = nullptr;
        renaming.reset();
        swatches.reset();
        finishChoice(nullptr);
        if (chooserHost == this)
            chooserHost = nullptr;
    }
    bool isChoosing() const { return chooser != nullptr; }
    const TextEntry* getEntry() const { return renaming ? &renaming->entry : nullptr; }
    std::vector<std::string> menuTitles() const {
        std::vector<std::string> out;
        for (int32 i = 0; menu && i < menu->countItems(); i++) {
            ContextMenuItem item;
            menu->getItem(item, i);
            out.push_back(MutableCString(item.title, Encoding::kUTF8).text());
        }
        return out;
    }
    // The long press: the pressed button or tab's menu.
    void onHold() {
        hold.stop();
        if (pressed.empty() || dragging || !itemOf(pressed))
            return;
        openMenu(pressed, pressAt);
        pressed.clear();
        if (owner.changed)
            owner.changed();  // last: it may close the sheet
    }

    // The wheel over the command list.
    bool wheel(float lines) {
        if (!chooser)
            return false;
        chooser->scroll.wheel(lines, CommandBarSheetLayout::kRowHeight, chooserLimit());
        invalidateAll();
        return true;
    }

    int32 page = 0;

private:
    // A row of the command list: a category's title (no command) or a command.
    struct ChooserRow {
        std::string title;
        std::optional<Tessaly::CommandDescription> command;
        bool current;
    };
    struct Chooser {
        AutoPtr<SheetSelectorDialog> dialog;
        std::vector<ChooserRow> rows;
        ListScroll scroll;
    };
    struct Rename {
        std::string id;
        TextEntry entry;
    };
    class HoldTimer : public IdleTimer {
    public:
        explicit HoldTimer(Sheet& owner) : owner(owner) {}
        void onTimer() override { owner.onHold(); }
        tresult queryInterface(const UID& iid, void** object) override {
            QUORIX_QUERY_INTERFACE(iid, object, IIdleTask)
            return owner.queryInterface(iid, object);
        }
        uint32 retain() override { return owner.retain(); }
        uint32 release() override { return owner.release(); }

    private:
        Sheet& owner;
    };
    // Runs the menu's "Rename" entry; the menu that holds it is the sheet's.
    class RenameHandler : public Object, public ICommandHandler {
    public:
        RenameHandler(Sheet& owner, std::string id) : owner(owner), id(std::move(id)) {}
        QUORIX_UNKNOWN_FORWARD(Object)
        bool checkCommandCategory(const CommandMsg&) override { return true; }
        bool interpretCommand(const CommandMsg& command) override {
            if (!command.isCheckOnly())
                owner.startRename(id);
            return true;
        }

    private:
        Sheet& owner;
        std::string id;
    };
    // Runs an entry of the menu of the tabs or the cells without room: the page it names is
    // shown, the button it names pressed.
    class TabHandler : public Object, public ICommandHandler {
    public:
        explicit TabHandler(Sheet& owner) : owner(owner) {}
        QUORIX_UNKNOWN_FORWARD(Object)
        bool checkCommandCategory(const CommandMsg&) override { return true; }
        bool interpretCommand(const CommandMsg& command) override {
            if (command.isCheckOnly())
                return true;
            if (command.category == CString("Cells"))
                owner.pressCell(command.name.text());
            else
                owner.showTab(command.name.text());
            return true;
        }

    private:
        Sheet& owner;
    };

    CommandBarSheet& owner;
    AutoPtr<Component> commands;
    AutoPtr<ICommandBarModel> model;
    AutoPtr<ICommandHandler> handler;
    PageTheme theme;
    Grid* grid = nullptr;  // its view is the layout view's child
    // The grid's outer view (the layout view) and its view inside it: children of the sheet's
    // view, which holds them while the sheet lives.
    Borrowed<IView> gridHolder;
    Borrowed<IView> gridInner;
    std::string pressed;
    Point pressAt, pointer;
    bool dragging = false;
    bool pressedInMenu = false;
    std::string shown;
    HoldTimer hold{*this};
    std::unique_ptr<Chooser> chooser;
    AutoPtr<IContextMenu> menu;
    Point menuAt;
    std::optional<Rename> renaming;
    std::optional<std::string> swatches;  // the id of the page being recoloured
    SheetForms forms;
    AutoPtr<IImagePort> measurer = adopt(CreateCairoImagePort(1, 1, 1));  // the tabs' labels as drawn
    std::map<std::string, int32> tabLabelWidths;

    // The parts of the bar itself, beneath whatever is open over it.
    std::vector<Part> barParts() {
        std::unique_ptr<Chooser> keptChooser = std::move(chooser);
        AutoPtr<IContextMenu> keptMenu = std::move(menu);
        std::optional<Rename> keptRename = std::move(renaming);
        std::optional<std::string> keptSwatches = std::move(swatches);
        renaming.reset();
        swatches.reset();
        std::vector<Part> out = parts();
        chooser = std::move(keptChooser);
        menu = std::move(keptMenu);
        renaming = std::move(keptRename);
        swatches = std::move(keptSwatches);
        return out;
    }

    void press(ICommandBarItem& item) {
        const MutableCString category(barText(item, "commandCategory"), Encoding::kASCII);
        const MutableCString name(barText(item, "commandName"), Encoding::kASCII);
        handler->interpretCommand(CommandMsg(category, name, &item));
    }
    void barCommand(const std::string& name) {
        commands->interpretCommand(CommandMsg(kBarCategory, MutableCString(name.c_str())));
    }
    void toggleEdit() {
        if (IParameter* editMode = commands->findParameter("editMode"))
            editMode->setValue(Variant(int64(isEditing() ? 0 : 1)), true);
    }
    // The inspector on the item of that id; null when it cannot take it.
    Component* inspect(const std::string& id) {
        Component* inspector = commands->findChildComponent(String::fromASCII("inspector"));
        if (!inspector || !inspector->setProperty("item", Variant(String::fromUTF8(id.c_str()))))
            return nullptr;
        return inspector;
    }
    // Recolouring: the palette's colours as swatches over the grid, the page's own marked; a
    // tap on one gives it to the inspector's palette list, so the page and its buttons take it.
    Tessaly::CommandPaletteList* paletteList() const {
        Component* inspector = commands->findChildComponent(String::fromASCII("inspector"));
        IUnknown* list =
            inspector ? inspector->getObject(Tessaly::CommandItemInspector::kPaletteListName, IUnknown::iid)
                      : nullptr;
        return nativeCast<Tessaly::CommandPaletteList>(list);
    }
    void recolour(const std::string& id) {
        Tessaly::CommandPaletteList* list = inspect(id) ? paletteList() : nullptr;
        if (!list || list->countColors() == 0)
            return;  // no colours to offer
        closeMenu();
        swatches = id;
        invalidateAll();
    }
    void closeSwatches() {
        swatches.reset();
        invalidateAll();
    }
    void pickSwatch(int32 index) {
        const std::string id = swatches.value_or(std::string());
        swatches.reset();
        // The inspector may have moved on to another item meanwhile: it takes the page again.
        Tessaly::CommandPaletteList* list = nullptr;
        if (findItem(id) && inspect(id))
            list = paletteList();
        if (list)
            list->pick(index);
        invalidateAll();
    }
    std::vector<Part> swatchParts() {
        std::vector<Part> out;
        Tessaly::CommandPaletteList* list = paletteList();
        const int32 count = list ? list->countColors() : 0;
        const Rect area = gridArea();
        const SkinLayout* layout = forms.swatches(area, count);
        for (int32 i = 0; layout && i < count; i++)
            if (const Rect rect = frameIn(*layout, "swatch " + std::to_string(i + 1), {area.left, area.top});
                !rect.isEmpty())
                out.push_back({"swatch " + std::to_string(i + 1), rect, [this, i] { pickSwatch(i); }});
        return out;
    }
    void drawSwatches(IGraphicsPort& port) {
        Tessaly::CommandPaletteList* list = paletteList();
        if (!list)
            return;
        const Rect area = gridArea();
        port.fillRect(area, theme.bar);
        const int32 chosen = list->getSelectedIndex();
        for (const Part& part : swatchParts()) {
            const int32 index = std::stoi(part.name.substr(7)) - 1;
            if (index == chosen) {
                const int32 ring = CommandBarSheetLayout::kGap * 3 / 4;
                port.fillRoundRect({part.rect.left - ring, part.rect.top - ring, part.rect.right + ring,
                                    part.rect.bottom + ring},
                                   10, 10, theme.accent);
            }
            port.fillRoundRect(part.rect, 8, 8, Color(list->getColorAt(index)));
        }
    }

    // Titles: the entry over the tool row; the new title goes through the inspector.
    ICommandBarItem* findItem(const std::string& id) const {
        for (ICommandBarItem* group : groups()) {
            if (barUTF8(*group, "id") == id)
                return group;
            for (int32 i = 0; i < group->countItems(); i++)
                if (ICommandBarItem* item = group->getItemAt(i); item && barUTF8(*item, "id") == id)
                    return item;
        }
        return nullptr;
    }
    void startRename(const std::string& id) {
        ICommandBarItem* item = findItem(id);
        if (!item)
            return;
        closeMenu();
        swatches.reset();
        renaming.emplace(Rename{id, TextEntry(barUTF8(*item, "title"))});
        invalidateAll();
    }
    void commitRename() {
        if (!renaming)
            return;
        const Rename done = std::move(*renaming);
        renaming.reset();
        // An item gone meanwhile is not renamed (the inspector would keep its last one).
        Component* inspector = findItem(done.id) ? inspect(done.id) : nullptr;
        if (IParameter* title = inspector ? inspector->findParameter("editTitle") : nullptr)
            title->setValue(Variant(String::fromUTF8(done.entry.getText().c_str())), true);
        invalidateAll();
    }
    std::vector<Part> renameParts() {
        return {{"entry", sheetFrame("entry"), [this] { tapEntry(); }},
                {"ok", sheetFrame("ok"), [this] { commitRename(); }},
                {"cancel", sheetFrame("cancel"), [this] { renaming.reset(); }}};
    }
    // A tap in the line places its caret; a second one soon after selects the word.
    void tapEntry() {
        // The line is measured as the window's port draws it.
        auto measure = adopt(CreateCairoImagePort(1, 1, 1));
        if (!renaming || !measure)
            return;
        const Rect entry = sheetFrame("entry");
        renaming->entry.tap(renaming->entry.offsetAt(*measure, entry, fontOf(18), pointer.x), pointer.x,
                            GetSignalHandler()->getTime());
        invalidateAll();
    }
    void drawRename(IGraphicsPort& port) {
        // Over the tool row the bar showed beneath.
        port.fillRect(sheetFrame("tools"), theme.background);
        const Rect entry = sheetFrame("entry");
        port.fillRoundRect(entry, 8, 8, theme.row);
        renaming->entry.draw(port, entry, fontOf(18), theme.text, theme.accent);
        paintFace(port, sheetFrame("ok"), "OK", theme.buttonActive, true, 16);
        paintFace(port, sheetFrame("cancel"), "Cancel", theme.button, true, 16);
    }

    // Moves: a button onto another cell, a tab onto another tab.
    void drop(const std::string& from, const std::string& onto) {
        const bool tabs = from.rfind("tab ", 0) == 0;
        if (onto.rfind(tabs ? "tab " : "button ", 0) != 0 || onto == from)
            return;
        auto* item = nativeCast<Tessaly::CommandBarItem>(itemOf(from));
        auto* target = nativeCast<Tessaly::CommandBarItem>(itemOf(onto));
        auto* bar = nativeCast<Tessaly::CommandBarModel>(model.get());
        if (!item || !target || !bar || item->getParent() != target->getParent())
            return;
        const int32 index = target->getParent()->getIndex(target);
        if (!bar->moveItem(item, index))
            return;
        if (tabs)
            for (int32 i = 0; ICommandBarItem * group : groups()) {
                if (group == item)
                    page = i;
                i++;
            }
    }
    void drawDragged(IGraphicsPort& port) {
        ICommandBarItem* item = itemOf(pressed);
        if (!item)
            return;
        for (const Part& part : barParts())
            if (part.name == pressed) {
                Rect rect = part.rect;
                rect.offset(pointer.x - pressAt.x, pointer.y - pressAt.y);
                const uint32 color = barColor(*item);
                paintFace(port, rect, barUTF8(*item, "title"), color ? Color(color) : theme.button, true, 15);
            }
    }

    // The context menu of a button or a tab: the bar's entries, then "Rename" in edit mode.
    void openMenu(const std::string& part, const Point& where) {
        ICommandBarItem* item = itemOf(part);
        AutoPtr<IContextMenu> made = item ? adopt(CreateContextMenu(item)) : AutoPtr<IContextMenu>();
        if (!made)
            return;
        commands->appendContextMenu(*made);
        if (isEditing()) {
            auto rename = adopt(new RenameHandler(*this, barUTF8(*item, "id")));
            made->addCommandItem(String::fromASCII("Rename"), CString("Edit"), CString("Rename"),
                                 static_cast<ICommandHandler*>(rename.get()));
        }
        if (made->countItems() == 0)
            return;
        menu = std::move(made);
        menuAt = where;
        invalidateAll();
    }
    // The tabs without room as the rows of a menu under "more tabs"; a tap on one shows its page.
    void openTabsMenu() {
        const SkinLayout* layout = sheetLayout();
        AutoPtr<IContextMenu> made = layout ? adopt(CreateContextMenu(nullptr)) : AutoPtr<IContextMenu>();
        if (!made)
            return;
        const std::vector<ICommandBarItem*> all = groups();
        auto tabs = adopt(new TabHandler(*this));
        for (const std::string& name : layout->droppedOf("tabs")) {
            const int32 index = std::atoi(name.c_str() + 4) - 1;
            const String title = index < int32(all.size()) ? barText(*all[size_t(index)], "title")
                                                           : String::fromASCII("Add Page");
            made->addCommandItem(title, CString("Pages"), CString(name.c_str()),
                                 static_cast<ICommandHandler*>(tabs.get()));
        }
        if (made->countItems() == 0)
            return;
        const Rect more = sheetFrame("more tabs");
        menu = std::move(made);
        menuAt = {more.left, more.bottom};
        invalidateAll();
    }
    // The cells without room as the rows of a menu under "more buttons"; a tap on one acts as a
    // tap on its cell.
    void openCellsMenu() {
        const Rect area = gridArea();
        const SkinLayout* layout = gridLayout({0, 0, area.getWidth(), area.getHeight()}, getScaleY());
        AutoPtr<IContextMenu> made = layout ? adopt(CreateContextMenu(nullptr)) : AutoPtr<IContextMenu>();
        if (!made)
            return;
        const std::vector<ICommandBarItem*> shown = buttons();
        auto cells = adopt(new TabHandler(*this));
        for (const std::string& name : layout->droppedOf("cells")) {
            const int32 index = std::atoi(name.c_str() + 5) - 1;
            const String title = index < int32(shown.size()) ? barText(*shown[size_t(index)], "title")
                                                             : String::fromASCII("Add Button");
            made->addCommandItem(title, CString("Cells"), CString(name.c_str()),
                                 static_cast<ICommandHandler*>(cells.get()));
        }
        if (made->countItems() == 0)
            return;
        const Rect more =
            frameInGrid(moreCellFrame({0, 0, area.getWidth(), area.getHeight()}, getScaleY()), area);
        menu = std::move(made);
        menuAt = {more.left, more.top};
        invalidateAll();
    }
    // "cell N": the shown page's button N, or the "+" cell after the last button.
    void pressCell(const std::string& name) {
        const int32 index = name.rfind("cell ", 0) == 0 ? std::atoi(name.c_str() + 5) - 1 : -1;
        const std::vector<ICommandBarItem*> shown = buttons();
        if (index >= 0 && index < int32(shown.size())) {
            AutoPtr<ICommandBarItem> item = share(shown[size_t(index)]);
            press(*item);
        } else if (ICommandBarItem* addItem = isEditing() ? placeholder(shownGroup(), "AddItem") : nullptr;
                   addItem && index == int32(shown.size())) {
            barCommand("addItem:" + barUTF8(*addItem, "id"));
        }
        invalidateAll();
    }
    // "tab N": the bar's page N, or the "+" tab after the last page.
    void showTab(const std::string& name) {
        const int32 index = name.rfind("tab ", 0) == 0 ? std::atoi(name.c_str() + 4) - 1 : -1;
        const int32 count = int32(groups().size());
        if (index >= 0 && index < count) {
            page = index;
        } else if (ICommandBarItem* addGroup =
                       isEditing() ? placeholder(model ? model->getRootItem() : nullptr, "AddGroup")
                                   : nullptr;
                   addGroup && index == count) {
            barCommand("addGroup:" + barUTF8(*addGroup, "id"));
        }
        invalidateAll();
    }
    void closeMenu() {
        if (!menu)
            return;
        menu = nullptr;
        invalidateAll();
    }
    std::vector<Part> menuParts() {
        std::vector<Part> out;
        const int32 count = menu->countItems();
        const SkinLayout* layout = forms.menu(count);
        if (!layout)
            return out;
        // The menu at the press, moved inside the sheet as far as it has to.
        const Rect bounds = getBounds();
        const LayoutSize size = layout->getSize();
        const int32 gap = CommandBarSheetLayout::kGap;
        const Point at{std::max(gap, std::min(menuAt.x, bounds.getWidth() - gap - size.width)),
                       std::max(gap, std::min(menuAt.y, bounds.getHeight() - gap - size.height))};
        for (int32 i = 0; i < count; i++)
            if (const Rect rect = frameIn(*layout, "row " + std::to_string(i + 1), at); !rect.isEmpty())
                out.push_back({"menu " + std::to_string(i + 1), rect, [this, i] { runMenuItem(i); }});
        return out;
    }
    void runMenuItem(int32 index) {
        AutoPtr<IContextMenu> running = std::move(menu);
        ContextMenuItem item;
        if (!running->getItem(item, index))
            return;
        if (auto target = queryInterfacePtr<ICommandHandler>(item.handler))
            target->interpretCommand(CommandMsg(item.category, item.name));
        invalidateAll();
    }
    void drawMenu(IGraphicsPort& port) {
        const std::vector<std::string> titles = menuTitles();
        for (const Part& part : menuParts()) {
            const size_t index = size_t(std::stoi(part.name.substr(5)) - 1);
            port.fillRect(part.rect, theme.bar);
            const Rect face{part.rect.left + 2, part.rect.top + 2, part.rect.right - 2, part.rect.bottom - 2};
            paintFace(port, face, titles[index], theme.row, false, 16);
        }
    }

    // The command list over the whole sheet: its bar, and its rows in the list scrolled.
    Rect chooserFrame(std::string_view name) {
        const SkinLayout* layout = forms.chooser(getBounds());
        return layout ? frameIn(*layout, name) : Rect();
    }
    Rect chooserRow(int32 index) {
        const Rect list = chooserFrame("commands");
        const int32 top = list.top + index * CommandBarSheetLayout::kRowHeight - chooser->scroll.getOffset();
        return {list.left, top, list.right, top + CommandBarSheetLayout::kRowHeight - 4};
    }
    // The list shows whole rows only: a row scrolled partly out of it is neither drawn nor a part.
    static bool wholeIn(const Rect& row, const Rect& list) {
        return row.top >= list.top && row.bottom <= list.bottom;
    }
    std::vector<Part> chooserParts() {
        std::vector<Part> out;
        if (const Rect cancel = chooserFrame("cancel"); !cancel.isEmpty())
            out.push_back({"cancel", cancel, [this] { finishChoice(nullptr); }});
        const Rect list = chooserFrame("commands");
        for (int32 i = 0; i < int32(chooser->rows.size()); i++) {
            const ChooserRow& row = chooser->rows[size_t(i)];
            const Rect rect = chooserRow(i);
            if (!row.command || !wholeIn(rect, list))
                continue;
            const Tessaly::CommandDescription command = *row.command;
            out.push_back({std::string("command ") + command.category.text() + "/" + command.name.text(),
                           rect, [this, command] { finishChoice(&command); }});
        }
        return out;
    }
    // How far the command list scrolls.
    int32 chooserLimit() {
        return ListScroll::limit(int32(chooser->rows.size()) * CommandBarSheetLayout::kRowHeight,
                                 chooserFrame("commands").getHeight());
    }
    void finishChoice(const Tessaly::CommandDescription* command) {
        if (!chooser)
            return;
        std::unique_ptr<Chooser> done = std::move(chooser);
        done->dialog->finish(command);
        invalidateAll();
    }
    void drawChooser(IGraphicsPort& port) {
        const Rect bounds = getBounds();
        port.fillRect(bounds, theme.background);
        const Rect list = chooserFrame("commands");
        for (int32 i = 0; i < int32(chooser->rows.size()); i++) {
            const ChooserRow& row = chooser->rows[size_t(i)];
            const Rect rect = chooserRow(i);
            if (!wholeIn(rect, list))
                continue;
            if (!row.command)
                drawFitted(port, rect, row.title, fontOf(16, Font::kBold), theme.dimText,
                           kAlignLeft | kAlignVCenter);
            else
                paintFace(port, rect, row.title, row.current ? theme.buttonActive : theme.row, false, 16);
        }
        port.fillRect(chooserFrame("chooser bar"), theme.bar);
        drawFitted(port, chooserFrame("heading"), "Select Command", fontOf(20, Font::kBold), theme.text,
                   kAlignLeft | kAlignVCenter);
        paintFace(port, chooserFrame("cancel"), "Cancel", theme.button, true, 16);
    }

    template <class T>
    static T* nativeCast(IUnknown* unknown) {
        return unknown ? dynamic_cast<T*>(nativeObjectCast(unknown)) : nullptr;
    }
};

tresult CommandBarSheet::Sheet::RenameHandler::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ICommandHandler)
    return Object::queryInterface(iid, object);
}

tresult CommandBarSheet::Sheet::TabHandler::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ICommandHandler)
    return Object::queryInterface(iid, object);
}

IAsyncOperation* SheetSelectorDialog::runAsync(const Tessaly::CommandDescription& current, int32) {
    if (!chooserHost || operation)
        return nullptr;  // no sheet to show it in: the choice cannot start
    operation = adopt(new AsyncOperation);
    operation->setState(IAsyncOperation::kStarted);
    chooserHost->openChooser(*this, current);
    AutoPtr<IAsyncOperation> running = share(static_cast<IAsyncOperation*>(operation.get()));
    return running.detach();
}

void CommandBarSheet::Grid::draw(const UpdateEvent& event) {
    if (event.port)
        sheet.drawGrid(*event.port, getBounds(), scaleY);
}

//------------------------------------------------------------------------------------------
// CommandBarSheet
//------------------------------------------------------------------------------------------

CommandBarSheet::CommandBarSheet() = default;

CommandBarSheet::~CommandBarSheet() {
    close();
}

bool CommandBarSheet::open(Component* panel, IView& parent, const Rect& area, const PageTheme& theme) {
    close();
    Component* commands = panel ? panel->findChildComponent(String::fromASCII(kBarOwner)) : nullptr;
    if (!commands)
        return false;
    auto* made = new Sheet(area, *commands, theme, *this);
    AutoPtr<IView> madeView = made->takeView();
    if (!madeView || !made->isUsable())
        return false;
    sheet = made;
    view = madeView;
    // The bar's command selector shows its choice in this sheet.
    chooserHost = made;
    Tessaly::CommandItemSelector::setDialogMaker(&SheetSelectorDialog::make);
    made->makeGrid();
    parent.addChild(view.get());
    made->refresh();
    view->invalidate(made->getBounds());
    return true;
}

void CommandBarSheet::close() {
    if (!view)
        return;
    sheet->dismiss();
    AutoPtr<IView> gone = std::move(view);
    sheet = nullptr;
    if (IView* parent = gone->getParent()) {
        parent->invalidate(gone->getSize());
        parent->removeChild(gone.get());
    }
}

bool CommandBarSheet::isOpen() const {
    return view != nullptr;
}

void CommandBarSheet::setTheme(const PageTheme& theme) {
    if (sheet)
        sheet->setTheme(theme);
}

void CommandBarSheet::follow(Component* panel) {
    if (!sheet)
        return;
    Component* commands = panel ? panel->findChildComponent(String::fromASCII(kBarOwner)) : nullptr;
    if (commands != sheet->getCommands()) {
        close();
        return;
    }
    sheet->refresh();
}

int32 CommandBarSheet::getPage() const {
    return sheet ? sheet->page : -1;
}

Rect CommandBarSheet::findPart(const std::string& name) const {
    return sheet ? findSheetPart(sheet->parts(), name, view->getSize()) : Rect();
}

std::vector<std::string> CommandBarSheet::getPartNames() const {
    return sheet ? sheetPartNames(sheet->parts()) : std::vector<std::string>();
}

bool CommandBarSheet::isChoosing() const {
    return sheet && sheet->isChoosing();
}

bool CommandBarSheet::isOnTop() const {
    IView* parent = view ? view->getParent() : nullptr;
    const int32 count = parent ? parent->countChildren() : 0;
    return count > 0 && parent->getChild(count - 1) == view.get();
}

bool CommandBarSheet::handleKey(const KeyEvent& event) {
    if (!isOnTop())
        return false;
    KeyEvent key = event;
    if (view->sendEvent(key))
        return true;
    // Nothing open over the bar took Escape: the sheet closes.
    if (event.eventType != KeyEvent::kKeyDown || !isEscape(event))
        return false;
    close();
    return true;
}

bool CommandBarSheet::handleWheel(const MouseWheelEvent& event) {
    return sheet && sheet->wheel(event.deltaY);
}

std::string CommandBarSheet::getEntryText() const {
    const TextEntry* entry = sheet ? sheet->getEntry() : nullptr;
    return entry ? entry->getText() : std::string();
}

int32 CommandBarSheet::getEntryCaret() const {
    const TextEntry* entry = sheet ? sheet->getEntry() : nullptr;
    return entry ? int32(entry->getCaret()) : -1;
}

std::string CommandBarSheet::getEntrySelection() const {
    const TextEntry* entry = sheet ? sheet->getEntry() : nullptr;
    if (!entry)
        return std::string();
    return entry->getText().substr(entry->getSelectionStart(),
                                   entry->getSelectionEnd() - entry->getSelectionStart());
}

std::vector<std::string> CommandBarSheet::getMenuTitles() const {
    return sheet ? sheet->menuTitles() : std::vector<std::string>();
}

IView* CommandBarSheet::getView() const {
    return view.get();
}

}  // namespace Quorix
