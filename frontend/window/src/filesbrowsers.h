// The browsers of the Files page, kept in a source of their own: the GUI library's tree view
// and the channels' item collector share a name, so the browser's headers and the window's
// page headers never meet in one source.
#pragma once

#include "quorix/gui/graphics.h"
#include "quorix/object/object.h"

namespace Quorix {

struct IView;
struct ITheme;
struct IVisualStyle;
class Component;

class FilesBrowsers {
public:
    // theme: the skin the browsers' forms come from (not counted; it outlives the browsers).
    explicit FilesBrowsers(ITheme* theme);
    ~FilesBrowsers();
    FilesBrowsers(const FilesBrowsers&) = delete;
    FilesBrowsers& operator=(const FilesBrowsers&) = delete;

    // The file browser with the content folder, Documents and the volumes as its roots, or with
    // the content folder alone; the preset browser made by its class name "PresetBrowser" when
    // that class is registered.
    void make(bool standardRoots);
    Component* getFiles() const { return files.get(); }
    Component* getPresets() const { return presets.get(); }

    // The file browser's views at bounds (the tree beside the list on a wide place, the list
    // under the breadcrumbs upright) in the style's colours; null without the browser.
    AutoPtr<IView> createView(const Rect& bounds, IVisualStyle* style);
    // Lists the content folder (focused in the tree, its pane shown).
    void openContentFolder();
    // Lists the content folder without focusing it.
    void listContentFolder();

private:
    ITheme* theme;
    AutoPtr<Component> files;
    AutoPtr<Component> presets;
};

}  // namespace Quorix
