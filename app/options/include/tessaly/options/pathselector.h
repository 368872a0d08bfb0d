// PathSelector: a component for choosing one folder. "pathString" (tag 100) shows the folder,
// "selectPath" (tag 101) opens the GUI library's folder dialog without blocking, and the
// selector accepts a dropped folder as a data target. Each new path signals "changed".
//
// PathSelectorWithHistory also keeps the folders chosen before in "pathHistory" (tag 103, a
// menu parameter, in memory only) and adds the commands "Path"/"Select", "Path"/"Select
// Default" and "History"/"Clear" to that parameter's menu.
#pragma once

#include "quorix/component/component.h"
#include "quorix/object/objectlist.h"
#include "quorix/object/url.h"
#include "quorix/params/listparam.h"

namespace Quorix {
struct IAsyncOperation;
struct IFolderSelector;
}

namespace Tessaly {

using namespace Quorix;

// Takes what a drag offers: data is the list of the dragged objects.
struct IDataTarget : IUnknown {
    QUORIX_DECLARE_IID(0x9967D17C, 0xA519, 0x4C00, 0xA7, 0xCD, 0x92, 0x1E, 0x4D, 0x7C, 0x5E, 0xCB)

    virtual bool canInsertData(IUnknownList* data) = 0;
    virtual bool insertData(IUnknownList* data) = 0;

protected:
    ~IDataTarget() = default;
};

class PathSelector : public Component, public IDataTarget {
public:
    DECLARE_CLASS(PathSelector, Component)

    enum Tags : int32 { kPathStringTag = 100, kSelectPathTag = 101 };

    // An empty name becomes "PathSelector".
    explicit PathSelector(const String& name = String());
    // A copy of the component (which shares the parameters) refers to the same path.
    PathSelector(const PathSelector& other);
    // A posted "runSelector" is not delivered any more.
    ~PathSelector() override;

    const Url& getSelectedPath() const { return *path; }
    // The path, its display text in "pathString" (without update), then "changed".
    virtual void setPath(const IUrl& url);
    // Enables "selectPath", and with it the drops.
    virtual void setEnabled(bool enabled);
    // Opens the folder dialog without blocking (deferred: posts "runSelector" to itself
    // first). A chosen folder becomes the path when the dialog completes; without a dialog,
    // or when it is cancelled, nothing changes. The open dialog keeps the selector alive.
    void runSelector(bool deferred);

    // "selectPath" runs the selector.
    bool paramChanged(IParameter* param) override;
    // "runSelector" runs the selector.
    void notify(ISubject* subject, const IMessage& message) override;
    // "DataTarget": the selector's IDataTarget (no reference added).
    IUnknown* getObject(const CString& name, const UID& iid) override;

    // IDataTarget: a folder among the objects (an IUrl of type folder, or an object that the
    // object converter makes one of); nothing while "selectPath" is disabled. insertData takes
    // the first folder.
    bool canInsertData(IUnknownList* data) override;
    bool insertData(IUnknownList* data) override;

    QUORIX_UNKNOWN_FORWARD(Object)

    // The folder dialog's answer (the completion step of runSelector): a result other than
    // 0 makes the dialog's folder the path.
    void folderChosen(IAsyncOperation& operation, IFolderSelector& dialog);

protected:
    AutoPtr<Url> path;

private:
    // The first dropped object that counts as a folder, or null.
    AutoPtr<Url> findFolder(IUnknownList* data) const;
    bool acceptsDrops() const;
};

class PathSelectorWithHistory : public PathSelector {
public:
    DECLARE_CLASS(PathSelectorWithHistory, PathSelector)

    enum HistoryTags : int32 { kPathHistoryTag = 103 };

    explicit PathSelectorWithHistory(const String& name = String());
    // Also takes the default path (shared) and whether "Clear History" is offered.
    bool isClearHistoryShown() const { return showClearHistory; }
    PathSelectorWithHistory(const PathSelectorWithHistory& other);

    // The folder "Select Default" chooses (placed first in the history); null: none.
    void setDefaultPath(const IUrl* url);
    const Url* getDefaultPath() const { return defaultPath.get(); }
    // Offers "Clear History" in the menu.
    void setShowClearHistory(bool state) { showClearHistory = state; }

    // The entries of "pathHistory", in order.
    int32 countHistory() const;
    const Url* getHistoryEntry(int32 index) const;

    // PathSelector's setPath, then the path's history entry (added when new) is selected
    // (without update).
    void setPath(const IUrl& url) override;
    // Both "selectPath" and "pathHistory".
    void setEnabled(bool enabled) override;
    // The entry of the location (appended when new; the default path goes first) and its
    // index. A new first entry is applied as the path.
    int32 addToHistory(const IUrl& url, const String& title);

    // "pathHistory" applies the chosen entry; "selectPath" runs the selector.
    bool paramChanged(IParameter* param) override;
    // "extendMenu" adds the commands to the menu; "runSelector" runs the selector.
    void notify(ISubject* subject, const IMessage& message) override;
    // "Path"/"Select" (posted: the dialog opens after the command), "Path"/"Select Default",
    // "History"/"Clear" (leaves the current path as the only entry); others go to the tree.
    bool interpretCommand(const CommandMsg& message) override;

private:
    bool showClearHistory = false;
    AutoPtr<Url> defaultPath;

    MenuParam* getHistory() const;
};

}  // namespace Tessaly
