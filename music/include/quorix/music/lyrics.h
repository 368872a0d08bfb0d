// Lyrics: one LyricsEvent per syllable, word or line, kept in a LyricsEventList; a
// LyricsEventCollection packages events with their time format. loadLyricsTextFile turns a
// plain UTF-8 text file into a collection, one event per line of text.
#pragma once

#include "quorix/music/eventregion.h"
#include "quorix/music/mediatime.h"
#include "quorix/music/musicalevents.h"
#include "quorix/music/timeevent.h"
#include "quorix/strings.h"

#include <utility>

namespace Quorix {

struct IUrl;

// The text of a lyric as a syllable of its word.
struct ILyricsText : IUnknown {
    QUORIX_DECLARE_IID(0xA96B9143, 0x41CF, 0x4054, 0xA3, 0x40, 0x88, 0xF0, 0xE3, 0x8F, 0x2F, 0xAE)

    // The text, then "-" when the word continues, else one "_" per melisma.
    virtual void getSyllableText(String& out) = 0;

protected:
    ~ILyricsText() = default;
};

class LyricsEvent : public NoteGroupEvent, public ILyricsText {
public:
    DECLARE_CLASS(LyricsEvent, NoteGroupEvent)

    // IUnknown: ILyricsText, then the interfaces of every event.
    QUORIX_UNKNOWN_FORWARD(NoteGroupEvent)

    enum Flags : uint32 {
        kWordContinues = 1 << 10,  // the word goes on in the next syllable
        kNewLine = 1 << 11,        // the event begins a new line
        kNewParagraph = 1 << 12    // the event begins a new paragraph
    };

    // The most melisma extenders a stored event brings in; a larger count loads as this one.
    // A syllable is held over a few notes, never near a thousand, while the syllable text and
    // the lyrics edit view spell every extender out as one "_".
    static constexpr int32 kMaxMelismaCount = 1000;

    LyricsEvent() = default;
    // Copies the text, melisma count and verse; the copy has no id.
    LyricsEvent(const LyricsEvent& other);

    const String& getText() const { return text; }
    void setText(const String& value) { text = value; }
    int32 getMelismaCount() const { return melismaCount; }
    void setMelismaCount(int32 count) { melismaCount = count; }
    int32 getVerse() const { return verse; }
    void setVerse(int32 value) { verse = value; }

    // The text, then " -" when the word continues.
    void getDisplayText(String& out) const;
    // The text, then "-" when the word continues, else one "_" per melisma.
    void getSyllableText(String& out) const;
    // ILyricsText
    void getSyllableText(String& out) override { std::as_const(*this).getSyllableText(out); }

    int32 getID() const override { return id; }
    void setID(int32 value) override { id = value; }
    // The record of a lyrics event: the common part, type 'Lyrc'.
    uint32 getType() override { return fourCC("Lyrc"); }

    // Stored: "iid" (when set), "text" always, "melismaCount" and "verse" when above 0, and
    // "wordContinues", "newLine", "newParagraph" as 1 when set. Missing values read as a new
    // event's.
    bool load(const Storage& storage) override;
    using NoteGroupEvent::save;
    bool save(const Storage& storage) const override;
    bool save(const OutputStorage& storage) const override;
    // Read-only script properties "text", "melismaCount", "wordContinues", "newLine",
    // "newParagraph", then those of every event.
    bool getProperty(Variant& value, const CString& name) override;

private:
    int32 id = -1;
    String text;
    int32 melismaCount = 0;
    int32 verse = 0;
};

class LyricsEventList : public TimeEventWithIDList {
public:
    DECLARE_CLASS(LyricsEventList, TimeEventWithIDList)

    LyricsEventList() = default;
    LyricsEventList(const LyricsEventList& other) = default;

    // Only lyrics events go into the list.
    bool addEvent(TimeEvent* event) override;
    // A new lyrics event for every stored set.
    TimeEvent* createEvent(Attributes* set) const override;

    // Raised by one by every "changed" the list signals at once, before it is delivered.
    uint32 getChangeCount() const { return changeCount; }
    void signal(const IMessage& message) override;

private:
    uint32 changeCount = 0;
};

// Lyrics events with the time format of their starts (musical by default). Events keep the
// ids they come with.
class LyricsEventCollection : public EventCollection {
public:
    DECLARE_CLASS(LyricsEventCollection, EventCollection)
    static const UID kClassID;

    LyricsEventCollection() = default;
    // Copies the format and clones the events.
    LyricsEventCollection(const LyricsEventCollection& other) = default;

    // Sorted insertion; takes over the caller's reference (false, nothing taken, for null
    // and for an event that is in a list already).
    bool addEvent(LyricsEvent* event) { return events.addEvent(event); }
    LyricsEvent* getFirstEvent() const { return static_cast<LyricsEvent*>(events.getFirst()); }
    static LyricsEvent* nextEvent(const LyricsEvent* event) { return static_cast<LyricsEvent*>(event->getNext()); }
};

// Reads lyrics events from a text, one per line. Blanks and tabs at the start of every line but
// the first are dropped, those at the end stay. An event that follows a line break has the
// new-line flag; one that follows empty lines (or lines of blanks and tabs) has the
// new-paragraph flag instead; the first event has neither, and empty lines before it give the
// second event the new-paragraph flag.
class LyricsTextReader {
public:
    explicit LyricsTextReader(const String& text) : text(text) {}

    // The next event at start with one reference, or null at the end of the text.
    LyricsEvent* readNext(double start);

private:
    String text;
    int32 position = 0;
    bool pendingLineBreak = false;
    bool pendingParagraph = false;

    uchar peek() const { return position < text.length() ? text.at(position) : uchar(0); }
};

// Events of a text 4 quarter notes apart from 0, in a collection with one reference; null when
// the text yields no event.
LyricsEventCollection* createLyricsFromText(const String& text);

// The lyrics of a plain text file (UTF-8 unless a byte-order mark says otherwise) with one
// reference; null when the location is not a plain text file, cannot be read or yields no
// event.
LyricsEventCollection* loadLyricsTextFile(const IUrl& location);

}  // namespace Quorix
