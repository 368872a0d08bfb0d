// FileBrowser: the browser of the file system. Its roots are the user's content folder,
// Documents and the volumes; it adds a preview pane (the child "Preview") that shows the
// focused node, a tabs drop target that opens a dropped folder as a tab, a search over the
// focused folder whose results open in the browser, and it follows "FileCreated" and
// "FileRemoved" on "Quorix.FileSystem": a new file shows up in the folders on screen, a
// removed one's node goes.
//
// The dialogs that renaming and new folders need are the page's: it hands them over with
// setDialogs (headless fakes in tests; without them nothing is renamed or made).
#pragma once

#include "quorix/browser/browser.h"
#include "quorix/browser/browsermodels.h"
#include "quorix/browser/searchresults.h"
#include "tessaly/views/control/draghandler.h"

#include <functional>

namespace Quorix {

class FilePreviewComponent;
class Renamer;

// The search results of a browser: a result shows in context as the browser's node.
class BrowserSearchResultList : public SearchResultList {
public:
    explicit BrowserSearchResultList(Browser* browser = nullptr) : browser(browser) {}

    void detachBrowser() { browser = nullptr; }
    bool showResultInContext(const IUrl& url, bool checkOnly) override;

private:
    Browser* browser;  // not counted: the browser owns the search that owns this list
};

class FileBrowser : public Browser {
public:
    DECLARE_CLASS(FileBrowser, Browser)

    struct Dialogs {
        // The name of a new folder: the proposal in, the answer out; false declines.
        std::function<bool(String& name)> askFolderName;
        // Runs the rename dialog over the renamer's "Name" parameter; 1 confirmed.
        std::function<int32(Renamer& renamer, const String& title)> rename;
    };

    explicit FileBrowser(const String& name = String(), const String& title = String());
    // The browser part; the copy has a preview and a subscription of its own.
    FileBrowser(const FileBrowser& other);
    ~FileBrowser() override;

    // The content folder, Documents (when it exists and is not the content folder) and the
    // volumes, under the browser's own root.
    void addStandardRoots();
    // $XDG_DOCUMENTS_DIR, else ~/Documents; false without either.
    static bool getDocumentsFolder(Url& out);

    // The dialogs for every file browser of the program (the last one set counts).
    static void setDialogs(const Dialogs& dialogs);

    FilePreviewComponent* getPreview() const { return preview; }

    // The node that shows url: expand makes the tree items on the way, inList looks in the
    // list's entries too. Null when there is none.
    BrowserNode* findNodeForUrl(const IUrl& url, bool expand = true, bool inList = true);
    // A folder's node searches below its folder; other nodes as the browser.
    ISearchProvider* getSearchProvider(BrowserNode* node) override;
    // A result that is a location: its node.
    BrowserNode* findResultNode(IUnknown* result) override;

    void onNodeFocused(BrowserNode* node, bool fromList) override;
    // The browser's answer, else the file drag handler's, else the export handler's: the
    // handler that accepts becomes the pending one (takeDragHandler).
    bool canInsertData(BrowserNode* node, IUnknown* data, IUnknown* drag, IUnknown* view) override;
    AutoPtr<Tessaly::DragHandler> takeDragHandler() { return std::move(pendingDragHandler); }

    // IViewFactory: "FileInfoFrame" is the preview's; "Browser" upright is the list under the
    // breadcrumbs ("BrowserView"); the rest as the browser.
    IView* createView(const CString& name, const Variant& data, const Rect& bounds) override;

    // The signals of the file system; other messages as the browser.
    void notify(ISubject* subject, const IMessage& message) override;

protected:
    FilePreviewComponent* preview = nullptr;  // a child
    AutoPtr<Tessaly::DragHandler> pendingDragHandler;
    AutoPtr<ISearchProvider> folderSearch;  // the provider of the folder last asked for

    void onFileCreated(const IUrl& url);
    void onFileRemoved(const IUrl& url);
    // The url that the preview shows for a focused node.
    static void previewUrl(Url& out, BrowserNode* node);

private:
    void construct();
};

// Accepts an existing folder dropped on the tabs; its node becomes the new tab's root.
class FileTabsDropTarget : public TabsDropTarget {
public:
    using TabsDropTarget::TabsDropTarget;
    bool canAcceptData(Browser* browser, IUnknown* data) override;
    BrowserNode* getNodeForData(Browser* browser, IUnknown* data) override;
};

}  // namespace Quorix
