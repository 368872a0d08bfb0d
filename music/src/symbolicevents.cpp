/*
 * Implements events that carry a music symbol and, for some symbols, a length, together with the
 * list that creates them and a table of translatable symbol names. An event can be written as
 * attributes, as JSON values or as a flat binary record, and read back from the attributes and the
 * record. In each form the base class handles its part first, and a failure there ends the call
 * before this class touches its own fields. The two stored forms leave out optional values that
 * equal their defaults, and loading puts those defaults back.
 */
#include "quorix/music/symbolicevents.h"

#include "eventrecords.h"

#include "quorix/music/timevaluereader.h"
#include "quorix/object/attributes.h"
#include "quorix/object/localized.h"
#include "quorix/object/storage.h"
#include "quorix/storage/outputstorage.h"

#include <iterator>

namespace Quorix {

DEFINE_CLASS(SymbolicControlEvent, NoteGroupEvent)
DEFINE_CLASS(SymbolicControlEventList, TimeEventWithIDList)

namespace {

// The names of music symbols, in order; their texts are UTF-8 (and so are the catalogue keys
// they are translated by).
LocalizedString kMusicSymbolNames[] = {
    {"MusicSymbols", "Tenuto"}, {"MusicSymbols", "Staccato"}, {"MusicSymbols", "Staccatissimo"},
    {"MusicSymbols", "Mezzo-staccato"}, {"MusicSymbols", "Accent"}, {"MusicSymbols", "Accent with Tenuto"},
    {"MusicSymbols", "Accent with Staccato"}, {"MusicSymbols", "Accent with Staccatissimo"},
    {"MusicSymbols", "Strong Accent"}, {"MusicSymbols", "Strong Accent with Tenuto"},
    {"MusicSymbols", "Strong Accent with Staccato"}, {"MusicSymbols", "Strong Accent with Staccatissimo"},
    {"MusicSymbols", "Articulations of force"}, {"MusicSymbols", "Forte piano"},
    {"MusicSymbols", "Fortissimo piano"}, {"MusicSymbols", "Forzando"},
    {"MusicSymbols", "Fortissimo forzando"}, {"MusicSymbols", "Sforzando"},
    {"MusicSymbols", "Sforzando fortissimo"}, {"MusicSymbols", "Sforzato"},
    {"MusicSymbols", "Sforzato fortissimo"}, {"MusicSymbols", "Sforzando piano"},
    {"MusicSymbols", "Sforzando forte piano"}, {"MusicSymbols", "Slur"}, {"MusicSymbols", "Arpeggio"},
    {"MusicSymbols", "Arpeggio up"}, {"MusicSymbols", "Arpeggio down"}, {"MusicSymbols", "Glissando"},
    {"MusicSymbols", "Portamento"}, {"MusicSymbols", "Tremolo"}, {"MusicSymbols", "Tremolo (1 Slash)"},
    {"MusicSymbols", "Tremolo (2 Slashes)"}, {"MusicSymbols", "Tremolo (3 Slashes)"},
    {"MusicSymbols", "Tremolo (1 Beam)"}, {"MusicSymbols", "Tremolo (2 Beams)"},
    {"MusicSymbols", "Tremolo (3 Beams)"}, {"MusicSymbols", "Dynamic"},
    {"MusicSymbols", "Piano piano pianissimo"}, {"MusicSymbols", "Piano pianissimo"},
    {"MusicSymbols", "Pianissimo"}, {"MusicSymbols", "Piano"}, {"MusicSymbols", "Mezzopiano"},
    {"MusicSymbols", "Mezzoforte"}, {"MusicSymbols", "Forte"}, {"MusicSymbols", "Fortissimo"},
    {"MusicSymbols", "Forte fortissimo"}, {"MusicSymbols", "Forte forte fortissimo"},
    {"MusicSymbols", "Hairpins"}, {"MusicSymbols", "Crescendo Hairpin"},
    {"MusicSymbols", "Diminuendo Hairpin"}, {"MusicSymbols", "Crescendo"}, {"MusicSymbols", "Diminuendo"},
    {"MusicSymbols", "Octave signs"}, {"MusicSymbols", "1 octave up"}, {"MusicSymbols", "1 octave down"},
    {"MusicSymbols", "2 octaves up"}, {"MusicSymbols", "2 octaves down"}, {"MusicSymbols", "Trill"},
    {"MusicSymbols", "Trill (natural)"}, {"MusicSymbols", "Trill (flat)"}, {"MusicSymbols", "Trill (sharp)"},
    {"MusicSymbols", "Halftone Trill"}, {"MusicSymbols", "Wholetone Trill"}, {"MusicSymbols", "Vibrato"},
    {"MusicSymbols", "Wide Vibrato"}, {"MusicSymbols", "Whammy bar vibrato"},
    {"MusicSymbols", "Whammy bar down and up"}, {"MusicSymbols", "Whammy bar up"},
    {"MusicSymbols", "Whammy bar down"}, {"MusicSymbols", "Whammy bar up and down"},
    {"MusicSymbols", "Bend string"}, {"MusicSymbols", "Pre-bend string"}, {"MusicSymbols", "Release string"},
    {"MusicSymbols", "Hold string"}, {"MusicSymbols", "Bend and release string"},
    {"MusicSymbols", "Pre-bend and release string"}, {"MusicSymbols", "Open / Flageolett"},
    {"MusicSymbols", "Closed"}, {"MusicSymbols", "Con Sordino"}, {"MusicSymbols", "Senza Sordino"},
    {"MusicSymbols", "Pedal"}, {"MusicSymbols", "Pedal down"}, {"MusicSymbols", "Pedal up"},
    {"MusicSymbols", "Arco"}, {"MusicSymbols", "Pizzicato"}, {"MusicSymbols", "Col Legno"},
    {"MusicSymbols", "Sul Ponticello"}, {"MusicSymbols", "Sul Tasto"}, {"MusicSymbols", "Behind Bridge"},
    {"MusicSymbols", "Down Bow"}, {"MusicSymbols", "Up Bow"}, {"MusicSymbols", "Bart\u00F3k Pizzicato"},
    {"MusicSymbols", "Hammer On"}, {"MusicSymbols", "Pull Off"}, {"MusicSymbols", "Guitar Tap"},
    {"MusicSymbols", "Palm Mute"}, {"MusicSymbols", "Let Ring"}, {"MusicSymbols", "Slap"},
    {"MusicSymbols", "Finger 1"}, {"MusicSymbols", "Finger 2"}, {"MusicSymbols", "Finger 3"},
    {"MusicSymbols", "Finger 4"}, {"MusicSymbols", "Finger 5"}, {"MusicSymbols", "Thumb"},
    {"MusicSymbols", "Plucking P"}, {"MusicSymbols", "Plucking I"}, {"MusicSymbols", "Plucking M"},
    {"MusicSymbols", "Plucking A"}, {"MusicSymbols", "Plucking C"}, {"MusicSymbols", "String 0"},
    {"MusicSymbols", "String 1"}, {"MusicSymbols", "String 2"}, {"MusicSymbols", "String 3"},
    {"MusicSymbols", "String 4"}, {"MusicSymbols", "String 5"}, {"MusicSymbols", "String 6"},
    {"MusicSymbols", "String 7"},
};

// The parameter is an array of exactly five characters, four plus the terminator, so a literal of
// another length does not compile.
constexpr uint32 symbolCode(const char (&s)[5]) {
    return fourCC(s);
}

// The symbols that isSpanSymbol accepts. The leading 0 is part of the set, so an event whose
// symbol is still 0 counts as one too.
constexpr uint32 kSpanSymbols[] = {
    0,
    symbolCode("cres"), symbolCode("dimi"), symbolCode("hpcr"), symbolCode("hpdi"),
    symbolCode("oc1u"), symbolCode("oc1d"), symbolCode("oc2u"), symbolCode("oc2d"),
    symbolCode("slur"),
    symbolCode("trll"), symbolCode("trlN"), symbolCode("trlF"), symbolCode("trlS"), symbolCode("trHT"), symbolCode("trWT"),
    symbolCode("vibr"), symbolCode("wvib"),
};

}  // namespace

// Taken from the array itself, so a name added to the table is counted without a further change.
int32 countMusicSymbolNames() {
    return int32(std::size(kMusicSymbolNames));
}

// An index out of range is clamped instead of refused: -1 gives the first name and an index equal
// to the count gives the last. The reference points into the static table, so a change made
// through it is seen by later callers.
LocalizedString& getMusicSymbolName(int32 index) {
    return kMusicSymbolNames[index < 0 ? 0 : index >= countMusicSymbolNames() ? countMusicSymbolNames() - 1 : index];
}

//------------------------------------------------------------------------------------------
// SymbolicControlEvent
//------------------------------------------------------------------------------------------

SymbolicControlEvent::SymbolicControlEvent(const SymbolicControlEvent& other)
    : NoteGroupEvent(other), symbol(other.symbol), endSymbol(other.endSymbol), length(other.length) {}

// A plain linear search, which is enough for a table this short.
bool SymbolicControlEvent::isSpanSymbol(uint32 code) {
    for (const uint32 span : kSpanSymbols)
        if (span == code)
            return true;
    return false;
}

// The end is not stored; it is turned into a length from the start. With a start of 4.0, an end of
// 6.5 gives a length of 2.5. An end at or before the start, or an event that has no length, leaves
// the old length in place.
void SymbolicControlEvent::setEndTime(double end) {
    if (hasLength() && end > start)
        length = end - start;
}

bool SymbolicControlEvent::save(const Storage& storage) const {
    if (!NoteGroupEvent::save(storage))
        return false;
    Attributes& a = *storage.getAttributes();
    a.setInt("symbol", symbol);
    // Optional values are written when they differ from what load falls back to: 0 for the length
    // and the end symbol, -1 for iid. A default changed here must be changed in load as well.
    if (length != 0.0)
        a.setFloat("length", length);
    if (iid != -1)
        a.setInt("iid", iid);
    if (endSymbol != 0)
        a.setInt("endSymbol", endSymbol);
    // The two sides exclude each other in storage. If both flags are set, "above" wins and "below"
    // is not written.
    if (flags & kAbove)
        a.setInt("above", 1);
    else if (flags & kBelow)
        a.setInt("below", 1);
    return true;
}

// Writes the same names under the same conditions as the attribute form, so the two must be kept
// in step.
bool SymbolicControlEvent::save(const OutputStorage& storage) const {
    if (!NoteGroupEvent::save(storage))
        return false;
    IJsonHandler& writer = *storage.getWriter();
    // The results are combined with &=, which does not short-circuit: after one value fails, the
    // remaining ones are still written, and the call returns false.
    bool written = writer.setValue("symbol", Variant(int64(symbol)));
    if (length != 0.0)
        written &= writer.setValue("length", Variant(length));
    if (iid != -1)
        written &= writer.setValue("iid", Variant(int64(iid)));
    if (endSymbol != 0)
        written &= writer.setValue("endSymbol", Variant(int64(endSymbol)));
    if (flags & kAbove)
        written &= writer.setValue("above", Variant(int64(1)));
    else if (flags & kBelow)
        written &= writer.setValue("below", Variant(int64(1)));
    return written;
}

bool SymbolicControlEvent::load(const Storage& storage) {
    if (!NoteGroupEvent::load(storage))
        return false;
    const TimeValueReader reader(*storage.getAttributes());
    int64 number = 0;
    // The code is read as a 64-bit integer and cut to its low 32 bits, so a code stored as a
    // negative number gets its original bits back. A missing symbol becomes 0.
    symbol = reader.getInteger("symbol", number) ? uint32(number) : 0;
    // The default goes in before the read, here and for iid below, because save leaves out default
    // values. Without it, an event loaded a second time could keep the length of its earlier
    // content.
    length = 0.0;
    reader.getNumber("length", length);
    iid = -1;
    reader.getInteger("iid", iid);
    endSymbol = reader.getInteger("endSymbol", number) ? uint32(number) : 0;
    // At most one side survives loading: "below" is looked at when "above" is missing or zero.
    // Both flags are then set explicitly, so a flag from earlier content is cleared.
    const bool above = reader.getInteger("above", number) && number != 0;
    const bool below = !above && reader.getInteger("below", number) && number != 0;
    setFlag(kAbove, above);
    setFlag(kBelow, below);
    return true;
}

namespace {

// The flat form of an event: the common header followed by this class's 16 bytes. The unused word
// fills the gap between the 4-byte symbol and the 8-byte length.
struct SymbolicControlRecord {
    TimeEventData header;
    uint32 symbol;
    uint32 unused;
    double length;
};
// Stops the build when a changed field or header alters the size of the record.
static_assert(sizeof(SymbolicControlRecord) == 40);

}  // namespace

uint32 SymbolicControlEvent::getType() {
    return fourCC("SymC");
}

// Covers the whole record, header included, not just the fields added here.
uint32 SymbolicControlEvent::getDataSize() {
    return sizeof(SymbolicControlRecord);
}

bool SymbolicControlEvent::getData(TimeEventData* data) {
    if (!NoteGroupEvent::getData(data))
        return false;
    SymbolicControlRecord record;
    // The record is read before it is written, so the header just filled by the base class and the
    // unused word go back unchanged. When the read fails, the symbol and length are skipped and
    // the call still succeeds with the base part.
    if (EventRecords::read(data, record)) {
        record.symbol = symbol;
        // A length left over from an earlier symbol is not passed on once the event no longer has
        // one.
        record.length = hasLength() ? length : 0.0;
        EventRecords::write(data, record);
    }
    return true;
}

bool SymbolicControlEvent::setData(const TimeEventData* data) {
    if (!NoteGroupEvent::setData(data))
        return false;
    SymbolicControlRecord record;
    // As in getData, a record that cannot be read leaves symbol and length as they were, and the
    // result is still true.
    if (EventRecords::read(data, record)) {
        symbol = record.symbol;
        length = record.length;
    }
    return true;
}

//------------------------------------------------------------------------------------------
// SymbolicControlEventList
//------------------------------------------------------------------------------------------

void SymbolicControlEventList::signal(const IMessage& message) {
    // The count goes up before the base class handles the message, so code reached from there
    // already sees the new number.
    if (message.getID() == CString("changed"))
        changeCount++;
    TimeEventWithIDList::signal(message);
}

// The attributes are ignored: this list creates the same kind of event whatever they hold.
TimeEvent* SymbolicControlEventList::createEvent(Attributes*) const {
    return new SymbolicControlEvent;
}

}  // namespace Quorix
