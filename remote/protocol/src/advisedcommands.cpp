/*
 * Passes a list of advised commands through a message as a queue of attribute lists, one per
 * command, and reads it back. The writer caps the count and stores the strings as they are. The
 * reader applies the same cap and checks what arrives: an entry with an unfit category or name is
 * dropped, a long title is shortened.
 */
#include "quorix/protocol/advisedcommands.h"

#include <algorithm>

#include "quorix/object/attributequeue.h"

namespace Quorix {

namespace {

// 1 to kMaxKeyLength characters, all ASCII.
bool isCommandKey(const String& text) {
    const int32 length = text.length();
    if (length < 1 || length > AdvisedCommands::kMaxKeyLength)
        return false;
    for (int32 i = 0; i < length; i++)
        if (text.at(i) == 0 || text.at(i) > 0x7F)
            return false;
    return true;
}

// At most kMaxTitleLength bytes of UTF-8, cut before the character that would pass them.
String cutTitle(const String& title) {
    int32 bytes = 0;
    for (int32 i = 0; i < title.length(); i++) {
        const uchar c = title.at(i);
        int32 width = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        // A high surrogate and the unit behind it count as one character of 4 bytes, so the cut
        // cannot fall between them; one at the very end counts 3.
        const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < title.length();
        if (pair)
            width = 4;
        if (bytes + width > AdvisedCommands::kMaxTitleLength)
            return title.subString(0, i);
        bytes += width;
        if (pair)
            i++;
    }
    return title;
}

}  // namespace

void writeAdvisedCommands(MessageAttributes& message, const std::vector<AdvisedCommand>& commands) {
    // The queue goes in before the loop, so an empty list still sends an empty queue.
    message.setObject(AdvisedCommands::kCommandsKey, new AttributeQueue, IAttributeList::kTakeOver);
    int32 written = 0;
    for (const AdvisedCommand& command : commands) {
        if (written++ == AdvisedCommands::kMaxCount)
            break;
        auto entry = adopt(new Attributes);
        entry->setString(AdvisedCommands::kCategoryKey, command.category);
        entry->setString(AdvisedCommands::kNameKey, command.name);
        entry->setString(AdvisedCommands::kTitleKey, command.title);
        message.queueObject(AdvisedCommands::kCommandsKey, entry.detach(), IAttributeList::kTakeOver);
    }
}

std::vector<AdvisedCommand> readAdvisedCommands(const Attributes& message) {
    std::vector<AdvisedCommand> commands;
    auto* queue = nativeCast<AttributeQueue>(message.getObject(AdvisedCommands::kCommandsKey));
    if (!queue)
        return commands;
    // Skipped entries count toward the cap too.
    const int32 count = std::min(queue->count(), AdvisedCommands::kMaxCount);
    for (int32 i = 0; i < count; i++) {
        const Variant& value = queue->valueAt(i);
        auto* entry = value.isObject() ? nativeCast<Attributes>(value.objectValue()) : nullptr;
        if (!entry)
            continue;
        AdvisedCommand command;
        entry->getString(AdvisedCommands::kCategoryKey, command.category);
        entry->getString(AdvisedCommands::kNameKey, command.name);
        entry->getString(AdvisedCommands::kTitleKey, command.title);
        // Keys are refused rather than cut, since a shortened key would name another command; an
        // empty title passes.
        if (!isCommandKey(command.category) || !isCommandKey(command.name))
            continue;
        command.title = cutTitle(command.title);
        commands.push_back(std::move(command));
    }
    return commands;
}

}  // namespace Quorix
