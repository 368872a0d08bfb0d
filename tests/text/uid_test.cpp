/*
 * Checks how a UID turns into its braced hexadecimal text and back, through the buffer calls print
 * and scan and through the String and MutableCString forms. The tests share four fixed ids, and
 * printed supplies the reference text for the round trips, so print itself is pinned against
 * literal texts in a test of its own. Refused texts are read into an id that already has a value,
 * because a failed read must leave that value alone.
 */
#include "quorix/strings.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <string>

using Quorix::Test::toUTF8;

using namespace Quorix;

namespace {

constexpr UID kObjectIID{0x2E726012, 0x522C, 0x4108, 0x98, 0x62, 0x0C, 0xD5, 0x71, 0x79, 0x52, 0x49};
constexpr UID kSample{0x0195FA1D, 0xDEAE, 0x4E94, 0xB9, 0xAF, 0x5F, 0x8D, 0x74, 0x1A, 0x62, 0x8E};
constexpr UID kAllOnes{0xFFFFFFFF, 0xFFFF, 0xFFFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr UID kSmall{0x00000001, 0x0002, 0x0003, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B};

std::string printed(const UID& uid) {
    char buffer[UID::kTextBufferSize];
    // Nothing else writes to the buffer, so a position that print skips shows up as an x in the
    // returned text.
    std::memset(buffer, 'x', sizeof buffer);
    uid.print(buffer);
    return buffer;
}

}  // namespace


TEST(UIDText, PrintWritesTheBracedUpperCaseForm) {
    struct Row {
        UID uid;
        const char* text;
    };
    const Row rows[] = {
        {UID(), "{00000000-0000-0000-0000-000000000000}"},
        {kObjectIID, "{2E726012-522C-4108-9862-0CD571795249}"},
        {kSample, "{0195FA1D-DEAE-4E94-B9AF-5F8D741A628E}"},
        {kAllOnes, "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"},
        {kSmall, "{00000001-0002-0003-0405-060708090A0B}"},
    };
    for (const Row& row : rows) {
        std::string text = printed(row.uid);
        EXPECT_EQ(text, row.text);
        // The length counts 32 digits, four hyphens and two braces, 38 characters, without the
        // terminating zero.
        EXPECT_EQ(text.size(), size_t(kUIDTextLength));
    }
}

TEST(UIDText, ScanReadsGoodTexts) {
    struct Row {
        const char* text;
        UID expected;
    };
    // Reading is looser than printing. In the group 045 the first byte takes 04 and the second
    // gets only 5, and when the last group is cut to 0CD57179524 its final byte becomes 0x04.
    const Row rows[] = {
        {"{2E726012-522C-4108-9862-0CD571795249}", kObjectIID},
        {"{2e726012-522c-4108-9862-0cd571795249}", kObjectIID},  // lower case
        {"{2e726012-522C-4108-9862-0Cd571795249}", kObjectIID},  // mixed
        {"{00000000-0000-0000-0000-000000000000}", UID()},
        {"{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}", kAllOnes},
        // Shortened groups: fewer digits than the pattern allows.
        {"{1-2-3-0405-060708090A0B}", kSmall},
        {"{1-0002-0003-0405-060708090A0B}", kSmall},
        {"{1-2-3-045-060708090A0B}", kSmall},
        {"{2E726012-522C-4108-9862-0CD57179524}",
         UID(0x2E726012, 0x522C, 0x4108, 0x98, 0x62, 0x0C, 0xD5, 0x71, 0x79, 0x52, 0x04)},
        // Anything after the closing brace is not looked at.
        {"{2E726012-522C-4108-9862-0CD571795249} and more", kObjectIID},
        {"{2E726012-522C-4108-9862-0CD571795249}}", kObjectIID},
    };
    for (const Row& row : rows) {
        // This start value equals no expected id, so a scan that reports success without storing
        // anything fails here.
        UID uid(0xAAAAAAAA, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10);
        EXPECT_TRUE(uid.scan(row.text)) << row.text;
        EXPECT_EQ(uid, row.expected) << row.text;
    }
}

TEST(UIDText, ScanRefusesBadTextsAndKeepsTheId) {
    const char* rows[] = {
        "",
        "2E726012-522C-4108-9862-0CD571795249",     // no braces
        "{2E726012-522C-4108-9862-0CD571795249",    // no closing brace
        "2E726012-522C-4108-9862-0CD571795249}",    // no opening brace
        "{2E726012-522C-4108-9862}",                // last group missing
        "{2E726012-522C-4108-0CD571795249}",        // one group missing
        "{2E726012--4108-9862-0CD571795249}",       // empty group
        "{2E7260123-522C-4108-9862-0CD571795249}",  // first group too long
        "{2E726012-522C4-4108-9862-0CD571795249}",  // second group too long
        "{2E726012-522C-4108-98620-CD571795249}",   // hyphen out of place
        "{1-2-3-45-6789AB}",                        // a short byte takes its neighbour's digit
        "{2E726012-522C-4108-9862-0CD5717952491}",  // last group one digit long
        "{2E726012 522C 4108 9862 0CD571795249}",   // wrong separators
        "{ 2E726012-522C-4108-9862-0CD571795249}",  // space before a group
        "{+2E72601-522C-4108-9862-0CD571795249}",   // sign
        "{0x2E7260-522C-4108-9862-0CD571795249}",   // prefix
        "{2G726012-522C-4108-9862-0CD571795249}",   // not a hexadecimal digit
        "(2E726012-522C-4108-9862-0CD571795249)",
    };
    for (const char* text : rows) {
        // Several rows have valid groups before the bad spot, such as {2E726012-522C-4108-9862},
        // so nothing may reach the id until the whole text has been accepted.
        UID uid = kSample;
        EXPECT_FALSE(uid.scan(text)) << text;
        EXPECT_EQ(uid, kSample) << text;
    }
    UID uid = kSample;
    EXPECT_FALSE(uid.scan(nullptr));
    EXPECT_EQ(uid, kSample);
}

TEST(UIDText, StringFormsRoundTrip) {
    const UID ids[] = {UID(), kObjectIID, kSample, kAllOnes, kSmall};
    for (const UID& id : ids) {
        String text = String::fromASCII("old text");
        id.toString(text);
        EXPECT_EQ(toUTF8(text), printed(id));

        UID back = kObjectIID;
        EXPECT_TRUE(back.fromString(text));
        EXPECT_EQ(back, id);

        // The 55 old characters exceed the 38 of an id, so a missing terminator would leave their
        // tail behind. The returned pointer is the string's own text, not a separate copy.
        MutableCString cstring("previous content that is longer than an id in text form");
        const char* answer = id.toCString(cstring);
        EXPECT_EQ(answer, cstring.text());
        EXPECT_EQ(std::string(cstring.text()), printed(id));
    }
}

TEST(UIDText, FromStringCutsLongTextsAndRefusesBadOnes) {
    // A valid id followed by far more than a buffer's worth of text still reads.
    String longText = String::fromASCII("{0195FA1D-DEAE-4E94-B9AF-5F8D741A628E}");
    // The text grows to 438 characters. What follows the closing brace may be cut off, because
    // scan stops looking there.
    for (int i = 0; i < 40; i++)
        longText.appendASCII("0123456789");
    UID uid;
    EXPECT_TRUE(uid.fromString(longText));
    EXPECT_EQ(uid, kSample);

    // The last text has a non-ASCII letter where the twelfth digit of the final group belongs.
    // Dropping that letter would leave eleven digits, which scan accepts, so the conversion must
    // keep something there that scan refuses.
    const String badTexts[] = {String(), String::fromASCII("{0195FA1D}"),
                               String::fromUTF8("{0195FA1D-DEAE-4E94-B9AF-5F8D741A628\xC3\xA9}")};
    for (const String& text : badTexts) {
        UID kept = kObjectIID;
        EXPECT_FALSE(kept.fromString(text));
        EXPECT_EQ(kept, kObjectIID);
    }
}
