/*
 * Shows a dialog that the host asks for and sends the user's answer back. The host's attributes
 * are read through an alert description, whose title, text and buttons go into parameters. A
 * description with content gets a dialog of its own, run by a dialog builder; otherwise
 * dialogActive is switched on for an alert to follow. Button pushes and content commands both end
 * in a confirm message sent through the client root. The running dialog and its command handler
 * may refer to this component, so both are cut off when it is destroyed.
 */
#include "tessaly/daw/remotedialog.h"

#include "quorix/client/clientroot.h"
#include "quorix/gui/appservices.h"
#include "quorix/gui/dialogbuilder.h"
#include "quorix/object/module.h"
#include "quorix/protocol/messagenames.h"
#include "quorix/protocol/messages.h"
#include "quorix/system/system.h"

namespace Tessaly {

namespace {

// A host's message as the alert description reads it.
class MessageAlertAttributes : public IAlertAttributes {
public:
    // Keeps a reference and copies nothing, so it must not outlive the attributes. beginDialog()
    // uses it for a single load.
    explicit MessageAlertAttributes(const Attributes& attributes) : attributes(attributes) {}

    bool getString(const char* key, String& value) override { return attributes.getString(key, value); }
    bool getInt(const char* key, int64& value) override {
        // The attributes are read as 32 bits and widened; value stays untouched when the key
        // cannot be read.
        int32 read = 0;
        if (!attributes.getInt(key, read))
            return false;
        value = read;
        return true;
    }
    IUnknown* getObject(const char* key) override { return attributes.getObject(key); }

private:
    const Attributes& attributes;
};

// A new object of the GUI library's class (one reference), or null.
template <class Interface>
AutoPtr<Interface> createGuiObject(const UID& classID) {
    void* object = nullptr;
    // Success needs both the result code and a pointer. The new object arrives with one reference,
    // which adopt() takes over without adding another.
    if (GetPlugInManager()->createInstance(classID, Interface::iid, &object) != kResultOk || !object)
        return nullptr;
    return adopt(static_cast<Interface*>(object));
}

}  // namespace

// The handler that a dialog's content hands its commands to, while the component lives.
class RemoteDialogComponent::ContentCommands : public Unknown, public ICommandTableHandler {
public:
    explicit ContentCommands(RemoteDialogComponent& owner) : owner(&owner) {}
    QUORIX_UNKNOWN_FORWARD(Unknown)

    bool handleCommand(const CString& category, const CString& name, IUnknown* invoker, int32 flags) override {
        return owner && owner->interpretCommand(CommandMsg(category, name, invoker, flags));
    }
    void disconnect() { owner = nullptr; }

private:
    RemoteDialogComponent* owner;  // the owner disconnects before it goes
};

tresult RemoteDialogComponent::ContentCommands::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ICommandTableHandler)
    return Unknown::queryInterface(iid, object);
}

DEFINE_CLASS(RemoteDialogComponent, Component)

RemoteDialogComponent::RemoteDialogComponent() : Component(String::fromASCII("dialog")) {
    // The controller is set before the parameters are added. The three titles and the three pushes
    // have consecutive tags, which the loops here and in beginDialog() rely on.
    parameters.setController(this);
    parameters.addParam("progressActive", kProgressActive);
    parameters.addParam("dialogActive", kDialogActive);
    parameters.addString("dialogTitle", kDialogTitle);
    parameters.addString("dialogText", kDialogText);
    parameters.addString("firstButtonTitle", kFirstButtonTitle);
    parameters.addString("secondButtonTitle", kFirstButtonTitle + 1);
    parameters.addString("thirdButtonTitle", kFirstButtonTitle + 2);
    parameters.addParam("firstButtonPush", kFirstButtonPush);
    parameters.addParam("secondButtonPush", kFirstButtonPush + 1);
    parameters.addParam("thirdButtonPush", kFirstButtonPush + 2);
    // No title yet: no button.
    for (int32 i = 0; i < 3; i++)
        parameters.getParameterByTag(kFirstButtonPush + i)->enable(false);
}

// A copy starts as a fresh component with no dialog: the running dialog and its command handler
// stay with the original.
RemoteDialogComponent::RemoteDialogComponent(const RemoteDialogComponent&) : RemoteDialogComponent() {}

RemoteDialogComponent::~RemoteDialogComponent() {
    // Disconnecting first means that closing the dialog cannot send a command into a component
    // that is being destroyed.
    if (contentCommands)
        contentCommands->disconnect();
    if (contentDialog)
        contentDialog->close(0);
}

// The description and, where needed, the builder are obtained before anything is changed. If
// either is missing, the present texts and the running dialog stay as they are.
void RemoteDialogComponent::beginDialog(const MessageAttributes* attributes) {
    auto description = createGuiObject<IAlertDescription>(kAlertDescriptionClass);
    if (!description)
        return;
    if (attributes) {
        MessageAlertAttributes read(*attributes);
        description->load(read);
    }
    String title, text;
    description->getTitle(title);
    description->getText(text);
    const int32 type = description->getType();
    // A message with just a title shows it as the text: title "Connection lost" with no text
    // becomes that text under an empty title. A description of type 0 is left alone.
    if (type != 0 && text.isEmpty()) {
        text = title;
        title = String();
    }
    // A dialog of its own, or nothing when it cannot be run.
    IDialogContent* content = type == kContentType ? description->getContent() : nullptr;
    AutoPtr<IDialogBuilder> builder;
    if (content) {
        builder = createGuiObject<IDialogBuilder>(kDialogBuilderClass);
        if (!builder)
            return;
    }
    if (IParameter* parameter = parameters.getParameterByTag(kDialogTitle))
        parameter->fromString(title, false);
    if (IParameter* parameter = parameters.getParameterByTag(kDialogText))
        parameter->fromString(text, false);
    String buttons[3];
    for (int32 i = 0; i < 3; i++) {
        description->getButtonTitle(buttons[i], i);
        if (IParameter* parameter = parameters.getParameterByTag(kFirstButtonTitle + i))
            parameter->fromString(buttons[i], false);
        // A button without a title is disabled, so buttons left from an earlier dialog do not stay
        // active.
        if (IParameter* push = parameters.getParameterByTag(kFirstButtonPush + i))
            push->enable(!buttons[i].isEmpty());
    }
    secondButton = !buttons[1].isEmpty();
    thirdButton = !buttons[2].isEmpty();
    // A new dialog replaces one of its own that still runs.
    if (AutoPtr<IAlert> previous = std::move(contentDialog))
        previous->close(0);
    if (builder) {
        if (!contentCommands)
            contentCommands = adopt(new ContentCommands(*this));
        // The handler is in place before the dialog runs, so its first command already finds a
        // receiver.
        content->setCommandHandler(contentCommands.get());
        builder->setTheme(queryInterfacePtr<ITheme>(getTheme()).get());
        builder->setTranslationTable(getApplicationTranslationTable());
        contentDialog = adopt(builder->runDialog(content, title, text));
        if (contentDialog)
            contentDialog->setOwner(asUnknown());
    } else if (IParameter* active = parameters.getParameterByTag(kDialogActive)) {
        active->setValue(Variant(int32(1)), false);
    }
    // The second and third button flags are properties, not parameters, so their readers are told
    // through this signal to ask again.
    signal(Message(Signals::kPropertyChanged));
}

void RemoteDialogComponent::endDialog() {
    IParameter* active = parameters.getParameterByTag(kDialogActive);
    // Off first: an alert closed now must not answer the dialog that ended.
    if (active)
        active->setValue(Variant(int32(0)), false);
    // The alert shown for this dialog, when it is the one running now (another one, such as a
    // question of the user's, is not answered for him).
    IAlert* current = GetAlertService()->getCurrentAlert();
    // All three conditions are needed: an alert is running and this component owns it. An alert of
    // another owner stays open.
    if (current && current->getState() == IAlert::kRunning && current->getOwner() == asUnknown())
        current->close(0);
    if (AutoPtr<IAlert> running = std::move(contentDialog))
        running->close(0);
    // The parameter was set to 0 without notification above; its observers hear of it later,
    // through the deferred signal, when the alerts have been closed.
    if (active)
        if (auto subject = queryInterfacePtr<ISubject>(active))
            GetSignalHandler()->deferChanged(subject.get());
}

void RemoteDialogComponent::setProgressActive(bool state) {
    if (IParameter* progress = parameters.getParameterByTag(kProgressActive))
        progress->setValue(Variant(int32(state ? 1 : 0)), false);
}

bool RemoteDialogComponent::paramChanged(IParameter* parameter) {
    const int32 tag = parameter ? parameter->getTag() : -1;
    // Accepts the three push tags; any other parameter, or null with its tag of -1, is reported as
    // not handled.
    if (tag < kFirstButtonPush || tag > kFirstButtonPush + 2)
        return false;
    MessageAttributes message(MessageName::kConfirmDialog);
    // The result is the button's index from 0: secondButtonPush sends 1.
    message.setInt(kDialogResultKey, tag - kFirstButtonPush);
    sendConfirm(message);
    return true;
}

// A check reports every command as available and sends nothing. A real call sends the command's
// category and name in the same kind of message as a button push, but without a result index.
bool RemoteDialogComponent::interpretCommand(const CommandMsg& command) {
    if (command.isCheckOnly())
        return true;
    MessageAttributes message(MessageName::kConfirmDialog);
    message.setCString(MessageKey::kCommandCategory, command.category, Encoding::kASCII);
    message.setCString(MessageKey::kCommandName, command.name, Encoding::kASCII);
    sendConfirm(message);
    return true;
}

// Straight to the host the root is subscribed to; nothing without a client root above.
void RemoteDialogComponent::sendConfirm(const MessageAttributes& message) {
    // Just the direct parent is looked at, so the component has to be a child of the client root
    // itself for an answer to leave.
    auto* root = dynamic_cast<ClientRootComponent*>(getParentNode());
    if (!root || root->getServerId() == 0)
        return;
    root->sendMessage(message, PacketCode::kMJ);
}

// The flags hold the state of the latest dialog that was begun; endDialog() does not reset them.
bool RemoteDialogComponent::getProperty(Variant& value, const CString& path) {
    if (path == "hasSecondButton") {
        value = Variant(int32(secondButton ? 1 : 0));
        return true;
    }
    if (path == "hasThirdButton") {
        value = Variant(int32(thirdButton ? 1 : 0));
        return true;
    }
    return Component::getProperty(value, path);
}

}  // namespace Tessaly
