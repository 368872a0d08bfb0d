#include "tessaly/daw/remotedialog.h"

#include "quorix/client/clientroot.h"
#include "quorix/protocol/messagenames.h"
#include "quorix/protocol/messages.h"
#include "quorix/system/system.h"

namespace Tessaly {

void HostDialogDescription::load(const Attributes& attributes) {
    attributes.getString(RemoteDialogComponent::kTitleKey, title);
    attributes.getString(RemoteDialogComponent::kTextKey, text);
    attributes.getInt(RemoteDialogComponent::kTypeKey, type);
    for (int32 i = 0; i < 3; i++)
        attributes.getString(RemoteDialogComponent::kButtonKeys[i], buttons[i]);
}

DEFINE_CLASS(RemoteDialogComponent, Component)

RemoteDialogComponent::RemoteDialogComponent() : Component(String::fromASCII("dialog")) {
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

RemoteDialogComponent::RemoteDialogComponent(const RemoteDialogComponent&) : RemoteDialogComponent() {}

void RemoteDialogComponent::beginDialog(const MessageAttributes* attributes) {
    HostDialogDescription description;
    if (attributes)
        description.load(*attributes);
    if (description.type != 0 && description.text.isEmpty()) {
        description.text = description.title;
        description.title = String();
    }
    if (IParameter* title = parameters.getParameterByTag(kDialogTitle))
        title->fromString(description.title, false);
    if (IParameter* text = parameters.getParameterByTag(kDialogText))
        text->fromString(description.text, false);
    for (int32 i = 0; i < 3; i++) {
        const String& title = description.buttons[i];
        if (IParameter* parameter = parameters.getParameterByTag(kFirstButtonTitle + i))
            parameter->fromString(title, false);
        if (IParameter* push = parameters.getParameterByTag(kFirstButtonPush + i))
            push->enable(!title.isEmpty());
    }
    secondButton = !description.buttons[1].isEmpty();
    thirdButton = !description.buttons[2].isEmpty();
    // A dialog of its own (type 2) would need a content object, which a message cannot carry:
    // every host dialog shows as the skin's popup.
    if (IParameter* active = parameters.getParameterByTag(kDialogActive))
        active->setValue(Variant(int32(1)), false);
    signal(Message(Signals::kPropertyChanged));
}

void RemoteDialogComponent::endDialog() {
    IParameter* active = parameters.getParameterByTag(kDialogActive);
    if (!active)
        return;
    active->setValue(Variant(int32(0)), false);
    if (auto subject = queryInterfacePtr<ISubject>(active))
        GetSignalHandler()->deferChanged(subject.get());
}

void RemoteDialogComponent::setProgressActive(bool state) {
    if (IParameter* progress = parameters.getParameterByTag(kProgressActive))
        progress->setValue(Variant(int32(state ? 1 : 0)), false);
}

bool RemoteDialogComponent::paramChanged(IParameter* parameter) {
    const int32 tag = parameter ? parameter->getTag() : -1;
    if (tag < kFirstButtonPush || tag > kFirstButtonPush + 2)
        return false;
    MessageAttributes message(MessageName::kConfirmDialog);
    message.setInt(kDialogResultKey, tag - kFirstButtonPush);
    sendConfirm(message);
    return true;
}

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
    auto* root = dynamic_cast<ClientRootComponent*>(getParentNode());
    if (!root || root->getServerId() == 0)
        return;
    root->sendMessage(message, PacketCode::kMJ);
}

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
