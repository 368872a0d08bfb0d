// The command list and its registration.
#include "tessaly/app/commandregistry.h"
#include "quorix/object/localized.h"

namespace Tessaly {

void CommandList::add(const char* category, const char* name, int32 flags, const char* argument) {
    if (!category || !name || !name[0] || (flags & kCommandUnregistered) != 0)
        return;
    nodes.push_back(CommandNode{category, name, argument, flags});
}

void CommandList::registerAll(ICommandDescriptions& descriptions) const {
    for (const CommandNode& node : nodes) {
        CommandDescriptor descriptor;
        descriptor.category = node.category;
        descriptor.name = node.name;
        descriptor.argument = node.argument ? node.argument : "";
        // Looked up afresh: a record caches its text, and the table may change between runs.
        descriptor.displayCategory = LocalizedString("Command", node.category).getText();
        descriptor.displayName = LocalizedString("Command", node.name).getText();
        descriptor.englishName = node.name;
        descriptor.flags = node.flags;
        descriptions.registerCommand(descriptor);
    }
}

namespace CommandRegistry {

CommandList& getList() {
    static CommandList list;  // made on first use, also from static initialisers
    return list;
}

void registerAll() {
    getList().registerAll(*GetCommandDescriptions());
}

}  // namespace CommandRegistry
}  // namespace Tessaly
