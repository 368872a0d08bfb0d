/*
 * Holds the song data a host sends, such as markers, chords and sections, and converts it to and
 * from its byte form. readDAWDataList checks a payload and builds a list from it;
 * DAWDataModel::updateList then replaces or extends the stored list of that kind and signals
 * observers. Limits apply at each stage: a list caps its own records, and the model caps each kind
 * and the sum of all. Records beyond a limit are dropped and reported once per kind, whereas a
 * malformed payload is refused whole.
 */
#include "tessaly/show/dawdatamodel.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <string_view>

#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"
#include "quorix/protocol/packets.h"
#include "quorix/system/system.h"

namespace Tessaly {

//------------------------------------------------------------------------------------------
// DataItemVector
//------------------------------------------------------------------------------------------

DataItemVector::DataItemVector(const DataItemVector& other) : step(other.step) {
    *this = other;
}

// The self check has to come first, because removeAll would destroy the very records to be copied.
// The whole capacity is reproduced, not just the used part.
DataItemVector& DataItemVector::operator=(const DataItemVector& other) {
    if (this == &other)
        return *this;
    removeAll();
    step = other.step;
    if (other.capacity <= 0)
        return *this;
    // Lacking storage leaves the list empty, never claiming records it has no room for.
    std::unique_ptr<DAWDataItem[]> copy(new (std::nothrow) DAWDataItem[std::size_t(other.capacity)]());
    if (!copy)
        return *this;
    std::copy(other.items.get(), other.items.get() + other.count, copy.get());
    items = std::move(copy);
    capacity = other.capacity;
    count = other.count;
    return *this;
}

DataItemVector::DataItemVector(DataItemVector&& other) noexcept
    : items(std::move(other.items)), count(other.count), capacity(other.capacity), step(other.step) {
    // The source has lost its storage, so its counts must drop to 0 or it would claim records it
    // no longer holds.
    other.count = other.capacity = 0;
}

DataItemVector& DataItemVector::operator=(DataItemVector&& other) noexcept {
    items = std::move(other.items);
    count = other.count;
    capacity = other.capacity;
    step = other.step;
    other.count = other.capacity = 0;
    return *this;
}

void DataItemVector::removeAll() {
    items.reset();
    count = capacity = 0;
}

// Sets the capacity, not the number of records, rounding up to a multiple of step: with a step of
// 10, a request for 11 gives 20. Shrinking drops the records that no longer fit. On false the list
// is unchanged.
bool DataItemVector::resize(int32 n) {
    if (n == capacity)
        return true;
    if (n <= 0) {
        removeAll();
        return true;
    }
    if (n > kMaxRecords)
        return false;
    const int32 rounded = (n + step - 1) / step * step;
    if (rounded == capacity)
        return true;
    // The new storage is obtained before the old is released, so a failed allocation loses
    // nothing.
    std::unique_ptr<DAWDataItem[]> storage(new (std::nothrow) DAWDataItem[std::size_t(rounded)]());
    if (!storage)
        return false;
    count = std::min(count, rounded);
    std::copy(items.get(), items.get() + count, storage.get());
    items = std::move(storage);
    capacity = rounded;
    return true;
}

// Appends a copy, growing when full; false means the limit is reached or memory ran out, and the
// list stays as it was.
bool DataItemVector::add(const DAWDataItem& item) {
    if (count >= kMaxRecords)
        return false;
    // Doubling keeps repeated adds cheap: with a step of 10 the capacity goes 10, 20, 40. As count
    // is below the limit here, the request always exceeds the present capacity, so a successful
    // resize really makes room.
    if (count == capacity && !resize(std::min(std::max(count + 1, capacity * 2), kMaxRecords)))
        return false;
    items[std::size_t(count++)] = item;
    return true;
}

//------------------------------------------------------------------------------------------
// Payload
//------------------------------------------------------------------------------------------

namespace {

// Version, kind, header word and record count, 14 bytes in all.
constexpr std::size_t kListHeaderSize = 2 + 4 + 4 + 4;

// Reads the payload's fields; bytes past the end read as 0.
class DataPayloadReader {
public:
    // A null pointer is treated as an empty payload whatever length is given.
    DataPayloadReader(const void* data, std::size_t length)
        : bytes(static_cast<const unsigned char*>(data)), length(data ? length : 0) {}

    std::size_t position() const { return at; }
    // The position can run past the end, because number reads advance regardless; the test stops
    // the unsigned subtraction from wrapping to a huge value.
    std::size_t remaining() const { return at < length ? length - at : 0; }

    // Lowest byte first: the bytes 34 12 read as 0x1234.
    uint64 little(int32 size) {
        uint64 value = 0;
        for (int32 i = 0; i < size; i++)
            value |= uint64(byte(at + std::size_t(i))) << (8 * i);
        at += std::size_t(size);
        return value;
    }
    // Kind codes are stored highest byte first, unlike the numbers: 41 42 43 44 reads as
    // 0x41424344.
    uint32 code() {
        uint32 value = 0;
        for (int32 i = 0; i < 4; i++)
            value = value << 8 | byte(at + std::size_t(i));
        at += 4;
        return value;
    }
    // The name up to its NUL, within at most DAWDataItem::kNameSize bytes of the payload.
    bool name(char (&out)[DAWDataItem::kNameSize]) {
        // A NUL inside this window means at most kNameSize - 1 characters, so the copy and its
        // terminator fit into out. On false the position does not move, which the caller relies on
        // to tell the two kinds of failure apart.
        const std::size_t window = std::min(DAWDataItem::kNameSize, remaining());
        // An empty window skips the search, as the position may already lie beyond the payload.
        const void* zero = window ? std::memchr(bytes + at, 0, window) : nullptr;
        if (!zero)
            return false;
        const std::size_t size = std::size_t(static_cast<const unsigned char*>(zero) - (bytes + at));
        std::memcpy(out, bytes + at, size);
        out[size] = 0;
        at += size + 1;
        return true;
    }

private:
    const unsigned char* bytes;
    std::size_t length;
    std::size_t at = 0;

    unsigned char byte(std::size_t index) const { return index < length ? bytes[index] : 0; }
};

// Returns false in every case so that a caller can report and leave in one statement; the error
// object is optional.
bool refuse(Error* error, Error::Code code, const char* message, std::size_t offset) {
    if (error) {
        error->code = code;
        error->message = String::fromASCII(message);
        error->offset = int64(offset);
    }
    return false;
}

// Counterpart of DataPayloadReader::little; both must keep the same byte order.
void putLittle(std::vector<unsigned char>& out, uint64 value, int32 size) {
    for (int32 i = 0; i < size; i++)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// Counterpart of DataPayloadReader::code, highest byte first.
void putCode(std::vector<unsigned char>& out, uint32 code) {
    for (int32 shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(code >> shift));
}

}  // namespace

// Decodes a payload into out. The result is assembled in a local list and moved over only at the
// end, so after a refusal out is empty rather than half filled.
bool readDAWDataList(DAWDataList& out, const void* data, std::size_t length, Error* error) {
    if (error)
        *error = Error();
    out = DAWDataList();
    DataPayloadReader reader(data, length);
    if (reader.remaining() < 2)
        return refuse(error, Error::kTruncated, "The data list has no version.", 0);
    if (reader.little(2) != 1)
        return refuse(error, Error::kMalformed, "The data list's version is not 1.", 0);
    // The two version bytes are already consumed, so 12 of the 14 header bytes must still follow.
    if (reader.remaining() < kListHeaderSize - 2)
        return refuse(error, Error::kTruncated, "The data list's header is cut short.", reader.position());
    DAWDataList list;
    list.kind = reader.code();
    list.header = uint32(reader.little(4));
    const int32 count = int32(uint32(reader.little(4)));
    // Each record needs bytes of its own, so the count bounds the loop only as far as the
    // payload reaches: a record without them refuses the payload. Room for the records the
    // bytes can hold is made at once.
    constexpr std::size_t kSmallestRecord = 4 + 4 + 4 + 8 + 8 + 1;
    // A count that its bytes cannot hold is refused before any record is read.
    if (count > 0 && std::size_t(count) > reader.remaining() / kSmallestRecord)
        return refuse(error, Error::kTruncated, "The data list counts more records than its bytes hold.", 10);
    // This only reserves space ahead of the loop. Its result can be ignored: add grows the list
    // itself when needed, and a record it turns down is counted as skipped.
    if (count > 0)
        list.items.resize(int32(std::min<std::size_t>(
            {std::size_t(count), reader.remaining() / kSmallestRecord, std::size_t(DataItemVector::kMaxRecords)})));
    for (int32 i = 0; i < count; i++) {
        const std::size_t recordAt = reader.position();
        if (reader.remaining() < 4)
            return refuse(error, Error::kTruncated, "A record's kind is cut short.", recordAt);
        DAWDataItem item;
        item.kind = reader.code();
        item.info = uint32(reader.little(4));
        item.color = uint32(reader.little(4));
        // Remembered before reading, so that an error points at the start of the two times and not
        // behind them.
        const std::size_t timesAt = reader.position();
        // The eight bytes are the bit pattern of a double, so they are reinterpreted, not
        // converted as an integer.
        item.start = std::bit_cast<double>(reader.little(8));
        item.end = std::bit_cast<double>(reader.little(8));
        // Views place records by these times: a time that is no number cannot be placed.
        if (!std::isfinite(item.start) || !std::isfinite(item.end))
            return refuse(error, Error::kMalformed, "A record's time is not a finite number.", timesAt);
        const std::size_t nameAt = std::min(reader.position(), length);  // numbers cut short end the payload
        // When the numbers before it were cut short, nothing remains and the name fails as
        // truncated. With fewer than 64 bytes left the NUL could have been in the lost part; with
        // 64 or more the name itself is too long.
        if (!reader.name(item.name))
            return reader.remaining() < DAWDataItem::kNameSize
                       ? refuse(error, Error::kTruncated, "The payload ends inside a record's name.", nameAt)
                       : refuse(error, Error::kMalformed, "A record's name has no end within 64 bytes.", nameAt);
        if (!list.items.add(item))  // a record the list has no room for is skipped
            list.skipped++;
    }
    out = std::move(list);
    return true;
}

// Writes the layout that readDAWDataList accepts, in the same field order and with version 1. The
// count of skipped records is not part of it.
std::vector<unsigned char> writeDAWDataList(const DAWDataList& list) {
    std::vector<unsigned char> out;
    putLittle(out, 1, 2);
    putCode(out, list.kind);
    putLittle(out, list.header, 4);
    putLittle(out, uint32(list.items.getCount()), 4);
    for (const DAWDataItem& item : list.items) {
        putCode(out, item.kind);
        putLittle(out, item.info, 4);
        putLittle(out, item.color, 4);
        putLittle(out, std::bit_cast<uint64>(item.start), 8);
        putLittle(out, std::bit_cast<uint64>(item.end), 8);
        // One byte is kept for the NUL, since the reader looks for it within the first kNameSize
        // bytes.
        const std::string_view name =
            cutUtf8(item.getName(), DAWDataItem::kNameSize - 1);
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(0);
    }
    return out;
}

//------------------------------------------------------------------------------------------
// DAWDataModel
//------------------------------------------------------------------------------------------

DEFINE_CLASS(DAWDataModel, Object)

DAWDataModel::DAWDataModel(const DAWDataModel& other)
    : Object(other),
      songStart(other.songStart),
      songEnd(other.songEnd),
      markersRevision(other.markersRevision),
      hostName(other.hostName),
      notedCuts(other.notedCuts),
      lyricsListener(other.lyricsListener),
      markers(other.markers),
      arranger(other.arranger),
      chords(other.chords),
      lyrics(other.lyrics),
      setList(other.setList),
      sections(other.sections) {}

// The one place that ties a kind code to its list; null for an unknown kind, which updateList
// ignores.
DataItemVector* DAWDataModel::findList(uint32 kind) {
    switch (kind) {
        case DAWDataKind::kMarkers: return &markers;
        case DAWDataKind::kArranger: return &arranger;
        case DAWDataKind::kChords: return &chords;
        case DAWDataKind::kLyrics: return &lyrics;
        case DAWDataKind::kSetList: return &setList;
        case DAWDataKind::kSections: return &sections;
        default: return nullptr;
    }
}

// The cast only lets both versions share one switch: findList changes nothing, and the result is
// const again.
const DataItemVector* DAWDataModel::getList(uint32 kind) const {
    return const_cast<DAWDataModel*>(this)->findList(kind);
}

// Both times fall back to 0 when their marker is missing. Of several such markers the last in the
// list counts: song end markers at 90 and then 120 give 120. The end, too, is taken from the
// marker's start.
void DAWDataModel::updateSongTimes() {
    songStart = songEnd = 0.;
    for (const DAWDataItem& marker : markers) {
        if (marker.kind == DAWDataKind::kSongEnd)
            songEnd = marker.start;
        else if (marker.kind == DAWDataKind::kSongStart)
            songStart = marker.start;
    }
}

// Limit for a single list; the limit on all lists together is applied separately in updateList.
int32 DAWDataModel::getMaxRecords(uint32 kind) {
    switch (kind) {
        case DAWDataKind::kSetList: return kMaxSetListItems;
        case DAWDataKind::kSections: return kMaxSections;
        default: return DataItemVector::kMaxRecords;
    }
}

// Logs a cut once per key for this model, so a host that keeps sending long lists does not fill
// the log. A copied model takes the noted keys along and stays quiet about them as well.
void DAWDataModel::noteCut(uint32 key, const char* what, int32 kept, const char* unit) const {
    if (std::find(notedCuts.begin(), notedCuts.end(), key) != notedCuts.end())
        return;
    notedCuts.push_back(key);
    String text = hostName.isEmpty() ? String::fromASCII("The host") : hostName;
    text.appendASCII(" sent more song data than the client keeps: ");
    text.appendASCII(what);
    text.appendASCII(" cut to ");
    text.appendIntValue(kept);
    text.appendASCII(" ");
    text.appendASCII(unit);
    GetLogger()->report(LogRecord(text, LogRecord::kWarning));
}

namespace {

// The log's words for the records of a list kind.
const char* listWords(uint32 kind) {
    // Each phrase brings its own verb, because noteCut continues it with " cut to " and the
    // number.
    switch (kind) {
        case DAWDataKind::kMarkers: return "the markers are";
        case DAWDataKind::kArranger: return "the arranger sections are";
        case DAWDataKind::kChords: return "the chords are";
        case DAWDataKind::kLyrics: return "the lyrics records are";
        case DAWDataKind::kSetList: return "the set list is";
        case DAWDataKind::kSections: return "the sections are";
        default: return "a list is";
    }
}

}  // namespace

// Stores a received list, replacing the one of its kind or adding to it, then tells the observers.
// What fits is worked out before anything is changed.
void DAWDataModel::updateList(const DAWDataList& list, bool append) {
    DataItemVector* target = findList(list.kind);
    if (!target)
        return;
    // The host's lists hold kMaxRecordsInAll records together, and each list no more than its
    // kind's limit: the records beyond are dropped.
    int64 others = 0;
    // The target is left out of the sum because a replacement frees its records; when appending
    // they are subtracted as kept instead.
    for (const DataItemVector* held : {&markers, &arranger, &chords, &lyrics, &setList, &sections})
        if (held != target)
            others += held->getCount();
    const int64 kept = append ? target->getCount() : 0;
    // For example, with 100 records allowed in all, 70 held by other lists, a limit of 50 for the
    // kind and 20 kept, the room is min(30, 50) - 20 = 10.
    const int64 room = std::min<int64>(kMaxRecordsInAll - others, getMaxRecords(list.kind)) - kept;
    // The room can be negative when the list is already over what is left, so it is raised to 0
    // here.
    const int64 taken = std::clamp<int64>(room, 0, list.items.getCount());
    // Records the reader had to skip count as cut too, even if all the remaining ones fit.
    const bool cut = taken < list.items.getCount() || list.skipped > 0;
    if (append) {
        // An append that is empty from the start is not a cut and still goes on to the signals
        // below.
        if (taken == 0 && cut) {
            noteCut(list.kind, listWords(list.kind), target->getCount());
            return;  // nothing changes
        }
        for (int32 i = 0; i < taken; i++)
            target->add(list.items.at(i));
    } else if (taken == list.items.getCount()) {
        *target = list.items;
    } else {
        // This local list hides the flag of the same name inside the block; the check after it
        // uses the flag again. With nothing taken, the replacement leaves the target empty.
        DataItemVector cut;
        cut.resize(int32(taken));
        for (int32 i = 0; i < taken; i++)
            cut.add(list.items.at(i));
        *target = std::move(cut);
    }
    // Done after the update, so the number logged is what the list now holds.
    if (cut)
        noteCut(list.kind, listWords(list.kind), target->getCount());

    // Raised before the first signal, so an observer comparing revisions during it already sees
    // the new number.
    if (list.kind == DAWDataKind::kMarkers)
        markersRevision++;
    signal(Message(Signals::kChanged));
    switch (list.kind) {
        case DAWDataKind::kMarkers:
            // The song times have to be current before kMarkerTrackChanged goes out, as its
            // receivers may read them.
            updateSongTimes();
            signal(Message(CString(DAWDataSignals::kMarkerTrackChanged)));
            break;
        case DAWDataKind::kSections: signal(Message(CString(DAWDataSignals::kSectionsChanged))); break;
        case DAWDataKind::kSetList: signal(Message(CString(DAWDataSignals::kSetListChanged))); break;
        case DAWDataKind::kLyrics:
            // Lyrics go to their listener by a direct call with the whole list, not by a signal of
            // their own. Arranger and chord lists have just the general kChanged.
            if (lyricsListener)
                lyricsListener->lyricsChanged(lyrics);
            break;
        default: break;
    }
}

}  // namespace Tessaly
