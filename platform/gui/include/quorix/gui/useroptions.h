// The options dialog of the GUI library and the two interfaces it works through: the pages
// (IUserOption) and the lists that group them (IUserOptionList). The dialog shows a page by
// asking the option's view factory (IViewFactory) for the view named "Options".
#pragma once

#include "quorix/gui/view.h"

namespace Quorix {

// One page of the options dialog.
struct IUserOption : IUnknown {
    QUORIX_DECLARE_IID(0xF5C54669, 0xB7BD, 0x43BA, 0xB3, 0xC7, 0x2E, 0xCE, 0x5B, 0x25, 0x95, 0xF9)

    virtual const String& getName() = 0;
    virtual const String& getTitle() = 0;
    virtual IImage* getIcon() = 0;  // no reference for the caller
    virtual bool needsApply() = 0;
    virtual bool apply() = 0;
    virtual void opened() = 0;  // reload from the stored configuration
    virtual void closed() = 0;

protected:
    ~IUserOption() = default;
};

struct IUserOptionList : IUnknown {
    QUORIX_DECLARE_IID(0xA3FD6C2C, 0x00C1, 0x4F46, 0x8A, 0xFF, 0xF6, 0xCE, 0xAD, 0x72, 0x87, 0xD1)

    virtual const String& getName() = 0;
    virtual const String& getTitle() = 0;  // the name when the title is empty
    virtual int32 countOptions() = 0;
    virtual IUserOption* getOption(int32 index) = 0;  // null for a gap; no reference
    virtual const String& getLastSelected() = 0;
    virtual void setLastSelected(const String& name) = 0;

protected:
    ~IUserOptionList() = default;
};

// The options dialog, created by class id through the plug-in manager.
//
// With an alert host (alert.h) the dialog is a view over the host's alert parent: the page
// list of the selected list on the left, the page's "Options" view (from the option's
// IViewFactory) on the right, and the buttons "Apply", "OK" and "Cancel" below; run returns
// when it has ended, the host running the window system meanwhile (IAlertHost::runModal, with
// the dialog's IUserOptionDialogControl as the operation's attached object). A page is told
// opened before it is first shown; Apply (enabled while a shown page needsApply) and OK apply
// the shown pages that need it; at the end every shown page is told closed, in the order they
// were shown, and the list's last selected page becomes the one shown last.
//
// Without a host it runs headless: the page it would show is opened and closed at once, so a
// page that keeps state between the two loses none.
struct IUserOptionDialog : IUnknown {
    QUORIX_DECLARE_IID(0xFBD80A3A, 0x979D, 0x491D, 0xA1, 0xEC, 0x06, 0x92, 0xE9, 0xD1, 0x6D, 0x6B)

    // selectedList outside 0 .. count - 1 means the first list. The page shown first is the
    // list's last selected one when it has it, else its first page. A second run while one
    // runs returns at once.
    virtual void run(IUserOptionList** lists, int32 count, int32 selectedList) = 0;

protected:
    ~IUserOptionDialog() = default;
};

// The running dialog, as the window front-end (and tests) work it.
struct IUserOptionDialogControl : IUnknown {
    QUORIX_DECLARE_IID(0x7D3E2B90, 0x41C6, 0x4F58, 0x9A, 0x0B, 0xE6, 0x15, 0x83, 0xC2, 0x7F, 0x4D)

    enum Button : int32 { kApply = 0, kOkay = 1, kCancel = 2 };

    virtual bool isRunning() = 0;
    // The list whose pages are shown (no reference); null when the dialog does not run.
    virtual IUserOptionList* getShownList() = 0;
    // The pages of the shown list (gaps included); -1 when none is shown.
    virtual int32 countPages() = 0;
    virtual int32 getShownPage() = 0;
    // Shows the page (opened when it is shown for the first time); false for a gap or an index
    // outside the pages.
    virtual bool showPage(int32 index) = 0;
    virtual bool isApplyEnabled() = 0;
    // What the button does; false when it is disabled or the dialog does not run.
    virtual bool pressButton(int32 button) = 0;
    // The page's view inside the dialog (no reference); null when the page made none.
    virtual IView* getPageView() = 0;

protected:
    ~IUserOptionDialogControl() = default;
};

// {06E0C7B4-073E-4187-A530-A0DF8DF60526}
constexpr UID kUserOptionDialogClass{0x06E0C7B4, 0x073E, 0x4187, 0xA5, 0x30, 0xA0, 0xDF, 0x8D, 0xF6, 0x05, 0x26};

}  // namespace Quorix
