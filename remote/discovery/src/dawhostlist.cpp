/*
 * Builds the list of discovered DAW hosts, filters it by name and version, and opens a host's
 * panel window after a short delay. The manager turns each accepted server description into an
 * item, and the item posts itself a message that does the actual opening, reporting a pending
 * state in the meantime. A request to open the demo, the host running in this same program, can be
 * remembered and carried out when its item is added. Items, in turn, call the manager's static
 * version check for their feature level.
 */
#include "quorix/discovery/dawhostlist.h"

#include "quorix/gui/gui.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"
#include "quorix/object/signals.h"

namespace Quorix {

namespace {

constexpr char kDAWCategory[] = "DAW";
constexpr char kHostName[] = "Tessaly";
constexpr char kOnOpen[] = "onOpen";
constexpr char kActiveItemChanged[] = "activeDAWItemChanged";
constexpr char kStartPage[] = "StartPage";

// Holds the most recently constructed manager, or null before the first one exists; getInstance()
// hands it out without taking a reference.
DAWNetworkManager* instance = nullptr;

// The first and third character of the version as signed bytes (a character outside ASCII
// counts as negative); false for a version that is too short or a name that is not the
// host's.
bool versionDigits(const String& name, const String& version, signed char& first, signed char& third) {
    if (name != String::fromASCII(kHostName) || version.length() < 3)
        return false;
    // The -1 for a non-ASCII character is below every digit, so it fails each threshold the
    // callers test.
    const auto asByte = [](uchar c) { return c < 0x80 ? static_cast<signed char>(c) : static_cast<signed char>(-1); };
    first = asByte(version.at(0));
    third = asByte(version.at(2));
    return true;
}

}  // namespace

//------------------------------------------------------------------------------------------
// DAWNetworkItem
//------------------------------------------------------------------------------------------

DEFINE_CLASS_RECORD(DAWNetworkItem, ControlPanelItem, nullptr, nullptr, false)

DAWNetworkItem::DAWNetworkItem(ServerDescription* d) : ControlPanelItem(d) {
    selected = parameters.addParam("selected", kSelectedTag);
}

// An opening message may still be waiting when the item dies; cancelling it keeps it from being
// delivered to a destroyed observer.
DAWNetworkItem::~DAWNetworkItem() {
    GetSignalHandler()->cancelMessages(asObserver());
}

bool DAWNetworkItem::isSelected() const {
    Variant value;
    if (selected)
        selected->getValue(value);
    return value.asInt() != 0;
}

int32 DAWNetworkItem::getHostVersionLevel() const {
    return description ? DAWNetworkManager::getHostVersionLevel(description->name, description->version) : 0;
}

// Marks the item as selected and pending at once, but leaves the real opening to notify(), which
// handles the message posted here after kOpenDelay. The flag is set before the property signal so
// that listeners reading syncState in response already see the pending value.
void DAWNetworkItem::openWindow() {
    openRequested = true;
    if (selected)
        selected->setValue(Variant(int32(1)), true);
    postMessage(asObserver(), adopt(new Message(kOnOpen)), kOpenDelay);
    signal(Message(Signals::kPropertyChanged));
}

void DAWNetworkItem::notify(ISubject* subject, const IMessage& message) {
    if (isMessageID(message, kOnOpen)) {
        // Opening the window or signalling can run code that drops the last outside reference, so
        // this one keeps the item alive while its members are still used below.
        AutoPtr<IUnknown> keep = share(asUnknown());
        // A host that went away meanwhile opens nothing.
        if (!removed)
            ControlPanelItem::openWindow();
        // A panel that is synchronized already (a second open), or none at all, reports no
        // change of state that would end the request.
        if (openRequested && (!panel || panel->getSyncState() != kSyncPending)) {
            openRequested = false;
            signal(Message(Signals::kPropertyChanged));
        }
        // Ends the selection begun in openWindow(), even when the host was removed and no window
        // opened.
        if (selected)
            selected->setValue(Variant(int32(0)), true);
        return;
    }
    ControlPanelItem::notify(subject, message);
}

// The request ends as soon as the panel reports anything but pending. It is cleared before the
// base class runs, so code reached from there sees the updated flag.
void DAWNetworkItem::onPanelSyncState(int32 state) {
    if (state != kSyncPending)
        openRequested = false;
    ControlPanelItem::onPanelSyncState(state);
}

// Until a panel exists, a requested opening is reported as pending sync; once there is one, the
// base class answers.
bool DAWNetworkItem::getProperty(Variant& value, const CString& name) {
    if (name == CString("syncState") && !panel && openRequested) {
        value = Variant(int32(kSyncPending));
        return true;
    }
    return ControlPanelItem::getProperty(value, name);
}

//------------------------------------------------------------------------------------------
// DAWNetworkManager
//------------------------------------------------------------------------------------------

DAWNetworkManager::DAWNetworkManager() : ControlPanelManager(String::fromASCII("DAWNetworkManager")) {
    windowGroup = "Main";
    parameters.addParam("openDemo", kOpenDemoTag);
    instance = this;
}

// The pointer is cleared only if it still refers to this object, since a manager constructed later
// may have replaced it.
DAWNetworkManager::~DAWNetworkManager() {
    if (instance == this)
        instance = nullptr;
}

DAWNetworkManager* DAWNetworkManager::getInstance() {
    return instance;
}

bool DAWNetworkManager::acceptsHost(const String& category, const String& name, const String& version) {
    if (category != String::fromASCII(kDAWCategory))
        return false;
    signed char first = 0, third = 0;
    if (!versionDigits(name, version, first, third))
        return false;
    return first >= '3';
}

int32 DAWNetworkManager::getHostVersionLevel(const String& name, const String& version) {
    signed char c = 0, t = 0;
    if (!versionDigits(name, version, c, t))
        return 0;
    // Version "6.1" has c = '6' and t = '1' and gives 3, whereas "6.0" falls through to the next
    // test and gives 2.
    if (c >= '7' || (c == '6' && t >= '1'))
        return 3;
    // "4.1" reaches level 2 here, while "4.0" fails on its third character and drops to level 1
    // below.
    if (c == '5' || c == '6' || (c == '4' && t >= '1'))
        return 2;
    if (c == '3' || c == '4')
        return 1;
    return 0;
}

// The platform is read from words inside the version text: name "Tessaly" with a version
// containing "macOS" yields "DAWIcon:Tessaly-OSX". Without a known word the name has no suffix.
MutableCString DAWNetworkManager::makeIconName(const String& name, const String& version) {
    MutableCString iconName("DAWIcon:");
    iconName.append(MutableCString(name, Encoding::kUTF8).text());
    const auto contains = [&version](const char* word) { return version.indexOf(String::fromASCII(word)) >= 0; };
    if (contains("OSX") || contains("macOS"))
        iconName.append("-OSX");
    else if (contains("Win"))
        iconName.append("-Win");
    else if (contains("Linux"))
        iconName.append("-Linux");
    return iconName;
}

bool DAWNetworkManager::startDiscovery() {
    if (services.network)
        services.network->setOption(2);
    if (!ControlPanelManager::startDiscovery())
        return false;
    auto filter = adopt(new DAWHostFilter(this));
    collection->setFilter(filter.get());
    return true;
}

// Returns null for a description that is missing or fails acceptsHost(). An accepted one is
// modified: its class ID is set before the item is built on it. The host in this program gets no
// icon here.
AutoPtr<NetworkItem> DAWNetworkManager::createItem(ServerDescription* description) {
    if (!description || !acceptsHost(description->category, description->name, description->version))
        return nullptr;
    description->classId = dawClassId;
    auto item = adopt(new DAWNetworkItem(description));
    if (!item)
        return nullptr;
    if (description->serverContext != ServerDescription::kContextThisProgram) {
        auto icon = adopt(lookupThemeImage(makeIconName(description->name, description->version)));
        item->setIcon(icon.get());
    }
    return item;
}

DAWNetworkItem* DAWNetworkManager::findDemoItem() const {
    for (int32 i = 0; i < collection->countItems(); i++) {
        auto* item = dynamic_cast<DAWNetworkItem*>(collection->getItem(i));
        if (item && item->getDescription() &&
            item->getDescription()->serverContext == ServerDescription::kContextThisProgram)
            return item;
    }
    return nullptr;
}

// Returns true if the demo was opened or will be once its item arrives, and false if none is
// present or expected. Clearing the pending flag before opening keeps later calls to addItem()
// from opening it again.
bool DAWNetworkManager::openDemo() {
    DAWNetworkItem* demo = findDemoItem();
    if (!demo) {
        demoOpenPending = demoExpected;
        return demoExpected;
    }
    demoOpenPending = false;
    demo->openWindow();
    return true;
}

void DAWNetworkManager::setDemoExpected(bool state) {
    demoExpected = state;
    // Withdrawing the expectation also drops a waiting request, so a demo item that turns up later
    // does not open by itself.
    if (!state)
        demoOpenPending = false;
}

void DAWNetworkManager::addItem(NetworkItem* item) {
    // The item must be in the collection before findDemoItem() searches it, or a waiting request
    // would miss the very item it waits for.
    ControlPanelManager::addItem(item);
    if (demoOpenPending && findDemoItem())
        openDemo();
}

void DAWNetworkManager::onServerUnavailable(int32 serverId) {
    auto* item = dynamic_cast<ControlPanelItem*>(collection->findItemByServerId(serverId));
    if (!item)
        return;
    // Read before removeItem(), after which the item pointer is no longer used. The start page
    // replaces a window that was open; a host without one disappears without a change of page.
    const bool windowOpen = item->isWindowOpen();
    removeItem(item);
    if (windowOpen)
        if (IPanelWindowManager* windows = getPanelWindowManager())
            windows->openWindowClass(kStartPage);
}

void DAWNetworkManager::onItemWindowOpened(ControlPanelItem* item) {
    demoOpenPending = false;  // another host was chosen meanwhile
    signal(Message(kActiveItemChanged, Variant(item ? item->asObject() : nullptr)));
    GetGUI()->setMode(kHostWindowMode);
}

// Sends the same message as opening does, but with integer 0 in place of an item object.
void DAWNetworkManager::onItemWindowClosed(ControlPanelItem*) {
    signal(Message(kActiveItemChanged, Variant(int32(0))));
}

bool DAWNetworkManager::paramChanged(IParameter* parameter) {
    if (!parameter || parameter->getTag() != kOpenDemoTag)
        return ControlPanelManager::paramChanged(parameter);
    // The result is ignored: the parameter counts as handled even when there is no demo to open.
    openDemo();
    return true;
}

//------------------------------------------------------------------------------------------
// DAWHostFilter
//------------------------------------------------------------------------------------------

bool DAWHostFilter::matches(IUnknown* object) {
    // Rejects items whose server runs in this program; an object that is no network item, or has
    // no description, passes.
    auto* item = nativeCast<NetworkItem>(object);
    return !(item && item->getDescription() &&
             item->getDescription()->serverContext == ServerDescription::kContextThisProgram);
}

tresult DAWHostFilter::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IObjectFilter)
    return Object::queryInterface(iid, object);
}

}  // namespace Quorix
