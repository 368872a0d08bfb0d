// The slot inspector and the icon chooser placed by the skin's forms "Window/SlotInspector" and
// "Window/IconChooser".
#include "tessaly/window/pageviews.h"

#include "pageforms.h"
#include "pagecontrol.h"

#include <algorithm>

namespace Quorix {

namespace {

// Works out where the parts of two skin forms lie on a page, and hands the forms' words to the
// page's views. The geometry queries lay the form out for the given page or box; an index out of
// range or a missing grid child gives an empty rectangle. Categories and icon cells share one grid
// computation. Boxes, buttons and cells are in page coordinates, while the row and part queries
// measure from the box or cell around them.
constexpr char kSlotInspectorForm[] = "Window/SlotInspector";
constexpr char kIconChooserForm[] = "Window/IconChooser";
// The position in this list is the index passed to slotInspectorButton: 0 is "slot on", 2 is "slot
// close". Reordering the names changes which button an index means.
constexpr const char* kSlotButtons[] = {"slot on", "slot remove", "slot close"};
constexpr const char* kIconButtons[] = {"reset", "close"};

// The inspector's size as its form has it.
LayoutSize slotInspectorFormSize() {
    const SkinLayout* form = layPageForm(kSlotInspectorForm, {0, 0, 240, 176});
    return form ? form->getRoot().prefSize : LayoutSize{240, 176};
}

// A column of rows (or a grid of cells) in a container of the chooser: the first child's size
// and the container's spacing.
struct IconChooserGrid {
    Rect area;
    LayoutSize cell;
    int32 spacing = 0;

    // The last cell needs no gap after it, so one spacing is added to the width: 100 wide with
    // cells of 30 and spacing 5 gives 105 / 35 = 3. It stays at 1 or more because at() divides by
    // it.
    int32 columns() const { return std::max(1, (area.getWidth() + spacing) / std::max(1, cell.width + spacing)); }
    // Unlike columns() this can be 0, when the area is lower than one cell: 20 high with cells of
    // 30 and spacing 5 gives 25 / 35 = 0.
    int32 rows() const { return std::max(0, (area.getHeight() + spacing) / std::max(1, cell.height + spacing)); }
    // Fills row by row: with 3 columns, index 4 is column 1 of row 1. The index is not held
    // against rows(), so a large one lies below the area.
    Rect at(int32 index) const {
        const int32 left = area.left + (index % columns()) * (cell.width + spacing);
        const int32 top = area.top + (index / columns()) * (cell.height + spacing);
        return {left, top, left + cell.width, top + cell.height};
    }
};

IconChooserGrid iconChooserGrid(const Rect& page, const char* container, const char* child) {
    IconChooserGrid grid;
    grid.area = pageFormFrame(kIconChooserForm, page, container);
    const SkinLayout* form = layPageForm(kIconChooserForm, page);
    const LayoutNode* node = form ? form->find(container) : nullptr;
    const LayoutNode* cell = node ? SkinLayout::findPath(*node, child) : nullptr;
    // The area is already set here, so a fresh grid is returned: callers take an empty area as the
    // sign that there is nothing to place.
    if (!node || !cell)
        return {};
    grid.spacing = node->spacing;
    grid.cell = {cell->design.getWidth(), cell->design.getHeight()};
    if (grid.cell.width > grid.area.getWidth())
        grid.cell.width = grid.area.getWidth();  // a column of rows as wide as the container
    return grid;
}

}  // namespace

// Beside a marker list the inspector takes the list's width and top, and is cut at the list's
// bottom: a list from 100 to 200 with a form 176 high gives 100 to 200, not 276.
Rect PageLayout::slotInspectorBox(const Rect& page) {
    const LayoutSize size = slotInspectorFormSize();
    const Rect markers = markerList(page);
    if (!markers.isEmpty())
        return {markers.left, markers.top, markers.right, std::min(markers.bottom, markers.top + size.height)};
    // Upright: across the foot of the page, inside its margin.
    const SkinLayout* form = layPageForm(kSlotInspectorForm, {0, 0, size.width, size.height});
    const int32 margin = form ? form->getRoot().margin : 0;
    // On a low page the box starts at the page's top instead of above it: 150 high with margin 8
    // and size 176 would start at -34, so it starts at 0.
    return {page.left + margin, std::max(page.top, page.bottom - margin - size.height), page.right - margin,
            page.bottom - margin};
}

Rect PageLayout::slotInspectorButton(const Rect& page, int32 index) {
    if (index < 0 || index >= int32(std::size(kSlotButtons)))
        return {};
    return pageFormFrame(kSlotInspectorForm, slotInspectorBox(page), kSlotButtons[index]);
}

// Only the box's size counts: the form is laid out at 0, 0, so the row is measured from the box's
// own corner.
Rect PageLayout::slotInspectorRow(const Rect& box, const char* row) {
    return pageFormFrame(kSlotInspectorForm, {0, 0, box.getWidth(), box.getHeight()}, row);
}

// Moves the part from page coordinates to the box's: a part at 130, 90 in a box at 100, 50 lies at
// 30, 40. An empty frame is left unmoved.
Rect PageLayout::iconChooserPart(const Rect& page, const char* part) {
    const Rect box = iconChooserBox(page);
    Rect frame = pageFormFrame(kIconChooserForm, page, part);
    if (!frame.isEmpty())
        frame.offset(-box.left, -box.top);
    return frame;
}

Rect PageLayout::iconCellPart(const Rect& page, const char* part) {
    // Every cell has the size of the form's cell: its parts lie where they lie in that one.
    const SkinLayout* form = layPageForm(kIconChooserForm, page);
    const LayoutNode* icons = form ? form->find("icons") : nullptr;
    const LayoutNode* cell = icons ? SkinLayout::findPath(*icons, "icon") : nullptr;
    const LayoutNode* node = cell ? SkinLayout::findPath(*cell, part) : nullptr;
    if (!node || !node->shown || node->frame.isEmpty())
        return {};
    Rect frame = node->frame;
    frame.offset(-cell->frame.left, -cell->frame.top);
    return frame;
}

Rect PageLayout::iconChooserBox(const Rect& page) {
    return pageFormFrame(kIconChooserForm, page, "box");
}

Rect PageLayout::iconCategory(const Rect& page, int32 row) {
    const IconChooserGrid grid = iconChooserGrid(page, "categories", "category");
    if (grid.area.isEmpty() || row < 0)
        return {};
    // The first cell of the row gives top and bottom; left and right come from the whole area, so
    // a category spans it even if several columns would fit.
    const Rect place = grid.at(row * grid.columns());
    return {grid.area.left, place.top, grid.area.right, place.bottom};
}

int32 PageLayout::countIconCells(const Rect& page) {
    const IconChooserGrid grid = iconChooserGrid(page, "icons", "icon");
    // An area lower than one cell still counts one row, so a chooser that has an area offers at
    // least one cell.
    return grid.area.isEmpty() ? 0 : std::max(1, grid.columns() * std::max(1, grid.rows()));
}

Rect PageLayout::iconCell(const Rect& page, int32 index) {
    const IconChooserGrid grid = iconChooserGrid(page, "icons", "icon");
    return grid.area.isEmpty() || index < 0 ? Rect() : grid.at(index);
}

Rect PageLayout::iconChooserButton(const Rect& page, int32 index) {
    if (index < 0 || index >= int32(std::size(kIconButtons)))
        return {};
    return pageFormFrame(kIconChooserForm, page, kIconButtons[index]);
}

void PageContent::exposeFormWords(const char* formName) {
    const SkinLayout* form = layPageForm(formName, pageRect);
    if (!form)
        return;
    for (const AutoPtr<PageControl>& control : controls) {
        const LayoutNode* node = form->find(control->getName());
        IView* view = control->getView();
        if (!node || !view)
            continue;
        // The tooltip goes before the title as the view's title. A control with only a title gets
        // no tooltip attribute, and one with neither keeps what its view had.
        const std::string& known = node->tooltip.empty() ? node->title : node->tooltip;
        if (!known.empty()) {
            view->setAttribute(kViewName, Variant(textOf(control->getName())));
            view->setAttribute(kViewTitle, Variant(textOf(known)));
        }
        if (!node->tooltip.empty())
            view->setAttribute(kViewTooltip, Variant(textOf(node->tooltip)));
    }
}

std::string PageContent::getControlText(const std::string& name, int32 attribute) const {
    for (const AutoPtr<PageControl>& control : controls) {
        Variant value;
        // A control of that name without a view or a string value does not end the search; the
        // first one that has a string wins.
        if (control->getName() == name && control->getView() && control->getView()->getAttribute(value, attribute) &&
            value.isString())
            return MutableCString(value.asString(), Encoding::kUTF8).text();
    }
    return {};
}

}  // namespace Quorix
