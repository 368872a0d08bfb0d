// ArrangementTimeModel: the song position and loop range of one host, as its time packets
// ('CT') report them, and the locates that go back to it in the same packets.
//
// Bound to the host's "transport" component: it writes the position texts of a song position
// packet into the transport's "primaryTime" (tag 10, entry 0) and "secondaryTime" (tag 11,
// entry 1), keeps cursor, loop start and loop end as times in seconds on a context of its own,
// and hears the transport's "loop" (tag 6) and "start" (tag 0) parameters.
//
// Time entry of a packet: format (0 seconds, 1 samples, 2 musical, 3 frames), sign (-1 for a
// negative time, else positive), the sample count (64 bits) or four 16-bit display fields.
// Entry texts by format: "00:01:05.250", "000044100", "00003.02.01.00", "00:00:10:12"; an entry
// of another format has no text. A packet's entry count is the peer's: only the four slots of
// the record are ever read.
//
// Signals, at once: "cursorChanged", "loopChanged", "stateChanged".
#pragma once

#include <string>

#include "quorix/music/mediatime.h"
#include "quorix/object/object.h"
#include "quorix/autoptr.h"
#include "quorix/protocol/packets.h"

namespace Quorix {
class Component;
class MediaTimeContext;
struct IParameter;
}  // namespace Quorix

namespace Tessaly {

using namespace Quorix;

using TimePacket = ControlPacket;

namespace TimePacketKind {
constexpr uint32 kPosition = 0;  // from the host the song position, from the client a locate
constexpr uint32 kLoopStart = fourCC("LpSt");
constexpr uint32 kLoopEnd = fourCC("LpEn");
constexpr uint32 kScrollBegin = fourCC("FCBe");
constexpr uint32 kScrollLocate = fourCC("FCUp");
constexpr uint32 kScrollEnd = fourCC("FCEn");
}  // namespace TimePacketKind

namespace ArrangementSignals {
inline constexpr const char* kCursorChanged = "cursorChanged";
inline constexpr const char* kLoopChanged = "loopChanged";
inline constexpr const char* kStateChanged = "stateChanged";
}  // namespace ArrangementSignals

// The text of a time entry (see the top of the file); empty for an unknown format.
std::string formatTimeEntry(const TimeEntry& entry, int32 maxFields = 4);
// The time of the first of the packet's entries (within its four slots) whose format is the
// target's, joined into target in its own format and context. False, target unchanged, when
// no entry has that format.
bool readPacketTime(MediaTime& target, const TimePacket& packet);
// Appends an entry for the time in its own format when the packet has fewer than four.
bool appendPacketTime(TimePacket& packet, const MediaTime& time);

class ArrangementTimeModel : public Object {
public:
    static constexpr int32 kStartTag = 0;
    static constexpr int32 kLoopTag = 6;
    static constexpr int32 kPrimaryTimeTag = 10;
    static constexpr int32 kSecondaryTimeTag = 11;

    explicit ArrangementTimeModel(Component* transport);
    ~ArrangementTimeModel() override;
    ArrangementTimeModel(const ArrangementTimeModel&) = delete;
    ArrangementTimeModel& operator=(const ArrangementTimeModel&) = delete;

    // A time packet of the host.
    void onTimeUpdate(const TimePacket& packet);
    // Asks the host to move the song position ('FCUp' while scrubbing).
    void locate(const MediaTime& time);
    // Sends through the transport's client root; false (nothing sent) without one or when
    // the network refuses the packet.
    bool sendTimePacket(TimePacket& packet);
    // The loop parameter's value is not 0 (a floating value cut toward zero).
    bool isLoopEnabled() const;

    MediaTimeContext* getContext() const { return context.get(); }
    const MediaTime& getCursor() const { return cursor; }
    const MediaTime& getLoopStart() const { return loopStart; }
    const MediaTime& getLoopEnd() const { return loopEnd; }
    bool isScrubbing() const { return scrubbing; }
    void setScrubbing(bool state) { scrubbing = state; }
    Component* getTransport() const { return transport.get(); }

    // IObserver: "changed" of the loop and start parameters.
    void notify(ISubject* subject, const IMessage& message) override;

private:
    uint32 maxTimeFields = 4;
    IParameter* primaryTime = nullptr;
    IParameter* secondaryTime = nullptr;
    AutoPtr<MediaTimeContext> context;
    MediaTime cursor;
    MediaTime loopStart;
    MediaTime loopEnd;
    bool scrubbing = false;
    AutoPtr<Component> transport;
    IParameter* loop = nullptr;
    IParameter* start = nullptr;

    void observe(IParameter* parameter, bool state);
    void showEntry(IParameter* parameter, const TimeEntry& entry);
};

}  // namespace Tessaly
