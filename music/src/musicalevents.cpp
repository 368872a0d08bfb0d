/*
 * Stores musical events as attributes or JSON, exchanges them with plain data records and MIDI
 * messages, and keeps notes in order within a sequence. Each load or save runs the base class
 * first and stops if that fails; optional values are mostly left out when they are zero. MIDI
 * conversion passes through the data record: getData fills a buffer that becomes a message, and an
 * incoming message becomes a record for setData. A sequence sorts by start time, then pitch, and
 * takes an event's ID only after inserting it.
 */
#include "quorix/music/musicalevents.h"

#include <algorithm>
#include <cmath>

#include "eventrecords.h"
#include "quorix/music/midimessages.h"
#include "quorix/music/timevaluereader.h"
#include "quorix/object/attributequeue.h"
#include "quorix/object/storage.h"
#include "quorix/storage/outputstorage.h"

namespace Quorix {

DEFINE_CLASS(Event, TimeEvent)
DEFINE_CLASS(PitchEvent, Event)
DEFINE_CLASS(NoteEvent, PitchEvent)
DEFINE_CLASS(NoteControlEvent, PitchEvent)
DEFINE_CLASS(DataEvent, Event)
DEFINE_CLASS(ControlEvent, Event)
DEFINE_CLASS(SoundVariationEvent, TimeEvent)
DEFINE_CLASS(NoteGroupEvent, TimeEvent)
DEFINE_CLASS(NoteSequence, TimeEventWithIDList)

namespace {

constexpr uint32 kMaxPitch = 127;

// A stored number that must be finite when present: false when it is present and is none.
bool readStoredNumber(const Attributes& attributes, const char* name, double& out) {
    // An absent attribute leaves out unchanged, so whatever the caller put there acts as the
    // default.
    if (!attributes.lookup(name))
        return true;
    return TimeValueReader(attributes).getNumber(name, out);
}

}  // namespace

// PitchEvent

bool PitchEvent::equals(const Object& other) const {
    // Pitch and start alone decide. A note and a note controller can be equal, and differences in
    // length or velocity do not count.
    const auto* event = dynamic_cast<const PitchEvent*>(&other);
    return event && event->pitch == pitch && !(event->start < start) && !(start < event->start);
}

bool PitchEvent::load(const Storage& storage) {
    if (!Event::load(storage))
        return false;
    const Attributes& attributes = *storage.getAttributes();
    const TimeValueReader reader(attributes);
    int64 value = 0;
    // A missing pitch is read as 0, but one that is present and not an integer fails the load.
    if (attributes.lookup("pitch") && !reader.getInteger("pitch", value))
        return false;
    // Checked before the cast to unsigned, where -1 would turn into 4294967295.
    if (value < 0 || value > kMaxPitch)
        return false;
    pitch = uint32(value);
    // The result is ignored because the ID is optional; save leaves it out when it is 0.
    reader.getInteger("noteId", noteId);
    return true;
}

bool PitchEvent::save(const Storage& storage) const {
    if (!Event::save(storage))
        return false;
    Attributes& attributes = *storage.getAttributes();
    attributes.setInt("pitch", pitch);
    if (noteId != 0)
        attributes.setInt("noteId", noteId);
    return true;
}

bool PitchEvent::save(const OutputStorage& storage) const {
    if (!Event::save(storage))
        return false;
    IJsonHandler& writer = *storage.getWriter();
    // The results are joined with &=, which does not short-circuit. A failed write is reported at
    // the end, but the values after it are still attempted.
    bool written = writer.setValue("pitch", Variant(int64(pitch)));
    if (noteId != 0)
        written &= writer.setValue("noteId", Variant(int64(noteId)));
    return written;
}

bool PitchEvent::getProperty(Variant& value, const CString& name) {
    if (name == CString("pitch")) {
        value = Variant(int64(pitch));
        return true;
    }
    return Event::getProperty(value, name);
}

// NoteEvent

NoteEvent::NoteEvent(const NoteEvent& other)
    : PitchEvent(other),
      length(other.length),
      velocity(other.velocity),
      layer(other.layer),
      quantizeStart(other.quantizeStart),
      quantizeLength(other.quantizeLength),
      quantizeVelocity(other.quantizeVelocity),
      pitchOffset(other.pitchOffset),
      symbolCount(other.symbolCount) {
    // Copies just the entries in use. symbolCount is already set by the initialiser list, and
    // entries beyond it carry no meaning.
    std::copy(other.symbols, other.symbols + symbolCount, symbols);
}

// Keeps the codes unique and in the order they were added. False means that the array is full or
// the code is already there, and nothing changes.
bool NoteEvent::addSymbol(int32 code) {
    if (symbolCount >= kMaxSymbols || std::find(symbols, symbols + symbolCount, code) != symbols + symbolCount)
        return false;
    symbols[symbolCount++] = code;
    return true;
}

bool NoteEvent::load(const Storage& storage) {
    if (!PitchEvent::load(storage))
        return false;
    const Attributes& attributes = *storage.getAttributes();
    const TimeValueReader reader(attributes);
    double stored = 0.0;
    if (!readStoredNumber(attributes, "length", stored))
        return false;
    // A missing length counts as 0 and is then raised to the minimum, so a loaded note is never
    // shorter than kMinLength.
    length = std::max(stored, kMinLength);
    double number = 0.0;
    if (!readStoredNumber(attributes, "velocity", number))
        return false;
    velocity = float(number);
    int64 flag = 0;
    // The flag is assigned in both directions, so loading into a used event also clears it.
    // Missing, unreadable and zero values all mean not muted.
    setFlag(kMute, reader.getInteger("mute", flag) && flag != 0);
    flag = 0;
    setFlag(kKeySwitch, reader.getInteger("keySwitch", flag) && flag != 0);
    layer = 0;
    reader.getInteger("layer", layer);
    // Unlike the layer, which is reset first, absent quantize values leave what the event already
    // holds.
    if (!readStoredNumber(attributes, "quantize.start", quantizeStart) ||
        !readStoredNumber(attributes, "quantize.length", quantizeLength))
        return false;
    // Goes through a double because the member is a float; starting from the member keeps it when
    // nothing is stored.
    number = quantizeVelocity;
    if (!readStoredNumber(attributes, "quantize.velocity", number))
        return false;
    quantizeVelocity = float(number);
    reader.getInteger("pitchOffset", pitchOffset);

    // Ints as they are, doubles cut, anything else 0; repeated codes and those past the
    // eighth are dropped. The queue is read as it comes, whatever its length.
    symbolCount = 0;
    auto* queue = nativeCast<AttributeQueue>(attributes.getObject("symbols"));
    // Without a queue the count is 0 and the note ends up with no symbols.
    for (int32 i = 0, count = queue ? queue->count() : 0; i < count; i++) {
        double code = 0.0;
        if (!TimeValueReader::toNumber(queue->valueAt(i), code))
            code = 0.0;
        // Clamping has to come before the cast, since converting a double outside the int64 range
        // is undefined. A stored 2.9 becomes 2 and 3e9 becomes 2147483647. The result of addSymbol
        // is ignored, which is how repeats and surplus codes get dropped.
        addSymbol(TimeValueReader::saturate32(int64(std::clamp(code, -2147483648.0, 2147483647.0))));
    }
    return true;
}

bool NoteEvent::save(const Storage& storage) const {
    // An infinite or NaN length cannot be stored, as load accepts finite numbers only. The
    // attributes of the base class have already been written when this check fails.
    if (!PitchEvent::save(storage) || !std::isfinite(length))
        return false;
    Attributes& attributes = *storage.getAttributes();
    if (length != 0.0)
        attributes.setFloat("length", length);
    attributes.setFloat("velocity", velocity);
    if (isFlag(kMute))
        attributes.setInt("mute", 1);
    if (isFlag(kKeySwitch))
        attributes.setInt("keySwitch", 1);
    if (layer != 0)
        attributes.setInt("layer", layer);
    if (quantizeStart != 0.0)
        attributes.setFloat("quantize.start", quantizeStart);
    if (quantizeLength != 0.0)
        attributes.setFloat("quantize.length", quantizeLength);
    if (quantizeVelocity != 0.f)
        attributes.setFloat("quantize.velocity", quantizeVelocity);
    if (pitchOffset != 0)
        attributes.setInt("pitchOffset", pitchOffset);
    // Appends one entry per code to the queue that load walks through. With no symbols the
    // attribute is not created.
    for (int32 i = 0; i < symbolCount; i++)
        attributes.queueAttribute("symbols", Variant(int64(symbols[i])));
    return true;
}

bool NoteEvent::getProperty(Variant& value, const CString& name) {
    // Property names differ from the stored names: "startQuantize" here is "quantize.start" in
    // storage. Names not handled here go on to PitchEvent.
    if (name == CString("velocity"))
        value = Variant(double(velocity));
    else if (name == CString("isMuted"))
        value = Variant(int64(isFlag(kMute) ? 1 : 0));
    else if (name == CString("startQuantize"))
        value = Variant(quantizeStart);
    else if (name == CString("lengthQuantize"))
        value = Variant(quantizeLength);
    else if (name == CString("velocityQuantize"))
        value = Variant(double(quantizeVelocity));
    else
        return PitchEvent::getProperty(value, name);
    return true;
}

// NoteControlEvent

bool NoteControlEvent::load(const Storage& storage) {
    if (!PitchEvent::load(storage))
        return false;
    const Attributes& attributes = *storage.getAttributes();
    int64 type = 0;
    TimeValueReader(attributes).getInteger("type", type);
    // Out-of-range types are pulled to the nearest end instead of failing, so 7 becomes 2 and -1
    // becomes 0.
    noteControlType = uint32(std::clamp<int64>(type, 0, 2));
    double number = 0.0;
    if (!readStoredNumber(attributes, "value", number))
        return false;
    value = float(number);
    return true;
}

bool NoteControlEvent::save(const Storage& storage) const {
    if (!PitchEvent::save(storage))
        return false;
    Attributes& attributes = *storage.getAttributes();
    attributes.setInt("type", noteControlType);
    attributes.setFloat("value", value);
    return true;
}

bool NoteEvent::save(const OutputStorage& storage) const {
    // The length is tested before the base class runs, so a note refused for it has written
    // nothing.
    if (!std::isfinite(length) || !PitchEvent::save(storage))
        return false;
    IJsonHandler& writer = *storage.getWriter();
    bool written = true;
    if (length != 0.0)
        written &= writer.setValue("length", Variant(length));
    written &= writer.setValue("velocity", Variant(double(velocity)));
    if (isFlag(kMute))
        written &= writer.setValue("mute", Variant(int64(1)));
    if (isFlag(kKeySwitch))
        written &= writer.setValue("keySwitch", Variant(int64(1)));
    if (layer != 0)
        written &= writer.setValue("layer", Variant(int64(layer)));
    if (quantizeStart != 0.0)
        written &= writer.setValue("quantize.start", Variant(quantizeStart));
    if (quantizeLength != 0.0)
        written &= writer.setValue("quantize.length", Variant(quantizeLength));
    if (quantizeVelocity != 0.f)
        written &= writer.setValue("quantize.velocity", Variant(double(quantizeVelocity)));
    if (pitchOffset != 0)
        written &= writer.setValue("pitchOffset", Variant(int64(pitchOffset)));
    // beginArray and endArray must stay paired under the same name. As in the attribute form, a
    // note without symbols writes no array.
    if (symbolCount > 0) {
        static const String& symbolsName = GetConstantString("symbols");
        written &= writer.beginArray(symbolsName);
        for (int32 i = 0; i < symbolCount; i++)
            written &= writer.setValue(String(), Variant(int64(symbols[i])));
        written &= writer.endArray(symbolsName);
    }
    return written;
}

bool NoteControlEvent::save(const OutputStorage& storage) const {
    if (!PitchEvent::save(storage))
        return false;
    IJsonHandler& writer = *storage.getWriter();
    bool written = writer.setValue("type", Variant(int64(noteControlType)));
    written &= writer.setValue("value", Variant(double(value)));
    return written;
}

bool NoteControlEvent::getProperty(Variant& out, const CString& name) {
    // The parameter is called out because value is a member here; swapping the two would overwrite
    // the controller's own value.
    if (name == CString("noteControlType"))
        out = Variant(int64(noteControlType));
    else if (name == CString("value"))
        out = Variant(double(value));
    else
        return PitchEvent::getProperty(out, name);
    return true;
}

// SoundVariationEvent

bool SoundVariationEvent::load(const Storage& storage) {
    if (!TimeEvent::load(storage))
        return false;
    const Attributes& attributes = *storage.getAttributes();
    const TimeValueReader reader(attributes);
    reader.getInteger("variation", variation);
    int64 flag = 0;
    setFlag(kMomentary, reader.getInteger("momentary", flag) && flag != 0);
    // Reset first, because save leaves out the length in several cases and a used event would
    // otherwise keep its old one.
    length = 0.0;
    return readStoredNumber(attributes, "length", length);
}

bool SoundVariationEvent::save(const Storage& storage) const {
    if (!TimeEvent::save(storage))
        return false;
    Attributes& attributes = *storage.getAttributes();
    attributes.setInt("variation", variation);
    // The length is stored for momentary variations only. Any other variation comes back with
    // length 0 after a round trip.
    if (isFlag(kMomentary)) {
        attributes.setInt("momentary", 1);
        // A length that is zero, negative, infinite or NaN is skipped without failing the save,
        // unlike in NoteEvent.
        if (length > 0.0 && std::isfinite(length))
            attributes.setFloat("length", length);
    }
    return true;
}

bool SoundVariationEvent::save(const OutputStorage& storage) const {
    if (!TimeEvent::save(storage))
        return false;
    IJsonHandler& writer = *storage.getWriter();
    bool written = writer.setValue("variation", Variant(int64(variation)));
    if (isFlag(kMomentary)) {
        written &= writer.setValue("momentary", Variant(int64(1)));
        if (length > 0.0 && std::isfinite(length))
            written &= writer.setValue("length", Variant(length));
    }
    return written;
}

// NoteGroupEvent

bool NoteGroupEvent::load(const Storage& storage) {
    if (!TimeEvent::load(storage))
        return false;
    // Save omits group 0, so a missing attribute has to read as 0 even on a used event.
    group = 0;
    TimeValueReader(*storage.getAttributes()).getInteger("group", group);
    return true;
}

bool NoteGroupEvent::save(const Storage& storage) const {
    if (!TimeEvent::save(storage))
        return false;
    if (group != 0)
        storage.getAttributes()->setInt("group", group);
    return true;
}

bool NoteGroupEvent::save(const OutputStorage& storage) const {
    if (!TimeEvent::save(storage))
        return false;
    // For group 0 the right side is not evaluated: nothing is written and the save succeeds.
    return group == 0 || storage.getWriter()->setValue("group", Variant(int64(group)));
}

bool NoteGroupEvent::getProperty(Variant& value, const CString& name) {
    if (name == CString("noteGroup")) {
        value = Variant(int64(group));
        return true;
    }
    return TimeEvent::getProperty(value, name);
}

// MIDI messages

tresult Event::queryInterface(const UID& iid, void** object) {
    // Answers for IMidiEventData here; other interfaces are left to TimeEvent.
    QUORIX_QUERY_INTERFACE(iid, object, IMidiEventData)
    return TimeEvent::queryInterface(iid, object);
}

bool Event::toMidiMessage(MidiEventRecord* message) {
    // The buffer is cast to TimeEventData, hence the alignment, and starts zeroed so that fields
    // left unset have defined values. An event whose record is larger than a note record is
    // refused below instead of overrunning it.
    alignas(8) uint8 record[sizeof(NoteEventRecord)] = {};
    const uint32 size = getDataSize();
    if (!message || size > sizeof record)
        return false;
    auto* data = reinterpret_cast<TimeEventData*>(record);
    // Set before the call because getData receives just the pointer and could not otherwise learn
    // the size of the record.
    data->size = size;
    return getData(data) && midiMessageOfRecord(record, size, *message);
}

bool Event::fromMidiMessage(const MidiEventRecord* message) {
    alignas(8) uint8 record[sizeof(NoteEventRecord)] = {};
    const uint32 size = getDataSize();
    // The order of the conditions matters: setData runs only once the conversion has succeeded, so
    // a refused message leaves the event unchanged. For a note, 0x90 60 100 arrives as pitch 60,
    // velocity about 0.787 and mute 0.
    return message && size <= sizeof record && recordOfMidiMessage(*message, getType(), record, size) &&
           setData(reinterpret_cast<const TimeEventData*>(record));
}

bool DataEvent::toMidiMessage(MidiEventRecord* message) {
    if (!Event::toMidiMessage(message))
        return false;
    // Must follow the base call, which clears the message and with it the data pointer. The
    // message then refers to the same data object as the event.
    message->data = data;
    return true;
}

bool DataEvent::fromMidiMessage(const MidiEventRecord* message) {
    if (!Event::fromMidiMessage(message))
        return false;
    // Other messages are accepted too, but they pass on just the header values and the event keeps
    // its present bytes.
    if (message->status == 0xF0)
        data = message->data;
    return true;
}

// Data records

uint32 NoteEvent::getType() {
    return EventRecordType::kNote;
}

uint32 NoteEvent::getDataSize() {
    return sizeof(NoteEventRecord);
}

// The base class fills the common part first. The record is then read, completed and written back
// as a whole, which preserves that part. If the read is refused, the call still succeeds with the
// base values alone.
bool NoteEvent::getData(TimeEventData* data) {
    if (!PitchEvent::getData(data))
        return false;
    NoteEventRecord record;
    if (!EventRecords::read(data, record))
        return true;
    record.pitch = pitch;
    record.noteId = noteId;
    record.mute = isFlag(kMute) ? 1 : 0;
    record.length = length;
    record.velocity = velocity;
    EventRecords::write(data, record);
    return true;
}

bool NoteEvent::setData(const TimeEventData* data) {
    if (!PitchEvent::setData(data))
        return false;
    NoteEventRecord record;
    if (!EventRecords::read(data, record))
        return true;
    // Values other than 0 and 1 leave the present mute state alone.
    if (record.mute == 0 || record.mute == 1)
        setFlag(kMute, record.mute == 1);
    length = record.length;
    pitch = record.pitch;
    velocity = record.velocity;
    // An ID of -1 means that the record brings none, so the event keeps its own.
    if (record.noteId != -1)
        setID(record.noteId);
    return true;
}

uint32 NoteControlEvent::getType() {
    return EventRecordType::kNoteControl;
}

uint32 NoteControlEvent::getDataSize() {
    return sizeof(NoteControlEventRecord);
}

bool NoteControlEvent::getData(TimeEventData* data) {
    if (!PitchEvent::getData(data))
        return false;
    NoteControlEventRecord record;
    if (!EventRecords::read(data, record))
        return true;
    record.pitch = pitch;
    record.noteId = noteId;
    // midiMessageOfRecord accepts type 0 alone, so events with another type have a record but no
    // MIDI message.
    record.controlType = noteControlType;
    record.value = value;
    EventRecords::write(data, record);
    return true;
}

// Follows the same pattern as NoteEvent::setData: base values first, then the record's own fields
// if it can be read, and success either way.
bool NoteControlEvent::setData(const TimeEventData* data) {
    if (!PitchEvent::setData(data))
        return false;
    NoteControlEventRecord record;
    if (!EventRecords::read(data, record))
        return true;
    pitch = record.pitch;
    noteControlType = record.controlType;
    value = record.value;
    if (record.noteId != -1)
        setID(record.noteId);
    return true;
}

uint32 DataEvent::getType() {
    return EventRecordType::kData;
}

uint32 ControlEvent::getType() {
    return EventRecordType::kControl;
}

uint32 ControlEvent::getDataSize() {
    return sizeof(ControlEventRecord);
}

// Reads the record back after the base call so that writing it does not lose the header values set
// there.
bool ControlEvent::getData(TimeEventData* data) {
    if (!Event::getData(data))
        return false;
    ControlEventRecord record;
    if (!EventRecords::read(data, record))
        return true;
    // This type selects the MIDI message later: below 0x80 it is a controller number, while the
    // named control types become pitch bend, channel pressure or program change.
    record.controlType = controlType;
    record.value = value;
    EventRecords::write(data, record);
    return true;
}

bool ControlEvent::setData(const TimeEventData* data) {
    if (!Event::setData(data))
        return false;
    ControlEventRecord record;
    if (!EventRecords::read(data, record))
        return true;
    controlType = record.controlType;
    value = record.value;
    return true;
}

// NoteSequence

bool NoteSequence::addEvent(TimeEvent* event) {
    // Refuses null, an event that already belongs to a list, and one whose ID this sequence cannot
    // take. Nothing has been changed at this point.
    if (!event || event->getList() || !canTakeID(*event))
        return false;
    const double time = event->getStartTime();
    const int32 pitch = event->getVertical();
    // After the last event that starts earlier, past the events of the same start whose pitch
    // is not greater.
    TimeEvent* before = nullptr;
    const TimeEvent* last = getLastEvent();
    // An empty list or an event later than the last one skips the search and is appended. An equal
    // start does not, because its pitch still has to be compared.
    if (last && !(time > last->getStartTime())) {
        TimeEvent* earlier = findPreviousBefore(time);
        // With no earlier event the walk begins at the head of the list.
        before = earlier ? nextEvent(earlier) : getFirstEvent();
        // Say the list holds start 1, then pitches 60 and 64 at start 2. A new pitch 62 at start 2
        // passes 60 and stops at 64, so it lands between them. An equal pitch is passed as well,
        // which places the newcomer after the existing one.
        while (before && !(time < before->getStartTime()) && before->getVertical() <= pitch)
            before = nextEvent(before);
    }
    // The ID is taken only after the insertion, so a refused event does not use one up.
    if (!insertEventBefore(event, before))
        return false;
    takeID(*event);
    return true;
}

// The attributes are not looked at: whatever they hold, the result is a NoteEvent.
TimeEvent* NoteSequence::createEvent(Attributes*) const {
    return new NoteEvent;
}

}  // namespace Quorix
