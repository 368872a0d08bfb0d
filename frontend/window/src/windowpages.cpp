// The registry of the window's pages and the pages' build steps.
#include "windowpages.h"

#include "filespage.h"
#include "pageforms.h"

namespace Quorix {

// Keeps page names paired with the functions that make them, in the order they were first added,
// and builds a new page from its name on request. Lookups compare names from the front of the
// list. makeWindowPages fills a registry through registerPage and returns it by value, so its
// order decides what getNames lists.
void PageRegistry::add(const std::string& name, Maker maker) {
    for (auto& entry : makers)
        if (entry.first == name) {
            // A name added again gets the new maker but keeps its place, so names stay unique.
            entry.second = std::move(maker);
            return;
        }
    makers.emplace_back(name, std::move(maker));
}

std::unique_ptr<WindowPage> PageRegistry::make(const std::string& name) const {
    for (const auto& entry : makers)
        if (entry.first == name)
            return entry.second();
    return nullptr;
}

bool PageRegistry::contains(const std::string& name) const {
    for (const auto& entry : makers)
        if (entry.first == name)
            return true;
    return false;
}

std::vector<std::string> PageRegistry::getNames() const {
    std::vector<std::string> names;
    for (const auto& entry : makers)
        names.push_back(entry.first);
    return names;
}

namespace {

template <class Page>
void registerPage(PageRegistry& registry) {
    // A temporary page is made just to ask its name, so a registered page needs a default
    // constructor.
    registry.add(Page().getName(), [] { return std::make_unique<Page>(); });
}

}  // namespace

PageRegistry makeWindowPages() {
    PageRegistry registry;
    registerPage<StartWindowPage>(registry);
    registerPage<HostWindowPage>(registry);
    registerPage<KeyboardWindowPage>(registry);
    registerPage<CommandBarWindowPage>(registry);
    registerPage<LyricsWindowPage>(registry);
    registerPage<ShowWindowPage>(registry);
    registerPage<OptionsWindowPage>(registry);
    registerPage<AlertWindowPage>(registry);
    registerPage<ProgressWindowPage>(registry);
    registerPage<MixerViewsWindowPage>(registry);
    registerPage<MarkersWindowPage>(registry);
    registerPage<StorePresetWindowPage>(registry);
    registerPage<PresetMenuWindowPage>(registry);
    registerPage<ImportSummaryWindowPage>(registry);
    registerPage<FilesWindowPage>(registry);
    return registry;
}

const char* HostWindowPage::getForm(const Rect& page) const {
    return hostPageForm(page);
}

}  // namespace Quorix
