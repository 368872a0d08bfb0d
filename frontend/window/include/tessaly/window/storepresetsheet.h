// The preset component's store dialog over the window's page, laid out by the skin's form
// "Window/StorePresetDialog": the title, the fields "Name", "Description" and "Subfolder" bound to
// the dialog's parameters of those names, a button that steps through the class's known
// sub-folders ("subfolderList") into "Subfolder", then Cancel and Store.
//
// A tap on a field gives it the keys (typed text goes at its end, Backspace takes the last
// character away, Tab goes to the next field); Return answers as Store, Escape as Cancel. It is
// shown over the alert host's view in the host's alert look, and while the window runs it is the
// form runner of StorePresetDialog (install): the store waits for the answer there.
//
// The preset menu drawn as the window draws menus: drawPresetMenu lays out the form
// "Window/PresetMenu", one row per item.
#pragma once

#include "quorix/gui/alert.h"
#include "quorix/gui/view.h"
#include "quorix/params/parammenu.h"
#include "quorix/params/paramcontainer.h"
#include "quorix/storage/asyncoperation.h"

#include <string>

namespace Quorix {

class StorePresetSheet : public Object {
public:
    StorePresetSheet(ParamContainer& parameters, const String& title);
    ~StorePresetSheet() override;
    StorePresetSheet(const StorePresetSheet&) = delete;
    StorePresetSheet& operator=(const StorePresetSheet&) = delete;

    // Over the alert host's view; false without one.
    bool show();
    void takeAway();
    bool isShown() const { return view.get() != nullptr; }

    // -1 while it waits, 1 for Store, 0 for Cancel; the operation completes with it.
    int32 getResult() const { return result; }
    IAsyncOperation& getOperation() { return *operation; }

    // The field that takes the keys: 0 "Name", 1 "Description", 2 "Subfolder".
    int32 getFocus() const { return focus; }
    std::string getFieldText(int32 field) const;

    // Where the parts lie while shown (the alert host's coordinates): "panel", "title",
    // "name", "description", "subfolder", "subfolder list", "cancel", "store"; empty when not.
    Rect findPart(const std::string& name) const;

    // StorePresetDialog's form runner: the sheet over the page, answered in the window's modal
    // run. Installed while the window is open; uninstall takes it back.
    static void install();
    static void uninstall();

private:
    class Delegate;

    ParamContainer& parameters;
    std::string title;
    AutoPtr<IView> view;
    AutoPtr<Delegate> delegate;
    AutoPtr<AsyncOperation> operation = adopt(new AsyncOperation);
    AlertLook look;
    int32 focus = 0;
    int32 pressed = -1;
    int32 result = -1;

    bool onEvent(GUIEvent& event);
    void draw(IGraphicsPort& port);
    void answer(int32 value);
    void stepSubfolder();
    void changed();
    void forgetView();
    IParameter* field(int32 index) const;
};

// The gallery's store dialog: the dialog's parameters filled with a preset's proposed values
// and two known sub-folders, and its sheet (not shown yet).
struct GalleryStoreDialog {
    GalleryStoreDialog();
    ParamContainer parameters;
    AutoPtr<StorePresetSheet> sheet;
};
// The gallery's preset menu: the component's items and the trader's for the preset file type.
AutoPtr<IMenu> makeGalleryPresetMenu();
// The gallery's import summary: one file imported and two that could not be.
String makeGalleryImportSummary();

// The preset menu's items as the window shows them, over the rectangle's top left (rows of the
// form "Window/PresetMenu", a line for a separator), in the look of the alerts.
void drawPresetMenu(IGraphicsPort& port, IMenu& menu, const Rect& area, const AlertLook& look);

}  // namespace Quorix
