// The console's "marker": the shown host's marker menu, the menu of its parameter "markerList"
// as the panel fills it (the song's markers and arranger sections, merged by time). "marker N"
// chooses item N as a tap in the menu does: a marker is recalled, a section located.
#include "tessaly/console/consolefrontend.h"

#include "quorix/params/parammenu.h"

namespace Quorix {

namespace {

constexpr char kMarkerListParameter[] = "markerList";

// The panel's marker menu and the indexes of its markers and sections (the items the panel
// added, not the entries of the list itself).
struct MarkerMenu {
    AutoPtr<IParamMenu> owner;  // keeps the menu
    IMenu* menu = nullptr;
    std::vector<int32> items;
};

MarkerMenu buildMarkerMenu(IParameter& markerList) {
    MarkerMenu built;
    built.owner = createPlugInInstance<IParamMenu>(MenuClassID::kParamMenu);
    if (!built.owner)
        return built;
    built.owner->setParameter(&markerList);
    built.menu = built.owner->getMenu(0);
    for (int32 i = 0; built.menu && i < built.menu->countItems(); i++) {
        MenuItem item;
        if (built.menu->getItem(item, i) && !(item.flags & MenuItem::kSeparator) &&
            item.category != CString(IParamMenu::kSelectCategory))
            built.items.push_back(i);
    }
    return built;
}

std::string itemTitle(IMenu& menu, int32 index) {
    MenuItem item;
    menu.getItem(item, index);
    return MutableCString(item.title, Encoding::kUTF8).text();
}

// What choosing the item does: a marker is recalled, a section located.
const char* itemAction(IMenu& menu, int32 index) {
    MenuItem item;
    menu.getItem(item, index);
    return item.category == CString("Arranger") ? "located" : "recalled";
}

}  // namespace

void ConsoleFrontEnd::chooseMarker(const std::vector<std::string>& words, const std::string&) {
    if (words.size() > 2) {
        error("usage: marker [N]");
        return;
    }
    Component* panel = getShownPanel();
    if (!panel) {
        error("no host is open");
        return;
    }
    IParameter* markerList = panel->findParameter(kMarkerListParameter);
    MarkerMenu markers = markerList ? buildMarkerMenu(*markerList) : MarkerMenu();
    if (!markers.menu) {
        error("the host has no marker menu");
        return;
    }
    const size_t count = markers.items.size();
    if (count == 0) {
        error("the host has no markers");
        return;
    }
    if (words.size() == 1) {  // the menu
        reply("marker menu:");
        for (size_t i = 0; i < count; i++)
            reply("  " + std::to_string(i + 1) + " " + itemTitle(*markers.menu, markers.items[i]));
        return;
    }
    size_t number = 0;
    if (words[1].empty() || words[1].size() > 6 || words[1].find_first_not_of("0123456789") != std::string::npos ||
        (number = size_t(std::stoi(words[1]))) < 1 || number > count) {
        error("no marker " + words[1] + " (the host has markers 1 to " + std::to_string(count) + ")");
        return;
    }
    const int32 index = markers.items[number - 1];
    const std::string title = itemTitle(*markers.menu, index);
    if (!markers.menu->invokeItem(index)) {
        error("marker " + words[1] + " (" + title + ") did not reach the host: it is not connected");
        return;
    }
    reply(std::string(itemAction(*markers.menu, index)) + " " + title);
}

}  // namespace Quorix
