// DAWClientComponent: the control panel of one DAW host. Its tree is the built-in model's
// template "Morvane", built with RemoteComponent as the default class (the client classes that
// the start-up hook registers make the mixer and its channels); the mixer's channels are added
// to the mixer's ChannelInspector. The mixer's groups are the root's named objects "input",
// "channel", "sub", "main" and "listen" (null when the mixer has no such group); the
// transport's "tempo" shows a plain number (no unit) with the precision 390.
//
// Besides the protocol's messages and parameter packets, the host sends:
//   'BM', 'SM'  meter blocks of entries {group type, first value, value count}; the group types
//               0 to 4 are the mixer groups "input", "channel", "sub", "main", "listen". An
//               entry's values go to the visible channels of its group in order, from the
//               first, through each channel's meter model: levels (0 .. 1 as -144 .. +10 dB)
//               to meter 0 (and meter 1 of a stereo channel, which takes two), 'Redu' (0 .. 1
//               as 0 .. -144 dB) to the gain reduction; a channel whose values would pass the
//               entry's count gets none. A model that changed tells its views once per entry. 'Actv': the first values go to the parameters of "activity"
//               in their order. Only what the block's size holds is read (value positions
//               past it read 0);
//   'CT'        the song position and the loop range, handed to the time model of the child
//               "Arrangement" (which writes transport/"primaryTime" and "secondaryTime");
//               a song position then gives the transport's "primaryMediaTime" (seconds) and
//               "secondaryMediaTime" (bars and beats) their exact times;
//   'OB'        the song's data lists ('EvDL' a whole list, 'EvD+' records to append), read
//               into the data model of the child "Arrangement".
// and the message "UpdateTimeContext": the host's time context (sample rate, frame type,
// offsets, tempos and time signatures) is read into the client's context, whose observers (the
// media times among them) then hear "changed", also when the message brings no attributes.
// The host's time context is the arrangement's, shared with the transport's media times.
// All of these are set locally: nothing goes back to the host. Refused data lists, and data
// packets whose payload is not the bytes received behind their record, change nothing.
//
// Host messages the root takes before the client root's own: "AdviseCommands" (handed to
// adviseCommands), "BeginProgress"/"EndProgress" and "BeginDialog"/"EndDialog" (the child
// "dialog"), "UpdateTimeContext". They count only when they came from the subscribed host to
// this client: the connection drops any other message packet before it is decoded.
//
// "markerList" (tag 100) is a menu of the song's markers and arranger sections, merged by time
// and filled when the menu is built ("extendMenu"): a named marker is "Marker"/"Recall Marker
// <n>" (n counts the named markers), a section "Arranger"/"Locate Arranger Section <n>" (n
// counts every section) whose title takes ", <marker name>" of a named marker at the same
// time, which then has no item of its own. A record with a colour shows it as a 14 x 14 icon.
// "Marker" commands go to the host as "InvokeCommand"; "Arranger" commands go to the child
// "Arrangement".
//
// Children the root makes itself, in this order: "Arrangement" (for the child "transport"),
// "musicInput", "commands", "dialog", "Show", "ShowUI". All but "Arrangement" and "dialog" come
// from the libraries that build them, through the makers of DAWClientParts (set once at
// start-up, before a root is made); without a maker, or when it answers null, the child is left
// out. The arrangement's maker may give one of its own kind; without one the root makes it.
// The parameter with tag 100 of "ShowUI", when it is an alias, stands for "performanceMode" of
// "Show".
//
// Script property "markers": one line per record of the marker list, "<start>\t<text>".
// Script property "lyrics": one line per line of the lyrics, "<start in seconds>\t<text>";
// "lyricLine" and "nextLyricLine": the line sung at the song position and the one after it
// (empty when there is none).
// Script method "recallMarker" (a marker's index in that list, from 0) does what the marker
// menu's item of that marker does: a named marker is recalled, a marker at a section's time
// locates the section; it answers false for a marker the menu has no item for.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "quorix/discovery/controlpanel.h"
#include "quorix/params/parammenu.h"
#include "quorix/protocol/advisedcommands.h"
#include "quorix/music/mediatimecontext.h"
#include "tessaly/daw/mixer/dawmixer.h"
#include "tessaly/daw/hostpackets.h"
#include "tessaly/show/arrangementcomponent.h"

namespace Quorix {
class ClassFactory;
}

namespace Tessaly {

class DAWTransport;
class MusicInputComponent;
class RemoteDialogComponent;

class DAWClientComponent;

// Makers of the root's children that other libraries build; each answers a new component
// (named as the child it makes) or null.
struct DAWClientParts {
    AutoPtr<ArrangementComponent> (*makeArrangement)(Component* transport) = nullptr;
    AutoPtr<Component> (*makeMusicInput)(DAWClientComponent& root) = nullptr;
    AutoPtr<Component> (*makeCommands)() = nullptr;
    AutoPtr<Component> (*makeShow)() = nullptr;
    AutoPtr<Component> (*makeShowUI)(DAWClientComponent& root) = nullptr;
};

class DAWClientComponent : public ControlPanel {
public:
    DECLARE_CLASS(DAWClientComponent, ControlPanel)

    // The control panel class "DAW Client" (category "ControlPanel").
    static constexpr UID kClassID{0x0195FA1D, 0xDEAE, 0x4E94, 0xB9, 0xAF, 0x5F, 0x8D, 0x74, 0x1A, 0x62, 0x8E};

    DAWClientComponent();
    DAWClientComponent(const DAWClientComponent& other);
    // Notes still held on the music input end before the root goes.
    ~DAWClientComponent() override;

    // Registers "DAW Client" with the application's class factory; false when the factory
    // has the class id already.
    static bool registerClass(ClassFactory& factory);
    // The factory's create function: a new panel's IControlPanel (one reference).
    static IUnknown* createInstance(const UID& classID, void* userData);

    // The child "mixer", or null.
    DAWMixer* getMixer() const;
    // The child "transport", or null.
    DAWTransport* getTransport() const;
    // The host's time context: the arrangement's, shared with the transport's media times.
    MediaTimeContext& getTimeContext() const { return arrangement->getTimeContext(); }
    // The host's time-line lists.
    const DAWDataModel& getDataModel() const { return arrangement->getDataModel(); }
    // The child "dialog".
    RemoteDialogComponent* getDialog() const { return dialog; }
    // The child "musicInput", or null.
    MusicInputComponent* getMusicInput() const;

    static constexpr int32 kMarkerListTag = 100;
    static constexpr char kMarkerCategory[] = "Marker";
    static constexpr char kArrangerCategory[] = "Arranger";
    // The makers of the roots made from now on.
    static void setParts(const DAWClientParts& parts);
    static const DAWClientParts& getParts();
    // The child "Arrangement" (never null).
    ArrangementComponent* getArrangement() const { return arrangement.get(); }
    // The children the makers gave, or null.
    Component* getCommands() const { return commands; }
    Component* getActivity() const { return activity.get(); }
    // Fills a menu with the markers and sections of the song data (see the top of this file).
    void fillMarkerMenu(IMenu& menu) const;
    // The marker menu's item that stands for the marker at index (from 0) of the marker list:
    // the marker's own, or that of the section at its time; false when there is none.
    bool findMarkerItem(int32 markerIndex, MenuItem& item) const;
    // Does what the marker menu's item of the marker at index (from 0) does; false when the menu
    // has no item for it or its command is refused.
    bool recallMarker(int32 markerIndex);

    // What the last refused packet or data list was refused for (for diagnostics and tests).
    const HostPacketError& getLastPacketError() const { return lastPacketError; }
    const Error& getLastDataError() const { return lastDataError; }
    // How often the text of "markers" was built: once per change of the markers, not per read.
    int64 getMarkersTextBuilds() const { return markersTextBuilds; }
    // How many items of the marker menu were made: a whole menu when it is filled, one for a
    // marker recalled by its index.
    int64 getMarkerMenuItemsMade() const { return markerMenuItemsMade; }

    // ComponentClient
    void onMeterPacket(const MeterPacket& packet) override;
    void onCTPacket(const ControlPacket& packet) override;
    void onOBPacket(const DataPacket& packet) override;
    // ClientRootComponent: the values, then which channels the host shows.
    void applySynchronize(const MessageAttributes* message) override;
    // IObserver: "UpdateTimeContext", then those of the client root.
    void notify(ISubject* subject, const IMessage& message) override;
    // IControlPanel: the song data's log notes name the server ("<name> on <host>").
    tresult connect(IServerDescription* server) override;
    // IControlPanel: notes still held on the music input end first, while the host still
    // hears this client.
    tresult disconnect(bool sendMessage) override;

    // IObject: "markers"; "advisedCommands", the host's commands as an "AdviseCommands" list
    // (quorix/protocol/advisedcommands.h; none before the host advised any); then those of
    // ControlPanel.
    bool getProperty(Variant& value, const CString& name) override;
    // IObject: "recallMarker", then those of ControlPanel.
    bool invokeMethod(Variant& result, const IMessage& message) override;
    // ICommandHandler: the marker menu's commands, then those of the tree.
    bool interpretCommand(const CommandMsg& command) override;

    // "AdviseCommands": the host's commands for the command bar, read as
    // quorix/protocol/advisedcommands.h lays them out (null: none); they replace those before.
    virtual void adviseCommands(const MessageAttributes* message);
    // The host synchronised a part of its tree alone: for "show" the set list ("show/setlist")
    // gets the song data of the arrangement.
    virtual void onSynchronizePart(const String& part);
    const std::vector<AdvisedCommand>& getAdvisedCommands() const { return advisedCommands; }

protected:
    AutoPtr<ArrangementComponent> arrangement;  // also a child
    HostPacketError lastPacketError;
    Error lastDataError;
    // The visible channels of all mixer groups, group after group in child order, as meter
    // entries address them; a group's channels are meterTargets[meterGroups[g].first] onwards,
    // their meters in meterArrays at the same positions (kept by the channels). Rebuilt when
    // the channels change, never per packet. A block that changed a level defers one "changed"
    // of meterNotice; the client tells the channels then (tellMeterChanges).
    struct MeterTarget {
        AutoPtr<DAWChannel> channel;
        MeterDisplayModel* model;  // the channel's
    };
    struct MeterGroupSpan {
        std::size_t first = 0;
        std::size_t count = 0;
    };
    std::vector<MeterTarget> meterTargets;
    std::shared_ptr<ChannelMeterArrays> meterArrays;
    AutoPtr<Object> meterNotice;
    bool meterNoticePending = false;
    std::array<MeterGroupSpan, MixerGroup::kCount> meterGroups;
    AutoPtr<Component> activity;  // the child "activity", or null
    Component* commands = nullptr;  // children (the child list holds them)
    RemoteDialogComponent* dialog = nullptr;
    std::vector<AdvisedCommand> advisedCommands;
    // The text of "markers", built for the data model's markers revision markersTextRevision.
    String markersText;
    uint32 markersTextRevision = 0;
    bool markersTextBuilt = false;
    int64 markersTextBuilds = 0;
    mutable int64 markerMenuItemsMade = 0;
    const String& getMarkersText();

    // The marker menu's items in order, each with its record's colour and the index of the
    // marker it stands for (-1: a section without a marker at its time).
    struct MarkerMenuEntry {
        MenuItem item;
        uint32 color = 0;
        int32 markerIndex = -1;
    };
    // Makes the items in order and hands each to take, until take answers false; onlyMarker 0
    // or more makes only the item of that marker (a recall makes no other item).
    void makeMarkerMenu(int32 onlyMarker, const std::function<bool(MarkerMenuEntry& entry)>& take) const;

    // ControlPanel: the host's levels are gone with it, so the meters fall to silence (locally:
    // nothing goes to the host).
    void onConnectionLost() override;

    void addLocalChildren();
    void addGroupObjects();
    Component* addMade(AutoPtr<Component>&& child);
    bool notifyHostMessage(const IMessage& message);

    void addChannelsToInspector();
    void collectMeterTargets();
    void releaseMeterTargets();
    // Deferred: the parameters' observers hear of it from the event loop (the arrays go).
    void tellMeterChanges(bool deferred);
    void applyMeterEntries(const MeterValues& values);
    void applyActivity(const MeterValues& values);
    // Visible: the channels that the description lists (null: the packet's text being applied).
    void updateVisibleChannels(const Attributes* description);
    Component* findMixerGroup(int32 type) const;
};

}  // namespace Tessaly
