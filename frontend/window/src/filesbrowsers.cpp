// The Files page's browsers (see filesbrowsers.h for why this source stands apart).
#include "filesbrowsers.h"

#include "quorix/browser/browsermodels.h"
#include "quorix/browser/filebrowser.h"
#include "quorix/browser/filenode.h"
#include "quorix/gui/gui.h"
#include "quorix/gui/listview.h"
#include "quorix/gui/treeview.h"
#include "quorix/object/classregistry.h"
#include "quorix/system/system.h"

namespace Quorix {

namespace {

// The file browser with the page's skin as its theme (its forms come from there).
class FilesPageBrowser : public FileBrowser {
public:
    FilesPageBrowser(ITheme* theme) : FileBrowser(String::fromASCII("Files"), String::fromASCII("Files")), theme(theme) {}
    IUnknown* getTheme() const override { return theme; }

private:
    // Held as a plain pointer with no reference taken, so the theme must stay alive as long as
    // this browser does.
    ITheme* theme;
};

}  // namespace

FilesBrowsers::FilesBrowsers(ITheme* theme) : theme(theme) {}

// Defined in this source because the header only forward-declares Component, while releasing the
// AutoPtr members needs the complete type.
FilesBrowsers::~FilesBrowsers() = default;

void FilesBrowsers::make(bool standardRoots) {
    auto browser = adopt<FileBrowser>(new FilesPageBrowser(theme));
    if (standardRoots)
        browser->addStandardRoots();
    else
        browser->addRootNode(new UserContentNode);
    // detach gives up the local's reference and adopt takes it over, so the count stays balanced.
    // The member is typed Component, which is why the methods below cast back to FileBrowser.
    files = adopt<Component>(browser.detach());
    // Cleared first, so a repeated call that yields no preset browser leaves null instead of the
    // earlier one.
    presets = nullptr;
    MetaClass* record = ClassRegistry::instance().findClass("PresetBrowser");
    Object* made = record ? record->createObject() : nullptr;
    // The new object's reference is either adopted here or released below. An unregistered class
    // leaves made null, which skips both branches.
    if (auto* component = dynamic_cast<Component*>(made))
        presets = adopt(component);
    else if (made)
        made->release();
}

namespace {

// The tree and list views below view take the page's colours (they were made before the page
// held them).
void applyPageStyle(IView& view, IVisualStyle* style) {
    if (auto host = queryBorrowed<IViewDelegateHost>(&view)) {
        if (auto* tree = dynamic_cast<TreeView*>(host->getDelegate()))
            tree->setStyle(TreeViewStyle::fromVisualStyle(style));
        else if (auto* list = dynamic_cast<ListView*>(host->getDelegate()))
            list->setStyle(ListViewStyle::fromVisualStyle(style));
    }
    // Children are visited even when this view matched, so nested trees and lists are reached at
    // any depth.
    for (int32 i = 0; i < view.countChildren(); i++)
        if (IView* child = view.getChild(i))
            applyPageStyle(*child, style);
}

}  // namespace

AutoPtr<IView> FilesBrowsers::createView(const Rect& bounds, IVisualStyle* style) {
    auto* browser = dynamic_cast<FileBrowser*>(files.get());
    AutoPtr<IView> view = browser ? adopt(browser->createView("Browser", Variant(), bounds)) : nullptr;
    if (view && style) {
        view->setVisualStyle(style);
        applyPageStyle(*view, style);
    }
    return view;
}

void FilesBrowsers::listContentFolder() {
    auto* browser = dynamic_cast<FileBrowser*>(files.get());
    Url content;
    // Before make, files is null, the cast gives null and the call does nothing.
    if (!browser || !GetSystem()->getLocation(content, ISystem::kContentLocation))
        return;
    if (BrowserNode* node = browser->findNodeForUrl(content))
        browser->getListModel()->setFolder(node, nullptr);
}

void FilesBrowsers::openContentFolder() {
    auto* browser = dynamic_cast<FileBrowser*>(files.get());
    Url content;
    if (!browser || !GetSystem()->getLocation(content, ISystem::kContentLocation))
        return;
    if (BrowserNode* node = browser->findNodeForUrl(content)) {
        // Focus moves before the list is set, so the list's folder is settled last, whatever the
        // focus change did to it.
        browser->setFocusNode(node, true);
        browser->getListModel()->setFolder(node, nullptr);
    }
}

}  // namespace Quorix
