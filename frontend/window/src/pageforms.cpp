// The forms of the window's pages, read once from the built-in skin.
#include "pageforms.h"

#include "quorix/object/url.h"

#include <map>
#include <string>

namespace Quorix {

namespace {

// The layouts read so far, by form name. They keep none of the skin's elements.
std::map<std::string, SkinLayout>& pageForms() {
    static std::map<std::string, SkinLayout> forms;
    return forms;
}

SkinLayout* readPageForm(const char* formName) {
    auto& forms = pageForms();
    if (auto found = forms.find(formName); found != forms.end())
        return &found->second;
    auto catalog = queryInterfacePtr<ISkinCatalog>(pageSkin());
    ISkinElement* form = catalog ? catalog->findForm(formName) : nullptr;
    SkinLayout layout;
    if (!form || !layout.load(*form, catalog.get(), nullptr))
        return nullptr;  // tried again next time: the resources may not be there yet
    if (const LayoutNode* strips = layout.find("strips"); strips && strips->flow != LayoutFlow::kAttach) {
        ISkinElement* strip = catalog->findForm("Window/Strip");
        if (!strip || !layout.repeat("strips", *strip, catalog.get(), kMaxPageStrips, "strip ", nullptr))
            return nullptr;
    }
    layout.releaseElements();
    return &forms.emplace(formName, std::move(layout)).first->second;
}

}  // namespace

namespace {

bool uprightInspector = true, uprightModes = true;
uint32 shownModes = ~0u;
bool shownCommands = true;
bool hostShowButton = false;

}  // namespace

ITheme* pageSkin() {
    static AutoPtr<ITheme> skin;
    if (!skin) {
        ITheme* loaded = nullptr;
        ResourceUrl location(String::fromASCII("default.skin"));
        if (GetThemeManager()->openTheme(loaded, location, "com.tessaly.remote", nullptr) == kResultOk)
            skin = adopt(loaded);
    }
    return skin.get();
}

void setUprightHostRows(bool inspector, bool viewModes) {
    uprightInspector = inspector;
    uprightModes = viewModes;
}

void setHostPageParts(uint32 viewModes, bool commands) {
    shownModes = viewModes;
    shownCommands = commands;
}

void setHostShowButton(bool shown) {
    hostShowButton = shown;
}

Rect hostPageFrame(const Rect& page, std::string_view name) {
    auto mode = [](int32 index) { return uprightModes && (shownModes & (1u << index)) != 0; };
    if (page.getHeight() > page.getWidth())
        return pageFormFrame("Window/HostPage.Portrait", page, name,
                             {{"inspector bar", uprightInspector}, {"commands", shownCommands},
                              {"mode fader", mode(0)}, {"mode inserts", mode(1)}, {"mode post", mode(2)},
                              {"mode sends", mode(3)}, {"mode cuemix", mode(4)}, {"show", hostShowButton}});
    return pageFormFrame("Window/HostPage", page, name,
                         {{"mode fader", mode(0)}, {"mode inserts", mode(1)}, {"mode post", mode(2)},
                          {"mode sends", mode(3)}, {"mode cuemix", mode(4)}, {"show", hostShowButton}});
}

const char* hostPageForm(const Rect& page) {
    return page.getHeight() > page.getWidth() ? "Window/HostPage.Portrait" : "Window/HostPage";
}

const SkinLayout* layPageForm(const char* formName, const Rect& page,
                              std::initializer_list<std::pair<const char*, bool>> shown) {
    SkinLayout* layout = readPageForm(formName);
    if (!layout)
        return nullptr;
    for (const auto& [name, show] : shown)
        layout->setHidden(name, !show);
    layout->setSize(page.getWidth(), page.getHeight());
    return layout;
}

std::string pageFormTitle(const char* formName, std::string_view name, const char* fallback) {
    const SkinLayout* layout = readPageForm(formName);
    const LayoutNode* node = layout ? layout->find(name) : nullptr;
    return node && !node->title.empty() ? node->title : std::string(fallback);
}

Rect pageFormFrame(const char* formName, const Rect& page, std::string_view name,
                   std::initializer_list<std::pair<const char*, bool>> shown) {
    const SkinLayout* layout = layPageForm(formName, page, shown);
    if (!layout)
        return {};
    Rect frame = layout->frameOf(name);
    if (!frame.isEmpty())
        frame.offset(page.left, page.top);
    return frame;
}

}  // namespace Quorix
