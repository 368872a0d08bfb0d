/*
 * Turns announced devices of known classes into list items and gives each, on demand, a panel, a
 * window and a link to its master device. Opening an item first creates its panel; the panel's
 * sync state comes back through notify, and the window shows once it is completed. An alias
 * parameter follows the window's visibility, so that the manager also hears of windows opened or
 * closed elsewhere. The cascading handler observes the list, queries cascadable devices over the
 * network and joins slave panels to master panels. startDiscovery attaches the handler and the
 * device tabs, stopDiscovery detaches them.
 */
#include "quorix/discovery/controlpanelmanager.h"

#include <algorithm>
#include <vector>

#include "quorix/component/runtimeenvironment.h"
#include "quorix/discovery/devicetabs.h"
#include "quorix/gui/gui.h"
#include "quorix/object/attributes.h"
#include "quorix/object/classfactory.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"
#include "quorix/object/signals.h"
#include "quorix/params/aliasparam.h"
#include "quorix/presets/pluginfo/pluginclass.h"
#include "quorix/protocol/messages.h"
#include "quorix/protocol/packets.h"

namespace Quorix {

namespace {

// Not counted. While it is null createWindow makes no window, and panels run without one.
IPanelWindowManager* panelWindows = nullptr;

constexpr char kPanelNetworkCategory[] = "Network";
constexpr char kOpenRecent[] = "Open Recent";
constexpr char kControlPanelCategory[] = "ControlPanel";
constexpr char kPanelChild[] = "panel";

// Null when there is no application factory as well as for an unknown class. The result points
// into the factory's own entry.
const ClassDescription* findClassDescription(const UID& classId) {
    ClassFactory* factory = ClassFactory::getApplicationFactory();
    const ClassFactory::ClassEntry* entry = factory ? factory->findDescription(classId) : nullptr;
    return entry ? &entry->description : nullptr;
}

// The class attributes of the class, empty when the class is unknown.
AutoPtr<Attributes> classAttributes(const UID& classId) {
    auto attributes = adopt(new Attributes);
    if (ClassFactory* factory = ClassFactory::getApplicationFactory())
        if (attributes)
            factory->getClassAttributes(*attributes, classId);
    return attributes;
}

// Context order of the list: this program, this machine, remote, then anything else.
int32 contextRank(int32 context) {
    // The context numbers do not sort in list order themselves: 2 becomes rank 0, 1 stays 1 and 0
    // becomes rank 2.
    switch (context) {
        case 2:
            return 0;
        case 1:
            return 1;
        case 0:
            return 2;
        default:
            return 3;
    }
}

int64 ticksNow() {
    return GetSignalHandler()->getTime();
}

}  // namespace

void setPanelWindowManager(IPanelWindowManager* windows) {
    panelWindows = windows;
}

IPanelWindowManager* getPanelWindowManager() {
    return panelWindows;
}

//------------------------------------------------------------------------------------------
// ControlPanelItem
//------------------------------------------------------------------------------------------

DEFINE_CLASS_RECORD(ControlPanelItem, NetworkItem, nullptr, nullptr, false)

ControlPanelItem::ControlPanelItem(ServerDescription* d) : NetworkItem(d) {
    // The window's visibility, whose changes reach the item as its controller.
    openWindowParam = queryBorrowed<IParameter>(parameters.addAlias("openWindow", kOpenWindowTag)).get();
    if (openWindowParam)
        openWindowParam->setFlag(ParamFlags::kObservedByController, true);
    if (IParameter* title = parameters.addString("frameTitle", kFrameTitleTag))
        if (description)
            title->setValue(Variant(description->name), false);
}

ControlPanelItem::~ControlPanelItem() {
    closePanel(false);
}

ControlPanelManager* ControlPanelItem::getPanelManager() const {
    // Null while the item has no manager and also when that manager is of another class, so
    // callers test the result.
    return dynamic_cast<ControlPanelManager*>(manager);
}

int32 ControlPanelItem::getSyncState() const {
    if (panel)
        return panel->getSyncState();
    // An incompatible device counts as failed without ever trying, because createPanel refuses it.
    return incompatible ? kSyncFailed : kSyncNone;
}

bool ControlPanelItem::isWindowOpen() const {
    return windowCreated && panelWindows && panelWindows->isWindowOpen(getName());
}

// An empty result, from a missing description, an unknown class or a class without the attribute,
// means that the item has no family; findFamilyItem then finds no sibling.
String ControlPanelItem::getFamilyTabId() const {
    if (!description)
        return String();
    auto attributes = classAttributes(description->classId);
    return attributes ? attributes->getString(DeviceAttribute::kFamilyTabId) : String();
}

bool ControlPanelItem::isCascadable() const {
    if (!description)
        return false;
    auto attributes = classAttributes(description->classId);
    return attributes && attributes->getInt(DeviceAttribute::kCascadable) != 0;
}

bool ControlPanelItem::isControlPanelClass() const {
    const ClassDescription* d = description ? findClassDescription(description->classId) : nullptr;
    if (!d)
        return false;
    PlugInClass panelClass;
    panelClass.assign(*d);
    return panelClass.category == String::fromASCII(kControlPanelCategory);
}

bool ControlPanelItem::createPanel() {
    // False says that no new panel was made, which includes the case that one exists already.
    if (panel || incompatible || removed || !description)
        return false;
    // A description without a valid class id falls back to the class registered under the
    // interface's own id.
    const UID classId = description->classId.isValid() ? description->classId : IControlPanel::iid;
    void* object = nullptr;
    if (GetPlugInManager()->createInstance(classId, IControlPanel::iid, &object) != kResultOk || !object)
        return false;
    panel = adopt(static_cast<IControlPanel*>(object));
    // The item observes the panel before connect, whose change to pending would otherwise be
    // missed. initialize comes in between, because connect looks for the manager through the
    // context set there.
    if (auto subject = adopt(queryInterfaceOf<ISubject>(panel.get())))
        subject->addObserver(asObserver());
    if (auto component = adopt(queryInterfaceOf<IComponent>(panel.get())))
        component->initialize(asUnknown());
    panel->connect(description.get());
    createWindow();
    // Told once the panel is in place, because onPanelCreated counts it against the limit of open
    // panels.
    if (ControlPanelManager* m = getPanelManager())
        m->onPanelCreated(this);
    return true;
}

void ControlPanelItem::createWindow() {
    if (windowCreated || !panelWindows)
        return;
    HostAppInfo info;
    RuntimeEnvironment::getHostAppInfo(info);
    String controller = String::fromASCII("object://");
    controller.append(info.applicationId).appendASCII("/");
    if (manager)
        controller.append(manager->getName()).appendASCII("/");
    controller.appendASCII("NetworkList/").append(getName());
    ControlPanelManager* m = getPanelManager();
    windowCreated = panelWindows->createWindow(getName(), kEditorForm, controller,
                                               m ? m->getWindowGroup() : CString("Popup"), info.applicationId,
                                               info.applicationId, getFamilyTabId());
    if (windowCreated) {
        // Done only for a window that was really created. From here on the alias follows the
        // window's own visibility parameter, and changes to it arrive in notify.
        panelWindows->setWindowReadiness(getName(), this);
        setWindowOriginal(panelWindows->getWindowParameter(getName()));
    }
}

// Null detaches the alias from its window.
void ControlPanelItem::setWindowOriginal(IParameter* original) {
    if (auto alias = queryBorrowed<IAliasParam>(openWindowParam))
        alias->setOriginal(original);
}

void ControlPanelItem::destroyWindow() {
    if (!windowCreated)
        return;
    // Read before anything is torn down, since isWindowOpen answers false as soon as windowCreated
    // is cleared.
    const bool wasOpen = panelWindows && panelWindows->isWindowOpen(getName());
    if (wasOpen) {
        // A sibling of the family whose window is hidden takes the place.
        if (ControlPanelItem* sibling = findFamilyItem(false))
            panelWindows->replaceWindow(getName(), sibling->getName());
        else
            panelWindows->closeWindow(getName());
    }
    // The window's own announcement of the close comes later, when the alias no longer
    // follows it: the manager hears of the close here.
    setWindowOriginal(nullptr);
    // Cleared before the window manager is called, so that a call coming back into destroyWindow
    // returns at once.
    windowCreated = false;
    if (panelWindows)
        panelWindows->destroyWindow(getName());
    if (wasOpen)
        if (ControlPanelManager* m = getPanelManager())
            m->onItemWindowClosed(this);
}

void ControlPanelItem::closePanel(bool sendMessage) {
    // The window goes first, while the panel it shows still exists.
    destroyWindow();
    if (!panel)
        return;
    // With the member empty, a nested closePanel stops early and notify no longer recognises the
    // closing panel as its own. The panel's last state change is therefore not handled there.
    AutoPtr<IControlPanel> closing = static_cast<AutoPtr<IControlPanel>&&>(panel);
    closing->disconnect(sendMessage);
    if (auto component = adopt(queryInterfaceOf<IComponent>(closing.get())))
        component->terminate();
    if (auto subject = adopt(queryInterfaceOf<ISubject>(closing.get())))
        subject->removeObserver(asObserver());
    // The instance goes back to the plug-in manager that created it; detach keeps the AutoPtr from
    // releasing the same reference again.
    GetPlugInManager()->releaseInstance(closing.detach());
    // Stands in for the change that notify passed over, so observers of the item learn that the
    // panel is gone.
    onPanelSyncState(kSyncNone);
}

void ControlPanelItem::openWindow() {
    // Holds the item for the whole call, in case the manager's reaction or a window change drops
    // the last other reference.
    AutoPtr<IUnknown> keep = share(asUnknown());
    if (ControlPanelManager* m = getPanelManager())
        m->onItemWindowOpened(this);
    // The manager has already heard of the request, but an incompatible device gets no open time
    // and no panel.
    if (incompatible)
        return;
    lastOpenTime = ticksNow();
    if (lastOpenTime <= 0)
        lastOpenTime = 1;  // 0 stands for "never opened"
    // Opening takes two passes. The first notes the wish and creates the panel, or does nothing
    // more when one is still synchronising; onPanelSyncState then calls openWindow again on
    // completion, and that pass reaches the window.
    if (!isPanelSynchronized()) {
        openWhenSynchronized = true;
        createPanel();
        return;
    }
    if (!windowCreated || !panelWindows)
        return;
    // A hidden window takes the place of an open one of the same family, so the family keeps
    // sharing one place. Without an open sibling, or when the window is open already, it is simply
    // shown.
    if (!panelWindows->isWindowOpen(getName()))
        if (ControlPanelItem* sibling = findFamilyItem(true)) {
            panelWindows->replaceWindow(sibling->getName(), getName());
            return;
        }
    panelWindows->showWindow(getName());
}

ControlPanelItem* ControlPanelItem::findFamilyItem(bool windowOpen) const {
    const String familyId = getFamilyTabId();
    DeviceTabsManager* tabs = familyId.isEmpty() ? nullptr : DeviceTabsManager::findInstance();
    if (!tabs)
        return nullptr;
    // Takes the first match in the order of the tabs. openWindow looks for an open sibling to
    // replace, destroyWindow for a hidden one to move up; siblings without a window are passed
    // over.
    for (ControlPanelItem* other : tabs->getFamilyItems(familyId))
        if (other != this && other->hasWindow() && other->isWindowOpen() == windowOpen)
            return other;
    return nullptr;
}

void ControlPanelItem::onPanelSyncState(int32 state) {
    if (openWhenSynchronized && (state == kSyncCompleted || state == kSyncFailed)) {
        // Cleared before opening, so one wish opens the window once. A failed synchronisation
        // drops the wish too, and a later recovery does not bring up a window unasked.
        openWhenSynchronized = false;
        if (state == kSyncCompleted)
            ControlPanelItem::openWindow();
    }
    signal(Message(Signals::kPropertyChanged));
}

void ControlPanelItem::onIdle() {
    if (panel)
        panel->onIdle();
}

int64 ControlPanelItem::getNextIdleTime() {
    // Without a panel the item never asks for the loop to be woken.
    return panel ? panel->getNextIdleTime() : IIdleTask::kNoIdleTime;
}

void ControlPanelItem::onActivate(int32 eventType) {
    if (eventType != 8)
        ControlPanelItem::openWindow();
}

bool ControlPanelItem::canClose() {
    // An item without a panel can leave at once. Otherwise the panel's component decides, and a
    // refusal makes the manager try again later.
    if (!panel)
        return true;
    auto component = adopt(queryInterfaceOf<IComponent>(panel.get()));
    return !component || component->canTerminate();
}

void ControlPanelItem::close(bool sendMessage) {
    closePanel(sendMessage);
}

void ControlPanelItem::onNetworkError(int32 code) {
    if (panel)
        panel->onNetworkError(code);
}

// Sorts by kind, then context rank, then list number. A control panel class goes ahead of any
// other even when its device is remote and the other runs in this program. Between two of the same
// kind and rank the lower number wins; an item whose number is still 0 goes ahead of the numbered
// ones.
int32 ControlPanelItem::compare(const Object& other) const {
    if (auto* item = dynamic_cast<const ControlPanelItem*>(&other)) {
        const bool mine = isControlPanelClass();
        const bool theirs = item->isControlPanelClass();
        if (mine != theirs)
            return mine ? -1 : 1;
        // An item without a description ranks 3, with the unknown contexts at the end.
        const int32 a = description ? contextRank(description->serverContext) : 3;
        const int32 b = item->description ? contextRank(item->description->serverContext) : 3;
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (this == &other)
        return 0;
    // Then in the order they were listed: a listed item keeps its place among its kind.
    if (auto* item = dynamic_cast<const NetworkItem*>(&other); item && item->getListNumber() != getListNumber())
        return getListNumber() < item->getListNumber() ? -1 : 1;
    // The address breaks the last tie, so two different objects never compare as equal. This order
    // holds for the current run only.
    return static_cast<const void*>(this) < static_cast<const void*>(&other) ? -1 : 1;
}

bool ControlPanelItem::getProperty(Variant& value, const CString& name) {
    if (name == CString("syncState")) {
        value = Variant(getSyncState());
        return true;
    }
    if (name == CString("incompatible")) {
        value = Variant(int32(incompatible ? 1 : 0));
        return true;
    }
    return NetworkItem::getProperty(value, name);
}

void ControlPanelItem::notify(ISubject* subject, const IMessage& message) {
    // Compared by identity, so a property change from another subject does not pass for the
    // panel's. After closePanel has emptied the member nothing matches.
    if (panel && isSameObject(subject, panel.get()) && isMessageID(message, Signals::kPropertyChanged)) {
        onPanelSyncState(panel->getSyncState());
        return;
    }
    if (isMessageID(message, Signals::kChanged) && openWindowParam && isSameObject(subject, openWindowParam)) {
        onWindowParameterChanged(message);
        return;
    }
    NetworkItem::notify(subject, message);
}

void ControlPanelItem::onWindowParameterChanged(const IMessage& message) {
    // The alias announcing a new original says nothing about the window.
    const Variant& argument = message.getArg(0);
    // createWindow and destroyWindow both exchange the original; without this test each exchange
    // would reach the manager as an opening or a closing.
    if (argument.isInt() && uint32(argument.asInt()) == AliasParam::kOriginalChanged)
        return;
    ControlPanelManager* m = getPanelManager();
    if (!m)
        return;
    // The manager's reaction may release the item while this method is still running.
    AutoPtr<IUnknown> keep = share(asUnknown());
    Variant value;
    openWindowParam->getValue(value);
    if (value.asInt() != 0)
        m->onItemWindowOpened(this);
    else
        m->onItemWindowClosed(this);
}

tresult ControlPanelItem::queryInterface(const UID& iid, void** object) {
    // The item is the context of its panel, so the panel's question for its manager arrives here
    // and is passed on. An item without a manager answers that there is none.
    if (iid == IControlPanelManager::iid) {
        if (manager)
            return manager->queryInterface(iid, object);
        *object = nullptr;
        return kNoInterface;
    }
    QUORIX_QUERY_INTERFACE(iid, object, IPanelReadiness)
    return NetworkItem::queryInterface(iid, object);
}

IView* ControlPanelItem::createView(const CString& name, const Variant& data, const Rect& bounds) {
    if (name != CString(ControlPanel::kEditorView) || !panel)
        return nullptr;
    auto factory = queryBorrowed<IViewFactory>(panel.get());
    return factory ? factory->createView(name, data, bounds) : nullptr;
}

IObjectNode* ControlPanelItem::findChild(const String& name) const {
    // The panel is not added as a child of the item; this name leads to it for as long as it
    // exists.
    if (panel && name == String::fromASCII(kPanelChild)) {
        return queryBorrowed<IObjectNode>(panel.get()).get();  // the item keeps the panel
    }
    return NetworkItem::findChild(name);
}

//------------------------------------------------------------------------------------------
// ControlPanelManager
//------------------------------------------------------------------------------------------

DEFINE_CLASS(ControlPanelManager, NetworkPresentationManager)

ControlPanelManager::ControlPanelManager(const String& name) : NetworkPresentationManager(name) {
    parameters.addCommand(kPanelNetworkCategory, kOpenRecent, "openRecent", kOpenRecentTag);
    // The child list holds the handler and the member is a plain pointer. When addChild refuses,
    // the adopted reference is released with the handler, and the pointer has to be cleared.
    cascading = new CascadingHandler(*this);
    if (cascading && !addChild(adopt(cascading)))
        cascading = nullptr;
}

// Takes over the name alone: the copy starts with an empty list and without discovery.
ControlPanelManager::ControlPanelManager(const ControlPanelManager& other)
    : ControlPanelManager(other.getName()) {}

ControlPanelManager::~ControlPanelManager() {
    // The handler outlives this destructor body as a child. Stopped here, its own destructor has
    // no observer left to remove from a manager that is already half gone.
    if (cascading)
        cascading->stop();
    stopTabs();
}

bool ControlPanelManager::startDiscovery() {
    if (!NetworkPresentationManager::startDiscovery())
        return false;
    if (cascading)
        cascading->start();
    // The device tabs follow the list while discovery runs.
    if (!tabsObserved) {
        // The flag keeps a repeated start from adding the tabs as observer twice, and tells
        // stopTabs whether there is anything to remove.
        tabsObserved = true;
        addObserver(DeviceTabsManager::getInstance().asObserver());
    }
    return true;
}

void ControlPanelManager::stopDiscovery() {
    // Stopped before the list empties, so the handler does not send queries for devices that are
    // on their way out. The tabs leave after it and still see each item go.
    if (cascading)
        cascading->stop();
    NetworkPresentationManager::stopDiscovery();
    stopTabs();
}

void ControlPanelManager::stopTabs() {
    if (!tabsObserved)
        return;
    tabsObserved = false;
    // findInstance can answer null; then no observer is left to remove.
    if (DeviceTabsManager* tabs = DeviceTabsManager::findInstance())
        removeObserver(tabs->asObserver());
}

void ControlPanelManager::onItemChanged(NetworkItem* item) {
    if (auto* panelItem = dynamic_cast<ControlPanelItem*>(item))
        if (cascading)
            cascading->querySlave(panelItem);
}

bool ControlPanelManager::acceptsDescription(ServerDescription* description) {
    return description && findClassDescription(description->classId) != nullptr;
}

// The caller gets one reference or null. The theme is asked for the server's own name first,
// "ClassIcon:Desk" for a server called "Desk", then for the names of its category in their order;
// the first image found wins.
IImage* ControlPanelManager::getDeviceIcon(IServerDescription* server) {
    if (!server)
        return nullptr;
    const ClassDescription* d = findClassDescription(server->getClassId());
    String category = String::fromASCII(kControlPanelCategory);
    if (server->getCategory() == String::fromASCII("AUD"))
        category = String::fromASCII("AudioDevice");
    else if (server->getCategory() == String::fromASCII("MID"))
        category = String::fromASCII("MidiDevice");
    String byName = String::fromASCII("ClassIcon:");
    byName.append(server->getName());
    if (IImage* icon = lookupThemeImage(MutableCString(byName, Encoding::kUTF8)))
        return icon;
    // The panel's category entry: the device kind with the class's sub-category.
    const PlugInCategory panelCategory(category, d ? d->subCategory : String(), String());
    for (const CString& name : panelCategory.getIconNames())
        if (IImage* icon = lookupThemeImage(name))
            return icon;
    return nullptr;
}

AutoPtr<NetworkItem> ControlPanelManager::createItem(ServerDescription* description) {
    if (!acceptsDescription(description))
        return nullptr;
    auto icon = adopt(getDeviceIcon(description));
    // An icon is a condition for being listed: without one the announcement is dropped.
    if (!icon)
        return nullptr;
    bool incompatible = false;
    auto attributes = classAttributes(description->classId);
    // Only a class that carries a revision is checked. With revision 3 a server of version "3"
    // fits and one of version "2" is incompatible; the latter is still listed, but createPanel
    // refuses it.
    if (attributes && attributes->lookup(DeviceAttribute::kClassRevision)) {
        int64 version = 0;
        description->version.getIntValue(version);
        incompatible = version != attributes->getInt(DeviceAttribute::kClassRevision);
    }
    auto item = adopt(new ControlPanelItem(description));
    if (!item)
        return nullptr;
    item->setIncompatible(incompatible);
    item->setIcon(icon.get());
    return item;
}

int32 ControlPanelManager::getInsertIndex(NetworkItem* item) {
    // Counts the listed items that do not sort behind the new one, which is its place as long as
    // the list is sorted. Among items of one kind with ranks 0, 2 and 2, a new item of rank 1 gets
    // index 1.
    int32 index = 0;
    for (int32 i = 0; i < collection->countItems(); i++)
        if (NetworkItem* listed = collection->getItem(i))
            if (item->compare(*listed) >= 0)
                index++;
    return index;
}

ControlPanelItem* ControlPanelManager::getRecentItem() const {
    ControlPanelItem* recent = nullptr;
    for (int32 i = 0; i < collection->countItems(); i++) {
        auto* item = dynamic_cast<ControlPanelItem*>(collection->getItem(i));
        // Time 0 means never opened. Of two equal times the item further up in the list wins.
        if (item && item->getLastOpenTime() > 0 && (!recent || item->getLastOpenTime() > recent->getLastOpenTime()))
            recent = item;
    }
    return recent;
}

void ControlPanelManager::onPanelCreated(ControlPanelItem* item) {
    // A limit below 1 means no limit.
    if (maxOpenPanels >= 1) {
        int32 open = 0;
        ControlPanelItem* oldest = nullptr;
        for (int32 i = 0; i < collection->countItems(); i++) {
            auto* listed = dynamic_cast<ControlPanelItem*>(collection->getItem(i));
            if (!listed || !listed->getPanel())
                continue;
            open++;
            // Panels without an open time, such as a master's made by acquireSlave, count towards
            // the number but are not chosen for closing.
            if (listed->getLastOpenTime() > 0 &&
                (!oldest || listed->getLastOpenTime() < oldest->getLastOpenTime()))
                oldest = listed;
        }
        // With a limit of 2 and panels opened at 100, 200 and 300 the count is 3, and the one from
        // 100 closes. The panel just created is spared even when it is the oldest.
        if (open > maxOpenPanels && oldest && oldest != item)
            oldest->closePanel(true);
    }
    signal(Message(Signals::kPropertyChanged));
    // Posted instead of done here, because this call still runs inside createPanel and the link
    // may have to create the master's panel as well.
    if (item && item->getMaster() && cascading)
        cascading->acquireSlave(item, true);
}

//------------------------------------------------------------------------------------------
// ControlPanelManager::CascadingHandler
//------------------------------------------------------------------------------------------

DEFINE_CLASS_RECORD(ControlPanelManager::CascadingHandler, Component, nullptr, nullptr, false)

namespace {

using namespace ListMessage;
constexpr char kAcquireSlave[] = "acquireSlave";
// Keys in a device's answer that name its master; onPacket needs both to find it.
constexpr char kClassIdKey[] = "classId";
constexpr char kPersistentIdKey[] = "persistentId";

}  // namespace

// The item lists hold plain pointers. They stay valid because "itemRemoved" takes an item out of
// both and stop empties them, so the handler has to observe the manager for as long as they are
// filled.
ControlPanelManager::CascadingHandler::CascadingHandler(ControlPanelManager& manager)
    : Component(String::fromASCII("Cascading")), manager(manager), services(getNetworkServices()) {}

ControlPanelManager::CascadingHandler::~CascadingHandler() {
    stop();
    // An "acquireSlave" message may still be queued for this observer and must not arrive after it
    // is gone.
    GetSignalHandler()->cancelMessages(asObserver());
}

void ControlPanelManager::CascadingHandler::start() {
    if (observing)
        return;
    observing = true;
    manager.addObserver(asObserver());
}

// May be called repeatedly: stopDiscovery, the manager's destructor and the handler's own
// destructor all come here.
void ControlPanelManager::CascadingHandler::stop() {
    if (observing) {
        observing = false;
        manager.removeObserver(asObserver());
    }
    cascadableItems.clear();
    pendingItems.clear();
    unregister();
}

void ControlPanelManager::CascadingHandler::unregister() {
    // The id 0 stands for "not registered", here as well as in querySlave.
    if (handlerId == 0)
        return;
    if (services.network)
        services.network->unregisterPacketHandler(this);
    handlerId = 0;
}

bool ControlPanelManager::CascadingHandler::isCascadableItem(ControlPanelItem* item) const {
    return std::find(cascadableItems.begin(), cascadableItems.end(), item) != cascadableItems.end();
}

void ControlPanelManager::CascadingHandler::querySlave(ControlPanelItem* item) {
    if (!item || !item->getDescription() || !isCascadableItem(item) || handlerId == 0 || !services.network)
        return;
    MessageAttributes query(MessageName::kQuerySlave);
    EncodedMessage encoded;
    if (!encodeMessagePacket(encoded, query, PacketCode::kMJ).isEncoded())
        return;
    // The handler's id goes in as sender, so that the device can address its answer to onPacket;
    // the receiver is the server id of the item.
    encoded.packet.header.sender = handlerId;
    encoded.packet.header.receiver = uint32(item->getDescription()->serverId);
    services.network->sendPacket(encoded.getHeader(), 0);
}

void ControlPanelManager::CascadingHandler::acquireSlave(ControlPanelItem* item, bool post) {
    if (post) {
        Variant argument(item ? item->asUnknown() : nullptr);
        // The message takes its own reference to the item, which may leave the list before
        // delivery.
        argument.share();
        postMessage(asObserver(), adopt(new Message(kAcquireSlave, argument)), 0);
        return;
    }
    // Tested on delivery, since things may have changed after posting: an item that has left is no
    // longer in cascadableItems, and its panel or master may be gone.
    if (!item || !item->getMaster() || !isCascadableItem(item) || !item->getPanel())
        return;
    ControlPanelItem* master = item->getMaster();
    // createPanel is called directly and not through openWindow, so the master's window does not
    // come up and its open time stays as it was.
    if (!master->getPanel())
        master->createPanel();
    item->getPanel()->setMasterPanel(master->getPanel());
}

void ControlPanelManager::CascadingHandler::onItemAdded(ControlPanelItem* item) {
    // The packet handler is registered with the first cascadable item, so a network without such
    // devices needs none. On failure the id goes back to 0, and querySlave then sends nothing.
    if (cascadableItems.empty() && handlerId == 0 && services.network &&
        services.network->registerPacketHandler(&handlerId, this) != Nembra::kResultOk)
        handlerId = 0;
    // Entered before the query, because querySlave asks only for items in this list.
    cascadableItems.push_back(item);
    querySlave(item);
}

void ControlPanelManager::CascadingHandler::onItemRemoved(ControlPanelItem* item) {
    std::erase(cascadableItems, item);
    std::erase(pendingItems, item);
    if (cascadableItems.empty()) {
        unregister();
        return;
    }
    // Slaves of the item that leaves let go of it, in the item and in the panel; otherwise they
    // would keep pointing at a master that is no longer listed.
    for (ControlPanelItem* slave : cascadableItems)
        if (slave->getMaster() == item) {
            slave->setMaster(nullptr);
            if (slave->getPanel())
                slave->getPanel()->setMasterPanel(nullptr);
            manager.refreshFilter();
        }
}

void ControlPanelManager::CascadingHandler::notify(ISubject* subject, const IMessage& message) {
    const bool added = isMessageID(message, kItemAdded);
    if (added || isMessageID(message, kItemRemoved)) {
        auto* item = nativeCast<ControlPanelItem>(message.getArg(0).objectValue());
        // A new item is judged by its class, a leaving one by whether it was entered here, so
        // removal matches what onItemAdded did.
        if (!item || !(added ? item->isCascadable() : isCascadableItem(item)))
            return;
        if (added)
            onItemAdded(item);
        else
            onItemRemoved(item);
        // Devices that named an unlisted master are asked again after each change of the list. If
        // slave S comes before master M, its first answer finds no M and S waits; once M is added
        // the new answer finds it. The swap empties the list first, so an answer that still finds
        // no master can enter S again.
        std::vector<ControlPanelItem*> pending;
        pending.swap(pendingItems);
        for (ControlPanelItem* waiting : pending)
            if (isCascadableItem(waiting))
                querySlave(waiting);
        return;
    }
    if (isMessageID(message, kAcquireSlave)) {
        acquireSlave(nativeCast<ControlPanelItem>(message.getArg(0).objectValue()), false);
        return;
    }
    Component::notify(subject, message);
}

int32 ControlPanelManager::CascadingHandler::onPacket(Nembra::PacketSource*, const PacketHeader* packet) {
    // The code and the packet itself are checked before the cast below reads it as a message.
    if (!packet || !isMessageCode(packet->code) || checkPacket(packet) != PacketCheck::kOk)
        return 0;
    MessageAttributes message(*reinterpret_cast<const MessagePacket*>(packet));
    if (!isMessageID(message, MessageName::kUpdateSlave))
        return 0;
    UID classId;
    const MutableCString classText = message.getCString(kClassIdKey, Encoding::kASCII);
    // A text that does not read leaves an invalid class id, and the search below then finds no
    // master.
    if (!classId.scan(classText.text()))
        classId = UID();
    const String persistentId = message.getString(kPersistentIdKey);

    ControlPanelItem* sender = nullptr;
    // The sender has to be a listed cascadable item; answers from other servers are ignored.
    for (ControlPanelItem* item : cascadableItems)
        if (item->getDescription() && uint32(item->getDescription()->serverId) == packet->sender) {
            sender = item;
            break;
        }
    if (!sender)
        return 0;
    ControlPanelItem* master = nullptr;
    // Persistent id and class id must both match, and the master has to be cascadable itself. An
    // empty persistent id means that the device has no master, which undoes an existing link.
    if (!persistentId.isEmpty() && classId.isValid())
        for (ControlPanelItem* item : cascadableItems) {
            const ServerDescription* d = item->getDescription();
            if (d && d->persistentId == persistentId && d->classId == classId) {
                master = item;
                break;
            }
        }
    // Acts on a real change only, so repeated answers do not refresh the filter again. A device
    // that names itself keeps the master it had.
    if (sender->getMaster() != master && master != sender) {
        sender->setMaster(master);
        if (master)
            acquireSlave(sender, true);
        else if (sender->getPanel())
            sender->getPanel()->setMasterPanel(nullptr);
        manager.refreshFilter();
    }
    // A master was named but is not listed yet: the sender waits for the next change of the list
    // and is entered once, however often it answers.
    if (!persistentId.isEmpty() && !master && std::find(pendingItems.begin(), pendingItems.end(), sender) == pendingItems.end())
        pendingItems.push_back(sender);
    return 0;
}

bool ControlPanelManager::interpretCommand(const CommandMsg& message) {
    if (message.category == CString(kPanelNetworkCategory) && message.name == CString(kOpenRecent)) {
        ControlPanelItem* recent = getRecentItem();
        // False without a recent item tells a checking caller that the command is not available
        // now.
        if (!recent)
            return false;
        // A check answers the same way but opens nothing.
        if (!(message.flags & CommandMsg::kCheckOnly))
            recent->ControlPanelItem::openWindow();
        return true;
    }
    return NetworkPresentationManager::interpretCommand(message);
}

bool ControlPanelManager::getProperty(Variant& value, const CString& name) {
    if (name == CString("hasRecentItem")) {
        value = Variant(int32(getRecentItem() ? 1 : 0));
        return true;
    }
    return NetworkPresentationManager::getProperty(value, name);
}

tresult ControlPanelManager::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IControlPanelManager)
    return NetworkPresentationManager::queryInterface(iid, object);
}

}  // namespace Quorix
