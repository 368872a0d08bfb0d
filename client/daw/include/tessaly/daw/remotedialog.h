// RemoteDialogComponent: the client root's child "dialog", which mirrors a dialog or a long
// operation of the host. The skin opens its popup while "dialogActive" is on and shows the
// title, the text and up to three buttons; the status bar shows "progressActive".
//
// A host dialog ("BeginDialog") is an attribute list:
//   "title", "text"                       texts
//   "type"                                integer; a dialog of a type other than 0 with a title
//                                         and no text shows the title as its text
//   "firstButton", "secondButton", "thirdButton"   button titles (missing or empty: no button)
// Pushing a button answers the host with "ConfirmDialog" {"dialogResult": 0, 1 or 2}; a command
// handed to the dialog answers with {"commandCategory", "commandName"}. A pushed button does
// not close the popup: the host ends the dialog ("EndDialog").
#pragma once

#include "quorix/component/component.h"

namespace Quorix {
class MessageAttributes;
}

namespace Tessaly {

using namespace Quorix;

// What a host dialog shows, read from its message.
struct HostDialogDescription {
    String title;
    String text;
    int32 type = 0;
    String buttons[3];

    void load(const Attributes& attributes);
};

class RemoteDialogComponent : public Component {
public:
    DECLARE_CLASS(RemoteDialogComponent, Component)

    enum Tags : int32 {
        kProgressActive = 100,
        kDialogActive = 101,
        kDialogTitle = 102,
        kDialogText = 103,
        kFirstButtonTitle = 104,  // .. 106
        kFirstButtonPush = 107,   // .. 109
    };

    // Keys of a host dialog's message.
    static constexpr char kTitleKey[] = "title";
    static constexpr char kTextKey[] = "text";
    static constexpr char kTypeKey[] = "type";
    static constexpr const char* kButtonKeys[3] = {"firstButton", "secondButton", "thirdButton"};
    // Keys of "ConfirmDialog".
    static constexpr char kDialogResultKey[] = "dialogResult";

    RemoteDialogComponent();
    // A dialog of its own with no dialog shown: the copy's parameters are its own.
    RemoteDialogComponent(const RemoteDialogComponent& other);

    // Shows the host's dialog (null: an empty dialog).
    void beginDialog(const MessageAttributes* attributes);
    void endDialog();
    // "BeginProgress" / "EndProgress".
    void setProgressActive(bool state);

    bool hasSecondButton() const { return secondButton; }
    bool hasThirdButton() const { return thirdButton; }

    // IParamObserver: a pushed button answers the host.
    bool paramChanged(IParameter* parameter) override;
    // ICommandHandler: a command carried out answers the host; answers true.
    bool interpretCommand(const CommandMsg& command) override;
    // IObject: "hasSecondButton", "hasThirdButton", then those of Component.
    bool getProperty(Variant& value, const CString& path) override;

private:
    bool secondButton = false;
    bool thirdButton = false;

    void sendConfirm(const MessageAttributes& message);
};

}  // namespace Tessaly
