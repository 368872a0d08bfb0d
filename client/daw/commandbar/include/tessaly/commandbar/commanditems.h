// The two children of CommandComponent that edit one item of the bar at a time, and the
// colours they offer:
//   CommandItemInspector ("inspector"): "editTitle" (tag 101) and "editColor" (tag 102) of the
//     inspected item; a group's colour goes to its buttons too.
//   CommandItemSelector ("selector"): the choice of a button's host command. Idle, or choosing
//     (one button) until the dialog finishes; a dialog that cannot start, fails or is
//     cancelled leaves the button as it was and the selector idle again at once.
//   CommandPaletteList: the palette as a list to pick a colour from; the inspector's named
//     object "ColorPalette", whose picks become the inspected item's colour.
//   CommandPaletteHolder: the process-wide palette of the style "CommandPalette".
#pragma once

#include <optional>

#include "quorix/component/component.h"
#include "quorix/gui/asyncoperation.h"
#include "tessaly/commandbar/commandbarmodel.h"
#include "tessaly/commandbar/commandcatalog.h"

namespace Quorix {
struct IColorPalette;
}

namespace Tessaly {

// The GUI's command chooser: shows the catalogue with the current command marked and answers
// the user's choice later.
// The base keeps the catalogue and the choice; a GUI's chooser shows itself in runAsync and
// calls choose when the user has chosen.
class CommandSelectorDialog : public Object {
public:
    virtual void setCatalog(CommandCatalog* catalog);
    CommandCatalog* getCatalog() const { return catalog.get(); }
    // The running choice (one reference), or null when it cannot start (the base cannot).
    virtual IAsyncOperation* runAsync(const CommandDescription& current, int32 flags);
    // The chosen command; false when there is none (cancelled).
    virtual bool getSelectedCommand(CommandDescription& out);

protected:
    // The user's answer: a command, or null for none.
    void choose(const CommandDescription* command);

private:
    AutoPtr<CommandCatalog> catalog;
    std::optional<CommandDescription> chosen;
};

class CommandItemSelector : public Component, public IAsyncCompletionHandler {
public:
    using DialogMaker = AutoPtr<CommandSelectorDialog> (*)();

    explicit CommandItemSelector(CommandBarModel& model);
    ~CommandItemSelector() override;

    // The dialogs of all selectors from now on (null: none can start).
    static void setDialogMaker(DialogMaker maker);

    void setCatalog(CommandCatalog* newCatalog) { catalog = share(newCatalog); }
    bool isChoosing() const { return item != nullptr; }
    CommandBarItem* getItem() const { return item.get(); }

    // Opens the choice for a button; nothing while another is open.
    void selectCommand(CommandBarItem* button);
    // The completion of the choice.
    void onCommandSelected();

    QUORIX_UNKNOWN_FORWARD(Component)
    // IAsyncCompletionHandler
    void onCompleted(IAsyncOperation& operation) override;

private:
    AutoPtr<CommandCatalog> catalog;
    AutoPtr<CommandBarModel> model;
    AutoPtr<CommandBarItem> item;
    AutoPtr<CommandSelectorDialog> dialog;
    AutoPtr<IAsyncOperation> operation;
    CommandDescription current;
};

// The colours of a palette as a list: in the palette's order, one of them shown as chosen, and
// the user's pick, which the list hands to its listener as the event {kPicked, colour} without
// a sender. Without a palette the list is empty.
class CommandPaletteList : public Object {
public:
    static constexpr int32 kPicked = 2;

    struct Event {
        int32 type = 0;
        Variant value;
        IUnknown* sender = nullptr;
    };
    struct IListener {
        virtual void onPaletteEvent(const Event& event) = 0;

    protected:
        ~IListener() = default;
    };

    // The palette shown (shared), the list's flags and its listener (not counted: it keeps the
    // list's setup while it lives, and sets another or none before it goes).
    void setup(IColorPalette* palette, int32 flags, IListener* listener);
    IColorPalette* getPalette() const { return palette.get(); }
    int32 getFlags() const { return flags; }

    int32 countColors() const;
    // The colour at index; 0 outside the palette.
    uint32 getColorAt(int32 index) const;
    // The index shown as chosen, -1 for none.
    int32 getSelectedIndex() const { return selected; }
    // An index outside the palette chooses none.
    void select(int32 index);
    // The user picks the colour at index: it becomes the chosen one and goes to the listener.
    // False (nothing happens) outside the palette.
    bool pick(int32 index);

private:
    AutoPtr<IColorPalette> palette;
    IListener* listener = nullptr;
    int32 flags = 0;
    int32 selected = -1;
};

class CommandItemInspector : public Component {
public:
    static constexpr int32 kEditTitleTag = 101;
    static constexpr int32 kEditColorTag = 102;

    static constexpr char kPaletteListName[] = "ColorPalette";

    explicit CommandItemInspector(CommandBarModel& model);
    ~CommandItemInspector() override;

    CommandBarItem* getItem() const { return item.get(); }
    void setItem(CommandBarItem* newItem);
    // The palette list (the named object "ColorPalette"): the colour parameter's palette.
    CommandPaletteList& getPaletteList() const { return *paletteList; }
    // The palette index of the inspected colour, -1 when it is not in the palette.
    int32 getSelectedPaletteIndex() const { return paletteList->getSelectedIndex(); }
    // A colour picked in the palette list: "editColor" takes it, with notification.
    void onPaletteColorPicked(uint32 argb);

    // IObject: "item" takes an item id.
    bool setProperty(const CString& name, const Variant& value) override;
    // IParamObserver: "editTitle" and "editColor".
    bool paramChanged(IParameter* parameter) override;

private:
    // Picks of the palette list: the event {kPicked, colour} without a sender.
    class PaletteListener : public CommandPaletteList::IListener {
    public:
        explicit PaletteListener(CommandItemInspector& owner) : owner(owner) {}
        void onPaletteEvent(const CommandPaletteList::Event& event) override;

    private:
        CommandItemInspector& owner;
    };

    PaletteListener paletteListener{*this};
    AutoPtr<CommandBarModel> model;
    AutoPtr<CommandBarItem> item;
    AutoPtr<CommandPaletteList> paletteList;

    void selectPaletteColor(uint32 argb);
};

class CommandPaletteHolder {
public:
    // The palette, made and filled from the theme's style "CommandPalette" on first use
    // (empty without theme); lives until the framework shuts down.
    static IColorPalette* getPalette();
    // The first colour, else 0.
    static uint32 getFirstColor();
};

}  // namespace Tessaly
