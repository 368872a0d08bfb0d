// Tree items and the tree control: lazy children, look-ups by object and by name path,
// neighbours in row order, expansion and its saved form.
#include "quorix/gui/treeview.h"

#include "itemobjects.h"

#include <algorithm>

namespace Quorix {

namespace {

// Limits on saved expansion text: fromText stops once this many paths are accepted, and a path of
// exactly 4096 bytes still passes while 4097 is rejected.
constexpr size_t kMaxExpansionPaths = 100000;
constexpr size_t kMaxExpansionPathLength = 4096;

// Accepts paths made of non-empty segments joined by single slashes, so "Drums/Kits" passes while
// "/Drums", "Drums/" and "Drums//Kits" fail.
bool isUsablePath(const std::string& path) {
    if (path.size() > kMaxExpansionPathLength)
        return false;
    if (path.empty())
        return true;  // the item itself
    if (path.front() == '/' || path.back() == '/' || path.find("//") != std::string::npos)
        return false;
    // The cast matters where char is signed: bytes of 0x80 and above in UTF-8 names would
    // otherwise compare as negative and be rejected as control characters.
    return std::none_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

}  // namespace

// ExpansionState

std::string ExpansionState::toText() const {
    // Each path ends with a newline, so the empty path of the item itself survives as a blank
    // line: "" and "Drums" become "\nDrums\n".
    std::string text;
    for (const std::string& path : paths) {
        text += path;
        text += '\n';
    }
    return text;
}

// Reads the form toText writes, dropping unusable lines and keeping the rest. Empty text gives no
// paths, while a lone newline gives one empty path. A line ending in a carriage return is dropped
// as containing a control character.
ExpansionState ExpansionState::fromText(const std::string& text) {
    ExpansionState state;
    size_t start = 0;
    while (start < text.size() && state.paths.size() < kMaxExpansionPaths) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (isUsablePath(line))
            state.paths.push_back(std::move(line));
        // Steps past the newline. After a final newline start equals the size, so no extra empty
        // path is added; a last line without a newline is still read.
        start = end + 1;
    }
    return state;
}

// TreeItem

TreeItem::TreeItem(TreeControl& control, TreeItem* parent, IUnknown* object)
    : control(control), parent(parent), object(share(object)) {
    // The model is asked only here whether the object is a folder, so an existing item keeps its
    // answer if the control later gets another model.
    IItemModel* model = control.getModel();
    if (model && object && model->isItemFolder(toIndex()))
        flags |= kFolder;
}

TreeItem::~TreeItem() = default;

// Counts the ancestors, so the root has depth 0 whether or not its row is shown.
int32 TreeItem::getDepth() const {
    int32 depth = 0;
    for (TreeItem* item = parent; item; item = item->parent)
        depth++;
    return depth;
}

// Out-of-range indexes give null; getNeighbour relies on this when it steps before the first or
// past the last sibling.
TreeItem* TreeItem::getChild(int32 index) const {
    return index >= 0 && index < countChildren() ? children[size_t(index)].get() : nullptr;
}

int32 TreeItem::indexOf(const TreeItem* child) const {
    for (size_t i = 0; i < children.size(); i++)
        if (children[i].get() == child)
            return int32(i);
    return -1;
}

// This name is the path segment used by findByPath and collectExpansion. A name from IItemNames
// wins over the title, and without a model the result is empty.
MutableCString TreeItem::getName() const {
    MutableCString name;
    IItemModel* model = control.getModel();
    if (!model)
        return name;
    if (auto names = queryBorrowed<IItemNames>(model))
        if (names->getItemName(name, toIndex()))
            return name;
    String title;
    if (model->getItemTitle(title, toIndex()))
        name = MutableCString(title, Encoding::kUTF8);
    return name;
}

// Fetches the children on first need and keeps them until discardChildren.
bool TreeItem::createChildren() {
    if (hasChildrenCreated())
        return true;
    IItemModel* model = control.getModel();
    if (!model || !isFolder())
        return false;
    auto collector = adopt(new ItemObjectCollector);
    // Set before the model is asked and kept if getSubItems fails, so the fetch is not repeated
    // until discardChildren clears it.
    flags |= kChildrenCreated;
    if (!model->getSubItems(static_cast<IItemCollector*>(collector.get()), toIndex())) {
        control.changed();
        return false;
    }
    children.reserve(collector->items.size());
    for (const auto& item : collector->items)
        children.push_back(std::make_unique<TreeItem>(control, this, item.get()));
    control.changed();
    return true;
}

// Destroys the whole subtree, so pointers to its items become invalid. The expanded flag stays,
// but getRows refetches only for the root; other items show no children until createChildren runs
// again.
void TreeItem::discardChildren() {
    children.clear();
    flags &= ~uint32(kChildrenCreated);
    control.changed();
}

void TreeItem::expand(bool state, uint32 expandFlags) {
    if (expandFlags & kExpandCollapseFirst)
        collapseAll();
    if (state) {
        if (isFolder()) {
            createChildren();
            flags |= kExpanded;
        }
    } else {
        flags &= ~uint32(kExpanded);
    }
    // When expanding, each level is fetched as it is reached, so this walks the model's entire
    // folder hierarchy below the item. Collapse-first is masked out because collapseAll has
    // already cleared the descendants.
    if (expandFlags & kExpandRecursive)
        for (auto& child : children)
            if (child->isFolder())
                child->expand(state, expandFlags & ~uint32(kExpandCollapseFirst));
    control.changed();
}

// Keeps the fetched children and does not notify the views; callers call changed() when they are
// done.
void TreeItem::collapseAll() {
    flags &= ~uint32(kExpanded);
    for (auto& child : children)
        child->collapseAll();
}

TreeItem* TreeItem::findChild(IUnknown* item) const {
    for (const auto& child : children)
        if (sameItemObject(child->getObject(), item))
            return child.get();
    return nullptr;
}

// Searches only children already fetched and never asks the model. If an object occurs twice, the
// match need not be the first in row order, since the last pushed subtree is searched first.
TreeItem* TreeItem::findItem(IUnknown* item) const {
    if (sameItemObject(object.get(), item))
        return const_cast<TreeItem*>(this);
    // Iteratively, so that a deep tree costs no stack.
    std::vector<const TreeItem*> pending{this};
    while (!pending.empty()) {
        const TreeItem* current = pending.back();
        pending.pop_back();
        for (const auto& child : current->children) {
            if (sameItemObject(child->getObject(), item))
                return child.get();
            if (!child->children.empty())
                pending.push_back(child.get());
        }
    }
    return nullptr;
}

// Walks down by name from this item, fetching children as needed. Empty segments are skipped, so
// an empty path returns this item. With expandOnWay the ancestors are opened but not the target
// itself.
TreeItem* TreeItem::findByPath(const CString& path, bool expandOnWay) {
    TreeItem* current = this;
    const char* text = path.text();
    while (*text) {
        const char* end = std::strchr(text, '/');
        const size_t length = end ? size_t(end - text) : std::strlen(text);
        if (length > 0) {
            if (!current->createChildren())
                return nullptr;
            if (expandOnWay && current->isFolder())
                current->flags |= kExpanded;
            TreeItem* next = nullptr;
            for (const auto& child : current->children) {
                MutableCString name = child->getName();
                // Comparing lengths first stops "Drum" from matching "Drums". Among siblings of
                // the same name the first wins.
                if (size_t(name.length()) == length && std::strncmp(name.text(), text, length) == 0) {
                    next = child.get();
                    break;
                }
            }
            if (!next)
                return nullptr;
            current = next;
        }
        if (!end)
            break;
        text = end + 1;
    }
    if (expandOnWay)
        control.changed();
    return current;
}

// Refused before the children are fetched, because createChildren appends the model's items to
// whatever is already in the list. A negative index, or one at or past the end, appends.
TreeItem* TreeItem::insertChild(IUnknown* item, int32 index) {
    if (!hasChildrenCreated() || !item)
        return nullptr;
    auto child = std::make_unique<TreeItem>(control, this, item);
    TreeItem* result = child.get();
    if (index < 0 || index >= countChildren())
        children.push_back(std::move(child));
    else
        children.insert(children.begin() + index, std::move(child));
    flags |= kFolder;
    control.changed();
    return result;
}

bool TreeItem::removeChild(TreeItem* child) {
    const int32 index = indexOf(child);
    if (index < 0)
        return false;
    children.erase(children.begin() + index);
    control.changed();
    return true;
}

// Moves |direction| rows forward or back; zero returns this item. If the rows run out early,
// kStayAtEnd yields the last item reached, otherwise the result is null.
TreeItem* TreeItem::getNeighbour(int32 direction, uint32 neighbourFlags) {
    const bool visibleOnly = (neighbourFlags & kVisibleOnly) != 0;
    TreeItem* current = this;
    const int32 steps = direction < 0 ? -direction : direction;
    for (int32 step = 0; step < steps; step++) {
        TreeItem* next = nullptr;
        if (direction > 0) {
            // The first child, else the next sibling of this item or of the nearest parent.
            if (!current->children.empty() && (!visibleOnly || current->isExpanded()))
                next = current->children.front().get();
            for (TreeItem* item = current; !next && item->parent; item = item->parent) {
                const int32 index = item->parent->indexOf(item);
                next = item->parent->getChild(index + 1);
            }
        } else if (current->parent) {
            // The previous sibling's last shown descendant, else the parent.
            const int32 index = current->parent->indexOf(current);
            next = current->parent->getChild(index - 1);
            if (next)
                while (!next->children.empty() && (!visibleOnly || next->isExpanded()))
                    next = next->children.back().get();
            else
                next = current->parent;
        }
        if (!next)
            return (neighbourFlags & kStayAtEnd) ? current : nullptr;
        current = next;
    }
    return current;
}

ExpansionState TreeItem::saveExpansion() const {
    ExpansionState state;
    collectExpansion(state, std::string());
    return state;
}

// Stops at a collapsed item, so open items hidden beneath it are not recorded. An open item with
// "Drums" and its child "Kits" open gives "", "Drums", "Drums/Kits".
void TreeItem::collectExpansion(ExpansionState& state, const std::string& prefix) const {
    if (!isExpanded())
        return;
    state.paths.push_back(prefix);
    for (const auto& child : children) {
        const MutableCString name = child->getName();
        // An unnamed child of the starting item would get the empty path, which already means that
        // item.
        if (name.isEmpty())
            continue;
        child->collectExpansion(state, prefix.empty() ? std::string(name.text()) : prefix + "/" + name.text());
    }
}

// Replaces the present expansion. Paths that no longer resolve are skipped, and the item itself
// opens only if the empty path is listed.
void TreeItem::applyExpansion(const ExpansionState& state) {
    collapseAll();
    for (const std::string& path : state.paths) {
        if (!isUsablePath(path))
            continue;
        if (TreeItem* item = findByPath(CString(path.c_str()), false))
            if (item->isFolder() && item->createChildren())
                item->flags |= kExpanded;
    }
    control.changed();
}

// TreeControl

TreeControl::~TreeControl() = default;

void TreeControl::setModel(IItemModel* value) {
    model = share(value);
}

void TreeControl::setRootItem(IUnknown* object) {
    AutoPtr<IUnknown> item = share(object);
    if (!item && model) {
        ItemIndex index;
        // A root given only as a position is ignored, since a tree item needs an object.
        if (model->getRootItem(index) && index.kind != ItemIndex::kPosition)
            item = share(index.object);
    }
    root.reset();
    if (item) {
        root = std::make_unique<TreeItem>(*this, nullptr, item.get());
        root->flags |= TreeItem::kExpanded;
    }
    changed();
}

void TreeControl::changed() {
    // Raised before the views are told, so a view calling getRows from its callback gets rebuilt
    // rows.
    revision++;
    for (TreeView* view : views)
        view->onRowsChanged();
}

// Views are held as plain pointers and must be removed before they are destroyed. Duplicates are
// refused so that none is notified twice.
void TreeControl::addView(TreeView* view) {
    if (view && std::find(views.begin(), views.end(), view) == views.end())
        views.push_back(view);
}

void TreeControl::removeView(TreeView* view) {
    views.erase(std::remove(views.begin(), views.end(), view), views.end());
}

// Rebuilds the rows only when the revision has moved. The items pointed to may be gone after a
// later change, so ask again rather than keep the result.
const std::vector<TreeItem*>& TreeControl::getRows() {
    if (rowsRevision == revision)
        return rows;
    rows.clear();
    if (root) {
        if (showRoot)
            rows.push_back(root.get());
        if (!showRoot || root->isExpanded()) {
            if (root->isExpanded())
                root->createChildren();
            // Pre-order over the opened items, without recursion.
            std::vector<std::pair<TreeItem*, size_t>> stack{{root.get(), 0}};
            while (!stack.empty()) {
                auto& [item, next] = stack.back();
                if (next >= item->children.size()) {
                    stack.pop_back();
                    continue;
                }
                // Advance the position before any push: push_back may reallocate the stack and
                // invalidate the references item and next.
                TreeItem* child = item->children[next++].get();
                rows.push_back(child);
                if (child->isExpanded() && !child->children.empty())
                    stack.push_back({child, 0});
            }
        }
    }
    // Recorded last because createChildren above can raise the revision; an earlier value would
    // make the fresh rows look outdated.
    rowsRevision = revision;
    return rows;
}

}  // namespace Quorix
