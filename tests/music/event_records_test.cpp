// Data records of the event classes: type and size, the class fields both ways, the common part
// only for a caller whose size field is smaller, and a note's mute field.
#include "quorix/music/envelope.h"
#include "quorix/music/midimessages.h"
#include "quorix/music/musicalevents.h"
#include "quorix/music/symbolicevents.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <vector>

using namespace Quorix;

namespace {

// A record buffer of 64 bytes, filled with a pattern beyond the common part.
struct RecordBuffer {
    // Aligned to 8 because data() hands the bytes out as a record that contains doubles. 64 bytes
    // leave room behind the largest record tested, 56, so that writing past the end of a record
    // shows.
    alignas(8) uint8 bytes[64];
    // The size in the header is how a caller tells an event the extent of its buffer. The header
    // is copied over the pattern last; everything behind it stays 0xAB until getData writes there.
    explicit RecordBuffer(uint32 size) {
        std::memset(bytes, 0xAB, sizeof bytes);
        TimeEventData header;
        header.size = size;
        std::memcpy(bytes, &header, sizeof header);
    }
    TimeEventData* data() { return reinterpret_cast<TimeEventData*>(bytes); }
    template <class T>
    T field(size_t offset) const {
        // Copied out byte by byte, so that any offset can be read without regard to alignment or
        // to the type stored there.
        T value;
        std::memcpy(&value, bytes + offset, sizeof value);
        return value;
    }
};

// The expected type and size of one class together with two factories. Both return raw pointers
// that the caller adopts. EnvelopePoint and EnvelopeBendPoint share type and size, so the type
// alone does not tell the two classes apart.
struct RecordCase {
    const char* name;
    std::function<TimeEvent*()> make;  // an event with every field set
    std::function<TimeEvent*()> makeEmpty;
    uint32 type;
    uint32 size;
};

// Fills the part that all records have in common and returns the pointer in its own type, so that
// the setters of the derived class can follow.
template <class T>
T* withCommon(T* event) {
    event->setStartTime(2.5);
    event->setTag(77);
    event->setFlags(0x10);
    return event;
}

const RecordCase kRecordCases[] = {
    {"Note",
     [] {
         auto* n = withCommon(new NoteEvent);
         n->setPitch(60);
         n->setID(5);
         n->setLength(1.5);
         n->setVelocity(0.75f);
         // Has to come after withCommon, whose setFlags writes the whole flags word and would take
         // the mute bit away again.
         n->setFlag(NoteEvent::kMute, true);
         return static_cast<TimeEvent*>(n);
     },
     [] { return static_cast<TimeEvent*>(new NoteEvent); }, fourCC("Note"), 56},
    {"NoteControl",
     [] {
         auto* n = withCommon(new NoteControlEvent);
         n->setPitch(61);
         n->setID(6);
         n->setControlType(2);
         n->setValue(0.25f);
         return static_cast<TimeEvent*>(n);
     },
     [] { return static_cast<TimeEvent*>(new NoteControlEvent); }, fourCC("NtCt"), 40},
    {"Control",
     [] {
         auto* c = withCommon(new ControlEvent);
         c->setControlType(ControlType::kPitchBend);
         c->setValue(0.5f);
         return static_cast<TimeEvent*>(c);
     },
     [] { return static_cast<TimeEvent*>(new ControlEvent); }, fourCC("Ctrl"), 32},
    {"Data", [] { return static_cast<TimeEvent*>(withCommon(new DataEvent)); }, [] { return static_cast<TimeEvent*>(new DataEvent); },
     fourCC("Data"), 24},
    {"Symbol",
     [] {
         auto* s = withCommon(new SymbolicControlEvent);
         // A slur is a symbol that extends over time, so its length of 3.0 must survive the round
         // trip. SymbolWithoutLengthWritesZero covers a symbol that has none.
         s->symbol = fourCC("slur");
         s->length = 3.0;
         return static_cast<TimeEvent*>(s);
     },
     [] { return static_cast<TimeEvent*>(new SymbolicControlEvent); }, fourCC("SymC"), 40},
    {"EnvelopePoint", [] { return static_cast<TimeEvent*>(withCommon(new EnvelopePoint(2.5, 0.125))); },
     [] { return static_cast<TimeEvent*>(new EnvelopePoint); }, fourCC("EPnt"), 32},
    {"EnvelopeBendPoint",
     [] {
         auto* b = withCommon(new EnvelopeBendPoint);
         b->value = -0.5;
         return static_cast<TimeEvent*>(b);
     },
     [] { return static_cast<TimeEvent*>(new EnvelopeBendPoint); }, fourCC("EPnt"), 32},
    {"EnvelopeRamp",
     [] {
         // Start and end value differ, so a record that mixed the two up would fail the
         // comparison.
         auto* r = withCommon(new EnvelopeRamp);
         r->value = 0.25;
         r->length = 4.0;
         r->endValue = 0.75;
         return static_cast<TimeEvent*>(r);
     },
     [] { return static_cast<TimeEvent*>(new EnvelopeRamp); }, fourCC("ERmp"), 48},
};

// Runs each class through three steps: write the full record, read it into an empty event and
// write it again, then do the same with a buffer that has room for the common part alone.
TEST(EventRecordTest, EveryClassRoundTripsItsRecord) {
    for (const RecordCase& c : kRecordCases) {
        SCOPED_TRACE(c.name);
        auto event = AutoPtr<TimeEvent>::adopt(c.make());
        EXPECT_EQ(event->getType(), c.type);
        EXPECT_TRUE(event->isType(c.type));
        // Stops the test on a mismatch, because the buffers and the index of the first byte behind
        // the record are derived from this size.
        ASSERT_EQ(event->getDataSize(), c.size);

        RecordBuffer full(c.size);
        ASSERT_TRUE(event->getData(full.data()));
        // The common part is read by offset: type at 0, start at 8, tag at 16. The fields of a
        // class begin at 24, so these offsets are fixed for all records.
        EXPECT_EQ(full.field<uint32>(0), c.type);
        EXPECT_EQ(full.field<double>(8), 2.5);
        EXPECT_EQ(full.field<uint32>(16), 77u);
        // For a note this is byte 56 of 64. It still holds the pattern if getData kept to the
        // announced size.
        EXPECT_EQ(full.bytes[c.size], 0xAB) << "nothing beyond the record";

        auto copy = AutoPtr<TimeEvent>::adopt(c.makeEmpty());
        ASSERT_TRUE(copy->setData(full.data()));
        RecordBuffer again(c.size);
        ASSERT_TRUE(copy->getData(again.data()));
        // Compares the whole buffers. A field that getData writes but setData ignores shows up
        // here, since the empty event would write its default instead.
        EXPECT_EQ(std::memcmp(full.bytes, again.bytes, sizeof full.bytes), 0);

        // A caller that knows only the common part gets only that.
        RecordBuffer common(sizeof(TimeEventData));
        ASSERT_TRUE(event->getData(common.data()));
        // From the end of the common part up to byte 63 the pattern must be intact, although the
        // event has more fields to offer.
        for (size_t i = sizeof(TimeEventData); i < sizeof common.bytes; i++)
            ASSERT_EQ(common.bytes[i], 0xAB) << i;
        auto plain = AutoPtr<TimeEvent>::adopt(c.makeEmpty());
        // The bytes behind this header are 0xAB. A setData that ignored the size would read them
        // as pitch, value or length.
        ASSERT_TRUE(plain->setData(common.data()));
        EXPECT_EQ(plain->getTag(), 77u);
        // The flags in the common part carry the note's mute bit. Without this reset the note
        // would write 1 into its mute field where the untouched one writes 0, and the comparison
        // below would fail.
        plain->setFlags(0);  // a note's mute field follows its flags word
        RecordBuffer fresh(c.size);
        RecordBuffer empty(c.size);
        auto untouched = AutoPtr<TimeEvent>::adopt(c.makeEmpty());
        plain->getData(fresh.data());
        untouched->getData(empty.data());
        // Compares from byte 24 on, since the common parts differ by start and tag. For a
        // DataEvent, whose record is 24 bytes long, nothing is left to compare.
        EXPECT_EQ(std::memcmp(fresh.bytes + 24, empty.bytes + 24, c.size - 24), 0) << "class fields not read";
    }
}

TEST(EventRecordTest, NoteFields) {
    NoteEvent note;
    note.setPitch(60);
    note.setID(9);
    note.setLength(1.5);
    note.setVelocity(0.75f);
    NoteEventRecord record;
    // Nothing here sets the header's size, so a new NoteEventRecord has to announce its full
    // extent by itself for the note fields to be filled.
    ASSERT_TRUE(note.getData(reinterpret_cast<TimeEventData*>(&record)));
    EXPECT_EQ(record.pitch, 60u);
    EXPECT_EQ(record.noteId, 9);
    EXPECT_EQ(record.mute, 0u);
    EXPECT_EQ(record.length, 1.5);
    EXPECT_EQ(record.velocity, 0.75f);

    // The mute field: 1 sets the flag, 0 clears it, any other value leaves the flags word's bit.
    struct Case {
        // The flags word is taken first and the mute field decides after it. With {0, kMute} the
        // bit arrives set and is cleared; with {2, kMute} it arrives set and stays, because 2 is
        // neither 0 nor 1.
        uint32 mute, flags;
        bool muted;
    } cases[] = {{1, 0, true}, {0, NoteEvent::kMute, false}, {2, NoteEvent::kMute, true}, {2, 0, false}};
    // One note and one record serve all rows in turn, so each row also has to overrule the mute
    // state left by the row before.
    for (const Case& c : cases) {
        record.mute = c.mute;
        record.header.flags = c.flags;
        // An id of -1 in a record means "no id given". The note keeps its 9 instead of losing the
        // id by which others may know it.
        record.noteId = -1;  // keeps the id
        ASSERT_TRUE(note.setData(reinterpret_cast<TimeEventData*>(&record)));
        EXPECT_EQ(note.isFlag(NoteEvent::kMute), c.muted) << c.mute << "/" << c.flags;
        EXPECT_EQ(note.getID(), 9);
    }
    // A start that is no number is refused.
    record.header.start = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(note.setData(reinterpret_cast<TimeEventData*>(&record)));
}

TEST(EventRecordTest, SymbolWithoutLengthWritesZero) {
    SymbolicControlEvent staccato;
    staccato.symbol = fourCC("stac");
    staccato.length = 2.0;  // a point symbol has none
    // 40 is the full record of a symbol: the common 24 bytes, the symbol at 24 and the length at
    // 32, where a double falls on a multiple of 8.
    RecordBuffer buffer(40);
    ASSERT_TRUE(staccato.getData(buffer.data()));
    EXPECT_EQ(buffer.field<uint32>(24), fourCC("stac"));
    EXPECT_EQ(buffer.field<double>(32), 0.0);
}

}  // namespace

namespace {

// The MIDI form of the musical events, through their query interface.
IMidiEventData* midiOf(TimeEvent& event) {
    void* found = nullptr;
    // A successful query adds a reference, which is given back below. The pointer returned is
    // borrowed and valid as long as the caller holds the event.
    if (event.queryInterface(IMidiEventData::iid, &found) != kResultOk)
        return nullptr;
    // The void pointer holds exactly the interface that was asked for, so it must be cast to that
    // type and not to the event's class.
    auto* midi = static_cast<IMidiEventData*>(found);
    midi->release();  // the event keeps living; the test holds it
    return midi;
}

TEST(EventMidiTest, EventsToMessagesAndBack) {
    // The event to make, whether it has a MIDI form, and the three bytes expected. Where result is
    // false the bytes have to stay 0.
    struct Case {
        const char* name;
        std::function<TimeEvent*()> make;
        bool result;
        uint8 status, data1, data2;
    } cases[] = {
        {"note on", [] {
             // Velocity 1.0 becomes 127, the top of a seven bit value; pitch 60 is 0x3C.
             auto* n = new NoteEvent;
             n->setPitch(60);
             n->setVelocity(1.0f);
             return static_cast<TimeEvent*>(n);
         }, true, 0x90, 0x3C, 0x7F},
        {"muted note: note off", [] {
             // The same note with the mute flag becomes a note off, and its velocity of 1.0 is
             // written as 0.
             auto* n = new NoteEvent;
             n->setPitch(60);
             n->setVelocity(1.0f);
             n->setFlag(NoteEvent::kMute, true);
             return static_cast<TimeEvent*>(n);
         }, true, 0x80, 0x3C, 0x00},
        {"pitch bend", [] {
             // A bend has 14 bits with the low seven in data1: 0.5 becomes 8192, which is 0x40 *
             // 128 + 0x00, the centre position.
             auto* c = new ControlEvent;
             c->setControlType(ControlType::kPitchBend);
             c->setValue(0.5f);
             return static_cast<TimeEvent*>(c);
         }, true, 0xE0, 0x00, 0x40},
        {"program change", [] {
             // A program change has a single data byte, so the value goes into data1 and data2
             // stays 0.
             auto* c = new ControlEvent;
             c->setControlType(ControlType::kProgramChange);
             c->setValue(1.0f);
             return static_cast<TimeEvent*>(c);
         }, true, 0xC0, 0x7F, 0x00},
        {"controller beyond program change", [] {
             auto* c = new ControlEvent;
             // There is no message for this control type, so the conversion reports false.
             c->setControlType(0x83);
             return static_cast<TimeEvent*>(c);
         }, false, 0x00, 0x00, 0x00},
        {"pressure", [] {
             auto* n = new NoteControlEvent;
             n->setPitch(64);
             n->setValue(1.0f);
             return static_cast<TimeEvent*>(n);
         }, true, 0xA0, 0x40, 0x7F},
        {"plain pitch event", [] { return static_cast<TimeEvent*>(new PitchEvent); }, true, 0x00, 0x00, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto event = AutoPtr<TimeEvent>::adopt(c.make());
        event->setStartTime(3.0);
        event->setTag(8);
        IMidiEventData* midi = midiOf(*event);
        ASSERT_NE(midi, nullptr);
        MidiEventRecord message;
        message.extra = 0x55;
        EXPECT_EQ(midi->toMidiMessage(&message), c.result);
        EXPECT_EQ(message.status, c.status);
        EXPECT_EQ(message.data1, c.data1);
        EXPECT_EQ(message.data2, c.data2);
        // Time and tag are filled in for every row, also for the one whose conversion reports
        // false.
        EXPECT_EQ(message.time, 3.0);
        EXPECT_EQ(message.tag, 8u);
        // Without a message there is nothing to read back.
        if (!c.result)
            continue;
        // Back into a fresh event of the class: the same message again.
        auto back = AutoPtr<TimeEvent>::adopt(static_cast<TimeEvent*>(event->getClass()->createObject()));
        ASSERT_TRUE(midiOf(*back)->fromMidiMessage(&message));
        MidiEventRecord again;
        ASSERT_TRUE(midiOf(*back)->toMidiMessage(&again));
        EXPECT_EQ(again.status, message.status);
        EXPECT_EQ(again.data1, message.data1);
        EXPECT_EQ(again.data2, message.data2);
        EXPECT_EQ(back->getStartTime(), 3.0);
    }
}

TEST(EventMidiTest, MessagesIntoEvents) {
    // A note on of velocity 0 is a muted note.
    NoteEvent note;
    note.setID(4);
    MidiEventRecord message;
    // 0x91 is a note on for the second channel: the low four bits are the channel and must not
    // keep the message from being recognised. data2, the velocity, is left at its initial 0.
    message.status = 0x91;
    message.data1 = 62;
    message.time = 1.5;
    ASSERT_TRUE(note.fromMidiMessage(&message));
    EXPECT_TRUE(note.isFlag(NoteEvent::kMute));
    EXPECT_EQ(note.getVelocity(), 0.0f);
    EXPECT_EQ(note.getPitch(), 62u);
    // A MIDI message carries no note id, so the one set before has to survive.
    EXPECT_EQ(note.getID(), 4) << "kept";
    Variant muted;
    ASSERT_TRUE(note.getProperty(muted, "isMuted"));
    EXPECT_EQ(muted.asInt(), 1);

    // Pitch bend at its top is 1.0; a note controller takes only pressure.
    ControlEvent bend;
    message.status = 0xE0;
    // Both bytes at 0x7F give 16383, the largest 14 bit value, and that has to read as exactly
    // 1.0.
    message.data1 = message.data2 = 0x7F;
    ASSERT_TRUE(bend.fromMidiMessage(&message));
    EXPECT_EQ(bend.getControlType(), ControlType::kPitchBend);
    EXPECT_EQ(bend.getValue(), 1.0f);
    NoteControlEvent pressure;
    pressure.setValue(0.25f);
    // The message is still the pitch bend at time 1.5. A refusal must leave the whole event alone,
    // so the status has to be checked before the value or the start is taken over.
    EXPECT_FALSE(pressure.fromMidiMessage(&message));
    EXPECT_EQ(pressure.getValue(), 0.25f);
    EXPECT_EQ(pressure.getStartTime(), 0.0);

    // A data event and back keeps the same data object; another status leaves it.
    auto bytes = adopt(new MidiSysExData);
    DataEvent data;
    data.setDataObject(bytes.get());
    MidiEventRecord sysex;
    ASSERT_TRUE(data.toMidiMessage(&sysex));
    EXPECT_EQ(sysex.status, 0xF0);
    // The pointers are compared: message and events share one data object and do not copy its
    // bytes.
    EXPECT_EQ(sysex.data.get(), bytes.get());
    DataEvent received;
    ASSERT_TRUE(received.fromMidiMessage(&sysex));
    EXPECT_EQ(received.getDataObject(), bytes.get());
    // The pitch bend again. Unlike the note controller, a data event accepts it but keeps the data
    // object it had.
    ASSERT_TRUE(received.fromMidiMessage(&message));
    EXPECT_EQ(received.getDataObject(), bytes.get());
}

}  // namespace
