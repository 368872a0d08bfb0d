// CommandComponent ("commands", a child of the DAW client root): the user's command bar of one
// host connection. It owns the bar (the named object "commandBar"), the host's command
// catalogue, the page list "Pages", the item inspector "inspector" and the command selector
// "selector", the toggle "editMode" (tag 100) and fourteen command parameters ("undo",
// "addInsert", ...) that send their commands to the host.
//
// Files (see Locations):
//   the user's bar       "commands.xml" in the user content folder; loaded at start, written
//                        whole at "AutoSaveSettings", when edit mode ends and at terminate;
//   a newer default bar  "commandbar.xml" in the user's own settings folder (XDG config), only
//                        read and merged, and only when it is a regular file of this user that
//                        nobody else may write;
//   the built-in bar     "resource:///commandbar.xml", merged at start, loaded whole by
//                        "Reset".
// A merge takes a bar only when its "revision" is greater than the user's: its groups that the
// user's bar lacks (by "name", else "title") are appended, a user group whose revision is set
// and lower than the file's is replaced (and moves to the end); the root takes the revision.
//
// The user's file is never rewritten in place: the bar goes to "commands.xml.tmp" in the same
// folder, reaches the storage device, and then takes the old file's place in one step; on
// failure the old file stays and the failure is logged. A user file that exists but cannot be
// read is kept as "commands.xml.bak" before the first write replaces it (no write when that
// copy fails).
//
// Views: createView makes "LayoutHelper" (CommandBarLayoutHelper), which scales the button grid
// to its height; the scale is kept in the user settings (section "CommandComponent", "scaleY")
// and answered as the property "CommandBarViewScaleY". With the pages' scroll container
// attached, switching edit mode keeps the page in view where it was.
//
// Commands reach the host as "InvokeCommand" through the client root above the component.
// Without a client root nothing is sent, the drop is logged, and a check-only request answers
// false, so that nothing looks live that does not work.
#pragma once

#include <functional>
#include <memory>

#include "quorix/client/pagescomponent.h"
#include "quorix/component/component.h"
#include "quorix/gui/asyncoperation.h"
#include "quorix/object/signals.h"
#include "quorix/object/url.h"
#include "tessaly/commandbar/commandbarmodel.h"
#include "tessaly/commandbar/commandcatalog.h"

namespace Quorix {
class MessageAttributes;
class PagesComponent;
class ClientRootComponent;
struct IPageContainer;
struct IColorPalette;
}  // namespace Quorix

namespace Tessaly {

class CommandItemInspector;
class CommandItemSelector;

class CommandComponent : public Component {
public:
    // A record without create function: the DAW client root makes its own.
    DECLARE_CLASS_ABSTRACT(CommandComponent, Component)

    static constexpr char kName[] = "commands";
    static constexpr int32 kEditModeTag = 100;
    static constexpr char kCommandBarCategory[] = "CommandBar";

    // Where the bar's files are; the defaults follow the system's folders.
    struct Locations {
        Url userFile;      // "commands.xml" in the content folder ('Cont')
        Url defaultsFile;  // "commandbar.xml" in the settings folder ('Sett'); empty: none
        Url builtInFile;   // "resource:///commandbar.xml"
        static Locations fromSystem();
    };

    // The controller of the command parameters and the handler that forms give to command
    // buttons: every command goes to invokeCommand.
    class CommandHandler : public Object, public ICommandHandler, public IParamObserver {
    public:
        explicit CommandHandler(CommandComponent& owner) : owner(owner) {}
        QUORIX_UNKNOWN_FORWARD(Object)
        bool checkCommandCategory(const CommandMsg&) override { return true; }
        bool interpretCommand(const CommandMsg& command) override;
        bool paramChanged(IParameter*) override { return true; }
        void paramEdit(IParameter*, bool) override {}

    private:
        CommandComponent& owner;
    };

    // Shortcuts and menu commands of the categories "Transport", "Devices", "Show" and
    // "Arranger" for the host; others are left to the next handler (false). It is in the GUI
    // command table while the component lives.
    class GlobalCommandHandler : public Object, public ICommandHandler, public ICommandTableHandler {
    public:
        explicit GlobalCommandHandler(CommandComponent& owner) : owner(owner) {}
        QUORIX_UNKNOWN_FORWARD(Object)
        bool checkCommandCategory(const CommandMsg&) override { return true; }
        bool interpretCommand(const CommandMsg& command) override;
        // ICommandTableHandler: the command table's command as a command message.
        bool handleCommand(const CString& category, const CString& name, IUnknown* invoker, int32 flags) override;

    private:
        CommandComponent& owner;
    };

    CommandComponent();
    explicit CommandComponent(const Locations& locations);
    ~CommandComponent() override;

    // Registers the maker of the DAW client root's child "commands".
    static void registerMaker();

    CommandBarModel& getModel() const { return *model; }
    CommandCatalog* getCatalog() const { return catalog.get(); }
    PagesComponent* getPages() const { return pages; }
    CommandItemInspector* getInspector() const { return inspector; }
    CommandItemSelector* getSelector() const { return selector; }
    CommandHandler& getCommandHandler() const { return *commandHandler; }
    GlobalCommandHandler& getGlobalCommandHandler() const { return *globalCommandHandler; }
    const Locations& getLocations() const { return locations; }
    float getScaleY() const { return scaleY; }
    // The scale of the button grid, kept in the user settings (section "CommandComponent").
    void storeScaleY(float scale);
    // The view "LayoutHelper" while it exists, else null.
    IView* getLayoutView() const;
    // The scroll container of the pages that the GUI made; the page list and the scroll
    // position across edit mode use it (null: none any more).
    void attachPageContainer(IPageContainer* container);
    // What the last write of the user's file met (code kNone after a good one).
    const Error& getLastSaveError() const { return lastSaveError; }

    // The files (see the top of this file).
    bool saveCommands();
    bool mergeFile(const IUrl& url);
    // "AdviseCommands" from the host (null: nothing).
    void adviseCommands(const Attributes* message);

    // Title bookkeeping.
    void updateItemFlags(CommandBarItem* item);
    String getGroupTitle(const String& name) const;
    const CommandDescription* findCommand(const CommandBarItem* item) const;
    void updatePages(CommandBarItem* item);

    // Editing.
    bool isEditing() const;
    void addEditItems();
    bool removeEditItems();
    void deleteItem(CommandBarItem* item);
    uint32 chooseItemColor(CommandBarItem* newItem, CommandBarItem* parent) const;
    // "Reset": the built-in bar whole (once the user agreed to the question).
    bool resetToBuiltIn();
    // Whether a question to the user is open.
    bool isAsking() const { return question != nullptr; }

    // Sending: a check-only command answers whether it could be sent.
    bool invokeCommand(const CommandMsg& command);
    ClientRootComponent* findClientRoot() const;

    // IComponent
    tresult initialize(IUnknown* context) override;
    tresult terminate() override;
    // IParamObserver: "editMode".
    bool paramChanged(IParameter* parameter) override;
    // ICommandHandler: "CommandBar" and "Navigation" of the component's table, then the
    // children.
    bool checkCommandCategory(const CommandMsg& command) override;
    bool interpretCommand(const CommandMsg& command) override;
    // IViewFactory: "LayoutHelper" (the view that scales the button grid), no other view.
    IView* createView(const CString& name, const Variant& data, const Rect& bounds) override;
    // IContextMenuHandler: "Edit"/"Delete" for the item the menu was opened on.
    tresult appendContextMenu(IContextMenu& menu) override;
    // The context menu's delete entry for that item: false without an item.
    bool onDeleteMenuCommand(CommandBarItem* item, const CommandMsg& command);

    // IObserver: "changed" of the bar, "AutoSaveSettings", "AdviseCommands", and
    // "restoreScrollPos" (page index, that page's left edge before edit mode changed).
    void notify(ISubject* subject, const IMessage& message) override;
    // IObject: "CommandBarViewScaleY", then those of Component.
    bool getProperty(Variant& value, const CString& name) override;

private:
    Locations locations;
    AutoPtr<CommandBarModel> model;
    AutoPtr<CommandCatalog> catalog;
    AutoPtr<CommandHandler> commandHandler;
    AutoPtr<GlobalCommandHandler> globalCommandHandler;
    std::unique_ptr<SignalSink> autoSave;
    PagesComponent* pages = nullptr;  // children (the child list holds them)
    CommandItemInspector* inspector = nullptr;
    CommandItemSelector* selector = nullptr;
    float scaleY = 1.f;
    SubjectPointer layoutHelper;
    AutoPtr<IPageContainer> pageContainer;
    bool userFileUnreadable = false;  // kept as ".bak" before the first write
    Error lastSaveError;
    AutoPtr<IAsyncOperation> question;  // open while the user is asked
    std::function<void()> onAgreed;

    // Asks without blocking; onYes runs when the answer is "yes" (code 0). A question that
    // cannot be asked counts as failed: nothing runs.
    void ask(const String& text, std::function<void()> onYes);
    void questionAnswered();
    void loadUserFile();
    bool keepUnreadableUserFile();
    bool writeUserFile();
    bool onBack(const CommandMsg& command);
    bool onReset(const CommandMsg& command);
    bool onBarCommand(const CommandMsg& command);
    bool addItem(const CommandMsg& command);
    bool onDeleteCommand(const CommandMsg& command);
    void restoreScrollPos(int32 page, int32 position);
};

}  // namespace Tessaly
