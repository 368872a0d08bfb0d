// A host's song-data payloads ('OB' packets) and tree descriptions written byte by byte, for the
// programs that play a flooding host.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace Tessaly::Test {

// A four-letter code as the protocol writes it, the first letter in the highest byte.
inline std::uint32_t bigEndianCode(const char (&s)[5]) {
    return (std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint32_t(std::uint8_t(s[1])) << 16) |
           (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint32_t(std::uint8_t(s[3]));
}

// A whole list of markers with records records, as a host's 'OB' payload lays it out.
inline std::vector<std::uint8_t> markerListPayload(std::uint32_t records) {
    std::vector<std::uint8_t> out;
    auto little = [&](std::uint64_t value, int size) {
        for (int i = 0; i < size; i++)
            out.push_back(std::uint8_t(value >> (8 * i)));
    };
    auto code = [&](std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(std::uint8_t(value >> shift));
    };
    little(1, 2);
    code(bigEndianCode("Mark"));
    little(0, 4);
    little(records, 4);
    for (std::uint32_t i = 0; i < records; i++) {
        code(bigEndianCode("Mark"));
        little(0, 4);
        little(0, 4);
        const double start = double(i);
        std::uint64_t bits;
        std::memcpy(&bits, &start, 8);
        little(bits, 8);
        little(bits, 8);
        out.push_back('m');
        out.push_back(0);
    }
    return out;
}

// A host's description of strips strips as one plain JSON message text ('MJ'), cut just under
// the largest message: strips 18,341 make a 16 MiB text.
inline std::vector<std::uint8_t> treeDescriptionPayload(int strips) {
    std::string text = R"({"id":"Synchronize","children":[)";
    const std::string label(760, 'l');
    for (int i = 0; i < strips; i++) {
        char head[96];
        std::snprintf(head, sizeof head, R"(%s{"name":"strip%05d","volume":0.5,"pan":0.5,"mute":0,"solo":0,)",
                      i ? "," : "", i);
        text += head;
        text += R"("label":")" + label + R"("})";
    }
    text += "]}";
    if (text.size() > (16u << 20) - 4096)
        text.resize((16u << 20) - 4096);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// One record of a song data list: its kind, times in seconds, info word and name (at most 63
// bytes).
struct SongDataRecord {
    const char* kind;  // four letters
    double start;
    double end;
    std::uint32_t info = 0;
    const char* name = "x";
};

// A whole list of the kind (four letters, "Sect", "Arng", "Mark" ...) holding the records, as a
// host's 'OB' payload lays it out.
inline std::vector<std::uint8_t> songDataPayload(const char (&list)[5], const std::vector<SongDataRecord>& records) {
    std::vector<std::uint8_t> out;
    auto little = [&](std::uint64_t value, int size) {
        for (int i = 0; i < size; i++)
            out.push_back(std::uint8_t(value >> (8 * i)));
    };
    auto code = [&](const char* letters) {
        for (int i = 0; i < 4; i++)
            out.push_back(std::uint8_t(letters[i]));
    };
    auto number = [&](double value) {
        std::uint64_t bits;
        std::memcpy(&bits, &value, 8);
        little(bits, 8);
    };
    little(1, 2);
    code(list);
    little(0, 4);
    little(records.size(), 4);
    for (const SongDataRecord& record : records) {
        code(record.kind);
        little(record.info, 4);
        little(0x00A0C0E0, 4);  // colour
        number(record.start);
        number(record.end);
        for (const char* c = record.name; *c; c++)
            out.push_back(std::uint8_t(*c));
        out.push_back(0);
    }
    return out;
}

// A host's "UpdateTimeContext" as one plain JSON message text ('MJ') with entries tempo and
// signature entries each: far out (every 1e11 quarter notes, up to 1e15) or, otherwise, from the
// last to the first every 8.3 quarter notes with signatures in no order.
inline std::vector<std::uint8_t> timeContextPayload(int entries, bool farOut) {
    static const int numerators[] = {1, 2, 3, 4, 5, 6, 7, 9, 12, 13, 99};
    static const int denominators[] = {1, 2, 4, 8, 16, 32};
    std::uint32_t random = 7;
    auto next = [&random] {
        random = random * 1664525u + 1013904223u;
        return random >> 8;
    };
    std::string tempos;
    std::string signatures;
    for (int i = 0; i < entries; i++) {
        const double position = farOut ? (i + 1) * 1e11 : (entries - i) * 8.3;
        char entry[128];
        std::snprintf(entry, sizeof entry, R"(%s{"ppq":%.17g,"tempo":%.3f})", i ? "," : "", position, 0.3 + 0.01 * (i % 7));
        tempos += entry;
        std::snprintf(entry, sizeof entry, R"(%s{"ppq":%.17g,"num":%d,"denom":%d})", i ? "," : "", position,
                      numerators[next() % 11], denominators[next() % 6]);
        signatures += entry;
    }
    const std::string text = R"({"id":"UpdateTimeContext","sampleRate":44100,"tempoMap":[)" + tempos +
                             R"(],"timeSignatureMap":[)" + signatures + "]}";
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

}  // namespace Tessaly::Test
