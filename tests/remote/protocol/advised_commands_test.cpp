// "AdviseCommands": written and read back, through the message coding, and what a reader
// skips or cuts of a host's list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorix/object/attributequeue.h"
#include "quorix/protocol/advisedcommands.h"
#include "test_text.h"

using namespace Quorix;
using Quorix::Test::toUTF8;

namespace {

// UTF-8 copy of an entry, so that expected lists can be written as plain literals and the
// defaulted comparison covers all three fields.
struct Command {
    std::string category, name, title;
    bool operator==(const Command&) const = default;
};

// Keeps order and count, so comparing two results also catches entries that were swapped, lost or
// doubled.
std::vector<Command> plain(const std::vector<AdvisedCommand>& commands) {
    std::vector<Command> out;
    for (const AdvisedCommand& c : commands)
        out.push_back({toUTF8(c.category), toUTF8(c.name), toUTF8(c.title)});
    return out;
}

AdvisedCommand advised(const std::string& category, const std::string& name, const std::string& title) {
    return {String::fromUTF8(category.c_str()), String::fromUTF8(name.c_str()), String::fromUTF8(title.c_str())};
}

// The message as it arrives: encoded and decoded again.
MessageAttributes received(const MessageAttributes& sent) {
    // The result is built from the encoded packet alone, so a check on it covers the coding as
    // well as the writer and reader. A failed decode is recorded as a test failure, but the
    // message is still returned.
    EncodedMessage encoded;
    encodeMessagePacket(encoded, sent, PacketCode::kMJ);
    MessageAttributes message;
    EXPECT_TRUE(message.decodePacket(encoded.packet));
    return message;
}

}  // namespace

TEST(AdvisedCommandsTest, ReadBackInTheirOrderAfterTheWire) {
    const std::vector<AdvisedCommand> sent = {advised("Transport", "Start", "Start"),
                                              advised("Transport", "Return to Zero", "Zurück zum Anfang"),
                                              advised("Edit", "Undo", "")};
    MessageAttributes message(MessageName::kAdviseCommands);
    writeAdvisedCommands(message, sent);
    EXPECT_EQ(plain(readAdvisedCommands(received(message))), plain(sent));
    // A message that never had a list written to it reads as an empty list.
    EXPECT_TRUE(readAdvisedCommands(MessageAttributes(MessageName::kAdviseCommands)).empty());
}

TEST(AdvisedCommandsTest, EntriesOutsideTheLayoutAreSkippedOrCut) {
    const std::string longKey(64, 'k');
    const std::string key63(63, 'k');
    // 126 bytes, then a two-byte character that would pass 127.
    const std::string longTitle = std::string(126, 't') + "\xC3\xA9";
    // One entry to write and the list expected back; an empty list means that the entry is
    // dropped.
    struct Case {
        const char* what;
        AdvisedCommand entry;
        std::vector<Command> read;
    };
    // A key has to be ASCII, not empty and at most 63 bytes, or the whole entry goes. A title that
    // is too long is only shortened: here 126 + 2 = 128 bytes, and since a cut at 127 would split
    // the last character, 126 remain.
    const Case cases[] = {
        {"whole", advised("Transport", "Stop", "Stop"), {{"Transport", "Stop", "Stop"}}},
        {"empty category", advised("", "Stop", "Stop"), {}},
        {"empty name", advised("Transport", "", "Stop"), {}},
        {"name of 63 bytes", advised("Transport", key63, ""), {{"Transport", key63, ""}}},
        {"name of 64 bytes", advised("Transport", longKey, ""), {}},
        {"category not ASCII", advised("Transpört", "Stop", ""), {}},
        {"title cut before a character", advised("Transport", "Stop", longTitle),
         {{"Transport", "Stop", std::string(126, 't')}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MessageAttributes message(MessageName::kAdviseCommands);
        writeAdvisedCommands(message, {c.entry});
        // The check sees only the end result, so it doesn't tell whether the writer or the reader
        // dropped the entry.
        EXPECT_EQ(plain(readAdvisedCommands(received(message))), c.read);
    }

    // Entries that are no attribute list are skipped; the others stay.
    MessageAttributes mixed(MessageName::kAdviseCommands);
    writeAdvisedCommands(mixed, {advised("Transport", "Start", "Start")});
    // The number sits between two valid entries, which shows that reading goes on after it.
    mixed.queueAttribute(AdvisedCommands::kCommandsKey, Variant(int32(5)));
    auto last = adopt(new Attributes);
    last->setCString(AdvisedCommands::kCategoryKey, "Transport", Encoding::kASCII);
    last->setCString(AdvisedCommands::kNameKey, "Stop", Encoding::kASCII);
    // detach() gives up the local reference because kTakeOver hands it to the message. This entry
    // has no title key, and its title is read as empty.
    mixed.queueObject(AdvisedCommands::kCommandsKey, last.detach(), IAttributeList::kTakeOver);
    EXPECT_EQ(plain(readAdvisedCommands(received(mixed))),
              (std::vector<Command>{{"Transport", "Start", "Start"}, {"Transport", "Stop", ""}}));
}

TEST(AdvisedCommandsTest, AtMostTheLimitIsWrittenOrRead) {
    std::vector<AdvisedCommand> many;
    for (int32 i = 0; i < AdvisedCommands::kMaxCount + 10; i++)
        many.push_back(advised("Macro", "Run " + std::to_string(i), ""));
    MessageAttributes message(MessageName::kAdviseCommands);
    writeAdvisedCommands(message, many);
    const std::vector<AdvisedCommand> read = readAdvisedCommands(received(message));
    // Has to stop the test on failure, as back() on an empty list is undefined.
    ASSERT_EQ(int32(read.size()), AdvisedCommands::kMaxCount);
    // Names count from 0, so "Run 255" is the 256th entry; "Run 256" to "Run 265" are dropped from
    // the end.
    EXPECT_EQ(toUTF8(read.back().name), "Run 255");

    // A host that sends more than the limit: only the first ones are read.
    for (int32 i = 0; i < 10; i++) {
        // Queued directly, past writeAdvisedCommands, so the limit has to hold in the reader too.
        auto entry = adopt(new Attributes);
        entry->setCString(AdvisedCommands::kCategoryKey, "Macro", Encoding::kASCII);
        entry->setCString(AdvisedCommands::kNameKey, "Extra", Encoding::kASCII);
        message.queueObject(AdvisedCommands::kCommandsKey, entry.detach(), IAttributeList::kTakeOver);
    }
    EXPECT_EQ(int32(readAdvisedCommands(received(message)).size()), AdvisedCommands::kMaxCount);
}
