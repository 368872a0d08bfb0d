// MIDI byte streams: any bytes split into messages without harm, each message taking the bytes
// after the last, and reading either reaches the end or stops with a reason. Every channel
// message turns into the record of its event and back into the same bytes (a note off and a
// note on of velocity 0 both come back as a note off of velocity 0), and a system exclusive
// message holds its bytes from 0xF0 to 0xF7. The event of each message's record takes the
// message and gives the same message back (a system exclusive one with the same bytes).
#include "fuzz_support.h"

#include "quorix/music/midimessages.h"
#include "quorix/music/musicalevents.h"

using namespace Quorix;
using namespace Quorix::Fuzz;

namespace {

AutoPtr<Event> eventOfRecordType(uint32 type) {
    switch (type) {
        case EventRecordType::kNote: return AutoPtr<Event>::adopt(new NoteEvent);
        case EventRecordType::kNoteControl: return AutoPtr<Event>::adopt(new NoteControlEvent);
        case EventRecordType::kControl: return AutoPtr<Event>::adopt(new ControlEvent);
        case EventRecordType::kData: return AutoPtr<Event>::adopt(new DataEvent);
        default: return AutoPtr<Event>::adopt(new Event);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    MidiStreamReader reader(data, size);
    MidiEventRecord message;
    size_t last = 0;
    while (reader.next(message)) {
        FUZZ_CHECK(reader.getPosition() > last && reader.getPosition() <= size, "the reader moves on: " + escaped(bytes));
        last = reader.getPosition();
        FUZZ_CHECK(message.data1 < 0x80 && message.data2 < 0x80, "data bytes have 7 bits: " + escaped(bytes));
        FUZZ_CHECK(!describeMidiMessage(message).empty(), "every message is described");
        const uint8 kind = message.status & 0xF0;
        if (auto event = eventOfRecordType(eventRecordTypeOfMessage(message.status)); message.status >= 0x80) {
            const bool taken = event->fromMidiMessage(&message);
            MidiEventRecord fromEvent;
            if (taken && event->toMidiMessage(&fromEvent) && message.status >= 0xA0 && message.status != 0xF0 &&
                fromEvent.status != 0) {
                FUZZ_CHECK(fromEvent.status == (message.status & 0xF0) && fromEvent.data1 == message.data1 &&
                               fromEvent.data2 == message.data2,
                           describeMidiMessage(message) + " through its event comes back as " +
                               describeMidiMessage(fromEvent) + " in " + escaped(bytes));
            }
            if (message.status == 0xF0)
                FUZZ_CHECK(taken && event->toMidiMessage(&fromEvent) && fromEvent.data.get() == message.data.get(),
                           "a data event keeps the system exclusive bytes: " + escaped(bytes));
        }
        if (message.status == 0xF0) {
            const auto* sysex = dynamic_cast<const MidiSysExData*>(message.data.get());
            FUZZ_CHECK(sysex && sysex->bytes.size() >= 2 && sysex->bytes.front() == 0xF0 && sysex->bytes.back() == 0xF7,
                       "system exclusive bytes: " + escaped(bytes));
            continue;
        }
        if (kind < 0x80 || kind == 0xF0)
            continue;
        const uint32 type = eventRecordTypeOfMessage(message.status);
        uint8 record[64] = {};
        FUZZ_CHECK(recordOfMidiMessage(message, type, record, sizeof record), "a channel message gives its record");
        MidiEventRecord back;
        FUZZ_CHECK(midiMessageOfRecord(record, sizeof record, back), "its record gives a message");
        const bool noteOff = kind == 0x80 || (kind == 0x90 && message.data2 == 0);
        const uint8 status = noteOff ? 0x80 : kind;
        const uint8 data2 = noteOff ? 0 : message.data2;
        FUZZ_CHECK(back.status == status && back.data1 == message.data1 && back.data2 == data2,
                   describeMidiMessage(message) + " comes back as " + describeMidiMessage(back) + " in " + escaped(bytes));
    }
    if (reader.getError().empty())
        FUZZ_CHECK(reader.getPosition() == size, "without a reason reading ends at the end: " + escaped(bytes));
    return 0;
}
