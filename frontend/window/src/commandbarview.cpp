// The command bar sheet over the host page (see commandbarview.h).
#include "tessaly/window/commandbarview.h"

#include "pagecontrol.h"

#include <algorithm>
#include <functional>

#include "quorix/component/component.h"
#include "quorix/params/objectparams.h"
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

// Light text on dark faces, dark text on light ones.
Color textOn(const Color& face) {
    const int32 luminance = (299 * face.getRed() + 587 * face.getGreen() + 114 * face.getBlue()) / 1000;
    return luminance > 150 ? Color(0x20, 0x20, 0x20) : Color(0xFF, 0xFF, 0xFF);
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

void paintFace(IGraphicsPort& port, const Rect& bounds, const std::string& title, const Color& face, bool bold,
               float size) {
    port.fillRoundRect(bounds, 8, 8, face);
    const std::vector<std::string> lines = titleLines(title);
    const int32 lineHeight = int32(size * 1.3f);
    const int32 count = int32(lines.size());
    int32 top = bounds.top + (bounds.getHeight() - count * lineHeight) / 2;
    for (const std::string& line : lines) {
        port.drawString({bounds.left + 4, top, bounds.right - 4, top + lineHeight}, String::fromUTF8(line.c_str()),
                        fontOf(size, bold ? Font::kBold : Font::kNormal), textOn(face), kAlignCenter);
        top += lineHeight;
    }
}

}  // namespace

//------------------------------------------------------------------------------------------
// Layout
//------------------------------------------------------------------------------------------

Rect PageLayout::commandsButton(const Rect& page) {
    const Rect back = backButton(page);
    return {back.right + kMargin / 2, back.top, back.right + kMargin / 2 + kButtonWidth, back.bottom};
}

Rect CommandBarSheetLayout::tab(const Rect& sheet, int32 index, int32 count) {
    const int32 available = sheet.getWidth() - kGap;
    const int32 width = std::clamp(count > 0 ? available / count : kMaxTabWidth, kMinTabWidth, kMaxTabWidth);
    const int32 left = kGap + index * width;
    return {left, kGap, left + width - kGap, kTabHeight};
}

Rect CommandBarSheetLayout::tool(const Rect& sheet, int32 fromRight) {
    const int32 right = sheet.getWidth() - kGap - fromRight * (kToolWidth + kGap);
    return {right - kToolWidth, kTabHeight + kGap, right, kTabHeight + kToolHeight};
}

Rect CommandBarSheetLayout::grid(const Rect& sheet) {
    return {0, kTabHeight + kToolHeight, sheet.getWidth(), sheet.getHeight()};
}

int32 CommandBarSheetLayout::countColumns(const Rect& grid) {
    return std::max(1, (grid.getWidth() - kGap) / kMinCellWidth);
}

Rect CommandBarSheetLayout::cell(const Rect& grid, int32 index, float scaleY) {
    const int32 columns = countColumns(grid);
    const int32 width = (grid.getWidth() - kGap) / columns;
    const int32 height = std::max(int32(kButtonHeight * scaleY + 0.5f), 2 * kGap);
    const int32 left = kGap + (index % columns) * width;
    const int32 top = kGap + (index / columns) * height;
    return {left, top, left + width - kGap, top + height - kGap};
}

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
        handler = queryInterfacePtr<ICommandHandler>(commands.getObject("commandHandler", ICommandHandler::iid));
    }

    bool isUsable() const { return model && handler; }
    Component* getCommands() const { return commands.get(); }

    // The layout view with the grid inside, at the grid's place; grown to its height so that
    // it scales the grid to it.
    void makeGrid() {
        const Rect area = CommandBarSheetLayout::grid(getBounds());
        auto layout = adopt(commands->createView("LayoutHelper", Variant(), Rect(area.left, area.top, area.right, area.top)));
        Variant scale;
        const float startScale = commands->getProperty(scale, "CommandBarViewScaleY") ? float(scale.asDouble()) : 1.f;
        grid = new Grid(Rect(0, 0, area.getWidth(), area.getHeight()), *this, startScale);
        AutoPtr<IView> gridView = grid->takeView();
        if (!gridView)
            return;
        gridView->setAttribute(kViewName, Variant(String::fromASCII("commandBar")));
        if (layout) {
            layout->addChild(gridView.get());
            view->addChild(layout.get());
            layout->setSize(area, false);
        } else {
            gridView->setSize(area, false);
            view->addChild(gridView.get());
        }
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
    Rect gridArea() const { return CommandBarSheetLayout::grid(getBounds()); }
    float getScaleY() const { return grid ? grid->getScaleY() : 1.f; }

    std::vector<Part> parts() {
        std::vector<Part> out;
        const Rect bounds = getBounds();
        const bool editing = isEditing();
        const std::vector<ICommandBarItem*> all = groups();
        ICommandBarItem* root = model ? model->getRootItem() : nullptr;
        ICommandBarItem* addGroup = editing ? placeholder(root, "AddGroup") : nullptr;
        const int32 tabs = int32(all.size()) + (addGroup ? 1 : 0);
        for (int32 i = 0; i < int32(all.size()); i++)
            out.push_back({"tab " + std::to_string(i + 1), CommandBarSheetLayout::tab(bounds, i, tabs), [this, i] {
                               page = i;
                               invalidateAll();
                           }});
        if (addGroup) {
            const std::string id = barUTF8(*addGroup, "id");
            out.push_back({"add page", CommandBarSheetLayout::tab(bounds, tabs - 1, tabs),
                           [this, id] { barCommand("addGroup:" + id); }});
        }
        out.push_back({"close", CommandBarSheetLayout::tool(bounds, 0), [this] { owner.close(); }});
        out.push_back({"edit", CommandBarSheetLayout::tool(bounds, 1), [this] { toggleEdit(); }});
        ICommandBarItem* group = shownGroup();
        if (editing && group) {
            const std::string id = barUTF8(*group, "id");
            out.push_back({"colour", CommandBarSheetLayout::tool(bounds, 2), [this, id] { recolour(id); }});
            out.push_back({"delete page", CommandBarSheetLayout::tool(bounds, 3),
                           [this, id] { barCommand("deleteItem:" + id); }});
        }
        const Rect area = gridArea();
        const std::vector<ICommandBarItem*> shown = buttons();
        for (int32 i = 0; i < int32(shown.size()); i++) {
            Rect cell = CommandBarSheetLayout::cell(area, i, getScaleY());
            cell.offset(area.left, area.top);
            AutoPtr<ICommandBarItem> item = share(shown[size_t(i)]);
            out.push_back({"button " + std::to_string(i + 1), cell, [this, item] { press(*item); }});
        }
        if (ICommandBarItem* addItem = editing ? placeholder(group, "AddItem") : nullptr) {
            Rect cell = CommandBarSheetLayout::cell(area, int32(shown.size()), getScaleY());
            cell.offset(area.left, area.top);
            const std::string id = barUTF8(*addItem, "id");
            out.push_back({"add button", cell, [this, id] { barCommand("addItem:" + id); }});
        }
        return out;
    }

    void invalidateAll() {
        if (view)
            view->invalidate(getBounds());
    }

    // Presses go to the part under them; the part acts when the release is on it too.
    bool onMouseDown(MouseEvent& event) override {
        pressed.clear();
        for (const Part& part : parts())
            if (part.rect.pointInside(event.where))
                pressed = part.name;
        return true;
    }
    bool onMouseUp(MouseEvent& event) override {
        const std::string name = std::move(pressed);
        pressed.clear();
        for (const Part& part : parts())
            if (part.name == name && part.rect.pointInside(event.where)) {
                AutoPtr<IView> keep = share(view);  // close() lets the parent go of it
                part.act();
                invalidateAll();
                return true;
            }
        return true;
    }

    void draw(const UpdateEvent& event) override {
        if (!event.port)
            return;
        IGraphicsPort& port = *event.port;
        port.fillRect(getBounds(), theme.background);
        const std::vector<ICommandBarItem*> all = groups();
        for (const Part& part : parts()) {
            if (part.name.rfind("tab ", 0) == 0) {
                const int32 index = std::stoi(part.name.substr(4)) - 1;
                ICommandBarItem& group = *all[size_t(index)];
                const uint32 color = barColor(group);
                paintFace(port, part.rect, barUTF8(group, "title"), color ? Color(color) : theme.button, index == page, 14);
                if (index == page)
                    port.fillRect({part.rect.left, part.rect.bottom - 4, part.rect.right, part.rect.bottom}, theme.accent);
            } else if (part.name == "add page")
                paintFace(port, part.rect, "+", theme.button, true, 20);
            else if (part.name == "close")
                paintFace(port, part.rect, "Close", theme.button, true, 16);
            else if (part.name == "edit")
                paintFace(port, part.rect, "Edit", isEditing() ? theme.buttonActive : theme.button, true, 16);
            else if (part.name == "colour")
                paintFace(port, part.rect, "Colour", theme.button, true, 16);
            else if (part.name == "delete page")
                paintFace(port, part.rect, "Delete Page", theme.button, true, 16);
        }
        if (ICommandBarItem* group = shownGroup())
            port.drawString({CommandBarSheetLayout::kGap, CommandBarSheetLayout::kTabHeight,
                             CommandBarSheetLayout::tool(getBounds(), isEditing() ? 3 : 1).left - CommandBarSheetLayout::kGap,
                             CommandBarSheetLayout::kTabHeight + CommandBarSheetLayout::kToolHeight},
                            barText(*group, "title"), fontOf(18, Font::kBold), theme.text, kAlignLeft | kAlignVCenter);
        UpdateEvent children = event;
        forward(children);  // the layout view and the grid
    }

    void drawGrid(IGraphicsPort& port, const Rect& bounds, float scaleY) {
        port.fillRect(bounds, theme.background);
        const std::vector<ICommandBarItem*> shown = buttons();
        for (int32 i = 0; i < int32(shown.size()); i++) {
            const uint32 color = barColor(*shown[size_t(i)]);
            paintFace(port, CommandBarSheetLayout::cell(bounds, i, scaleY), barUTF8(*shown[size_t(i)], "title"),
                      color ? Color(color) : theme.button, false, 15);
        }
        if (isEditing() && placeholder(shownGroup(), "AddItem"))
            paintFace(port, CommandBarSheetLayout::cell(bounds, int32(shown.size()), scaleY), "+", theme.row, true, 28);
    }

    // The bar as last drawn, to see whether it changed.
    std::string describe() {
        std::string text = std::to_string(page) + (isEditing() ? "e" : "") + std::to_string(getScaleY());
        for (ICommandBarItem* group : groups()) {
            text.append("|").append(barUTF8(*group, "title")).append("#").append(std::to_string(barColor(*group)));
            for (int32 i = 0; i < group->countItems(); i++)
                if (ICommandBarItem* item = group->getItemAt(i))
                    text.append(";").append(barUTF8(*item, "title")).append("#").append(std::to_string(barColor(*item)));
        }
        return text;
    }
    void refresh() {
        const int32 count = int32(groups().size());
        if (page >= count)
            page = std::max(0, count - 1);
        std::string now = describe();
        if (now != shown) {
            shown = std::move(now);
            invalidateAll();
        }
    }

    int32 page = 0;

private:
    CommandBarSheet& owner;
    AutoPtr<Component> commands;
    AutoPtr<ICommandBarModel> model;
    AutoPtr<ICommandHandler> handler;
    PageTheme theme;
    Grid* grid = nullptr;  // its view is the layout view's child
    std::string pressed;
    std::string shown;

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
    // The page's colour steps to the palette colour after it, through the inspector.
    void recolour(const std::string& id) {
        Component* inspector = commands->findChildComponent(String::fromASCII("inspector"));
        if (!inspector || !inspector->setProperty("item", Variant(String::fromUTF8(id.c_str()))))
            return;
        IParameter* edit = inspector->findParameter("editColor");
        auto color = queryInterfacePtr<IColorParam>(edit);
        auto provider = queryInterfacePtr<IPaletteProvider>(edit);
        auto palette = queryInterfacePtr<IColorPalette>(provider ? provider->getPalette() : nullptr);
        if (!color || !palette)
            return;
        Color current, next;
        color->getColor(current);
        if (palette->getNextColor(next, current))
            color->setColor(next, true);
    }
};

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
    made->makeGrid();
    parent.addChild(view.get());
    made->refresh();
    view->invalidate(made->getBounds());
    return true;
}

void CommandBarSheet::close() {
    if (!view)
        return;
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
    if (!sheet)
        return Rect();
    const Rect origin = view->getSize();
    for (const Sheet::Part& part : sheet->parts())
        if (part.name == name) {
            Rect rect = part.rect;
            rect.offset(origin.left, origin.top);
            return rect;
        }
    return Rect();
}

IView* CommandBarSheet::getView() const {
    return view.get();
}

}  // namespace Quorix
