// Editing the option pages of the main list without the GUI library's dialog, in the order the
// dialog keeps: a page is opened before its values are shown or changed, applied while it has
// unapplied changes, closed at the end; then the user settings are asked to save. The console's
// "options" and "option" and the window's options sheet share it.
//
// A page's parameters are its own and its child components' ("child/name"), in order.
//
//     OptionEditError error;
//     int32 number = 0;
//     if (UserOption* page = OptionEditing::findPage("AutoSaveOption", number, &error))
//         error = OptionEditing::change(*page, "Application.AutoSaver.period", "2:00");
//
//     OptionDialogSession dialog;  // the window: one run of the dialog
//     dialog.select(0);            // opened when first shown
//     dialog.setToggle(dialog.getParameters()[0], true);
//     if (dialog.canApply())
//         dialog.apply();
//     dialog.close();              // every opened page closed, the settings saved
#pragma once

#include <string>
#include <vector>

#include "tessaly/options/useroption.h"

namespace Tessaly {

// How the dialog edits a parameter.
enum class OptionKind {
    kToggle,        // on or off
    kChoice,        // one of a list's entries
    kRange,         // a number stepped between its minimum and maximum
    kText,          // shown as text
    kChooseFolder   // a path selector's "selectPath": opens the folder dialog
};

struct OptionParameter {
    std::string path;                 // "name", or "child/name" for a child component's
    IParameter* parameter = nullptr;  // kept by its component
    Component* owner = nullptr;
    OptionKind kind = OptionKind::kText;
    bool fixed = false;  // read-only or disabled: shown, not changed
};

// Why a page or a change was refused; the message is for a person.
struct OptionEditError {
    enum Code : int32 {
        kNone = 0,
        kNoPages,      // the main list has no page
        kNoPage,       // no page of that number or name
        kNoParameter,  // the page has no parameter of that name
        kFixed,        // the parameter cannot be changed
        kBadValue,     // the text is no value of the parameter
        kNotTaken      // the page did not take the value
    };
    Code code = kNone;
    std::string message;

    bool failed() const { return code != kNone; }
};

namespace OptionEditing {

std::string utf8(const String& text);

// The main list's pages in order; null for an index that holds no page.
std::vector<UserOption*> listPages();
// The page by its number (from 1) or its name; number receives its number. Null, with the
// reason, when there is none.
UserOption* findPage(const std::string& wanted, int32& number, OptionEditError* error = nullptr);
// "page N: NAME (TITLE)", the title's lines joined by " / ".
std::string pageHeading(int32 number, UserOption& page);
// The page's tab: the title's second line (the page beneath its category), else its first line;
// the name when it has no title.
std::string tabTitle(UserOption& page);

std::vector<OptionParameter> collectParameters(Component& page);
// The parameter at path ("child/name"); its parameter is null when there is none.
OptionParameter findParameter(Component& page, const std::string& path);

// The value as the parameter prints it.
std::string valueText(IParameter& parameter);
// A list's entries as text (empty for other parameters), and the chosen one's index.
std::vector<std::string> choices(IParameter& parameter);
int32 choiceIndex(IParameter& parameter);
// The value, a list's entries in brackets, "(fixed)" for one that cannot be changed.
std::string shownValue(IParameter& parameter);

// Sets the parameter of an opened page from text as the dialog's control would: a list takes an
// entry's index or text, a toggle on/off (yes/no, true/false, 1/0, any case), a path selector an absolute path of
// a folder that exists (dropped on it), others their own text.
OptionEditError setFromText(const OptionParameter& parameter, const std::string& value);
// The whole change of one value: the page opened, the value set, the page applied when it has
// unapplied changes, closed; the settings asked to save when the value was taken.
OptionEditError change(UserOption& page, const std::string& path, const std::string& value);
// The user settings asked to save, as after the dialog.
void saveSettings();

}  // namespace OptionEditing

// One run of the options dialog on the main list's pages: a page is opened when it is first
// selected; close() closes every opened page (a page with unapplied changes drops them as it
// does when the dialog is cancelled) and asks the settings to save. The page selected last is
// the list's last selected page, where the next run starts.
class OptionDialogSession {
public:
    OptionDialogSession();
    ~OptionDialogSession();  // closes when still open
    OptionDialogSession(const OptionDialogSession&) = delete;
    OptionDialogSession& operator=(const OptionDialogSession&) = delete;

    int32 countPages() const { return int32(pages.size()); }
    UserOption* getPage(int32 index) const;
    int32 getSelected() const { return selected; }
    // Shows the page at index (opened the first time); -1 while there are no pages.
    void select(int32 index);
    // The selected page's parameters, read when it was selected.
    const std::vector<OptionParameter>& getParameters() const { return parameters; }

    // The changes of the dialog's controls (nothing for a fixed parameter).
    void setToggle(const OptionParameter& parameter, bool on);
    void stepChoice(const OptionParameter& parameter, int32 step);  // wraps around
    void stepRange(const OptionParameter& parameter, int32 step);   // stops at the ends
    void chooseFolder(const OptionParameter& parameter);

    // Whether an opened page has unapplied changes; apply applies those pages.
    bool canApply() const;
    void apply();
    void close();
    bool isOpen() const { return open; }

private:
    std::vector<AutoPtr<UserOption>> pages;
    std::vector<bool> opened;
    std::vector<OptionParameter> parameters;
    int32 selected = -1;
    bool open = true;
};

}  // namespace Tessaly
