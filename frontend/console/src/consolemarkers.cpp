// The console's "marker": the shown host's marker menu, the menu of its parameter "markerList"
// as the panel fills it (the song's markers and arranger sections, merged by time). "marker N"
// chooses item N as a tap in the menu does: a marker is recalled, a section located; the answer
// comes once the host reports the song at the item's time.
#include "tessaly/console/consolefrontend.h"

#include <cmath>
#include <optional>

#include "quorix/object/message.h"
#include "quorix/object/signals.h"
#include "quorix/params/parammenu.h"
#include "tessaly/show/arrangementcomponent.h"
#include "tessaly/show/arrangementtimemodel.h"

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

// The times of the marker menu's items, merged as the panel merges them: a marker at a
// section's time goes with the section, a marker without a name has no item.
std::vector<double> markerItemTimes(const Tessaly::DAWDataModel& data) {
    const Tessaly::DataItemVector& markers = data.getMarkers();
    const Tessaly::DataItemVector& sections = data.getArranger();
    std::vector<double> times;
    int32 m = 0, s = 0;
    while (m < markers.getCount() || s < sections.getCount()) {
        const bool both = m < markers.getCount() && s < sections.getCount();
        if (both && markers.at(m).start == sections.at(s).start) {
            times.push_back(sections.at(s++).start);
            m++;
        } else if (s < sections.getCount() && (m >= markers.getCount() || sections.at(s).start < markers.at(m).start)) {
            times.push_back(sections.at(s++).start);
        } else {
            if (!std::string(markers.at(m).getName()).empty())
                times.push_back(markers.at(m).start);
            m++;
        }
    }
    return times;
}

constexpr char kMarkerReplyTimeout[] = "markerReplyTimeout";

// A chosen item's answer: given when the host reports the song at the item's time (within the
// second it may have played on since), an error when no such report comes in time.
class MarkerReply : public Object {
public:
    static constexpr int32 kTimeout = 10000;  // ms
    static constexpr double kPlayedOn = 1.0;  // s

    MarkerReply(ConsoleFrontEnd& console, Tessaly::ArrangementComponent& arrangement, std::string answer,
                std::string title, std::optional<double> time)
        : console(console), arrangement(share(&arrangement)), answer(std::move(answer)), title(std::move(title)),
          time(time) {
        arrangement.getTimeModel().addObserver(asObserver());
        postMessage(asObserver(), adopt<IMessage>(new Message(CString(kMarkerReplyTimeout))), kTimeout);
    }
    ~MarkerReply() override { finish(); }

    // Another item was chosen before the host answered this one.
    void supersede() {
        if (waiting)
            console.error(title + ": another item was chosen before the host moved the song there");
        finish();
    }

    void notify(ISubject* subject, const IMessage& message) override {
        if (!waiting)
            return;
        if (!subject && isMessageID(message, kMarkerReplyTimeout)) {
            console.error(title + ": the host did not move the song there");
            finish();
            return;
        }
        Tessaly::ArrangementTimeModel& model = arrangement->getTimeModel();
        if (subject != model.asSubject() || !isMessageID(message, Tessaly::ArrangementSignals::kCursorChanged))
            return;
        const double seconds = model.getCursor().getSeconds();
        if (time && !(seconds >= *time - 1e-3 && seconds < *time + kPlayedOn))
            return;
        console.reply(answer);
        finish();
    }

private:
    ConsoleFrontEnd& console;  // owns this reply
    AutoPtr<Tessaly::ArrangementComponent> arrangement;
    std::string answer, title;
    std::optional<double> time;
    bool waiting = true;

    void finish() {
        if (!std::exchange(waiting, false))
            return;
        arrangement->getTimeModel().removeObserver(asObserver());
        GetSignalHandler()->cancelMessages(asObserver());
    }
};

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
    auto* arrangement = dynamic_cast<Tessaly::ArrangementComponent*>(
        panel->findChildComponent(String::fromASCII(Tessaly::ArrangementComponent::kName)));
    std::optional<double> time;
    if (arrangement) {
        const std::vector<double> times = markerItemTimes(arrangement->getDataModel());
        if (times.size() == count)
            time = times[number - 1];
    }
    if (auto* waiting = dynamic_cast<MarkerReply*>(markerReply.get()))
        waiting->supersede();
    markerReply = nullptr;
    if (!markers.menu->invokeItem(index)) {
        error("marker " + words[1] + " (" + title + ") did not reach the host: it is not connected");
        return;
    }
    const std::string answer = std::string(itemAction(*markers.menu, index)) + " " + title;
    if (!arrangement) {
        reply(answer);
        return;
    }
    markerReply = adopt<Object>(new MarkerReply(*this, *arrangement, answer, "marker " + words[1] + " (" + title + ")", time));
}

}  // namespace Quorix
