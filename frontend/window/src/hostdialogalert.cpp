// The host's dialog shown as an alert and answered through the panel.
#include "tessaly/window/hostdialogalert.h"

#include "pageforms.h"
#include "quorix/gui/controls.h"
#include "quorix/component/component.h"

namespace Quorix {

// The alert's completion handler: tells the owner while it is set.
class HostDialogAlert::Answer : public Unknown, public IAsyncCompletionHandler {
public:
    explicit Answer(HostDialogAlert& owner) : owner(&owner) {}
    QUORIX_UNKNOWN_FORWARD(Unknown)

    void onCompleted(IAsyncOperation& finished) override {
        if (owner)
            owner->answered(finished);
    }
    void disconnect() { owner = nullptr; }

private:
    HostDialogAlert* owner;  // the owner disconnects before it goes
};

tresult HostDialogAlert::Answer::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IAsyncCompletionHandler)
    return Unknown::queryInterface(iid, object);
}

HostDialogAlert::HostDialogAlert() = default;

HostDialogAlert::~HostDialogAlert() {
    takeAway();
}

String HostDialogAlert::alertText(const HostDialog& dialog) {
    std::string text = dialog.title.empty() ? dialog.text : dialog.title + "\n" + dialog.text;
    return String::fromUTF8(text.c_str());
}

namespace {

constexpr const char* kAlertStyle = "Window.Alert";  // ".Dark" or ".Light"

}  // namespace

AlertLook HostDialogAlert::lookOf(const PageTheme& theme) {
    AlertLook look;
    look.panel = theme.row;
    look.border = theme.button;
    look.text = theme.text;
    look.button = theme.buttonActive;
    // Pressed: the button's colour a quarter darker, under the same white text.
    look.buttonPressed =
        Color(uint8(theme.buttonActive.getRed() * 3 / 4), uint8(theme.buttonActive.getGreen() * 3 / 4),
              uint8(theme.buttonActive.getBlue() * 3 / 4));
    // The shade over the page, the buttons' text and the text's size: the skin's alert style.
    if (IVisualStyle* style = FindControlStyle(pageSkin(), kAlertStyle, theme.dark)) {
        look.shade = style->getColor(CString("shade"), look.shade);
        look.buttonText = style->getColor(CString("text.button"), look.buttonText);
        look.fontSize = style->getFont(CString("textfont"), Font(String(), look.fontSize)).size;
    }
    const SkinLayout* form = layPageForm("Window/Alert", {0, 0, 400, 176});
    if (!form)
        return look;  // the sizes of the library's alerts until the skin is there
    const LayoutNode& panel = form->getRoot();
    look.padding = panel.margin;
    look.minPanelWidth = panel.minSize.width;
    if (const LayoutNode* buttons = form->find("buttons"))
        look.buttonGap = buttons->spacing;
    if (const LayoutNode* button = form->find("button")) {
        look.buttonHeight = button->prefSize.height;
        look.minButtonWidth = button->minSize.width;
    }
    look.form = panel;  // the title, the message's lines and the buttons where it puts them
    return look;
}

void HostDialogAlert::follow(const HostDialog& dialog, Component* shownPanel) {
    IUnknown* tree = shownPanel ? shownPanel->asUnknown() : nullptr;
    if (tree != panel.get()) {
        takeAway();
        panel = share(tree);
    }
    if (!tree || !dialog.active) {
        takeAway();
        return;
    }
    if (current.active && dialog == current)
        return;  // shown, or answered and waiting for the host to end it
    takeAway();  // another dialog replaces it
    if (show(dialog))
        current = dialog;
}

bool HostDialogAlert::show(const HostDialog& dialog) {
    // Only over a page: without one the alert would answer at once.
    IAlertHost* host = GetAlertHost();
    if (!host || !host->getAlertParent())
        return false;
    void* object = nullptr;
    if (GetPlugInManager()->createInstance(kAlertClass, IAlert::iid, &object) != kResultOk || !object)
        return false;
    auto alert = adopt(static_cast<IAlert*>(object));
    // Shown for the panel's dialog, which closes it when the host ends the dialog.
    if (auto* tree = nativeCast<Component>(panel.get()))
        if (Component* owner = tree->findChildComponent(String::fromASCII("dialog")))
            alert->setOwner(owner->asUnknown());
    alert->setMessage(alertText(dialog), IAlert::kInformation);
    String titles[3];
    for (int32 i = 0; i < 3; i++)
        titles[i] = String::fromUTF8(dialog.buttons[i].c_str());
    alert->setButtons(titles[0], titles[1], titles[2]);
    AutoPtr<IAsyncOperation> shown = adopt(alert->runAsync());
    if (!shown)
        return false;
    if (shown->getState() != IAsyncOperation::kStarted) {
        shown->cancel();
        return false;
    }
    operation = shown;
    answer = adopt(new Answer(*this));
    operation->setCompletionHandler(answer.get());
    return true;
}

void HostDialogAlert::answered(IAsyncOperation& finished) {
    if (&finished != operation.get())
        return;
    AutoPtr<IAsyncOperation> done = std::move(operation);
    forget();
    if (done->getState() != IAsyncOperation::kCompleted)
        return;  // taken away by someone else: no answer
    Variant result;
    done->getResult(result);
    // Only the dialog the panel still shows is answered.
    auto* tree = nativeCast<Component>(panel.get());
    if (!tree || !(readHostPage(*tree, nullptr).dialog == current))
        return;
    pushDialogButton(*tree, result.asInt());
}

void HostDialogAlert::forget() {
    if (answer) {
        answer->disconnect();
        answer = nullptr;
    }
}

void HostDialogAlert::takeAway() {
    current = HostDialog();
    AutoPtr<IAsyncOperation> shown = std::move(operation);
    forget();
    if (shown) {
        shown->setCompletionHandler(nullptr);
        shown->cancel();
    }
}

}  // namespace Quorix
