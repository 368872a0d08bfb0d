// The show's performance page as a component tree: "ShowUI", a child of the DAW client root,
// gathers the parts of the host's show that the page needs under stable names and keeps the
// page's own state per host and song.
//
//   ShowUI                 "performanceMode" (alias, tag 100), "showTimeTotal" (101) and
//                          "showSetList" (102), both stored with the state
//     SetList              "hasItems" (1), "numItems"; child "Item<n>" is item n (from 0)
//     Players              "hasPlayers" (1), "numPlayers"; child "Player<n>" is player n (from 1)
//     PatchSelector        "player" (the selected player, stored), "patchList" and
//                          "playerColor" (aliases of the selected player's parameters),
//                          properties "patchName[<n>]"; the commands "Show"/"Select Player"
//                          ("Number" argument), "Select Player 1" .. "Select Player 10",
//                          "Next Player" and "Previous Player" while in performance mode
//     PerformancePages     the pages of the page (its current page stored)
//     Lyrics               "LyricsDisplaySetup", the lyrics display's settings (stored)
//     MasterChannel        the host's main output channel ("mixer/main/ch1", looked up at each
//                          use, so a resync that rebuilds the mixer leaves nothing behind):
//                          its parameters by name; child "Levels" makes "meterDisplay"
//   and by name: "TransportHandler" (the host's show transport), "MacroControls"; the view
//   "PerformanceTrackOverview" is the arrangement's "ShowTimeLineOverview".
//
// The state (page, toggles, player, lyrics settings) is kept under a key made of the host's persistent id and
// the song's title: restored after the host's show appeared (posted "restoreState"), saved
// when the host replaces its show and when the component terminates (disconnect, quit).
// Keys are opaque data: stored as an attribute value in one settings section, never as a
// name, bounded in length (a longer key keeps its start and a hash of the whole), and at most
// kMaxStates of them are kept, the least recently used dropped first.
#pragma once

#include <functional>

#include "quorix/component/component.h"
#include "quorix/params/listparam.h"
#include "quorix/storage/settings.h"
#include "tessaly/views/lyrics/lyricsmodel.h"

namespace Tessaly {

using namespace Quorix;

class ShowUIComponent;
class ArrangementTransport;

// The show's lyrics display model: the base model, made with the show's options.
class ShowLyricsDisplayModel : public LyricsDisplayModelBase {
public:
    using LyricsDisplayModelBase::LyricsDisplayModelBase;
};

// "Lyrics": the lyrics display's settings for the page (font 48, centred), kept with the state,
// and the page's lyrics display: the view "LyricsDisplay" shows the arrangement's lyrics (the
// parent's arrangement transport; none without an arrangement) ahead of the song position by
// the setup's "quartersAhead", and a tap on a line does not locate.
class ShowUILyrics : public Component {
public:
    DECLARE_CLASS_ABSTRACT(ShowUILyrics, Component)
    Object* clone() const override { return nullptr; }

    static constexpr char kName[] = "Lyrics";
    static constexpr char kSetupName[] = "LyricsDisplaySetup";
    static constexpr char kLyricsDisplay[] = "LyricsDisplay";
    static constexpr float kFontSize = 48.0f;

    ShowUILyrics();

    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;
    // "LyricsDisplay": a LyricsDisplay view (one reference for the caller) on the parent's
    // arrangement transport; null for other names, and without the setup child.
    IView* createView(const CString& name, const Variant& data, const Rect& bounds) override;
    // The same display on another source (a page's own lyrics); null without the setup child.
    IView* createDisplayView(LyricsSource* source, const Rect& bounds);
    LyricsDisplaySetup* getSetup() const;
};

// "MasterChannel": the host's main output channel under a stable name.
class ShowUIMasterChannel : public Component {
public:
    DECLARE_CLASS_ABSTRACT(ShowUIMasterChannel, Component)
    Object* clone() const override { return nullptr; }

    static constexpr char kName[] = "MasterChannel";
    static constexpr char kChannelPath[] = "mixer/main/ch1";

    // clientRoot: not retained (it owns the tree this component is part of).
    explicit ShowUIMasterChannel(Component* clientRoot);

    // The channel now at kChannelPath below the client root, or null.
    Component* getHostChannel() const;
    // The host channel's parameter of that name; without a channel its own (none).
    IParameter* findParameter(const CString& name) override;

private:
    Component* clientRoot;
};

// The per-song states in one settings section.
class ShowStateStore {
public:
    static constexpr char kSection[] = "ShowPerformance";
    static constexpr char kEntry[] = "song";
    static constexpr char kKey[] = "key";
    static constexpr char kState[] = "state";
    static constexpr int32 kMaxKeyLength = 200;  // UTF-16 units
    static constexpr int32 kMaxStates = 50;

    // host + "/" + song, bounded; empty when either part is empty.
    static String makeKey(const String& host, const String& song);

    explicit ShowStateStore(Settings& settings) : settings(settings) {}

    // A copy of the state stored under key; false (out unchanged) when there is none.
    bool read(const String& key, Attributes& out) const;
    // The state under key becomes a copy of state and the most recent; beyond kMaxStates the
    // least recent go.
    void write(const String& key, const Attributes& state);
    int32 countStates() const;

private:
    Settings& settings;
};

// The "player" parameter: the host's players as entries (retained), shown by their "id".
class PlayerListParam : public ListParam {
public:
    DECLARE_CLASS_ABSTRACT(PlayerListParam, ListParam)

    explicit PlayerListParam(ShowUIComponent& owner);
    Object* clone() const override { return nullptr; }

    // The owner's players anew; tells the controller when the list stops being empty.
    void refill();
    void printValue(String& out, const Variant& value) const override;

private:
    ShowUIComponent& owner;
};

class ShowPlayerPatchSelector : public Component {
public:
    DECLARE_CLASS_ABSTRACT(ShowPlayerPatchSelector, Component)
    Object* clone() const override { return nullptr; }

    static constexpr char kName[] = "PatchSelector";
    static constexpr int32 kPlayerTag = 100;
    static constexpr char kCategory[] = "Show";
    static constexpr int32 kUnregistered = 4;  // a row of the table that is not registered

    // A row of the command table: the first row whose category and name equal the command's
    // (an empty name takes any) runs its handler; when the handler declines, the command goes
    // to the children.
    struct CommandRecord {
        const char* category;
        const char* name;
        bool (ShowPlayerPatchSelector::*handler)(const CommandMsg& message);
        int32 flags;
        const char* argument;
    };
    // "Show": "Select Player" (argument "Number", unregistered), "Select Player 1" ..
    // "Select Player 10", "Next Player", "Previous Player"; ended by a row whose category is null.
    static const CommandRecord commands[];

    explicit ShowPlayerPatchSelector(ShowUIComponent& owner);

    PlayerListParam* getPlayerParam() const { return player; }
    Component* getSelectedPlayer() const;
    // Points "patchList" and "playerColor" at the selected player and signals "propertyChanged".
    void updateAliases();
    // The owner's player list changed.
    void playersChanged();
    // A patch name for a pad: cut at the last title separator for a player of type 3.
    static void trimPatchName(Component* player, String& text);

    tresult initialize(IUnknown* context) override;
    bool load(const Storage& storage) override;
    bool paramChanged(IParameter* parameter) override;
    bool getProperty(Variant& value, const CString& name) override;
    bool checkCommandCategory(const CommandMsg& message) override;
    bool interpretCommand(const CommandMsg& message) override;

private:
    ShowUIComponent& owner;
    PlayerListParam* player = nullptr;  // of the parameter list
    IAliasParam* patchList = nullptr;
    IAliasParam* playerColor = nullptr;

    bool selectPlayerCommand(const CommandMsg& message);
};

class ShowUIComponent : public Component {
public:
    DECLARE_CLASS_ABSTRACT(ShowUIComponent, Component)
    Object* clone() const override { return nullptr; }

    static constexpr char kName[] = "ShowUI";
    static constexpr int32 kPerformanceModeTag = 100;
    static constexpr int32 kShowTimeTotalTag = 101;
    static constexpr int32 kShowSetListTag = 102;
    static constexpr char kRestoreState[] = "restoreState";
    static constexpr char kShowReplaced[] = "hasChild[show]";

    // clientRoot: the tree of the host ("show/setlist", "show/players", "show/transport",
    // "show/macrocontrols", "document" with its "title"); not retained, it owns this component.
    // hostId: the host's persistent id (empty: no state kept).
    ShowUIComponent(Component* clientRoot, std::function<String()> hostId, Settings* settings = nullptr);
    ~ShowUIComponent() override;

    int32 countSetListItems() const;
    Component* getSetListItem(int32 index) const;
    int32 countPlayers() const;
    Component* getPlayer(int32 index) const;
    Component* getTransport() const;
    Component* getMacroControls() const;
    // The child "MasterChannel" (from initialize on), or null.
    Component* getMasterChannel() const;
    // The adapter of the client root's "Arrangement", or null without one.
    ArrangementTransport* getArrangementTransport() const;
    ShowPlayerPatchSelector& getPatchSelector() const { return *patchSelector; }
    // The "LyricsDisplaySetup" of the child "Lyrics".
    LyricsDisplaySetup* getLyricsDisplaySetup() const;

    String getStateKey() const;
    const String& getRestoredKey() const { return stateKey; }
    // The host's show was replaced (or appeared): the state saved, the new show followed and
    // its state restored from the event loop.
    void showReplaced();
    void saveState();
    void restoreState();

    tresult initialize(IUnknown* context) override;
    tresult terminate() override;
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;
    IObjectNode* findChild(const String& name) const override;
    // "PerformanceTrackOverview": the arrangement's show overview; null for other names.
    IView* createView(const CString& name, const Variant& data, const Rect& bounds) override;
    void notify(ISubject* subject, const IMessage& message) override;

private:
    Component* clientRoot;
    std::function<String()> hostId;
    Settings* settings;                                // null: the user settings
    ShowPlayerPatchSelector* patchSelector = nullptr;  // a child
    // Observed while set; held, so that a show the host replaced is still there to leave.
    AutoPtr<Component> hostSetList;
    AutoPtr<Component> hostPlayers;
    String stateKey;
    bool observingRoot = false;
    bool restorePending = false;

    Settings& getSettings() const;
    Component* hostComponent(const char* path) const;
    void follow(AutoPtr<Component>& member, Component* now);
    void notifyPlayerListChanged();
};

}  // namespace Tessaly
