// MIDI messages: event records into messages and back, byte streams split into messages (with
// running status, system exclusive and real-time bytes) and the reasons when bytes are no MIDI.
#include "quorix/music/midimessages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace Quorix;

namespace {

// Holds the three bytes of a message so that expected and actual values compare in one step.
struct Bytes {
    uint8 status, data1, data2;
    // The defaulted comparison covers all three members, so a wrong data byte fails a case just as
    // a wrong status does.
    bool operator==(const Bytes&) const = default;
};

Bytes bytesOf(const MidiEventRecord& m) {
    return {m.status, m.data1, m.data2};
}

// Builds a note record whose start 2.5, tag 7 and flags 1 differ from zero, so the end of
// RecordsIntoMessages can tell that the header values reach the message.
NoteEventRecord note(uint32 pitch, float velocity, uint32 mute = 0) {
    NoteEventRecord r;
    r.header.start = 2.5;
    r.header.tag = 7;
    r.header.flags = 0x1;
    r.pitch = pitch;
    r.velocity = velocity;
    r.mute = mute;
    return r;
}

// Sets only the controller type and value; the header stays as the record's constructor leaves it.
ControlEventRecord control(uint32 type, float value) {
    ControlEventRecord r;
    r.controlType = type;
    r.value = value;
    return r;
}

TEST(MidiMessageTest, RecordsIntoMessages) {
    struct Case {
        const char* name;
        std::vector<uint8> record;
        bool result;
        Bytes bytes;
    };
    // Copies a record's bytes into a vector so that records of different types and sizes fit one
    // table. memcpy is only valid here while the records stay trivially copyable.
    auto raw = [](const auto& r) {
        std::vector<uint8> out(sizeof r);
        std::memcpy(out.data(), &r, sizeof r);
        return out;
    };
    NoteControlEventRecord pressure;
    pressure.pitch = 61;
    pressure.value = 0.5f;
    // Differs from the pressure record only in its controller type, so a refusal can come from
    // nothing else.
    NoteControlEventRecord otherNoteControl = pressure;
    otherNoteControl.controlType = 1;
    EventRecordHeader plain;
    plain.size = sizeof plain;
    EventRecordHeader data;
    data.type = EventRecordType::kData;
    std::vector<uint8> shortNote = raw(note(60, 1.0f));
    // A note record takes 56 bytes, as MessagesIntoRecords checks. Cut to 40, it still has the
    // header of a note but not all of its fields.
    shortNote.resize(40);
    // Values are scaled to 7 bits and rounded: 0.5 * 127 is 63.5 and gives 64. Pitch is masked
    // instead, so 200 & 0x7F gives 72. Pitch bend has 14 bits with the low 7 first, so 0.5 gives
    // 8192, sent as 0x00 then 0x40.
    const Case cases[] = {
        {"note on", raw(note(60, 1.0f)), true, {0x90, 0x3C, 0x7F}},
        {"muted note: note off", raw(note(60, 1.0f, 1)), true, {0x80, 0x3C, 0x00}},
        {"pitch kept to 7 bits", raw(note(200, 0.5f)), true, {0x90, 200 & 0x7F, 64}},
        {"velocity beyond 1 is bounded, not wrapped", raw(note(60, 1.5f)), true, {0x90, 0x3C, 0x7F}},
        {"velocity not a number is 0", raw(note(60, std::nanf(""))), true, {0x90, 0x3C, 0}},
        {"polyphonic pressure", raw(pressure), true, {0xA0, 61, 64}},
        {"other note controllers give none", raw(otherNoteControl), false, {0x11, 0x22, 0x33}},
        {"control change", raw(control(7, 0.5f)), true, {0xB0, 7, 64}},
        {"pitch bend", raw(control(ControlType::kPitchBend, 0.5f)), true, {0xE0, 0x00, 0x40}},
        {"pitch bend beyond 1 is bounded", raw(control(ControlType::kPitchBend, 4.0f)), true, {0xE0, 0x7F, 0x7F}},
        {"channel pressure", raw(control(ControlType::kChannelPressure, 1.0f)), true, {0xD0, 0x7F, 0}},
        {"program change", raw(control(ControlType::kProgramChange, 0.0f)), true, {0xC0, 0, 0}},
        {"unknown controller: cleared", raw(control(0x83, 1.0f)), false, {0, 0, 0}},
        {"plain event", raw(plain), true, {0, 0, 0}},
        {"data event", raw(data), true, {0xF0, 0, 0}},
        {"record too small for its type", shortNote, false, {0x11, 0x22, 0x33}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MidiEventRecord m;
        // The marker bytes show what a refusal does to the message. A wrong note controller or a
        // short record leaves 0x11, 0x22, 0x33 in place, while an unknown controller type sets all
        // three to zero.
        m.status = 0x11, m.data1 = 0x22, m.data2 = 0x33;
        // The size passed is that of the vector, not of the record type, which is how the 40-byte
        // note is seen as too short.
        EXPECT_EQ(midiMessageOfRecord(c.record.data(), uint32(c.record.size()), m), c.result);
        EXPECT_EQ(bytesOf(m), c.bytes);
    }
    MidiEventRecord m;
    // The temporary vector lives until the call has returned, so the pointer into it is valid for
    // as long as it is used here.
    ASSERT_TRUE(midiMessageOfRecord(&raw(note(60, 1.0f))[0], sizeof(NoteEventRecord), m));
    EXPECT_EQ(m.time, 2.5);
    EXPECT_EQ(m.tag, 7u);
    EXPECT_EQ(m.flags, 0x1u);
}

TEST(MidiMessageTest, MessagesIntoRecords) {
    struct NoteCase {
        const char* name;
        Bytes bytes;
        uint32 pitch;
        float velocity;
        uint32 mute;
    } notes[] = {
        {"note on", {0x91, 60, 127}, 60, 1.0f, 0},
        {"note on with velocity 0 is a muted note", {0x90, 60, 0}, 60, 0.0f, 1},
        {"note off", {0x80, 62, 40}, 62, 0.0f, 1},
        {"another kind", {0xB0, 7, 100}, 0, 0.0f, 0},
    };
    // The channel is not part of the expected record: 0x91 and 0x90 both give plain notes. The
    // release velocity 40 of the note off is dropped, and velocity 0 with mute 1 is expected
    // instead.
    for (const NoteCase& c : notes) {
        SCOPED_TRACE(c.name);
        MidiEventRecord m;
        m.status = c.bytes.status, m.data1 = c.bytes.data1, m.data2 = c.bytes.data2;
        m.time = 4.0;
        // The record starts with other values in pitch, velocity, start and length, so a field the
        // conversion forgets to write shows up. A message of another kind still succeeds and must
        // give pitch 0 and velocity 0.
        NoteEventRecord r = note(1, 0.3f, 0);
        r.length = 9.0;
        ASSERT_TRUE(recordOfMidiMessage(m, EventRecordType::kNote, &r, sizeof r));
        EXPECT_EQ(r.header.type, EventRecordType::kNote);
        EXPECT_EQ(r.header.size, 56u);
        EXPECT_EQ(r.header.start, 4.0);
        EXPECT_EQ(r.pitch, c.pitch);
        EXPECT_EQ(r.velocity, c.velocity);
        EXPECT_EQ(r.mute, c.mute);
        EXPECT_EQ(r.noteId, -1);
        EXPECT_EQ(r.length, 0.0);
    }
    struct ControlCase {
        const char* name;
        Bytes bytes;
        uint32 type;
        float value;
    } controls[] = {
        {"control change", {0xB2, 7, 127}, 7, 1.0f},
        {"program change", {0xC0, 127, 0}, ControlType::kProgramChange, 1.0f},
        {"channel pressure", {0xD0, 0, 0}, ControlType::kChannelPressure, 0.0f},
        {"pitch bend, top", {0xE0, 0x7F, 0x7F}, ControlType::kPitchBend, 1.0f},
        {"pitch bend, middle", {0xE0, 0x00, 0x40}, ControlType::kPitchBend, 8192 * 6.103888e-05f},
        {"another kind", {0x90, 1, 1}, ControlType::kUnknown, 0.0f},
    };
    // For the middle of the pitch bend, 0x40 << 7 is 8192, and 8192 * 6.103888e-05 is about
    // 0.50003, slightly above one half. Scaling by a power of two is exact in floating point, so
    // comparing with EXPECT_EQ holds.
    for (const ControlCase& c : controls) {
        SCOPED_TRACE(c.name);
        MidiEventRecord m;
        m.status = c.bytes.status, m.data1 = c.bytes.data1, m.data2 = c.bytes.data2;
        ControlEventRecord r;
        ASSERT_TRUE(recordOfMidiMessage(m, EventRecordType::kControl, &r, sizeof r));
        EXPECT_EQ(r.controlType, c.type);
        EXPECT_EQ(r.value, c.value);
        // And back, where the message carries an event.
        MidiEventRecord back;
        // A message of another kind gives kUnknown, which has no message to return to, so it is
        // left out of the way back.
        if (c.type != ControlType::kUnknown) {
            ASSERT_TRUE(midiMessageOfRecord(&r, sizeof r, back));
            // The record keeps no channel, so the way back gives channel 1: 0xB2 returns as 0xB0.
            // The data bytes must survive unchanged.
            EXPECT_EQ(bytesOf(back), (Bytes{uint8(c.bytes.status & 0xF0), c.bytes.data1, c.bytes.data2}));
        }
    }
    MidiEventRecord m;
    m.status = 0xA0, m.data1 = 3, m.data2 = 127;
    NoteControlEventRecord pressure;
    EXPECT_TRUE(recordOfMidiMessage(m, EventRecordType::kNoteControl, &pressure, sizeof pressure));
    EXPECT_EQ(pressure.value, 1.0f);
    // Unlike notes and channel controllers, which accept another kind of message and clear their
    // fields, a note controller refuses it and leaves the record alone. Pitch 99 is the mark that
    // proves it.
    m.status = 0xB0;
    pressure.pitch = 99;
    EXPECT_FALSE(recordOfMidiMessage(m, EventRecordType::kNoteControl, &pressure, sizeof pressure));
    EXPECT_EQ(pressure.pitch, 99u) << "untouched";
    // The requested type decides how much room is needed, so asking for a note with the size of a
    // control record has to fail before anything is written past its end.
    ControlEventRecord small;
    EXPECT_FALSE(recordOfMidiMessage(m, EventRecordType::kNote, &small, sizeof small)) << "no room for a note";
}

// Describes each message as text. next() returns false both at the end of the bytes and on bad
// input, so the error text is what tells them apart: it is empty after a normal end.
std::vector<std::string> readAll(const std::vector<uint8>& bytes, std::string& error) {
    MidiStreamReader reader(bytes.data(), bytes.size());
    std::vector<std::string> out;
    MidiEventRecord m;
    while (reader.next(m))
        out.push_back(describeMidiMessage(m));
    error = reader.getError();
    return out;
}

// Running status lets 3E 00 after 90 3C 7F read as 90 3E 00, a muted note. The clock F8 comes
// after the complete B3 07 40, and 0A 00 behind it still uses B3. Inside system exclusive the
// clock is left out, so five bytes up to F7 give a message of 4. The song position is 0x01 + (0x01
// << 7) = 129.
TEST(MidiStreamTest, BytesIntoMessages) {
    struct Case {
        const char* name;
        std::vector<uint8> bytes;
        std::vector<std::string> messages;
        std::string error;
    } cases[] = {
        {"note on and running status",
         {0x90, 0x3C, 0x7F, 0x3E, 0x00},
         {"note on, channel 1: note pitch 60, velocity 1.000", "note on, channel 1: note pitch 62, muted"},
         ""},
        {"real-time byte inside a message keeps the running status",
         {0xB3, 0x07, 0x40, 0xF8, 0x0A, 0x00},
         {"control change, channel 4: controller 7, value 0.504", "timing clock (no event)",
          "control change, channel 4: controller 10, value 0.000"},
         ""},
        {"two-byte messages",
         {0xC0, 0x05, 0xD1, 0x7F, 0xE0, 0x00, 0x40},
         {"program change, channel 1: program, value 0.039", "channel pressure, channel 2: channel pressure, value 1.000",
          "pitch bend, channel 1: pitch bend, value 0.500"},
         ""},
        {"system exclusive with a clock between",
         {0xF0, 0x7E, 0xF8, 0x09, 0xF7, 0xA0, 0x40, 0x20},
         {"system exclusive: data event of 4 bytes", "polyphonic pressure, channel 1: note controller pitch 64, pressure 0.252"},
         ""},
        {"song position", {0xF2, 0x01, 0x01}, {"song position 129 (no event)"}, ""},
        {"data byte first", {0x3C, 0x7F}, {}, "data byte 0x3C at 0 follows no status byte"},
        {"system common ends the running status",
         {0x90, 0x3C, 0x7F, 0xF6, 0x3C, 0x7F},
         {"note on, channel 1: note pitch 60, velocity 1.000", "tune request (no event)"},
         "data byte 0x3C at 4 follows no status byte"},
        {"cut short", {0x90, 0x3C}, {}, "message 0x90 at 0 ends after 1 of its 2 data bytes"},
        {"status where data belongs", {0x90, 0x3C, 0x80, 0x3C, 0x00}, {}, "status byte 0x80 at 2 where a data byte of 0x90 belongs"},
        {"open system exclusive", {0xF0, 0x01, 0x02}, {}, "the system exclusive message that begins at 0 has no end byte 0xF7"},
        {"status inside system exclusive", {0xF0, 0x01, 0x90, 0xF7}, {},
         "status byte 0x90 at 2 inside the system exclusive message that begins at 0"},
        {"lone end of exclusive", {0xF7}, {}, "end of exclusive 0xF7 at 0 without its beginning 0xF0"},
    };
    // Messages read before an error still count: the case with F6 yields two messages and then
    // fails at offset 4. A message that is cut short or broken yields nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(readAll(c.bytes, error), c.messages);
        EXPECT_EQ(error, c.error);
    }
}

TEST(MidiStreamTest, SystemExclusiveBytesStayWithTheMessage) {
    const std::vector<uint8> bytes = {0xF0, 0x43, 0x10, 0xF7};
    MidiStreamReader reader(bytes.data(), bytes.size());
    MidiEventRecord m;
    ASSERT_TRUE(reader.next(m));
    // The copy is taken before the original is cleared, so the bytes must stay alive through the
    // copy's own hold on the data object.
    MidiEventRecord copy = m;
    m.clear();
    const auto* sysex = dynamic_cast<const MidiSysExData*>(copy.data.get());
    ASSERT_NE(sysex, nullptr);
    // The kept bytes include the opening F0 and the closing F7.
    EXPECT_EQ(sysex->bytes, bytes);
    EXPECT_EQ(eventRecordTypeOfMessage(copy.status), EventRecordType::kData);
}

TEST(MidiStreamTest, HexText) {
    struct Case {
        const char* text;
        std::vector<uint8> bytes;
        const char* reason;
    } cases[] = {
        {"90 3C 7F", {0x90, 0x3C, 0x7F}, ""},
        {"903c7f", {0x90, 0x3C, 0x7F}, ""},
        {"0x90,0x3c 7f", {0x90, 0x3C, 0x7F}, ""},
        {"90 3", {}, "\"3\" is not a whole number of hexadecimal bytes"},
        {"zz", {}, "\"zz\" is not hexadecimal"},
        {"  ", {}, "no bytes"},
    };
    // Spaces, commas and 0x prefixes may separate bytes, and digits may also run together. A group
    // with an odd number of digits is refused and quoted in the reason.
    for (const Case& c : cases) {
        std::vector<uint8> bytes;
        std::string reason;
        // An empty expected reason stands for success, so the table needs no separate result
        // column.
        EXPECT_EQ(readHexBytes(c.text, bytes, reason), c.reason[0] == 0) << c.text;
        // Bytes are compared only on success; what a failed read leaves in them is not settled
        // here. The reason is compared either way and must be empty on success.
        if (c.reason[0] == 0) {
            EXPECT_EQ(bytes, c.bytes) << c.text;
        }
        EXPECT_EQ(reason, c.reason) << c.text;
    }
}

}  // namespace
