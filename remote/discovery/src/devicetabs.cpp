/*
 * Groups control panel items into families of tabs and switches the window on view when a tab is
 * picked. The single DeviceTabsManager hears item messages, keeps plain pointers to the listed
 * items and gives a Family one DeviceTab per item. A family tells of its changes with a property
 * signal, on which the selector refills its list parameter. A pick travels the other way: the
 * parameter change posts a message, and its delivery opens or replaces the panel window. Family
 * and selector hold plain pointers to each other, so each destructor has to clear the other side.
 */
#include "quorix/discovery/devicetabs.h"

#include <algorithm>
#include <cstdlib>

#include "quorix/component/runtimeenvironment.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"
#include "quorix/object/signals.h"
#include "quorix/params/listparam.h"

namespace Quorix {

namespace {

using namespace ListMessage;
constexpr char kUpdateTabs[] = "updateTabs";
constexpr char kActivateTab[] = "activateTab";
constexpr char kTabPrefix[] = "tab[";
constexpr char kTabSelector[] = "TabSelector";

// Set by the manager's constructor and cleared by its destructor. It holds no reference; the
// runtime root owns the object.
DeviceTabsManager* tabsInstance = nullptr;
TabSelectorViewMaker selectorViewMaker = nullptr;

// The work happens when the message reaches the observer's notify, not inside the caller. The
// destructors of both users cancel what is still queued for them.
void postToSelf(IObserver* observer, const char* id) {
    postMessage(observer, adopt(new Message(id)), 0);
}

}  // namespace

void setTabSelectorViewMaker(TabSelectorViewMaker maker) {
    selectorViewMaker = maker;
}

TabSelectorViewMaker getTabSelectorViewMaker() {
    return selectorViewMaker;
}

//------------------------------------------------------------------------------------------
// DeviceTab
//------------------------------------------------------------------------------------------

DEFINE_CLASS(DeviceTab, Component)

DeviceTab::DeviceTab() {
    title = parameters.addString("title", kTitleTag);
}

// The title pointer is looked up by tag among this object's own parameters. Copying the pointer of
// the other tab would tie this tab to a parameter it does not own.
DeviceTab::DeviceTab(const DeviceTab& other) : Component(other), item(other.item) {
    title = parameters.getParameterByTag(kTitleTag);
}

String DeviceTab::getTitle() const {
    String text;
    if (title)
        title->toString(text);
    return text;
}

void DeviceTab::setTitle(const String& text) {
    if (title)
        title->setValue(Variant(text), false);
}

bool DeviceTab::getProperty(Variant& value, const CString& name) {
    if (name == CString("title")) {
        value = Variant(getTitle());
        value.share();
        return true;
    }
    // Answers 0 as well when the tab has no item or the item has no panel yet.
    if (name == CString("canEditTitle")) {
        IControlPanel* panel = item ? item->getPanel() : nullptr;
        value = Variant(int32(panel && panel->canEditDeviceName() ? 1 : 0));
        return true;
    }
    return Component::getProperty(value, name);
}

// An edited title becomes the device name of the panel. Without an item or a panel there is
// nothing to rename, and the change stays in the tab.
bool DeviceTab::paramChanged(IParameter* parameter) {
    if (parameter && parameter->getTag() == kTitleTag && item && item->getPanel())
        item->getPanel()->setDeviceName(getTitle());
    return false;
}

//------------------------------------------------------------------------------------------
// DeviceTabsManager::Family
//------------------------------------------------------------------------------------------

DEFINE_CLASS(DeviceTabsManager::Family, Component)

DeviceTabsManager::Family::Family(const String& name) : Component(name) {}

// The selector is not taken over, since its back pointer names the other family.
DeviceTabsManager::Family::Family(const Family& other) : Component(other) {}

// The view may keep the selector alive longer than the family. Clearing the back pointer lets the
// selector's own null checks work from then on.
DeviceTabsManager::Family::~Family() {
    if (selector)
        selector->family = nullptr;
}

DeviceTab* DeviceTabsManager::Family::getTab(int32 index) const {
    return dynamic_cast<DeviceTab*>(childAt(index));
}

// Tabs are matched by the address of their item, so two items with equal names still have separate
// tabs.
DeviceTab* DeviceTabsManager::Family::findTab(ControlPanelItem* item) const {
    for (int32 i = 0; i < countChildren(); i++)
        if (DeviceTab* tab = getTab(i); tab && tab->getItem() == item)
            return tab;
    return nullptr;
}

// The local reference to the component ends with this method, so it lives on just as long as the
// view holds it. When the maker returns no view, the component is destroyed here and the
// remembered selector stays as it was.
IView* DeviceTabsManager::Family::createView(const CString& name, const Variant&, const Rect& bounds) {
    if (name != CString(kTabSelector) || !selectorViewMaker)
        return nullptr;
    auto component = adopt(new TabSelectorComponent(this));
    if (!component)
        return nullptr;
    IView* view = selectorViewMaker(component.get(), bounds);
    if (view)
        selector = component.get();  // the view keeps it
    return view;
}

bool DeviceTabsManager::Family::getProperty(Variant& value, const CString& name) {
    if (name == CString("numTabs")) {
        value = Variant(countChildren());
        return true;
    }
    if (name == CString("hasTabs")) {
        value = Variant(int32(countChildren() > 0 ? 1 : 0));
        return true;
    }
    return Component::getProperty(value, name);
}

// Resolves indexed names such as "tab[2]": the prefix has 4 characters, strtol reads "2]" up to
// the bracket, and the tab at index 2 is returned. "tab[]" and "tab[-1]" stop at the digit test
// with null. A name with this prefix is not passed on to the base lookup.
IObjectNode* DeviceTabsManager::Family::findChild(const String& name) const {
    const MutableCString ascii(name, Encoding::kASCII);
    const size_t prefix = sizeof kTabPrefix - 1;
    if (ascii.length() >= int32(prefix) && std::strncmp(ascii.text(), kTabPrefix, prefix) == 0) {
        const char* digits = ascii.text() + prefix;
        if (*digits < '0' || *digits > '9')
            return nullptr;
        const long index = std::strtol(digits, nullptr, 10);
        // Where long has 64 bits, a number above 0x7FFFFFFF is refused here. The cast would
        // otherwise cut it down to some other, possibly valid index.
        DeviceTab* tab = index <= 0x7FFFFFFF ? getTab(int32(index)) : nullptr;
        return tab ? tab->asObjectNode() : nullptr;
    }
    if (name == String::fromASCII(kTabSelector))
        return selector ? selector->asObjectNode() : nullptr;
    return Component::findChild(name);
}

//------------------------------------------------------------------------------------------
// DeviceTabsManager
//------------------------------------------------------------------------------------------

DeviceTabsManager& DeviceTabsManager::getInstance() {
    // The constructor sets the instance pointer itself, which is why nothing is assigned here and
    // the return below finds it filled.
    if (!tabsInstance) {
        // Refused only for a node that has a parent, which a new one has not.
        RuntimeEnvironment::instance().addChild(adopt(new DeviceTabsManager));
    }
    return *tabsInstance;
}

// Unlike getInstance, this creates nothing and gives null while no manager exists.
DeviceTabsManager* DeviceTabsManager::findInstance() {
    return tabsInstance;
}

void DeviceTabsManager::destroyInstance() {
    if (!tabsInstance)
        return;
    // This reference carries the object over the release of the root's one. The manager can then
    // go when the method ends, and its destructor clears the instance pointer.
    AutoPtr<DeviceTabsManager> keep = share(tabsInstance);
    if (RuntimeEnvironment::instance().removeChild(tabsInstance))
        tabsInstance->release();  // the root's reference
}

DeviceTabsManager::DeviceTabsManager() : Component(String::fromASCII("DeviceTabs")) {
    tabsInstance = this;
}

DeviceTabsManager::~DeviceTabsManager() {
    GetSignalHandler()->cancelMessages(asObserver());
    if (tabsInstance == this)
        tabsInstance = nullptr;
}

// Any name not found among the children creates an empty family of that name, so callers sort out
// empty ids first. After a successful addChild the child list owns the family and the plain
// pointer stays usable.
IObjectNode* DeviceTabsManager::findChild(const String& name) const {
    if (IObjectNode* child = Component::findChild(name))
        return child;
    auto* family = new Family(name);
    if (!family)
        return nullptr;
    // Looking a family up makes it: the list of families grows on demand.
    auto* self = const_cast<DeviceTabsManager*>(this);
    if (!self->addChild(adopt(family)))
        return nullptr;
    return family->asObjectNode();
}

DeviceTabsManager::Family* DeviceTabsManager::getFamily(const String& familyId) const {
    return nativeCast<Family>(findChild(familyId));
}

// The pointers carry no reference, so use them before the items can go away.
std::vector<ControlPanelItem*> DeviceTabsManager::getFamilyItems(const String& familyId) const {
    std::vector<ControlPanelItem*> items;
    if (familyId.isEmpty())
        return items;
    if (Family* family = getFamily(familyId))
        for (int32 i = 0; i < family->countChildren(); i++)
            if (DeviceTab* tab = family->getTab(i); tab && tab->getItem())
                items.push_back(tab->getItem());
    return items;
}

// Calling this again for the same item adds nothing, because findTab meets the existing tab.
// Removed items and items without a family id get no tab.
void DeviceTabsManager::addTab(ControlPanelItem* item) {
    if (!item || item->isRemoved())
        return;
    const String familyId = item->getFamilyTabId();
    if (familyId.isEmpty())
        return;
    Family* family = getFamily(familyId);
    if (!family || family->findTab(item))
        return;
    auto* tab = new DeviceTab;
    if (!tab)
        return;
    const ServerDescription* d = item->getDescription();
    // The host name wins over the plain name: "Rack" and "Mixer" give the title "Rack", while an
    // empty host name gives "Mixer". The title is set before the item, so paramChanged cannot pass
    // it to the panel as a new device name.
    tab->setTitle(d ? (d->hostName.isEmpty() ? d->name : d->hostName) : String());
    tab->setItem(item);
    if (!family->addChild(adopt(tab)))
        return;
    family->signal(Message(Signals::kPropertyChanged));
}

// Rebuilds the families that the listed items belong to. With items A and B of one family, A
// empties it and gets a tab; for B the family is already in the cleared list, so B is added beside
// A. Without that list B would wipe out the tab of A.
void DeviceTabsManager::updateTabs() {
    std::vector<Family*> cleared;
    for (ControlPanelItem* item : listedItems) {
        const String familyId = item->getFamilyTabId();
        if (familyId.isEmpty())
            continue;
        Family* family = getFamily(familyId);
        if (!family)
            continue;
        if (std::find(cleared.begin(), cleared.end(), family) == cleared.end()) {
            cleared.push_back(family);
            family->removeAllChildren();
            family->signal(Message(Signals::kPropertyChanged));
        }
        addTab(item);
    }
}

void DeviceTabsManager::postUpdate() {
    postToSelf(asObserver(), kUpdateTabs);
}

// Additions and removals change the pointer list at once but post the rebuild. A removed item must
// leave the list right here, as the list does not keep it alive.
void DeviceTabsManager::notify(ISubject* subject, const IMessage& message) {
    if (isMessageID(message, kItemAdded)) {
        if (auto* item = nativeCast<ControlPanelItem>(message.getArg(0).objectValue()))
            listedItems.push_back(item);
        postUpdate();
    } else if (isMessageID(message, kItemRemoved)) {
        auto* item = nativeCast<ControlPanelItem>(message.getArg(0).objectValue());
        auto it = std::find(listedItems.begin(), listedItems.end(), item);
        if (it != listedItems.end())
            listedItems.erase(it);
        postUpdate();
    } else if (isMessageID(message, kUpdateTabs) || isMessageID(message, kItemChanged)) {
        updateTabs();
    } else if (isMessageID(message, kFilterChanged)) {
        // A changed filter only adds tabs for the manager's items; those that have one are skipped
        // by addTab.
        if (auto* manager = nativeCast<ControlPanelManager>(message.getArg(0).objectValue())) {
            NetworkItemCollection& list = manager->getCollection();
            for (int32 i = 0; i < list.countItems(); i++)
                if (auto* item = dynamic_cast<ControlPanelItem*>(list.getItem(i)))
                    addTab(item);
        }
    } else {
        Component::notify(subject, message);
    }
}

//------------------------------------------------------------------------------------------
// TabSelectorComponent
//------------------------------------------------------------------------------------------

TabSelectorComponent::TabSelectorComponent(DeviceTabsManager::Family* family)
    : Component(String::fromASCII(kTabSelector)), family(family) {
    tabs = parameters.addList("tabs", kTabsTag);
    // Observing the family is what brings its property signals to notify. The rebuild after it
    // picks up the tabs that were there before.
    if (family)
        family->addObserver(asObserver());
    rebuild();
}

// A newer selector may have taken this one's place in the family, hence the comparison before the
// pointer is cleared.
TabSelectorComponent::~TabSelectorComponent() {
    GetSignalHandler()->cancelMessages(asObserver());
    if (family) {
        family->removeObserver(asObserver());
        if (family->selector == this)
            family->selector = nullptr;
    }
}

int32 TabSelectorComponent::getSelectedIndex() const {
    Variant value;
    if (tabs)
        tabs->getValue(value);
    return value.asInt();
}

// Refills the list from the family and then restores the selection.
void TabSelectorComponent::rebuild() {
    auto* list = dynamic_cast<ListParam*>(tabs);
    if (!list)
        return;
    list->removeAll();
    if (family)
        for (int32 i = 0; i < family->countChildren(); i++)
            if (DeviceTab* tab = family->getTab(i)) {
                tab->retain();
                list->addObject(tab, -1);
            }
    // Three tabs give a maximum of 2, an empty family gives -1. The maximum is set before the
    // value, so that the index is judged against the new range.
    list->setMax(Variant(list->countEntries() - 1));
    if (currentTab)
        list->setValue(Variant(family ? family->indexOfTab(currentTab.get()) : -1), false);
}

// Marks the item's tab as current without opening a window. The current tab is assigned first, so
// an activation caused by the new value finds it unchanged and returns. An item without a tab
// selects -1.
void TabSelectorComponent::setCurrentItem(ControlPanelItem* item) {
    currentTab = share(family ? family->findTab(item) : nullptr);
    if (tabs)
        tabs->setValue(Variant(family && currentTab ? family->indexOfTab(currentTab.get()) : -1), false);
}

// Activation is posted and reads the index on delivery, so after several quick changes the latest
// choice is used.
bool TabSelectorComponent::paramChanged(IParameter* parameter) {
    if (parameter == tabs)
        postToSelf(asObserver(), kActivateTab);
    return true;
}

void TabSelectorComponent::activateTab() {
    if (!family)
        return;
    AutoPtr<DeviceTab> tab = share(family->getTab(getSelectedIndex()));
    if (!tab || tab == currentTab || !tab->getItem())
        return;
    // Replacing the window can destroy the view that keeps this component alive. Without this
    // reference the last assignment could write into a deleted object.
    AutoPtr<IUnknown> keep = share(asUnknown());
    ControlPanelItem* item = tab->getItem();
    if (!item->getPanel() && !item->createPanel())
        return;
    if (IPanelWindowManager* windows = getPanelWindowManager()) {
        // Replacing needs a window to replace. If there is no previous item, or its window is
        // closed, the new one is simply shown.
        ControlPanelItem* previous = currentTab ? currentTab->getItem() : nullptr;
        if (!previous || !previous->hasWindow())
            windows->showWindow(item->getName());
        else
            windows->replaceWindow(previous->getName(), item->getName());
    }
    currentTab = tab;
}

// The sender is compared as well, so a property signal from another subject goes to the base class
// and causes no rebuild.
void TabSelectorComponent::notify(ISubject* subject, const IMessage& message) {
    if (isMessageID(message, kActivateTab)) {
        activateTab();
        return;
    }
    if (family && isSameObject(subject, family->asUnknown()) && isMessageID(message, Signals::kPropertyChanged)) {
        rebuild();
        return;
    }
    Component::notify(subject, message);
}

}  // namespace Quorix
