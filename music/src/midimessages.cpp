/*
 * Converts event records to MIDI messages and back, splits a raw byte stream into messages, and
 * reads and writes their text forms. Values from 0 to 1 are scaled to 7-bit or 14-bit data and
 * back, with clamping on the way out. The stream reader keeps its position and running status
 * between calls, and its first error is final. Descriptions are made by turning a channel message
 * into a record first, so they show the values an event would receive. System exclusive bytes
 * travel in a separate object that the record conversions do not fill.
 */
#include "quorix/music/midimessages.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace Quorix {

DEFINE_CLASS(MidiSysExData, Object)

namespace {

constexpr float kByteValue = 0.007874016f;    // 1 / 127
constexpr float kBendValue = 6.103888e-05f;   // 1 / 16383

// NaN becomes 0 and infinities go to the nearest end. The callers cast the scaled result to int,
// which is undefined for NaN or for values out of range.
float bounded(float value) {
    return std::isnan(value) ? 0.0f : value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
}

// Used both as the least size accepted from a caller and as the size written. Types without a
// case, such as kPlain and kData, consist of the header alone.
uint32 recordSizeOf(uint32 type) {
    switch (type) {
        case EventRecordType::kNote: return sizeof(NoteEventRecord);
        case EventRecordType::kNoteControl: return sizeof(NoteControlEventRecord);
        case EventRecordType::kControl: return sizeof(ControlEventRecord);
        default: return sizeof(EventRecordHeader);
    }
}

// Clears the message and takes time, tag and flags of the record.
void startMessage(MidiEventRecord& message, const EventRecordHeader& header, uint8 status, uint8 data1, uint8 data2) {
    // Clearing comes first so that a reused message does not keep the system exclusive data or the
    // extra byte of its previous use.
    message.clear();
    message.time = header.start;
    message.tag = header.tag;
    message.flags = header.flags;
    message.status = status;
    message.data1 = data1;
    message.data2 = data2;
}

// Copying instead of casting means the source needs no particular alignment. The caller must
// already have checked that sizeof(Record) bytes are there.
template <typename Record>
Record readRecord(const void* record) {
    Record out;
    std::memcpy(&out, record, sizeof out);
    return out;
}

std::string hexByte(uint8 byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", unsigned(byte));
    return text;
}

std::string decimals(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", double(value));
    return text;
}

}  // namespace

void MidiEventRecord::clear() {
    status = data1 = data2 = extra = 0;
    time = 0.0;
    // Drops this message's hold on any system exclusive bytes.
    data = nullptr;
    tag = 0;
    flags = 0;
}

// Rounds to the nearest step: 0.5 gives 63.5 + 0.5 = 64. Values below 0.5 / 127, about 0.0039, end
// up as 0.
uint8 midiByteOfValue(float value) {
    return uint8(int(bounded(value) * 127.0f + 0.5f) & 0x7F);
}

// The high bit is ignored. Byte 64 gives about 0.504, which midiByteOfValue turns back into 64, so
// a 7-bit value survives the round trip.
float midiValueOfByte(uint8 byte) {
    return float(byte & 0x7F) * kByteValue;
}

// A null or short record fails with the message untouched, and so does a note controller of
// another type. An unknown control or record type also fails, but leaves a cleared message with
// status 0 and the time, tag and flags of the record.
bool midiMessageOfRecord(const void* record, uint32 recordSize, MidiEventRecord& message) {
    if (!record || recordSize < sizeof(EventRecordHeader))
        return false;
    const auto header = readRecord<EventRecordHeader>(record);
    // The first check covered just the header, which had to be read to learn the type. This one
    // covers the full record that the cases below copy.
    if (recordSize < recordSizeOf(header.type))
        return false;
    switch (header.type) {
        case EventRecordType::kPlain: startMessage(message, header, 0, 0, 0); return true;
        case EventRecordType::kNote: {
            const auto note = readRecord<NoteEventRecord>(record);
            // A mute of 0 is a note on and 1 is a note off. Other values count as muted only if
            // the header carries kMuteFlag, so mute 2 without the flag still gives 0x90.
            if (note.mute == 1 || (note.mute != 0 && (header.flags & NoteEventRecord::kMuteFlag)))
                startMessage(message, header, 0x80, uint8(note.pitch & 0x7F), 0);
            else
                startMessage(message, header, 0x90, uint8(note.pitch & 0x7F), midiByteOfValue(note.velocity));
            return true;
        }
        case EventRecordType::kNoteControl: {
            const auto control = readRecord<NoteControlEventRecord>(record);
            // Polyphonic pressure stands for controller type 0; the other types have no message
            // here.
            if (control.controlType != 0)
                return false;
            startMessage(message, header, 0xA0, uint8(control.pitch & 0x7F), midiByteOfValue(control.value));
            return true;
        }
        case EventRecordType::kControl: {
            const auto control = readRecord<ControlEventRecord>(record);
            // Types below 0x80 are used directly as the controller number, so type 7 becomes data
            // byte 7.
            if (control.controlType < 0x80) {
                startMessage(message, header, 0xB0, uint8(control.controlType & 0x7F), midiByteOfValue(control.value));
            } else if (control.controlType == ControlType::kPitchBend) {
                // Pitch bend has 14 bits, sent low seven first. A value of 0.5 gives 8191.5 + 0.5
                // = 8192, hence data bytes 0 and 64, the centre position.
                const int v = int(bounded(control.value) * 16383.0f + 0.5f) & 0x3FFF;
                startMessage(message, header, 0xE0, uint8(v & 0x7F), uint8(v >> 7));
            } else if (control.controlType == ControlType::kChannelPressure) {
                // Channel pressure and program change have a single data byte, so the value goes
                // into data1 and data2 stays 0.
                startMessage(message, header, 0xD0, midiByteOfValue(control.value), 0);
            } else if (control.controlType == ControlType::kProgramChange) {
                startMessage(message, header, 0xC0, midiByteOfValue(control.value), 0);
            } else {
                startMessage(message, header, 0, 0, 0);
                return false;
            }
            return true;
        }
        // The status alone is set. DataEvent::toMidiMessage attaches the bytes afterwards.
        case EventRecordType::kData: startMessage(message, header, 0xF0, 0, 0); return true;
        default: startMessage(message, header, 0, 0, 0); return false;
    }
}

// The requested type, not the message, decides the layout written. The channel in the low four
// status bits is dropped, and a failure leaves the record unwritten.
bool recordOfMidiMessage(const MidiEventRecord& message, uint32 type, void* record, uint32 recordSize) {
    if (!record || recordSize < recordSizeOf(type))
        return false;
    EventRecordHeader header;
    header.type = type;
    header.size = recordSizeOf(type);
    header.start = message.time;
    header.tag = message.tag;
    header.flags = message.flags;
    const uint8 kind = message.status & 0xF0;
    const uint8 data1 = message.data1 & 0x7F;
    const uint8 data2 = message.data2 & 0x7F;
    switch (type) {
        case EventRecordType::kNote: {
            NoteEventRecord note;
            note.header = header;
            // A message of another kind assigns none of these fields, yet the call still succeeds.
            if (kind == 0x80 || kind == 0x90) {
                note.pitch = data1;
                // MIDI treats a note on with velocity 0 as a note off, so 0x90 60 0 gives pitch
                // 60, velocity 0 and mute 1.
                const bool on = kind == 0x90 && data2 != 0;
                note.velocity = on ? midiValueOfByte(data2) : 0.0f;
                note.mute = on ? 0 : 1;
            }
            std::memcpy(record, &note, sizeof note);
            return true;
        }
        case EventRecordType::kNoteControl: {
            // Stricter than the note and control cases: a message of another kind is refused here.
            if (kind != 0xA0)
                return false;
            NoteControlEventRecord control;
            control.header = header;
            control.pitch = data1;
            control.value = midiValueOfByte(data2);
            std::memcpy(record, &control, sizeof control);
            return true;
        }
        case EventRecordType::kControl: {
            ControlEventRecord control;
            control.header = header;
            switch (kind) {
                case 0xB0: control.controlType = data1, control.value = midiValueOfByte(data2); break;
                // The program number is stored as a fraction: program 5 becomes 5 / 127, about
                // 0.039, and converts back to 5.
                case 0xC0: control.controlType = ControlType::kProgramChange, control.value = midiValueOfByte(data1); break;
                case 0xD0: control.controlType = ControlType::kChannelPressure, control.value = midiValueOfByte(data1); break;
                case 0xE0:
                    control.controlType = ControlType::kPitchBend;
                    // Joins the two halves again: data bytes 0 and 64 give 8192, about 0.50003
                    // after scaling.
                    control.value = float((uint32(data2) << 7) | data1) * kBendValue;
                    break;
                default: control.controlType = ControlType::kUnknown, control.value = 0.0f; break;
            }
            std::memcpy(record, &control, sizeof control);
            return true;
        }
        default: std::memcpy(record, &header, sizeof header); return true;
    }
}

uint32 eventRecordTypeOfMessage(uint8 status) {
    switch (status & 0xF0) {
        case 0x80:
        case 0x90: return EventRecordType::kNote;
        case 0xA0: return EventRecordType::kNoteControl;
        case 0xB0:
        case 0xC0:
        case 0xD0:
        case 0xE0: return EventRecordType::kControl;
        // The full status is compared because 0xF0 to 0xFF share their upper half. Data bytes
        // below 0x80 also end up as kPlain.
        default: return status == 0xF0 ? EventRecordType::kData : EventRecordType::kPlain;
    }
}

// Counts the status byte itself. The result is 0 for a data byte, which starts no message, and for
// system exclusive, whose length is known only from its end byte.
int32 midiMessageLength(uint8 status) {
    if (status < 0x80 || status == 0xF0)
        return 0;
    switch (status & 0xF0) {
        case 0xC0:
        case 0xD0: return 2;
        case 0xF0: return status == 0xF2 ? 3 : status == 0xF1 || status == 0xF3 ? 2 : 1;
        default: return 3;
    }
}

//------------------------------------------------------------------------------------------
// MidiStreamReader
//------------------------------------------------------------------------------------------

bool MidiStreamReader::fail(const std::string& reason) {
    error = reason;
    return false;
}

// False means either the end of the bytes or a failure; error tells which. On failure the position
// stays at the start of the offending message, and later calls keep returning false.
bool MidiStreamReader::next(MidiEventRecord& message) {
    if (!error.empty() || position >= size)
        return false;
    const size_t begin = position;
    const uint8 first = bytes[position];
    message.clear();
    if (first == 0xF0) {
        auto sysex = adopt(new MidiSysExData);
        // The stored bytes include both the leading 0xF0 and the closing 0xF7.
        sysex->bytes.push_back(first);
        for (size_t i = position + 1; i < size; i++) {
            const uint8 byte = bytes[i];
            // Such bytes are left out of the data and not reported as messages: F0 43 F8 10 F7 is
            // stored as F0 43 10 F7.
            if (byte >= 0xF8)
                continue;  // real-time bytes may come between
            sysex->bytes.push_back(byte);
            if (byte == 0xF7) {
                position = i + 1;
                // A data byte that follows system exclusive therefore needs a new status byte
                // before it.
                runningStatus = 0;
                message.status = 0xF0;
                message.data = std::move(sysex);
                return true;
            }
            if (byte >= 0x80)
                return fail(std::string("status byte ") + hexByte(byte) + " at " + std::to_string(i) +
                            " inside the system exclusive message that begins at " + std::to_string(begin));
        }
        return fail(std::string("the system exclusive message that begins at ") + std::to_string(begin) + " has no end byte 0xF7");
    }
    uint8 status = first;
    size_t dataAt = position + 1;
    // Under running status the first byte is already data, so reading starts at it. In 90 3C 64 40
    // 00 the second message begins at index 3, takes 40 00 with status 0x90 and leaves the
    // position at 5.
    if (first < 0x80) {
        if (runningStatus == 0)
            return fail(std::string("data byte ") + hexByte(first) + " at " + std::to_string(begin) + " follows no status byte");
        status = runningStatus;
        dataAt = position;
    } else if (first == 0xF7) {
        return fail(std::string("end of exclusive ") + hexByte(first) + " at " + std::to_string(begin) + " without its beginning 0xF0");
    } else if (first < 0xF0) {
        // Channel statuses are remembered for the messages that follow. Real-time bytes from 0xF8
        // up match no branch, so they leave the running status as it is.
        runningStatus = first;
    } else if (first < 0xF8) {
        runningStatus = 0;  // system common messages end a running status
    }
    // The status cannot be 0xF0 or below 0x80 at this point, so the length is at least 1 and the
    // count lies between 0 and 2.
    const int32 dataCount = midiMessageLength(status) - 1;
    uint8 data[2] = {0, 0};
    for (int32 i = 0; i < dataCount; i++) {
        const size_t at = dataAt + size_t(i);
        if (at >= size)
            return fail(std::string("message ") + hexByte(status) + " at " + std::to_string(begin) + " ends after " +
                        std::to_string(i) + " of its " + std::to_string(dataCount) + " data bytes");
        if (bytes[at] >= 0x80)
            return fail(std::string("status byte ") + hexByte(bytes[at]) + " at " + std::to_string(at) + " where a data byte of " +
                        hexByte(status) + " belongs");
        data[i] = bytes[at];
    }
    // Moved only after the data bytes have passed their checks.
    position = dataAt + size_t(dataCount);
    message.status = status;
    message.data1 = data[0];
    message.data2 = data[1];
    return true;
}

//------------------------------------------------------------------------------------------
// Texts
//------------------------------------------------------------------------------------------

bool readHexBytes(const std::string& text, std::vector<uint8>& bytes, std::string& reason) {
    bytes.clear();
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t' || text[i] == ',') {
            i++;
            continue;
        }
        size_t end = text.find_first_of(" \t,", i);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(i, end - i);
        i = end;
        const std::string shown = word;
        // A bare "0x" keeps its prefix because of the size test, and is then refused for its x
        // rather than accepted as no bytes.
        if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X'))
            word = word.substr(2);
        if (word.size() % 2 != 0) {
            reason = std::string("\"") + shown + "\" is not a whole number of hexadecimal bytes";
            return false;
        }
        for (size_t k = 0; k < word.size(); k += 2) {
            int value = 0;
            for (size_t d = k; d < k + 2; d++) {
                const char c = word[d];
                const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
                if (digit < 0) {
                    reason = std::string("\"") + shown + "\" is not hexadecimal";
                    return false;
                }
                value = value * 16 + digit;
            }
            bytes.push_back(uint8(value));
        }
    }
    // Reached for empty text and for text made of separators alone.
    if (bytes.empty()) {
        reason = "no bytes";
        return false;
    }
    return true;
}

std::string describeMidiMessage(const MidiEventRecord& message) {
    const uint8 kind = message.status & 0xF0;
    // Channels are stored from 0 but shown from 1, so status 0x9F reads as channel 16.
    const std::string channel = std::string(", channel ") + std::to_string((message.status & 0x0F) + 1) + ": ";
    switch (kind) {
        case 0x80:
        case 0x90: {
            NoteEventRecord note;
            // The result can be ignored: the buffer has the full size and the message kind fits
            // the requested type. The same holds for the two conversions below.
            recordOfMidiMessage(message, EventRecordType::kNote, &note, sizeof note);
            return std::string(kind == 0x90 ? "note on" : "note off") + channel + "note pitch " +
                   std::to_string(note.pitch) + (note.mute ? ", muted" : std::string(", velocity ") + decimals(note.velocity));
        }
        case 0xA0: {
            NoteControlEventRecord control;
            recordOfMidiMessage(message, EventRecordType::kNoteControl, &control, sizeof control);
            return std::string("polyphonic pressure") + channel + "note controller pitch " + std::to_string(control.pitch) +
                   ", pressure " + decimals(control.value);
        }
        case 0xB0:
        case 0xC0:
        case 0xD0:
        case 0xE0: {
            ControlEventRecord control;
            recordOfMidiMessage(message, EventRecordType::kControl, &control, sizeof control);
            const char* name = kind == 0xB0 ? "control change" : kind == 0xC0 ? "program change"
                             : kind == 0xD0 ? "channel pressure" : "pitch bend";
            const std::string type = kind == 0xB0 ? std::string("controller ") + std::to_string(control.controlType)
                                   : kind == 0xC0 ? "program" : kind == 0xD0 ? "channel pressure" : "pitch bend";
            return name + channel + type + ", value " + decimals(control.value);
        }
        default: break;
    }
    if (message.status == 0xF0) {
        const auto* sysex = dynamic_cast<const MidiSysExData*>(message.data.get());
        return std::string("system exclusive: data event of ") + std::to_string(sysex ? sysex->bytes.size() : 0) + " bytes";
    }
    // Indexed by the low four bits of the status, so 0xF2 finds "song position".
    static const char* const kSystem[16] = {
        "system exclusive", "time code quarter frame", "song position", "song select", "undefined 0xF4",
        "undefined 0xF5", "tune request", "end of exclusive", "timing clock", "undefined 0xF9", "start",
        "continue", "stop", "undefined 0xFD", "active sensing", "system reset"};
    std::string text = kSystem[message.status & 0x0F];
    const int32 length = midiMessageLength(message.status);
    // Three-byte messages carry a 14-bit number, low half first: F2 10 02 is shown as 2 * 128 + 16
    // = 272.
    if (length > 1)
        text += std::string(" ") + std::to_string(length == 3 ? (message.data2 << 7) | message.data1 : message.data1);
    return text + " (no event)";
}

}  // namespace Quorix
