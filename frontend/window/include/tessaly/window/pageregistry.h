// The window's pages by name. Each page is a class of its own: made from its skin form, it lays
// out its controls on the window's content (build) and shows itself with the gallery's fixed
// values (stage). The window and the gallery choose their pages from the same registry, so a new
// page is one class, one form and one registration (in makeWindowPages).
//
//     const PageRegistry pages = makeWindowPages();
//     std::unique_ptr<WindowPage> page = pages.make("keyboard");
//     page->getForm(pageRect);  // "Window/KeyboardPage"
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "quorix/gui/graphics.h"

namespace Quorix {

class PageContent;
struct GalleryStage;

class WindowPage {
public:
    virtual ~WindowPage() = default;

    // The name the page is registered under ("start", "host", ...).
    virtual const char* getName() const = 0;
    // The skin form the page is made from at a page of that size.
    virtual const char* getForm(const Rect& page) const = 0;
    // Whether the page lays out the window's content itself (a sheet or a dialog over a page
    // lays out the page under it, and opens over it in stage).
    virtual bool isContentPage() const { return true; }
    // Makes the page's controls on the window's content, laid out at the content's size.
    virtual void build(PageContent& content) = 0;
    // Shows the page on the gallery's stage with the gallery's fixed values.
    virtual void stage(GalleryStage& stage) = 0;
};

class PageRegistry {
public:
    using Maker = std::function<std::unique_ptr<WindowPage>()>;

    // A page class under its name; a name registered again replaces the earlier class.
    void add(const std::string& name, Maker maker);
    // A new page of the class registered under that name; null when there is none.
    std::unique_ptr<WindowPage> make(const std::string& name) const;
    bool contains(const std::string& name) const;
    // The names in the order registered.
    std::vector<std::string> getNames() const;

private:
    std::vector<std::pair<std::string, Maker>> makers;
};

// Every page of the window, each registered under its name: "start", "host", "mixer" (the host
// page in a view mode of slots), "markers" (the upright page's markers sheet), "keyboard",
// "commands" (the command bar sheet), "lyrics", "show", "options", "alert" (a host's dialog)
// and "progress".
PageRegistry makeWindowPages();

}  // namespace Quorix
