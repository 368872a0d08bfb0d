// "AdviseCommands": the commands a host carries out, which a remote offers on its command bar.
// The host sends it to a client when the client subscribes. Layout, in this order:
//   "id"        "AdviseCommands"
//   "commands"  a queue of attribute lists, one per command, in the host's order, at most
//               AdvisedCommands::kMaxCount of them; each holds, in this order:
//                 "category"  string, ASCII, 1 to kMaxKeyLength bytes ("Transport")
//                 "name"      string, ASCII, 1 to kMaxKeyLength bytes ("Start")
//                 "title"     string, UTF-8, 0 to kMaxTitleLength bytes, what a command bar
//                             shows ("Start")
// A reader takes the first kMaxCount entries, skips an entry that is no attribute list or
// whose category or name is missing, empty, not ASCII or longer than its limit, and cuts a
// longer title at a character boundary. An "InvokeCommand" with the category and name of an
// advised command reaches the host's command handling.
#pragma once

#include <vector>

#include "quorix/protocol/messages.h"

namespace Quorix {

struct AdvisedCommand {
    String category;
    String name;
    String title;

    bool operator==(const AdvisedCommand& other) const {
        return category == other.category && name == other.name && title == other.title;
    }
};

namespace AdvisedCommands {
inline constexpr char kCommandsKey[] = "commands";
inline constexpr char kCategoryKey[] = "category";
inline constexpr char kNameKey[] = "name";
inline constexpr char kTitleKey[] = "title";
inline constexpr int32 kMaxCount = 256;
inline constexpr int32 kMaxKeyLength = 63;     // bytes
inline constexpr int32 kMaxTitleLength = 127;  // bytes of UTF-8
}  // namespace AdvisedCommands

// The message "AdviseCommands" with the commands (the first kMaxCount; the others as the
// reader takes them).
void writeAdvisedCommands(MessageAttributes& message, const std::vector<AdvisedCommand>& commands);
// The commands of an "AdviseCommands" message as the layout above reads them.
std::vector<AdvisedCommand> readAdvisedCommands(const Attributes& message);

}  // namespace Quorix
