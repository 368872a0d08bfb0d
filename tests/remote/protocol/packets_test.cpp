// Packet records: layouts, building, reading and the checks a receiver makes, and records
// travelling through the device network (in memory and in-process).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "memory_network.h"
#include "quorix/protocol/network.h"
#include "quorix/protocol/packets.h"

using namespace Quorix;

namespace {

// Stringizes the type and member into the row's label and sets the compiler's own offsetof and
// sizeof beside the literals, so a failing row names its field. No object is needed, because
// sizeof does not evaluate its operand.
#define FIELD(Type, member, offset, width) \
    { #Type "::" #member, offsetof(Type, member), sizeof(Type::member), offset, width }

// Pins where each listed field lies, since both ends of a transfer must agree on it. Offsets count
// from the start of the named type: value in ValuePacket sits at 148 because the ParamPacket part
// ahead of it takes 16 + 128 + 2 + 2 bytes, while the TimeEntry and MeterGroup rows count from the
// start of one entry. Inserting, widening or reordering a member shifts everything behind it and
// fails here.
TEST(PacketLayouts, OffsetsAndWidthsOfEveryField) {
    struct Row {
        const char* field;
        // The literals also fix the gaps and overlaps. The one-byte count of ControlPacket at 20
        // is followed by three unused bytes before entries at 24; groups in MeterPacket ends at 26
        // + 252 = 278 but values starts at 280; samples and fields of TimeEntry share the same
        // eight bytes at 8.
        std::size_t offset, width, expectedOffset, expectedWidth;
    } rows[] = {
        FIELD(PacketHeader, code, 0, 4),        FIELD(PacketHeader, size, 4, 4),
        FIELD(PacketHeader, sender, 8, 4),      FIELD(PacketHeader, receiver, 12, 4),
        FIELD(MessagePacket, data, 16, 8),      FIELD(MessagePacket, length, 24, 4),
        FIELD(MessagePacket, reserved, 28, 4),  FIELD(ParamPacket, path, 16, 128),
        FIELD(ParamPacket, flags, 144, 2),      FIELD(ParamPacket, reserved, 146, 2),
        FIELD(ValuePacket, value, 148, 4),      FIELD(ColorPacket, color, 148, 4),
        FIELD(StringPacket, text, 148, 256),    FIELD(IncrementPacket, steps, 148, 2),
        FIELD(MenuPacket, text, 148, 256),      FIELD(RangePacket, value, 148, 4),
        FIELD(RangePacket, minimum, 152, 4),    FIELD(RangePacket, maximum, 156, 4),
        FIELD(RangePacket, mid, 160, 4),        FIELD(RangePacket, defaultValue, 164, 4),
        FIELD(RangePacket, curveName, 168, 32), FIELD(RangePacket, unitName, 200, 32),
        FIELD(ListPacket, value, 148, 4),       FIELD(ListPacket, text, 152, 1024),
        FIELD(ControlPacket, kind, 16, 4),      FIELD(ControlPacket, count, 20, 1),
        FIELD(ControlPacket, entries, 24, 64),  FIELD(TimeEntry, format, 0, 1),
        FIELD(TimeEntry, sign, 1, 1),           FIELD(TimeEntry, samples, 8, 8),
        FIELD(TimeEntry, fields, 8, 8),         FIELD(MusicInputPacket, tag, 16, 4),
        FIELD(MusicInputPacket, pitch, 20, 4),  FIELD(MusicInputPacket, value, 24, 4),
        FIELD(DataPacket, data, 16, 8),
        FIELD(DataPacket, length, 24, 4),       FIELD(DataPacket, reserved, 28, 4),
        FIELD(DataPacket, event, 32, 4),        FIELD(DataPacket, reserved2, 36, 4),
        FIELD(MeterPacket, kind, 16, 4),        FIELD(MeterPacket, reserved, 20, 2),
        FIELD(MeterPacket, count, 22, 2),       FIELD(MeterPacket, groupCount, 24, 1),
        FIELD(MeterPacket, groups, 26, 252),    FIELD(MeterPacket, values, 280, 1024),
        FIELD(MeterGroup, type, 0, 2),          FIELD(MeterGroup, first, 2, 2),
        FIELD(MeterGroup, count, 4, 2),         FIELD(FilePacket, request, 16, 4),
        FIELD(FilePacket, zero, 20, 8),         FIELD(FilePacket, status, 28, 2),
        FIELD(FilePacket, reserved, 30, 2),
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.offset, row.expectedOffset) << row.field;
        EXPECT_EQ(row.width, row.expectedWidth) << row.field;
    }
}

// Holds three sources of a record's size together: the table behind getPacketSize, the struct as
// compiled, and the size makePacketHeader writes. A receiver compares the declared size with the
// one its code demands, so a struct that grows without its table entry would have its records
// refused.
TEST(PacketLayouts, RecordSizesAndCodes) {
    struct Row {
        uint32 code;
        std::size_t structure;
        uint32 expected;
    } rows[] = {
        {PacketCode::kMJ, sizeof(MessagePacket), 32},    {PacketCode::kBU, sizeof(MessagePacket), 32},
        {PacketCode::kMZ, sizeof(MessagePacket), 32},    {PacketCode::kBZ, sizeof(MessagePacket), 32},
        {PacketCode::kVP, sizeof(ValuePacket), 152},     {PacketCode::kCP, sizeof(ColorPacket), 152},
        {PacketCode::kSP, sizeof(StringPacket), 404},    {PacketCode::kEP, sizeof(ParamPacket), 148},
        {PacketCode::kIP, sizeof(IncrementPacket), 152}, {PacketCode::kMP, sizeof(MenuPacket), 404},
        {PacketCode::kRP, sizeof(RangePacket), 232},     {PacketCode::kLP, sizeof(ListPacket), 1176},
        {PacketCode::kAK, sizeof(PacketHeader), 16},     {PacketCode::kCT, sizeof(ControlPacket), 88},
        {PacketCode::kIM, sizeof(MusicInputPacket), 28}, {PacketCode::kOB, sizeof(DataPacket), 40},
        {PacketCode::kBM, sizeof(MeterPacket), 1304},    {PacketCode::kSM, sizeof(MeterPacket), 1304},
        {PacketCode::kDF, sizeof(FilePacket), 4128},     {PacketCode::kRF, sizeof(FilePacket), 4128},
        {PacketCode::kSF, sizeof(FilePacket), 4128},     {PacketCode::kAF, sizeof(FilePacket), 4128},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(getPacketSize(row.code), row.expected) << std::hex << row.code;
        EXPECT_EQ(row.structure, row.expected) << std::hex << row.code;
        // The header starts with sender and receiver at zero, so whoever sends the record fills in
        // the ids after building it, as the network tests further down do.
        PacketHeader header = makePacketHeader(row.code);
        EXPECT_EQ(header.size, row.expected);
        EXPECT_EQ(header.sender, 0u);
        EXPECT_EQ(header.receiver, 0u);
    }
    // Fixes the byte order of a code in memory. 0x4A4D is stored as 4D 4A 00 00 on a little-endian
    // machine, which puts the two letters in reading order; the numeric constants below therefore
    // look reversed.
    unsigned char bytes[4];
    uint32 mj = PacketCode::kMJ;
    std::memcpy(bytes, &mj, 4);
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 4), (std::vector<unsigned char>{0x4D, 0x4A, 0, 0}));
    EXPECT_EQ(PacketCode::kMJ, 0x4A4Du);
    EXPECT_EQ(PacketCode::kBZ, 0x5A42u);
    EXPECT_EQ(PacketCode::kCT, 0x5443u);
    EXPECT_EQ(PacketCode::kOB, 0x424Fu);
    EXPECT_EQ(PacketCode::kBM, 0x4D42u);
    // Zero is the answer for a code without a record size of its own. The unknown code case in the
    // checkPacket test relies on kRL being such a code.
    EXPECT_EQ(getPacketSize(PacketCode::kRL), 0u);
    EXPECT_EQ(getPacketSize(PacketCode::kBD), 0u);
}

// A path field has 128 bytes and the last is kept for the terminating zero, so 200 characters
// arrive as 127. The cut is silent: two long paths that differ only after the 127th character
// would name the same parameter.
TEST(PacketBuilding, PathsAreCutTo127Characters) {
    ValuePacket packet;
    std::string path(200, 'p');
    buildValuePacket(packet, path, kParamPacketTransmitMark, 0.5f);
    EXPECT_EQ(readPacketText(packet.param.path, sizeof packet.param.path), std::string(127, 'p'));
    EXPECT_EQ(packet.param.path[127], 0);
    EXPECT_EQ(packet.param.header.code, PacketCode::kVP);
    EXPECT_EQ(packet.param.header.size, 152u);
    // Compares with a plain 4 rather than the constant, so that changing the value of
    // kParamPacketTransmitMark is noticed as a change of the record format.
    EXPECT_EQ(packet.param.flags, 4);
    EXPECT_EQ(packet.value, 0.5f);

    // An edit's begin and end are the same 148-byte record with the same path; the flags alone
    // tell them apart. The second build reuses the record, which shows that the begin flag is
    // overwritten and not kept.
    ParamPacket edit;
    buildEditPacket(edit, "mixer/channel/ch1/volume", true);
    EXPECT_EQ(edit.header.size, 148u);
    EXPECT_EQ(edit.flags, kParamPacketEditBegins);
    buildEditPacket(edit, "mixer/channel/ch1/volume", false);
    EXPECT_EQ(edit.flags, 0);
}

TEST(PacketBuilding, TextsAreCutAtAWholeUtf8Character) {
    // "é" is two bytes: a cut between them would leave half a character.
    struct Case {
        std::string text;
        // Counted in bytes, not characters, and without the terminator: 63 is what a 64-byte field
        // can hold. The two-byte character after 62 letters would end at byte 64, so it is dropped
        // whole and 62 bytes remain; after 61 letters it ends at exactly 63 and stays. The
        // three-byte and four-byte rows test the same edge.
        std::size_t maximum;
        std::string expected;
    } cases[] = {
        {"abc", 10, "abc"},
        {std::string(62, 'a') + "\xC3\xA9", 63, std::string(62, 'a') + ""},
        {std::string(61, 'a') + "\xC3\xA9", 63, std::string(61, 'a') + "\xC3\xA9"},
        {std::string(61, 'a') + "\xE2\x82\xAC", 63, std::string(61, 'a')},
        {std::string(60, 'a') + "\xF0\x9F\x8E\xB5", 63, std::string(60, 'a')},
        {std::string(59, 'a') + "\xF0\x9F\x8E\xB5", 63, std::string(59, 'a') + "\xF0\x9F\x8E\xB5"},
        // Not UTF-8 at the cut (a run of continuation bytes): cut at the byte.
        {"a" + std::string(70, '\x80'), 63, "a" + std::string(62, '\x80')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cutUtf8(c.text, c.maximum), c.expected) << c.text.size();

    // A 300-byte string value travels as at most 255 bytes, whole characters only.
    std::string text;
    // Two-byte characters make the odd limit of 255 fall inside a character: 127 of them take 254
    // bytes and the 128th would need byte 256. The expected length is therefore 254, one less than
    // the field could hold.
    while (text.size() < 300)
        text += "\xC3\xA9";
    StringPacket packet;
    buildStringPacket(packet, "document/title", 0, text);
    std::string_view sent = readPacketText(packet.text, sizeof packet.text);
    EXPECT_EQ(sent.size(), 254u);
    EXPECT_EQ(sent, std::string_view(text).substr(0, 254));
    char field[64];
    // The result is the number of text bytes copied, without the terminator. 64 characters offered
    // to a 64-byte field give 63, and building a std::string from the bare array on the next line
    // depends on the zero behind them.
    EXPECT_EQ(copyPacketText(field, sizeof field, std::string(63, 'x') + "y"), 63u);
    EXPECT_EQ(std::string(field), std::string(63, 'x'));
}

// Curve and unit names live in 32-byte fields, so 40 characters become 31, and an empty name reads
// back as empty. The numbers passed are all different, so swapping the minimum, maximum or default
// among the neighbouring float arguments would show.
TEST(PacketBuilding, RangePacketNames) {
    RangePacket packet;
    buildRangePacket(packet, "transport/tempo", 1, 0.25f, 20, 300, 0, 120, std::string(40, 'c'), "");
    EXPECT_EQ(readPacketText(packet.curveName, sizeof packet.curveName), std::string(31, 'c'));
    EXPECT_EQ(readPacketText(packet.unitName, sizeof packet.unitName), "");
    EXPECT_EQ(packet.minimum, 20.0f);
    EXPECT_EQ(packet.maximum, 300.0f);
    EXPECT_EQ(packet.defaultValue, 120.0f);
}

// Entries travel as one text joined by newlines in a 1024-byte field, and splitting skips empty
// pieces. Positions are therefore not preserved when an entry is empty: "Three" goes in at index 2
// and comes back at index 1.
TEST(PacketBuilding, ListEntriesJoinAndSplit) {
    ListPacket packet;
    buildListPacket(packet, "list", 0, 0.0f, {"One", "", "Three"});
    EXPECT_EQ(readPacketText(packet.text, sizeof packet.text), "One\n\nThree");
    EXPECT_EQ(splitListText(packet), (std::vector<std::string>{"One", "Three"})) << "empty entries vanish";

    // The joined text must overflow the field. Entries 0 to 9 take 11 bytes each with their
    // separator and the others 12, so a hundred need 110 + 1080 - 1 = 1189 bytes against 1023
    // available. Entries 0 to 85 with separators fill 1022 bytes, which leaves a single byte for
    // the start of entry 86.
    std::vector<std::string> many;
    for (int i = 0; i < 100; i++)
        many.push_back("Entry " + std::to_string(i) + " \xC3\xA9");
    buildListPacket(packet, "list", 0, 0.0f, many);
    std::string_view text = readPacketText(packet.text, sizeof packet.text);
    EXPECT_LE(text.size(), 1023u);
    std::vector<std::string> back = splitListText(packet);
    // Has to be an ASSERT: with an empty vector, back.size() - 1 below would wrap around and index
    // far outside the list.
    ASSERT_FALSE(back.empty());
    for (std::size_t i = 0; i + 1 < back.size(); i++)
        EXPECT_EQ(back[i], many[i]);
    // rfind with start position 0 can match only at the beginning, so this asks whether the last
    // piece received is a prefix of the entry sent at that index. Entries before it are compared
    // in full.
    EXPECT_EQ(many[back.size() - 1].rfind(back.back(), 0), 0u) << "the cut entry arrives shorter";

    // A separator at either end and a text without terminator filling the whole field.
    std::memset(packet.text, 'x', sizeof packet.text);
    packet.text[0] = '\n';
    packet.text[sizeof packet.text - 1] = '\n';
    // No zero byte exists anywhere in the field now, so splitting has to stop at the field's size.
    // The newlines at both ends produce empty pieces that are dropped, and one entry of 1024 - 2 =
    // 1022 characters is left.
    back = splitListText(packet);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].size(), sizeof packet.text - 2);
}

// An answer is derived from the request: sender and receiver trade places, so 9 to 2 becomes 2 to
// 9, and the request number is echoed so that the asker can match the two. The code changes from
// kRF to kDF, and the bool alone picks the status.
TEST(PacketBuilding, FileAnswer) {
    FilePacket request{};
    request.header = makePacketHeader(PacketCode::kRF);
    request.header.sender = 9;
    request.header.receiver = 2;
    request.request = 0xABCD;
    FilePacket answer;
    buildFileAnswer(answer, request, false);
    EXPECT_EQ(answer.header.code, PacketCode::kDF);
    EXPECT_EQ(answer.header.size, 4128u);
    EXPECT_EQ(answer.header.sender, 2u);
    EXPECT_EQ(answer.header.receiver, 9u);
    EXPECT_EQ(answer.request, 0xABCDu);
    EXPECT_EQ(answer.status, kFileAnswerUnknownClient);
    buildFileAnswer(answer, request, true);
    EXPECT_EQ(answer.status, kFileAnswerSubscribed);
}

// Runs checkPacket on good records, then on the same records with one thing wrong at a time. The
// check gets only a header pointer and has to find the full record through the code, which is why
// the code and the declared size matter as much as the floats.
TEST(PacketCheck, SizesAndFloats) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    ValuePacket value;
    buildValuePacket(value, "a", 0, 0.5f);
    RangePacket range;
    buildRangePacket(range, "a", 0, 0.5f, 0, 1, 0, 0, "", "");
    ListPacket list;
    buildListPacket(list, "a", 0, 0.5f, {"x"});
    MusicInputPacket note;
    buildMusicInputPacket(note, MusicInputKind::kNoteOn, 60, 0.5f);

    // All four must pass untouched first; otherwise a refusal in the table below could come from
    // the builder and not from the change under test.
    EXPECT_EQ(checkPacket(&value.param.header), PacketCheck::kOk);
    EXPECT_EQ(checkPacket(&note.header), PacketCheck::kOk);
    EXPECT_EQ(checkPacket(&range.param.header), PacketCheck::kOk);
    EXPECT_EQ(checkPacket(&list.param.header), PacketCheck::kOk);

    struct Case {
        const char* what;
        PacketHeader* header;
        // The lambdas capture the records above by reference and edit them in place, and header
        // points into the same record. Undo restores a valid state, not always the old one: value
        // goes from 0.5 to 0, which is just as finite.
        std::function<void()> change;
        std::function<void()> undo;
        PacketCheck expected;
    } cases[] = {
        {"VP declared 16", &value.param.header, [&] { value.param.header.size = 16; },
         [&] { value.param.header.size = 152; }, PacketCheck::kWrongSize},
        {"VP declared 404", &value.param.header, [&] { value.param.header.size = 404; },
         [&] { value.param.header.size = 152; }, PacketCheck::kWrongSize},
        {"unknown code", &value.param.header, [&] { value.param.header.code = PacketCode::kRL; },
         [&] { value.param.header.code = PacketCode::kVP; }, PacketCheck::kUnknownCode},
        {"VP NaN", &value.param.header, [&] { value.value = nan; }, [&] { value.value = 0; },
         PacketCheck::kNotFinite},
        {"VP inf", &value.param.header, [&] { value.value = -inf; }, [&] { value.value = 0; },
         PacketCheck::kNotFinite},
        {"RP min", &range.param.header, [&] { range.minimum = nan; }, [&] { range.minimum = 0; },
         PacketCheck::kNotFinite},
        {"RP max", &range.param.header, [&] { range.maximum = inf; }, [&] { range.maximum = 1; },
         PacketCheck::kNotFinite},
        {"RP mid", &range.param.header, [&] { range.mid = nan; }, [&] { range.mid = 0; },
         PacketCheck::kNotFinite},
        {"RP default", &range.param.header, [&] { range.defaultValue = inf; },
         [&] { range.defaultValue = 0; }, PacketCheck::kNotFinite},
        {"RP value", &range.param.header, [&] { range.value = nan; }, [&] { range.value = 0; },
         PacketCheck::kNotFinite},
        {"LP value", &list.param.header, [&] { list.value = inf; }, [&] { list.value = 0; },
         PacketCheck::kNotFinite},
        {"IM value", &note.header, [&] { note.value = nan; }, [&] { note.value = 0.5f; }, PacketCheck::kNotFinite},
        {"IM declared 24", &note.header, [&] { note.header.size = 24; }, [&] { note.header.size = 28; },
         PacketCheck::kWrongSize},
    };
    // Checking again after the undo proves that the change alone caused the refusal, and keeps a
    // forgotten undo from spoiling the later rows that share the record. Declaring 404 for a
    // ValuePacket is a useful row because that size is right for a StringPacket: a size must fit
    // its own code, not just any known one.
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(checkPacket(c.header), c.expected) << c.what;
        c.undo();
        EXPECT_EQ(checkPacket(c.header), PacketCheck::kOk) << c.what;
    }
}

// A music input event's bytes: the kind at 16, the pitch as one byte with three zero bytes
// at 20, the value at 24.
TEST(MusicInputPackets, BuiltByteForByte) {
    MusicInputPacket packet;
    // Filling the record with 0xAB first exposes every byte the builder fails to write, above all
    // the three zero bytes behind the pitch. Without it, leftover zeros on the stack could hide
    // the omission.
    std::memset(&packet, 0xAB, sizeof packet);
    buildMusicInputPacket(packet, MusicInputKind::kNoteOn, 60, 0.75f);
    unsigned char bytes[sizeof packet];
    std::memcpy(bytes, &packet, sizeof packet);
    // Written for little-endian storage: the size 28 is 1C 00 00 00, and 0.75f is 0x3F400000,
    // hence 00 00 40 3F at the end.
    const unsigned char expected[28] = {'I', 'M', 0, 0, 28, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        0x4F, 0x4E, 0, 0, 60, 0, 0, 0, 0x00, 0x00, 0x40, 0x3F};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof expected), 0);
    EXPECT_EQ(packet.header.code, PacketCode::kIM);
}

// What a host reads of a received event: the four kinds with pitches and values in range; every
// other record is refused with the place it was refused at, and nothing of it is read.
TEST(MusicInputPackets, ReadingRefusesWhatNoClientSends) {
    struct Case {
        const char* name;
        uint32 kind;
        uint32 pitch;
        float value;
        // The expected offset is that of the offending field: 16 for the kind, 20 for the pitch,
        // 24 for the value. Each refused row breaks just one field, so the table does not settle
        // which is reported when several are wrong. The row with pitch 0x0100 + 60 has a valid low
        // byte, so a reader that narrowed to one byte before checking would wrongly take it as 60.
        int64 refusedAt;  // -1: read
    } cases[] = {
        {"note on", MusicInputKind::kNoteOn, 127, 1.f, -1},
        {"note off", MusicInputKind::kNoteOff, 0, 0.f, -1},
        {"pitch bend centre", MusicInputKind::kPitchBend, 0, 0.5f, -1},
        {"modulation", MusicInputKind::kModulation, 0, 0.f, -1},
        {"unknown kind", 0x4E4E, 60, 0.5f, 16},
        {"the kind's letters the other way round", 0x4F4E, 60, 0.5f, 16},
        {"pitch 128", MusicInputKind::kNoteOn, 128, 0.5f, 20},
        {"pitch bytes not zero", MusicInputKind::kNoteOn, 0x0100 + 60, 0.5f, 20},
        {"a wheel with a pitch", MusicInputKind::kPitchBend, 1, 0.5f, 20},
        {"velocity above 1", MusicInputKind::kNoteOn, 60, 1.0001f, 24},
        {"negative velocity", MusicInputKind::kNoteOn, 60, -0.1f, 24},
        {"wheel above 1", MusicInputKind::kModulation, 0, 2.f, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MusicInputPacket packet;
        // The record is built with pitch 0 and the raw 32-bit field set afterwards, so the row's
        // exact bits reach the reader whatever the builder does with a pitch.
        buildMusicInputPacket(packet, c.kind, 0, c.value);
        packet.pitch = c.pitch;
        MusicInputEvent event;
        // 99 is a marker that no row uses as its pitch. Finding it after a refusal shows that the
        // event was not partly filled in, so a caller's event keeps its contents on failure.
        event.pitch = 99;
        Error error;
        const bool read = readMusicInputPacket(event, packet, &error);
        EXPECT_EQ(read, c.refusedAt < 0);
        if (read) {
            EXPECT_EQ(event.kind, c.kind);
            EXPECT_EQ(event.pitch, c.pitch);
            EXPECT_EQ(event.value, c.value);
            EXPECT_FALSE(error.failed());
        } else {
            EXPECT_EQ(event.pitch, 99) << "nothing read";
            EXPECT_EQ(error.code, Error::kMalformed);
            EXPECT_EQ(error.offset, c.refusedAt);
            EXPECT_FALSE(error.message.isEmpty());
        }
    }
}

//------------------------------------------------------------------------------------------
// Through the device network
//------------------------------------------------------------------------------------------

class Recorder : public Nembra::IPacketHandler {
public:
    std::vector<std::vector<unsigned char>> records;
    // Copies each record while the call lasts, taking as many bytes as its header declares, so
    // that tests can inspect records after poll has returned. A failed check is reported by EXPECT
    // but does not stop the recording.
    Nembra::int32 onPacket(Nembra::PacketSource*, const PacketHeader* packet) override {
        EXPECT_EQ(checkPacket(packet), PacketCheck::kOk);
        const unsigned char* p = reinterpret_cast<const unsigned char*>(packet);
        records.emplace_back(p, p + packet->size);
        // A message record holds only the address and length of its text, so the bytes copied
        // above are not enough. The text itself has to be fetched here; a test that followed the
        // saved address later could read memory that is gone or changed.
        if (packet->code == PacketCode::kMJ) {
            const auto* message = reinterpret_cast<const MessagePacket*>(packet);
            const char* data = reinterpret_cast<const char*>(uintptr_t(message->data));
            texts.emplace_back(data, message->length);
        }
        return 0;
    }
    std::vector<std::string> texts;
};

// Time moves only through advance, which makes the deliveries exact. With a latency of 20, the
// values sent at 0, 5 and 10 are due at 20, 25 and 30, and the message sent at 15 is due at 35.
// The polls at 15, 20 and 40 therefore hand over 0, 1 and 3 records.
TEST(PacketTravel, MemoryNetworkDeliversInOrderAfterItsLatency) {
    Quorix::Test::MemoryNetwork bus;
    bus.latency = 20;
    // Has to come after the bus is constructed: while a MemoryNetwork exists, getNetworkServices
    // returns it as the network, and the assertion stops the test if it does not.
    NetworkServices services = getNetworkServices();
    ASSERT_EQ(services.network, &bus);
    Recorder server, client;
    uint32 serverId = 0, clientId = 0;
    Nembra::ServiceRecord record{sizeof record, 0, "Host/1", "DAW", nullptr, nullptr, 0, 0};
    services.network->publish(&serverId, &server, &record, 1);
    services.network->registerPacketHandler(&clientId, &client);

    for (int i = 0; i < 3; i++) {
        ValuePacket packet;
        buildValuePacket(packet, "transport/tempo", 0, float(i) / 4);
        packet.param.header.sender = clientId;
        packet.param.header.receiver = serverId;
        EXPECT_EQ(services.network->sendPacket(&packet.param.header, 0), Nembra::kResultOk);
        bus.advance(5);
    }
    std::string text = "{\"id\":\"Subscribe\"}";
    MessagePacket message{makePacketHeader(PacketCode::kMJ), uint64(uintptr_t(text.data())),
                          uint32(text.size()), 0};
    message.header.sender = clientId;
    message.header.receiver = serverId;
    services.network->sendPacket(&message.header, 0);
    // Overwrites the characters in place with the same length while the message is still on its
    // way. The handler must still see the original text, so the network cannot simply pass the
    // sender's address on.
    text.assign(text.size(), '#');  // copied at send

    EXPECT_EQ(services.network->poll(), 0);
    bus.advance(5);
    EXPECT_EQ(services.network->poll(), 1);
    bus.advance(20);
    EXPECT_EQ(services.network->poll(), 3);
    ASSERT_EQ(server.records.size(), 4u);
    // Comparing by index checks the order as well as the contents; the values 0, 0.25 and 0.5 are
    // exact in a float, so plain equality is enough.
    for (int i = 0; i < 3; i++) {
        ValuePacket received;
        std::memcpy(&received, server.records[i].data(), sizeof received);
        EXPECT_EQ(received.value, float(i) / 4);
        EXPECT_EQ(readPacketText(received.param.path, sizeof received.param.path), "transport/tempo");
    }
    EXPECT_EQ(server.texts, (std::vector<std::string>{"{\"id\":\"Subscribe\"}"}));

    // A value record that declares 16 bytes instead of 152 is turned down by sendPacket itself,
    // through its return value.
    ValuePacket wrong;
    buildValuePacket(wrong, "x", 0, 0);
    wrong.param.header.size = 16;
    wrong.param.header.sender = clientId;
    EXPECT_EQ(services.network->sendPacket(&wrong.param.header, 0), Nembra::kInvalidArgument);
}

// A server stays available for 3000 time units after its latest announcement. The second one, at
// 2999, restarts the count: at 5998 nothing new has been logged, and one unit later the server is
// reported gone. Announcing the same name again neither logs a second arrival nor gives it a new
// id.
TEST(PacketTravel, MemoryNetworkServersComeAndGo) {
    Quorix::Test::MemoryNetwork bus;
    struct Listener : Nembra::IServerListener {
        std::vector<std::string> log;
        void serverAvailable(uint32 id, const Nembra::ServiceRecord& r) override {
            log.push_back("a" + std::to_string(id) + r.name);
        }
        void serverUnavailable(uint32 id) override { log.push_back("u" + std::to_string(id)); }
        void serverChanged(uint32 id) override { log.push_back("c" + std::to_string(id)); }
    } listener;
    uint32 id = bus.announceServer("Tessaly/3.0");
    // Added after the announcement on purpose: a listener that joins late is still told about
    // servers already known, on the next poll.
    bus.addServerListener(&listener);
    bus.poll();
    EXPECT_EQ(listener.log, (std::vector<std::string>{"a" + std::to_string(id) + "Tessaly/3.0"}));
    bus.advance(2999);
    bus.announceServer("Tessaly/3.0");
    bus.advance(2999);
    bus.poll();
    EXPECT_EQ(listener.log.size(), 1u);
    bus.advance(1);
    bus.poll();
    EXPECT_EQ(listener.log.back(), "u" + std::to_string(id));
}

// Without a MemoryNetwork alive, getNetworkServices yields the Nembra library's own manager, and
// the same Recorder handlers work on it. This time the record goes from the published server to
// the client.
TEST(PacketTravel, NembranetCarriesRecordsInProcess) {
    NetworkServices services = getNetworkServices();
    ASSERT_EQ(services.network, NembraGetNetworkManager());
    Recorder server, client;
    uint32 serverId = 0, clientId = 0;
    Nembra::ServiceRecord record{sizeof record, 0, "Host/1", "DAW", nullptr, nullptr, 0, 0};
    ASSERT_EQ(services.network->publish(&serverId, &server, &record, 0), Nembra::kResultOk);
    ASSERT_EQ(services.network->registerPacketHandler(&clientId, &client), Nembra::kResultOk);

    StringPacket text;
    buildStringPacket(text, "document/title", 0, "Demo Mode");
    text.param.header.sender = serverId;
    text.param.header.receiver = clientId;
    ASSERT_EQ(services.network->sendPacket(&text.param.header, 0), Nembra::kResultOk);
    // sendPacket only queues the record. The handler runs inside poll, so code that sends need not
    // expect its receiver to be called back in the middle of the send.
    EXPECT_TRUE(client.records.empty());
    services.network->poll();
    ASSERT_EQ(client.records.size(), 1u);
    StringPacket received;
    std::memcpy(&received, client.records[0].data(), sizeof received);
    EXPECT_EQ(readPacketText(received.text, sizeof received.text), "Demo Mode");
    EXPECT_EQ(received.param.header.sender, serverId);

    // Both handlers are locals of this test, while the manager was obtained from a library
    // function and is not owned here. They are withdrawn before they go out of scope so that it is
    // not left with pointers to dead objects.
    services.network->unregisterPacketHandler(&client);
    services.network->unpublish(&server);
}

}  // namespace
