// BrowserState: where the user was in one tab of a browser: the tab's name, the node path of
// its root and of its focused node, whether the list view was active, the tree's expansion and
// the scroll position (the last two kept in memory and, the expansion, also stored).
//
// Stored form (an attribute list): "name", "root", "focus" (texts), "listView", "focusInList"
// (1 or 0) and "state" (a nested list with the tree's expansion: "expanded", one queued text
// per expanded path; written only when there is an expansion).
#pragma once

#include "quorix/gui/treeview.h"
#include "quorix/object/attributes.h"

namespace Quorix {

class BrowserState : public Object {
public:
    DECLARE_CLASS(BrowserState, Object)

    BrowserState() = default;
    // Copies the flags and scroll positions, then the stored form through a save and a load;
    // shares the name.
    BrowserState(const BrowserState& other);
    BrowserState& operator=(const BrowserState&) = delete;

    String name;
    MutableCString root;   // node path, UTF-8; empty: the browser's own root
    MutableCString focus;  // node path, UTF-8
    bool listView = false;
    bool focusInList = false;
    int32 scrollPosition1 = 0;
    int64 scrollPosition2 = 0;

    // The tree's expansion as recorded from the tree (live) or read from storage (stored).
    void setLiveViewState(const ExpansionState& state);
    bool hasLiveViewState() const { return liveViewState != nullptr; }
    const ExpansionState* getLiveViewState() const { return liveViewState.get(); }
    Attributes* getStoredViewState() const { return storedViewState.get(); }
    // The expansion to apply: the live one, else the stored one read (which becomes live).
    const ExpansionState* takeViewState();

    // Reads and writes the expansion's attribute form.
    static void writeExpansion(Attributes& list, const ExpansionState& state);
    static ExpansionState readExpansion(Attributes& list);

    // Object
    using Object::save;
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;
    bool toString(String& text, int32 flags = 0) const override;  // the name

private:
    mutable AutoPtr<Attributes> storedViewState;
    std::unique_ptr<ExpansionState> liveViewState;
};

}  // namespace Quorix
