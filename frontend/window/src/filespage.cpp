// The Files page: the sheet over the page under it and its gallery stage.
#include "filespage.h"

#include "pagecontrol.h"
#include "pageforms.h"

#include "quorix/gui/gui.h"
#include "quorix/system/system.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace Quorix {

namespace {

constexpr const char* kFilesForm = "Window/FilesPage";
constexpr const char* kFilesPortraitForm = "Window/FilesPage.Portrait";
// The browser's forms: its tabs bar, its breadcrumbs (upright) and the rows of its lists.
constexpr int32 kBrowserTabs = 56;
constexpr int32 kBreadcrumbs = 52;
constexpr int32 kBrowserRow = 44;

const char* filesForm(const Rect& page) {
    return page.getHeight() > page.getWidth() ? kFilesPortraitForm : kFilesForm;
}

}  // namespace

// Paints the sheet (its background, title bar, search field and tabs) under the browser's views.
class FilesSheet::Painter : public Unknown, public IViewDelegate {
public:
    Painter(IView* host, const PageTheme& theme, const std::vector<Part>& parts, bool hasPresets)
        : host(host), theme(theme), parts(parts), hasPresets(hasPresets) {}
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IViewDelegate)
        return Unknown::queryInterface(iid, object);
    }

    bool onEvent(GUIEvent& event) override {
        if (event.eventClass == kViewEventClass && event.eventType == ViewEvent::kDraw) {
            auto& update = static_cast<UpdateEvent&>(event);
            if (update.port)
                paint(*update.port);
        }
        return host && host->handleEventDefault(event);
    }
    void forget() { host = nullptr; }

private:
    IView* host;  // the sheet's view, which holds this painter
    PageTheme theme;
    std::vector<Part> parts;
    bool hasPresets;

    Rect part(const char* name) const {
        for (const Part& each : parts)
            if (each.name == name)
                return each.rect;
        return Rect();
    }

    void paint(IGraphicsPort& port) {
        const Rect bounds(0, 0, host->getSize().getWidth(), host->getSize().getHeight());
        port.fillRect(bounds, theme.background);
        port.fillRect(part("title"), theme.bar);
        drawFitted(port, part("heading"), pageFormTitle(kFilesForm, "heading", "Files"), fontOf(20, Font::kBold),
                   theme.text, kAlignCenter);
        button(port, part("back"), pageFormTitle(kFilesForm, "back", "Back"), false);
        // The search field: its terms, or what it searches for while empty.
        const Rect search = part("search");
        if (!search.isEmpty()) {
            port.fillRoundRect(search, 6, 6, theme.row);
            Rect text = search;
            text.left += 12;
            drawFitted(port, text, "Search files", fontOf(16), theme.dimText, kAlignLeft | kAlignVCenter);
        }
        button(port, part("tab files"), pageFormTitle(kFilesForm, "tab files", "Files"), true);
        if (hasPresets)
            button(port, part("tab presets"), pageFormTitle(kFilesForm, "tab presets", "Presets"), false);
    }

    void button(IGraphicsPort& port, const Rect& rect, const std::string& label, bool active) {
        if (rect.isEmpty())
            return;
        port.fillRoundRect(rect, 6, 6, active ? theme.buttonActive : theme.button);
        // White on the accent of the tab shown, in both schemes.
        drawFitted(port, rect, label, fontOf(16), active ? Color(0xFFFFFFFF) : theme.text, kAlignCenter);
    }
};

FilesSheet::FilesSheet() = default;

FilesSheet::~FilesSheet() {
    close();
}

bool FilesSheet::open(IView& parent, const Rect& newArea, const PageTheme& theme, FilesBrowsers& browsers) {
    close();
    ITheme* skin = pageSkin();
    Component* presets = browsers.getPresets();
    if (!browsers.getFiles() || !skin)
        return false;
    area = newArea;
    const Rect page(0, 0, area.getWidth(), area.getHeight());
    const char* form = filesForm(page);
    parts.clear();
    for (const char* name : {"title", "heading", "back", "search", "tabs", "tab files", "tab presets", "browser"}) {
        if (std::string(name) == "tab presets" && !presets)
            continue;
        const Rect rect = pageFormFrame(form, page, name);
        if (!rect.isEmpty())
            parts.push_back({name, rect});
    }
    view = adopt(CreateView(area));
    if (!view)
        return false;
    view->setVisualStyle(skin->getStyle(theme.dark ? "Window.Dark" : "Window.Light"));
    painter = adopt(new Painter(view.get(), theme, parts, presets != nullptr));
    if (auto host = queryBorrowed<IViewDelegateHost>(view.get()))
        host->setDelegate(painter.get());
    parent.addChild(view.get());
    Rect browserRect;
    for (Part& each : parts)
        if (each.name == "browser") {
            // The lists show whole rows: the browser's height above its tabs (and, upright, its
            // breadcrumbs) is a whole number of rows; the rest stays page.
            const int32 chrome = page.getHeight() > page.getWidth() ? kBrowserTabs + kBreadcrumbs : kBrowserTabs;
            const int32 rows = std::max(0, each.rect.getHeight() - chrome) / kBrowserRow;
            each.rect.bottom = each.rect.top + chrome + rows * kBrowserRow;
            browserRect = each.rect;
        }
    if (!browserRect.isEmpty())
        if (AutoPtr<IView> browserView =
                browsers.createView(browserRect, skin->getStyle(theme.dark ? "Browser.Dark" : "Browser.Light"))) {
            browserView->setSize(browserRect, false);
            view->addChild(browserView.get());
        }
    view->invalidate(Rect(0, 0, area.getWidth(), area.getHeight()));
    return true;
}

void FilesSheet::close() {
    if (painter)
        painter->forget();
    painter = nullptr;
    if (!view)
        return;
    AutoPtr<IView> gone = std::move(view);
    if (auto host = queryBorrowed<IViewDelegateHost>(gone.get()))
        host->setDelegate(nullptr);
    if (IView* parent = gone->getParent()) {
        parent->invalidate(gone->getSize());
        parent->removeChild(gone.get());
    }
}

Rect FilesSheet::findPart(const std::string& name) const {
    return view ? findSheetPart(parts, name, area) : Rect();
}

std::vector<std::string> FilesSheet::getPartNames() const {
    std::vector<std::string> names;
    for (const Part& each : parts)
        names.push_back(each.name);
    return names;
}

FilesWindowPage::FilesWindowPage() = default;

FilesWindowPage::~FilesWindowPage() {
    sheet.close();
    browsers = nullptr;
    if (!stagedFolder.empty()) {
        GetSystem()->setLocation(Url(), ISystem::kContentLocation);
        std::error_code ignored;
        std::filesystem::remove_all(stagedFolder, ignored);
    }
}

const char* FilesWindowPage::getForm(const Rect& page) const {
    return filesForm(page);
}

void FilesWindowPage::stage(GalleryStage& stage) {
    stage.content.showStartPage(makeGalleryStartPage());
    // A content folder of a few songs' files, the same on every machine; the volumes (which
    // differ) are left out.
    std::string pattern = (std::filesystem::temp_directory_path() / "gallery-files-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return;
    stagedFolder = pattern;
    const std::filesystem::path root = stagedFolder;
    for (const char* folder : {"Drum Kits", "Loops", "Vocal Takes"})
        std::filesystem::create_directories(root / folder);
    for (const char* file : {"Evening Session.song", "kick.wav", "snare.wav", "Bass Line.mid"})
        std::ofstream(root / file) << "x";
    Url content;
    content.fromPosixPath(stagedFolder.c_str(), IUrl::kFolder);
    GetSystem()->setLocation(content, ISystem::kContentLocation);
    browsers = std::make_unique<FilesBrowsers>(pageSkin());
    browsers->make(false);
    sheet.open(stage.content.getRoot(), stage.content.getPageRect(), stage.content.getTheme(), *browsers);
    // The content folder's entries in the list (nothing focused: the pane would show the
    // folder's path, which differs from run to run).
    browsers->listContentFolder();
}

}  // namespace Quorix
