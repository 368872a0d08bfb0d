// Headless stand-ins for the browser tests: an item view that records focus and selection, a
// tree of test nodes with nodes that count their refreshes and deletions, and a browser that
// records its focus notices.
#pragma once

#include "quorix/browser/browsermodels.h"
#include "quorix/object/message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Quorix::Test {

// An item view of a list or tree model: keeps focus and selection as the browser sets them.
class RecordingItemView : public Unknown, public IItemView, public IItemSelection {
public:
    std::vector<ItemIndex> selected;
    ItemIndex focus;
    bool hasFocus = false;
    std::vector<std::string> log;
    IItemModel* model = nullptr;  // told of focus changes, as the library's views tell theirs

    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IItemView)
        QUORIX_QUERY_INTERFACE(iid, object, IItemSelection)
        return Unknown::queryInterface(iid, object);
    }

    static bool same(const ItemIndex& a, const ItemIndex& b) {
        return a.kind == b.kind && (a.kind == ItemIndex::kPosition ? a.position == b.position : a.object == b.object);
    }

    IItemSelection* getSelection() override { return this; }
    void setFocusItem(const ItemIndex& index, bool select) override {
        focus = index;
        hasFocus = index.kind == ItemIndex::kPosition || index.object != nullptr;
        if (select && hasFocus) {
            selected.clear();
            selected.push_back(index);
        }
        log.push_back(hasFocus ? "focus" : "clear");
        if (model)
            model->onItemFocused(index);
    }
    void visitItemsInRect(const Rect&, IItemRectVisitor&) override {}
    bool findItem(ItemIndex&, const Point&) override { return false; }
    bool getFocusItem(ItemIndex& out) override {
        if (!hasFocus)
            return false;
        out = focus;
        return true;
    }
    void selectItem(const ItemIndex& index, bool state) override {
        for (auto it = selected.begin(); it != selected.end(); ++it)
            if (same(*it, index)) {
                selected.erase(it);
                break;
            }
        if (state)
            selected.push_back(index);
    }
    void invalidateItem(const ItemIndex&) override { log.push_back("invalidate"); }
    void beginMouseTracking(IMouseHandler*, const MouseEvent&) override {}

    // IItemSelection
    IItemIterator* createIterator() override;
    bool isSelected(const ItemIndex& index) override {
        for (const ItemIndex& item : selected)
            if (same(item, index))
                return true;
        return false;
    }
};

class RecordingSelectionIterator : public Unknown, public IItemIterator {
public:
    explicit RecordingSelectionIterator(std::vector<ItemIndex> items) : items(std::move(items)) {}
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IItemIterator)
        return Unknown::queryInterface(iid, object);
    }
    bool next(ItemIndex& out) override {
        if (position >= items.size())
            return false;
        out = items[position++];
        return true;
    }

private:
    std::vector<ItemIndex> items;
    size_t position = 0;
};

inline IItemIterator* RecordingItemView::createIterator() {
    return new RecordingSelectionIterator(selected);
}

// A folder that counts refreshes and can refuse them.
class CountingFolder : public FolderNode {
public:
    using FolderNode::FolderNode;
    int32 refreshes = 0;
    bool refreshAnswer = true;
    bool refresh() override {
        refreshes++;
        return refreshAnswer;
    }
};

// A file node that deletes itself (and lists itself for removal) when asked.
class DeletableNode : public BrowserNode {
public:
    using BrowserNode::BrowserNode;
    int32 deletions = 0;
    bool deferRemoval = false;
    bool deleteNodes(NodeCommand& command) override {
        if (command.checkOnly)
            return true;
        deletions++;
        command.pending.remove(this);
        command.removals.add(this);
        if (deferRemoval)
            command.deferRemoval = true;
        return true;
    }
};

// A browser that records what it was told.
class RecordingBrowser : public Browser {
public:
    explicit RecordingBrowser(const char* name = "Test", uint32 browserOptions = kTreeAndList)
        : Browser(String::fromASCII(name)) {
        setOptions(browserOptions);
    }
    std::vector<std::string> focusNotices;
    int32 statesLoaded = 0;

    void onNodeFocused(BrowserNode* node, bool fromList) override {
        MutableCString text(node ? node->title : String::fromASCII("-"), Encoding::kUTF8);
        focusNotices.push_back(std::string(text.text()) + (fromList ? " (list)" : ""));
        Browser::onNodeFocused(node, fromList);
    }
    void onStatesLoaded() override { statesLoaded++; }
};

inline String text(const char* ascii) {
    return String::fromASCII(ascii);
}

inline std::string utf8(const String& value) {
    return MutableCString(value, Encoding::kUTF8).text();
}

// The titles of the tabs in order.
inline std::vector<std::string> tabNames(Browser& browser) {
    std::vector<std::string> names;
    for (Object* object : browser.getStates())
        names.push_back(utf8(static_cast<BrowserState*>(object)->name));
    return names;
}

inline int32 paramInt(Browser& browser, int32 tag) {
    Variant value;
    browser.getParameterByTag(tag)->getValue(value);
    return value.asInt();
}

}  // namespace Quorix::Test
