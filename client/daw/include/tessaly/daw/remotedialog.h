// RemoteDialogComponent: the client root's child "dialog", which mirrors a dialog or a long
// operation of the host. The skin opens its popup while "dialogActive" is on and shows the
// title, the text and up to three buttons; the status bar shows "progressActive".
//
// A host dialog ("BeginDialog") is an attribute list that the GUI library's alert description
// reads (quorix/gui/dialogbuilder.h):
//   "title", "text"                       texts
//   "type"                                integer; a dialog of a type other than 0 with a title
//                                         and no text shows the title as its text
//   "firstButton", "secondButton", "thirdButton"   button titles (missing or empty: no button)
//   "content"                             type 2: an object answering IDialogContent
// A dialog of type 2 with a content runs as a dialog of its own (the GUI library's dialog
// builder) instead of the popup: its items' commands come to this component. Without the
// description or the builder the dialog is not shown and the parameters keep their values.
// Pushing a button answers the host with "ConfirmDialog" {"dialogResult": 0, 1 or 2}; a command
// handed to the dialog answers with {"commandCategory", "commandName"}. A pushed button does
// not close the popup: the host ends the dialog ("EndDialog"), which also closes the dialog of
// its own and a running alert shown for this component (IAlert::getOwner), with the answer 0
// but after "dialogActive" went off, so that nothing answers the ended dialog.
#pragma once

#include "quorix/component/component.h"
#include "quorix/gui/alert.h"

namespace Quorix {
class MessageAttributes;
}

namespace Tessaly {

using namespace Quorix;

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

    static constexpr char kContentKey[] = "content";
    static constexpr int32 kContentType = 2;

    RemoteDialogComponent();
    // A dialog of its own with no dialog shown: the copy's parameters are its own.
    RemoteDialogComponent(const RemoteDialogComponent& other);
    ~RemoteDialogComponent() override;

    // Shows the host's dialog (null: an empty dialog).
    void beginDialog(const MessageAttributes* attributes);
    void endDialog();
    // "BeginProgress" / "EndProgress".
    void setProgressActive(bool state);

    bool hasSecondButton() const { return secondButton; }
    bool hasThirdButton() const { return thirdButton; }
    // The running dialog of its own (type 2), or null.
    IAlert* getContentDialog() const { return contentDialog.get(); }

    // IParamObserver: a pushed button answers the host.
    bool paramChanged(IParameter* parameter) override;
    // ICommandHandler: a command carried out answers the host; answers true.
    bool interpretCommand(const CommandMsg& command) override;
    // IObject: "hasSecondButton", "hasThirdButton", then those of Component.
    bool getProperty(Variant& value, const CString& path) override;

private:
    class ContentCommands;

    bool secondButton = false;
    bool thirdButton = false;
    AutoPtr<IAlert> contentDialog;           // while a dialog of its own runs
    AutoPtr<ContentCommands> contentCommands;  // the contents' command handler


    void sendConfirm(const MessageAttributes& message);
};

}  // namespace Tessaly
