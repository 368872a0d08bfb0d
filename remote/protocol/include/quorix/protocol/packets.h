// Packet records of the remote component protocol: the 16-byte header, every code, and the
// fixed layout of each record. Records are plain little-endian structures built in memory
// and handed to the device network's sendPacket; received records arrive in the same
// layout and are checked with checkPacket before any field is read.
#pragma once

#include <bit>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "nembra/nembranet.h"
#include "quorix/base.h"
#include "quorix/error.h"

namespace Quorix {

static_assert(std::endian::native == std::endian::little, "packet records are laid out little-endian");

using Nembra::packetCode;
using Nembra::PacketHeader;

namespace PacketCode {
constexpr uint32 kMJ = packetCode('M', 'J');  // message, JSON
constexpr uint32 kBU = packetCode('B', 'U');  // message, UBJSON
constexpr uint32 kMZ = packetCode('M', 'Z');  // message, JSON compressed with zlib
constexpr uint32 kBZ = packetCode('B', 'Z');  // message, UBJSON compressed with zlib
constexpr uint32 kVP = packetCode('V', 'P');  // parameter value (curved position)
constexpr uint32 kCP = packetCode('C', 'P');  // parameter colour
constexpr uint32 kSP = packetCode('S', 'P');  // parameter string
constexpr uint32 kEP = packetCode('E', 'P');  // begin or end of an edit
constexpr uint32 kIP = packetCode('I', 'P');  // step a parameter
constexpr uint32 kMP = packetCode('M', 'P');  // menu text of a parameter
constexpr uint32 kRP = packetCode('R', 'P');  // range, curve and unit format
constexpr uint32 kLP = packetCode('L', 'P');  // list entries
constexpr uint32 kAK = packetCode('A', 'K');  // keep-alive
constexpr uint32 kCT = packetCode('C', 'T');  // DAW control
constexpr uint32 kIM = packetCode('I', 'M');  // music input event
constexpr uint32 kOB = packetCode('O', 'B');  // DAW data with a payload
constexpr uint32 kBM = packetCode('B', 'M');  // DAW meter block
constexpr uint32 kSM = packetCode('S', 'M');  // handled like 'BM'
constexpr uint32 kRL = packetCode('R', 'L');  // accepted by clients; nobody sends it
constexpr uint32 kBD = packetCode('B', 'D');  // accepted by clients; nobody sends it
constexpr uint32 kSF = packetCode('S', 'F');  // file transfer
constexpr uint32 kAF = packetCode('A', 'F');  // file transfer
constexpr uint32 kDF = packetCode('D', 'F');  // file transfer, and the answer to 'RF'
constexpr uint32 kRF = packetCode('R', 'F');  // file request
}  // namespace PacketCode

// The fixed record size of a code; 0 for a code without one.
constexpr uint32 getPacketSize(uint32 code) {
    return Nembra::getRecordSize(code);
}

// The header of a code with its size filled in and both ids zero.
constexpr PacketHeader makePacketHeader(uint32 code) {
    return PacketHeader{code, getPacketSize(code), 0, 0};
}

//------------------------------------------------------------------------------------------
// Records
//------------------------------------------------------------------------------------------

// 'MJ', 'BU', 'MZ', 'BZ': the encoded message travels behind the record.
struct MessagePacket {
    PacketHeader header;
    uint64 data;    // address of the encoded bytes
    uint32 length;  // number of encoded bytes
    uint32 reserved;
};

// Flags of parameter packets.
enum ParamPacketFlags : uint16 {
    kParamPacketDisabled = 1 << 0,
    kParamPacketEditBegins = 1 << 1,    // 'EP' only
    kParamPacketTransmitMark = 1 << 2,  // 'VP', 'RP', 'LP' only
};

constexpr std::size_t kPacketPathSize = 128;

// The prefix of every parameter packet; an 'EP' record is this prefix alone.
struct ParamPacket {
    PacketHeader header;
    char path[kPacketPathSize];  // ASCII, zero-terminated, at most 127 characters
    uint16 flags;
    uint16 reserved;
};

struct ValuePacket {  // 'VP'
    ParamPacket param;
    float value;  // curved position, 0 to 1
};

struct ColorPacket {  // 'CP'
    ParamPacket param;
    uint32 color;  // 0xAARRGGBB
};

constexpr std::size_t kStringValueSize = 256;

struct StringPacket {  // 'SP'
    ParamPacket param;
    char text[kStringValueSize];  // UTF-8, zero-terminated, at most 255 bytes
};

struct IncrementPacket {  // 'IP'
    ParamPacket param;
    int16 steps;  // positive steps up, negative steps down
    uint16 reserved;
};

struct MenuPacket {  // 'MP'
    ParamPacket param;
    char text[kStringValueSize];  // UTF-8, zero-terminated
};

constexpr std::size_t kRangeNameSize = 32;

struct RangePacket {  // 'RP'
    ParamPacket param;
    float value;
    float minimum;
    float maximum;
    float mid;
    float defaultValue;
    char curveName[kRangeNameSize];  // ASCII, at most 31 characters
    char unitName[kRangeNameSize];   // at most 31 characters
};

constexpr std::size_t kListTextSize = 1024;

struct ListPacket {  // 'LP'
    ParamPacket param;
    float value;
    char text[kListTextSize];  // entries joined by line feeds, at most 1023 bytes
};

// One entry of a 'CT' time packet.
struct TimeEntry {
    uint8 format;  // 0 seconds, 1 samples, 2 musical, others frames
    int8 sign;     // 1, or -1 for a negative time
    uint8 reserved[6];
    union {
        int64 samples;     // format 1
        uint16 fields[4];  // every other format
    };
};

constexpr std::size_t kMaxTimeEntries = 4;

struct ControlPacket {  // 'CT'
    PacketHeader header;
    uint32 kind;  // four-character code, 0 for the song position
    uint8 count;  // entries used
    uint8 reserved[3];
    TimeEntry entries[kMaxTimeEntries];
};

// Kinds of music input events ('IM'); read from the high byte they are the letters NO, NF,
// PB and MW.
namespace MusicInputKind {
constexpr uint32 kNoteOn = 0x4E4F;
constexpr uint32 kNoteOff = 0x4E46;
constexpr uint32 kPitchBend = 0x5042;
constexpr uint32 kModulation = 0x4D57;
}  // namespace MusicInputKind

struct MusicInputPacket {  // 'IM', from a client to its server; no answer
    PacketHeader header;
    uint32 tag;    // MusicInputKind
    uint32 pitch;  // MIDI note number, 0 to 127 (one byte and three zero bytes); 0 for the wheels
    float value;   // note on: velocity 0 to 1; note off: 0; a wheel: its normalized value 0 to 1
};

struct DataPacket {  // 'OB': the payload travels behind the record
    PacketHeader header;
    uint64 data;
    uint32 length;
    uint32 reserved;
    uint32 event;  // four-character code, e.g. 'EvDL'
    uint32 reserved2;
};

struct MeterGroup {
    uint16 type;
    uint16 first;
    uint16 count;
};

constexpr std::size_t kMaxMeterGroups = 42;
constexpr std::size_t kMaxMeterValues = 1024;

struct MeterPacket {  // 'BM', 'SM'
    PacketHeader header;
    uint32 kind;
    uint16 reserved;
    uint16 count;  // values used
    uint8 groupCount;
    uint8 reserved2;
    MeterGroup groups[kMaxMeterGroups];
    uint8 reserved3[2];
    uint8 values[kMaxMeterValues];
};

struct FilePacket {  // 'SF', 'AF', 'DF', 'RF'
    PacketHeader header;
    uint32 request;
    uint8 zero[8];
    uint16 status;
    uint16 reserved;
    uint8 data[4096];
};

enum FileAnswerStatus : uint16 { kFileAnswerSubscribed = 3, kFileAnswerUnknownClient = 4 };

//------------------------------------------------------------------------------------------
// Building
//------------------------------------------------------------------------------------------

// Copies text into a zero-terminated field of width bytes; at most width - 1 bytes, cut at
// a whole UTF-8 character. Answers the number of bytes copied.
std::size_t copyPacketText(char* field, std::size_t width, std::string_view text);
// The text of a field: up to its terminating zero, never beyond its width.
std::string_view readPacketText(const char* field, std::size_t width);
// The longest prefix of text of at most maximum bytes that ends at a whole UTF-8 character.
std::string_view cutUtf8(std::string_view text, std::size_t maximum);

// Header of the code, path (cut to 127 characters) and flags; the rest of the prefix zero.
// The build functions clear the whole record first.
void initParamPacket(ParamPacket& packet, uint32 code, std::string_view path, uint16 flags = 0);
void buildValuePacket(ValuePacket& packet, std::string_view path, uint16 flags, float value);
void buildColorPacket(ColorPacket& packet, std::string_view path, uint16 flags, uint32 color);
void buildStringPacket(StringPacket& packet, std::string_view path, uint16 flags, std::string_view text);
void buildEditPacket(ParamPacket& packet, std::string_view path, bool begins);
void buildRangePacket(RangePacket& packet, std::string_view path, uint16 flags, float value, float minimum,
                      float maximum, float mid, float defaultValue, std::string_view curveName,
                      std::string_view unitName);
// Entries joined by line feeds, cut to 1023 bytes at a whole UTF-8 character.
void buildListPacket(ListPacket& packet, std::string_view path, uint16 flags, float value,
                     const std::vector<std::string>& entries);
// The answer to a file request: ids swapped, the request's number, the status.
void buildFileAnswer(FilePacket& answer, const FilePacket& request, bool subscribed);

// The entries of a list packet; empty entries are dropped.
std::vector<std::string> splitListText(const ListPacket& packet);
// A music input event, ids zero (sendPacket fills them in).
void buildMusicInputPacket(MusicInputPacket& packet, uint32 kind, uint8 pitch, float value);

//------------------------------------------------------------------------------------------
// Checking received records
//------------------------------------------------------------------------------------------

enum class PacketCheck {
    kOk,
    kUnknownCode,  // a code without a fixed record size
    kWrongSize,    // header size differs from the code's record size
    kNotFinite,    // a float field is not a finite number
};

// Whether a received record may be read as its code: known code, header size equal to the
// code's record size, finite float fields. Text fields need no check (readPacketText).
PacketCheck checkPacket(const PacketHeader* packet);

// A received music input event, read and checked.
struct MusicInputEvent {
    uint32 kind = 0;  // MusicInputKind
    uint8 pitch = 0;  // 0 to 127
    float value = 0;  // 0 to 1
};

// Reads a checked 'IM' record (checkPacket said kOk). Refused, with the reason, out untouched:
// a kind that is none of MusicInputKind, a pitch beyond 127 (or pitch bytes that are not zero),
// a value outside 0 to 1, a wheel with a pitch.
bool readMusicInputPacket(MusicInputEvent& out, const MusicInputPacket& packet, Error* error = nullptr);

}  // namespace Quorix
