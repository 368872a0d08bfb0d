// Frames, record checks and discovery datagrams of the device network's wire format.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "nembra_test_support.h"
#include "wire.h"

using namespace Nembra;
using namespace Nembra::Wire;

namespace {

TEST(NembraRecords, SizesOfEveryCode) {
    struct Row {
        char a, b;
        // Size of the fixed record without its payload bytes: OB is 40 here, and a packet of it
        // with 5 payload bytes makes a frame body of 45.
        uint32 size;
        bool payload;
    } rows[] = {
        {'M', 'J', 32, true},    {'B', 'U', 32, true},    {'M', 'Z', 32, true},    {'B', 'Z', 32, true},
        {'V', 'P', 152, false},  {'C', 'P', 152, false},  {'S', 'P', 404, false},  {'E', 'P', 148, false},
        {'I', 'P', 152, false},  {'M', 'P', 404, false},  {'R', 'P', 232, false},  {'L', 'P', 1176, false},
        {'A', 'K', 16, false},   {'C', 'T', 88, false},   {'I', 'M', 28, false},   {'O', 'B', 40, true},
        {'B', 'M', 1304, false}, {'S', 'M', 1304, false}, {'S', 'F', 4128, false}, {'A', 'F', 4128, false},
        {'D', 'F', 4128, false}, {'R', 'F', 4128, false},
    };
    for (const Row& row : rows) {
        uint32 code = packetCode(row.a, row.b);
        EXPECT_EQ(getRecordSize(code), row.size) << row.a << row.b;
        EXPECT_EQ(carriesPayload(code), row.payload) << row.a << row.b;
    }
    // The first letter lands in the low byte: 'M' is 0x4D and 'J' is 0x4A, which gives 0x4A4D.
    EXPECT_EQ(packetCode('M', 'J'), 0x4A4Du);
    EXPECT_EQ(packetCode('B', 'Z'), 0x5A42u);
    // A size of 0 is the answer for an unknown code. The last value is MJ's code moved to the
    // upper half, so a lookup that ignored either half of the 32 bits would fail here or above.
    for (uint32 unknown : {packetCode('R', 'L'), packetCode('B', 'D'), packetCode('X', 'X'), 0u, 0x4A4D0000u})
        EXPECT_EQ(getRecordSize(unknown), 0u) << std::hex << unknown;
}

TEST(NembraRecords, CheckOfReceivedRecords) {
    // The size goes into the header, while payloadLength is what the record claims and extra is
    // how many bytes really follow it. Keeping the two apart lets a case make them disagree. The
    // buffer has at least 16 bytes, so the header fits even for a smaller size.
    auto record = [](uint32 code, uint32 size, uint32 payloadLength, std::size_t extra) {
        std::vector<uint8> r(std::max<uint32>(size, 16) + extra);
        PacketHeader h{code, size, 1, 2};
        std::memcpy(r.data(), &h, 16);
        // A bare 16-byte record such as AK has no room for the length field, and writing it would
        // run past the vector.
        if (r.size() >= 28)
            std::memcpy(r.data() + kPayloadLengthOffset, &payloadLength, 4);
        return r;
    };
    const uint32 vp = packetCode('V', 'P'), mj = packetCode('M', 'J');
    struct Case {
        const char* what;
        std::vector<uint8> bytes;
        RecordCheck expected;
    } cases[] = {
        {"VP", record(vp, 152, 0, 0), RecordCheck::kOk},
        {"AK", record(packetCode('A', 'K'), 16, 0, 0), RecordCheck::kOk},
        {"MJ with 5 bytes", record(mj, 32, 5, 5), RecordCheck::kOk},
        {"MJ without payload", record(mj, 32, 0, 0), RecordCheck::kOk},
        {"12 bytes", std::vector<uint8>(12), RecordCheck::kTooShort},
        {"VP cut",
         [&] {
             // The header keeps claiming 152 bytes after the cut to 100, so the record ends before
             // its own size and counts as too short, not as a wrong length.
             std::vector<uint8> r = record(vp, 152, 0, 0);
             r.resize(100);
             return r;
         }(),
         RecordCheck::kTooShort},
        {"VP of size 16", record(vp, 16, 0, 0), RecordCheck::kWrongSize},
        {"VP of size 153", record(vp, 153, 0, 1), RecordCheck::kWrongSize},
        {"VP with a tail", record(vp, 152, 0, 4), RecordCheck::kWrongLength},
        {"MJ short payload", record(mj, 32, 6, 5), RecordCheck::kWrongLength},
        {"MJ long payload", record(mj, 32, 4, 5), RecordCheck::kWrongLength},
        {"unknown", record(packetCode('Q', 'Q'), 16, 0, 0), RecordCheck::kUnknownCode},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkRecord(c.bytes.data(), c.bytes.size()), c.expected) << c.what;
    // These bytes are all zero, and code 0 is an unknown one. Getting kTooLarge therefore also
    // shows that the total length is judged before the code.
    std::vector<uint8> huge(kMaxPacketBytes + 1);
    EXPECT_EQ(checkRecord(huge.data(), huge.size()), RecordCheck::kTooLarge);
}

TEST(NembraFrames, PacketFramesCarryRecordAndPayloadWithoutTheAddress) {
    std::vector<uint8> payload = {1, 2, 3, 4, 5};
    std::vector<uint8> record = Nembra::Test::makeRecord(packetCode('O', 'B'), 11, 12);
    // The record holds the payload's address, and appendPacketFrame gets nothing else to find the
    // bytes by, so payload must stay alive and unmoved until the frame is built.
    Nembra::Test::setPayload(record, payload);
    std::vector<uint8> stream;
    // The ends passed here, 21 and 22, take the place of the record's own 11 and 12 in the frame.
    appendPacketFrame(stream, Nembra::Test::asHeader(record), 21, 22);
    ASSERT_EQ(stream.size(), kFramePrefixSize + 40 + 5);

    FrameReader reader;
    reader.append(stream.data(), stream.size());
    Frame frame;
    ASSERT_EQ(reader.next(frame), FrameReader::kFrame);
    ASSERT_EQ(frame.type, FrameType::kPacket);
    ASSERT_EQ(checkRecord(frame.body, frame.length), RecordCheck::kOk);
    PacketHeader header;
    std::memcpy(&header, frame.body, 16);
    EXPECT_EQ(header.sender, 21u);
    EXPECT_EQ(header.receiver, 22u);
    uint64 address;
    std::memcpy(&address, frame.body + kPayloadAddressOffset, 8);
    EXPECT_EQ(address, 0u) << "no address of the sender's memory on the wire";
    EXPECT_EQ(std::vector<uint8>(frame.body + 40, frame.body + 45), payload);
    // The one frame used up the whole stream; a leftover byte count or a wrong length would show
    // as something other than kNeedMore.
    EXPECT_EQ(reader.next(frame), FrameReader::kNeedMore);
}

TEST(NembraFrames, ReaderGrowsWithTheBytesNotWithTheClaim) {
    // A frame that claims 16 MiB but sends 1 KiB keeps the reader small.
    uint32 length = 4 + kMaxFrameBody, type = uint32(FrameType::kPacket);
    std::vector<uint8> start(8);
    std::memcpy(start.data(), &length, 4);
    std::memcpy(start.data() + 4, &type, 4);
    // The 8 prefix bytes are followed by 1016 zero bytes of body, far fewer than the length
    // announces.
    start.resize(1024);
    FrameReader reader;
    reader.append(start.data(), start.size());
    Frame frame;
    EXPECT_EQ(reader.next(frame), FrameReader::kNeedMore);
    EXPECT_LT(reader.getCapacity(), 64u << 10);

    // The length field counts the 4 bytes of the type as well as the body, so 4 + kMaxFrameBody is
    // the largest claim accepted and one more is malformed.
    length = 4 + kMaxFrameBody + 1;
    std::memcpy(start.data(), &length, 4);
    FrameReader other;
    // The prefix alone is enough for the refusal; the reader does not wait for a body it would
    // have to reject.
    other.append(start.data(), 8);
    EXPECT_EQ(other.next(frame), FrameReader::kMalformed);
}

TEST(NembraFrames, HelloRoundTripAndLimits) {
    std::vector<uint8> bytes;
    appendHello(bytes, {0xABCDEF, "space-1"});
    FrameReader reader;
    reader.append(bytes.data(), bytes.size());
    Frame frame;
    ASSERT_EQ(reader.next(frame), FrameReader::kFrame);
    Hello hello;
    ASSERT_TRUE(decodeHello(frame.body, frame.length, hello));
    EXPECT_EQ(hello.instance, 0xABCDEFu);
    EXPECT_EQ(hello.space, "space-1");
    std::vector<uint8> body(frame.body, frame.body + frame.length);
    body[4] = 2;  // another version
    EXPECT_FALSE(decodeHello(body.data(), body.size(), hello));
    // The version is put back first, so that the missing last byte is the sole reason for the next
    // refusal.
    body[4] = 1;
    EXPECT_FALSE(decodeHello(body.data(), body.size() - 1, hello));
}

Datagram sampleAnnouncement() {
    Datagram d;
    d.kind = DatagramKind::kAnnounce;
    d.port = 4242;
    d.instance = 0x1122334455667788ull;
    d.serverId = 7;
    d.flags = 0x1000;
    d.space = "run-1";
    d.hostName = "studio";
    d.name = "Tessaly/3.0.0.0 (Demo Mode)";
    d.category = "DAW";
    d.classId = "{B90855F4-9F05-46EB-A647-49EC9A8161C7}";
    // The literal is split because a hex escape takes in every hex digit after it: written
    // together, \x9F and the letter e would be read as one escape too large for a char.
    d.persistentId =
        "Gr\xC3\xBC\xC3\x9F"
        "e";
    return d;
}

TEST(NembraDatagrams, RoundTrip) {
    Datagram d = sampleAnnouncement();
    std::vector<uint8> bytes = encodeDatagram(d);
    Datagram back;
    ASSERT_TRUE(decodeDatagram(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back, d);
}

TEST(NembraDatagrams, MalformedDatagramsAreRefused) {
    std::vector<uint8> good = encodeDatagram(sampleAnnouncement());
    struct Case {
        const char* what;
        // Edits an encoded announcement in place. The offsets follow the encoding: version at 4,
        // kind at 5, port at 6, instance at 8, server at 16, then the namespace's length byte at
        // 24 and its text from 25. A change to that layout must be carried over here, or a case
        // may be refused for another reason than its name says.
        std::function<void(std::vector<uint8>&)> change;
    } cases[] = {
        {"empty", [](auto& b) { b.clear(); }},
        {"cut", [](auto& b) { b.resize(b.size() - 1); }},
        {"tail", [](auto& b) { b.push_back(0); }},
        {"magic", [](auto& b) { b[0] ^= 1; }},
        {"version", [](auto& b) { b[4] = 9; }},
        {"kind 0", [](auto& b) { b[5] = 0; }},
        {"kind 4", [](auto& b) { b[5] = 4; }},
        {"port 0", [](auto& b) { b[6] = b[7] = 0; }},
        {"instance 0", [](auto& b) { std::fill(b.begin() + 8, b.begin() + 16, 0); }},
        {"server 0", [](auto& b) { std::fill(b.begin() + 16, b.begin() + 20, 0); }},
        {"namespace too long", [](auto& b) { b[24] = 200; }},
        {"zero byte in a text", [](auto& b) { b[25] = 0; }},
        {"broken UTF-8", [](auto& b) { b[25] = 0xC3; }},
        {"oversized", [](auto& b) { b.resize(kMaxDatagramSize + 1); }},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so one change at a time causes the refusal.
        std::vector<uint8> bytes = good;
        c.change(bytes);
        Datagram d;
        EXPECT_FALSE(decodeDatagram(bytes.data(), bytes.size(), d)) << c.what;
    }
    Datagram query;
    query.kind = DatagramKind::kQuery;
    query.instance = 5;
    std::vector<uint8> bytes = encodeDatagram(query);
    Datagram d;
    EXPECT_TRUE(decodeDatagram(bytes.data(), bytes.size(), d));
    // encodeDatagram writes the server id even for a query; the rule is enforced when decoding.
    // The same query passed just before, so the id alone makes the difference.
    query.serverId = 3;
    bytes = encodeDatagram(query);
    EXPECT_FALSE(decodeDatagram(bytes.data(), bytes.size(), d)) << "a query names no server";

    // The fixed seed gives the same noise on each run, so a failure can be repeated. Lengths run
    // from 0 to 299 bytes.
    std::mt19937 random(42);
    for (int i = 0; i < 20000; i++) {
        std::vector<uint8> noise(random() % 300);
        for (uint8& b : noise)
            b = uint8(random());
        EXPECT_FALSE(decodeDatagram(noise.data(), noise.size(), d));
    }
}

TEST(NembraUtf8, Validation) {
    struct Case {
        const char* text;
        // The valid texts cover sequences of one to four bytes. The refused ones are a cut
        // sequence, overlong forms of two and three bytes, the surrogate U+D800, U+110000 just
        // past the last code point, a byte that UTF-8 does not use, and a continuation byte
        // without a lead.
        bool valid;
    } cases[] = {
        {"", true},
        {"abc", true},
        {"\xC3\xA9", true},
        {"\xE2\x82\xAC", true},
        {"\xF0\x9F\x8E\xB5", true},
        {"\xC3", false},
        {"\xC0\xAF", false},
        {"\xE0\x80\xAF", false},
        {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false},
        {"\xFF", false},
        {"\x80", false},
    };
    // strlen ends at the first zero byte, so a text containing one cannot be tested through this
    // table.
    for (const Case& c : cases)
        EXPECT_EQ(isValidUtf8(c.text, std::strlen(c.text)), c.valid) << c.text;
}

}  // namespace
