// The console front-end: windows as text, typed commands.
#include "tessaly/console/consolefrontend.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>
#include <sys/ioctl.h>

#include "quorix/component/universalcomponent.h"
#include "quorix/discovery/dawhostlist.h"
#include "quorix/object/message.h"
#include "quorix/object/signals.h"
#include "quorix/params/listparam.h"
#include "quorix/params/parameters.h"
#include "quorix/params/switchtext.h"
#include "tessaly/pages/musicinputpage.h"
#include "tessaly/pages/pagemodels.h"

namespace Quorix {

namespace {

constexpr char kStartPageHeading[] = "start page";


// Null goes in and null comes out, here and in parameterOf(). The two can be nested, as
// transport() does, with one test at the end for a missing panel, component or parameter.
Component* childComponent(UniversalComponent* tree, const char* path) {
    return tree ? nativeCast<Component>(tree->findNodeByPath(String::fromASCII(path))) : nullptr;
}

IParameter* parameterOf(Component* component, const char* name) {
    return component ? component->findParameter(name) : nullptr;
}

std::string meterBar(float level) {
    // A level that is not a number or is infinite reads as 0. It has to be sorted out before the
    // clamp and the rounding, neither of which gives a usable result for NaN. After the clamp,
    // filled lies between 0 and kMeterWidth, so neither append gets a negative count. With a width
    // of 10, a level of 0.5 would give "[#####.....] 0.50".
    const float clamped = std::isfinite(level) ? std::clamp(level, 0.f, 1.f) : 0.f;
    const int32 filled = int32(std::lround(clamped * float(ConsoleFrontEnd::kMeterWidth)));
    std::string bar = "[";
    bar.append(size_t(filled), '#');
    bar.append(size_t(ConsoleFrontEnd::kMeterWidth - filled), '.');
    char number[16];
    std::snprintf(number, sizeof number, "] %.2f", double(clamped));
    return bar + number;
}

// Text from hosts and typed lines as one line that cannot steer the terminal: control
// characters (C0, DEL and the C1 range in UTF-8) become '?'.
std::string printable(const std::string& raw) {
    // Making the text valid UTF-8 comes first: the loop below relies on a lead byte being followed
    // by its own continuation bytes.
    const std::string text = LineInput::toValidUTF8(raw);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            out += '?';
            // Line breaks, tabs and the escape byte fall under this too. An escape byte followed
            // by "[2J" is printed as "?[2J" and clears nothing, and a text with a line break
            // remains one line.
            i++;
        } else if (c < 0x20 || c == 0x7F) {
            out += '?';
        } else {
            out += char(c);
        }
    }
    return out;
}

// The first count code points of a UTF-8 text.
std::string cutToColumns(const std::string& text, int32 count) {
    size_t at = 0;
    for (int32 column = 0; at < text.size(); column++) {
        if (column == count)
            return text.substr(0, at);
        // Steps over the lead byte and then over the continuation bytes (binary 10xxxxxx), so a
        // cut cannot fall inside a character. "aéb" cut to 2 gives "aé", which is three bytes.
        // Callers pass text that has been through printable().
        at++;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            at++;
    }
    return text;
}

bool startsWith(const std::string& text, const char* start) {
    return text.rfind(start, 0) == 0;
}

// Splits at white space only and knows no quotes. That is enough to find the command; handlers
// whose arguments may contain blanks go back to the raw line.
std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream stream(line);
    std::string word;
    while (stream >> word)
        words.push_back(word);
    return words;
}

// Answers a "RequestQuit": the application sets its "result".
class QuitAnswer : public Object {
public:
    bool answered = false;
    // That the property is set at all is the answer; its value is not looked at. requestQuit()
    // reads the flag right after the signal.
    bool setProperty(const CString& name, const Variant& value) override {
        if (name == CString("result")) {
            answered = true;
            return true;
        }
        return Object::setProperty(name, value);
    }
};

}  // namespace

//------------------------------------------------------------------------------------------
// ConsoleFrontEnd
//------------------------------------------------------------------------------------------

ConsoleFrontEnd::ConsoleFrontEnd(FILE* output, bool terminal) : output(output), terminal(terminal) {}

// detach() returns at once when nothing is attached, so an earlier call of it does no harm here.
ConsoleFrontEnd::~ConsoleFrontEnd() {
    detach();
}

void ConsoleFrontEnd::setApplicationController(IUnknown* controller) {
    application = controller ? adopt(queryInterfaceOf<IController>(controller)) : AutoPtr<IController>();
}

void ConsoleFrontEnd::setHostList(DAWNetworkManager* manager) {
    hostList = manager;
}

// A list set through setHostList() wins over the shared instance. The result can still be null,
// which is why the callers test it.
DAWNetworkManager* ConsoleFrontEnd::getHostList() const {
    return hostList ? hostList : DAWNetworkManager::getInstance();
}

void ConsoleFrontEnd::attach() {
    if (attached)
        return;
    attached = true;
    setPanelWindowManager(this);
    if (terminal)
        std::fputs("\x1b[H\x1b[2J", output);
    timer.setWaitsForWork(true);  // what it shows changes only with the loop's work
    // Attaching with the rows hidden leaves the timer off; setRowsShown() starts it later.
    if (rowsShown)
        timer.start(kRedrawPeriod);
}

void ConsoleFrontEnd::setRowsShown(bool shown) {
    if (shown == rowsShown)
        return;
    rowsShown = shown;
    // Forgets what was printed, so the first redraw after a switch brings the heading and the rows
    // in full rather than only the differences from an old state.
    headingShown = false;
    shownRows.clear();
    shownMarkers.clear();
    screen.clear();
    // The timer runs only while both conditions hold. Showing the rows before attach() therefore
    // just sets the flag.
    if (attached && shown)
        timer.start(kRedrawPeriod);
    else
        timer.stop();
}

void ConsoleFrontEnd::setPageReadElsewhere(bool state) {
    pageReadElsewhere = state;
    pageReadPending = state;  // the next redraw shows what is there now, read by the rows
    // The page handed over so far is dropped in both directions of the switch. Until pageRead()
    // brings a new one, collectHostView() reads the page itself.
    sharedPanel = nullptr;
    sharedPage.reset();
    timer.setChanged();
}

void ConsoleFrontEnd::pageRead(Component* panel, const HostPageModel* page) {
    if (!pageReadElsewhere)
        return;
    // The panel is held by reference, not as a bare address. collectHostView() compares addresses
    // to see whether the page belongs to the shown panel, and a freed panel's address could be
    // used again by another one.
    sharedPanel = share(panel);
    // The page is copied, so the caller's model may change or go after the call. Without a panel
    // or a page the older copy is dropped as well, and nothing stale can be shown.
    if (panel && page)
        sharedPage = *page;
    else
        sharedPage.reset();
    pageReadPending = true;
    timer.setChanged();
}

void ConsoleFrontEnd::detach() {
    if (!attached)
        return;
    attached = false;
    timer.stop();
    // Another window manager may have been set since attach(); that one must stay.
    if (getPanelWindowManager() == this)
        setPanelWindowManager(nullptr);
    // One last pass, so that changes since the last timer tick still reach the output. With the
    // rows hidden it returns at once.
    redraw();
}

//------------------------------------------------------------------------------------------
// Windows
//------------------------------------------------------------------------------------------

ConsoleFrontEnd::Window* ConsoleFrontEnd::findWindow(const String& name) {
    for (Window& window : windows)
        if (window.name == name)
            return &window;
    return nullptr;
}

// The window opened last is on top. showCount only rises, so the highest shownOrder among the open
// windows decides, and closing the top one brings back the one shown before it. Null means that no
// window is open.
const ConsoleFrontEnd::Window* ConsoleFrontEnd::topWindow() const {
    const Window* top = nullptr;
    for (const Window& window : windows)
        if (window.open && (!top || window.shownOrder > top->shownOrder))
            top = &window;
    return top;
}

NetworkItem* ConsoleFrontEnd::findItem(const String& name) const {
    DAWNetworkManager* manager = getHostList();
    if (!manager)
        return nullptr;
    NetworkItemCollection& list = manager->getCollection();
    for (int32 i = 0; i < list.countItems(); i++)
        if (NetworkItem* item = list.getItem(i); item && item->getName() == name)
            return item;
    return nullptr;
}

void ConsoleFrontEnd::setWindowOpen(Window& window, bool open) {
    const bool wasOpen = window.open;
    // Must be read before the flag changes: topWindow() looks at open windows only, so a window
    // just closed would no longer be found on top.
    const bool wasTop = wasOpen && topWindow() == &window;
    window.open = open;
    // A window that is already open gets a new number too, which brings it to the front.
    if (open)
        window.shownOrder = ++showCount;
    if (wasTop && !open)
        windowLost(window);
    // Its item follows the window through this parameter.
    if (window.visible)
        window.visible->setValue(Variant(int32(open ? 1 : 0)), false);
}

void ConsoleFrontEnd::windowLost(const Window& window) {
    // The user's "close" is no loss; the windows that the start page closes keep the reason of
    // the one that went away first.
    if (userClosing || (startPageComing && !lostReason.empty()))
        return;
    // Shown on the start page until the user types the next command. The label was stored when the
    // window was created, because the item that it was built from may have left the list by now.
    lostReason = "lost " + (window.label.empty() ? std::string("the host") : window.label) +
                 ": it left the network or stopped answering";
}

bool ConsoleFrontEnd::createWindow(const String& windowName, const CString&, const String&, const CString&,
                                   const String&, const String&, const String&) {
    // A name already known counts as success and keeps the window with its state and parameter, so
    // asking twice makes no second entry.
    if (findWindow(windowName))
        return true;
    auto visible = adopt<IParameter>(new Parameter(MutableCString(windowName, Encoding::kUTF8)));
    if (!visible)
        return false;
    // From here on, changes of the parameter arrive in paramChanged(), which opens or closes the
    // window. That is how code outside controls it without knowing this class.
    visible->connect(this, 0);
    // The window starts closed with order 0 and counts for topWindow() only once it has been
    // shown. The host's label is read now, while the list can still tell it.
    windows.push_back({windowName, false, 0, hostLabel(windowName), visible, nullptr});
    return true;
}

void ConsoleFrontEnd::setWindowReadiness(const String& windowName, IPanelReadiness* readiness) {
    if (Window* window = findWindow(windowName))
        window->readiness = share(readiness);
}

IParameter* ConsoleFrontEnd::getWindowParameter(const String& windowName) {
    Window* window = findWindow(windowName);
    return window ? window->visible.get() : nullptr;
}

bool ConsoleFrontEnd::paramChanged(IParameter* parameter) {
    // The parameter is recognised by its address. One that belongs to no window gives false.
    for (const Window& window : windows)
        if (window.visible.get() == parameter) {
            Variant value;
            parameter->getValue(value);
            // Showing or closing may add or remove windows, which can leave the loop's reference
            // dangling. Hence the copy of the name, and the return directly after the call instead
            // of a further round.
            const String name = window.name;  // the list may change
            if (value.asInt() != 0) {
                showWindow(name);
            } else {
                // Closed from outside as by the user: no loss to report.
                userClosing = true;
                closeWindow(name);
                userClosing = false;
            }
            return true;
        }
    return false;
}

bool ConsoleFrontEnd::isWindowOpen(const String& windowName) {
    const Window* window = findWindow(windowName);
    return window && window->open;
}

void ConsoleFrontEnd::showWindow(const String& windowName) {
    if (Window* window = findWindow(windowName))
        setWindowOpen(*window, true);
}

// The order matters: once the new window is open the old one is no longer on top, so closing it
// does not count as a lost host. Closed first, it would leave a false reason on the start page.
void ConsoleFrontEnd::replaceWindow(const String& oldWindow, const String& newWindow) {
    if (Window* window = findWindow(newWindow))
        setWindowOpen(*window, true);
    if (Window* window = findWindow(oldWindow))
        setWindowOpen(*window, false);
}

void ConsoleFrontEnd::closeWindow(const String& windowName) {
    if (Window* window = findWindow(windowName))
        setWindowOpen(*window, false);
}

void ConsoleFrontEnd::destroyWindow(const String& windowName) {
    // The loss is noted before the entry is erased, since its label is needed for the text. A
    // window that was closed or covered goes silently.
    if (Window* window = findWindow(windowName); window && window->open && topWindow() == window)
        windowLost(*window);
    std::erase_if(windows, [&](const Window& window) { return window.name == windowName; });
}

void ConsoleFrontEnd::openWindowClass(const CString& windowClass) {
    // The start page lies beneath every host window: it comes on top when they close.
    if (windowClass != CString("StartPage"))
        return;
    // The names are collected first, because closing windows while walking the list could change
    // it underfoot.
    std::vector<String> open;
    for (const Window& window : windows)
        if (window.open)
            open.push_back(window.name);
    // Tells windowLost() to keep the first reason. If A lies under B and B is closed first, A
    // comes on top and is closed next; without the flag its name would replace that of B, the host
    // the user was looking at.
    startPageComing = true;
    for (const String& name : open)
        closeWindow(name);
    startPageComing = false;
}

// Null in several cases: no open window, no item of that name in the list, an item without a
// control panel, or a panel not yet made. All of them are treated as "no host is open", even
// though a window may be open.
Component* ConsoleFrontEnd::getShownPanel() const {
    const Window* top = topWindow();
    auto* item = top ? dynamic_cast<ControlPanelItem*>(findItem(top->name)) : nullptr;
    return item ? nativeCast<Component>(item->getPanel()) : nullptr;
}

UniversalComponent* ConsoleFrontEnd::shownTree() const {
    return dynamic_cast<UniversalComponent*>(getShownPanel());
}

IParameter* ConsoleFrontEnd::findPanelParameter(const std::string& path) const {
    Component* panel = getShownPanel();
    return panel ? findPageParameter(*panel, path) : nullptr;
}

// Gives for example "host Studio 2.1 at desk", without the "at" part when no address is known. It
// is empty when the list has no such item or the item has no description; heading() then tries
// again at a later redraw.
std::string ConsoleFrontEnd::hostLabel(const String& windowName) const {
    NetworkItem* item = findItem(windowName);
    ServerDescription* description = item ? item->getDescription() : nullptr;
    if (!description)
        return std::string();
    std::string label = "host " + utf8Text(description->name) + " " + utf8Text(description->version);
    const std::string address = utf8Text(item->getHostText());
    if (!address.empty())
        label += " at " + address;
    return label;
}

std::string ConsoleFrontEnd::heading() const {
    const Window* top = topWindow();
    // The same test as in collectRows(), so the heading and the rows agree: a window that is open
    // without a panel shows the start page in both.
    if (!top || !getShownPanel())
        return kStartPageHeading;
    return top->label.empty() ? hostLabel(top->name) : top->label;
}

//------------------------------------------------------------------------------------------
// Rows
//------------------------------------------------------------------------------------------

std::vector<ConsoleFrontEnd::Row> ConsoleFrontEnd::collectRows() {
    // This form turns the markers into rows as well. The other one hands them over as they are, so
    // that the drawing code makes rows only for the markers it needs.
    std::vector<Row> rows;
    if (Component* panel = getShownPanel())
        collectHostView(rows, *panel, nullptr);
    else
        collectStartPage(rows);
    return rows;
}

std::vector<ConsoleFrontEnd::Row> ConsoleFrontEnd::collectRows(MarkerRows& markers) {
    std::vector<Row> rows;
    // The start page does not touch markers, so without this a caller's old ones would be drawn
    // under it.
    markers.clear();
    if (Component* panel = getShownPanel())
        collectHostView(rows, *panel, &markers);
    else
        collectStartPage(rows);
    return rows;
}

ConsoleFrontEnd::Row ConsoleFrontEnd::markerRow(size_t index, const MarkerRow& marker) {
    // Counts the rows built, which shows how much work a redraw does on a long marker list. The
    // index counts from 0, the name from 1: index 0 is "marker 1".
    markerRowsMade++;
    return {"marker " + std::to_string(index + 1), marker.text.empty() ? marker.start : marker.start + " " + marker.text};
}

void ConsoleFrontEnd::collectStartPage(std::vector<Row>& rows) {
    const StartPageModel page = readStartPage(getHostList(), lostReason);
    if (!page.hasList) {
        rows.push_back({"hosts", "no host list"});
        return;
    }
    for (size_t i = 0; i < page.hosts.size(); i++) {
        const HostRow& host = page.hosts[i];
        // The key carries the number that "open N" takes. When only the state of a host changes
        // its key stays the same, and drawLines() prints that one row again.
        rows.push_back({"host " + std::to_string(host.number),
                        host.name + " | " + host.version + " | " + host.hostText + " | " + syncStateText(host.syncState) +
                            (page.refusalOf(host.number).empty() ? "" : ": " + page.refusalOf(host.number))});
    }
    if (page.hosts.empty())
        rows.push_back({"hosts", "none found"});
    if (!page.error.empty())
        rows.push_back({"network error", page.error});
}

void ConsoleFrontEnd::collectHostView(std::vector<Row>& rows, Component& panel, MarkerRows* markers) {
    // A page read elsewhere is used only for the very panel on show. Right after a change of host
    // the shared page may still be that of the old one, and then the panel is read here and
    // counted in pageReads.
    const bool shared = pageReadElsewhere && sharedPage && sharedPanel.get() == &panel;
    if (!shared)
        pageReads++;
    HostPageModel read;
    // Both branches yield an object that outlives the expression, the shared page or read, so page
    // refers to it and no further copy is made. read has to be declared outside for that reason.
    const HostPageModel& page = shared ? *sharedPage : (read = readHostPage(panel, getHostList()));
    rows.push_back({"title", page.title});
    if (!page.connection.empty())
        rows.push_back({"connection", page.connection});
    rows.push_back({"tempo", page.tempo + " " + page.signatureNumerator + "/" + page.signatureDenominator});
    rows.push_back({"transport", std::string(page.playing ? "playing" : "stopped") + (page.recording ? ", recording" : "")});
    rows.push_back({"position", page.primaryPosition + " | " + page.secondaryPosition});
    for (const ChannelStrip& channel : page.channels) {
        std::string text = channel.label;
        text += " | vol " + channel.volumeText;
        text += " | pan " + channel.panText;
        text += channel.mute ? " | M" : " | -";
        text += channel.solo ? " S" : " -";
        text += " | " + meterBar(channel.level);
        // The key begins with the group, as in "channel/" and a name. fitRows() recognises channel
        // rows by that beginning, so a new group of channels needs its prefix there too. The text
        // holds label, volume, pan, the mute and solo marks and the meter: mute without solo reads
        // "M -".
        rows.push_back({channel.group + "/" + channel.name, text});
    }
    if (page.hasInspector)
        rows.push_back({"inspector", page.inspectedPath.empty() ? std::string("none") : page.inspectedLabel});
    if (page.dialog.active) {
        rows.push_back({"dialog", page.dialog.title.empty() ? page.dialog.text
                                                            : page.dialog.title + ": " + page.dialog.text});
        // The numbers are the places of the buttons, not a count of those filled. With the second
        // one empty the row reads "1 Yes  3 Cancel", and "answer 3" pushes the right one.
        std::string buttons;
        for (int32 i = 0; i < 3; i++)
            if (!page.dialog.buttons[i].empty())
                buttons +=
                    (buttons.empty() ? "" : "  ") + std::to_string(i + 1) + " " + page.dialog.buttons[i];
        rows.push_back({"buttons", buttons});
    }
    if (page.progress)
        rows.push_back({"progress", "busy"});
    if (const std::string lastNote = readLastNote(panel); !lastNote.empty())
        rows.push_back({"last note", lastNote});
    if (!page.lyricLine.empty())
        rows.push_back({"lyrics", page.lyricLine});
    // The show: where the host is, as it reports it.
    // Only the rows shown are read: a redraw reads no other item's or section's parameters.
    Tessaly::ShowPlace show;
    Tessaly::readShowPlace(show, &panel);
    if (show.present) {
        rows.push_back({"show", show.item ? Tessaly::formatSetListRow(*show.item) : std::string("no current item")});
        std::string text =
            show.section ? std::to_string(show.section->number) + " " + show.section->title : std::string("none");
        for (const Tessaly::SectionRow& row : show.jumpTargets)
            text += " | jump target " + std::to_string(row.number) + " " + row.title;
        rows.push_back({"section", text});
    }
    // Three ways out: a single "none" row, the markers handed to the caller, or one row for each.
    // They come last, so that a screen too small for everything loses markers and not the
    // transport or the dialog.
    if (page.markers.empty())
        rows.push_back({"markers", "none"});
    else if (markers)
        *markers = page.markers;
    else
        for (size_t i = 0; i < page.markers.size(); i++)
            rows.push_back(markerRow(i, page.markers[i]));
}

//------------------------------------------------------------------------------------------
// Drawing
//------------------------------------------------------------------------------------------

int32 ConsoleFrontEnd::redraw() {
    // Returns before a refused host is looked at, so with the rows hidden nothing is read, closed
    // or printed.
    if (!rowsShown)
        return 0;
    // Must come first, since it may close the window on top; what is read below then already
    // describes the start page with the reason.
    leaveRefusedHost();
    // Every change of the window on top prints its heading, also between hosts that read alike.
    const Window* top = getShownPanel() ? topWindow() : nullptr;
    const String now = top ? top->name : String();
    // The name of the window is compared, not its heading. On the start page the name is empty, so
    // going there from a host counts as a change too.
    const bool newWindow = !headingShown || now != shownWindow;
    MarkerRows markers;
    std::vector<Row> rows = collectRows(markers);
    pageReadPending = false;
    const int32 printed = terminal ? drawScreen(rows, markers) : drawLines(rows, markers, newWindow);
    // The shown state is stored only after drawing, because drawLines() compares the new rows with
    // these fields.
    shownWindow = now;
    headingShown = true;
    shownRows = std::move(rows);
    shownMarkers = markers;
    if (printed > 0) {
        redraws++;
        std::fflush(output);
    }
    return printed;
}

int32 ConsoleFrontEnd::drawLines(const std::vector<Row>& rows, const MarkerRows& markers, bool newWindow) {
    int32 printed = 0;
    if (newWindow) {
        printLine("== " + heading() + " ==");
        // With nothing remembered, each row of the new window counts as changed and is printed.
        // Otherwise a row that reads the same on both hosts would be missing under the new
        // heading.
        shownRows.clear();
        shownMarkers.clear();
    }
    const auto print = [&](const Row& row) {
        printLine(row.key + ": " + row.text);
        printed++;
    };
    for (const Row& row : rows) {
        // Rows are matched by key and not by place, so a row that appears in the middle does not
        // cause those after it to be printed again.
        auto before = std::find_if(shownRows.begin(), shownRows.end(), [&](const Row& r) { return r.key == row.key; });
        if (before == shownRows.end() || before->text != row.text)
            print(row);
    }
    // The quick comparison spares the walk in the usual case of an unchanged list. Otherwise a row
    // is made only for a marker that is new or differs from the one shown at its place.
    if (!markers.isSame(shownMarkers))
        for (size_t i = 0; i < markers.size(); i++)
            if (i >= shownMarkers.size() || !(shownMarkers[i] == markers[i]))
                print(markerRow(i, markers[i]));
    // Output that only grows cannot take a line back, so a row that has gone is reported once as
    // "-".
    for (const Row& row : shownRows)
        if (std::none_of(rows.begin(), rows.end(), [&](const Row& r) { return r.key == row.key; }))
            print({row.key, "-"});
    // If five markers were shown and three are left, "marker 4: -" and "marker 5: -" follow.
    for (size_t i = markers.size(); i < shownMarkers.size(); i++)
        print({"marker " + std::to_string(i + 1), "-"});
    return printed;
}

ConsoleFrontEnd::ScreenSize ConsoleFrontEnd::readScreenSize() const {
    // Read at every pass: a resize (SIGWINCH) shows at the next redraw.
    ScreenSize size;
    winsize window{};
    // When the output is no terminal or reports a size of zero, the defaults of ScreenSize stay.
    if (::ioctl(::fileno(output), TIOCGWINSZ, &window) == 0 && window.ws_row > 0 && window.ws_col > 0) {
        size.rows = window.ws_row;
        size.columns = window.ws_col;
    }
    // The heading, a row, the reply, the input line and the line below it at the least.
    size.rows = std::max(size.rows, 5);
    size.columns = std::max(size.columns, 10);
    return size;
}

std::vector<ConsoleFrontEnd::Row> ConsoleFrontEnd::fitRows(std::vector<Row> rows, size_t count, size_t moreMarkers) {
    // Each group in turn gives up its last rows for one line that counts them.
    // The channel rows of any view (the main bus that ends them stays), then the markers.
    struct Group {
        const char* prefixes[3];
        const char* key;
        const char* what;
    };
    static const Group kGroups[] = {{{"channel/", "input/", "sub/"}, "channels", "more channels: get PATH reads them"},
                                    {{"marker ", nullptr, nullptr}, "markers", "more markers"}};
    for (const Group& group : kGroups) {
        // Tested before each group, so the markers are touched only if folding the channels was
        // not enough.
        if (rows.size() <= count)
            return rows;
        const auto member = [&](const Row& row) {
            return std::any_of(std::begin(group.prefixes), std::end(group.prefixes),
                               [&](const char* prefix) { return prefix && startsWith(row.key, prefix); });
        };
        // A group is the first unbroken run of rows with its prefixes. If there is none, first and
        // last both stand at the end and members is 0.
        auto first = std::find_if(rows.begin(), rows.end(), member);
        auto last = std::find_if(first, rows.end(), [&](const Row& r) { return !member(r); });
        const size_t members = size_t(last - first);
        // Replacing one row by one counting line would gain nothing and lose its text.
        if (members < 2)
            continue;
        // The counting line takes a place itself, hence the extra 1. With 30 rows for 20 places
        // and 16 channels, 11 go and one line comes: 30 - 11 + 1 = 20. A group that is too small
        // gives up all its rows, and the next step has to find the rest.
        const size_t cut = std::min(members, rows.size() - count + 1);
        // Markers for which no row was made are added to the marker line. The exchange sets them
        // to 0, so the last step below does not count them a second time.
        const size_t more = &group == &kGroups[1] ? std::exchange(moreMarkers, 0) : 0;
        rows.erase(last - std::ptrdiff_t(cut), last);
        rows.insert(first + std::ptrdiff_t(members - cut), {group.key, std::to_string(cut + more) + " " + group.what});
    }
    // Both groups were not enough: the end of the list is cut and counted in the same way.
    // drawScreen() passes a count of at least 1, so count - 1 does not wrap around.
    if (rows.size() > count) {
        const size_t cut = rows.size() - count + 1;
        rows.resize(count - 1);
        rows.push_back({"rows", std::to_string(cut + moreMarkers) + " more not shown"});
    }
    return rows;
}

int32 ConsoleFrontEnd::drawScreen(const std::vector<Row>& rows, const MarkerRows& markers) {
    const ScreenSize size = readScreenSize();
    // An empty screen stands for "nothing drawn yet" and is handled like a new size: the terminal
    // is wiped and the remembered lines are dropped, which makes the comparison below draw every
    // line that has text.
    if (!(size == screenSize) || screen.empty()) {
        std::fputs("\x1b[H\x1b[2J", output);  // a new size: everything anew
        screen.clear();
        screenSize = size;
    }
    // Lines 1 .. rows - 3: the heading and the window; rows - 2: the reply; rows - 1: the
    // input; the last line takes the line end that the terminal echoes.
    const size_t windowLines = size_t(size.rows - 3);
    std::vector<std::string> lines;
    lines.push_back(printable("Tessaly Remote: " + heading() + "   (type \"help\")"));
    // Rows are made only of the markers that can show; the others are counted.
    std::vector<Row> all = rows;
    // One more than the places below the heading. So if markers were left out, the rows made are
    // already too many even with the channels folded, and fitRows() is certain to print a line
    // that counts the missing ones.
    const size_t madeMarkers = std::min(markers.size(), windowLines);
    for (size_t i = 0; i < madeMarkers; i++)
        all.push_back(markerRow(i, markers[i]));
    for (const Row& row : fitRows(std::move(all), windowLines - 1, markers.size() - madeMarkers))
        lines.push_back(printable(row.key + ": " + row.text));
    // Filled up with empty lines, so that a line which had text before and has none now is
    // compared and wiped.
    lines.resize(windowLines);
    std::string changes;
    int32 printed = 0;
    for (size_t i = 0; i < windowLines; i++) {
        std::string& line = lines[i];
        // A longer line would wrap onto the next one, and the remembered lines would no longer
        // match what is on the terminal.
        line = cutToColumns(line, size.columns);
        // Only lines that differ are sent, which avoids flicker. Without a remembered line the
        // terminal has just been cleared, so an empty line needs nothing.
        if (i < screen.size() ? screen[i] == line : line.empty())
            continue;
        changes += "\x1b[" + std::to_string(i + 1) + ";1H\x1b[2K" + line;
        printed++;
    }
    // Read before the new lines are stored. A full draw has also wiped the reply and the input, so
    // both are put back. In a partial one the cursor is saved and restored around the changes (ESC
    // 7 and ESC 8), and what the user is typing stays in place.
    const bool first = screen.empty();
    screen = std::move(lines);
    if (first) {
        std::fputs(changes.c_str(), output);
        if (!lastReply.empty())
            std::fprintf(output, "\x1b[%d;1H\x1b[2K%s", size.rows - 2, cutToColumns(lastReply, size.columns).c_str());
        placeInput();
    } else if (printed > 0) {
        // The cursor goes back to where the user types.
        std::fputs(("\x1b" "7" + changes + "\x1b" "8").c_str(), output);
    }
    return printed;
}

void ConsoleFrontEnd::placeInput() {
    // The input line and the one below it, where the terminal echoes the line end, emptied.
    const int32 rows = screenSize.rows;
    // The last line is wiped first and the input line second, so the cursor is left at the start
    // of the input line. screenSize must have been read before; reply() sees to that when nothing
    // has been drawn yet.
    std::fprintf(output, "\x1b[%d;1H\x1b[2K\x1b[%d;1H\x1b[2K", rows, rows - 1);
}

void ConsoleFrontEnd::printLine(const std::string& text) {
    std::fputs(printable(text).c_str(), output);
    std::fputc('\n', output);
}

void ConsoleFrontEnd::reply(const std::string& text) {
    if (terminal) {  // on the reply line below the window
        // A reply can come before the first redraw, or while the rows are hidden; the stored size
        // is then missing or old.
        if (screen.empty())
            screenSize = readScreenSize();
        // Kept uncut, so that a full redraw can write it again in the new width.
        lastReply = printable(text);
        std::fprintf(output, "\x1b[%d;1H\x1b[2K%s", screenSize.rows - 2,
                     cutToColumns(lastReply, screenSize.columns).c_str());
        placeInput();
    } else {
        printLine(text);
    }
    // Without it a reply could stay in the buffer until the next redraw that prints something.
    std::fflush(output);
}

void ConsoleFrontEnd::error(const std::string& text) {
    reply("error: " + text);
}

void ConsoleFrontEnd::ask(const std::string& text, std::function<void(bool yes)> answered) {
    // There is one question at a time: a new one replaces a waiting one, whose handler is then
    // dropped without a call. The function returns at once, and the handler runs later from
    // interpretLine().
    question = Question{text, std::move(answered)};
    reply(text + " (yes/no)");
}

void ConsoleFrontEnd::progress(const std::string& text) {
    // Progress may be reported far more often than its text changes. Equal texts are dropped, so a
    // log gets one line per change and a terminal is not rewritten for nothing.
    if (text == lastProgress)
        return;
    lastProgress = text;
    if (terminal || !text.empty())
        reply(text);
}

//------------------------------------------------------------------------------------------
// Commands
//------------------------------------------------------------------------------------------

const ConsoleFrontEnd::Command ConsoleFrontEnd::kCommands[] = {
    {"quit", &ConsoleFrontEnd::quit},
    {"exit", &ConsoleFrontEnd::quit},
    {"help", &ConsoleFrontEnd::help},
    {"open", &ConsoleFrontEnd::openHost},
    {"demo", &ConsoleFrontEnd::openDemo},
    {"rescan", &ConsoleFrontEnd::rescan},
    {"get", &ConsoleFrontEnd::getValue},
    {"set", &ConsoleFrontEnd::setValue},
    {"play", &ConsoleFrontEnd::play},
    {"stop", &ConsoleFrontEnd::stop},
    {"close", &ConsoleFrontEnd::closeHost},
    {"answer", &ConsoleFrontEnd::answerDialog},
    {"mixer", &ConsoleFrontEnd::chooseMixer},
    {"focus", &ConsoleFrontEnd::focusStrip},
    {"note", &ConsoleFrontEnd::playNoteCommand},
    {"pad", &ConsoleFrontEnd::playPadCommand},
    {"luminance", &ConsoleFrontEnd::setLuminance},
    {"commands", &ConsoleFrontEnd::listCommandBar},
    {"command", &ConsoleFrontEnd::sendHostCommand},
    {"marker", &ConsoleFrontEnd::chooseMarker},
    {"lyrics", &ConsoleFrontEnd::listLyrics},
    // The show
    {"show", &ConsoleFrontEnd::showSummary},
    {"setlist", &ConsoleFrontEnd::listSetList},
    {"item", &ConsoleFrontEnd::selectShowItem},
    {"section", &ConsoleFrontEnd::selectShowSection},
    {"player", &ConsoleFrontEnd::showPlayer},
    {"macro", &ConsoleFrontEnd::setShowMacro},
    // The arranger and the players' patches
    {"arranger", &ConsoleFrontEnd::listArranger},
    {"patch", &ConsoleFrontEnd::selectPatch},
    // Files
    {"files", &ConsoleFrontEnd::listFiles},
    {"cd", &ConsoleFrontEnd::changeFolder},
    {"find", &ConsoleFrontEnd::findFiles},
    {"info", &ConsoleFrontEnd::showFileInfo},
    {"mkdir", &ConsoleFrontEnd::makeFolder},
    {"rename", &ConsoleFrontEnd::renameFile},
    {"copy", &ConsoleFrontEnd::copyFiles},
    {"move", &ConsoleFrontEnd::moveFiles},
    {"delete", &ConsoleFrontEnd::deleteFiles},
};

void ConsoleFrontEnd::interpretLine(const std::string& line) {
    const std::vector<std::string> words = splitWords(line);
    if (question && !words.empty()) {
        lostReason.clear();
        // Only a line of a single word can answer. "yes please" leaves answer empty and brings the
        // question again, so a command typed by mistake does not confirm a delete. An empty line
        // is ignored and the question stays.
        std::string answer = words.size() == 1 ? words[0] : std::string();
        std::transform(answer.begin(), answer.end(), answer.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (answer == "yes" || answer == "y" || answer == "no" || answer == "n") {
            // The answer may ask the next question.
            const std::function<void(bool)> answered = std::move(question->answered);
            // The handler is moved out and the question cleared before the call. The handler may
            // call ask() itself, as a delete does for refused items; a reset after the call would
            // throw that new question away.
            question.reset();
            answered(answer[0] == 'y');
        } else if (words.size() == 1 && (words[0] == "quit" || words[0] == "exit")) {
            // Ending the program answers "no" to what it asked: nothing is done, then it ends.
            const std::function<void(bool)> answered = std::move(question->answered);
            question.reset();
            answered(false);
            // With the question gone the same line now runs as an ordinary command and reaches
            // quit().
            interpretLine(line);
        } else {
            error("please answer yes or no");
            reply(question->text + " (yes/no)");
        }
    } else if (!words.empty()) {
        lostReason.clear();  // the user acts: the reason has been seen
        // The built-in table is searched first and wins over an added command of the same name.
        // The comparison is exact: "Play" is not "play".
        const auto* command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                           [&](const Command& c) { return words[0] == c.name; });
        const auto added = std::find_if(addedCommands.begin(), addedCommands.end(),
                                        [&](const AddedCommand& c) { return words[0] == c.name; });
        if (command != std::end(kCommands))
            (this->*command->run)(words, line);
        else if (added != addedCommands.end())
            added->run(*this, words, line);
        else
            error("unknown command \"" + words[0] + "\" (try \"help\")");
    }
    if (terminal) {
        // Done for empty lines as well, since the terminal has echoed their line end too and the
        // cursor has left the input line.
        placeInput();  // the typed line and its echoed end go
        std::fflush(output);
    }
}

void ConsoleFrontEnd::lineDropped(size_t limit) {
    lostReason.clear();
    error("input line longer than " + std::to_string(limit) + " bytes: ignored");
}

void ConsoleFrontEnd::quit(const std::vector<std::string>&, const std::string&) {
    requestQuit();
}

void ConsoleFrontEnd::help(const std::vector<std::string>&, const std::string&) {
    std::string commands =
        "commands: open N, demo, rescan, get PATH, set PATH VALUE, play, stop, answer N, "
        "mixer [inputs|channels|outputs], focus N, note PITCH [VELOCITY], pad N, close, "
        "luminance dark|light|sync, commands, command CATEGORY NAME, marker [N], lyrics, "
        "show, setlist, item N, section N [now], player N, macro N VALUE, arranger, patch PLAYER N, "
        "files [PATH], cd [PATH], find TERMS, info NAME, mkdir NAME, rename OLD NEW, copy A... DEST, "
        "move A... DEST, delete A...";
    for (const AddedCommand& added : addedCommands)
        commands += ", " + added.usage;
    reply(commands + ", help, quit");
}

void ConsoleFrontEnd::addCommand(const std::string& name, const std::string& usage, CommandHandler run) {
    // Names are not checked for duplicates. Of two added commands with one name the first is
    // found, although help() lists both.
    addedCommands.push_back({name, usage, std::move(run)});
}

void ConsoleFrontEnd::requestQuit() {
    auto answer = adopt(new QuitAnswer);
    SignalSource(CString("Quorix.Application")).signal(Message("RequestQuit", Variant(answer->asObject())));
    // The signal comes first and gives the application the chance to handle the quit itself. Only
    // if nobody has set "result" by the time it returns is the event loop ended here.
    if (!answer->answered)
        GetEventLoop()->quitEventLoop(0);
}

// "open N" opens the host listed as host N, "open NAME" the one host of that name (its
// machine's name with or without its address, its own name, or its name and version as the
// row shows them).
void ConsoleFrontEnd::openHost(const std::vector<std::string>& words, const std::string& line) {
    DAWNetworkManager* manager = getHostList();
    if (!manager) {
        error("no host list");
        return;
    }
    const StartPageModel page = readStartPage(manager, std::string());
    if (page.hosts.empty()) {
        error("no host to open");
        return;
    }
    if (words.size() < 2) {
        error("usage: open N or open NAME (N a host's number)");
        return;
    }
    // Taken from the raw line so that a host's name may contain several blanks in a row. The usage
    // check above ensures that a second word exists.
    std::string wanted = line.substr(line.find(words[0]) + words[0].size());
    wanted.erase(0, wanted.find_first_not_of(" \t"));
    wanted.erase(wanted.find_last_not_of(" \t\r\n") + 1);
    std::vector<size_t> found;
    // A single word of at most nine digits is a number; anything else, also a longer run of
    // digits, is compared as a name. The number is compared as text, so "02" does not open host 2.
    const bool isNumber = words.size() == 2 && words[1].size() <= 9 &&
                          words[1].find_first_not_of("0123456789") == std::string::npos;
    for (size_t i = 0; i < page.hosts.size(); i++) {
        const HostRow& host = page.hosts[i];
        if (isNumber ? std::to_string(host.number) == words[1]
                     : wanted == host.hostText || host.hostText.starts_with(wanted + " (") || wanted == host.name ||
                           wanted == host.name + " " + host.version)
            found.push_back(i);
    }
    if (found.empty()) {
        error(isNumber ? "no host " + words[1] + " is listed" : "no host named \"" + wanted + "\" is listed");
        return;
    }
    // Two machines may carry the same name. Instead of taking the first, the reply lists their
    // numbers, for example "(1, 3)", and nothing is opened.
    if (found.size() > 1) {
        std::string numbers;
        for (size_t i : found)
            numbers += (numbers.empty() ? "" : ", ") + std::to_string(page.hosts[i].number);
        error(std::to_string(found.size()) + " hosts are named \"" + wanted + "\": open one by its number (" + numbers + ")");
        return;
    }
    NetworkItemCollection& list = manager->getCollection();
    // openItem() takes a place among the visible items, which need not be the host's number. Each
    // place is therefore resolved to its item, and the item's list number is compared with the one
    // found.
    const int32 count = list.updateVisibleItems();
    for (int32 i = 0; i < count; i++)
        if (NetworkItem* item = list.resolve({nullptr, i}); item && item->getListNumber() == page.hosts[found[0]].number)
            list.openItem({nullptr, i});
}

void ConsoleFrontEnd::openDemo(const std::vector<std::string>&, const std::string&) {
    DAWNetworkManager* manager = getHostList();
    IParameter* button = manager ? manager->findParameter("openDemo") : nullptr;
    const bool listed = manager && manager->findDemoItem();
    // button is set only when there is a manager, so the second half of the test can use manager
    // directly. A demo host that is expected but not listed yet is accepted too.
    if (!button || !(listed || manager->isDemoExpected())) {
        error("no demo host");
        return;
    }
    if (!listed)
        reply("the demo host opens once it is listed");
    Variant value;
    // The value is flipped between 0 and 1. Writing a fixed 1 would be no change the second time
    // and open nothing.
    button->getValue(value);
    button->setValue(Variant(int32(value.asInt() != 0 ? 0 : 1)), true);  // any change opens it
}

void ConsoleFrontEnd::rescan(const std::vector<std::string>&, const std::string&) {
    DAWNetworkManager* manager = getHostList();
    if (!manager) {
        error("no host list");
        return;
    }
    manager->interpretCommand(CommandMsg("Network", "Rescan All"));
}

IParameter* ConsoleFrontEnd::typedParameter(const std::vector<std::string>& words, bool withValue) {
    // "set" needs at least three words, as its value may contain blanks; "get" takes exactly two.
    // On null the reason has already been printed, so callers just return.
    if (withValue ? words.size() < 3 : words.size() != 2) {
        error(withValue ? "usage: set PATH VALUE" : "usage: get PATH");
        return nullptr;
    }
    if (!getShownPanel()) {
        error("no host is open");
        return nullptr;
    }
    const PageParameterLookup found = lookUpPageParameter(*getShownPanel(), words[1]);
    if (!found.parameter)
        error(found.refusal);
    return found.parameter;
}

void ConsoleFrontEnd::getValue(const std::vector<std::string>& words, const std::string&) {
    if (IParameter* parameter = typedParameter(words, false))
        reply(words[1] + " = " + parameterText(parameter));
}

void ConsoleFrontEnd::setValue(const std::vector<std::string>& words, const std::string& line) {
    IParameter* parameter = typedParameter(words, true);
    if (!parameter)
        return;
    // What the host never hears of, or may not take from a remote, is not changed here either.
    const char* refusal = parameter->isFlag(ParamFlags::kReadOnly) ? "it is read-only"
                          : !parameter->isFlag(ParamFlags::kPublic)
                              ? "it is private to this remote (the host never receives it)"
                          : !parameter->isEnabled() ? "it is disabled"
                                                    : nullptr;
    // The reasons are tried in a fixed order and the first one is told: a parameter that is both
    // read-only and disabled is called read-only.
    if (refusal) {
        error(words[1] + " cannot be changed: " + refusal);
        return;
    }
    // The value is the rest of the line after the path, blanks inside kept.
    size_t at = line.find(words[1], line.find(words[0]) + words[0].size()) + words[1].size();
    // The path was searched for after the command word, so a path that happens to be part of "set"
    // is not found there. From "set a/vol  -3 dB " the value is "-3 dB". A value exists, since
    // typedParameter() asked for three words.
    at = line.find_first_not_of(" \t", at);
    std::string value = line.substr(at);
    value.erase(value.find_last_not_of(" \t\r") + 1);
    // An edit, as a control makes one: the client root holds back the host's echoes of
    // earlier values while it lasts and for a while after it.
    AutoPtr<IParameter> held = share(parameter);
    if (parameter->getType() == ParamType::kToggle) {
        // A switch (mute, solo, ...) reads its state as every switch value the console takes.
        const SwitchText typed = readSwitchText(value);
        // Refused before beginEdit(), so an unreadable word causes no edit at all.
        if (!typed.read) {
            error(switchTextRefusal(value));
            return;
        }
        parameter->beginEdit();
        parameter->setValue(Variant(int32(typed.on ? 1 : 0)), true);
        parameter->endEdit();
        reply(words[1] + " = " + parameterText(parameter));
        return;
    }
    parameter->beginEdit();
    const ParamTextResult result = parameter->fromString(String::fromUTF8(value.c_str()), true);
    // Ended before the result is examined, so that a refused text does not leave the edit open.
    parameter->endEdit();
    if (!result.ok()) {
        error(utf8Text(result.getMessage()));
        return;
    }
    // The text is read back from the parameter and may differ from what was typed, for instance
    // after rounding or a limit.
    reply(words[1] + " = " + parameterText(parameter));
}

void ConsoleFrontEnd::play(const std::vector<std::string>&, const std::string&) {
    transport("start");
}

void ConsoleFrontEnd::stop(const std::vector<std::string>&, const std::string&) {
    transport("stop");
}

void ConsoleFrontEnd::transport(const char* name) {
    if (!getShownPanel()) {
        error("no host is open");
        return;
    }
    // A missing tree, transport component or parameter all end as null here and give the same
    // error.
    IParameter* parameter = parameterOf(childComponent(shownTree(), "transport"), name);
    if (!parameter) {
        error(std::string("the host has no transport/") + name);
        return;
    }
    parameter->setValue(Variant(int32(1)), true);
}

void ConsoleFrontEnd::answerDialog(const std::vector<std::string>& words, const std::string&) {
    // The digits are those of the "buttons" row and count from 1, while pushDialogButton() counts
    // from 0: "answer 2" pushes index 1.
    if (words.size() != 2 || words[1].size() != 1 || words[1][0] < '1' || words[1][0] > '3') {
        error("usage: answer N");
        return;
    }
    Component* panel = getShownPanel();
    if (!panel) {
        error("no host is open");
        return;
    }
    const DialogAnswerError result = pushDialogButton(*panel, words[1][0] - '1');
    if (result.failed())
        error(result.message);
}

void ConsoleFrontEnd::playNoteCommand(const std::vector<std::string>& words, const std::string&) {
    if (words.size() < 2 || words.size() > 3) {
        error("usage: note PITCH [VELOCITY] (PITCH 0 to 127 or a name like C3, VELOCITY 1 to 127)");
        return;
    }
    int32 pitch = 0;
    float velocity = -1.f;  // the keyboard's
    NoteError result = readPitch(words[1], pitch);
    // The velocity is read only after a good pitch, so the message is about the first wrong word.
    // Both are checked before the panel, and a typing mistake is told even without an open host.
    if (!result.failed() && words.size() == 3)
        result = readVelocity(words[2], velocity);
    if (result.failed()) {
        error(result.message);
        return;
    }
    Component* panel = getShownPanel();
    if (!panel) {
        error("no host is open");
        return;
    }
    result = playNote(*panel, pitch, velocity);
    if (result.failed())
        error(result.message);
}

void ConsoleFrontEnd::playPadCommand(const std::vector<std::string>& words, const std::string&) {
    int32 pad = 0;
    // The order of the tests matters: at most two characters, digits only, and only then
    // std::stoi, which would throw on text that is no number. The value is stored within the
    // condition for use below.
    if (words.size() != 2 || words[1].empty() || words[1].size() > 2 ||
        words[1].find_first_not_of("0123456789") != std::string::npos ||
        (pad = std::stoi(words[1])) < 1 || pad > kMusicInputPads) {
        error("usage: pad N (N from 1 to " + std::to_string(kMusicInputPads) + ")");
        return;
    }
    Component* panel = getShownPanel();
    if (!panel) {
        error("no host is open");
        return;
    }
    const NoteError result = playPad(*panel, pad);
    if (result.failed())
        error(result.message);
}

void ConsoleFrontEnd::chooseMixer(const std::vector<std::string>& words, const std::string&) {
    // -1 stands for "no view" in two cases: no word was typed, which just reports the current
    // view, or the word is unknown, which the next test sorts out by the number of words.
    const int32 view = words.size() == 2 ? findMixerView(words[1]) : -1;
    if (words.size() > 2 || (words.size() == 2 && view < 0)) {
        error("usage: mixer [inputs|channels|outputs]");
        return;
    }
    Component* panel = getShownPanel();
    if (!panel) {
        error("no host is open");
        return;
    }
    if (view >= 0) {
        const MixerError result = chooseMixerView(*panel, view);
        if (result.failed()) {
            error(result.message);
            return;
        }
    }
    // The page is read again after the change, so the reply names the view that the panel really
    // has.
    reply(std::string("mixer: ") + kMixerViews[readHostPage(*panel, getHostList()).mixerView].word);
}

void ConsoleFrontEnd::focusStrip(const std::vector<std::string>& words, const std::string&) {
    Component* panel = getShownPanel();
    if (!panel) {
        error("no host is open");
        return;
    }
    // Read before the number is checked, because the number of channels is its upper limit.
    // Channels count from 1 in the order of the rows on show. The limit of six digits keeps
    // std::stoi within range.
    const HostPageModel page = readHostPage(*panel, getHostList());
    const size_t count = page.channels.size();
    size_t number = 0;
    if (words.size() != 2 || words[1].empty() || words[1].size() > 6 ||
        words[1].find_first_not_of("0123456789") != std::string::npos ||
        (number = size_t(std::stoi(words[1]))) < 1 || number > count) {
        error(count == 0 ? std::string("no channel to focus")
                         : "usage: focus N (N from 1 to " + std::to_string(count) + ")");
        return;
    }
    const MixerError result = focusChannel(*panel, page.channels[number - 1].path());
    if (result.failed()) {
        error(result.message);
        return;
    }
    reply("inspector: " + readHostPage(*panel, getHostList()).inspectedLabel);
}

void ConsoleFrontEnd::closeHost(const std::vector<std::string>&, const std::string&) {
    const Window* top = topWindow();
    auto* item = top ? dynamic_cast<ControlPanelItem*>(findItem(top->name)) : nullptr;
    if (!item || !item->getPanel()) {
        error("no host is open");
        return;
    }
    // Closing may take the item out of the list. The reference keeps it alive until closePanel()
    // has returned.
    AutoPtr<IUnknown> keep = share(item->asUnknown());
    // Marks the close as wanted, so windowLost() does not put a loss on the start page. It is
    // reset directly after the call, or a real loss later would go unreported.
    userClosing = true;
    item->closePanel(true);
    userClosing = false;
}

void ConsoleFrontEnd::leaveRefusedHost() {
    const Window* top = topWindow();
    auto* item = top ? dynamic_cast<ControlPanelItem*>(findItem(top->name)) : nullptr;
    auto* panel = item ? dynamic_cast<ControlPanel*>(nativeCast<Component>(item->getPanel())) : nullptr;
    // Runs at each redraw and does nothing unless the panel has given up and has a text to show. A
    // panel that has given up without one stays open.
    if (!panel || !panel->hasGivenUp() || panel->getRefusal().empty())
        return;
    // The start page tells why the host was left, as it tells why one was lost.
    const std::string reason =
        "left " + (top->label.empty() ? hostLabel(top->name) : top->label) + ": " + panel->getRefusal();
    // The reason was built before this point, as the label and the refusal belong to objects that
    // the close may take away.
    AutoPtr<IUnknown> keep = share(item->asUnknown());
    userClosing = true;
    item->closePanel(true);
    userClosing = false;
    // Set after the close: windowLost() stays silent during it, and the more exact text is put in
    // its place for the start page.
    lostReason = reason;
}

void ConsoleFrontEnd::setLuminance(const std::vector<std::string>& words, const std::string&) {
    static const char* const modes[] = {"dark", "light", "sync"};
    // A wrong number of words and an unknown word both end at std::end, so one test covers them.
    const auto* mode = words.size() == 2 ? std::find(std::begin(modes), std::end(modes), words[1]) : std::end(modes);
    if (mode == std::end(modes)) {
        error("usage: luminance dark|light|sync");
        return;
    }
    IParameter* option = application ? application->findParameter("luminanceOption") : nullptr;
    if (!option) {
        error("the application has no luminance option");
        return;
    }
    // The place in modes is the value sent: dark 0, light 1, sync 2. The order of that table is
    // therefore part of the meaning and must stay as the option expects it.
    option->setValue(Variant(int32(mode - std::begin(modes))), true);
    reply("luminance: " + words[1]);
}

tresult ConsoleFrontEnd::queryInterface(const UID& iid, void** object) {
    // The interface through which the windows' visible parameters report to paramChanged();
    // createWindow() connects this object to them.
    QUORIX_QUERY_INTERFACE(iid, object, IParamObserver)
    return Object::queryInterface(iid, object);
}

tresult ConsoleFrontEnd::RedrawTimer::queryInterface(const UID& iid, void** object) {
    // The timer answers for IIdleTask itself and passes other requests on to the front-end that
    // owns it.
    QUORIX_QUERY_INTERFACE(iid, object, IIdleTask)
    return owner.queryInterface(iid, object);
}

}  // namespace Quorix
