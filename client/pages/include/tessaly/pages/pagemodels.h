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

#include <string>
#include <vector>

#include "quorix/gui/gui.h"

namespace Quorix {

class DAWNetworkManager;
class Component;
struct IParameter;

struct HostRow {
    std::string name, version, hostText;
    int32 syncState = 0;  // SyncState of the item's control panel
    bool operator==(const HostRow&) const = default;
};

struct StartPageModel {
    bool hasList = false;  // false: no host list to read
    std::vector<HostRow> hosts;
    std::string error;  // empty when there is none
    bool operator==(const StartPageModel&) const = default;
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
    bool operator==(const ChannelStrip&) const = default;

    // The channel's path in the host's tree ("mixer/channel/ch1").
    std::string path() const { return "mixer/" + group + "/" + name; }
};

struct MarkerRow {
    std::string start, text;
    bool operator==(const MarkerRow&) const = default;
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
    std::vector<ChannelStrip> channels;
    bool hasInspector = false;        // the mixer has its "ChannelInspector"
    std::string inspectedLabel;       // the inspected channel's "label"
    std::string inspectedPath;        // its path ("mixer/channel/ch3"); empty: none inspected
    std::vector<MarkerRow> markers;
    HostDialog dialog;
    bool progress = false;  // the host runs a long operation
    bool operator==(const HostPageModel&) const = default;
};

// The page of a control panel; manager (may be null) gives the network's error to the
// connection state of a host that keeps losing the connection.
HostPageModel readHostPage(Component& panel, DAWNetworkManager* manager);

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
        kNoInspector = 4    // the mixer has no channel inspector, or it did not take the channel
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

// A parameter of the panel's tree by its path ("transport/tempo", "mixer/channel/ch1/volume"),
// or null.
IParameter* findPageParameter(Component& panel, const std::string& path);

// A text as UTF-8, and a parameter's value as its text shows it (empty for none).
std::string utf8Text(const String& text);
std::string parameterText(IParameter* parameter);

}  // namespace Quorix
