// What the options sheet shows and changes: one run of the options dialog on the program's
// option pages, the pages as tabs and the selected page's parameters as rows. The window knows
// no option page itself: the program hands it a factory that makes a run (the window front-end's
// setOptionsDialog), and the sheet asks for a new run every time it opens.
//
//     std::unique_ptr<OptionsDialogModel> run = factory();  // null or no pages: nothing to show
//     run->select(1);
//     run->setToggle(0, true);
//     if (run->canApply())
//         run->apply();
//     run->close();  // every opened page closed, the settings saved
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quorix/base.h"

namespace Quorix {

// How the sheet edits a row.
enum class OptionsRowKind {
    kToggle,       // a switch
    kChoice,       // stepping through a list's entries
    kRange,        // stepping a number between its minimum and maximum
    kText,         // a line of text
    kChooseFolder  // opens the folder dialog
};

// A parameter of the selected page as the sheet shows it, read anew every time.
struct OptionsDialogRow {
    std::string title;  // the parameter's title, else its name
    std::string value;  // as the parameter prints it
    OptionsRowKind kind = OptionsRowKind::kText;
    bool fixed = false;     // read-only or disabled: shown, not changed
    bool on = false;        // a toggle's state
    float position = 0.f;   // a range's place between its minimum (0) and maximum (1)
};

// Why a row did not take a text; the message is for a person.
struct OptionsTextError {
    enum Code : int32 {
        kNone = 0,
        kNoRow,      // the selected page has no such row
        kFixed,      // the row cannot be changed
        kBadValue,   // the text is no value of the parameter
        kNotTaken    // the page did not take the value
    };
    Code code = kNone;
    std::string message;

    bool failed() const { return code != kNone; }
};

// One run of the dialog. Rows are counted from 0 among the selected page's rows; a change of a
// row that is fixed, of another kind or not there does nothing.
class OptionsDialogModel {
public:
    virtual ~OptionsDialogModel() = default;

    virtual int32 countPages() const = 0;
    // The page's tab text.
    virtual std::string getTabTitle(int32 index) const = 0;
    // The page shown, -1 while there is none.
    virtual int32 getSelected() const = 0;
    // Shows the page (opened the first time it is shown).
    virtual void select(int32 index) = 0;
    virtual std::vector<OptionsDialogRow> getRows() const = 0;

    virtual void setToggle(int32 row, bool on) = 0;
    virtual void stepChoice(int32 row, int32 step) = 0;  // wraps around
    virtual void stepRange(int32 row, int32 step) = 0;   // stops at the ends
    virtual void chooseFolder(int32 row) = 0;
    // The row's value from text, as the typed "option" command takes it.
    virtual OptionsTextError setText(int32 row, const std::string& text) = 0;

    // Whether an opened page has unapplied changes; apply applies those pages.
    virtual bool canApply() const = 0;
    virtual void apply() = 0;
    // Ends the run: opened pages closed (unapplied changes dropped), the settings saved.
    virtual void close() = 0;
};

// Makes a run of the dialog; null when the program has no option pages to show.
using OptionsDialogFactory = std::function<std::unique_ptr<OptionsDialogModel>()>;

}  // namespace Quorix
