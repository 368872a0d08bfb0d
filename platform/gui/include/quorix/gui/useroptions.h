// The options dialog of the GUI library and the two interfaces it works through: the pages
// (IUserOption) and the lists that group them (IUserOptionList). The dialog shows a page by
// asking the option's view factory (IViewFactory) for the view named "Options".
#pragma once

#include "quorix/gui/gui.h"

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
struct IUserOptionDialog : IUnknown {
    QUORIX_DECLARE_IID(0xFBD80A3A, 0x979D, 0x491D, 0xA1, 0xEC, 0x06, 0x92, 0xE9, 0xD1, 0x6D, 0x6B)

    virtual void run(IUserOptionList** lists, int32 count, int32 selectedList) = 0;

protected:
    ~IUserOptionDialog() = default;
};

// {06E0C7B4-073E-4187-A530-A0DF8DF60526}
constexpr UID kUserOptionDialogClass{0x06E0C7B4, 0x073E, 0x4187, 0xA5, 0x30, 0xA0, 0xDF, 0x8D, 0xF6, 0x05, 0x26};

}  // namespace Quorix
