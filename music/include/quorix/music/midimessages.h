// MIDI messages and the data records of the musical events they carry.
//
// The records are the little-endian forms in which an event is read and written as plain data:
// 24 common bytes {type, size, start, tag, flags}, then the fields of the event's class. A
// MIDI message record turns into such a record and back: a note ('Note') from note on and note
// off, a note controller ('NtCt') from polyphonic pressure, a controller ('Ctrl') from control
// change, program change, channel pressure and pitch bend, and a data event ('Data') from
// system exclusive, whose bytes the message record holds as an object of its own.
//
// MidiStreamReader splits a byte stream into messages (running status, system exclusive up to
// its end byte, real-time bytes anywhere) and tells why and where it stops on bytes that are
// no MIDI.
#pragma once

#include "quorix/object/object.h"

#include <string>
#include <vector>

namespace Quorix {

namespace EventRecordType {
constexpr uint32 kPlain = 0;              // TimeEvent, Event, PitchEvent, NoteGroupEvent
constexpr uint32 kNote = 0x4E6F7465;       // 'Note'
constexpr uint32 kNoteControl = 0x4E744374;  // 'NtCt'
constexpr uint32 kData = 0x44617461;       // 'Data'
constexpr uint32 kControl = 0x4374726C;    // 'Ctrl'
}  // namespace EventRecordType

// Controller numbers of a 'Ctrl' record beyond the 128 controllers.
namespace ControlType {
constexpr uint32 kPitchBend = 0x80;
constexpr uint32 kChannelPressure = 0x81;
constexpr uint32 kProgramChange = 0x82;
constexpr uint32 kUnknown = 0xFFFFFFFF;
}  // namespace ControlType

struct EventRecordHeader {
    uint32 type = 0;
    uint32 size = 0;  // the size of the whole record; the class's fields count only when it is large enough
    double start = 0.0;
    uint32 tag = 0;
    uint32 flags = 0;
};
static_assert(sizeof(EventRecordHeader) == 24);

struct NoteEventRecord {
    static constexpr uint32 kMuteFlag = 0x800;  // the note's mute flag in the flags word
    EventRecordHeader header{EventRecordType::kNote, sizeof(NoteEventRecord)};
    uint32 pitch = 0;
    int32 noteId = -1;
    uint32 mute = 0;  // 1 muted, 0 not; any other value leaves the flags word's bit
    uint32 unused1 = 0;
    double length = 0.0;
    float velocity = 0.0f;
    uint32 unused2 = 0;
};
static_assert(sizeof(NoteEventRecord) == 56);

struct NoteControlEventRecord {
    EventRecordHeader header{EventRecordType::kNoteControl, sizeof(NoteControlEventRecord)};
    uint32 pitch = 0;
    int32 noteId = -1;
    uint32 controlType = 0;  // 0 polyphonic pressure
    float value = 0.0f;
};
static_assert(sizeof(NoteControlEventRecord) == 40);

struct ControlEventRecord {
    EventRecordHeader header{EventRecordType::kControl, sizeof(ControlEventRecord)};
    uint32 controlType = 0;
    float value = 0.0f;
};
static_assert(sizeof(ControlEventRecord) == 32);

// The bytes of a system exclusive message, F0 to F7 included.
class MidiSysExData : public Object {
public:
    DECLARE_CLASS(MidiSysExData, Object)

    std::vector<uint8> bytes;
};

// One MIDI message: status (kind in the high nibble, channel in the low), two data bytes, the
// time and the event's tag and flags. The system exclusive bytes are held by reference.
struct MidiEventRecord {
    uint8 status = 0;
    uint8 data1 = 0;
    uint8 data2 = 0;
    uint8 extra = 0;
    double time = 0.0;
    AutoPtr<Object> data;
    uint32 tag = 0;
    uint32 flags = 0;

    // Everything back to nothing; the data released.
    void clear();
};

// A value 0..1 as a 7-bit byte and back (byte / 127 in single precision).
uint8 midiByteOfValue(float value);
float midiValueOfByte(uint8 byte);

// The message of a record (record points at recordSize bytes: a record of one of the types
// above; kPlain gives status 0). False, the message untouched, for a record too small for its
// type and for a note controller other than pressure; false with a cleared message for a
// controller number above kProgramChange or a record of another type. A 'Data' record gives
// F0; its bytes are the data event's, which the caller sets. Values beyond 0..1 are bounded.
bool midiMessageOfRecord(const void* record, uint32 recordSize, MidiEventRecord& message);

// The record of the given type that the message gives (the record's size field is set to its
// type's size, the header taken from the message): a note from note on / note off (any other
// kind: pitch and velocity 0, not muted), a note controller from polyphonic pressure only
// (false otherwise, record untouched), a controller from the channel messages (another kind
// gives kUnknown). recordSize is the room at record; false when it is too small.
bool recordOfMidiMessage(const MidiEventRecord& message, uint32 type, void* record, uint32 recordSize);

// The record type that a message fills: 'Note', 'NtCt', 'Ctrl' or 'Data'; kPlain for the
// messages that carry no event (system common and real-time).
uint32 eventRecordTypeOfMessage(uint8 status);

// The length of a channel or system common message with this status, the status included; 0
// for system exclusive (up to F7) and for a byte that is no status.
int32 midiMessageLength(uint8 status);

class MidiStreamReader {
public:
    explicit MidiStreamReader(const uint8* bytes, size_t size) : bytes(bytes), size(size) {}

    // The next message; false at the end or at bytes that are no MIDI (see getError).
    bool next(MidiEventRecord& message);
    // Why reading stopped before the end; empty at the end of the bytes.
    const std::string& getError() const { return error; }
    size_t getPosition() const { return position; }

private:
    const uint8* bytes;
    size_t size;
    size_t position = 0;
    uint8 runningStatus = 0;
    std::string error;

    bool fail(const std::string& reason);
};

// Hexadecimal text ("90 3C 7F", "903c7f") into bytes; false with the reason when a pair of
// digits does not read.
bool readHexBytes(const std::string& text, std::vector<uint8>& bytes, std::string& reason);

// "note on, channel 1: pitch 60, velocity 1" and the like.
std::string describeMidiMessage(const MidiEventRecord& message);

}  // namespace Quorix
