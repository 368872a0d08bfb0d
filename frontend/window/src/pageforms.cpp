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

// Looks in the cache first and parses the form from the skin on a miss. A layout enters the cache
// only once it is complete, so a null result leaves no half-built entry behind. The returned
// pointer leads into a std::map node and stays valid while further forms are added.
SkinLayout* readPageForm(const char* formName) {
    auto& forms = pageForms();
    if (auto found = forms.find(formName); found != forms.end())
        return &found->second;
    auto catalog = queryInterfacePtr<ISkinCatalog>(pageSkin());
    ISkinElement* form = catalog ? catalog->findForm(formName) : nullptr;
    SkinLayout layout;
    if (!form || !layout.load(*form, catalog.get(), nullptr))
        return nullptr;  // tried again next time: the resources may not be there yet
    // Only a form whose strips node flows its children gets the strip form repeated into it. The
    // catalog needs no test here, because a form was already found through it.
    if (const LayoutNode* strips = layout.find("strips"); strips && strips->flow != LayoutFlow::kAttach) {
        ISkinElement* strip = catalog->findForm("Window/Strip");
        if (!strip || !layout.repeat("strips", *strip, catalog.get(), kMaxPageStrips, "strip ", nullptr))
            return nullptr;
    }
    // The cached layout outlives the catalog reference taken above, so it lets go of the skin's
    // elements before it is stored.
    layout.releaseElements();
    return &forms.emplace(formName, std::move(layout)).first->second;
}

}  // namespace

namespace {

// The parts in force and the address of whoever set them. The owner is compared and never
// dereferenced.
struct CurrentHostParts {
    HostPageParts parts;
    const void* owner = nullptr;
};

CurrentHostParts& currentParts() {
    static CurrentHostParts current;
    return current;
}

}  // namespace

// A failed opening leaves the static pointer null, so the next call tries again; after a success
// the theme is not opened a second time.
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

void setHostPageParts(const HostPageParts& parts, const void* owner) {
    currentParts() = {parts, owner};
}

// When a new page sets its parts before the old one is destroyed, the old page's release no longer
// matches the owner and leaves the new parts alone.
void releaseHostPageParts(const void* owner) {
    if (currentParts().owner == owner)
        currentParts() = {};
}

const HostPageParts& currentHostPageParts() {
    return currentParts().parts;
}

const SkinLayout* layHostPage(const Rect& page, const HostPageParts& parts) {
    // A mode's button takes room only if view modes exist and its bit is set: modes = 5 (binary
    // 101) shows modes 0 and 2.
    auto mode = [&](int32 index) { return parts.viewModes && (parts.modes & (1u << index)) != 0; };
    // A square page counts as sideways. hostPageForm makes the same comparison, and the two must
    // agree, since titles are read from that form and frames from this one.
    if (page.getHeight() > page.getWidth())
        return layPageForm("Window/HostPage.Portrait", page,
                           {{"inspector bar", parts.inspector}, {"commands", parts.commands},
                            {"mode fader", mode(0)}, {"mode inserts", mode(1)}, {"mode post", mode(2)},
                            {"mode sends", mode(3)}, {"mode cuemix", mode(4)}, {"show", parts.show},
                            {"lyrics bar", parts.lyrics}, {"song bar", parts.songStrip}});
    return layPageForm("Window/HostPage", page,
                       {{"mode fader", mode(0)}, {"mode inserts", mode(1)}, {"mode post", mode(2)},
                        {"mode sends", mode(3)}, {"mode cuemix", mode(4)}, {"show", parts.show},
                        {"lyrics bar", parts.lyrics}, {"song bar", parts.songStrip}});
}

Rect hostPageFrame(const Rect& page, std::string_view name) {
    return hostPageFrame(page, name, currentHostPageParts());
}

Rect hostPageFrame(const Rect& page, std::string_view name, const HostPageParts& parts) {
    const SkinLayout* layout = layHostPage(page, parts);
    if (!layout)
        return {};
    Rect frame = layout->frameOf(name);
    // The layout's frames start at the form's own corner: a node at x = 10 in a page starting at
    // 200 ends up at 210. An empty frame is returned unmoved.
    if (!frame.isEmpty())
        frame.offset(page.left, page.top);
    return frame;
}

const char* hostPageForm(const Rect& page) {
    return page.getHeight() > page.getWidth() ? "Window/HostPage.Portrait" : "Window/HostPage";
}

const SkinLayout* layPageForm(const char* formName, const Rect& page,
                              std::initializer_list<std::pair<const char*, bool>> shown) {
    SkinLayout* layout = readPageForm(formName);
    if (!layout)
        return nullptr;
    // A node that is not named in shown keeps the state an earlier call gave it, because all
    // callers share the one cached layout. Read the frames before the same form is laid out again.
    for (const auto& [name, show] : shown)
        layout->setHidden(name, !show);
    layout->setSize(page.getWidth(), page.getHeight());
    return layout;
}

// Reads the title without laying the form out. The fallback also serves when the form itself
// cannot be read yet.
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
