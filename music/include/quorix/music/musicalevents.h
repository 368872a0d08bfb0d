// Musical events: notes with pitch, length, velocity and quantize values, per-note and channel
// controller values, data events, sound variations and note groups, and NoteSequence, the list
// of notes ordered by start and then by pitch. Each class stores only what differs from a new
// object of its class (see the attributes at each class); a stored start or length that is no
// finite number refuses the event, a pitch above 127 refuses a note.
#pragma once

#include "quorix/music/midimessages.h"
#include "quorix/music/timeevent.h"

namespace Quorix {

// An event as a MIDI message, for the musical events (a query of an Event answers it).
struct IMidiEventData : ITimeEventData {
    QUORIX_DECLARE_IID(0x7A1D52C4, 0x3B8E, 0x4F61, 0x8C, 0x27, 0x95, 0xE0, 0x4A, 0x1B, 0x6D, 0x93)

    // The message of the event's data record (see midiMessageOfRecord); false, the message
    // untouched, for a note controller other than pressure, and false with a cleared message
    // for a controller beyond program change.
    virtual bool toMidiMessage(MidiEventRecord* message) = 0;
    // The event's data record from the message (see recordOfMidiMessage), then setData; a
    // note controller takes only polyphonic pressure (false, unchanged, otherwise).
    virtual bool fromMidiMessage(const MidiEventRecord* message) = 0;

protected:
    ~IMidiEventData() = default;
};

class Event : public TimeEvent, public IMidiEventData {
public:
    DECLARE_CLASS(Event, TimeEvent)

    // ITimeEventData, the same through both interfaces.
    uint32 getType() override { return TimeEvent::getType(); }
    bool isType(uint32 code) override { return TimeEvent::isType(code); }
    bool getData(TimeEventData* data) override { return TimeEvent::getData(data); }
    bool setData(const TimeEventData* data) override { return TimeEvent::setData(data); }
    uint32 getDataSize() override { return TimeEvent::getDataSize(); }
    // IMidiEventData
    bool toMidiMessage(MidiEventRecord* message) override;
    bool fromMidiMessage(const MidiEventRecord* message) override;
    QUORIX_UNKNOWN_FORWARD(TimeEvent)
};

// A pitch (the vertical position) and the id a TimeEventWithIDList gives. Equal to another
// pitch event of the same pitch and start. Stored: "pitch" always, "noteId" when not 0.
class PitchEvent : public Event {
public:
    DECLARE_CLASS(PitchEvent, Event)

    PitchEvent() = default;
    // The copy has no id.
    PitchEvent(const PitchEvent& other) : Event(other), pitch(other.pitch) {}

    uint32 getPitch() const { return pitch; }
    void setPitch(uint32 value) { pitch = value; }
    int32 getVertical() const override { return int32(pitch); }
    void setVertical(int32 value) override { pitch = uint32(value); }
    int32 getID() const override { return noteId; }
    void setID(int32 value) override { noteId = value; }

    bool equals(const Object& other) const override;
    bool load(const Storage& storage) override;
    using Event::save;
    bool save(const Storage& storage) const override;
    // The same values written to a stream.
    bool save(const OutputStorage& storage) const override;
    // "pitch", then those of every event.
    bool getProperty(Variant& value, const CString& name) override;

protected:
    uint32 pitch = 0;
    int32 noteId = -1;
};

class NoteEvent : public PitchEvent {
public:
    DECLARE_CLASS(NoteEvent, PitchEvent)

    enum Flags : uint32 {
        kMute = 1 << 11,
        kKeySwitch = 1 << 12
    };
    static constexpr int32 kMaxSymbols = 8;
    static constexpr double kMinLength = 0.0001;

    NoteEvent() = default;
    NoteEvent(const NoteEvent& other);

    double getLength() const { return length; }
    void setLength(double value) { length = value; }
    float getVelocity() const { return velocity; }
    void setVelocity(float value) { velocity = value; }
    int32 getLayer() const { return layer; }
    void setLayer(int32 value) { layer = value; }
    double getQuantizeStart() const { return quantizeStart; }
    void setQuantizeStart(double value) { quantizeStart = value; }
    double getQuantizeLength() const { return quantizeLength; }
    void setQuantizeLength(double value) { quantizeLength = value; }
    float getQuantizeVelocity() const { return quantizeVelocity; }
    void setQuantizeVelocity(float value) { quantizeVelocity = value; }
    int32 getPitchOffset() const { return pitchOffset; }
    void setPitchOffset(int32 value) { pitchOffset = value; }
    // Up to eight distinct codes; false when the code is there already or the list is full.
    bool addSymbol(int32 code);
    int32 countSymbols() const { return symbolCount; }
    int32 getSymbol(int32 index) const { return index >= 0 && index < symbolCount ? symbols[index] : 0; }

    bool hasLength() const override { return true; }
    double getMinLength() const override { return kMinLength; }
    double getEndTime() const override { return start + length; }
    // The order is not checked: an end before the start gives a negative length.
    void setEndTime(double end) override { length = end - start; }

    // Stored: "length" (when not 0; read at least kMinLength), "velocity" always, "mute" and
    // "keySwitch" as 1 when set, "layer", "quantize.start", "quantize.length",
    // "quantize.velocity", "pitchOffset" when not 0, and the list "symbols".
    bool load(const Storage& storage) override;
    using PitchEvent::save;
    bool save(const Storage& storage) const override;
    // The same values written to a stream.
    bool save(const OutputStorage& storage) const override;
    // "velocity", "isMuted", "startQuantize", "lengthQuantize", "velocityQuantize", then those of
    // a pitch event.
    bool getProperty(Variant& value, const CString& name) override;

    // 'Note' records: pitch, note id, mute, length, velocity.
    uint32 getType() override;
    bool getData(TimeEventData* data) override;
    bool setData(const TimeEventData* data) override;
    uint32 getDataSize() override;

private:
    double length = 0.0;
    float velocity = 0.f;
    int32 layer = 0;
    double quantizeStart = 0.0;
    double quantizeLength = 0.0;
    float quantizeVelocity = 0.f;
    int32 pitchOffset = 0;
    int32 symbols[kMaxSymbols] = {};
    int32 symbolCount = 0;
};

// A per-note controller value. Stored: "type" (clamped to 0..2 when read) and "value" always.
class NoteControlEvent : public PitchEvent {
public:
    DECLARE_CLASS(NoteControlEvent, PitchEvent)

    NoteControlEvent() = default;
    NoteControlEvent(const NoteControlEvent& other)
        : PitchEvent(other), noteControlType(other.noteControlType), value(other.value) {}

    uint32 getControlType() const { return noteControlType; }
    void setControlType(uint32 type) { noteControlType = type; }
    float getValue() const { return value; }
    void setValue(float v) { value = v; }

    bool load(const Storage& storage) override;
    using PitchEvent::save;
    bool save(const Storage& storage) const override;
    // The same values written to a stream.
    bool save(const OutputStorage& storage) const override;
    // "noteControlType", "value", then those of a pitch event.
    bool getProperty(Variant& value, const CString& name) override;

    // 'NtCt' records: pitch, note id, control type, value.
    uint32 getType() override;
    bool getData(TimeEventData* data) override;
    bool setData(const TimeEventData* data) override;
    uint32 getDataSize() override;

private:
    uint32 noteControlType = 0;
    float value = 0.f;
};

// Data (system exclusive) held as an object; copies share it. Stores its start only.
class DataEvent : public Event {
public:
    DECLARE_CLASS(DataEvent, Event)

    DataEvent() = default;
    DataEvent(const DataEvent& other) : Event(other), data(other.data) {}

    Object* getDataObject() const { return data.get(); }
    void setDataObject(Object* object) { data = share(object); }

    // 'Data' records: the common part only.
    uint32 getType() override;
    // System exclusive, the message holding the event's data object; a message of that status
    // gives the event its data object.
    bool toMidiMessage(MidiEventRecord* message) override;
    bool fromMidiMessage(const MidiEventRecord* message) override;

private:
    AutoPtr<Object> data;
};

// A channel controller (0..127), pitch bend (0x80), channel pressure (0x81) or program change
// (0x82). Stores its start only.
class ControlEvent : public Event {
public:
    DECLARE_CLASS(ControlEvent, Event)

    ControlEvent() = default;
    ControlEvent(const ControlEvent& other) : Event(other), controlType(other.controlType), value(other.value) {}

    uint32 getControlType() const { return controlType; }
    void setControlType(uint32 type) { controlType = type; }
    float getValue() const { return value; }
    void setValue(float v) { value = v; }

    // 'Ctrl' records: control type, value.
    uint32 getType() override;
    bool getData(TimeEventData* data) override;
    bool setData(const TimeEventData* data) override;
    uint32 getDataSize() override;

private:
    uint32 controlType = 0;
    float value = 0.f;
};

// A sound variation, momentary for its length when the flag is set. Stored: "variation"
// always, "momentary" as 1 when set, "length" when momentary and above 0.
class SoundVariationEvent : public TimeEvent {
public:
    DECLARE_CLASS(SoundVariationEvent, TimeEvent)

    enum Flags : uint32 { kMomentary = 1 << 12 };

    SoundVariationEvent() = default;
    SoundVariationEvent(const SoundVariationEvent& other)
        : TimeEvent(other), variation(other.variation), length(other.length) {}

    int32 getVariation() const { return variation; }
    void setVariation(int32 value) { variation = value; }
    double getLength() const { return length; }
    void setLength(double value) { length = value; }

    bool hasLength() const override { return isFlag(kMomentary); }
    double getEndTime() const override { return start + length; }
    void setEndTime(double end) override {
        if (end > start)
            length = end - start;
    }

    bool load(const Storage& storage) override;
    using TimeEvent::save;
    bool save(const Storage& storage) const override;
    // The same values written to a stream.
    bool save(const OutputStorage& storage) const override;

private:
    int32 variation = -1;
    double length = 0.0;
};

// An event of a note group. Stored: "group" when not 0.
class NoteGroupEvent : public TimeEvent {
public:
    DECLARE_CLASS(NoteGroupEvent, TimeEvent)

    NoteGroupEvent() = default;
    NoteGroupEvent(const NoteGroupEvent& other) : TimeEvent(other), group(other.group) {}

    int32 getGroup() const { return group; }
    void setGroup(int32 value) { group = value; }

    bool load(const Storage& storage) override;
    using TimeEvent::save;
    bool save(const Storage& storage) const override;
    bool save(const OutputStorage& storage) const override;
    // "noteGroup", then those of every event.
    bool getProperty(Variant& value, const CString& name) override;

private:
    int32 group = 0;
};

// Notes ordered by start, then by pitch; equal start and pitch keep their order of arrival.
class NoteSequence : public TimeEventWithIDList {
public:
    DECLARE_CLASS(NoteSequence, TimeEventWithIDList)

    NoteSequence() = default;
    NoteSequence(const NoteSequence& other) = default;

    bool addEvent(TimeEvent* event) override;
    // A new note for every stored set.
    TimeEvent* createEvent(Attributes* set) const override;
};

}  // namespace Quorix
