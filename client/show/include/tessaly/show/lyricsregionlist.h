// The host's lyrics as events on the time line. Each lyrics update of the data model
// ('Lyrc', the whole list) builds a new DAWLyricsregionList: one open region (from 0 seconds,
// in seconds, on the arrangement's time context) over a LyricsEventList with one event per
// lyric. The ArrangementTransport, the data model's lyrics listener, replaces the source it
// offers and announces the new one with the deferred message "LyricsChanged" (the source as
// its argument, held by the message until it is delivered).
//
// Records become lyrics: the names of records whose info bit 3 is set continue in the next
// record, and the joined bytes are one lyric, read as UTF-8 (invalid sequences become U+FFFD);
// bit 0 the word continues in the next syllable, bit 1 a new line, bit 2 a new paragraph. Text
// left over after the last record is dropped. Host input is bounded: a lyric keeps at most
// kMaxLyricBytes bytes (cut on a whole character); the lyrics end before the event that would
// pass kMaxLyricsEvents events, kMaxLyricsLines lines or kMaxLyricsTextBytes bytes of text in
// all (the records before it are kept).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "quorix/music/eventregion.h"
#include "quorix/music/lyrics.h"
#include "quorix/object/objectlist.h"
#include "tessaly/show/dawdatamodel.h"

namespace Tessaly {

namespace LyricsInfo {
constexpr uint32 kWordContinues = 1u << 0;
constexpr uint32 kNewLine = 1u << 1;
constexpr uint32 kNewParagraph = 1u << 2;
constexpr uint32 kTextContinues = 1u << 3;
}  // namespace LyricsInfo

// A syllable, a word or a line at most; the lyrics of a long show (tens of thousands of
// syllables in some thousands of lines) in all.
constexpr std::size_t kMaxLyricBytes = 256;
constexpr int32 kMaxLyricsEvents = 32768;
constexpr int32 kMaxLyricsLines = 8192;
constexpr std::size_t kMaxLyricsTextBytes = 1u << 20;

// The limit that ended the lyrics made of a host's records, and what was kept of it.
struct LyricsCut {
    enum Limit { kNone, kEvents, kLines, kText };
    Limit limit = kNone;
    int32 kept = 0;  // events, lines or bytes of text
};

// UTF-8 bytes as a string; every byte that starts no valid sequence gives one U+FFFD.
String decodeLyricText(std::string_view utf8);

// The events of the host's lyrics records, starts in seconds, ids from 1; cut, when set, tells
// which limit ended them.
AutoPtr<LyricsEventList> makeLyricsEvents(const DataItemVector& records, LyricsCut* cut = nullptr);

// One line of lyrics: its events' texts, syllables of a word joined, words apart by a blank.
struct LyricsLine {
    double start = 0.;  // of its first event
    std::string text;   // UTF-8
    bool paragraph = false;  // it begins a paragraph
    bool operator==(const LyricsLine&) const = default;
};

// The lines of a list; a line begins at the first event and at every event marked as a new
// line or paragraph.
std::vector<LyricsLine> makeLyricsLines(const TimeEventList& lyrics);
// The line sung at the time: the last that starts at or before it; -1 before the first.
int32 findLyricsLine(const std::vector<LyricsLine>& lines, double seconds);
// The line sung at the time as makeLyricsLines writes it, with the word of the syllable sung
// (the last that starts at or before the time) in brackets: "Morning [light]"; empty before
// the first syllable.
std::string makeSungLyricsLine(const TimeEventList& lyrics, double seconds);

// The region source of one lyrics update; its regions are immutable once built. Besides the
// region source it answers the iterator factory, and two ids without operations of their own
// (with its object interface).
class DAWLyricsregionList : public Object, public IEventRegionSource, public IEventRegionIteratorFactory {
public:
    DECLARE_CLASS_ABSTRACT(DAWLyricsregionList, Object)

    static constexpr UID kRegionListIID{0x63FFD68E, 0xF46D, 0x43E6, 0xBE, 0x26, 0x14, 0x57, 0x33, 0x4A, 0x23, 0x77};
    static constexpr UID kLyricsSourceIID{0xD2038D6E, 0x3169, 0x4681, 0xAA, 0x3C, 0xD5, 0xA3, 0xD0, 0x9A, 0x8A, 0x86};

    // The open region over the events on the context (both shared).
    DAWLyricsregionList(MediaTimeContext* context, LyricsEventList* events);

    TimeEventRegion* getRegion() const { return region.get(); }
    LyricsEventList& getLyrics() const { return *lyrics; }

    // IEventRegionSource
    bool hasRegions() override { return !regions.isEmpty(); }
    Iterator* newRegionIterator() override { return regions.newIterator(); }
    void addRegionObserver(IEventRegionObserver* observer) override { observers.add(observer); }
    void removeRegionObserver(IEventRegionObserver* observer) override { observers.remove(observer); }
    void notifyObservers(IUnknown* subject, int32 what, const Variant& argument) override {
        observers.notify(subject, what, argument);
    }

    // IEventRegionIteratorFactory
    IIterator* createRegionIterator() override;

    QUORIX_UNKNOWN_FORWARD(Object)

private:
    EventRegionObservers observers;
    AutoPtr<TimeEventRegion> region;
    ObjectList regions;  // the region, for the iterators
    AutoPtr<LyricsEventList> lyrics;
};

class ArrangementTimeModel;

// The arrangement's door for its views: lyrics (as the data model's lyrics listener), the song
// position, the loop and locates (through the time model, observed while attached) and the
// set-list entry around a time (from the data model, borrowed: its owner detaches the adapter
// before the data model goes). Signals at once "transportTimeChanged" (the cursor in seconds)
// and "transportStateChanged"; "LyricsChanged" is deferred, and updates that come while it waits
// are announced with it, by the newest source (so that a flood of updates holds no more than
// that source and the current one). Lyrics cut to their limits are noted in the log through the
// data model.
class ArrangementTransport : public DAWLyricsListener {
public:
    static constexpr char kLyricsChanged[] = "LyricsChanged";
    static constexpr char kTimeChanged[] = "transportTimeChanged";
    static constexpr char kStateChanged[] = "transportStateChanged";

    // Lyrics only (no time model, no lists).
    explicit ArrangementTransport(MediaTimeContext* context);
    ArrangementTransport(ArrangementTimeModel& timeModel, const DAWDataModel& data);
    ~ArrangementTransport() override;
    // Stops following the time model and forgets the lists.
    void detach();

    MediaTimeContext* getTimeContext() const { return context.get(); }
    // The set-list entry that holds time (the first whose end lies after it), in out's formats;
    // 0 when none does; the time zone around time when the set list is empty.
    void getSectionRangeAt(MediaTimeRange& out, const MediaTime& time) const;
    // The time model's cursor and loop (0 seconds when detached); locate asks the host.
    MediaTime getCursorTime() const;
    MediaTime getLoopStart() const;
    MediaTime getLoopEnd() const;
    bool isLoopEnabled() const;
    void locate(const MediaTime& time);

    // The time model's "cursorChanged" and "stateChanged".
    void notify(ISubject* subject, const IMessage& message) override;

    // The whole lyrics list after an update: a new source, announced deferred.
    void lyricsChanged(const DataItemVector& records) override { setLyrics(records); }
    void setLyrics(const DataItemVector& records);

    // The current source; null before the first lyrics update.
    DAWLyricsregionList* getLyricsSource() const { return source.get(); }
    // The lines of the current source.
    const std::vector<LyricsLine>& getLines() const { return lines; }

private:
    AutoPtr<MediaTimeContext> context;
    AutoPtr<ArrangementTimeModel> timeModel;  // observed while set
    const DAWDataModel* data = nullptr;
    AutoPtr<DAWLyricsregionList> source;
    std::vector<LyricsLine> lines;
};

}  // namespace Tessaly
