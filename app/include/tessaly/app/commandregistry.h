// Static command tables and the process-wide list of commands registered from them.
//
// A command-handling class declares its commands in a table ended by a record whose category
// is null, and registers the table at program load:
//
//   const CommandTableRecord<Editor> Editor::commands[] = {
//       {"Edit", "Cut", &Editor::onCut, 0, nullptr},
//       {"Edit", "Paste", &Editor::onPaste, 0, nullptr},
//       {nullptr, nullptr, nullptr, 0, nullptr}};
//   static CommandTableRegistration<Editor> editorCommands(Editor::commands);
//
// Rows without a name or with the flag kCommandUnregistered stay out of the list. At start-up
// the application hands the whole list, with texts translated in the scope "Command", to the
// GUI library's command descriptions. The handlers stay with their class: findCommandRecord
// finds the row of a command when it reaches the class.
#pragma once

#include "quorix/gui/appservices.h"
#include "quorix/object/message.h"

#include <vector>

namespace Tessaly {

using namespace Quorix;

constexpr int32 kCommandUnregistered = 4;  // the row is not registered

template <class Owner>
struct CommandTableRecord {
    const char* category;
    const char* name;
    bool (Owner::*handler)(const CommandMsg& message);
    int32 flags;
    const char* argument;
};

// One registered row; the texts are the table's own (not copied).
struct CommandNode {
    const char* category;
    const char* name;
    const char* argument;
    int32 flags;
};

class CommandList {
public:
    // Appends a node unless name is null or empty or flags hold kCommandUnregistered.
    void add(const char* category, const char* name, int32 flags, const char* argument);
    template <class Owner>
    void addTable(const CommandTableRecord<Owner>* table) {
        for (; table && table->category; ++table)
            add(table->category, table->name, table->flags, table->argument);
    }
    // Hands every node, in order, to the descriptions with its display texts translated in
    // the scope "Command".
    void registerAll(ICommandDescriptions& descriptions) const;

    const std::vector<CommandNode>& getNodes() const { return nodes; }

private:
    std::vector<CommandNode> nodes;
};

namespace CommandRegistry {
// The process-wide list, made on first use (safe from static initialisers).
CommandList& getList();
inline void add(const char* category, const char* name, int32 flags, const char* argument) {
    getList().add(category, name, flags, argument);
}
// The process-wide list into the GUI library's command descriptions.
void registerAll();
}  // namespace CommandRegistry

// Registers a table at program load.
template <class Owner>
struct CommandTableRegistration {
    explicit CommandTableRegistration(const CommandTableRecord<Owner>* table) {
        CommandRegistry::getList().addTable(table);
    }
};

// The first row whose category equals the command's and whose name is empty or equal to the
// command's (exact comparisons); null when none.
template <class Owner>
const CommandTableRecord<Owner>* findCommandRecord(const CommandTableRecord<Owner>* table, const CommandMsg& message) {
    for (; table && table->category; ++table) {
        if (message.category != CString(table->category))
            continue;
        if (!table->name || !table->name[0] || message.name == CString(table->name))
            return table;
    }
    return nullptr;
}

// Runs the handler of the command's row; false when there is none or it answers false.
template <class Owner>
bool runCommandRecord(Owner& owner, const CommandTableRecord<Owner>* table, const CommandMsg& message) {
    const CommandTableRecord<Owner>* record = findCommandRecord(table, message);
    return record && record->handler && (owner.*(record->handler))(message);
}

}  // namespace Tessaly
