// Alerts drawn as views: an alert object made through the plug-in manager (kAlertClass,
// IAlert::iid) shows a message or a question in a panel with buttons. The panel is a view
// added on top of the view that the window front-end offers as alert host; the answer is the
// button pressed. Without an alert host (the console) an alert answers as the alert service
// does (IAlertService: logged, or asked on a terminal, or a queued answer).
//
// Layout of the panel (logical pixels, the font of Font's defaults, measured by the port that
// draws it): the alert view covers the whole host and shades it with kAlertShade; the panel is
// as wide as its widest text line or its row of buttons plus 16 on either side, at least 240
// and at most the host's width less 16, and is centred in the host. From its top: 16, one
// line per text line ("\n" separates them), 16, the buttons (28 high), 16. Buttons are at
// least 80 wide (their label plus 12 on either side), 8 apart, aligned to the panel's right
// edge less 16: "OK" for a message, "Yes" then "No" for a question, or the caller's titles in
// their order (setButtons). A bar 4 wide at the panel's left edge shows the kind
// (kAlertAccent). The layout is made when the panel is drawn; a button answers when the mouse
// goes down and up again on it. Keys go to the alert too: Return answers as the first button
// ("OK", "Yes", the first title), Escape as the last ("OK", "No", the last title).
#pragma once

#include "quorix/gui/asyncoperation.h"
#include "quorix/gui/layout.h"
#include "quorix/gui/view.h"

namespace Quorix {

struct IAlert : IUnknown {
    QUORIX_DECLARE_IID(0xFC819A81, 0x771F, 0x40BB, 0xB8, 0x89, 0x8D, 0xDF, 0xD6, 0xB5, 0x63, 0x58)

    enum Type : int32 { kInformation = 0, kWarning = 1, kError = 2, kQuestion = 3 };
    // The answers: run's result and the integer result of runAsync's operation.
    enum Answer : int32 { kOk = 0, kYes = 0, kNo = 1 };

    // A message of type kInformation, kWarning or kError (any other type: kInformation).
    virtual void setMessage(const String& text, int32 type) = 0;
    // A question answered yes or no (kind 0, the only kind).
    virtual void setQuestion(const String& question, int32 kind) = 0;
    // An error message with the system's own description of it (shown on a line of its own
    // when not empty) and the system's code (-1: none).
    virtual void setError(const String& text, const String& detail, int32 code) = 0;

    // Buttons of the caller's instead of the type's: up to three titles, first to last; an
    // empty title is no button. The answer is the position of the pressed button's title here
    // (0, 1 or 2). All titles empty: the type's buttons again. Without an alert host the
    // text goes to the alert service and the answer is the last button's, as Escape gives.
    virtual void setButtons(const String& first, const String& second, const String& third) = 0;

    // Shows the alert and returns its answer once it has been given. With an alert host the
    // host runs the window system meanwhile (IAlertHost::runModal).
    virtual int32 run() = 0;
    // Shows the alert and returns at once: the operation (one reference for the caller)
    // completes with the answer as its integer result, or is cancelled (the alert is taken
    // away then). An alert may be run once; null on a second run or when memory runs out.
    virtual IAsyncOperation* runAsync() = 0;

    // kIdle before it runs, kRunning while it is shown and waits for its answer, kClosed after.
    enum State : int32 { kIdle = 0, kClosed = 1, kRunning = 2 };
    virtual int32 getState() = 0;
    // Takes a running alert away with that answer (>= 0) as if its button had been pressed;
    // false when it is not running.
    virtual bool close(int32 answer) = 0;
    // Whom the alert is shown for (not counted: an identity to compare with; null: nobody).
    virtual void setOwner(IUnknown* owner) = 0;
    virtual IUnknown* getOwner() = 0;

protected:
    ~IAlert() = default;
};

// The class of alert objects for the plug-in manager.
constexpr UID kAlertClass{0x9BF3ECB5, 0x5BB2, 0x4EB4, 0xAA, 0xAC, 0x29, 0xAF, 0xF4, 0x66, 0x45, 0xA5};

// Where alerts are shown: the window front-end's part.
struct IAlertHost : IUnknown {
    QUORIX_DECLARE_IID(0xF438D5B1, 0xFB9E, 0x4AB8, 0xB9, 0xED, 0xF2, 0x1F, 0x1D, 0x81, 0xE1, 0x45)

    // The view that alert views are added to (no reference); null: none at the moment.
    virtual IView* getAlertParent() = 0;
    // Runs the window system until the operation has finished. False when it cannot (the
    // alert is then taken away and answered as without a host).
    virtual bool runModal(IAsyncOperation& operation) = 0;

protected:
    ~IAlertHost() = default;
};

// The look of the alert panel.
constexpr Color kAlertShade(0, 0, 0, 0x60);
constexpr Color kAlertPanel(0xF4, 0xF4, 0xF4);
constexpr Color kAlertBorder(0x80, 0x80, 0x80);
constexpr Color kAlertText(0x20, 0x20, 0x20);
constexpr Color kAlertButton(0x3A, 0x6E, 0xC0);
constexpr Color kAlertButtonPressed(0x24, 0x4C, 0x8C);
constexpr Color kAlertButtonText(0xFF, 0xFF, 0xFF);
// The accent bar by type: information, warning, error, question.
constexpr Color kAlertAccent[4] = {Color(0x3A, 0x6E, 0xC0), Color(0xE0, 0xA0, 0x20), Color(0xC8, 0x30, 0x30),
                                   Color(0x3A, 0x6E, 0xC0)};

// The look of the alerts of a host that has one of its own: colours, the font's size (0: the
// default font's) and the sizes of the panel's parts (logical pixels; the layout above with
// these in place of its numbers).
struct AlertLook {
    Color shade = kAlertShade;
    Color panel = kAlertPanel;
    Color border = kAlertBorder;
    Color text = kAlertText;
    Color button = kAlertButton;
    Color buttonPressed = kAlertButtonPressed;
    Color buttonText = kAlertButtonText;
    float fontSize = 0;
    int32 padding = 16;
    int32 minPanelWidth = 240;
    int32 buttonHeight = 28;
    int32 minButtonWidth = 80;
    int32 buttonGap = 8;
    // The panel as a form (a skin's, read by SkinLayout), or none (no name): the layout above.
    // The form is a column: its margin is the padding and its narrowest width the panel's;
    // a child "title" shows the text's first line (bold, 2 larger) when the text has more than
    // one; a child "message" holds a copy of its child "line" for each line of the rest; a
    // child "buttons" is a row of copies of its child "button", each as wide as its title
    // needs (at least the button's narrowest width), "spacing" apart, at the row's right end.
    // The panel is as high as the form's children ask for.
    LayoutNode form;
};

// An alert host that answers this interface has its alerts drawn in its look, read when an
// alert is shown.
struct IAlertLook : IUnknown {
    QUORIX_DECLARE_IID(0x5C2E7A41, 0x8D13, 0x4F6B, 0x9E, 0x25, 0x3A, 0x71, 0xC0, 0x4B, 0xD8, 0x62)

    virtual void getAlertLook(AlertLook& look) = 0;

protected:
    ~IAlertLook() = default;
};

}  // namespace Quorix

extern "C" {

// The host (retained; null removes it). Alerts shown under the previous host are cancelled.
QUORIX_GUI_API void SetAlertHost(Quorix::IAlertHost* host);
QUORIX_GUI_API Quorix::IAlertHost* GetAlertHost();  // no reference; null when none

}  // extern "C"
