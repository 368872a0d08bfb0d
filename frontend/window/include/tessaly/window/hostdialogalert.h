// The host's dialog as an alert over the window's page, with the host's button titles.
//
// follow() is given the dialog of the shown host page at each refresh: a dialog that turns
// active is shown (runAsync on the alert host), another dialog replaces the shown one, and a
// dialog the host ended, another host or no host at all takes the alert away (cancelled: no
// answer). The button pressed is pushed on the panel's dialog, which answers the host, but
// only while the panel still shows that dialog: an alert the host ended never answers. An
// answered dialog is not shown again; the host ends it.
//
//     HostDialogAlert dialogAlert;
//     dialogAlert.follow(model.dialog, panel);   // at every refresh of the host page
//     dialogAlert.takeAway();                    // the host page goes
#pragma once

#include "quorix/gui/alert.h"
#include "tessaly/pages/pagemodels.h"
#include "tessaly/window/pagetheme.h"

namespace Quorix {

class HostDialogAlert {
public:
    HostDialogAlert();
    ~HostDialogAlert();
    HostDialogAlert(const HostDialogAlert&) = delete;
    HostDialogAlert& operator=(const HostDialogAlert&) = delete;

    // The dialog of the shown host page and its panel (null: no host page).
    void follow(const HostDialog& dialog, Component* panel);
    // Takes the alert away without an answer.
    void takeAway();
    bool isShown() const { return operation.get() != nullptr; }

    // The alert's text: the title on a line of its own, then the text.
    static String alertText(const HostDialog& dialog);
    // How the window's alerts look in the page's colours, laid out by the skin's form
    // "Window/Alert": the host's title above the message's lines and the buttons.
    static AlertLook lookOf(const PageTheme& theme);

private:
    class Answer;

    AutoPtr<IUnknown> panel;             // the host's tree the dialog belongs to
    HostDialog current;                  // the dialog shown or answered; inactive: none
    AutoPtr<IAsyncOperation> operation;  // while the alert is shown
    AutoPtr<Answer> answer;              // told when it is answered

    bool show(const HostDialog& dialog);
    void answered(IAsyncOperation& finished);
    void forget();
};

}  // namespace Quorix
