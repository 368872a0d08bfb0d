/*
 * Models one discovered server as a component with displayable parameters, and the list that holds
 * such items for a view. A NetworkItem is filled from its shared ServerDescription and reaches the
 * wider server list through its manager pointer. The collection owns the items as children and
 * keeps a second, filtered list of plain pointers that gives the view its row numbers. Rows must
 * be rebuilt before they are used, and row calls go through resolve, which rejects rows whose item
 * has left. Changes of the filter or the list go out as one kind of change signal.
 */
#include "quorix/discovery/networkitem.h"

#include "quorix/discovery/networkmanager.h"
#include "quorix/gui/gui.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"
#include "quorix/object/objectlist.h"
#include "quorix/params/objectparams.h"

namespace Quorix {

namespace {

// The context is handed back to the lookup function on each call, so both are replaced together.
ThemeImageLookup imageLookup = nullptr;
void* imageLookupContext = nullptr;

}  // namespace

void setThemeImageLookup(ThemeImageLookup lookup, void* context) {
    imageLookup = lookup;
    imageLookupContext = context;
}

IImage* lookupThemeImage(const CString& name) {
    return imageLookup ? imageLookup(name, imageLookupContext) : nullptr;
}

//------------------------------------------------------------------------------------------
// NetworkItem
//------------------------------------------------------------------------------------------

DEFINE_CLASS_RECORD(NetworkItem, Component, nullptr, nullptr, false)

NetworkItem::NetworkItem(ServerDescription* d) : Component(d ? d->itemKey : String()), description(share(d)) {
    icon = parameters.addImage("icon", kIconTag);
    IParameter* nameParam = parameters.addString("name", kNameTag);
    IParameter* versionParam = parameters.addString("version", kVersionTag);
    hostNameParam = parameters.addString("hostname", kHostNameTag);
    if (description) {
        if (nameParam)
            nameParam->setValue(Variant(description->name), false);
        if (versionParam)
            versionParam->setValue(Variant(description->version), false);
    }
    updateHostName();
}

NetworkItem::~NetworkItem() = default;

// Host name "rack" with address "a1" gives "rack (a1)". Equal texts are shown once, and an empty
// host name leaves the address alone. A server inside this program has no host text.
String NetworkItem::getHostText() const {
    if (!description || description->serverContext == ServerDescription::kContextThisProgram)
        return String();
    const ServerDescription& d = *description;
    if (d.hostName.isEmpty())
        return d.hostAddress;
    if (d.hostName != d.hostAddress) {
        String text(d.hostName);
        text.appendASCII(" (").append(d.hostAddress).appendASCII(")");
        return text;
    }
    return d.hostName;
}

// The parameter holds a text made at the time of the call, so this has to run again after the host
// fields of the description change.
void NetworkItem::updateHostName() {
    if (hostNameParam)
        hostNameParam->setValue(Variant(getHostText()), false);
}

void NetworkItem::setIcon(IImage* image) {
    if (icon)
        icon->setImage(image, false);
}

IImage* NetworkItem::getIcon() const {
    return icon ? icon->getImage() : nullptr;
}

// Names that describe the server are answered here only while there is a description; otherwise
// they go on to the base class.
bool NetworkItem::getProperty(Variant& value, const CString& name) {
    if (description) {
        if (name == CString("name")) {
            value = Variant(description->name);
            value.share();
            return true;
        }
        if (name == CString("interfaceType")) {
            value = Variant(int32(description->getInterfaceType()));
            return true;
        }
        if (name == CString("isRemote")) {
            value = Variant(int32(description->isRemote() ? 1 : 0));
            return true;
        }
        if (name == CString("hasMidiExtensions")) {
            value = Variant(int32((description->flags & ServerDescription::kMidiExtensions) ? 1 : 0));
            return true;
        }
    }
    return Component::getProperty(value, name);
}

tresult NetworkItem::queryInterface(const UID& iid, void** object) {
    // The item does not implement the server list itself but passes the request to its manager.
    // Once the manager pointer is cleared, the answer is kNoInterface with a null result.
    if (iid == IServerDescriptionList::iid) {
        if (manager)
            return manager->queryInterface(iid, object);
        *object = nullptr;
        return kNoInterface;
    }
    return Component::queryInterface(iid, object);
}

//------------------------------------------------------------------------------------------
// NetworkItemCollection
//------------------------------------------------------------------------------------------

DEFINE_CLASS(NetworkItemCollection, Component)

NetworkItemCollection::NetworkItemCollection(const String& name) : Component(name) {}

// Filter and visible rows stay behind: the rows are plain pointers to the other collection's
// items.
NetworkItemCollection::NetworkItemCollection(const NetworkItemCollection& other) : Component(other) {}

NetworkItemCollection::~NetworkItemCollection() {
    setFilterObserved(false);
}

void NetworkItemCollection::setFilterObserved(bool state) {
    if (!filter)
        return;
    // The queried interface comes with a reference, which adopt gives back at the end of the
    // block. A filter without ISubject still filters, but its changes are not heard.
    if (auto subject = adopt(queryInterfaceOf<ISubject>(filter.get()))) {
        if (state)
            subject->addObserver(asObserver());
        else
            subject->removeObserver(asObserver());
    }
}

NetworkItem* NetworkItemCollection::getItem(int32 index) const {
    return dynamic_cast<NetworkItem*>(childAt(index));
}

// The references keep items valid while a caller's loop runs code that may take them out of the
// list.
std::vector<AutoPtr<NetworkItem>> NetworkItemCollection::snapshot() const {
    std::vector<AutoPtr<NetworkItem>> items;
    for (int32 i = 0; i < countChildren(); i++)
        if (NetworkItem* item = getItem(i))
            items.push_back(share(item));
    return items;
}

NetworkItem* NetworkItemCollection::findItemByServerId(int32 id) const {
    for (int32 i = 0; i < countChildren(); i++) {
        NetworkItem* item = getItem(i);
        if (item && item->getDescription() && item->getDescription()->serverId == id)
            return item;
    }
    return nullptr;
}

void NetworkItemCollection::signalChanged() {
    signal(Message(Signals::kChanged));
}

// The reference the list held passes to the caller, who may destroy the item by dropping the
// result. The change signal is sent even when nothing was removed.
AutoPtr<NetworkItem> NetworkItemCollection::removeItem(NetworkItem* item) {
    AutoPtr<NetworkItem> removed;
    if (item && getChildIndex(item) >= 0 && removeChild(item)) {
        removed = adopt(item);
        std::erase(visibleItems, item);
    }
    signalChanged();
    return removed;
}

// Each returned reference is dropped at once, and observers hear a change signal per item.
void NetworkItemCollection::removeAllItems() {
    while (countChildren() > 0)
        removeItem(getItem(0));
}

// The old filter has to be left before the pointer is replaced, or it would go on notifying this
// collection. Null removes the filter.
void NetworkItemCollection::setFilter(IObjectFilter* newFilter) {
    setFilterObserved(false);
    filter = share(newFilter);
    setFilterObserved(true);
    signalChanged();
}

bool NetworkItemCollection::matches(NetworkItem* item) {
    return !filter || (item && filter->matches(item->asObject()));
}

// Rows are numbered in child order without gaps. With four children and the second refused, rows
// 0, 1 and 2 stand for children 0, 2 and 3.
int32 NetworkItemCollection::updateVisibleItems() {
    visibleItems.clear();
    for (int32 i = 0; i < countChildren(); i++) {
        NetworkItem* item = getItem(i);
        if (item && matches(item))
            visibleItems.push_back(item);
    }
    return countVisibleItems();
}

// Rebuilding first makes the order handed out agree with the row numbers that resolve accepts
// later.
bool NetworkItemCollection::collectVisibleItems(IUnknownList& list) {
    updateVisibleItems();
    for (NetworkItem* item : visibleItems)
        list.add(item->asUnknown(), true);
    return true;
}

// Translates a view's row into an item. The pointer is merely compared with the children before it
// is returned.
NetworkItem* NetworkItemCollection::resolve(const ItemIndex& index) const {
    if (index.object || index.index < 0 || index.index >= countVisibleItems())
        return nullptr;
    NetworkItem* item = visibleItems[size_t(index.index)];
    // An item that left the list since the last rebuild names nothing.
    return getChildIndex(item) >= 0 ? item : nullptr;
}

IImage* NetworkItemCollection::getItemIcon(const ItemIndex& index) const {
    NetworkItem* item = resolve(index);
    return item ? item->getIcon() : nullptr;
}

bool NetworkItemCollection::openItem(const ItemIndex& index) {
    NetworkItem* item = resolve(index);
    if (!item)
        return false;
    item->openWindow();
    return true;
}

bool NetworkItemCollection::editCell(const ItemIndex& index, int32, int32 eventType) {
    NetworkItem* item = resolve(index);
    if (!item)
        return false;
    item->onActivate(eventType);
    return true;
}

// The object is returned with an extra reference, which the caller has to release.
IObject* NetworkItemCollection::getItemObject(const ItemIndex& index) const {
    NetworkItem* item = resolve(index);
    if (!item || !item->exposesObject())
        return nullptr;
    item->retain();
    return item->asObject();
}

IView* NetworkItemCollection::createView(const CString& name, const Variant& data, const Rect&) {
    auto theme = queryBorrowed<ITheme>(getTheme());
    return theme ? theme->createView(name, data.isObject() ? data.objectValue() : nullptr) : nullptr;
}

// Passing the filter's change on as the collection's own means that a view needs to observe only
// the collection.
void NetworkItemCollection::notify(ISubject* subject, const IMessage& message) {
    if (filter && isSameObject(subject, filter.get()) && isMessageID(message, Signals::kChanged))
        signalChanged();
}

}  // namespace Quorix
