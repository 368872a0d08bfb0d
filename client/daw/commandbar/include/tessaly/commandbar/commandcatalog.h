// The commands a host offers, by category, as its "AdviseCommands" message lists them
// (quorix/protocol/advisedcommands.h): categories in the order of their first command, the
// commands of each in the host's order. A category's title is its name. A command that comes
// twice (same category and name) is kept once, with its first title.
#pragma once

#include <vector>

#include "quorix/object/object.h"

namespace Quorix {
class Attributes;
}

namespace Tessaly {

using namespace Quorix;

struct CommandDescription {
    MutableCString category;
    MutableCString name;
    String title;
};

class CommandCatalog : public Object {
public:
    struct Category {
        MutableCString name;
        String title;
        std::vector<CommandDescription> commands;
    };

    // The commands known without a host: none.
    void setup() {}
    // Replaces the commands by those of the message.
    void fill(const Attributes& message);
    void add(const CommandDescription& command);

    const std::vector<Category>& getCategories() const { return categories; }
    int32 countCommands() const;
    // Null when the catalogue has no such command.
    const CommandDescription* findCommand(const CString& category, const CString& name) const;

private:
    std::vector<Category> categories;
};

}  // namespace Tessaly
