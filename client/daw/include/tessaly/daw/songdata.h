// The song's data lists as a DAW host sends them in 'OB' packets: markers ('Mark', with the
// song's start 'MSta' and end 'MEnd' among its records), arranger sections ('Arng') and lyrics
// ('Lyrc'). The data event 'EvDL' carries a whole list, 'EvD+' records to append to one.
//
// Payload (numbers in the writer's byte order, four-character codes first letter first):
//
//   u16 byte-order mark (the number 1)   4cc list kind   u32 list word   u32 record count
//   records: 4cc kind, u32 flags, u32 value, f64 start, f64 end,
//            text: UTF-8, zero-terminated, 1 to 64 bytes with the terminator
//
// The payload is network input: every count and length is checked against the bytes there
// are, and a list that is not exactly its records is refused whole (nothing changes).
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "quorix/object/object.h"

namespace Quorix {
struct DataPacket;
}

namespace Tessaly {

using namespace Quorix;

struct SongRecord {
    uint32 kind = 0;
    uint32 flags = 0;
    uint32 value = 0;  // the colour of an arranger section
    double start = 0.;
    double end = 0.;
    std::string text;  // UTF-8
};

struct SongDataList {
    uint32 kind = 0;
    uint32 word = 0;
    std::vector<SongRecord> records;
};

namespace SongDataKind {
constexpr uint32 kMarkers = fourCC("Mark");
constexpr uint32 kArranger = fourCC("Arng");
constexpr uint32 kLyrics = fourCC("Lyrc");
constexpr uint32 kSongStart = fourCC("MSta");
constexpr uint32 kSongEnd = fourCC("MEnd");
}  // namespace SongDataKind

namespace SongDataEvent {
constexpr uint32 kWholeList = fourCC("EvDL");
constexpr uint32 kAppend = fourCC("EvD+");
}  // namespace SongDataEvent

// Why a payload was refused, and where (the byte offset of the field that failed).
struct SongDataError {
    enum Code {
        kNone,
        kShortHeader,      // fewer bytes than the list header
        kByteOrder,        // the mark is not 1 in either byte order
        kShortRecord,      // the payload ends inside a record
        kUnterminatedText, // no terminator within 64 bytes
        kNotFinite,        // a start or end that is not a finite number
        kTrailingBytes,    // bytes after the counted records
        kTooManyRecords,   // the list would grow beyond kMaxRecords
        kUnknownEvent,     // a data event other than 'EvDL' and 'EvD+'
        kForeignPayload,   // a data packet whose payload is not the bytes behind its record
    };
    Code code = kNone;
    std::size_t offset = 0;
};

// The payload of a received 'OB' record, copied into out. The network hands the record with
// the bytes it received behind it (their number is the record's length; it refuses a frame
// that holds another number) and points the record's address field at them. The field is
// compared with that place, never followed: any other address came from the peer and is
// refused, as are a record of another size and a length beyond what the network carries.
bool takeDataPayload(std::vector<unsigned char>& out, const DataPacket& packet, SongDataError& error);

// Reads one payload. False, with the reason, when it is not exactly a list.
bool readSongDataList(SongDataList& out, const void* data, std::size_t length, SongDataError& error);
// The payload of a list (little-endian), as a host writes it; texts are cut at 63 bytes on a
// whole UTF-8 character.
std::vector<unsigned char> writeSongDataList(const SongDataList& list);

// The lists of one song: the markers, the arranger sections and the lyrics.
class SongData : public Object {
public:
    static constexpr std::size_t kMaxRecords = 65536;  // per list

    // Applies a payload of the data event; other list kinds are read and ignored (true).
    // False, with the reason, when it was refused; the lists are unchanged then.
    bool apply(uint32 event, const void* data, std::size_t length, SongDataError& error);

    // The list of the kind (empty when none arrived).
    const std::vector<SongRecord>& getRecords(uint32 kind) const;
    static bool isKept(uint32 kind);
    // One line per marker record, "<start>\t<text>" (start printed with %g), joined by "\n".
    std::string markerText() const;

private:
    std::map<uint32, std::vector<SongRecord>> lists;
};

}  // namespace Tessaly
