// The host's time-line lists as the client holds them: markers ('Mark', among them the song's
// start 'MSta' and end 'MEnd'), arranger sections ('Arng'), chords ('Chrd'), lyrics ('Lyrc'),
// the show's set list ('SetL') and its sections ('Sect'). The DAW client reads each data packet
// of the host into a DAWDataList (readDAWDataList) and hands it to DAWDataModel::updateList:
// 'EvDL' replaces a list, 'EvD+' appends to it.
//
// Payload of a data packet (numbers little-endian, four-character codes first letter first):
//
//   u16 version (1)   4cc list kind   u32 header word   i32 record count
//   records: 4cc kind, u32 info, u32 colour (bytes r, g, b, a), f64 start, f64 end (seconds),
//            name: UTF-8 up to and including its NUL, 1 to 64 bytes
//
// The payload is network input: a version other than 1, a record kind cut short, a start or
// end that is not a finite number, a name that the payload ends in or that has no NUL within
// 64 bytes refuse the whole payload; numbers cut
// short at the very end read 0; bytes after the counted records are not read. The count is
// never trusted for memory: a count that the bytes cannot hold (29 bytes a record at least)
// refuses the payload before a record is read, no list holds more than kMaxRecords, and a
// host's lists together no more than DAWDataModel::kMaxRecordsInAll (the records beyond are
// dropped). The set list and the sections have smaller limits of their own (each record
// becomes a component of the show): DAWDataModel::kMaxSetListItems, kMaxSections.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "quorix/strings.h"

#include "quorix/error.h"
#include "quorix/object/object.h"

namespace Tessaly {

using namespace Quorix;

// One record of a host list.
struct DAWDataItem {
    static constexpr std::size_t kNameSize = 64;  // with the NUL

    uint32 kind = 0;
    // Set list and sections: bits 20..23 the playback mode, bits 24..31 (signed) the repeat
    // count. Lyrics: bit 0 the word goes on, 1 a new line, 2 a new paragraph, 3 the text goes
    // on in the next record.
    uint32 info = 0;
    uint32 color = 0;  // bytes in memory order red, green, blue, alpha
    double start = 0.;
    double end = 0.;
    char name[kNameSize] = {};  // UTF-8, NUL-terminated

    std::string_view getName() const { return std::string_view(name, strnlen(name, kNameSize)); }
    int32 getPlaybackMode() const { return int32((info >> 20) & 0xF); }
    int32 getRepeatCount() const { return int32(int8(info >> 24)); }
};

namespace DAWDataKind {
constexpr uint32 kMarkers = fourCC("Mark");
constexpr uint32 kArranger = fourCC("Arng");
constexpr uint32 kChords = fourCC("Chrd");
constexpr uint32 kLyrics = fourCC("Lyrc");
constexpr uint32 kSetList = fourCC("SetL");
constexpr uint32 kSections = fourCC("Sect");
constexpr uint32 kSongStart = fourCC("MSta");  // marker records
constexpr uint32 kSongEnd = fourCC("MEnd");
}  // namespace DAWDataKind

namespace DAWDataEvent {
constexpr uint32 kWholeList = fourCC("EvDL");
constexpr uint32 kAppend = fourCC("EvD+");
}  // namespace DAWDataEvent

namespace DAWDataSignals {
inline constexpr const char* kMarkerTrackChanged = "markerTrackChanged";
inline constexpr const char* kSetListChanged = "setListChanged";
inline constexpr const char* kSectionsChanged = "sectionsChanged";
}  // namespace DAWDataSignals

// Records by value with a count and a capacity that is a multiple of the step.
class DataItemVector {
public:
    static constexpr int32 kDefaultStep = 5;
    // No list grows beyond this many records.
    static constexpr int32 kMaxRecords = 65536;

    explicit DataItemVector(int32 step = kDefaultStep) : step(step > 0 ? step : kDefaultStep) {}
    DataItemVector(const DataItemVector& other);
    DataItemVector& operator=(const DataItemVector& other);
    DataItemVector(DataItemVector&& other) noexcept;
    DataItemVector& operator=(DataItemVector&& other) noexcept;

    int32 getCount() const { return count; }
    int32 getCapacity() const { return capacity; }
    int32 getStep() const { return step; }
    bool isEmpty() const { return count == 0; }
    const DAWDataItem& at(int32 index) const { return items[std::size_t(index)]; }
    const DAWDataItem* begin() const { return items.get(); }
    const DAWDataItem* end() const { return items.get() + count; }

    // Capacity n rounded up to the step (n <= 0: no storage; more than kMaxRecords: refused).
    // The count is cut to the new capacity. False, nothing changed, when storage is lacking.
    bool resize(int32 n);
    // Appends behind the last record; the capacity grows at least by half of itself, so a
    // long run of appends copies each record a bounded number of times. False when the list
    // holds kMaxRecords or storage is lacking.
    bool add(const DAWDataItem& item);
    void removeAll();

private:
    std::unique_ptr<DAWDataItem[]> items;
    int32 count = 0;
    int32 capacity = 0;
    int32 step = kDefaultStep;
};

// The unit handed to updateList.
struct DAWDataList {
    DataItemVector items;
    uint32 kind = 0;
    uint32 header = 0;  // travels with the list, not interpreted
    int32 skipped = 0;  // records read but not kept (beyond kMaxRecords)
};

// Reads a payload; false, with the reason and the byte where it stopped, when it is refused
// (the list is then left empty).
bool readDAWDataList(DAWDataList& out, const void* data, std::size_t length, Error* error = nullptr);
// The payload of a list (names cut to 63 bytes on a whole UTF-8 character).
std::vector<unsigned char> writeDAWDataList(const DAWDataList& list);

// Hears each lyrics update of a data model: the whole lyrics list.
class DAWLyricsListener : public Object {
public:
    virtual void lyricsChanged(const DataItemVector& lyrics) = 0;
};

class DAWDataModel : public Object {
public:
    DECLARE_CLASS(DAWDataModel, Object)

    DAWDataModel() = default;
    DAWDataModel(const DAWDataModel& other);

    // Replaces (append false) or extends the list of the list's kind and signals "changed",
    // then by kind: 'Mark' sets the song start and end and signals "markerTrackChanged",
    // 'Sect' "sectionsChanged", 'SetL' "setListChanged", 'Lyrc' hands the lyrics to the
    // listener. A list of another kind, and an append that finds no room for any record,
    // change nothing and signal nothing.
    // The records of all lists together stay within this: a host's lists cost bounded memory.
    static constexpr int32 kMaxRecordsInAll = DataItemVector::kMaxRecords;
    // The set list and the sections keep no more (a show of a few thousand songs).
    static constexpr int32 kMaxSetListItems = 2048;
    static constexpr int32 kMaxSections = 8192;
    // Records beyond a limit are dropped, the first ones kept; the log notes it once per kind.
    void updateList(const DAWDataList& list, bool append);
    // The most records a list of the kind keeps.
    static int32 getMaxRecords(uint32 kind);

    // The host's name for the log notes ("Tessaly on studio"); without one they say "The host".
    void setHostName(const String& name) { hostName = name; }
    const String& getHostName() const { return hostName; }
    // Logs, as a warning and only the first time for the key, that the host sent more of what
    // (e.g. "the set list") than the client keeps: "<host> sent more song data than the client
    // keeps: the set list is cut to 2048 items". Holders that make more of the records (the
    // show's components, the lyrics) note their own cuts here under keys of their own.
    void noteCut(uint32 key, const char* what, int32 kept, const char* unit = "items") const;
    // Whether any cut was noted for this host.
    bool hasCutNotes() const { return !notedCuts.empty(); }

    // The list of a kind; null for any other kind.
    const DataItemVector* getList(uint32 kind) const;
    const DataItemVector& getMarkers() const { return markers; }
    const DataItemVector& getArranger() const { return arranger; }
    const DataItemVector& getChords() const { return chords; }
    const DataItemVector& getLyrics() const { return lyrics; }
    const DataItemVector& getSetList() const { return setList; }
    const DataItemVector& getSections() const { return sections; }

    // Seconds: the start of the last 'MSta' and of the last 'MEnd' marker, else 0.
    double getSongStart() const { return songStart; }
    double getSongEnd() const { return songEnd; }
    // Counts the updates of the markers list: a reader keeps what it made of the markers while
    // this stays the same.
    uint32 getMarkersRevision() const { return markersRevision; }

    DAWLyricsListener* getLyricsListener() const { return lyricsListener.get(); }
    void setLyricsListener(DAWLyricsListener* listener) { lyricsListener = share(listener); }

private:
    double songStart = 0.;
    double songEnd = 0.;
    uint32 markersRevision = 0;
    String hostName;
    mutable std::vector<uint32> notedCuts;  // the keys noted in the log
    AutoPtr<DAWLyricsListener> lyricsListener;
    DataItemVector markers;
    DataItemVector arranger;
    DataItemVector chords;
    DataItemVector lyrics;
    DataItemVector setList;
    DataItemVector sections;

    DataItemVector* findList(uint32 kind);
    void updateSongTimes();
};

}  // namespace Tessaly
