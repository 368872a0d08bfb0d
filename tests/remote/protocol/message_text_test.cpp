// encodeMessageText: a text written by its source (through the compressor as it is written,
// for 'MZ' and 'BZ') gives the bytes that encodeMessagePacket gives for the same text, and a
// source that fails leaves no bytes and no trace in the thread's codec.
#include <gtest/gtest.h>

#include <string>

#include "message_bytes.h"
#include "quorix/protocol/messages.h"
#include "quorix/storage/jsonarchive.h"

using namespace Quorix;
using Quorix::Test::bytesOf;

namespace {

constexpr uint32 kTextCodes[] = {PacketCode::kMJ, PacketCode::kBU, PacketCode::kMZ, PacketCode::kBZ};

// The list as the message coding writes it (compact JSON or UBJSON), in pieces of at most
// step bytes; with failAfter >= 0 it stops with a failure after that many pieces.
class ListSource final : public MessageTextSource {
public:
    ListSource(const MessageAttributes& list, int32 step, int32 failAfter = -1)
        : list(list), step(step), failAfter(failAfter) {}

    bool writeText(IStream& out, bool binary) override {
        MemoryStream whole;
        if (binary) {
            UBJsonArchive archive(&whole);
            archive.flags = Archive::kTypeIds;
            if (!archive.save(CString(), list))
                return false;
        } else {
            JsonArchive archive(&whole);
            archive.flags = Archive::kCompact | Archive::kTypeIds;
            if (!archive.save(CString(), list))
                return false;
        }
        const auto* bytes = static_cast<const char*>(whole.getMemoryAddress());
        const int32 size = int32(whole.getSize());
        int32 pieces = 0;
        for (int32 at = 0; at < size; at += step, pieces++) {
            if (pieces == failAfter)
                return false;
            const int32 n = size - at < step ? size - at : step;
            if (out.write(bytes + at, n) != n)
                return false;
        }
        return failAfter < 0;
    }

private:
    const MessageAttributes& list;
    int32 step;
    int32 failAfter;
};

std::string codeText(uint32 code) {
    return std::string{char(code), char(code >> 8)};
}

// A message of some size: names and numbers that compress unevenly.
MessageAttributes& largeMessage() {
    static MessageAttributes* message = [] {
        auto* made = new MessageAttributes("Synchronize");
        for (int i = 0; i < 3000; i++)
            made->setFloat(MutableCString(("value " + std::to_string(i * 7919 % 1000)).c_str()), i * 0.001);
        return made;
    }();
    return *message;
}

TEST(MessageTextEncoding, AnySourceGivesTheBytesOfTheMessageInEveryCodeAndStep) {
    MessageAttributes empty;
    for (const MessageAttributes* message : {&empty, &largeMessage()}) {
        for (uint32 code : kTextCodes) {
            SCOPED_TRACE(codeText(code));
            EncodedMessage expected;
            ASSERT_TRUE(encodeMessagePacket(expected, *message, code).isEncoded());
            for (int32 step : {1, 7, 4096, 1 << 20}) {
                SCOPED_TRACE(step);
                ListSource source(*message, step);
                EncodedMessage encoded;
                ASSERT_TRUE(encodeMessageText(encoded, source, code).isEncoded());
                EXPECT_EQ(encoded.packet.header.code, code);
                EXPECT_TRUE(bytesOf(encoded) == bytesOf(expected));
            }
        }
    }
}

TEST(MessageTextEncoding, AFailedSourceLeavesNoBytesAndTheNextMessageIsWhole) {
    for (uint32 code : kTextCodes) {
        SCOPED_TRACE(codeText(code));
        for (int32 failAfter : {0, 3}) {
            ListSource failing(largeMessage(), 1000, failAfter);
            EncodedMessage encoded;
            EXPECT_FALSE(encodeMessageText(encoded, failing, code).isEncoded());
            EXPECT_EQ(encoded.packet.length, 0u);
        }
        EncodedMessage expected;
        ASSERT_TRUE(encodeMessagePacket(expected, largeMessage(), code).isEncoded());
        ListSource whole(largeMessage(), 1000);
        EncodedMessage encoded;
        ASSERT_TRUE(encodeMessageText(encoded, whole, code).isEncoded());
        EXPECT_TRUE(bytesOf(encoded) == bytesOf(expected));
    }
}

}  // namespace
