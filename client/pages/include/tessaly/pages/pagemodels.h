// What the start page and an opened host show, read from their controllers at one moment.
//
// The start page: one row per visible host of the DAW host list, in list order (row i opens
// the list's visible item i), and the error line: the reason an open host went away (given by
// the front-end), then the network's error.
//
// An opened host (a control panel mirroring a host's tree): the document title, the
// connection state (with the retry state of a host that keeps losing the connection), tempo
// and time signature, transport state and song position, the visible channels (the first
// "count" of each group) of the mixer view that the mixer's "options/channelTypes" chooses
// (kMixerViews; the tracks when the mixer has no such option), the channel that the mixer's
// "ChannelInspector" inspects, and the panel's markers (its property "markers": one
// "<start>\t<text>" line per marker), and what its child "dialog" shows: the host's dialog while
// "dialog/dialogActive" is on (title, text, the titles of its buttons) and whether the host runs
// a long operation ("dialog/progressActive").
//
//     StartPageModel page = readStartPage(DAWNetworkManager::getInstance(), lostReason);
//     for (const HostRow& row : page.hosts) ...
#pragma once

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quorix/gui/gui.h"

namespace Quorix {

class DAWNetworkManager;
class Component;
struct IParameter;

struct HostRow {
    std::string name, version, hostText;
    int32 syncState = 0;  // SyncState of the item's control panel
    int32 number = 0;     // the host's number in the list, kept while it stays listed
    bool operator==(const HostRow&) const = default;
};

struct StartPageModel {
    bool hasList = false;  // false: no host list to read
    std::vector<HostRow> hosts;
    std::string error;  // empty when there is none
    std::string lostReason;  // why the host shown last was lost; empty: none
    // Why the client gave up a listed host (it described more than the client reads), by the
    // host's number; hosts not given up are left out.
    std::vector<std::pair<int32, std::string>> refusals;
    bool operator==(const StartPageModel&) const = default;
    // The reason for the host numbered number; empty when it was not given up.
    std::string refusalOf(int32 number) const;
};

// The start page of the list (null: no list); lostReason leads the error line.
StartPageModel readStartPage(DAWNetworkManager* manager, const std::string& lostReason);
// "connecting", "connected", "failed"; "-" for none.
const char* syncStateText(int32 state);

// The mixer's views, in the order of its "channelTypes" list: the word that names each, and
// the groups whose channels it shows. The main bus ends the tracks, as on a console, and it is
// one of the outputs; the inputs show alone.
struct MixerView {
    const char* word;
    const char* groups[2];  // the second may be null
};
inline constexpr MixerView kMixerViews[] = {
    {"channels", {"channel", "main"}}, {"inputs", {"input", nullptr}}, {"outputs", {"sub", "main"}}};
inline constexpr int32 kMixerViewCount = int32(sizeof kMixerViews / sizeof kMixerViews[0]);
// The view that word names, or -1.
int32 findMixerView(const std::string& word);

// The sections of a strip that the mixer's "channelViewMode" shows, in the order of its list:
// the word that names each, the title of its button and the channel's folder it shows (none for
// the faders).
struct ViewMode {
    const char* word;
    const char* title;
    const char* folder;
};
inline constexpr ViewMode kViewModes[] = {{"fader", "Fader", nullptr},
                                          {"inserts", "Inserts", "inserts"},
                                          {"post", "Post", "posts"},
                                          {"sends", "Sends", "sends"},
                                          {"cuemix", "Cue", "cuemix"}};
inline constexpr int32 kViewModeCount = int32(sizeof kViewModes / sizeof kViewModes[0]);
enum ViewModeIndex : int32 { kFaderMode = 0, kInsertsMode = 1, kPostMode = 2, kSendsMode = 3, kCueMixMode = 4 };
// Whether the channels of a mixer view (an index in kMixerViews) have the mode: the tracks all
// but "Post", the inputs the faders and inserts, the outputs all but sends and cue mixes.
bool hasViewMode(int32 mixerView, int32 mode);

// One slot of a strip's section: an insert device, a send or a cue mix.
struct SlotRow {
    std::string path;       // "mixer/channel/ch1/inserts/slot1"
    std::string name;       // the device, the send's destination ("port") or the cue mix's
    std::string levelText;  // of a send or cue mix; empty for an insert
    bool on = true;         // not bypassed; a cue mix: not muted
    bool selected = false;  // the mixer's focused slot
    float level = 0;        // of a send or cue mix, normalized
    bool operator==(const SlotRow&) const = default;
};

struct ChannelStrip {
    std::string group;  // "channel", "main", "input" or "sub"
    std::string name;   // the channel component's name ("ch1")
    std::string label, volumeText, panText;
    float volume = 0;   // normalized
    float pan = 0.5f;   // normalized
    float level = 0;    // the first meter level, normalized into [0, 1]
    float level2 = 0;   // the second one, which a stereo channel shows beside it
    bool stereo = false;
    bool mute = false, solo = false;
    Color color{0u};    // no alpha: the host gave none
    // The used slots of the folder the view mode shows (none for the faders); in "Cue" the one
    // slot of the cue mix chosen in "cueMixSlotList".
    std::vector<SlotRow> slots;
    bool operator==(const ChannelStrip&) const = default;

    // The channel's path in the host's tree ("mixer/channel/ch1").
    std::string path() const { return "mixer/" + group + "/" + name; }
    // path() == text, without making the path.
    bool hasPath(std::string_view text) const {
        constexpr std::string_view kMixer = "mixer/";
        const size_t slash = kMixer.size() + group.size();
        return text.size() == slash + 1 + name.size() && text.substr(0, kMixer.size()) == kMixer &&
               text.substr(kMixer.size(), group.size()) == group && text[slash] == '/' &&
               text.substr(slash + 1) == name;
    }
    // The same channel of the host's tree as other.
    bool samePath(const ChannelStrip& other) const { return group == other.group && name == other.name; }
};

struct MarkerRow {
    std::string start, text;
    bool operator==(const MarkerRow&) const = default;
};

// The markers of a page. The rows are shared and never change once made: a page is copied and
// compared without going through them while they stay the same, and a change makes rows of its own.
class MarkerRows {
public:
    MarkerRows() = default;
    MarkerRows(std::initializer_list<MarkerRow> rows) : MarkerRows(std::vector<MarkerRow>(rows)) {}
    explicit MarkerRows(std::vector<MarkerRow> rows)
        : rows(rows.empty() ? nullptr : std::make_shared<const std::vector<MarkerRow>>(std::move(rows))) {}

    size_t size() const { return rows ? rows->size() : 0; }
    bool empty() const { return size() == 0; }
    const MarkerRow& operator[](size_t index) const { return (*rows)[index]; }
    const MarkerRow* begin() const { return rows ? rows->data() : nullptr; }
    const MarkerRow* end() const { return rows ? rows->data() + rows->size() : nullptr; }
    void push_back(MarkerRow row) {
        std::vector<MarkerRow> grown(begin(), end());
        grown.push_back(std::move(row));
        *this = MarkerRows(std::move(grown));
    }
    void clear() { rows = nullptr; }

    // The same rows, not only equal ones: nothing changed since they were read.
    bool isSame(const MarkerRows& other) const { return rows == other.rows; }
    bool operator==(const MarkerRows& other) const {
        return isSame(other) || (size() == other.size() && std::equal(begin(), end(), other.begin()));
    }

private:
    std::shared_ptr<const std::vector<MarkerRow>> rows;
};

// The slot that the inspected channel's slot inspector shows.
struct SlotInspectorModel {
    bool shown = false;
    std::string path;  // the slot's
    std::string name;
    std::string kind;       // "Insert", "Send", "Cue mix" or "Remote FX"
    std::string levelText;  // of a send or cue mix
    bool on = true;
    bool canToggle = false;  // it has "bypass" (or, a cue mix, "mute")
    bool canRemove = false;  // its device can be removed (not a remote-FX slot)
    bool operator==(const SlotInspectorModel&) const = default;
};

// The host's dialog as the page shows it; a button with an empty title is not there.
struct HostDialog {
    bool active = false;
    std::string title, text;
    std::string buttons[3];
    bool operator==(const HostDialog&) const = default;
};

struct HostPageModel {
    std::string title;
    std::string connection;  // empty when the panel tells no connection state
    std::string tempo, signatureNumerator, signatureDenominator;
    bool playing = false, recording = false;
    std::string primaryPosition, secondaryPosition;  // time, and bars and beats
    int32 mixerView = 0;        // index in kMixerViews
    bool hasMixerViews = false;  // the mixer offers "options/channelTypes"
    int32 viewMode = kFaderMode;  // index in kViewModes
    bool hasViewModes = false;    // the mixer offers "options/channelViewMode"
    std::vector<ChannelStrip> channels;
    bool hasInspector = false;        // the mixer has its "ChannelInspector"
    std::string inspectedLabel;       // the inspected channel's "label"
    std::string inspectedPath;        // its path ("mixer/channel/ch3"); empty: none inspected
    bool hasIconChooser = false;      // the inspected channel has its icon chooser
    std::string inspectedIconId;      // its "iconid"
    Borrowed<IImage> inspectedIcon;   // the icon of that id (the icon library keeps it); null: none
    SlotInspectorModel slotInspector;
    MarkerRows markers;
    // The lyrics line sung at the song position and the next one (the panel's properties
    // "lyricLine" and "nextLyricLine"); empty when there is none.
    std::string lyricLine, nextLyricLine;
    HostDialog dialog;
    bool progress = false;  // the host runs a long operation
    // The connection went and the panel tries again, or the host has been silent for a
    // keep-alive interval (isHostSilent): its values are the last it had, so the transport
    // shows stopped and the meters silent.
    bool connectionLost = false;
    bool hostSilent = false;      // lost by silence alone: nothing to connect again yet
    int32 reconnectAttempts = 0;  // since the loss
    bool operator==(const HostPageModel&) const = default;
};

// Whether the panel's host, after it had described its tree, has sent nothing for a
// keep-alive interval (ComponentClient::kSilenceTime): a frozen host, before the client gives up.
bool isHostSilent(Component& panel);

// The page of a control panel; manager (may be null) gives the network's error to the
// connection state of a host that keeps losing the connection.
// The components and parameters it looks up by name are kept with a client root's tree while the
// tree keeps its make-up (ClientRootComponent::getStructureRevision); other panels are looked up
// at each read.
HostPageModel readHostPage(Component& panel, DAWNetworkManager* manager);
// How often readHostPage looked a panel's components and parameters up (for tests).
int64 countHostPageLookups();
// How many marker rows readHostPage made from the panel's markers (for tests). A client root's
// markers are read into rows once for each change of their text or of the transport's time
// format and context; reads in between answer the same rows.
int64 countMarkerRowsRead();

// Why a dialog's button could not be pushed.
struct DialogAnswerError {
    enum Code : int32 {
        kNone = 0,
        kNoDialog = 1,  // the panel shows no dialog of its host
        kNoButton = 2   // the dialog has no such button (no title, or disabled)
    };
    Code code = kNone;
    std::string message;
    bool failed() const { return code != kNone; }
};

// Pushes button index (0 to 2) of the host's dialog shown by the panel, which answers the host.
// The dialog stays until the host ends it.
DialogAnswerError pushDialogButton(Component& panel, int32 index);

// Why the mixer did not do what it was asked.
struct MixerError {
    enum Code : int32 {
        kNone = 0,
        kNoMixerViews = 1,  // the mixer offers no choice of views ("options/channelTypes")
        kNoView = 2,        // no such view
        kNoChannel = 3,     // no channel at that path
        kNoInspector = 4,   // the mixer has no channel inspector, or it did not take the channel
        kNoSlot = 5,        // no slot at that path, or it cannot do that
        kNoIcons = 6        // the channel has no icon chooser, or no such row
    };
    Code code = kNone;
    std::string message;
    bool failed() const { return code != kNone; }
};

// Shows view (an index in kMixerViews) in the panel's mixer: the mixer's "channelTypes" is set
// as a control sets it, so the mixer corrects its other options.
MixerError chooseMixerView(Component& panel, int32 view);
// The mixer's inspector inspects the channel at path ("mixer/input/ch2"): the channel's script
// method "focus" does it. Fails for a channel without that method, and unless the inspector then
// inspects it.
MixerError focusChannel(Component& panel, const std::string& path);

// Shows mode (an index in kViewModes) in the strips: the mixer's "channelViewMode". Fails for a
// mode the shown channels do not have.
MixerError chooseViewMode(Component& panel, int32 mode);

// The slot inspector shows the slot at path ("mixer/channel/ch1/inserts/slot2"): its channel is
// inspected first, then the slot's script method "focus" runs. The inspector is the channel's
// editor, which stays open (the window "ChannelEditor") until closeSlotInspector: an insert
// device is shown once the host reports it as its focus.
MixerError focusSlot(Component& panel, const std::string& path);
// Switches the slot's device on or off ("bypass"; a cue mix: "mute"), as one edit.
MixerError toggleSlot(Component& panel, const std::string& path);
// Presses the slot's "remove" (on, then off): the host removes its device.
MixerError removeSlot(Component& panel, const std::string& path);
// The inspected channel's slot inspector shows no slot ("defocusSlot"); the editor closes.
MixerError closeSlotInspector(Component& panel);

// The icon chooser of a channel: the categories of the icon library and the icons of the chosen
// one, with the row of the channel's icon.
struct IconCell {
    std::string title;
    Borrowed<IImage> image;  // kept by the icon library
    bool operator==(const IconCell&) const = default;
};
struct IconChooserModel {
    bool available = false;  // the channel has an icon chooser
    std::vector<std::string> categories;  // as shown: "All" in the application's language
    int32 category = -1;  // the chosen one's row
    std::vector<IconCell> icons;
    int32 picked = -1;  // the row of the channel's icon; -1: none shown
    bool operator==(const IconChooserModel&) const = default;
};
IconChooserModel readIconChooser(Component& panel, const std::string& channelPath);
// Chooses the category at row; the icons follow.
MixerError chooseIconCategory(Component& panel, const std::string& channelPath, int32 row);
// The channel's "iconid" becomes the id of the icon at row; -1 clears it.
MixerError pickIcon(Component& panel, const std::string& channelPath, int32 row);

// A parameter of the panel's tree by its path ("transport/tempo", "mixer/channel/ch1/volume"),
// or null. The mixer keeps channels beyond those the host has: a path through a channel past
// its group's count is no parameter.
IParameter* findPageParameter(Component& panel, const std::string& path);

// findPageParameter with the reason when there is none ("no parameter PATH", or the channel
// the host does not have with the channels it has).
struct PageParameterLookup {
    IParameter* parameter = nullptr;  // borrowed from the panel's tree
    std::string refusal;              // empty when found
};
PageParameterLookup lookUpPageParameter(Component& panel, const std::string& path);

// A text as UTF-8, and a parameter's value as its text shows it (empty for none).
std::string utf8Text(const String& text);
std::string parameterText(IParameter* parameter);

}  // namespace Quorix
