#include "hostile.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

namespace Attack {

namespace {

constexpr uint32 kVP = packetCode('V', 'P');
constexpr uint32 kSP = packetCode('S', 'P');
constexpr uint32 kEP = packetCode('E', 'P');
constexpr uint32 kIP = packetCode('I', 'P');
constexpr uint32 kMP = packetCode('M', 'P');
constexpr uint32 kCT = packetCode('C', 'T');
constexpr uint32 kIM = packetCode('I', 'M');
constexpr uint32 kOB = packetCode('O', 'B');
constexpr uint32 kBM = packetCode('B', 'M');
constexpr uint32 kRF = packetCode('R', 'F');
constexpr uint32 kMZ = packetCode('M', 'Z');
constexpr uint32 kBU = packetCode('B', 'U');
constexpr uint16 kEditBegins = 1 << 1;

std::string channelPath(const HostileContext& c, const char* parameter) {
    return "mixer/channel/ch" + std::to_string(c.round % 16 + 1) + "/" + parameter;
}

Record record(uint32 code, const HostileContext& c) {
    return Record(code, c.end, c.server);
}

void message(std::string& out, const HostileContext& c, const std::string& text, uint32 code = kMessageCodeMJ) {
    appendMessage(out, code, c.end, c.server, text);
}

// A text of the given size, cached: the large inputs are made once.
const std::string& filled(std::size_t size, char fill) {
    static std::map<std::pair<std::size_t, char>, std::string> made;
    auto [at, added] = made.try_emplace({size, fill});
    if (added)
        at->second.assign(size, fill);
    return at->second;
}

std::string repeated(const char* head, const char* item, int count, const char* tail) {
    std::string text = head;
    for (int i = 0; i < count; i++) {
        if (i)
            text += ',';
        text += item;
    }
    return text + tail;
}

// A compressed message whose text is {"id":"InvokeCommand","s":"AAA..."} of exactly size bytes.
const std::string& inflatingTo(std::size_t size) {
    static std::map<std::size_t, std::string> made;
    auto [at, added] = made.try_emplace(size);
    if (added) {
        const std::string head = R"({"id":"InvokeCommand","s":")";
        at->second = compressed(head + std::string(size - head.size() - 2, 'A') + "\"}");
    }
    return at->second;
}

const HostileInput kInputs[] = {
    {"value NaN",
     [](std::string& out, const HostileContext& c) {
         record(kVP, c).path(channelPath(c, "volume")).put(kValueOffset, std::numeric_limits<float>::quiet_NaN()).appendFrame(out);
     }},
    {"value infinite",
     [](std::string& out, const HostileContext& c) {
         const float value = c.round % 2 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
         record(kVP, c).path("transport/tempo").put(kValueOffset, value).appendFrame(out);
     }},
    {"value far out of range",
     [](std::string& out, const HostileContext& c) {
         record(kVP, c).path(channelPath(c, "pan")).put(kValueOffset, c.round % 2 ? 1e30f : -1e30f).appendFrame(out);
     }},
    {"value of an unknown path",
     [](std::string& out, const HostileContext& c) {
         record(kVP, c).path(std::string(127, 'x')).put(kValueOffset, 0.5f).appendFrame(out);
     }},
    {"path without its end",
     [](std::string& out, const HostileContext& c) {
         std::string path = channelPath(c, "volume");
         path.resize(kPathSize, 'a');
         record(kVP, c).path(path).put(kValueOffset, 0.5f).appendFrame(out);
     }},
    {"text that is not UTF-8",
     [](std::string& out, const HostileContext& c) {
         record(kSP, c).path(channelPath(c, "label")).text(kValueOffset, 256, std::string(256, '\xFF')).appendFrame(out);
     }},
    {"text for a number",
     [](std::string& out, const HostileContext& c) {
         static const char* const kTexts[] = {"nan", "-inf", "1e309", "0x7fffffffffffffff", ""};
         record(kSP, c).path("transport/tempo").text(kValueOffset, 256, kTexts[c.round % 5]).appendFrame(out);
     }},
    {"edit left open",
     [](std::string& out, const HostileContext& c) {
         record(kEP, c).path(channelPath(c, "volume")).put(kFlagsOffset, kEditBegins).appendFrame(out);
     }},
    {"steps far out",
     [](std::string& out, const HostileContext& c) {
         record(kIP, c).path("transport/tempo").put(kValueOffset, int16_t(c.round % 2 ? 32767 : -32768)).appendFrame(out);
         record(kIP, c).path("transport/timeSignatureDenom").put(kValueOffset, int16_t(32767)).appendFrame(out);
     }},
    {"menu text",
     [](std::string& out, const HostileContext& c) {
         record(kMP, c).path(channelPath(c, "automationMode")).text(kValueOffset, 256, std::string(256, 'm')).appendFrame(out);
     }},
    {"time packet of random bytes",
     [](std::string& out, const HostileContext& c) {
         Record packet = record(kCT, c);
         for (std::size_t offset = 16; offset + 8 <= 88; offset += 8)
             packet.put(offset, uint64(c.random()));
         packet.appendFrame(out);
     }},
    {"music input out of range",
     [](std::string& out, const HostileContext& c) {
         record(kIM, c).put(16, uint32(c.random())).put(20, uint32(0xFFFFFFFF)).appendFrame(out);
     }},
    {"data packet of 1 MiB",
     [](std::string& out, const HostileContext& c) {
         record(kOB, c).put(32, uint32(c.random())).appendFrame(out, filled(1u << 20, 'd'));
     }},
    {"16 file requests",
     [](std::string& out, const HostileContext& c) {
         for (uint32 i = 0; i < 16; i++)
             record(kRF, c).put(16, uint32(c.round * 16 + i)).appendFrame(out);
     }},
    {"meter block to the host",
     [](std::string& out, const HostileContext& c) {
         Record packet = record(kBM, c);
         for (std::size_t offset = 16; offset + 8 <= 1304; offset += 8)
             packet.put(offset, uint64(c.random()));
         packet.appendFrame(out);
     }},
    {"unknown code of 1 MiB",
     [](std::string& out, const HostileContext& c) {
         std::string frame(8 + 16, '\0');
         const std::string& body = filled(1u << 20, 'u');
         const uint32 length = uint32(4 + 16 + body.size()), type = 4, code = packetCode('Z', 'Z');
         const uint32 size = uint32(16 + body.size());
         std::memcpy(frame.data(), &length, 4);
         std::memcpy(frame.data() + 4, &type, 4);
         std::memcpy(frame.data() + 8, &code, 4);
         std::memcpy(frame.data() + 12, &size, 4);
         std::memcpy(frame.data() + 16, &c.end, 4);
         std::memcpy(frame.data() + 20, &c.server, 4);
         out += frame;
         out += body;
     }},
    {"client description of 20,000 values",
     [](std::string& out, const HostileContext& c) {
         std::string text = R"({"id":"Synchronize","values":{)";
         for (int i = 0; i < 20000; i++)
             text += (i ? ",\"p" : "\"p") + std::to_string(i) + "\":\"" + std::string(32, 'v') + "\"";
         text += R"(},"children":{"mixer":{"values":{"x":1},"children":{"channel":{"values":{"y":2}}}}}})";
         message(out, c, text);
     }},
    {"nesting 127 levels",
     [](std::string& out, const HostileContext& c) {
         message(out, c, R"({"id":"InvokeCommand","a":)" + std::string(126, '[') + std::string(126, ']') + "}");
     }},
    {"nesting 100,000 levels",
     [](std::string& out, const HostileContext& c) {
         message(out, c, R"({"id":"InvokeCommand","a":)" + std::string(100000, '[') + std::string(100000, ']') + "}");
     }},
    {"a million zeros",
     [](std::string& out, const HostileContext& c) {
         static const std::string text = repeated(
             R"({"id":"InvokeCommand","commandCategory":"Transport","commandName":"Start","commandArgs":[)", "0",
             1000000, "]}");
         message(out, c, text);
     }},
    {"400,000 empty objects",
     [](std::string& out, const HostileContext& c) {
         static const std::string text = repeated(R"({"id":"InvokeCommand","a":[)", "{}", 400000, "]}");
         message(out, c, text);
     }},
    {"inflates to 16 MiB",
     [](std::string& out, const HostileContext& c) { message(out, c, inflatingTo(16u << 20), kMZ); }},
    {"inflates beyond 16 MiB",
     [](std::string& out, const HostileContext& c) { message(out, c, inflatingTo((16u << 20) + 4096), kMZ); }},
    {"UBJSON text claiming 2 GiB",
     [](std::string& out, const HostileContext& c) {
         std::string text = "{i\x02idSl";
         text += std::string("\x7F\xFF\xFF\xFF", 4);
         text += "Subscribe";
         message(out, c, text, kBU);
     }},
    {"method call with a million arguments",
     [](std::string& out, const HostileContext& c) {
         std::string text = R"({"id":"InvokeMethod","method":"x","argc":1000000,"callid":)" + std::to_string(c.round);
         for (int i = 0; i < 8; i++)
             text += ",\"arg" + std::to_string(i) + "\":\"" + std::string(4096, 'a') + "\"";
         message(out, c, text + "}");
     }},
    {"unknown command with long names",
     [](std::string& out, const HostileContext& c) {
         message(out, c,
                 R"({"id":"InvokeCommand","url":"mixer/channel/ch1","commandCategory":")" + std::string(1024, 'c') +
                     R"(","commandName":")" + std::string(1024, 'n') + R"(","commandArgs":{"x":1}})");
     }},
    {"menu requests",
     [](std::string& out, const HostileContext& c) {
         for (int i = 1; i <= 16; i++)
             message(out, c,
                     R"({"id":"UpdateMenu","paramName":"mixer/channel/ch)" + std::to_string(i) + R"(/automationMode"})");
     }},
    {"subscribe again with long texts",
     [](std::string& out, const HostileContext& c) {
         const std::string& text = filled(64u << 10, 't');
         message(out, c,
                 R"({"id":"Subscribe","clientName":")" + text + R"(","clientDescription":")" + text +
                     R"(","clientOptions":")" + text + R"(","clientEncoding":1.5e300})");
     }},
    {"20,000 keys",
     [](std::string& out, const HostileContext& c) {
         static const std::string text = manyKeysMessage("InvokeCommand", 20000);
         message(out, c, text);
     }},
};

}  // namespace

std::span<const HostileInput> hostileInputs() {
    return kInputs;
}

std::string compressed(const std::string& bytes) {
    uLongf size = compressBound(uLong(bytes.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  uLong(bytes.size()), 9) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

std::string manyKeysMessage(const char* name, int count) {
    std::string text = std::string(R"({"id":")") + name + "\"";
    text.reserve(std::size_t(count) * 16 + 64);
    char key[32];
    for (int i = 0; i < count; i++) {
        std::snprintf(key, sizeof key, ",\"key_%06d\":0", i);
        text += key;
    }
    return text + "}";
}

}  // namespace Attack
