// The "Files" page over the page under it ("Window/FilesPage", upright
// "Window/FilesPage.Portrait"): the title bar ("Files" and "Back"), the search field at the top,
// the tabs (the file browser first, the preset browser second when the class "PresetBrowser" is
// registered) and the shown browser's views (the tree beside the list on a wide page, the list
// under the breadcrumbs upright).
#pragma once

#include "filesbrowsers.h"
#include "windowpages.h"

#include <memory>
#include <string>
#include <vector>

namespace Quorix {

class FilesSheet {
public:
    FilesSheet();
    ~FilesSheet();
    FilesSheet(const FilesSheet&) = delete;
    FilesSheet& operator=(const FilesSheet&) = delete;

    // Shows the browser over parent in area, in the page's colours; presets (may be null) is the
    // second tab.
    bool open(IView& parent, const Rect& area, const PageTheme& theme, FilesBrowsers& browsers);
    void close();
    bool isOpen() const { return view != nullptr; }

    // The part of that name ("back", "search", "tab files", "tab presets", "browser") in the
    // parent's coordinates; empty when there is none.
    Rect findPart(const std::string& name) const;
    std::vector<std::string> getPartNames() const;

    struct Part {
        std::string name;
        Rect rect;  // in the sheet's coordinates
    };

private:
    class Painter;
    AutoPtr<IView> view;
    AutoPtr<Painter> painter;
    std::vector<Part> parts;
    Rect area;
};

class FilesWindowPage : public OverWindowPage {
public:
    FilesWindowPage();
    ~FilesWindowPage() override;

    const char* getName() const override { return "files"; }
    const char* getForm(const Rect& page) const override;
    // Over the start page: the file browser on a content folder of a few songs' files.
    void stage(GalleryStage& stage) override;

private:
    std::string stagedFolder;  // the gallery's content folder, removed with the page
    std::unique_ptr<FilesBrowsers> browsers;
    FilesSheet sheet;
};

}  // namespace Quorix
