// DAWDemoComponent: the built-in demo host. A server root over the built-in model "Morvane"
// with a small demo song (document "Demo Mode", 120 bpm in 4/4, 16 audio tracks, 2 audio
// inputs ("In 1", "In 2"), 2 output buses ("Bus 1", "Bus 2") and a main bus; every other
// channel and every channel part hidden from clients) that behaves like a playing host: a
// working transport whose position goes to the clients as 'CT' time packets, simulated level
// meters of every shown channel (tracks, inputs, buses, the main and the listen bus) as 'BM'
// meter packets every tick (the groups "channel", "input", "sub", "main" and "listen", in this
// order), exclusive channel selection, and markers,
// arranger sections and lyrics sent as song data lists ('OB') to every client that subscribes.
//
//     auto demo = adopt(new DAWDemoComponent);
//     demo->initialize(nullptr);  // published; ticks every 50 ms from the GUI's idle loop
//     ...
//     demo->terminate();
//
// The tick and every time it reads are the server's clock (ComponentServer::now), so that
// tests run it on a manual clock.
//
// Devices: some channels have insert devices ("inserts", the main bus "posts") and sends
// ("sends"), each folder showing its first "count" slots (kDemoDevices). An "InvokeCommand"
// "Device"/"Remove" sent to a used slot removes that device: the ones after it move up one slot
// and the folder's "count" drops by one. An insert device whose "edit" is switched on becomes the
// host's focus: "surface/focusComponentPath" names its slot and "mixer/focus/path" its channel
// (the editor of the device focused before closes: its "edit" goes off); switching it off again
// leaves no device in focus.
//
// What a peer may do beyond the server root's rules: 'CT' packets of subscribed clients with
// the kind 'FCUp' (scrubbing) or 0 (a plain locate) move the song position (at most
// kMaxTimeEntries whole entries are read); "start", "record" and "stop" act only when set to a
// non-zero value. "Marker"/"Recall Marker N" moves the position to the N-th marker of the
// client's marker menu (the named markers that share no time with an arranger section).
//
// The show: the document is a show ("document/type" "show"): "show" is made by the model's show
// template (class id {B90855F4-9F05-46EB-A647-49EC9A8161C7}) with two players with patch lists
// and four macro controls ("float-1", "float-2", "bool-1", "bool-2"; the others hidden). Every
// client that subscribes gets the set list ('SetL', three songs) and its sections ('Sect', with
// colours, playback modes and repeat counts) as song data lists. "Show"/"Select Setlist Item"
// {"Number": n from 1} makes item n current (its first section current, no jump target) and
// moves the song position to its start; "Arranger"/"Goto Section" {"Number": n from 1 among
// the sections of the current item, "Immediately": 1} makes section n current and moves there,
// without "Immediately" it becomes the jump target, taken when the song reaches the end of the
// current section while playing. Wherever the position goes, the current item and section
// follow it. "show/transport" reports the indices back; numbers that name nothing change
// nothing. The song's chords go to every client that subscribes as the song data list 'Chrd'.
//
// Music input: the child "musicInput" holds "lastNote", read-only for clients, the last note a
// subscribed client played into the host as 'IM' ("C 3, velocity 102": the note's name as the
// note formatter prints it with its octave, 60 being "C 3", and the velocity 1 to 127). Records
// of other peers, and records readMusicInputPacket refuses, change and count nothing.
//
// Host messages, each a plain attribute list ("id" the message name, no "url"):
//
// "AdviseCommands", sent to a client when it subscribes: the commands the host carries out
// (an "InvokeCommand" with one of them reaches interpretCommand), laid out as
// quorix/protocol/advisedcommands.h describes.
//
// "UpdateTimeContext", sent to a client when it subscribes and to every client when the
// transport's "tempo", "timeSignatureNum" or "timeSignatureDenom" changes: the host's time
// context in the form MediaTimeContext::exportTimeContext writes and importTimeContext reads
// (the sample rates, frame type and offsets, then "tempoMap" [{ppq, tempo}] with the tempo in
// seconds per quarter note and "timeSignatureMap" [{ppq, num, denom}]).
//
// "BeginProgress" / "EndProgress" (no attributes): beginProgress(ms) sends the first to every
// client and the second when the server's clock has passed the time; a client that subscribes
// meanwhile gets "BeginProgress" too. Beginning again while running moves the end.
//
// "BeginDialog" {"title", "text", "type" 0, "firstButton" "OK", "secondButton" "Cancel"}:
// beginDialog sends it to every client (and to one that subscribes while it is open). The
// first "ConfirmDialog" of a subscribed client with "dialogResult" 0 (OK) or 1 (Cancel) ends
// it: "EndDialog" to every client, then onDialogAnswered(result). Any other confirm (no
// dialog open, a sender that is not subscribed, a result missing or out of range) is ignored.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "quorix/music/mediatime.h"
#include "quorix/params/curvedvalue.h"
#include "quorix/server/serverroot.h"

namespace Quorix {

// A song data list as the DAW client reads it from an 'OB' packet.
struct DemoDataRecord {
    uint32 kind = 0;  // four-character code
    uint32 flags = 0;
    uint32 value = 0;  // the colour of arranger sections
    double start = 0.0;
    double end = 0.0;
    std::string text;  // UTF-8; cut to kDataTextLimit bytes when written
};

// One device of the demo song: the slot folder's path, and the device's name (an insert) or
// the send's destination (a send).
struct DemoDevice {
    const char* folder;  // "mixer/channel/ch1/inserts"
    const char* name;
};

// A command the demo host advises and carries out.
struct DemoCommand {
    const char* category;
    const char* name;
    const char* title;
};

namespace DemoCodes {
constexpr uint32 fourCC(char a, char b, char c, char d) {
    return (uint32(uint8(a)) << 24) | (uint32(uint8(b)) << 16) | (uint32(uint8(c)) << 8) | uint32(uint8(d));
}
constexpr uint32 kMarkers = fourCC('M', 'a', 'r', 'k');
constexpr uint32 kSongStart = fourCC('M', 'S', 't', 'a');
constexpr uint32 kSongEnd = fourCC('M', 'E', 'n', 'd');
constexpr uint32 kArranger = fourCC('A', 'r', 'n', 'g');
constexpr uint32 kLyrics = fourCC('L', 'y', 'r', 'c');
constexpr uint32 kSetList = fourCC('S', 'e', 't', 'L');
constexpr uint32 kSections = fourCC('S', 'e', 'c', 't');
constexpr uint32 kChords = fourCC('C', 'h', 'r', 'd');
constexpr uint32 kWholeList = fourCC('E', 'v', 'D', 'L');  // data event: the whole list
constexpr uint32 kAppend = fourCC('E', 'v', 'D', '+');     // data event: records to append
constexpr uint32 kMovePosition = fourCC('F', 'C', 'U', 'p');  // 'CT' kind: a client moves the position
constexpr uint32 kLocate = 0;  // 'CT' kind: a client's plain locate
// Flags of lyrics records.
constexpr uint32 kLyricsNewLine = 1u << 1;
constexpr uint32 kLyricsNewParagraph = 1u << 2;
constexpr uint32 kLyricsTextContinues = 1u << 3;  // the text goes on in the next record
}  // namespace DemoCodes

// The payload of one data list: byte-order mark 1, list kind, list word 0, record count and
// the records (kind, flags, value, start, end, zero-terminated text), little-endian with the
// four-character codes first letter first.
std::vector<uint8> writeDemoDataList(uint32 listKind, const std::vector<DemoDataRecord>& records);

class DAWDemoComponent : public ServerRootComponent {
public:
    DECLARE_CLASS(DAWDemoComponent, ServerRootComponent)

    static constexpr int32 kTrackCount = 16;
    static constexpr int32 kInputCount = 2;   // mixer/input, "AudioInput"
    static constexpr int32 kBusCount = 2;     // mixer/sub, "AudioOutput"
    static constexpr int32 kMainCount = 1;    // mixer/main
    static constexpr int32 kListenCount = 1;  // mixer/listen, shown as the model has it
    // Meters: the tracks', then the inputs', the buses', the main bus's and the listen bus's.
    static constexpr int32 kMeterCount = kTrackCount + kInputCount + kBusCount + kMainCount + kListenCount;
    static constexpr int64 kTickPeriod = 50;          // ms
    static constexpr std::size_t kDataTextLimit = 63;  // bytes of a record's text
    static constexpr const char* kServiceName = "Tessaly/3.0.0.0 (Demo Mode)";
    static constexpr const char* kLyricsResource = "demolyrics.txt";
    static constexpr std::size_t kLyricsPacketRecords = 32;
    // The demo dialog.
    static constexpr char kDialogTitle[] = "Demo Mode";
    static constexpr char kDialogText[] = "Keep the demo song?";
    static constexpr int32 kDialogButtons = 2;  // "OK" (result 0) and "Cancel" (result 1)

    // When the demo tree is built: at once, or when the first client subscribes (a program that
    // lists the demo host among others starts without the tree's cost until someone opens it).
    enum class TreeBuild { kNow, kOnFirstClient };

    // Builds the demo tree and sets the demo song's values (or leaves that to ensureTree).
    explicit DAWDemoComponent(TreeBuild when = TreeBuild::kNow);
    // Shares the time context and the meters' parameters; a server of its own.
    DAWDemoComponent(const DAWDemoComponent& other);
    ~DAWDemoComponent() override;

    // How initialize publishes: Nembra::kPublishThisProgram (listed only to this program's own
    // discovery) unless the stand-alone demo host asks for Nembra::kPublishAnnounce.
    void setPublishFlags(int32 flags) { publishFlags = flags; }

    // Builds the tree and sets the demo song's values when that has not been done, with the
    // new components initialised when the host already is; nothing the second time.
    void ensureTree();
    bool hasTree() const { return treeBuilt; }

    bool isPlaying() const { return playing; }
    // The commands of "AdviseCommands", in their order.
    static const std::vector<DemoCommand>& getCommands();
    // The devices of the demo song, each folder's in slot order.
    static const std::vector<DemoDevice>& getDevices();

    // Removes the device of a used slot of a device folder: the later ones move up one slot
    // and the folder's "count" drops. False for a slot that is not used or in no folder.
    bool removeDevice(Component& slot);

    // A progress of duration ms on the server's clock; false for a duration below 1.
    bool beginProgress(int64 duration);
    bool isProgressActive() const { return progressActive; }
    // Opens the demo dialog; false while one is open.
    bool beginDialog();
    bool isDialogOpen() const { return dialogOpen; }
    const MediaTime& getPosition() const { return position; }

    // IComponent: the server components' initialisation, then the publication and, when it
    // succeeded, the tick every kTickPeriod ms. Answers success also when publishing failed.
    tresult initialize(IUnknown* context) override;
    // Stops the tick, withdraws the service, then terminates the tree.
    tresult terminate() override;

    // The tick: time-outs, the tree's tick, the meters, and with clients the meter packet and,
    // while playing, the song position.
    void onIdle(int64 now) override;
    // Without clients, stopped and with every meter at rest, the tick has nothing to do: it
    // wakes the loop for none of its due times until a client comes or the transport starts.
    bool hasTickWork() const override;
    // Transport and exclusive selection; always true.
    bool paramChanged(IParameter* parameter) override;

    // ComponentServer: a subscription builds the tree first when it waits for its first client.
    bool acceptClient(ClientRecord& client) override;
    // ComponentServer: the tree, the time context, the advised commands, the position at the
    // song start, the markers, the arranger sections and the lyrics, then the progress and the
    // dialog when they run.
    void synchronizeClient(ClientRecord& client) override;
    // 'FCUp' from a subscribed client moves the position.
    void onCTPacket(const ControlPacket& packet) override;
    // The show's lists, and a selection as the commands above make it; false for a number that
    // names nothing.
    static std::vector<DemoDataRecord> getSetListRecords();
    static std::vector<DemoDataRecord> getSectionRecords();
    static std::vector<DemoDataRecord> getChordRecords();
    // The markers ('MSta', 'Mark', 'MEnd') and arranger sections of the demo song.
    static std::vector<DemoDataRecord> getMarkerRecords();
    static std::vector<DemoDataRecord> getArrangerRecords();
    // "Recall Marker N": moves the position to the marker; false for a number that names none.
    bool recallMarker(int32 number);
    bool selectSetListItem(int32 number);
    bool gotoSection(int32 number, bool immediately);
    // A subscribed client's note on sets "musicInput/lastNote".
    void onIMPacket(const MusicInputPacket& packet) override;
    // The music input records taken from subscribed clients (note on and off, the wheels).
    int32 getMusicInputCount() const { return musicInputCount; }
    // "musicInput/lastNote" as its clients read it.
    static std::string makeLastNoteText(int32 pitch, float velocity);
    // "ConfirmDialog" of a subscribed client, then the server root's messages.
    void notify(ISubject* subject, const IMessage& message) override;
    // The advised commands; others go down the tree.
    bool interpretCommand(const CommandMsg& command) override;

protected:
    // A subscribed client answered the open dialog (after "EndDialog" went out).
    virtual void onDialogAnswered(int32 result);

    MediaTime position;
    int64 meterBase = 0;
    int64 playOffset = 0;
    bool playing = false;
    std::array<AutoPtr<MeterAnimator>, kMeterCount> meters;
    // Levels get a random part; any seeded generator gives the same kind of simulation.
    std::minstd_rand random{20061};
    int32 publishFlags = 1;  // Nembra::kPublishThisProgram
    int64 progressEnd = 0;
    bool progressActive = false;
    bool dialogOpen = false;
    int32 musicInputCount = 0;
    bool treeBuilt = false;
    bool initialized = false;

    void buildDemoTree();
    void addDevices();
    // An insert device's "edit" changed: the host's focus follows it.
    void editDevice(Component& slot, bool open);
    void addMusicInput();
    void buildShow();
    Component* getShowTransport() const;
    // The sections of the set-list item at index (from 0), as indices of getSectionRecords.
    static std::vector<int32> sectionsOfItem(int32 item);
    // Moves the position (and tells the clients); the show follows it.
    void moveTo(double seconds);
    // The current item and section as the position is in them; while playing, a jump target
    // is taken once the position passes the end of the current section (from seconds before).
    void followPosition(double before);
    void setShowIndex(int32 tag, int32 value);
    int32 getShowIndex(int32 tag) const;
    void setPlaying(bool play);
    void sendTimeUpdate();
    // The position set to a time in seconds, in the position's own format.
    void setSeconds(double seconds);
    void sendDataList(ClientRecord& client, uint32 listKind, const std::vector<DemoDataRecord>& records,
                      uint32 event = DemoCodes::kWholeList);
    // The lyrics in seconds at the tempo in force, as a host streams them: the first records
    // as the whole list, the others appended in packets of kLyricsPacketRecords. To one client,
    // or to every client (null).
    void sendLyrics(ClientRecord* client);
    void runMeterCycle(int64 now);
    void sendMeters();
    Component* getTransport() const;
    void sendTimeContext(ClientRecord* client);
    void sendAdvisedCommands(ClientRecord& client);
    void makeDialogMessage(MessageAttributes& message) const;
    void endProgressWhenDue(int64 time);
    void updateTimeContext();
};

}  // namespace Quorix
