/*
 * Turns callbacks of the device network into a maintained list of server items. NetworkListener
 * copies the data of a callback into a message to itself, and the handlers run on its delivery.
 * NetworkPresentationManager creates, updates and removes the items, signals each step to
 * observers and shows connection errors. Discovery must be started before anything arrives; from
 * then on a timer polls the network and gives the items idle time, while a shared descriptor wakes
 * the event loop. Stopping takes the list, the listeners, the timer and the queued messages down
 * in a fixed order.
 */
#include "quorix/discovery/networkmanager.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "quorix/dictionary.h"
#include "quorix/gui/eventloop.h"
#include "quorix/gui/gui.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/iterator.h"
#include "quorix/object/localized.h"
#include "quorix/object/message.h"
#include "quorix/object/signals.h"
#include "quorix/object/stringutils.h"
#include "quorix/quorixtext.h"
#include "quorix/storage/runtime.h"

namespace Quorix {

BEGIN_TRANSLATION_SCOPE("NetworkPresentation")
LOCALIZED_TEXT(kConnectivityText, "Limited or no connectivity to \"%(1)\".")
END_TRANSLATION_SCOPE

namespace {

constexpr char kServerAvailable[] = "serverAvailable";
constexpr char kServerUnavailable[] = "serverUnavailable";
constexpr char kServerChanged[] = "serverChanged";
constexpr char kErrorReported[] = "errorReported";
constexpr char kDeleteItem[] = "deleteItem";
using namespace ListMessage;
constexpr char kNetworkCategory[] = "Network";
constexpr char kRescanAll[] = "Rescan All";
constexpr char kSimulateErrors[] = "Simulate Errors";

// A fixed-size text of a record, up to its first zero byte.
String boundedText(const char* text, size_t size) {
    // The size limit matters for a field that is filled to its end and has no zero byte. In a
    // field of 4 bytes holding 'a', 'b', 0, 'x' the length is 2.
    size_t length = 0;
    while (length < size && text[length] != 0)
        length++;
    return String::fromUTF8(text, int32(length));
}

// Look at found before using the result: without a network the structure is all zero, and after a
// failed call it holds no usable answer. The size member is set before the call.
Nembra::ServerInfo queryServerInfo(Nembra::INetworkManager* network, int32 serverId, bool& found) {
    Nembra::ServerInfo info{};
    info.size = sizeof info;
    found = network && network->getServerInfo(info, uint32(serverId)) == Nembra::kResultOk;
    return info;
}

// The computer's name as plain ASCII, empty when the system does not tell it.
MutableCString computerName() {
    auto device = adopt(CreateStringDictionary());
    if (!device || GetDeviceInfo(*device) != kResultOk)
        return MutableCString();
    String name = device->lookup(String::fromASCII("DeviceName"));
    if (name.isEmpty())
        return MutableCString();
    name = String::fromUnits(name.text(), name.length());
    name.getObject()->transliterateToAscii();
    return MutableCString(name, Encoding::kASCII);
}

// Walks descriptions collected at creation.
class DescriptionIterator : public Iterator {
public:
    // The references keep the descriptions alive, so the walk is not disturbed when items leave
    // the list in the meantime.
    DECLARE_CLASS_ABSTRACT(DescriptionIterator, Iterator)

    std::vector<AutoPtr<ServerDescription>> items;

    void first() override { position = 0; }
    void last() override { position = int32(items.size()) - 1; }
    // Returns the current entry and then steps. With three entries, three calls after first()
    // leave the position at 3, and done() is true. Since previous() also gives null from there, a
    // backward walk has to begin with last().
    Object* next() override {
        if (!inside())
            return nullptr;
        return items[size_t(position++)].get();
    }
    // Stepping back from index 0 leaves -1, which counts as outside. last() on an empty list gives
    // the same -1.
    Object* previous() override {
        if (!inside())
            return nullptr;
        return items[size_t(position--)].get();
    }
    bool done() override { return !inside(); }

private:
    int32 position = 0;
    bool inside() const { return position >= 0 && position < int32(items.size()); }
};

DEFINE_CLASS_RECORD(DescriptionIterator, Iterator, nullptr, nullptr, true)

// Walks the items of a collection (kept alive while the iterator lives).
class ItemIterator : public Iterator {
public:
    // Unlike the walk over descriptions, this one reads the live list. If the entry just returned
    // is removed, the following ones move up and the next call passes over one of them.
    DECLARE_CLASS_ABSTRACT(ItemIterator, Iterator)

    explicit ItemIterator(NetworkItemCollection* collection) : collection(share(collection)) {}

    void first() override { position = 0; }
    void last() override { position = collection->countItems() - 1; }
    Object* next() override { return inside() ? collection->getItem(position++) : nullptr; }
    Object* previous() override { return inside() ? collection->getItem(position--) : nullptr; }
    bool done() override { return !inside(); }

private:
    AutoPtr<NetworkItemCollection> collection;
    int32 position = 0;
    bool inside() const { return position >= 0 && position < collection->countItems(); }
};

DEFINE_CLASS_RECORD(ItemIterator, Iterator, nullptr, nullptr, true)

// The device network's poll descriptor, watched by the event loop while a manager runs: it
// wakes the loop when the network has something for poll(), and the idle pass that follows
// runs the managers' polls. The wake-up alone is no work of the loop: what the poll brings
// comes as messages (the listener's posts, the panels' notices), so a batch that changed
// nothing leaves the pages unread.
class NetworkWakeUp : public Unknown, public IDescriptorHandler {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    static NetworkWakeUp& instance() {
        static NetworkWakeUp* wakeUp = new NetworkWakeUp;  // lives as long as the process
        return *wakeUp;
    }

    // Managers share one registration, and only the first user makes it. A negative descriptor or
    // a refused registration leaves watched false, so that unwatch has nothing to remove.
    void watch(Nembra::INetworkManager* network) {
        if (users++ == 0 && network) {
            descriptor = network->getPollDescriptor();
            watched = descriptor >= 0 && GetEventLoop()->addWakeDescriptor(descriptor, this);
        }
    }
    // Each call must answer an earlier watch. With two running managers the first call takes users
    // from 2 to 1 and keeps the descriptor; the second reaches 0 and removes it.
    void unwatch() {
        if (users > 0 && --users == 0 && watched) {
            GetEventLoop()->removeDescriptor(descriptor);
            watched = false;
        }
    }

    void onReadable(int32) override {}  // the idle pass polls

private:
    int32 users = 0;
    int descriptor = -1;
    bool watched = false;
};

tresult NetworkWakeUp::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IDescriptorHandler)
    return Unknown::queryInterface(iid, object);
}

}  // namespace

// The text is passed as an argument and not as the format, so percent signs in it do no harm. Null
// prints as an empty text.
void reportNetworkMessage(const char* text) {
    reportWarning("NEMBRANET:%s\n", text ? text : "");
}

// Lines of the information level go to the logger as such; other levels are reported as warnings.
void reportNetworkLine(int32 level, const char* text) {
    if (level != Nembra::kReportInformation) {
        reportNetworkMessage(text);
        return;
    }
    String line = String::fromASCII("NEMBRANET:");
    line.append(String::fromUTF8(text ? text : ""));
    GetLogger()->report(LogRecord(line, LogRecord::kInformation));
}

//------------------------------------------------------------------------------------------
// NetworkListener
//------------------------------------------------------------------------------------------

DEFINE_CLASS_RECORD(NetworkListener, Component, nullptr, nullptr, false)

NetworkListener::NetworkListener(const String& name) : Component(name), services(getNetworkServices()) {}

NetworkListener::~NetworkListener() {
    // Messages are addressed to this object, so those still queued must not be delivered after it
    // is gone.
    GetSignalHandler()->cancelMessages(asObserver());
}

void NetworkListener::post(AutoPtr<IMessage>&& message, int32 delay) {
    postMessage(asObserver(), std::move(message), delay);
}

// Gathers what is known of the server during the callback, so the handler gets a complete
// description. If the library has no further information, the host fields stay as fillFromService
// left them.
void NetworkListener::serverAvailable(uint32 serverId, const Nembra::ServiceRecord& record) {
    bool found = false;
    const Nembra::ServerInfo info = queryServerInfo(services.network, int32(serverId), found);
    auto description = adopt(new ServerDescription);
    if (!description)
        return;
    description->serverId = int32(serverId);
    description->fillFromService(record);
    if (found) {
        description->serverContext = int32(info.context);
        description->hostAddress = boundedText(info.hostAddress, sizeof info.hostAddress);
        description->hostName = boundedText(info.hostName, sizeof info.hostName);
        description->port = info.port;
    }
    // A new unique key per announcement, which NetworkItem uses as its component name. Two servers
    // with the same name therefore remain distinct.
    description->itemKey = createUIDString();
    Variant argument(description->asUnknown());
    // The local reference ends with this method but the message is delivered later, so the
    // argument has to hold the description.
    argument.share();
    post(adopt(new Message(kServerAvailable, argument)), 0);
}

// Only the number travels. The item is looked up on delivery, when it may already have left the
// list.
void NetworkListener::serverUnavailable(uint32 serverId) {
    post(adopt(new Message(kServerUnavailable, Variant(int32(serverId)))), 0);
}

void NetworkListener::serverChanged(uint32 serverId) {
    post(adopt(new Message(kServerChanged, Variant(int32(serverId)))), -1);
}

void NetworkListener::errorReported(const Nembra::NetworkErrorRecord& record) {
    // The address is copied into a string because the message outlives the callback. The arguments
    // are code, address, port and local flag, and notify reads them by these positions.
    const String addressText = boundedText(record.address, sizeof record.address);
    post(adopt(new Message(kErrorReported, Variant(int32(record.code)), Variant(addressText),
                           Variant(int32(record.port)), Variant(int32(record.local)))),
         0);
}

// The second half of each callback: unpacks the arguments in the order they were posted and calls
// the matching handler.
void NetworkListener::notify(ISubject* subject, const IMessage& message) {
    if (isMessageID(message, kServerAvailable)) {
        if (auto* description = nativeCast<ServerDescription>(message.getArg(0).objectValue()))
            onServerAvailable(description);
    } else if (isMessageID(message, kServerUnavailable)) {
        onServerUnavailable(message.getArg(0).asInt());
    } else if (isMessageID(message, kServerChanged)) {
        onServerChanged(message.getArg(0).asInt());
    } else if (isMessageID(message, kErrorReported)) {
        onErrorReported(message.getArg(0).asInt(), message.getArg(1).asString(), message.getArg(2).asInt(),
                        message.getArg(3).asInt() != 0);
    } else {
        Component::notify(subject, message);
    }
}

//------------------------------------------------------------------------------------------
// NetworkPresentationManager
//------------------------------------------------------------------------------------------

DEFINE_CLASS_RECORD(NetworkPresentationManager, NetworkListener, nullptr, nullptr, false)

NetworkPresentationManager::NetworkPresentationManager(const String& name) : NetworkListener(name) {
    parameters.addCommand(kNetworkCategory, kRescanAll, "rescanAll", kRescanAllTag);
    errorMessage = parameters.addString("errorMessage", kErrorMessageTag);
    errorState = parameters.addParam("errorState", kErrorStateTag);
    // The child list owns the collection and this member is a plain pointer. If the child is
    // refused, adopt has already given the object up, so the pointer must become null.
    collection = new NetworkItemCollection(String::fromASCII("NetworkList"));
    if (collection && !addChild(adopt(collection)))
        collection = nullptr;
    if (collection)
        addObject("NetworkList", collection->asObject());
    NembraSetLeveledReportFunction(reportNetworkLine);
}

// The wake-up is given back only if discovery still runs, since stopDiscovery has already done so
// otherwise and the user count would go wrong. The listeners are removed so that the library does
// not call a destroyed object.
NetworkPresentationManager::~NetworkPresentationManager() {
    if (running)
        NetworkWakeUp::instance().unwatch();
    idleTimer.stop();
    // Items that others still hold no longer reach this manager.
    if (collection)
        for (const AutoPtr<NetworkItem>& item : collection->snapshot())
            item->setManager(nullptr);
    if (running && services.network) {
        services.network->removeServerListener(this);
        services.network->removeErrorListener(this);
    }
}

String NetworkPresentationManager::getErrorMessage() const {
    String text;
    if (errorMessage)
        errorMessage->toString(text);
    return text;
}

bool NetworkPresentationManager::hasErrors() const {
    Variant value;
    if (errorState)
        errorState->getValue(value);
    return value.asInt() != 0;
}

void NetworkPresentationManager::signalItem(const CString& id, NetworkItem* item) {
    signal(Message(id, Variant(item ? item->asObject() : nullptr)));
}

void NetworkPresentationManager::signalPropertyChanged() {
    signal(Message(Signals::kPropertyChanged));
}

// A null result from createItem means that the server gets no entry. The local reference ends
// here, after which the list's own keeps the item.
void NetworkPresentationManager::onServerAvailable(ServerDescription* description) {
    if (AutoPtr<NetworkItem> item = createItem(description))
        addItem(item.get());
}

void NetworkPresentationManager::addItem(NetworkItem* item) {
    if (!item || !collection)
        return;
    // Behind the hosts shown: the numbers start again at 1 once none is.
    int32 last = 0;
    // Shown items numbered 1 and 4 give the new item number 5. An item hidden by the filter does
    // not count, whatever its number.
    for (int32 i = 0; i < collection->countItems(); i++)
        if (NetworkItem* listed = collection->getItem(i); listed && collection->matches(listed))
            last = std::max(last, listed->getListNumber());
    // At the largest int32 the number stays the same, as adding 1 would overflow.
    item->setListNumber(last < INT32_MAX ? last + 1 : last);
    const int32 index = getInsertIndex(item);
    auto listed = share(item);  // the list's reference
    // With three items, index 1 inserts in front of the second one, while 3 or -1 appends. The
    // number has to be set before getInsertIndex is asked, so that the index can depend on it.
    bool added = index >= 0 && index < collection->countItems()
                     ? collection->insertChildAt(index, std::move(listed))
                     : collection->addChild(std::move(listed));
    if (!added)
        return;
    collection->signalChanged();
    // The manager is set before the item is announced, so an observer that asks the item for the
    // server list gets an answer.
    item->setManager(this);
    signalItem(kItemAdded, item);
    signalPropertyChanged();
}

void NetworkPresentationManager::onServerUnavailable(int32 serverId) {
    if (collection)
        if (NetworkItem* item = collection->findItemByServerId(serverId))
            removeItem(item);
}

// An item that cannot close yet stays listed. A delayed message brings it back here through
// notify, and this repeats until it can close or has left the list. The shared argument keeps the
// item alive while it waits.
void NetworkPresentationManager::removeItem(NetworkItem* item) {
    if (item->canClose()) {
        removeItemNow(item);
        signalPropertyChanged();
        return;
    }
    Variant argument(item->asUnknown());
    argument.share();
    post(adopt(new Message(kDeleteItem, argument)), kDeleteRetryDelay);
}

// The flag is set before the signal, so observers already see the item as removed; the device
// tabs, for one, refuse such items. The manager is cut off last because observers and close may
// still reach it through the item.
void NetworkPresentationManager::removeItemNow(NetworkItem* item) {
    AutoPtr<NetworkItem> keep = share(item);
    item->setRemoved(true);
    signalItem(kItemRemoved, item);
    item->close(false);
    // Takes over the reference the list gave up and drops it at the end of the method.
    AutoPtr<NetworkItem> listReference = collection->removeItem(item);
    item->setManager(nullptr);
}

void NetworkPresentationManager::onServerChanged(int32 serverId) {
    NetworkItem* item = collection ? collection->findItemByServerId(serverId) : nullptr;
    if (!item)
        return;
    bool found = false;
    const Nembra::ServerInfo info = queryServerInfo(services.network, serverId, found);
    ServerDescription* d = item->getDescription();
    if (found && d) {
        // The library may have moved the server to another place where its program is
        // announced (the first one did not answer): the item shows, and errors are matched
        // against, where it is reached now.
        const String hostName = boundedText(info.hostName, sizeof info.hostName);
        const String hostAddress = boundedText(info.hostAddress, sizeof info.hostAddress);
        // The context is compared too, because the host text is empty for a server inside this
        // program. The displayed text is refreshed only if one of the three differs.
        if (hostName != d->hostName || hostAddress != d->hostAddress || int32(info.context) != d->serverContext) {
            d->hostName = hostName;
            d->hostAddress = hostAddress;
            d->serverContext = int32(info.context);
            item->updateHostName();
        }
        d->port = info.port;
        if (int32(info.flags) != d->flags)
            d->flags = int32(info.flags);
    }
    onItemChanged(item);
    // Observers are told even if no field differed.
    signalItem(kItemChanged, item);
}

// Finds the items an error belongs to by port and place, and handles the two connection errors
// alone. Several items may match; the error text then is that of the last one shown.
void NetworkPresentationManager::onErrorReported(int32 code, const String& address, int32 port, bool local) {
    if ((code != kErrorConnectionLost && code != kErrorConnectionRefused) || !collection)
        return;
    // Items may leave the list while they hear of the error.
    for (const AutoPtr<NetworkItem>& item : collection->snapshot()) {
        const ServerDescription* d = item->getDescription();
        // The message carried the port as int32; the cast brings it back to 16 bits for the
        // comparison.
        if (!d || d->port != uint16(port))
            continue;
        const bool sameAddress = d->hostAddress.compare(address, StringFlags::kIgnoreCase) == 0;
        // For a local error, a server with a context other than 0 matches even if its address is
        // written differently. Other servers need the same address, compared without regard to
        // case.
        if (!sameAddress && !(d->serverContext != 0 && local))
            continue;
        // A local error of a server with a context other than 0 raises no text and no error state;
        // just the item hears of it. With context 0 or a remote error the user is told as well.
        if (d->serverContext == 0 || !local) {
            String display(d->name);
            const String host = item->getHostText();
            if (!host.isEmpty())
                display.appendASCII(" ").append(host);
            String text;
            text.appendFormat(kConnectivityText.getText(), Variant(display));
            if (errorMessage)
                errorMessage->setValue(Variant(text), false);
            // The state stays at 1 until Rescan All sets it back to 0.
            if (errorState)
                errorState->setValue(Variant(int32(1)), false);
            signalPropertyChanged();
        }
        item->onNetworkError(code);
    }
}

// Calling this while discovery runs changes nothing and reports success. Listeners, timer and
// wake-up follow only after a successful start, so a failed one leaves nothing to undo.
bool NetworkPresentationManager::startDiscovery() {
    if (running)
        return true;
    Nembra::INetworkManager* network = services.network;
    if (!network)
        return false;
    // The name is a temporary that lives until the end of this statement, so the pointer is good
    // for the duration of the call only.
    network->setLocalName(computerName().text());
    running = network->startDiscovery(0) == Nembra::kResultOk;
    if (!running)
        return false;
    network->addServerListener(this);
    network->addErrorListener(this);
    idleTimer.start(0);
    NetworkWakeUp::instance().watch(network);
    return true;
}

void NetworkPresentationManager::stopDiscovery() {
    if (!running)
        return;
    // Handlers of the removal signal and close may change the list, so the loops run over a
    // snapshot that also keeps the items alive.
    const std::vector<AutoPtr<NetworkItem>> items = collection->snapshot();
    for (const AutoPtr<NetworkItem>& item : items) {
        item->setRemoved(true);
        signalItem(kItemRemoved, item.get());
        item->close(true);
    }
    // A separate loop, so that all items still have their manager while any of them is being
    // announced as removed or closed.
    for (const AutoPtr<NetworkItem>& item : items)
        item->setManager(nullptr);
    collection->removeAllItems();
    services.network->removeServerListener(this);
    services.network->removeErrorListener(this);
    idleTimer.stop();
    NetworkWakeUp::instance().unwatch();
    // The listeners are gone by now, so what this last poll brings no longer reaches this manager.
    services.network->poll();
    services.network->stopDiscovery();
    running = false;
    // Events posted before the stop belong to the list that is gone.
    GetSignalHandler()->cancelMessages(asObserver());
}

// Views of the list react to the collection's signal, users of properties to the second one. The
// third carries this manager, from which the device tabs read the items that may need a tab.
void NetworkPresentationManager::refreshFilter() {
    collection->signalChanged();
    signalPropertyChanged();
    signal(Message(kFilterChanged, Variant(asObject())));
}

void NetworkPresentationManager::onTimer() {
    if (!running)
        return;
    // The poll may end discovery (a callback that stops it): check again after it.
    AutoPtr<IUnknown> keep = share(asUnknown());
    services.network->poll();
    if (!running)
        return;
    // An item may leave the list during its idle call, so the loop does not walk the live list.
    for (const AutoPtr<NetworkItem>& item : collection->snapshot())
        item->onIdle();
}

// The earliest time wanted by any listed item, or kNoIdleTime if discovery is off or no item is
// listed.
int64 NetworkPresentationManager::getNextIdleTime() const {
    int64 earliest = IIdleTask::kNoIdleTime;
    if (running && collection)
        for (int32 i = 0; i < collection->countItems(); i++)
            if (NetworkItem* item = collection->getItem(i))
                earliest = std::min(earliest, item->getNextIdleTime());
    return earliest;
}

// The descriptions are collected now, so servers found later do not appear in this walk. Items
// without a description are left out.
Iterator* NetworkPresentationManager::newDescriptionIterator() {
    auto* iterator = new DescriptionIterator;
    if (!iterator)
        return nullptr;
    for (int32 i = 0; collection && i < collection->countItems(); i++)
        if (NetworkItem* item = collection->getItem(i))
            if (ServerDescription* d = item->getDescription())
                iterator->items.push_back(share(d));
    return iterator;
}

Iterator* NetworkPresentationManager::newIterator() const {
    // The iterator holds a reference to the collection and may outlive this manager.
    return collection ? new ItemIterator(collection) : Component::newIterator();
}

tresult NetworkPresentationManager::initialize(IUnknown* newContext) {
    context = share(newContext);
    return kResultOk;
}

bool NetworkPresentationManager::checkCommandCategory(const CommandMsg& message) {
    return message.category == CString(kNetworkCategory) || Component::checkCommandCategory(message);
}

bool NetworkPresentationManager::interpretCommand(const CommandMsg& message) {
    if (message.category == CString(kNetworkCategory)) {
        const bool rescan = message.name == CString(kRescanAll);
        if (rescan || message.name == CString(kSimulateErrors)) {
            // A check asks merely whether the command is known, so it must return before anything
            // is done. Without a network the command still counts as handled.
            if (message.flags & CommandMsg::kCheckOnly)
                return true;
            if (!services.network)
                return true;
            if (rescan) {
                // A rescan takes back the error state but leaves the last error text in its
                // parameter.
                services.network->rescan(1);
                if (errorState)
                    errorState->setValue(Variant(int32(0)), false);
                signalPropertyChanged();
            } else {
                services.network->simulateErrors();
            }
            return true;
        }
    }
    return Component::interpretCommand(message);
}

bool NetworkPresentationManager::getProperty(Variant& value, const CString& name) {
    if (name == CString("hasItems")) {
        value = Variant(int32(collection && collection->countItems() > 0 ? 1 : 0));
        return true;
    }
    if (name == CString("hasVisibleItems")) {
        // Asking for this property rebuilds the visible rows, so row numbers taken earlier may
        // then name other items.
        value = Variant(int32(collection && collection->updateVisibleItems() > 0 ? 1 : 0));
        return true;
    }
    if (name == CString("hasErrors")) {
        value = Variant(int32(hasErrors() ? 1 : 0));
        return true;
    }
    return NetworkListener::getProperty(value, name);
}

void NetworkPresentationManager::notify(ISubject* subject, const IMessage& message) {
    if (isMessageID(message, kDeleteItem)) {
        auto* item = nativeCast<NetworkItem>(message.getArg(0).objectValue());
        // The item may have left the list during the delay, for example by another removal. The
        // message still keeps it alive, so looking for it among the children is valid.
        if (item && collection && collection->getChildIndex(item) >= 0)
            removeItem(item);
        return;
    }
    NetworkListener::notify(subject, message);
}

tresult NetworkPresentationManager::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IServerDescriptionList)
    return NetworkListener::queryInterface(iid, object);
}

// The timer has no lifetime of its own: queries and reference counts go to the owner. Whoever
// retains the timer thus keeps the whole manager alive.
tresult NetworkPresentationManager::ManagerIdleTimer::queryInterface(const UID& iid, void** object) {
    return owner.asUnknown()->queryInterface(iid, object);
}

uint32 NetworkPresentationManager::ManagerIdleTimer::retain() {
    return owner.asUnknown()->retain();
}

uint32 NetworkPresentationManager::ManagerIdleTimer::release() {
    return owner.asUnknown()->release();
}

}  // namespace Quorix
