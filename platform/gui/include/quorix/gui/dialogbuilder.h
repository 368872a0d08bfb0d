// Dialogs that a remote host describes: an alert description read from the caller's attribute
// list, and the dialog builder that runs a dialog of its own for a description's content.
//
// A description (kAlertDescriptionClass, IAlertDescription::iid) reads these keys:
//   "title", "text"                                  texts
//   "type"                                           integer: kMessage, kQuestion or kContent
//   "firstButton", "secondButton", "thirdButton"     button titles (empty: no button)
//   "content"                                        an object answering IDialogContent
// A key that is missing leaves its value as it was (empty texts, type kMessage, no content).
//
// The dialog builder (kDialogBuilderClass, IDialogBuilder::iid) shows a content dialog as an
// alert (quorix/gui/alert.h): the title on a line of its own above the text, and one button
// per item of the content. Pushing a button carries out that item's command through the
// content's command handler and leaves the dialog open; whoever asked for the dialog ends it
// (IAlert::close). While it runs it is the alert service's current alert. Without an alert
// host the text goes to the alert service once, and the dialog runs without a view until it
// is closed.
#pragma once

#include "quorix/gui/alert.h"
#include "quorix/gui/gui.h"

namespace Quorix {

struct ITranslationTable;

// The values of an attribute list of the caller's, by key.
struct IAlertAttributes {
    virtual bool getString(const char* key, String& value) = 0;
    virtual bool getInt(const char* key, int64& value) = 0;
    // The object under the key, or null; no reference for the caller.
    virtual IUnknown* getObject(const char* key) = 0;

protected:
    ~IAlertAttributes() = default;
};

// What a content dialog shows below its text: items, each carrying out a command.
struct IDialogContent : IUnknown {
    QUORIX_DECLARE_IID(0xB0920419, 0x53C7, 0x4B44, 0xBA, 0x8F, 0xEA, 0xA3, 0x88, 0xDE, 0xC0, 0x9F)

    // Where the items' commands go (retained; null removes it).
    virtual void setCommandHandler(ICommandTableHandler* handler) = 0;
    virtual int32 countItems() = 0;
    // False outside 0 .. countItems() - 1.
    virtual bool getItemTitle(int32 index, String& title) = 0;
    // Hands the item's command to the command handler: what the handler answers, false
    // without a handler or outside the items.
    virtual bool pushItem(int32 index) = 0;

protected:
    ~IDialogContent() = default;
};

struct IAlertDescription : IUnknown {
    QUORIX_DECLARE_IID(0xF32761CE, 0x57BF, 0x4544, 0xA7, 0xB9, 0x87, 0xD0, 0xDF, 0x91, 0x91, 0x7F)

    enum Type : int32 { kMessage = 0, kQuestion = 1, kContent = 2 };

    // Reads the keys above from the list.
    virtual void load(IAlertAttributes& attributes) = 0;
    virtual void getTitle(String& title) = 0;
    virtual void getText(String& text) = 0;
    virtual int32 getType() = 0;
    // The title of button index (0 .. 2); empty for any other index.
    virtual void getButtonTitle(String& title, int32 index) = 0;
    // The content, or null; no reference for the caller.
    virtual IDialogContent* getContent() = 0;

protected:
    ~IAlertDescription() = default;
};

constexpr UID kAlertDescriptionClass{0x7D2B332A, 0x107C, 0x4BB9, 0x88, 0x23, 0xCB, 0x5F, 0x31, 0x9C, 0xBF, 0x06};

struct IDialogBuilder : IUnknown {
    QUORIX_DECLARE_IID(0x63732896, 0xF562, 0x4ACC, 0xA0, 0x83, 0xD6, 0x14, 0x0E, 0x45, 0xBE, 0x17)

    // The application's theme (retained) and translation table (not counted) that the
    // dialogs are run with; the panel is drawn in the alert host's look.
    virtual void setTheme(ITheme* theme) = 0;
    virtual void setTranslationTable(ITranslationTable* table) = 0;
    // Runs a content dialog (see the top of this file) and returns at once: the dialog's alert
    // (one reference for the caller) in state IAlert::kRunning, or null when none can be shown
    // (no content, or out of memory). A content without items shows no button.
    virtual IAlert* runDialog(IDialogContent* content, const String& title, const String& text) = 0;

protected:
    ~IDialogBuilder() = default;
};

constexpr UID kDialogBuilderClass{0x352F4422, 0x89BC, 0x437C, 0x99, 0x77, 0x82, 0xF9, 0xFC, 0xB0, 0x63, 0x05};

}  // namespace Quorix
