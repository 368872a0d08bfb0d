/*
 * Keeps one device's panel in step with its server: connect subscribes, the answers move the sync
 * state, and setSyncState tells observers of each real change. A connected panel waits as pending
 * and becomes completed when the server's synchronize message is applied; a refusal or error 1004
 * makes it failed, while a lost subscription puts it back to pending. The flags synchronized and
 * connectionLost limit the report of a loss to one per synchronisation. The owner has to call
 * onIdle for retries and keep-alives, and asks getNextIdleTime when that is due. Values are saved
 * and loaded as JSON.
 */
#include "quorix/discovery/controlpanel.h"

#include <algorithm>

#include "quorix/gui/gui.h"
#include "quorix/gui/view.h"
#include "quorix/gui/workspace.h"
#include "quorix/object/attributes.h"
#include "quorix/object/storage.h"
#include "quorix/params/objectparams.h"
#include "quorix/protocol/messagenames.h"
#include "quorix/storage/jsonarchive.h"

namespace Quorix {

namespace {

IWorkspaceManager* panelWorkspaces = nullptr;

}  // namespace

void setPanelWorkspaceManager(IWorkspaceManager* manager) {
    panelWorkspaces = manager;
}

IWorkspaceManager* getPanelWorkspaceManager() {
    return panelWorkspaces ? panelWorkspaces : GetWorkspaceManager();
}

DEFINE_CLASS(ControlPanel, ClientRootComponent)

ControlPanel::ControlPanel(const String& name) : ClientRootComponent(name) {
    makeParameters();
}

// Of the panel's own state the form and workspace names are carried over. The parameter pointers
// are looked up again by tag, because those of the other panel lead into that panel's list.
ControlPanel::ControlPanel(const ControlPanel& other)
    : ClientRootComponent(other), formName(other.formName), workspaceName(other.workspaceName) {
    // A parameter of the list, which holds it.
    deviceIcon = queryBorrowed<IImageProvider>(parameters.getParameterByTag(kIconTag)).get();
    deviceName = parameters.getParameterByTag(kNameTag);
}

ControlPanel::~ControlPanel() {
    closeWorkspace();
    GetSignalHandler()->cancelSignals(asSubject());
}

tresult ControlPanel::initialize(IUnknown* context) {
    // The instance is opened before the base initialises. The test of workspaceInstance keeps a
    // second call from opening another.
    if (!workspaceName.isEmpty() && !workspaceInstance)
        if (IWorkspaceManager* workspaces = getPanelWorkspaceManager())
            workspaceInstance = adopt(workspaces->openInstance(workspaceName, asObject()));
    const tresult result = ClientRootComponent::initialize(context);
    // A panel that did not initialise is not terminated: its instance closes now.
    if (result != kResultOk)
        closeWorkspace();
    return result;
}

tresult ControlPanel::terminate() {
    closeWorkspace();
    return ClientRootComponent::terminate();
}

void ControlPanel::closeWorkspace() {
    // Emptying the member first makes repeated calls harmless: terminate closes the instance and
    // the destructor then finds none.
    AutoPtr<IWorkspaceInstance> instance = static_cast<AutoPtr<IWorkspaceInstance>&&>(workspaceInstance);
    if (!instance)
        return;
    if (IWorkspaceManager* workspaces = getPanelWorkspaceManager())
        workspaces->closeInstance(instance.get());
}

IView* ControlPanel::createView(const CString& name, const Variant&, const Rect&) {
    if (name != CString(kEditorView))
        return nullptr;
    if (workspaceInstance)
        workspaceInstance->activate();
    auto theme = queryBorrowed<ITheme>(getTheme());
    return theme ? theme->createView(formName, asObject()) : nullptr;
}

void ControlPanel::makeParameters() {
    deviceIcon = parameters.addImage("deviceIcon", kIconTag);
    deviceName = parameters.addString("deviceName", kNameTag);
}

void ControlPanel::setSyncState(int32 state) {
    if (state == syncState)
        return;
    syncState = state;
    signalPropertyChanged("syncState", true);
}

tresult ControlPanel::connect(IServerDescription* server) {
    if (!server)
        return kInvalidArgument;
    description = share(nativeCast<ServerDescription>(server));
    if (deviceName)
        deviceName->setValue(Variant(server->getName()), false);
    // The manager is found through the context, so initialize has to come before connect. A
    // ControlPanelItem passes itself as context and answers this interface with its manager's.
    if (auto manager = adopt(queryInterfaceOf<IControlPanelManager>(getContext())))
        if (deviceIcon) {
            auto icon = adopt(manager->getDeviceIcon(server));
            deviceIcon->setImage(icon.get(), false);
        }
    synchronized = false;
    connectionLost = false;
    subscribe(uint32(server->getServerId()), uint32(server->getFlags()));
    setSyncState(kSyncPending);
    return kResultOk;
}

tresult ControlPanel::disconnect(bool sendMessage) {
    unsubscribe(sendMessage);
    synchronized = false;
    connectionLost = false;
    setSyncState(kSyncNone);
    description = nullptr;
    return kResultOk;
}

void ControlPanel::onIdle() {
    retrySubscription();
    // Keep-alives start once the server has described its tree.
    if (syncState != kSyncCompleted)
        lastKeepAlive = now();
    ClientRootComponent::onIdle(now());
}

int64 ControlPanel::getNextIdleTime() {
    // A retry goes before the keep-alive. Its remaining time is carried over to the signal
    // handler's clock: with now() at 7000, the retry at 7300 and the handler's time at 52000 the
    // answer is 52300, and an overdue retry gives 52000.
    if (getRetryTime() != 0)
        return GetSignalHandler()->getTime() + std::max<int64>(getRetryTime() - now(), 0);
    if (syncState != kSyncCompleted)
        return IIdleTask::kNoIdleTime;
    // The keep-alive runs on the protocol's clock, the loop on the signal handler's; the
    // server's silence shows when it begins.
    const int64 t = now();
    int64 wait = lastKeepAlive + kKeepAliveInterval - t;
    // The moment of silence counts while it still lies ahead. Once past, it would make the wait 0
    // on each call and keep the loop awake.
    if (t - getLastHeard() < kSilenceTime)
        wait = std::min(wait, getLastHeard() + kSilenceTime - t);
    return GetSignalHandler()->getTime() + std::max<int64>(wait, 0);
}

void ControlPanel::onNetworkError(int32 code) {
    if (!getRefusal().empty())
        return;  // given up: the connection's end changes nothing
    if (code == 1003 || code == 1004)
        markConnectionLost();
    if (code == 1004)
        setSyncState(kSyncFailed);
    else if (code == 1003)
        resubscribe();
}

void ControlPanel::onRefusedServer() {
    unsubscribe(true);
    // Set directly, so a refusal does not run onConnectionLost, and a later markConnectionLost
    // returns early.
    connectionLost = true;
    setSyncState(kSyncFailed);
}

void ControlPanel::markConnectionLost() {
    if (!synchronized || connectionLost)
        return;
    connectionLost = true;
    onConnectionLost();
}

void ControlPanel::resubscribe() {
    // The base version is called by name: this class's override calls resubscribe, so a virtual
    // call would recurse without end.
    ComponentClient::onSubscriptionLost(MessageAttributes(MessageName::kSubscriptionLost));
    setSyncState(kSyncPending);
}

void ControlPanel::applySynchronize(const MessageAttributes* message) {
    ClientRootComponent::applySynchronize(message);
    synchronized = true;
    connectionLost = false;
    subscriptionConfirmed();
    // Signalled last, so that an observer that opens the window on completion finds the values
    // applied and both flags up to date.
    setSyncState(kSyncCompleted);
}

void ControlPanel::onSubscriptionReply(const MessageAttributes& reply) {
    // A reply without the forbidden mark leaves the state pending, since completion waits for
    // applySynchronize.
    if (reply.getInt(MessageKey::kForbidden) != 0)
        setSyncState(kSyncFailed);
}

void ControlPanel::onSubscriptionLost(const MessageAttributes&) {
    markConnectionLost();
    resubscribe();
}

bool ControlPanel::getFormat(FileType& format) const {
    if (IFileTypeRegistry* registry = GetFileTypeRegistry())
        if (const FileType* type = registry->getBuiltInFileType(IFileTypeRegistry::kJsonType)) {
            format = *type;
            return true;
        }
    return false;
}

bool ControlPanel::save(IStream& stream) const {
    Attributes values;
    save(Storage(&values));
    JsonArchive archive(&stream);
    return archive.save(CString(), values);
}

bool ControlPanel::load(IStream& stream) {
    Attributes values;
    JsonArchive archive(&stream);
    // A stream that does not parse ends here, before a value of the panel has changed.
    if (!archive.load(CString(), values, AllowedClasses()))
        return false;
    const bool wasSuspended = isSuspended();
    // The panel is suspended while the values come in and then sends one synchronize for the
    // whole. A panel that was already suspended stays so and sends nothing.
    setSuspended(true);
    const bool result = load(Storage(&values));
    setSuspended(wasSuspended);
    if (!wasSuspended)
        sendSynchronize();
    return result;
}

bool ControlPanel::getProperty(Variant& value, const CString& name) {
    if (name == CString("syncState")) {
        value = Variant(syncState);
        return true;
    }
    return ClientRootComponent::getProperty(value, name);
}

tresult ControlPanel::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IControlPanel)
    QUORIX_QUERY_INTERFACE(iid, object, IStorable)
    return ClientRootComponent::queryInterface(iid, object);
}

}  // namespace Quorix
