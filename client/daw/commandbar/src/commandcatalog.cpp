/*
 * Keeps the host's commands by category for the chooser and for lookups of titles. fill replaces
 * the whole content from a host message through add, which keeps categories and commands in order
 * of arrival.
 */
#include "tessaly/commandbar/commandcatalog.h"

#include "quorix/protocol/advisedcommands.h"

namespace Tessaly {

void CommandCatalog::fill(const Attributes& message) {
    categories.clear();
    for (const AdvisedCommand& advised : readAdvisedCommands(message))
        add({MutableCString(advised.category, Encoding::kASCII), MutableCString(advised.name, Encoding::kASCII),
             advised.title});
}

void CommandCatalog::add(const CommandDescription& command) {
    // The first command of a category and name wins; a later duplicate is dropped together with
    // its title.
    if (findCommand(command.category, command.name))
        return;
    for (Category& category : categories)
        if (category.name == command.category) {
            category.commands.push_back(command);
            return;
        }
    // The category's name serves as its title.
    categories.push_back({command.category, String::fromASCII(command.category.text()), {command}});
}

int32 CommandCatalog::countCommands() const {
    int32 count = 0;
    for (const Category& category : categories)
        count += int32(category.commands.size());
    return count;
}

const CommandDescription* CommandCatalog::findCommand(const CString& category, const CString& name) const {
    for (const Category& entry : categories)
        if (entry.name == category) {
            for (const CommandDescription& command : entry.commands)
                if (command.name == name)
                    return &command;
            // add keeps category names unique, so no later entry can hold the command.
            return nullptr;
        }
    return nullptr;
}

}  // namespace Tessaly
