/*
 * Turns the bytes of a song data packet into lists of timed, labelled records and back, and keeps
 * the latest marker, arranger and lyrics lists. A payload is first copied out of its packet, then
 * parsed as a whole into a local list, and only a list that parsed completely replaces or extends
 * the stored one. A refusal returns false with a code and a byte offset in the error, leaving the
 * stored records as they were. The writer produces the little-endian form of the layout that the
 * reader accepts in both byte orders.
 */
#include "tessaly/daw/songdata.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "quorix/protocol/packets.h"

namespace Tessaly {

namespace {

// Byte-order mark, list kind, word and record count: 14 bytes.
constexpr std::size_t kHeaderSize = 2 + 4 + 4 + 4;
// Kind, flags, value, start and end: 28 bytes. The text follows with at least its terminator, so
// the shortest record takes 29.
constexpr std::size_t kRecordFixedSize = 4 + 4 + 4 + 8 + 8;
constexpr std::size_t kTextField = 64;  // with the terminator

// Reads fields in the writer's byte order; every read is checked against the end.
class PayloadReader {
public:
    // Null data counts as length 0, so every read fails instead of touching the pointer.
    PayloadReader(const void* data, std::size_t length)
        : bytes(static_cast<const unsigned char*>(data)), length(data ? length : 0) {}

    std::size_t position() const { return at; }
    // Reads advance only after their size check, so at never passes length and the subtraction
    // cannot wrap.
    std::size_t remaining() const { return length - at; }
    void setBigEndian(bool state) { bigEndian = state; }

    // Kind codes are most significant byte first whatever the mark says; setBigEndian does not
    // affect them.
    bool code(uint32& out) { return number(out, true); }
    bool u32(uint32& out) { return number(out, bigEndian); }
    bool u16(uint16& out) {
        if (remaining() < 2)
            return false;
        out = bigEndian ? uint16(bytes[at] << 8 | bytes[at + 1]) : uint16(bytes[at + 1] << 8 | bytes[at]);
        at += 2;
        return true;
    }
    bool f64(double& out) {
        if (remaining() < 8)
            return false;
        uint64 bits = 0;
        for (int i = 0; i < 8; i++) {
            // Bytes are taken most significant first: index 0 upward for big-endian, 7 downward
            // for little-endian.
            const uint64 byte = bytes[at + (bigEndian ? i : 7 - i)];
            bits = bits << 8 | byte;
        }
        out = std::bit_cast<double>(bits);
        at += 8;
        return true;
    }
    // A zero-terminated text of at most maximum bytes with the terminator.
    bool text(std::string& out, std::size_t maximum) {
        const std::size_t window = std::min(maximum, remaining());
        const void* zero = window ? std::memchr(bytes + at, 0, window) : nullptr;
        // On failure the position stays at the text's start, which readSongDataList relies on to
        // tell a short record from an unterminated one.
        if (!zero)
            return false;
        const std::size_t size = static_cast<const unsigned char*>(zero) - (bytes + at);
        out.assign(reinterpret_cast<const char*>(bytes + at), size);
        at += size + 1;
        return true;
    }

private:
    const unsigned char* bytes;
    std::size_t length;
    std::size_t at = 0;
    bool bigEndian = false;

    bool number(uint32& out, bool big) {
        if (remaining() < 4)
            return false;
        const unsigned char* p = bytes + at;
        out = big ? uint32(p[0]) << 24 | uint32(p[1]) << 16 | uint32(p[2]) << 8 | p[3]
                  : uint32(p[3]) << 24 | uint32(p[2]) << 16 | uint32(p[1]) << 8 | p[0];
        at += 4;
        return true;
    }
};

// Always returns false, so a caller can record the error and leave in one statement.
bool fail(SongDataError& error, SongDataError::Code code, std::size_t offset) {
    error.code = code;
    error.offset = offset;
    return false;
}

void putCode(std::vector<unsigned char>& out, uint32 code) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(code >> shift));
}

// Least significant byte first: value 1 in size 2 gives 01 00, the mark the reader takes as
// little-endian.
void putLittle(std::vector<unsigned char>& out, uint64 value, int size) {
    for (int i = 0; i < size; i++)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

}  // namespace

// The payload must lie directly behind the packet structure, in the same readable memory. out is
// cleared first, so a refused packet leaves it empty.
bool takeDataPayload(std::vector<unsigned char>& out, const DataPacket& packet, SongDataError& error) {
    error = SongDataError();
    out.clear();
    const unsigned char* behind = reinterpret_cast<const unsigned char*>(&packet) + sizeof(DataPacket);
    if (packet.header.size != sizeof(DataPacket) || packet.data != uint64(uintptr_t(behind)) ||
        packet.length > Nembra::kMaxPacketBytes - sizeof(DataPacket))
        return fail(error, SongDataError::kForeignPayload, 0);
    out.assign(behind, behind + packet.length);
    return true;
}

// out is assigned only at the very end, so a failed read leaves the caller's list untouched.
bool readSongDataList(SongDataList& out, const void* data, std::size_t length, SongDataError& error) {
    error = SongDataError();
    PayloadReader reader(data, length);
    uint16 mark = 0;
    if (reader.remaining() < kHeaderSize || !reader.u16(mark))
        return fail(error, SongDataError::kShortHeader, 0);
    // The mark is read as little-endian before the order is known: bytes 01 00 give 1, while 00 01
    // give 0x0100 and switch the reader to big-endian.
    if (mark == 0x0100)
        reader.setBigEndian(true);
    else if (mark != 1)
        return fail(error, SongDataError::kByteOrder, 0);
    SongDataList list;
    uint32 count = 0;
    // These results need no check, since the header size was tested above.
    reader.code(list.kind);
    reader.u32(list.word);
    reader.u32(count);
    if (count > SongData::kMaxRecords)
        return fail(error, SongDataError::kTooManyRecords, reader.position() - 4);
    // A count larger than the bytes could hold fails below, before it is trusted for memory.
    list.records.reserve(std::min<std::size_t>(count, reader.remaining() / (kRecordFixedSize + 1)));
    for (uint32 i = 0; i < count; i++) {
        SongRecord record;
        const std::size_t recordStart = reader.position();
        // Covers the fixed fields and one text byte, so the reads up to the text cannot fail.
        if (reader.remaining() < kRecordFixedSize + 1)
            return fail(error, SongDataError::kShortRecord, recordStart);
        reader.code(record.kind);
        reader.u32(record.flags);
        reader.u32(record.value);
        const std::size_t timeAt = reader.position();
        reader.f64(record.start);
        reader.f64(record.end);
        // NaN and infinities are refused; the offset is that of start even when end is the bad
        // one.
        if (!std::isfinite(record.start) || !std::isfinite(record.end))
            return fail(error, SongDataError::kNotFinite, timeAt);
        const std::size_t textAt = reader.position();
        if (!reader.text(record.text, kTextField))
            return fail(error, reader.remaining() < kTextField ? SongDataError::kShortRecord
                                                               : SongDataError::kUnterminatedText,
                        textAt);
        list.records.push_back(std::move(record));
    }
    // The count must account for every byte, so leftovers refuse the whole list.
    if (reader.remaining() != 0)
        return fail(error, SongDataError::kTrailingBytes, reader.position());
    out = std::move(list);
    return true;
}

std::vector<unsigned char> writeSongDataList(const SongDataList& list) {
    std::vector<unsigned char> out;
    putLittle(out, 1, 2);
    putCode(out, list.kind);
    putLittle(out, list.word, 4);
    putLittle(out, list.records.size(), 4);
    for (const SongRecord& record : list.records) {
        putCode(out, record.kind);
        putLittle(out, record.flags, 4);
        putLittle(out, record.value, 4);
        putLittle(out, std::bit_cast<uint64>(record.start), 8);
        putLittle(out, std::bit_cast<uint64>(record.end), 8);
        // Leaves room for the terminator: at most 63 text bytes, 64 with the zero. "Verse" takes
        // 6, making its record 34 bytes.
        const std::string_view text = cutUtf8(record.text, kTextField - 1);
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
    }
    return out;
}

//------------------------------------------------------------------------------------------
// SongData
//------------------------------------------------------------------------------------------

bool SongData::isKept(uint32 kind) {
    return kind == SongDataKind::kMarkers || kind == SongDataKind::kArranger || kind == SongDataKind::kLyrics;
}

// A whole list replaces the records of its kind, so an empty one clears them; an append adds
// behind them.
bool SongData::apply(uint32 event, const void* data, std::size_t length, SongDataError& error) {
    if (event != SongDataEvent::kWholeList && event != SongDataEvent::kAppend)
        return fail(error, SongDataError::kUnknownEvent, 0);
    SongDataList list;
    if (!readSongDataList(list, data, length, error))
        return false;
    // A well-formed list of another kind is dropped and still counts as success; a malformed one
    // has already failed.
    if (!isKept(list.kind))
        return true;
    std::vector<SongRecord>& records = lists[list.kind];
    if (event == SongDataEvent::kWholeList) {
        records = std::move(list.records);
        return true;
    }
    // The limit holds for the sum, as repeated appends could each pass the reader's own check.
    if (records.size() + list.records.size() > kMaxRecords)
        return fail(error, SongDataError::kTooManyRecords, 0);
    records.insert(records.end(), std::make_move_iterator(list.records.begin()),
                   std::make_move_iterator(list.records.end()));
    return true;
}

// An unknown kind gives a shared empty vector, so the reference is valid either way. A later apply
// can change the records behind it.
const std::vector<SongRecord>& SongData::getRecords(uint32 kind) const {
    static const std::vector<SongRecord> none;
    auto found = lists.find(kind);
    return found != lists.end() ? found->second : none;
}

// One line per marker, without a final newline: 12.5 and "Verse" give "12.5", a tab, "Verse".
// Testing for empty text suffices as separator logic because each line holds at least its number
// and tab.
std::string SongData::markerText() const {
    std::string text;
    for (const SongRecord& record : getRecords(SongDataKind::kMarkers)) {
        if (!text.empty())
            text += '\n';
        char start[32];
        std::snprintf(start, sizeof start, "%g", record.start);
        text += start;
        text += '\t';
        text += record.text;
    }
    return text;
}

}  // namespace Tessaly
